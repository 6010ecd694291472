#pragma once
// The synchronisation error list (scanning/SynchErrorList.h) shown: a list
// sorted by server, printed as a report. Closing the window discards the
// rows, so the next finding starts a new list.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QFrame;
class QPushButton;
class QTreeWidget;

class SynchErrors : public DialogFormEvents<SynchErrors> {
    Q_OBJECT
public:
    explicit SynchErrors(QWidget* parent = nullptr);

    static constexpr int HelpContext = 420;

    QTreeWidget* ListView1;
    QFrame* Frame1;
    QPushButton *CloseIt, *PrintIt, *Helper;

    void Form_Load();
    void Form_Unload();
    void CloseIt_Click();
    void PrintIt_Click();
    void Helper_Click();
    void ListView1_ColumnClick(int Column);

    std::vector<FormLayoutEntry> LayoutTable;

protected:
    void done(int result) override;

private:
    bool unloaded_ = false;
};

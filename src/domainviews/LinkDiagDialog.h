#pragma once
// What the link diagram's modal windows and the GPO properties window
// share: load on first show, the layout table applied on resize, the window
// geometry kept across runs (saved once, however the window closes), the
// help topic on activation; and the two link lists' common frame: one list
// view of the base data set's links with Help, Print and Close below it.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <functional>
#include <vector>

struct ConnectionEntry;
struct GPOEntry;
struct OUEntry;

class QFrame;
class QPushButton;
class QTreeWidget;

class LinkDiagDialog : public FormEvents<QDialog, LinkDiagDialog> {
    Q_OBJECT
public:
    LinkDiagDialog(QWidget* parent, const QString& name, int helpContext, qint32 widthTwips, qint32 heightTwips);

    virtual void Form_Load() = 0;
    virtual void Form_Unload();
    void Form_Resize();
    void Form_Activate();
    void done(int result) override;

    const int HelpContext;
    std::vector<FormLayoutEntry> LayoutTable;

protected:
    // A modal window: closing ends it without deleting it.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class FormEvents<QDialog, LinkDiagDialog>;
    // Saves once, whether the window is closed or ended.
    void UnloadOnce();

    bool unloaded_ = false;
};

// The frame of the two link lists.
class LinkListFrm : public LinkDiagDialog {
    Q_OBJECT
public:
    LinkListFrm(QWidget* parent, const QString& name, int helpContext, const QStringList& headers);

    QTreeWidget* ListView1;
    QFrame* Frame1;
    QPushButton* Helper;
    QPushButton* PrintIt;
    QPushButton* CloseIt;

    void Form_Load() override;
    void Form_Unload() override;
    void CloseIt_Click();
    void Helper_Click();
    void PrintIt_Click();
    void ListView1_ColumnClick(int Column);

protected:
    // The rows, added once at load.
    virtual void FillRows() = 0;
    // Every link of the base data set that carries a GPO, in table order.
    static void ForEachBaseLink(
        const std::function<void(const ConnectionEntry& link, const OUEntry& ou, const GPOEntry& gpo)>& row);
};

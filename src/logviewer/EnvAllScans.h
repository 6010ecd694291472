#pragma once
// "All Rules": every recognition rule with its fields and hash code, sortable
// by any column; a double-click opens the rule in the editor.
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class EnvLogFrm;
class QPushButton;
class QTreeWidget;

class EnvAllScans : public QDialog {
    Q_OBJECT
public:
    explicit EnvAllScans(EnvLogFrm* owner, QWidget* parent = nullptr);
    ~EnvAllScans() override;

    QTreeWidget* ListView1;
    QPushButton* Command1;
    std::vector<FormLayoutEntry> LayoutTable;

    void Form_Load();
    void LoadListview();
    void Command1_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_ItemClick();
    void ListView1_DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    EnvLogFrm* owner_;
};

// The rule list while it is open (Delete refreshes it).
inline QPointer<EnvAllScans> OpenRuleList;

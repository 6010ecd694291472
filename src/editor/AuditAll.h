#pragma once
// "Select ADM's for audit": the policy sets of data set 0 that carry
// administrative-template settings, the report folder and the reports that
// the audit of all policy sets writes.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The orphan report is chosen for the run (Orphan.TXT, written by the load).
inline bool AuditOrphanReport = false;

class AuditAll : public DialogFormEvents<AuditAll> {
    Q_OBJECT
    friend class DialogLayoutEvents<AuditAll>;

public:
    explicit AuditAll(QWidget* parent = nullptr);
    ~AuditAll() override;

    static constexpr int HelpContext = 730;

    QTreeWidget* ListView1;  // tag: the GPOs index
    QFrame* Frame1;
    QLabel* Label1;
    QLineEdit* Text1;
    QCheckBox* managed;
    QCheckBox* Duplicate;
    QCheckBox* Orphan;
    QCheckBox* Syntax;
    QPushButton* ExitIt;    // "OK"
    QPushButton* Command1;  // "Cancel"
    QPushButton* HelpCmd;

    void Form_Load();
    void ExitIt_Click();
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<FormLayoutEntry> LayoutTable;
};

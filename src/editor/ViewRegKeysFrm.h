#pragma once
// "Keys Created": the registry values that the audited policies manage
// (ManagedKeys), one row each, with where the row's policy lies in the
// template tree. A one-shot timer then runs the duplicate-key check and
// opens "Duplicate Keys" when two policies control one value; during the
// audit of all policy sets it writes the report files instead.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class AuditErrors;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TemplateTreeWidget;
class ZMainScreen;

// True while the window shows an audit (a branch), false for the keys of
// the selected policy (View Reg Keys).
inline bool KeysAuditMode = false;
// The audit of all policy sets: running, the lead columns of its report
// lines, the report folder and the reports chosen.
inline bool AuditAllRunning = false;
inline QString AuditDomain;
inline QString AuditPolicyName;
inline QString AuditReportFolder;
inline bool AuditManagedReport = false;
inline bool AuditDuplicateReport = false;

// The Method column's text of a ManagedKey::Which code.
QString ManagedKeyMethodText(qint32 which);

class ViewRegKeysFrm : public DialogFormEvents<ViewRegKeysFrm> {
    Q_OBJECT
    friend class DialogLayoutEvents<ViewRegKeysFrm>;

public:
    explicit ViewRegKeysFrm(ZMainScreen& main, QWidget* parent = nullptr);
    ~ViewRegKeysFrm() override;

    static constexpr int HelpContext = 740;

    std::vector<QLabel*> Label4;  // 0 "Policy Description:", 1 the instruction
    QTreeWidget* TreeView1;
    QLabel* PolicyName;
    QTreeWidget* ListView1;
    QFrame* Frame1;
    QPushButton* FindNext;
    QCheckBox* ViewEnabledCheck;
    QPushButton* CloseIt;
    QPushButton* PrintIt;
    QPushButton* Helper;
    QTimer* Timer1;

    // 1 in the audit layout (its "Policy Description" column), else 0.
    int ColumnShift = 0;
    QString FormRegKey;
    QTreeWidgetItem* CurrentItem = nullptr;

    void LoadListLocal();
    // Adds the pairs of DistinctPolicyKeys that two policies control to the
    // Duplicate Keys list (made when missing, not shown).
    void CheckDuplicates();
    void Timer1_Timer();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void ListView1_DblClick();
    void FindNext_Click();
    void CloseIt_Click();
    void PrintIt_Click();
    void Helper_Click();
    void Form_Unload();

    // The Duplicate Keys window of this audit; null until the check made it.
    AuditErrors* Errors() const;
    ZMainScreen& Main() const { return main_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    AuditErrors& EnsureErrors();
    ZMainScreen& main_;
    std::unique_ptr<TemplateTreeWidget> branch_;
    QPointer<AuditErrors> errors_;
    std::vector<FormLayoutEntry> LayoutTable;
    bool unloaded_ = false;
    bool hourglass_ = false;
};

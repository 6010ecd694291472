#pragma once
// "Orphan Entries in Policy": the registry settings of a loaded policy set
// that no loaded template describes. "Add to ADM File" turns them into a new
// changed template Orphan.adm of the set (OrphanN.adm when taken), one
// category per class and one policy per setting managing exactly that value.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ZMainScreen;

class ShowADMErrors : public DialogFormEvents<ShowADMErrors> {
    Q_OBJECT
    friend class DialogLayoutEvents<ShowADMErrors>;

public:
    // The orphan template is built in `target`'s tree: the editor window
    // whose load found the settings.
    explicit ShowADMErrors(ZMainScreen& target, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1190;
    static constexpr const char* CategoryText = "Policies for Orphaned Policy settings";

    QTreeWidget* ListView1;
    std::vector<QLabel*> Labels;
    QFrame* ButtonFrame;
    QPushButton* EditCmd;
    QPushButton* CloseIt;
    QPushButton* Helper;

    // True for a setting no template value matched that belongs to the
    // templates (not to the certificate, Safer, QoS or vendor extensions).
    static bool IsOrphan(qint32 activeSetting);
    // One row for ActiveSettings entry i (its Tag) when it is an orphan.
    void AddRow(qint32 activeSetting);
    int RowCount() const;
    void Form_Load();
    void EditCmd_Click();
    void CloseIt_Click();
    // The empty file record and its two "** New File **" nodes under the
    // set's "ADM Files" nodes; returns the file index.
    qint32 CreateADMBranch(ZMainScreen& target);
    // The policy for one row, linked after previousPolicy (which becomes it).
    void AddTheExtras(const QTreeWidgetItem* row, qint32& previousPolicy, qint32 category);
    // The first free name of Orphan.adm, Orphan1.adm, ... in the set's folder.
    static QString OrphanFileName(qint32 policySet);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ZMainScreen& target_;
    std::vector<FormLayoutEntry> FormLayout;
    static std::vector<FormLayoutEntry>& LayoutOf(ShowADMErrors& form) { return form.FormLayout; }
};

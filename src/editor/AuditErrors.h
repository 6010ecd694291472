#pragma once
// "Duplicate Keys": the registry values that two policies of one class
// control, one row per pair, with where each policy lies in the template
// tree and Edit and Delete for either. Each edit or delete brings the audit
// lists up to date and runs the check again.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "templatemodel/TemplateTree.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <array>
#include <memory>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TemplateTreeWidget;
class ViewRegKeysFrm;

// One pair of the check: the indexes of the earlier and the later entry of
// ManagedKeyPaths, in the order of the rows.
struct DuplicatePair {
    size_t Earlier = 0;
    size_t Later = 0;
};
// What makes a row of the check the same row: its two policies and the
// earlier entry's key, class and value name (key and name upper-cased).
struct DuplicateRowId {
    qint32 Low = 0, High = 0;
    QString Group;
    bool operator==(const DuplicateRowId& o) const { return Low == o.Low && High == o.High && Group == o.Group; }
};
inline size_t qHash(const DuplicateRowId& id, size_t seed = 0) {
    return ::qHash(id.Group, seed) ^ ::qHash(quint64(quint32(id.Low)) << 32 | quint32(id.High), seed);
}
DuplicateRowId DuplicateRowIdOf(qint32 policyA, qint32 policyB, const QString& key, const QString& cls,
                                const QString& valueName);
// The pairs of entries that name one value of one class under two different
// policies: keys and value names compared without letter case, a later
// deletion ("**del." in front) matching an earlier entry of the bare name;
// each pair once per key and value name (taken: the rows already listed).
std::vector<DuplicatePair> FindDuplicatePairs(QSet<DuplicateRowId>& taken);

class AuditErrors : public DialogFormEvents<AuditErrors> {
    Q_OBJECT
    friend class DialogLayoutEvents<AuditErrors>;

public:
    AuditErrors(ViewRegKeysFrm& keys, QWidget* parent = nullptr);
    ~AuditErrors() override;

    static constexpr int HelpContext = 700;

    QLabel* Label1;
    QTreeWidget* ListView1;
    QLabel* Label2;
    std::array<QGroupBox*, 2> Frame2{};
    std::array<QTreeWidget*, 2> TreeView1{};
    std::array<QLabel*, 2> Label4{};
    std::array<QLabel*, 2> PolicyName{};
    std::array<QFrame*, 2> Frame3{};
    std::array<QPushButton*, 2> Edit{};
    std::array<QPushButton*, 2> Delete{};
    QFrame* Frame1;
    QPushButton* ExitIt;
    QPushButton* PrintIt;
    QPushButton* Helper;

    std::array<qint32, 2> RefPolicy{};
    std::array<TreeNodeId, 2> RefSourceNode{};

    void CheckDuplicates();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void AddEntry(int slot);
    // Shows the slot's policy's branch; false when no node of the main tree
    // lists it.
    bool ScanForPolicy(int slot);
    void Edit_Click(int index);
    void Delete_Click(int index);
    void RebuildScreen(int slot, bool recompute);
    void PrintIt_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Clicks the slot's node in the main window and its policy's row; false
    // when the row is missing.
    bool SelectInMain(int slot);
    ViewRegKeysFrm& keys_;
    std::array<std::unique_ptr<TemplateTreeWidget>, 2> branches_;
    std::vector<FormLayoutEntry> LayoutTable;
    QTreeWidgetItem* current_ = nullptr;
};

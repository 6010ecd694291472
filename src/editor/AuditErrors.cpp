/*
 * Finds registry values that two different policies both control and lets the user edit or delete
 * either policy. FindDuplicatePairs works on ManagedKeyPaths; CheckDuplicates turns its pairs into
 * rows tagged with the two policy numbers, and choosing a row copies each policy's branch into its
 * own pane. Edit and Delete act through the main window, which must select the policy first;
 * RebuildScreen then voids the policy's old entries and runs the check afresh. A slot, 0 or 1,
 * indexes the pane widgets, RefPolicy and RefSourceNode alike.
 */
#include "editor/AuditErrors.h"

#include "acquisition/Archive.h"
#include "editor/PolSearch.h"
#include "editor/ViewRegKeysFrm.h"
#include "editor/ZMainScreen.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "platform/Ui.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

namespace {
constexpr int DesignWidthAuditErrors = 9600;
constexpr int DesignHeightAuditErrors = 7260;
enum Column { ColClass, ColKey, ColValue, ColFirst, ColSecond };

// 0, a negative number or one past the end gives an empty text instead of an index out of range.
QString PolicyText(qint32 policy) {
    return policy > 0 && size_t(policy) < PolicyArray.size() ? TemplateText(PolicyArray[size_t(policy)].DisplayName)
                                                             : QString();
}

// A later entry's value name as it is compared: a deletion matches the
// value it deletes. Only that prefix goes: a dotted name stays whole.
QString ComparedLaterName(const QString& name) {
    // The prefix is matched in any letter case, so "**DEL.Start" becomes "Start"; a name without
    // it is returned as it stands.
    static const QString del = QStringLiteral("**del.");
    return name.startsWith(del, Qt::CaseInsensitive) ? name.mid(del.size()) : name;
}

// Expects the key already upper-cased and upper-cases the value name itself; the class goes in
// unchanged, so its letter case counts. The zero characters keep the fields apart: key "AB" with
// class "C" can't give the same text as key "A" with class "BC".
QString GroupKey(const QString& upperKey, const QString& cls, const QString& valueName) {
    return upperKey + QChar(0) + cls + QChar(0) + valueName.toUpper();
}

// The smaller number goes first whichever way round the pair comes: 12 and 3 give "3-12", as do 3
// and 12.
QString PairText(qint32 a, qint32 b) {
    return QString::number(std::min(a, b)) + QLatin1Char('-') + QString::number(std::max(a, b));
}
}  // namespace

// Must give the same id as FindDuplicatePairs builds from the entries, or rows already listed
// would be added a second time.
DuplicateRowId DuplicateRowIdOf(qint32 policyA, qint32 policyB, const QString& key, const QString& cls,
                                const QString& valueName) {
    return {std::min(policyA, policyB), std::max(policyA, policyB), GroupKey(key.toUpper(), cls, valueName)};
}

// Groups the entries first, so that an earlier entry looks up its partners in a hash instead of
// being compared with all later ones. The ids found are added to taken, so the caller's set grows
// with the result.
std::vector<DuplicatePair> FindDuplicatePairs(QSet<DuplicateRowId>& taken) {
    std::vector<DuplicatePair> pairs;
    const size_t n = ManagedKeyPaths.size();
    // Index 0 is skipped throughout, so fewer than three elements means fewer than two entries and
    // no pair.
    if (n < 3) return pairs;
    // Each entry's own fields, and every entry as a later one grouped by
    // what an earlier entry must equal; each group in index order.
    std::vector<QString> own(n);
    // own keeps the name as written, later the name without a deletion prefix. With "Start" as
    // entry 2 and "**del.Start" as entry 5 of one key and class, own[2] finds the group that holds
    // 5.
    QHash<QString, std::vector<size_t>> later;
    later.reserve(qsizetype(n));
    for (size_t b = 1; b < n; ++b) {
        const ManagedKey& entry = ManagedKeyPaths[b];
        const QString upperKey = entry.Key.toUpper();
        own[b] = GroupKey(upperKey, entry.Class, entry.ValueName);
        const QString compared = ComparedLaterName(entry.ValueName);
        // An unchanged length means no prefix was cut, so own[b] serves again as the group key. b
        // rises through the loop, which leaves each group sorted as the binary search below needs.
        later[compared.size() == entry.ValueName.size() ? own[b] : GroupKey(upperKey, entry.Class, compared)].push_back(
            b);
    }
    for (size_t a = 1; a + 1 < n; ++a) {
        const ManagedKey& first = ManagedKeyPaths[a];
        // RebuildScreen writes -1 over the policy of a voided entry; such entries stay in the list
        // but pair with nothing.
        if (first.Policy == -1) continue;
        const auto group = later.constFind(own[a]);
        if (group == later.constEnd()) continue;
        const std::vector<size_t>& bs = *group;
        // Starts past a itself and whatever lies before it: with the group 2, 5, 9 and a = 5 the
        // loop visits 9 alone.
        for (auto it = std::upper_bound(bs.begin(), bs.end(), a); it != bs.end(); ++it) {
            const ManagedKey& second = ManagedKeyPaths[*it];
            if (first.Policy == second.Policy || second.Policy == -1) continue;
            // With the policy numbers put in order, 7 before 3 and 3 before 7 on one value count
            // as the same row, and the first pair met is kept.
            DuplicateRowId id{std::min(first.Policy, second.Policy), std::max(first.Policy, second.Policy), own[a]};
            if (taken.contains(id)) continue;
            taken.insert(std::move(id));
            pairs.push_back({a, *it});
        }
    }
    return pairs;
}

AuditErrors::AuditErrors(ViewRegKeysFrm& keys, QWidget* parent) : DialogFormEvents(parent), keys_(keys) {
    setObjectName(QStringLiteral("AuditErrors"));
    setWindowTitle(QStringLiteral("Duplicate Keys"));
    setSizeGripEnabled(true);
    Label1 = MakeWrappedLabel(this, "Label1",
                              QStringLiteral("The following Registry keys are controlled by more than one Policy in "
                                             "the loaded ADM's. "),
                              TwipsRect(120, 120, DesignWidthAuditErrors - 240, 285));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Machine/User"), QStringLiteral("Registry Key"),
                                QStringLiteral("Registry Value"), QStringLiteral("First  Policy with Key"),
                                QStringLiteral("Second  Policy with Key")});
    ListView1->setGeometry(TwipsRect(120, 450, DesignWidthAuditErrors - 240, 2700));
    // The empty list shows its titles whole.
    for (int c = 0; c < ListView1->columnCount(); ++c)
        ListView1->setColumnWidth(c, ListView1->fontMetrics().horizontalAdvance(ListView1->headerItem()->text(c)) + 24);
    Label2 = MakeWrappedLabel(this, "Label2", QStringLiteral("Click on an entry to see where it is defined."),
                              TwipsRect(120, 3210, DesignWidthAuditErrors - 240, 285));
    const int paneWidth = (DesignWidthAuditErrors - 360) / 2;
    for (int s = 0; s < 2; ++s) {
        const short index = short(s);
        Frame2[size_t(s)] =
            new QGroupBox(s == 0 ? QStringLiteral("First Reference") : QStringLiteral("Second Reference"), this);
        QGroupBox* frame = Frame2[size_t(s)];
        frame->setObjectName(QStringLiteral("Frame2"));
        SetControlArrayMember(frame, QStringLiteral("Frame2"), index);
        frame->setGeometry(TwipsRect(120 + s * (paneWidth + 120), 3540, paneWidth, 3000));
        QTreeWidget* tree = TreeView1[size_t(s)] = new QTreeWidget(frame);
        tree->setObjectName(QStringLiteral("TreeView1"));
        SetControlArrayMember(tree, QStringLiteral("TreeView1"), index);
        tree->setHeaderHidden(true);
        tree->setGeometry(TwipsRect(120, 300, paneWidth - 240, 1800));
        branches_[size_t(s)] = std::make_unique<TemplateTreeWidget>(tree);
        // The copied branches use the main tree's images, so the main window's TreeHost must exist
        // before this window is made.
        branches_[size_t(s)]->images = keys_.Main().TreeHost->images;
        Label4[size_t(s)] =
            MakeWrappedLabel(frame, "Label4", QStringLiteral("Policy Name:"), TwipsRect(120, 2160, 1500, 285));
        SetControlArrayMember(Label4[size_t(s)], QStringLiteral("Label4"), index);
        PolicyName[size_t(s)] =
            MakeWrappedLabel(frame, "PolicyName", QString(), TwipsRect(1680, 2160, paneWidth - 1800, 285));
        SetControlArrayMember(PolicyName[size_t(s)], QStringLiteral("PolicyName"), index);
        Frame3[size_t(s)] = new QFrame(frame);
        Frame3[size_t(s)]->setObjectName(QStringLiteral("Frame3"));
        SetControlArrayMember(Frame3[size_t(s)], QStringLiteral("Frame3"), index);
        Frame3[size_t(s)]->setGeometry(TwipsRect(paneWidth / 2 - 1200, 2490, 2400, 420));
        Edit[size_t(s)] = MakeCommandButton(Frame3[size_t(s)], QStringLiteral("Edit"), QStringLiteral("Edit"),
                                            TwipsRect(0, 0, 1100, 375));
        SetControlArrayMember(Edit[size_t(s)], QStringLiteral("Edit"), index);
        Delete[size_t(s)] = MakeCommandButton(Frame3[size_t(s)], QStringLiteral("Delete"), QStringLiteral("Delete"),
                                              TwipsRect(1300, 0, 1100, 375));
        SetControlArrayMember(Delete[size_t(s)], QStringLiteral("Delete"), index);
        // s is captured by value, which gives each button its own slot; a reference to the loop
        // variable would dangle once the constructor has returned.
        connect(Edit[size_t(s)], &QPushButton::clicked, this, [this, s] { Edit_Click(s); });
        connect(Delete[size_t(s)], &QPushButton::clicked, this, [this, s] { Delete_Click(s); });
        Edit[size_t(s)]->setEnabled(false);
        Delete[size_t(s)]->setEnabled(false);
    }
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(DesignWidthAuditErrors / 2 - 2400, DesignHeightAuditErrors - 600, 4800, 500));
    ExitIt = MakeCommandButton(Frame1, QStringLiteral("ExitIt"), QStringLiteral("Close"), TwipsRect(0, 60, 1500, 375));
    PrintIt =
        MakeCommandButton(Frame1, QStringLiteral("PrintIt"), QStringLiteral("Print"), TwipsRect(1650, 60, 1500, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(3300, 60, 1500, 375));
    connect(ExitIt, &QPushButton::clicked, this, [this] { close(); });
    connect(PrintIt, &QPushButton::clicked, this, [this] { PrintIt_Click(); });
    connect(Helper, &QPushButton::clicked, this, [] { ShowHelp(HelpContext, false); });
    // The keyboard changes the current row without a click, while a mouse click can raise both
    // signals. The test against current_ makes the second one do nothing, so the branches are
    // copied once per choice.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && item != current_) ListView1_ItemClick(item);
    });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && item != current_) ListView1_ItemClick(item);
    });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    resize(DesignWidthAuditErrors / TwipsPerPixel, DesignHeightAuditErrors / TwipsPerPixel);
    LayoutTable = {LayoutEntry(QStringLiteral("Listview1"), 0, 0, 0, 100, 70),
                   LayoutEntry(QStringLiteral("frame2"), 0, 70, 0, 50, 30),
                   LayoutEntry(QStringLiteral("treeview1"), 0, 0, 0, 50, 30),
                   LayoutEntry(QStringLiteral("frame3"), 0, 30, 25, 0, 0),
                   LayoutEntry(QStringLiteral("frame2"), 1, 70, 50, 50, 30),
                   LayoutEntry(QStringLiteral("treeview1"), 1, 0, 0, 50, 30),
                   LayoutEntry(QStringLiteral("frame3"), 1, 30, 25, 0, 0),
                   LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0),
                   LayoutEntry(QStringLiteral("Policyname"), 0, 0, 0, 50, 0),
                   LayoutEntry(QStringLiteral("Policyname"), 1, 0, 0, 50, 0),
                   // The hint between the list and the panes moves down with
                   // the list's growth, or the rows run under it.
                   LayoutEntry(QStringLiteral("Label2"), 0, 70, 0, 100, 0),
                   LayoutEntry(QStringLiteral("Label1"), 0, 0, 0, 100, 0)};
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
}

AuditErrors::~AuditErrors() = default;

// Works on a list that already has rows: their ids go into taken first, so that just the pairs not
// yet shown are added. The policies are read from the row's tag, since the name columns can't tell
// two policies of the same name apart.
void AuditErrors::CheckDuplicates() {
    QSet<DuplicateRowId> taken;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        const QString tag = row->data(0, Qt::UserRole).toString();
        taken.insert(DuplicateRowIdOf(tag.section(QLatin1Char('-'), 0, 0).toInt(),
                                      tag.section(QLatin1Char('-'), 1, 1).toInt(), row->text(ColKey),
                                      row->text(ColClass), row->text(ColValue)));
    }
    QList<QTreeWidgetItem*> rows;
    for (const DuplicatePair& pair : FindDuplicatePairs(taken)) {
        const ManagedKey& a = ManagedKeyPaths[pair.Earlier];
        const ManagedKey& b = ManagedKeyPaths[pair.Later];
        auto* row =
            new QTreeWidgetItem(QStringList{a.Class, a.Key, a.ValueName, PolicyText(a.Policy), PolicyText(b.Policy)});
        row->setData(0, Qt::UserRole, PairText(a.Policy, b.Policy));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    FitColumnsToContents(ListView1);
    ShowCutCellTips(ListView1);
    SetListViewSort(keys_.ListView1, 1, 0);
    if (ListView1->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = ListView1->topLevelItem(0);
        {
            // Selecting the row would run ListView1_ItemClick through currentItemChanged, so the
            // signal is held back and the direct call below does the work once.
            const QSignalBlocker quiet(ListView1);
            ListView1->setCurrentItem(first);
        }
        ListView1_ItemClick(first);
    } else if (!SearchFound && KeysAuditMode && LoadedArchiveFolder.isEmpty() &&
               !(AuditAllRunning && AuditDuplicateReport)) {
        // A batch audit that reports the duplicates asks nothing per set.
        MsgBox(QStringLiteral("There is no key that is managed by multiple Policies"), vbOKOnly);
    }
}

// Splits the tag, so "3-12" puts policy 3 in slot 0 and policy 12 in slot 1, then fills both
// panes.
void AuditErrors::ListView1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    current_ = item;
    const QString tag = item->data(0, Qt::UserRole).toString();
    RefPolicy[0] = tag.section(QLatin1Char('-'), 0, 0).toInt();
    RefPolicy[1] = tag.section(QLatin1Char('-'), 1, 1).toInt();
    AddEntry(0);
    AddEntry(1);
}

// Needs RefPolicy of the slot to be set. The pane is emptied first, so a policy whose node isn't
// found doesn't leave the previous row's branch and node behind.
void AuditErrors::AddEntry(int slot) {
    const size_t s = size_t(slot);
    branches_[s]->Clear();
    PolicyName[s]->setText(PolicyText(RefPolicy[s]));
    RefSourceNode[s] = 0;
    const bool found = ScanForPolicy(slot);
    // Without the policy's node there is nothing to edit or delete from.
    Edit[s]->setEnabled(found);
    Delete[s]->setEnabled(found);
}

// The policy goes in through BranchPolicies and the node comes back through BranchFoundNodes. That
// is zeroed first, so a 0 after the copying means that no node was found.
bool AuditErrors::ScanForPolicy(int slot) {
    const size_t s = size_t(slot);
    BranchPolicies[s] = RefPolicy[s];
    BranchFoundNodes[s] = 0;
    QString name;
    CopyPolicyBranches(slot, *keys_.Main().TreeHost, *branches_[s], name);
    RefSourceNode[s] = BranchFoundNodes[s];
    return RefSourceNode[s] != 0;
}

// Drives the main window as a user's clicks would, because the callers go on to work with its
// SelectedNode and PolicySelected. The stored node is tested first, as it may have gone from the
// main tree since the row was chosen. When the row is missing the main window stays on the node,
// though the result is false.
bool AuditErrors::SelectInMain(int slot) {
    ZMainScreen& main = keys_.Main();
    const TreeNodeId node = RefSourceNode[size_t(slot)];
    if (!node || !main.TreeHost->IsValid(node)) return false;
    main.SelectedNode = node;
    main.tree_NodeClick(node);
    for (int r = 0; r < main.PolView->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = main.PolView->topLevelItem(r);
        if (row->data(0, Qt::UserRole).toInt() == RefPolicy[size_t(slot)]) {
            main.PolView_ItemClick(row);
            return true;
        }
    }
    return false;
}

namespace {
// The main window's policy clicks compute the clicked policy alone into the
// audit lists; the audit's own lists come back afterwards.
class KeepAuditLists {
public:
    // Takes full copies; the destructor puts them back on every way out of the scope, early
    // returns included.
    KeepAuditLists() : keys_(ManagedKeys), paths_(ManagedKeyPaths) {}
    ~KeepAuditLists() {
        ManagedKeys = std::move(keys_);
        ManagedKeyPaths = std::move(paths_);
    }
    KeepAuditLists(const KeepAuditLists&) = delete;
    KeepAuditLists& operator=(const KeepAuditLists&) = delete;

private:
    std::vector<ManagedKey> keys_, paths_;
};
}  // namespace

// CancelFlag stays true until OpenEditPolicy has returned true, so the returns before that point
// leave the edit marked as cancelled.
void AuditErrors::Edit_Click(int index) {
    ZMainScreen& main = keys_.Main();
    CancelFlag = VbTrue;
    {
        // This block has to end before RebuildScreen runs: restored any later, the copies would
        // overwrite its marks and the recomputed entries.
        KeepAuditLists kept;
        if (!SelectInMain(index)) return;
        const QString nodeKey = main.TreeHost->NodeKey(main.SelectedNode);
        if (!OpenEditPolicy(main.PolicySelected, nodeKey, this)) return;
        CancelFlag = VbFalse;
        const DecodedNodeKey d = DecodeNodeKey(nodeKey);
        // An ADMX policy belongs to its own file, an .adm policy to the node's.
        const qint32 owner = PolicyArray[size_t(main.PolicySelected)].OwnerFile;
        // An ADMX policy with owner 4 marks file 4 as changed; with owner 0, or for an .adm node,
        // it is the file from the node's key. File 0 marks nothing.
        const qint32 file = d.isADMX && owner > 0 ? owner : d.file;
        if (file > 0 && size_t(file) < TemplateFiles.size()) TemplateFiles[size_t(file)].Changed = true;
        main.ResetImageBranch(d.nodeClass);
        // Selected again after the image reset, because RebuildScreen recomputes whatever node and
        // policy the main window has selected.
        if (!SelectInMain(index)) return;
    }
    RebuildScreen(index, true);
}

// After the cut there is no state left to compute, so RebuildScreen is called without recomputing:
// voiding the policy's entries is enough.
void AuditErrors::Delete_Click(int index) {
    {
        KeepAuditLists kept;
        if (!SelectInMain(index)) return;
        // A refused cut (an archived file) has said why; the pair stays.
        if (!keys_.Main().CutPol_Click()) return;
    }
    RebuildScreen(index, false);
}

// Updates the lists for one policy and leaves the other policies' entries alone. Its number is
// read at the start, since RefPolicy is zeroed further down.
void AuditErrors::RebuildScreen(int slot, bool recompute) {
    ZMainScreen& main = keys_.Main();
    const qint32 policy = RefPolicy[size_t(slot)];
    // The old entries are voided before the recomputing, so that the mark can't fall on fresh
    // entries of the same policy.
    for (auto* list : {&ManagedKeys, &ManagedKeyPaths})
        for (size_t i = 1; i < list->size(); ++i)
            if ((*list)[i].Policy == policy) (*list)[i].Policy = -1;
    if (recompute)
        CalcPolicyStateForNode(*main.TreeHost, main.SelectedNode, main.PolicySelected,
                               GetNodeCategoryPath(main.TreeHost->NodeKey(main.SelectedNode)));
    // clear() deletes the rows, so a kept current_ would point to a freed item. The empty list
    // also lets CheckDuplicates start with no ids taken.
    ListView1->clear();
    current_ = nullptr;
    for (int s = 0; s < 2; ++s) {
        branches_[size_t(s)]->Clear();
        RefPolicy[size_t(s)] = 0;
        RefSourceNode[size_t(s)] = 0;
        PolicyName[size_t(s)]->clear();
        Edit[size_t(s)]->setEnabled(false);
        Delete[size_t(s)]->setEnabled(false);
    }
    keys_.LoadListLocal();
    CheckDuplicates();
    // CheckDuplicates has filled the list again by now, so an empty one means that the last pair
    // is gone.
    if (ListView1->topLevelItemCount() == 0) {
        MsgBox(QStringLiteral("All duplicates have been removed"), vbOKOnly);
        close();
    }
}

void AuditErrors::PrintIt_Click() {
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("ADM Errors"), false);
}

// The position saved here is the one that the constructor restores.
void AuditErrors::closeEvent(QCloseEvent* event) {
    SaveFormPosition(this, QString());
    QDialog::closeEvent(event);
}

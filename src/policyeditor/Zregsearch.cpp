/*
 * Shows a registry tree beside a list of values and returns the key and value chosen. InitRegTree
 * builds the root nodes, tree_Expand reads a key's children when it is opened, and
 * LoadValueListView lists the values of the key clicked. Both read below the shared RegBrowseRoot,
 * so FindRoot has to set it before either of them touches the registry. CloseIt_Click then turns
 * the selection into the RegBrowse globals, which outlive the dialog and are where the caller
 * finds the answer.
 */
#include "policyeditor/Zregsearch.h"

#include "admx/ADMXTree.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/GetMachName.h"
#include "policyeditor/RegistryBrowse.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {
constexpr int kImageRole = Qt::UserRole;       // 1 Machine, 2 User, 3 key
constexpr int kTagRole = Qt::UserRole + 1;     // a key's path from its root
constexpr int kRecordRole = Qt::UserRole + 2;  // a value row's record

QTreeWidgetItem* KeyNode(const QString& name, const QString& tag, const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList{name});
    node->setData(0, kImageRole, 3);
    node->setData(0, kTagRole, tag);
    node->setIcon(0, icon);
    return node;
}

bool IsPlaceholder(const QTreeWidgetItem* node) {
    return node->childCount() == 1 && node->child(0)->text(0).isEmpty() &&
           !node->child(0)->data(0, kImageRole).isValid();
}
}  // namespace

void ShowRegistryBrowser() {
    Zregsearch browser(QApplication::activeWindow());
    ShowModal(&browser);
}

Zregsearch::Zregsearch(QWidget* parent) : ZCancelFlagDialog(parent) {
    setObjectName(QStringLiteral("Zregsearch"));
    setWindowTitle(QStringLiteral("Registry Browser"));
    setSizeGripEnabled(true);
    Keyshown = new QLabel(this);
    Keyshown->setObjectName(QStringLiteral("Keyshown"));
    Keyshown->setGeometry(TwipsRect(120, 120, 9840, 285));
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setGeometry(TwipsRect(120, 480, 3480, 4800));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Key Value"), QStringLiteral("Type"), QStringLiteral("Value")});
    ListView1->setColumnWidth(0, 130);
    ListView1->setColumnWidth(1, 100);
    ListView1->header()->setStretchLastSection(true);
    ListView1->setGeometry(TwipsRect(3720, 480, 6240, 4800));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(1320, 5400, 7440, 555));
    SetMachine = MakeCommandButton(Frame1, QStringLiteral("SetMachine"), QStringLiteral("Connect to Another Machine"),
                                   TwipsRect(0, 30, 3000, 495));
    CancelIt =
        MakeCommandButton(Frame1, QStringLiteral("CancelIt"), QStringLiteral("Cancel"), TwipsRect(3120, 30, 1320, 495));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(4560, 30, 1320, 495));
    CloseIt =
        MakeCommandButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("OK"), TwipsRect(6000, 30, 1320, 495));
    resize(TwipsRect(0, 0, 10080, 6060).size());

    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { tree_Expand(node); });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tree_NodeClick(node); });
    // A key reached by the arrow keys is shown as by a click.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The walk in InitRegTree makes each key on the path current in turn; without the walking_
        // test the values of every key on the way would be read. The node is null when the tree
        // has no current item.
        if (node && !walking_ && node != ClickedNode) tree_NodeClick(node);
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { tree_DblClick(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { ListView1_ItemClick(row); });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (row) ListView1_ItemClick(row);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { CloseIt_Click(); });
    connect(CloseIt, &QPushButton::clicked, this, &Zregsearch::CloseIt_Click);
    connect(CancelIt, &QPushButton::clicked, this, &Zregsearch::CancelIt_Click);
    connect(Helper, &QPushButton::clicked, this, &Zregsearch::Helper_Click);
    connect(SetMachine, &QPushButton::clicked, this, &Zregsearch::SetMachine_Click);

    layout_ = {FormLayoutEntry{}, LayoutEntry(QStringLiteral("tree"), 0, 0, 0, 30, 100),
               LayoutEntry(QStringLiteral("ListView1"), 0, 0, 30, 70, 100),
               LayoutEntry(QStringLiteral("Keyshown"), 0, 0, 0, 100, 0),
               LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, layout_);
    RestoreFormPosition(this, QString());
    InitRegTree();
}

// Runs from the constructor and again after a change of machine, so it starts by discarding
// everything that belonged to the earlier tree.
void Zregsearch::InitRegTree() {
    tree->clear();
    ListView1->clear();
    values_.clear();
    // The clear() calls above deleted the items these two pointed at, so they must not survive
    // into CloseIt_Click or tree_DblClick.
    SelectedValueItem = nullptr;
    ClickedNode = nullptr;
    Keyshown->clear();
    InitBrowseConnection();
    setWindowTitle(RegMachineName.isEmpty()
                       ? QStringLiteral("Registry Browser")
                       : QStringLiteral("Registry Browser(Connected to Machine ") + RegMachineName + QLatin1Char(')'));
    auto root = [this](const QString& text, int image) {
        auto* node = new QTreeWidgetItem(tree, QStringList{text});
        node->setData(0, kImageRole, image);
        node->setData(0, kTagRole, QString());
        node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
        return node;
    };
    if (RegBrowseAllRoots) {
        // The empty child makes the collapsed root expandable. Nothing is read from the registry
        // until the user opens the root and tree_Expand replaces that child with the real keys.
        new QTreeWidgetItem(root(QStringLiteral("Machine"), 1));
        new QTreeWidgetItem(root(QStringLiteral("User"), 2));
        CheckUserHandle();
        return;
    }
    ScopedWaitCursor busy;
    QTreeWidgetItem* current = nullptr;
    // No selected node (class 0) opens on Machine.
    if (SelectedClass == 1) {
        CheckUserHandle();
        RegBrowseRoot = RegUserRoot;
        current = root(QStringLiteral("User"), 2);
    } else {
        RegBrowseRoot = RegMachineRoot;
        current = root(QStringLiteral("Machine"), 1);
    }
    tree_Expand(current);
    QString path = RegBrowseKey;
    // One backslash is taken off each end, so "\Software\Microsoft\" is walked as
    // "Software\Microsoft". Otherwise the first part would be empty and match no key.
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    if (path.startsWith(QLatin1Char('\\'))) path = path.mid(1);
    bool walked = false, failed = false;
    walking_ = true;
    // Each turn takes one part off the path and looks for it among the children of the current
    // node. For "Software\Microsoft" the first turn finds SOFTWARE below the root, and the second
    // expands that node and finds MICROSOFT. The last key found is selected but not expanded.
    while (!path.isEmpty()) {
        const qsizetype cut = path.indexOf(QLatin1Char('\\'));
        // Registry key names ignore case, so both sides are compared in upper case.
        const QString part = UpperText(cut < 0 ? path : path.left(cut));
        path = cut < 0 ? QString() : path.mid(cut + 1);
        tree_Expand(current);
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < current->childCount(); ++i)
            if (UpperText(current->child(i)->text(0)) == part) {
                found = current->child(i);
                break;
            }
        if (!found) {
            // The tree stays open at the deepest key that was found, but ClickedNode stays null
            // and no values are listed, because the key asked for was not reached.
            failed = true;
            break;
        }
        current = found;
        tree->setCurrentItem(current);
        walked = true;
    }
    walking_ = false;
    if (walked && !failed) {
        ClickedNode = current;
        LoadValueListView(current->data(0, kTagRole).toString());
        const QString wanted = UpperText(RegBrowseValueName);
        // When no row bears the wanted name, the first row, which LoadValueListView selected,
        // stays the choice.
        for (int r = 0; r < ListView1->topLevelItemCount(); ++r)
            if (UpperText(ListView1->topLevelItem(r)->text(0)) == wanted) {
                ListView1->setCurrentItem(ListView1->topLevelItem(r));
                SelectedValueItem = ListView1->topLevelItem(r);
                break;
            }
    }
}

// With a single root, RegBrowseRoot was settled by InitRegTree and stays as it is. With both roots
// shown, the climb passes the key nodes (image 3) until it meets a root: a key below User ends at
// image 2 and selects RegUserRoot.
void Zregsearch::FindRoot(QTreeWidgetItem* node) {
    if (!RegBrowseAllRoots) return;
    for (QTreeWidgetItem* n = node; n; n = n->parent()) {
        const int image = n->data(0, kImageRole).toInt();
        if (image == 1) {
            RegBrowseRoot = RegMachineRoot;
            return;
        }
        if (image == 2) {
            RegBrowseRoot = RegUserRoot;
            return;
        }
    }
}

// Children are read only while the node has none, so a filled branch is not read again.
// setExpanded below emits itemExpanded, which leads straight back here; expanding_ makes that
// nested call return at once.
void Zregsearch::tree_Expand(QTreeWidgetItem* node) {
    if (!node || expanding_) return;
    ScopedWaitCursor busy;
    expanding_ = true;
    FindRoot(node);
    if (IsPlaceholder(node)) delete node->takeChild(0);
    if (node->childCount() == 0) {
        const QString tag = node->data(0, kTagRole).toString();
        ListSubKeys(RegBrowseRoot, tag, MayExist);
        QList<QTreeWidgetItem*> children;
        children.reserve(KeyListCount);
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
        for (int i = 1; i <= KeyListCount; ++i) {
            // A root's tag is empty, so every key path starts with a backslash: "\SOFTWARE", then
            // "\SOFTWARE\Microsoft". KeyList is read from index 1.
            const QString childTag = tag + QLatin1Char('\\') + KeyList[size_t(i)].Name;
            QTreeWidgetItem* child = KeyNode(KeyList[size_t(i)].Name, childTag, icon);
            if (HasSubKeys(RegBrowseRoot, childTag)) new QTreeWidgetItem(child);
            children << child;
        }
        node->addChildren(children);
    }
    node->setExpanded(true);
    expanding_ = false;
}

void Zregsearch::tree_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    ScopedWaitCursor busy;
    FindRoot(node);
    ClickedNode = node;
    LoadValueListView(node->data(0, kTagRole).toString());
}

// The first click of the pair has already set ClickedNode through tree_NodeClick.
void Zregsearch::tree_DblClick() {
    if (ClickedNode && !ClickedNode->text(0).isEmpty()) tree_Expand(ClickedNode);
}

// Expects RegBrowseRoot to be set for this key already. The values are copied into values_ so that
// CloseIt_Click can still reach the raw data behind a row, whatever is listed into RegValueList
// later.
void Zregsearch::LoadValueListView(const QString& key) {
    ListRegValues(RegBrowseRoot, key, MayExist);
    values_.assign(RegValueList.begin(), RegValueList.end());
    // The tag's leading backslash is dropped here, and CloseIt_Click returns this very text as the
    // key. At a root the text is empty.
    Keyshown->setText(key.startsWith(QLatin1Char('\\')) ? key.mid(1) : key);
    SelectedValueItem = nullptr;
    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(values_.size()));
    // Entry 0 is not shown; the records start at index 1. Each row stores its index so that it
    // leads back to its own record.
    for (size_t i = 1; i < values_.size(); ++i) {
        const RegValueDisplay shown = FormatRegValue(values_[i].ValueType, values_[i].Value);
        auto* row = new QTreeWidgetItem(QStringList{values_[i].Name, shown.TypeText, shown.ValueText});
        row->setData(0, kRecordRole, qint32(i));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    if (!rows.isEmpty()) {
        // Preselecting the first row means that OK without a further click returns the key's first
        // value. A key alone is returned only when the list is empty.
        ListView1->setCurrentItem(rows.front());
        SelectedValueItem = rows.front();
    }
}

void Zregsearch::ListView1_ItemClick(QTreeWidgetItem* row) { SelectedValueItem = row; }

// Also reached by double-clicking a value. RegBrowseNoValue tells the caller that a key was chosen
// without a value.
void Zregsearch::CloseIt_Click() {
    CancelFlag = 0;
    RegBrowseKey = Keyshown->text();
    if (ListView1->topLevelItemCount() == 0 || !SelectedValueItem) {
        RegBrowseValueName.clear();
        RegBrowseData.clear();
        RegBrowseType = RegBrowseNoValue;
    } else {
        RegBrowseValueName = SelectedValueItem->text(0);
        const size_t record = size_t(SelectedValueItem->data(0, kRecordRole).toInt());
        // The type and text come from the row as displayed, while the third argument is the
        // unformatted value from values_. An index outside the list gives an empty string instead.
        SetBrowseAnswer(SelectedValueItem->text(1), SelectedValueItem->text(2),
                        record < values_.size() ? values_[record].Value : QString());
    }
    CloseAccepted();
}

void Zregsearch::CancelIt_Click() { CloseCancelled(); }

void Zregsearch::Helper_Click() { ShowHelp(HelpContext, false); }

void Zregsearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowHelp(HelpContext, true);
}

void Zregsearch::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ResizeFormControls(this, layout_);
}

void Zregsearch::SetMachine_Click() {
    // Set beforehand, so that the tree is rebuilt only if the flag has been put to 0 by the time
    // the machine dialog closes. CloseIt_Click puts it to 0 again when this browser is accepted.
    CancelFlag = VbTrue;
    {
        GetMachName dialog(this);
        ShowModal(&dialog);
    }
    // The inner block has destroyed the machine dialog before the tree is rebuilt. On a cancel the
    // present tree and selection stay untouched.
    if (CancelFlag == 0) InitRegTree();
}

/*
 * Shows one registry side of the wizard's file as a private copy of the editor's tree and keeps
 * the two in step. Nodes are matched by key, since node ids belong to one tree only. Choosing a
 * side rebuilds the copy; selecting, renaming or adding a category there is passed to the editor
 * through TemplateWizardCalls. Two flags, building_ and writingCategory_, keep changes made by the
 * code from being taken for user actions. Step 3 works on whatever category the editor has
 * selected when it opens.
 */
#include "policyeditor/Wiz2.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz3.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// The number after the first "-A" of a key, read from its leading digits; 0 without one.
qint32 FileNumberOf(const QString& key) {
    // For "MF-A12" the mark is found at 2, reading starts at 4 and the result is 12. A key with
    // the mark but no digit after it also gives 0.
    const qsizetype at = key.indexOf(QLatin1String("-A"));
    if (at < 0) return 0;
    qint64 n = 0;
    for (qsizetype i = at + 2; i < key.size() && key[i].isDigit(); ++i) {
        n = n * 10 + key[i].digitValue();
        // The 64-bit total has room for one more digit after any accepted value, so the check
        // comes before an overflow can happen. A number too large for qint32 counts as no number.
        if (n > 0x7fffffff) return 0;
    }
    return qint32(n);
}
}  // namespace

void CopyWizardSide(const TemplateTreeHost& main, TemplateTreeHost& copy, QChar side, bool admx, qint32 fileIndex) {
    // Clearing comes before the root lookup, so a side missing from the main tree leaves the copy
    // empty and not showing the previous side.
    copy.Clear();
    const QString rootKey(side);
    const TreeNodeId mainRoot = main.FindNode(rootKey);
    if (!mainRoot) return;
    const TreeNodeId root =
        copy.AddNode(0, rootKey, main.NodeText(mainRoot), main.NodeImage(mainRoot), main.NodeImage(mainRoot));
    // Depth first, without recursion: each parent is copied before its
    // children and siblings keep the main tree's order.
    std::vector<TreeNodeId> stack;
    if (const TreeNodeId c = main.FirstChild(mainRoot)) stack.push_back(c);
    while (!stack.empty()) {
        const TreeNodeId n = stack.back();
        stack.pop_back();
        // The sibling goes on the stack before the child, so the child is taken first and the
        // whole branch is finished before the sibling's turn.
        if (const TreeNodeId next = main.NextSibling(n)) stack.push_back(next);
        const QString key = main.NodeKey(n);
        bool descend = true;
        if (key.contains(side)) {
            const QString parentKey = main.NodeKey(main.Parent(n));
            // The second character of the parent's key tells what the parent is. The added space
            // lets a one-letter root key such as "M" yield ' ' and not run short.
            const QString p = (parentKey + QLatin1Char(' ')).left(2);
            const QChar kind = p.size() == 2 ? p[1] : QChar();
            // Children of the root and of 'X' or 'A' parents are not copied themselves, but the
            // walk still goes through them to reach the categories below.
            const bool group = kind == QLatin1Char(' ') || kind == QLatin1Char('X') || kind == QLatin1Char('A');
            if (!group && !(admx && FileNumberOf(key) != fileIndex)) {
                // The file node is not part of the copy, so a category under a parent such as
                // "MF-A3" is attached to the root. Deeper ones find their parent by key, which
                // works because parents are copied first.
                const TreeNodeId parent = kind == QLatin1Char('F') ? root : copy.FindNode(parentKey);
                if (parent)
                    copy.AddNode(parent, key, main.NodeText(n), main.NodeImage(n), main.NodeImage(n));
                else
                    descend = false;  // its parent was left out: so is its branch
            } else if (!group) {
                // The category belongs to another ADMX file, for example number 12 when fileIndex
                // is 3, so its branch is skipped as well.
                descend = false;
            }
        }
        if (descend)
            if (const TreeNodeId c = main.FirstChild(n)) stack.push_back(c);
    }
    copy.SetExpanded(root, true);
}

Wiz2::Wiz2(Wiz1& step)
    : WizStep(&step, QStringLiteral("Wiz2"), QStringLiteral("ADM Template Wizard - 2 of 6 - Category Selector"),
              HelpContext, 8520, 5520),
      step_(step) {
    WizAdvice->setGeometry(TwipsRect(960, 120, 3000, 3240));
    Option1 = {new QRadioButton(QStringLiteral("Machine Registry"), this),
               new QRadioButton(QStringLiteral("User Registry"), this)};
    for (int i = 0; i < 2; ++i) {
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1"));
        SetControlArrayMember(Option1[size_t(i)], QStringLiteral("Option1"), short(i));
        Option1[size_t(i)]->setGeometry(TwipsRect(4080 + i * 2160, 120, 2100, 300));
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setGeometry(TwipsRect(4080, 480, 4320, 2880));
    TreeHost = std::make_unique<TemplateTreeWidget>(tree);
    // Copied nodes keep the main tree's image numbers, which only make sense with the same set of
    // images.
    if (TemplateTreeHost* main = TemplateWizardCalls.Tree())
        if (auto* widget = dynamic_cast<TemplateTreeWidget*>(main)) TreeHost->images = widget->images;
    // Catches selection moves made without the mouse. The test against selected_ ignores a move
    // that tree_NodeClick has already handled.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (building_ || !item) return;
        const TreeNodeId n = TreeHost->IdOf(item);
        if (n != selected_) tree_NodeClick(n);
    });
    // A click on the row that is already current raises no change signal, so clicks are handled
    // separately. This also refreshes the Category box.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!building_ && item) tree_NodeClick(TreeHost->IdOf(item));
    });
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("Category Selected:-"), TwipsRect(120, 3480, 1800, 285));
    Category = new QLineEdit(this);
    Category->setObjectName(QStringLiteral("Category"));
    Category->setGeometry(TwipsRect(1980, 3450, 4200, 315));
    Category->installEventFilter(this);
    connect(Category, &QLineEdit::textChanged, this, &Wiz2::Category_Change);
    Command1 = Button(QStringLiteral("Command1"), QStringLiteral("Add New Category"), 6300, 3420, 2100);
    Template = MakeWrappedLabel(this, "Template", QString(), TwipsRect(120, 3900, 8280, 600));
    Template->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PreviousBut = Button(QStringLiteral("PreviousBut"), QStringLiteral("Previous"), 2640, 4680, 1440);
    NextBut = Button(QStringLiteral("NextBut"), QStringLiteral("Create/Edit Policies"), 4200, 4680, 2520);
    Helper = Button(QStringLiteral("Helper"), QStringLiteral("Help"), 6840, 4680, 1440);
    PreviousBut->setEnabled(false);
    NextBut->setEnabled(false);
    connect(Command1, &QPushButton::clicked, this, &Wiz2::Command1_Click);
    connect(NextBut, &QPushButton::clicked, this, &Wiz2::NextBut_Click);
    connect(PreviousBut, &QPushButton::clicked, this, &Wiz2::PreviousBut_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz2::Helper_Click);
    Form_Load();
}

Wiz2::~Wiz2() = default;

void Wiz2::Form_Load() {
    PreviousBut->setEnabled(true);
    SetAdvice({QStringLiteral("You must:- "), QStringLiteral("  - select the Machine or User Registry"), QString(),
               QStringLiteral("Then either:-"), QStringLiteral(" - Add a new Category or"),
               QStringLiteral(" - Select an existing Category"), QString(),
               QStringLiteral("You may edit the Category text")});
    KeepFormOnScreen(this);
    // Setting the button in code does not emit clicked, so the handler has to be called by hand to
    // build the first tree.
    Option1[0]->setChecked(true);
    Option1_Click(0);
    Template->setText(step_.ADMName->text());
}

void Wiz2::Option1_Click(int Index) {
    const TemplateTreeHost* main = TemplateWizardCalls.Tree();
    // Rebuilding moves the current item about, and building_ keeps those signals from reaching the
    // editor. The old selection is dropped because its id belonged to the tree being cleared.
    building_ = true;
    selected_ = 0;
    if (main)
        CopyWizardSide(*main, *TreeHost, Index == 0 ? QLatin1Char('M') : QLatin1Char('U'), ADMXEditing,
                       WizardFileIndex);
    else
        TreeHost->Clear();
    building_ = false;
    if (const TreeNodeId root = TreeHost->FindNode(Index == 0 ? QStringLiteral("M") : QStringLiteral("U"))) {
        // The root is handled first, so selected_ already matches when SetSelected raises the
        // change signal and it is not handled twice.
        tree_NodeClick(root);
        TreeHost->SetSelected(root);
    }
}

void Wiz2::tree_NodeClick(TreeNodeId node) {
    TemplateTreeHost* main = TemplateWizardCalls.Tree();
    if (!main || !TreeHost->IsValid(node)) return;
    selected_ = node;
    const QString key = TreeHost->NodeKey(node);
    // A one-letter key is the side's root, which has no name to edit. The editor is sent to the
    // wizard's file node instead: "M" with file index 3 gives "MF-A3".
    if (key.size() == 1) {
        const QString fileKey = key + QStringLiteral("F-A") + QString::number(WizardFileIndex);
        if (const TreeNodeId f = main->FindNode(fileKey)) TemplateWizardCalls.tree_NodeClick(f);
        Category->hide();
        Label1->hide();
        NextBut->setEnabled(false);
    } else {
        if (const TreeNodeId m = main->FindNode(key)) TemplateWizardCalls.tree_NodeClick(m);
        Category->show();
        Label1->show();
        NextBut->setEnabled(true);
        // Without the flag, filling the box would count as typing and run the rename in
        // Category_Change.
        writingCategory_ = true;
        Category->setText(TreeHost->NodeText(node));
        writingCategory_ = false;
        Category->setSelection(0, int(Category->text().size()));
        Category->setFocus();
        textAtSelection_ = TreeHost->NodeText(node);
    }
    // The editor's own selection is read back after the call, so the main tree shows the node the
    // editor settled on.
    const TreeNodeId shown = TemplateWizardCalls.SelectedNode();
    if (main->IsValid(shown)) {
        main->EnsureVisible(shown);
        main->SetSelected(shown);
    }
}

void Wiz2::Command1_Click() {
    // Cleared first so that a flag left by an earlier dialog is not taken for a cancel of this
    // one.
    CancelFlag = 0;
    // A child of the selected node: "Child" in an .adm file, "Child level"
    // in an ADMX file (where "Child" would place it beside the node, outside
    // the file's branch, so its policies would never be saved).
    TemplateWizardCalls.CreateCat_Click(ADMXEditing ? 4 : 1);
    if (CancelFlag) return;
    const TemplateTreeHost* main = TemplateWizardCalls.Tree();
    const TreeNodeId made = TemplateWizardCalls.SelectedNode();
    if (!main || !main->IsValid(made) || !TreeHost->IsValid(selected_)) return;
    const int image = main->NodeImage(made);
    building_ = true;
    // The copy gets the key the editor gave the new node; later lookups between the trees depend
    // on it. Signals are held back while the node is added, and tree_NodeClick then selects it in
    // full.
    const TreeNodeId n = TreeHost->AddNode(selected_, main->NodeKey(made), main->NodeText(made), image, image);
    building_ = false;
    tree_NodeClick(n);
    TreeHost->EnsureVisible(n);
    building_ = true;
    TreeHost->SetSelected(n);
    building_ = false;
}

void Wiz2::Category_Change() {
    // Skips text written by tree_NodeClick and typing while no node is selected. Otherwise the
    // name goes to the copy and to the category the editor has selected, which tree_NodeClick
    // keeps the same.
    if (writingCategory_ || !TreeHost->IsValid(selected_)) return;
    TreeHost->SetNodeText(selected_, Category->text());
    TemplateWizardCalls.SetCatName(Category->text());
}

void Wiz2::Category_KeyDown(int keyCode) {
    // writingCategory_ is off here on purpose: the restored text passes through Category_Change
    // and so renames the category back in both trees.
    if (keyCode == Qt::Key_Escape) Category->setText(textAtSelection_);
}

bool Wiz2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Category && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Escape restores the name; it does not close the step.
            Category_KeyDown(Qt::Key_Escape);
            return true;
        }
    }
    return WizStep::eventFilter(watched, event);
}

void Wiz2::NextBut_Click() {
    {
        // The inner block destroys step 3 before the pictures are read again.
        Wiz3 next(*this);
        PlaceNext(&next, true);
        ShowModal(&next);
    }
    // Adding or removing policies changes a category's picture in the editor.
    const TemplateTreeHost* main = TemplateWizardCalls.Tree();
    if (!main) return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TreeNodeId n = TreeHost->IdOf(*it);
        // Nodes are paired by key; one the editor no longer has keeps its old picture.
        if (const TreeNodeId m = main->FindNode(TreeHost->NodeKey(n))) {
            const int image = main->NodeImage(m);
            TreeHost->SetNodeImage(n, image, image);
        }
    }
}

void Wiz2::PreviousBut_Click() { accept(); }

/*
 * Searches the policy tree for a text and selects the hit in the searched window, reached through
 * PolSearchHost. First walks from the roots; Next resumes at the selected node. SearchNode tests a
 * node's category name, ScanThePolicies tests its policies, and ShowHit displays the result.
 * MatchedSearchOn carries the state between them: 1 means no current match, 2 a category name, 3 a
 * policy name, 4 a registry entry, 5 an explanation. Because the global state survives a hit, Next
 * can continue with the tests that had not yet run. Options are kept per search source, loaded on
 * opening and stored once on closing.
 */
#include "editor/PolSearch.h"

#include "editor/ZMainScreen.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKMsgfile.h"
#include "foundation/WindowsMngmt.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"
#include "viewer/ViewerRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The constant exists only so that KeepStartValues is called with these globals during static
// initialisation.
const bool kRegisteredPolSearch =
    KeepStartValues(PolSearchSource, PolSearchFindNext, SearchSavedText, SearchSavedAdvanced, SearchResumeKey,
                    SearchCurrentPolicy, MatchedSearchOn, SearchFound);

// These two texts are also the state of the advanced section: ShowAdvanced_Click compares against
// them, and the button text is what gets saved for the next opening.
const QString kShowAdvanced = QStringLiteral("Show Advanced Options");
const QString kHideAdvanced = QStringLiteral("Hide Advanced Options");

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter in the search box runs First itself; no button takes it.
    b->setAutoDefault(false);
    return b;
}

// Returns the control with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T>
T* Named(T* control, const QString& name) {
    control->setObjectName(name);
    return control;
}

bool IsCategoryImage(int image) {
    return image == ImageCategory || image == ImageCategoryHolding || image == ImageCategoryConfigured;
}
}  // namespace

// The result can be null, when no editor exists or the viewer's screen is not a ZMainScreen, so
// callers test it before use.
ZMainScreen* TemplateEditorInUse() {
    if (ViewViaADMMode) return qobject_cast<ZMainScreen*>(ViewViaADMScreen.data());
    return TheZMainScreen.data();
}

PolSearch::PolSearch(PolSearchHost& searched, QWidget* parent) : QDialog(parent), searched_(searched) {
    setObjectName(QStringLiteral("PolSearch"));
    setWindowTitle(QStringLiteral("Policy Search"));
    auto* outer = new QVBoxLayout(this);

    auto* textRow = new QHBoxLayout;
    Label1 = Named(new QLabel(QStringLiteral("Search String"), this), QStringLiteral("Label1"));
    Text1 = Named(new QLineEdit(this), QStringLiteral("Text1"));
    Text1->setMinimumWidth(320);
    Command1 = MakeButton(this, QStringLiteral("Command1"), QStringLiteral("Browse Registry"));
    textRow->addWidget(Label1);
    textRow->addWidget(Text1, 1);
    textRow->addWidget(Command1);
    outer->addLayout(textRow);

    UsedOnly = Named(new QCheckBox(QStringLiteral("Only search Used Policies"), this), QStringLiteral("UsedOnly"));
    outer->addWidget(UsedOnly);

    auto* buttons = new QHBoxLayout;
    // The position in this array is the Index given to SearchButton_Click: 0 for First, 1 for
    // Next.
    SearchButton = {MakeButton(this, QStringLiteral("SearchButton0"), QStringLiteral("First")),
                    MakeButton(this, QStringLiteral("SearchButton1"), QStringLiteral("Next"))};
    Cancel = MakeButton(this, QStringLiteral("Cancel"), QStringLiteral("Close"));
    ShowAdvanced = MakeButton(this, QStringLiteral("ShowAdvanced"), kHideAdvanced);
    HelpCmd = MakeButton(this, QStringLiteral("HelpCmd"), QStringLiteral("Help"));
    for (QPushButton* b : {SearchButton[0], SearchButton[1], Cancel, ShowAdvanced, HelpCmd}) buttons->addWidget(b);
    outer->addLayout(buttons);

    Status = Named(new QLabel(QStringLiteral("No Search In Progress"), this), QStringLiteral("Status"));
    // Two lines: what matched, then the matched text.
    Status->setMinimumHeight(2 * Status->fontMetrics().lineSpacing() + 4);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(Status);

    auto* frames = new QHBoxLayout;
    Frame2 = Named(new QGroupBox(QStringLiteral("Policy Types To Search"), this), QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(Frame2);
    MachAndUser = Named(new QRadioButton(QStringLiteral("Machine && User"), Frame2), QStringLiteral("MachAndUser"));
    MachOnly = Named(new QRadioButton(QStringLiteral("Machine Only"), Frame2), QStringLiteral("MachOnly"));
    userOnly = Named(new QRadioButton(QStringLiteral("User Only"), Frame2), QStringLiteral("userOnly"));
    for (QRadioButton* r : {MachAndUser, MachOnly, userOnly}) f2->addWidget(r);
    f2->addStretch(1);
    Frame1 = Named(new QGroupBox(QStringLiteral("Items To Search"), this), QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(Frame1);
    CatNames = Named(new QCheckBox(QStringLiteral("Category Names"), Frame1), QStringLiteral("CatNames"));
    PolNames = Named(new QCheckBox(QStringLiteral("Policy Names"), Frame1), QStringLiteral("PolNames"));
    RegKeys = Named(new QCheckBox(QStringLiteral("Policy Registry Keys"), Frame1), QStringLiteral("RegKeys"));
    ValueName = Named(new QCheckBox(QStringLiteral("Policy Registry Value Name"), Frame1), QStringLiteral("ValueName"));
    Value = Named(new QCheckBox(QStringLiteral("Policy Registry Value"), Frame1), QStringLiteral("Value"));
    Explanations = Named(new QCheckBox(QStringLiteral("Policy Explanations"), Frame1), QStringLiteral("Explanations"));
    for (QCheckBox* c : {CatNames, PolNames, RegKeys, ValueName, Value, Explanations}) f1->addWidget(c);
    frames->addWidget(Frame2);
    frames->addWidget(Frame1, 1);
    outer->addLayout(frames);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Lets a search requested at opening start after the constructor has returned, since Form_Load
    // runs inside it.
    ContinueSearch = new QTimer(this);
    ContinueSearch->setObjectName(QStringLiteral("ContinueSearch"));
    ContinueSearch->setInterval(10);
    ContinueSearch->setSingleShot(true);

    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { SearchButton_Click(0); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(SearchButton[0], &QPushButton::clicked, this, [this] { SearchButton_Click(0); });
    connect(SearchButton[1], &QPushButton::clicked, this, [this] { SearchButton_Click(1); });
    connect(Cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ShowAdvanced, &QPushButton::clicked, this, [this] { ShowAdvanced_Click(); });
    connect(HelpCmd, &QPushButton::clicked, this, [this] { HelpCmd_Click(); });
    connect(ContinueSearch, &QTimer::timeout, this, [this] { ContinueSearch_Timer(); });
    Form_Load();
}

// Covers a dialog destroyed without being closed. The controls are still alive here, because Qt
// deletes child widgets only after this body, so their states can still be read.
PolSearch::~PolSearch() { Form_Unload(); }

void PolSearch::Form_Load() {
    // The value becomes an array index just below, so anything but 1 or 2 is reported and replaced
    // by 1.
    if (PolSearchSource != 1 && PolSearchSource != 2) {
        MsgBox(
            QStringLiteral("Unexpected PolSearchSource value in Load PolSearch: ") + QString::number(PolSearchSource),
            vbOKOnly);
        PolSearchSource = 1;
    }
    // The dialog works from its own copy, so a later change of the global cannot make it store its
    // options under the other source.
    source_ = PolSearchSource;
    const size_t s = size_t(source_);
    Text1->setText(SearchSavedText[s]);
    // Called directly because setText emits no signal when the text stays the same: with an empty
    // saved text the buttons would otherwise remain enabled.
    Text1_Change();
    if (source_ == 1) {
        UsedOnly->setVisible(searched_.SearchOffersUsedOnly());
    } else {
        // Source 2 does not search registry data. The boxes may still get a saved tick further
        // down, which is why ScanThePolicies tests isEnabled as well as isChecked.
        for (QCheckBox* c : {RegKeys, ValueName, Value}) c->setEnabled(false);
        UsedOnly->setVisible(false);
    }
    MachAndUser->setChecked(PolSearchScope[s][0] != 0);
    MachOnly->setChecked(PolSearchScope[s][1] != 0);
    userOnly->setChecked(PolSearchScope[s][2] != 0);
    // With no saved scope both trees would be left out of the search, so the widest choice becomes
    // the default.
    if (!MachAndUser->isChecked() && !MachOnly->isChecked() && !userOnly->isChecked()) MachAndUser->setChecked(true);
    const std::array<QCheckBox*, 6> items{CatNames, PolNames, RegKeys, ValueName, Value, Explanations};
    for (size_t i = 0; i < items.size(); ++i) items[i]->setChecked(PolSearchFields[s][i] != 0);
    // Designed open; it starts closed unless it was open at the last close.
    if (SearchSavedAdvanced[s] != kHideAdvanced) ShowAdvanced_Click();
    RestoreFormPosition(this, QString());
    // Keeps the restored horizontal position but moves the window to the top of the primary
    // screen's usable area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(x(), screen->availableGeometry().top());
    if (source_ == 1 && PolSearchFindNext == 1) ContinueSearch->start();
}

// Scope flags are stored as -1 or 0 and field flags as 1 or 0; Form_Load only tests them for
// nonzero. The order of the items array must match the one in Form_Load, as the position is the
// only link between a box and its saved flag.
void PolSearch::StoreOptions() {
    const size_t s = size_t(source_);
    SearchSavedText[s] = Text1->text();
    SearchSavedAdvanced[s] = ShowAdvanced->text();
    PolSearchScope[s] = {short(MachAndUser->isChecked() ? -1 : 0), short(MachOnly->isChecked() ? -1 : 0),
                         short(userOnly->isChecked() ? -1 : 0)};
    const std::array<QCheckBox*, 6> items{CatNames, PolNames, RegKeys, ValueName, Value, Explanations};
    for (size_t i = 0; i < items.size(); ++i) PolSearchFields[s][i] = items[i]->isChecked() ? 1 : 0;
}

// Reached from done, closeEvent and the destructor, and one closing can pass through more than one
// of them. The flag lets the first call store the options and makes the others do nothing.
void PolSearch::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    ContinueSearch->stop();
    StoreOptions();
    SaveFormPosition(this, QString());
}

// Escape ends a dialog through reject and done, so storing the options in closeEvent alone would
// not be enough.
void PolSearch::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void PolSearch::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void PolSearch::changeEvent(QEvent* event) {
    // ActivationChange also arrives when the window loses activation; the second test leaves that
    // case out.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowHelp(HelpContext, true);
    QDialog::changeEvent(event);
}

void PolSearch::Text1_Change() {
    const bool any = !Text1->text().isEmpty();
    SearchButton[0]->setEnabled(any);
    SearchButton[1]->setEnabled(any);
    // The editor's second FindIt entry follows the search text just as the two buttons do. The
    // size test guards the index.
    if (ZMainScreen* editor = TemplateEditorInUse(); editor && editor->FindIt.size() > 1)
        editor->FindIt[1]->setEnabled(any);
}

void PolSearch::Command1_Click() {
    // This global widens the browser for this one call and is put back at once, so that other
    // callers do not inherit it.
    RegBrowseAllRoots = true;
    BrowseRegistryForKey(Text1, nullptr);
    RegBrowseAllRoots = false;
}

// The button names the action it offers, so the current text tells the state. With "Hide Advanced
// Options" showing, open becomes false, the text changes to "Show Advanced Options" and both
// frames are hidden.
void PolSearch::ShowAdvanced_Click() {
    const bool open = ShowAdvanced->text() == kShowAdvanced;
    ShowAdvanced->setText(open ? kHideAdvanced : kShowAdvanced);
    Frame1->setVisible(open);
    Frame2->setVisible(open);
    // The fixed-size layout fits the window to what is shown.
    adjustSize();
}

void PolSearch::HelpCmd_Click() { ShowHelp(HelpContext, false); }

void PolSearch::ContinueSearch_Timer() {
    ContinueSearch->stop();
    SearchButton_Click(1);
}

// Decides where the walk starts and which tests still apply there, runs it, and reports the
// outcome. DisableMessage is raised on the editor in use for the whole search, so a new early
// return would have to lower it again.
void PolSearch::SearchButton_Click(int Index) {
    ZMainScreen* editor = TemplateEditorInUse();
    if (editor) editor->DisableMessage = true;
    const size_t s = size_t(source_);
    SearchTextUpper = Text1->text().trimmed().toUpper();
    searched_.PrepareSearch();
    TemplateTreeHost& tree = searched_.SearchTree();
    const TreeNodeId selected = searched_.SearchSelectedNode();
    // Stays empty when nothing valid is selected, which turns Next into First below.
    const QString K = selected && tree.IsValid(selected) ? tree.NodeKey(selected) : QString();
    // Next with nothing selected has no node to resume from: it runs as First.
    if (Index == 1 && !K.isEmpty()) {
        SearchResuming = true;
        const qint32 P = searched_.SearchPolicySelected();
        // Another node or another policy may have been selected since the last hit. State 1 then
        // makes the search test the selected node from its beginning; if neither changed, the old
        // state stays and the search continues just behind the last hit.
        if (K != SearchResumeKey[s]) {
            SearchResumeKey[s] = K;
            MatchedSearchOn = 1;
        } else if (P != SearchCurrentPolicy[s]) {
            MatchedSearchOn = 1;
        }
    } else {
        SearchResuming = false;
    }
    SearchFound = false;
    // Root keys begin with M or U. A selected node in the tree the scope leaves out cannot be
    // resumed from, so the search starts again at the root.
    if ((MachOnly->isChecked() && K.startsWith(QLatin1Char('U'))) ||
        (userOnly->isChecked() && K.startsWith(QLatin1Char('M'))))
        SearchResuming = false;
    if (!SearchResuming) MatchedSearchOn = 1;

    const bool machine = MachOnly->isChecked() || MachAndUser->isChecked();
    const bool user = userOnly->isChecked() || MachAndUser->isChecked();
    const TreeNodeId machineRoot = tree.FindNode(QStringLiteral("M"));
    const TreeNodeId userRoot = tree.FindNode(QStringLiteral("U"));
    if (SearchResuming) {
        // Every node before the resume node would only be passed over: the
        // walk starts at it and goes on as the walk from the root would.
        TreeNodeId at = tree.FindNode(SearchResumeKey[s]);
        // The topmost ancestor tells which tree the node belongs to. Resuming in the machine tree
        // still has the user tree to come; resuming in the user tree does not go back to the
        // machine tree.
        TreeNodeId root = at;
        while (root && tree.Parent(root)) root = tree.Parent(root);
        if (at && root == machineRoot && machine) {
            WalkOnFrom(at, machineRoot);
            // If the machine tree already gave a hit, SearchNode returns at once and the hit stays
            // as it was.
            if (user && userRoot) SearchNode(userRoot);
        } else if (at && root == userRoot && user) {
            WalkOnFrom(at, userRoot);
        }
    } else {
        if (machine && machineRoot) SearchNode(machineRoot);
        if (user && userRoot) SearchNode(userRoot);
    }

    if (!SearchFound || MatchedSearchOn == 1) {
        Status->setText(QStringLiteral("No Match found"));
        MsgBox(QStringLiteral("No match found"), vbOKOnly);
        SearchResuming = false;
    } else {
        ShowHit();
    }
    if (editor) editor->DisableMessage = false;
}

// Searches the node with everything below it, then the later siblings of the node and of each
// ancestor below the root. With M holding A and B, and A holding A1 and A2, starting at A1 visits
// A1, A2 and B. An invalid sibling ends only its own row; the climb goes on.
void PolSearch::WalkOnFrom(TreeNodeId node, TreeNodeId root) {
    const TemplateTreeHost& tree = searched_.SearchTree();
    SearchNode(node);
    for (TreeNodeId n = node; n && n != root && !SearchFound; n = tree.Parent(n))
        for (TreeNodeId sibling = tree.NextSibling(n); sibling && !SearchFound; sibling = tree.NextSibling(sibling)) {
            if (!IsNodeValid(tree, sibling)) break;
            SearchNode(sibling);
        }
}

void PolSearch::SearchNode(TreeNodeId node) {
    // Must come before lastNode_ is set: ShowHit relies on lastNode_ still naming the node that
    // matched.
    if (SearchFound) return;
    const TemplateTreeHost& tree = searched_.SearchTree();
    lastNode_ = node;
    // Testing begins only once the resume node is reached; until then nodes are passed over and
    // only their children are visited.
    if (SearchResuming && tree.NodeKey(node) == SearchResumeKey[size_t(source_)]) SearchResuming = false;
    if (!SearchResuming) {
        if (MatchedSearchOn == 1) {
            const int image = tree.NodeImage(node);
            // With the used-only option, a matching category name counts only if the node shows
            // the configured image.
            if (CatNames->isChecked() && IsCategoryImage(image) && Contains(tree.NodeText(node)) &&
                (!UsedOnly->isChecked() || image == ImageCategoryConfigured)) {
                MatchedSearchOn = 2;
                SearchFound = true;
                return;
            }
        } else if (MatchedSearchOn == 2) {
            // The last hit was this node's category name, so that test is not repeated and its
            // policies are scanned from the first one.
            MatchedSearchOn = 1;
        }
        // A node's own policies come before its children, so hits appear in the order of the tree
        // from top to bottom.
        ScanThePolicies(node);
    }
    for (TreeNodeId child = tree.FirstChild(node); child && !SearchFound; child = tree.NextSibling(child)) {
        if (!IsNodeValid(tree, child)) break;
        SearchNode(child);
    }
}

// Follows the category's chain of policies and tests each one in a fixed order: name, registry
// entries, explanation. A hit leaves the loop with SearchCurrentPolicy still on the matching
// policy, and MatchedSearchOn tells which test matched.
void PolSearch::ScanThePolicies(TreeNodeId node) {
    const size_t s = size_t(source_);
    const TemplateTreeHost& tree = searched_.SearchTree();
    const QString key = tree.NodeKey(node);
    const qint32 category = searched_.SearchNodeCategory(key);
    const bool known = category > 0 && size_t(category) < Categories.size();
    // A fresh scan starts at the category's first policy, slot 0 for machine keys and slot 1 for
    // the others. After a hit with state 3, 4 or 5 the stored policy is kept, so the scan resumes
    // on it.
    if (MatchedSearchOn == 1)
        SearchCurrentPolicy[s] = known ? Categories[size_t(category)].FirstPolicy[key.startsWith('M') ? 0 : 1] : 0;
    const bool usedOnly = UsedOnly->isChecked();
    const qint32 policySet = usedOnly ? DecodeNodeKey(key).policySet : 0;
    const bool regKeys = RegKeys->isEnabled() && RegKeys->isChecked();
    const bool valueNames = ValueName->isEnabled() && ValueName->isChecked();
    const bool values = Value->isEnabled() && Value->isChecked();
    // Policies are linked by NextPolicy; counting the steps ends the loop even if the chain runs
    // in a circle.
    qint32 steps = 0;
    for (qint32 p = SearchCurrentPolicy[s]; p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
         p = SearchCurrentPolicy[s], ++steps) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        const bool skipped = (usedOnly && GetPolicySetState(p, policySet) == 0) ||
                             (known && !searched_.SearchNodeListsPolicy(key, category, p));
        if (skipped) {
            // The resume state belongs to the policy being passed over, so it must not carry on to
            // the next one.
            MatchedSearchOn = 1;
        } else {
            // On resuming, the old state skips the tests already done on this policy. After a name
            // hit, 3 becomes 1 and the registry test is next; after a registry hit, 4 passes both
            // tests, becomes 1, and the explanation is next; 5 passes all three and the chain
            // moves on.
            if (MatchedSearchOn == 1) {
                if (PolNames->isChecked() && Contains(searched_.SearchPolicyName(key, p))) {
                    MatchedSearchOn = 3;
                    break;
                }
            } else if (MatchedSearchOn == 3) {
                MatchedSearchOn = 1;
            }
            if (MatchedSearchOn == 1) {
                if (regKeys || valueNames || values) {
                    // Cleared for each policy so that entries of the previous one cannot match.
                    // Entry 0 is a blank placeholder, which is why the loop below starts at 1.
                    ManagedKeys.assign(1, ManagedKey());
                    ManagedKeyPaths.assign(1, ManagedKey());
                    CalcPolicyStateForNode(tree, node, p, GetNodeCategoryPath(key));
                    for (size_t e = 1; e < ManagedKeys.size() && MatchedSearchOn == 1; ++e) {
                        const ManagedKey& entry = ManagedKeys[e];
                        if ((regKeys && Contains(entry.Key)) || (valueNames && Contains(entry.ValueName)) ||
                            (values && Contains(entry.Value)))
                            MatchedSearchOn = 4;
                    }
                    if (MatchedSearchOn == 4) break;
                }
            } else if (MatchedSearchOn == 4) {
                MatchedSearchOn = 1;
            }
            if (MatchedSearchOn == 1 && Explanations->isChecked() && Contains(searched_.SearchPolicyExplain(key, p))) {
                MatchedSearchOn = 5;
                break;
            }
            MatchedSearchOn = 1;
        }
        // A hit breaks out before this line, so the stored policy stays the one that matched.
        SearchCurrentPolicy[s] = policy.NextPolicy;
    }
    // Running past the last policy leaves state 1, so any other value here comes from a match.
    if (MatchedSearchOn != 1) SearchFound = true;
}

// Repeats by code what a user would do by hand: selects the node, then the policy row, then marks
// the matching text.
void PolSearch::ShowHit() {
    const size_t s = size_t(source_);
    TemplateTreeHost& tree = searched_.SearchTree();
    const TreeNodeId node = lastNode_;
    // The node is clicked first, because the policy list searched below has to be the one
    // belonging to this node.
    searched_.SearchNodeClick(node);
    // Remembering the node lets the following Next recognise an unchanged selection and continue
    // behind this hit.
    SearchResumeKey[s] = tree.NodeKey(node);
    tree.EnsureVisible(node);
    tree.SetSelected(node);
    if (MatchedSearchOn == 2) {
        // A category hit has no policy of its own. Storing the one now selected makes the
        // comparison in SearchButton_Click come out equal, so Next goes on from state 2 instead of
        // finding the same category again.
        SearchCurrentPolicy[s] = searched_.SearchPolicySelected();
        Status->setText(QStringLiteral("Match on Category:") + QLatin1Char('\n') + QStringLiteral("  ") +
                        tree.NodeText(node));
        return;
    }
    QTreeWidget* list = searched_.SearchPolicyList();
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < list->topLevelItemCount() && !row; ++r)
        if (list->topLevelItem(r)->data(0, Qt::UserRole).toInt() == SearchCurrentPolicy[s]) row = list->topLevelItem(r);
    // Without a row for the policy there is nothing to select, so the node stays selected and the
    // status text is left as it was.
    if (!row) {
        if (source_ == 1)
            DebugLog(QStringLiteral("Could not find the policy on resume") + QString::number(SearchCurrentPolicy[s]));
        return;
    }
    {
        // The list's signals are held back while the row is selected, so the selection is handled
        // once, by the explicit SearchPolicyClick below.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(row);
    }
    searched_.SearchPolicyClick(row);
    list->scrollToItem(row);
    if (MatchedSearchOn == 3) {
        Status->setText(QStringLiteral("Match on Policy Name:") + QLatin1Char('\n') + QStringLiteral("  ") +
                        row->text(0));
    } else if (MatchedSearchOn == 4) {
        int count = 0;
        if (QTreeWidget* keys = searched_.SearchRegistryList()) {
            // Pairs each column of the registry list with the box that asks for it: 0 key, 1 value
            // name, 3 value.
            const std::array<std::pair<int, QCheckBox*>, 3> cells{{{0, RegKeys}, {1, ValueName}, {3, Value}}};
            for (int r = 0; r < keys->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = keys->topLevelItem(r);
                for (const auto& [column, box] : cells) {
                    // Matching cells are counted, not rows: one row whose key and value name both
                    // match adds two.
                    if (!box->isChecked() || !Contains(item->text(column))) continue;
                    QFont bold = item->font(column);
                    bold.setBold(true);
                    item->setFont(column, bold);
                    ++count;
                }
            }
        }
        Status->setText(count == 1 ? QStringLiteral("1 Match on Registry Entries")
                                   : QString::number(count) + QStringLiteral(" Matches on Registry Entries "));
    } else if (MatchedSearchOn == 5) {
        Status->setText(QStringLiteral("Match on explanation:") + QLatin1Char('\n') + QStringLiteral("  ") +
                        row->text(0));
        QPlainTextEdit* explain = searched_.SearchExplain();
        explain->setEnabled(true);
        const QString text = explain->toPlainText();
        // Only the first occurrence gets selected.
        const qsizetype at = text.toUpper().indexOf(SearchTextUpper);
        if (at >= 0) {
            QTextCursor cursor = explain->textCursor();
            cursor.setPosition(int(at));
            // Moving the position while keeping the anchor makes the selection: a match at 12 with
            // 5 characters selects from 12 to 17.
            cursor.setPosition(int(at + SearchTextUpper.size()), QTextCursor::KeepAnchor);
            explain->setTextCursor(cursor);
        }
        searched_.SetSearchExplainStore(explain->toPlainText());
    }
}

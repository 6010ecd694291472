// The template editor's category commands on a whole PolicyDefinitions
// folder (PolicyDefinitionsFolder.h; half, full and double size) loaded
// into the window, each beside a floor measured in the same run:
// - a 30-character rename of the category shown on most nodes, typed key
//   by key, against one walk of every node of the tree (what one keystroke
//   would cost if it looked at every node; goal: the 30 keystrokes within
//   that one walk);
// - a 50-category branch with two policies per category pasted "Child
//   level", against the same nodes added with AddNode and the same records
//   copied plainly (goal 2x); the view the paste leaves for the event loop
//   (its selection scrolled into view, the explanation) is timed apart;
// - that shared category deleted (both questions answered Yes), against the
//   same nodes removed with RemoveNode and its categories detached plainly
//   (goal 2x).
#include "BenchClock.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/ZMainScreen.h"
#include "editor/ZSelNewCat.h"
#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

ScriptedUi& Scripted() { return static_cast<ScriptedUi&>(CurrentUi()); }

void Fresh() {
    ResetTemplateModel();
    CatalogueLoaded = {};
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
}

void LoadAll(TemplateTreeWidget& tree) {
    LoadADMXCatalogue(&tree, 2);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
    LoadMarkedADMXFiles(tree, QString(), false);
}

ZMainScreen* LoadedWindow() {
    Fresh();
    auto* w = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
    w->show();
    ADMXEditing = true;
    LoadAll(*w->TreeHost);
    return w;
}

std::vector<TreeNodeId> AllNodes(const ZMainScreen& w) {
    std::vector<TreeNodeId> out;
    for (QTreeWidgetItemIterator it(w.tree); *it; ++it) out.push_back(w.TreeHost->IdOf(*it));
    return out;
}

// The category shown on most nodes that has a node in its own file's
// branch, and that node's key.
QString MostShownCategoryKey(const ZMainScreen& w) {
    QHash<qint32, int> counts;
    for (const TreeNodeId n : AllNodes(w))
        if (const qint32 c = CategoryNumberOfKey(w.TreeHost->NodeKey(n)); c > 0) ++counts[c];
    std::vector<std::pair<int, qint32>> order;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) order.push_back({it.value(), it.key()});
    std::sort(order.rbegin(), order.rend());
    for (const auto& [count, c] : order) {
        const QString own = QStringLiteral("MC%1-A%2").arg(c).arg(Categories[size_t(c)].OwnerFile);
        if (w.TreeHost->FindNode(own)) return own;
    }
    return QString();
}

// A new category through Create Category and the Add a Category dialog,
// below the selected node; the new node is selected afterwards.
void CreateBelow(ZMainScreen& w, const QString& name) {
    Scripted().AnswerModal(
        [name](QDialog* d) {
            auto* dialog = static_cast<ZSelNewCat*>(d);
            dialog->Option1[0]->click();
            dialog->Text1->setText(name);
            dialog->Command1[0]->click();
            return dialog->result();
        },
        QStringLiteral("ZSelNewCat"));
    w.CreateCat_Click(4);
}

void BM_CategoryCommands(benchmark::State& state) {
    World();
    InstallProgramWiring();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = MakeFolder(scale);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    QuintalMode = true;
    const QString cacheFolder = ToLinuxPath(Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek"));
    double walk = 0, typing = 0, rename = 0, pasteFloor = 0, paste = 0, pasteShown = 0, removeFloor = 0, remove = 0,
           measured = 0;
    size_t treeNodes = 0, renamedNodes = 0, pastedNodes = 0, removedNodes = 0;
    for (auto _ : state) {
        QDir(cacheFolder).removeRecursively();
        ZMainScreen* w = LoadedWindow();
        const std::vector<TreeNodeId> nodes = AllNodes(*w);
        treeNodes = nodes.size();
        const QString sharedKey = MostShownCategoryKey(*w);
        if (sharedKey.isEmpty()) {
            state.SkipWithError("no shared category");
            break;
        }
        const qint32 shared = CategoryNumberOfKey(sharedKey);

        // The floor of a keystroke: one walk of every node, comparing keys
        // and giving those that show the category a new text.
        {
            const QString probe = QStringLiteral("C%1-").arg(shared);
            const QString text = QStringLiteral("Walked");
            Clock::time_point start = Clock::now();
            for (const TreeNodeId n : nodes) {
                const QString key = w->TreeHost->NodeKey(n);
                if (QStringView(key).mid(1).startsWith(probe, Qt::CaseInsensitive)) w->TreeHost->SetNodeText(n, text);
            }
            walk += Seconds(start);
        }

        // What the typing alone costs: the same keys into a plain box.
        {
            QLineEdit box;
            box.setText(w->TreeHost->NodeText(w->TreeHost->FindNode(sharedKey)));
            box.show();
            Clock::time_point start = Clock::now();
            for (const QChar c : QStringLiteral(" renamed by thirty keystrokes!")) box.insert(QString(c));
            typing += Seconds(start);
        }

        // The rename, key by key.
        w->tree_NodeClick(w->TreeHost->FindNode(sharedKey));
        renamedNodes = w->TreeHost->NodesOfCategory(shared).size();
        {
            const QString typed = QStringLiteral(" renamed by thirty keystrokes");  // 29 + 1 below
            Clock::time_point start = Clock::now();
            for (const QChar c : typed) w->CatName->insert(QString(c));
            w->CatName->insert(QStringLiteral("!"));
            rename += Seconds(start);
        }

        // A branch of 50 categories with two policies each, in the first
        // file that is not the shared category's, copied.
        const qint32 owner = Categories[size_t(shared)].OwnerFile;
        qint32 other = 1;
        while (other == owner || !TemplateFiles[size_t(other)].IsADMX) ++other;
        const qint32 sample = PolicyCount / 2;
        w->tree_NodeClick(w->TreeHost->FindNode(QStringLiteral("MF-A%1").arg(other)));
        CreateBelow(*w, QStringLiteral("Bench branch"));
        const TreeNodeId root = w->SelectedNode;
        w->CopyPolicy(sample, w->SelectedCatIndex);
        w->CopyPolicy(sample + 1, w->SelectedCatIndex);
        for (int i = 0; i < 7; ++i) {
            w->tree_NodeClick(root);
            CreateBelow(*w, QStringLiteral("Bench %1").arg(i));
            const TreeNodeId child = w->SelectedNode;
            for (qint32 p : {sample, sample + 1}) w->CopyPolicy(p, w->SelectedCatIndex);
            for (int j = 0; j < 6; ++j) {
                w->tree_NodeClick(child);
                CreateBelow(*w, QStringLiteral("Bench %1.%2").arg(i).arg(j));
                for (qint32 p : {sample, sample + 1}) w->CopyPolicy(p, w->SelectedCatIndex);
            }
        }
        w->tree_NodeClick(root);
        w->CopyCat_Click();
        if (w->CategoryClipboard.size() != 50) state.SkipWithError("the branch is not 50 categories");

        // The paste at child level of the shared category.
        w->tree_NodeClick(w->TreeHost->FindNode(sharedKey));
        TreeNodeId lastId = 0;
        for (const TreeNodeId n : AllNodes(*w)) lastId = std::max(lastId, n);
        const size_t categoriesBefore = Categories.size(), stringsBefore = StringTable.size();
        const qint32 policiesBefore = PolicyCount;
        QCoreApplication::sendPostedEvents();  // the set-up's own views shown first
        {
            Clock::time_point start = Clock::now();
            w->PasteCat_Click(4);
            paste += Seconds(start);
            // What the command leaves for the event loop before the window
            // is painted (the tree's current row in view, the explanation),
            // reported apart so the figure hides nothing the user waits for.
            start = Clock::now();
            w->SearchExplain();  // shows at once what waits
            pasteShown += Seconds(start);
        }
        // The floor: the same nodes added, the same records copied.
        struct Added {
            TreeNodeId id, parent;
            QString key, text;
        };
        std::vector<Added> added;  // in tree order: a parent before its children
        for (const TreeNodeId n : AllNodes(*w))
            if (n > lastId)
                added.push_back({n, w->TreeHost->Parent(n), w->TreeHost->NodeKey(n), w->TreeHost->NodeText(n)});
        pastedNodes = added.size();
        const size_t categoriesMade = Categories.size() - categoriesBefore;
        const size_t stringsMade = StringTable.size() - stringsBefore;
        const qint32 policiesMade = PolicyCount - policiesBefore;
        {
            QTreeWidget widget;
            widget.show();
            TemplateTreeWidget floorTree(&widget);
            // The old parents stand as roots of the floor's tree; a new
            // node's own parent is its counterpart there.
            QHash<TreeNodeId, TreeNodeId> counterpart;
            for (const Added& a : added)
                if (a.parent <= lastId && !counterpart.contains(a.parent))
                    counterpart.insert(a.parent,
                                       floorTree.AddNode(0, QStringLiteral("P%1").arg(a.parent), QString(), 0, 0));
            // Expanded as the window's are, so the new nodes are in view.
            for (const TreeNodeId parent : counterpart) floorTree.SetExpanded(parent, true);
            Clock::time_point start = Clock::now();
            for (const Added& a : added) {
                const TreeNodeId made = floorTree.AddNode(counterpart.value(a.parent), a.key, a.text, 14, 15);
                counterpart.insert(a.id, made);
                floorTree.SetExpanded(counterpart.value(a.parent), true);
            }
            for (size_t c = 0; c < categoriesMade; ++c) Categories.push_back(Categories[categoriesBefore + c]);
            for (size_t s = 0; s < stringsMade; ++s) StringTable.push_back(StringTable[stringsBefore + s]);
            for (qint32 p = 0; p < policiesMade; ++p) {
                IncrementNumPolicies();
                PolicyArray[size_t(PolicyCount)] = PolicyArray[size_t(policiesBefore + 1 + p)];
            }
            pasteFloor += Seconds(start);
        }
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
        delete w;

        // The delete, in a window loaded afresh.
        QDir(cacheFolder).removeRecursively();
        w = LoadedWindow();
        w->tree_NodeClick(w->TreeHost->FindNode(sharedKey));
        removedNodes = w->TreeHost->NodesOfCategory(shared).size();
        Scripted().AnswerMsgBox(vbYes, QStringLiteral("Please confirm you wish to delete this Category"));
        Scripted().AnswerMsgBox(vbYes, QStringLiteral("** Warning **"));
        {
            Clock::time_point start = Clock::now();
            w->DelCat_Click();
            remove += Seconds(start);
        }
        if (!w->TreeHost->NodesOfCategory(shared).empty()) state.SkipWithError("the category stayed");
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
        delete w;
        // The floor: the same nodes removed from a bare tree of the same
        // load, the same categories detached.
        {
            QDir(cacheFolder).removeRecursively();
            Fresh();
            // Shown, as the window's tree is.
            QTreeWidget widget;
            widget.show();
            TemplateTreeWidget tree(&widget);
            ResetTemplateTree(tree);
            ADMXEditing = true;
            LoadAll(tree);
            std::vector<TreeNodeId> gone;
            for (QTreeWidgetItemIterator it(&widget); *it; ++it) {
                const TreeNodeId n = tree.IdOf(*it);
                if (CategoryNumberOfKey(tree.NodeKey(n)) == shared) gone.push_back(n);
            }
            std::vector<qint32> below{shared};
            for (size_t i = 0; i < below.size(); ++i)
                for (size_t c = 1; c < Categories.size(); ++c)
                    if (Categories[c].Parent == below[i]) below.push_back(qint32(c));
            Clock::time_point start = Clock::now();
            for (auto it = gone.rbegin(); it != gone.rend(); ++it) tree.RemoveNode(*it);
            for (const qint32 c : below) Categories[size_t(c)].OwnerFile = 0;
            removeFloor += Seconds(start);
        }
        state.SetIterationTime(rename + paste + remove - measured);
        measured = rename + paste + remove;
    }
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["tree_nodes"] = double(treeNodes);
    state.counters["renamed_nodes"] = double(renamedNodes);
    state.counters["walk_ms"] = walk / n * 1e3;
    state.counters["rename30_ms"] = rename / n * 1e3;
    state.counters["rename30_x_walk"] = rename / walk;
    state.counters["typing30_ms"] = typing / n * 1e3;
    state.counters["pasted_nodes"] = double(pastedNodes);
    state.counters["paste_floor_ms"] = pasteFloor / n * 1e3;
    state.counters["paste_ms"] = paste / n * 1e3;
    state.counters["paste_x"] = paste / pasteFloor;
    state.counters["paste_shown_ms"] = pasteShown / n * 1e3;
    // The command with the view it leaves, against the same floor.
    state.counters["paste_shown_x"] = (paste + pasteShown) / pasteFloor;
    state.counters["deleted_nodes"] = double(removedNodes);
    state.counters["delete_floor_ms"] = removeFloor / n * 1e3;
    state.counters["delete_ms"] = remove / n * 1e3;
    state.counters["delete_x"] = remove / removeFloor;
}

BENCHMARK(BM_CategoryCommands)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

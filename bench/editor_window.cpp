// The template editor window on a whole PolicyDefinitions folder
// (PolicyDefinitionsFolder.h; half, full and double size): Add Existing ADMX
// File(s) of every file through the selection dialog, a click on every
// category node, and Print All, each beside a floor measured in the same
// run:
// - the load: every file of the folder read and parsed by pugixml
//   (PlainFloors.h); beside it the program's own catalogue scan and
//   LoadMarkedADMXFiles of every file into a bare TemplateTreeWidget;
// - the clicks: the same field texts, list rows, explain and supportedOn
//   texts and registry rows the window showed, set into plain widgets
//   directly (goal 2x);
// - Print All against the window's load (goal 0.5x).
#include "BenchClock.h"
#include "PlainFloors.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/Reports.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

ScriptedUi& Scripted() { return static_cast<ScriptedUi&>(CurrentUi()); }

void Fresh() {
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
}

// What one click showed, for the floor to set again.
struct Shown {
    QString name, key, explainCat, explain, supported;
    QStringList policies;
    std::vector<QStringList> values;
};

void BM_EditorWindow(benchmark::State& state) {
    World();
    InstallProgramWiring();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = MakeFolder(scale);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    QuintalMode = true;
    const QString cacheFolder = ToLinuxPath(Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek"));
    const QStringList every =
        plainfloor::FilesBelow(ToLinuxPath(folder.win), {QStringLiteral("*.admx"), QStringLiteral("*.adml")});
    double floorLoad = 0, modelLoad = 0, load = 0, floorClicks = 0, clicks = 0, print = 0;
    size_t categoryNodes = 0;
    qint32 lines = 0;
    for (auto _ : state) {
        // The floor of the load.
        {
            const Clock::time_point start = Clock::now();
            if (plainfloor::PugiReadAndParse(every) == 0) state.SkipWithError("the floor parsed nothing");
            floorLoad += Seconds(start);
        }
        // The program's own load of the same files, without the window.
        {
            QDir(cacheFolder).removeRecursively();
            QTreeWidget widget;
            TemplateTreeWidget tree(&widget);
            Fresh();
            ResetTemplateTree(tree);
            const Clock::time_point start = Clock::now();
            LoadADMXCatalogue(&tree, 2);
            for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
            LoadMarkedADMXFiles(tree, QString(), false);
            modelLoad += Seconds(start);
        }

        // The window: Add Existing ADMX File(s), every file ticked.
        QDir(cacheFolder).removeRecursively();
        Fresh();
        ZMainScreen* w = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
        w->show();
        Scripted().AnswerModal(
            [](QDialog* d) {
                auto* form = static_cast<ZADMXfileForm*>(d);
                form->ClearSet_Click(1);
                form->Command1->click();
                return form->result();
            },
            QStringLiteral("ZADMXfileForm"));
        Clock::time_point start = Clock::now();
        w->LoadADMXBut->trigger();
        const double loaded = Seconds(start);
        load += loaded;
        state.SetIterationTime(loaded);

        // A click on every category node, what it shows kept for the floor.
        std::vector<TreeNodeId> nodes;
        for (QTreeWidgetItemIterator it(w->tree); *it; ++it) {
            const TreeNodeId n = w->TreeHost->IdOf(*it);
            const QString key = w->TreeHost->NodeKey(n);
            if (key.size() > 1 && key[1] == QLatin1Char('C')) nodes.push_back(n);
        }
        categoryNodes = nodes.size();
        std::vector<Shown> shown;
        shown.reserve(nodes.size());
        start = Clock::now();
        for (TreeNodeId n : nodes) w->tree_NodeClick(n);
        clicks += Seconds(start);
        for (TreeNodeId n : nodes) {
            w->tree_NodeClick(n);
            Shown s{w->CatName->text(),
                    w->CatKey->text(),
                    w->CatExplain->text(),
                    w->Explain->toPlainText(),
                    w->SupportedOn->text(),
                    {},
                    {}};
            for (int r = 0; r < w->PolView->topLevelItemCount(); ++r)
                s.policies << w->PolView->topLevelItem(r)->text(0);
            for (int r = 0; r < w->ViewKeys->topLevelItemCount(); ++r) {
                const QTreeWidgetItem* i = w->ViewKeys->topLevelItem(r);
                s.values.push_back({i->text(0), i->text(1), i->text(2), i->text(3)});
            }
            shown.push_back(std::move(s));
        }
        {
            QWidget plain;
            auto* name = new QLineEdit(&plain);
            auto* key = new QLineEdit(&plain);
            auto* explainCat = new QLineEdit(&plain);
            auto* explain = new QPlainTextEdit(&plain);
            auto* supported = new QLabel(&plain);
            auto* list = new QTreeWidget(&plain);
            list->setColumnCount(2);
            auto* values = new QTreeWidget(&plain);
            values->setColumnCount(4);
            plain.show();
            start = Clock::now();
            for (const Shown& s : shown) {
                list->clear();
                values->clear();
                name->setText(s.name);
                key->setText(s.key);
                explainCat->setText(s.explainCat);
                QList<QTreeWidgetItem*> rows;
                for (const QString& p : s.policies) rows << new QTreeWidgetItem(QStringList{p, QString()});
                list->addTopLevelItems(rows);
                if (!rows.isEmpty()) list->setCurrentItem(rows.front());
                explain->setPlainText(s.explain);
                supported->setText(s.supported);
                QList<QTreeWidgetItem*> valueRows;
                for (const QStringList& v : s.values) valueRows << new QTreeWidgetItem(v);
                values->addTopLevelItems(valueRows);
            }
            floorClicks += Seconds(start);
        }

        // Print All: the report in the print dialog, closed at once.
        Scripted().AnswerModal([](QDialog* d) {
            d->reject();
            return 0;
        });
        start = Clock::now();
        w->PrintIt[0]->trigger();
        print += Seconds(start);
        lines = LineCount;

        // Discard everything: the next iteration starts without the window.
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
        delete w;
    }
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["category_nodes"] = double(categoryNodes);
    state.counters["report_lines"] = double(lines);
    state.counters["load_floor_ms"] = floorLoad / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["load_x"] = load / floorLoad;
    state.counters["model_load_ms"] = modelLoad / n * 1e3;
    state.counters["load_x_model"] = load / modelLoad;
    state.counters["clicks_floor_ms"] = floorClicks / n * 1e3;
    state.counters["clicks_ms"] = clicks / n * 1e3;
    state.counters["clicks_x"] = clicks / floorClicks;
    state.counters["print_ms"] = print / n * 1e3;
    state.counters["print_x_load"] = print / load;
}

BENCHMARK(BM_EditorWindow)->Arg(50)->Arg(100)->Arg(200)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

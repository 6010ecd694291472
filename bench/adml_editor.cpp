// The multilingual ADML editor's load on a whole PolicyDefinitions folder
// (PolicyDefinitionsFolder.h; half, full and double size) in five languages:
// en-US and four further language folders holding the same files. The
// window's load (languages, the own culture of every file, the further
// languages read, the alignment and the tree) beside a floor measured in
// the same run: the reads of the four further languages' ADML files alone
// (goal 2x). Beside them, what opening every language node afterwards costs.
#include "BenchClock.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "admx/A_LoadADML.h"
#include "app/Wiring.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

void BM_ADMLEditorLoad(benchmark::State& state) {
    World();
    InstallProgramWiring();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = MakeFolder(scale);
    AddFurtherCultures(folder);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    double load = 0, floor = 0, openAll = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        // The template editor's model and tree, as Manage ADML leaves them.
        QTreeWidget editorWidget;
        TemplateTreeWidget editorTree(&editorWidget);
        ResetTemplateModel();
        ADMXLoadErrorRows.clear();
        ADMXResolveErrorRows.clear();
        ADMLMode = 1;
        ResetTemplateTree(editorTree);
        LoadADMXCatalogue(&editorTree, 2);
        for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
        LoadMarkedADMXFiles(editorTree, QString(), false);

        ZADMLScreen screen(editorTree);
        Clock::time_point start = Clock::now();
        screen.Timer1_Timer();
        const double loaded = Seconds(start);
        load += loaded;
        state.SetIterationTime(loaded);
        // What opening every language later costs (the load makes a
        // language's branch only when it holds something red).
        start = Clock::now();
        screen.BuildAllLanguages();
        openAll += Seconds(start);
        nodes = 0;
        for (QTreeWidgetItemIterator it(screen.tree); *it; ++it) ++nodes;

        // The floor: every further language's ADML file of every file read.
        start = Clock::now();
        for (qint32 l = 1; l < LanguageList.size(); ++l)
            for (size_t f = 1; f < TemplateFiles.size(); ++f) {
                if (!ADMLEditorFileTakesPart(qint32(f)) || TemplateFiles[f].Language == l) continue;
                CurrentFileIndex = qint32(f);
                CurrentLanguage = l;
                ADMLMode = 3;
                LoadADMLFile();
            }
        ADMLMode = 1;
        floor += Seconds(start);
    }
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["languages"] = double(LanguageList.size() - 1);
    state.counters["tree_nodes"] = double(nodes);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["load_x"] = load / floor;
    state.counters["open_all_ms"] = openAll / n * 1e3;
}

BENCHMARK(BM_ADMLEditorLoad)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

// The developer inspectors on a whole PolicyDefinitions folder
// (PolicyDefinitionsFolder.h; half, full and double size): the template
// model inspector's window (every list filled, every tab's first row asked
// for, so each sorted list has sorted), and the multilingual ADML inspector
// after the ADML editor's load in five languages. Each beside a floor
// measured in the same run: the same cell texts built into plain string
// vectors (goal 2x).
#include "BenchClock.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "diagnostics/ADMLInspectorRows.h"
#include "diagnostics/ADMXL_Debug.h"
#include "diagnostics/ModelInspectorRows.h"
#include "diagnostics/ZADMLScreenDebug.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDir>
#include <QFile>
#include <QTreeView>
#include <QTreeWidget>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

// The folder's templates in the model, as the template editor loads them.
void LoadFolderTemplates(TemplateTreeWidget& tree) {
    // The model and both error lists are globals shared by the runs of every size in this process,
    // so they are emptied first; leftovers from the previous size would otherwise mix with this
    // folder's.
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
    ResetTemplateTree(tree);
    LoadADMXCatalogue(&tree, 2);
    // Every file is marked before the single load call that follows. Slot 0 is skipped, as real
    // entries start at 1.
    for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
    LoadMarkedADMXFiles(tree, QString(), false);
}

// Must run before LoadFolderTemplates, since it sets the globals that the load works under. The
// scale is a fraction: an argument of 50 arrives here as 0.5, half the folder.
Folder Prepare(double scale, bool languages) {
    World();
    InstallProgramWiring();
    Folder folder = MakeFolder(scale);
    if (languages) AddFurtherCultures(folder);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    return folder;
}

// The templates load once, outside the loop, so only building and filling the window is timed. The
// floor reaches the output through counters and never enters the iteration time.
void BM_ModelInspector(benchmark::State& state) {
    const Folder folder = Prepare(double(state.range(0)) / 100.0, false);
    QTreeWidget editorWidget;
    TemplateTreeWidget editorTree(&editorWidget);
    LoadFolderTemplates(editorTree);
    double window = 0, floor = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            ADMXL_Debug w;
            // Reset on each pass, so the counter holds one window's rows and not the sum of three.
            rows = 0;
            for (QTreeView* list : w.ListView1) {
                rows += list->model()->rowCount();
                // An empty list has no first cell to ask for, hence the check.
                if (list->model()->rowCount()) benchmark::DoNotOptimize(list->model()->index(0, 0).data());
            }
            // Read while the window still exists, so destroying it is not counted.
            const double t = Seconds(start);
            window += t;
            state.SetIterationTime(t);
        }
        start = Clock::now();
        std::vector<InspectorRows> lists = BuildTemplateModelLists();
        benchmark::DoNotOptimize(lists.data());
        floor += Seconds(start);
    }
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["rows"] = double(rows);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["window_ms"] = window / n * 1e3;
    // Both totals cover the same iterations, so they divide directly: 60 ms over 30 ms gives 2,
    // just at the goal.
    state.counters["window_x"] = window / floor;
}

void BM_ADMLInspector(benchmark::State& state) {
    const Folder folder = Prepare(double(state.range(0)) / 100.0, true);
    QTreeWidget editorWidget;
    TemplateTreeWidget editorTree(&editorWidget);
    LoadFolderTemplates(editorTree);
    ZADMLScreen screen(editorTree);
    // Called directly, because the benchmark does not return to an event loop that could fire the
    // timer. It comes before the loop, which keeps the editor's load out of the figures.
    screen.Timer1_Timer();
    double window = 0, floor = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            ZADMLScreenDebug w;
            rows = w.ListView1->model()->rowCount() + w.ListView2->model()->rowCount();
            for (QTreeView* list : w.ListView3) rows += list->model()->rowCount();
            const double t = Seconds(start);
            window += t;
            state.SetIterationTime(t);
        }
        start = Clock::now();
        ADMLInspectorLists lists = BuildADMLInspectorLists();
        benchmark::DoNotOptimize(lists.ListView1.Cells.data());
        floor += Seconds(start);
    }
    const double n = double(state.iterations());
    // Entry 0 is not counted, so a list of six entries reports 5 languages.
    state.counters["languages"] = double(LanguageList.size() - 1);
    state.counters["rows"] = double(rows);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["window_ms"] = window / n * 1e3;
    state.counters["window_x"] = window / floor;
}

// The arguments are percentages of the full folder. Manual time is needed for SetIterationTime to
// count; without it the reported time would include the floor.
BENCHMARK(BM_ModelInspector)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ADMLInspector)->Arg(50)->Arg(100)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

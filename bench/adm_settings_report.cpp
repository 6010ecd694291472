// The "ADM Settings" report (Print All) of a whole PolicyDefinitions folder
// loaded into a template tree, against the load that built the tree: the
// catalogue scanned, every file chosen and loaded with its branches. Half,
// full and double size show that the report grows linearly with the tree.
#include "BenchClock.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "editor/ADMSettingsReport.h"
#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTreeWidget>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

void BM_PrintAllOfAFolder(benchmark::State& state) {
    World();
    const Folder folder = MakeFolder(double(state.range(0)) / 100.0);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    const QString cacheFolder = ToLinuxPath(Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek"));
    double load = 0, report = 0;
    qint32 lines = 0;
    for (auto _ : state) {
        QDir(cacheFolder).removeRecursively();
        QTreeWidget widget;
        TemplateTreeWidget tree(&widget);
        ResetTemplateModel();
        ADMXLoadErrorRows.clear();
        ADMXResolveErrorRows.clear();
        ResetTemplateTree(tree);
        Clock::time_point start = Clock::now();
        LoadADMXCatalogue(&tree, 2);
        for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
        LoadMarkedADMXFiles(tree, QString(), false);
        load += Seconds(start);

        start = Clock::now();
        BuildADMSettingsReport(tree, 0);
        const double t = Seconds(start);
        report += t;
        state.SetIterationTime(t);
        lines = LineCount;
    }
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["report_ms"] = report / n * 1e3;
    state.counters["x_load"] = report / load;
}

BENCHMARK(BM_PrintAllOfAFolder)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

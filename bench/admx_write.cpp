// The save of a whole PolicyDefinitions folder: every file of the generated
// folder (13 to 14 MB at full size) is loaded as the editor loads it, then
// saved unchanged as its .admx and .adml pair. Each run times, beside each
// other, the floor (the same bytes written to the same files through the
// platform's atomic write, which also waits for the disk), the save and
// the load of the same folder. Half, full and double size show that the
// save grows linearly. After the timed save the folder is loaded once more
// and must give no report row.
#include "BenchClock.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMX.h"

#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sys/resource.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;
// The thread's own processor time, in the program and in the system: the
// writer's work without the waits for the disk.
struct Cpu {
    double user = 0, system = 0;
};
Cpu CpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return {double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6,
            double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6};
}

bool Rows() { return !ADMXLoadErrorRows.empty() || !ADMXResolveErrorRows.empty(); }

// Every file of the folder loaded into a fresh model and tree.
double LoadAll(TemplateTreeWidget& tree) {
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
    CatalogueLoaded = {};
    ResetTemplateTree(tree);
    const Clock::time_point start = Clock::now();
    LoadADMXCatalogue(&tree, 2);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
    LoadMarkedADMXFiles(tree, QString(), false);
    return Seconds(start);
}

// The files of the folder, Linux paths, for the floor.
QStringList FolderFiles(const QString& win) {
    QStringList files;
    const QString linux = ToLinuxPath(win);
    for (const QString& f : QDir(linux).entryList({QStringLiteral("*.admx")}, QDir::Files))
        files << linux + QLatin1Char('/') + f;
    for (const QString& f : QDir(linux + QStringLiteral("/en-US")).entryList({QStringLiteral("*.adml")}, QDir::Files))
        files << linux + QStringLiteral("/en-US/") + f;
    return files;
}

void BM_SavePolicyDefinitions(benchmark::State& state) {
    World();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = MakeFolder(scale);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    double floor = 0, save = 0, load = 0, saveUser = 0, saveSystem = 0;
    qint64 written = 0;
    bool failed = false, rows = false;
    for (auto _ : state) {
        QTreeWidget widget;
        TemplateTreeWidget tree(&widget);
        load += LoadAll(tree);
        rows = rows || Rows();

        // The floor: what the save writes, written again file by file.
        std::vector<std::pair<QString, QByteArray>> bytes;
        for (const QString& f : FolderFiles(folder.win)) {
            QFile in(f);
            in.open(QIODevice::ReadOnly);
            bytes.emplace_back(f, in.readAll());
        }
        Clock::time_point start = Clock::now();
        for (const auto& [path, data] : bytes) failed = !WriteFileAtomically(path, data) || failed;
        floor += Seconds(start);

        start = Clock::now();
        const Cpu cpu = CpuSeconds();
        for (size_t f = 1; f < TemplateFiles.size(); ++f) {
            if (!TemplateFiles[f].IsADMX || TemplateFiles[f].LoadMark != 2) continue;
            SaveFileIndex = qint32(f);
            ADMLMode = 1;
            ResetWrittenFlags();
            failed = !SaveADMX(tree) || failed;
        }
        const double t = Seconds(start);
        const Cpu after = CpuSeconds();
        saveUser += after.user - cpu.user;
        saveSystem += after.system - cpu.system;
        save += t;
        state.SetIterationTime(t);
        written = 0;
        for (const QString& f : FolderFiles(folder.win)) written += QFileInfo(f).size();

        // What was saved loads again without a row.
        QTreeWidget again;
        TemplateTreeWidget reloaded(&again);
        LoadAll(reloaded);
        rows = rows || Rows();
    }
    if (failed) state.SkipWithError("a save failed");
    if (rows) state.SkipWithError("the folder gave report rows");
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["MB_read"] = double(folder.bytes) / 1e6;
    state.counters["MB_written"] = double(written) / 1e6;
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["save_ms"] = save / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["save_user_ms"] = saveUser / n * 1e3;
    state.counters["save_sys_ms"] = saveSystem / n * 1e3;
    state.counters["save/load"] = save / load;
    state.counters["x_floor"] = save / floor;
    state.counters["save_MB/s"] = double(written) / 1e6 / (save / n);
}

BENCHMARK(BM_SavePolicyDefinitions)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

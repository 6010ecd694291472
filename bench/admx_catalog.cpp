// A whole PolicyDefinitions folder of the real one's size and shape: about
// 225 ADMX files with their en-US ADML files (13 to 14 MB at full size), one
// large base file holding the shared categories, supportedOn definitions and
// products that the others use through a "using" prefix; policies of every
// class, element kind, presentation control and value kind, explain texts
// of real length, some files in UTF-16LE and some in UTF-8 with a mark.
// Every reference resolves, so no report opens.
//
// Each run times, beside each other: the floor (pugixml's parse of every
// file's bytes, documents dropped), the load a user gets (the catalogue
// scanned without a cache, every file chosen, the marked files loaded with
// every branch built and its images set) with the share of each step, and
// the rescan served from the cache (with its system calls where the
// kernel's tracing counts them). The load is timed twice: cold, on a heap
// handed back to the system first, as a fresh program's first load finds
// it (its peak resident growth is set against the files), and warm, on the
// heap the cold one left, as the floor's parses find theirs; the timed
// figure is the warm one. An untimed iteration first puts the files in the
// page cache. Half, full and double size show that the load grows linearly.
#include "BenchClock.h"
#include "PeakMemory.h"
#include "SyscallCount.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include "PolicyDefinitionsFolder.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <time.h>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;
using peakmemory::ResetPeak;
using peakmemory::StatusBytes;

// The process's minor page faults so far: each is a page touched for the
// first time since the allocator got it from the kernel.
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void Fresh() {
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
}

// The processor time of the whole process so far, every thread's.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void LoadFolder(benchmark::State& state, Folder (*make)(double)) {
    World();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = make(scale);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    const QString cacheFolder = ToLinuxPath(Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek"));
    double floor = 0, load = 0, catalogue = 0, rescan = 0, cold = 0, floorCpu = 0, loadCpu = 0;
    double peak = 0;
    double faults = 0, coldFaults = 0;
    std::uint64_t rescanCalls = 0;
    syscallcount::Counter calls;
    ADMXLoadStepTimes steps;
    qint32 policies = 0;
    size_t nodes = 0;
    bool rows = false;
    struct Load {
        double time = 0, scanned = 0, grown = 0, cpu = 0;
        long faulted = 0;
    };
    // The load a user gets, from no cache. A cold one starts from a heap
    // handed back to the system (as a fresh program's first load does, and
    // so its resident growth is what the load holds); a warm one reuses the
    // heap the load before it left, as the floor's parses reuse theirs.
    auto loadOnce = [&](bool coldHeap) {
        Load r;
        // No cache: every header is read, and the scan writes the cache into
        // its folder as a user's first scan does.
        QDir().mkpath(cacheFolder);
        QFile::remove(ToLinuxPath(ADMXCacheFile()));
        std::unique_ptr<QTreeWidget> widget = std::make_unique<QTreeWidget>();
        std::unique_ptr<TemplateTreeWidget> tree = std::make_unique<TemplateTreeWidget>(widget.get());
        Fresh();
        ResetTemplateTree(*tree);
        ResetPeak(coldHeap);
        const qint64 resident = StatusBytes("VmRSS:");
        const long faultsBefore = MinorFaults();
        const double cpuBefore = ProcessorSeconds();
        Clock::time_point start = Clock::now();
        LoadADMXCatalogue(tree.get(), 2);
        r.scanned = Seconds(start);
        for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
        LoadMarkedADMXFiles(*tree, QString(), false);
        r.time = Seconds(start);
        r.cpu = ProcessorSeconds() - cpuBefore;
        r.faulted = MinorFaults() - faultsBefore;
        r.grown = double(StatusBytes("VmHWM:") - resident);
        policies = PolicyCount;
        nodes = 0;
        for (QTreeWidgetItemIterator it(widget.get()); *it; ++it) ++nodes;
        rows = rows || !ADMXLoadErrorRows.empty() || !ADMXResolveErrorRows.empty();
        if (rows) {
            for (size_t i = 0; i < std::min<size_t>(5, ADMXLoadErrorRows.size()); ++i)
                std::fprintf(stderr, "load error: %s %s\n", qPrintable(ADMXLoadErrorRows[i].File),
                             qPrintable(ADMXLoadErrorRows[i].ErrorText));
            for (size_t i = 0; i < std::min<size_t>(5, ADMXResolveErrorRows.size()); ++i)
                std::fprintf(stderr, "resolve error: %s %s\n", qPrintable(ADMXResolveErrorRows[i].Reference),
                             qPrintable(ADMXResolveErrorRows[i].Error));
        }
        return r;
    };
    // One iteration: the floor, a cold and a warm load, the rescan from the
    // cache the load wrote. Untimed once first, so files are in the page
    // cache and the code has run.
    auto once = [&](benchmark::State* timed) {
        const double floorCpuBefore = ProcessorSeconds();
        const double parsed = ParseFloor(folder);
        const double parsedCpu = ProcessorSeconds() - floorCpuBefore;
        const Load first = loadOnce(true);
        const Load warm = loadOnce(false);
        const double t = warm.time;

        // The rescan of the same folder, served from the cache just written.
        QDir().mkpath(cacheFolder);
        Fresh();
        LoadADMXCatalogue(nullptr, 2);
        Fresh();
        const std::uint64_t before = calls.Now();
        const Clock::time_point start = Clock::now();
        LoadADMXCatalogue(nullptr, 2);
        const double again = Seconds(start);
        const std::uint64_t made = calls.Now() - before;
        if (!timed) return;
        timed->SetIterationTime(t);
        floor += parsed;
        load += t;
        floorCpu += parsedCpu;
        loadCpu += warm.cpu;
        cold += first.time;
        catalogue += warm.scanned;
        peak = std::max(peak, first.grown);
        faults += double(warm.faulted);
        coldFaults += double(first.faulted);
        steps.Adml += LastADMXLoadTimes.Adml;
        steps.Admx += LastADMXLoadTimes.Admx;
        steps.Resolve += LastADMXLoadTimes.Resolve;
        steps.Tree += LastADMXLoadTimes.Tree;
        steps.Images += LastADMXLoadTimes.Images;
        rescan += again;
        rescanCalls += made;
    };
    once(nullptr);
    for (auto _ : state) once(&state);
    if (rows) state.SkipWithError("the folder gave report rows");
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["MB"] = double(folder.bytes) / 1e6;
    state.counters["policies"] = double(policies);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["x_floor"] = load / floor;
    // Processor time of every thread of the load against the floor's (one thread).
    state.counters["cpu_x_floor"] = loadCpu / floorCpu;
    state.counters["busy_cores"] = loadCpu / load;
    state.counters["cold_load_ms"] = cold / n * 1e3;
    state.counters["x_floor_cold"] = cold / floor;
    state.counters["rescan_ms"] = rescan / n * 1e3;
    if (calls.Available()) state.counters["rescan_calls"] = double(rescanCalls) / n;
    // The load's growth of resident memory at its peak, against the files' bytes.
    state.counters["peak_x_files"] = peak / double(folder.bytes);
    // Minor page faults of one load: fresh memory it touches.
    state.counters["faults"] = faults / n;
    state.counters["cold_faults"] = coldFaults / n;
    state.counters["scan%"] = catalogue / load * 100;
    state.counters["adml%"] = steps.Adml / load * 100;
    state.counters["admx%"] = steps.Admx / load * 100;
    state.counters["resolve%"] = steps.Resolve / load * 100;
    state.counters["tree%"] = steps.Tree / load * 100;
    state.counters["images%"] = steps.Images / load * 100;
    // The tree's size: the branch and image steps are per node.
    state.counters["nodes"] = double(nodes);
}

void BM_LoadPolicyDefinitions(benchmark::State& state) { LoadFolder(state, MakeFolder); }
// The same load of a store shaped as a Windows client's is: many small
// files, a few large ones (PolicyDefinitionsFolder.h tells its shape).
void BM_LoadWindowsShapedStore(benchmark::State& state) { LoadFolder(state, MakeWindowsShapedFolder); }

BENCHMARK(BM_LoadPolicyDefinitions)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWindowsShapedStore)->Arg(100)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

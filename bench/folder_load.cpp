// A whole folder of GPOs read with their settings, as a load reads it: a
// path-lookup scope open for the whole load (LoadDataSet opens one), each
// GPO entry added, its folder read through the program's readers (its cache
// file in the work folder written, as every live load writes it), its rows
// placed in Settings. A repeated load finds the caches the load before
// wrote (GPT.INI is new, so none is trusted, but each already holds the rows
// read); a first load finds none and writes every one. The floor, in the
// same iteration: the same files
// opened and read whole with plain system calls. On a shared machine the
// wall times move with the other processes, so the processor time each side
// took is reported beside them.
#include "BenchWorld.h"

#include "acquisition/GpoModel.h"
#include "acquisition/PolicyInfo.h"
#include "app/Wiring.h"
#include "platform/Paths.h"
#include "platform/Wiring.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {
using namespace bench;

// The GPO folders written so far and the Linux paths of their files.
struct Folders {
    int gpos = 0;
    std::vector<QByteArray> files;
};
Folders& Written(int gpos) {
    static Folders folders;
    ReaderWorld();
    for (; folders.gpos < gpos; ++folders.gpos)
        for (const QString& file : WriteGpoFolder(kPolicies + Guid(1000 + folders.gpos), folders.gpos))
            folders.files.push_back(QFile::encodeName(ToLinuxPath(file)));
    return folders;
}

// Processor time of this thread, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Opens and reads each file whole; the bytes read.
qint64 PlainRead(const std::vector<QByteArray>& files, size_t count) {
    std::vector<char> buffer(1 << 16);
    qint64 total = 0;
    for (size_t i = 0; i < count; ++i) {
        const int fd = ::open(files[i].constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
    }
    return total;
}

void FolderLoad(benchmark::State& state, bool first) {
    const int gpos = int(state.range(0));
    const Folders& folders = Written(gpos);
    const size_t files = size_t(gpos) * 6;
    const QString machine =
        Group(AdminTemplateExt, kToolAdm) + Group(ScriptsExt, kToolScripts) + Group(SecurityExt, kToolSec);
    const QString user = Group(PreferencesExt, kToolPrefs) + Group(AdminTemplateExt, kToolAdm) + QLatin1Char('[') +
                         kDrives + kToolPrefs + QLatin1Char(']');
    InstallReaderWiring();
    WorkFolder = QStringLiteral("C:\\Temp\\Varnek\\");
    QDir().mkpath(ToLinuxPath(WorkFolder));
    qint64 bytes = 0;
    double floorCpu = 0, workCpu = 0;
    Measure(
        state,
        [&] {
            const double start = ThreadSeconds();
            bytes = PlainRead(folders.files, files);
            floorCpu += ThreadSeconds() - start;
        },
        [&] {
            const double start = ThreadSeconds();
            const PathLookupScope lookups;
            for (int g = 0; g < gpos; ++g) {
                const qint32 index = AddGpoEntry();
                GPOEntry& gpo = GPOs[size_t(index)];
                gpo.Domain = QStringLiteral("CORP");
                gpo.GUID = Guid(1000 + g);
                gpo.name = QStringLiteral("Policy %1").arg(g);
                gpo.RootDirectory = kPolicies;
                LoadGpoSettings(index, user, machine);
            }
            benchmark::DoNotOptimize(Settings.size());
            workCpu += ThreadSeconds() - start;
        },
        [&] {
            FreshModel();
            if (first) {
                const QString work = ToLinuxPath(WorkFolder);
                QDir(work).removeRecursively();
                QDir().mkpath(work);
            }
        });
    ResetWiring();
    if (Settings.size() < size_t(gpos) * 50) state.SkipWithError("settings lost");
    state.counters["gpos"] = gpos;
    state.counters["files"] = double(files);
    state.counters["MB"] = double(bytes) / 1e6;
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = workCpu / n * 1e3;
    state.counters["floor_cpu_ms"] = floorCpu / n * 1e3;
    state.counters["cpu_ratio"] = floorCpu > 0 ? workCpu / floorCpu : 0;
    state.counters["settings"] = double(Settings.size() - 1);
    state.counters["us_per_gpo"] = benchmark::Counter(
        double(gpos) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FolderLoad(benchmark::State& state) { FolderLoad(state, false); }
void BM_FolderLoadFirst(benchmark::State& state) { FolderLoad(state, true); }
}  // namespace

BENCHMARK(BM_FolderLoad)->Arg(250)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FolderLoadFirst)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();

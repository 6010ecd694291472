// A whole folder of GPOs read with their settings, as a load reads it: a
// path-lookup scope open for the whole load (LoadDataSet opens one), each
// GPO entry added, its folder read through the program's readers (its cache
// file in the work folder written, as every live load writes it), its rows
// placed in Settings. A repeated load finds the caches the load before
// wrote (GPT.INI is new, so none is trusted, but each already holds the rows
// read); an untimed load before the first iteration writes them, so every
// iteration is a repeated load. A first load finds none and writes every
// one. An aged load finds every GPT.INI dated two days back, so each GPO's
// rows come from the cache an untimed load wrote (trusted, with the
// version), and SYSVOL gives only GPT.INI. Each has its floor in the same
// iteration: the same files opened and read whole with plain system calls
// (for an aged load the caches and the GPT.INI files), and for a first load
// also as many files of the caches' sizes written whole. On a shared machine the wall
// times move with the other processes, so the processor time each side
// took is reported beside them, the fresh pages (minor faults) each
// touched per GPO, as this machine pays dearly for each, and the system
// calls per GPO of each where the kernel's tracing can count them.
#include "BenchWorld.h"
#include "SyscallCount.h"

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
#include <QFileInfo>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The page faults this thread has taken so far.
std::uint64_t ThreadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return std::uint64_t(usage.ru_minflt) + std::uint64_t(usage.ru_majflt);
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

// Writes one file of each size into the folder, whole, with plain system
// calls; the files are removed by the caller, untimed.
void PlainWrite(const QByteArray& folder, const std::vector<qint64>& sizes) {
    std::vector<char> buffer(1 << 16, 'x');
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QByteArray path = folder + "/f" + QByteArray::number(qulonglong(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        for (qint64 left = sizes[i]; left > 0;) {
            const ssize_t n = ::write(fd, buffer.data(), size_t(std::min<qint64>(left, qint64(buffer.size()))));
            if (n <= 0) break;
            left -= n;
        }
        ::close(fd);
    }
}

// The sizes of the files a load left in the folder.
std::vector<qint64> FileSizes(const QString& folder) {
    std::vector<qint64> sizes;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) sizes.push_back(f.size());
    return sizes;
}

// Sets the last change of each GPO's GPT.INI (the first of its six files)
// to secondsAgo before now, or to now when secondsAgo is 0.
void DateGptInis(const Folders& folders, int gpos, time_t secondsAgo) {
    timespec times[2];
    if (secondsAgo == 0) {
        times[0].tv_nsec = times[1].tv_nsec = UTIME_NOW;
        times[0].tv_sec = times[1].tv_sec = 0;
    } else {
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= secondsAgo;
        times[1] = times[0];
    }
    for (int g = 0; g < gpos; ++g)
        if (::utimensat(AT_FDCWD, folders.files[size_t(g) * 6].constData(), times, 0) != 0)
            std::fprintf(stderr, "cannot date %s\n", folders.files[size_t(g) * 6].constData());
}

// Which load a case times.
enum class LoadKind { Repeated, First, Aged };

void FolderLoad(benchmark::State& state, LoadKind kind) {
    const bool first = kind == LoadKind::First, aged = kind == LoadKind::Aged;
    const int gpos = int(state.range(0));
    const Folders& folders = Written(gpos);
    const size_t files = size_t(gpos) * 6;
    const QString machine =
        Group(AdminTemplateExt, kToolAdm) + Group(ScriptsExt, kToolScripts) + Group(SecurityExt, kToolSec);
    const QString user = Group(PreferencesExt, kToolPrefs) + Group(AdminTemplateExt, kToolAdm) + QLatin1Char('[') +
                         kDrives + kToolPrefs + QLatin1Char(']');
    InstallReaderWiring();
    WorkFolder = QStringLiteral("C:\\Temp\\Varnek\\");
    const QString work = ToLinuxPath(WorkFolder);
    const QByteArray scratch = QFile::encodeName(ToLinuxPath(QStringLiteral("C:\\Temp\\floor")));
    auto load = [&] {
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
    };
    auto clearWork = [&] {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
    };
    // One untimed load from nothing: it writes the caches a repeated load
    // finds, and shows what a first load writes. For an aged load GPT.INI
    // is old already, so the caches it writes are trusted.
    if (aged) DateGptInis(folders, gpos, 2 * 24 * 60 * 60);
    clearWork();
    FreshModel();
    load();
    const size_t untimedRows = Settings.size();
    const std::vector<qint64> written = FileSizes(work);
    // What an aged load reads: each GPO's GPT.INI and its cache, in the
    // order of the load.
    std::vector<QByteArray> agedFiles;
    bool trusted = true;
    if (aged) {
        for (int g = 0; g < gpos; ++g) {
            const QString cache = work + QStringLiteral("/CORP-") + Guid(1000 + g) + QStringLiteral(".TXT");
            QFile f(cache);
            trusted = trusted && f.open(QIODevice::ReadOnly) && !f.readLine().trimmed().endsWith("= 0");
            agedFiles.push_back(folders.files[size_t(g) * 6]);
            agedFiles.push_back(QFile::encodeName(cache));
        }
    }
    QDir().mkpath(QFile::decodeName(scratch));
    syscallcount::Counter calls;
    std::uint64_t floorCalls = 0, workCalls = 0, floorFaults = 0, workFaults = 0;
    qint64 bytes = 0;
    double floorCpu = 0, workCpu = 0;
    Measure(
        state,
        [&] {
            const double start = ThreadSeconds();
            const std::uint64_t faults = ThreadFaults();
            const std::uint64_t before = calls.Now();
            bytes = aged ? PlainRead(agedFiles, agedFiles.size()) : PlainRead(folders.files, files);
            if (first) PlainWrite(scratch, written);
            floorCalls += calls.Now() - before;
            floorFaults += ThreadFaults() - faults;
            floorCpu += ThreadSeconds() - start;
        },
        [&] {
            const double start = ThreadSeconds();
            const std::uint64_t faults = ThreadFaults();
            const std::uint64_t before = calls.Now();
            load();
            workCalls += calls.Now() - before;
            workFaults += ThreadFaults() - faults;
            workCpu += ThreadSeconds() - start;
        },
        [&] {
            FreshModel();
            if (first) {
                QDir(QFile::decodeName(scratch)).removeRecursively();
                QDir().mkpath(QFile::decodeName(scratch));
                clearWork();
            }
        });
    ResetWiring();
    if (aged) DateGptInis(folders, gpos, 0);
    if (Settings.size() < size_t(gpos) * 50 || Settings.size() != untimedRows) state.SkipWithError("settings lost");
    if (!trusted) state.SkipWithError("caches not trusted");
    state.counters["gpos"] = gpos;
    state.counters["files"] = double(aged ? agedFiles.size() : files);
    state.counters["MB"] = double(bytes) / 1e6;
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = workCpu / n * 1e3;
    state.counters["floor_cpu_ms"] = floorCpu / n * 1e3;
    state.counters["cpu_ratio"] = floorCpu > 0 ? workCpu / floorCpu : 0;
    state.counters["faults_per_gpo"] = double(workFaults) / n / gpos;
    state.counters["floor_faults_per_gpo"] = double(floorFaults) / n / gpos;
    if (calls.Available()) {
        state.counters["calls_per_gpo"] = double(workCalls) / n / gpos;
        state.counters["floor_calls_per_gpo"] = double(floorCalls) / n / gpos;
    }
    state.counters["settings"] = double(Settings.size() - 1);
    state.counters["us_per_gpo"] = benchmark::Counter(
        double(gpos) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FolderLoad(benchmark::State& state) { FolderLoad(state, LoadKind::Repeated); }
void BM_FolderLoadFirst(benchmark::State& state) { FolderLoad(state, LoadKind::First); }
void BM_FolderLoadAged(benchmark::State& state) { FolderLoad(state, LoadKind::Aged); }

// Every case at three sizes, timed by hand (the work's time, without its
// floor and setup), three iterations.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(250)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
}  // namespace

BENCHMARK(BM_FolderLoad)->Apply(Sizes);
BENCHMARK(BM_FolderLoadFirst)->Apply(Sizes);
BENCHMARK(BM_FolderLoadAged)->Apply(Sizes);
BENCHMARK_MAIN();

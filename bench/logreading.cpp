// Reading Group Policy logs of real size: generated gpsvc.log files of 2 and
// 200 MB (computer and user runs on several threads: shaped like a machine's
// own log, GpLogGenerator.h, and uniform runs of 40 lines in Windows-1252
// and UTF-16LE with a byte-order mark) and two interleaved Preferences trace logs
// of 0.5 and 50 MB each. Each figure stands beside its floor from the same run:
// `tac` on the same file for the backwards read, the plain read of the file's
// last 100 KB for the first listed start, one upper-casing pass over the same
// lines for the parse and the merge; the parse and the merge also print their
// growth against the small size (linear: 100 times the input, at most 110
// times the time). The backwards read also prints its processor time beside
// that of `tac`, which the load of a shared machine sways far less. The read
// and parse of the machine-shaped log with the rules matched, as the log
// window loads it, stand beside `tac` on one, two and every thread. The read
// of the machine-shaped log through the loading dialog shown stands beside
// the same read with the dialog never shown.
#include "BenchClock.h"
#include "BenchPaths.h"
#include "GpLogGenerator.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/PreferenceLogs.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/HeapPages.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/ScriptedUi.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include "PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include <malloc.h>
#include <sys/resource.h>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

using benchlogs::Folder;

// A case's log: 0 uniform runs in Windows-1252, 1 the same in UTF-16LE,
// 2 shaped like a machine's own.
QString MakeDebugLog(int mb, int kind) {
    return kind == 2 ? benchlogs::MakeRealShapedLog(mb) : benchlogs::MakeDebugLog(mb, kind == 1);
}

// Two trace logs whose lines interleave in time: each processing enters an
// extension, announces its side and writes its work lines.
std::pair<QString, QString> MakeTraceLogs(double mb) {
    const QString a = Folder().path() + QStringLiteral("/trace-%1-a.log").arg(mb);
    const QString b = Folder().path() + QStringLiteral("/trace-%1-b.log").arg(mb);
    if (QFile::exists(a)) return {a, b};
    QFile fa(a), fb(b);
    fa.open(QIODevice::WriteOnly);
    fb.open(QIODevice::WriteOnly);
    const qint64 target = qint64(mb * (1 << 20));
    QByteArray ca, cb;
    qint64 written = 0, ms = 0;
    int processing = 0;
    const auto stamp = [](qint64 t) {
        return QStringLiteral("2024-05-%1 %2:%3:%4.%5")
            .arg(1 + t / 86400000 % 28, 2, 10, QLatin1Char('0'))
            .arg(t / 3600000 % 24, 2, 10, QLatin1Char('0'))
            .arg(t / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(t / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(t % 1000, 3, 10, QLatin1Char('0'));
    };
    while (written < target) {
        for (int file = 0; file < 2; ++file) {
            QByteArray& c = file == 0 ? ca : cb;
            const QString ext = file == 0 ? QStringLiteral("Drives") : QStringLiteral("Registry");
            const bool computer = processing % 2 == 0;
            c += (stamp(ms) + QStringLiteral(" [pid=0x3a8,tid=0x4f0] Entering ProcessGroupPolicyEx%1()\r\n").arg(ext))
                     .toLatin1();
            c += (stamp(ms + 1) + QStringLiteral(" [pid=0x3a8,tid=0x4f0] Apply machine policy rather than user "
                                                 "policy %1\r\n")
                                      .arg(computer ? "( X )" : "(   )"))
                     .toLatin1();
            for (int i = 0; i < 20; ++i)
                c += (stamp(ms + 2 + i * 3) +
                      QStringLiteral(" [pid=0x3a8,tid=0x4f0] Completed get next item. Item %1 of the list.\r\n").arg(i))
                         .toLatin1();
            c += "<Properties action=\"U\" name=\"x\"/>\r\n";
            ms += 31;
        }
        ++processing;
        if (ca.size() > (1 << 20)) {
            written += ca.size();
            fa.write(ca);
            fb.write(cb);
            ca.clear();
            cb.clear();
        }
    }
    fa.write(ca);
    fb.write(cb);
    return {a, b};
}

void StartLoad(const QStringList& paths) {
    ResetPlatformState();
    malloc_trim(0);
    LogFiles.assign(1, LogFile());
    for (const QString& p : paths) {
        LogFile f;
        f.Path = p;
        LogFiles.push_back(f);
    }
    ReadLines.Clear();
}

// Reads the files through the loading dialog, as a load does.
void ReadAll(EnvLoadBackwards& d) {
    d.Timer2_Timer();
    while (!d.AllRead()) d.Timer1_Timer();
}

// The reused-memory case must keep its freed heap, so no trim here.
void ResetPeak() { peakmemory::ResetPeak(false); }
using peakmemory::StatusBytes;

using benchclock::CpuSeconds;
double ThreadCpuSeconds() { return CpuSeconds(RUSAGE_THREAD); }

// The wall-clock time of `tac` on the file; `cpu` gets its processor time.
double TacSeconds(const QString& path, double* cpu = nullptr) {
    QProcess tac;
    tac.setStandardOutputFile(QProcess::nullDevice());
    const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    tac.start(QStringLiteral("tac"), {path});
    tac.waitForFinished(-1);
    const double t = Seconds(start);
    if (cpu) *cpu += CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    return t;
}

// The floor of the parse and the merge: one upper-casing pass over the lines.
double UpperPassSeconds() {
    const auto start = Clock::now();
    qsizetype n = 0;
    for (qint32 i = 1; i < ReadLines.size(); ++i) n += UpperText(ReadLines.String(i)).size();
    benchmark::DoNotOptimize(n);
    return Seconds(start);
}

// The newest processing start appears in the list: time from the first tick.
void BM_NewestStartListed(benchmark::State& state) {
    const QString path = MakeDebugLog(int(state.range(0)), int(state.range(1)));
    double listed = 0, floor = 0;
    for (auto _ : state) {
        {
            const auto start = Clock::now();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            f.seek(std::max<qint64>(0, f.size() - 100000));
            const QString tail = DecodeWindowsText(f.read(100000));
            benchmark::DoNotOptimize(tail.indexOf(QLatin1String("Starting")));
            floor += Seconds(start);
        }
        StartLoad({path});
        EnvLoadBackwards d;
        double at = -1;
        Clock::time_point tick;
        QObject::connect(d.List1->model(), &QAbstractItemModel::rowsInserted, [&] {
            if (at < 0) at = Seconds(tick);
        });
        d.SliceMilliseconds = 100;
        tick = Clock::now();
        d.Timer2_Timer();
        while (at < 0 && !d.AllRead()) d.Timer1_Timer();
        listed += at;
        state.SetIterationTime(at);
        d.reject();
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(state.range(0));
    state.counters["listed_ms"] = listed / n * 1000;
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["target_ms"] = 50;
}

// Time to take `bytes` of fresh memory from the system and touch every page:
// what holding the lines costs before a single line is read.
double FreshMemorySeconds(qint64 bytes, double* cpu) {
    malloc_trim(0);
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    char* p = static_cast<char*>(malloc(size_t(bytes)));
    for (qint64 i = 0; i < bytes; i += 4096) p[i] = 1;
    const double t = Seconds(start);
    *cpu += ThreadCpuSeconds() - cpuBefore;
    free(p);
    malloc_trim(0);
    return t;
}

// The whole read into ReadLines: cold (the line memory fresh from the
// system, as at a program's first load) and warm (the memory of the previous
// read reused, so only the reader's own work is left).
void BM_BackwardsRead(benchmark::State& state) {
    const QString path = MakeDebugLog(int(state.range(0)), int(state.range(1)));
    const double bytes = double(QFile(path).size());
    double cold = 0, warm = 0, floor = 0, fresh = 0;
    double coldCpu = 0, warmCpu = 0, floorCpu = 0, freshCpu = 0, coldProcessCpu = 0;
    qint64 peak = 0, lines = 0;
    for (auto _ : state) {
        floor += TacSeconds(path, &floorCpu);
        StartLoad({path});
        ResetPeak();
        const qint64 before = StatusBytes("VmRSS:");
        double cpuBefore = ThreadCpuSeconds();
        const double processCpuBefore = CpuSeconds(RUSAGE_SELF);
        auto start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        const double t = Seconds(start);
        coldCpu += ThreadCpuSeconds() - cpuBefore;
        coldProcessCpu += CpuSeconds(RUSAGE_SELF) - processCpuBefore;
        cold += t;
        const qint64 used = StatusBytes("VmHWM:") - before;
        peak = std::max(peak, used);
        lines = ReadLines.size() - 1;
        state.SetIterationTime(t);
        ReadLines.Clear();  // freed, kept by the allocator
        LogFiles[1] = LogFile{path};
        cpuBefore = ThreadCpuSeconds();
        start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        warm += Seconds(start);
        warmCpu += ThreadCpuSeconds() - cpuBefore;
        StartLoad({});
        fresh += FreshMemorySeconds(used, &freshCpu);
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = bytes / (1 << 20);
    state.counters["lines"] = double(lines);
    state.counters["MB_per_s"] = bytes / (1 << 20) / (cold / n);
    state.counters["tac_ms"] = floor / n * 1000;
    state.counters["ratio_to_tac"] = cold / floor;
    state.counters["warm_ms"] = warm / n * 1000;
    state.counters["warm_ratio_to_tac"] = warm / floor;
    state.counters["fresh_memory_ms"] = fresh / n * 1000;
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["cpu_ms"] = coldCpu / n * 1000;
    state.counters["tac_cpu_ms"] = floorCpu / n * 1000;
    state.counters["cpu_ratio_to_tac"] = coldCpu / floorCpu;
    // Every thread of the process: the reading thread and the one that
    // prepares its memory ahead.
    state.counters["process_cpu_ms"] = coldProcessCpu / n * 1000;
    state.counters["warm_cpu_ms"] = warmCpu / n * 1000;
    state.counters["fresh_memory_cpu_ms"] = freshCpu / n * 1000;
}

// The read of a machine-shaped log through the loading dialog shown, as a
// load runs it (its timers in the event loop, the list of processing starts
// and the progress bar painted as it goes), against the same read with the
// dialog never shown. What the shown read adds is the list and the painting:
// it must grow with the starts listed, not with their square.
void BM_ReadShown(benchmark::State& state) {
    const QString path = benchlogs::MakeRealShapedLog(int(state.range(0)));
    double shown = 0, hidden = 0, shownCpu = 0, hiddenCpu = 0;
    int listed = 0, round = 0;
    const auto read = [&](bool show, double& cpu) {
        StartLoad({path});
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = Clock::now();
        {
            EnvLoadBackwards d;
            if (show) {
                d.exec();
                listed = d.List1->count();
            } else {
                ReadAll(d);
            }
        }
        const double t = Seconds(start);
        cpu += ThreadCpuSeconds() - cpuBefore;
        return t;
    };
    for (auto _ : state) {
        // Which goes first alternates: the first read of a round takes its
        // memory fresh from the system.
        double s = 0;
        if (round++ % 2 == 0) {
            s = read(true, shownCpu);
            hidden += read(false, hiddenCpu);
        } else {
            hidden += read(false, hiddenCpu);
            s = read(true, shownCpu);
        }
        shown += s;
        state.SetIterationTime(s);
    }
    StartLoad({});
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(state.range(0));
    state.counters["starts_listed"] = listed;
    state.counters["shown_ms"] = shown / n * 1000;
    state.counters["hidden_ms"] = hidden / n * 1000;
    state.counters["shown_adds_ms"] = (shown - hidden) / n * 1000;
    state.counters["ratio_to_hidden"] = shown / hidden;
    state.counters["shown_cpu_ms"] = shownCpu / n * 1000;
    state.counters["hidden_cpu_ms"] = hiddenCpu / n * 1000;
    state.counters["shown_adds_cpu_ms"] = (shownCpu - hiddenCpu) / n * 1000;
}

// The model's whole read and parse of a machine-shaped log, as a load does
// it (the loading dialog's read, then the parse of ParseReadLogs), against
// `tac` of the same file. Every iteration starts from memory given back to
// the system (StartLoad frees the previous load and trims the heap; blocks
// of a megabyte or more are mappings of their own, freed at once), so the
// figure pays for fresh memory as the program's first load does. The time
// per megabyte tells whether it grows linearly with the file.
void BM_ReadAndParse(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString path = MakeDebugLog(mb, 2);
    const double bytes = double(QFile(path).size());
    TacSeconds(path);  // the file in the page cache for both
    double total = 0, read = 0, parse = 0, floor = 0, cpu = 0, floorCpu = 0;
    qint64 peak = 0, lines = 0;
    for (auto _ : state) {
        floor += TacSeconds(path, &floorCpu);
        StartLoad({path});
        ResetPeak();
        const qint64 before = StatusBytes("VmRSS:");
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        const double r = Seconds(start);
        ParseReadLogs();
        const double t = Seconds(start);
        cpu += CpuSeconds(RUSAGE_SELF) - cpuBefore;
        read += r;
        parse += t - r;
        total += t;
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        lines = qint64(LogLines.size()) - 1;
        state.SetIterationTime(t);
        StartLoad({});
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = bytes / (1 << 20);
    state.counters["lines"] = double(lines);
    state.counters["read_ms"] = read / n * 1000;
    state.counters["parse_ms"] = parse / n * 1000;
    state.counters["tac_ms"] = floor / n * 1000;
    state.counters["ratio_to_tac"] = total / floor;
    state.counters["target_ratio"] = 3;
    state.counters["ms_per_MB"] = total / n * 1000 / (bytes / (1 << 20));
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["process_cpu_ms"] = cpu / n * 1000;
    state.counters["tac_cpu_ms"] = floorCpu / n * 1000;
}

// The same read and parse once, of the log OLTRANE_BENCH_LOG names: run as a
// process of its own
// (--benchmark_filter=BM_ReadAndParseFile) beside `tac` of the same file, it
// is the model's load as a user's first one meets it, the heap cold and the
// process's start and end in the figure.
void BM_ReadAndParseFile(benchmark::State& state, const QString& path) {
    double read = 0, parse = 0;
    for (auto _ : state) {
        StartLoad({path});
        const auto start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        read += Seconds(start);
        ParseReadLogs();
        parse += Seconds(start) - read;
        state.SetIterationTime(Seconds(start));
    }
    state.counters["lines"] = double(LogLines.size()) - 1;
    state.counters["read_ms"] = read * 1000;
    state.counters["parse_ms"] = parse * 1000;
    state.counters["peak_MB"] = double(StatusBytes("VmHWM:")) / (1 << 20);
}

// The same read and parse of a machine-shaped log with the shipped rules
// matched into the fill's share as the parse goes, as the log window's load
// does it, on one thread, on two (a small machine's), and on as many as the
// program's processors run (0). The figure the load aims at is the read and
// parse within 3 times `tac`; process_cpu_ms is the work of every thread.
void BM_ReadAndMatch(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString path = MakeDebugLog(mb, 2);
    TacSeconds(path);
    double read = 0, parse = 0, floor = 0, cpu = 0;
    qint64 lines = 0, matched = 0;
    for (auto _ : state) {
        floor += TacSeconds(path);
        StartLoad({path});
        SetProgramFolder(BenchDataDir());
        AddExtensionNames();
        LoadLogRules();
        LogParseThreads = int(state.range(1));
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        const double r = Seconds(start);
        TabFillShare share;
        ParseReadLogs(&share);
        const double t = Seconds(start);
        cpu += CpuSeconds(RUSAGE_SELF) - cpuBefore;
        read += r;
        parse += t - r;
        state.SetIterationTime(t);
        lines = qint64(LogLines.size()) - 1;
        matched = std::count_if(share.MatchAt.begin(), share.MatchAt.end(), [](qint32 at) { return at >> 2 != 0; });
        LogLines.assign(1, LogLine());
        StartLoad({});
    }
    LogParseThreads = 0;
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["lines"] = double(lines);
    state.counters["matched_lines"] = double(matched);
    state.counters["read_ms"] = read / n * 1000;
    state.counters["parse_ms"] = parse / n * 1000;
    state.counters["tac_ms"] = floor / n * 1000;
    state.counters["ratio_to_tac"] = (read + parse) / floor;
    state.counters["target_ratio"] = 3;
    state.counters["process_cpu_ms"] = cpu / n * 1000;
}

std::map<int, double> gParseSmall, gMergeSmall;

void BM_ParseUserEnv(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString path = MakeDebugLog(mb, int(state.range(1)));
    double parse = 0, floor = 0;
    for (auto _ : state) {
        StartLoad({path});
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        floor += UpperPassSeconds();
        LogLines.assign(1, LogLine());
        const auto start = Clock::now();
        ProcessUserEnv(1);
        const double t = Seconds(start);
        parse += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    const double perRun = parse / n;
    if (mb == 2) gParseSmall[int(state.range(1))] = perRun;
    state.counters["file_MB"] = mb;
    state.counters["MB_per_s"] = mb / perRun;
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["ratio_to_floor"] = parse / floor;
    if (mb != 2 && gParseSmall.count(int(state.range(1))))
        state.counters["growth_vs_2MB"] = perRun / gParseSmall[int(state.range(1))];
    StartLoad({});
}

void BM_TraceMerge(benchmark::State& state) {
    const double mb = double(state.range(0)) / 10;
    const auto [a, b] = MakeTraceLogs(mb);
    double merge = 0, floor = 0;
    for (auto _ : state) {
        StartLoad({a, b});
        LogFiles[1].IsTraceLog = LogFiles[2].IsTraceLog = true;
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        floor += UpperPassSeconds();
        LogLines.assign(1, LogLine());
        TraceLineInfo.assign(size_t(ReadLines.size()), TraceLineEntry());
        const auto start = Clock::now();
        ProcessPreference(1);
        ProcessPreference(2);
        ProcessPreferenceLogs();
        const double t = Seconds(start);
        merge += t;
        state.SetIterationTime(t);
        if (LogLines.size() != size_t(ReadLines.size())) state.SkipWithError("lines lost in the merge");
    }
    const double n = double(state.iterations());
    const double perRun = merge / n;
    if (state.range(0) == 5) gMergeSmall[0] = perRun;
    state.counters["MB_each"] = mb;
    state.counters["MB_per_s"] = 2 * mb / perRun;
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["ratio_to_floor"] = merge / floor;
    if (state.range(0) != 5 && gMergeSmall.count(0)) state.counters["growth_vs_small"] = perRun / gMergeSmall[0];
    StartLoad({});
}
}  // namespace

BENCHMARK(BM_NewestStartListed)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({200, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BackwardsRead)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({2, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_BackwardsRead)
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({200, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ReadShown)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ReadAndParse)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndMatch)
    ->Args({200, 1})
    ->Args({200, 2})
    ->Args({200, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ParseUserEnv)->Args({2, 0})->Args({2, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ParseUserEnv)
    ->Args({200, 0})
    ->Args({200, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_TraceMerge)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TraceMerge)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Matching the parsed lines against the rules and filling the window ----
// From the end of the backwards read to the filled log viewer window (the
// parse, the match of every line against the shipped Format.Txt in five
// tabs, the views), against the backwards read of the same file as its
// floor; Find First over the whole All Entries list; and the fill again with
// the per-line trace of DEBUG on, against the untraced fill, beside the time
// a plain write of as many bytes takes.
std::map<int, double> gFillSmall;

void BM_MatchAndFill(benchmark::State& state) {
    const int mb = int(state.range(0));
    const int kind = int(state.range(1));
    const QString path = MakeDebugLog(mb, kind);
    double read = 0, parse = 0, fill = 0, match = 0, find = 0, findAgain = 0, findFloor = 0, refill = 0, traced = 0,
           writeFloor = 0;
    qint64 traceBytes = 0;
    qint64 lines = 0, matched = 0;
    for (auto _ : state) {
        StartLoad({path});
        SetProgramFolder(BenchDataDir());
        auto ui = std::make_unique<ScriptedUi>();
        ui->SetLenientMsgBoxes(true);
        SetUi(std::move(ui));
        AddExtensionNames();
        auto window = std::make_unique<EnvLogFrm>();
        window->Timer1->stop();
        auto start = Clock::now();
        {
            EnvLoadBackwards d;
            ReadAll(d);
        }
        read += Seconds(start);
        start = Clock::now();
        TabFillShare parsed;
        ParseReadLogs(&parsed);
        parse += Seconds(start);
        const auto matchStart = Clock::now();
        window->FinishLoad(&parsed);
        const double m = Seconds(matchStart);
        const double t = Seconds(start);
        match += m;
        fill += t;
        state.SetIterationTime(t);
        lines = qint64(LogLines.size()) - 1;
        matched = 0;
        for (const LogTab& tab : LogTabs) matched += tab.RowCount();

        // Find First of the last GPO check's text, found near the end of
        // All Entries; its floor is a plain exact-text scan for the same row.
        window->SSTab1->setCurrentIndex(4);
        const LogTab& all = LogTabs[4];
        qint32 last = all.RowCount();
        while (last > 1 && !LogLines[size_t(all.RowLine(last))].Col(3).contains(QLatin1String("{"))) --last;
        const QString wanted = LogLines[size_t(all.RowLine(last))].Col(3);
        window->Text1->setText(wanted);
        start = Clock::now();
        window->FindCmd_Click(0);
        find += Seconds(start);
        start = Clock::now();
        qint32 first = 1;
        while (first < all.RowCount() && LogLines[size_t(all.RowLine(first))].Col(3) != wanted) ++first;
        findFloor += Seconds(start);
        if (window->TabSelectedRow[4] != first) state.SkipWithError("Find First missed the first match");
        // The same find once the list is laid out, as it is in a window the
        // user sees: the first find above also pays the view's first layout
        // of every row, which a shown window pays when the tab is shown.
        window->TabSelectedRow[4] = 0;
        start = Clock::now();
        window->FindCmd_Click(0);
        findAgain += Seconds(start);
        if (window->TabSelectedRow[4] != first) state.SkipWithError("Find First in the laid-out list missed the match");

        // The same fill again without and then with the trace on, each
        // replacing the tabs the run before it filled.
        start = Clock::now();
        window->Processtext();
        refill += Seconds(start);
        DebugLogFile = Folder().path() + QStringLiteral("/Varnek Debug.TXT");
        start = Clock::now();
        window->Processtext();
        traced += Seconds(start);
        DebugLogFile.clear();
        // The trace's own floor: as many bytes written to a new file in the
        // same blocks, which the traced fill cannot go below.
        {
            const QString tracePath = Folder().path() + QStringLiteral("/Varnek Debug.TXT");
            traceBytes = QFile(tracePath).size();
            QFile::remove(tracePath);
            const QByteArray block(1 << 18, 'x');
            QFile f(Folder().path() + QStringLiteral("/floor.TXT"));
            start = Clock::now();
            f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
            for (qint64 left = traceBytes; left > 0; left -= block.size())
                f.write(block.constData(), std::min<qint64>(left, block.size()));
            f.close();
            writeFloor += Seconds(start);
            f.remove();
        }
        window.reset();
        for (LogTab& tab : LogTabs) tab = LogTab();
        StartLoad({});
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = mb;
    state.counters["lines"] = double(lines);
    state.counters["fill_ms"] = fill / n * 1000;
    state.counters["read_ms"] = read / n * 1000;
    state.counters["ratio_to_read"] = fill / read;
    state.counters["target_ratio"] = 3;
    state.counters["parse_ms"] = parse / n * 1000;
    state.counters["match_and_views_ms"] = match / n * 1000;
    state.counters["match_ratio_to_read"] = match / read;
    state.counters["ProcessTab_lines_per_s"] = double(matched) / (match / n);
    state.counters["find_first_ms"] = find / n * 1000;
    state.counters["find_floor_ms"] = findFloor / n * 1000;
    state.counters["find_laid_out_ms"] = findAgain / n * 1000;
    state.counters["find_target_ms"] = 200;
    state.counters["refill_ms"] = refill / n * 1000;
    state.counters["traced_ms"] = traced / n * 1000;
    state.counters["traced_ratio"] = traced / refill;
    state.counters["traced_target"] = 1.5;
    state.counters["trace_MB"] = double(traceBytes) / (1 << 20);
    state.counters["trace_write_floor_ms"] = writeFloor / n * 1000;
    if (mb == 2) gFillSmall[kind] = fill / n;
    if (mb != 2 && gFillSmall.count(kind)) state.counters["growth_vs_2MB"] = (fill / n) / gFillSmall[kind];
}
// The small log over more rounds: a few milliseconds each, which the
// machine's noise moves by half.
BENCHMARK(BM_MatchAndFill)->Args({2, 0})->Args({2, 2})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MatchAndFill)
    ->Args({200, 0})
    ->Args({200, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A whole-process read and parse starts as the program does, with the heap
// the program's own start gives it, started again ahead of its globals.
__attribute__((constructor(101))) static void StartEarly(int, char** argv, char**) {
    const char* log = std::getenv("OLTRANE_BENCH_LOG");
    if (log && *log) StartWithHugeHeapPages(argv);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A world and TEMP of the run's own: the user's rule files, settings and
    // world play no part in the figures.
    QTemporaryDir own;
    qputenv("OLTRANE_WORLD", QFile::encodeName(own.path() + QStringLiteral("/world")));
    qputenv("TEMP", QFile::encodeName(own.path() + QStringLiteral("/temp")));
    QDir().mkpath(own.path() + QStringLiteral("/world"));
    QDir().mkpath(own.path() + QStringLiteral("/temp"));
    QApplication app(argc, argv);
    // Freed memory stays with the allocator, so a warm read reuses it; the
    // cold figures trim it back to the system first.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Setting the trim threshold fixes the mmap threshold at its start value,
    // so every piece of decoded text would be a mapping of its own, returned
    // to the system when freed. The allocator raises that threshold by itself
    // once it has freed such a piece, so in the program a second load takes
    // its pieces from the heap: this does the same.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The font database loads at the first text measured; the program has
    // done that long before its first load, so it is not the dialog's cost.
    benchmark::DoNotOptimize(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("x")));
    const QString log = qEnvironmentVariable("OLTRANE_BENCH_LOG");
    if (!log.isEmpty())
        benchmark::RegisterBenchmark("BM_ReadAndParseFile", BM_ReadAndParseFile, log)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

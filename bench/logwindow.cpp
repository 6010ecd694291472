// The log viewer window as a user meets it: shown offscreen on a gpsvc.log
// of 50, 100 and 200 MB shaped like one a machine writes (GpLogGenerator.h:
// runs of 30 to 120 lines, GPO lists, extensions; the older uniform runs of
// 40 lines as a second case) given on the command line (FILE=), timed from
// the start of its load (its first timer tick) to the first full screen:
// the loading dialog gone and the log list painted with its rows. The floor,
// in the same iteration: the model's read and parse of the same file in a
// window never shown (the loading dialog's slices called in a loop, the
// parse), and beside it the fill of the tab shown first alone and of all
// five tabs, and `tac` on the file. What the first screen takes beyond the
// floor is the first tab's fill and what the shown window adds to the
// model's own work (the loading dialog, its repaints and breaths).
// Beside them: the longest gap between two repaints of any window during
// the load, the longest the event loop stayed away (the largest gap between
// the ticks of a 5 ms timer), the processor time of the load, and how long
// Cancel takes to end a load while it reads, parses and fills.
#include "BenchClock.h"
#include "BenchWorld.h"
#include "GpLogGenerator.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

double Between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using benchclock::CpuSeconds;

// `tac` on the file, warm: wall clock, and its processor time into cpu.
double TacSeconds(const QString& path, double& cpu) {
    QProcess tac;
    tac.setStandardOutputFile(QProcess::nullDevice());
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    tac.start(QStringLiteral("tac"), {path});
    tac.waitForFinished(-1);
    const double t = Between(start, Clock::now());
    cpu += CpuSeconds(RUSAGE_CHILDREN) - before;
    return t;
}

void StartLoad(const QStringList& paths) {
    malloc_trim(0);
    LogFiles.assign(1, LogFile());
    for (const QString& p : paths) {
        LogFile f;
        f.Path = p;
        LogFiles.push_back(f);
    }
    ReadLines.Clear();
    LogLines.assign(1, LogLine());
    for (LogTab& tab : LogTabs) tab = LogTab();
}

// A world of its own (the window stores its position and tree width), the
// shipped rules, the extension names start-up lists.
std::unique_ptr<bench::BenchWorld> FreshWorld() {
    auto world = std::make_unique<bench::BenchWorld>();
    AddExtensionNames();
    return world;
}

// The floor: the model's read, parse and fill, the window never shown.
struct Floor {
    double read = 0, parse = 0, firstTab = 0, fill = 0, cpu = 0;
    // The first tab's fill on its own thread: processor time (less moved by
    // the machine's other work than the time taken) and fresh pages faulted in.
    double firstTabCpu = 0, firstTabFaults = 0;
};
Floor ModelLoad(const QString& path) {
    auto world = FreshWorld();
    StartLoad({path});
    auto window = std::make_unique<EnvLogFrm>();
    window->Timer1->stop();
    Floor f;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    {
        EnvLoadBackwards d;
        d.Timer2_Timer();
        while (!d.AllRead()) d.Timer1_Timer();
    }
    f.read = Seconds(start);
    start = Clock::now();
    TabFillShare parsed;
    ParseReadLogs(&parsed);
    f.parse = Seconds(start);
    f.cpu = CpuSeconds(RUSAGE_SELF) - cpu;
    // The tab a window opens on (Machine Policy), as the shown window fills
    // it before its first screen; then all five from the same parse.
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    start = Clock::now();
    window->ProcessTab(0, &parsed);
    f.firstTab = Seconds(start);
    ::getrusage(RUSAGE_THREAD, &after);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    f.firstTabCpu =
        seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
    f.firstTabFaults = double(after.ru_minflt - before.ru_minflt);
    start = Clock::now();
    window->FinishLoad(&parsed);
    f.fill = Seconds(start);
    window.reset();
    StartLoad({});
    return f;
}

// Watches every paint of every widget while the load runs, and the list of
// the tab shown for its first paint with rows once the loading dialog is gone.
class LoadWatch : public QObject {
public:
    explicit LoadWatch(EnvLogFrm& w) : window(w) {}
    EnvLogFrm& window;
    bool loading = false, loadReturned = false;
    std::optional<Clock::time_point> firstScreen;
    Clock::time_point lastPaint;
    bool painted = false;
    double maxPaintGap = 0, maxBlocked = 0, maxPaintGapAfter = 0, maxBlockedAfter = 0;
    std::optional<Clock::time_point> lastTick;
    QEventLoop* loop = nullptr;

    void Paint() {
        const auto now = Clock::now();
        if (painted) maxPaintGap = std::max(maxPaintGap, Between(lastPaint, now));
        painted = true;
        lastPaint = now;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!loading || loadReturned) return false;
        if (event->type() == QEvent::Hide && qobject_cast<EnvLoadBackwards*>(watched)) {
            // An offscreen window gets no expose when a dialog over it
            // closes: the list shown is asked to repaint, so that its next
            // paint, as it shows again, is the first screen, whether or not
            // it painted its rows under the dialog before.
            const int t = window.SSTab1->currentIndex();
            if (t >= 0 && t < 5) window.ListView1[size_t(t)]->viewport()->update();
            return false;
        }
        if (event->type() != QEvent::Paint) return false;
        if (firstScreen) {
            // The window in use while the other tabs are filled.
            const auto now = Clock::now();
            maxPaintGapAfter = std::max(maxPaintGapAfter, Between(lastPaint, now));
            lastPaint = now;
            return false;
        }
        Paint();
        const int t = window.SSTab1->currentIndex();
        if (t >= 0 && t < 5 && watched == window.ListView1[size_t(t)]->viewport() &&
            window.ListModels[size_t(t)]->rowCount() > 0 && !QApplication::activeModalWidget()) {
            firstScreen = Clock::now();
            // The stretch from the last tick to this paint counts too.
            if (lastTick) maxBlocked = std::max(maxBlocked, Between(*lastTick, *firstScreen));
        }
        return false;
    }
};

struct WindowLoad {
    double firstScreen = 0, fromOpen = 0, maxPaintGap = 0, maxBlocked = 0, cpu = 0;
    // From the first screen to the end of the load (the other tabs filled).
    double rest = 0, maxPaintGapAfter = 0, maxBlockedAfter = 0;
    qint64 lines = 0;
    bool ok = false;
};

WindowLoad ShownWindowLoad(const QString& path) {
    auto world = FreshWorld();
    StartLoad({});
    auto& ui = static_cast<ScriptedUi&>(CurrentUi());
    // The loading dialog runs modally, its own timers driving the read.
    ui.AnswerModal([](QDialog* d) { return d->exec(); }, QStringLiteral("EnvLoadBackwards"));
    MyCommand = QStringLiteral("SOLVANE AUTO FILE=") + path.toUpper();
    MyCommandTyped = QStringLiteral("SOLVANE AUTO FILE=") + path;
    EnvLogFrmPublic::NoEdit = true;
    WindowLoad result;
    const auto opened = Clock::now();
    auto window = std::make_unique<EnvLogFrm>();
    // The window's own first tick, taken over so the load's start is known.
    window->Timer1->stop();
    LoadWatch watch(*window);
    qApp->installEventFilter(&watch);
    QEventLoop loop;
    watch.loop = &loop;
    Clock::time_point loadStart, loadEnd;
    std::optional<Clock::time_point>& lastTick = watch.lastTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (lastTick && watch.loading && !watch.loadReturned) {
            double& blocked = watch.firstScreen ? watch.maxBlockedAfter : watch.maxBlocked;
            blocked = std::max(blocked, Between(*lastTick, now));
        }
        lastTick = now;
    });
    QTimer first;
    first.setSingleShot(true);
    first.setInterval(window->Timer1->interval());
    double cpuStart = 0;
    QObject::connect(&first, &QTimer::timeout, [&] {
        cpuStart = CpuSeconds(RUSAGE_SELF);
        loadStart = Clock::now();
        lastTick = loadStart;
        watch.loading = true;
        window->Timer1_Timer();
        watch.loadReturned = true;
        loadEnd = Clock::now();
        if (watch.firstScreen) {
            loop.quit();
            return;
        }
        // A load that never let the window paint: its next paint is the first.
        const int t = window->SSTab1->currentIndex();
        if (t >= 0 && t < 5) window->ListView1[size_t(t)]->viewport()->update();
        QTimer::singleShot(0, &loop, [&] {
            QApplication::processEvents();
            loop.quit();
        });
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    window->show();
    ticker.start();
    first.start();
    giveUp.start(300000);
    loop.exec();
    result.cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
    qApp->removeEventFilter(&watch);
    result.lines = qint64(LogLines.size()) - 1;
    if (watch.firstScreen) {
        result.ok = true;
        result.firstScreen = Between(loadStart, *watch.firstScreen);
        result.fromOpen = Between(opened, *watch.firstScreen);
        result.maxPaintGap = watch.maxPaintGap;
        result.maxBlocked = watch.maxBlocked;
        result.rest = std::max(0.0, Between(*watch.firstScreen, loadEnd));
        result.maxPaintGapAfter = watch.maxPaintGapAfter;
        result.maxBlockedAfter = watch.maxBlockedAfter;
    }
    window->close();
    window.reset();
    StartLoad({});
    return result;
}

// How long Cancel takes once pressed: the press lands from inside the
// load's own loops (a zero-interval timer, which runs at each time the load
// lets the events in) at the first chance once `reached` says the load is at
// the phase wanted, and is timed to the load's end (the window's load call
// returning); stopped: to the end of the reading (a Cancel while the file is
// read keeps the lines read so far, which are then parsed and shown). A
// user's press waits, on top, for the load's next look at the events: the
// longest stretch without one is max_blocked_ms of the first-screen case.
// gone: to the loading dialog closed. -1 when the load never reached the
// phase.
double CancelSeconds(const QString& path, const std::function<bool(EnvLoadBackwards&)>& reached,
                     double* stopped = nullptr, double* gone = nullptr) {
    auto world = FreshWorld();
    StartLoad({});
    auto& ui = static_cast<ScriptedUi&>(CurrentUi());
    Clock::time_point pressed;
    bool wasPressed = false;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* loading = static_cast<EnvLoadBackwards*>(d);
            // (The reading's end is the dialog's end too, when the read was cut short.)
            QObject::connect(loading, &QDialog::finished, loading, [&] {
                if (!wasPressed) return;
                const double t = Between(pressed, Clock::now());
                if (gone && *gone < 0) *gone = t;
                if (stopped && *stopped < 0) *stopped = t;
            });
            QTimer look;
            look.setInterval(0);
            QObject::connect(&look, &QTimer::timeout, [&, loading] {
                if (!wasPressed) {
                    if (!reached(*loading)) return;
                    pressed = Clock::now();
                    wasPressed = true;
                    loading->Command2->click();
                }
                if (!loading->AllRead()) return;
                if (stopped && *stopped < 0) *stopped = Between(pressed, Clock::now());
                look.stop();
            });
            look.start();
            return d->exec();
        },
        QStringLiteral("EnvLoadBackwards"));
    MyCommand = QStringLiteral("SOLVANE AUTO FILE=") + path.toUpper();
    MyCommandTyped = QStringLiteral("SOLVANE AUTO FILE=") + path;
    EnvLogFrmPublic::NoEdit = true;
    auto window = std::make_unique<EnvLogFrm>();
    window->Timer1->stop();
    window->show();
    window->Timer1_Timer();
    const double t = wasPressed ? Between(pressed, Clock::now()) : -1;
    window->close();
    window.reset();
    StartLoad({});
    return t;
}

std::map<std::pair<int, int>, double> gPerMB;

void BM_LogWindowFirstScreen(benchmark::State& state) {
    const int mb = int(state.range(0));
    const auto shape = benchlogs::LogShape(state.range(1));
    const QString path = benchlogs::MakeShapedLog(shape, mb);
    double screen = 0, open = 0, floorRead = 0, floorParse = 0, floorFirstTab = 0, floorFill = 0, paintGap = 0,
           blocked = 0;
    double tac = 0, tacCpu = 0, floorCpu = 0, windowCpu = 0, rest = 0, gapAfter = 0, blockedAfter = 0;
    double firstTabCpu = 0, firstTabFaults = 0;
    qint64 lines = 0;
    int round = 0;
    for (auto _ : state) {
        // Which goes first alternates: the first load of a run takes its
        // memory fresh from the system.
        tac += TacSeconds(path, tacCpu);
        Floor f;
        WindowLoad w;
        if (round++ % 2 == 0) {
            f = ModelLoad(path);
            w = ShownWindowLoad(path);
        } else {
            w = ShownWindowLoad(path);
            f = ModelLoad(path);
        }
        if (!w.ok) {
            state.SkipWithError("the window never showed its rows");
            break;
        }
        screen += w.firstScreen;
        open += w.fromOpen;
        floorRead += f.read;
        floorParse += f.parse;
        floorFirstTab += f.firstTab;
        firstTabCpu += f.firstTabCpu;
        firstTabFaults += f.firstTabFaults;
        floorFill += f.fill;
        floorCpu += f.cpu;
        windowCpu += w.cpu;
        paintGap = std::max(paintGap, w.maxPaintGap);
        rest += w.rest;
        gapAfter = std::max(gapAfter, w.maxPaintGapAfter);
        blockedAfter = std::max(blockedAfter, w.maxBlockedAfter);
        blocked = std::max(blocked, w.maxBlocked);
        lines = w.lines;
        state.SetIterationTime(w.firstScreen);
    }
    const double n = double(state.iterations());
    const double floor = (floorRead + floorParse) / n;
    state.counters["file_MB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["lines"] = double(lines);
    state.counters["first_screen_ms"] = screen / n * 1000;
    state.counters["from_open_ms"] = open / n * 1000;
    state.counters["read_parse_ms"] = floor * 1000;
    state.counters["floor_read_ms"] = floorRead / n * 1000;
    state.counters["floor_parse_ms"] = floorParse / n * 1000;
    state.counters["first_tab_fill_ms"] = floorFirstTab / n * 1000;
    state.counters["all_tabs_fill_ms"] = floorFill / n * 1000;
    state.counters["first_tab_fill_cpu_ms"] = firstTabCpu / n * 1000;
    state.counters["first_tab_fill_faults"] = firstTabFaults / n;
    state.counters["beyond_floor_ms"] = (screen / n - floor) * 1000;
    state.counters["window_adds_ms"] = (screen - floorFirstTab) / n * 1000 - floor * 1000;
    state.counters["ratio_to_read_parse"] = screen / n / floor;
    state.counters["target_ratio"] = 1.5;
    state.counters["tac_ms"] = tac / n * 1000;
    state.counters["read_parse_ratio_to_tac"] = floor / (tac / n);
    state.counters["target_tac_ratio"] = 3;
    state.counters["window_cpu_ms"] = windowCpu / n * 1000;
    state.counters["read_parse_cpu_ms"] = floorCpu / n * 1000;
    state.counters["tac_cpu_ms"] = tacCpu / n * 1000;
    state.counters["cpu_ratio_to_read_parse"] = windowCpu / floorCpu;
    state.counters["read_parse_cpu_ratio_to_tac"] = floorCpu / tacCpu;
    state.counters["max_paint_gap_ms"] = paintGap * 1000;
    state.counters["max_blocked_ms"] = blocked * 1000;
    state.counters["target_gap_ms"] = 100;
    state.counters["rest_of_tabs_ms"] = rest / n * 1000;
    state.counters["max_paint_gap_after_ms"] = gapAfter * 1000;
    state.counters["max_blocked_after_ms"] = blockedAfter * 1000;
    const double perMB = screen / n * 1000 / mb;
    state.counters["ms_per_MB"] = perMB;
    gPerMB[{mb, int(shape)}] = perMB;
    if (mb != 50 && gPerMB.count({50, int(shape)})) state.counters["per_MB_vs_50MB"] = perMB / gPerMB[{50, int(shape)}];
}

// Cancel pressed while the log is read (half its lines in), while its lines
// are cut (half of them), while the runs are found and their lines listed
// for the tabs (every line cut, no tab begun), and while the tab shown first
// is filled (its first lines placed: a large tab is filled in stretches
// on several threads, the others' rows joined to it only at the end).
void BM_LogWindowCancel(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString path = benchlogs::MakeRealShapedLog(mb);
    qint64 lines = 0;
    {
        ModelLoad(path);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        lines = f.readAll().count('\n');
    }
    const std::pair<const char*, std::function<bool(EnvLoadBackwards&)>> phases[] = {
        {"cancel_reading_to_shown_ms",
         [lines](EnvLoadBackwards& d) { return !d.AllRead() && ReadLines.size() > lines / 2; }},
        {"cancel_cutting_ms",
         [lines](EnvLoadBackwards& d) { return d.AllRead() && qint64(LogLines.size()) > lines / 2; }},
        {"cancel_finding_runs_ms",
         [lines](EnvLoadBackwards& d) {
             // Every line cut, no tab begun: the progress shown is the parse's sixth.
             return d.AllRead() && qint64(LogLines.size()) > lines && d.ProgressBar1->value() == 1000 / 6 &&
                    std::all_of(LogTabs.begin(), LogTabs.end(), [](const LogTab& t) { return t.Nodes.empty(); });
         }},
        {"cancel_filling_ms",
         [](EnvLoadBackwards& d) {
             return d.AllRead() &&
                    std::any_of(LogTabs.begin(), LogTabs.end(), [](const LogTab& t) { return t.RowCount() > 0; });
         }},
    };
    std::map<std::string, double> worst;
    double readStop = -1, readGone = -1;
    for (auto _ : state) {
        double longest = 0;
        for (const auto& [name, reached] : phases) {
            double stopped = -1, gone = -1;
            const bool reading = std::string(name) == "cancel_reading_to_shown_ms";
            const double t = CancelSeconds(path, reached, reading ? &stopped : nullptr, reading ? &gone : nullptr);
            if (t < 0) state.SkipWithError((std::string("the press never landed: ") + name).c_str());
            if (reading) {
                readStop = std::max(readStop, stopped);
                readGone = std::max(readGone, gone);
            }
            worst[name] = std::max(worst[name], t);
            longest = std::max(longest, t);
        }
        state.SetIterationTime(longest);
    }
    state.counters["file_MB"] = mb;
    state.counters["cancel_reading_stops_ms"] = readStop * 1000;
    state.counters["cancel_reading_dialog_gone_ms"] = readGone * 1000;
    for (const auto& [name, t] : worst) state.counters[name] = t * 1000;
    state.counters["target_ms"] = 500;
}
}  // namespace

BENCHMARK(BM_LogWindowFirstScreen)
    ->Args({50, int(benchlogs::LogShape::Real)})
    ->Args({100, int(benchlogs::LogShape::Real)})
    ->Args({200, int(benchlogs::LogShape::Real)})
    ->Args({50, int(benchlogs::LogShape::Uniform)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// A small real-shaped log, for a profiler's run (callgrind is slow):
// --benchmark_filter=BM_LogWindowFirstScreen/5/
BENCHMARK(BM_LogWindowFirstScreen)
    ->Args({5, int(benchlogs::LogShape::Real)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LogWindowCancel)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The allocator as bench/logreading.cpp sets it, so the floor is the
    // figure that benchmark gives.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The font database loads at the first text measured; the program has
    // done that long before its first load.
    benchmark::DoNotOptimize(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("x")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

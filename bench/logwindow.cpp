// The log viewer window as a user meets it: shown offscreen on a generated
// gpsvc.log of 50, 100 and 200 MB (the generator of bench/logreading.cpp)
// given on the command line (FILE=), timed from the start of its load (its
// first timer tick) to the first full screen: the loading dialog gone and
// the log list painted with its rows. The floor, in the same iteration: the
// model's read and fill of the same file in a window never shown (the
// loading dialog's slices called in a loop, the parse, the five tabs'
// fill), as bench/logreading.cpp BM_MatchAndFill times it. Beside them:
// the longest gap between two repaints of any window during the load, and
// the longest the event loop stayed away (the largest gap between the ticks
// of a 5 ms timer).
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
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <malloc.h>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

double Between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void StartLoad(const QStringList& paths) {
    malloc_trim(0);
    LogFiles.assign(1, LogFile());
    for (const QString& p : paths) {
        LogFile f;
        f.Path = p;
        LogFiles.push_back(f);
    }
    LineBuffer = QStringList{QString()};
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
    double read = 0, fill = 0;
};
Floor ModelLoad(const QString& path) {
    auto world = FreshWorld();
    StartLoad({path});
    auto window = std::make_unique<EnvLogFrm>();
    window->Timer1->stop();
    Floor f;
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
    double maxPaintGap = 0, maxBlocked = 0;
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
        if (event->type() != QEvent::Paint || !loading || firstScreen) return false;
        Paint();
        const int t = window.SSTab1->currentIndex();
        if (t >= 0 && t < 5 && watched == window.ListView1[size_t(t)]->viewport() &&
            window.ListModels[size_t(t)]->rowCount() > 0 && !QApplication::activeModalWidget() && loadReturned) {
            firstScreen = Clock::now();
            // The stretch from the last tick to this paint counts too.
            if (lastTick) maxBlocked = std::max(maxBlocked, Between(*lastTick, *firstScreen));
            if (loop) loop->quit();
        }
        return false;
    }
};

struct WindowLoad {
    double firstScreen = 0, fromOpen = 0, maxPaintGap = 0, maxBlocked = 0;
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
    Clock::time_point loadStart;
    std::optional<Clock::time_point>& lastTick = watch.lastTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (lastTick && watch.loading && !watch.firstScreen)
            watch.maxBlocked = std::max(watch.maxBlocked, Between(*lastTick, now));
        lastTick = now;
    });
    QTimer first;
    first.setSingleShot(true);
    first.setInterval(window->Timer1->interval());
    QObject::connect(&first, &QTimer::timeout, [&] {
        loadStart = Clock::now();
        lastTick = loadStart;
        watch.loading = true;
        window->Timer1_Timer();
        watch.loadReturned = true;
        // The list may have painted its rows while the dialog still showed:
        // its next paint is the first without the dialog.
        const int t = window->SSTab1->currentIndex();
        if (t >= 0 && t < 5) window->ListView1[size_t(t)]->viewport()->update();
        if (watch.firstScreen) loop.quit();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    window->show();
    ticker.start();
    first.start();
    giveUp.start(300000);
    loop.exec();
    qApp->removeEventFilter(&watch);
    result.lines = qint64(LogLines.size()) - 1;
    if (watch.firstScreen) {
        result.ok = true;
        result.firstScreen = Between(loadStart, *watch.firstScreen);
        result.fromOpen = Between(opened, *watch.firstScreen);
        result.maxPaintGap = watch.maxPaintGap;
        result.maxBlocked = watch.maxBlocked;
    }
    window->close();
    window.reset();
    StartLoad({});
    return result;
}

std::map<int, double> gPerMB;

void BM_LogWindowFirstScreen(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString path = benchlogs::MakeDebugLog(mb, false);
    double screen = 0, open = 0, floorRead = 0, floorFill = 0, paintGap = 0, blocked = 0;
    qint64 lines = 0;
    int round = 0;
    for (auto _ : state) {
        // Which goes first alternates: the first load of a run takes its
        // memory fresh from the system.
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
        floorFill += f.fill;
        paintGap = std::max(paintGap, w.maxPaintGap);
        blocked = std::max(blocked, w.maxBlocked);
        lines = w.lines;
        state.SetIterationTime(w.firstScreen);
    }
    const double n = double(state.iterations());
    const double floor = (floorRead + floorFill) / n;
    state.counters["file_MB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["lines"] = double(lines);
    state.counters["first_screen_ms"] = screen / n * 1000;
    state.counters["from_open_ms"] = open / n * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_read_ms"] = floorRead / n * 1000;
    state.counters["floor_fill_ms"] = floorFill / n * 1000;
    state.counters["ratio_to_floor"] = screen / n / floor;
    state.counters["target_ratio"] = 1.5;
    state.counters["max_paint_gap_ms"] = paintGap * 1000;
    state.counters["max_blocked_ms"] = blocked * 1000;
    state.counters["target_gap_ms"] = 100;
    const double perMB = screen / n * 1000 / mb;
    state.counters["ms_per_MB"] = perMB;
    gPerMB[mb] = perMB;
    if (mb != 50 && gPerMB.count(50)) state.counters["per_MB_vs_50MB"] = perMB / gPerMB[50];
}
}  // namespace

BENCHMARK(BM_LogWindowFirstScreen)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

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

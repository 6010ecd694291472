// Loading a large .adm template: policies in 100 categories, each with a
// drop-down list, an edit text and a numeric part, and the [strings] section
// naming them, written as UTF-16LE with its byte-order mark. Each size times
// LoadADMFile into a headless template tree beside its floor measured in the
// same run, the file read, decoded and cut into its tokens, each a string, by
// a plain tokenizer (PlainFloors.h), with their ratio; 2,500, 5,000 and
// 10,000 policies show that the load grows linearly.
#include "AdmBenchTemplate.h"
#include "BenchClock.h"
#include "PlainFloors.h"
#include "WidgetBenchMain.h"

#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        auto ui = std::make_unique<ScriptedUi>();
        ui->SetLenientMsgBoxes(true);
        ui->onUnexpected = [](const QString& why) { std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why)); };
        SetUi(std::move(ui));
    }
};
BenchWorld& World() {
    static BenchWorld world;
    return world;
}

using benchclock::Clock;
using benchclock::Seconds;

void BM_LoadADMFile(benchmark::State& state) {
    World();
    qint64 lines = 0;
    const QString text = admbench::Template(int(state.range(0)), lines);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = QStringLiteral("C:\\Templates\\bench.adm");
    const QString linux = ToLinuxPath(path);
    QDir().mkpath(QFileInfo(linux).absolutePath());
    QFile f(linux);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the template");
        return;
    }
    f.close();

    QTreeWidget tree;
    TemplateTreeWidget host(&tree);
    double worked = 0, floored = 0;
    qint64 tokens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTemplateModel();
        ResetTemplateTree(host);
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        {
            std::vector<QString> kept;
            tokens = plainfloor::AdmTokens(linux, kept);
            benchmark::DoNotOptimize(kept.data());
        }
        floored += Seconds(start);
        start = Clock::now();
        LoadADMFile(path, host);
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["lines"] = double(lines);
    state.counters["MB"] = double(bytes.size()) / 1e6;
    if (tokens < lines) state.SkipWithError("the floor missed tokens");
    state.counters["floor_tokens"] = double(tokens);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["load_ms"] = worked / n * 1e3;
    state.counters["ratio"] = worked / floored;
}

BENCHMARK(BM_LoadADMFile)->Arg(2500)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

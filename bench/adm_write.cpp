// Writing a large .adm template back: the generated template of the load
// benchmark (UTF-16LE with its byte-order mark) is loaded into a headless
// template tree, then SaveADMFile writes it in place. Beside the write stand
// the load of the same file (the goal is at most twice the load) and the
// floor, a plain atomic write of the same bytes; 2,500, 5,000 and 10,000
// policies show that the write grows linearly.
#include "AdmBenchTemplate.h"
#include "BenchWorld.h"
#include "WidgetBenchMain.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <chrono>

namespace {
using bench::Clock;
using bench::Seconds;

void BM_SaveADMFile(benchmark::State& state) {
    bench::World();
    qint64 lines = 0;
    const QString text = admbench::Template(int(state.range(0)), lines);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = QStringLiteral("C:\\Templates\\bench.adm");
    const QString linux = ToLinuxPath(path);
    QDir().mkpath(QFileInfo(linux).absolutePath());
    const QString floorPath = linux + QStringLiteral(".floor");

    QTreeWidget tree;
    TemplateTreeWidget host(&tree);
    double loaded = 0, written = 0, floored = 0;
    qint64 writtenBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!WriteFileAtomically(linux, bytes)) {
            state.SkipWithError("cannot write the template");
            return;
        }
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(host);
        Clock::time_point start = Clock::now();
        LoadADMFile(path, host);
        loaded += Seconds(start);
        state.ResumeTiming();

        start = Clock::now();
        const bool ok = SaveADMFile(1, host);
        const double t = Seconds(start);
        written += t;
        state.SetIterationTime(t);
        if (!ok) {
            state.SkipWithError("the write failed");
            return;
        }
        state.PauseTiming();
        QFile out(linux);
        const QByteArray result = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        writtenBytes = result.size();
        start = Clock::now();
        WriteFileAtomically(floorPath, result);
        floored += Seconds(start);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["MB"] = double(writtenBytes) / 1e6;
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["load_ms"] = loaded / n * 1e3;
    state.counters["write_ms"] = written / n * 1e3;
    state.counters["write_per_load"] = written / loaded;
}

BENCHMARK(BM_SaveADMFile)->Arg(2500)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

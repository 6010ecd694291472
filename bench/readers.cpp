// The GPO content readers on large generated files: each must grow
// linearly with its input. Beside each, a floor measured in the same run:
// for the security template the file read whole, decoded from UTF-16LE and
// cut into lines; for Preferences pugixml's parse and walk of the same file,
// each name, value and text made a string (PlainFloors.h).
#include "BenchWorld.h"
#include "PlainFloors.h"

#include "acquisition/GpoModel.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/PolReader.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {
using bench::FreshModel;
using bench::Group;
using bench::Guid;
using bench::kPolicies;
using bench::kToolAdm;
using bench::MakePol;
using bench::MakePreferences;
using bench::MakeSecurityTemplate;
using bench::Utf16File;

bench::BenchWorld& World() { return bench::ReaderWorld(); }

// --- The benchmarks ---

void BM_SecurityTemplate(benchmark::State& state) {
    World();
    const QString text = MakeSecurityTemplate(int(state.range(0)), 4);
    const int lines = int(SplitTextLines(text).size());
    const QString path = kPolicies + Guid(2) + QStringLiteral("\\Machine\\Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf");
    World().Write(path, Utf16File(text));
    FreshModel();
    AddGpoEntry();
    size_t rows = 0;
    qsizetype floorLines = 0;
    // The first callable is the floor, the second the program's reader; both take the same file
    // from disk.
    bench::Measure(
        state,
        [&] {
            QFile f(ToLinuxPath(path));
            if (!f.open(QIODevice::ReadOnly)) return;
            const QByteArray bytes = f.readAll();
            // The first two bytes, the place of the byte order mark, are skipped and the rest
            // counted in 16-bit units: 10 bytes give 4.
            const QString decoded =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
            floorLines = decoded.split(QStringLiteral("\r\n")).size();
        },
        [&] {
            // Slot 0 is a placeholder, so the row count is the size less one. Without this reset,
            // rows would pile up from round to round.
            NewSettings.assign(1, SettingEntry{});
            // The reader is not passed the extension, so this global must be set before the call.
            CurrentExt = SecurityExt;
            ProcessPolFile(path, 1);
            rows = NewSettings.size() - 1;
        });
    benchmark::DoNotOptimize(floorLines);
    if (rows == 0) state.SkipWithError("no rows");
    // Counting lines as items makes linear growth visible as a steady rate across sizes.
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = double(lines);
    state.counters["rows"] = double(rows);
}

void BM_Preferences(benchmark::State& state) {
    World();
    const int items = int(state.range(0));
    const QString path = kPolicies + Guid(3) + QStringLiteral("\\Machine\\Preferences\\Registry\\Registry.xml");
    World().Write(path, MakePreferences(items).toUtf8());
    FreshModel();
    AddGpoEntry();
    size_t rows = 0;
    long long nodes = 0;
    bench::Measure(
        state,
        [&] {
            // A new vector each round makes the floor pay for its own allocations.
            std::vector<QString> texts;
            nodes = plainfloor::PugiWalk(ToLinuxPath(path), texts);
            benchmark::DoNotOptimize(texts.data());
        },
        [&] {
            NewSettings.assign(1, SettingEntry{});
            CurrentExt = PreferencesExt;
            ProcessPreferences(path, 1);
            rows = NewSettings.size() - 1;
        });
    if (nodes == 0) state.SkipWithError("the floor parsed nothing");
    // Stricter than the template's check: each item must yield exactly one row, so 200 items leave
    // NewSettings at 201.
    if (rows != size_t(items)) state.SkipWithError("items lost");
    state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace

// The sizes are ten times apart, so a linear reader takes about ten times as long on the larger.
BENCHMARK(BM_SecurityTemplate)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preferences)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

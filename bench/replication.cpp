// The replication check's grid of c controllers by g GPOs with 1% of the
// cells disagreeing with the first controller: the comparison with its
// error rows, then "Hide Columns Without Errors" (figure 1, beside a floor
// that reads every cell once and compares it with the reference row's);
// and the grid written to SynchReport.txt and read back (figure 2, beside
// the same bytes written plainly to a file of their own and read back cut
// into lines and tab-separated fields (PlainFloors.h); beside them the
// program's own atomic write of the same bytes, which the disk decides).
#include "BenchWorld.h"
#include "PlainFloors.h"

#include "acquisition/DomainInfo.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchGrid.h"

#include <QCoreApplication>

namespace {

void BuildGrid(int controllers, int gpos) {
    DomainInfo.assign(2, DomainEntry());
    DomainInfo[1].Domain = QStringLiteral("CORP");
    SynchGrids.assign(2, SynchGrid());
    SynchGrid& grid = SynchGrids[1];
    grid.Reset();
    for (int g = 0; g < gpos; ++g) grid.GpoColumn(bench::Guid(g), QStringLiteral("Policy %1").arg(g));
    for (size_t c = 2; c < grid.Columns.size(); ++c) grid.Columns[c].Tag += QStringLiteral("\t45000.5");
    for (int r = 0; r < controllers; ++r) {
        SynchRow row;
        row.Cells.reserve(size_t(gpos) + 2);
        row.Cells = {QStringLiteral("DC%1").arg(r + 1), SynchOnline};
        row.Tag = SynchScannedTag;
        for (int g = 0; g < gpos; ++g) {
            const qint32 v = (g % 50) << 16 | (g % 300);
            // One cell in a hundred lags behind the first controller.
            const bool lags = r > 0 && (qint64(r) * 7919 + g * 104729) % 100 == 0;
            row.Cells.push_back(VersionPairText(lags ? v - 1 : v));
        }
        grid.Rows.push_back(std::move(row));
    }
}

void BM_CompareAndHide(benchmark::State& state) {
    bench::World();
    const int controllers = int(state.range(0)), gpos = int(state.range(1));
    SynchClock = [] { return 45001.0; };
    double worked = 0, floored = 0;
    qint64 runs = 0, errors = 0, kept = 0;
    for (auto _ : state) {
        BuildGrid(controllers, gpos);
        SynchErrorRows.clear();
        auto start = bench::Clock::now();
        CompareWithReference(1);
        HideColumnsWithoutErrors(SynchGrids[1]);
        worked += bench::Seconds(start);
        errors += qint64(SynchErrorRows.size());
        kept += qint64(SynchGrids[1].Columns.size());

        BuildGrid(controllers, gpos);
        start = bench::Clock::now();
        qint64 differ = 0;
        const SynchGrid& grid = SynchGrids[1];
        for (const SynchRow& row : grid.Rows)
            for (size_t c = 2; c < grid.Columns.size(); ++c) differ += row.Cell(int(c)) != grid.Rows[0].Cell(int(c));
        floored += bench::Seconds(start);
        benchmark::DoNotOptimize(differ);
        ++runs;
    }
    state.counters["cells"] = double(controllers) * gpos;
    state.counters["error_rows"] = double(errors) / double(runs);
    state.counters["kept_columns"] = double(kept) / double(runs);
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["target_ms"] = 300.0 * controllers * gpos / 120000;
}

void BM_ReportWriteRead(benchmark::State& state) {
    bench::World();
    const int controllers = int(state.range(0)), gpos = int(state.range(1));
    const QString file = QStringLiteral("C:\\Collect\\Data\\SynchReport.txt");
    QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Collect")));
    double worked = 0, floored = 0;
    qint64 runs = 0, rows = 0;
    double writeOnly = 0, writeFloor = 0;
    const QString floorPath = ToLinuxPath(file) + QStringLiteral(".floor");
    BuildGrid(controllers, gpos);
    const SynchGrid written = SynchGrids[1];
    for (auto _ : state) {
        SynchGrid back;
        auto start = bench::Clock::now();
        WriteSynchReport(written, file);
        writeOnly += bench::Seconds(start);
        ReadSynchReport(back, file);
        worked += bench::Seconds(start);
        rows += qint64(back.Rows.size());

        QByteArray bytes;
        ReadWholeFile(ToLinuxPath(file), bytes);
        start = bench::Clock::now();
        {
            std::vector<QString> fields;
            if (!plainfloor::WriteReplacing(floorPath, bytes) || plainfloor::FieldRows(floorPath, fields) == 0)
                state.SkipWithError("the floor read nothing");
            benchmark::DoNotOptimize(fields.data());
        }
        floored += bench::Seconds(start);

        start = bench::Clock::now();
        WriteFileAtomically(ToLinuxPath(file), bytes, nullptr, nullptr, DiskSync::Skip);
        writeFloor += bench::Seconds(start);
        ++runs;
    }
    benchmark::DoNotOptimize(rows);
    state.counters["cells"] = double(controllers) * gpos;
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["write_ms"] = writeOnly / double(runs) * 1e3;
    state.counters["write_floor_ms"] = writeFloor / double(runs) * 1e3;
    state.counters["ratio"] = worked / floored;
    state.counters["target_ratio"] = 2;
}
}  // namespace

BENCHMARK(BM_CompareAndHide)
    ->Args({40, 3000})
    ->Args({40, 6000})
    ->Args({80, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReportWriteRead)
    ->Args({40, 3000})
    ->Args({40, 6000})
    ->Args({80, 3000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

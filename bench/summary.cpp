// The summary sheet over a big scan: n listed workstations with 60 applied
// GPO entries each over 400 GPOs, summed up (LoadSummary with the one-row
// fill and its inconsistency marks), refilled one row per extension, and
// the match counts of 50 selected rows. Each figure prints beside its
// floor, measured in the same run: one plain pass over the same entries
// (reading the fields the sheet compares).
#include "BenchWorld.h"
#include "WidgetBenchMain.h"

#include "acquisition/DomainInfo.h"
#include "scanning/GPOSummary.h"
#include "scanning/GrpPol.h"
#include "scanning/SummaryCounts.h"
#include "scanning/Workstations.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTreeWidget>

namespace {
using bench::Clock;
using bench::Seconds;

// Measures how long the summary sheet takes to fill and to recount a selection when the scan
// results are large. ScanWorld fills the global tables and the result window's list with
// consistent made-up data, and a GPOSummary opened on that window works from them. The two
// benchmarks call the sheet's methods directly and time Floor in the same iterations for
// comparison. ScannedGPOs is not changed after setup, so the iterations see the same entries.
constexpr int kGpos = 400;
// Must remain a multiple of 3, because the entries are made as 20 GPOs with three extensions each.
constexpr int kPerWorkstation = 60;

struct ScanWorld {
    bench::BenchWorld world;
    GrpPol results;

    explicit ScanWorld(int n) {
        DomainInfo.assign(1, DomainEntry());
        DomainEntry d;
        d.Domain = QStringLiteral("CORP");
        d.DNSName = QStringLiteral("corp.example");
        d.Valid = true;
        DomainInfo.push_back(d);
        DomainScanFlags.assign(2, DomainScanFlag());
        ExtDescriptor.assign(1, ExtDescriptorEntry());
        for (int e = 1; e <= 6; ++e) ExtDescriptor.push_back({bench::Guid(9000 + e), QStringLiteral("Ext %1").arg(e)});
        CreateGpoModelArrays(6);
        for (int g = 0; g < kGpos; ++g) {
            const qint32 e = AddGpoEntry();
            GPOs[size_t(e)].Domain = QStringLiteral("CORP");
            GPOs[size_t(e)].GUID = bench::Guid(g);
            // Puts the same number in both 16-bit halves: g = 13 gives 4 and thus 0x00040004. The
            // applied entries below start from the same g % 9, so they agree unless altered on
            // purpose.
            GPOs[size_t(e)].VersionNumber = (g % 9) << 16 | (g % 9);
        }
        NumGPO[0] = kGpos;
        Workstations.assign(1, Workstation());
        ScannedGPOs.assign(1, AppliedGPO());
        // Room for the placeholder and all entries, 300,001 for 5,000 workstations, so the vector
        // is not reallocated while filling.
        ScannedGPOs.reserve(size_t(n) * kPerWorkstation + 1);
        for (int w = 1; w <= n; ++w) {
            Workstation ws;
            ws.Name = QStringLiteral("PC%1").arg(w, 5, 10, QLatin1Char('0'));
            ws.DomainIndex = 1;
            ws.ScanTime = 46000;
            ws.UserName = QStringLiteral("user%1").arg(w % 300);
            ws.UserDomainIndex = 1;
            // Taken before the entries are added and paired with LastApplied after them, this
            // forms an inclusive range: 1 to 60 for the first workstation, 61 to 120 for the
            // second.
            ws.FirstApplied = qint32(ScannedGPOs.size());
            for (int i = 0; i < kPerWorkstation / 3; ++i) {
                // The i term reaches at most 247, below 400, so a workstation's 20 GPOs are
                // distinct. Workstation 1 starts with GPOs 7 and 20.
                const int g = (w * 7 + i * 13) % kGpos;
                for (short ext = 1; ext <= 3; ++ext) {
                    AppliedGPO a;
                    a.Domain = QStringLiteral("CORP");
                    a.GPOGuid = bench::Guid(g);
                    a.GPOName = QStringLiteral("Policy %1").arg(g);
                    a.Class = short(g % 2);
                    // Every 50th workstation is behind; some miss one extension.
                    a.Version = (g % 9) - (w % 50 == 0 ? 1 : 0);
                    // Extension 4 replaces 3 rather than leaving a gap, so the total stays at 60.
                    // Workstation 3 with i = 3 gets GPO 60 and therefore extensions 1, 2 and 4.
                    a.ExtIndex = ext == 3 && g % 10 == 0 && w % 3 == 0 ? 4 : ext;
                    ScannedGPOs.push_back(a);
                }
            }
            ws.LastApplied = qint32(ScannedGPOs.size()) - 1;
            Workstations.push_back(ws);
            auto* row = new QListWidgetItem(ws.Name);
            // The row carries the index into Workstations, and the list takes ownership of the
            // item.
            row->setData(Qt::UserRole, w);
            results.List1[0]->addItem(row);
        }
    }
};

// The floor: one pass over the entries reading the compared fields.
double Floor() {
    const auto start = Clock::now();
    qint64 sum = 0;
    // Starts behind the placeholder. Summing the fields and handing over the sum keeps the
    // compiler from dropping the loop.
    for (size_t i = 1; i < ScannedGPOs.size(); ++i) {
        const AppliedGPO& a = ScannedGPOs[i];
        sum += a.Domain.size() + a.GPOGuid.size() + a.Class + a.Version + a.ExtIndex;
    }
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
}

void BM_SummaryFills(benchmark::State& state) {
    ScanWorld scan(int(state.range(0)));
    // Declared after scan, so the sheet is destroyed before the window it points to.
    GPOSummary sheet(&scan.results);
    double load = 0, perExtension = 0, floored = 0;
    qint64 runs = 0;
    int rows = 0;
    for (auto _ : state) {
        sheet.OneRow->setChecked(true);
        auto start = Clock::now();
        sheet.LoadSummary();
        load += Seconds(start);
        sheet.OneRow->setChecked(false);
        start = Clock::now();
        // The box is switched before the clock starts, and the direct call places the refill
        // inside the timed span.
        sheet.OneRow_Click();
        perExtension += Seconds(start);
        // Read after the refill, so ext_rows counts the rows of the per-extension view.
        rows = sheet.ListView1->topLevelItemCount();
        floored += Floor();
        ++runs;
    }
    state.counters["entries"] = double(ScannedGPOs.size() - 1);
    state.counters["summary_entries"] = double(SummaryEntries.size() - 1);
    state.counters["ext_rows"] = rows;
    state.counters["load_onerow_ms"] = load / double(runs) * 1e3;
    state.counters["per_ext_fill_ms"] = perExtension / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
}

void BM_RebuildCounts(benchmark::State& state) {
    ScanWorld scan(int(state.range(0)));
    GPOSummary sheet(&scan.results);
    sheet.OneRow->setChecked(false);
    sheet.OneRow_Click();
    // With signals blocked, selecting 50 rows does not set off the tree's selection handlers for
    // each one; the recount is left to the timed call.
    sheet.ListView1->blockSignals(true);
    sheet.ListView1->clearSelection();
    const int rows = sheet.ListView1->topLevelItemCount();
    // Spreads the selection evenly: 230 rows give a step of 4 and rows 0 to 196. Below 50 rows the
    // step is 0 and row 0 alone is chosen, and an empty tree selects nothing. The selected counter
    // shows the number reached.
    for (int i = 0; i < 50 && i * (rows / 50) < rows; ++i)
        sheet.ListView1->topLevelItem(i * (rows / 50))->setSelected(true);
    sheet.ListView1->blockSignals(false);
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The selection stays the same between iterations, so each one repeats the same recount.
        sheet.RebuildCounts();
        worked += Seconds(start);
        floored += Floor();
        ++runs;
    }
    state.counters["selected"] = double(sheet.ListView1->selectedItems().size());
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["target_ms"] = 100;
}
}  // namespace

BENCHMARK(BM_SummaryFills)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildCounts)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The sheet is built of widgets, which need Qt's application object first, so the widget runner
// takes the place of the stock benchmark main.
int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

// The GPO list screen on two generated data sets of n GPOs each: opening it
// (both lists filled and sorted by name) and "Apply To Home Display"'s pass
// over every row (without the settings viewer's rebuild, which
// viewer_tree measures). Each figure prints beside a floor measured in the
// same run: the same rows as plain list items added and sorted by name, and
// a plain loop writing the same shown flags to the same GPOs.
#include "BenchClock.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoListRows.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/SubsetHandOver.h"
#include "platform/QtUi.h"
#include "runstate/ExtensionTable.h"
#include "startup/Navigation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {
constexpr int kLastExt = 45;

using benchclock::Seconds;

// n GPOs per data set, names in no order, every part and loopback mode,
// dates, versions and a few settings counts.
void BuildModel(int n) {
    ExtDescriptor.assign(1, ExtDescriptorEntry{});
    for (int e = 1; e <= kLastExt; ++e) ExtDescriptor.push_back({QString(), QStringLiteral("Extension %1").arg(e)});
    CreateGpoModelArrays(kLastExt);
    DomainInfo.resize(3);
    DomainInfo[1].Domain = QStringLiteral("CORP");
    DomainInfo[2].Domain = QStringLiteral("SALES");
    for (short k = 0; k <= 1; ++k) {
        FirstGPO[k] = qint32(GPOs.size()) - 1;
        for (int i = 0; i < n; ++i) {
            const qint32 g = AddGpoEntry();
            GPOEntry& gpo = GPOs[size_t(g)];
            const int key = int((qint64(i) * 7919 + k * 104729) % (qint64(n) * 3));
            gpo.name = QStringLiteral("Policy %1 of the generated set").arg(key);
            gpo.Domain = i % 5 == 0 ? QStringLiteral("SALES") : QStringLiteral("CORP");
            gpo.GUID = QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0'));
            gpo.Flags = short(i % 4);
            gpo.Loopback = i % 4;
            gpo.VersionNumber = qint32((i % 300) << 16 | (i % 5000));
            gpo.WhenCreated = 40000 + i % 3000;
            gpo.WhenChanged = 42000 + i % 2000;
            gpo.WMIFilter = i % 7 == 0 ? QStringLiteral("Filter %1").arg(i % 11) : QString();
            gpo.Selected = i % 3 != 0;
            gpo.ExtSettings[0][1].Count = i % 9;
            gpo.ExtSettings[1][2].Count = i % 4;
            gpo.HasSettings = i % 9 != 0 || i % 4 != 0;
        }
        NumGPO[k] = n;
    }
    DataSetDescription = {QStringLiteral("Current Policy"), QStringLiteral("Policies from C:\\Archive")};
}

void InstallCalls() {
    DomainViewCalls.MainDescriptionText = [](short k) { return DataSetDescription[size_t(k == 1)]; };
    // No settings viewer: Apply's pass alone.
    MainScreens[0].Window = [](bool) -> QWidget* { return nullptr; };
}

// The floor of the load: the same cells as plain items, added to two lists
// and sorted by the name column.
void PlainLists(const std::array<std::vector<GpoListRow>, 2>& rows, std::array<QTreeWidget, 2>& lists) {
    for (short k = 0; k <= 1; ++k) {
        QTreeWidget& list = lists[size_t(k)];
        list.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(rows[size_t(k)].size()));
        for (const GpoListRow& row : rows[size_t(k)]) {
            QStringList cells;
            for (const QString& c : row.Columns) cells << c;
            auto* item = new QTreeWidgetItem(cells);
            item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
            items.append(item);
        }
        std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return a->text(0).toUpper() < b->text(0).toUpper();
        });
        list.addTopLevelItems(items);
    }
}

void BM_OpenGpoList(benchmark::State& state) {
    const int n = int(state.range(0));
    BuildModel(n);
    InstallCalls();
    std::array<QTreeWidget, 2> plain;
    plain[0].setColumnCount(GpoListColumnCount);
    plain[1].setColumnCount(GpoListColumnCount);
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto w = std::make_unique<GPOSelect>();
        w->Load();
        worked += Seconds(start);
        benchmark::DoNotOptimize(w->ListView1[1]->topLevelItemCount());
        w.reset();

        start = std::chrono::steady_clock::now();
        const std::array<std::vector<GpoListRow>, 2> rows{GpoListRows(0, nullptr), GpoListRows(1, nullptr)};
        PlainLists(rows, plain);
        floored += Seconds(start);
        ++runs;
    }
    state.counters["rows"] = 2.0 * n;
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["ratio"] = worked / floored;
    state.counters["target_ms"] = 500.0 * n / 5000;
}

void BM_ApplyPass(benchmark::State& state) {
    const int n = int(state.range(0));
    BuildModel(n);
    InstallCalls();
    auto w = std::make_unique<GPOSelect>();
    w->Load();
    // Half the ticks change on each pass, so the flags are written too.
    w->Selector_Click(1);
    double worked = 0, floored = 0;
    qint64 runs = 0, ticked = 0;
    std::vector<char> flags(GPOs.size());
    for (auto _ : state) {
        w->Selector_Click(runs % 2 == 0 ? 2 : 1);
        auto start = std::chrono::steady_clock::now();
        w->ApplyIt_Click();
        worked += Seconds(start);

        // The floor: the same flags written to the same GPOs by a plain loop.
        for (size_t g = 1; g < GPOs.size(); ++g) flags[g] = char(runs % 2);
        start = std::chrono::steady_clock::now();
        for (size_t g = 1; g < GPOs.size(); ++g)
            if (GPOs[g].Selected != (flags[g] != 0)) GPOs[g].Selected = flags[g] != 0;
        floored += Seconds(start);
        for (size_t g = 1; g < GPOs.size(); ++g) ticked += GPOs[g].Selected ? 1 : 0;
        ++runs;
    }
    benchmark::DoNotOptimize(ticked);
    state.counters["rows"] = 2.0 * n;
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["ratio"] = worked / floored;
    state.counters["target_ms"] = 50.0 * n / 5000;
}
}  // namespace

BENCHMARK(BM_OpenGpoList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyPass)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

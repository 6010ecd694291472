// The what-if windows on two generated data sets of N containers (chains up
// to 8 deep, the last one a site), 4N links and 0.4N distinct group names
// in the GPOs' allow and deny lists each:
// - the offering: the linked containers and sites of both data sets and
//   the groups of a deep machine and user choice with the site, as the
//   subject dialog asks for them (OfferedContainers, OfferedGroups), and the
//   subject dialog opened on that choice;
// - the Policies Applied window's display of E resultant entries.
// Floors from the same run: every link of both data sets read once with its
// fields copied, and the chains walked (offering); E rows of eight texts put
// into a list and sorted by name (display).
#include "BenchClock.h"
#include "ChainDomain.h"
#include "acquisition/GpoModel.h"
#include "platform/QtUi.h"
#include "platform/Ui.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPS_Select.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/ZZResPolSettings.h"
#include "runstate/ExtensionTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <array>
#include <chrono>
#include <vector>

namespace {

using benchclock::Clock;
using benchclock::Seconds;

using benchdomain::kDepth;

void Generate(qint32 containers) {
    const qint32 groups = std::max<qint32>(containers * 2 / 5, 1);
    benchdomain::GenerateChainDomain(
        containers, int(ExtDescriptor.size()) - 1,
        [groups](GPOEntry& gpo, qint32 g) {
            gpo.Allowlist = QStringLiteral("CORP\\Group %1;Authenticated User").arg(g % groups);
            gpo.Denylist = QStringLiteral("corp\\group %1").arg((g * 7) % groups);
        },
        false);
    for (auto& ds : RPSSelection)
        for (RPSSubject& s : ds) s = RPSSubject();
    RPSGroupNames.assign(1, QString());
    for (size_t ds = 0; ds <= 1; ++ds) {
        const qint32 deepest = FirstOU[ds] + containers - 1;
        for (size_t side = 0; side <= 1; ++side) {
            RPSSubject& s = RPSSelection[ds][side];
            s.Name = QStringLiteral("Ficticious");
            s.OUIndex = deepest - qint32(side);
            s.FirstGroup = qint32(RPSGroupNames.size()) - 1;
            for (int g = 0; g < 50; ++g) RPSGroupNames.push_back(QStringLiteral("CORP\\Group %1").arg(g * 13 % groups));
            s.GroupCount = 50;
        }
        RPSSelection[ds][2].OUIndex = FirstOU[ds] + containers;
    }
}

// Every link of both data sets read once, then the six chains walked.
double PlainOffering(std::vector<qint64>& out) {
    const auto start = Clock::now();
    out.clear();
    for (size_t r = 1; r < Connection.size(); ++r)
        out.push_back(qint64(Connection[r].OUSource) << 20 | Connection[r].GPOSource);
    for (size_t ds = 0; ds <= 1; ++ds)
        for (size_t k = 0; k <= 2; ++k)
            for (qint32 c = RPSSelection[ds][k].OUIndex, n = 0; c != 0 && n <= kDepth; c = OU[size_t(c)].Parent, ++n)
                out.push_back(OU[size_t(c)].name.size());
    benchmark::DoNotOptimize(out.data());
    return Seconds(start);
}

void BM_Offering(benchmark::State& state) {
    const qint32 containers = qint32(state.range(0));
    Generate(containers);
    std::vector<qint64> plain;
    double worked = 0, floored = 0;
    size_t offered = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        offered = 0;
        for (qint32 ds = 0; ds <= 1; ++ds) {
            const RpsDataSetOffer c = OfferedContainers(ds);
            const RpsGroupOffer g =
                OfferedGroups(ds, RPSSelection[size_t(ds)][0].OUIndex, RPSSelection[size_t(ds)][1].OUIndex,
                              RPSSelection[size_t(ds)][2].OUIndex);
            offered += c.Containers.size() + c.Sites.size() + size_t(g.Machine.size() + g.User.size());
        }
        const double t = Seconds(start);
        worked += t;
        floored += PlainOffering(plain);
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["links"] = double(NumConnection[0] + NumConnection[1]);
    state.counters["offered"] = double(offered);
    state.counters["figure_ms"] = worked / n * 1e3;
    state.counters["floor_ms"] = floored / n * 1e3;
}

void BM_OpenSubjectDialog(benchmark::State& state) {
    const qint32 containers = qint32(state.range(0));
    Generate(containers);
    std::vector<qint64> plain;
    double worked = 0, floored = 0;
    int items = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        RPS_Select dialog;
        items = dialog.Combo1[0]->count() + dialog.Combo1[2]->count();
        const double t = Seconds(start);
        worked += t;
        floored += PlainOffering(plain);
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["combo_items"] = items;
    state.counters["figure_ms"] = worked / n * 1e3;
    state.counters["floor_ms"] = floored / n * 1e3;
}

// E entries alternating data sets and sides, three in four applied.
void GenerateEntries(qint32 entries) {
    Generate(1000);
    RPSGPOs.assign(1, RPSGPOEntry());
    std::array<std::array<qint32, 2>, 2> order{};
    for (qint32 i = 1; i <= entries; ++i) {
        RPSGPOEntry e;
        e.DataSet = (i / 2) % 2;
        e.Class = i % 2;
        e.GPOSource = FirstGPO[size_t(e.DataSet)] + 1 + i % 1000;
        e.OUSource = FirstOU[size_t(e.DataSet)] + 1 + i % 1000;
        e.GPOName = GPOs[size_t(e.GPOSource)].name;
        if (i % 4 != 0) {
            e.Order = ++order[size_t(e.DataSet)][size_t(e.Class)];
            e.SortKey = QStringLiteral("%1").arg(e.Order, 5);
            e.Version = QStringLiteral(" 3");
        } else {
            e.Status = QStringLiteral("Blocked");
            e.Excluded = true;
        }
        RPSGPOs.push_back(e);
    }
    for (auto& byClass : RPSOrderIndex)
        for (auto& orders : byClass) orders.assign(RPSGPOs.size(), 0);
    for (size_t i = 1; i < RPSGPOs.size(); ++i)
        if (RPSGPOs[i].Order > 0)
            RPSOrderIndex[size_t(RPSGPOs[i].DataSet)][size_t(RPSGPOs[i].Class)][size_t(RPSGPOs[i].Order)] = qint32(i);
}

void BM_DoDisplay(benchmark::State& state) {
    const qint32 entries = qint32(state.range(0));
    Generate(1000);
    for (auto& ds : RPSSelection)
        for (RPSSubject& s : ds) s = RPSSubject();
    RPSGPOsUsed window;
    GenerateEntries(entries);
    QTreeWidget plain;
    plain.setColumnCount(8);
    double worked = 0, floored = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        window.DoDisplay();
        const double t = Seconds(start);
        worked += t;
        start = Clock::now();
        plain.clear();
        QList<QTreeWidgetItem*> rows;
        for (size_t i = 1; i < RPSGPOs.size(); ++i)
            rows << new QTreeWidgetItem(
                QStringList{RPSGPOs[i].GPOName, RPSGPOs[i].Version, "Mach", RPSGPOs[i].Status, " ", "OU", "1", " "});
        plain.addTopLevelItems(rows);
        plain.sortItems(0, Qt::AscendingOrder);
        floored += Seconds(start);
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = window.LinkedTo[0]->topLevelItemCount() + window.LinkedTo[1]->topLevelItemCount();
    state.counters["figure_ms"] = worked / n * 1e3;
    state.counters["floor_ms"] = floored / n * 1e3;
}
}  // namespace

BENCHMARK(BM_Offering)->Arg(1250)->Arg(2500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSubjectDialog)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DoDisplay)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir world;
    qputenv("OLTRANE_WORLD", world.path().toUtf8());
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    AddExtensionNames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The settings viewer's tree and compare marks for a pair of data sets of
// 200,000 settings each: the base view (tree only) and the compare view
// (key records, compare pass, tree). Both must grow linearly with the rows.
#include "acquisition/GpoModel.h"
#include "platform/QtUi.h"
#include "runstate/ExtensionTable.h"
#include "viewer/VarnekFrm.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <memory>

namespace {
constexpr int kSettingsPerGpo = 100;
constexpr int kLastExt = 45;

// gpos GPOs of kSettingsPerGpo rows, spread over about rows / 10 key paths
// of two to five levels; the alternate set is a copy with every 20th value changed.
void BuildPair(VarnekFrm& w, int gpos) {
    ExtDescriptor.assign(1, ExtDescriptorEntry{});
    for (int e = 1; e <= kLastExt; ++e) ExtDescriptor.push_back({QString(), QStringLiteral("Extension %1").arg(e)});
    CreateGpoModelArrays(kLastExt);
    const int keys = gpos * kSettingsPerGpo / 10;
    for (int g = 1; g <= gpos; ++g) {
        const qint32 index = AddGpoEntry();
        GPOs[size_t(index)].name = QStringLiteral("Policy %1").arg(g);
        GPOs[size_t(index)].Domain = QStringLiteral("CORP");
        GPOs[size_t(index)].Selected = true;
        for (int r = 0; r < kSettingsPerGpo; ++r) {
            const int n = (g * 7919 + r * 104729) % keys;
            SettingEntry s;
            s.GPOSource = index;
            s.UserMach = short(n % 2);
            s.Class = s.UserMach;
            s.ExtInt = short(1 + n % 8);
            QString path = QStringLiteral("Software\\Vendor%1").arg(n % 50);
            for (int level = 0; level < n % 4; ++level) path += QStringLiteral("\\Key%1").arg((n / (level + 3)) % 97);
            s.KeyPath = path + QStringLiteral("\\Leaf%1").arg(n);
            s.Name = QStringLiteral("Value%1").arg(r % 13);
            s.Type = QStringLiteral("REG_DWORD");
            s.Value = QString::number(g % 5);
            Settings.push_back(s);
        }
    }
    SetDataSetCounts(0);
    w.ResetSelectedGPOS(0);
    MainVarnekFrm = &w;
    w.CopyDataToAlt();
    for (qint32 i = FirstSettings[1] + 1; i <= FirstSettings[1] + NumSettings[1]; i += 20)
        Settings[size_t(i)].Value += QStringLiteral("x");
}

void View(VarnekFrm& w, bool compare) {
    w.ViewLoaded->setChecked(!compare);
    w.ViewAlt->setChecked(false);
    w.ViewBoth->setChecked(compare);
}

void BM_MainViewTree(benchmark::State& state) {
    auto w = std::make_unique<VarnekFrm>();
    BuildPair(*w, int(state.range(0)));
    View(*w, false);
    for (auto _ : state) w->ShowData();
    state.SetItemsProcessed(state.iterations() * NumSettings[0]);
}

void BM_CompareViewTreeAndMarks(benchmark::State& state) {
    auto w = std::make_unique<VarnekFrm>();
    BuildPair(*w, int(state.range(0)));
    View(*w, true);
    for (auto _ : state) w->ShowData();
    state.SetItemsProcessed(state.iterations() * (NumSettings[0] + NumSettings[1]));
    state.counters["records"] = double(w->KeyRecords().size() - 1);
}
}  // namespace

BENCHMARK(BM_MainViewTree)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompareViewTreeAndMarks)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

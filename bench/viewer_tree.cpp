// The settings viewer's tree and compare marks for a pair of data sets of
// up to 200,000 settings each: the base view (tree only) and the compare
// view (key records, compare pass, tree). Both must grow linearly with the
// rows. Beside each figure, its floor: the same tree's items made and shown
// without finding a node.
#include "acquisition/GpoModel.h"
#include "platform/QtUi.h"
#include "runstate/ExtensionTable.h"
#include "viewer/VarnekFrm.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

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

// The shape of the window's tree: each item's text and the index of its
// parent (-1 for a root), parents before their children.
struct Shape {
    QStringList texts;
    std::vector<int> parents;
};
Shape ShapeOf(QTreeWidget* tree) {
    Shape shape;
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.emplace_back(tree->topLevelItem(i), -1);
    while (!stack.empty()) {
        const auto [item, parent] = stack.back();
        stack.pop_back();
        const int index = int(shape.parents.size());
        shape.texts.append(item->text(0));
        shape.parents.push_back(parent);
        for (int c = item->childCount() - 1; c >= 0; --c) stack.emplace_back(item->child(c), index);
    }
    return shape;
}

// The floor: the same items made, joined and shown in a tree of their own
// and then cleared, as the window's tree is, without a lookup.
double FloorSeconds(const Shape& shape) {
    QTreeWidget tree;
    const auto from = std::chrono::steady_clock::now();
    std::vector<QTreeWidgetItem*> items(shape.parents.size());
    QList<QTreeWidgetItem*> roots;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i] = new QTreeWidgetItem(QStringList{shape.texts[qsizetype(i)]});
        if (shape.parents[i] < 0)
            roots.append(items[i]);
        else
            items[size_t(shape.parents[i])]->addChild(items[i]);
    }
    tree.addTopLevelItems(roots);
    tree.expandAll();
    tree.clear();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ShowData's time beside the floor of the tree it builds, in alternating rounds.
void MeasureView(benchmark::State& state, bool compare) {
    auto w = std::make_unique<VarnekFrm>();
    BuildPair(*w, int(state.range(0)));
    View(*w, compare);
    std::vector<double> view, floor;
    Shape shape;
    for (auto _ : state) {
        const auto from = std::chrono::steady_clock::now();
        w->ShowData();
        view.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
        state.SetIterationTime(view.back());
        if (shape.parents.empty()) shape = ShapeOf(w->RegTree);
        floor.push_back(FloorSeconds(shape));
    }
    const qint32 rows = compare ? NumSettings[0] + NumSettings[1] : NumSettings[0];
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows"] = double(rows);
    state.counters["nodes"] = double(shape.parents.size());
    state.counters["view_ms"] = 1e3 * Median(view);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(view) / Median(floor);
    if (compare) state.counters["records"] = double(w->KeyRecords().size() - 1);
}

void BM_MainViewTree(benchmark::State& state) { MeasureView(state, false); }
void BM_CompareViewTreeAndMarks(benchmark::State& state) { MeasureView(state, true); }

// 100 rows a GPO: the main view shows one set, the compare view both.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(500)->Arg(1000)->Arg(2000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}
}  // namespace

BENCHMARK(BM_MainViewTree)->Apply(Sizes);
BENCHMARK(BM_CompareViewTreeAndMarks)->Apply(Sizes);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

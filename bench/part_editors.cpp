// The drop-down list editors opened and saved on a part of 2,500 to 10,000
// selections: the single-key editor, and the multi-key editor with 10 keys.
// Floor, in the same iteration: the same rows put into plain tree widgets
// plus one hash pass over the first key's values. Both should grow
// linearly; the editors' check of the first key's values is one hash pass,
// where comparing every pair (BM_DropListPairwiseCheck, for comparison)
// grows with the square of the count.
#include "BenchClock.h"
#include "BenchWorld.h"
#include "WidgetBenchMain.h"
#include "foundation/OKGeneral.h"
#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Working record 1: count selections, each with a distinct value under
// every key (a string under the first, numbers under the others).
void DropListOf(int count, int keys) {
    ResetTemplateModel();
    ResetWorkingSet();
    WorkDropDownListParts.resize(2);
    DropDownListPart& p = WorkDropDownListParts[1];
    p.Text = QStringLiteral("Choose one:");
    p.ItemNames.assign(1, 0);
    for (int s = 1; s <= count; ++s) {
        qint32 index = 0;
        SetTemplateString(QStringLiteral("Selection %1").arg(s), index);
        p.ItemNames.push_back(index);
    }
    p.KeyList.assign(1, DropListKey{});
    for (int k = 1; k <= keys; ++k)
        p.KeyList.push_back({QStringLiteral("Software\\Policies\\Bench\\Key%1").arg(k), QStringLiteral("Value")});
    p.Items.assign(size_t(std::max(keys, 10)) + 1, std::vector<DropListItem>(size_t(count) + 1));
    for (int k = 1; k <= keys; ++k)
        for (int s = 1; s <= count; ++s)
            p.Items[size_t(k)][size_t(s)] = k == 1 ? DropListItem{TypeString, QStringLiteral("Value %1").arg(s)}
                                                   : DropListItem{TypeNumeric, QString::number(qint64(s) * k)};
    EditPartIndex = 1;
    DefaultRegKey = QStringLiteral("Software\\Policies\\Bench");
}

// The rows as plain items, and one hash pass over the first key's values.
double Floor(int keys) {
    const auto from = Clock::now();
    {
        const DropDownListPart& p = WorkDropDownListParts[1];
        QTreeWidget selections, values;
        QList<QTreeWidgetItem*> rows, cells;
        for (size_t s = 1; s < p.ItemNames.size(); ++s) {
            const DropListItem& c = p.Items[1][s];
            rows << new QTreeWidgetItem(
                QStringList{TemplateText(p.ItemNames[s]), QString(), ValueTypeNames[size_t(c.ValueType)], c.Value});
            if (keys > 1)
                cells << new QTreeWidgetItem(
                    QStringList{TemplateText(p.ItemNames[s]), ValueTypeNames[size_t(c.ValueType)], c.Value});
        }
        selections.addTopLevelItems(rows);
        values.addTopLevelItems(cells);
        QHash<QString, int> seen;
        seen.reserve(qsizetype(p.ItemNames.size()));
        for (size_t s = 1; s < p.ItemNames.size(); ++s) seen.insert(p.Items[1][s].Value.trimmed().toUpper(), int(s));
        benchmark::DoNotOptimize(seen.size());
        QCoreApplication::sendPostedEvents();
    }
    return Seconds(from);
}

template <class Editor>
void OpenAndSave(benchmark::State& state, int keys) {
    bench::World();
    const int count = int(state.range(0));
    std::vector<double> window, floor;
    for (auto _ : state) {
        DropListOf(count, keys);
        CancelFlag = VbTrue;
        const auto from = Clock::now();
        {
            Editor editor(nullptr);
            QCoreApplication::sendPostedEvents();
            editor.OkCmd_Click();
        }
        window.push_back(Seconds(from));
        state.SetIterationTime(window.back());
        if (CancelFlag != 0 || WorkDropDownListParts[1].PendingNames.size() != size_t(count) + 1)
            state.SkipWithError("the editor did not save every selection");
        floor.push_back(Floor(keys));
    }
    state.counters["selections"] = count;
    state.counters["window_ms"] = 1e3 * Median(window);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(window) / Median(floor);
}

void BM_DropListOpenAndSave(benchmark::State& state) { OpenAndSave<ZEditDropList>(state, 1); }
void BM_DropListMultiOpenAndSave(benchmark::State& state) { OpenAndSave<ZEditDropListMulti>(state, 10); }

// Every pair of selections compared, as the uniqueness check would without a hash.
void BM_DropListPairwiseCheck(benchmark::State& state) {
    const int count = int(state.range(0));
    DropListOf(count, 1);
    const auto& values = WorkDropDownListParts[1].Items[1];
    for (auto _ : state) {
        int clashes = 0;
        for (int i = 1; i < count; ++i)
            for (int j = i + 1; j <= count; ++j)
                if (values[size_t(i)].ValueType == values[size_t(j)].ValueType &&
                    values[size_t(i)].Value.trimmed().compare(values[size_t(j)].Value.trimmed(), Qt::CaseInsensitive) ==
                        0)
                    ++clashes;
        benchmark::DoNotOptimize(clashes);
    }
    state.counters["selections"] = count;
}
}  // namespace

BENCHMARK(BM_DropListOpenAndSave)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropListMultiOpenAndSave)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropListPairwiseCheck)->Arg(2500)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

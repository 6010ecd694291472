// The duplicate-key check of the audits over generated managed keys: 25k,
// 50k and 100k entries of one class, every key written by three policies
// (two set the value, one deletes it), a tenth of the names dotted, beside
// its floor: one pass that puts every entry's compared fields (the key and
// the value name upper-cased, the class) into a hash (goal 3x). The sizes
// show that the check grows linearly.
#include "BenchClock.h"
#include "editor/AuditErrors.h"
#include "templatemodel/PolicyState.h"

#include "WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QSet>

namespace {

using benchclock::Clock;
using benchclock::Seconds;

void MakeEntries(int count) {
    ManagedKeyPaths.assign(1, ManagedKey());
    ManagedKeyPaths.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        const int value = i / 3;
        ManagedKey k;
        k.Key = QStringLiteral("Software\\Policies\\Morvit\\Area%1\\Key%2").arg(value % 100).arg(value);
        const QString name =
            value % 10 == 0 ? QStringLiteral("Value.%1").arg(value) : QStringLiteral("Value%1").arg(value);
        k.ValueName = i % 3 == 2 ? QStringLiteral("**del.") + name : name;
        k.Class = QStringLiteral("Machine");
        k.Policy = i + 1;
        ManagedKeyPaths.push_back(std::move(k));
    }
}

void BM_DuplicateCheck(benchmark::State& state) {
    MakeEntries(int(state.range(0)));
    double floored = 0, worked = 0;
    size_t pairs = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        QHash<QString, int> fields;
        fields.reserve(qsizetype(ManagedKeyPaths.size()));
        for (size_t i = 1; i < ManagedKeyPaths.size(); ++i)
            fields.insert(ManagedKeyPaths[i].Key.toUpper() + QChar(0) + ManagedKeyPaths[i].Class + QChar(0) +
                              ManagedKeyPaths[i].ValueName.toUpper(),
                          int(i));
        benchmark::DoNotOptimize(fields.size());
        floored += Seconds(start);

        start = Clock::now();
        QSet<DuplicateRowId> taken;
        pairs = FindDuplicatePairs(taken).size();
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["entries"] = double(ManagedKeyPaths.size() - 1);
    state.counters["pairs"] = double(pairs);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["check_ms"] = worked / n * 1e3;
    state.counters["ratio"] = worked / floored;
}

BENCHMARK(BM_DuplicateCheck)->Arg(25000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

// The resultant GPO list on two generated data sets of N containers
// (chains up to 8 deep), N GPOs and 4N links each: the whole list for a
// computer and a user in the deepest containers with a site
// (BuildResultantGPOList), and the links-only walk of every container in
// turn, as the OU information boxes ask for it (CollectOUChainLinks, mode 1).
// Beside each figure, a floor from the same run on the same model: the
// same chains walked with plain calls, each link's fields copied into a
// plain array, with the links grouped by container beforehand.
#include "BenchClock.h"
#include "ChainDomain.h"
#include "acquisition/GpoModel.h"
#include "rsop/ZZResPolSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using benchclock::Clock;
using benchclock::Seconds;

using benchdomain::kDepth;

void Generate(qint32 containers) {
    benchdomain::GenerateChainDomain(
        containers, 45,
        [](GPOEntry& gpo, qint32 g) {
            gpo.Allowlist = QStringLiteral("Authenticated User");
            gpo.Denylist = g % 7 == 0 ? QStringLiteral("CORP\\Staff") : QString();
        },
        true);
}

// The floor: each chain walked and its links' fields copied, from links
// grouped by container once.
struct PlainChains {
    std::vector<std::vector<qint32>> byContainer;
    std::vector<qint64> out;
    PlainChains() {
        byContainer.assign(OU.size(), {});
        for (size_t r = 1; r < Connection.size(); ++r) byContainer[size_t(Connection[r].OUSource)].push_back(qint32(r));
    }
    void Walk(qint32 c, qint32 site) {
        for (int steps = 0; c != 0 && steps <= kDepth; ++steps) {
            for (qint32 r : byContainer[size_t(c)])
                out.push_back(qint64(Connection[size_t(r)].GPOSource) << 8 | Connection[size_t(r)].LinkOptions);
            c = OU[size_t(c)].Parent;
        }
        if (site != 0)
            for (qint32 r : byContainer[size_t(site)]) out.push_back(Connection[size_t(r)].GPOSource);
    }
};

void Report(benchmark::State& state, double worked, double floored, qint32 containers) {
    const double n = double(state.iterations());
    state.counters["containers"] = containers;
    state.counters["links"] = double(NumConnection[0] + NumConnection[1]);
    state.counters["entries"] = double(RPSGPOs.size() - 1);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["ratio"] = worked / floored;
}

void BM_BuildResultantGPOList(benchmark::State& state) {
    const qint32 containers = qint32(state.range(0));
    Generate(containers);
    RPSGroupNames = {QString(), QStringLiteral("CORP\\PC1"), QStringLiteral("CORP\\Staff")};
    RPSSelectionRecords selection;
    for (int ds = 0; ds <= 1; ++ds) {
        const qint32 deepest = FirstOU[size_t(ds)] + containers - 1;
        for (int kind = 0; kind <= 1; ++kind) {
            selection[size_t(ds)][size_t(kind)].Name = QStringLiteral("PC1");
            selection[size_t(ds)][size_t(kind)].OUIndex = deepest - kind;
            selection[size_t(ds)][size_t(kind)].GroupCount = 2;
        }
        selection[size_t(ds)][2].OUIndex = FirstOU[size_t(ds)] + containers;
    }
    PlainChains plain;
    double worked = 0, floored = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        BuildResultantGPOList(selection);
        const double t = Seconds(start);
        worked += t;
        start = Clock::now();
        plain.out.clear();
        for (int ds = 0; ds <= 1; ++ds)
            for (int kind = 0; kind <= 1; ++kind)
                plain.Walk(selection[size_t(ds)][size_t(kind)].OUIndex, selection[size_t(ds)][2].OUIndex);
        benchmark::DoNotOptimize(plain.out.data());
        floored += Seconds(start);
        state.SetIterationTime(t);
    }
    Report(state, worked, floored, containers);
}

void BM_CollectOUChainLinksEveryContainer(benchmark::State& state) {
    const qint32 containers = qint32(state.range(0));
    Generate(containers);
    RPSSubject subject;
    PlainChains plain;
    const qint32 site = FirstOU[0] + containers;
    double worked = 0, floored = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (qint32 c = FirstOU[0] + 1; c <= FirstOU[0] + containers; ++c) {
            RPSGPOs.assign(1, RPSGPOEntry{});
            qint32 counter = 0, loopback = 0;
            CollectOUChainLinks(c, 0, 1, subject, counter, site, loopback);
        }
        const double t = Seconds(start);
        worked += t;
        start = Clock::now();
        for (qint32 c = FirstOU[0] + 1; c <= FirstOU[0] + containers; ++c) {
            plain.out.clear();
            plain.Walk(c, site);
            benchmark::DoNotOptimize(plain.out.data());
        }
        floored += Seconds(start);
        state.SetIterationTime(t);
    }
    Report(state, worked, floored, containers);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1250, 2500, 5000}) b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
}  // namespace

BENCHMARK(BM_BuildResultantGPOList)->Apply(Sizes);
BENCHMARK(BM_CollectOUChainLinksEveryContainer)->Apply(Sizes)->Iterations(3);
BENCHMARK_MAIN();

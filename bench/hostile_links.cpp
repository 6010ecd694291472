// Hostile link data: one container's gPLink of a quarter, one and four
// megabytes (well-formed entries, and "]" alone, whose paths run to the end
// of the text), and LinkInfo.Txt files whose containers chain each to the
// one before. Each case prints its time per iteration beside a floor
// measured in the same run on the same input (one plain pass over the gPLink
// text, reading and splitting the file's bytes), their ratio and the time
// per input byte, which stays flat while the input grows.
#include "BenchWorld.h"

#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "foundation/sid.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {
using bench::World;

const QString kGuid = QStringLiteral("{AAAAAAAA-0000-4000-8000-00000000000A}");

QString Link(const QString& guid, int options) {
    return QStringLiteral("[LDAP://cn=") + guid + QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example;") +
           QString::number(options) + QLatin1Char(']');
}

// An empty data set 0 holding one GPO, the one the links name.
void OneGpoModel() {
    CreateGpoModelArrays(45);
    SidNameCache.resize(1);
    MoveOtherDataSetToFront(0);
    GPOEntry& gpo = GPOs[size_t(AddGpoEntry())];
    gpo.Domain = QStringLiteral("CORP");
    gpo.GUID = kGuid;
    gpo.ADsPath = QStringLiteral("LDAP://dc1.corp.example/CN=") + kGuid +
                  QStringLiteral(",CN=Policies,CN=System,DC=corp,DC=example");
}

// Work and floor timed per iteration, with the time per input byte.
template <typename Work, typename Floor>
void Measure(benchmark::State& state, double bytes, Work work, Floor floor) {
    const bench::Timed t = bench::Measure(state, floor, work);
    state.counters["bytes"] = bytes;
    state.counters["ns_per_byte"] = t.work / double(state.iterations()) / bytes * 1e9;
}

// One OU whose gPLink is the given text; the links interpreted once per iteration.
void InterpretOne(benchmark::State& state, const QString& gplink) {
    OneGpoModel();
    OUEntry ou;
    ou.Domain = QStringLiteral("CORP");
    ou.ADsPath = QStringLiteral("x/OU=A");
    ou.name = QStringLiteral("A");
    ou.GPLink = gplink;
    OU.push_back(ou);
    NumOU[0] = 1;
    qsizetype opens = 0;
    Measure(
        state, double(gplink.size()) * 2,
        [] {
            Connection.resize(1);
            InterpretLinks(0);
        },
        [&] { opens = QStringView(gplink).count(QLatin1Char('[')) + QStringView(gplink).count(QLatin1Char(']')); });
    benchmark::DoNotOptimize(opens);
    state.counters["links"] = double(NumConnection[0]);
}

void BM_GpLinkEntries(benchmark::State& state) {
    QString gplink;
    while (gplink.size() * 2 < state.range(0)) gplink += Link(kGuid, int(gplink.size() % 4));
    InterpretOne(state, gplink);
}

void BM_GpLinkClosingBrackets(benchmark::State& state) {
    InterpretOne(state, QString(qsizetype(state.range(0) / 2), QLatin1Char(']')));
}

// LinkInfo.Txt: a root, a top-level OU and a chain of containers below it,
// each the parent of the next, the last one linked.
void BM_ParentChainFile(benchmark::State& state) {
    const int chain = int(state.range(0));
    QByteArray text = "ADSPath \tGPLink\tGPOptions\tDomain\r\n[Domain]\t\t 0\t 0\tCORP\r\nx/OU=Top\t\t 0\t 1\tCORP\r\n";
    for (int i = 0; i < chain; ++i)
        text += "x/OU=Deep,OU=Top\t" + (i == chain - 1 ? Link(kGuid, 2).toLatin1() : QByteArray()) + "\t 0\t " +
                QByteArray::number(i + 2) + "\tCORP\r\n";
    const QString folder = World().dir.path() + QStringLiteral("/chain%1").arg(chain);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/LinkInfo.Txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("cannot write LinkInfo.Txt");
        return;
    }
    file.close();
    qsizetype lines = 0;
    Measure(
        state, double(text.size()),
        [&] {
            OneGpoModel();
            LoadLinksFromFolder(0, folder);
        },
        [&] {
            QFile in(folder + QStringLiteral("/LinkInfo.Txt"));
            if (in.open(QIODevice::ReadOnly))
                lines = QString::fromLatin1(in.readAll()).split(QStringLiteral("\r\n")).size();
        });
    benchmark::DoNotOptimize(lines);
    state.counters["links"] = double(NumConnection[0]);
}
}  // namespace

// Three sizes, each four times the one before, timed per iteration.
void Sizes(benchmark::internal::Benchmark* b, int smallest) {
    b->Arg(smallest)
        ->Arg(smallest * 4)
        ->Arg(smallest * 16)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}
BENCHMARK(BM_GpLinkEntries)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, 1 << 18); });
BENCHMARK(BM_GpLinkClosingBrackets)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, 1 << 18); });
BENCHMARK(BM_ParentChainFile)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, 25000); });
BENCHMARK_MAIN();

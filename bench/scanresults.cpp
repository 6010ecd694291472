// The processing of full-scan answers of a big domain: n answers of 30 GPO
// lines each stored by ProcessNew, with 20,000 workstations in the list the
// scan started from and 5,000 GPOs in data set 0, so each answer finds its
// row and each GPO line its GPO. Beside the figure: its floor, the same
// answers cut into lines and fields without storing anything, and the worst
// time of one tick's share of answers (36 scanners of 7 machines each).
#include "scanning/ScanResults.h"
#include "BenchClock.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "platform/PlatformState.h"
#include "runstate/ExtensionTable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

// Times how fast prepared scan answers are cut into lines and stored against a large workstation
// list and GPO table. Domain fills the program's global tables and builds the answers so that
// names and GUIDs in them match entries there. BM_ProcessNew then feeds them through
// SplitIntoLineBuffer and ProcessNew in that order, clearing the stored results before each
// iteration. A second pass that merely splits the same text gives the floor.
constexpr int kRowsInList = 20000;
constexpr int kGpos = 5000;
constexpr int kGpoLines = 30;
// One tick's share is 252 answers, so 2,000 answers make seven full ticks and a last one of 236.
constexpr int kTickAnswers = 36 * 7;
const QString kCse = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");

// The number becomes the first eight hex digits: 5000 gives
// {00001388-0000-4000-8000-000000000000}. Table and answers both use this function, which is what
// makes them match.
QString Guid(int g) { return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(g, 8, 16, QLatin1Char('0')); }

// Gives the scan code its list without a window. List 0 is the scanned one and holds indexes into
// Workstations; other lists report no rows.
class ListOfRows : public ScanListAccess {
public:
    std::vector<qint32> rows;
    short ScanIndex() const override { return 0; }
    int RowCount(short list) const override { return list == 0 ? int(rows.size()) : 0; }
    qint32 RowData(short, int row) const override { return rows[size_t(row)]; }
};

// Registers the address of its own lists member, so an instance must stay where it was built and
// outlive the calls to ProcessNew.
struct Domain {
    QTemporaryDir dir;
    ListOfRows lists;
    std::vector<QString> names, answers;

    explicit Domain(int n) {
        qputenv("OLTRANE_WORLD", QFile::encodeName(dir.path() + "/world"));
        qputenv("TEMP", QFile::encodeName(dir.path()));
        ResetPlatformState();
        // Slot 0 of the tables is a placeholder, which puts CORP at index 1, the value the
        // workstations carry in DomainIndex.
        DomainInfo.assign(1, DomainEntry());
        DomainEntry e;
        e.Domain = QStringLiteral("CORP");
        e.DNSName = QStringLiteral("corp.example");
        DomainInfo.push_back(e);
        ExtDescriptor.assign(1, ExtDescriptorEntry());
        ExtDescriptor.push_back({QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}"), QStringLiteral("Security")});
        ExtDescriptor.push_back({kCse, QStringLiteral("Admin Template")});
        CreateGpoModelArrays(10);
        for (int g = 1; g <= kGpos; ++g) {
            const qint32 x = AddGpoEntry();
            GPOs[size_t(x)].Domain = QStringLiteral("CORP");
            GPOs[size_t(x)].GUID = Guid(g);
        }
        NumGPO[0] = kGpos;
        Workstations.assign(1, Workstation());
        for (int i = 1; i <= kRowsInList; ++i) {
            Workstation w;
            w.Name = QStringLiteral("PC%1").arg(i, 5, 10, QLatin1Char('0'));
            w.DomainIndex = 1;
            w.Online = true;
            Workstations.push_back(w);
            // Row 0 of the list holds 1, since the workstations start behind the placeholder.
            lists.rows.push_back(i);
        }
        DomainScanFlags.assign(2, DomainScanFlag());
        ScanLists.Register(&lists);
        // Answers for machines spread over the whole list, each with its own GPOs.
        for (int a = 0; a < n; ++a) {
            // 7919 and 20,000 share no factor, so up to 20,000 answers hit different workstations:
            // a = 0 gives PC00001, a = 1 gives PC07920, a = 3 gives PC03758.
            const int pc = int((qint64(a) * 7919) % kRowsInList) + 1;
            names.push_back(QStringLiteral("PC%1.CORP.EXAMPLE").arg(pc, 5, 10, QLatin1Char('0')));
            QStringList lines{QStringLiteral("USERNAME=user%1").arg(a % 500), QStringLiteral("USERDOMAIN=CORP"),
                              QStringLiteral("VERSION=10.0.19045 Windows 10 Enterprise"), QStringLiteral("LOOPBACK=0")};
            for (int l = 0; l < kGpoLines; ++l) {
                // Stays within 1 to 5,000, so the GPO exists in the table. The l term reaches at
                // most 493, which keeps the 30 GPOs of one answer distinct. For a = 1 and l = 2
                // the result is 66.
                const int g = (a * 31 + l * 17) % kGpos + 1;
                // Eight tab-separated fields. Multiplying by 65537 puts the same number in the
                // upper and lower 16 bits: g = 4 gives 262148, or 0x00040004.
                lines << QStringList{kCse,
                                     QStringLiteral("Policy %1").arg(g),
                                     Guid(g),
                                     QStringLiteral("OU=Unit%1,DC=corp,DC=example").arg(l),
                                     QString::number(l % 2),
                                     QString::number(l + 1),
                                     QString::number(65537 * (g % 9)),
                                     QStringLiteral("\\\\corp.example\\SysVol\\corp.example\\Policies\\") + Guid(g)}
                             .join(QLatin1Char('\t'));
            }
            answers.push_back(lines.join(QLatin1Char('\r')));
        }
    }
    // Runs before lists is destroyed, so the registry never keeps a pointer to a dead object.
    ~Domain() { ScanLists.Withdraw(&lists); }
};

void BM_ProcessNew(benchmark::State& state) {
    Domain domain(int(state.range(0)));
    const size_t n = domain.answers.size();
    double worked = 0, floored = 0, worstTick = 0;
    qint64 runs = 0;
    qint64 found = 0;
    for (auto _ : state) {
        // Drops the previous iteration's entries but keeps slot 0, so growth does not pile up and
        // gpo_rows describes a single iteration.
        ScannedGPOs.assign(1, AppliedGPO());
        BuildScanRequests();  // a new run: the lookups are made again
        auto start = Clock::now();
        auto tick = start;
        for (size_t a = 0; a < n; ++a) {
            // ProcessNew is handed just the machine name and takes the text from the line buffer,
            // so the split must come first.
            SplitIntoLineBuffer(domain.answers[a]);
            ProcessNew(domain.names[a]);
            // The second condition closes the last, shorter tick, which would otherwise go
            // unmeasured.
            if ((a + 1) % kTickAnswers == 0 || a + 1 == n) {
                worstTick = std::max(worstTick, Seconds(tick));
                tick = Clock::now();
            }
        }
        worked += Seconds(start);
        found = 0;
        // An index above 0 means the entry was tied to a GPO of the table. The count runs after
        // the clock has been read.
        for (size_t g = 1; g < ScannedGPOs.size(); ++g) found += ScannedGPOs[g].GPOIndex > 0 ? 1 : 0;
        start = Clock::now();
        qint64 fields = 0;
        for (size_t a = 0; a < n; ++a)
            for (const QString& line : domain.answers[a].split(QLatin1Char('\r')))
                fields += line.split(QLatin1Char('\t')).size();
        benchmark::DoNotOptimize(fields);
        floored += Seconds(start);
        ++runs;
    }
    state.counters["answers"] = double(n);
    state.counters["gpo_rows"] = double(ScannedGPOs.size() - 1);
    state.counters["gpos_found"] = double(found);
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    // The worst tick over all iterations, not a mean like the two figures above.
    state.counters["worst_tick_ms"] = worstTick * 1e3;
    state.counters["target_ms"] = n >= 20000 ? 2000 : 250;
}
}  // namespace

// Without manual time the library's own column includes the floor pass and setup in the loop;
// figure_ms is the storing alone.
BENCHMARK(BM_ProcessNew)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Saving and loading snapshot folders of large domains: 1,000, 2,500 and
// 5,000 GPOs of 100 settings each, 2,000 containers and 10,000 links. Each
// case prints its floor measured in the same iterations, the ratio, and the
// resident memory's peak over the files' size; both must grow linearly.
#include "BenchWorld.h"
#include "PlainFloors.h"

#include "acquisition/GpoAnalysis.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "acquisition/Snapshot.h"
#include "app/Wiring.h"
#include "foundation/sid.h"
#include "platform/Wiring.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int kSettingsPerGpo = 100;
constexpr int kContainers = 2000;
constexpr int kLinks = 10000;

using bench::Guid;

// Data set 0 laid out as a live load leaves it, in the benchmarks' world.
void BuildModel(int gpos) {
    bench::ReaderWorld();
    CreateGpoModelArrays(45);
    SidNameCache.resize(1);
    MoveOtherDataSetToFront(0);
    for (int g = 1; g <= gpos; ++g) {
        const qint32 index = AddGpoEntry();
        GPOEntry& gpo = GPOs[size_t(index)];
        gpo.Domain = QStringLiteral("CORP");
        gpo.GUID = Guid(g);
        gpo.name = QStringLiteral("Policy %1 caf\u00e9").arg(g);
        gpo.ADsPath = QStringLiteral("LDAP://dc1.corp.example/CN=") + gpo.GUID +
                      QStringLiteral(",CN=Policies,CN=System,DC=corp,DC=example");
        gpo.RootDirectory = QStringLiteral("\\\\dc1\\Sysvol\\corp.example\\Policies\\");
        gpo.VersionNumber = gpo.RevisionNumber = (g % 7 << 16) | (g % 11);
        gpo.WhenChanged = 46005.5 + g;
        gpo.WhenCreated = 45000.25;
        gpo.Allowlist = QStringLiteral("Authenticated User");
        gpo.Selected = true;
        // 60 Machine and 30 User administrative-template rows, 10 security rows.
        constexpr int blocks[][3] = {{0, 4, 10}, {0, 8, 60}, {1, 8, 30}};
        static_assert(blocks[0][2] + blocks[1][2] + blocks[2][2] == kSettingsPerGpo);
        for (int s = 0; s <= 1; ++s)
            for (int e = 1; e <= LastExtIndex; ++e) {
                ExtRange& cell = GPOs[size_t(index)].ExtSettings[size_t(s)][size_t(e)];
                cell.First = qint32(Settings.size()) - 1;
                for (const auto& b : blocks) {
                    if (b[0] != s || b[1] != e) continue;
                    cell.Listed = true;
                    for (int r = 0; r < b[2]; ++r) {
                        SettingEntry row;
                        row.GPOSource = index;
                        row.UserMach = short(s);
                        row.ExtInt = short(e);
                        row.Class = e == 4 ? 2 : s;
                        row.KeyPath = QStringLiteral("Software\\Policies\\Bench\\Area%1").arg(r % 13);
                        row.Name = QStringLiteral("Value%1").arg(r);
                        row.Type = QStringLiteral("REG_SZ");
                        row.Value = r % 17 == 0 ? QStringLiteral("line one\r\nline two")
                                                : QStringLiteral("Setting %1").arg(g * 100 + r);
                        Settings.push_back(row);
                        ++cell.Count;
                    }
                }
            }
        gpo.HasSettings = gpo.HasMachineSettings = gpo.HasUserSettings = true;
    }

    // A root, the two default containers, top-level OUs with nested ones below.
    auto add = [](const QString& path, const QString& name, qint32 parent, qint32 options) {
        OUEntry ou;
        ou.Domain = QStringLiteral("CORP");
        ou.ADsPath = path;
        ou.name = name;
        ou.Parent = parent;
        ou.GPOptions = options;
        OU.push_back(ou);
        return qint32(OU.size()) - 1;
    };
    const qint32 root = add(QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), 0, 0);
    add(QStringLiteral("CN=Computers"), QStringLiteral("Computers"), root, 0);
    add(QStringLiteral("CN=USERS"), QStringLiteral("User"), root, 0);
    qint32 top = 0;
    for (int i = 0; qint32(OU.size()) - 1 < kContainers; ++i) {
        if (i % 4 == 0)
            top = add(QStringLiteral("dc1.corp.example/OU=T%1").arg(i), QStringLiteral("T%1").arg(i), root, 0);
        else
            add(QStringLiteral("dc1.corp.example/OU=C%1,OU=T%2").arg(i).arg(i - i % 4),
                QStringLiteral("T%1\\C%2").arg(i - i % 4).arg(i), top, i % 9 == 0 ? 1 : 0);
    }
    // 10,000 links spread over the containers, some to GPOs that are not loaded.
    for (int l = 0; l < kLinks; ++l) {
        OUEntry& ou = OU[size_t(1 + l % kContainers)];
        const int g = l % 23 == 0 ? gpos + 1 + l : 1 + (l * 7919) % gpos;
        ou.GPLink += QStringLiteral("[LDAP://cn=") + Guid(g) +
                     QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example;") + QString::number(l % 3) +
                     QLatin1Char(']');
    }
    NumOU[0] = qint32(OU.size()) - 1;
    InterpretLinks(0);
    SetDataSetCounts(0);
    for (int i = 1; i <= 200; ++i)
        SidNameCache.Add(QStringLiteral("*S-1-5-21-1-2-3-%1").arg(1000 + i), QStringLiteral("CORP\\user%1").arg(i));
}

QString Folder(int gpos) {
    const QString folder = bench::World().dir.path() + QStringLiteral("/snap%1").arg(gpos);
    QDir().mkpath(folder);
    return folder;
}

// The files of a snapshot folder with their sizes.
std::vector<std::pair<QString, qint64>> SnapshotFiles(const QString& folder) {
    std::vector<std::pair<QString, qint64>> files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        files.emplace_back(f.absoluteFilePath(), f.size());
    return files;
}

qint64 TotalBytes(const std::vector<std::pair<QString, qint64>>& files) {
    qint64 total = 0;
    for (const auto& f : files) total += f.second;
    return total;
}

// The counters every case gives beside the timer's.
void Report(benchmark::State& state, qint64 fileBytes, qint64 peak) {
    state.counters["gpos"] = double(NumGPO[0]);
    state.counters["settings"] = double(NumSettings[0]);
    state.counters["links"] = double(NumConnection[0]);
    state.counters["MB"] = double(fileBytes) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_per_file"] = double(peak) / double(fileBytes);
}

// The save; floor: as many bytes as each file holds written to a temporary
// file of the folder and renamed into place, as the save writes its files.
void BM_SnapshotSave(benchmark::State& state) {
    const int gpos = int(state.range(0));
    BuildModel(gpos);
    const QString folder = Folder(gpos);
    if (!StoreSnapshot(folder + QLatin1Char('/'), 0)) state.SkipWithError("snapshot not saved");
    const auto files = SnapshotFiles(folder);
    const QString floorFolder = folder + QStringLiteral("/floor");
    QDir().mkpath(floorFolder);
    std::vector<QByteArray> contents;
    for (const auto& f : files) contents.emplace_back(f.second, 'x');
    qint64 before = 0, peak = 0;
    bench::Measure(
        state,
        [&] {
            for (size_t i = 0; i < files.size(); ++i) {
                QSaveFile out(floorFolder + QLatin1Char('/') + QFileInfo(files[i].first).fileName());
                if (!out.open(QIODevice::WriteOnly) || out.write(contents[i]) != contents[i].size() || !out.commit())
                    state.SkipWithError("floor not written");
            }
        },
        [&] {
            if (!StoreSnapshot(folder + QLatin1Char('/'), 0)) state.SkipWithError("snapshot not saved");
            peak = std::max(peak, bench::StatusBytes("VmHWM:") - before);
        },
        [&] {
            bench::ResetPeak();
            before = bench::StatusBytes("VmRSS:");
        });
    Report(state, TotalBytes(files), peak);
}

// The load (then the analysis, timed apart); floor: the snapshot's files read
// whole and cut into lines and tab-separated fields, each field a string
// (PlainFloors.h).
void BM_SnapshotLoad(benchmark::State& state) {
    const int gpos = int(state.range(0));
    BuildModel(gpos);
    const QString folder = Folder(gpos);
    if (!StoreSnapshot(folder + QLatin1Char('/'), 0)) state.SkipWithError("snapshot not saved");
    const auto files = SnapshotFiles(folder);
    qint64 before = 0, peak = 0, lines = 0;
    double analysis = 0;
    int analysed = 0;
    bool loaded = false;
    // The rows pass through the security translation, as in the program.
    InstallReaderWiring();
    bench::Measure(
        state,
        [&] {
            lines = 0;
            std::vector<QString> fields;
            for (const auto& f : files) lines += plainfloor::FieldRows(f.first, fields);
            benchmark::DoNotOptimize(fields.data());
        },
        [&] {
            LoadSnapshotFolder(0, folder);
            peak = std::max(peak, bench::StatusBytes("VmHWM:") - before);
        },
        [&] {
            // The model the last iteration loaded is analysed, then goes.
            if (loaded) {
                const auto start = bench::Clock::now();
                benchmark::DoNotOptimize(AnalyseGpoFindings(0).size());
                analysis += bench::Seconds(start);
                ++analysed;
            }
            loaded = true;
            CreateGpoModelArrays(45);
            SidNameCache.resize(1);
            bench::ResetPeak();
            before = bench::StatusBytes("VmRSS:");
        });
    ResetWiring();
    // Every settings row is a line of the floor's.
    if (lines < NumSettings[0]) state.SkipWithError("floor read short");
    Report(state, TotalBytes(files), peak);
    state.counters["floor_lines"] = double(lines);
    state.counters["analysis_ms"] = analysed > 0 ? analysis / analysed * 1e3 : 0;
}
}  // namespace

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(2500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}
BENCHMARK(BM_SnapshotSave)->Apply(Sizes);
BENCHMARK(BM_SnapshotLoad)->Apply(Sizes);
BENCHMARK_MAIN();

// The workstation results of a big domain: LoadPCDATA of three domains of n
// workstations with 30 GPO rows each, merged with n online names per domain
// from the world's Net.exe; the directory's 70,000 computers inserted into
// that; and the results list refreshed with "Non Current Versions" against
// 5,000 GPOs. Each figure prints beside its floor, measured in the same run:
// the same files read and cut into lines and tab-separated fields, each a
// string (PlainFloors.h), the sort of the
// computers' names, and the same rows added to plain lists.
#include "scanning/Workstations.h"
#include "BenchClock.h"
#include "PlainFloors.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/QtUi.h"
#include "platform/Text.h"
#include "scanning/GrpPol.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

constexpr int kRows = 30;
// The row generator and data set 0 both number GPOs from 1 to kGpos, so each GUID written in a
// results row also belongs to an entry in GPOs.
constexpr int kGpos = 5000;
const char* const kShort[3] = {"CORP", "SALES", "LAB"};
const char* const kDns[3] = {"corp.example", "sales.example", "lab.example"};

// Puts g in the first group as eight zero-padded hex digits: 255 gives
// {000000ff-0000-4000-8000-000000000000}. Rows and GPO entries both build their GUIDs here, which
// keeps the texts equal.
QString Guid(int g) { return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(g, 8, 16, QLatin1Char('0')); }

// A world with the three domains, their results files and net view's lists.
struct World {
    // Removes the whole tree when destroyed. The environment and PCFilePath point into it, so a
    // World has to outlive every load made from it.
    QTemporaryDir dir;
    QString folder;
    QStringList files;
    int n = 0;

    // Fills process-wide globals and environment variables as well as its own members, so use one
    // World at a time.
    explicit World(int perDomain) : n(perDomain) {
        qputenv("OLTRANE_WORLD", QFile::encodeName(dir.path() + "/world"));
        qputenv("TEMP", QFile::encodeName(dir.path() + "/temp"));
        QDir().mkpath(dir.path() + "/temp");
        ResetPlatformState();
        // Entry 0 is a placeholder; the three domains take indexes 1 to 3.
        DomainInfo.assign(1, DomainEntry());
        for (int d = 0; d < 3; ++d) {
            DomainEntry e;
            e.Domain = QString::fromLatin1(kShort[d]);
            e.DNSName = QString::fromLatin1(kDns[d]);
            e.DomainStructure = DomainStructureFor(e.DNSName);
            DomainInfo.push_back(e);
        }
        folder = dir.path() + "/results";
        QDir().mkpath(folder);
        PCFilePath = folder + "/Varnek.TXT";
        PCFileFolder = folder;
        // This file is flushed and closed when the constructor returns, and the ones opened in the
        // loop at the end of their pass, so all are complete before LoadPCDATA can read them.
        QFile settings(PCFilePath);
        settings.open(QIODevice::WriteOnly);
        settings.write("[PC INCLUDE\r\n*\r\n[PC Exclude\r\n[DOMAIN EXCLUDES\r\n");
        files << PCFilePath;
        QString script = QStringLiteral("#!/bin/sh\ncase \"$2\" in\n");
        for (int d = 0; d < 3; ++d) {
            // Results of every other machine, written in no order; net view
            // names every machine, half of them also in the file.
            const QString path = folder + "/" + QString::fromLatin1(kDns[d]);
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            QByteArray block;
            for (int i = 0; i < n; ++i) {
                // 7919 shares no factor with 2n at the sizes registered below, so the n names
                // differ. 2n is even, so m is odd or even as i is: with n = 5000, i = 2 gives
                // PC5838. The even half are the machines net view also lists, which leaves 1.5n
                // distinct names per domain.
                const int m = int((qint64(i) * 7919) % (2 * n));
                block.clear();
                block += "[PC" + QByteArray::number(m) + "\r\nScan Time = 46000.25 \r\nDomain =" + kShort[d] +
                         "\r\nUserName =user" + QByteArray::number(i % 500) + "\r\nUserDomain =" + kShort[d] +
                         "\r\nWinVersion =10.0\r\nLoopBack = 0 \r\n";
                for (int r = 0; r < kRows; ++r) {
                    // Stays within 1 to kGpos, and the 30 rows of a machine never repeat a GPO
                    // because r * 17 is at most 493. For i = 1 and r = 2 it gives 65 + 1 = 66.
                    const int g = (i * 31 + r * 17) % kGpos + 1;
                    // Eight tab-separated fields, the GUID last. The fourth, g % 7, uses the
                    // formula that also sets VersionNumber below.
                    block += "Policy " + QByteArray::number(g) + "\t 3 \t " + QByteArray::number(r % 2) + " \t " +
                             QByteArray::number(g % 7) + " \tOU=Unit" + QByteArray::number(r) + ",DC=" + kShort[d] +
                             ",DC=example\t " + QByteArray::number(r + 1) + " \t" + kShort[d] + "\t" +
                             Guid(g).toLatin1() + "\r\n";
                }
                out.write(block);
            }
            files << path;
            const QString online = dir.path() + "/netview-" + QString::number(d) + ".txt";
            QFile view(online);
            view.open(QIODevice::WriteOnly);
            view.write("Server Name            Remark\r\n\r\n-------------------------------------\r\n");
            // Lists PC0, PC2 and so on up to PC(2n - 2).
            for (int m = 0; m < n; ++m) view.write("\\\\PC" + QByteArray::number(m * 2) + "        desk\r\n");
            view.write("The command completed successfully.\r\n");
            // The script picks a list by its second argument. With none it prints the list of
            // CORP, which is also set as USERDOMAIN below; /Domain:SALES and /Domain:LAB print the
            // other two.
            script += d == 0
                          ? QStringLiteral("  '') cat '%1' ;;\n").arg(online)
                          : QStringLiteral("  /Domain:%1) cat '%2' ;;\n").arg(QString::fromLatin1(kShort[d]), online);
        }
        script += QStringLiteral("esac\n");
        const QString net = dir.path() + "/world/machines/" + ComputerName() + "/shares/C$/Windows/system32/Net.exe";
        QDir().mkpath(QFileInfo(net).absolutePath());
        QFile exe(net);
        exe.open(QIODevice::WriteOnly);
        exe.write(script.toUtf8());
        // Close before the script is run: this writes out the buffered text, and Linux refuses to
        // execute a file that is still open for writing.
        exe.close();
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("USERDOMAIN", kShort[0]);
        // Comes after the last qputenv, when all three variables hold this world's values.
        ResetEnvCache();
        // Data set 0: the GPOs the rows name; every seventh version differs.
        CreateGpoModelArrays(10);
        for (int g = 1; g <= kGpos; ++g) {
            const qint32 e = AddGpoEntry();
            GPOs[size_t(e)].Domain = QString::fromLatin1(kShort[g % 3]);
            GPOs[size_t(e)].GUID = Guid(g);
            // Puts the same number in the high and low 16 bits: g = 10 gives 3 in each, 196611 in
            // all.
            GPOs[size_t(e)].VersionNumber = (g % 7) << 16 | (g % 7);
        }
        NumGPO[0] = kGpos;
    }
};

void BM_LoadPCDATA(benchmark::State& state) {
    World world(int(state.range(0)));
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Must come before the floor in each pass, since World itself does not write the
        // Online.TXT in TEMP that the floor reads.
        LoadPCDATA();
        worked += Seconds(start);
        benchmark::DoNotOptimize(Workstations.size());
        start = Clock::now();
        {
            // Declared inside the block so that freeing the strings counts towards the floor.
            std::vector<QString> fields;
            qint64 lines = 0;
            for (const QString& file : world.files) lines += plainfloor::FieldRows(ToLinuxPath(file), fields);
            lines += plainfloor::FieldRows(
                ToLinuxPath(JoinWinPath(Environ(QStringLiteral("TEMP")), QStringLiteral("Online.TXT"))), fields);
            if (lines == 0) state.SkipWithError("the floor read nothing");
            benchmark::DoNotOptimize(fields.data());
        }
        floored += Seconds(start);
        ++runs;
    }
    // Entry 0 is not a workstation, hence the minus 1; the same holds for the rows.
    state.counters["workstations"] = double(Workstations.size() - 1);
    state.counters["rows"] = double(ScannedGPOs.size() - 1);
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["ratio"] = worked / floored;
}

void BM_LoadPCsInAD(benchmark::State& state) {
    World world(int(state.range(0)));
    LoadPCDATA();
    // Each pass starts from this copy, restored outside the clock; otherwise the second pass would
    // insert into a list that already holds the computers.
    const std::vector<Workstation> loaded = Workstations;
    // 70,000 accounts: every listed machine again, and new ones between them.
    ADComputers.assign(1, ADComputer());
    // The product reaches about 7.3 billion, past 32 bits, hence qint64. 104729 shares no factor
    // with 140000, so the 70,000 names all differ; i = 2 gives PC69458.
    for (int i = 0; i < 70000; ++i)
        ADComputers.push_back({QStringLiteral("PC%1").arg((qint64(i) * 104729) % 140000), i % 3 == 0});
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        Workstations = loaded;
        auto start = Clock::now();
        InsertDirectoryComputers(2, true);
        worked += Seconds(start);
        benchmark::DoNotOptimize(Workstations.size());
        start = Clock::now();
        QStringList names;
        names.reserve(qsizetype(ADComputers.size()));
        for (size_t i = 1; i < ADComputers.size(); ++i) names << ADComputers[i].Name.toUpper();
        std::stable_sort(names.begin(), names.end());
        floored += Seconds(start);
        ++runs;
    }
    state.counters["workstations"] = double(Workstations.size() - 1);
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    // A fixed number printed beside the figure for comparison; nothing here fails when it is
    // exceeded.
    state.counters["target_ms"] = 300;
}

void BM_RefreshNonCurrent(benchmark::State& state) {
    World world(int(state.range(0)));
    LoadPCDATA();
    GrpPol window;
    window.remMatched->setChecked(true);
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        // Returns the rows to the same state before each pass, outside the clock, so a later pass
        // cannot profit from indexes left by an earlier one.
        for (size_t i = 1; i < ScannedGPOs.size(); ++i) ScannedGPOs[i].GPOIndex = 0;
        auto start = Clock::now();
        window.RefreshScreen();
        worked += Seconds(start);
        // Counted after the clock is read. The floor then adds as many rows as both lists hold
        // together.
        const int shown = window.List1[0]->count() + window.List1[1]->count();
        start = Clock::now();
        QListWidget plain;
        plain.setUpdatesEnabled(false);
        for (int i = 0; i < shown; ++i) plain.addItem(QStringLiteral("PC%1").arg(i));
        floored += Seconds(start);
        ++runs;
    }
    state.counters["scanned_shown"] = window.List1[0]->count();
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["target_ms"] = 1000;
}
}  // namespace

// The argument is n per domain: 5000 means 15,000 result blocks with 450,000 rows. Without
// UseManualTime the library's own time column covers figure and floor together, so read the
// counters instead.
BENCHMARK(BM_LoadPCDATA)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadPCsInAD)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshNonCurrent)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

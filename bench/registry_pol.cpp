// Registry.pol read three ways from the same generated file in one run: the
// parse of bytes already in memory, LoadDotPolfile as a load calls it (the
// file read, parsed and its rows handed to the extension), and the floor, the
// file read into fresh memory and walked byte by byte. The rounds interleave
// and each figure is the median of its rounds. Where python3-samba is
// installed, Samba's parser reads the same file as a counter.
#include "acquisition/GpoModel.h"
#include "foundation/sid.h"
#include "platform/Files.h"
#include "platform/PlatformState.h"
#include "platform/ScriptedUi.h"
#include "platform/Ui.h"
#include "readers/PolReader.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include "PolFiles.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A private world and TEMP, a Ui that answers any box, the extension table
// and the names of the account lists' SIDs.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    static const bool ready = [] {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        qputenv("TEMP", dir.path().toLocal8Bit());
        qputenv("OLTRANE_HOSTS_ONLY", "1");
        ResetPlatformState();
        auto ui = std::make_unique<ScriptedUi>();
        ui->SetLenientMsgBoxes(true);
        ui->onUnexpected = [](const QString& why) { std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why)); };
        SetUi(std::move(ui));
        AddExtensionNames();
        SidNameCache.resize(1);
        for (int i = 0; i < kDomainSids; ++i)
            SidNameCache.Add(QLatin1Char('*') + DomainSid(i), QStringLiteral("CORP\\group%1").arg(i));
        SidNameCache.Add(QStringLiteral("*S-1-5-32-544"), QStringLiteral("BUILTIN\\Administrators"));
        return true;
    }();
    (void)ready;
    return dir;
}

// Samba's parser on the file: read, unpacked and every entry's fields
// taken, as a caller of it would. Prints the median seconds of its rounds
// and the number of entries.
const char* const kSambaScript = R"(
import sys, time
from samba.ndr import ndr_unpack
from samba.dcerpc import preg
path, rounds = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(rounds):
    t = time.perf_counter()
    with open(path, 'rb') as f:
        data = f.read()
    parsed = ndr_unpack(preg.file, data)
    entries = parsed.entries
    for e in entries:
        e.keyname, e.valuename, e.type, e.data
    times.append(time.perf_counter() - t)
times.sort()
print(times[len(times) // 2], len(entries))
)";

// Samba's median seconds, or a negative number where it cannot run, with
// the reason. Only Debian's own python3 has the samba module.
double SambaSeconds(const QString& path, int entries, int rounds, QString& why) {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        why = QStringLiteral("no /usr/bin/python3");
        return -1;
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(kSambaScript), path, QString::number(rounds)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        why = QString::fromUtf8(lines.back());
        return -1;
    }
    const QList<QByteArray> words = p.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2 || words[1].toInt() != entries) {
        why = QStringLiteral("Samba read another number of entries");
        return -1;
    }
    return words[0].toDouble();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_RegistryPol(benchmark::State& state) {
    const QTemporaryDir& dir = Folder();
    const int entries = int(state.range(0));
    const QString gpo = QStringLiteral("/{31B2F340-016D-11D2-945F-00C04FB984F9}");
    QDir().mkpath(dir.path() + gpo + QStringLiteral("/Machine"));
    const QString path = dir.path() + gpo + QStringLiteral("/Machine/Registry.pol");
    const QByteArray file = MakePol(entries);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) state.SkipWithError("cannot write");
    }
    auto group = [](short ext) { return QLatin1Char('[') + ExtDescriptor[size_t(ext)].GUID + QLatin1Char(']'); };
    const QString list = group(AdminTemplateExt) + group(EFSRecoveryExt);
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    AddGpoEntry();

    std::vector<double> floor, parse, load;
    size_t rows = 0;
    bool allRead = true;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        {
            QByteArray bytes;
            ReadWholeFile(path, bytes);
            unsigned sum = 0;
            for (const char c : bytes) sum += static_cast<unsigned char>(c);
            benchmark::DoNotOptimize(sum);
        }
        floor.push_back(Since(t));

        ResetPolFileSettings();
        t = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParsePolBytes(file, 1, 0, list));
        parse.push_back(Since(t));
        allRead = allRead && PolFileSettings.size() == size_t(entries) + 1;

        ResetPolFileSettings();
        NewSettings.assign(1, SettingEntry{});
        CurrentExt = AdminTemplateExt;
        t = std::chrono::steady_clock::now();
        LoadDotPolfile(path, 1, list);
        load.push_back(Since(t));
        state.SetIterationTime(load.back());
        rows = NewSettings.size() - 1;
    }
    if (!allRead || rows == 0) state.SkipWithError("entries lost");

    const double mb = double(file.size()) / 1e6;
    const double f = Median(floor), p = Median(parse), l = Median(load);
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["MB"] = mb;
    state.counters["rows"] = double(rows);
    state.counters["parse_MBps"] = mb / p;
    state.counters["load_MBps"] = mb / l;
    state.counters["floor_MBps"] = mb / f;
    state.counters["parse_x_floor"] = p / f;
    state.counters["load_x_floor"] = l / f;
    QString why;
    const double samba = SambaSeconds(path, entries, 3, why);
    if (samba > 0) {
        state.counters["samba_MBps"] = mb / samba;
        state.counters["samba_x_load"] = samba / l;
    } else {
        state.SetLabel(("Samba not measured: " + why).toStdString());
    }
}

}  // namespace

BENCHMARK(BM_RegistryPol)->Arg(5000)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryPol)->Arg(50000)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryPol)->Arg(200000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

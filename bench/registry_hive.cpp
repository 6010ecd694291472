// Loading a machine hive of real size: a UTF-16LE regedit export of 25, 50
// and 100 MB shaped like a full HKEY_LOCAL_MACHINE (deep class, service and
// installer keys; string, dword, hex and hex(N) values; long binary data
// continued over many lines). The floor is reading the same file and decoding
// it to a QString with plain calls; a load must stay within a few times the
// floor, grow linearly, and need at most a few times the file in memory.
#include "HiveExport.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <malloc.h>

namespace {
using namespace hiveexport;
struct HiveFile {
    QTemporaryDir world;
    QString path;
    qint64 bytes = 0;
    int keys = 0;
};

// A world with machine BENCHPC whose HKEY_LOCAL_MACHINE file is about mb MB.
std::unique_ptr<HiveFile> MakeHive(int mb) {
    auto h = std::make_unique<HiveFile>();
    const QString dir = h->world.path() + QStringLiteral("/machines/BENCHPC/registry");
    QDir().mkpath(dir);
    h->path = dir + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    QFile f(h->path);
    f.open(QIODevice::WriteOnly);
    h->bytes = WriteHiveExport(f, QStringLiteral("HKEY_LOCAL_MACHINE"), qint64(mb) << 20, QString(), &h->keys);
    return h;
}

HiveFile& Hive(int mb) {
    static std::map<int, std::unique_ptr<HiveFile>> files;
    auto& slot = files[mb];
    if (!slot) slot = MakeHive(mb);
    return *slot;
}

void BM_LoadHive(benchmark::State& state) {
    HiveFile& hive = Hive(int(state.range(0)));
    qputenv("OLTRANE_WORLD", QFile::encodeName(hive.world.path()));
    qputenv("COMPUTERNAME", "BENCHPC");
    double load = 0, floor = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        // Floor: the same bytes read and decoded with plain calls.
        auto start = std::chrono::steady_clock::now();
        {
            QFile f(hive.path);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
            benchmark::DoNotOptimize(text.size());
        }
        const double floorTime = Seconds(start);
        floor += floorTime;

        ResetPlatformState();
        ResetPeak();
        const qint64 before = StatusBytes("VmRSS:");
        start = std::chrono::steady_clock::now();
        HKEY k = 0;
        const LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\classes\\clsid", KEY_READ, &k);
        const double loadTime = Seconds(start);
        load += loadTime;
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        std::uint32_t subkeys = 0;
        RegQueryInfoKey(k, &subkeys, nullptr, nullptr);
        if (rc != ERROR_SUCCESS || subkeys == 0) state.SkipWithError("hive did not load");
        RegCloseKey(k);
        ResetPlatformState();
        state.SetIterationTime(loadTime);
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(hive.bytes) / double(1 << 20);
    state.counters["keys"] = hive.keys;
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["ratio"] = load / floor;
    state.counters["peak_MB"] = double(peak) / double(1 << 20);
    state.counters["peak_per_file"] = double(peak) / double(hive.bytes);
    state.counters["ns_per_byte"] = load / n * 1e9 / double(hive.bytes);
}

// One value written into a key as deep as Windows allows (512 levels): the
// whole hive is rewritten, which must cost in proportion to its text. The
// floor, in the same run: the hive's bytes written with the same atomic
// write (temporary file, sync, rename).
void BM_DeepKeyWrite(benchmark::State& state) {
    QTemporaryDir world;
    QDir().mkpath(world.path() + QStringLiteral("/machines/BENCHPC/registry"));
    qputenv("OLTRANE_WORLD", QFile::encodeName(world.path()));
    qputenv("COMPUTERNAME", "BENCHPC");
    ResetPlatformState();
    QString path;
    for (int i = 0; i < state.range(0); ++i) path += QStringLiteral("k\\");
    HKEY k = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &k);
    const QString file = world.path() + QStringLiteral("/machines/BENCHPC/registry/HKEY_CURRENT_USER.reg");
    const QString copy = world.path() + QStringLiteral("/floor.reg");
    double write = 0, floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (RegSetValueEx(k, "v", REG_DWORD, QByteArray(4, '\1')) != ERROR_SUCCESS) state.SkipWithError("write failed");
        const double t = Seconds(start);
        write += t;
        state.SetIterationTime(t);
        QFile written(file);
        written.open(QIODevice::ReadOnly);
        const QByteArray text = written.readAll();
        start = std::chrono::steady_clock::now();
        if (!WriteFileAtomically(copy, text)) state.SkipWithError("floor write failed");
        floor += Seconds(start);
    }
    RegCloseKey(k);
    const qint64 bytes = QFileInfo(file).size();
    ResetPlatformState();
    const double n = double(state.iterations());
    state.counters["depth"] = double(state.range(0));
    state.counters["file_MB"] = double(bytes) / double(1 << 20);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = write / floor;
    state.SetBytesProcessed(state.iterations() * bytes);
}
// A hostile hive file: one key header nested depth levels deep among a few
// ordinary keys (two characters a level, so 20,000 levels are 40 KB). The
// deep key is refused, so loading it and rewriting the hive after one change
// cost in proportion to the file, and the rewritten file keeps its size. The
// floor, in the same run: the file read and decoded, and its bytes written
// with the same atomic write.
void BM_HostileDeepHive(benchmark::State& state) {
    QTemporaryDir world;
    QDir().mkpath(world.path() + QStringLiteral("/machines/BENCHPC/registry"));
    qputenv("OLTRANE_WORLD", QFile::encodeName(world.path()));
    qputenv("COMPUTERNAME", "BENCHPC");
    QString deep = QStringLiteral("[HKEY_CURRENT_USER");
    for (int i = 0; i < state.range(0); ++i) deep += QStringLiteral("\\k");
    const QByteArray text = (QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                            "[HKEY_CURRENT_USER\\Before]\r\n\"A\"=\"1\"\r\n\r\n") +
                             deep + QStringLiteral("]\r\n\"Deep\"=\"x\"\r\n\r\n"))
                                .toLatin1();
    const QString file = world.path() + QStringLiteral("/machines/BENCHPC/registry/HKEY_CURRENT_USER.reg");
    const QString copy = world.path() + QStringLiteral("/floor.reg");
    qint64 written = 0;
    double work = 0, floor = 0;
    for (auto _ : state) {
        ResetPlatformState();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) state.SkipWithError("no file");
        out.close();
        auto start = std::chrono::steady_clock::now();
        HKEY k = 0;
        // Loads the hive, then rewrites it for the new value.
        if (RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Before"), KEY_ALL_ACCESS, &k) != ERROR_SUCCESS ||
            RegSetValueEx(k, "v", REG_DWORD, QByteArray(4, '\1')) != ERROR_SUCCESS)
            state.SkipWithError("write failed");
        RegCloseKey(k);
        const double t = Seconds(start);
        work += t;
        state.SetIterationTime(t);
        written = QFileInfo(file).size();
        start = std::chrono::steady_clock::now();
        {
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            benchmark::DoNotOptimize(QString::fromLatin1(bytes).size());
            if (!WriteFileAtomically(copy, bytes)) state.SkipWithError("floor write failed");
        }
        floor += Seconds(start);
    }
    ResetPlatformState();
    const double n = double(state.iterations());
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = work / floor;
    state.counters["depth"] = double(state.range(0));
    state.counters["file_KB"] = double(text.size()) / 1e3;
    state.counters["written_per_file"] = double(written) / double(text.size());
}
}  // namespace

BENCHMARK(BM_LoadHive)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeepKeyWrite)->Arg(128)->Arg(256)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileDeepHive)->Arg(5000)->Arg(20000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

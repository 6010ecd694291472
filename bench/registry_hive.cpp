// Loading a machine hive of real size: a UTF-16LE regedit export of 25, 50
// and 100 MB shaped like a full HKEY_LOCAL_MACHINE (deep class, service and
// installer keys; string, dword, hex and hex(N) values; long binary data
// continued over many lines). The floor is reading the same file and decoding
// it to a QString with plain calls; a load must stay within a few times the
// floor, grow linearly, and need at most a few times the file in memory.
#include "platform/PlatformState.h"
#include "platform/Registry.h"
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
QString Guid(quint32 n) {
    return QStringLiteral("{%1-%2-4%3-8%4-%5}")
        .arg(n * 2654435761u, 8, 16, QLatin1Char('0'))
        .arg(n % 65536, 4, 16, QLatin1Char('0'))
        .arg(n % 4096, 3, 16, QLatin1Char('0'))
        .arg((n * 7) % 4096, 3, 16, QLatin1Char('0'))
        .arg(quint64(n) * 0x9E3779B1ull % 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'))
        .toUpper();
}

QString Hex(const QByteArray& data, qsizetype lead) {
    QString out;
    qsizetype len = lead;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += QStringLiteral("%1").arg(uint(uchar(data[i])), 2, 16, QLatin1Char('0'));
        len += 2;
        if (i + 1 < data.size()) {
            out += QLatin1Char(',');
            if (++len >= 77) {
                out += QStringLiteral("\\\r\n  ");
                len = 2;
            }
        }
    }
    return out;
}

QString HexValue(const QString& name, const QString& type, const QByteArray& data) {
    const QString lead = QLatin1Char('"') + name + QStringLiteral("\"=") + type + QLatin1Char(':');
    return lead + Hex(data, lead.size()) + QStringLiteral("\r\n");
}

QByteArray Wide(const QString& s) {
    QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b + QByteArray(2, '\0');
}

QString Key(const QString& path, int n) {
    return QStringLiteral("[HKEY_LOCAL_MACHINE\\") + path +
           QStringLiteral("]\r\n;LastWrite=2024-%1-%2T12:%3:%4.%5Z\r\n")
               .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
               .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
               .arg(n % 60, 2, 10, QLatin1Char('0'))
               .arg(n * 7 % 60, 2, 10, QLatin1Char('0'))
               .arg(n * 7919 % 10000000, 7, 10, QLatin1Char('0'));
}

// One group of keys, in the order regedit exports them (a key, then its
// subkeys).
QString Group(int n) {
    QString s;
    const QString clsid = QStringLiteral("SOFTWARE\\Classes\\CLSID\\") + Guid(quint32(n));
    s += Key(clsid, n) + QStringLiteral("@=\"Component %1 Class\"\r\n\r\n").arg(n);
    s += Key(clsid + QStringLiteral("\\InprocServer32"), n + 1) +
         HexValue(QString(), QStringLiteral("hex(2)"),
                  Wide(QStringLiteral("%SystemRoot%\\System32\\component%1.dll").arg(n))) +
         QStringLiteral("\"ThreadingModel\"=\"Both\"\r\n\r\n");
    const QString svc = QStringLiteral("SYSTEM\\ControlSet001\\Services\\Service%1").arg(n);
    s += Key(svc, n + 2) +
         QStringLiteral("\"Start\"=dword:%1\r\n\"Type\"=dword:00000010\r\n").arg(n % 5, 8, 16, QLatin1Char('0')) +
         QStringLiteral("\"DisplayName\"=\"Service %1 \u00e9t\u00e9 \u20ac \\\"quoted\\\"\"\r\n").arg(n) +
         HexValue(QStringLiteral("DependOnService"), QStringLiteral("hex(7)"),
                  Wide(QStringLiteral("RpcSs")) + Wide(QStringLiteral("Tcpip")) + QByteArray(2, '\0')) +
         QStringLiteral("\r\n");
    s += Key(svc + QStringLiteral("\\Parameters\\Settings\\Advanced"), n + 3) +
         HexValue(QStringLiteral("Blob"), QStringLiteral("hex"), QByteArray(n % 50 == 0 ? 4096 : 24, char(n % 251))) +
         QStringLiteral("\r\n");
    s += Key(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\") +
                 Guid(quint32(n) * 31).mid(1, 8) + QStringLiteral("F1E2D3C4B5A69788\\InstallProperties"),
             n + 4) +
         QStringLiteral("\"Publisher\"=\"Vendor %1\"\r\n\"InstallDate\"=\"20240501\"\r\n").arg(n % 97) +
         QStringLiteral("\r\n");
    return s;
}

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
    QString text = QStringLiteral("\uFEFFWindows Registry Editor Version 5.00\r\n\r\n");
    const qint64 target = qint64(mb) << 20;
    for (int n = 0; h->bytes < target; ++n) {
        text += Group(n);
        h->keys += 5;
        if (text.size() > (1 << 20) || h->bytes + text.size() * 2 >= target) {
            h->bytes += f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // little-endian host
            text.clear();
        }
    }
    return h;
}

HiveFile& Hive(int mb) {
    static std::map<int, std::unique_ptr<HiveFile>> files;
    auto& slot = files[mb];
    if (!slot) slot = MakeHive(mb);
    return *slot;
}

// The resident set's current size and its peak since the last reset, in bytes.
qint64 StatusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
void ResetPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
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

// One value written into a key 10,000 levels deep: the whole hive is
// rewritten, which must cost in proportion to its text.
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
    for (auto _ : state) {
        if (RegSetValueEx(k, "v", REG_DWORD, QByteArray(4, '\1')) != ERROR_SUCCESS) state.SkipWithError("write failed");
    }
    RegCloseKey(k);
    const qint64 bytes = QFileInfo(file).size();
    ResetPlatformState();
    state.counters["depth"] = double(state.range(0));
    state.counters["file_MB"] = double(bytes) / double(1 << 20);
    state.SetBytesProcessed(state.iterations() * bytes);
}
}  // namespace

BENCHMARK(BM_LoadHive)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeepKeyWrite)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

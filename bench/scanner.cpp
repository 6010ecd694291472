// The scanner's full answer for a workstation of real size: its
// HKEY_LOCAL_MACHINE export of 25, 50 and 100 MB (UTF-16LE, as regedit
// writes it) and an HKEY_USERS of a tenth of that with the logged-on user's
// profile, both carrying the keys the scanner reads (the Windows version,
// loopback, 6 extensions of 30 applied GPOs per side); then a small machine.
// Each answer starts from a fresh program state, as the scanner does, so
// both hives are read once per answer. The floor is reading the same two
// files and decoding them to QStrings with plain calls. Target: the big
// machine's answer within 2 s and 300 MB.
#include "HiveExport.h"
#include "platform/PlatformState.h"
#include "scanning/ScannerAnswers.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {
using namespace hiveexport;

// Writes made-up registry exports for a large and a small machine, then times how long the scanner
// takes to answer for each. HistoryKeys, MachineKeys and UserKeys build the .reg text the answer
// is drawn from, and WriteMachine lays it out in a folder that WorldOf keeps per size.
// BM_FullScanAnswer points the program at that folder through the environment, resets the program
// state around the timed answers and sets the results beside the DecodedSize floor. The line count
// of both answers is checked, so a fast but incomplete answer is reported as an error.
const QString kUser = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1105");
// These two counts size both the generated keys and expectedLines, so changing one here keeps the
// check in BM_FullScanAnswer in step.
constexpr int kExtensions = 6;
constexpr int kGposPerExtension = 30;

// Adds e to the first eight hex digits, so e = 5 gives 35378ea5. The digits come out in lower
// case, which is why HistoryKeys upper-cases the whole GUID.
QString ExtensionGuid(int e) { return QStringLiteral("{%1-683F-11D2-A89A-00C04FBBCFA2}").arg(0x35378EA0 + e, 8, 16); }

// The keys the scanner reads, as Windows writes them, under a hive root.
QString HistoryKeys(const QString& root, int side) {
    QString s;
    for (int e = 0; e < kExtensions; ++e) {
        for (int n = 0; n < kGposPerExtension; ++n) {
            // The GUID depends on n alone, so the same 30 GPOs recur under all six extensions and
            // on both sides.
            const QString gpo = Guid(quint32(n + 1000)).toUpper();
            s += QStringLiteral("[%1\\Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\History\\%2\\%3]\r\n")
                     .arg(root, ExtensionGuid(e).toUpper())
                     .arg(n);
            // Zero filling keeps the dword at eight digits: n = 0 gives 00030005 and n = 29 gives
            // 00030022.
            s += QStringLiteral("\"Version\"=dword:%1\r\n\"DisplayName\"=\"Policy %2\"\r\n\"GPOName\"=\"%3\"\r\n")
                     .arg(0x00030005 + n, 8, 16, QLatin1Char('0'))
                     .arg(n)
                     .arg(gpo);
            // Backslashes are escaped twice, once for C++ and once for the .reg format: eight in
            // the source are four in the file and stand for two in the value. The closing blank
            // line ends the key.
            s += QStringLiteral(
                     "\"Link\"=\"LDAP://OU=Unit%1,DC=bench,DC=test\"\r\n"
                     "\"FileSysPath\"=\"\\\\\\\\bench.test\\\\SysVol\\\\bench.test\\\\Policies\\\\%2\\\\%3\"\r\n\r\n")
                     .arg(n)
                     .arg(gpo, side == 0 ? QStringLiteral("Machine") : QStringLiteral("User"));
        }
    }
    return s;
}

QString MachineKeys() {
    return QStringLiteral(
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
               "\"CurrentMajorVersionNumber\"=dword:0000000a\r\n\"CurrentMinorVersionNumber\"=dword:00000000\r\n"
               "\"CurrentBuild\"=\"19045\"\r\n\"ProductName\"=\"Windows 10 Enterprise\"\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\Windows\\System]\r\n"
               "\"UserPolicyMode\"=dword:00000001\r\n\r\n") +
           HistoryKeys(QStringLiteral("HKEY_LOCAL_MACHINE"), 0);
}

QString UserKeys() {
    const QString root = QStringLiteral("HKEY_USERS\\") + kUser;
    return QStringLiteral("[%1\\Volatile Environment]\r\n\"USERNAME\"=\"jsmith\"\r\n\"USERDOMAIN\"=\"BENCH\"\r\n\r\n")
               .arg(root) +
           HistoryKeys(root, 1);
}

struct World {
    QTemporaryDir root;
    QString hklm, users;
    qint64 bytes = 0;
    int keys = 0;
};

// Returns the bytes of both hives together and leaves their joint key count in *keys. The two
// exports may be written in either order, since they share neither file nor counter. Both files
// are flushed and closed when m and u go out of scope, so they are complete before a scan reads
// them.
qint64 WriteMachine(const QString& worldRoot, const QString& name, qint64 machineBytes, QString* hklmPath,
                    QString* usersPath, int* keys) {
    const QString dir = worldRoot + QStringLiteral("/machines/") + name + QStringLiteral("/registry");
    QDir().mkpath(dir);
    *hklmPath = dir + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    *usersPath = dir + QStringLiteral("/HKEY_USERS.reg");
    QFile m(*hklmPath), u(*usersPath);
    m.open(QIODevice::WriteOnly);
    u.open(QIODevice::WriteOnly);
    int userKeys = 0;
    const qint64 bytes =
        WriteHiveExport(m, QStringLiteral("HKEY_LOCAL_MACHINE"), machineBytes, MachineKeys(), keys) +
        WriteHiveExport(u, QStringLiteral("HKEY_USERS\\") + kUser, machineBytes / 10, UserKeys(), &userKeys);
    *keys += userKeys;
    return bytes;
}

// Builds the world for a size on first use and returns the same one afterwards. The map holds
// pointers, so a returned reference stays valid when further sizes are added, and the temporary
// folders last until the program ends.
World& WorldOf(int mb) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[mb];
    if (!w) {
        w = std::make_unique<World>();
        w->bytes =
            WriteMachine(w->root.path(), QStringLiteral("BIGPC"), qint64(mb) << 20, &w->hklm, &w->users, &w->keys);
        // The small machine's paths and counts are dropped, because the files_MB and keys counters
        // describe BIGPC alone.
        QString a, b;
        int k = 0;
        WriteMachine(w->root.path(), QStringLiteral("SMALLPC"), 0, &a, &b, &k);
    }
    return *w;
}

// Skips the two-byte order mark and takes the rest as 16-bit units, so a file of 10 bytes decodes
// to 4. The cast relies on a little-endian host.
qsizetype DecodedSize(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return text.size();
}

void BM_FullScanAnswer(benchmark::State& state) {
    World& w = WorldOf(int(state.range(0)));
    qputenv("OLTRANE_WORLD", QFile::encodeName(w.root.path()));
    qputenv("COMPUTERNAME", "BENCHHOST");
    double answer = 0, floor = 0, small = 0;
    qint64 peak = 0;
    // Four general lines plus one per GPO entry: 4 + 2 * 6 * 30 = 364.
    const int expectedLines = 4 + 2 * kExtensions * kGposPerExtension;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DecodedSize(w.hklm) + DecodedSize(w.users));
        floor += Seconds(start);

        // The floor's strings are gone by now, and resetting the peak after them keeps them out of
        // the scanner's figure. The resident size taken next is subtracted, so peak holds growth
        // during the answer.
        ResetPlatformState();
        ResetPeak();
        const qint64 before = StatusBytes("VmRSS:");
        start = std::chrono::steady_clock::now();
        const QString big = FullScanAnswer(QStringLiteral("BIGPC"));
        const double took = Seconds(start);
        answer += took;
        peak = std::max(peak, StatusBytes("VmHWM:") - before);

        // Without this reset the small answer could profit from what the big one left in memory.
        ResetPlatformState();
        start = std::chrono::steady_clock::now();
        const QString little = FullScanAnswer(QStringLiteral("SMALLPC"));
        small += Seconds(start);
        ResetPlatformState();
        // Lines are separated by a carriage return with none at the end, so 363 of them mean 364
        // lines.
        if (big.count(QLatin1Char('\r')) + 1 != expectedLines || little.count(QLatin1Char('\r')) + 1 != expectedLines)
            state.SkipWithError("the answer does not hold every line");
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["files_MB"] = double(w.bytes) / double(1 << 20);
    state.counters["keys"] = w.keys;
    state.counters["answer_ms"] = answer / n * 1000;
    state.counters["floor_ms"] = floor / n * 1000;
    // Both sums cover the same iterations, so their quotient equals the ratio of the means.
    state.counters["ratio"] = answer / floor;
    state.counters["peak_MB"] = double(peak) / double(1 << 20);
    state.counters["small_ms"] = small / n * 1000;
    state.counters["target_ms"] = 2000;
    state.counters["target_MB"] = 300;
}
}  // namespace

// Manual time makes the reported time that of the big answer alone; floor, resets and small answer
// appear as counters.
BENCHMARK(BM_FullScanAnswer)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

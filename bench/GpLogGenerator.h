/*
 * Writes synthetic debug logs to disk and hands back their paths, in one of two shapes: a strictly
 * regular one, or one with varied runs, GPO lists and pauses. MakeShapedLog picks the shape; each
 * maker first looks for a file of that name in the shared temporary folder and generates only when
 * there is none. The varied shape comes from an external script if that succeeds, and from
 * WriteRealShapedLog otherwise. Both writers here collect text in a chunk of about a megabyte and
 * compare only the bytes already written with the target, so a log ends somewhat above the
 * requested size.
 */
#pragma once
// The generated Group Policy debug logs the log viewer's benchmarks read: a
// gpsvc.log of about mb megabytes in a temporary folder of the run, made
// once per size and encoding.
#include "BenchPaths.h"
#include "foundation/OKGeneral.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <random>

namespace benchlogs {

// The static local is created on the first call and lives until the process exits, when its
// destructor removes the folder and the logs in it. Returned paths are therefore good for the
// whole run.
inline QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Formats milliseconds as hours, minutes, seconds and a three-digit rest: 3723004 becomes
// 01:02:03:004. Hours wrap at 24, so a long log starts again at 00 and carries no date.
inline QString Time(qint64 ms) {
    return QStringLiteral("%1:%2:%3:%4")
        .arg(ms / 3600000 % 24, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Runs of 40 lines, computer runs on one thread and user runs on three
// others, their lines interleaved; Windows-1252, or UTF-16LE with a mark.
inline QString MakeDebugLog(int mb, bool utf16) {
    // The name holds all that tells one log from another, size and encoding, as in gpsvc-8w.log
    // for 8 megabytes of UTF-16. A new parameter that changes the content has to enter the name
    // too, or an earlier file would be returned for it.
    const QString path = Folder().path() + QStringLiteral("/gpsvc-%1%2.log").arg(mb).arg(utf16 ? "w" : "a");
    if (QFile::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Widening before the shift keeps sizes of 2048 megabytes and more from overflowing int.
    const qint64 target = qint64(mb) << 20;
    if (utf16) f.write("\xFF\xFE", 2);
    QString chunk;
    qint64 written = 0, ms = 0;
    const char* threads[4] = {"3a8.4f0", "3a8.5b4", "3a8.61c", "3a8.7d8"};
    int run = 0;
    while (written < target) {
        // One pass adds four runs, one per thread, each as 40 consecutive lines. Nothing here is
        // random, so equal arguments give equal content.
        for (int t = 0; t < 4; ++t) {
            const QString head = QStringLiteral("GPSVC(%1) ").arg(QLatin1String(threads[t]));
            for (int i = 0; i < 40; ++i) {
                QString message;
                if (i == 0)
                    message = t == 0 ? QStringLiteral(
                                           "ProcessGPOs(Machine): Starting computer Group Policy (Background) "
                                           "processing...")
                                     : QStringLiteral(
                                           "ProcessGPOs(User): Starting user Group Policy (Background) "
                                           "processing...");
                else if (i == 39)
                    message = QStringLiteral("ProcessGPOs: Group Policy has been applied.");
                else
                    message = QStringLiteral(
                                  "ProcessGPO(%1): Checking access to GPO {31B2F340-016D-11D2-945F-%2} "
                                  "with flags 0x%3.")
                                  .arg(t == 0 ? "Machine" : "User")
                                  .arg(run * 40 + i, 12, 10, QLatin1Char('0'))
                                  .arg(i % 16, 0, 16);
                chunk += head + Time(ms) + u' ' + message + CrLf;
                ms += 7;
            }
        }
        ++run;
        // The size is tested between passes, so no run is cut short. The written count changes
        // only here, together with clearing the chunk, so the loop cannot end with text still
        // waiting and needs no write after it.
        if (chunk.size() > (1 << 20)) {
            // The UTF-16 branch writes the string's code units as they lie in memory, two bytes
            // each, which matches the FF FE mark on a little-endian machine.
            const QByteArray bytes =
                utf16 ? QByteArray(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2) : ToCodePage(chunk);
            f.write(bytes);
            written += bytes.size();
            chunk.clear();
        }
    }
    return path;
}

// ---- A log shaped like one a machine writes ----
// Computer and user runs of 30 to 120 lines on their threads (computer runs
// on one, user runs on three), each with its domain controller, GPO list
// with the attributes of each GPO, extensions, minutes between runs, the
// newest run last. The shared generator (gpsvc-log.py, given by
// OLTRANE_GPSVC_LOG_TOOL or found beside the checkout in shared/tools) writes
// it when there is one; otherwise the same shape is written here.

inline void WriteRealShapedLog(const QString& path, int mb) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const qint64 target = qint64(mb) << 20;
    // The fixed seed makes the sequence repeatable, so runs of one build read the same log.
    // Adding, removing or reordering a draw changes all that follows it.
    std::mt19937 random(7);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* gpos[5][2] = {{"{31B2F340-016D-11D2-945F-00C04FB984F9}", "Default Domain Policy"},
                              {"{6AC1786C-016F-11D2-945F-00C04FB984F9}", "Default Domain Controllers Policy"},
                              {"{4B1A5E20-8A7D-4C12-9E35-0123456789AB}", "Sales Users"},
                              {"{9C3E1B44-1F2A-4D9E-8F00-ABCDEF012345}", "Workstation Baseline"},
                              {"{7A7A7A7A-1111-2222-3333-444455556666}", "Berlin Workstations"}};
    const char* exts[4][2] = {{"{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Registry"},
                              {"{827D319E-6EAC-11D2-A4EA-00C04F79F83A}", "Security"},
                              {"{42B5FAAE-6536-11D2-AE5A-0000F87571E3}", "Scripts"},
                              {"{25537BA6-77A8-11D2-9B6C-0000F8080861}", "Folder Redirection"}};
    const char* userThreads[3] = {"61c", "7d8", "5b4"};
    qint64 ms = 8 * 3600000, written = 0;
    QString chunk, tid;
    // Takes the thread from tid, which must be set before the first line of a run, and then moves
    // the clock on by 0 to 12 ms, so neighbouring lines can share a time stamp.
    const auto line = [&](const QString& text) {
        chunk += QStringLiteral("GPSVC(3a8.") + tid + QStringLiteral(") ") + Time(ms % 86400000) + u' ' + text + CrLf;
        ms += between(0, 12);
    };
    // The only place where the file and the written count grow; the loop below would not end
    // without it.
    const auto flush = [&] {
        const QByteArray bytes = ToCodePage(chunk);
        f.write(bytes);
        written += bytes.size();
        chunk.clear();
    };
    int run = 0;
    while (written < target) {
        ++run;
        // Runs are counted from 1, so odd ones are computer runs on the fixed thread and even ones
        // user runs on a thread drawn from three.
        const bool machine = run % 2 != 0;
        const QString side = machine ? QStringLiteral("Machine") : QStringLiteral("User");
        tid = machine ? QStringLiteral("4f0") : QString::fromLatin1(userThreads[between(0, 2)]);
        const QString kind = between(0, 2) == 2 ? QStringLiteral("Foreground") : QStringLiteral("Background");
        const QString gpo = QStringLiteral("ProcessGPO(") + side + QStringLiteral("):  ");
        line(QStringLiteral("ProcessGPOs(%1): --------------------------").arg(side));
        line(QStringLiteral("ProcessGPOs(%1): Starting %2 Group Policy (%3) processing... RUN#%4")
                 .arg(side, machine ? QStringLiteral("computer") : QStringLiteral("user"), kind)
                 .arg(run));
        line(QStringLiteral("EnterCriticalPolicySectionEx: enter with timeout 600000 and flags 0x0"));
        line(QStringLiteral("ProcessGPOs(%1): Machine role is 2").arg(side));
        line(QStringLiteral("GetDomainControllerConnectionInfo: DsGetDcName returned dc%1.corp.example")
                 .arg(run % 3 + 1));
        line(QStringLiteral("IsSlowLink: Bandwidth Threshold (WINLOGON) = 500."));
        line(QStringLiteral("IsSlowLink: Current Bandwidth >= Bandwidth Threshold."));
        line(QStringLiteral("DsGetSiteName: Site Name = Default-First-Site-Name"));
        line(QStringLiteral("GetGPOInfo:  ********************************"));
        line(QStringLiteral("GetGPOInfo:  Entering..."));
        line(QStringLiteral("SearchDSObject: Searching <OU=Workstations,OU=Berlin,DC=corp,DC=example>"));
        line(
            QStringLiteral("SearchDSObject: Found GPO(s):  <[LDAP://cn=%1,cn=policies,cn=system,DC=corp,DC=example;0]>")
                .arg(QLatin1String(gpos[4][0])));
        // Both ends of the range can be drawn, and 5 is the number of rows in gpos, so a higher
        // limit needs more rows. With 11 lines per GPO, 3 per extension and 16 others, a run has
        // 41 to 83 lines.
        const int listed = between(2, 5);
        for (int g = 0; g < listed; ++g) {
            const QString guid = QLatin1String(gpos[g][0]);
            line(gpo + QStringLiteral("=============================="));
            line(gpo + QStringLiteral("Searching <cn=%1,cn=policies,cn=system,DC=corp,DC=example>").arg(guid));
            line(gpo + side + QStringLiteral(" has access to this GPO."));
            line(gpo + QStringLiteral("Found common name of: <%1>").arg(guid));
            line(gpo + QStringLiteral("GPO passes the filter check."));
            line(gpo + QStringLiteral("Found functionality version of:  2"));
            line(gpo +
                 QStringLiteral("Found file system path of:  \\\\corp.example\\SysVol\\corp.example\\Policies\\") +
                 guid);
            line(gpo + QStringLiteral("Found display name of:  <%1>").arg(QLatin1String(gpos[g][1])));
            // Both versions come from the one argument and so agree; they cycle from 1 to 50 with
            // the run number, run 7 giving 8.
            line(gpo + QStringLiteral("Found machine version of:  GPC is %1, GPT is %1").arg(run % 50 + 1));
            line(gpo + QStringLiteral("Found flags of:  0"));
            line(gpo +
                 QStringLiteral("Found extensions:  [%1%2]").arg(QLatin1String(exts[0][0]), QLatin1String(exts[1][0])));
        }
        line(QStringLiteral("GetGPOInfo:  Leaving with 1"));
        line(QStringLiteral("GetGPOInfo:  ********************************"));
        // Takes the first rows of exts, at most its 4, independently of how many GPOs were listed.
        const int applied = between(1, 4);
        for (int e = 0; e < applied; ++e) {
            line(QStringLiteral("ReadExtStatus: Reading Previous Status for extension %1")
                     .arg(QLatin1String(exts[e][0])));
            line(QStringLiteral("ProcessGPOs(%1): Processing extension %2").arg(side, QLatin1String(exts[e][1])));
            line(QStringLiteral("ProcessGPOList: Extension %1 returned 0x0.").arg(QLatin1String(exts[e][1])));
        }
        line(QStringLiteral("ProcessGPOs(%1): %2 Group Policy has been applied.")
                 .arg(side, machine ? QStringLiteral("Computer") : QStringLiteral("User")));
        line(QStringLiteral("ProcessGPOs(%1): Leaving with 1.").arg(side));
        // One to five minutes pass before the next run, against at most 12 ms between the lines
        // within one.
        ms += between(60000, 300000);
        if (chunk.size() > (1 << 20)) flush();
    }
    // The closing run sets its own thread, since the last one in the loop may have been a user
    // run. Its domain controller and site names occur nowhere earlier in the log, so a reader that
    // picks an older run shows it by its values.
    tid = QStringLiteral("4f0");
    line(QStringLiteral("ProcessGPOs(Machine): --------------------------"));
    line(
        QStringLiteral("ProcessGPOs(Machine): Starting computer Group Policy (Foreground) processing... NEWEST RUN #%1")
            .arg(run + 1));
    line(QStringLiteral("GetDomainControllerConnectionInfo: DsGetDcName returned newest-dc.corp.example"));
    line(QStringLiteral("DsGetSiteName: Site Name = Newest-Site"));
    line(QStringLiteral("GetGPOInfo:  Entering..."));
    line(QStringLiteral("GetGPOInfo:  Leaving with 0"));
    line(QStringLiteral("ProcessGPOs(Machine): Computer Group Policy has been applied."));
    line(QStringLiteral("ProcessGPOs(Machine): Leaving with 1."));
    // Needed because the closing lines come after the loop's last size test and would otherwise
    // stay in the chunk.
    flush();
}

// The real-shaped gpsvc.log of about mb megabytes, made once per run.
inline QString MakeRealShapedLog(int mb) {
    const QString path = Folder().path() + QStringLiteral("/gpsvc-real-%1.log").arg(mb);
    if (QFile::exists(path)) return path;
    const QString tool = RealShapedLogTool();
    if (!tool.isEmpty()) {
        QProcess python;
        python.start(QStringLiteral("python3"), {tool, path, QString::number(mb)});
        // The wait has no time limit, as a large log may take long. A script that cannot start,
        // crashes, returns an error or leaves an empty file leads to the built-in writer, so the
        // content can differ between machines with and without a working script.
        if (python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0 &&
            QFileInfo(path).size() > 0)
            return path;
        // Drops whatever a failed script left behind, so that no partial log stays under the name
        // the check above accepts.
        QFile::remove(path);
    }
    WriteRealShapedLog(path, mb);
    return path;
}

// Which log a case reads: the real-shaped one, or the runs of 40 lines above.
enum class LogShape { Real, Uniform };
inline QString MakeShapedLog(LogShape shape, int mb) {
    // The uniform shape is requested in the 8-bit encoding here; a UTF-16 log takes a direct call
    // of MakeDebugLog.
    return shape == LogShape::Real ? MakeRealShapedLog(mb) : MakeDebugLog(mb, false);
}

}  // namespace benchlogs

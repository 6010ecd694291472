/*
 * Works out where a machine's logs lie and fills LogFiles with them, the debug log first and then
 * the trace logs. BuildPreferenceList drives this: it reads the Windows folder and the trace
 * settings from the machine's registry, OnMachine turns the local paths into share paths, and
 * Listed keeps a trace path from entering twice. Element 0 of LogFiles stays blank, so the loops
 * start at 1. DeleteVirtualStoreCopy and FileTimeToDate stand apart and use none of the module's
 * variables.
 */
#include "logviewer/LogLocation.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/RegeditGood.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "runstate/ExtensionTable.h"

const double EnvLogFrmPublic::EndOfLogDate = DateValueOf(QDate(2040, 1, 1), 0);

namespace {
// The variables to reset are listed by hand, so a new one in EnvLogFrmPublic has to be added here
// too. EndOfLogDate is left out because it is constant.
const bool kRegisteredLogLocation =
    KeepStartValues(EnvLogFrmPublic::NoEdit, EnvLogFrmPublic::Filename, EnvLogFrmPublic::ByFile,
                    EnvLogFrmPublic::MachineName, EnvLogFrmPublic::TimeCol, EnvLogFrmPublic::TimeDiffCol,
                    EnvLogFrmPublic::HexCol, EnvLogFrmPublic::TextCol, EnvLogFrmPublic::LoadMRU, LogFiles);

const QString kCurrentVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
const QString kGroupPolicyKey = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Group Policy\\");
const QString kCommonAppData = QStringLiteral("%COMMONAPPDATA%");

// A path of this computer as another machine's administrative share names it.
QString OnMachine(const QString& machine, const QString& path) {
    if (machine.isEmpty()) return path;
    // With machine "PC1", "C:\Windows" becomes "\\PC1\C$\Windows". The replace works on a copy, as
    // it changes its string in place.
    return QStringLiteral("\\\\") + machine + QStringLiteral("\\") + QString(path).replace(u':', u'$');
}

bool Listed(const QString& path) {
    for (size_t i = 1; i < LogFiles.size(); ++i)
        if (LogFiles[i].Path.compare(path, Qt::CaseInsensitive) == 0) return true;
    return false;
}
}  // namespace

bool LogLocationResetLinked() { return kRegisteredLogLocation; }

QString BuildPreferenceList(const QString& machine) {
    // One load reads dozens of values: a machine whose registry cannot be
    // connected is reported by one box, at its first read.
    ForgetReportedConnectFailures();
    const ConnectReport report = ConnectReport::OncePerMachine;
    QString systemRoot;
    GetStringOnMachine(machine, HKEY_LOCAL_MACHINE, kCurrentVersionKey, QStringLiteral("SystemRoot"), systemRoot, true,
                       report);
    // A hive that names no Windows folder (or cannot be read): this computer's
    // own, or the folder Windows is installed in unless told otherwise, so
    // the path still goes through the machine's administrative share.
    if (systemRoot.isEmpty())
        systemRoot = machine.isEmpty() ? Environ(QStringLiteral("windir")) : QStringLiteral("C:\\Windows");
    const QString folder = OnMachine(machine, systemRoot + QStringLiteral("\\debug\\UserMode"));

    LogFiles.assign(1, LogFile());
    for (const QString& name : {QStringLiteral("UserEnv.log"), QStringLiteral("gpsvc.log")}) {
        const QString path = folder + QStringLiteral("\\") + name;
        if (!MyDir1(path).isEmpty()) {
            LogFile entry;
            entry.Path = path;
            LogFiles.push_back(entry);
            // The first name found ends the search, so gpsvc.log is looked for only when
            // UserEnv.log is absent. With neither, the list goes on without a debug log.
            break;
        }
    }

    QString commonAppData;
    // The folder behind the placeholder is looked up when a path first needs it and then kept for
    // the rest of this call.
    bool commonAppDataKnown = false;
    for (size_t i = 1; i < ExtDescriptor.size(); ++i) {
        const QString key = kGroupPolicyKey + ExtDescriptor[i].GUID;
        qint32 level = 0;
        // An extension counts as traced only when its TraceLevel was read with result 0 and is
        // exactly 2.
        if (GetDWordOnMachine(machine, HKEY_LOCAL_MACHINE, key, QStringLiteral("TraceLevel"), level, true, report) !=
                0 ||
            level != 2)
            continue;
        for (const bool computer : {true, false}) {
            QString path;
            GetStringOnMachine(machine, HKEY_LOCAL_MACHINE, key,
                               computer ? QStringLiteral("TraceFilePathMachine") : QStringLiteral("TraceFilePathUser"),
                               path, true, report);
            // The default path carries the placeholder too, so the step below resolves it just
            // like a configured path.
            if (path.isEmpty())
                path = kCommonAppData + (computer ? QStringLiteral("\\GroupPolicy\\Preference\\Trace\\Computer.log")
                                                  : QStringLiteral("\\GroupPolicy\\Preference\\Trace\\User.log"));
            if (path.contains(kCommonAppData, Qt::CaseInsensitive)) {
                if (!commonAppDataKnown) {
                    QString version;
                    GetStringOnMachine(machine, HKEY_LOCAL_MACHINE, kCurrentVersionKey,
                                       QStringLiteral("Currentversion"), version, true, report);
                    // Version "6.1" gives C:\ProgramData, while "5.1" gives the older Application
                    // Data folder.
                    commonAppData = LeadingNumber(version) >= 6 ? QStringLiteral("C:\\ProgramData")
                                                                : Environ(QStringLiteral("ALLUSERSPROFILE")) +
                                                                      QStringLiteral("\\Application Data");
                    commonAppDataKnown = true;
                }
                path.replace(kCommonAppData, commonAppData, Qt::CaseInsensitive);
            }
            path = OnMachine(machine, path);
            // The test comes after OnMachine because the list holds paths in their share form.
            // Several extensions may name one trace file, which must be read once.
            if (Listed(path)) continue;
            LogFile entry;
            entry.Path = path;
            entry.IsTraceLog = true;
            LogFiles.push_back(entry);
        }
    }
    return folder;
}

void DeleteVirtualStoreCopy(const QString& path) {
    if (path.startsWith(QStringLiteral("\\\\"))) return;
    // "C:\Logs\a.log" leads to "\VirtualStore\Logs\a.log" below LOCALAPPDATA: the drive and its
    // colon are dropped and the backslash after them is kept.
    const qsizetype colon = path.indexOf(u':');
    if (colon < 0 || colon + 1 >= path.size()) return;
    const QString localAppData = Environ(QStringLiteral("LOCALAPPDATA"));
    if (localAppData.isEmpty()) return;
    KillFileLogged(localAppData + QStringLiteral("\\VirtualStore") + path.mid(colon + 1), MayExist);
}

void FileTimeToDate(const quint64& fileTime, double& date) {
    // A value with the top bit set would be negative as a signed number; the caller's date then
    // stays as it was.
    if (fileTime >= 0x8000000000000000ull) return;
    constexpr quint64 kPerSecond = 10000000ull;
    constexpr quint64 kPerDay = 86400ull * kPerSecond;
    // Whole days are split off first and the remainder is cut to whole seconds. For example,
    // 116444736000000000 is 134774 days with nothing left over, which is 1 January 1970.
    const QDate day = QDate(1601, 1, 1).addDays(qint64(fileTime / kPerDay));
    const quint64 seconds = (fileTime % kPerDay) / kPerSecond;
    date = DateValueOf(day, double(seconds));
}

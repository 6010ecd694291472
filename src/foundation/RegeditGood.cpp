/*
 * Runs registry reads and writes against a hive that is either local or reached over a remote
 * connection, then turns writes that did not take effect into lines of text. Each machine-level
 * operation gets its handle from one connecting routine and runs the plain registry wrapper on it;
 * the outcome travels in the shared RegResult, which the next registry call overwrites. Recorded
 * changes are read back after a failure, and those not in place join a list that the text half
 * writes out or parses line by line. Both lists keep element 0 unused, so loops over them start at
 * 1.
 */
#include "foundation/RegeditGood.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QFileInfo>
#include <QSet>

namespace {
QSet<QString> gReportedMachines;  // upper-cased names whose failure was shown

// Initialising this constant registers the five variables for the reset; a new variable that holds
// state for the run has to be added to the list as well.
const bool kRegisteredRegeditGood =
    KeepStartValues(RemoteRegHandles, FailedRegUpdates, LastConnectFailure, ConnectFailureCount, gReportedMachines);

// These three texts are both the action stored in a record and the word matched when a line is
// parsed, so changing one makes lines already written fail as an unknown action.
const QString kAddString = QStringLiteral("Add String");
const QString kAddDWord = QStringLiteral("Add DWord");
const QString kDeleteValue = QStringLiteral("Delete Value");

// The second box of a routine whose connection failed follows the first one.
bool ShowSecondBox(ConnectReport report) {
    // Reported belongs to the latest failure and starts false each time. With OncePerMachine the
    // second box therefore appears only if the first one was just shown, not on a silent repeat.
    return report == ConnectReport::Always || (report == ConnectReport::OncePerMachine && LastConnectFailure.Reported);
}

void NoConnectionBox(const QString& machine) {
    MsgBox(QStringLiteral("Failed to connect to Machine ") + machine, vbOKOnly);
}
}  // namespace

void ForgetReportedConnectFailures() { gReportedMachines.clear(); }

// Looks for a kept connection before making a new one. The handle it gives out stays in
// RemoteRegHandles and is handed out again later, so a caller must not close it.
bool ConnectMachineRegistry(const QString& machine, HKEY hive, HKEY& handle, ConnectReport report) {
    if (machine.isEmpty()) {
        handle = hive;
        RegResult = ERROR_SUCCESS;
        return true;
    }
    if (RemoteRegHandles.empty()) RemoteRegHandles.resize(1);
    for (size_t i = 1; i < RemoteRegHandles.size(); ++i) {
        // The name is compared exactly as passed: "PC1" and "pc1" get a connection each, although
        // the upper-cased set of reported machines treats them as one.
        if (RemoteRegHandles[i].Machine == machine && RemoteRegHandles[i].Hive == hive) {
            handle = RemoteRegHandles[i].Handle;
            RegResult = ERROR_SUCCESS;
            return true;
        }
    }
    HKEY connected = 0;
    RegResult = RegConnectRegistry(machine, hive, &connected);
    if (RegResult != ERROR_SUCCESS) {
        handle = 0;
        ++ConnectFailureCount;
        // Stored before the box is decided, with Reported false; it turns true only after the box
        // has been shown.
        LastConnectFailure = ConnectFailure{machine, hive, RegResult, false};
        bool show = report == ConnectReport::Always;
        if (report == ConnectReport::OncePerMachine) {
            // Only OncePerMachine adds to the set. A failure shown under Always does not silence
            // the first later failure under OncePerMachine.
            const QString key = machine.toUpper();
            show = !gReportedMachines.contains(key);
            gReportedMachines.insert(key);
        }
        if (show) {
            MsgBox(QStringLiteral("Failed to connect to Registry on machine ") + machine + Cr + Cr +
                       GetSystemErrorText(RegResult),
                   vbOKOnly);
            LastConnectFailure.Reported = true;
        }
        return false;
    }
    RemoteRegHandles.push_back({machine, hive, connected});
    handle = connected;
    return true;
}

namespace {
// Runs op on the machine's hive once it is connected; a connection that
// fails shows its second box unless quiet. RegResult tells how it went.
template <class Op>
void OnMachineRegistry(const QString& machine, HKEY hive, bool quiet, ConnectReport report, Op op) {
    // When the connection fails op never runs, and RegResult keeps the connection's error for the
    // caller to return.
    HKEY handle = 0;
    if (ConnectMachineRegistry(machine, hive, handle, report))
        op(handle);
    else if (!quiet && ShowSecondBox(report))
        NoConnectionBox(machine);
}

// After a change the caller asked to record: a failed one is kept for a
// later retry unless the machine already holds what it was to make
// (isDone reads the value again). The change's own result is returned.
template <class IsDone>
qint32 RecordIfNotDone(bool record, const QString& action, const QString& machine, HKEY hive, const QString& keyPath,
                       const QString& valueName, const QString& valueText, IsDone isDone) {
    // Saved first because isDone reads the registry and so overwrites RegResult. If the value
    // turns out to be in place, the failure code is still returned while RegResult holds the code
    // of that read, so the two can differ.
    const qint32 code = RegResult;
    if (record && code != ERROR_SUCCESS) {
        if (isDone()) return code;
        RecordFailedUpdate(action, machine, hive, keyPath, valueName, valueText, code);
        RegResult = code;
    }
    return code;
}
}  // namespace

qint32 AddStringOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                          const QString& text, bool record, ConnectReport report) {
    // The record flag is passed as quiet, which drops the second box; the first one depends on
    // report alone.
    OnMachineRegistry(machine, hive, record, report, [&](HKEY h) { PutRegString(h, keyPath, valueName, text); });
    return RecordIfNotDone(record, kAddString, machine, hive, keyPath, valueName, text, [&] {
        QString now;
        GetStringOnMachine(machine, hive, keyPath, valueName, now, true, report);
        return RegResult == ERROR_SUCCESS && now == text;
    });
}

qint32 AddDWordOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                         qint32 number, bool record, ConnectReport report) {
    OnMachineRegistry(machine, hive, record, report, [&](HKEY h) { PutRegDword(h, keyPath, valueName, number); });
    // The number is recorded as text with its leading blank, so 5 is kept as " 5".
    return RecordIfNotDone(record, kAddDWord, machine, hive, keyPath, valueName, Str(number), [&] {
        qint32 now = 0;
        GetDWordOnMachine(machine, hive, keyPath, valueName, now, true, report);
        return RegResult == ERROR_SUCCESS && now == number;
    });
}

qint32 DeleteValueOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                            bool record, ConnectReport report) {
    OnMachineRegistry(machine, hive, record, report,
                      [&](HKEY h) { DeleteRegValue(h, keyPath, valueName, MayExist, record); });
    return RecordIfNotDone(record, kDeleteValue, machine, hive, keyPath, valueName, QString(), [&] {
        // The number read is of no interest, only the code: "not found" proves the value is gone.
        // Any other result, even a successful read, leaves the deletion to be recorded.
        qint32 now = 0;
        GetDWordOnMachine(machine, hive, keyPath, valueName, now, true, report);
        return RegResult == ERROR_FILE_NOT_FOUND;
    });
}

qint32 GetStringOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                          QString& text, bool quiet, ConnectReport report) {
    // Cleared first, so a failed connection leaves an empty text. An empty value looks the same;
    // only the returned code tells them apart.
    text.clear();
    OnMachineRegistry(machine, hive, quiet, report,
                      [&](HKEY h) { text = GetRegString(h, keyPath, valueName, 0, IgnoreAccessDenied, false); });
    return RegResult;
}

qint32 GetDWordOnMachine(const QString& machine, HKEY hive, const QString& keyPath, const QString& valueName,
                         qint32& number, bool quiet, ConnectReport report) {
    // 0 is also what a failed connection leaves here, so check the returned code before using the
    // number.
    number = 0;
    OnMachineRegistry(machine, hive, quiet, report, [&](HKEY h) { GetRegDword(h, keyPath, valueName, number); });
    return RegResult;
}

qint32 ListSubKeysOnMachine(const QString& machine, HKEY hive, const QString& keyPath, bool quiet,
                            ConnectReport report) {
    OnMachineRegistry(machine, hive, quiet, report, [&](HKEY h) { ListSubKeys(h, keyPath, MayExist); });
    return RegResult;
}

void RecordFailedUpdate(const QString& action, const QString& machine, HKEY hive, const QString& keyPath,
                        const QString& valueName, const QString& valueText, qint32 error) {
    // Keeps element 0 as the unused one even if a caller emptied the list completely; otherwise
    // this first failure would land there and WriteRegeditTxt would skip it.
    if (FailedRegUpdates.empty()) FailedRegUpdates.resize(1);
    FailedRegUpdate u;
    u.Machine = machine;
    u.Hive = hive;
    u.KeyName = keyPath;
    u.ValueName = valueName;
    u.Value = valueText;
    u.Action = action;
    u.Error = error;
    FailedRegUpdates.push_back(u);
}

void DeleteVirtualStoreKey(HKEY hive, const QString& keyPath) {
    if (hive != HKEY_LOCAL_MACHINE) return;
    // An empty key would name the whole VirtualStore\MACHINE key: every
    // virtualised key at once.
    if (IsBlankKeyPath(keyPath)) return;
    // For example, "Software\Abc" becomes "Software\Classes\VirtualStore\MACHINE\Software\Abc"
    // under the current user.
    const QString copy = QStringLiteral("Software\\Classes\\VirtualStore\\MACHINE\\") + keyPath;
    HKEY handle = 0;
    // Opening serves only as a test that the copy exists. A copy that cannot be opened with full
    // access counts as absent, and no question is asked.
    if (!OpenRegKeyQuiet(HKEY_CURRENT_USER, copy, KEY_ALL_ACCESS, handle)) return;
    RegCloseKey(handle);
    if (MsgBox(QStringLiteral("Delete it from Virtual Registry?"), vbYesNo) != vbYes) return;
    DeleteRegKey(HKEY_CURRENT_USER, copy, MayExist, false);
    // Success is judged by trying to open the key again, not by the delete's own code: if it still
    // opens, the deletion failed.
    if (OpenRegKeyQuiet(HKEY_CURRENT_USER, copy, KEY_ALL_ACCESS, handle)) {
        RegCloseKey(handle);
        MsgBox(QStringLiteral("Failed to delete it from Virtual Registry"), vbOKOnly);
    }
}

// An empty path counts as blank too, since the loop then finds nothing to reject.
bool IsBlankKeyPath(const QString& keyPath) {
    for (QChar c : keyPath)
        if (!c.isSpace() && c != QLatin1Char('\\')) return false;
    return true;
}

// ---- Regedit.Txt ----

QString RegeditTxtFolder() { return JoinWinPath(Environ(QStringLiteral("Appdata")), QStringLiteral("Morvit\\Varnek")); }

QString RegeditTxtPath() { return RegeditTxtFolder() + QStringLiteral("\\Regedit.Txt"); }

QString RegeditTxtHive(HKEY hive) {
    switch (hive) {
        case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_USERS: return QStringLiteral("HKEY_USERS");
        // Other hives are written as a signed 32-bit number: 0x80000000 gives -2147483648 and then
        // a blank, which the parser trims off.
        default: return Str(qint32(quint32(hive))) + QLatin1Char(' ');
    }
}

// Leaves hive unchanged when it returns false; an empty field is neither a name nor a number and
// fails.
bool ParseRegeditTxtHive(const QString& field, HKEY& hive) {
    const QString t = field.trimmed();
    for (HKEY h : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        if (t.compare(RegeditTxtHive(h), Qt::CaseInsensitive) == 0) {
            hive = h;
            return true;
        }
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // The range covers both the signed and the unsigned spelling: -2147483648 and 2147483648 both
    // end up as 0x80000000.
    if (!ok || n < -2147483648LL || n > 4294967295LL) return false;
    hive = HKEY(quint32(n));
    return true;
}

// The order of the fields must match the indexes used in ParseFailedUpdateLine. The error code is
// not written, so a parsed record has Error 0.
QString FailedUpdateLine(const FailedRegUpdate& u) {
    return QStringList{u.Action, u.Machine, RegeditTxtHive(u.Hive), u.KeyName, u.ValueName, u.Value}.join(Tab);
}

bool ParseFailedUpdateLine(const QString& line, FailedRegUpdate& u, QString* why) {
    auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    QStringList f = line.split(Tab);
    // A deletion's empty last field may have lost its TAB in an editor.
    if (f.size() == 5 && f[0].trimmed().compare(kDeleteValue, Qt::CaseInsensitive) == 0) f.append(QString());
    if (f.size() != 6)
        return fail(QStringLiteral("six fields separated by tabs were expected, found") + Str(int(f.size())));
    // From here on the caller's record is overwritten, even if the action or hive is then refused;
    // a wrong number of fields leaves it untouched.
    u = FailedRegUpdate{};
    const QString action = f[0].trimmed();
    // Stores the known spelling rather than the one in the line, so "add string" becomes "Add
    // String". An Action still empty afterwards means no match.
    for (const QString& known : {kAddString, kAddDWord, kDeleteValue})
        if (action.compare(known, Qt::CaseInsensitive) == 0) u.Action = known;
    if (u.Action.isEmpty()) return fail(QStringLiteral("unknown action '") + f[0] + QLatin1Char('\''));
    if (!ParseRegeditTxtHive(f[2], u.Hive)) return fail(QStringLiteral("unknown hive '") + f[2] + QLatin1Char('\''));
    // Only the machine name is trimmed. Blanks in the key, value name and value may be part of the
    // data, such as the one before a number, and are kept.
    u.Machine = f[1].trimmed();
    u.KeyName = f[3];
    u.ValueName = f[4];
    u.Value = f[5];
    return true;
}

// Builds the whole text before touching the disk, so one refused entry means nothing is written
// and an earlier file stays as it was. With no failures recorded the file is written empty.
bool WriteRegeditTxt(QString* message) {
    const QString file = RegeditTxtPath();
    auto fail = [&](const QString& reason) {
        if (message) *message = QStringLiteral("Failed to create file '") + file + QLatin1Char('\'') + Cr + reason;
        return false;
    };
    QString text;
    for (size_t i = 1; i < FailedRegUpdates.size(); ++i) {
        const FailedRegUpdate& u = FailedRegUpdates[i];
        // A TAB or line break inside a field would split it into other
        // fields or lines, which the setup program would apply as given.
        for (const QString& field : {u.Action, u.Machine, u.KeyName, u.ValueName, u.Value}) {
            if (field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('\r')) ||
                field.contains(QLatin1Char('\n')))
                return fail(QStringLiteral("The entry for ") + u.KeyName.simplified() + QLatin1Char('\\') +
                            u.ValueName.simplified() + QStringLiteral(" holds a tab or a line break"));
        }
        text += FailedUpdateLine(u) + CrLf;
    }
    const QString folder = RegeditTxtFolder();
    if (!QFileInfo(ToLinuxPath(folder)).isDir()) MakeDirLogged(folder);
    // The folder is tested again because the result of creating it is not looked at; this second
    // test decides whether to go on.
    if (!QFileInfo(ToLinuxPath(folder)).isDir()) return fail(FileErrorDescription(FileErrPathNotFound));
    QString error;
    if (!WriteFileAtomically(ToLinuxPath(file), EncodeSystemText(text), &error)) return fail(error);
    return true;
}

// Called by the header's inline constant, which ties this module into each program that includes
// the header, so that the registration above takes place.
bool RegeditGoodResetLinked() { return kRegisteredRegeditGood; }

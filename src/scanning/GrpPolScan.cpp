/*
 * Changes the machines selected in the results window's scanned list: it writes or deletes
 * diagnostic logging values in their registries, or deletes cached policy files through their
 * administrative shares. ShowGrpPolScan runs the dialog modally, and a one-shot timer then starts
 * the loop that the owner's ScanWhat picks. The loop runs on the GUI thread, so the Cancel button
 * works only through LetEventsRun, which both loops call after a machine has answered the ping and
 * before they touch it. The dialog closes itself when the loop returns.
 */
#include "scanning/GrpPolScan.h"

#include "foundation/EventLoop.h"
#include "foundation/MyFileHandler.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/PingModule.h"
#include "foundation/Regedit.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "scanning/GrpPol.h"
#include "scanning/Module1.h"
#include "scanning/Workstations.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One DWORD under HKEY_LOCAL_MACHINE. On is the number written when logging is switched on;
// switching off deletes the value instead of writing another number. LoggingSummary prints the
// same table, so a new entry shows up in the message too.
struct LoggingValue {
    const char* Key;
    const char* Name;
    qint32 On;
};
// In the order they are written and deleted.
const LoggingValue kLoggingValues[] = {
    {"SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Winlogon", "RunDiagnosticLoggingGroupPolicy", 1},
    {"SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Diagnostics", "FDeployDebugLevel", 0},
    {"SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Winlogon", "GPEDITDebuglevel", 0x10002},
    {"SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Winlogon", "GPTextDebugLevel", 0x10002},
    {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "UserEnvDebugLevel", 0x10002},
    {"SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Winlogon\\GPExtensions\\{827D319E-6EAC-11D2-A4EA-00C04F79F83A}",
     "ExtensionDebugLevel", 2},
};
constexpr int kCreateKey = 2;

// The row text after its domain prefix "[<domain>] ", trimmed.
QString MachineOfRow(const QString& text) {
    // "[CORP] PC01" has its bracket at index 5, so the text from index 6 on, trimmed, gives
    // "PC01". A row without a bracket is taken whole.
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    return (close < 0 ? text : text.mid(close + 1)).trimmed();
}

// Only the yes or no of the ping counts here; the result text and the address are dropped.
bool Reachable(const QString& machine) {
    QString result, address;
    return PingHost(machine, result, 1000, address);
}

// Turns "C:\Windows" into "C$\Windows", the administrative share form that can follow
// "\\machine\".
QString ShareForm(const QString& folder) { return ReplaceString(folder, QStringLiteral(":"), QStringLiteral("$")); }

// Every error of a cached file's removal is passed over: a missing file, a
// denied one or an unreachable share must not stop the remaining ones with
// a box. The attributes are cleared first so a read-only file goes too.
void DeleteQuietly(const QString& name, bool clearAttributes) {
    const QString path = ToLinuxPath(name);
    if (clearAttributes) SetAttributes(path, 0);
    if (DeleteFileOrLink(path) == 0) LogMessage(QStringLiteral("File Successfully Deleted:") + name);
}

// A variable that is set but empty gets the fallback as well, so the paths built from it do not
// start with an empty folder.
QString EnvOr(const char* name, const QString& fallback) {
    const QString v = Environ(QString::fromLatin1(name));
    return v.isEmpty() ? fallback : v;
}
}  // namespace

bool SafePathPart(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    // The parts are looked for anywhere in the name: "PC01.corp.local" passes, while "C:" and
    // "a..b" are refused.
    for (const char* bad : {"\\", "/", ":", ".."})
        if (name.contains(QLatin1String(bad))) return false;
    return true;
}

// The folders are read from this computer's environment and then used for each remote machine, so
// they fit only machines whose Windows, ProgramData and profile folders lie where they do here.
CachedPolicyFolders ThisComputerPolicyFolders() {
    CachedPolicyFolders f;
    f.WinDir = ShareForm(EnvOr("WinDir", QStringLiteral("C:\\Windows")));
    f.AllUsers = ShareForm(EnvOr("AllUsersProfile", QStringLiteral("C:\\ProgramData")));
    const QString profile = EnvOr("UserProfile", QStringLiteral("C:\\Users\\") + Environ(QStringLiteral("USERNAME")));
    const qsizetype cut = profile.lastIndexOf(QLatin1Char('\\'));
    f.Profiles = ShareForm(cut < 0 ? profile : profile.left(cut));
    return f;
}

QStringList CachedPolicyFiles(const QString& key, const QString& machine, const QString& user,
                              const CachedPolicyFolders& folders) {
    // The machine name starts every path, so it is checked before the key is looked at. The key is
    // compared exactly, including case and the bar between its two halves.
    if (!SafePathPart(machine)) return {};
    const QString root = QStringLiteral("\\\\") + machine + QLatin1Char('\\');
    if (key == QLatin1String("Machine|Admin Template"))
        return {root + folders.WinDir + QStringLiteral("\\system32\\GroupPolicy\\Machine\\Registry.pol"),
                root + folders.AllUsers + QStringLiteral("\\Ntuser.pol")};
    // These two are patterns, not names. The caller has to expand them before deleting, as Fixer
    // does.
    if (key == QLatin1String("Machine|Security"))
        return {root + folders.WinDir + QStringLiteral("\\security\\edb.*"),
                root + folders.WinDir + QStringLiteral("\\security\\res*.*")};
    if (key == QLatin1String("User|Admin Template")) {
        // The user name is checked only here, so the machine keys still give their files when no
        // user is known.
        if (!SafePathPart(user)) return {};
        return {root + folders.WinDir + QStringLiteral("\\system32\\GroupPolicy\\User\\Registry.pol"),
                root + folders.Profiles + QLatin1Char('\\') + user + QStringLiteral("\\Ntuser.pol")};
    }
    return {};
}

void ClearLocWorkingDir(const QString& folder) {
    QStringList names;
    // MyDir with an empty name goes on with the search begun before it. The names are gathered
    // first so that no file disappears while the search is still running.
    for (QString f = MyDir(folder + QStringLiteral("\\*.*")); !f.isEmpty(); f = MyDir(QString())) names << f;
    for (const QString& f : names) DeleteQuietly(folder + QLatin1Char('\\') + f, true);
}

GrpPolScan::GrpPolScan(GrpPol* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setWindowTitle(QStringLiteral("PC Scan Progress"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Initialising..."), this);
    Label1->setMinimumWidth(260);
    layout->addWidget(Label1);
    Command1 = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    connect(Command1, &QPushButton::clicked, this, &GrpPolScan::Command1_Click);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &GrpPolScan::Timer1_Timer);
    // The timer can fire only once an event loop runs, so the work starts after the constructor
    // has returned and not inside it.
    Timer1->start();
}

void GrpPolScan::Timer1_Timer() {
    // The loops let events run while they work; this flag keeps a second call from starting the
    // work again inside the first.
    if (started_) return;
    started_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // With any other ScanWhat nothing is done and the dialog closes at once.
    if (owner_ && owner_->ScanWhat == 2)
        Enabler();
    else if (owner_ && owner_->ScanWhat == 3)
        Fixer();
    // Qt stacks override cursors, so each one set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    accept();
}

// The row is its place in the whole list, not among the selected ones: with rows 3 and 7 of 10
// selected, the label shows 3 and then 7, both out of 10.
void GrpPolScan::Progress(int row, int rows) {
    Label1->setText(QStringLiteral("Processing") + Str(row) + QStringLiteral(" out of") + Str(rows));
    // Paints at once, because the loop returns to event handling only at its next LetEventsRun.
    Label1->repaint();
}

void GrpPolScan::Enabler() {
    Cancelled = false;
    const bool on = owner_->ScanIndex == 0;
    QStringList done, failed, unreached;
    QListWidget* list = owner_->List1[0];
    const int rows = list->count();
    for (int i = 0; i < rows; ++i) {
        if (!list->item(i)->isSelected()) continue;
        const QString m = MachineOfRow(list->item(i)->text());
        if (!Reachable(m)) {
            unreached << m;
            continue;
        }
        // A Cancel click is delivered here and tested before the registry is opened, so cancelling
        // does not leave a machine with only some of its values changed.
        LetEventsRun();
        if (Cancelled) break;
        Progress(i + 1, rows);
        HKEY root = 0;
        if (RegConnectRegistry(m, HKEY_LOCAL_MACHINE, &root) != 0) {
            unreached << m;
            continue;
        }
        bool all = true;
        for (const LoggingValue& v : kLoggingValues) {
            if (on) {
                SetRegDword(root, QString::fromLatin1(v.Key), QString::fromLatin1(v.Name), v.On, kCreateKey);
                // RegResult is shared state, so it has to be read right after each write. One
                // failure keeps the flag false, but the remaining values are still tried.
                all = all && RegResult == ERROR_SUCCESS;
            } else {
                DeleteRegValue(root, QString::fromLatin1(v.Key), QString::fromLatin1(v.Name), kCreateKey, false);
            }
        }
        RegCloseKey(root);
        (all ? done : failed) << m;
    }
    // Also reached after Cancel, and then reports the machines handled up to that point.
    MsgBox(LoggingSummary(on, done, failed, unreached), vbOKOnly);
}

// Builds the text from its arguments and the value table alone. The headline depends on whether
// done is empty; the failed and unreached machines are added in either case.
QString LoggingSummary(bool on, const QStringList& done, const QStringList& failed, const QStringList& unreached) {
    const QString comma = QStringLiteral(", ");
    QString text;
    if (!done.isEmpty()) {
        text = (on ? QStringLiteral("Full logging activated on ") : QStringLiteral("Full logging deactivated on ")) +
               done.join(comma) + QStringLiteral(".") + Cr + Cr +
               (on ? QStringLiteral("Set under HKEY_LOCAL_MACHINE:")
                   : QStringLiteral("Removed under HKEY_LOCAL_MACHINE:"));
        for (const LoggingValue& v : kLoggingValues) {
            text += Cr + QStringLiteral("   ") + QString::fromLatin1(v.Key) + QLatin1Char('\\') +
                    QString::fromLatin1(v.Name);
            // Only the digits are put in upper case, so the x stays small: 65538 is shown as
            // 0x10002.
            if (on) text += QStringLiteral(" = 0x") + QString::number(v.On, 16).toUpper();
        }
    } else {
        text = on ? QStringLiteral("Full logging was not activated on any workstation.")
                  : QStringLiteral("Full logging was not deactivated on any workstation.");
    }
    if (!failed.isEmpty()) text += Cr + Cr + QStringLiteral("Not every value could be set on: ") + failed.join(comma);
    if (!unreached.isEmpty())
        text += Cr + Cr + QStringLiteral("Not reached (no answer or no remote registry): ") + unreached.join(comma);
    return text;
}

void GrpPolScan::Fixer() {
    Cancelled = false;
    const CachedPolicyFolders folders = ThisComputerPolicyFolders();
    QListWidget* list = owner_->List1[0];
    const int rows = list->count();
    for (int i = 0; i < rows; ++i) {
        QListWidgetItem* item = list->item(i);
        if (!item->isSelected()) continue;
        const QString m = MachineOfRow(item->text());
        if (Reachable(m)) {
            LetEventsRun();
            if (Cancelled) break;
            Progress(i + 1, rows);
            // The red rows are read from ListView1, so the details must be filled for this machine
            // first. Rows handled earlier have been deselected by now, which leaves this one as
            // the topmost selected row.
            owner_->List1_Click(0);
            // Workstations are counted from 1, and an item without a number gives 0. An index out
            // of range leaves the user empty, and CachedPolicyFiles then returns nothing for the
            // user key.
            const qint32 w = item->data(Qt::UserRole).toInt();
            const QString user =
                w >= 1 && size_t(w) < Workstations.size() ? Workstations[size_t(w)].UserName : QString();
            QTreeWidget* details = owner_->ListView1;
            const int typeCol = 2, extCol = 3;
            for (int d = 0; d < details->topLevelItemCount(); ++d) {
                QTreeWidgetItem* row = details->topLevelItem(d);
                // The exact red of the first column is the only mark of an outdated row that is
                // read here. If the window's colour changes, this test must change with it.
                if (row->foreground(0).color() != QColor(255, 0, 0)) continue;
                const QString key = row->text(typeCol) + QLatin1Char('|') + row->text(extCol);
                for (const QString& target : CachedPolicyFiles(key, m, user, folders)) {
                    if (target.contains(QLatin1Char('*'))) {
                        // The folder keeps its last backslash because the search gives bare names:
                        // "\\PC01\C$\Windows\security\edb.*" becomes
                        // "\\PC01\C$\Windows\security\".
                        const QString dir = target.left(target.lastIndexOf(QLatin1Char('\\')) + 1);
                        QStringList names;
                        for (QString f = MyDir1(target); !f.isEmpty(); f = MyDir1(QString())) names << f;
                        for (const QString& f : names) DeleteQuietly(dir + f, true);
                    } else {
                        DeleteQuietly(target, !target.endsWith(QLatin1String("\\Machine\\Registry.pol")));
                    }
                }
            }
        }
        // Quietly: the details panel keeps the workstation just handled.
        const QSignalBlocker quiet(list);
        // Unreachable machines are deselected too. After Cancel, the rows still selected are those
        // whose turn did not finish.
        item->setSelected(false);
    }
}

// Runs inside the loop's LetEventsRun, so it can only set the flag; the loop ends itself at its
// next test.
void GrpPolScan::Command1_Click() {
    const QString work = ScanWorkFolder();
    if (QFileInfo::exists(ToLinuxPath(work))) ClearLocWorkingDir(work);
    Cancelled = true;
}

void ShowGrpPolScan() {
    // Passing false asks for the existing window only; without one there is nothing to act on and
    // the call does nothing.
    auto* owner = qobject_cast<GrpPol*>(GrpPolWindow(false));
    if (!owner) return;
    // The dialog lives on the stack and is destroyed before its parent, so the parent does not
    // delete it a second time.
    GrpPolScan window(owner, owner);
    ShowModal(&window);
}

/*
 * Starts programs as QProcess objects and gives out numeric handles for them through one table,
 * which StartProcess fills, WaitForSingleObject reads and CloseHandle empties. A handle is valid
 * from a successful start until it is closed. ShellExecute bypasses the table: it starts its
 * program detached and keeps nothing to wait on. The window queries at the end are passed
 * unchanged to the current Ui.
 */
#include "platform/Process.h"

#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <climits>
#include <map>

namespace {
const bool kRegisteredProcess = KeepStartValues(DesktopOpener);

// ---- processes ----

std::map<quint32, QProcess*>& Processes() {
    static std::map<quint32, QProcess*> table;
    return table;
}
quint32 gNextProcessHandle = 0;

// A bare name is looked up on PATH as the system does; anything with a folder
// part is a path the program uses (Windows or Linux).
QString ProgramPath(const QString& program) {
    // A colon counts as a folder part, so C:tool is mapped rather than sought on PATH.
    if (!program.contains(QLatin1Char('\\')) && !program.contains(QLatin1Char('/')) &&
        !program.contains(QLatin1Char(':')))
        return program;
    return ToLinuxPath(program);
}
}  // namespace

StartedProcess StartProcess(const QString& program, const QStringList& arguments, bool hidden,
                            const QString& appendOutputTo) {
    auto* process = new QProcess;
    process->setProgram(ProgramPath(program));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // The output file takes precedence over hidden; standard error is then discarded, not
    // appended.
    if (!appendOutputTo.isEmpty()) {
        process->setStandardOutputFile(appendOutputTo, QIODevice::Append);
        process->setStandardErrorFile(QProcess::nullDevice());
    } else if (hidden) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    } else {
        // Never a pipe nobody reads: a talkative program would block on it.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    process->start();
    // Blocks without a time limit until the start succeeds or fails, so a handle is given out only
    // for a program that did start.
    if (!process->waitForStarted(-1)) {
        delete process;
        return {};
    }
    // Handles are multiples of four, as the system's are.
    gNextProcessHandle += 4;
    Processes()[gNextProcessHandle] = process;
    return {quint32(process->processId()), gNextProcessHandle};
}

quint32 WaitForSingleObject(quint32 handle, quint32 milliseconds) {
    auto it = Processes().find(handle);
    if (it == Processes().end()) return WAIT_FAILED;
    QProcess* process = it->second;
    // Tested first because waitForFinished returns false for a process that has already ended,
    // which would make a second wait look like a timeout.
    if (process->state() == QProcess::NotRunning) return WAIT_OBJECT_0;
    // QProcess takes a signed count in which -1 means no limit. Clamping turns 3000000000 into
    // 2147483647 instead of a negative number.
    const int ms = milliseconds == INFINITE ? -1 : int(std::min<quint32>(milliseconds, INT_MAX));
    if (process->waitForFinished(ms)) return WAIT_OBJECT_0;
    // A false result can also mean that the process ended meanwhile, so the state decides.
    return process->state() == QProcess::NotRunning ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool CloseHandle(quint32 handle) {
    auto it = Processes().find(handle);
    if (it == Processes().end()) return false;
    QProcess* process = it->second;
    Processes().erase(it);
    if (process->state() == QProcess::NotRunning) {
        delete process;
    } else {
        // Deleting a running QProcess would kill it; the program must outlive
        // its handle, so the object goes only once the program has ended.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    return true;
}

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList words;
    const QString& s = commandLine;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    for (;;) {
        while (i < n && blank(s[i])) ++i;
        if (i >= n) break;
        QString word;
        bool quoted = false;
        while (i < n) {
            const QChar c = s[i];
            if (!quoted && blank(c)) break;
            if (c == QLatin1Char('\\')) {
                // k counts the run of backslashes. Three before a quote add one backslash and a
                // literal quote and advance i by four; two add one backslash and leave the quote
                // to the branch below.
                qsizetype k = 0;
                while (i + k < n && s[i + k] == QLatin1Char('\\')) ++k;
                if (i + k < n && s[i + k] == QLatin1Char('"')) {
                    word += QString(k / 2, QLatin1Char('\\'));
                    if (k % 2) {
                        word += QLatin1Char('"');
                        i += k + 1;
                    } else {
                        i += k;  // the quote groups, below
                    }
                } else {
                    word += QString(k, QLatin1Char('\\'));
                    i += k;
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stays in the word: "a""b" gives a"b. An unclosed
                // quote runs to the end of the text.
                if (quoted && i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                    word += QLatin1Char('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            word += c;
            ++i;
        }
        // Appended even when empty, which is how "" becomes an empty word.
        words << word;
    }
    return words;
}

bool ShellExecute(const QString& verb, const QString& file, const QString& parameters) {
    const QString path = ProgramPath(file);
    const QFileInfo info(path);
    if (file.isEmpty() || !info.exists()) return false;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // A folder is not a file, so it goes to DesktopOpener even though its execute bit is usually
    // set. The parameters are used only in this branch.
    if (info.isFile() && info.isExecutable()) {
        process.setProgram(info.absoluteFilePath());
        process.setArguments(SplitCommandLine(parameters));
    } else {
        process.setProgram(DesktopOpener);
        process.setArguments({info.absoluteFilePath()});
    }
    return process.startDetached();
}

// ---- window enumeration ----

QList<quint32> ChildWindows(quint32 parent) { return CurrentUi().ChildWindows(parent); }
QString GetWindowText(quint32 window) { return CurrentUi().GetWindowText(window); }
QString GetClassName(quint32 window) { return CurrentUi().GetClassName(window); }
bool IsWindow(quint32 window) { return CurrentUi().IsWindow(window); }

bool ProcessResetLinked() { return kRegisteredProcess; }

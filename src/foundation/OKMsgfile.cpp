#include "foundation/OKMsgfile.h"

#include "platform/EndProgram.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "platform/Wiring.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace {
// An entry of the wiring called while nobody installed it is written here.
const bool kTraceInstalled = (SetWiringTrace([](const QString& line) { DebugLog(line); }), true);
const bool kRegistered =
    KeepStartValues(DebugLogFile, LoggingOn, SilentMode, ServiceMode, ErrorReportOn, CentralErrorReportOn);
}  // namespace

int LoggedMsgBox(const QString& message, int buttons, int) {
    int answer = MsgBox(message, buttons + vbCritical);
    if (answer == vbAbort) EndProgram(0);
    return answer;
}

QString GetSystemErrorText(qint32 code) {
    QString text = FormatMessageText(code);
    int nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text;
}

void DebugLog(const QString& message, bool) {
    if (DebugLogFile.isEmpty()) return;
    const QString stamp =
        QLocale(QLocale::English).toString(QDateTime::currentDateTime(), QStringLiteral("dd MMM yy HH:mm:ss "));
    const QString line = stamp + message + CrLf;
    const QString path = ToLinuxPath(DebugLogFile);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return;
    // The file keeps the encoding it started with: a UTF-8 mark means UTF-8.
    const QByteArray head = f.read(3);
    QByteArray bytes;
    if (head.isEmpty()) {
        bytes = EncodeSystemText(line);
    } else if (head == "\xEF\xBB\xBF") {
        bytes = line.toUtf8();
    } else if (FitsCodePage(line)) {
        bytes = ToCodePage(line);
    } else {
        // A character the code page lacks (a GPO or user name in another
        // script): the lines so far become UTF-8 with a mark once, so neither
        // they nor this one lose a character.
        f.seek(0);
        const QString earlier = FromCodePage(f.readAll());
        f.close();
        WriteFileAtomically(path, QByteArray("\xEF\xBB\xBF") + (earlier + line).toUtf8());
        return;
    }
    f.seek(f.size());
    f.write(bytes);
}

void LogMessage(const QString&, int, bool, bool) {}

bool OKMsgfileResetLinked() { return kRegistered; }

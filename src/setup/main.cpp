// Varnek_setup: applies the registry updates that failed for want of rights.
// It reads %APPDATA%\Morvit\Varnek\Regedit.Txt (one TAB-separated line per
// update: action, machine, hive, key, value name, value) and applies each
// line to the named machine's hive as an elevated program. Each line's
// outcome goes to stdout (applied) or stderr (failed, with the reason); the
// file itself is left as it is. Exit code: 0 every line applied, 1 some line
// failed, 2 the file could not be read.
#include "foundation/RegeditGood.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void Err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

void Out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

QString CodeText(LONG code) {
    QString text = FormatMessageText(code).trimmed();
    if (text.isEmpty()) text = QStringLiteral("Error");
    return text + QStringLiteral(" (code") + Str(int(code)) + QLatin1Char(')');
}

bool ParseNumber(const QString& text, qint32& number) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < -2147483648LL || n > 4294967295LL) return false;
    number = qint32(quint32(n));
    return true;
}

// Applies one update; empty when done, else why it failed.
QString Apply(const FailedRegUpdate& u) {
    HKEY root = 0;
    LONG rc = RegConnectRegistry(u.Machine, u.Hive, &root);
    if (rc != ERROR_SUCCESS) return QStringLiteral("cannot connect to the registry: ") + CodeText(rc);
    const QString key = TrimKeySlashes(u.KeyName);
    QString failure;
    if (u.Action == QLatin1String("Add String")) {
        const qint32 r = PutRegString(root, key, u.ValueName, u.Value);
        if (r != -1) failure = CodeText(r);
    } else if (u.Action == QLatin1String("Add DWord")) {
        qint32 number = 0;
        if (!ParseNumber(u.Value, number)) {
            failure = QStringLiteral("'") + u.Value + QStringLiteral("' is not a 32-bit number");
        } else {
            const qint32 r = PutRegDword(root, key, u.ValueName, number);
            if (r != -1) failure = CodeText(r);
        }
    } else {
        HKEY handle = 0;
        rc = RegOpenKeyEx(root, key, KEY_SET_VALUE, &handle);
        if (rc == ERROR_SUCCESS) {
            rc = RegDeleteValue(handle, u.ValueName);
            RegCloseKey(handle);
        }
        // A value that is not there is as deleted as it can be.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) failure = CodeText(rc);
    }
    RegCloseKey(root);
    return failure;
}

QString Describe(const FailedRegUpdate& u) {
    const QString machine = u.Machine.isEmpty() ? QStringLiteral("this computer") : u.Machine;
    return u.Action + QStringLiteral(" on ") + machine + QStringLiteral(": ") + RegeditTxtHive(u.Hive).trimmed() +
           QLatin1Char('\\') + u.KeyName + QStringLiteral(" value '") + u.ValueName + QLatin1Char('\'');
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No window here: a box becomes a line on stderr and takes its default
    // answer (Ignore for Abort/Retry/Ignore, so a failed save fails its line).
    SetUi(std::make_unique<ConsoleUi>());
    SetRegistryElevated(true);

    const QString file = RegeditTxtPath();
    QString text;
    if (!ReadSystemTextFile(ToLinuxPath(file), text)) {
        Err(QStringLiteral("Cannot read '") + file + QStringLiteral("': no updates were applied"));
        return 2;
    }
    const QStringList lines = SplitTextLines(text);
    int failed = 0;
    int applied = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) continue;
        const QString where = QStringLiteral("Line") + Str(i + 1) + QStringLiteral(": ");
        FailedRegUpdate u;
        QString why;
        if (!ParseFailedUpdateLine(lines[i], u, &why)) {
            Err(where + QStringLiteral("failed: ") + why);
            ++failed;
            continue;
        }
        const QString failure = Apply(u);
        if (failure.isEmpty()) {
            Out(where + Describe(u) + QStringLiteral(" applied"));
            ++applied;
        } else {
            Err(where + Describe(u) + QStringLiteral(" failed: ") + failure);
            ++failed;
        }
    }
    Out(QStringLiteral("Applied") + Str(applied) + QStringLiteral(", failed") + Str(failed));
    return failed ? 1 : 0;
}

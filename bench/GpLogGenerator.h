#pragma once
// The generated Group Policy debug logs the log viewer's benchmarks read: a
// gpsvc.log of about mb megabytes in a temporary folder of the run, made
// once per size and encoding.
#include "foundation/OKGeneral.h"
#include "platform/Text.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace benchlogs {

inline QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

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
    const QString path = Folder().path() + QStringLiteral("/gpsvc-%1%2.log").arg(mb).arg(utf16 ? "w" : "a");
    if (QFile::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const qint64 target = qint64(mb) << 20;
    if (utf16) f.write("\xFF\xFE", 2);
    QString chunk;
    qint64 written = 0, ms = 0;
    const char* threads[4] = {"3a8.4f0", "3a8.5b4", "3a8.61c", "3a8.7d8"};
    int run = 0;
    while (written < target) {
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
        if (chunk.size() > (1 << 20)) {
            const QByteArray bytes =
                utf16 ? QByteArray(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2) : ToCodePage(chunk);
            f.write(bytes);
            written += bytes.size();
            chunk.clear();
        }
    }
    return path;
}

}  // namespace benchlogs

#include "BenchPaths.h"

#include <QFile>
#include <QFileInfo>

QString BenchDataDir() { return QStringLiteral(OLTRANE_DATA_DIR); }

QString RealShapedLogTool() {
    const QByteArray given = qgetenv("OLTRANE_GPSVC_LOG_TOOL");
    if (!given.isEmpty()) return QFile::decodeName(given);
    // The shared tools beside the main checkout (a worktree's checkout sits one folder deeper).
    for (const char* up : {"/../shared/tools/gpsvc-log.py", "/../../shared/tools/gpsvc-log.py"}) {
        const QString tool = QStringLiteral(OLTRANE_SOURCE_DIR) + QLatin1String(up);
        if (QFileInfo::exists(tool)) return QFileInfo(tool).canonicalFilePath();
    }
    return QString();
}

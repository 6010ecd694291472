#pragma once
// The folders and variables of a private world under root: this computer
// (TESTPC) with its drive C: and registry, a private TEMP and APPDATA, and
// names that resolve through the world's hosts file only. The tests' world
// and the fuzz targets' world are made by it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testworld {
inline void MakeWorldFolders(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/world/machines/TESTPC/shares/C$/Windows"));
    QDir().mkpath(root + QStringLiteral("/world/machines/TESTPC/registry"));
    QDir().mkpath(root + QStringLiteral("/temp"));
    QDir().mkpath(root + QStringLiteral("/appdata"));
    QFile::setPermissions(root + QStringLiteral("/temp"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("OLTRANE_WORLD", (root + QStringLiteral("/world")).toLocal8Bit());
    qputenv("TEMP", (root + QStringLiteral("/temp")).toLocal8Bit());
    qputenv("TMP", (root + QStringLiteral("/temp")).toLocal8Bit());
    qputenv("APPDATA", (root + QStringLiteral("/appdata")).toLocal8Bit());
    qputenv("COMPUTERNAME", "TESTPC");
    qputenv("OLTRANE_HOSTS_ONLY", "1");
    qunsetenv("USERDNSDOMAIN");
    qunsetenv("LOGONSERVER");
}
}  // namespace testworld

#include "platform/Env.h"

#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

#include <cstring>
#include <optional>

#include <unistd.h>

namespace {
std::optional<QHash<QString, QString>> gWorldEnv;  // upper-cased name -> value
QString gMadeWorldRoot;                            // the world root last created (or found)

const QHash<QString, QString>& WorldEnv() {
    if (!gWorldEnv) {
        gWorldEnv.emplace();
        QString text;
        if (ReadSystemTextFile(WorldRoot() + QStringLiteral("/env"), text)) {
            for (const QString& line : SplitTextLines(text)) {
                int eq = line.indexOf(QLatin1Char('='));
                if (eq <= 0 || line.trimmed().startsWith(QLatin1Char('#'))) continue;
                gWorldEnv->insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
            }
        }
    }
    return *gWorldEnv;
}

std::optional<QString> RealEnv(const QString& upperName) {
    // Windows names are case-insensitive; Linux ones are not. Exact upper-case first.
    QByteArray key = upperName.toLocal8Bit();
    if (qEnvironmentVariableIsSet(key.constData())) return qEnvironmentVariable(key.constData());
    // The names that differ from it in case: the first in byte order, as a
    // sorted listing of the environment gives it. Read in place, as every
    // mapped drive path asks for a name that is not set (COMPUTERNAME).
    QByteArray found;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq == nullptr) continue;
        const QByteArrayView name(*e, eq - *e);
        if (QString::fromLocal8Bit(name).toUpper() != upperName) continue;
        if (found.isNull() || name < QByteArrayView(found)) found = name.toByteArray();
    }
    if (!found.isNull()) return qEnvironmentVariable(found.constData());
    return std::nullopt;
}

QString PrivateTemp() {
    QString dir = QDir::homePath() + QStringLiteral("/.cache/oltrane/temp");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString KerberosRealm() {
    QString text;
    QString conf = qEnvironmentVariableIsSet("KRB5_CONFIG") ? qEnvironmentVariable("KRB5_CONFIG")
                                                            : QStringLiteral("/etc/krb5.conf");
    if (!ReadSystemTextFile(conf, text)) return {};
    for (const QString& raw : SplitTextLines(text)) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("default_realm"))) {
            int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) return line.mid(eq + 1).trimmed();
        }
    }
    return {};
}

void ForgetWorldData() {
    gWorldEnv.reset();
    gMadeWorldRoot.clear();
}

const bool kRegisteredEnv = (AddPlatformResetHook(ForgetWorldData), true);
}  // namespace

QString WorldRoot() {
    QString root = qEnvironmentVariable("OLTRANE_WORLD");
    if (root.isEmpty()) root = QDir::homePath() + QStringLiteral("/.local/share/oltrane/world");
    root = QDir::cleanPath(root);
    // Made once, not on every path mapped.
    if (root != gMadeWorldRoot && QDir().mkpath(root)) gMadeWorldRoot = root;
    return root;
}

QString Environ(const QString& name) {
    const QString upper = name.toUpper();
    if (auto v = RealEnv(upper)) return *v;
    // Only TEMP itself chooses another temporary folder: a TMP of the
    // environment is usually the shared /tmp, which the program never uses.
    if (upper == QLatin1String("TMP")) {
        if (auto v = RealEnv(QStringLiteral("TEMP"))) return *v;
        return PrivateTemp();
    }
    if (upper == QLatin1String("TEMP")) return PrivateTemp();
    auto it = WorldEnv().constFind(upper);
    if (it != WorldEnv().constEnd()) return *it;
    if (upper == QLatin1String("WINDIR") || upper == QLatin1String("SYSTEMROOT")) return QStringLiteral("C:\\Windows");
    if (upper == QLatin1String("APPDATA"))
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (upper == QLatin1String("COMPUTERNAME")) {
        char host[256] = {0};
        gethostname(host, sizeof host - 1);
        return QString::fromLocal8Bit(host).section(QLatin1Char('.'), 0, 0).toUpper();
    }
    if (upper == QLatin1String("USERNAME")) {
        if (auto v = RealEnv(QStringLiteral("USER"))) return *v;
        return {};
    }
    if (upper == QLatin1String("USERDNSDOMAIN")) return KerberosRealm();
    return {};
}

QString ComputerName() { return Environ(QStringLiteral("COMPUTERNAME")).toUpper(); }

void ResetEnvCache() { ForgetWorldData(); }

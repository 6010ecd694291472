#include "TestDomain.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace {
QHash<QString, QString> ReadEnvFile(const QString& path) {
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return values;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
        values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

QString StateFile() { return QStringLiteral(OLTRANE_TESTDC_DIR "/state.env"); }

const QHash<QString, QString>& All() {
    // Read once per process: the fixture does not change during a run.
    static const QHash<QString, QString> values = [] {
        QHash<QString, QString> v = ReadEnvFile(QStringLiteral(OLTRANE_TESTDC_SCRIPTS "/domain.env"));
        const QHash<QString, QString> state = ReadEnvFile(StateFile());
        for (auto it = state.begin(); it != state.end(); ++it) v.insert(it.key(), it.value());
        return v;
    }();
    return values;
}

void AppendFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::Append)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}
}  // namespace

namespace testdomain {
bool Available() { return QFile::exists(StateFile()) && !Value(QStringLiteral("DC_ADDRESS")).isEmpty(); }
QString Value(const QString& key) { return All().value(key); }
int IntValue(const QString& key) { return Value(key).toInt(); }
QString Realm() { return Value(QStringLiteral("REALM")); }
QString DnsDomain() { return Value(QStringLiteral("DNS_DOMAIN")); }
QString NetbiosDomain() { return Value(QStringLiteral("NETBIOS_DOMAIN")); }
QString DcName() { return Value(QStringLiteral("DC_NAME")); }
QString DcFqdn() { return DcName().toLower() + QLatin1Char('.') + DnsDomain(); }
QString BaseDn() { return Value(QStringLiteral("BASE_DN")); }
QString Address() { return Value(QStringLiteral("DC_ADDRESS")); }
int Port() { return IntValue(QStringLiteral("LDAP_PORT")); }
QString AdminUpn() { return Value(QStringLiteral("ADMIN_UPN")); }
QString AdminPasswordFile() { return Value(QStringLiteral("ADMIN_PASSWORD_FILE")); }
QString SysvolPath() { return Value(QStringLiteral("SYSVOL")); }
QString Krb5Config() { return Value(QStringLiteral("KRB5_CONFIG")); }

void Install(Bind bind) {
    const QString world = testworld::World();
    const QByteArray where = (Address() + QLatin1Char(' ') + QString::number(Port())).toUtf8();
    AppendFile(world + QStringLiteral("/hosts"), DcName().toUtf8() + ' ' + where + '\n' + DcFqdn().toUtf8() + ' ' +
                                                     where + '\n' + DnsDomain().toUtf8() + ' ' + where + '\n');
    AppendFile(world + QStringLiteral("/env"),
               QStringLiteral("USERDNSDOMAIN=%1\nUSERDOMAIN=%2\nLOGONSERVER=\\\\%3\n")
                   .arg(Realm(), NetbiosDomain(), DcName())
                   .toUtf8());
    QString conf;
    if (bind == Bind::Simple)
        conf = QStringLiteral("mechanism=SIMPLE\nuser=%1\npassword-file=%2\n").arg(AdminUpn(), AdminPasswordFile());
    else
        conf = QStringLiteral("mechanism=GSSAPI\n");
    testworld::WriteFile(world + QStringLiteral("/directory.conf"), conf.toUtf8());
    const QString machine = testworld::AddMachine(DcName());
    QFile::link(SysvolPath(), machine + QStringLiteral("/shares/SYSVOL"));
}

bool KinitAdministrator(QString* why) {
    const QString kinit = QStandardPaths::findExecutable(QStringLiteral("kinit"));
    if (kinit.isEmpty()) {
        *why = QStringLiteral("kinit is not installed (Debian package krb5-user)");
        return false;
    }
    const QString cache = QStringLiteral("FILE:") + testworld::Root() + QStringLiteral("/krb5cc");
    qputenv("KRB5_CONFIG", Krb5Config().toLocal8Bit());
    qputenv("KRB5CCNAME", cache.toLocal8Bit());
    QFile pass(AdminPasswordFile());
    if (!pass.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read ") + AdminPasswordFile();
        return false;
    }
    QProcess p;
    p.start(kinit, {QStringLiteral("Administrator@") + Realm()});
    if (!p.waitForStarted(10000)) {
        *why = QStringLiteral("kinit did not start");
        return false;
    }
    p.write(pass.readAll() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("kinit failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

void ForgetKerberos() {
    qunsetenv("KRB5_CONFIG");
    qunsetenv("KRB5CCNAME");
}
}  // namespace testdomain

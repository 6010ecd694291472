/*
 * Turns the settings of two test domain controllers into the files a test world needs to reach
 * them. Lookups by key go through one cache per process, which merges each domain's constants with
 * the state its fixture left. The two install functions build host lines, bind settings and share
 * links from those lookups, the first domain before the second. Kerberos is set up apart from
 * them, through environment variables of the test process that last until they are removed.
 */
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
// Any number other than 2 means the first domain, here and in the lookups below.
QString StateFile(int dc) { return testpaths::TestDcDir(dc == 2 ? 2 : 1) + QStringLiteral("/state.env"); }

QHash<QString, QString> Read(int dc) {
    QHash<QString, QString> v =
        testdomain::ReadEnvFile(dc == 2 ? testpaths::Tests(QStringLiteral("directory-dc/second.env"))
                                        : testpaths::Tests(QStringLiteral("directory-dc/domain.env")));
    // State goes in last, so a key found in both files keeps the fixture's value.
    const QHash<QString, QString> state = testdomain::ReadEnvFile(StateFile(dc));
    for (auto it = state.begin(); it != state.end(); ++it) v.insert(it.key(), it.value());
    return v;
}

const QHash<QString, QString>& All(int dc) {
    // Read once per process: the fixtures do not change during a run.
    static const QHash<QString, QString> first = Read(1), second = Read(2);
    return dc == 2 ? second : first;
}

QByteArray HostsLines(int dc) {
    using namespace testdomain;
    // Each name gets its own line of name, address and port, such as "dc1.oltrane.test <address>
    // <port>".
    const QByteArray where = (Address(dc) + QLatin1Char(' ') + QString::number(Port(dc))).toUtf8();
    return DcName(dc).toUtf8() + ' ' + where + '\n' + DcFqdn(dc).toUtf8() + ' ' + where + '\n' +
           DnsDomain(dc).toUtf8() + ' ' + where + '\n';
}

}  // namespace

namespace testdomain {
QHash<QString, QString> ReadEnvFile(const QString& path) {
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return values;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Only the first equals sign splits: BASE_DN=DC=oltrane,DC=test has it at 7, giving the
        // key BASE_DN and the value DC=oltrane,DC=test. A line without one (-1) or with an empty
        // key (0) is skipped, and a repeated key keeps its last value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
        values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

void AppendFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::Append)) {
        // Marks the test failed without stopping it, so the caller carries on.
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

// The file is looked for on every call, while the address comes from the cache.
bool Available(int dc) { return QFile::exists(StateFile(dc)) && !Value(QStringLiteral("DC_ADDRESS"), dc).isEmpty(); }
QString Value(const QString& key, int dc) { return All(dc).value(key); }
// A missing or non-numeric value gives 0.
int IntValue(const QString& key, int dc) { return Value(key, dc).toInt(); }
QString Realm(int dc) { return Value(QStringLiteral("REALM"), dc); }
QString DnsDomain(int dc) { return Value(QStringLiteral("DNS_DOMAIN"), dc); }
QString NetbiosDomain(int dc) { return Value(QStringLiteral("NETBIOS_DOMAIN"), dc); }
QString DcName(int dc) { return Value(QStringLiteral("DC_NAME"), dc); }
QString DcFqdn(int dc) { return DcName(dc).toLower() + QLatin1Char('.') + DnsDomain(dc); }
QString BaseDn(int dc) { return Value(QStringLiteral("BASE_DN"), dc); }
QString Address(int dc) { return Value(QStringLiteral("DC_ADDRESS"), dc); }
int Port(int dc) { return IntValue(QStringLiteral("LDAP_PORT"), dc); }
QString AdminUpn(int dc) { return Value(QStringLiteral("ADMIN_UPN"), dc); }
QString AdminPasswordFile(int dc) { return Value(QStringLiteral("ADMIN_PASSWORD_FILE"), dc); }
QString SysvolPath(int dc) { return Value(QStringLiteral("SYSVOL"), dc); }
QString Krb5Config(int dc) { return Value(QStringLiteral("KRB5_CONFIG"), dc); }

void Install(Bind bind) {
    const QString world = testworld::World();
    AppendFile(world + QStringLiteral("/hosts"), HostsLines(1));
    // The four backslashes in the literal are two in the file: LOGONSERVER=\\DC1.
    AppendFile(world + QStringLiteral("/env"), QStringLiteral("USERDNSDOMAIN=%1\nUSERDOMAIN=%2\nLOGONSERVER=\\\\%3\n")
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
    // \\<dns>\SYSVOL, the domain's own name for its SYSVOL share (where its
    // central store of templates lives), reaches the same folder.
    const QString domain = testworld::AddMachine(DnsDomain());
    QFile::link(SysvolPath(), domain + QStringLiteral("/shares/SYSVOL"));
}

void InstallSecond() {
    const QString world = testworld::World();
    AppendFile(world + QStringLiteral("/hosts"), HostsLines(2));
    QString sections;
    // One section for each name the controller may be addressed by. They are appended because
    // Install writes its own lines, which stand under no section, first.
    for (const QString& name : {DnsDomain(2), DcName(2)})
        sections += QStringLiteral("[%1]\nmechanism=SIMPLE\nuser=%2\npassword-file=%3\n")
                        .arg(name, AdminUpn(2), AdminPasswordFile(2));
    AppendFile(world + QStringLiteral("/directory.conf"), sections.toUtf8());
    const QString machine = testworld::AddMachine(DcName(2));
    QFile::link(SysvolPath(2), machine + QStringLiteral("/shares/SYSVOL"));
}

bool KinitAdministrator(QString* why) {
    const QString kinit = QStandardPaths::findExecutable(QStringLiteral("kinit"));
    if (kinit.isEmpty()) {
        *why = QStringLiteral("kinit is not installed (Debian package krb5-user)");
        return false;
    }
    const QString cache = QStringLiteral("FILE:") + testworld::Root() + QStringLiteral("/krb5cc");
    // Set before kinit starts, since the child inherits this environment. Both variables stay set
    // when a later step fails, so ForgetKerberos is needed then too.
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
    // The password travels over standard input, not the command line; closing the channel keeps a
    // further prompt from waiting for input.
    p.write(pass.readAll() + '\n');
    p.closeWriteChannel();
    // A timeout after 30 seconds, a crash and a non-zero exit code all count as failure.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("kinit failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

void ForgetKerberos() {
    // Removes the variables rather than restoring values they held earlier.
    qunsetenv("KRB5_CONFIG");
    qunsetenv("KRB5CCNAME");
}
}  // namespace testdomain

#pragma once
// The test domain controllers (Samba AD DC) that the ctest fixtures "testdc"
// and "testdc2" provision and fill once per run (tests/directory-dc/setup
// with fill, and with second.env and fill-second) and that every directory
// test shares. Test suites that use them are named Live...; ctest starts
// both DCs before them. Every function takes the domain: 1 the first
// (domain.env, the user's own), 2 the second, a forest of its own.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace testdomain {
// True when the fixture's DC runs (its state file exists).
bool Available(int dc = 1);
// An entry of the domain constants (tests/directory-dc/domain.env) or of the
// fixture's state (GPO_SALES, DENIED_GROUP_SID, WMI_FILTER ...); empty when unknown.
QString Value(const QString& key, int dc = 1);
int IntValue(const QString& key, int dc = 1);

QString Realm(int dc = 1);          // OLTRANE.TEST
QString DnsDomain(int dc = 1);      // oltrane.test
QString NetbiosDomain(int dc = 1);  // OLTRANE
QString DcName(int dc = 1);         // DC1
QString DcFqdn(int dc = 1);         // dc1.oltrane.test
QString BaseDn(int dc = 1);         // DC=oltrane,DC=test
QString Address(int dc = 1);        // the loopback address the DC listens on
int Port(int dc = 1);               // its LDAP port
QString AdminUpn(int dc = 1);
QString AdminPasswordFile(int dc = 1);  // 0600, in the fixture folder
QString SysvolPath(int dc = 1);         // the DC's sysvol folder (Linux path)
QString Krb5Config(int dc = 1);         // a krb5.conf naming the DC's KDC

// KEY=VALUE lines of a file (# starts a comment); empty when unreadable.
QHash<QString, QString> ReadEnvFile(const QString& path);
// Appends bytes to a file, its folders made; a failure fails the test.
void AppendFile(const QString& path, const QByteArray& bytes);

enum class Bind { Simple, Kerberos };
// Writes into the running test's world: hosts (the DC's name, its DNS name
// and the domain's name, with address and LDAP port), env (USERDNSDOMAIN,
// USERDOMAIN, LOGONSERVER), directory.conf (a simple bind as Administrator
// with the fixture's password file, or GSSAPI) and the link
// <world>/machines/<DC>/shares/SYSVOL to the DC's sysvol, and the same link
// for the domain's DNS name (\\<dns>\SYSVOL).
void Install(Bind bind = Bind::Simple);
// Adds the second domain to the world Install made: the hosts lines of its
// DC, its DNS name and domain name, a directory.conf section for its DNS
// name and one for its DC's short name with a simple bind as its own
// Administrator, and its DC's SYSVOL share.
void InstallSecond();

// Gets a Kerberos ticket for Administrator from the DC's KDC into a
// credential cache in the test's folder and points KRB5_CONFIG and
// KRB5CCNAME at it. False, with the reason, when kinit is missing or fails.
bool KinitAdministrator(QString* why);
// Undoes the environment KinitAdministrator set.
void ForgetKerberos();
}  // namespace testdomain

// Skips the test when no test DC runs (a test binary started by hand);
// under ctest the fixture has started it, or its failed setup fails the run.
#define REQUIRE_TEST_DOMAIN()                                                                \
    do {                                                                                     \
        if (!testdomain::Available())                                                        \
            GTEST_SKIP() << "no test domain controller runs: start the tests through ctest " \
                            "(./test), whose fixture provisions it";                         \
    } while (0)

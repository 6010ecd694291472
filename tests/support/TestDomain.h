#pragma once
// The test domain controller (Samba AD DC) that the ctest fixture "testdc"
// provisions and fills once per run (tests/directory-dc/setup and fill) and
// that every directory test shares. Test suites that use it are named
// Live...; ctest starts the DC before them.
#include <QString>

namespace testdomain {
// True when the fixture's DC runs (its state file exists).
bool Available();
// An entry of the domain constants (tests/directory-dc/domain.env) or of the
// fixture's state (GPO_SALES, DENIED_GROUP_SID, WMI_FILTER ...); empty when unknown.
QString Value(const QString& key);
int IntValue(const QString& key);

QString Realm();          // OLTRANE.TEST
QString DnsDomain();      // oltrane.test
QString NetbiosDomain();  // OLTRANE
QString DcName();         // DC1
QString DcFqdn();         // dc1.oltrane.test
QString BaseDn();         // DC=oltrane,DC=test
QString Address();        // the loopback address the DC listens on
int Port();               // its LDAP port
QString AdminUpn();
QString AdminPasswordFile();  // 0600, in the fixture folder
QString SysvolPath();         // the DC's sysvol folder (Linux path)
QString Krb5Config();         // a krb5.conf naming the DC's KDC

enum class Bind { Simple, Kerberos };
// Writes into the running test's world: hosts (the DC's name, its DNS name
// and the domain's name, with address and LDAP port), env (USERDNSDOMAIN,
// USERDOMAIN, LOGONSERVER), directory.conf (a simple bind as Administrator
// with the fixture's password file, or GSSAPI) and the link
// <world>/machines/<DC>/shares/SYSVOL to the DC's sysvol.
void Install(Bind bind = Bind::Simple);

// Gets a Kerberos ticket for Administrator from the DC's KDC into a
// credential cache in the test's folder and points KRB5_CONFIG and
// KRB5CCNAME at it. False, with the reason, when kinit is missing or fails.
bool KinitAdministrator(QString* why);
// Undoes the environment KinitAdministrator set.
void ForgetKerberos();
}  // namespace testdomain

// Skips the test when no test DC runs (a test binary started by hand);
// under ctest the fixture has started it, or its failed setup fails the run.
#define REQUIRE_TEST_DOMAIN()                                                                   \
    do {                                                                                        \
        if (!testdomain::Available())                                                           \
            GTEST_SKIP() << "no test domain controller runs: start the tests through ctest "    \
                            "(./test), whose fixture provisions it";                            \
    } while (0)

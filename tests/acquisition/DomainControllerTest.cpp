// The choice of a domain controller for a configured domain, against the
// test domain controller: the logon server, the listed controllers, and
// domains whose controllers cannot be listed or do not answer.
#include "acquisition/DomainInfo.h"

#include "TestDomain.h"
#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "platform/Env.h"
#include "platform/Net.h"
#include "platform/Paths.h"
#include "startup/SetUp.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>

namespace {

QStringList TraceLines() {
    QStringList out;
    for (const QString& line :
         QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/trace.txt")).split("\r\n", Qt::SkipEmptyParts))
        out << line.mid(19);
    return out;
}

class LiveDomainControllers : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        DebugLogFile = testworld::Temp() + "/trace.txt";
        dns = testdomain::DnsDomain();
        dc = testdomain::DcName();
    }
    // The world's hosts and env files replaced.
    void World(const QString& hosts, const QString& logonServer) {
        const QString where = testdomain::Address() + " " + QString::number(testdomain::Port());
        testworld::WriteFile(testworld::World() + "/hosts", QString(hosts).replace("@", where).toUtf8());
        testworld::WriteFile(
            testworld::World() + "/env",
            ("USERDNSDOMAIN=" + testdomain::Realm() + "\nLOGONSERVER=\\\\" + logonServer + "\n").toUtf8());
        ResetEnvCache();
    }
    QString dns, dc;
};

TEST_F(LiveDomainControllers, TheLogonServerAnswersAndBinds) {
    DomainEntry e;
    e.DNSName = dns;
    ASSERT_TRUE(ValidateDomInfo(e)) << TraceLines().join("\n").toStdString();
    EXPECT_EQ(e.Domain, "oltrane");
    EXPECT_EQ(e.DomainStructure, testdomain::BaseDn());
    EXPECT_EQ(e.UsedServer, dc);
    EXPECT_EQ(e.ServerPrefix, dc + "." + dns + "/");
    EXPECT_EQ(e.RootDirectory, "\\\\" + dc + "\\Sysvol\\" + dns + "\\Policies\\");
    // The SYSVOL policies folder is reached by that path.
    EXPECT_TRUE(QFile::exists(ToLinuxPath(e.RootDirectory + testdomain::Value("GPO_SALES") + "\\GPT.INI")));
    const QStringList t = TraceLines();
    EXPECT_TRUE(t.contains("Successflly pinged " + dc));
    EXPECT_TRUE(t.contains("AD Access OK for " + e.ServerPrefix + e.DomainStructure));
    EXPECT_TRUE(t.contains("CheckServer result for " + dc + " =Access OK!"));
    EXPECT_FALSE(t.contains("Loaded DC's.  Count =  1"));  // not needed
}

TEST_F(LiveDomainControllers, ListedControllersAreTriedWhenTheLogonServerIsGone) {
    World(dc + " @\n" + testdomain::DcFqdn() + " @\n" + dns + " @\n", "GONE");
    DomainEntry e;
    e.DNSName = dns;
    ASSERT_TRUE(ValidateDomInfo(e));
    EXPECT_EQ(e.UsedServer, dc);
    const QStringList t = TraceLines();
    EXPECT_TRUE(t.contains("CheckServer result for GONE =Unable to Ping"));
    EXPECT_TRUE(t.contains("Loaded DC's.  Count =  1"));
    EXPECT_TRUE(t.contains("CheckServer result for " + dc + " =Access OK!"));

    // A server typed for the domain is tried first.
    DomainEntry typed;
    typed.DNSName = dns;
    typed.UsedServer = testdomain::DcFqdn();
    ASSERT_TRUE(ValidateDomInfo(typed));
    EXPECT_EQ(typed.ServerPrefix, testdomain::DcFqdn() + "/");  // a name with a dot is kept
    EXPECT_EQ(typed.RootDirectory, "\\\\" + testdomain::DcFqdn() + "\\Sysvol\\" + dns + "\\Policies\\");
}

// The settings screen's OK with a Preferred Server that does not answer:
// the user is told once, and the next controller serves the domain.
TEST_F(LiveDomainControllers, APreferredServerThatCannotBeReachedIsSaidOnce) {
    DomainInfo = {DomainEntry{}};
    auto screen = std::make_unique<::SetUp>();
    screen->show();
    screen->Command3->click();  // Add New
    screen->DNSText->setText(dns);
    screen->ServerText->setText("gone-dc");
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "The Preferred Server 'gone-dc' of domain 'oltrane' cannot be reached.\r\r"
                                 "The domain controller '" +
                                     dc + "' is used instead.");
    screen->Command1->click();
    EXPECT_EQ(screen->result(), QDialog::Accepted);
    ASSERT_EQ(DomainInfo.size(), 2u);
    EXPECT_EQ(DomainInfo[1].UsedServer, dc);
    EXPECT_EQ(DomainInfo[1].RootDirectory, "\\\\" + dc + "\\Sysvol\\" + dns + "\\Policies\\");
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);

    // Validated again in the same run: not said again.
    DomainEntry again;
    again.DNSName = dns;
    again.UsedServer = "gone-dc";
    EXPECT_TRUE(ValidateDomInfo(again));
    EXPECT_EQ(again.UsedServer, dc);
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
}

// ICMP refused, as a system refuses it to a user outside
// net.ipv4.ping_group_range: a controller that answers on its LDAP port is
// used all the same; one that answers neither way is reported, with the
// check that failed for each controller tried.
TEST_F(LiveDomainControllers, AControllerThatCannotBePingedIsTriedOnItsLdapPort) {
    IcmpSocketOpener = [](int* error) {
        *error = EACCES;
        return -1;
    };
    DomainEntry e;
    e.DNSName = dns;
    ASSERT_TRUE(ValidateDomInfo(e)) << TraceLines().join("\n").toStdString();
    EXPECT_EQ(e.UsedServer, dc);
    EXPECT_EQ(e.RootDirectory, "\\\\" + dc + "\\Sysvol\\" + dns + "\\Policies\\");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    QStringList t = TraceLines();
    EXPECT_TRUE(t.contains("the ping could not be sent; " + dc + " answered on its LDAP port"));
    EXPECT_TRUE(t.contains("CheckServer result for " + dc + " =Access OK!"));

    // The controller's names lead to a port where nothing listens.
    const QString fqdn = testdomain::DcFqdn();
    World(dns + " @\n" + dc + " 127.0.0.1 1\n" + fqdn + " 127.0.0.1 1\n", "GONE");
    DomainEntry none;
    none.DNSName = dns;
    none.Domain = "Oltrane";
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Unable to locate a Domain controller in domain 'Oltrane'\r\r"
                                 "GONE: the name does not resolve\r" +
                                     dc + ": the ping could not be sent, and its LDAP port took no connection (" + dc +
                                     "." + dns + ", 127.0.0.1 port 1: Connection refused)");
    EXPECT_FALSE(ValidateDomInfo(none));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(TraceLines().contains("CheckServer result for " + dc + " =Unable to Ping"));
    IcmpSocketOpener.Clear();
}

TEST_F(LiveDomainControllers, DomainsWhoseControllersDoNotAnswerAreReported) {
    // The controllers are listed through the domain's name, but DC1 answers
    // pings only at an address where no directory listens, and the logon
    // server does not answer at all.
    World(dns + " @\n" + dc + " 127.0.0.1 1\n", "GONE");
    DomainEntry e;
    e.DNSName = dns;
    e.Domain = "Oltrane";
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate a Domain controller in domain 'Oltrane'");
    EXPECT_FALSE(ValidateDomInfo(e));
    EXPECT_TRUE(e.RootDirectory.isEmpty());
    EXPECT_EQ(e.UsedServer, dc);  // the last one tried
    const QStringList t = TraceLines();
    EXPECT_TRUE(t.contains("AD Access Failed for " + dc + "." + dns + "/" + testdomain::BaseDn()));
    EXPECT_TRUE(t.contains("CheckServer result for " + dc + " =Unable to access Active Directory"));
    EXPECT_EQ(FailedDomains.back(), dns);

    // A domain whose controllers cannot even be listed.
    DomainEntry other;
    other.DNSName = "other.invalid";
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'other'");
    EXPECT_FALSE(ValidateDomInfo(other));
    EXPECT_TRUE(TraceLines().contains("Loaded DC's.  Count =  0"));

    // Start-up goes on with the domains that work: both configured, one valid.
    World(dc + " @\n" + testdomain::DcFqdn() + " @\n" + dns + " @\n", dc);
    FailedDomains.assign(1, QString());
    for (const char* name : {"oltrane.test", "gone.invalid"}) {
        const QString key = "Software\\Morvit\\Varnek\\Domains\\" + QString::fromLatin1(name);
        SetRegString(HKEY_CURRENT_USER, key, "Used", "True", MayExist);
    }
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'gone'");
    ReadDomainList();
    ASSERT_EQ(DomainInfo.size(), 3u);
    EXPECT_EQ(ValidDomains, 1);
    EXPECT_FALSE(DomainInfo[1].Valid);
    EXPECT_EQ(DomainInfo[2].DNSName, dns);
    EXPECT_TRUE(DomainInfo[2].Valid);
    EXPECT_EQ(DomainInfo[2].UsedServer, dc);
}

}  // namespace

// The configured domains: reading the stored list at start-up, the user's
// DNS domain, validation failures and storing an edited list.
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"

#include <gtest/gtest.h>

using namespace testworld;

namespace {
// Each domain is a subkey named after its DNS name, with its values below it. StoreDomain writes
// and Stored reads at this path, and ReadDomainList must look at the same one.
const QString kDomains = "Software\\Morvit\\Varnek\\Domains";

void SetWorldEnv(const QString& lines) { WriteFile(World() + "/env", lines.toLatin1()); }

// A null argument leaves its value unwritten, so a test can have a domain with no Order, Domain or
// Server at all. An empty but non-null string would still be written.
void StoreDomain(const QString& dns, const QString& used, const QString& order = QString(),
                 const QString& domain = QString(), const QString& server = QString()) {
    const QString key = kDomains + "\\" + dns;
    SetRegString(HKEY_CURRENT_USER, key, "Used", used, MayExist);
    if (!order.isNull()) SetRegString(HKEY_CURRENT_USER, key, "Order", order, MayExist);
    if (!domain.isNull()) SetRegString(HKEY_CURRENT_USER, key, "Domain", domain, MayExist);
    if (!server.isNull()) SetRegString(HKEY_CURRENT_USER, key, "Server", server, MayExist);
}

QString Stored(const QString& dns, const QString& value) {
    return GetRegString(HKEY_CURRENT_USER, kDomains + "\\" + dns, value, MayExist, IgnoreAccessDenied, true);
}

// The trace written from here on.
struct Trace {
    // Tracing starts when the object is built, so create it before the call whose messages are
    // wanted. The destructor clears the global path, so tracing does not outlive the test.
    Trace() { DebugLogFile = Temp() + "/trace.txt"; }
    ~Trace() { DebugLogFile.clear(); }
    QStringList Messages() const {
        QStringList out;
        // The stamp cut from each line is 9 characters of date, a space, 8 of time and a space, 19
        // in all. Tests then compare messages without depending on the clock.
        for (const QString& line :
             QString::fromLatin1(ReadFile(Temp() + "/trace.txt")).split("\r\n", Qt::SkipEmptyParts))
            out << line.mid(19);  // after "dd mmm yy HH:MM:SS "
        return out;
    }
};

QStringList DnsNames() {
    QStringList out;
    // Entry 0 is a placeholder and never a domain, so an empty list has size 1 and real entries
    // start at 1.
    for (size_t i = 1; i < DomainInfo.size(); ++i) out << DomainInfo[i].DNSName;
    return out;
}

// A resolver that accepts every domain through its preferred server or "DC1".
DcResolution AcceptAll(DomainEntry& e) {
    // The server must be filled in first, since both paths below are built from it. For
    // corp.example.com with no server they become "DC1.corp.example.com/" and
    // "\\DC1\Sysvol\corp.example.com\Policies\".
    if (e.UsedServer.isEmpty()) e.UsedServer = "DC1";
    e.ServerPrefix = e.UsedServer + "." + e.DNSName + "/";
    e.RootDirectory = "\\\\" + e.UsedServer + "\\Sysvol\\" + e.DNSName + "\\Policies\\";
    return DcResolution::Resolved;
}
}  // namespace

TEST(UserDnsDomain, LocalLogonWithoutDomainIsNoDomainAndTheListStaysEmpty) {
    qputenv("LOGONSERVER", "\\\\TESTPC");
    StoreDomain("corp.example.com", "True");
    Trace trace;
    ReadDomainList();
    EXPECT_EQ(GetUserDnsDomain(), "");
    // Only the placeholder is left: the stored domain is marked "True" but is not listed without a
    // user domain.
    EXPECT_EQ(DomainInfo.size(), 1u);
    // The directory is not asked when the user logged on to this computer.
    EXPECT_EQ(trace.Messages(), QStringList{"Non 2k Domain"});
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(UserDnsDomain, TakenFromTheEnvironmentOnceForTheRun) {
    SetWorldEnv("USERDNSDOMAIN=Corp.Example.com\n");
    EXPECT_EQ(GetUserDnsDomain(), "Corp.Example.com");  // letter case kept
    // The second value differs from the first, so a repeated lookup would show in the next result.
    SetWorldEnv("USERDNSDOMAIN=other.example.com\n");
    EXPECT_EQ(GetUserDnsDomain(), "Corp.Example.com");
}

TEST(UserDnsDomain, NotFoundIsRememberedAndTracedOnce) {
    qputenv("LOGONSERVER", "\\\\DC1");
    Trace trace;
    EXPECT_EQ(GetUserDnsDomain(), "");
    SetWorldEnv("USERDNSDOMAIN=corp.example.com\n");
    // The empty answer is kept just like a found one. The variable set in between is not noticed,
    // and the trace still holds a single attempt after two calls.
    EXPECT_EQ(GetUserDnsDomain(), "");
    EXPECT_EQ(trace.Messages(), QStringList{"Attempted to derive Userdnsdomain from ADSYS:- "});
}

TEST(DomainList, WithoutStoredDomainsTheUsersDomainIsTriedAndFailsWithItsName) {
    SetWorldEnv("USERDNSDOMAIN=corp.example.com\n");
    StoreDomain("old.example.com", "No");
    StoreDomain("yes.example.com", "Yes");  // only "True", in any case, lists a domain
    testworld::Ui().AnswerMsgBox(vbOK, "");
    ReadDomainList();
    ASSERT_EQ(DnsNames(), QStringList{"corp.example.com"});
    // With no stored Domain value, the name is the first label of the DNS name.
    EXPECT_EQ(DomainInfo[1].Domain, "corp");
    EXPECT_EQ(DomainInfo[1].DomainStructure, "DC=corp,DC=example,DC=com");
    EXPECT_FALSE(DomainInfo[1].Valid);
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{"Unable to list the Domain Controllers in domain 'corp'"});
    EXPECT_EQ(ValidDomains, 0);
}

TEST(DomainList, FailingDomainsStayListedTheUsersDomainIsAddedAndAllSortByOrder) {
    SetWorldEnv("USERDNSDOMAIN=corp.example.com\n");
    // Orders carry a leading blank and must compare as numbers. As text, " 10" would sort before "
    // 2" and " 9", putting a.example.com ahead of b and c.
    StoreDomain("b.example.com", "TRUE", " 2", "Bee");
    StoreDomain("a.example.com", "true", " 10");
    StoreDomain("c.example.com", "True", " 9");
    SetRegDword(HKEY_CURRENT_USER, kDomains + "\\d.example.com", "Order", 1, MayExist);
    SetRegString(HKEY_CURRENT_USER, kDomains + "\\d.example.com", "Used", "True", MayExist);
    testworld::Ui().SetLenientMsgBoxes(true);
    Trace trace;
    ReadDomainList();
    // The user's domain (no order, 0) first; 10 after 9; the DWORD order counts.
    EXPECT_EQ(DnsNames(),
              QStringList({"corp.example.com", "d.example.com", "b.example.com", "c.example.com", "a.example.com"}));
    EXPECT_EQ(DomainInfo[3].Domain, "Bee");
    EXPECT_EQ(DomainInfo[3].Order, 2);
    // The messages come in key name order with the user's domain last, because validation runs
    // before the list is sorted. The stored name "Bee" replaces the derived "b" in the text.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList({"Unable to list the Domain Controllers in domain 'a'",
                                                          "Unable to list the Domain Controllers in domain 'Bee'",
                                                          "Unable to list the Domain Controllers in domain 'c'",
                                                          "Unable to list the Domain Controllers in domain 'd'",
                                                          "Unable to list the Domain Controllers in domain 'corp'"}));
    const QStringList t = trace.Messages();
    EXPECT_EQ(t.first(), "KeyListCount =  4");
    EXPECT_TRUE(t.contains("Adding Domain 'a.example.com'"));
    EXPECT_TRUE(t.contains("ValidDomains =  0"));
    EXPECT_TRUE(t.contains("Locdomain.DomainStructure = DC=b,DC=example,DC=com"));
    // Five failures are added behind one initial entry.
    EXPECT_EQ(FailedDomains.size(), 6u);
}

TEST(DomainList, TheUsersFailingDomainIsNotAddedTwice) {
    // The names differ only in letter case, so the match must ignore it. The entry keeps the
    // stored spelling.
    SetWorldEnv("USERDNSDOMAIN=CORP.EXAMPLE.COM\n");
    StoreDomain("corp.example.com", "True");
    testworld::Ui().AnswerMsgBox(vbOK, "domain 'corp'");
    Trace trace;
    ReadDomainList();
    EXPECT_EQ(DnsNames(), QStringList{"corp.example.com"});
    EXPECT_TRUE(trace.Messages().contains("locfailed set to true"));
}

TEST(DomainList, ExchangeSortPlacesEqualOrdersAsItAlwaysHas) {
    // Orders 1, 1, 0 in name order: the exchange moves the 0 to the front and
    // the first 1 behind the second.
    SetWorldEnv("USERDNSDOMAIN=corp.example.com\n");
    StoreDomain("a.example.com", "True", " 1");
    StoreDomain("b.example.com", "True", " 1");
    // An order that is not a number counts as 0. A stable sort would give c, a, b here, so
    // replacing the exchange sort changes the order users see.
    StoreDomain("c.example.com", "True", "none");
    DomainControllerResolver = AcceptAll;
    ReadDomainList();
    EXPECT_EQ(DnsNames(), QStringList({"c.example.com", "b.example.com", "a.example.com"}));
    // The user's domain is not among the three: it was not added here, where the listed domains
    // are valid.
    EXPECT_EQ(ValidDomains, 3);
    EXPECT_TRUE(DomainInfo[1].Valid);
    EXPECT_EQ(DomainInfo[1].Order, 0);
}

TEST(DomainValidation, ADomainThatFailedIsRefusedAgainWithAMessageNamingIt) {
    DomainEntry entry;
    entry.DNSName = "lab";
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'lab'");
    EXPECT_FALSE(ValidateDomInfo(entry));
    EXPECT_EQ(entry.DomainStructure, "DC=lab");
    // Even once a directory could resolve it, a failed name stays refused for
    // the run, and the user is told which domain it is.
    DomainControllerResolver = AcceptAll;
    DomainEntry again;
    // Refusal ignores letter case, so "LAB" matches the failed "lab".
    again.DNSName = "LAB";
    again.Domain = "Lab Domain";
    testworld::Ui().AnswerMsgBox(vbOK, "The domain 'Lab Domain' could not be reached earlier in this run");
    EXPECT_FALSE(ValidateDomInfo(again));
    // AcceptAll would have set "DC1", so an empty server shows that the resolver was not run.
    EXPECT_TRUE(again.UsedServer.isEmpty());
}

TEST(DomainValidation, NoControllerPassingGivesTheLocateMessage) {
    // NonePassed selects the "locate" message, as opposed to the "list" one given when no
    // controllers can be listed. The domain is remembered as failed in either case.
    DomainControllerResolver = [](DomainEntry&) { return DcResolution::NonePassed; };
    DomainEntry entry;
    entry.DNSName = "corp.example.com";
    testworld::Ui().AnswerMsgBox(vbOK);
    EXPECT_FALSE(ValidateDomInfo(entry));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{"Unable to locate a Domain controller in domain 'corp'"});
    EXPECT_EQ(FailedDomains.back(), "corp.example.com");
}

TEST(DomainListStore, WritesTheListInOrderAndMarksRemovedDomainsUnused) {
    StoreDomain("gone.example.com", "True", " 1", "gone");
    // The list starts with the placeholder, so the first domain gets index 1 and is stored with
    // order " 1".
    std::vector<DomainEntry> list(1);
    // Twelve entries take the order into two digits, where sorting by text or by key name would
    // put d10 before d2.
    for (int i = 1; i <= 12; ++i) {
        DomainEntry e;
        e.DNSName = QString("d%1.example.com").arg(i);
        e.Domain = QString("d%1").arg(i);
        e.Server = i == 3 ? "dc3.example.com" : "";
        list.push_back(e);
    }
    StoreDomainList(list);
    // Removal only changes Used to "No"; the subkey and its other values stay.
    EXPECT_EQ(Stored("gone.example.com", "Used"), "No");
    EXPECT_EQ(Stored("gone.example.com", "Domain"), "gone");
    EXPECT_EQ(Stored("d1.example.com", "Order"), " 1");
    EXPECT_EQ(Stored("d12.example.com", "Order"), " 12");
    EXPECT_EQ(Stored("d3.example.com", "Server"), "dc3.example.com");
    EXPECT_EQ(Stored("d3.example.com", "Used"), "True");
    EXPECT_EQ(Stored("d7.example.com", "Domain"), "d7");

    // The next start reads them back in the same order, without the removed one.
    SetWorldEnv("USERDNSDOMAIN=d1.example.com\n");
    DomainControllerResolver = AcceptAll;
    ReadDomainList();
    // The placeholder and twelve domains: the user's domain d1 is already stored, and the removed
    // one is skipped.
    ASSERT_EQ(DomainInfo.size(), 13u);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(DomainInfo[size_t(i)].Domain, QString("d%1").arg(i));
    EXPECT_EQ(DomainInfo[3].Server, "dc3.example.com");
}

TEST(DomainStructure, EveryDotBecomesAComponent) {
    // The result starts with "DC=" and each dot turns into ",DC=", so a name without dots gives
    // one component.
    EXPECT_EQ(DomainStructureFor("a.b.c"), "DC=a,DC=b,DC=c");
    EXPECT_EQ(DomainStructureFor("single"), "DC=single");
}

// Live loads of more than one configured domain: the test domain and the
// second test domain (each a forest of its own on this machine, reached with
// its own account), and a configured domain whose controllers do not answer.
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LiveLinks.h"
#include "acquisition/PolicyInfo.h"
#include "acquisition/ReaderHooks.h"

#include "LoadTestSupport.h"
#include "TestDomain.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/Regedit.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Security.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

namespace {

// A domain configured in this run's list, nobody listening at its address.
const QString kDeadDns = QStringLiteral("dead.test");

struct LinkLiveTwoDomainsTest {
    QString container, gpo;  // "domain|name"; gpo empty for a placeholder
    short options, order;
    bool operator==(const LinkLiveTwoDomainsTest&) const = default;
};
void PrintTo(const LinkLiveTwoDomainsTest& l, std::ostream* os) {
    *os << l.container.toStdString() << " -> " << (l.gpo.isEmpty() ? "(placeholder)" : l.gpo.toStdString()) << " "
        << l.options << "/" << l.order;
}

class LiveTwoDomains : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        if (!testdomain::Available(2)) GTEST_SKIP() << "the second test domain controller does not run";
        testdomain::Install();
        testdomain::InstallSecond();
        testworld::WriteFile(testworld::World() + "/hosts", testworld::ReadFile(testworld::World() + "/hosts") +
                                                                kDeadDns.toUtf8() + " 127.0.0.254 389\n");
        SetAccountLookup(LookupAccountSidInDirectory);
        for (int i = 1; i <= 8; ++i)
            ExtDescriptor.push_back(
                {QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Ext %1").arg(i)});
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        recorder.emplace();
        recorder->OnError = [this](const QString& comment, const QString& policy, const QString& domain) {
            loadErrors << domain + "|" + policy + "|" + comment;
        };
        // The settings pass (its cache in the work folder) reads through the
        // readers' entry: the version from the GPO's GPT.INI, reached through
        // the domain's own SYSVOL share.
        loadtest::UseWorkFolder();
        ReaderCalls.FetchFiles = [this](const QString& folder, qint32 index, const QString&, const QString&) {
            GPOEntry& gpo = GPOs[size_t(index)];
            // QSettings files the keys of "[General]" at the top level.
            QSettings gpt(ToLinuxPath(folder + "\\GPT.INI"), QSettings::IniFormat);
            if (gpt.contains("Version")) read << gpo.Domain + "|" + gpo.name;
            gpo.RevisionNumber = gpt.value("Version").toInt();
        };
        // The configured list: the user's domain, the dead one, the second.
        const struct {
            QString dns, order;
        } list[] = {{testdomain::DnsDomain(1), " 1"}, {kDeadDns, " 2"}, {testdomain::DnsDomain(2), " 3"}};
        for (const auto& d : list) {
            const QString key = "Software\\Morvit\\Varnek\\Domains\\" + d.dns;
            SetRegString(HKEY_CURRENT_USER, key, "Used", "True", MayExist);
            SetRegString(HKEY_CURRENT_USER, key, "Order", d.order, MayExist);
        }
        testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'dead'");
        ReadDomainList();
    }

    void Load() {
        MoveOtherDataSetToFront(0);
        LoadSet = 0;
        LoadPolicyInfo(0, QString());
        LoadLinks(0, QString());
    }
    QString GpoKey(qint32 g) const { return GPOs[size_t(g)].Domain + "|" + GPOs[size_t(g)].name; }
    QStringList Gpos() const {
        QStringList out;
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i) out << GpoKey(i);
        return out;
    }
    const GPOEntry* Gpo(const QString& key) const {
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i)
            if (GpoKey(i) == key) return &GPOs[size_t(i)];
        return nullptr;
    }
    QStringList Ous() const {
        QStringList out;
        for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i)
            out << OU[size_t(i)].Domain + "|" + OU[size_t(i)].name;
        return out;
    }
    qint32 Ou(const QString& domain, const QString& name) const {
        for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i)
            if (OU[size_t(i)].name == name &&
                (OU[size_t(i)].Domain == domain || (domain.isEmpty() && OU[size_t(i)].Domain.isEmpty())))
                return i;
        return 0;
    }
    // The links of the containers of one domain (by the container's Domain).
    std::vector<LinkLiveTwoDomainsTest> Links(const QString& domain) const {
        std::vector<LinkLiveTwoDomainsTest> out;
        for (qint32 i = FirstConnection[0] + 1; i <= FirstConnection[0] + NumConnection[0]; ++i) {
            const ConnectionEntry& c = Connection[size_t(i)];
            const OUEntry& o = OU[size_t(c.OUSource)];
            if (o.Domain != domain) continue;
            out.push_back({o.name, c.GPOSource < 0 ? QString() : GpoKey(c.GPOSource), c.LinkOptions, c.LinkOrder});
        }
        return out;
    }
    QStringList loadErrors, read;
    std::optional<LoadWindowRecorder> recorder;
};

TEST_F(LiveTwoDomains, OneLoadFillsBothDomainsAndLeavesOutTheOneWithoutControllers) {
    const QString one = "oltrane", two = "elmstead";
    // ---- The configured domains, in their stored order ----
    ASSERT_EQ(DomainInfo.size(), 4u);
    EXPECT_EQ(ValidDomains, 2);
    const struct {
        QString dns, domain, server, prefix, root;
        bool valid;
    } domains[] = {
        {testdomain::DnsDomain(1), one, testdomain::DcName(1),
         testdomain::DcName(1) + "." + testdomain::DnsDomain(1) + "/",
         "\\\\" + testdomain::DcName(1) + "\\Sysvol\\" + testdomain::DnsDomain(1) + "\\Policies\\", true},
        {kDeadDns, "dead", "", "", "", false},
        // Not the logon server (DC1 holds no directory of this domain): the
        // controller the domain lists.
        {testdomain::DnsDomain(2), two, testdomain::DcName(2),
         testdomain::DcName(2) + "." + testdomain::DnsDomain(2) + "/",
         "\\\\" + testdomain::DcName(2) + "\\Sysvol\\" + testdomain::DnsDomain(2) + "\\Policies\\", true},
    };
    for (size_t i = 0; i < std::size(domains); ++i) {
        const DomainEntry& e = DomainInfo[i + 1];
        SCOPED_TRACE(domains[i].dns.toStdString());
        EXPECT_EQ(e.DNSName, domains[i].dns);
        EXPECT_EQ(e.Domain, domains[i].domain);
        EXPECT_EQ(e.Valid, domains[i].valid);
        EXPECT_EQ(e.RootDirectory, domains[i].root);
        if (domains[i].valid) {
            EXPECT_EQ(e.UsedServer, domains[i].server);
            EXPECT_EQ(e.ServerPrefix, domains[i].prefix);
        }
    }
    EXPECT_EQ(FailedDomains.size(), 2u);
    EXPECT_EQ(FailedDomains.back(), kDeadDns);

    Load();
    EXPECT_FALSE(LoadErrorReported);

    // ---- GPOs: the first domain's, then the second's ----
    const QStringList gpos = Gpos();
    EXPECT_EQ(NumGPO[0], 12 + 7) << gpos.join("\n").toStdString();
    EXPECT_EQ(gpos.filter(QRegularExpression("^" + one + "\\|")).size(), 12);
    EXPECT_EQ(gpos.indexOf(two + "|Default Domain Policy"), 12 + gpos.mid(12).indexOf(two + "|Default Domain Policy"));
    EXPECT_TRUE(gpos.filter(QRegularExpression("^dead\\|")).isEmpty());
    const struct {
        const char* name;
        const char* key;  // GPO_<key> of the second fixture's state
    } second[] = {{"Branch Policy", "BRANCH"},
                  {"North Policy", "NORTH"},
                  {"Depot Policy", "DEPOT"},
                  {"Lisbon Site Policy", "LISBON"},
                  {"Spare Policy", "SPARE"},
                  {"Default Domain Policy", nullptr},
                  {"Default Domain Controllers Policy", nullptr}};
    for (const auto& c : second) {
        SCOPED_TRACE(c.name);
        const GPOEntry* g = Gpo(two + "|" + c.name);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->RootDirectory, domains[2].root);
        EXPECT_TRUE(g->ADsPath.startsWith("LDAP://" + domains[2].prefix + "CN={", Qt::CaseInsensitive))
            << g->ADsPath.toStdString();
        EXPECT_TRUE(g->ADsPath.endsWith(",CN=Policies,CN=System," + testdomain::BaseDn(2), Qt::CaseInsensitive));
        if (c.key) {
            EXPECT_EQ(g->GUID.toUpper(), testdomain::Value(QString("GPO_") + c.key, 2).toUpper());
        }
        EXPECT_EQ(g->Allowlist, "Authenticated User");
        EXPECT_TRUE(g->Denylist.isEmpty());
        EXPECT_GT(g->WhenCreated, 46000.0);
        // Its files were read from the second DC's SYSVOL.
        EXPECT_TRUE(read.contains(two + "|" + c.name));
    }
    // The default GPOs have the same GUID in both domains; each keeps its own.
    ASSERT_TRUE(Gpo(one + "|Default Domain Policy"));
    EXPECT_EQ(Gpo(one + "|Default Domain Policy")->GUID, Gpo(two + "|Default Domain Policy")->GUID);
    EXPECT_NE(Gpo(one + "|Default Domain Policy")->ADsPath, Gpo(two + "|Default Domain Policy")->ADsPath);

    // ---- Containers: each domain's root, default containers and OUs, then
    // the sites of each forest ----
    const QStringList ous = Ous();
    const qint32 root1 = FirstOU[0] + 1;
    const qint32 root2 = Ou(two, "[Domain]");
    ASSERT_GT(root2, root1) << ous.join("\n").toStdString();
    const QStringList secondOus = ous.mid(root2 - root1, 8);
    EXPECT_EQ(secondOus,
              QStringList({two + "|[Domain]", "|Computers", "|User", two + "|Branches", two + "|Branches\\North",
                           two + "|Branches\\North\\Harbour", two + "|Depot", two + "|Domain Controllers"}));
    EXPECT_EQ(ous.mid(ous.size() - 2), QStringList({one + "|[Site] Berlin", two + "|[Site] Lisbon"}));
    EXPECT_EQ(NumOU[0], root2 - root1 + 8 + 2);
    const struct {
        const char* name;
        const char* adsPath;
        const char* parent;
        qint32 options;
    } ous2[] = {
        {"Branches", "OU=Branches", "[Domain]", 0},
        {"Branches\\North", "OU=North,OU=Branches", "Branches", 0},
        {"Branches\\North\\Harbour", "OU=Harbour,OU=North,OU=Branches", "Branches\\North", 1},
        {"Depot", "OU=Depot", "[Domain]", 0},
        {"[Site] Lisbon", "CN=Lisbon,CN=Sites,CN=Configuration", "", 0},
    };
    for (const auto& c : ous2) {
        SCOPED_TRACE(c.name);
        const qint32 i = Ou(two, c.name);
        ASSERT_GT(i, 0);
        EXPECT_TRUE(OU[size_t(i)].ADsPath.endsWith(c.adsPath)) << OU[size_t(i)].ADsPath.toStdString();
        EXPECT_EQ(OU[size_t(i)].GPOptions, c.options);
        EXPECT_EQ(OU[size_t(i)].Parent, *c.parent ? Ou(two, c.parent) : 0);
        EXPECT_EQ(OU[size_t(i)].Special, std::string(c.name).starts_with("[Site]"));
    }
    EXPECT_EQ(OU[size_t(root2 + 1)].Parent, root2);
    EXPECT_EQ(OU[size_t(Ou(two, "Branches"))].ADsPath, domains[2].prefix + "OU=Branches");

    // ---- Links of the second domain, each to that domain's own GPO ----
    const std::vector<LinkLiveTwoDomainsTest> want2 = {
        {"[Domain]", two + "|Default Domain Policy", 0, 1},
        {"Branches", two + "|Branch Policy", 2, 1},
        {"Branches\\North", two + "|North Policy", 0, 1},
        {"Branches\\North\\Harbour", "", 0, 1},  // blocks inheritance without links
        {"Depot", two + "|Depot Policy", 1, 1},
        {"Domain Controllers", two + "|Default Domain Controllers Policy", 0, 1},
        {"[Site] Lisbon", two + "|Lisbon Site Policy", 0, 1},
    };
    EXPECT_EQ(Links(two), want2);
    // The first domain's links still go to its own GPOs.
    const std::vector<LinkLiveTwoDomainsTest> links1 = Links(one);
    ASSERT_FALSE(links1.empty());
    EXPECT_EQ(links1.front(), (LinkLiveTwoDomainsTest{"[Domain]", one + "|Default Domain Policy", 0, 1}));
    for (const LinkLiveTwoDomainsTest& l : links1)
        EXPECT_TRUE(l.gpo.isEmpty() || l.gpo.startsWith(one + "|"))
            << l.container.toStdString() << " " << l.gpo.toStdString();
    EXPECT_TRUE(loadErrors.filter(QRegularExpression("^(dead|" + two + ")\\|")).isEmpty())
        << loadErrors.join("\n").toStdString();
}

TEST_F(LiveTwoDomains, ADomainWhoseControllerStopsAnsweringEndsTheGpoStep) {
    // The second domain's controller was chosen at start-up; by the load its
    // name leads to an address where nobody listens.
    DomainEntry& second = DomainInfo[3];
    ASSERT_TRUE(second.Valid);
    testworld::WriteFile(testworld::World() + "/hosts", testworld::ReadFile(testworld::World() + "/hosts") + "gone." +
                                                            testdomain::DnsDomain(2).toUtf8() + " 127.0.0.254 389\n");
    second.UsedServer = "gone";
    second.ServerPrefix = "gone." + testdomain::DnsDomain(2) + "/";
    // The GPO step says so and ends; the link step's root read stays quiet
    // after that, its OU search has a box of its own, which names the place
    // searched but not the query's text.
    const QString ouSearch = "LDAP://" + second.ServerPrefix + testdomain::BaseDn(2);
    testworld::Ui().Clear();
    testworld::Ui()
        .AnswerMsgBox(vbOK, "Unable to load Domain Information\r")
        .AnswerMsgBox(vbOK, "Error in Reading Active Directory:");
    Load();
    EXPECT_TRUE(LoadErrorReported);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith("Unable to load Domain Information\r")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("gone." + testdomain::DnsDomain(2))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].endsWith("\r" + ouSearch)) << boxes[1].toStdString();
    EXPECT_FALSE(boxes[1].contains("SELECT")) << boxes[1].toStdString();
    // The first domain's GPOs stay, the second's are not read; its three
    // containers stay without OUs. Its forest's sites are found through the
    // domain's name, which still answers.
    EXPECT_EQ(NumGPO[0], 12);
    EXPECT_GT(Ou("elmstead", "[Domain]"), 0);
    EXPECT_EQ(Ou("elmstead", "Branches"), 0);
    EXPECT_GT(Ou("elmstead", "[Site] Lisbon"), 0);
    EXPECT_GT(Ou("oltrane", "Sales\\East\\Team"), 0);
    EXPECT_FALSE(Links("oltrane").empty());
}

}  // namespace

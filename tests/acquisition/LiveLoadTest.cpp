// A live load of the test domain into the GPO model: the configured domain
// resolved, its GPO objects, its containers, OUs and sites, and the links,
// each checked against what the fixture created (tests/directory-dc).
#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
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

#include <QFile>
#include <QSettings>

#include <map>

namespace {

const QString kAdminTemplates = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
const QString kDefaultDomainPolicy = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
const QString kDefaultDcPolicy = QStringLiteral("{6AC1786C-016F-11D2-945F-00C04FB984F9}");

QString GuidLiveLoadTest(const char* key) { return testdomain::Value(QStringLiteral("GPO_") + QLatin1String(key)); }

// One connection as the table shows it: container, GPO (empty for a
// placeholder), options, order.
struct Link {
    QString container, gpo;
    short options, order;
    bool operator==(const Link&) const = default;
};
void PrintTo(const Link& l, std::ostream* os) {
    *os << l.container.toStdString() << " -> " << (l.gpo.isEmpty() ? "(placeholder)" : l.gpo.toStdString()) << " "
        << l.options << "/" << l.order;
}

class LiveLoad : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        SetAccountLookup(LookupAccountSidInDirectory);
        // A few rows of the extension table, the administrative templates at
        // their built-in position.
        for (int i = 1; i <= 10; ++i)
            ExtDescriptor.push_back(
                {QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Ext %1").arg(i)});
        ExtDescriptor[8] = {kAdminTemplates, QStringLiteral("Admin Template")};
        AdminTemplateExt = 8;
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        recorder.emplace();
        recorder->OnStatus = [this](const QString& text) { labels << text; };
        recorder->OnError = [this](const QString& comment, const QString& policy, const QString& domain) {
            loadErrors << domain + "|" + policy + "|" + comment;
        };
        // The settings pass (its cache in the work folder) reads through the
        // readers' entry: the version from the GPO's GPT.INI; East gets a
        // loopback row and one row per side.
        loadtest::UseWorkFolder();
        ReaderCalls.FetchFiles = [](const QString& folder, qint32 index, const QString&, const QString&) {
            // QSettings files the keys of a [General] section at the top level.
            QSettings gpt(ToLinuxPath(folder + "\\GPT.INI"), QSettings::IniFormat);
            GPOs[size_t(index)].RevisionNumber = gpt.value("Version", -1).toInt();
            if (GPOs[size_t(index)].GUID != GuidLiveLoadTest("EAST")) return;
            NewSettings.push_back(
                {0, "UserPolicyMode", "REG_DWORD", "1", "Software\\Policies\\Microsoft\\Windows\\System", 0, 0, 8});
            NewSettings.push_back({0, "Wallpaper", "REG_SZ", "x.bmp", "Control Panel\\Desktop", 1, 1, 8});
            NewSettings.push_back({0, "UserPolicyMode", "REG_DWORD", "2", "Software\\Other", 0, 0, 8});
            NewSettings.push_back({0, "Script", "String", "a.cmd", "Startup", 2, 0, 3});
        };
        ReadDomainList();
    }

    void Load(short k) {
        MoveOtherDataSetToFront(k);
        LoadSet = k;
        LoadPolicyInfo(k, QString());
        LoadLinks(k, QString());
    }
    const GPOEntry* Gpo(short k, const QString& name) const {
        for (qint32 i = FirstGPO[k] + 1; i <= FirstGPO[k] + NumGPO[k]; ++i)
            if (GPOs[size_t(i)].name == name) return &GPOs[size_t(i)];
        return nullptr;
    }
    qint32 Ou(short k, const QString& name) const {
        for (qint32 i = FirstOU[k] + 1; i <= FirstOU[k] + NumOU[k]; ++i)
            if (OU[size_t(i)].name == name) return i;
        return 0;
    }
    std::vector<Link> Links(short k) const {
        std::vector<Link> out;
        for (qint32 i = FirstConnection[k] + 1; i <= FirstConnection[k] + NumConnection[k]; ++i) {
            const ConnectionEntry& c = Connection[size_t(i)];
            out.push_back({OU[size_t(c.OUSource)].name, c.GPOSource < 0 ? QString() : GPOs[size_t(c.GPOSource)].name,
                           c.LinkOptions, c.LinkOrder});
        }
        return out;
    }
    QStringList labels, loadErrors;
    std::optional<LoadWindowRecorder> recorder;
};

TEST_F(LiveLoad, TheDomainsGposContainersAndLinks) {
    // The configured domain is the user's: USERDNSDOMAIN, the realm's letters.
    const QString dns = testdomain::Realm(), dc = testdomain::DcName(), base = testdomain::BaseDn();
    const QString shortName = dns.section('.', 0, 0);
    ASSERT_EQ(DomainInfo.size(), 2u);
    ASSERT_TRUE(DomainInfo[1].Valid);
    EXPECT_EQ(DomainInfo[1].UsedServer, dc);
    const QString prefix = dc + "." + dns + "/";
    EXPECT_EQ(DomainInfo[1].ServerPrefix, prefix);
    const QString root = "\\\\" + dc + "\\Sysvol\\" + dns + "\\Policies\\";
    EXPECT_EQ(DomainInfo[1].RootDirectory, root);

    Load(0);
    EXPECT_EQ(labels, QStringList({"Loading Policy Info..", "Loading Links.."}));

    // ---- GPOs ----
    EXPECT_EQ(NumGPO[0], 12);  // the two defaults and the fill's ten
    struct GpoCase {
        const char* name;
        const char* key;  // state.env GPO_<key>; empty: a default GPO
        qint32 version;
        short flags;
        const char* wmi;
        const char* deny;
    } gpos[] = {
        {"Default Domain Policy", "", -1, 0, "", ""},
        {"Sales Policy", "SALES", 0, 0, "", ""},
        {"East Policy", "EAST", testdomain::IntValue("EAST_GPO_VERSION"), short(testdomain::IntValue("EAST_GPO_FLAGS")),
         "", ""},
        {"Team Policy", "TEAM", 0, short(testdomain::IntValue("TEAM_GPO_FLAGS")), "", ""},
        {"Denied Group Policy", "DENY", 0, 0, "", "OLTRANE\\Denied Group"},
        {"WMI Filtered Policy", "WMI", 0, 0, "Only Windows 10", ""},
        {"Unlinked Policy", "UNLINKED", 0, 0, "", ""},
        {"Tampered Policy", "TAMPERED", 0, 0, "", ""},
    };
    for (const GpoCase& c : gpos) {
        const GPOEntry* g = Gpo(0, c.name);
        ASSERT_TRUE(g) << c.name;
        const QString guid = *c.key ? GuidLiveLoadTest(c.key) : kDefaultDomainPolicy;
        EXPECT_EQ(g->Domain, shortName) << c.name;
        EXPECT_TRUE(g->ADsPath.compare("LDAP://" + prefix + "CN=" + guid + ",CN=Policies,CN=System," + base,
                                       Qt::CaseInsensitive) == 0)
            << c.name << ": " << g->ADsPath.toStdString();
        EXPECT_EQ(g->RootDirectory, root) << c.name;
        if (c.version >= 0) {
            EXPECT_EQ(g->VersionNumber, c.version) << c.name;
            // GPT.INI holds the same version: East's was written with it,
            // the others' by samba-tool with 0.
            EXPECT_EQ(g->RevisionNumber, c.version) << c.name;
        }
        EXPECT_EQ(g->Flags, c.flags) << c.name;
        EXPECT_EQ(g->WMIFilter, QString::fromUtf8(c.wmi)) << c.name;
        EXPECT_EQ(g->Allowlist, "Authenticated User") << c.name;
        EXPECT_EQ(g->Denylist, QString::fromUtf8(c.deny)) << c.name;
        EXPECT_TRUE(g->Selected);
        EXPECT_GT(g->WhenCreated, 46000.0) << c.name;
        EXPECT_GE(g->WhenChanged, g->WhenCreated) << c.name;
        EXPECT_EQ(g->Spare, 0);
        EXPECT_EQ(g->GUID.toUpper(), guid.toUpper()) << c.name;
    }

    // The GPO whose file path does not end in a GUID: its GUID comes from
    // its object's name, with one load error; its WMI reference is no GUID,
    // so no filter. The link to a GPO that does not exist is the other error.
    const GPOEntry* tampered = Gpo(0, "Tampered Policy");
    EXPECT_EQ(tampered->GUID.toUpper(), GuidLiveLoadTest("TAMPERED").toUpper());
    ASSERT_EQ(loadErrors.size(), 2) << loadErrors.join("\n").toStdString();
    EXPECT_TRUE(loadErrors[0].startsWith(shortName + "|Tampered Policy|The file system path \"\\\\"))
        << loadErrors[0].toStdString();
    EXPECT_TRUE(loadErrors[0].endsWith("the GUID " + tampered->GUID + " of the object's name is used"))
        << loadErrors[0].toStdString();
    const QString missing = testdomain::Value("GPO_MISSING").toUpper();
    EXPECT_EQ(loadErrors[1], shortName + "|" + missing + "|The link of Sales\\West to GPO " + missing +
                                 " leads to no GPO that was loaded");

    // Rows by side and extension, the loopback mode of the Machine side's
    // administrative templates, the extension lists.
    const GPOEntry* east = Gpo(0, "East Policy");
    EXPECT_EQ(east->Loopback, 2);  // merge
    EXPECT_EQ(east->ExtSettings[0][8].Count, 2);
    EXPECT_EQ(east->ExtSettings[1][8].Count, 1);
    EXPECT_EQ(east->ExtSettings[0][3].Count, 1);
    EXPECT_EQ(east->ExtSettings[0][3].First, east->ExtSettings[0][8].First - 1);  // extension 3 before 8
    EXPECT_EQ(Settings[size_t(east->ExtSettings[1][8].First) + 1].Name, "Wallpaper");
    EXPECT_EQ(Settings[size_t(east->ExtSettings[1][8].First) + 1].GPOSource, qint32(east - &GPOs[0]));
    EXPECT_TRUE(east->HasMachineSettings && east->HasUserSettings);
    EXPECT_TRUE(east->ExtSettings[0][8].Listed);  // named in gPCMachineExtensionNames
    EXPECT_FALSE(east->ExtSettings[1][8].Listed);
    EXPECT_FALSE(Gpo(0, "Sales Policy")->HasSettings);
    EXPECT_EQ(Gpo(0, "Sales Policy")->Loopback, 0);

    // ---- Containers ----
    const qint32 r = Ou(0, "[Domain]");
    ASSERT_EQ(r, FirstOU[0] + 1);
    EXPECT_TRUE(OU[size_t(r)].GPLink.contains(kDefaultDomainPolicy, Qt::CaseInsensitive));
    EXPECT_EQ(OU[r + 1].name, "Computers");
    EXPECT_EQ(OU[r + 1].ADsPath, "CN=Computers");
    EXPECT_EQ(OU[r + 2].name, "User");
    EXPECT_EQ(OU[r + 2].ADsPath, "CN=USERS");
    struct OuCase {
        const char* name;
        const char* adsPath;  // after the server prefix
        const char* parent;   // empty: none
        qint32 options;
    } ous[] = {
        {"Sales", "OU=Sales", "[Domain]", 0},
        {"Sales\\East", "OU=East,OU=Sales", "Sales", 0},
        {"Sales\\East\\Team", "OU=Team,OU=East,OU=Sales", "Sales\\East", 0},
        {"Research", "OU=Research", "[Domain]", 1},
        {"Research\\Smith, Jones", "OU=Smith\\, Jones,OU=Research", "Research", 0},
        {"O'Brien", "OU=O'Brien", "[Domain]", 0},
        {"Kiosks", "OU=Kiosks", "[Domain]", 1},
        {"Hidden\\Inside", "OU=Inside,OU=Hidden", "", 0},  // its parent is not found
        {"Spread\\R4\\A23\\U12", "OU=U12,OU=A23,OU=R4,OU=Spread", "Spread\\R4\\A23", 0},
        {"Domain Controllers", "OU=Domain Controllers", "[Domain]", 0},
        {"[Site] Berlin", "CN=Berlin,CN=Sites,CN=Configuration", "", 0},
    };
    for (const OuCase& c : ous) {
        const qint32 i = Ou(0, c.name);
        ASSERT_GT(i, 0) << c.name;
        const OUEntry& e = OU[size_t(i)];
        EXPECT_EQ(e.ADsPath, prefix + c.adsPath) << c.name;
        EXPECT_EQ(e.Domain, shortName) << c.name;
        EXPECT_EQ(e.GPOptions, c.options) << c.name;
        EXPECT_EQ(e.Parent, *c.parent ? Ou(0, c.parent) : 0) << c.name;
        EXPECT_EQ(e.Special, std::string(c.name).starts_with("[Site]")) << c.name;
    }
    // Every OU of the domain, once, sorted by display path; sites without
    // links are left out.
    const int ouCount = testdomain::IntValue("BULK_OU_COUNT") + testdomain::IntValue("SPREAD_OU_COUNT") + 12;
    EXPECT_EQ(NumOU[0], 3 + ouCount + 1);
    for (qint32 i = r + 4; i < r + 3 + ouCount; ++i) ASSERT_LT(OU[size_t(i - 1)].name, OU[size_t(i)].name) << i;
    EXPECT_EQ(Ou(0, "[Site] Paris"), 0);
    EXPECT_EQ(OU[size_t(FirstOU[0] + NumOU[0])].name, "[Site] Berlin");

    // ---- Links, in container order, each container's from its gPLink's end ----
    // Team's three links follow its gPLink text: the last entry gets order 1.
    const qint32 team = Ou(0, "Sales\\East\\Team");
    const QString teamLink = OU[size_t(team)].GPLink.toUpper();
    std::vector<Link> teamLinks = {{"Sales\\East\\Team", "Team Policy", 3, 0},
                                   {"Sales\\East\\Team", "Denied Group Policy", 0, 0},
                                   {"Sales\\East\\Team", "WMI Filtered Policy", 0, 0}};
    std::sort(teamLinks.begin(), teamLinks.end(), [&](const Link& a, const Link& b) {
        return teamLink.indexOf(Gpo(0, a.gpo)->GUID.toUpper()) > teamLink.indexOf(Gpo(0, b.gpo)->GUID.toUpper());
    });
    for (size_t i = 0; i < teamLinks.size(); ++i) teamLinks[i].order = short(i + 1);

    std::vector<Link> want = {
        {"[Domain]", "Default Domain Policy", 0, 1},
        {"Domain Controllers", "Default Domain Controllers Policy", 0, 1},
        {"Kiosks", "", 0, 1},  // blocks inheritance without links
        {"Research", "Research Policy", 0, 1},
        {"Research\\Smith, Jones", "Comma Policy", 0, 1},
        {"Sales", "Sales Policy", 2, 1},
        {"Sales\\East", "East Policy", 1, 1},
    };
    want.insert(want.end(), teamLinks.begin(), teamLinks.end());
    const std::vector<Link> rest = {
        {"Sales\\West", "Sales Policy", 0, 1},  // the link to a GPO that does not exist: below
        // A link four levels down: its unlinked ancestors, from the top.
        {"Spread", "", 0, 1},
        {"Spread\\R1", "", 0, 1},
        {"Spread\\R1\\A01", "", 0, 1},
        {"Spread\\R1\\A01\\U01", "Research Policy", 0, 1},
        {"[Site] Berlin", "Berlin Site Policy", 0, 1},
    };
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(Links(0), want);
    EXPECT_EQ(OU[size_t(team)].Numlinks, 3);
    // West's first gPLink entry names a GPO that does not exist: no link
    // record, one missing link, the second of West's two from the end.
    const std::vector<MissingGpoLink> missingLinks = MissingGpoLinks(0);
    ASSERT_EQ(missingLinks.size(), 1u);
    EXPECT_EQ(missingLinks[0].OUSource, Ou(0, "Sales\\West"));
    EXPECT_EQ(missingLinks[0].GUID, testdomain::Value("GPO_MISSING").toUpper());
    EXPECT_EQ(missingLinks[0].Position, 2);

    // ---- The alternate data set, loaded the same way behind the base ----
    // An entry of the base that looks like Inside's parent must not become
    // its parent: parents are found in the data set being loaded.
    OUEntry decoy;
    decoy.ADsPath = prefix + "OU=Hidden";
    decoy.name = "Hidden";
    OU.push_back(decoy);
    NumOU[0] += 1;
    labels.clear();
    Load(1);
    EXPECT_EQ(FirstOU[1], NumOU[0]);
    EXPECT_EQ(NumGPO[1], NumGPO[0]);
    EXPECT_EQ(NumOU[1], NumOU[0] - 1);
    EXPECT_EQ(OU[size_t(Ou(1, "Hidden\\Inside"))].Parent, 0);
    EXPECT_EQ(OU[size_t(Ou(1, "Sales\\East"))].Parent, Ou(1, "Sales"));
    EXPECT_EQ(Links(1), want);
}

TEST_F(LiveLoad, DomainsWithoutAControllerAreSkippedAndCancelStops) {
    // A second configured domain whose controllers cannot be listed: named
    // once when the list is read, then left out of the load.
    for (const QString& dns : {testdomain::Realm(), QStringLiteral("gone.invalid")})
        SetRegString(HKEY_CURRENT_USER, "Software\\Morvit\\Varnek\\Domains\\" + dns, "Used", "True", MayExist);
    FailedDomains.assign(1, QString());
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'gone'");
    ReadDomainList();
    ASSERT_EQ(DomainInfo.size(), 3u);
    Load(0);
    EXPECT_EQ(NumGPO[0], 12);
    EXPECT_FALSE(LoadErrorReported);
    EXPECT_EQ(OU[size_t(FirstOU[0] + 1)].Domain, testdomain::Realm().section('.', 0, 0));
    EXPECT_TRUE(SidLookupServer.isEmpty());

    // Cancelled: the GPO step stops at its first test, the OUs are skipped
    // after their search; the roots, default containers and sites stay.
    CancelFlag = -1;
    Load(1);
    EXPECT_EQ(NumGPO[1], 0);
    EXPECT_EQ(NumOU[1], 4);
    EXPECT_EQ(OU[size_t(FirstOU[1] + 4)].name, "[Site] Berlin");
    EXPECT_EQ(NumConnection[1], 0);  // no GPOs loaded, no links
    CancelFlag = 0;
}

}  // namespace

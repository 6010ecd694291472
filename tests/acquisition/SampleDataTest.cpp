// The sample data shipped in the program folder (data/Sample, made by
// scripts/make-sample): it loads into data set 0 as the settings viewer loads
// it without a domain, with every status of the GPO list, the setting rows of
// every extension the readers know, its links, blocked
// OUs, a site and placeholders; and every GPO's SYSVOL folder lies beside
// it in the formats the readers read.
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/GpoListRows.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Snapshot.h"

#include "TestWorld.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <map>

// In the finding's own namespace, where the test framework's printer looks.
void PrintTo(const GpoFinding& f, std::ostream* os) {
    *os << f.Domain.toStdString() << " | " << f.Policy.toStdString() << " | " << f.Comment.toStdString()
        << (f.Red ? " (red)" : "");
}

namespace {

// The short domain name serves twice: as the Domain of the only entry SetUp adds, and as the value
// every GPO's Domain field must equal. The GPO folders also lie below a folder of this name,
// because SetUp builds each RootDirectory from the Domain field.
const QString kDomain = QStringLiteral("morvitdom");

// One link in readable form, with the indexes of a Connection entry replaced by names. The
// defaulted comparison goes member by member, so two whole lists can be compared in one
// expectation.
struct LinkSampleDataTest {
    QString container, gpo;  // gpo empty: a placeholder
    short options, order;
    bool operator==(const LinkSampleDataTest&) const = default;
};
// The test framework finds this function by argument-dependent lookup, which is why it stands in
// the same namespace as the struct. A failed list comparison then prints lines such as "Kiosks ->
// Kiosk Lockdown 0/1" instead of raw bytes.
void PrintTo(const LinkSampleDataTest& l, std::ostream* os) {
    *os << l.container.toStdString() << " -> " << (l.gpo.isEmpty() ? "(placeholder)" : l.gpo.toStdString()) << " "
        << l.options << "/" << l.order;
}

class SampleData : public testing::Test {
protected:
    // The order matters: the extension names must exist before the model arrays are sized from
    // them, and the domain entry and arrays are set up before the snapshot is loaded. A fatal
    // assertion here leaves SetUp, and the framework then skips the test body, so no test runs on
    // an unloaded model.
    void SetUp() override {
        // The expected creation dates are formatted with the default locale, so it is fixed here
        // and month names such as "Oct" don't depend on the machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        AddExtensionNames();
        // Slot 0 of ExtDescriptor is not an extension, and loops over the table start at 1. The
        // number of extensions is therefore one less than the table's size.
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        // What the settings viewer does without a domain: one domain entry
        // named "morvitdom", the sample folder of the program folder loaded
        // as data set 0, then each GPO's root moved below the sample folder.
        DomainInfo.push_back(DomainEntry());
        // The entry just added is addressed as index 1, so slot 0 must already be filled when
        // SetUp runs. Rows compares against this same entry to recognise the first domain.
        DomainInfo[1].Domain = kDomain;
        sample = ProgramFolder() + QStringLiteral("\\Sample");
        // Both snapshot files are checked before the load, so a build that did not copy the sample
        // next to the program fails here with the path in the message.
        ASSERT_TRUE(QFileInfo::exists(ToLinuxPath(sample + QStringLiteral("\\GPOInfo.TXT"))));
        ASSERT_TRUE(QFileInfo::exists(ToLinuxPath(sample + QStringLiteral("\\LinkInfo.TXT"))));
        LoadSnapshotFolder(0, sample);
        // Slot 0 holds no GPO, so the loop starts at 1. The new root ends in a backslash, for
        // example ...\Sample\morvitdom\, and the code below relies on that when it appends the
        // GUID directly.
        for (size_t g = 1; g < GPOs.size(); ++g)
            GPOs[g].RootDirectory = sample + QLatin1Char('\\') + GPOs[g].Domain + QLatin1Char('\\');
    }
    // The default locale belongs to the whole process, so it is set back to the system's for tests
    // that run afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Builds the GPO list of data set 0. The callback supplies the text put before a GPO's name:
    // nothing for the first domain, "[name] " for another one. That is why the expected names
    // carry just a leading blank.
    std::vector<GpoListRow> Rows() const {
        return GpoListRows(0, [](const QString& domain) {
            return domain == DomainInfo[1].Domain ? QString() : QLatin1Char('[') + domain + QStringLiteral("] ");
        });
    }
    // Finds a GPO of data set 0 by its exact name, or returns nullptr. The pointer refers into the
    // GPOs array, so subtracting the array's start from it gives the GPO's index; rowsOf uses
    // this.
    const GPOEntry* Gpo(const QString& name) const {
        // FirstGPO holds the index just before the data set's first entry, so the set occupies
        // First + 1 up to and including First + Num. OUs and connections follow the same scheme.
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i)
            if (GPOs[size_t(i)].name == name) return &GPOs[size_t(i)];
        return nullptr;
    }
    // Returns the container's index in the OU array, or 0 if no container has that name. Zero is
    // free for this because entries start at 1, and the Parent field uses it in the same way for
    // "no parent".
    qint32 Ou(const QString& name) const {
        for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i)
            if (OU[size_t(i)].name == name) return i;
        return 0;
    }
    QString GpoFolder(const GPOEntry& g) const { return ToLinuxPath(g.RootDirectory + g.GUID); }
    // A file that cannot be opened gives an empty array, so the content checks of the callers
    // report it instead of an error raised here.
    static QByteArray Bytes(const QString& linuxPath) {
        QFile f(linuxPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString sample;
};

// Compares the finished list rows with a fixed table, and the model's flags with the same numbers.
// A change to the sample's GPOs or settings needs the matching change in this table.
TEST_F(SampleData, GpoListShowsEveryStatus) {
    ASSERT_EQ(NumGPO[0], 13);
    // The sample's rows in load order (by name). Versions are user part and
    // machine part of the directory's version number; counts are the setting
    // rows of each side. A part switched off that still holds settings, and
    // a GPO without settings, get the red status with its tool tip.
    struct Case {
        const char* name;
        const char* status;
        const char* loopback;
        // The versions come from the directory while the counts come from the loaded rows, so they
        // may disagree. Sales Drive Maps has machine version 1 but no machine setting, and the
        // analysis test builds on that.
        qint32 machineVersion, userVersion, machineCount, userCount;
        const char* wmi;
        const char* warning;  // empty: none
    } cases[] = {
        {"Branch Printers", "Machine & User", "", 1, 2, 2, 2, "", ""},
        {"Default Domain Controllers Policy", "Machine & User", "", 1, 0, 5, 0, "", ""},
        {"Default Domain Policy", "Machine & User", "", 1, 0, 16, 0, "", ""},
        {"Finance Desktop", "User Only", "", 0, 5, 0, 16, "", ""},
        {"Kiosk Lockdown", "Machine & User", "Replace", 2, 4, 2, 5, "Kiosk hardware", ""},
        {"Legacy Remote Install", "Policy Disabled", "", 2, 1, 2, 4, "",
         "Policy contains Machine components but has been disabled"},
        {"Lyon Browser Settings", "Machine & User", "", 0, 3, 0, 23, "", ""},
        {"Payroll Lockdown", "Machine Only", "", 4, 2, 4, 2, "", "User Components exist but User has been disabled"},
        {"Retired Proxy Settings", "Machine & User", "", 0, 2, 0, 2, "", ""},
        {"Sales Drive Maps", "Machine & User", "", 1, 6, 0, 2, "", ""},
        {"Server Hardening", "Machine & User", "", 5, 0, 5, 0, "", ""},
        {"Web Server Settings", "Machine & User", "", 0, 0, 0, 0, "", "Policy contains no settings"},
        {"Workstation Baseline", "Machine & User", "", 7, 3, 46, 4, "", ""},
    };
    const std::vector<GpoListRow> rows = Rows();
    // Fatal because the loop below uses the row number as an index into the table; more rows than
    // cases would read past its end.
    ASSERT_EQ(rows.size(), std::size(cases));
    qint32 total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        const GpoListRow& row = rows[i];
        // The row's Tag is the GPO's index in the GPOs array, which lets the test check the model
        // entry behind each row.
        const GPOEntry& gpo = GPOs[size_t(row.Tag)];
        SCOPED_TRACE(c.name);
        // The rows must follow the array without gaps or reordering: row 0 belongs to the entry at
        // First + 1, row 12 to the one at First + 13.
        EXPECT_EQ(row.Tag, FirstGPO[0] + 1 + qint32(i));
        EXPECT_EQ(row.Columns[GpoColName], QStringLiteral(" ") + QString::fromUtf8(c.name));  // the first domain's
        EXPECT_EQ(row.Columns[GpoColGuid], gpo.GUID);
        EXPECT_TRUE(IsGuidForm(gpo.GUID));
        EXPECT_EQ(gpo.Domain, kDomain);
        EXPECT_TRUE(row.Checked);
        EXPECT_EQ(row.Columns[GpoColStatus], QString::fromUtf8(c.status));
        EXPECT_EQ(row.Columns[GpoColLoopback], QString::fromUtf8(c.loopback));
        // Numbers in the list are padded text, so the expected value goes through the same padding
        // function before the comparison.
        EXPECT_EQ(row.Columns[GpoColMachineVersion], RightAligned5(QString::number(c.machineVersion)));
        EXPECT_EQ(row.Columns[GpoColUserVersion], RightAligned5(QString::number(c.userVersion)));
        EXPECT_EQ(row.Columns[GpoColWmiFilter], QString::fromUtf8(c.wmi));
        // The pinned dates: made one day apart from 30 October 2025 in this
        // order, each changed a few days later.
        const QDate created = QDate(2025, 10, 30).addDays(qint64(i));
        // Row 0 gives 30-Oct-25 and row 2, two days later, 01-Nov-25. Adding days to a date
        // carries over the end of the month by itself.
        EXPECT_EQ(row.Columns[GpoColCreated], QLocale().toString(created, QStringLiteral("dd-MMM-yy")));
        // The hidden sort column puts the year first, such as 25-11-01, so that comparing it as
        // text gives date order; the visible form would sort by day of the month.
        EXPECT_EQ(row.Columns[GpoColCreatedSortable], created.toString(QStringLiteral("yy-MM-dd")));
        EXPECT_GT(gpo.WhenChanged, gpo.WhenCreated);
        EXPECT_FALSE(row.Columns[GpoColChanged].isEmpty());
        EXPECT_EQ(row.Columns[GpoColMachineCount], RightAligned5(QString::number(c.machineCount)));
        EXPECT_EQ(row.Columns[GpoColUserCount], RightAligned5(QString::number(c.userCount)));
        // The first character of an empty C string is the terminating zero, so this expects the
        // warning mark exactly for the cases that have a tool tip.
        EXPECT_EQ(row.Warning, *c.warning != 0);
        EXPECT_EQ(row.ToolTip, QString::fromUtf8(c.warning));
        // The three flags must agree with the counts. Web Server Settings, with 0 and 0, is the
        // one case where all of them are false.
        EXPECT_EQ(gpo.HasSettings, c.machineCount + c.userCount > 0);
        EXPECT_EQ(gpo.HasMachineSettings, c.machineCount > 0);
        EXPECT_EQ(gpo.HasUserSettings, c.userCount > 0);
        total += c.machineCount + c.userCount;
    }
    // The sum over all cases is 82 machine rows and 60 user rows, 142 together. It has to equal
    // the data set's total, so a row that belongs to no GPO would show up here.
    EXPECT_EQ(NumSettings[0], total);
    // Security filtering: an allow list without Authenticated Users, and a
    // denied group beside it.
    EXPECT_EQ(Gpo("Finance Desktop")->Allowlist, "MORVITDOM\\Finance Staff");
    EXPECT_EQ(Gpo("Finance Desktop")->Denylist, "");
    EXPECT_EQ(Gpo("Payroll Lockdown")->Allowlist, "Authenticated User");
    EXPECT_EQ(Gpo("Payroll Lockdown")->Denylist, "MORVITDOM\\Payroll Auditors");
    // The list row shows machine version 5 for this GPO while the SYSVOL number is 4. This
    // difference is what yields the "Version Mismatch" finding in the analysis test.
    EXPECT_EQ(Gpo("Server Hardening")->RevisionNumber, 4);  // its SYSVOL copy lags behind
    EXPECT_TRUE(Gpo("Kiosk Lockdown")->ADsPath.startsWith("LDAP://MVDC01.morvitdom.test/CN={1E6B8D30-"));
}

// Each finding has its own cause in the sample, and the order is part of the expectation: findings
// about GPOs come first, by GPO name, then the one about a link.
TEST_F(SampleData, AnalysisFindsUnlinkedMismatchedDisabledAndEmpty) {
    // What the load-status window lists after the sample is loaded, in its
    // order; only the version mismatch is red.
    struct Want {
        // For a finding about a GPO this is its name. For one about a link it is the container's
        // path, " - " and the GPO's name.
        const char* policy;
        // The text is compared exactly, so the blank that ends "Empty " counts.
        const char* comment;
    } want[] = {
        {"Legacy Remote Install", "The Machine component has settings but has been disabled"},
        {"Legacy Remote Install", "The User component has settings but has been disabled"},
        {"Legacy Remote Install", "Not linked to any OU"},
        {"Payroll Lockdown", "The User component has settings but has been disabled"},
        {"Retired Proxy Settings", "Not linked to any OU"},
        {"Sales Drive Maps", "The Machine component can be disabled"},  // machine version raised, no settings
        {"Server Hardening", "Version Mismatch"},
        {"Web Server Settings", "Empty "},
        {"Branches\\Lyon - Branch Printers", "Link Disabled"},
    };
    const std::vector<GpoFinding> findings = AnalyseGpoFindings(0);
    // Fatal because the loop indexes the table by finding number. The message prints all findings
    // through the PrintTo at the top of the file, which shows at once which one is extra or
    // absent.
    ASSERT_EQ(findings.size(), std::size(want)) << testing::PrintToString(findings);
    for (size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].Domain, kDomain);
        EXPECT_EQ(findings[i].Policy, QString::fromUtf8(want[i].policy));
        EXPECT_EQ(findings[i].Comment, QString::fromUtf8(want[i].comment));
        // Both directions are checked: the mismatch has to be red and every other finding must not
        // be.
        EXPECT_EQ(findings[i].Red, findings[i].Comment == "Version Mismatch");
    }
}

// Checks the container tree first and the links after it. The two belong together, because a
// container without a link can still need a placeholder row, depending on its options and on the
// containers below it.
TEST_F(SampleData, LinksBlockedOusSitesAndPlaceholders) {
    struct OuCase {
        const char* name;
        // The container's gPOptions value: 1 blocks inheritance from above, 0 lets it through.
        qint32 options;
        // Empty for a container without a parent, which the domain root and the site both are.
        // Otherwise it is the parent's name as the model spells it, the path below the domain.
        const char* parent;
    } ous[] = {
        {"[Domain]", 0, ""},
        {"Head Office", 0, "[Domain]"},
        {"Head Office\\Finance", 1, "Head Office"},
        {"Head Office\\Finance\\Payroll", 0, "Head Office\\Finance"},
        {"Head Office\\Sales\\Laptops", 0, "Head Office\\Sales"},
        {"Branches\\Porto", 0, "Branches"},
        {"Kiosks", 1, "[Domain]"},
        {"Staging", 1, "[Domain]"},
        {"Servers\\Web", 0, "Servers"},
        {"[Site] Lyon", 0, ""},
    };
    for (const OuCase& c : ous) {
        const qint32 i = Ou(c.name);
        // Fatal because 0 means not found, and the next lines would then examine slot 0 instead of
        // a container.
        ASSERT_GT(i, 0) << c.name;
        EXPECT_EQ(OU[size_t(i)].GPOptions, c.options) << c.name;
        // Parent is an index, not a name, so the expected name is looked up first. For
        // "Servers\Web" it must be the index of "Servers"; an empty name stands for 0.
        EXPECT_EQ(OU[size_t(i)].Parent, *c.parent ? Ou(c.parent) : 0) << c.name;
        // Special must be set for names that begin with the six characters "[Site]" and clear for
        // the others, including "[Domain]", which has brackets too.
        EXPECT_EQ(OU[size_t(i)].Special, std::strncmp(c.name, "[Site]", 6) == 0) << c.name;
    }
    // The table above spells out ten containers; the total covers the rest, so an added or lost
    // container is noticed as well.
    EXPECT_EQ(NumOU[0], 17);

    std::vector<LinkSampleDataTest> links;
    for (qint32 i = FirstConnection[0] + 1; i <= FirstConnection[0] + NumConnection[0]; ++i) {
        const ConnectionEntry& c = Connection[size_t(i)];
        // A negative GPOSource marks a placeholder, a row without a GPO. It has to be tested
        // before the cast, since a negative number turned into size_t would index far outside the
        // array.
        links.push_back({OU[size_t(c.OUSource)].name, c.GPOSource < 0 ? QString() : GPOs[size_t(c.GPOSource)].name,
                         c.LinkOptions, c.LinkOrder});
    }
    // The third value is the link's options, 0 for a plain link, 1 for disabled, 2 for enforced;
    // the fourth is its order within the container. Kiosks blocks inheritance as Staging does but
    // has a link of its own, so it gets no placeholder. Head Office\Sales\Laptops neither blocks
    // nor has a link and doesn't appear at all.
    const std::vector<LinkSampleDataTest> want = {
        {"[Domain]", "Default Domain Policy", 0, 1},
        {"Branches", "", 0, 1},                        // unlinked, above linked OUs
        {"Branches\\Lyon", "Branch Printers", 1, 1},   // disabled
        {"Branches\\Porto", "Branch Printers", 0, 1},  // the deleted GPO's link is dropped
        {"Domain Controllers", "Default Domain Controllers Policy", 0, 1},
        {"Head Office", "Workstation Baseline", 2, 1},  // enforced
        {"Head Office\\Finance", "Finance Desktop", 0, 1},
        {"Head Office\\Finance\\Payroll", "Payroll Lockdown", 0, 1},
        {"Head Office\\Sales", "Sales Drive Maps", 0, 1},
        {"Kiosks", "Kiosk Lockdown", 0, 1},
        {"Servers", "Server Hardening", 0, 1},
        {"Servers\\Web", "Web Server Settings", 0, 1},
        {"Staging", "", 0, 1},  // blocks inheritance without links
        {"[Site] Lyon", "Lyon Browser Settings", 0, 1},
    };
    // The lists are compared whole, so a link too many, a lost one or a different order fails.
    EXPECT_EQ(links, want);
    // The link to the deleted GPO stays in the container's gPLink.
    EXPECT_TRUE(OU[size_t(Ou("Branches\\Porto"))].GPLink.contains("{E2B0C6D4-91A7-4C3F-8D52-6F1A0B9C7E35}"));
}

// The rows of every extension the readers know, as the settings viewer shows
// them: a few of each with their readable names and values.
TEST_F(SampleData, EveryExtensionHasReadableRows) {
    // Turns an extension's name into its index in the table. The fatal assertions cannot be used
    // in a function that returns a value, so an unknown name records a failure and returns 0, the
    // slot that is no extension.
    auto extension = [](const char* name) {
        for (size_t e = 1; e < ExtDescriptor.size(); ++e)
            if (ExtDescriptor[e].Name == QLatin1String(name)) return short(e);
        ADD_FAILURE() << "no extension " << name;
        return short(0);
    };
    // The rows of one GPO's side and extension, each checked to belong there.
    auto rowsOf = [&](const char* gpoName, int side, const char* extName) {
        std::vector<SettingEntry> out;
        const GPOEntry* gpo = Gpo(QString::fromUtf8(gpoName));
        // The null check lets the test go on with the other expectations after a wrong name; the
        // empty result makes the caller report its row as not found.
        if (!gpo) {
            ADD_FAILURE() << "no GPO " << gpoName;
            return out;
        }
        const short e = extension(extName);
        // The first index is the side, 0 for Machine and 1 for User, the second the extension.
        // First is again the index before the first row, so a range with First 20 and Count 3
        // covers rows 21 to 23.
        const ExtRange& range = gpo->ExtSettings[size_t(side)][size_t(e)];
        EXPECT_TRUE(range.Listed) << gpoName << " " << extName;
        for (qint32 i = range.First + 1; i <= range.First + range.Count; ++i) {
            const SettingEntry& row = Settings[size_t(i)];
            // The row's back reference must name the GPO whose range it was found in. The pointer
            // difference gives that GPO's index.
            EXPECT_EQ(row.GPOSource, qint32(gpo - &GPOs[0])) << gpoName;
            EXPECT_EQ(row.UserMach, side) << gpoName;
            EXPECT_EQ(row.ExtInt, e) << gpoName;
            out.push_back(row);
        }
        return out;
    };
    // The columns of a setting row that the viewer shows, taken out of the larger entry so that a
    // whole expected row can be written and compared in one go.
    struct Row {
        QString keyPath, name, type, value;
        // In the expectations below, 0 and 1 are Registry.pol rows of the Machine and User sides,
        // 2 marks rows from the other files and 3 a Preferences item.
        qint32 cls;
        bool operator==(const Row&) const = default;
    };
    // Passes if at least one row of that GPO, side and extension equals the wanted one in all five
    // columns. The order of rows doesn't matter, and further rows are allowed.
    auto has = [&](const char* gpoName, int side, const char* extName, const Row& want) {
        const std::vector<SettingEntry> rows = rowsOf(gpoName, side, extName);
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const SettingEntry& r) {
            return Row{r.KeyPath, r.Name, r.Type, r.Value, r.Class} == want;
        });
        // All rows of the extension are collected for the failure message, so that a value which
        // changed slightly can be found without a debugger.
        QString listed;
        for (const SettingEntry& r : rows)
            listed += r.KeyPath + " | " + r.Name + " | " + r.Type + " | " + r.Value + "\n";
        EXPECT_TRUE(found) << gpoName << " / " << extName << ": no row " << want.keyPath.toStdString() << " | "
                           << want.name.toStdString() << " | " << want.value.toStdString() << "\n"
                           << listed.toStdString();
    };

    // Administrative templates and disk quotas from Registry.pol: class 0 on
    // the Machine side, 1 on the User side; Kiosk's loopback in replace mode.
    has("Kiosk Lockdown", 0, "Admin Template",
        {"Software\\Policies\\Microsoft\\Windows\\System", "UserPolicyMode", "Dword", "2", 0});
    has("Kiosk Lockdown", 1, "Admin Template",
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun", "1", "String", "msedge.exe",
         1});
    // The type text ends in a blank, which belongs to the comparison. The variable in the value
    // stays as written and is not expanded.
    has("Finance Desktop", 1, "Admin Template",
        {"Software\\Policies\\Microsoft\\Office\\16.0\\Excel\\Options", "DefaultPath", "String(Expand) ",
         "%HOMESHARE%\\Finance", 1});
    // In Registry.pol the prefix "**del." asks for the value named after it to be deleted. Such a
    // row has one blank as its value, unlike the deletion from registry XML further down, whose
    // value is empty.
    has("Workstation Baseline", 0, "Admin Template",
        {"Software\\Policies\\Microsoft\\Windows\\System", "**del.EnableSmartScreen", "Delete", " ", 0});
    // A QWord is shown as its eight bytes in file order, lowest first, so this one is the number
    // 1.
    has("Legacy Remote Install", 0, "Admin Template",
        {"Software\\Policies\\Microsoft\\Windows\\NetCache", "PurgeAtLogoff", "QWord", "01 00 00 00 00 00 00 00", 0});
    // Disk quota settings lie in the same Registry.pol as the administrative templates, yet their
    // rows have to come out under an extension of their own.
    has("Workstation Baseline", 0, "Microsoft Disk Quota",
        {"Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "Limit", "Dword", "20", 0});
    // The field does not hold the policy's own number: UserPolicyMode is 2 in the row checked
    // above, while Loopback is 3 and the list says "Replace". A GPO without the policy has 0.
    EXPECT_EQ(Gpo("Kiosk Lockdown")->Loopback, 3);
    EXPECT_EQ(Gpo("Workstation Baseline")->Loopback, 0);

    // Security templates: the vocabulary's categories, names, units and
    // account names.
    has("Workstation Baseline", 0, "Security",
        {"Password Policy", "Minimum password length", "Setting", "12 characters", 2});
    has("Workstation Baseline", 0, "Security",
        {"Audit Policy", "Audit logon events", "Setting", "Success, Failure", 2});
    // Several accounts are joined by a comma without a blank, in one row for the whole right.
    has("Workstation Baseline", 0, "Security",
        {"User Rights Assignment", "Allow logon through Terminal Services", "Setting",
         "BUILTIN\\Administrators,MORVITDOM\\Helpdesk", 2});
    has("Workstation Baseline", 0, "Security",
        {"Restricted Groups", "BUILTIN\\Administrators contains these members", "Setting", "MORVITDOM\\Helpdesk", 2});
    has("Default Domain Policy", 0, "Security",
        {"Kerberos Policy", "Maximum lifetime for user tickets", "Setting", "10 hours", 2});
    has("Default Domain Controllers Policy", 0, "Security",
        {"User Rights Assignment", "Add workstations to the domain", "Setting", "NT AUTHORITY\\Authenticated Users",
         2});
    // A service's start type comes first, 4 meaning disabled. The comma stays although nothing
    // follows it.
    has("Server Hardening", 0, "Security", {"System Services", "RemoteRegistry", "Setting", "4,", 2});

    // Scripts, by kind.
    has("Workstation Baseline", 0, "Scripts",
        {"Startup", "0CmdLine", "Setting", "\\\\morvitdom.test\\NETLOGON\\inventory.cmd", 2});
    // The leading digit numbers the script within its kind, so 0CmdLine and 0Parameters describe
    // the same script.
    has("Workstation Baseline", 0, "Scripts", {"Shutdown", "0Parameters", "Setting", "/all", 2});
    has("Finance Desktop", 1, "Scripts", {"Logon", "0CmdLine", "Setting", "map-finance.vbs", 2});
    has("Finance Desktop", 1, "Scripts", {"Logoff", "0Parameters", "Setting", "finance", 2});

    // Folder redirection: each folder's options, its targets by group name.
    has("Finance Desktop", 1, "Folder Redirection", {"My Documents", "Move Existing", "Setting", "Yes", 2});
    has("Finance Desktop", 1, "Folder Redirection", {"My Documents", "Redirect if Policy Removed", "Setting", "No", 2});
    // The file names the target's group by its SID, as the check of Fdeploy.ini in the next test
    // shows; the row has the account name instead.
    has("Finance Desktop", 1, "Folder Redirection",
        {"My Documents", "Group = MORVITDOM\\Payroll Auditors", "Setting",
         "\\\\fs01.morvitdom.test\\Audit$\\%USERNAME%\\Documents", 2});
    has("Finance Desktop", 1, "Folder Redirection", {"Desktop", "Redirect if Policy Removed", "Setting", "Yes", 2});

    // Software installation: the package path and the product's name.
    has("Payroll Lockdown", 0, "App. Management",
        {"Application", "\\\\morvitdom.test\\Software\\Payroll\\PayrollClient.msi", "Setting",
         "Morvit Payroll Client 3.2", 2});

    // Internet Explorer maintenance, by install.ins section.
    has("Lyon Browser Settings", 1, "Internet Exp. Settings",
        {"URL", "Home_Page", "Setting", "https://intranet.morvitdom.test/lyon", 2});
    has("Lyon Browser Settings", 1, "Internet Exp. Settings",
        {"Proxy", "HTTP_Proxy_Server", "Setting", "proxy-lyon.morvitdom.test:8080", 2});
    has("Lyon Browser Settings", 1, "Internet Exp. Settings",
        {"Favorites", "Title2", "Setting", "Lyon Canteen.url", 2});

    // Remote installation choices.
    has("Legacy Remote Install", 1, "Remote Instal Service", {"choice", "Custom", "Setting", "2", 2});
    has("Legacy Remote Install", 1, "Remote Instal Service", {"choice", "Restart", "Setting", "1", 2});

    // Registry XML: the hive joined to the key, the value's type and data.
    has("Branch Printers", 0, "Policy Maker",
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvit\\Printing", "DefaultPrinterMode", "Dword", "00000002", 2});
    has("Branch Printers", 0, "Policy Maker",
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvit\\Printing", "**del.SpoolCleanup", "Delete", "", 2});

    // Preferences items: one row per item, its property names in Name and
    // their values in Value (each followed by character 255), targeting as
    // Filter columns.
    auto item = [&](const char* gpoName, int side, const QString& keyPath, const QString& property,
                    const QString& value) {
        // Returns one item's properties by name. The item is the first with this key path that
        // holds the given value in any of its properties; the property argument only serves the
        // failure message, so callers check the property itself where it matters.
        std::map<QString, QString> props;
        for (const SettingEntry& row : rowsOf(gpoName, side, "Preferences")) {
            EXPECT_EQ(row.Type, "Preference");
            EXPECT_EQ(row.Class, 3);
            // The value is compared with the split parts, not searched for in the joined text, so
            // a share whose path merely begins with the wanted one doesn't match.
            if (row.KeyPath != keyPath || !row.Value.split(QChar(255)).contains(value)) continue;
            const QStringList names = row.Name.split(QChar(255)), values = row.Value.split(QChar(255));
            // Names and values belong together by position, so both columns must split into the
            // same number of parts. The closing separator adds an empty last part to each, which
            // ends up as a harmless empty entry in the map.
            EXPECT_EQ(names.size(), values.size()) << row.Name.toStdString();
            for (qsizetype i = 0; i < std::min(names.size(), values.size()); ++i) props[names[i]] = values[i];
            return props;
        }
        ADD_FAILURE() << gpoName << ": no " << keyPath.toStdString() << " item whose " << property.toStdString()
                      << " is " << value.toStdString();
        // Without a match the map is empty. Reading a property through the brackets then gives an
        // empty string, so the expectations that follow fail one by one without stopping the test.
        return props;
    };
    std::map<QString, QString> p = item("Branch Printers", 1, "Printers - Shared Printer", "Share path",
                                        "\\\\print01.morvitdom.test\\LYON-2F-COLOR");
    EXPECT_EQ(p["Share path"], "\\\\print01.morvitdom.test\\LYON-2F-COLOR");
    EXPECT_EQ(p["Action"], "Update");
    EXPECT_EQ(p["Set this printer as the default printer"], "Yes");
    // Targeting conditions are numbered from Filter1 and each begins with the word that joins it
    // to the others, even the first.
    EXPECT_EQ(p["Filter1"], "AND [the site is Lyon]");
    p = item("Sales Drive Maps", 1, "Drive Maps", "Location", "\\\\fs01.morvitdom.test\\Tenders");
    EXPECT_EQ(p["Action"], "Replace");
    EXPECT_EQ(p["This drive"], "Hide this drive");
    EXPECT_EQ(p["Drive letter"], "T");
    EXPECT_EQ(p["Filter2"], "AND [the portable computer docking state is one of (undocked)]");
    p = item("Sales Drive Maps", 1, "Drive Maps", "Location", "\\\\fs01.morvitdom.test\\Sales");
    // Only the end of the text is compared here, so the expectation covers the group's name but
    // not the wording before it.
    EXPECT_TRUE(p["Filter1"].endsWith("a member of the Group 'MORVITDOM\\Sales Staff']")) << p["Filter1"].toStdString();
    p = item("Kiosk Lockdown", 1, "Short Cuts", "Target path", "https://portal.morvitdom.test/visitors");
    EXPECT_EQ(p["Shortcut name"], "%DesktopDir%\\Visitor Portal");
    EXPECT_EQ(p["Filter1"], "AND [the NETBIOS computer name is KIOSK*]");
    EXPECT_EQ(p["Filter4"], "AND [the time is between 22:00:00 and 06:00:00]");
    p = item("Workstation Baseline", 0, "Environment", "Variable name", "MORVIT_SITE");
    EXPECT_EQ(p["Value"], "%LOGONSERVER%");
    EXPECT_EQ(p["Variable type"], "System Variable");
    EXPECT_TRUE(p["Filter1"].startsWith("AND [the IP Address range is between 10.20.0.1 - 10.20.255.254"))
        << p["Filter1"].toStdString();
    p = item("Workstation Baseline", 0, "Registry\\Inventory", "Value name", "ScanIntervalHours");
    // An item inside a collection has the collection's path both in its key path and in the name
    // of this property.
    EXPECT_EQ(p["Collection name-\\Inventory"], "Inventory");
    EXPECT_EQ(p["Action"], "Replace");
    // Registry data is shown as eight hexadecimal digits: 0000000C is 12.
    EXPECT_EQ(p["Value data"], "0000000C");
    EXPECT_TRUE(p["Filter2"].startsWith("OR [the OS is")) << p["Filter2"].toStdString();

    // Every extension a GPO lists for a side has rows there, except the
    // Preferences kinds, whose items are the "Preferences" rows; no rows lie
    // outside the listed extensions.
    QSet<QString> withRows;
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0]; ++g) {
        const GPOEntry& gpo = GPOs[size_t(g)];
        for (int side = 0; side <= 1; ++side)
            for (size_t e = 1; e < ExtDescriptor.size(); ++e) {
                const ExtRange& range = gpo.ExtSettings[size_t(side)][e];
                const QString& name = ExtDescriptor[e].Name;
                // Gathers the names of extensions with at least one row on any side of any GPO,
                // for the comparison after the loops.
                if (range.Count > 0) withRows.insert(name);
                // Rows without a listing are an error, whereas a listing without rows is judged by
                // the next check.
                EXPECT_TRUE(range.Listed || range.Count == 0) << gpo.name.toStdString() << " " << name.toStdString();
                // The blank at the end of the prefix matters: it exempts the single kinds, named
                // "Preferences " plus a word, but not "Preferences" itself, which must have rows.
                if (range.Listed && !name.startsWith(QLatin1String("Preferences "))) {
                    EXPECT_GT(range.Count, 0) << gpo.name.toStdString() << " " << side << " " << name.toStdString();
                }
            }
    }
    // Comparing sets works in both directions: each of these ten names needs rows somewhere in the
    // sample, and no other extension may have any.
    EXPECT_EQ(withRows, QSet<QString>({"Admin Template", "Microsoft Disk Quota", "Security", "Scripts",
                                       "Folder Redirection", "App. Management", "Internet Exp. Settings",
                                       "Remote Instal Service", "Policy Maker", "Preferences"}));
}

// The sample keeps each GPO's SYSVOL folder beside its snapshot: each listed
// extension's file is in the GPO's folder below the sample folder, in the
// format Windows writes.
TEST_F(SampleData, SysvolFilesOfEveryListedExtension) {
    // Where each extension keeps its data, relative to the Machine or User folder of the GPO. Two
    // entries share one file, and "Applications" and "Preferences" are folders, for which the loop
    // below checks only that they exist.
    const std::map<QString, QString> fileOf = {
        {"Admin Template", "Registry.pol"},
        {"Microsoft Disk Quota", "Registry.pol"},
        {"Security", "Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf"},
        {"Scripts", "Scripts\\scripts.ini"},
        {"Folder Redirection", "Documents & Settings\\Fdeploy.ini"},
        {"App. Management", "Applications"},
        {"Internet Exp. Settings", "MICROSOFT\\IEAK\\install.ins"},
        {"Remote Instal Service", "Microsoft\\RemoteInstall\\OSCfilter.ini"},
        {"Policy Maker", "PolicyMaker\\Registry.XML"},
        {"Preferences", "Preferences"},
    };
    QSet<QString> kindsSeen;
    for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i) {
        const GPOEntry& gpo = GPOs[size_t(i)];
        SCOPED_TRACE(gpo.name.toStdString());
        // GPT.INI holds the version the load read.
        const QByteArray gpt = Bytes(GpoFolder(gpo) + QStringLiteral("/GPT.INI"));
        ASSERT_TRUE(gpt.startsWith("[General]\r\n"));
        // RevisionNumber is the number from SYSVOL, not the directory's, so this holds for Server
        // Hardening too, where the file has 4 and the directory 5.
        EXPECT_TRUE(gpt.contains("Version=" + QByteArray::number(gpo.RevisionNumber)));
        for (int side = 0; side <= 1; ++side) {
            for (size_t e = 1; e < ExtDescriptor.size(); ++e) {
                if (!gpo.ExtSettings[size_t(side)][e].Listed) continue;
                const QString& kind = ExtDescriptor[e].Name;
                if (kind.startsWith(QLatin1String("Preferences "))) continue;  // read through "Preferences"
                // Fatal because at() would throw for a name that is not in the map. An extension
                // newly used by the sample needs an entry there.
                ASSERT_TRUE(fileOf.count(kind)) << kind.toStdString();
                const QString path =
                    ToLinuxPath(gpo.RootDirectory + gpo.GUID + (side ? "\\User\\" : "\\Machine\\") + fileOf.at(kind));
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
                kindsSeen.insert(kind);
            }
        }
    }
    // Each name in the set has passed the lookup in the map, so equal sizes mean that both hold
    // the same names and no entry of the map went unused.
    EXPECT_EQ(kindsSeen.size(), qsizetype(fileOf.size()));  // every extension the readers know

    // Formats, one of each kind.
    auto file = [&](const char* gpoName, const QString& rel) {
        return Bytes(ToLinuxPath(Gpo(gpoName)->RootDirectory + Gpo(gpoName)->GUID + QLatin1Char('\\') + rel));
    };
    const QByteArray pol = file("Kiosk Lockdown", "Machine\\Registry.pol");
    // Twelve bytes are the least that the next checks need: eight of header and two each for the
    // opening and closing bracket.
    ASSERT_GE(pol.size(), 12);
    // The signature "PReg" is followed by the version 1 as four bytes, lowest first. The length is
    // given explicitly because the text contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(pol.left(8), QByteArray("PReg\x01\0\0\0", 8));
    // Each record is enclosed in brackets written as UTF-16, hence the zero after each one. The
    // file must start its first record right after the header and end with a closed one.
    EXPECT_EQ(pol.mid(8, 2), QByteArray("[\0", 2));
    EXPECT_EQ(pol.right(2), QByteArray("]\0", 2));
    const QString loopbackKey = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\System");
    // The key is searched for as raw UTF-16 bytes, two per character, because the file is binary
    // and was not decoded.
    EXPECT_TRUE(pol.contains(QByteArray(reinterpret_cast<const char*>(loopbackKey.utf16()), loopbackKey.size() * 2)));

    // Expects the byte order mark of little-endian UTF-16, then decodes what follows it: two bytes
    // are skipped and every two of the rest make one character unit.
    auto utf16 = [](const QByteArray& bytes) {
        EXPECT_TRUE(bytes.startsWith("\xff\xfe"));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    };
    EXPECT_TRUE(utf16(file("Workstation Baseline", "Machine\\Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf"))
                    .startsWith("[Unicode]\r\nUnicode=yes\r\n[System Access]\r\n"));
    EXPECT_TRUE(
        utf16(file("Workstation Baseline", "Machine\\Scripts\\scripts.ini")).contains("\r\n[Startup]\r\n0CmdLine="));
    const QString fdeploy = utf16(file("Finance Desktop", "User\\Documents & Settings\\Fdeploy.ini"));
    EXPECT_TRUE(fdeploy.startsWith("[FolderStatus]\r\nMy Documents=11\r\n"));
    // The lines of a folder's section begin with a group's SID, the source of the "Group = ..."
    // rows in the previous test.
    EXPECT_TRUE(fdeploy.contains("\r\n[My Documents]\r\nS-1-5-21-3623811015-3361044348-30300820-"));
    EXPECT_TRUE(file("Lyon Browser Settings", "User\\MICROSOFT\\IEAK\\install.ins").startsWith("[Branding]\r\n"));
    EXPECT_TRUE(
        file("Legacy Remote Install", "User\\Microsoft\\RemoteInstall\\OSCfilter.ini").startsWith("[choice]\r\n"));

    const QByteArray aas =
        file("Payroll Lockdown", "Machine\\Applications\\{6F2A9E11-8C4D-4B7A-9E3F-1D2C5B8A7F40}.aas");
    // Fatal because the following lines read at fixed offsets. Even a first length of 255 would
    // put the last single byte read at 316, well within 800.
    ASSERT_GE(aas.size(), 800);
    // A text is stored as a two-byte length, low byte first, followed by its characters. The cast
    // to uchar keeps a length above 127 from turning negative where char is signed.
    const int l1 = uchar(aas[58]);
    EXPECT_EQ(aas[59], '\0');
    // The product name has 25 characters and fills bytes 60 to 84. The second length therefore
    // lies at 85 and 86, and the package path starts at 87.
    EXPECT_EQ(aas.mid(60, l1), "Morvit Payroll Client 3.2");
    EXPECT_EQ(aas[61 + l1], '\0');
    // Only the end of the package path is compared; the server and share before it are covered by
    // the row check in the previous test.
    EXPECT_TRUE(aas.mid(62 + l1, uchar(aas[60 + l1])).endsWith("\\Software\\Payroll\\PayrollClient.msi"));

    // XML files parse, with their root element; Preferences items carry targeting.
    struct XmlCase {
        const char* gpo;
        const char* rel;
        const char* root;
        // How many Filters elements the file has, that is, how many of its items carry targeting,
        // not how many conditions there are.
        int filters;
    } xmls[] = {
        {"Branch Printers", "Machine\\PolicyMaker\\Registry.XML", "RegistrySettings", 0},
        {"Branch Printers", "User\\Preferences\\Printers\\Printers.xml", "Printers", 2},
        {"Sales Drive Maps", "User\\Preferences\\Drives\\Drives.xml", "Drives", 2},
        {"Kiosk Lockdown", "User\\Preferences\\Shortcuts\\Shortcuts.xml", "Shortcuts", 1},
        {"Workstation Baseline", "Machine\\Preferences\\Registry\\Registry.xml", "RegistrySettings", 1},
        {"Workstation Baseline", "Machine\\Preferences\\EnvironmentVariables\\EnvironmentVariables.xml",
         "EnvironmentVariables", 1},
    };
    for (const XmlCase& c : xmls) {
        QXmlStreamReader reader(file(c.gpo, c.rel));
        QString root;
        int filters = 0;
        // The reader also counts as being at the end after a syntax error, so the loop stops for a
        // broken file as well, and the check of hasError below tells the two cases apart.
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) continue;
            // The first start element of a document is its root; the name is kept from then on. It
            // is copied into a string because the reader's own view changes as it reads on.
            if (root.isEmpty()) root = reader.name().toString();
            if (reader.name() == QLatin1String("Filters")) ++filters;
        }
        EXPECT_FALSE(reader.hasError()) << c.rel << ": " << reader.errorString().toStdString();
        EXPECT_EQ(root, c.root) << c.rel;
        EXPECT_EQ(filters, c.filters) << c.rel;
    }
}

}  // namespace

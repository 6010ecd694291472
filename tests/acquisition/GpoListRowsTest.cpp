/*
 * Builds small sets of GPOs in the global model and checks what is derived from them: the rows of
 * the GPO list and the findings of the analysis. A test adds its GPOs, changes fields in the
 * global tables where the helper has no parameter for them, calls SetDataSetCounts for the data
 * set, and only then asks for rows or findings. The fixture gives every test a new model with data
 * set 0 in front, so GPO indexes, and the tags compared with them, start again at 1.
 */
#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/GpoListRows.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace model;

namespace {
// Pads the number with zeros to twelve decimal digits, so 7 ends the GUID in 000000000007.
QString Guid(int n) { return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// Names run from N0 to N(n-1), which keeps the rows distinct; n = 0 gives no rows, which the cases
// for empty GPOs rely on.
std::vector<SettingEntry> Rows(short side, int n) {
    std::vector<SettingEntry> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Row(side, 8, QStringLiteral("K"), QStringLiteral("N%1").arg(i), QStringLiteral("1")));
    return rows;
}

// Returns the index AddGpo gives, which the tests use to reach the entry in GPOs. The counter is
// static and runs on through all tests of the process, so no two GPOs share a GUID and a link made
// from one names exactly one GPO.
qint32 Gpo(const QString& name, short flags, std::vector<SettingEntry> rows, qint32 version = 0, qint32 revision = 0,
           const QString& domain = QStringLiteral("CORP")) {
    static int n = 0;
    GpoSpec spec;
    spec.guid = Guid(++n);
    spec.name = name;
    spec.domain = domain;
    spec.flags = flags;
    spec.rows = std::move(rows);
    spec.version = version;
    spec.revision = revision;
    spec.listed = {{0, 8}, {1, 8}};
    return AddGpo(spec);
}

// CORP in any letter case, or no domain, gives no prefix; EAST gives "[EAST] ". The blank before "
// Base" in the expected names therefore comes from the list, not from here.
QString Prefix(const QString& domain) {
    return domain.isEmpty() || domain.compare(QLatin1String("CORP"), Qt::CaseInsensitive) == 0
               ? QString()
               : QLatin1Char('[') + domain + QStringLiteral("] ");
}

class GpoRows : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected dates hold English month names, such as 14-Dec-25, so the default locale
        // must not depend on the machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        NewModel();
        MoveOtherDataSetToFront(0);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};
}  // namespace

TEST_F(GpoRows, StatusTextsAndWarnings) {
    struct Case {
        const char* name;
        short flags;
        int machine, user;
        const char* status;
        const char* tooltip;  // empty: no warning
    };
    // Flag 1 turns the user part off, 2 the machine part, 3 both; 4 gives an empty status. The
    // cases also fix which warning wins: with both parts off and rows on both sides the machine
    // text is shown, and a GPO without rows is reported as having no settings even when it is
    // disabled.
    const Case cases[] = {
        {"both on", 0, 2, 1, "Machine & User", ""},
        {"user off, user rows", 1, 0, 12, "Machine Only", "User Components exist but User has been disabled"},
        {"user off, machine rows", 1, 3, 0, "Machine Only", ""},
        {"machine off, machine rows", 2, 1, 0, "User Only", "Machine Components exist but Machine has been disabled"},
        {"machine off, user rows", 2, 0, 1, "User Only", ""},
        {"all off, both", 3, 1, 1, "Policy Disabled", "Policy contains Machine components but has been disabled"},
        {"all off, user", 3, 0, 1, "Policy Disabled", "Policy contains User components but has been disabled"},
        {"empty", 0, 0, 0, "Machine & User", "Policy contains no settings"},
        {"all off, empty", 3, 0, 0, "Policy Disabled", "Policy contains no settings"},
        {"odd flags", 4, 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<SettingEntry> rows = Rows(0, c.machine);
        for (auto& r : Rows(1, c.user)) rows.push_back(r);
        Gpo(QString::fromLatin1(c.name), c.flags, rows);
    }
    SetDataSetCounts(0);
    const std::vector<GpoListRow> rows = GpoListRows(0, Prefix);
    // Must stop the test on a mismatch, since the loop uses the same index for rows and cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(rows[i].Columns[GpoColStatus], QString::fromLatin1(c.status)) << c.name;
        EXPECT_EQ(rows[i].Warning, *c.tooltip != 0) << c.name;
        EXPECT_EQ(rows[i].ToolTip, QString::fromLatin1(c.tooltip)) << c.name;
        EXPECT_EQ(rows[i].Columns[GpoColMachineCount], RightAligned5(QString::number(c.machine))) << c.name;
        EXPECT_EQ(rows[i].Columns[GpoColUserCount], RightAligned5(QString::number(c.user))) << c.name;
        // Rows come in the order the GPOs were added, and the first GPO has index 1, so row 0
        // carries tag 1.
        EXPECT_EQ(rows[i].Tag, qint32(i) + 1);
        EXPECT_TRUE(rows[i].Checked);
    }
    // Spelled out once, because the loop takes its expected text from RightAligned5 itself: 12
    // fills five places with three leading blanks.
    EXPECT_EQ(rows[1].Columns[GpoColUserCount], QStringLiteral("   12"));
}

TEST_F(GpoRows, NamesVersionsLoopbackDatesAndFilter) {
    // The user version sits in the high 16 bits, the machine version in the low 16. 40000 is above
    // 32767, so the combined number is negative as a qint32; the shift is done unsigned, and the
    // list must still show 40000 rather than a negative number.
    const qint32 a = Gpo(QStringLiteral("Base"), 0, Rows(0, 1), qint32((quint32(40000) << 16) | 7u));
    const qint32 b = Gpo(QStringLiteral("Remote"), 2, Rows(1, 1), 0, 0, QStringLiteral("EAST"));
    const qint32 c = Gpo(QStringLiteral("Loop"), 0, Rows(0, 1));
    GPOs[size_t(a)].Loopback = 3;
    // Dates are day numbers with the time of day as fraction: 46005.5 is noon on 14 December 2025,
    // and only the day is shown. Zero stands for no date and leaves both the shown and the
    // sortable column empty.
    GPOs[size_t(a)].WhenChanged = 46005.5;
    GPOs[size_t(a)].WhenCreated = 0;
    GPOs[size_t(a)].WMIFilter = QStringLiteral("Laptops");
    GPOs[size_t(b)].Loopback = 2;  // machine part disabled: not shown
    GPOs[size_t(b)].Selected = false;
    GPOs[size_t(b)].WhenCreated = 45291.25;
    GPOs[size_t(c)].Loopback = 1;
    SetDataSetCounts(0);
    const std::vector<GpoListRow> rows = GpoListRows(0, Prefix);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Columns[GpoColName], QStringLiteral(" Base"));
    EXPECT_EQ(rows[1].Columns[GpoColName], QStringLiteral("[EAST] Remote"));
    EXPECT_EQ(rows[0].Columns[GpoColGuid], GPOs[size_t(a)].GUID);
    EXPECT_EQ(rows[0].Columns[GpoColMachineVersion], QStringLiteral("    7"));
    EXPECT_EQ(rows[0].Columns[GpoColUserVersion], QStringLiteral("40000"));
    EXPECT_EQ(rows[0].Columns[GpoColLoopback], QStringLiteral("Replace"));
    EXPECT_EQ(rows[1].Columns[GpoColLoopback], QString());
    EXPECT_EQ(rows[2].Columns[GpoColLoopback], QStringLiteral("Disable"));
    EXPECT_EQ(rows[0].Columns[GpoColChanged], QStringLiteral("14-Dec-25"));
    EXPECT_EQ(rows[0].Columns[GpoColChangedSortable], QStringLiteral("25-12-14"));
    EXPECT_EQ(rows[0].Columns[GpoColCreated], QString());
    EXPECT_EQ(rows[0].Columns[GpoColCreatedSortable], QString());
    EXPECT_EQ(rows[1].Columns[GpoColCreated], QStringLiteral("31-Dec-23"));
    EXPECT_EQ(rows[1].Columns[GpoColCreatedSortable], QStringLiteral("23-12-31"));
    EXPECT_EQ(rows[1].Columns[GpoColChanged], QString());
    EXPECT_EQ(rows[0].Columns[GpoColWmiFilter], QStringLiteral("Laptops"));
    EXPECT_FALSE(rows[1].Checked);
    // The tag is the index into GPOs, so it leads back to the entry even where the row is
    // unchecked.
    EXPECT_EQ(rows[1].Tag, b);
}

// Rows of data set 1 carry their absolute GPO indexes as tags.
TEST_F(GpoRows, AlternateDataSetRows) {
    Gpo(QStringLiteral("Base"), 0, Rows(0, 1));
    SetDataSetCounts(0);
    // From here on GPOs are added to data set 1; set 0 has to be complete and counted before.
    MoveOtherDataSetToFront(1);
    Gpo(QStringLiteral("Alt one"), 0, Rows(0, 1));
    Gpo(QStringLiteral("Alt two"), 0, {});
    SetDataSetCounts(1);
    const std::vector<GpoListRow> rows = GpoListRows(1, Prefix);
    ASSERT_EQ(rows.size(), 2u);
    // Base holds index 1, so the first GPO of set 1 has index 2 although it is row 0 of its own
    // list.
    EXPECT_EQ(rows[0].Tag, 2);
    EXPECT_EQ(rows[1].Columns[GpoColName], QStringLiteral(" Alt two"));
    // Adding to set 1 leaves the list of set 0 at its single GPO.
    EXPECT_EQ(GpoListRows(0, Prefix).size(), 1u);
}

TEST_F(GpoRows, AnalysisFindings) {
    // User rows only, and a machine version of 0 (3 << 16 has empty low bits): this one must give
    // no finding. The next differs only in its machine version of 2, and that alone brings the
    // advice to disable the machine part.
    const qint32 userOnlyNoMachineVersion = Gpo(QStringLiteral("User only"), 0, Rows(1, 2), 3 << 16, 3 << 16);
    const qint32 userOnlyMachineVersion =
        Gpo(QStringLiteral("User only v"), 0, Rows(1, 2), (3 << 16) | 2, (3 << 16) | 2);
    const qint32 disabledWithRows = Gpo(QStringLiteral("Disabled parts"), 3, Rows(0, 1), 1, 1);
    const qint32 machineOnly = Gpo(QStringLiteral("Machine only"), 0, Rows(0, 1), (1 << 16) | 1, (1 << 16) | 1);
    // Version 5 against revision 4 gives the mismatch; with no rows and no link below it yields
    // three findings in all.
    const qint32 empty = Gpo(QStringLiteral("Nothing"), 3, {}, 5, 4);
    const QString corp = QStringLiteral("CORP");
    const qint32 root =
        AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"),
              Link(GPOs[size_t(userOnlyNoMachineVersion)].GUID, 0) +
                  Link(GPOs[size_t(userOnlyMachineVersion)].GUID, 0) + Link(GPOs[size_t(machineOnly)].GUID, 0),
              0, 0);
    // The second argument of Link is 1 here, which marks the link as disabled. The GPO still
    // counts as linked, so it gets "Link Disabled" under the OU's name and not "Not linked to any
    // OU".
    AddOu(corp, QStringLiteral("x/OU=Lab"), QStringLiteral("Lab"), Link(GPOs[size_t(disabledWithRows)].GUID, 1), 0,
          root);
    // Last index less FirstOU[0], so it has to follow the last AddOu, or the new entry would be
    // left out of the count, and it is set before the links are interpreted.
    NumOU[0] = qint32(OU.size()) - 1 - FirstOU[0];
    InterpretLinks(0);
    SetDataSetCounts(0);
    Q_UNUSED(empty);

    // The comparison covers order too: findings about the GPOs come first, in the order they were
    // added, and the one about a link comes last. Only the version mismatch has its last member
    // true.
    const std::vector<GpoFinding> want = {
        {corp, QStringLiteral("User only v"), QStringLiteral("The Machine component can be disabled"), false},
        {corp, QStringLiteral("Disabled parts"),
         QStringLiteral("The Machine component has settings but has been disabled"), false},
        {corp, QStringLiteral("Machine only"), QStringLiteral("The User component can be disabled"), false},
        {corp, QStringLiteral("Nothing"), QStringLiteral("Empty "), false},
        {corp, QStringLiteral("Nothing"), QStringLiteral("Not linked to any OU"), false},
        {corp, QStringLiteral("Nothing"), QStringLiteral("Version Mismatch"), true},
        {corp, QStringLiteral("Lab - Disabled parts"), QStringLiteral("Link Disabled"), false},
    };
    EXPECT_EQ(AnalyseGpoFindings(0), want);
}

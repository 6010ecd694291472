/*
 * Checks that a model of GPOs, settings, containers, links and account names survives being
 * written to a snapshot folder and read back, and that the per-GPO settings cache does the same
 * for single files. A round trip builds the global model, keeps a Copy of it, saves, empties the
 * model, loads and compares; other tests write the text files by hand or compare bytes. The
 * model's lists are shared state whose entries count from 1, with a start and a count for each
 * data set, so each Snapshot test begins with NewModel, directly or through OneGpoModel. Folders
 * go by Windows paths that ToLinuxPath maps to real ones. Message boxes are answered by
 * testworld::Ui(), and those answers are queued before the call that raises the box.
 */
#include "FullDisk.h"
#include "LoadWindowRecorder.h"
#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <map>

using namespace model;

namespace {
// G1 and G2 are the fixed GUIDs Windows gives its two default policies. The golden folder holds
// the same two, so changing them here breaks GoldenFolderLoads. The cache tests also rely on their
// exact shape when they build malformed variants.
const QString G1SnapshotTest = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
const QString G2SnapshotTest = QStringLiteral("{6AC1786C-016F-11D2-945F-00C04FB984F9}");
const QString G3SnapshotTest = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000003}");
const QString G4SnapshotTest = QStringLiteral("{B1B2C3D4-0000-4000-8000-000000000004}");
const QString G5 = QStringLiteral("{C1B2C3D4-0000-4000-8000-000000000005}");
const QString G6 = QStringLiteral("{D1B2C3D4-0000-4000-8000-000000000006}");

// Returns the Windows path it was given, not the Linux one it created, because the calls under
// test take Windows paths. There is no backslash at the end: the save calls below add one, while
// LoadSnapshotFolder gets the folder as it is.
QString FolderSnapshotTest(const QString& win) {
    QDir().mkpath(ToLinuxPath(win));
    return win;
}
QByteArray FileBytes(const QString& win) { return testworld::ReadFile(ToLinuxPath(win)); }
// Decodes before splitting, so a test can compare lines without caring whether the file was stored
// in the code page or in UTF-8. The CR LF after the last line yields no extra empty line: a title
// and one record give a list of 2.
QStringList FileLines(const QString& win) { return SplitTextLines(DecodeSystemText(FileBytes(win))); }
// Ends the last line with CR LF too, as the saved files do, so hand-written input has the same
// shape as real output.
void WriteLinesSnapshotTest(const QString& win, const QStringList& lines) {
    testworld::WriteFile(ToLinuxPath(win), EncodeSystemText(lines.join(CrLf) + CrLf));
}

// Data set 0: two domains, settings of several sides and extensions, a
// nested OU tree with a blocked OU, a site and links of every kind.
void BuildBase() {
    // Data set 0 is appended at the end of the shared lists, so the other data set has to lie in
    // front first. Without this its entries and the new ones would not form two unbroken ranges,
    // which the first and count pairs depend on.
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    a.name = QStringLiteral("Default Domain Policy");
    // The user part sits in the upper 16 bits and the machine part in the lower: (5 << 16) | 3 is
    // 327683, user version 5 and machine version 3. Both numbers are equal, so this GPO stands for
    // one without a version mismatch.
    a.version = a.revision = (5 << 16) | 3;
    a.changed = 46005.5;
    a.created = 45291.25;
    a.loopback = 2;
    a.wmi = QStringLiteral("Laptops");
    a.spare = 7;
    a.deny = QStringLiteral("CORP\\Kiosk Users;CORP\\Guests");
    a.listed = {{0, 4}, {0, 8}, {1, 8}};
    // The rows cover the awkward cases of a value: CR LF next to a lone LF, and letters outside
    // Windows-1252 that push the settings file into UTF-8. The ø stands in a key on purpose; in a
    // value it would come back as a line feed.
    a.rows = {
        Row(0, 4, QStringLiteral("Kerberos Policy"), QStringLiteral("MaxTicketAge"), QStringLiteral("10"), 2),
        Row(0, 4, QStringLiteral("Restricted Groups"), QStringLiteral("*S-1-5-32-544"), QString(), 2),
        Row(0, 8, QStringLiteral("Software\\Policies\\Contoso"), QStringLiteral("Banner"),
            QStringLiteral("Line one\r\nLine two\nLine three")),
        Row(0, 8, QStringLiteral("Software\\Bjørn\\Équipe"), QStringLiteral("Owner"), QStringLiteral("Łukasz Ωmega")),
        Row(0, 8, QStringLiteral("Software\\Policies\\Microsoft\\Windows\\System"), QStringLiteral("UserPolicyMode"),
            QStringLiteral("1"), 0, QStringLiteral("REG_DWORD")),
        Row(1, 8, QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop"),
            QStringLiteral("ScreenSaveActive"), QStringLiteral("1"))};
    AddGpo(a);

    GpoSpec b;
    b.guid = G2SnapshotTest;
    b.name = QStringLiteral("Kiosk Lockdown");
    b.flags = 1;
    // The shift is done unsigned because 40000 << 16 does not fit a signed 32-bit number. The
    // result 2621440012 becomes -1673527284 when cast, so this GPO carries a negative version
    // through the round trip. The revision below is 11, so the two differ.
    b.version = qint32((quint32(40000) << 16) | 12u);  // a user part above 32767
    b.revision = 11;
    b.changed = 46006.75;
    // Each pair is a side, 0 for Machine and 1 for User, and an extension number. The list is
    // separate from the rows: it says which extensions the GPO names, and a named one may have no
    // rows, as the next GPO shows.
    b.listed = {{0, 3}, {1, 8}, {1, 21}};
    b.rows = {
        Row(0, 3, QStringLiteral("Startup"), QStringLiteral("0CmdLine"), QStringLiteral("setup.cmd"), 2),
        Row(1, 8, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"),
            QStringLiteral("NoRun"), QStringLiteral("1")),
        Row(1, 8, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"),
            QStringLiteral("**del.NoClose"), QString()),
        Row(1, 21, QStringLiteral("Drive Maps\\H:"), QStringLiteral("Action"), QStringLiteral("Update"), 3, QString())};
    AddGpo(b);

    // Names an extension but has no rows. Its block in the settings file is a lone extension line,
    // and the reader has to bring back the listing although no row follows it.
    GpoSpec c;
    c.guid = G3SnapshotTest;
    c.name = QStringLiteral("Listed But Empty");
    c.listed = {{0, 8}};
    AddGpo(c);

    // Has its own domain, server and DN, so a reader that filled these in from the first GPO, or
    // matched on something other than the stored domain, would be caught.
    GpoSpec e;
    e.domain = QStringLiteral("EAST");
    e.guid = G4SnapshotTest;
    e.server = QStringLiteral("dc2.east.example");
    e.dn = QStringLiteral("DC=east,DC=example");
    e.name = QStringLiteral("East Ł Baseline");
    e.version = e.revision = 1;
    e.listed = {{0, 8}};
    e.rows = {Row(0, 8, QStringLiteral("Software\\East"), QStringLiteral("Name"), QStringLiteral("Ł"))};
    AddGpo(e);

    const QString corp = QStringLiteral("CORP");
    // AddOu gives back the index of the new entry, which the calls below pass on as the parent. A
    // parent therefore has to be added before its children. Parent 0 means no parent, as for this
    // root.
    const qint32 root =
        AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), Link(G1SnapshotTest, 0), 0, 0);
    // The two default containers have no domain, unlike the OUs around them, and the second one's
    // display name differs from its path. Both have to come back from a file that stores only the
    // path column and no name.
    AddOu(QString(), QStringLiteral("CN=Computers"), QStringLiteral("Computers"), QString(), 0, root);
    AddOu(QString(), QStringLiteral("CN=USERS"), QStringLiteral("User"), QString(), 0, root);
    const qint32 sales =
        AddOu(corp, QStringLiteral("dc1.corp.example/OU=Sales"), QStringLiteral("Sales"), QString(), 0, root);
    const qint32 east = AddOu(corp, QStringLiteral("dc1.corp.example/OU=East,OU=Sales"), QStringLiteral("Sales\\East"),
                              QString(), 0, sales);
    // Three links on one container: one with option 2 (enforced), one with option 1 (disabled) and
    // one to a GUID that no GPO of this data set has. The last shows that a dangling link stays in
    // the link text even though it leads to no entry.
    AddOu(corp, QStringLiteral("dc1.corp.example/OU=Team,OU=East,OU=Sales"), QStringLiteral("Sales\\East\\Team"),
          Link(G2SnapshotTest, 2) + Link(G3SnapshotTest, 1) +
              Link(QStringLiteral("{DEADBEEF-0000-4000-8000-00000000DEAD}"), 0),
          0, east);
    AddOu(corp, QStringLiteral("dc1.corp.example/OU=Kiosks"), QStringLiteral("Kiosks"), QString(), 1, root);
    // The final true marks the entry as Special, which is how a site is told from an OU. It hangs
    // under no root, so its parent is 0 although its domain is CORP.
    AddOu(corp, QStringLiteral("corp.example/CN=Berlin,CN=Sites,CN=Configuration"), QStringLiteral("[Site] Berlin"),
          Link(G1SnapshotTest, 0), 0, 0, true);
    const qint32 eastRoot =
        AddOu(QStringLiteral("EAST"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    // The link text is spelled out because it needs EAST's own DN. The number after the semicolon
    // is the link's option, here 0 for a plain link.
    AddOu(
        QStringLiteral("EAST"), QStringLiteral("dc2.east.example/OU=Servers"), QStringLiteral("Servers"),
        QStringLiteral("[LDAP://cn=") + G4SnapshotTest + QStringLiteral(",cn=policies,cn=system,DC=east,DC=example;0]"),
        0, eastRoot);
    // Slot 0 of the list is not an entry, hence the minus 1: ten containers in front give a size
    // of 11, and 11 - 1 - 0 is 10. The count is worked out by hand because InterpretLinks comes
    // next and SetDataSetCounts only after it.
    NumOU[0] = qint32(OU.size()) - 1 - FirstOU[0];
    InterpretLinks(0);
    SetDataSetCounts(0);
}

// Data set 1, behind data set 0.
void BuildAlternate() {
    // Puts data set 0 in front, so that everything added below lands behind it. The first test
    // depends on this: it asserts that data set 1 does not start at 0.
    MoveOtherDataSetToFront(1);
    GpoSpec f;
    f.guid = G5;
    f.name = QStringLiteral("Alternate Policy");
    f.version = 4;
    f.revision = 4;
    f.listed = {{0, 8}, {0, 1}};
    f.rows = {Row(0, 8, QStringLiteral("Software\\Alt"), QStringLiteral("Level"), QStringLiteral("2"), 0,
                  QStringLiteral("REG_DWORD")),
              Row(0, 1, QStringLiteral("Documents"), QStringLiteral("Everyone"), QStringLiteral("\\\\files\\docs"), 2)};
    AddGpo(f);
    // No rows, no listed extensions and no link. Such a GPO can only come back through its record
    // in GPOInfo.TXT, since nothing in the settings file or in a link points to it.
    GpoSpec g;
    g.guid = G6;
    g.name = QStringLiteral("Unlinked");
    AddGpo(g);
    const qint32 root =
        AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("dc1.corp.example/OU=Labs"), QStringLiteral("Labs"), Link(G5, 3), 0,
          root);
    // With the base in front, the start is 10 and the list has 13 slots, so 13 - 1 - 10 gives the
    // two containers of this data set. Leaving out the start would count the base's containers as
    // well.
    NumOU[1] = qint32(OU.size()) - 1 - FirstOU[1];
    InterpretLinks(1);
    SetDataSetCounts(1);
}
}  // namespace

TEST(Snapshot, TwoDataSetsReadBackFieldByField) {
    NewModel();
    BuildBase();
    BuildAlternate();
    // The account names belong to no data set: both saves below write the same cache. Three loads
    // then bring the same two accounts three times, and the size of 3 checked at the end (slot 0
    // and two entries) shows that repeats are not added again.
    SidNameCache.Add(QStringLiteral("*S-1-5-32-544"), QStringLiteral("BUILTIN\\Administrators"));
    SidNameCache.Add(QStringLiteral("*S-1-5-21-1-2-3-1105"), QStringLiteral("CORP\\Kiosk Łusers"));
    // Guards for the test itself. Without interpreted links, or with data set 1 at the very front,
    // the comparison below would pass without having tested links or shifted indexes.
    ASSERT_GT(NumConnection[0], 0);
    ASSERT_GT(FirstGPO[1], 0);

    const QString base = FolderSnapshotTest(QStringLiteral("C:\\Snap\\Base"));
    const QString alt = FolderSnapshotTest(QStringLiteral("C:\\Snap\\Alt"));
    EXPECT_TRUE(SaveSnapshot(base + QLatin1Char('\\'), 0).AllSaved());
    EXPECT_TRUE(SaveSnapshot(alt + QLatin1Char('\\'), 1).AllSaved());
    DataSetCopy want0 = Copy(0);
    const DataSetCopy want1 = Copy(1);
    // A site keeps its DN. The users container comes back named as a live
    // load names it.

    // Loaded in an order that moves each data set about: the alternate lies
    // in front of the base at the end and both were renumbered.
    NewModel();
    LoadSnapshotFolder(1, alt);
    LoadSnapshotFolder(0, base);
    // A loaded data set lands behind the other one. Here the alternate's 2 GPOs come first, so the
    // base starts at 2, and every index inside the base has to be shifted by that amount.
    EXPECT_EQ(FirstGPO[0], NumGPO[1]);
    LoadSnapshotFolder(1, alt);
    // Loading the alternate again replaces it and swaps the order: the base moves to the front and
    // starts at 0, and the alternate starts behind the base's 4 GPOs. Indexes of a data set that
    // was not loaded itself must follow this move, which the comparisons below check.
    EXPECT_EQ(FirstGPO[0], 0);
    EXPECT_EQ(FirstGPO[1], NumGPO[0]);
    EXPECT_EQ(FirstSettings[1], NumSettings[0]);
    ExpectSame(want0, Copy(0));
    ExpectSame(want1, Copy(1));
    ASSERT_EQ(SidNameCache.size(), 3u);
    EXPECT_EQ(SidNameCache[2].Name, QStringLiteral("CORP\\Kiosk Łusers"));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A model of one GPO with one Machine registry row.
void OneGpoModel(const QString& guid, const QString& name, const QString& key, const QString& value) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = guid;
    a.name = name;
    a.listed = {{0, 8}};
    a.rows = {Row(0, 8, key, QStringLiteral("Text"), value)};
    AddGpo(a);
    SetDataSetCounts(0);
}

TEST(Snapshot, FilesFollowTheCodePageRule) {
    OneGpoModel(G1SnapshotTest, QStringLiteral("Café"), QStringLiteral("Software\\X"), QStringLiteral("a\r\nb"));
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Plain"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    const QByteArray settings = FileBytes(folder + QStringLiteral("\\Settings.Txt"));
    EXPECT_FALSE(settings.startsWith("\xEF\xBB\xBF"));
    // A value's CR is stored as byte F9 and its LF as F8, so the record stays on one line. The
    // literal is split before the b because a hex escape would otherwise take that b as one more
    // digit.
    EXPECT_TRUE(
        settings.contains("Text\tREG_SZ\ta\xF9\xF8"
                          "b\r\n"))
        << settings.toStdString();
    EXPECT_TRUE(FileBytes(folder + QStringLiteral("\\GPOInfo.TXT")).contains("\tCaf\xE9\t"));

    // The ó has a byte in Windows-1252 but ż, ł and ć have none, so the GPO file has to switch to
    // UTF-8. Saving into the same folder also replaces the earlier files, and the load that
    // follows must go by the mark and not by what the file was before.
    GPOs[1].name = QStringLiteral("Zażółć");
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    EXPECT_TRUE(FileBytes(folder + QStringLiteral("\\GPOInfo.TXT")).startsWith("\xEF\xBB\xBF"));
    NewModel();
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumGPO[0], 1);
    EXPECT_EQ(GPOs[1].name, QStringLiteral("Zażółć"));
    EXPECT_EQ(Settings[1].Value, QStringLiteral("a\r\nb"));
}

// Setting rows whose texts hold the markers of other lines stay setting rows.
TEST(Snapshot, SettingRowsThatLookLikeMarkersReadBackAsRows) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    a.name = QStringLiteral("Tricky");
    a.listed = {{0, 8}, {1, 8}};
    // A GPO's heading starts with a bracket, the domain and a TAB, and a block heading starts with
    // Extension Type. These rows put such text into key, name and value, in different letter case
    // and spacing, so the reader has to judge a line by its whole shape and not by a word in it or
    // by its first character.
    a.rows = {
        Row(0, 8, QStringLiteral("[Bracketed]\\Key"), QStringLiteral("[name"), QStringLiteral("[value")),
        Row(0, 8, QStringLiteral("Software\\X"), QStringLiteral("Extension Type = 1- 3"), QStringLiteral("v")),
        Row(1, 8, QStringLiteral("Software\\Y"), QStringLiteral("Note"), QStringLiteral("extension type =0-0")),
        Row(1, 8, QStringLiteral("Domain = CORP"), QStringLiteral("LDAP = x"), QStringLiteral("RootDirectory = y")),
        Row(1, 8, QStringLiteral("Revision Number = 3"), QStringLiteral("LoopBack = 2"), QString())};
    AddGpo(a);
    SetDataSetCounts(0);
    const DataSetCopy want = Copy(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Tricky"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    NewModel();
    LoadSnapshotFolder(0, folder);
    ExpectSame(want, Copy(0));
}

// TABs and line breaks cannot stand in a field: they become blanks, except a
// value's line breaks, which are kept; a value's own characters 248 and 249
// come back as line breaks (the format's limit).
TEST(Snapshot, TabsAndLineBreaksInFieldsKeepTheRecords) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    // Traced through: the TAB becomes one blank, and CR and LF become one blank each, which gives
    // the two blanks before [CORP in the expected name. If the break were written as it is, the
    // second half would look like the heading of another GPO.
    a.name = QStringLiteral("Tab\tName\r\n[CORP\t{X}");
    a.listed = {{0, 8}};
    a.rows = {Row(0, 8, QStringLiteral("Key\twith\ttabs"), QStringLiteral("Na\rme\n[x"), QStringLiteral("v\tw\r\nx")),
              Row(0, 8, QStringLiteral("Software\\Nordic"), QStringLiteral("Town"), QStringLiteral("Tromsø ù"))};
    AddGpo(a);
    SetDataSetCounts(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Tabs"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    NewModel();
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumGPO[0], 1);
    EXPECT_EQ(GPOs[1].name, QStringLiteral("Tab Name  [CORP {X}"));
    ASSERT_EQ(NumSettings[0], 2);
    EXPECT_EQ(Settings[1].KeyPath, QStringLiteral("Key with tabs"));
    EXPECT_EQ(Settings[1].Name, QStringLiteral("Na me [x"));
    EXPECT_EQ(Settings[1].Value, QStringLiteral("v w\r\nx"));
    // The ø is byte F8 and the ù byte F9, the very bytes that stand for LF and CR in a value, so
    // Tromsø ù returns as Troms, LF, blank, CR. The assertion pins this down so that a change in
    // the format is noticed.
    EXPECT_EQ(Settings[2].Value, QStringLiteral("Troms\n \r"));
}

TEST(Snapshot, EmptyDataSetWritesTitlesAndTheSidCache) {
    NewModel();
    SidNameCache.Add(QStringLiteral("*S-1-1-0"), QStringLiteral("Everyone"));
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Empty"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    // The settings file has no title line, so with no GPO it is empty. The other three files begin
    // with titles even when no record follows.
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\Settings.Txt")), QByteArray());
    // The titles do not give the place of a field in a record: the line has 17 names, whereas a
    // record has 16 fields, with the GUID in field 7 counted from 0. Code that reads the records
    // must go by position, as the next test does.
    EXPECT_EQ(
        FileLines(folder + QStringLiteral("\\GPOInfo.TXT")),
        QStringList{QStringLiteral("GUID\tDomain\tname\tWhenChanged\tAllowlist\tDenylist\tUser Order\tMachine Order\t"
                                   "User Count\tMachine Count\tRevision Number\tGuid\tWhenCreated\tRootDirectory\t"
                                   "Loopback\tLDAP\tWMI Filter")});
    EXPECT_EQ(FileLines(folder + QStringLiteral("\\LinkInfo.Txt")),
              QStringList{QStringLiteral("ADSPath \tGPLink\tGPOptions\tDomain")});
    EXPECT_EQ(FileLines(folder + QStringLiteral("\\SIDInfo.Txt")),
              (QStringList{QStringLiteral("SID \tUser"), QStringLiteral("*S-1-1-0\tEveryone")}));
}

TEST(Snapshot, WrittenFieldsAndNumberForms) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    a.name = QStringLiteral("P");
    a.version = -65536;
    a.revision = 0;
    a.changed = 46005.5;
    // The second pair names an extension for which there is no row. The expected file still ends
    // with its line, Extension Type = 1- 3, since that line is what carries the listing.
    a.listed = {{0, 8}, {1, 3}};
    a.rows = {Row(0, 8, QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("V"))};
    AddGpo(a);
    AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"), QString(), 1, 1);
    SetDataSetCounts(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Forms"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    // A block heading holds the side, a minus sign as separator, and the extension number; the
    // blank after the minus is the number's place for a sign. A row is key, class, name, type and
    // value, separated by TABs.
    EXPECT_EQ(FileLines(folder + QStringLiteral("\\Settings.Txt")),
              (QStringList{QStringLiteral("[CORP\t") + G1SnapshotTest, QStringLiteral("Extension Type = 0- 8"),
                           QStringLiteral("K\t 0\tN\tREG_SZ\tV"), QStringLiteral("Extension Type = 1- 3")}));
    const QStringList gpo = FileLines(folder + QStringLiteral("\\GPOInfo.TXT"));
    ASSERT_EQ(gpo.size(), 2);
    const QStringList f = gpo[1].split(QLatin1Char('\t'));
    ASSERT_EQ(f.size(), 16);
    // A number that is not negative is written with a blank where the sign would be, so 46005.5
    // becomes one blank and the digits, while -65536 uses that place for its minus. Files compared
    // byte for byte depend on this.
    EXPECT_EQ(f[3], QStringLiteral(" 46005.5"));
    EXPECT_EQ(f[6], QStringLiteral(" 0"));
    EXPECT_EQ(f[7], G1SnapshotTest);
    EXPECT_EQ(f[11], QStringLiteral("-65536"));
    // Index 2 is the second container, after the title and the root. The first 1 is the option
    // that blocks inheritance, the second the parent's index. The title line has no name for the
    // parent column.
    EXPECT_EQ(FileLines(folder + QStringLiteral("\\LinkInfo.Txt"))[2], QStringLiteral("x/OU=A\t\t 1\t 1\tCORP"));
}

// The containers' and accounts' files byte for byte: CR LF after every line,
// TABs and line breaks in fields as blanks, Windows-1252 while every
// character fits, else UTF-8 with a mark, also when the one character that
// does not fit comes in the last line.
TEST(Snapshot, LinkAndSidFilesByteForByte) {
    NewModel();
    MoveOtherDataSetToFront(0);
    // The entry is Special, so its line begins with its name in brackets and not with its path.
    // The TAB in the name has to become a blank, or the columns after it would move by one. No DN
    // column follows here, where the path is [Domain].
    const qint32 root =
        AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("Dom\tain"), QString(), 0, 0, true);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=é\r\nA"), QStringLiteral("A"), QStringLiteral("[LDAP://cn=x;1]"),
          1, root);
    SetDataSetCounts(0);
    SidNameCache.Add(QStringLiteral("*S-1-1-0"), QStringLiteral("Every\tone"));
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Bytes"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\LinkInfo.Txt")),
              QByteArray("ADSPath \tGPLink\tGPOptions\tDomain\r\n[Dom ain]\t\t 0\t 0\tCORP\r\n"
                         "x/OU=\xE9  A\t[LDAP://cn=x;1]\t 1\t 1\tCORP\r\n"));
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\SIDInfo.Txt")), QByteArray("SID \tUser\r\n*S-1-1-0\tEvery one\r\n"));

    // Only this last line needs UTF-8, but the mark belongs at the very start. A writer that has
    // already encoded the first lines in the code page must therefore begin again, and the
    // expected bytes show the mark in front of lines that are otherwise unchanged.
    SidNameCache.Add(QStringLiteral("*S-1-1-1"), QStringLiteral("Zażółć"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\SIDInfo.Txt")),
              QByteArray(
                  "\xEF\xBB\xBFSID \tUser\r\n*S-1-1-0\tEvery one\r\n*S-1-1-1\tZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"));
}

TEST(Snapshot, StoredDateIsWrittenOnlyWhenEveryFileWasSaved) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Work"));
    // StoreSnapshot goes further than SaveSnapshot: once the four data files are saved it also
    // writes StoredDate.txt, the stamp a later restore looks for. An empty model is enough to see
    // this.
    ASSERT_TRUE(StoreSnapshot(folder + QLatin1Char('\\'), 0));
    QStringList stored = FileLines(folder + QStringLiteral("\\StoredDate.txt"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1], QStringLiteral("V3"));
    // The month is matched as any run without blanks, so the test does not depend on how the
    // system spells it. Day and year must have two digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d-\\S+-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(stored[0]).hasMatch())
        << stored[0].toStdString();

    // LinkInfo.Txt cannot be written (a folder holds its name): the one box
    // names it and the system's reason, the user gives up, and the earlier
    // snapshot stays as it was, restore stamp and all (GPOInfo.TXT, gone
    // before, is not written either).
    const QByteArray stamp = FileBytes(folder + QStringLiteral("\\StoredDate.txt"));
    const QByteArray settings = FileBytes(folder + QStringLiteral("\\Settings.Txt"));
    // A folder of the same name cannot be opened for writing, and the system answers with EISDIR,
    // whose text the box must show. GPOInfo.TXT is removed because it comes before LinkInfo.Txt in
    // the order of saving: if it reappeared, a part of the failed save would have reached the
    // folder.
    QFile::remove(ToLinuxPath(folder + QStringLiteral("\\LinkInfo.Txt")));
    ASSERT_TRUE(QDir().mkpath(ToLinuxPath(folder + QStringLiteral("\\LinkInfo.Txt"))));
    QFile::remove(ToLinuxPath(folder + QStringLiteral("\\GPOInfo.TXT")));
    // Fills the model that was empty when the first snapshot was stored. Without it a rewritten
    // Settings.Txt would have the same bytes as the old one, and the check that it stayed as it
    // was would prove nothing.
    BuildBase();
    testworld::Ui().AnswerMsgBox(vbIgnore, QStringLiteral("Error saving C:\\Work\\LinkInfo.Txt: ") +
                                               QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_FALSE(StoreSnapshot(folder + QLatin1Char('\\'), 0));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\StoredDate.txt")), stamp);
    EXPECT_EQ(FileBytes(folder + QStringLiteral("\\Settings.Txt")), settings);
    EXPECT_FALSE(QFile::exists(ToLinuxPath(folder + QStringLiteral("\\GPOInfo.TXT"))));
    // Hidden entries are listed too, so a temporary file left behind by the failed save would show
    // up. The LinkInfo.Txt in the list is the folder made above. The order is by character code,
    // which puts SIDInfo before Settings.
    EXPECT_EQ(QDir(ToLinuxPath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"LinkInfo.Txt", "SIDInfo.Txt", "Settings.Txt", "StoredDate.txt"}));

    // The files are one set: the first that fails ends the save.
    const SnapshotSaveResult result = [&] {
        testworld::Ui().AnswerMsgBox(vbIgnore, QStringLiteral("LinkInfo.Txt"));
        return SaveSnapshot(folder + QLatin1Char('\\'), 0);
    }();
    EXPECT_TRUE(result.SettingsSaved);
    EXPECT_TRUE(result.GpoInfoSaved);
    EXPECT_FALSE(result.LinkInfoSaved);
    EXPECT_FALSE(result.SidInfoSaved);
    EXPECT_FALSE(result.AllSaved());
}

// The work folder's snapshot stored again when the disk fills at each of
// its files in turn: one box names the file and the system's reason, and
// the earlier snapshot is byte for byte as it was, its restore stamp
// included, with nothing new beside it.
TEST(Snapshot, StoringAgainOnAFullDiskKeepsTheEarlierSnapshotAndItsStamp) {
    // The order in which the files are saved. The index of the failing file, the sizes gathered
    // below and the name expected in the box all go by this list, so a new order in the save code
    // has to be repeated here.
    const QStringList order = {SettingsFile, GpoInfoFile, LinkInfoFile, SidInfoFile, StoredDateFile};
    // What the later snapshot's files take on a sound disk.
    NewModel();
    BuildBase();
    const QString sound = FolderSnapshotTest(QStringLiteral("C:\\Sound"));
    ASSERT_TRUE(StoreSnapshot(sound + QLatin1Char('\\'), 0));
    // The sizes come from the same model stored in another folder, so they tell how much room each
    // file of the later snapshot takes. FullDisk uses them with the failing index to let the files
    // before it through and stop at that one.
    std::vector<qint64> sizes;
    for (const QString& f : order) sizes.push_back(FileBytes(sound + QLatin1Char('\\') + f).size());

    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Work"));
    for (size_t failing = 0; failing < size_t(order.size()); ++failing) {
        const QString file = order[qsizetype(failing)];
        SCOPED_TRACE(file.toStdString());
        // Forgets the boxes of the round before. Otherwise the count of shown boxes would be 2 in
        // the second round, although each round raises one.
        testworld::Ui().Clear();
        // Made anew in each round and gone at its end. The earlier snapshot is stored before
        // FailFrom is called, so it meets a sound disk again after the round in which storing
        // failed.
        testworld::FullDisk disk(ToLinuxPath(folder));
        // The earlier snapshot: one GPO.
        OneGpoModel(G5, QStringLiteral("Earlier"), QStringLiteral("Software\\Earlier"), QStringLiteral("1"));
        ASSERT_TRUE(StoreSnapshot(folder + QLatin1Char('\\'), 0));
        std::map<QString, QByteArray> before;
        for (const QString& f : order) before[f] = FileBytes(folder + QLatin1Char('\\') + f);
        // Taken after the earlier snapshot was stored, so it is the list of names to return to.
        // The comparison at the end catches a file left beside the five, which the byte checks
        // would miss.
        const QStringList entries = disk.Entries();

        NewModel();
        BuildBase();
        // The model now holds the base data set, which differs from the one GPO stored above. Any
        // file that had been replaced before the failure would therefore differ from its kept
        // bytes.
        disk.FailFrom(failing, sizes);
        testworld::Ui().AnswerMsgBox(vbIgnore, QStringLiteral("Error saving C:\\Work\\") + file + QStringLiteral(": ") +
                                                   QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_FALSE(StoreSnapshot(folder + QLatin1Char('\\'), 0));
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1)
            << testworld::Ui().MsgBoxTexts().join(QStringLiteral(" // ")).toStdString();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        for (const QString& f : order)
            EXPECT_EQ(FileBytes(folder + QLatin1Char('\\') + f), before[f]) << f.toStdString();
        EXPECT_EQ(disk.Entries(), entries);
    }
}

// A work folder whose name is longer than a folder name may be: one box
// names the file and says why, and the save ends there.
TEST(Snapshot, AFolderNameTooLongGivesOneBoxSayingSo) {
    NewModel();
    BuildBase();
    // 256 characters is one more than the 255 that common Linux file systems allow for a name. The
    // folder is not created first, as that would fail for the same reason. The first file,
    // Settings.Txt, meets the error, and no box for the other files may follow.
    const QString folder = QStringLiteral("C:\\") + QString(256, QLatin1Char('w'));
    testworld::Ui().AnswerMsgBox(vbIgnore, QStringLiteral("Error saving ") + folder +
                                               QStringLiteral("\\Settings.Txt: ") +
                                               QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    EXPECT_FALSE(StoreSnapshot(folder + QLatin1Char('\\'), 0));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1)
        << testworld::Ui().MsgBoxTexts().join(QStringLiteral(" // ")).toStdString();
}

TEST(Snapshot, GoldenFolderLoads) {
    NewModel();
    const QString folder = testworld::Fixture(QStringLiteral("snapshot/golden"));
    LoadSnapshotFolder(0, folder);

    // The GPO list has three sources of entries here: those with a heading in the settings file
    // come first, and those known only from GPOInfo.TXT are added after them. The positions 1 to 4
    // used below rest on this order.
    ASSERT_EQ(NumGPO[0], 4);
    EXPECT_EQ(GPOs[1].GUID, G1SnapshotTest);
    EXPECT_EQ(GPOs[1].name, QStringLiteral("Default Domain Policy"));
    EXPECT_EQ(GPOs[1].WhenChanged, 46005.5);
    EXPECT_EQ(GPOs[1].WhenCreated, 45291.25);
    EXPECT_EQ(GPOs[1].Loopback, 2);
    EXPECT_EQ(GPOs[1].RootDirectory, QStringLiteral("\\\\dc1\\Sysvol\\corp.example\\Policies\\"));
    // Matched by GUID and domain whatever their letter case; the file's spelling wins.
    EXPECT_EQ(GPOs[2].GUID, G2SnapshotTest.toLower());
    EXPECT_EQ(GPOs[2].Domain, QStringLiteral("corp"));
    EXPECT_EQ(GPOs[2].Denylist, QStringLiteral("CORP\\Kiosk Users"));
    EXPECT_EQ(GPOs[2].Flags, 1);
    // 65539 is (1 << 16) | 3, user version 1 and machine version 3. This GPO later yields the
    // finding about a version mismatch, so its revision differs. Its flag 1 turns the User side
    // off, which leads to the other finding about it.
    EXPECT_EQ(GPOs[2].VersionNumber, 65539);
    EXPECT_EQ(GPOs[2].WMIFilter, QStringLiteral("Servers only"));
    // Listed only in GPOInfo.TXT: a new entry without settings.
    EXPECT_EQ(GPOs[3].name, QStringLiteral("Kiosk Lockdown"));
    EXPECT_EQ(GPOs[3].Spare, 5);
    EXPECT_FALSE(GPOs[3].HasSettings);
    // A short line: the missing fields stay empty or 0.
    EXPECT_EQ(GPOs[4].Domain, QStringLiteral("EAST"));
    EXPECT_EQ(GPOs[4].WhenChanged, 46000);
    EXPECT_EQ(GPOs[4].Allowlist, QString());
    EXPECT_EQ(GPOs[4].ADsPath, QString());
    for (qint32 g = 1; g <= 4; ++g) EXPECT_TRUE(GPOs[size_t(g)].Selected);

    // One expected row: the index of its GPO, its side, its extension and its texts. The position
    // in the list is the position in the model minus 1, so inserting a row here moves all that
    // follow.
    struct Want {
        qint32 gpo;
        short side, ext;
        const char* key;
        QString name;
        QString value;
    };
    const std::vector<Want> rows = {
        {1, 0, 8, "Software\\Policies\\Microsoft\\Windows\\System", QStringLiteral("UserPolicyMode"),
         QStringLiteral(" 1")},
        {1, 0, 8, "Software\\Policies\\Contoso", QStringLiteral("Banner"), QStringLiteral("Line one\r\nLine two")},
        {1, 0, 1, "Documents", QStringLiteral("Everyone"), QStringLiteral("\\\\files\\home\\%username%\\Documents")},
        {1, 0, 1, "Documents", QStringLiteral("Move Existing"), QStringLiteral("Yes")},
        {1, 0, 1, "Documents", QStringLiteral("Grant Exclusive Rights to User"), QStringLiteral("Yes")},
        {1, 0, 1, "Documents", QStringLiteral("Redirect if Policy Removed"), QStringLiteral("No")},
        {1, 1, 8, "[Brackets]\\Keys", QStringLiteral("[name"), QStringLiteral("value")},
        {1, 1, 8, "Software\\Notes", QStringLiteral("Note"), QStringLiteral("Extension Type = 5")},
        {1, 1, 8, "Software\\Notes", QStringLiteral("Domain = CORP"), QStringLiteral("x")},
        {2, 0, 4, "Kerberos Policy", QStringLiteral("MaxTicketAge"), QStringLiteral(" 10")},
        {2, 1, 8, "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop", QStringLiteral("ScreenSaveActive"),
         QStringLiteral(" 1")},
    };
    ASSERT_EQ(NumSettings[0], qint32(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingEntry& s = Settings[i + 1];
        EXPECT_EQ(s.GPOSource, rows[i].gpo) << i;
        EXPECT_EQ(s.UserMach, rows[i].side) << i;
        EXPECT_EQ(s.ExtInt, rows[i].ext) << i;
        EXPECT_EQ(s.KeyPath, QString::fromUtf8(rows[i].key)) << i;
        EXPECT_EQ(s.Name, rows[i].name) << i;
        EXPECT_EQ(s.Value, rows[i].value) << i;
    }
    const GPOEntry& g1 = GPOs[1];
    // First counts the rows that lie before the block, so the block is First + 1 to First + Count.
    // The registry block of side 0 is rows 1 and 2, the folder redirection block after it has
    // First 2 and Count 4 and is rows 3 to 6, and the User block is rows 7 to 9.
    EXPECT_EQ(g1.ExtSettings[0][8].First, 0);
    EXPECT_EQ(g1.ExtSettings[0][8].Count, 2);
    EXPECT_EQ(g1.ExtSettings[0][1].First, 2);
    EXPECT_EQ(g1.ExtSettings[0][1].Count, 4);
    EXPECT_EQ(g1.ExtSettings[1][8].Count, 3);
    // Listed and Count are two separate facts: this one is true for an extension the file has a
    // block for, and the next one false for an extension of the same side that has none.
    EXPECT_TRUE(g1.ExtSettings[1][8].Listed);
    EXPECT_FALSE(g1.ExtSettings[1][4].Listed);
    EXPECT_TRUE(g1.HasMachineSettings && g1.HasUserSettings);

    // Containers: roots, default containers, nested OUs, a site.
    ASSERT_EQ(NumOU[0], 10);
    // Name, parent index and whether the entry is a site. The parents can be read off the list:
    // Sales\East has parent 4, which is Sales, and Servers has parent 9, the second [Domain], not
    // the first one. An entry's parent stands before it.
    const std::vector<std::tuple<const char*, qint32, bool>> ous = {
        {"[Domain]", 0, false}, {"Computers", 1, false},    {"User", 1, false},
        {"Sales", 1, false},    {"Sales\\East", 4, false},  {"Sales\\East\\Team", 5, false},
        {"Kiosks", 1, false},   {"[Site] Berlin", 0, true}, {"[Domain]", 0, false},
        {"Servers", 9, false}};
    for (size_t i = 0; i < ous.size(); ++i) {
        EXPECT_EQ(OU[i + 1].name, QString::fromUtf8(std::get<0>(ous[i]))) << i;
        EXPECT_EQ(OU[i + 1].Parent, std::get<1>(ous[i])) << i;
        EXPECT_EQ(OU[i + 1].Special, std::get<2>(ous[i])) << i;
    }
    EXPECT_EQ(OU[5].GPOptions, 1);

    // Links: the root's, a placeholder for each of the blocked OU and its
    // unlinked parent, the enforced link (the link to a missing GPO dropped),
    // the disabled link, the site's.
    const std::vector<ConnectionEntry> links = {{1, 1, 0, 1}, {4, -1, 0, 1}, {5, -1, 0, 1},
                                                {6, 2, 2, 1}, {7, 3, 1, 1},  {8, 1, 0, 1}};
    ASSERT_EQ(NumConnection[0], qint32(links.size()));
    for (size_t i = 0; i < links.size(); ++i) EXPECT_TRUE(Connection[i + 1] == links[i]) << "link " << i + 1;

    ASSERT_EQ(SidNameCache.size(), 3u);
    EXPECT_EQ(SidNameCache[1].Sid, QStringLiteral("*S-1-5-32-544"));
    EXPECT_EQ(SidNameCache[2].Name, QStringLiteral("CORP\\Kiosk Users"));

    // The findings rest on all that was loaded. The small-letter corp in the first two is GPO 2's
    // own spelling of its domain. East Baseline appears twice, once for having no settings and
    // once for having no link, and the last one is the link {7, 3, 1, 1} checked above.
    const std::vector<GpoFinding> findings = AnalyseGpoFindings(0);
    const std::vector<GpoFinding> expected = {
        {QStringLiteral("corp"), QStringLiteral("Default Domain Controllers Policy"),
         QStringLiteral("The User component has settings but has been disabled"), false},
        {QStringLiteral("corp"), QStringLiteral("Default Domain Controllers Policy"),
         QStringLiteral("Version Mismatch"), true},
        {QStringLiteral("CORP"), QStringLiteral("Kiosk Lockdown"), QStringLiteral("Empty "), false},
        {QStringLiteral("EAST"), QStringLiteral("East Baseline"), QStringLiteral("Empty "), false},
        {QStringLiteral("EAST"), QStringLiteral("East Baseline"), QStringLiteral("Not linked to any OU"), false},
        {QStringLiteral("CORP"), QStringLiteral("Kiosks - Kiosk Lockdown"), QStringLiteral("Link Disabled"), false},
    };
    EXPECT_EQ(findings, expected);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(Snapshot, FolderWithoutFilesLoadsNothing) {
    NewModel();
    LoadSnapshotFolder(0, FolderSnapshotTest(QStringLiteral("C:\\Nothing")));
    EXPECT_EQ(NumGPO[0], 0);
    EXPECT_EQ(NumOU[0], 0);
    EXPECT_EQ(NumSettings[0], 0);
    EXPECT_EQ(NumConnection[0], 0);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(Snapshot, BadExtensionLinesAreReportedAndFiledUnderZero) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Bad"));
    // Walks through the reader's states. The first row and block come before a GPO heading, and
    // the next row comes after one but before a block: none of these three lines leaves a trace.
    // Extension 99 is out of range, so row K goes under 0. Side 2 does not exist, so K2 goes under
    // side 0 but keeps its extension 8.
    WriteLinesSnapshotTest(
        folder + QStringLiteral("\\Settings.Txt"),
        {QStringLiteral("orphan\t 0\tbefore any GPO\tREG_SZ\tx"), QStringLiteral("Extension Type = 0- 8"),
         QStringLiteral("[CORP\t") + G1SnapshotTest, QStringLiteral("not in a block\t 0\tN\tREG_SZ\tx"),
         QStringLiteral("Extension Type = 0- 99"), QStringLiteral("K\t 2\tN\tT\tV"),
         QStringLiteral("Extension Type = 2- 8"), QStringLiteral("K2\t 2\tN2\tT\tV2")});
    // The first problem gets its own box at once. Later ones go to the list of load errors without
    // a box, and at the end of the file one box gives their number, here 1, with the wording for a
    // single problem.
    testworld::Ui()
        .AnswerMsgBox(vbOK, QStringLiteral("Invalid ExtType Value:- 99"))
        .AnswerMsgBox(vbOK, QStringLiteral("1 further problem in '") + folder +
                                QStringLiteral("\\Settings.Txt' is listed in the load errors."));
    QStringList listed;
    LoadWindowRecorder window;
    // Joins the three parts with a bar, so one comparison covers comment, GPO and domain. The GPO
    // is given by its GUID here, because without a GPOInfo.TXT it has no name. The recorder has to
    // exist before the load starts.
    window.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
        listed << domain + QLatin1Char('|') + policy + QLatin1Char('|') + comment;
    };
    LoadSnapshotFolder(0, folder);
    EXPECT_EQ(listed,
              QStringList{QStringLiteral("CORP|") + G1SnapshotTest + QStringLiteral("|Invalid UserMach Value:- 2")});
    ASSERT_EQ(NumGPO[0], 1);
    ASSERT_EQ(NumSettings[0], 2);
    EXPECT_EQ(Settings[1].ExtInt, 0);
    EXPECT_EQ(Settings[1].KeyPath, QStringLiteral("K"));
    EXPECT_EQ(Settings[2].UserMach, 0);
    EXPECT_EQ(Settings[2].ExtInt, 8);
    EXPECT_EQ(GPOs[1].ExtSettings[0][0].Count, 1);
    EXPECT_EQ(GPOs[1].ExtSettings[0][8].Count, 1);
    // Row K is the first and K2 the second, so one row lies before the block of extension 8 and
    // its First is 1. That row belongs to extension 0 of the same side.
    EXPECT_EQ(GPOs[1].ExtSettings[0][8].First, 1);
}

// A block whose extension the GPO does not name still keeps its rows.
TEST(Snapshot, RowsOfAnUnlistedExtensionAreKept) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    a.name = QStringLiteral("Quota");
    a.listed = {{0, 8}};
    // The row is of extension 2 while the GPO names just 8. A writer that went only through the
    // named extensions would drop it, so the blocks have to follow the rows as well.
    a.rows = {Row(0, 2, QStringLiteral("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota"),
                  QStringLiteral("Enable"), QStringLiteral("1"))};
    AddGpo(a);
    SetDataSetCounts(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Quota"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    NewModel();
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumSettings[0], 1);
    EXPECT_EQ(GPOs[1].ExtSettings[0][2].Count, 1);
    EXPECT_TRUE(GPOs[1].HasSettings);
}

TEST(Snapshot, FolderStatusRowsGiveEachGpoItsOwnDisplayRows) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Redirect"));
    // Status 11 is 8 + 2 + 1, without bit 4, so Documents counts as redirected; 15 has that bit
    // and Music yields no row. What remains is five: two accounts for Documents and three option
    // rows, which stand after the first account. The FolderStatus lines themselves do not become
    // rows.
    const QStringList gpo = {QStringLiteral("Extension Type = 1- 1"),
                             QStringLiteral("FolderStatus\t 2\tDocuments\t\t11"),
                             QStringLiteral("FolderStatus\t 2\tMusic\t\t15"),  // bit 4 set: not redirected
                             QStringLiteral("Documents\t 2\tS-1-5-32-544\t\t\\\\f\\d"),
                             QStringLiteral("Documents\t 2\tS-1-1-0\t\t\\\\f\\e"),
                             QStringLiteral("Music\t 2\tS-1-1-0\t\t\\\\f\\m")};
    // Both GPOs get the very same lines. If what was learned from the FolderStatus lines, or the
    // note that the option rows were already made, were kept from the first GPO, the second would
    // have other rows than the first.
    WriteLinesSnapshotTest(folder + QStringLiteral("\\Settings.Txt"),
                           QStringList{QStringLiteral("[CORP\t") + G1SnapshotTest} + gpo +
                               QStringList{QStringLiteral("[CORP\t") + G2SnapshotTest} + gpo);
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumGPO[0], 2);
    for (qint32 g = 1; g <= 2; ++g) {
        const ExtRange& cell = GPOs[size_t(g)].ExtSettings[1][1];
        ASSERT_EQ(cell.Count, 5) << g;
        QStringList names;
        for (qint32 r = cell.First + 1; r <= cell.First + cell.Count; ++r) names << Settings[size_t(r)].Name;
        // The accounts are given as SIDs in the file and appear as names here, so the reader
        // translates them. The three option rows come once, behind the first account, and not
        // again behind Everyone.
        EXPECT_EQ(names, (QStringList{QStringLiteral("BUILTIN\\Administrators"), QStringLiteral("Move Existing"),
                                      QStringLiteral("Grant Exclusive Rights to User"),
                                      QStringLiteral("Redirect if Policy Removed"), QStringLiteral("Everyone")}));
    }
}

TEST(Snapshot, InvalidStoredParentIsReported) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Parents"));
    // Entry 2 names itself as its parent, and entry 3 a negative index. Neither can be followed
    // upwards, so both are loaded without a parent. The lines as such are good, which is why the
    // count is still 3.
    WriteLinesSnapshotTest(
        folder + QStringLiteral("\\LinkInfo.Txt"),
        {QStringLiteral("ADSPath \tGPLink\tGPOptions\tDomain"), QStringLiteral("[Domain]\t\t 0\t 0\tCORP"),
         QStringLiteral("x/OU=B,OU=A\t\t 0\t 2\tCORP"), QStringLiteral("x/OU=C,OU=A\t\t 0\t-3\tCORP")});
    testworld::Ui()
        .AnswerMsgBox(vbOK, QStringLiteral("Invalid Value for Parent loading file:- \r   File  name =") + folder +
                                QStringLiteral("\\LinkInfo.Txt\r   Parent value= 2\r   Index = 2"))
        .AnswerMsgBox(vbOK, QStringLiteral("1 further problem in '") + folder +
                                QStringLiteral("\\LinkInfo.Txt' is listed in the load errors."));
    QStringList listed;
    LoadWindowRecorder window;
    window.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
        listed << domain + QLatin1Char('|') + policy + QLatin1Char('|') + comment;
    };
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumOU[0], 3);
    EXPECT_EQ(OU[2].Parent, 0);
    EXPECT_EQ(OU[3].Parent, 0);
    ASSERT_EQ(listed.size(), 1);
    // The list shows a problem on one line: each CR of the box's text is a blank here, which makes
    // the two blanks after the minus and four before Index. The name A\C is built from the path
    // OU=C,OU=A, outermost container first.
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("CORP|A\\C|Invalid Value for Parent loading file:-  ")))
        << listed[0].toStdString();
    EXPECT_TRUE(listed[0].endsWith(QStringLiteral("Parent value=-3    Index = 3"))) << listed[0].toStdString();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Four hundred lines with a parent of no entry: two boxes, not four hundred.
TEST(Snapshot, ManyInvalidParentsGiveOneBoxAndOneCount) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Storm"));
    QStringList lines{QStringLiteral("ADSPath \tGPLink\tGPOptions\tDomain"),
                      QStringLiteral("[Domain]\t\t 0\t 0\tCORP")};
    // 9999 lies beyond the 401 containers of the file. The first of these lines takes the one box,
    // which leaves 400 - 1 = 399 for the list and for the closing count.
    for (int i = 0; i < 400; ++i) lines << QStringLiteral("x/OU=C%1,OU=A\t\t 0\t 9999\tCORP").arg(i);
    WriteLinesSnapshotTest(folder + QStringLiteral("\\LinkInfo.Txt"), lines);
    testworld::Ui()
        .AnswerMsgBox(vbOK, QStringLiteral("Invalid Value for Parent loading file:- "))
        .AnswerMsgBox(vbOK, QStringLiteral("399 further problems in '") + folder +
                                QStringLiteral("\\LinkInfo.Txt' are listed in the load errors."));
    qint32 listed = 0;
    LoadWindowRecorder window;
    window.OnError = [&](const QString&, const QString&, const QString&) { ++listed; };
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumOU[0], 401);
    for (qint32 i = 2; i <= 401; ++i) EXPECT_EQ(OU[size_t(i)].Parent, 0) << i;
    EXPECT_EQ(listed, 399);
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 2);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// A site keeps its DN through a snapshot, in a column after the domain;
// a file written before has no such column and reads as it always did.
TEST(Snapshot, ASiteKeepsItsDnAndOlderFilesReadAsBefore) {
    NewModel();
    MoveOtherDataSetToFront(0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), QString(), 0, 0);
    const QString dn = QStringLiteral("dc1.corp.example/CN=Berlin,CN=Sites,CN=Configuration");
    const qint32 site = AddOu(QStringLiteral("CORP"), dn, QStringLiteral("[Site] Berlin"),
                              QStringLiteral("[LDAP://cn=x;0]"), 0, 0, true);
    SetDataSetCounts(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Sites"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    // The name already has brackets of its own, and the file puts another pair around it, which
    // the reader takes off again. The DN comes last, after the domain, so the first five columns
    // stay where readers of the shorter line expect them.
    EXPECT_EQ(FileLines(folder + QStringLiteral("\\LinkInfo.Txt"))[2],
              QStringLiteral("[[Site] Berlin]\t[LDAP://cn=x;0]\t 0\t 0\tCORP\t") + dn);
    const OUEntry before = OU[size_t(site)];
    NewModel();
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumOU[0], 2);
    EXPECT_TRUE(OU[2].Special);
    EXPECT_EQ(OU[2].name, before.name);
    EXPECT_EQ(OU[2].ADsPath, dn);
    EXPECT_EQ(OU[2].GPLink, before.GPLink);
    EXPECT_EQ(OU[2].Domain, QStringLiteral("CORP"));

    // The line as older snapshots hold it.
    NewModel();
    const QString old = FolderSnapshotTest(QStringLiteral("C:\\OldSites"));
    WriteLinesSnapshotTest(
        old + QStringLiteral("\\LinkInfo.Txt"),
        {QStringLiteral("ADSPath \tGPLink\tGPOptions\tDomain"), QStringLiteral("[Domain]\t\t 0\t 0\tCORP"),
         QStringLiteral("[[Site] Berlin]\t[LDAP://cn=x;0]\t 0\t 0\tCORP")});
    LoadSnapshotFolder(0, old);
    ASSERT_EQ(NumOU[0], 2);
    // The older line has no DN, yet the entry is still a site, so this is told from the first
    // column. With no DN to use, the path is that column as it stands, with both pairs of
    // brackets.
    EXPECT_TRUE(OU[2].Special);
    EXPECT_EQ(OU[2].name, QStringLiteral("[Site] Berlin"));
    EXPECT_EQ(OU[2].ADsPath, QStringLiteral("[[Site] Berlin]"));
    EXPECT_EQ(OU[2].Domain, QStringLiteral("CORP"));
}

// A snapshot of data set 1 stores parents relative to its own start, so it
// builds the same tree in either data set.
TEST(Snapshot, ParentsAreRelativeToTheDataSet) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Tree"));
    WriteLinesSnapshotTest(
        folder + QStringLiteral("\\LinkInfo.Txt"),
        {QStringLiteral("ADSPath \tGPLink\tGPOptions\tDomain"), QStringLiteral("[Domain]\t\t 0\t 0\tCORP"),
         QStringLiteral("x/OU=A\t\t 0\t 1\tCORP"), QStringLiteral("x/OU=B,OU=A\t\t 0\t 2\tCORP"),
         QStringLiteral("x/OU=C,OU=B,OU=A\t\t 1\t 3\tCORP"), QStringLiteral("x/OU=D,OU=A\t\t 0\t 0\tCORP")});
    LoadSnapshotFolder(0, folder);
    LoadSnapshotFolder(1, folder);
    ASSERT_EQ(FirstOU[1], 5);
    for (qint32 i = 1; i <= 5; ++i) {
        const qint32 p0 = OU[size_t(i)].Parent;
        const qint32 p1 = OU[size_t(5 + i)].Parent;
        // In memory a parent is an index into the whole list, so the reader adds the start of the
        // data set. Entry 9 has parent 8, and 8 - 5 is 3, the parent of entry 4. A parent of 0
        // means none and must not be shifted, hence the separate case.
        EXPECT_EQ(p1 == 0 ? 0 : p1 - 5, p0) << i;
    }
    EXPECT_EQ(OU[4].Parent, 3);
    EXPECT_EQ(OU[5].Parent, 0);
}

// ---- The per-GPO settings cache ----

TEST(GpoCache, FileNamesTakeOnlyWellFormedGuids) {
    const QString work = QStringLiteral("C:\\Temp\\Varnek\\");
    EXPECT_EQ(GpoCacheFileName(work, QStringLiteral("CORP"), G1SnapshotTest),
              work + QStringLiteral("CORP-") + G1SnapshotTest + QStringLiteral(".TXT"));
    // Each bad GUID misses by one rule: path parts in braces, no braces, a G that is no hex digit,
    // a dash in the wrong place with the length still right, nothing at all, and text after the
    // closing brace. The result is empty, so a name that could lead out of the work folder is not
    // built.
    for (const QString& bad : {QStringLiteral("{..\\..\\x}"), QStringLiteral("31B2F340-016D-11D2-945F-00C04FB984F9"),
                               QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984FG}"),
                               QStringLiteral("{31B2F340016D-11D2-945F-00C04FB984F9-}"), QString(),
                               QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}\\x")})
        EXPECT_EQ(GpoCacheFileName(work, QStringLiteral("CORP"), bad), QString()) << bad.toStdString();
    // The domain becomes part of the file name as well, so it may not hold a path separator, a
    // colon or a wildcard.
    for (const QString& bad :
         {QStringLiteral("..\\CORP"), QStringLiteral("a/b"), QStringLiteral("C:"), QStringLiteral("*")})
        EXPECT_EQ(GpoCacheFileName(work, bad, G1SnapshotTest), QString()) << bad.toStdString();
}

TEST(GpoCache, EveryCharacterComesBack) {
    // Slot 0 is a blank entry, as in the model's lists, so the rows begin at 1. The reader gives
    // back a list of the same shape, which is why the sizes can be compared directly.
    std::vector<SettingEntry> rows(1);
    // The texts hold what the escapes must keep apart: a real line break next to the letters %0A,
    // a lone % and a %25. The value also has ø and ù, which a snapshot would turn into line
    // breaks; the cache escapes breaks with % and so keeps both letters.
    rows.push_back(Row(0, 8, QStringLiteral("Software\\%Path%\tx"), QStringLiteral("N\r\n%0A"),
                       QStringLiteral("line1\r\nline2\rø ù \t%25 %"), 0, QStringLiteral("REG_MULTI_SZ")));
    rows.push_back(Row(1, 21, QStringLiteral("Drive Maps"), QStringLiteral("Ω"), QString(), 3, QString()));
    const QString file = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Varnek")) + QStringLiteral("\\CORP-") +
                         G1SnapshotTest + QStringLiteral(".TXT");
    ASSERT_TRUE(WriteGpoCacheFile(file, true, 65539, rows));
    EXPECT_EQ(FileLines(file)[0], QStringLiteral("Version =  65539"));
    QString first;
    std::vector<SettingEntry> back;
    ASSERT_TRUE(ReadGpoCacheFile(file, first, back));
    EXPECT_EQ(first, QStringLiteral("Version =  65539"));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(back[i] == rows[i]) << i << " " << back[i].Value.toStdString();

    // With false the given number is not written: the line says Version = 0, with one blank, while
    // a real version has two, the second being the place for its sign. A caller can thus tell the
    // two by the first line.
    ASSERT_TRUE(WriteGpoCacheFile(file, false, 65539, rows));
    ASSERT_TRUE(ReadGpoCacheFile(file, first, back));
    EXPECT_EQ(first, QStringLiteral("Version = 0"));
    EXPECT_FALSE(ReadGpoCacheFile(file + QStringLiteral(".missing"), first, back));
    // A file that cannot be read still resets the list to its blank slot 0. Rows of the read
    // before it do not stay behind.
    EXPECT_EQ(back.size(), 1u);
}

// The bytes on disk: the system code page with the escapes, or UTF-8 with
// its mark when one character has no byte in the code page.
TEST(GpoCache, TheFileIsInTheCodePageUnlessACharacterIsNotInIt) {
    // One text to write and the exact line it must become. The fields of the line are key,
    // extension, side, class, type, name and value. Extension and side come in the opposite order
    // to a snapshot's block heading.
    struct Case {
        const char* name;
        QString key, value;
        qint32 cls;
        QByteArray rowBytes;  // the row's line
        bool utf8;
    };
    // The euro sign has byte 80 in Windows-1252, so the character U+0080 has none left and forces
    // UTF-8, while U+0081 is written as byte 81. In the UTF-8 cases the % is still escaped, so the
    // escapes do not depend on the encoding.
    const Case cases[] = {
        {"code page", QStringLiteral("K\\\u20AC\u00F8"), QStringLiteral("a\tb%\r\n\u0081\u00FF"), 2,
         "K\\\x80\xF8\t 8\t 0\t 2\tREG_SZ\tN\ta%09b%25%0D%0A\x81\xFF", false},
        {"a negative class", QStringLiteral("K"), QStringLiteral("v"), -5, "K\t 8\t 0\t-5\tREG_SZ\tN\tv", false},
        {"a character outside it", QStringLiteral("K\u00F8"), QStringLiteral("\u03A9%"), 2,
         "K\xC3\xB8\t 8\t 0\t 2\tREG_SZ\tN\t\xCE\xA9%25", true},
        {"a C1 character without a byte", QStringLiteral("K"), QStringLiteral("\u0080"), 2,
         "K\t 8\t 0\t 2\tREG_SZ\tN\t\xC2\x80", true},
    };
    const QString file = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Bytes")) + QStringLiteral("\\CORP-") +
                         G1SnapshotTest + QStringLiteral(".TXT");
    for (const Case& c : cases) {
        std::vector<SettingEntry> rows(1);
        rows.push_back(Row(0, 8, c.key, QStringLiteral("N"), c.value));
        rows.back().Class = c.cls;
        ASSERT_TRUE(WriteGpoCacheFile(file, true, 3, rows)) << c.name;
        // The last line gives the number of rows without the blank slot 0, so one row pushed
        // behind it makes Rows = 1. The mark stands only in front of the first line.
        const QByteArray expected =
            QByteArray(c.utf8 ? "\xEF\xBB\xBF" : "") + "Version =  3\r\n" + c.rowBytes + "\r\nRows = 1\r\n";
        EXPECT_EQ(FileBytes(file), expected) << c.name;
    }
}

// Long ASCII runs are written several characters at a time: a character to
// escape or to map lands at every place of such a run and is still written
// as it alone would be.
TEST(GpoCache, ACharacterToEscapeIsFoundAtEveryPlaceOfALongRun) {
    // Besides the four characters that are escaped, the list has close neighbours that must not
    // be: & is the code after %, and 1F and the blank lie on both sides of the limit for control
    // characters. 7F is the last ASCII code, and é and the euro sign are mapped to one byte each.
    struct Special {
        QChar c;
        QByteArray bytes;
    } specials[] = {{QChar(u'%'), "%25"},  {QChar(u'\t'), "%09"},   {QChar(u'\n'), "%0A"}, {QChar(u'\r'), "%0D"},
                    {QChar(0x01), "\x01"}, {QChar(0x1F), "\x1F"},   {QChar(u' '), " "},    {QChar(0x7F), "\x7F"},
                    {QChar(0xE9), "\xE9"}, {QChar(0x20AC), "\x80"}, {QChar(u'&'), "&"}};
    const QString file = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Runs")) + QStringLiteral("\\CORP-") +
                         G1SnapshotTest + QStringLiteral(".TXT");
    for (const Special& sp : specials) {
        // Eleven letters give eleven places, so the special character comes first, last and at
        // each place between. The expected bytes are the letters before it, its own bytes, and the
        // letters after it.
        for (int at = 0; at < 11; ++at) {
            QString value = QStringLiteral("abcdefghijk");
            value[at] = sp.c;
            QByteArray expected = QByteArray("abcdefghijk").left(at) + sp.bytes + QByteArray("abcdefghijk").mid(at + 1);
            std::vector<SettingEntry> rows(1);
            rows.push_back(Row(0, 8, QStringLiteral("K"), QStringLiteral("N"), value));
            ASSERT_TRUE(WriteGpoCacheFile(file, true, 3, rows));
            EXPECT_EQ(FileBytes(file), "Version =  3\r\nK\t 8\t 0\t 0\tREG_SZ\tN\t" + expected + "\r\nRows = 1\r\n")
                << int(sp.c.unicode()) << " at " << at;
        }
    }
}

// Texts of every length up to a few blocks, plain or with one character to
// escape or map at any place, and a second one after it: each character is
// written as it alone would be, whatever block or overlap it falls in.
TEST(GpoCache, TextsOfEveryLengthAreWrittenWhole) {
    struct Special {
        QChar c;
        QByteArray bytes;
    } specials[] = {{QChar(u'%'), "%25"}, {QChar(u'\n'), "%0A"}, {QChar(0xE9), "\xE9"}, {QChar(0x7F), "\x7F"}};
    const QString file = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Lengths")) + QStringLiteral("\\CORP-") +
                         G1SnapshotTest + QStringLiteral(".TXT");
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz";
    for (int length = 0; length <= 26; ++length) {
        // at == length: no special character at all.
        for (int at = 0; at <= length; ++at) {
            for (const Special& sp : specials) {
                // The second character is either one that grows to three bytes or one that is
                // mapped to a single byte. Both follow each kind of first character, since a wrong
                // step after the first would show at the second.
                for (const Special& second : {specials[0], specials[2]}) {
                    QString value = QString::fromLatin1(letters.left(length));
                    QByteArray expected = letters.left(length);
                    if (at < length) {
                        value[at] = sp.c;
                        expected = letters.left(at) + sp.bytes + letters.mid(at + 1, length - at - 1);
                        // The second one some units on, where there is room.
                        const int later = at + 5;
                        if (later < length) {
                            value[later] = second.c;
                            // For length 10 and place 2 this is ab, the first special, the four
                            // letters defg, the second special at place 7, and then ij. The
                            // letters c and h are the two replaced.
                            expected = letters.left(at) + sp.bytes + letters.mid(at + 1, 4) + second.bytes +
                                       letters.mid(later + 1, length - later - 1);
                        }
                    }
                    std::vector<SettingEntry> rows(1);
                    // The same text goes into key, name and value, so one write checks it at three
                    // different places of the line. It also shows that the key is escaped just
                    // like the value.
                    rows.push_back(Row(0, 8, value, value, value));
                    ASSERT_TRUE(WriteGpoCacheFile(file, true, 3, rows));
                    EXPECT_EQ(FileBytes(file), "Version =  3\r\n" + expected + "\t 8\t 0\t 0\tREG_SZ\t" + expected +
                                                   "\t" + expected + "\r\nRows = 1\r\n")
                        << "length " << length << " at " << at << " " << int(sp.c.unicode());
                }
            }
        }
    }
}

// Long texts hold characters of every kind at any place of any block: those
// the code page holds as their own value (U+00A0 to U+00FF), as another byte
// (U+0178), not at all (C1 controls, U+0100 and above, surrogates), and a
// mix of separators as Preferences rows carry them. Each comes out as it
// alone would, and one without a byte turns the whole file into UTF-8.
TEST(GpoCache, LongTextsWithCharactersOfEveryKindAreWrittenWhole) {
    // 7FFF and 8000 lie on the two sides of the sign bit of a 16-bit unit, where a signed
    // comparison would go the wrong way. The NUL is given as an array of length 1, because as a
    // plain literal it would be empty, and empty stands for a character without a byte.
    struct Special {
        char16_t c;
        QByteArray bytes;  // empty: no byte in the code page
    } specials[] = {
        {0x00A0, "\xA0"}, {0x00FE, "\xFE"}, {0x00FF, "\xFF"}, {0x0178, "\x9F"}, {0x0080, ""},
        {0x009F, ""},     {0x0100, ""},     {0x01FF, ""},     {0x7FFF, ""},     {0x8000, ""},
        {0xD800, ""},     {0xFFFF, ""},     {u'%', "%25"},    {0x001F, "\x1F"}, {0x0000, QByteArray(1, '\0')}};
    const QString file = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Long")) + QStringLiteral("\\CORP-") +
                         G1SnapshotTest + QStringLiteral(".TXT");
    QByteArray letters;
    for (int i = 0; i < 80; ++i) letters += char('a' + i % 26);
    // The lengths lie at, just below and just above multiples of 16, so a text ends exactly with a
    // block or leaves a short rest.
    for (const int length : {16, 17, 23, 31, 32, 33, 47, 48, 63, 80}) {
        // Tries every place up to 20 and then each seventh, such as 27 and 34. This keeps the
        // number of files written within bounds while still reaching the later blocks.
        for (int at = 0; at < length; at += (at < 20 ? 1 : 7)) {
            for (const Special& sp : specials) {
                // The separators of a Preferences row stand before and after.
                QString value = QString::fromLatin1(letters.left(length));
                QByteArray expected = letters.left(length);
                value[at] = QChar(sp.c);
                // Wraps round, so the separator comes before the special character as well as
                // after it: with length 16, place 0 gives 9, while place 10 gives 19 % 16 = 3.
                const int separator = (at + 9) % length;
                if (separator != at) {
                    value[separator] = QChar(0xFE);
                    expected[separator] = '\xFE';
                }
                const bool utf8 = sp.bytes.isEmpty();
                QByteArray text;
                if (utf8) {
                    // Here the expected text is Qt's own conversion of the whole value, separator
                    // included. A lone surrogate such as D800 is thus expected to come out as Qt
                    // writes it.
                    text = value.toUtf8();
                } else {
                    // The place is held by an @, which is not among the letters, so that the text
                    // keeps one byte per character until the end. Only then does the real sequence
                    // go in, which may be three bytes long, such as %25.
                    expected.replace(at, 1, "@");
                    text = expected;
                    text.replace(text.indexOf('@'), 1, sp.bytes);
                }
                std::vector<SettingEntry> rows(1);
                rows.push_back(Row(0, 8, QStringLiteral("Key"), QStringLiteral("N"), value));
                ASSERT_TRUE(WriteGpoCacheFile(file, true, 3, rows));
                EXPECT_EQ(FileBytes(file), QByteArray(utf8 ? "\xEF\xBB\xBF" : "") +
                                               "Version =  3\r\nKey\t 8\t 0\t 0\tREG_SZ\tN\t" + text +
                                               "\r\nRows = 1\r\n")
                    << "length " << length << " at " << at << " U+" << std::hex << int(sp.c);
            }
        }
    }
}

// A new cache takes the old one's place by a rename: a reader that opened the
// old file still reads it whole, the name gives the whole new file, and no
// temporary file stays in the folder.
TEST(GpoCache, ANewCacheReplacesTheOldWholeAndLeavesNoTemporaryFile) {
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Temp\\Swap"));
    const QString file = folder + QStringLiteral("\\CORP-") + G1SnapshotTest + QStringLiteral(".TXT");
    std::vector<SettingEntry> oldRows(1), newRows(1);
    for (int i = 0; i < 2000; ++i)
        oldRows.push_back(
            Row(0, 8, QStringLiteral("Software\\Old"), QStringLiteral("N%1").arg(i), QStringLiteral("o")));
    newRows.push_back(Row(1, 21, QStringLiteral("Drive Maps"), QStringLiteral("New"), QStringLiteral("n")));
    ASSERT_TRUE(WriteGpoCacheFile(file, true, 7, oldRows));
    const QByteArray oldBytes = FileBytes(file);

    // On Linux an open file stays tied to its data, not to its name. If the new cache were written
    // into the old file, this reader would see the new or cut-off text; since the name is moved to
    // a new file, it reads all of the old one.
    QFile reader(ToLinuxPath(file));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(WriteGpoCacheFile(file, true, 8, newRows));
    EXPECT_EQ(reader.readAll(), oldBytes);
    // No class was given for the new row, and it comes out as 1, the same as its side; rows of
    // side 0 above come out with 0.
    EXPECT_EQ(FileLines(file),
              QStringList({QStringLiteral("Version =  8"), QStringLiteral("Drive Maps\t 21\t 1\t 1\tREG_SZ\tNew\tn"),
                           QStringLiteral("Rows = 1")}));
    // Hidden files are included, so a temporary file would be seen even if its name began with a
    // dot.
    EXPECT_EQ(QFileInfo(ToLinuxPath(file)).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("CORP-") + G1SnapshotTest + QStringLiteral(".TXT")}));
}

// Every row read back goes through the readers' security translation.
TEST(Snapshot, RowsReadBackPassThroughTheSecurityTranslation) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Sec"));
    WriteLinesSnapshotTest(folder + QStringLiteral("\\Settings.Txt"),
                           {QStringLiteral("[CORP\t") + G1SnapshotTest, QStringLiteral("Extension Type = 0- 4"),
                            QStringLiteral("System Access\t 2\tMinimumPasswordAge\t\t 1"),
                            QStringLiteral("Extension Type = 0- 8"), QStringLiteral("Software\\X\t 0\tN\tREG_SZ\tv")});
    std::vector<short> seen;
    // Stands in for the security reader. It gets each row's extension and may change key, name and
    // value in place, so the loader has to call it before the row is stored. It is called for
    // extension 8 too, where it leaves the row alone; choosing by extension is up to the hook.
    ReaderCalls.TranslateSecuritySetting = [&](short ext, QString& key, QString& name, QString& value) {
        seen.push_back(ext);
        if (ext == 4) {
            key = QStringLiteral("Password Policy");
            name = QStringLiteral("Minimum password age");
            value = QStringLiteral("1 days");
        }
    };
    LoadSnapshotFolder(0, folder);
    // The order shows one call for each row, in the order of the file. The block headings lead to
    // no call.
    EXPECT_EQ(seen, (std::vector<short>{4, 8}));
    ASSERT_EQ(NumSettings[0], 2);
    EXPECT_EQ(Settings[1].KeyPath, QStringLiteral("Password Policy"));
    EXPECT_EQ(Settings[1].Name, QStringLiteral("Minimum password age"));
    EXPECT_EQ(Settings[1].Value, QStringLiteral("1 days"));
    EXPECT_EQ(Settings[2].Value, QStringLiteral("v"));
}

TEST(Snapshot, GptVersionsWithALargeUserPartReadBack) {
    NewModel();
    MoveOtherDataSetToFront(0);
    GpoSpec a;
    a.guid = G1SnapshotTest;
    a.name = QStringLiteral("Many user changes");
    // User version 40,000: above the signed 32-bit range.
    a.version = qint32((40000u << 16) | 7u);
    // The same 32 bits as the version above, which reads as -1673527289 when signed and as
    // 2621440007 when not. The revision has to stay unsigned in the file and after loading, or it
    // would no longer match.
    a.revision = (40000u << 16) | 7u;
    AddGpo(a);
    SetDataSetCounts(0);
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Snap\\Big"));
    ASSERT_TRUE(SaveSnapshot(folder + QLatin1Char('\\'), 0).AllSaved());
    // Looks for the number with its TABs on both sides, so it must be a whole field and not a part
    // of another.
    EXPECT_TRUE(FileLines(folder + QStringLiteral("\\GPOInfo.TXT"))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("\t 2621440007\t")));

    NewModel();
    LoadSnapshotFolder(0, folder);
    ASSERT_EQ(NumGPO[0], 1);
    EXPECT_EQ(GPOs[1].RevisionNumber, (40000u << 16) | 7u);
    // The directory's signed number and the file's unsigned one agree.
    const std::vector<GpoFinding> findings = AnalyseGpoFindings(0);
    // This GPO has no settings and no link, so other findings may be there. The comparison of the
    // two versions is what must not report anything.
    for (const GpoFinding& f : findings) EXPECT_NE(f.Comment, QStringLiteral("Version Mismatch"));
}

// A damaged Settings.Txt of hundreds of bad lines: one box, the rest listed,
// then one box with the count.
TEST(Snapshot, HundredsOfBadLinesRaiseOneBoxAndACount) {
    NewModel();
    const QString folder = FolderSnapshotTest(QStringLiteral("C:\\Damaged"));
    QStringList lines{QStringLiteral("[CORP\t") + G1SnapshotTest};
    // The numbers run from 100 to 499, all out of range and each different, so box and list can be
    // told apart by their number: 100 is the one shown, and 101 to 499 are the 399 listed.
    for (int i = 0; i < 400; ++i) lines << QStringLiteral("Extension Type = 0- %1").arg(100 + i);
    WriteLinesSnapshotTest(folder + QStringLiteral("\\Settings.Txt"), lines);
    // Accepts boxes without a queued answer, so a flood of them would not stop the load halfway.
    // The count of 2 below is then what decides.
    testworld::Ui().SetLenientMsgBoxes(true);
    QStringList listed;
    LoadWindowRecorder window;
    window.OnError = [&](const QString& comment, const QString&, const QString&) { listed << comment; };
    LoadSnapshotFolder(0, folder);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("Invalid ExtType Value:- 100"));
    EXPECT_EQ(boxes[1], QStringLiteral("399 further problems in '") + folder +
                            QStringLiteral("\\Settings.Txt' are listed in the load errors."));
    ASSERT_EQ(listed.size(), 399);
    EXPECT_EQ(listed.last(), QStringLiteral("Invalid ExtType Value:- 499"));
}

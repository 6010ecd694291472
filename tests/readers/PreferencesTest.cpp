// The Preferences reader on fixture files of the common item kinds, with a
// small property table of its own so the expected columns are fixed here.
#include "readers/Preferences.h"

#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include "LoadWindowRecorder.h"
#include "TestWorld.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {
using Columns = std::vector<std::pair<QString, QString>>;

// The policy folder in its Windows spelling. PrefPath builds file names below it and ToLinuxPath
// decides where they lie on the disk of the test run, so the writing side and the reader must use
// the same mapping.
const QString GpoFolderPreferencesTest = QStringLiteral("C:\\Pol\\{31B2F340-016D-11D2-945F-00C04FB984F9}");

// Adds one row straight to the table in memory, without a table file. The name and the value keys
// are stored in upper case and the texts as given, so an action written as "u" still finds the key
// U and shows Update. The optional arguments keep the field order of the table file: visibility,
// grey conditions, divisor, kind, value pairs.
void RowPreferencesTest(int section, const char* name, const char* text, int visibility = 0, const char* grey = "",
                        double divisor = 0, int kind = 0,
                        std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    PropertyFormatEntry e;
    e.Name = QString::fromUtf8(name).toUpper();
    e.Text = QString::fromUtf8(text);
    e.Visibility = visibility;
    e.GreyConditions = QString::fromUtf8(grey);
    e.Divisor = divisor;
    e.Kind = kind;
    for (const auto& [key, shown] : values) {
        // Keys and texts are parallel lists, matched by position, so the two are pushed together.
        e.Values.push_back(QString::fromUtf8(key).toUpper());
        e.Texts.push_back(QString::fromUtf8(shown));
    }
    // Section 0 is this helper's sign for a row common to all kinds. The row is copied into each
    // section, section 0 included, so a look-up by section finds it there.
    if (section == 0) {
        for (int s = 0; s < PropertySectionCount; ++s) AddPropertyFormat(s, e);
    } else {
        AddPropertyFormat(section, e);
    }
}

void LoadTestTable() {
    // Rows and counts are kept in separate arrays and have to be emptied together, since a count
    // left standing would speak of rows that are gone. Rows the reader added for unknown names in
    // an earlier test go as well.
    for (int s = 0; s < PropertySectionCount; ++s) {
        PropertyFormats[size_t(s)].clear();
        PropertyFormatCounts[size_t(s)] = 0;
    }
    // yesNo names both states. yesOnly turns 0 into an empty text, and an empty value gives no
    // column, so a readOnly of 0 leaves no trace while a persistent of 0 reads No under Reconnect.
    const std::initializer_list<std::pair<const char*, const char*>> yesNo = {{"1", "Yes"}, {"0", "No"}};
    const std::initializer_list<std::pair<const char*, const char*>> yesOnly = {{"1", "Yes"}, {"0", ""}};
    for (const char* hidden : {"CLSID", "UID", "IMAGE", "STATUS"}) RowPreferencesTest(0, hidden, "", -1);
    RowPreferencesTest(0, "changed", "Change Date");
    RowPreferencesTest(0, "disabled", "Disabled", 0, "", 0, 0, yesNo);
    RowPreferencesTest(0, "bypassErrors", "Bypass Errors", 0, "", 0, 0, yesNo);
    RowPreferencesTest(0, "userContext", "User CONTEXT", 0, "", 0, 0, yesNo);
    RowPreferencesTest(0, "removePolicy", "Remove Policy", 0, "", 0, 0, yesNo);
    RowPreferencesTest(0, "action", "Action", 0, "", 0, 0,
                       {{"C", "Create"}, {"R", "Replace"}, {"U", "Update"}, {"D", "Delete"}});
    // Hides the name in section 1 alone. Other sections decide for themselves: 41 shows it as
    // Name, and one without a row for it, such as 20, gets a derived column.
    RowPreferencesTest(1, "name", "", -1);
    // Drive maps.
    RowPreferencesTest(24, "thisDrive", "This drive", 0, "", 0, 0, {{"NOCHANGE", "No change"}, {"SHOW", "Show"}});
    RowPreferencesTest(24, "userName", "Connect as");
    // The row hides the attribute's value, yet the tests expect a Password column. It holds the
    // constant PasswordSetText and tells only that something was there; the other cpassword rows
    // work the same way.
    RowPreferencesTest(24, "cpassword", "Password", -1);
    RowPreferencesTest(24, "path", "Location");
    // DELACTION blanks the property when the action of the item is D. Label and reconnect
    // therefore vanish from a drive that is to be deleted, while its location and letter stay.
    RowPreferencesTest(24, "label", "Label as", 0, "DELACTION");
    RowPreferencesTest(24, "persistent", "Reconnect", 0, "DELACTION", 0, 0, yesNo);
    RowPreferencesTest(24, "useLetter", "", -1);
    RowPreferencesTest(24, "letter", "Drive letter");
    // Local groups and users.
    RowPreferencesTest(7, "groupName", "Group name");
    RowPreferencesTest(7, "newName", "Rename to");
    RowPreferencesTest(7, "description", "Description");
    RowPreferencesTest(7, "deleteAllUsers", "Delete all member users", 0, "", 0, 0, yesNo);
    RowPreferencesTest(7, "deleteAllGroups", "Delete all member groups", 0, "", 0, 0, yesNo);
    RowPreferencesTest(7, "groupSid", "Group SID");
    RowPreferencesTest(41, "name", "Name");
    RowPreferencesTest(41, "sid", "SID");
    RowPreferencesTest(8, "userName", "User name");
    RowPreferencesTest(8, "cpassword", "Password", -1);
    RowPreferencesTest(8, "description", "Description");
    // Registry.
    RowPreferencesTest(10, "hive", "Hive");
    RowPreferencesTest(10, "key", "Key path");
    RowPreferencesTest(10, "name", "Value name");
    RowPreferencesTest(10, "type", "Value type");
    RowPreferencesTest(10, "value", "Value data");
    RowPreferencesTest(10, "default", "Default value", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(10, "displayDecimal", "", -1);
    // Scheduled tasks.
    RowPreferencesTest(20, "appName", "Run");
    RowPreferencesTest(20, "args", "Arguments");
    RowPreferencesTest(20, "comment", "Comments");
    RowPreferencesTest(20, "enabled", "Enabled", 0, "", 0, 0, yesNo);
    RowPreferencesTest(20, "runAs", "Run as");
    RowPreferencesTest(20, "cpassword", "Password", -1);
    // The divisor turns the stored number into the unit named in the text: 7200000 / 60000 = 120.
    RowPreferencesTest(20, "maxRunTime", "Stop task after (minutes)", 0, "", 60000);
    // Files and printers.
    RowPreferencesTest(6, "fromPath", "Source file(s)");
    RowPreferencesTest(6, "targetPath", "Destination File");
    RowPreferencesTest(6, "readOnly", "Read-only", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(6, "archive", "Archive", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(14, "ipAddress", "IP address");
    // An XML attribute name cannot hold a blank, so no attribute of a file matches this row
    // directly. It serves the column that a port printer found by DNS shows where others show IP
    // address.
    RowPreferencesTest(14, "DNS name", "DNS name");
    RowPreferencesTest(14, "useDNS", "", -1);
    RowPreferencesTest(14, "localName", "Local name");
    RowPreferencesTest(14, "cpassword", "Password", -1);
    // Services, shortcuts, environment variables, data sources.
    RowPreferencesTest(9, "startupType", "Startup", 0, "", 0, 0,
                       {{"DISABLED", "Disabled"}, {"AUTOMATIC", "Automatic"}});
    RowPreferencesTest(9, "serviceName", "Service name");
    RowPreferencesTest(9, "serviceAction", "Service action", 0, "", 0, 0,
                       {{"STOP", "Stop service"}, {"START", "Start service"}});
    RowPreferencesTest(9, "timeout", "Wait timeout if service is locked (seconds)");
    RowPreferencesTest(9, "accountName", "Log on as");
    RowPreferencesTest(9, "cpassword", "Password", -1);
    RowPreferencesTest(9, "firstFailure", "First failure", 0, "", 0, 0, {{"RESTART", "Restart the Service"}});
    for (const char* hidden : {"pidl", "iconIndex"}) RowPreferencesTest(15, hidden, "", -1);
    RowPreferencesTest(15, "targetType", "Target type", 0, "", 0, 0,
                       {{"URL", "URL"}, {"FILESYSTEM", "File System Object"}});
    RowPreferencesTest(15, "shortcutKey", "Shortcut key", 0, "", 0, 0, {{"0", ""}});
    RowPreferencesTest(15, "targetPath", "Target path");
    RowPreferencesTest(15, "shortcutPath", "Location");
    RowPreferencesTest(5, "name", "Name");
    RowPreferencesTest(5, "value", "Value");
    RowPreferencesTest(5, "user", "User variable", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(5, "partial", "Partial", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(3, "userDSN", "User data source", 0, "", 0, 0, yesOnly);
    RowPreferencesTest(3, "dsn", "Data source name");
    RowPreferencesTest(3, "driver", "Driver");
    RowPreferencesTest(3, "username", "User name");
    RowPreferencesTest(3, "cpassword", "Password", -1);
    RowPreferencesTest(43, "name", "Name");
    RowPreferencesTest(43, "value", "Value");
    // Internet settings registry entries.
    RowPreferencesTest(38, "HomePage", "Home page");
    // The words stand in the field where other rows carry grey conditions, yet they do not blank
    // this property: the Internet settings test expects it with the value 1024.
    RowPreferencesTest(38, "CacheSize", "Disk space to use (MB)", 0, "CONVERTDWORD|_MB");
    RowPreferencesTest(38, "SecretId", "Secret", -1);
    // Columns of this kind carry a zone in front. Value 3 in zone 2 comes out as Zone(2)-Run
    // ActiveX controls with the text Disable, so the value pairs still apply.
    RowPreferencesTest(38, "RunActiveX", "Run ActiveX controls", 0, "", 0, 1,
                       {{"0", "Enable"}, {"1", "Prompt"}, {"3", "Disable"}});
    // An entry of kind 5 is spread over several columns, one for each protocol, with Yes or No.
    // The text given here is not a column name in any expected list.
    RowPreferencesTest(38, "SecureProtocols", "Secure protocols", 0, "", 0, 5);
    // Entries of kind 3 are gathered and turned into summary columns whose names come from the
    // reader. That is why the texts Use proxy, Proxy servers and Proxy exceptions appear in none
    // of the expected lists.
    RowPreferencesTest(38, "UseProxyServer", "Use proxy", 0, "", 0, 3, yesNo);
    RowPreferencesTest(38, "ProxyServerAndPort", "Proxy servers", 0, "", 0, 3);
    RowPreferencesTest(38, "ProxyOverride", "Proxy exceptions", 0, "", 0, 3);
    for (const char* plain : {"EnableAutoDial", "NoNetAutoDial", "FormatWithStyleSheet", "StyleSheet"})
        RowPreferencesTest(38, plain, plain, 0, "", 0, 3);
    // The expected column is called Enable tabbed browsing and not by this text, so this entry too
    // is taken up by the summary although its kind is 0.
    RowPreferencesTest(38, "EnableTabbedBrowsing", "Tabbed browsing", 0, "", 0, 0, yesNo);
    // The five pop-up entries are judged together. If their values form a known filter level, one
    // column names it; otherwise each entry gets a column of its own.
    for (const char* popup :
         {"POPUPAllowHTTPS", "POPUPBLOCKControls", "POPUPBLOCKUSERINIT", "POPUPUseHooks", "POPUPUSETIMERMETHOD"})
        RowPreferencesTest(38, popup, popup, 0, "", 0, 2, yesNo);
}

QString LinuxPathOf(const QString& windowsPath) { return ToLinuxPath(windowsPath); }

// The Windows path of a Preferences file of the test GPO.
QString PrefPath(const QString& kind, const QString& side) {
    // The kind names both the folder and the file, so Drives on the Machine side ends in
    // \Machine\Preferences\Drives\Drives.xml. The side in the path is also what the rows' UserMach
    // follows: 0 for Machine, 1 for User.
    return GpoFolderPreferencesTest + QStringLiteral("\\") + side + QStringLiteral("\\Preferences\\") + kind +
           QStringLiteral("\\") + kind + QStringLiteral(".xml");
}

// Runs the whole reader on the given bytes and returns copies of the rows it added. The kind only
// picks the place of the file; what is read depends on the elements inside, so a test may store
// scheduled tasks under Drives and still get task rows.
std::vector<SettingEntry> ReadBytes(const QString& kind, const QByteArray& bytes,
                                    const QString& side = QStringLiteral("Machine")) {
    const QString path = PrefPath(kind, side);
    testworld::WriteFile(LinuxPathOf(path), bytes);
    // The list starts again with just its filler in slot 0, because settings are numbered from 1.
    // Without the reset, the rows of an earlier read would be returned too.
    NewSettings.assign(1, SettingEntry());
    // The 1 is the number of the policy the rows belong to, and it comes back as GPOSource.
    ProcessPreferences(path, 1);
    return {NewSettings.begin() + 1, NewSettings.end()};
}

std::vector<SettingEntry> ReadFixture(const QString& kind, const QString& side = QStringLiteral("Machine")) {
    QFile f(testworld::Fixture(QStringLiteral("preferences/") + kind + QStringLiteral(".xml")));
    // A fatal assertion cannot be used in a function that returns a value. If the file does not
    // open, the reader gets no bytes and adds no rows, so the caller's check of the row count
    // fails as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << kind.toStdString();
    return ReadBytes(kind, f.readAll(), side);
}

// Splits a row into pairs of column name and value. Both lists end each entry with character 255
// and are matched by position, so they must have the same length; one stray 255 inside a value
// would shift every later column. That rule is checked here for each row a test looks at.
Columns ColumnsOf(const SettingEntry& row) {
    const QStringList names = SplitColumnList(row.Name);
    const QStringList values = SplitColumnList(row.Value);
    EXPECT_EQ(names.size(), values.size()) << row.Name.toStdString();
    EXPECT_TRUE(row.Name.isEmpty() || row.Name.endsWith(QChar(0xFF)));
    EXPECT_TRUE(row.Value.isEmpty() || row.Value.endsWith(QChar(0xFF)));
    Columns out;
    // Stops at the shorter list, so lists of different length are reported above but never read
    // past their end.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) out.emplace_back(names[i], values[i]);
    return out;
}

QString Q(const char* text) { return QString::fromUtf8(text); }

// Lets a test write its expected columns as plain literals, in the order in which the row must
// show them.
Columns C(std::initializer_list<std::pair<const char*, const char*>> list) {
    Columns out;
    for (const auto& [n, v] : list) out.emplace_back(Q(n), Q(v));
    return out;
}

// Compares column by column up to the longer list, with an empty pair standing in where one side
// has run out. A column too few or too many is thus reported by number and name, and the later
// ones are still compared. Numbers in the messages start at 1.
void ExpectColumns(const SettingEntry& row, const Columns& expected) {
    const Columns actual = ColumnsOf(row);
    const size_t n = std::max(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        const auto a = i < actual.size() ? actual[i] : std::pair<QString, QString>();
        const auto e = i < expected.size() ? expected[i] : std::pair<QString, QString>();
        EXPECT_EQ(a.first, e.first) << "column " << i + 1 << " of " << row.KeyPath.toStdString();
        EXPECT_EQ(a.second, e.second) << "column " << i + 1 << " (" << e.first.toStdString() << ") of "
                                      << row.KeyPath.toStdString();
    }
}

// Gives each test the small table, the extension number and one policy. All of these are globals,
// so the set-up is repeated for each test and not shared.
class PreferencesRead : public ::testing::Test {
protected:
    void SetUp() override {
        LoadTestTable();
        // The number itself does not matter; it has to be known here because rows carry it as
        // ExtInt, which the drive test compares with 21.
        PreferencesExt = 21;
        CurrentExt = PreferencesExt;
        // Policies are numbered from 1, so two entries make a filler and the one policy whose
        // number ReadBytes passes on.
        GPOs.assign(2, GPOEntry());
    }
};
}  // namespace

// Follows columns through a root, a named collection and an unnamed one inside it. The order tells
// how they are handed down: the first item after an opening root or collection carries that
// container's columns in front of its own, and later items carry them behind. So Disabled-Drive
// Maps leads the first row and comes after the item's own columns in the others.
TEST_F(PreferencesRead, DriveMapsWithCollectionsTargetingAndInheritedColumns) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("Drives"));
    ASSERT_EQ(rows.size(), 4u);
    for (const SettingEntry& row : rows) {
        EXPECT_EQ(row.Type, QStringLiteral("Preference"));
        // Machine or User does not show in Class, only in UserMach below it.
        EXPECT_EQ(row.Class, 3);
        EXPECT_EQ(row.UserMach, 0);
        EXPECT_EQ(row.ExtInt, 21);
        EXPECT_EQ(row.GPOSource, 1);
    }
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Drive Maps"));
    // Characters 254 and 255 of the file are gone, so the lists stay paired.
    ExpectColumns(rows[0], C({{"Disabled-Drive Maps", "Yes"},
                              {"Change Date", "2019-05-01 10:00:00"},
                              {"Bypass Errors", "Yes"},
                              {"User CONTEXT", "Yes"},
                              {"Action", "Update"},
                              {"This drive", "No change"},
                              {"Connect as", "CORP\\svc"},
                              {"Password", "(password set)"},
                              {"Location", "\\\\fs1\\home"},
                              {"Label as", "Home drive"},
                              {"Reconnect", "Yes"},
                              {"Drive letter", "H"},
                              {"Filter1", "AND [the NETBIOS computer name is PC7]"},
                              {"Filter2", "OR ["},
                              {"Filter3", "AND [the DNS computer name is not pc8.corp.example]"},
                              {"Filter4", "] IS FALSE"}}));

    // The path grows by the collection's name. The column of the collection is told from the
    // item's own by its prefix Disabled-\Office, and the collection's targeting says in its text
    // where it was inherited from, while targeting of the item itself is called Filter with a
    // number.
    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Drive Maps\\Office"));
    ExpectColumns(rows[1],
                  C({{"Disabled-\\Office", "Yes"},
                     {"Change Date", "2019-05-03 12:00:00"},
                     {"Action", "Create"},
                     {"Location", "\\\\fs1\\shared"},
                     {"Drive letter", "S"},
                     {"Reconnect", "No"},
                     {"Disabled-Drive Maps", "Yes"},
                     {"FilterCol1", "(Inherited from \\Office)AND [the NETBIOS computer name is not KIOSK1]"}}));

    // A collection without a name; a delete action greys label and reconnect.
    EXPECT_EQ(rows[2].KeyPath, QStringLiteral("Drive Maps\\Office\\Collection"));
    ExpectColumns(rows[2], C({{"Action", "Delete"},
                              {"Location", "\\\\fs1\\print"},
                              {"Drive letter", "P"},
                              {"Disabled-Drive Maps", "Yes"},
                              {"FilterCol1", "(Inherited from \\Office)AND [the NETBIOS computer name is not KIOSK1]"},
                              {"Disabled-\\Office", "Yes"}}));

    // After a collection the root's columns come last; an empty password shows nothing.
    EXPECT_EQ(rows[3].KeyPath, QStringLiteral("Drive Maps"));
    ExpectColumns(
        rows[3],
        C({{"Action", "Replace"}, {"Location", "\\\\fs2\\z"}, {"Drive letter", "Z"}, {"Disabled-Drive Maps", "Yes"}}));
}

// Reads the six kinds that hold passwords and searches both lists of each row. Names are searched
// too, because unknown properties become column names.
TEST_F(PreferencesRead, PasswordsNeverReachARow) {
    const char* secrets[] = {"j1Snm2Nu0FE5NeNFrm4aXfWkNKG", "RI990B9Fg9HoG7Jfz5Cpav", "c2LitvL8XIQxg4O0u1Sz", "AAAA",
                             "U2VydmljZVNlY3JldA",          "RGF0YVNvdXJjZVNlY3JldA"};
    // Counts the columns that say a password is set. Without the count, the test would also pass
    // if the reader skipped the password properties altogether.
    int shown = 0;
    for (const char* kind : {"Drives", "Groups", "ScheduledTasks", "Printers", "Services", "DataSources"}) {
        for (const SettingEntry& row : ReadFixture(Q(kind))) {
            for (const char* secret : secrets) {
                EXPECT_FALSE(row.Value.contains(Q(secret))) << kind;
                EXPECT_FALSE(row.Name.contains(Q(secret))) << kind;
            }
            for (const auto& [name, value] : ColumnsOf(row))
                if (value == PasswordSetText) ++shown;
        }
    }
    // One for each file: the second password-bearing drive is left empty and therefore adds
    // nothing.
    EXPECT_EQ(shown, 6);
}

// Reads the User side, so UserMach is 1. Members are numbered in file order, and each attribute of
// a member becomes a column of the group's row and not a row of its own.
TEST_F(PreferencesRead, GroupMembersAreNumberedAndUsersShowASetPassword) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("Groups"), QStringLiteral("User"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Local Groups"));
    EXPECT_EQ(rows[0].UserMach, 1);
    // Member actions stay ADD and REMOVE because the test table knows only the keys C, R, U and D,
    // and a value without a key is shown as written. The column still has its prefix since the
    // name action has a row in section 41.
    ExpectColumns(rows[0], C({{"Change Date", "2020-01-02 03:04:05"},
                              {"Action", "Update"},
                              {"Description", "Local admins"},
                              {"Delete all member users", "Yes"},
                              {"Delete all member groups", "No"},
                              {"Group SID", "S-1-5-32-544"},
                              {"Group name", "Administrators (built-in)"},
                              {"Member(1)-Name", "CORP\\Desktop Admins"},
                              {"Member(1)-Action", "ADD"},
                              {"Member(1)-SID", "S-1-5-21-1-2-3-1105"},
                              {"Member(2)-Name", "CORP\\Helpdesk"},
                              {"Member(2)-Action", "REMOVE"}}));
    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Local Users"));
    ExpectColumns(rows[1], C({{"Change Date", "2020-01-02 03:04:06"},
                              {"Action", "Update"},
                              {"User name", "localadmin"},
                              {"Password", "(password set)"},
                              {"Description", "Break glass"}}));
}

// Covers value data kept as a list of lines. The lines replace the value data and are joined with
// the mark {cr}, which keeps a value of several lines within one column.
TEST_F(PreferencesRead, RegistryValuesJoinTheirLinesAndCollectionsNameThePath) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("Registry"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Registry"));
    ExpectColumns(rows[0], C({{"Change Date", "2021-02-03 04:05:06"},
                              {"Action", "Update"},
                              {"Hive", "HKEY_LOCAL_MACHINE"},
                              {"Key path", "SOFTWARE\\Contoso"},
                              {"Value name", "Banner"},
                              {"Value type", "REG_MULTI_SZ"},
                              {"Value data", "one{cr}two{cr}three"}}));
    // A collection's name becomes part of the row's path, though it says nothing about the
    // registry key, which stays in its own columns.
    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Registry\\Contoso Keys"));
    ExpectColumns(rows[1], C({{"Action", "Create"},
                              {"Hive", "HKEY_CURRENT_USER"},
                              {"Key path", "Software\\Contoso\\App"},
                              {"Value name", "Level"},
                              {"Value type", "REG_DWORD"},
                              {"Value data", "00000005"}}));
    // An empty list empties the value data; without value data nothing changes.
    ExpectColumns(rows[2], C({{"Action", "Update"},
                              {"Hive", "HKEY_CURRENT_USER"},
                              {"Key path", "Software\\Contoso\\App"},
                              {"Value name", "List"},
                              {"Value type", "REG_MULTI_SZ"},
                              {"Value data", ""}}));
    ExpectColumns(rows[3], C({{"Action", "Update"},
                              {"Hive", "HKEY_CURRENT_USER"},
                              {"Key path", "Software\\Contoso\\App"},
                              {"Value name", "Lines"},
                              {"Value type", "REG_MULTI_SZ"}}));
}

// One task with five triggers gives a single row. Each trigger brings up to four columns here, all
// under its number, and its separate schedule attributes are folded into one sentence.
TEST_F(PreferencesRead, ScheduledTaskTriggersReadAsSchedules) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("ScheduledTasks"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Scheduled Tasks"));
    // Name has no row in section 20 of the test table, so the column is derived from the
    // attribute's spelling. The double blank in the daily text is part of what the reader writes
    // and has to be matched exactly.
    ExpectColumns(rows[0], C({{"Change Date", "2022-03-04 05:06:07"},
                              {"Action", "Update"},
                              {"Name", "Nightly backup"},
                              {"Run", "C:\\Tools\\backup.exe"},
                              {"Arguments", "/all"},
                              {"Comments", "Backs up"},
                              {"Enabled", "Yes"},
                              {"Run as", "CORP\\backup"},
                              {"Password", "(password set)"},
                              {"Stop task after (minutes)", "120"},
                              {"Trigger(1)-Start date", "14 Mar 2023"},
                              {"Trigger(1)-End date", "31 Dec 2024"},
                              {"Trigger(1)-Trigger task", "Daily  at 9:05(UTC)"},
                              {"Trigger(2)-Start date", "2 Jan 2023"},
                              {"Trigger(2)-Trigger task", "Every 2 weeks on Mon/Wed/Fri at 22:30(UTC)"},
                              {"Trigger(2)-Repeat Task", "Every 2 Hours for 600 Minutes"},
                              {"Trigger(3)-Start date", "1 Jan 2008"},
                              {"Trigger(3)-Trigger task", "Jan/Mar on day 15 of the month at 1:00(UTC)"},
                              {"Trigger(4)-Start date", "1 Jan 2008"},
                              {"Trigger(4)-Trigger task", "Every Month on the First Monday of the month at 1:00(UTC)"},
                              {"Trigger(5)-Trigger task", "At User Logon"}}));
}

// Pins the wording of each trigger type apart from the rest of a task.
TEST_F(PreferencesRead, TriggerSchedulesByKind) {
    struct Case {
        const char* attributes;
        const char* task;
    };
    // Days and months are bit sets. 127 is 1+2+4+8+16+32+64, all seven days, and reads Every day;
    // 4095 has twelve bits set and reads Every Month. An interval of 1 is left unspoken, days of 0
    // name no day, and minutes get two digits (5 gives 05) while hours do not. A type the reader
    // has no text for, such as ONEVENT, is shown with only its first letter large.
    const Case cases[] = {
        {R"(type="DAILY" interval="3" startHour="9" startMinutes="5")", "Every 3 Days at 9:05(UTC)"},
        {R"(type="WEEKLY" interval="1" days="127" startHour="7")", "Every week, Every day at 7:00(UTC)"},
        {R"(type="WEEKLY" interval="1" days="0" startHour="7")", "Every week at 7:00(UTC)"},
        {R"(type="MONTHLY" months="4095" days="15" startHour="0" startMinutes="45")",
         "Every Month on day 15 of the month at 0:45(UTC)"},
        {R"(type="IDLE")", "When idle"},
        {R"(type="startup")", "At System Startup"},
        {R"(type="ONEVENT")", "Onevent"},
    };
    for (const Case& c : cases) {
        const QByteArray xml = QByteArray("<ScheduledTasks><Task name=\"t\"><Properties><Triggers><Trigger ") +
                               c.attributes + "/></Triggers></Properties></Task></ScheduledTasks>";
        const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("ScheduledTasks"), xml);
        ASSERT_EQ(rows.size(), 1u);
        // Picks out the one column under test. The text stays empty if that column is absent, so
        // the comparison fails and names the attributes.
        QString task;
        for (const auto& [name, value] : ColumnsOf(rows[0]))
            if (name == QStringLiteral("Trigger(1)-Trigger task")) task = value;
        EXPECT_EQ(task, Q(c.task)) << c.attributes;
    }
}

// Numbers in brackets go up to 64. From 65 on, the number follows a blank instead, so the columns
// are kept but no longer look like those of a numbered element.
TEST_F(PreferencesRead, NumbersAboveTheCapReadAsPlainProperties) {
    QByteArray xml = "<ScheduledTasks><Task name=\"t\"><Properties><Triggers>";
    for (int i = 0; i < 65; ++i) xml += "<Trigger type=\"LOGON\"/>";
    xml += "</Triggers></Properties></Task></ScheduledTasks>";
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("ScheduledTasks"), xml);
    ASSERT_EQ(rows.size(), 1u);
    const Columns columns = ColumnsOf(rows[0]);
    // Each LOGON trigger gives exactly one column, so column index and trigger number differ by
    // one: index 63 is trigger 64, the last in brackets.
    ASSERT_EQ(columns.size(), 65u);
    EXPECT_EQ(columns[63].first, QStringLiteral("Trigger(64)-Trigger task"));
    EXPECT_EQ(columns[64].first, QStringLiteral("Trigger 65-Trigger task"));
    // Zones use the same helper. A number read from a file can be as large as its writer likes,
    // and the cap handles 1000000 like 65.
    EXPECT_EQ(NumberedColumnPrefix(QStringLiteral("Zone"), QStringLiteral("4")), QStringLiteral("Zone(4)-"));
    EXPECT_EQ(NumberedColumnPrefix(QStringLiteral("Zone"), QStringLiteral("1000000")), QStringLiteral("Zone 1000000-"));
}

// All entries of one browser version end up in a single row, whose path names the version. Plain
// entries come first in file order, then the columns of the summary, then those taken from the
// collection of registry items.
TEST_F(PreferencesRead, InternetSettingsRegEntriesSummaryAndCollection) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("InternetSettings"), QStringLiteral("User"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Internet Settings - IE7"));
    // Registry items in the collection turn into columns named by action, full key and type. The
    // action code is written out, as in Update; the last entry has no action in its name, shows
    // (Default) for its value name and a dash for its data.
    ExpectColumns(rows[0], C({{"Change Date", "2018-07-08 09:10:11"},
                              {"Home page", "http://intranet/"},
                              {"Disk space to use (MB)", "1024"},
                              {"Some new setting", "abc"},
                              {"Zone(2)-Run ActiveX controls", "Disable"},
                              {"Zone 1000000-Run ActiveX controls", "Enable"},
                              {"Note", "kept"},
                              {"Security - Use SSL 3.0", "No"},
                              {"Security - Use TLS 1.0", "Yes"},
                              {"UseProxyServer", "Yes"},
                              {"Use Proxy Server:Port", "proxy:8080"},
                              {"Use Proxy Server:Port for ftp", "ftpproxy:21"},
                              {"Bypass Proxy Server for local addresses", "Yes"},
                              {"Do not use Proxy Servers for addresses beginning with", "*.corp;10.*"},
                              {"Enable tabbed browsing", "No"},
                              {"Pop-up Filter Level", "Low:Allow pop-ups from secure sites"},
                              {"Update - HKEY_CURRENT_USER\\Software\\Policies\\Test\\Mode-(REG_DWORD)", "1"},
                              {"Popups from portal", "Allow"},
                              {"extra", "x"},
                              {"HKEY_CURRENT_USER\\Software\\Policies\\Test\\(Default)-(REG_SZ)", "-"}}));
}

// Feeds small sets of entries to the summary, so that each rule can be seen without the rest of
// the file.
TEST_F(PreferencesRead, InternetSettingsSummaryVariants) {
    struct Case {
        const char* regs;
        Columns expected;
    };
    // Both pop-up cases hold all five entries. The values 0, 1, 1, 0, 0 form the level High, while
    // 1, 1, 0, 0, 0 match no level and are listed one by one, in the summary's own order: User
    // Init comes before Controls although the file has them the other way round. An override that
    // holds nothing but the local mark gives the bypass column alone, and with the proxy switched
    // off the override is not shown.
    const Case cases[] = {
        {R"(<Reg id="POPUPAllowHTTPS" value="1"/><Reg id="POPUPBLOCKControls" value="1"/>)"
         R"(<Reg id="POPUPBLOCKUSERINIT" value="0"/><Reg id="POPUPUseHooks" value="0"/>)"
         R"(<Reg id="POPUPUSETIMERMETHOD" value="0"/>)",
         C({{"POPUP Allow HTTPS", "Yes"},
            {"POPUP Block User Init", "No"},
            {"POPUP Block Controls", "Yes"},
            {"POPUP Use Hooks", "No"},
            {"POPUP Use Timer Method", "No"}})},
        {R"(<Reg id="POPUPAllowHTTPS" value="0"/><Reg id="POPUPBLOCKControls" value="1"/>)"
         R"(<Reg id="POPUPBLOCKUSERINIT" value="1"/><Reg id="POPUPUseHooks" value="0"/>)"
         R"(<Reg id="POPUPUSETIMERMETHOD" value="0"/>)",
         C({{"Pop-up Filter Level", "High:Block all pop-ups (Ctrl+Alt to override)"}})},
        {R"(<Reg id="UseProxyServer" value="1"/><Reg id="ProxyOverride" value=";&lt;Local&gt;"/>)",
         C({{"UseProxyServer", "Yes"},
            {"Use Proxy Server:Port", ""},
            {"Bypass Proxy Server for local addresses", "Yes"}})},
        {R"(<Reg id="UseProxyServer" value="0"/><Reg id="ProxyOverride" value="x"/>)", C({{"UseProxyServer", "No"}})},
        {R"(<Reg id="EnableAutoDial" value="1"/><Reg id="NoNetAutoDial" value="1"/>)",
         C({{"Dial-up setting", "Dial whenever a network connection is not available"}})},
        {R"(<Reg id="EnableAutoDial" value="1"/>)", C({{"Dial-up setting", "Always dial my default connection"}})},
        {R"(<Reg id="EnableAutoDial" value="0"/>)", C({{"Dial-up setting", "Never Dial a connection"}})},
        {R"(<Reg id="FormatWithStyleSheet" value="1"/><Reg id="StyleSheet" value="C:\s.css"/>)",
         C({{"Format documents using my Stylesheet", "C:\\s.css"}})},
        {R"(<Reg id="EnableTabbedBrowsing" value="1"/><Reg id="WarnWhenClosingMultipleTabs" value="Yes"/>)"
         R"(<Reg id="ShortCutBehavior" value="A new tab"/>)",
         C({{"Enable tabbed browsing", "Yes"},
            {"Warn when closing multiple tabs", "Yes"},
            {"Open links from other programs in", "A new tab"}})},
        {R"(<Reg id="EnableTabbedBrowsing" value="maybe"/>)", C({})},
    };
    for (const Case& c : cases) {
        const QByteArray xml = QByteArray("<InternetSettings><IE8 name=\"x\"><Properties>") + c.regs +
                               "</Properties></IE8></InternetSettings>";
        const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("InternetSettings"), xml);
        // The entry with the value maybe yields no columns, yet its row must still be there.
        ASSERT_EQ(rows.size(), 1u) << c.regs;
        EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Internet Settings - IE8"));
        // ExpectColumns names only the row's path, which is the same for all cases, so the trace
        // tells which entries were read.
        SCOPED_TRACE(c.regs);
        ExpectColumns(rows[0], c.expected);
    }
}

// A disabled collection contributes no registry column, but an attribute outside the usual set,
// here other, still shows. The second collection is enabled and does give its column.
TEST_F(PreferencesRead, IECollectionsThatAreDisabledAddNoEntries) {
    const QByteArray xml =
        "<InternetSettings><IE7 name=\"x\"><Collection disabled=\"1\"><Registry>"
        "<Properties action=\"U\" hive=\"HKCU\" key=\"Software\\A\" name=\"n\" type=\"REG_SZ\" value=\"v\" "
        "other=\"o\"/>"
        "</Registry></Collection><Collection><Registry><Properties action=\"X\" hive=\"HKCU\" key=\"K\" name=\"n\" "
        "type=\"REG_SZ\"/></Registry></Collection></IE7></InternetSettings>";
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("InternetSettings"), xml);
    ASSERT_EQ(rows.size(), 1u);
    // The action X has no text and stays as written in front of the key. That item has no value
    // attribute, which reads as a dash.
    ExpectColumns(rows[0], C({{"other", "o"}, {"X - HKCU\\K\\n-(REG_SZ)", "-"}}));
}

// The file's own targeting applies to both items and appears as FilterCol1 in each, while the
// targeting of the first item is shown as Filter1 and Filter2 in its row alone.
TEST_F(PreferencesRead, FilesWithTargetingAtItemAndFileLevel) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("Files"));
    ASSERT_EQ(rows.size(), 2u);
    // The brackets after Inherited from hold a collection's path, which is empty for targeting set
    // on the file itself. A hidden filter is not left out but marked with (Hidden).
    ExpectColumns(rows[0], C({{"Change Date", "2017-01-01 00:00:00"},
                              {"Action", "Update"},
                              {"Source file(s)", "\\\\fs1\\dist\\app.ini"},
                              {"Destination File", "C:\\App\\app.ini"},
                              {"Read-only", "Yes"},
                              {"Filter1", "AND [the NETBIOS computer name is PC1]"},
                              {"Filter2", "OR [(Hidden) the NETBIOS computer name is not PC2]"},
                              {"FilterCol1", "(Inherited from )AND [the NETBIOS computer name is SRV1]"}}));
    // Targeting of one item never reaches the next.
    ExpectColumns(rows[1], C({{"Action", "Create"},
                              {"Source file(s)", "\\\\fs1\\dist\\second.ini"},
                              {"Destination File", "C:\\App\\second.ini"},
                              {"FilterCol1", "(Inherited from )AND [the NETBIOS computer name is SRV1]"}}));
}

// Three elements that leave the usual path: a printer whose address is replaced, an element the
// reader has no title for, and one whose kind does not belong to printers.
TEST_F(PreferencesRead, PortPrinterByDnsUnknownElementAndRegionalOptions) {
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("Printers"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Printers - Port Printer"));
    // DNS name stands where the address would be, and no IP address column may appear beside it.
    ExpectColumns(rows[0], C({{"Change Date", "2016-01-01 00:00:00"},
                              {"Action", "Update"},
                              {"DNS name", "printer2.corp"},
                              {"Local name", "Floor 2"},
                              {"Password", "(password set)"}}));
    // An element without a title of its own is not dropped: its tag serves as the path and its
    // attributes get derived names.
    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Gadget"));
    ExpectColumns(rows[1], C({{"Colour", "blue"}, {"Size", "5"}}));
    EXPECT_EQ(rows[2].KeyPath, QStringLiteral("Regional Options"));
    ExpectColumns(rows[2], C({{"Name", "English (UK)"}, {"Change Date", "2016-01-02 00:00:00"}, {"Action", "Update"}}));
}

// No item means no row, whatever the reason. The cases differ in whether the XML reader puts up a
// message, so an answer is queued only before the reads that are expected to ask.
TEST_F(PreferencesRead, FilesWithoutItemsAddNoRows) {
    EXPECT_TRUE(ReadBytes(QStringLiteral("Drives"), QByteArray()).empty());
    // A declaration alone is no document: the XML reader says so.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Doesn't Parse"));
    EXPECT_TRUE(ReadBytes(QStringLiteral("Drives"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>").empty());
    // The root has a column to hand down, but columns reach a row only through an item, and there
    // is none.
    EXPECT_TRUE(ReadBytes(QStringLiteral("Drives"), "<?xml version=\"1.0\"?><Drives disabled=\"1\"/>").empty());

    // Calls the reader directly because ReadBytes would create the file. Only the filler may be
    // left afterwards.
    NewSettings.assign(1, SettingEntry());
    ProcessPreferences(PrefPath(QStringLiteral("Missing"), QStringLiteral("Machine")), 1);
    EXPECT_EQ(NewSettings.size(), 1u);
    // A folder in the file's place has no length: it is passed over without a box.
    ASSERT_TRUE(QDir().mkpath(LinuxPathOf(PrefPath(QStringLiteral("Folder"), QStringLiteral("Machine")))));
    ProcessPreferences(PrefPath(QStringLiteral("Folder"), QStringLiteral("Machine")), 1);
    EXPECT_EQ(NewSettings.size(), 1u);

    // A file that does not parse is named in the XML reader's message and adds nothing.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Doesn't Parse"));
    // The cut-off tag makes the whole document unreadable, so the drive that precedes the break is
    // not shown either.
    EXPECT_TRUE(ReadBytes(QStringLiteral("Drives"), "<Drives><Drive name=\"H:\"><Properties</Drives>").empty());

    // UTF-16 with a byte-order mark reads like UTF-8.
    const QString text = QStringLiteral("<Drives><Drive name=\"H:\"><Properties letter=\"H\"/></Drive></Drives>");
    // The length is given because the mark is two raw bytes and not text. FF FE announces
    // little-endian units, which is the order utf16() yields on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    // The length counts bytes, and each UTF-16 unit takes two.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Drives"), utf16);
    ASSERT_EQ(rows.size(), 1u);
    ExpectColumns(rows[0], C({{"Drive letter", "H"}}));
}

// The cap of 64 holds for group members as it does for triggers. Members past it keep both their
// number and their value, so nothing is lost from the row.
TEST_F(PreferencesRead, SixtyFifthMemberIsAPlainProperty) {
    QByteArray xml = "<Groups><Group name=\"g\"><Properties><Members>";
    for (int i = 1; i <= 65; ++i) xml += "<Member name=\"m" + QByteArray::number(i) + "\"/>";
    xml += "</Members></Properties></Group></Groups>";
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Groups"), xml);
    ASSERT_EQ(rows.size(), 1u);
    const Columns columns = ColumnsOf(rows[0]);
    ASSERT_EQ(columns.size(), 65u);
    EXPECT_EQ(columns[63], std::make_pair(QStringLiteral("Member(64)-Name"), QStringLiteral("m64")));
    EXPECT_EQ(columns[64], std::make_pair(QStringLiteral("Member 65-Name"), QStringLiteral("m65")));
}

TEST_F(PreferencesRead, GreyConditionsBlankTheirProperty) {
    // Conditions are parted by a bar, and one that holds is enough to blank the property. These
    // rows are added on top of the common table and disappear with the next set-up.
    RowPreferencesTest(16, "comment", "Comment", 0, "action=u|allRegular=1");
    // bogus is no condition the reader knows, so it never blanks: Limit is still shown for the
    // action U.
    RowPreferencesTest(16, "limitUsers", "Limit", 0, "DELACTION|bogus");
    RowPreferencesTest(16, "allRegular", "All regular");
    struct Case {
        const char* attributes;
        Columns expected;
    };
    // The first two cases differ only in case. The condition action=u is met by the attribute U
    // but not by u, although both show Update. In the third case allRegular=1 blanks the comment,
    // and in the fourth DELACTION blanks the limit while the comment stays.
    const Case cases[] = {
        {R"(action="U" comment="c" limitUsers="5")", C({{"Action", "Update"}, {"Limit", "5"}})},
        {R"(action="u" comment="c")", C({{"Action", "Update"}, {"Comment", "c"}})},
        {R"(action="C" allRegular="1" comment="c")", C({{"Action", "Create"}, {"All regular", "1"}})},
        {R"(action="D" comment="c" limitUsers="5")", C({{"Action", "Delete"}, {"Comment", "c"}})},
    };
    for (const Case& c : cases) {
        const QByteArray xml = QByteArray("<NetworkShareSettings><NetShare name=\"s\"><Properties ") + c.attributes +
                               "/></NetShare></NetworkShareSettings>";
        const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("NetworkShares"), xml);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Network Shares"));
        SCOPED_TRACE(c.attributes);
        ExpectColumns(rows[0], c.expected);
    }
}

// The counterpart of the printer found by DNS: with useDNS at 0 the address remains, and useDNS
// itself is hidden by its row.
TEST_F(PreferencesRead, PortPrinterWithoutDnsKeepsItsAddress) {
    const QByteArray xml =
        "<Printers><PortPrinter name=\"p\"><Properties ipAddress=\"10.1.1.5\" useDNS=\"0\"/>"
        "</PortPrinter></Printers>";
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Printers"), xml);
    ASSERT_EQ(rows.size(), 1u);
    ExpectColumns(rows[0], C({{"IP address", "10.1.1.5"}}));
}

// The walk hands characters 254 and 255 on as written (the reader drops
// them itself); a walker that looks for them learns whether it must.
TEST(PreferencesWalk, ReservedCharactersReachTheReaderAsWritten) {
    const QString path = QStringLiteral("C:\\x\\walk.xml");
    const QString plainPath = QStringLiteral("C:\\x\\plain.xml");
    // One file holds the characters in an attribute name, an attribute value, a text and a
    // comment, the other holds none, so each kind of node and both answers of the flag are
    // covered.
    testworld::WriteFile(ToLinuxPath(path),
                         QString::fromUtf8("<R a\xc3\xbf=\"v\xc3\xbe\">t\xc3\xbfx<!--c\xc3\xbe--></R>").toUtf8());
    testworld::WriteFile(ToLinuxPath(plainPath), QByteArray("<R a=\"v\">tx<!--c--></R>"));
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        XMLWalker walker;
        // With the check off, the walker does not look and must report that the characters may be
        // there, even for the plain file. With it on, the flag follows what the file holds.
        walker.CheckReservedChars = check;
        ASSERT_TRUE(LoadXMLFile(walker, path).isEmpty());
        EXPECT_TRUE(walker.MayHoldReservedChars);
        // Each step overwrites the global node data, so attributes and text have to be compared
        // before the next call. The two entries in the attribute list are the filler and the
        // single attribute.
        ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
        ASSERT_EQ(XMLAttributes.size(), 2u);
        EXPECT_EQ(XMLAttributes[1].Name, QString::fromUtf8("a\xc3\xbf"));
        EXPECT_EQ(XMLAttributes[1].Value, QString::fromUtf8("v\xc3\xbe"));
        ASSERT_EQ(GetNextXMLInfo(walker), XMLTextNode);
        EXPECT_EQ(XMLNodeText, QString::fromUtf8("t\xc3\xbfx"));
        ASSERT_EQ(GetNextXMLInfo(walker), XMLCommentNode);
        EXPECT_EQ(XMLNodeText, QString::fromUtf8("c\xc3\xbe"));
        EXPECT_EQ(GetNextXMLInfo(walker), XMLEndOfChildren);
        // The same walker is loaded a second time, which shows that the flag belongs to the file
        // just loaded and does not stay true from the one before.
        ASSERT_TRUE(LoadXMLFile(walker, plainPath).isEmpty());
        EXPECT_EQ(walker.MayHoldReservedChars, !check);
    }
}

// Characters 254 and 255 anywhere in element names, attribute names and
// values (short ones and long ones) leave every row as the file without
// them gives it.
TEST_F(PreferencesRead, ReservedCharactersAnywhereReadAsIfAbsent) {
    for (const char* kind : {"Drives", "Services", "Shortcuts", "EnvironmentVariables", "DataSources", "Files",
                             "Groups", "Printers", "Registry", "ScheduledTasks", "CurrentTasks", "InternetSettings"}) {
        SCOPED_TRACE(kind);
        QFile f(testworld::Fixture(QStringLiteral("preferences/") + QLatin1String(kind) + QStringLiteral(".xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray plain = f.readAll();
        QString text = QString::fromUtf8(plain);
        // Both are letters that XML allows inside names, so the altered file still parses and the
        // reader has to drop them itself. Behind the first character of a name they change no
        // tag's start.
        const QChar thorn(0xFE), yuml(0xFF);
        // Names of elements (opening and closing alike) and of attributes.
        text.replace(QRegularExpression(QStringLiteral("(</?[A-Za-z])([A-Za-z0-9]*)")),
                     QStringLiteral("\\1") + yuml + QStringLiteral("\\2"));
        text.replace(QRegularExpression(QStringLiteral("( [A-Za-z])([A-Za-z0-9]*=\")")),
                     QStringLiteral("\\1") + thorn + QStringLiteral("\\2"));
        // Values: one at their start, one after their ninth character.
        text.replace(QRegularExpression(QStringLiteral("=\"([^\"]{9})")),
                     QStringLiteral("=\"\\1") + thorn + yuml + thorn);
        // This has to come after the insertion behind the ninth character; done first, the new
        // character would count as one of the nine. An empty value now holds nothing but character
        // 255 and must still read as empty.
        text.replace(QStringLiteral("=\""), QStringLiteral("=\"") + yuml);
        const std::vector<SettingEntry> expected = ReadBytes(QLatin1String(kind), plain);
        // With no rows on either side, the comparisons below would pass without having compared
        // anything.
        ASSERT_FALSE(expected.empty());
        // Written as UTF-8, as UTF-16 with its mark, and in values as
        // character references only.
        QByteArray utf16("\xFF\xFE", 2);
        utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        // Built from the plain text again, once in decimal and once in hexadecimal form. The
        // characters appear only when the references are resolved, so looking through the raw
        // bytes of the file would not find them.
        QString references = QString::fromUtf8(plain);
        references.replace(QStringLiteral("=\""), QStringLiteral("=\"&#254;&#xFF;"));
        // Name and Value are compared as whole lists and not split, so a separator that slipped
        // through shows up even where the split columns would look alike.
        for (const QByteArray& bytes : {text.toUtf8(), utf16, references.toUtf8()}) {
            const std::vector<SettingEntry> rows = ReadBytes(QLatin1String(kind), bytes);
            ASSERT_EQ(rows.size(), expected.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].KeyPath, expected[i].KeyPath) << i;
                EXPECT_EQ(rows[i].Name, expected[i].Name) << i;
                EXPECT_EQ(rows[i].Value, expected[i].Value) << i;
                EXPECT_EQ(rows[i].Type, expected[i].Type) << i;
            }
        }
    }
}

// Four kinds with one item each, put in one table because they need no more than their path and
// columns compared. The path is the reader's title for the kind, which may differ from the file's
// name, as Short Cuts and Environment do.
TEST_F(PreferencesRead, ServicesShortcutsEnvironmentAndDataSources) {
    struct Case {
        const char* kind;
        const char* keyPath;
        Columns expected;
    };
    // The columns follow the file, not the table: in the shortcut, Target type comes before
    // Action. The attributes of a data source are numbered like group members, with a name and a
    // value column for each.
    const Case cases[] = {
        {"Services", "Services",
         C({{"Change Date", "2015-05-05 05:05:05"},
            {"User CONTEXT", "No"},
            {"Remove Policy", "Yes"},
            {"Startup", "Disabled"},
            {"Service name", "Spooler"},
            {"Service action", "Stop service"},
            {"Wait timeout if service is locked (seconds)", "30"},
            {"Log on as", "CORP\\svc-print"},
            {"Password", "(password set)"},
            {"First failure", "Restart the Service"}})},
        {"Shortcuts", "Short Cuts",
         C({{"Change Date", "2014-04-04 04:04:04"},
            {"Target type", "URL"},
            {"Action", "Update"},
            {"Target path", "http://intranet/"},
            {"Location", "%DesktopDir%\\Intranet"}})},
        {"EnvironmentVariables", "Environment",
         C({{"Change Date", "2013-03-03 03:03:03"},
            {"Bypass Errors", "Yes"},
            {"Action", "Update"},
            {"Name", "TOOLS"},
            {"Value", "C:\\Tools"}})},
        {"DataSources", "Data Sources",
         C({{"Change Date", "2012-02-02 02:02:02"},
            {"Action", "Update"},
            {"Data source name", "Sales"},
            {"Driver", "SQL Server"},
            {"User name", "sa"},
            {"Password", "(password set)"},
            {"Attribute(1)-Name", "SERVER"},
            {"Attribute(1)-Value", "sql1"},
            {"Attribute(2)-Name", "DATABASE"},
            {"Attribute(2)-Value", "sales"}})},
    };
    for (const Case& c : cases) {
        const std::vector<SettingEntry> rows = ReadFixture(Q(c.kind));
        ASSERT_EQ(rows.size(), 1u) << c.kind;
        EXPECT_EQ(rows[0].KeyPath, Q(c.keyPath));
        ExpectColumns(rows[0], c.expected);
    }
}

TEST_F(PreferencesRead, ShippedTableShowsOnlyThatAPasswordIsSet) {
    // Removes the rows that the set-up put in, so the hiding of passwords is tested on the shipped
    // rows and cannot come from the small table.
    for (int s = 0; s < PropertySectionCount; ++s) {
        PropertyFormats[size_t(s)].clear();
        PropertyFormatCounts[size_t(s)] = 0;
    }
    SetProgramFolder(testpaths::BinDir());
    LoadPropertyFormat();
    // A table that was not found would leave the sections empty, so this makes sure the shipped
    // one was really loaded.
    ASSERT_GT(PropertyFormatCounts[24], 0);
    const char* secrets[] = {"j1Snm2Nu0FE5NeNFrm4aXfWkNKG", "RI990B9Fg9HoG7Jfz5Cpav", "c2LitvL8XIQxg4O0u1Sz", "AAAA",
                             "U2VydmljZVNlY3JldA",          "RGF0YVNvdXJjZVNlY3JldA"};
    int shown = 0;
    for (const char* kind : {"Drives", "Groups", "ScheduledTasks", "Printers", "Services", "DataSources"}) {
        const std::vector<SettingEntry> rows = ReadFixture(Q(kind));
        ASSERT_FALSE(rows.empty()) << kind;
        for (const SettingEntry& row : rows) {
            for (const char* secret : secrets) EXPECT_FALSE((row.Name + row.Value).contains(Q(secret))) << kind;
            for (const auto& [name, value] : ColumnsOf(row)) {
                // The whole value has to equal the constant. A column that merely contained it
                // would not be counted and the total below would fall short.
                if (value != PasswordSetText) continue;
                EXPECT_EQ(name, QStringLiteral("Password")) << kind;
                ++shown;
            }
        }
    }
    EXPECT_EQ(shown, 6);
}

// Stray text, comments, an unknown attribute and an unknown element are placed between valid
// parts. None may stop the walk: both items get their rows, and the trace names what was met.
TEST_F(PreferencesRead, UnexpectedContentIsTracedAndTheWalkGoesOn) {
    // Tracing runs while a log file is named. The name is cleared right after the read, before the
    // first assertion that could leave the test, so later tests do not write a trace.
    DebugLogFile = QStringLiteral("C:\\trace.log");
    const QByteArray xml =
        "<Drives>stray<Drive name=\"H:\"><!--note--><Properties letter=\"H\" "
        "pixie=\"dust\"/>text</Drive><Wizard spell=\"x\"/></Drives>";
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Drives"), xml);
    DebugLogFile.clear();
    ASSERT_EQ(rows.size(), 2u);
    // An attribute the table lacks still becomes a column under a derived name, and the trace
    // records it as No Match with its section, 24 for drives.
    ExpectColumns(rows[0], C({{"Drive letter", "H"}, {"Pixie", "dust"}}));
    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Wizard"));
    ExpectColumns(rows[1], C({{"Spell", "x"}}));
    QString trace;
    ASSERT_TRUE(ReadSystemTextFile(ToLinuxPath(QStringLiteral("C:\\trace.log")), trace));
    // Some messages are searched for in two pieces because the part inside the brackets, between
    // the routine's name and the node's text, is not pinned here.
    for (const char* expected :
         {"Unexpected TextNode in ProcessingMajorNode(", "):stray", "Unexpected Comment in ProcessSubNode(", "):note",
          "Unexpected TextNode in ProcessSubNode(", "):text", "Unexpected Nodename in 'ProcessingMajorNode:Wizard",
          "No Match:24-pixie"})
        EXPECT_TRUE(trace.contains(Q(expected))) << expected;
}

TEST_F(PreferencesRead, ShippedTableNamesEveryPropertyOfTheCommonKinds) {
    // Every shown property of these files is one the table knows: no column
    // falls back to a name derived from its XML spelling. (The Internet
    // settings fixture carries made-up ids on purpose, and so does the
    // unknown element of the printers file.)
    SetProgramFolder(testpaths::BinDir());
    for (const char* kind : {"Drives", "Groups", "Files", "Registry", "ScheduledTasks", "InternetZones", "Printers",
                             "Shortcuts", "Services", "EnvironmentVariables", "DataSources", "OtherKinds"}) {
        // Loaded anew for each kind. Rows added for an earlier file would otherwise still be
        // flagged and could be blamed on this one.
        LoadPropertyFormat();
        ASSERT_GT(PropertyFormatCounts[24], 0);
        const std::vector<SettingEntry> rows = ReadFixture(Q(kind));
        ASSERT_FALSE(rows.empty()) << kind;
        QStringList derived;
        // Taken after the read, when the flagged rows are those added for names the table lacked.
        // Their texts are the derived column names, so a row showing one of them points to a
        // property the shipped table should name. Rows are numbered from 1.
        for (int s = 0; s < PropertySectionCount; ++s)
            for (qint32 r = 1; r <= PropertyFormatCounts[size_t(s)]; ++r)
                if (PropertyFormats[size_t(s)][size_t(r)].AddedAtRunTime)
                    derived << PropertyFormats[size_t(s)][size_t(r)].Text;
        for (const SettingEntry& row : rows) {
            // The made-up element has derived names by design, so its row is left out of the
            // check.
            if (row.KeyPath == QStringLiteral("Gadget")) continue;
            for (const auto& [name, value] : ColumnsOf(row))
                EXPECT_FALSE(derived.contains(name)) << kind << ": " << name.toStdString();
            // The shared printer's and the immediate task's passwords.
            for (const char* secret : {"U2hhcmVk", "SW1tZWRpYXRl"})
                EXPECT_FALSE((row.Name + row.Value).contains(Q(secret))) << kind;
        }
    }
}

namespace {
// Builds the pieces of the large test documents; a count of 0 gives an empty array.
QByteArray Repeat(const char* piece, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// count nested copies of open ... close around inner.
QByteArray Nest(const char* open, const char* close, int count, const QByteArray& inner) {
    // All opening tags come first and all closing tags last, which keeps the document well formed
    // as long as open and close belong together.
    return Repeat(open, count) + inner + Repeat(close, count);
}

// Attributes x1 .. xcount, all empty, so none of them is a column.
QByteArray EmptyAttributes(int count) {
    // The names are numbered because XML forbids the same attribute twice in one element.
    QByteArray out;
    for (int i = 1; i <= count; ++i) out += " x" + QByteArray::number(i) + "=\"\"";
    return out;
}
}  // namespace

// Runs extreme but well-formed documents through the reader. Each shape puts a plain item behind
// the extreme part where it can, to show that reading goes on and that nothing of the earlier item
// leaks into the next.
TEST_F(PreferencesRead, HostileShapesReadWithoutCrashOrLoss) {
    // Name and domain of the policy are set because the error entry carries them, and the expected
    // text compares all three parts.
    GPOs[1].name = QStringLiteral("Hostile");
    GPOs[1].Domain = QStringLiteral("CORP");
    const QByteArray driveZ = "<Drive name=\"Z:\"><Properties letter=\"Z\"/></Drive>";
    struct Case {
        const char* shape;
        QByteArray xml;
        QString keyPath;  // of the first row
        Columns first;
        bool cut;  // one error names the file
    };
    // Depth of collections is no reason to cut anything: the path has to name each of the 50,000
    // levels.
    const QString deepPath = QStringLiteral("Drive Maps") + QStringLiteral("\\c").repeated(50000);
    // Only elements nested inside an item are limited, to 100 levels, so the first two shapes
    // report a cut. In the shape with a column for each level the deep collections hold no items,
    // so there is nothing to withhold and no error. 33,000 attributes are more than the 32,767 a
    // short can count, and the attribute that matters stands last, so it is found only if
    // numbering goes beyond that.
    const std::vector<Case> cases = {
        {"elements 100,000 deep inside an item",
         "<Drives><Drive name=\"H:\"><Properties letter=\"H\">" + Nest("<x>", "</x>", 100000, "") +
             "</Properties></Drive>" + driveZ + "</Drives>",
         QStringLiteral("Drive Maps"), C({{"Drive letter", "H"}}), true},
        {"filter groups 20,000 deep",
         "<Drives><Drive name=\"H:\"><Properties letter=\"H\"/><Filters>" +
             Nest("<FilterCollection bool=\"AND\">", "</FilterCollection>", 20000, "") + "</Filters></Drive>" + driveZ +
             "</Drives>",
         QStringLiteral("Drive Maps"), C({{"Drive letter", "H"}}), true},
        {"collections 50,000 deep",
         "<Drives>" +
             Nest("<Collection name=\"c\">", "</Collection>", 50000,
                  "<Drive name=\"D:\"><Properties letter=\"D\"/></Drive>") +
             driveZ + "</Drives>",
         deepPath, C({{"Drive letter", "D"}}), false},
        // Every level names itself in a column; each copy of them per level
        // grew with the cube of the depth.
        {"collections 5,000 deep with a column each",
         "<Drives><Collection name=\"c\" disabled=\"1\"><Collection name=\"c\" disabled=\"1\">"
         "<Drive name=\"E:\"><Properties letter=\"E\"/></Drive>" +
             Nest("<Collection name=\"c\" disabled=\"1\">", "</Collection>", 5000, "") + "</Collection></Collection>" +
             driveZ + "</Drives>",
         QStringLiteral("Drive Maps\\c\\c"),
         C({{"Disabled-\\c\\c", "Yes"}, {"Drive letter", "E"}, {"Disabled-\\c", "Yes"}}), false},
        {"an item with 33,000 attributes",
         "<Drives><Drive name=\"H:\"><Properties" + EmptyAttributes(33000) + " letter=\"H\"/></Drive>" + driveZ +
             "</Drives>",
         QStringLiteral("Drive Maps"), C({{"Drive letter", "H"}}), false},
        {"a collection with 33,000 attributes",
         "<Drives><Collection name=\"c\"" + EmptyAttributes(33000) +
             " disabled=\"1\"><Drive name=\"H:\"><Properties letter=\"H\"/></Drive></Collection>" + driveZ +
             "</Drives>",
         QStringLiteral("Drive Maps\\c"), C({{"Disabled-\\c", "Yes"}, {"Drive letter", "H"}}), false},
        {"a trigger with 33,000 attributes",
         "<ScheduledTasks><Task name=\"t\"><Properties appName=\"a.exe\"><Triggers><Trigger" + EmptyAttributes(33000) +
             " type=\"LOGON\"/></Triggers></Properties></Task></ScheduledTasks>",
         QStringLiteral("Scheduled Tasks"), C({{"Run", "a.exe"}, {"Trigger(1)-Trigger task", "At User Logon"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Errors and recorder are made anew for each shape, so the counts do not add up. The
        // recorder is declared later and thus destroyed first, which keeps the list alive as long
        // as the callback refers to it.
        std::vector<QString> errors;
        LoadWindowRecorder recorder;
        recorder.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
            errors.push_back(comment + QLatin1Char('|') + policy + QLatin1Char('|') + domain);
        };
        // All shapes are stored under Drives, the task document too, because the elements decide
        // how they are read.
        const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Drives"), c.xml);
        // Drive documents give the item under test and the plain drive Z behind it; the task
        // document holds just one item.
        ASSERT_EQ(rows.size(), c.xml.startsWith("<Drives>") ? 2u : 1u);
        EXPECT_EQ(rows[0].KeyPath, c.keyPath);
        ExpectColumns(rows[0], c.first);
        if (rows.size() == 2) {
            EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Drive Maps"));
            // Nothing but its own letter: neither the columns nor the depth of what came before
            // may reach this row.
            ExpectColumns(rows[1], C({{"Drive letter", "Z"}}));
        }
        // One entry for the whole file, however many elements were left out. The shapes that are
        // read in full must report nothing.
        if (c.cut) {
            EXPECT_EQ(errors.size(), 1u);
            if (errors.size() == 1) {
                EXPECT_EQ(errors[0], PrefPath(QStringLiteral("Drives"), QStringLiteral("Machine")) +
                                         QStringLiteral(": elements nested more than 100 levels deep inside an item "
                                                        "were left out|Hostile|CORP"));
            }
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

// Collections 16,000 deep, each with a column of its own, and items at the
// bottom: every item keeps its path, and takes the columns of the first 100
// levels only, so a row costs no more than a real file's. One error names
// the file.
TEST_F(PreferencesRead, ColumnsOfCollectionsPastAHundredLevelsAreNotHandedDown) {
    GPOs[1].name = QStringLiteral("Hostile");
    GPOs[1].Domain = QStringLiteral("CORP");
    // Far beyond the 100 levels whose columns are handed down, and enough to show that the path is
    // still written out for each level.
    constexpr int kDepth = 16000;
    const QByteArray xml = "<Drives>" +
                           Nest("<Collection name=\"c\" disabled=\"1\">", "</Collection>", kDepth,
                                "<Drive name=\"D:\"><Properties letter=\"D\"/></Drive>"
                                "<Drive name=\"E:\"><Properties letter=\"E\"/></Drive>") +
                           "<Drive name=\"Z:\"><Properties letter=\"Z\"/></Drive></Drives>";
    std::vector<QString> errors;
    LoadWindowRecorder recorder;
    // Joins the three parts into one string, so a single comparison covers the message, the policy
    // and its domain.
    recorder.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
        errors.push_back(comment + QLatin1Char('|') + policy + QLatin1Char('|') + domain);
    };
    const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("Drives"), xml);
    ASSERT_EQ(rows.size(), 3u);
    const QString deepPath = QStringLiteral("Drive Maps") + QStringLiteral("\\c").repeated(kDepth);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(rows[size_t(r)].KeyPath, deepPath);
        const Columns columns = ColumnsOf(rows[size_t(r)]);
        // One column of the item's own and 100 inherited ones; the other 15,900 levels add none.
        ASSERT_EQ(columns.size(), 101u);
        // The item's own column comes first in both rows. The collection that directly holds the
        // items lies past the limit, so it has no column to put in front of the first one.
        EXPECT_EQ(columns[0], std::make_pair(QStringLiteral("Drive letter"), QString(r == 0 ? "D" : "E")));
        // The first level's column first, the hundredth's last.
        EXPECT_EQ(columns[1], std::make_pair(QStringLiteral("Disabled-\\c"), QStringLiteral("Yes")));
        // Each column spells out the path of its level, so the hundredth holds a hundred names.
        // This length is what would grow with the depth if all levels were handed down.
        EXPECT_EQ(columns[100].first, QStringLiteral("Disabled-") + QStringLiteral("\\c").repeated(100));
    }
    EXPECT_EQ(rows[2].KeyPath, QStringLiteral("Drive Maps"));
    // Two items were affected, yet the file is named once.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], PrefPath(QStringLiteral("Drives"), QStringLiteral("Machine")) +
                             QStringLiteral(": the columns of collections nested more than 100 levels deep were not "
                                            "handed down to their items|Hostile|CORP"));
}

// Tasks written by current consoles keep what they run as element text of
// a Task Scheduler definition; the shipped table names all of it.
TEST_F(PreferencesRead, CurrentScheduledTasksShowWhatTheyRun) {
    // The small table of the set-up has no rows for task definitions, so the shipped one takes its
    // place for this test.
    SetProgramFolder(testpaths::BinDir());
    LoadPropertyFormat();
    const std::vector<SettingEntry> rows = ReadFixture(QStringLiteral("CurrentTasks"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].KeyPath, QStringLiteral("Scheduled Tasks - Windows 7"));
    // Expected twice in the first row, once from the item's logon type and once from the security
    // options of the definition, which must agree in wording.
    const char* withoutPassword = "Run whether user is logged on or not, without storing a password";
    // The columns of the item come first, then the definition with its settings, then the numbered
    // triggers and actions. Action therefore appears in two roles: plain for what the preference
    // does to the task, and as Action(1)-Action for what the task does when it runs.
    ExpectColumns(rows[0], C({{"Change Date", "2024-02-03 04:05:06"},
                              {"Action", "Update"},
                              {"Task name", "Inventory"},
                              {"Run as", "NT AUTHORITY\\System"},
                              {"Logon type", withoutPassword},
                              {"Author", "CORP\\admin"},
                              {"Description", "Collects the software inventory"},
                              {"Run as user", "NT AUTHORITY\\System"},
                              {"Security options", withoutPassword},
                              {"Run with", "Highest privileges"},
                              {"Idle for", "10 minutes"},
                              {"If not idle, retry for up to", "1 hour"},
                              {"Stop the task if the computer ceases to be idle", "Yes"},
                              {"Restart if the idle state resumes", "No"},
                              {"If the task is already running", "Do not start a new instance"},
                              {"Don't start the task if the computer is running on batteries", "Yes"},
                              {"Force the task to stop if it does not end when requested", "Yes"},
                              {"Allow task to be run on demand", "Yes"},
                              {"Enabled", "Yes"},
                              {"Hidden", "No"},
                              {"Stop the task if it runs longer than", "72 hours"},
                              {"Priority", "7"},
                              {"Trigger(1)-Start date", "1 Mar 2024 at 02:30:00"},
                              {"Trigger(1)-End date", "1 Mar 2025 at 00:00:00"},
                              {"Trigger(1)-Trigger task", "On a schedule, every 2 weeks on Mon/Fri"},
                              {"Trigger(1)-Repeat Task", "Every 1 hour for 12 hours"},
                              {"Trigger(1)-Enabled", "Yes"},
                              {"Trigger(2)-Trigger task", "At startup"},
                              {"Trigger(2)-Enabled", "Yes"},
                              {"Trigger(2)-Delay task for", "5 minutes"},
                              {"Trigger(3)-Start date", "15 Jan 2024 at 23:00:00"},
                              {"Trigger(3)-Trigger task", "On a schedule, Jan/Jul on day 1/15"},
                              {"Action(1)-Action", "Start a program"},
                              {"Action(1)-Program", "C:\\Tools\\inventory.exe"},
                              {"Action(1)-Arguments", "/full /out:\\\\fs1\\inv"},
                              {"Action(1)-Start in", "C:\\Tools"},
                              {"Action(2)-Action", "Display a message"},
                              {"Action(2)-Title", "Inventory"},
                              {"Action(2)-Message", "Done"}}));

    EXPECT_EQ(rows[1].KeyPath, QStringLiteral("Scheduled Tasks - Immediate Windows 7"));
    // Variables in percent signs are shown as written. That holds for the dates as well: a
    // boundary that is a variable and no date is passed on instead of being dropped. A duration of
    // zero is still spoken as 0 seconds.
    ExpectColumns(rows[1], C({{"Change Date", "2024-02-05 06:07:08"},
                              {"Action", "Create"},
                              {"Task name", "Clean temp"},
                              {"Run as", "%LogonDomain%\\%LogonUser%"},
                              {"Logon type", "Run only when user is logged on"},
                              {"Run as user", "%LogonDomain%\\%LogonUser%"},
                              {"Security options", "Run only when user is logged on"},
                              {"Trigger(1)-Start date", "%LocalTimeXmlEx%"},
                              {"Trigger(1)-End date", "%LocalTimeXmlEx%"},
                              {"Trigger(1)-Trigger task", "One time"},
                              {"Delete the task if it is not scheduled to run again, after", "0 seconds"},
                              {"Action(1)-Action", "Start a program"},
                              {"Action(1)-Program", "cmd.exe"},
                              {"Action(1)-Arguments", "/c del /q %TEMP%\\*"}}));
}

// Schedules, boundaries and durations of a definition's triggers.
TEST_F(PreferencesRead, CurrentTaskTriggersReadAsSchedules) {
    // Loads the shipped table because the prefixed names and the texts of the states come from its
    // rows.
    SetProgramFolder(testpaths::BinDir());
    LoadPropertyFormat();
    struct Case {
        const char* trigger;
        Columns expected;
    };
    // A boundary loses the zero of its day (04 gives 4) but keeps its time and offset. All twelve
    // months read as every month, and several weeks are joined with a slash. The duration P1DT30M
    // reads as 1 day 30 minutes, a repetition without an end is called indefinite, and the
    // malformed PT1x stays as written. The user comes after the schedule even where the file names
    // it first, and the last case shows two kinds of trigger sharing one count.
    const std::vector<Case> cases = {
        {"<CalendarTrigger><StartBoundary>2024-07-04T09:05:00+02:00</StartBoundary><ScheduleByDay><DaysInterval>1"
         "</DaysInterval></ScheduleByDay></CalendarTrigger>",
         C({{"Trigger(1)-Start date", "4 Jul 2024 at 09:05:00+02:00"},
            {"Trigger(1)-Trigger task", "On a schedule, daily"}})},
        {"<CalendarTrigger><ScheduleByDay><DaysInterval>3</DaysInterval></ScheduleByDay></CalendarTrigger>",
         C({{"Trigger(1)-Trigger task", "On a schedule, every 3 days"}})},
        {"<CalendarTrigger><ScheduleByMonthDayOfWeek><Weeks><Week>1</Week><Week>Last</Week></Weeks><DaysOfWeek>"
         "<Sunday/></DaysOfWeek><Months><January/><February/><March/><April/><May/><June/><July/><August/>"
         "<September/><October/><November/><December/></Months></ScheduleByMonthDayOfWeek></CalendarTrigger>",
         C({{"Trigger(1)-Trigger task", "On a schedule, every month on the 1/Last Sun"}})},
        {"<LogonTrigger><UserId>CORP\\ann</UserId><Repetition><Interval>P1DT30M</Interval></Repetition>"
         "</LogonTrigger>",
         C({{"Trigger(1)-Trigger task", "At log on"},
            {"Trigger(1)-Repeat Task", "Every 1 day 30 minutes indefinitely"},
            {"Trigger(1)-User", "CORP\\ann"}})},
        {"<SessionStateChangeTrigger><StateChange>SessionLock</StateChange><Delay>PT1x</Delay>"
         "</SessionStateChangeTrigger><IdleTrigger/>",
         C({{"Trigger(1)-Trigger task", "On a change of session state"},
            {"Trigger(1)-Session state change", "Workstation lock"},
            {"Trigger(1)-Delay task for", "PT1x"},
            {"Trigger(2)-Trigger task", "On idle"}})},
    };
    for (const Case& c : cases) {
        // Wraps the trigger in the fewest elements that make it part of a task definition. The
        // item's name is hidden and nothing else is set, so the row holds the trigger's columns
        // alone.
        const QByteArray xml = QByteArray("<ScheduledTasks><TaskV2 name=\"t\"><Properties><Task><Triggers>") +
                               c.trigger + "</Triggers></Task></Properties></TaskV2></ScheduledTasks>";
        const std::vector<SettingEntry> rows = ReadBytes(QStringLiteral("ScheduledTasks"), xml);
        ASSERT_EQ(rows.size(), 1u) << c.trigger;
        ExpectColumns(rows[0], c.expected);
    }
}

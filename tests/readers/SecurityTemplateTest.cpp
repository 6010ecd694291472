/*
 * Writes security templates and INF files into the test world, reads them with ProcessPolFile and
 * compares the rows it adds to NewSettings; smaller tests call TranslateSecuritySetting and the
 * field splitters directly. A template line passes through the line parser, then through the
 * vocabulary, which turns raw section, key and value into display text, and through SidNameCache
 * and the account lookup, which turn SIDs into names. These tables are shared state, so the
 * fixture sets them up before each test and clears the account names afterwards. The later tests
 * read similar files repeatedly, to show that whatever is kept from an earlier read never hides a
 * change in the file, the vocabulary or the names.
 */
#include "readers/SecurityTemplate.h"

#include "LoadWindowRecorder.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityVocabulary.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>
#include <vector>

namespace {
// Has a folder named "User" above the GUID. The tests append "\Machine\" or "\User\" after the
// GUID, and that later folder is the one that tells the side of the GPO.
const QString GpoFolderSecurityTemplateTest =
    QStringLiteral("C:\\Users\\User\\Archive\\example.com\\{31B2F340-016D-11D2-945F-00C04FB984F9}");
const QString TemplateTail = QStringLiteral("Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf");
// The one account that the lookup installed in SetUp can name. It appears in the template fixture
// and, with its last digit changed, serves as an unknown account as well.
const QString HelpdeskSid = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1106");

// The four text columns of a setting row, in the order the brace lists below use. Checks that call
// TranslateSecuritySetting directly leave type empty, since that call takes just section, key and
// value.
struct RowSecurityTemplateTest {
    QString keyPath, name, type, value;
    bool operator==(const RowSecurityTemplateTest&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failed comparison would print raw bytes instead of the texts.
void PrintTo(const RowSecurityTemplateTest& r, std::ostream* os) {
    *os << "{" << r.keyPath.toStdString() << " | " << r.name.toStdString() << " | " << r.type.toStdString() << " | "
        << r.value.toStdString() << "}";
}

// Starts at 1 because slot 0 is a placeholder. The GPO number, class, side and extension are left
// out here, so a test that cares about them has to look at NewSettings itself.
std::vector<RowSecurityTemplateTest> NewRows() {
    std::vector<RowSecurityTemplateTest> rows;
    for (size_t i = 1; i < NewSettings.size(); ++i) {
        const SettingEntry& s = NewSettings[i];
        rows.push_back({s.KeyPath, s.Name, s.Type, s.Value});
    }
    return rows;
}

// Builds the bytes of a little-endian UTF-16 file with its mark and Windows line ends. The text
// must use bare line feeds, as an existing CR LF would gain a second CR. For example "A" and a
// line feed become FF FE 41 00 0D 00 0A 00.
QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    const QString crlf = QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n"));
    for (QChar c : crlf) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray FixtureBytesSecurityTemplateTest(const char* name) {
    return testworld::ReadFile(testworld::Fixture(QStringLiteral("readers/security/") + QLatin1String(name)));
}

// Takes the Windows path that the reader will be given too, so both sides go through the same
// mapping to a place on disk.
void Put(const QString& winPath, const QByteArray& bytes) { testworld::WriteFile(ToLinuxPath(winPath), bytes); }

// Gives each test a loaded vocabulary, an empty table of account names, a directory that knows one
// group, and a GPO with number 1. Tests that need another extension, lookup or vocabulary replace
// that part after SetUp has run.
class SecurityTemplate : public testing::Test {
protected:
    void SetUp() override {
        AddExtensionNames();
        ASSERT_GT(SecurityExt, 0);
        // The catalogue must be on disk before the vocabulary is loaded, since the load is what
        // reads it. A test that wants the vocabulary without it has to remove the file and load
        // again.
        Put(QStringLiteral("C:\\Windows\\inf\\sceregvl.inf"), FixtureBytesSecurityTemplateTest("sceregvl.inf"));
        LoadSecurityVocabulary();
        // Keeps the reserved slot 0 and drops the other records, so no name learned in an earlier
        // test can answer in place of the lookup.
        SidNameCache.resize(1);
        // A domain group that only the directory knows.
        SetAccountLookup([](const QString&, const QByteArray& sid, AccountName* account) {
            // Returns 0 with the account filled in, or the Windows error ERROR_NONE_MAPPED, 1332,
            // for any other SID. Built-in groups such as BUILTIN\Administrators are still named in
            // the tests, so their names do not depend on this lookup.
            QString text;
            if (!ConvertSidToStringSid(sid, &text) || text != HelpdeskSid) return 1332;
            *account = {QStringLiteral("Helpdesk"), QStringLiteral("EXAMPLE"), SidTypeGroup};
            return 0;
        });
        // Slot 0 is unused and slot 1 is the GPO whose number the tests pass to ProcessPolFile.
        GPOs.assign(2, GPOEntry());
        CurrentExt = SecurityExt;
    }
    // Lookups installed by a test may hold its local variables by reference, so they must not stay
    // in place once the test is over. The names they gave are dropped with them.
    void TearDown() override {
        SetAccountLookup({});
        SidNameCache.resize(1);
    }
    // Tells whether the last GPO, number 1 here, lists the extension on a side, 0 for Machine and
    // 1 for User. The table may be shorter than the extension number; that counts as not listed,
    // and the size check keeps the index in range.
    static bool Present(int side, short ext) {
        const auto& table = GPOs.back().ExtSettings[size_t(side)];
        return size_t(ext) < table.size() && table[size_t(ext)].Listed;
    }
};
}  // namespace

TEST_F(SecurityTemplate, Utf16TemplateGivesTheNamesOfTheVocabulary) {
    // The archive lies below a folder named "User": the rows still belong to
    // the Machine side of the GPO.
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    Put(path, FixtureBytesSecurityTemplateTest("GptTmpl.inf"));
    ProcessPolFile(path, 1);

    // A letter outside Latin-1, which would be lost if the file were read through a single-byte
    // code page.
    const QString omega = QString::fromUtf8("\u03a9");
    // The comparison covers order as well as content. Sections with no display form for a key fall
    // back to the raw text: the unlisted registry value keeps "4,7", while a listed one with its
    // data 5 shows the wording of that choice.
    const std::vector<RowSecurityTemplateTest> expected = {
        {"Password Policy", "Minimum password age", "Setting", "1 days"},
        {"Password Policy", "Maximum password age", "Setting", "42 days"},
        {"Password Policy", "Minimum password length", "Setting", "7 characters"},
        {"Password Policy", "Password meet complexity requirements", "Setting", "Enabled"},
        {"Account Lockout Policy", "Account lockout threshold", "Setting", "0 invalid logon attempts"},
        {"System Access", "Require logon to change password", "Setting", "Disabled"},
        {"Security Options", "Accounts: Rename administrator account", "Setting", "Verwalter " + omega},
        {"Kerberos Policy", "Maximum lifetime for user tickets", "Setting", "10 hours"},
        {"Audit Policy", "Audit logon events", "Setting", "Success, Failure"},
        {"Audit Policy", "Audit system events", "Setting", "Success"},
        {"Event Log", "Retention method for Security log", "Setting", "Do not overwrite events (clear log manually)"},
        {"User Rights Assignment", "Backup files and directories", "Setting",
         "BUILTIN\\Administrators,BUILTIN\\Backup Operators"},
        {"User Rights Assignment", "Deny access to this computer from the network", "Setting", "BUILTIN\\Guests,Guest"},
        {"Restricted Groups", "BUILTIN\\Administrators is a member of", "Setting", ""},
        {"Restricted Groups", "BUILTIN\\Administrators contains these members", "Setting",
         "EXAMPLE\\Helpdesk,BUILTIN\\Users"},
        {"System Services", "Spooler", "Setting", "4,D:AR(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"},
        {"Security Options", "Accounts: Limit local account use of blank passwords to console logon only", "Setting",
         "Enabled"},
        {"Security Options", "Network security: LAN Manager authentication level", "Setting",
         "Send NTLMv2 response only, refuse LM & NTLM"},
        // Every flag of the value, the high ones included.
        {"Security Options",
         "Network security: Minimum session security for NTLM SSP based (including secure RPC) clients", "Setting",
         "Require message integrity/Require NTLMv2 session security/Require 128-bit encryption"},
        {"Security Options", "Interactive logon: Message title for users attempting to log on", "Setting",
         "Welcome, " + omega + "mega"},
        {"Registry Values", "MACHINE\\Software\\Example\\Unlisted", "Setting", "4,7"},
        {"Registry Keys", "MACHINE\\SOFTWARE\\Example", "Setting", "0,D:PAR(A;CI;KA;;;BA)"},
        {"File Security", "%SystemRoot%\\system32\\example.exe", "Setting", "2,D:PAR(A;;FA;;;BA)"},
    };
    EXPECT_EQ(NewRows(), expected);
    // The columns NewRows leaves out: the GPO number handed to ProcessPolFile, the extension in
    // force during the pass, and the class, which is 2 for Machine rows here and for User rows in
    // the tests below.
    for (size_t i = 1; i < NewSettings.size(); ++i) {
        EXPECT_EQ(NewSettings[i].GPOSource, 1);
        EXPECT_EQ(NewSettings[i].Class, 2);
        EXPECT_EQ(NewSettings[i].ExtInt, SecurityExt);
    }
    EXPECT_TRUE(Present(0, SecurityExt));
    EXPECT_FALSE(Present(1, SecurityExt));

    // Translating a produced row again changes nothing (the cache and the
    // snapshot readers translate every row they read back).
    for (size_t i = 1; i < NewSettings.size(); ++i) {
        // Works on a copy, so the stored row is there to compare with. A value such as "1 days"
        // must come back as it is and not gain its unit a second time.
        SettingEntry s = NewSettings[i];
        TranslateSecuritySetting(SecurityExt, s.KeyPath, s.Name, s.Value);
        EXPECT_EQ(s, NewSettings[i]);
    }
}

TEST_F(SecurityTemplate, UserSideFileMarksTheUserSide) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\User\\") + TemplateTail;
    Put(path, Utf16File(QStringLiteral("[System Access]\nMaximumPasswordAge = 30\n")));
    // The caller chooses the side before reading; the new row takes its UserMach from here.
    CurrentSide = 1;
    ProcessPolFile(path, 1);
    EXPECT_EQ(
        NewRows(),
        (std::vector<RowSecurityTemplateTest>{{"Password Policy", "Maximum password age", "Setting", "30 days"}}));
    EXPECT_EQ(NewSettings[1].UserMach, 1);
    // Both sides are checked, since a reader that marked the extension on Machine and User alike
    // would pass the first check alone.
    EXPECT_TRUE(Present(1, SecurityExt));
    EXPECT_FALSE(Present(0, SecurityExt));
}

TEST_F(SecurityTemplate, OnlySecurityRowsAreTranslated) {
    // Each case runs twice: under the security extension it must give the expected texts, and
    // under the Internet Explorer extension all three strings must come back unchanged.
    struct Case {
        QString section, key, value;
        RowSecurityTemplateTest expected;  // keyPath, name, unused, value
    };
    // Eight entries of 13 characters and seven commas make 111 characters, which is past the limit
    // of 100 up to which the SIDs in a list are replaced by names.
    const QString longList = QStringLiteral(
        "*S-1-5-32-544,*S-1-5-32-545,*S-1-5-32-546,*S-1-5-32-547,*S-1-5-32-548,"
        "*S-1-5-32-549,*S-1-5-32-550,*S-1-5-32-551");
    // Matching ignores case, as "minimumpasswordage" and "__MEMBEROF" show. Section, key and value
    // are translated separately: audit value 7 and complexity value 2 have no wording, so they
    // stay numbers although their section and key get display names.
    const Case cases[] = {
        {"System Access", "minimumpasswordage", "2", {"Password Policy", "Minimum password age", "", "2 days"}},
        // The key holds a blank: already a display name.
        {"System Access", "Minimum password age", "2", {"System Access", "Minimum password age", "", "2"}},
        // A bare key the vocabulary knows only with its section.
        {"Other", "MinimumPasswordAge", "2", {"Other", "MinimumPasswordAge", "", "2"}},
        // Lists of 101 characters or more stay lists of SIDs.
        {"Group Membership",
         "*S-1-5-32-544__Members",
         longList,
         {"Restricted Groups", "BUILTIN\\Administrators contains these members", "", longList}},
        {"Group Membership",
         "*S-1-5-32-545__MEMBEROF",
         "*S-1-5-32-544",
         {"Restricted Groups", "BUILTIN\\Users is a member of", "", "BUILTIN\\Administrators"}},
        // A group written by name is left as it is.
        {"Group Membership",
         "Operators__Members",
         "*S-1-5-32-544",
         {"Group Membership", "Operators__Members", "", "*S-1-5-32-544"}},
        {"Event Audit", "AuditPolicyChange", "7", {"Audit Policy", "Audit policy change", "", "7"}},
        {"System Access",
         "PasswordComplexity",
         "2",
         {"Password Policy", "Password meet complexity requirements", "", "2"}},
    };
    for (const Case& c : cases) {
        // The call changes its three arguments in place, so the case is copied for it, and copied
        // afresh before the second call.
        QString section = c.section, key = c.key, value = c.value;
        TranslateSecuritySetting(SecurityExt, section, key, value);
        EXPECT_EQ((RowSecurityTemplateTest{section, key, "", value}), c.expected) << c.key.toStdString();
        section = c.section, key = c.key, value = c.value;
        TranslateSecuritySetting(IEMaintenanceExt, section, key, value);
        EXPECT_EQ((RowSecurityTemplateTest{section, key, "", value}),
                  (RowSecurityTemplateTest{c.section, c.key, "", c.value}));
    }
}

// Rows read back hand out one string for each repeated text, and a row is
// asked again with the same strings GPO after GPO: it must give what the
// same texts in strings of their own give, also once the table of account
// names or the vocabulary has changed in between.
TEST_F(SecurityTemplate, RowsAskedAgainWithTheSameStringsGiveWhatTheirTextsGive) {
    // The table of names is keyed by the SID with its leading asterisk, as templates write it. The
    // lookup from SetUp does not know this account, so any name shown for it comes from the table.
    const QString known = QStringLiteral("*S-1-5-21-1-2-3-1500");
    struct Case {
        QString section, key, value;
    };
    // The checks further down pick results by position, namely 0 and 3 to 7, so a new case belongs
    // at the end of the list.
    const Case cases[] = {
        {"System Access", "MinimumPasswordAge", "2"},
        {"System Access", "PasswordComplexity", "1"},
        {"Event Audit", "AuditLogonEvents", "3"},
        {"Privilege Rights", "SeBackupPrivilege", known + ",*S-1-5-32-544"},
        {"Group Membership", known + "__Memberof", "*S-1-5-32-544"},
        {"Group Membership", "*S-1-5-32-544__Members", known},
        {"Privilege Rights", "SeRight7Privilege", known},
        {"Registry Values", "MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\LmCompatibilityLevel", "4,5"},
        {"Registry Values", "MACHINE\\Software\\Example\\Unlisted", "4,7"},
        {"Service General Setting", "Spooler", "4,D:AR"},
        {"Password Policy", "Minimum password age", "2 days"},
        {"Privilege Rights", "SeBackupPrivilege", ""},
        {"", "", ""},
    };
    // Builds a string with characters of its own, where a plain QString copy would share them with
    // the original. A null string is returned as null, because building from its data would turn
    // it into an empty one.
    const auto own = [](const QString& s) { return s.isNull() ? QString() : QString(s.constData(), s.size()); };
    // The rows as the shared strings give them, each asked twice, after
    // checking them against the same texts in strings of their own.
    const auto rows = [&](const char* stage) {
        // Collects the answers obtained with unshared strings. The shared ones are compared
        // against them on the spot, so the returned rows stand for both.
        std::vector<RowSecurityTemplateTest> out;
        for (const Case& c : cases) {
            QString section = own(c.section), key = own(c.key), value = own(c.value);
            TranslateSecuritySetting(SecurityExt, section, key, value);
            const RowSecurityTemplateTest alone{section, key, "", value};
            // Assigning a QString shares its characters, so both rounds hand over the very same
            // strings as earlier stages did. The second round asks right after the first has had
            // the chance to be remembered.
            for (int round = 0; round < 2; ++round) {
                section = c.section, key = c.key, value = c.value;
                TranslateSecuritySetting(SecurityExt, section, key, value);
                EXPECT_EQ((RowSecurityTemplateTest{section, key, "", value}), alone)
                    << stage << ": " << c.key.toStdString();
            }
            out.push_back(alone);
        }
        return out;
    };
    // Has to come before the first stage, so that the rows start out with a name that the next
    // stage can make out of date.
    SidNameCache.Add(known, QStringLiteral("EXAMPLE\\Old"));
    std::vector<RowSecurityTemplateTest> got = rows("first");
    EXPECT_EQ(got[0], (RowSecurityTemplateTest{"Password Policy", "Minimum password age", "", "2 days"}));
    // Each SID in the list is named on its own and the comma stays: the first gets its name from
    // the record just added, the second is a built-in group.
    EXPECT_EQ(got[3], (RowSecurityTemplateTest{"User Rights Assignment", "Backup files and directories", "",
                                               "EXAMPLE\\Old,BUILTIN\\Administrators"}));
    EXPECT_EQ(got[4], (RowSecurityTemplateTest{"Restricted Groups", "EXAMPLE\\Old is a member of", "",
                                               "BUILTIN\\Administrators"}));
    // The vocabulary has no entry for this right yet, so nothing is translated, and even the SID
    // keeps its asterisk although the table could name it.
    EXPECT_EQ(got[6], (RowSecurityTemplateTest{"Privilege Rights", "SeRight7Privilege", "", known}));
    EXPECT_EQ(got[7], (RowSecurityTemplateTest{"Security Options", "Network security: LAN Manager authentication level",
                                               "", "Send NTLMv2 response only, refuse LM & NTLM"}));

    // Renames the existing record instead of adding one. The strings of the cases are the same as
    // before, so an answer remembered without regard to the table would still say "Old".
    SidNameCache.SetName(size_t(SidNameCache.Find(known)), QStringLiteral("EXAMPLE\\New"));
    got = rows("renamed");
    // The new name has to show in all three places an account can stand: inside a list, within the
    // key of a membership row, and as a single member.
    EXPECT_EQ(got[3].value, "EXAMPLE\\New,BUILTIN\\Administrators");
    EXPECT_EQ(got[4].name, "EXAMPLE\\New is a member of");
    EXPECT_EQ(got[5].value, "EXAMPLE\\New");

    // Gives the right that was unknown so far a display name. Row 6 must then change from its raw
    // form to the new section and key, with its SID named from the table, although the same
    // strings were answered raw twice before.
    AddSecuritySetting(QStringLiteral("Privilege Rights|SeRight7Privilege"), QString(),
                       QStringLiteral("User Rights Assignment|Right seven"), QStringLiteral("6"), QString());
    got = rows("added");
    EXPECT_EQ(got[6], (RowSecurityTemplateTest{"User Rights Assignment", "Right seven", "", "EXAMPLE\\New"}));

    // An account nobody knows is asked for at every reading, though the
    // table, once it has its record, stays as it was.
    const QString section = QStringLiteral("Privilege Rights"), key = QStringLiteral("SeBackupPrivilege");
    // Neither the table nor the lookup from SetUp knows this SID, so it is shown as it is, without
    // the asterisk.
    const QString value = QStringLiteral("*S-1-5-21-9-9-9-1234");
    for (int round = 0; round < 3; ++round) {
        // Both counters are taken anew in each round, so the checks below speak about that one
        // call alone.
        const quint64 lookups = SidLookupsMade(), stamp = SidNameCache.Stamp();
        QString s = section, k = key, v = value;
        TranslateSecuritySetting(SecurityExt, s, k, v);
        EXPECT_EQ(v, "S-1-5-21-9-9-9-1234");
        EXPECT_GT(SidLookupsMade(), lookups);
        // The first round is left out because it may still add the record that says the account is
        // unknown, and that changes the stamp.
        if (round > 0) {
            EXPECT_EQ(SidNameCache.Stamp(), stamp);
        }
    }
}

TEST_F(SecurityTemplate, NextHexByteReadsTheWholeFieldAsHexadecimal) {
    struct Case {
        const char* line;
        qint32 byte;
        const char* rest;
    };
    // The field ends at the first comma, which is removed with it, even when the field is bad:
    // "1FF,0" gives -1 because it exceeds a byte, and leaves "0". Blanks around a field and a 0x
    // prefix in either case are accepted, and an empty field or a bare prefix counts as 0. Since
    // -1 marks failure, a written "-1" is a failure too.
    const Case cases[] = {
        {"1,2", 1, "2"}, {"0x01,00", 1, "00"}, {" ff ,x", 255, "x"}, {"0XA", 10, ""}, {"", 0, ""},
        {",7", 0, "7"},  {"1FF,0", -1, "0"},   {"zz", -1, ""},       {"0x", 0, ""},   {"-1", -1, ""},
    };
    for (const Case& c : cases) {
        // Passed by reference: the call returns the byte and leaves the rest of the line in the
        // variable, so that a caller can go on from field to field.
        QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(NextHexByte(line), c.byte) << c.line;
        EXPECT_EQ(line, QString::fromLatin1(c.rest)) << c.line;
    }
}

TEST_F(SecurityTemplate, ThreeFieldLines) {
    struct Case {
        const char* line;
        bool ok;
        const char* f1;
        const char* f2;
        const char* f3;
    };
    // A comma inside quotes does not split, and the quotes and the blanks around a field are
    // dropped. Exactly three fields are needed, and the last must not be empty: "a,b," has its two
    // commas and is still refused.
    const Case cases[] = {
        {"Spooler,4,\"D:AR(A;;CC;;;BA)\"", true, "Spooler", "4", "D:AR(A;;CC;;;BA)"},
        {" \"C:\\a, b\" , 2 , \"x,y\" ", true, "C:\\a, b", "2", "x,y"},
        {"a,b", false, "", "", ""},
        {"a,b,c,d", false, "", "", ""},
        {"a,b,", false, "", "", ""},
        {"; a comment", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // The fields are filled from 1 to 3 and slot 0 is not looked at, so the array needs four
        // places.
        QString fields[4];
        EXPECT_EQ(SplitThreeFields(QString::fromLatin1(c.line), fields), c.ok) << c.line;
        // After a refusal the contents of the fields are not part of what is checked.
        if (!c.ok) continue;
        EXPECT_EQ(fields[1], QString::fromLatin1(c.f1));
        EXPECT_EQ(fields[2], QString::fromLatin1(c.f2));
        EXPECT_EQ(fields[3], QString::fromLatin1(c.f3));
    }
}

TEST_F(SecurityTemplate, RegistryLinesOfAnInternetExplorerFile) {
    // An ANSI INF file of Internet Explorer maintenance: no translation.
    CurrentExt = IEMaintenanceExt;
    const QString path =
        GpoFolderSecurityTemplateTest + QStringLiteral("\\User\\MICROSOFT\\IEAK\\BRANDING\\ZONES\\SecZones.inf");
    // Written in the ANSI code page without a mark, so the accented letter also tests the
    // decoding. The lines cover quoted text with a comma, numbers as byte lists, a flag written in
    // decimal (65537 is 0x10001), a binary value run on over three lines, and a last line that
    // promises a continuation the file does not have.
    Put(path,
        ToCodePage(QString::fromUtf8("[Version]\r\n"
                                     "Signature=\"$Chicago$\"\r\n"
                                     "[DefaultInstall]\r\n"
                                     "AddReg=Zone.Reg\r\n"
                                     "[Zone.Reg]\r\n"
                                     "HKCU,\"Software\\Zones\\1\",\"DisplayName\",,\"Intranet zone \u00e9, local\"\r\n"
                                     "HKLM,Software\\Policies\\Example,Flags,0x00010001,01,00,01,00\r\n"
                                     "Comment = after a registry line\r\n"
                                     "HKCU,Software\\Example,Big,0x10001,ff,ff,ff,ff\r\n"
                                     "hkcu,Software\\Example,Short,0X10001,1\r\n"
                                     "HKCU,Software\\Example,Decimal,65537,0x02,0,0,0\r\n"
                                     "HKCR,Software\\Example,Blob,1,de,ad,\\\r\n"
                                     "  be,ef,\\\r\n"
                                     "01\r\n"
                                     "HKLM,Software\\Example,,,\r\n"
                                     "HKLM,Software\\Example,Odd,0x4,1,2\r\n"
                                     "HKLM,Software\\Example,Garbled,0x10001,1,0,zz,0\r\n"
                                     "; a comment without an equals sign\r\n"
                                     "HKLM,Software\\Example,Tail,1,00,\\\r\n")));
    // The first problem gets a box of its own with the left-over text "1,2" from the line named
    // Odd. The other two are not shown singly but counted in one closing box.
    testworld::Ui()
        .AnswerMsgBox(vbOK, QStringLiteral("Unexpected Entry in ProcessPolFile:\r1,2\rFilename:") + path)
        .AnswerMsgBox(vbOK, QStringLiteral("2 further problems in '") + path +
                                QStringLiteral("' are listed in the load errors."));
    CurrentSide = 1;
    ProcessPolFile(path, 1);
    // Number bytes are read lowest first: 01,00,01,00 is 1 + 65536 = 65537, and four times ff is
    // 4294967295. Bytes that are not there count as 0, so a lone 1 gives 1, while the unreadable
    // "zz" leaves the value empty. The plain "Comment" line takes the key path of the registry
    // line before it. Blob joins its three lines without backslashes or indentation, and Tail
    // keeps its trailing comma.
    const std::vector<RowSecurityTemplateTest> expected = {
        {"Registry_User\\Software\\Zones\\1", "DisplayName", "REG_SZ",
         QString::fromUtf8("Intranet zone \u00e9, local")},
        {"Registry_Machine\\Software\\Policies\\Example", "Flags", "Dword", " 65537"},
        {"Registry_Machine\\Software\\Policies\\Example", "Comment", "Setting", "after a registry line"},
        {"Registry_User\\Software\\Example", "Big", "Dword", " 4294967295"},
        {"Registry_User\\Software\\Example", "Short", "Dword", " 1"},
        {"Registry_User\\Software\\Example", "Decimal", "Dword", " 2"},
        {"Registry_Classes Root\\Software\\Example", "Blob", "Binary", "1,de,ad,be,ef,01"},
        {"Registry_Machine\\Software\\Example", "Odd", "Setting", ""},
        {"Registry_Machine\\Software\\Example", "Garbled", "Dword", ""},
        {"Registry_Machine\\Software\\Example", "Tail", "Binary", "1,00,"},
    };
    EXPECT_EQ(NewRows(), expected);
    // The extension in force goes into the rows as it is, whatever kind of file was read.
    for (size_t i = 1; i < NewSettings.size(); ++i) EXPECT_EQ(NewSettings[i].ExtInt, IEMaintenanceExt);
    EXPECT_TRUE(Present(1, IEMaintenanceExt));
    EXPECT_FALSE(Present(0, IEMaintenanceExt));
}

TEST_F(SecurityTemplate, DamagedFileKeepsWhatWasWholeAndNamesTheBrokenLine) {
    // Cut inside a line, half-way through a UTF-16 code unit.
    QByteArray bytes = FixtureBytesSecurityTemplateTest("GptTmpl.inf");
    // Encodes the key name the way the file holds it, and drops the two bytes of the mark, which
    // stand just at the start of a file and would keep the search from matching.
    const QByteArray cut = Utf16File(QStringLiteral("MaximumPasswordAge")).mid(2);
    const qsizetype at = bytes.indexOf(cut);
    // A fixture without this key would give -1, and the cut below would then fall in the wrong
    // place.
    ASSERT_GT(at, 0);
    // Keeps seven whole characters of two bytes each, "Maximum", and one byte of the eighth, 15
    // bytes in all. The message below names just "Maximum", so the half character is dropped.
    bytes.truncate(at + 2 * 7 + 1);
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    Put(path, bytes);
    testworld::Ui().AnswerMsgBox(vbOK,
                                 QStringLiteral("Unexpected Entry in ProcessPolFile(2):\rMaximum\rFilename:") + path);
    ProcessPolFile(path, 1);
    // The setting on the line before the cut was complete and must survive the damage after it.
    EXPECT_EQ(NewRows(),
              (std::vector<RowSecurityTemplateTest>{{"Password Policy", "Minimum password age", "Setting", "1 days"}}));
}

TEST_F(SecurityTemplate, MissingOrUnreadFileGivesNoRows) {
    ProcessPolFile(GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail, 1);
    EXPECT_TRUE(NewRows().empty());
    // A file that is not there must not mark the extension as present in the GPO either.
    EXPECT_FALSE(Present(0, SecurityExt));

    // When the file is not loaded, the lines of the file loaded before are
    // not taken for it.
    const QString other = QStringLiteral("C:\\other.inf");
    Put(other, QByteArray("[System Access]\r\nMinimumPasswordAge = 3\r\n"));
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    Put(path, QByteArray("[System Access]\r\nMaximumPasswordAge = 9\r\n"));
    // Loads two lines into the line buffer that the readers share. The two files hold different
    // settings, so a row with 3 days would come from these stale lines and one with 9 days from
    // the file that should not have been loaded.
    OpenFile(other, MayExist, SkipFile);
    ASSERT_EQ(LineCount, 2);
    // With this state set, the load inside ProcessPolFile does not take place although the
    // template exists, and no message appears.
    FileErrorState = 15;
    ProcessPolFile(path, 1);
    EXPECT_TRUE(NewRows().empty());
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A baseline's template on a computer without sceregvl.inf (every Linux
// one): the Security Options and the later user rights read by name.
TEST_F(SecurityTemplate, BaselineReadsByNameWithoutTheCatalogueOfThisComputer) {
    // SetUp has already written the catalogue and loaded it, so it takes both steps here: removing
    // the file and loading the vocabulary again.
    QFile::remove(ToLinuxPath(QStringLiteral("C:\\Windows\\inf\\sceregvl.inf")));
    LoadSecurityVocabulary();
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    Put(path, FixtureBytesSecurityTemplateTest("BaselineGptTmpl.inf"));
    ProcessPolFile(path, 1);

    const QString options = QStringLiteral("Security Options");
    const QString services = QStringLiteral(
        "NT AUTHORITY\\LOCAL SERVICE,NT AUTHORITY\\NETWORK SERVICE,"
        "BUILTIN\\Administrators,NT AUTHORITY\\SERVICE");
    // The wording tells which source answered: the authentication level reads "only. Refuse LM &
    // NTLM" here, while the tests that load the catalogue expect "only, refuse LM & NTLM". Rows
    // come in the order of the file, so Security Options entries stand both before and after the
    // user rights.
    const std::vector<RowSecurityTemplateTest> expected = {
        {"Password Policy", "Minimum password length", "Setting", "14 characters"},
        {"Password Policy", "Password meet complexity requirements", "Setting", "Enabled"},
        {"Account Lockout Policy", "Account lockout threshold", "Setting", "10 invalid logon attempts"},
        {options, "Accounts: Guest account status", "Setting", "Disabled"},
        {options, "Network access: Allow anonymous SID/Name translation", "Setting", "Disabled"},
        {"Audit Policy", "Audit policy change", "Setting", "Success"},
        {"User Rights Assignment", "Access Credential Manager as a trusted caller", "Setting", ""},
        {"User Rights Assignment", "Create global objects", "Setting", services},
        {"User Rights Assignment", "Create symbolic links", "Setting", "BUILTIN\\Administrators"},
        {"User Rights Assignment", "Impersonate a client after authentication", "Setting", services},
        {"User Rights Assignment", "Access this computer from the network", "Setting",
         "BUILTIN\\Administrators,BUILTIN\\Remote Desktop Users"},
        {options, "User Account Control: Run all administrators in Admin Approval Mode", "Setting", "Enabled"},
        {options, "User Account Control: Behavior of the elevation prompt for administrators in Admin Approval Mode",
         "Setting", "Prompt for consent on the secure desktop"},
        {options, "User Account Control: Behavior of the elevation prompt for standard users", "Setting",
         "Automatically deny elevation requests"},
        {options, "Interactive logon: Machine inactivity limit", "Setting", "900 seconds"},
        {options, "Interactive logon: Message text for users attempting to log on", "Setting",
         "Authorised use only.,Activity is logged."},
        {options, "Network security: Configure encryption types allowed for Kerberos", "Setting",
         "AES128_HMAC_SHA1/AES256_HMAC_SHA1"},
        {options, "Interactive logon: Number of previous logons to cache (in case domain controller is not available)",
         "Setting", "4 logons"},
        {options, "Interactive logon: Smart card removal behavior", "Setting", "Lock Workstation"},
        {options, "Network security: LAN Manager authentication level", "Setting",
         "Send NTLMv2 response only. Refuse LM & NTLM"},
        {options, "Network security: Minimum session security for NTLM SSP based (including secure RPC) clients",
         "Setting", "Require NTLMv2 session security/Require 128-bit encryption"},
        {options,
         "Audit: Force audit policy subcategory settings (Windows Vista or later) to override audit policy category "
         "settings",
         "Setting", "Enabled"},
        {options, "Network access: Do not allow anonymous enumeration of SAM accounts", "Setting", "Enabled"},
        {options, "Network access: Restrict clients allowed to make remote calls to SAM", "Setting",
         "O:BAG:BAD:(A;;RC;;;BA)"},
        {options, "Microsoft network client: Digitally sign communications (always)", "Setting", "Enabled"},
        {options, "Microsoft network server: Digitally sign communications (always)", "Setting", "Enabled"},
        {options, "Domain member: Digitally encrypt or sign secure channel data (always)", "Setting", "Enabled"},
        {options, "Domain member: Maximum machine account password age", "Setting", "30 days"},
        {options, "System objects: Strengthen default permissions of internal system objects (e.g. Symbolic Links)",
         "Setting", "Enabled"},
        {options, "Recovery console: Allow automatic administrative logon", "Setting", "Disabled"},
        {options, "Shutdown: Allow system to be shut down without having to log on", "Setting", "Disabled"},
        // Not a security option: it stays as written.
        {"Registry Values", "MACHINE\\System\\CurrentControlSet\\Services\\USBSTOR\\Start", "Setting", "4,4"},
    };
    EXPECT_EQ(NewRows(), expected);
}

// Hundreds of junk lines: one box as worded for the first, the rest in the
// load's error list, and one box with their count, not a box per line.
TEST_F(SecurityTemplate, JunkLinesRaiseOneBoxAndACount) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    QString text = QStringLiteral("[Unicode]\nUnicode=yes\n[System Access]\n");
    // The lines are numbered from 0 to 499, so the checks can tell which one went into the box and
    // which ones into the list.
    for (int i = 0; i < 500; ++i) text += QStringLiteral("junk line %1\n").arg(i);
    Put(path, Utf16File(text));
    // Boxes are collected instead of being scripted one by one, so that a reader raising hundreds
    // of them fails at the count below.
    testworld::Ui().SetLenientMsgBoxes(true);
    QStringList listed;
    LoadWindowRecorder window;
    // The recorder stands in for the load window and hands over each listed problem; just its
    // comment text is kept.
    window.OnError = [&](const QString& comment, const QString&, const QString&) { listed << comment; };
    CurrentSide = 0;
    ProcessPolFile(path, 1);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    // Of 500 problems the first has its own box, and the second box gives the number of the rest,
    // 499. The section headers and "Unicode=yes" add nothing to that count.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("junk line 0"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("499 further problems in '") + path)) << boxes[1].toStdString();
    ASSERT_EQ(listed.size(), 499);
    EXPECT_TRUE(listed.last().contains(QStringLiteral("junk line 499")));
}

// The same template in GPO after GPO reads the same each time; what the
// lines give follows the vocabulary and the account names as they are at
// each read, and a bad line is reported at every read.
TEST_F(SecurityTemplate, RepeatedTemplateReadsAsItsOwnStateSays) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    // Replaces the last digit of the Helpdesk SID, turning 1106 into 1107, an account that the
    // lookup from SetUp does not know.
    const QString later = HelpdeskSid.left(HelpdeskSid.size() - 1) + QLatin1Char('7');
    // One line of each kind: a setting, an unlisted registry value, a right with an unknown
    // account, a binary value over two lines, plain lines after registry lines, and one junk line
    // that has to be reported.
    Put(path, Utf16File(QStringLiteral("[System Access]\nMinimumPasswordAge = 1\n"
                                       "[Registry Values]\nMACHINE\\Software\\Example\\Later=4,1\n"
                                       "[Privilege Rights]\nSeBackupPrivilege = *") +
                        later +
                        QStringLiteral("\n[Zone.Reg]\nHKLM,Software\\Example,Blob,1,de,\\\n  ad\n"
                                       "Comment = after a registry line\n"
                                       "HKCU,Software\\Example\\Single,Name,,\"text\"\n"
                                       "Note = after a one-line registry line\njunk line\n")));
    testworld::Ui().SetLenientMsgBoxes(true);
    // Empties just the list of rows. Whatever the reader keeps from an earlier pass stays in
    // place, which is what the repeated reads are meant to exercise.
    const auto read = [&] {
        NewSettings.assign(1, SettingEntry());
        ProcessPolFile(path, 1);
        return NewRows();
    };
    const RowSecurityTemplateTest backupBefore{"User Rights Assignment", "Backup files and directories", "Setting",
                                               later};
    const std::vector<RowSecurityTemplateTest> first = {
        {"Password Policy", "Minimum password age", "Setting", "1 days"},
        {"Registry Values", "MACHINE\\Software\\Example\\Later", "Setting", "4,1"},
        backupBefore,
        {"Registry_Machine\\Software\\Example", "Blob", "Binary", "1,de,ad"},
        {"Registry_Machine\\Software\\Example", "Comment", "Setting", "after a registry line"},
        {"Registry_User\\Software\\Example\\Single", "Name", "REG_SZ", "text"},
        {"Registry_User\\Software\\Example\\Single", "Note", "Setting", "after a one-line registry line"},
    };
    EXPECT_EQ(read(), first);
    EXPECT_EQ(read(), first);
    // The single junk line raises one box per read, so two reads give two; a read that skipped the
    // line as already known would leave the count at one.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 2);

    // A row added to the vocabulary names the value from the next read on.
    AddSecuritySetting(QStringLiteral("Registry Values|MACHINE\\Software\\Example\\Later"), QStringLiteral("4"),
                       QStringLiteral("Security Options|Later setting"), QStringLiteral("0"), QString());
    std::vector<RowSecurityTemplateTest> second = first;
    // The other rows are expected as before. With the new entry the raw "4,1" is a known choice,
    // and its 1 reads as "Enabled".
    second[1] = {"Security Options", "Later setting", "Setting", "Enabled"};
    EXPECT_EQ(read(), second);

    // An account the directory comes to know is named at the next read.
    SetAccountLookup([&](const QString&, const QByteArray& sid, AccountName* account) {
        // Takes the place of the lookup from SetUp and now knows the altered SID. It holds "later"
        // by reference, so it must not be called once the test body has ended.
        QString text;
        if (!ConvertSidToStringSid(sid, &text) || text != later) return 1332;
        *account = {QStringLiteral("Auditors"), QStringLiteral("EXAMPLE"), SidTypeGroup};
        return 0;
    });
    second[2].value = QStringLiteral("EXAMPLE\\Auditors");
    EXPECT_EQ(read(), second);
    // Four reads by now, one box each: a changed vocabulary or a new account does not stop the
    // junk line from being reported.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 4);
}

// Templates read one after another, each line at the place of a line read
// before: changed values, a line put in ahead of the others, and the same
// line under another registry key give what each file says.
TEST_F(SecurityTemplate, LinesAtThePlacesOfLinesReadBeforeGiveTheirOwnRows) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    const auto read = [&](const QString& text) {
        Put(path, Utf16File(text));
        NewSettings.assign(1, SettingEntry());
        ProcessPolFile(path, 1);
        return NewRows();
    };
    const RowSecurityTemplateTest age1{"Password Policy", "Minimum password age", "Setting", "1 days"};
    const RowSecurityTemplateTest age2{"Password Policy", "Minimum password age", "Setting", "2 days"};
    // A plain line after a registry line belongs to the key of that line. The same "Note = 1"
    // therefore gives a row under Software\A or Software\B, depending on the line above it.
    const auto note = [](const char* key, const char* value) {
        return RowSecurityTemplateTest{QStringLiteral("Registry_Machine\\Software\\") + QLatin1String(key), "Note",
                                       "Setting", QString::fromLatin1(value)};
    };
    const auto text = [](const char* key) {
        return RowSecurityTemplateTest{QStringLiteral("Registry_Machine\\Software\\") + QLatin1String(key), "Name",
                                       "REG_SZ", "x"};
    };
    struct Case {
        QString file;
        std::vector<RowSecurityTemplateTest> rows;
    };
    // The order of the files matters, as each is read on top of what the previous ones left. The
    // second repeats the first, the third changes value and key at the same places, the fourth
    // goes back but alters the note, and the fifth moves the lines down by one. In the sixth,
    // "Note = 1" stands once after a registry line and once under [System Access], where its key
    // path is the section name.
    const Case cases[] = {
        {QStringLiteral(
             "[System Access]\nMinimumPasswordAge = 1\n[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\nNote = 1\n"),
         {age1, text("A"), note("A", "1")}},
        {QStringLiteral(
             "[System Access]\nMinimumPasswordAge = 1\n[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\nNote = 1\n"),
         {age1, text("A"), note("A", "1")}},
        {QStringLiteral(
             "[System Access]\nMinimumPasswordAge = 2\n[Zone.Reg]\nHKLM,Software\\B,Name,,\"x\"\nNote = 1\n"),
         {age2, text("B"), note("B", "1")}},
        {QStringLiteral(
             "[System Access]\nMinimumPasswordAge = 1\n[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\nNote = 2\n"),
         {age1, text("A"), note("A", "2")}},
        {QStringLiteral(
             "[Zone.Reg]\n[System Access]\nMinimumPasswordAge = 1\n[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\n"
             "Note = 1\n"),
         {age1, text("A"), note("A", "1")}},
        {QStringLiteral("[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\nNote = 1\n[System Access]\nNote = 1\n"),
         {text("A"), note("A", "1"), RowSecurityTemplateTest{"System Access", "Note", "Setting", "1"}}},
        {QStringLiteral(
             "[System Access]\nMinimumPasswordAge = 1\n[Zone.Reg]\nHKLM,Software\\A,Name,,\"x\"\nNote = 1\n"),
         {age1, text("A"), note("A", "1")}},
    };
    // Every row, made anew or from a line read before, takes the pass's GPO, side and extension.
    CurrentSide = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.file), c.rows) << c.file.toStdString();
        for (size_t i = 1; i < NewSettings.size(); ++i) {
            EXPECT_EQ(NewSettings[i].GPOSource, 1) << i;
            EXPECT_EQ(NewSettings[i].Class, 2) << i;
            // The side comes from CurrentSide and not from the path, which lies in the Machine
            // folder here.
            EXPECT_EQ(NewSettings[i].UserMach, 1) << i;
            EXPECT_EQ(NewSettings[i].ExtInt, SecurityExt) << i;
        }
    }
    CurrentSide = 0;
}

// A binary value read before gives what the lines after it say in the file
// read now: other run-on lines, a file that ends inside the value, then a
// longer one that goes on.
TEST_F(SecurityTemplate, RepeatedBinaryValueFollowsTheLinesAfterIt) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    const auto read = [&](const QString& text) {
        Put(path, Utf16File(text));
        NewSettings.assign(1, SettingEntry());
        ProcessPolFile(path, 1);
        return NewRows();
    };
    // Ends in a comma and a backslash, so the value goes on in whatever line the tail of each case
    // puts next.
    const QString head = QStringLiteral("[Zone.Reg]\nHKLM,Software\\Example,Blob,1,de,\\\n");
    const auto blob = [](const char* value) {
        return RowSecurityTemplateTest{"Registry_Machine\\Software\\Example", "Blob", "Binary",
                                       QString::fromLatin1(value)};
    };
    const RowSecurityTemplateTest after{"Registry_Machine\\Software\\Example", "After", "Setting", "1"};
    struct Case {
        QString tail;
        std::vector<RowSecurityTemplateTest> rows;
    };
    // The same first line is followed by different tails, so the value has to be put together from
    // the file at hand. A tail that itself ends in a backslash at the end of the file leaves
    // "1,de,ad," with its comma, and the read after it must find the full value again.
    const Case cases[] = {
        {QStringLiteral("  ad,\\\n  be\nAfter = 1\n"), {blob("1,de,ad,be"), after}},
        {QStringLiteral("  ad,\\\n  be\nAfter = 1\n"), {blob("1,de,ad,be"), after}},
        {QStringLiteral("  ad,\\\n  ef\nAfter = 1\n"), {blob("1,de,ad,ef"), after}},
        {QStringLiteral("  01\nAfter = 1\n"), {blob("1,de,01"), after}},
        {QStringLiteral("  ad,\\\n"), {blob("1,de,ad,")}},
        {QStringLiteral("  ad,\\\n  be\nAfter = 1\n"), {blob("1,de,ad,be"), after}},
        {QStringLiteral("  ad,\\\n"), {blob("1,de,ad,")}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(head + c.tail), c.rows) << c.tail.toStdString();
    // Cut short by the end of the file the first time it is read.
    const QString cutShort = QStringLiteral("[Zone.Reg]\nHKLM,Software\\Example,Blob,1,00,\\\n  11,\\\n");
    EXPECT_EQ(read(cutShort), std::vector<RowSecurityTemplateTest>{blob("1,00,11,")});
    EXPECT_EQ(read(cutShort + QStringLiteral("  22\n")), std::vector<RowSecurityTemplateTest>{blob("1,00,11,22")});
}

// A line whose accounts the table names is kept with that table: read again
// it gives the same names, and once the table names an account anew, the new
// name. An account only the directory knows is asked for every time.
TEST_F(SecurityTemplate, RepeatedAccountLinesFollowTheTableOfNames) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    const QString sid = QStringLiteral("*S-1-5-21-1-2-3-1500");
    SidNameCache.Add(sid, QStringLiteral("EXAMPLE\\Old"));
    Put(path, "[Privilege Rights]\r\nSeBackupPrivilege = *S-1-5-21-1-2-3-1500,*" + HelpdeskSid.toUtf8() + "\r\n");
    // Returns the value of the last row this read added, or a null string when it added none. Rows
    // pile up over the calls, so the size before the read is what tells a new row from an old one.
    auto value = [&] {
        const size_t first = NewSettings.size();
        ProcessPolFile(path, 1);
        return NewSettings.size() > first ? NewSettings.back().Value : QString();
    };
    EXPECT_EQ(value(), "EXAMPLE\\Old,EXAMPLE\\Helpdesk");
    // Taken after the first read, which had to ask the directory for the Helpdesk group. That
    // answer is now in the table, so the second read needs no lookup.
    const quint64 lookups = SidLookupsMade();
    EXPECT_EQ(value(), "EXAMPLE\\Old,EXAMPLE\\Helpdesk");
    EXPECT_EQ(SidLookupsMade(), lookups);  // both named by the table now
    SidNameCache.SetName(size_t(SidNameCache.Find(sid)), QStringLiteral("EXAMPLE\\New"));
    EXPECT_EQ(value(), "EXAMPLE\\New,EXAMPLE\\Helpdesk");
    // Drops the records of both accounts. One is put back under a third name and the group is not,
    // so its name can come just from asking the directory once more.
    SidNameCache.resize(1);
    SidNameCache.Add(sid, QStringLiteral("EXAMPLE\\Third"));
    EXPECT_EQ(value(), "EXAMPLE\\Third,EXAMPLE\\Helpdesk");
    EXPECT_GT(SidLookupsMade(), lookups);  // the directory asked again for the group

    // Copies carry the stamp of their records; every change takes a new one.
    SidNameTable copy = SidNameCache;
    EXPECT_EQ(copy.Stamp(), SidNameCache.Stamp());
    copy.Add("*S-1-5-32-544", "BUILTIN\\Administrators");
    EXPECT_NE(copy.Stamp(), SidNameCache.Stamp());
    // Setting the name a record has already is no change.
    const quint64 before = copy.Stamp();
    copy.SetName(size_t(copy.Find(sid)), copy[size_t(copy.Find(sid))].Name);
    EXPECT_EQ(copy.Stamp(), before);
}

// An account nobody knows is asked for at every read and shown by its SID;
// the table, which already says so, does not change, so what the other
// lines gave is kept.
TEST_F(SecurityTemplate, UnknownAccountLeavesTheTableAsItWas) {
    const QString path = GpoFolderSecurityTemplateTest + QStringLiteral("\\Machine\\") + TemplateTail;
    Put(path, "[Privilege Rights]\r\nSeBackupPrivilege = *S-1-5-21-9-9-9-1234\r\n");
    auto value = [&] {
        const size_t first = NewSettings.size();
        ProcessPolFile(path, 1);
        return NewSettings.size() > first ? NewSettings.back().Value : QString();
    };
    EXPECT_EQ(value(), "S-1-5-21-9-9-9-1234");
    // Taken after the first read, which may have added the record for the unknown account. From
    // then on the table must stay as it is, while the directory is still asked, because it could
    // learn the account at any time.
    const quint64 stamp = SidNameCache.Stamp();
    const quint64 lookups = SidLookupsMade();
    EXPECT_EQ(value(), "S-1-5-21-9-9-9-1234");
    EXPECT_GT(SidLookupsMade(), lookups);
    EXPECT_EQ(SidNameCache.Stamp(), stamp);
}

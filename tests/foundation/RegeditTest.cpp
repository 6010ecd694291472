// The reporting and quiet registry wrappers on real hive files of the test world.
#include "TestWorld.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditOK.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

using namespace testworld;

namespace {
constexpr int kBoxStyle = vbOKCancel + vbCritical;  // the registry error box

// TESTPC is the machine whose hives the local registry calls in these tests work on.
QString HivePath(const QString& hive, const QString& machine = "TESTPC") {
    return World() + "/machines/" + machine + "/registry/" + hive + ".reg";
}
// Replaces the whole hive, so earlier keys are gone. Some tests call it again halfway to start
// from a new state.
void WriteHive(const QString& hive, const QString& body) {
    WriteFile(HivePath(hive), ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
}
// A rule is a word and a key path: "read" lets the key be opened for reading and refuses writes,
// "deny" refuses the read as well.
void WriteAcl(const QString& hive, const QString& rules) {
    WriteFile(World() + "/machines/TESTPC/registry/" + hive + ".acl", rules.toLatin1());
}
// Gives the text as it stands on disk, so a test can check what was stored without going through
// the wrappers under test.
QString HiveText(const QString& hive) { return QString::fromLatin1(ReadFile(HivePath(hive))); }
// Calls RegOpenKeyEx directly, so a missing key is an ordinary false and raises no box from the
// wrappers.
bool KeyExists(HKEY root, const QString& path) {
    HKEY h = 0;
    if (RegOpenKeyEx(root, path, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}
// The one box shown since the last Clear, with the registry box's style.
void ExpectOneBox(const QString& text, int style = kBoxStyle) {
    // On a wrong count the assertion leaves this helper but not the calling test, and the boxes
    // are then not cleared. Later counts in that test are off too, so look at the first failure.
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].text, text);
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, style);
    // Starts the count afresh, so that the next check sees just its own box.
    testworld::Ui().Clear();
}
}  // namespace

TEST(Regedit, ReadOnlyKeyOpensForReadingAndAWriteIsDenied) {
    WriteHive("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Software\\Locked]\r\n\"Old\"=\"1\"\r\n");
    WriteAcl("HKEY_CURRENT_USER", "read HKEY_CURRENT_USER\\Software\\Locked\r\n");
    // Full access and read/write are denied; the third attempt reads.
    ASSERT_EQ(OpenRegKey(HKEY_CURRENT_USER, "\\Software\\Locked\\", MustExist, ReportAccessDenied, false), 0);
    EXPECT_EQ(RegResult, 0);
    // Leading and trailing backslashes are cut off before the path is used, and the trimmed form
    // is what RegKeyPath holds.
    EXPECT_EQ(RegKeyPath, "Software\\Locked");
    QByteArray data;
    EXPECT_EQ(RegQueryValueEx(RegKeyHandle, "Old", nullptr, &data), ERROR_SUCCESS);
    // The open succeeded, but just with read access, so the refusal shows up at the write. A zero
    // from OpenRegKey is no promise that the key can be changed.
    EXPECT_EQ(RegSetValueEx(RegKeyHandle, "New", REG_SZ, RegStringData("x")), ERROR_ACCESS_DENIED);
    // OpenRegKey leaves the open key in the global RegKeyHandle, and closing it is up to the
    // caller.
    RegCloseKey(RegKeyHandle);

    testworld::Ui().AnswerMsgBox(vbCancel, "Access Denied when creating Key:");
    SetRegString(HKEY_CURRENT_USER, "Software\\Locked", "New", "abc", MayExist);
    EXPECT_EQ(RegResult, ERROR_ACCESS_DENIED);
    ExpectOneBox("Access Denied when creating Key:\rBase Key=Software\\Locked\rData Descriptor=New\rData Value=abc");
    // An empty text is reported as data that could not be added.
    testworld::Ui().AnswerMsgBox(vbOK);
    SetRegString(HKEY_CURRENT_USER, "Software\\Locked", "New", "", MayExist);
    // The same refusal as above with another text: the wording depends on whether the value is
    // empty, not on the error code.
    ExpectOneBox("Unable to Add Data:\rBase Key=Software\\Locked\rData Descriptor=New\rData Value=");
    EXPECT_FALSE(HiveText("HKEY_CURRENT_USER").contains("New"));
}

TEST(Regedit, SetRegValueCreatesEveryMissingLevel) {
    WriteHive("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Software]\r\n");
    SetRegString(HKEY_CURRENT_USER, "Software\\Morvit\\Varnek\\Domains\\contoso.com", "Name", "Contoso", MayExist);
    EXPECT_EQ(RegResult, 0);
    const QString text = HiveText("HKEY_CURRENT_USER");
    const int a = int(text.indexOf("[HKEY_CURRENT_USER\\Software\\Morvit]"));
    const int b = int(text.indexOf("[HKEY_CURRENT_USER\\Software\\Morvit\\Varnek]"));
    const int c = int(text.indexOf("[HKEY_CURRENT_USER\\Software\\Morvit\\Varnek\\Domains\\contoso.com]"));
    // indexOf gives -1 for a missing line, so a missing first key fails a > 0, and a missing later
    // one cannot be greater than the one before. Parents must stand before their children in the
    // file.
    EXPECT_TRUE(a > 0 && b > a && c > b) << text.toStdString();
    EXPECT_TRUE(text.contains("\"Name\"=\"Contoso\""));
    // Stored as "Name" and asked for as "name": value names are found without regard to case.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\Morvit\\Varnek\\Domains\\contoso.com", "name", MustExist,
                           ReportAccessDenied, false),
              "Contoso");

    // With MustExist a missing key is reported and not created.
    testworld::Ui().AnswerMsgBox(vbOK, "Key Does not exist:");
    SetRegString(HKEY_CURRENT_USER, "Software\\Nope", "X", "1", MustExist);
    ExpectOneBox("Key Does not exist:\rKey=Software\\Nope");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Nope"));
}

TEST(Regedit, CreateUnderAReadOnlyKeyReportsEachLevel) {
    WriteHive("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\Software\\Policies]\r\n");
    WriteAcl("HKEY_LOCAL_MACHINE", "read HKEY_LOCAL_MACHINE\\Software\\Policies\r\n");
    // Accepts boxes without a queued answer, so the test can compare the full list of texts
    // afterwards.
    testworld::Ui().SetLenientMsgBoxes(true);
    CreateRegKey(HKEY_LOCAL_MACHINE, "Software\\Policies\\A\\B", MayExist);
    // A is refused under Policies, and the walk then looks for Policies\A to go on from and does
    // not find it. No box names B as a new key, so its creation was not tried.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList({"Access Denied when creating Key:\rBase Key=Software\\Policies\rNewKey=A",
                           "Unable to Find key:\rKey=Software\\Policies\\A"}));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Policies\\A"));
}

TEST(Regedit, AKeyTheRegistryCannotCreateEndsTheWalkAndTheWrite) {
    WriteHive("HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Software]\r\n");
    // A line break cannot be part of a key name: the creation fails with 87.
    testworld::Ui().SetLenientMsgBoxes(true);
    SetRegString(HKEY_CURRENT_USER, "Software\\Bad\nName\\Sub", "V", "x", MayExist);
    // Unlike a denial, this failure stops the walk at once: Sub is not mentioned as a new key. The
    // second box gives the whole path, because the write is abandoned as well.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList({"Unable to create Key:\rBase Key=Software\rNewKey=Bad\nName\rRC= 87",
                           "Unable to create Key:\rKey=Software\\Bad\nName\\Sub"}));
    for (const auto& p : testworld::Ui().Prompts()) EXPECT_EQ(p.style, kBoxStyle);
    // Compares the full file, so neither a part of the path nor the value may have been written.
    EXPECT_EQ(HiveText("HKEY_CURRENT_USER"),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n");
}

TEST(Regedit, DeleteRegKeyRecursesDepthFirst) {
    // Just some keys are listed. Levels such as Tree itself exist because a deeper path names
    // them.
    WriteHive("HKEY_CURRENT_USER",
              "[HKEY_CURRENT_USER\\Software\\Tree\\b\\b1\\b11]\r\n\"v\"=\"1\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Tree\\A\\a1]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Tree\\A\\a2\\a21]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Keep]\r\n");
    // Without the recurse flag the key stays.
    testworld::Ui().AnswerMsgBox(vbOK);
    // The trailing backslash is trimmed, so the box shows the path without it.
    DeleteRegKey(HKEY_CURRENT_USER, "Software\\Tree\\", MustExist, false);
    ExpectOneBox("Registry Key cannot be deleted because it contains sub keys:Software\\Tree");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\A\\a2\\a21"));

    // A key that has subkeys cannot be deleted, so the children have to go first: b11 before b1,
    // b1 before b, and Tree last.
    DeleteRegKey(HKEY_CURRENT_USER, "Software\\Tree", MustExist, true);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(RegResult, 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Keep"));
    EXPECT_FALSE(HiveText("HKEY_CURRENT_USER").contains("Tree"));

    testworld::Ui().AnswerMsgBox(vbOK);
    DeleteRegKey(HKEY_CURRENT_USER, "Software\\Tree", MustExist, true);
    ExpectOneBox("Registry Key for deletion not found:Software\\Tree");
    // With MayExist a key that is already gone is no error, which makes a repeated delete silent.
    DeleteRegKey(HKEY_CURRENT_USER, "Software\\Tree", MayExist, true);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(Regedit, DeleteRegKeyOfAProtectedKeyIsReportedAsDenied) {
    WriteHive("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\Software\\Fixed\\Leaf]\r\n");
    WriteAcl("HKEY_LOCAL_MACHINE", "read HKEY_LOCAL_MACHINE\\Software\\Fixed\r\n");
    // A leaf that may not be deleted has no subkeys to blame.
    testworld::Ui().AnswerMsgBox(vbOK);
    // The recurse flag is on and the leaf has no children, so the failure must be reported with
    // its code, 5 for access denied, and not blamed on subkeys.
    DeleteRegKey(HKEY_LOCAL_MACHINE, "Software\\Fixed\\Leaf", MustExist, true);
    ExpectOneBox("Unable to delete Key:Software\\Fixed\\Leaf\rReturn code= 5");
    testworld::Ui().AnswerMsgBox(vbOK);
    // The delete fails at Leaf, one level down, but there is one box and it names the key the
    // caller asked for.
    DeleteRegKey(HKEY_LOCAL_MACHINE, "Software\\Fixed", MustExist, true);
    ExpectOneBox("Unable to delete Key:Software\\Fixed\rReturn code= 5");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Fixed\\Leaf"));
}

TEST(Regedit, ListSubKeysSortsByUpperCasedName) {
    // Far longer than an ordinary key name, to show that no fixed buffer cuts it off.
    const QString longName(3000, 'q');
    // The LastWrite line belongs to the key above it, b, and is checked below through
    // LastWriteTime.
    WriteHive("HKEY_LOCAL_MACHINE",
              "[HKEY_LOCAL_MACHINE\\Software\\GP\\b]\r\n;LastWrite=2020-01-02T03:04:05.0000001Z\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\GP\\A]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\GP\\_x]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\GP\\" +
                  longName +
                  "]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\GP\\C]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\GP\\a2]\r\n\r\n");
    ListSubKeys(HKEY_LOCAL_MACHINE, "Software\\GP", MustExist);
    ASSERT_EQ(KeyListCount, 6);
    // Six keys and the unused slot 0. Loops over KeyList run from 1 to KeyListCount, both
    // included.
    ASSERT_EQ(KeyList.size(), 7u);
    // Upper-casing decides where "_x" goes: '_' is 95, after 'Z' at 90 but before 'a' at 97.
    // Lower-cased names would put it first.
    QStringList names;
    for (int i = 1; i <= KeyListCount; ++i) names << KeyList[size_t(i)].Name;
    // '_' sorts after the letters once both are upper-cased; long names are whole.
    EXPECT_EQ(names, QStringList({"A", "a2", "b", "C", longName, "_x"}));
    // Index 3 is b. The time counts 100-nanosecond steps since 1601: 13222407845 seconds make
    // 132224078450000000, and the last digit of the fraction adds 1.
    EXPECT_EQ(KeyList[3].LastWriteTime, 132224078450000001ULL);
    EXPECT_EQ(RegResult, 0);
    EXPECT_TRUE(HasSubKeys(HKEY_LOCAL_MACHINE, "Software\\GP"));
    EXPECT_FALSE(HasSubKeys(HKEY_LOCAL_MACHINE, "Software\\GP\\A"));

    // A missing key: an empty list, reported only with MustExist.
    ListSubKeys(HKEY_LOCAL_MACHINE, "Software\\Missing", MayExist);
    // The six entries of the previous call no longer count, so a failed listing cannot be mistaken
    // for the old result.
    EXPECT_EQ(KeyListCount, 0);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK);
    ListSubKeys(HKEY_LOCAL_MACHINE, "Software\\Missing", MustExist);
    ExpectOneBox("Unable to Find key:\rKey=Software\\Missing");
    // A missing key has no subkeys as far as HasSubKeys is concerned; its answer does not tell a
    // missing key from a leaf.
    EXPECT_FALSE(HasSubKeys(HKEY_LOCAL_MACHINE, "Software\\Missing"));
}

TEST(Regedit, ListSubKeysStopsAtTenThousand) {
    // Writes the keys from the highest number down, so K1 comes last in the file and is the one
    // left out when the limit is passed.
    auto hiveWith = [](int count) {
        QString body;
        for (int i = count; i >= 1; --i) body += "[HKEY_CURRENT_USER\\Many\\K" + QString::number(i) + "]\r\n";
        return body;
    };
    WriteHive("HKEY_CURRENT_USER", hiveWith(10000));
    // Exactly 10000 still fits and gives no warning; one more key below brings the box.
    ListSubKeys(HKEY_CURRENT_USER, "Many", MustExist);
    EXPECT_EQ(KeyListCount, 10000);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    WriteHive("HKEY_CURRENT_USER", hiveWith(10001));
    testworld::Ui().AnswerMsgBox(vbOK);
    ListSubKeys(HKEY_CURRENT_USER, "Many", MustExist);
    ExpectOneBox("Too many subkeys to load for Many\rOnly some will be loaded");
    ASSERT_EQ(KeyListCount, 10000);
    // The first 10000 enumerated (K10001 down to K2), sorted.
    EXPECT_EQ(KeyList[1].Name, "K10");
    // The order is by text, not by number: K10, K100, K1000 and K10000 come first and K9999 last.
    // The limit is applied before sorting, so the list is not the first 10000 names of the
    // alphabet.
    EXPECT_EQ(KeyList[10000].Name, "K9999");
    for (int i = 1; i <= KeyListCount; ++i) ASSERT_NE(KeyList[size_t(i)].Name, "K1");
}

TEST(Regedit, ListRegValuesSortsAndKeepsWholeValues) {
    const QString longText(5000, 'v');
    WriteHive("HKEY_CURRENT_USER",
              "[HKEY_CURRENT_USER\\Software\\Vals]\r\n"
              "\"zeta\"=\"" +
                  longText +
                  "\"\r\n"
                  "\"Beta\"=dword:00000041\r\n"
                  "\"alpha\"=hex(2):25,00,58,00,00,00\r\n"
                  "\"Empty\"=\"\"\r\n"
                  "@=\"d\"\r\n");
    ListRegValues(HKEY_CURRENT_USER, "Software\\Vals", MustExist);
    // Five values and the unused slot 0, laid out as in KeyList.
    ASSERT_EQ(RegValueList.size(), 6u);
    EXPECT_TRUE(RegValueList[0].Name.isEmpty());
    // The default value has an empty name and therefore sorts first. Slot 0 has an empty name too,
    // so an empty name does not mark the unused slot.
    const RegValueEntry& def = RegValueList[1];
    EXPECT_EQ(def.Name, "");
    EXPECT_EQ(def.Value, "d");
    EXPECT_EQ(RegValueList[2].Name, "alpha");
    EXPECT_EQ(RegValueList[2].ValueType, 2);
    // Six bytes make three UTF-16 characters: 25 00 is '%', 58 00 is 'X', and 00 00 is the
    // terminator. It is kept for this type, while the plain text "d" above comes without one.
    EXPECT_EQ(RegValueList[2].Value, QString("%X") + QChar(0));
    EXPECT_EQ(RegValueList[3].Name, "Beta");
    // A number is not turned into digits. Its bytes 41 00 00 00 become one character each, so 0x41
    // shows as "A" followed by three zero characters.
    EXPECT_EQ(RegValueList[3].Value, QString("A") + QChar(0) + QChar(0) + QChar(0));
    EXPECT_EQ(RegValueList[4].Name, "Empty");
    EXPECT_EQ(RegValueList[4].Value, "");
    EXPECT_EQ(RegValueList[5].Value, longText);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\Vals", "zeta", MustExist, ReportAccessDenied, false),
              longText);
}

TEST(Regedit, GetRegStringReportsByKeyModeAndAccessCode) {
    WriteHive("HKEY_LOCAL_MACHINE",
              "[HKEY_LOCAL_MACHINE\\Software\\Open]\r\n\"V\"=\"x\"\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Closed]\r\n\"V\"=\"x\"\r\n");
    WriteAcl("HKEY_LOCAL_MACHINE", "deny HKEY_LOCAL_MACHINE\\Software\\Closed\r\n");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "Software\\Open", "Missing", MayExist, ReportAccessDenied, false), "");
    // MayExist silences the box but not the result: RegResult is how a caller tells a missing
    // value from an empty one.
    EXPECT_EQ(RegResult, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to find requested Registry Key:");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "Software\\Open", "Missing", MustExist, ReportAccessDenied, false), "");
    ExpectOneBox("Unable to find requested Registry Key:\rKey=Software\\Open\rValue=Missing");
    // The last argument is the quiet flag, and it wins over MustExist.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "Software\\Open", "Missing", MustExist, ReportAccessDenied, true), "");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // The empty text comes back without a box although the key must exist, because a denial is
    // governed by the access argument and not by the key mode.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "Software\\Closed", "V", MustExist, IgnoreAccessDenied, false), "");
    EXPECT_EQ(RegResult, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK);
    GetRegString(HKEY_LOCAL_MACHINE, "Software\\Closed", "V", MustExist, ReportAccessDenied, false);
    ExpectOneBox("Unable to to access Registry key:\rKey=Software\\Closed\rValue=V");

    // Any other failure is unexpected and names the system text.
    testworld::Ui().AnswerMsgBox(vbOK);
    // This number is no open key, so the call fails with the code for an invalid handle. Neither
    // MayExist nor IgnoreAccessDenied covers that code, and the box appears in spite of both.
    GetRegString(HKEY(0x4444), "Software", "V", MayExist, IgnoreAccessDenied, false);
    ExpectOneBox("Unexpected error accessing Registry key:\rKey=Software\rValue=V\rError=The handle is invalid.");
}

TEST(Regedit, OpenRegKeyReportsOtherCodesTwice) {
    testworld::Ui().AnswerMsgBox(vbOK).AnswerMsgBox(vbCancel);
    // OpenRegKey answers 0 for success and 1 for failure; the real code is in RegResult. The quiet
    // wrappers use -1 for success, so the two must not be tested alike.
    EXPECT_EQ(OpenRegKey(HKEY(0x4444), "Software", MayExist, IgnoreAccessDenied, false), 1);
    EXPECT_EQ(RegResult, ERROR_INVALID_HANDLE);
    // The path is blank after a failure, so it does not go on naming a key that is not open.
    EXPECT_TRUE(RegKeyPath.isEmpty());
    ASSERT_EQ(testworld::Ui().Prompts().size(), 2u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].text, "The handle is invalid.");
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbOKOnly);
    EXPECT_EQ(testworld::Ui().Prompts()[1].text, "Error moving key \rKey=Software\rRC= 6");
    EXPECT_EQ(testworld::Ui().Prompts()[1].style, kBoxStyle);
}

TEST(Regedit, NumbersAsFourLittleEndianBytes) {
    // The key does not exist yet; the write creates it.
    SetRegDword(HKEY_CURRENT_USER, "Software\\Num", "Minus2", -2, MayExist);
    SetRegDword(HKEY_CURRENT_USER, "Software\\Num", "Ten", 10, MayExist);
    const QString text = HiveText("HKEY_CURRENT_USER");
    // -2 is stored as its two's complement, fffffffe. The line breaks on both sides make sure that
    // the whole line matches.
    EXPECT_TRUE(text.contains("\r\n\"Minus2\"=dword:fffffffe\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\n\"Ten\"=dword:0000000a\r\n"));
    qint32 n = 0;
    // -1 says that the read worked, while a positive result is an error code. The number itself
    // comes back through the last argument.
    EXPECT_EQ(GetRegDword(HKEY_CURRENT_USER, "Software\\Num", "Minus2", n), -1);
    EXPECT_EQ(n, -2);

    // Long has 300 bytes: 299 repeated ones and a last one without a comma.
    WriteHive("HKEY_LOCAL_MACHINE",
              "[HKEY_LOCAL_MACHINE\\Software\\Enum]\r\n"
              "\"Long\"=hex:" +
                  QString("01,").repeated(299) +
                  "01\r\n"
                  "\" All Ones \"=hex:ff,ff,ff,ff\r\n"
                  "\"Small\"=hex:02\r\n"
                  "\"Big\"=hex(b):00,01,00,00,00,00,00,80\r\n");
    // Names are trimmed and compared upper-cased; the type is not looked at.
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "all ones", MustExist, false), -1);
    // A single byte is enough: the missing higher bytes count as zero, so 02 reads as 2.
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "Small", MustExist, false), 2);
    // The first four of the eight bytes are 00 01 00 00, lowest byte first, which is 256. The 80
    // at the end is ignored.
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "Big", MustExist, false), 256);
    // The first four bytes are taken here as well, and the other 296 are ignored.
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "Long", MustExist, false), 0x01010101);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK);
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "None", MustExist, false), 0);
    ExpectOneBox("Unable to find requested value:\rKey=Software\\Enum\rValue=None");
    // With MayExist a missing value gives 0 and no box, just like a stored 0. Use GetRegDword
    // where the difference matters.
    EXPECT_EQ(GetRegValueByEnum(HKEY_LOCAL_MACHINE, "Software\\Enum", "None", MayExist, false), 0);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // GetRegDword reads four bytes at most; longer data is more data.
    n = 7;
    EXPECT_EQ(GetRegDword(HKEY_LOCAL_MACHINE, "Software\\Enum", "Big", n), ERROR_MORE_DATA);
    // The output is cleared even though data exists: 7 becomes 0 and not 256, which
    // GetRegValueByEnum gives for the same value.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GetRegDword(HKEY_LOCAL_MACHINE, "Software\\Enum", "Small", n), -1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(GetRegDword(HKEY_LOCAL_MACHINE, "Software\\Enum", "Missing", n), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegResult, ERROR_FILE_NOT_FOUND);

    // GetRegBinary reads values of any length.
    QByteArray bytes("old");
    EXPECT_EQ(GetRegBinary(HKEY_LOCAL_MACHINE, "Software\\Enum", "Long", bytes), -1);
    EXPECT_EQ(bytes, QByteArray(300, '\x01'));
    EXPECT_EQ(GetRegBinary(HKEY_LOCAL_MACHINE, "Software\\Enum", "Missing", bytes), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(bytes.isEmpty());
    // Filled again, so that the check below shows the read emptying it and not a leftover from the
    // call before.
    bytes = "old";
    EXPECT_EQ(GetRegBinary(HKEY_LOCAL_MACHINE, "Software\\NoKey", "Long", bytes), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(Regedit, PolicyBranchWinsAndLocks) {
    WriteHive("HKEY_CURRENT_USER",
              "[HKEY_CURRENT_USER\\Software\\Morvit\\Varnek]\r\n"
              "\"AutoHelp\"=\"No\"\r\n\"Lang\"=\"EN\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Policies\\Morvit\\Varnek]\r\n\"AutoHelp\"=\"\"\r\n");
    // Starts as true, so the first check proves that the call sets the flag and does not just
    // leave it alone.
    bool locked = true;
    EXPECT_EQ(GetPolicyRegValue(HKEY_CURRENT_USER, "Morvit\\Varnek", "Lang", locked), "EN");
    EXPECT_FALSE(locked);
    // The policy value is empty and still wins over "No": its presence decides, not its content.
    // Skipping empty policy values would unlock the setting.
    EXPECT_EQ(GetPolicyRegValue(HKEY_CURRENT_USER, "Morvit\\Varnek", "AutoHelp", locked), "");
    EXPECT_TRUE(locked);
    // The same empty text as above but not locked. The flag is what tells an empty policy from a
    // value found in neither branch.
    EXPECT_EQ(GetPolicyRegValue(HKEY_CURRENT_USER, "Morvit\\Varnek", "Nothing", locked), "");
    EXPECT_FALSE(locked);
    // The fixed program path comes back and the argument does not show up in it.
    EXPECT_EQ(GetProgramRegRoot("ignored"), "Software\\Morvit\\Varnek");
}

TEST(Regedit, DeleteRegValueReports) {
    WriteHive("HKEY_CURRENT_USER",
              "[HKEY_CURRENT_USER\\Software\\Del]\r\n\"A\"=\"1\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Ro]\r\n\"A\"=\"1\"\r\n");
    WriteAcl("HKEY_CURRENT_USER", "read HKEY_CURRENT_USER\\Software\\Ro\r\n");
    // The backslashes around the path are trimmed, and "a" deletes the value stored as "A".
    DeleteRegValue(HKEY_CURRENT_USER, "\\Software\\Del\\", "a", MustExist, false);
    EXPECT_EQ(RegResult, 0);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\Del", "A", MayExist, IgnoreAccessDenied, true), "");
    EXPECT_EQ(RegResult, ERROR_FILE_NOT_FOUND);
    testworld::Ui().AnswerMsgBox(vbOK);
    DeleteRegValue(HKEY_CURRENT_USER, "Software\\Del", "A", MustExist, false);
    ExpectOneBox("Key for deletion not found:\rBase Key=Software\\Del\rKey=Software\\Del");
    DeleteRegValue(HKEY_CURRENT_USER, "Software\\Del", "A", MayExist, false);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK);
    // MayExist excuses a value that is not there, not one that cannot be deleted, so the denial is
    // still reported.
    DeleteRegValue(HKEY_CURRENT_USER, "Software\\Ro", "A", MayExist, false);
    ExpectOneBox("Unable to delete Key:\rBase Key=Software\\Ro\rKey=Software\\Ro\rReturn code= 5");
    DeleteRegValue(HKEY_CURRENT_USER, "Software\\Ro", "A", MayExist, true);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // The quiet flag hides the box and keeps the code, which is then the caller's one way to learn
    // of the failure.
    EXPECT_EQ(RegResult, ERROR_ACCESS_DENIED);
}

TEST(RegeditOK, QuietWrappersReturnTrueOrTheCode) {
    EXPECT_EQ(TrimKeySlashes("\\a\\b\\"), "a\\b");
    EXPECT_EQ(TrimKeySlashes("a\\b"), "a\\b");
    // The missing Quiet key is created on the way, and -1 stands for success, so it cannot be
    // confused with an error code.
    EXPECT_EQ(PutRegString(HKEY_CURRENT_USER, "\\Software\\Quiet\\", "S", "text"), -1);
    EXPECT_EQ(PutRegDword(HKEY_CURRENT_USER, "Software\\Quiet", "D", 5), -1);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\Quiet", "S", MustExist, ReportAccessDenied, false), "text");
    HKEY h = 0;
    EXPECT_TRUE(OpenRegKeyQuiet(HKEY_CURRENT_USER, "\\Software\\Quiet\\", KEY_READ, h));
    RegCloseKey(h);
    // This wrapper gives a plain bool, so the reason for a false has to be read from RegResult.
    EXPECT_FALSE(OpenRegKeyQuiet(HKEY_CURRENT_USER, "Software\\Loud", KEY_READ, h));
    EXPECT_EQ(RegResult, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateRegKeyAccess(HKEY_CURRENT_USER, "Software\\New\\Deep", KEY_ALL_ACCESS), -1);
    // Hands back an open key for the caller to use and close. The write that follows proves that
    // it carries write access.
    EXPECT_EQ(OpenOrCreateRegKey(HKEY_CURRENT_USER, "Software\\Other", KEY_ALL_ACCESS, h), -1);
    EXPECT_EQ(RegSetValueEx(h, "x", REG_SZ, RegStringData("y")), ERROR_SUCCESS);
    RegCloseKey(h);

    // A path that can be neither opened nor created gives the creation's code.
    WriteHive("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\Software\\Policies]\r\n");
    WriteAcl("HKEY_LOCAL_MACHINE", "read HKEY_LOCAL_MACHINE\\Software\\Policies\r\n");
    // The key exists but cannot be opened with full access, so creation is tried and is refused
    // too.
    EXPECT_EQ(OpenOrCreateRegKey(HKEY_LOCAL_MACHINE, "Software\\Policies", KEY_ALL_ACCESS, h), ERROR_ACCESS_DENIED);
    // Sub does not exist, yet the result is access denied and not file not found: the failed
    // creation sets the code, not the failed open.
    EXPECT_EQ(OpenOrCreateRegKey(HKEY_LOCAL_MACHINE, "Software\\Policies\\Sub", KEY_READ_WRITE, h),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegResult, ERROR_ACCESS_DENIED);
    EXPECT_EQ(PutRegString(HKEY_LOCAL_MACHINE, "Software\\Policies", "S", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(PutRegDword(HKEY_LOCAL_MACHINE, "Software\\Policies\\Sub", "D", 1), ERROR_ACCESS_DENIED);
    // None of the calls above showed a box, not even for the refused writes. Callers of these
    // wrappers must check the result themselves.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

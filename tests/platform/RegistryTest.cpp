/*
 * Exercises a registry kept as one .reg text file per machine and hive, from both sides: calls are
 * made and the file is read, or a file is written and the calls must see it. ResetPlatformState
 * stands for a new run of the program, so what is read after it has to come from the file. Access
 * marks live in an .acl file beside the hive. A failed save and a key nested too deeply raise
 * message boxes, whose answers must be queued before the call that shows them.
 */
#include "TestWorld.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <memory>

using namespace testworld;

namespace {
// The hive is the full root name: TESTPC and HKEY_CURRENT_USER give
// machines/TESTPC/registry/HKEY_CURRENT_USER.reg under the test world.
QString HivePath(const QString& machine, const QString& hive) {
    return World() + "/machines/" + machine + "/registry/" + hive + ".reg";
}
// Decodes as UTF-8, which is also right for a code page file as long as its text is plain ASCII.
QString HiveText(const QString& machine, const QString& hive) {
    return QString::fromUtf8(ReadFile(HivePath(machine, hive)));
}
// Registry numbers are stored lowest byte first: 10 becomes 0a 00 00 00.
QByteArray Dword(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
// A key opened with full access, created when missing.
HKEY Create(HKEY root, const QString& path) {
    // Stays 0 if the create fails. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    HKEY h = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path, KEY_ALL_ACCESS, &h), ERROR_SUCCESS) << path.toStdString();
    return h;
}
// Reports a failed read but goes on with whatever data it holds, so the caller's comparison
// normally fails as well.
QByteArray Query(HKEY key, const QString& name, quint32* type = nullptr) {
    QByteArray data;
    EXPECT_EQ(RegQueryValueEx(key, name, type, &data), ERROR_SUCCESS) << name.toStdString();
    return data;
}
}  // namespace

TEST(Registry, EveryValueTypeIsWrittenInRegFormatAndReadBack) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Morvit\\Varnek");
    // Each string brings its own ending zero and the last two bytes close the list: 8 + 8 + 2 = 18
    // bytes.
    const QByteArray multi = RegStringData("one") + RegStringData("two") + QByteArray(2, '\0');
    const QByteArray qword = QByteArray::fromHex("0102030405060708");
    // Data passes through as raw bytes, and type and content together decide the written form. A
    // REG_DWORD of four bytes is written as dword:, but the single byte of "Short" needs
    // hex(4):01. A string with a line break cannot stand in quotes, so "Lines" is written as
    // hex(1).
    struct V {
        QString name;
        quint32 type;
        QByteArray data;
    } values[] = {
        {"", REG_SZ, RegStringData("default")},
        {"Quote \"q\"", REG_SZ, RegStringData("C:\\Temp\\ \"x\" \u20ac \u4e2d")},
        {"Empty", REG_SZ, RegStringData("")},
        {"Lines", REG_SZ, RegStringData("a\r\nb")},
        {"Count", REG_DWORD, Dword(10)},
        {"Short", REG_DWORD, QByteArray("\x01", 1)},
        {"Blob", REG_BINARY, QByteArray::fromHex("00ff10")},
        {"Path", REG_EXPAND_SZ, RegStringData("%SystemRoot%")},
        {"List", REG_MULTI_SZ, multi},
        {"Big", REG_QWORD, qword},
        {"None", REG_NONE, QByteArray()},
        {"Long", REG_BINARY, QByteArray(100, '\x7f')},
    };
    for (const V& v : values) EXPECT_EQ(RegSetValueEx(k, v.name, v.type, v.data), ERROR_SUCCESS);
    RegCloseKey(k);

    const QString text = HiveText("TESTPC", "HKEY_CURRENT_USER");
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF"
                                "Windows Registry Editor Version 5.00\r\n\r\n") ||
                text.startsWith("\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"))
        << text.left(60).toStdString();
    // Most patterns include the line ends around them, so they match whole lines and not parts of
    // longer ones. The last one looks for the wrap of the 100-byte value: a comma, a backslash,
    // and two blanks on the next line.
    for (const char* line :
         {"[HKEY_CURRENT_USER\\Software\\Morvit\\Varnek]\r\n;LastWrite=", "\r\n@=\"default\"\r\n",
          "\r\n\"Quote \\\"q\\\"\"=\"C:\\\\Temp\\\\ \\\"x\\\" \u20ac \u4e2d\"\r\n", "\r\n\"Empty\"=\"\"\r\n",
          "\r\n\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n", "\r\n\"Count\"=dword:0000000a\r\n",
          "\r\n\"Short\"=hex(4):01\r\n", "\r\n\"Blob\"=hex:00,ff,10\r\n", "\r\n\"Path\"=hex(2):25,00,53,00,",
          "\r\n\"Big\"=hex(b):01,02,03,04,05,06,07,08\r\n", "\r\n\"None\"=hex(0):\r\n", ",\\\r\n  7f,7f,"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;

    // A fresh run reads the same data from the file.
    ResetPlatformState();
    HKEY r = 0;
    // The path is written in other cases than when it was created, since key names compare without
    // regard to case.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\MORVIT\\varnek", KEY_READ, &r), ERROR_SUCCESS);
    for (const V& v : values) {
        // REG_NONE is 0, so a start value of 99 shows that the call really filled in the type.
        quint32 type = 99;
        EXPECT_EQ(Query(r, v.name, &type), v.data) << v.name.toStdString();
        EXPECT_EQ(type, v.type) << v.name.toStdString();
    }
    // Stored order, as written.
    QString name;
    // The unnamed value was written first and holds index 0, so index 1 is the quoted name.
    ASSERT_EQ(RegEnumValue(r, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Quote \"q\"");
    // Twelve values take the indexes 0 to 11, so 12 is the first one past the end.
    EXPECT_EQ(RegEnumValue(r, 12, &name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(r);
}

TEST(Registry, WindowsExportsAreReadAndNothingIsLostOnRewrite) {
    // As regedit writes it: UTF-16LE with a byte-order mark, wrapped hex data,
    // a comment, and a section of another hive.
    const QString reg =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
        ";LastWrite=2021-03-04T05:06:07.1234567Z\r\n"
        "; kept comment\r\n"
        "\"Name\"=\"Value\"\r\n"
        "\"Wrapped\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"Odd\"=qword:5\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\zeta]\r\n\r\n"
        "[hklm\\software\\vendor\\Alpha]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Elsewhere]\r\n\"x\"=\"y\"\r\n";
    // The two bytes of the UTF-16LE mark. The text after it is copied from memory, two bytes a
    // unit, which has this byte order on a little-endian machine.
    QByteArray bytes("\xFF\xFE");
    bytes += QByteArray(reinterpret_cast<const char*>(reg.utf16()), reg.size() * 2);
    WriteFile(HivePath("TESTPC", "HKEY_LOCAL_MACHINE"), bytes);

    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\VENDOR", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegStringFromData(Query(k, "name")), "Value");
    // The backslash at the line end and the indent after it vanish, joining 01,02, and 03,04 into
    // four bytes.
    EXPECT_EQ(Query(k, "Wrapped"), QByteArray::fromHex("01020304"));
    QByteArray none;
    // The form qword:5 is not understood, so the value is absent for callers. Its line must still
    // survive the rewrite below.
    EXPECT_EQ(RegQueryValueEx(k, "Odd", nullptr, &none), ERROR_FILE_NOT_FOUND);
    std::uint64_t ft = 0;
    ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, &ft), ERROR_SUCCESS);
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    // A file time counts steps of 100 ns from 1601. The seconds since 1970 are multiplied by ten
    // million, the distance between the two epochs is added, and the seven digits of the fraction
    // are already such steps.
    const quint64 expected = quint64(when.toSecsSinceEpoch()) * 10000000ULL + 116444736000000000ULL + 1234567;
    EXPECT_EQ(ft, expected);
    // Enumeration keeps the stored order and the first-written case.
    QString name;
    ASSERT_EQ(RegEnumKeyEx(k, 0, &name), ERROR_SUCCESS);
    // The subkeys are not sorted: zeta stands first in the file. Alpha was given under the short
    // root name hklm and in lower case, and still lands under the same parent.
    EXPECT_EQ(name, "zeta");
    ASSERT_EQ(RegEnumKeyEx(k, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Alpha");

    // The first change rewrites the file; what it could not read stays.
    ASSERT_EQ(RegSetValueEx(k, "New", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    RegCloseKey(k);
    const QString text = HiveText("TESTPC", "HKEY_LOCAL_MACHINE");
    // All the text here is ASCII, so the rewritten file starts without a mark even though the one
    // read was UTF-16.
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
    // Only the start of the stamp is compared, because setting a value may renew the time.
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n;LastWrite="));
    EXPECT_TRUE(text.contains("\r\n; kept comment\r\n"));
    EXPECT_TRUE(text.contains("\r\n\"Odd\"=qword:5\r\n"));
    // The rewrite spells the header out with the full root name and the case in which the parents
    // were first written.
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Alpha]"));
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Elsewhere]\r\n\"x\"=\"y\"\r\n"));
    EXPECT_TRUE(text.contains("\r\n\"New\"=dword:00000001\r\n"));
}

TEST(Registry, LastWriteLineMatchesTheEnumeratedFileTime) {
    // The clock is cut to whole milliseconds, 10,000 steps each, so this bound cannot lie after
    // the time stamped by the create.
    const quint64 before = quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL + 116444736000000000ULL;
    // One call creates both levels, Stamp and Child.
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Stamp\\Child");
    RegCloseKey(k);
    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Stamp", KEY_READ, &parent), ERROR_SUCCESS);
    QString name;
    std::uint64_t ft = 0;
    // The time returned with an enumerated name belongs to that subkey, which is why it can be
    // compared with the line under the Child header.
    ASSERT_EQ(RegEnumKeyEx(parent, 0, &name, &ft), ERROR_SUCCESS);
    EXPECT_EQ(name, "Child");
    EXPECT_GE(ft, before);
    RegCloseKey(parent);

    QRegularExpression re("\\[HKEY_LOCAL_MACHINE\\\\Software\\\\Stamp\\\\Child\\]\r\n;LastWrite=(\\S+)\r\n");
    auto m = re.match(HiveText("TESTPC", "HKEY_LOCAL_MACHINE"));
    ASSERT_TRUE(m.hasMatch());
    const QString stamp = m.captured(1);  // 2024-05-01T12:34:56.1234567Z
    // Nineteen characters up to the seconds, a dot, seven digits and the Z make 28.
    ASSERT_EQ(stamp.size(), 28) << stamp.toStdString();
    const QDateTime secs = QDateTime::fromString(stamp.left(19), "yyyy-MM-ddTHH:mm:ss");
    // The parsed time counts as local, so date and time are taken over into UTC. Without this the
    // sum would be off by the zone of the machine running the test.
    QDateTime utc(secs.date(), secs.time(), QTimeZone::utc());
    // The dot is at position 19, so the seven digits start at 20. They count steps of 100 ns and
    // are added without scaling.
    const quint64 fromText =
        quint64(utc.toSecsSinceEpoch()) * 10000000ULL + 116444736000000000ULL + stamp.mid(20, 7).toULongLong();
    EXPECT_EQ(fromText, ft);
}

TEST(Registry, AclMarksMakeAccessDeniedReal) {
    WriteFile(HivePath("TESTPC", "HKEY_LOCAL_MACHINE"),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Policies\\Sub]\r\n\"V\"=\"x\"\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Secret]\r\n");
    // Each rule is a word and a key path, and a line starting with # is passed over. The path
    // software\secret is in another case than the hive's, and must match all the same.
    WriteFile(
        World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.acl",
        "# rules\r\nread HKEY_LOCAL_MACHINE\\Software\\Policies\r\ndeny HKEY_LOCAL_MACHINE\\software\\secret\r\n");
    HKEY h = 0;
    // Read-only: write rights are refused, read succeeds; subkeys inherit.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Policies", KEY_ALL_ACCESS, &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Policies\\Sub", KEY_READ_WRITE, &h), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Policies\\Sub", KEY_READ, &h), ERROR_SUCCESS);
    EXPECT_EQ(RegStringFromData(Query(h, "V")), "x");
    EXPECT_EQ(RegSetValueEx(h, "W", REG_SZ, RegStringData("y")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(h, "V"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    // Asking only for read access does not help: creating a subkey changes its parent, which is
    // marked read-only.
    EXPECT_EQ(RegCreateKeyEx(h, "New", KEY_READ, &sub), ERROR_ACCESS_DENIED);
    RegCloseKey(h);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Policies\\New", KEY_ALL_ACCESS, &sub), ERROR_ACCESS_DENIED);
    HKEY software = 0;
    // A mark reaches down to subkeys but not up, so the parent still opens with full access.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
    // The handle has full rights, so the refusal comes from the marks on the key to be deleted and
    // not from the handle.
    EXPECT_EQ(RegDeleteKey(software, "Policies\\Sub"), ERROR_ACCESS_DENIED);
    // Deny: no access at all, but the name still shows in the parent.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Secret", KEY_READ, &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Secret", KEY_QUERY_VALUE, &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(software, "Secret"), ERROR_ACCESS_DENIED);
    QString name;
    // The subkeys follow the file's order: Policies is 0 and Secret is 1.
    ASSERT_EQ(RegEnumKeyEx(software, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Secret");
    RegCloseKey(software);
    // Neither of the refused creates may leave a trace in the file.
    EXPECT_FALSE(HiveText("TESTPC", "HKEY_LOCAL_MACHINE").contains("New"));

    // An elevated program is not stopped by the marks.
    SetRegistryElevated(true);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Policies\\Sub\\New", KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(sub, "W", REG_SZ, RegStringData("y")), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Secret", KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegCloseKey(h);
}

TEST(Registry, DeletingKeysAndHandlesOfDeletedKeys) {
    // Creates all three levels. This handle is kept open on purpose while its key is deleted
    // below.
    HKEY leaf = Create(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf");
    HKEY tree = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree", KEY_ALL_ACCESS, &tree), ERROR_SUCCESS);
    // A key with subkeys is refused as the registry refuses it.
    EXPECT_EQ(RegDeleteKey(tree, "Branch"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(tree, "Branch\\LEAF"), ERROR_SUCCESS);
    // The key is gone but the handle is still known, so the error is ERROR_KEY_DELETED and not
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegSetValueEx(leaf, "x", REG_SZ, RegStringData("y")), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(tree, "Branch\\Leaf"), ERROR_FILE_NOT_FOUND);
    // Refused before and allowed now, because its only subkey has been deleted.
    EXPECT_EQ(RegDeleteKey(tree, "Branch"), ERROR_SUCCESS);
    std::uint32_t subkeys = 9;
    ASSERT_EQ(RegQueryInfoKey(tree, &subkeys, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    // A handle to a deleted key still has to be closed once. Only the second close finds the
    // number unknown.
    EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(leaf), ERROR_INVALID_HANDLE);
    RegCloseKey(tree);
    EXPECT_FALSE(HiveText("TESTPC", "HKEY_CURRENT_USER").contains("Branch"));
}

TEST(Registry, QueryWithABufferSizeGivesMoreData) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Sizes");
    ASSERT_EQ(RegSetValueEx(k, "Eight", REG_BINARY, QByteArray(8, '\x01')), ERROR_SUCCESS);
    // The size goes both ways: the room offered on the way in, the length of the value on the way
    // out. An offer of 4 for 8 bytes fails and returns 8, and trying again with 8 succeeds.
    std::uint32_t size = 4;
    QByteArray data;
    EXPECT_EQ(RegQueryValueEx(k, "Eight", nullptr, &data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    size = 8;
    EXPECT_EQ(RegQueryValueEx(k, "Eight", nullptr, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(data.size(), 8);
    RegCloseKey(k);
}

TEST(Registry, RemoteHivesAreTheMachinesOwnFiles) {
    HKEY remote = 0;
    EXPECT_EQ(RegConnectRegistry("NOWHERE", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
    // An empty name means this computer, and the predefined root itself comes back instead of a
    // new handle.
    EXPECT_EQ(RegConnectRegistry("", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
    EXPECT_EQ(remote, HKEY_LOCAL_MACHINE);
    AddMachine("WS1");
    // Leading backslashes and lower case still find the machine WS1.
    ASSERT_EQ(RegConnectRegistry("\\\\ws1", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
    HKEY k = Create(remote, "Software\\Remote");
    ASSERT_EQ(RegSetValueEx(k, "Where", REG_SZ, RegStringData("WS1")), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_TRUE(HiveText("WS1", "HKEY_LOCAL_MACHINE").contains("\"Where\"=\"WS1\""));
    // Nothing written through the remote handle may reach the local hive, which does not even have
    // a file yet.
    EXPECT_FALSE(QFile::exists(HivePath("TESTPC", "HKEY_LOCAL_MACHINE")));
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Remote", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(remote), ERROR_SUCCESS);
}

TEST(Registry, ChangesByAnotherProgramAreSeen) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_EQ(RegSetValueEx(k, "V", REG_SZ, RegStringData("mine")), ERROR_SUCCESS);
    // Another program rewrites the file (as the setup program does).
    WriteFile(
        HivePath("TESTPC", "HKEY_CURRENT_USER"),
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Shared]\r\n\"V\"=\"theirs\"\r\n");
    // The handle was opened before the file changed, yet the query gives the new text. No reset
    // stands in between, so the call itself has to notice the change.
    EXPECT_EQ(RegStringFromData(Query(k, "V")), "theirs");
    RegCloseKey(k);
    // So is an access file that appears later.
    WriteFile(World() + "/machines/TESTPC/registry/HKEY_CURRENT_USER.acl",
              "deny HKEY_CURRENT_USER\\Software\\Shared\n");
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ, &k), ERROR_ACCESS_DENIED);
}

TEST(Registry, AFailedSaveAsksAndIgnoreDropsTheChange) {
    // A machine whose registry folder cannot hold files.
    const QString machine = AddMachine("BROKEN");
    // A plain file takes the place of the registry folder, so no hive file can be created below
    // it, whatever rights the test runs with.
    QDir(machine + "/registry").removeRecursively();
    WriteFile(machine + "/registry", "not a folder");
    HKEY remote = 0;
    ASSERT_EQ(RegConnectRegistry("BROKEN", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
    // The answers are used in order. Retry tries the save again, which fails and asks a second
    // time, and Ignore gives up.
    testworld::Ui()
        .AnswerMsgBox(vbRetry, "Unable to save the registry file '")
        .AnswerMsgBox(vbIgnore, "HKEY_LOCAL_MACHINE.reg");
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(remote, "Software\\X", KEY_ALL_ACCESS, &k), ERROR_CANTWRITE);
    ASSERT_EQ(testworld::Ui().Prompts().size(), 2u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbAbortRetryIgnore + vbCritical);
    // The key is dropped from memory too, so callers do not see a change that was never saved.
    EXPECT_EQ(RegOpenKeyEx(remote, "Software\\X", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // Abort ends the program at once.
    testworld::Ui().AnswerMsgBox(vbAbort, "Unable to save the registry file '");
    // The abort is raised as an exception, so control does not come back to the caller with an
    // error code.
    EXPECT_THROW(RegCreateKeyEx(remote, "Software\\X", KEY_ALL_ACCESS, &k), ProgramEnded);
}

TEST(Registry, ClassesRootIsAViewOfTheMachineHive) {
    // The root has no hive of its own: .adm is created as Software\Classes\.adm under
    // HKEY_LOCAL_MACHINE, where the checks below look for it.
    HKEY k = Create(HKEY_CLASSES_ROOT, ".adm");
    ASSERT_EQ(RegSetValueEx(k, "", REG_SZ, RegStringData("admfile")), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.ADM", KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegStringFromData(Query(k, "")), "admfile");
    RegCloseKey(k);
    EXPECT_TRUE(HiveText("TESTPC", "HKEY_LOCAL_MACHINE").contains("[HKEY_LOCAL_MACHINE\\Software\\Classes\\.adm]"));
}

TEST(Registry, StringDataHelpers) {
    // Two bytes for each character and two for the ending zero. The length is given because the
    // literal itself holds zeros.
    EXPECT_EQ(RegStringData("Ab"), QByteArray("A\0b\0\0\0", 6));
    // Reading stops at the first zero character, so the c behind it is left out.
    EXPECT_EQ(RegStringFromData(QByteArray("A\0b\0\0\0c\0", 8)), "Ab");
    EXPECT_EQ(PredefinedHiveName(HKEY_USERS), "HKEY_USERS");
    // A number that is no predefined root gives an empty name.
    EXPECT_EQ(PredefinedHiveName(0x1234), "");
}

TEST(Registry, HivesOfEveryEncodingReadTheSameAndSurviveARewrite) {
    // A value continued over 100,000 lines, one byte split over a line join
    // ("0\" then "1"), names of other scripts, and headers of one key
    // written in other cases.
    QString longHex = "\"Long\"=hex:";
    QByteArray longData;
    // Each turn adds one line of two bytes to the text and the same bytes to the expected data.
    // For i = 100 these are 64 and bc, since 700 % 256 is 188. With the split byte at the end
    // there are 200,001 bytes.
    for (int i = 0; i < 100000; ++i) {
        longHex += QString("%1,%2,\\\r\n  ").arg(i % 256, 2, 16, QChar('0')).arg((i * 7) % 256, 2, 16, QChar('0'));
        longData += char(i % 256);
        longData += char((i * 7) % 256);
    }
    longHex += "0\\\r\n  1\r\n";
    longData += char(1);
    // The second header names the first key again, with the short root and other cases, so its
    // value has to join the others in one key.
    const QString body =
        "[HKEY_LOCAL_MACHINE\\Software\\Soci\u00e9t\u00e9\\Stra\u00dfe]\r\n"
        "\"Caf\u00e9\"=\"cr\u00e8me \u20ac\"\r\n" +
        longHex + "\r\n[HKLM\\SOFTWARE\\SOCI\u00c9T\u00c9\\stra\u00dfe]\r\n\"Second\"=dword:0000002a\r\n";
    // Kept apart because the code page has no place for these characters, so the Windows-1252 case
    // must leave the section out.
    const QString wide = "[HKEY_LOCAL_MACHINE\\Software\\\u4e2d\u6587]\r\n\"\u540d\"=\"\u503c\"\r\n";
    const QString head = "Windows Registry Editor Version 5.00\r\n\r\n";
    auto utf16 = [](const QString& s) {
        return QByteArray("\xFF\xFE") + QByteArray((const char*)s.utf16(), s.size() * 2);
    };
    // The flag tells whether the section with Chinese names is present. It decides both whether
    // that key is looked up and whether the rewritten file must start with the UTF-8 mark.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool wide;
    } cases[] = {
        {"UTF-16LE with its mark", utf16(head + body + wide), true},
        {"UTF-16LE, LF line ends", utf16(QString(head + body + wide).replace("\r\n", "\n")), true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + QString(head + body + wide).toUtf8(), true},
        {"Windows-1252", ToCodePage(head + body), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(HivePath("TESTPC", "HKEY_LOCAL_MACHINE"), c.bytes);
        // The first pass reads the bytes of the case, the second what the program wrote from them.
        // Both must meet the same checks.
        for (int pass = 0; pass < 2; ++pass) {
            ResetPlatformState();
            HKEY k = 0;
            // Names compare upper-cased, and "\u00df" upper-cases to "SS".
            ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\SOCI\u00c9T\u00c9\\STRASSE", KEY_READ, &k),
                      ERROR_SUCCESS);
            quint32 type = 0;
            EXPECT_EQ(RegStringFromData(Query(k, "CAF\u00c9")), "cr\u00e8me \u20ac");
            EXPECT_EQ(Query(k, "long", &type), longData);
            EXPECT_EQ(type, REG_BINARY);
            EXPECT_EQ(Query(k, "Second"), Dword(42));
            std::uint32_t subkeys = 9, values = 0;
            ASSERT_EQ(RegQueryInfoKey(k, &subkeys, &values, nullptr), ERROR_SUCCESS);
            // Two values come from the first header and one from the second, so three shows that
            // they were merged.
            EXPECT_EQ(values, 3u);
            RegCloseKey(k);
            HKEY parent = 0;
            ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\soci\u00e9t\u00e9", KEY_READ, &parent),
                      ERROR_SUCCESS);
            ASSERT_EQ(RegQueryInfoKey(parent, &subkeys, nullptr, nullptr), ERROR_SUCCESS);
            // A second subkey here would mean that the two spellings of the name were taken for
            // different keys.
            EXPECT_EQ(subkeys, 1u);
            QString name;
            ASSERT_EQ(RegEnumKeyEx(parent, 0, &name), ERROR_SUCCESS);
            EXPECT_EQ(name, "Stra\u00dfe");  // the first-written case
            RegCloseKey(parent);
            if (c.wide) {
                ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\\u4e2d\u6587", KEY_READ, &k), ERROR_SUCCESS);
                EXPECT_EQ(RegStringFromData(Query(k, "\u540d")), "\u503c");
                RegCloseKey(k);
            }
            // The second pass reads the file this change rewrote.
            HKEY other = Create(HKEY_LOCAL_MACHINE, "Software\\Other");
            RegCloseKey(other);
        }
        // Written as the system writes its text files: the code page while
        // every character fits it.
        EXPECT_EQ(ReadFile(HivePath("TESTPC", "HKEY_LOCAL_MACHINE")).startsWith("\xEF\xBB\xBF"), c.wide);
    }
}

TEST(Registry, AKeyDeeperThanTheCallStackIsWrittenAndReadBack) {
    // Run on a small stack, so that walking the tree level by level in
    // calls would overflow it. The deepest key Windows allows.
    constexpr int kDepth = MaxKeyDepth;
    // A failed ASSERT in the thread leaves only the lambda, so this flag shows the test whether
    // the work reached its end.
    bool done = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QString path;
        // Changes the case from level to level. The path ends in a backslash, which must not count
        // as a further, empty level.
        for (int i = 0; i < kDepth; ++i) path += (i % 2 ? "k\\" : "K\\");
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(k, "Deep", REG_SZ, RegStringData("bottom")), ERROR_SUCCESS);
        RegCloseKey(k);
        ResetPlatformState();
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.toLower(), KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        EXPECT_EQ(RegStringFromData(Query(k, "deep")), "bottom");
        std::uint32_t subkeys = 9;
        ASSERT_EQ(RegQueryInfoKey(k, &subkeys, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(subkeys, 0u);
        RegCloseKey(k);
        ResetPlatformState();  // the whole tree is let go here too
        done = true;
    }));
    // Must be set before the start to take effect. 128 KB over 512 levels leaves 256 bytes a
    // level, too little for a chain of nested calls.
    thread->setStackSize(128 * 1024);
    thread->start();
    // The lambda uses locals of this function by reference, so the thread has to end before they
    // are read or go away.
    thread->wait();
    EXPECT_TRUE(done);
}

// A hive file with a key 20,000 levels deep (40 KB of text): that key is not
// read, one box names the file, every other key and value is read, and a
// rewrite keeps the deep section's lines as they were, in a file of about
// the same size. A key past the limit cannot be created either.
TEST(Registry, KeysDeeperThanFiveHundredTwelveLevelsAreRefusedAndTheRestKept) {
    QString deep = "[HKEY_CURRENT_USER";
    for (int i = 0; i < 20000; ++i) deep += "\\k";
    deep += "]";
    // The deep section stands between two ordinary ones, so finding After proves that reading went
    // on beyond it.
    const QString text =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Before]\r\n\"A\"=\"1\"\r\n\r\n" + deep +
        "\r\n\"Deep\"=\"x\"\r\n\r\n[HKEY_CURRENT_USER\\After]\r\n\"B\"=\"2\"\r\n";
    WriteFile(HivePath(Computer(), "HKEY_CURRENT_USER"), text.toUtf8());
    const QString box = "The registry file '" + HivePath(Computer(), "HKEY_CURRENT_USER") +
                        "' holds 1 key deeper than 512 levels: they are not read, and stay in the file as they are.";
    // Queued before the first open, because reading the hive is what shows the box.
    testworld::Ui().AnswerMsgBox(vbOK, box);
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "After", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegStringFromData(Query(k, "B")), "2");
    RegCloseKey(k);
    // The deep path is refused as a whole. It is not cut off at the limit, so not even its first
    // level exists.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "k", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // A change rewrites the file: the deep lines stay, the size with them.
    k = Create(HKEY_CURRENT_USER, "Before");
    ASSERT_EQ(RegSetValueEx(k, "C", REG_SZ, RegStringData("3")), ERROR_SUCCESS);
    RegCloseKey(k);
    const QString written = HiveText(Computer(), "HKEY_CURRENT_USER");
    EXPECT_TRUE(written.contains(deep + "\r\n\"Deep\"=\"x\"")) << written.size();
    // Guards against writing a header for each level on the way down: with 20,000 levels those
    // paths would add up to about 400 million characters.
    EXPECT_LT(written.size(), 2 * text.size());
    // The box appears once, although the hive is opened, changed and saved several times.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{box});

    // Creating: 512 levels below the root may be made, 513 may not.
    QString path = "D";
    // One level to start with and 511 more give the 512 that are allowed. The extra \e below makes
    // 513.
    for (int i = 1; i < MaxKeyDepth; ++i) path += "\\d";
    k = Create(HKEY_CURRENT_USER, path);
    RegCloseKey(k);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path + "\\e", KEY_ALL_ACCESS, &k), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

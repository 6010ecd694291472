// Registry on other machines, the failed-updates list and Regedit.Txt.
#include "TestWorld.h"
#include "foundation/RegeditGood.h"
#include "platform/Registry.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {
using testworld::AddMachine;
using testworld::ReadFile;
using testworld::World;
using testworld::WriteFile;

// Boxes are scripted ahead: AnswerMsgBox queues the button to press and, if given, text the box
// should carry. Prompts() gathers the boxes shown until Clear().
ScriptedUi& TheUi() { return testworld::Ui(); }

// The machine name is part of the text, so this constant fits tests that connect to NOWHERE and no
// other machine.
const QString kNoPath = "Failed to connect to Registry on machine NOWHERE\r\rThe network path was not found.";
const QString kPolicyKey =
    "Software\\Policies\\Microsoft\\Windows\\Group Policy\\{35378EAC-683F-11D2-A89A-00C04FBBCFA2}";

// Replaces the machine's whole hive file. The body has to give full key paths in brackets,
// starting with the hive name, because just the header line is added here. Text goes out as
// Latin-1.
void WriteMachineHive(const QString& machine, const QString& hive, const QString& body) {
    WriteFile(World() + "/machines/" + machine + "/registry/" + hive + ".reg",
              ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
}
void WriteMachineAcl(const QString& machine, const QString& hive, const QString& rules) {
    WriteFile(World() + "/machines/" + machine + "/registry/" + hive + ".acl", rules.toLatin1());
}
// A workstation whose policy key the user may only read.
void ProtectedWorkstation() {
    AddMachine("WS1");
    WriteMachineHive("WS1", "HKEY_LOCAL_MACHINE",
                     "[HKEY_LOCAL_MACHINE\\" + kPolicyKey +
                         "]\r\n\"TraceLevel\"=dword:00000002\r\n"
                         "\"TraceFilePathMachine\"=\"C:\\\\Logs\\\\m.log\"\r\n");
    // The rule names Software\Policies, yet the tests expect kPolicyKey, several levels below it,
    // to refuse writes: a rule covers the whole subtree. Software\Nothing lies outside it.
    WriteMachineAcl("WS1", "HKEY_LOCAL_MACHINE", "read HKEY_LOCAL_MACHINE\\Software\\Policies\r\n");
}
}  // namespace

// A connection is looked up by machine name and hive together, and the name is compared with its
// case. A hit returns the stored handle; a miss connects and appends an entry.
TEST(RegeditGood, ConnectionsAreCachedPerMachineAndHive) {
    HKEY h = 0;
    EXPECT_TRUE(ConnectMachineRegistry("", HKEY_LOCAL_MACHINE, h));
    EXPECT_EQ(h, HKEY_LOCAL_MACHINE);
    // An empty machine name hands back the hive root itself and stores nothing. The one element is
    // the unused slot 0, so real connections start at index 1.
    EXPECT_EQ(RemoteRegHandles.size(), 1u);

    AddMachine("WS1");
    AddMachine("WS2");
    HKEY first = 0, again = 0;
    ASSERT_TRUE(ConnectMachineRegistry("WS1", HKEY_LOCAL_MACHINE, first));
    ASSERT_TRUE(ConnectMachineRegistry("WS1", HKEY_LOCAL_MACHINE, again));
    EXPECT_EQ(first, again);
    EXPECT_EQ(RemoteRegHandles.size(), 2u);
    // Another case or another hive connects again; a second machine keeps the first.
    HKEY lower = 0, users = 0, second = 0;
    ASSERT_TRUE(ConnectMachineRegistry("ws1", HKEY_LOCAL_MACHINE, lower));
    ASSERT_TRUE(ConnectMachineRegistry("WS1", HKEY_USERS, users));
    ASSERT_TRUE(ConnectMachineRegistry("WS2", HKEY_LOCAL_MACHINE, second));
    EXPECT_NE(lower, first);
    // Slot 0 plus four connections, in the order they were made: WS1 and ws1 for
    // HKEY_LOCAL_MACHINE, WS1 for HKEY_USERS, then WS2.
    ASSERT_EQ(RemoteRegHandles.size(), 5u);
    EXPECT_EQ(RemoteRegHandles[1].Machine, "WS1");
    EXPECT_EQ(RemoteRegHandles[1].Hive, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RemoteRegHandles[1].Handle, first);
    EXPECT_EQ(RemoteRegHandles[2].Machine, "ws1");
    EXPECT_EQ(RemoteRegHandles[3].Hive, HKEY_USERS);
    // The first entry is still found after three more were added, and the lookup appends nothing.
    ASSERT_TRUE(ConnectMachineRegistry("WS1", HKEY_LOCAL_MACHINE, again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(RemoteRegHandles.size(), 5u);
    EXPECT_EQ(RegResult, 0);

    // The handle reaches that machine's own hive file.
    EXPECT_EQ(AddStringOnMachine("WS2", HKEY_LOCAL_MACHINE, "Software\\Test", "Where", "WS2", false), 0);
    EXPECT_TRUE(QString::fromLatin1(ReadFile(World() + "/machines/WS2/registry/HKEY_LOCAL_MACHINE.reg"))
                    .contains("[HKEY_LOCAL_MACHINE\\Software\\Test]"));
    QString text;
    EXPECT_EQ(GetStringOnMachine("WS2", HKEY_LOCAL_MACHINE, "Software\\Test", "Where", text, false), 0);
    EXPECT_EQ(text, "WS2");
    EXPECT_EQ(GetStringOnMachine("WS1", HKEY_LOCAL_MACHINE, "Software\\Test", "Where", text, false),
              ERROR_FILE_NOT_FOUND);
    // The failed read empties the output, which still held "WS2" from the read before. A caller
    // cannot keep a default in that variable.
    EXPECT_EQ(text, "");
    // The reads above were not quiet, yet the missing value raised no box. That failure comes back
    // as a code alone; boxes belong to failed connections.
    EXPECT_TRUE(TheUi().Prompts().empty());
}

TEST(RegeditGood, UnreachableMachineShowsItsBoxes) {
    HKEY h = 0;
    TheUi().AnswerMsgBox(vbOK);
    EXPECT_FALSE(ConnectMachineRegistry("NOWHERE", HKEY_LOCAL_MACHINE, h));
    EXPECT_EQ(RegResult, ERROR_BAD_NETPATH);
    ASSERT_EQ(TheUi().Prompts().size(), 1u);
    EXPECT_EQ(TheUi().Prompts()[0].text, kNoPath);
    EXPECT_EQ(TheUi().Prompts()[0].style, vbOKOnly);
    // A failed connection is not cached. Just slot 0 is there, so the next call for this machine
    // tries the network again.
    EXPECT_EQ(RemoteRegHandles.size(), 1u);
    TheUi().Clear();

    // A read that is not quiet adds the second box; a quiet one does not.
    TheUi().AnswerMsgBox(vbOK, kNoPath).AnswerMsgBox(vbOK, "Failed to connect to Machine NOWHERE");
    QString text = "old";
    EXPECT_EQ(GetStringOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", "V", text, false), ERROR_BAD_NETPATH);
    EXPECT_EQ(text, "");
    TheUi().AnswerMsgBox(vbOK, kNoPath);
    qint32 n = 5;
    // Being quiet drops the follower box, not the connection box, which is why one answer is
    // queued here. The output goes from 5 to 0 on failure.
    EXPECT_EQ(GetDWordOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", "V", n, true), ERROR_BAD_NETPATH);
    EXPECT_EQ(n, 0);
    // The list is left as it was.
    KeyList.assign(2, KeyListEntry{});
    // Entry 1 is the first real one, as slot 0 of KeyList is unused. That is why two elements go
    // with a count of 1.
    KeyList[1].Name = "kept";
    KeyListCount = 1;
    TheUi().AnswerMsgBox(vbOK, kNoPath).AnswerMsgBox(vbOK, "Failed to connect to Machine NOWHERE");
    EXPECT_EQ(ListSubKeysOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", false), ERROR_BAD_NETPATH);
    EXPECT_EQ(KeyListCount, 1);
    // A write without the record flag: both boxes, nothing recorded.
    TheUi().AnswerMsgBox(vbOK, kNoPath).AnswerMsgBox(vbOK, "Failed to connect to Machine NOWHERE");
    EXPECT_EQ(AddStringOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", "V", "x", false), ERROR_BAD_NETPATH);
    // Size 1 means an empty list: slot 0 is a placeholder here too, and recorded failures begin at
    // index 1.
    EXPECT_EQ(FailedRegUpdates.size(), 1u);
    // One failure per call: the plain connect, the string read, the number read, the subkey
    // listing and the write. Without the record flag the write does not read back, so it adds one
    // and not two.
    EXPECT_EQ(ConnectFailureCount, 5);
}

// With the record flag a failed write is followed by a read of the same value, to see whether the
// wanted data is already there. Both steps need the connection, so both fail and both show the
// box. The follower box does not appear.
TEST(RegeditGood, RecordedWriteToAnUnreachableMachine) {
    // The connection box for the write and again for the read-back.
    TheUi().AnswerMsgBox(vbOK, kNoPath).AnswerMsgBox(vbOK, kNoPath);
    EXPECT_EQ(AddDWordOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software\\X", "Level", 10, true), ERROR_BAD_NETPATH);
    EXPECT_EQ(RegResult, ERROR_BAD_NETPATH);
    ASSERT_EQ(FailedRegUpdates.size(), 2u);
    const FailedRegUpdate& u = FailedRegUpdates[1];
    EXPECT_EQ(u.Action, "Add DWord");
    EXPECT_EQ(u.Machine, "NOWHERE");
    EXPECT_EQ(u.Hive, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(u.KeyName, "Software\\X");
    EXPECT_EQ(u.ValueName, "Level");
    // Numbers are recorded as text with a blank in the place of the sign: 10 becomes " 10", while
    // -2 becomes "-2". Code that compares or parses the field must allow for the blank.
    EXPECT_EQ(u.Value, " 10");
    EXPECT_EQ(u.Error, ERROR_BAD_NETPATH);
}

TEST(RegeditGood, ConnectionBoxesCanBeShownOnceOrNever) {
    HKEY h = 0;
    TheUi().AnswerMsgBox(vbOK, kNoPath).AnswerMsgBox(vbOK, "Failed to connect to Machine NOWHERE");
    QString text;
    for (int tick = 0; tick < 3; ++tick)
        GetStringOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", "V", text, false, ConnectReport::OncePerMachine);
    EXPECT_EQ(TheUi().Prompts().size(), 2u);  // the connection box and its follower, once
    // Reported tells whether the latest failure showed its box. The third tick was silent, so it
    // is false, while Machine, Code and the count are still kept up to date.
    EXPECT_FALSE(LastConnectFailure.Reported);
    EXPECT_EQ(LastConnectFailure.Machine, "NOWHERE");
    EXPECT_EQ(LastConnectFailure.Code, ERROR_BAD_NETPATH);
    EXPECT_EQ(ConnectFailureCount, 3);
    TheUi().Clear();
    TheUi().AnswerMsgBox(vbOK, "FARAWAY");
    EXPECT_FALSE(ConnectMachineRegistry("FARAWAY", HKEY_LOCAL_MACHINE, h, ConnectReport::OncePerMachine));
    EXPECT_TRUE(LastConnectFailure.Reported);
    // Silent although FARAWAY was reported in between: the machines already reported are all
    // remembered, not just the last one. Here the name matches without regard to case, unlike in
    // the handle cache.
    EXPECT_FALSE(ConnectMachineRegistry("nowhere", HKEY_LOCAL_MACHINE, h, ConnectReport::OncePerMachine));
    EXPECT_FALSE(ConnectMachineRegistry("NOWHERE", HKEY_USERS, h, ConnectReport::Never));
    EXPECT_EQ(TheUi().Prompts().size(), 1u);
    ForgetReportedConnectFailures();
    TheUi().AnswerMsgBox(vbOK, kNoPath);
    // After ForgetReportedConnectFailures the same machine gets its box again, so the queued
    // answer is used.
    EXPECT_FALSE(ConnectMachineRegistry("NOWHERE", HKEY_LOCAL_MACHINE, h, ConnectReport::OncePerMachine));
    // A recorded batch that must name a machine once.
    FailedRegUpdates.assign(1, FailedRegUpdate{});
    // NOWHERE was reported a moment ago. Without forgetting it, the batch below would show no box
    // at all.
    ForgetReportedConnectFailures();
    // One answer serves three writes and their read-backs, since just the first failed connection
    // speaks.
    TheUi().AnswerMsgBox(vbOK, kNoPath);
    for (const char* name : {"A", "B", "C"})
        AddStringOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, "Software", name, "x", true, ConnectReport::OncePerMachine);
    // The placeholder set above plus one record for A, B and C. Keeping the boxes quiet does not
    // keep failures out of the list.
    EXPECT_EQ(FailedRegUpdates.size(), 4u);
}

TEST(RegeditGood, RecordedWritesOnAProtectedMachine) {
    ProtectedWorkstation();
    // Already in place: the write fails, nothing is recorded, RegResult is the read's 0.
    EXPECT_EQ(AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceLevel", 2, true), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegResult, 0);
    EXPECT_EQ(
        AddStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceFilePathMachine", "C:\\Logs\\m.log", true),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegResult, 0);
    // A delete of a value that is not there: the read-only key refuses it, but it is gone.
    EXPECT_EQ(DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceFilePathUser", true),
              ERROR_ACCESS_DENIED);
    // This key is outside the protected branch, so the code says not found instead of denied.
    // Either way the value is absent, which is what the delete wanted.
    EXPECT_EQ(DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, "Software\\Nothing", "X", true), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FailedRegUpdates.size(), 1u);

    // Not in place: recorded with the write's code.
    EXPECT_EQ(AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceFileMaxSize", -2, true),
              ERROR_ACCESS_DENIED);
    // The read-back found no value, but RegResult holds the write's code and not the read's. A
    // caller can therefore test RegResult: 0 means in place, anything else is why the write
    // failed.
    EXPECT_EQ(RegResult, ERROR_ACCESS_DENIED);
    // An absent value does not count as already holding the empty text, so this write is recorded.
    EXPECT_EQ(AddStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceFilePathUser", "", true),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceLevel", true), ERROR_ACCESS_DENIED);
    // The same rule for numbers: a missing value must not pass for a stored 0, even though a
    // failed read sets its output to 0.
    EXPECT_EQ(AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "Zero", 0, true), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(TheUi().Prompts().empty());
    // Slot 0 and four records: the -2, the empty text, the delete of a value that does exist, and
    // the 0.
    ASSERT_EQ(FailedRegUpdates.size(), 5u);
    EXPECT_EQ(FailedRegUpdates[1].Action, "Add DWord");
    EXPECT_EQ(FailedRegUpdates[1].Value, "-2");
    EXPECT_EQ(FailedRegUpdates[2].Action, "Add String");
    EXPECT_EQ(FailedRegUpdates[2].Value, "");
    EXPECT_EQ(FailedRegUpdates[3].Action, "Delete Value");
    EXPECT_EQ(FailedRegUpdates[3].Value, "");
    EXPECT_EQ(FailedRegUpdates[3].Error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(FailedRegUpdates[4].Value, " 0");

    // Without the record flag the wrappers report the delete themselves.
    TheUi().AnswerMsgBox(vbOK, "Unable to delete Key:");
    EXPECT_EQ(DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKey, "TraceLevel", false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FailedRegUpdates.size(), 5u);
    // The record routine starts a list that does not exist yet.
    FailedRegUpdates.clear();
    // The list was cleared completely, slot 0 included. Recording puts the placeholder back first,
    // so the entry still lands at index 1.
    RecordFailedUpdate("Add String", "M", HKEY_USERS, "K", "V", "x", 5);
    ASSERT_EQ(FailedRegUpdates.size(), 2u);
    EXPECT_EQ(FailedRegUpdates[1].Machine, "M");
}

TEST(RegeditGood, RegeditTxtHoldsOneTabLinePerFailure) {
    RecordFailedUpdate("Add String", "WS1", HKEY_LOCAL_MACHINE, "Software\\P", "Path", "C:\\Logs\\caf\u00e9.log", 5);
    // An empty machine name stays as an empty second field; the line keeps its six fields.
    RecordFailedUpdate("Add DWord", "", HKEY_CURRENT_USER, "Software\\Q", "N", " 10", 5);
    RecordFailedUpdate("Delete Value", "WS2", HKEY_USERS, "S-1-5-18\\X", "Gone", "", 53);
    // The writer has no name for this hive and puts its signed decimal value, -2147483648 with a
    // blank after it. The parser accepts that form, as the loop below shows.
    RecordFailedUpdate("Add DWord", "WS3", HKEY_CLASSES_ROOT, "K", "V", "-1", 5);
    QString message = "untouched";
    ASSERT_TRUE(WriteRegeditTxt(&message)) << message.toStdString();
    EXPECT_EQ(message, "untouched");
    const QString file = testworld::Root() + "/appdata/Morvit/Varnek/Regedit.Txt";
    EXPECT_EQ(RegeditTxtPath(), testworld::Root() + "/appdata\\Morvit\\Varnek\\Regedit.Txt");
    // The accented letter is the single byte E9, not UTF-8. An empty value still leaves its tab
    // before the line end, as in the Delete Value line.
    EXPECT_EQ(ReadFile(file),
              QByteArray("Add String\tWS1\tHKEY_LOCAL_MACHINE\tSoftware\\P\tPath\tC:\\Logs\\caf\xe9.log\r\n"
                         "Add DWord\t\tHKEY_CURRENT_USER\tSoftware\\Q\tN\t 10\r\n"
                         "Delete Value\tWS2\tHKEY_USERS\tS-1-5-18\\X\tGone\t\r\n"
                         "Add DWord\tWS3\t-2147483648 \tK\tV\t-1\r\n"));
    // Each line reads back as it was recorded.
    const QStringList lines = QString::fromLatin1(ReadFile(file)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        FailedRegUpdate u;
        ASSERT_TRUE(ParseFailedUpdateLine(lines[i], u));
        const FailedRegUpdate& r = FailedRegUpdates[size_t(i + 1)];
        EXPECT_EQ(u.Action, r.Action);
        EXPECT_EQ(u.Machine, r.Machine);
        EXPECT_EQ(u.Hive, r.Hive);
        EXPECT_EQ(u.KeyName, r.KeyName);
        EXPECT_EQ(u.ValueName, r.ValueName);
        EXPECT_EQ(u.Value, r.Value);
    }
    // Written anew each time.
    FailedRegUpdates.resize(2);
    ASSERT_TRUE(WriteRegeditTxt());
    // Two elements are slot 0 and one record, hence one line. The other three lines are gone, so
    // the file was replaced and not appended to.
    EXPECT_EQ(QString::fromLatin1(ReadFile(file)).count("\r\n"), 1);
}

TEST(RegeditGood, RegeditTxtFailuresNameTheFile) {
    RecordFailedUpdate("Add String", "WS1", HKEY_LOCAL_MACHINE, "Software\\P", "Path", "x", 5);
    // The folder cannot be made: APPDATA\Morvit is a file.
    WriteFile(testworld::Root() + "/appdata/Morvit", "a file");
    QString message;
    EXPECT_FALSE(WriteRegeditTxt(&message));
    EXPECT_EQ(message, "Failed to create file '" + RegeditTxtPath() + "'\rPath not found");
    // Clears the way for the folder, so that the next failure comes from the field check and not
    // from the path.
    QDir().remove(testworld::Root() + "/appdata/Morvit");
    // A field with a line break would become a line of its own.
    RecordFailedUpdate("Add String", "WS1", HKEY_LOCAL_MACHINE, "Software\\P", "Path", "x\r\nAdd String\tWS9", 5);
    EXPECT_FALSE(WriteRegeditTxt(&message));
    EXPECT_EQ(message, "Failed to create file '" + RegeditTxtPath() +
                           "'\rThe entry for Software\\P\\Path holds a tab or a line break");
    // The first record is fine, yet no file exists: one bad entry holds back the whole list, so no
    // partial file is left behind.
    EXPECT_FALSE(QFile::exists(testworld::Root() + "/appdata/Morvit/Varnek/Regedit.Txt"));

    FailedRegUpdate u;
    QString why;
    EXPECT_FALSE(ParseFailedUpdateLine("Add String\tWS1\tHKEY_LOCAL_MACHINE\tK", u, &why));
    EXPECT_EQ(why, "six fields separated by tabs were expected, found 4");
    EXPECT_FALSE(ParseFailedUpdateLine("Copy\tWS1\tHKEY_LOCAL_MACHINE\tK\tV\tx", u, &why));
    EXPECT_EQ(why, "unknown action 'Copy'");
    EXPECT_FALSE(ParseFailedUpdateLine("Add String\tWS1\tHKEY_NOWHERE\tK\tV\tx", u, &why));
    EXPECT_EQ(why, "unknown hive 'HKEY_NOWHERE'");
    // Five fields are enough for a delete, which has no value, while the same count would not do
    // for an add. Action and hive match in any case, and the action is stored in its standard
    // spelling.
    ASSERT_TRUE(ParseFailedUpdateLine("delete value\tWS1\thkey_local_machine\tK\tV", u, &why));
    EXPECT_EQ(u.Action, "Delete Value");
    EXPECT_EQ(u.Hive, HKEY_LOCAL_MACHINE);
}

TEST(RegeditGood, DeleteVirtualStoreKey) {
    // The copy of an HKEY_LOCAL_MACHINE key lives under HKEY_CURRENT_USER, with the original path
    // added after MACHINE.
    const QString copy = "Software\\Classes\\VirtualStore\\MACHINE\\Software\\App";
    HKEY h = 0;
    // Creating Sub also creates the App level above it, which gives the test both a leaf and a key
    // with a subkey. The value -1 means success.
    ASSERT_EQ(CreateRegKeyAccess(HKEY_CURRENT_USER, copy + "\\Sub", KEY_ALL_ACCESS), -1);
    // Other hives and a missing copy: nothing.
    DeleteVirtualStoreKey(HKEY_CURRENT_USER, "Software\\App");
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, "Software\\None");
    EXPECT_TRUE(TheUi().Prompts().empty());
    // No: nothing deleted.
    TheUi().AnswerMsgBox(vbNo, "Delete it from Virtual Registry?");
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, "Software\\App\\Sub");
    EXPECT_TRUE(OpenRegKeyQuiet(HKEY_CURRENT_USER, copy + "\\Sub", KEY_READ, h));
    RegCloseKey(h);
    EXPECT_EQ(TheUi().Prompts()[0].style, vbYesNo);
    // A copy with subkeys is not deleted, and that is said.
    TheUi()
        .AnswerMsgBox(vbYes)
        .AnswerMsgBox(vbOK, "Registry Key cannot be deleted because it contains sub keys:")
        .AnswerMsgBox(vbOK, "Failed to delete it from Virtual Registry");
    // The Yes is followed by two boxes: the refusal because of Sub, then the message that the copy
    // was not deleted. There is no recursion here.
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, "Software\\App");
    // Yes on a leaf deletes it.
    TheUi().AnswerMsgBox(vbYes);
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, "Software\\App\\Sub");
    EXPECT_FALSE(OpenRegKeyQuiet(HKEY_CURRENT_USER, copy + "\\Sub", KEY_READ, h));
    // Deleting the leaf leaves its parent in place, even though the parent is now empty.
    EXPECT_TRUE(OpenRegKeyQuiet(HKEY_CURRENT_USER, copy, KEY_READ, h));
    RegCloseKey(h);
}

// The failed-updates window, driven through its real controls, with the real
// setup program applying the updates.
#include "foundation/envStoredErrors.h"

#include "TestWorld.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditGood.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

namespace {
using testworld::AddMachine;
using testworld::ReadFile;
using testworld::Root;
using testworld::World;
using testworld::WriteFile;

// Every test answers and inspects message boxes through this one shared object. Answers have to be
// queued before the action that raises the box, because a click or a tick runs to its end before
// control returns to the test.
ScriptedUi& TheUiEnvStoredErrorsTest() { return testworld::Ui(); }

const QString kPolicyKeyEnvStoredErrorsTest =
    "Software\\Policies\\Microsoft\\Windows\\Group Policy\\{35378EAC-683F-11D2-A89A-00C04FBBCFA2}";
// Compared as a whole string with the recorded box text, so the two carriage returns between the
// machine line and the system text must match exactly.
const QString kNoPathEnvStoredErrorsTest =
    "Failed to connect to Registry on machine NOWHERE\r\rThe network path was not found.";

// Puts the registry header in front of the body, so callers pass just key sections with CRLF line
// ends. The whole text is stored as Latin-1, so characters outside that set would not survive.
void WriteHiveEnvStoredErrorsTest(const QString& machine, const QString& hive, const QString& body) {
    WriteFile(World() + "/machines/" + machine + "/registry/" + hive + ".reg",
              ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
}
// The rules file shares the hive file's name and folder, differing in the extension. A "read" rule
// for a key lets values below it be read but makes writes there fail with ERROR_ACCESS_DENIED,
// which is how the setup program test gets its failures.
void WriteAclEnvStoredErrorsTest(const QString& machine, const QString& hive, const QString& rules) {
    WriteFile(World() + "/machines/" + machine + "/registry/" + hive + ".acl", rules.toLatin1());
}

QString RegeditTxtFile() { return Root() + "/appdata/Morvit/Varnek/Regedit.Txt"; }

// The row must exist: topLevelItem gives null for an index out of range and the loop would
// dereference it. The caller therefore asserts the row count first.
QStringList RowTexts(const QTreeWidget* list, int row) {
    QStringList texts;
    const QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; c < list->columnCount(); ++c) texts << item->text(c);
    return texts;
}

// Gives the cells of one column from top to bottom, so a comparison checks which rows are left and
// also their order. An empty list gives an empty result.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int r = 0; r < list->topLevelItemCount(); ++r) texts << list->topLevelItem(r)->text(column);
    return texts;
}

}  // namespace

TEST(envStoredErrorsWindow, ListsEachFailureWithItsHiveNameAndSystemText) {
    // The four failures differ in root, action and error code, so each row exercises another
    // mapping: two roots with mixed-case names, one shown as HKEY_All_Users, and one that has no
    // name at all.
    RecordFailedUpdate("Add DWord", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", " 65538",
                       ERROR_ACCESS_DENIED);
    RecordFailedUpdate("Add String", "", HKEY_CURRENT_USER, "Software\\Policies\\Morvit\\Varnek", "AutoHelp", "Yes",
                       ERROR_ACCESS_DENIED);
    RecordFailedUpdate("Delete Value", "WS2", HKEY_USERS, ".DEFAULT\\Software", "Old", "", ERROR_BAD_NETPATH);
    RecordFailedUpdate("Add DWord", "WS3", HKEY_CURRENT_CONFIG, "Software", "N", "-2", ERROR_INVALID_HANDLE);

    // The constructor fills the list from the recorded failures, as the rows are checked without
    // the window being shown. Failures must therefore be recorded before the window is built.
    envStoredErrors w;
    EXPECT_EQ(w.windowTitle(), "Failed Registry Updates");
    EXPECT_EQ(w.Label1->text(), "The following errors were encountered setting logging Options");
    EXPECT_EQ(w.Label3->text(), "It is recommended that you create the changes manually.");
    EXPECT_EQ(w.Label4->text(),
              "Alternatively you can Click the Run As Administrator button. "
              "You will then be prompted to allow the new task to run.");
    EXPECT_EQ(w.Command1->text(), "OK");
    EXPECT_EQ(w.Command2->text(), "Run as Administrator");
    EXPECT_EQ(w.Helper->text(), "Help");
    // The buttons sit in the frame, left to right.
    EXPECT_EQ(w.Command1->parentWidget(), w.Frame1);
    EXPECT_EQ(w.Helper->parentWidget(), w.Frame1);
    EXPECT_LT(w.Command1->x(), w.Command2->x());
    EXPECT_LT(w.Command2->x(), w.Helper->x());
    // The timer is set up with its one second interval but stays idle; clicking Run as
    // Administrator is what starts it.
    EXPECT_FALSE(w.CheckErrors->isActive());
    EXPECT_EQ(w.CheckErrors->interval(), 1000);

    QStringList headers;
    for (int c = 0; c < w.ListView1->columnCount(); ++c) headers << w.ListView1->headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"Action", "Machine", "Hive", "Key", "KeyName", "Value", "Error"}));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 4);
    // The value cell keeps the recorded text as it is, including the space in front of a number
    // that is not negative; " 65538" is 0x10002. The last cell holds the system text for the error
    // code, not the number.
    EXPECT_EQ(RowTexts(w.ListView1, 0),
              QStringList({"Add DWord", "WS1", "HKey_Local_Machine", kPolicyKeyEnvStoredErrorsTest, "TraceLevel",
                           " 65538", "Access is denied."}));
    EXPECT_EQ(RowTexts(w.ListView1, 1),
              QStringList({"Add String", "", "HKEY_Current_User", "Software\\Policies\\Morvit\\Varnek", "AutoHelp",
                           "Yes", "Access is denied."}));
    EXPECT_EQ(RowTexts(w.ListView1, 2), QStringList({"Delete Value", "WS2", "HKEY_All_Users", ".DEFAULT\\Software",
                                                     "Old", "", "The network path was not found."}));
    // HKEY_CURRENT_CONFIG has no display name, so its handle is shown as a signed 32-bit number:
    // 0x80000005 is 2147483653 unsigned, and less 4294967296 that is -2147483643.
    EXPECT_EQ(RowTexts(w.ListView1, 3),
              QStringList({"Add DWord", "WS3", "-2147483643", "Software", "N", "-2", "The handle is invalid."}));
    // Showing the list leaves it as it was.
    EXPECT_EQ(FailedRegUpdates.size(), 5u);
    EXPECT_TRUE(TheUiEnvStoredErrorsTest().Prompts().empty());
}

TEST(envStoredErrorsWindow, ShownHiveNamesMapBackToTheirRoots) {
    // Names are matched without regard to case. Text that is a number is read as the signed form
    // of the handle, with spaces around it ignored, so " -2147483648 " becomes 0x80000000, which
    // is HKEY_CLASSES_ROOT.
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName("HKey_Local_Machine"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName("HKEY_LOCAL_MACHINE"), HKEY(0x80000002u));
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName("hkey_current_user"), HKEY_CURRENT_USER);
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName("HKEY_ALL_USERS"), HKEY_USERS);
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName("-2147483643"), HKEY_CURRENT_CONFIG);
    EXPECT_EQ(envStoredErrors::HiveFromDisplayName(" -2147483648 "), HKEY_CLASSES_ROOT);
    // The round trip matters because a tick rebuilds the root from the hive cell; a display name
    // that did not map back would make it look in the wrong place.
    for (HKEY h : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG})
        EXPECT_EQ(envStoredErrors::HiveFromDisplayName(envStoredErrors::HiveDisplayName(h)), h);
}

// What Run as Administrator does when it cannot start the setup program: the
// message, no timer, and Regedit.Txt written all the same (or not, when that
// is what failed).
TEST(envStoredErrorsWindow, RunAsAdministratorThatCannotLaunch) {
    RecordFailedUpdate("Add DWord", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", " 2",
                       ERROR_ACCESS_DENIED);
    RecordFailedUpdate("Delete Value", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceFilePathMachine",
                       "", ERROR_ACCESS_DENIED);
    // One line per failure with six fields parted by tabs and ended by CRLF; the error is left
    // out. The hive is written in capitals here, unlike the mixed-case name in the list. A
    // deletion has no value, so its line ends with a tab just before the CRLF.
    const QByteArray expected = "Add DWord\tWS1\tHKEY_LOCAL_MACHINE\t" + kPolicyKeyEnvStoredErrorsTest.toLatin1() +
                                "\tTraceLevel\t 2\r\n"
                                "Delete Value\tWS1\tHKEY_LOCAL_MACHINE\t" +
                                kPolicyKeyEnvStoredErrorsTest.toLatin1() + "\tTraceFilePathMachine\t\r\n";
    const QString empty = Root() + "/emptybin";
    const QString plain = Root() + "/plainbin";
    QDir().mkpath(empty);
    WriteFile(plain + "/Varnek_setup", "not a program\n");
    // Without the execute permission the file is found but cannot be started, which separates the
    // "Failed to Launch" case from the "Cannot locate" one.
    QFile::setPermissions(plain + "/Varnek_setup", QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The message is both the text given to the scripted answer and the expected start of the box
    // text, so the last case can stop at the opening quote. The ProgramFolder() parts are
    // evaluated here, before the loop calls SetProgramFolder. The flag fileWritten decides how the
    // case is prepared as well as what is checked.
    struct Case {
        const char* name;
        QString folder;
        QString message;
        bool fileWritten;
    } cases[] = {
        {"missing", empty, "Cannot locate Launch program '" + ProgramFolder() + "\\Varnek_setup'", true},
        {"not executable", plain, "Failed to Launch program '" + ProgramFolder() + "\\Varnek_setup'\rAccess is denied.",
         true},
        {"file cannot be written", testpaths::BinDir(), "Failed to create file '", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either a file or a folder may be left at this path. The first call removes a file and
        // the second a folder, so each case starts with nothing there.
        QFile::remove(RegeditTxtFile());
        QDir(RegeditTxtFile()).removeRecursively();
        // A folder in the file's place makes it impossible to write.
        if (!c.fileWritten) QDir().mkpath(RegeditTxtFile());
        SetProgramFolder(c.folder);
        // Drops the prompts of the previous case; otherwise the check for exactly one prompt would
        // fail from the second case on.
        TheUiEnvStoredErrorsTest().Clear();
        TheUiEnvStoredErrorsTest().AnswerMsgBox(vbOK, c.message);

        envStoredErrors w;
        w.show();
        QTest::mouseClick(w.Command2, Qt::LeftButton);

        // This has to be an assertion that ends the test, since the next lines index the first
        // prompt.
        ASSERT_EQ(TheUiEnvStoredErrorsTest().Prompts().size(), 1u);
        EXPECT_TRUE(TheUiEnvStoredErrorsTest().Prompts()[0].text.startsWith(c.message))
            << TheUiEnvStoredErrorsTest().Prompts()[0].text.toStdString();
        EXPECT_EQ(TheUiEnvStoredErrorsTest().Prompts()[0].style, vbOKOnly);
        // A failed launch leaves the user where they were: the window stays open with both rows,
        // and nothing is watched because no setup program is running.
        EXPECT_FALSE(w.CheckErrors->isActive());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.ListView1->topLevelItemCount(), 2);
        if (c.fileWritten)
            EXPECT_EQ(ReadFile(RegeditTxtFile()), expected);
        else
            EXPECT_TRUE(QFileInfo(RegeditTxtFile()).isDir());
    }
}

// A batch of recorded writes to a workstation whose policy key the user may
// only read; the window hands them to the real setup program and closes by
// itself once every change has arrived.
TEST(envStoredErrorsWindow, SetupProgramAppliesTheUpdatesAndTheWindowClosesItself) {
    AddMachine("WS1");
    // The key starts with TraceLevel 2 and a TraceFilePathMachine value, so the later change to
    // 0x10002 and the deletion both have something to act on, and neither can look done
    // beforehand.
    WriteHiveEnvStoredErrorsTest("WS1", "HKEY_LOCAL_MACHINE",
                                 "[HKEY_LOCAL_MACHINE\\" + kPolicyKeyEnvStoredErrorsTest +
                                     "]\r\n\"TraceLevel\"=dword:00000002\r\n"
                                     "\"TraceFilePathMachine\"=\"C:\\\\Logs\\\\m.log\"\r\n");
    WriteAclEnvStoredErrorsTest("WS1", "HKEY_LOCAL_MACHINE", "read HKEY_LOCAL_MACHINE\\Software\\Policies\r\n");

    // Each refused write returns its error and also records itself in FailedRegUpdates, so this
    // test never calls RecordFailedUpdate.
    EXPECT_EQ(AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", 0x10002, true),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(AddStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceFilePathUser",
                                 "C:\\Logs\\u.log", true),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceFilePathMachine", true),
        ERROR_ACCESS_DENIED);
    // The subkey does not exist yet, so the setup program has to create it before it can write the
    // value. The zero is recorded as " 0" and the -2 below as "-2", without a leading space.
    AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest + "\\New", "TraceFileMaxSize", 0, true);
    AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "Negative", -2, true);
    // The list holds one entry more than the number of failures: five refused writes give a size
    // of 6, while the window shows five rows.
    ASSERT_EQ(FailedRegUpdates.size(), 6u);
    // Without a program that can be started, the click would end in a message box and the rows
    // would never go, so the test stops here instead.
    ASSERT_TRUE(QFileInfo((testpaths::BinDir() + QStringLiteral("/Varnek_setup"))).isExecutable());

    // The handler below writes to these by reference while ShowModal runs, so they are declared
    // outside it and read after it returns.
    int rowsAtStart = 0;
    bool timerStarted = false;
    bool timedOut = false;
    // The handler is registered now but runs when ShowModal is called further down. It drives the
    // window itself and then enters exec, so the real timer can tick while the setup program
    // works.
    TheUiEnvStoredErrorsTest().AnswerModal(
        [&](QDialog* dialog) {
            // An ASSERT macro needs a function returning void, and this handler returns an int, so
            // a failed cast is reported with EXPECT and followed by an explicit return before the
            // pointer is used.
            auto* w = qobject_cast<envStoredErrors*>(dialog);
            EXPECT_NE(w, nullptr);
            if (!w) return -1;
            rowsAtStart = w->ListView1->topLevelItemCount();
            EXPECT_EQ(Column(w->ListView1, 0),
                      QStringList({"Add DWord", "Add String", "Delete Value", "Add DWord", "Add DWord"}));
            EXPECT_EQ(Column(w->ListView1, 5), QStringList({" 65538", "C:\\Logs\\u.log", "", " 0", "-2"}));
            // Before the setup program has run nothing is in place: every row stays.
            w->CheckErrors_Timer();
            EXPECT_EQ(w->ListView1->topLevelItemCount(), 5);
            QTest::mouseClick(w->Command2, Qt::LeftButton);
            timerStarted = w->CheckErrors->isActive();
            // Stops the test from hanging if some row never goes. Passing the window as context
            // cancels the call should the window be destroyed first. The reject also gives a
            // result other than Accepted, so a timeout cannot pass for the window closing by
            // itself.
            QTimer::singleShot(30000, w, [&] {
                timedOut = true;
                w->reject();
            });
            return w->exec();
        },
        "envStoredErrors");

    envStoredErrors w;
    const int result = ShowModal(&w);

    EXPECT_EQ(rowsAtStart, 5);
    EXPECT_TRUE(timerStarted);
    EXPECT_FALSE(timedOut) << "rows left: " << w.ListView1->topLevelItemCount();
    // Accepted is the result of the tick that removed the last row; the timeout would have
    // rejected the dialog.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.CheckErrors->isActive());
    EXPECT_TRUE(TheUiEnvStoredErrorsTest().MsgBoxTexts().isEmpty())
        << TheUiEnvStoredErrorsTest().MsgBoxTexts().join("|").toStdString();
    // The file stays, and the workstation has every change.
    EXPECT_TRUE(ReadFile(RegeditTxtFile()).startsWith("Add DWord\tWS1\tHKEY_LOCAL_MACHINE\t"));
    // The same variable serves both reads. It holds 0x10002 after the first, so finding 0 after
    // the second shows that the value was really read from the new subkey.
    qint32 n = 0;
    EXPECT_EQ(GetDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", n, true), 0);
    EXPECT_EQ(n, 0x10002);
    EXPECT_EQ(GetDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest + "\\New", "TraceFileMaxSize",
                                n, true),
              0);
    EXPECT_EQ(n, 0);
    QString text;
    // For a deletion, success means that the value is no longer found; the key itself still exists
    // and holds the other changes.
    EXPECT_EQ(GetStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceFilePathMachine", text,
                                 true),
              ERROR_FILE_NOT_FOUND);
    // Closing does not empty the list.
    EXPECT_EQ(FailedRegUpdates.size(), 6u);
}

// Each tick drops the rows whose change is in place, reading the target from
// the row's own columns, and keeps the others.
TEST(envStoredErrorsWindow, TicksDropOnlyTheRowsThatAreInPlace) {
    // The rows below leave the machine empty, which means the local registry, here the hives of
    // TESTPC. The dword fffffffe is -2 when read as signed, and the Hardware Profiles key is where
    // HKEY_CURRENT_CONFIG leads, so the Profile row can be found through that root.
    WriteHiveEnvStoredErrorsTest(
        "TESTPC", "HKEY_LOCAL_MACHINE",
        "[HKEY_LOCAL_MACHINE\\Software\\Oltrane]\r\n"
        "\"Level\"=dword:00000007\r\n\"Neg\"=dword:fffffffe\r\n\"Name\"=\"Here\"\r\n\"Big\"=dword:00000008\r\n"
        "\"Stay\"=\"Still here\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software]\r\n"
        "\"Profile\"=\"On\"\r\n");
    // Under this user's hive the same value is set otherwise: a row read from
    // the wrong root would stay.
    WriteHiveEnvStoredErrorsTest("TESTPC", "HKEY_CURRENT_USER",
                                 "[HKEY_CURRENT_USER\\Software\\Oltrane]\r\n\"Name\"=\"Elsewhere\"\r\n");

    const QString key = "Software\\Oltrane";
    // The rows pair up cases that are easily confused: a number that matches and one that differs,
    // a missing value against an expected 0 or empty text, and a deletion that is done and one
    // that is not. A missing value never counts as 0 or as an empty string.
    RecordFailedUpdate("Add DWord", "", HKEY_LOCAL_MACHINE, key, "Level", " 7", 5);             // goes
    RecordFailedUpdate("Add DWord", "", HKEY_LOCAL_MACHINE, key, "Neg", "-2", 5);               // goes
    RecordFailedUpdate("Add DWord", "", HKEY_LOCAL_MACHINE, key, "Missing", " 0", 5);           // stays: not there
    RecordFailedUpdate("Add DWord", "", HKEY_LOCAL_MACHINE, key, "Big", " 9", 5);               // stays: 8
    RecordFailedUpdate("Add String", "", HKEY_LOCAL_MACHINE, key, "Name", "Here", 5);           // goes
    RecordFailedUpdate("Add String", "", HKEY_CURRENT_USER, key, "Name", "Here", 5);            // stays: Elsewhere
    RecordFailedUpdate("Add String", "", HKEY_LOCAL_MACHINE, key, "Empty", "", 5);              // stays: not there
    RecordFailedUpdate("Delete Value", "", HKEY_LOCAL_MACHINE, key, "Gone", "", 5);             // goes
    RecordFailedUpdate("Delete Value", "", HKEY_LOCAL_MACHINE, key, "Stay", "", 5);             // stays
    RecordFailedUpdate("Add String", "", HKEY_CURRENT_CONFIG, "Software", "Profile", "On", 5);  // goes
    RecordFailedUpdate("Add Binary", "", HKEY_LOCAL_MACHINE, key, "Level", " 7", 5);            // stays: unknown action

    envStoredErrors w;
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 11);
    // The tick is called directly, so the test does not depend on the timer or an event loop. Five
    // of the eleven rows go in this single pass, including the first two, which are neighbours, so
    // removing a row must not make the next one be skipped.
    w.CheckErrors_Timer();
    EXPECT_EQ(Column(w.ListView1, 4), QStringList({"Missing", "Big", "Name", "Empty", "Stay", "Level"}));
    // Two rows are named "Name"; the hive cell shows that the one left is the current user's,
    // whose value is still "Elsewhere".
    EXPECT_EQ(Column(w.ListView1, 2).at(2), "HKEY_Current_User");
    // A tick that was not started by the timer does not start it.
    EXPECT_FALSE(w.CheckErrors->isActive());
    EXPECT_TRUE(TheUiEnvStoredErrorsTest().Prompts().empty());

    // The action is compared without regard to case, the number by its value.
    w.ListView1->topLevelItem(0)->setText(0, "ADD DWORD");
    // Row 1 is "Big", stored as 8. It stayed while 9 was expected and goes now, because the number
    // at the start of the text is used and the rest ignored. Row 0 stays in spite of its new
    // spelling, since its value is still missing; it goes in the last tick.
    w.ListView1->topLevelItem(1)->setText(5, " 8 (eight)");
    w.CheckErrors_Timer();
    EXPECT_EQ(Column(w.ListView1, 4), QStringList({"Missing", "Name", "Empty", "Stay", "Level"}));

    // Once the rest is in place (and the odd row gone), the window closes itself.
    w.show();
    // Shown and with the timer running, so that the checks at the end can tell that the window was
    // hidden and the timer stopped.
    w.CheckErrors->start();
    // An unknown action is never found to be in place, so this "Add Binary" row would keep the
    // window open for good. takeTopLevelItem hands over ownership, so the item must be deleted
    // here.
    delete w.ListView1->takeTopLevelItem(4);
    // One change for each of the four rows left: Missing, the current user's Name, Empty and Stay.
    // Zero and the empty string now exist as values, which is what their rows were waiting for.
    PutRegDword(HKEY_LOCAL_MACHINE, key, "Missing", 0);
    PutRegString(HKEY_CURRENT_USER, key, "Name", "Here");
    PutRegString(HKEY_LOCAL_MACHINE, key, "Empty", "");
    DeleteRegValue(HKEY_LOCAL_MACHINE, key, "Stay", MayExist, true);
    w.CheckErrors_Timer();
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.CheckErrors->isActive());
}

// A machine that cannot be reached is reported once while the window watches,
// not at every tick, and no tick runs while its box is up.
TEST(envStoredErrorsWindow, UnreachableMachineIsReportedOncePerOpening) {
    // The batch itself reports the machine as its caller asks.
    TheUiEnvStoredErrorsTest()
        .AnswerMsgBox(vbOK, kNoPathEnvStoredErrorsTest)
        .AnswerMsgBox(vbOK, kNoPathEnvStoredErrorsTest);
    // This call fails and records itself; with the two recorded below that makes three failures
    // and a size of 4.
    AddStringOnMachine("NOWHERE", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "A", "1", true);
    RecordFailedUpdate("Add DWord", "NOWHERE", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "B", " 2",
                       ERROR_BAD_NETPATH);
    RecordFailedUpdate("Delete Value", "NOWHERE", HKEY_USERS, ".DEFAULT", "C", "", ERROR_BAD_NETPATH);
    ASSERT_EQ(FailedRegUpdates.size(), 4u);
    // Forgets the box raised by the batch, so that it is not counted with those of the window.
    TheUiEnvStoredErrorsTest().Clear();

    // The second round builds a new window and expects a box again: the machine is remembered as
    // reported for one opening, not for the whole run.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        TheUiEnvStoredErrorsTest().Clear();
        envStoredErrors w;
        w.show();
        w.CheckErrors->start();
        // Starts as true so that the check below also fails if the box never appears and the
        // callback never runs.
        bool tickingDuringBox = true;
        // The callback runs while the box is up. The tick has to stop the timer before showing it,
        // or further ticks could start inside the box's own event loop.
        TheUiEnvStoredErrorsTest().AnswerMsgBoxAfter([&] { tickingDuringBox = w.CheckErrors->isActive(); }, vbOK,
                                                     kNoPathEnvStoredErrorsTest);
        // Three rows name the same machine and four ticks go over them, yet a single box is
        // expected. After each tick the timer must be active again, including the one that stopped
        // it for the box.
        for (int tick = 0; tick < 4; ++tick) {
            w.CheckErrors_Timer();
            EXPECT_TRUE(w.CheckErrors->isActive());
        }
        EXPECT_FALSE(tickingDuringBox);
        EXPECT_EQ(TheUiEnvStoredErrorsTest().MsgBoxTexts(), QStringList({kNoPathEnvStoredErrorsTest}));
        EXPECT_EQ(w.ListView1->topLevelItemCount(), 3);
        // The real timer goes on ticking without another box.
        QTimer::singleShot(2300, &w, [&] { w.reject(); });
        // With an interval of 1000 ms, the 2300 ms before the reject leave room for two real
        // ticks. The reject must then stop the timer too.
        w.exec();
        EXPECT_EQ(TheUiEnvStoredErrorsTest().MsgBoxTexts().size(), 1);
        EXPECT_FALSE(w.CheckErrors->isActive());
    }
}

TEST(envStoredErrorsWindow, OkClosesWithoutTouchingTheList) {
    RecordFailedUpdate("Add DWord", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", " 2",
                       ERROR_ACCESS_DENIED);
    envStoredErrors w;
    w.show();
    // Started by hand, because otherwise an idle timer after the click would prove nothing about
    // OK stopping it.
    w.CheckErrors->start();
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.CheckErrors->isActive());
    // One recorded failure plus the extra entry gives 2. The list is global, so this count relies
    // on it being reset between tests.
    EXPECT_EQ(FailedRegUpdates.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(RegeditTxtFile()));
}

// The list takes all the growth, the button frame keeps to the bottom and to
// the middle, the size at load is the smallest, and the place is kept.
TEST(envStoredErrorsWindow, ResizingAndGeometryKeptAcrossOpenings) {
    RecordFailedUpdate("Add DWord", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", " 2",
                       ERROR_ACCESS_DENIED);
    const QString key = "Software\\Morvit\\Varnek\\envStoredErrors";
    QRect list, frame;
    QSize designed;
    {
        // The inner block ends the first window's life before the second is built, so the size can
        // reach the second one through the registry alone.
        envStoredErrors w;
        w.show();
        designed = w.size();
        list = w.ListView1->geometry();
        frame = w.Frame1->geometry();
        // Growing by 30 by 60 gives the list all of both. The frame moves down by the full 60 but
        // right by 15, half of the extra width, which keeps it centred.
        w.resize(designed + QSize(30, 60));
        EXPECT_EQ(w.ListView1->geometry(), QRect(list.topLeft(), list.size() + QSize(30, 60)));
        EXPECT_EQ(w.Frame1->geometry(), frame.translated(15, 60));
        // The labels stay where they are.
        EXPECT_EQ(w.Label4->pos(), QPoint(8, 52));
        // A size below the designed one is refused, so the window and the list return to exactly
        // their first measures.
        w.resize(designed - QSize(200, 100));
        EXPECT_EQ(w.size(), designed);
        EXPECT_EQ(w.ListView1->geometry(), list);
        // The offscreen screen is 800 pixels wide: the window fits on it.
        w.resize(designed + QSize(30, 60));
        // Near the left edge the widened window still fits on the screen.
        w.move(5, 90);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
    }
    // The size is saved on closing as text, in units of fifteen to the pixel: a window 600 pixels
    // wide would be stored as 9000.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, "FormWidth", MustExist, ReportAccessDenied, false),
              Str((designed.width() + 30) * 15));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, "FormHeight", MustExist, ReportAccessDenied, false),
              Str((designed.height() + 60) * 15));

    envStoredErrors again;
    again.show();
    // The saved size applies on opening, and the layout follows it: the list has its extra 30 by
    // 60 and the frame its shift of 15 and 60, as after resizing by hand.
    EXPECT_EQ(again.size(), designed + QSize(30, 60));
    EXPECT_EQ(again.ListView1->size(), list.size() + QSize(30, 60));
    EXPECT_EQ(again.Frame1->pos(), frame.topLeft() + QPoint(15, 60));
    EXPECT_TRUE(TheUiEnvStoredErrorsTest().Prompts().empty());
}

TEST(envStoredErrorsWindow, HelpOpensItsTopic) {
    RecordFailedUpdate("Add DWord", "WS1", HKEY_LOCAL_MACHINE, kPolicyKeyEnvStoredErrorsTest, "TraceLevel", " 2",
                       ERROR_ACCESS_DENIED);
    envStoredErrors w;
    w.show();
    QTest::mouseClick(w.Helper, Qt::LeftButton);
    // Must end the test on failure, since the pointer fetched next is used without a check.
    ASSERT_TRUE(HelpWindowVisible());
    HelpWindow* help = ExistingHelpWindow();
    EXPECT_EQ(help->Topic(), envStoredErrors::HelpContextID);
    // A matching topic number alone would not show that a page exists for it, so the page and its
    // heading are checked as well.
    EXPECT_TRUE(help->PageFound());
    EXPECT_TRUE(help->Browser()->toPlainText().startsWith("Failed Registry Updates"));
    EXPECT_TRUE(TheUiEnvStoredErrorsTest().Prompts().empty());
    // The help window is separate from the one under test and is closed here so that it does not
    // stay open for later tests.
    help->close();
}

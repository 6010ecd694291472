// Where the logs are: the location dialog, the discovery of a machine's
// debug and trace logs, and the small routines around them.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/LogLocation.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
using testworld::AddMachine;
using testworld::World;
using testworld::WriteFile;

ScriptedUi& TheUiLogLocationTest() { return testworld::Ui(); }

// Gives the section header of one extension's policy key in .reg syntax. ext indexes ExtDescriptor
// with no range check, so AddExtensionNames() has to run first. The header ends in a line break,
// so value lines can be appended to it directly.
QString PolicyKey(int ext) {
    return "[HKEY_LOCAL_MACHINE\\Software\\Policies\\Microsoft\\Windows\\Group Policy\\" +
           ExtDescriptor[size_t(ext)].GUID + "]\r\n";
}
void WriteHiveLogLocationTest(const QString& machine, const QString& body) {
    WriteFile(World() + "/machines/" + machine + "/registry/HKEY_LOCAL_MACHINE.reg",
              ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
}
// root is pasted into .reg text as it stands, so its backslashes must already be doubled for that
// format: the C++ literal "C:\\\\Windows" reaches the file as C:\\Windows and is read back as
// C:\Windows.
QString CurrentVersion(const QString& root, const QString& version) {
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n\"SystemRoot\"=\"" + root +
           "\"\r\n\"Currentversion\"=\"" + version + "\"\r\n";
}
// rest starts with the share name, as in "C$/Windows/debug/...". The content is filler, as these
// tests look at which files exist and not at what they hold.
void Share(const QString& machine, const QString& rest) {
    WriteFile(World() + "/machines/" + machine + "/shares/" + rest, "x\r\n");
}
QStringList Paths() {
    QStringList out;
    // Entry 0 of LogFiles is no log, so a list without finds has size 1 and reading starts at 1.
    // The " T" suffix lets a single list comparison check both the path and the trace flag.
    for (size_t i = 1; i < LogFiles.size(); ++i) out << LogFiles[i].Path + (LogFiles[i].IsTraceLog ? " T" : "");
    return out;
}
void SetWorldEnv(const QString& lines) {
    WriteFile(World() + "/env", lines.toLatin1());
    // Values already looked up are cached, so without the reset a later lookup could still see the
    // environment from before the write.
    ResetEnvCache();
}
}  // namespace

TEST(BuildPreferenceList, ThisMachineTakesUserEnvAndEachTracedLogOnce) {
    AddExtensionNames();
    // PolicyKey() below indexes the table up to 5, so a short table has to stop the test here.
    ASSERT_GE(ExtDescriptor.size(), 10u);
    WriteHiveLogLocationTest(
        "TESTPC",
        CurrentVersion("C:\\\\Windows", "6.1") +
            // 2: traced with the default paths; 3: no key; 4: level 1;
            // 5: traced, its computer log the same file, user log in lower case.
            PolicyKey(2) + "\"TraceLevel\"=dword:00000002\r\n" + PolicyKey(4) + "\"TraceLevel\"=dword:00000001\r\n" +
            PolicyKey(5) +
            "\"TraceLevel\"=dword:00000002\r\n"
            "\"TraceFilePathMachine\"=\"%CommonAppData%\\\\GroupPolicy\\\\Preference\\\\Trace\\\\computer.LOG\"\r\n"
            "\"TraceFilePathUser\"=\"%commonappdata%\\\\Trace\\\\u.log\"\r\n");
    Share("TESTPC", "C$/Windows/debug/UserMode/UserEnv.log");
    Share("TESTPC", "C$/Windows/debug/UserMode/gpsvc.log");
    EXPECT_EQ(BuildPreferenceList(""), "C:\\Windows\\debug\\UserMode");
    // Both UserEnv.log and gpsvc.log exist, and just UserEnv.log is listed. Extension 2 has no
    // paths of its own and brings the default Computer.log and User.log. Extension 5 names
    // computer.LOG again, which differs in case alone and is dropped, so it adds just u.log.
    // Extensions 3 and 4 add nothing.
    EXPECT_EQ(Paths(), QStringList({"C:\\Windows\\debug\\UserMode\\UserEnv.log",
                                    "C:\\ProgramData\\GroupPolicy\\Preference\\Trace\\Computer.log T",
                                    "C:\\ProgramData\\GroupPolicy\\Preference\\Trace\\User.log T",
                                    "C:\\ProgramData\\Trace\\u.log T"}));
    EXPECT_TRUE(TheUiLogLocationTest().MsgBoxTexts().isEmpty());
}

TEST(BuildPreferenceList, OtherMachinePathsGoThroughItsShares) {
    AddExtensionNames();
    AddMachine("PC7");
    // Has to be set before the list is built: the default Computer.log expected below lies in
    // Application Data under this folder.
    SetWorldEnv("ALLUSERSPROFILE=C:\\Documents and Settings\\All Users\r\n");
    WriteHiveLogLocationTest("PC7",
                             CurrentVersion("C:\\\\WINDOWS", "5.2") + PolicyKey(3) +
                                 "\"TraceLevel\"=dword:00000002\r\n\"TraceFilePathUser\"=\"D:\\\\Trace\\\\u.log\"\r\n");
    // With no UserEnv.log on this machine, gpsvc.log is the log that gets listed.
    Share("PC7", "C$/WINDOWS/debug/UserMode/gpsvc.log");
    EXPECT_EQ(BuildPreferenceList("PC7"), "\\\\PC7\\C$\\WINDOWS\\debug\\UserMode");
    EXPECT_EQ(Paths(), QStringList({"\\\\PC7\\C$\\WINDOWS\\debug\\UserMode\\gpsvc.log",
                                    "\\\\PC7\\C$\\Documents and Settings\\All Users\\Application "
                                    "Data\\GroupPolicy\\Preference\\Trace\\Computer.log T",
                                    "\\\\PC7\\D$\\Trace\\u.log T"}));
}

// A hive without SystemRoot: the default Windows folder, through the
// machine's administrative share, with single separators.
TEST(BuildPreferenceList, AHiveWithoutSystemRootTakesTheDefaultWindowsFolder) {
    AddExtensionNames();
    AddMachine("WS002");
    WriteHiveLogLocationTest("WS002", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n");
    Share("WS002", "C$/Windows/debug/UserMode/UserEnv.log");
    EXPECT_EQ(BuildPreferenceList("WS002"), "\\\\WS002\\C$\\Windows\\debug\\UserMode");
    EXPECT_EQ(Paths(), QStringList{"\\\\WS002\\C$\\Windows\\debug\\UserMode\\UserEnv.log"});
    EXPECT_TRUE(TheUiLogLocationTest().MsgBoxTexts().isEmpty());
}

TEST(BuildPreferenceList, AnUnreachableRegistryIsReportedOncePerLoad) {
    AddExtensionNames();
    TheUiLogLocationTest().SetLenientMsgBoxes(true);
    for (int load = 1; load <= 2; ++load) {
        EXPECT_EQ(BuildPreferenceList("NOWHERE"), "\\\\NOWHERE\\C$\\Windows\\debug\\UserMode");
        // Just entry 0 is left after both loads, so a load starts the list afresh and does not add
        // to the previous one.
        EXPECT_EQ(LogFiles.size(), 1u);
        const QStringList boxes = TheUiLogLocationTest().MsgBoxTexts();
        // The boxes add up over the loop: one after the first load, two after the second. This is
        // an ASSERT because the next line indexes the list by load.
        ASSERT_EQ(boxes.size(), load) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes[load - 1].startsWith("Failed to connect to Registry on machine NOWHERE"));
    }
}

TEST(LogLocation, DeleteVirtualStoreCopyAndFileTimeToDate) {
    const QString copy = World() +
                         "/machines/TESTPC/shares/C$/Users/u/AppData/Local/VirtualStore/Windows/debug/"
                         "UserMode/UserEnv.log";
    WriteFile(copy, "old");
    // Without LOCALAPPDATA no path is built at all.
    DeleteVirtualStoreCopy("C:\\Windows\\debug\\UserMode\\UserEnv.log");
    EXPECT_TRUE(QFileInfo::exists(copy));
    SetWorldEnv("LOCALAPPDATA=C:\\Users\\u\\AppData\\Local\r\n");
    // A network path, a name without a colon and a bare drive have no counterpart in the virtual
    // store, so each must leave the copy in place.
    for (const char* left : {"\\\\PC7\\C$\\Windows\\debug\\UserMode\\UserEnv.log", "NoColon", "C:"})
        DeleteVirtualStoreCopy(left);
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The drive is cut off and the rest is put under VirtualStore in LOCALAPPDATA, which leads to
    // the file at copy.
    DeleteVirtualStoreCopy("C:\\Windows\\debug\\UserMode\\UserEnv.log");
    EXPECT_FALSE(QFileInfo::exists(copy));
    DeleteVirtualStoreCopy("C:\\Windows\\debug\\UserMode\\UserEnv.log");  // gone: no box
    EXPECT_TRUE(TheUiLogLocationTest().Prompts().empty());

    // 2012-10-11 10:21:33 UTC in 100 ns units since 1601.
    const quint64 seconds =
        quint64(QDateTime(QDate(2012, 10, 11), QTime(10, 21, 33), Qt::UTC).toSecsSinceEpoch() + 11644473600LL);
    double date = -1;
    // The added 1230000 units are 0.123 seconds and must not show in the result: 10:21:33 is
    // 10*3600 + 21*60 + 33 = 37293 whole seconds into the day.
    FileTimeToDate(seconds * 10000000ull + 1230000ull, date);
    EXPECT_DOUBLE_EQ(date, DateValueOf(QDate(2012, 10, 11), 37293));
    double kept = 5;
    // A file time with the top bit set is out of range. The output argument is then left
    // untouched, so the caller's 5 survives.
    FileTimeToDate(0x8000000000000000ull, kept);
    EXPECT_EQ(kept, 5);
}

TEST(EnvLoadFile, EachOptionShowsItsFieldsAndLoadSetsTheLocation) {
    EnvLoadFile d;
    EXPECT_EQ(d.windowTitle(), "Select Log Location");
    EXPECT_TRUE(d.Option1[0]->isChecked());
    EXPECT_EQ(d.MachineTxt->text(), "TESTPC");
    // Rows are the options, columns are MachineTxt, Text1 and Command3. Option 0 needs no field,
    // option 1 the machine name, option 2 the file path with its browse button.
    const bool shown[3][3] = {{false, false, false}, {true, false, false}, {false, true, true}};
    // Option 0 starts out checked, so this order makes each click a real change. It also ends on
    // option 0, which the load below depends on.
    for (int i : {1, 2, 0}) {
        QTest::mouseClick(d.Option1[size_t(i)], Qt::LeftButton);
        EXPECT_TRUE(d.Option1[size_t(i)]->isChecked());
        // The dialog is not shown in this test, so isVisible() would be false for all the fields.
        // isHidden() tells whether the field itself was hidden.
        EXPECT_EQ(!d.MachineTxt->isHidden(), shown[i][0]) << i;
        EXPECT_EQ(!d.Text1->isHidden(), shown[i][1]) << i;
        EXPECT_EQ(!d.Command3->isHidden(), shown[i][2]) << i;
    }
    // A leftover name shows that loading from this computer overwrites it with an empty one.
    EnvLogFrmPublic::MachineName = "OLD";
    d.LoadMostRecent->setChecked(true);
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(EnvLogFrmPublic::MachineName, "");
    EXPECT_FALSE(EnvLogFrmPublic::ByFile);
    EXPECT_TRUE(EnvLogFrmPublic::LoadMRU);
    EXPECT_EQ(CancelFlag, VbFalse);
}

TEST(EnvLoadFile, EnterPingsTheMachineAndAnUnansweredNameKeepsTheDialogOpen) {
    // The dialog takes its starting option and text from these shared statics, so they must be set
    // before it is constructed.
    EnvLogFrmPublic::MachineName = "PC7";
    EnvLoadFile d;
    EXPECT_TRUE(d.Option1[1]->isChecked());
    EXPECT_EQ(d.MachineTxt->text(), "PC7");
    d.MachineTxt->setText("PC9");
    // The box opens while the key press is being handled, so its answer has to be queued first.
    TheUiLogLocationTest().AnswerMsgBox(vbOK, "Cannot locate 'PC9'");
    QTest::keyClick(d.MachineTxt, Qt::Key_Return);
    EXPECT_TRUE(TheUiLogLocationTest().AllAnswered());
    EXPECT_EQ(TheUiLogLocationTest().MsgBoxTexts(), QStringList({"Cannot locate 'PC9'"}));
    EXPECT_EQ(d.result(), 0);
    // The name that did not answer is not stored, and the earlier machine stays in force.
    EXPECT_EQ(EnvLogFrmPublic::MachineName, "PC7");
}

TEST(EnvLoadFile, BrowseCancelKeepsTheTextAndViaFileIsOfferedAgain) {
    EnvLogFrmPublic::Filename = "C:\\old.log";
    EnvLogFrmPublic::ByFile = true;
    {
        EnvLoadFile d;
        EXPECT_TRUE(d.Option1[2]->isChecked());
        EXPECT_EQ(d.Text1->text(), "C:\\old.log");
        // The first browse is answered as cancelled, which must not wipe the path already in the
        // box.
        TheUiLogLocationTest().AnswerFile("");
        QTest::mouseClick(d.Command3, Qt::LeftButton);
        EXPECT_EQ(d.Text1->text(), "C:\\old.log");
        ASSERT_EQ(TheUiLogLocationTest().Prompts().size(), 1u);
        EXPECT_EQ(TheUiLogLocationTest().Prompts()[0].title, "Select Log File");
        TheUiLogLocationTest().AnswerFile("/var/log/other.log");
        QTest::mouseClick(d.Command3, Qt::LeftButton);
        EXPECT_EQ(d.Text1->text(), "/var/log/other.log");
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    }
    EXPECT_TRUE(EnvLogFrmPublic::ByFile);
    EXPECT_EQ(EnvLogFrmPublic::Filename, "/var/log/other.log");
    // A new dialog picks up what the first one stored on loading: the file option and the chosen
    // path.
    EnvLoadFile again;
    EXPECT_TRUE(again.Option1[2]->isChecked());
    EXPECT_EQ(again.Text1->text(), "/var/log/other.log");
    EXPECT_FALSE(again.LoadMostRecent->isChecked());
}

TEST(EnvLoadFile, CancelAndTheCloseBoxBothCancelTheLoad) {
    for (const bool closeBox : {false, true}) {
        // Reset in each round, so that VbTrue below comes from this round's way of closing and not
        // from the one before.
        CancelFlag = VbFalse;
        EnvLoadFile d;
        // Shown first, so that isVisible() being false at the end proves that the dialog went
        // away.
        d.show();
        if (closeBox)
            d.close();
        else
            QTest::mouseClick(d.Command2, Qt::LeftButton);
        EXPECT_EQ(CancelFlag, VbTrue) << closeBox;
        EXPECT_FALSE(d.isVisible());
    }
}

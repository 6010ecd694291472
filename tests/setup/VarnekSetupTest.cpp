// The setup program applies Regedit.Txt as an elevated program.
#include "TestWorld.h"
#include "foundation/RegeditGood.h"
#include "platform/PlatformState.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace {
using testworld::AddMachine;
using testworld::ReadFile;
using testworld::Root;
using testworld::World;
using testworld::WriteFile;

// The hive is left out, so the same text serves the registry calls, which take the hive
// separately, and the hive file's heading, which puts the hive in front.
const QString kKey = "Software\\Policies\\Microsoft\\Windows\\Group Policy\\{35378EAC-683F-11D2-A89A-00C04FBBCFA2}";

// An exit code of -1 stands for a program that did not start, did not finish in time or crashed,
// so it cannot be mistaken for one of the program's own codes 0, 1 and 2.
struct SetupRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the built program in this test's world (the environment is inherited).
SetupRun RunSetup() {
    QProcess p;
    p.start((testpaths::BinDir() + QStringLiteral("/Varnek_setup")), QStringList());
    SetupRun r;
    // Allows 10 seconds to start and 30 to finish. ADD_FAILURE is used because the ASSERT macros
    // return without a value and so cannot stand in a function that returns one.
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        ADD_FAILURE() << "Varnek_setup did not run: " << p.errorString().toStdString();
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// WriteRegeditTxt writes this file and the setup program reads it, so both must arrive at the same
// path.
QString RegeditTxtFile() { return Root() + "/appdata/Morvit/Varnek/Regedit.Txt"; }

// A hive is a pair of files in the machine's registry folder: the .reg file holds the keys and
// values, and the .acl file holds the rules, such as "read" or "deny", each followed by a key
// path.
void WriteHive(const QString& machine, const QString& hive, const QString& body, const QString& aclRules) {
    const QString dir = World() + "/machines/" + machine + "/registry/";
    WriteFile(dir + hive + ".reg", ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
    WriteFile(dir + hive + ".acl", aclRules.toLatin1());
}
}  // namespace

TEST(VarnekSetup, AppliesTheFailedUpdatesSoTheyAreInPlace) {
    AddMachine("WS1");
    // The rule lets the policies be read but not written, so each write to WS1 below fails and is
    // recorded.
    WriteHive("WS1", "HKEY_LOCAL_MACHINE",
              "[HKEY_LOCAL_MACHINE\\" + kKey +
                  "]\r\n\"TraceLevel\"=dword:00000002\r\n"
                  "\"TraceFilePathMachine\"=\"C:\\\\Logs\\\\m.log\"\r\n",
              "read HKEY_LOCAL_MACHINE\\Software\\Policies\r\n");
    // This is the local computer's hive, which the calls below reach with an empty machine name.
    // Here even reading is denied.
    WriteHive("TESTPC", "HKEY_CURRENT_USER", "[HKEY_CURRENT_USER\\Software\\Policies\\Morvit\\Varnek]\r\n",
              "deny HKEY_CURRENT_USER\\Software\\Policies\r\n");

    // A batch of recorded writes that the user's rights do not allow.
    FailedRegUpdates.assign(1, FailedRegUpdate{});
    // 0x10002 is 65538, which does not fit in 16 bits, so a value cut short on the way would show.
    // The -2 below does the same for the sign.
    AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceLevel", 0x10002, true);
    AddStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceFilePathUser", "C:\\Logs\\u.log", true);
    DeleteValueOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceFilePathMachine", true);
    AddDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey + "\\New", "TraceFileMaxSize", -2, true);
    AddStringOnMachine("", HKEY_CURRENT_USER, "Software\\Policies\\Morvit\\Varnek", "AutoHelp", "Yes", true);
    ASSERT_EQ(FailedRegUpdates.size(), 6u);
    // The failures are recorded silently, without asking the user anything.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    ASSERT_TRUE(WriteRegeditTxt());
    const QByteArray file = ReadFile(RegeditTxtFile());
    const QByteArray hklm = "\tWS1\tHKEY_LOCAL_MACHINE\t" + kKey.toLatin1();
    // Each line has six fields separated by tabs: action, machine, hive, key, value name and data.
    // A number that is not negative has a space where the minus sign would be, as in " 65538" and
    // "-2". A deletion keeps its last field empty, and this computer is an empty machine field.
    EXPECT_EQ(file, "Add DWord" + hklm +
                        "\tTraceLevel\t 65538\r\n"
                        "Add String" +
                        hklm +
                        "\tTraceFilePathUser\tC:\\Logs\\u.log\r\n"
                        "Delete Value" +
                        hklm +
                        "\tTraceFilePathMachine\t\r\n"
                        "Add DWord" +
                        hklm +
                        "\\New\tTraceFileMaxSize\t-2\r\n"
                        "Add String\t\tHKEY_CURRENT_USER\tSoftware\\Policies\\Morvit\\Varnek\tAutoHelp\tYes\r\n");

    // The program runs as a process of its own and shares nothing with this one but the files and
    // the environment, so Regedit.Txt must be written first.
    const SetupRun r = RunSetup();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Line 1: Add DWord on WS1: HKEY_LOCAL_MACHINE\\" + kKey + " value 'TraceLevel' applied"))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains("Line 5: Add String on this computer: HKEY_CURRENT_USER\\Software\\Policies\\Morvit\\Varnek "
                       "value 'AutoHelp' applied"));
    EXPECT_TRUE(r.out.contains("Applied 5, failed 0"));

    // Read again here: every value is in place, the file is kept.
    qint32 n = 0;
    // A result of 0 is success; the value itself comes back through n.
    EXPECT_EQ(GetDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceLevel", n, true), 0);
    EXPECT_EQ(n, 0x10002);
    EXPECT_EQ(GetDWordOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey + "\\New", "TraceFileMaxSize", n, true), 0);
    EXPECT_EQ(n, -2);
    QString text;
    EXPECT_EQ(GetStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceFilePathUser", text, true), 0);
    EXPECT_EQ(text, "C:\\Logs\\u.log");
    EXPECT_EQ(GetStringOnMachine("WS1", HKEY_LOCAL_MACHINE, kKey, "TraceFilePathMachine", text, true),
              ERROR_FILE_NOT_FOUND);
    // The denied key is still denied to this program; an elevated read finds it.
    SetRegistryElevated(true);
    EXPECT_EQ(GetStringOnMachine("", HKEY_CURRENT_USER, "Software\\Policies\\Morvit\\Varnek", "AutoHelp", text, true),
              0);
    EXPECT_EQ(text, "Yes");
    // The switch applies to this whole process, so it is turned off again once the one elevated
    // read is done.
    SetRegistryElevated(false);
    EXPECT_TRUE(QString::fromLatin1(ReadFile(World() + "/machines/WS1/registry/HKEY_LOCAL_MACHINE.reg"))
                    .contains("\"TraceLevel\"=dword:00010002"));
    // The setup program leaves Regedit.Txt as it was, even after every line was applied.
    EXPECT_EQ(ReadFile(RegeditTxtFile()), file);
}

TEST(VarnekSetup, ReportsEachLineThatFailsAndKeepsTheFile) {
    AddMachine("WS1");
    const QString broken = AddMachine("BROKEN");
    // A plain file takes the place of the registry folder. The machine can still be found, but
    // nothing can be saved on it, which is a different failure from that of the unknown NOWHERE.
    QDir(broken + "/registry").removeRecursively();
    WriteFile(broken + "/registry", "not a folder");
    const QByteArray lines =
        "Add String\tNOWHERE\tHKEY_LOCAL_MACHINE\tSoftware\\X\tV\tx\r\n"
        "Add String\tWS1\tHKEY_LOCAL_MACHINE\r\n"
        "\r\n"
        "Add DWord\tWS1\tHKEY_LOCAL_MACHINE\tSoftware\\X\tN\tabc\r\n"
        "Add String\tWS1\thkey_local_machine\tSoftware\\X\tGood\tdone\r\n"
        "Delete Value\tWS1\tHKEY_LOCAL_MACHINE\tSoftware\\Missing\tV\t\r\n"
        "Add String\tBROKEN\tHKEY_LOCAL_MACHINE\tSoftware\\X\tV\tx\r\n";
    WriteFile(RegeditTxtFile(), lines);

    const SetupRun r = RunSetup();
    // The code is 1 when at least one line failed, although the others were applied; 0 is kept for
    // a run without failures.
    EXPECT_EQ(r.exitCode, 1);
    const QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
    // Four lines fail, but the failed save on BROKEN also prints its message box, which adds two
    // lines before its own report.
    ASSERT_EQ(err.size(), 6) << r.err.toStdString();
    EXPECT_EQ(err[0],
              "Line 1: Add String on NOWHERE: HKEY_LOCAL_MACHINE\\Software\\X value 'V' failed: cannot connect to "
              "the registry: The network path was not found. (code 53)");
    EXPECT_EQ(err[1], "Line 2: failed: six fields separated by tabs were expected, found 3");
    EXPECT_EQ(err[2],
              "Line 4: Add DWord on WS1: HKEY_LOCAL_MACHINE\\Software\\X value 'N' failed: 'abc' is not a 32-bit "
              "number");
    // The save that failed shows its box on stderr and fails its line.
    EXPECT_TRUE(err[3].startsWith("Unable to save the registry file '")) << err[3].toStdString();
    EXPECT_TRUE(err[4].size() > 0);
    EXPECT_EQ(err[5],
              "Line 7: Add String on BROKEN: HKEY_LOCAL_MACHINE\\Software\\X value 'V' failed: The configuration "
              "registry key could not be written. (code 1013)");
    EXPECT_TRUE(r.out.contains("Line 5: Add String on WS1: HKEY_LOCAL_MACHINE\\Software\\X value 'Good' applied"));
    EXPECT_TRUE(r.out.contains("Line 6: Delete Value on WS1"));
    // Deleting a missing value counts as applied, since the value is gone either way. The empty
    // line counts as neither.
    EXPECT_TRUE(r.out.contains("Applied 2, failed 4"));
    QString text;
    EXPECT_EQ(GetStringOnMachine("WS1", HKEY_LOCAL_MACHINE, "Software\\X", "Good", text, true), 0);
    EXPECT_EQ(text, "done");
    EXPECT_EQ(ReadFile(RegeditTxtFile()), lines);
}

TEST(VarnekSetup, AMissingFileIsReported) {
    // No Regedit.Txt was written in this test's world. That has its own exit code, 2, apart from
    // the 1 for failed lines.
    const SetupRun r = RunSetup();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("Cannot read '")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Regedit.Txt': no updates were applied"));
}

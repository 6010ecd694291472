// The log options on a world machine: what is read from its hive, what OK
// writes and deletes, the size limits, the log sizes, a denied key's failed
// writes, and a machine that cannot be reached.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/RegeditGood.h"
#include "foundation/envStoredErrors.h"
#include "logviewer/EnvLogEdit.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogOptions.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {
using testworld::World;
using testworld::WriteFile;

ScriptedUi& TheUiLogOptionsTest() { return testworld::Ui(); }

// Drive Maps and Printers are registered with gpprefcl.dll in the hive below and belong in the
// options list. Security uses scecli.dll and has to stay out of it.
const QString kDrives = "{5794DAFD-BE60-433F-88A2-1A31939AC01F}";
const QString kPrinters = "{BC75B1ED-5833-4858-9BB8-CBF0B166DF9D}";
const QString kSecurityLogOptionsTest = "{827D319E-6EAC-11D2-A4EA-00C04F79F83A}";
// This prefix and kPolicy leave the bracket open, so the user adds a subkey, if there is one, and
// then the closing "]".
const QString kWinlogon = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const QString kPolicy = "[HKEY_LOCAL_MACHINE\\Software\\Policies\\Microsoft\\Windows\\Group Policy\\";

void Extensions() {
    // Throws away what an earlier test registered and leaves one blank entry at index 0, so the
    // extensions proper start at 1.
    ExtDescriptor.assign(1, ExtDescriptorEntry());
    AddDescriptor(kSecurityLogOptionsTest, "Security");
    AddDescriptor(kDrives, "Preferences Drive Maps");
    AddDescriptor(kPrinters, "Preferences Printers");
}

// The hive shared by most tests here. Drive Maps is fully traced, with level 2, both paths and a
// size of 0x400, which is 1024. Printers has level 1 and just a user path. Its DLL name is in
// mixed case, so finding it shows that case is ignored. debugLevel is written as eight hex digits:
// 0x10002 becomes 00010002.
QString Hive(quint32 debugLevel) {
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
           "\"SystemRoot\"=\"C:\\\\Windows\"\r\n\"Currentversion\"=\"6.1\"\r\n\r\n" +
           kWinlogon + "]\r\n" + QString("\"UserEnvDebugLevel\"=dword:%1\r\n\r\n").arg(debugLevel, 8, 16, QChar('0')) +
           kWinlogon + "\\GPExtensions\\" + kSecurityLogOptionsTest + "]\r\n\"DllName\"=\"scecli.dll\"\r\n\r\n" +
           kWinlogon + "\\GPExtensions\\" + kDrives + "]\r\n\"DllName\"=\"gpprefcl.dll\"\r\n\r\n" + kWinlogon +
           "\\GPExtensions\\" + kPrinters + "]\r\n\"DllName\"=\"GPPrefCl.DLL\"\r\n\r\n" + kPolicy + kDrives +
           "]\r\n\"TraceLevel\"=dword:00000002\r\n"
           "\"TraceFilePathMachine\"=\"C:\\\\Trace\\\\drives.log\"\r\n"
           "\"TraceFilePathUser\"=\"C:\\\\Trace\\\\udrives.log\"\r\n"
           "\"TraceFileMaxSize\"=dword:00000400\r\n\r\n" +
           kPolicy + kPrinters + "]\r\n\"TraceLevel\"=dword:00000001\r\n\"TraceFilePathUser\"=\"C:\\\\p.log\"\r\n\r\n";
}

void WriteMachine(const QString& machine, quint32 debugLevel) {
    WriteFile(World() + "/machines/" + machine + "/registry/HKEY_LOCAL_MACHINE.reg", Hive(debugLevel).toLatin1());
}

// What the machine's hive holds now: the value, or "-" when missing.
QString DwordLogOptionsTest(const QString& key, const QString& name) {
    qint32 n = 0;
    // Reads from the machine the viewer is set to, so EnvLogFrm::MachineName must still be the one
    // under test. An empty name is this computer, TESTPC.
    const qint32 rc = GetDWordOnMachine(EnvLogFrm::MachineName, HKEY_LOCAL_MACHINE, key, name, n, true);
    // Hex without leading zeros. The cast to unsigned makes the largest DWORD print as ffffffff
    // and not as -1.
    return rc == 0 ? QString::number(quint32(n), 16) : QString("-");
}
QString Text(const QString& key, const QString& name) {
    QString t;
    const qint32 rc = GetStringOnMachine(EnvLogFrm::MachineName, HKEY_LOCAL_MACHINE, key, name, t, true);
    return rc == 0 ? t : QString("-");
}
// Joins level, computer log, user log and size into one string, so a single comparison covers all
// four values. A fully cleared extension reads "-|-|-|-".
QString TraceValues(const QString& guid) {
    const QString key = GroupPolicyTraceKey + guid;
    return DwordLogOptionsTest(key, "TraceLevel") + "|" + Text(key, "TraceFilePathMachine") + "|" +
           Text(key, "TraceFilePathUser") + "|" + DwordLogOptionsTest(key, "TraceFileMaxSize");
}
QStringList Cells(QTreeWidgetItem* row) {
    QStringList out;
    for (int c = 0; c < row->columnCount(); ++c) out << row->text(c);
    return out;
}

struct Viewer {
    EnvLogFrm w;
    // The viewer's own timer is stopped at once, so it cannot fire in the middle of a test.
    Viewer() { w.Timer1->stop(); }
};

// Answers "Log Options" with a step run on it.
void OnOptions(std::function<void(EnvLogOptions*)> step) {
    // This just queues the step. It runs when the dialog opens, so OnOptions() has to come before
    // SetOptions is triggered.
    TheUiLogOptionsTest().AnswerModal(
        [step](QDialog* d) {
            step(qobject_cast<EnvLogOptions*>(d));
            return 0;
        },
        "EnvLogOptions");
}
// The same for the edit dialog. It is called from inside an options step, ahead of the click that
// opens the editor.
void OnEdit(std::function<void(EnvLogEdit*)> step) {
    TheUiLogOptionsTest().AnswerModal(
        [step](QDialog* d) {
            step(qobject_cast<EnvLogEdit*>(d));
            return 0;
        },
        "EnvLogEdit");
}
}  // namespace

TEST(LogOptions, ReadsTheHiveAndWritesOnlyTheEditedExtension) {
    Extensions();
    EnvLogFrm::ByFile = false;
    EnvLogFrm::MachineName.clear();
    WriteMachine("TESTPC", 0x10002);
    // Sizes are shown in whole Kb, rounded down: 3000 bytes give 2 Kb, and the 5130 bytes of
    // drives.log give 5 Kb. The file name differs in case from the one the list shows and is still
    // found.
    WriteFile(World() + "/machines/TESTPC/shares/C$/Windows/debug/UserMode/userenv.log", QByteArray(3000, 'x'));
    WriteFile(World() + "/machines/TESTPC/shares/C$/Trace/drives.log", QByteArray(5 * 1024 + 10, 'x'));
    Viewer v;
    OnOptions([](EnvLogOptions* o) {
        EXPECT_EQ(o->windowTitle(), "Log Options");
        EXPECT_TRUE(o->ActivateUserEnv->isChecked());
        // Three extensions are registered, but Security is not a Preferences one and gets no row.
        ASSERT_EQ(o->ListView1->topLevelItemCount(), 2);
        EXPECT_EQ(Cells(o->ListView1->topLevelItem(0)),
                  QStringList({"Drive Maps", "Yes", "C:\\Trace\\drives.log", "C:\\Trace\\udrives.log", "1024"}));
        // Level 1 does not count as switched on, so the row says No. The missing computer log and
        // size show as blank cells.
        EXPECT_EQ(Cells(o->ListView1->topLevelItem(1)), QStringList({"Printers", "No", "", "C:\\p.log", ""}));
        // The first row is selected on opening, so Command3 can edit Drive Maps without a click on
        // the list.
        EXPECT_EQ(o->SelectedItem, o->ListView1->topLevelItem(0));
        EXPECT_TRUE(o->Command3->isEnabled());
        // The log sizes: userenv.log, then the traced logs; a missing one is 0 Kb.
        QStringList sizes;
        for (int i = 0; i < o->ListView2->topLevelItemCount(); ++i)
            sizes << Cells(o->ListView2->topLevelItem(i)).join('|');
        // Both Drive Maps logs are listed. C:\p.log is absent because Printers is not being
        // traced.
        EXPECT_EQ(sizes, QStringList({"C:\\Windows\\debug\\UserMode\\UserEnv.log|No|2 Kb",
                                      "C:\\Trace\\drives.log|Yes|5 Kb", "C:\\Trace\\udrives.log|Yes|0 Kb"}));

        // Edit Drive Maps: a size past 32 bits is refused, the largest DWORD taken.
        OnEdit([](EnvLogEdit* e) {
            EXPECT_EQ(e->PreferenceName->text(), "Drive Maps");
            EXPECT_TRUE(e->LogOption->isChecked());
            EXPECT_EQ(e->LogSize->text(), "1024");
            e->LogOption->setChecked(true);
            // An emptied path must end up as a deleted value, which the check of the hive after OK
            // confirms.
            e->LogFile[1]->clear();
            // One past the largest DWORD, a text that is no number, and a negative number. Each
            // refusal keeps the editor open, so the loop can try the next one in the same dialog.
            for (const char* bad : {"4294967296", "abc", "-1"}) {
                e->LogSize->setText(bad);
                TheUiLogOptionsTest().AnswerMsgBox(vbOK, QString("The Max Log Size '") + bad + "'");
                e->Command1->click();
                EXPECT_NE(e->result(), QDialog::Accepted) << bad;
            }
            // The fraction is cut off, not rounded: rounding up would give 4294967296, which was
            // refused just above.
            e->LogSize->setText("4294967295.7");
            e->Command1->click();
        });
        // The click returns once the editor has closed, so the row can be checked right after it.
        // So far the change is in the list; the hive is read after OK.
        o->Command3->click();
        EXPECT_EQ(Cells(o->ListView1->topLevelItem(0)),
                  QStringList({"Drive Maps", "Yes", "C:\\Trace\\drives.log", "", "4294967295"}));
        // Printers edited then cancelled: left alone.
        o->ListView1_ItemClick(o->ListView1->topLevelItem(1));
        OnEdit([](EnvLogEdit* e) {
            e->LogOption->setChecked(true);
            e->Command2->click();
        });
        o->Command3->click();
        EXPECT_EQ(o->ListView1->topLevelItem(1)->text(1), "No");
        o->ActivateUserEnv->setChecked(false);
        o->Command1->click();
    });
    // Opens the options dialog, runs the queued step and returns after it, so the checks below see
    // the hive as OK left it.
    v.w.SetOptions->trigger();
    // Clearing the box removes the value altogether and does not store a zero.
    EXPECT_EQ(DwordLogOptionsTest(WinlogonKey, "UserEnvDebugLevel"), "-");
    EXPECT_EQ(TraceValues(kDrives), "2|C:\\Trace\\drives.log|-|ffffffff");
    // Just as the hive had them: a cancelled edit leads to no write for that extension.
    EXPECT_EQ(TraceValues(kPrinters), "1|-|C:\\p.log|-");
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
}

TEST(LogOptions, SwitchingOffClearsEveryValueAndTheDebugLogFollowsTheBox) {
    Extensions();
    EnvLogFrm::MachineName.clear();
    // Any value but 0x10002 shows unchecked; OK without a change leaves it.
    WriteMachine("TESTPC", 0x30002);
    Viewer v;
    OnOptions([](EnvLogOptions* o) {
        EXPECT_FALSE(o->ActivateUserEnv->isChecked());
        OnEdit([](EnvLogEdit* e) {
            e->LogOption->setChecked(false);
            e->LogFile[0]->clear();
            e->LogFile[1]->clear();
            // With tracing off, a size of 0 is removed like the emptied paths, so no
            // TraceFileMaxSize is left behind.
            e->LogSize->setText("0");
            e->Command1->click();
        });
        // A double click opens the editor as Command3 does, here on the first row, which is
        // selected from the start.
        o->ListView1_DblClick();
        o->Command1->click();
    });
    v.w.SetOptions->trigger();
    // The box was unchecked on opening and was not touched, so OK keeps the unusual value and does
    // not delete it.
    EXPECT_EQ(DwordLogOptionsTest(WinlogonKey, "UserEnvDebugLevel"), "30002");
    EXPECT_EQ(TraceValues(kDrives), "-|-|-|-");
    OnOptions([](EnvLogOptions* o) {
        // Now the box does change, and OK replaces 30002 with 10002.
        o->ActivateUserEnv->setChecked(true);
        o->Command1->click();
    });
    v.w.SetOptions->trigger();
    EXPECT_EQ(DwordLogOptionsTest(WinlogonKey, "UserEnvDebugLevel"), "10002");
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
}

TEST(LogOptions, ADeniedKeyListsItsFailedWritesAndTheNextOkStartsEmpty) {
    Extensions();
    testworld::AddMachine("PC7");
    // Lets PC7 answer the ping, without which the options window would not open.
    WriteFile(World() + "/hosts", "PC7 127.0.0.1\r\n");
    WriteMachine("PC7", 0);
    // The denial covers the Printers policy key alone. The hive can still be read, so the dialog
    // opens as usual and the trouble starts when OK writes.
    WriteFile(World() + "/machines/PC7/registry/HKEY_LOCAL_MACHINE.acl",
              ("deny HKEY_LOCAL_MACHINE\\Software\\Policies\\Microsoft\\Windows\\Group Policy\\" + kPrinters + "\r\n")
                  .toLatin1());
    EnvLogFrm::ByFile = false;
    EnvLogFrm::MachineName = "PC7";
    Viewer v;
    // Filled from inside the error window's step and checked after all the dialogs are gone, so it
    // lives out here and is captured by reference.
    QStringList listed;
    OnOptions([&](EnvLogOptions* o) {
        o->ListView1_ItemClick(o->ListView1->topLevelItem(1));
        OnEdit([](EnvLogEdit* e) {
            e->LogOption->setChecked(true);
            e->Command1->click();
        });
        o->Command3->click();
        // The error window opens during the OK click below, so its answer is queued before that
        // click.
        TheUiLogOptionsTest().AnswerModal(
            [&](QDialog* d) {
                auto* errors = qobject_cast<envStoredErrors*>(d);
                for (int i = 0; i < errors->ListView1->topLevelItemCount(); ++i)
                    listed << Cells(errors->ListView1->topLevelItem(i)).join('|');
                return 0;
            },
            "envStoredErrors");
        o->Command1->click();
    });
    v.w.SetOptions->trigger();
    // Entry 0 is no failure, so four failed updates make a size of 5 and the first of them is at
    // index 1. The window lists just those four.
    ASSERT_EQ(FailedRegUpdates.size(), 5u);  // TraceLevel and the three deletions
    EXPECT_EQ(FailedRegUpdates[1].Action, "Add DWord");
    EXPECT_EQ(FailedRegUpdates[1].Machine, "PC7");
    EXPECT_EQ(FailedRegUpdates[1].ValueName, "TraceLevel");
    EXPECT_EQ(listed.size(), 4);
    EXPECT_TRUE(listed.join('\n').contains("TraceLevel")) << listed.join('\n').toStdString();

    // A second OK with nothing edited records nothing and shows no list.
    OnOptions([](EnvLogOptions* o) { o->Command1->click(); });
    v.w.SetOptions->trigger();
    // Back to entry 0 alone: OK clears the earlier failures before it writes. No answer for the
    // error window is queued this time, as none should open.
    EXPECT_EQ(FailedRegUpdates.size(), 1u);
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
}

// A machine without the Preferences extension opens the window with an
// empty list that says why; one with it does not show the word.
TEST(LogOptions, AnEmptyPreferenceListSaysWhy) {
    Extensions();
    EnvLogFrm::ByFile = false;
    EnvLogFrm::MachineName.clear();
    // A hive without the Winlogon key, so there is no GPExtensions branch in which to find
    // gpprefcl.dll.
    WriteFile(World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n");
    Viewer v;
    OnOptions([](EnvLogOptions* o) {
        // The step has to show the dialog itself, because isVisible() on the label is false as
        // long as its window is hidden.
        o->show();
        EXPECT_EQ(o->ListView1->topLevelItemCount(), 0);
        EXPECT_TRUE(o->NoPreferences->isVisible());
        EXPECT_TRUE(o->NoPreferences->text().startsWith(
            "No Group Policy Preferences extension is registered on this computer: no key under "
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\GPExtensions names "
            "gpprefcl.dll"))
            << o->NoPreferences->text().toStdString();
        // The message has to fit wholly inside the visible part of the list, or some of it would
        // be cut off.
        EXPECT_TRUE(o->ListView1->viewport()->rect().contains(o->NoPreferences->geometry()));
    });
    v.w.SetOptions->trigger();
    // The same computer now has both Preferences extensions. The dialog is opened anew, and it
    // must read the hive again and hide the message.
    WriteMachine("TESTPC", 0x10002);
    OnOptions([](EnvLogOptions* o) {
        o->show();
        EXPECT_EQ(o->ListView1->topLevelItemCount(), 2);
        EXPECT_FALSE(o->NoPreferences->isVisible());
    });
    v.w.SetOptions->trigger();
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
}

TEST(LogOptions, AMachineOutOfReachOpensNoWindow) {
    Extensions();
    EnvLogFrm::ByFile = false;
    // No options step is queued anywhere in this test, since neither attempt may get as far as
    // opening the window.
    Viewer v;
    // No answer to the ping.
    EnvLogFrm::MachineName = "NOSUCHPC";
    TheUiLogOptionsTest().AnswerMsgBox(vbOK, "Could not access machine 'NOSUCHPC'");
    v.w.SetOptions->trigger();
    // It answers, but its registry cannot be connected: one box, no window.
    WriteFile(World() + "/hosts", "FARPC 127.0.0.1\r\n");
    // The hosts line makes FARPC answer the ping, but no registry has been written for it, so the
    // failure comes one step later than for NOSUCHPC.
    EnvLogFrm::MachineName = "FARPC";
    TheUiLogOptionsTest().AnswerMsgBox(vbOK, "Failed to connect to Registry on machine FARPC");
    v.w.SetOptions->trigger();
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
    // One box for each attempt: a failure is not reported a second time further on.
    EXPECT_EQ(TheUiLogOptionsTest().MsgBoxTexts().size(), 2);
}

TEST(LogOptions, OneChosenFileTurnsTheViewerToThisComputer) {
    Extensions();
    WriteMachine("TESTPC", 0x10002);
    EnvLogFrm::ByFile = true;
    // No hive is written for PC7. The checked box in the step below can come just from the 0x10002
    // in TESTPC's hive, which shows which machine was read.
    EnvLogFrm::MachineName = "PC7";
    Viewer v;
    OnOptions([](EnvLogOptions* o) {
        EXPECT_TRUE(o->ActivateUserEnv->isChecked());
        o->Command2->click();
    });
    v.w.SetOptions->trigger();
    // The dialog was left through Command2 and not OK, and the name is still cleared: turning to
    // this computer does not depend on saving.
    EXPECT_EQ(EnvLogFrm::MachineName, "");
    EXPECT_TRUE(TheUiLogOptionsTest().AllAnswered());
}

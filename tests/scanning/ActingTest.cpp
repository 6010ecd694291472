// Acting on the selected scanned workstations of the results screen: the
// diagnostic logging switched in each world machine's hive, and the cached
// policy files behind red rows deleted from its C$ share; Cancel between
// machines.
#include "WorkstationsFixture.h"

#include "acquisition/LoadControl.h"
#include "app/Wiring.h"
#include "foundation/MyFileHandler.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "scanning/GrpPol.h"
#include "scanning/GrpPolScan.h"
#include "scanning/Module1.h"
#include "startup/Navigation.h"

#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>

namespace {

// SetUp puts this one GUID in the model with version 4099. Row writes the same version for it, so
// such a row is current.
const QString kDefaultPolicy = "{31B2F340-016D-11D2-945F-00C04FB984F9}";

// Builds the text of one workstation in a results file; it ends in a newline, so blocks can be
// joined with +. Two tests edit it with replace, which does nothing when the text is not found, so
// the spacing of "WinVersion =10.0" and "Domain =OLTRANE" must stay as the tests spell it.
QString Block(const QString& name, const QString& user, const QStringList& rows) {
    QString b = "[" + name + "\nScan Time = 46000.5 \nDomain =OLTRANE\nUserName =" + user +
                "\nUserDomain =OLTRANE\nWinVersion =10.0\nLoopBack = 0 \n";
    for (const QString& r : rows) b += r + "\n";
    return b;
}
// A reported row: unknown GUIDs are red, the Default Domain Policy current.
QString Row(const QString& name, int ext, int cls, int order, const QString& guid) {
    // The tab-separated fields are name, extension, class (0 machine, 1 user), version, directory
    // path, order, domain and GUID.
    return name + "\t " + QString::number(ext) + " \t " + QString::number(cls) + " \t " +
           (guid == kDefaultPolicy ? "4099" : "2") + " \tDC=oltrane,DC=test\t " + QString::number(order) +
           " \tOLTRANE\t" + guid;
}
// Pads n to twelve digits, so Guid(1) ends in 000000000001. SetUp adds none of these to the model.
QString Guid(int n) { return QString("{AAAAAAAA-0000-0000-0000-%1}").arg(n, 12, 10, QChar('0')); }

// The files of a machine's C$ share, relative, sorted.
QStringList ShareFiles(const QString& machine) {
    const QString root = testworld::World() + "/machines/" + machine + "/shares/C$/";
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(root.size());
    // QDirIterator promises no order, and the tests compare whole lists with ==.
    out.sort();
    return out;
}
// The machine's registry file as raw text, so the checks are plain searches. The tests take an
// empty result to mean that nothing was written.
QString Hive(const QString& machine) {
    return QString::fromLatin1(
        testworld::ReadFile(testworld::World() + "/machines/" + machine + "/registry/HKEY_LOCAL_MACHINE.reg"));
}

// What a fix removes when the machine Admin Template, machine Security and user Admin Template
// rows of alice are red. The letter case differs from the paths CachedPolicyFiles builds, such as
// system32, so the deletion has to find names whatever their case.
const QStringList kCached = {"Windows/System32/GroupPolicy/Machine/Registry.pol",
                             "Windows/System32/GroupPolicy/User/registry.pol",
                             "Windows/security/EDB.CHK",
                             "Windows/security/edb.log",
                             "Windows/security/res1.log",
                             "Windows/security/RES2.LOG",
                             "ProgramData/Ntuser.pol",
                             "Users/alice/NTUSER.POL"};
const QStringList kStay = {"Windows/security/secedit.sdb", "Windows/security/xres1.log", "Windows/Ntuser.pol",
                           "Users/bob/Ntuser.pol", "Windows/System32/GroupPolicy/gpt.ini"};

// Fixture for acting on scanned machines. A test prepares machines and Answering, calls Open,
// selects rows, queues the dialogs with RunWindow and AnswerMsgBox, and then clicks. The queueing
// must come first, because the click runs the whole action, dialogs included, before it returns.
class Acting : public WorkstationsTest {
protected:
    void SetUp() override {
        WorkstationsTest::SetUp();
        testworld::WriteFile(testworld::World() + "/env",
                             "USERDNSDOMAIN=oltrane.test\nUSERDOMAIN=OLTRANE\nALLUSERSPROFILE=C:\\ProgramData\n"
                             "USERPROFILE=C:\\Users\\admin\n");
        ResetEnvCache();
        InstallScanningWiring();
        ShowProcessMonitor.Clear();
        CreateGpoModelArrays(3);
        AddModelGpo("OLTRANE", kDefaultPolicy, 4099);
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
        InstallNetExe();
    }
    void TearDown() override { UnloadGrpPol(); }
    // The results file is written first, because showing the screen loads it. The cast gives null
    // when there is no such window, so the tests assert on the result.
    GrpPol* Open(const QString& results) {
        testworld::WriteFile(Folder + "/oltrane.test", results.toLatin1());
        ShowScreen(5);
        return qobject_cast<GrpPol*>(GrpPolWindow(false));
    }
    // Rewrites the whole hosts file, so a machine left out does not answer. Both the short and the
    // full name are listed.
    static void Answering(const QStringList& machines) {
        QString hosts;
        for (const QString& m : machines) hosts += m + " 127.0.0.1\n" + m + ".oltrane.test 127.0.0.1\n";
        testworld::WriteFile(testworld::World() + "/hosts", hosts.toLatin1());
    }
    static void SelectAll(QListWidget* list) {
        for (int r = 0; r < list->count(); ++r) list->item(r)->setSelected(true);
    }
    // Runs the progress window as the user would see it: shown, its timer
    // starting the work; cancelAfter > 0 presses Cancel once that row's
    // progress text has shown.
    static void RunWindow(int cancelAfter = 0) {
        // This queues the answer; the window itself opens later, during the click. d->exec() runs
        // a real event loop, which the window's timer needs to start the work.
        testworld::Ui().AnswerModal(
            [cancelAfter](QDialog* d) {
                auto* scan = qobject_cast<GrpPolScan*>(d);
                EXPECT_EQ(scan->windowTitle(), "PC Scan Progress");
                EXPECT_EQ(scan->Label1->text(), "Initialising...");
                QTimer watch;
                if (cancelAfter > 0) {
                    // The mark goes on after the number, so the one for 1 does not match
                    // "Processing 10 out of".
                    const QString mark = "Processing " + QString::number(cancelAfter) + " out of";
                    QObject::connect(&watch, &QTimer::timeout, [scan, mark, &watch] {
                        if (scan->Label1->text().startsWith(mark)) {
                            // Stopped before the click, so Cancel is pressed once even if the text
                            // stays the same.
                            watch.stop();
                            QTest::mouseClick(scan->Command1, Qt::LeftButton);
                        }
                    });
                    // A zero interval fires whenever the event loop is idle, so a progress text
                    // that shows briefly can still be caught.
                    watch.start(0);
                }
                return d->exec();
            },
            "GrpPolScan");
    }
};

}  // namespace

TEST_F(Acting, LoggingSwitchWritesAndDeletesTheSixValuesOnAnsweringMachinesOnly) {
    // WSA and WSB answer, SILENT does not, NOHIVE answers but has no registry.
    for (const QString& m : QStringList{"WSA", "WSB", "SILENT"}) testworld::AddMachine(m);
    Answering({"WSA", "WSB", "NOHIVE"});
    GrpPol* w = Open(Block("WSA", "alice", {}) + Block("WSB", "bob", {}) + Block("SILENT", "carol", {}) +
                     Block("NOHIVE", "dave", {}));
    ASSERT_TRUE(w);
    SelectAll(w->List1[0]);
    RunWindow();
    // It says what it set, on which machines, and which it did not reach.
    QString said;
    // The expected text is just the beginning of the message. The callback keeps the full text, so
    // its middle and end can be checked below.
    testworld::Ui().AnswerMsgBoxAfter([&] { said = testworld::Ui().Prompts().back().text; }, vbOK,
                                      "Full logging activated on WSA, WSB.\r\rSet under HKEY_LOCAL_MACHINE:");
    QTest::mouseClick(w->ActivateLogging[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(
        said.contains("\r   SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\UserEnvDebugLevel = 0x10002"))
        << said.toStdString();
    // The names come in alphabetical order, although SILENT stands before NOHIVE in the results.
    EXPECT_TRUE(said.endsWith("Not reached (no answer or no remote registry): NOHIVE, SILENT")) << said.toStdString();
    for (const QString& m : QStringList{"WSA", "WSB"}) {
        const QString hive = Hive(m);
        for (const QString& v :
             QStringList{"\"RunDiagnosticLoggingGroupPolicy\"=dword:00000001", "\"FDeployDebugLevel\"=dword:00000000",
                         "\"GPEDITDebuglevel\"=dword:00010002", "\"GPTextDebugLevel\"=dword:00010002",
                         "\"UserEnvDebugLevel\"=dword:00010002", "\"ExtensionDebugLevel\"=dword:00000002"})
            EXPECT_TRUE(hive.contains(v, Qt::CaseInsensitive)) << m.toStdString() << " " << v.toStdString();
        // "Windows nt" and "Windows NT" are one key.
        EXPECT_EQ(hive.count("CurrentVersion\\Winlogon]", Qt::CaseInsensitive), 1) << hive.toStdString();
    }
    // SILENT was added as a machine like the others, so the missing hive file shows that nothing
    // was written to it.
    EXPECT_FALSE(QFile::exists(testworld::World() + "/machines/SILENT/registry/HKEY_LOCAL_MACHINE.reg"));

    // Off deletes them all; off again on the clean machines reports nothing.
    for (int round = 0; round < 2; ++round) {
        SelectAll(w->List1[0]);
        RunWindow();
        // Both rounds expect the same message, although the second finds no values left to delete.
        testworld::Ui().AnswerMsgBox(vbOK,
                                     "Full logging deactivated on WSA, WSB.\r\rRemoved under HKEY_LOCAL_MACHINE:");
        QTest::mouseClick(w->ActivateLogging[1], Qt::LeftButton);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        for (const QString& m : QStringList{"WSA", "WSB"})
            for (const QString& v : QStringList{"RunDiagnosticLogging", "FDeployDebugLevel", "GPEDITDebuglevel",
                                                "GPTextDebugLevel", "UserEnvDebugLevel", "ExtensionDebugLevel"})
                EXPECT_FALSE(Hive(m).contains(v, Qt::CaseInsensitive)) << m.toStdString();
    }
}

TEST_F(Acting, CancelBetweenMachinesLeavesTheLaterOnesUntouchedAndEmptiesTheScanFolder) {
    for (const QString& m : QStringList{"WS1", "WS2", "WS3"}) testworld::AddMachine(m);
    Answering({"WS1", "WS2", "WS3"});
    const QString work = ToLinuxPath(ScanWorkFolder());
    // Leftovers in the scan work folder; they have to be gone after the run even though it is
    // cancelled.
    testworld::WriteFile(work + "/1.Out", "x");
    testworld::WriteFile(work + "/2", "y");
    GrpPol* w = Open(Block("WS1", "a", {}) + Block("WS2", "b", {}) + Block("WS3", "c", {}));
    ASSERT_TRUE(w);
    SelectAll(w->List1[0]);
    // Cancel is pressed while WS1 is in progress. WS1 is still finished, so the message names it
    // alone.
    RunWindow(1);
    testworld::Ui().AnswerMsgBox(vbOK, "Full logging activated on WS1.");
    QTest::mouseClick(w->ActivateLogging[0], Qt::LeftButton);
    EXPECT_TRUE(Hive("WS1").contains("RunDiagnosticLoggingGroupPolicy"));
    EXPECT_TRUE(Hive("WS2").isEmpty());
    EXPECT_TRUE(Hive("WS3").isEmpty());
    EXPECT_TRUE(QDir(work).entryList(QDir::Files).isEmpty());

    // A cancelled fix keeps the rows it did not reach selected.
    SelectAll(w->List1[0]);
    // Cancel comes during the second machine, so WS1 and WS2 are finished and deselected, and WS3
    // is not. The blocks hold no rows, so deselection depends on a machine being reached, not on
    // files being deleted.
    RunWindow(2);
    QTest::mouseClick(w->FixIt, Qt::LeftButton);
    EXPECT_FALSE(w->List1[0]->item(0)->isSelected());
    EXPECT_FALSE(w->List1[0]->item(1)->isSelected());
    EXPECT_TRUE(w->List1[0]->item(2)->isSelected());
}

TEST_F(Acting, FixDeletesExactlyTheCachedFilesOfRedRows) {
    for (const QString& m : QStringList{"WSA", "WSB", "WSC"}) {
        const QString root = testworld::AddMachine(m) + "/shares/C$/";
        for (const QString& f : kCached + kStay) testworld::WriteFile(root + f, "x");
    }
    Answering({"WSA", "WSB", "WSC"});
    // Taken before the fix. The three shares start out equal, so this list also serves for WSB and
    // WSC.
    const QStringList all = ShareFiles("WSA");
    // WSA: every red kind; WSB: only a red user Security row and current
    // rows; WSC: its user name climbs out of the profiles folder.
    GrpPol* w =
        Open(Block("WSA", "alice",
                   {Row("MachAdm", 1, 0, 1, Guid(1)), Row("MachSec", 2, 0, 2, Guid(2)),
                    Row("UserAdm", 1, 1, 1, Guid(3)), Row("Current", 1, 0, 3, kDefaultPolicy)}) +
             Block("WSB", "alice", {Row("UserSec", 2, 1, 1, Guid(4)), Row("Current", 1, 0, 1, kDefaultPolicy)}) +
             Block("WSC", "..\\Windows", {Row("UserAdm", 1, 1, 1, Guid(5))}));
    ASSERT_TRUE(w);
    SelectAll(w->List1[0]);
    RunWindow();
    QTest::mouseClick(w->FixIt, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    QStringList stay = kStay;
    stay.sort();
    EXPECT_EQ(ShareFiles("WSA"), stay);
    // A user Security row has no cached files even when it is red, and current rows delete
    // nothing.
    EXPECT_EQ(ShareFiles("WSB"), all);
    // Followed literally, the user name would lead from Users\..\Windows to Windows/Ntuser.pol, a
    // file that exists here. The name is refused as a whole, so the User registry.pol stays as
    // well.
    EXPECT_EQ(ShareFiles("WSC"), all);
    for (int r = 0; r < w->List1[0]->count(); ++r) EXPECT_FALSE(w->List1[0]->item(r)->isSelected());
    EXPECT_EQ(w->UserCap->text(), "User: ..\\Windows");
}

// Works on plain strings, without fixture or files: the result is the list of paths to delete,
// empty when a name or the key does not qualify.
TEST(CachedPolicyFiles, UnsafeNamesAndOtherKeysNameNothing) {
    const CachedPolicyFolders f{"C$\\WINDOWS", "C$\\ProgramData", "C$\\Users"};
    EXPECT_EQ(CachedPolicyFiles("User|Admin Template", "WS", "bob", f),
              (QStringList{"\\\\WS\\C$\\WINDOWS\\system32\\GroupPolicy\\User\\Registry.pol",
                           "\\\\WS\\C$\\Users\\bob\\Ntuser.pol"}));
    // The first five keys do yield files for good names, so the empty result comes from the user
    // or machine name: a step up, a slash, a colon, a bare "..", a backslash. The last two rows
    // have good names but keys without cached files.
    for (const auto& [key, machine, user] :
         std::vector<std::array<QString, 3>>{{"User|Admin Template", "WS", "..\\x"},
                                             {"User|Admin Template", "WS", "a/b"},
                                             {"User|Admin Template", "WS", "c:x"},
                                             {"Machine|Security", "..", "bob"},
                                             {"Machine|Admin Template", "W\\S", "bob"},
                                             {"User|Security", "WS", "bob"},
                                             {"Machine|Scripts", "WS", "bob"}})
        EXPECT_TRUE(CachedPolicyFiles(key, machine, user, f).isEmpty()) << key.toStdString() << machine.toStdString();
}

TEST_F(Acting, TheComparisonNeedsASelectedWorkstationOfWindows2000OrLater) {
    QString old = Block("OLDPC", "a", {});
    old.replace("WinVersion =10.0", "WinVersion =4.0");
    GrpPol* w = Open(Block("NEWPC", "b", {}) + old);
    ASSERT_TRUE(w);
    auto& ui = testworld::Ui();
    w->List1[0]->clearSelection();
    ui.AnswerMsgBox(vbOK, "You must select a PC to be viewed.");
    w->ViewDetail->trigger();
    w->List1[0]->item(1)->setSelected(true);
    ui.AnswerMsgBox(vbOK, "OLDPC is not Windows 2000");
    w->ViewDetail->trigger();
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(Acting, ADeniedKeyIsReportedAndTheNextMachineStillSwitched) {
    for (const QString& m : QStringList{"LOCKED", "WSB"}) testworld::AddMachine(m);
    // SOFTWARE is left readable but not writable, so creating the Winlogon key below it fails.
    testworld::WriteFile(testworld::World() + "/machines/LOCKED/registry/HKEY_LOCAL_MACHINE.acl",
                         "read HKEY_LOCAL_MACHINE\\SOFTWARE\r\n");
    Answering({"LOCKED", "WSB"});
    GrpPol* w = Open(Block("LOCKED", "a", {}) + Block("WSB", "b", {}));
    ASSERT_TRUE(w);
    SelectAll(w->List1[0]);
    RunWindow();
    // The registry routines' own boxes, three for each of the six values.
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "Access Denied when creating Key:").AnswerMsgBox(vbOK, "Unable to Find key:");
    ui.AnswerMsgBox(vbOK, "Unable to create Key:\rKey=SOFTWARE\\Microsoft\\Windows nt\\CurrentVersion\\Winlogon");
    // Six values with three boxes each make 18. The first three are checked by text above, and k
    // runs from 3 to 17 for the other 15.
    for (int k = 3; k < 18; ++k) ui.AnswerMsgBox(vbOK);
    // LOCKED answered but is not among the names, since its values could not be written.
    ui.AnswerMsgBox(vbOK, "Full logging activated on WSB.\r\rSet under");
    QTest::mouseClick(w->ActivateLogging[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(Hive("LOCKED").contains("RunDiagnosticLoggingGroupPolicy"));
    EXPECT_TRUE(Hive("WSB").contains("RunDiagnosticLoggingGroupPolicy"));
}

TEST_F(Acting, AWorkstationOfAnotherDomainIsAddressedByItsBareName) {
    testworld::AddMachine("WSX");
    Answering({"WSX"});
    QString other = Block("WSX", "x", {});
    // This also changes the UserDomain line, which contains the same text.
    other.replace("Domain =OLTRANE", "Domain =SECOND");
    // Has to exist before Open, which loads the results when it shows the screen.
    testworld::WriteFile(Folder + "/second.test", other.toLatin1());
    GrpPol* w = Open(Block("WSA", "a", {}));
    ASSERT_TRUE(w);
    w->List1[0]->clearSelection();
    // The row carries its domain in brackets, but the hosts file knows WSX and WSX.oltrane.test,
    // so the machine is reached only if the prefix is dropped and no second.test name is used.
    for (int r = 0; r < w->List1[0]->count(); ++r)
        if (w->List1[0]->item(r)->text() == "[SECOND] WSX") w->List1[0]->item(r)->setSelected(true);
    ASSERT_EQ(w->List1[0]->selectedItems().size(), 1);
    RunWindow();
    testworld::Ui().AnswerMsgBox(vbOK, "Full logging activated on WSX.");
    QTest::mouseClick(w->ActivateLogging[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(Hive("WSX").contains("RunDiagnosticLoggingGroupPolicy"));
}

// The start-up form: the command-line keywords, the order of start-up with
// its warnings, and the hand-over to each edition's first window.
#include "TestWorld.h"
#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/Wiring.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/ChooseProgram.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"
#include "startup/TaskTopics.h"
#include "startup/base.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {
const QString kProgramKeyStartupFormTest = "Software\\Morvit\\Varnek";
const QString kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Tests call this before start-up, so that Form_Load meets the value as a setting saved by an
// earlier run.
void SetUserValue(const QString& name, const QString& value) {
    SetRegString(HKEY_CURRENT_USER, kProgramKeyStartupFormTest, name, value, MayExist);
}
// A value that was never written reads as an empty string, which is how the tests tell a warning
// left active from one stored as "No".
QString UserValueStartupFormTest(const QString& name) {
    return GetRegString(HKEY_CURRENT_USER, kProgramKeyStartupFormTest, name, MayExist, IgnoreAccessDenied, true);
}

// Records every call start-up makes into the other subsystems, in order.
class StartupRun {
public:
    // Hooks, warning answers and message box callbacks append to this one list, so a single
    // comparison checks the order across all three kinds.
    QStringList calls;

    void InstallHooks() {
        // Builds a hook that appends its own name. The closure keeps the bare pointer, so pass a
        // string literal; it also keeps this, so the hooks must not run once the fixture is gone.
        auto rec = [this](const char* name) { return [this, name] { calls << name; }; };
        StartupCalls.EmptyTemplateFiles = rec("EmptyTemplateFiles");
        StartupCalls.EmptySupersededADMList = rec("EmptySupersededADMList");
        StartupCalls.LoadCultureNames = rec("LoadCultureNames");
        // Start-up empties the OU path list and builds the GPO model itself;
        // the steps after each show that it happened before them.
        OUPathList.assign(3, "LDAP://OU=Left Over,DC=corp,DC=example,DC=com");
        // The left-over model reaches extension 0 and gets an extra entry. The order test expects
        // the scan table hook to record extension 42 and 1 GPO, which needs a model rebuilt by
        // then.
        CreateGpoModelArrays(0);
        AddGpoEntry();
        // The size is read when the hook runs, not when it is installed. With three left-over
        // paths in place, a recorded "OU paths 1" means the list was reset before this call.
        StartupCalls.ResetTemplateModel = [this] {
            calls << QString("ResetTemplateModel, OU paths %1").arg(OUPathList.size());
        };
        StartupCalls.CreateScanGpoTable = [this] {
            calls
                << QString("CreateScanGpoTable, GPO model to extension %1, %2 GPO").arg(LastExtIndex).arg(GPOs.size());
        };
        StartupCalls.LoadSecurityVocabulary = rec("LoadSecurityVocabulary");
        StartupCalls.LoadPropertyFormat = rec("LoadPropertyFormat");
        StartupCalls.ShowLogViewerLaunch = rec("ShowLogViewerLaunch");
        StartupCalls.ShowLogViewer = rec("ShowLogViewer");
        StartupCalls.ShowTemplateEditor = rec("ShowTemplateEditor");
        StartupCalls.ShowAnalysisEdition = rec("ShowAnalysisEdition");
        StartupCalls.ShowTaskWizard = rec("ShowTaskWizard");
    }
    // Only the hand-overs of the editions, in order.
    QStringList HandOvers() const {
        // Selection goes by the prefix alone, so a hook recorded under a name beginning with
        // "Show" counts as a hand-over, while "warning:" and "box:" entries do not.
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith("Show")) out << c;
        return out;
    }
    // Runs start-up; true when it ended the program.
    bool RunStartup(const QString& commandLine) {
        // The program's end arrives as an exception, so the test can go on and inspect the state
        // left behind. Other exception types are not caught here and fail the test.
        try {
            BaseForm().Form_Load(commandLine);
        } catch (const ProgramEnded&) {
            return true;
        }
        return false;
    }
    // Answers the next warning: records it, optionally ticks "Don't tell me again", presses OK.
    void AnswerWarning(bool tick = false, QStringList* lines = nullptr, bool* helpShown = nullptr) {
        // The answer is queued here and runs while start-up shows the dialog. Queue one for each
        // expected warning, in order of appearance and before RunStartup; the targets of lines and
        // helpShown must still be alive then.
        testworld::Ui().AnswerModal(
            [this, tick, lines, helpShown](QDialog* d) {
                auto* w = static_cast<ShowWarning*>(d);
                calls << "warning:" + w->RegKey;
                if (lines) *lines = {w->Warning1->text(), w->Warning2->text(), w->Warning3->text()};
                if (helpShown) *helpShown = !w->Helper->isHidden();
                // The tick goes in before OK is pressed. A ticked warning ends up as "No" in the
                // user's key under the name in RegKey; an unticked one leaves nothing there.
                w->Check1->setChecked(tick);
                w->Command1_Click();
                return 1;
            },
            "ShowWarning");
    }
};

// GoogleTest builds a new fixture object for each test, so calls starts empty. SetUp installs the
// hooks before the test body, which may still replace one of them.
class StartupForm : public testing::Test, public StartupRun {
protected:
    void SetUp() override { InstallHooks(); }
};

// ---- The keyword table ----

struct KeywordCase {
    // The rows of the table fill these fields by position, so moving or inserting a field changes
    // what the values in each row mean.
    const char* commandLine;
    int chooserOption;  // -1: no chooser; 0-2 the option chosen; 3 closed by its frame
    QStringList handOvers;
    QString myCommand;
    bool quintal;
    bool solvaneAuto;
    bool ended;
    // Kept apart from tracing because the two differ for "varnek nodebug": the box appears and the
    // file is written, yet the trace is off afterwards.
    bool loggingBox;
    bool tracing;  // after start-up
};

// GoogleTest finds this function by argument-dependent lookup and prints its text for a failing
// case. The chooser option is added because three rows share the empty command line.
void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << '"' << c.commandLine << '"';
    if (c.chooserOption >= 0) *os << " chooser " << c.chooserOption;
}

class StartupKeywords : public testing::TestWithParam<KeywordCase>, public StartupRun {
protected:
    void SetUp() override { InstallHooks(); }
};

}  // namespace

TEST_P(StartupKeywords, ChoosesTheEditionAndTheTrace) {
    const KeywordCase& c = GetParam();
    // Dismisses the introductory warning in advance, since this test queues no answer for it.
    SetUserValue("ADMX intro", "No");
    if (c.loggingBox) testworld::Ui().AnswerMsgBox(vbOK, "Logging to '" + testworld::Temp() + "/Varnek Debug.TXT'");
    if (c.chooserOption >= 0) {
        const int option = c.chooserOption;
        testworld::Ui().AnswerModal(
            [option](QDialog* d) {
                auto* chooser = static_cast<ChooseProgram*>(d);
                EXPECT_TRUE(chooser->Option1[0]->isChecked());
                if (option == 3) {
                    // Closing the chooser by its frame does not end the program: the row with
                    // option 3 expects the analysis edition and an empty MyCommand.
                    chooser->reject();
                    return 0;
                }
                chooser->Option1[size_t(option)]->setChecked(true);
                chooser->Command1_Click();
                return 1;
            },
            "ChooseProgram");
        // Indexed by the chooser option; 3 has no word and brings no box. One arg call fills both
        // %1 places, so option 1 gives "launch Quintal, add the parameter 'Quintal'".
        const char* words[] = {"Varnek", "Quintal", "Solvane"};
        if (option < 3)
            testworld::Ui().AnswerMsgBox(
                vbOK,
                QString("To automatically launch %1, add the parameter '%1' to the shortcut ").arg(words[option]));
    }
    // The dialogs open inside this call, so every answer has to be queued by now.
    EXPECT_EQ(RunStartup(c.commandLine), c.ended);
    EXPECT_EQ(HandOvers(), c.handOvers);
    EXPECT_EQ(MyCommand, c.myCommand);
    EXPECT_EQ(QuintalMode, c.quintal);
    EXPECT_EQ(SolvaneAutoMode, c.solvaneAuto);
    EXPECT_EQ(!DebugLogFile.isEmpty(), c.tracing);
    // The file's presence is compared with loggingBox, not tracing, because a trace that stops
    // after its header still leaves the file.
    const bool traceWritten = QFileInfo::exists(testworld::Temp() + "/Varnek Debug.TXT");
    EXPECT_EQ(traceWritten, c.loggingBox);
    // The direct log viewer ends before any setting is read.
    EXPECT_EQ(DefaultLanguage.isEmpty(), c.solvaneAuto);
}

namespace {
const QStringList kAnalysis{"ShowAnalysisEdition"};
const QStringList kTemplate{"ShowTemplateEditor"};
const QStringList kLogViewer{"ShowLogViewer"};
}  // namespace

// The rows pin down how the words are matched. The command is upper-cased into MyCommand, and
// "DEBUG" counts even inside a file name, as in "file=c:\logs\debug.log varnek". "FILE=x.log"
// names no edition, so the chooser opens and its choice replaces the command: option 1 leaves
// "QUINTAL". "Solvane Auto" ends the program after the log viewer, but "userenv SOLVANE AUTO"
// takes the launch screen and goes on to the analysis edition.
INSTANTIATE_TEST_SUITE_P(
    Keywords, StartupKeywords,
    testing::Values(KeywordCase{"VARNEK", -1, kAnalysis, "VARNEK", false, false, false, false, false},
                    KeywordCase{"quintal", -1, kTemplate, "QUINTAL", true, false, false, false, false},
                    KeywordCase{"Varnek Quintal", -1, kTemplate, "VARNEK QUINTAL", true, false, false, false, false},
                    // The launch screen returns only when the user picked another edition.
                    KeywordCase{"SOLVANE",
                                -1,
                                {"ShowLogViewerLaunch", "ShowAnalysisEdition"},
                                "SOLVANE",
                                false,
                                false,
                                false,
                                false,
                                false},
                    KeywordCase{"userenv SOLVANE AUTO",
                                -1,
                                {"ShowLogViewerLaunch", "ShowAnalysisEdition"},
                                "USERENV SOLVANE AUTO",
                                false,
                                false,
                                false,
                                false,
                                false},
                    KeywordCase{"Solvane Auto", -1, kLogViewer, "SOLVANE AUTO", false, true, true, false, false},
                    KeywordCase{"VARNEK DEBUG", -1, kAnalysis, "VARNEK DEBUG", false, false, false, true, true},
                    // "NODEBUG" holds "DEBUG": the box and the header come first, then the trace stops.
                    KeywordCase{"varnek nodebug", -1, kAnalysis, "VARNEK NODEBUG", false, false, false, true, false},
                    KeywordCase{"file=c:\\logs\\debug.log varnek", -1, kAnalysis, "FILE=C:\\LOGS\\DEBUG.LOG VARNEK",
                                false, false, false, true, true},
                    KeywordCase{"", 0, kAnalysis, "VARNEK", false, false, false, false, false},
                    KeywordCase{"FILE=x.log", 1, kTemplate, "QUINTAL", true, false, false, false, false},
                    KeywordCase{"", 2, kLogViewer, "SOLVANE AUTO", false, true, true, false, false},
                    KeywordCase{"", 3, kAnalysis, "", false, false, false, false, false}));

// ---- The order of start-up ----

TEST_F(StartupForm, AnalysisEditionRunsItsStepsAndWarningsInOrder) {
    // Written in lower case on purpose of the check: the XP warning is still expected, so the
    // product name must be matched without regard to case.
    SetRegString(HKEY_LOCAL_MACHINE, kVersionKey, "ProductName", "microsoft windows xp", MayExist);
    // Version 6.1 together with QWORD support switched on below leads to the "does not support
    // QWORD's" warning, the third one answered here.
    SetRegString(HKEY_LOCAL_MACHINE, kVersionKey, "Currentversion", "6.1", MayExist);
    SetUserValue("Qword MultiLine Support", "Yes");
    // The callback puts the box into calls, so its place among the hooks and warnings is checked
    // too.
    testworld::Ui().AnswerMsgBoxAfter([this] { calls << "box:Logging to"; }, vbOK, "Logging to '");
    QStringList xpLines, plusLines;
    // Each flag starts as the opposite of what is expected later, so an answer that never ran
    // would fail the check.
    bool introHelp = false, xpHelp = true;
    // The three answers are used in the order the warnings appear: "Warn ADMX", "ADMX intro",
    // "Warn ADMX Plus". Only the first is ticked.
    AnswerWarning(true, &xpLines, &xpHelp);
    AnswerWarning(false, nullptr, &introHelp);
    AnswerWarning(false, &plusLines);
    // Replaces the hook installed by SetUp, so it has to record its own name. Setting the flag
    // inside the hook shows that start-up looks at it after the edition's window has been shown.
    StartupCalls.ShowAnalysisEdition = [this] {
        calls << "ShowAnalysisEdition";
        ShowWizardAtStart = true;  // the wizard prompt's "Yes"
    };

    ASSERT_FALSE(RunStartup("VARNEK DEBUG"));

    EXPECT_EQ(calls,
              QStringList({"EmptyTemplateFiles", "EmptySupersededADMList", "ResetTemplateModel, OU paths 1",
                           "LoadCultureNames", "box:Logging to", "warning:Warn ADMX", "warning:ADMX intro",
                           "CreateScanGpoTable, GPO model to extension 42, 1 GPO", "warning:Warn ADMX Plus",
                           "LoadSecurityVocabulary", "LoadPropertyFormat", "ShowAnalysisEdition", "ShowTaskWizard"}));
    EXPECT_EQ(xpLines, QStringList({"This workstation does not support viewing ADMX files within GPMC.",
                                    "However Varnek is configured to view ADMX files.",
                                    "You can modify this behaviour in Setup"}));
    EXPECT_FALSE(xpHelp);
    EXPECT_TRUE(introHelp);
    EXPECT_EQ(plusLines, QStringList({"This workstation does not support QWORD's and Multi Line entries in GPMC.",
                                      "However Varnek is configured to support QWORD's and Multi Line.",
                                      "You can modify this behaviour in Setup"}));
    // Only the warning whose box was ticked stays away next time.
    EXPECT_EQ(UserValueStartupFormTest("Warn ADMX"), "No");
    EXPECT_EQ(UserValueStartupFormTest("ADMX intro"), "");
    EXPECT_EQ(UserValueStartupFormTest("Warn ADMX Plus"), "");

    // The trace: header, the domain list step (no domain here), the hand-over.
    QStringList trace;
    // Each line opens with a 19-character stamp: day, month, year and time take 2, 3, 2 and 8
    // characters, with a space after each. Cutting it leaves the message alone, which can be
    // compared exactly.
    for (const QString& line : QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/Varnek Debug.TXT"))
                                   .split("\r\n", Qt::SkipEmptyParts))
        trace << line.mid(19);
    // Five header lines, the domain step and the hand-over make seven. The assertion also keeps
    // the indexing below within the list.
    ASSERT_GE(trace.size(), 7);
    EXPECT_EQ(trace[0], QString(33, '*'));
    EXPECT_EQ(trace[2], "Command$ =VARNEK DEBUG");
    EXPECT_EQ(trace[4], QString(33, '*'));
    EXPECT_LT(trace.indexOf("Non 2k Domain"), trace.indexOf("Showing Varnek Form "));
    EXPECT_EQ(trace.last(), "Showing Varnek Form ");
    // The extension table was built before the trace began.
    EXPECT_FALSE(trace.join("\n").contains("Adding Descriptor"));

    EXPECT_TRUE(LenientADMXParsing);
    // The hook set this to true, so start-up itself must have cleared it when it opened the
    // wizard.
    EXPECT_FALSE(ShowWizardAtStart);
    EXPECT_EQ(ViewerSplitRatio, 0.3);
    EXPECT_EQ(TaskTopics.size(), 56u);
    // Entries 0 to 42, which agrees with the last extension index of 42 recorded by the scan table
    // hook.
    EXPECT_EQ(ExtDescriptor.size(), 43u);
    EXPECT_EQ(HelpOwnerForm.data(), &BaseForm());
    EXPECT_TRUE(BaseForm().isHidden());
    EXPECT_EQ(PolSearchScope[1][0], -1);
    EXPECT_EQ(PolSearchFields[2][2], 0);
    EXPECT_EQ(PolSearchFields[2][5], 1);
    EXPECT_EQ(PolSearchFields[3][2], 1);

    // The work folder: private, under TEMP.
    EXPECT_EQ(WorkFolder, testworld::Temp() + "\\Varnek\\");
    // WorkFolder holds the spelling with backslashes and a trailing one; the disk is checked
    // through the forward-slash path.
    const QFileInfo work(testworld::Temp() + "/Varnek");
    EXPECT_TRUE(work.isDir());
    // The mask keeps three permission bits, and comparing with an empty set requires all of them
    // to be clear.
    EXPECT_EQ(work.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(StartupForm, TemplateEditorReadsSettingsAndFirstWarningsButPreparesNoAnalysis) {
    // The reverse of the 6.1 case: version 10.0 with the QWORD setting left unset brings the
    // warning that the system supports more than is configured.
    SetRegString(HKEY_LOCAL_MACHINE, kVersionKey, "Currentversion", "10.0", MayExist);
    QStringList plusLines;
    AnswerWarning(false);              // ADMX intro
    AnswerWarning(false, &plusLines);  // QWORD support is off on a newer system
    ASSERT_FALSE(RunStartup("QUINTAL"));
    EXPECT_EQ(HandOvers(), kTemplate);
    EXPECT_TRUE(calls.contains("warning:ADMX intro"));
    EXPECT_EQ(plusLines[0], "This workstation supports QWORD's and Multi Line entries in GPMC.");
    EXPECT_EQ(plusLines[1], "However Varnek is configured to not support QWORD's and Multi Line .");
    EXPECT_FALSE(calls.contains("LoadSecurityVocabulary"));
    EXPECT_FALSE(calls.contains("LoadPropertyFormat"));
    // The work folder, its setting and the task topics belong to the analysis edition's
    // preparation, so all three must be untouched here.
    EXPECT_TRUE(WorkFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(testworld::Temp() + "/Varnek"));
    EXPECT_TRUE(TaskTopics.empty());
    // Shows that the settings were read although the analysis steps were skipped.
    EXPECT_EQ(DefaultLanguage, "en-US");
}

TEST_F(StartupForm, IgnoreAdmxSilencesTheAdmxWarningsButNotTheQwordOne) {
    SetRegString(HKEY_LOCAL_MACHINE, kVersionKey, "ProductName", "Microsoft Windows XP", MayExist);
    SetUserValue("Ignore ADMX", "Yes");
    SetUserValue("Qword MultiLine Support", "Yes");
    // A single answer is enough: XP would bring "Warn ADMX", but "Ignore ADMX" holds back both
    // that and the introduction.
    AnswerWarning(false);
    ASSERT_FALSE(RunStartup("VARNEK"));
    EXPECT_EQ(calls.filter("warning:"), QStringList{"warning:Warn ADMX Plus"});
}

TEST_F(StartupForm, DismissedWarningsStayAway) {
    SetRegString(HKEY_LOCAL_MACHINE, kVersionKey, "ProductName", "Microsoft Windows XP", MayExist);
    SetUserValue("Qword MultiLine Support", "Yes");
    // "No" is the same value that a ticked box stores, so this stands for three warnings dismissed
    // in an earlier run. No answers are queued because no dialog may open.
    for (const char* v : {"Warn ADMX", "ADMX intro", "Warn ADMX Plus"}) SetUserValue(v, "No");
    ASSERT_FALSE(RunStartup("VARNEK"));
    EXPECT_TRUE(calls.filter("warning:").isEmpty());
}

TEST_F(StartupForm, TerminateInTheChooserEndsBeforeAnySettingOrWindow) {
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            // Unlike closing the chooser by its frame, this button ends the program, so RunStartup
            // returns true.
            static_cast<ChooseProgram*>(d)->Command2_Click();
            return 0;
        },
        "ChooseProgram");
    EXPECT_TRUE(RunStartup("FILE=x"));
    EXPECT_TRUE(HandOvers().isEmpty());
    EXPECT_TRUE(calls.filter("warning:").isEmpty());
    EXPECT_TRUE(DefaultLanguage.isEmpty());
}

TEST_F(StartupForm, SettingsWithDefaultsAndAutoHelpOpeningAtOnce) {
    SetUserValue("ADMX intro", "No");
    SetUserValue("Auto Help", "Yes");
    // The environment must be in place before start-up, which takes the user's domain from it.
    testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=corp.example.com\n");
    // The box names the domain by its first label, 'corp', while DomainInfo keeps the full DNS
    // name.
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to list the Domain Controllers in domain 'corp'");
    ASSERT_FALSE(RunStartup("VARNEK"));
    EXPECT_TRUE(AutoHelp);
    // Asserted, not just expected, because the next check dereferences the window.
    ASSERT_TRUE(ExistingHelpWindow());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
    EXPECT_EQ(DefaultLanguage, "en-US");
    EXPECT_FALSE(DefaultLanguageLocked);
    // The domain name appears twice in the path, first as the server and then as the folder below
    // sysvol.
    EXPECT_EQ(ADMXDirectory, "\\\\corp.example.com\\sysvol\\corp.example.com\\policies\\policydefinitions");
    // The domain list step: the user's domain, which cannot be resolved here.
    ASSERT_EQ(DomainInfo.size(), 2u);
    EXPECT_EQ(DomainInfo[1].DNSName, "corp.example.com");
    EXPECT_FALSE(DomainInfo[1].Valid);
}

TEST_F(StartupForm, WithoutADomainTheAdmxDirectoryIsTheLocalOne) {
    SetUserValue("ADMX intro", "No");
    ASSERT_FALSE(RunStartup("VARNEK"));
    EXPECT_EQ(ADMXDirectory, "C:\\Windows\\policydefinitions");
    // Entry 0 is there even without a domain; a real domain is stored from index 1, which gives
    // the size of 2 in the test above.
    EXPECT_EQ(DomainInfo.size(), 1u);
}

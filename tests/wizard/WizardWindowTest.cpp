// The task wizard's window: the tree and its buttons, the explanation pages
// and help pages it opens, its place on the screen, the unknown action and
// the running flag, and start-up's request that opens it.
#include "WizardFixture.h"

#include "../viewer/StartOnSample.h"
#include "foundation/HelpTopics.h"
#include "foundation/Regedit.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "runstate/TaskWizardState.h"
#include "startup/WizardRequest.h"
#include "viewer/VarnekFrm.h"
#include "wizard/WizardHooks.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>

#include <array>
#include <stdexcept>

using namespace wiztest;

namespace {

class WizardWindow : public testing::Test {
protected:
    // Set anew for each test because the missing-page test points the program folder at one of its
    // own and does not put it back.
    void SetUp() override { SetProgramFolder(testpaths::BinDir()); }
    // A test may end with the window already gone, as CloseClosesIt does; the pointer is then
    // null, and deleting null does nothing.
    void TearDown() override { delete TheWizard.data(); }
};

// Checks the state straight after opening, before a row is chosen: the root is current,
// WizardTopic is 0 and both buttons are off.
TEST_F(WizardWindow, OpensAtTheBottomRightWithOnlyTheRootExpandedAndTheOverview) {
    Wizard* w = OpenWizard();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "Varnek Wizard");
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = w->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Varnek Wizard");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(w->TreeView1->currentItem(), root);
    // The headings are the root's children; each is closed over its topics.
    QStringList headings;
    for (int c = 0; c < root->childCount(); ++c) {
        headings << root->child(c)->text(0);
        EXPECT_FALSE(root->child(c)->isExpanded());
    }
    EXPECT_EQ(headings,
              (QStringList{"General", "Technical Terms", "Setup", "Replication", "Check Workstations",
                           "OU-Policy Links", "Policy display", "Policy Simulation", "Quintal", "Audit Functions"}));
    // Children count from 0, so child 9 is the tenth heading, "Audit Functions".
    EXPECT_EQ(root->child(9)->childCount(), 4);
    EXPECT_EQ(WizardTopic, 0);
    EXPECT_TRUE(w->RichTextBox1->toPlainText().contains("Do It For me"));
    EXPECT_FALSE(w->HelpBut->isEnabled());
    EXPECT_FALSE(w->DoIt->isEnabled());

    // The available area leaves out space the desktop reserves, and the frame includes title bar
    // and borders, so the gaps run between outer edges. EdgeGap is divided by 15 to compare it
    // with these distances, with 2 pixels of tolerance.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    EXPECT_NEAR(area.right() - frame.right(), Wizard::EdgeGap / 15, 2);
    EXPECT_NEAR(area.bottom() - frame.bottom(), Wizard::EdgeGap / 15, 2);

    // A second request brings the same window forward, not a second one.
    StartupCalls.ShowTaskWizard();
    EXPECT_EQ(TheWizard.data(), w);
}

TEST_F(WizardWindow, TheButtonsFollowTheChosenRowsHelpAndAction) {
    Wizard* w = OpenWizard();
    // The rows cover help without an action, neither, and both. Rows with and without help
    // alternate, so a button left over from the row before shows up as a failure.
    struct Case {
        const char* text;
        bool help, action;
    } cases[] = {{"Replication", true, false},
                 {"Launch Bar", false, false},
                 {"General", false, false},
                 {"What is LoopBack", true, false},
                 {"Check policies on all machines", true, true}};
    for (const Case& c : cases) {
        int row = -1;
        // Starts at 1 to pass over the root's entry and stops at the first row with the text,
        // because the condition also asks that none has been found yet.
        for (size_t r = 1; r < TaskTopics.size() && row < 0; ++r)
            if (TaskTopics[r].TopicText == c.text) row = int(r);
        Choose(w, row);
        EXPECT_EQ(w->HelpBut->isEnabled(), c.help) << c.text;
        EXPECT_EQ(w->DoIt->isEnabled(), c.action) << c.text;
    }
}

TEST_F(WizardWindow, EveryRowsPageLoadsFromTheWizardFolder) {
    Wizard* w = OpenWizard();
    // Entry 0 belongs to the root, which leaves rows 1 to 55 for the loop below. A new topic
    // changes this count, and the loop's bound has to follow it.
    ASSERT_EQ(TaskTopics.size(), 56u);
    for (int r = 1; r <= 55; ++r) {
        Choose(w, r);
        const QString file =
            (testpaths::BinDir() + QStringLiteral("/wizard/")) + TaskTopics[size_t(r)].PageName + ".html";
        // Looked up on disk as well, since a missing page raises no error and just leaves the text
        // box empty.
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        // Each page heads itself with the topic it explains.
        EXPECT_GT(w->RichTextBox1->toPlainText().size(), 80) << r;
        EXPECT_FALSE(w->RichTextBox1->toHtml().contains("<html>", Qt::CaseSensitive) &&
                     w->RichTextBox1->toPlainText().isEmpty());
    }
}

TEST_F(WizardWindow, AMissingPageLeavesThePageEmpty) {
    // This folder holds the overview page and nothing else. It is set before the window opens
    // because opening already loads the overview.
    const QString folder = testworld::Root() + "/bin";
    testworld::WriteFile(folder + "/wizard/Overview.html", "<p>Start here</p>");
    SetProgramFolder(folder);
    Wizard* w = OpenWizard();
    EXPECT_EQ(w->RichTextBox1->toPlainText(), "Start here");
    Choose(w, 1);  // "General": no file in this folder
    // The overview's text must be gone: a failed load clears the box and does not leave the
    // previous page standing under the new topic.
    EXPECT_TRUE(w->RichTextBox1->toPlainText().isEmpty());
}

TEST_F(WizardWindow, MoreHelpOpensTheRowsTopicAndActivationTheWizardsOwn) {
    HelpFilePath = (testpaths::BinDir() + QStringLiteral("/help"));
    AutoHelp = true;
    Wizard* w = OpenWizard();
    Choose(w, 7);  // "What is a Policy (GPO)", topic 5
    QTest::mouseClick(w->HelpBut, Qt::LeftButton);
    ASSERT_TRUE(ExistingHelpWindow());
    // Topic 5 is confirmed before the activation, so that the later change to HelpContext can be
    // put down to Form_Activate.
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 5);
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Group Policy Object"));
    // Activating the wizard moves the open help window to the wizard's page.
    w->Form_Activate();
    EXPECT_EQ(ExistingHelpWindow()->Topic(), Wizard::HelpContext);
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Do It For me"));
    // The other topics "More Help" opens have their pages too.
    for (int topic : {1, 2, 3, 4, 5, 6, 7, 30, 105, Wizard::HelpContext})
        EXPECT_TRUE(QFile::exists((testpaths::BinDir() + QStringLiteral("/help/%1.html")).arg(topic))) << topic;
    ExistingHelpWindow()->close();
}

TEST_F(WizardWindow, AnUnknownActionNamesTheSupportContactFromTheSettings) {
    Wizard* w = OpenWizard();
    Choose(w, 2);
    // The key is swapped after the row was chosen, so the click itself has to look up the action
    // and find that "Juggle" is unknown.
    TaskTopics[2].ActionKey = "Juggle";
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "Cannot locate action instructions\r\rPlease inform your Oltrane support contact");
    w->DoIt_Click();
    // The first click ran without this value and named the default contact. With it set, the same
    // click names the configured one.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), "Support Contact", "helpdesk@corp.example", MayExist);
    // The callback runs while the box is being answered, which is the moment to see the flag set;
    // after DoIt_Click returns it must be false again.
    ui.AnswerMsgBoxAfter([] { EXPECT_TRUE(TaskWizardRunning); }, vbOK, "Please inform helpdesk@corp.example");
    w->DoIt_Click();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(TaskWizardRunning);
}

TEST_F(WizardWindow, TheRunningFlagIsClearedWhenAnActionFails) {
    Wizard* w = OpenWizard();
    bool seen = false;
    // The hook notes the flag and then throws, so the line after the call in DoIt_Click is not
    // reached. The flag has to be cleared while the exception unwinds, or it would stay true.
    WizardTemplateCalls.Show = [&seen] {
        seen = TaskWizardRunning;
        throw std::runtime_error("editor failed");
    };
    Choose(w, RowWithAction("Template Wizard"));
    EXPECT_THROW(w->DoIt_Click(), std::runtime_error);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(TaskWizardRunning);
}

TEST_F(WizardWindow, CloseClosesIt) {
    Wizard* w = OpenWizard();
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    // Lets events that the click posted run before the pointer is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheWizard);
}

TEST(WizardAtStart, YesPleaseHelpMeOpensTheWizardBesideTheSettingsViewer) {
    StartVarnekOnSample(true);
    auto& ui = testworld::Ui();
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_TRUE(MainVarnekFrm && MainVarnekFrm->isVisible());
    ASSERT_TRUE(TheWizard);
    EXPECT_TRUE(TheWizard->isVisible());
    // Start-up's request is used up once the wizard is open.
    EXPECT_FALSE(ShowWizardAtStart);
    // This test does not use the fixture, so it has to delete both windows itself.
    delete TheWizard.data();
    delete MainVarnekFrm.data();
}

}  // namespace

namespace {

// The template editor as its hooks show it: four base-policy lists with
// their highest element indexes, and a template tree of some nodes.
struct FakeEditor {
    std::array<int, 4> ubound{};
    int treeNodes = 0;
    QStringList calls;
    // The hooks keep a pointer to this object, so it must stay in place and outlive the calls made
    // through them. The test installs a fresh editor for each case, which replaces the hooks of
    // the one before.
    void Install() {
        WizardTemplateCalls.Show = [this] { calls << "Show"; };
        WizardTemplateCalls.TreeNodeCount = [this] { return treeNodes; };
        WizardTemplateCalls.BaseListUBound = [this](short list) { return ubound[size_t(list)]; };
        // The caption carries both indexes, so 'GPO 2.1' in a message proves that list 2, element
        // 1 was asked for.
        WizardTemplateCalls.BaseListCaption = [](short list, int element) {
            return QStringLiteral("GPO %1.%2").arg(list).arg(element);
        };
        WizardTemplateCalls.BaseList_Click = [this](short list, int element) {
            calls << QStringLiteral("List %1(%2)").arg(list).arg(element);
        };
        WizardTemplateCalls.Showaudit_Click = [this] { calls << "Audit"; };
        WizardTemplateCalls.AddFile_Click = [this] { calls << "AddFile"; };
        WizardTemplateCalls.LoadADMXBut_Click = [this] { calls << "LoadADMX"; };
        WizardTemplateCalls.TempWiz_Click = [this] { calls << "TempWiz"; };
    }
};

TEST_F(WizardWindow, TheTemplateActionsLoadTheFirstListThatQualifies) {
    Wizard* w = OpenWizard();
    // Viewing takes the first list with an index above 0: {0, 0, 1, 0} gives list 2. Auditing
    // needs an index above 1, so {1, 2, 9, 0} skips list 0 and gives list 1; with 3 tree nodes it
    // loads nothing, with 2 it still loads. Either way element 1 is clicked. A null message means
    // that no box is expected.
    struct Case {
        const char* key;
        std::array<int, 4> ubound;
        int treeNodes;
        QStringList calls;
        const char* message;
    } cases[] = {
        {"View Active Template", {1, 3, 3, 3}, 0, {"Show", "List 0(1)"}, "Loading ADM Templates for 'GPO 0.1'"},
        {"View Active Template", {0, 0, 1, 0}, 0, {"Show", "List 2(1)"}, "Loading ADM Templates for 'GPO 2.1'"},
        {"View Active Template",
         {0, 0, 0, 0},
         0,
         {"Show"},
         "Sorry.. There are no policies loaded that contain Administrative template settings"},
        {"Audit Template", {5, 5, 5, 5}, 3, {"Show", "Audit"}, nullptr},
        {"Audit Template", {1, 2, 9, 0}, 2, {"Show", "List 1(1)", "Audit"}, "Loading ADM Templates for 'GPO 1.1'"},
        {"Audit Template",
         {1, 1, 1, 1},
         0,
         {"Show"},
         "Sorry.. There are no policies loaded that contain Active ADM Templates"},
        {"View Template", {}, 0, {"Show", "AddFile"}, nullptr},
        {"View ADMX Template", {}, 0, {"Show", "LoadADMX"}, nullptr},
        {"Template Wizard", {}, 0, {"Show", "TempWiz"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.ubound[0]) + std::to_string(c.ubound[1]));
        FakeEditor editor;
        editor.ubound = c.ubound;
        editor.treeNodes = c.treeNodes;
        editor.Install();
        if (c.message) testworld::Ui().AnswerMsgBox(vbOK, c.message);
        DoIt(w, c.key);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        // Compares order as well as content: "Show" has to come before the list click, and the
        // list click before "Audit".
        EXPECT_EQ(editor.calls, c.calls);
        testworld::Ui().Clear();
    }
}

}  // namespace

// The log viewer edition started as the program starts it: "SOLVANE AUTO"
// with a FILE= path typed in its own case, "SOLVANE" through the launch
// screen, and Run Solvane in the settings viewer.
#include "app/Wiring.h"

#include "TestWorld.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogLaunch.h"
#include "logviewer/LogTree.h"
#include "runstate/StartupState.h"
#include "startup/base.h"
#include "viewer/ViewerRoutines.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QTimer>

namespace {
// True means the start ended the program, which Form_Load signals by throwing ProgramEnded;
// catching it here lets the test go on to its checks. False means Form_Load returned in the
// ordinary way, and any other exception passes on to the test.
bool RunStartup(const QString& commandLine) {
    try {
        BaseForm().Form_Load(commandLine);
    } catch (const ProgramEnded&) {
        return true;
    }
    return false;
}
}  // namespace

TEST(LogViewerStart, SolvaneAutoWithAFilePathOpensTheViewerOnThatFileAndEnds) {
    InstallProgramWiring();
    const QString path = testworld::Root() + "/Logs/GpSvc Run.LOG";
    testworld::WriteFile(path, testworld::ReadFile(testworld::Fixture("logs/gpsvc-run.log")));
    QString caption;
    bool noEdit = false, prefsHidden = false;
    int rows = 0;
    // The answer is queued before RunStartup because the viewer opens as a modal window inside
    // Form_Load. The captured locals are filled while the window is up and checked after the start
    // has ended.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* w = static_cast<EnvLogFrm*>(d);
            noEdit = !w->AllRules->isVisible();
            testworld::Ui().AnswerModal([](QDialog* l) { return l->exec(), 0; }, "EnvLoadBackwards");
            // The timer is stopped first, so that the load comes from the direct call below and
            // not also from the event loop.
            w->Timer1->stop();
            w->Timer1_Timer();  // the first load, without the location dialog
            caption = w->windowTitle();
            rows = LogTabs[0].RowCount();
            prefsHidden = !w->SSTab1->isTabVisible(2) && !w->SSTab1->isTabVisible(3);
            return 0;
        },
        "EnvLogFrm");
    EXPECT_TRUE(RunStartup("solvane auto file=" + path));
    // The switches were typed in small letters, but the path must reach the caption with its
    // capitals and its space: "/Logs/GpSvc Run.LOG".
    EXPECT_EQ(caption, "Solvane - " + path);
    EXPECT_TRUE(noEdit);
    EXPECT_TRUE(prefsHidden);
    EXPECT_GT(rows, 30);
    EXPECT_TRUE(SolvaneAutoMode);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(LogViewerStart, SolvaneShowsTheLaunchScreenWhoseCloseBoxEndsTheProgram) {
    InstallProgramWiring();
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Solvane");
            d->reject();
            return 0;
        },
        "EnvLogLaunch");
    EXPECT_TRUE(RunStartup("SOLVANE"));
    EXPECT_FALSE(LogViewerWindow);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(LogViewerStart, RunSolvaneOpensTheViewerWithoutRuleEditing) {
    InstallProgramWiring();
    bool noEdit = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* w = static_cast<EnvLogFrm*>(d);
            // No log is loaded here; only the visibility of the rule button matters.
            w->Timer1->stop();
            noEdit = !w->RebuildHash->isVisible();
            return 0;
        },
        "EnvLogFrm");
    ViewerWindows.ShowLogViewer(true);
    EXPECT_TRUE(noEdit);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

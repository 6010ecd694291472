// The settings viewer's close box, Exit and unload, the column reset and
// sort, the what-if commands, General Setup and the template sources.
#include "OpenVarnek.h"

#include "foundation/Regedit.h"
#include "foundation/RegeditOK.h"
#include "platform/HelpWindow.h"
#include "platform/Text.h"
#include "rsop/WhatIfSelection.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "viewer/ViewerRoutines.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QTextBrowser>

namespace {

// Shared ground for these tests: OpenSmall gives a main window over one small policy,
// LoadOtherScreens replaces the unload hooks of the other screens with recording ones, and
// CloseBox turns the exception that stands for the end of the program into a plain result.
class Lifecycle : public VarnekWindowTest {
protected:
    // Screen numbers in the order their hooks ran. A screen that refuses is recorded too; one that
    // is already closed is not.
    QStringList unloads;

    // The three rows share one key and are stored as b, a, c with the values 2, 9, 1. Stored
    // order, name order (a, b, c) and value order (c, b, a) all differ, so a test can tell which
    // sort took place.
    VarnekFrm* OpenSmall() {
        return OpenMain([] {
            model::GpoSpec a;
            a.name = "Alpha";
            a.rows = {Row(0, AdminTemplateExt, "Soft\\K", "b", "2"), Row(0, AdminTemplateExt, "Soft\\K", "a", "9"),
                      Row(0, AdminTemplateExt, "Soft\\K", "c", "1")};
            model::AddGpo(a);
        });
    }

    // Main screens 1, 2, 4, 5 and 6 loaded; each unload is recorded, and the
    // template editor refuses while refuse is true.
    void LoadOtherScreens(const bool* refuse) {
        // Each screen number, which is also its index in MainScreens, goes with the global flag
        // that marks it loaded. Screen 3 is in the table so that a test can see whether Exit
        // leaves its flag alone.
        const std::pair<short, bool*> screens[] = {{1, &GPOSelectLoaded},       {2, &LinkDiagLoaded},
                                                   {3, &ResultantScreenLoaded}, {4, &CheckSynchLoaded},
                                                   {5, &GrpPolLoaded},          {6, &ZMainScreenLoaded}};
        for (const auto& [screen, loaded] : screens) {
            *loaded = true;
            // The number and the flag pointer are copied into the hook because it runs long after
            // the loop has ended. The refusal stays a pointer, so a test can change the answer
            // after the hooks are installed; its variable must therefore live as long as they may
            // be called.
            MainScreens[size_t(screen)].Unload = [this, screen = screen, loaded = loaded, refuse] {
                if (!*loaded) return;  // nothing to close
                unloads << QString::number(screen);
                // A refusal is reported through CancelFlag and leaves the loaded flag set, so the
                // next attempt to exit meets this screen again.
                if (screen == 6 && *refuse) {
                    CancelFlag = -1;
                    return;
                }
                *loaded = false;
            };
        }
        TemplateEditorLoaded = true;
    }

    // Closes the window with its close box; true when the program ended.
    static bool CloseBox(VarnekFrm* w) {
        // The end of the program arrives here as an exception thrown out of close(). False means
        // only that the program goes on: the window may have stayed open or closed normally, so
        // callers check its visibility as well.
        try {
            w->close();
        } catch (const ProgramEnded&) {
            return true;
        }
        return false;
    }
};

TEST_F(Lifecycle, TheCloseBoxAsksThenUnloadsTheOtherScreensAndAnyOfThemMayRefuse) {
    VarnekFrm* w = OpenSmall();
    bool refuse = true;
    LoadOtherScreens(&refuse);
    auto& ui = testworld::Ui();

    // No: nothing is unloaded and the window stays.
    ui.AnswerMsgBox(vbNo, "Confirm Shutdown?");
    EXPECT_FALSE(CloseBox(w));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(unloads.isEmpty());

    // Yes, but the template editor keeps its unsaved templates: the screens
    // before it are gone, the program and the window stay.
    ui.AnswerMsgBox(vbYes, "Confirm Shutdown?");
    EXPECT_FALSE(CloseBox(w));
    // The refusing editor comes last in the sequence, so the four screens before it have already
    // been unloaded and are not brought back.
    EXPECT_EQ(unloads, (QStringList{"1", "2", "4", "5", "6"}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(ShutdownConfirmed);
    EXPECT_TRUE(ZMainScreenLoaded);
    EXPECT_TRUE(ResultantScreenLoaded);  // Exit leaves the resultant screen to the end of the program

    // The next close asks again; now the editor lets go and the program ends.
    refuse = false;
    // Emptied so that the list below holds the second attempt alone. Screens 1, 2, 4 and 5 are
    // closed by now and their hooks return without recording.
    unloads.clear();
    ui.AnswerMsgBox(vbYes, "Confirm Shutdown?");
    EXPECT_TRUE(CloseBox(w));
    // The editor went with Exit's sequence; the main window's own unload
    // finds nothing more to close.
    EXPECT_EQ(unloads, (QStringList{"6"}));
    EXPECT_FALSE(ZMainScreenLoaded);
    EXPECT_TRUE(ShutdownConfirmed);
    EXPECT_TRUE(ui.AllAnswered());
    // One question for each attempt: the No, the Yes that the editor stopped, and the final Yes.
    EXPECT_EQ(ui.MsgBoxTexts().filter("Confirm Shutdown?").size(), 3);
}

TEST_F(Lifecycle, ExitAsksNothingAndTheMainWindowSavesItsPlaceAndColumns) {
    VarnekFrm* w = OpenSmall();
    // Column 2 counts from zero here but is saved as "Width 3", since the stored names count from
    // one. The stored width is in twips, 15 to the pixel: 77 pixels become 1155.
    w->ListView1[0]->setColumnWidth(2, 77);
    bool refuse = false;
    LoadOtherScreens(&refuse);
    EXPECT_THROW(w->CloseIt->trigger(), ProgramEnded);
    EXPECT_EQ(unloads, (QStringList{"1", "2", "4", "5", "6"}));
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().filter("Confirm").isEmpty());
    const QString key = GetProgramRegRoot() + "\\VarnekFrm";
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, "FormWidth", MayExist, IgnoreAccessDenied, true),
              Str(w->width() * 15));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key + "\\Listview1A", "Width 3", MayExist, IgnoreAccessDenied, true),
              Str(77 * 15));
    // No column was moved in this test, so the fourth one is saved at its own place, 4.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key + "\\Listview1B", "Position 4", MayExist, IgnoreAccessDenied, true),
              Str(4));
}

TEST_F(Lifecycle, ExitFromTheResultantWindowEndsTheProgramThroughTheMainWindow) {
    OpenSmall();
    auto* r = new VarnekFrm;
    ResultantViewer = r;
    // The kind of window is set before Load, which then marks the resultant screen as loaded.
    r->ScreenType = 1;
    r->Load();
    EXPECT_TRUE(ResultantScreenLoaded);
    bool refuse = true;
    LoadOtherScreens(&refuse);
    // The main window's sequence: the editor refuses, so nothing ends.
    r->CloseIt_Click();
    EXPECT_EQ(unloads, (QStringList{"1", "2", "4", "5", "6"}));
    EXPECT_FALSE(ShutdownConfirmed);
    refuse = false;
    // Only the editor is still loaded from the first attempt. Once it lets go, the same call runs
    // through to the end of the program.
    EXPECT_THROW(r->CloseIt_Click(), ProgramEnded);
}

TEST_F(Lifecycle, WithAutoHelpAnOpenHelpWindowFollowsTheActivatedViewer) {
    VarnekFrm* w = OpenSmall();
    GPOsToShow.assign(GPOs.size(), true);
    SubsetCaption = "Alpha";
    VarnekFrm subset;
    subset.ScreenType = 2;
    subset.ShowAllGPO = true;
    subset.Load();

    HelpFilePath = testworld::Root() + "/help";
    QDir().mkpath(HelpFilePath);
    // The activation event is sent straight to the window, so the result does not depend on which
    // window the desktop really has in front.
    auto activate = [](QWidget* window) {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(window, &e);
    };
    // Topic 40 belongs to neither viewer window used here (100 and 120), so any change of topic
    // shows that an activation caused it.
    ShowHelp(40, false);
    ASSERT_TRUE(HelpWindowVisible());
    // Auto Help off: activation leaves the help window alone.
    AutoHelp = false;
    activate(w);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
    AutoHelp = true;
    activate(w);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 100);
    activate(&subset);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 120);
    ExistingHelpWindow()->close();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(Lifecycle, OtherWindowsCloseWithoutAQuestionAndKeepTheProgramRunning) {
    OpenSmall();
    auto* r = new VarnekFrm;
    ResultantViewer = r;
    r->ScreenType = 1;
    // show() is enough to load the window; there is no separate Load call as in the tests that
    // keep it hidden.
    r->show();
    EXPECT_TRUE(r->IsLoaded());
    EXPECT_TRUE(ResultantScreenLoaded);
    EXPECT_FALSE(CloseBox(r));
    EXPECT_FALSE(r->isVisible());
    EXPECT_FALSE(ResultantScreenLoaded);
    // Shown again, it loads afresh.
    r->show();
    EXPECT_TRUE(ResultantScreenLoaded);

    GPOsToShow.assign(GPOs.size(), true);
    SubsetCaption = "Alpha";
    VarnekFrm subset;
    subset.ScreenType = 2;
    subset.ShowAllGPO = true;
    subset.show();
    ASSERT_TRUE(subset.IsLoaded());
    subset.UnloadForm->trigger();
    EXPECT_FALSE(subset.isVisible());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().filter("Confirm").isEmpty());
}

TEST_F(Lifecycle, ResetColumnsRestoresTheDesignWidthsAndOrderOfBothLists) {
    VarnekFrm* w = OpenSmall();
    for (QTreeWidget* list : {w->ListView1[0], w->ListView1[1]}) {
        list->setColumnWidth(0, 300);
        list->setColumnWidth(3, 40);
        // moveSection takes visual positions. The first move turns the order 0, 1, 2, 3 into 3, 0,
        // 1, 2, and the second makes it 3, 1, 0, 2, so no column but the second is left in its
        // place.
        list->header()->moveSection(3, 0);
        list->header()->moveSection(2, 1);
    }
    ASSERT_EQ(w->ListView1[1]->header()->logicalIndex(0), 3);
    w->RestCols->trigger();
    for (QTreeWidget* list : {w->ListView1[0], w->ListView1[1]}) {
        QStringList order;
        // Walks the visual positions and looks up the column at each, because the header texts
        // themselves are stored by logical column and would not show a move.
        for (int v = 0; v < list->columnCount(); ++v)
            order << list->headerItem()->text(list->header()->logicalIndex(v));
        EXPECT_EQ(order, (QStringList{"Name", "Type", "Value", "Source Policy"}));
        for (int c = 0; c < 4; ++c) EXPECT_EQ(list->columnWidth(c), 120) << c;
    }
    // The design widths are in twips and indexed from one, so four columns need five entries; 1800
    // twips are the 120 pixels checked above.
    ASSERT_GE(w->DefaultColumnWidths[0].size(), 5u);
    EXPECT_EQ(w->DefaultColumnWidths[0][1], 1800);
}

TEST_F(Lifecycle, AClickOnAColumnHeaderSortsTheListByThatColumn) {
    VarnekFrm* w = OpenSmall();
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Soft/K"));
    QTreeWidget* list = w->ListView1[0];
    auto names = [list] {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    QHeaderView* header = list->header();
    // A point just inside the left edge of the Value column, in the coordinates of the header's
    // viewport, which is the widget that receives the mouse.
    const QPoint value(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, value);
    EXPECT_EQ(names(), (QStringList{"c", "b", "a"}));  // values 1, 2, 9
}

TEST_F(Lifecycle, TheTemplateSourceOfEachDataSetFollowsItsDescription) {
    VarnekFrm* w = OpenSmall();
    int cleared = 0;
    // Counts how often the catalogue is marked as not loaded; each of the six cases must do it
    // once, even when both sources stay the same.
    StartupCalls.ClearCatalogueLoaded = [&cleared] { ++cleared; };
    struct Case {
        const char* base;
        const char* alt;
        short source0, source1;
    };
    // Expected sources: 0 is the folder of the base set, 1 that of the alternate set, 2 the live
    // policy. An alternate set with the same folder as the base takes 0 as well.
    const Case cases[] = {
        {"C:\\Archive\\One", "c:\\archive\\ONE", 0, 0},  // one archive in any letter case: scanned once
        {"C:\\Archive\\One", "C:\\Archive\\Two", 0, 1}, {"Current Policy", "C:\\Archive\\Two", 2, 1},
        {"C:\\Archive\\One", "Current Policy", 0, 2},   {"Current Policy", "Current Policy", 2, 2},
        {"current policy", "C:\\Archive\\Two", 0, 1},  // only the exact text means a live load
    };
    for (const Case& c : cases) {
        DataSetDescription = {c.base, c.alt};
        w->SetADMSourceDir();
        EXPECT_EQ(DataSetADMXSource[0], c.source0) << c.base << " / " << c.alt;
        EXPECT_EQ(DataSetADMXSource[1], c.source1) << c.base << " / " << c.alt;
    }
    EXPECT_EQ(cleared, 6);
    // The hook refers to a local counter and would outlive it, so it is taken out before the test
    // returns.
    StartupCalls.ClearCatalogueLoaded = nullptr;
}

TEST_F(Lifecycle, TheWhatIfCommandsRestoreTheSavedSelectionBeforeTheirWindows) {
    OpenSmall();
    auto* r = new VarnekFrm;
    ResultantViewer = r;
    r->ScreenType = 1;
    QStringList calls;
    r->Load();

    // The working selection strays from the saved one; each window opens on the saved.
    RPSSavedGroupNames = {"", "CORP\\Saved Group"};
    RPSGroupNames = {"", "CORP\\Working Group"};
    // Read at the moment a window opens, so it shows which selection the command had put in place
    // by then.
    auto working = [] { return QString("window on ") + RPSGroupNames.back(); };
    testworld::Ui().AnswerModal(
        [&](QDialog*) {
            calls << working();
            return 0;
        },
        "RPS_Select");
    BuildViewerResultantList = [&] { calls << "build"; };
    // Set once for both commands: the first is followed by a build, while the second window
    // already finds the selection invalid and no build follows it.
    RPSSelectionValid = true;
    r->SelGroups->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(calls, (QStringList{"window on CORP\\Saved Group", "build"}));
    calls.clear();
    // The first command has put the saved group back, so the working selection must be made to
    // differ again before the second is tried.
    RPSGroupNames = {"", "CORP\\Working Group"};
    testworld::Ui().AnswerModal(
        [&](QDialog*) {
            calls << working() + (RPSSelectionValid ? ", valid" : ", invalid");
            return 0;
        },
        "RPSGPOsUsed");
    r->ResPol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(calls, (QStringList{"window on CORP\\Saved Group, invalid"}));
}

TEST_F(Lifecycle, GeneralSetupClosedWithoutADomainChangeReloadsNothing) {
    VarnekFrm* w = OpenSmall();
    // Left over as true on purpose: the check inside the dialog then proves that the command
    // clears it before the window opens, not that it was never set.
    DomainsChanged = true;
    auto& ui = testworld::Ui();
    bool shown = false;
    ui.AnswerModal(
        [&shown](QDialog*) {
            shown = true;
            EXPECT_FALSE(DomainsChanged);
            return 0;
        },
        "SetUp");
    w->setupBut->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.AllAnswered());  // no reload, so no further prompt
}

}  // namespace

// Stands outside the unnamed namespace, yet still finds the fixture, whose name is visible
// throughout this source file.
TEST_F(Lifecycle, HelpShowsThePageOfEachKindOfViewerWindow) {
    VarnekFrm* w = OpenSmall();
    // With Auto Help off, activating a viewer window cannot change the topic while the pages are
    // being checked.
    AutoHelp = false;
    HelpFilePath = testpaths::BinDir() + "/help";  // the shipped pages
    w->HelpBut_Click();
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 100);
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Hide Keys with Matching Entries"));
    for (int topic : {110, 120}) {
        ShowHelp(topic, false);
        EXPECT_FALSE(ExistingHelpWindow()->Browser()->toPlainText().contains("No help is available")) << topic;
    }
    ExistingHelpWindow()->close();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// The collect-data checklist as the settings viewer, the replication check
// and the workstation results drive it, and the site choice.
#include "TestWorld.h"

#include "acquisition/GpoModel.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "foundation/SelDir.h"
#include "platform/Paths.h"
#include "rsop/WhatIfSelection.h"
#include "scanning/CollectData.h"
#include "scanning/GrpPol.h"
#include "scanning/SelSite.h"
#include "scanning/SynchGrid.h"
#include "viewer/ViewerRoutines.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Drives the checklist window, which outlives its modal call and stays as shared state for the
// later steps until EndCollectData unloads it. TearDown does that even when a test stops early.
class Checklist : public testing::Test {
protected:
    void TearDown() override { EndCollectData(); }
    // The modal asking, answered by pressing Continue.
    static void AskAndContinue() {
        // The handler clicks Continue itself and returns without running the dialog's event loop.
        // It must be queued before ShowCollectDataModal, which uses it up.
        testworld::Ui().AnswerModal(
            [](QDialog* d) {
                auto* c = qobject_cast<CollectData*>(d);
                EXPECT_TRUE(c);
                QTest::mouseClick(c->Command1, Qt::LeftButton);
                return 0;
            },
            "CollectData");
        // Preset to the cancelled value, so a 0 afterwards must come from Continue.
        CancelFlag = -1;
        ShowCollectDataModal();
    }
    static bool Bold(const QLabel* l) { return l->font().bold(); }
};
}  // namespace

TEST_F(Checklist, ContinueCreatesTheFolderThenStepsAreMarkedAndTheWindowComesToTheFront) {
    // The folder the dialog proposes, as the test types nothing. It must not exist yet, so that
    // finding it later proves Continue made it.
    const QString folder = ToLinuxPath("c:\\data\\collect3");
    EXPECT_FALSE(QFileInfo::exists(folder));
    AskAndContinue();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    CollectData* c = CollectDataWindow();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->windowTitle(), "Collecting Info for offsite Analysis");
    EXPECT_EQ(CollectDataFolder(), "c:\\data\\collect3");
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->DirName->isEnabled());
    EXPECT_TRUE(c->Browse->isHidden());
    EXPECT_TRUE(c->Frame2->isHidden());
    EXPECT_EQ(c->pos(), QPoint(0, 0));

    // Step 1: marked, but the tick leaves the window hidden.
    CollectTaskShow(0);
    EXPECT_FALSE(c->Label3[0]->isHidden());
    EXPECT_TRUE(c->Label3[1]->isHidden());
    EXPECT_TRUE(Bold(c->StepNum[0]));
    c->Timer1_Timer();
    EXPECT_FALSE(c->isVisible());
    // From step 2 on every tick shows it again.
    CollectTaskShow(1);
    // The bold number moves on to the current step, while the marks of earlier steps stay.
    EXPECT_FALSE(Bold(c->StepNum[0]));
    EXPECT_TRUE(Bold(c->StepNum[1]));
    EXPECT_TRUE(c->Timer1->isActive());
    EXPECT_EQ(c->Timer1->interval(), 1000);
    c->Timer1_Timer();
    EXPECT_TRUE(c->isVisible());
    c->hide();
    CollectTaskShow(2);
    CollectTaskShow(3);
    for (QLabel* mark : c->Label3) {
        EXPECT_FALSE(mark->isHidden());
        EXPECT_EQ(mark->text(), QString(QChar(0x2714)));
    }
    EXPECT_TRUE(Bold(c->StepNum[3]));
    EXPECT_FALSE(SkipWorkstationData());
    // Closing it mid-run would lose the folder the later steps read.
    c->reject();
    // deleteLater takes effect when deferred deletes are processed. Forcing that here shows that
    // reject did not schedule the window's deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(CollectDataWindow(), c);
    EXPECT_EQ(CollectDataFolder(), "c:\\data\\collect3");
    // The run's end unloads it.
    EndCollectData();
    EXPECT_FALSE(CollectDataWindow());
    EXPECT_EQ(CollectDataFolder(), "");
}

TEST_F(Checklist, AFolderThatCannotBeMadeKeepsTheWindowAskingAndCancelEndsTheRun) {
    // A plain file stands where the parent folder would have to be, so creating "inside" fails.
    testworld::WriteFile(ToLinuxPath("c:\\data\\blocker"), "a file");
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* c = qobject_cast<CollectData*>(d);
            c->DirName->setText("c:\\data\\blocker\\inside");
            testworld::Ui().AnswerMsgBox(vbOK, "Unable to create Directory 'c:\\data\\blocker\\inside'");
            QTest::mouseClick(c->Command1, Qt::LeftButton);
            // The failure leaves the window open to input, unlike success, which locks the name
            // and hides the frame.
            EXPECT_TRUE(c->DirName->isEnabled());
            EXPECT_FALSE(c->Frame2->isHidden());
            EXPECT_FALSE(c->Browse->isHidden());
            // The browser cancelled leaves the text as it was.
            testworld::Ui().AnswerModal(
                [](QDialog* picker) {
                    EXPECT_EQ(picker->windowTitle(), "Select directory to store data");
                    CancelFlag = -1;
                    return 0;
                },
                "SelDir");
            QTest::mouseClick(c->Browse, Qt::LeftButton);
            EXPECT_EQ(SelDirPath, "c:\\data\\blocker\\inside");
            EXPECT_EQ(c->DirName->text(), "c:\\data\\blocker\\inside");
            QTest::mouseClick(c->Command2, Qt::LeftButton);
            return 0;
        },
        "CollectData");
    // Preset to the opposite of the expected result, so the -1 must come from the cancelled
    // dialogs.
    CancelFlag = 0;
    ShowCollectDataModal();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(CancelFlag, -1);
    // The cancelled window is deleted through the event queue, so the deletion is forced before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CollectDataWindow());
}

TEST_F(Checklist, SkippingWorkstationDataHidesStepFourAndAnExistingFolderServes) {
    testworld::WriteFile(ToLinuxPath("c:\\data\\collect3\\old.txt"), "earlier run");
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* c = qobject_cast<CollectData*>(d);
            // Three clicks hide step four, show it and hide it again, so Continue is pressed with
            // the box ticked.
            c->Check1->click();
            EXPECT_TRUE(c->StepNum[3]->isHidden());
            c->Check1->click();
            EXPECT_FALSE(c->StepNum[3]->isHidden());
            c->Check1->click();
            QTest::mouseClick(c->Command1, Qt::LeftButton);
            return 0;
        },
        "CollectData");
    CancelFlag = -1;
    ShowCollectDataModal();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(SkipWorkstationData());
    CollectData* c = CollectDataWindow();
    ASSERT_TRUE(c);
    for (short s = 0; s <= 3; ++s) CollectTaskShow(s);
    // The skipped step still gets its mark, but its number is not made bold as in a full run.
    EXPECT_FALSE(c->Label3[3]->isHidden());
    EXPECT_FALSE(Bold(c->StepNum[3]));
    EndCollectData();
    EXPECT_FALSE(CollectDataWindow());
}

// ---- The site choice ----

namespace {
// Sets up a domain entry and three sites, two of them sharing a name. The selection starts at 77,
// a value no choice here gives, so an untouched selection can be told from a stored 0.
class SiteChoice : public testing::Test {
protected:
    void SetUp() override {
        InstallScanningWiring();
        CreateGpoModelArrays(3);
        for (const auto& [name, site] : std::vector<std::pair<QString, bool>>{
                 {"[Domain]", false}, {"Default-First-Site-Name", true}, {"Branch", true}, {"Branch", true}}) {
            OUEntry o;
            o.name = name;
            o.Special = site;
            OU.push_back(o);
        }
        // This count limits which entries are offered; the last test lowers it to 1 and leaves OU
        // as it is.
        NumOU[0] = 4;
        RPSSelection[0][2].OUIndex = 77;
    }
    // Offers the sites; act runs on the shown dialog.
    static void Offer(const std::function<void(SelSite*)>& act) {
        testworld::Ui().AnswerModal(
            [act](QDialog* d) {
                auto* s = qobject_cast<SelSite*>(d);
                EXPECT_TRUE(s);
                act(s);
                return 0;
            },
            "SelSite");
        // The result is true once the dialog was offered, even if it was then closed without OK.
        EXPECT_TRUE(OfferSiteChoice(nullptr));
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
};
}  // namespace

TEST_F(SiteChoice, OkStoresTheChosenSiteOrNoneAndTheCloseBoxStoresNothing) {
    Offer([](SelSite* s) {
        EXPECT_EQ(s->windowTitle(), "Form1");
        QStringList rows;
        for (int r = 0; r < s->List1->count(); ++r) rows << s->List1->item(r)->text();
        // The domain entry is left out, the repeated Branch is listed once, and the row for no
        // listed site comes first.
        EXPECT_EQ(rows, (QStringList{"-- Any other site --", "Default-First-Site-Name", "Branch"}));
        EXPECT_EQ(s->List1->currentRow(), 0);
        QTest::mouseClick(s->Command1, Qt::LeftButton);
    });
    EXPECT_EQ(RPSSelection[0][2].OUIndex, 0);
    Offer([](SelSite* s) {
        s->List1->setCurrentRow(2);
        QTest::mouseClick(s->Command1, Qt::LeftButton);
    });
    // What is stored is the entry's index, not the list row: with [Domain] as 1 and
    // Default-First-Site-Name as 2, the first Branch is 3, so row 2 gives 3.
    EXPECT_EQ(RPSSelection[0][2].OUIndex, 3);
    Offer([](SelSite* s) {
        // Another row is selected before closing; storing it would have given 2 instead of the 3
        // that stays.
        s->List1->setCurrentRow(1);
        s->reject();
    });
    EXPECT_EQ(RPSSelection[0][2].OUIndex, 3);
}

TEST_F(SiteChoice, WithoutSitesNothingIsOffered) {
    // Leaves the domain entry alone within the count. The function then returns false, opens no
    // dialog and keeps the 77.
    NumOU[0] = 1;
    EXPECT_FALSE(OfferSiteChoice(nullptr));
    EXPECT_EQ(RPSSelection[0][2].OUIndex, 77);
}

// The edition chooser, the warning dialog, the wizard prompt and the About box.
#include "TestWorld.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "runstate/StartupState.h"
#include "startup/AboutFrm.h"
#include "startup/ChooseProgram.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"
#include "startup/WizardRequest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {
const QString kProgramKey = "Software\\Morvit\\Varnek";
// A value that does not exist reads as empty text, so the tests below take "" to mean that nothing
// was written.
QString UserValue(const QString& name) {
    return GetRegString(HKEY_CURRENT_USER, kProgramKey, name, MayExist, IgnoreAccessDenied, true);
}
}  // namespace

TEST(ChooseProgram, RecordsTheChosenEditionAndNamesItsParameter) {
    const struct {
        int option;
        // The message names the edition as it is spelled here, while MyCommand gets the upper-case
        // form; the third one also gets the word AUTO.
        QString word, command;
    } cases[] = {{0, "Varnek", "VARNEK"}, {1, "Quintal", "QUINTAL"}, {2, "Solvane", "SOLVANE AUTO"}};
    for (const auto& c : cases) {
        ChooseProgram chooser;
        EXPECT_EQ(chooser.windowTitle(), "Select Mode of Operation");
        EXPECT_TRUE(chooser.Option1[0]->isChecked());
        EXPECT_EQ(chooser.Label1[2]->text(), "A valid parameter was not present.");
        chooser.Option1[size_t(c.option)]->setChecked(true);
        // The click shows this box before it returns, so the answer must be ready beforehand.
        testworld::Ui().AnswerMsgBox(
            vbOK, "To automatically launch " + c.word + ", add the parameter '" + c.word + "' to the shortcut ");
        chooser.Command1->click();
        EXPECT_EQ(MyCommand, c.command);
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
}

TEST(ChooseProgram, TerminateEndsTheProgram) {
    ChooseProgram chooser;
    // The handler is called directly and not through click(), because Qt does not support an
    // exception leaving a slot that was called by a signal.
    EXPECT_THROW(chooser.Command2_Click(), ProgramEnded);
}

TEST(ShowWarning, OnlyATickedBoxAtOkWritesNo) {
    {
        ShowWarning w;
        EXPECT_EQ(w.windowTitle(), "Warning...");
        EXPECT_FALSE(w.Check1->isChecked());
        w.RegKey = "ADMX intro";
        w.Check1->setChecked(true);
        // Closing by the frame does not go through the OK button, so the ticked box has no effect.
        w.reject();  // closed by its frame
        EXPECT_EQ(UserValue("ADMX intro"), "");
    }
    {
        ShowWarning w;
        w.RegKey = "ADMX intro";
        w.Command1->click();
        EXPECT_EQ(UserValue("ADMX intro"), "");
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    {
        ShowWarning w;
        w.RegKey = "ADMX intro";
        w.Check1->setChecked(true);
        w.Command1->click();
        EXPECT_EQ(UserValue("ADMX intro"), "No");
    }
    {
        // A plain warning: without its check box, OK only closes.
        ShowWarning w;
        w.RegKey = "Warn ADMX";
        w.Check1->setChecked(true);
        // The dialog is not shown in this test, so isVisible() would be false in every block. What
        // sets this one apart is that the check box was hidden explicitly, and then its tick does
        // not count.
        w.Check1->setVisible(false);
        w.Command1->click();
        EXPECT_EQ(UserValue("Warn ADMX"), "");
    }
}

TEST(WizardRequest, YesAsksForTheWizardAndOnlyTheLastButtonStopsThePrompt) {
    {
        // Yes asks for the wizard once the load is done; the prompt comes
        // again next time.
        WizardRequest w;
        EXPECT_EQ(w.windowTitle(), "Wizard Welcome");
        EXPECT_EQ(w.Label2->text(), "I am here to assist you in learning the features of Varnek");
        w.Command1->click();
        EXPECT_TRUE(ShowWizardAtStart);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(UserValue("Wizard"), "");
    }
    // The flag is a global that the first block has set. Without this reset the next two blocks
    // could not show that their buttons leave it alone.
    ShowWizardAtStart = false;
    {
        WizardRequest w;
        w.Command2->click();
        EXPECT_FALSE(ShowWizardAtStart);
        EXPECT_EQ(UserValue("Wizard"), "");
    }
    {
        WizardRequest w;
        w.Command3->click();
        EXPECT_FALSE(ShowWizardAtStart);
        // Of the three buttons, this one alone writes to the registry; the other two leave the
        // value missing, so the prompt returns.
        EXPECT_EQ(UserValue("Wizard"), "No");
    }
}

TEST(AboutFrm, NamesTheRunningEditionAndTheVersion) {
    const QString version =
        QString("Version: %1.%2.%3").arg(OLTRANE_VERSION_MAJOR).arg(OLTRANE_VERSION_MINOR).arg(OLTRANE_VERSION_PATCH);
    {
        AboutFrm about;
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.Label1->text(), "Varnek");
        EXPECT_EQ(about.Label2->text(), version);
        // Shown at its designed size, wide enough for its caption.
        about.show();
        // Lets Qt handle the events of showing the window before its size is read.
        QCoreApplication::processEvents();
        // The designed size is in twips and Qt's is in pixels, hence the factor.
        EXPECT_EQ(about.width() * TwipsPerPixel, AboutFrm::DesignedWidth);
        EXPECT_EQ(about.height() * TwipsPerPixel, AboutFrm::DesignedHeight);
    }
    SolvaneAutoMode = true;
    EXPECT_EQ(AboutFrm().Label1->text(), "Solvane");
    // SolvaneAutoMode is still true here, so this also shows that Quintal goes first when both are
    // set. Each check makes a new dialog to read the modes afresh.
    QuintalMode = true;
    EXPECT_EQ(AboutFrm().Label1->text(), "Quintal");
}

TEST(ShowWarning, HelpOpensTheGivenTopicOrItsOwn) {
    ShowWarning w;
    // No topic has been given yet, so the dialog falls back to its own, 1000.
    w.Helper->click();
    ASSERT_TRUE(ExistingHelpWindow());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 1000);
    EXPECT_TRUE(ExistingHelpWindow()->PageFound());
    w.locHelpContextID = 40;
    // The help window from the first click is still there, and the second click changes its topic.
    w.Helper->click();
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
    EXPECT_FALSE(w.isHidden() && w.result() == QDialog::Accepted);  // the warning stays open
}

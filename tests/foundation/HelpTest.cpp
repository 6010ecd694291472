/*
 * Exercises ShowHelp, whose second argument tells a direct request (false) from one raised by
 * activating a window (true). A direct request opens the help window or moves the open one, while
 * activation only moves a window that is already visible, and only while AutoHelp is on. The tests
 * read the outcome from the shared help window and from the prompts that the test UI records.
 */
#include "TestWorld.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>

namespace {
class Help : public testing::Test {
protected:
    // Dereferences the help window, so call it only after a direct request has created one; before
    // that ExistingHelpWindow() is null.
    static QString Shown() { return ExistingHelpWindow()->Browser()->toPlainText(); }
};
}  // namespace

TEST_F(Help, HelpButtonOpensTheHelpWindowAtTheTopic) {
    QWidget owner;
    owner.setObjectName(QStringLiteral("StartUp"));
    owner.show();
    HelpOwnerForm = &owner;
    ShowHelp(40, false);
    EXPECT_EQ(HelpFilePath, ProgramFolder() + QStringLiteral("\\help"));
    // Asserted rather than expected, because the lines below dereference the window.
    ASSERT_TRUE(HelpWindowVisible());
    HelpWindow* help = ExistingHelpWindow();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Oltrane Help"));
    EXPECT_EQ(help->Topic(), 40);
    EXPECT_TRUE(help->PageFound());
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("Auto Help"))) << Shown().toStdString();

    // One window: the next request moves it to the new topic.
    ShowHelp(50, false);
    EXPECT_EQ(ExistingHelpWindow(), help);
    EXPECT_TRUE(Shown().startsWith(QStringLiteral("Failed Registry Updates")));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Help, TopicZeroHasNoHelp) {
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("No Help is available for this screen"));
    ShowHelp(0, false);
    EXPECT_EQ(testworld::Ui().Prompts().at(0).style, vbOKOnly);
    EXPECT_FALSE(HelpWindowVisible());
    // From activation a topic of 0 says nothing, even with help open.
    AutoHelp = true;
    ShowHelp(40, false);
    ShowHelp(0, true);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
    // The single prompt is the one from the direct request at the start; the activation with topic
    // 0 added none.
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
}

TEST_F(Help, ActivationOnlyMovesAnOpenHelpWindow) {
    AutoHelp = true;
    ShowHelp(50, true);
    EXPECT_EQ(ExistingHelpWindow(), nullptr);

    ShowHelp(40, false);
    ShowHelp(50, true);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 50);

    // Without Auto Help activation leaves the help window alone.
    AutoHelp = false;
    ShowHelp(40, true);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 50);

    // A closed help window is not reopened by activation.
    AutoHelp = true;
    ExistingHelpWindow()->close();
    ShowHelp(40, true);
    EXPECT_FALSE(HelpWindowVisible());
    // Closing hides the window but keeps the object, so it can still be queried and holds its last
    // topic, 50 rather than 40.
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 50);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Help, TopicWithoutAPageSaysSoInTheWindow) {
    ShowHelp(9999, false);
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_FALSE(ExistingHelpWindow()->PageFound());
    EXPECT_TRUE(Shown().contains(QStringLiteral("No help is available for topic 9999")));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Help, MissingHelpFolderIsReportedOnceThenTheEntry) {
    SetProgramFolder(testworld::Root());
    const QString folder = ProgramFolder() + QStringLiteral("\\help");
    // Both requests find the folder missing, yet its message is queued only once; the other answer
    // is for the missing entry.
    testworld::Ui()
        .AnswerMsgBox(vbOK, QStringLiteral("Unable to locate help file '") + folder + QStringLiteral("'."))
        .AnswerMsgBox(vbOK, QStringLiteral("Unable to locate the requested Help entry. "));
    ShowHelp(40, false);
    EXPECT_EQ(HelpFilePath, folder);
    ShowHelp(40, false);
    EXPECT_FALSE(HelpWindowVisible());
}

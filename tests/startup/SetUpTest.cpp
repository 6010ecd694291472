// The settings screen, driven through its controls: options and their
// policy locks, and editing, validating and storing the domain list.
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "startup/SetUp.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"
#include "startup/StartupSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace {
const QString kProgramKeySetUpTest = "Software\\Morvit\\Varnek";
const QString kPolicyKey = "Software\\Policies\\Morvit\\Varnek";

// A missing value and an empty one both read as empty text here; UserValueExists tells them apart.
QString UserValueSetUpTest(const QString& name, const QString& key = kProgramKeySetUpTest) {
    return GetRegString(HKEY_CURRENT_USER, key, name, MayExist, IgnoreAccessDenied, true);
}
bool UserValueExists(const QString& name) {
    // The read is made for its side effect: it leaves its outcome in RegResult, where 0 means that
    // the value was found.
    UserValueSetUpTest(name);
    return RegResult == 0;
}
// Each domain has its own subkey under Domains, named by its DNS name and not by its short name.
QString DomainValue(const QString& dns, const QString& name) {
    return UserValueSetUpTest(name, kProgramKeySetUpTest + "\\Domains\\" + dns);
}

// UsedServer is left empty, so a server found there later was put in by validation.
DomainEntry Entry(const QString& domain, const QString& dns, const QString& server = QString()) {
    DomainEntry e;
    e.Domain = domain;
    e.DNSName = dns;
    e.Server = server;
    e.Valid = true;
    return e;
}

// Each row becomes short name, DNS name and preferred server joined by bars, so order and content
// are compared in one step.
QStringList RowTexts(const SetUp& s) {
    QStringList out;
    for (int i = 0; i < s.ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = s.ListView1->topLevelItem(i);
        out << it->text(0) + "|" + it->text(1) + "|" + it->text(2);
    }
    return out;
}

// k counts from 1, like the domains in DomainInfo, while the tree counts from 0. Changing the
// current item does not emit itemClicked, so the signal is sent by hand to complete what a real
// click does.
void ClickRow(SetUp& s, int k) {
    QTreeWidgetItem* item = s.ListView1->topLevelItem(k - 1);
    s.ListView1->setCurrentItem(item);
    Q_EMIT s.ListView1->itemClicked(item, 0);
}

class SetUpScreen : public testing::Test {
protected:
    // This method hides the settings class of the same name inside the fixture, which is why that
    // class is written ::SetUp here.
    void SetUp() override {
        DefaultLanguage = "en-US";
        ADMXDirectory = "C:\\Windows\\policydefinitions";
        // Replaces the domain controller lookup. A name listed in failing gets NonePassed;
        // otherwise a server already in UsedServer is kept, and an empty one becomes "dc1." plus
        // the DNS name, such as dc1.lab.example.com.
        DomainControllerResolver = [this](DomainEntry& e) {
            // Logged before the failure check, so validated lists every domain asked about, in
            // order, including the one that fails.
            validated << e.DNSName;
            if (failing.contains(e.DNSName)) return DcResolution::NonePassed;
            e.UsedServer = e.UsedServer.isEmpty() ? "dc1." + e.DNSName : e.UsedServer;
            return DcResolution::Resolved;
        };
    }
    // The controls are filled from the globals, so a test sets those first. The window is shown
    // without a modal loop, which lets the test go on and drive the controls. A further call
    // replaces the earlier window.
    void Open() {
        screen = std::make_unique<::SetUp>();
        screen->show();
    }
    QStringList validated;
    QStringList failing;
    std::unique_ptr<::SetUp> screen;
};
}  // namespace

TEST_F(SetUpScreen, PolicyValuesWinAreLockedAndShowGreyed) {
    // The presence of a policy value makes the lock, whatever its text; as the text is not "Yes",
    // the option itself is off.
    SetRegString(HKEY_CURRENT_USER, kPolicyKey, "Ignore ADMX", "", MayExist);  // empty, still a lock
    SetRegString(HKEY_CURRENT_USER, kPolicyKey, "Default ADML Directory", "fr-FR", MayExist);
    SetRegString(HKEY_CURRENT_USER, kPolicyKey, "Show All ADMX", "Yes", MayExist);
    SetRegString(HKEY_CURRENT_USER, kProgramKeySetUpTest, "Default ADML Directory", "de-DE", MayExist);
    SetRegString(HKEY_CURRENT_USER, kProgramKeySetUpTest, "Ignore ADMX", "Yes", MayExist);
    SetRegString(HKEY_CURRENT_USER, kProgramKeySetUpTest, "Prompt ADM Changes", "Yes", MayExist);
    SetRegString(HKEY_CURRENT_USER, kProgramKeySetUpTest, "Explain As Comments", "yes", MayExist);
    // Has to follow all the registry writes above, since it copies the values and their locks into
    // the globals that the window reads.
    ReadStartupSettings();
    EXPECT_EQ(DefaultLanguage, "fr-FR");
    EXPECT_TRUE(DefaultLanguageLocked);
    EXPECT_FALSE(IgnoreADMX);  // the policy's empty value wins over the user's "Yes"
    EXPECT_TRUE(IgnoreADMXLocked);
    EXPECT_TRUE(ShowAllADMX);
    EXPECT_TRUE(PromptADMChanges);
    EXPECT_FALSE(PromptADMChangesLocked);
    EXPECT_FALSE(ExplainAsComments);  // only "Yes" switches a flag on

    Open();
    EXPECT_FALSE(screen->Check_IgnoreADMX->isEnabled());
    EXPECT_FALSE(screen->Check_IgnoreADMX->isChecked());
    EXPECT_FALSE(screen->admlDirText->isEnabled());
    EXPECT_FALSE(screen->Label5->isEnabled());
    EXPECT_EQ(screen->admlDirText->text(), "fr-FR");
    EXPECT_FALSE(screen->ShowAllADMXCheck->isEnabled());
    EXPECT_TRUE(screen->ShowAllADMXCheck->isChecked());
    EXPECT_TRUE(screen->ADMXPlusCheck->isEnabled());  // never locked
    EXPECT_TRUE(screen->ADMXDirText->isEnabled());
    EXPECT_TRUE(screen->Check_PromptADMChanges->isEnabled());
    EXPECT_TRUE(screen->Check_PromptADMChanges->isChecked());
    EXPECT_FALSE(screen->Check_ExplainAsComments->isChecked());

    // Setting text or a tick from code works on disabled controls too. The boxes therefore differ
    // from the policy when OK is clicked, and only the lock check can keep these values from being
    // written.
    screen->admlDirText->setText("it-IT");
    screen->ShowAllADMXCheck->setChecked(false);
    screen->Check_ExplainAsComments->setChecked(true);
    screen->Command1->click();
    EXPECT_EQ(screen->result(), QDialog::Accepted);
    // Locked: nothing written, the globals keep the policy's values.
    EXPECT_EQ(UserValueSetUpTest("Default ADML Directory"), "de-DE");
    EXPECT_EQ(DefaultLanguage, "fr-FR");
    // Show All ADMX had no user value before, so OK must not create one for a locked option.
    EXPECT_FALSE(UserValueExists("Show All ADMX"));
    EXPECT_TRUE(ShowAllADMX);
    EXPECT_EQ(UserValueSetUpTest("Ignore ADMX"), "Yes");
    // Unlocked: written as the boxes show them.
    EXPECT_EQ(UserValueSetUpTest("Explain As Comments"), "Yes");
    EXPECT_TRUE(ExplainAsComments);
    EXPECT_EQ(UserValueSetUpTest("Prompt ADM Changes"), "Yes");
    // Options that are off are written as "No" rather than left out.
    EXPECT_EQ(UserValueSetUpTest("Auto Help"), "No");
    EXPECT_EQ(UserValueSetUpTest("Qword MultiLine Support"), "No");
    EXPECT_EQ(UserValueSetUpTest("ADMX Directory"), "");  // unchanged: not written
    // No list edits: nothing validated or stored, the list did not change.
    EXPECT_TRUE(validated.isEmpty());
    // Domains are validated and stored only after an edit of the list, so an OK that changes
    // options alone contacts no domain.
    EXPECT_FALSE(HasSubKeys(HKEY_CURRENT_USER, kProgramKeySetUpTest + "\\Domains"));
    EXPECT_FALSE(DomainsChanged);
}

TEST_F(SetUpScreen, IgnoreAdmxGreysTheFrameAndUntickingKeepsLockedBoxesGrey) {
    // Only the lock flag is set, without any policy value, since the window looks at the flag.
    ADMXDirectoryLocked = true;
    Open();
    screen->Check_IgnoreADMX->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{screen->ADMXFrame, screen->admlDirText, screen->ADMXDirText,
                                                      screen->ShowAllADMXCheck, screen->ADMXPlusCheck})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // Unticking must not simply enable everything: ADMXDirText and its label Label3 stay grey
    // through the lock, while the unlocked boxes come back.
    screen->Check_IgnoreADMX->setChecked(false);
    EXPECT_TRUE(screen->ADMXFrame->isEnabled());
    EXPECT_TRUE(screen->admlDirText->isEnabled());
    EXPECT_FALSE(screen->ADMXDirText->isEnabled());
    EXPECT_FALSE(screen->Label3->isEnabled());
    EXPECT_TRUE(screen->ADMXPlusCheck->isEnabled());
}

TEST_F(SetUpScreen, TickingQwordSupportWarnsButTheOpeningDoesNot) {
    // Set before opening, so the box gets its tick while the window is being filled and not from
    // the user.
    QwordMultiLineSupport = true;
    Open();  // ticked by the opening: no warning
    EXPECT_TRUE(screen->ADMXPlusCheck->isChecked());
    screen->ADMXPlusCheck->setChecked(false);  // unticking shows nothing
    QStringList lines;
    // Both start as the opposite of what is expected, so they pass only if the handler really ran.
    bool checkHidden = false, helpHidden = true;
    // The answer is queued before the tick, because the warning opens modally inside setChecked
    // and the call returns only after it has closed.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* w = static_cast<ShowWarning*>(d);
            // The texts are read while the warning is open; the checks follow once it has closed.
            lines = {w->Warning1->text(), w->Warning2->text(), w->Warning3->text()};
            checkHidden = w->Check1->isHidden();
            helpHidden = w->Helper->isHidden();
            w->Command1_Click();
            return 1;
        },
        "ShowWarning");
    screen->ADMXPlusCheck->setChecked(true);
    EXPECT_EQ(lines[0], "Use of QWORD's and Multi line text is only supported on Windows 7 and Windows server 2008. ");
    EXPECT_EQ(lines[2], " ");
    EXPECT_TRUE(checkHidden);
    EXPECT_FALSE(helpHidden);
    // The warning only informs: closing it leaves the box ticked.
    EXPECT_TRUE(screen->ADMXPlusCheck->isChecked());
}

TEST_F(SetUpScreen, AddsDeletesAndReordersDomainsAndStoresThem) {
    // The vector starts with one empty slot because domains count from 1.
    std::vector<DomainEntry> stored(1);
    stored.push_back(Entry("corp", "corp.example.com", "dc9.corp.example.com"));
    stored.push_back(Entry("lab", "lab.example.com"));
    // The list goes into the registry as well as into DomainInfo, so that corp has a subkey to be
    // marked unused when it is removed below.
    StoreDomainList(stored);
    DomainInfo = stored;
    Open();
    EXPECT_EQ(RowTexts(*screen), QStringList({"corp|corp.example.com|dc9.corp.example.com", "lab|lab.example.com|"}));
    // Opening selects row 1, so the boxes show corp and Up is off. With two rows, Down and Delete
    // are on.
    EXPECT_EQ(screen->DNSText->text(), "corp.example.com");
    EXPECT_FALSE(screen->Up->isEnabled());
    EXPECT_TRUE(screen->Down->isEnabled());
    EXPECT_TRUE(screen->DelCmd->isEnabled());

    screen->Command3->click();  // Add New
    EXPECT_EQ(RowTexts(*screen).last(), "aaa|aaa.bbb.ccc|");
    // A new row starts with sample text that is already selected, so typing replaces it.
    EXPECT_EQ(screen->DNSText->selectedText(), "aaa.bbb.ccc");
    EXPECT_FALSE(screen->Down->isEnabled());
    // Each change in the boxes goes straight into the current row, with no separate step to accept
    // it.
    screen->DNSText->setText("new.example.org");  // the first label becomes the short name
    EXPECT_EQ(screen->DomainTxt->text(), "new");
    screen->ServerText->setText("dcx");
    EXPECT_EQ(RowTexts(*screen).last(), "new|new.example.org|dcx");

    screen->Up->click();  // the moved row stays the one the boxes change
    // Changed right after the move: "dcy" must land on the moved row, now row 2, and not on lab,
    // which took its old place.
    screen->ServerText->setText("dcy");
    EXPECT_EQ(RowTexts(*screen), QStringList({"corp|corp.example.com|dc9.corp.example.com", "new|new.example.org|dcy",
                                              "lab|lab.example.com|"}));
    EXPECT_TRUE(screen->Up->isEnabled());
    EXPECT_TRUE(screen->Down->isEnabled());

    ClickRow(*screen, 1);
    screen->DelCmd->click();  // deleting row 1 makes the new row 1 current
    EXPECT_EQ(screen->DNSText->text(), "new.example.org");
    // The rows are new, lab at this point, so moving row 1 down gives lab, new, the order that is
    // validated and stored.
    screen->Down->click();
    EXPECT_EQ(RowTexts(*screen), QStringList({"lab|lab.example.com|", "new|new.example.org|dcy"}));

    screen->Command1->click();
    EXPECT_EQ(screen->result(), QDialog::Accepted);
    EXPECT_EQ(validated, QStringList({"lab.example.com", "new.example.org"}));
    EXPECT_TRUE(DomainsChanged);
    // Slot 0 plus the two remaining domains.
    ASSERT_EQ(DomainInfo.size(), 3u);
    EXPECT_EQ(DomainInfo[1].DNSName, "lab.example.com");
    EXPECT_EQ(DomainInfo[2].UsedServer, "dcy");  // the typed preferred server is tried first
    EXPECT_EQ(DomainValue("lab.example.com", "Used"), "True");
    // The order counts from 1 and is stored with a leading blank, so the comparison needs " 1".
    EXPECT_EQ(DomainValue("lab.example.com", "Order"), " 1");
    EXPECT_EQ(DomainValue("lab.example.com", "Domain"), "lab");
    // Server holds just what was typed. The resolver filled UsedServer for lab, but that result is
    // not stored as its preferred server.
    EXPECT_EQ(DomainValue("lab.example.com", "Server"), "");
    EXPECT_EQ(DomainValue("new.example.org", "Used"), "True");
    EXPECT_EQ(DomainValue("new.example.org", "Order"), " 2");
    EXPECT_EQ(DomainValue("new.example.org", "Server"), "dcy");
    EXPECT_EQ(DomainValue("new.example.org", "Domain"), "new");
    // A removed domain keeps its subkey, unused.
    EXPECT_EQ(DomainValue("corp.example.com", "Used"), "No");
    // Only Used changes for a removed domain; its other values stay in the subkey.
    EXPECT_EQ(DomainValue("corp.example.com", "Server"), "dc9.corp.example.com");
}

TEST_F(SetUpScreen, ARowChosenWithTheArrowKeysIsTheOneTheBoxesEdit) {
    DomainInfo = {DomainEntry{}, Entry("corp", "corp.example.com", "dc1"), Entry("lab", "lab.example.com"),
                  Entry("test", "test.example.com")};
    Open();
    // A widget gets the keyboard focus only in the active window, so without this the hasFocus
    // check below would fail.
    QApplication::setActiveWindow(screen.get());
    screen->ListView1->setFocus();
    ASSERT_TRUE(screen->ListView1->hasFocus());
    // The opening selects row 1, so two presses of Down reach row 3, the last, where Up is on and
    // Down is off.
    QTest::keyClick(screen->ListView1, Qt::Key_Down);
    QTest::keyClick(screen->ListView1, Qt::Key_Down);  // the focus stays in the list
    EXPECT_EQ(screen->DNSText->text(), "test.example.com");
    EXPECT_EQ(screen->DomainTxt->text(), "test");
    EXPECT_TRUE(screen->Up->isEnabled());
    EXPECT_FALSE(screen->Down->isEnabled());
    EXPECT_FALSE(screen->ListChanged);  // filling the boxes is no edit
    screen->ServerText->setText("dc7");
    EXPECT_EQ(RowTexts(*screen),
              QStringList({"corp|corp.example.com|dc1", "lab|lab.example.com|", "test|test.example.com|dc7"}));
    // Back to row 2, lab, without a click, so the Up button has to take its row from the list's
    // current item.
    QTest::keyClick(screen->ListView1, Qt::Key_Up);
    EXPECT_EQ(screen->DNSText->text(), "lab.example.com");
    screen->Up->click();  // moves the row the keyboard chose
    EXPECT_EQ(RowTexts(*screen),
              QStringList({"lab|lab.example.com|", "corp|corp.example.com|dc1", "test|test.example.com|dc7"}));
    EXPECT_EQ(screen->DNSText->text(), "lab.example.com");
    EXPECT_FALSE(screen->Up->isEnabled());
}

TEST_F(SetUpScreen, ListButtonsFollowTheRows) {
    Open();  // no domain: the boxes change nothing
    EXPECT_EQ(screen->ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(screen->Up->isEnabled());
    EXPECT_FALSE(screen->Down->isEnabled());
    // With no current row the text has nowhere to go, so the list doesn't count as changed.
    screen->DomainTxt->setText("x");
    EXPECT_FALSE(screen->ListChanged);
    testworld::Ui().AnswerMsgBox(vbOK, "You must keep at least one entry");
    // click() does nothing on a disabled button, so it is enabled by hand to reach the check
    // behind it, which shows the message and greys the button again.
    screen->DelCmd->setEnabled(true);
    screen->DelCmd->click();
    EXPECT_FALSE(screen->DelCmd->isEnabled());

    screen->Command3->click();  // the first row; alone, it cannot be deleted or moved
    EXPECT_EQ(screen->ListView1->topLevelItemCount(), 1);
    EXPECT_FALSE(screen->DelCmd->isEnabled());
    EXPECT_FALSE(screen->Up->isEnabled());
    EXPECT_FALSE(screen->Down->isEnabled());
    // A second row makes deleting possible, as one entry has to remain.
    screen->Command3->click();
    EXPECT_TRUE(screen->DelCmd->isEnabled());
    // The row just added is the current one, so this names row 2, and the same step below names
    // row 3.
    screen->DNSText->setText("b.example.com");
    screen->Command3->click();
    screen->DNSText->setText("c.example.com");
    // Deleting the last of three makes row 2 current.
    screen->DelCmd->click();
    EXPECT_EQ(screen->DNSText->text(), "b.example.com");
    EXPECT_FALSE(screen->Down->isEnabled());
    screen->DelCmd->click();
    EXPECT_FALSE(screen->DelCmd->isEnabled());
    // What is left is the first row added, which was never edited and still has its sample text.
    EXPECT_EQ(RowTexts(*screen), QStringList{"aaa|aaa.bbb.ccc|"});
}

TEST_F(SetUpScreen, AFailingDomainStopsOkAndWritesNothingThenIsRefusedByName) {
    DomainInfo = {DomainEntry{}, Entry("corp", "corp.example.com"), Entry("lab", "lab.example.com"),
                  Entry("test", "test.example.com")};
    // A copy from before the edits, to compare with once the window is cancelled.
    const std::vector<DomainEntry> before = DomainInfo;
    failing << "lab.example.com";
    Open();
    ClickRow(*screen, 3);
    // This edit marks the list as changed; without it OK would skip validation and accept.
    screen->ServerText->setText("dc2");
    // An unrelated option is changed too, to show that a failed validation keeps options from
    // being written as well.
    screen->Check_PromptADMChanges->setChecked(true);
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate a Domain controller in domain 'lab'");
    screen->Command1->click();
    EXPECT_NE(screen->result(), QDialog::Accepted);
    EXPECT_TRUE(screen->isVisible());
    // Validation goes in row order and ends at the first failure, so test.example.com is never
    // asked about.
    EXPECT_EQ(validated, QStringList({"corp.example.com", "lab.example.com"}));
    EXPECT_FALSE(UserValueExists("Prompt ADM Changes"));
    EXPECT_FALSE(HasSubKeys(HKEY_CURRENT_USER, kProgramKeySetUpTest + "\\Domains"));
    EXPECT_FALSE(DomainsChanged);

    // Pressing OK again: the failed domain is refused, and the user is told which.
    failing.clear();
    testworld::Ui().AnswerMsgBox(vbOK, "The domain 'lab' could not be reached earlier in this run");
    screen->Command1->click();
    EXPECT_TRUE(screen->isVisible());

    screen->Command4->click();  // Cancel
    EXPECT_EQ(screen->result(), QDialog::Rejected);
    ASSERT_EQ(DomainInfo.size(), before.size());
    // Starts at 1 because slot 0 holds no domain.
    for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(DomainInfo[i].DNSName, before[i].DNSName);
    EXPECT_FALSE(UserValueExists("Prompt ADM Changes"));
}

TEST_F(SetUpScreen, TwoRowsWithOneDnsNameAreRefusedAtOkNamingIt) {
    DomainInfo = {DomainEntry{}, Entry("corp", "corp.example.com")};
    Open();
    screen->Command3->click();
    // Differs from row 1 in letter case only, which counts as the same DNS name; the message
    // quotes the spelling of the later row.
    screen->DNSText->setText("CORP.example.com");
    testworld::Ui().AnswerMsgBox(vbOK, "The DNS name 'CORP.example.com' is listed more than once");
    screen->Command1->click();
    EXPECT_TRUE(screen->isVisible());
    // Duplicates are looked for before any domain is validated, so a refused list costs no lookup.
    EXPECT_TRUE(validated.isEmpty());
    EXPECT_FALSE(HasSubKeys(HKEY_CURRENT_USER, kProgramKeySetUpTest + "\\Domains"));
    // An accepted OK writes this option even when it is off, so its absence shows that no option
    // was stored.
    EXPECT_FALSE(UserValueExists("Qword MultiLine Support"));

    // Emptying the DNS name empties the short name as well, since that follows the first label;
    // hence the '' in the message.
    screen->DNSText->setText("");
    testworld::Ui().AnswerMsgBox(vbOK, "The domain '' has no DNS name");
    screen->Command1->click();
    EXPECT_TRUE(validated.isEmpty());
}

TEST_F(SetUpScreen, AdmxDirectoryIsWrittenOnlyWhenChangedAndWaitsForARestartWhenInUse) {
    Open();
    // The text is compared with ADMXDirectory ignoring case, so this does not count as a change
    // and nothing is written.
    screen->ADMXDirText->setText("c:\\WINDOWS\\PolicyDefinitions");  // letter case only
    screen->Command1->click();
    EXPECT_FALSE(UserValueExists("ADMX Directory"));

    // With a catalogue already loaded from the old directory, the new one goes into the registry
    // only, and ADMXDirectory keeps its value for the rest of the run.
    StartupCalls.AdmxDirectoryCatalogueLoaded = [] { return true; };
    Open();
    screen->ADMXDirText->setText("D:\\Admx");
    testworld::Ui().AnswerMsgBox(vbOK, "You must restart the program for the changed ADMX directory to take effect");
    screen->Command1->click();
    EXPECT_EQ(UserValueSetUpTest("ADMX Directory"), "D:\\Admx");
    EXPECT_EQ(ADMXDirectory, "C:\\Windows\\policydefinitions");

    // With no catalogue loaded, the new directory takes effect at once and no message is shown.
    StartupCalls.AdmxDirectoryCatalogueLoaded = [] { return false; };
    Open();
    screen->ADMXDirText->setText("E:\\Admx");
    screen->Command1->click();
    EXPECT_EQ(ADMXDirectory, "E:\\Admx");
}

TEST_F(SetUpScreen, AutoHelpIsWrittenWhenSwitchedOnAndLeftAloneWhileOn) {
    Open();
    screen->Command2->click();  // Help: the window's own topic
    ASSERT_TRUE(ExistingHelpWindow());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 20);
    EXPECT_TRUE(ExistingHelpWindow()->PageFound());
    screen->Check_AutoHelp->setChecked(true);
    screen->Command1->click();
    EXPECT_EQ(UserValueSetUpTest("Auto Help"), "Yes");
    EXPECT_TRUE(AutoHelp);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);  // switched on: help opens at once
    // A marker in place of "Yes": any write by OK would replace it. The box is still ticked on
    // opening because it follows the AutoHelp global and not this text.
    SetRegString(HKEY_CURRENT_USER, kProgramKeySetUpTest, "Auto Help", "kept", MayExist);
    Open();
    EXPECT_TRUE(screen->Check_AutoHelp->isChecked());
    screen->Command1->click();
    EXPECT_EQ(UserValueSetUpTest("Auto Help"), "kept");
}

TEST_F(SetUpScreen, HelpFromTheModalScreenOpensAboveIt) {
    Open();
    // Qt applies a changed modality only when a window is shown, hence the hide and show that
    // follow.
    screen->setWindowModality(Qt::ApplicationModal);
    screen->hide();
    screen->show();  // modal from here on, as ShowModal shows it
    ASSERT_EQ(QGuiApplication::modalWindow(), screen->windowHandle());
    QTest::mouseClick(screen->Command2, Qt::LeftButton);
    HelpWindow* help = ExistingHelpWindow();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(help->Topic(), 20);
    // Not blocked by the dialog and kept above it by the window system.
    EXPECT_TRUE(screen->windowHandle()->isAncestorOf(help->windowHandle(), QWindow::IncludeTransients));
}

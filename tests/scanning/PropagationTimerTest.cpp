// The propagation timer against the test domain controller and a second
// controller name that answers with DC1's directory and a SYSVOL of its own,
// with an injected clock and the window's own rescan timer fired by hand;
// and the replication check listing each test domain's controllers.
#include "scanning/CheckPropTime.h"
#include "scanning/CheckSynch.h"
#include "scanning/ScannerAnswers.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchGrid.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "platform/Ui.h"

#include "TestDomain.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Times how long a policy's versions take to agree on all controllers, first through the plain
// functions for elapsed time and gpt.ini text, then through the CheckPropTime window. The live
// tests are skipped without a test domain controller. Their fixture fills the shared tables
// DomainInfo, GPOs and SynchGrids and replaces SynchClock; a test then calls Form_Load, chooses
// the originating server and presses ScanNow. Later passes come from emitting the timer's signal
// after moving the clock or rewriting the second controller's gpt.ini. Result rows are compared
// whole, as lists of their column texts.
QStringList RowTexts(QTreeWidget* list, int row) {
    QStringList t;
    for (int c = 0; c < list->columnCount(); ++c) t << list->topLevelItem(row)->text(c);
    return t;
}

// Fills the three names by which the domain with this number is known; the other fields keep their
// defaults.
DomainEntry TestDomainEntry(int dc) {
    DomainEntry e;
    e.Domain = testdomain::NetbiosDomain(dc);
    e.DNSName = testdomain::DnsDomain(dc);
    e.DomainStructure = testdomain::BaseDn(dc);
    return e;
}

}  // namespace

TEST(PropagationTimerParts, ElapsedTimesCountEveryHour) {
    // Hours run on past 24: 27 * 3600 + 190 seconds is 27 hours, 3 minutes and 10 seconds. 3723 is
    // 3600 + 120 + 3.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},
                 {59, "00:00:59"},
                 {3723, "01:02:03"},
                 {27 * 3600 + 190, "27:03:10"},
                 {100 * 3600, "100:00:00"}};
    // ElapsedText takes days, like the clock, so the seconds are divided by 86400. Many such
    // fractions have no exact binary value, and the text must still show the whole second.
    for (const auto& c : cases) EXPECT_EQ(ElapsedText(c.seconds / 86400), c.text) << c.seconds;
}

TEST(PropagationTimerParts, TheVersionIsTheGeneralSectionsVersionWhereverItStands) {
    // Section and key names match in either case and blanks around "=" are dropped. A Version in
    // another section does not count, even when a General section follows without one.
    const struct {
        const char* ini;
        bool has;
        const char* version;
    } cases[] = {{"[General]\r\nVersion=65537\r\ndisplayName=New\r\n", true, "65537"},
                 {"[General]\r\ndisplayName=New Group Policy Object\r\nVersion=131074\r\n", true, "131074"},
                 {"[general]\r\nVERSION = 7\r\n", true, "7"},
                 {"[Other]\r\nVersion=3\r\n[General]\r\ndisplayName=x\r\n", false, ""},
                 {"", false, ""}};
    for (const auto& c : cases) {
        const GptIniGeneral g = ParseGptIniGeneral(QString::fromLatin1(c.ini));
        EXPECT_EQ(g.HasVersion, c.has) << c.ini;
        EXPECT_EQ(g.Version, c.version) << c.ini;
    }
}

TEST(PropagationTimerParts, WithoutADomainThereIsNothingToTime) {
    // Entry 0 is a placeholder and domains start at index 1, so a table of one entry means no
    // domain.
    DomainInfo.assign(1, DomainEntry());
    testworld::Ui().AnswerMsgBox(vbOK, "There are no domains to scan");
    CheckPropTime w;
    EXPECT_FALSE(w.Form_Load());
    // Shows that the message really came up; the false from Form_Load alone would not.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

class LivePropagationTimer : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, so
        // UnloadCheckSynch is then called with no window opened.
        if (!testdomain::Available()) GTEST_SKIP() << "no test domain controller runs";
        testdomain::Install();
        DomainInfo.assign(1, DomainEntry());
        DomainInfo.push_back(TestDomainEntry(1));
        guid = testdomain::Value(QStringLiteral("GPO_RESEARCH")).toUpper();
        ASSERT_FALSE(guid.isEmpty());
        // Entry 0 is again a placeholder. The two policies share one GUID and differ in their
        // domain, so a list filtered by GUID alone would show both.
        GPOs.resize(3);
        GPOs[1].name = "Research Policy";
        GPOs[1].GUID = guid;
        GPOs[1].Domain = DomainInfo[1].Domain;
        GPOs[2].name = "Elsewhere";
        GPOs[2].GUID = guid;
        GPOs[2].Domain = "OTHER";
        FirstGPO[0] = 0;
        NumGPO[0] = 2;
        // A second controller name: DC1's directory, a SYSVOL of its own.
        QFile hosts(testworld::World() + "/hosts");
        ASSERT_TRUE(hosts.open(QIODevice::Append));
        // The same address and port as DC1, so directory queries to DCB get DC1's data, while the
        // machine added below has its own share files.
        hosts.write(QStringLiteral("DCB %1 %2\n").arg(testdomain::Address()).arg(testdomain::Port()).toUtf8());
        hosts.close();
        testworld::AddMachine("DCB");
        // The directory holds 65537 for this policy, so DCB starts with a SYSVOL that lags behind.
        WriteSecondGptIni("[General]\r\nVersion=1\r\n");
        // Reads the member at each call, so a test moves time by changing now.
        SynchClock = [this] { return now; };
        auto* check = static_cast<CheckSynch*>(CheckSynchWindow(true));
        ASSERT_TRUE(check);
        // The window lists the domain's own controllers; DCB is added by hand afterwards and must
        // be in the grid before CheckPropTime loads its server list from it.
        SynchRow row;
        row.Cells = {"DCB"};
        SynchGrids[1].Rows.push_back(row);
    }
    void TearDown() override { UnloadCheckSynch(); }

    void WriteSecondGptIni(const QByteArray& text) {
        // The path is kept in gptIni so that a test can also remove the file.
        gptIni = testworld::World() + "/machines/DCB/shares/sysvol/" + testdomain::DnsDomain() + "/Policies/" + guid +
                 "/gpt.ini";
        testworld::WriteFile(gptIni, text);
    }
    // An unknown name gives index -1 and an empty choice, which the ASSERT reports. The ASSERT
    // leaves only this helper; the calling test goes on.
    void Choose(CheckPropTime& w, const QString& server) {
        w.Server->setCurrentIndex(w.Server->findText(server));
        ASSERT_EQ(w.Server->currentText(), server);
    }

    QString guid, gptIni;
    // In days, as SynchClock returns them: one second is 1/86400.
    double now = 46000.25;
};

TEST_F(LivePropagationTimer, TimesEachSideUntilAllAgree) {
    // A controller that does not answer counts as neither missing nor late.
    SynchRow gone;
    gone.Cells = {"DCGONE"};
    SynchGrids[1].Rows.push_back(gone);
    CheckPropTime w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    EXPECT_EQ(w.windowTitle(), "Propagation Timer");
    ASSERT_EQ(w.GUID->count(), 1);  // only the chosen domain's GPOs
    EXPECT_EQ(w.GUID->currentText(), "Research Policy");
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 3);
    Choose(w, testdomain::DcName());
    QTest::mouseClick(w.ScanNow, Qt::LeftButton);
    EXPECT_EQ(RowTexts(w.ListView1, 0), (QStringList{"DC1", "Base", "Base", "", "", "", ""}));
    // The last four cells are version halves, the directory's pair and then SYSVOL's. 65537 is 1 *
    // 65536 + 1 and gives 1 and 1; Version=1 gives 0 and 1.
    EXPECT_EQ(RowTexts(w.ListView1, 1), (QStringList{"DCB", "", "Initially correct", "1", "1", "0", "1"}));
    EXPECT_EQ(RowTexts(w.ListView1, 2), (QStringList{"DCGONE", "Offline", "Offline", "", "", "", ""}));
    // Only DCB is missing, but the total of 3 includes the originating server and the offline one.
    EXPECT_EQ(w.windowTitle(), "Missing  1 out of  3 after 00:00:00");
    EXPECT_TRUE(w.Label3->isVisible());
    EXPECT_FALSE(w.GUID->isEnabled());
    EXPECT_TRUE(w.ScanNow->isEnabled());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 60000);

    // A minute on, still missing; then 27 hours on, the SYSVOL arrived, its
    // name before its version.
    now += 60.0 / 86400;
    // Runs a pass now instead of after 60 seconds. The signal is private to QTimer, so it is
    // called by name.
    QMetaObject::invokeMethod(w.Timer1, "timeout");
    EXPECT_EQ(w.windowTitle(), "Missing  1 out of  3 after 00:01:00");
    WriteSecondGptIni("[General]\r\ndisplayName=Research Policy\r\nVersion=65537\r\n");
    // Together with the minute before, 60 + 97200 + 130 = 97390 seconds, which is 27:03:10 in the
    // row below.
    now += (27 * 3600 + 130) / 86400.0;
    testworld::Ui().AnswerMsgBox(vbOK, "All Synchronised");
    QMetaObject::invokeMethod(w.Timer1, "timeout");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(RowTexts(w.ListView1, 1), (QStringList{"DCB", "27:03:10", "Initially correct", "1", "1", "1", "1"}));
    // The title is left from the last server looked at; the offline DCGONE below DCB does not
    // replace it.
    EXPECT_EQ(w.windowTitle(), "Checking DCB");
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_FALSE(w.ScanNow->isEnabled());
    EXPECT_FALSE(w.Label3->isVisible());
}

TEST_F(LivePropagationTimer, CancelStopsBeforeTheNextServerAndCloseWaitsForThePass) {
    CheckPropTime w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    Choose(w, testdomain::DcName());
    bool busyWhileQueued = false;
    // The ScanNow click returns only after the pass, so this is queued first and runs when the
    // pass handles events. Close is clicked before Cancel, while the window is still busy.
    QTimer::singleShot(0, &w, [&] {
        busyWhileQueued = w.Busy();
        EXPECT_TRUE(w.CanIt->isEnabled());
        QTest::mouseClick(w.CloseIt, Qt::LeftButton);
        QTest::mouseClick(w.CanIt, Qt::LeftButton);
    });
    QTest::mouseClick(w.ScanNow, Qt::LeftButton);
    EXPECT_TRUE(busyWhileQueued);
    EXPECT_TRUE(w.isVisible());  // the close came during the pass
    // The row is blank because the pass stopped before reaching DCB. Cancelling ends this pass
    // only; the timer stays on for the next one.
    EXPECT_EQ(RowTexts(w.ListView1, 1), (QStringList{"DCB", "", "", "", "", "", ""}));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_FALSE(w.CanIt->isEnabled());
    QTest::mouseClick(w.CloseIt, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(LivePropagationTimer, AnOriginThatCannotBeReadOrDisagreesIsRefused) {
    CheckPropTime w;
    ASSERT_TRUE(w.Form_Load());
    Choose(w, "DCB");
    // Without the file there is no SYSVOL version to compare with. The refusal must leave the
    // window as before: no timer and the policy still selectable.
    QFile::remove(gptIni);
    testworld::Ui().AnswerMsgBox(vbOK, "The versions of the policy cannot be read on DCB:\rSysvol: gpt.ini");
    QTest::mouseClick(w.ScanNow, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(w.GUID->isEnabled());
    EXPECT_FALSE(w.Busy());
    WriteSecondGptIni("[General]\r\nVersion=1\r\n");
    // Now both versions can be read but differ, 65537 against 1, so DCB cannot serve as the
    // reference.
    testworld::Ui().AnswerMsgBox(vbOK, "Settings are not synchronised on DCB\rActive Directory = 65537\rSysvol = 1");
    QTest::mouseClick(w.ScanNow, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST(LivePropagationTimerWizard, TheWizardsPromptComesOnceAfterOpening) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    DomainInfo.assign(1, DomainEntry());
    DomainInfo.push_back(TestDomainEntry(1));
    // Set before Form_Load, so that the window opens as it does under the wizard.
    TaskWizardRunning = true;
    CheckPropTime w;
    ASSERT_TRUE(w.Form_Load());
    testworld::Ui().AnswerMsgBox(vbOK, "Select the Domain, the Policy and the Originating Server, then press scan");
    // The prompt comes from the timer's first tick; a timer still running
    // after it would bring a second one.
    EXPECT_TRUE(QTest::qWaitFor([] { return testworld::Ui().AllAnswered(); }, 30000));
    EXPECT_FALSE(w.ProcessWizTime->isActive());
    UnloadCheckSynch();
}

TEST(LiveReplicationCheck, EachTabListsItsDomainsControllers) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    testdomain::InstallSecond();
    DomainInfo.assign(1, DomainEntry());
    DomainInfo.push_back(TestDomainEntry(1));
    DomainInfo.push_back(TestDomainEntry(2));
    auto* w = static_cast<CheckSynch*>(CheckSynchWindow(true));
    ASSERT_EQ(w->SSTab1->count(), 2);
    EXPECT_EQ(w->SSTab1->tabText(1), testdomain::NetbiosDomain(2));
    // Tabs count from 0 but the lists from 1, like DomainInfo: tab 0 belongs to ListView1[1].
    ASSERT_EQ(w->ListView1[1]->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1[1]->topLevelItem(0)->text(0), testdomain::DcName(1));
    ASSERT_EQ(w->ListView1[2]->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1[2]->topLevelItem(0)->text(0), testdomain::DcName(2));
    UnloadCheckSynch();
}

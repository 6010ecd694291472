// The workstation results against the test domain controller: the
// directory's computers added by "&Load All in AD" and "Load &Recent in AD",
// and the online list without Net.exe from the computers that answer a ping.
#include "TestDomain.h"
#include "WorkstationsFixture.h"

#include "app/Wiring.h"
#include "foundation/MyFileHandler.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "platform/Workers.h"
#include "scanning/EnumComputersProgress.h"
#include "scanning/GrpPol.h"
#include "scanning/Module1.h"
#include "startup/Navigation.h"

#include <QLabel>
#include <QListWidget>

namespace {

// Runs the workstation code against a real directory with a single domain, at index 1. Two tests
// call the loading routines directly; the other goes through the window's menu.
class LiveWorkstations : public WorkstationsTest {
protected:
    // The environment cache is reset after the test domain is installed, so that values read
    // earlier are not used. Two entries in DomainInfo are the placeholder at 0 and the one domain.
    void SetUp() override {
        WorkstationsTest::SetUp();
        testdomain::Install();
        ResetEnvCache();
        DomainInfo.resize(2);
        InstallScanningWiring();
        ShowProcessMonitor.Clear();
    }
    void TearDown() override { UnloadGrpPol(); }
    // Answers the progress window by running its enumeration.
    static void AnswerEnumeration(QString* label = nullptr) {
        // The form's load and timer steps are called by hand and in that order, so the enumeration
        // finishes without waiting for a real timer. The label is copied while the window still
        // exists.
        testworld::Ui().AnswerModal(
            [label](QDialog* d) {
                auto* p = qobject_cast<EnumComputersProgress*>(d);
                EXPECT_TRUE(p);
                if (!p) return 0;
                EXPECT_EQ(p->DomainStructure, testdomain::BaseDn());
                p->Form_Load();
                p->Timer1_Timer();
                if (label) *label = p->Label2->text();
                return 1;
            },
            "EnumComputersProgress");
    }
    // Starts at 1 because entry 0 is a placeholder. Names are put in upper case so that spelling
    // does not matter, and the stored order is kept, which the sorting check relies on.
    static QStringList DomainNames(short d) {
        QStringList out;
        for (size_t i = 1; i < Workstations.size(); ++i)
            if (Workstations[i].DomainIndex == d) out << Workstations[i].Name.toUpper();
        return out;
    }
};

}  // namespace

TEST_F(LiveWorkstations, LoadAllInsertsTheDomainsComputersInNameOrderOnce) {
    REQUIRE_TEST_DOMAIN();
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
    UseFixture("oltrane.test");
    InstallNetExe();
    ShowScreen(5);
    auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
    ASSERT_TRUE(w);
    const QStringList before = DomainNames(1);
    QString label;
    // The label is filled only when the menu entry below opens the window, so the variable must
    // live until then.
    AnswerEnumeration(&label);
    w->loadAll->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(label.endsWith(" computers found on '" + testdomain::BaseDn() + "' ")) << label.toStdString();
    const QStringList after = DomainNames(1);
    // A count of one, not mere presence: PC1 and PC10 were already loaded from the fixture and
    // must not be entered again.
    for (const QString& name : QStringList{"PC1", "PC10", "WS001", "WS002", "WS003", "DC1"})
        EXPECT_EQ(after.count(name), 1) << name.toStdString();
    for (const QString& name : before) EXPECT_TRUE(after.contains(name)) << name.toStdString();
    // The stored order itself must be sorted by text: PC1, PC10, WS001.
    QStringList sorted = after;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(after, sorted);
    // The new ones have no results: the unscanned list shows them.
    EXPECT_TRUE(w->Label2[1]->text().startsWith("Unscanned:"));
    bool listed = false;
    for (int r = 0; r < w->List1[1]->count(); ++r) listed = listed || w->List1[1]->item(r)->text() == "WS003";
    EXPECT_TRUE(listed);
    // A second run adds nothing.
    AnswerEnumeration();
    w->loadAll->trigger();
    EXPECT_EQ(DomainNames(1), after);
}

TEST_F(LiveWorkstations, LoadRecentTakesOnlyAccountsChangedWithinSixtyDays) {
    REQUIRE_TEST_DOMAIN();
    const double now = NowDateValue();
    // The clock is moved instead of the accounts. An account changed today is 59 days old in the
    // first round and is taken, and 61 days old in the second and is left out. The real age is
    // added to this, so WS001 must have been changed less than a day ago.
    for (const auto& [days, added] : {std::pair{59.0, true}, std::pair{61.0, false}}) {
        WorkstationClock = [now, days = days] { return now + days; };
        // Both rounds start from the placeholder alone, or WS001 from the first round would still
        // be there in the second.
        Workstations = {Workstation()};
        DomainScanFlags.assign(2, DomainScanFlag());
        ASSERT_TRUE(EnumerateComputers(testdomain::BaseDn(), nullptr));
        // False takes recent accounts only. The call with true below uses the same enumeration and
        // takes WS001 whatever its age.
        InsertDirectoryComputers(1, false);
        EXPECT_EQ(DomainNames(1).contains("WS001"), added) << days;
        InsertDirectoryComputers(1, true);
        EXPECT_TRUE(DomainNames(1).contains("WS001"));
    }
}

TEST_F(LiveWorkstations, WithoutNetExeTheComputersThatAnswerAPingAreOnline) {
    REQUIRE_TEST_DOMAIN();
    // The new lines are added to the file, because the controller's own entry has to stay.
    QByteArray hosts = testworld::ReadFile(testworld::World() + "/hosts");
    // One machine is entered by its full name and the other by its short one, so both forms are
    // tried.
    hosts += "PC1.oltrane.test 127.0.0.1\nWS001 127.0.0.1\n";
    testworld::WriteFile(testworld::World() + "/hosts", hosts);
    // Pinged on threads, and on a system that refuses threads, by the caller.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        WorkerThreadsRefused = refused;
        DomainScanFlags.assign(2, DomainScanFlag());
        LoadPCDATA();
        // The controller answers too (its name is in the hosts file); the
        // names that do not resolve are left out.
        const QStringList listed = Listed();
        for (const QString& name : QStringList{"OLTRANE:PC1*", "OLTRANE:WS001*", "OLTRANE:DC1*"})
            EXPECT_TRUE(listed.contains(name)) << name.toStdString();
        for (const QString& name : QStringList{"OLTRANE:WS002*", "OLTRANE:WS003*", "OLTRANE:PC10*"})
            EXPECT_FALSE(listed.contains(name)) << name.toStdString();
        // The fake Net.exe would have left its arguments in this file.
        EXPECT_FALSE(QFile::exists(testworld::Root() + "/net-args.txt"));
        const QString online = QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/Online.TXT"));
        EXPECT_TRUE(online.startsWith("[OLTRANE \r\n")) << online.toStdString();
    }
}

// The propagation timer as the wizard opens it on the test domain: it times
// by itself, and its one prompt comes once.
#include "WizardFixture.h"

#include "TestDomain.h"
#include "acquisition/DomainInfo.h"
#include "platform/Paths.h"
#include "runstate/TaskWizardState.h"
#include "scanning/CheckPropTime.h"
#include "scanning/CheckSynch.h"
#include "startup/Navigation.h"

#include <QTimer>

using namespace wiztest;

namespace {

TEST(LiveWizard, SingleReplCheckOpensTheTimerWhosePromptComesOnce) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    DomainInfo.assign(1, DomainEntry());
    DomainEntry e;
    e.Domain = testdomain::NetbiosDomain(1);
    e.DNSName = testdomain::DnsDomain(1);
    e.DomainStructure = testdomain::BaseDn(1);
    DomainInfo.push_back(e);
    SetProgramFolder(testpaths::BinDir());
    Wizard* w = OpenWizard();
    auto& ui = testworld::Ui();
    bool timed = false;
    ui.AnswerModal(
        [&ui, &timed](QDialog* d) {
            auto* timer = static_cast<CheckPropTime*>(d);
            EXPECT_TRUE(CheckSynchLoaded);
            timed = timer->ProcessWizTime->isActive();
            ui.AnswerMsgBox(vbOK, "Select the Domain, the Policy and the Originating Server, then press scan");
            // The prompt comes from the timer's first tick; a timer still
            // running after it would bring a second one.
            EXPECT_TRUE(QTest::qWaitFor([&ui] { return ui.AllAnswered(); }, 30000));
            EXPECT_FALSE(timer->ProcessWizTime->isActive());
            return 0;
        },
        "CheckPropTime");
    DoIt(w, "Single Repl Check");
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(timed);
    EXPECT_FALSE(CheckSynchLoaded);
    EXPECT_FALSE(TaskWizardRunning);
    delete w;
}

}  // namespace

// "Do It For me" over the analysis screens on the shipped sample, outside a
// domain: every action key reaches its action, whatever its letter case, and
// the running flag is down after each.
#include "WizardFixture.h"

#include "../viewer/StartOnSample.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/LinkDiag.h"
#include "runstate/TaskWizardState.h"
#include "startup/Navigation.h"
#include "viewer/VarnekFrm.h"

#include <QLineEdit>

using namespace wiztest;

namespace {

const QString kNoDomain = "This feature is only available if you are connected to a Windows 2000, 2003 or 2008 domain";

QStringList PromptsSeen() {
    QStringList seen;
    for (const auto& p : testworld::Ui().Prompts()) seen << p.kind + ": " + p.text.left(60);
    return seen;
}

// The first prompt each action raises on the sample outside a domain; an
// empty one: the action shows its screen without asking anything.
struct ActionCase {
    const char* key;
    const char* firstPrompt;
};
const ActionCase kCases[] = {
    {"Show Print", "MsgBox: I will export the GPO Descriptions"},
    {"Auto Help", "Modal: SetUp"},
    {"Add Domains", nullptr},
    {"Repl Check", nullptr},
    {"Single Repl Check", nullptr},
    {"Scan single workstation", nullptr},
    {"Scan all", nullptr},
    {"Show wrong", nullptr},
    {"Policy Summary", nullptr},
    {"Link Overview", ""},
    {"All Links", "Modal: ViewAllListFrm"},
    {"Security Links", "Modal: ViewListFrm"},
    {"OU Properties", "Modal: OUInfo"},
    {"GPO Properties", "Modal: PolInfo"},
    {"Policy", ""},
    {"Policy Search", "InputBox: Enter a search string"},
    {"Policy Subset", "MsgBox: I will display the first two policies"},
    {"Save Policies", "Modal: SelDir"},
    {"View Via ADM", "MsgBox: Sorry... The policies that are loaded do not contain an ADM entry"},
    {"Compare Policies", ""},
    {"Compare 2 Policies", "MsgBox: Comparing the first and second policies"},
    {"Resultant Settings", ""},
    {"RPS Selections", "Modal: RPS_Select"},
    {"Policy Order", "Modal: RPSGPOsUsed"},
    // The template editor's actions: Add Existing ADM File asks for the file;
    // the sample has no ADMX folder; its first policy set with template
    // settings is loaded, and the audit then lists its keys; the template
    // wizard opens on its first step.
    {"View Template", "Open: "},
    {"View ADMX Template",
     "MsgBox: No ADMX Files were located in 'C:\\Windows\\policydefinitions'\r\rYou can change the location of the "
     "ADMX files via Setup"},
    {"View Active Template", "MsgBox: Loading ADM Templates for 'Finance Desktop'"},
    {"Audit Template", "Modal: ViewRegKeysFrm"},
    // The template editor still holds the active template of the row before.
    {"Template Wizard",
     "MsgBox: The Template Wizard starts with an empty tree: the loaded templates are removed from the tree "
     "(changes can be saved first).\r\rDo you wish to continue?"},
};

QString FirstPrompt() {
    const auto& prompts = testworld::Ui().Prompts();
    return prompts.empty() ? QString() : prompts.front().kind + ": " + prompts.front().text;
}

TEST(WizardActions, EveryKeyReachesItsActionAndTheFlagIsDownAfterEach) {
    StartVarnekOnSample();
    Wizard* w = OpenWizard();
    auto& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    // The windows the actions open modally are closed at once.
    ui.onUnexpected = [](const QString&) {};
    // Every row's key is in the table; the table covers every action.
    QStringList rowKeys;
    for (size_t r = 1; r < TaskTopics.size(); ++r)
        if (!TaskTopics[r].ActionKey.isEmpty() && !rowKeys.contains(TaskTopics[r].ActionKey))
            rowKeys << TaskTopics[r].ActionKey;
    EXPECT_EQ(rowKeys.size(), int(std::size(kCases)));
    EXPECT_EQ(Wizard::ActionKeys().size(), int(std::size(kCases)));

    for (const ActionCase& c : kCases) {
        SCOPED_TRACE(c.key);
        ui.Clear();
        for (QWidget* screen : {static_cast<QWidget*>(MainVarnekFrm.data()), LinkDiagWindow(false),
                                static_cast<QWidget*>(ResultantViewer.data())})
            if (screen) screen->move(50, 50);
        DoIt(w, c.key);
        EXPECT_FALSE(TaskWizardRunning);
        if (!c.firstPrompt) {
            // Outside a domain these say so and do nothing else.
            EXPECT_EQ(PromptsSeen(), QStringList{"MsgBox: " + kNoDomain.left(60)});
            continue;
        }
        EXPECT_EQ(FirstPrompt(), QString::fromLatin1(c.firstPrompt));
    }
    // What the silent ones left on the screen.
    ui.Clear();
    DoIt(w, "Link Overview");
    ASSERT_TRUE(LinkDiagWindow(false));
    EXPECT_TRUE(LinkDiagWindow(false)->isVisible());
    EXPECT_EQ(LinkDiagWindow(false)->pos(), QPoint(0, 0));
    MainVarnekFrm->move(50, 50);
    DoIt(w, "Policy");
    EXPECT_EQ(MainVarnekFrm->pos(), QPoint(0, 0));
    MainVarnekFrm->HideMatching->setChecked(true);
    DoIt(w, "Compare Policies");
    EXPECT_FALSE(MainVarnekFrm->HideMatching->isChecked());
    EXPECT_TRUE(MainVarnekFrm->ViewBoth->isChecked());
    DoIt(w, "Resultant Settings");
    ASSERT_TRUE(ResultantViewer);
    EXPECT_TRUE(ResultantViewer->isVisible());
    EXPECT_EQ(ResultantViewer->ScreenType, 1);
    EXPECT_TRUE(ResultantScreenLoaded);
    EXPECT_TRUE(PromptsSeen().isEmpty()) << PromptsSeen().join("\n").toStdString();
    delete w;
    UnloadLinkDiag();
    delete ResultantViewer.data();
    delete MainVarnekFrm.data();
}

}  // namespace

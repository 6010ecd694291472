// Switching the main screens, their navigation bar, and the small routines
// the screens share.
#include "TestWorld.h"
#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "runstate/StartupState.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {
// A main screen as the screens build one: button 0 and View entry 0 in the design.
class TestScreen : public QMainWindow, public NavigationBarOwner {
public:
    // Button 0 fixes the bar's left edge, top and height: x 12, y 8 and height 24 are what the bar
    // test expects afterwards, while the width of 60 gives way to one measured from the caption.
    // Central widget, button and menu are children of the window and are destroyed with it.
    TestScreen() {
        auto* central = new QWidget(this);
        setCentralWidget(central);
        HotPadCmd.push_back(new QPushButton(QStringLiteral("Home"), central));
        HotPadCmd[0]->setGeometry(12, 8, 60, 24);
        ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
        ViewSub.push_back(ViewMenu->addAction(QStringLiteral("&Home Display")));
        resize(900, 300);
    }
    QMenu* ViewMenu;
};

// Registers screen n as a window created on first show, recording what happens.
struct Screens {
    // A slot is empty until its screen is first created. This object owns the windows; MainScreens
    // only gets plain pointers to them.
    std::array<std::unique_ptr<TestScreen>, ScreenCount> windows;
    QStringList events;
    // Both callbacks keep a pointer to this object, so it has to outlive every use of the
    // MainScreens entries it filled in.
    void Register(short n) {
        // With create false the callback only reports the window, giving null for a screen that
        // isn't loaded. A load is logged once per creation, so a second show of the same screen
        // adds no event.
        MainScreens[size_t(n)].Window = [this, n](bool create) -> QWidget* {
            if (!windows[size_t(n)] && create) {
                windows[size_t(n)] = std::make_unique<TestScreen>();
                events << QString("load %1").arg(n);
            }
            return windows[size_t(n)].get();
        };
        // The call is logged even when the slot is empty, so the events show which unloads were
        // requested and in which order.
        MainScreens[size_t(n)].Unload = [this, n] {
            events << QString("unload %1").arg(n);
            windows[size_t(n)].reset();
        };
    }
};
}  // namespace

// The second argument picks the part: 0 gives the machine version, 1 the user version, and 2 or -1
// both as machine-user. (5 << 16) | 3 is 327683, which reads as user 5 and machine 3.
TEST(GPOVersionText, UserIsTheHighAndMachineTheLowPartBothUnsigned) {
    const struct {
        qint32 version;
        QString machine, user, both;
    } cases[] = {
        {(5 << 16) | 3, "3", "5", "3-5"},
        {0, "0", "0", "0-0"},
        {(2 << 16) | 4096, "4096", "2", "4096-2"},  // all 16 low bits count
        {qint32(0xFFFFFFFFu), "65535", "65535", "65535-65535"},
        {qint32(0x8001FFFEu), "65534", "32769", "65534-32769"},  // highest bit set: never negative
    };
    // For 0x8001FFFE the high half 0x8001 has to read 32769; a sign-extending shift would make it
    // -32767.
    for (const auto& c : cases) {
        EXPECT_EQ(GPOVersionText(c.version, 0), c.machine);
        EXPECT_EQ(GPOVersionText(c.version, 1), c.user);
        EXPECT_EQ(GPOVersionText(c.version, 2), c.both);
        EXPECT_EQ(GPOVersionText(c.version, -1), c.both);
    }
}

// The result is an index into DomainInfo counted from 1, so 0 can mean that nothing matched.
TEST(FindDomainIndex, ShortNameIgnoringCaseAndSurroundingBlanks) {
    EXPECT_EQ(FindDomainIndex("corp"), 0);  // no configured domains
    // Four slots hold three domains, as slot 0 is not used for one.
    DomainInfo.resize(4);
    DomainInfo[1].Domain = "Corp";
    DomainInfo[2].Domain = "Lab ";  // a stored blank is never trimmed
    DomainInfo[3].Domain = "Test";
    EXPECT_EQ(FindDomainIndex("  test "), 3);
    EXPECT_EQ(FindDomainIndex("CORP"), 1);
    // Only the argument is trimmed, so "lab" is compared with "Lab " and differs by the trailing
    // blank.
    EXPECT_EQ(FindDomainIndex("lab"), 0);
    EXPECT_EQ(FindDomainIndex(""), 0);
}

TEST(ShowScreen, ShowsRegisteredScreensAndIgnoresOtherNumbers) {
    Screens screens;
    screens.Register(0);
    screens.Register(1);
    int prepared = 0;
    screens.Register(3);
    // Prepare is set on screen 3 alone; the counter shows that it runs on each ShowScreen call and
    // not just on the load.
    MainScreens[3].Prepare = [&] { ++prepared; };
    // Numbers outside the table must be turned away before they index MainScreens, where -1 as
    // size_t would become a huge index.
    ShowScreen(7);
    ShowScreen(-1);
    EXPECT_TRUE(screens.events.isEmpty());
    ShowScreen(1);
    ASSERT_TRUE(screens.windows[1]);
    EXPECT_TRUE(screens.windows[1]->isVisible());
    // Minimizing first makes the next call prove that it restores the window, which a merely
    // visible one would not show.
    screens.windows[1]->showMinimized();
    ShowScreen(1);  // the loaded screen is brought back, not loaded again
    EXPECT_FALSE(screens.windows[1]->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(screens.events, QStringList{"load 1"});
    ShowScreen(3);
    ShowScreen(3);
    EXPECT_EQ(prepared, 2);  // the resultant screen's type is set every time
}

TEST(ShowScreen, ScanningScreensNeedADomain) {
    Screens screens;
    screens.Register(4);
    screens.Register(5);
    // Each refused call shows one message box, so two answers are queued for the two calls below.
    testworld::Ui().AnswerMsgBox(vbOK, "This option requires you to be on a Windows 2000, 2003 or 2008 Domain");
    testworld::Ui().AnswerMsgBox(vbOK, "This option requires you to be on a Windows 2000, 2003 or 2008 Domain");
    ShowScreen(4);
    ShowScreen(5);
    // The domain check comes before the window is requested, so a refused screen is never created.
    EXPECT_TRUE(screens.events.isEmpty());
}

TEST(ShowScreen, ScanningScreensShowInADomain) {
    // The domain is recognised by USERDNSDOMAIN in the test world's environment file, which must
    // be written before ShowScreen looks.
    testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=corp.example.com\n");
    Screens screens;
    screens.Register(4);
    ShowScreen(4);
    EXPECT_EQ(screens.events, QStringList{"load 4"});
}

TEST(SetNavigationBar, BuildsSevenButtonsLeftToRightWithoutTheCurrentScreen) {
    Screens screens;
    screens.Register(0);
    screens.Register(1);
    // Screen 0 gets a font twice the usual size before the bar is built. The widths checked below
    // then match only if captions are measured with that window's font and not with the diagram's
    // own.
    QWidget* home = MainScreens[0].Window(true);
    QFont large = home->font();
    large.setPointSize(large.pointSize() * 2);
    home->setFont(large);
    TestScreen diagram;
    // The 2 is the current screen: its button stays in place but is disabled, and its View entry
    // is hidden.
    SetNavigationBar(&diagram, 2);
    ASSERT_EQ(diagram.HotPadCmd.size(), 7u);
    ASSERT_EQ(diagram.ViewSub.size(), 7u);
    const QStringList captions{"Home", "GPO's", "Links", "RPS", "Repl", "Result", "ADM(X)"};
    const QStringList menus{"&Home Display", "&Group Policy Objects",    "&Links",  "&Resultant Policy Settings",
                            "Re&plication",  "Re&sults on Workstations", "&Quintal"};
    // Holds the right edge of the previous button, so each position is checked against its
    // neighbour.
    int right = 0;
    for (int i = 0; i < 7; ++i) {
        QPushButton* b = diagram.HotPadCmd[size_t(i)];
        EXPECT_EQ(b->text(), captions[i]);
        EXPECT_EQ(diagram.ViewSub[size_t(i)]->text(), menus[i]);
        EXPECT_EQ(b->isEnabled(), i != 2);
        EXPECT_EQ(diagram.ViewSub[size_t(i)]->isVisible(), i != 2);
        EXPECT_EQ(diagram.ViewMenu->actions().at(i), diagram.ViewSub[size_t(i)]);
        EXPECT_EQ(b->y(), 8);
        EXPECT_EQ(b->height(), 24);
        if (i == 0)
            EXPECT_EQ(b->x(), 12);
        else
            EXPECT_GT(b->x(), right);  // a gap after the previous button
        // The first button may start at 14 at most and sits at 12; every later one leaves a gap of
        // one or two pixels.
        EXPECT_LE(b->x(), right + 2 + (i == 0 ? 12 : 0));
        // Caption width by the settings viewer's font, plus 150 twips.
        const int expected = QFontMetrics(home->font()).horizontalAdvance(captions[i]) + 10;
        // At 15 twips to the pixel, 150 twips are the 10 pixels added above; one pixel either way
        // allows for rounding.
        EXPECT_NEAR(b->width(), expected, 1);
        right = b->x() + b->width();
    }
    EXPECT_EQ(diagram.HotPadCmd[1]->toolTip(), "Group Policy Object Information");
    EXPECT_EQ(diagram.HotPadCmd[6]->toolTip(), "Quintal");

    // A click on a button or a View entry switches the screen.
    diagram.HotPadCmd[1]->click();
    ASSERT_TRUE(screens.windows[1]);
    EXPECT_TRUE(screens.windows[1]->isVisible());
    // Hidden again so that the View entry has to show the window itself.
    screens.windows[1]->hide();
    diagram.ViewSub[1]->trigger();
    EXPECT_TRUE(screens.windows[1]->isVisible());

    // The flag is set before the second bar is built, because the caption of button 6 depends on
    // it. The View text stays the same either way.
    IgnoreADMX = true;
    TestScreen other;
    SetNavigationBar(&other, 0);
    EXPECT_EQ(other.HotPadCmd[6]->text(), "ADM");
    EXPECT_EQ(other.ViewSub[6]->text(), "&Quintal");
    EXPECT_FALSE(other.HotPadCmd[0]->isEnabled());
    EXPECT_TRUE(other.HotPadCmd[2]->isEnabled());
}

TEST(ResetOtherScreens, UnloadsLoadedScreensInOrderAndEmptiesTheTemplateModel) {
    Screens screens;
    for (short n = 0; n < ScreenCount; ++n) screens.Register(n);
    QStringList calls;
    StartupCalls.EmptySupersededADMList = [&] { calls << "superseded"; };
    // Three paths go in and the callback below records how many are left when it runs. The
    // expected 1 shows that the list is cut down before the template model is reset.
    OUPathList.assign(3, "LDAP://OU=Left Over,DC=corp,DC=example,DC=com");
    StartupCalls.ResetTemplateModel = [&] { calls << QString("template model, OU paths %1").arg(OUPathList.size()); };
    for (short n : {0, 1, 2, 3, 4, 5, 6}) MainScreens[size_t(n)].Window(true);
    // The template editor's unload clears its flag unless its save prompt
    // was cancelled.
    bool editorRefuses = false;
    // This replaces the registered callback, so window 6 is not destroyed here; ZMainScreenLoaded
    // alone tells ResetOtherScreens whether the unload went through.
    MainScreens[6].Unload = [&] {
        screens.events << "unload 6";
        if (!editorRefuses) ZMainScreenLoaded = false;
    };
    screens.events.clear();
    // The loaded flags decide what is unloaded, not whether a window exists: window 4 was created
    // too, but with CheckSynchLoaded false no "unload 4" appears.
    GPOSelectLoaded = LinkDiagLoaded = ZMainScreenLoaded = ResultantScreenLoaded = GrpPolLoaded = true;
    CheckSynchLoaded = false;
    EXPECT_TRUE(ResetOtherScreens());
    // Screen 6 goes before 3 and 5, so a refusal there still leaves those two loaded.
    EXPECT_EQ(screens.events, QStringList({"unload 1", "unload 2", "unload 6", "unload 3", "unload 5"}));
    EXPECT_EQ(calls, QStringList({"superseded", "template model, OU paths 1"}));
    EXPECT_TRUE(screens.windows[0]);  // the settings viewer's main window stays

    // A refused unload stops the reset: the model and the later screens stay.
    screens.events.clear();
    calls.clear();
    editorRefuses = true;
    // Both flags are set again so that screen 3 would be next after 6 if the refusal did not end
    // the run.
    ZMainScreenLoaded = ResultantScreenLoaded = true;
    EXPECT_FALSE(ResetOtherScreens());
    EXPECT_EQ(screens.events, QStringList({"unload 1", "unload 2", "unload 6"}));
    EXPECT_TRUE(calls.isEmpty());
}

namespace {
// CheckDataSetIntegrity is a template over its row types, so rows with just the index fields it
// checks are enough.
struct OURow {
    short Parent = 0;
};
struct SettingRow {
    short GPOSource = 0;
};
struct LinkRow {
    qint32 GPOSource = 0;
    qint32 OUSource = 0;
};
}  // namespace

TEST(CheckDataIntegrity, ReportsAndRepairsCrossReferences) {
    // Data set with GPOs 3..4, OUs 3..7, settings 2..3, links 1..3 (First = index before).
    DataSetRanges r;
    r.FirstGPO = 2, r.NumGPO = 2, r.FirstOU = 2, r.NumOU = 5, r.FirstSettings = 1, r.NumSettings = 2;
    r.FirstConnection = 0, r.NumConnection = 3;
    // Rows are addressed by their data set index, so each vector has one slot more than its last
    // index: OU 7 needs 8 slots.
    std::vector<OURow> ou(8);
    ou[3].Parent = 0;  // a root
    ou[4].Parent = 3;
    ou[5].Parent = 7;  // beyond itself
    ou[6].Parent = 1;  // before the data set
    std::vector<SettingRow> settings(4);
    settings[2].GPOSource = 9;  // past the data set's GPOs: repaired silently
    settings[3].GPOSource = 2;  // too small: a message only with DEBUG
    std::vector<LinkRow> links(4);
    links[1] = {-1, 3};  // GPO not found: left alone
    // 5 is past the last GPO, 4, and 8 past the last OU, 7; the next link has both numbers below
    // the first valid index, 3.
    links[2] = {5, 8};
    links[3] = {1, 2};
    testworld::Ui().SetLenientMsgBoxes(true);
    // Repairs do not count as failure: the result is true as long as every range fits its array.
    EXPECT_TRUE(CheckDataSetIntegrity(r, ou, settings, links, false));
    // Messages come in row order, OUs before links. The two repaired settings leave no trace here
    // because the last argument is false.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList({"OU Parent is too large", "OU Parent too small", "Connection GPOSource too large",
                           "Connection OUSource too large", "Connection GPOSource too small",
                           "Connection OUSource too small"}));
    // A bad reference is set to the first index of the range it points into, First + 1, which is 3
    // for both OUs and GPOs.
    EXPECT_EQ(ou[5].Parent, 3);
    EXPECT_EQ(ou[6].Parent, 3);
    EXPECT_EQ(ou[4].Parent, 3);
    EXPECT_EQ(settings[2].GPOSource, 3);
    EXPECT_EQ(settings[3].GPOSource, 3);
    EXPECT_EQ(links[1].GPOSource, -1);
    EXPECT_EQ(links[2].GPOSource, 3);
    EXPECT_EQ(links[2].OUSource, 3);
    EXPECT_EQ(links[3].OUSource, 3);

    // With "DEBUG" in the launch text (also inside "NODEBUG") the setting is named.
    testworld::Ui().Clear();
    // The first pass repaired this row to 3, so it is broken again; all other rows are now valid
    // and raise no further message.
    settings[3].GPOSource = 1;
    EXPECT_TRUE(CheckDataSetIntegrity(r, ou, settings, links, true));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{"Setting GPOSource too small"});
}

TEST(CheckDataIntegrity, StopsSilentlyAtARangeBeyondItsArrayKeepingEarlierRepairs) {
    DataSetRanges r;
    // OUs 1 to 5 are announced but the vector ends at index 2. Row 2 is repaired from 9 to 1
    // first, then row 3 ends the check with false.
    r.FirstOU = 0, r.NumOU = 5, r.FirstGPO = 0, r.NumGPO = 1;
    std::vector<OURow> ou(3);
    ou[2].Parent = 9;
    std::vector<SettingRow> settings(1);
    std::vector<LinkRow> links(1);
    testworld::Ui().AnswerMsgBox(vbOK, "OU Parent is too large");
    EXPECT_FALSE(CheckDataSetIntegrity(r, ou, settings, links, false));
    EXPECT_EQ(ou[2].Parent, 1);
}

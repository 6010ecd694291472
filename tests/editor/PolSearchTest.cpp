// The policy search over the template editor window: the order of its hits,
// its options, Next after a changed selection, the remembered texts and
// Find Next, through the window's own controls.
#include "ZMainScreenCommandsTestSupport.h"

#include "admx/ADMXCatalogue.h"
#include "editor/PolSearch.h"
#include "startup/StartupSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace editortest;

namespace {

// Category names, policy names, registry entries and explanations that
// hold "net", in both classes, with a sub-category that holds none.
const char* const kSearchable =
    "CLASS MACHINE\r\n"
    "CATEGORY Network\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY Proxy\r\n    EXPLAIN \"Sets the proxy of the NETwork.\"\r\n    VALUENAME ProxyOn\r\n  END POLICY\r\n"
    "  POLICY \"Net Limit\"\r\n    EXPLAIN \"Limits the net use.\"\r\n    VALUENAME Limit\r\n"
    "    PART \"Count\" NUMERIC\r\n      VALUENAME NetCount\r\n    END PART\r\n  END POLICY\r\n"
    "  CATEGORY Sub\r\n    POLICY Other\r\n      EXPLAIN \"Nothing here.\"\r\n      VALUENAME Other\r\n"
    "    END POLICY\r\n  END CATEGORY\r\n"
    "END CATEGORY\r\n"
    "CLASS USER\r\n"
    "CATEGORY Desk\r\n  KEYNAME \"Software\\Desk\"\r\n"
    "  POLICY Wallpaper\r\n    EXPLAIN \"A picture from a network share.\"\r\n    VALUENAME Paper\r\n"
    "  END POLICY\r\n"
    "END CATEGORY\r\n";

class PolSearchTest : public CommandsTest {
protected:
    ZMainScreen& Searchable() {
        ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kSearchable)));
        SetSearchDefaults();
        PolSearchSource = 1;
        PolSearchFindNext = 0;
        return w;
    }
    // Runs the button and returns the status, answering "No match found"
    // when it comes.
    static QString Press(PolSearch& s, int button) {
        testworld::Ui().SetLenientMsgBoxes(true);
        const qsizetype before = testworld::Ui().MsgBoxTexts().size();
        QTest::mouseClick(s.SearchButton[size_t(button)], Qt::LeftButton);
        const QStringList boxes = testworld::Ui().MsgBoxTexts();
        if (boxes.size() > before) {
            EXPECT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.last(), "No match found");
            EXPECT_EQ(s.Status->text(), "No Match found");
            return QStringLiteral("none");
        }
        return s.Status->text();
    }
    // First, then Next until nothing more is found: each hit as its status
    // and the policy then selected.
    static QStringList Hits(ZMainScreen& w, PolSearch& s) {
        QStringList out;
        for (QString status = Press(s, 0); status != "none" && out.size() < 20; status = Press(s, 1))
            out << status.replace('\n', '|') + " @" + w.TreeHost->NodeText(w.SelectedNode) +
                       (w.SelectedPolicyItem ? "/" + w.SelectedPolicyItem->text(0) : QString());
        return out;
    }
    static void Items(PolSearch& s, std::initializer_list<bool> on) {
        const std::array<QCheckBox*, 6> boxes{s.CatNames, s.PolNames, s.RegKeys, s.ValueName, s.Value, s.Explanations};
        size_t i = 0;
        for (bool b : on) boxes[i++]->setChecked(b);
    }
};

TEST_F(PolSearchTest, FindsEveryKindOfTextInTreeOrderThenSaysNoMatch) {
    ZMainScreen& w = Searchable();
    struct Case {
        const char* name;
        std::function<void(PolSearch&)> options;
        QStringList hits;
    };
    const QString category = "Match on Category:|  Network @Network/Proxy";
    const QString explainProxy = "Match on explanation:|  Proxy @Network/Proxy";
    const QString nameLimit = "Match on Policy Name:|  Net Limit @Network/Net Limit";
    const QString regLimit = "1 Match on Registry Entries @Network/Net Limit";
    const QString explainLimit = "Match on explanation:|  Net Limit @Network/Net Limit";
    const QString explainPaper = "Match on explanation:|  Wallpaper @Desk/Wallpaper";
    const Case cases[] = {
        {"every item, both classes",
         [](PolSearch&) {},
         {category, explainProxy, nameLimit, regLimit, explainLimit, explainPaper}},
        {"machine only",
         [](PolSearch& s) { s.MachOnly->setChecked(true); },
         {category, explainProxy, nameLimit, regLimit, explainLimit}},
        {"user only", [](PolSearch& s) { s.userOnly->setChecked(true); }, {explainPaper}},
        {"names only",
         [](PolSearch& s) {
             Items(s, {true, true, false, false, false, false});
         },
         {category, nameLimit}},
        {"value names only",
         [](PolSearch& s) {
             Items(s, {false, false, false, true, false, false});
         },
         {regLimit}},
        {"keys only",
         [](PolSearch& s) {
             Items(s, {false, false, true, false, false, false});
         },
         {}},
        {"explanations only",
         [](PolSearch& s) {
             Items(s, {false, false, false, false, false, true});
         },
         {explainProxy, explainLimit, explainPaper}},
    };
    for (const Case& c : cases) {
        SetSearchDefaults();
        PolSearch s(w);
        // Blanks around the text are ignored, letter case does not matter.
        s.Text1->setText("  nEt ");
        c.options(s);
        EXPECT_EQ(Hits(w, s), c.hits) << c.name;
    }
}

TEST_F(PolSearchTest, ARegistryHitSetsTheMatchingCellsBoldAndCountsThem) {
    ZMainScreen& w = Searchable();
    PolSearch s(w);
    Items(s, {false, false, true, true, true, false});
    s.Text1->setText("software\\apps");
    EXPECT_EQ(Press(s, 0), "1 Match on Registry Entries");
    EXPECT_EQ(w.SelectedPolicyItem->text(0), "Proxy");
    // Net Limit's two values: one hit for the policy, every key cell counted.
    EXPECT_EQ(Press(s, 1), "2 Matches on Registry Entries ");
    EXPECT_EQ(w.SelectedPolicyItem->text(0), "Net Limit");
    ASSERT_EQ(w.ViewKeys->topLevelItemCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(w.ViewKeys->topLevelItem(r)->font(0).bold()) << r;
        EXPECT_FALSE(w.ViewKeys->topLevelItem(r)->font(1).bold()) << r;
    }
    // A value name: only its cell.
    s.Text1->setText("netcount");
    EXPECT_EQ(Press(s, 0), "1 Match on Registry Entries");
    int bold = 0;
    for (int r = 0; r < w.ViewKeys->topLevelItemCount(); ++r)
        for (int c = 0; c < 4; ++c) bold += w.ViewKeys->topLevelItem(r)->font(c).bold() ? 1 : 0;
    EXPECT_EQ(bold, 1);
}

TEST_F(PolSearchTest, AnExplanationHitSelectsTheTextAndKeepsIt) {
    ZMainScreen& w = Searchable();
    PolSearch s(w);
    Items(s, {false, false, false, false, false, true});
    s.Text1->setText("network");
    Press(s, 0);
    EXPECT_EQ(w.Explain->textCursor().selectedText(), "NETwork");
    EXPECT_EQ(w.ExplainStore, "Sets the proxy of the NETwork.");
    EXPECT_TRUE(w.Explain->isEnabled());
}

TEST_F(PolSearchTest, NextStartsAtAChangedSelectionAndRunsAsFirstWithoutOne) {
    ZMainScreen& w = Searchable();
    PolSearch s(w);
    s.Text1->setText("net");
    EXPECT_EQ(Press(s, 0), "Match on Category:\n  Network");
    // The user picks the User branch's category: Next starts there.
    const TreeNodeId desk = [&] {
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
            if ((*it)->text(0) == "Desk") return w.TreeHost->IdOf(*it);
        return TreeNodeId(0);
    }();
    ASSERT_NE(desk, 0);
    w.tree_NodeClick(desk);
    EXPECT_EQ(Press(s, 1), "Match on explanation:\n  Wallpaper");
    // After "No match found" Next reports the hit at the selected node again.
    EXPECT_EQ(Press(s, 1), "none");
    EXPECT_EQ(Press(s, 1), "Match on explanation:\n  Wallpaper");
    // Machine Only with the selection in the User branch: from the top.
    s.MachOnly->setChecked(true);
    EXPECT_EQ(Press(s, 1), "Match on Category:\n  Network");
    // Nothing selected: Next runs as First.
    w.SelectedNode = 0;
    s.MachAndUser->setChecked(true);
    EXPECT_EQ(Press(s, 1), "Match on Category:\n  Network");
}

TEST_F(PolSearchTest, AnEmptyTextDisablesTheButtonsAndFindNext) {
    ZMainScreen& w = Searchable();
    PolSearch s(w);
    s.Text1->setText("x");
    EXPECT_TRUE(s.SearchButton[0]->isEnabled());
    EXPECT_TRUE(w.FindIt[1]->isEnabled());
    s.Text1->clear();
    EXPECT_FALSE(s.SearchButton[0]->isEnabled());
    EXPECT_FALSE(s.SearchButton[1]->isEnabled());
    EXPECT_FALSE(w.FindIt[1]->isEnabled());
    // Enter still runs First: every text holds the empty text.
    QTest::keyClick(s.Text1, Qt::Key_Return);
    EXPECT_EQ(s.Status->text(), "Match on Category:\n  Base Root");
}

TEST_F(PolSearchTest, TheTextAndOptionsAreRememberedAndFindNextRunsOneNext) {
    ZMainScreen& w = Searchable();
    QStringList statuses;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* s = qobject_cast<PolSearch*>(d);
            EXPECT_EQ(s->windowTitle(), "Policy Search");
            EXPECT_EQ(s->ShowAdvanced->text(), "Show Advanced Options");
            EXPECT_FALSE(s->Frame1->isVisibleTo(s));
            EXPECT_TRUE(s->UsedOnly->isVisibleTo(s));  // the policy-set menu is there
            s->Text1->setText("net");
            s->ShowAdvanced->click();
            s->PolNames->setChecked(false);
            s->MachOnly->setChecked(true);
            statuses << Press(*s, 0);
            s->Cancel->click();
            return 0;
        },
        "PolSearch");
    w.FindIt[0]->trigger();
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* s = qobject_cast<PolSearch*>(d);
            EXPECT_EQ(s->Text1->text(), "net");
            EXPECT_EQ(s->ShowAdvanced->text(), "Hide Advanced Options");
            EXPECT_TRUE(s->Frame1->isVisibleTo(s));
            EXPECT_FALSE(s->PolNames->isChecked());
            EXPECT_TRUE(s->MachOnly->isChecked());
            s->show();
            // Find Next runs one Next by itself once the window is up.
            EXPECT_TRUE(QTest::qWaitFor([&] { return s->Status->text() != "No Search In Progress"; }, 10000));
            statuses << s->Status->text();
            s->close();
            return 0;
        },
        "PolSearch");
    w.FindIt[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(statuses, QStringList({"Match on Category:\n  Network", "Match on explanation:\n  Proxy"}));
    EXPECT_EQ(PolSearchFields[1][1], 0);
    EXPECT_EQ(PolSearchScope[1][1], -1);
    // Without the policy-set menu there is nothing used to search for.
    w.loadA->menuAction()->setVisible(false);
    PolSearch hidden(w);
    EXPECT_FALSE(hidden.UsedOnly->isVisibleTo(&hidden));
}

TEST_F(PolSearchTest, SambasTemplateIsSearchedByItsRealNamesAndExplanations) {
    Place(Store + "\\samba.admx", testworld::ReadFile("/usr/share/samba/admx/samba.admx"));
    Place(Store + "\\en-US\\samba.adml", testworld::ReadFile("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Store + "\\windows.admx", FixtureBytes("admx/catalogue/windows/windows.admx"));
    Place(Store + "\\en-US\\windows.adml", FixtureBytes("admx/catalogue/windows/en-US/windows.adml"));
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    ASSERT_TRUE(MarkADMXFileNeeded(FileRow("samba"), true));
    CloseLoadReports();
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    testworld::Ui().Clear();
    SetSearchDefaults();
    PolSearchSource = 1;
    PolSearch s(w);
    s.MachOnly->setChecked(true);
    s.Text1->setText("hourly");
    // The policy of both classes, in the Machine branch only: its name,
    // its registry entries (its list's key), then its explanation.
    EXPECT_EQ(Hits(w, s), QStringList({"Match on Policy Name:|  Hourly @Scripts/Hourly",
                                       "2 Matches on Registry Entries  @Scripts/Hourly",
                                       "Match on explanation:|  Hourly @Scripts/Hourly"}));
    EXPECT_EQ(w.Explain->textCursor().selectedText(), "hourly");
}

}  // namespace

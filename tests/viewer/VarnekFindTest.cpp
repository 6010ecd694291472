// Find in the settings viewer, driven through the search box, its buttons
// and the Search menu: the walk over nodes and list rows, the marks, the
// options, the views and "No Match".
#include "OpenVarnek.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class Find : public VarnekWindowTest {
protected:
    VarnekFrm* w = nullptr;

    void SetUp() override {
        VarnekWindowTest::SetUp();
        w = OpenMain([] {
            model::GpoSpec a;
            a.name = "Alpha";
            a.rows = {
                Row(0, AdminTemplateExt, "Desktop\\Wallpaper", "Style", "2"),
                Row(0, AdminTemplateExt, "Desktop\\Wallpaper", "WallpaperFile", "c:\\wall.bmp"),
                Row(0, AdminTemplateExt, "Desktop\\Wallpaper", "Tile", "wallish"),
                Row(1, AdminTemplateExt, "Control", "NoWall", "1"),
                Row(1, PreferencesExt, "Drive Maps", Items({"Letter", "Path"}), Items({"H", "\\\\srv\\WallShare"}), 3)};
            model::AddGpo(a);
        });
    }

    // The tree path of the node, the row text and the cell of the last match.
    QString Current() const { return w->Buildname(w->FindNode); }
    static bool Bold(const QTreeWidgetItem* item, int column = 0) { return item && item->font(column).bold(); }
    QTreeWidgetItem* BaseRow(const QString& name) const {
        for (int i = 0; i < w->ListView1[0]->topLevelItemCount(); ++i)
            if (w->ListView1[0]->topLevelItem(i)->text(0) == name) return w->ListView1[0]->topLevelItem(i);
        return nullptr;
    }
    void Search(const QString& text) {
        w->Text1->setText(text);
        w->FindFirst->click();
    }
    void Next() { w->FindNext->click(); }
};

TEST_F(Find, FindFirstAndFindNextWalkTheNodesAndRowsInTreeOrder) {
    Search("wall");
    // The key node itself comes first.
    EXPECT_EQ(Current(), "Machine\\Admin Template\\Desktop\\Wallpaper");
    EXPECT_EQ(w->FoundMatch, "KEY");
    EXPECT_TRUE(Bold(w->FindNode));
    EXPECT_EQ(w->GlobalNode, w->FindNode);
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), 3);  // the lists show the node of the match

    // Its rows, sorted: Style (no), Tile (by value), WallpaperFile (by name, though its value matches too).
    Next();
    EXPECT_EQ(w->FoundMatch, "NAME0");
    EXPECT_EQ(w->Pointer, 2);
    EXPECT_EQ(w->FoundItemRow(), BaseRow("Tile"));
    EXPECT_EQ(w->FoundSubItemColumn(), 2);
    EXPECT_TRUE(Bold(BaseRow("Tile"), 2));
    EXPECT_FALSE(Bold(BaseRow("Tile"), 0));
    EXPECT_TRUE(Bold(w->FindNode));

    Next();
    EXPECT_EQ(w->Pointer, 3);
    EXPECT_EQ(w->FoundItemRow(), BaseRow("WallpaperFile"));
    EXPECT_EQ(w->FoundSubItemColumn(), 0);
    EXPECT_TRUE(Bold(BaseRow("WallpaperFile"), 0));
    EXPECT_FALSE(Bold(BaseRow("Tile"), 2));  // the last match's mark went

    // On through the User branch: its key node, then a Preferences item.
    Next();
    EXPECT_EQ(Current(), "User\\Admin Template\\Control");
    EXPECT_EQ(w->FoundMatch, "NAME0");
    EXPECT_EQ(w->FoundItemRow()->text(0), "NoWall");
    EXPECT_FALSE(Bold(Node(w->RegTree, "Machine/Admin Template/Desktop/Wallpaper")));

    Next();
    EXPECT_EQ(Current(), "User\\Preferences\\Drive Maps");
    EXPECT_EQ(w->FoundMatch, "PREF0");
    QTreeWidgetItem* item = w->FoundItemRow();
    ASSERT_NE(item, nullptr);
    const int pathColumn = w->FoundSubItemColumn();
    EXPECT_EQ(item->text(pathColumn), "\\\\srv\\WallShare");
    EXPECT_TRUE(Bold(item, pathColumn));
    EXPECT_TRUE(item->isSelected());

    // Off the end: "No Match", and the node of the last match is current again.
    testworld::Ui().AnswerMsgBox(vbOK, "No Match");
    Next();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Current(), "User\\Preferences\\Drive Maps");
    EXPECT_EQ(w->GlobalNode, w->FindNode);
    EXPECT_TRUE(w->FoundMatch.isEmpty());
    // So Find Next starts over at that node, from its first row.
    Next();
    EXPECT_EQ(Current(), "User\\Preferences\\Drive Maps");
    EXPECT_EQ(w->FoundMatch, "PREF0");
}

TEST_F(Find, TheSearchMenuChoosesWhatIsCompared) {
    // Keys off: the key node is passed over and its rows are found.
    w->SearchKeys->trigger();
    EXPECT_FALSE(w->SearchKeys->isChecked());
    Search("wall");
    EXPECT_EQ(w->FoundMatch, "NAME0");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");

    // Names off too: only values count.
    w->SearchNames->trigger();
    Search("wall");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");
    Next();
    EXPECT_EQ(w->FoundItemRow()->text(0), "WallpaperFile");
    EXPECT_EQ(w->FoundSubItemColumn(), 2);  // found by its value now
    Next();
    EXPECT_EQ(w->FoundMatch, "PREF0");  // NoWall's value "1" does not match

    // Everything off: the whole tree is walked for nothing, and the Machine root is current.
    w->SearchValues->trigger();
    w->SearchPreferences_Click();
    EXPECT_FALSE(w->SearchPreferences->isChecked());
    testworld::Ui().AnswerMsgBox(vbOK, "No Match");
    Search("wall");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Current(), "Machine");
}

TEST_F(Find, AnEmptySearchMatchesTheFirstTextThatIsNotEmpty) {
    Search("");
    EXPECT_EQ(Current(), "Machine");
    EXPECT_EQ(w->FoundMatch, "KEY");
    w->SearchKeys->trigger();
    Search("");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Style");
}

TEST_F(Find, ThePreferencesSourceColumnIsNeverSearched) {
    testworld::Ui().AnswerMsgBox(vbOK, "No Match");
    Search("alpha");  // the GPO's name is in every row's "Source Policy" only
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(w->FoundMatch.isEmpty());
    EXPECT_EQ(Current(), "Machine");
}

TEST_F(Find, EnterStartsANewSearchAfterAnEditAndGoesOnOtherwise) {
    QTest::keyClicks(w->Text1, "wall");
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_EQ(w->FoundMatch, "KEY");
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_EQ(w->FoundItemRow()->text(0), "WallpaperFile");
    // An edit makes Enter start again from the Machine root.
    QTest::keyClicks(w->Text1, "paper");
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_EQ(Current(), "Machine\\Admin Template\\Desktop\\Wallpaper");
    EXPECT_EQ(w->FoundMatch, "KEY");
}

TEST_F(Find, FindNextBeforeAnyNodeWasCurrentStartsAsFindFirst) {
    ASSERT_EQ(w->FindNode, nullptr);
    w->Text1->setText("wall");
    w->FindNext->click();
    EXPECT_EQ(Current(), "Machine\\Admin Template\\Desktop\\Wallpaper");
    EXPECT_EQ(w->FoundMatch, "KEY");
    // The same after a rebuild of the tree (a view switch) forgot the node.
    w->ViewLoaded_Click();
    ASSERT_EQ(w->FindNode, nullptr);
    QTest::keyClick(w->Text1, Qt::Key_Return);  // text unchanged since the last search: Find Next
    EXPECT_EQ(w->FoundMatch, "KEY");
}

TEST_F(Find, AClickedNodeTakesOverTheSearchPlace) {
    Search("wall");
    Next();  // Tile, row 2 of the Wallpaper node
    ASSERT_EQ(w->Pointer, 2);
    // Another node with rows: its text is not tested and its list goes on from row 3.
    w->RegTree_NodeClick(Node(w->RegTree, "User/Admin Template/Control"));
    EXPECT_EQ(w->FoundItemRow(), nullptr);  // the old row went with the list
    Next();
    // Control has one row only, so the walk goes on to the Preferences item.
    EXPECT_EQ(w->FoundMatch, "PREF0");
    EXPECT_EQ(Current(), "User\\Preferences\\Drive Maps");
}

TEST_F(Find, TheViewsDecideWhichDataSetsAreSearched) {
    // The alternate copy differs in one value.
    for (qint32 i = FirstSettings[1] + 1; i <= FirstSettings[1] + NumSettings[1]; ++i)
        if (Settings[size_t(i)].Name == "Style") Settings[size_t(i)].Value = "wall-2";
    w->SearchKeys->trigger();

    // Main: only the base list, where Style's value is "2".
    Search("wall");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");

    // Compare: base first, then the alternate list of the same node.
    w->ViewBoth_Click();
    Search("wall");
    EXPECT_EQ(w->FoundMatch, "NAME0");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");
    Next();
    EXPECT_EQ(w->FoundItemRow()->text(0), "WallpaperFile");
    Next();
    EXPECT_EQ(w->FoundMatch, "NAME1");
    EXPECT_EQ(w->Pointer, 1);
    EXPECT_EQ(w->FoundItemRow()->text(0), "Style");
    EXPECT_EQ(w->FoundItemRow()->treeWidget(), w->ListView1[1]);
    Next();
    EXPECT_EQ(w->FoundMatch, "NAME1");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Tile");

    // Alternate: the alternate list alone; its changed row comes first.
    w->ViewAlt_Click();
    Search("wall");
    EXPECT_EQ(w->FoundMatch, "NAME1");
    EXPECT_EQ(w->FoundItemRow()->text(0), "Style");
}

}  // namespace

// A match far down a long list is selected and scrolled into view, by the
// first search and by Find Next, as the user sees it once the window is idle.
class FindInALongList : public VarnekWindowTest {};

TEST_F(FindInALongList, TheFoundRowIsSelectedAndScrolledTo) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a;
        a.name = "Alpha";
        for (int i = 1; i <= 150; ++i)
            a.rows.push_back(Row(0, AdminTemplateExt, "Desktop",
                                 QStringLiteral("Value%1").arg(i, 3, 10, QLatin1Char('0')),
                                 i == 120 || i == 140 ? "needle" : "hay"));
        model::AddGpo(a);
    });
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->SearchKeys->setChecked(false);
    QTreeWidget* list = w->ListView1[0];
    auto shown = [&](const QString& name) {
        QApplication::processEvents();
        QTreeWidgetItem* current = list->currentItem();
        EXPECT_TRUE(current && current->text(0) == name) << (current ? current->text(0).toStdString() : "none");
        EXPECT_TRUE(current && current->isSelected());
        EXPECT_EQ(list->selectedItems().size(), 1);
        const QRect at = current ? list->visualItemRect(current) : QRect();
        EXPECT_TRUE(list->viewport()->rect().contains(at)) << at.y() << " in " << list->viewport()->height();
    };
    w->Text1->setText("needle");
    w->FindFirst->click();
    ASSERT_EQ(w->FoundMatch, "NAME0");
    shown("Value120");
    w->FindNext->click();
    shown("Value140");
}

// The ADML editor window driven offscreen through its controls: the load
// and its report, the tree, node and policy clicks, category texts edited
// per language, the closing question and the commands.
#include "ADMLDialogTestSupport.h"
#include "ADMLEditorTestSupport.h"
#include "MenuKeys.h"

#include "admleditor/ADMLEditorHooks.h"
#include "admleditor/ZADMLAddLang.h"
#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/EditorHooks.h"
#include "editor/PolSearch.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/HelpWindow.h"
#include "runstate/StartupState.h"
#include "startup/StartupSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <pugixml.hpp>

#include <map>

using namespace admledtest;

namespace {

// The load's report in full. Open answers the box by its opening words, while the tests compare
// this whole text with everything shown, so a second report or a changed line fails them. The
// breaks are single \r characters, as the boxes carry them.
const QString kReport =
    "At least one policy or category has been updated because:\r"
    "  - it was missing components(which have been copied from the default language)\r"
    "  - it was missing string definitions(which have been copied from the default language)\r"
    "  - it had additional components (which have been removed)";

// Runs one editor window per test over the model that is loaded from the test's folder. A test
// places its files first and then calls Open; only after that do every and base hold file numbers
// that Key can use. Click and NodeText build closed language branches when the key they are given
// is not in the tree yet.
class ZADMLScreenTest : public ::testing::Test {
protected:
    void SetUp() override { QuietEditorWiring(); }

    // The window over the fixture's folder, opened and loaded by its timer.
    ZADMLScreen& Open(bool withReport = true) {
        // Only every is asked for, yet base is looked up as loaded too; the tests rely on both
        // files having nodes.
        LoadFolder(editor, {"every"});
        every = FileNamed("every");
        base = FileNamed("base");
        // Drops the texts recorded while the folder loaded, so MsgBoxTexts holds only what the
        // window itself brings up and can be compared as a whole list.
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        // The answer has to be queued before the window is shown, because the load runs inside the
        // wait below and brings up its report there. Tests whose files need no alignment pass
        // false.
        if (withReport) testworld::Ui().AnswerMsgBox(vbOK, "At least one policy");
        screen = std::make_unique<ZADMLScreen>(editor.tree);
        screen->show();
        // The title changes to this text once the load is through, and the wait runs the event
        // loop that the load's timer needs. EXPECT is used because ASSERT cannot leave a function
        // that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->windowTitle() == "ADML Entries"; }, 30000));
        return *screen;
    }
    // Nodes as "text image[/selected] [red]", indented by depth.
    QStringList Tree() const {
        // Walks all items in tree order, those under closed nodes included, and indents two spaces
        // for each ancestor: a file node has a class root and a language above it, so base comes
        // out as "    base 18".
        QStringList out;
        TemplateTreeWidget& host = screen->TreeHost();
        for (QTreeWidgetItemIterator it(screen->tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            // The red mark is asked of the window by node id, whereas PolicyRows reads the colour
            // of the row itself.
            const TreeNodeId id = host.IdOf(*it);
            out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0) + " " + QString::number(host.NodeImage(id)) +
                       (screen->NodeIsRed(id) ? " red" : "");
        }
        return out;
    }
    // Builds the key the window gives its nodes: class letter, kind, language, then file and
    // category where they are not 0. With language 1, file 2 and category 3, kind C gives
    // "MC1-2-3", and kind L with file 0 gives "ML1". A category needs its file as well: with file
    // 0 its number would stand in the file's place.
    QString Key(const QString& kind, qint32 language, qint32 file, qint32 category = 0, const QString& cls = "M") {
        QString key = cls + kind + QString::number(language);
        if (file) key += "-" + QString::number(file);
        if (category) key += "-" + QString::number(category);
        return key;
    }
    // Opens every language node through the tree, which makes its branch.
    void OpenLanguages() {
        // Machine and User each have language nodes of their own, so both roots are walked. A
        // branch is built below the language node, which leaves the chain of siblings being
        // followed as it was.
        for (TreeNodeId root : {screen->TreeHost().FindNode("M"), screen->TreeHost().FindNode("U")})
            for (TreeNodeId l = screen->TreeHost().FirstChild(root); l; l = screen->TreeHost().NextSibling(l))
                screen->TreeHost().Item(l)->setExpanded(true);
    }
    // Selects a node the way a user's move in the tree does, through the current item, and checks
    // that the window followed.
    void Click(const QString& key) {
        // A key in a branch not yet built opens every language, not just its own. A test that
        // needs some language to stay closed may therefore click only on nodes that already exist.
        if (!screen->TreeHost().FindNode(key)) OpenLanguages();
        const TreeNodeId n = screen->TreeHost().FindNode(key);
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_NE(n, 0) << key.toStdString();
        screen->tree->setCurrentItem(screen->TreeHost().Item(n));
        ASSERT_EQ(screen->SelectedNode, n);
    }
    // Gives the policy list in its displayed order, with " red" added where the row's text colour
    // is exactly pure red.
    QStringList PolicyRows() const {
        QStringList out;
        for (int r = 0; r < screen->PolView->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = screen->PolView->topLevelItem(r);
            out << i->text(0) + (i->foreground(0).color() == QColor(255, 0, 0) ? " red" : "");
        }
        return out;
    }
    // Reads a node's text without making it current, so it can be used in the middle of an edit.
    // Like Click, it opens all languages if the key is missing.
    QString NodeText(const QString& key) {
        if (!screen->TreeHost().FindNode(key)) OpenLanguages();
        EXPECT_NE(screen->TreeHost().FindNode(key), 0) << key.toStdString();
        return screen->TreeHost().NodeText(screen->TreeHost().FindNode(key));
    }

    // The window works on this tree, so the tree is declared before it: members are destroyed in
    // reverse order, and the window goes first.
    EditorTree editor;
    std::unique_ptr<ZADMLScreen> screen;
    // File numbers, set by Open. While they are 0, Key leaves the file out and names a different
    // node.
    qint32 every = 0, base = 0;
};

// Checks the state the load leaves before anything is opened, then opens all languages and
// compares the complete tree.
TEST_F(ZADMLScreenTest, TheLoadShowsEveryLanguageItsFilesAndCategoriesWithTheReport) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // One box for the whole load, although red nodes appear under both classes.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{kReport});
    ASSERT_LT(base, every);
    // Languages closed, but what is red is in sight.
    TemplateTreeWidget& host = w.TreeHost();
    // Looks nodes up without opening anything, unlike Click, because which languages are open is
    // the very thing checked here.
    const auto item = [&](const QString& key) { return host.Item(host.FindNode(key)); };
    EXPECT_FALSE(item(Key("L", English, 0))->isExpanded());
    EXPECT_TRUE(item(Key("L", German, 0))->isExpanded());
    EXPECT_TRUE(item(Key("C", German, every, CategoryNamed("Every")))->isExpanded());
    // A closed language shows that it can be opened, the empty one does not.
    EXPECT_EQ(item(Key("L", English, 0))->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(item(Key("L", Spanish, 0))->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    OpenLanguages();
    // The siblings stand in the order of their translated names: the category Empty comes before
    // Inner in German and English but after it in French. Images and red marks belong to the node,
    // not the category: the base category has image 14 under base and 3 under every, and "Alles &
    // jedes" is red under Machine but not under User.
    EXPECT_EQ(Tree(), (QStringList{
                          "Machine 1",
                          "  DE-de 13",
                          "    base 18",
                          "      Basiswurzel 14",
                          "    every 5",
                          "      Basiswurzel 3",
                          "        Alles & jedes 3 red",
                          "          Enthält nichts 14",
                          "          Innen € 3 red",
                          "  en-US 13",
                          "    base 18",
                          "      Base root 14",
                          "    every 5",
                          "      Base root 3",
                          "        Every & all 3",
                          "          Holds nothing 14",
                          "          Inner € 3",
                          "  es-ES 13",
                          "  fr-FR 13",
                          "    every 5",
                          "       3",  // base's category: base has no French file
                          "        Tout & chacun 3",
                          "          Intérieur € 3",
                          "          Ne contient rien 14",
                          "User 2",
                          "  DE-de 13",
                          "    base 18",
                          "      Basiswurzel 14",
                          "    every 5",
                          "      Basiswurzel 3",
                          "        Alles & jedes 3",
                          "          Enthält nichts 14",
                          "          Innen € 3 red",
                          "  en-US 13",
                          "    base 18",
                          "      Base root 14",
                          "    every 5",
                          "      Base root 3",
                          "        Every & all 3",
                          "          Holds nothing 14",
                          "          Inner € 3",
                          "  es-ES 13",
                          "  fr-FR 13",
                          "    every 5",
                          "       3",
                          "        Tout & chacun 3",
                          "          Intérieur € 3",
                          "          Ne contient rien 14",
                      }));
    // Nothing has been selected yet, so there is no category to show.
    EXPECT_FALSE(w.CatFrame->isVisible());
    EXPECT_FALSE(w.Frame1->isVisible());
}

// Follows the selection from node to category to policy row, in both classes and several
// languages, and checks after each step that nothing of the previous selection stays on display.
TEST_F(ZADMLScreenTest, NodeClicksShowTheCategoryAndItsPoliciesInTheNodesLanguage) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    const qint32 inner = CategoryNamed("Inner");
    Click(Key("C", German, every, inner));
    EXPECT_TRUE(w.CatFrame->isVisible());
    EXPECT_EQ(w.CatName->text(), "Innen €");
    EXPECT_EQ(w.SelectedLanguage, German);
    EXPECT_EQ(w.SelectedADMXIndex, every);
    EXPECT_EQ(w.SelectedCatIndex, inner);
    EXPECT_EQ(w.SelectedCatADMXIndex, every);
    // The class is a global of the model and not a member of the window: 0 for nodes under M, 1
    // for nodes under U.
    EXPECT_EQ(SelectedClass, 0);
    EXPECT_EQ(PolicyRows(), (QStringList{"Beide Klassen red", "Keine Werte"}));
    EXPECT_TRUE(w.EditPol->isEnabled());
    // The first row is shown: its explanation and supportedOn text in German.
    EXPECT_EQ(w.PolicySelected, PolicyNamed("BothPolicy"));
    EXPECT_EQ(w.Explain->toPlainText(), "Jeder Teil");
    EXPECT_EQ(w.SupportedOn->text(), "Contoso 1 und die Basis");
    EXPECT_TRUE(w.SupportedOnlab->isVisible());
    EXPECT_EQ(w.DefaultLanguage, English);
    // The arrow key moves to the next row and shows it.
    w.PolView->setFocus();
    QTest::keyClick(w.PolView, Qt::Key_Down);
    EXPECT_EQ(w.PolicySelected, PolicyNamed("NoValues"));
    // This policy shows no explanation, so the text of the row before has to be cleared rather
    // than left standing.
    EXPECT_EQ(w.Explain->toPlainText(), "");

    // The User class lists its own policies; the split copy reads its policy's marks.
    Click(Key("C", German, every, inner, "U"));
    EXPECT_EQ(SelectedClass, 1);
    // The same category has other rows here than under Machine, and the rows are not sorted by
    // name: "Nur Beschriftungen" comes before "Beide Klassen".
    EXPECT_EQ(PolicyRows(), (QStringList{"Nur Beschriftungen", "Beide Klassen red"}));
    // A category of the file without policies: an empty list, no Edit > Policy.
    Click(Key("C", French, every, CategoryNamed("Empty")));
    EXPECT_TRUE(PolicyRows().isEmpty());
    EXPECT_FALSE(w.EditPol->isEnabled());
    EXPECT_EQ(w.CatName->text(), "Ne contient rien");

    // The arrow keys in the tree show the node they move to.
    Click(Key("C", French, every, CategoryNamed("Inner")));
    w.tree->setFocus();
    // In French, Inner sorts directly before Empty, so one Down goes from the first to the second;
    // in German the two stand the other way round.
    QTest::keyClick(w.tree, Qt::Key_Down);
    EXPECT_EQ(w.SelectedNode, w.TreeHost().FindNode(Key("C", French, every, CategoryNamed("Empty"))));
    EXPECT_EQ(w.CatName->text(), "Ne contient rien");
    QTest::keyClick(w.tree, Qt::Key_Up);
    EXPECT_EQ(w.SelectedCatIndex, CategoryNamed("Inner"));
    EXPECT_EQ(PolicyRows(), (QStringList{"Les deux classes", "No values"}));

    // A language or file node hides the category and empties the lists.
    Click(Key("B", French, every));
    EXPECT_FALSE(w.CatFrame->isVisible());
    EXPECT_TRUE(PolicyRows().isEmpty());
    // 0 stands for no policy, since the entries are numbered from 1.
    EXPECT_EQ(w.PolicySelected, 0);
    EXPECT_FALSE(w.SupportedOnlab->isVisible());
    EXPECT_FALSE(w.EditPolMenu->isEnabled());
    Click(Key("L", Spanish, 0));
    EXPECT_FALSE(w.CatFrame->isVisible());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Types a new name and a new explanation for one German category and checks nodes, stored strings
// and change marks, in German and in the languages that must stay as they were.
TEST_F(ZADMLScreenTest, RenamingACategoryChangesEveryNodeOfItInThatLanguageOnly) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    const qint32 cat = CategoryNamed("Every");
    Click(Key("C", German, every, cat));
    w.CatName->setFocus();
    // With the old text selected the first key replaces it; the window then gets one change for
    // each key typed.
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "Alles");
    // The category hangs under both classes, and both nodes draw on the same German string, so
    // both must change.
    for (const QString& cls : QStringList{"M", "U"}) EXPECT_EQ(NodeText(Key("C", German, every, cat, cls)), "Alles");
    EXPECT_EQ(NodeText(Key("C", English, every, cat)), "Every & all");
    EXPECT_EQ(NodeText(Key("C", French, every, cat)), "Tout & chacun");
    EXPECT_EQ(FetchString(Categories[size_t(cat)].DisplayName, German), "Alles");
    EXPECT_EQ(FetchString(Categories[size_t(cat)].DisplayName, French), "Tout & chacun");
    // The category still points to its original string: the edit replaces that string's German
    // text and does not create a new string, which the other languages would not have.
    EXPECT_EQ(Categories[size_t(cat)].DisplayName, StringNamed("Every", every));
    EXPECT_TRUE(ADMLChanged[German][size_t(every)].Changed);
    // Marks are kept for each language and file, so an edit in German leaves the French file
    // unmarked.
    EXPECT_FALSE(ADMLChanged[French][size_t(every)].Changed);

    // The explanation too, in the same language's string.
    w.CatExplain->setFocus();
    w.CatExplain->selectAll();
    QTest::keyClicks(w.CatExplain, "Hilfe");
    EXPECT_EQ(FetchString(Categories[size_t(cat)].Explain, German), "Hilfe");
    EXPECT_EQ(FetchString(Categories[size_t(cat)].Explain, English), "Line one\r\nLine two");
    // The load's report is still the only box: a category defined in the file it is shown under is
    // changed without a question.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{kReport});
}

// The tree's names fill its width: no sideways scrolling, a selection bar
// across the row, and a name it cuts shown whole as the tooltip.
TEST_F(ZADMLScreenTest, TheTreeFitsItsWidthAndACutNameShowsWholeAsTheTooltip) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    const qint32 cat = CategoryNamed("Every");
    const QString longName = "Alle Einstellungen der Anwendungen und ihrer Erweiterungen";
    Click(Key("C", German, every, cat));
    w.CatName->setFocus();
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, longName);
    // Lets the pending layout work finish, so that the sizes measured below belong to the new
    // name.
    QApplication::processEvents();
    QTreeWidget* tree = w.tree;
    QTreeWidgetItem* item = screen->TreeHost().Item(screen->TreeHost().FindNode(Key("C", German, every, cat)));
    ASSERT_EQ(item->text(0), longName);
    // Brings the row into the viewport, so that its centre is a point at which a help event can
    // find it.
    tree->scrollToItem(item);
    QApplication::processEvents();
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(tree->columnWidth(0), tree->viewport()->width());
    const QRect row = tree->visualItemRect(item);
    // QRect::right() is left plus width minus 1, so a row that starts at 0 and fills a viewport
    // 200 wide ends at 199.
    EXPECT_GE(row.right(), tree->viewport()->width() - 1);
    // Plants a known tooltip, sends the tree a help event at the item's centre and reads what is
    // shown then. If the planted text is still there, the tree offered no tip, and the result is
    // empty. The text goes through fromHtml and simplified so that markup and line wraps do not
    // count.
    auto tipAt = [tree](QTreeWidgetItem* at) {
        const QPoint point = tree->visualItemRect(at).center();
        const QString none = QStringLiteral("(none)");
        QToolTip::showText(tree->viewport()->mapToGlobal(point), none);
        QHelpEvent help(QEvent::ToolTip, point, tree->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree->viewport(), &help);
        const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().simplified();
        return shown == none ? QString() : shown;
    };
    EXPECT_EQ(tipAt(item), longName);
    // "Machine" fits its row, so no tooltip is due.
    EXPECT_EQ(tipAt(screen->TreeHost().Item(screen->TreeHost().FindNode("M"))), "");
}

// Opens languages once while another node is current and once while the German category is
// selected; neither may redirect later edits away from German.
TEST_F(ZADMLScreenTest, ALanguageOpenedLaterLeavesTheSelectionAndShowsItsImages) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    const qint32 cat = CategoryNamed("Every");
    Click(Key("C", German, every, cat));
    // The test needs French still unbuilt. The click above left it so, because the load had
    // already built the German branch.
    ASSERT_EQ(screen->TreeHost().FindNode(Key("C", French, every, cat)), 0);
    // Moves the current item to the top of the tree, so that French is opened while no category is
    // selected.
    QTest::keyClick(w.tree, Qt::Key_Home);
    w.TreeHost().Item(w.TreeHost().FindNode(Key("L", French, 0)))->setExpanded(true);
    // The German category is still the edited one; the French nodes hold their images.
    Click(Key("C", German, every, cat));
    EXPECT_EQ(w.SelectedLanguage, German);
    EXPECT_EQ(w.TreeHost().NodeImage(w.TreeHost().FindNode(Key("C", French, every, cat))), 3);
    EXPECT_EQ(w.TreeHost().NodeImage(w.TreeHost().FindNode(Key("B", French, every))), 5);
    // This time the German category is the current node while another branch is built, and it has
    // to stay so.
    w.TreeHost().Item(w.TreeHost().FindNode(Key("L", English, 0)))->setExpanded(true);
    EXPECT_EQ(w.SelectedLanguage, German);
    w.CatName->setFocus();
    w.CatName->selectAll();
    // The typed name shows where edits land after both openings: in the German node and not in the
    // English one opened last.
    QTest::keyClicks(w.CatName, "Alles");
    EXPECT_EQ(NodeText(Key("C", German, every, cat)), "Alles");
    EXPECT_EQ(NodeText(Key("C", English, every, cat)), "Every & all");
}

// Drives the tree by keyboard alone. Right opens a closed language and stays on it, a second Right
// goes to its first file; Left goes back up to the language, and a second Left closes it.
TEST_F(ZADMLScreenTest, RightOpensALanguageNotYetBuiltAndLeftClosesIt) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    TemplateTreeWidget& host = w.TreeHost();
    // The closed languages (French still unbuilt, English) and the German one the load opened.
    for (qint32 language : {French, English, German}) {
        SCOPED_TRACE(language);
        const TreeNodeId node = host.FindNode(Key("L", language, 0));
        QTreeWidgetItem* item = host.Item(node);
        w.tree->setFocus();
        w.tree->setCurrentItem(item);
        // Brings all three languages to the same start; only for one that is open, as German is
        // after the load, does it change anything.
        item->setExpanded(false);
        QTest::keyClick(w.tree, Qt::Key_Right);
        EXPECT_TRUE(host.Item(node)->isExpanded());
        EXPECT_EQ(w.tree->currentItem(), host.Item(node));
        // Opening builds the branch during the key press, and the selection must not slip onto one
        // of the new nodes.
        EXPECT_EQ(w.SelectedNode, node);
        // The next Right goes down to the language's first file.
        QTest::keyClick(w.tree, Qt::Key_Right);
        EXPECT_EQ(w.SelectedNode, host.FirstChild(node));
        QTest::keyClick(w.tree, Qt::Key_Left);
        EXPECT_EQ(w.SelectedNode, node);
        QTest::keyClick(w.tree, Qt::Key_Left);
        EXPECT_FALSE(host.Item(node)->isExpanded());
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Changes a category that is shown under every but defined in base, once refusing the question and
// once accepting it.
TEST_F(ZADMLScreenTest, AnotherFilesCategoryIsChangedOnlyAfterOneQuestion) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    const qint32 root = CategoryNamed("BaseRoot");
    const QString question = "This Category is actually defined in base.adml.\r\rDo you still wish to change it?";
    Click(Key("C", German, every, root));
    // The node's file is every, while this member holds the file that defines the category; the
    // difference between the two is what calls for the question.
    EXPECT_EQ(w.SelectedCatADMXIndex, base);
    // No: the text comes back, nothing is stored.
    testworld::Ui().AnswerMsgBox(vbNo, "actually defined in base.adml");
    w.CatName->setFocus();
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "X");
    EXPECT_EQ(w.CatName->text(), "Basiswurzel");
    EXPECT_EQ(FetchString(Categories[size_t(root)].DisplayName, German), "Basiswurzel");
    EXPECT_FALSE(ADMLChanged[German][size_t(base)].Changed);
    // Yes: asked once for all the keystrokes; base's German file is marked.
    testworld::Ui().AnswerMsgBox(vbYes, "actually defined in base.adml");
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "Wurzel");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Two questions in all: one for the refused "X" and one for the six keys of "Wurzel". A No is
    // not remembered, so the next attempt asks again, whereas a Yes covers the keys that follow.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().filter(question).size(), 2);
    // The new name has to reach both the node under the defining file and the node under the file
    // that refers to it, in the other class too.
    EXPECT_EQ(NodeText(Key("C", German, base, root)), "Wurzel");
    EXPECT_EQ(NodeText(Key("C", German, every, root, "U")), "Wurzel");
    EXPECT_TRUE(ADMLChanged[German][size_t(base)].Changed);
}

// Covers two reasons for a locked text, a string the category does not have and a language file
// the defining file does not have, and checks that the lock is lifted again for the next category.
TEST_F(ZADMLScreenTest, ATextThatCouldNotBeSavedCannotBeTyped) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    // Inner has no explain string: an entry made here would be lost at reload.
    Click(Key("C", German, every, CategoryNamed("Inner")));
    // The lock is set for each text: the missing explanation does not stop the name from being
    // edited.
    EXPECT_FALSE(w.CatName->isReadOnly());
    EXPECT_TRUE(w.CatExplain->isReadOnly());
    EXPECT_TRUE(w.CatHint->isVisibleTo(&w));
    EXPECT_TRUE(w.CatHint->text().contains("no explain text: give it one in the template editor"));
    // base has no French file: its category shown under every's cannot be changed there.
    Click(Key("C", French, every, CategoryNamed("BaseRoot")));
    EXPECT_TRUE(w.CatName->isReadOnly());
    EXPECT_TRUE(w.CatExplain->isReadOnly());
    EXPECT_EQ(w.CatHint->text(),
              "This category is defined in base, which has no ADML file in fr-FR: add it with File > Add ADML File "
              "to edit its texts.");
    // A change from code is refused the same way, naming file and culture, and put back.
    const size_t strings = StringTable.size();
    testworld::Ui().AnswerMsgBox(vbOK, "which has no ADML file in fr-FR");
    // Read-only stops only the user's typing; setText still changes the field and sends its
    // signal, so the window has to refuse the change itself.
    w.CatName->setText("Racine");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The text put back is empty because base's category has no French name, which is also why its
    // node in the tree has none.
    EXPECT_EQ(w.CatName->text(), "");
    EXPECT_EQ(StringTable.size(), strings);
    EXPECT_FALSE(ADMLChanged[French][size_t(base)].Changed);
    // An ordinary category in a file with its language file is editable again.
    Click(Key("C", French, every, CategoryNamed("Every")));
    EXPECT_FALSE(w.CatName->isReadOnly());
    EXPECT_FALSE(w.CatExplain->isReadOnly());
    EXPECT_FALSE(w.CatHint->isVisibleTo(&w));
}

// Changes the policy's explanation from code and expects the window to restore it, lock the box
// again and mark nothing as changed.
TEST_F(ZADMLScreenTest, ThePolicyExplanationIsNotEditedHere) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    Click(Key("C", French, every, CategoryNamed("Inner")));
    ASSERT_EQ(w.PolicySelected, PolicyNamed("BothPolicy"));
    const QString shown = w.Explain->toPlainText();
    // Enables the box first, so that the change meets the window's own refusal and not merely a
    // disabled control.
    w.Explain->setEnabled(true);
    w.Explain->setPlainText("changed");
    EXPECT_EQ(w.Explain->toPlainText(), shown);
    EXPECT_FALSE(w.Explain->isEnabled());
    EXPECT_FALSE(ADMLChanged[French][size_t(every)].Changed);
}

// Leaves by the menu command and by closing the window, since both ways have to ask the same
// question.
TEST_F(ZADMLScreenTest, ClosingWithChangesAsksAndNoClosesCancelKeeps) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    // No edit is needed here: what the load aligned already counts as unsaved.
    ASSERT_TRUE(AnyADMLChanges());
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes?");
    w.CloseIt->trigger();
    EXPECT_TRUE(w.isVisible());
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes?");
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// The counterpart with files that need no alignment: the load reports nothing, so closing has
// nothing to ask.
TEST_F(ZADMLScreenTest, ClosingWithoutChangesAsksNothing) {
    PlaceEvery();
    Place(Folder + "\\fr-FR\\every.adml", EditorFixture("fr-FR/every.adml"));
    ZADMLScreen& w = Open(false);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
    w.CloseIt->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
}

// With Auto Help, an open help window turns to the screen's page when it is
// first shown, and only then.
TEST_F(ZADMLScreenTest, AnOpenHelpTurnsToTheScreensPageOnItsFirstShowOnly) {
    PlaceEvery();
    Place(Folder + "\\fr-FR\\every.adml", EditorFixture("fr-FR/every.adml"));
    // Both the option and an open help window have to be in place before the editor is first
    // shown, because that first show is when the page turns.
    AutoHelp = true;
    ShowHelp(40, false);
    ZADMLScreen& w = Open(false);
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), ZADMLScreen::HelpContext);
    // Puts the other topic back, so that a second turn on the next show would be noticed.
    ShowHelp(40, false);
    w.hide();
    w.show();
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
}

// Builds its window directly instead of through Open, which waits for a title that belongs to a
// finished load, while this window closes itself.
TEST_F(ZADMLScreenTest, NoLocalADMXFileSaysHowToLoadOneAndCloses) {
    // A language folder exists, so what is lacking is template files and not languages.
    MakeFolder(Folder + "\\en-US");
    FreshModel();
    // Set by hand, since LoadFolder is not called here.
    ADMXDirectory = Folder;
    testworld::Ui().AnswerMsgBox(vbOK, "No ADMX files have been loaded. ");
    ZADMLScreen w(editor.tree);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 30000));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().last(),
              "No ADMX files have been loaded. \r\rYou must load an ADMX file via 'File\\Add existing ADMX file(s)'.");
}

// Goes through the commands that open other windows: both Find commands, the double-click on a
// policy, Help and About.
TEST_F(ZADMLScreenTest, FindOpensThePolicySearchAndADoubleClickEditsAndHelpOpensItsPage) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    Click(Key("C", German, every, CategoryNamed("Inner")));
    // Ends on the class root, so the searches start from a node that is no category.
    Click("M");
    SetSearchDefaults();
    // Slot 2 is this editor's own, the number PolSearchSource is expected to take below. The text
    // is in lower case and still finds the policy "Einfach".
    SearchSavedText[2] = "einfach";
    const std::vector<std::pair<QAction*, QString>> finds = {
        {w.FindIt[0], "No Search In Progress"},
        // Find Next runs one Next before the window shows.
        {w.FindIt[1], "Match on Policy Name:\n  Einfach"},
    };
    for (const auto& [find, status] : finds) {
        // The handler runs while the command is waiting for its dialog, so the dialog's title and
        // status must be checked in here.
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                EXPECT_EQ(d->windowTitle(), "Policy Search");
                EXPECT_EQ(d->findChild<QLabel*>("Status")->text(), status);
                return 0;
            },
            "PolSearch");
        find->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(PolSearchSource, 2);
    }
    // Find Next may have moved the selection, and the double-click below needs a policy row to
    // land on.
    Click(Key("C", German, every, CategoryNamed("Inner")));
    // A double-click on a policy opens the policy language editor.
    testworld::Ui().AnswerModal([](QDialog* d) { return d->inherits("ZADMLEdit") ? 0 : -1; }, "ZADMLEdit");
    const QPoint row = w.PolView->visualItemRect(w.PolView->topLevelItem(0)).center();
    // An item view takes a double-click only on the row that was pressed before it, so the press
    // and release come first, as they do from a real mouse.
    QTest::mousePress(w.PolView->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseRelease(w.PolView->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(w.PolView->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    w.HelpIt->trigger();
    ASSERT_TRUE(ExistingHelpWindow());
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("ADML Entries"));
    testworld::Ui().AnswerModal([](QDialog* d) { return d->inherits("AboutFrm") ? 1 : -1; }, "AboutFrm");
    w.AboutIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Checks that the developer option brings the button into sight and that a click calls the
// inspector hook once, over this window.
TEST_F(ZADMLScreenTest, TheDebugButtonFollowsTheDeveloperOption) {
    PlaceLanguages();
    // Set before Open, so the window finds the option on when it is made.
    DeveloperOption = true;
    ZADMLScreen& w = Open();
    EXPECT_TRUE(w.Frame1->isVisible());
    EXPECT_TRUE(w.Command1->isVisible());
    int shown = 0;
    ADMLEditorCalls.ShowADMLInspector = [&](QWidget* over) {
        EXPECT_EQ(over, &w);
        ++shown;
    };
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
}

// Opens the editor from the main window's menu instead of building it, over templates loaded into
// that window's own tree.
TEST_F(ZADMLScreenTest, ManageADMLOpensTheEditorOverTheTemplateEditorsTree) {
    PlaceLanguages();
    ResetTemplateModel();
    ADMXDirectory = Folder;
    DefaultLanguage = "en-US";
    QuintalMode = true;
    ZMainScreen* main = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
    ASSERT_NE(main, nullptr);
    testworld::Ui().SetLenientMsgBoxes(true);
    // Takes the steps of the template editor's load in order: list the folder's files, mark the
    // one wanted, load what is marked. Boxes are tolerated up to here; their texts are dropped
    // afterwards so that only the editor's own count.
    LoadADMXCatalogue(main->TreeHost.get(), 2);
    ASSERT_TRUE(MarkADMXFileNeeded(FileNamed("every"), true));
    LoadMarkedADMXFiles(*main->TreeHost, QString(), false);
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    QStringList seen;
    // Runs inside the trigger below. The node texts are gathered here because the editor is closed
    // before the handler returns.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* s = qobject_cast<ZADMLScreen*>(d);
            if (!s) return -1;
            s->show();  // as exec() shows it
            EXPECT_TRUE(QTest::qWaitFor([&] { return s->windowTitle() == "ADML Entries"; }, 30000));
            for (QTreeWidgetItemIterator it(s->tree); *it; ++it) seen << (*it)->text(0);
            // Queued just before closing, because the load's alignments are still unsaved and
            // closing will ask about them.
            testworld::Ui().AnswerMsgBox(vbNo, "Save Changes?");
            s->close();
            EXPECT_FALSE(s->isVisible());
            return 0;
        },
        "ZADMLScreen");
    // Queued before the command although the box appears inside it, during the editor's load.
    testworld::Ui().AnswerMsgBox(vbOK, "At least one policy");
    main->ManAdml->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(seen.contains("Alles & jedes"));
    EXPECT_TRUE(seen.contains("fr-FR"));
    // The editor was closed without saving, so the main window must not be told of a change.
    EXPECT_FALSE(main->DefaultLanguageChanged);
}

// Every file under the folder with its bytes' hash.
std::map<QString, size_t> FolderFiles() {
    std::map<QString, size_t> files;
    const QString root = ToLinuxPath(Folder);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the path below the folder with its leading slash, such as
        // "/DE-de/every.adml". The hashes serve only for comparison with each other within one
        // run.
        files[path.mid(root.size())] = qHash(testworld::ReadFile(path));
    }
    return files;
}

// A scripted answer to the save dialog: Save, or Cancel.
ScriptedUi::ModalHandler SaveDialog(bool save, QStringList* rows = nullptr) {
    // The handler keeps the pointer and fills the list later, when the dialog comes up, so the
    // caller's list has to live until the command has returned.
    return [save, rows](QDialog* d) {
        auto* dialog = qobject_cast<ZSaveADMLFiles*>(d);
        if (!dialog) return -1;
        dialog->show();
        // Read before the click, while the rows still show what is about to be saved. Only ticked
        // rows are noted, as "language|file", with "|bold" added when the file's name is in bold.
        if (rows)
            for (int r = 0; r < dialog->ListView1->topLevelItemCount(); ++r) {
                const QTreeWidgetItem* i = dialog->ListView1->topLevelItem(r);
                if (i->checkState(0) == Qt::Checked)
                    *rows << i->text(0) + "|" + i->text(1) + (i->font(1).bold() ? "|bold" : "");
            }
        QTest::mouseClick(save ? dialog->OkCmd : dialog->Cancel, Qt::LeftButton);
        return dialog->result();
    };
}

// Renames one category, saves, and then checks three things: which row the dialog ticked, which
// file on disk changed, and what that file holds when read back.
TEST_F(ZADMLScreenTest, ARenamedGermanCategoryIsSavedToItsFileAloneThroughFileSave) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    // The load's own alignments are saved first, so that only the rename is left.
    testworld::Ui().AnswerModal(SaveDialog(true), "ZSaveADMLFiles");
    w.SaveIt->trigger();
    // From here a single edit must be the only change; otherwise the one ticked row and the one
    // changed file below would prove nothing.
    ASSERT_FALSE(AnyADMLChanges());
    const std::map<QString, size_t> before = FolderFiles();

    const qint32 cat = CategoryNamed("Every");
    Click(Key("C", German, every, cat));
    w.CatName->setFocus();
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "Alles neu");
    QStringList ticked;
    testworld::Ui().AnswerModal(SaveDialog(true, &ticked), "ZSaveADMLFiles");
    w.SaveIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ticked, QStringList{"DE-de|every|bold"});
    EXPECT_FALSE(AnyADMLChanges());

    std::map<QString, size_t> after = FolderFiles();
    ASSERT_TRUE(after.count("/DE-de/every.adml"));
    EXPECT_NE(after["/DE-de/every.adml"], before.at("/DE-de/every.adml"));
    // With the German file taken out of both maps the rest must be equal, which also catches a
    // file that was added or has vanished.
    after.erase("/DE-de/every.adml");
    std::map<QString, size_t> others = before;
    others.erase("/DE-de/every.adml");
    EXPECT_EQ(after, others);

    // Read back: the new text, every other string of the file, the ADMX's presentations.
    const QByteArray written = Disk(Folder + "\\DE-de\\every.adml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(written.constData(), size_t(written.size())));
    std::map<QString, QString> strings;
    QStringList presentations;
    // Matching by local name finds the elements whether or not they carry a namespace prefix.
    for (pugi::xpath_node n : doc.select_nodes("//*[local-name()='string']"))
        strings[QString::fromUtf8(n.node().attribute("id").value())] = QString::fromUtf8(n.node().child_value());
    for (pugi::xpath_node n : doc.select_nodes("//*[local-name()='presentation']"))
        presentations << QString::fromUtf8(n.node().attribute("id").value());
    EXPECT_EQ(strings["Every"], "Alles neu");
    EXPECT_EQ(strings["Inner"], "Innen €");
    EXPECT_EQ(strings["OneItem"], "One list item");
    // The exact count catches strings lost or added beyond the three read by name.
    EXPECT_EQ(strings.size(), 22u);
    // Sorted because the order of the presentations in the file is not what is checked.
    presentations.sort();
    EXPECT_EQ(presentations, (QStringList{"BothShown", "LabelsOnly"}));

    // The German file read again holds the new name, aligned: nothing left to report.
    testworld::Ui().Clear();
    // Goes back to the files on disk, so the new name can only come from the saved file. No answer
    // is queued, since the saved texts should need no alignment.
    w.ReloadLanguages();
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();
    EXPECT_EQ(NodeText(Key("C", German, every, cat)), "Alles neu");
    EXPECT_FALSE(AnyADMLChanges());
}

// Answers Yes to the closing question twice. Cancelling the save dialog keeps both window and
// changes; saving lets the close go through.
TEST_F(ZADMLScreenTest, ClosingWithChangesAndYesOpensTheSaveDialogWhoseCancelKeepsTheWindow) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes?").AnswerModal(SaveDialog(false), "ZSaveADMLFiles");
    w.CloseIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(AnyADMLChanges());
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes?").AnswerModal(SaveDialog(true), "ZSaveADMLFiles");
    w.CloseIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(AnyADMLChanges());
    // The save wrote no file of an own culture.
    EXPECT_FALSE(w.OwnLanguageSaved);
}

// Checks that both Add commands ask about unsaved changes, that No or a cancelled save ends the
// command, and that the dialog opens after a complete save.
TEST_F(ZADMLScreenTest, AddLanguageWithUnsavedChangesAsksFirstAndNoDropsTheCommand) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    ASSERT_TRUE(AnyADMLChanges());
    testworld::Ui().AnswerMsgBox(vbNo, "changes to ADML files outstanding");
    w.AddLang->trigger();
    testworld::Ui().AnswerMsgBox(vbNo, "changes to ADML files outstanding");
    w.AddADMLFile_->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(AnyADMLChanges());

    // Yes saves first; only when everything was saved does the dialog open,
    // and a folder it made is in the tree afterwards.
    testworld::Ui()
        .AnswerMsgBox(vbYes, "changes to ADML files outstanding")
        .AnswerModal(SaveDialog(false), "ZSaveADMLFiles");
    // Only the question and the save dialog are scripted here: after the cancelled save no
    // language dialog is expected.
    w.AddLang->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    testworld::Ui()
        .AnswerMsgBox(vbYes, "changes to ADML files outstanding")
        .AnswerModal(SaveDialog(true), "ZSaveADMLFiles")
        .AnswerModal(
            [](QDialog* d) {
                auto* add = qobject_cast<ZADMLAddLang*>(d);
                if (!add) return -1;
                add->show();
                // The culture's row has to be selected before the buttons are clicked, as the
                // selection tells the dialog which folder to make.
                for (int r = 0; r < add->ListView1->topLevelItemCount(); ++r)
                    if (add->ListView1->topLevelItem(r)->text(0) == "it-IT")
                        add->ListView1->topLevelItem(r)->setSelected(true);
                add->Command1->click();
                add->Command2->click();
                // The answer is 0, yet the new folder must still show up in the tree afterwards.
                return 0;
            },
            "ZADMLAddLang");
    w.AddLang->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(QFileInfo(ToLinuxPath(Folder + "\\it-IT")).isDir());
    QStringList languages;
    for (TreeNodeId l = w.TreeHost().FirstChild(w.TreeHost().FindNode("M")); l; l = w.TreeHost().NextSibling(l))
        languages << w.TreeHost().NodeText(l);
    EXPECT_EQ(languages, (QStringList{"DE-de", "en-US", "es-ES", "fr-FR", "it-IT"}));
}

// Runs the shared layout check with a category selected, so that the category's fields and the
// policy list are part of what is measured. An empty text means nothing was found.
TEST_F(ZADMLScreenTest, TheWindowOpensWhole) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    Click(Key("C", German, every, CategoryNamed("Inner")));
    EXPECT_EQ(admldialogtest::OpeningFaults(&w), "");
}

// Runs the policy search over this window's tree and follows it hit by hit, checking that each hit
// selects a node of the language whose text matched.
TEST_F(ZADMLScreenTest, ThePolicySearchReadsEachNodesLanguageAndFile) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    SetSearchDefaults();
    // The same source number that the Find commands set for this editor; it is in place before the
    // search window is made.
    PolSearchSource = 2;
    PolSearch s(w);
    // The registry entries are the template editor's; used policies too.
    for (QCheckBox* box : {s.RegKeys, s.ValueName, s.Value}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_FALSE(s.UsedOnly->isVisibleTo(&s));
    struct Case {
        const char* text;
        QStringList hits;  // status, then the language of the node
    };
    // Writes an expected hit as the status, then " @", the class letter and the language number.
    // With language 2, in("x", 2) gives "x @M2".
    const auto in = [](const QString& status, qint32 language, const char* cls = "M") {
        return status + " @" + cls + QString::number(language);
    };
    const Case cases[] = {
        // The German explanation only under the German nodes.
        {"wertepaar", {in("Match on explanation:|  Einfach", German)}},
        // The English text in English and in French, which copied it.
        {"A VALUE PAIR",
         {in("Match on explanation:|  Simple", English), in("Match on explanation:|  Simple FR", French)}},
        {"simple fr", {in("Match on Policy Name:|  Simple FR", French)}},
        // Inner is a category of both classes.
        {"Intérieur",
         {in("Match on Category:|  Intérieur €", French), in("Match on Category:|  Intérieur €", French, "U")}},
    };
    // Each search ends with a "No match found" box for which no answer is queued.
    testworld::Ui().SetLenientMsgBoxes(true);
    for (const Case& c : cases) {
        s.Text1->setText(c.text);
        QStringList hits;
        // A box beyond this count marks the end of the search. The loop also stops at ten hits, so
        // a search that never ends fails the comparison instead of hanging the test.
        qsizetype boxes = testworld::Ui().MsgBoxTexts().size();
        s.SearchButton[0]->click();
        while (testworld::Ui().MsgBoxTexts().size() == boxes && hits.size() < 10) {
            // The status has its line breaks turned into bars, to match the way the cases are
            // written.
            hits << QString(s.Status->text()).replace('\n', '|') + " @" + w.TreeHost().NodeKey(w.SelectedNode).left(1) +
                        QString::number(w.SelectedLanguage);
            // The second part of the key is the file: "MC2-3-5" gives "3". Every hit therefore has
            // to lie under every, not under base.
            EXPECT_EQ(w.TreeHost().NodeKey(w.SelectedNode).section('-', 1, 1), QString::number(every)) << c.text;
            s.SearchButton[1]->click();
        }
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().last(), "No match found");
        EXPECT_EQ(hits, c.hits) << c.text;
    }
}

// The shared check gives one line for each fault it finds in the menu bar's Alt keys; they are
// joined so that a failure prints them all.
TEST_F(ZADMLScreenTest, EveryAltKeyOfTheBarReachesItsMenu) {
    PlaceLanguages();
    ZADMLScreen& w = Open();
    EXPECT_EQ(menukeys::Faults(&w, w.MenuBar).join("\n").toStdString(), "");
}

}  // namespace

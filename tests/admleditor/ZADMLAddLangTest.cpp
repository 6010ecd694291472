// The Add Language dialog offscreen: the culture list with the folders that
// exist, folders made for the selected rows, the opener's flag, failures.
#include "ADMLDialogTestSupport.h"
#include "admleditor/ZADMLAddLang.h"
#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/ADMLLanguages.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Checks the dialog that makes language folders, first by itself and then through the editor
// window's menu. The first fixture sets up two folders and the matching LanguageList, from which
// the dialog marks its rows; a click makes the missing folders on disk, updates their rows and
// sets the opener's flag. The second fixture loads real template files and shows what the flag
// leads to: a reload when a folder was made, nothing otherwise. A table of spellings closes the
// file and pins down how culture names are written.
const QString StoreZADMLAddLangTest = QStringLiteral("C:\\PolicyDefinitions");

class AddLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadCultureNames();
        ADMXDirectory = StoreZADMLAddLangTest;
        // The editor's languages as its load found them: one in another case.
        for (const char* folder : {"en-US", "lv-lv"}) QDir().mkpath(ToLinuxPath(StoreZADMLAddLangTest + "\\" + folder));
        // The first entry is empty because language numbers start at 1. The list has to agree with
        // the folders made above, as the dialog takes its marks from here.
        LanguageList = QStringList{QString(), "en-US", "lv-lv"};
    }
    // The match respects case, so a test can tell de-DE from de-de; a culture not listed gives
    // null.
    static QTreeWidgetItem* Row(ZADMLAddLang& d, const QString& culture) {
        const auto found = d.ListView1->findItems(culture, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Gathers names in the order the rows are shown, so the result depends on the current sorting.
    static QStringList Created(ZADMLAddLang& d) {
        QStringList names;
        for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
            if (d.ListView1->topLevelItem(r)->text(1) == ZADMLAddLang::CreatedText)
                names << d.ListView1->topLevelItem(r)->text(0);
        return names;
    }
    // Asks the disk and not the dialog; a plain file of that name does not count as a folder.
    static bool IsFolder(const QString& culture) {
        return QFileInfo(ToLinuxPath(StoreZADMLAddLangTest + "\\" + culture)).isDir();
    }
    bool made = false;
};

TEST_F(AddLanguageTest, TheListHoldsEveryCultureAndMarksTheFoldersOfAnyCase) {
    ZADMLAddLang d(made);
    EXPECT_EQ(d.windowTitle(), "Add Language");
    EXPECT_EQ(d.ListView1->headerItem()->text(0), "Langauge");
    EXPECT_EQ(d.ListView1->headerItem()->text(1), "Exists");
    EXPECT_EQ(d.Command1->text(), "Create directory for the selected languages");
    ASSERT_EQ(d.ListView1->topLevelItemCount(), 36);
    EXPECT_EQ(d.ListView1->topLevelItem(0)->text(0), "ar-SA");
    // Each as its folder is spelled: the one on disk, else the one made.
    EXPECT_EQ(d.ListView1->topLevelItem(35)->text(0), "zh-TW");
    EXPECT_NE(Row(d, "de-DE"), nullptr);
    EXPECT_EQ(Row(d, "de-de"), nullptr);
    // lv-lv is marked and shown as its folder is spelled, although the usual form would be lv-LV.
    EXPECT_EQ(Created(d), QStringList({"en-US", "lv-lv"}));
    EXPECT_EQ(d.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);

    // A header click sorts by that column and keeps the order.
    d.ListView1->header()->sectionClicked(1);
    // Empty texts sort before the created mark, so after sorting by the second column the last of
    // the 36 rows, index 35, must be a marked one.
    EXPECT_EQ(d.ListView1->topLevelItem(35)->text(1), ZADMLAddLang::CreatedText);
    d.ListView1->header()->sectionClicked(0);
    EXPECT_EQ(d.ListView1->topLevelItem(0)->text(0), "ar-SA");
    EXPECT_FALSE(made);
}

TEST_F(AddLanguageTest, TheCommandMakesTheSelectedFoldersThatAreMissing) {
    struct Case {
        QStringList selected;
        // Folders expected on disk after the click, including those made by earlier cases; the
        // rows are checked against the selection only.
        QStringList createdAfter;
        bool made;
    };
    // The cases build on one another, since the folders stay on disk: de-DE, made by the third, is
    // still expected by the fourth. Selecting only folders that exist leaves the flag false, while
    // one missing folder among the selected rows is enough to set it.
    const std::vector<Case> cases = {
        {{}, {"en-US", "lv-lv"}, false},
        {{"en-US", "lv-lv"}, {"en-US", "lv-lv"}, false},  // nothing new
        {{"de-DE"}, {"de-DE", "en-US", "lv-lv"}, true},
        {{"fr-FR", "lv-lv", "zh-CN"}, {"de-DE", "en-US", "fr-FR", "lv-lv", "zh-CN"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(",").toStdString());
        made = false;
        // A new dialog for each case starts with no selection and with rows read afresh from
        // LanguageList.
        ZADMLAddLang d(made);
        for (const QString& s : c.selected) Row(d, s)->setSelected(true);
        d.Command1->click();
        EXPECT_EQ(made, c.made);
        for (const QString& s : c.createdAfter) EXPECT_TRUE(IsFolder(s)) << s.toStdString();
        QStringList created = Created(d);
        // Rows made by this click show it; those made by the one before do
        // not, as the list was read from the load's languages.
        for (const QString& s : c.selected) EXPECT_TRUE(created.contains(s)) << s.toStdString();
        EXPECT_TRUE(testworld::Ui().Prompts().empty());
    }
    // A culture that no case selects must not get a folder.
    EXPECT_FALSE(IsFolder("it-it"));
    // No folder beside the language folders but those asked for, each made
    // as the list spells it.
    EXPECT_EQ(QDir(ToLinuxPath(StoreZADMLAddLangTest)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"de-DE", "en-US", "fr-FR", "lv-lv", "zh-CN"}));
}

TEST_F(AddLanguageTest, AFolderThatCannotBeMadeIsNamedAndStaysUncreated) {
    // A file of the culture's name stands where the folder would go.
    testworld::WriteFile(ToLinuxPath(StoreZADMLAddLangTest + "\\it-it"), "not a folder");
    ZADMLAddLang d(made);
    Row(d, "it-IT")->setSelected(true);
    // The second row shows that one failure does not end the run: ja-JP comes after it-IT in the
    // list and still gets its folder, which is also what sets the flag.
    Row(d, "ja-JP")->setSelected(true);
    testworld::Ui().AnswerMsgBox(vbOK, "Could not create the language folder:\r" + StoreZADMLAddLangTest + "\\it-IT");
    d.Command1->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Row(d, "it-IT")->text(1), "");
    EXPECT_EQ(Row(d, "ja-JP")->text(1), ZADMLAddLang::CreatedText);
    EXPECT_TRUE(made);
    // The file in the way must keep its content, so making the folder may not replace it.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(StoreZADMLAddLangTest + "\\it-it")), "not a folder");
}

TEST_F(AddLanguageTest, TheDialogOpensWholeAndItsListGrowsWithIt) {
    ZADMLAddLang d(made);
    EXPECT_EQ(admldialogtest::OpeningFaults(&d), "");
    EXPECT_EQ(d.size(), QSize(713, 462));
    const QRect list = d.ListView1->geometry(), frame = d.Frame1->geometry();
    d.show();
    // The dialog grows from 713 by 462 to 913 by 562, which is 200 wider and 100 higher. The list
    // takes up all of that, while the frame keeps its size and moves by half the extra width, 100,
    // and by the full extra height, 100.
    d.resize(913, 562);
    // Lets pending resize and layout events run before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(d.ListView1->geometry(), list.adjusted(0, 0, 200, 100));
    EXPECT_EQ(d.Frame1->geometry(), frame.translated(100, 100));
}

TEST_F(AddLanguageTest, CloseEndsTheDialogAndHelpOpensItsPage) {
    ZADMLAddLang d(made);
    d.Helper->click();
    admldialogtest::ExpectHelpPage(ZADMLAddLang::HelpContext, "Add Language");
    d.Command2->click();
    // Close gives Accepted here too, so only the flag tells whether a folder was made.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(made);
}

}  // namespace

namespace {
using namespace admldialogtest;

// File > Add Language of the editor window over the writer fixture's folder.
class AddLanguageFromTheEditor : public ::testing::Test {
protected:
    // The files are loaded before the window is built on their tree, and the prompts are cleared
    // after the load so that the tests count only their own.
    void SetUp() override {
        LoadCultureNames();
        PlaceEvery();
        LoadFolder(editor, {"every", "base"});
        testworld::Ui().SetLenientMsgBoxes(false);
        testworld::Ui().Clear();
        screen = std::make_unique<ZADMLScreen>(editor.tree);
        screen->Timer1_Timer();
    }
    QStringList Languages() const { return ChildTexts(screen->TreeHost(), screen->TreeHost().FindNode("M")); }
    // The dialog as the user answers it: the culture selected, the button pressed.
    static ScriptedUi::ModalHandler Create(const QString& culture) {
        // The culture is captured by value because the handler runs later, when the menu command
        // opens the dialog, and the argument may be gone by then.
        return [culture](QDialog* d) {
            auto* add = qobject_cast<ZADMLAddLang*>(d);
            // An empty culture means the user just closes the dialog without making anything.
            if (!culture.isEmpty()) {
                add->ListView1->findItems(culture, Qt::MatchExactly, 0).front()->setSelected(true);
                add->Command1->click();
            }
            add->Command2->click();
            return 1;
        };
    }
    EditorTree editor;
    // Declared after the editor so that it is destroyed first, while the tree it was given still
    // exists.
    std::unique_ptr<ZADMLScreen> screen;
};

TEST_F(AddLanguageFromTheEditor, ANewFolderIsLoadedAsALanguage) {
    ASSERT_EQ(Languages(), QStringList({"en-US"}));
    testworld::Ui().AnswerModal(Create("de-DE"), "ZADMLAddLang");
    screen->AddLang->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Languages(), QStringList({"de-DE", "en-US"}));
    // The new language has to appear under both roots, M and U, not only under the one that
    // Languages reads.
    EXPECT_EQ(ChildTexts(screen->TreeHost(), screen->TreeHost().FindNode("U")), QStringList({"de-DE", "en-US"}));
    // Nothing made: no load, no question.
    testworld::Ui().AnswerModal(Create(QString()), "ZADMLAddLang");
    screen->AddLang->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
}

TEST_F(AddLanguageFromTheEditor, UnsavedEditsAreSavedFirstOrTheCommandIsDropped) {
    const qint32 en = LanguageNumber("en-US"), every = FileNamed("every");
    const QString question = "There are some changes to ADML files outstanding.";
    struct Case {
        const char* what;
        int answer;
        ScriptedUi::ModalHandler save;  // the save dialog, when it opens
        bool opens;                     // Add Language opens
    };
    // The case that adds fr-FR stands last, because the language stays in the tree and would spoil
    // the check that a dropped command adds nothing.
    const std::vector<Case> cases = {
        {"No drops the command", vbNo, nullptr, false},
        {"a cancelled save drops it", vbYes,
         [](QDialog* d) { return qobject_cast<ZSaveADMLFiles*>(d)->Cancel->click(), 0; }, false},
        {"a save of all goes on", vbYes, [](QDialog* d) { return qobject_cast<ZSaveADMLFiles*>(d)->OkCmd->click(), 1; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testworld::Ui().Clear();
        // The flag alone makes the window believe there is an unsaved edit, and each case sets it
        // anew because a save clears it.
        ADMLChanged[size_t(en)][size_t(every)].Changed = true;
        testworld::Ui().AnswerMsgBox(c.answer, question);
        // A case without a save handler queues none, so a save dialog is expected only after Yes.
        if (c.save) testworld::Ui().AnswerModal(c.save, "ZSaveADMLFiles");
        if (c.opens) testworld::Ui().AnswerModal(Create("fr-FR"), "ZADMLAddLang");
        screen->AddLang->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        // The edit stays pending when the command is dropped and is gone once it was saved. The
        // language number is looked up again because adding a folder makes the list be read anew.
        EXPECT_EQ(ADMLChanged[size_t(LanguageNumber("en-US"))][size_t(every)].Changed, !c.opens);
        EXPECT_EQ(Languages().contains("fr-FR"), c.opens);
    }
}

}  // namespace

namespace {
TEST(UsualCultureSpelling, LanguageLowerScriptCapitalisedRegionUpper) {
    // The parts are told apart by place and length: in sr-latn-cs the first stays lower case, the
    // four letters become Latn and the last becomes CS. A lone language such as en must not be
    // taken for a region.
    const std::pair<const char*, const char*> cases[] = {
        {"fr-fr", "fr-FR"}, {"LV-LV", "lv-LV"}, {"ar-SA", "ar-SA"}, {"sr-latn-cs", "sr-Latn-CS"}, {"en", "en"}};
    for (const auto& [given, usual] : cases) EXPECT_EQ(UsualCultureSpelling(given), usual) << given;
}
}  // namespace

// The Add Additional ADML Files dialog offscreen: one row per language and
// file with what the folders hold, copies from each file's own culture with
// the files it references, each once, and what a failed copy leaves.
#include "ADMLDialogTestSupport.h"
#include "admleditor/ZADMLAddFile.h"
#include "admleditor/ZADMLScreen.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>

using namespace admldialogtest;

namespace {

// Drives the copy dialog over a folder with three languages and two files, where every references
// base. The fixture leaves de-DE empty and gives fr-FR only every, so the rows start with
// different states. A test loads the languages, opens the dialog, selects rows and clicks the copy
// button; it then compares the bytes on disk, the third column and the flag made, which the dialog
// receives from its opener. A last test goes through the editor window's menu instead and checks
// that the copies turn up in its tree.
class AddFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceEvery();
        QDir().mkpath(ToLinuxPath(Folder + "\\de-DE"));
        Place(AdmlAt("fr-FR", "every"), Disk(AdmlAt("en-US", "every")));
    }
    // The assertion inside ends only this helper when the row is missing; the calling test carries
    // on.
    void Select(ZADMLAddFile& d, const QString& language, const QString& file) {
        QTreeWidgetItem* row = FindRow(d.ListView1, language, file);
        ASSERT_NE(row, nullptr) << language.toStdString() << " " << file.toStdString();
        row->setSelected(true);
    }
    EditorTree editor;
    bool made = false;
};

TEST_F(AddFileTest, EveryLanguageListsTheEditorsFilesWithWhatItsFolderHolds) {
    // A file the load could not read is in its folder all the same.
    Place(AdmlAt("fr-FR", "base"), "<not xml");
    LoadLanguages(editor);
    ZADMLAddFile d(made);
    EXPECT_EQ(d.windowTitle(), "Add Additional ADML Files");
    EXPECT_EQ(d.Command1->text(), "Copy from Default Language");
    // RowTexts joins a row's columns with bars, so a row ending in a bar has an empty status.
    // Three languages with two files each give six rows, ordered by language and then by file.
    EXPECT_EQ(RowTexts(d.ListView1), QStringList({"de-DE|base|", "de-DE|every|", "en-US|base|Exists",
                                                  "en-US|every|Exists", "fr-FR|base|Exists", "fr-FR|every|Exists"}));
    EXPECT_EQ(d.ListView1->headerItem()->text(0), "Langauge");
    // Emitting the header's signal has the effect of a click on the File column: the three base
    // rows move ahead of the every rows.
    d.ListView1->header()->sectionClicked(1);
    EXPECT_EQ(RowTexts(d.ListView1).mid(0, 3), QStringList({"de-DE|base|", "en-US|base|Exists", "fr-FR|base|Exists"}));
    // Selecting the unread file copies nothing over it.
    Select(d, "fr-FR", "base");
    d.Command1->click();
    EXPECT_EQ(Disk(AdmlAt("fr-FR", "base")), "<not xml");
    EXPECT_FALSE(made);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // Nor one that was put there after the dialog opened.
    Place(AdmlAt("de-DE", "base"), "mine");
    // Only every is selected, but it references base, so base is tried as well. Its row was filled
    // while the file was still absent, so the copy has to look at the disk and not at the row; the
    // row then changes to Exists although nothing was written for it.
    Select(d, "de-DE", "every");
    d.Command1->click();
    EXPECT_EQ(Disk(AdmlAt("de-DE", "base")), "mine");
    EXPECT_EQ(FindRow(d.ListView1, "de-DE", "base")->text(2), ZADMLAddFile::ExistsText);
    EXPECT_EQ(Disk(AdmlAt("de-DE", "every")), Disk(AdmlAt("en-US", "every")));
    // The flag comes from every alone, since base was already there.
    EXPECT_TRUE(made);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(AddFileTest, CopyingAFileAlsoCopiesTheFilesItReferencesIntoTheSameLanguage) {
    LoadLanguages(editor);
    ZADMLAddFile d(made);
    Select(d, "de-DE", "every");
    d.Command1->click();
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_TRUE(made);
    // Only every was selected; base arrives through the reference, and its row has to be updated
    // too.
    for (const QString name : {"every", "base"}) {
        EXPECT_EQ(Disk(AdmlAt("de-DE", name)), Disk(AdmlAt("en-US", name))) << name.toStdString();
        EXPECT_EQ(FindRow(d.ListView1, "de-DE", name)->text(2), ZADMLAddFile::ExistsText);
    }
    // The other language is left alone.
    EXPECT_FALSE(OnDisk(AdmlAt("fr-FR", "base")));
    EXPECT_EQ(FindRow(d.ListView1, "fr-FR", "base")->text(2), "");
}

TEST_F(AddFileTest, AFileWithoutFallbackCultureIsCopiedFromTheCultureItWasReadIn) {
    // base names no culture: it is read from the configured language's folder.
    DefaultLanguage = "fr-FR";
    QByteArray french = Disk(AdmlAt("en-US", "base"));
    // The changed text makes the fr-FR file differ from the en-US one, so the comparison after the
    // copy shows which folder it came from.
    french.replace("<displayName>", "<displayName>FR ");
    Place(AdmlAt("fr-FR", "base"), french);
    // With the en-US file gone, a copy that still looked there would fail instead of finding the
    // same name by chance.
    QFile::remove(ToLinuxPath(AdmlAt("en-US", "base")));
    LoadLanguages(editor);
    ASSERT_EQ(OwnCultureOf(FileNamed("base")), "fr-FR");
    ZADMLAddFile d(made);
    Select(d, "de-DE", "base");
    d.Command1->click();
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(Disk(AdmlAt("de-DE", "base")), french);
    EXPECT_FALSE(OnDisk(AdmlAt("de-DE", "every")));  // base uses no other file
    EXPECT_TRUE(made);
    // DefaultLanguage is a global that outlives the test, so the value set above is taken back.
    DefaultLanguage.clear();
}

TEST_F(AddFileTest, AMissingSourceIsNamedOnceAndItsRowStaysEmpty) {
    LoadLanguages(editor);
    // Removed after the load, so the model still lists base and every still references it while
    // its source is gone.
    QFile::remove(ToLinuxPath(AdmlAt("en-US", "base")));
    ZADMLAddFile d(made);
    Select(d, "de-DE", "every");
    // base is now wanted twice, once by its own row and once through every. The message must still
    // name it a single time, and the failure must not stop every from being copied.
    Select(d, "de-DE", "base");
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Could not copy these ADML files:\r" + AdmlAt("en-US", "base") + " does not exist");
    d.Command1->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(FindRow(d.ListView1, "de-DE", "every")->text(2), ZADMLAddFile::ExistsText);
    EXPECT_EQ(FindRow(d.ListView1, "de-DE", "base")->text(2), "");
    EXPECT_FALSE(OnDisk(AdmlAt("de-DE", "base")));
    // One successful copy is enough to set the flag, even when another file failed.
    EXPECT_TRUE(made);
}

TEST_F(AddFileTest, FilesThatReferenceEachOtherAreEachTriedOnce) {
    LoadLanguages(editor);
    // base uses every's namespace too.
    const qint32 every = FileNamed("every"), base = FileNamed("base");
    // every already references base, so this entry closes a circle. Following references without
    // remembering the files already tried would never end.
    TemplateFiles[size_t(base)].Using.push_back(NamespaceRef{every, "every", "Oltrane.Tests.Every"});
    struct Case {
        bool sourcesThere;
        QStringList statuses;  // de-DE base, de-DE every
        int prompts;
    };
    // The order matters: the first case has no sources and leaves de-DE empty, so the second can
    // still show both files being copied. Reversed, both rows would say Exists from the start.
    for (const Case& c : {Case{false, {"", ""}, 1}, Case{true, {"Exists", "Exists"}, 0}}) {
        SCOPED_TRACE(c.sourcesThere);
        for (const QString name : {"every", "base"}) {
            const QString at = ToLinuxPath(AdmlAt("en-US", name));
            // The first case moves each source aside under the ending .away and the second moves
            // it back.
            c.sourcesThere ? QFile::rename(at + ".away", at) : QFile::rename(at, at + ".away");
        }
        testworld::Ui().Clear();
        // Both failures belong in one box. base comes first in it because it is the selected file,
        // and every follows as its reference.
        if (!c.sourcesThere)
            testworld::Ui().AnswerMsgBox(vbOK, "Could not copy these ADML files:\r" + AdmlAt("en-US", "base") +
                                                   " does not exist\r" + AdmlAt("en-US", "every") + " does not exist");
        made = false;
        ZADMLAddFile d(made);
        Select(d, "de-DE", "base");
        d.Command1->click();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(int(testworld::Ui().Prompts().size()), c.prompts);
        EXPECT_EQ(FindRow(d.ListView1, "de-DE", "base")->text(2), c.statuses[0]);
        EXPECT_EQ(FindRow(d.ListView1, "de-DE", "every")->text(2), c.statuses[1]);
        // With no source nothing is copied, and the flag has to stay false so that the opener has
        // no reason to reload.
        EXPECT_EQ(made, c.sourcesThere);
    }
}

TEST_F(AddFileTest, TheDialogOpensWhole) {
    LoadLanguages(editor);
    ZADMLAddFile d(made);
    EXPECT_EQ(OpeningFaults(&d), "");
    // The rectangle is left, top, width and height, so the list ends at 689 across and 393 down.
    EXPECT_EQ(d.ListView1->geometry(), QRect(16, 40, 673, 353));
}

TEST_F(AddFileTest, CloseLeavesTheFlagAndHelpOpensItsPage) {
    LoadLanguages(editor);
    ZADMLAddFile d(made);
    d.Helper->click();
    ExpectHelpPage(ZADMLAddFile::HelpContext, "Add Additional ADML Files");
    d.Command2->click();
    // Closing counts as accepted even when nothing was copied, so the opener learns of copies from
    // the flag and not from the result.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(made);
}

}  // namespace

namespace {

// File > Add ADML File of the editor window: the copies are loaded as the
// language's files.
TEST(AddFileFromTheEditor, ItAsksBeforeDroppingEditsAndLoadsTheCopiesIntoTheLanguage) {
    PlaceEvery();
    QDir().mkpath(ToLinuxPath(Folder + "\\de-DE"));
    EditorTree editor;
    LoadFolder(editor, {"every", "base"});
    testworld::Ui().SetLenientMsgBoxes(false);
    ZADMLScreen screen(editor.tree);
    // Called directly, so the window's delayed start has run before the first check without
    // waiting for the timer.
    screen.Timer1_Timer();
    const TemplateTreeHost& tree = screen.TreeHost();
    const QString german = "ML" + QString::number(LanguageNumber("de-DE"));
    // The de-DE folder exists but holds no files, so its node is there without children.
    EXPECT_EQ(ChildTexts(tree, tree.FindNode(german)), QStringList());
    // With an unsaved edit it asks first; No drops the command.
    const qint32 en = LanguageNumber("en-US"), every = FileNamed("every");
    // Setting the flag by hand has the effect of an unsaved edit without any typing.
    ADMLChanged[size_t(en)][size_t(every)].Changed = true;
    testworld::Ui().Clear();
    testworld::Ui().AnswerMsgBox(vbNo, "There are some changes to ADML files outstanding.");
    screen.AddADMLFile_->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
    // Cleared again, otherwise the second run of the command would ask the same question, for
    // which no answer is queued.
    ADMLChanged[size_t(en)][size_t(every)].Changed = false;

    testworld::Ui().Clear();
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* add = qobject_cast<ZADMLAddFile*>(d);
            // The handler runs while the menu command waits in the dialog: it selects, copies and
            // closes, and the window reloads after that.
            FindRow(add->ListView1, "de-DE", "every")->setSelected(true);
            add->Command1->click();
            add->Command2->click();
            return 1;
        },
        "ZADMLAddFile");
    screen.AddADMLFile_->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();
    // The language's files show once it is opened.
    screen.TreeHost().Item(tree.FindNode(german))->setExpanded(true);
    // base is listed although only every was selected, as the dialog copied it along.
    EXPECT_EQ(ChildTexts(tree, tree.FindNode(german)), QStringList({"base", "every"}));
    EXPECT_TRUE(ADMLPairTakesPart(LanguageNumber("de-DE"), FileNamed("every")));
}

}  // namespace

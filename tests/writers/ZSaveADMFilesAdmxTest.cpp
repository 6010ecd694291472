// The save dialog with a loaded ADMX file: the ADML rebuild line after new
// IDs, and Save As with the ADMX file dialog.
#include "SaveDialogAnswers.h"
#include "WriterTestSupport.h"

#include "writers/AdmSaveCalls.h"
#include "writers/ZSaveADMFiles.h"

#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

using namespace writertest;

namespace {

// Each test starts from the state SetUp leaves: the file "every" loaded from Folder and marked
// Changed. A test then clicks one of the dialog's OkCmd buttons and checks the outcome in
// TemplateFiles, on the test disk and in what the scripted Ui recorded.
class SaveDialogAdmxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lines reported during a save are collected here, so a test can check their number as
        // well as their text.
        AdmSaveCalls.AppendADMLFileList = [this](const QString& line) { lines << line; };
        PlaceEvery();
        LoadFolder(editor, {"every"});
        every = FileNamed("every");
        // Index 0 counts as not found. Stopping here keeps the next line from marking entry 0, and
        // the test body does not run.
        ASSERT_NE(every, 0);
        TemplateFiles[size_t(every)].Changed = true;
    }
    // The dialog with only the row of "every" ticked.
    void SaveEvery(short button) {
        // Button 1 saves under the present name and button 2 asks for a new one. The helper suits
        // only saves that succeed, because it expects Accepted; the failure tests build the dialog
        // themselves and check for a result that is not Accepted.
        ZSaveADMFiles d(editor.tree);
        TickOnly(d, "every");
        d.OkCmd[size_t(button)]->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EditorTree editor;
    qint32 every = 0;
    QStringList lines;
};

TEST_F(SaveDialogAdmxTest, NewIDsListTheADMLOnceOnlyWhenAnotherCultureHoldsIt) {
    TemplateFiles[size_t(every)].IDsAdded = true;
    SaveEvery(1);
    // At this point only en-US holds every.adml, so new IDs alone add no line.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(TemplateFiles[size_t(every)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(every)].IDsAdded);

    Place(Folder + "\\de-DE\\every.adml", Disk(Folder + "\\en-US\\every.adml"));
    Place(Folder + "\\fr-FR\\every.adml", Disk(Folder + "\\en-US\\every.adml"));
    // The first save cleared both flags, so they are set again to make the second save a
    // comparable run.
    TemplateFiles[size_t(every)].IDsAdded = true;
    TemplateFiles[size_t(every)].Changed = true;
    SaveEvery(1);
    // Two further cultures hold the file, yet one line is expected: the list goes by file name,
    // not by culture.
    EXPECT_EQ(lines, QStringList({"\r   every.adml"}));
}

TEST_F(SaveDialogAdmxTest, SaveAsGivesTheADMXFileItsNewNameAndFolder) {
    // The answer has no extension. The save writes renamed.admx, while Name keeps "renamed" alone.
    testworld::Ui().AnswerFile("C:\\Other\\renamed");
    SaveEvery(2);
    ASSERT_EQ(testworld::Ui().FileRequests().size(), 1u);
    const FileDialogRequest& r = testworld::Ui().FileRequests()[0];
    EXPECT_EQ(r.title, "Save ADMX file 'every.admx' as....");
    EXPECT_EQ(r.fileName, "every.admx");
    EXPECT_EQ(r.initialDir, Folder);
    EXPECT_EQ(r.filter, "ADMX files(*.admx)|*.admx|All Files(*.*)|*.*");
    EXPECT_EQ(TemplateFiles[size_t(every)].Name, "renamed");
    EXPECT_EQ(TemplateFiles[size_t(every)].Folder, "C:\\Other");
    EXPECT_TRUE(Disk("C:\\Other\\renamed.admx").contains("<policyDefinitions"));
    EXPECT_FALSE(TemplateFiles[size_t(every)].Changed);
}

TEST_F(SaveDialogAdmxTest, SaveAsIntoANewFolderSpellsTheCultureFolderAsTheOneItWasReadFrom) {
    // The language file lies in en-us, while the file's fallbackCulture says en-US.
    ASSERT_TRUE(QDir(ToLinuxPath(Folder)).rename("en-US", "en-us"));
    // SetUp loaded the file while the folder was still en-US, so it is loaded again to pick up the
    // new spelling, then looked up and marked afresh.
    LoadFolder(editor, {"every"});
    every = FileNamed("every");
    TemplateFiles[size_t(every)].Changed = true;
    testworld::Ui().AnswerFile("C:\\Other\\every");
    SaveEvery(2);
    // The exact list also rules out a second folder spelled en-US beside en-us.
    EXPECT_EQ(QDir(ToLinuxPath("C:\\Other")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"en-us"}));
    EXPECT_TRUE(Disk("C:\\Other\\en-us\\every.adml").contains("<policyDefinitionResources"));
    // The template itself says what it said.
    EXPECT_TRUE(Disk("C:\\Other\\every.admx").contains("fallbackCulture=\"en-US\""));
}

TEST_F(SaveDialogAdmxTest, AFailedSaveAsLeavesTheFileItsNameFolderAndMark) {
    // A folder stands where the new .admx file would go.
    Place("C:\\Other\\renamed.admx\\x", "x");
    testworld::Ui().AnswerFile("C:\\Other\\renamed.admx");
    // Agreeing to overwrite takes the save past the question, so that it fails at the write
    // itself.
    testworld::Ui().AnswerMsgBox(vbYes, "already exists");
    ZSaveADMFiles d(editor.tree);
    d.OkCmd[2]->click();
    EXPECT_EQ(TemplateFiles[size_t(every)].Name, "every");
    EXPECT_EQ(TemplateFiles[size_t(every)].Folder, Folder);
    EXPECT_TRUE(TemplateFiles[size_t(every)].Changed);
    // The failed row ends the click, as a failed .adm file does: the window stays.
    EXPECT_EQ(d.result(), 0);
}

TEST_F(SaveDialogAdmxTest, AFailureTheTickedFilesShareIsToldOnceAndEndsTheClick) {
    const qint32 base = FileNamed("base");
    TemplateFiles[size_t(base)].Changed = true;
    const QByteArray before = Disk(Folder + "\\en-US\\every.adml") + Disk(Folder + "\\en-US\\base.adml");
    // Every write fails at its first byte, as on a full disk.
    SaveADMXFaults.FailAdmlWriteAt = 0;
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(true);
    ZSaveADMFiles d(editor.tree);
    for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
        d.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
    d.OkCmd[1]->click();
    // The fault plan outlives the dialog, so it is reset before the checks; left in place, it
    // would also fail the writes of later tests.
    SaveADMXFaults = SaveADMXFaultPlan{};
    testworld::Ui().SetLenientMsgBoxes(false);
    // Both ticked files would hit the same fault, so a single box shows that the click ended at
    // the first.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(TemplateFiles[size_t(every)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(base)].Changed);
    EXPECT_EQ(Disk(Folder + "\\en-US\\every.adml") + Disk(Folder + "\\en-US\\base.adml"), before);
    // The ticks must survive, so that the same files can be saved by another click.
    for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
        EXPECT_EQ(d.ListView1->topLevelItem(r)->checkState(0), Qt::Checked) << r;
}

TEST_F(SaveDialogAdmxTest, AFolderThatCannotBeMadeIsNamedAsTheProgramNamesIt) {
    // A file stands where the new folder would go.
    Place("C:\\Blocked", "a file");
    testworld::Ui().Clear();
    testworld::Ui().AnswerFile("C:\\Blocked\\Inner\\every");
    testworld::Ui().SetLenientMsgBoxes(true);
    ZSaveADMFiles d(editor.tree);
    TickOnly(d, "every");
    d.OkCmd[2]->click();
    testworld::Ui().SetLenientMsgBoxes(false);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_TRUE(boxes[0].contains("C:\\Blocked\\Inner")) << boxes[0].toStdString();
    // The message must show the Windows-style path the user chose, not the place under the test
    // root where it really lies.
    EXPECT_FALSE(boxes[0].contains(testworld::Root())) << boxes[0].toStdString();
    EXPECT_EQ(TemplateFiles[size_t(every)].Folder, Folder);
}

}  // namespace

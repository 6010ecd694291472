// The template save dialog, driven through its controls offscreen: the list,
// the ticks and bold rows, Save and Save As with their file dialogs, the
// replace question, failures, the ADML rebuild line and the tattoo warning.
#define ADM_FIXTURES testworld::Fixture(QStringLiteral("writers/adm"))
#include "../templatemodel/AdmTestSupport.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/Help.h"
#include "platform/HelpWindow.h"
#include "writers/AdmSaveCalls.h"
#include "writers/SaveADMX.h"
#include "writers/ZSaveADMFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {
using namespace admtest;

// A template with a key outside the policy branches, so its save raises the tattoo flag.
const QByteArray kTattoo = Ansi(QStringLiteral(
    "CLASS MACHINE\r\nCATEGORY Apps\r\nPOLICY Tattoo\r\nKEYNAME \"Software\\Contoso\\Plain\"\r\nVALUENAME On\r\nEND "
    "POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n"));
// The key lies under Software\Policies, so saving this template raises no tattoo warning. It is
// the default content for AddAdm, which lets the other tests expect a warning count of zero.
const QByteArray kClean = Ansi(QStringLiteral(
    "CLASS MACHINE\r\nCATEGORY Apps\r\nPOLICY Clean\r\nKEYNAME \"Software\\Policies\\Contoso\"\r\nVALUENAME On\r\nEND "
    "POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n"));

// Each test fills the global TemplateFiles, builds a ZSaveADMFiles on the host, queues answers for
// the prompts it expects, clicks a button, then checks the records, the disk and the dialog
// result. Rows come in record order, so a test that adds a and then b finds them at rows 0 and 1.
class SaveDialogTest : public AdmTest {
protected:
    // The base set-up runs first, then two of the save hooks are replaced by recorders. The
    // lambdas capture this fixture, so they may only be called while it lives.
    void SetUp() override {
        AdmTest::SetUp();
        AdmSaveCalls.AppendADMLFileList = [this](const QString& line) { admlLines << line; };
        AdmSaveCalls.ShowTattooWarning = [this] { ++tattooWarnings; };
    }
    // Loads an .adm file as C:\Templates\<name>; its changed mark as given.
    qint32 AddAdm(const QString& name, bool changed, const QByteArray& bytes = kClean) {
        // Load has to append the new record at the end, because the index is taken from the size
        // afterwards. The mark is set last so that the caller's value stands whatever loading left
        // there.
        Load(name, bytes);
        const qint32 f = qint32(TemplateFiles.size()) - 1;
        TemplateFiles[size_t(f)].Changed = changed;
        return f;
    }
    // Builds only the record, with no ADMX file on disk and no parsed content. The defaults,
    // source 2 and tree mark 2, describe a file the dialog lists; tests vary one argument to get a
    // file it leaves out.
    qint32 AddAdmx(const QString& name, bool changed, short source = 2, short treeMark = 2, bool failed = false) {
        TemplateFiles.emplace_back();
        TemplateFileEntry& f = TemplateFiles.back();
        f.IsADMX = true;
        f.Name = name;
        f.Folder = QStringLiteral("C:\\PolicyDefinitions");
        f.Source = source;
        f.ExplicitMark = treeMark;
        f.Changed = changed;
        f.ReadFailed = failed;
        // An index is returned instead of a reference because adding further records may move the
        // earlier ones in memory.
        return qint32(TemplateFiles.size()) - 1;
    }
    // Flattens each row to one string so that a whole list compares in one step, for instance
    // "ADMX File|contoso|True|ticked|bold". The tick is read from column 0 and the bold state from
    // column 1, so a row whose font lags behind its tick shows up as a mismatch.
    static QStringList Rows(const ZSaveADMFiles& d) {
        QStringList rows;
        for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = d.ListView1->topLevelItem(r);
            rows << i->text(0) + "|" + i->text(1) + "|" + i->text(2) +
                        (i->checkState(0) == Qt::Checked ? "|ticked" : "") + (i->font(1).bold() ? "|bold" : "");
        }
        return rows;
    }
    // Setting the state on the item makes the tree emit its change signal, as a click on the box
    // would, so the dialog's own reaction to a tick runs too.
    static void Tick(ZSaveADMFiles& d, int row, bool on) {
        d.ListView1->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    static QByteArray Disk(const QString& path) { return testworld::ReadFile(ToLinuxPath(path)); }

    // Lines the dialog passes to the ADML list hook. The list stays empty when an ADMX save fails.
    QStringList admlLines;
    int tattooWarnings = 0;
};

TEST_F(SaveDialogTest, TheListShowsTheChangedFilesOrAllOfThemWithTicksInBold) {
    // Entries 1 and 2 are the ones used and entry 0 stays blank. A file of the GPO in EAST is
    // shown with the prefix "[EAST] ", while one of the GPO in CORP shows the bare policy name.
    DomainInfo.assign(3, DomainEntry{});
    DomainInfo[1].Domain = "CORP";
    DomainInfo[2].Domain = "EAST";
    GPOs.assign(3, GPOEntry{});
    GPOs[1] = {};
    GPOs[1].Domain = "CORP";
    GPOs[1].name = "Default Domain Policy";
    GPOs[2].Domain = "EAST";
    GPOs[2].name = "Branch Policy";
    AddAdm("a.adm", true);
    AddAdm("b.adm", false);
    // The index must be set before the file is added, since the GPO in force at loading is the one
    // its row names: 2 leads to "[EAST] Branch Policy", 1 to "Default Domain Policy".
    EditorGPOIndex = 2;
    AddAdm("east.adm", true);
    EditorGPOIndex = 1;
    AddAdm("corp.adm", true);
    EditorGPOIndex = 0;
    AddAdmx("contoso", true);
    // Unchanged, so it is missing from the first list and appears without a tick once all files
    // are shown.
    AddAdmx("pending", false, 2, 1);
    // This record and the next two are marked as changed, so their absence from both lists can
    // only come from the source, the tree mark or the failed reading.
    AddAdmx("snapshot", true, 1, 2);      // of a data set's snapshot folder
    AddAdmx("nobranch", true, 2, 0);      // no branch in the tree
    AddAdmx("broken", true, 2, 2, true);  // its reading failed
    TemplateFiles.emplace_back();         // an emptied record

    // The constructor fills the list, so every record has to be in place before this line.
    ZSaveADMFiles d(*host);
    EXPECT_EQ(d.windowTitle(), "Save ADM/ADMX Templates");
    EXPECT_TRUE(d.ShowChanged->isChecked());
    EXPECT_EQ(Rows(d), QStringList({"|C:\\Templates\\a.adm|True|ticked|bold",
                                    "[EAST] Branch Policy|C:\\Templates\\east.adm|True|ticked|bold",
                                    "Default Domain Policy|C:\\Templates\\corp.adm|True|ticked|bold",
                                    "ADMX File|contoso|True|ticked|bold"}));
    // Clearing the box refills the list at once. The two unchanged files join at their record
    // positions, neither ticked nor bold.
    d.ShowChanged->click();
    EXPECT_EQ(Rows(d), QStringList({"|C:\\Templates\\a.adm|True|ticked|bold", "|C:\\Templates\\b.adm|False",
                                    "[EAST] Branch Policy|C:\\Templates\\east.adm|True|ticked|bold",
                                    "Default Domain Policy|C:\\Templates\\corp.adm|True|ticked|bold",
                                    "ADMX File|contoso|True|ticked|bold", "ADMX File|pending|False"}));
    // The bold state follows the user's tick.
    Tick(d, 0, false);
    // b.adm is unchanged, yet it can be ticked. Its row still says False, because the tick chooses
    // what to save and does not alter the changed mark.
    Tick(d, 1, true);
    EXPECT_EQ(Rows(d).mid(0, 2),
              QStringList({"|C:\\Templates\\a.adm|True", "|C:\\Templates\\b.adm|False|ticked|bold"}));
    // A header click sorts by that column.
    d.ListView1->header()->sectionClicked(1);
    EXPECT_EQ(d.ListView1->topLevelItem(0)->text(1), "C:\\Templates\\a.adm");
    EXPECT_EQ(d.ListView1->topLevelItem(5)->text(1), "pending");
}

TEST_F(SaveDialogTest, SpaceTicksAndUnticksTheCurrentRow) {
    AddAdm("a.adm", true);
    AddAdm("b.adm", true);
    ZSaveADMFiles d(*host);
    d.show();
    QApplication::setActiveWindow(&d);
    // Focus and key events need an active window, so the test stops here if the window never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTreeWidgetItem* second = d.ListView1->topLevelItem(1);
    ASSERT_NE(second, nullptr);
    d.ListView1->setFocus();
    // The row made current by a click on its file name.
    const QPoint fileName(d.ListView1->header()->sectionViewportPosition(1) + 4,
                          d.ListView1->visualItemRect(second).center().y());
    // The click goes to the viewport because the point was computed in viewport coordinates: four
    // pixels into column 1, at the middle of the second row.
    QTest::mouseClick(d.ListView1->viewport(), Qt::LeftButton, {}, fileName);
    ASSERT_EQ(d.ListView1->currentItem(), second);
    // This is the case that matters: the current cell is in column 1, which has no check box, and
    // Space must still toggle the box in column 0 of that row.
    ASSERT_EQ(d.ListView1->currentColumn(), 1);
    QTest::keyClick(d.ListView1, Qt::Key_Space);
    EXPECT_EQ(second->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(second->font(0).bold());
    QTest::keyClick(d.ListView1, Qt::Key_Space);
    EXPECT_EQ(second->checkState(0), Qt::Checked);
    EXPECT_TRUE(second->font(0).bold());
    EXPECT_EQ(d.ListView1->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_F(SaveDialogTest, WithNoTemplateFileTheMessageNamesWhatIsMissing) {
    for (bool ignore : {false, true}) {
        IgnoreADMX = ignore;
        // The answer is queued before the dialog exists because the message appears during
        // construction.
        testworld::Ui().AnswerMsgBox(vbOK, ignore ? "No ADM files loaded" : "No ADM/ADMX files loaded");
        ZSaveADMFiles d(*host);
        EXPECT_EQ(d.ListView1->topLevelItemCount(), 0);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
    // The last pass leaves this global true, which would change what later tests see.
    IgnoreADMX = false;
}

TEST_F(SaveDialogTest, SaveWritesTheTickedFilesAndClosesTheWindow) {
    const qint32 a = AddAdm("a.adm", true);
    const qint32 b = AddAdm("b.adm", true);
    const qint32 c = AddAdm("c.adm", true);
    // Read before the save, so the comparison below proves that the unticked file was not
    // rewritten.
    const QByteArray before = Disk(TemplateFiles[size_t(b)].Name);
    ZSaveADMFiles d(*host);
    Tick(d, 1, false);
    d.OkCmd[1]->click();
    // The window closes although b is still marked as changed; an unticked row does not hold it
    // open.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(TemplateFiles[size_t(a)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(b)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(c)].Changed);
    // The loaded text has no line between the class and the category. The extra line holding one
    // space comes from the writer, which proves that the file was written anew.
    EXPECT_TRUE(Disk(TemplateFiles[size_t(a)].Name).startsWith("CLASS MACHINE\r\n \r\nCATEGORY Apps"));
    EXPECT_EQ(Disk(TemplateFiles[size_t(b)].Name), before);
    // Saving to a path the file already has asks nothing, even though that file exists.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(tattooWarnings, 0);
}

TEST_F(SaveDialogTest, ANewFileAsksForItsNameAndGetsTheExtension) {
    const qint32 f = AddAdm("new.adm", true);
    // The text is a placeholder without a folder, so Save has to ask for a path, and the file
    // dialog starts with an empty initial folder.
    TemplateFiles[size_t(f)].Name = "** New File **";
    testworld::Ui().AnswerFile("C:\\Out\\fresh");
    QDir().mkpath(ToLinuxPath("C:\\Out"));
    ZSaveADMFiles d(*host);
    d.OkCmd[1]->click();
    ASSERT_EQ(testworld::Ui().FileRequests().size(), 1u);
    const FileDialogRequest& r = testworld::Ui().FileRequests()[0];
    EXPECT_EQ(r.fileName, "** New File **");
    EXPECT_EQ(r.initialDir, "");
    EXPECT_EQ(r.filter, "ADM files(*.adm)|*.adm|All Files(*.*)|*.*");
    // The file dialog must not ask about overwriting, since the save dialog puts its own replace
    // question afterwards; otherwise the user would be asked twice.
    EXPECT_FALSE(r.overwritePrompt);
    EXPECT_EQ(TemplateFiles[size_t(f)].Name, "C:\\Out\\fresh.adm");
    EXPECT_TRUE(Disk("C:\\Out\\fresh.adm").startsWith("CLASS MACHINE"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Both file nodes carry the name it was written as.
    for (const char* key : {"MF-A1", "UF-A1"}) EXPECT_EQ(host->NodeText(host->FindNode(key)), "fresh.adm");
}

TEST_F(SaveDialogTest, SaveAsAsksForEveryFileAndACancelEndsTheClick) {
    QDir().mkpath(ToLinuxPath("C:\\Out"));
    const qint32 a = AddAdm("a.adm", true);
    const qint32 b = AddAdm("b.adm", true);
    const qint32 c = AddAdm("c.adm", true);
    ZSaveADMFiles d(*host);
    testworld::Ui().AnswerFile("C:\\Out\\first.ADM");
    // An empty path stands for a cancelled file dialog. It answers the request for b, and c is
    // then never asked about, which gives two requests for three ticked rows.
    testworld::Ui().AnswerFile("");
    d.OkCmd[2]->click();
    EXPECT_EQ(testworld::Ui().FileRequests().size(), 2u);
    EXPECT_EQ(testworld::Ui().FileRequests()[0].initialDir, "C:\\Templates");
    EXPECT_EQ(testworld::Ui().FileRequests()[0].fileName, "a.adm");
    EXPECT_EQ(testworld::Ui().FileRequests()[1].fileName, "b.adm");
    // The extension is recognised in upper case too, so the name stays first.ADM and does not
    // become first.ADM.adm.
    EXPECT_EQ(TemplateFiles[size_t(a)].Name, "C:\\Out\\first.ADM");
    EXPECT_FALSE(TemplateFiles[size_t(a)].Changed);
    EXPECT_TRUE(Disk("C:\\Out\\first.ADM").startsWith("CLASS MACHINE"));
    EXPECT_TRUE(TemplateFiles[size_t(b)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(c)].Changed);
    EXPECT_EQ(TemplateFiles[size_t(b)].Name, "C:\\Templates\\b.adm");
    EXPECT_EQ(d.result(), 0);  // still open, rows still ticked
    EXPECT_EQ(d.ListView1->topLevelItem(1)->checkState(0), Qt::Checked);

    // The next click asks three times.
    testworld::Ui().Clear();
    for (const char* p : {"C:\\Out\\one", "C:\\Out\\two", "C:\\Out\\three"}) testworld::Ui().AnswerFile(p);
    d.OkCmd[2]->click();
    // Three requests mean that a is asked about again: its row kept its tick although the first
    // click had already saved it.
    EXPECT_EQ(testworld::Ui().FileRequests().size(), 3u);
    EXPECT_EQ(TemplateFiles[size_t(c)].Name, "C:\\Out\\three.adm");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SaveDialogTest, AnExistingPathIsReplacedOnlyAfterYes) {
    const qint32 a = AddAdm("a.adm", true);
    AddAdm("b.adm", true);
    // Record 0 exists before the test adds anything, so a is record 1 and b is record 2. The path
    // of b serves as the target because loading has put a file there.
    const QString other = TemplateFiles[2].Name;
    const QByteArray before = Disk(other);
    ZSaveADMFiles d(*host);
    Tick(d, 1, false);
    testworld::Ui().AnswerFile(other);
    testworld::Ui().AnswerMsgBox(vbNo, other + " already exists\rDo you wish to replace it?");
    d.OkCmd[2]->click();
    EXPECT_EQ(Disk(other), before);
    EXPECT_EQ(TemplateFiles[size_t(a)].Name, "C:\\Templates\\a.adm");
    EXPECT_TRUE(TemplateFiles[size_t(a)].Changed);
    // No ends the click as a cancelled file dialog does: nothing is written and the window stays
    // open.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(testworld::Ui().Prompts().back().style, vbYesNo + vbQuestion);

    // Yes replaces it; the special strings follow the file to its new path.
    ADMSpecialStrings.push_back({"ADM_TITLE", "Title of a", "c:\\templates\\A.ADM"});
    testworld::Ui().AnswerFile(other);
    testworld::Ui().AnswerMsgBox(vbYes, "already exists");
    d.OkCmd[2]->click();
    EXPECT_EQ(TemplateFiles[size_t(a)].Name, other);
    // The entry was recorded as c:\templates\A.ADM while the template is C:\Templates\a.adm, so
    // the match between them must ignore case. The title also has to reach the new file, as the
    // next check shows.
    EXPECT_EQ(ADMSpecialStrings.back().File, other);
    EXPECT_TRUE(FromCodePage(Disk(other)).contains("ADM_TITLE=\"Title of a\""));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SaveDialogTest, NothingTickedSaysSoUnlessInViewViaADMMode) {
    AddAdm("a.adm", true);
    for (bool viewMode : {false, true}) {
        ViewViaADMMode = viewMode;
        ZSaveADMFiles d(*host);
        Tick(d, 0, false);
        // An answer is queued only for the normal mode. In view mode the click must stay silent.
        if (!viewMode) testworld::Ui().AnswerMsgBox(vbOK, " No files were selected");
        d.OkCmd[1]->click();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(d.result(), 0);
        // The texts add up over both passes: the first pass makes one, and the count is still one
        // after the second because view mode adds none.
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    }
    ViewViaADMMode = false;
}

TEST_F(SaveDialogTest, AFailedWriteKeepsTheMarkAndEndsTheClick) {
    const qint32 a = AddAdm("a.adm", true);
    const qint32 b = AddAdm("b.adm", true);
    // A folder stands where a's file goes.
    TemplateFiles[size_t(a)].Name = "C:\\Templates\\blocked.adm";
    // Writing a file beneath blocked.adm turns that name into a folder, so opening it for writing
    // must fail.
    testworld::WriteFile(ToLinuxPath("C:\\Templates\\blocked.adm\\x"), "x");
    const QByteArray before = Disk(TemplateFiles[size_t(b)].Name);
    ZSaveADMFiles d(*host);
    testworld::Ui().AnswerMsgBox(vbCancel, "C:\\Templates\\blocked.adm");
    d.OkCmd[1]->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(TemplateFiles[size_t(a)].Changed);
    // b comes after the failing row, so the click ends before reaching it and both its mark and
    // its bytes stay as they were.
    EXPECT_TRUE(TemplateFiles[size_t(b)].Changed);
    EXPECT_EQ(Disk(TemplateFiles[size_t(b)].Name), before);
    EXPECT_EQ(d.result(), 0);

    // After Save As onto the blocked path the file keeps its old path.
    testworld::Ui().Clear();
    // The dialog is still open and its list is not rebuilt. The new name counts all the same,
    // since the save works from the record.
    TemplateFiles[size_t(a)].Name = "C:\\Templates\\a.adm";
    Tick(d, 1, false);
    testworld::Ui().AnswerFile("C:\\Templates\\blocked.adm");
    // A folder at the chosen path counts as existing, so the replace question comes first and the
    // write error follows it.
    testworld::Ui().AnswerMsgBox(vbYes, "already exists");
    testworld::Ui().AnswerMsgBox(vbCancel, "blocked.adm");
    d.OkCmd[2]->click();
    EXPECT_EQ(TemplateFiles[size_t(a)].Name, "C:\\Templates\\a.adm");
    EXPECT_TRUE(TemplateFiles[size_t(a)].Changed);
}

TEST_F(SaveDialogTest, AFailedADMXSaveKeepsItsMarkAndEndsTheClick) {
    const qint32 x = AddAdmx("contoso", true);
    TemplateFiles[size_t(x)].IDsAdded = true;
    // A folder stands where the ADMX file goes.
    testworld::WriteFile(ToLinuxPath("C:\\PolicyDefinitions\\contoso.admx\\x"), "x");
    // Added after the ADMX record so that it takes row 1 and shows whether the click goes on past
    // the failure.
    const qint32 a = AddAdm("a.adm", true);
    testworld::Ui().SetLenientMsgBoxes(true);  // the ADMX writer's own messages
    ZSaveADMFiles d(*host);
    d.OkCmd[1]->click();
    EXPECT_TRUE(TemplateFiles[size_t(x)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(x)].IDsAdded);
    EXPECT_TRUE(admlLines.isEmpty());
    // As a failed .adm file: the rows after it wait, ticked, in the open window.
    EXPECT_TRUE(TemplateFiles[size_t(a)].Changed);
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    // Lenient mode lets unqueued messages pass, so this count is what guards against a second
    // message for the same failure.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
}

TEST_F(SaveDialogTest, TheTattooWarningComesUnlessTheUserSaidIgnore) {
    struct Row {
        const char* setting;  // nullptr: no value
        const QByteArray* file;
        bool viewMode;
        int warnings;
    };
    // The setting is compared with its exact case: "ignore" still warns and "Ignore" does not. The
    // last two rows have no setting, so view mode and the clean key must each suppress the warning
    // by themselves.
    const std::vector<Row> rows = {
        {nullptr, &kTattoo, false, 1}, {"ignore", &kTattoo, false, 1}, {"Ignore", &kTattoo, false, 0},
        {nullptr, &kTattoo, true, 0},  {nullptr, &kClean, false, 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        // The value outlives a pass, so rows without a setting must delete it. Otherwise the
        // "Ignore" of the third row would silence the last two and hide what they test.
        if (row.setting)
            SetRegString(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, row.setting, MayExist);
        else
            DeleteRegValue(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, MayExist, true);
        ViewViaADMMode = row.viewMode;
        tattooWarnings = 0;
        // Each pass adds a fresh file, t0.adm, t1.adm and so on. The earlier ones lost their
        // changed mark when saved, so the new dialog lists and saves just this one.
        AddAdm(QStringLiteral("t%1.adm").arg(n++), true, *row.file);
        ZSaveADMFiles d(*host);
        d.OkCmd[1]->click();
        EXPECT_EQ(tattooWarnings, row.warnings);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    ViewViaADMMode = false;
}

TEST_F(SaveDialogTest, CancelSetsTheFlagAndHelpOpensTheWindowsPage) {
    AddAdm("a.adm", true);
    ZSaveADMFiles d(*host);
    d.Helper->click();
    // The checks below use the help window directly, so the test has to stop if it did not open.
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), ZSaveADMFiles::HelpContext);
    EXPECT_TRUE(ExistingHelpWindow()->PageFound());
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().startsWith("Save ADM/ADMX Templates"));
    // Cleared just before the click, so a value other than zero can only come from Cancel.
    CancelFlag = 0;
    d.Cancel->click();
    EXPECT_NE(CancelFlag, 0);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(TemplateFiles[1].Changed);
}
}  // namespace

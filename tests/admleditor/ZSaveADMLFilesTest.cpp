// The Save ADML Files dialog offscreen: the present pairs with their marks,
// ticks in bold, the per-language writes, the template editor's flag, and
// what a failed write keeps.
#include "ADMLDialogTestSupport.h"
#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "foundation/OKGeneral.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>

using namespace admldialogtest;

namespace {

// Exercises the save dialog for ADML files, first built directly over an editor tree and then
// opened by the editor window through its save and close actions. The fixture places the language
// files and loads them; a test then marks pairs as changed, presses a button of the dialog and
// compares the rows, the bytes on disk and the flags. The marks, the string table, CancelFlag and
// the write faults are globals shared with the dialog, so a test sets them before it builds or
// opens the dialog they are meant for.
QString Decoded(const QByteArray& xml) {
    // A leading FF FE selects UTF-16: the two mark bytes are skipped and the rest is counted in
    // units, so 10 bytes give (10 - 2) / 2 = 4 units. Without the mark the bytes are taken as
    // UTF-8.
    if (xml.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(xml.constData() + 2), (xml.size() - 2) / 2);
    return QString::fromUtf8(xml);
}

class SaveADMLTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlaceEvery();
        // The German file starts as a byte copy of the English one, so both hold the same strings
        // until a test retypes one. base gets no German file, which leaves de-DE with a single
        // listed pair.
        Place(AdmlAt("de-DE", "every"), Disk(AdmlAt("en-US", "every")));
        QDir().mkpath(ToLinuxPath(Folder + "\\fr-FR"));  // a language without files
        LoadLanguages(editor);
        de = LanguageNumber("de-DE");
        en = LanguageNumber("en-US");
        every = FileNamed("every");
        base = FileNamed("base");
        // The cancel and failure tests leave this global nonzero, so each test starts it at 0.
        CancelFlag = 0;
    }
    // A write fault armed by one test would otherwise still fail the writes of the next.
    void TearDown() override { SaveADMXFaults = {}; }
    // Flattens the rows, in the order shown, to texts such as de-DE|every|Yes|ticked|bold. An
    // unchanged pair has a single blank in its third column, so unticked it reads en-US|base| with
    // a blank at the end.
    static QStringList Rows(const ZSaveADMLFiles& d) {
        QStringList rows;
        for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = d.ListView1->topLevelItem(r);
            rows << i->text(0) + "|" + i->text(1) + "|" + i->text(2) +
                        (i->checkState(0) == Qt::Checked ? "|ticked" : "") + (i->font(1).bold() ? "|bold" : "");
        }
        return rows;
    }
    // The row has to be listed already, because FindRow's result is used unchecked: an unchanged
    // pair needs ShowChanged switched off first.
    static void Tick(ZSaveADMLFiles& d, const QString& language, const QString& file) {
        FindRow(d.ListView1, language, file)->setCheckState(0, Qt::Checked);
    }
    // A string of every's own culture, retyped in a language.
    qint32 Retype(qint32 language, const QString& from, const QString& to) {
        // Entry 0 is passed over, which leaves 0 free to mean that no string matched. The search
        // goes by the own-culture text, so the same text finds the string again after a German
        // retype.
        for (size_t s = 1; s < StringTable.size(); ++s) {
            if (StringTable[s].Text != from) continue;
            qint32 index = qint32(s);
            SaveADMLString(index, language, to);
            // The mark is set by hand beside the new text; the dialog takes its Yes and its first
            // tick from the mark.
            ADMLChanged[size_t(language)][size_t(StringTable[s].OwnerFile)].Changed = true;
            return index;
        }
        ADD_FAILURE() << from.toStdString();
        return 0;
    }
    EditorTree editor;
    bool defaultChanged = false;
    qint32 de = 0, en = 0, every = 0, base = 0;
};

TEST_F(SaveADMLTest, TheListShowsThePresentPairsTheChangedOnesTickedInBold) {
    ASSERT_EQ(LanguageList, QStringList({"", "de-DE", "en-US", "fr-FR"}));
    ZSaveADMLFiles unchanged(editor.tree, defaultChanged);
    EXPECT_EQ(unchanged.windowTitle(), "Save ADML Files");
    EXPECT_EQ(unchanged.Label1->text(), "Select Files to be Saved");
    EXPECT_EQ(unchanged.OkCmd->text(), "Save ");
    EXPECT_TRUE(unchanged.ShowChanged->isChecked());
    EXPECT_TRUE(Rows(unchanged).isEmpty());
    // With the filter off the unchanged pairs appear too, but only those with a file on disk:
    // fr-FR has a folder and gets no row.
    unchanged.ShowChanged->click();
    EXPECT_EQ(Rows(unchanged), QStringList({"de-DE|every| ", "en-US|base| ", "en-US|every| "}));

    ADMLChanged[size_t(de)][size_t(every)].Changed = true;
    ADMLChanged[size_t(de)][size_t(base)].Changed = true;  // no such file in de-DE: never listed
    ZSaveADMLFiles d(editor.tree, defaultChanged);
    EXPECT_EQ(Rows(d), QStringList({"de-DE|every|Yes|ticked|bold"}));
    EXPECT_EQ(d.ListView1->topLevelItem(0)->data(0, ZSaveADMLFiles::TagRole).toString(),
              QString(" %1 -  %2").arg(de).arg(every));
    d.ShowChanged->click();
    EXPECT_EQ(Rows(d), QStringList({"de-DE|every|Yes|ticked|bold", "en-US|base| ", "en-US|every| "}));
    // The bold follows the user's tick; a header click sorts by that column.
    Tick(d, "en-US", "base");
    // Unticking takes the bold away but leaves Yes, since the pair is still changed.
    FindRow(d.ListView1, "de-DE", "every")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Rows(d), QStringList({"de-DE|every|Yes", "en-US|base| |ticked|bold", "en-US|every| "}));
    d.ListView1->header()->sectionClicked(1);
    EXPECT_EQ(d.ListView1->topLevelItem(0)->text(1), "base");
}

TEST_F(SaveADMLTest, SaveWritesTheTickedPairsAndTellsWhenAnOwnCultureFileWasWritten) {
    struct Case {
        QStringList ticked;  // language/file
        bool ownCulture;
    };
    const std::vector<Case> cases = {{{"de-DE/every"}, false}, {{"de-DE/every", "en-US/base"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticked.join(",").toStdString());
        // The previous round's save left its German text on disk, so the file is put back before
        // each round.
        Place(AdmlAt("de-DE", "every"), Disk(AdmlAt("en-US", "every")));
        const QByteArray ownEvery = Disk(AdmlAt("en-US", "every"));
        const QByteArray admx = Disk(Folder + "\\every.admx");
        Retype(de, "Contoso Café", "Contoso Kaffee");
        defaultChanged = false;
        // Nonzero beforehand, so the 0 expected below shows that a successful save clears it.
        CancelFlag = VbTrue;
        ZSaveADMLFiles d(editor.tree, defaultChanged);
        // The retyped German pair arrives ticked; en-US/base is unchanged and can be ticked only
        // once the filter is off.
        d.ShowChanged->click();
        for (const QString& pair : c.ticked) Tick(d, pair.section('/', 0, 0), pair.section('/', 1));
        QSignalSpy finished(&d, &QDialog::finished);
        d.OkCmd->click();
        EXPECT_TRUE(testworld::Ui().Prompts().empty()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(CancelFlag, 0);
        EXPECT_EQ(defaultChanged, c.ownCulture);
        EXPECT_FALSE(ADMLChanged[size_t(de)][size_t(every)].Changed);
        const QString written = Decoded(Disk(AdmlAt("de-DE", "every")));
        EXPECT_TRUE(written.contains("Contoso Kaffee"));
        EXPECT_FALSE(written.contains("Contoso Café"));
        EXPECT_EQ(Disk(AdmlAt("en-US", "every")), ownEvery);
        EXPECT_EQ(Disk(Folder + "\\every.admx"), admx);
        EXPECT_EQ(Rows(d).filter("ticked"), QStringList());
        EXPECT_EQ(Rows(d).filter("Yes"), QStringList());
    }
}

TEST_F(SaveADMLTest, AFailedWriteIsToldOnceAndEndsTheSaveKeepingTheMarksTicksAndDialog) {
    // The rows in order: de-DE|every, en-US|base, en-US|every. The save ends
    // at the first that fails: those before it are saved, it and those after
    // keep their marks and ticks, and one message tells why.
    struct Case {
        const char* why;
        bool baseFails;  // the writer refuses base's file; the others write
        bool allFail;    // every write fails, as on a full disk
        QStringList rowsAfter;
    };
    const std::vector<Case> cases = {
        {"every write fails",
         false,
         true,
         {"de-DE|every|Yes|ticked|bold", "en-US|base|Yes|ticked|bold", "en-US|every|Yes|ticked|bold"}},
        {"the second file refused",
         true,
         false,
         {"de-DE|every| ", "en-US|base|Yes|ticked|bold", "en-US|every|Yes|ticked|bold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testworld::Ui().Clear();
        for (qint32 l : {de, en}) ADMLChanged[size_t(l)][size_t(every)].Changed = true;
        ADMLChanged[size_t(en)][size_t(base)].Changed = true;
        TemplateFiles[size_t(base)].ReadFailed = c.baseFails;
        // 0 makes every write fail and -1 none; the second case relies on ReadFailed alone.
        SaveADMXFaults.FailAdmlWriteAt = c.allFail ? 0 : -1;
        const QByteArray german = Disk(AdmlAt("de-DE", "every"));
        // In both cases the English files are either the row that fails first or stand after it,
        // so their joined bytes have to stay the same.
        const QByteArray after = Disk(AdmlAt("en-US", "base")) + Disk(AdmlAt("en-US", "every"));
        defaultChanged = false;
        CancelFlag = 0;
        // No answer is queued for the message, so unscripted boxes are let through just for this
        // click.
        testworld::Ui().SetLenientMsgBoxes(true);
        ZSaveADMLFiles d(editor.tree, defaultChanged);
        QSignalSpy finished(&d, &QDialog::finished);
        d.OkCmd->click();
        testworld::Ui().SetLenientMsgBoxes(false);
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
        EXPECT_EQ(finished.size(), 0);
        EXPECT_NE(CancelFlag, 0);
        EXPECT_EQ(Rows(d), c.rowsAfter);
        EXPECT_EQ(ADMLChanged[size_t(de)][size_t(every)].Changed, c.allFail);
        EXPECT_TRUE(ADMLChanged[size_t(en)][size_t(base)].Changed);
        EXPECT_TRUE(ADMLChanged[size_t(en)][size_t(every)].Changed);
        EXPECT_FALSE(defaultChanged);
        // In the second case the German file is rewritten with other bytes although no string was
        // retyped, so the difference proves that the write took place.
        EXPECT_EQ(Disk(AdmlAt("de-DE", "every")) == german, c.allFail);
        EXPECT_EQ(Disk(AdmlAt("en-US", "base")) + Disk(AdmlAt("en-US", "every")), after);
    }
    // TearDown resets the write faults but not this global.
    TemplateFiles[size_t(base)].ReadFailed = false;
}

TEST_F(SaveADMLTest, TheDialogOpensWholeWithItsRows) {
    ZSaveADMLFiles d(editor.tree, defaultChanged);
    d.ShowChanged->click();
    EXPECT_EQ(OpeningFaults(&d), "");
}

TEST_F(SaveADMLTest, SaveWithNothingTickedSaysSoAndCancelSetsTheFlag) {
    const QByteArray before = Disk(AdmlAt("de-DE", "every"));
    ZSaveADMLFiles d(editor.tree, defaultChanged);
    d.ShowChanged->click();
    QSignalSpy finished(&d, &QDialog::finished);
    testworld::Ui().AnswerMsgBox(vbOK, " No files were selected");
    d.OkCmd->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(Disk(AdmlAt("de-DE", "every")), before);

    d.Helper->click();
    ExpectHelpPage(ZSaveADMLFiles::HelpContext, "Save ADML Files");
    d.Cancel->click();
    EXPECT_NE(CancelFlag, 0);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(defaultChanged);
}

}  // namespace

namespace {

// The dialog opened by the editor window: File > Save and the closing
// question, with the flag the template editor reads.
class SaveADMLFromTheEditor : public SaveADMLTest {
protected:
    // The base set-up comes first, because the window is built on the tree it loads.
    void SetUp() override {
        SaveADMLTest::SetUp();
        screen = std::make_unique<ZADMLScreen>(editor.tree);
        // Called directly, so the timer's work is done before the window is shown, with no wait
        // for the timer.
        screen->Timer1_Timer();
        screen->show();  // closing a window asks only once it is shown
        testworld::Ui().Clear();
    }
    // Builds the handler that stands in for the user while the dialog is modal. Any text but Save
    // presses Cancel. The pointer itself is captured, so it has to be a literal or another text
    // that outlives the handler.
    static ScriptedUi::ModalHandler Press(const char* button) {
        return [button](QDialog* d) {
            auto* save = qobject_cast<ZSaveADMLFiles*>(d);
            (QLatin1String(button) == "Save" ? save->OkCmd : save->Cancel)->click();
            return save->result();
        };
    }
    // A member of the derived class is destroyed before those of its base, so the window goes
    // before the tree it was built on.
    std::unique_ptr<ZADMLScreen> screen;
};

TEST_F(SaveADMLFromTheEditor, FileSaveWritesAndTellsTheTemplateEditorOfAnOwnCultureFile) {
    Retype(de, "Contoso Café", "Contoso Kaffee");
    testworld::Ui().AnswerModal(Press("Save"), "ZSaveADMLFiles");
    screen->SaveIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(Decoded(Disk(AdmlAt("de-DE", "every"))).contains("Contoso Kaffee"));
    EXPECT_FALSE(screen->OwnLanguageSaved);
    Retype(en, "Contoso Café", "Contoso Coffee");
    testworld::Ui().AnswerModal(Press("Save"), "ZSaveADMLFiles");
    screen->SaveIt->trigger();
    EXPECT_TRUE(screen->OwnLanguageSaved);
    EXPECT_FALSE(AnyADMLChanges());
}

TEST_F(SaveADMLFromTheEditor, ClosingWithChangesAsksAndAFailedWriteKeepsTheWindowOpen) {
    // One spy watches the window through all the steps, so its count stays 0 until the last step
    // closes it.
    QSignalSpy finished(screen.get(), &QDialog::finished);
    Retype(de, "Contoso Café", "Contoso Kaffee");
    const QByteArray before = Disk(AdmlAt("de-DE", "every"));
    struct Step {
        const char* what;
        int answer;
        std::function<int(QDialog*)> dialog;  // the save dialog, when it opens
        bool failing;
        bool closes;
    };
    const std::vector<Step> steps = {
        {"Cancel keeps it", vbCancel, nullptr, false, false},
        {"a cancelled save keeps it", vbYes, Press("Cancel"), false, false},
        {"a failed write keeps it, its row still ticked", vbYes,
         [](QDialog* d) {
             auto* save = qobject_cast<ZSaveADMLFiles*>(d);
             save->OkCmd->click();
             // After the failed write the dialog is still open with its row ticked, and it takes
             // the Cancel below to end it and return to the window.
             EXPECT_EQ(save->ListView1->topLevelItem(0)->checkState(0), Qt::Checked);
             save->Cancel->click();
             return 0;
         },
         true, false},
        {"a save closes it", vbYes, Press("Save"), false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        testworld::Ui().Clear();
        testworld::Ui().AnswerMsgBox(s.answer, "Save Changes?");
        if (s.dialog) testworld::Ui().AnswerModal(s.dialog, "ZSaveADMLFiles");
        if (s.failing) testworld::Ui().AnswerMsgBox(vbOK, "de-DE");
        SaveADMXFaults.FailAdmlWriteAt = s.failing ? 0 : -1;
        screen->CloseIt->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(finished.size(), s.closes ? 1 : 0);
        if (!s.closes) {
            EXPECT_EQ(Disk(AdmlAt("de-DE", "every")), before);
        }
    }
    EXPECT_TRUE(Decoded(Disk(AdmlAt("de-DE", "every"))).contains("Contoso Kaffee"));
    EXPECT_FALSE(screen->OwnLanguageSaved);
}

}  // namespace

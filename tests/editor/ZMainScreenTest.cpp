// The template editor window's start-up in the Quintal edition and as screen
// 6, its developer entries, its save prompt on every close and clear, and
// the data-set reload that asks it first.
#include "MenuKeys.h"
#include "ZMainScreenTestSupport.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/Regedit.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "startup/StartupSettings.h"
#include "writers/ZSaveADMFiles.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>

using namespace editortest;

namespace {

// Two policies under one machine category and an empty user class: the smallest template the save
// and reload tests need, since they look at the file's record and marks rather than its contents.
// The text goes through ToCodePage because the files are placed on disk as bytes.
const QByteArray kAdmZMainScreenTest = ToCodePage(QStringLiteral(
    "CLASS MACHINE\r\nCATEGORY Apps\r\nKEYNAME \"Software\\Policies\\Contoso\"\r\nPOLICY First\r\nVALUENAME "
    "One\r\nEND POLICY\r\nPOLICY Second\r\nVALUENAME Two\r\nEND POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n"));

// Adds nothing to EditorTest except a suite name of its own. The inherited SetUp turns QuintalMode
// on, so a test of screen 6 has to turn it off before its first call of Window(), which builds the
// window.
class ZMainScreenTest : public EditorTest {};

TEST_F(ZMainScreenTest, TheQuintalEditionOpensOnMachineAndUserWithItsOwnMenus) {
    struct Case {
        bool ignoreADMX;
        bool developer;
    };
    // The two flags change together, so a failure in one pass does not by itself tell which flag
    // caused it. The checks below compare each control with the flag it follows.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.ignoreADMX);
        // Both settings have to be in place before Window() builds the window, because the
        // start-up state is what this test examines.
        IgnoreADMX = c.ignoreADMX;
        DeveloperOption = c.developer;
        ZMainScreen& w = Window();
        EXPECT_EQ(w.windowTitle(), "Quintal");
        EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
        EXPECT_EQ(w.TreeHost->NodeKey(w.SelectedNode), "M");
        EXPECT_EQ(w.tree->currentItem()->text(0), "Machine");
        EXPECT_TRUE(ZMainScreenLoaded);
        EXPECT_TRUE(TemplateEditorLoaded);
        // The edition hides what belongs to the analysis edition.
        EXPECT_EQ(w.loadA->title(), "Load From Policy");
        EXPECT_EQ(DataSetDescription[0], "Current Policy");
        EXPECT_FALSE(w.loadb->menuAction()->isVisible());
        EXPECT_FALSE(w.PolWiz->isVisible());
        EXPECT_TRUE(w.Frame2->isHidden());
        EXPECT_FALSE(w.ViewIt->menuAction()->isVisible());
        EXPECT_FALSE(w.FileGPO->menuAction()->isVisible());
        // The ADMX commands follow Ignore ADMX.
        for (QAction* a : {w.ManAdml, w.LoadADMXBut, w.AddNewADMX, w.ConvertADMToADMX})
            EXPECT_EQ(a->isVisible(), !c.ignoreADMX) << a->objectName().toStdString();
        // The developer entries.
        EXPECT_EQ(w.AuditAllPolicies->isVisible(), c.developer);
        EXPECT_EQ(w.Sep5->isVisible(), c.developer);
        EXPECT_EQ(w.Command1->isHidden(), !c.developer);
        // The Policy menu waits for a category.
        EXPECT_FALSE(w.EditPolMenu->menuAction()->isEnabled());
        // No recent files: neither separator nor entries.
        EXPECT_FALSE(w.SepMRU->isVisible());
        // With no recent files the container still holds one element, so an empty list has size 1
        // and not 0.
        EXPECT_EQ(w.MRU.size(), 1u);
        // The next pass needs a window built under the new flags, and Window() builds one only
        // while TheZMainScreen is null. The wiring is installed again after the reset, as SetUp
        // did before the first pass.
        ResetPlatformState();
        InstallProgramWiring();
    }
}

// The tooltip a node shows where the mouse rests; empty for none.
QString ZMainScreenTestNodeTip(ZMainScreen& w, const QString& key) {
    // An unknown key gives no item. The text returned then matches no expected tooltip, so the
    // caller's comparison fails with the key in its message instead of crashing here.
    QTreeWidgetItem* item = w.TreeHost->Item(w.TreeHost->FindNode(key));
    if (!item) return "no node " + key;
    // The row has to be inside the viewport first, because the point computed next is in viewport
    // coordinates and must lie on the visible row.
    w.tree->scrollToItem(item);
    const QPoint at = w.tree->visualItemRect(item).center();
    // A tip already showing stays a while after it is hidden: a placeholder
    // tells whether the node showed one.
    const QString none = QStringLiteral("(none)");
    QToolTip::showText(w.tree->viewport()->mapToGlobal(at), none);
    QHelpEvent help(QEvent::ToolTip, at, w.tree->viewport()->mapToGlobal(at));
    // sendEvent delivers the event before it returns, so the tooltip text can be read on the next
    // line without waiting.
    QApplication::sendEvent(w.tree->viewport(), &help);
    // The tip may be rich text. Reading it back as plain text lets it be compared with the bare
    // node name.
    const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    return shown == none ? QString() : shown;
}

TEST_F(ZMainScreenTest, ACategoryNameTheTreeCutsShowsWholeAsTheTooltip) {
    const QString longName = "Settings of the browser data backup and the clear data when closed";
    ZMainScreen& w = Window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenAdm(w, "a.adm",
            ToCodePage("CLASS MACHINE\r\nCATEGORY \"" + longName +
                       "\"\r\nKEYNAME \"Software\\Contoso\"\r\n"
                       "POLICY First\r\nVALUENAME One\r\nEND POLICY\r\nEND CATEGORY\r\nCATEGORY Apps\r\n"
                       "KEYNAME \"Software\\Apps\"\r\nPOLICY Second\r\nVALUENAME Two\r\nEND POLICY\r\n"
                       "END CATEGORY\r\nCLASS USER\r\n"));
    // The node keys are given out while the file loads, so both categories are found by their text
    // and their keys noted for the tooltip helper.
    QString cut, whole;
    for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
        const QString key = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
        if ((*it)->text(0) == longName) cut = key;
        if ((*it)->text(0) == "Apps") whole = key;
    }
    ASSERT_FALSE(cut.isEmpty()) << Tree(w).join("\n").toStdString();
    ASSERT_FALSE(whole.isEmpty());
    // Guards the test's premise: if the name fitted, its tooltip would prove nothing. The
    // indentation is left out of the sum, so the name is too wide even without it.
    ASSERT_GT(w.tree->fontMetrics().horizontalAdvance(longName), w.tree->viewport()->width());
    EXPECT_EQ(ZMainScreenTestNodeTip(w, cut), longName);
    EXPECT_EQ(ZMainScreenTestNodeTip(w, whole), "");
}

// The policy list shows both its columns whatever the window's size: the
// Setting column keeps its contents' width, the names take the rest and a
// name cut shows whole as its tooltip.
TEST_F(ZMainScreenTest, ThePolicyListShowsTheSettingColumnAndALongNameWholeAsTheTooltip) {
    const QString longName =
        "Allow the browser to keep the data of every site open in the background after the last window closes";
    ZMainScreen& w = Window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenAdm(w, "a.adm",
            ToCodePage("CLASS MACHINE\r\nCATEGORY Apps\r\nKEYNAME \"Software\\Apps\"\r\nPOLICY \"" + longName +
                       "\"\r\nVALUENAME One\r\nEND POLICY\r\nPOLICY Short\r\nVALUENAME Two\r\nEND POLICY\r\n"
                       "END CATEGORY\r\nCLASS USER\r\n"));
    DomainInfo.assign(2, DomainEntry{});
    DomainInfo[1].Domain = "CORP";
    QString category;
    for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
        if ((*it)->text(0) == "Apps") category = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
    ASSERT_FALSE(category.isEmpty()) << Tree(w).join("\n").toStdString();
    QTreeWidget* list = w.PolView;
    // Carries the first pass's name column width into the second, where the wider window must
    // exceed it. The passes therefore have to run in the order false, true.
    int openingWidth = 0;
    for (const bool wider : {false, true}) {
        SCOPED_TRACE(wider ? "wider" : "opening size");
        if (wider) w.resize(w.width() + 600, w.height());
        // A resize reaches the columns through events. Without running them here and again after
        // the click, the widths measured below could be those of the earlier layout.
        QApplication::processEvents();
        Click(w, category);
        QApplication::processEvents();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // The row order is not taken for granted. With exactly two rows, if the first is not the
        // long name the second must be, and the assertion that follows confirms it.
        QTreeWidgetItem* longRow =
            list->topLevelItem(0)->text(0) == longName ? list->topLevelItem(0) : list->topLevelItem(1);
        ASSERT_EQ(longRow->text(0), longName);
        // The left edge of the Setting column in viewport coordinates. Adding the column's width
        // gives its right edge, which must not pass the viewport's, so the column is visible whole
        // and not merely begun.
        const int setting = list->header()->sectionViewportPosition(1);
        EXPECT_LE(setting + list->columnWidth(1), list->viewport()->width());
        // Keeps the column from passing the previous check by being squeezed: it must have room
        // for the text "Not Configured".
        EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance("Not Configured"));
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        // The names take the free width: the columns fill the list.
        EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
        // A wider window shows more of the names.
        if (wider) {
            EXPECT_GT(list->columnWidth(0), openingWidth);
        }
        openingWidth = list->columnWidth(0);
        // Worked out from the width of this pass. At the opening size the name must be cut; in the
        // wider window it may or may not fit, depending on the font, so the tooltip expected below
        // follows this value.
        const bool cut = list->fontMetrics().horizontalAdvance(longName) > list->columnWidth(0);
        if (!wider) {
            EXPECT_TRUE(cut);
        }
        // The item's rectangle spans both columns, so its centre might fall on the setting. A
        // point 20 pixels in and 4 down from the left corner stays on the name.
        const QPoint at = list->visualItemRect(longRow).topLeft() + QPoint(20, 4);
        const QString none = QStringLiteral("(none)");
        QToolTip::showText(list->viewport()->mapToGlobal(at), none);
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        // A long tip may be broken over several lines; simplified() turns each run of white space
        // into one blank so that it compares equal to the name.
        const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().simplified();
        // When the name fits, the placeholder must still be there, which shows that the list put
        // up no tip of its own.
        EXPECT_EQ(shown, cut ? longName : none);
    }
}

TEST_F(ZMainScreenTest, GeneralSetupShowsOrHidesTheADMXCommandsAtOnce) {
    ZMainScreen& w = Window();
    EXPECT_TRUE(w.LoadADMXBut->isVisible());
    // The answer is registered before the trigger, because the modal dialog opens and closes
    // inside that call.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            // The answer sets the global itself, in place of the dialog's controls. The dialog
            // then closes by reject, so the commands must be refreshed after it whatever its
            // result.
            IgnoreADMX = true;
            d->reject();
            return 0;
        },
        "SetUp");
    w.setupBut->trigger();
    // An answer left over would mean that the command never opened the dialog.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(w.LoadADMXBut->isVisible());
    EXPECT_FALSE(w.ConvertADMToADMX->isVisible());
    EXPECT_EQ(w.windowTitle(), "Quintal");
}

TEST_F(ZMainScreenTest, TheDeveloperOptionIsReadFromTheProgramKey) {
    // Nothing has been written to the key yet, so this first read shows the result for a missing
    // value: the option is off.
    ReadStartupSettings();
    EXPECT_FALSE(DeveloperOption);
    SetRegString(HKEY_CURRENT_USER, "Software\\Morvit\\Varnek", "Developer", "Yes", MayExist);
    // DeveloperOption is a global filled by this call. The value just written counts only after a
    // second read, which must come before Window() builds the menus.
    ReadStartupSettings();
    EXPECT_TRUE(DeveloperOption);
    ZMainScreen& w = Window();
    EXPECT_TRUE(w.AuditAllPolicies->isVisible());
    // The developer key display shows each node's key after its text.
    w.Command1->click();
    // The node's text "User" and its key "U" are joined by a hyphen.
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->FindNode("U")), "User - U");
}

TEST_F(ZMainScreenTest, AsScreenSixItKeepsTheNavigationBarAlternatePoliciesAndTheTaskWizard) {
    // Overrides the edition set by SetUp. Both flags must be set before the first call of
    // Window().
    QuintalMode = false;
    AnalysisActive = true;
    ZMainScreen& w = Window();
    EXPECT_FALSE(w.Frame2->isHidden());
    EXPECT_TRUE(w.loadb->menuAction()->isVisible());
    EXPECT_TRUE(w.PolWiz->isVisible());
    EXPECT_TRUE(w.ViewIt->menuAction()->isVisible());
    EXPECT_EQ(w.loadA->title(), "Show Base Policies");
    // An assertion and not an expectation, because the next lines index buttons 0 and 6.
    ASSERT_EQ(w.HotPadCmd.size(), size_t(ScreenCount));
    EXPECT_EQ(w.HotPadCmd[0]->text(), "Home");
    // The button of the screen already on show is disabled; its index is the screen number used
    // below.
    EXPECT_FALSE(w.HotPadCmd[6]->isEnabled());
    // The screen is the analysis edition's screen 6.
    EXPECT_EQ(MainScreens[6].Window(false), &w);
}

TEST_F(ZMainScreenTest, WhileCollectDataRunsActivatingTheWindowEndsTheProgram) {
    ZMainScreen& w = Window();
    CollectMode = true;
    // In the tests the end of the program arrives as an exception, so the test can observe it and
    // carry on.
    EXPECT_THROW(w.Form_Activate(), ProgramEnded);
    // CollectMode is a global that SetUp does not reset, so leaving it on would let a later
    // activation end the program.
    CollectMode = false;
}

TEST_F(ZMainScreenTest, TheSavePromptAsksOnlyForShownChangedFiles) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", kAdmZMainScreenTest);
    // The row number is kept rather than a reference, because the emplace_back below may move the
    // records. FileRow returns 0 for a name it does not find, hence the check that the row is
    // above 0.
    const qint32 adm = FileRow(path);
    ASSERT_GT(adm, 0);
    // An ADMX file loaded only as another's reference never asks.
    TemplateFiles.emplace_back();
    TemplateFiles.back().IsADMX = true;
    TemplateFiles.back().Name = "reference";
    TemplateFiles.back().Source = 2;
    TemplateFiles.back().LoadMark = 2;
    TemplateFiles.back().Changed = true;
    // The reference record is marked changed, yet no box answer is queued: the call must agree
    // without asking.
    EXPECT_TRUE(w.CommitChanges());

    // A changed .adm file asks; Cancel keeps everything.
    TemplateFiles[size_t(adm)].Changed = true;
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes to ADM(X) Template(s)?");
    EXPECT_FALSE(w.CommitChanges());
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    EXPECT_EQ(testworld::Ui().Prompts().back().style, vbYesNoCancel + vbQuestion);
    EXPECT_EQ(testworld::Ui().Prompts().back().title, ProgramTitle);

    // Yes and a cancelled save dialog refuse.
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes");
    // Two answers are queued for one call: Yes to the question, then Cancel in the save dialog
    // that Yes opens.
    AnswerSaveDialog([](ZSaveADMFiles& s) { s.Cancel->click(); });
    EXPECT_FALSE(w.CommitChanges());
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    // So do Esc and the close box of the save dialog: no second question.
    for (const bool escape : {true, false}) {
        testworld::Ui().AnswerMsgBox(vbYes, "Save Changes");
        AnswerSaveDialog([escape](ZSaveADMFiles& s) {
            // The dialog is shown first so that the key press and the close act on a visible
            // window, and so that finding it invisible afterwards means something.
            s.show();
            if (escape)
                QTest::keyClick(&s, Qt::Key_Escape);
            else
                s.close();
            EXPECT_FALSE(s.isVisible());
        });
        // Cleared in each pass, so that a set flag afterwards comes from this pass and not from an
        // earlier refusal.
        CancelFlag = 0;
        EXPECT_FALSE(w.CommitChanges()) << (escape ? "Esc" : "close box");
        EXPECT_TRUE(CancelFlag);
        EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }

    // No unloads every loaded ADMX file and clears every mark; the .adm
    // file stays loaded.
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes");
    EXPECT_TRUE(w.CommitChanges());
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    EXPECT_FALSE(TemplateFiles.back().Changed);
    // The mark falls from 2 to 0 even for the reference file, which on its own would not have
    // brought up the question.
    EXPECT_EQ(TemplateFiles.back().LoadMark, 0);
    // A file's node key is "MF-A" followed by its row, so row 1 would be MF-A1.
    EXPECT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(adm)));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenTest, AFailedWriteKeepsTheFileChangedAndClosingTheDialogRefusesTheClose) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", kAdmZMainScreenTest);
    const qint32 adm = FileRow(path);
    TemplateFiles[size_t(adm)].Changed = true;
    // Taken before the record is pointed at another name, to show at the end that the failed save
    // left the original file as it was.
    const QByteArray before = Disk(path);
    // A folder stands where the file is written: every write fails.
    TemplateFiles[size_t(adm)].Name = "C:\\Templates\\blocked.adm";
    testworld::WriteFile(ToLinuxPath("C:\\Templates\\blocked.adm\\x"), "x");
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes");
    AnswerSaveDialog([](ZSaveADMFiles& save) {
        // The box for the failed write comes up inside the click below, while the save dialog is
        // still open, so its answer is queued from within the dialog's own answer.
        testworld::Ui().AnswerMsgBox(vbCancel, "blocked.adm");
        save.OkCmd[1]->click();
        // The write failed: the dialog is still up; the user closes it,
        // which cancels the close without asking again.
        EXPECT_FALSE(save.isHidden() && save.result() == QDialog::Accepted);
        save.reject();
    });
    // False means that the close is refused. The window must then stay loaded and be the same
    // object, as the last two checks confirm.
    EXPECT_FALSE(w.Form_Unload());
    EXPECT_TRUE(CancelFlag);
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Disk(path), before);
    EXPECT_TRUE(ZMainScreenLoaded);
    EXPECT_EQ(TheZMainScreen.data(), &w);
}

TEST_F(ZMainScreenTest, AFileLeftChangedBySaveBringsTheQuestionBackUntilCancelRefusesTheClose) {
    ZMainScreen& w = Window();
    // Both files have the same contents, but their different names give each a record of its own,
    // and the two can be saved separately.
    const qint32 a = FileRow(OpenAdm(w, "a.adm", kAdmZMainScreenTest));
    const qint32 b = FileRow(OpenAdm(w, "b.adm", kAdmZMainScreenTest));
    TemplateFiles[size_t(a)].Changed = true;
    TemplateFiles[size_t(b)].Changed = true;
    // The answers are used in the order of the events: Yes, the save dialog, then the Cancel
    // queued further down. The first round saves a.adm, b.adm is still changed, so the question
    // returns and Cancel ends it.
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes");
    AnswerSaveDialog([](ZSaveADMFiles& save) {
        // b.adm unticked: only a.adm is saved.
        TickOnly(save, [](const QString& shown) { return shown.endsWith("a.adm"); });
        // Lenient only around the click, so that boxes raised by the save need no answer of their
        // own, while the second save question still has to meet the Cancel queued for it.
        testworld::Ui().SetLenientMsgBoxes(true);
        save.OkCmd[1]->click();
        testworld::Ui().SetLenientMsgBoxes(false);
    });
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    EXPECT_FALSE(w.Form_Unload());
    EXPECT_TRUE(CancelFlag);
    // The refused close does not undo the save already made: a.adm keeps its cleared mark.
    EXPECT_FALSE(TemplateFiles[size_t(a)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(b)].Changed);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenTest, ClosingTheEditionEndsTheProgramOnlyWhenAllowed) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", kAdmZMainScreenTest);
    TemplateFiles[size_t(FileRow(path))].Changed = true;
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    EXPECT_NO_THROW(w.Endit_Click());
    EXPECT_EQ(TheZMainScreen.data(), &w);
    // Cancel left the file marked as changed, so the second attempt asks again. This time No lets
    // the close go through and the program ends.
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes");
    EXPECT_THROW(w.Endit_Click(), ProgramEnded);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenTest, ScreenSixUnloadsWithoutEndingAndForgetsTheChosenADMXFiles) {
    QuintalMode = false;
    AnalysisActive = true;
    ZMainScreen& w = Window();
    TemplateFiles.emplace_back();
    // A new, chosen ADMX record that is not marked as changed here, so the unload is expected to
    // pass without a question and no answer is queued.
    TemplateFiles.back().IsADMX = true;
    TemplateFiles.back().Name = "made";
    TemplateFiles.back().NewFile = true;
    TemplateFiles.back().ExplicitMark = 2;
    UnloadZMainScreen();
    EXPECT_FALSE(ZMainScreenLoaded);
    // The record itself stays in the model; its name and its mark are what the unload clears.
    EXPECT_TRUE(TemplateFiles.back().Name.isEmpty());
    EXPECT_EQ(TemplateFiles.back().ExplicitMark, 0);
    // The loaded flag drops at once, but the window object goes later, through the event loop. The
    // wait runs that loop for up to 5000 milliseconds until the guarded pointer is null; from then
    // on w refers to a destroyed window and must not be used.
    EXPECT_TRUE(QTest::qWaitFor([] { return TheZMainScreen.isNull(); }, 5000));
    (void)w;
}

TEST_F(ZMainScreenTest, ADataSetReloadStopsWhenTheEditorKeepsItsChanges) {
    QuintalMode = false;
    AnalysisActive = true;
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", kAdmZMainScreenTest);
    const qint32 adm = FileRow(path);
    TemplateFiles[size_t(adm)].Changed = true;
    // The tree and the record count are noted before the reload, so that a refusal can be shown to
    // have left both as they were.
    const QStringList tree = Tree(w);
    const size_t records = TemplateFiles.size();

    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    EXPECT_FALSE(ResetOtherScreens());
    EXPECT_TRUE(ZMainScreenLoaded);
    EXPECT_EQ(TemplateFiles.size(), records);
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    EXPECT_EQ(Tree(w), tree);

    // The viewer's reload commands stop there too.
    VarnekFrm viewer;
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    // The command's result is not looked at here, so its stop is judged by the unchanged record
    // count and tree.
    viewer.LoadBackup_Click();
    EXPECT_EQ(TemplateFiles.size(), records);
    EXPECT_EQ(Tree(w), tree);

    // Discarding lets the reload go on: the model is emptied.
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes");
    // Both refusals left the changed mark standing, so the question comes a third time, now
    // answered with No.
    EXPECT_TRUE(ResetOtherScreens());
    EXPECT_FALSE(ZMainScreenLoaded);
    // An emptied model still has its row 0, which FileRow skips when it searches from 1, so the
    // size is 1 and not 0.
    EXPECT_EQ(TemplateFiles.size(), 1u);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenTest, TheWindowAtItsOpeningSizeShowsEveryControlWhole) {
    // Makes the developer controls visible too, so that they are measured with the rest.
    DeveloperOption = true;
    ZMainScreen& w = Window();
    const QString path = Place("C:\\Templates\\all.adm", FixtureBytes("writers/adm/allparts.adm"));
    testworld::Ui().SetLenientMsgBoxes(true);
    testworld::Ui().AnswerFile(path);
    w.AddFile_Click();
    w.show();
    // The category is opened to bring its controls into the layout. If the node is not found the
    // click is left out and the window is measured without it.
    const TreeNodeId cat = w.TreeHost->FindNode("MC1-A1");
    if (cat) w.tree_NodeClick(cat);
    w.tree->expandAll();
    // grab() renders the window into a picture without needing it exposed on the screen, which is
    // why this test does not wait for exposure as others do.
    const QPixmap shot = w.grab();
    // In the test's own folder, to be looked at by hand when the layout changes.
    const QString out = testworld::Root() + "/ZMainScreen.png";
    EXPECT_TRUE(shot.save(out));
    // Every control lies inside the client area.
    for (QWidget* c : w.Client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden controls are left out, as their place does not matter to the user. Only direct
        // children are visited, because geometry() is relative to the parent and can be compared
        // with the parent's rectangle only at that level.
        if (c->isHidden()) continue;
        EXPECT_TRUE(w.Client->rect().contains(c->geometry())) << c->objectName().toStdString();
    }
    for (QWidget* c : w.CatFrame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(w.CatFrame->rect().contains(c->geometry())) << c->objectName().toStdString();
}

TEST_F(ZMainScreenTest, EachMenuOfTheBarHasAnAltKeyOfItsOwnAndTabLeadsFromTheTreeToThePolicies) {
    ZMainScreen& w = Window();
    w.show();
    // Keyboard focus, which the Tab check at the end relies on, is given only in an active window.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Groups the visible titles by their Alt key; two titles under one key are a clash. Titles
    // without a marked letter all share the empty key, so two of those fail as well.
    QMap<QKeySequence, QStringList> byKey;
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible()) byKey[QKeySequence::mnemonic(a->text())] << a->text();
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(", ").toStdString();
    // Also shows that the map was filled, since the loop above would pass on an empty one.
    EXPECT_EQ(byKey.value(QKeySequence(Qt::ALT | Qt::Key_F)), QStringList({"&File"}));
    // Each key reaches its menu, whatever hidden entries mark the same letter.
    EXPECT_EQ(menukeys::Faults(&w, w.menuBar()).join("\n").toStdString(), "");
    // From the tree, Tab reaches the policy list next.
    w.tree->setFocus();
    // Focus may arrive a moment after the request, and the Tab key must not be sent before it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tree->hasFocus(); }));
    QTest::keyClick(w.tree, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.PolView)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

TEST_F(ZMainScreenTest, AtAMaximisedSizeNoControlCoversTheTree) {
    DeveloperOption = true;
    ZMainScreen& w = Window();
    // As wide and tall as a maximised window on a large screen (the test
    // screen is smaller than the window's design).
    w.show();
    w.resize(1900, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Makes sure the size asked for was really granted. Had the window been held to the small test
    // screen, the checks below would pass without testing the large layout.
    ASSERT_GT(w.width(), 1800);
    const QRect tree = w.tree->geometry();
    EXPECT_GT(tree.width(), 260);  // the tree took its share of the growth
    for (QWidget* c : w.Client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The tree is skipped because it would intersect itself. The other controls share its
        // parent, so their rectangles are in the same coordinates and can be compared directly.
        if (c == w.tree || c->isHidden()) continue;
        EXPECT_FALSE(c->geometry().intersects(tree)) << c->objectName().toStdString();
        EXPECT_TRUE(w.Client->rect().contains(c->geometry())) << c->objectName().toStdString();
    }
    for (QWidget* c : w.CatFrame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(w.CatFrame->rect().contains(c->geometry())) << c->objectName().toStdString();
}

}  // namespace

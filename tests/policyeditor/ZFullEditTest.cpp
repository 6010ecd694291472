// The Edit Policy window through its controls: opening and loading, the
// part previews (stacking, selection, moves, deletion, captions, scrolling),
// the registry rows with the action editor, supportedOn, Save, Cancel and
// the close box, help by tab, a read-only ADMX copy.
#include "../templatemodel/AdmTestSupport.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "parteditors/PartEditors.h"
#include "platform/HelpWindow.h"
#include "policyeditor/ChangeStamp.h"
#include "policyeditor/ZAutoExplain.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "policyeditor/zEditSupportedtext.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/ValuePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

namespace {
using namespace admtest;

// Each test starts from a fresh load of allkinds.adm into the program's global arrays, then works
// on a window's public controls and on the work lists the window fills. The tests change policies
// directly in PolicyArray before they build the window, because it reads them on opening.
class FullEditTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        Load(QStringLiteral("allkinds.adm"), FixtureBytes(QStringLiteral("allkinds.adm")));
    }
    // Scans from 1, since policy indexes start there, and returns the first policy with that
    // display name. A miss records a failure without stopping the test and returns 0, so the
    // caller then goes on with slot 0.
    qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }
    // The window on "Lock screen" with no registry rows, its registry tab in front.
    std::unique_ptr<ZFullEdit> RowlessRegistryTab() {
        // NumValues must be 0 before the window is built: the rows are filled from the policy on
        // opening, so a later change would leave the fixture's rows in the list.
        const qint32 policy = PolicyNamed("Lock screen");
        PolicyArray[size_t(policy)].NumValues = 0;
        auto w = std::make_unique<ZFullEdit>(policy, QString(), nullptr);
        w->SSTab1->setCurrentIndex(1);
        return w;
    }
    // Tops (twips, rounded to pixels) of the frames in list order.
    static QList<int> Tops(const ZFullEdit& w) {
        // Slot 0 of WorkPartList is no part, so the walk starts at 1. FrameIndex leads from a
        // place in the list to the widget that shows the part. The two numbers differ: the first
        // part has frame 2, and after a move a frame keeps its part while its place changes.
        QList<int> tops;
        for (size_t i = 1; i < WorkPartList.size(); ++i) tops << w.FramePart[size_t(WorkPartList[i].FrameIndex)]->y();
        return tops;
    }
    static QStringList Captions(const ZFullEdit& w) {
        QStringList c;
        for (size_t i = 1; i < WorkPartList.size(); ++i) c << w.LabelPart[size_t(WorkPartList[i].FrameIndex)]->text();
        return c;
    }
    // Joins the six columns of a row with bars, in the order key, value name, On type, On value,
    // Off type, Off value. A whole row can then be compared as one string, such as
    // "...\Lock|NoLock|Numeric|1|Numeric|0".
    static QStringList Rows(const QTreeWidget* list) {
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QStringList cols;
            for (int c = 0; c < 6; ++c) cols << list->topLevelItem(r)->text(c);
            rows << cols.join('|');
        }
        return rows;
    }
    // A part editor that accepts with the title (and, for a numeric part, a key).
    static void AcceptingEditor(const QString& title, const QString& key = QString()) {
        // The hook is static, so it serves whichever window is open until it is replaced again.
        // Title and key are captured by value because the function runs long after this helper has
        // returned.
        ZFullEdit::ShowPartEditor = [title, key](short type, bool, QWidget*) {
            if (type == PartNumeric) WorkNumericParts[size_t(EditPartIndex)].Key = key;
            // EditPartIndex 0 means a new part, edited in slot 0 of its kind's work list before it
            // gets a slot of its own. An existing part comes with its own index instead.
            if (type == PartDropDownList && EditPartIndex == 0) {
                // What the first new part's editor leaves in the slot.
                EXPECT_EQ(WorkDropDownListParts[0].ItemNames.size(), 1u);
                // The extra entry stays behind in slot 0. If the window did not reset the slot
                // before the next new drop-down list, the size check above would then find 2
                // instead of 1.
                WorkDropDownListParts[0].ItemNames.push_back(42);
            }
            // The title travels back through a global, and CancelFlag 0 tells the window that the
            // editor was accepted. Both must be set here, as the window reads them once the hook
            // returns.
            EditPartTitle = title;
            CancelFlag = 0;
        };
    }
};

// Checks what the constructor alone sets up on all three tabs, before the window is shown, and
// then what has to wait for showing, a tab change or a resize.
TEST_F(FullEditTest, OpensOnThePolicyWithItsPartsRowsAndFile) {
    const qint32 policy = PolicyNamed("Use a proxy server");
    ZFullEdit w(policy, QString(), nullptr);
    EXPECT_EQ(w.windowTitle(), "Edit Policy - Use a proxy server");
    EXPECT_EQ(w.HeadTitle->text(), "Use a proxy server");
    // The fixture is the first template loaded, so its entry is number 1.
    EXPECT_EQ(w.ADMXFileName->text(), "ADM Filename: " + TemplateFiles[1].Name);
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    EXPECT_EQ(Captions(w), QStringList({"Proxy server:", "Timeout (seconds):", "Choose how the proxy is found:"}));
    // Frames from 360 twips, stacked without gaps (400 each for these kinds).
    EXPECT_EQ(Tops(w), QList<int>({360 / 15, 760 / 15, 1160 / 15}));
    // Three frames of 400 twips from a top of 360 end at 1560; the stack's height adds a margin of
    // 100 below the last one.
    EXPECT_EQ(w.PartListHeight, 1560 + 100);
    // The first part of each kind uses the designed element... and the first frame is 2.
    EXPECT_EQ(WorkPartList[1].FrameIndex, 2);
    EXPECT_EQ(WorkPartList[1].WorkIndex, 1);
    EXPECT_EQ(w.PartSelected(), 1);
    // Selection is shown on the caption itself, by red text and a frame. Frame 2 belongs to part
    // 1, so the caption in frame 3 must stay plain.
    EXPECT_EQ(w.LabelPart[2]->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(w.LabelPart[2]->hasFrame());
    EXPECT_FALSE(w.LabelPart[3]->hasFrame());
    EXPECT_TRUE(w.DelPart->isEnabled());
    // The first of three parts can go down but not up. The buttons follow the place of the
    // selected part in the list, not its frame number.
    EXPECT_FALSE(w.MoveUp->isEnabled());
    EXPECT_TRUE(w.MoveDown->isEnabled());
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    EXPECT_EQ(w.CheckListControl->topLevelItemCount(), p.NumValues);
    // A row shows the action's own key if it has one, otherwise the key of the policy.
    EXPECT_EQ(w.CheckListControl->topLevelItem(0)->text(0),
              ActionList[size_t(p.FirstValue)].Key.isEmpty() ? p.Key : ActionList[size_t(p.FirstValue)].Key);
    EXPECT_EQ(w.HeadItemSelectedRow, w.CheckListControl->topLevelItem(0));
    EXPECT_TRUE(w.HeadEditCommand->isEnabled());
    EXPECT_EQ(w.HeadSupportedText->currentText(), "At least Windows 7");
    EXPECT_TRUE(w.EditSupported->isEnabled());
    // The explain text reaches its box when its tab is first seen.
    EXPECT_TRUE(w.ExplainEditFull->toPlainText().isEmpty());
    // ExplainText() must give the text even while the box is still empty, or a save without a
    // visit to that tab would lose it.
    EXPECT_EQ(w.ExplainText().left(20), GetPolicyExplain(policy).left(20));
    EXPECT_EQ(DefaultRegKey, p.Key);
    // No smaller than designed.
    const QSize designed = w.size();
    w.show();
    // Showing the window is not enough to fill the box, because the first tab is still in front.
    EXPECT_TRUE(w.ExplainEditFull->toPlainText().isEmpty());
    w.SSTab1->setCurrentIndex(2);
    EXPECT_EQ(w.ExplainEditFull->toPlainText().left(20), GetPolicyExplain(policy).left(20));
    w.SSTab1->setCurrentIndex(0);
    // The request is far below the designed size. The window system may apply sizes later, so the
    // check waits up to five seconds for the window to be back at its minimum.
    w.resize(100, 100);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.width() >= designed.width() && w.height() >= designed.height(); }, 5000));
}

// With neither parts nor rows, the window has nothing to select, so the buttons that need a
// selection must be off. The default registry key has to come from the tree node handed to the
// constructor.
TEST_F(FullEditTest, APolicyWithoutPartsAndKeyTakesTheCategorysKey) {
    const qint32 policy = PolicyNamed("Lock screen");
    PolicyArray[size_t(policy)].NumParts = 0;
    PolicyArray[size_t(policy)].Key.clear();
    PolicyArray[size_t(policy)].NumValues = 0;
    // The tree node of the Desktop category gives its key.
    QString key;
    // The node key carries the category's index c, which is why the loop runs over indexes.
    // Without a match the key would stay empty.
    for (size_t c = 1; c < Categories.size(); ++c)
        if (Categories[c].Key == "Software\\Policies\\Morvit\\Desktop") key = QStringLiteral("UC%1-A1").arg(c);
    ZFullEdit w(policy, key, nullptr);
    EXPECT_EQ(w.PartSelected(), 0);
    EXPECT_FALSE(w.DelPart->isEnabled());
    EXPECT_FALSE(w.EditProperties->isEnabled());
    EXPECT_FALSE(w.HeadDelCommand->isEnabled());
    EXPECT_FALSE(w.HeadEditCommand->isEnabled());
    // DefaultRegKey is the key proposed for new entries. With the policy's own key cleared, it
    // falls back to the path of the node's category.
    EXPECT_EQ(DefaultRegKey, GetNodeCategoryPath(key));
}

// The three parts start in frames 2, 3 and 4. Moving the third up makes the order 2, 4, 3;
// deleting the middle one leaves 2, 3; deleting the last leaves 2. Save must then write just that
// one part.
TEST_F(FullEditTest, PartsAreSelectedMovedDeletedRecaptionedAndSavedInTheNewOrder) {
    auto& ui = testworld::Ui();
    const qint32 policy = PolicyNamed("Use a proxy server");
    ZFullEdit w(policy, QString(), nullptr);
    // A click on the third caption selects it.
    QTest::mouseClick(w.LabelPart[4], Qt::LeftButton);
    EXPECT_EQ(w.PartSelected(), 3);
    EXPECT_FALSE(w.MoveDown->isEnabled());
    w.MoveUp->click();
    EXPECT_EQ(Captions(w)[1], "Choose how the proxy is found:");
    // The selection goes with the moved part, from place 3 to place 2, so a further click on Move
    // Up would move the same part again.
    EXPECT_EQ(w.PartSelected(), 2);
    // Typing a caption changes the part's label without its editor.
    w.LabelPart[4]->setText("Found by:");
    EXPECT_EQ(WorkTextParts[size_t(WorkPartList[2].WorkIndex)].Text, "Found by:");
    // Deleting the middle part keeps the one that followed selected and closes the gap.
    w.DelPart->click();
    // The window was never shown, so isVisible() would be false for all frames. isVisibleTo asks
    // whether this frame would appear if the window did.
    EXPECT_FALSE(w.FramePart[4]->isVisibleTo(&w));
    EXPECT_EQ(Captions(w).size(), 2);
    // Place 2 now belongs to the part that was third, the timeout in frame 3.
    EXPECT_EQ(w.PartSelected(), 2);
    EXPECT_EQ(Tops(w), QList<int>({360 / 15, 760 / 15}));
    // Deleting the last part selects the one before it.
    w.DelPart->click();
    EXPECT_EQ(w.PartSelected(), 1);
    // A single remaining part is both first and last, so neither direction is open.
    EXPECT_FALSE(w.MoveUp->isEnabled());
    EXPECT_FALSE(w.MoveDown->isEnabled());
    ui.SetLenientMsgBoxes(true);
    w.SaveIt->click();
    EXPECT_EQ(CancelFlag, 0);
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    ASSERT_EQ(p.NumParts, 1);
    // PartIndex gives the kind and the index within that kind's own table, so the text is reached
    // in two steps. FirstPart is read after the save, because saving writes the parts to a new
    // place.
    EXPECT_EQ(PartIndex[size_t(p.FirstPart)].PartType, PartEditText);
    EXPECT_EQ(EditTextParts[size_t(PartIndex[size_t(p.FirstPart)].Index)].Text, "Proxy server:");
}

// Two functions share a name here: the free dispatcher, which returns false for a code it does not
// know, and the window's static hook, which tells the user about it.
TEST_F(FullEditTest, ACodeThatIsNoPartKindOpensNoEditorAndIsNamedUnknown) {
    // Codes between and around the part kinds (16 lies between list box and
    // combo box): the dispatcher shows nothing, the window's opening says so.
    for (short code : {short(0), short(10), short(16), short(19)}) EXPECT_FALSE(ShowPartEditor(code, false, nullptr));
    // The dispatcher must stay silent, or the user would see a second message besides the one from
    // the window.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbOK, "Unknown Part type");
    // This relies on the hook holding its default function. A test's replacement would raise no
    // message, and the answer queued above would be left over.
    ZFullEdit::ShowPartEditor(16, false, nullptr);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Follows new parts from the real Text editor to replaced ones. Slot 0 of each work list is the
// scratch slot in which a new part is edited; an accepted part gets a slot of its own, and a
// cancelled one leaves the lists as they were.
TEST_F(FullEditTest, AddingPartsPlacesThemAfterTheSelectionAndStartsEachFromAFreshSlot) {
    const qint32 policy = PolicyNamed("Lock screen");
    PolicyArray[size_t(policy)].NumParts = 0;
    ZFullEdit w(policy, QString(), nullptr);
    // The program's part editors: Add Text opens the Text editor, whose
    // Cancel adds nothing.
    bool opened = false;
    // The answer is queued before the click because the dialog is modal: the click does not return
    // until the dialog has closed, so nothing could be done to it afterwards.
    testworld::Ui().AnswerModal(
        [&opened](QDialog*) {
            opened = EditPartIndex == 0;
            return int(QDialog::Rejected);
        },
        "ZEditText");
    w.AddBox[PartText]->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(opened);
    // A size of 1 means no parts, since slot 0 is always counted.
    EXPECT_EQ(WorkPartList.size(), 1u);
    AcceptingEditor("Mode");
    w.AddBox[PartDropDownList]->click();
    ASSERT_EQ(WorkPartList.size(), 2u);
    EXPECT_EQ(WorkPartList[1].FrameIndex, 2);
    EXPECT_EQ(w.FramePart[2]->y(), 360 / 15);
    // One drop-down list is 600 twips high: 360 above it, 600 for the frame and 100 below give
    // 1060.
    EXPECT_EQ(w.PartListHeight, 600 + 460);
    EXPECT_EQ(w.LabelPart[2]->text(), "Mode");
    // The second drop-down list does not inherit the first one's item names.
    AcceptingEditor("Second");
    w.AddBox[PartDropDownList]->click();
    EXPECT_EQ(WorkDropDownListParts.size(), 3u);
    // Equal lists show that the slot was cleared in between. Each has the entry found on opening
    // plus the 42 from the replaced editor; without the reset the second would carry an additional
    // 42.
    EXPECT_EQ(WorkDropDownListParts[1].ItemNames, WorkDropDownListParts[2].ItemNames);
    EXPECT_EQ(w.PartSelected(), 2);
    // With the first selected, a new part goes second.
    QTest::mouseClick(w.LabelPart[2], Qt::LeftButton);
    AcceptingEditor("Between");
    w.AddBox[PartText]->click();
    EXPECT_EQ(Captions(w), QStringList({"Mode", "Between", "Second"}));
    EXPECT_EQ(w.PartSelected(), 2);
    // The tops depend on the kinds above: 360, then 360 + 600 = 960 below the drop-down list, then
    // 960 + 400 = 1360 below the text part.
    EXPECT_EQ(Tops(w), QList<int>({360 / 15, 960 / 15, 1360 / 15}));
    // A cancelled editor adds nothing.
    ZFullEdit::ShowPartEditor = [](short, bool, QWidget*) { CancelFlag = VbTrue; };
    w.AddBox[PartText]->click();
    // Slot 0 and three accepted parts make 4, and slot 0 and one text part make 2. The cancelled
    // text part must not leave an entry in either list.
    EXPECT_EQ(WorkPartList.size(), 4u);
    EXPECT_EQ(WorkTextParts.size(), 2u);
    // Cancel writes none of it.
    const qint32 parts = PolicyArray[size_t(policy)].NumParts;
    w.CancelIt->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(PolicyArray[size_t(policy)].NumParts, parts);
}

TEST_F(FullEditTest, AStackTallerThanItsWindowScrollsInStepsOf500Twips) {
    const qint32 policy = PolicyNamed("Lock screen");
    PolicyArray[size_t(policy)].NumParts = 0;
    ZFullEdit w(policy, QString(), nullptr);
    AcceptingEditor("x");
    // PartListHeight is in twips while widget heights are in pixels, so the frame's height is
    // converted before the two are compared. Each added text part brings 400 twips, which is what
    // ends the loop below.
    const qint32 window = w.PartListFrame2->height() * TwipsPerPixel;
    while (w.PartListHeight <= window) w.AddBox[PartText]->click();
    EXPECT_FALSE(w.VScroll1->isHidden());
    // Exactly 1000 taller than its window: three steps of 500.
    w.PartListHeight = window + 1000;
    w.Form_Resize();
    // The range is 1000 / 500 + 1 = 3. The additional step also covers the rest of a stack whose
    // excess is no multiple of 500.
    EXPECT_EQ(w.VScroll1->maximum(), 3);
    w.VScroll1->setValue(2);
    // Value 2 stands for 1000 twips, and -1000 / 15 is cut to -66 pixels. The stack moves up
    // inside its fixed window, hence the negative top.
    EXPECT_EQ(w.PartList->y(), -1000 / 15);
    // A stack no higher than its window hides the bar at 0.
    w.PartListHeight = 100;
    // Hiding the bar without setting it back to 0 would leave a short stack scrolled out of view,
    // with no bar to bring it back.
    w.Form_Resize();
    EXPECT_TRUE(w.VScroll1->isHidden());
    EXPECT_EQ(w.VScroll1->value(), 0);
}

// Each click on Add opens the modal action editor, so its handling is queued first as a function.
// A refused OK leaves that dialog open, which lets one function try a wrong entry, correct it and
// press OK again.
TEST_F(FullEditTest, RegistryRowsAreAddedEditedAndDeletedThroughTheActionEditor) {
    auto& ui = testworld::Ui();
    const std::unique_ptr<ZFullEdit> edit = RowlessRegistryTab();
    ZFullEdit& w = *edit;
    // The first row proposes the policy's key; same On and Off is refused, then Numeric 1 / 0 passes.
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* e = qobject_cast<ZRegEdit*>(d);
            EXPECT_EQ(e->RegKey->text(), "Software\\Policies\\Morvit\\Desktop\\Lock");
            // Panel[0] is the On action and Panel[1] the Off action, and String is the kind a new
            // entry starts with.
            EXPECT_TRUE(e->Panel[0]->StringOpt->isChecked());
            EXPECT_TRUE(e->Panel[0]->UndefinedOpt->isVisibleTo(e));
            e->RegKeyValueName->setText("NoLock");
            e->Panel[0]->StringValue->clear();
            // A single blank against an empty On value still counts as the same action, so blanks
            // are ignored in this comparison.
            e->Panel[1]->StringValue->setText(" ");
            e->OkCmd->click();
            e->Panel[0]->NumericOpt->setChecked(true);
            e->Panel[1]->NumericOpt->setChecked(true);
            // Choosing Numeric fills in different values for the two sides, 1 for On and 0 for
            // Off, so the entry passes without further typing.
            EXPECT_EQ(e->Panel[0]->NumericValue->text(), "1");
            EXPECT_EQ(e->Panel[1]->NumericValue->text(), "0");
            e->OkCmd->click();
            return int(e->result());
        },
        "ZRegEdit");
    // The message comes up while the action editor is open, so its answer too must be waiting
    // before the Add button is clicked.
    ui.AnswerMsgBox(vbOK, "The On and Off Action for the first entry determines");
    w.HeadAddCmd->click();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(Rows(w.CheckListControl),
              QStringList({"Software\\Policies\\Morvit\\Desktop\\Lock|NoLock|Numeric|1|Numeric|0"}));
    // A second row starts as a copy and is refused as a duplicate (case and blanks ignored) until renamed.
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* e = qobject_cast<ZRegEdit*>(d);
            e->RegKeyValueName->setText(" nolock ");
            e->OkCmd->click();
            e->RegKeyValueName->setText("Big");
            e->Panel[0]->QWORDOpt->setChecked(true);
            // This is 2 to the power 64, one more than a QWORD holds. The value tried next is the
            // largest allowed.
            e->Panel[0]->QwordValue->setText("18446744073709551616");
            e->OkCmd->click();
            e->Panel[0]->QwordValue->setText("18446744073709551615");
            // The same limit for 32 bits: 4294967296 is one too many and 4294967295 just fits.
            e->Panel[1]->NumericValue->setText("4294967296");
            e->OkCmd->click();
            e->Panel[1]->NumericValue->setText("4294967295");
            e->OkCmd->click();
            return int(e->result());
        },
        "ZRegEdit");
    ui.SetLenientMsgBoxes(true);
    w.HeadAddCmd->click();
    const QStringList shown = ui.MsgBoxTexts();
    // Exactly one message of each sort shows that every wrong entry was refused once, and that a
    // corrected one was not refused again for the same reason.
    EXPECT_TRUE(shown.filter("already in use").size() == 1);
    EXPECT_TRUE(shown.filter("QWORD values cannot exceed 18,446,744,073,709,551,615").size() == 1);
    EXPECT_TRUE(shown.filter("Numeric values cannot exceed 4,294,967,295").size() == 1);
    ui.SetLenientMsgBoxes(false);
    ASSERT_EQ(w.CheckListControl->topLevelItemCount(), 2);
    EXPECT_EQ(Rows(w.CheckListControl)[1],
              "Software\\Policies\\Morvit\\Desktop\\Lock|Big|QWORD|18446744073709551615|Numeric|4294967295");
    // A cancelled new row goes again; the first row is selected.
    ui.AnswerModal([](QDialog* d) { return qobject_cast<ZRegEdit*>(d)->Cancel->click(), 0; }, "ZRegEdit");
    w.HeadAddCmd->click();
    EXPECT_EQ(w.CheckListControl->topLevelItemCount(), 2);
    EXPECT_EQ(w.HeadItemSelectedRow, w.CheckListControl->topLevelItem(0));
    // The close box after a browse that cleared the flag is a Cancel too.
    ui.AnswerModal(
        [](QDialog* d) {
            // A nested dialog can leave CancelFlag at 0, which means accepted. Closing must still
            // count as a cancel, or the unfinished new row would stay in the list.
            CancelFlag = 0;
            d->reject();
            return 0;
        },
        "ZRegEdit");
    w.HeadAddCmd->click();
    EXPECT_EQ(w.CheckListControl->topLevelItemCount(), 2);
    // The arrow keys select as a click does; Delete removes the last row and selects the new last.
    w.CheckListControl->setCurrentItem(w.CheckListControl->topLevelItem(1));
    EXPECT_EQ(w.HeadItemSelectedRow, w.CheckListControl->topLevelItem(1));
    w.HeadDelCommand->click();
    EXPECT_EQ(w.CheckListControl->topLevelItemCount(), 1);
    EXPECT_EQ(w.HeadItemSelectedRow, w.CheckListControl->topLevelItem(0));
    w.HeadDelCommand->click();
    // With the last row gone there is no selected row for Delete or Edit to work on.
    EXPECT_FALSE(w.HeadDelCommand->isEnabled());
    EXPECT_FALSE(w.HeadEditCommand->isEnabled());
}

// A Multi String entry's box shows its strings as lines; the row keeps CR LF
// between them, and editing the row shows the lines again.
TEST_F(FullEditTest, AMultiStringEntryKeepsCrLfBetweenTheLinesItsBoxShows) {
    auto& ui = testworld::Ui();
    QwordMultiLineSupport = true;
    const std::unique_ptr<ZFullEdit> edit = RowlessRegistryTab();
    ZFullEdit& w = *edit;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* e = qobject_cast<ZRegEdit*>(d);
            e->RegKeyValueName->setText("Lines");
            e->Panel[0]->MultiLineopt->setChecked(true);
            // The empty middle line is an empty string of the entry. It has to survive both
            // conversions, so three lines come back and not two.
            e->Panel[0]->MultiLineValue->setPlainText("first\n\nthird");
            e->Panel[1]->NumericOpt->setChecked(true);
            e->OkCmd->click();
            return int(e->result());
        },
        "ZRegEdit");
    ui.SetLenientMsgBoxes(true);
    w.HeadAddCmd->click();
    ASSERT_EQ(w.CheckListControl->topLevelItemCount(), 1);
    EXPECT_EQ(w.CheckListControl->topLevelItem(0)->text(2), "Multi String");
    // The box uses a bare line feed, while the row holds CR LF. Two breaks in a row, "\r\n\r\n",
    // are the empty second string.
    EXPECT_EQ(w.CheckListControl->topLevelItem(0)->text(3), "first\r\n\r\nthird");
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* e = qobject_cast<ZRegEdit*>(d);
            EXPECT_TRUE(e->Panel[0]->MultiLineopt->isChecked());
            // Going back, each CR LF becomes one line break again. A plain copy could show
            // additional empty lines or carry carriage returns into the next save.
            EXPECT_EQ(e->Panel[0]->MultiLineValue->toPlainText(), "first\n\nthird");
            e->Cancel->click();
            return 0;
        },
        "ZRegEdit");
    w.HeadEditCmd_Click();
    EXPECT_TRUE(ui.AllAnswered());
}

// The header is changed in three windows: one cancelled, one closed and one saved. The first two
// must leave the policy as it was, although CancelFlag says accepted just before they close.
TEST_F(FullEditTest, SaveWritesTheHeaderAndCancelOrTheCloseBoxWriteNothing) {
    auto& ui = testworld::Ui();
    const qint32 policy = PolicyNamed("Use a proxy server");
    // This is a copy, not a reference, because the saved entry is later compared with it and a
    // reference would show the new values on both sides.
    const PolicyEntry before = PolicyArray[size_t(policy)];
    const QString explain = GetPolicyExplain(policy);
    for (int way = 0; way < 2; ++way) {
        ZFullEdit w(policy, QString(), nullptr);
        w.HeadTitle->setText("Changed");
        w.ExplainEditFull->setPlainText("Changed too");
        w.HeadSupportedText->setCurrentIndex(0);
        CancelFlag = 0;  // what a nested dialog may leave
        if (way == 0)
            w.CancelIt->click();
        else
            w.reject();
        // The flag is set by the way out itself, whatever value it had, so the caller can rely on
        // it after either Cancel or the close box.
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_EQ(TemplateText(PolicyArray[size_t(policy)].DisplayName), "Use a proxy server");
        EXPECT_EQ(GetPolicyExplain(policy), explain);
        EXPECT_EQ(PolicyArray[size_t(policy)].FirstPart, before.FirstPart);
        EXPECT_EQ(PolicyArray[size_t(policy)].SupportedOn.Kind, before.SupportedOn.Kind);
    }
    ExtDescriptor.push_back({"{AAAAAAAA-0000-0000-0000-000000000001}", "Test Extension"});
    ZFullEdit w(policy, QString(), nullptr);
    w.HeadTitle->setText("Changed");
    w.ExplainEditFull->setPlainText("Line 1\nLine 2");
    // The table has the identifier in capitals and the box gets it in small letters. The lookup
    // ignores case, while the save below keeps the text as it was typed.
    w.HeadClientext->setEditText("{aaaaaaaa-0000-0000-0000-000000000001}");
    EXPECT_EQ(w.ClienttextExplain->text(), "(Test Extension)");
    // Index 0 stands for no definition: there is nothing to edit then, and the policy is saved
    // with Kind 0.
    w.HeadSupportedText->setCurrentIndex(0);
    EXPECT_FALSE(w.EditSupported->isEnabled());
    // With the setting on, the stamp is offered and appended.
    PromptADMChanges = true;
    // A fixed clock makes the stamp predictable, here "Date:05 " for the fifth of the month. The
    // test compares no more of the date than the day.
    StampClock = [] { return QDate(2012, 3, 5); };
    ui.AnswerModal(
        [](QDialog* d) {
            auto* s = qobject_cast<ZAutoExplain*>(d);
            s->ExplainEditFull->setText("ticket 7");
            QTest::keyClick(s->ExplainEditFull, Qt::Key_Return);
            return 1;
        },
        "ZAutoExplain");
    w.SaveIt->click();
    EXPECT_EQ(CancelFlag, 0);
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    EXPECT_EQ(TemplateText(p.DisplayName), "Changed");
    // The box's line feeds are stored as CR LF, and an empty line separates the explain text from
    // the appended stamp.
    EXPECT_TRUE(GetPolicyExplain(policy).startsWith("Line 1\r\nLine 2\r\n\r\nDate:05 "));
    EXPECT_TRUE(GetPolicyExplain(policy).endsWith("\r\nComments:\r\nticket 7"));
    EXPECT_EQ(p.ClientExt, "{aaaaaaaa-0000-0000-0000-000000000001}");
    EXPECT_EQ(p.SupportedOn.Kind, 0);
    EXPECT_EQ(p.NumParts, before.NumParts);
    // Save writes the parts as a new block and points the policy to it. The count stays the same
    // while FirstPart changes, so an index kept from before the save is out of date.
    EXPECT_NE(p.FirstPart, before.FirstPart);
}

// A definition belongs to the policies that point to it, not to one of them. Editing it therefore
// acts at once on all of them, while the choice of a definition for this policy waits for Save.
TEST_F(FullEditTest, SupportedOnIsCreatedAndEditedWithTheSharedUseWarning) {
    auto& ui = testworld::Ui();
    const qint32 policy = PolicyNamed("Use a proxy server");
    const SupportedOnEntry own = PolicyArray[size_t(policy)].SupportedOn;
    // With these three, four policies point to the definition. The warning counts the others and
    // leaves out the policy being edited, so it must say 3.
    for (const char* other : {"Sync on logoff", "Wallpaper", "Lock screen"})
        PolicyArray[size_t(PolicyNamed(other))].SupportedOn = own;
    ZFullEdit w(policy, QString(), nullptr);
    const qint32 file = PolicyArray[size_t(policy)].OwnerFile;
    // Cleared so that the later check can be put down to the edit, not to something that marked
    // the file before.
    TemplateFiles[size_t(file)].Changed = false;
    ui.AnswerModal(
        [](QDialog* d) {
            auto* e = qobject_cast<zEditSupportedtext*>(d);
            EXPECT_EQ(e->windowTitle(), "Edit existing SupportedOn Entry");
            EXPECT_EQ(e->Label1->text(),
                      "** Warning. 3 other Policies use this definition and will also be changed **");
            EXPECT_FALSE(e->Warning->isVisibleTo(e));
            EXPECT_EQ(e->Text1->text(), "At least Windows 7");
            // An .adm file: no note about referenced ADMX files.
            EXPECT_EQ(e->height(), 3120 / 15);
            e->Text1->setText("Windows 7 and later");
            e->Command1->click();
            return 1;
        },
        "zEditSupportedtext");
    w.EditSupported->click();
    EXPECT_EQ(w.HeadSupportedText->currentText(), "Windows 7 and later");
    // Another policy sees the new text without any save of this window, because it reads the same
    // definition. That is also why the file is marked as changed right here.
    EXPECT_EQ(GetSupportedOnText(PolicyNamed("Wallpaper")), "Windows 7 and later");
    EXPECT_TRUE(TemplateFiles[size_t(file)].Changed);
    // Create New, cancelled, adds nothing; accepted, adds a definition and chooses it.
    const size_t definitions = SupportedArray.size();
    ui.AnswerModal([](QDialog* d) { return qobject_cast<zEditSupportedtext*>(d)->Command2->click(), 0; },
                   "zEditSupportedtext");
    w.AddNewSupported->click();
    EXPECT_EQ(SupportedArray.size(), definitions);
    ui.AnswerModal(
        [](QDialog* d) {
            auto* e = qobject_cast<zEditSupportedtext*>(d);
            EXPECT_EQ(e->windowTitle(), "Create New SupportedOn Entry");
            e->Text1->setText("Brand new");
            e->Command1->click();
            return 1;
        },
        "zEditSupportedtext");
    w.AddNewSupported->click();
    EXPECT_EQ(SupportedArray.size(), definitions + 1);
    // Without a node key, the new definition goes to the file of the policy.
    EXPECT_EQ(SupportedArray.back().OwnerFile, file);
    EXPECT_EQ(w.HeadSupportedText->currentText(), "Brand new");
    ui.SetLenientMsgBoxes(true);
    w.SaveIt->click();
    EXPECT_EQ(PolicyArray[size_t(policy)].SupportedOn.SupportedOnIndex, qint32(definitions));
    EXPECT_EQ(GetSupportedOnText(policy), "Brand new");
}

// The policy comes from the first template and the selected node from the second. A new definition
// must go to the node's file, and that file alone must be marked as changed.
TEST_F(FullEditTest, CreateNewGivesTheDefinitionToTheSelectedNodesFile) {
    // A second template whose category node is the one selected in the tree.
    Load(QStringLiteral("second.adm"),
         QByteArray("CLASS MACHINE\r\nCATEGORY Second\r\n  POLICY Other\r\n    KEYNAME \"Software\\Second\"\r\n"
                    "    VALUENAME On\r\n  END POLICY\r\nEND CATEGORY\r\n"));
    const qint32 policy = PolicyNamed("Use a proxy server");
    const qint32 own = PolicyArray[size_t(policy)].OwnerFile;
    QString nodeKey;
    // Walks the tree until it meets a category node of another file than the policy's. The test
    // for an empty key ends the walk at the first match.
    for (QTreeWidgetItemIterator it(treeWidget.get()); *it && nodeKey.isEmpty(); ++it) {
        const QString key = host->NodeKey(host->IdOf(*it));
        const DecodedNodeKey d = DecodeNodeKey(key);
        if (d.nodeType == NodeCategory && d.file > 0 && d.file != own) nodeKey = key;
    }
    ASSERT_FALSE(nodeKey.isEmpty());
    const qint32 selected = DecodeNodeKey(nodeKey).file;
    ZFullEdit w(policy, nodeKey, nullptr);
    // Both flags are cleared after the window is built, so the checks below see just what adding
    // the definition does.
    TemplateFiles[size_t(own)].Changed = false;
    TemplateFiles[size_t(selected)].Changed = false;
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* e = qobject_cast<zEditSupportedtext*>(d);
            e->Text1->setText("Only here");
            e->Command1->click();
            return 1;
        },
        "zEditSupportedtext");
    w.AddNewSupported->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(SupportedArray.back().OwnerFile, selected);
    EXPECT_TRUE(TemplateFiles[size_t(selected)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(own)].Changed);
    EXPECT_EQ(w.HeadSupportedText->currentText(), "Only here");
}

TEST_F(FullEditTest, PreviewsShowTheDropDownItemsWithTheDefaultAndTheNumericDefault) {
    // Gives the index of the first part of a kind within that kind's own work list, or 0 if the
    // policy has none. The 0 cannot be mistaken for a part, as slot 0 is the scratch slot.
    const auto work = [](short kind) {
        for (size_t i = 1; i < WorkPartList.size(); ++i)
            if (WorkPartList[i].PartType == kind) return size_t(WorkPartList[i].WorkIndex);
        return size_t(0);
    };
    {
        // The block ends this window before the next one opens, since both use the same global
        // work lists.
        ZFullEdit w(PolicyNamed("Sync on logoff"), QString(), nullptr);
        const size_t d = work(PartDropDownList);
        ASSERT_GT(d, 0u);
        // The preview controls are numbered by the part's index within its kind, unlike captions
        // and frames, which go by FrameIndex.
        QComboBox* list = w.DropList0[d];
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        EXPECT_EQ(items, QStringList({"Quick", "Full", "Never"}));
        // The default is the second item, so this would fail if the preview just showed the first.
        EXPECT_EQ(list->currentText(), "Full");
    }
    ZFullEdit w(PolicyNamed("Use a proxy server"), QString(), nullptr);
    const size_t n = work(PartNumeric);
    ASSERT_GT(n, 0u);
    EXPECT_FALSE(WorkNumericParts[n].Default.isEmpty());
    EXPECT_EQ(w.NumericShow[n]->text(), WorkNumericParts[n].Default);
    // An edit of the part shows its new default at once.
    ZFullEdit::ShowPartEditor = [](short, bool, QWidget*) {
        WorkNumericParts[size_t(EditPartIndex)].Default = QStringLiteral("90");
        CancelFlag = 0;
    };
    // EditProperties works on the selected part, so the numeric one has to be clicked first.
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].PartType == PartNumeric)
            QTest::mouseClick(w.LabelPart[size_t(WorkPartList[i].FrameIndex)], Qt::LeftButton);
    w.EditProperties->click();
    EXPECT_EQ(w.NumericShow[n]->text(), "90");
}

TEST_F(FullEditTest, HelpOpensTheTopicOfTheTabInFront) {
    ZFullEdit w(PolicyNamed("Use a proxy server"), QString(), nullptr);
    // The place in this array is the tab: the parts first, then the registry rows, then the
    // explain text. Each number must also lead to an existing help page, which PageFound checks.
    const int topics[] = {612, 630, 615};
    for (int tab = 0; tab < 3; ++tab) {
        w.SSTab1->setCurrentIndex(tab);
        w.Helper->click();
        ASSERT_TRUE(HelpWindowVisible());
        EXPECT_EQ(ExistingHelpWindow()->Topic(), topics[tab]);
        EXPECT_TRUE(ExistingHelpWindow()->PageFound()) << topics[tab];
    }
}

// The file is marked before the window is built, because the constructor decides on the read-only
// state and shows its message. The answer to that message has to be queued before it too.
TEST_F(FullEditTest, AnArchivedAdmxCopyIsShownButNothingOfItWrites) {
    const qint32 policy = PolicyNamed("Use a proxy server");
    const qint32 file = PolicyArray[size_t(policy)].OwnerFile;
    TemplateFiles[size_t(file)].IsADMX = true;
    TemplateFiles[size_t(file)].Source = 1;
    testworld::Ui().AnswerMsgBox(vbOK, "This Policy is from an archived ADMX file and so cannot be modified ");
    ZFullEdit w(policy, QString(), nullptr);
    EXPECT_FALSE(w.SaveIt->isEnabled());
    EXPECT_FALSE(w.AddNewSupported->isEnabled());
    EXPECT_FALSE(w.EditSupported->isEnabled());
    EXPECT_TRUE(w.ADMXFileName->text().startsWith("ADMX Filename: "));
    EXPECT_TRUE(w.ADMXFileName->text().endsWith(".ADMX"));
}

TEST_F(FullEditTest, TheSecondCopyOfAPairOpensTheFirstAndSaysSo) {
    const qint32 first = PolicyNamed("Use a proxy server");
    // Adding a policy may move the array, so this test keeps indexes and takes no references.
    // PolicyCount is the index of the new entry afterwards.
    IncrementNumPolicies();
    const qint32 copy = PolicyCount;
    PolicyArray[size_t(copy)] = PolicyArray[size_t(first)];
    // The two entries point to each other, but only the second is marked as the copy. That mark
    // sends the window to the first, while the link back lets it see that there is a pair.
    PolicyArray[size_t(copy)].IsSplitCopy = true;
    PolicyArray[size_t(copy)].SplitOriginal = first;
    PolicyArray[size_t(first)].SplitOriginal = copy;
    ZFullEdit w(copy, QString(), nullptr);
    EXPECT_EQ(w.LocalPolicySelected, first);
    EXPECT_FALSE(w.MachDuplicate->isHidden());
    EXPECT_FALSE(w.MachDuplicate2->isHidden());
    EXPECT_EQ(w.windowTitle(), "Edit Policy - Use a proxy server");
}

}  // namespace

namespace {
// Works at sizes that show limits: coordinates far beyond 16 bits, a text of 1,048,576 characters
// and a value of 2100 characters. All of it must come through opening and saving uncut.
TEST_F(FullEditTest, FiveThousandPartsAMegabyteOfExplainAndALongValueOpenAndSaveWhole) {
    const qint32 policy = PolicyNamed("Lock screen");
    PolicyEntry& p = PolicyArray[size_t(policy)];
    // A policy's parts are one unbroken run in PartIndex. The run starts behind the current last
    // entry, so this must be read before the loop below adds to the count.
    p.FirstPart = PartIndexCount + 1;
    p.NumParts = 5000;
    for (int i = 0; i < 5000; ++i) {
        IncrementNumParts();
        NumericParts.push_back({});
        NumericParts.back().Text = QStringLiteral("Part %1").arg(i);
        NumericParts.back().Key = "Software\\Policies\\Morvit\\Desktop\\Lock";
        NumericParts.back().ValueName = QStringLiteral("V%1").arg(i);
        // IncrementNumParts has already raised the count, so PartIndexCount is the new entry. It
        // points to the numeric part just appended, at size minus 1.
        PartIndex[size_t(PartIndexCount)] = {PartNumeric, qint32(NumericParts.size()) - 1};
    }
    const QString explain = QString(1 << 20, QLatin1Char('e'));
    PolicyArray[size_t(policy)].Explain = 0;
    SetTemplateString(explain, PolicyArray[size_t(policy)].Explain);
    const QString longValue = QString(2100, QLatin1Char('v'));
    IncrementNumActions();
    // The pairs hold the On side first and the Off side second: a long string to write, and a
    // delete.
    ActionList[size_t(ActionCount)] = {
        "Software\\Policies\\Morvit\\Desktop\\Lock", "Long", {TypeString, TypeDelete}, {longValue, ""}};
    PolicyArray[size_t(policy)].FirstValue = ActionCount;
    PolicyArray[size_t(policy)].NumValues = 1;
    ZFullEdit w(policy, QString(), nullptr);
    EXPECT_EQ(WorkPartList.size(), 5001u);
    EXPECT_EQ(w.ExplainText().size(), explain.size());
    EXPECT_EQ(w.CheckListControl->topLevelItem(0)->text(3), longValue);
    // The last part is placed below all the others, 400 twips each.
    EXPECT_EQ(w.PartListHeight, 360 + 5000 * 400 + 100);
    // The stack is 2,000,460 twips high, so steps of 500 give about 4000. The lower bound leaves
    // room for the height of the window that shows it.
    EXPECT_GT(w.VScroll1->maximum(), 3900);
    w.VScroll1->setValue(w.VScroll1->maximum());
    // Even 3900 steps are 1,950,000 twips, or 130,000 pixels, so the stack's top must lie far
    // above the window.
    EXPECT_LT(w.PartList->y(), -100000);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
    const PolicyEntry& saved = PolicyArray[size_t(policy)];
    EXPECT_EQ(saved.NumParts, 5000);
    // Part 4999 is the last of the run, at FirstPart + 4999, which shows that order and end were
    // kept.
    EXPECT_EQ(NumericParts[size_t(PartIndex[size_t(saved.FirstPart + 4999)].Index)].Text, "Part 4999");
    EXPECT_EQ(GetPolicyExplain(policy), explain);
    EXPECT_EQ(ActionList[size_t(saved.FirstValue)].Value[0], longValue);
}
}  // namespace

namespace {
// Compares the window with the fixture's data for all its policies, so each part is checked
// against its kind's height, its caption and its place in the stack.
TEST_F(FullEditTest, EveryFixturePolicyOpensWithItsPartsStackedByKind) {
    const std::map<short, int> heights = {{PartDropDownList, 600}, {PartEditText, 400}, {PartCheckBox, 400},
                                          {PartText, 400},         {PartListBox, 600},  {PartComboBox, 600},
                                          {PartNumeric, 400}};
    for (qint32 policy = 1; policy <= PolicyCount; ++policy) {
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        ZFullEdit w(policy, QString(), nullptr);
        EXPECT_EQ(w.windowTitle(), "Edit Policy - " + TemplateText(p.DisplayName));
        ASSERT_EQ(qint32(WorkPartList.size()) - 1, p.NumParts);
        int top = 360;
        for (qint32 i = 1; i <= p.NumParts; ++i) {
            const WorkPartEntry& e = WorkPartList[size_t(i)];
            EXPECT_EQ(e.PartType, PartIndex[size_t(p.FirstPart + i - 1)].PartType);
            // The running top stays in twips and is divided once for each frame. Adding up rounded
            // heights would drift: three parts of 400 end at 1560 / 15 = 104, but 24 + 3 * 26 is
            // 102.
            EXPECT_EQ(w.FramePart[size_t(e.FrameIndex)]->y(), top / 15);
            EXPECT_EQ(w.FramePart[size_t(e.FrameIndex)]->height(), heights.at(e.PartType) / 15);
            EXPECT_EQ(w.LabelPart[size_t(e.FrameIndex)]->text(), WorkPartText(e.PartType, e.WorkIndex));
            top += heights.at(e.PartType);
        }
        EXPECT_EQ(w.CheckListControl->topLevelItemCount(), p.NumValues);
    }
}

TEST_F(FullEditTest, ADoubleClickOnACaptionOpensThePartsEditorAndItsTitleComesBack) {
    ZFullEdit w(PolicyNamed("Use a proxy server"), QString(), nullptr);
    ZFullEdit::ShowPartEditor = [](short type, bool, QWidget*) {
        EXPECT_EQ(type, PartNumeric);
        // This is the index among the numeric parts, not the place in the list: the timeout is the
        // second part but the first numeric one.
        EXPECT_EQ(EditPartIndex, 1);
        // EditPartTitle carries the caption both ways: the window fills it before the editor opens
        // and takes it back if the editor was accepted.
        EXPECT_EQ(EditPartTitle, "Timeout (seconds):");
        EditPartTitle = "Wait (seconds):";
        CancelFlag = 0;
    };
    QTest::mouseDClick(w.LabelPart[3], Qt::LeftButton);
    EXPECT_EQ(w.PartSelected(), 2);
    EXPECT_EQ(w.LabelPart[3]->text(), "Wait (seconds):");
    EXPECT_EQ(WorkNumericParts[1].Text, "Wait (seconds):");
    // A cancelled editor leaves the caption as it was.
    ZFullEdit::ShowPartEditor = [](short, bool, QWidget*) { CancelFlag = VbTrue; };
    // The part is still selected from the double click, so the button opens the same part again.
    w.EditProperties->click();
    EXPECT_EQ(w.LabelPart[3]->text(), "Wait (seconds):");
}
}  // namespace

namespace {
// CheckListView returns true if no key and name pair occurs twice. Otherwise it returns false and
// hands back the pair through its last two arguments. It needs just a list, so the test loads no
// template.
TEST(FullEditChecks, CheckListViewFindsTheFirstRepeatedPairAndAskUserTakesYes) {
    QTreeWidget list;
    list.setColumnCount(6);
    new QTreeWidgetItem(&list, QStringList{"Software\\A", "x"});
    new QTreeWidgetItem(&list, QStringList{"Software\\B", "x"});
    QString key, name;
    EXPECT_TRUE(ZFullEdit::CheckListView(&list, key, name));
    // Differs from the second row in case alone and must still count as a repeat. The second row
    // shares its name with the first but not its key, which is allowed.
    new QTreeWidgetItem(&list, QStringList{"SOFTWARE\\b", "X"});
    EXPECT_FALSE(ZFullEdit::CheckListView(&list, key, name));
    // The pair comes back as the earlier row spells it, not in the capitals of the repeat.
    EXPECT_EQ(key, "Software\\B");
    EXPECT_EQ(name, "x");
    auto& ui = testworld::Ui();
    // AskUser adds its question to the text it is given. Yes gives true, so the user goes back to
    // correct the entry, and No gives false.
    ui.AnswerMsgBox(vbYes, "Wrong.\r\n\r\nDo you wish to correct it?").AnswerMsgBox(vbNo, "Do you wish");
    EXPECT_TRUE(ZFullEdit::AskUser("Wrong."));
    EXPECT_EQ(ui.Prompts().back().style, vbYesNo | vbQuestion);
    EXPECT_FALSE(ZFullEdit::AskUser("Again."));
}

// The window's growth goes where its layout table says: the tabs and their
// lists take all of it, the part list's window its height, the file name its
// width; the button rows move down by all of it and right by half.
TEST_F(FullEditTest, AGrownWindowMovesAndStretchesItsControlsByTheLayoutTable) {
    ZFullEdit w(PolicyNamed("Lock screen"), QString(), nullptr);
    w.show();
    // The starting positions can be trusted only after the window system has shown the window and
    // the first layout is done.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct Share {
        QWidget* control;
        int left, top, width, height;  // per cent of the growth
    };
    // With a growth of 600 by 300 pixels, the button rows go 300 right and 300 down, while the
    // part list's window stays 600 narrower than full growth would make it. Positions count from
    // each control's parent, so a control on a tab can stay put while the tab grows.
    const Share shares[] = {{w.SSTab1, 0, 0, 100, 100},      {w.ExplainEditFull, 0, 0, 100, 100},
                            {w.CheckList(), 0, 0, 100, 100}, {w.PartListFrame2, 0, 0, 0, 100},
                            {w.VScroll1, 0, 0, 0, 100},      {w.ActionButtonFrame, 50, 100, 0, 0},
                            {w.Frame2, 50, 100, 0, 0},       {w.ADMXFileName, 0, 0, 100, 0}};
    std::vector<QRect> before;
    for (const Share& s : shares) before.push_back(s.control->geometry());
    const QSize grow(600, 300);
    w.resize(w.size() + grow);
    // Lets the resize reach the controls before they are measured.
    QApplication::processEvents();
    for (size_t i = 0; i < std::size(shares); ++i) {
        const Share& s = shares[i];
        SCOPED_TRACE(s.control->objectName().toStdString());
        const QRect now = s.control->geometry();
        // One pixel of tolerance allows for rounding when shares of the growth are turned into
        // whole pixels.
        EXPECT_NEAR(now.x() - before[i].x(), grow.width() * s.left / 100, 1);
        EXPECT_NEAR(now.y() - before[i].y(), grow.height() * s.top / 100, 1);
        EXPECT_NEAR(now.width() - before[i].width(), grow.width() * s.width / 100, 1);
        EXPECT_NEAR(now.height() - before[i].height(), grow.height() * s.height / 100, 1);
    }
}

}  // namespace

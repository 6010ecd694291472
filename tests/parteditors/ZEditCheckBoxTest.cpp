// The check box part editor: its action list edited row by row in the
// registry action editor (added, cancelled, closed, deleted), the first
// row's rule with numbers compared as numbers, OK appending the rows to
// ActionList afresh, Cancel leaving everything, the resizable layout.
#include "PartEditorTestSupport.h"

#include "foundation/WindowsMngmt.h"
#include "parteditors/ZEditCheckBox.h"
#include "platform/Ui.h"
#include "policyeditor/ZRegEdit.h"
#include "templatemodel/ValuePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using namespace parttest;

// Runs the check box part editor against the global work data it shares with the rest of the
// program. Row makes one action entry, with the On state at index 0 and the Off state at index 1.
// Existing appends such entries to ActionList and points a part at them through FirstAction and
// NumActions, which has to happen before the editor is constructed. The editor shows them as list
// rows, and ZRegEdit, answered by a queued lambda, fills in single rows. OK writes a new run of
// entries and clears CancelFlag.
ActionEntry Row(const QString& name, short on, const QString& onValue, short off, const QString& offValue,
                const QString& key = QStringLiteral("Software\\C")) {
    ActionEntry e;
    e.Key = key;
    e.ValueName = name;
    e.ValueType = {on, off};
    e.Value = {onValue, offValue};
    return e;
}

class CheckBoxTest : public PartEditorTest {
protected:
    // An existing part whose rows are appended to ActionList.
    void Existing(const std::vector<ActionEntry>& rows) {
        // Record 1 is the existing part; a new part is stored in record 0.
        WorkCheckBoxParts.resize(2);
        CheckBoxPart& p = WorkCheckBoxParts[1];
        p = CheckBoxPart{};
        p.Text = QStringLiteral("Box");
        // Read before the loop raises ActionCount. With 4 entries present and two rows,
        // FirstAction is 5 and the rows land in slots 5 and 6.
        p.FirstAction = ActionCount + 1;
        p.NumActions = qint32(rows.size());
        for (const ActionEntry& e : rows) {
            // The count goes up first because the entry belongs in the slot that the new count
            // numbers.
            IncrementNumActions();
            ActionList[size_t(ActionCount)] = e;
        }
        // Makes the next editor open record 1 instead of starting a new part.
        EditPartIndex = 1;
    }
    // Joins the six columns: key, value name, On type and value, Off type and value, as in
    // Software\C|A|Numeric|1|Numeric|0.
    static QStringList Rows(const QTreeWidget* list) {
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QStringList cols;
            for (int c = 0; c < 6; ++c) cols << list->topLevelItem(r)->text(c);
            rows << cols.join('|');
        }
        return rows;
    }
    // The registry action editor answers: a value name and the On/Off numbers, then how it ends.
    enum class Ending { Save, Cancel, CloseBox };
    // Only queues the answer, so it must be called before the click that opens the registry action
    // editor.
    void RegEditAnswers(const QString& valueName, const QString& on, const QString& off, Ending ending) {
        // The arguments are captured by copy because this method has returned by the time the
        // dialog opens.
        testworld::Ui().AnswerModal(
            [=, this](QDialog* d) {
                auto* e = qobject_cast<ZRegEdit*>(d);
                EXPECT_NE(e, nullptr);
                if (!e) return 0;
                seenKey = e->RegKey->text();
                e->RegKeyValueName->setText(valueName);
                // Panel 0 takes the On state and panel 1 the Off state, the same order as the two
                // values of an ActionEntry.
                e->Panel[0]->Choose(TypeNumeric);
                e->Panel[0]->NumericValue->setText(on);
                e->Panel[1]->Choose(TypeNumeric);
                e->Panel[1]->NumericValue->setText(off);
                if (ending == Ending::Save)
                    e->OkCmd->click();
                else if (ending == Ending::Cancel)
                    e->Cancel->click();
                else {
                    e->show();  // a hidden dialog has no close box to press
                    e->close();
                }
                return 0;
            },
            QStringLiteral("ZRegEdit"));
    }
    // What the last answered dialog showed on opening: its key through RegEditAnswers, its value
    // name in the arrow key test.
    QString seenKey;
};

TEST_F(CheckBoxTest, RowsAreAddedThroughTheRegistryActionEditorAndCancelledOnesGo) {
    auto& ui = testworld::Ui();
    // Existing was not called, so this is a new part with an empty list and nothing to edit or
    // delete.
    ZEditCheckBox editor(nullptr);
    EXPECT_FALSE(editor.HeadEditCommand->isEnabled());
    EXPECT_FALSE(editor.HeadDelCommand->isEnabled());
    ui.AnswerMsgBox(vbOK, QStringLiteral("You must have at least one entry"));
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    // Neither ending may leave the row that Add started, and with the list empty again both row
    // buttons must stay disabled.
    for (Ending ending : {Ending::Cancel, Ending::CloseBox}) {
        // A browse or an earlier answer may have left the flag clear.
        CancelFlag = 0;
        RegEditAnswers(QStringLiteral("Gone"), QStringLiteral("1"), QStringLiteral("0"), ending);
        editor.AddItem->click();
        EXPECT_EQ(seenKey, DefaultRegKey);
        EXPECT_EQ(editor.CheckListControl->topLevelItemCount(), 0);
        EXPECT_FALSE(editor.HeadEditCommand->isEnabled());
        EXPECT_FALSE(editor.HeadDelCommand->isEnabled());
    }
    RegEditAnswers(QStringLiteral("First"), QStringLiteral("1"), QStringLiteral("0"), Ending::Save);
    editor.AddItem->click();
    // A second row starts as a copy of the selected one.
    RegEditAnswers(QStringLiteral("Second"), QStringLiteral("5"), QStringLiteral("5"), Ending::Save);
    // Equal On and Off values are accepted here because only the first row has to tell the two
    // states apart.
    editor.AddItem->click();
    EXPECT_EQ(seenKey, DefaultRegKey);
    EXPECT_EQ(Rows(editor.CheckListControl), (QStringList{DefaultRegKey + "|First|Numeric|1|Numeric|0",
                                                          DefaultRegKey + "|Second|Numeric|5|Numeric|5"}));
    EXPECT_TRUE(editor.HeadEditCommand->isEnabled());
    editor.Title->setText(QStringLiteral("Enable it"));
    editor.DefChecked->setChecked(true);
    // Taken just before OK, so the two rows are expected in slots before + 1 and before + 2.
    const qint32 before = ActionCount;
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    const CheckBoxPart& p = WorkCheckBoxParts[0];
    EXPECT_EQ(p.Text, QStringLiteral("Enable it"));
    EXPECT_EQ(EditPartTitle, QStringLiteral("Enable it"));
    EXPECT_TRUE(p.DefChecked);
    EXPECT_EQ(p.NumActions, 2);
    EXPECT_EQ(p.FirstAction, before + 1);
    EXPECT_EQ(ActionCount, before + 2);
    EXPECT_EQ(ActionList[size_t(before + 2)].ValueName, QStringLiteral("Second"));
    EXPECT_EQ(ActionList[size_t(before + 2)].ValueType[0], TypeNumeric);
    EXPECT_TRUE(ui.AllAnswered());
}

// The first row decides whether the box counts as ticked, so its On and Off states must differ in
// type or in value.
TEST_F(CheckBoxTest, TheFirstRowMustTellOnFromOffWithNumbersComparedAsNumbers) {
    struct Case {
        ActionEntry first;
        bool refused;
    };
    // As numbers 1 and 01 are the same, and so is the largest unsigned 64-bit value with a zero in
    // front, which would not fit a signed comparison. Two deletes carry no value that could
    // differ. A string 1 against a numeric 1 differs by type, and On against on differs because
    // strings are compared with case.
    const Case cases[] = {
        {Row("A", TypeString, "1", TypeString, "1"), true},
        {Row("A", TypeNumeric, "1", TypeNumeric, "01"), true},
        {Row("A", TypeQword, "18446744073709551615", TypeQword, "018446744073709551615"), true},
        {Row("A", TypeDelete, "", TypeDelete, ""), true},
        {Row("A", TypeNumeric, "1", TypeNumeric, "2"), false},
        {Row("A", TypeString, "1", TypeNumeric, "1"), false},
        {Row("A", TypeString, "On", TypeString, "on"), false},
    };
    auto& ui = testworld::Ui();
    for (const Case& c : cases) {
        // The same states on row 2 are no matter.
        Existing({c.first, Row("B", TypeString, "1", TypeString, "1")});
        // Each pass appends two more entries, so the count is read after Existing and not once for
        // the whole loop.
        const qint32 count = ActionCount;
        // An accepted case before this one has left the flag at 0.
        CancelFlag = VbTrue;
        ZEditCheckBox editor(nullptr);
        if (c.refused)
            ui.AnswerMsgBox(vbOK, QStringLiteral("The On and Off Action for the first entry determines "
                                                 "whether the Checkbox is active.\r\rThe On Action"));
        editor.OkCmd->click();
        EXPECT_EQ(CancelFlag, c.refused ? VbTrue : 0) << c.first.Value[0].toStdString();
        // Even rows that were not touched are appended again, so an accepted OK adds 2 while a
        // refused one adds nothing.
        EXPECT_EQ(ActionCount, c.refused ? count : count + 2);
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(CheckBoxTest, DeletingRowOneMakesTheFormerSecondRowTheOneChecked) {
    // Row A tells 1 from 0 and would pass; row B has x on both sides and is tolerated only as long
    // as it is not first.
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0"), Row("B", TypeString, "x", TypeString, "x")});
    ZEditCheckBox editor(nullptr);
    // The editor opens with the first row selected, which is why Delete takes A without a click on
    // the list.
    EXPECT_EQ(editor.HeadItemSelectedRow, editor.CheckListControl->topLevelItem(0));
    editor.HeadDelCommand->click();
    EXPECT_EQ(Rows(editor.CheckListControl), QStringList{"Software\\C|B|String|x|String|x"});
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("The On and Off Action for the first entry"));
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
}

TEST_F(CheckBoxTest, OKAppendsTheRowsAgainAndCancelLeavesRecordAndActionList) {
    // Row B covers two edge cases at once: an On state that was never defined and an empty key.
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0"), Row("B", TypeUndefined, "", TypeString, "s", "")});
    const CheckBoxPart before = WorkCheckBoxParts[1];
    const qint32 count = ActionCount;
    {
        // The inner scope destroys the editor before the globals are checked.
        ZEditCheckBox editor(nullptr);
        // A row without a key shows the policy's key.
        EXPECT_EQ(Rows(editor.CheckListControl),
                  (QStringList{"Software\\C|A|Numeric|1|Numeric|0", DefaultRegKey + "|B|Undefined||String|s"}));
        // Deleting touches only the list on screen, so the Cancel that follows leaves the record
        // and its entries as they were.
        editor.HeadDelCommand->click();
        editor.Cancel->click();
    }
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(ActionCount, count);
    EXPECT_EQ(WorkCheckBoxParts[1].FirstAction, before.FirstAction);
    EXPECT_EQ(WorkCheckBoxParts[1].NumActions, 2);
    {
        ZEditCheckBox editor(nullptr);
        editor.OkCmd->click();
    }
    // The old entries are not reused. With a count of 2, the new run takes slots 3 and 4 and
    // FirstAction moves to 3.
    EXPECT_EQ(ActionCount, count + 2);
    EXPECT_EQ(WorkCheckBoxParts[1].FirstAction, count + 1);
    // Row B is the last one appended, and its undefined On state has to survive the way through
    // the list and back.
    EXPECT_EQ(ActionList[size_t(count + 2)].ValueType[0], TypeUndefined);
    // This editor reads the new run, so equal rows show that the round trip lost nothing.
    ZEditCheckBox reopened(nullptr);
    EXPECT_EQ(Rows(reopened.CheckListControl),
              (QStringList{"Software\\C|A|Numeric|1|Numeric|0", DefaultRegKey + "|B|Undefined||String|s"}));
}

// The arrow keys move the current row without a mouse click, so the editor's selected row must
// follow the list's current item.
TEST_F(CheckBoxTest, ARowReachedByTheArrowKeysIsTheOneEditAndDeleteTake) {
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0"), Row("B", TypeNumeric, "2", TypeNumeric, "0"),
              Row("C", TypeNumeric, "3", TypeNumeric, "0")});
    ZEditCheckBox editor(nullptr);
    // The window is shown and active, and the list has the focus, so that Down moves its current
    // row as it would for a user.
    ShowActive(&editor);
    editor.CheckListControl->setFocus();
    QTest::keyClick(editor.CheckListControl, Qt::Key_Down);
    EXPECT_EQ(editor.HeadItemSelectedRow, editor.CheckListControl->topLevelItem(1));
    // Edit must open on row B, the one reached by the first Down; cancelling leaves that row in
    // the list.
    testworld::Ui().AnswerModal(
        [this](QDialog* d) {
            auto* e = qobject_cast<ZRegEdit*>(d);
            seenKey = e ? e->RegKeyValueName->text() : QString();
            if (e) e->Cancel->click();
            return 0;
        },
        QStringLiteral("ZRegEdit"));
    editor.HeadEditCommand->click();
    EXPECT_EQ(seenKey, QStringLiteral("B"));
    // The second Down goes from B to C, so only C may be missing afterwards.
    QTest::keyClick(editor.CheckListControl, Qt::Key_Down);
    editor.HeadDelCommand->click();
    EXPECT_EQ(Rows(editor.CheckListControl),
              (QStringList{"Software\\C|A|Numeric|1|Numeric|0", "Software\\C|B|Numeric|2|Numeric|0"}));
}

TEST_F(CheckBoxTest, OKGivesAPolicyWithoutAKeyTheFirstRowsKey) {
    // Cleared before the editor opens; with a default key already set, the fallback to the first
    // row's key would not be seen.
    DefaultRegKey.clear();
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0", "Software\\First"),
              Row("B", TypeNumeric, "1", TypeNumeric, "0", "Software\\Second")});
    ZEditCheckBox editor(nullptr);
    editor.OkCmd->click();
    EXPECT_EQ(DefaultRegKey, QStringLiteral("Software\\First"));
}

TEST_F(CheckBoxTest, TheListTakesTheGrowthAndItsFirstColumnNeverGoesBelow3000Twips) {
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0")});
    ZEditCheckBox editor(nullptr);
    editor.show();
    // The sizes are read after showing, when the layout is in place, and serve as the base for the
    // differences below.
    const QSize design = editor.size();
    const int listWidth = editor.CheckListControl->width();
    const QPoint frame = editor.Frame1->pos();
    editor.resize(design + QSize(200, 100));
    // The list takes the full 200 pixels of extra width.
    EXPECT_EQ(editor.CheckListControl->width(), listWidth + 200);
    // The frame keeps its place across the middle and at the bottom: half of the 200 pixels to the
    // right and the full 100 down.
    EXPECT_EQ(editor.Frame1->pos(), frame + QPoint(100, 100));
    const int wide = editor.CheckListControl->columnWidth(0);
    editor.resize(design);
    // Going back to the design size takes the 200 pixels from the first column again.
    EXPECT_EQ(editor.CheckListControl->columnWidth(0), wide - 200);
    // The window never gets narrower than its design; wider other columns
    // still leave the first its 3000 twips.
    editor.resize(design - QSize(300, 0));
    EXPECT_EQ(editor.size(), design);
    // Widening a later column leaves less room than the first column's minimum.
    editor.CheckListControl->setColumnWidth(1, 400);
    // One more pixel is enough to make the layout work out the columns again.
    editor.resize(design + QSize(1, 0));
    EXPECT_EQ(editor.CheckListControl->columnWidth(0), 3000 / TwipsPerPixel);
}

// The first editor is left by Cancel, so keeping the size does not depend on saving the part.
TEST_F(CheckBoxTest, TheSizeIsKeptFromOneOpeningToTheNext) {
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0")});
    QSize chosen;
    {
        ZEditCheckBox editor(nullptr);
        editor.show();
        chosen = editor.size() + QSize(120, 60);
        editor.resize(chosen);
        editor.Cancel->click();
    }
    // Not shown and not resized, so its size comes from the construction alone.
    ZEditCheckBox editor(nullptr);
    EXPECT_EQ(editor.size(), chosen);
}

TEST_F(CheckBoxTest, InWizardModeTheClientExtensionIsHiddenAndKept) {
    // Set before the editor is constructed, since the fields are checked as hidden without any
    // further call.
    WizardActive = true;
    Existing({Row("A", TypeNumeric, "1", TypeNumeric, "0")});
    // Comes after Existing, which resets the whole record.
    WorkCheckBoxParts[1].ClientExt = kGuid;
    ZEditCheckBox editor(nullptr);
    EXPECT_TRUE(editor.Clientext->isHidden());
    EXPECT_TRUE(editor.NumericLabel8->isHidden());
    // The hidden field still takes part in the save: the identifier has to come back unchanged and
    // not be blanked.
    editor.OkCmd->click();
    EXPECT_EQ(WorkCheckBoxParts[1].ClientExt, kGuid);
}
}  // namespace

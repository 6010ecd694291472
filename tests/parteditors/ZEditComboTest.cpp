// The combo box part editor: the suggestion list (add, type, delete, move
// with the "Default" marker, sorting, Make and Clear Default), the buttons'
// states, rows chosen by the arrow keys, OK's refusals and what it stores.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditCombo.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using namespace parttest;

// Runs the combo box part editor on the global WorkComboBoxParts and checks the suggestion list
// both on screen and as stored. Existing fills record 1 before an editor is constructed; without
// it the editor starts a new part, which OK stores in record 0. The text box edits the selected
// list row keystroke by keystroke, and the second column carries the default marker, so the
// default moves with its row. OK copies the rows in display order into Suggestions from index 1 on
// and takes Default from the marked row.
class ComboTest : public PartEditorTest {
protected:
    // Gives the texts in display order with a star after a row whose second column is filled, so a
    // default "two" reads as two*.
    static QStringList Rows(const ZEditCombo& e) {
        QStringList rows;
        for (int r = 0; r < e.ComboSuggestionList->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = e.ComboSuggestionList->topLevelItem(r);
            rows << (i->text(1).isEmpty() ? i->text(0) : i->text(0) + QLatin1Char('*'));
        }
        return rows;
    }
    // The index of the current row, or -1 when no row is current.
    static int Selected(const ZEditCombo& e) {
        return e.ComboSuggestionList->indexOfTopLevelItem(e.ComboSuggestionList->currentItem());
    }
    // A part with the suggestions and default; opened for editing.
    void Existing(const QStringList& suggestions, const QString& def, bool noSort = true) {
        WorkComboBoxParts.resize(2);
        ComboBoxPart& p = WorkComboBoxParts[1];
        p = ComboBoxPart{};
        p.Key = QStringLiteral("K");
        // Slot 0 is a blank filler, so the first suggestion is at index 1.
        p.Suggestions = QStringList{QString()} + suggestions;
        p.Default = def;
        p.NoSort = noSort;
        EditPartIndex = 1;
    }
    // Relies on the Add button making a new, selected row; the keys then go into that row through
    // the text box.
    static void Add(ZEditCombo& e, const QString& text) {
        e.ComboAddSuggestion->click();
        QTest::keyClicks(e.ComboSuggestionText, text);
    }
};

TEST_F(ComboTest, ANewPartStartsEmptyAndIsRefusedWithoutASuggestion) {
    auto& ui = testworld::Ui();
    ZEditCombo editor(nullptr);
    // The focus check at the end needs an active window.
    ShowActive(&editor);
    EXPECT_FALSE(editor.ComboSuggestionText->isHidden());
    for (QPushButton* b :
         {editor.ComboMakeDefault, editor.ComboDeleteSuggestion, editor.ComboUpCmd, editor.ComboDownCmd})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(editor.ComboAddSuggestion->isEnabled());
    // With no suggestion the part is refused, and the focus goes to the registry key box.
    ui.AnswerMsgBox(vbOK, QStringLiteral("You must have at least one suggestion"));
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(Focus(), editor.RegKey);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(ComboTest, AddTypesIntoTheNewRowAndOKStoresTheListInDisplayOrder) {
    ZEditCombo editor(nullptr);
    Add(editor, QStringLiteral("alpha"));
    EXPECT_EQ(Rows(editor), QStringList{"alpha"});
    // Done by hand instead of through Add to see the state between the click and the first key: a
    // blank row and an empty text box.
    editor.ComboAddSuggestion->click();
    EXPECT_EQ(editor.ComboSuggestionText->text(), QString());
    EXPECT_EQ(Rows(editor), (QStringList{"alpha", ""}));
    QTest::keyClicks(editor.ComboSuggestionText, QStringLiteral("beta"));
    EXPECT_EQ(Selected(editor), 1);
    // The new row is the last of two, so it can move up but not down.
    EXPECT_TRUE(editor.ComboUpCmd->isEnabled());
    EXPECT_FALSE(editor.ComboDownCmd->isEnabled());
    editor.ComboMakeDefault->click();
    EXPECT_EQ(editor.ComboMakeDefault->text(), QStringLiteral("Clear Default"));
    Add(editor, QStringLiteral("alpha"));  // repeats are stored as they stand
    editor.ComboMaxLen->setText(QStringLiteral("20"));
    editor.OkCmd->click();
    const ComboBoxPart& p = WorkComboBoxParts[0];
    // The list is stored with its blank slot 0, and the second alpha is kept.
    EXPECT_EQ(p.Suggestions, (QStringList{"", "alpha", "beta", "alpha"}));
    EXPECT_EQ(p.Default, QStringLiteral("beta"));
    EXPECT_EQ(p.MaxLen, 20);
    // NoSort is the opposite of the ComboSort box, which a new part starts with unticked.
    EXPECT_TRUE(p.NoSort);
}

// A template's maximum above the typed range stays as read through an OK
// that leaves it alone.
TEST_F(ComboTest, AReadMaximumAboveTheTypedRangeStaysAsRead) {
    Existing({QStringLiteral("one")}, QString());
    // Far above the 32767 that a typed maximum may reach, so the save must accept text that is
    // still what was read.
    WorkComboBoxParts[1].MaxLen = 1000000;
    CancelFlag = VbTrue;
    ZEditCombo editor(nullptr);
    ShowActive(&editor);
    EXPECT_EQ(editor.ComboMaxLen->text(), QStringLiteral("1000000"));
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(WorkComboBoxParts[1].MaxLen, 1000000);
}

// The marker is a property of the row, so moving the row moves the default without changing which
// text it is.
TEST_F(ComboTest, UpAndDownCarryTheDefaultMarkerAndStopAtTheEnds) {
    Existing({"one", "two", "three"}, "two");
    ZEditCombo editor(nullptr);
    EXPECT_EQ(Rows(editor), (QStringList{"one", "two*", "three"}));
    EXPECT_EQ(Selected(editor), 0);
    EXPECT_FALSE(editor.ComboUpCmd->isEnabled());
    EXPECT_TRUE(editor.ComboDownCmd->isEnabled());
    // Selects "two", the marked row; the editor opened on row 0.
    editor.ComboSuggestionList->setCurrentItem(editor.ComboSuggestionList->topLevelItem(1));
    editor.ComboDownCmd->click();
    EXPECT_EQ(Rows(editor), (QStringList{"one", "three", "two*"}));
    EXPECT_EQ(Selected(editor), 2);
    EXPECT_EQ(editor.ComboSuggestionText->text(), QStringLiteral("two"));
    EXPECT_FALSE(editor.ComboDownCmd->isEnabled());
    // Two moves take the row from index 2 to index 0, where Up has nowhere left to go.
    editor.ComboUpCmd->click();
    editor.ComboUpCmd->click();
    EXPECT_EQ(Rows(editor), (QStringList{"two*", "one", "three"}));
    // Past an end: the message, nothing moves.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("You must select a suggestion"));
    // Called directly because Up is disabled on the first row and its click would do nothing.
    editor.ComboSwap(-1);
    EXPECT_EQ(Rows(editor), (QStringList{"two*", "one", "three"}));
    editor.OkCmd->click();
    EXPECT_EQ(WorkComboBoxParts[1].Suggestions, (QStringList{"", "two", "one", "three"}));
    EXPECT_EQ(WorkComboBoxParts[1].Default, QStringLiteral("two"));
}

// At most one row carries the marker, and the button's caption depends on whether the selected row
// is that one.
TEST_F(ComboTest, MakeDefaultMovesTheMarkerAndClearDefaultLeavesNone) {
    Existing({"one", "two"}, "one");
    ZEditCombo editor(nullptr);
    EXPECT_EQ(editor.ComboMakeDefault->text(), QStringLiteral("Clear Default"));
    editor.ComboSuggestionList->setCurrentItem(editor.ComboSuggestionList->topLevelItem(1));
    EXPECT_EQ(editor.ComboMakeDefault->text(), QStringLiteral("Make Default"));
    // Marking "two" has to take the marker off "one" in the same step.
    editor.ComboMakeDefault->click();
    EXPECT_EQ(Rows(editor), (QStringList{"one", "two*"}));
    // The selected row is now the default, so the same button clears it.
    editor.ComboMakeDefault->click();
    EXPECT_EQ(Rows(editor), (QStringList{"one", "two"}));
    EXPECT_EQ(editor.ComboMakeDefault->text(), QStringLiteral("Make Default"));
    editor.OkCmd->click();
    EXPECT_EQ(WorkComboBoxParts[1].Default, QString());
}

// The stored default is matched without regard to case, but OK writes the marked row's own
// spelling, turning ALPHA into Alpha.
TEST_F(ComboTest, ADefaultMatchingOnlyInCaseMarksTheRowAndStoresTheRowsOwnText) {
    Existing({"Alpha", "beta"}, "ALPHA");
    ZEditCombo editor(nullptr);
    EXPECT_EQ(Rows(editor), (QStringList{"Alpha*", "beta"}));
    editor.OkCmd->click();
    EXPECT_EQ(WorkComboBoxParts[1].Default, QStringLiteral("Alpha"));
}

TEST_F(ComboTest, DeleteSelectsTheRowThatTakesItsPlaceOrTheNewLast) {
    Existing({"a", "b", "c"}, "");
    ZEditCombo editor(nullptr);
    editor.ComboSuggestionList->setCurrentItem(editor.ComboSuggestionList->topLevelItem(1));
    // With b gone, c moves up to index 1 and is selected there.
    editor.ComboDeleteSuggestion->click();
    EXPECT_EQ(Rows(editor), (QStringList{"a", "c"}));
    EXPECT_EQ(Selected(editor), 1);
    EXPECT_EQ(editor.ComboSuggestionText->text(), QStringLiteral("c"));
    // Deletes c, the last row, so the selection falls back to index 0.
    editor.ComboDeleteSuggestion->click();
    EXPECT_EQ(Selected(editor), 0);
    EXPECT_EQ(editor.ComboSuggestionText->text(), QStringLiteral("a"));
    editor.ComboDeleteSuggestion->click();
    EXPECT_EQ(editor.ComboSuggestionList->topLevelItemCount(), 0);
    EXPECT_FALSE(editor.ComboDeleteSuggestion->isEnabled());
    EXPECT_FALSE(editor.ComboMakeDefault->isEnabled());
    // Typing with no row selected writes nowhere.
    QTest::keyClicks(editor.ComboSuggestionText, QStringLiteral("x"));
    EXPECT_EQ(editor.ComboSuggestionList->topLevelItemCount(), 0);
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("You must select a Suggestion"));
    // Called directly because the button is disabled with an empty list, and a disabled button
    // ignores click().
    editor.ComboDeleteSuggestion_Click();
}

// Sorting ignores case: Apple comes before fig although the list was entered as pear, Apple, fig.
TEST_F(ComboTest, KeepEntriesSortedHidesUpAndDownAndKeepsAnEditedRowInPlace) {
    Existing({"pear", "Apple", "fig"}, "fig");
    ZEditCombo editor(nullptr);
    // The row selected at this point is pear at index 0, which sorting moves to index 2.
    editor.ComboSort->setChecked(true);
    EXPECT_TRUE(editor.ComboUpCmd->isHidden());
    EXPECT_TRUE(editor.ComboDownCmd->isHidden());
    EXPECT_EQ(Rows(editor), (QStringList{"Apple", "fig*", "pear"}));
    // The selection stays with its entry.
    EXPECT_EQ(editor.ComboSuggestionList->currentItem()->text(0), QStringLiteral("pear"));
    // Each keystroke sorts the edited row into place.
    editor.ComboSuggestionText->clear();
    EXPECT_EQ(Rows(editor), (QStringList{"", "Apple", "fig*"}));
    QTest::keyClicks(editor.ComboSuggestionText, QStringLiteral("b"));
    EXPECT_EQ(Rows(editor), (QStringList{"Apple", "b", "fig*"}));
    // The text is now bz, which still belongs between Apple and fig.
    QTest::keyClicks(editor.ComboSuggestionText, QStringLiteral("z"));
    EXPECT_EQ(Rows(editor), (QStringList{"Apple", "bz", "fig*"}));
    Add(editor, QStringLiteral("zz"));
    EXPECT_EQ(Rows(editor), (QStringList{"Apple", "bz", "fig*", "zz"}));
    // Unticking only stops the sorting; the sorted order stays and is what OK stores, now with
    // NoSort set.
    editor.ComboSort->setChecked(false);
    EXPECT_FALSE(editor.ComboUpCmd->isHidden());
    editor.OkCmd->click();
    EXPECT_EQ(WorkComboBoxParts[1].Suggestions, (QStringList{"", "Apple", "bz", "fig", "zz"}));
    EXPECT_TRUE(WorkComboBoxParts[1].NoSort);
    // Opened sorted, it stays sorted and is stored so.
    Existing({"b", "a"}, "", false);
    ZEditCombo sorted(nullptr);
    EXPECT_TRUE(sorted.ComboSort->isChecked());
    EXPECT_EQ(Rows(sorted), (QStringList{"a", "b"}));
    sorted.OkCmd->click();
    EXPECT_EQ(WorkComboBoxParts[1].Suggestions, (QStringList{"", "a", "b"}));
    EXPECT_FALSE(WorkComboBoxParts[1].NoSort);
}

// As with the mouse, moving by keyboard must load the row into the text box and update the
// buttons, or edits would go to the row selected before.
TEST_F(ComboTest, ARowReachedByTheArrowKeysIsTheOneTheBoxEdits) {
    Existing({"one", "two", "three"}, "");
    ZEditCombo editor(nullptr);
    ShowActive(&editor);
    editor.ComboSuggestionList->setFocus();
    // Two steps from the first row reach index 2, the last one, so Down is disabled.
    QTest::keyClick(editor.ComboSuggestionList, Qt::Key_Down);
    QTest::keyClick(editor.ComboSuggestionList, Qt::Key_Down);
    EXPECT_EQ(editor.ComboSuggestionText->text(), QStringLiteral("three"));
    EXPECT_FALSE(editor.ComboDownCmd->isEnabled());
    // Text set by code reaches the row just as typed keys do.
    editor.ComboSuggestionText->setText(QStringLiteral("third"));
    EXPECT_EQ(Rows(editor), (QStringList{"one", "two", "third"}));
}

TEST_F(ComboTest, TheMaximumLengthMustFitAndReopensEmptyWhenZero) {
    auto& ui = testworld::Ui();
    Existing({"a"}, "");
    // A maximum of zero is shown as an empty box and not as 0.
    WorkComboBoxParts[1].MaxLen = 0;
    // One value above the upper limit of 32767 and one below zero; each gets a fresh editor.
    for (const QString& bad : {QStringLiteral("40000"), QStringLiteral("-1")}) {
        ZEditCombo editor(nullptr);
        ShowActive(&editor);
        EXPECT_EQ(editor.ComboMaxLen->text(), QString());
        editor.ComboMaxLen->setText(bad);
        ui.AnswerMsgBox(vbOK, QStringLiteral("The Max Length must be a number from 0 to 32767"));
        editor.OkCmd->click();
        EXPECT_EQ(CancelFlag, VbTrue);
        // The refusal puts the focus on the box to correct.
        EXPECT_EQ(Focus(), editor.ComboMaxLen);
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(ComboTest, InWizardModeTheOptionsAreHiddenAndANewPartStoresTheirDefaults) {
    // Set before construction, so the editor comes up with its options already hidden.
    WizardActive = true;
    ZEditCombo editor(nullptr);
    EXPECT_TRUE(editor.UsingTheWizard->isHidden());
    EXPECT_TRUE(editor.ComboSort->isHidden());
    Add(editor, QStringLiteral("x"));
    editor.OkCmd->click();
    const ComboBoxPart& p = WorkComboBoxParts[0];
    // The hidden options must still give a new part definite values: unsorted, no maximum, no
    // flags and no client extension.
    EXPECT_TRUE(p.NoSort);
    EXPECT_EQ(p.MaxLen, 0);
    EXPECT_FALSE(p.Required || p.OEMConvert || p.ExpandableText);
    EXPECT_EQ(p.ClientExt, QString());
}

TEST_F(ComboTest, TenThousandSuggestionsOpenAndSaveWhole) {
    QStringList many;
    // Counts down from s9999 to s0, so the list arrives in an order that sorting has to change.
    for (int i = 0; i < 10000; ++i) many << QStringLiteral("s%1").arg(9999 - i);
    // The last argument turns sorting on, so opening puts the 10000 rows in order.
    Existing(many, "s5000", false);
    ZEditCombo editor(nullptr);
    EXPECT_EQ(editor.ComboSuggestionList->topLevelItemCount(), 10000);
    editor.OkCmd->click();
    const QStringList& stored = WorkComboBoxParts[1].Suggestions;
    // The 10000 suggestions plus the blank slot 0; asserted because the lines below index into the
    // list.
    ASSERT_EQ(stored.size(), 10001);
    EXPECT_EQ(stored[1], QStringLiteral("s0"));
    // Starts after slot 0. The order is by text and not by number, so s10 comes before s2.
    EXPECT_TRUE(std::is_sorted(stored.begin() + 1, stored.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(WorkComboBoxParts[1].Default, QStringLiteral("s5000"));
}
}  // namespace

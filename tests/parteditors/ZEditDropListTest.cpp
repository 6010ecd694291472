// The single-key drop-down list editor through its controls: what a new and
// an existing part open with, OK's refusals (messages, focus, nothing
// written), the first clashing pair, the record OK writes with the names
// left pending, the value panel with the arrow keys, the row buttons,
// Cancel and the close box, "Use Multiple Keys", and the Edit Policy
// window's Add, Edit, Cancel and Save around it.
#include "DropListTestSupport.h"

#include "parteditors/DropListValues.h"
#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "policyeditor/ZFullEdit.h"
#include "runstate/StartupState.h"
#include "templatemodel/ValuePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {
using namespace admtest;
using namespace droptest;

// Short forms of the value kinds for the cell tables in this group of tests.
constexpr short SZEditDropListTest = TypeString;
constexpr short NZEditDropListTest = TypeNumeric;
constexpr short QZEditDropListTest = TypeQword;
constexpr short DZEditDropListTest = TypeDelete;

// The shared start of these tests, and also the base of the tests that go through the Edit Policy
// window.
class EditDropListTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        ResetWorkingSet();
        DefaultRegKey = QStringLiteral("Software\\Policies\\Morvit");
        // VbTrue means cancelled. Starting from it makes a later 0 proof that OK went through.
        CancelFlag = VbTrue;
        // A marker text: if it is still there after a refusal or a cancel, the editor has not
        // written its caption back.
        EditPartTitle = QStringLiteral("caption before");
    }
    // Focus can be checked only in the active window, so this waits for activation. The ASSERT
    // leaves this helper alone, not the calling test, which goes on and fails at its own focus
    // checks.
    static void Activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_F(EditDropListTest, ANewPartOpensWithOneSelectionAndTheDefaultKeyAndAsksForTheValueName) {
    // Element 0 of the working arrays is the slot of a part being added; existing parts, such as
    // the one MakePart builds, are edited at 1.
    EditPartIndex = 0;
    ZEditDropList e(nullptr);
    EXPECT_EQ(e.windowTitle(), "DropList Properties");
    // The columns are name, default mark, kind and value. A fresh row has no default mark and
    // starts as a String holding 0.
    EXPECT_EQ(Rows(e.ListView1), QStringList({"New Selection||String|0"}));
    EXPECT_EQ(e.RegKey->text(), DefaultRegKey);
    EXPECT_TRUE(e.RegKeyValueName->text().isEmpty());
    EXPECT_TRUE(e.Panel->StringOpt->isChecked());
    EXPECT_EQ(e.SelectionEdit->text(), "New Selection");
    // A single row is first and last at once, so neither move button is offered.
    EXPECT_FALSE(e.SelUp->isEnabled());
    EXPECT_FALSE(e.SelDown->isEnabled());
    Activate(e);
    // The answer is queued before the click, because the message box opens and closes within it.
    testworld::Ui().AnswerMsgBox(vbOK, "You must define a Registry Key Value");
    e.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    // The focus goes to the box that has to be filled, and the window stays open for that.
    EXPECT_TRUE(e.RegKeyValueName->hasFocus());
    // The slot of the new part is untouched too, so a refused part leaves nothing behind for the
    // next one.
    EXPECT_TRUE(WorkDropDownListParts[0].PendingNames.empty());
    EXPECT_TRUE(e.isVisible());
}

TEST_F(EditDropListTest, OkRefusesWithItsMessageAndFocusAndWritesNothing) {
    // The messages are listed in the order they appear. An overflow gives two, the range and then
    // the general one. A null focus means that no focus is checked, as for a clash, which belongs
    // to two rows.
    struct Case {
        const char* what;
        QString key, valueName;
        std::vector<CellValue> cells;
        QStringList messages;
        const char* focus;  // object name of the focused box
    };
    const QString numericRange = "Numeric values cannot exceed 4,294,967,295";
    const QString qwordRange = "QWORD values cannot exceed 18,446,744,073,709,551,615";
    // The range cases use the first number that no longer fits: 4294967296 is one above the
    // largest DWORD, and 18446744073709551616 one above the largest QWORD. The bad cell is in the
    // second row, which is not current at the start, so the editor has to go to that row to show
    // the right box.
    const std::vector<Case> cases = {
        {"empty key", "", "V", {{SZEditDropListTest, "a"}}, {"You must define a Registry Key"}, "RegKey"},
        // Blanks are no key: the test trims, the record would not.
        {"key of blanks", "   ", "V", {{SZEditDropListTest, "a"}}, {"You must define a Registry Key"}, "RegKey"},
        {"no value name",
         "K",
         "",
         {{SZEditDropListTest, "a"}},
         {"You must define a Registry Key Value"},
         "RegKeyValueName"},
        {"DWORD beyond 32 bits",
         "K",
         "V",
         {{SZEditDropListTest, "a"}, {NZEditDropListTest, "4294967296"}},
         {numericRange, "Overflow Detected. Value exceeds the allowed value for a DWORD"},
         "NumericValue"},
        {"QWORD beyond 64 bits",
         "K",
         "V",
         {{SZEditDropListTest, "a"}, {QZEditDropListTest, "18446744073709551616"}},
         {qwordRange, "Overflow Detected. Value exceeds the allowed value for a QWORD"},
         "QwordValue"},
        {"1 and 01 are one number",
         "K",
         "V",
         {{NZEditDropListTest, "1"}, {NZEditDropListTest, "01"}},
         {"The values for 'One\\Two' must be unique."},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names{"One", "Two"};
        // Cuts the names to the number of cells, so a case with one cell gets the selection One
        // alone.
        names = names.mid(0, qsizetype(c.cells.size()));
        // The braces around the cells make them the row of the single key. The old key and value
        // name differ from every case, so a write would be noticed.
        MakePart(names, {{"Old", "Old"}}, {c.cells});
        // This has to be a copy. A reference would follow any change and make the comparison below
        // meaningless.
        const DropDownListPart before = WorkDropDownListParts[1];
        ZEditDropList e(nullptr);
        Activate(e);
        // The boxes are set after opening, so the refusal concerns what the user typed, not the
        // loaded record.
        e.RegKey->setText(c.key);
        e.RegKeyValueName->setText(c.valueName);
        for (const QString& m : c.messages) testworld::Ui().AnswerMsgBox(vbOK, m);
        e.OkCmd->click();
        // Every expected message must have come up. Without this check, a refusal with too few
        // messages would pass.
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_TRUE(e.isVisible());
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        }
        const DropDownListPart& after = WorkDropDownListParts[1];
        EXPECT_EQ(after.KeyList[1].Key, before.KeyList[1].Key);
        EXPECT_TRUE(after.PendingNames.empty());
        EXPECT_EQ(EditPartTitle, "caption before");
        // Closes this window before the next case needs to be the active one.
        e.Cancel->click();
    }
}

// Calls the comparison directly first and then through OK. The order of the search matters because
// the user is told about one pair, and that pair has to be the same each time.
TEST_F(EditDropListTest, TheFirstClashingPairIsFoundInThePairwiseOrder) {
    struct Case {
        const char* what;
        std::vector<DropValueEntry> rows;
        std::pair<qint32, qint32> clash;
    };
    // Rows count from 1, and {0, 0} means no clash. Texts are compared trimmed and without case,
    // numbers by value, and rows of different kinds never clash. The two QWORDs near 2^53 would
    // become equal if they were converted to double, so they must be compared as whole numbers.
    const std::vector<Case> cases = {
        {"case and blanks", {{"String", "Abc"}, {"String", "abc "}}, {1, 2}},
        {"same text, other kind", {{"String", "1"}, {"Numeric", "1"}}, {0, 0}},
        {"numbers, not texts", {{"Numeric", "1"}, {"Numeric", "01"}}, {1, 2}},
        {"QWORD beyond 2^53", {{"QWORD", "9007199254740993"}, {"QWORD", "9007199254740992"}}, {0, 0}},
        {"QWORD leading zeros", {{"QWORD", "18446744073709551615"}, {"QWORD", " 018446744073709551615"}}, {1, 2}},
        {"type text ignores case", {{"string", "x"}, {"String", "X"}}, {1, 2}},
        // i first: (1, 4) comes before (2, 3).
        {"the smallest first row wins", {{"String", "a"}, {"String", "b"}, {"String", "b"}, {"String", "a"}}, {1, 4}},
        {"its smallest second row", {{"String", "a"}, {"String", "b"}, {"String", "a"}, {"String", "a"}}, {1, 3}},
        {"all different", {{"String", "a"}, {"String", "b"}, {"Delete", ""}, {"Numeric", "0"}}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Puts an empty entry at index 0, so that the rows of the table land at 1 and up, as the
        // function expects.
        std::vector<DropValueEntry> entries(1);
        entries.insert(entries.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(FirstDropClash(entries), c.clash) << c.what;
    }
    // Through the editor: the message names the pair's rows.
    MakePart({"A", "B", "C", "D"}, {{"K", "V"}},
             {{{SZEditDropListTest, "a"},
               {SZEditDropListTest, "b"},
               {SZEditDropListTest, "B "},
               {SZEditDropListTest, "A"}}});
    // Rows 1 and 4 hold a and A, and rows 2 and 3 hold b and "B ". Both pairs clash, and the lower
    // first row decides: the message names A and D, not B and C.
    ZEditDropList e(nullptr);
    testworld::Ui().AnswerMsgBox(vbOK, "The values for 'A\\D' must be unique.");
    e.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    // A Numeric row loaded as 1 and one edited to 1 clash as well.
    MakePart({"Loaded", "Edited"}, {{"K", "V"}}, {{{NZEditDropListTest, "1"}, {SZEditDropListTest, "x"}}});
    ZEditDropList f(nullptr);
    // The second row has to be made current first, because the panel writes to the current row.
    f.ListView1_ItemClick(f.ListView1->topLevelItem(1));
    f.Panel->NumericOpt->click();
    f.Panel->NumericValue->setText("1");
    // An edited row shows its hex form while the loaded one still shows plain 1. The clash must be
    // found from the numbers, since the two texts differ.
    EXPECT_EQ(f.ListView1->topLevelItem(1)->text(3), "1 (0000 0001)");
    testworld::Ui().AnswerMsgBox(vbOK, "The values for 'Loaded\\Edited' must be unique.");
    f.OkCmd->click();
    EXPECT_EQ(CancelFlag, VbTrue);
}

TEST_F(EditDropListTest, OkWritesTheRecordAndLeavesTheNamesPendingByPosition) {
    // Emptied so that the check further down can show that OK has filled it with the saved key.
    DefaultRegKey.clear();
    MakePart({"A", "B", "C", "D"}, {{"Old", "OldName"}, {"Second", "Gone"}},
             {{{SZEditDropListTest, "x"},
               {NZEditDropListTest, "255"},
               {QZEditDropListTest, "18446744073709551615"},
               {DZEditDropListTest, ""}}},
             2, 21);
    // A copy of the entry numbers before the edit, with the placeholder at 0, so that 1 to 4
    // belong to A, B, C and D.
    const std::vector<qint32> entries = WorkDropDownListParts[1].ItemNames;
    ZEditDropList e(nullptr);
    EXPECT_EQ(Rows(e.ListView1),
              QStringList({"A||String|x", "B|Default|Numeric|255", "C||QWORD|18446744073709551615", "D||Delete|"}));
    EXPECT_EQ(e.RegKey->text(), "Old");
    // Delete B (the default), rename A.
    e.ListView1_ItemClick(e.ListView1->topLevelItem(1));
    // Deletes the default row, so the record ends with Default 0, meaning none. The row that moves
    // up, C, becomes current.
    e.SelectionDelete->click();
    EXPECT_EQ(e.CurrentEntry, e.ListView1->topLevelItem(1));
    // Going back to the first row is needed, or the new name would land on C.
    e.ListView1_ItemClick(e.ListView1->topLevelItem(0));
    e.SelectionEdit->setText("A renamed");
    e.Title->setText("Pick one:");
    // The key is tested trimmed and stored as typed.
    e.RegKey->setText("Software\\New ");
    e.RegKeyValueName->setText("Value");
    e.DropDownRequired->setChecked(true);
    // Everything up to here lives in the widgets. This one click checks it and writes it to the
    // record, except for the names, which are left pending.
    e.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    const DropDownListPart& p = WorkDropDownListParts[1];
    EXPECT_EQ(EditPartTitle, "Pick one:");
    EXPECT_EQ(p.Text, "Pick one:");
    EXPECT_TRUE(p.Required);
    EXPECT_EQ(p.Default, 0);
    // This editor knows one key, so the list is cut to slot 0 and that key, and the old second key
    // is gone.
    ASSERT_EQ(p.KeyList.size(), 2u);
    EXPECT_EQ(p.KeyList[1].Key, "Software\\New ");
    EXPECT_EQ(p.KeyList[1].ValueName, "Value");
    EXPECT_EQ(DefaultRegKey, "Software\\New ");
    // The entries of positions 1 to 3 are kept, their texts not yet changed.
    EXPECT_EQ(p.ItemNames, std::vector<qint32>(entries.begin(), entries.begin() + 4));
    EXPECT_EQ(Texts(p.ItemNames), QStringList({"A", "B", "C"}));
    EXPECT_EQ(QStringList(p.PendingNames.begin() + 1, p.PendingNames.end()), QStringList({"A renamed", "C", "D"}));
    // A larger key dimension keeps its rows; every row has the selections.
    EXPECT_EQ(p.Items.size(), 21u);
    // Every row, the spare ones and row 0 included, has slot 0 and three selections, so a later
    // reader can index any row by selection.
    for (const auto& row : p.Items) EXPECT_EQ(row.size(), 4u);
    // The QWORD was the third cell and is now the second, so the values moved up together with
    // their names.
    EXPECT_EQ(p.Items[1][2].ValueType, QZEditDropListTest);
    EXPECT_EQ(p.Items[1][2].Value, "18446744073709551615");
    EXPECT_EQ(p.Items[1][3].ValueType, DZEditDropListTest);
    // Reopened before the Edit Policy window saves, it shows the pending names.
    ZEditDropList again(nullptr);
    // The string table still says A at this point, so the editor has to prefer the pending names
    // when there are some.
    EXPECT_EQ(again.ListView1->topLevelItem(0)->text(0), "A renamed");
    // Save writes them by position.
    DropDownListPart saved = p;
    WritePendingItemNames(saved);
    // Saving reuses the same entries and replaces their texts.
    EXPECT_EQ(saved.ItemNames, p.ItemNames);
    EXPECT_EQ(Texts(saved.ItemNames), QStringList({"A renamed", "C", "D"}));
    // The entry that dropped out is not reused or overwritten, and keeps its text D.
    EXPECT_EQ(TemplateText(entries[4]), "D");
    EXPECT_TRUE(saved.PendingNames.empty());
}

TEST_F(EditDropListTest, TheValuePanelEditsTheRowTheArrowKeysReach) {
    MakePart({"Text", "Dword", "Qword"}, {{"K", "V"}},
             {{{SZEditDropListTest, "x"},
               {NZEditDropListTest, "4294967295"},
               {QZEditDropListTest, "18446744073709551615"}}});
    ZEditDropList e(nullptr);
    Activate(e);
    ValuePanel* p = e.Panel;
    EXPECT_EQ(p->StringValue->text(), "x");
    e.ListView1->setFocus();
    // The key press changes the current row without a click, so the panel must follow the current
    // item and not the mouse.
    QTest::keyClick(e.ListView1, Qt::Key_Down);
    EXPECT_EQ(e.CurrentEntry, e.ListView1->topLevelItem(1));
    EXPECT_EQ(e.SelectionEdit->text(), "Dword");
    EXPECT_TRUE(p->NumericOpt->isChecked());
    EXPECT_EQ(p->NumericValue->text(), "4294967295");
    // The two boxes are the high and the low half of the DWORD, four digits each.
    EXPECT_EQ(p->HexBox[0]->text() + p->HexBox[1]->text(), "FFFFFFFF");
    // Typing changes the highlighted row only.
    p->NumericValue->setFocus();
    // Selects the old number, so that the typing replaces it.
    p->NumericValue->selectAll();
    // The x is refused by the box, which leaves 123, or 7B in hex.
    QTest::keyClicks(p->NumericValue, "12x3");
    EXPECT_EQ(p->NumericValue->text(), "123");
    EXPECT_EQ(Rows(e.ListView1)[1], "Dword||Numeric|123 (0000 007B)");
    EXPECT_EQ(Rows(e.ListView1)[0], "Text||String|x");
    // The whole display form is shown, not cut.
    EXPECT_GE(e.ListView1->columnWidth(3), e.ListView1->fontMetrics().horizontalAdvance("123 (0000 007B)"));
    // With Hex ticked, the boxes type the value and the decimal follows.
    p->HexDisp->click();
    // The value 123 is 0000 007B, so the low half stands in box 1. After 00ff is typed there the
    // number is 255, and the row shows the digits in capitals.
    p->HexBox[1]->setFocus();
    p->HexBox[1]->setSelection(0, 1);
    QTest::keyClicks(p->HexBox[1], "00ff");
    EXPECT_EQ(p->NumericValue->text(), "255");
    EXPECT_EQ(Rows(e.ListView1)[1], "Dword||Numeric|255 (0000 00FF)");
    // A QWORD row fills its decimal box whether Hex is ticked or not.
    e.ListView1->setFocus();
    // Moves to the QWORD row, toggles its hex display and then leaves the row and returns, so that
    // the boxes are loaded afresh with the new setting.
    QTest::keyClick(e.ListView1, Qt::Key_Down);
    p->QwordHexDisp->click();
    QTest::keyClick(e.ListView1, Qt::Key_Up);
    QTest::keyClick(e.ListView1, Qt::Key_Down);
    EXPECT_EQ(p->QwordValue->text(), "18446744073709551615");
    EXPECT_EQ(p->HexBox[5]->text(), "FFFF");
    // Another kind takes that kind's box as it stands; Delete empties the value.
    QTest::keyClick(e.ListView1, Qt::Key_Up);
    // Two steps up lead from the third row back to the first.
    QTest::keyClick(e.ListView1, Qt::Key_Up);
    p->DeleteOpt->click();
    EXPECT_EQ(Rows(e.ListView1)[0], "Text||Delete|");
    // Uses isHidden, which tells whether this box itself was hidden, whatever the state of its
    // parents.
    EXPECT_TRUE(p->StringValue->isHidden());
    // The string box kept its x while hidden, so choosing String again brings the value back,
    // although the row's value had been emptied.
    p->StringOpt->click();
    EXPECT_EQ(Rows(e.ListView1)[0], "Text||String|x");
    p->MultiLineopt->click();
    p->MultiLineValue->setPlainText("one\ntwo");
    EXPECT_EQ(e.ListView1->topLevelItem(0)->text(2), "Multi String");
    e.RegKey->setText("K");
    e.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    const auto& row = WorkDropDownListParts[1].Items[1];
    EXPECT_EQ(row[1].ValueType, TypeMulti);
    // The text box separates lines with a bare line feed, and the record holds a carriage return
    // and line feed, so the value is converted on the way.
    EXPECT_EQ(row[1].Value, "one\r\ntwo");
    // The row showed 255 (0000 00FF), and the record gets the decimal alone.
    EXPECT_EQ(row[2].Value, "255");
    EXPECT_EQ(row[3].Value, "18446744073709551615");
}

TEST_F(EditDropListTest, RowButtonsAddDeleteMoveAndMarkTheDefault) {
    MakePart({"One", "Two", "Three"}, {{"K", "V"}},
             {{{SZEditDropListTest, "1"}, {SZEditDropListTest, "2"}, {SZEditDropListTest, "3"}}});
    ZEditDropList e(nullptr);
    // Looks the row up anew on each call. A kept item pointer would go stale once rows are moved
    // or deleted.
    auto row = [&](int r) { return e.ListView1->topLevelItem(r); };
    e.ListView1_ItemClick(row(1));
    e.MakeDefault->click();
    EXPECT_EQ(e.MakeDefault->text(), "Clear Default");
    e.ListView1_ItemClick(row(2));
    EXPECT_EQ(e.MakeDefault->text(), "Make Default");
    // Marking Three must take the mark from Two, as there is at most one default.
    e.MakeDefault->click();
    EXPECT_EQ(Rows(e.ListView1), QStringList({"One||String|1", "Two||String|2", "Three|Default|String|3"}));
    // Up moves the default with its row, which stays current.
    e.SelUp->click();
    EXPECT_EQ(Rows(e.ListView1), QStringList({"One||String|1", "Three|Default|String|3", "Two||String|2"}));
    EXPECT_EQ(e.CurrentEntry, row(1));
    e.SelUp->click();
    // Three has reached the top, so it can go down but no longer up.
    EXPECT_FALSE(e.SelUp->isEnabled());
    EXPECT_TRUE(e.SelDown->isEnabled());
    // On the row that is already the default, the same button removes the mark and takes back its
    // first caption.
    e.MakeDefault->click();
    EXPECT_EQ(e.MakeDefault->text(), "Make Default");
    EXPECT_TRUE(row(0)->text(1).isEmpty());
    // Add appends a row and selects it; deleting the last selects the new last.
    e.SelectionAdd->click();
    EXPECT_EQ(Rows(e.ListView1).last(), "New Selection||String|0");
    EXPECT_FALSE(e.SelDown->isEnabled());
    e.SelectionDelete->click();
    EXPECT_EQ(e.ListView1->topLevelItemCount(), 3);
    // The deleted row was the last, so there is none below it to become current, and the choice
    // falls on the row above.
    EXPECT_EQ(e.CurrentEntry, row(2));
    e.SelectionDelete->click();
    // The rows were Three, One, Two. The two deletes take Two and then One, each time the current
    // last row, and leave Three.
    e.SelectionDelete->click();
    testworld::Ui().AnswerMsgBox(vbOK, "You cannot delete the last entry");
    e.SelectionDelete->click();
    EXPECT_EQ(Rows(e.ListView1), QStringList({"Three||String|3"}));
}

TEST_F(EditDropListTest, CancelAndTheCloseBoxLeaveTheRecordAndAnswerCancel) {
    for (bool closeBox : {false, true}) {
        MakePart({"One"}, {{"K", "V"}}, {{{SZEditDropListTest, "1"}}});
        const QString before = TemplateText(WorkDropDownListParts[1].ItemNames[1]);
        ZEditDropList e(nullptr);
        e.show();
        // These three edits touch a name, the number of rows and the key, so a write of any of
        // them would show in the checks below.
        e.SelectionEdit->setText("Renamed");
        e.SelectionAdd->click();
        e.RegKey->setText("Other");
        // A browse that returned a key leaves the flag 0.
        CancelFlag = 0;
        if (closeBox)
            e.close();
        else
            e.Cancel->click();
        EXPECT_EQ(CancelFlag, VbTrue) << closeBox;
        const DropDownListPart& p = WorkDropDownListParts[1];
        // Slot 0 and the one loaded selection: the added row stayed in the window.
        EXPECT_EQ(p.ItemNames.size(), 2u);
        EXPECT_TRUE(p.PendingNames.empty());
        EXPECT_EQ(p.KeyList[1].Key, "K");
        // The name is compared through the string table, which would reveal a rename that bypassed
        // the pending names.
        EXPECT_EQ(TemplateText(p.ItemNames[1]), before);
        EXPECT_EQ(EditPartTitle, "caption before");
    }
}

TEST_F(EditDropListTest, BrowseFillsOnlyTheKeyBoxesAndEnterInTheLabelRunsEveryCheck) {
    MakePart({"One", "Two"}, {{"K", ""}}, {{{SZEditDropListTest, "1"}, {SZEditDropListTest, "2"}}});
    // Stands in for the registry browser. It also returns a type and a value, to show that this
    // editor ignores both and takes just the key and the value name.
    EditDialog.ShowRegistryBrowser = [] {
        RegBrowseKey = "Software\\Chosen";
        RegBrowseValueName = "Level";
        RegBrowseType = TypeNumeric;
        RegBrowseData = "5";
        CancelFlag = 0;
    };
    // Removes the hook in its destructor, so it is gone even if the test ends early. It is
    // declared before the editor and so outlives it, as locals are destroyed in reverse order.
    struct Unhook {
        ~Unhook() { EditDialog.ShowRegistryBrowser = nullptr; }
    } unhook;
    ZEditDropList e(nullptr);
    e.RegKeyValueName->clear();
    // Enter in the label is OK, with its checks.
    testworld::Ui().AnswerMsgBox(vbOK, "You must define a Registry Key Value");
    // The value name is still empty, so the key press must end in the same refusal as a click on
    // OK.
    QTest::keyClick(e.Title, Qt::Key_Return);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    e.BrowseReg->click();
    EXPECT_EQ(e.RegKey->text(), "Software\\Chosen");
    EXPECT_EQ(e.RegKeyValueName->text(), "Level");
    // The rows keep their kinds and values; neither the Numeric type nor the 5 reached them.
    EXPECT_EQ(Rows(e.ListView1), QStringList({"One||String|1", "Two||String|2"}));
    // Cancel after the browse still answers Cancel.
    e.Cancel->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(WorkDropDownListParts[1].KeyList[1].Key, "K");
}

TEST_F(EditDropListTest, UseMultipleKeysHandsTheRecordOverAndBack) {
    MakePart({"One", "Two"}, {{"K", "V"}}, {{{SZEditDropListTest, "1"}, {SZEditDropListTest, "2"}}});
    auto& ui = testworld::Ui();
    ZEditDropList e(nullptr);
    // The third row exists in this window alone and is not in the record, which is what the
    // multi-key editor opens with.
    e.SelectionAdd->click();
    // The multi-key editor shows the record as it was; its Cancel returns here.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<ZEditDropListMulti*>(d);
            EXPECT_NE(m, nullptr);
            if (!m) return 0;
            EXPECT_EQ(m->ListView1[0]->topLevelItemCount(), 2);
            m->Cancel->click();
            return 0;
        },
        "ZEditDropListMulti");
    e.Command1->click();
    EXPECT_EQ(CancelFlag, VbTrue);
    // After the inner cancel, the unsaved third row is still here, so the window was not refilled
    // from the record.
    EXPECT_EQ(e.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(e.result(), 0);
    // Its Save closes this window: the part is what it wrote.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<ZEditDropListMulti*>(d);
            if (!m) return 0;
            m->Title->setText("From multi");
            m->OkCmd->click();
            return 1;
        },
        "ZEditDropListMulti");
    e.Command1->click();
    EXPECT_EQ(CancelFlag, 0);
    // The inner Save counts as this window's own OK, so the caller needs to handle a single
    // result.
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
    EXPECT_EQ(EditPartTitle, "From multi");
    // Slot 0 and two names: the third row of this window is dropped, because the multi-key editor
    // saved the record it had been given.
    EXPECT_EQ(WorkDropDownListParts[1].PendingNames.size(), 3u);
}

TEST_F(EditDropListTest, InWizardModeBothEditorsHideTheExtensionAndSitBesideTheWindowGiven) {
    MakePart({"One"}, {{"K", "V"}, {"K2", "V2"}}, {{{SZEditDropListTest, "1"}}, {{SZEditDropListTest, "2"}}});
    WorkDropDownListParts[1].ClientExt = "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}";
    QWidget host;
    host.resize(300, 200);
    host.move(0, 40);
    host.show();
    WizardActive = true;
    // Switches the wizard mode off at the end of the test, even after a failed ASSERT, so that
    // later tests open the normal layout.
    struct Reset {
        ~Reset() { WizardActive = false; }
    } reset;
    ZEditDropListMulti m(&host);
    // The windows are never shown here, so isVisible would be false for every control. isHidden
    // tells the ones hidden on purpose from the rest.
    EXPECT_TRUE(m.DropDownClientext->isHidden());
    EXPECT_TRUE(m.DropDownLabel4->isHidden());
    EXPECT_EQ(m.pos(), host.frameGeometry().topLeft() + QPoint(20, 20));
    // Leaves slot 0 and one key, so that the same part fits the single-key editor.
    WorkDropDownListParts[1].KeyList.resize(2);
    ZEditDropList e(&host);
    EXPECT_TRUE(e.DropDownClientext->isHidden());
    EXPECT_TRUE(e.DropDownLabel4->isHidden());
    EXPECT_TRUE(e.ClienttextExplain->isHidden());
    EXPECT_EQ(e.pos(), host.frameGeometry().topLeft() + QPoint(20, 20));
    // The hidden combo still holds the part's extension, which OK keeps.
    e.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    // Hiding the box must not empty it, because OK reads the extension from it in wizard mode too.
    EXPECT_EQ(WorkDropDownListParts[1].ClientExt, "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
}

TEST_F(EditDropListTest, TenThousandSelectionsAndAMegabyteValueOpenAndSaveWhole) {
    QStringList names;
    std::vector<CellValue> cells;
    for (int s = 1; s <= 10000; ++s) {
        names << QStringLiteral("Choice %1").arg(s);
        // Each number occurs once, so OK has to compare the rows without finding a clash before it
        // can save.
        cells.push_back({NZEditDropListTest, QString::number(s)});
    }
    // 1 << 20 is 1,048,576 characters. A line edit left at Qt's default limit of 32767 would cut
    // such a value, and OK would then save the cut text.
    const QString big(1 << 20, QLatin1Char('m'));
    cells[0] = {SZEditDropListTest, big};
    MakePart(names, {{"K", "V"}}, {cells});
    ZEditDropList e(nullptr);
    ASSERT_EQ(e.ListView1->topLevelItemCount(), 10000);
    EXPECT_EQ(e.Panel->StringValue->text().size(), big.size());
    e.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    const DropDownListPart& p = WorkDropDownListParts[1];
    ASSERT_EQ(p.PendingNames.size(), 10001u);
    EXPECT_EQ(p.PendingNames[10000], "Choice 10000");
    // The big value has passed through the panel as well as the list, since its row is current
    // from the start.
    EXPECT_EQ(p.Items[1][1].Value, big);
    EXPECT_EQ(p.Items[1][10000].Value, "10000");
}

// ---- Through the Edit Policy window ----

class DropListInEditPolicyTest : public EditDropListTest {
protected:
    // The fixture is loaded after the base setup, which empties the working set. The policies are
    // then edited as a user would edit them.
    void SetUp() override {
        EditDropListTest::SetUp();
        Load(QStringLiteral("allkinds.adm"), FixtureBytes(QStringLiteral("allkinds.adm")));
    }
    static qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
        // Marks the test as failed and returns 0. An ASSERT is not possible in a function that
        // returns a value, so the caller goes on with element 0.
        ADD_FAILURE() << name.toStdString();
        return 0;
    }
    // The drop-down list part of the policy in the model.
    static const DropDownListPart& ModelPart(qint32 policy) {
        // The parts of a policy stand next to each other from FirstPart on, and each PartIndex
        // entry gives the kind and the place in the array of that kind. The result refers to the
        // live array, so ask for it again after a save instead of keeping it.
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        for (qint32 i = p.FirstPart; i < p.FirstPart + p.NumParts; ++i)
            if (PartIndex[size_t(i)].PartType == PartDropDownList)
                return DropDownListParts[size_t(PartIndex[size_t(i)].Index)];
        ADD_FAILURE();
        return DropDownListParts[0];
    }
    static void SelectDropList(ZFullEdit& w) {
        // Element 0 is the slot for new parts and has no label to click. With several lists in a
        // policy, the last one clicked would stay selected.
        for (size_t i = 1; i < WorkPartList.size(); ++i)
            if (WorkPartList[i].PartType == PartDropDownList)
                QTest::mouseClick(w.LabelPart[size_t(WorkPartList[i].FrameIndex)], Qt::LeftButton);
    }
    // Answers the next (multi-key) editor: renames its first selection.
    static void RenameFirst(const QString& name) {
        testworld::Ui().AnswerModal(
            [name](QDialog* d) {
                auto* m = qobject_cast<ZEditDropListMulti*>(d);
                EXPECT_NE(m, nullptr);
                if (!m) return 0;
                // Makes the first selection current, so the name box writes to that one.
                m->ListView1_ItemClick(0, m->ListView1[0]->topLevelItem(0));
                m->SelectionEdit->setText(name);
                m->OkCmd->click();
                return 1;
            },
            "ZEditDropListMulti");
    }
};

TEST_F(DropListInEditPolicyTest, RenamedSelectionsReachTheTemplateOnlyWithSave) {
    const qint32 policy = PolicyNamed("Sync on logoff");
    // The entry number is kept rather than the text, to see whether saving rewrites the same
    // entry.
    const qint32 entry = ModelPart(policy).ItemNames[1];
    const QString before = TemplateText(entry);
    {
        ZFullEdit w(policy, QString(), nullptr);
        SelectDropList(w);
        RenameFirst("Renamed");
        w.EditProperties->click();
        // The editor's OK has already gone through, but the new name is still pending in the
        // working part, and the template reads as before.
        EXPECT_EQ(TemplateText(entry), before);
        // Cancelling the window throws the pending name away together with the working set.
        w.CancelIt->click();
    }
    EXPECT_EQ(TemplateText(entry), before);
    ZFullEdit w(policy, QString(), nullptr);
    SelectDropList(w);
    RenameFirst("Renamed");
    w.EditProperties->click();
    testworld::Ui().SetLenientMsgBoxes(true);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
    // The entry is the old one with a new text, so the policy did not gain a second string for the
    // same selection.
    EXPECT_EQ(ModelPart(policy).ItemNames[1], entry);
    EXPECT_EQ(TemplateText(entry), "Renamed");
    EXPECT_TRUE(ModelPart(policy).PendingNames.empty());
}

TEST_F(DropListInEditPolicyTest, TwoNewListsOwnTheirNamesAndACloseBoxAddsNothing) {
    auto& ui = testworld::Ui();
    const qint32 policy = PolicyNamed("Use a proxy server");
    ZFullEdit w(policy, QString(), nullptr);
    const size_t parts = WorkPartList.size();
    for (const QString& value : {QStringLiteral("first"), QStringLiteral("second")}) {
        ui.AnswerModal(
            [value](QDialog* d) {
                // Element 0 is fresh: one key, so the single-key editor.
                auto* e = qobject_cast<ZEditDropList*>(d);
                EXPECT_NE(e, nullptr);
                if (!e) return 0;
                EXPECT_EQ(e->ListView1->topLevelItemCount(), 1);
                e->Title->setText(value);
                // A new part opens without a value name, and OK would refuse it.
                e->RegKeyValueName->setText(value);
                e->SelectionEdit->setText(value);
                e->OkCmd->click();
                return 1;
            },
            "ZEditDropList");
        // Opens the editor on element 0 and, when that is confirmed, appends the result to the
        // work list. Element 0 must be fresh again for the next turn, or the second list would
        // start with the data of the first.
        w.AddBox_Click(PartDropDownList);
    }
    ASSERT_EQ(WorkPartList.size(), parts + 2);
    // The close box of a third counts as Cancel.
    ui.AnswerModal(
        [](QDialog* d) {
            d->show();
            // With the flag at 0, a close box that did not set it to cancelled would get a third
            // part added.
            CancelFlag = 0;
            d->close();
            return 0;
        },
        "ZEditDropList");
    w.AddBox_Click(PartDropDownList);
    // Still the two confirmed parts and no more.
    EXPECT_EQ(WorkPartList.size(), parts + 2);
    ui.SetLenientMsgBoxes(true);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    QList<qint32> entries;
    QStringList names;
    for (qint32 i = p.FirstPart; i < p.FirstPart + p.NumParts; ++i) {
        if (PartIndex[size_t(i)].PartType != PartDropDownList) continue;
        const DropDownListPart& d = DropDownListParts[size_t(PartIndex[size_t(i)].Index)];
        // Picks the two new lists by their captions, so that any other list of the policy does not
        // count.
        if (d.Text != "first" && d.Text != "second") continue;
        entries << d.ItemNames[1];
        names << TemplateText(d.ItemNames[1]);
        // Each new string belongs to the file of its policy, which ties the name to the template
        // it is saved with.
        EXPECT_EQ(StringTable[size_t(d.ItemNames[1])].OwnerFile, p.OwnerFile);
    }
    ASSERT_EQ(entries.size(), 2);
    // Both lists began in the same slot. If they shared one string entry, the second name would
    // replace the first in both.
    EXPECT_NE(entries[0], entries[1]);
    // Sorted because the test is about the names, not about the order of the parts.
    names.sort();
    EXPECT_EQ(names, QStringList({"first", "second"}));
}
}  // namespace

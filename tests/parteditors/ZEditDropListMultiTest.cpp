// The multi-key drop-down list editor through its controls: the two views of
// one grid and an edit in one shown in the other at once, the value panels
// with the arrow keys, keys added through the key dialog (the grid growing
// by ten key rows), deleted (the vacated row emptied) and moved, selections
// moved with their default, Save's refusals and the record it writes, and a
// part of the fixture template whose item carries further keys.
#include "DropListTestSupport.h"

#include "parteditors/ZDropEditReg.h"
#include "parteditors/ZEditDropListMulti.h"
#include "policyeditor/ZFullEdit.h"
#include "runstate/StartupState.h"
#include "templatemodel/ValuePanel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
using namespace admtest;
using namespace droptest;

// Short forms of the value kinds, so that the cell tables below stay readable as a grid of kind
// and text.
constexpr short S = TypeString;
constexpr short N = TypeNumeric;
constexpr short Q = TypeQword;
constexpr short D = TypeDelete;

class EditDropListMultiTest : public AdmTest {
protected:
    // The base class sets up first and the working set is emptied after it, so each test starts
    // from its own part. CancelFlag starts as VbTrue, so a test that opens no key dialog can read
    // a 0 after OK as written by that OK.
    void SetUp() override {
        AdmTest::SetUp();
        ResetWorkingSet();
        DefaultRegKey = QStringLiteral("Software\\Policies\\Morvit");
        CancelFlag = VbTrue;
    }
    // Three selections under two keys.
    static void ThreeByTwo() {
        // The cells are listed by key and then by selection. Under K1, A is Numeric 16, B is
        // String b and C is the largest QWORD; under K2, A is String x, B is Delete and C is the
        // largest DWORD. The closing 2 is the default selection, counted from 1, which is B.
        MakePart({"A", "B", "C"}, {{"K1", "V1"}, {"K2", "V2"}},
                 {{{N, "16"}, {S, "b"}, {Q, "18446744073709551615"}}, {{S, "x"}, {D, ""}, {N, "4294967295"}}}, 2);
    }
    // Answers the next key dialog with a key and value name, or cancels it.
    static void AnswerKey(const QString& key, const QString& valueName, bool save = true) {
        // This must be called before the click on the add button, because that click runs the key
        // dialog and returns when the dialog is done. The handler captures by copy, since it runs
        // after this function has returned.
        testworld::Ui().AnswerModal(
            [=](QDialog* d) {
                auto* r = qobject_cast<ZDropEditReg*>(d);
                EXPECT_NE(r, nullptr);
                // The expectation above records the failure without stopping, and this return
                // keeps the handler from using a null dialog. An ASSERT cannot stand here, as it
                // needs a function that returns void.
                if (!r) return 0;
                // Both boxes are filled even when the dialog is then cancelled, so a cancelled
                // call also shows that typed text is dropped.
                r->RegKey->setText(key);
                r->RegKeyValueName->setText(valueName);
                (save ? r->OkCmd : r->Cancel)->click();
                return save ? 1 : 0;
            },
            "ZDropEditReg");
    }
    // Reads one selection's column down every key row of the grid, spare rows included, so a test
    // can compare where the values lie. An empty cell counts as 0. It suits cells that hold a
    // plain number: a text such as "123 (0000 007B)" does not convert and would also read as 0.
    static std::vector<qint32> KeyValues(const ZEditDropListMulti& m, size_t selection) {
        std::vector<qint32> out;
        // Row 0 of the grid is a placeholder, as keys and selections count from 1.
        for (size_t k = 1; k < m.MultiKeyValues.size(); ++k)
            out.push_back(
                m.MultiKeyValues[k][selection].Value.isEmpty() ? 0 : m.MultiKeyValues[k][selection].Value.toInt());
        return out;
    }
};

TEST_F(EditDropListMultiTest, BothViewsShowTheGridWithTheirOwnNumberForms) {
    ThreeByTwo();
    ZEditDropListMulti m(nullptr);
    EXPECT_EQ(m.windowTitle(), "DropList Properties (Multi Key)");
    EXPECT_EQ(m.SSTab1->currentIndex(), 0);
    EXPECT_EQ(Rows(m.ListView1[0]), QStringList({"A|", "B|Default", "C|"}));
    EXPECT_EQ(Rows(m.ListView1[1]), QStringList({"K1|V1", "K2|V2"}));
    // The selection view groups the hex digits by four, so 16 reads 0000 0010. The key view below
    // shows the same cell ungrouped, as 00000010. A change to one form must leave the other as it
    // is.
    EXPECT_EQ(Rows(m.ListView2[0]), QStringList({"K1|V1|Numeric|16 (0000 0010)", "K2|V2|String|x"}));
    EXPECT_EQ(Rows(m.ListView2[1]), QStringList({"A|Numeric|16 (00000010)", "B|String|b",
                                                 "C|QWORD|18446744073709551615 (FFFFFFFFFFFFFFFF)"}));
    // Nothing has been clicked yet: the editor opens with the first selection and the first key
    // current, and fills frames and panel from them.
    EXPECT_EQ(m.DropDownValueFrame->title(), "Values for 'A'");
    EXPECT_EQ(m.Frame2->title(), "Entries for Registry key 'K1\\V1'");
    EXPECT_TRUE(m.Panel[0]->NumericOpt->isChecked());
    EXPECT_EQ(m.Panel[0]->NumericValue->text(), "16");
    // The arrow keys select as a click does.
    m.show();
    m.ListView1[0]->setFocus();
    // End jumps to the third row. The handler for a changed row has to refill the value list from
    // column 3 of the grid and load the panel, just as ListView1_ItemClick would.
    QTest::keyClick(m.ListView1[0], Qt::Key_End);
    // The stored index counts from 1, while topLevelItem counts from 0, so index 3 is the item at
    // 2.
    EXPECT_EQ(m.MultiListIndex[0], 3);
    EXPECT_EQ(Rows(m.ListView2[0]), QStringList({"K1|V1|QWORD|18446744073709551615 (FFFF FFFF FFFF FFFF)",
                                                 "K2|V2|Numeric|4294967295 (FFFF FFFF)"}));
    EXPECT_EQ(m.SelectionEdit->text(), "C");
    EXPECT_EQ(m.Panel[0]->QwordValue->text(), "18446744073709551615");
    m.ListView2[0]->setFocus();
    QTest::keyClick(m.ListView2[0], Qt::Key_Down);
    EXPECT_EQ(m.MultiValueIndex[0], 2);
    EXPECT_EQ(m.Panel[0]->NumericValue->text(), "4294967295");
    // C is the last of three selections, so it can move up but not down.
    EXPECT_FALSE(m.SelDown->isEnabled());
    EXPECT_TRUE(m.SelUp->isEnabled());
}

TEST_F(EditDropListMultiTest, AnEditInOneViewShowsInTheOtherAtOnceAndSavesItsDecimal) {
    ThreeByTwo();
    ZEditDropListMulti m(nullptr);
    m.show();
    // View 1 on key 2, selection C; view 0 on selection C, key 2.
    m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(1));
    m.ListView2_ItemClick(1, m.ListView2[1]->topLevelItem(2));
    // After this pair of clicks both panels stand on the same grid cell, key 2 and selection C,
    // reached from either side. An edit through one must therefore refresh the other panel as well
    // as both lists.
    m.ListView1_ItemClick(0, m.ListView1[0]->topLevelItem(2));
    m.ListView2_ItemClick(0, m.ListView2[0]->topLevelItem(1));
    ValuePanel* p = m.Panel[0];
    p->NumericValue->setFocus();
    // The box holds 4294967295. Selecting it first makes the typed digits replace that number
    // instead of extending it.
    p->NumericValue->selectAll();
    QTest::keyClicks(p->NumericValue, "123");
    EXPECT_EQ(m.ListView2[0]->topLevelItem(1)->text(3), "123 (0000 007B)");
    // The key view now shows the grouped form as well, unlike the ungrouped form it gives a loaded
    // number, because the edit put the whole display text into the cell.
    EXPECT_EQ(m.ListView2[1]->topLevelItem(2)->text(2), "123 (0000 007B)");
    EXPECT_EQ(m.Panel[1]->NumericValue->text(), "123");
    // The grid keeps the display text, hex part included, until Save. Whatever reads an edited
    // cell has to take the number in front of the bracket; Save turns this one into plain 123.
    EXPECT_EQ(m.MultiKeyValues[2][3].Value, "123 (0000 007B)");
    // From view 1 the other way: the String of (key 2, selection C) shows in view 0.
    m.SSTab1->setCurrentIndex(1);
    // The kind is switched before the text is set, so the cell is a String when the text arrives.
    // The first panel must follow in both kind and text.
    m.Panel[1]->StringOpt->click();
    m.Panel[1]->StringValue->setText("typed in view 1");
    EXPECT_EQ(Rows(m.ListView2[0])[1], "K2|V2|String|typed in view 1");
    EXPECT_TRUE(m.Panel[0]->StringOpt->isChecked());
    EXPECT_EQ(m.Panel[0]->StringValue->text(), "typed in view 1");
    // Going back to Numeric takes up what the numeric box still holds, 123, so the saved cell is
    // Numeric 123 again and not the typed text.
    m.Panel[1]->NumericOpt->click();
    m.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    const DropDownListPart& part = WorkDropDownListParts[1];
    EXPECT_EQ(part.Items[2][3].ValueType, N);
    EXPECT_EQ(part.Items[2][3].Value, "123");
    // A cell nobody edited is saved as it was loaded, without a hex part.
    EXPECT_EQ(part.Items[1][1].Value, "16");
    EXPECT_EQ(part.Default, 2);
    // Slot 0 of the pending names is a placeholder, so the comparison starts at 1.
    EXPECT_EQ(QStringList(part.PendingNames.begin() + 1, part.PendingNames.end()), QStringList({"A", "B", "C"}));
}

TEST_F(EditDropListMultiTest, AnEleventhKeyGrowsTheGridByTenRowsAndReopensInBothViews) {
    std::vector<DropListKey> keys;
    std::vector<std::vector<CellValue>> cells;
    for (int k = 1; k <= 10; ++k) {
        keys.push_back({QStringLiteral("Key%1").arg(k), QStringLiteral("V")});
        // Key k holds k for the first selection and 100 + k for the second, so a value that strays
        // to another row or column can be told by its number.
        cells.push_back({{N, QString::number(k)}, {N, QString::number(100 + k)}});
    }
    MakePart({"One", "Two"}, keys, cells);
    {
        ZEditDropListMulti m(nullptr);
        // Ten key rows and the unused row 0 make 11. The grid is then full, and the next key must
        // enlarge it.
        ASSERT_EQ(m.MultiKeyValues.size(), 11u);
        AnswerKey("Key11", "V");
        m.RegKeysAdd->click();
        EXPECT_EQ(m.MultiKeyValues.size(), 21u);
        // Growth must keep the ten loaded rows in place. The zeros are row 11, taken by the new
        // key, and nine spare rows, all of them empty.
        EXPECT_EQ(KeyValues(m, 2), std::vector<qint32>({101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                                                        0,   0,   0,   0,   0,   0,   0,   0,   0,   0}));
        EXPECT_EQ(m.ListView1[1]->topLevelItemCount(), 11);
        EXPECT_EQ(m.MultiListIndex[1], 11);
        m.SSTab1->setCurrentIndex(1);
        // The added key is current in the key view, so choosing its first selection points the
        // panel at row 11, column 1. No kind needs choosing, as the cells of an added key start as
        // String.
        m.ListView2_ItemClick(1, m.ListView2[1]->topLevelItem(0));
        m.Panel[1]->StringValue->setText("eleven");
        m.OkCmd->click();
        ASSERT_EQ(CancelFlag, 0);
    }
    const DropDownListPart& part = WorkDropDownListParts[1];
    // The key list has slot 0 and eleven keys, while the grid keeps its 21 rows. The number of
    // keys must be taken from KeyList, never from the number of rows in Items.
    ASSERT_EQ(part.KeyList.size(), 12u);
    EXPECT_EQ(part.KeyList[11].Key, "Key11");
    EXPECT_EQ(part.Items.size(), 21u);
    EXPECT_EQ(part.Items[11][1].Value, "eleven");
    // The names are written as Save would, then the part opens again.
    WritePendingItemNames(WorkDropDownListParts[1]);
    ZEditDropListMulti m(nullptr);
    // Eleven rows appear although Items has 21, so the spare rows are not taken for keys.
    EXPECT_EQ(m.ListView2[0]->topLevelItemCount(), 11);
    EXPECT_EQ(Rows(m.ListView2[0]).last(), "Key11|V|String|eleven");
    m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(10));
    EXPECT_EQ(Rows(m.ListView2[1]), QStringList({"One|String|eleven", "Two|String|"}));
}

TEST_F(EditDropListMultiTest, DeletingAKeyMovesTheLaterRowsUpAndEmptiesTheVacatedOne) {
    std::vector<DropListKey> keys;
    std::vector<std::vector<CellValue>> cells;
    for (int k = 1; k <= 10; ++k) {
        keys.push_back({QStringLiteral("Key%1").arg(k), QStringLiteral("V")});
        cells.push_back({{N, QString::number(k)}});
    }
    MakePart({"One"}, keys, cells);
    ZEditDropListMulti m(nullptr);
    // Item 1 is Key2, counted from 1. Deleting it shifts the rows of Key3 to Key10 up by one.
    m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(1));
    m.RegKeysDelete->click();
    // The grid still has ten rows. Without emptying the last one, the value 10 would stand there
    // twice.
    EXPECT_EQ(KeyValues(m, 1), std::vector<qint32>({1, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    // The index stays at 2, which is now the row of Key3.
    EXPECT_EQ(m.MultiListIndex[1], 2);
    // A key added now starts empty, not with the values of Key10.
    AnswerKey("New", "V");
    // Nine keys are left, so this one takes row 10, the row just vacated, and the grid need not
    // grow.
    m.RegKeysAdd->click();
    EXPECT_EQ(Rows(m.ListView2[0]).last(), "New|V|String|");
    // Deleting the last key keeps the one before it; the only key stays.
    m.RegKeysDelete->click();
    EXPECT_EQ(m.ListView1[1]->topLevelItemCount(), 9);
    EXPECT_EQ(m.MultiListIndex[1], 9);
    EXPECT_EQ(m.MultiKeyValues[9][1].Value, "10");
    while (m.ListView1[1]->topLevelItemCount() > 1) m.RegKeysDelete->click();
    // The last key is current, and each delete in the loop steps back to the one before it, so
    // Key1 is the survivor. The answer is queued after the loop because the delete that follows is
    // the one to be refused.
    testworld::Ui().AnswerMsgBox(vbOK, "You cannot delete the last entry");
    m.RegKeysDelete->click();
    EXPECT_EQ(Rows(m.ListView1[1]), QStringList({"Key1|V"}));
}

TEST_F(EditDropListMultiTest, AnAddedKeyStartsWithEmptyStringCellsWhateverItsSpareRowHeld) {
    // Row 3 is spare: a loaded part's spare rows hold Undefined cells.
    MakePart({"A", "B"}, {{"K1", "V1"}, {"K2", "V2"}},
             {{{S, "a"}, {S, "b"}},
              {{S, "x"}, {S, "y"}},
              {{TypeUndefined, ""}, {N, "7"}},
              {{TypeUndefined, ""}, {TypeUndefined, ""}}});
    // The part has four grid rows but two keys. Row 3 deliberately holds a leftover Numeric 7,
    // which would show up under the next added key if its row were not reset.
    ZEditDropListMulti m(nullptr);
    AnswerKey("K3", "V3");
    m.RegKeysAdd->click();
    ASSERT_EQ(CancelFlag, 0);
    EXPECT_EQ(m.MultiListIndex[1], 3);
    // Both kinds are reset, the Undefined one and the Numeric one, and the 7 is gone.
    EXPECT_EQ(Rows(m.ListView2[1]), QStringList({"A|String|", "B|String|"}));
    EXPECT_TRUE(m.Panel[1]->StringOpt->isChecked());
    EXPECT_TRUE(m.Panel[1]->StringValue->text().isEmpty());
    // A cancelled dialog leaves the spare row as it was.
    AnswerKey("K4", "V4", false);
    m.RegKeysAdd->click();
    EXPECT_EQ(m.ListView1[1]->topLevelItemCount(), 3);
    // The reset must wait until the dialog is confirmed: row 4 is still Undefined after the
    // cancel.
    EXPECT_EQ(m.MultiKeyValues[4][1].ValueType, TypeUndefined);
}

TEST_F(EditDropListMultiTest, MovesCarryValuesAndTheDefaultAndAddedRowsStartEmpty) {
    ThreeByTwo();
    ZEditDropListMulti m(nullptr);
    // Selection B (the default) down: its column of values goes with it.
    m.ListView1_ItemClick(0, m.ListView1[0]->topLevelItem(1));
    // Selections are columns, so this exchanges columns 2 and 3 in every key row, and the default
    // mark goes from 2 to 3 with B.
    m.SelDown->click();
    EXPECT_EQ(Rows(m.ListView1[0]), QStringList({"A|", "C|", "B|Default"}));
    EXPECT_EQ(m.MultiListIndex[0], 3);
    EXPECT_EQ(Rows(m.ListView2[0]), QStringList({"K1|V1|String|b", "K2|V2|Delete|"}));
    // Key 2 up: its row of values goes with it.
    m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(1));
    // Keys are rows, so this exchanges whole rows. The cells stay in the selection order A, C, B
    // left by the move before it.
    m.RegUp->click();
    EXPECT_EQ(Rows(m.ListView1[1]), QStringList({"K2|V2", "K1|V1"}));
    EXPECT_FALSE(m.RegUp->isEnabled());
    EXPECT_EQ(Rows(m.ListView2[1]), QStringList({"A|String|x", "C|Numeric|4294967295 (FFFFFFFF)", "B|Delete|"}));
    // A new selection holds empty String cells under every key.
    m.SelectionAdd->click();
    EXPECT_EQ(m.MultiListIndex[0], 4);
    EXPECT_EQ(Rows(m.ListView2[0]), QStringList({"K2|V2|String|", "K1|V1|String|"}));
    m.SelectionEdit->setText("D");
    // The name is shown in both views and in the frame title, and all of them follow each change
    // of the box without a save.
    EXPECT_EQ(m.ListView2[1]->topLevelItem(3)->text(0), "D");
    EXPECT_EQ(m.DropDownValueFrame->title(), "Values for 'D'");
    m.ListView2_ItemClick(0, m.ListView2[0]->topLevelItem(0));
    m.Panel[0]->StringValue->setText("d");
    // Deleting selection A moves the later columns left.
    m.ListView1_ItemClick(0, m.ListView1[0]->topLevelItem(0));
    // Removing column 1 takes one cell from every row and lowers the default from 3 to 2, so that
    // it still marks B.
    m.SelectionDelete->click();
    EXPECT_EQ(Rows(m.ListView1[0]), QStringList({"C|", "B|Default", "D|"}));
    // The placeholder row 0 is checked too: all rows keep one width, slot 0 and three selections.
    for (const auto& row : m.MultiKeyValues) EXPECT_EQ(row.size(), 4u);
    m.OkCmd->click();
    ASSERT_EQ(CancelFlag, 0);
    const DropDownListPart& part = WorkDropDownListParts[1];
    EXPECT_EQ(part.Default, 2);
    EXPECT_EQ(part.KeyList[1].Key, "K2");
    // K2 is now the first key and D the third selection, so the text typed for them is saved at
    // row 1, column 3.
    EXPECT_EQ(part.Items[1][3].Value, "d");
    EXPECT_EQ(part.Items[1][1].ValueType, N);
    EXPECT_EQ(part.Items[1][1].Value, "4294967295");
}

TEST_F(EditDropListMultiTest, SaveRefusesWhatTheFirstKeyCannotTellApartAndValuesBeyondTheirRange) {
    struct Case {
        const char* what;
        QStringList names;
        std::vector<DropListKey> keys;
        std::vector<std::vector<CellValue>> cells;
        QStringList messages;  // none: saved
        int tab;               // the tab shown after a refusal; -1 the one shown before
    };
    // The message names the key, not the two selections that clash, in contrast to the single-key
    // editor.
    const QString clash = "The values for 'K1\\V1' must be unique.";
    // The cases fix which checks look where. Uniqueness is tested under the first key alone: there
    // Abc and " abc" are equal, 1 and 01 are equal, and Numeric 1 and String 1 differ. Equal texts
    // under the second key are accepted. The range check is not limited in that way, as 4294967296
    // under the second key is refused.
    const std::vector<Case> cases = {
        {"no selection", {}, {{"K1", "V1"}}, {}, {"You must define at least one Selection"}, 0},
        {"no key", {"A"}, {}, {}, {"You must define at least one Registry Key"}, 1},
        // What a part handed over from an empty slot opens with.
        {"an empty key row", {"A"}, {{"", ""}}, {{{S, "a"}}}, {"You must define a Registry Key"}, 1},
        {"a key of blanks after a good one",
         {"A"},
         {{"K1", "V1"}, {"  ", "V2"}},
         {{{S, "a"}}, {{S, "b"}}},
         {"You must define a Registry Key"},
         1},
        {"case and blanks", {"A", "B"}, {{"K1", "V1"}}, {{{S, "Abc"}, {S, " abc"}}}, {clash}, -1},
        {"the same under the second key",
         {"A", "B"},
         {{"K1", "V1"}, {"K2", "V2"}},
         {{{S, "a"}, {S, "b"}}, {{S, "same"}, {S, "same"}}},
         {},
         0},
        {"1 and 01", {"A", "B"}, {{"K1", "V1"}}, {{{N, "1"}, {N, "01"}}}, {clash}, -1},
        {"other kinds", {"A", "B"}, {{"K1", "V1"}}, {{{N, "1"}, {S, "1"}}}, {}, 0},
        {"DWORD beyond 32 bits under key 2",
         {"A", "B"},
         {{"K1", "V1"}, {"K2", "V2"}},
         {{{S, "a"}, {S, "b"}}, {{S, "x"}, {N, "4294967296"}}},
         {"Numeric values cannot exceed 4,294,967,295",
          "Overflow Detected. Value exceeds the allowed value for a DWORD"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePart(c.names, c.keys, c.cells);
        ZEditDropListMulti m(nullptr);
        // The editor starts on the tab that is not expected, so a switch can be seen. A case
        // expecting tab 1 starts on 0 and the others on 1; for -1 the shown tab has to stay 1.
        const int shown = c.tab == 1 ? 0 : 1;
        m.SSTab1->setCurrentIndex(shown);
        for (const QString& msg : c.messages) testworld::Ui().AnswerMsgBox(vbOK, msg);
        // An earlier accepted case leaves the flag 0, which would hide a missing refusal here.
        CancelFlag = VbTrue;
        m.OkCmd->click();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        if (c.messages.isEmpty()) {
            EXPECT_EQ(CancelFlag, 0);
            continue;
        }
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_EQ(m.SSTab1->currentIndex(), c.tab < 0 ? shown : c.tab);
        // A refusal comes before anything is written, so the part has no pending names.
        EXPECT_TRUE(WorkDropDownListParts[1].PendingNames.empty());
        if (c.messages.first() == "You must define a Registry Key") {
            // The empty key's row is the current one of the key view.
            EXPECT_EQ(m.MultiListIndex[1], qint32(c.keys.size()));
            EXPECT_EQ(m.ListView1[1]->currentItem(), m.ListView1[1]->topLevelItem(int(c.keys.size()) - 1));
        }
        // Two messages occur in the overflow case alone. Its bad cell is selection 2 under key 2,
        // so both indexes are 2.
        if (c.messages.size() == 2) {
            // The refused cell is the current one of its view.
            EXPECT_EQ(m.MultiListIndex[0], 2);
            EXPECT_EQ(m.MultiValueIndex[0], 2);
        }
    }
}

TEST_F(EditDropListMultiTest, CancelAndTheCloseBoxWriteNothingAfterAConfirmedKeyDialog) {
    for (bool closeBox : {false, true}) {
        ThreeByTwo();
        ZEditDropListMulti m(nullptr);
        m.show();
        AnswerKey("K3", "V3");
        m.RegKeysAdd->click();
        // The key dialog reports through the same flag as the editor and leaves it 0. Cancel and
        // the close box must set it back, or the caller would take the part as saved.
        ASSERT_EQ(CancelFlag, 0);
        if (closeBox)
            m.close();
        else
            m.Cancel->click();
        EXPECT_EQ(CancelFlag, VbTrue);
        // Slot 0 and the two loaded keys: K3 existed in the editor's own copy and is dropped with
        // it.
        EXPECT_EQ(WorkDropDownListParts[1].KeyList.size(), 3u);
        EXPECT_TRUE(WorkDropDownListParts[1].PendingNames.empty());
    }
}

TEST_F(EditDropListMultiTest, TheFixtureListWithAnActionListOpensWithItsKeysAndSavesUnchanged) {
    Load(QStringLiteral("allkinds.adm"), FixtureBytes(QStringLiteral("allkinds.adm")));
    qint32 policy = 0;
    // Policies count from 1, so 0 can stand for not found, which the assertion below stops on.
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (TemplateText(PolicyArray[size_t(p)].DisplayName) == "Sync on logoff") policy = p;
    ASSERT_GT(policy, 0);
    const QString before = DumpPart(PartIndex[size_t(PolicyArray[size_t(policy)].FirstPart)]);
    ZFullEdit w(policy, QString(), nullptr);
    // The window's edit button works on the selected part, and a click on the part's label selects
    // it, so this must come before the button.
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].PartType == PartDropDownList)
            QTest::mouseClick(w.LabelPart[size_t(WorkPartList[i].FrameIndex)], Qt::LeftButton);
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<ZEditDropListMulti*>(d);
            EXPECT_NE(m, nullptr);
            if (!m) return 0;
            // More than one key is what makes the Edit Policy window choose the multi-key editor
            // for this part.
            EXPECT_GT(m->ListView1[1]->topLevelItemCount(), 1);
            EXPECT_EQ(m->ListView1[1]->topLevelItem(0)->text(1), "SyncMode");
            EXPECT_EQ(Rows(m->ListView1[0]), QStringList({"Quick|", "Full|Default", "Never|"}));
            m->OkCmd->click();
            return 1;
        },
        "ZEditDropListMulti");
    w.EditProperties->click();
    testworld::Ui().SetLenientMsgBoxes(true);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
    // The part is looked up again instead of being held by reference, since saving may place it
    // elsewhere. Equal dumps show that opening and saving altered nothing the dump covers.
    EXPECT_EQ(DumpPart(PartIndex[size_t(PolicyArray[size_t(policy)].FirstPart)]), before);
}
}  // namespace

// The routines the template edit dialogs share: exact DWORD and QWORD
// conversions and the overflow messages, the keystroke filters, the caret
// keys of the four-digit boxes, action rows through a real list, adding and
// deleting rows on a small host, the registry browser seed, the extension
// combo, the form kept on the screen and the first column's width.
#include "AdmTestSupport.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

constexpr int Q = VbTrue;  // a QWORD
constexpr int D = 0;       // a DWORD

// Results are unsigned, so FFFFFFFF is 4294967295 and not -1. Bad input raises no error: a
// character that is no digit keeps its place with the value 0, so 1G is 1 * 16 + 0 = 16. A DWORD
// reads eight characters, so 1FFFFFFFF is cut to 1FFFFFFF, which is 536870911.
TEST(EditRoutines, HexadecimalTextGivesPlainDecimalDigits) {
    const struct {
        const char* hex;
        int isQword;
        const char* decimal;
    } cases[] = {
        {"FFFFFFFF", D, "4294967295"},
        {"FFFFFFFFFFFFFFFF", Q, "18446744073709551615"},
        {"1FFFFFFFF", D, "536870911"},  // only the first eight characters
        {"FF", Q, "255"},
        {"", D, "0"},
        {"  ff ", D, "255"},
        {"1G", D, "16"},  // not a digit: counts as 0
        {"0000000100000000", Q, "4294967296"},
        {"05F5E100", D, "100000000"},
        {"FFFFFFFFFFFFFFFF", 1, "4294967295"},  // only VbTrue selects a QWORD
    };
    for (const auto& c : cases) EXPECT_EQ(HexToDecimal(c.hex, c.isQword), c.decimal) << c.hex;
}

// On overflow the message appears and the low digits are still returned. 4294967296 is 2^32, whose
// low eight digits are zeros, and 184467440737095516170 is 10 * 2^64 + 10, which leaves A. A
// character that is no digit counts as 0 here too: 1x0 is read as 100, hexadecimal 64.
TEST(EditRoutines, DecimalTextGivesEightOrSixteenDigitsAndOverflowIsReported) {
    auto& ui = testworld::Ui();
    const struct {
        const char* decimal;
        int isQword;
        const char* hex;
        const char* overflow;  // the message's last word, or none
    } cases[] = {
        {"255", Q, "00000000000000FF", nullptr},
        {"", D, "00000000", nullptr},
        {"4294967295", D, "FFFFFFFF", nullptr},
        {"4294967296", D, "00000000", "DWORD"},
        {"18446744073709551615", Q, "FFFFFFFFFFFFFFFF", nullptr},
        {"18446744073709551616", Q, "0000000000000000", "QWORD"},
        {"184467440737095516170", Q, "000000000000000A", "QWORD"},
        {" 16", D, "00000010", nullptr},
        {"1x0", D, "00000064", nullptr},
    };
    for (const auto& c : cases) {
        // An answer is queued only for rows that must overflow. AllAnswered below then shows that
        // the message really came up and used it.
        if (c.overflow)
            ui.AnswerMsgBox(vbOK, QString("Overflow Detected. Value exceeds the allowed value for a ") + c.overflow);
        EXPECT_EQ(DecimalToHex(c.decimal, c.isQword), c.hex) << c.decimal;
        EXPECT_TRUE(ui.AllAnswered()) << c.decimal;
    }
    EXPECT_EQ(ui.Prompts().back().style, vbOKOnly);
    // Round trips keep the value as plain digits.
    for (const char* v : {"0", "1", "4294967295", "123456789"}) EXPECT_EQ(HexToDecimal(DecimalToHex(v, D), D), v);
    // 9223372036854775808 is 2^63, one more than a signed 64-bit number can hold, so the round
    // trip works only with unsigned arithmetic.
    for (const char* v : {"18446744073709551615", "9223372036854775808", "100000000"})
        EXPECT_EQ(HexToDecimal(DecimalToHex(v, Q), Q), v);
    // The largest QWORD typed in hexadecimal stays within the 20 characters a QWORD box may hold.
    EXPECT_EQ(HexToDecimal("FFFFFFFFFFFFFFFF", Q).size(), 20);
    // Zero gives no digits at all and nothing is padded, so a fixed width of eight or sixteen has
    // to be added separately.
    EXPECT_EQ(HexDigits(0), "");
    EXPECT_EQ(HexDigits(0xABC0), "ABC0");
}

// The filters change the key in place: it passes, is upper-cased, or becomes 0 when refused. Mode
// 1 takes hexadecimal digits but refuses Backspace, while mode 0 passes Backspace and refuses the
// letter a.
TEST(EditRoutines, KeystrokeFiltersPassDigitsAndBeepAtTheRest) {
    int beeps = 0;
    // EditDialog is shared by the tests and this handler holds a reference to a local, so it must
    // be cleared before the test returns.
    EditDialog.Beep = [&beeps] { ++beeps; };
    const struct {
        int mode;  // -1 the digits-only filter
        int key;
        int passed;
    } cases[] = {
        {-1, '7', '7'},       {-1, KeyBackspace, KeyBackspace},
        {-1, 'a', 0},         {-1, '-', 0},
        {1, 'a', 'A'},        {1, 'F', 'F'},
        {1, '0', '0'},        {1, 'g', 0},
        {1, KeyBackspace, 0}, {0, KeyBackspace, KeyBackspace},
        {0, 'a', 0},          {0, '9', '9'},
    };
    // Counted from the table itself, five refused keys as it stands, so a new row needs no change
    // to the expected number of beeps.
    int refused = 0;
    for (const auto& c : cases) {
        int key = c.key;
        if (c.mode < 0)
            DigitsOnlyKeyPress(key);
        else
            HexDigitKeyPress(key, c.mode);
        EXPECT_EQ(key, c.passed) << c.mode << " " << c.key;
        if (c.passed == 0) ++refused;
    }
    EXPECT_EQ(beeps, refused);
    EditDialog.Beep = nullptr;
}

// The caret stays within 0 to 3, one place for each digit. Code 37 moves it down by one and stops
// at 0, code 39 moves it up and stops at 3, 35 jumps to 3 and 36 to 0. Codes 38, 40 and 46 leave
// it where it is but still count as handled.
TEST(EditRoutines, FourDigitBoxesHandleTheCaretKeys) {
    const struct {
        int caret, key;
        bool handled;
        int newCaret;
    } cases[] = {
        {1, 35, true, 3},   {2, 36, true, 0},   {0, 37, true, 0},   {1, 37, true, 0}, {3, 37, true, 2},
        {3, 39, true, 3},   {1, 39, true, 2},   {2, 38, true, 2},   {2, 40, true, 2}, {1, 46, true, 1},
        {1, 45, false, -7}, {1, 41, false, -7}, {1, 65, false, -7},
    };
    for (const auto& c : cases) {
        // No caret position is ever -7, so finding it afterwards shows that a key not handled left
        // the output untouched.
        int caret = -7;
        EXPECT_EQ(HexBoxKeyDown(c.caret, c.key, caret), c.handled) << c.key;
        EXPECT_EQ(caret, c.newCaret) << c.key << " at " << c.caret;
    }
    QLineEdit box("12AB");
    box.setCursorPosition(3);
    int caret = 0;
    // This overload takes the position from the box itself: the cursor is at 3, already the last
    // place, so code 39 keeps it there.
    EXPECT_TRUE(HexBoxKeyDown(&box, 39, caret));
    EXPECT_EQ(caret, 3);
}

// The new state of the check box gives the direction: checked turns decimal into hexadecimal,
// unchecked turns it back. No signal is connected here, so the routine is called by hand after
// each change. The DWORD form is padded to eight digits, hence 0000FFFF.
TEST(EditRoutines, TheHexCheckBoxTogglesTheValueBox) {
    QCheckBox hex;
    QLineEdit value("65535");
    hex.setChecked(true);
    ToggleHexDisplay(&hex, &value, D);
    EXPECT_EQ(value.text(), "0000FFFF");
    hex.setChecked(false);
    ToggleHexDisplay(&hex, &value, D);
    EXPECT_EQ(value.text(), "65535");
}

TEST(EditRoutines, ActionRowsRoundTripThroughAList) {
    // This global stands in for an empty key when a row is filled, so it has to be set before the
    // rows are added.
    DefaultRegKey = "Software\\Policies\\Own";
    QTreeWidget list;
    list.setColumnCount(6);
    const ActionEntry entries[] = {
        {"Software\\Policies\\Other", "Mode", {TypeString, TypeDelete}, {"on", ""}},
        {"", "Level", {TypeNumeric, TypeNumeric}, {"3", "0"}},
        {"HKLM\\X", "Big", {TypeQword, TypeMulti}, {"1", "a b"}},
    };
    for (const ActionEntry& e : entries) AddActionListRow(e, &list);
    ASSERT_EQ(list.topLevelItemCount(), 3);
    const QTreeWidgetItem* row = list.topLevelItem(1);
    QStringList shown;
    for (int c = 0; c < 6; ++c) shown << row->text(c);
    // The six columns are key, value name, then type and value for "on", then type and value for
    // "off". Types are shown by name and must be turned back into their codes when the row is
    // read.
    EXPECT_EQ(shown, (QStringList{"Software\\Policies\\Own", "Level", "Numeric", "3", "Numeric", "0"}));
    for (int i = 0; i < 3; ++i) {
        ActionEntry back;
        ReadActionListRow(list.topLevelItem(i), back);
        ActionEntry want = entries[i];
        if (want.Key.isEmpty()) want.Key = DefaultRegKey;  // comes back written out
        EXPECT_EQ(back.Key, want.Key);
        EXPECT_EQ(back.ValueName, want.ValueName);
        EXPECT_EQ(back.ValueType, want.ValueType) << i;
        EXPECT_EQ(back.Value, want.Value);
    }
}

// A dialog with an action list, as the Edit Policy window has one.
struct ListHost : ActionListHost {
    QTreeWidget list;
    QPushButton edit{"Edit"}, del{"Delete"};
    QTreeWidgetItem* selected = nullptr;
    // Plays the user's choice in the edit window. HeadEditCmd_Click passes it on through the
    // global CancelFlag, which decides whether a newly added row stays.
    bool cancelEdit = false;
    QStringList edited;
    ListHost() { list.setColumnCount(6); }
    QTreeWidget* CheckList() override { return &list; }
    // Returns a reference to the pointer, so the shared routines can replace or clear the host's
    // selection when they add or delete rows.
    QTreeWidgetItem*& HeadItemSelected() override { return selected; }
    void CheckList_ItemClick(QTreeWidgetItem* item) override {
        selected = item;
        edit.setEnabled(true);
        del.setEnabled(true);
    }
    void HeadEditCmd_Click() override {
        // Reads the selected row without a null check, so the new row must already be selected
        // when the edit window is opened.
        edited << selected->text(0) + "|" + selected->text(1);
        // The flag is written in both cases, so a cancel from an earlier call cannot carry over.
        CancelFlag = cancelEdit ? VbTrue : 0;
    }
    QPushButton* HeadEditCmd() override { return &edit; }
    QPushButton* HeadDelCmd() override { return &del; }
    QStringList Rows() const {
        QStringList r;
        for (int i = 0; i < list.topLevelItemCount(); ++i) r << list.topLevelItem(i)->text(1);
        return r;
    }
};

// With no row to copy, the new one gets the default key and an empty name, which is what the edit
// step sees. Cancelling removes it, and since the list is then empty the selection is cleared and
// both buttons are disabled.
TEST(EditRoutines, AddingARowCopiesTheSelectedOneAndCancellingTakesItOut) {
    DefaultRegKey = "Software\\Policies\\Own";
    ListHost host;
    host.cancelEdit = true;
    AddCheckListRow(host);
    EXPECT_EQ(host.edited, QStringList{"Software\\Policies\\Own|"});
    EXPECT_EQ(host.list.topLevelItemCount(), 0);
    EXPECT_FALSE(host.edit.isEnabled());
    EXPECT_FALSE(host.del.isEnabled());
    EXPECT_EQ(host.selected, nullptr);

    host.cancelEdit = false;
    AddCheckListRow(host);
    host.selected->setText(1, "First");
    AddCheckListRow(host);
    EXPECT_EQ(host.Rows(), (QStringList{"First", "First"}));
    host.list.topLevelItem(1)->setText(1, "Second");
    // The third row starts as a copy of the selected one, Second, and is taken out again on
    // cancel. The selection then goes to the top row, not back to the row that was copied.
    host.cancelEdit = true;
    AddCheckListRow(host);
    EXPECT_EQ(host.edited.last(), "Software\\Policies\\Own|Second");
    EXPECT_EQ(host.Rows(), (QStringList{"First", "Second"}));
    EXPECT_EQ(host.selected, host.list.topLevelItem(0));
    EXPECT_TRUE(host.selected->isSelected());
    EXPECT_TRUE(host.del.isEnabled());
}

// The row that moves into the deleted place is selected, or the new last row if there is none.
// Deleting index 1 of a, b, c selects c; deleting index 2 selects b. The host's pointer and the
// list's current item must agree afterwards.
TEST(EditRoutines, DeletingARowSelectsItsNeighbour) {
    const struct {
        int deleted;
        QStringList left;
        QString selected;
    } cases[] = {
        {2, {"a", "b"}, "b"},
        {0, {"b", "c"}, "b"},
        {1, {"a", "c"}, "c"},
    };
    for (const auto& c : cases) {
        ListHost host;
        // Creating the item with the list as its parent appends it and gives the list ownership,
        // so the test does not delete it.
        for (const char* n : {"a", "b", "c"}) (new QTreeWidgetItem(&host.list))->setText(1, n);
        host.selected = host.list.topLevelItem(c.deleted);
        DeleteCheckListRow(host);
        EXPECT_EQ(host.Rows(), c.left);
        ASSERT_NE(host.selected, nullptr);
        EXPECT_EQ(host.selected->text(1), c.selected);
        EXPECT_EQ(host.list.currentItem(), host.selected);
    }
    // A host with only the list (the wizard step): the last row goes, and nothing is selected.
    struct Bare : ActionListHost {
        // Only the list and the selection are supplied, so the base class defaults stand in for
        // the buttons and the routine has to work with those.
        QTreeWidget list;
        QTreeWidgetItem* selected = nullptr;
        QTreeWidget* CheckList() override { return &list; }
        QTreeWidgetItem*& HeadItemSelected() override { return selected; }
    } bare;
    bare.selected = new QTreeWidgetItem(&bare.list);
    DeleteCheckListRow(bare);
    EXPECT_EQ(bare.list.topLevelItemCount(), 0);
    EXPECT_EQ(bare.selected, nullptr);
    DeleteCheckListRow(bare);  // nothing selected: nothing happens
}

TEST(EditRoutines, TheRegistryBrowserIsSeededAndAnswersUnlessCancelled) {
    QLineEdit key("Software\\Start"), name("Value");
    QStringList seeds;
    bool cancel = false;
    // The two RegBrowse globals carry the seed in and the answer out. The handler overwrites them
    // even when it cancels, so boxes that keep their text show that CancelFlag was checked.
    EditDialog.ShowRegistryBrowser = [&] {
        seeds << RegBrowseKey + "|" + RegBrowseValueName;
        RegBrowseKey = "Software\\Chosen";
        RegBrowseValueName = "Picked";
        CancelFlag = cancel ? VbTrue : 0;
    };
    cancel = true;
    BrowseRegistryForKey(&key, &name);
    EXPECT_EQ(key.text() + "|" + name.text(), "Software\\Start|Value");
    cancel = false;
    // The seed is taken from the boxes again, so this call starts from Start and Value, not from
    // what the cancelled browser left in the globals.
    BrowseRegistryForKey(&key, &name);
    EXPECT_EQ(key.text() + "|" + name.text(), "Software\\Chosen|Picked");
    BrowseRegistryForKey(&key, nullptr);  // no value box: the last name is the seed
    EXPECT_EQ(seeds, (QStringList{"Software\\Start|Value", "Software\\Start|Value", "Software\\Chosen|Picked"}));
    // Without a browser the boxes stay as they are.
    EditDialog.ShowRegistryBrowser = nullptr;
    key.setText("Kept");
    BrowseRegistryForKey(&key, &name);
    EXPECT_EQ(key.text(), "Kept");
}

// Entry 0 of the table is never listed, so a table holding only that entry gives an empty combo.
// Each item's data is its index in the table, one more than its place in the combo: item 1 carries
// 2.
TEST(EditRoutines, TheExtensionComboListsUpperCasedGuidsWithTheirIndexes) {
    ExtDescriptor.assign(1, ExtDescriptorEntry{});
    QComboBox empty;
    FillExtensionCombo(&empty);
    EXPECT_EQ(empty.count(), 0);
    ExtDescriptor.push_back({"{35378eac-683f-11d2-a89a-00c04fbbcfa2}", "Admin Template"});
    ExtDescriptor.push_back({"{3610EDA5-77EF-11D2-8DC5-00C04FA31A66}", "Microsoft Disk Quota"});
    QComboBox combo;
    FillExtensionCombo(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
    EXPECT_EQ(combo.itemData(1).toInt(), 2);
}

// Only an overrun at the right or bottom is corrected, by moving and not by resizing, and the new
// position stops at 0. A form 100 taller than the screen would need a top of -100 and gets 0. One
// at -40, -30 overruns neither edge and stays where it is.
TEST(EditRoutines, AFormIsMovedUpAndLeftOntoTheScreenNeverDownOrRight) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        QRect form;
        QPoint expected;
    } cases[] = {
        {{screen.width() - 100, screen.height() - 50, 300, 200}, {screen.width() - 300, screen.height() - 200}},
        {{10, 20, 300, screen.height() + 100}, {10, 0}},
        {{-40, -30, 300, 200}, {-40, -30}},
        {{50, 60, 300, 200}, {50, 60}},
        {{screen.width() - 10, 5, screen.width() + 5, 100}, {0, 5}},
    };
    for (const auto& c : cases) {
        QWidget form;
        form.setGeometry(c.form);
        KeepFormOnScreen(&form);
        EXPECT_EQ(form.frameGeometry().topLeft(), c.expected) << c.form.x() << "," << c.form.y();
    }
}

// At 15 twips to the pixel, 334 pixels are 5010 twips and two columns of 100 pixels take 3000. A
// further 200 twips are held back, leaving 1810, or 120.67 pixels, rounded to 121. When less than
// the smallest width is left, that width is used: 500 twips are 33 pixels.
TEST(EditRoutines, TheFirstColumnTakesWhatTheOthersLeave) {
    // Twips: a list 5010 wide (334 pixels) with two more columns.
    const struct {
        int other1, other2;  // pixels
        int smallest;        // twips
        int first;           // pixels
    } cases[] = {
        {100, 100, 500, 121},  // 5010 - 3000 - 200 = 1810 twips
        {150, 150, 500, 33},   // 5010 - 4500 - 200 = 310, below 500 twips
        {120, 120, 0, 81},     // 5010 - 3600 - 200 = 1210
    };
    for (const auto& c : cases) {
        QTreeWidget list;
        list.setColumnCount(3);
        list.resize(334, 200);
        // The starting width differs from every expected result, so a routine that did nothing
        // would fail the check.
        list.setColumnWidth(0, 10);
        list.setColumnWidth(1, c.other1);
        list.setColumnWidth(2, c.other2);
        ScaleListViewColumns(c.smallest, &list);
        EXPECT_EQ(list.columnWidth(0), c.first) << c.other1;
        EXPECT_EQ(list.columnWidth(1), c.other1);
    }
}

TEST(EditRoutines, SelectAllSelectsTheWholeText) {
    QLineEdit box("some text");
    box.setCursorPosition(4);
    SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), "some text");
    // A null box must be accepted; the call passes simply by returning.
    SelectAllText(nullptr);
}

}  // namespace

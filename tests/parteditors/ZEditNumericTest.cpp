// The numeric part editor: OK's checks with their messages and focus, exact
// beyond 2^53 and on the decimal value while Hex is shown; the spin step;
// the hexadecimal display and what is stored; the digit filters; Browse.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditNumeric.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using namespace parttest;

// Drives the numeric editor the way a user would: a part is set up in WorkNumericParts, an editor
// is built on the one at EditPartIndex, text and ticks go in, and OK either writes the part and
// sets CancelFlag to 0 or shows a message and leaves both alone. Expected message boxes are queued
// before the action that raises them, because click() and setChecked() return only after their
// handlers have run.
class NumericTest : public PartEditorTest {
protected:
    // The base SetUp runs first, so these flags stand on top of whatever it prepares. Tests that
    // tick IsQword rely on them: with ADMXEditing false, that box is hidden and LongDecimal is
    // stored as false.
    void SetUp() override {
        PartEditorTest::SetUp();
        ADMXEditing = true;
        QwordMultiLineSupport = true;
    }
};

// One press of OK. The message and focus are both null when the input must be accepted; otherwise
// they give the expected text and the object name of the widget that must end up with the focus.
// The bounds are decimal even when hex is true; only the default is then typed in hexadecimal.
struct Checked {
    QString max, min, def;
    bool spinner;
    QString spin;
    bool qword;
    bool hex;  // the default typed as it shows in hexadecimal
    const char* message;
    const char* focus;
};

TEST_F(NumericTest, OKChecksTheBoundsTheDefaultAndTheSpinStep) {
    // Blank bounds are not compared, and equal ones pass, as 7, 7, 7 shows. A step that is blank
    // or 0 puts the focus on the check box, but one that is too large puts it on the amount. The
    // limits are tried on both sides: 2147483647 passes as a step and 2147483648 fails;
    // 18446744073709551615, the largest 64-bit value, passes as a QWORD and one more overflows.
    // For a DWORD, 4294967296 is already one too many.
    const Checked cases[] = {
        {"10", "20", "", false, "", false, false, "The value for MAXIMUM is less than the value for MINIMUM",
         "NumericMax"},
        {"", "5", "3", false, "", false, false, "The value for DEFAULT is less than the value for MINIMUM",
         "NumericDefault"},
        {"10", "", "11", false, "", false, false, "The value for MAXIMUM is less than the value for DEFAULT",
         "NumericMax"},
        {"7", "7", "7", false, "", false, false, nullptr, nullptr},
        {"", "", "", true, "", false, false, "The SPIN value must be at least 1", "NumericSpinner"},
        {"", "", "", true, "0", false, false, "The SPIN value must be at least 1", "NumericSpinner"},
        {"", "", "", true, "2147483648", false, false, "The SPIN value must not exceed 2147483647",
         "NumericSpinAmount"},
        {"", "", "", true, "2147483647", false, false, nullptr, nullptr},
        // Exact beyond 2^53, where floating point calls the two equal.
        {"9007199254740993", "", "9007199254740994", false, "", true, false,
         "The value for MAXIMUM is less than the value for DEFAULT", "NumericMax"},
        {"18446744073709551615", "18446744073709551614", "18446744073709551615", false, "", true, false, nullptr,
         nullptr},
        {"18446744073709551616", "", "", false, "", true, false,
         "Overflow Detected. Value exceeds the allowed value for a QWORD", "NumericMax"},
        {"", "4294967296", "", false, "", false, false,
         "Overflow Detected. Value exceeds the allowed value for a DWORD", "NumericMin"},
        // Hex shown: the default's value is 255, not the digits "000000FF".
        {"200", "", "FF", false, "", false, true, "The value for MAXIMUM is less than the value for DEFAULT",
         "NumericMax"},
        {"", "300", "FF", false, "", false, true, "The value for DEFAULT is less than the value for MINIMUM",
         "NumericDefault"},
        {"255", "255", "FF", false, "", false, true, nullptr, nullptr},
    };
    auto& ui = testworld::Ui();
    WorkNumericParts.resize(2);
    for (const Checked& c : cases) {
        WorkNumericParts[1] = NumericPart{};
        WorkNumericParts[1].Key = QStringLiteral("K");
        // A marker that no case types in: still finding it after a refused OK proves that nothing
        // was written to the part.
        WorkNumericParts[1].Default = QStringLiteral("untouched");
        EditPartIndex = 1;
        // Reset for each case, since an accepted OK leaves 0 behind and the next refusal would
        // then look like a success.
        CancelFlag = VbTrue;
        ZEditNumeric editor(nullptr);
        // The keyboard focus belongs to the active window, so the editor must really be on screen
        // for the focus checks below.
        ShowActive(&editor);
        editor.IsQword->setChecked(c.qword);
        editor.NumericMax->setText(c.max);
        editor.NumericMin->setText(c.min);
        // Hex goes on before the default is typed, because ticking it converts what the box
        // already holds. "FF" set afterwards is taken as hexadecimal digits, worth 255.
        if (c.hex) editor.HexDisp->setChecked(true);
        editor.NumericDefault->setText(c.def);
        editor.NumericSpinner->setChecked(c.spinner);
        editor.NumericSpinAmount->setText(c.spin);
        if (c.message) ui.AnswerMsgBox(vbOK, QString::fromLatin1(c.message));
        editor.OkCmd->click();
        const std::string at = c.max.toStdString() + "/" + c.min.toStdString() + "/" + c.def.toStdString();
        if (c.message) {
            EXPECT_EQ(CancelFlag, VbTrue) << at;
            EXPECT_TRUE(editor.isVisible()) << at;
            // ASSERT rather than EXPECT: the next line dereferences Focus(), so a null must end
            // the test here.
            ASSERT_NE(Focus(), nullptr) << at;
            EXPECT_EQ(Focus()->objectName(), QString::fromLatin1(c.focus)) << at;
            EXPECT_EQ(WorkNumericParts[1].Default, QStringLiteral("untouched")) << at;
        } else {
            EXPECT_EQ(CancelFlag, 0) << at;
            EXPECT_EQ(WorkNumericParts[1].Max, c.max) << at;
            EXPECT_EQ(WorkNumericParts[1].Min, c.min) << at;
            // Stored as decimal digits, with no blank before them.
            EXPECT_EQ(WorkNumericParts[1].Default, c.hex ? QStringLiteral("255") : c.def) << at;
            // An unticked step is stored as 0, whatever the amount box says.
            EXPECT_EQ(WorkNumericParts[1].Spin, c.spinner ? c.spin.toInt() : 0) << at;
            EXPECT_EQ(WorkNumericParts[1].LongDecimal, c.qword) << at;
        }
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(NumericTest, TheKeyBecomesThePolicysKeyEvenWhenACheckFails) {
    // Emptied first, so the key found at the end can only have come from this editor.
    DefaultRegKey.clear();
    ZEditNumeric editor(nullptr);
    editor.RegKey->setText(QStringLiteral("Software\\N"));
    editor.NumericMax->setText(QStringLiteral("1"));
    editor.NumericMin->setText(QStringLiteral("2"));
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("The value for MAXIMUM is less than the value for MINIMUM"));
    editor.OkCmd->click();
    // The maximum 1 is below the minimum 2, so OK is refused, yet the key has already been handed
    // over to DefaultRegKey.
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(DefaultRegKey, QStringLiteral("Software\\N"));
}

TEST_F(NumericTest, TheSpinStepShowsAndIsStoredOnlyWhileTicked) {
    WorkNumericParts.resize(3);
    // The part has no separate field for the tick: a Spin of 0 opens unticked with the amount
    // hidden, and 5 opens ticked and showing.
    WorkNumericParts[1].Spin = 0;
    WorkNumericParts[2].Spin = 5;
    EditPartIndex = 1;
    {
        ZEditNumeric editor(nullptr);
        EXPECT_FALSE(editor.NumericSpinner->isChecked());
        EXPECT_TRUE(editor.NumericSpinAmount->isHidden());
        EXPECT_TRUE(editor.Label4->isHidden());
        editor.NumericSpinner->setChecked(true);
        EXPECT_FALSE(editor.NumericSpinAmount->isHidden());
        // The 9 is still typed in before the tick goes, so the 0 stored below shows that the tick
        // decides, not the text.
        editor.NumericSpinAmount->setText(QStringLiteral("9"));
        editor.NumericSpinner->setChecked(false);
        EXPECT_TRUE(editor.NumericSpinAmount->isHidden());
        editor.OkCmd->click();
        EXPECT_EQ(WorkNumericParts[1].Spin, 0);
    }
    EditPartIndex = 2;
    ZEditNumeric editor(nullptr);
    EXPECT_TRUE(editor.NumericSpinner->isChecked());
    EXPECT_FALSE(editor.NumericSpinAmount->isHidden());
    EXPECT_EQ(editor.NumericSpinAmount->text(), QStringLiteral("5"));
}

TEST_F(NumericTest, HexShowsTheDefaultInEightOrSixteenDigitsAndGivesBackTheDecimal) {
    auto& ui = testworld::Ui();
    ZEditNumeric editor(nullptr);
    editor.NumericDefault->setText(QStringLiteral("255"));
    editor.HexDisp->setChecked(true);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("000000FF"));
    editor.HexDisp->setChecked(false);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("255"));
    editor.NumericDefault->setText(QStringLiteral("4294967296"));
    // The width is read when Hex is ticked, so QWORD has to come first. 4294967296 is 2^32, a 1
    // followed by eight hexadecimal zeros, padded to sixteen digits.
    editor.IsQword->setChecked(true);
    editor.HexDisp->setChecked(true);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("0000000100000000"));
    editor.HexDisp->setChecked(false);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("4294967296"));
    // Unticking QWORD leaves the decimal text as it is. The value is checked against the narrower
    // range only when Hex is ticked again, which raises the message and shows zero in eight
    // digits.
    editor.IsQword->setChecked(false);
    ui.AnswerMsgBox(vbOK, QStringLiteral("Overflow Detected. Value exceeds the allowed value for a DWORD"));
    editor.HexDisp->setChecked(true);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("00000000"));
    EXPECT_TRUE(ui.AllAnswered());
    // No default stays none through the display, and is stored empty.
    editor.HexDisp->setChecked(false);
    // Clears the zero left by the overflow. An empty box must not turn into "00000000", or a
    // policy without a default would gain one.
    editor.NumericDefault->clear();
    editor.HexDisp->setChecked(true);
    EXPECT_EQ(editor.NumericDefault->text(), QString());
    editor.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(WorkNumericParts[0].Default, QString());
}

TEST_F(NumericTest, DigitBoxesDropEverythingButDigitsTypedOrPasted) {
    ZEditNumeric editor(nullptr);
    ShowActive(&editor);
    testworld::Ui().SetLenientMsgBoxes(true);
    for (QLineEdit* box : {editor.NumericMax, editor.NumericMin, editor.NumericDefault}) {
        box->setFocus();
        // Sent key by key to the focused box: "a", "-", "." and "x" are dropped, so neither a sign
        // nor a decimal point gets in.
        QTest::keyClicks(box, QStringLiteral("1a-2.x3"));
        EXPECT_EQ(box->text(), QStringLiteral("123")) << box->objectName().toStdString();
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("12"));
        box->clear();
        // What a paste does to the box: the user's edit, then the filter.
        box->insert(QStringLiteral("x9y8"));
        // The whole text is filtered again, not just the last key, so "x9y8" loses both letters
        // and keeps its digits in order.
        Q_EMIT box->textEdited(box->text());
        EXPECT_EQ(box->text(), QStringLiteral("98"));
    }
    // While Hex is ticked the default takes "A" to "F", as capitals, and no Backspace.
    editor.NumericDefault->clear();
    editor.HexDisp->setChecked(true);
    editor.NumericDefault->clear();
    QTest::keyClicks(editor.NumericDefault, QStringLiteral("1fg"));
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("1F"));
    QTest::keyClick(editor.NumericDefault, Qt::Key_Backspace);
    EXPECT_EQ(editor.NumericDefault->text(), QStringLiteral("1F"));
}

TEST_F(NumericTest, BrowseTakesNumbersAndTheirWidthAndRefusesOtherKinds) {
    struct Case {
        qint32 type;
        bool qwordBefore;
        QString defaultAfter;
        bool qwordAfter;
        bool warns;
    };
    // Only the default and the QWORD tick depend on the type. A number brings its data and sets
    // the width, a string keeps the 5 and asks first, and a browse without a value keeps both with
    // no message. The value name is taken in all four cases.
    const Case cases[] = {
        {TypeNumeric, true, QStringLiteral("77"), false, false},
        {TypeQword, false, QStringLiteral("77"), true, false},
        {TypeString, false, QStringLiteral("5"), false, true},
        {RegBrowseNoValue, true, QStringLiteral("5"), true, false},
    };
    auto& ui = testworld::Ui();
    for (const Case& c : cases) {
        BrowseAnswers(QStringLiteral("Software\\N"), QStringLiteral("Count"), c.type, QStringLiteral("77"));
        ZEditNumeric editor(nullptr);
        editor.NumericDefault->setText(QStringLiteral("5"));
        // For the two numeric types, this starts as the opposite of the expected result, so the
        // tick has to change for the case to pass.
        editor.IsQword->setChecked(c.qwordBefore);
        if (c.warns)
            ui.AnswerMsgBox(vbOK, QStringLiteral("You have selected a registry entry which is not numeric.\rAre you "
                                                 "sure you wish to use it?"));
        editor.Command1->click();
        EXPECT_EQ(editor.RegKeyValueName->text(), QStringLiteral("Count"));
        EXPECT_EQ(editor.NumericDefault->text(), c.defaultAfter) << c.type;
        EXPECT_EQ(editor.IsQword->isChecked(), c.qwordAfter) << c.type;
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(NumericTest, WithoutQwordSupportTheBoxIsHiddenAndTheFlagStoredFalse) {
    // Undoes the fixture's setting before the editor is built. QwordMultiLineSupport stays true,
    // so this flag alone is enough to hide the box.
    ADMXEditing = false;
    WorkNumericParts.resize(2);
    WorkNumericParts[1].LongDecimal = true;
    WorkNumericParts[1].Key = QStringLiteral("K");
    WorkNumericParts[1].TxtConvert = true;
    WorkNumericParts[1].Required = true;
    EditPartIndex = 1;
    ZEditNumeric editor(nullptr);
    EXPECT_TRUE(editor.IsQword->isHidden());
    EXPECT_TRUE(editor.NumericTXTConvert->isChecked() && editor.NumericRequired->isChecked());
    // Saving without touching anything still changes the part: LongDecimal goes in as true and
    // comes out false, while TxtConvert and Required survive the round trip.
    editor.OkCmd->click();
    EXPECT_FALSE(WorkNumericParts[1].LongDecimal);
    EXPECT_TRUE(WorkNumericParts[1].TxtConvert && WorkNumericParts[1].Required);
}
}  // namespace

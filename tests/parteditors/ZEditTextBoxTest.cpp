// The text box part editor: the maximum length as stored and refused, the
// multi-line box by template kind, Browse by the kind of value chosen, and
// every field written and read back.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditTextBox.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
using namespace parttest;

// The suite drives the editor through globals: WorkEditTextParts holds the records, EditPartIndex
// picks the one the constructor loads and OK writes, and CancelFlag tells the outcome, 0 after an
// accepted OK and VbTrue after a refused one. A test that starts from a given record must set
// these before it builds the editor.
class TextBoxTest : public PartEditorTest {};

TEST_F(TextBoxTest, TheMaximumLengthIsItsLeadingNumberAndMustFitTheField) {
    struct Case {
        QString typed;
        bool accepted;
        // Compared only for accepted rows; a refused row must leave the record's earlier value
        // standing.
        qint32 stored;
        QString reopened;
    };
    // A half is rounded to the even neighbour: 2.5 is stored as 2 but 3.5 as 4. Leading blanks are
    // skipped and "12abc" counts as 12. The rows 32767 and 32768 sit on either side of the upper
    // limit, and the 23-digit number must be refused, not wrapped into the range.
    const Case cases[] = {
        {QString(), true, 0, QString()},
        {QStringLiteral("0"), true, 0, QString()},
        {QStringLiteral("12abc"), true, 12, QStringLiteral("12")},
        {QStringLiteral(" 2.5"), true, 2, QStringLiteral("2")},
        {QStringLiteral("3.5"), true, 4, QStringLiteral("4")},
        {QStringLiteral("32767"), true, 32767, QStringLiteral("32767")},
        {QStringLiteral("32768"), false, 0, QString()},
        {QStringLiteral("-5"), false, 0, QString()},
        {QStringLiteral("99999999999999999999999"), false, 0, QString()},
    };
    auto& ui = testworld::Ui();
    WorkEditTextParts.resize(2);
    for (const Case& c : cases) {
        WorkEditTextParts[1] = EditTextPart{};
        // None of the rows stores 7, so the value shows both faults: a refused OK that wrote, and
        // an accepted OK that did not.
        WorkEditTextParts[1].MaxLen = 7;
        EditPartIndex = 1;
        CancelFlag = VbTrue;
        {
            ZEditTextBox editor(nullptr);
            ShowActive(&editor);
            editor.EditTextMaxLen->setText(c.typed);
            // The answer has to be in place before the click, because the message comes up while
            // OK is still being handled.
            if (!c.accepted)
                ui.AnswerMsgBox(vbOK, QStringLiteral("The Maximum Length must be a number from 0 to 32767"));
            editor.OkCmd->click();
            EXPECT_EQ(CancelFlag, c.accepted ? 0 : VbTrue) << c.typed.toStdString();
            if (!c.accepted) {
                EXPECT_TRUE(editor.isVisible());
                EXPECT_EQ(Focus(), editor.EditTextMaxLen);
                EXPECT_EQ(WorkEditTextParts[1].MaxLen, 7);
                // Leaves the block, which destroys this editor, and skips the reopening below: a
                // refused row has no stored value to show.
                continue;
            }
            EXPECT_EQ(WorkEditTextParts[1].MaxLen, c.stored) << c.typed.toStdString();
        }
        // The index still points to the saved record, so a second editor shows what a user would
        // see on return. A stored 0 comes back as an empty field, not as "0".
        ZEditTextBox reopened(nullptr);
        EXPECT_EQ(reopened.EditTextMaxLen->text(), c.reopened);
    }
    // Fails if an expected refusal was never shown, which the checks on the flag alone would not
    // tell apart from a silent refusal.
    EXPECT_TRUE(ui.AllAnswered());
}

// A template may hold a longer maximum than a user may type: it stays as read
// through an OK that leaves it alone, while a typed one above 32767 is refused.
TEST_F(TextBoxTest, AReadMaximumAboveTheTypedRangeStaysAsReadUntilChanged) {
    struct Case {
        QString typed;  // empty: left as the editor shows it
        bool accepted;
        qint32 stored;
    };
    // 40000 is smaller than the 1000000 already stored and is refused all the same. What lets the
    // large value through is that the text was left alone, not how it compares with the old
    // maximum.
    const Case cases[] = {
        {QString(), true, 1000000},
        {QStringLiteral("40000"), false, 1000000},
        {QStringLiteral("100"), true, 100},
    };
    auto& ui = testworld::Ui();
    WorkEditTextParts.resize(2);
    for (const Case& c : cases) {
        WorkEditTextParts[1] = EditTextPart{};
        WorkEditTextParts[1].Key = QStringLiteral("K");
        WorkEditTextParts[1].MaxLen = 1000000;
        EditPartIndex = 1;
        CancelFlag = VbTrue;
        ZEditTextBox editor(nullptr);
        ShowActive(&editor);
        EXPECT_EQ(editor.EditTextMaxLen->text(), QStringLiteral("1000000"));
        if (!c.typed.isEmpty()) editor.EditTextMaxLen->setText(c.typed);
        if (!c.accepted) ui.AnswerMsgBox(vbOK, QStringLiteral("The Maximum Length must be a number from 0 to 32767"));
        editor.OkCmd->click();
        EXPECT_EQ(CancelFlag, c.accepted ? 0 : VbTrue) << c.typed.toStdString();
        EXPECT_EQ(WorkEditTextParts[1].MaxLen, c.stored) << c.typed.toStdString();
    }
    EXPECT_TRUE(ui.AllAnswered());
}

// A default the box could never hold is refused with the lengths the
// maximum may take; no maximum (0 or empty) takes a default of any length.
TEST_F(TextBoxTest, ADefaultLongerThanTheMaximumLengthIsRefusedWithTheRange) {
    struct Case {
        qsizetype defaultLength;
        QString typed;
        QString refusal;  // empty: accepted
    };
    // The range in the refusal starts at the default's own length: 6 characters against a maximum
    // of 5 gives "from 6 to 32767". With 40000 characters no maximum up to 32767 could hold the
    // default, so only 0 is offered. "0.4" rounds to 0, which means no maximum, so a default of
    // one character passes.
    const Case cases[] = {
        {5, QStringLiteral("5"), QString()},
        {6, QStringLiteral("5"),
         QStringLiteral("The Maximum Length must be 0 or a number from 6 to 32767: the Default is 6 characters long")},
        {1, QStringLiteral("0.4"), QString()},
        {300, QString(), QString()},
        {300, QStringLiteral("0"), QString()},
        {32767, QStringLiteral("32767"), QString()},
        {40000, QStringLiteral("100"),
         QStringLiteral("The Maximum Length must be 0: the Default is 40000 characters long")},
    };
    auto& ui = testworld::Ui();
    WorkEditTextParts.resize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultLength);
        WorkEditTextParts[1] = EditTextPart{};
        WorkEditTextParts[1].Key = QStringLiteral("K");
        // A refused OK must write nothing at all. The typed default is a different text, so
        // finding "old" afterwards proves that the check ran before the default was stored.
        WorkEditTextParts[1].Default = QStringLiteral("old");
        EditPartIndex = 1;
        CancelFlag = VbTrue;
        ZEditTextBox editor(nullptr);
        ShowActive(&editor);
        const QString text(c.defaultLength, QLatin1Char('d'));
        editor.Default->setText(text);
        editor.EditTextMaxLen->setText(c.typed);
        if (!c.refusal.isEmpty()) ui.AnswerMsgBox(vbOK, c.refusal);
        editor.OkCmd->click();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(CancelFlag, VbTrue);
            EXPECT_TRUE(editor.isVisible());
            // The focus goes to the maximum, although the default's length is just as much a cause
            // of the refusal.
            EXPECT_EQ(Focus(), editor.EditTextMaxLen);
            EXPECT_EQ(WorkEditTextParts[1].Default, QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(CancelFlag, 0);
        EXPECT_EQ(WorkEditTextParts[1].Default, text);
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(TextBoxTest, EveryFieldIsWrittenAndReadBack) {
    WorkEditTextParts.resize(2);
    // No control is given a value for RefId below, so it must come through OK untouched; an editor
    // that replaced the whole record would lose it.
    WorkEditTextParts[1].RefId = QStringLiteral("id7");
    EditPartIndex = 1;
    // Both flags must stand before the constructor runs, since it decides there whether the
    // multi-line box is offered.
    ADMXEditing = true;
    QwordMultiLineSupport = true;
    {
        ZEditTextBox editor(nullptr);
        // The editor is never shown in this test, so isVisible() would be false either way;
        // isHidden() asks about the box itself.
        EXPECT_FALSE(editor.MultiString->isHidden());
        editor.Title->setText(QStringLiteral("Server name"));
        editor.RegKey->setText(QStringLiteral("Software\\A"));
        editor.RegKeyValueName->setText(QStringLiteral("Server"));
        editor.Default->setText(QStringLiteral("srv1"));
        editor.EditTextMaxLen->setText(QStringLiteral("40"));
        editor.EditTextRequired->setChecked(true);
        editor.EditTextExpandableText->setChecked(true);
        editor.MultiString->setChecked(true);
        editor.Clientext->setEditText(kGuid);
        editor.OkCmd->click();
    }
    const EditTextPart& r = WorkEditTextParts[1];
    EXPECT_EQ(r.Text, QStringLiteral("Server name"));
    // OK puts the title in two places, the record's Text and the global EditPartTitle.
    EXPECT_EQ(EditPartTitle, QStringLiteral("Server name"));
    EXPECT_EQ(r.Key, QStringLiteral("Software\\A"));
    EXPECT_EQ(r.ValueName, QStringLiteral("Server"));
    EXPECT_EQ(r.Default, QStringLiteral("srv1"));
    EXPECT_EQ(r.MaxLen, 40);
    EXPECT_TRUE(r.Required && r.ExpandableText && r.MultiLine);
    EXPECT_EQ(r.ClientExt, kGuid);
    EXPECT_EQ(r.RefId, QStringLiteral("id7"));
    ZEditTextBox again(nullptr);
    EXPECT_EQ(again.Title->text(), r.Text);
    EXPECT_EQ(again.RegKeyValueName->text(), r.ValueName);
    EXPECT_EQ(again.Default->text(), r.Default);
    EXPECT_TRUE(again.EditTextRequired->isChecked() && again.EditTextExpandableText->isChecked() &&
                again.MultiString->isChecked());
}

TEST_F(TextBoxTest, WithoutMultiStringSupportTheBoxIsHiddenAndTheFlagStoredFalse) {
    // Each pair turns on just one of the two flags. Together with the previous test, where both
    // are on, this shows that neither is enough alone.
    for (auto [admx, support] : {std::pair{false, true}, std::pair{true, false}}) {
        ADMXEditing = admx;
        QwordMultiLineSupport = support;
        WorkEditTextParts.resize(2);
        // Starts as true so that the false found later must have been written by OK. It has to be
        // set again in the second round, because the first round's OK cleared it.
        WorkEditTextParts[1].MultiLine = true;
        WorkEditTextParts[1].Key = QStringLiteral("K");
        EditPartIndex = 1;
        ZEditTextBox editor(nullptr);
        EXPECT_TRUE(editor.MultiString->isHidden());
        editor.OkCmd->click();
        EXPECT_FALSE(WorkEditTextParts[1].MultiLine);
    }
}

TEST_F(TextBoxTest, BrowseTakesTheDefaultByTheKindOfValueChosen) {
    struct Case {
        qint32 type;
        bool warns;
        bool expandableBefore;
        bool expandableAfter;
        QString defaultAfter;
    };
    // Where Browse is to change the tick, the row starts from the opposite state: a TypeString
    // value ticks it and a TypeMulti value clears it. In the two warning rows the tick stays as it
    // was, once ticked and once not, yet the data is still taken as the default.
    const Case cases[] = {
        {TypeString, false, false, true, QStringLiteral("data")},
        {TypeMulti, false, true, false, QStringLiteral("data")},
        {TypeNumeric, true, true, true, QStringLiteral("data")},
        {RegBrowseExpandable, true, false, false, QStringLiteral("data")},
        // A key without values: only its key and value name.
        {RegBrowseNoValue, false, true, true, QStringLiteral("before")},
    };
    auto& ui = testworld::Ui();
    for (const Case& c : cases) {
        BrowseAnswers(QStringLiteral("Software\\B"), QStringLiteral("V"), c.type, QStringLiteral("data"));
        ZEditTextBox editor(nullptr);
        editor.Default->setText(QStringLiteral("before"));
        editor.EditTextExpandableText->setChecked(c.expandableBefore);
        if (c.warns)
            ui.AnswerMsgBox(vbOK, QStringLiteral("Warning**\rYou have loaded a keyvalue which is not a string value"));
        // Command1 is the Browse button; its click picks up the answer prepared by BrowseAnswers,
        // so that call must come first.
        editor.Command1->click();
        EXPECT_EQ(editor.RegKey->text(), QStringLiteral("Software\\B"));
        EXPECT_EQ(editor.RegKeyValueName->text(), QStringLiteral("V"));
        EXPECT_EQ(editor.Default->text(), c.defaultAfter) << c.type;
        EXPECT_EQ(editor.EditTextExpandableText->isChecked(), c.expandableAfter) << c.type;
    }
    EXPECT_TRUE(ui.AllAnswered());
}
TEST_F(TextBoxTest, AOneMegabyteDefaultAndLabelOpenAndSaveWhole) {
    const QString big(1 << 20, QLatin1Char('x'));
    WorkEditTextParts.resize(2);
    WorkEditTextParts[1].Key = QStringLiteral("K");
    // The tail "end" differs from the filler, so a text cut short or put together wrongly would
    // not compare equal.
    WorkEditTextParts[1].Default = big + QStringLiteral("end");
    WorkEditTextParts[1].Text = big;
    EditPartIndex = 1;
    ZEditTextBox editor(nullptr);
    // A QLineEdit holds 32767 characters unless told otherwise, so the full 1048579 appear only if
    // the editor raised that limit before loading the record.
    EXPECT_EQ(editor.Default->text().size(), big.size() + 3);
    editor.OkCmd->click();
    EXPECT_EQ(WorkEditTextParts[1].Default, big + QStringLiteral("end"));
    EXPECT_EQ(WorkEditTextParts[1].Text, big);
    EXPECT_EQ(EditPartTitle, big);
}
}  // namespace

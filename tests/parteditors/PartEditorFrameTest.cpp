// The frame every part editor shares, seen through the text box editor: the
// key prefilled from the policy's key and taken back by OK, the refused empty
// key, the leading backslash, the client extension's name, Browse and the
// flag it leaves, the close box as Cancel, wizard mode.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditCheckBox.h"
#include "parteditors/ZEditCombo.h"
#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "parteditors/ZEditList.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditText.h"
#include "parteditors/ZEditTextBox.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <memory>

namespace {
using namespace parttest;

// Most of these tests build a ZEditTextBox directly, click its buttons and read the result from
// globals. EditPartIndex picks the record: 0 stands for a new part, which OK stores in slot 0 of
// the working array, and a higher number opens that existing record. It must be set before the
// editor is built, because the constructor fills the fields. CancelFlag tells the caller how the
// editor ended, and DefaultRegKey passes the key from one editor to the next.
class FrameTest : public PartEditorTest {};

TEST_F(FrameTest, AnEmptyKeyIsRefusedUntilTypedAndThenBecomesThePolicysKey) {
    DefaultRegKey.clear();
    auto& ui = testworld::Ui();
    {
        ZEditTextBox editor(nullptr);
        // The focus can be read only in an active window, and the refusal below is expected to put
        // it in the key box.
        ShowActive(&editor);
        EXPECT_EQ(editor.RegKey->text(), QString());
        // Blanks alone are no key.
        editor.RegKey->setText(QStringLiteral("   "));
        // Queued before the click, since the message box appears while OK is being handled.
        ui.AnswerMsgBox(vbOK, QStringLiteral("You must define a registry Key"));
        editor.OkCmd->click();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(Focus(), editor.RegKey);
        // A refusal leaves everything as it was: the flag still says cancelled, and neither the
        // policy's key nor the record has been written.
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_TRUE(DefaultRegKey.isEmpty());
        EXPECT_EQ(WorkEditTextParts[0].Key, QString());
        editor.RegKey->setText(QStringLiteral("  Software\\Typed  "));
        editor.OkCmd->click();
        EXPECT_EQ(CancelFlag, 0);
        // The blanks at both ends are gone, in the record and in the policy's key alike.
        EXPECT_EQ(WorkEditTextParts[0].Key, QStringLiteral("Software\\Typed"));
    }
    EXPECT_EQ(DefaultRegKey, QStringLiteral("Software\\Typed"));
    ZEditTextBox next(nullptr);
    EXPECT_EQ(next.RegKey->text(), QStringLiteral("Software\\Typed"));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(FrameTest, AnExistingPartWithoutAKeyOpensWithThePolicysKeyAndStoresIt) {
    WorkEditTextParts.resize(2);
    // Only the text is set, so the record's key is empty and the editor has to fall back on
    // DefaultRegKey.
    WorkEditTextParts[1].Text = QStringLiteral("Name");
    EditPartIndex = 1;
    ZEditTextBox editor(nullptr);
    EXPECT_EQ(editor.RegKey->text(), DefaultRegKey);
    editor.OkCmd->click();
    EXPECT_EQ(WorkEditTextParts[1].Key, DefaultRegKey);
    EXPECT_EQ(EditPartTitle, QStringLiteral("Name"));
}

TEST_F(FrameTest, LeadingBackslashesGoOneMessageEach) {
    auto& ui = testworld::Ui();
    ZEditTextBox editor(nullptr);
    // The literal below holds two backslashes. Setting the text drops the first with a message,
    // and what remains still starts with one, so a second message follows; OK is not involved.
    ui.AnswerMsgBox(vbOK, QStringLiteral("Registry key cannot start with '\\':"))
        .AnswerMsgBox(vbOK, QStringLiteral("Registry key cannot start with '\\':"));
    editor.RegKey->setText(QStringLiteral("\\\\Software\\Policies"));
    EXPECT_EQ(editor.RegKey->text(), QStringLiteral("Software\\Policies"));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(FrameTest, TheClientExtensionShowsItsNameAndIsStoredAsTyped) {
    struct Case {
        QString typed, shown;
    };
    // The lower-case id still finds its name, so the lookup ignores case. An id outside the table
    // and an empty one show no name, yet all three are stored exactly as typed.
    for (const Case& c :
         {Case{kGuid.toLower(), QStringLiteral("(Registry Settings)")},
          Case{QStringLiteral("{00000000-0000-0000-0000-000000000000}"), QString()}, Case{QString(), QString()}}) {
        ZEditTextBox editor(nullptr);
        // SetUp adds two extensions after the table's unused slot 0, and the list offers just
        // those two.
        EXPECT_EQ(editor.Clientext->count(), 2);
        EXPECT_EQ(editor.Clientext->itemText(0), kGuid);
        editor.Clientext->setEditText(c.typed);
        EXPECT_EQ(editor.ClienttextExplain->text(), c.shown) << c.typed.toStdString();
        editor.OkCmd->click();
        EXPECT_EQ(WorkEditTextParts[0].ClientExt, c.typed);
    }
    // Choosing from the list shows the name too.
    ZEditTextBox editor(nullptr);
    // The list counts from 0, so 1 is the second extension. Here the name must follow from a
    // choice, not from typing.
    editor.Clientext->setCurrentIndex(1);
    EXPECT_EQ(editor.ClienttextExplain->text(), QStringLiteral("(Security)"));
    // An existing part opens with its extension's name shown.
    WorkEditTextParts.resize(2);
    WorkEditTextParts[1].ClientExt = kGuid;
    EditPartIndex = 1;
    // Nothing is typed or chosen here, so the name has to be looked up while the editor is being
    // built.
    ZEditTextBox existing(nullptr);
    EXPECT_EQ(existing.ClienttextExplain->text(), QStringLiteral("(Registry Settings)"));
}

TEST_F(FrameTest, CancelAndTheCloseBoxAfterABrowseStillAnswerCancel) {
    WorkEditTextParts.resize(2);
    WorkEditTextParts[1].Key = QStringLiteral("Software\\Old");
    EditPartIndex = 1;
    for (bool closeBox : {false, true}) {
        BrowseAnswers(QStringLiteral("Software\\Browsed"), QStringLiteral("Value"), TypeString, QStringLiteral("x"));
        ZEditTextBox editor(nullptr);
        editor.show();
        editor.Command1->click();
        // The browser started from the key in the editor, taken from the record.
        EXPECT_EQ(seededKey, QStringLiteral("Software\\Old"));
        EXPECT_EQ(CancelFlag, 0);  // the browser's answer
        EXPECT_EQ(editor.RegKey->text(), QStringLiteral("Software\\Browsed"));
        if (closeBox)
            editor.close();
        else
            editor.Cancel->click();
        // The accepted browse left 0 in the flag. If the ending did not set it back, the caller
        // would take the cancelled editor as accepted.
        EXPECT_EQ(CancelFlag, VbTrue);
        // The browsed key went only into the box; without OK the record keeps its own.
        EXPECT_EQ(WorkEditTextParts[1].Key, QStringLiteral("Software\\Old"));
    }
}

TEST_F(FrameTest, ACancelledBrowseChangesNothing) {
    BrowseCancels();
    ZEditTextBox editor(nullptr);
    editor.RegKeyValueName->setText(QStringLiteral("Kept"));
    editor.Command1->click();
    // Shows that the browser really opened; otherwise the unchanged fields below would prove
    // nothing.
    EXPECT_EQ(browses, 1);
    EXPECT_EQ(editor.RegKey->text(), DefaultRegKey);
    EXPECT_EQ(editor.RegKeyValueName->text(), QStringLiteral("Kept"));
    EXPECT_TRUE(editor.Default->text().isEmpty());
}

TEST_F(FrameTest, InWizardModeTheClientExtensionIsHiddenAndANewPartStoresNone) {
    WizardActive = true;
    ZEditTextBox box(nullptr);
    EXPECT_TRUE(box.Clientext->isHidden());
    EXPECT_TRUE(box.NumericLabel8->isHidden());
    EXPECT_TRUE(box.ClienttextExplain->isHidden());
    EXPECT_TRUE(box.EditTextExpandableText->isHidden());
    box.OkCmd->click();
    // EditPartIndex is 0, so the new part is in slot 0, and it gets no extension although the
    // control exists and is merely hidden.
    EXPECT_EQ(WorkEditTextParts[0].ClientExt, QString());
    EXPECT_FALSE(WorkEditTextParts[0].ExpandableText);
    // An existing part keeps what the hidden controls hold.
    WorkListBoxParts.resize(2);
    WorkListBoxParts[1].Key = QStringLiteral("K");
    // The user cannot see this value in wizard mode, so OK must write it back unchanged instead of
    // clearing it.
    WorkListBoxParts[1].ClientExt = kGuid;
    EditPartIndex = 1;
    ZEditList list(nullptr);
    EXPECT_TRUE(list.Clientext->isHidden());
    EXPECT_TRUE(list.ListBoxLabel8->isHidden());
    list.OkCmd->click();
    EXPECT_EQ(WorkListBoxParts[1].ClientExt, kGuid);
}

// A template's texts (a title, a key, a value name, a selection) can be
// longer than a line box takes by default; every editor's boxes take them
// whole, or OK would store a cut text.
TEST_F(FrameTest, EveryEditorsBoxesTakeATextOfAnyLength) {
    ADMXEditing = true;
    QwordMultiLineSupport = true;
    // The editors are held as QWidget pointers so that one loop serves every class; QWidget's
    // virtual destructor deletes each properly.
    std::vector<std::unique_ptr<QWidget>> editors;
    editors.push_back(std::make_unique<ZEditText>(nullptr));
    editors.push_back(std::make_unique<ZEditTextBox>(nullptr));
    editors.push_back(std::make_unique<ZEditNumeric>(nullptr));
    editors.push_back(std::make_unique<ZEditList>(nullptr));
    editors.push_back(std::make_unique<ZEditCombo>(nullptr));
    editors.push_back(std::make_unique<ZEditCheckBox>(nullptr));
    editors.push_back(std::make_unique<ZEditDropList>(nullptr));
    editors.push_back(std::make_unique<ZEditDropListMulti>(nullptr));
    // The value panel's number boxes hold at most a 64-bit number.
    const QStringList numberBoxes{QStringLiteral("NumericValue"), QStringLiteral("QwordValue"),
                                  QStringLiteral("HexBoxA"), QStringLiteral("HexBoxB")};
    for (const auto& editor : editors) {
        // findChildren searches all levels, so boxes inside nested panels are covered too.
        for (QLineEdit* box : editor->findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(box->parentWidget())) continue;  // a combo's own edit
            if (numberBoxes.contains(box->objectName())) continue;
            // QLineEdit stops at 32767 characters unless told otherwise, so a box whose limit was
            // never raised fails here.
            EXPECT_EQ(box->maxLength(), std::numeric_limits<int>::max())
                << editor->objectName().toStdString() << "." << box->objectName().toStdString();
        }
    }
}
}  // namespace

/*
 * Edits one record of WorkEditTextParts: the constructor loads it, Browse can replace the key,
 * value name and default from the registry, and OK checks the maximum length against the default
 * before writing. Nothing in the record changes until every check has passed. Some ticks are
 * hidden depending on the wizard and the template kind, yet OK reads them all the same.
 */
#include "parteditors/ZEditTextBox.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZEditTextBox::ZEditTextBox(QWidget* host)
    : KeyedPartEditor(host, QStringLiteral("ZEditTextBox"), QStringLiteral("TextBox Properties"), HelpContext, true) {
    Label4 = AddLabel(this, QStringLiteral("Label4"), QStringLiteral("Default:"), TwipsRect(120, 1410, 1950, 255));
    Default = AddBox(this, QStringLiteral("Default"), TwipsRect(2100, 1380, 5160, 315));
    Label5 =
        AddLabel(this, QStringLiteral("Label5"), QStringLiteral("Maximum Length:"), TwipsRect(120, 1830, 1950, 255));
    EditTextMaxLen = AddBox(this, QStringLiteral("EditTextMaxLen"), TwipsRect(2100, 1800, 1080, 315));
    EditTextRequired =
        AddTick(this, QStringLiteral("EditTextRequired"), QStringLiteral("Required"), TwipsRect(3300, 1830, 1500, 255));
    EditTextExpandableText = AddTick(this, QStringLiteral("EditTextExpandableText"), QStringLiteral("Expandable Text"),
                                     TwipsRect(2100, 2250, 2100, 255));
    MultiString =
        AddTick(this, QStringLiteral("MultiString"), QStringLiteral("Multi String"), TwipsRect(4320, 2250, 1800, 255));
    FinishLayout(2670, QStringLiteral("NumericLabel8"), NumericLabel8);

    // Load.
    const size_t i = size_t(EditPartIndex);
    // A copy, blank when the index is past the end, so that the MultiLine test further down can
    // read it without a bounds check.
    const EditTextPart record = i < WorkEditTextParts.size() ? WorkEditTextParts[i] : EditTextPart{};
    if (EditPartIndex != 0) {
        Title->setText(record.Text);
        RegKey->setText(record.Key);
        RegKeyValueName->setText(record.ValueName);
        Default->setText(record.Default);
        // 0 means no maximum and is shown as an empty box.
        if (record.MaxLen != 0) EditTextMaxLen->setText(QString::number(record.MaxLen));
        EditTextRequired->setChecked(record.Required);
        EditTextExpandableText->setChecked(record.ExpandableText);
        Clientext->setEditText(record.ClientExt);
    }
    PrefillKey(RegKey);
    PlaceBesideHost();
    // The tick is hidden only after it was loaded, so OK writes the record's flag back even though
    // the user cannot see it.
    if (WizardActive) EditTextExpandableText->hide();
    if (QwordMultiLineSupport && ADMXEditing) {
        MultiString->setChecked(record.MultiLine);
    } else {
        MultiString->hide();
    }
    KeepFormOnScreen(this);
}

void ZEditTextBox::Command1_Click() {
    if (!BrowseForKey(RegKey, RegKeyValueName)) return;
    // A key without values hands over no data: only the key and value name are taken.
    if (RegBrowseType == RegBrowseNoValue) return;
    if (RegBrowseType == TypeString) {
        EditTextExpandableText->setChecked(true);
    } else if (RegBrowseType == TypeMulti) {
        EditTextExpandableText->setChecked(false);
    } else {
        MsgBox(
            QStringLiteral("Warning**") + Cr + QStringLiteral("You have loaded a keyvalue which is not a string value"),
            vbOKOnly);
    }
    // Also reached after the warning: data of another type still replaces the default.
    Default->setText(RegBrowseData);
}

void ZEditTextBox::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    if (i >= WorkEditTextParts.size()) return;
    if (!RefuseEmptyKey(RegKey)) return;
    qint32 maxLen = 0;
    // The record's present maximum is passed along with the typed text; maxLen receives the number
    // to store.
    if (!StoredMaxLength(EditTextMaxLen->text(), maxLen, WorkEditTextParts[i].MaxLen))
        return void(Refuse(QStringLiteral("The Maximum Length must be a number from 0 to 32767"), EditTextMaxLen));
    // The box takes no more than the maximum: a longer default could never
    // be shown or kept as it is.
    const qsizetype defaultLength = Default->text().size();
    // A maximum of 0 skips this check, and a default exactly as long as the maximum passes. With a
    // default of 12 characters and a maximum of 10, the message asks for 0 or a number from 12 to
    // 32767.
    if (maxLen > 0 && defaultLength > maxLen) {
        // A default longer than 32767 characters fits no maximum that can be entered, so 0 is the
        // only choice left to offer.
        const QString range = defaultLength <= 32767 ? QStringLiteral("0 or a number from") +
                                                           Str(qint64(defaultLength)) + QStringLiteral(" to 32767")
                                                     : QStringLiteral("0");
        return void(Refuse(QStringLiteral("The Maximum Length must be ") + range + QStringLiteral(": the Default is") +
                               Str(qint64(defaultLength)) + QStringLiteral(" characters long"),
                           EditTextMaxLen));
    }
    // Runs after the length checks, so a refused maximum does not touch the default key; in the
    // numeric editor this call comes before the number checks.
    TakeDefaultKey(RegKey->text());
    EditPartTitle = Title->text();
    EditTextPart& r = WorkEditTextParts[i];
    r.Text = Title->text();
    r.Key = RegKey->text();
    r.ValueName = RegKeyValueName->text();
    r.Default = Default->text();
    r.MaxLen = maxLen;
    r.Required = EditTextRequired->isChecked();
    r.MultiLine = MultiString->isChecked();
    r.ExpandableText = EditTextExpandableText->isChecked();
    r.ClientExt = Clientext->currentText();
    FinishOk();
}

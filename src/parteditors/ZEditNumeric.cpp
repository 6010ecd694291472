/*
 * Edits one record of WorkNumericParts: the constructor loads it into the boxes, and OK checks the
 * numbers and writes it back. The numbers stay text throughout and are parsed only for the checks,
 * apart from the spin step, which is stored as an integer. The Hex tick changes how the default is
 * shown, so code that reads that box has to allow for both forms. The QWORD tick sets the width
 * for the conversions and for the overflow limit.
 */
#include "parteditors/ZEditNumeric.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kDwordOverflow = QStringLiteral("Overflow Detected. Value exceeds the allowed value for a DWORD");
const QString kQwordOverflow = QStringLiteral("Overflow Detected. Value exceeds the allowed value for a QWORD");
}  // namespace

ZEditNumeric::ZEditNumeric(QWidget* host)
    : KeyedPartEditor(host, QStringLiteral("ZEditNumeric"), QStringLiteral("Numeric Properties"), HelpContext, true) {
    Label5 = AddLabel(this, QStringLiteral("Label5"), QStringLiteral("Default:"), TwipsRect(120, 1410, 1950, 255));
    NumericDefault = AddBox(this, QStringLiteral("NumericDefault"), TwipsRect(2100, 1380, 3000, 315));
    HexDisp = AddTick(this, QStringLiteral("HexDisp"), QStringLiteral("Hex"), TwipsRect(5160, 1410, 900, 255));
    IsQword = AddTick(this, QStringLiteral("IsQword"), QStringLiteral("QWORD"), TwipsRect(6120, 1410, 1140, 255));
    Label6 = AddLabel(this, QStringLiteral("Label6"), QStringLiteral("Maximum:"), TwipsRect(120, 1830, 1950, 255));
    NumericMax = AddBox(this, QStringLiteral("NumericMax"), TwipsRect(2100, 1800, 3000, 315));
    Label7 = AddLabel(this, QStringLiteral("Label7"), QStringLiteral("Minimum:"), TwipsRect(120, 2250, 1950, 255));
    NumericMin = AddBox(this, QStringLiteral("NumericMin"), TwipsRect(2100, 2220, 3000, 315));
    NumericSpinner = AddTick(this, QStringLiteral("NumericSpinner"), QStringLiteral("Show Spinner"),
                             TwipsRect(2100, 2670, 1800, 255));
    Label4 = AddLabel(this, QStringLiteral("Label4"), QStringLiteral("Amount"), TwipsRect(3900, 2670, 900, 255));
    NumericSpinAmount = AddBox(this, QStringLiteral("NumericSpinAmount"), TwipsRect(4860, 2640, 1500, 315));
    NumericRequired =
        AddTick(this, QStringLiteral("NumericRequired"), QStringLiteral("Required"), TwipsRect(2100, 3090, 1800, 255));
    NumericTXTConvert = AddTick(this, QStringLiteral("NumericTXTConvert"), QStringLiteral("Text Convert"),
                                TwipsRect(3900, 3090, 2100, 255));
    FinishLayout(3510, QStringLiteral("NumericLabel8"), NumericLabel8);
    Label4->hide();
    NumericSpinAmount->hide();

    FilterDigits(NumericSpinAmount);
    FilterDigits(NumericMax);
    FilterDigits(NumericMin);
    // The default is the one box that can show hexadecimal, so its filter is also given the Hex
    // tick.
    FilterDigits(NumericDefault, HexDisp);
    connect(HexDisp, &QCheckBox::toggled, this, &ZEditNumeric::HexDisp_Click);
    connect(NumericSpinner, &QCheckBox::toggled, this, &ZEditNumeric::NumericSpinner_Click);

    // Load.
    const size_t i = size_t(EditPartIndex);
    // An index past the end gives a blank record, so the reads below, including the one outside
    // the index test, need no bounds check of their own.
    const NumericPart record = i < WorkNumericParts.size() ? WorkNumericParts[i] : NumericPart{};
    if (EditPartIndex != 0) {
        Title->setText(record.Text);
        RegKey->setText(record.Key);
        RegKeyValueName->setText(record.ValueName);
        NumericDefault->setText(record.Default);
        NumericMax->setText(record.Max);
        NumericMin->setText(record.Min);
        Clientext->setEditText(record.ClientExt);
        NumericTXTConvert->setChecked(record.TxtConvert);
        NumericRequired->setChecked(record.Required);
        // A step of 0 means no spinner. Ticking the box runs NumericSpinner_Click, which reveals
        // the amount.
        if (record.Spin != 0) {
            NumericSpinner->setChecked(true);
            NumericSpinAmount->setText(QString::number(record.Spin));
        }
    }
    PrefillKey(RegKey);
    PlaceBesideHost();
    // Only an ADMX template with QWORD support loads the flag; otherwise the tick is hidden and
    // the record's value is not taken into it.
    if (QwordMultiLineSupport && ADMXEditing) {
        IsQword->setChecked(record.LongDecimal);
    } else {
        IsQword->hide();
    }
    KeepFormOnScreen(this);
}

int ZEditNumeric::QwordFlag() const { return IsQword->isChecked() ? VbTrue : 0; }

void ZEditNumeric::HexDisp_Click() {
    // No default stays no default: the display alone must not make it 0.
    if (NumericDefault->text().isEmpty()) return;
    ToggleHexDisplay(HexDisp, NumericDefault, QwordFlag());
}

void ZEditNumeric::NumericSpinner_Click() {
    const bool on = NumericSpinner->isChecked();
    Label4->setVisible(on);
    NumericSpinAmount->setVisible(on);
}

void ZEditNumeric::Command1_Click() {
    if (!BrowseForKey(RegKey, RegKeyValueName)) return;
    if (RegBrowseType == RegBrowseNoValue) return;
    if (RegBrowseType == TypeNumeric || RegBrowseType == TypeQword) {
        // Must come before the conversion below, because QwordFlag reads this tick to choose the
        // width.
        IsQword->setChecked(RegBrowseType == TypeQword);
        // The browser hands over decimal digits; a default shown in hexadecimal stays so.
        NumericDefault->setText(HexDisp->isChecked() ? DecimalToHex(RegBrowseData, QwordFlag()) : RegBrowseData);
        return;
    }
    // For any other type the default and the QWORD tick stay as they were.
    MsgBox(QStringLiteral("You have selected a registry entry which is not numeric.") + Cr +
               QStringLiteral("Are you sure you wish to use it?"),
           vbOKOnly);
}

// Checks width first, then the order of the bounds, then the spin step, and stops at the first
// refusal. It changes none of the boxes, so a refused entry can be corrected where it stands.
bool ZEditNumeric::NumbersAccepted() {
    const QString maxText = NumericMax->text();
    const QString minText = NumericMin->text();
    // The checks compare the default's value, also while it is shown in hexadecimal.
    const QString shown = NumericDefault->text();
    // With Hex ticked, a default shown as 100 is compared as 256, so a maximum of 200 refuses it.
    const QString defText = HexDisp->isChecked() && !shown.isEmpty() ? HexToDecimal(shown, QwordFlag()) : shown;
    const bool qword = IsQword->isChecked();
    // A DWORD ends at 4294967295, so 4294967296 is refused unless QWORD is ticked. For a QWORD the
    // limit is the largest magnitude the type can hold, so the comparison with it never fails and
    // an overflow shows only as a failed LeadingInteger.
    const quint64 limit = qword ? std::numeric_limits<quint64>::max() : 0xFFFFFFFFull;
    WholeNumber maxV, minV, defV, spinV;
    // A bound the value's width cannot hold is refused before it is compared.
    struct Read {
        const QString& text;
        WholeNumber& value;
        QLineEdit* box;
    };
    // Besides checking, the loop fills maxV, minV and defV through the references; the comparisons
    // below depend on that. The list order decides which box is reported when several overflow.
    for (const Read& r :
         {Read{maxText, maxV, NumericMax}, Read{minText, minV, NumericMin}, Read{defText, defV, NumericDefault}}) {
        if (!LeadingInteger(r.text, r.value) || (!r.value.Negative && r.value.Magnitude > limit))
            return Refuse(qword ? kQwordOverflow : kDwordOverflow, r.box);
    }
    // An empty box sets no bound and is left out of the comparisons. Equal values pass: minimum 5,
    // default 5 and maximum 5 are accepted.
    if (!maxText.isEmpty()) {
        if (!minText.isEmpty() && minV > maxV)
            return Refuse(QStringLiteral("The value for MAXIMUM is less than the value for MINIMUM"), NumericMax);
        if (!defText.isEmpty() && defV > maxV)
            return Refuse(QStringLiteral("The value for MAXIMUM is less than the value for DEFAULT"), NumericMax);
    }
    if (!defText.isEmpty() && !minText.isEmpty() && minV > defV)
        return Refuse(QStringLiteral("The value for DEFAULT is less than the value for MINIMUM"), NumericDefault);
    // The amount counts only while the spinner is ticked, so text left in the hidden box cannot
    // block OK.
    if (NumericSpinner->isChecked()) {
        const bool read = LeadingInteger(NumericSpinAmount->text(), spinV);
        if (read && (spinV.Negative || spinV.Magnitude < 1))
            return Refuse(QStringLiteral("The SPIN value must be at least 1"), NumericSpinner);
        // A number that could not be read gets the same message as one that is too large. The
        // limit is that of qint32, the type OK casts the amount to.
        if (!read || spinV.Magnitude > quint64(std::numeric_limits<qint32>::max()))
            return Refuse(QStringLiteral("The SPIN value must not exceed 2147483647"), NumericSpinAmount);
    }
    return true;
}

void ZEditNumeric::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    if (i >= WorkNumericParts.size()) return;
    if (!RefuseEmptyKey(RegKey)) return;
    // Set before the checks: a refused number leaves it set.
    TakeDefaultKey(RegKey->text());
    if (!NumbersAccepted()) return;
    EditPartTitle = Title->text();
    NumericPart& r = WorkNumericParts[i];
    r.Text = Title->text();
    r.Key = RegKey->text();
    r.ValueName = RegKeyValueName->text();
    // Unticking runs HexDisp_Click, which turns the box back to decimal before the next line
    // stores it: a default shown as FF is saved as 255. Reading the box first would save the
    // hexadecimal digits.
    if (HexDisp->isChecked()) HexDisp->setChecked(false);
    r.Default = NumericDefault->text();
    r.Max = NumericMax->text();
    r.Min = NumericMin->text();
    r.Required = NumericRequired->isChecked();
    r.TxtConvert = NumericTXTConvert->isChecked();
    r.LongDecimal = IsQword->isChecked();
    WholeNumber spin;
    // Stores 0 without a spinner, which the load reads back as unticked. The cast cannot overflow,
    // since NumbersAccepted has already limited the amount to 2147483647.
    r.Spin =
        NumericSpinner->isChecked() && LeadingInteger(NumericSpinAmount->text(), spin) ? qint32(spin.Magnitude) : 0;
    r.ClientExt = Clientext->currentText();
    FinishOk();
}

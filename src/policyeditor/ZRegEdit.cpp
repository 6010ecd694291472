/*
 * Edits one action-list row through two value panels, index 0 for the On state and 1 for Off.
 * ShowRegEdit puts the row, its list and the caller into globals that the constructor reads, so
 * they must be set before the dialog is built. SetOptions turns a kind name and value from the row
 * into a panel choice, and Retrievevalue takes the reverse path on Save. OkCmd_Click finishes its
 * checks before it touches the row, so a refused Save leaves the row unchanged and the window
 * open.
 */
#include "policyeditor/ZRegEdit.h"

#include "admx/ADMXTree.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "parteditors/DropListValues.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "policyeditor/RegEditChecks.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {
// The bool exists only so that the call runs during static initialisation.
const bool kRegisteredZRegEdit = KeepStartValues(RegEditItem, RegEditList, RegEditCaller, ZRegEdit::ShowUndefined);

constexpr int kPanelTop = 300;

}  // namespace

ZRegEdit::ZRegEdit(QWidget* parent) : ZCancelFlagDialog(parent, false) {
    setObjectName(QStringLiteral("ZRegEdit"));
    setWindowTitle(QStringLiteral("Edit Entry"));
    const bool both = QwordMultiLineSupport && ADMXEditing;
    Label1 = new QLabel(QStringLiteral("Registry Key:"), this);
    Label1->setGeometry(TwipsRect(120, 150, 1950, 255));
    RegKey = new QLineEdit(this);
    RegKey->setObjectName(QStringLiteral("RegKey"));
    RegKey->setGeometry(TwipsRect(2100, 120, 5400, 315));
    Label2 = new QLabel(QStringLiteral("Registry Value Name:"), this);
    Label2->setGeometry(TwipsRect(120, 570, 1950, 255));
    RegKeyValueName = new QLineEdit(this);
    RegKeyValueName->setObjectName(QStringLiteral("RegKeyValueName"));
    RegKeyValueName->setGeometry(TwipsRect(2100, 540, 4200, 315));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Browse"), TwipsRect(6420, 510, 1080, 375));

    int top = 1020;
    const QString captions[2] = {QStringLiteral("Enabled Value"), QStringLiteral("Disabled Value")};
    for (short i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(captions[i], this);
        SetControlArrayMember(frame, QStringLiteral("HeadCreateFrame"), i);
        HeadCreateFrame[size_t(i)] = frame;
        Panel[size_t(i)] = new ValuePanel(frame, i, ValuePanel::Design{});
        // ShowUndefined is read here, so changing it later does not affect a dialog already built.
        // The returned bottom sets both the frame's height and the next top: 2000 gives a first
        // frame 2180 high at 1020 and puts the second at 3320.
        const int bottom = Panel[size_t(i)]->LayOut(kPanelTop, both, ShowUndefined);
        frame->setGeometry(TwipsRect(120, top, 7380, bottom + 180));
        top += bottom + 180 + 120;
    }
    // The boxes' texts where the row fills none.
    for (short i = 0; i < 2; ++i) {
        ValuePanel* p = Panel[size_t(i)];
        // SetOptions overwrites only the box of the row's own kind, so these texts remain in the
        // boxes of the other kinds.
        p->StringValue->setText(i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        p->NumericValue->setText(i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        p->QwordValue->setText(QStringLiteral("1"));
        p->MultiLineValue->setPlainText(QStringLiteral("1"));
    }
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(1650, top, 4320, 555));
    OkCmd = MakeCommandButton(Frame1, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(0, 30, 1320, 495));
    Cancel =
        MakeCommandButton(Frame1, QStringLiteral("Cancel"), QStringLiteral("Cancel"), TwipsRect(1500, 30, 1320, 495));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(3000, 30, 1320, 495));
    resize(TwipsRect(0, 0, 7620, top + 675).size());

    connect(Command1, &QPushButton::clicked, this, &ZRegEdit::Command1_Click);
    // Connected before the key is filled in below, so a stored key with a leading backslash is
    // reported and shortened on load as well.
    connect(RegKey, &QLineEdit::textChanged, this, &ZRegEdit::RegKey_Change);
    connect(OkCmd, &QPushButton::clicked, this, &ZRegEdit::OkCmd_Click);
    connect(Cancel, &QPushButton::clicked, this, &ZRegEdit::Cancel_Click);
    connect(Helper, &QPushButton::clicked, this, &ZRegEdit::Helper_Click);

    // Load: beside the caller, filled from the row.
    if (RegEditCaller) move(RegEditCaller->pos() + QPoint(300 / TwipsPerPixel, 300 / TwipsPerPixel));
    // Must follow the move, since the offset from the caller can push the window past the screen
    // edge.
    KeepFormOnScreen(this);
    if (RegEditItem) {
        RegKey->setText(RegEditItem->text(0));
        RegKeyValueName->setText(RegEditItem->text(1));
    }
    // Only an empty box takes the default; a key from the row is kept.
    if (RegKey->text().isEmpty()) RegKey->setText(DefaultRegKey);
    SetOptions(0, RegEditItem ? RegEditItem->text(2) : QString(), RegEditItem ? RegEditItem->text(3) : QString());
    SetOptions(1, RegEditItem ? RegEditItem->text(4) : QString(), RegEditItem ? RegEditItem->text(5) : QString());
    // Comes after both SetOptions calls because they put the decimal texts in place.
    for (ValuePanel* p : Panel) p->FillHexFromDecimal();
}

void ZRegEdit::SetOptions(short Index, const QString& Action, const QString& Value) {
    ValuePanel* p = Panel[size_t(Index)];
    const short k = ValueTypeIndex(Action);
    switch (k) {
        case TypeDelete: p->Choose(TypeDelete); break;
        case TypeNumeric:
            p->Choose(TypeNumeric);
            p->NumericValue->setText(Value);
            break;
        case TypeQword:
            p->Choose(TypeQword);
            p->QwordValue->setText(Value);
            break;
        case TypeMulti:
            p->Choose(TypeMulti);
            p->MultiLineValue->setPlainText(MultiValueLines(Value));
            break;
        case TypeUndefined: p->Choose(TypeUndefined); break;
        // Takes plain strings and also every kind without a case above, so some choice is made
        // whatever the row holds.
        default:
            p->Choose(TypeString);
            p->StringValue->setText(Value);
            break;
    }
}

void ZRegEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowHelp(HelpContext, true);
}

// Removes one backslash per call. The setText fires textChanged and so re-enters this handler:
// "\\A" is reported, becomes "\A", is reported again and ends as "A", where the first test stops
// it.
void ZRegEdit::RegKey_Change() {
    if (!RegKey->text().startsWith(QLatin1Char('\\'))) return;
    MsgBox(QStringLiteral("Registry key cannot start with '\\':"), vbOKOnly);
    RegKey->setText(RegKey->text().mid(1));
}

void ZRegEdit::Command1_Click() {
    BrowseRegistryForKey(RegKey, RegKeyValueName);
    if (CancelFlag != 0) return;
    // A key without values hands over no value: the panels stay as they are.
    if (RegBrowseType == RegBrowseNoValue) return;
    // Both panels switch to the browsed kind, but only the On panel receives the data. The Off
    // panel keeps whatever text its box for that kind already held.
    ValuePanel* on = Panel[0];
    switch (RegBrowseType) {
        case TypeNumeric:
            for (ValuePanel* p : Panel) p->Choose(TypeNumeric);
            on->HexDisp->setChecked(false);
            on->NumericValue->setText(RegBrowseData);
            break;
        case TypeQword:
            for (ValuePanel* p : Panel) p->Choose(TypeQword);
            on->QwordHexDisp->setChecked(false);
            on->QwordValue->setText(RegBrowseData);
            break;
        case TypeMulti:
            for (ValuePanel* p : Panel) p->Choose(TypeMulti);
            on->MultiLineValue->setPlainText(MultiValueLines(RegBrowseData));
            break;
        default:
            // A plain string arrives here without a message. Any other kind is announced first,
            // and its data is then taken over as string text.
            if (RegBrowseType != TypeString)
                MsgBox(QStringLiteral("Unsupported Key type. Defaulting to String"), vbOKOnly);
            for (ValuePanel* p : Panel) p->Choose(TypeString);
            on->StringValue->setText(RegBrowseData);
            break;
    }
}

// Delete and Undefined carry no value and give an empty string through the default branch. Numeric
// text is trimmed; string and QWORD text is passed on as typed.
QString ZRegEdit::PanelValue(short Index) const {
    const ValuePanel* p = Panel[size_t(Index)];
    switch (p->ChosenKind()) {
        case TypeString: return p->StringValue->text();
        case TypeMulti: return MultiValueFromLines(p->MultiLineValue->toPlainText());
        case TypeNumeric: return p->NumericValue->text().trimmed();
        case TypeQword: return p->QwordValue->text().isEmpty() ? QStringLiteral("0") : p->QwordValue->text();
        default: return QString();
    }
}

// Checks only the two number kinds; the others pass. It tests PanelValue, the same text that
// Retrievevalue stores, so an empty QWORD box is judged as "0".
bool ZRegEdit::InRange(short Index) {
    const ValuePanel* p = Panel[size_t(Index)];
    if (p->ChosenKind() == TypeNumeric && !NumericInRange(PanelValue(Index))) {
        MsgBox(QStringLiteral("Numeric values cannot exceed 4,294,967,295"), vbOKOnly);
        return false;
    }
    if (p->ChosenKind() == TypeQword && !QwordInRange(PanelValue(Index))) {
        MsgBox(QStringLiteral("QWORD values cannot exceed 18,446,744,073,709,551,615"), vbOKOnly);
        return false;
    }
    return true;
}

// Stores the kind by its name, which SetOptions looks up through ValueTypeIndex at the next
// opening. The value column is written for every kind, so switching to Delete clears an old value.
void ZRegEdit::Retrievevalue(short Index, int ActionColumn, int ValueColumn) {
    if (!RegEditItem) return;
    const short kind = Panel[size_t(Index)]->ChosenKind();
    if (kind == TypeNumeric) Panel[size_t(Index)]->NumericValue->setText(PanelValue(Index));
    RegEditItem->setText(ActionColumn, ValueTypeNames[size_t(kind)]);
    RegEditItem->setText(ValueColumn, PanelValue(Index));
}

void ZRegEdit::OkCmd_Click() {
    RegKey->setText(RegKey->text().trimmed());
    // Read back from the box rather than from the trimmed text, because the setText above can run
    // RegKey_Change: " \A" is trimmed to "\A" and then shortened to "A".
    const QString key = RegKey->text();
    if (key.isEmpty()) {
        MsgBox(QStringLiteral("You must define a registry key"), vbOKOnly);
        RegKey->setFocus();
        return;
    }
    if (RegEditList) {
        for (int i = 0; i < RegEditList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = RegEditList->topLevelItem(i);
            // Skipped by pointer, so a row saved with its key and name unchanged does not clash
            // with itself.
            if (row == RegEditItem) continue;
            if (row->text(0).trimmed().compare(key, Qt::CaseInsensitive) == 0 &&
                row->text(1).trimmed().compare(RegKeyValueName->text().trimmed(), Qt::CaseInsensitive) == 0) {
                MsgBox(QStringLiteral("This combination of Registry key & Registry Value Name is already in use.") +
                           Cr + Cr + QStringLiteral("Entries must be unique."),
                       vbOKOnly);
                return;
            }
        }
        // Applies to the top row alone. Numeric 1 for both On and Off is refused there but
        // accepted in any later row.
        if (RegEditList->topLevelItemCount() > 0 && RegEditList->topLevelItem(0) == RegEditItem &&
            SameAction(Panel[0]->ChosenKind(), PanelValue(0), Panel[1]->ChosenKind(), PanelValue(1))) {
            MsgBox(
                QStringLiteral("The On and Off Action for the first entry determines whether the Checkbox or Policy is "
                               "active.") +
                    Cr + Cr +
                    QStringLiteral("The On Action or the On Value must be different to the Off Action or the Off Value "
                                   "for the first entry."),
                vbOKOnly);
            return;
        }
    }
    // Short-circuits, so when both panels are out of range only the On panel's message appears.
    if (!InRange(0) || !InRange(1)) return;
    // The first key to pass the checks becomes the default for rows opened later without one; an
    // existing default is not replaced.
    if (DefaultRegKey.isEmpty()) DefaultRegKey = key;
    if (RegEditItem) {
        RegEditItem->setText(0, key);
        RegEditItem->setText(1, RegKeyValueName->text());
    }
    Retrievevalue(0, 2, 3);
    Retrievevalue(1, 4, 5);
    CancelFlag = 0;
    CloseAccepted();
}

void ZRegEdit::Cancel_Click() { CloseCancelled(); }

// Accepting and rejecting a QDialog both end in done, so one reset here covers either way of
// closing.
void ZRegEdit::done(int result) {
    ShowUndefined = false;
    ZCancelFlagDialog::done(result);
}

void ZRegEdit::Helper_Click() { ShowHelp(HelpContext, false); }

// Clears ShowUndefined as well, so the panels are laid out without that kind whatever an earlier
// opening set. The row and list are borrowed, and must outlive the modal show because Save writes
// through the pointers.
void ShowRegEdit(QTreeWidgetItem* row, QTreeWidget* list, QWidget* caller) {
    RegEditItem = row;
    RegEditList = list;
    RegEditCaller = caller;
    ZRegEdit::ShowUndefined = false;
    ZRegEdit editor(caller);
    // Only ever enlarges: an editor 500 high over a caller of 620 becomes 620, while one of 700
    // stays as it is. The width is kept.
    if (caller && editor.height() < caller->height()) editor.resize(editor.width(), caller->height());
    ShowModal(&editor);
}

/*
 * Runs the controls that edit one registry value. Selecting an option fires its toggled signal,
 * and SetVisibility then shows the value control that fits, if the kind has one, and hides the
 * rest. Key presses in the numeric boxes pass through eventFilter first; pasted or assigned text
 * is cleaned afterwards by the change handlers, which also carry the number between the decimal
 * box and its hexadecimal boxes. converting_ marks such a transfer, so that the boxes being
 * written do not write back. Changes of kind or value end in Notify, which calls the owner's
 * Changed.
 */
#include "templatemodel/ValuePanel.h"

#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <limits>

namespace {
// Design places (twips) of a row's controls.
constexpr int kOptionLeft = 120;
constexpr int kBoxWidth = 2535;
// Four boxes and three gaps fill the decimal box's width exactly: 4 * 615 + 3 * 25 = 2535.
constexpr int kHexWidth = 615;
constexpr int kHexGap = 25;
constexpr int kTickWidth = 700;
constexpr int kRowHeight = 255;

QString DigitsOnly(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

QString HexOnly(const QString& text) {
    QString out;
    // Upper case comes first, so a to f are kept as A to F: "0x1f" gives "01F".
    for (QChar c : text.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            out += c;
    return out;
}

// The caret keys as the system numbers them.
int SystemKeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Delete: return 46;
        default: return 0;
    }
}

// The character a key press types (Backspace as 8); 0 for a key that types none.
int KeyAscii(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace) return KeyBackspace;
    const QString text = key->text();
    // Control characters below 32, such as Ctrl+C and Ctrl+V give, count as typing nothing, so
    // those shortcuts reach the box.
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() > 126) return 0;
    return text[0].unicode();
}

QRadioButton* Option(QWidget* frame, const QString& name, const QString& caption, short index) {
    auto* b = new QRadioButton(caption, frame);
    SetControlArrayMember(b, name, index);
    return b;
}

QLineEdit* Box(QWidget* frame, const QString& name, const QString& text, short index) {
    auto* b = new QLineEdit(text, frame);
    SetControlArrayMember(b, name, index);
    return b;
}
}  // namespace

// The panel and its controls are children of frame, which deletes them. Radio buttons with the
// same parent exclude one another, so each panel needs a frame of its own. No option is selected
// and no value box shows until Choose or a click.
ValuePanel::ValuePanel(QWidget* frame, short index, const Design& design)
    : QObject(frame),
      Frame(frame),
      Index(index),
      StringOpt(Option(frame, QStringLiteral("StringOpt"), QStringLiteral("String"), index)),
      MultiLineopt(Option(frame, QStringLiteral("MultiLineopt"), design.MultiCaption, index)),
      NumericOpt(Option(frame, QStringLiteral("NumericOpt"), QStringLiteral("Numeric"), index)),
      QWORDOpt(Option(frame, QStringLiteral("QWORDOpt"), QStringLiteral("QWORD"), index)),
      DeleteOpt(Option(frame, QStringLiteral("DeleteOpt"), design.DeleteCaption, index)),
      UndefinedOpt(Option(frame, QStringLiteral("UndefinedOpt"), QStringLiteral("Undefined"), index)),
      StringValue(Box(frame, QStringLiteral("StringValue"), QString(), index)),
      MultiLineValue(new QPlainTextEdit(frame)),
      NumericValue(Box(frame, QStringLiteral("NumericValue"), QString(), index)),
      QwordValue(Box(frame, QStringLiteral("QwordValue"), QString(), index)),
      HexDisp(new QCheckBox(QStringLiteral("Hex"), frame)),
      QwordHexDisp(new QCheckBox(QStringLiteral("Hex"), frame)) {
    pitch_ = design.PitchOther;
    pitchBoth_ = design.PitchBoth;
    optionWidth_ = design.OptionWidth;
    boxLeft_ = design.BoxLeft;
    // A value is as long as the registry takes it, not a line box's 32,767.
    StringValue->setMaxLength(std::numeric_limits<int>::max());
    SetControlArrayMember(MultiLineValue, QStringLiteral("MultiLineValue"), index);
    MultiLineValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetControlArrayMember(HexDisp, QStringLiteral("HexDisp"), index);
    SetControlArrayMember(QwordHexDisp, QStringLiteral("QwordHexDisp"), index);
    const QString hexName = index == 0 ? QStringLiteral("HexBoxA") : QStringLiteral("HexBoxB");
    for (int k = 0; k < 6; ++k) {
        HexBox[size_t(k)] = Box(frame, hexName, QStringLiteral("0000"), short(k));
        HexBox[size_t(k)]->hide();
        HexBox[size_t(k)]->installEventFilter(this);
        // Connected after the box got its 0000, so that first text runs no handler.
        connect(HexBox[size_t(k)], &QLineEdit::textChanged, this, [this, k] { HexBox_Change(k); });
    }
    NumericValue->installEventFilter(this);
    QwordValue->installEventFilter(this);

    // toggled also fires for the option that loses its mark; only the one switched on may decide
    // what shows.
    connect(StringOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeString]);
    });
    connect(MultiLineopt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeMulti]);
    });
    connect(NumericOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeNumeric]);
    });
    connect(QWORDOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeQword]);
    });
    connect(DeleteOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeDelete]);
    });
    connect(UndefinedOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetVisibility(ValueTypeNames[TypeUndefined]);
    });
    connect(HexDisp, &QCheckBox::toggled, this, [this] { ShowHexBoxNumeric(); });
    connect(QwordHexDisp, &QCheckBox::toggled, this, [this] { ShowHexBoxQWORD(); });
    connect(NumericValue, &QLineEdit::textChanged, this, [this] { NumericValue_Change(); });
    connect(QwordValue, &QLineEdit::textChanged, this, [this] { QwordValue_Change(); });
    connect(StringValue, &QLineEdit::textChanged, this, [this] { Notify(); });
    connect(MultiLineValue, &QPlainTextEdit::textChanged, this, [this] { Notify(); });
    for (QWidget* w :
         std::initializer_list<QWidget*>{StringValue, MultiLineValue, NumericValue, QwordValue, HexDisp, QwordHexDisp})
        w->hide();
}

// With the default design, top 0 and all rows offered, the options stand at 0, 260, 520, 780, 1040
// and 1300, and the result is 1300 + 255 = 1555. Without QWORD and Multi String the pitch is 400,
// the options stand at 0, 400, 800 and 1200, and the result is 1455.
int ValuePanel::LayOut(int top, bool offerQwordMulti, bool showUndefined) {
    const int pitch = offerQwordMulti ? pitchBoth_ : pitch_;
    int y = top;
    auto row = [&](QRadioButton* option, bool offered) {
        option->setVisible(offered);
        // -1 tells the caller the row was left out; y does not advance, so the next option moves
        // up into its place.
        if (!offered) return -1;
        option->setGeometry(TwipsRect(kOptionLeft, y, optionWidth_, kRowHeight));
        const int at = y;
        y += pitch;
        return at;
    };
    const int stringTop = row(StringOpt, true);
    row(MultiLineopt, offerQwordMulti);
    const int numericTop = row(NumericOpt, true);
    const int qwordTop = row(QWORDOpt, offerQwordMulti);
    row(DeleteOpt, true);
    // Undefined keeps its row whether or not it is offered.
    UndefinedOpt->setGeometry(TwipsRect(kOptionLeft, y, optionWidth_, kRowHeight));
    UndefinedOpt->setVisible(showUndefined);
    y += pitch;
    const int bottom = y - pitch + kRowHeight;
    StringValue->setGeometry(TwipsRect(boxLeft_, stringTop, kBoxWidth, kRowHeight));
    // Reaches from the String row to the bottom of the Undefined row, over the places of the other
    // boxes, which works because only one kind's controls show at a time.
    MultiLineValue->setGeometry(TwipsRect(boxLeft_, stringTop, kBoxWidth, bottom - stringTop));
    NumericValue->setGeometry(TwipsRect(boxLeft_, numericTop, kBoxWidth, kRowHeight));
    HexDisp->setGeometry(TwipsRect(boxLeft_ + kBoxWidth + 100, numericTop, kTickWidth, kRowHeight));
    HexBox[0]->setGeometry(TwipsRect(boxLeft_, numericTop, kHexWidth, kRowHeight));
    HexBox[1]->setGeometry(TwipsRect(boxLeft_ + kHexWidth + kHexGap, numericTop, kHexWidth, kRowHeight));
    // Without a QWORD row its boxes lie on the Numeric row, never shown.
    const int q = qwordTop < 0 ? numericTop : qwordTop;
    QwordValue->setGeometry(TwipsRect(boxLeft_, q, kBoxWidth, kRowHeight));
    QwordHexDisp->setGeometry(TwipsRect(boxLeft_ + kBoxWidth + 100, q, kTickWidth, kRowHeight));
    for (int k = 2; k < 6; ++k)
        HexBox[size_t(k)]->setGeometry(TwipsRect(boxLeft_ + (k - 2) * (kHexWidth + kHexGap), q, kHexWidth, kRowHeight));
    return bottom;
}

void ValuePanel::SetVisibility(const QString& kindName) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{StringValue, MultiLineValue, NumericValue, QwordValue, HexDisp, QwordHexDisp})
        w->hide();
    for (QLineEdit* b : HexBox) b->hide();
    // Delete and Undefined fall to the default and show no box. The numeric kinds show their Hex
    // tick and let its state decide between the decimal and hexadecimal form.
    switch (ValueTypeIndex(kindName)) {
        case TypeString: StringValue->show(); break;
        case TypeMulti: MultiLineValue->show(); break;
        case TypeNumeric:
            HexDisp->show();
            ShowHexBoxNumeric();
            break;
        case TypeQword:
            QwordHexDisp->show();
            ShowHexBoxQWORD();
            break;
        default: break;
    }
    Notify();
}

// Only swaps which form shows and converts nothing, so the two forms must already agree.
void ValuePanel::ShowHexBoxNumeric() {
    const bool hex = HexDisp->isChecked();
    NumericValue->setVisible(!hex);
    HexBox[0]->setVisible(hex);
    HexBox[1]->setVisible(hex);
}

void ValuePanel::ShowHexBoxQWORD() {
    const bool hex = QwordHexDisp->isChecked();
    QwordValue->setVisible(!hex);
    for (int k = 2; k < 6; ++k) HexBox[size_t(k)]->setVisible(hex);
}

// An option that is already selected emits no toggled, so choosing the same kind again neither
// redoes the visibility nor calls Changed. An unknown kind selects String.
void ValuePanel::Choose(short kind) {
    switch (kind) {
        case TypeNumeric: NumericOpt->setChecked(true); break;
        case TypeDelete: DeleteOpt->setChecked(true); break;
        case TypeUndefined: UndefinedOpt->setChecked(true); break;
        case TypeQword: QWORDOpt->setChecked(true); break;
        case TypeMulti: MultiLineopt->setChecked(true); break;
        default: StringOpt->setChecked(true); break;
    }
}

short ValuePanel::ChosenKind() const {
    if (UndefinedOpt->isChecked()) return TypeUndefined;
    if (StringOpt->isChecked()) return TypeString;
    if (MultiLineopt->isChecked()) return TypeMulti;
    if (NumericOpt->isChecked()) return TypeNumeric;
    if (QWORDOpt->isChecked()) return TypeQword;
    return TypeDelete;
}

// Needed after text was put into a hidden decimal box, since the change handlers convert only from
// a box that is not hidden. The digits are cut into groups of four from the left, two groups for
// the DWORD and four for the QWORD.
void ValuePanel::FillHexFromDecimal() {
    const QString d = DecimalToHex(NumericValue->text(), 0);
    const QString q = DecimalToHex(QwordValue->text(), VbTrue);
    // Without the flag, setting a shown box would make HexBox_Change work out the decimal number
    // from a mix of new and old groups.
    converting_ = true;
    for (int k = 0; k < 2; ++k) HexBox[size_t(k)]->setText(d.mid(k * 4, 4));
    for (int k = 2; k < 6; ++k) HexBox[size_t(k)]->setText(q.mid((k - 2) * 4, 4));
    converting_ = false;
}

void ValuePanel::NumericValue_Change() {
    // Pasted text passes no key filter: only its digits stay.
    const QString digits = DigitsOnly(NumericValue->text());
    // "12a3" becomes 123, and an emptied box becomes 0. setText runs this handler again, so
    // conversion and Notify are left to that inner call.
    if (digits != NumericValue->text() || digits.isEmpty()) {
        NumericValue->setText(digits.isEmpty() ? QStringLiteral("0") : digits);
        return;  // the new text's own change does the rest
    }
    // isHidden asks about the box itself, not its window, so this also works before the dialog is
    // on screen. The split needs eight digits: 100000 as 000186A0 gives 0001 and 86A0.
    if (!NumericValue->isHidden() && !converting_) {
        const QString h = DecimalToHex(digits, 0);
        converting_ = true;
        HexBox[0]->setText(h.left(4));
        HexBox[1]->setText(h.mid(4, 4));
        converting_ = false;
    }
    Notify();
}

void ValuePanel::QwordValue_Change() {
    const QString digits = DigitsOnly(QwordValue->text());
    if (digits != QwordValue->text()) {
        QwordValue->setText(digits);
        return;
    }
    // An emptied box stays empty (its owner stores it as 0).
    if (!QwordValue->isHidden() && !converting_ && !digits.isEmpty()) {
        const QString h = DecimalToHex(digits, VbTrue);
        converting_ = true;
        for (int k = 2; k < 6; ++k) HexBox[size_t(k)]->setText(h.mid((k - 2) * 4, 4));
        converting_ = false;
    }
    Notify();
}

void ValuePanel::HexBox_Change(int box) {
    QLineEdit* b = HexBox[size_t(box)];
    if (converting_) return;
    // Four digits always: pasted text keeps its first hexadecimal digits.
    const QString clean = HexOnly(b->text()).left(4).rightJustified(4, QLatin1Char('0'));
    // Zeros fill up on the left: "1g2" is cleaned to "12" and becomes "0012". setText reruns this
    // handler and moves the caret, so the old position is put back afterwards.
    if (clean != b->text()) {
        const int caret = b->cursorPosition();
        b->setText(clean);
        b->setCursorPosition(std::min(caret, 4));
        return;
    }
    if (b->isHidden()) return;
    converting_ = true;
    if (box >= 2) {
        QwordValue->setText(
            HexToDecimal(HexBox[2]->text() + HexBox[3]->text() + HexBox[4]->text() + HexBox[5]->text(), VbTrue));
    } else {
        NumericValue->setText(HexToDecimal(HexBox[0]->text() + HexBox[1]->text(), 0));
    }
    converting_ = false;
    // Selects the digit behind the one just typed, so the next key replaces it: A typed over the
    // first digit of 0000 gives A000 with the second digit selected. Past the fourth digit the
    // selection stays on the last one.
    int start = b->cursorPosition();
    if (start >= 4) start = 3;
    b->setSelection(start, 1);
    Notify();
}

void ValuePanel::HexBox_Click(int box) {
    QLineEdit* b = HexBox[size_t(box)];
    // With a digit selected Qt keeps the caret behind it, so going by the caret would shift the
    // selection one digit right at each click.
    int start = b->hasSelectedText() ? b->selectionStart() : b->cursorPosition();
    if (start > 3) start = 3;
    b->setSelection(start, 1);
}

bool ValuePanel::DecimalKeyPress(QLineEdit* box, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    int ascii = KeyAscii(key);
    if (ascii == 0) return false;  // a key that types nothing (the caret keys) passes
    HexDigitKeyPress(ascii, 0);
    // HexDigitKeyPress leaves 0 in ascii for a key it refuses; returning true then swallows the
    // press.
    if (ascii == 0) return true;
    // Backspace is left to the box's own handling. A digit is inserted here, and returning true
    // keeps the box from typing it a second time.
    if (ascii == KeyBackspace) return false;
    box->insert(QString(QChar(ascii)));
    return true;
}

bool ValuePanel::HexKeyPress(int box, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* b = HexBox[size_t(box)];
    int caret = 0;
    const int code = SystemKeyCode(key->key());
    // A caret key that HexBoxKeyDown accepts moves the one-digit selection to the position it put
    // in caret.
    if (code != 0 && HexBoxKeyDown(b, code, caret)) {
        b->setSelection(caret, 1);
        return true;
    }
    int ascii = KeyAscii(key);
    if (ascii == 0) return false;
    HexDigitKeyPress(ascii, 1);
    if (ascii == 0) return true;
    // insert replaces the selection, so having one digit selected keeps the box at four. With the
    // caret at 4, min gives 3, the last digit.
    if (!b->hasSelectedText()) b->setSelection(std::min(b->cursorPosition(), 3), 1);
    b->insert(QString(QChar(ascii)));
    return true;
}

bool ValuePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (watched == NumericValue) return DecimalKeyPress(NumericValue, event);
        if (watched == QwordValue) return DecimalKeyPress(QwordValue, event);
        for (int k = 0; k < 6; ++k)
            if (watched == HexBox[size_t(k)]) return HexKeyPress(k, event);
    } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn) {
        for (int k = 0; k < 6; ++k)
            if (watched == HexBox[size_t(k)]) {
                // By the release the press has already placed the caret. The event still goes on
                // to the box, unlike a key press handled above.
                HexBox_Click(k);
                break;
            }
    }
    return QObject::eventFilter(watched, event);
}

void ValuePanel::Notify() {
    // Calling an empty std::function would throw, and controls can change before the owner has set
    // Changed.
    if (Changed) Changed();
}

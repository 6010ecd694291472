/*
 * Supplies what the part editing dialogs share: placing the window, checking the registry key,
 * filtering typed digits, reading numbers and building the common rows of controls. The
 * KeyedPartEditor constructor lays out the top rows, and FinishLayout must follow it, because it
 * adds the ClientText row and end buttons and then connects signals to widgets of both steps.
 * RefuseEmptyKey reports through Refuse, whose false result lets a save stop there, while FinishOk
 * clears CancelFlag and closes. DefaultRegKey carries a key between editors: TakeDefaultKey fills
 * it and PrefillKey offers it.
 */
#include "parteditors/PartEditorFrame.h"

#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/TemplateModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

// Without a parent of its own the dialog becomes a child of host; host_ is kept separately because
// PlaceBesideHost positions against it even when the parent is another widget.
PartEditorFrame::PartEditorFrame(QWidget* host, const QString& objectName, const QString& caption, int helpTopic,
                                 QWidget* parent)
    : CancelFlagClose<QDialog>(parent ? parent : host), host_(host), helpTopic_(helpTopic) {
    setObjectName(objectName);
    setWindowTitle(caption);
}

void PartEditorFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowHelp(helpTopic_, true);
}

void PartEditorFrame::PlaceBesideHost() {
    if (host_) {
        const QPoint at = host_->frameGeometry().topLeft();
        move(at.x() + 300 / TwipsPerPixel, at.y() + 300 / TwipsPerPixel);
    }
    // Runs after the move, since the offset from a host near the screen edge could push the dialog
    // out of view.
    KeepFormOnScreen(this);
}

void PartEditorFrame::PrefillKey(QLineEdit* keyBox) {
    if (keyBox->text().isEmpty()) keyBox->setText(DefaultRegKey);
}

// The first key given wins: once DefaultRegKey holds text, later keys leave it unchanged.
void PartEditorFrame::TakeDefaultKey(const QString& key) {
    if (DefaultRegKey.isEmpty()) DefaultRegKey = key;
}

QString PartEditorFrame::ClientExtExplanation(const QString& text) {
    QString explain;
    // The search starts at element 1 and does not stop at a match, so the last entry with this
    // GUID supplies the name; without a match the explanation is empty.
    for (size_t i = 1; i < ExtDescriptor.size(); ++i)
        if (ExtDescriptor[i].GUID.compare(text, Qt::CaseInsensitive) == 0)
            explain = QLatin1Char('(') + ExtDescriptor[i].Name + QLatin1Char(')');
    return explain;
}

void PartEditorFrame::SetUpClientExt(QComboBox* combo, QLabel* caption, QLabel* explain) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    FillExtensionCombo(combo);
    // Clears whatever the fill left in the edit line, and does so before the connection below, so
    // the explanation is not computed for it.
    combo->setEditText(QString());
    // Typing and choosing both end in editTextChanged.
    QObject::connect(combo, &QComboBox::editTextChanged, explain,
                     [explain](const QString& text) { explain->setText(ClientExtExplanation(text)); });
    if (WizardActive) {
        combo->hide();
        if (caption) caption->hide();
        explain->hide();
    }
}

// Strips leading backslashes through its own signal: "\\\\Software" typed with two of them shows
// two messages and ends as "Software".
void PartEditorFrame::WatchKeyBox(QLineEdit* keyBox) {
    connect(keyBox, &QLineEdit::textChanged, this, [keyBox] {
        if (!keyBox->text().startsWith(QLatin1Char('\\'))) return;
        MsgBox(QStringLiteral("Registry key cannot start with '\\':"), vbOKOnly);
        // Setting the text runs this again: one message per backslash.
        keyBox->setText(keyBox->text().mid(1));
    });
}

bool PartEditorFrame::BrowseForKey(QLineEdit* keyBox, QLineEdit* valueBox) {
    BrowseRegistryForKey(keyBox, valueBox);
    return CancelFlag == 0;
}

// True means a key is present. With trim the trimmed text is written back to the box; without it
// surrounding blanks stay, but a key of blanks alone is still refused.
bool PartEditorFrame::RefuseEmptyKey(QLineEdit* keyBox, bool trim) {
    if (trim) keyBox->setText(keyBox->text().trimmed());
    if (!keyBox->text().trimmed().isEmpty()) return true;
    return Refuse(QStringLiteral("You must define a registry Key"), keyBox);
}

// The result is false in every case, so a check can return this call directly.
bool PartEditorFrame::Refuse(const QString& message, QWidget* field) {
    MsgBox(message, vbOKOnly);
    if (field) field->setFocus();
    return false;
}

void PartEditorFrame::FinishOk() {
    CancelFlag = 0;
    CloseAccepted();
}

void PartEditorFrame::Cancel_Click() { CloseCancelled(); }

void PartEditorFrame::Helper_Click() { ShowHelp(helpTopic_, false); }

// Lays the buttons out 1335 twips apart, a width of 1215 plus a gap of 120; left 1500 gives 1500,
// 2835 and 4170. Cancel and Help are connected here, but the caller must connect ok to its own
// save.
void PartEditorFrame::MakeEndButtons(QWidget* parent, int left, int top, QPushButton*& ok, QPushButton*& cancel,
                                     QPushButton*& helper) {
    ok = MakeCommandButton(parent, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(left, top, 1215, 375));
    cancel = MakeCommandButton(parent, QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                               TwipsRect(left + 1335, top, 1215, 375));
    helper = MakeCommandButton(parent, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(left + 2670, top, 1215, 375));
    connect(cancel, &QPushButton::clicked, this, &PartEditorFrame::Cancel_Click);
    connect(helper, &QPushButton::clicked, this, &PartEditorFrame::Helper_Click);
}

// ---- Digit boxes ----

namespace {
constexpr const char* kHexBoxProperty = "PartEditorHexBox";

bool HexTicked(const QLineEdit* box) {
    const auto* hex = box->property(kHexBoxProperty).value<QCheckBox*>();
    return hex && hex->isChecked();
}

// What a pasted or programmatic text keeps: its digits (hexadecimal ones
// while hex, upper-cased).
QString KeptCharacters(const QString& text, bool hex) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar u = c.toUpper();
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (hex && u >= QLatin1Char('A') && u <= QLatin1Char('F')))
            out += hex ? u : c;
    }
    return out;
}
}  // namespace

// The property both marks the box for eventFilter and tells HexTicked where to look. A null hexBox
// still stores a valid property, so such a box is filtered as decimal. The pointer is not owned,
// so the tick box must live as long as the edit box takes input.
void PartEditorFrame::FilterDigits(QLineEdit* box, QCheckBox* hexBox) {
    box->setProperty(kHexBoxProperty, QVariant::fromValue(hexBox));
    box->installEventFilter(this);
    // Pasted text passes no key filter: only the characters a key could type stay.
    connect(box, &QLineEdit::textEdited, this, [box](const QString& text) {
        const QString kept = KeptCharacters(text, HexTicked(box));
        if (kept == text) return;
        // Moves the caret back by the number of characters dropped: pasting "12-34" into an empty
        // box leaves it at 5, and keeping "1234" puts it at 4. It is computed before setText,
        // which moves the cursor.
        const int caret = std::max(0, box->cursorPosition() - int(text.size() - kept.size()));
        // Does not run this handler again, because setText does not emit textEdited.
        box->setText(kept);
        box->setCursorPosition(std::min(caret, int(kept.size())));
    });
}

bool PartEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || event->type() != QEvent::KeyPress || !box->property(kHexBoxProperty).isValid())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) return false;  // filtered after the paste
    int ascii = 0;
    if (key->key() == Qt::Key_Backspace) {
        ascii = KeyBackspace;
    } else {
        const QString text = key->text();
        // Arrows, Tab, control codes and characters beyond ASCII go on to the box; a character
        // that gets in this way is removed by the textEdited handler.
        if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() > 126) return false;
        ascii = text[0].unicode();
    }
    if (HexTicked(box))
        HexDigitKeyPress(ascii, 1);
    else
        DigitsOnlyKeyPress(ascii);
    // The key routines change ascii in place, and 0 means the key is refused, so the event is
    // swallowed.
    if (ascii == 0) return true;
    if (ascii == KeyBackspace) return false;
    // Inserts the code the routine left, which need not be the one typed, and replaces any
    // selection. Returning true then keeps the box from adding the key a second time.
    box->insert(QString(QChar(ascii)));
    return true;
}

QLabel* PartEditorFrame::AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QLineEdit* PartEditorFrame::AddBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setGeometry(at);
    // A text of any length from a template opens and saves whole.
    b->setMaxLength(std::numeric_limits<int>::max());
    return b;
}

QCheckBox* PartEditorFrame::AddTick(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* t = new QCheckBox(text, parent);
    t->setObjectName(name);
    t->setGeometry(at);
    return t;
}

void PartEditorFrame::AddClientTextRow(QWidget* parent, const QString& captionName, const QRect& captionAt,
                                       const QString& comboName, const QRect& comboAt, const QRect& explainAt,
                                       QLabel*& caption, QComboBox*& combo, QLabel*& explain) {
    caption = AddLabel(parent, captionName, QStringLiteral("ClientText:"), captionAt);
    combo = new QComboBox(parent);
    combo->setObjectName(comboName);
    combo->setGeometry(comboAt);
    explain = AddLabel(parent, QStringLiteral("ClienttextExplain"), QString(), explainAt);
}

// ---- Numbers ----

bool WholeNumber::operator<(const WholeNumber& o) const {
    // With different signs the negative number is smaller, except that minus zero and zero count
    // as equal.
    if (Negative != o.Negative) return Negative && (Magnitude != 0 || o.Magnitude != 0);
    // Among negatives the larger magnitude is the smaller number: -5 < -3 because 5 > 3.
    return Negative ? Magnitude > o.Magnitude : Magnitude < o.Magnitude;
}

// Text after the number is ignored and missing digits count as 0, so "12abc" gives 12 and empty
// text gives 0, both with true. False means out of range, and number must then not be used.
bool LeadingInteger(const QString& text, WholeNumber& number) {
    number = WholeNumber{};
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        number.Negative = text[i] == QLatin1Char('-');
        ++i;
    }
    quint64 v = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const quint64 d = quint64(text[i].unicode() - '0');
        // Tests before multiplying, so v cannot wrap: 18446744073709551615 is still accepted,
        // while a last digit of 6 is refused.
        if (v > (std::numeric_limits<quint64>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    // A fraction rounds half to the even neighbour.
    if (i < n && text[i] == QLatin1Char('.') && i + 1 < n && text[i + 1] >= QLatin1Char('0') &&
        text[i + 1] <= QLatin1Char('9')) {
        const int first = text[i + 1].unicode() - '0';
        bool rest = false;
        for (qsizetype j = i + 2; j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'); ++j)
            rest = rest || text[j] != QLatin1Char('0');
        // An exact half rounds up only from an odd v: "2.5" gives 2, "3.5" gives 4, and "2.51"
        // gives 3 because of the digit after the 5.
        if (first > 5 || (first == 5 && (rest || (v & 1)))) {
            if (v == std::numeric_limits<quint64>::max()) return false;
            ++v;
        }
    }
    number.Magnitude = v;
    // Negative numbers reach down to -9223372036854775808, the signed 64-bit minimum, whereas
    // positive ones may use all 64 bits.
    if (number.Negative && v > quint64(std::numeric_limits<qint64>::max()) + 1) return false;
    if (v == 0) number.Negative = false;
    return true;
}

// Accepts 0 to 32767, and a larger number only if it equals asRead: with asRead 40000, "40000"
// passes and "40001" does not. Empty text stores 0; on false, value is left untouched.
bool StoredMaxLength(const QString& text, qint32& value, qint32 asRead) {
    WholeNumber n;
    if (!LeadingInteger(text, n) || n.Negative) return false;
    if (n.Magnitude > 32767 && !(asRead > 32767 && n.Magnitude == quint64(asRead))) return false;
    value = qint32(n.Magnitude);
    return true;
}

KeyedPartEditor::KeyedPartEditor(QWidget* host, const QString& objectName, const QString& caption, int helpTopic,
                                 bool withValueName)
    : PartEditorFrame(host, objectName, caption, helpTopic) {
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Title:"), TwipsRect(120, 150, 1950, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(2100, 120, 5160, 315));
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Key:"), TwipsRect(120, 570, 1950, 255));
    // The key box is shortened to end at 6060 when Browse stands beside it at 6180; with a value
    // name row, Browse moves down to that row and the key box takes the full width.
    RegKey = AddBox(this, QStringLiteral("RegKey"), TwipsRect(2100, 540, withValueName ? 5160 : 3960, 315));
    int browseTop = 510;
    if (withValueName) {
        Label3 = AddLabel(this, QStringLiteral("Label3"), QStringLiteral("Registry Value Name:"),
                          TwipsRect(120, 990, 1950, 255));
        RegKeyValueName = AddBox(this, QStringLiteral("RegKeyValueName"), TwipsRect(2100, 960, 3960, 315));
        browseTop = 930;
    }
    Command1 = MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Browse"),
                                 TwipsRect(6180, browseTop, 1080, 375));
}

// Here top is the twip position of the ClientText row, below whatever rows the derived editor
// added; the buttons and the fixed window height follow from it.
void KeyedPartEditor::FinishLayout(int top, const QString& captionName, QLabel*& caption) {
    AddClientTextRow(this, captionName, TwipsRect(120, top + 30, 1950, 255), QStringLiteral("Clientext"),
                     TwipsRect(2100, top, 5160, 315), TwipsRect(2100, top + 360, 5160, 255), caption, Clientext,
                     ClienttextExplain);
    MakeEndButtons(this, 1500, top + 750, OkCmd, Cancel, Helper);
    resize(TwipsRect(0, 0, 7440, top + 1290).size());
    setFixedSize(size());
    connect(Command1, &QPushButton::clicked, this, &KeyedPartEditor::Command1_Click);
    connect(OkCmd, &QPushButton::clicked, this, &KeyedPartEditor::OkCmd_Click);
    WatchKeyBox(RegKey);
    // Comes after AddClientTextRow, which assigns the combo, caption and explanation passed here.
    SetUpClientExt(Clientext, caption, ClienttextExplain);
}

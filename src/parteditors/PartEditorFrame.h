#pragma once
// What every part editor shares, whatever its kind. A part editor is a modal
// dialog over one record of its kind's working array (EditPartIndex, 0 = a
// new part built in element 0) that answers its opener through CancelFlag
// (0 saved, True cancelled), EditPartTitle and the record. The shared
// routines, each used by the editors that have the element:
//   PlaceBesideHost     top-left 300 twips below and right of the window
//                       given (the Edit Policy window, or the wizard's part
//                       step while WizardActive), then kept on the screen
//   PrefillKey          an empty key box takes DefaultRegKey
//   TakeDefaultKey      OK: DefaultRegKey takes the part's key while empty
//   SetUpClientExt      the extension combo filled, its explanation label
//                       following the text, both hidden in wizard mode
//   WatchKeyBox         the key box refuses a leading backslash
//   BrowseForKey        the registry browser seeded from the boxes; true
//                       when a key was chosen (RegBrowseType/Data then hold
//                       the value's kind and data)
//   RefuseEmptyKey      OK's key check: trims the key, refuses an empty one
//   Refuse              a refusal: the message, the focus on the field
//   FinishOk/Cancel_Click  the two endings; the close box and Escape count
//                       as Cancel, whatever a browse left in CancelFlag
//   Helper_Click        Help, and the automatic help on activation
//   FilterDigits        a box that takes digits only (or hexadecimal digits
//                       while a Hex box is ticked), typed or pasted
//   AddLabel/AddBox/AddTick  controls placed in twips
//   AddClientTextRow    the extension row's caption, combo and label
//   AddDropDownOptions  a drop-down list's extension row and its two ticks
//   ShowSelectionButtons  a drop-down list's buttons for its current row
//   LeadingInteger, StoredShort  numbers read from a box as OK reads them
#include "foundation/FormEvents.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

class PartEditorFrame : public CancelFlagClose<QDialog> {
    Q_OBJECT
public:
    // host: the window the editor sits beside (may be null); helpTopic: the
    // editor's help context number.
    PartEditorFrame(QWidget* host, const QString& objectName, const QString& caption, int helpTopic,
                    QWidget* parent = nullptr);

    int HelpTopic() const { return helpTopic_; }
    QWidget* Host() const { return host_; }

    void Helper_Click();
    // CancelFlag True; the window closes with nothing written.
    void Cancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

    // Moves the window 300 twips below and right of the host's top-left
    // corner, then keeps it on the screen.
    void PlaceBesideHost();
    // An empty key box takes DefaultRegKey.
    static void PrefillKey(QLineEdit* keyBox);
    // DefaultRegKey takes the key while it is empty.
    static void TakeDefaultKey(const QString& key);
    // Fills the combo with the extension GUIDs and keeps the label showing
    // the name of the GUID typed or chosen; in wizard mode the combo, its
    // caption and the label are hidden.
    static void SetUpClientExt(QComboBox* combo, QLabel* caption, QLabel* explain);
    // "(name)" of the extension whose GUID equals the text ignoring case, else "".
    static QString ClientExtExplanation(const QString& text);
    // A key typed, pasted or browsed with a leading backslash loses it, one
    // message per backslash.
    void WatchKeyBox(QLineEdit* keyBox);
    // The registry browser from the boxes (valueBox may be null). True when
    // a key was chosen; the boxes then hold it. CancelFlag may be 0 after.
    static bool BrowseForKey(QLineEdit* keyBox, QLineEdit* valueBox);
    // Trims the key box (unless trim is false); an empty key gives "You
    // must define a registry Key" with the focus in the box: false.
    static bool RefuseEmptyKey(QLineEdit* keyBox, bool trim = true);
    // Shows the message and puts the focus on the field; always false, so a
    // check reads `return Refuse(...)`.
    static bool Refuse(const QString& message, QWidget* field);
    // CancelFlag 0; the window closes.
    void FinishOk();

    // Only digits reach the box, typed or pasted; while hexBox (may be null)
    // is ticked, digits and "A" to "F" (typed in either case, shown upper
    // case) and no Backspace, as a value shown in hexadecimal takes them.
    void FilterDigits(QLineEdit* box, QCheckBox* hexBox = nullptr);

    static QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at);
    static QLineEdit* AddBox(QWidget* parent, const QString& name, const QRect& at);
    static QCheckBox* AddTick(QWidget* parent, const QString& name, const QString& text, const QRect& at);
    // The client-extension row: its "ClientText:" caption, the combo and the
    // explanation label ("ClienttextExplain") beside or below it.
    static void AddClientTextRow(QWidget* parent, const QString& captionName, const QRect& captionAt,
                                 const QString& comboName, const QRect& comboAt, const QRect& explainAt,
                                 QLabel*& caption, QComboBox*& combo, QLabel*& explain);

    // A drop-down list editor's options: its extension row at top (twips),
    // the caption captionWidth wide, the combo comboWidth wide from
    // comboLeft and the explanation beside it explainWidth wide; below them
    // the "Selection Required" and "No Sort" ticks from the combo's left.
    template <class Editor>
    static void AddDropDownOptions(Editor& e, int top, int captionWidth, int comboLeft, int comboWidth,
                                   int explainWidth) {
        AddClientTextRow(&e, QStringLiteral("DropDownLabel4"), TwipsRect(120, top + 30, captionWidth, 255),
                         QStringLiteral("DropDownClientext"), TwipsRect(comboLeft, top, comboWidth, 315),
                         TwipsRect(comboLeft + comboWidth + 100, top + 30, explainWidth, 255), e.DropDownLabel4,
                         e.DropDownClientext, e.ClienttextExplain);
        e.DropDownRequired = AddTick(&e, QStringLiteral("DropDownRequired"), QStringLiteral("Selection Required"),
                                     TwipsRect(comboLeft, top + 400, 2400, 285));
        e.DropDownNoSort = AddTick(&e, QStringLiteral("DropDownNoSort"), QStringLiteral("No Sort"),
                                   TwipsRect(comboLeft + 2600, top + 400, 2000, 285));
    }
    // A drop-down list editor's selection buttons. Without a current row all
    // are off and the edit box is hidden: false. Else Delete and Make
    // Default are on (the latter saying what a click does to the row, the
    // default or not), the edit box is shown (the caller fills it) and Up
    // and Down go as far as the row at position (from 0) of count can move.
    template <class Editor>
    static bool ShowSelectionButtons(Editor& e, bool current, bool isDefault, int position, int count) {
        if (count == 0 || !current) {
            for (QPushButton* b : {e.MakeDefault, e.SelectionDelete, e.SelUp, e.SelDown}) b->setEnabled(false);
            e.SelectionEdit->hide();
            return false;
        }
        e.MakeDefault->setEnabled(true);
        e.SelectionDelete->setEnabled(true);
        e.SelectionEdit->show();
        e.MakeDefault->setText(isDefault ? QStringLiteral("Clear Default") : QStringLiteral("Make Default"));
        e.SelUp->setEnabled(position >= 1);
        e.SelDown->setEnabled(position < count - 1);
        return true;
    }

    // The three buttons every editor has, placed at `at` (twips) in parent.
    void MakeEndButtons(QWidget* parent, int left, int top, QPushButton*& ok, QPushButton*& cancel,
                        QPushButton*& helper);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> host_;
    int helpTopic_ = 0;
};

// An editor of a part with one registry key. Its first rows are the title,
// the key and (where the part has one) the value name, with the Browse
// button beside the last of them; its last rows are the client-extension
// row and the three end buttons.
class KeyedPartEditor : public PartEditorFrame {
    Q_OBJECT
public:
    QLabel* Label1;
    QLineEdit* Title;
    QLabel* Label2;
    QLineEdit* RegKey;
    // Null where the part has no value-name row.
    QLabel* Label3 = nullptr;
    QLineEdit* RegKeyValueName = nullptr;
    QPushButton* Command1;
    QComboBox* Clientext;
    QLabel* ClienttextExplain;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;

    // Browse and OK.
    virtual void Command1_Click() = 0;
    virtual void OkCmd_Click() = 0;

protected:
    KeyedPartEditor(QWidget* host, const QString& objectName, const QString& caption, int helpTopic,
                    bool withValueName);
    // The extension row at top (twips; its caption named captionName), the
    // end buttons below it and the window fixed to fit; Browse and OK
    // wired, the key box watched and the extension combo filled.
    void FinishLayout(int top, const QString& captionName, QLabel*& caption);
};

// The leading number of a text as a whole number: leading blanks skipped,
// an optional sign, then digits up to the first other character (a
// fraction rounds half to even). Empty or non-numeric text is 0. False when
// the number does not fit in 64 bits, signed or unsigned.
struct WholeNumber {
    bool Negative = false;
    quint64 Magnitude = 0;
    bool operator<(const WholeNumber& o) const;
    bool operator>(const WholeNumber& o) const { return o < *this; }
};
bool LeadingInteger(const QString& text, WholeNumber& number);
// A maximum length as a 16-bit record field stores it: true with the value
// when the text's leading number, rounded half to even, lies in 0..32767, or
// is the part's maximum as read (a template may hold a longer one).
bool StoredMaxLength(const QString& text, qint32& value, qint32 asRead = 0);

#pragma once
// The entry panel for one registry value of a chosen kind, shared by the
// registry action editor and the drop-down list editors: a column of options
// (String, Multi String, Numeric, QWORD, Delete, Undefined) with the chosen
// kind's value box beside its option; for the two numeric kinds a "Hex" tick
// swaps the decimal box for four-digit hexadecimal boxes (0-1 the DWORD,
// 2-5 the QWORD, most significant first). The decimal box and the
// hexadecimal boxes always hold the same number; a hidden box keeps its text.
#include "templatemodel/TemplateModel.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

class ValuePanel : public QObject {
    Q_OBJECT
public:
    struct Design {
        QString DeleteCaption = QStringLiteral("Delete Entry");
        QString MultiCaption = QStringLiteral("Multi String");
        // Row pitch (twips) with QWORD and Multi String offered, and without.
        int PitchBoth = 260;
        int PitchOther = 400;
        // The options' width and the value boxes' left edge (twips), room
        // for the longest option caption.
        int OptionWidth = 1560;
        int BoxLeft = 1740;
    };
    // The controls go into frame; index is the panel's index (the control
    // arrays' index of the window).
    ValuePanel(QWidget* frame, short index, const Design& design);

    QWidget* Frame;
    const short Index;
    QRadioButton* StringOpt;
    QRadioButton* MultiLineopt;
    QRadioButton* NumericOpt;
    QRadioButton* QWORDOpt;
    QRadioButton* DeleteOpt;
    QRadioButton* UndefinedOpt;
    QLineEdit* StringValue;
    QPlainTextEdit* MultiLineValue;
    QLineEdit* NumericValue;
    QLineEdit* QwordValue;
    QCheckBox* HexDisp;
    QCheckBox* QwordHexDisp;
    std::array<QLineEdit*, 6> HexBox{};

    // Lays the rows out from top (twips inside the frame): QWORD and Multi
    // String only when offered, Undefined's row kept but its option shown
    // only when asked. Returns the bottom of the last row.
    int LayOut(int top, bool offerQwordMulti, bool showUndefined);
    // Shows the named kind's value controls and hides the others.
    void SetVisibility(const QString& kindName);
    void ShowHexBoxNumeric();
    void ShowHexBoxQWORD();
    // Selects the kind's option (its Click shows its box).
    void Choose(short kind);
    // The kind of the selected option; Delete when none is selected.
    short ChosenKind() const;
    // Both hexadecimal forms from the decimal boxes, whichever kind shows.
    void FillHexFromDecimal();

    // Handlers, callable as the controls call them.
    void NumericValue_Change();
    void QwordValue_Change();
    void HexBox_Change(int box);
    void HexBox_Click(int box);

    // Runs after every change of kind or value (the drop-list editors store it).
    std::function<void()> Changed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool DecimalKeyPress(QLineEdit* box, QEvent* event);
    bool HexKeyPress(int box, QEvent* event);
    void Notify();

    int pitch_ = 400;
    int pitchBoth_ = 260;
    int optionWidth_ = 1560;
    int boxLeft_ = 1740;
    bool converting_ = false;
};

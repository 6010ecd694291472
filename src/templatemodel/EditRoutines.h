#pragma once
// What the template edit dialogs share that needs no window: the registry
// browser's seed and answer, the keystroke filters of the value boxes, and
// the exact conversion of DWORD and QWORD values between decimal and
// hexadecimal text. The window half (EditDialogHelpers.h) works on the
// dialogs' controls.
#include "platform/Wiring.h"

#include <QString>

// The key and value name the registry browser starts from and, when the
// user confirms, returns.
inline QString RegBrowseKey;
inline QString RegBrowseValueName;
// The policy's key in the Edit Policy window: an action row without a key
// of its own shows it.
inline QString DefaultRegKey;

struct EditDialogCalls {
    // The registry browser, shown modally; CancelFlag tells whether it was cancelled.
    Hook<void()> ShowRegistryBrowser{QStringLiteral("EditDialogCalls.ShowRegistryBrowser"),
                                     QStringLiteral("the registry browser")};
    // The beep of a refused keystroke.
    Hook<void()> Beep{QStringLiteral("EditDialogCalls.Beep"), QStringLiteral("the beep"), EntryKind::Optional};
};
inline EditDialogCalls EditDialog;

constexpr int KeyBackspace = 8;

// Lets "0" to "9" and Backspace through; any other key beeps and becomes 0.
void DigitsOnlyKeyPress(int& keyAscii);
// Mode 1 (the four-digit boxes and a value box shown in hexadecimal): digits
// and "A" to "F" in either case, passed upper-cased. Other modes: digits and
// Backspace. Anything else beeps and becomes 0.
void HexDigitKeyPress(int& keyAscii, int mode);
// The caret keys of a four-digit box (End, Home, Left, Up, Right, Down,
// Delete): true with the caret's new place; any other key false.
bool HexBoxKeyDown(int caret, int keyCode, int& newCaret);

// isQword: VbTrue (-1) a QWORD of 16 hexadecimal digits, any other value a DWORD of 8.
// The decimal digits, without a blank or leading zeros, of the first 8 or 16
// characters (a character that is not a hexadecimal digit counts as 0): the
// value boxes hold plain digits, and the largest QWORD must stay 20 long.
QString HexToDecimal(const QString& hex, int isQword);
// 8 or 16 hexadecimal digits; a value that does not fit shows the overflow
// message and gives the value modulo 2^32 or 2^64.
QString DecimalToHex(const QString& decimal, int isQword);
// Upper-case hexadecimal digits without leading zeros; "" for 0.
QString HexDigits(quint64 value);

// Plain decimal digits that fit a DWORD (up to 4,294,967,295) or a QWORD
// (up to 18,446,744,073,709,551,615). Longer texts are out of range whatever
// their leading digits.
bool NumericInRange(const QString& digits);
bool QwordInRange(const QString& digits);
// Digits without their leading zeros ("0" stays "0"): 1, 01 and 001 are one number.
QString SignificantDigits(const QString& digits);

bool EditRoutinesResetLinked();
inline const bool EditRoutinesResetAnchor = EditRoutinesResetLinked();

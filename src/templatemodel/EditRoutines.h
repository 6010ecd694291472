#pragma once
// What the template edit dialogs share that needs no window: the registry
// browser's seed and answer and the keystroke filters of the value boxes;
// the exact DWORD and QWORD conversions they use are foundation's
// (NumberText.h). The window half (EditDialogHelpers.h) works on the
// dialogs' controls.
#include "foundation/NumberText.h"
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

bool EditRoutinesResetLinked();
inline const bool EditRoutinesResetAnchor = EditRoutinesResetLinked();

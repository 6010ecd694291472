/*
 * Filters keystrokes by rewriting the key code in place: an accepted key stays or is upper-cased,
 * and a refused one becomes 0 after a beep through the EditDialog hook. Caret keys take a separate
 * path that computes a position and touches no control, so the caller must apply it.
 */
#include "templatemodel/EditRoutines.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegisteredEditRoutines = KeepStartValues(RegBrowseKey, RegBrowseValueName, DefaultRegKey);

void Refuse(int& keyAscii) {
    EditDialog.Beep();
    keyAscii = 0;
}
}  // namespace

void DigitsOnlyKeyPress(int& keyAscii) {
    if (keyAscii == KeyBackspace || (keyAscii >= '0' && keyAscii <= '9')) return;
    Refuse(keyAscii);
}

void HexDigitKeyPress(int& keyAscii, int mode) {
    if (keyAscii >= '0' && keyAscii <= '9') return;
    if (mode == 1) {
        // 'b' (98) gives 98 - 97 + 65 = 66, which is 'B'.
        const int upper = keyAscii >= 'a' && keyAscii <= 'z' ? keyAscii - 'a' + 'A' : keyAscii;
        if (upper >= 'A' && upper <= 'F') {
            keyAscii = upper;
            return;
        }
    } else if (keyAscii == KeyBackspace) {
        return;
    }
    Refuse(keyAscii);
}

bool HexBoxKeyDown(int caret, int keyCode, int& newCaret) {
    switch (keyCode) {
        case 35: newCaret = 3; return true;
        case 36: newCaret = 0; return true;
        // The caret stays within 0 to 3: from 3 it goes to 2, from 1 or 0 to 0.
        case 37: newCaret = caret < 2 ? 0 : caret - 1; return true;
        case 38:
        case 40:
        case 46: newCaret = caret; return true;
        case 39: newCaret = caret >= 3 ? 3 : caret + 1; return true;
        default: return false;
    }
}

bool EditRoutinesResetLinked() { return kRegisteredEditRoutines; }

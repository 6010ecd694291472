#pragma once
// What the ADML editor window reaches in the windows built above it (the
// developer diagnostics). app/ installs each entry.
#include "platform/Wiring.h"

#include <QString>

class QWidget;

struct ADMLEditorHooks {
    // The multilingual ADML inspector, modal over the editor window `over`
    // (its Debug button).
    Hook<void(QWidget* over)> ShowADMLInspector{QStringLiteral("ADMLEditorCalls.ShowADMLInspector"),
                                                QStringLiteral("the multilingual ADML inspector")};
};
inline ADMLEditorHooks ADMLEditorCalls;

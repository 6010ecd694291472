#pragma once
// What the template save dialog reaches in the template editor above it:
// the main window's list of ADML files to rebuild and its tattoo warning
// window. app/ installs them once the template editor exists.
#include "platform/Wiring.h"

#include <QString>

// The template editor's settings under HKEY_CURRENT_USER; its value
// "Tattooed Warning" holds "Ignore" once the user asked not to be warned.
inline const QString EditorSettingsKey = QStringLiteral("Software\\Morvit\\Quintal");
inline const QString TattooedWarningValue = QStringLiteral("Tattooed Warning");

struct AdmSaveHooks {
    // Appends a line (a carriage return, three blanks, the name and ".adml")
    // to ADMLFileList of the template editor's main window.
    Hook<void(const QString& line)> AppendADMLFileList{QStringLiteral("AdmSaveCalls.AppendADMLFileList"),
                                                       QStringLiteral("the template editor's ADML file list")};
    // TattooedPolcywarning, modal.
    Hook<void()> ShowTattooWarning{QStringLiteral("AdmSaveCalls.ShowTattooWarning"),
                                   QStringLiteral("the tattoo warning window")};
};
inline AdmSaveHooks AdmSaveCalls;

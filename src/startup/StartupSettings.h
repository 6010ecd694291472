#pragma once
// How start-up reads its settings from the registry into the run-wide state
// (runstate/StartupState.h), and sets the work folder.
#include "runstate/StartupState.h"

#include <QString>

// A setting as start-up reads it: the policy branch first, then the user's
// own value; locked tells which one supplied it.
QString ReadSetting(const QString& valueName, bool& locked);
// Only the exact text "Yes" switches a flag on.
bool SettingIsOn(const QString& value);
// Settings 1 to 7 in their order; help topic 40 opens as soon as Auto Help
// is found on.
void ReadStartupSettings();
// The QWORD setting, read later than the others (it has no lock).
void ReadQwordSetting();
// A warning value under the program key (not looked up under the policy key).
QString ReadWarningValue(const QString& valueName);
void SetSearchDefaults();
// <temp>\Varnek\, created; the program folder's Varnek\ when that fails.
void SetWorkFolder();

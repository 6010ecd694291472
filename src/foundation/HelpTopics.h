#pragma once
// Context help as every window and start-up ask for it: the Auto Help setting,
// the window the help belongs to and the help folder, shown through the
// platform's help (platform/Help.h).
#include <QObject>
#include <QPointer>
#include <QString>

inline bool AutoHelp = false;
// The window the help window belongs to.
inline QPointer<QObject> HelpOwnerForm;
// The help folder, <program folder>/help; empty until the first help request.
inline QString HelpFilePath;

// A window's Help button passes fromActivation false, its activation handler true.
void ShowHelp(int topic, bool fromActivation);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool HelpTopicsResetLinked();
inline const bool HelpTopicsResetAnchor = HelpTopicsResetLinked();

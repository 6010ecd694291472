#pragma once
// Context help: one HTML page per context number in a help folder
// (<program folder>/help/<number>.html), shown in the one help window
// "Oltrane Help" (platform/HelpWindow.h). The call keeps the shape of
// HtmlHelp with HH_HELP_CONTEXT.
#include <QString>

class QObject;

constexpr int HH_HELP_CONTEXT = 15;

inline const QString HelpWindowTitle = QStringLiteral("Oltrane Help");

enum class HelpCallResult {
    Shown,       // the help window is open at the topic (or says it has no page)
    NoWindow,    // the help folder is missing: no window was opened
    LoadFailed,  // no help window can be made at all (no graphical application)
};

// Opens the help window at a topic of a help folder (a path of the program,
// mapped by ToLinuxPath), or moves
// the open one there. The owner is the window the help belongs to: a newly
// opened help window is placed over it. Commands other than HH_HELP_CONTEXT
// are not supported (LoadFailed). Answered by the current Ui.
HelpCallResult HtmlHelp(QObject* owner, const QString& helpFolder, int command, int topic);

// The help window exists and is shown.
bool HelpWindowVisible();

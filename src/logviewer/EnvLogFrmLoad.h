#pragma once
// The log viewer window's load sequence up to the parse: where the logs are,
// the files found, the backwards read in the loading dialog, the parse of the
// debug logs and the merge of the Preferences trace logs. The window runs it
// and then fills its tabs from LogLines.
#include <functional>

struct TabFillShare;

// Where to load from: a "FILE=" path of the start-up command line (taken
// once, then cleared), else the location dialog. False when it was cancelled:
// nothing is loaded and the old display stays.
bool ChooseLogLocation();

// Fills LogFiles, LineBuffer, TraceLineInfo and LogLines. treatAsTrace marks
// the single file of a ByFile load as a Preferences trace log. The window's
// reset of its two Preferences type boxes runs where the load empties its
// data. False when no log was found (after the "Could not locate" box).
// With matches, the debug logs' lines are matched against LogRules as they
// are parsed, for the fill that follows (LogTree.h, LineMatcher).
bool DoLoadFile(bool treatAsTrace, const std::function<void()>& resetPreferenceTypes = {},
                TabFillShare* matches = nullptr);
// The parse after the read: each debug log cut into LogLines, each trace log
// tagged, then the trace logs merged (DoLoadFile's end).
void ParseReadLogs(TabFillShare* matches = nullptr);

#pragma once
// The Group Policy Preferences trace logs: every trace line is tagged with
// its side (computer or user) and the extension that wrote it, then the lines
// of all trace logs are merged into LogLines by date and time, the computer
// side first.
#include <QString>

#include <vector>

struct TraceLineEntry {
    int Side = 0;  // 0 none yet, 1 computer, 2 user
    int FileIndex = 0;
    // The name written after "Entering ProcessGroupPolicyEx", as its index
    // among the load's extension names (LogLines.h ExtensionNameIndex); 0 none.
    quint16 Extension = 0;
};
// One entry per ReadLines element.
inline std::vector<TraceLineEntry> TraceLineInfo;

// The merge's best and second-best file.
inline double BestDate = 0;
inline int BestFile = 0;
inline double SecondDate = 0;

// Tags the lines of one trace log; lowers its LastLine past the lines before
// its first extension start.
void ProcessPreference(qint32 fileIndex);
// Moves MergeLine of the file to its next line of the side and reads its date.
void FetchDate(int fileIndex, int side);
// Merges every tagged trace line into LogLines.
void ProcessPreferenceLogs();

// The date and time of a trace line's date and time texts: year-month-day,
// or the locale's day-month-year or month-day-year; false when none reads it.
bool ParseTraceDate(const QString& text, double& date);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool PreferenceLogsResetLinked();
inline const bool PreferenceLogsResetAnchor = PreferenceLogsResetLinked();

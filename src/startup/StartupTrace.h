#pragma once
#include <QString>

// Start-up's trace step: "DEBUG" anywhere in the upper-cased command line
// (also inside "NODEBUG") starts the trace at %TEMP%\Varnek Debug.TXT: the
// "Logging to" box, the old file deleted, the five header lines; "NODEBUG"
// then switches it off again.
void StartDebugTrace(const QString& commandLine);

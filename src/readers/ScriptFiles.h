#pragma once
// The INI-style files of the Scripts and Remote Installation extensions
// (Scripts\scripts.ini, Microsoft\RemoteInstall\OSCfilter.ini), one row per
// key=value line, and the software installation advertisements
// (Applications\*.AAS), one row per application.
#include "readers/ReadFrame.h"

// ProcessINIFile(path, gpoIndex) and ProcessAASFiles(folder, gpoIndex) are
// declared in readers/ReadFrame.h.

// One advertisement file: always exactly one row, key path "Application",
// Value the application's name ("Unknown Application" when the file cannot
// be read or its layout does not fit), Name the second text.
void ProcessAASFile(const QString& path, qint32 gpoIndex);

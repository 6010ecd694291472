#pragma once
// The line buffer's open and save (foundation/OKGeneral.h) for files too
// large to go through the line buffer: the same messages, retries and error
// states, with the lines read or written one at a time. The line buffer
// itself is left as it is.
#include "platform/TextLines.h"

#include <QString>

#include <functional>

// Opens fileName (a Windows path) to be read line by line. A missing file,
// or a folder of that name, is logged as not found and reads as no lines; a
// file that cannot be read asks Abort, Retry, Ignore as OpenFile does, and
// an answer other than Retry sets FileErrorState to errorAction. True when
// the reader holds the file.
bool OpenFileStreamed(const QString& fileName, TextLineReader& reader, int errorAction);

// SaveFile (fileName, no backup copy, forced) for the lines produce writes
// (see WriteSystemTextLines, platform/TextLines.h): written to a temporary
// name and renamed, a read-only file made writable for the save, a failure
// answered Abort, Retry, Ignore. FileErrorState is SkipFile when the file
// was not saved.
void SaveFileStreamed(const QString& fileName, const std::function<void(TextLineWriter&)>& produce);

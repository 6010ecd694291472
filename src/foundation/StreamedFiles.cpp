/*
 * Opens and saves text files line by line, with both directions steered by the shared
 * FileErrorState: a state already too high turns the call into a silent no-op.
 */
#include "foundation/StreamedFiles.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

bool OpenFileStreamed(const QString& fileName, TextLineReader& reader, int errorAction) {
    // An earlier, graver error stays in force for the caller; a state up to SkipFile is cleared
    // below.
    if (FileErrorState > SkipFile) return false;
    FileErrorState = 0;
    for (;;) {
        // A blank name takes the not-found path without reaching the reader.
        const int e = TrimBlanks(fileName).isEmpty() ? 53 : reader.Open(ToLinuxPath(fileName));
        if (e == 0) {
            LogMessage(QStringLiteral("Successfully opened File ") + fileName);
            return true;
        }
        // A folder of the name is no file, as for OpenFile.
        if (e == 53 || e == 76 || e == 75) {
            LogMessage(QStringLiteral("File ") + DQ + fileName + DQ + QStringLiteral(" not found."));
            // FileErrorState is still 0 here, which tells a missing file from a failed one, as
            // both return false.
            return false;
        }
        const int answer =
            LoggedMsgBox(QStringLiteral("Unexpected Error ") + Str(e) + QStringLiteral(" in OpenFile. ") + Cr +
                             QStringLiteral("File name:") + fileName + Cr + FileErrorDescription(e),
                         vbAbortRetryIgnore);
        if (answer == vbRetry) continue;
        FileErrorState = short(errorAction);
        return false;
    }
}

void SaveFileStreamed(const QString& fileName, const std::function<void(TextLineWriter&)>& produce) {
    if (FileErrorState > SkipParagraph) return;
    // If this callback is run again for a retry, produce runs again too, so it must be able to
    // write all its lines afresh.
    WriteFileWithRetries(fileName, [&](const QString& linuxPath, QString* error, bool* openFailed) {
        return WriteSystemTextLines(linuxPath, produce, error, openFailed);
    });
}

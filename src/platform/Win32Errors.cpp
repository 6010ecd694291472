/*
 * Turns two separate sets of error numbers into English text: system result codes through a hash
 * table, and file-error numbers through a switch. The sets overlap in value but not in meaning, so
 * a number must go to the function of its own set. They also differ for unknown numbers: the first
 * function returns an empty string, the second a general text.
 */
#include "platform/Win32Errors.h"

#include <QHash>

// Code 5 gives "Access is denied." plus CR LF, while 4, which is not in the table, gives an empty
// string. Callers that put the text inside a sentence or compare it must allow for the line end.
QString FormatMessageText(qint32 code) {
    // Built once, on the first call, and only read afterwards. The values are pointers to string
    // literals, which live as long as the program. The order of entries has no effect on the
    // lookup, but each code should appear once, since a later duplicate would replace the earlier
    // text.
    static const QHash<qint32, const char*> texts = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {13, "The data is invalid."},
        {21, "The device is not ready."},
        {32, "The process cannot access the file because it is being used by another process."},
        {53, "The network path was not found."},
        {65, "Network access is denied."},
        {67, "The network name cannot be found."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {122, "The data area passed to a system call is too small."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {145, "The directory is not empty."},
        {183, "Cannot create a file when that file already exists."},
        {234, "More data is available."},
        {259, "No more data is available."},
        {1010, "The configuration registry key is invalid."},
        {1011, "The configuration registry key could not be opened."},
        {1012, "The configuration registry key could not be read."},
        {1013, "The configuration registry key could not be written."},
        {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
        {1020, "An attempt was made to create a symbolic link in a registry key that already has subkeys or values."},
        {1168, "Element not found."},
        {1326, "The user name or password is incorrect."},
        {1332, "No mapping between account names and security IDs was done."},
        {1337, "The security ID structure is invalid."},
        {1355, "The specified domain either does not exist or could not be contacted."},
        {1460, "This operation returned because the timeout period expired."},
        {1722, "The RPC server is unavailable."},
        {1223, "The operation was canceled by the user."},
        {8202, "The specified directory service attribute or value does not exist."},
        {8206, "The directory service is busy."},
        {8207, "The directory service is unavailable."},
        {8224, "An operations error occurred."},
        {8225, "A protocol error occurred."},
        {8226, "The time limit for this request was exceeded."},
        {8227, "The size limit for this request was exceeded."},
        {8228, "The administrative limit for this request was exceeded."},
        {8231, "The authentication method is not supported."},
        {8232, "A more secure authentication method is required for this server."},
        {8233, "Inappropriate authentication."},
        {8234, "The authentication mechanism is unknown."},
        {8235, "A referral was returned from the server."},
        {8236, "The server does not support the requested critical extension."},
        {8237, "This request requires a secure connection."},
        {8238, "Inappropriate matching."},
        {8239, "A constraint violation occurred."},
        {8240, "There is no such object on the server."},
        {8242, "An invalid dn syntax has been specified."},
        {8245, "The server is unwilling to process the request."},
        {8250, "The server is not operational."},
        {8251, "A local error has occurred."},
        {8252, "An encoding error has occurred."},
        {8253, "A decoding error has occurred."},
        {8254, "The search filter cannot be recognized."},
        {8255, "One or more parameters are illegal."},
        {8256, "The specified method is not supported."},
        {8258, "The specified control is not supported by the server."},
    };
    auto it = texts.constFind(code);
    // Returns before the line end is added, so isEmpty() is enough to detect an unknown code.
    if (it == texts.constEnd()) return {};
    // Latin-1 is enough as the texts are plain ASCII; a text with other characters would need a
    // different conversion here.
    return QString::fromLatin1(*it) + QStringLiteral("\r\n");
}

// Takes numbers such as those TextLineReader::Open returns, not Win32 codes. The text has no line
// end, unlike that of FormatMessageText.
QString FileErrorDescription(int number) {
    switch (number) {
        // In the system table above, 5 is "Access is denied."; the nearest text to that here is
        // 70.
        case 5: return QStringLiteral("Invalid procedure call or argument");
        case 7: return QStringLiteral("Out of memory");
        case 52: return QStringLiteral("Bad file name or number");
        // A missing file is 53 here but 2 among the system codes, where 53 means a network path
        // that was not found.
        case 53: return QStringLiteral("File not found");
        case 55: return QStringLiteral("File already open");
        case 57: return QStringLiteral("Device I/O error");
        case 58: return QStringLiteral("File already exists");
        case 61: return QStringLiteral("Disk full");
        case 62: return QStringLiteral("Input past end of file");
        case 67: return QStringLiteral("Too many files");
        case 68: return QStringLiteral("Device unavailable");
        case 70: return QStringLiteral("Permission denied");
        case 71: return QStringLiteral("Disk not ready");
        // Also what TextLineReader::Open reports for a folder.
        case 75: return QStringLiteral("Path/File access error");
        case 76: return QStringLiteral("Path not found");
        // Covers every number not listed, 0 included, so the result is never empty and can't be
        // used to test for success.
        default: return QStringLiteral("Application-defined or object-defined error");
    }
}

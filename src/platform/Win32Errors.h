#pragma once
// Win32 result codes the callers test, and their system texts.
#include <QString>

enum Win32Error : int {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_NOT_READY = 21,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_BAD_NETPATH = 53,
    ERROR_NETWORK_ACCESS_DENIED = 65,
    ERROR_BAD_NET_NAME = 67,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_BADKEY = 1010,
    ERROR_KEY_DELETED = 1018,
    ERROR_KEY_HAS_CHILDREN = 1020,
    ERROR_NOT_FOUND = 1168,
    ERROR_LOGON_FAILURE = 1326,
    ERROR_NO_SUCH_DOMAIN = 1355,
    ERROR_NONE_MAPPED = 1332,
    ERROR_INVALID_SID = 1337,
    ERROR_RPC_S_SERVER_UNAVAILABLE = 1722,
    ERROR_TIMEOUT = 1460,
    ERROR_DS_SERVER_DOWN = 8250,
};

// The system's message for a code, as FormatMessage gives it: the text
// followed by CR LF; empty when the system has no text for the code.
QString FormatMessageText(qint32 code);

// The description of a file-error number (5, 52, 53, 68, 70, 75, 76 ...).
QString FileErrorDescription(int number);

/*
 * Reads and writes single registry values, opening the key for each call and closing it again
 * before returning. Reads go through QueryRegValueBytes and need an existing key, while writes go
 * through PutValue, which creates a missing key first. The open, create, query and set calls share
 * RegResult, so its code belongs to the latest of them and must be read before the next call.
 */
#include "foundation/RegeditOK.h"

#include "platform/Win32Errors.h"

namespace {
// Success is -1 and not zero, so results must be compared with this constant: a Win32 error code
// is nonzero too and would pass a plain truth test.
constexpr qint32 kTrue = -1;

// Lays the number out lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56
// 34 12. The unsigned copy keeps the shifts free of sign bits, so -2 becomes FE FF FF FF.
QByteArray DwordBytes(qint32 number) {
    QByteArray bytes(4, '\0');
    const quint32 u = quint32(number);
    for (int i = 0; i < 4; ++i) bytes[i] = char((u >> (8 * i)) & 0xFF);
    return bytes;
}

// Writes one value through a key opened (or created) with the given access.
qint32 PutValue(HKEY hive, const QString& keyPath, quint32 access, const QString& valueName, quint32 type,
                const QByteArray& data) {
    HKEY handle = 0;
    const qint32 opened = OpenOrCreateRegKey(hive, keyPath, access, handle);
    if (opened != kTrue) return opened;
    RegResult = RegSetValueEx(handle, valueName, type, data);
    RegCloseKey(handle);
    return RegResult == ERROR_SUCCESS ? kTrue : RegResult;
}
}  // namespace

QString TrimKeySlashes(const QString& keyPath) {
    QString path = keyPath;
    // At most one backslash goes from each end, so "\Software\Demo\" becomes "Software\Demo". A
    // lone "\" is already empty when the second test runs.
    if (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path;
}

bool OpenRegKeyQuiet(HKEY hive, const QString& keyPath, quint32 access, HKEY& handle) {
    handle = 0;
    RegResult = RegOpenKeyEx(hive, TrimKeySlashes(keyPath), access, &handle);
    return RegResult == ERROR_SUCCESS;
}

qint32 CreateRegKeyAccess(HKEY hive, const QString& keyPath, quint32 access) {
    HKEY handle = 0;
    RegResult = RegCreateKeyEx(hive, TrimKeySlashes(keyPath), access, &handle);
    if (RegResult != ERROR_SUCCESS) return RegResult;
    // The key only had to exist; OpenOrCreateRegKey opens it again to get the handle it passes on.
    RegCloseKey(handle);
    return kTrue;
}

qint32 OpenOrCreateRegKey(HKEY hive, const QString& keyPath, quint32 access, HKEY& handle) {
    if (OpenRegKeyQuiet(hive, keyPath, access, handle)) return kTrue;
    const qint32 created = CreateRegKeyAccess(hive, keyPath, access);
    if (created != kTrue) return created;
    // This second open can fail although the create succeeded, and RegResult then holds the code
    // of this open. On success the caller owns the handle and must close it.
    if (OpenRegKeyQuiet(hive, keyPath, access, handle)) return kTrue;
    return RegResult;
}

namespace {
// A value's data as its bytes; false, with RegResult set, when the key or
// the value cannot be read.
bool QueryRegValueBytes(HKEY hive, const QString& keyPath, const QString& valueName, QByteArray& bytes) {
    HKEY handle = 0;
    if (!OpenRegKeyQuiet(hive, keyPath, KEY_QUERY_VALUE, handle)) return false;
    quint32 type = 0;
    QByteArray raw;
    RegResult = RegQueryValueEx(handle, valueName, &type, &raw);
    RegCloseKey(handle);
    if (RegResult != ERROR_SUCCESS) return false;
    bytes = RegDataAsBytes(type, raw);
    return true;
}
}  // namespace

qint32 GetRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32& number) {
    // Cleared first, so a failed read leaves 0 and not the caller's old number.
    number = 0;
    QByteArray bytes;
    if (!QueryRegValueBytes(hive, keyPath, valueName, bytes)) return RegResult;
    // A longer value does not fit the number, as the API's four-byte buffer.
    if (bytes.size() > 4) {
        RegResult = ERROR_MORE_DATA;
        return RegResult;
    }
    quint32 u = 0;
    // Runs from the last byte down, the reverse of DwordBytes: the bytes 10 27 give 0x2710, which
    // is 10000. Data shorter than four bytes is accepted, and empty data gives 0.
    for (int i = int(bytes.size()) - 1; i >= 0; --i) u = (u << 8) | uchar(bytes[i]);
    number = qint32(u);
    return kTrue;
}

qint32 GetRegBinary(HKEY hive, const QString& keyPath, const QString& valueName, QByteArray& data) {
    data.clear();
    return QueryRegValueBytes(hive, keyPath, valueName, data) ? kTrue : RegResult;
}

qint32 PutRegString(HKEY hive, const QString& keyPath, const QString& valueName, const QString& text) {
    return PutValue(hive, keyPath, KEY_READ_WRITE, valueName, REG_SZ, RegStringData(text));
}

qint32 PutRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32 number) {
    return PutValue(hive, keyPath, KEY_ALL_ACCESS, valueName, REG_DWORD, DwordBytes(number));
}

/*
 * Opens, creates, reads, writes, lists and deletes registry keys and values, and shows failures in
 * message boxes. Most calls go through OpenRegKey, which leaves the handle, the trimmed path and
 * the result code in RegKeyHandle, RegKeyPath and RegResult; the caller copies the handle, uses it
 * and closes it with CloseOwnHandle. ListSubKeys and ListRegValues put their answers in the shared
 * KeyList and RegValueList, counted from 1. A further call overwrites this shared state, so
 * whatever is needed later must be copied first.
 */
#include "foundation/Regedit.h"

#include "foundation/OKMsgfile.h"
#include "foundation/RegeditOK.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <algorithm>

namespace {
constexpr int kMaxSubKeys = 10000;

const bool kRegisteredRegedit =
    KeepStartValues(RegResult, RegKeyHandle, RegKeyPath, KeyList, KeyListCount, RegValueList);

// The registry error box: OK and Cancel, the answer is not used.
void RegBox(const QString& message) { LoggedMsgBox(message, vbOKCancel, vbIgnore); }

bool IsStringType(quint32 type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The length is given in UTF-16 units, so embedded NULs are kept and an odd last byte is dropped.
QString DecodeWide(const QByteArray& data) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
}

// The data of a value written, as the error boxes show it.
QString DataText(quint32 type, const QByteArray& data) {
    if (IsStringType(type)) return RegStringFromData(data);
    if (type == REG_DWORD && data.size() == 4) {
        qint32 n = 0;
        // The registry stores the lowest byte first, so the bytes are taken from the end: 10 27 00
        // 00 gives hex 2710, which is 10000.
        for (int i = 3; i >= 0; --i) n = qint32((quint32(n) << 8) | uchar(data[i]));
        return Str(n);
    }
    return QString::fromLatin1(data);
}

// The shared handle is cleared only if it is the one being closed, so no closed handle stays
// behind and one opened since then is kept.
void CloseOwnHandle(HKEY handle) {
    RegCloseKey(handle);
    if (RegKeyHandle == handle) RegKeyHandle = 0;
}

// Takes off at most one backslash at each end: "\Software\A\" becomes "Software\A".
QString TrimTrailingThenLeading(QString path) {
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    if (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    return path;
}

template <typename Entry, typename NameOf>
void SortByUpperName(std::vector<Entry>& list, NameOf nameOf) {
    // Entry 0 is a filler that stays in place, so up to two entries mean at most one real one and
    // nothing to sort.
    if (list.size() <= 2) return;
    // Upper-cased once per entry; stable, so equal names keep the stored order.
    std::vector<std::pair<QString, Entry>> keyed;
    keyed.reserve(list.size() - 1);
    // std::move is only a cast here; the entry is moved inside emplace_back, after its upper-cased
    // name has been made.
    for (size_t i = 1; i < list.size(); ++i) keyed.emplace_back(nameOf(list[i]).toUpper(), std::move(list[i]));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) list[i + 1] = std::move(keyed[i].second);
}
}  // namespace

// Text is stored as UTF-16 and is returned in the code page; data of the other types passes
// through unchanged.
QByteArray RegDataAsBytes(quint32 type, const QByteArray& data) {
    if (IsStringType(type)) return ToCodePage(DecodeWide(data));
    return data;
}

QString GetProgramRegRoot(const QString&) { return QStringLiteral("Software\\Morvit\\Varnek"); }

// Returns 0 when the key is open and 1 otherwise. On success the caller owns RegKeyHandle and must
// close it. On failure the handle and path are cleared and RegResult keeps the reason, even when
// keyMode, accessCode or quiet suppresses the box.
int OpenRegKey(HKEY hive, const QString& keyPath, int keyMode, int accessCode, bool quiet) {
    const QString path = TrimTrailingThenLeading(keyPath);
    HKEY handle = 0;
    RegResult = RegOpenKeyEx(hive, path, KEY_ALL_ACCESS, &handle);
    // Only a denial leads to a retry with fewer rights; other errors stand at once. Success may
    // therefore mean a key open for reading only, and a later write through it can still be
    // denied.
    if (RegResult == ERROR_ACCESS_DENIED) RegResult = RegOpenKeyEx(hive, path, KEY_READ_WRITE, &handle);
    if (RegResult == ERROR_ACCESS_DENIED) RegResult = RegOpenKeyEx(hive, path, KEY_READ, &handle);
    if (RegResult == ERROR_SUCCESS) {
        RegKeyHandle = handle;
        RegKeyPath = path;
        return 0;
    }
    RegKeyHandle = 0;
    RegKeyPath.clear();
    if (!quiet) {
        if (RegResult == ERROR_FILE_NOT_FOUND) {
            // A missing key is reported only under MustExist, but the result is 1 in both modes.
            if (keyMode == MustExist)
                RegBox(QStringLiteral("Unable to Find key:") + Cr + QStringLiteral("Key=") + path);
        } else if (RegResult == ERROR_ACCESS_DENIED) {
            if (accessCode != IgnoreAccessDenied)
                RegBox(QStringLiteral("Access to Key disallowed:") + Cr + QStringLiteral("Key=") + path);
        } else {
            MsgBox(GetSystemErrorText(RegResult), vbOKOnly);
            RegBox(QStringLiteral("Error moving key ") + Cr + QStringLiteral("Key=") + path + Cr +
                   QStringLiteral("RC=") + Str(RegResult));
        }
    }
    return 1;
}

int TryOpenRegKey(HKEY hive, const QString& keyPath, int keyMode) {
    return OpenRegKey(hive, keyPath, keyMode, ReportAccessDenied, false);
}

// Walks the path from the top and creates each level that cannot be opened, under the parent
// opened for that purpose. An existing key is left as it is. Nothing is returned, so SetRegValue
// opens the key again to learn whether it is there.
void CreateRegKey(HKEY hive, const QString& keyPath, int) {
    QString path = keyPath;
    if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
    if (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    if (OpenRegKey(hive, path, MayExist, ReportAccessDenied, false) == 0) {
        CloseOwnHandle(RegKeyHandle);
        return;
    }
    const QStringList levels = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString parent;
    for (const QString& level : levels) {
        const QString here = parent.isEmpty() ? level : parent + QLatin1Char('\\') + level;
        // At the first level parent is empty and the joined path starts with a backslash, which
        // OpenRegKey trims off.
        if (OpenRegKey(hive, parent + QLatin1Char('\\') + level, MayExist, ReportAccessDenied, false) == 0) {
            CloseOwnHandle(RegKeyHandle);
            parent = here;
            continue;
        }
        // For the first level this opens the empty path, which is the hive itself.
        if (OpenRegKey(hive, parent, MustExist, ReportAccessDenied, false) != 0) return;
        const HKEY parentHandle = RegKeyHandle;
        HKEY created = 0;
        RegResult = RegCreateKeyEx(parentHandle, level, KEY_ALL_ACCESS, &created);
        CloseOwnHandle(parentHandle);
        if (RegResult == ERROR_SUCCESS) {
            // The new key's handle is not needed: the next level opens its parent by path.
            RegCloseKey(created);
        } else if (RegResult == ERROR_ACCESS_DENIED) {
            RegBox(QStringLiteral("Access Denied when creating Key:") + Cr + QStringLiteral("Base Key=") + parent + Cr +
                   QStringLiteral("NewKey=") + level);
        } else {
            RegBox(QStringLiteral("Unable to create Key:") + Cr + QStringLiteral("Base Key=") + parent + Cr +
                   QStringLiteral("NewKey=") + level + Cr + QStringLiteral("RC=") + Str(RegResult));
            return;
        }
        parent = here;
    }
}

void SetRegValue(HKEY hive, const QString& keyPath, const QString& valueName, const QByteArray& data, int valueType,
                 int keyMode) {
    // Opened with MayExist even when the caller demands the key, so a missing key raises the box
    // below and not a second one from OpenRegKey.
    if (OpenRegKey(hive, keyPath, MayExist, ReportAccessDenied, false) != 0) {
        if (keyMode == MustExist) {
            RegBox(QStringLiteral("Key Does not exist:") + Cr + QStringLiteral("Key=") + keyPath);
            return;
        }
        CreateRegKey(hive, keyPath, keyMode);
        if (OpenRegKey(hive, keyPath, MayExist, ReportAccessDenied, false) != 0) {
            RegBox(QStringLiteral("Unable to create Key:") + Cr + QStringLiteral("Key=") + keyPath);
            return;
        }
    }
    const HKEY handle = RegKeyHandle;
    RegResult = RegSetValueEx(handle, valueName, quint32(valueType), data);
    // Closed before any box appears, so the key is not held open while the user reads. RegKeyPath
    // survives the closing and is still shown in the boxes.
    CloseOwnHandle(handle);
    if (RegResult == ERROR_SUCCESS) return;
    const QString text = DataText(quint32(valueType), data);
    // Text is judged after decoding, because the data of an empty string may still hold its ending
    // NUL.
    const bool empty = IsStringType(quint32(valueType)) ? text.isEmpty() : data.isEmpty();
    const QString lines = Cr + QStringLiteral("Base Key=") + RegKeyPath + Cr + QStringLiteral("Data Descriptor=") +
                          valueName + Cr + QStringLiteral("Data Value=") + text;
    if (RegResult == ERROR_ACCESS_DENIED && !empty)
        RegBox(QStringLiteral("Access Denied when creating Key:") + lines);
    else
        RegBox(QStringLiteral("Unable to Add Data:") + lines);
}

void SetRegString(HKEY hive, const QString& keyPath, const QString& valueName, const QString& text, int keyMode) {
    SetRegValue(hive, keyPath, valueName, RegStringData(text), REG_SZ, keyMode);
}

void SetRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32 number, int keyMode) {
    QByteArray bytes(4, '\0');
    const quint32 u = quint32(number);
    // Lowest byte first, as the registry expects: 258 is written as 02 01 00 00 and -1 as four
    // bytes FF. The unsigned copy keeps the shifts well defined for negative numbers.
    for (int i = 0; i < 4; ++i) bytes[i] = char((u >> (8 * i)) & 0xFF);
    SetRegValue(hive, keyPath, valueName, bytes, REG_DWORD, keyMode);
}

// Deletes by way of the parent key. With recurse, a key that has subkeys is emptied depth first
// and then deleted itself; without it, such a key is reported and left alone.
void DeleteRegKey(HKEY hive, const QString& keyPath, int keyMode, bool recurse) {
    const QString path = TrimTrailingThenLeading(keyPath);
    const int cut = int(path.lastIndexOf(QLatin1Char('\\')));
    // "A\B\C" splits into the parent "A\B" and the level "C". A path with no backslash has an
    // empty parent, which opens the hive.
    const QString parent = cut < 0 ? QString() : path.left(cut);
    const QString level = cut < 0 ? path : path.mid(cut + 1);
    if (OpenRegKey(hive, parent, keyMode, ReportAccessDenied, false) != 0) return;
    const HKEY parentHandle = RegKeyHandle;
    RegResult = RegDeleteKey(parentHandle, level);
    if (RegResult == ERROR_ACCESS_DENIED) {
        // The registry refuses a key with subkeys with the same code as a
        // real denial; a key that cannot be opened for deletion is denied.
        HKEY probe = 0;
        const LONG rc = RegOpenKeyEx(parentHandle, level, KEY_ALL_ACCESS, &probe);
        // The probe only answers whether the key can be opened; it is closed at once so that it
        // does not stay open during the deletion.
        if (rc == ERROR_SUCCESS) RegCloseKey(probe);
        CloseOwnHandle(parentHandle);
        RegResult = ERROR_ACCESS_DENIED;
        if (rc != ERROR_SUCCESS) {
            RegBox(QStringLiteral("Unable to delete Key:") + path + Cr + QStringLiteral("Return code=") +
                   Str(RegResult));
            return;
        }
        if (!recurse) {
            RegBox(QStringLiteral("Registry Key cannot be deleted because it contains sub keys:") + path);
            return;
        }
        ListSubKeys(hive, path, MustExist);
        // KeyList is refilled by every level, so take the names first.
        QStringList names;
        for (int i = 1; i <= KeyListCount; ++i) names.append(KeyList[size_t(i)].Name);
        for (const QString& name : names) DeleteRegKey(hive, path + QLatin1Char('\\') + name, MustExist, true);
        // The subkeys have been dealt with, so this call does not recurse: if the key still
        // refuses, it ends with a box instead of starting over.
        DeleteRegKey(hive, path, MustExist, false);
        return;
    }
    CloseOwnHandle(parentHandle);
    if (RegResult == ERROR_SUCCESS) {
        LogMessage(QStringLiteral("Deleted Registry Key ") + path);
    } else if (RegResult == ERROR_FILE_NOT_FOUND) {
        if (keyMode == MustExist) RegBox(QStringLiteral("Registry Key for deletion not found:") + path);
    } else {
        RegBox(QStringLiteral("Unable to delete Key:") + path + Cr + QStringLiteral("Return code=") + Str(RegResult));
    }
}

// With quiet no box is shown, and RegResult is the one sign of whether the value was deleted. A
// missing value is reported only under MustExist.
void DeleteRegValue(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, bool quiet) {
    const QString path = TrimTrailingThenLeading(keyPath);
    if (OpenRegKey(hive, path, keyMode, ReportAccessDenied, quiet) != 0) return;
    const HKEY handle = RegKeyHandle;
    RegResult = RegDeleteValue(handle, valueName);
    CloseOwnHandle(handle);
    if (quiet || RegResult == ERROR_SUCCESS) return;
    if (RegResult == ERROR_FILE_NOT_FOUND) {
        if (keyMode == MustExist)
            RegBox(QStringLiteral("Key for deletion not found:") + Cr + QStringLiteral("Base Key=") + RegKeyPath + Cr +
                   QStringLiteral("Key=") + path);
    } else {
        RegBox(QStringLiteral("Unable to delete Key:") + Cr + QStringLiteral("Base Key=") + RegKeyPath + Cr +
               QStringLiteral("Key=") + path + Cr + QStringLiteral("Return code=") + Str(RegResult));
    }
}

// Returns empty text both for a failure and for a value that is empty; RegResult tells them apart.
// The key is opened with the right to query only, so reading works where writing is denied.
QString GetRegString(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, int accessCode,
                     bool quiet) {
    HKEY handle = 0;
    if (OpenRegKeyQuiet(hive, keyPath, KEY_QUERY_VALUE, handle)) {
        quint32 type = 0;
        QByteArray data;
        RegResult = RegQueryValueEx(handle, valueName, &type, &data);
        RegCloseKey(handle);
        if (RegResult == ERROR_SUCCESS) {
            if (IsStringType(type)) return RegStringFromData(data);
            // Data that is not text ends at its first zero byte: 41 42 00 43 gives "AB".
            const int nul = int(data.indexOf('\0'));
            return QString::fromLatin1(nul < 0 ? data : data.left(nul));
        }
    }
    if (!quiet) {
        const QString lines = Cr + QStringLiteral("Key=") + keyPath + Cr + QStringLiteral("Value=") + valueName;
        if (RegResult == ERROR_FILE_NOT_FOUND) {
            if (keyMode == MustExist) RegBox(QStringLiteral("Unable to find requested Registry Key:") + lines);
        } else if (RegResult == ERROR_ACCESS_DENIED) {
            if (accessCode == ReportAccessDenied) RegBox(QStringLiteral("Unable to to access Registry key:") + lines);
        } else {
            RegBox(QStringLiteral("Unexpected error accessing Registry key:") + lines + Cr + QStringLiteral("Error=") +
                   GetSystemErrorText(RegResult));
        }
    }
    return {};
}

QString GetPolicyRegValue(HKEY hive, const QString& keyPath, const QString& valueName, bool& locked) {
    const QString value =
        GetRegString(hive, QStringLiteral("Software\\Policies\\") + keyPath, valueName, 0, IgnoreAccessDenied, false);
    // Tested right after the read, before another registry call changes RegResult. A policy value
    // that exists but is empty still wins and locks the setting.
    if (RegResult == ERROR_SUCCESS) {
        locked = true;
        return value;
    }
    locked = false;
    return GetRegString(hive, QStringLiteral("Software\\") + keyPath, valueName, 0, IgnoreAccessDenied, false);
}

// Goes through the values one by one instead of asking by name, so that blanks around the name and
// its case do not matter. Returns 0 both for a stored zero and for a value not found.
qint32 GetRegValueByEnum(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, bool quiet) {
    if (OpenRegKey(hive, keyPath, keyMode, ReportAccessDenied, false) == 0) {
        const HKEY handle = RegKeyHandle;
        const QString wanted = valueName.trimmed().toUpper();
        for (quint32 index = 0;; ++index) {
            QString name;
            quint32 type = 0;
            QByteArray data;
            const LONG rc = RegEnumValue(handle, index, &name, &type, &data);
            if (rc != ERROR_SUCCESS) break;
            if (name.trimmed().toUpper() != wanted) continue;
            QByteArray bytes = RegDataAsBytes(type, data);
            // Four zero bytes are added so that short or empty data can be read as a full number:
            // the single byte 05 gives 5. Of longer data only the first four bytes count.
            bytes.append(4, '\0');
            quint32 u = 0;
            for (int i = 3; i >= 0; --i) u = (u << 8) | uchar(bytes[i]);
            CloseOwnHandle(handle);
            RegResult = ERROR_SUCCESS;
            return qint32(u);
        }
        CloseOwnHandle(handle);
    }
    if (!quiet && keyMode == MustExist)
        RegBox(QStringLiteral("Unable to find requested value:") + Cr + QStringLiteral("Key=") + RegKeyPath + Cr +
               QStringLiteral("Value=") + valueName);
    return 0;
}

// The old list is emptied before the key is opened, so after a failure KeyListCount is 0 and no
// names from an earlier key remain.
void ListSubKeys(HKEY hive, const QString& keyPath, int keyMode) {
    KeyListCount = 0;
    KeyList.assign(1, KeyListEntry{});
    if (OpenRegKey(hive, keyPath, keyMode, IgnoreAccessDenied, false) != 0) return;
    const HKEY handle = RegKeyHandle;
    for (quint32 index = 0;; ++index) {
        QString name;
        std::uint64_t lastWrite = 0;
        RegResult = RegEnumKeyEx(handle, index, &name, &lastWrite);
        if (RegResult == ERROR_NO_MORE_ITEMS) {
            RegResult = ERROR_SUCCESS;  // the end of the list
            break;
        }
        if (RegResult != ERROR_SUCCESS) {
            // An error at the first subkey is reported; a later one ends the list without a box,
            // and the names read so far are kept.
            if (index == 0) RegBox(QStringLiteral("Unexpected error in ListSubKeys:") + Str(RegResult));
            break;
        }
        // Tested after a further subkey has been read, so exactly 10000 subkeys load without the
        // box and the 10001st raises it.
        if (KeyListCount >= kMaxSubKeys) {
            RegBox(QStringLiteral("Too many subkeys to load for ") + keyPath + Cr +
                   QStringLiteral("Only some will be loaded"));
            break;
        }
        KeyList.push_back({name, lastWrite});
        ++KeyListCount;
    }
    CloseOwnHandle(handle);
    SortByUpperName(KeyList, [](const KeyListEntry& e) -> const QString& { return e.Name; });
}

void ListRegValues(HKEY hive, const QString& keyPath, int keyMode) {
    RegValueList.assign(1, RegValueEntry{});
    if (OpenRegKey(hive, keyPath, keyMode, ReportAccessDenied, false) != 0) return;
    const HKEY handle = RegKeyHandle;
    for (quint32 index = 0;; ++index) {
        RegValueEntry entry;
        quint32 type = 0;
        QByteArray data;
        RegResult = RegEnumValue(handle, index, &entry.Name, &type, &data);
        if (RegResult == ERROR_NO_MORE_ITEMS) {
            // Reaching the end is the normal outcome, so RegResult becomes success and other codes
            // left in it mean a broken-off list.
            RegResult = ERROR_SUCCESS;
            break;
        }
        if (RegResult != ERROR_SUCCESS) break;
        entry.ValueType = int(type);
        if (type == REG_SZ) {
            entry.Value = DecodeWide(data);
            // One ending NUL is removed if present; text stored without it is kept whole.
            if (entry.Value.endsWith(QChar(0))) entry.Value.chop(1);
        } else if (IsStringType(type)) {
            // Characters, NULs included, as the narrow API hands them out.
            entry.Value = DecodeWide(data);
        } else {
            // Latin-1 maps each byte to the character of the same number, so binary data keeps its
            // length and values: FF becomes character 255.
            entry.Value = QString::fromLatin1(data);
        }
        RegValueList.push_back(entry);
    }
    CloseOwnHandle(handle);
    SortByUpperName(RegValueList, [](const RegValueEntry& e) -> const QString& { return e.Name; });
}

// Asking for the first subkey is enough. A key that cannot be opened counts as having none, and
// the shared KeyList is left untouched.
bool HasSubKeys(HKEY hive, const QString& keyPath) {
    if (OpenRegKey(hive, keyPath, MayExist, IgnoreAccessDenied, false) != 0) return false;
    const HKEY handle = RegKeyHandle;
    QString name;
    RegResult = RegEnumKeyEx(handle, 0, &name);
    CloseOwnHandle(handle);
    return RegResult == ERROR_SUCCESS;
}

bool RegeditResetLinked() { return kRegisteredRegedit; }

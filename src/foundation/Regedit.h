#pragma once
// Registry access on this machine: the reporting wrappers (they show their
// failures in the registry error box) and the program key.
#include "foundation/OptionCodes.h"
#include "platform/Registry.h"

#include <QString>

#include <vector>

// Win32 code of the last registry call of any wrapper (0 = success).
inline qint32 RegResult = 0;
// The key opened by OpenRegKey / TryOpenRegKey, handed to the caller.
inline HKEY RegKeyHandle = 0;
inline QString RegKeyPath;

struct KeyListEntry {
    QString Name;
    quint64 LastWriteTime = 0;
};
// Subkeys of the last ListSubKeys at 1..KeyListCount (element 0 unused).
inline std::vector<KeyListEntry> KeyList;
inline int KeyListCount = 0;

struct RegValueEntry {
    QString Name;
    QString Value;
    int ValueType = 0;
};
// Values of the last ListRegValues at 1..size-1 (element 0 empty).
inline std::vector<RegValueEntry> RegValueList;

// The data as the narrow-character registry API hands it to the callers that
// read bytes: string types in the system code page with their NULs, every
// other type as stored.
QByteArray RegDataAsBytes(quint32 type, const QByteArray& data);

// "Software\Morvit\Varnek"; the argument is ignored.
QString GetProgramRegRoot(const QString& ignored = QString());

int OpenRegKey(HKEY hive, const QString& keyPath, int keyMode, int accessCode, bool quiet);
int TryOpenRegKey(HKEY hive, const QString& keyPath, int keyMode);
void CreateRegKey(HKEY hive, const QString& keyPath, int keyMode);
// Data as raw bytes of the given type (strings: RegStringData).
void SetRegValue(HKEY hive, const QString& keyPath, const QString& valueName, const QByteArray& data, int valueType,
                 int keyMode);
void SetRegString(HKEY hive, const QString& keyPath, const QString& valueName, const QString& text, int keyMode);
void SetRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32 number, int keyMode);
void DeleteRegKey(HKEY hive, const QString& keyPath, int keyMode, bool recurse);
void DeleteRegValue(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, bool quiet);
QString GetRegString(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, int accessCode,
                     bool quiet);
qint32 GetRegValueByEnum(HKEY hive, const QString& keyPath, const QString& valueName, int keyMode, bool quiet);
void ListSubKeys(HKEY hive, const QString& keyPath, int keyMode);
void ListRegValues(HKEY hive, const QString& keyPath, int keyMode);
bool HasSubKeys(HKEY hive, const QString& keyPath);
// Key path relative to "Software\": the policy branch first; locked is True
// when the value came from it.
QString GetPolicyRegValue(HKEY hive, const QString& keyPath, const QString& valueName, bool& locked);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool RegeditResetLinked();
inline const bool RegeditResetAnchor = RegeditResetLinked();

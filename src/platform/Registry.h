#pragma once
// The registry API on hive files of the world (see README: the world folder).
// Calls, arguments and result codes follow the Win32 registry API so the
// foundation wrappers port line by line. Names and string data are wide:
// REG_SZ/REG_EXPAND_SZ/REG_MULTI_SZ data are UTF-16LE bytes with their
// terminating NULs, as the wide API stores them, so no character is lost.
#include <QByteArray>
#include <QString>

#include <cstdint>

using HKEY = std::uintptr_t;
using LONG = std::int32_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr std::uint32_t KEY_NOTIFY = 0x0010;
constexpr std::uint32_t KEY_READ = 0x20019;
constexpr std::uint32_t KEY_WRITE = 0x20006;
constexpr std::uint32_t KEY_READ_WRITE = 0x2001F;
constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
constexpr std::uint32_t REG_LINK = 6;
constexpr std::uint32_t REG_MULTI_SZ = 7;
constexpr std::uint32_t REG_QWORD = 11;

// Open a subkey (empty subKey: the key itself) with the requested access.
// 2 when missing, 5 when the .acl denies the access asked for.
LONG RegOpenKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result);
// How deep a key may lie below its hive's root, as in Windows. A hive file's
// deeper keys are not read (one box names the file; their lines stay in it).
constexpr int MaxKeyDepth = 512;
// Creates every missing level; disposition 1 created, 2 opened existing;
// 87 (invalid parameter) for a key deeper than MaxKeyDepth.
LONG RegCreateKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result,
                    std::uint32_t* disposition = nullptr);
LONG RegCloseKey(HKEY key);
// Whole value data. With a non-null bufferSize, data longer than *bufferSize
// gives 234 (more data) and *bufferSize the size needed, as the API does.
LONG RegQueryValueEx(HKEY key, const QString& valueName, std::uint32_t* type, QByteArray* data,
                     std::uint32_t* bufferSize = nullptr);
LONG RegSetValueEx(HKEY key, const QString& valueName, std::uint32_t type, const QByteArray& data);
// Enumeration by index in stored order; 259 past the end.
LONG RegEnumKeyEx(HKEY key, std::uint32_t index, QString* name, std::uint64_t* lastWriteTime = nullptr);
LONG RegEnumValue(HKEY key, std::uint32_t index, QString* name, std::uint32_t* type = nullptr,
                  QByteArray* data = nullptr);
// 5 when the key still has subkeys, as the registry refuses that.
LONG RegDeleteKey(HKEY key, const QString& subKey);
LONG RegDeleteValue(HKEY key, const QString& valueName);
LONG RegQueryInfoKey(HKEY key, std::uint32_t* subKeys, std::uint32_t* values, std::uint64_t* lastWriteTime);
// Another machine's predefined hive; 53 when the machine has no world folder.
// An empty name is this computer.
LONG RegConnectRegistry(const QString& machineName, HKEY hive, HKEY* result);

// Helpers for the wide string data form.
QByteArray RegStringData(const QString& text);      // UTF-16LE + NUL
QString RegStringFromData(const QByteArray& data);  // up to the first NUL
// The name of a predefined root ("HKEY_LOCAL_MACHINE"), empty for others.
QString PredefinedHiveName(HKEY hive);

// An elevated program (the setup program that applies failed remote updates)
// is not stopped by the .acl marks; off unless switched on.
void SetRegistryElevated(bool on);
bool RegistryElevated();

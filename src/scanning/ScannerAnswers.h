#pragma once
// What the scanner program answers for one requested machine: the result
// text that follows the machine's naming text in its result file. It only
// reads the world (registry hives, shares, the directory); it writes nothing.
#include <QString>

// The mode texts of record 2 of a control file.
inline const QString ScanModeFull = QStringLiteral("1");
inline const QString ScanModeVersions = QStringLiteral("0");

inline const QString ScanOffline = QStringLiteral("OFFLINE");
inline const QString ScanNoAccess = QStringLiteral("NO ACCESS");

// A requested name that can name a host: not empty, no "/" or "\", no empty
// label ("." and ".." included). Any other name answers OFFLINE before a
// path is built from it.
bool IsScanHostName(const QString& name);

// A full workstation scan of the machine of that name, lines separated by
// CR: USERNAME and USERDOMAIN (when someone is logged on), VERSION,
// LOOPBACK, then one TAB-separated line per GPO applied, machine side first.
// OFFLINE when the machine cannot be reached, NO ACCESS when its hives
// refuse the user or cannot be read.
QString FullScanAnswer(const QString& name);

// A version check of the domain controller named "<controller>.<dns domain>":
// one section per GPO found in its directory or its SYSVOL, "[{GUID}" then
// DESCRIPTION, SysvolVersion, ADVersion, SysvolDate and ADDate, and a last
// line "[". Empty when the controller does not answer, NO ACCESS when it
// refuses the bind.
QString VersionCheckAnswer(const QString& name);

// The [General] section of a GPT.INI: its Version value (HasVersion false
// when the section has none) and its first non-empty displayName; keys
// without letter case, in any order.
struct GptIniGeneral {
    bool HasVersion = false;
    QString Version;
    QString DisplayName;
};
GptIniGeneral ParseGptIniGeneral(const QString& text);
// The text of a GPT.INI (its first few kilobytes); opened tells whether the
// file could be read.
QString GptIniText(const QString& linuxPath, bool* opened);

// The answer of the mode: "1" full scan, anything else the version check.
QString ScanAnswer(const QString& mode, const QString& name);

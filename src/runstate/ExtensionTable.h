#pragma once
// The client-side extension table: every extension a GPO names by GUID gets
// a small index and a display name. The index is what settings rows, GPO
// ranges, the viewer's tree and the snapshot files store, so the built-in
// rows keep their positions 1 to 42; the extensions registered on this
// computer follow them.
#include <QString>
#include <QStringList>

#include <vector>

struct ExtDescriptorEntry {
    QString GUID;  // with braces, upper-cased
    QString Name;
};

// Entries at 1..size-1 (element 0 unused).
inline std::vector<ExtDescriptorEntry> ExtDescriptor(1);

// Indexes of the built-in rows that code names.
inline short FolderRedirectionExt = 0;
inline short DiskQuotaExt = 0;
inline short ScriptsExt = 0;
inline short SecurityExt = 0;
inline short EFSRecoveryExt = 0;
inline short AppManagementExt = 0;
inline short IEMaintenanceExt = 0;
inline short AdminTemplateExt = 0;
inline short IPSecurityExt = 0;
inline short RemoteInstallExt = 0;
inline short QoSSchedulerExt = 0;
inline short IEKeyManagementExt = 0;
inline short PolicyMakerExt = 0;
inline short WirelessExt = 0;
inline short EnterpriseQoSExt = 0;
inline short PolicyPakExt = 0;
inline short PreferencesExt = 0;

// The Group Policy Preferences extensions, whose items are read once through
// the "Preferences" row instead of per extension (in the letter case listed).
inline QStringList PreferenceExtGUIDs;

inline const QString GPExtensionsKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\GPExtensions");

// Rebuilds the table: the built-in rows, then every extension registered
// under HKEY_LOCAL_MACHINE\<GPExtensionsKey> that is not listed yet, in the
// name order of their subkeys.
void AddExtensionNames();
// Appends one entry (GUID stored upper-cased) and traces it.
void AddDescriptor(const QString& guid, const QString& name);

// The index of the entry holding this GUID (any letter case); 0 when none.
int FindExtensionIndex(const QString& guid);
// True for a GUID of PreferenceExtGUIDs (any letter case).
bool IsPreferenceExtension(const QString& guid);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ExtensionTableResetLinked();
inline const bool ExtensionTableResetAnchor = ExtensionTableResetLinked();

/*
 * Keeps the numbered list of Group Policy extensions and answers lookups by GUID.
 * AddExtensionNames starts ExtDescriptor afresh with a blank element 0, adds the built-in rows at
 * fixed positions, then appends further extensions found in the registry. FindExtensionIndex
 * searches that table and returns the position, with 0 for an unknown GUID; IsPreferenceExtension
 * asks the separate PreferenceExtGUIDs list. A platform reset empties both, so AddExtensionNames
 * has to run again before lookups find anything.
 */
#include "runstate/ExtensionTable.h"

#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <utility>

namespace {
// Row n of kBuiltIn, counted from 1, becomes ExtDescriptor element n. indexGlobal says where that
// number is stored as well, and is null for a row that has no global.
struct BuiltInRow {
    QString guid;
    QString name;
    short* indexGlobal;
};

// In this order: the snapshot files store these positions.
const BuiltInRow kBuiltIn[] = {
    {QStringLiteral("{25537BA6-77A8-11D2-9B6C-0000F8080861}"), QStringLiteral("Folder Redirection"),
     &FolderRedirectionExt},
    {QStringLiteral("{3610EDA5-77EF-11D2-8DC5-00C04FA31A66}"), QStringLiteral("Microsoft Disk Quota"), &DiskQuotaExt},
    {QStringLiteral("{42B5FAAE-6536-11D2-AE5A-0000F87571E3}"), QStringLiteral("Scripts"), &ScriptsExt},
    {QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}"), QStringLiteral("Security"), &SecurityExt},
    {QStringLiteral("{B1BE8D72-6EAC-11D2-A4EA-00C04F79F83A}"), QStringLiteral("EFS Recovery"), &EFSRecoveryExt},
    {QStringLiteral("{C6DC5466-785A-11D2-84D0-00C04FB169F7}"), QStringLiteral("App. Management"), &AppManagementExt},
    {QStringLiteral("{A2E30F80-D7DE-11d2-BBDE-00C04F86AE3B}"), QStringLiteral("Internet Exp. Settings"),
     &IEMaintenanceExt},
    {QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}"), QStringLiteral("Admin Template"), &AdminTemplateExt},
    {QStringLiteral("{e437bc1c-aa7d-11d2-a382-00c04f991e27}"), QStringLiteral("IP Security"), &IPSecurityExt},
    {QStringLiteral("{3060E8D0-7020-11D2-842D-00C04FA372D4}"), QStringLiteral("Remote Instal Service"),
     &RemoteInstallExt},
    {QStringLiteral("{426031c0-0b47-4852-b0ca-ac3d37bfcb39}"), QStringLiteral("QoS Packet Scheduler"),
     &QoSSchedulerExt},
    {QStringLiteral("{4CFB60C1-FAA6-47f1-89AA-0B18730C9FD3}"), QStringLiteral("IE KeyManagement"), &IEKeyManagementExt},
    {QStringLiteral("{F6E72D5A-6ED3-43D9-9710-4440455F6934}"), QStringLiteral("Policy Maker"), &PolicyMakerExt},
    {QStringLiteral("{0ACDD40C-75AC-47ab-BAA0-BF6DE7E7FE63}"), QStringLiteral("Wireless"), &WirelessExt},
    {QStringLiteral("{7933F41E-56F8-41d6-A31C-4148A711EE93}"), QStringLiteral("Windows Search Group Policy Extension"),
     nullptr},
    {QStringLiteral("{8A28E2C5-8D06-49A4-A08C-632DAA493E17}"), QStringLiteral("Deployed Printer Connections"), nullptr},
    {QStringLiteral("{B587E2B1-4D59-4e7e-AED9-22B9DF11D053}"), QStringLiteral("802.3 Group Policy"), nullptr},
    {QStringLiteral("{C631DF4C-088F-4156-B058-4375F0853CD8}"), QStringLiteral("Microsoft Offline Files"), nullptr},
    {QStringLiteral("{FB2CA36D-0B40-4307-821B-A13B252DE56C}"), QStringLiteral("Enterprise QoS"), &EnterpriseQoSExt},
    {QStringLiteral("{78357AE4-F4E0-49EC-AE9D-61078938E7CD}"), QStringLiteral("PolicyPak"), &PolicyPakExt},
    {QStringLiteral("{00000000-0000-0000-0000-000000000000}"), QStringLiteral("Preferences"), &PreferencesExt},
    {QStringLiteral("{0E28E245-9368-4853-AD84-6DA3BA35BB75}"), QStringLiteral("Preferences Environment"), nullptr},
    {QStringLiteral("{17D89FEC-5C44-4972-B12D-241CAEF74509}"), QStringLiteral("Preferences Local Users and Groups"),
     nullptr},
    {QStringLiteral("{1A6364EB-776B-4120-ADE1-B63A406A76B5}"), QStringLiteral("Preferences Device Settings"), nullptr},
    {QStringLiteral("{3A0DBA37-F8B2-4356-83DE-3E90BD5C261F}"), QStringLiteral("Preferences Network Options"), nullptr},
    {QStringLiteral("{5794DAFD-BE60-433f-88A2-1A31939AC01F}"), QStringLiteral("Preferences Drive Maps"), nullptr},
    {QStringLiteral("{6232C319-91AC-4931-9385-E70C2B099F0E}"), QStringLiteral("Preferences Folders"), nullptr},
    {QStringLiteral("{6A4C88C6-C502-4f74-8F60-2CB23EDC24E2}"), QStringLiteral("Preferences Network Shares"), nullptr},
    {QStringLiteral("{7150F9BF-48AD-4da4-A49C-29EF4A8369BA}"), QStringLiteral("Preferences Files"), nullptr},
    {QStringLiteral("{728EE579-943C-4519-9EF7-AB56765798ED}"), QStringLiteral("Preferences Data Sources"), nullptr},
    {QStringLiteral("{74EE6C03-5363-4554-B161-627540339CAB}"), QStringLiteral("Preferences Ini Files"), nullptr},
    {QStringLiteral("{91FBB303-0CD5-4055-BF42-E512A681B325}"), QStringLiteral("Preferences Services"), nullptr},
    {QStringLiteral("{A3F3E39B-5D83-4940-B954-28315B82F0A8}"), QStringLiteral("Preferences Folder Options"), nullptr},
    {QStringLiteral("{AADCED64-746C-4633-A97C-D61349046527}"), QStringLiteral("Preferences Scheduled Tasks"), nullptr},
    {QStringLiteral("{B087BE9D-ED37-454f-AF9C-04291E351182}"), QStringLiteral("Preferences Registry"), nullptr},
    {QStringLiteral("{BC75B1ED-5833-4858-9BB8-CBF0B166DF9D}"), QStringLiteral("Preferences Printers"), nullptr},
    {QStringLiteral("{C418DD9D-0D14-4efb-8FBF-CFE535C8FAC7}"), QStringLiteral("Preferences Shortcuts"), nullptr},
    {QStringLiteral("{E47248BA-94CC-49c4-BBB5-9EB7F05183D0}"), QStringLiteral("Preferences Internet Settings"),
     nullptr},
    {QStringLiteral("{E4F48E54-F38D-4884-BFB9-D4D2E5729C18}"), QStringLiteral("Preferences Start Menu Settings"),
     nullptr},
    {QStringLiteral("{E5094040-C46C-4115-B030-04FB2E545B00}"), QStringLiteral("Preferences Regional Options"), nullptr},
    {QStringLiteral("{E62688F0-25FD-4c90-BFF5-F508B9D2E31F}"), QStringLiteral("Preferences Power Options"), nullptr},
    {QStringLiteral("{F9C77450-3A41-477E-9310-9ACD617BD9E3}"), QStringLiteral("Preferences Applications"), nullptr},
};
// Counted from 1, so row 22 is kBuiltIn[21], "Preferences Environment"; the general "Preferences"
// row 21 stays out. A row inserted above would shift this number along with the stored positions.
constexpr int kFirstPreferenceRow = 22;  // rows 22 to 42

// Holds each global named in kBuiltIn, for the reset below. A global added to a row there must be
// added here too, or it keeps its old number after a reset.
short* const kIndexGlobals[] = {&FolderRedirectionExt, &DiskQuotaExt,     &ScriptsExt,       &SecurityExt,
                                &EFSRecoveryExt,       &AppManagementExt, &IEMaintenanceExt, &AdminTemplateExt,
                                &IPSecurityExt,        &RemoteInstallExt, &QoSSchedulerExt,  &IEKeyManagementExt,
                                &PolicyMakerExt,       &WirelessExt,      &EnterpriseQoSExt, &PolicyPakExt,
                                &PreferencesExt};

// The comma expression registers the hook while statics are initialised and then yields true.
const bool kRegistered = (AddPlatformResetHook([] {
                              ExtDescriptor.assign(1, ExtDescriptorEntry{});
                              for (short* g : kIndexGlobals) *g = 0;
                              PreferenceExtGUIDs.clear();
                          }),
                          true);
}  // namespace

// Appends without looking for duplicates; the registry loop in AddExtensionNames checks before it
// calls. The GUID is stored upper-cased because FindExtensionIndex compares exactly, while the log
// shows it as received.
void AddDescriptor(const QString& guid, const QString& name) {
    // The table keeps growing past 60 entries: overwriting the last one would
    // give a registered extension's settings another extension's name.
    ExtDescriptor.push_back({guid.toUpper(), name});
    DebugLog(QStringLiteral("Adding Descriptor = ") + name);
    DebugLog(QStringLiteral("    Guid =  ") + guid);
}

// Built-in rows must go in first: they claim elements 1 to 42, and whatever the registry adds
// comes after, from 43 on, in the order the keys are listed.
void AddExtensionNames() {
    ExtDescriptor.assign(1, ExtDescriptorEntry{});
    for (const BuiltInRow& row : kBuiltIn) {
        AddDescriptor(row.guid, row.name);
        // Element 0 takes one place, so size minus one is the row just added: the first row gets
        // 1.
        if (row.indexGlobal) *row.indexGlobal = short(ExtDescriptor.size() - 1);
    }
    ListSubKeys(HKEY_LOCAL_MACHINE, GPExtensionsKey, MayExist);
    // The names are copied out of the shared KeyList before the loop makes further registry calls.
    QStringList registered;
    for (int i = 1; i <= KeyListCount; ++i) registered.append(KeyList[size_t(i)].Name);
    for (const QString& subKey : registered) {
        // The search covers rows added a moment ago as well, so a built-in GUID keeps its built-in
        // name and a repeated key is added once, whatever its letter case.
        if (FindExtensionIndex(subKey) != 0) continue;
        QString name = GetRegString(HKEY_LOCAL_MACHINE, GPExtensionsKey + QLatin1Char('\\') + subKey, QString(), 0,
                                    IgnoreAccessDenied, false);
        // An extension without a display name is listed under its subkey name rather than dropped.
        if (name.isEmpty()) name = subKey;
        AddDescriptor(subKey, name);
    }
    PreferenceExtGUIDs.clear();
    for (int i = kFirstPreferenceRow; i <= int(std::size(kBuiltIn)); ++i)
        PreferenceExtGUIDs.append(kBuiltIn[i - 1].guid);
}

int FindExtensionIndex(const QString& guid) {
    // Every extension of every GPO side is looked up: an ASCII GUID is
    // upper-cased without the library's general case mapping, and most
    // entries differ from it in the first digit, looked at before the rest.
    const QString upper = UpperText(guid);
    const qsizetype n = upper.size();
    // Index 1, since a GUID in this form begins with a brace that tells nothing apart.
    const QChar first = n > 1 ? upper[1] : QChar();
    for (size_t i = 1; i < ExtDescriptor.size(); ++i) {
        const QString& known = ExtDescriptor[i].GUID;
        // Cheapest test first: length, then one character, then the whole string. Texts shorter
        // than two characters have no second one and go straight to the full comparison.
        if (known.size() == n && (n < 2 || known[1] == first) && known == upper) return int(i);
    }
    return 0;
}

bool IsPreferenceExtension(const QString& guid) {
    // The list's GUIDs upper-cased once for as long as the list stays as it
    // is: the copy kept shares its storage until the list changes.
    static QStringList source, upperCased;
    // Copying a QStringList shares its storage, and a change to a shared list moves it to new
    // storage. As source holds on to the old block, its address cannot be reused, so an equal
    // pointer and size mean an unchanged list.
    if (source.constData() != PreferenceExtGUIDs.constData() || source.size() != PreferenceExtGUIDs.size()) {
        source = PreferenceExtGUIDs;
        upperCased.clear();
        for (const QString& g : std::as_const(source)) upperCased.append(g.toUpper());
    }
    return upperCased.contains(UpperText(guid));
}

bool ExtensionTableResetLinked() { return kRegistered; }

/*
 * Fills the GPOs array from the directory and arranges it for the menus. LoadPoliciesQuick goes
 * through the configured domains, sets CurrentDomain, and hands each object found to
 * AppendPolicySet, which settles the GUID and marks the registry-based extensions. RegistryWeight
 * later sums those marks, and BuildPolicySetMenuList uses the sum to leave out sets without such
 * settings. SizeExtTables has to run before objects are appended, and GPOs index 0 stays a
 * placeholder.
 */
#include "editor/PolicySets.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKMsgfile.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include <algorithm>

namespace {
const bool kRegisteredPolicySets = KeepStartValues(DirectoryErrorShown);

// The registry-based extensions a policy set's lists are tested for, in
// the order they are tested.
std::array<short, 5> RegistryExtensions() {
    return {AdminTemplateExt, QoSSchedulerExt, IEKeyManagementExt, DiskQuotaExt, WirelessExt};
}

// Side 0 is the machine, 1 the user. Only the list is upper-cased and the search is
// case-sensitive, so a GUID in ExtDescriptor matches only if it is held in upper case. The empty
// test is needed because every string contains the empty one. Count becomes 1 as a mark, not a
// number of settings.
void MarkExtensions(GPOEntry& gpo, int side, const QString& list) {
    const QString upper = list.toUpper();
    for (short ext : RegistryExtensions()) {
        if (ext <= 0 || size_t(ext) >= ExtDescriptor.size() || size_t(ext) >= gpo.ExtSettings[size_t(side)].size())
            continue;
        const QString& guid = ExtDescriptor[size_t(ext)].GUID;
        if (!guid.isEmpty() && upper.contains(guid)) gpo.ExtSettings[size_t(side)][size_t(ext)].Count = 1;
    }
}

// The first value of a field, and whether the row had one.
bool ReadField(const DirectoryRecordset& rs, const QString& field, QString& value) {
    // Without a value the caller's string stays as it was, so an unreadable extension list remains
    // empty and marks nothing.
    const QStringList values = rs.Values(field);
    if (values.isEmpty()) return false;
    value = values.front();
    return true;
}
}  // namespace

PolicySetAppend AppendPolicySet(const PolicySetObject& object, QString* loadError) {
    if (!object.NameRead) return PolicySetAppend::Unreadable;
    // A path without a backslash gives -1 + 1 = 0 and is taken whole; one that ends in a backslash
    // gives an empty text, which is no GUID.
    const QString pathGuid =
        object.PathRead ? object.FileSysPath.mid(object.FileSysPath.lastIndexOf(QLatin1Char('\\')) + 1) : QString();
    const QStringList rdns = object.ObjectName.isEmpty() ? QStringList() : SplitDn(object.ObjectName);
    const QString nameGuid = rdns.isEmpty() ? QString() : RdnValue(rdns.front());
    QString guid, problem;
    const QString path = QStringLiteral("The file system path \"") + object.FileSysPath + QLatin1Char('"');
    // The name's GUID wins whatever the path says; the branches below only word the difference for
    // the caller. The two GUIDs are compared without regard to case, so a path in other letters is
    // no problem.
    if (IsGuidForm(nameGuid)) {
        guid = nameGuid;
        if (!object.PathRead)
            problem = QStringLiteral("The object has no readable file system path; the GUID ") + nameGuid +
                      QStringLiteral(" of the object's name is used");
        else if (!IsGuidForm(pathGuid))
            problem = path + QStringLiteral(" does not end in a GPO GUID; the GUID ") + nameGuid +
                      QStringLiteral(" of the object's name is used");
        else if (pathGuid.compare(nameGuid, Qt::CaseInsensitive) != 0)
            problem = path + QStringLiteral(" ends in ") + pathGuid + QStringLiteral(", not in the GUID ") + nameGuid +
                      QStringLiteral(" of the object's name: the GPO is ") + nameGuid +
                      QStringLiteral(", and the folder of ") + pathGuid + QStringLiteral(" is not read for it");
    } else if (!object.PathRead) {
        return PolicySetAppend::Unreadable;
    } else if (IsGuidForm(pathGuid)) {
        guid = pathGuid;
    } else {
        return PolicySetAppend::NotAPolicySet;
    }
    // Written only for an object that will be added, and empty when name and path agree. The two
    // refusals return before this and leave the caller's text untouched.
    if (loadError) *loadError = problem;
    // The reference is taken after the entry is appended, since growing the array may move its
    // elements.
    GPOEntry& gpo = GPOs[size_t(AddGpoEntry())];
    gpo.RootDirectory = CurrentDomain.RootDirectory;
    gpo.GUID = guid;
    gpo.Domain = CurrentDomain.Domain;
    gpo.Selected = true;
    gpo.name = object.DisplayName;
    MarkExtensions(gpo, 1, object.UserExtensions);
    MarkExtensions(gpo, 0, object.MachineExtensions);
    return PolicySetAppend::Added;
}

void LoadPoliciesQuick() {
    // Policy sets start at index 1, so the count stored at the end is the array size less one: six
    // elements mean five sets.
    GPOs.assign(1, GPOEntry());
    SizeExtTables();
    FirstGPO[0] = 0;
    for (size_t d = 1; d < DomainInfo.size(); ++d) {
        // AppendPolicySet takes the domain name and root directory from CurrentDomain, so it must
        // be set before the rows are read.
        CurrentDomain = DomainInfo[d];
        DirectoryQuery q;
        q.base = QStringLiteral("LDAP://") + CurrentDomain.ServerPrefix + QStringLiteral("cn=policies,cn=system,") +
                 CurrentDomain.DomainStructure;
        q.scope = ADS_SCOPE_ONELEVEL;
        // A page size makes the directory deliver the result in pages; an unpaged query ends at
        // the server's size limit.
        q.pageSize = 1000;
        q.attributes = {QStringLiteral("gPCFileSysPath"), QStringLiteral("displayName"),
                        QStringLiteral("gPCUserExtensionNames"), QStringLiteral("gPCMachineExtensionNames")};
        DirectoryRecordset rs;
        if (ExecuteDirectoryQuery(q, rs) != 0) {
            MsgBox(QStringLiteral("Unable to load Domain Information") + Cr + DirectoryErrorDescription(), vbOKOnly);
            DirectoryErrorShown = true;
            continue;
        }
        int skipped = 0;
        QStringList rows;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            PolicySetObject object;
            object.PathRead = ReadField(rs, QStringLiteral("gPCFileSysPath"), object.FileSysPath);
            object.NameRead = ReadField(rs, QStringLiteral("displayName"), object.DisplayName);
            ReadField(rs, QStringLiteral("gPCUserExtensionNames"), object.UserExtensions);
            ReadField(rs, QStringLiteral("gPCMachineExtensionNames"), object.MachineExtensions);
            object.ObjectName = rs.DistinguishedName();
            QString problem;
            const PolicySetAppend result = AppendPolicySet(object, &problem);
            if (result == PolicySetAppend::Added) {
                if (!problem.isEmpty()) {
                    DebugLog(QStringLiteral("Policy set ") + object.DisplayName + QStringLiteral(": ") + problem);
                    rows << object.DisplayName + QStringLiteral(": ") + problem;
                }
                continue;
            }
            ++skipped;
            DebugLog(QStringLiteral("Policy set skipped (") +
                     (result == PolicySetAppend::Unreadable ? QStringLiteral("properties not readable")
                                                            : QStringLiteral("no GPO GUID in its name or path")) +
                     QStringLiteral("): ") + rs.DistinguishedName());
        }
        if (skipped > 0)
            rows << QString::number(skipped) + QStringLiteral(" object(s) of the policies container of ") +
                        CurrentDomain.Domain +
                        QStringLiteral(
                            " are not listed: neither their name nor their file system path holds a GPO "
                            "GUID, or their properties could not be read.");
        if (!rows.isEmpty())
            MsgBox(QStringLiteral("Policy sets of ") + CurrentDomain.Domain + QStringLiteral(":") + Cr + rows.join(Cr),
                   vbOKOnly);
    }
    NumGPO[0] = qint32(GPOs.size()) - 1;
}

// After LoadPoliciesQuick each mark counts 1, so administrative templates on both sides and disk
// quota on one give 3. An index outside the array weighs 0.
qint32 RegistryWeight(qint32 policySet) {
    if (policySet < 1 || size_t(policySet) >= GPOs.size()) return 0;
    const GPOEntry& gpo = GPOs[size_t(policySet)];
    qint32 weight = 0;
    for (short ext : RegistryExtensions()) {
        if (ext <= 0) continue;
        for (const auto& side : gpo.ExtSettings)
            if (size_t(ext) < side.size()) weight += side[size_t(ext)].Count;
    }
    return weight;
}

PolicySetMenuList BuildPolicySetMenuList(short dataSet, bool activeOnly) {
    PolicySetMenuList list;
    const size_t k = size_t(dataSet);
    const qint32 first = FirstGPO[k] + 1;
    // The upper bound keeps a stale count from reaching past the array. With no sets, last is
    // below first and the loop does not run.
    const qint32 last = std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1);
    std::vector<QString> sortKeys;
    for (qint32 g = first; g <= last; ++g) {
        const GPOEntry& gpo = GPOs[size_t(g)];
        if (activeOnly && RegistryWeight(g) <= 0) continue;
        if (!gpo.GUID.startsWith(QLatin1Char('{'))) continue;
        short group = 0;
        for (qsizetype i = 0; i < list.Groups.size(); ++i)
            if (list.Groups[i].compare(gpo.Domain, Qt::CaseInsensitive) == 0) {
                group = short(i + 1);
                break;
            }
        if (group == 0) {
            // With domains A to E, D first gets group 4 under its own name; E then finds four
            // groups, renames the fourth to "Other" and joins it. A later set of D no longer
            // matches a name, passes here again and still lands in group 4.
            if (list.Groups.size() < 4) {
                list.Groups << gpo.Domain;
            } else {
                list.Groups[3] = QStringLiteral("Other");
            }
            group = short(list.Groups.size());
        }
        list.Entries.push_back({g, group});
        // Entries and sortKeys grow together, so one index serves both. That is why the sort below
        // moves indices and leaves both vectors in place.
        sortKeys.push_back(gpo.name.toUpper());
    }
    // A stable sort on the upper-cased name keeps equal names in GPOs order,
    // as the neighbour passes of the menus always did.
    std::vector<size_t> order(list.Entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sortKeys[a].compare(sortKeys[b], Qt::CaseSensitive) < 0; });
    std::vector<PolicySetMenuEntry> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(list.Entries[i]);
    list.Entries = std::move(sorted);
    return list;
}

// The constant in the header calls this, which ties each user of the header to this unit, so that
// a static library link keeps it and its registration above runs.
bool PolicySetsResetLinked() { return kRegisteredPolicySets; }

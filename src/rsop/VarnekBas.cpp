/*
 * Works out which GPO links take effect along one container chain and why the others do not, then
 * uses that to decide which containers, sites and groups a choice dialog can offer.
 * ComputeRpsStates rewrites the shared table RPSLinkStates on each call, so OfferedGroups reads
 * one chain's records before it computes the next. Group matching ignores case. Element 0 of the
 * tables is a placeholder, which lets index 0 mean "none".
 */
#include "rsop/VarnekBas.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "runstate/ExtensionTable.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const bool kRegistered = KeepStartValues(RPSGroupLists, RPSLinkStates, ActualGPOHeads);

bool ValidContainer(qint32 c) { return c > 0 && size_t(c) < OU.size(); }

// The link range of a data set, clipped to the table.
std::pair<qint32, qint32> LinkRange(qint32 ds) {
    const size_t d = ds == 1 ? 1 : 0;
    // FirstConnection holds the index just before the first link: 10 with NumConnection 3 gives
    // links 11 to 13. With no links the range is 11 to 10, and loops over it do not run.
    const qint32 from = std::max<qint32>(FirstConnection[d] + 1, 1);
    const qint32 to = std::min<qint32>(FirstConnection[d] + NumConnection[d], qint32(Connection.size()) - 1);
    return {from, to};
}

// An empty result means the side is on; SetState tests for exactly that.
QString SideDisabledText(qint32 side, const GPOEntry& gpo) {
    if (side == 1 && gpo.Flags == 1) return QStringLiteral("User Disabled");
    if (side == 0 && gpo.Flags == 2) return QStringLiteral("Machine Disabled");
    return {};
}

// Reads r.LinkState, so the caller fills it first. The first reason found stands: Flags 3 beats
// every link state, and the checks for missing settings run only on a record still included.
void SetState(AppliedGPO& r, const GPOEntry& gpo, qint32 side, bool blocked) {
    auto exclude = [&r](const QString& status) {
        r.Status = status;
        r.Excluded = true;
    };
    const bool sided = side == 0 || side == 1;
    if (gpo.Flags == 3) {
        exclude(QStringLiteral("Disabled Policy"));
    } else {
        // A switched-off side refuses an enforced link as it refuses a normal one.
        const QString off = sided ? SideDisabledText(side, gpo) : QString();
        switch (r.LinkState) {
            case 1:
            case 3: exclude(QStringLiteral("Disabled Link")); break;
            // An enforced link ignores blocked: state 2 under a blocking container still gets "No
            // Override" and stays included.
            case 2:
                if (!off.isEmpty())
                    exclude(off);
                else
                    r.Status = QStringLiteral("No Override");
                break;
            // "Blocked" is tested before the switched-off side, and the status stays as it was
            // when neither applies.
            case 0:
                if (blocked)
                    exclude(QStringLiteral("Blocked"));
                else if (!off.isEmpty())
                    exclude(off);
                break;
            default: exclude(Str(qint32(r.LinkState))); break;
        }
    }
    // Side 3 stops here, as it asks for link states and not for one side's settings.
    if (!sided) return;
    if (!r.Excluded) {
        if (side == 1 && !gpo.HasUserSettings) exclude(QStringLiteral("No User Entries"));
        if (side == 0 && !gpo.HasMachineSettings) exclude(QStringLiteral("No Machine Entries"));
    }
}

// The names of an allow or deny list that a choice can change: every item
// but the empty ones and "Authenticated User".
void AddTrustees(const QString& trustees, QStringList& names, QSet<QString>& seen) {
    for (const QString& part : trustees.split(QLatin1Char(';'))) {
        if (part.isEmpty()) continue;
        const QString upper = part.toUpper();
        if (upper == QLatin1String("AUTHENTICATED USER")) continue;
        // The seen set outlives the call, so a group named by several GPOs, or by both an allow
        // and a deny list, is offered once in its first spelling.
        if (seen.contains(upper)) continue;
        seen.insert(upper);
        names << part;
    }
}

struct GroupCollector {
    RpsGroupOffer offer;
    QSet<QString> machineSeen, userSeen;

    // The groups one record offers to the lists that take them.
    void Add(const AppliedGPO& r, bool machine, bool user) {
        if (r.GPOIndex < 1 || size_t(r.GPOIndex) >= GPOs.size()) return;
        const GPOEntry& gpo = GPOs[size_t(r.GPOIndex)];
        // A GPO without settings for a side cannot change that side's result, so its filter names
        // are not offered there.
        const bool toUser = user && gpo.HasUserSettings;
        const bool toMachine = machine && gpo.HasMachineSettings;
        for (const QString* list : {&gpo.Allowlist, &gpo.Denylist}) {
            if (toUser) AddTrustees(*list, offer.User, userSeen);
            if (toMachine) AddTrustees(*list, offer.Machine, machineSeen);
        }
    }
};

// Recognises the status text that SetState writes; the two must change together.
bool IsBlockedRecord(const AppliedGPO& r) {
    return r.Status.compare(QLatin1String("BLOCKED"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void CreateScanGpoTable() {
    // At least one column is kept, so cell 0 of each class exists even when ExtDescriptor is
    // empty.
    const size_t exts = std::max<size_t>(ExtDescriptor.size(), 1);
    ActualGPOHeads.assign(3, std::vector<qint32>(exts, 0));
}

qint32 FindGroupEntry(const QString& name, const std::vector<GroupEntry>& list) {
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].Name.compare(name, Qt::CaseInsensitive) == 0) return qint32(i);
    return 0;
}

bool IsInTrusteeList(const QString& trustees, const std::vector<GroupEntry>& list) {
    // An empty list matches nobody: as a deny list it excludes nothing, as an allow list it
    // excludes the GPO.
    if (trustees.isEmpty()) return false;
    QSet<QString> names;
    for (size_t i = 1; i < list.size(); ++i) names.insert(list[i].Name.toUpper());
    for (const QString& part : trustees.split(QLatin1Char(';'))) {
        if (part.isEmpty()) continue;
        const QString item = part.toUpper();
        if (item == QLatin1String("AUTHENTICATED USER")) return true;
        if (names.contains(item)) return true;
    }
    return false;
}

void ComputeRpsStates(qint32 container, qint32 dataSet, qint32 side) {
    // Element 0 stays as placeholder, so an invalid container leaves a table without records and
    // callers can still start from element 1.
    RPSLinkStates.assign(1, AppliedGPO());
    // The chain, each container once: a damaged parent loop ends the walk.
    std::vector<qint32> chain;
    // Maps an OU index to its place in the chain. It detects a repeated container and later sorts
    // the links in one pass: for chain 7, 3, 1 a link on OU 3 goes to links[1].
    QHash<qint32, qint32> position;
    for (qint32 c = container; ValidContainer(c) && !position.contains(c); c = OU[size_t(c)].Parent) {
        position.insert(c, qint32(chain.size()));
        chain.push_back(c);
    }
    if (chain.empty()) return;
    // The links of the chain's containers in table order, grouped by container.
    std::vector<std::vector<qint32>> links(chain.size());
    const auto [from, to] = LinkRange(dataSet);
    for (qint32 l = from; l <= to; ++l) {
        const ConnectionEntry& link = Connection[size_t(l)];
        const auto at = position.constFind(link.OUSource);
        if (at != position.constEnd()) links[size_t(*at)].push_back(l);
    }
    // Stays null for side 3, which skips the security filters, so the ticks play no part in the
    // result.
    const std::vector<GroupEntry>* groups = nullptr;
    if ((side == 0 || side == 1) && (dataSet == 0 || dataSet == 1))
        groups = &RPSGroupLists[size_t(RpsGroupListIndex(dataSet, side))];
    bool blocked = false;
    for (size_t p = 0; p < chain.size(); ++p) {
        const OUEntry& ou = OU[size_t(chain[p])];
        for (qint32 l : links[p]) {
            const ConnectionEntry& link = Connection[size_t(l)];
            if (link.GPOSource < 1 || size_t(link.GPOSource) >= GPOs.size()) continue;  // GPO not found
            const GPOEntry& gpo = GPOs[size_t(link.GPOSource)];
            AppliedGPO r;
            r.Domain = gpo.Domain;
            r.Class = short(side);
            r.GPOName = gpo.name;
            r.GPOIndex = link.GPOSource;
            r.Version = gpo.VersionNumber;
            r.LinkPath = ou.name;
            r.LinkState = link.LinkOptions;
            r.LinkDomain = ContainerDomain(chain[p]);
            r.Loopback = gpo.Loopback;
            SetState(r, gpo, side, blocked);
            if (groups && !r.Excluded) {
                // Deny is tested first: a GPO whose two lists both name a ticked group is excluded
                // as "In Deny List".
                if (IsInTrusteeList(gpo.Denylist, *groups)) {
                    r.Status = QStringLiteral("In Deny List");
                    r.Excluded = true;
                } else if (!IsInTrusteeList(gpo.Allowlist, *groups)) {
                    r.Status = QStringLiteral("Not In Apply List");
                    r.Excluded = true;
                }
            }
            RPSLinkStates.push_back(std::move(r));
        }
        // Its own links were evaluated; its parents' are blocked.
        if (ou.GPOptions != 0) blocked = true;
    }
}

RpsDataSetOffer OfferedContainers(qint32 ds) {
    RpsDataSetOffer offer;
    std::vector<bool> listed(OU.size(), false);
    const auto [from, to] = LinkRange(ds);
    for (qint32 l = from; l <= to; ++l) {
        const qint32 c = Connection[size_t(l)].OUSource;
        if (!ValidContainer(c) || listed[size_t(c)]) continue;
        listed[size_t(c)] = true;
        const OUEntry& ou = OU[size_t(c)];
        if (ou.Special) {
            // Drops a bracketed prefix: "[Site] Berlin" has "] " at 5, so the text from 7 on,
            // "Berlin", is kept. A name without it is shown whole.
            const qsizetype close = ou.name.indexOf(QStringLiteral("] "));
            const QString site = close < 0 ? ou.name : ou.name.mid(close + 2);
            offer.Sites.push_back({c, DomainPrefix(ou.Domain) + site});
        } else {
            offer.Containers.push_back({c, DomainPrefix(ContainerDomain(c)) + ou.name});
        }
    }
    return offer;
}

RpsGroupOffer OfferedGroups(qint32 ds, qint32 machineOU, qint32 userOU, qint32 site) {
    GroupCollector groups;
    if (machineOU != 0) {
        ComputeRpsStates(machineOU, ds, 3);
        // Loopback Merge or Replace brings the computer's GPOs to the user.
        const bool loopback = std::any_of(RPSLinkStates.begin() + 1, RPSLinkStates.end(), [](const AppliedGPO& r) {
            // A blocked GPO never reaches the computer, so its loopback setting must not open the
            // user list.
            return !IsBlockedRecord(r) && (r.Loopback == 2 || r.Loopback == 3);
        });
        for (size_t i = 1; i < RPSLinkStates.size(); ++i)
            if (!IsBlockedRecord(RPSLinkStates[i])) groups.Add(RPSLinkStates[i], true, loopback);
    }
    if (userOU != 0) {
        ComputeRpsStates(userOU, ds, 3);
        for (size_t i = 1; i < RPSLinkStates.size(); ++i)
            if (!IsBlockedRecord(RPSLinkStates[i])) groups.Add(RPSLinkStates[i], false, true);
    }
    if (site != 0) {
        ComputeRpsStates(site, ds, 3);
        // No blocked test is needed for the site's own links: blocked can turn true only after the
        // first container of a chain is done. They are offered to both sides.
        for (size_t i = 1; i < RPSLinkStates.size(); ++i) groups.Add(RPSLinkStates[i], true, true);
    }
    return groups.offer;
}

// The header's anchor variable calls this, so each file including the header refers to this object
// file and the linker keeps the registration above.
bool VarnekBasResetLinked() { return kRegistered; }

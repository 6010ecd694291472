/*
 * Calculates which GPO links reach a computer and a user, and in what order they apply.
 * BuildResultantGPOList runs CollectOUChainLinks per data set for the computer, for the user and,
 * under loopback, for the computer's containers again with the user as subject. Each run appends
 * entries to the shared RPSGPOs through AddContainerLinks, which sets their status, and then
 * OrderResultantList numbers just that run's block. An entry's Status steers the numbering, so it
 * must be final before ordering. Group membership is read from RPSGroupNames, which has to match
 * the selection passed in.
 */
#include "rsop/ZZResPolSettings.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

// The links of each data set grouped by container, each container's links
// in table order, so a chain reads only its own containers' links. Rebuilt
// by every BuildResultantGPOList and whenever the model's shape changed or
// an indexed link no longer belongs to its container (a reload).
struct ContainerLinkIndex {
    const ConnectionEntry* data = nullptr;
    size_t connections = 0;
    size_t containers = 0;
    std::array<qint32, 2> firstOU{}, numOU{}, firstLink{}, numLink{};
    std::array<std::vector<qint32>, 2> start;  // [ds][container - FirstOU(ds)]: first position in links
    std::array<std::vector<qint32>, 2> links;  // link indexes

    // Sees a table that moved, was resized or got new ranges, but not a link rewritten in place;
    // Of checks for that itself.
    bool Current() const {
        return data == Connection.data() && connections == Connection.size() && containers == OU.size() &&
               firstOU == FirstOU && numOU == NumOU && firstLink == FirstConnection && numLink == NumConnection;
    }

    // A counting sort by container. With three containers and links in containers 2, 1, 2, the
    // counts go one place up, and the running sum makes start 0, 0, 1, 3, 3: container 1 owns
    // position 0, container 2 positions 1 and 2, and container 3 has an empty range.
    void Rebuild() {
        data = Connection.data();
        connections = Connection.size();
        containers = OU.size();
        firstOU = FirstOU;
        numOU = NumOU;
        firstLink = FirstConnection;
        numLink = NumConnection;
        for (size_t ds = 0; ds <= 1; ++ds) {
            const qint32 base = FirstOU[ds];
            const qint32 count = std::max<qint32>(NumOU[ds], 0);
            std::vector<qint32>& s = start[ds];
            std::vector<qint32>& l = links[ds];
            s.assign(size_t(count) + 2, 0);
            const qint32 from = std::max<qint32>(FirstConnection[ds] + 1, 1);
            const qint32 to = std::min<qint32>(FirstConnection[ds] + NumConnection[ds], qint32(Connection.size()) - 1);
            // Position within the data set, from 1; 0 marks a link whose container lies outside
            // it, which both passes must skip alike.
            auto slot = [&](qint32 r) -> qint32 {
                const qint32 o = Connection[size_t(r)].OUSource - base;
                return o >= 1 && o <= count ? o : 0;
            };
            for (qint32 r = from; r <= to; ++r)
                if (const qint32 o = slot(r)) ++s[size_t(o) + 1];
            for (size_t i = 1; i < s.size(); ++i) s[i] += s[i - 1];
            l.assign(size_t(s.back()), 0);
            std::vector<qint32> next(s.begin(), s.end() - 1);
            for (qint32 r = from; r <= to; ++r)
                if (const qint32 o = slot(r)) l[size_t(next[size_t(o)]++)] = r;
        }
    }

    // The link indexes of container (of data set ds), as [begin, end) in links[ds].
    std::pair<const qint32*, const qint32*> Of(qint32 ds, qint32 container) {
        if (!Current()) Rebuild();
        // A link moved in place can make the range stale while Current still holds, so the range's
        // links are checked against the container; a mismatch rebuilds the index and the range is
        // looked up anew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const qint32 o = container - FirstOU[size_t(ds)];
            const std::vector<qint32>& s = start[size_t(ds)];
            if (o < 1 || size_t(o) + 1 >= s.size()) return {nullptr, nullptr};
            const qint32* b = links[size_t(ds)].data() + s[size_t(o)];
            const qint32* e = links[size_t(ds)].data() + s[size_t(o) + 1];
            if (std::all_of(b, e, [&](qint32 r) { return Connection[size_t(r)].OUSource == container; })) return {b, e};
            Rebuild();
        }
        return {nullptr, nullptr};
    }
};

ContainerLinkIndex LinkIndex;

const bool kRegisteredZZResPolSettings = KeepStartValues(RPSGPOs, RPSGPOsShown, LinkIndex);

bool InDataSet(qint32 index, qint32 ds) {
    // FirstOU is the index before the first container: with FirstOU 10 and NumOU 3, the members
    // are 11 to 13.
    return index > FirstOU[size_t(ds)] && index <= FirstOU[size_t(ds)] + NumOU[size_t(ds)] && size_t(index) < OU.size();
}

const GPOEntry* GpoOf(const RPSGPOEntry& entry) {
    if (entry.GPOSource < 1 || size_t(entry.GPOSource) >= GPOs.size()) return nullptr;
    return &GPOs[size_t(entry.GPOSource)];
}

// Padding makes text order equal number order up to 99999: 9 gets four blanks and sorts before 10
// with three.
QString SortKeyOf(qint32 order) { return (QStringLiteral("     ") + Str(order)).right(5); }

void Exclude(RPSGPOEntry& entry, const QString& status) {
    entry.Status = status;
    entry.Excluded = true;
}

// "User Disabled" or "Machine Disabled" when the entry's side of the GPO is
// switched off; empty otherwise.
QString DisabledSideText(const RPSGPOEntry& entry, const GPOEntry& gpo) {
    if (entry.Class == 1 && gpo.Flags == 1) return QStringLiteral("User Disabled");
    if (entry.Class == 0 && gpo.Flags == 2) return QStringLiteral("Machine Disabled");
    return {};
}

}  // namespace

qint32 DataSetOfOU(qint32 index) { return index > FirstOU[0] + NumOU[0] || index <= FirstOU[0] ? 1 : 0; }

bool IsInAccessList(const QString& accessList, const RPSSubject& subject) {
    if (accessList.isEmpty()) return false;
    // A subject's groups are a slice of RPSGroupNames: FirstGroup 3 with GroupCount 2 means
    // elements 4 and 5. Both ends are clamped, so a count past the table just shortens the slice.
    const qint32 first = std::max<qint32>(subject.FirstGroup + 1, 1);
    const qint32 last = std::min<qint32>(subject.FirstGroup + subject.GroupCount, qint32(RPSGroupNames.size()) - 1);
    bool found = false;
    for (const QString& part : accessList.split(QLatin1Char(';'))) {
        if (part.isEmpty()) continue;
        const QString item = part.toUpper();
        if (item == QLatin1String("AUTHENTICATED USER")) return true;
        for (qint32 g = first; g <= last && !found; ++g) found = item == RPSGroupNames[size_t(g)].toUpper();
    }
    return found;
}

// Decides whether a link applies before security is looked at. An empty Status or "No Override"
// lets it apply; the other texts are set through Exclude and come with the Excluded flag.
void SetLinkStatus(RPSGPOEntry& entry, qint32 mode) {
    entry.Status.clear();
    entry.Excluded = false;
    const GPOEntry* gpo = GpoOf(entry);
    if (!gpo) return;
    if (gpo->Flags == 3) {
        Exclude(entry, QStringLiteral("Policy Disabled"));
    } else {
        // A disabled side refuses an enforced link as it refuses a normal one.
        const QString side = mode != 1 ? DisabledSideText(entry, *gpo) : QString();
        switch (entry.LinkState) {
            case 1:
            case 3: Exclude(entry, QStringLiteral("Disabled Link")); break;
            // Blocked is not consulted here: an enforced link passes a container that blocks
            // inheritance.
            case 2:
                if (!side.isEmpty())
                    Exclude(entry, side);
                else
                    entry.Status = QStringLiteral("No Override");
                break;
            case 0:
                if (entry.Blocked)
                    Exclude(entry, QStringLiteral("Blocked"));
                else if (!side.isEmpty())
                    Exclude(entry, side);
                break;
            default: Exclude(entry, Str(entry.LinkState)); break;
        }
    }
    // Replaces "No Override" as well, so an enforced link to a GPO with nothing for this side gets
    // no order number.
    if (!entry.Excluded && mode != 1) {
        if (entry.Class == 1 && !gpo->HasUserSettings) Exclude(entry, QStringLiteral("No User Entries"));
        if (entry.Class == 0 && !gpo->HasMachineSettings) Exclude(entry, QStringLiteral("No Machine Entries"));
    }
}

// Deny is tested first, so a subject named in both lists is refused. An empty Allowlist matches
// nobody and excludes the link. A refusal overwrites the earlier status, "No Override" included.
void CheckSecurityFiltering(RPSGPOEntry& entry, const RPSSubject& subject) {
    const GPOEntry* gpo = GpoOf(entry);
    if (!gpo) return;
    if (IsInAccessList(gpo->Denylist, subject))
        Exclude(entry, QStringLiteral("In Deny List"));
    else if (!IsInAccessList(gpo->Allowlist, subject))
        Exclude(entry, QStringLiteral("Not In Apply List"));
}

void AddContainerLinks(qint32 dataSet, qint32 container, qint32 mode, qint32 cls, bool blocked,
                       const RPSSubject& subject) {
    if (dataSet < 0 || dataSet > 1 || !InDataSet(container, dataSet)) return;
    const auto [begin, end] = LinkIndex.Of(dataSet, container);
    for (const qint32* r = begin; r != end; ++r) {
        const ConnectionEntry& link = Connection[size_t(*r)];
        if (link.GPOSource < 1 || size_t(link.GPOSource) >= GPOs.size()) continue;  // a placeholder or a lost GPO
        RPSGPOEntry entry;
        entry.DataSet = dataSet;
        entry.Class = cls;
        entry.GPOSource = link.GPOSource;
        entry.OUSource = link.OUSource;
        entry.LinkState = link.LinkOptions;
        entry.Blocked = blocked;
        // Must come before the security check: it clears Status and Excluded and would wipe out a
        // refusal.
        SetLinkStatus(entry, mode);
        if (mode != 1) CheckSecurityFiltering(entry, subject);
        RPSGPOs.push_back(std::move(entry));
    }
}

// Later numbers win. Take an OU with links A (normal) and B (enforced), then a domain with C
// (normal), D (enforced) and E (normal): the backward pass gives E 1, C 2, A 3, and the enforced
// pass gives B 4 and D 5. So the nearest container wins among normal links and the farthest among
// enforced ones.
void OrderResultantList(std::vector<RPSGPOEntry>& list, qint32 first, qint32 last, qint32& loopbackMode,
                        qint32& orderCounter) {
    first = std::max<qint32>(first, 1);
    last = std::min<qint32>(last, qint32(list.size()) - 1);
    for (qint32 i = last; i >= first; --i)
        if (list[size_t(i)].Status.isEmpty()) list[size_t(i)].Order = ++orderCounter;
    // Enforced links container by container along the walk, each container's
    // from its last link back.
    for (qint32 runStart = first; runStart <= last;) {
        qint32 runEnd = runStart;
        while (runEnd + 1 <= last && list[size_t(runEnd + 1)].OUSource == list[size_t(runStart)].OUSource) ++runEnd;
        for (qint32 i = runEnd; i >= runStart; --i)
            if (list[size_t(i)].Status.compare(QLatin1String("NO OVERRIDE"), Qt::CaseInsensitive) == 0)
                list[size_t(i)].Order = ++orderCounter;
        runStart = runEnd + 1;
    }
    for (qint32 i = first; i <= last; ++i) {
        RPSGPOEntry& e = list[size_t(i)];
        const GPOEntry* gpo = GpoOf(e);
        if (!gpo) continue;
        e.GPOName = DomainPrefix(gpo->Domain) + gpo->name;
        if (e.Order == 0) continue;
        if (e.Class == 0 || e.Class == 1)
            e.Version = QLatin1Char(' ') + GPOVersionText(gpo->VersionNumber, short(e.Class));
        e.SortKey = SortKeyOf(e.Order);
        switch (gpo->Loopback) {
            case 1: e.LoopbackText = QStringLiteral("Cleared"); break;
            case 2: e.LoopbackText = QStringLiteral("Merge"); break;
            case 3: e.LoopbackText = QStringLiteral("Replace"); break;
            default: e.LoopbackText.clear(); break;
        }
    }
    // Any nonzero Loopback competes, "Cleared" included: Merge at Order 2 and Cleared at Order 5
    // give 1, which switches off the Merge below it.
    loopbackMode = 0;
    qint32 best = 0;
    for (qint32 i = first; i <= last; ++i) {
        const RPSGPOEntry& e = list[size_t(i)];
        const GPOEntry* gpo = GpoOf(e);
        if (e.Order == 0 || e.Class != 0 || !gpo || gpo->Loopback == 0) continue;
        if (e.Order > best) {
            best = e.Order;
            loopbackMode = gpo->Loopback;
        }
    }
}

void CollectOUChainLinks(qint32 container, qint32 cls, qint32 mode, const RPSSubject& subject, qint32& orderCounter,
                         qint32 site, qint32& loopbackMode) {
    // A container kept from another load (outside both data sets) is none.
    if (container != 0 && !InDataSet(container, DataSetOfOU(container))) container = 0;
    const qint32 ds = DataSetOfOU(container != 0 ? container : site);
    const qint32 first = qint32(RPSGPOs.size());
    bool blocked = false;
    // A damaged parent chain that loops ends after as many steps as the data
    // set has containers.
    for (qint32 steps = 0; container != 0 && InDataSet(container, ds) && steps < NumOU[size_t(ds)]; ++steps) {
        AddContainerLinks(ds, container, mode, cls, blocked, subject);
        const OUEntry& ou = OU[size_t(container)];
        // Set after the container's own links were added, so blocking touches those of its parents
        // and of the site, not its own.
        if (ou.GPOptions != 0) blocked = true;
        container = ou.Parent;
    }
    if (site != 0) AddContainerLinks(ds, site, mode, cls, blocked, subject);
    OrderResultantList(RPSGPOs, first, qint32(RPSGPOs.size()) - 1, loopbackMode, orderCounter);
}

void BuildResultantGPOList(const RPSSelectionRecords& selection) {
    RPSGPOs.assign(1, RPSGPOEntry{});
    // Link changes made in place since the last build would leave Current true; starting anew
    // picks them up.
    LinkIndex.Rebuild();
    const int lastDataSet = RPSShowActual ? 0 : 1;
    for (int ds = 0; ds <= lastDataSet; ++ds) {
        const RPSSubject& computer = selection[size_t(ds)][0];
        const RPSSubject& user = selection[size_t(ds)][1];
        const qint32 site = selection[size_t(ds)][2].OUIndex;
        qint32 counter = 0;
        qint32 loopback = 0;
        CollectOUChainLinks(computer.OUIndex, 0, 2, computer, counter, site, loopback);
        if (user.Name.isEmpty()) continue;
        counter = 0;
        qint32 unused = 0;
        const qint32 firstUser = qint32(RPSGPOs.size());
        CollectOUChainLinks(user.OUIndex, 1, 2, user, counter, site, unused);
        const qint32 lastUser = qint32(RPSGPOs.size()) - 1;
        // loopback was set by the computer run above, so that run has to come first.
        if (loopback != 2 && loopback != 3) continue;
        qint32 offset = 0;
        if (loopback == 2) {
            // Merge places the loopback block after the user's: with user orders 1 to 4, loopback
            // orders 1 to 3 become 5 to 7 and win. Replace leaves the offset at 0.
            for (qint32 i = firstUser; i <= lastUser; ++i) offset = std::max(offset, RPSGPOs[size_t(i)].Order);
        } else {
            for (qint32 i = firstUser; i <= lastUser; ++i) {
                RPSGPOEntry& e = RPSGPOs[size_t(i)];
                e.Status = QStringLiteral("Disabled by Loopback");
                e.Order = 0;
                e.SortKey.clear();
                e.Excluded = true;
            }
        }
        counter = 0;
        const qint32 firstLoop = qint32(RPSGPOs.size());
        // The computer's containers, but class 1 and the user as subject: the user side is
        // evaluated and the user's groups decide access.
        CollectOUChainLinks(computer.OUIndex, 1, 2, user, counter, site, unused);
        for (size_t i = size_t(firstLoop); i < RPSGPOs.size(); ++i) {
            RPSGPOEntry& e = RPSGPOs[i];
            if (e.Order > 0 && offset > 0) {
                e.Order += offset;
                e.SortKey = SortKeyOf(e.Order);
            }
            e.LoopbackAdded = true;
        }
    }
}

void BuildSavedResultantGPOList() {
    // IsInAccessList reads the global names, so they must be swapped in before the build; they
    // stay in place afterwards.
    RPSGroupNames = RPSSavedGroupNames;
    BuildResultantGPOList(RPSSavedSelection);
}

bool ZZResPolSettingsResetLinked() { return kRegisteredZZResPolSettings; }

/*
 * Works out the state behind the link diagram directly on the global OU, GPOs and Connection
 * tables. Records start at index 1, and data set k holds those from its First value plus 1 to
 * First plus Num. Hidden and collapsed marks come in from the registry through DiagramMarkCache
 * and go back through SaveDiagramMarks. The subtree functions rely on parents standing before
 * their children, with each subtree in one unbroken run. CheckSame must judge containers and GPOs
 * before links, because a link matches only when both its ends are unchanged.
 */
#include "domainviews/LinkDiagModel.h"

#include "foundation/Regedit.h"
#include "platform/PlatformState.h"

#include <QHash>

#include <algorithm>

namespace {
// The comma expression registers the reset hook while this constant is initialised.
// LinkDiagModelResetLinked returns the constant, so the header's anchor ties each including unit
// to this registration. The hook leaves one blank element in DiagramGPOs because element 0 holds
// nothing.
const bool kRegisteredLinkDiagModel = (AddPlatformResetHook([] {
                                           DiagramGPOs.assign(1, DiagramGPOEntry{});
                                           OUColumnHeight = {};
                                           GPOColumnHeight = {};
                                           CurrentOU = 0;
                                           LinkDiagRedraw = false;
                                       }),
                                       true);

const QString kYes = QStringLiteral("Yes");

// The last index of data set k, capped at the table's end so that loops stay in range when the
// counts claim more than was loaded. With a start of 10, a count of 5 and a table size of 14, the
// result is 13, not 15.
qint32 LastOULinkDiagModel(short k) { return std::min<qint32>(FirstOU[k] + NumOU[k], qint32(OU.size()) - 1); }
qint32 LastGPOLinkDiagModel(short k) { return std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1); }
qint32 LastLinkLinkDiagModel(short k) {
    return std::min<qint32>(FirstConnection[k] + NumConnection[k], qint32(Connection.size()) - 1);
}

// A directory path from its first "/" on: the server prefix is not compared.
QString PathAfterServer(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The separator character keeps domain and path apart, so "AB" with "C" and "A" with "BC" give
// different keys. The domain is compared without regard to case, the path with it.
QString OuKey(const OUEntry& ou) { return ou.Domain.toUpper() + QChar(1) + PathAfterServer(ou.ADsPath); }

bool ValidGpoLinkDiagModel(qint32 g) { return g > 0 && size_t(g) < GPOs.size(); }
bool ValidOuLinkDiagModel(qint32 o) { return o > 0 && size_t(o) < OU.size(); }
}  // namespace

// With a start of 0 and a count of 5, indexes 1 to 5 give 0, while 6 and also 0 give 1.
short DataSetOfOuIndex(qint32 i) { return (i > FirstOU[0] + NumOU[0] || i <= FirstOU[0]) ? 1 : 0; }

qint32 DiagramParent(qint32 i) {
    if (!ValidOuLinkDiagModel(i)) return 0;
    const qint32 p = OU[size_t(i)].Parent;
    const short k = DataSetOfOuIndex(i);
    // Requiring p < i makes every step upwards lower the index, so a walk to the root must end. In
    // a data set starting at 10, record 14 with parent 12 gives 12; a parent of 10, 14 or 20 gives
    // 0.
    return (p > FirstOU[k] && p < i) ? p : 0;
}

QString HiddenLinksKey(const QString& domain) {
    return GetProgramRegRoot() + QStringLiteral("\\Hidden Links\\") + domain;
}
QString HiddenChildrenKey(const QString& domain) {
    return GetProgramRegRoot() + QStringLiteral("\\Hidden Children\\") + domain;
}
QString DiagramMarkName(const QString& displayPath) {
    QString name = displayPath;
    return name.replace(QLatin1Char('\\'), QLatin1Char('_'));
}

// A domain without marks is stored too, so it is not read again. The returned reference points
// into the hash and may not outlive the next insertion; both callers use it at once.
const DiagramMarkCache::Marks& DiagramMarkCache::For(const QString& domain) {
    const auto found = domains_.constFind(domain);
    if (found != domains_.cend()) return found.value();
    Marks marks;
    const auto read = [](const QString& key, QSet<QString>& into) {
        // The values arrive in the global RegValueList, whose element 0 is skipped. Each read must
        // therefore be used up before the next key is listed.
        ListRegValues(HKEY_CURRENT_USER, key, MayExist);
        for (size_t i = 1; i < RegValueList.size(); ++i)
            if (RegValueList[i].Value == kYes) into.insert(RegValueList[i].Name.toUpper());
    };
    read(HiddenLinksKey(domain), marks.links);
    read(HiddenChildrenKey(domain), marks.children);
    return domains_.insert(domain, marks).value();
}

bool DiagramMarkCache::LinksHidden(const OUEntry& ou) {
    return For(ou.Domain).links.contains(DiagramMarkName(ou.name).toUpper());
}
bool DiagramMarkCache::ChildrenHidden(const OUEntry& ou) {
    return For(ou.Domain).children.contains(DiagramMarkName(ou.name).toUpper());
}

// A collapsed subtree starts at the record right after its container, so one look is enough. The
// last record has no successor and counts as not collapsed.
bool ChildrenCollapsed(qint32 i) {
    return ValidOuLinkDiagModel(i) && size_t(i) + 1 < OU.size() && OU[size_t(i) + 1].HiddenBy != 0;
}

void SaveDiagramMarks() {
    QSet<QString> cleared;
    for (qint32 i = FirstOU[0] + 1; i <= LastOULinkDiagModel(0); ++i) {
        const OUEntry& ou = OU[size_t(i)];
        // Sites come after every domain and carry the first domain's name:
        // a domain's keys are emptied once, so its marks written earlier stay.
        if (!ou.Domain.isEmpty() && !cleared.contains(ou.Domain.toUpper())) {
            cleared.insert(ou.Domain.toUpper());
            // Only positive marks are written below, so emptying the keys first is what removes
            // the mark of a container that has been shown again.
            DeleteRegKey(HKEY_CURRENT_USER, HiddenLinksKey(ou.Domain), MayExist, true);
            DeleteRegKey(HKEY_CURRENT_USER, HiddenChildrenKey(ou.Domain), MayExist, true);
        }
        if (!ou.Placed) continue;
        const QString name = DiagramMarkName(ou.name);
        if (ou.LinksHidden) SetRegString(HKEY_CURRENT_USER, HiddenLinksKey(ou.Domain), name, kYes, MayExist);
        // The next record must be hidden by this very container. If an outer container hid it, the
        // collapse belongs to that one and is not recorded here.
        if (ou.HasChildLine && size_t(i) + 1 < OU.size() && OU[size_t(i) + 1].HiddenBy == i)
            SetRegString(HKEY_CURRENT_USER, HiddenChildrenKey(ou.Domain), name, kYes, MayExist);
    }
}

void ExcludeOUChildren(qint32 index) {
    if (!ValidOuLinkDiagModel(index)) return;
    const qint32 last = LastOULinkDiagModel(DataSetOfOuIndex(index));
    for (qint32 i = index + 1; i <= last; ++i) {
        // The first record whose parent lies before index ends the subtree. With index 3 and
        // parents 3, 4, 3, 1 for records 4 to 7, records 4 to 6 are hidden and 7 stops the loop.
        if (DiagramParent(i) < index) break;
        // Records hidden by an inner container keep its index, so reopening the outer one does not
        // open the inner one.
        if (OU[size_t(i)].HiddenBy == 0) OU[size_t(i)].HiddenBy = index;
    }
}

void ReshowOUChildren(qint32 index) {
    if (!ValidOuLinkDiagModel(index)) return;
    // The exact index is the test, so no subtree bounds are needed. If 4 hid 5 and then 3 hid 4
    // and 6, reshowing 3 frees 4 and 6 while 5 stays hidden.
    for (size_t i = size_t(index) + 1; i < OU.size(); ++i)
        if (OU[i].HiddenBy == index) OU[i].HiddenBy = 0;
}

void SetChangeBelow(qint32 index, short k) {
    if (!ValidOuLinkDiagModel(index)) return;
    // Parents come before their children and each subtree is contiguous:
    // the descendants are the run after index whose parents lie in it.
    const qint32 last = LastOULinkDiagModel(k);
    for (qint32 i = index + 1; i <= last; ++i) {
        if (DiagramParent(i) < index) break;
        OU[size_t(i)].Changed = true;
        OU[size_t(i)].ChangeText = QStringLiteral("Blocking changed at higher level");
    }
}

void ClearComparisonMarks() {
    for (size_t c = 1; c < Connection.size(); ++c) Connection[c].Matched = false;
    for (size_t i = 1; i < OU.size(); ++i) {
        OU[i].Changed = false;
        OU[i].ChangeText.clear();
    }
    for (size_t g = 1; g < GPOs.size(); ++g) {
        GPOs[g].Changed = false;
        GPOs[g].ChangeText.clear();
    }
}

void CheckSame() {
    const QString noOu = QStringLiteral("No corresponding OU");
    // Every placed container of both data sets starts as unmatched; the pass below withdraws the
    // mark where a partner turns up, and what is left has none.
    for (size_t i = 1; i < OU.size(); ++i)
        if (OU[i].Placed) {
            OU[i].Changed = true;
            OU[i].ChangeText = noOu;
        }
    // The first OU of data set 1 for each domain and path.
    QHash<QString, qint32> ouOfSet1;
    for (qint32 j = FirstOU[1] + 1; j <= LastOULinkDiagModel(1); ++j) {
        const QString key = OuKey(OU[size_t(j)]);
        if (!ouOfSet1.contains(key)) ouOfSet1.insert(key, j);
    }
    for (qint32 i = FirstOU[0] + 1; i <= LastOULinkDiagModel(0); ++i) {
        OUEntry& a = OU[size_t(i)];
        if (!a.Placed) continue;
        const auto found = ouOfSet1.constFind(OuKey(a));
        if (found == ouOfSet1.cend()) continue;
        const qint32 j = found.value();
        OUEntry& b = OU[size_t(j)];
        if (a.GPOptions == b.GPOptions) {
            // Only the starting text may be cleared. A container already marked by SetChangeBelow
            // keeps its mark even with equal options of its own, because the change above still
            // reaches it. This works because parents are compared before their children.
            if (a.ChangeText == noOu) {
                a.Changed = b.Changed = false;
                a.ChangeText.clear();
                b.ChangeText.clear();
            }
        } else {
            a.ChangeText = b.ChangeText = QStringLiteral("Blocking has changed");
            // Each data set's subtree is marked separately, since the two may hold different
            // containers.
            SetChangeBelow(i, 0);
            SetChangeBelow(j, 1);
        }
    }

    for (size_t g = 1; g < GPOs.size(); ++g)
        if (GPOs[g].Placed) {
            GPOs[g].Changed = true;
            GPOs[g].ChangeText = QStringLiteral("No corresponding GPO");
        }
    // GPOs are paired on the GUID alone, and one GUID may have several records in data set 1. The
    // domain counts only in the link keys further down.
    QHash<QString, std::vector<qint32>> gposOfSet1;
    for (qint32 h = FirstGPO[1] + 1; h <= LastGPOLinkDiagModel(1); ++h) gposOfSet1[GPOs[size_t(h)].GUID].push_back(h);
    for (qint32 g = FirstGPO[0] + 1; g <= LastGPOLinkDiagModel(0); ++g) {
        GPOEntry& a = GPOs[size_t(g)];
        if (!a.Placed) continue;
        const auto found = gposOfSet1.constFind(a.GUID);
        if (found == gposOfSet1.cend()) continue;
        for (qint32 h : found.value()) {
            GPOEntry& b = GPOs[size_t(h)];
            // The lists are compared as text, so the same trustees in another order count as a
            // difference.
            const bool sameAllow = a.Allowlist == b.Allowlist;
            const bool sameDeny = a.Denylist == b.Denylist;
            if (sameAllow && sameDeny) {
                a.Changed = b.Changed = false;
                a.ChangeText.clear();
                b.ChangeText.clear();
            } else {
                a.ChangeText = b.ChangeText = sameAllow ? QStringLiteral("Different Deny List")
                                              : sameDeny
                                                  ? QStringLiteral("Different Allow List")
                                                  : QStringLiteral("Different Deny List and Different Allow List");
            }
        }
    }

    for (size_t c = 1; c < Connection.size(); ++c) Connection[c].Matched = false;
    // Links match on both domains, the container's path and the GPO's GUID
    // (link options and order do not count). Each container and GPO is
    // named by the first record of data set 1 with its key, or -1 when data
    // set 1 has none, so a link's key is a pair of numbers.
    QHash<QString, qint32> gpoOfSet1;
    for (qint32 h = FirstGPO[1] + 1; h <= LastGPOLinkDiagModel(1); ++h) {
        const QString key = GPOs[size_t(h)].Domain.toUpper() + QChar(1) + GPOs[size_t(h)].GUID;
        if (!gpoOfSet1.contains(key)) gpoOfSet1.insert(key, h);
    }
    const auto ouId = [&](qint32 o) { return ouOfSet1.value(OuKey(OU[size_t(o)]), -1); };
    const auto gpoId = [&](qint32 g) {
        return gpoOfSet1.value(GPOs[size_t(g)].Domain.toUpper() + QChar(1) + GPOs[size_t(g)].GUID, -1);
    };
    // The value -2 means not looked up yet, because -1 is already the answer for no partner. Each
    // container and GPO thus has its key text built once, however many links use it.
    std::vector<qint32> ids(OU.size(), -2), gpoIds(GPOs.size(), -2);
    const auto linkKey = [&](const ConnectionEntry& c) -> qint64 {
        qint32& o = ids[size_t(c.OUSource)];
        if (o == -2) o = ouId(c.OUSource);
        qint32& g = gpoIds[size_t(c.GPOSource)];
        if (g == -2) g = gpoId(c.GPOSource);
        // The container fills the upper 32 bits and the GPO the lower: 3 and 7 give 3 * 4294967296
        // + 7 = 12884901895. Real keys are never negative, so -1 cannot clash with one.
        return (o < 0 || g < 0) ? -1 : (qint64(o) << 32 | quint32(g));
    };
    // The links of data set 1 that share one key. The marked flag lets the first matching base
    // link mark them all and spares later duplicates the same loop.
    struct Partners {
        std::vector<qint32> links;
        bool marked = false;
    };
    QHash<qint64, Partners> linksOfSet1;
    for (qint32 c = FirstConnection[1] + 1; c <= LastLinkLinkDiagModel(1); ++c) {
        const ConnectionEntry& link = Connection[size_t(c)];
        // linkKey indexes its two caches without a check, so links with an end out of range must
        // be dropped first.
        if (!ValidGpoLinkDiagModel(link.GPOSource) || !ValidOuLinkDiagModel(link.OUSource)) continue;
        const qint64 key = linkKey(link);
        if (key >= 0) linksOfSet1[key].links.push_back(c);
    }
    for (qint32 c = FirstConnection[0] + 1; c <= LastLinkLinkDiagModel(0); ++c) {
        ConnectionEntry& link = Connection[size_t(c)];
        if (!ValidGpoLinkDiagModel(link.GPOSource) || !ValidOuLinkDiagModel(link.OUSource)) continue;
        // Reads the results of the two passes above. A link whose container merely inherits a
        // blocking change stays unmatched too.
        if (OU[size_t(link.OUSource)].Changed || GPOs[size_t(link.GPOSource)].Changed) continue;
        const qint64 key = linkKey(link);
        if (key < 0) continue;
        const auto found = linksOfSet1.find(key);
        if (found == linksOfSet1.end()) continue;
        link.Matched = true;
        if (found->marked) continue;
        found->marked = true;
        for (qint32 c2 : found->links) Connection[size_t(c2)].Matched = true;
    }
}

bool LinkDiagModelResetLinked() { return kRegisteredLinkDiagModel; }

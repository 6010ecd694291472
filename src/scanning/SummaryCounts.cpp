/*
 * Sums up the GPOs applied on the listed workstations, then counts how many of these workstations
 * have several chosen entries in common. BuildSummaryEntries makes the entries and threads a chain
 * for each through ScannedGPOs. It must run first, since StartMatchCounts takes its cursors from
 * those entries and GetNextMatchCount walks the links. The cursors live in the shared MatchCounts,
 * so one count at a time can be in progress.
 */
#include "scanning/SummaryCounts.h"

#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "scanning/Workstations.h"

#include <QHash>

namespace {
const bool kRegisteredSummaryCounts = KeepStartValues(SummaryEntries, MatchCounts);

// The compared fields of an entry, as one hash key.
QString EntryKey(const AppliedGPO& g) {
    // TABs part the fields, so Class 1 with Version 12 and Class 11 with Version 2 give different
    // keys. Upper case makes domain and GUID match whatever their letter case.
    QString key = g.Domain.toUpper();
    key += QLatin1Char('\t');
    key += g.GPOGuid.toUpper();
    key += QLatin1Char('\t');
    key += QString::number(g.Class);
    key += QLatin1Char('\t');
    key += QString::number(g.Version);
    key += QLatin1Char('\t');
    key += QString::number(g.ExtIndex);
    return key;
}

QString StatusText(short status) {
    switch (status) {
        case 0: return QStringLiteral("Unknown Domain");
        case 1: return QStringLiteral("Unknown Policy");
        case 2: return QStringLiteral("Wrong Version");
        default: return QStringLiteral("OK");
    }
}
}  // namespace

QString PaddedNumber(qint64 n) { return (QStringLiteral("      ") + Str(n)).right(6); }

qint32 BuildSummaryEntries(const std::vector<qint32>& rows) {
    SummaryEntries.assign(1, SummaryEntry());
    JudgeAgainstCurrentModel();
    QHash<QString, qint32> found;
    qint32 users = 0;
    const qint64 last = qint64(ScannedGPOs.size()) - 1;
    for (size_t row = 0; row < rows.size(); ++row) {
        const qint32 w = rows[row];
        if (w < 1 || size_t(w) >= Workstations.size()) continue;
        const Workstation& ws = Workstations[size_t(w)];
        if (!ws.UserName.isEmpty()) ++users;
        const short userState = GetWorkstationUserState(w);
        // A damaged results file may give a range outside the array: the
        // workstation then only counts as a machine.
        if (ws.FirstApplied < 1 || ws.LastApplied > last) continue;
        for (qint32 j = ws.FirstApplied; j <= ws.LastApplied; ++j) {
            AppliedGPO& g = ScannedGPOs[size_t(j)];
            if (g.Class == 1 && userState != 3) continue;
            const QString key = EntryKey(g);
            auto it = found.constFind(key);
            qint32 k;
            if (it == found.constEnd()) {
                SummaryEntry e;
                e.GPOName = g.GPOName;
                e.Class = g.Class;
                e.Domain = g.Domain;
                e.GPOId = g.GPOGuid;
                e.Version = g.Version;
                e.ExtIndex = g.ExtIndex;
                // CheckItsCurrent takes no argument, so the element goes into the shared
                // CurrentScannedGPO first.
                CurrentScannedGPO = g;
                e.Status = StatusText(CheckItsCurrent());
                SummaryEntries.push_back(std::move(e));
                k = qint32(SummaryEntries.size()) - 1;
                found.insert(key, k);
            } else {
                k = it.value();
            }
            // Taken only now, because the push_back above may move the elements.
            SummaryEntry& e = SummaryEntries[size_t(k)];
            if (e.LastWorkstation == w) continue;
            e.LastWorkstation = w;
            ++e.Count;
            // The element goes in front of the entry's chain. If rows 1 and 2 report the entry at
            // elements 10 and 20, FirstMatch becomes 10 with link 0, then 20 with link 10.
            // GetNextMatchCount relies on this falling row order.
            g.SummaryLink = e.FirstMatch;
            g.SummarySeq = qint32(row) + 1;
            e.FirstMatch = j;
        }
    }
    return users;
}

void StartMatchCounts(const std::vector<qint32>& entries) {
    MatchCounts.assign(1, MatchCount());
    for (const qint32 k : entries) {
        MatchCount c;
        if (k >= 1 && size_t(k) < SummaryEntries.size()) c.Cursor = SummaryEntries[size_t(k)].FirstMatch;
        MatchCounts.push_back(c);
    }
}

// The first pass finds the highest row under the cursors; the second counts the cursors on that
// row and moves each of them on. Cursors at rows 5, 5 and 3 give row 5 and the result 2.
short GetNextMatchCount(qint32& currentRow) {
    const size_t m = MatchCounts.size();
    for (size_t i = 1; i < m; ++i) {
        const qint32 c = MatchCounts[i].Cursor;
        if (c > 0 && size_t(c) < ScannedGPOs.size() && ScannedGPOs[size_t(c)].SummarySeq > currentRow)
            currentRow = ScannedGPOs[size_t(c)].SummarySeq;
    }
    if (currentRow == 0) return 0;
    short result = 0;
    for (size_t i = 1; i < m; ++i) {
        qint32& c = MatchCounts[i].Cursor;
        if (c > 0 && size_t(c) < ScannedGPOs.size() && ScannedGPOs[size_t(c)].SummarySeq == currentRow) {
            ++result;
            c = ScannedGPOs[size_t(c)].SummaryLink;
        }
    }
    return result;
}

void CountMatches(const std::vector<qint32>& entries, qint32 rows) {
    StartMatchCounts(entries);
    // All rows start as having no match, and each workstation found moves one from element 0 to
    // element k. As k is at most the number of entries, that element exists.
    MatchCounts[0].Count = rows;
    for (;;) {
        qint32 row = 0;
        const short k = GetNextMatchCount(row);
        if (k == 0) break;
        ++MatchCounts[size_t(k)].Count;
        --MatchCounts[0].Count;
    }
}

bool SummaryCountsResetLinked() { return kRegisteredSummaryCounts; }

#pragma once
// What the listed workstations really applied, summed up: one entry per GPO
// (domain and folder id), side, version and extension with the number of
// workstations that reported it, and the chains through ScannedGPOs that let
// the match counts find, for any set of entries, how many workstations have
// 0, 1, 2 ... of them without a table of workstations by GPO.
//
// A chain starts at an entry's FirstMatch and runs through each
// ScannedGPOs element's SummaryLink (the previously counted element of the
// same entry) from the highest results row down; SummarySeq is the 1-based
// row of the workstation that reported the element.
#include "platform/Wiring.h"

#include <QString>

#include <vector>

struct SummaryEntry {
    QString GPOName;
    short Class = 0;  // 0 machine, 1 user
    qint32 Count = 0;
    qint32 LastWorkstation = 0;  // a workstation is counted once per entry
    QString Domain;
    QString GPOId;
    qint32 Version = 0;  // the side's version as scanned (up to 65535)
    short ExtIndex = 0;
    qint32 FirstMatch = 0;  // head of the chain
    QString Status;         // "OK", "Wrong Version", "Unknown Policy", "Unknown Domain"
};

// Element 0 holds no entry; entries follow the order they were first met.
inline std::vector<SummaryEntry> SummaryEntries(1);

struct MatchCount {
    qint32 Cursor = 0;  // elements 1..m: position in the i-th selected entry's chain
    qint32 Count = 0;   // elements 0..m: workstations with exactly i of the selected entries
};
inline std::vector<MatchCount> MatchCounts(1);

// Rebuilds SummaryEntries and the chains from the workstations of the
// results list (their Workstations indexes, in row order). Returns the
// number of those workstations that have a user name.
qint32 BuildSummaryEntries(const std::vector<qint32>& rows);

// Starts a count over the chains of these entries (their SummaryEntries
// indexes; an index naming no entry gives a spent chain).
void StartMatchCounts(const std::vector<qint32>& entries);
// The next workstation, in falling row order, that has at least one of the
// entries: its row goes to currentRow (which the caller sets to 0 first)
// and the number of entries it has is returned; 0 when every chain is spent.
short GetNextMatchCount(qint32& currentRow);
// The whole count over `rows` listed workstations: MatchCounts' counts.
void CountMatches(const std::vector<qint32>& entries, qint32 rows);

// The cell text of a version or count: the number with its sign blank,
// right-aligned in six characters.
QString PaddedNumber(qint64 n);

bool SummaryCountsResetLinked();
inline const bool SummaryCountsResetAnchor = SummaryCountsResetLinked();

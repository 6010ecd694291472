#pragma once
// The synchronisation error list: one row per disagreement that the
// replication check found between domain controllers, or that the version
// check reported for one controller. The rows live while the list is loaded:
// the first finding loads it (unseen), they accumulate across checks, and
// closing its window discards them.
#include "scanning/SynchGrid.h"

#include <QString>

#include <functional>
#include <vector>

struct SynchErrorRow {
    QString Server;       // "[<domain>] " before a controller outside the first domain
    QString Policy;       // the grid column's title
    QString Description;  // the finding
    QString Age;          // GetPolicyAge of the column; empty without a date
};

inline std::vector<SynchErrorRow> SynchErrorRows;
// The replication check's "&Error List": enabled by the first finding.
inline bool ShowErrorListEnabled = false;
// The clock the ages and the propagation timer read (a day-count date);
// empty: the wall clock.
inline std::function<double()> SynchClock;
double SynchNow();

// Adds a row for the cell in column subItem of row (of grid gridIndex, whose
// domain is domainIndex) with the finding's text.
void AddSynchError(short domainIndex, const SynchRow& row, short subItem, const QString& description, short gridIndex);
// The age of the change date in the tag of the grid's column subItem:
// " 30 Minutes" below two hours, " 5 Hours" below two days, else " 3 Days";
// empty when the tag holds no date.
QString GetPolicyAge(const SynchGrid& grid, short subItem);
// Closing the list's window: its rows are gone.
void DiscardSynchErrors();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SynchErrorListResetLinked();
inline const bool SynchErrorListResetAnchor = SynchErrorListResetLinked();

#pragma once
// WMI filters are simulated, not evaluated: after a resultant list is built,
// every filter of an applied entry is offered in the "WMI Selection" dialog,
// all ticked; the user unticks those that are to count as not matching, and
// every applied entry whose GPO carries an unticked filter then fails.
#include "platform/Wiring.h"
#include "rsop/WhatIfSelection.h"

#include <vector>

// One per collected filter, from element 1, in RPSSubject's fields:
// Name the filter, OUPath the GPO's display name, OUIndex the entry's data
// set, FirstGroup the non-match flag, GroupCount the entry's RPSGPOs index.
// Kept between collections.
inline std::vector<RPSSubject> RPSWMIFilters(1);

// Collects the filters of RPSGPOs (only while RPSSelectionValid) and, when
// there is one, shows the dialog through ShowRPSWMI.
void CollectWmiFilters();
// Marks the entries of flagged records "Failed WMI Test": no order, no
// version, excluded. A record marks only the entry it was collected from.
void MarkFailedWmiFilters();

// The dialog, modal; app/ installs it.
inline Hook<void()> ShowRPSWMI{QStringLiteral("ShowRPSWMI"), QStringLiteral("the WMI Selection dialog")};

bool WmiFilterSimulationResetLinked();
inline const bool WmiFilterSimulationResetAnchor = WmiFilterSimulationResetLinked();

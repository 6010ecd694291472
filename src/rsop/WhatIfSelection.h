#pragma once
// The what-if selection: for each data set the computer, the user and the
// site whose resultant GPO list is computed. A subject is an account name,
// the container it lives in and the group names that stand for its
// memberships; the group names of all subjects lie in one list, each subject
// owning one consecutive range. The working selection is what the windows
// edit; the saved one is the last confirmed, which the settings viewer's
// resultant mode and the OU information use.
#include "platform/Wiring.h"

#include <QString>

#include <array>
#include <vector>

struct RPSSubject {
    QString Name;           // account name; empty: no subject (for a user: no user side)
    QString OUPath;         // display path of the container, for showing only
    qint32 OUIndex = 0;     // OU index of the container; 0 = none
    qint32 FirstGroup = 0;  // the subject's names are RPSGroupNames(FirstGroup + 1 .. FirstGroup + GroupCount)
    qint32 GroupCount = 0;
    qint32 NumberedCount = 0;  // rows the Policies Applied window numbered for the subject

    bool operator==(const RPSSubject&) const = default;
};

// [data set 0 base, 1 alternate][0 computer, 1 user, 2 site]; of the site
// only OUIndex and OUPath count.
using RPSSelectionRecords = std::array<std::array<RPSSubject, 3>, 2>;

inline RPSSelectionRecords RPSSelection;
inline RPSSelectionRecords RPSSavedSelection;
// "<domain>\<name>" names from element 1; element 0 holds none.
inline std::vector<QString> RPSGroupNames(1);
inline std::vector<QString> RPSSavedGroupNames(1);
// A confirmed selection is in force (the subject dialog's Apply, the Policies
// Applied window while it is open); the WMI simulation asks only then.
inline bool RPSSelectionValid = false;
// The Policies Applied window compares with what a scanned workstation
// applied: only data set 0 is computed.
inline bool RPSShowActual = false;

// destination = source, record by record; the destination name list becomes
// a copy of the source list.
void CopySelectionRecords(const RPSSelectionRecords& source, RPSSelectionRecords& destination,
                          const std::vector<QString>& sourceNames, std::vector<QString>& destinationNames);
// The last confirmed selection and its group names become the working ones.
void RestoreSavedSelection();
// The site of data set 0's what-if selection (the site choice of the scans).
void SetWhatIfSite(qint32 ouIndex);

// Fills subject from the directory account accountName of the configured
// domain DomainInfo[domainIndex]: its container in data set 0 and its name,
// nested groups and primary group as "<domain>\<name>" names appended to
// RPSGroupNames. An account in no loaded container: "Unable to resolve OU
// for <name>", OUIndex stays 0 and no groups are added.
void ResolveAccountOU(RPSSubject& subject, const QString& accountName, qint32 domainIndex);

// The resultant mode's start: computer and user "Ficticious" in the first
// container of each data set, no groups, saved and working alike.
void SetDefaultSelection();

bool WhatIfSelectionResetLinked();
inline const bool WhatIfSelectionResetAnchor = WhatIfSelectionResetLinked();

#pragma once
// The resultant GPO list: for a what-if selection, which GPOs a computer and
// a user would receive and in which order. Each data set's computer chain
// (its container up to the domain root, then the site) and user chain are
// walked, every link gets its status (blocked inheritance, disabled link or
// GPO side, empty side, security filtering), the links that apply are
// numbered in processing order with enforced links last, and loopback Merge
// or Replace adds the computer's chain evaluated for the user. The engine
// shows no message: a container index outside its data set gives an empty
// chain, a link without a GPO is skipped.
#include "rsop/WhatIfSelection.h"

#include <QString>

#include <vector>

struct RPSGPOEntry {
    qint32 DataSet = 0;          // 0 base, 1 alternate
    qint32 Class = 0;            // 0 computer side, 1 user side
    qint32 GPOSource = 0;        // GPOs index
    qint32 OUSource = 0;         // OU index of the linking container
    qint32 Order = 0;            // processing order in its block, the highest wins; 0 = not applied
    qint32 LinkState = 0;        // the link's options: 0 normal, 1 or 3 disabled, 2 enforced
    bool Blocked = false;        // the container lies above one of the chain that blocks inheritance
    QString Status;              // "" when the link applies
    bool Excluded = false;       // the link does not apply
    QString GPOName;             // domain prefix and display name
    bool LoopbackAdded = false;  // an entry of the loopback block
    QString Version;             // applied entries: the side's version, with its leading blank
    QString SortKey;             // applied entries: Order right-aligned in five characters
    QString LoopbackText;        // applied entries: "Cleared", "Merge", "Replace" or ""
};

// Element 0 holds no entry. Data set 0 then 1; in each the computer block,
// the user block, the loopback block.
inline std::vector<RPSGPOEntry> RPSGPOs(1);
// The list the Policies Applied window shows (its rows' tags index it).
inline std::vector<RPSGPOEntry> RPSGPOsShown(1);

// Builds RPSGPOs for the selection (group names from RPSGroupNames).
void BuildResultantGPOList(const RPSSelectionRecords& selection);
// The same for the last confirmed selection, with its group names.
void BuildSavedResultantGPOList();

// Appends the links of the chain from container up to its data set's root
// and of the site, evaluated for class (0 computer, 1 user) and subject, and
// numbers them after orderCounter. Mode 1: links only (no side checks, no
// security filtering); any other mode evaluates fully. loopbackMode receives
// the loopback mode of the winning computer GPO that carries one.
void CollectOUChainLinks(qint32 container, qint32 cls, qint32 mode, const RPSSubject& subject, qint32& orderCounter,
                         qint32 site, qint32& loopbackMode);

// The links of one container, appended and evaluated.
void AddContainerLinks(qint32 dataSet, qint32 container, qint32 mode, qint32 cls, bool blocked,
                       const RPSSubject& subject);
void SetLinkStatus(RPSGPOEntry& entry, qint32 mode);
void CheckSecurityFiltering(RPSGPOEntry& entry, const RPSSubject& subject);
// Whether a ";"-separated trustee list names one of the subject's group
// names ("Authenticated User" names every subject); case ignored.
bool IsInAccessList(const QString& accessList, const RPSSubject& subject);
// Numbers list[first..last] (normal links in reverse walk order, then the
// enforced ones container by container) and fills their texts.
void OrderResultantList(std::vector<RPSGPOEntry>& list, qint32 first, qint32 last, qint32& loopbackMode,
                        qint32& orderCounter);

// The data set an OU index belongs to (the model's rule: 1 above data set 0's
// range or at or below its start).
qint32 DataSetOfOU(qint32 index);

bool ZZResPolSettingsResetLinked();
inline const bool ZZResPolSettingsResetAnchor = ZZResPolSettingsResetLinked();

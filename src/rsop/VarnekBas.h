#pragma once
// What the subject dialog needs to offer only choices that can change a
// resultant list: the containers and sites that hold links, the link states
// of one container chain, and the security groups the chain's GPOs filter
// on. The dialog's ticks live in four group lists while its list views are
// emptied and filled again.
#include "acquisition/ADSI.h"
#include "platform/Wiring.h"
#include "scanning/Workstations.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// [0 machine base, 1 machine alternate, 2 user base, 3 user alternate]:
// the names ticked in the dialog's group lists, from element 1. The dialog's
// list view k = data set * 2 + side pairs with list side * 2 + data set.
inline std::array<std::vector<GroupEntry>, 4> RPSGroupLists{std::vector<GroupEntry>(1), std::vector<GroupEntry>(1),
                                                            std::vector<GroupEntry>(1), std::vector<GroupEntry>(1)};
// One record per link met on the chain of the last ComputeRpsStates, in walk
// order, from element 1.
inline std::vector<AppliedGPO> RPSLinkStates(1);

// [class 0 machine, 1 user, 2 spare][extension index]: the ScannedGPOs index
// of the first GPO of the shown workstation in processing order, 0 = none;
// the records of one cell are chained through NextApplied.
inline std::vector<std::vector<qint32>> ActualGPOHeads;
// ActualGPOHeads sized 0..2 by 0..the last extension index, all 0.
void CreateScanGpoTable();

inline qint32 RpsGroupListIndex(qint32 dataSet, qint32 side) { return side * 2 + dataSet; }

// Index of the first entry whose Name equals name, case ignored; 0 for none.
qint32 FindGroupEntry(const QString& name, const std::vector<GroupEntry>& list);
// Whether a ";"-separated trustee list names one of the list's groups
// ("Authenticated User" names every subject); case ignored.
bool IsInTrusteeList(const QString& trustees, const std::vector<GroupEntry>& list);
// Fills RPSLinkStates for the chain from container up to its root (a site:
// its own links) in data set dataSet. Side 0 machine or 1 user also tests
// the side's parts and the security filters against that side's group list;
// side 3 gives the link states only.
void ComputeRpsStates(qint32 container, qint32 dataSet, qint32 side);

// One container or site the dialog offers: its OU index and its text.
struct RpsOfferedContainer {
    qint32 Index = 0;
    QString Text;
};
struct RpsDataSetOffer {
    std::vector<RpsOfferedContainer> Containers;  // OUs and domains, in the order of their first link
    std::vector<RpsOfferedContainer> Sites;
};
// The containers and sites of data set ds that hold at least one link, each
// once.
RpsDataSetOffer OfferedContainers(qint32 ds);

// The group names that can change the result of a choice, each once (case
// ignored, the first spelling kept), in the order first met.
struct RpsGroupOffer {
    QStringList Machine;
    QStringList User;
};
// The groups the chosen machine container, user container and site (0 for
// none) of data set ds offer: the allow and deny lists of their chains'
// GPOs that are not blocked; the machine chain offers user groups only when
// one of its GPOs brings loopback Merge or Replace. Leaves RPSLinkStates as
// the last chain computed.
RpsGroupOffer OfferedGroups(qint32 ds, qint32 machineOU, qint32 userOU, qint32 site);

bool VarnekBasResetLinked();
inline const bool VarnekBasResetAnchor = VarnekBasResetLinked();

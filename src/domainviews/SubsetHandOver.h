#pragma once
// The hand-over to a settings viewer window of its own for a few GPOs (a GPO
// subset window): the globals its opener fills before the window loads,
// which the window reads at load, and the GPO that the next GPO-level
// command (properties, the Group Policy editor, a subset window's Edit) acts
// on. The settings viewer is built above this library: what the domain
// views call in it goes through DomainViewCalls, which app/ installs.
#include "platform/Wiring.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// The GPO (index into GPOs, both data sets) that the next GPO-level command
// acts on; 0 for none.
inline qint32 CurrentGPOIndex = 0;
// One flag per GPOs entry: the next subset window shows this GPO.
inline std::vector<bool> GPOsToShow;
// The data set holding the flagged GPOs, 0 base or 1 alternate; the subset
// window indexes the data sets' descriptions with it.
inline short ShowAltDataSet = 0;
// The subset window's caption: a GPO's name, "Policies for " and a name, or
// "Multiple GPO's" for more than one GPO.
inline QString SubsetCaption;

// The data set that holds GPOs index g: 1 beyond data set 0's range (or
// before it), else 0.
short DataSetOfGpo(qint32 g);
// How many GPOs are flagged in GPOsToShow.
qint32 FlaggedGpoCount();

// Fills the hand-over for the GPOs in the opener's order: every earlier flag
// cleared, each index within GPOs flagged (each becoming CurrentGPOIndex and
// giving SubsetCaption captionForOne of it), "Multiple GPO's" for more than
// one, ShowAltDataSet the data set of the last one flagged.
void HandOverGpos(const std::vector<qint32>& gpos, const std::function<QString(qint32 g)>& captionForOne);

// What the domain views call in the settings viewer.
struct DomainViewHooks {
    // A new subset window (screen type 2, every setting shown) for the
    // hand-over as it stands, modal; returns when it has closed.
    Hook<void()> ShowSubsetWindow{QStringLiteral("DomainViewCalls.ShowSubsetWindow"),
                                  QStringLiteral("the settings viewer")};
    // A subset window for CurrentGPOIndex alone, modal.
    Hook<void()> ShowSelectedGPO{QStringLiteral("DomainViewCalls.ShowSelectedGPO"),
                                 QStringLiteral("the settings viewer")};
    // The Group Policy editor for CurrentGPOIndex.
    Hook<void()> EditSelectedGPO{QStringLiteral("DomainViewCalls.EditSelectedGPO"),
                                 QStringLiteral("the settings viewer")};
    // The main settings viewer's description of data set k (its label).
    Hook<QString(short k)> MainDescriptionText{QStringLiteral("DomainViewCalls.MainDescriptionText"),
                                               QStringLiteral("the settings viewer")};
};
inline DomainViewHooks DomainViewCalls;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SubsetHandOverResetLinked();
inline const bool SubsetHandOverResetAnchor = SubsetHandOverResetLinked();

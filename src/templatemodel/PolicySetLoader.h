#pragma once
// The templates of one loaded policy set (a GPO of the analysis data sets):
// the ADMX files of its data set's PolicyDefinitions folder that hold its
// settings, the ADMX files the user loaded by hand, and the .adm files of
// the GPO's own ADM folder, each policy with its state in the set. The
// load-status window's timer runs it; the template window prepares the
// inputs below and refreshes the node images afterwards.
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QString>
#include <QStringList>

// Prepared by the template window: the GPO's ADM folder, the file pattern
// and the window's caption. EditorGPOIndex (TemplateModel.h) names the GPO.
inline QString ADMLoadFolder;
inline QString ADMLoadPattern = QStringLiteral("*.adm");
inline QString ADMLoadCaption;
// .adm file names that the loaded ADMX files declare superseded (from 0);
// the ADMX reader fills it.
inline QStringList SupersededADMs;

// The ADMX catalogue and loader the policy-set load calls; they live above
// this library and app/ installs them.
struct PolicySetADMXCalls {
    // Catalogues a PolicyDefinitions folder: source 0 or 1 a data set's, 2 the local ADMX folder.
    Hook<void(TemplateTreeHost&, short source)> LoadADMXCatalogue{QStringLiteral("PolicySetADMX.LoadADMXCatalogue"),
                                                                  QStringLiteral("the ADMX catalogue")};
    // Reads every ADMX file whose LoadMark is 1.
    Hook<void(TemplateTreeHost&, const QString& keySuffix, bool)> LoadMarkedADMXFiles{
        QStringLiteral("PolicySetADMX.LoadMarkedADMXFiles"), QStringLiteral("the ADMX loader")};
    // Builds the branch of the file CurrentFileIndex under the two parents.
    Hook<void(TemplateTreeHost&, TreeNodeId machineParent, TreeNodeId userParent, const QString& keySuffix)>
        AddADMXFileToTree{QStringLiteral("PolicySetADMX.AddADMXFileToTree"),
                          QStringLiteral("the ADMX branches of the template tree")};
};
inline PolicySetADMXCalls PolicySetADMX;

// The load-status window's services to the load; without a window nothing
// is shown.
class ADMLoadStatus {
public:
    virtual ~ADMLoadStatus() = default;
    // The label shows the text; the window is redrawn.
    virtual void ShowLoadLabel(const QString& text) { Q_UNUSED(text); }
    // The hourglass pointer on or off.
    virtual void SetHourglass(bool on) { Q_UNUSED(on); }
};
inline ServiceSlot<ADMLoadStatus> LoadingADMDataStatus{QStringLiteral("LoadingADMData")};

void LoadADMSforPolicy(TemplateTreeHost& window);

bool PolicySetLoaderResetLinked();
inline const bool PolicySetLoaderResetAnchor = PolicySetLoaderResetLinked();

#pragma once
// The load of one data set: the current-policy pass, the GPO objects, the
// containers and links, the work-folder snapshot after a complete live load,
// the snapshot restored instead when the user asks for it, and the analysis
// of the loaded GPOs into the load-status window's error list.
//
// The load-status window's timer runs it; without a window the window's
// services (LoadWindow) and the viewer's (Viewer) keep their defaults, so
// LoadDataSet(set, folder) also runs on its own (tests, tools).
#include "platform/Wiring.h"

#include <QString>

#include <array>

// The folder the running load reads; empty for a live load from the
// directory and SYSVOL. Set by the caller with LoadSet.
inline QString SourceFolder;

// Where each data set came from, shown above its list: "Current Policy"
// after a live load, else the folder it was loaded from.
inline std::array<QString, 2> DataSetDescription;
// Per data set, where its administrative templates are found: 0 the stored
// folder of data set 0, 1 that of data set 1, 2 the ADMX folder of the
// settings (a live load). The viewer's SetADMSourceDir sets both.
inline std::array<short, 2> DataSetADMXSource{};
inline const QString CurrentPolicyDescription = QStringLiteral("Current Policy");
// Added to a live load's description when the user cancelled it.
inline const QString CancelledLoadSuffix = QStringLiteral(" (incomplete: the load was cancelled)");
// Added to a live load's description when its domain controller stopped
// answering during the load.
inline const QString LostControllerSuffix = QStringLiteral(" (incomplete: the domain controller stopped answering)");
// The description of a live load, also when the load was cancelled and the
// description says it is incomplete.
bool IsLiveLoadDescription(const QString& description);

// Shows the load-status window modally; it runs the load of LoadSet from
// SourceFolder and returns when the window has closed. Installed by app/;
// without it the load runs without a window.
inline Hook<void()> ShowLoadingData{QStringLiteral("ShowLoadingData"), QStringLiteral("the load-status window")};

// One complete load of LoadSet from SourceFolder.
void LoadDataSet();
// The same for data set k from folder (empty: live).
void LoadDataSet(short k, const QString& folder);
// Reloads LoadSet from the snapshot in the work folder instead of the
// interrupted load.
void LoadPreviousData();
// Before data set k is loaded: the viewer's arrays, then the model's, with
// the other data set moved to the front.
void CompactOtherDataSet(short& k);
// The post-load analysis of LoadSet into the load-status window's list.
void AnalyseGpos();
// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LoadDataSetResetLinked();
inline const bool LoadDataSetResetAnchor = LoadDataSetResetLinked();

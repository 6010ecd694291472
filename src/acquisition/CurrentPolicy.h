#pragma once
// The first step of every load, and the per-GPO settings pass of a live
// load with its cache in the work folder.
#include <QString>

// The first load step for data set k. From a folder: the data set is
// labelled with it and its Settings.Txt read. Live: the last live load's
// snapshot is offered for restoring, the work folder's .TXT files are
// deleted when nothing is offered, the logon is checked, and the data set
// is labelled "Current Policies".
void LoadPolicies(short k, const QString& folder);

// The setting rows of the last GPO entry into NewSettings: from its cache
// file <WorkFolder><domain>-<GUID>.TXT while GPT.INI shows the version the
// cache records and was last written at least a day ago; otherwise from its
// SYSVOL folder (root + GUID) through the readers, and the cache written anew.
void LoadGpoSettingsCached(const QString& root, const QString& guid, const QString& domain,
                           const QString& userExtensions, const QString& machineExtensions);

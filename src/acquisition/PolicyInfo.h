#pragma once
// The GPO step of a load: one GPO entry per Group Policy Object of every
// configured domain, read live from cn=policies,cn=system of each domain
// (attributes, security filtering, WMI filter), with its setting rows; or,
// from a folder, the entries of its GPOInfo file.
#include "acquisition/GpoModel.h"

#include <QString>

#include <vector>

// A directory failure of the running load was already shown in a box; later
// ones of the same load are only listed as load errors.
inline bool LoadErrorReported = false;

// The GPO step for data set k: from the folder when one is given, else live
// from each valid configured domain. Sets NumGPO(k).
void LoadPolicyInfo(short k, const QString& folder);

// Gives GPO g its setting rows: runs the settings pass for a GPO with a GUID
// (LoadGpoSettingsCached), takes its loopback mode from the rows, and appends
// the rows to Settings in blocks by side and extension, setting the GPO's
// range table and its Listed flags from the two extension lists.
void LoadGpoSettings(qint32 g, const QString& userExtensions, const QString& machineExtensions);

// The WMI filter id of a gPCWQLFilter value ("[domain;{id};0]"): the text
// between its first and second ";", accepted only as a braced GUID; empty
// otherwise, so no other text reaches a directory path.
QString WmiFilterId(const QString& wqlFilter);

// The extension table as an answer worked out from it saw it: its GUIDs,
// held so that they share the table's storage. Any change to the table (a
// GUID changed, added or removed) shows as other storage or another size,
// so a kept answer is known to hold without comparing the texts.
class ExtensionTableMark {
public:
    // Whether the table is as it was when the mark was taken.
    bool Current() const;
    void Take();

private:
    std::vector<QString> guids_;
};

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool PolicyInfoResetLinked();
inline const bool PolicyInfoResetAnchor = PolicyInfoResetLinked();

#pragma once
// The policy sets (GPOs) the template editor offers: read straight from the
// configured domains' policies containers when no analysis load ran, and
// arranged for the Show Base/Alternate Policies menus by domain and name.
#include <QString>
#include <QStringList>

#include <vector>

// One child of a domain's policies container, as the directory gave it.
struct PolicySetObject {
    QString FileSysPath;  // gPCFileSysPath
    QString DisplayName;
    QString UserExtensions;  // gPCUserExtensionNames, empty when unreadable
    QString MachineExtensions;
    bool PathRead = true;  // false: the object had no readable gPCFileSysPath
    bool NameRead = true;  // false: the object had no readable displayName
    QString ObjectName;    // its distinguished name: "CN={GUID},CN=Policies,..."
};

enum class PolicySetAppend {
    Added,
    NotAPolicySet,  // neither its name nor its file system path holds a GPO GUID
    Unreadable,     // its display name, or its path where its name holds no GUID, could not be read
};

// Appends the GPOs entry of one object of CurrentDomain: domain, GUID,
// display name, the domain's SYSVOL root, and a mark per side on each of
// the five registry-based extensions the side's list names. The GUID is
// that of the object's own name, as the analysis load takes it: a file
// system path that ends elsewhere (in "\..", in nothing, in another GPO's
// GUID) never gives the GPO another identity or another GPO's folder, and
// is told in loadError. Only an object whose name holds no GUID takes its
// path's. Nothing is appended for an object that is no policy set or
// cannot be read: its GUID would become part of read and write paths.
PolicySetAppend AppendPolicySet(const PolicySetObject& object, QString* loadError = nullptr);

// Data set 0 of the GPO model from the directory: every configured domain's
// policies container, one level, paged. A domain that cannot be read gets
// "Unable to load Domain Information" with the directory's text; the odd
// paths and the skipped objects of a domain are told in one message, one
// row each; the other domains go on.
void LoadPoliciesQuick();

// True once a domain could not be read in this run.
inline bool DirectoryErrorShown = false;

// The Show Base/Alternate Policies entries of one data set.
struct PolicySetMenuEntry {
    qint32 PolicySet = 0;  // GPOs index
    short Group = 1;       // domain group, 1 to 4
};
struct PolicySetMenuList {
    std::vector<PolicySetMenuEntry> Entries;  // sorted by display name
    QStringList Groups;                       // group names, group 1 first
};

// The sum of the marks or rows of the five registry-based extensions on
// both sides: above 0 when the policy set holds registry-based settings.
qint32 RegistryWeight(qint32 policySet);

// The policy sets of data set k whose GUID is braced (and, with activeOnly,
// whose registry weight is above 0), grouped by domain (the first three
// domains met keep their names, the fourth and later share "Other") and
// sorted by upper-cased display name, equal names in GPOs order.
PolicySetMenuList BuildPolicySetMenuList(short dataSet, bool activeOnly);

bool PolicySetsResetLinked();
inline const bool PolicySetsResetAnchor = PolicySetsResetLinked();

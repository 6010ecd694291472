#pragma once
// The state of each template policy in a loaded policy set (a GPO of the
// analysis data sets): its values, action lists and parts are looked up in
// the set's registry settings, the policy becomes enabled or disabled, and
// every value checked is listed for the audits (ManagedKeys), with the first
// row of each key a policy checks (ManagedKeyPaths).
//
// The settings are looked up through one key index per policy set, built on
// first use over that set's own entries, so two policy sets shown side by
// side never see each other's settings.
#include "acquisition/GpoModel.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

#include <vector>

struct ActiveSetting {
    SettingEntry Setting;
    bool Matched = false;   // a template value matched this setting
    qint32 SettingRow = 0;  // its Settings index when the settings viewer handed it over, else 0
    qint32 PolicySet = 0;   // GPO index of the policy set it belongs to
};

// The class of an audit row as text ("Machine" or "User"). The program
// gives only a few such texts, each held once for the rest of the run, so
// a row keeps a pointer where it would keep a string: a full audit lists
// some twenty rows a policy, and their size decides whether they stay in
// the cache beside the template model.
class RowClass {
public:
    RowClass() = default;
    RowClass(const QString& text) : text_(Held(text)) {}
    RowClass(const char* text) : RowClass(QString::fromUtf8(text)) {}
    operator const QString&() const { return *text_; }
    const QString& Text() const { return *text_; }
    bool IsMachine() const;
    // Each text is held once: the same text, the same pointer.
    bool operator==(const RowClass& other) const { return text_ == other.text_; }

private:
    static const QString* Held(const QString& text);
    static inline const QString kNone;
    const QString* text_ = &kNone;
};

struct ManagedKey {
    QString Key;
    QString ValueName;  // "**del." in front for a deletion check; the setting's own name when matched
    QString Value;      // the setting's own value text when matched
    RowClass Class;     // "Machine" or "User"
    qint32 Which = 0;
    qint32 Policy = 0;
    qint32 Category = 0;
    qint32 GPOIndex = 0;
    qint32 OwnerFile = 0;
    short ValueType = 0;
    bool Active = false;
};

// What a check looked for (ManagedKey::Which).
enum ManagedKeyWhich : qint32 {
    WhichPolicyOn = 3,
    WhichPolicyOff = 4,  // also every deletion check
    WhichCheckBoxOn = 5,
    WhichCheckBoxOff = 6,
    WhichText = 7,
    WhichNumeric = 8,
    WhichListPrefix = 9,
    WhichListExplicit = 10,
    WhichListDelvals = 11,
    WhichDropItemBase = 13,  // + item number
};

// Policy states (PolicyEntry::States).
enum PolicyStateCode : qint32 { StateNotConfigured = 0, StateEnabled = 1, StateDisabled = 2 };

// The settings of the loaded policy sets, from 1; ActiveSettingsStart is the
// first entry of the set appended last.
inline std::vector<ActiveSetting> ActiveSettings(1);
inline qint32 ActiveSettingsStart = 1;
// True while the key indexes are valid; anyone who changes ActiveSettings
// sets it False.
inline bool ActiveIndexBuilt = false;
// Look settings up by the plain searches the key indexes stand for: one
// index for the set of the first policy computed, searched from the front.
// Only for the tests and the benchmark that hold the indexes to them.
inline bool ActiveIndexLinear = false;
// The key of the policy being computed.
inline QString CurrentPolicyKey;
// Rows of the audits, from 1; they only grow here.
inline std::vector<ManagedKey> ManagedKeys(1);
inline std::vector<ManagedKey> ManagedKeyPaths(1);
// Set when a matched setting is the one the settings viewer opened the
// templates from (ViewViaADMSettingIndex).
inline qint32 TargetPolicy = 0;
inline qint32 TargetActiveSetting = 0;

// One policy against one policy set. keyPath stands in for a policy
// without a key of its own; class is "Machine" or "User"; category is
// recorded only. The first kind of value that tells decides the state: the
// policy's own value (its disabled value, else the deletion of its value,
// for disabled), then its enabled and disabled lists (each only when every
// entry is set), then its elements (any value set: enabled; deletions
// only: disabled). Where an element writes the policy's own value, the 1
// and 0 an ADMX file left unsaid are no values of the policy. Where
// elements of two types write one value, a setting is the value of the
// element of its type. The settings found are Matched (no orphans) only
// when the policy comes out configured.
void CalcPolicyState(qint32 policy, qint32 policySet, const QString& keyPath, const QString& policyClass,
                     qint32 category);
// The same for a policy shown under a node: set, class and category from its key.
void CalcPolicyStateForNode(const TemplateTreeHost& host, TreeNodeId node, qint32 policy, const QString& keyPath);
// Every policy of the node's category owned by the node's file, then the
// same below it.
void CalcSubtreePolicyStates(const TemplateTreeHost& host, TreeNodeId node);
// One value check; an empty key is CurrentPolicyKey. True when a setting
// matched; the state is CalcPolicyState's, from all of a policy's checks.
bool CheckPolicyValue(const QString& key, const QString& valueName, const QString& value, short valueType, qint32 which,
                      qint32 policy, qint32 policySet, const QString& policyClass, qint32 category);
// True when a setting of the set matches the check (which records it).
bool FindActiveSetting(const ManagedKey& record, qint32 policySet);
bool MatchSetting(const ManagedKey& record, qint32 setting);
// Marks the file and, for an ADMX file, every file it uses.
void MarkFileActive(qint32 file);
// ActiveSettings back to empty with its index stale.
void EmptyActiveSettings();

bool PolicyStateResetLinked();
inline const bool PolicyStateResetAnchor = PolicyStateResetLinked();

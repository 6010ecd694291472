#include "templatemodel/PolicyState.h"

#include "foundation/OKGeneral.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// The settings of one policy set by upper-cased key, per side.
struct SetIndex {
    std::array<QHash<QString, std::vector<qint32>>, 2> bySide;
};

// One index per policy set (0: every set from ActiveSettingsStart on).
std::unordered_map<qint32, SetIndex> gIndexes;

// The last lookup: a policy's checks mostly ask for one key after another.
struct LastLookup {
    const SetIndex* index = nullptr;
    QString key, policyClass;
    const std::vector<qint32>* entries = nullptr;
};
LastLookup gLast;

// The plain form: one list of keys for the set of the first policy looked
// up, searched from the front, with the last lookup cached.
struct LinearIndex {
    std::array<std::vector<std::pair<QString, std::vector<qint32>>>, 2> bySide;
    QString cachedKey, cachedClass;
    qint64 cachedPosition = -1;
};
LinearIndex gLinear;

const bool kRegisteredPolicyState = KeepStartValues(
    ActiveSettings, ActiveSettingsStart, ActiveIndexBuilt, CurrentPolicyKey, ManagedKeys, ManagedKeyPaths, TargetPolicy,
    TargetActiveSetting, gIndexes, gLast, gLinear, ActiveIndexLinear, ViewViaADMMode, ViewViaADMSettingIndex);

// The extensions whose Registry.pol values templates describe. The editor's
// reader tags values under the certificate, Safer, QoS and vendor keys with
// their own extensions; templates set such values too.
bool IsRegistryExtension(short ext) {
    return ext != 0 && (ext == AdminTemplateExt || ext == QoSSchedulerExt || ext == DiskQuotaExt ||
                        ext == WirelessExt || ext == EFSRecoveryExt || ext == EnterpriseQoSExt || ext == PolicyPakExt);
}

// Set by a list check when a value of the list's own (a name not starting
// with "**") was among the settings it matched.
bool gListValueFound = false;

bool IsListCheck(const ManagedKey& record) {
    return record.Which == WhichListPrefix || record.Which == WhichListExplicit;
}

bool SameNoCase(const QString& a, const QString& b);

// The first setting that matches the check is its row; a list check takes
// every value under its key, so none of them is left an orphan.
bool MatchEntries(const ManagedKey& record, const std::vector<qint32>& entries) {
    const bool list = IsListCheck(record);
    bool found = false;
    for (qint32 s : entries) {
        if (!found) {
            found = MatchSetting(record, s);
            if (found && !list) return true;
            if (!found) continue;
        } else {
            ActiveSetting& a = ActiveSettings[size_t(s)];
            if (SameNoCase(a.Setting.Name, QStringLiteral("**delvals."))) continue;
            a.Matched = true;
            if (a.SettingRow != 0 && a.SettingRow == ViewViaADMSettingIndex) {
                TargetPolicy = record.Policy;
                TargetActiveSetting = s;
            }
        }
        if (!ActiveSettings[size_t(s)].Setting.Name.startsWith(QLatin1String("**"))) gListValueFound = true;
    }
    return found;
}

void StartIndexes() {
    for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].ActiveMark = false;
    gIndexes.clear();
    gLast = LastLookup{};
    gLinear = LinearIndex{};
    ActiveIndexBuilt = true;
}

void BuildLinear(qint32 gpoIndex) {
    StartIndexes();
    for (size_t i = size_t(std::max(ActiveSettingsStart, 1)); i < ActiveSettings.size(); ++i) {
        const ActiveSetting& a = ActiveSettings[i];
        if (!IsRegistryExtension(a.Setting.ExtInt)) continue;
        if (a.PolicySet != gpoIndex && gpoIndex != 0) continue;
        auto& side = gLinear.bySide[a.Setting.UserMach != 0 ? 1 : 0];
        const QString key = a.Setting.KeyPath.toUpper();
        size_t e = 0;
        while (e < side.size() && side[e].first != key) ++e;
        if (e == side.size()) side.push_back({key, {}});
        side[e].second.push_back(qint32(i));
    }
}

bool FindLinear(const ManagedKey& record, qint32 policySet) {
    if (!ActiveIndexBuilt) BuildLinear(record.GPOIndex);
    if (policySet == -1) return false;
    const bool machine = record.Class == QLatin1String("Machine");
    const auto& side = gLinear.bySide[machine ? 0 : 1];
    const QString key = record.Key.toUpper();
    if (key != gLinear.cachedKey || record.Class != gLinear.cachedClass) {
        gLinear.cachedKey = key;
        gLinear.cachedClass = record.Class;
        gLinear.cachedPosition = -1;
        for (size_t e = 0; e < side.size(); ++e)
            if (side[e].first == key) {
                gLinear.cachedPosition = qint64(e);
                break;
            }
    }
    if (gLinear.cachedPosition < 0) return false;
    return MatchEntries(record, side[size_t(gLinear.cachedPosition)].second);
}

const SetIndex& IndexOf(qint32 set) {
    if (!ActiveIndexBuilt) StartIndexes();
    auto found = gIndexes.find(set);
    if (found != gIndexes.end()) return found->second;
    SetIndex& index = gIndexes[set];
    // Set 0 stands for the settings appended last, whatever their set.
    const size_t first = set == 0 ? size_t(std::max(ActiveSettingsStart, 1)) : 1;
    for (size_t i = first; i < ActiveSettings.size(); ++i) {
        const ActiveSetting& a = ActiveSettings[i];
        if (!IsRegistryExtension(a.Setting.ExtInt)) continue;
        if (set != 0 && a.PolicySet != set) continue;
        index.bySide[a.Setting.UserMach != 0 ? 1 : 0][UpperText(a.Setting.KeyPath)].push_back(qint32(i));
    }
    return index;
}

bool SameNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value text of a setting as the comparison reads it: blanks trimmed.
QString TrimmedValue(const QString& value) {
    qsizetype from = 0, to = value.size();
    while (from < to && value.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && value.at(to - 1) == QLatin1Char(' ')) --to;
    return value.mid(from, to - from);
}

void GrowStates(PolicyEntry& p, qint32 policySet) {
    if (policySet >= 0 && p.States.size() < size_t(policySet) + 1) p.States.resize(size_t(policySet) + 1, 0);
}

bool Defined(short type) { return type != TypeUndefined; }

// What the checks of one list of values (a policy's enabled or disabled
// list, a drop-down item's value list) found.
struct ListTally {
    int entries = 0, present = 0;
    bool differs = false;  // an entry that the other list does not hold alike
    bool Complete() const { return entries > 0 && present == entries; }
};

// The same value on both sides of a list entry: an item of both lists.
bool SidesAlike(const ActionEntry& v) {
    return Defined(v.ValueType[0]) && Defined(v.ValueType[1]) && v.ValueType[0] == v.ValueType[1] &&
           SameNoCase(v.Value[0], v.Value[1]);
}

}  // namespace

void EmptyActiveSettings() {
    ActiveSettings.assign(1, ActiveSetting{});
    ActiveSettingsStart = 1;
    ActiveIndexBuilt = false;
    gIndexes.clear();
    gLast = LastLookup{};
    gLinear = LinearIndex{};
}

bool MatchSetting(const ManagedKey& record, qint32 setting) {
    ActiveSetting& s = ActiveSettings[size_t(setting)];
    if (record.Which == WhichListPrefix || record.Which == WhichListExplicit) {
        if (SameNoCase(s.Setting.Name, QStringLiteral("**delvals."))) return false;
    } else {
        if (!SameNoCase(s.Setting.Name, record.ValueName)) return false;
        if (!record.Value.isEmpty() && !SameNoCase(TrimmedValue(s.Setting.Value), record.Value)) return false;
    }
    s.Matched = true;
    if (s.SettingRow != 0 && s.SettingRow == ViewViaADMSettingIndex) {
        TargetPolicy = record.Policy;
        TargetActiveSetting = setting;
    }
    ManagedKey row = record;
    row.Active = true;
    row.ValueName = s.Setting.Name;
    row.Value = s.Setting.Value;
    ManagedKeys.push_back(row);
    return true;
}

bool FindActiveSetting(const ManagedKey& record, qint32 policySet) {
    if (ActiveIndexLinear) return FindLinear(record, policySet);
    if (policySet < 0) {
        IndexOf(record.GPOIndex);  // a stale index is still rebuilt, as a lookup would
        return false;
    }
    const SetIndex& index = IndexOf(policySet > 0 ? policySet : record.GPOIndex);
    if (gLast.index != &index || gLast.key != record.Key || gLast.policyClass != record.Class) {
        const auto& side = index.bySide[record.Class == QLatin1String("Machine") ? 0 : 1];
        const auto found = side.constFind(UpperText(record.Key));
        gLast = LastLookup{&index, record.Key, record.Class, found == side.constEnd() ? nullptr : &found.value()};
    }
    if (!gLast.entries) return false;
    return MatchEntries(record, *gLast.entries);
}

void MarkFileActive(qint32 file) {
    // A work list, not recursion: using chains of any length end, cycles too.
    std::vector<qint32> pending{file};
    while (!pending.empty()) {
        const qint32 f = pending.back();
        pending.pop_back();
        if (f < 1 || size_t(f) >= TemplateFiles.size()) continue;
        TemplateFileEntry& entry = TemplateFiles[size_t(f)];
        if (entry.ActiveMark && f != file) continue;
        entry.ActiveMark = true;
        if (!entry.IsADMX) continue;
        for (size_t u = 1; u < entry.Using.size(); ++u) {
            const qint32 used = entry.Using[u].FileIndex;
            if (used >= 1 && size_t(used) < TemplateFiles.size() && !TemplateFiles[size_t(used)].ActiveMark)
                pending.push_back(used);
        }
    }
}

bool CheckPolicyValue(const QString& key, const QString& valueName, const QString& value, short valueType, qint32 which,
                      qint32 policy, qint32 policySet, const QString& policyClass, qint32 category) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    ManagedKey record;
    record.Key = key.isEmpty() ? CurrentPolicyKey : key;
    record.ValueName = valueType == TypeDelete ? QStringLiteral("**del.") + valueName : valueName;
    record.Value = value;
    record.ValueType = valueType;
    record.Which = which;
    record.Policy = policy;
    record.Category = category;
    record.Class = policyClass;
    record.Active = true;
    record.GPOIndex = p.GPOIndex;
    record.OwnerFile = p.OwnerFile;
    if (FindActiveSetting(record, policySet)) {
        const qint32 owner = p.OwnerFile;
        if (owner >= 1 && size_t(owner) < TemplateFiles.size() && !TemplateFiles[size_t(owner)].ActiveMark)
            MarkFileActive(owner);
        return true;
    }
    record.Active = false;
    ManagedKeys.push_back(record);
    return false;
}

void CalcPolicyState(qint32 policy, qint32 policySet, const QString& keyPath, const QString& policyClass,
                     qint32 category) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    const size_t firstRow = ManagedKeys.size();
    PolicyEntry& p = PolicyArray[size_t(policy)];
    CurrentPolicyKey = p.Key.isEmpty() ? keyPath : p.Key;
    GrowStates(p, policySet);
    auto check = [&](const QString& key, const QString& name, const QString& value, short type, qint32 which) {
        return CheckPolicyValue(key, name, value, type, which, policy, policySet, policyClass, category);
    };
    auto action = [](qint32 i) -> const ActionEntry& {
        static const ActionEntry none;
        return i >= 1 && size_t(i) < ActionList.size() ? ActionList[size_t(i)] : none;
    };

    // Every check runs, in the order the audits list them; the state is
    // decided afterwards by what each kind of value found.
    qint32 ownState = StateNotConfigured;
    std::array<ListTally, 2> lists;  // enabled, disabled
    bool elementSet = false, elementDeleted = false;
    auto tallyListEntry = [&](const ActionEntry& v, bool on, bool off) {
        const bool alike = SidesAlike(v);
        for (size_t side = 0; side < 2; ++side) {
            if (!Defined(v.ValueType[side])) continue;
            ++lists[side].entries;
            lists[side].present += side == 0 ? on : off;
            lists[side].differs = lists[side].differs || !alike;
        }
    };

    if (p.NumValues != 0) {
        const ActionEntry& v = action(p.FirstValue);
        const bool on = check(v.Key, v.ValueName, v.Value[0], v.ValueType[0], WhichPolicyOn);
        const bool off = check(v.Key, v.ValueName, v.Value[1], v.ValueType[1], WhichPolicyOff);
        // The policy's own value is set on both sides; a first entry set on
        // one side only is the first of its lists.
        if (Defined(v.ValueType[0]) && Defined(v.ValueType[1])) {
            // Without a disabled value of its own a policy is disabled by
            // deleting its value.
            bool deleted = false;
            if (v.ValueType[0] != TypeDelete && v.ValueType[1] != TypeDelete && !v.ValueName.isEmpty())
                deleted = check(v.Key, v.ValueName, QString(), TypeDelete, WhichPolicyOff);
            ownState = on ? StateEnabled : off || deleted ? StateDisabled : StateNotConfigured;
        } else {
            tallyListEntry(v, on, off);
        }
    }
    QString key = CurrentPolicyKey;
    for (qint32 i = p.FirstValue + 1; i < p.FirstValue + p.NumValues; ++i) {
        const ActionEntry& v = action(i);
        if (!v.Key.isEmpty()) key = v.Key;
        const bool on = check(key, v.ValueName, v.Value[0], v.ValueType[0], WhichPolicyOn);
        const bool off = check(key, v.ValueName, v.Value[1], v.ValueType[1], WhichPolicyOff);
        tallyListEntry(v, on, off);
    }

    // An element's value found: a deletion is evidence of a disabled
    // policy, any other value of an enabled one.
    auto element = [&](bool found, short type) {
        if (!found) return;
        if (type == TypeDelete)
            elementDeleted = true;
        else
            elementSet = true;
    };
    for (qint32 k = p.FirstPart; k < p.FirstPart + p.NumParts; ++k) {
        if (k < 1 || size_t(k) >= PartIndex.size()) break;
        const PartIndexEntry& pi = PartIndex[size_t(k)];
        const size_t at = size_t(pi.Index);
        switch (pi.PartType) {
            case PartDropDownList: {
                if (at >= DropDownListParts.size()) break;
                const DropDownListPart& d = DropDownListParts[at];
                for (size_t n = 1; n < d.ItemNames.size(); ++n) {
                    QString itemKey = CurrentPolicyKey;
                    ListTally valueList;
                    for (size_t r = 1; r < d.KeyList.size(); ++r) {
                        if (!d.KeyList[r].Key.isEmpty()) itemKey = d.KeyList[r].Key;
                        const DropListItem item =
                            r < d.Items.size() && n < d.Items[r].size() ? d.Items[r][n] : DropListItem{};
                        const bool found = check(itemKey, d.KeyList[r].ValueName, item.Value, item.ValueType,
                                                 WhichDropItemBase + qint32(n));
                        // A further row an item leaves empty is no value of that item.
                        if (!Defined(item.ValueType) || (r > 1 && item.ValueType == TypeString && item.Value.isEmpty()))
                            continue;
                        if (r == 1) {
                            element(found, item.ValueType);
                        } else {
                            ++valueList.entries;
                            valueList.present += found;
                        }
                    }
                    // A value list tells its item only whole.
                    if (valueList.Complete()) elementSet = true;
                }
                // A disabled policy deletes the values its items write.
                QString rowKey = CurrentPolicyKey;
                std::vector<QString> deleted;
                for (size_t r = 1; r < d.KeyList.size(); ++r) {
                    if (!d.KeyList[r].Key.isEmpty()) rowKey = d.KeyList[r].Key;
                    if (d.KeyList[r].ValueName.isEmpty()) continue;
                    const QString id = UpperText(rowKey) + QLatin1Char('\n') + UpperText(d.KeyList[r].ValueName);
                    if (std::find(deleted.begin(), deleted.end(), id) != deleted.end()) continue;
                    deleted.push_back(id);
                    element(check(rowKey, d.KeyList[r].ValueName, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
                }
                break;
            }
            case PartEditText:
            case PartComboBox:
            case PartNumeric: {
                QString partKey, name;
                if (pi.PartType == PartEditText && at < EditTextParts.size()) {
                    partKey = EditTextParts[at].Key;
                    name = EditTextParts[at].ValueName;
                } else if (pi.PartType == PartComboBox && at < ComboBoxParts.size()) {
                    partKey = ComboBoxParts[at].Key;
                    name = ComboBoxParts[at].ValueName;
                } else if (pi.PartType == PartNumeric && at < NumericParts.size()) {
                    partKey = NumericParts[at].Key;
                    name = NumericParts[at].ValueName;
                } else {
                    break;
                }
                if (partKey.isEmpty()) partKey = CurrentPolicyKey;
                const short type = pi.PartType == PartEditText ? TypeString : TypeNumeric;
                element(check(partKey, name, QString(), type, pi.PartType == PartNumeric ? WhichNumeric : WhichText),
                        type);
                element(check(partKey, name, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
                break;
            }
            case PartCheckBox: {
                if (at >= CheckBoxParts.size()) break;
                const CheckBoxPart& c = CheckBoxParts[at];
                if (c.NumActions < 1) break;
                const ActionEntry& own = action(c.FirstAction);
                QString boxKey = own.Key.isEmpty() ? CurrentPolicyKey : own.Key;
                // A cleared box is a value of an enabled policy as much as a ticked one.
                auto side = [&](const ActionEntry& v, const QString& k, size_t s, qint32 which) {
                    const bool found = check(k, v.ValueName, v.Value[s], v.ValueType[s], which);
                    if (Defined(v.ValueType[s])) element(found, v.ValueType[s]);
                };
                side(own, boxKey, 0, WhichCheckBoxOn);
                side(own, boxKey, 1, WhichCheckBoxOff);
                element(check(boxKey, own.ValueName, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
                for (qint32 i = c.FirstAction + 1; i < c.FirstAction + c.NumActions; ++i) {
                    const ActionEntry& v = action(i);
                    if (!v.Key.isEmpty()) boxKey = v.Key;
                    side(v, boxKey, 0, WhichCheckBoxOn);
                    side(v, boxKey, 1, WhichCheckBoxOff);
                }
                break;
            }
            case PartText: break;
            case PartListBox: {
                if (at >= ListBoxParts.size()) break;
                const ListBoxPart& l = ListBoxParts[at];
                const QString listKey = l.Key.isEmpty() ? CurrentPolicyKey : l.Key;
                // "**delvals." empties the key before the values are written;
                // alone it is what a disabled policy leaves.
                if (l.Additive) {
                    element(check(listKey, QString(), QString(), TypeString, WhichListDelvals), TypeString);
                    element(check(listKey, QStringLiteral("**Delvals."), QString(), TypeString, WhichPolicyOff),
                            TypeDelete);
                } else {
                    element(check(listKey, QStringLiteral("**Delvals."), QString(), TypeString, WhichListDelvals),
                            TypeDelete);
                }
                gListValueFound = false;
                check(listKey, l.ValuePrefix, QString(), TypeString,
                      l.ExplicitValue ? WhichListExplicit : WhichListPrefix);
                if (gListValueFound) elementSet = true;
                element(check(listKey, l.ValuePrefix, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
                break;
            }
            default: MsgBox(QStringLiteral("Unexpected Part Type:-") + QString::number(pi.PartType)); break;
        }
    }

    // The first kind of value that tells decides: the policy's own value,
    // then its lists (each only whole; of two whole lists the one that
    // differs from the other), then its elements.
    qint32 state = ownState;
    if (state == StateNotConfigured) {
        const bool on = lists[0].Complete(), off = lists[1].Complete();
        if (on && (!off || (lists[0].differs && !lists[1].differs)))
            state = StateEnabled;
        else if (off && (!on || (lists[1].differs && !lists[0].differs)))
            state = StateDisabled;
    }
    if (state == StateNotConfigured) state = elementSet ? StateEnabled : elementDeleted ? StateDisabled : state;
    // States are only raised here, never cleared.
    if (state != StateNotConfigured && policySet >= 0) p.States[size_t(policySet)] = state;

    // The first row of each key this computation checked, keys compared as
    // written; a policy checks few keys, so a short list beats a hash.
    const size_t firstPath = ManagedKeyPaths.size();
    for (size_t r = firstRow; r < ManagedKeys.size(); ++r) {
        const QString& key = ManagedKeys[r].Key;
        bool seen = false;
        for (size_t k = firstPath; k < ManagedKeyPaths.size() && !seen; ++k) seen = ManagedKeyPaths[k].Key == key;
        if (!seen) ManagedKeyPaths.push_back(ManagedKeys[r]);
    }
}

void CalcPolicyStateForNode(const TemplateTreeHost& host, TreeNodeId node, qint32 policy, const QString& keyPath) {
    const QString key = host.NodeKey(node);
    const qint32 set = PolicySetFromNode(host, node);
    const QString policyClass = key.startsWith(QLatin1Char('M')) ? QStringLiteral("Machine") : QStringLiteral("User");
    CalcPolicyState(policy, set, keyPath, policyClass, GetNodeCategoryIndex(key));
}

void CalcSubtreePolicyStates(const TemplateTreeHost& host, TreeNodeId node) {
    // Depth first through an explicit stack: a tree of any depth, no recursion.
    std::vector<TreeNodeId> pending;
    if (IsNodeValid(host, node)) pending.push_back(node);
    while (!pending.empty()) {
        const TreeNodeId n = pending.back();
        pending.pop_back();
        const QString key = host.NodeKey(n);
        const QString keyPath = GetNodeCategoryPath(key);
        const qint32 category = GetNodeCategoryIndex(key);
        if (category > 0 && size_t(category) < Categories.size()) {
            const size_t side = key.startsWith(QLatin1Char('M')) ? 0 : 1;
            const qint32 file = DecodeNodeKey(key).file;
            // A chain never holds more links than there are policies; a damaged one ends there.
            size_t steps = 0;
            for (qint32 p = Categories[size_t(category)].FirstPolicy[side];
                 p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
                 p = PolicyArray[size_t(p)].NextPolicy)
                if (PolicyArray[size_t(p)].OwnerFile == file) CalcPolicyStateForNode(host, n, p, keyPath);
        }
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = host.FirstChild(n); c && IsNodeValid(host, c); c = host.NextSibling(c))
            children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

bool PolicyStateResetLinked() { return kRegisteredPolicyState; }

#include "templatemodel/PolicyState.h"

#include "foundation/OKGeneral.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <QHash>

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

bool IsRegistryExtension(short ext) {
    return ext != 0 && (ext == AdminTemplateExt || ext == QoSSchedulerExt || ext == DiskQuotaExt || ext == WirelessExt);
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
    for (qint32 s : side[size_t(gLinear.cachedPosition)].second)
        if (MatchSetting(record, s)) return true;
    return false;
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
    for (qint32 s : *gLast.entries)
        if (MatchSetting(record, s)) return true;
    return false;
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

void CheckPolicyValue(const QString& key, const QString& valueName, const QString& value, short valueType, qint32 which,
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
        GrowStates(p, policySet);
        p.States[size_t(policySet)] = which == WhichPolicyOff ? StateDisabled : StateEnabled;
        const qint32 owner = p.OwnerFile;
        if (owner >= 1 && size_t(owner) < TemplateFiles.size() && !TemplateFiles[size_t(owner)].ActiveMark)
            MarkFileActive(owner);
    } else {
        record.Active = false;
        ManagedKeys.push_back(record);
    }
}

void CalcPolicyState(qint32 policy, qint32 policySet, const QString& keyPath, const QString& policyClass,
                     qint32 category) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    const size_t firstRow = ManagedKeys.size();
    PolicyEntry& p = PolicyArray[size_t(policy)];
    CurrentPolicyKey = p.Key.isEmpty() ? keyPath : p.Key;
    GrowStates(p, policySet);
    auto check = [&](const QString& key, const QString& name, const QString& value, short type, qint32 which) {
        CheckPolicyValue(key, name, value, type, which, policy, policySet, policyClass, category);
    };
    auto action = [](qint32 i) -> const ActionEntry& {
        static const ActionEntry none;
        return i >= 1 && size_t(i) < ActionList.size() ? ActionList[size_t(i)] : none;
    };

    if (p.NumValues != 0) {
        const ActionEntry& v = action(p.FirstValue);
        check(v.Key, v.ValueName, v.Value[0], v.ValueType[0], WhichPolicyOn);
        check(v.Key, v.ValueName, v.Value[1], v.ValueType[1], WhichPolicyOff);
    }
    QString key = CurrentPolicyKey;
    for (qint32 i = p.FirstValue + 1; i < p.FirstValue + p.NumValues; ++i) {
        const ActionEntry& v = action(i);
        if (!v.Key.isEmpty()) key = v.Key;
        check(key, v.ValueName, v.Value[0], v.ValueType[0], WhichPolicyOn);
        check(key, v.ValueName, v.Value[1], v.ValueType[1], WhichPolicyOff);
    }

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
                    for (size_t r = 1; r < d.KeyList.size(); ++r) {
                        if (!d.KeyList[r].Key.isEmpty()) itemKey = d.KeyList[r].Key;
                        const DropListItem item =
                            r < d.Items.size() && n < d.Items[r].size() ? d.Items[r][n] : DropListItem{};
                        check(itemKey, d.KeyList[r].ValueName, item.Value, item.ValueType,
                              WhichDropItemBase + qint32(n));
                    }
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
                check(partKey, name, QString(), type, pi.PartType == PartNumeric ? WhichNumeric : WhichText);
                check(partKey, name, QString(), TypeDelete, WhichPolicyOff);
                break;
            }
            case PartCheckBox: {
                if (at >= CheckBoxParts.size()) break;
                const CheckBoxPart& c = CheckBoxParts[at];
                if (c.NumActions < 1) break;
                const ActionEntry& own = action(c.FirstAction);
                QString boxKey = own.Key.isEmpty() ? CurrentPolicyKey : own.Key;
                check(boxKey, own.ValueName, own.Value[0], own.ValueType[0], WhichCheckBoxOn);
                check(boxKey, own.ValueName, own.Value[1], own.ValueType[1], WhichCheckBoxOff);
                check(boxKey, own.ValueName, QString(), TypeDelete, WhichPolicyOff);
                for (qint32 i = c.FirstAction + 1; i < c.FirstAction + c.NumActions; ++i) {
                    const ActionEntry& v = action(i);
                    if (!v.Key.isEmpty()) boxKey = v.Key;
                    check(boxKey, v.ValueName, v.Value[0], v.ValueType[0], WhichCheckBoxOn);
                    check(boxKey, v.ValueName, v.Value[1], v.ValueType[1], WhichCheckBoxOff);
                }
                break;
            }
            case PartText: break;
            case PartListBox: {
                if (at >= ListBoxParts.size()) break;
                const ListBoxPart& l = ListBoxParts[at];
                const QString listKey = l.Key.isEmpty() ? CurrentPolicyKey : l.Key;
                if (l.Additive) {
                    check(listKey, QString(), QString(), TypeString, WhichListDelvals);
                    check(listKey, QStringLiteral("**Delvals."), QString(), TypeString, WhichPolicyOff);
                } else {
                    check(listKey, QStringLiteral("**Delvals."), QString(), TypeString, WhichListDelvals);
                }
                check(listKey, l.ValuePrefix, QString(), TypeString,
                      l.ExplicitValue ? WhichListExplicit : WhichListPrefix);
                check(listKey, l.ValuePrefix, QString(), TypeDelete, WhichPolicyOff);
                break;
            }
            default: MsgBox(QStringLiteral("Unexpected Part Type:-") + QString::number(pi.PartType)); break;
        }
    }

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

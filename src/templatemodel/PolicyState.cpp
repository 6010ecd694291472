#include "templatemodel/PolicyState.h"

#include "foundation/OKGeneral.h"
#include "foundation/SameText.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/StringIndex.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// A setting under a key, with the hash of its name that a check compares
// first (0: a name that only the full comparison can tell).
struct KeyedSetting {
    qint32 setting = 0;
    quint32 nameHash = 0;
};

// The settings of one key, as one run of an index's array.
struct KeyedRun {
    const KeyedSetting* first = nullptr;
    size_t count = 0;
};

// The settings of one policy set and side by key: each key's settings in
// one run of a single array, found through an index that upper-cases keys
// as it compares them, so neither a build nor a lookup copies a key.
struct SideIndex {
    StringIndex<qint32, true> groups;  // key: its run's number
    std::vector<qint32> starts;        // run g: settings[starts[g]] to settings[starts[g + 1] - 1]
    std::vector<KeyedSetting> settings;
    KeyedRun Run(QStringView key) const {
        const qint32* g = groups.Find(key);
        if (!g) return {};
        const size_t from = size_t(starts[size_t(*g)]), to = size_t(starts[size_t(*g) + 1]);
        return {settings.data() + from, to - from};
    }
};

struct SetIndex {
    std::array<SideIndex, 2> bySide;
};

// One index per policy set (0: every set from ActiveSettingsStart on).
std::unordered_map<qint32, SetIndex> gIndexes;
// The memory of the indexes a rebuild let go, for the next build: a set
// load indexes about as many settings as the load before, and memory taken
// anew costs a page fault a page.
std::vector<SetIndex> gSpareIndexes;

// A setting and its key's run while an index is built; the list is kept,
// emptied, for the next build for the same reason.
struct TakenSetting {
    KeyedSetting keyed;
    qint32 run = 0;
};
std::array<std::vector<TakenSetting>, 2> gTaken;

// The last two lookups, the latest first: a policy's checks mostly ask for
// one key after another, and come back to the policy's own key after an
// element of another key.
struct LastLookup {
    const SetIndex* index = nullptr;
    QString key;
    RowClass policyClass;
    KeyedRun run;
    bool Is(const SetIndex& i, const ManagedKey& record) const {
        return index == &i && key == record.Key && policyClass == record.Class;
    }
};
using LastLookups = std::array<LastLookup, 2>;
LastLookups gLast;

// The plain form: one list of keys for the set of the first policy looked
// up, searched from the front, with the last lookup cached.
struct LinearIndex {
    std::array<std::vector<std::pair<QString, std::vector<KeyedSetting>>>, 2> bySide;
    QString cachedKey;
    RowClass cachedClass;
    qint64 cachedPosition = -1;
};
LinearIndex gLinear;

// The registry types an element writes its value with, and a setting's, as bits.
enum WrittenType : quint8 {
    WritesNone = 0,  // a deletion, or a setting without a type
    WritesSz = 1,
    WritesExpandSz = 2,
    WritesMultiSz = 4,
    WritesDword = 8,
    WritesQword = 16,
    WritesOther = 32,  // binary and the rest, which no element writes
};

// What each loaded element with a value of its own (a text, a combo box, a
// number) writes, by side, key and value name: where two write one value
// with different types, a setting of that value belongs to the one of its
// type. Made from the category chains when first asked after the model
// changed.
struct ElementTypes {
    std::array<quint64, 6> stamp{};
    bool made = false;
    StringIndex<quint8, true> bySideKeyName;
};
ElementTypes gElementTypes;

// While a policy is computed: the settings its checks found, taken (no
// longer orphans) only when the policy comes out configured; and the
// element whose value is being checked (none outside such a check).
bool gComputing = false;
std::vector<qint32> gFound;
const PartIndexEntry* gElementChecked = nullptr;
// The values a drop-down list's deletion checks have checked, kept for its
// next list so that a policy's computation allocates no list of its own.
std::vector<std::pair<QString, QString>> gDeletedRows;
// The deletion names ("**del." and a value name) each policy's last
// computation listed, in the order of its checks: a computation that meets
// the same names again shares them, so its rows take no new string each.
// By policy; a name that differs is made anew from there on.
std::vector<std::vector<QString>> gDeletionNames;
size_t gDeletionsOf = 0;  // the policy being computed, 0 outside a computation
size_t gNextDeletion = 0;

const bool kRegisteredPolicyState =
    KeepStartValues(ActiveSettings, ActiveSettingsStart, ActiveIndexBuilt, CurrentPolicyKey, ManagedKeys,
                    ManagedKeyPaths, TargetPolicy, TargetActiveSetting, gIndexes, gSpareIndexes, gTaken, gLast, gLinear,
                    ActiveIndexLinear, ViewViaADMMode, ViewViaADMSettingIndex, gElementTypes, gComputing, gFound,
                    gElementChecked, gDeletedRows, gDeletionNames, gDeletionsOf, gNextDeletion);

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

// A hash of a name that names equal without regard to case share: ASCII
// letters folded. A name with any other character hashes to 0, which
// matches every hash, as such names can equal ASCII ones (the Kelvin sign
// and "k").
quint32 NameHash(QStringView name) {
    quint32 h = 2166136261u;
    for (const QChar ch : name) {
        char16_t c = ch.unicode();
        if (c >= 0x80) return 0;
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        h = (h ^ c) * 16777619u;
    }
    return h | 1u;
}

// A setting found by a check: its name is no orphan's, and a setting the
// settings viewer opened the templates from selects the policy.
void TakeSetting(qint32 policy, qint32 setting) {
    ActiveSetting& a = ActiveSettings[size_t(setting)];
    a.Matched = true;
    if (a.SettingRow != 0 && a.SettingRow == ViewViaADMSettingIndex) {
        TargetPolicy = policy;
        TargetActiveSetting = setting;
    }
}

void FoundSetting(qint32 policy, qint32 setting) {
    if (gComputing)
        gFound.push_back(setting);
    else
        TakeSetting(policy, setting);
}

// The first setting that matches the check is its row; a list check takes
// every value under its key, so none of them is left an orphan.
bool MatchEntries(const ManagedKey& record, KeyedRun run) {
    const bool list = IsListCheck(record);
    const quint32 want = list ? 0 : NameHash(record.ValueName);
    bool found = false;
    for (const KeyedSetting* e = run.first; e != run.first + run.count; ++e) {
        const qint32 s = e->setting;
        if (!found) {
            if (want != 0 && e->nameHash != 0 && e->nameHash != want) continue;
            found = MatchSetting(record, s);
            if (found && !list) return true;
            if (!found) continue;
        } else {
            if (SameNoCase(ActiveSettings[size_t(s)].Setting.Name, QStringLiteral("**delvals."))) continue;
            FoundSetting(record.Policy, s);
        }
        if (!ActiveSettings[size_t(s)].Setting.Name.startsWith(QLatin1String("**"))) gListValueFound = true;
    }
    return found;
}

// Every index let go, its memory kept for the builds to come.
void DropIndexes() {
    for (auto& [set, index] : gIndexes) gSpareIndexes.push_back(std::move(index));
    gIndexes.clear();
}

void StartIndexes() {
    for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].ActiveMark = false;
    DropIndexes();
    gLast = LastLookups{};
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
        side[e].second.push_back({qint32(i), NameHash(a.Setting.Name)});
    }
}

bool FindLinear(const ManagedKey& record, qint32 policySet) {
    if (!ActiveIndexBuilt) BuildLinear(record.GPOIndex);
    if (policySet == -1) return false;
    const auto& side = gLinear.bySide[record.Class.IsMachine() ? 0 : 1];
    const QString key = record.Key.toUpper();
    if (key != gLinear.cachedKey || !(record.Class == gLinear.cachedClass)) {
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
    const auto& entries = side[size_t(gLinear.cachedPosition)].second;
    return MatchEntries(record, {entries.data(), entries.size()});
}

const SetIndex& IndexOf(qint32 set) {
    if (!ActiveIndexBuilt) StartIndexes();
    auto found = gIndexes.find(set);
    if (found != gIndexes.end()) return found->second;
    SetIndex& index = gIndexes[set];
    if (!gSpareIndexes.empty()) {
        index = std::move(gSpareIndexes.back());
        gSpareIndexes.pop_back();
    }
    for (SideIndex& s : index.bySide) {
        s.groups.ClearKeepingRoom();
        s.starts.clear();
        s.settings.clear();
    }
    // Set 0 stands for the settings appended last, whatever their set.
    const size_t first = set == 0 ? size_t(std::max(ActiveSettingsStart, 1)) : 1;
    const size_t end = ActiveSettings.size();
    // First each setting's run, then the runs laid out one after another:
    // one pass over the settings, which may well outgrow the cache.
    for (auto& taken : gTaken) taken.clear();
    // The settings of a key mostly follow one another: a key written as the
    // one before on its side is its run without a lookup.
    std::array<const QString*, 2> lastKey{};
    std::array<qint32, 2> lastRun{};
    // The names and keys are read a few settings ahead, so that the pass
    // waits for memory once for several settings rather than once for each.
    constexpr size_t kAhead = 8;
    for (size_t i = first; i < end; ++i) {
        if (i + kAhead < end) {
            const SettingEntry& ahead = ActiveSettings[i + kAhead].Setting;
            __builtin_prefetch(ahead.Name.constData());
            __builtin_prefetch(ahead.KeyPath.constData());
        }
        const ActiveSetting& a = ActiveSettings[i];
        if (!IsRegistryExtension(a.Setting.ExtInt)) continue;
        if (set != 0 && a.PolicySet != set) continue;
        const size_t side = a.Setting.UserMach != 0 ? 1 : 0;
        SideIndex& s = index.bySide[side];
        qint32 run = lastRun[side];
        if (!lastKey[side] || a.Setting.KeyPath != *lastKey[side]) {
            const qint32 runs = qint32(s.groups.Size());
            run = s.groups.Add(a.Setting.KeyPath, runs);
            if (run == runs) s.starts.push_back(0);
            lastKey[side] = &a.Setting.KeyPath;
            lastRun[side] = run;
        }
        ++s.starts[size_t(run)];
        gTaken[side].push_back({{qint32(i), NameHash(a.Setting.Name)}, run});
    }
    for (size_t side = 0; side < 2; ++side) {
        SideIndex& s = index.bySide[side];
        // Counts to the start of each run, and one more for the end of the last.
        qint32 at = 0;
        for (qint32& start : s.starts) at += std::exchange(start, at);
        s.starts.push_back(at);
        s.settings.resize(size_t(at));
        // Each run filled from its start on, which leaves each start at the
        // next run's: moved up by one, they are the starts again.
        for (const TakenSetting& t : gTaken[side]) s.settings[size_t(s.starts[size_t(t.run)]++)] = t.keyed;
        if (s.starts.size() > 2) std::copy_backward(s.starts.begin(), s.starts.end() - 2, s.starts.end() - 1);
        s.starts.front() = 0;
    }
    return index;
}

// The value text of a setting as the comparison reads it: blanks trimmed.
QStringView TrimmedValue(const QString& value) {
    qsizetype from = 0, to = value.size();
    while (from < to && value.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && value.at(to - 1) == QLatin1Char(' ')) --to;
    return QStringView(value).mid(from, to - from);
}

// The type of a setting as the readers name it (the editor's Registry.pol
// reader, or a data set's rows).
quint8 SettingWrites(const QString& type) {
    const QStringView t = QStringView(type).trimmed();
    if (t.isEmpty() || t.compare(QLatin1StringView("Delete"), Qt::CaseInsensitive) == 0) return WritesNone;
    static const std::pair<QLatin1StringView, quint8> kNames[] = {
        {QLatin1StringView("String"), WritesSz},
        {QLatin1StringView("REG_SZ"), WritesSz},
        {QLatin1StringView("String(Expand)"), WritesExpandSz},
        {QLatin1StringView("REG_EXPAND_SZ"), WritesExpandSz},
        {QLatin1StringView("REG_MULTI_SZ"), WritesMultiSz},
        {QLatin1StringView("Multi String"), WritesMultiSz},
        {QLatin1StringView("Dword"), WritesDword},
        {QLatin1StringView("REG_DWORD"), WritesDword},
        {QLatin1StringView("QWord"), WritesQword},
        {QLatin1StringView("REG_QWORD"), WritesQword},
    };
    for (const auto& [name, writes] : kNames)
        if (t.compare(name, Qt::CaseInsensitive) == 0) return writes;
    return WritesOther;
}

// The key and value name of an element with a value of its own (a text,
// a combo box, a number); none for any other part.
struct PartValue {
    const QString* key = nullptr;
    const QString* name = nullptr;
};
PartValue ValueOfPart(const PartIndexEntry& pi) {
    const size_t at = size_t(pi.Index);
    if (pi.PartType == PartEditText && at < EditTextParts.size())
        return {&EditTextParts[at].Key, &EditTextParts[at].ValueName};
    if (pi.PartType == PartComboBox && at < ComboBoxParts.size())
        return {&ComboBoxParts[at].Key, &ComboBoxParts[at].ValueName};
    if (pi.PartType == PartNumeric && at < NumericParts.size())
        return {&NumericParts[at].Key, &NumericParts[at].ValueName};
    return {};
}

// The type such an element writes its value with; WritesNone for any other part.
quint8 PartWrites(const PartIndexEntry& pi) {
    const size_t at = size_t(pi.Index);
    if (pi.PartType == PartEditText && at < EditTextParts.size()) {
        const EditTextPart& e = EditTextParts[at];
        return e.MultiLine ? WritesMultiSz : e.ExpandableText ? WritesExpandSz : WritesSz;
    }
    if (pi.PartType == PartComboBox && at < ComboBoxParts.size())
        return ComboBoxParts[at].ExpandableText ? WritesExpandSz : WritesSz;
    if (pi.PartType == PartNumeric && at < NumericParts.size()) {
        const NumericPart& n = NumericParts[at];
        return n.TxtConvert ? WritesSz : n.LongDecimal ? WritesQword : WritesDword;
    }
    return WritesNone;
}

QString SideKeyName(size_t side, const QString& key, const QString& name) {
    return QChar(side == 0 ? u'M' : u'U') + key + QChar(u'\n') + name;
}

// What the model holds, as far as the element types depend on it: a load,
// an unload or an edit changes one of these.
std::array<quint64, 6> ModelStamp() {
    return {TemplateChainEdits,
            quint64(PolicyCount),
            quint64(PartIndexCount),
            quint64(EditTextParts.size()),
            quint64(ComboBoxParts.size()),
            quint64(NumericParts.size())};
}

const StringIndex<quint8, true>& ElementTypesByValue() {
    if (gElementTypes.made && gElementTypes.stamp == ModelStamp()) return gElementTypes.bySideKeyName;
    gElementTypes.bySideKeyName.Clear();
    for (size_t c = 1; c < Categories.size(); ++c) {
        QString categoryKey;
        bool categoryKeyRead = false;
        for (size_t side = 0; side < 2; ++side) {
            // A chain never holds more links than there are policies; a damaged one ends there.
            size_t steps = 0;
            for (qint32 p = Categories[c].FirstPolicy[side];
                 p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
                 p = PolicyArray[size_t(p)].NextPolicy) {
                const PolicyEntry& policy = PolicyArray[size_t(p)];
                for (qint32 k = policy.FirstPart; k >= 1 && k < policy.FirstPart + policy.NumParts; ++k) {
                    if (size_t(k) >= PartIndex.size()) break;
                    const PartValue value = ValueOfPart(PartIndex[size_t(k)]);
                    if (!value.key) continue;
                    QString key = *value.key;
                    const QString& name = *value.name;
                    const quint8 writes = PartWrites(PartIndex[size_t(k)]);
                    if (key.isEmpty()) key = policy.Key;
                    if (key.isEmpty()) {
                        if (!categoryKeyRead) categoryKey = GetCategoryKey(qint32(c));
                        categoryKeyRead = true;
                        key = categoryKey;
                    }
                    gElementTypes.bySideKeyName.Add(SideKeyName(side, key, name), WritesNone) |= writes;
                }
            }
        }
    }
    gElementTypes.stamp = ModelStamp();
    gElementTypes.made = true;
    return gElementTypes.bySideKeyName;
}

// Whether a setting can be the value of the element being checked: of the
// element's type, or of a value that no other element writes with another.
// Values written by other tools keep their policy where one element alone
// names them.
bool OfTheElementsType(const ManagedKey& record, const ActiveSetting& s) {
    const quint8 setting = SettingWrites(s.Setting.Type);
    if (setting == WritesNone || (setting & PartWrites(*gElementChecked)) != 0) return true;
    const size_t side = record.Class.IsMachine() ? 0 : 1;
    const quint8 written = ElementTypesByValue().ValueOf(SideKeyName(side, record.Key, record.ValueName), WritesNone);
    // One type bit: every element of the value writes the element's own type.
    return (written & (written - 1)) == 0;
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

const ActionEntry& ActionAt(qint32 i) {
    static const ActionEntry none;
    return i >= 1 && size_t(i) < ActionList.size() ? ActionList[size_t(i)] : none;
}

// Whether one of the policy's elements writes the value (key and name):
// an enum's own value, a text, combo box, number or check box.
bool AnElementWrites(const PolicyEntry& p, const QString& key, const QString& name) {
    auto same = [&](const QString& partKey, const QString& partName) {
        return SameNoCase(partName, name) && SameNoCase(partKey.isEmpty() ? CurrentPolicyKey : partKey, key);
    };
    for (qint32 k = p.FirstPart; k >= 1 && k < p.FirstPart + p.NumParts && size_t(k) < PartIndex.size(); ++k) {
        const PartIndexEntry& pi = PartIndex[size_t(k)];
        const size_t at = size_t(pi.Index);
        if (const PartValue value = ValueOfPart(pi); value.key) {
            if (same(*value.key, *value.name)) return true;
        } else if (pi.PartType == PartDropDownList && at < DropDownListParts.size()) {
            const DropDownListPart& d = DropDownListParts[at];
            if (d.KeyList.size() > 1 && same(d.KeyList[1].Key, d.KeyList[1].ValueName)) return true;
        } else if (pi.PartType == PartCheckBox && at < CheckBoxParts.size() && CheckBoxParts[at].NumActions >= 1) {
            const ActionEntry& own = ActionAt(CheckBoxParts[at].FirstAction);
            if (same(own.Key, own.ValueName)) return true;
        }
    }
    return false;
}

// Which sides of a policy's own value tell its state. A side an ADMX file
// left out holds the reader's default (1 enabled, 0 disabled); where an
// element writes the policy's own value that default is no value of the
// policy: enabled, it writes the element's value (0 may be an item's), and
// disabled it deletes the value.
std::array<bool, 2> OwnSidesTell(qint32 policy, const PolicyEntry& p, const ActionEntry& v) {
    const qint32 asRead = p.IsSplitCopy && p.SplitOriginal > 0 ? p.SplitOriginal : policy;
    const quint8 marks = KeptSidesOf(KeptPolicySides, asRead);
    if ((marks & KeptOwnValue) == 0) return {true, true};
    auto defaulted = [&](size_t side, quint8 given, QLatin1StringView value) {
        return (marks & given) == 0 && v.ValueType[side] == TypeNumeric && v.Value[side] == value;
    };
    const std::array<bool, 2> left{defaulted(0, KeptFirstSide, QLatin1StringView("1")),
                                   defaulted(1, KeptSecondSide, QLatin1StringView("0"))};
    if (!left[0] && !left[1]) return {true, true};
    if (!AnElementWrites(p, v.Key.isEmpty() ? CurrentPolicyKey : v.Key, v.ValueName)) return {true, true};
    return {!left[0], !left[1]};
}

}  // namespace

const QString* RowClass::Held(const QString& text) {
    if (text.isEmpty()) return &kNone;
    // Never emptied: rows anywhere may point at a text, and there are a few.
    static std::mutex guard;
    static std::deque<QString> held;
    const std::lock_guard<std::mutex> lock(guard);
    for (const QString& h : held)
        if (h == text) return &h;
    return &held.emplace_back(text);
}

bool RowClass::IsMachine() const {
    static const RowClass machine(QStringLiteral("Machine"));
    return *this == machine;
}

void EmptyActiveSettings() {
    ActiveSettings.assign(1, ActiveSetting{});
    ActiveSettingsStart = 1;
    ActiveIndexBuilt = false;
    DropIndexes();
    gLast = LastLookups{};
    gLinear = LinearIndex{};
}

bool MatchSetting(const ManagedKey& record, qint32 setting) {
    ActiveSetting& s = ActiveSettings[size_t(setting)];
    if (record.Which == WhichListPrefix || record.Which == WhichListExplicit) {
        if (SameNoCase(s.Setting.Name, QStringLiteral("**delvals."))) return false;
    } else {
        if (!SameNoCase(s.Setting.Name, record.ValueName)) return false;
        if (!record.Value.isEmpty() && TrimmedValue(s.Setting.Value).compare(record.Value, Qt::CaseInsensitive) != 0)
            return false;
        if (gElementChecked && !OfTheElementsType(record, s)) return false;
    }
    FoundSetting(record.Policy, setting);
    // The row names what was found: the setting's own name and value.
    ManagedKey& row = ManagedKeys.emplace_back();
    row.Key = record.Key;
    row.ValueName = s.Setting.Name;
    row.Value = s.Setting.Value;
    row.Class = record.Class;
    row.Which = record.Which;
    row.Policy = record.Policy;
    row.Category = record.Category;
    row.GPOIndex = record.GPOIndex;
    row.OwnerFile = record.OwnerFile;
    row.ValueType = record.ValueType;
    row.Active = true;
    return true;
}

bool FindActiveSetting(const ManagedKey& record, qint32 policySet) {
    if (ActiveIndexLinear) return FindLinear(record, policySet);
    if (policySet < 0) {
        IndexOf(record.GPOIndex);  // a stale index is still rebuilt, as a lookup would
        return false;
    }
    const SetIndex& index = IndexOf(policySet > 0 ? policySet : record.GPOIndex);
    if (!gLast[0].Is(index, record)) {
        std::swap(gLast[0], gLast[1]);
        if (!gLast[0].Is(index, record)) {
            const SideIndex& side = index.bySide[record.Class.IsMachine() ? 0 : 1];
            gLast[0] = LastLookup{&index, record.Key, record.Class, side.Run(record.Key)};
        }
    }
    if (gLast[0].run.count == 0) return false;
    return MatchEntries(record, gLast[0].run);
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

namespace {

QString DeletionName(const QString& name) {
    static const QString kDeletion = QStringLiteral("**del.");
    if (gDeletionsOf == 0 || gDeletionsOf >= gDeletionNames.size()) return kDeletion + name;
    std::vector<QString>& names = gDeletionNames[gDeletionsOf];
    if (gNextDeletion < names.size()) {
        if (QStringView(names[gNextDeletion]).sliced(kDeletion.size()) == name) return names[gNextDeletion++];
        names.resize(gNextDeletion);
    }
    names.push_back(kDeletion + name);
    return names[gNextDeletion++];
}

bool CheckValue(const QString& key, const QString& valueName, const QString& value, short valueType, qint32 which,
                qint32 policy, qint32 policySet, const RowClass& policyClass, qint32 category) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    ManagedKey record;
    record.Key = key.isEmpty() ? CurrentPolicyKey : key;
    record.ValueName = valueType == TypeDelete ? DeletionName(valueName) : valueName;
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
    ManagedKeys.push_back(std::move(record));
    return false;
}

}  // namespace

bool CheckPolicyValue(const QString& key, const QString& valueName, const QString& value, short valueType, qint32 which,
                      qint32 policy, qint32 policySet, const QString& policyClass, qint32 category) {
    return CheckValue(key, valueName, value, valueType, which, policy, policySet, RowClass(policyClass), category);
}

void CalcPolicyState(qint32 policy, qint32 policySet, const QString& keyPath, const QString& policyClass,
                     qint32 category) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    const size_t firstRow = ManagedKeys.size();
    PolicyEntry& p = PolicyArray[size_t(policy)];
    CurrentPolicyKey = p.Key.isEmpty() ? keyPath : p.Key;
    GrowStates(p, policySet);
    const RowClass rowClass(policyClass);
    auto check = [&](const QString& key, const QString& name, const QString& value, short type, qint32 which) {
        return CheckValue(key, name, value, type, which, policy, policySet, rowClass, category);
    };
    const auto& action = ActionAt;
    // The settings found are taken once the state is known.
    gComputing = true;
    gFound.clear();
    if (gDeletionNames.size() != PolicyArray.size()) gDeletionNames.resize(PolicyArray.size());
    gDeletionsOf = size_t(policy);
    gNextDeletion = 0;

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
        // The policy's own value is set on both sides; a first entry set on
        // one side only is the first of its lists.
        const bool own = Defined(v.ValueType[0]) && Defined(v.ValueType[1]);
        const std::array<bool, 2> tell = own ? OwnSidesTell(policy, p, v) : std::array<bool, 2>{true, true};
        const bool on = tell[0] && check(v.Key, v.ValueName, v.Value[0], v.ValueType[0], WhichPolicyOn);
        const bool off = tell[1] && check(v.Key, v.ValueName, v.Value[1], v.ValueType[1], WhichPolicyOff);
        if (own) {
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
                        static const DropListItem kNoItem;
                        const DropListItem& item =
                            r < d.Items.size() && n < d.Items[r].size() ? d.Items[r][n] : kNoItem;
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
                // Each value once: the rows before, with the key each had.
                gDeletedRows.clear();
                for (size_t r = 1; r < d.KeyList.size(); ++r) {
                    if (!d.KeyList[r].Key.isEmpty()) rowKey = d.KeyList[r].Key;
                    const QString& name = d.KeyList[r].ValueName;
                    if (name.isEmpty()) continue;
                    if (std::any_of(gDeletedRows.begin(), gDeletedRows.end(), [&](const auto& row) {
                            return SameNoCase(row.second, name) && SameNoCase(row.first, rowKey);
                        }))
                        continue;
                    gDeletedRows.push_back({rowKey, name});
                    element(check(rowKey, name, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
                }
                break;
            }
            case PartEditText:
            case PartComboBox:
            case PartNumeric: {
                const PartValue value = ValueOfPart(pi);
                if (!value.key) break;
                const QString& partKey = value.key->isEmpty() ? CurrentPolicyKey : *value.key;
                const short type = pi.PartType == PartEditText ? TypeString : TypeNumeric;
                gElementChecked = &pi;
                const bool found =
                    check(partKey, *value.name, QString(), type, pi.PartType == PartNumeric ? WhichNumeric : WhichText);
                gElementChecked = nullptr;
                element(found, type);
                element(check(partKey, *value.name, QString(), TypeDelete, WhichPolicyOff), TypeDelete);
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
    // A value counts as the policy's only when it configures the policy:
    // one that only part of a list names stays an orphan, so it is shown.
    gComputing = false;
    // Names the policy's definition no longer checks are let go.
    if (gDeletionsOf != 0 && gDeletionsOf < gDeletionNames.size()) gDeletionNames[gDeletionsOf].resize(gNextDeletion);
    gDeletionsOf = 0;
    if (state != StateNotConfigured)
        for (qint32 s : gFound) TakeSetting(policy, s);
    gFound.clear();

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

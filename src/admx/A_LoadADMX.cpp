#include "admx/A_LoadADMX.h"

#include "admx/ADMXErrors.h"
#include "admx/ADMXResolve.h"
#include "admx/ReaderDiscipline.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/SameText.h"
#include "platform/Dates.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"

#include <QHash>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {
const bool kRegisteredALoadADMX =
    KeepStartValues(CurrentAction, CurrentPart, TextIsComboBox, EnumKeyIndex, EnumItemIndex, UnreadableReported);

// The policy being read has its own registry value (its valueName was read).
bool PolicyHasOwnValue = false;
// The defaultKey of the enabledList or disabledList being read.
QString ListDefaultKey;

using AttrTake = FunctionRef<bool(std::string_view, const RawValue&)>;
using ChildTake = FunctionRef<bool(std::string_view, int)>;
using TextTake = FunctionRef<bool(const QString&)>;

TemplateFileEntry& FileALoadADMX() { return TemplateFiles[size_t(CurrentFileIndex)]; }
PolicyEntry& Policy() { return PolicyArray[size_t(PolicyCount)]; }
bool IsTrueALoadADMX(const RawValue& v) { return IsTrueText(v); }

// LeadingNumberText of the value. One written as the number it reads as
// (digits only, no leading zero, fewer than twenty of them, so within the
// range) is its own text, shared as the walk shares short values, rather
// than a number written out again.
QString BoundText(const RawValue& v) {
    const char* p = v.Utf8();
    const size_t n = std::strlen(p);
    bool same = n >= 1 && n <= 19 && (p[0] != '0' || n == 1);
    for (size_t i = 0; same && i < n; ++i) same = p[i] >= '0' && p[i] <= '9';
    return same ? v.Text() : LeadingNumberText(v.Transient());
}

// A string reference that does not resolve (an ADML older than its ADMX)
// is kept as read where the record has room for it, so a save writes it back.
qint32 ResolveKept(const RawValue& reference, QString& kept) {
    const qint32 s = ResolveStringRefUtf8(reference.Utf8(), CurrentFileIndex);
    kept = s == 0 ? reference.Text() : QString();
    return s;
}
// Where it has none, it is kept beside the record; the file notes it, and a
// save writes it back as read and tells of it.
void NoteUnheld(const QString& what) { FileALoadADMX().UnheldReferences.append(what); }
// What holds it is named only when it does not resolve.
qint32 ResolveHeld(const RawValue& reference, QLatin1StringView what, const QString& holder,
                   std::tuple<short, qint32, qint32, qint32> keptAt) {
    const qint32 s = ResolveStringRefUtf8(reference.Utf8(), CurrentFileIndex);
    if (s == 0 && !reference.IsEmpty()) {
        NoteUnheld(what + holder + QStringLiteral(": ") + reference.Text());
        KeptNameRefs[keptAt] = reference.Text();
    }
    return s;
}

// The element the walk stands on, whole, without recursion.
KeptElement KeptWhole(XmlNode top) {
    KeptElement root;
    std::vector<std::pair<XmlNode, KeptElement*>> pending{{top, &root}};
    while (!pending.empty()) {
        auto [node, into] = pending.back();
        pending.pop_back();
        const char* raw = node.RawName();
        into->Name = QString::fromUtf8(raw ? raw : "");
        for (XmlAttribute a = node.FirstAttribute(); !a.IsNull(); a = a.Next())
            into->Attributes.emplace_back(QString::fromUtf8(a.RawName()), QString::fromUtf8(a.RawValue()));
        for (XmlNode c = node.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
            if (c.NodeKind() == XmlNode::Kind::Text) into->Text += c.Text();
            if (c.NodeKind() == XmlNode::Kind::Element) into->Children.emplace_back();
        }
        // Children filled after they all exist: the vector no longer moves.
        size_t k = 0;
        for (XmlNode c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
            if (c.NodeKind() == XmlNode::Kind::Element) pending.emplace_back(c, &into->Children[k++]);
    }
    return root;
}

// The attributes of the element just entered, as the parser holds them.
template <class Take>
void ForEachAttributeALoadADMX(Take&& take) {
    for (XmlAttribute a = ADMXWalker.Current.FirstAttribute(); !a.IsNull(); a = a.Next())
        take(std::string_view(a.RawName()), RawValue(a.RawValue()));
}

// The element being read and its local name, when a reader matched it
// against a name it knows.
struct NamedElement {
    XmlNode Node;
    const QString* Local = nullptr;
};
NamedElement CurrentNamed;

// The child being dispatched is named `literal` (as bytes): its path entry
// then takes the literal's text instead of converting the name again.
bool Named(std::string_view name, std::string_view literal) {
    if (!SameName(name, literal)) return false;
    CurrentNamed = {ADMXWalker.Current, &KnownName(literal)};
    return true;
}

// The same for a literal written at the call: its length known there.
template <size_t N>
bool Named(std::string_view name, const char (&literal)[N]) {
    if (!NameIs(name, literal)) return false;
    CurrentNamed = {ADMXWalker.Current, &KnownName(std::string_view(literal, N - 1))};
    return true;
}

// LocalName of the element being read.
QString CurrentLocalName() {
    if (CurrentNamed.Local && CurrentNamed.Node == ADMXWalker.Current) return *CurrentNamed.Local;
    return LocalName(ElementName(ADMXWalker));
}

// The path entry each level's element was given, for its end's check: a
// known name's own text (which lives as long as the program), or a name
// made for the element, kept here.
std::array<const QString*, MaxPathLevel + 1> EnteredNames{};
std::array<QString, MaxPathLevel + 1> MadeNames;

// The element being read becomes the path entry of its level: a name the
// reader matched is its known text, taken without a copy of its own.
void EnterALoadADMX(int level) {
    const bool known = CurrentNamed.Local && CurrentNamed.Node == ADMXWalker.Current;
    if (level < 0 || level > MaxPathLevel) {
        SetPathLevel(level, known ? *CurrentNamed.Local : LocalName(ElementName(ADMXWalker)));
        return;
    }
    const QString* name = CurrentNamed.Local;
    if (!known) {
        MadeNames[size_t(level)] = LocalName(ElementName(ADMXWalker));
        name = &MadeNames[size_t(level)];
    }
    SetPathLevel(level, *name);
    EnteredNames[size_t(level)] = name;
}

// Content rules that know what Enter gave the level.
RawContentRules EnteredRules(int level) {
    RawContentRules r;
    if (level >= 0 && level <= MaxPathLevel) r.Entered = EnteredNames[size_t(level)];
    return r;
}

// The reading discipline of one element: path entry, attributes, content.
void ReadElement(int level, AttrTake attrs, ChildTake children, TextTake text = nullptr, bool ignoreText = false) {
    EnterALoadADMX(level);
    ForEachAttributeALoadADMX([&](std::string_view n, const RawValue& v) {
        if (!attrs || !attrs(n, v)) ReportUnexpectedAttribute(level, NameText(n));
    });
    RawContentRules r = EnteredRules(level);
    r.Child = children;
    r.Text = text;
    r.IgnoreText = ignoreText;
    ReadContent(ADMXWalker, level, r);
}

// Calls the reader of a child named in the table (a handful of names, so
// a scan beats hashing). The table refers to its readers: it is made as an
// argument of the call that reads with it.
class Children {
public:
    using Reader = FunctionRef<void(int)>;
    Children(std::initializer_list<std::pair<std::string_view, Reader>> table) {
        for (const auto& [name, reader] : table)
            if (count_ < entries_.size()) entries_[count_++] = {name, reader};
    }
    bool operator()(std::string_view name, int level) const {
        for (size_t i = 0; i < count_; ++i)
            if (Named(name, entries_[i].first)) {
                entries_[i].second(level);
                return true;
            }
        return false;
    }

private:
    std::array<std::pair<std::string_view, Reader>, 8> entries_{};
    size_t count_ = 0;
};

void NewAction() {
    IncrementNumActions();
    // Made again in place, as a new policy record is (see IncrementNumPolicies).
    static_assert(std::is_nothrow_default_constructible_v<ActionEntry>, "a record taken apart must be made again");
    ActionEntry& a = ActionList[size_t(ActionCount)];
    std::destroy_at(&a);
    std::construct_at(&a);
    CurrentAction = ActionCount;
}

// A record set on one side only must not write the other: both start Undefined.
void NewUndefinedAction() {
    NewAction();
    ActionList[size_t(CurrentAction)].ValueType = {TypeUndefined, TypeUndefined};
}

// A record that is on with 1 and off with 0, as a REG_DWORD.
void NewOnOffAction(const QString& key) {
    NewAction();
    ActionEntry& a = ActionList[size_t(CurrentAction)];
    a.Key = key;
    a.Value = {QStringLiteral("1"), QStringLiteral("0")};
    a.ValueType = {TypeNumeric, TypeNumeric};
}

// ---- values (value kinds, holders, lists) ----

struct ValueKind {
    short Type;
    bool MarksFile;
    bool Known;
};

// The value kind a child names; Known false for none.
ValueKind ValueKindOf(std::string_view name) {
    if (Named(name, "decimal")) return {TypeNumeric, false, true};
    if (Named(name, "longDecimal")) return {TypeQword, true, true};
    if (Named(name, "string")) return {TypeString, false, true};
    if (Named(name, "delete")) return {TypeDelete, false, true};
    if (Named(name, "multiString")) return {TypeMulti, true, true};
    return {TypeUndefined, false, false};
}

QString GetValueText(int level) {
    QString result;
    ReadElement(
        level,
        [&](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "value")) return false;
            result = v.Text();
            return true;
        },
        nullptr,
        [&](const QString& t) {
            result = t;
            return true;
        });
    return result;
}

// A value holder: each value kind child sets the type and the value.
void ReadValueHolder(int level, short* type, QString* value, bool takesMulti) {
    ReadElement(level, nullptr, [&](std::string_view name, int child) {
        const ValueKind kind = ValueKindOf(name);
        if (!kind.Known || (!takesMulti && kind.Type == TypeMulti)) return false;
        const QString text = GetValueText(child);
        if (type) *type = kind.Type;
        if (value) *value = text;
        if (kind.MarksFile) FileALoadADMX().HasQwordOrMulti = true;
        return true;
    });
}

void Process_X_value(int level, qint32 action, int side) {
    if (action > 0 && action <= ActionCount) {
        ActionEntry& a = ActionList[size_t(action)];
        ReadValueHolder(level, &a.ValueType[size_t(side)], &a.Value[size_t(side)], true);
    } else {
        ReadValueHolder(level, nullptr, nullptr, true);
    }
}

void Process_X_enumValue(int level, qint32 keyColumn, qint32 itemRow) {
    DropListItem* cell = nullptr;
    if (CurrentPart > 0 && size_t(CurrentPart) < DropDownListParts.size()) {
        auto& items = DropDownListParts[size_t(CurrentPart)].Items;
        if (keyColumn > 0 && size_t(keyColumn) < items.size() && itemRow > 0 &&
            size_t(itemRow) < items[size_t(keyColumn)].size())
            cell = &items[size_t(keyColumn)][size_t(itemRow)];
    }
    ReadValueHolder(level, cell ? &cell->ValueType : nullptr, cell ? &cell->Value : nullptr, false);
}

// An item's content: its value, into the action's side.
void ReadItemValues(int level, qint32 action, int side) {
    RawContentRules r = EnteredRules(level);
    const auto reader = [side, action](std::string_view n, int child) {
        if (!Named(n, "value")) return false;
        Process_X_value(child, action, side);
        return true;
    };
    r.Child = reader;
    ReadContent(ADMXWalker, level, r);
}

// Enters an item element (of an enabled or disabled list, a boolean or a
// value list) and reads its registry place: key (the list's default when
// absent) and valueName. An enabled or disabled list's item may also carry
// a value attribute, passed over.
void EnterItemValue(int level, QString& key, QString& valueName, bool passesValue = false) {
    EnterALoadADMX(level);
    ForEachAttributeALoadADMX([&](std::string_view n, const RawValue& v) {
        if (NameIs(n, "key"))
            key = v.Text();
        else if (NameIs(n, "valueName"))
            valueName = v.Text();
        else if (!passesValue || !NameIs(n, "value"))
            ReportUnexpectedAttribute(level, NameText(n));
    });
    if (key.isEmpty()) key = ListDefaultKey;
}

// The item's record is found or made once its attributes are read.
void Process_X_item(int level, int side) {
    QString key, valueName;
    EnterItemValue(level, key, valueName, true);
    AddListItemAction(key, valueName);
    ReadItemValues(level, CurrentAction, side);
}

// An item list (enabledList, disabledList, trueList, falseList,
// valueList): its defaultKey is the key of each item that names none.
void ReadItemList(int level, FunctionRef<void(int)> item) {
    const QString outer = ListDefaultKey;
    ListDefaultKey.clear();
    ReadElement(
        level,
        [](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "defaultKey")) return false;
            ListDefaultKey = v.Text();
            return true;
        },
        [&item](std::string_view name, int child) {
            if (!Named(name, "item")) return false;
            item(child);
            return true;
        });
    ListDefaultKey = outer;
}

// A list's defaultKey is the key of each of its items that names none.
void Process_X_enabledList(int level, int side) {
    ReadItemList(level, [side](int child) { Process_X_item(child, side); });
}
// An enabledValue or disabledValue: into the policy's own record; a policy
// without valueName has none, so the value is reported and changes nothing.
void Process_X_enabledValue(int level, int side) {
    if (!PolicyHasOwnValue || Policy().FirstValue < 1) {
        SetPathLevel(level, QString());
        const QString name = CurrentLocalName();
        LogADMXLoadError(QStringLiteral("Value Without valueName In Policy"), level, name);
        SkipElement(ADMXWalker, level, name, true);
        return;
    }
    ActionEntry& a = ActionList[size_t(Policy().FirstValue)];
    ReadValueHolder(level, &a.ValueType[size_t(side)], &a.Value[size_t(side)], true);
    MarkKeptSides(KeptPolicySides, PolicyCount, side == 0 ? KeptFirstSide : KeptSecondSide);
}

// ---- policy elements ----

// The refId of a part, looked at in place: a policy's every element
// compares it with each part of its kind.
const QString& PartRefId(short type, qint32 index) {
    static const QString none;
    auto get = [index](auto& parts) -> const QString& {
        return index > 0 && size_t(index) < parts.size() ? parts[size_t(index)].RefId : none;
    };
    switch (type) {
        case PartDropDownList: return get(DropDownListParts);
        case PartEditText: return get(EditTextParts);
        case PartCheckBox: return get(CheckBoxParts);
        case PartText: return get(TextParts);
        case PartListBox: return get(ListBoxParts);
        case PartComboBox: return get(ComboBoxParts);
        case PartNumeric: return get(NumericParts);
        default: return none;
    }
}

// The parts of the policy being read by kind and upper-cased refId: the
// last of each and how many share it. Made at the policy's first element,
// so a policy of any number of elements resolves them in linear time.
struct PartMatches {
    qint32 Last = 0;
    int Count = 0;
};
QHash<QString, PartMatches> PolicyPartsById;
qint32 PolicyPartsIndexed = 0;

QString PartKeyALoadADMX(short type, const QString& id) { return QChar(char16_t(type)) + id.toUpper(); }

void IndexPolicyParts() {
    PolicyPartsById.clear();
    PolicyPartsIndexed = PolicyCount;
    const PolicyEntry& p = Policy();
    for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
        const PartIndexEntry& e = PartIndex[size_t(i)];
        PartMatches& m = PolicyPartsById[PartKeyALoadADMX(e.PartType, PartRefId(e.PartType, e.Index))];
        ++m.Count;
        m.Last = e.Index;
    }
}

qint32 FindParts(short type, const QString& id, int& matches) {
    // A policy of a few parts is scanned: cheaper than an index of its own.
    const PolicyEntry& p = Policy();
    if (p.NumParts <= 16) {
        matches = 0;
        qint32 last = 0;
        for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
            const PartIndexEntry& e = PartIndex[size_t(i)];
            if (e.PartType == type && SameUpperText(PartRefId(type, e.Index), id)) {
                ++matches;
                last = e.Index;
            }
        }
        return last;
    }
    if (PolicyPartsIndexed != PolicyCount) IndexPolicyParts();
    const auto it = PolicyPartsById.constFind(PartKeyALoadADMX(type, id));
    matches = it == PolicyPartsById.constEnd() ? 0 : it->Count;
    return matches == 0 ? 0 : it->Last;
}

// The element's id is taken first, wherever it stands: as the parser holds it.
const char* ElementId() {
    for (XmlAttribute a = ADMXWalker.Current.FirstAttribute(); !a.IsNull(); a = a.Next())
        if (std::string_view(a.RawName()) == "id") return a.RawValue();
    return nullptr;
}

// A part's refId against an element's id of ASCII bytes: 2 the same as
// written, 1 the same once upper-cased, 0 not the same, -1 not told in
// ASCII (the refId is not).
int CompareRefId(const QString& refId, std::string_view id) {
    const char16_t* t = reinterpret_cast<const char16_t*>(refId.constData());
    const qsizetype n = refId.size();
    int same = 2;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        if (c >= 0x80) return -1;
        if (same == 0 || size_t(i) >= id.size()) continue;
        const char16_t b = char16_t(static_cast<unsigned char>(id[size_t(i)]));
        if (c == b) continue;
        const char16_t uc = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        const char16_t ub = b >= u'a' && b <= u'z' ? char16_t(b - 32) : b;
        same = uc == ub ? 1 : 0;
    }
    return size_t(n) == id.size() ? same : 0;
}

// What the element's id found: the part, or 0 and a row when none; a row too when several.
qint32 ReportPartMatches(qint32 found, int matches, const QString& id) {
    if (matches == 0) {
        AddResolveError(QStringLiteral("Unable to Locate the Presentation entry "), QString(), id.toUpper());
        return 0;
    }
    if (matches > 1) AddResolveError(QStringLiteral("Duplicate Presentation entries"), QString(), id.toUpper());
    return found;
}

// FindParts for an id of ASCII bytes in a policy of a few parts; `exact`
// the last match's refId when it is the id as written. False when it
// cannot be told so (a refId beyond ASCII): FindParts tells then.
bool FindPartsAscii(short type, std::string_view id, int& matches, qint32& last, const QString*& exact) {
    const PolicyEntry& p = Policy();
    matches = 0;
    last = 0;
    exact = nullptr;
    for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
        const PartIndexEntry& e = PartIndex[size_t(i)];
        if (e.PartType != type) continue;
        const QString& refId = PartRefId(type, e.Index);
        const int same = CompareRefId(refId, id);
        if (same < 0) return false;
        if (same == 0) continue;
        ++matches;
        last = e.Index;
        exact = same == 2 ? &refId : nullptr;
    }
    return true;
}

// The kind of part the element being read fills (a text element may fill a
// combo box), for what is kept of it.
short ElementPartType = 0;

// ResolveEleemntID for the id as the parser holds it; id becomes its text,
// the part's own refId where that is the id as written, so the usual
// element, whose id names its part, makes no text of its own.
qint32 ResolveElementIdUtf8(short& type, const char* raw, QString& id) {
    const std::string_view bytes(raw);
    bool ascii = Policy().NumParts <= 16;
    for (size_t i = 0; ascii && i < bytes.size(); ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    int matches = 0;
    qint32 found = 0;
    const QString* exact = nullptr;
    if (ascii) ascii = FindPartsAscii(type, bytes, matches, found, exact);
    if (ascii && matches == 0 && type == PartEditText) {
        ascii = FindPartsAscii(PartComboBox, bytes, matches, found, exact);
        if (ascii && matches > 0) TextIsComboBox = true;
    }
    if (!ascii) {
        id = RawValue(raw).Text();
        return ResolveEleemntID(type, id);
    }
    id = exact && !bytes.empty() ? *exact : RawValue(raw).Text();
    return ReportPartMatches(found, matches, id);
}

// Resolves the element's id into CurrentPart; false when it has no part.
bool TakeElementId(int level, short& type) {
    const char* raw = ElementId();
    EnterALoadADMX(level);
    CurrentPart = 0;
    ElementPartType = 0;
    if (raw) {
        QString id;
        CurrentPart = ResolveElementIdUtf8(type, raw, id);
        ElementPartType = TextIsComboBox && type == PartEditText ? short(PartComboBox) : type;
        SetPathValue(level, id);
        // What the element holds has no part to go to: kept whole, so a save
        // writes it back as read.
        if (CurrentPart == 0) {
            NoteUnheld(QStringLiteral("element ") + id + QStringLiteral(" of ") + Policy().Name);
            KeptPolicies[PolicyCount].UnheldElements.push_back(KeptWhole(ADMXWalker.Current));
        }
    }
    return CurrentPart > 0;
}

// Reads the attributes (id already taken) and the content of an element.
// One the schema does not define is reported, and kept as read for the part.
void ReadElementBody(int level, AttrTake attrs, ChildTake children) {
    const short type = ElementPartType;
    const qint32 part = CurrentPart;
    const std::string_view element = LocalName(std::string_view(ADMXWalker.Current.RawName()));
    ForEachAttributeALoadADMX([&](std::string_view n, const RawValue& v) {
        if (NameIs(n, "id") || (attrs && attrs(n, v))) return;
        if (!IsShippedTemplateAttribute(element, n)) ReportUnexpectedAttribute(level, NameText(n));
        if (type != 0 && part > 0) KeptParts[{type, part}].AdmxExtra.emplace_back(NameText(n), v.Text());
    });
    RawContentRules r = EnteredRules(level);
    r.Child = children;
    ReadContent(ADMXWalker, level, r);
}

void Process_X_list(int level) {
    short type = PartListBox;
    ListBoxPart* part = TakeElementId(level, type) ? &ListBoxParts[size_t(CurrentPart)] : nullptr;
    ReadElementBody(
        level,
        [&](std::string_view n, const RawValue& v) {
            ListBoxPart scratch;
            ListBoxPart& p = part ? *part : scratch;
            if (NameIs(n, "key"))
                p.Key = v.Text();
            else if (NameIs(n, "valuePrefix")) {
                p.ValuePrefix = v.Text();
                p.ValuePrefixSet = true;
            } else if (NameIs(n, "expandable"))
                TakeFlagAttribute(level, n, v, p.Expandable);
            else if (NameIs(n, "additive"))
                p.Additive = IsTrueALoadADMX(v) || p.Additive;
            else if (NameIs(n, "explicitValue"))
                p.ExplicitValue = IsTrueALoadADMX(v) || p.ExplicitValue;
            else if (NameIs(n, "noSort"))
                p.NoSort = IsTrueALoadADMX(v) || p.NoSort;
            else if (NameIs(n, "clientExtension"))
                p.ClientExt = v.Text();
            else
                return false;
            return true;
        },
        nullptr);
}

// The attributes a part with its own registry value shares (text, combo
// box, decimal, enum): the key and value name, into the part itself or
// (an enum) its own key column; required and clientExtension.
template <class Place, class Part>
bool ValuePartAttribute(Place& place, Part& p, std::string_view n, const RawValue& v) {
    if (NameIs(n, "key"))
        place.Key = v.Text();
    else if (NameIs(n, "valueName"))
        place.ValueName = v.Text();
    else if (NameIs(n, "required"))
        p.Required = IsTrueALoadADMX(v) || p.Required;
    else if (NameIs(n, "clientExtension"))
        p.ClientExt = v.Text();
    else
        return false;
    return true;
}

template <class Part>
bool TextAttribute(Part& p, std::string_view n, const RawValue& v) {
    if (ValuePartAttribute(p, p, n, v)) return true;
    if (NameIs(n, "maxLength"))
        p.MaxLen = LeadingInt32(v.Transient());
    else if (NameIs(n, "expandable") || NameIs(n, "expand"))
        p.ExpandableText = IsTrueALoadADMX(v) || p.ExpandableText;
    else
        return false;
    return true;
}

void Process_X_text(int level, bool multi) {
    TextIsComboBox = false;
    short type = PartEditText;
    const bool found = TakeElementId(level, type);
    EditTextPart* edit = found && !TextIsComboBox ? &EditTextParts[size_t(CurrentPart)] : nullptr;
    ComboBoxPart* combo = found && TextIsComboBox ? &ComboBoxParts[size_t(CurrentPart)] : nullptr;
    if (edit) edit->MultiLine = multi;
    ReadElementBody(
        level,
        [&](std::string_view n, const RawValue& v) {
            if (multi && NameIs(n, "maxStrings")) {
                QString scratch;
                TakeNumberAttribute(level, n, v, edit ? edit->MaxStrings : scratch);
                return true;
            }
            if (NameIs(n, "soft")) {
                bool scratch = false;
                TakeFlagAttribute(level, n, v, combo ? combo->Soft : edit ? edit->Soft : scratch);
                return true;
            }
            if (combo) return TextAttribute(*combo, n, v);
            EditTextPart scratch;
            return TextAttribute(edit ? *edit : scratch, n, v);
        },
        nullptr);
}

void Process_X_decimal(int level, bool isLong) {
    short type = PartNumeric;
    NumericPart* part = TakeElementId(level, type) ? &NumericParts[size_t(CurrentPart)] : nullptr;
    if (part) part->LongDecimal = isLong;
    ReadElementBody(
        level,
        [&](std::string_view n, const RawValue& v) {
            NumericPart scratch;
            NumericPart& p = part ? *part : scratch;
            if (ValuePartAttribute(p, p, n, v)) return true;
            if (NameIs(n, "minValue"))
                p.Min = BoundText(v);
            else if (NameIs(n, "maxValue"))
                p.Max = BoundText(v);
            else if (NameIs(n, "storeAsText"))
                p.TxtConvert = IsTrueALoadADMX(v) || p.TxtConvert;
            else if (NameIs(n, "soft"))
                TakeFlagAttribute(level, n, v, p.Soft);
            else
                return false;
            return true;
        },
        nullptr);
}

void Process_X_booleanItem(int level, int side, qint32 box) {
    QString key, valueName;
    EnterItemValue(level, key, valueName);
    qint32 action = 0;
    if (box > 0) {
        CheckBoxPart& part = CheckBoxParts[size_t(box)];
        // The box's own value (its first record) is not one of its lists' entries.
        const qint32 end = std::min(part.FirstAction + part.NumActions, ActionCount + 1);
        for (qint32 i = std::max(part.FirstAction + 1, 1); i < end; ++i)
            if (SameNoCase(ActionList[size_t(i)].Key, key) && SameNoCase(ActionList[size_t(i)].ValueName, valueName)) {
                action = i;
                break;
            }
        if (action == 0) {
            NewUndefinedAction();
            action = CurrentAction;
            ActionList[size_t(action)].Key = key;
            ActionList[size_t(action)].ValueName = valueName;
            ++part.NumActions;
        }
        CurrentAction = action;
    }
    ReadItemValues(level, action, side);
}

void Process_X_trueList(int level, int side, qint32 box) {
    ReadItemList(level, [side, box](int child) { Process_X_booleanItem(child, side, box); });
}

// A trueValue or falseValue: into the box's own record, the side noted as read.
void Process_X_booleanValue(int level, qint32 own, qint32 box, int side) {
    Process_X_value(level, own, side);
    if (box > 0) MarkKeptSides(KeptCheckBoxSides, box, side == 0 ? KeptFirstSide : KeptSecondSide);
}

void Process_X_boolean(int level) {
    short type = PartCheckBox;
    const qint32 box = TakeElementId(level, type) ? CurrentPart : 0;
    qint32 own = 0;
    if (box > 0) {
        NewOnOffAction(Policy().Key);
        own = CurrentAction;
        CheckBoxParts[size_t(box)].FirstAction = own;
        CheckBoxParts[size_t(box)].NumActions = 1;
        MarkKeptSides(KeptCheckBoxSides, box, KeptOwnValue);
    }
    ReadElementBody(
        level,
        [&](std::string_view n, const RawValue& v) {
            if (NameIs(n, "valueName")) {
                if (own) ActionList[size_t(own)].ValueName = v.Text();
            } else if (NameIs(n, "key")) {
                if (own) ActionList[size_t(own)].Key = v.Text();
            } else if (NameIs(n, "clientExtension")) {
                if (box) CheckBoxParts[size_t(box)].ClientExt = v.Text();
            } else {
                return false;
            }
            return true;
        },
        Children({{"trueValue", [own, box](int l) { Process_X_booleanValue(l, own, box, 0); }},
                  {"falseValue", [own, box](int l) { Process_X_booleanValue(l, own, box, 1); }},
                  {"trueList", [box](int l) { Process_X_trueList(l, 0, box); }},
                  {"falseList", [box](int l) { Process_X_trueList(l, 1, box); }}}));
}

DropDownListPart* CurrentDropList() {
    return CurrentPart > 0 && size_t(CurrentPart) < DropDownListParts.size() ? &DropDownListParts[size_t(CurrentPart)]
                                                                             : nullptr;
}

// New grid cells are Undefined: an item that gives a column no value writes none.
void MarkNewCells(DropDownListPart& part, size_t fromColumn, size_t fromRow) {
    for (size_t k = 1; k < part.Items.size(); ++k)
        for (size_t r = (k >= fromColumn ? 1 : fromRow); r < part.Items[k].size(); ++r)
            part.Items[k][r] = DropListItem{TypeUndefined, QString()};
}

void Process_X_valueListItem(int level, DropDownListPart* part) {
    QString key, valueName;
    EnterItemValue(level, key, valueName);
    EnumKeyIndex = 0;
    if (part) {
        // Column 1 is the enum's own value: an entry naming it stays an entry.
        for (size_t k = 2; k < part->KeyList.size(); ++k)
            if (SameNoCase(part->KeyList[k].Key, key) && SameNoCase(part->KeyList[k].ValueName, valueName)) {
                EnumKeyIndex = qint32(k);
                break;
            }
        if (EnumKeyIndex == 0) {
            part->KeyList.push_back({key, valueName});
            EnumKeyIndex = qint32(part->KeyList.size()) - 1;
            const size_t columns = part->Items.size();
            if (size_t(EnumKeyIndex) >= columns) {
                GrowDropListItems(*part, EnumKeyIndex);
                MarkNewCells(*part, columns, part->Items.empty() ? 1 : part->Items[0].size());
            }
        }
    }
    RawContentRules r = EnteredRules(level);
    const auto reader = [](std::string_view n, int child) {
        if (!Named(n, "value")) return false;
        Process_X_enumValue(child, EnumKeyIndex, EnumItemIndex);
        return true;
    };
    r.Child = reader;
    ReadContent(ADMXWalker, level, r);
}

// Room for item rows 1 to rows - 1 in every key column, the new cells
// marked undefined.
void GrowItemRows(DropDownListPart& part, size_t rows) {
    if (part.ItemNames.size() < rows) part.ItemNames.resize(rows, 0);
    const size_t rowsBefore = part.Items.empty() ? 0 : part.Items[0].size();
    if (rowsBefore >= rows) return;
    for (auto& column : part.Items) column.resize(rows);
    MarkNewCells(part, part.Items.size(), rowsBefore);
}
void Process_X_enumItem(int level) {
    DropDownListPart* part = CurrentDropList();
    if (part) GrowItemRows(*part, size_t(++EnumItemIndex) + 1);
    ReadElement(
        level,
        [&](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "displayName")) return false;
            const qint32 s = ResolveHeld(v, QLatin1StringView("item of "), Policy().Name,
                                         {KeptRefItem, part ? CurrentPart : 0, EnumItemIndex, 0});
            if (part) part->ItemNames[size_t(EnumItemIndex)] = s;
            return true;
        },
        Children({{"value", [](int l) { Process_X_enumValue(l, 1, EnumItemIndex); }},
                  {"valueList",
                   [part](int l) { ReadItemList(l, [part](int child) { Process_X_valueListItem(child, part); }); }}}));
}

// The grid of a drop-down list part BuildPolicyParts left without one: its
// eleven key columns (the first cells of every column and every cell of
// the others undefined) each made once at the final number of item rows,
// rows 1 to items.
void MakeItemGrid(DropDownListPart& part, size_t items) {
    const size_t rows = items + 1;
    part.ItemNames.assign(items > 0 ? rows : 1, 0);
    const DropListItem undefined{TypeUndefined, QString()};
    part.Items.resize(11);
    for (std::vector<DropListItem>& column : part.Items) column.assign(std::max<size_t>(rows, 2), undefined);
    // The first column's rows past the first item stay as a grown column leaves them.
    for (size_t r = 2; r < part.Items[0].size(); ++r) part.Items[0][r] = DropListItem{};
}

void Process_X_enum(int level) {
    EnumKeyIndex = 1;
    EnumItemIndex = 0;
    short type = PartDropDownList;
    DropDownListPart* part = TakeElementId(level, type) ? &DropDownListParts[size_t(CurrentPart)] : nullptr;
    if (part) {
        if (part->KeyList.size() < 2) part->KeyList.resize(2);
        part->KeyList.back().Key = Policy().Key;
        // Every item's row at once: grown item by item, each item would
        // copy every key column again.
        size_t items = 0;
        for (XmlNode c = ADMXWalker.Current.FirstChild(); !c.IsNull(); c = c.NextSibling())
            if (const char* raw = c.RawName(); raw && LocalName(std::string_view(raw)) == "item") ++items;
        if (part->Items.empty())
            MakeItemGrid(*part, items);
        else if (items > 0)
            GrowItemRows(*part, items + 1);
    }
    // An element without a part still has its attributes checked; made only
    // then, as a list part's record holds a dozen allocations.
    std::optional<DropDownListPart> scratch;
    ReadElementBody(
        level,
        [&](std::string_view n, const RawValue& v) {
            if (!part && !scratch) scratch.emplace();
            DropDownListPart& p = part ? *part : *scratch;
            if (p.KeyList.size() < 2) p.KeyList.resize(2);
            if (ValuePartAttribute(p.KeyList.back(), p, n, v)) return true;
            if (!NameIs(n, "noSort")) return false;
            // A drop-down list's order is the language file's to say: one
            // written on the enum stays there, as read, and sorts nothing.
            if (part) KeptParts[{PartDropDownList, CurrentPart}].AdmxExtra.emplace_back(NameText(n), v.Text());
            return true;
        },
        [](std::string_view n, int child) {
            if (!Named(n, "item")) return false;
            Process_X_enumItem(child);
            return true;
        });
}

bool Process_X_element(std::string_view n, int l) {
    if (Named(n, "list")) {
        Process_X_list(l);
    } else if (Named(n, "text")) {
        Process_X_text(l, false);
    } else if (Named(n, "multiText")) {
        Process_X_text(l, true);
        FileALoadADMX().HasQwordOrMulti = true;
    } else if (Named(n, "decimal")) {
        Process_X_decimal(l, false);
    } else if (Named(n, "longDecimal")) {
        Process_X_decimal(l, true);
        FileALoadADMX().HasQwordOrMulti = true;
    } else if (Named(n, "boolean")) {
        Process_X_boolean(l);
    } else if (Named(n, "enum")) {
        Process_X_enum(l);
    } else {
        return false;
    }
    return true;
}

void Process_X_elements(int level) { ReadElement(level, nullptr, Process_X_element, nullptr, true); }

// ---- supportedOn definitions and products ----

template <class T>
T& Append(std::vector<T>& list) {
    if (list.empty()) list.resize(1);
    list.emplace_back();
    return list.back();
}

SupportedOnBlock& NewBlock(std::vector<SupportedOnBlock>& blocks) {
    SupportedOnBlock& b = Append(blocks);
    b.Ranges.resize(1);
    b.References = QStringList{QString()};
    return b;
}

void Process_X_block(int level, bool isAnd) {
    SupportedOnDefinition& d = SupportedArray.back();
    const size_t block = (isAnd ? d.AndBlocks : d.OrBlocks).size();
    NewBlock(isAnd ? d.AndBlocks : d.OrBlocks);
    auto current = [isAnd, block]() -> SupportedOnBlock& {
        SupportedOnDefinition& def = SupportedArray.back();
        return (isAnd ? def.AndBlocks : def.OrBlocks)[block];
    };
    ReadElement(level, nullptr,
                Children({{"range",
                           [current](int l) {
                               SupportedOnRange& r = Append(current().Ranges);
                               ReadElement(
                                   l,
                                   [&r](std::string_view n, const RawValue& v) {
                                       if (NameIs(n, "ref"))
                                           r.Ref = v.Text();
                                       else if (NameIs(n, "maxVersionIndex"))
                                           r.MaxVersionIndex = v.Text();
                                       else if (NameIs(n, "minVersionIndex"))
                                           r.MinVersionIndex = v.Text();
                                       else
                                           return false;
                                       return true;
                                   },
                                   nullptr);
                           }},
                          {"reference", [current](int l) {
                               QStringList& refs = current().References;
                               if (refs.isEmpty()) refs.append(QString());
                               refs.append(QString());
                               const qsizetype at = refs.size() - 1;
                               ReadElement(
                                   l,
                                   [&refs, at](std::string_view n, const RawValue& v) {
                                       if (!NameIs(n, "ref")) return false;
                                       refs[at] = v.Text();
                                       return true;
                                   },
                                   nullptr);
                           }}}));
}

void Process_X_definition(int level) {
    SupportedOnDefinition& d = Append(SupportedArray);
    d.OwnerFile = CurrentFileIndex;
    ReadElement(
        level,
        [](std::string_view n, const RawValue& v) {
            SupportedOnDefinition& def = SupportedArray.back();
            if (NameIs(n, "name")) {
                def.Name = v.Text();
                NoteLoadedID(def.Name);
            } else if (NameIs(n, "displayName")) {
                def.DisplayName = ResolveHeld(v, QLatin1StringView("definition "), def.Name,
                                              {KeptRefDefinition, qint32(SupportedArray.size()) - 1, 0, 0});
            } else {
                return false;
            }
            return true;
        },
        Children({{"and", [](int l) { Process_X_block(l, true); }}, {"or", [](int l) { Process_X_block(l, false); }}}));
}

template <class Version>
bool VersionAttribute(Version& e, std::string_view n, const RawValue& v,
                      std::tuple<short, qint32, qint32, qint32> keptAt) {
    if (NameIs(n, "name"))
        e.Name = v.Text();
    else if (NameIs(n, "displayName"))
        e.DisplayName = ResolveHeld(v, QLatin1StringView("version "), e.Name, keptAt);
    else if (NameIs(n, "versionIndex"))
        e.VersionIndex = LeadingInt32(v.Transient());
    else
        return false;
    return true;
}

void Process_X_product(int level) {
    SupportedOnProductEntry& p = Append(SupportedOnProduct);
    p.OwnerFile = CurrentFileIndex;
    p.Majors.resize(1);
    ReadElement(
        level,
        [](std::string_view n, const RawValue& v) {
            SupportedOnProductEntry& product = SupportedOnProduct.back();
            if (NameIs(n, "name"))
                product.Name = v.Text();
            else if (NameIs(n, "displayName"))
                product.DisplayName = ResolveHeld(v, QLatin1StringView("product "), product.Name,
                                                  {KeptRefProduct, qint32(SupportedOnProduct.size()) - 1, 0, 0});
            else
                return false;
            return true;
        },
        Children({{"majorVersion", [](int l) {
                       SupportedOnMajor& m = Append(SupportedOnProduct.back().Majors);
                       m.Minors.resize(1);
                       ReadElement(
                           l,
                           [](std::string_view n, const RawValue& v) {
                               const qint32 product = qint32(SupportedOnProduct.size()) - 1;
                               const qint32 major = qint32(SupportedOnProduct.back().Majors.size()) - 1;
                               return VersionAttribute(SupportedOnProduct.back().Majors.back(), n, v,
                                                       {KeptRefProduct, product, major, 0});
                           },
                           Children({{"minorVersion", [](int ml) {
                                          Append(SupportedOnProduct.back().Majors.back().Minors);
                                          ReadElement(
                                              ml,
                                              [](std::string_view n, const RawValue& v) {
                                                  SupportedOnProductEntry& product = SupportedOnProduct.back();
                                                  return VersionAttribute(
                                                      product.Majors.back().Minors.back(), n, v,
                                                      {KeptRefProduct, qint32(SupportedOnProduct.size()) - 1,
                                                       qint32(product.Majors.size()) - 1,
                                                       qint32(product.Majors.back().Minors.size()) - 1});
                                              },
                                              nullptr);
                                      }}}));
                   }}}));
}

void Process_X_supportedOn(int level) {
    ReadElement(level, nullptr,
                Children({{"definitions",
                           [](int l) {
                               ReadElement(l, nullptr, Children({{"definition", Process_X_definition}}));
                           }},
                          {"products", [](int l) {
                               ReadElement(l, nullptr, Children({{"product", Process_X_product}}));
                           }}}));
}

// ---- categories and policies ----

QString Process_X_parentCategory(int level) {
    QString ref;
    ReadElement(
        level,
        [&ref](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "ref")) return false;
            ref = v.Text();
            return true;
        },
        nullptr);
    return ref;
}

// Line feeds without their carriage return become CR LF, and so does a
// carriage return standing alone, once any bare line feed is found.
void NormaliseExplain(qint32 index) {
    if (index <= 0 || size_t(index) >= StringTable.size()) return;
    QString& text = StringTable[size_t(index)].Text;
    const qsizetype n = text.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    // One pass finds the line feeds, keeping where the first ones stand,
    // and looks for carriage returns, sixteen units a step (explain texts
    // run to thousands of units).
    constexpr qsizetype kKept = 256;
    qsizetype feedAt[kKept];
    qsizetype feeds = 0;
    bool returns = false;
    auto feedFound = [&](qsizetype at) {
        if (feeds < kKept) feedAt[feeds] = at;
        ++feeds;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    __m128i anyReturn = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        anyReturn = _mm_or_si128(anyReturn, _mm_or_si128(_mm_cmpeq_epi16(low, cr), _mm_cmpeq_epi16(high, cr)));
        // One bit a unit.
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, lf), _mm_cmpeq_epi16(high, lf))));
        for (; mask != 0; mask &= mask - 1) feedFound(i + __builtin_ctz(mask));
    }
    returns = _mm_movemask_epi8(anyReturn) != 0;
#endif
    for (; i < n; ++i) {
        if (p[i] == u'\n') feedFound(i);
        returns |= p[i] == u'\r';
    }
    if (feeds == 0) return;
    // The usual text, as the parser hands it over: line feeds only. The
    // runs between them are copied into a text of its final size.
    if (!returns) {
        QString out(n + feeds, Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        if (feeds <= kKept) {
            qsizetype from = 0;
            for (qsizetype f = 0; f < feeds; ++f) {
                const qsizetype run = feedAt[f] - from;
                std::memcpy(o, p + from, size_t(run) * sizeof(char16_t));
                o += run;
                *o++ = u'\r';
                *o++ = u'\n';
                from = feedAt[f] + 1;
            }
            std::memcpy(o, p + from, size_t(n - from) * sizeof(char16_t));
        } else {
            for (qsizetype k = 0; k < n; ++k) {
                if (p[k] == u'\n') *o++ = u'\r';
                *o++ = p[k];
            }
        }
        text = std::move(out);
        return;
    }
    // Nothing to change when every line feed follows a carriage return.
    qsizetype lone = 0;
    bool bareFeed = false;
    for (qsizetype k = 0; k < n; ++k) {
        if (p[k] == u'\r' && k + 1 < n && p[k + 1] == u'\n')
            ++k;
        else if (p[k] == u'\r' || p[k] == u'\n') {
            ++lone;
            bareFeed |= p[k] == u'\n';
        }
    }
    if (!bareFeed) return;
    // Each line end becomes two units: the lone ones counted size the text once.
    QString out(n + lone, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = p[k];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && k + 1 < n && p[k + 1] == u'\n') ++k;
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = c;
        }
    }
    text = std::move(out);
}

// An annotation: its attributes and its text, kept as read.
void Process_X_annotation(int level, std::vector<KeptAnnotation>& into) {
    KeptAnnotation a;
    ReadElement(
        level,
        [&a](std::string_view n, const RawValue& v) {
            a.Attributes.emplace_back(NameText(n), v.Text());
            return true;
        },
        nullptr,
        [&a](const QString& t) {
            a.Text = t;
            return true;
        });
    into.push_back(std::move(a));
}

// Null texts up to the index, added in one step (the list grows as
// appends would grow it).
void GrowTo(QStringList& list, qint32 index) {
    if (list.size() <= index) list.resize(index + 1);
}

void Process_X_textOf(int level, QString CategoryEntry::*field) {
    ReadElement(level, nullptr, nullptr, [field](const QString& t) {
        Categories.back().*field = t;
        return true;
    });
}

void Process_X_category(int level) {
    Categories.emplace_back();
    const qint32 n = qint32(Categories.size()) - 1;
    Categories.back().OwnerFile = CurrentFileIndex;
    Categories.back().IsADMX = true;
    TemplateFileEntry& f = FileALoadADMX();
    if (f.FirstCategory == 0)
        f.FirstCategory = n;
    else if (f.LastCategory > 0 && size_t(f.LastCategory) < Categories.size())
        Categories[size_t(f.LastCategory)].NextOfFile = n;
    f.LastCategory = n;
    ReadElement(
        level,
        [n](std::string_view a, const RawValue& v) {
            CategoryEntry& c = Categories[size_t(n)];
            if (NameIs(a, "displayName")) {
                c.DisplayName = ResolveKept(v, c.DisplayNameRef);
            } else if (NameIs(a, "name")) {
                c.Name = v.Text();
                NoteLoadedID(c.Name);
            } else if (NameIs(a, "key")) {
                c.Key = v.Text();
            } else if (NameIs(a, "explainText")) {
                c.Explain = ResolveKept(v, c.ExplainRef);
                NormaliseExplain(c.Explain);
            } else {
                return false;
            }
            return true;
        },
        Children({{"parentCategory", [n](int l) { Categories[size_t(n)].ParentRef = Process_X_parentCategory(l); }},
                  {"seeAlso",
                   [n](int l) {
                       Categories[size_t(n)].SeeAlso.clear();
                       Process_X_textOf(l, &CategoryEntry::SeeAlso);
                       KeptCategories[n].SeeAlso.append(Categories[size_t(n)].SeeAlso);
                   }},
                  {"keywords", [](int l) { Process_X_textOf(l, &CategoryEntry::Keywords); }},
                  {"annotation", [n](int l) { Process_X_annotation(l, KeptCategories[n].Annotations); }}}));
}

QString ReplacedSupportedOn(const QString& ref) {
    static const QHash<QString, QString> known = {
        {QStringLiteral("windows:SUPPORTED_Win7"), QStringLiteral("windows:SUPPORTED_Windows7")},
        {QStringLiteral("windows:SUPPORT_Win7"), QStringLiteral("windows:SUPPORTED_Windows7")},
        {QStringLiteral("windows:TS_SUPPORTED_Windows7_Server"), QStringLiteral("TS_SUPPORTED_Windows7_Server")},
        {QStringLiteral("TS_SUPPORTED_LONGHORN"), QStringLiteral("TS_SUPPORTED_WindowsServer2008OrWin7")},
    };
    return known.value(ref, ref);
}

void Process_X_policySupportedOn(int level) {
    ReadElement(
        level,
        [](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "ref")) return false;
            Policy().SupportedOnRef = ReplacedSupportedOn(v.Text());
            NoteLoadedID(Policy().SupportedOnRef);
            return true;
        },
        nullptr);
}

// The children of a policy: the policy being read is the last one.
bool Process_X_policyChild(std::string_view n, int l) {
    if (Named(n, "parentCategory")) {
        const QString ref = Process_X_parentCategory(l);
        GrowTo(PolicyParentRefs, PolicyCount);
        PolicyParentRefs[PolicyCount] = ref;
    } else if (Named(n, "supportedOn")) {
        Process_X_policySupportedOn(l);
    } else if (Named(n, "enabledValue")) {
        Process_X_enabledValue(l, 0);
    } else if (Named(n, "disabledValue")) {
        Process_X_enabledValue(l, 1);
    } else if (Named(n, "enabledList")) {
        Process_X_enabledList(l, 0);
    } else if (Named(n, "disabledList")) {
        Process_X_enabledList(l, 1);
    } else if (Named(n, "elements")) {
        Process_X_elements(l);
    } else if (Named(n, "seeAlso")) {
        ReadElement(l, nullptr, nullptr, [](const QString& t) {
            KeptPolicies[PolicyCount].SeeAlso.append(t);
            return true;
        });
    } else if (Named(n, "keywords")) {
        KeptPolicy& kept = KeptPolicies[PolicyCount];
        kept.KeywordsRead = true;
        ReadElement(l, nullptr, nullptr, [&kept](const QString& t) {
            kept.Keywords = t;
            return true;
        });
    } else if (Named(n, "annotation")) {
        Process_X_annotation(l, KeptPolicies[PolicyCount].Annotations);
    } else {
        return false;
    }
    return true;
}

void Process_X_policy(int level) {
    IncrementNumPolicies();
    const qint32 index = PolicyCount;
    PolicyPartsIndexed = 0;
    // The parallel texts outlive a reset of the model: a policy without a
    // class or a parent must not take an earlier model's at its index.
    if (index < PolicyClasses.size()) PolicyClasses[index].clear();
    if (index < PolicyParentRefs.size()) PolicyParentRefs[index].clear();
    Policy().OwnerFile = CurrentFileIndex;
    PolicyHasOwnValue = false;
    ReadElement(
        level,
        [index, level](std::string_view n, const RawValue& v) {
            PolicyEntry& p = PolicyArray[size_t(index)];
            if (NameIs(n, "presentation")) {
                p.PresentationRef = v.Text();
                BuildPolicyParts(p.PresentationRef);
            } else if (NameIs(n, "name")) {
                p.Name = v.Text();
                NoteLoadedID(p.Name);
                SetPathValue(level, p.Name);
            } else if (NameIs(n, "class")) {
                GrowTo(PolicyClasses, index);
                PolicyClasses[index] = v.Text();
            } else if (NameIs(n, "displayName")) {
                p.DisplayName = ResolveKept(v, p.DisplayNameRef);
            } else if (NameIs(n, "explainText")) {
                p.Explain = ResolveKept(v, p.ExplainRef);
                NormaliseExplain(p.Explain);
            } else if (NameIs(n, "key")) {
                p.Key = v.Text();
                if (PolicyHasOwnValue) ActionList[size_t(p.FirstValue)].Key = p.Key;
            } else if (NameIs(n, "valueName")) {
                if (p.NumValues == 0) {
                    NewOnOffAction(p.Key);
                    p.FirstValue = CurrentAction;
                    p.NumValues = 1;
                }
                PolicyHasOwnValue = true;
                MarkKeptSides(KeptPolicySides, index, KeptOwnValue);
                ActionList[size_t(p.FirstValue)].Key = p.Key;
                ActionList[size_t(p.FirstValue)].ValueName = v.Text();
            } else if (NameIs(n, "clientExtension")) {
                p.ClientExt = v.Text();
            } else {
                return false;
            }
            return true;
        },
        Process_X_policyChild);
    const PolicyEntry& p = PolicyArray[size_t(index)];
    for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
        const PartIndexEntry& e = PartIndex[size_t(i)];
        if (e.PartType == PartDropDownList && e.Index > 0 && size_t(e.Index) < DropDownListParts.size() &&
            DropDownListParts[size_t(e.Index)].Items.empty())
            MakeItemGrid(DropDownListParts[size_t(e.Index)], 0);
    }
}

// A supersededAdm element was read in this file.
bool SupersededAdmSeen = false;

void Process_X_policyDefinitions(int level) {
    SupersededAdmSeen = false;
    ReadElement(
        level,
        [](std::string_view n, const RawValue& v) {
            TemplateFileEntry& f = FileALoadADMX();
            return TakeRootAttribute(NameText(n), v.Text(),
                                     {&f.AdmxXmlnsXsd, &f.AdmxXmlnsXsi, &f.AdmxRevision, &f.AdmxSchemaVersion,
                                      &f.AdmxSchemaLocation, &f.AdmxXmlns});
        },
        Children({{"policyNamespaces",
                   [](int l) {
                       auto takeNamespace = [](std::string_view n, const RawValue&) {
                           return NameIs(n, "prefix") || NameIs(n, "namespace");
                       };
                       ReadElement(
                           l, nullptr,
                           Children({{"target", [takeNamespace](int t) { ReadElement(t, takeNamespace, nullptr); }},
                                     {"using", [takeNamespace](int t) { ReadElement(t, takeNamespace, nullptr); }}}));
                   }},
                  {"resources",
                   [](int l) {
                       ReadElement(
                           l,
                           [l](std::string_view n, const RawValue& v) {
                               if (NameIs(n, "minRequiredRevision")) {
                                   FileALoadADMX().MinRequiredRevision = v.Text();
                               } else if (NameIs(n, "fallbackCulture")) {
                                   // A culture is a name, never a path out of the folder.
                                   if (v.IsEmpty() || IsCultureName(v.Text())) {
                                       FileALoadADMX().FallbackCulture = v.Text();
                                   } else {
                                       FileALoadADMX().FallbackCulture.clear();
                                       LogADMXLoadError(
                                           QStringLiteral("fallbackCulture is not a culture name and is ignored"), l,
                                           v.Text());
                                   }
                               } else {
                                   return false;
                               }
                               return true;
                           },
                           nullptr);
                   }},
                  {"supersededAdm",
                   [](int l) {
                       ReadElement(
                           l,
                           [](std::string_view n, const RawValue& v) {
                               if (!NameIs(n, "fileName")) return false;
                               // The first in the file's record, any further one kept beside it.
                               if (!SupersededAdmSeen)
                                   FileALoadADMX().SupersededAdm = v.Text();
                               else
                                   KeptFiles[CurrentFileIndex].FurtherSupersededAdm.append(v.Text());
                               return true;
                           },
                           nullptr);
                       SupersededAdmSeen = true;
                   }},
                  {"annotation", [](int l) { Process_X_annotation(l, KeptFiles[CurrentFileIndex].AdmxAnnotations); }},
                  {"supportedOn", Process_X_supportedOn},
                  {"categories",
                   [](int l) {
                       ReadElement(l, nullptr, Children({{"category", Process_X_category}}));
                   }},
                  {"policies", [](int l) {
                       ReadElement(l, nullptr, Children({{"policy", Process_X_policy}}));
                   }}}));
}

void Process_X_BaseLevel(int level) {
    SetPathLevel(level, QStringLiteral("Base Level"));
    RawContentRules r;
    const auto reader = [](std::string_view, int child) {
        const QString name = RootElementName(ElementName(ADMXWalker), ADMXWalker.Current);
        if (name == QLatin1StringView("xml"))
            ReadElement(
                child, [](std::string_view, const RawValue&) { return true; }, nullptr);
        else if (name == QLatin1StringView("policyDefinitions"))
            Process_X_policyDefinitions(child);
        else
            return false;
        return true;
    };
    r.Child = reader;
    ReadContent(ADMXWalker, level, r);
}

}  // namespace

qint32 ResolveEleemntID(short& partType, const QString& id) {
    int matches = 0;
    qint32 found = FindParts(partType, id, matches);
    if (matches == 0 && partType == PartEditText) {
        found = FindParts(PartComboBox, id, matches);
        if (matches > 0) TextIsComboBox = true;
    }
    return ReportPartMatches(found, matches, id);
}

void BuildPolicyParts(const QString& presentationReference) {
    const qint32 p = ResolvePresentationRef(presentationReference, CurrentFileIndex);
    if (p <= 0 || size_t(p) >= Presentations.size()) {
        // The ADML file holds none of that name: no presentation is written for it.
        if (!presentationReference.trimmed().isEmpty()) KeptPolicies[PolicyCount].PresentationUnheld = true;
        return;
    }
    PolicyEntry& policy = Policy();
    PolicyPartsIndexed = 0;
    const PresentationEntry& presentation = Presentations[size_t(p)];
    // What the language file kept of this presentation's parts, if anything:
    // looked for once, not for every part.
    const auto keptFrom = KeptPresentationParts.lower_bound(
        std::tuple{p, std::numeric_limits<short>::min(), std::numeric_limits<qint32>::min()});
    const bool anyKept = keptFrom != KeptPresentationParts.end() && std::get<0>(keptFrom->first) == p;
    policy.NumParts = qint32(presentation.ElementOrder.size());
    policy.FirstPart = PartIndexCount + 1;
    for (const PresentationElement& e : presentation.ElementOrder) {
        IncrementNumParts();
        PartIndex[size_t(PartIndexCount)].PartType = e.PartType;
        auto copy = [&](const auto& from, auto& to) {
            if (e.Index > 0 && size_t(e.Index) < from.size())
                to.push_back(from[size_t(e.Index)]);
            else
                to.emplace_back();
            PartIndex[size_t(PartIndexCount)].Index = qint32(to.size()) - 1;
            if (anyKept)
                if (const KeptPart* kept = FindKept(KeptPresentationParts, std::tuple{p, e.PartType, e.Index}))
                    KeptParts[{e.PartType, qint32(to.size()) - 1}] = *kept;
        };
        switch (e.PartType) {
            case PartText: copy(presentation.Texts, TextParts); break;
            case PartEditText: copy(presentation.EditTexts, EditTextParts); break;
            case PartListBox: copy(presentation.ListBoxes, ListBoxParts); break;
            case PartNumeric: copy(presentation.Numerics, NumericParts); break;
            case PartCheckBox: copy(presentation.CheckBoxes, CheckBoxParts); break;
            case PartComboBox: copy(presentation.ComboBoxes, ComboBoxParts); break;
            case PartDropDownList: {
                copy(presentation.DropDownLists, DropDownListParts);
                DropDownListPart& d = DropDownListParts.back();
                d.OwnerFile = CurrentFileIndex;
                d.KeyList.assign(2, DropListKey{});
                d.KeyList[1].Key = policy.Key;
                // Its grid is made once, at its size: by its enum element, which
                // counts the items, or at the policy's end when none reads it.
                d.ItemNames.clear();
                d.Items.clear();
                break;
            }
            default: break;
        }
    }
}

void AddListItemAction(const QString& key, const QString& valueName) {
    PolicyEntry& p = Policy();
    if (p.NumValues == 0) p.FirstValue = ActionCount + 1;
    if (!PolicyHasOwnValue || p.NumValues < 1) {
        FindOrAddAction(p.FirstValue, p.NumValues, key, valueName);
        return;
    }
    // The policy's own value is no entry of its lists: an item that names
    // it stays an entry of its own, after it.
    qint32 first = p.FirstValue + 1;
    qint32 entries = p.NumValues - 1;
    FindOrAddAction(first, entries, key, valueName);
    p.NumValues = entries + 1;
}

void FindOrAddAction(qint32& first, qint32& count, const QString& key, const QString& valueName) {
    CurrentAction = 0;
    for (qint32 i = first; i < first + count && i <= ActionCount; ++i)
        if (i > 0 && ActionList[size_t(i)].Key == key && ActionList[size_t(i)].ValueName == valueName) {
            CurrentAction = i;
            return;
        }
    NewUndefinedAction();
    ++count;
    ActionList[size_t(CurrentAction)].Key = key;
    ActionList[size_t(CurrentAction)].ValueName = valueName;
}

namespace {
// The templates ReadADMXFileAhead has read, by file index: the bytes until
// QueueADMXFileParses queues their parse.
struct ReadTemplate {
    QString path;
    std::optional<XMLFileBytes> read;
    bool queued = false;
};
std::vector<ReadTemplate> ReadAhead;
// Where the queued parses' errors are listed.
NotParsedList* QueuedNotParsed = nullptr;

// The file's queued parse, when it has one: its walk started as
// LoadXMLFile starts it, a parse error listed with the templates'.
bool TakeQueuedParse(qint32 fileIndex, const QString& path, XMLWalker& walker, XMLParseAhead* ahead, QString& failure) {
    if (!ahead || fileIndex < 1 || size_t(fileIndex) >= ReadAhead.size()) return false;
    ReadTemplate& held = ReadAhead[size_t(fileIndex)];
    if (!held.queued || held.path != path) return false;
    held = ReadTemplate();
    NotParsedList* const outer = NotParsedFiles;
    if (QueuedNotParsed) NotParsedFiles = QueuedNotParsed;
    failure = LoadXMLFile(walker, path, ahead);
    NotParsedFiles = outer;
    // A file that did not parse (or holds nothing) is unreadable from now on.
    if (failure.isEmpty() && walker.NodeLists[0].size() <= 1)
        UnreadableReported.insert(UnreadableStamp(path, TemplateFiles[size_t(fileIndex)].FileDate));
    return true;
}
}  // namespace

QString ADMXFilePath(const TemplateFileEntry& f) {
    return f.Folder + QStringLiteral("\\") + f.Name + QStringLiteral(".admx");
}

void ReadADMXFileAhead(qint32 fileIndex) {
    if (fileIndex < 1 || size_t(fileIndex) >= TemplateFiles.size()) return;
    TemplateFileEntry& f = TemplateFiles[size_t(fileIndex)];
    const QString path = ADMXFilePath(f);
    // A missing file is LoadADMXFile's to name.
    if (!TemplateFileExists(path)) return;
    f.FileDate = GetFileDateValue(path).value_or(0);
    const QString stamp = UnreadableStamp(path, f.FileDate);
    if (!UnreadableReported.isEmpty() && UnreadableReported.contains(stamp)) return;
    XMLFileBytes read = ReadXMLFile(ToLinuxPath(path));
    const QString failure = XMLFileFailure(read, path);
    if (!failure.isEmpty()) {
        MsgBox(QStringLiteral("Unable to read file ") + path + Cr + failure, vbOKOnly);
        UnreadableReported.insert(stamp);
        return;
    }
    // Missing or empty after all: LoadADMXFile reads it again and says so.
    if (read.Result != ParsedXMLFile::Outcome::Parsed) return;
    if (ReadAhead.size() <= size_t(fileIndex)) ReadAhead.resize(size_t(fileIndex) + 1);
    ReadAhead[size_t(fileIndex)] = {path, std::move(read), false};
}

void QueueADMXFileParses(XMLParseAhead& ahead, NotParsedList* first) {
    QueuedNotParsed = first;
    for (ReadTemplate& held : ReadAhead) {
        if (!held.read) continue;
        ahead.Add(held.path, ToLinuxPath(held.path), false, std::move(*held.read));
        held.read.reset();
        held.queued = true;
    }
}

void SettleADMXFileReadAhead(qint32 fileIndex, XMLParseAhead& ahead) {
    if (fileIndex < 1 || size_t(fileIndex) >= TemplateFiles.size()) return;
    XMLWalker walker;
    QString failure;
    if (TakeQueuedParse(fileIndex, ADMXFilePath(TemplateFiles[size_t(fileIndex)]), walker, &ahead, failure))
        ahead.Dispose(std::move(walker.Document));
}

void DropADMXFilesReadAhead() {
    ReadAhead.clear();
    QueuedNotParsed = nullptr;
}

void LoadADMXFile(XMLParseAhead* ahead) {
    ADMXReadFailed = true;
    if (CurrentFileIndex < 1 || size_t(CurrentFileIndex) >= TemplateFiles.size()) return;
    ClearResolveIndexes();
    PolicyPartsIndexed = 0;
    ReadingADMX = true;
    TemplateFileEntry& f = FileALoadADMX();
    f.UnheldReferences.clear();
    const QString path = ADMXFilePath(f);
    // Read ahead in this load: ReadADMXFileAhead found the file, took the
    // date of the bytes it read and checked the stamp with it.
    QString failure;
    const bool queued = TakeQueuedParse(CurrentFileIndex, path, ADMXWalker, ahead, failure);
    if (queued) {
        // Its bytes were there: an empty walk is a file that did not parse,
        // listed already.
        if (ADMXWalker.NodeLists[0].size() <= 1) {
            ReadingADMX = false;
            return;
        }
    } else {
        if (!TemplateFileExists(path)) {
            MsgBox(QStringLiteral("Unable to locate file ") + path, vbOKOnly);
            ReadingADMX = false;
            return;
        }
        f.FileDate = GetFileDateValue(path).value_or(0);
        // The header read has told the user this file cannot be read.
        if (!UnreadableReported.isEmpty() && UnreadableReported.contains(UnreadableStamp(path, f.FileDate))) {
            ReadingADMX = false;
            return;
        }
        failure = LoadXMLFile(ADMXWalker, path, ahead);
    }
    if (!failure.isEmpty()) {
        MsgBox(QStringLiteral("Unable to read file ") + path + Cr + failure, vbOKOnly);
        ReadingADMX = false;
        return;
    }
    // An empty walk: the file did not parse (the box has named it) or holds nothing.
    if (ADMXWalker.NodeLists[0].size() <= 1) {
        if (GetFileLen(path).value_or(0) == 0)
            MsgBox(QStringLiteral("Input File ") + DQ + path + DQ + QStringLiteral(" is empty"), vbOKOnly);
        ReadingADMX = false;
        return;
    }
    ADMXReadFailed = false;
    SchemaPrefix.clear();
    // The readers take each node and attribute from the parsed document.
    ADMXWalker.Current = XmlNode();
    // A node of the last document may share an address with one of this.
    CurrentNamed = {};
    Process_X_BaseLevel(0);
    ADMXWalker.Current = XmlNode();
    CurrentNamed = {};
    SchemaPrefix.clear();
    if (ahead)
        ahead->Dispose(std::move(ADMXWalker.Document));
    else if (ADMXWalker.Document)
        ADMXWalker.Document->Clear();
    ReadingADMX = false;
}

bool A_LoadADMXResetLinked() { return kRegisteredALoadADMX; }

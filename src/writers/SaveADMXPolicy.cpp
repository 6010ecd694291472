// What the items of the model become in the written files: categories,
// supportedOn definitions and products, policies with their registry
// values, and each part as an ADMX element and an ADML control.
#include "admx/ADMLLanguages.h"
#include "admx/ReaderDiscipline.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"
#include "writers/ADMXWriterState.h"
#include "writers/SaveADMX.h"

#include <QHash>

namespace admxwriter {
namespace {

const QString kRoot = QStringLiteral("policyDefinitions");
const QString kTrue = QStringLiteral("true");

// String numbers start at 1, so 0 and negative numbers mean no string. The sign is tested before
// the cast to size_t, which would otherwise turn a negative number into a huge index.
bool ValidString(qint32 s) { return s > 0 && size_t(s) < StringTable.size(); }
QString Text(qint32 s) { return ValidString(s) ? StringTable[size_t(s)].Text : QString(); }
// False becomes an empty text and not the word false; Number does the same with 0. Callers pass
// the result without the third AddAttribute argument that they set where an empty value has to
// stay in the file.
QString Flag(bool on) { return on ? kTrue : QString(); }
QString Number(qint64 n) { return n == 0 ? QString() : QString::number(n); }

// Every registry key the writer writes, inside or outside the policy branches.
void Key(TemplateXmlOutput& out, const QString& key) {
    out.AddAttribute(QStringLiteral("key"), key);
    // The test runs when the output really emits, or in mode 2, which writes no file but still has
    // to notice such a key. An output that emits nothing in another mode leaves TattooFlag as it
    // is.
    if (out.Emits() || ADMLMode == 2) CheckTattooKey(key);
}

// ---- what is kept as read ----

// The part's kept record outside a one-language save (whose parts are the
// language's records).
const KeptPart* KeptOf(short type, qint32 position) {
    // A position counts from 1 through PartIndex, and the Index found there is the number of the
    // record within its own kind, which is what FindKeptPart is asked for. In mode 4 most part
    // writers get a place in the language's column as position, so looking it up in PartIndex
    // would find an unrelated part.
    if (ADMLMode == 4 || position < 1 || position > PartIndexCount || KeptParts.empty()) return nullptr;
    return FindKeptPart(type, PartIndex[size_t(position)].Index);
}

// Attributes the schema does not define, written back after the known ones.
void KeptExtra(TemplateXmlOutput& out, const KeptAttributes& attributes) {
    for (const KeptAttribute& a : attributes) out.AddAttribute(a.first, a.second, true);
}
void AdmxExtra(short type, qint32 position) {
    if (const KeptPart* kept = KeptOf(type, position)) KeptExtra(ADMXOut(), kept->AdmxExtra);
}
// Declared ahead of its definition further down because AdmlKept needs it. Both unnamed namespace
// blocks are the same namespace within this source file, so this is the same function.
LocalizedPart* LanguagePart(qint32 position, qint32 column);
// What is kept of a presentation part: in a one-language save the
// language's record's (the localized part at its place in the column), else
// the model part's.
const KeptPart* AdmlKept(short type, qint32 position, qint32 localized, qint32 column) {
    // The two places differ just for drop-down lists, where position is the place in PartIndex and
    // localized the place in the language's column. The other part writers pass one number for
    // both, since in mode 4 their position already is the place in the column.
    if (ADMLMode == 4) {
        const LocalizedPart* l = LanguagePart(localized, column);
        return l ? &l->Kept : nullptr;
    }
    return KeptOf(type, position);
}
void AdmlExtra(short type, qint32 position, qint32 localized, qint32 column) {
    if (const KeptPart* kept = AdmlKept(type, position, localized, column)) KeptExtra(ADMLOut(), kept->AdmlExtra);
}

}  // namespace

// Annotations go out in the order they are held, each with its attributes before its text. An
// empty list adds nothing.
void WriteKeptAnnotations(TemplateXmlOutput& out, const QString& parent, const std::vector<KeptAnnotation>& list) {
    for (const KeptAnnotation& a : list) {
        out.AddElement(parent, QStringLiteral("annotation"));
        KeptExtra(out, a.Attributes);
        out.AddText(a.Text);
    }
}

// Writes a kept element with its whole subtree, depth first, with a stack of its own instead of
// recursion, so deep nesting costs heap memory and not call stack. The steps hold pointers into
// the tree of the caller, which must stay unchanged while this runs.
void WriteKeptElement(TemplateXmlOutput& out, const QString& parent, const KeptElement& top) {
    struct Step {
        const KeptElement* element;
        qsizetype depth;  // the index of its parent's name in names
    };
    std::vector<Step> pending{{&top, 0}};
    // The names of the elements open at this moment, outermost first. For E with children A and B
    // under elements, the list is elements, E, A while A is written; B has depth 1, so the list is
    // cut back to elements, E before B is added.
    QStringList names{parent};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        // Drops the names of finished siblings and their descendants, so that the last name left
        // is the parent of this step. A depth of 0 leaves just the name passed in.
        names.resize(step.depth + 1);
        const QString& under = names.back();
        // The innermost open element of the parent's name (an item inside an item's list).
        int occurrence = 0;
        // Counts how many open elements bear the parent's name, the parent included, so the result
        // is at least 1. With elements, item, valueList, item open, a child of the inner item gets
        // 2. Case is ignored because callers in this file spell the same element name in different
        // cases.
        for (const QString& name : names) occurrence += name.compare(under, Qt::CaseInsensitive) == 0;
        const KeptElement& e = *step.element;
        out.AddElement(under, e.Name, occurrence);
        for (const KeptAttribute& a : e.Attributes) {
            out.AddAttribute(a.first, a.second, true);
            // Kept attributes do not pass through Key, so the test for keys outside the policy
            // branches is repeated here under the same condition. Without it a kept element could
            // write such a key and leave TattooFlag unset.
            if (a.first == QLatin1StringView("key") && (out.Emits() || ADMLMode == 2)) CheckTattooKey(a.second);
        }
        if (!e.Text.isEmpty()) out.AddText(e.Text);
        // This append may move the storage of the list, so the reference held in under must not be
        // used after it.
        names.append(e.Name);
        // The stack hands back the last step pushed first. Pushing the children from last to first
        // therefore writes them in the order they were read.
        for (auto c = e.Children.rbegin(); c != e.Children.rend(); ++c) pending.push_back({&*c, step.depth + 1});
    }
}

namespace {

// Elements holding a text each, under the parent.
void TextElements(TemplateXmlOutput& out, const QString& parent, const QString& name, const QStringList& texts) {
    // An empty list adds nothing, while an empty text within the list still gets its element.
    for (const QString& t : texts) {
        out.AddElement(parent, name);
        out.AddText(t);
    }
}

void OpenSupportedOn() {
    WriterState& w = State();
    // Definitions and products share one supportedOn element. Whichever is written first opens it,
    // and the flag in the writer state keeps the other from opening a second one.
    if (w.SupportedOnOpened) return;
    ADMXOut().AddElement(kRoot, QStringLiteral("supportedOn"));
    w.SupportedOnOpened = true;
}

// ---- registry values ----

// One value of one side as its value-kind element; false for a side left
// undefined, which writes nothing.
bool ValueKindElement(const QString& parent, short type, const QString& value, bool multiAsAttribute) {
    // The value goes out as the text the model holds, with no check that a decimal or longDecimal
    // is a number. An unexpected type is reported and gives false without an element, as an
    // undefined side does, though that one is not reported.
    TemplateXmlOutput& out = ADMXOut();
    const QString v = QStringLiteral("value");
    switch (type) {
        case TypeString:
            out.AddElement(parent, QStringLiteral("string"));
            out.AddText(value);
            return true;
        case TypeNumeric:
            out.AddElement(parent, QStringLiteral("decimal"));
            out.AddAttribute(v, value);
            return true;
        case TypeDelete: out.AddElement(parent, QStringLiteral("delete")); return true;
        case TypeQword:
            out.AddElement(parent, QStringLiteral("longDecimal"));
            out.AddAttribute(v, value);
            return true;
        case TypeMulti:
            out.AddElement(parent, QStringLiteral("multiString"));
            // Policies, check boxes and list entries come here through AddActionNode and get the
            // element text; items of a drop-down list come through ItemValue and get the
            // attribute.
            if (multiAsAttribute)
                out.AddAttribute(v, value);
            else
                out.AddText(value);
            return true;
        case TypeUndefined: return false;
        default:
            Report(QStringLiteral("Unexpected ActionTuype in AddActionNode: ") + QString::number(type));
            return false;
    }
}

// Side 0 is the enabled or true value and side 1 the disabled or false one, as the callers pair
// them with element names. Both sides live in the same action record.
bool Defined(const ActionEntry& a, int side) { return a.ValueType[size_t(side)] != TypeUndefined; }

// The element named as parent has been added by the caller before this runs. An undefined side
// adds nothing under it.
void AddActionNode(const QString& parent, const ActionEntry& a, int side) {
    ValueKindElement(parent, a.ValueType[size_t(side)], a.Value[size_t(side)], false);
}

// Whether a side of an own value (a policy's or a check box's) is written:
// one the file gave, or one changed since from the default the reader left
// where the file gave none.
bool WritesOwnSide(const ActionEntry& a, int side, bool read) {
    // Example: a file gave an enabled value but no disabled one, so side 1 holds the numeric 0 the
    // reader put there. It is left out as long as it is numeric 0, and written once it becomes
    // numeric 2 or a string. For side 0 the default compared with is numeric 1.
    if (read) return true;
    return a.ValueType[size_t(side)] != TypeNumeric ||
           a.Value[size_t(side)] != (side == 0 ? QLatin1StringView("1") : QLatin1StringView("0"));
}

// Action numbers start at 1. Both the count and the size of the list are tested, because a number
// within one may lie outside the other.
bool ValidAction(qint32 i) { return i > 0 && i <= ActionCount && size_t(i) < ActionList.size(); }

// The records of the current range from a position on that define the side.
bool RangeHasSide(int side, qint32 from) {
    const WriterState& w = State();
    // Positions within the range start at 1, so position p is record RangeFirst + p - 1. With
    // RangeFirst 40, RangeCount 3 and from 2, the records 41 and 42 are looked at. The callers set
    // both range fields in the writer state beforehand.
    for (qint32 p = from; p <= w.RangeCount; ++p)
        if (ValidAction(w.RangeFirst + p - 1) && Defined(ActionList[size_t(w.RangeFirst + p - 1)], side)) return true;
    return false;
}

// A list element of the range's values of one side; none when no value
// defines that side.
void SaveADMXItemList(const QString& parent, const QString& list, int side, qint32 from) {
    // Asking first keeps an empty list element out of the file when the range defines the other
    // side alone.
    if (!RangeHasSide(side, from)) return;
    TemplateXmlOutput& out = ADMXOut();
    out.AddElement(parent, list);
    const WriterState& w = State();
    for (qint32 p = from; p <= w.RangeCount; ++p) {
        const qint32 i = w.RangeFirst + p - 1;
        // A record may define one side and not the other, so it can appear in the enabled list and
        // be absent from the disabled one, or the reverse.
        if (!ValidAction(i) || !Defined(ActionList[size_t(i)], side)) continue;
        const ActionEntry& a = ActionList[size_t(i)];
        out.AddElement(list, QStringLiteral("item"));
        // List entries carry their own key even where it equals the key of the policy.
        Key(out, a.Key);
        out.AddAttribute(QStringLiteral("valueName"), a.ValueName, true);
        out.AddElement(QStringLiteral("Item"), QStringLiteral("value"));
        AddActionNode(QStringLiteral("Value"), a, side);
    }
}

// ---- parts ----

// The part's localized record in mode 4, or null.
LocalizedPart* LanguagePart(qint32 position, qint32 column) {
    // The table is indexed by language, then by the policy's column, then by part counted from 1.
    // Each index is tested before use, so a language that lacks the column or the part gives null.
    // The pointer leads into the table itself and does not outlive a change of its size.
    if (SaveLanguageIndex < 0 || size_t(SaveLanguageIndex) >= LanguageParts.size()) return nullptr;
    auto& row = LanguageParts[size_t(SaveLanguageIndex)];
    if (column < 0 || size_t(column) >= row.size()) return nullptr;
    auto& parts = row[size_t(column)].Parts;
    if (position < 1 || size_t(position) >= parts.size()) return nullptr;
    return &parts[size_t(position)];
}

// A part of the own culture's record, with what the model keeps of the part
// (so a save of that language alone writes it too).
LocalizedPart* StoreLocal(short type, qint32 position, const QString& caption, const QString& refId) {
    // A refused store gives null, and the callers then skip their own parameters. They fill
    // Parameters in the returned record, in the slots that the mode 4 branches read back, so the
    // two sides have to agree on the numbering.
    if (!StoreLocalizedPart(type, caption, refId, false)) return nullptr;
    LocalizedPart* l = CurrentLocalizedPart();
    if (l != nullptr)
        if (const KeptPart* kept = KeptOf(type, position)) l->Kept = *kept;
    return l;
}

// The policy's own part of a kind whose refId is given (mode 4 takes the
// flags the language records do not carry from it).
// The parts of the kind are indexed by refId (the first of each) once per
// policy and save, so a presentation of any size is written in linear time.
template <class Part>
const Part* OwnPart(qint32 policy, short type, const std::vector<Part>& parts, const QString& refId) {
    // These statics exist once for each Part type the template is used with. The kind is not part
    // of what decides on a rebuild, which holds because each Part type here is asked for with a
    // single kind; a second kind for the same Part would be answered from the wrong index.
    static qint32 indexedPolicy = 0;
    static quint64 indexedSave = 0;
    static QHash<QString, qint32> byRefId;
    // The save serial is compared besides the policy because the same policy can be saved again
    // after its parts or their IDs have changed. With the policy number alone, the second save
    // would use the old index.
    if (policy != indexedPolicy || State().SaveSerial != indexedSave) {
        indexedPolicy = policy;
        indexedSave = State().SaveSerial;
        byRefId.clear();
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
            const PartIndexEntry& e = PartIndex[size_t(i)];
            if (e.PartType == type && e.Index > 0 && size_t(e.Index) < parts.size() &&
                !byRefId.contains(parts[size_t(e.Index)].RefId))
                byRefId.insert(parts[size_t(e.Index)].RefId, e.Index);
        }
    }
    // Record numbers start at 1, so 0 stands for an unknown refId and gives null. A repeated refId
    // was entered once, for its first part, which is the one returned here.
    const qint32 index = byRefId.value(refId, 0);
    return index > 0 && size_t(index) < parts.size() ? &parts[size_t(index)] : nullptr;
}

template <class Part>
Part* ModelPart(qint32 position, std::vector<Part>& parts) {
    // Gives a pointer to the record in the model and not a copy, which lets the ID made in the
    // ADMX pass stay there for the presentation pass. An unset index of 0 gives null.
    if (position < 1 || position > PartIndexCount) return nullptr;
    const qint32 index = PartIndex[size_t(position)].Index;
    return index > 0 && size_t(index) < parts.size() ? &parts[size_t(index)] : nullptr;
}

// An element ID made for a part without one, kept in the part itself.
void EnsureRefId(QString& refId, const QString& prefix) {
    MakeUniqueID(refId, prefix + State().PolicyNameStem, QString());
}

// Set by SaveParts before any part is written. The part writers receive a position and no policy,
// and use this to look up flags through OwnPart.
qint32 CurrentPolicy = 0;

// The working record of a part writer: in the one-language save the
// language's record (presentation pass only), else a copy of the part, which
// gets an element ID in the ADMX pass when it has none. False when the
// writer has nothing to do.
template <class Part, class FromLanguage>
bool WorkingRecord(qint32 position, qint32 column, std::vector<Part>& parts, const char* idPrefix, Part& work,
                   FromLanguage fromLanguage) {
    if (ADMLMode == 4) {
        // In a one-language save these parts add nothing in the ADMX pass, so the writer stops
        // here. Drop-down lists do not use this function, because their item strings are needed in
        // that pass too.
        if (State().Pass != 4) return false;
        if (const LocalizedPart* l = LanguagePart(position, column)) {
            work.RefId = l->RefId;
            work.Text = l->Caption;
            // Runs after RefId is set, because the callbacks look up the policy's own part by
            // work.RefId. Called earlier they would search with an empty ID and miss the flags.
            fromLanguage(*l);
        }
        return true;
    }
    Part* part = ModelPart(position, parts);
    if (part == nullptr) return false;
    // The ID is made in the model's part before the copy below, so the copy has it and pass 4
    // finds the same one. An id in the .admx file and the refId in the .adml file agree through
    // this.
    if (State().Pass == 3) EnsureRefId(part->RefId, QLatin1StringView(idPrefix));
    work = *part;
    return true;
}

void SaveNumeric(qint32 position, qint32 column) {
    const WriterState& w = State();
    NumericPart work;
    // The language record holds the default and the spin step but not whether the number is a long
    // one. That comes from the policy's own part, since it decides between decimalTextBox and
    // longDecimalTextBox.
    if (!WorkingRecord(position, column, NumericParts, "Policy_Numeric_Element", work, [&](const LocalizedPart& l) {
            work.Default = l.Parameters[1];
            work.Spin = LeadingInt32(l.Parameters[2]);
            if (const NumericPart* own = OwnPart(CurrentPolicy, PartNumeric, NumericParts, work.RefId))
                work.LongDecimal = own->LongDecimal;
        }))
        return;
    if (w.Pass == 3) {
        TemplateXmlOutput& out = ADMXOut();
        out.AddElement(QStringLiteral("Elements"),
                       work.LongDecimal ? QStringLiteral("longDecimal") : QStringLiteral("decimal"));
        out.AddAttribute(QStringLiteral("id"), work.RefId);
        Key(out, work.Key);
        out.AddAttribute(QStringLiteral("valueName"), work.ValueName, true);
        out.AddAttribute(QStringLiteral("required"), Flag(work.Required));
        out.AddAttribute(QStringLiteral("maxValue"), work.Max);
        out.AddAttribute(QStringLiteral("minValue"), work.Min);
        out.AddAttribute(QStringLiteral("storeAsText"), Flag(work.TxtConvert));
        out.AddAttribute(QStringLiteral("soft"), Flag(work.Soft));
        out.AddAttribute(QStringLiteral("clientExtension"), work.ClientExt);
        AdmxExtra(PartNumeric, position);
        return;
    }
    if (ADMLMode == 2) {
        if (LocalizedPart* l = StoreLocal(PartNumeric, position, work.Text, work.RefId)) {
            // Slot 1 is the default and slot 2 the spin step as text, the same slots the mode 4
            // callback above reads, where LeadingInt32 turns the step back into a number.
            l->Parameters[1] = work.Default.trimmed();
            l->Parameters[2] = NumberText(work.Spin);
        }
        return;
    }
    TemplateXmlOutput& out = ADMLOut();
    out.AddElement(QStringLiteral("Presentation"),
                   work.LongDecimal ? QStringLiteral("longDecimalTextBox") : QStringLiteral("decimalTextBox"));
    out.AddAttribute(QStringLiteral("refId"), work.RefId);
    const KeptPart* kept = AdmlKept(PartNumeric, position, position, column);
    // While the step equals the one read, the original attribute texts go out, each if it was in
    // the file. Once changed, say from 1 to 10, spinStep 10 and spin true are written. Changed to
    // 0, neither attribute is written.
    if (kept && kept->SpinKept && kept->SpinAsRead == work.Spin) {
        // The spinner as the file wrote it, while it is unchanged.
        if (kept->SpinStepRead) out.AddAttribute(QStringLiteral("spinStep"), kept->SpinStepText, true);
        if (kept->SpinRead) out.AddAttribute(QStringLiteral("spin"), kept->SpinText, true);
    } else if (work.Spin != 0) {
        out.AddAttribute(QStringLiteral("spinStep"), QString::number(work.Spin));
        out.AddAttribute(QStringLiteral("spin"), kTrue);
    }
    out.AddAttribute(QStringLiteral("defaultValue"), work.Default);
    AdmlExtra(PartNumeric, position, position, column);
    out.AddText(work.Text);
}

void SaveLabel(qint32 position, qint32 column) {
    const WriterState& w = State();
    // A text has no counterpart in the ADMX file, so the ADMX pass has nothing to write for it.
    // HasNonTextPart relies on the same fact.
    if (w.Pass != 4) return;
    QString text;
    if (ADMLMode == 4) {
        if (const LocalizedPart* l = LanguagePart(position, column)) text = l->Caption;
    } else if (const TextPart* part = ModelPart(position, TextParts)) {
        text = part->Text;
    }
    if (ADMLMode == 2) {
        // A text has no refId, so it is stored with an empty one and is known by its place among
        // the parts.
        StoreLocal(PartText, position, text, QString());
        return;
    }
    ADMLOut().AddElement(QStringLiteral("Presentation"), QStringLiteral("text"));
    AdmlExtra(PartText, position, position, column);
    ADMLOut().AddText(text);
}

void SaveTextBox(qint32 position, qint32 column) {
    const WriterState& w = State();
    EditTextPart work;
    if (!WorkingRecord(position, column, EditTextParts, "Policy_TextBox_Element_", work, [&](const LocalizedPart& l) {
            work.Default = l.Parameters[1];
            // The language record carries the label and the default, but not these three. Without
            // MultiLine a multiTextBox would be written as a textBox, with its label in the wrong
            // form.
            if (const EditTextPart* own = OwnPart(CurrentPolicy, PartEditText, EditTextParts, work.RefId)) {
                work.MultiLine = own->MultiLine;
                work.DefaultHeight = own->DefaultHeight;
                work.ShowAsDialog = own->ShowAsDialog;
            }
        }))
        return;
    if (w.Pass == 3) {
        TemplateXmlOutput& out = ADMXOut();
        out.AddElement(QStringLiteral("Elements"),
                       work.MultiLine ? QStringLiteral("multiText") : QStringLiteral("text"));
        out.AddAttribute(QStringLiteral("id"), work.RefId);
        Key(out, work.Key);
        out.AddAttribute(QStringLiteral("valueName"), work.ValueName, true);
        out.AddAttribute(QStringLiteral("expandable"), Flag(work.ExpandableText));
        out.AddAttribute(QStringLiteral("required"), Flag(work.Required));
        out.AddAttribute(QStringLiteral("maxLength"), Number(work.MaxLen));
        // Written for multiText alone; the single-line text element goes out without it.
        if (work.MultiLine) out.AddAttribute(QStringLiteral("maxStrings"), work.MaxStrings);
        out.AddAttribute(QStringLiteral("soft"), Flag(work.Soft));
        out.AddAttribute(QStringLiteral("clientExtension"), work.ClientExt);
        AdmxExtra(PartEditText, position);
        return;
    }
    if (ADMLMode == 2) {
        if (LocalizedPart* l = StoreLocal(PartEditText, position, work.Text, work.RefId))
            l->Parameters[1] = work.Default;
        return;
    }
    TemplateXmlOutput& out = ADMLOut();
    const QString control = work.MultiLine ? QStringLiteral("multiTextBox") : QStringLiteral("textBox");
    out.AddElement(QStringLiteral("Presentation"), control);
    out.AddAttribute(QStringLiteral("refId"), work.RefId);
    if (work.MultiLine) {
        out.AddAttribute(QStringLiteral("showAsDialog"), Flag(work.ShowAsDialog));
        out.AddAttribute(QStringLiteral("defaultHeight"), work.DefaultHeight);
    }
    AdmlExtra(PartEditText, position, position, column);
    // A language file keeps a text box's label even when empty: the schema
    // asks for one.
    if (!work.Text.isEmpty() || (ADMLMode == 4 && !work.MultiLine)) {
        // The label of a multiTextBox is the text of the control itself, while a textBox holds it
        // in a label child.
        if (work.MultiLine) {
            out.AddText(work.Text);
        } else {
            out.AddElement(control, QStringLiteral("label"));
            out.AddText(work.Text);
        }
    }
    if (!work.Default.isEmpty()) {
        out.AddElement(control, QStringLiteral("defaultValue"));
        out.AddText(work.Default);
    }
}

void SaveCheckBox(qint32 position, qint32 column) {
    WriterState& w = State();
    CheckBoxPart work;
    if (!WorkingRecord(position, column, CheckBoxParts, "Policy_CheckBox_Element_", work, [&](const LocalizedPart& l) {
            // The comparison ignores case, so a stored True or TRUE both count as checked. Other
            // texts, an empty one included, mean unchecked.
            work.DefChecked = l.Parameters[1].toUpper() == QStringLiteral("TRUE");
        }))
        return;
    if (w.Pass == 3) {
        TemplateXmlOutput& out = ADMXOut();
        out.AddElement(QStringLiteral("Elements"), QStringLiteral("boolean"));
        out.AddAttribute(QStringLiteral("id"), work.RefId);
        out.AddAttribute(QStringLiteral("clientExtension"), work.ClientExt);
        // A box without a usable action still gets its boolean element, with an empty valueName
        // and no key or values. Returning here keeps the access to ActionList below within bounds.
        if (!ValidAction(work.FirstAction) || work.NumActions < 1) {
            out.AddAttribute(QStringLiteral("valueName"), QString(), true);
            AdmxExtra(PartCheckBox, position);
            return;
        }
        // The key and value name of a check box come from its first action and not from the part.
        // That action is the box's own value; the ones after it are list entries.
        const ActionEntry& a = ActionList[size_t(work.FirstAction)];
        Key(out, a.Key);
        out.AddAttribute(QStringLiteral("valueName"), a.ValueName, true);
        AdmxExtra(PartCheckBox, position);
        // A box read from a file writes the values it gave, no default for
        // one it left out; one made here writes both.
        std::array<bool, 2> sides{true, true};
        // Without the own-value mark both sides count as given. With the mark and the first side
        // alone, sides becomes true and false, so falseValue is written just when it differs from
        // the numeric 0 that WritesOwnSide treats as the default.
        if (const quint8 marks = KeptSidesOf(KeptCheckBoxSides, PartIndex[size_t(position)].Index);
            marks & KeptOwnValue)
            sides = {(marks & KeptFirstSide) != 0, (marks & KeptSecondSide) != 0};
        if (Defined(a, 0) && WritesOwnSide(a, 0, sides[0])) {
            out.AddElement(QStringLiteral("boolean"), QStringLiteral("trueValue"));
            AddActionNode(QStringLiteral("truevalue"), a, 0);
        }
        if (Defined(a, 1) && WritesOwnSide(a, 1, sides[1])) {
            out.AddElement(QStringLiteral("boolean"), QStringLiteral("falseValue"));
            AddActionNode(QStringLiteral("falsevalue"), a, 1);
        }
        if (work.NumActions > 1) {
            // The lists start at position 2, after the box's own value: with FirstAction 10 and
            // NumActions 3 they hold the actions 11 and 12. This overwrites the range of the
            // policy in the shared writer state, so the policy's lists have to be written before
            // its parts.
            w.RangeCount = work.NumActions;
            w.RangeFirst = work.FirstAction;
            SaveADMXItemList(QStringLiteral("boolean"), QStringLiteral("trueList"), 0, 2);
            SaveADMXItemList(QStringLiteral("boolean"), QStringLiteral("falseList"), 1, 2);
        }
        return;
    }
    if (ADMLMode == 2) {
        if (LocalizedPart* l = StoreLocal(PartCheckBox, position, work.Text, work.RefId))
            l->Parameters[1] = BoolText(work.DefChecked);
        return;
    }
    TemplateXmlOutput& out = ADMLOut();
    out.AddElement(QStringLiteral("Presentation"), QStringLiteral("checkBox"));
    out.AddAttribute(QStringLiteral("refId"), work.RefId);
    out.AddAttribute(QStringLiteral("defaultChecked"), Flag(work.DefChecked));
    AdmlExtra(PartCheckBox, position, position, column);
    out.AddText(work.Text);
}

void SaveComboBox(qint32 position, qint32 column) {
    const WriterState& w = State();
    ComboBoxPart work;
    if (!WorkingRecord(position, column, ComboBoxParts, "Policy_Combo_Element_", work, [&](const LocalizedPart& l) {
            work.NoSort = l.Parameters[2].toUpper() == QStringLiteral("TRUE");
            work.Default = l.Parameters[1];
            // In a one-language save the suggestions are the language's own, while elsewhere they
            // come with the copy of the model's part.
            work.Suggestions = l.Suggestions;
        }))
        return;
    if (w.Pass == 3) {
        TemplateXmlOutput& out = ADMXOut();
        // A combo box is a plain text element in the ADMX file, like a single-line text box. The
        // comboBox control in the presentation is what sets the two apart.
        out.AddElement(QStringLiteral("Elements"), QStringLiteral("text"));
        out.AddAttribute(QStringLiteral("id"), work.RefId);
        Key(out, work.Key);
        out.AddAttribute(QStringLiteral("valueName"), work.ValueName, true);
        out.AddAttribute(QStringLiteral("required"), Flag(work.Required));
        out.AddAttribute(QStringLiteral("expandable"), Flag(work.ExpandableText));
        out.AddAttribute(QStringLiteral("maxLength"), Number(work.MaxLen));
        out.AddAttribute(QStringLiteral("soft"), Flag(work.Soft));
        out.AddAttribute(QStringLiteral("clientExtension"), work.ClientExt);
        AdmxExtra(PartComboBox, position);
        return;
    }
    if (ADMLMode == 2) {
        if (LocalizedPart* l = StoreLocal(PartComboBox, position, work.Text, work.RefId)) {
            l->Parameters[1] = work.Default;
            l->Parameters[2] = BoolText(work.NoSort);
            l->Suggestions = work.Suggestions;
        }
        return;
    }
    TemplateXmlOutput& out = ADMLOut();
    out.AddElement(QStringLiteral("Presentation"), QStringLiteral("comboBox"));
    out.AddAttribute(QStringLiteral("refId"), work.RefId);
    out.AddAttribute(QStringLiteral("noSort"), Flag(work.NoSort));
    AdmlExtra(PartComboBox, position, position, column);
    out.AddElement(QStringLiteral("comboBox"), QStringLiteral("label"));
    out.AddText(work.Text);
    if (!work.Default.isEmpty()) {
        out.AddElement(QStringLiteral("combobox"), QStringLiteral("default"));
        out.AddText(work.Default);
    }
    // Slot 0 of the list is not a suggestion, so the loop starts at 1. A list of size 0 or 1 adds
    // none.
    for (qsizetype s = 1; s < work.Suggestions.size(); ++s) {
        out.AddElement(QStringLiteral("comboBox"), QStringLiteral("suggestion"));
        out.AddText(work.Suggestions[s]);
    }
}

void SaveListBox(qint32 position, qint32 column) {
    const WriterState& w = State();
    ListBoxPart work;
    // The callback is empty because WorkingRecord already takes the refId and the label, and a
    // listBox control here needs nothing more from the language.
    if (!WorkingRecord(position, column, ListBoxParts, "Policy_ListBox_Element_", work, [&](const LocalizedPart& l) {}))
        return;
    if (w.Pass == 3) {
        TemplateXmlOutput& out = ADMXOut();
        out.AddElement(QStringLiteral("Elements"), QStringLiteral("list"));
        out.AddAttribute(QStringLiteral("id"), work.RefId);
        Key(out, work.Key);
        // An empty valuePrefix read from a file names the values 1, 2, 3...:
        // it is written back as read.
        out.AddAttribute(QStringLiteral("valuePrefix"), work.ValuePrefix, work.ValuePrefixSet);
        out.AddAttribute(QStringLiteral("expandable"), Flag(work.Expandable));
        out.AddAttribute(QStringLiteral("explicitValue"), Flag(work.ExplicitValue));
        out.AddAttribute(QStringLiteral("additive"), Flag(work.Additive));
        out.AddAttribute(QStringLiteral("noSort"), Flag(work.NoSort));
        out.AddAttribute(QStringLiteral("clientExtension"), work.ClientExt);
        AdmxExtra(PartListBox, position);
        return;
    }
    if (ADMLMode == 2) {
        StoreLocal(PartListBox, position, work.Text, work.RefId);
        return;
    }
    ADMLOut().AddElement(QStringLiteral("Presentation"), QStringLiteral("listBox"));
    ADMLOut().AddAttribute(QStringLiteral("refId"), work.RefId);
    AdmlExtra(PartListBox, position, position, column);
    ADMLOut().AddText(work.Text);
}

// An item value of a drop-down list: a multi-string keeps its value in the
// attribute, unlike a policy's value.
bool ItemValue(const QString& parent, const DropListItem& item) {
    return ValueKindElement(parent, item.ValueType, item.Value, true);
}

// Takes two places: position finds the model's list through PartIndex, and localized the
// language's record, which is used in mode 4 alone. The model's list is needed in that mode as
// well, because its item strings are written during the ADMX pass.
void SaveDropList(qint32 position, qint32 localized, qint32 column) {
    WriterState& w = State();
    DropDownListPart* part = ModelPart(position, DropDownListParts);
    if (part == nullptr) return;
    // Slot 0 of KeyList and of ItemNames is unused, so a size below 2 means there is none. Such a
    // list is reported and left out, and the access to KeyList[1] below depends on this test.
    if (part->KeyList.size() < 2) {
        Report(QStringLiteral("Error saving DropList '") + part->Text + QStringLiteral("' :No key defined"));
        return;
    }
    if (part->ItemNames.size() < 2) {
        Report(QStringLiteral("Error saving DropList '") + part->Text + QStringLiteral("' :No Selections defined"));
        return;
    }
    if (w.Pass == 3) {
        // No ID is made in mode 4, because SaveParts matches this list to the language's record by
        // equal refIds. A new ID given in pass 3 would break that match in pass 4.
        if (ADMLMode != 4) EnsureRefId(part->RefId, QStringLiteral("Policy_DropList_Element_"));
        TemplateXmlOutput& out = ADMXOut();
        out.AddElement(QStringLiteral("Elements"), QStringLiteral("enum"));
        out.AddAttribute(QStringLiteral("id"), part->RefId);
        // The first key belongs to the enum element itself, and its values become the value of
        // each item. Further keys appear in the valueList of the items.
        out.AddAttribute(QStringLiteral("valueName"), part->KeyList[1].ValueName, true);
        Key(out, part->KeyList[1].Key);
        out.AddAttribute(QStringLiteral("required"), Flag(part->Required));
        out.AddAttribute(QStringLiteral("clientExtension"), part->ClientExt);
        AdmxExtra(PartDropDownList, position);
        for (size_t i = 1; i < part->ItemNames.size(); ++i) {
            out.AddElement(QStringLiteral("Enum"), QStringLiteral("item"));
            const qint32 name = part->ItemNames[i];
            // The ID has to exist before StringRef builds the reference to it in displayName. A
            // string that has one keeps it.
            if (ValidString(name) && StringTable[size_t(name)].ID.isEmpty())
                AssignStringID(name, QStringLiteral("Policy_DropList_Select_") + w.PolicyNameStem);
            // A name the language file lacked is written back as read.
            out.AddAttribute(QStringLiteral("displayName"),
                             ValidString(name)
                                 ? StringRef(name)
                                 : KeptNameRef(KeptRefItem, PartIndex[size_t(position)].Index, qint32(i)));
            // This also runs in a one-language save, where the strings of the items are what the
            // ADMX pass has to deliver.
            WriteADMLString(name, QStringLiteral("DropList_"));
            // Items is indexed by key first and by item second, both from 1. Rows may be shorter
            // than the list of names, and a missing cell gives null and is treated like an
            // undefined value.
            auto cell = [&](size_t k) -> const DropListItem* {
                return k < part->Items.size() && i < part->Items[k].size() ? &part->Items[k][i] : nullptr;
            };
            if (const DropListItem* first = cell(1); first && first->ValueType != TypeUndefined) {
                out.AddElement(QStringLiteral("Item"), QStringLiteral("value"));
                ItemValue(QStringLiteral("Value"), *first);
            }
            bool listOpened = false;
            for (size_t k = 2; k < part->KeyList.size(); ++k) {
                const DropListItem* c = cell(k);
                if (c == nullptr || c->ValueType == TypeUndefined) continue;
                // The valueList is opened at the first defined value of a further key. With three
                // keys of which the third alone has a value for this item, the list holds one
                // entry; with none defined there is no valueList.
                if (!listOpened) {
                    out.AddElement(QStringLiteral("item"), QStringLiteral("valueList"));
                    listOpened = true;
                }
                out.AddElement(QStringLiteral("valueList"), QStringLiteral("item"));
                Key(out, part->KeyList[k].Key);
                out.AddAttribute(QStringLiteral("valueName"), part->KeyList[k].ValueName, true);
                // Two elements named item are open here, the enum's item and the entry in its
                // valueList. The 2 selects the inner one, so the value does not land in the outer
                // item.
                out.AddElement(QStringLiteral("item"), QStringLiteral("value"), 2);
                ItemValue(QStringLiteral("value"), *c);
            }
        }
        return;
    }
    qint32 defaultItem = part->Default;
    bool noSort = part->NoSort;
    QString refId = part->RefId, text = part->Text;
    if (ADMLMode == 4) {
        const LocalizedPart* l = LanguagePart(localized, column);
        // Without a record in this language no control is written, and the list does not fall back
        // to the model's label and default.
        if (l == nullptr) return;
        refId = l->RefId;
        defaultItem = LeadingInt32(l->Parameters[1]);
        noSort = l->Parameters[2].toUpper() == QStringLiteral("TRUE");
        text = l->Caption;
    }
    if (ADMLMode == 2) {
        if (LocalizedPart* l = StoreLocal(PartDropDownList, position, text, refId)) {
            l->Parameters[1] = NumberText(defaultItem);
            l->Parameters[2] = BoolText(noSort);
            // The column also notes which drop-down list it belongs to, as the number within
            // DropDownListParts and not as the place in PartIndex.
            if (size_t(LocalizedLanguageIndex) < LanguageParts.size() &&
                size_t(LocalizedColumnIndex) < LanguageParts[size_t(LocalizedLanguageIndex)].size())
                LanguageParts[size_t(LocalizedLanguageIndex)][size_t(LocalizedColumnIndex)].DropListPart =
                    PartIndex[size_t(position)].Index;
        }
        return;
    }
    TemplateXmlOutput& out = ADMLOut();
    out.AddElement(QStringLiteral("Presentation"), QStringLiteral("dropdownList"));
    out.AddAttribute(QStringLiteral("refId"), refId);
    out.AddAttribute(QStringLiteral("noSort"), Flag(noSort));
    // The model counts items from 1 and the file from 0, so item 3 is written as 2. A default of 0
    // means none is chosen and leaves the attribute out; writing it as the first item would change
    // the presentation.
    if (defaultItem > 0) out.AddAttribute(QStringLiteral("defaultItem"), QString::number(defaultItem - 1));
    AdmlExtra(PartDropDownList, position, localized, column);
    out.AddText(text);
}

// Drop-down lists do not come this way, since they need a second position; SaveParts sends them to
// SaveDropList directly. One arriving here would be reported as unexpected.
void SavePart(short type, qint32 position, qint32 column) {
    switch (type) {
        case PartEditText: SaveTextBox(position, column); break;
        case PartCheckBox: SaveCheckBox(position, column); break;
        case PartText: SaveLabel(position, column); break;
        case PartListBox: SaveListBox(position, column); break;
        case PartComboBox: SaveComboBox(position, column); break;
        case PartNumeric: SaveNumeric(position, column); break;
        default: Report(QStringLiteral("Unexpected Part Type:- ") + QString::number(type)); break;
    }
}

void SaveParts(qint32 policy) {
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    // Has to be set before the first part is written, as the lookups through OwnPart use it.
    CurrentPolicy = policy;
    if (ADMLMode != 4) {
        // The parts of a policy lie side by side in PartIndex: with FirstPart 20 and NumParts 3
        // they are 20, 21 and 22. A FirstPart of 0 means there are none, and the last test stops
        // at the end of the index.
        for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i) {
            const short type = PartIndex[size_t(i)].PartType;
            if (type == PartDropDownList)
                SaveDropList(i, 0, 0);
            else
                SavePart(type, i, 0);
        }
        return;
    }
    // One language: its records give the parts and their order; a drop-down
    // list is found among the policy's own parts by its refId.
    const qint32 column = p.LanguageColumn;
    if (SaveLanguageIndex < 0 || size_t(SaveLanguageIndex) >= LanguageParts.size()) return;
    const auto& row = LanguageParts[size_t(SaveLanguageIndex)];
    // Columns start at 1, so 0 means the policy has no column. Then, or when the column lies
    // outside this language's row, no parts are written.
    if (column < 1 || size_t(column) >= row.size()) return;
    // Slot 0 is unused and not counted. An empty vector gives -1, and the loop does not run.
    const qint32 count = qint32(row[size_t(column)].Parts.size()) - 1;
    for (qint32 i = 1; i <= count; ++i) {
        const LocalizedPart& l = row[size_t(column)].Parts[size_t(i)];
        if (l.PartType != PartDropDownList) {
            // In the ADMX pass of a one-language save this adds nothing, since the other part
            // writers return at once. Drop-down lists are the parts that do work in both passes.
            SavePart(l.PartType, i, column);
            continue;
        }
        // The first of the policy's lists with this refId is used. A record whose refId matches
        // none of them is passed over without a report.
        for (qint32 k = p.FirstPart; p.FirstPart > 0 && k < p.FirstPart + p.NumParts && k <= PartIndexCount; ++k) {
            const PartIndexEntry& e = PartIndex[size_t(k)];
            if (e.PartType == PartDropDownList && e.Index > 0 && size_t(e.Index) < DropDownListParts.size() &&
                DropDownListParts[size_t(e.Index)].RefId == l.RefId) {
                SaveDropList(k, i, column);
                break;
            }
        }
    }
}

// A policy whose parts are texts alone gets no elements element for them, because SaveLabel writes
// nothing in the ADMX pass and the element would be empty.
bool HasNonTextPart(const PolicyEntry& p) {
    for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i)
        if (PartIndex[size_t(i)].PartType != PartText) return true;
    return false;
}

// ---- the policy's passes ----

void PolicyPass1(PolicyEntry& p) {
    // Only a policy made here gets a definition of its own; one read from a
    // file keeps the reference it was read with, or none.
    if (p.SupportedOn.Kind == 0 && p.SupportedOnRef.isEmpty() && p.Name.isEmpty()) {
        // The empty name is what marks a policy as made here. PolicyPass3 gives it a name, so this
        // pass has to come first; afterwards the policy would look like one read from a file.
        p.SupportedOn.SupportedOnIndex = AddSupportedOnDefinition(QStringLiteral("Undefined"), p.OwnerFile);
        p.SupportedOn.Kind = 1;
    }
    // Kind 1 means that SupportedOnIndex points to a definition. For other kinds there is nothing
    // to write in this pass.
    if (p.SupportedOn.Kind != 1) return;
    SaveSupportedOnDefinition(p.SupportedOn.SupportedOnIndex);
}

QString SupportedOnReference(const PolicyEntry& p) {
    const qint32 d = p.SupportedOn.SupportedOnIndex;
    if (p.SupportedOn.Kind == 1 && d > 0 && size_t(d) < SupportedArray.size() &&
        !SupportedArray[size_t(d)].Name.isEmpty() && SupportedArray[size_t(d)].OwnerFile != 0)
        return GetUsingPrefix(SaveFileIndex, SupportedArray[size_t(d)].OwnerFile) + SupportedArray[size_t(d)].Name;
    // Reached when the policy points to no usable definition, one without a name or without an
    // owning file included. The result is the reference as read, possibly empty, and the caller
    // then leaves the element out.
    return p.SupportedOnRef;
}

void PolicyPass3(qint32 policy) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    // Has its own mark apart from AdmlWritten, so that writing the policy here does not keep
    // PolicyPass4 from writing its presentation.
    if (p.AdmxWritten) return;
    p.AdmxWritten = true;
    NoteMarked(MarkedPolicies, policy);
    WriterState& w = State();
    TemplateXmlOutput& out = ADMXOut();
    if (!w.PoliciesOpened) {
        out.AddElement(kRoot, QStringLiteral("policies"));
        out.AddComment(QStringLiteral("Storage for Policy Definitions"));
        w.PoliciesOpened = true;
    }
    out.AddElement(QStringLiteral("policies"), QStringLiteral("policy"));
    if (ADMLMode != 4) MakeUniqueID(p.Name, QStringLiteral("Policy"), Text(p.DisplayName));
    // The stem has to be set before the parts are written, because IDs made for elements and for
    // the strings of drop-down items contain it. It is taken after the name is settled, so a new
    // policy does not yield an empty stem.
    w.PolicyNameStem = PolicyNameStem(p.Name);
    out.AddAttribute(QStringLiteral("name"), p.Name);
    // SplitOriginal alone does not give Both: the policy must not be the split copy, and the class
    // being written must not be 1, as that is tested first and gives User. A split copy outside
    // class 1 becomes Machine.
    const bool both = p.SplitOriginal != 0 && !p.IsSplitCopy;
    out.AddAttribute(QStringLiteral("class"), w.Class == 1 ? QStringLiteral("User")
                                              : both       ? QStringLiteral("Both")
                                                           : QStringLiteral("Machine"));
    if (ValidString(p.DisplayName)) {
        // The ID is assigned first because the next statement reads it straight from the string
        // table.
        AssignStringID(p.DisplayName, QStringLiteral("Policy_"));
        out.AddAttribute(QStringLiteral("displayName"),
                         QStringLiteral("$(string.") + StringTable[size_t(p.DisplayName)].ID + QLatin1Char(')'));
        WriteADMLString(p.DisplayName, QStringLiteral("Policy_"));
    } else {
        out.AddAttribute(QStringLiteral("displayName"), p.DisplayNameRef);  // unresolved, as read
    }
    if (ValidString(p.Explain)) {
        // No separate AssignStringID comes before this one, so the string is written ahead of the
        // reference that StringRef builds. Keep the two in this order.
        WriteADMLString(p.Explain, QStringLiteral("Explain_"));
        out.AddAttribute(QStringLiteral("explainText"), StringRef(p.Explain));
    } else {
        out.AddAttribute(QStringLiteral("explainText"), p.ExplainRef);
    }
    out.AddAttribute(QStringLiteral("clientExtension"), p.ClientExt);
    Key(out, p.Key);
    const ActionEntry* own = nullptr;
    // The sides of the own value the file gave; a policy made here writes both.
    std::array<bool, 2> ownSides{true, true};
    // The values after the own one are list entries.
    const qint32 listsFrom = 2;
    // Decides whether the first value is the policy's own. With the kept mark and the policy's
    // key, the first of 3 values is its own and values 2 and 3 go to the lists. Without the mark,
    // a single value qualifies if both sides are defined at the policy's key. Otherwise own stays
    // null and the whole range is written as lists.
    const KeptPolicy* kept = FindKept(KeptPolicies, policy);
    const quint8 sides = KeptSidesOf(KeptPolicySides, policy);
    if ((sides & KeptOwnValue) && p.NumValues >= 1 && ValidAction(p.FirstValue) &&
        ActionList[size_t(p.FirstValue)].Key == p.Key) {
        // Read with its own value: that stays the policy's, its list entries
        // after it stay entries.
        own = &ActionList[size_t(p.FirstValue)];
        ownSides = {(sides & KeptFirstSide) != 0, (sides & KeptSecondSide) != 0};
    } else if (p.NumValues == 1 && ValidAction(p.FirstValue)) {
        const ActionEntry& a = ActionList[size_t(p.FirstValue)];
        // The short form holds one value at the policy's key with both sides.
        if (Defined(a, 0) && Defined(a, 1) && a.Key == p.Key) own = &a;
    }
    if (own) out.AddAttribute(QStringLiteral("valueName"), own->ValueName, true);
    const QString presentation = PresentationId(policy);
    // The ID serves as a test here: a policy with neither parts nor a reference has none and gets
    // no attribute. A reference that was read goes out in its original form and not rebuilt from
    // the ID.
    if (!presentation.isEmpty())
        out.AddAttribute(QStringLiteral("presentation"),
                         p.PresentationRef.isEmpty()
                             ? QStringLiteral("$(presentation.") + presentation + QLatin1Char(')')
                             : p.PresentationRef);
    if (kept) WriteKeptAnnotations(out, QStringLiteral("policy"), kept->Annotations);
    // The parent is the category in the writer state and not a field of the policy. An index
    // beyond the table writes no parentCategory; the reference as read is used for index 0 alone.
    const qint32 parent = w.CategoryIndex;
    if (parent > 0 && size_t(parent) < Categories.size()) {
        out.AddElement(QStringLiteral("policy"), QStringLiteral("parentCategory"));
        out.AddAttribute(QStringLiteral("ref"), GetUsingPrefix(SaveFileIndex, Categories[size_t(parent)].OwnerFile) +
                                                    Categories[size_t(parent)].Name);
    } else if (const QString asRead = PolicyParentRefs.value(policy); parent == 0 && !asRead.isEmpty()) {
        // A parent no loaded file defines: the reference as read.
        out.AddElement(QStringLiteral("policy"), QStringLiteral("parentCategory"));
        out.AddAttribute(QStringLiteral("ref"), asRead);
    }
    if (kept) {
        TextElements(out, QStringLiteral("policy"), QStringLiteral("seeAlso"), kept->SeeAlso);
        // Whether the element was read decides, and not whether its text is empty, so an empty
        // keywords element stays in the file.
        if (kept->KeywordsRead) {
            out.AddElement(QStringLiteral("policy"), QStringLiteral("keywords"));
            out.AddText(kept->Keywords);
        }
    }
    const QString supported = SupportedOnReference(p);
    // The ADMX schema fixes the order of a policy's children, from parentCategory over supportedOn
    // and the values to elements. Keep the order of these blocks when adding another.
    if (!supported.isEmpty()) {
        out.AddElement(QStringLiteral("policy"), QStringLiteral("supportedOn"));
        out.AddAttribute(QStringLiteral("ref"), supported);
    }
    if (p.NumValues > 0) {
        // SaveADMXItemList takes its records from these two fields. The lists have to be finished
        // before SaveParts below, since a check box with several actions puts its own range here.
        w.RangeCount = p.NumValues;
        w.RangeFirst = p.FirstValue;
        if (own) {
            if (WritesOwnSide(*own, 0, ownSides[0])) {
                out.AddElement(QStringLiteral("policy"), QStringLiteral("enabledValue"));
                AddActionNode(QStringLiteral("enabledValue"), *own, 0);
            }
            if (WritesOwnSide(*own, 1, ownSides[1])) {
                out.AddElement(QStringLiteral("policy"), QStringLiteral("disabledValue"));
                AddActionNode(QStringLiteral("disabledValue"), *own, 1);
            }
            if (listsFrom <= p.NumValues) {
                SaveADMXItemList(QStringLiteral("policy"), QStringLiteral("enabledList"), 0, listsFrom);
                SaveADMXItemList(QStringLiteral("policy"), QStringLiteral("disabledList"), 1, listsFrom);
            }
        } else {
            // Without an own value the lists start at position 1, so the first value becomes an
            // entry like the rest.
            SaveADMXItemList(QStringLiteral("policy"), QStringLiteral("enabledList"), 0, 1);
            SaveADMXItemList(QStringLiteral("policy"), QStringLiteral("disabledList"), 1, 1);
        }
    }
    // Kept elements call for an elements element even when the policy has no parts or texts alone.
    const bool keptElements = kept && !kept->UnheldElements.empty();
    if ((p.NumParts >= 1 && HasNonTextPart(p)) || keptElements) {
        out.AddElement(QStringLiteral("policy"), QStringLiteral("elements"));
        SaveParts(policy);
        // Elements the language file had no part for, as read, after the parts.
        if (keptElements)
            for (const KeptElement& e : kept->UnheldElements) WriteKeptElement(out, QStringLiteral("elements"), e);
    } else if (ADMLMode == 4) {
        SaveParts(policy);  // a drop-down list's item strings, in any case
    }
}

void PolicyPass4(qint32 policy) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    if (p.AdmlWritten) return;
    p.AdmlWritten = true;
    NoteMarked(MarkedPolicies, policy);
    WriterState& w = State();
    if (ADMLMode == 2) {
        if (p.NumParts == 0) return;
        // The column has to exist before SaveParts stores records for it. A policy without parts
        // has returned by now and gets no column.
        AddPolicyLanguageColumn(policy);
        LocalizedPolicyIndex = policy;
        SaveParts(policy);
        return;
    }
    const QString id = PresentationId(policy);
    // Several policies may refer to one presentation. The first to get here writes it and the
    // others add nothing, with IDs compared regardless of case.
    if (id.isEmpty() || w.PresentationIds.contains(id.toUpper())) return;
    // A reference the language file held no presentation for adds none.
    if (const KeptPolicy* kept = FindKept(KeptPolicies, policy); kept && kept->PresentationUnheld && p.NumParts == 0)
        return;
    // Entered after the return above and not before it. A policy without parts whose presentation
    // was not held therefore does not block a later policy that has the same ID and can write it.
    w.PresentationIds.insert(id.toUpper());
    TemplateXmlOutput& out = ADMLOut();
    if (!w.ResourcesOpened) {
        out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("resources"));
        w.ResourcesOpened = true;
    }
    // The table is opened together with its first presentation and reused for the following ones;
    // resources above works the same way.
    if (!w.PresentationTableOpened) {
        out.AddElement(QStringLiteral("resources"), QStringLiteral("presentationTable"));
        out.AddComment(QStringLiteral("Storage for Presentation Definitions"));
        w.PresentationTableOpened = true;
    }
    out.AddElement(QStringLiteral("presentationTable"), QStringLiteral("presentation"));
    out.AddAttribute(QStringLiteral("id"), id);
    SaveParts(policy);
}

}  // namespace

// The ID serves both files: PolicyPass3 builds or confirms the attribute with it, and PolicyPass4
// names the presentation. An empty result means the policy has none.
QString PresentationId(qint32 policy) {
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    if (!p.PresentationRef.isEmpty()) {
        // For $(presentation.Foo) the opening has 15 characters and the whole 19, so 3 characters
        // from position 15 remain: Foo. A reference of another form is returned whole, without the
        // spaces around it.
        QString id = p.PresentationRef.trimmed();
        const QString open = QStringLiteral("$(presentation.");
        if (id.startsWith(open, Qt::CaseInsensitive) && id.endsWith(QLatin1Char(')')))
            id = id.mid(open.size(), id.size() - open.size() - 1);
        return id;
    }
    // Without a reference the policy's name is the ID. PolicyPass3 may still be the one to make
    // that name, so it has to run before the presentation is written.
    return p.NumParts > 0 ? p.Name : QString();
}

void SaveSupportedOnDefinition(qint32 d) {
    if (d < 1 || size_t(d) >= SupportedArray.size()) return;
    SupportedOnDefinition& def = SupportedArray[size_t(d)];
    // A definition of another file is not copied into this one; policies refer to it through its
    // prefix. The written mark lets several policies share a definition that goes out once.
    if (def.OwnerFile != SaveFileIndex || def.Written) return;
    WriterState& w = State();
    TemplateXmlOutput& out = ADMXOut();
    OpenSupportedOn();
    if (!w.DefinitionsOpened) {
        out.AddElement(QStringLiteral("supportedOn"), QStringLiteral("definitions"));
        w.DefinitionsOpened = true;
    }
    out.AddElement(QStringLiteral("definitions"), QStringLiteral("definition"));
    // The name is settled before the policies are written, since SupportedOnReference gives a
    // reference to a definition only if it has one.
    MakeUniqueID(def.Name, QStringLiteral("SupportedOn"), QString());
    w.Item = QStringLiteral("SupportedOn definition '") + def.Name + QLatin1Char('\'');
    WriteADMLString(def.DisplayName, QStringLiteral("SupportedOn"));
    out.AddAttribute(QStringLiteral("name"), def.Name);
    out.AddAttribute(QStringLiteral("displayName"),
                     ValidString(def.DisplayName) ? StringRef(def.DisplayName) : KeptNameRef(KeptRefDefinition, d));
    def.Written = true;
    NoteMarked(MarkedDefinitions, d);
    // Puts the blocks of one kind into a single and or or element: two blocks with one range each
    // give one element with two ranges. The element is opened at the first entry, so blocks
    // without ranges or with empty references alone leave no empty element.
    auto blocks = [&out](const std::vector<SupportedOnBlock>& list, const QString& element) {
        bool opened = false;
        auto open = [&]() {
            if (!opened) out.AddElement(QStringLiteral("definition"), element);
            opened = true;
        };
        // Slot 0 of the blocks, ranges and references is unused, so the three loops start at 1.
        for (size_t b = 1; b < list.size(); ++b) {
            for (size_t r = 1; r < list[b].Ranges.size(); ++r) {
                open();
                out.AddElement(element, QStringLiteral("range"));
                out.AddAttribute(QStringLiteral("ref"), list[b].Ranges[r].Ref);
                out.AddAttribute(QStringLiteral("maxVersionIndex"), list[b].Ranges[r].MaxVersionIndex);
                out.AddAttribute(QStringLiteral("minVersionIndex"), list[b].Ranges[r].MinVersionIndex);
            }
            for (qsizetype r = 1; r < list[b].References.size(); ++r) {
                if (list[b].References[r].isEmpty()) continue;
                open();
                out.AddElement(element, QStringLiteral("reference"));
                out.AddAttribute(QStringLiteral("ref"), list[b].References[r]);
            }
        }
    };
    blocks(def.AndBlocks, QStringLiteral("and"));
    blocks(def.OrBlocks, QStringLiteral("or"));
}

void SaveProducts() {
    // A file unloaded and loaded again holds its products twice: the last
    // read of each name is the one written.
    std::vector<size_t> chosen;
    QSet<QString> names;
    // Tests before it decrements: with a size of 4 it visits 3, 2 and 1 and leaves out the unused
    // slot 0. An empty table ends the loop at once. Going backwards meets the latest product of a
    // name first.
    for (size_t i = SupportedOnProduct.size(); i-- > 1;) {
        const SupportedOnProductEntry& p = SupportedOnProduct[i];
        if (p.OwnerFile != SaveFileIndex) continue;
        // Products without a name cannot be compared, so they are all kept. Names are compared
        // regardless of case.
        if (!p.Name.isEmpty() && names.contains(p.Name.toUpper())) continue;
        names.insert(p.Name.toUpper());
        chosen.push_back(i);
    }
    WriterState& w = State();
    TemplateXmlOutput& out = ADMXOut();
    // The numbers were collected from last to first; going through them in reverse restores the
    // order of the table.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        SupportedOnProductEntry& p = SupportedOnProduct[*it];
        w.Item = QStringLiteral("Product '") + p.Name + QLatin1Char('\'');
        OpenSupportedOn();
        if (!w.ProductsOpened) {
            out.AddElement(QStringLiteral("supportedOn"), QStringLiteral("products"));
            w.ProductsOpened = true;
        }
        out.AddElement(QStringLiteral("products"), QStringLiteral("product"));
        WriteADMLString(p.DisplayName, QStringLiteral("Product"));
        const qint32 product = qint32(*it);
        // A name the language file lacked is written back as read.
        auto displayName = [product](qint32 name, qint32 major, qint32 minor) {
            // The two version numbers tell KeptNameRef which level is meant: 0 and 0 for the
            // product, a major with 0 for a major version, and both for a minor one.
            return ValidString(name) ? StringRef(name) : KeptNameRef(KeptRefProduct, product, major, minor);
        };
        out.AddAttribute(QStringLiteral("name"), p.Name);
        out.AddAttribute(QStringLiteral("displayName"), displayName(p.DisplayName, 0, 0));
        for (size_t m = 1; m < p.Majors.size(); ++m) {
            SupportedOnMajor& major = p.Majors[m];
            out.AddElement(QStringLiteral("product"), QStringLiteral("majorVersion"));
            WriteADMLString(major.DisplayName, QStringLiteral("majorVersion"));
            out.AddAttribute(QStringLiteral("name"), major.Name);
            out.AddAttribute(QStringLiteral("displayName"), displayName(major.DisplayName, qint32(m), 0));
            out.AddAttribute(QStringLiteral("versionIndex"), QString::number(major.VersionIndex));
            for (size_t n = 1; n < major.Minors.size(); ++n) {
                SupportedOnMinor& minor = major.Minors[n];
                out.AddElement(QStringLiteral("majorVersion"), QStringLiteral("minorVersion"));
                WriteADMLString(minor.DisplayName, QStringLiteral("majorVersion"));
                out.AddAttribute(QStringLiteral("name"), minor.Name);
                out.AddAttribute(QStringLiteral("displayName"), displayName(minor.DisplayName, qint32(m), qint32(n)));
                out.AddAttribute(QStringLiteral("versionIndex"), QString::number(minor.VersionIndex));
            }
        }
    }
}

void SaveADMXCategory(qint32 c) {
    // A foreign category is passed over, but during a referencing file's
    // walk the written file's categories above it are still reached.
    while (c > 0 && size_t(c) < Categories.size()) {
        CategoryEntry& cat = Categories[size_t(c)];
        if (cat.Written) return;
        if (cat.OwnerFile == SaveFileIndex) break;
        // Example: a foreign category A lies under a foreign B, and B under C of the written file.
        // During a referencing file's walk the loop climbs from A over B to C and writes C; in
        // another walk it stops at A.
        if (!State().ReferencingFileWalk) return;
        c = cat.Parent;
    }
    // The climb can end at parent 0 or at a number outside the table, and then no category of the
    // written file was found.
    if (c < 1 || size_t(c) >= Categories.size()) return;
    CategoryEntry& cat = Categories[size_t(c)];
    // Marked before anything is added, so a later call for the same category returns at once.
    cat.Written = true;
    NoteMarked(MarkedCategories, c);
    WriterState& w = State();
    w.Item = QStringLiteral("Category '") + cat.Name + QLatin1Char('\'');
    TemplateXmlOutput& out = ADMXOut();
    if (!w.CategoriesOpened) {
        out.AddElement(kRoot, QStringLiteral("categories"));
        out.AddComment(QStringLiteral("Storage for Category Definitions"));
        w.CategoriesOpened = true;
    }
    out.AddElement(QStringLiteral("categories"), QStringLiteral("category"));
    MakeUniqueID(cat.Name, QStringLiteral("Cat_"), Text(cat.DisplayName));
    out.AddAttribute(QStringLiteral("name"), cat.Name);
    AssignStringID(cat.DisplayName, QStringLiteral("Cat"));
    // A reference that did not resolve is written back as read.
    out.AddAttribute(QStringLiteral("displayName"),
                     ValidString(cat.DisplayName) ? StringRef(cat.DisplayName) : cat.DisplayNameRef);
    WriteADMLString(cat.DisplayName, QStringLiteral("Cat_"));
    if (ValidString(cat.Explain)) {
        WriteADMLString(cat.Explain, QStringLiteral("CatExplain_"));
        out.AddAttribute(QStringLiteral("explainText"), StringRef(cat.Explain));
    } else {
        out.AddAttribute(QStringLiteral("explainText"), cat.ExplainRef);
    }
    // A category without a key gets no attribute and is not tested against the policy branches.
    if (!cat.Key.isEmpty()) Key(out, cat.Key);
    const KeptCategory* kept = FindKept(KeptCategories, c);
    if (kept) WriteKeptAnnotations(out, QStringLiteral("category"), kept->Annotations);
    const qint32 parent = cat.Parent;
    if (parent > 0 && size_t(parent) < Categories.size()) {
        out.AddElement(QStringLiteral("category"), QStringLiteral("parentCategory"));
        out.AddAttribute(QStringLiteral("ref"), GetUsingPrefix(SaveFileIndex, Categories[size_t(parent)].OwnerFile) +
                                                    Categories[size_t(parent)].Name);
    } else if (parent == 0 && !cat.ParentRef.isEmpty()) {
        // A parent no loaded file defines: the reference as read.
        out.AddElement(QStringLiteral("category"), QStringLiteral("parentCategory"));
        out.AddAttribute(QStringLiteral("ref"), cat.ParentRef);
    }
    // Every seeAlso read, while the last is still the record's.
    if (kept && !kept->SeeAlso.isEmpty() && kept->SeeAlso.back() == cat.SeeAlso) {
        TextElements(out, QStringLiteral("category"), QStringLiteral("seeAlso"), kept->SeeAlso);
    } else if (!cat.SeeAlso.isEmpty()) {
        out.AddElement(QStringLiteral("category"), QStringLiteral("seeAlso"));
        out.AddText(cat.SeeAlso);
    }
    if (!cat.Keywords.isEmpty()) {
        out.AddElement(QStringLiteral("category"), QStringLiteral("keywords"));
        out.AddText(cat.Keywords);
    }
}

// Writes the category and then its ancestors, climbing until one is already written or there is no
// parent. A category that SaveADMXCategory passes over stays unmarked, and the climb goes on above
// it.
void SaveCategoryChain(qint32 c) {
    // Bounded by the number of categories, so a loop of parents ends too.
    for (size_t steps = 0;
         c > 0 && size_t(c) < Categories.size() && !Categories[size_t(c)].Written && steps < Categories.size();
         ++steps) {
        SaveADMXCategory(c);
        c = Categories[size_t(c)].Parent;
    }
}

void SaveADMXPolicy(qint32 policy) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    State().Item = QStringLiteral("Policy '") + PolicyArray[size_t(policy)].Name + QLatin1Char('\'');
    // Pass 1 writes supportedOn definitions, pass 3 the policies and pass 4 their presentations.
    // Pass 3 has to precede pass 4, because it makes the names, element IDs and presentation IDs
    // that the later pass reads. Other pass numbers do nothing here.
    switch (State().Pass) {
        case 1: PolicyPass1(PolicyArray[size_t(policy)]); break;
        case 3: PolicyPass3(policy); break;
        case 4: PolicyPass4(policy); break;
        default: break;
    }
}

}  // namespace admxwriter

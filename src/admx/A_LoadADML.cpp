#include "admx/A_LoadADML.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXResolve.h"
#include "admx/ReaderDiscipline.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {
const bool kRegisteredALoadADML = KeepStartValues(CurrentPresentation, CurrentPresentationPart);

// Mode 3: the policies of the file by their presentation reference, in index order.
QHash<QString, std::vector<qint32>> PoliciesByPresentation;
// Mode 3: the entries made for IDs the model did not know (by upper-cased
// ID), and the strings of the file being read that need one, kept as read
// so that a save of the language writes them back.
QHash<QString, qint32> LanguageOnlyStrings;
std::vector<std::pair<QString, QString>> UnknownStrings;
qsizetype UnknownString = -1;
// Mode 3: the further policies that share the presentation being read, and
// where the first one's parts of it begin.
std::vector<qint32> SharingPolicies;
size_t SharedPartsFrom = 0;

bool Mode1() { return ADMLMode != 3; }
TemplateFileEntry& File() { return TemplateFiles[size_t(CurrentFileIndex)]; }
bool IsTrue(const RawValue& v) { return IsTrueText(v); }
bool IsTrueTrimmed(const RawValue& v) { return IsTrueText(v.Transient().trimmed()); }

// The readers take each node and attribute from the parsed document: the
// walker's Current is the element being read.
void Enter(int level) { SetPathLevel(level, LocalName(ElementName(ADMLWalker))); }
// The same for an element the reader matched against a name it knows (a
// literal): the path entry takes the literal's text, made once.
void Enter(int level, std::string_view known) { SetPathLevel(level, KnownName(known)); }

// The attributes of the element being read, as the parser holds them.
template <class Take>
void ForEachAttribute(Take&& take) {
    for (XmlAttribute a = ADMLWalker.Current.FirstAttribute(); !a.IsNull(); a = a.Next())
        take(std::string_view(a.RawName()), RawValue(a.RawValue()));
}

// xml:space only says how the text's blanks are kept, which the reader
// does anyway: any ADML element may carry it.
void ReportAdmlAttribute(int level, std::string_view name) {
    if (NameIs(name, "xml:space")) return;
    ReportUnexpectedAttribute(level, NameText(name));
}

// An element that takes no attribute reports each it has.
void ReadNoAttributes(int level) {
    ForEachAttribute([level](std::string_view n, const RawValue&) { ReportAdmlAttribute(level, n); });
}

RawContentRules AdmlRules() {
    RawContentRules r;
    r.CheckTerminator = false;
    return r;
}

// The content of the element being read. Most hold one text node alone
// (a string, a label, a caption): that text goes to the reader's handler
// as the walk over the content would hand it, without the walk.
void ReadAdmlContent(int level, const RawContentRules& r) {
    const XmlNode element = ADMLWalker.Current;
    if (r.Text && !r.CheckTerminator && !element.IsNull()) {
        const XmlNode first = element.FirstChild();
        if (!first.IsNull() && first.NodeKind() == XmlNode::Kind::Text && first.NextSibling().IsNull()) {
            const QString text = first.Text();
            if (!r.Text(text) && !r.IgnoreText) ReportUnexpectedText(level, text);
            return;
        }
    }
    ReadContent(ADMLWalker, level, r);
}

// label, defaultValue, default, suggestion: their last text.
QString GetElementText(int level, std::string_view name) {
    Enter(level, name);
    ReadNoAttributes(level);
    QString text;
    RawContentRules r = AdmlRules();
    const auto takeText = [&text](const QString& t) {
        text = t;
        return true;
    };
    r.Text = takeText;
    ReadAdmlContent(level, r);
    return text;
}

PresentationEntry& Presentation() { return Presentations[size_t(CurrentPresentation)]; }

// How many nodes the element being read holds: an upper bound of the
// records its children make, so a table is sized once, not grown by copies.
size_t EnteredChildCount() {
    size_t n = 0;
    for (XmlNode c = ADMLWalker.Current.FirstChild(); !c.IsNull(); c = c.NextSibling()) ++n;
    return n;
}

// The presentation's copy of a drop-down list keeps what the language file
// gives it (caption, sort flag, default item, refId): the ADMX reader gives
// the policy's copy its keys, names and items. Made without them, it costs
// no allocation. Position 0 of a part list holds no part.
const DropDownListPart& BareDropDownList() {
    static const DropDownListPart bare = [] {
        DropDownListPart d;
        d.ItemNames = {};
        d.KeyList = {};
        d.Items = {};
        return d;
    }();
    return bare;
}

template <class Part>
void AppendBlankPart(std::vector<Part>& list) {
    if constexpr (std::is_same_v<Part, DropDownListPart>)
        list.push_back(BareDropDownList());
    else
        list.emplace_back();
}

template <class Part>
Part& AddBasePart(std::vector<Part>& list, short type) {
    if (list.empty()) AppendBlankPart(list);
    AppendBlankPart(list);
    CurrentPresentationPart = qint32(list.size()) - 1;
    Presentation().ElementOrder.push_back({type, CurrentPresentationPart});
    return list.back();
}

// One presentation control, in either mode. The kinds differ in what their
// attributes, children and text fill; the rest is shared here.
struct Control {
    short Type = 0;
    bool Multi = false;  // multiTextBox, longDecimalTextBox
};

// The controls a presentation holds, by element name.
constexpr std::array<std::pair<std::string_view, Control>, 9> kControls = {{
    {"text", {PartText, false}},
    {"textBox", {PartEditText, false}},
    {"multiTextBox", {PartEditText, true}},
    {"decimalTextBox", {PartNumeric, false}},
    {"longDecimalTextBox", {PartNumeric, true}},
    {"checkBox", {PartCheckBox, false}},
    {"dropdownList", {PartDropDownList, false}},
    {"comboBox", {PartComboBox, false}},
    {"listBox", {PartListBox, false}},
}};

void ReadControl(int level, std::string_view name, Control kind) {
    Enter(level, name);
    const bool base = Mode1();
    const short type = kind.Type;
    // Base mode: the record of the control.
    TextPart* text = nullptr;
    EditTextPart* edit = nullptr;
    NumericPart* numeric = nullptr;
    CheckBoxPart* check = nullptr;
    DropDownListPart* drop = nullptr;
    ComboBoxPart* combo = nullptr;
    ListBoxPart* list = nullptr;
    if (base && CurrentPresentation > 0) {
        PresentationEntry& p = Presentation();
        switch (type) {
            case PartText: text = &AddBasePart(p.Texts, type); break;
            case PartEditText: edit = &AddBasePart(p.EditTexts, type); break;
            case PartNumeric: numeric = &AddBasePart(p.Numerics, type); break;
            case PartCheckBox: check = &AddBasePart(p.CheckBoxes, type); break;
            case PartDropDownList: drop = &AddBasePart(p.DropDownLists, type); break;
            case PartComboBox: combo = &AddBasePart(p.ComboBoxes, type); break;
            case PartListBox: list = &AddBasePart(p.ListBoxes, type); break;
            default: break;
        }
        if (edit) edit->MultiLine = kind.Multi;
        if (numeric) numeric->LongDecimal = kind.Multi;
    }
    // What is kept of the base record: by its place in the presentation.
    auto kept = [&]() -> KeptPart& {
        const PresentationEntry& p = Presentation();
        qint32 at = 0;
        switch (type) {
            case PartText: at = qint32(p.Texts.size()) - 1; break;
            case PartEditText: at = qint32(p.EditTexts.size()) - 1; break;
            case PartNumeric: at = qint32(p.Numerics.size()) - 1; break;
            case PartCheckBox: at = qint32(p.CheckBoxes.size()) - 1; break;
            case PartDropDownList: at = qint32(p.DropDownLists.size()) - 1; break;
            case PartComboBox: at = qint32(p.ComboBoxes.size()) - 1; break;
            case PartListBox: at = qint32(p.ListBoxes.size()) - 1; break;
            default: break;
        }
        return KeptPresentationParts[{CurrentPresentation, type, at}];
    };
    const bool keeps = base && CurrentPresentation > 0 && (text || edit || numeric || check || drop || combo || list);
    // A number's spin and spinStep, told once both are read: spin="false"
    // turns the spinner off whatever step is given.
    bool spinRead = false, stepRead = false;
    QString spinText, stepText;
    if (kind.Multi) File().HasQwordOrMulti = true;
    // Mode 3: the localized part, made by the refId (text: at once).
    bool localized = false;
    if (!base && type == PartText) localized = StoreLocalizedPart(PartText, QString(), QString(), false);
    auto part = [&]() -> LocalizedPart* { return localized ? CurrentLocalizedPart() : nullptr; };

    auto setCaption = [&](const QString& t) {
        if (text) text->Text = t;
        if (numeric) numeric->Text = t;
        if (check) check->Text = t;
        if (drop) drop->Text = t;
        if (list) list->Text = t;
        if (combo) combo->Text = t;
        if (LocalizedPart* l = part()) l->Caption = t;
    };
    auto addEditPiece = [&](const QString& t) {
        if (edit) {
            if (!edit->Text.isEmpty()) edit->Text += QChar(13);
            edit->Text += t;
        }
        if (LocalizedPart* l = part()) l->Caption = t;
    };

    const auto takeAttribute = [&](std::string_view n, const RawValue& v) {
        bool taken = true;
        if (NameIs(n, "refId") && type != PartText) {
            const QString id = v.Text();
            if (base) {
                if (edit) edit->RefId = id;
                if (numeric) numeric->RefId = id;
                if (check) check->RefId = id;
                if (drop) drop->RefId = id;
                if (combo) combo->RefId = id;
                if (list) list->RefId = id;
                NoteLoadedID(id);
                SetPathValue(level, id);
            } else {
                localized = StoreLocalizedPart(type, QString(), id, false);
            }
        } else if (type == PartNumeric && NameIs(n, "defaultValue")) {
            const QString d = v.Text();
            if (numeric) numeric->Default = d;
            if (LocalizedPart* l = part()) l->Parameters[1] = d;
        } else if (type == PartNumeric && NameIs(n, "spinStep")) {
            stepRead = true;
            stepText = v.Text();
        } else if (type == PartNumeric && NameIs(n, "spin")) {
            spinRead = true;
            spinText = v.Text();
        } else if (type == PartCheckBox && NameIs(n, "defaultChecked")) {
            if (check && IsTrue(v)) check->DefChecked = true;
            if (LocalizedPart* l = part()) l->Parameters[1] = IsTrueTrimmed(v) ? QStringLiteral("TRUE") : QString();
        } else if (type == PartCheckBox && (NameIs(n, "required") || NameIs(n, "defaultItem"))) {
        } else if (type == PartDropDownList && NameIs(n, "noSort")) {
            if (drop && IsTrue(v)) drop->NoSort = true;
            if (LocalizedPart* l = part()) l->Parameters[2] = IsTrueTrimmed(v) ? QStringLiteral("TRUE") : QString();
        } else if (type == PartDropDownList && NameIs(n, "defaultItem")) {
            const qint32 item = LeadingInt32(v.Transient());
            const qint32 counted = item == std::numeric_limits<qint32>::max() ? item : item + 1;
            if (drop) drop->Default = counted;
            if (LocalizedPart* l = part()) l->Parameters[1] = NumberText(counted);
        } else if (type == PartEditText && kind.Multi && NameIs(n, "defaultHeight")) {
            QString scratch;
            TakeNumberAttribute(level, n, v, edit ? edit->DefaultHeight : scratch);
        } else if (type == PartEditText && kind.Multi && NameIs(n, "showAsDialog")) {
            bool scratch = false;
            TakeFlagAttribute(level, n, v, edit ? edit->ShowAsDialog : scratch);
        } else if (type == PartComboBox && NameIs(n, "noSort")) {
            if (combo && IsTrue(v)) combo->NoSort = true;
            if (LocalizedPart* l = part()) l->Parameters[2] = IsTrueTrimmed(v) ? QStringLiteral("TRUE") : QString();
        } else {
            taken = false;
        }
        if (taken) return;
        // One the schema does not define: reported (unless Microsoft's own
        // files carry it there), never taken for another, and kept as read
        // for the save.
        if (!IsShippedTemplateAttribute(name, n)) ReportAdmlAttribute(level, n);
        if (keeps)
            kept().AdmlExtra.emplace_back(NameText(n), v.Text());
        else if (LocalizedPart* l = part())
            l->Kept.AdmlExtra.emplace_back(NameText(n), v.Text());
    };
    // The refId attribute is taken first, wherever it stands, so that in
    // mode 3 the values written before it still reach the part it makes.
    ForEachAttribute([&](std::string_view n, const RawValue& v) {
        if (NameIs(n, "refId")) takeAttribute(n, v);
    });
    ForEachAttribute([&](std::string_view n, const RawValue& v) {
        if (!NameIs(n, "refId")) takeAttribute(n, v);
    });
    if (spinRead || stepRead) {
        const qint32 step = stepRead ? LeadingInt32(stepText) : 0;
        const bool off = spinRead && !IsTrueText(spinText);
        const qint32 spin = off ? 0 : step != 0 ? step : spinRead ? 1 : 0;
        if (numeric) numeric->Spin = spin;
        if (LocalizedPart* l = part()) l->Parameters[2] = NumberText(spin);
        // Kept only where the writer's own form (spinStep and spin="true"
        // for a spinner, nothing without) would say it otherwise.
        const bool writerForm = (!spinRead || spinText == QLatin1StringView("true")) &&
                                (spin != 0 ? !stepRead || stepText == QString::number(spin) : !stepRead && !spinRead);
        KeptPart* target = keeps ? &kept() : part() ? &part()->Kept : nullptr;
        if (target != nullptr && !writerForm) {
            KeptPart& k = *target;
            k.SpinKept = true;
            k.SpinRead = spinRead;
            k.SpinStepRead = stepRead;
            k.SpinText = spinText;
            k.SpinStepText = stepText;
            k.SpinAsRead = spin;
        }
    }

    // The handlers of the three kinds of content; r names those of this kind.
    const auto editChild = [&](std::string_view name, int child) {
        if (NameIs(name, "label")) {
            addEditPiece(GetElementText(child, "label"));
        } else if (NameIs(name, "defaultValue")) {
            const QString d = GetElementText(child, "defaultValue");
            if (edit) edit->Default = d;
            if (LocalizedPart* l = part()) l->Parameters[1] = d;
        } else {
            return false;
        }
        return true;
    };
    const auto editText = [&](const QString& t) {
        addEditPiece(t);
        return true;
    };
    const auto comboChild = [&](std::string_view name, int child) {
        if (NameIs(name, "label")) {
            setCaption(GetElementText(child, "label"));
        } else if (NameIs(name, "suggestion")) {
            const QString s = GetElementText(child, "suggestion");
            if (combo) combo->Suggestions.append(s);
            if (LocalizedPart* l = part()) l->Suggestions.append(s);
        } else if (NameIs(name, "default")) {
            const QString d = GetElementText(child, "default");
            if (combo) combo->Default = d;
            if (LocalizedPart* l = part()) l->Parameters[1] = d;
        } else {
            return false;
        }
        return true;
    };
    const auto captionText = [&](const QString& t) {
        if (type == PartText && !base && localized) {
            StoreLocalizedPart(PartText, t, QString(), true);
            return true;
        }
        setCaption(t);
        return true;
    };
    RawContentRules r = AdmlRules();
    if (type == PartEditText) {
        r.Child = editChild;
        r.Text = editText;
    } else if (type == PartComboBox) {
        r.Child = comboChild;
    } else {
        r.Text = captionText;
    }
    ReadAdmlContent(level, r);
}

// Base mode: the new presentation's part lists sized for the controls its
// children name, counted before they are read.
void ReservePresentationParts(PresentationEntry& p) {
    std::array<size_t, PartNumeric + 1> counts{};
    size_t controls = 0;
    for (XmlNode c = ADMLWalker.Current.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
        const char* raw = c.RawName();
        if (!raw) continue;
        const std::string_view name = LocalName(std::string_view(raw));
        for (const auto& [control, kind] : kControls)
            if (SameName(name, control)) {
                ++counts[size_t(kind.Type)];
                ++controls;
            }
    }
    if (controls == 0) return;
    p.ElementOrder.reserve(controls);
    const auto size = [&](auto& list, short type) {
        if (counts[size_t(type)] > 0) list.reserve(counts[size_t(type)] + 1);  // position 0 holds none
    };
    size(p.Texts, PartText);
    size(p.EditTexts, PartEditText);
    size(p.Numerics, PartNumeric);
    size(p.CheckBoxes, PartCheckBox);
    size(p.DropDownLists, PartDropDownList);
    size(p.ComboBoxes, PartComboBox);
    size(p.ListBoxes, PartListBox);
}

void Process_L_presentation(int level) {
    Enter(level, "presentation");
    const bool base = Mode1();
    if (base) {
        Presentations.emplace_back();
        CurrentPresentation = qint32(Presentations.size()) - 1;
        TemplateFileEntry& f = File();
        if (f.FirstPresentation == 0)
            f.FirstPresentation = CurrentPresentation;
        else if (f.LastPresentation > 0 && size_t(f.LastPresentation) < Presentations.size())
            Presentations[size_t(f.LastPresentation)].NextOfFile = CurrentPresentation;
        f.LastPresentation = CurrentPresentation;
        ReservePresentationParts(Presentation());
        ForEachAttribute([level](std::string_view n, const RawValue& v) {
            if (NameIs(n, "id")) {
                const QString id = v.Text();
                Presentation().Id = id;
                NoteLoadedID(id);
                SetPathValue(level, id);
            } else {
                ReportAdmlAttribute(level, n);
            }
        });
    } else {
        LocalizedPolicyIndex = -1;
        SharingPolicies.clear();
        ForEachAttribute([level](std::string_view n, const RawValue& v) {
            if (!NameIs(n, "id")) {
                ReportAdmlAttribute(level, n);
                return;
            }
            LocalizedPolicyIndex = -1;
            SharingPolicies.clear();
            const auto hit = PoliciesByPresentation.constFind(
                (QStringLiteral("$(presentation.") + v.Transient() + QStringLiteral(")")).toUpper());
            if (hit != PoliciesByPresentation.constEnd() && !hit->empty()) {
                LocalizedPolicyIndex = hit->front();
                SharingPolicies.assign(hit->begin() + 1, hit->end());
            }
        });
        // No policy shows it: its content is passed over.
        if (LocalizedPolicyIndex < 0) {
            ADMLRepaired = true;
            return;
        }
        const qint32 column = PolicyArray[size_t(LocalizedPolicyIndex)].LanguageColumn;
        SharedPartsFrom = size_t(CurrentLanguage) < LanguageParts.size() && column >= 0 &&
                                  size_t(column) < LanguageParts[size_t(CurrentLanguage)].size()
                              ? LanguageParts[size_t(CurrentLanguage)][size_t(column)].Parts.size()
                              : 0;
    }
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view name, int child) {
        for (const auto& [control, kind] : kControls)
            if (SameName(name, control)) {
                ReadControl(child, control, kind);
                return true;
            }
        return false;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
    if (!base && !SharingPolicies.empty()) {
        // Every policy that shows this presentation gets its parts.
        const qint32 column = PolicyArray[size_t(LocalizedPolicyIndex)].LanguageColumn;
        if (size_t(CurrentLanguage) >= LanguageParts.size()) return;
        std::vector<LanguageCell>& row = LanguageParts[size_t(CurrentLanguage)];
        if (column < 1 || size_t(column) >= row.size()) return;
        const std::vector<LocalizedPart> parts(row[size_t(column)].Parts.begin() + qsizetype(SharedPartsFrom),
                                               row[size_t(column)].Parts.end());
        for (qint32 other : SharingPolicies) {
            const qint32 c = PolicyArray[size_t(other)].LanguageColumn;
            if (c < 1 || size_t(c) >= row.size()) continue;
            std::vector<LocalizedPart>& target = row[size_t(c)].Parts;
            if (target.empty()) target.resize(1);
            target.insert(target.end(), parts.begin(), parts.end());
        }
    }
}

// Reserves room in a table the whole load fills for n more records: the
// next doubling at least, so a load of many files copies it a few times
// only.
template <class Record>
void ReserveMore(std::vector<Record>& table, size_t n) {
    const size_t wanted = table.size() + n;
    if (wanted > table.capacity()) table.reserve(std::max(wanted, table.capacity() * 2));
}

void Process_L_presentationTable(int level) {
    Enter(level);
    if (Mode1()) ReserveMore(Presentations, EnteredChildCount());
    ReadNoAttributes(level);
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view name, int child) {
        if (!NameIs(name, "presentation")) return false;
        Process_L_presentation(child);
        return true;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
}

void Process_L_string(int level) {
    Enter(level);
    qint32 record = 0;
    ForEachAttribute([&](std::string_view n, const RawValue& v) {
        if (!NameIs(n, "id")) {
            ReportAdmlAttribute(level, n);
            return;
        }
        const QString id = v.Text();
        if (Mode1()) {
            StringTable.emplace_back();
            record = qint32(StringTable.size()) - 1;
            StringTable.back().OwnerFile = CurrentFileIndex;
            StringTable.back().ID = id;
            File().LastString = record;
            NoteLoadedID(id);
            SetPathValue(level, id);
        } else {
            record = FindStringByID(CurrentFileIndex, id);
            if (record == 0) record = LanguageOnlyStrings.value(id.toUpper(), 0);
            if (record > 0) {
                std::vector<LanguageText>& texts = StringTable[size_t(record)].LanguageTexts;
                if (size_t(CurrentLanguage) < texts.size()) texts[size_t(CurrentLanguage)].Present = true;
            } else if (LanguageOnlyStringsFrom > 0 && !id.isEmpty()) {
                UnknownString = qsizetype(UnknownStrings.size());
                UnknownStrings.emplace_back(id, QString());
            }
        }
    });
    RawContentRules r = AdmlRules();
    const auto takeText = [&](const QString& t) {
        if (Mode1()) {
            if (record > 0) StringTable[size_t(record)].Text = t;
        } else if (record > 0) {
            std::vector<LanguageText>& texts = StringTable[size_t(record)].LanguageTexts;
            if (size_t(CurrentLanguage) < texts.size()) texts[size_t(CurrentLanguage)].Text = t;
        } else if (UnknownString >= 0) {
            UnknownStrings[size_t(UnknownString)].second = t;
        } else {
            DebugLog(QStringLiteral("Unresolved ID in Process_L_string - It may have been deleted"));
        }
        return true;
    };
    r.Text = takeText;
    ReadAdmlContent(level, r);
    UnknownString = -1;
}

// Mode 3: the strings whose ID the model did not know become entries of the
// file, present in this language only. Made after the read, so the file's
// string index is not rebuilt for each.
void KeepUnknownStrings() {
    for (auto& [id, text] : UnknownStrings) {
        const QString upper = id.toUpper();
        qint32 record = LanguageOnlyStrings.value(upper, 0);
        if (record == 0) {
            StringEntry entry;
            entry.ID = id;
            entry.OwnerFile = CurrentFileIndex;
            entry.LanguageTexts.assign(size_t(std::max<qsizetype>(LanguageList.size(), 1)), LanguageText{});
            StringTable.push_back(std::move(entry));
            record = qint32(StringTable.size()) - 1;
            LanguageOnlyStrings.insert(upper, record);
        }
        std::vector<LanguageText>& texts = StringTable[size_t(record)].LanguageTexts;
        if (size_t(CurrentLanguage) >= texts.size()) texts.resize(size_t(CurrentLanguage) + 1);
        texts[size_t(CurrentLanguage)].Text = std::move(text);
        texts[size_t(CurrentLanguage)].Present = true;
    }
    UnknownStrings.clear();
}

// Base mode: a string table whose every child is a plain string element
// (an id, not empty, its one attribute; text and CDATA sections its only
// content) is read in one pass over its nodes: each string's record with
// its ID noted and its text, the run of its text nodes, converted once. The
// path then names the last string, as reading each in turn leaves it. Any
// other table, and a language mode, is read string by string.
bool ReadPlainStringTable(int level) {
    const XmlNode table = ADMLWalker.Current;
    if (table.FirstChild().IsNull()) return false;
    for (XmlNode n = table.FirstChild(); !n.IsNull(); n = n.NextSibling()) {
        const char* name = n.NodeKind() == XmlNode::Kind::Element ? n.RawName() : nullptr;
        if (!name || std::strcmp(name, "string") != 0) return false;
        const XmlAttribute id = n.FirstAttribute();
        if (id.IsNull() || std::strcmp(id.RawName(), "id") != 0 || !*id.RawValue() || !id.Next().IsNull()) return false;
        for (XmlNode c = n.FirstChild(); !c.IsNull(); c = c.NextSibling())
            if (c.NodeKind() != XmlNode::Kind::Text) return false;
    }
    QString id;
    for (XmlNode n = table.FirstChild(); !n.IsNull(); n = n.NextSibling()) {
        id = n.FirstAttribute().Value();
        StringTable.emplace_back();
        StringEntry& entry = StringTable.back();
        entry.OwnerFile = CurrentFileIndex;
        entry.ID = id;
        // One text node is the usual case; the element's text joins several.
        if (const XmlNode first = n.FirstChild(); !first.IsNull())
            entry.Text = first.NextSibling().IsNull() ? first.Text() : n.Text();
        File().LastString = qint32(StringTable.size()) - 1;
        NoteLoadedID(id);
    }
    SetPathLevel(level + 1, QStringLiteral("string"));
    SetPathValue(level + 1, id);
    return true;
}

void Process_L_stringTable(int level) {
    Enter(level);
    if (Mode1()) ReserveMore(StringTable, EnteredChildCount());
    ReadNoAttributes(level);
    if (Mode1() && ReadPlainStringTable(level)) return;
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view name, int child) {
        if (!NameIs(name, "string")) return false;
        Process_L_string(child);
        return true;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
}

void Process_L_resources(int level) {
    Enter(level);
    ReadNoAttributes(level);
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view name, int child) {
        if (NameIs(name, "stringTable"))
            Process_L_stringTable(child);
        else if (NameIs(name, "presentationTable"))
            Process_L_presentationTable(child);
        else
            return false;
        return true;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
}

// Mode 3: where the language file's own header goes.
ADMLFileMark& LanguageHeader() {
    static ADMLFileMark scratch;
    if (CurrentLanguage > 0 && size_t(CurrentLanguage) < ADMLChanged.size() &&
        size_t(CurrentFileIndex) < ADMLChanged[size_t(CurrentLanguage)].size())
        return ADMLChanged[size_t(CurrentLanguage)][size_t(CurrentFileIndex)];
    scratch = ADMLFileMark{};
    return scratch;
}

// displayName and description: their text, into the template file (mode 1)
// or the language's own header (mode 3).
void Process_L_headerText(int level, bool description) {
    Enter(level);
    ReadNoAttributes(level);
    QString* field = nullptr;
    if (Mode1()) {
        field = description ? &File().AdmlDescription : &File().AdmlDisplayName;
    } else {
        ADMLFileMark& header = LanguageHeader();
        header.HeaderRead = true;
        field = description ? &header.Description : &header.DisplayName;
    }
    RawContentRules r = AdmlRules();
    const auto takeText = [field](const QString& t) {
        *field = t;
        return true;
    };
    r.Text = takeText;
    ReadAdmlContent(level, r);
}

// An annotation: its attributes and text kept for the file (base mode) or
// for the language's file (mode 3).
void Process_L_annotation(int level) {
    Enter(level);
    KeptAnnotation a;
    ForEachAttribute([&a](std::string_view n, const RawValue& v) { a.Attributes.emplace_back(NameText(n), v.Text()); });
    RawContentRules r = AdmlRules();
    const auto takeText = [&a](const QString& t) {
        a.Text = t;
        return true;
    };
    r.Text = takeText;
    ReadAdmlContent(level, r);
    if (Mode1())
        KeptFiles[CurrentFileIndex].AdmlAnnotations.push_back(std::move(a));
    else
        LanguageHeader().Annotations.push_back(std::move(a));
}

void Process_L_policyDefinitionResources(int level) {
    Enter(level);
    if (Mode1()) {
        TemplateFileEntry& f = File();
        ForEachAttribute([&f, level](std::string_view n, const RawValue& v) {
            if (!TakeRootAttribute(NameText(n), v.Text(),
                                   {&f.AdmlXmlnsXsd, &f.AdmlXmlnsXsi, &f.AdmlRevision, &f.AdmlSchemaVersion,
                                    &f.AdmlSchemaLocation, &f.AdmlXmlns}))
                ReportAdmlAttribute(level, n);
        });
    }
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view name, int child) {
        if (NameIs(name, "displayName"))
            Process_L_headerText(child, false);
        else if (NameIs(name, "description"))
            Process_L_headerText(child, true);
        else if (NameIs(name, "annotation"))
            Process_L_annotation(child);
        else if (NameIs(name, "resources"))
            Process_L_resources(child);
        else
            return false;
        return true;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
}

void Process_L_xml(int level) {
    Enter(level);
    RawContentRules r;
    r.CheckTerminator = true;
    ReadAdmlContent(level, r);
}

void Process_L_BaseLevel(int level) {
    SetPathLevel(level, QStringLiteral("Base Level"));
    RawContentRules r = AdmlRules();
    const auto readChild = [](std::string_view, int child) {
        const QString name = RootElementName(ElementName(ADMLWalker), ADMLWalker.Current);
        if (name == QStringLiteral("xml"))
            Process_L_xml(child);
        else if (name == QStringLiteral("policyDefinitionResources"))
            Process_L_policyDefinitionResources(child);
        else
            return false;
        return true;
    };
    r.Child = readChild;
    ReadAdmlContent(level, r);
}

}  // namespace

QString FirstADMLFile(const TemplateFileEntry& f, QString& culture, FunctionRef<bool(const QString&)> exists) {
    // The chosen language's folder first: the fallbackCulture names the
    // culture to read only where the chosen one has no file (a real store's
    // file may name one whose folder lacks it too), then en-US. Only a
    // culture name is a folder: a path would lead out of the
    // PolicyDefinitions folder (the ADMX reader reports it).
    // Asked twice for every file a load reads: the cultures are told apart
    // in place and each path made in one piece.
    static const QString usual = QStringLiteral("en-US");
    const QString& configured = DefaultLanguage.isEmpty() ? usual : DefaultLanguage;
    std::array<const QString*, 4> candidates{};
    size_t count = 0;
    for (const QString* c : {&configured, &f.FallbackCulture, &f.CultureFolder, &usual}) {
        if (!IsCultureName(*c)) continue;
        const auto same = [c](const QString* known) { return known->compare(*c, Qt::CaseInsensitive) == 0; };
        if (std::none_of(candidates.begin(), candidates.begin() + qsizetype(count), same)) candidates[count++] = c;
    }
    QString path;
    for (size_t i = 0; i < count; ++i) {
        const QString& c = *candidates[i];
        QString at;
        at.reserve(f.Folder.size() + c.size() + f.Name.size() + 7);
        at += f.Folder;
        at += QLatin1Char('\\');
        at += c;
        at += QLatin1Char('\\');
        at += f.Name;
        at += QLatin1StringView(".adml");
        if (path.isEmpty()) path = at;  // the one the message names
        if (exists ? exists(at) : TemplateFileExists(at)) {
            culture = c;
            return at;
        }
    }
    culture.clear();
    return path;
}

void LoadADMLFile(XMLParseAhead* ahead) {
    ADMLReadFailed = true;
    if (CurrentFileIndex < 1 || size_t(CurrentFileIndex) >= TemplateFiles.size()) return;
    ClearResolveIndexes();
    TemplateFileEntry& f = File();
    QString culture;
    QString path;
    if (Mode1()) {
        f.FirstString = qint32(StringTable.size());
        f.LastString = f.FirstString - 1;
        path = FirstADMLFile(f, culture, nullptr);
        // The folder as the disk spells it, which the names matched without
        // regard to case: a save into another folder makes that one.
        if (!culture.isEmpty()) {
            const QString onDisk = ToLinuxPath(path).section(QLatin1Char('/'), -2, -2);
            f.CultureFolder = onDisk.compare(culture, Qt::CaseInsensitive) == 0 ? onDisk : culture;
        }
    } else {
        culture =
            CurrentLanguage >= 0 && CurrentLanguage < LanguageList.size() ? LanguageList[CurrentLanguage] : QString();
        PoliciesByPresentation.clear();
        for (qint32 p = 1; p <= PolicyCount && size_t(p) < PolicyArray.size(); ++p)
            if (PolicyArray[size_t(p)].OwnerFile == CurrentFileIndex)
                PoliciesByPresentation[PolicyArray[size_t(p)].PresentationRef.toUpper()].push_back(p);
        LanguageOnlyStrings.clear();
        UnknownStrings.clear();
        if (LanguageOnlyStringsFrom > 0)
            for (qint32 i = LanguageOnlyStringsFrom; size_t(i) < StringTable.size(); ++i)
                if (StringTable[size_t(i)].OwnerFile == CurrentFileIndex && !StringTable[size_t(i)].ID.isEmpty())
                    LanguageOnlyStrings.insert(StringTable[size_t(i)].ID.toUpper(), i);
    }
    if (!Mode1()) {
        path = f.Folder + QStringLiteral("\\") + culture + QStringLiteral("\\") + f.Name + QStringLiteral(".adml");
        if (!IsCultureName(culture)) {
            MsgBox(QStringLiteral("'") + culture + QStringLiteral("' is not a culture name, so ") + path +
                       QStringLiteral(" is not read."),
                   vbOKOnly);
            return;
        }
    }
    // The base read's choice has looked at its file already.
    const bool found = Mode1() ? !culture.isEmpty() : !path.isEmpty() && TemplateFileExists(path);
    if (!found) {
        MsgBox(QStringLiteral("Unable to locate file ") + path, vbOKOnly);
        return;
    }
    const QString failure = LoadXMLFile(ADMLWalker, path, ahead);
    if (!failure.isEmpty()) {
        MsgBox(QStringLiteral("Unable to read file ") + path + Cr + failure, vbOKOnly);
        return;
    }
    // An empty walk: the file did not parse (the box has named it) or holds nothing.
    if (ADMLWalker.NodeLists[0].size() <= 1) {
        if (GetFileLen(path).value_or(0) == 0)
            MsgBox(QStringLiteral("Input File ") + DQ + path + DQ + QStringLiteral(" is empty"), vbOKOnly);
        return;
    }
    ADMLReadFailed = false;
    ReadingADMX = false;
    SchemaPrefix.clear();
    ADMLWalker.Current = XmlNode();
    Process_L_BaseLevel(0);
    if (!Mode1()) KeepUnknownStrings();
    LanguageOnlyStrings.clear();
    ADMLWalker.Current = XmlNode();
    SchemaPrefix.clear();
    PoliciesByPresentation.clear();
    SharingPolicies.clear();
    // The walk's nodes are not needed once read.
    if (ahead)
        ahead->Dispose(std::move(ADMLWalker.Document));
    else if (ADMLWalker.Document)
        ADMLWalker.Document->Clear();
}

bool A_LoadADMLResetLinked() { return kRegisteredALoadADML; }

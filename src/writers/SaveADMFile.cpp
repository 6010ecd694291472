#include "writers/SaveADMFile.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateKept.h"
#include "writers/SaveADMX.h"

#include <algorithm>
#include <vector>

namespace {
const bool kRegisteredSaveADMFile = KeepStartValues(ExplainList, QuotedStringList, CurrentActionRange);

// The text of the file being written.
QString gOut;
// The visit of each policy's latest category chain walk (see PrintCatNode).
std::vector<quint64> gChainSeen;
quint64 gChainVisit = 0;
// The file being written has shown its one box for a part left out; later
// ones go to the trace, so a template with many such parts asks once.
bool gPartBoxShown = false;

void PartLeftOut(const QString& message) {
    if (gPartBoxShown) {
        DebugLog(message);
        return;
    }
    gPartBoxShown = true;
    MsgBox(message, vbOKOnly);
}

// Indents stop growing at this depth: the reader ignores them, and a tree
// nested thousands deep would otherwise write TABs by the square of its depth.
constexpr int kDeepestIndent = 32;

// A run of n TABs, appended in place: deep nesting keeps no indent strings.
void AppendIndent(int n) {
    if (n > 0) gOut.resize(gOut.size() + std::min(n, kDeepestIndent), QLatin1Char('\t'));
}
QString Indent(int n) { return QString(qsizetype(std::clamp(n, 0, kDeepestIndent)), QLatin1Char('\t')); }

template <class... Pieces>
void Line(int indent, const Pieces&... pieces) {
    AppendIndent(indent);
    ((gOut += pieces), ...);
    gOut += CrLf;
}

// A line break, whatever its form, as backslash and n: the reader reads a
// statement or a string entry from one line.
QString OneLine(const QString& text) {
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return text;
    QString t = text;
    t.replace(CrLf, QStringLiteral("\\n"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return t;
}

// The reader starts its string section at "[Strings]" anywhere in a line.
bool HoldsSectionMarker(const QString& text) { return text.contains(QStringLiteral("[STRINGS]"), Qt::CaseInsensitive); }

// A text on a comment line: one line, and the section marker broken by a
// blank after its bracket so that the comment cannot start the section.
QString CommentText(const QString& text) {
    const QString t = OneLine(text);
    static const QString marker = QStringLiteral("[STRINGS]");
    qsizetype at = t.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) return t;
    // Built in one pass: a long text holding the marker many times is not
    // moved once for each of them.
    QString out;
    out.reserve(t.size() + 64);
    qsizetype from = 0;
    for (; at >= 0; at = t.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        out += QStringView(t).mid(from, at + 1 - from);
        out += QLatin1Char(' ');
        from = at + 1;
    }
    out += QStringView(t).mid(from);
    return out;
}

// A value of the string section as the reader gives it back: it trims the
// value and drops one leading and one trailing double quote, and a trailing
// backslash joins the next line; quotes around such a value keep it whole.
QString StringValue(const QString& text) {
    if (text.isEmpty()) return text;
    const QChar first = text.front(), last = text.back();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    if (first == QLatin1Char('"') || last == QLatin1Char('"') || last == QLatin1Char('\\') || blank(first) ||
        blank(last))
        return DQ + text + DQ;
    return text;
}

// Text form: the number with its leading blank or minus sign.
QString TextForm(qint64 n) { return Str(n); }
// Print form of a stored number text: its leading number, then one blank.
QString PrintForm(const QString& value) { return Str(LeadingNumber(value)) + QLatin1Char(' '); }

// A value of an action list or a drop-down list item, with its VALUE
// keyword. A deleted value must read back as one, not as an empty text.
QString ValueClause(short type, const QString& value) {
    if (type == TypeDelete) return QStringLiteral("VALUE DELETE");
    if (type == TypeNumeric) return QStringLiteral("VALUE NUMERIC ") + PrintForm(value);
    return QStringLiteral("VALUE ") + UseQuotes(value);
}

const ActionEntry kNoAction;
const ActionEntry& ActionAt(qint32 i) {
    return i >= 1 && size_t(i) < ActionList.size() ? ActionList[size_t(i)] : kNoAction;
}

// VALUEON / VALUEOFF of a value that the format can express.
void PrintSideValue(const ActionEntry& r, int side, int indent) {
    const QString keyword = side == 0 ? QStringLiteral("VALUEON") : QStringLiteral("VALUEOFF");
    const QString& value = r.Value[size_t(side)];
    switch (r.ValueType[size_t(side)]) {
        case TypeString: Line(indent, keyword, QStringLiteral(" "), UseQuotes(value)); break;
        case TypeNumeric: Line(indent, keyword, QStringLiteral(" NUMERIC "), OneLine(value)); break;
        case TypeDelete: Line(indent, keyword, QStringLiteral(" DELETE")); break;
        default: break;  // no value on this side, or one the format cannot hold
    }
}

QString FileNamePart(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.mid(p.lastIndexOf(QLatin1Char('\\')) + 1);
}

void EndPart(int indent, const QString& text) { Line(indent, QStringLiteral("END PART ;"), CommentText(text)); }
void ClientExtLine(int indent, const QString& clientExt) {
    if (!clientExt.isEmpty()) Line(indent, QStringLiteral("CLIENTEXT "), UseQuotes(clientExt));
}
// The key a reader gives what is written next when it names none: the
// enclosing category's, or the policy's for its parts.
QString gInheritedKey;
// A key is written when it is set, and an empty one too where the reader
// would otherwise give the item the key it inherits: what is read back is
// the item's own key, wherever its KEYNAME stood in the file read.
void KeyLineWhenSet(int indent, const QString& key) {
    if (key.isEmpty() && gInheritedKey.isEmpty()) return;
    Line(indent, QStringLiteral("KEYNAME "), UseQuotes(key));
    CheckTattooKey(key);
}
void FlagLine(int indent, bool set, const char* keyword) {
    if (set) Line(indent, QLatin1String(keyword));
}

template <class T>
const T* PartAt(const std::vector<T>& parts, qint32 position) {
    if (position < 1 || size_t(position) >= PartIndex.size()) return nullptr;
    const qint32 i = PartIndex[size_t(position)].Index;
    return i >= 1 && size_t(i) < parts.size() ? &parts[size_t(i)] : nullptr;
}

qint32 CategoryOfNodeKey(const QString& key) {
    qint32 n = 0;
    for (qsizetype i = 2; i < key.size() && key.at(i).isDigit() && key.at(i).unicode() < 128; ++i)
        n = n * 10 + key.at(i).digitValue();
    return n;
}
}  // namespace

qsizetype AdmUnholdableAt(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == 0xFEFF) return i;
        if (c == 0xFF && i + 1 < n && text.at(i + 1).unicode() == 0xFE) return i;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            return i;
        }
        if (QChar::isLowSurrogate(c)) return i;
    }
    return -1;
}

QString AdmShownWithCodes(const QString& text) {
    QString out;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype at = AdmUnholdableAt(text.mid(from));
        if (at < 0) {
            out += QStringView(text).mid(from);
            break;
        }
        out += QStringView(text).mid(from, at);
        out += QStringLiteral("[U+") +
               QString::number(text.at(from + at).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
               QLatin1Char(']');
        from += at + 1;
    }
    return out;
}

QString UseQuotes(const QString& text) {
    const QString t = OneLine(text);
    // A double quote cannot stand in a quoted token; "!!" would read as a
    // reference and the section marker would end the statements.
    if (t.contains(QLatin1Char('"')) || t.startsWith(QStringLiteral("!!")) || HoldsSectionMarker(t)) {
        QuotedStringList.append(t);
        return QStringLiteral("!!VAR") + QString::number(QuotedStringList.size() - 1);
    }
    // The reader splits a statement at any blank and trims each line of
    // every kind of white space: a TAB or another space character holds
    // the token together only inside quotes.
    if (t.contains(QLatin1Char(';')) || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); }))
        return DQ + t + DQ;
    if (t.isEmpty()) return QStringLiteral("\"\"");
    return t;
}

void PrintAction(short side, const QString& keyword, int indent, qint32 start) {
    const ActionRange range = CurrentActionRange;
    bool opened = false;
    for (qint32 number = start; number <= range.count; ++number) {
        const ActionEntry& r = ActionAt(range.first + number - 1);
        const short type = r.ValueType[size_t(side)];
        if (type == TypeUndefined) continue;
        if (!opened) {
            Line(indent, keyword);
            opened = true;
        }
        if (!r.Key.isEmpty()) Line(indent + 1, QStringLiteral("KEYNAME "), UseQuotes(r.Key));
        const QString& value = r.Value[size_t(side)];
        const QString head = QStringLiteral("VALUENAME ") + UseQuotes(r.ValueName) + QLatin1Char(' ');
        Line(indent + 1, head, ValueClause(type, value));
    }
    if (opened) Line(indent, QStringLiteral("END "), keyword);
}

void SaveCheckBox(qint32 position, int indent) {
    const CheckBoxPart* p = PartAt(CheckBoxParts, position);
    if (!p) return;
    const ActionEntry& r = ActionAt(p->FirstAction);
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" CHECKBOX"));
    Line(indent + 1, QStringLiteral("KEYNAME "), UseQuotes(r.Key));
    CheckTattooKey(r.Key);
    Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(r.ValueName));
    // The numbers 1 and 0 are what a check box without VALUEON and VALUEOFF writes.
    const bool plain = r.ValueType[0] == TypeNumeric && r.ValueType[1] == TypeNumeric &&
                       r.Value[0] == QLatin1String("1") && r.Value[1] == QLatin1String("0");
    if (!plain) {
        PrintSideValue(r, 0, indent + 1);
        PrintSideValue(r, 1, indent + 1);
    }
    FlagLine(indent + 1, p->DefChecked, "DEFCHECKED ");
    if (p->NumActions > 1) {
        CurrentActionRange = {p->NumActions, p->FirstAction};
        PrintAction(0, QStringLiteral("ACTIONLISTON"), indent + 1, 2);
        PrintAction(1, QStringLiteral("ACTIONLISTOFF"), indent + 1, 2);
    }
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void SaveCombobox(qint32 position, int indent) {
    const ComboBoxPart* p = PartAt(ComboBoxParts, position);
    if (!p) return;
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" COMBOBOX"));
    KeyLineWhenSet(indent + 1, p->Key);
    Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(p->ValueName));
    FlagLine(indent + 1, p->Required, "REQUIRED ");
    FlagLine(indent + 1, p->NoSort, "NOSORT ");
    // A default that is no suggestion has a clause of its own.
    if (!p->Default.isEmpty() && !p->Suggestions.mid(1).contains(p->Default))
        Line(indent + 1, QStringLiteral("DEFAULT "), UseQuotes(p->Default));
    if (p->Suggestions.size() > 1) {
        Line(indent + 1, QStringLiteral("SUGGESTIONS "));
        for (qsizetype s = 1; s < p->Suggestions.size(); ++s) {
            const QString& suggestion = p->Suggestions[s];
            // The words that end a suggestion or mark the default are quoted,
            // so that they read back as the texts they are; so is EXPLAIN,
            // which at the start of a line takes the rest of it as its text.
            const QString upper = suggestion.trimmed().toUpper();
            const bool keyword = upper == QLatin1StringView("DEFAULT") || upper == QLatin1StringView("END") ||
                                 upper == QLatin1StringView("EXPLAIN");
            Line(indent + 2,
                 keyword && !suggestion.contains(QLatin1Char('"')) ? DQ + suggestion + DQ : UseQuotes(suggestion),
                 suggestion == p->Default ? QStringLiteral(" DEFAULT") : QString());
        }
        Line(indent + 1, QStringLiteral("END SUGGESTIONS "));
    }
    FlagLine(indent + 1, p->OEMConvert, "OEMCONVERT ");
    FlagLine(indent + 1, p->ExpandableText, "EXPANDABLETEXT ");
    if (p->MaxLen != 0) Line(indent + 1, QStringLiteral("MAXLEN "), TextForm(p->MaxLen), QStringLiteral(" "));
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void SaveDropList(qint32 position, int indent) {
    const DropDownListPart* p = PartAt(DropDownListParts, position);
    if (!p) return;
    const qint32 keys = qint32(p->KeyList.size()) - 1;
    const qint32 items = qint32(p->ItemNames.size()) - 1;
    if (keys < 1 || items < 1) {
        PartLeftOut(QStringLiteral("Error saving DropList '") + p->Text +
                    (keys < 1 ? QStringLiteral("' :No key defined") : QStringLiteral("' :No Selections defined")));
        return;
    }
    auto cell = [&](qint32 k, qint32 i) -> const DropListItem& {
        static const DropListItem none;
        if (size_t(k) >= p->Items.size() || size_t(i) >= p->Items[size_t(k)].size()) return none;
        return p->Items[size_t(k)][size_t(i)];
    };
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" DROPDOWNLIST"));
    KeyLineWhenSet(indent + 1, p->KeyList[1].Key);
    Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(p->KeyList[1].ValueName));
    FlagLine(indent + 1, p->Required, "REQUIRED ");
    FlagLine(indent + 1, p->NoSort, "NOSORT ");
    Line(indent + 1, QStringLiteral("ITEMLIST"));
    for (qint32 i = 1; i <= items; ++i) {
        const DropListItem& c = cell(1, i);
        Line(indent + 2, QStringLiteral("NAME "), UseQuotes(TemplateText(p->ItemNames[size_t(i)])), QLatin1Char(' '),
             ValueClause(c.ValueType, c.Value), i == p->Default ? QStringLiteral(" DEFAULT ") : QString());
        // The item's further values: only the rows it sets, each under the
        // key in force, which a KEYNAME changes for the rows after it.
        bool opened = false;
        QString inForce = gInheritedKey;
        for (qint32 k = 2; k <= keys; ++k) {
            const DropListKey& column = p->KeyList[size_t(k)];
            const DropListItem& v = cell(k, i);
            if (v.ValueType == TypeUndefined) continue;
            if (!opened) {
                Line(indent + 2, QStringLiteral("ACTIONLIST "));
                opened = true;
            }
            QString line = Tab;
            if (column.Key != inForce || k == 2) {
                line += QStringLiteral("KEYNAME ") + UseQuotes(column.Key);
                CheckTattooKey(column.Key);
                inForce = column.Key;
            }
            line += QStringLiteral(" VALUENAME ") + UseQuotes(column.ValueName) + QLatin1Char(' ');
            Line(indent + 2, line, ValueClause(v.ValueType, v.Value));
        }
        if (opened) Line(indent + 2, QStringLiteral("END ACTIONLIST "));
    }
    Line(indent + 1, QStringLiteral("END ITEMLIST"));
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void SaveListBox(qint32 position, int indent) {
    const ListBoxPart* p = PartAt(ListBoxParts, position);
    if (!p) return;
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" LISTBOX"));
    KeyLineWhenSet(indent + 1, p->Key);
    // Without the clause the values are named after their data; with an
    // empty one they are numbered: written only where it was read or set.
    if (p->ValuePrefixSet || !p->ValuePrefix.isEmpty())
        Line(indent + 1, QStringLiteral("VALUEPREFIX "), UseQuotes(p->ValuePrefix));
    FlagLine(indent + 1, p->ExplicitValue, "EXPLICITVALUE ");
    FlagLine(indent + 1, p->Additive, "ADDITIVE ");
    FlagLine(indent + 1, p->NoSort, "NOSORT ");
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void SaveNumeric(qint32 position, int indent) {
    const NumericPart* p = PartAt(NumericParts, position);
    if (!p) return;
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" NUMERIC"));
    if (!p->Key.isEmpty() || !gInheritedKey.isEmpty()) Line(indent + 1, QStringLiteral("KEYNAME "), UseQuotes(p->Key));
    Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(p->ValueName));
    CheckTattooKey(p->Key);
    FlagLine(indent + 1, p->Required, "REQUIRED");
    if (!p->Default.isEmpty()) Line(indent + 1, QStringLiteral("DEFAULT "), OneLine(p->Default));
    if (p->Spin != 0) Line(indent + 1, QStringLiteral("SPIN "), TextForm(p->Spin));
    if (!p->Max.isEmpty()) Line(indent + 1, QStringLiteral("MAX "), OneLine(p->Max));
    if (!p->Min.isEmpty()) Line(indent + 1, QStringLiteral("MIN "), OneLine(p->Min));
    FlagLine(indent + 1, p->TxtConvert, "TXTCONVERT ");
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void Savetext(qint32 position, int indent) {
    const TextPart* p = PartAt(TextParts, position);
    if (!p) return;
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" TEXT"));
    Line(indent, QStringLiteral("END PART "));
}

void SaveTextBox(qint32 position, int indent) {
    const EditTextPart* p = PartAt(EditTextParts, position);
    if (!p) return;
    Line(indent, QStringLiteral("PART "), UseQuotes(p->Text), QStringLiteral(" EDITTEXT"));
    KeyLineWhenSet(indent + 1, p->Key);
    Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(p->ValueName));
    FlagLine(indent + 1, p->ExpandableText, "EXPANDABLETEXT ");
    FlagLine(indent + 1, p->Required, "REQUIRED");
    if (!p->Default.isEmpty()) Line(indent + 1, QStringLiteral("DEFAULT "), UseQuotes(p->Default));
    if (p->MaxLen != 0) Line(indent + 1, QStringLiteral("MAXLEN "), TextForm(p->MaxLen));
    ClientExtLine(indent + 1, p->ClientExt);
    EndPart(indent, p->Text);
}

void PrintPolicy(qint32 policy, int indent) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    const PolicyEntry& e = PolicyArray[size_t(policy)];
    const QString name = TemplateText(e.DisplayName);
    Line(indent, QStringLiteral("POLICY "), UseQuotes(name));

    const QString explain = GetPolicyExplain(policy);
    if (ExplainAsComments) {
        Line(0, QStringLiteral("; "));
        // The text is walked in place: a long explain is neither copied nor
        // searched again for each of its comment lines.
        const QStringView all(explain);
        qsizetype at = 0, paragraphEnd = -1;
        while (at < all.size()) {
            if (paragraphEnd < at) {
                paragraphEnd = all.indexOf(CrLf, at);
                if (paragraphEnd < 0) paragraphEnd = all.size();
            }
            const QStringView rest = all.mid(at);
            // 1-based positions: the paragraph's end, and the first blank at
            // or after the 80th character (past the end when there is none).
            const qsizetype pos = paragraphEnd - at + 1;
            qsizetype found = -1;
            if (rest.size() + 1 >= 80) {
                found = rest.indexOf(QLatin1Char(' '), 79);
                if (found < 0) found = rest.size();
            }
            const qsizetype sp = found + 1;
            if (pos <= 80 || pos <= sp) {
                Line(0, QStringLiteral("; "), Indent(indent + 1), CommentText(rest.left(pos - 1).toString()));
                at = pos - 1 < rest.size() ? at + pos + 1 : all.size();
            } else {
                Line(0, QStringLiteral("; "), Indent(indent + 1), CommentText(rest.left(sp).toString()));
                at += sp;
            }
        }
        Line(0, QStringLiteral("; "));
    }
    if (GetSupportedOnStringIndex(policy) != 0) {
        Line(indent + 1, QStringLiteral("#if version >= 4"));
        Line(indent + 2, QStringLiteral("SUPPORTED "), UseQuotes(GetSupportedOnText(policy)));
        Line(indent + 1, QStringLiteral("#endif"));
    }
    if (!explain.isEmpty()) {
        ExplainList.append(explain);
        Line(indent + 1, QStringLiteral("#if version >= 3"));
        Line(indent + 1, QStringLiteral("EXPLAIN !!EXPLAIN"), QString::number(ExplainList.size() - 1));
        Line(indent + 1, QStringLiteral("#endif"));
    } else if (e.Explain != 0) {
        // An EXPLAIN "" read is written back as read.
        Line(indent + 1, QStringLiteral("#if version >= 3"));
        Line(indent + 1, QStringLiteral("EXPLAIN \"\""));
        Line(indent + 1, QStringLiteral("#endif"));
    }
    ClientExtLine(indent + 1, e.ClientExt);

    CurrentActionRange = {e.NumValues, e.FirstValue};
    // The policy's own value is set on both sides at the policy's key; any
    // other first value is the first of its lists, each written as read.
    const ActionEntry& first = ActionAt(e.FirstValue);
    const bool own = e.NumValues > 0 && first.ValueType[0] != TypeUndefined && first.ValueType[1] != TypeUndefined &&
                     first.Key == e.Key;
    const QString categoryKey = gInheritedKey;
    if (own || !e.Key.isEmpty() || !gInheritedKey.isEmpty()) {
        Line(indent + 1, QStringLiteral("KEYNAME "), UseQuotes(e.Key));
        CheckTattooKey(e.Key);
        // Its parts start with the key just written, else the category's.
        gInheritedKey = e.Key;
    }
    if (own) {
        Line(indent + 1, QStringLiteral("VALUENAME "), UseQuotes(first.ValueName));
        PrintSideValue(first, 0, indent + 1);
        PrintSideValue(first, 1, indent + 1);
    }
    if (e.NumValues > (own ? 1 : 0)) {
        PrintAction(0, QStringLiteral("ACTIONLISTON"), indent + 1, own ? 2 : 1);
        PrintAction(1, QStringLiteral("ACTIONLISTOFF"), indent + 1, own ? 2 : 1);
    }

    for (qint32 k = e.FirstPart; k < e.FirstPart + e.NumParts; ++k) {
        if (k < 1 || size_t(k) >= PartIndex.size()) break;
        Line(0, QStringLiteral(" "));
        switch (PartIndex[size_t(k)].PartType) {
            case PartDropDownList: SaveDropList(k, indent + 1); break;
            case PartEditText: SaveTextBox(k, indent + 1); break;
            case PartCheckBox: SaveCheckBox(k, indent + 1); break;
            case PartText: Savetext(k, indent + 1); break;
            case PartListBox: SaveListBox(k, indent + 1); break;
            case PartComboBox: SaveCombobox(k, indent + 1); break;
            case PartNumeric: SaveNumeric(k, indent + 1); break;
            default: PartLeftOut(QStringLiteral("Unexpected Part Type:-") + Str(qint64(PartIndex[size_t(k)].PartType)));
        }
    }
    gInheritedKey = categoryKey;
    Line(indent, QStringLiteral("END POLICY ;"), CommentText(name));
    Line(0, QString());
}

namespace {
// The conditional blocks the reader passed over in the file being written,
// and which of them are written.
const std::vector<KeptAdmBlock>* gBlocks = nullptr;
std::vector<bool> gBlockWritten;

// Each kept block of the class whose categories are the path (all that are
// left when the path is null), as read.
void PrintKeptBlocks(short cls, const QStringList* path) {
    if (!gBlocks) return;
    for (size_t b = 0; b < gBlocks->size(); ++b) {
        const KeptAdmBlock& block = (*gBlocks)[b];
        if (gBlockWritten[b] || block.Class != cls || (path && block.CategoryPath != *path)) continue;
        gBlockWritten[b] = true;
        for (const QString& line : block.Lines) Line(0, line);
    }
}
}  // namespace

void PrintCatNode(TemplateTreeHost& host, TreeNodeId node, int indent) {
    // A stack of open categories: a tree nested thousands deep needs no call depth.
    struct Open {
        TreeNodeId node;
        int indent;
        TreeNodeId next;  // the child to write next
        QString key;      // the category's key, which its sub-categories inherit
    };
    std::vector<Open> open;
    auto begin = [&](TreeNodeId n, int c) {
        gInheritedKey = open.empty() ? QString() : open.back().key;
        const QString caption = host.NodeText(n);
        Line(0, QStringLiteral(" "));
        Line(c, QStringLiteral("CATEGORY "), UseQuotes(caption));
        const qint32 category = CategoryOfNodeKey(host.NodeKey(n));
        const bool known = category >= 1 && size_t(category) < Categories.size();
        const QString explain = known ? GetCategoryExplain(category) : QString();
        // An EXPLAIN "" read is written back as read.
        if (!explain.isEmpty() || (known && Categories[size_t(category)].Explain != 0)) {
            Line(c + 1, QStringLiteral("#if version >= 4"));
            Line(c + 2, QStringLiteral("EXPLAIN "), UseQuotes(explain));
            Line(c + 1, QStringLiteral("#endif"));
        }
        // What a reader gives the category's policies and sub-categories.
        const QString own = known ? Categories[size_t(category)].Key : gInheritedKey;
        if (known) {
            KeyLineWhenSet(c + 1, Categories[size_t(category)].Key);
            gInheritedKey = own;
            const short cls = CurrentPolicyClass == 1 ? 1 : 0;
            // A chain that loops back would never end; each policy is written
            // once. The marks are kept across categories and told apart by
            // the category's visit, so many categories cost no clearing.
            ++gChainVisit;
            if (gChainSeen.size() < PolicyArray.size()) gChainSeen.resize(PolicyArray.size(), 0);
            for (qint32 p = Categories[size_t(category)].FirstPolicy[size_t(cls)];
                 p >= 1 && size_t(p) < PolicyArray.size(); p = PolicyArray[size_t(p)].NextPolicy) {
                if (gChainSeen[size_t(p)] == gChainVisit) break;
                gChainSeen[size_t(p)] = gChainVisit;
                PrintPolicy(p, c + 1);
            }
        }
        open.push_back({n, c, host.FirstChild(n), own});
    };
    begin(node, indent);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next && IsNodeValid(host, top.next)) {
            const TreeNodeId child = top.next;
            top.next = host.NextSibling(child);
            begin(child, top.indent + 1);
            continue;
        }
        if (gBlocks) {
            QStringList path;
            for (const Open& o : open) path.append(host.NodeText(o.node));
            PrintKeptBlocks(CurrentPolicyClass == 1 ? 1 : 0, &path);
        }
        Line(top.indent, QStringLiteral("END CATEGORY ;"), CommentText(host.NodeText(top.node)));
        open.pop_back();
    }
}

QString ADMFileText(qint32 file, TemplateTreeHost& host, bool& ok) {
    ok = false;
    if (file < 1 || size_t(file) >= TemplateFiles.size()) return QString();
    TemplateFileEntry& record = TemplateFiles[size_t(file)];
    const QString suffix = QString::number(file) +
                           (record.GPOIndex > 0 ? QStringLiteral("-P") + QString::number(record.GPOIndex) : QString());
    const TreeNodeId machine = host.FindNode(QStringLiteral("MF-A") + suffix);
    const TreeNodeId user = host.FindNode(QStringLiteral("UF-A") + suffix);
    if (!machine || !user) return QString();

    gOut.clear();
    gOut.reserve(1 << 16);
    ExplainList = QStringList{QString()};
    QuotedStringList = QStringList{QString()};
    gPartBoxShown = false;
    const short classBefore = CurrentPolicyClass;

    // Blocks the reader passed over go back into the category they stood in,
    // else at the end of their class.
    const auto kept = KeptAdmBlocks.find(file);
    gBlocks = kept == KeptAdmBlocks.end() ? nullptr : &kept->second;
    gBlockWritten.assign(gBlocks ? gBlocks->size() : 0, false);
    Line(0, QStringLiteral("CLASS MACHINE"));
    CurrentPolicyClass = 0;
    for (TreeNodeId c = host.FirstChild(machine); c && IsNodeValid(host, c); c = host.NextSibling(c))
        PrintCatNode(host, c, 0);
    PrintKeptBlocks(0, nullptr);
    Line(0, QString());
    Line(0, QStringLiteral("CLASS USER"));
    CurrentPolicyClass = 1;
    for (TreeNodeId c = host.FirstChild(user); c && IsNodeValid(host, c); c = host.NextSibling(c))
        PrintCatNode(host, c, 1);
    PrintKeptBlocks(1, nullptr);
    gBlocks = nullptr;
    CurrentPolicyClass = classBefore;

    Line(0, QStringLiteral("[Strings]"));
    for (qsizetype n = 1; n < ExplainList.size(); ++n)
        Line(0, QStringLiteral("EXPLAIN"), QString::number(n), QStringLiteral(" ="),
             StringValue(OneLine(ExplainList[n])));
    for (qsizetype n = 1; n < QuotedStringList.size(); ++n)
        Line(0, QStringLiteral("VAR"), QString::number(n), QStringLiteral(" = "), DQ, QuotedStringList[n], DQ);
    bool headed = false;
    for (size_t s = 1; s < ADMSpecialStrings.size(); ++s) {
        const ADMSpecialString& special = ADMSpecialStrings[s];
        if (special.File.compare(record.Name, Qt::CaseInsensitive) != 0) continue;
        if (!headed) {
            Line(0, QString());
            Line(0, QStringLiteral(";; Additional strings that will be used to generate Online Help"));
            Line(0, QString());
            headed = true;
        }
        Line(0, special.Name, QStringLiteral("=\""), OneLine(special.Value), DQ);
    }
    ok = true;
    QString text;
    text.swap(gOut);
    return text;
}

namespace {
// A surrogate without its partner has no form in any encoding: it becomes
// U+FFFD, as every reader makes of it, instead of bytes that are not text.
QString WithoutLoneSurrogates(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            break;
    }
    if (i == n) return text;
    QString out = text;
    for (; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}
}  // namespace

QByteArray EncodeADMText(const QString& written, TemplateEncoding& encoding) {
    const QString text = WithoutLoneSurrogates(written);
    if (encoding == TemplateEncoding::Ansi) {
        if (FitsCodePage(text)) return ToCodePage(text);
        encoding = TemplateEncoding::Utf16LE;  // nothing may become '?'
    }
    QByteArray bytes;
    switch (encoding) {
        case TemplateEncoding::Utf8: bytes = QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8(); break;
        case TemplateEncoding::Utf16BE: {
            bytes.reserve(text.size() * 2 + 2);
            bytes.append("\xFE\xFF", 2);
            for (QChar c : text) {
                bytes.append(char(c.unicode() >> 8));
                bytes.append(char(c.unicode() & 0xFF));
            }
            break;
        }
        default: {
            bytes.reserve(text.size() * 2 + 2);
            bytes.append("\xFF\xFE", 2);
            for (QChar c : text) {
                bytes.append(char(c.unicode() & 0xFF));
                bytes.append(char(c.unicode() >> 8));
            }
            break;
        }
    }
    return bytes;
}

bool SaveADMFile(qint32 file, TemplateTreeHost& host) {
    bool ok = false;
    const QString text = ADMFileText(file, host, ok);
    if (!ok) {
        const QString name =
            file >= 1 && size_t(file) < TemplateFiles.size() ? TemplateFiles[size_t(file)].Name : QString::number(file);
        MsgBox(
            QStringLiteral("Cannot save '") + name + QStringLiteral("': the template's branches are not in the tree"),
            vbOKOnly);
        CancelFlag = VbTrue;
        return false;
    }
    TemplateFileEntry& record = TemplateFiles[size_t(file)];
    TemplateEncoding encoding = record.FileEncoding;
    const QByteArray bytes = EncodeADMText(text, encoding);
    DebugLog(QStringLiteral("Saving ADM file ") + record.Name);
    for (;;) {
        QString error;
        if (WriteFileAtomically(ToLinuxPath(record.Name), bytes, &error)) break;
        if (MsgBox(SaveFailureText(record.Name, error), vbRetryCancel) != vbRetry) {
            CancelFlag = VbTrue;
            return false;
        }
    }
    record.FileEncoding = encoding;
    record.Changed = false;
    const QString caption = FileNamePart(record.Name);
    const QString suffix = QString::number(file) +
                           (record.GPOIndex > 0 ? QStringLiteral("-P") + QString::number(record.GPOIndex) : QString());
    for (const QString& key : {QStringLiteral("MF-A") + suffix, QStringLiteral("UF-A") + suffix})
        if (const TreeNodeId n = host.FindNode(key)) host.SetNodeText(n, caption);
    return true;
}

bool SaveADMFileResetLinked() { return kRegisteredSaveADMFile; }

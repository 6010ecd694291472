/*
 * Checks template texts for characters XML cannot carry and streams elements out as indented UTF-8
 * lines. AddElement finds the parent among the open names, writes out the start tag held back
 * until then, closes whatever lies deeper and begins a new pending tag. AddAttribute, AddText and
 * AddComment add to that pending element, so they have to run before the next AddElement. Finish
 * pushes the last pending tag out. PolicyXmlUnholdable stands apart from the stream and walks one
 * policy of the model.
 */
#include "writers/TemplateXmlWriter.h"

#include "platform/Text.h"
#include "templatemodel/TemplateModel.h"

#include <algorithm>

namespace {
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

qsizetype XmlUnholdableAt(const QString& text) {
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') return i;
        if (c == 0xFFFE || c == 0xFFFF) return i;
        if (IsHigh(c)) {
            if (i + 1 < n && IsLow(s[i + 1])) {
                // Steps over the low half as well; without this the next turn would meet it alone
                // and report a valid pair. For D83D DE00 at positions 0 and 1 the loop goes on at
                // 2.
                ++i;
                continue;
            }
            return i;
        }
        if (IsLow(c)) return i;
    }
    return -1;
}

QString UnholdableCode(QChar c) {
    return QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString ShownWithCodes(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The pair is tested first because the next branch looks at one unit by itself, where
        // either half of a valid pair would count as unholdable. The i++ moves to the low half and
        // the loop's own step moves past it.
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text.at(i + 1).unicode())) {
            out += text.mid(i++, 2);
        } else if (XmlUnholdableAt(text.mid(i, 1)) == 0) {
            out += QLatin1Char('[') + UnholdableCode(QChar(c)) + QLatin1Char(']');
        } else {
            out += QChar(c);
        }
    }
    return out;
}

namespace {
// Keeps the first finding and ignores later calls, so the order in which the callers pass their
// texts decides which one the message names.
struct XmlUnholdableCheck {
    QString found;
    void operator()(const char* what, const QString& text) {
        if (!found.isEmpty() || XmlUnholdableAt(text) < 0) return;
        found = QLatin1String(what) + QStringLiteral(" \"") + ShownWithCodes(text) + QLatin1Char('"');
    }
};

// Walks the run of ActionList entries that starts at first: 5 and 3 give entries 5, 6 and 7. With
// a first of 0 the loop does not run, and a run that reaches past ActionCount or the list is cut
// off there.
void CheckActions(XmlUnholdableCheck& check, qint32 first, qint32 count) {
    for (qint32 i = first; i > 0 && i < first + count && i <= ActionCount && size_t(i) < ActionList.size(); ++i) {
        const ActionEntry& a = ActionList[size_t(i)];
        check("key", a.Key);
        check("value name", a.ValueName);
        // Both value sides are looked at, but a side typed as undefined or as a deletion is passed
        // over, so text left in its Value cannot make the policy unholdable.
        for (size_t side = 0; side < 2; ++side)
            if (a.ValueType[side] != TypeUndefined && a.ValueType[side] != TypeDelete) check("value", a.Value[side]);
    }
}
}  // namespace

// A policy number below 1 or past the array gives an empty string too, which a caller cannot tell
// from a policy that XML can hold.
QString PolicyXmlUnholdable(qint32 policy) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return QString();
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    XmlUnholdableCheck check;
    check("key", p.Key);
    check("display name", TemplateText(p.DisplayName));
    check("explain text", TemplateText(p.Explain));
    CheckActions(check, p.FirstValue, p.NumValues);
    for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts && k <= PartIndexCount; ++k) {
        const PartIndexEntry& pi = PartIndex[size_t(k)];
        const size_t at = size_t(pi.Index);
        switch (pi.PartType) {
            case PartText:
                if (at < TextParts.size()) check("text", TextParts[at].Text);
                break;
            case PartCheckBox:
                if (at < CheckBoxParts.size()) {
                    check("text", CheckBoxParts[at].Text);
                    CheckActions(check, CheckBoxParts[at].FirstAction, CheckBoxParts[at].NumActions);
                }
                break;
            case PartEditText:
                if (at < EditTextParts.size()) {
                    check("text", EditTextParts[at].Text);
                    check("key", EditTextParts[at].Key);
                    check("value name", EditTextParts[at].ValueName);
                    check("value", EditTextParts[at].Default);
                }
                break;
            case PartComboBox:
                if (at < ComboBoxParts.size()) {
                    check("text", ComboBoxParts[at].Text);
                    check("key", ComboBoxParts[at].Key);
                    check("value name", ComboBoxParts[at].ValueName);
                    check("value", ComboBoxParts[at].Default);
                    for (const QString& s : ComboBoxParts[at].Suggestions) check("value", s);
                }
                break;
            case PartNumeric:
                if (at < NumericParts.size()) {
                    check("text", NumericParts[at].Text);
                    check("key", NumericParts[at].Key);
                    check("value name", NumericParts[at].ValueName);
                }
                break;
            case PartListBox:
                if (at < ListBoxParts.size()) {
                    check("text", ListBoxParts[at].Text);
                    check("key", ListBoxParts[at].Key);
                    check("value name", ListBoxParts[at].ValuePrefix);
                }
                break;
            case PartDropDownList:
                if (at < DropDownListParts.size()) {
                    const DropDownListPart& d = DropDownListParts[at];
                    check("text", d.Text);
                    for (size_t r = 1; r < d.ItemNames.size(); ++r) check("item", TemplateText(d.ItemNames[r]));
                    for (size_t r = 1; r < d.KeyList.size(); ++r) {
                        check("key", d.KeyList[r].Key);
                        check("value name", d.KeyList[r].ValueName);
                    }
                    for (size_t r = 1; r < d.Items.size() && r < d.KeyList.size(); ++r)
                        for (size_t i = 1; i < d.Items[r].size(); ++i)
                            if (d.Items[r][i].ValueType != TypeUndefined && d.Items[r][i].ValueType != TypeDelete)
                                check("value", d.Items[r][i].Value);
                }
                break;
            default: break;
        }
    }
    return check.found;
}

QString XMLEscape(const QString& text) {
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    // Most texts need nothing: hand them back without a copy.
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"') break;
    }
    if (i == n) return text;
    QString out;
    out.reserve(n + 16);
    // Everything before the first special character is copied in one piece: for a<b the scan stops
    // at 1, a goes over whole, and the loop adds &lt; and b.
    out.append(QStringView(s, i));
    for (; i < n; ++i) {
        switch (s[i]) {
            case u'&': out += QLatin1StringView("&amp;"); break;
            case u'<': out += QLatin1StringView("&lt;"); break;
            case u'>': out += QLatin1StringView("&gt;"); break;
            case u'"': out += QLatin1StringView("&quot;"); break;
            default: out += QChar(s[i]); break;
        }
    }
    return out;
}

// A surrogate pair has to arrive within one call, as nothing is kept between calls: split over
// two, each half would be encoded as U+FFFD.
void AppendUtf8(QByteArray& out, QStringView text) {
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs, the bulk of every template, go over in one append.
        qsizetype j = i;
        while (j < n && s[j] < 0x80) ++j;
        if (j > i) {
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char* d = out.data() + at;
            for (qsizetype k = i; k < j; ++k) *d++ = char(s[k]);
            i = j;
            if (i == n) break;
        }
        char32_t c = s[i++];
        if (IsHigh(char16_t(c)) && i < n && IsLow(s[i])) {
            // For D83D DE00, in hex: 3D shifted left by ten bits is F400, and 10000 + F400 + 200
            // gives 1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
        } else if (IsHigh(char16_t(c)) || IsLow(char16_t(c))) {
            c = 0xFFFD;
        }
        // ASCII never gets here, having gone over in the run above, so the shortest form is two
        // bytes: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC and U+1F600 becomes F0 9F 98 80.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

QString UTF8Encode(const QString& text) {
    QByteArray bytes;
    AppendUtf8(bytes, text);
    return QString::fromLatin1(bytes);
}

QString IndentTabs(int depth) { return depth < 2 ? QString() : QString(depth - 1, QLatin1Char('\t')); }

QString BoolText(bool flag) { return flag ? QStringLiteral("TRUE") : QString(); }

void TemplateXmlOutput::Reset() {
    stack_ = QStringList{QString()};
    pendingTag_.clear();
    pendingContent_.truncate(0);
}

// Indents by depth_, so a caller sets it to the stack position of the element being written before
// the call: position 1 gets no TAB, position 3 gets two.
void TemplateXmlOutput::Line(std::initializer_list<QStringView> pieces) {
    if (!emits_) return;
    if (depth_ > 1) buffer_.append(qsizetype(depth_ - 1), '\t');
    for (QStringView p : pieces) AppendUtf8(buffer_, p);
    buffer_.append("\r\n", 2);
}

// Goes past the pending tag: with one waiting, this line would land in front of that tag, so it
// belongs before the first element.
void TemplateXmlOutput::WriteRawLine(const QString& line) {
    if (!emits_) return;
    AppendUtf8(buffer_, line);
    buffer_.append("\r\n", 2);
}

// Also false, without a message, while the output is inactive. After a missed parent the stack and
// the pending tag stay as they were, so attributes added regardless would end up on the previous
// element.
bool TemplateXmlOutput::AddElement(const QString& parent, const QString& name, int occurrence) {
    if (!active_) return false;
    qsizetype chosen = -1;
    int left = occurrence;
    for (qsizetype i = 0; i < stack_.size(); ++i) {
        const QString& open = stack_[i];
        // Names differ in length far more often than in case alone.
        if (open.size() != parent.size() || (open != parent && open.compare(parent, Qt::CaseInsensitive) != 0))
            continue;
        if (left <= 1) {
            chosen = i;
            break;
        }
        --left;
    }
    if (chosen < 0) {
        if (missingParent_) {
            QString message = QStringLiteral("Unable to find Parentnode for ") + name + Cr +
                              QStringLiteral("Parent Node:") + parent + Cr + Cr + QStringLiteral("Available nodes:");
            for (qsizetype i = 1; i < stack_.size(); ++i) message += Cr + stack_[i];
            missingParent_(message);
        }
        return false;
    }
    const qsizetype last = stack_.size() - 1;
    static const QString open = QStringLiteral(">"), selfClose = QStringLiteral("/>"), endOpen = QStringLiteral("</");
    // The new element is a child of the pending one, whose start tag is therefore written without
    // an end tag; a later call closes it. Right after Reset no tag is pending and nothing is
    // written.
    if (chosen == last) {
        if (!pendingTag_.isEmpty()) {
            depth_ = int(last);
            Line({pendingTag_, open, pendingContent_});
            pendingContent_.truncate(0);
        }
    } else {
        // The pending element is complete without children, so it ends here: self-closed, or with
        // its content between start and end tag.
        depth_ = int(last);
        if (pendingContent_.isEmpty()) {
            Line({pendingTag_, selfClose});
        } else {
            Line({pendingTag_, open, pendingContent_, endOpen, stack_[last], open});
            pendingContent_.truncate(0);
        }
        // The elements between the pending one and the parent had their start tags written earlier
        // and now get their end tags, innermost first. With a, b and c open and a as the parent, c
        // ends above, b ends here and a stays open.
        for (qsizetype k = last - 1; k > chosen; --k) {
            depth_ = int(k);
            Line({endOpen, stack_[k], open});
        }
    }
    // The two texts keep their storage from element to element.
    pendingTag_.truncate(0);
    pendingTag_ += QLatin1Char('<');
    pendingTag_ += name;
    pendingTag_ += QLatin1Char(' ');
    // Finish comes this way with empty names and leaves an unnamed element pending, so Reset has
    // to run before another document begins.
    stack_.resize(chosen + 1);
    stack_.append(name);
    depth_ = int(chosen + 1);
    return true;
}

QString TemplateXmlOutput::PendingName() const { return stack_.isEmpty() ? QString() : stack_.back(); }

void TemplateXmlOutput::CheckHoldable(const QString& attribute, const QString& text) {
    // Only what reaches a file counts: the ADMX side of a one-language save
    // writes nothing.
    if (!emits_ || !unholdable_ || XmlUnholdableAt(text) < 0) return;
    unholdable_(PendingName(), attribute, text);
}

void TemplateXmlOutput::AddAttribute(const QString& name, const QString& value, bool force) {
    if (!active_ || (value.isEmpty() && !force)) return;
    CheckHoldable(name, value);
    pendingTag_ += name;
    pendingTag_ += QLatin1StringView("=\"");
    const QString escaped = XMLEscape(value);
    // A reader turns a TAB or a line break of an attribute into a blank;
    // written as references they come back as they were.
    auto breaksOrTabs = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(escaped.cbegin(), escaped.cend(), breaksOrTabs)) {
        pendingTag_ += escaped;
        pendingTag_ += QLatin1StringView("\" ");
        return;
    }
    // The references are put in after XMLEscape, since it would turn their & into &amp; and a
    // reader would get the characters &#9; instead of a TAB.
    for (const QChar c : escaped) {
        if (c == QLatin1Char('\t'))
            pendingTag_ += QLatin1StringView("&#9;");
        else if (c == QLatin1Char('\n'))
            pendingTag_ += QLatin1StringView("&#10;");
        else if (c == QLatin1Char('\r'))
            pendingTag_ += QLatin1StringView("&#13;");
        else
            pendingTag_ += c;
    }
    pendingTag_ += QLatin1StringView("\" ");
}

void TemplateXmlOutput::AddText(const QString& text) {
    if (!active_) return;
    CheckHoldable(QString(), text);
    // Several calls add up, and the content leaves with the start tag: followed by the end tag
    // when no child comes, else ahead of the first child.
    pendingContent_ += XMLEscape(text);
}

void TemplateXmlOutput::AddComment(const QString& text) {
    if (!active_) return;
    CheckHoldable(QString(), text);
    pendingContent_ += QLatin1StringView("<!--");
    pendingContent_ += XMLEscape(text);
    pendingContent_ += QLatin1StringView("-->\r\n");
}

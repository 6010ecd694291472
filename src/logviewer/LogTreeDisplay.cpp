// The node texts: the display plans that make a line's text from its
// rule's display text, the marks they write into the parent node, and the
// texts made when first read.
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/LogTreeInternal.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

using namespace logtree;

namespace logtree {
// The parameter of the line for the rule: its message less as many letters
// as the rule's prefix and suffix hold, a part of the line's own text.
LineText ParameterOf(qint32 lineIndex, DisplayPlan::Cut cut) {
    const LineText whole = LogLines[size_t(lineIndex)].Text();
    const qsizetype pre = cut.pre, suf = cut.suf;
    if (whole.size() <= pre || whole.size() - pre <= suf) return LineText();
    return whole.mid(pre, whole.size() - pre - suf);
}
}  // namespace logtree

namespace {
void AppendText(QString& out, const LineText& text) {
    if (text.IsWide())
        out.append(text.Wide());
    else
        out.append(text.Narrow());
}

// Whether the text holds the phrase as written.
bool HoldsText(const QString& text, std::u16string_view phrase) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size())).find(phrase) !=
           std::u16string_view::npos;
}

// Where " (Found " first stands in the text, or -1.
qsizetype FoundAt(QStringView text) {
    for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(', open + 1))
        if (open >= 1 && text[open - 1] == u' ' && text.sliced(open + 1).startsWith(QLatin1String("Found ")))
            return open - 1;
    return -1;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

QString getParm(qint32 lineIndex, qint32 ruleIndex) {
    // Cut from the line's own text: one copy, of the parameter alone.
    return ParameterOf(lineIndex, CutOf(LogRules[size_t(ruleIndex)])).toString();
}

QString ResolveOU(const QString& distinguishedName) {
    // Read as views of the name, the parts written once each.
    QStringView s = distinguishedName;
    // The domain's part: in ASCII each comma is looked at with the three
    // letters after it (as Qt folds ASCII letters); other text as Qt compares it.
    qsizetype dc = -1;
    if (IsAscii(s)) {
        for (qsizetype c = s.indexOf(u','); c >= 0 && c + 4 <= s.size(); c = s.indexOf(u',', c + 1))
            if (FoldAscii(s[c + 1].unicode()) == u'D' && FoldAscii(s[c + 2].unicode()) == u'C' && s[c + 3] == u'=') {
                dc = c;
                break;
            }
    } else {
        dc = s.indexOf(QLatin1String(",DC="), 0, Qt::CaseInsensitive);
    }
    if (dc >= 0) s.truncate(dc);
    QString out;
    out.reserve(s.size());
    while (!s.isEmpty()) {
        const qsizetype eq = s.lastIndexOf(u'=');
        out += eq >= 0 ? s.sliced(eq + 1) : s;
        out += u'\\';
        const qsizetype comma = s.lastIndexOf(u',');
        s = comma >= 0 ? s.first(comma) : QStringView();
    }
    out.chop(1);
    return out;
}

void IncrementParent(QString& nodeText, bool noIncrement) {
    qsizetype p = FoundAt(nodeText);
    if (p < 0) {
        nodeText += QLatin1String(" (Found 0)");
        p = FoundAt(nodeText);
    }
    // A count of plain digits, as this writes it, is read and written again
    // in place; anything else is read as a number is read from text.
    const qsizetype from = p + 8;
    qsizetype end = from;
    while (end < nodeText.size() && end - from <= 15 && IsDigit(nodeText[end])) ++end;
    if (end == from || end - from > 15 || (end < nodeText.size() && nodeText[end] == u'.')) {
        qint64 n = qint64(LeadingNumber(nodeText.mid(p + 7)));
        if (!noIncrement) ++n;
        nodeText = nodeText.left(p + 1) + QStringLiteral("(Found ") + QString::number(n) + u')';
        return;
    }
    qint64 n = 0;
    for (qsizetype k = from; k < end; ++k) n = n * 10 + (nodeText[k].unicode() - u'0');
    if (!noIncrement) ++n;
    char digits[24];
    const qsizetype count = std::to_chars(digits, digits + sizeof digits, n).ptr - digits;
    const qsizetype size = from + count + 1;
    if (nodeText.isDetached() && nodeText.capacity() >= size) {
        nodeText.truncate(from);
    } else {
        QString counted;
        counted.reserve(size);
        counted.append(QStringView(nodeText).first(from));
        nodeText = std::move(counted);
    }
    nodeText.append(QLatin1String(digits, count));
    nodeText.append(u')');
}

namespace logtree {
void DisplayPlan::Replace(qint32 lineIndex, Cut cut, Replaced& out, const std::vector<PolicyNameEntry>* names) const {
    bool haveParm = false;
    LineText parm;
    const auto parameter = [&]() -> const LineText& {
        if (!haveParm) parm = ParameterOf(lineIndex, cut), haveParm = true;
        return parm;
    };
    // What each placeholder stands for, in their order (a lookup may ask the
    // directory), and the length of the text they make.
    out.replacements.reserve(qsizetype(pieces_.size()));
    const auto count = [&](const QString& t) {
        out.length += t.size();
        if (!t.isEmpty()) ++out.pieces, out.only = &t;
    };
    for (const Piece& piece : pieces_) {
        count(piece.plain);
        if (piece.kind < 0) break;
        Replacement& r = out.replacements.emplace_back();
        switch (piece.kind) {
            case 0:
                r.part = parameter();
                r.isPart = true;
                break;
            case 1: r.text = ResolveOU(parameter().toString()); break;
            case 2: {
                // Mostly a GPO met before: its name without the parameter made into text.
                const size_t cached = CachedPolicyEntry(parameter());
                if (names) {
                    // The fill looked it up: its entry is among those it left.
                    const size_t e = cached ? cached : PolicyEntry(parameter().toString());
                    if (e != 0 && e < names->size()) {
                        r.text = (*names)[e].DisplayName;
                        break;
                    }
                }
                r.text = cached ? PolicyNameCache[cached].DisplayName : ResolvePolicy(parameter().toString());
                break;
            }
            case 3: r.text = ResolvePolicyShare(parameter().toString()); break;
            case 4: r.text = LogLines[size_t(lineIndex)].Col(EnvLogFrmPublic::TimeCol); break;
            default: break;  // a mark
        }
        if (r.isPart) {
            out.length += r.part.size();
            if (!r.part.isEmpty()) out.pieces += 2;  // never shared as it stands
        } else {
            count(r.text);
        }
    }
}

void DisplayPlan::Append(QString& to, const Replacement& r) {
    if (r.isPart)
        AppendText(to, r.part);
    else
        to += r.text;
}

QString DisplayPlan::Compose(const Replaced& replaced, qsizetype room) const {
    // The text at its length in one piece: a node keeps its text as long as its tab shows.
    QString out;
    if (replaced.pieces == 1) {
        out = *replaced.only;
    } else if (replaced.length > 0) {
        out.reserve(replaced.length + room);
        qsizetype k = 0;
        for (const Piece& piece : pieces_) {
            out += piece.plain;
            if (piece.kind < 0) break;
            Append(out, replaced.replacements[k++]);
        }
    }
    return out;
}

void DisplayPlan::Mark(QString& parent, const Replaced& replaced) const {
    // The text before "&ADDPARENTMESSAGE&", its marks written as they stand.
    QString messagePrefix;
    if (!prefixTaken_) {
        qsizetype k = 0;
        for (const Piece& piece : pieces_) {
            messagePrefix += piece.plain;
            if (piece.kind < 0 || piece.kind == 100 + ParentMessage) break;
            if (piece.kind == 100 + ParentFailedFilter || piece.kind == 100 + ClearFilterFailed) {
                messagePrefix += piece.token;  // replaced after the message
            } else {
                Append(messagePrefix, replaced.replacements[k]);
            }
            ++k;
        }
    }

    const int marks = marks_;
    if (marks & IncPar) IncrementParent(parent, false);
    if (marks & NoIncPar) IncrementParent(parent, true);
    const auto mark = [&](std::u16string_view text) {
        if (!HoldsText(parent, text)) parent.append(QStringView(text.data(), qsizetype(text.size())));
    };
    constexpr std::u16string_view failedFilter = u"- Failed Filter";
    if (marks & ParentOk) mark(u"- OK");
    if (marks & ParentSkip) mark(u"- Skipped");
    if (marks & ParentMessage) parent += QStringLiteral(" - ") + messagePrefix;
    if (marks & ParentFailedFilter) mark(failedFilter);
    if ((marks & ClearFilterFailed) && HoldsText(parent, failedFilter))
        parent.remove(QStringLiteral("- Failed Filter"));
}

QString DisplayPlan::Text(LogTab& tab, qint32 parentNode, qint32 lineIndex, Cut cut, qsizetype room) const {
    Replaced replaced;
    Replace(lineIndex, cut, replaced);
    QString out = Compose(replaced, room);
    if (marks_ != 0 && parentNode >= 0) Mark(tab.EditNodeText(parentNode), replaced);
    return out;
}

void DisplayPlan::MarkParent(LogTab& tab, qint32 parentNode, qint32 lineIndex, Cut cut) const {
    if (marks_ == 0 || parentNode < 0) return;
    Replaced replaced;
    // Only the parent's message takes the replaced placeholders.
    if (!prefixTaken_) Replace(lineIndex, cut, replaced);
    Mark(tab.EditNodeText(parentNode), replaced);
}

void DisplayPlan::LookUpPolicies(qint32 lineIndex, Cut cut) const {
    if (!namesPolicy_) return;
    const LineText parameter = ParameterOf(lineIndex, cut);
    if (!CachedPolicyEntry(parameter)) ResolvePolicy(parameter.toString());
}

QString DisplayPlan::TextOf(qint32 lineIndex, Cut cut, qsizetype room,
                            const std::vector<PolicyNameEntry>* names) const {
    Replaced replaced;
    Replace(lineIndex, cut, replaced, names);
    return Compose(replaced, room);
}
}  // namespace logtree

void LogTab::MakeNodeText(const LogTreeNode& node, qsizetype room) const {
    // As the fill would have made it: see ProcessTab.
    const NodeTextRules::Rule& rule = TextRules->rules[size_t(node.TagNumber)];
    const qint32 line = RowLine(node.TagRow);
    const std::vector<PolicyNameEntry>* names = TextRules->namesKept ? &TextRules->names : nullptr;
    QString text = rule.plan ? rule.plan->TextOf(line, rule.cut, room, names) : rule.display;
    if (TextRules->showTimes && rule.level != 0) {
        const QString timeDiff = LogLines[size_t(line)].Col(EnvLogFrmPublic::TimeDiffCol);
        if (!timeDiff.trimmed().isEmpty()) {
            QString timed;
            timed.reserve(timeDiff.size() + 3 + text.size() + room);
            timed += timeDiff;
            timed += QLatin1String(" - ");
            timed += text;
            text = std::move(timed);
        }
    }
    TextRoom(node) = std::move(text);
    node.textPending_ = false;
}

quint32 LogTab::TakeNodeTexts(LogTab& part) {
    const auto by = quint32(texts_.size() - 1);
    std::move(part.texts_.begin() + 1, part.texts_.end(), std::back_inserter(texts_));
    part.texts_.resize(1);
    return by;
}

QString ReplaceBits(LogTab& tab, qint32 parentNode, qint32 ruleIndex, qint32 lineIndex) {
    const LogRule& rule = LogRules[size_t(ruleIndex)];
    return DisplayPlan(rule.Display).Text(tab, parentNode, lineIndex, CutOf(rule));
}

QString WithoutTimePrefix(const QString& text, const QString& timeDiff) {
    const QString prefix = timeDiff + QStringLiteral(" - ");
    return !timeDiff.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

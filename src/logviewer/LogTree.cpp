// The module's own routines: the rules matched to the lines, the nodes
// placed into a tab's tree, ProcessTab and the matching of a parse's lines.
#include "logviewer/LogTree.h"

#include "foundation/OKMsgfile.h"
#include "logviewer/FreshMemory.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTreeInternal.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QStringMatcher>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using namespace logtree;

namespace {
const bool kRegisteredLogTree =
    KeepStartValues(LogTabs, PolicyNameCache, DirectoryUnavailable, ParallelFill, LastFillStretches, RunsOnDemand);

const QString kEntering = QStringLiteral("ENTERING PROCESSGROUPPOLICYEX");
const QString kHandleChildren = QStringLiteral("HANDLE CHILDREN.");
const QString kCompletedClass = QStringLiteral("COMPLETED CLASS <");
const QString kUnknownFull = QStringLiteral("Unknown - Full File not loaded");
const QString kUnknown = QStringLiteral("Unknown");

// Exact comparisons of the upper-cased texts, inline: the matching makes
// several per line and tab.
bool HasPrefix(QStringView text, const QString& prefix) {
    const qsizetype n = prefix.size();
    // The first letter decides for most rules a line is compared with.
    return n == 0 || (text.size() >= n && text[0] == prefix[0] &&
                      memcmp(text.constData(), prefix.constData(), size_t(n) * sizeof(QChar)) == 0);
}
bool HasSuffix(QStringView text, const QString& suffix) {
    return text.size() >= suffix.size() && memcmp(text.constData() + (text.size() - suffix.size()), suffix.constData(),
                                                  size_t(suffix.size()) * sizeof(QChar)) == 0;
}

AsciiText<char16_t> AsciiOf(QStringView text) { return {text.utf16(), text.size()}; }
AsciiText<char> AsciiOf(const LineText& text) { return {text.Latin1(), text.size()}; }

// Whether ASCII text upper-cased begins with, or is, the upper-cased phrase.
template <typename C>
bool FoldedStartsWith(AsciiText<C> text, const QString& phrase) {
    if (text.size() < phrase.size()) return false;
    for (qsizetype k = 0; k < phrase.size(); ++k)
        if (FoldAscii(text[k]) != phrase[k].unicode()) return false;
    return true;
}
template <typename C>
bool FoldedEquals(AsciiText<C> text, const QString& phrase) {
    return text.size() == phrase.size() && FoldedStartsWith(text, phrase);
}
template <typename C>
bool FoldedEndsWith(AsciiText<C> text, const QString& phrase) {
    return text.size() >= phrase.size() && FoldedStartsWith(text.last(phrase.size()), phrase);
}

// A line's function upper-cased (as LogLine::FunctionName does) the first
// time a rule's Program asks for it.
class LineFunction {
public:
    explicit LineFunction(const LineText& function) : function_(function) {}
    const QString& Upper() const {
        if (!made_) upper_ = UpperText(function_.toString()), made_ = true;
        return upper_;
    }

private:
    LineText function_;
    mutable QString upper_;
    mutable bool made_ = false;
};

// The upper-cased message.
bool Matches(const CompiledRule& rule, QStringView text, const LineFunction& function) {
    if (text.isEmpty() || !HasPrefix(text, rule.Pre)) return false;
    if (!rule.Suf.isEmpty() && !HasSuffix(text, rule.Suf)) return false;
    if (!rule.Contains.isEmpty() && !rule.ContainsSearch.In(text)) return false;
    if (!rule.Program.isEmpty() && rule.ProgramMatcher.indexIn(function.Upper()) < 0) return false;
    return true;
}
// Eight ASCII bytes upper-cased at once: a byte from "a" to "z" loses its
// case bit (no byte carries into the next, as none is beyond 0x7F).
quint64 FoldAscii8(quint64 x) {
    constexpr quint64 ones = 0x0101010101010101u;
    const quint64 fromA = x + ones * (0x80 - 'a');
    const quint64 pastZ = x + ones * (0x80 - 'z' - 1);
    const quint64 lower = fromA & ~pastZ & (ones * 0x80);
    return x - (lower >> 2);
}
// Whether ASCII bytes upper-cased are the (upper-cased, ASCII) phrase.
bool FoldedBytesEqual(const char* text, const std::string& phrase) {
    const size_t n = phrase.size();
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        quint64 a, b;
        memcpy(&a, text + k, 8);
        memcpy(&b, phrase.data() + k, 8);
        if (FoldAscii8(a) != b) return false;
    }
    for (; k < n; ++k)
        if (FoldAscii(char16_t(uchar(text[k]))) != char16_t(uchar(phrase[k]))) return false;
    return true;
}
template <typename C>
bool PrefixMatches(const CompiledRule& rule, AsciiText<C> text) {
    return FoldedStartsWith(text, rule.Pre);
}
bool PrefixMatches(const CompiledRule& rule, AsciiText<char> text) {
    if (!rule.PreAscii) return false;  // an ASCII message has no letter beyond ASCII
    return text.size() >= qsizetype(rule.PreBytes.size()) && FoldedBytesEqual(text.data, rule.PreBytes);
}
template <typename C>
bool SuffixMatches(const CompiledRule& rule, AsciiText<C> text) {
    return FoldedEndsWith(text, rule.Suf);
}
bool SuffixMatches(const CompiledRule& rule, AsciiText<char> text) {
    if (!rule.SufAscii) return false;
    const qsizetype n = qsizetype(rule.SufBytes.size());
    return text.size() >= n && FoldedBytesEqual(text.data + (text.size() - n), rule.SufBytes);
}

// An ASCII message as it stands: its upper-cased form differs from it in
// the letters a to z alone.
template <typename C>
bool Matches(const CompiledRule& rule, AsciiText<C> text, const LineFunction& function) {
    if (text.isEmpty() || !PrefixMatches(rule, text)) return false;
    if (!rule.Suf.isEmpty() && !SuffixMatches(rule, text)) return false;
    if (!rule.Contains.isEmpty() && !rule.ContainsSearch.InFolded(text)) return false;
    if (!rule.Program.isEmpty() && rule.ProgramMatcher.indexIn(function.Upper()) < 0) return false;
    return true;
}

}  // namespace

namespace logtree {
CompiledRule Compile(const LogRule& r) {
    CompiledRule c{UpperText(r.ScanPre),
                   UpperText(r.ScanSuf),
                   UpperText(r.Contains),
                   UpperText(r.Program),
                   {},
                   {},
                   false,
                   false,
                   {},
                   {},
                   r.Display.contains(u'&'),
                   {}};
    const auto bytes = [](const QString& t, std::string& out) {
        for (const QChar c : t)
            if (c.unicode() >= 0x80) return false;
        out = t.toStdString();
        return true;
    };
    c.PreAscii = bytes(c.Pre, c.PreBytes);
    c.SufAscii = bytes(c.Suf, c.SufBytes);
    c.ContainsSearch = TextSearch(c.Contains);
    c.ProgramMatcher.setPattern(c.Program);
    if (c.DisplayHasMark) c.Display = std::make_shared<const DisplayPlan>(r.Display);
    return c;
}
}  // namespace logtree

namespace {
// Where the character first stands in the text from `from` on, or -1.
qsizetype IndexOf(const LineText& text, char16_t c, qsizetype from = 0) {
    if (from >= text.size()) return -1;
    if (!text.IsWide()) {
        if (c > 0xFF) return -1;
        const void* at = std::memchr(text.Latin1() + from, int(c), size_t(text.size() - from));
        return at ? static_cast<const char*>(at) - text.Latin1() : -1;
    }
    return text.Wide().indexOf(QChar(c), from);
}

}  // namespace

namespace logtree {
// The class name between the first "<" and the next ">", upper-cased:
// only the name is copied out of the line.
QString ClassName(const LineText& message) {
    const qsizetype open = IndexOf(message, u'<');
    if (open < 0) return QString();
    const qsizetype close = IndexOf(message, u'>', open + 1);
    if (close < 0) return QString();
    return UpperText(message.mid(open + 1, close - open - 1).toString());
}
}  // namespace logtree

namespace {
// Whether a node's text holds a parent text, in any case: mostly it begins
// with it as written (the node was made from it), which is looked at first.
// Else, as often (lines that take turns with two parents at one depth), it
// is not there at all: two ASCII texts are compared letter by letter, as
// Qt folds ASCII letters; any other text as Qt compares it.
bool HoldsParentText(const QString& nodeText, const QString& parentText) {
    const qsizetype n = parentText.size(), size = nodeText.size();
    if (size >= n && memcmp(nodeText.constData(), parentText.constData(), size_t(n) * sizeof(QChar)) == 0) return true;
    if (n == 0 || !IsAscii(nodeText) || !IsAscii(parentText)) return nodeText.contains(parentText, Qt::CaseInsensitive);
    const auto* text = reinterpret_cast<const char16_t*>(nodeText.constData());
    const auto* want = reinterpret_cast<const char16_t*>(parentText.constData());
    const char16_t first = FoldAscii(want[0]);
    for (qsizetype at = 0; at + n <= size; ++at) {
        if (FoldAscii(text[at]) != first) continue;
        qsizetype k = 1;
        while (k < n && FoldAscii(text[at + k]) == FoldAscii(want[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

// shared: where the fill keeps the text, as it stands, that the nodes given
// it show (0 none yet).
qint32 AddNode(LogTab& tab, qint32 parent, QString text, qint32 row, qint32 number, quint32* shared = nullptr) {
    const qint32 id = qint32(tab.Nodes.size());
    // Made in its place (a node a line); the children's lists are made when the fill ends.
    LogTreeNode& node = tab.Nodes.emplace_back();
    node.Parent = parent;
    node.TagRow = row;
    node.TagNumber = number;
    // (A node without a text takes no room for one.)
    if (text.isEmpty()) return id;
    if (!shared) {
        tab.EditNodeText(id) = std::move(text);
    } else if (*shared != 0) {
        tab.ShowSharedText(id, *shared);
    } else {
        *shared = tab.SetSharedNodeText(id, std::move(text));
    }
    return id;
}

// Upper-cased as UpperText does, into a buffer kept from line to line (a
// copy per line per tab cost more than the matching). Whether the text is ASCII.
bool UpperInto(QStringView text, QString& out) {
    const qsizetype n = text.size();
    out.resize(n);
    const char16_t* in = text.utf16();
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    char16_t high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        high |= c;
        o[i] = unsigned(c - u'a') < 26u ? char16_t(c - (u'a' - u'A')) : c;
    }
    if (high < 0x80) return true;
    out = UpperText(text.toString());
    return false;
}

// A line's class phrase: from an ASCII message as it stands, or from the
// upper-cased text of any other.
template <typename C>
int ClassPhraseOf(AsciiText<C> message) {
    if (FoldedEquals(message, kHandleChildren)) return kHandleChildrenPhrase;
    if (FoldedStartsWith(message, kCompletedClass)) return kCompletedClassPhrase;
    return kNoClassPhrase;
}
int ClassPhraseOf(const QString& upper) {
    if (upper == kHandleChildren) return kHandleChildrenPhrase;
    if (HasPrefix(upper, kCompletedClass)) return kCompletedClassPhrase;
    return kNoClassPhrase;
}
int ClassPhraseOf(QStringView message, bool ascii, const QString& upper) {
    return ascii ? ClassPhraseOf(AsciiOf(message)) : ClassPhraseOf(upper);
}

// The rules that match the line, in chain order (its own bucket, then
// bucket 0), into matched, ended by a 0: text is an ASCII message as it
// stands (AsciiText) or the upper-cased text of any other (its bucket h).
char16_t FirstLetter(QStringView upper) { return upper[0].unicode(); }
// Whether a rule's prefix may begin the text: its first letter (any text
// upper-cased), or its first eight letters at once (ASCII as it stands).
// Only a rule that may is tested.
struct FirstLetterTest {
    char16_t first;
    explicit FirstLetterTest(QStringView upper) : first(upper.isEmpty() ? u'\0' : FirstLetter(upper)) {}
    bool May(const RuleSet::Link& link, bool empty) const {
        return link.first == u'\0' || (link.first == first && !empty);
    }
};
struct HeadTest {
    // The text's first eight letters upper-cased, as bytes, 0 past its end.
    quint64 head = 0;
    template <typename C>
    explicit HeadTest(AsciiText<C> text) {
        const qsizetype n = std::min<qsizetype>(text.size(), 8);
        for (qsizetype k = 0; k < n; ++k) head |= quint64(FoldAscii(text[k]) & 0xFFu) << (8 * k);
    }
    bool May(const RuleSet::Link& link, bool) const { return !link.asciiNever && (head & link.headMask) == link.head; }
};
template <typename Text>
FirstLetterTest PrefixTestOf(Text text) {
    return FirstLetterTest(text);
}
template <typename C>
HeadTest PrefixTestOf(AsciiText<C> text) {
    return HeadTest(text);
}

template <typename Text>
void MatchRulesIn(const RuleSet& set, const LineText& functionText, Text text, int h, std::vector<qint32>& matched) {
    matched.clear();
    const LineFunction function(functionText);
    // The prefix's first letters turn most rules away before the call.
    const auto test = PrefixTestOf(text);
    const bool empty = text.isEmpty();
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && h == 0) break;
        for (const RuleSet::Link& link : set.chains[size_t(pass == 0 ? h : 0)]) {
            if (!test.May(link, empty)) continue;
            const CompiledRule& rule = set.rules[size_t(link.rule)];
            if (Matches(rule, text, function)) matched.push_back(link.rule);
        }
    }
    matched.push_back(0);
}
// (function: the line's function as written.)
template <typename C>
void MatchRules(const RuleSet& set, const LineText& function, AsciiText<C> text, std::vector<qint32>& matched) {
    int h = 0;
    if (text.size() >= 11) {
        for (int k = 0; k < 11; ++k) h += set.hashCode[FoldAscii(text[k])];
        h = h % 255 + 1;
    }
    MatchRulesIn(set, function, text, h, matched);
}
void MatchRules(const RuleSet& set, const LineText& function, QStringView message, bool ascii, const QString& upper,
                std::vector<qint32>& matched) {
    if (ascii) return MatchRules(set, function, AsciiOf(message), matched);
    MatchRulesIn(set, function, QStringView(upper), RuleHash(message.toString()), matched);
}
template <typename C>
void MatchRules(const RuleSet& set, const LogLine& line, AsciiText<C> text, std::vector<qint32>& matched) {
    MatchRules(set, line.FunctionText(), text, matched);
}
void MatchRules(const RuleSet& set, const LogLine& line, QStringView message, bool ascii, const QString& upper,
                std::vector<qint32>& matched) {
    MatchRules(set, line.FunctionText(), message, ascii, upper, matched);
}

// The rules that match a message (into matched, ended by a 0) and its class
// phrase, as a tab finds them: an ASCII message of bytes as it stands, any
// other widened (into wide) and upper-cased (into upper) where it is not ASCII.
int MatchMessage(const RuleSet& set, const LineText& text, const LineText& function, bool knownAscii, QString& wide,
                 QString& upper, std::vector<qint32>& matched) {
    if (!text.IsWide() && (knownAscii || text.IsAscii())) {
        const AsciiText<char> narrow = AsciiOf(text);
        MatchRules(set, function, narrow, matched);
        return ClassPhraseOf(narrow);
    }
    const QStringView message = text.WideIn(wide);
    const bool ascii = knownAscii || IsAscii(message);
    if (!ascii) UpperInto(message, upper);
    const int phrase = ClassPhraseOf(message, ascii, upper);
    MatchRules(set, function, message, ascii, upper, matched);
    return phrase;
}

// Where a line's list of rules (n of them with the 0 that ends it) stands
// in the share, kept there: lines without a match share the list's empty
// end at 0, lines that match one rule alone that rule's list.
qint32 KeepList(TabFillShare& share, const qint32* list, size_t n) {
    if (n <= 1) return 0;
    if (n == 2) {
        const auto rule = size_t(list[0]);
        if (rule >= share.OneRuleAt.size()) share.OneRuleAt.resize(rule + 1, 0);
        qint32& at = share.OneRuleAt[rule];
        if (at == 0) {
            at = qint32(share.Rules.size());
            share.Rules.insert(share.Rules.end(), list, list + 2);
        }
        return at;
    }
    const auto at = qint32(share.Rules.size());
    share.Rules.insert(share.Rules.end(), list, list + n);
    return at;
}

// Keeps a line's rules and phrase in the share, for the line's other tabs.
void KeepMatch(TabFillShare& share, qint32 line, const std::vector<qint32>& matched, int phrase) {
    // (A list too long to be kept this way is found again on the next tab.)
    if (share.Rules.size() + matched.size() >= (size_t(1) << 29)) return;
    const qint32 at = KeepList(share, matched.data(), matched.size());
    share.MatchAt[size_t(line)] = at << 2 | phrase;
}

}  // namespace

QString LogTreeNode::Tag() const {
    if (TagRow == 0 && TagNumber == 0) return QString();
    return QString::number(TagRow) + QStringLiteral(" - ") + QString::number(TagNumber);
}

void LogTab::MakeChildren() {
    const size_t n = Nodes.size();
    // Each parent's count at its successor's place, summed into starts.
    ChildStart.assign(n + 1, 0);
    for (size_t k = 1; k < n; ++k) ++ChildStart[size_t(Nodes[k].Parent) + 1];
    for (size_t k = 1; k <= n; ++k) ChildStart[k] += ChildStart[k - 1];
    // Every node but the root is one node's child, placed in the order of
    // the numbers; a parent's start serves as its next place meanwhile and
    // ends at its successor's start.
    ChildNodes.assign(n > 0 ? n - 1 : 0, 0);
    for (size_t k = 1; k < n; ++k) ChildNodes[size_t(ChildStart[size_t(Nodes[k].Parent)]++)] = qint32(k);
    for (size_t k = n; k > 0; --k) ChildStart[k] = ChildStart[k - 1];
    if (n > 0) ChildStart[0] = 0;
}

qint32 LogTab::RowInParent(qint32 node) const {
    if (node <= 0 || size_t(node) >= Nodes.size()) return 0;
    const std::span<const qint32> siblings = Children(Nodes[size_t(node)].Parent);
    return qint32(std::lower_bound(siblings.begin(), siblings.end(), node) - siblings.begin());
}

QString LogTab::RowTag(qint32 row) const {
    const qint32 r = RowRules[size_t(row)];
    return r == 0 ? QString() : QString::number(r);
}

std::vector<qint32> LogTab::RowLineList() const {
    std::vector<qint32> lines(size_t(RowCount()) + 1, 0);
    for (qint32 r = 1; r <= RowCount(); ++r) lines[size_t(r)] = RowLine(r);
    return lines;
}

void LogTab::ReserveRows(size_t rows) {
    if (firstLine_ == 0) rowLines_.reserve(rows + 1);
    RowRules.reserve(rows + 1);
}

void LogTab::ResizeRows(size_t rows) {
    if (firstLine_ == 0) rowLines_.resize(rows + 1);
    RowRules.resize(rows + 1);
}

void LogTab::AppendRows(const LogTab& part, size_t at) {
    if (firstLine_ == 0)
        for (qint32 r = 1; r <= part.RowCount(); ++r) rowLines_[at + size_t(r)] = part.RowLine(r);
    std::copy(part.RowRules.begin() + 1, part.RowRules.end(), RowRules.begin() + qsizetype(at + 1));
}

bool Resolve(qint32 lineIndex, qint32 ruleIndex) {
    const LogLine& line = LogLines[size_t(lineIndex)];
    return Matches(Compile(LogRules[size_t(ruleIndex)]), QStringView(UpperText(line.Text().toString())),
                   LineFunction(line.FunctionText()));
}

namespace logtree {
// A tab's root, and its room for `rows` rows and their nodes. Most lines
// of a machine's log are recognised, each giving a node: the room is taken
// once (only what is used is touched), not grown by moving every node made
// so far again and again.
void BeginTab(LogTab& tab, size_t rows, qint32 firstLine) {
    tab.ListConsecutiveLines(firstLine);
    ReserveTab(tab, rows);
    tab.Nodes.emplace_back();
    tab.EditNodeText(0) = QStringLiteral("Root");
}

void ReserveTab(LogTab& tab, size_t rows) {
    tab.ReserveRows(rows);
    tab.Nodes.reserve(rows + rows / 8 + 16);
}

void TabFiller::Place(qint32 i) {
    const LogLine& line = LogLines[size_t(i)];
    if (filtered && line.Extension().compare(options.PreferenceType, Qt::CaseInsensitive) != 0) return;

    tab.AddRow(i);
    const qint32 row = tab.RowCount();
    // What an earlier tab of the fill found for the line: its rules and
    // its class phrase. Such a line's text is read only to place nodes
    // (or on a Preferences tab).
    const qint32 known = share ? share->MatchAt[size_t(i)] : -1;
    const bool cached = known >= 0;
    QStringView message;
    bool ascii = true;
    // An ASCII line of bytes is matched as it stands, not widened.
    const LineText text = line.Text();
    const bool narrowAscii = !cached && !prefTab && !text.IsWide() && text.IsAscii();
    if ((!cached || prefTab) && !narrowAscii) {
        message = text.WideIn(wide);
        // The upper-cased text: for the phrase of the Preferences tabs,
        // and for every test on a text beyond ASCII (where upper-casing
        // may change letters and lengths). ASCII is matched as it stands.
        if (prefTab)
            ascii = UpperInto(message, upper);
        else if (!(ascii = IsAscii(message)))
            UpperInto(message, upper);
    }
    const int phrase = cached        ? known & 3
                       : narrowAscii ? ClassPhraseOf(AsciiOf(text))
                                     : ClassPhraseOf(message, ascii, upper);

    classes.Note(phrase, i);

    if (prefTab) {
        const qsizetype at = upper.indexOf(kEntering);
        if (at >= 0) {
            QString ext = message.mid(at + kEntering.size()).toString();
            const qsizetype paren = ext.indexOf(u'(');
            if (paren >= 0) ext.truncate(paren);
            if (options.ExtensionMet) options.ExtensionMet(ext);
        }
    }

    // The rules that match the line, in chain order: its own bucket, then
    // bucket 0. They depend on the line alone, so a share keeps them for
    // the line's second tab.
    const qint32* hits = nullptr;
    if (cached) {
        hits = share->Rules.data() + (known >> 2);
    } else {
        if (narrowAscii)
            MatchRules(set, line, AsciiOf(text), matched);
        else
            MatchRules(set, line, message, ascii, upper, matched);
        if (share) KeepMatch(*share, i, matched, phrase);
        hits = matched.data();
    }
    if (*hits == 0) return;

    // The time difference as shown, made once a rule needs it.
    QString timeDiff;
    bool haveTimeDiff = false;
    for (; *hits != 0; ++hits) {
        const int r = *hits;
        const LogRule& rule = LogRules[size_t(r)];
        // A negative level has no depth above the root: it is placed at 0.
        const int target = std::max(rule.Level, 0) + classes.depth;
        if (options.ShowTimes && rule.Level != 0 && !haveTimeDiff) {
            timeDiff = line.Col(EnvLogFrmPublic::TimeDiffCol);
            haveTimeDiff = true;
        }
        // A blank time difference (a line before its run's start) adds no
        // prefix, as Show Times itself leaves such nodes alone.
        const bool timed = options.ShowTimes && rule.Level != 0 && !timeDiff.trimmed().isEmpty();
        if (!rule.ParentText.isEmpty()) {
            const QString parentText = timed ? timeDiff + QStringLiteral(" - ") + rule.ParentText : rule.ParentText;
            // (A parent text as it stands is one text for all its nodes.)
            quint32* const shared = timed ? nullptr : &sharedTexts[size_t(r)];
            while (target >= currentLevel + 1) {
                ++currentLevel;
                const bool parentHere = currentLevel == target;
                levelNodes[size_t(currentLevel)] =
                    AddNode(tab, levelNodes[size_t(currentLevel - 1)], parentHere ? parentText : kUnknownFull, row,
                            currentLevel, parentHere ? shared : &sharedUnknownFull);
            }
            currentLevel = target;
            // The root cannot be replaced: a parent text at depth 0 hangs under it.
            if (target > 0 && !HoldsParentText(tab.NodeText(levelNodes[size_t(target)]), rule.ParentText))
                levelNodes[size_t(target)] =
                    AddNode(tab, levelNodes[size_t(target - 1)], parentText, row, target, shared);
        }
        while (target >= currentLevel + 1) {
            ++currentLevel;
            levelNodes[size_t(currentLevel)] =
                AddNode(tab, levelNodes[size_t(currentLevel - 1)], kUnknown, row, r, &sharedUnknown);
            tab.Nodes[size_t(levelNodes[size_t(currentLevel)])].TagIsRule = true;
        }
        currentLevel = target + 1;
        const qint32 parent = levelNodes[size_t(target)];
        const qint32 node = AddNode(tab, parent, QString(), row, r);
        tab.Nodes[size_t(node)].TagIsRule = true;
        const DisplayPlan* plan = rules[size_t(r)].Display.get();
        if (plan && plan->NamesPolicyShare()) {
            // A GPO named by its GUID takes the names looked up before its
            // line: its text is made now. (Such a node is mostly a parent
            // whose marks are written into its text.)
            QString text = plan->Text(tab, parent, i, CutOf(rule), LogTab::kEditRoom);
            if (timed) text = timeDiff + QStringLiteral(" - ") + text;
            tab.EditNodeText(node) = std::move(text);
        } else {
            // A GPO named by its path is looked up now, in the fill's order:
            // the names looked up are kept, so its text, made when it is
            // read, finds the same name. The parent's marks now, in order.
            if (plan) {
                if (plan->NamesPolicy()) plan->LookUpPolicies(i, CutOf(rule));
                plan->MarkParent(tab, parent, i, CutOf(rule));
            }
            tab.DeferNodeText(node);
        }
        tab.RowRules[size_t(row)] = r;
        levelNodes[size_t(currentLevel)] = node;
    }
}
}  // namespace logtree

void ProcessTab(int tabIndex, const ProcessTabOptions& options) {
    LastFillStretches = 1;
    LogTab& tab = LogTabs[size_t(tabIndex)];
    tab = LogTab();

    const RuleSet set;
    const std::vector<CompiledRule>& rules = set.rules;
    // A line node's text is made when the views first read it (a screen
    // shows some fifty of a tab's nodes), from the rules as they are now.
    auto textRules = std::make_shared<NodeTextRules>();
    textRules->showTimes = options.ShowTimes;
    textRules->rules.reserve(LogRules.size());
    for (size_t r = 0; r < LogRules.size(); ++r)
        textRules->rules.push_back({rules[r].Display, LogRules[r].Display, CutOf(LogRules[r]), LogRules[r].Level});
    tab.TextRules = textRules;
    const bool prefTab = tabIndex == 2 || tabIndex == 3;
    const bool filtered = prefTab && options.PreferenceType.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0;
    const bool tracing = !DebugLogFile.isEmpty();
    // A trace line per log line: written in blocks.
    std::optional<DebugLogBatch> batch;
    if (tracing) batch.emplace();
    QElapsedTimer progressClock;
    progressClock.start();

    const qint32 lastLine = qint32(LogLines.size()) - 1;
    TabFillShare* share = options.Share;
    // A large log's All Entries, Machine and User Policy keep their runs
    // alone (below), which needs every line of the tab matched first: a
    // fill without a share makes its own.
    TabFillShare own;
    const qint32 leastLines = std::max<qint32>(RunsOnDemand.Lines, 1);
    const bool runsTab = tabIndex == 4 || tabIndex == 0 || tabIndex == 1;
    if (runsTab && !tracing && lastLine >= leastLines && !share) share = &own;
    // A share made for more lines than there are is not this fill's; one
    // matched while the lines were parsed covers them, and those added after.
    if (share && share->MatchAt.size() > size_t(lastLine + 1)) {
        share->MatchAt.clear();
        share->Rules.assign(1, 0);
        share->OneRuleAt.clear();
        share->LinesMade = false;
    }
    if (share) share->MatchAt.resize(size_t(lastLine + 1), -1);
    // Tabs 0 to 3 take the lines of one run kind: with a share, the four
    // lists are made in one pass over the lines instead of one pass each.
    if (share && tabIndex != 4 && (!share->LinesMade || share->LinesGone(tabIndex))) {
        for (auto& list : share->Lines) list.clear();
        share->linesGone_.fill(false);
        for (qint32 i = 1; i <= lastLine; ++i) {
            const int kind = LogLines[size_t(i)].RunKind;
            if (kind >= 1 && kind <= 4) share->Lines[size_t(kind - 1)].push_back(i);
        }
        share->LinesMade = true;
    }
    const std::vector<qint32>* list = share && tabIndex != 4 ? &share->Lines[size_t(tabIndex)] : nullptr;
    // The rows: every line on All Entries, the listed lines on the others.
    const size_t rowsAhead = tabIndex == 4 ? size_t(lastLine) : list ? list->size() : 0;
    const bool runsAlone = runsTab && share && !tracing && rowsAhead >= size_t(leastLines);
    // Such a tab keeps its runs alone, where the rules let each run be
    // filled apart (no trace to write in the fill's order): it takes no
    // room for a node a row.
    // All Entries lists every line, in order: its rows are the lines.
    BeginTab(tab, runsAlone ? 0 : rowsAhead, tabIndex == 4 ? 1 : 0);
    if (runsAlone) {
        const auto breathe = [&](qint32 i) {
            if (options.Breathe && !options.Breathe(i)) return false;
            if (progressClock.elapsed() > 1000) {
                progressClock.restart();
                if (options.Progress) options.Progress(i);
            }
            return true;
        };
        // The tab's lines the share has not matched yet (all of them without one).
        const qint32* at = list ? list->data() : nullptr;
        {
            LineMatcher matcher(*share);
            for (size_t k = 1; k <= rowsAhead; ++k) {
                const qint32 i = at ? at[k - 1] : qint32(k);
                if ((k & 1023) == 0 && !breathe(i)) {
                    tab = LogTab();
                    return;
                }
                if (share->MatchAt[size_t(i)] < 0) matcher.Match(i);
            }
        }
        const FillWith with{set, options, share, false, false};
        switch (FillRunsAlone(tab, with, at, rowsAhead, breathe)) {
            case Stretched::Filled:
                textRules->names = PolicyNameCache;
                textRules->namesKept = true;
                tab.MakeChildren();
                return;
            case Stretched::Stopped: return;
            case Stretched::No: ReserveTab(tab, rowsAhead); break;
        }
    }
    tab.ChildStart.reserve(tab.Nodes.capacity() + 1);
    tab.ChildNodes.reserve(tab.Nodes.capacity());
    // That room, the children's lists' and the rows' are fresh pages, made
    // present ahead of the fill on a thread of their own rather than faulted
    // in one by one (the lists' ahead of the fill's end, which writes them).
    PagesAhead pages;
    const LogTreeNode* const nodesAt = tab.Nodes.data();
    const auto room = [](const auto& v) -> PagesAhead::Range { return {v.data(), v.data() + v.capacity(), false}; };
    if (rowsAhead > 65536)
        pages.Start({room(tab.Nodes), room(tab.RowLinesListed()), room(tab.RowRules), room(tab.ChildStart),
                     room(tab.ChildNodes)});
    // Once filled, the room left over is given back: the thread may have
    // made its pages present.
    const auto finish = [&] {
        pages.Stop();
        // The names the fill looked up, for its texts read after it.
        textRules->names = PolicyNameCache;
        textRules->namesKept = true;
        tab.MakeChildren();
        if (rowsAhead > 65536) {
            DropUnusedPages(tab.Nodes);
            DropUnusedPages(tab.ChildStart);
            DropUnusedPages(tab.ChildNodes);
        }
    };

    const FillWith with{set, options, share, prefTab, filtered};
    TabFiller filler(with, tab);
    const auto place = [&](qint32 i) { filler.Place(i); };

    // A breath at the line reached, and the progress shown: false once the
    // breath asked to stop.
    const auto breathe = [&](qint32 i) {
        // (Nodes beyond the room taken moved them elsewhere: that is not made ahead.)
        if (tab.Nodes.data() != nodesAt) pages.Stop();
        pages.Advance(0, tab.Nodes.data() + tab.Nodes.size());
        pages.Advance(1, tab.RowLinesListed().data() + tab.RowLinesListed().size());
        pages.Advance(2, tab.RowRules.data() + tab.RowRules.size());
        if (options.Breathe && !options.Breathe(i)) return false;
        if (progressClock.elapsed() > 1000) {
            progressClock.restart();
            if (options.Progress) options.Progress(i);
        }
        return true;
    };
    // Every 1,024 lines; false once the breath asked to stop: the tab is then left empty.
    const auto progress = [&](qint32 i, qint32 count) {
        if ((count & 1023) != 0 || breathe(i)) return true;
        pages.Stop();
        tab = LogTab();
        return false;
    };
    // Records and messages are fetched ahead, as no cache holds them: the
    // line some places on has its record asked for, a nearer one its message
    // (when it is to be read).
    constexpr size_t kRecordAhead = 16, kTextAhead = 8;
    // A line the fill has matched already is not read at all (but on a
    // Preferences tab).
    const auto toRead = [&](qint32 i) { return !share || prefTab || share->MatchAt[size_t(i)] < 0; };
    const auto fetchAhead = [&](const qint32* at, size_t k, size_t n) {
        if (k + kRecordAhead < n && toRead(at[k + kRecordAhead]))
            __builtin_prefetch(&LogLines[size_t(at[k + kRecordAhead])]);
        if (k + kTextAhead < n && toRead(at[k + kTextAhead])) LogLines[size_t(at[k + kTextAhead])].PrefetchText();
    };
    // (The Preferences tabs' fill is on this thread alone.)
    bool tracedAhead = false;
    if (share && !prefTab) {
        // Without a list: All Entries, every line.
        const size_t n = list ? list->size() : size_t(lastLine);
        // The trace names every line in order, whatever the tab makes of it
        // (the fill writes nothing else there): with stretches to come, it
        // is written first, and the tree made on the threads after it.
        if (tracing && MayFillInStretches(with, n)) {
            for (qint32 i = 1; i <= lastLine; ++i) {
                DebugLogNumbered(QLatin1String("Processing Tab "), i);
                if (!progress(i, i)) return;
            }
            tracedAhead = true;
        }
        if (!tracing || tracedAhead) {
            switch (FillInStretches(filler, with, list ? list->data() : nullptr, n, breathe, pages)) {
                case Stretched::Filled: finish(); return;
                case Stretched::Stopped: return;
                case Stretched::No: break;
            }
        }
    }
    if (list && (!tracing || tracedAhead)) {
        const size_t n = list->size();
        const qint32* at = list->data();
        for (size_t k = 0; k < n; ++k) {
            fetchAhead(at, k, n);
            if (!progress(at[k], qint32(k + 1))) return;
            place(at[k]);
        }
        finish();
        return;
    }
    // Every line is traced, taken by the tab or not.
    size_t next = 0;
    for (qint32 i = 1; i <= lastLine; ++i) {
        if (tracing && !tracedAhead) DebugLogNumbered(QLatin1String("Processing Tab "), i);
        if (!progress(i, i)) return;
        if (list) {
            if (next >= list->size() || (*list)[next] != i) continue;
            fetchAhead(list->data(), next, list->size());
            ++next;
        } else if (tabIndex != 4 && LogLines[size_t(i)].RunKind != tabIndex + 1) {
            continue;
        }
        place(i);
    }
    finish();
}

struct LineMatcher::State {
    RuleSet set;
    QString upper, wide;
    std::vector<qint32> matched;
};

namespace {
// One stretch of a parse's lines matched on one thread: each line's rules
// in a list of the stretch's own, to be kept in the share in line order.
class MatchStretch final : public LineWork::Stretch {
public:
    explicit MatchStretch(const RuleSet& set) : set_(set) {}
    void Begin(qint32 first) override {
        first_ = first;
        lines_.clear();
        rules_.clear();
        longest_ = 1;
    }
    void Line(const LineText& message, const LineText& function, bool ascii) override {
        const int phrase = MatchMessage(set_, message, function, ascii, wide_, upper_, matched_);
        // (Where the line's list starts in the stretch's lists, plus one; 0 none.)
        qint32 at = 0;
        if (matched_.size() > 1) {
            at = qint32(rules_.size()) + 1;
            rules_.insert(rules_.end(), matched_.begin(), matched_.end());
        }
        longest_ = std::max(longest_, matched_.size());
        lines_.push_back(at << 2 | phrase);
    }
    // Keeps the lines' rules in the share, as KeepMatch keeps them line by line.
    void KeepIn(TabFillShare& share) const {
        const size_t end = size_t(first_) + lines_.size();
        if (share.MatchAt.size() < end) share.MatchAt.resize(end, -1);
        // (Kept line by line, each list takes no more room than the stretch's.)
        if (share.Rules.size() + rules_.size() + longest_ < (size_t(1) << 29)) {
            for (size_t k = 0; k < lines_.size(); ++k) {
                const qint32 local = lines_[k] >> 2;
                qint32 at = 0;
                if (local != 0) {
                    const qint32* list = rules_.data() + (local - 1);
                    size_t n = 1;
                    while (list[n - 1] != 0) ++n;
                    at = KeepList(share, list, n);
                }
                share.MatchAt[size_t(first_) + k] = at << 2 | (lines_[k] & 3);
            }
            return;
        }
        // Near the share's limit: each line as it would have been kept alone.
        std::vector<qint32> matched;
        for (size_t k = 0; k < lines_.size(); ++k) {
            matched.clear();
            for (qint32 r = lines_[k] >> 2; r != 0 && rules_[size_t(r - 1)] != 0; ++r)
                matched.push_back(rules_[size_t(r - 1)]);
            matched.push_back(0);
            KeepMatch(share, first_ + qint32(k), matched, lines_[k] & 3);
        }
    }

private:
    const RuleSet& set_;
    QString upper_, wide_;
    std::vector<qint32> matched_;
    qint32 first_ = 0;
    std::vector<qint32> lines_, rules_;
    size_t longest_ = 1;
};
}  // namespace

LineMatcher::LineMatcher(TabFillShare& share) : share_(share), state_(std::make_unique<State>()) {}
LineMatcher::~LineMatcher() = default;

void LineMatcher::Match(qint32 lineIndex, bool knownAscii) {
    if (size_t(lineIndex) >= share_.MatchAt.size())
        share_.MatchAt.resize(size_t(lineIndex) + 1, -1);  // grows its room by half or more
    State& s = *state_;
    const LogLine& line = LogLines[size_t(lineIndex)];
    const int phrase = MatchMessage(s.set, line.Text(), line.FunctionText(), knownAscii, s.wide, s.upper, s.matched);
    KeepMatch(share_, lineIndex, s.matched, phrase);
}

std::unique_ptr<LineWork::Stretch> LineMatcher::NewStretch() { return std::make_unique<MatchStretch>(state_->set); }

void LineMatcher::Keep(LineWork::Stretch& stretch) { static_cast<const MatchStretch&>(stretch).KeepIn(share_); }

bool LogTreeResetLinked() { return kRegisteredLogTree; }

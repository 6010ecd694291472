#include "logviewer/LogTree.h"

#include "foundation/OKMsgfile.h"
#include "logviewer/FreshMemory.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringMatcher>
#include <QVarLengthArray>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {
const bool kRegisteredLogTree =
    KeepStartValues(LogTabs, PolicyNameCache, DirectoryUnavailable, ParallelFill, LastFillStretches);

const QString kEntering = QStringLiteral("ENTERING PROCESSGROUPPOLICYEX");
const QString kHandleChildren = QStringLiteral("HANDLE CHILDREN.");
const QString kCompletedClass = QStringLiteral("COMPLETED CLASS <");
const QString kUnknownFull = QStringLiteral("Unknown - Full File not loaded");
const QString kUnknown = QStringLiteral("Unknown");
constexpr int kMaxClassDepth = 15;
// A line's class phrase, as a fill's share keeps it beside its rules.
constexpr int kNoClassPhrase = 0, kHandleChildrenPhrase = 1, kCompletedClassPhrase = 2;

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

char16_t FoldAscii(char16_t c) { return unsigned(c - u'a') < 26u ? char16_t(c - (u'a' - u'A')) : c; }

// An ASCII message as it stands, UTF-16 or the line's own bytes: matched
// without a widened copy (a byte is the character of its Latin-1 code).
template <typename C>
struct AsciiText {
    const C* data;
    qsizetype n;
    qsizetype size() const { return n; }
    bool isEmpty() const { return n == 0; }
    char16_t operator[](qsizetype k) const { return char16_t(std::make_unsigned_t<C>(data[k])); }
    AsciiText last(qsizetype k) const { return {data + (n - k), k}; }
};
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

// An exact search for one text, inline (a rule's Contains is looked for in
// nearly every line): Horspool's skips by the last letter of the window,
// kept for the letters' low seven bits, so a letter beyond ASCII shares
// the smallest skip of its slot.
class TextSearch {
public:
    TextSearch() = default;
    explicit TextSearch(const QString& pattern) : pattern_(pattern) {
        const qsizetype m = pattern_.size();
        skip_.fill(quint16(std::min<qsizetype>(m, 0xFFFF)));
        for (qsizetype q = 0; q + 1 < m; ++q) {
            quint16& s = skip_[pattern_[q].unicode() & 127u];
            s = quint16(std::min<qsizetype>(s, m - 1 - q));
        }
    }
    bool In(QStringView text) const { return Search<false>(text.utf16(), text.size()); }
    // The same over ASCII text as it would read upper-cased.
    template <typename C>
    bool InFolded(AsciiText<C> text) const {
        return Search<true>(text.data, text.size());
    }

private:
    template <bool Folded, typename C>
    bool Search(const C* t, qsizetype n) const {
        const qsizetype m = pattern_.size();
        if (m == 0) return true;
        const char16_t* p = reinterpret_cast<const char16_t*>(pattern_.constData());
        const auto letter = [](C c) {
            const auto u = char16_t(std::make_unsigned_t<C>(c));
            return Folded ? FoldAscii(u) : u;
        };
        const char16_t last = p[m - 1];
        for (qsizetype end = m - 1; end < n;) {
            const char16_t c = letter(t[end]);
            if (c == last) {
                const C* w = t + end - (m - 1);
                if constexpr (Folded) {
                    qsizetype q = 0;
                    while (q < m - 1 && letter(w[q]) == p[q]) ++q;
                    if (q == m - 1) return true;
                } else if (memcmp(w, p, size_t(m - 1) * sizeof(C)) == 0) {
                    return true;
                }
            }
            end += skip_[c & 127u];
        }
        return false;
    }

    QString pattern_;
    std::array<quint16, 128> skip_{};
};

enum Mark {
    IncPar = 1,
    NoIncPar = 2,
    ParentOk = 4,
    ParentSkip = 8,
    ParentMessage = 16,
    ParentFailedFilter = 32,
    ClearFilterFailed = 64
};

// A display text cut once at its placeholders: a fill makes a node text
// for nearly every line, and looking for a dozen placeholders in any case
// cost more than the rest of the node.
class DisplayPlan {
public:
    explicit DisplayPlan(const QString& s) {
        struct Token {
            QLatin1String text;
            int kind;  // 0 parameter, 1 OU, 2 policy, 3 policy share, 4 start time, else a Mark
        };
        static const Token tokens[] = {
            {QLatin1String("&PARM&"), 0},
            {QLatin1String("&OU&"), 1},
            {QLatin1String("&POL&"), 2},
            {QLatin1String("&POLSHARE&"), 3},
            {QLatin1String("&INCPAR&"), 100 + IncPar},
            {QLatin1String("&NOINCPAR&"), 100 + NoIncPar},
            {QLatin1String("&STARTTIME&"), 4},
            {QLatin1String("&ADDPARENTOK&"), 100 + ParentOk},
            {QLatin1String("&ADDPARENTSKIP&"), 100 + ParentSkip},
            {QLatin1String("&ADDPARENTMESSAGE&"), 100 + ParentMessage},
            {QLatin1String("&ADDPARENTFAILEDFILTER&"), 100 + ParentFailedFilter},
            {QLatin1String("&CLEARFILTERFAILED&"), 100 + ClearFilterFailed},
        };
        // The text before "&ADDPARENTMESSAGE&" is kept only where it is used.
        prefixTaken_ = !s.contains(QLatin1String("&ADDPARENTMESSAGE&"), Qt::CaseInsensitive);
        Piece piece;
        qsizetype from = 0;
        while (from < s.size()) {
            const qsizetype amp = s.indexOf(u'&', from);
            if (amp < 0) break;
            const Token* hit = nullptr;
            for (const Token& t : tokens)
                if (QStringView(s).mid(amp).startsWith(t.text, Qt::CaseInsensitive)) {
                    hit = &t;
                    break;
                }
            piece.plain += QStringView(s).mid(from, amp - from);
            if (!hit) {
                piece.plain += u'&';
                from = amp + 1;
                continue;
            }
            piece.kind = hit->kind;
            piece.token = s.mid(amp, hit->text.size());
            if (hit->kind >= 100) marks_ |= hit->kind - 100;
            if (hit->kind == 2 || hit->kind == 3) lineAlone_ = false;
            namesPolicy_ = namesPolicy_ || hit->kind == 2;
            namesPolicyShare_ = namesPolicyShare_ || hit->kind == 3;
            pieces_.push_back(std::move(piece));
            piece = Piece();
            from = amp + hit->text.size();
        }
        piece.plain += QStringView(s).mid(from);
        pieces_.push_back(std::move(piece));
    }

    // How many letters of a line's message its rule's prefix and suffix
    // take: the parameter is what stands between.
    struct Cut {
        qsizetype pre = 0, suf = 0;
    };

    // The node text of the line, and then the marks on the parent node (a
    // parentNode of -1 takes none). One pass over the display text: what a
    // placeholder is replaced by is never read again, so log text holding
    // "&PARM&" stays as it is.
    QString Text(LogTab& tab, qint32 parentNode, qint32 lineIndex, Cut cut, qsizetype room = 0) const;
    // Whether the node text depends on the line alone: a GPO's name
    // (&POL&, &POLSHARE&) comes from the names looked up so far, and may be
    // looked up in the directory, so it is made in the fill's order.
    bool LineAlone() const { return lineAlone_; }
    // The two halves of Text for a text of the line alone: the marks on the
    // parent now, in the fill's order, and the node text when it is read.
    void MarkParent(LogTab& tab, qint32 parentNode, qint32 lineIndex, Cut cut) const;
    // (room: letters more the text's room takes, for marks written into it after.)
    QString TextOf(qint32 lineIndex, Cut cut, qsizetype room = 0) const;
    // Whether the line's node writes into its parent's text (&INCPAR&, &ADDPARENTOK& ...).
    bool HasMarks() const { return marks_ != 0; }
    // Whether the text names a GPO by its path (&POL&) or by its GUID (&POLSHARE&).
    bool NamesPolicy() const { return namesPolicy_; }
    bool NamesPolicyShare() const { return namesPolicyShare_; }

private:
    struct Piece {
        QString plain;  // the text before the placeholder
        int kind = -1;  // -1: the text's end, no placeholder
        QString token;  // the placeholder as written
    };
    // What each placeholder of a line stands for, in their order, and the
    // length of the text they make.
    struct Replacement {
        QString text;
        LineText part;  // the parameter as it stands in the line
        bool isPart = false;
    };
    struct Replaced {
        QVarLengthArray<Replacement, 8> replacements;
        qsizetype length = 0, pieces = 0;
        const QString* only = nullptr;  // the one piece that is not empty, when there is one
    };
    void Replace(qint32 lineIndex, Cut cut, Replaced& out) const;
    static void Append(QString& to, const Replacement& r);
    QString Compose(const Replaced& replaced, qsizetype room = 0) const;
    void Mark(QString& parent, const Replaced& replaced) const;

    std::vector<Piece> pieces_;
    bool prefixTaken_ = true;
    bool lineAlone_ = true;
    bool namesPolicy_ = false, namesPolicyShare_ = false;
    int marks_ = 0;
};

DisplayPlan::Cut CutOf(const LogRule& rule) { return {rule.ScanPre.size(), rule.ScanSuf.size()}; }
}  // namespace

// What a tab's deferred node texts are made from, as its fill had them.
struct NodeTextRules {
    struct Rule {
        std::shared_ptr<const DisplayPlan> plan;  // none: the display text as it stands
        QString display;
        DisplayPlan::Cut cut;
        int level = 0;
    };
    std::vector<Rule> rules;
    bool showTimes = false;
};

namespace {
// A rule's texts upper-cased once per tab, not once per line; a searched
// text with its skip table made once.
struct CompiledRule {
    QString Pre, Suf, Contains, Program;
    // The upper-cased prefix and suffix as bytes, when they are ASCII (an
    // ASCII message of bytes is compared with them eight letters at a time).
    std::string PreBytes, SufBytes;
    bool PreAscii = false, SufAscii = false;
    TextSearch ContainsSearch;
    QStringMatcher ProgramMatcher;
    bool DisplayHasMark = false;
    // Made for a display text with placeholders.
    std::shared_ptr<const DisplayPlan> Display;
};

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

// The class name between the first "<" and the next ">", upper-cased:
// only the name is copied out of the line.
QString ClassName(const LineText& message) {
    const qsizetype open = IndexOf(message, u'<');
    if (open < 0) return QString();
    const qsizetype close = IndexOf(message, u'>', open + 1);
    if (close < 0) return QString();
    return UpperText(message.mid(open + 1, close - open - 1).toString());
}

// The text between the first "{" and the following "}", upper-cased.
QString BracedGuid(const QString& text) {
    const qsizetype open = text.indexOf(u'{');
    if (open < 0) return QString();
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0) return QString();
    return text.mid(open + 1, close - open - 1).toUpper();
}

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

qint32 AddNode(LogTab& tab, qint32 parent, QString text, qint32 row, qint32 number) {
    const qint32 id = qint32(tab.Nodes.size());
    // The children's lists are made when the fill ends: a count here.
    const qint32 rowInParent = tab.Nodes[size_t(parent)].ChildCount++;
    // Made in its place (a node a line).
    LogTreeNode& node = tab.Nodes.emplace_back();
    node.Parent = parent;
    node.RowInParent = rowInParent;
    node.TagRow = row;
    node.TagNumber = number;
    tab.EditNodeText(id) = std::move(text);
    return id;
}

// A DN of the user's own domain: relative names of the form name=value and
// no server part, so nothing from the log chooses where the program connects.
bool IsPlainDn(const QString& p) {
    if (p.contains(u'/')) return false;
    const QStringList parts = SplitDn(p);
    if (parts.isEmpty()) return false;
    for (const QString& part : parts)
        if (part.indexOf(u'=') <= 0) return false;
    return true;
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

// The rules as one fill matches them: compiled once, with RuleHash's
// letters for ASCII messages read from their upper-cased text.
struct RuleSet {
    std::vector<CompiledRule> rules;
    int deepest = 0;
    std::array<int, 128> hashCode{};
    // Each bucket's chain as a list, with the first letter of each rule's
    // upper-cased prefix (0 for none): every line walks bucket 0's chain,
    // and a rule's record is large.
    struct Link {
        qint32 rule;
        char16_t first;
        // The prefix's first eight letters as bytes (an ASCII message's
        // upper-cased head is compared with them at once), and which bytes
        // count; a prefix beyond ASCII there never matches an ASCII message.
        bool asciiNever;
        quint64 head, headMask;
    };
    std::vector<std::vector<Link>> chains = std::vector<std::vector<Link>>(RuleHashTable.size());
    RuleSet() {
        rules.reserve(LogRules.size());
        for (const LogRule& r : LogRules) {
            rules.push_back(Compile(r));
            deepest = std::max(deepest, r.Level);
        }
        for (char16_t c = 0; c < 128; ++c) {
            const int code = CodePageByte(c);
            hashCode[c] = code >= 0 ? code : '?';
        }
        for (size_t h = 0; h < chains.size(); ++h)
            for (int r = RuleHashTable[h]; r != 0; r = LogRules[size_t(r)].NextInHash) {
                const QString& pre = rules[size_t(r)].Pre;
                Link link{r, pre.isEmpty() ? u'\0' : char16_t(pre[0].unicode()), false, 0, 0};
                for (qsizetype k = 0; k < std::min<qsizetype>(pre.size(), 8); ++k) {
                    const char16_t c = pre[k].unicode();
                    if (c >= 0x80) link.asciiNever = true;
                    link.head |= quint64(c & 0xFFu) << (8 * k);
                    link.headMask |= quint64(0xFFu) << (8 * k);
                }
                chains[h].push_back(link);
            }
    }
};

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

// Keeps a line's rules and phrase in the share, for the line's other tabs.
void KeepMatch(TabFillShare& share, qint32 line, const std::vector<qint32>& matched, int phrase) {
    // (A list too long to be kept this way is found again on the next tab.)
    if (share.Rules.size() + matched.size() >= (size_t(1) << 29)) return;
    // Lines without a match share the list's empty end at 0.
    qint32 at = 0;
    if (matched.size() > 1) {
        at = qint32(share.Rules.size());
        share.Rules.insert(share.Rules.end(), matched.begin(), matched.end());
    }
    share.MatchAt[size_t(line)] = at << 2 | phrase;
}

}  // namespace

QString LogTreeNode::Tag() const {
    if (TagRow == 0 && TagNumber == 0) return QString();
    return QString::number(TagRow) + QStringLiteral(" - ") + QString::number(TagNumber);
}

void LogTab::MakeChildren() {
    const size_t n = Nodes.size();
    ChildStart.assign(n + 1, 0);
    // Every node but the root is one node's child.
    ChildNodes.assign(n > 0 ? n - 1 : 0, 0);
    // A parent comes before its children, so its start is known when they are placed.
    qint32 at = 0;
    for (size_t k = 0; k < n; ++k) {
        const LogTreeNode& node = Nodes[k];
        ChildStart[k] = at;
        at += node.ChildCount;
        if (node.Parent >= 0) ChildNodes[size_t(ChildStart[size_t(node.Parent)] + node.RowInParent)] = qint32(k);
    }
    ChildStart[n] = at;
}

QString LogTab::RowTag(qint32 row) const {
    const qint32 r = RowRules[size_t(row)];
    return r == 0 ? QString() : QString::number(r);
}

bool Resolve(qint32 lineIndex, qint32 ruleIndex) {
    const LogLine& line = LogLines[size_t(lineIndex)];
    return Matches(Compile(LogRules[size_t(ruleIndex)]), QStringView(UpperText(line.Text().toString())),
                   LineFunction(line.FunctionText()));
}

namespace {
// The classes a fill is within: each "Handle children." line opens the
// class its line before names, a "Completed class <" line closes the one
// it names and those opened after it. Depth 0 is the same state whatever
// came before (the stack holds its empty element 0 alone).
struct ClassState {
    std::vector<QString> stack = std::vector<QString>(1);
    int depth = 0;
    void Note(int phrase, qint32 i) {
        if (phrase == kHandleChildrenPhrase) {
            const QString name = i > 1 ? ClassName(LogLines[size_t(i - 1)].Text()) : QString();
            if (!name.isEmpty() && depth < kMaxClassDepth) {
                ++depth;
                stack.resize(size_t(depth));
                stack.push_back(name);
            }
        } else if (phrase == kCompletedClassPhrase) {
            const QString name = ClassName(LogLines[size_t(i)].Text());
            for (int k = 1; k <= depth; ++k) {
                if (stack[size_t(k)] == name) {
                    depth = k - 1;
                    stack.resize(size_t(k));
                    break;
                }
            }
        }
    }
};

// A tab's root, and its room for `rows` rows and their nodes. Most lines
// of a machine's log are recognised, each giving a node: the room is taken
// once (only what is used is touched), not grown by moving every node made
// so far again and again.
void BeginTab(LogTab& tab, size_t rows) {
    tab.RowLines.reserve(rows + 1);
    tab.RowRules.reserve(rows + 1);
    tab.Nodes.reserve(rows + rows / 8 + 16);
    tab.Nodes.emplace_back();
    tab.EditNodeText(0) = QStringLiteral("Root");
}

// What every stretch of one tab's fill reads alike.
struct FillWith {
    const RuleSet& set;
    const ProcessTabOptions& options;
    TabFillShare* share;
    bool prefTab, filtered;
};

// One fill's state over the lines it places, in order, into its tab: the
// whole tab, or a stretch of whole runs of it.
struct TabFiller {
    TabFiller(const FillWith& with, LogTab& into)
        : tab(into),
          set(with.set),
          rules(with.set.rules),
          options(with.options),
          share(with.share),
          prefTab(with.prefTab),
          filtered(with.filtered),
          // Room for the deepest rule with every class open, and its line node.
          levelNodes(size_t(with.set.deepest + kMaxClassDepth + 2), 0) {}
    void Place(qint32 i);

    LogTab& tab;
    const RuleSet& set;
    const std::vector<CompiledRule>& rules;
    const ProcessTabOptions& options;
    TabFillShare* share;
    const bool prefTab, filtered;
    std::vector<qint32> levelNodes;
    int currentLevel = 0;
    ClassState classes;
    QString upper;
    // A narrow message widened, into room kept from line to line.
    QString wide;
    std::vector<qint32> matched;
};

void TabFiller::Place(qint32 i) {
    const LogLine& line = LogLines[size_t(i)];
    if (filtered && line.Extension().compare(options.PreferenceType, Qt::CaseInsensitive) != 0) return;

    tab.RowLines.push_back(i);
    tab.RowRules.push_back(0);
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
            while (target >= currentLevel + 1) {
                ++currentLevel;
                levelNodes[size_t(currentLevel)] =
                    AddNode(tab, levelNodes[size_t(currentLevel - 1)],
                            currentLevel == target ? parentText : kUnknownFull, row, currentLevel);
            }
            currentLevel = target;
            // The root cannot be replaced: a parent text at depth 0 hangs under it.
            if (target > 0 && !HoldsParentText(tab.NodeText(levelNodes[size_t(target)]), rule.ParentText))
                levelNodes[size_t(target)] = AddNode(tab, levelNodes[size_t(target - 1)], parentText, row, target);
        }
        while (target >= currentLevel + 1) {
            ++currentLevel;
            levelNodes[size_t(currentLevel)] = AddNode(tab, levelNodes[size_t(currentLevel - 1)], kUnknown, row, r);
            tab.Nodes[size_t(levelNodes[size_t(currentLevel)])].TagIsRule = true;
        }
        currentLevel = target + 1;
        const qint32 parent = levelNodes[size_t(target)];
        const qint32 node = AddNode(tab, parent, QString(), row, r);
        tab.Nodes[size_t(node)].TagIsRule = true;
        const DisplayPlan* plan = rules[size_t(r)].Display.get();
        if (plan && !plan->LineAlone()) {
            // (Such a node is mostly a parent whose marks are written into its text.)
            QString text = plan->Text(tab, parent, i, CutOf(rule), LogTab::kEditRoom);
            if (timed) text = timeDiff + QStringLiteral(" - ") + text;
            tab.EditNodeText(node) = std::move(text);
        } else {
            // The parent's marks now, in order; the text when it is read.
            if (plan) plan->MarkParent(tab, parent, i, CutOf(rule));
            tab.DeferNodeText(node);
        }
        tab.RowRules[size_t(row)] = r;
        levelNodes[size_t(currentLevel)] = node;
    }
}

// (Below, with the node texts.)
LineText ParameterOf(qint32 lineIndex, DisplayPlan::Cut cut);

// How many threads a large fill takes in all: as many as the processors
// the program may run on, from three on (on two, the scan and the join
// cost about what the second thread saves).
int FillThreads() {
    if (ParallelFill.Threads > 0) return ParallelFill.Threads;
    const int processors = UsableProcessors();
    return processors >= 3 ? processors : 1;
}

// The threads of one large fill, made once for its steps. Making a thread
// may wait for the system for milliseconds while others fault fresh pages
// in, so this thread makes one, which makes the others and then serves as
// they do: a thread made late only takes less of the work. Run hands out
// the items of one step to them and to this thread, which breathes while
// the items others took end; the threads end with the pool.
class FillThreadPool {
public:
    explicit FillThreadPool(int count) : count_(count) {
        if (count_ < 2) return;
        try {
            first_ = std::thread([this] {
                MakeOthers();
                Serve();
            });
            pthread_setname_np(first_.native_handle(), FillThreadName);
        } catch (const std::system_error&) {}
    }
    FillThreadPool(const FillThreadPool&) = delete;
    FillThreadPool& operator=(const FillThreadPool&) = delete;
    ~FillThreadPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        // (Once the first has ended, no other is made.)
        if (first_.joinable()) first_.join();
        for (std::thread& t : others_) t.join();
    }

    // Items 0 to count - 1 of a step: item(k, false) on the pool's threads,
    // and on this one lead() first, then item(k, true). A false from lead
    // or from this thread's item, or from a breath (breathe() while the
    // others' items end, at least every 4 ms), asks to stop: stop is set
    // (the items look at it) and Run returns false once no item runs.
    template <typename Lead, typename Item, typename Breath>
    bool Run(size_t count, std::atomic<bool>& stop, const Lead& lead, const Item& item, const Breath& breathe) {
        auto step = std::make_shared<Step>();
        step->count = count;
        step->item = [&item](size_t k) { item(k, false); };
        {
            std::lock_guard lock(mutex_);
            step_ = step;
            ++generation_;
        }
        wake_.notify_all();
        bool going = lead();
        for (size_t k; (k = step->next++) < count;) {
            if (going && !stop.load(std::memory_order_relaxed)) going = item(k, true);
            step->Done();
        }
        {
            std::unique_lock lock(step->mutex);
            const auto done = [&] { return step->done == step->count; };
            while (!done()) {
                if (!going) {
                    stop.store(true);
                    step->ended.wait(lock, done);
                    break;
                }
                if (step->ended.wait_for(lock, std::chrono::milliseconds(4), done)) break;
                lock.unlock();
                going = breathe();
                lock.lock();
            }
        }
        if (!going) stop.store(true);
        std::lock_guard lock(mutex_);
        step_.reset();
        return going;
    }

private:
    struct Step {
        size_t count = 0;
        std::function<void(size_t)> item;
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable ended;
        size_t done = 0;
        void Done() {
            {
                std::lock_guard lock(mutex);
                if (++done != count) return;
            }
            ended.notify_one();
        }
    };

    void MakeOthers() {
        for (int t = 2; t < count_; ++t) {
            std::thread thread;
            try {
                thread = std::thread([this] { Serve(); });
                pthread_setname_np(thread.native_handle(), FillThreadName);
            } catch (const std::system_error&) {
                return;
            }
            std::lock_guard lock(mutex_);
            others_.push_back(std::move(thread));
            if (quit_) return;
        }
    }

    void Serve() {
        quint64 seen = 0;
        for (;;) {
            std::shared_ptr<Step> step;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || (step_ && generation_ != seen); });
                if (quit_) return;
                seen = generation_;
                step = step_;
            }
            // (A step whose items were all taken before this thread came: nothing to do.)
            for (size_t k; (k = step->next++) < step->count;) {
                step->item(k);
                step->Done();
            }
        }
    }

    const int count_;
    std::thread first_;
    std::vector<std::thread> others_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Step> step_;
    quint64 generation_ = 0;
    bool quit_ = false;
};

enum class Stretched { No, Filled, Stopped };

// Whether a fill of n lines may take stretches, as far as its size, the
// threads and the rules tell (the lines' matches tell the rest).
bool MayFillInStretches(const FillWith& with, size_t n) {
    if (FillThreads() < 2 || n < size_t(std::max<qint32>(ParallelFill.Lines, 2))) return false;
    for (size_t r = 1; r < LogRules.size(); ++r) {
        const DisplayPlan* plan = with.set.rules[r].Display.get();
        if (plan && (plan->NamesPolicyShare() || (plan->HasMarks() && LogRules[r].Level <= 0))) return false;
    }
    return true;
}

// Fills a large tab in stretches of whole runs on several threads: the
// lines list[0] to list[n - 1] (lines 1 to n without a list), whose rules
// and class phrases the share holds. The first stretch is filled into the
// tab itself, by `first` on this thread, the others each into a tab of its
// own, which are then moved after it. Returns No where the tab is to be
// filled on one thread (nothing changed yet), Stopped where a breath
// (breathe(line), false to stop) asked to stop: the tab is then left empty
// and every thread has ended.
//
// Why the stretches make the one fill's tree: a line whose first rule
// places its node at depth 0 (a level of 0 or less, no class open after
// its phrase) hangs that node under the root and leaves the fill at depth
// 1 with it, whatever came before: the parent text of a rule at depth 0
// adds no node, and the levels above 1 are read only after they are made
// again. The class state at depth 0 is the same whatever came before too.
// So a stretch begun at such a line, with the fill's state at its start,
// makes the same nodes as the one fill there, but for their numbers, rows
// and the root's count of children, which the join adds. What a stretch's
// node texts read is the stretch's own tab, the lines and the rules, but
// for two things that reach across runs, which keep the fill on one
// thread: a rule at depth 0 whose marks write into the root's text, and a
// GPO named by its GUID (&POLSHARE&: the names looked up before its line).
template <typename Breath>
Stretched FillInStretches(TabFiller& first, const FillWith& with, const qint32* list, size_t n, const Breath& breathe,
                          PagesAhead& pages) {
    if (!MayFillInStretches(with, n)) return Stretched::No;
    const int threads = FillThreads();
    const auto lineAt = [list](size_t k) { return list ? list[k] : qint32(k + 1); };
    const auto planOf = [&](qint32 r) { return with.set.rules[size_t(r)].Display.get(); };
    bool namesPolicy = false;
    for (size_t r = 1; r < LogRules.size(); ++r)
        if (const DisplayPlan* plan = planOf(qint32(r))) namesPolicy = namesPolicy || plan->NamesPolicy();
    LogTab& tab = first.tab;
    const auto stopped = [&] {
        pages.Stop();
        tab = LogTab();
        return Stretched::Stopped;
    };

    // Where a stretch may begin (as above), and the parameters of the
    // lines' &POL& texts, in chunks on the threads: each chunk's lines with
    // a class phrase, its lines whose first rule has a level of 0 or less,
    // and its parameters in the order they first stand there. A line not
    // matched yet is matched by the fill, which keeps it in the share: then
    // one thread fills the tab.
    struct Scan {
        bool unmatched = false;
        std::vector<std::pair<size_t, int>> phrases;
        std::vector<size_t> atZero;
        std::vector<QString> parameters;
    };
    const TabFillShare& share = *with.share;
    const size_t chunks = std::min(n, size_t(threads) * 4);
    std::vector<Scan> scans(chunks);
    std::atomic<bool> stop{false};
    FillThreadPool pool(threads);
    {
        const auto scan = [&](size_t c, bool caller) {
            Scan& out = scans[c];
            QSet<QString> seen;
            for (size_t k = c * n / chunks, end = (c + 1) * n / chunks; k < end; ++k) {
                const qint32 i = lineAt(k);
                const qint32 known = share.MatchAt[size_t(i)];
                if (known < 0) {
                    out.unmatched = true;
                    break;
                }
                if ((known & 3) != kNoClassPhrase) out.phrases.emplace_back(k, known & 3);
                const qint32* hits = share.Rules.data() + (known >> 2);
                if (*hits == 0) continue;
                if (LogRules[size_t(*hits)].Level <= 0) out.atZero.push_back(k);
                if (!namesPolicy) continue;
                for (; *hits != 0; ++hits)
                    if (const DisplayPlan* plan = planOf(*hits); plan && plan->NamesPolicy()) {
                        QString parameter = ParameterOf(i, CutOf(LogRules[size_t(*hits)])).toString();
                        if (!seen.contains(parameter)) {
                            seen.insert(parameter);
                            out.parameters.push_back(std::move(parameter));
                        }
                    }
            }
            // (This thread may take many chunks while the others start.)
            return !caller || breathe(lineAt(0));
        };
        if (!pool.Run(
                chunks, stop, [] { return true; }, scan, [&] { return breathe(lineAt(0)); }))
            return stopped();
    }
    // The class state, line after line of those with a phrase: a line at
    // depth 0 after its phrase may begin a stretch.
    std::vector<size_t> starts;
    {
        ClassState classes;
        for (const Scan& chunk : scans) {
            if (chunk.unmatched) return Stretched::No;
            auto phrase = chunk.phrases.begin();
            const auto noteUpTo = [&](size_t k) {
                for (; phrase != chunk.phrases.end() && phrase->first <= k; ++phrase)
                    classes.Note(phrase->second, lineAt(phrase->first));
            };
            for (const size_t k : chunk.atZero) {
                noteUpTo(k);
                if (k > 0 && classes.depth == 0) starts.push_back(k);
            }
            noteUpTo(n);
        }
    }
    // A few stretches a thread, so that one slower than the others (this
    // one breathes) leaves the rest to them.
    const size_t wanted = size_t(threads) * 4;
    std::vector<size_t> cuts{0};
    for (size_t j = 1; j < wanted; ++j) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), std::max(cuts.back() + 1, j * n / wanted));
        if (at == starts.end()) break;
        cuts.push_back(*at);
    }
    cuts.push_back(n);
    const size_t parts = cuts.size() - 1;
    if (parts < 2) return Stretched::No;
    // From here the fill is this one; the thread that makes pages ahead of
    // the first stretch gives way to the fill's own threads.
    pages.Stop();
    // The stretches filled so far; a breath names the end of one more.
    std::atomic<size_t> filled{0};
    const auto breath = [&] { return breathe(lineAt(cuts[std::min(filled.load() + 1, parts)] - 1)); };

    // The GPOs' names. The one fill looks up each parameter its &POL& texts
    // meet in the lines' order (the cache unchanged by one it has looked up
    // before), so only the first place of each matters: each chunk's
    // parameters in the order they first stand there are looked up here,
    // chunk after chunk, as ResolvePolicy looks them up for the one fill.
    // The cache then holds an entry for every path the stretches name, and
    // entries are only ever added at its end, so the first entry a path
    // finds now is the one it found at its line: the stretches only read
    // the cache, and neither add to it nor ask the directory.
    for (const Scan& chunk : scans)
        for (const QString& parameter : chunk.parameters) {
            ResolvePolicy(parameter);
            // (A name not met yet is asked of the directory: the windows breathe between them.)
            if (!breath()) return stopped();
        }
    scans.clear();

    // The stretches read the lines, the rules, the share and the cache, and
    // write their own tabs only. The threads with no stretch left make the
    // tab's room present while others still fill (only asking the system
    // for the pages: this thread may be writing there), in steps from its
    // start; what is left is faulted in by the join.
    const std::shared_ptr<const NodeTextRules> textRules = tab.TextRules;
    std::vector<LogTab> tabs(parts);  // [0]: the tab itself
    std::vector<std::pair<const char*, const char*>> room;
    {
        constexpr size_t kStep = size_t(4) << 20;
        const auto steps = [&](const auto& v) {
            const auto* from = reinterpret_cast<const char*>(v.data());
            const auto* end = reinterpret_cast<const char*>(v.data() + v.capacity());
            for (; from < end; from += std::min<size_t>(kStep, size_t(end - from)))
                room.emplace_back(from, from + std::min<size_t>(kStep, size_t(end - from)));
        };
        steps(tab.Nodes);
        steps(tab.RowLines);
        steps(tab.RowRules);
        steps(tab.ChildStart);
        steps(tab.ChildNodes);
    }
    const auto fillStretch = [&](size_t s, const auto& between) {
        LogTab& part = tabs[s];
        BeginTab(part, cuts[s + 1] - cuts[s]);
        part.TextRules = textRules;
        TabFiller filler(with, part);
        for (size_t k = cuts[s]; k < cuts[s + 1]; ++k) {
            if (((k + 1) & 1023) == 0 && !between(k)) return false;
            filler.Place(lineAt(k));
        }
        return true;
    };
    // This thread fills the first stretch, breathing as the one fill does
    // between its lines; then each thread takes the next stretch left, then
    // the next step of room to make present.
    const auto fillFirst = [&] {
        for (size_t k = 0; k < cuts[1]; ++k) {
            if (((k + 1) & 1023) == 0 && !breathe(lineAt(k))) return false;
            first.Place(lineAt(k));
        }
        ++filled;
        return true;
    };
    const auto fill = [&](size_t k, bool caller) {
        if (k + 1 < parts) {
            const bool whole = caller
                                   ? fillStretch(k + 1, [&](size_t at) { return breathe(lineAt(at)); })
                                   : fillStretch(k + 1, [&](size_t) { return !stop.load(std::memory_order_relaxed); });
            if (whole) ++filled;
            return whole;
        }
        const size_t r = k + 1 - parts;
        if (!stop.load(std::memory_order_relaxed) && filled.load() < parts)
            PopulateForWriting(room[r].first, room[r].second);
        return true;
    };
    if (!pool.Run(parts - 1 + room.size(), stop, fillFirst, fill, breath)) return stopped();

    // The join: the stretches' nodes numbered on from the tab's, their rows
    // after its rows, the root's children after its children.
    std::vector<size_t> nodeBase(parts), rowBase(parts);
    std::vector<qint32> rootBase(parts);
    size_t nodes = tab.Nodes.size(), rows = size_t(tab.RowCount());
    qint32 rootChildren = tab.Nodes[0].ChildCount;
    for (size_t s = 1; s < parts; ++s) {
        nodeBase[s] = nodes - 1;
        rowBase[s] = rows;
        rootBase[s] = rootChildren;
        nodes += tabs[s].Nodes.size() - 1;
        rows += size_t(tabs[s].RowCount());
        rootChildren += tabs[s].Nodes[0].ChildCount;
    }
    // (Hundreds of thousands of nodes made and the rows' room: a breath after each.)
    tab.Nodes.resize(nodes);
    if (!breath()) return stopped();
    tab.RowLines.resize(rows + 1);
    tab.RowRules.resize(rows + 1);
    if (!breath()) return stopped();
    tab.Nodes[0].ChildCount = rootChildren;
    const auto move = [&](size_t k, bool caller) {
        LogTab& part = tabs[k + 1];
        const qint32 nodeOffset = qint32(nodeBase[k + 1]), rowOffset = qint32(rowBase[k + 1]);
        LogTreeNode* to = tab.Nodes.data() + nodeBase[k + 1];
        for (size_t m = 1; m < part.Nodes.size(); ++m) {
            LogTreeNode& node = to[m];
            node = std::move(part.Nodes[m]);
            if (node.Parent == 0)
                node.RowInParent += rootBase[k + 1];
            else
                node.Parent += nodeOffset;
            node.TagRow += rowOffset;
        }
        std::copy(part.RowLines.begin() + 1, part.RowLines.end(), tab.RowLines.begin() + (rowOffset + 1));
        std::copy(part.RowRules.begin() + 1, part.RowRules.end(), tab.RowRules.begin() + (rowOffset + 1));
        part = LogTab();
        return !caller || breath();
    };
    // (A stop asked for meanwhile leaves the join unfinished: the tab is then emptied.)
    const bool going = pool.Run(
        parts - 1, stop, [] { return true; }, move, breath);
    if (!going) return stopped();
    LastFillStretches = int(parts);
    return Stretched::Filled;
}
}  // namespace

void ProcessTab(int tabIndex, const ProcessTabOptions& options) {
    LastFillStretches = 1;
    LogTab& tab = LogTabs[size_t(tabIndex)];
    tab = LogTab();

    const RuleSet set;
    const std::vector<CompiledRule>& rules = set.rules;
    // A line node's text is made when the views first read it (a screen
    // shows some fifty of a tab's nodes), from the rules as they are now.
    {
        auto textRules = std::make_shared<NodeTextRules>();
        textRules->showTimes = options.ShowTimes;
        textRules->rules.reserve(LogRules.size());
        for (size_t r = 0; r < LogRules.size(); ++r)
            textRules->rules.push_back({rules[r].Display, LogRules[r].Display, CutOf(LogRules[r]), LogRules[r].Level});
        tab.TextRules = std::move(textRules);
    }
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
    // A share made for more lines than there are is not this fill's; one
    // matched while the lines were parsed covers them, and those added after.
    if (share && share->MatchAt.size() > size_t(lastLine + 1)) {
        share->MatchAt.clear();
        share->Rules.assign(1, 0);
        share->LinesMade = false;
    }
    if (share) share->MatchAt.resize(size_t(lastLine + 1), -1);
    // Tabs 0 to 3 take the lines of one run kind: with a share, the four
    // lists are made in one pass over the lines instead of one pass each.
    if (share && tabIndex != 4 && !share->LinesMade) {
        for (auto& list : share->Lines) list.clear();
        for (qint32 i = 1; i <= lastLine; ++i) {
            const int kind = LogLines[size_t(i)].RunKind;
            if (kind >= 1 && kind <= 4) share->Lines[size_t(kind - 1)].push_back(i);
        }
        share->LinesMade = true;
    }
    const std::vector<qint32>* list = share && tabIndex != 4 ? &share->Lines[size_t(tabIndex)] : nullptr;
    // The rows: every line on All Entries, the listed lines on the others.
    const size_t rowsAhead = tabIndex == 4 ? size_t(lastLine) : list ? list->size() : 0;
    BeginTab(tab, rowsAhead);
    tab.ChildStart.reserve(tab.Nodes.capacity() + 1);
    tab.ChildNodes.reserve(tab.Nodes.capacity());
    // That room, the children's lists' and the rows' are fresh pages, made
    // present ahead of the fill on a thread of their own rather than faulted
    // in one by one (the lists' ahead of the fill's end, which writes them).
    PagesAhead pages;
    const LogTreeNode* const nodesAt = tab.Nodes.data();
    const auto room = [](const auto& v) -> PagesAhead::Range { return {v.data(), v.data() + v.capacity(), false}; };
    if (rowsAhead > 65536)
        pages.Start(
            {room(tab.Nodes), room(tab.RowLines), room(tab.RowRules), room(tab.ChildStart), room(tab.ChildNodes)});
    // Once filled, the room left over is given back: the thread may have
    // made its pages present.
    const auto finish = [&] {
        pages.Stop();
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
        pages.Advance(1, tab.RowLines.data() + tab.RowLines.size());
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
        const size_t base = share.Rules.size();
        if (base + rules_.size() + longest_ < (size_t(1) << 29)) {
            share.Rules.insert(share.Rules.end(), rules_.begin(), rules_.end());
            for (size_t k = 0; k < lines_.size(); ++k) {
                const qint32 local = lines_[k] >> 2;
                const qint32 at = local == 0 ? 0 : qint32(base) + local - 1;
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

// ---- Node texts ----

namespace {
// The parameter of the line for the rule: its message less as many letters
// as the rule's prefix and suffix hold, a part of the line's own text.
LineText ParameterOf(qint32 lineIndex, DisplayPlan::Cut cut) {
    const LineText whole = LogLines[size_t(lineIndex)].Text();
    const qsizetype pre = cut.pre, suf = cut.suf;
    if (whole.size() <= pre || whole.size() - pre <= suf) return LineText();
    return whole.mid(pre, whole.size() - pre - suf);
}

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

bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The cache entry of an ASCII parameter's path, found as ResolvePolicy
// finds it (the first entry whose path is the parameter upper-cased and
// trimmed, less what comes up to an "LDAP://" in it and the angle brackets
// around it, with "CN=" before it), but compared letter by letter instead
// of made: a fill looks a GPO up at every line that names it. 0 when there
// is none.
template <typename C>
size_t CachedPolicyEntry(const C* text, qsizetype n) {
    if (PolicyNameCache.size() < 2) return 0;
    const auto at = [text](qsizetype k) { return FoldAscii(char16_t(std::make_unsigned_t<C>(text[k]))); };
    qsizetype b = 0, e = n;
    while (b < e && IsAsciiSpace(at(b))) ++b;
    while (e > b && IsAsciiSpace(at(e - 1))) --e;
    // The first "LDAP://": each colon is looked at, the four letters before it and the two after.
    for (const C* colon = text + b + 4; e - b >= 7 && colon < text + e - 2;) {
        colon = std::find(colon, text + e - 2, C(':'));
        if (colon == text + e - 2) break;
        const qsizetype k = colon - text;
        if (at(k - 4) == u'L' && at(k - 3) == u'D' && at(k - 2) == u'A' && at(k - 1) == u'P' && at(k + 1) == u'/' &&
            at(k + 2) == u'/') {
            b = k + 3;
            break;
        }
        ++colon;
    }
    if (e > b && at(e - 1) == u'>') --e;
    if (e > b && at(b) == u'<') ++b;
    const bool named = e - b >= 3 && at(b) == u'C' && at(b + 1) == u'N' && at(b + 2) == u'=';
    const qsizetype size = e - b + (named ? 0 : 3);
    for (size_t entry = 1; entry < PolicyNameCache.size(); ++entry) {
        const QString& path = PolicyNameCache[entry].Path;
        if (path.size() != size) continue;
        const auto* have = reinterpret_cast<const char16_t*>(path.constData());
        if (!named) {
            if (have[0] != u'C' || have[1] != u'N' || have[2] != u'=') continue;
            have += 3;
        }
        qsizetype k = b;
        while (k < e && at(k) == *have) ++k, ++have;
        if (k == e) return entry;
    }
    return 0;
}
size_t CachedPolicyEntry(const LineText& text) {
    if (!text.IsAscii()) return 0;
    return text.IsWide() ? CachedPolicyEntry(text.Utf16(), text.size()) : CachedPolicyEntry(text.Latin1(), text.size());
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

QString ResolvePolicy(const QString& text) {
    if (const size_t e = CachedPolicyEntry(LineText(QStringView(text)))) return PolicyNameCache[e].DisplayName;
    QString p = text.toUpper().trimmed();
    const qsizetype at = p.indexOf(QLatin1String("LDAP://"));
    if (at >= 0) p = p.mid(at + 7);
    if (p.endsWith(u'>')) p.chop(1);
    if (p.startsWith(u'<')) p.remove(0, 1);
    if (!p.startsWith(QLatin1String("CN="))) p.prepend(QLatin1String("CN="));
    for (size_t e = 1; e < PolicyNameCache.size(); ++e)
        if (PolicyNameCache[e].Path == p) return PolicyNameCache[e].DisplayName;
    QString name = p;
    if (!DirectoryUnavailable && IsPlainDn(p)) {
        DirectoryObject rootDse;
        if (rootDse.Bind(QStringLiteral("LDAP://RootDSE")) != 0) {
            DirectoryUnavailable = true;
        } else {
            DirectoryObject gpo;
            if (gpo.Bind(MakeAdsPath(QString(), p)) == 0) {
                const QString shown = gpo.GetText(QStringLiteral("displayName"));
                if (!shown.isEmpty()) name = shown;
            }
        }
    }
    PolicyNameCache.push_back({BracedGuid(p), name, p});
    return name;
}

QString ResolvePolicyShare(const QString& text) {
    const QString g = BracedGuid(text);
    if (!g.isEmpty())
        for (size_t e = 1; e < PolicyNameCache.size(); ++e)
            if (PolicyNameCache[e].Guid == g) return QStringLiteral("for \"") + PolicyNameCache[e].DisplayName + u'"';
    return text;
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

void DisplayPlan::Replace(qint32 lineIndex, Cut cut, Replaced& out) const {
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

QString DisplayPlan::TextOf(qint32 lineIndex, Cut cut, qsizetype room) const {
    Replaced replaced;
    Replace(lineIndex, cut, replaced);
    return Compose(replaced, room);
}

void LogTab::MakeNodeText(const LogTreeNode& node, qsizetype room) const {
    // As the fill would have made it: see ProcessTab.
    const NodeTextRules::Rule& rule = TextRules->rules[size_t(node.TagNumber)];
    const qint32 line = RowLines[size_t(node.TagRow)];
    QString text = rule.plan ? rule.plan->TextOf(line, rule.cut, room) : rule.display;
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
    node.text_ = std::move(text);
    node.textPending_ = false;
}

QString ReplaceBits(LogTab& tab, qint32 parentNode, qint32 ruleIndex, qint32 lineIndex) {
    const LogRule& rule = LogRules[size_t(ruleIndex)];
    return DisplayPlan(rule.Display).Text(tab, parentNode, lineIndex, CutOf(rule));
}

QString WithoutTimePrefix(const QString& text, const QString& timeDiff) {
    const QString prefix = timeDiff + QStringLiteral(" - ");
    return !timeDiff.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

bool LogTreeResetLinked() { return kRegisteredLogTree; }

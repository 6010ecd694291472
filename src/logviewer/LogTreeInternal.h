#pragma once
// What the files of the log tree share among themselves: the rules as a
// fill compiles them, the display plans of their node texts, a fill's state
// over its lines and the calls one file makes of another (LogTree.cpp the
// matching, the placement and ProcessTab; LogTreeDisplay.cpp the node texts;
// LogTreeNames.cpp the GPO name cache; LogTreeStretches.cpp the fill in
// stretches). Only those files include it; callers use LogTree.h.
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Text.h"

#include <QString>
#include <QStringMatcher>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class PagesAhead;
class WorkerPool;

namespace logtree {

constexpr int kMaxClassDepth = 15;
// A line's class phrase, as a fill's share keeps it beside its rules.
constexpr int kNoClassPhrase = 0, kHandleChildrenPhrase = 1, kCompletedClassPhrase = 2;

inline char16_t FoldAscii(char16_t c) { return unsigned(c - u'a') < 26u ? char16_t(c - (u'a' - u'A')) : c; }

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
    // The two halves of Text for a text made when it is read: the marks on
    // the parent now, in the fill's order, and the node text when it is
    // read. A GPO's name comes from the names looked up so far (and may be
    // looked up in the directory): by its path (&POL&) it is looked up in
    // the fill's order first (LookUpPolicies), and the names looked up are
    // kept, so the text read later names the same; by its GUID (&POLSHARE&)
    // it depends on the names looked up before its line, so such a text is
    // made in the fill's order.
    void MarkParent(LogTab& tab, qint32 parentNode, qint32 lineIndex, Cut cut) const;
    // (room: letters more the text's room takes, for marks written into it after.)
    // names: the GPO names as a fill left them, where its text is read
    // after the fill (none: the names looked up so far).
    QString TextOf(qint32 lineIndex, Cut cut, qsizetype room = 0,
                   const std::vector<PolicyNameEntry>* names = nullptr) const;
    // The GPOs the text names by their paths (&POL&) looked up, in order,
    // as making the text would look them up.
    void LookUpPolicies(qint32 lineIndex, Cut cut) const;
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
    void Replace(qint32 lineIndex, Cut cut, Replaced& out, const std::vector<PolicyNameEntry>* names = nullptr) const;
    static void Append(QString& to, const Replacement& r);
    QString Compose(const Replaced& replaced, qsizetype room = 0) const;
    void Mark(QString& parent, const Replaced& replaced) const;

    std::vector<Piece> pieces_;
    bool prefixTaken_ = true;
    bool namesPolicy_ = false, namesPolicyShare_ = false;
    int marks_ = 0;
};

inline DisplayPlan::Cut CutOf(const LogRule& rule) { return {rule.ScanPre.size(), rule.ScanSuf.size()}; }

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

CompiledRule Compile(const LogRule& r);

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

// The class name between the first "<" and the next ">", upper-cased.
QString ClassName(const LineText& message);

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

// A tab's root, and its room for `rows` rows and their nodes; firstLine:
// the rows are the consecutive lines from it (0: each row's line is listed).
void BeginTab(LogTab& tab, size_t rows, qint32 firstLine);
// Room for `rows` rows and their nodes more.
void ReserveTab(LogTab& tab, size_t rows);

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
          levelNodes(size_t(with.set.deepest + kMaxClassDepth + 2), 0),
          sharedTexts(with.set.rules.size(), 0) {}
    void Place(qint32 i);

    LogTab& tab;
    const RuleSet& set;
    const std::vector<CompiledRule>& rules;
    const ProcessTabOptions& options;
    TabFillShare* share;
    const bool prefTab, filtered;
    std::vector<qint32> levelNodes;
    // Where each rule's parent text as it stands, and each filler's text,
    // is kept for all the nodes that show it (0: none yet).
    std::vector<quint32> sharedTexts;
    quint32 sharedUnknownFull = 0, sharedUnknown = 0;
    int currentLevel = 0;
    ClassState classes;
    QString upper;
    // A narrow message widened, into room kept from line to line.
    QString wide;
    std::vector<qint32> matched;
};

// The parameter of the line for the rule (LogTreeDisplay.cpp).
LineText ParameterOf(qint32 lineIndex, DisplayPlan::Cut cut);
// The cache entry of an ASCII parameter's path, as ResolvePolicy finds it;
// 0 when there is none (LogTreeNames.cpp).
size_t CachedPolicyEntry(const LineText& text);
// The cache entry of any parameter's path, as ResolvePolicy finds it,
// without a lookup; 0 when there is none (LogTreeNames.cpp).
size_t PolicyEntry(const QString& text);

enum class Stretched { No, Filled, Stopped };
// Whether the rules let a run be filled apart from the runs before it (see
// FillInStretches): no rule at depth 0 writes marks into the root's text,
// and none names a GPO by its GUID.
bool RunsStandApart(const FillWith& with);
// Where a stretch of the lines list[0] to list[n - 1] (lines 1 to n
// without a list) may begin, their places in order (from 1 on), and the
// parameters of their &POL& texts, chunk by chunk, each in the order they
// first stand there; found on the pool's threads from the share. Filled
// when found, No where a line is not matched yet, Stopped where a breath
// asked to stop.
struct RunStarts {
    std::vector<size_t> starts;
    std::vector<std::vector<QString>> parameters;
};
Stretched FindRunStarts(const FillWith& with, const qint32* list, size_t n, WorkerPool& pool, int threads,
                        std::atomic<bool>& stop, const std::function<bool(qint32)>& breathe, RunStarts& found);
// The GPO names those texts name looked up as the one fill looks them up,
// with a breath after each; false once a breath asked to stop.
bool LookUpNames(const RunStarts& found, const std::function<bool()>& breath);
// Fills a tab (the lines list[0] to list[n - 1], lines 1 to n without a
// list, whose rules and class phrases the share holds) keeping only the
// root and the runs, and where each part of its rows lies, to make a run's
// nodes when asked for (LogTreeStretches.cpp; the making in
// LogTreeRuns.cpp). No where it cannot (the tab left as it was), Stopped
// where a breath asked to stop (the tab left empty).
Stretched FillRunsAlone(LogTab& tab, const FillWith& with, const qint32* list, size_t n,
                        const std::function<bool(qint32)>& breathe);
// The rows first to last of a part of a tab, from the start of a run (row
// k is the line list[k - 1], line k without a list), placed into a tab
// begun for them (BeginTab) by a filler of its own; a false from
// between(k) (every 1,024 lines, k lines placed) stops it.
bool FillPart(const FillWith& with, LogTab& part, const qint32* list, qint32 first, qint32 last,
              const std::function<bool(qint32)>& between);
// Whether a fill of n lines may take stretches, and the fill in stretches
// itself (LogTreeStretches.cpp).
bool MayFillInStretches(const FillWith& with, size_t n);
Stretched FillInStretches(TabFiller& first, const FillWith& with, const qint32* list, size_t n,
                          const std::function<bool(qint32)>& breathe, PagesAhead& pages);
}  // namespace logtree

// A tab that keeps its runs alone: the root is node 0, the runs nodes 1 on,
// in order. Its rows are cut into parts, each from the start of a run: part
// p holds rows First[p] to First[p + 1] - 1 and the runs FirstRun[p] to
// FirstRun[p + 1] - 1. The nodes below a part's runs are made when one of
// its runs' children are first asked for: the part filled again as the
// tab's fill filled it, with the rules and Show Times it had, its nodes
// numbered after all made before.
struct RunParts {
    std::vector<LogRule> rules;
    std::array<int, 301> hash{};
    bool showTimes = false;
    std::vector<qint32> First, FirstRun;
    std::vector<qint32> RunChildren{0};  // per run; element 0 unused
    // A part made: its nodes below the runs from Base on, and the lists of
    // children of its runs and then of those nodes.
    struct Made {
        qint32 Base = 0, Runs = 0;
        std::vector<qint32> Start, List;
    };
    std::vector<Made> made;      // in the order made, so of their bases
    std::vector<qint32> MadeAt;  // per part: its place in made plus one, 0 none
    // Show Times as ticked and cleared since the fill, in order: a part
    // made later is written as the nodes made were.
    std::vector<bool> timesTicked;
};

// What a tab's deferred node texts are made from, as its fill had them.
struct NodeTextRules {
    struct Rule {
        std::shared_ptr<const logtree::DisplayPlan> plan;  // none: the display text as it stands
        QString display;
        logtree::DisplayPlan::Cut cut;
        int level = 0;
    };
    std::vector<Rule> rules;
    bool showTimes = false;
    // The GPO names as they were when the fill ended (entries are only
    // ever added, so a name's entry has the same place in both), for the
    // texts that name a GPO by its path and are read after it; until then
    // (namesKept false) those read take the names looked up so far.
    std::vector<PolicyNameEntry> names;
    bool namesKept = false;
};

#pragma once
// Rule matching into the log tree and the node texts. Each of the five log
// tabs is a list of the lines that belong to it and a tree that outlines
// their processing: every line a rule recognises gets a node at the rule's
// depth, under a parent carrying the rule's parent text, with the rule's
// display text made from the line (the placeholders &PARM&, &OU&, &POL& ...).
// The window shows these through views; nothing here is a widget.
#include "logviewer/LogLines.h"

#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct LogTreeNode {
    qint32 Parent = -1;  // the root has none
    // The tag: the list row of the line that made the node, " - " and the
    // depth (parents and their fillers) or the rule index (line nodes and
    // "Unknown" fillers). The root has no tag (TagRow 0).
    qint32 TagRow = 0;
    qint32 TagNumber = 0;
    QString Tag() const;

private:
    friend struct LogTab;
    // Read and written through its tab (NodeText, EditNodeText): most of a
    // tab's nodes are line nodes, a screen shows some fifty of them, and
    // their texts are made from the line and the rule when first read. So
    // the texts stand beside the records, which hold where (0: none made,
    // ""). A large log's tabs hold millions of nodes: a record is 16 bytes,
    // its place among its parent's children is found in the children's
    // list (LogTab::RowInParent), not kept in it.
    mutable quint32 text_ : 29 = 0;
    mutable quint32 textPending_ : 1 = 0;
    // The text is one that other nodes show too (a rule's parent text as
    // it stands): it is copied before it is written into.
    mutable quint32 textShared_ : 1 = 0;

public:
    // TagNumber is a rule index (line nodes and "Unknown" fillers), not a depth.
    quint32 TagIsRule : 1 = 0;
};
static_assert(sizeof(LogTreeNode) == 16);

// What a tab's deferred node texts are made from: the rules as the fill
// used them (a rule edited before the tabs are filled again leaves the
// texts as they were) and its Show Times. Made in LogTree.cpp.
struct NodeTextRules;
// A tab that keeps its runs alone: where each run's lines are, to make its
// nodes when they are first asked for (LogTreeRuns.cpp).
struct RunParts;

struct LogTab {
    // Node 0 is "Root". (Where the tab keeps its runs alone, a run's nodes
    // are added when its children are first asked for: see Children.)
    mutable std::vector<LogTreeNode> Nodes;
    // A node's text, made on its first reading where the fill left it to be
    // made (GUI thread only, as the views read it).
    const QString& NodeText(qint32 node) const {
        const LogTreeNode& n = Nodes[size_t(node)];
        if (n.textPending_) MakeNodeText(n);
        return texts_[size_t(n.text_)];
    }
    // The room a text made to be written into takes beyond its letters.
    static constexpr qsizetype kEditRoom = 24;
    QString& EditNodeText(qint32 node) {
        LogTreeNode& n = Nodes[size_t(node)];
        // A text made to be written into: the fill's marks on a line node
        // that is a parent ("- OK", a count) fit without moving it again.
        if (n.textPending_) MakeNodeText(n, kEditRoom);
        return TextRoom(n);
    }
    // A line node whose text is to be made from its line (RowLine(TagRow))
    // and its rule (TagNumber) with TextRules when first read.
    void DeferNodeText(qint32 node) { Nodes[size_t(node)].textPending_ = true; }
    // A text that other nodes will show too, as it stands (a rule's parent
    // text): the node's, and where it is kept for them (ShowSharedText).
    // Any node written into (EditNodeText) takes a copy of its own first.
    quint32 SetSharedNodeText(qint32 node, QString text) {
        LogTreeNode& n = Nodes[size_t(node)];
        TextRoom(n) = std::move(text);
        n.textShared_ = 1;
        return n.text_;
    }
    void ShowSharedText(qint32 node, quint32 text) {
        LogTreeNode& n = Nodes[size_t(node)];
        n.text_ = text;
        n.textShared_ = 1;
    }
    // Whether the node's text is made (or was never left to be made).
    bool NodeTextMade(qint32 node) const { return !Nodes[size_t(node)].textPending_; }
    std::shared_ptr<const NodeTextRules> TextRules;
    // The children of node n, in order: ChildNodes from ChildStart[n] to
    // ChildStart[n + 1]. Made in one pass when the fill ends (a vector per
    // parent grown child by child cost more than the nodes' own making), so
    // empty while a tab is filled.
    std::vector<qint32> ChildStart;
    std::vector<qint32> ChildNodes;
    // Where the tab keeps its runs alone (Runs), the children of a run and
    // of the nodes below it are made when first asked for: Children may
    // add nodes (numbered after all before them), so a reference into
    // Nodes does not outlive a call of it; the lists it gives stay valid.
    std::span<const qint32> Children(qint32 node) const {
        if (Runs && node > 0) return ChildrenOfRuns(node);
        if (node < 0 || size_t(node) + 1 >= ChildStart.size()) return {};
        const qint32 from = ChildStart[size_t(node)];
        return {ChildNodes.data() + from, size_t(ChildStart[size_t(node) + 1] - from)};
    }
    // How many children the node has, without making them.
    qint32 ChildCount(qint32 node) const;
    // Set by a fill that keeps the runs alone (All Entries, Machine or User
    // Policy over a large log).
    std::shared_ptr<RunParts> Runs;
    // The place of a node among its parent's children (0 for the root). A
    // parent's children are listed in the order they were made, which is
    // the order of their numbers, so it is looked up by halving.
    qint32 RowInParent(qint32 node) const;
    // The children's list of every node from the nodes' parents.
    void MakeChildren();
    // Row r (1-based) shows LogLines(RowLine(r)); its tag is the last rule
    // that matched it (RowRules[r], 0 = none; element 0 unused), shown in bold.
    qint32 RowLine(qint32 row) const { return firstLine_ > 0 ? firstLine_ + row - 1 : rowLines_[size_t(row)]; }
    std::vector<qint32> RowRules{0};
    qint32 RowCount() const { return qint32(RowRules.size()) - 1; }
    QString RowTag(qint32 row) const;
    // The rows as a list of their lines, element 0 unused (for a comparison of two fills).
    std::vector<qint32> RowLineList() const;
    // Rows that are consecutive lines from `first` on (All Entries lists
    // every line): no list of them is kept, the row gives its line. Else
    // (0) each row's line is listed. Set before the first row is added.
    void ListConsecutiveLines(qint32 first) { firstLine_ = first; }
    bool ListsConsecutiveLines() const { return firstLine_ > 0; }
    // A row more for the line (the next line, where rows are consecutive lines).
    void AddRow(qint32 line) {
        if (firstLine_ == 0) rowLines_.push_back(line);
        RowRules.push_back(0);
    }
    // Room for `rows` rows, and the rows of a filled part of the tab after its own.
    void ReserveRows(size_t rows);
    void AppendRows(const LogTab& part, size_t at);
    void ResizeRows(size_t rows);
    // The list of the rows' lines (empty where they are consecutive), for making its pages present.
    const std::vector<qint32>& RowLinesListed() const { return rowLines_; }

    // Moves the texts of a tab's nodes after this tab's own; the number to
    // add to where each of its nodes has its text (ShiftNodeText), once the
    // node is moved into this tab.
    quint32 TakeNodeTexts(LogTab& part);
    static void ShiftNodeText(LogTreeNode& node, quint32 by) {
        if (node.text_ != 0) node.text_ = node.text_ + by;
    }

    // Show Times ticked (or not) after the fill: each node below the runs
    // with a row whose line has a time difference takes it before its text
    // (or loses it), as its parent was written before it; changed(n) for
    // each node written. Where the tab keeps its runs alone, the nodes made
    // so far now and those made later as they are made.
    void ShowTimesChanged(bool ticked, const std::function<void(qint32)>& changed);

    // A node more, the last, with the record and text of a part's node
    // (its text as made or to be made, not shared): for a tab that keeps a
    // part's runs alone.
    qint32 AddNodeLike(const LogTab& part, qint32 node);

private:
    std::span<const qint32> ChildrenOfRuns(qint32 node) const;
    void MakePart(size_t part) const;
    bool WriteTime(qint32 node, bool ticked) const;
    void MakeNodeText(const LogTreeNode& node, qsizetype room = 0) const;
    // The node's own text, made empty where it has none yet.
    QString& TextRoom(const LogTreeNode& node) const {
        if (node.text_ == 0 || node.textShared_) {
            QString text = node.text_ == 0 ? QString() : texts_[size_t(node.text_)];
            node.text_ = quint32(texts_.size());
            node.textShared_ = 0;
            texts_.push_back(std::move(text));
        }
        return texts_[size_t(node.text_)];
    }
    // The nodes' texts, each where its node says; the first is "" for the
    // nodes without one. (Texts handed out stay where they are as more are made.)
    mutable std::deque<QString> texts_ = std::deque<QString>(1);
    qint32 firstLine_ = 0;
    std::vector<qint32> rowLines_{0};
};
// Tabs 0 Machine Policy, 1 User Policy, 2 Machine Preferences, 3 User Preferences, 4 All Entries.
inline std::array<LogTab, 5> LogTabs;

// What the five tabs of one fill share: a line is listed on its own tab and
// on All Entries, and the rules that match it depend on the line alone, so
// they are found once; the lines of each run kind are listed in one pass.
// For one fill only: LogLines and LogRules must not change while it is used.
struct TabFillShare {
    // Per line: -1 not matched yet, else where its matching rules start in
    // Rules (ended by a 0; 0 itself is the empty list) times 4, plus its
    // class phrase (1 "Handle children.", 2 "Completed class <").
    std::vector<qint32> MatchAt;
    std::vector<qint32> Rules{0};
    // Where the list of rule r alone stands in Rules (0: none yet): most
    // matched lines match one rule, whose list is kept once for them all.
    std::vector<qint32> OneRuleAt;
    // The lines of run kinds 1 to 4 (tabs 0 to 3), made at the first of those tabs.
    std::array<std::vector<qint32>, 4> Lines;
    bool LinesMade = false;
    // A tab's list given back once the tab is filled (a large log's lists
    // take 4 bytes a line while the tabs after it are filled); a fill of
    // that tab with this share again makes the lists again.
    void ReleaseLines(int tab) {
        std::vector<qint32>().swap(Lines[size_t(tab)]);
        linesGone_[size_t(tab)] = true;
    }
    bool LinesGone(int tab) const { return linesGone_[size_t(tab)]; }

private:
    friend void ProcessTab(int tab, const struct ProcessTabOptions& options);
    std::array<bool, 4> linesGone_{};
};

struct ProcessTabOptions {
    // Tabs 2 and 3: the Preferences type chosen ("ALL" = every extension).
    QString PreferenceType = QStringLiteral("ALL");
    // "Show Times": node texts of rules with a level begin with the time difference.
    bool ShowTimes = false;
    // Tabs 2 and 3: an extension met ("Entering ProcessGroupPolicyEx").
    std::function<void(const QString&)> ExtensionMet;
    // About once a second: the line being matched.
    std::function<void(qint32 line)> Progress;
    // Every 1,024 lines: the line reached, so a long fill can let the
    // windows repaint. False stops the fill (a Cancel): the tab is left empty.
    std::function<bool(qint32 line)> Breathe;
    // The fill's share, when the tab is one of a fill of all five.
    TabFillShare* Share = nullptr;
};

// Fills one tab from LogLines with the rules of LogRules.
void ProcessTab(int tab, const ProcessTabOptions& options);

// A large tab's tree is a forest of runs that do not depend on each other:
// with a share matched for every line of the tab, it is filled in stretches
// of whole runs on several threads and joined into the tree one thread
// makes. Lines is the least a tab must list for that, Threads how many
// threads fill it in all (0: as many as the program's processors, or one
// where it has fewer than three; 1: one).
struct ParallelFillSettings {
    qint32 Lines = 50000;
    int Threads = 0;
};
inline ParallelFillSettings ParallelFill;
// How many stretches the last fill took (1: it ran on one thread).
inline int LastFillStretches = 1;
// All Entries, Machine and User Policy, once they list Lines rows or more
// (All Entries: the log's lines), keep the root and its children, the
// runs, alone: the nodes below a run are made when they are first asked
// for, by filling again its part of the tab's rows. The fill cuts the rows
// into parts where a stretch may begin (each run and what it reads lies in
// one part), of at least PartLines rows each. A large log's tabs held a
// node for nearly every row, of which the user opens a few.
struct RunsOnDemandSettings {
    qint32 Lines = 100000;
    qint32 PartLines = 2048;
};
inline RunsOnDemandSettings RunsOnDemand;
// The name of the fill's threads (at most 15 characters, the system's limit).
inline constexpr const char* FillThreadName = "log-fill";

// Matches lines into a share for a fill to come, as its tabs would: the
// parse matches each line while it is at hand (on the threads that cut the
// lines, as its LineWork), instead of the fill reading hundreds of megabytes
// of messages again. The share is good for the fill that follows, while
// LogRules and those lines stay as they are.
class LineMatcher : public LineWork {
public:
    explicit LineMatcher(TabFillShare& share);
    ~LineMatcher() override;
    LineMatcher(const LineMatcher&) = delete;
    LineMatcher& operator=(const LineMatcher&) = delete;
    // One line of LogLines. knownAscii: the caller has seen the message is
    // ASCII (else it is looked at).
    void Match(qint32 line, bool knownAscii = false);
    // A parse's stretches: matched on any thread (they only read the rules
    // compiled here), kept in the share in line order.
    std::unique_ptr<Stretch> NewStretch() override;
    void Keep(Stretch& stretch) override;

private:
    struct State;
    TabFillShare& share_;
    std::unique_ptr<State> state_;
};
// Does the rule match the line.
bool Resolve(qint32 lineIndex, qint32 ruleIndex);

// ---- Node texts ----
struct PolicyNameEntry {
    QString Guid;  // between the braces, upper-cased; "" when none
    QString DisplayName;
    QString Path;  // normalised, upper-cased, beginning with "CN="
};
// Entries at 1..size-1; emptied when the log viewer window loads.
inline std::vector<PolicyNameEntry> PolicyNameCache(1);
// The directory failed to answer: no further lookups in this window.
inline bool DirectoryUnavailable = false;

// The node text of a line for a rule; may change the parent node's text.
QString ReplaceBits(LogTab& tab, qint32 parentNode, qint32 ruleIndex, qint32 lineIndex);
QString getParm(qint32 lineIndex, qint32 ruleIndex);
QString ResolveOU(const QString& distinguishedName);
// A GPO's display name from the user's own domain, cached per path.
QString ResolvePolicy(const QString& text);
QString ResolvePolicyShare(const QString& text);
void IncrementParent(QString& nodeText, bool noIncrement);

// The text without a leading "<time difference> - " (Show Times off).
QString WithoutTimePrefix(const QString& text, const QString& timeDiff);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LogTreeResetLinked();
inline const bool LogTreeResetAnchor = LogTreeResetLinked();

// A tab that keeps its runs alone: a run's nodes made when its children
// are first asked for, by filling its part of the log again.
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/LogTreeInternal.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

using namespace logtree;

namespace {
bool SameRule(const LogRule& a, const LogRule& b) {
    return a.Level == b.Level && a.NextInHash == b.NextInHash && a.ScanPre == b.ScanPre && a.ScanSuf == b.ScanSuf &&
           a.Contains == b.Contains && a.Display == b.Display && a.Program == b.Program && a.ParentText == b.ParentText;
}
bool SameRules(const std::vector<LogRule>& a, const std::vector<LogRule>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRule);
}

// The rules and their hash as a fill had them, for as long as it lives.
// (The window fills its tabs again after any change of the rules, and
// stops a fill under way first: a part is made with other rules only in
// between, when no fill reads them.)
class RulesOfFill {
public:
    explicit RulesOfFill(RunParts& parts) : parts_(parts) {
        swapped_ = !SameRules(LogRules, parts.rules) || RuleHashTable != parts.hash;
        if (swapped_) Swap();
    }
    ~RulesOfFill() {
        if (swapped_) Swap();
    }
    RulesOfFill(const RulesOfFill&) = delete;
    RulesOfFill& operator=(const RulesOfFill&) = delete;

private:
    void Swap() {
        std::swap(LogRules, parts_.rules);
        std::swap(RuleHashTable, parts_.hash);
    }
    RunParts& parts_;
    bool swapped_ = false;
};
}  // namespace

namespace logtree {
bool FillPart(const FillWith& with, LogTab& part, const qint32* list, qint32 first, qint32 last,
              const std::function<bool(qint32)>& between) {
    TabFiller filler(with, part);
    qint32 placed = 0;
    for (qint32 row = first; row <= last; ++row) {
        if ((++placed & 1023) == 0 && between && !between(placed)) return false;
        filler.Place(list ? list[row - 1] : row);
    }
    return true;
}
}  // namespace logtree

qint32 LogTab::AddNodeLike(const LogTab& part, qint32 node) {
    const LogTreeNode& from = part.Nodes[size_t(node)];
    const auto id = qint32(Nodes.size());
    LogTreeNode& to = Nodes.emplace_back();
    to.Parent = from.Parent;
    to.TagRow = from.TagRow;
    to.TagNumber = from.TagNumber;
    to.TagIsRule = from.TagIsRule;
    if (from.textPending_) {
        to.textPending_ = 1;
    } else if (from.text_ != 0) {
        to.text_ = quint32(texts_.size());
        texts_.push_back(part.texts_[size_t(from.text_)]);
    }
    return id;
}

qint32 LogTab::ChildCount(qint32 node) const {
    if (Runs && node > 0 && size_t(node) < Runs->RunChildren.size()) return Runs->RunChildren[size_t(node)];
    return qint32(Children(node).size());
}

std::span<const qint32> LogTab::ChildrenOfRuns(qint32 node) const {
    const RunParts& runs = *Runs;
    const RunParts::Made* made = nullptr;
    qint32 local = 0;
    if (size_t(node) < runs.RunChildren.size()) {
        if (runs.RunChildren[size_t(node)] == 0) return {};
        // (A part without runs starts where the next starts: the last part starting there holds the run.)
        const auto p =
            size_t(std::upper_bound(runs.FirstRun.begin(), runs.FirstRun.end(), node) - runs.FirstRun.begin() - 1);
        if (runs.MadeAt[p] == 0) MakePart(p);
        made = &runs.made[size_t(runs.MadeAt[p] - 1)];
        local = node - runs.FirstRun[p];
    } else {
        if (size_t(node) >= Nodes.size()) return {};
        const auto after = std::upper_bound(runs.made.begin(), runs.made.end(), node,
                                            [](qint32 n, const RunParts::Made& m) { return n < m.Base; });
        if (after == runs.made.begin()) return {};
        made = &*(after - 1);
        local = made->Runs + (node - made->Base);
    }
    if (size_t(local) + 1 >= made->Start.size()) return {};
    const qint32 from = made->Start[size_t(local)];
    return {made->List.data() + from, size_t(made->Start[size_t(local) + 1] - from)};
}

void LogTab::MakePart(size_t p) const {
    RunParts& runs = *Runs;
    const qint32 first = runs.First[p], last = runs.First[p + 1] - 1;
    LogTab part;
    {
        const RulesOfFill rules(runs);
        const RuleSet set;
        ProcessTabOptions options;
        options.ShowTimes = runs.showTimes;
        // The lines are matched again: the fill's share is gone by now.
        const FillWith with{set, options, nullptr, false, false};
        // (A tab that lists its rows' lines has them listed from row 1 on.)
        const qint32* list = ListsConsecutiveLines() ? nullptr : rowLines_.data() + 1;
        BeginTab(part, size_t(last - first + 1), list ? 0 : first);
        part.TextRules = TextRules;
        FillPart(with, part, list, first, last, {});
    }
    part.MakeChildren();

    // The part's runs are the tab's; its other nodes are numbered on from
    // the tab's last, in their order (so each parent's children stay in
    // the order of their numbers).
    RunParts::Made made;
    made.Base = qint32(Nodes.size());
    made.Runs = runs.FirstRun[p + 1] - runs.FirstRun[p];
    const std::span<const qint32> partRuns = part.Children(0);
    std::vector<qint32> number(part.Nodes.size(), 0);
    std::vector<qint32> local(part.Nodes.size(), 0);
    // (The fill made these runs before: a part that differs adds nothing.)
    const bool same = partRuns.size() == size_t(made.Runs);
    qint32 below = 0;
    if (same) {
        for (size_t j = 0; j < partRuns.size(); ++j) {
            number[size_t(partRuns[j])] = runs.FirstRun[p] + qint32(j);
            local[size_t(partRuns[j])] = qint32(j);
        }
        for (size_t k = 1; k < part.Nodes.size(); ++k)
            if (part.Nodes[k].Parent != 0) {
                local[k] = made.Runs + below;
                number[k] = made.Base + below++;
            }
    }
    // (As TakeNodeTexts, on the texts a const tab makes as they are read.)
    const auto by = quint32(texts_.size() - 1);
    std::move(part.texts_.begin() + 1, part.texts_.end(), std::back_inserter(texts_));
    Nodes.reserve(Nodes.size() + size_t(below));
    made.Start.assign(size_t(made.Runs + below) + 1, 0);
    for (size_t k = 1; same && k < part.Nodes.size(); ++k) {
        LogTreeNode node = part.Nodes[k];
        if (node.Parent == 0) continue;
        ShiftNodeText(node, by);
        ++made.Start[size_t(local[size_t(node.Parent)]) + 1];
        node.Parent = number[size_t(node.Parent)];
        node.TagRow += first - 1;
        Nodes.push_back(node);
    }
    for (size_t k = 1; k < made.Start.size(); ++k) made.Start[k] += made.Start[k - 1];
    made.List.resize(size_t(below));
    std::vector<qint32> next(made.Start.begin(), made.Start.end() - 1);
    for (size_t k = 1; same && k < part.Nodes.size(); ++k) {
        const qint32 parent = part.Nodes[k].Parent;
        if (parent != 0) made.List[size_t(next[size_t(local[size_t(parent)])]++)] = number[k];
    }
    const auto madeFrom = qint32(Nodes.size()) - below;
    for (const bool ticked : runs.timesTicked)
        for (qint32 n = madeFrom; n < qint32(Nodes.size()); ++n) WriteTime(n, ticked);
    runs.made.push_back(std::move(made));
    runs.MadeAt[p] = qint32(runs.made.size());
}

bool LogTab::WriteTime(qint32 n, bool ticked) const {
    const LogTreeNode& node = Nodes[size_t(n)];
    // The root's text and those of the runs below it stay as they are.
    if (node.Parent < 0 || NodeText(node.Parent) == QLatin1String("Root")) return false;
    if (node.Tag().isEmpty() || node.TagRow < 1 || node.TagRow > RowCount()) return false;
    const QString d = LogLines[size_t(RowLine(node.TagRow))].Col(EnvLogFrmPublic::TimeDiffCol).trimmed();
    if (d.isEmpty()) return false;
    if (node.textPending_) MakeNodeText(node, kEditRoom);
    QString& text = TextRoom(node);
    text = ticked ? d + QStringLiteral(" - ") + text : WithoutTimePrefix(text, d);
    return true;
}

void LogTab::ShowTimesChanged(bool ticked, const std::function<void(qint32)>& changed) {
    if (Nodes.empty()) return;
    // A tab that keeps its runs alone writes the runs made later as they are made.
    if (Runs) Runs->timesTicked.push_back(ticked);
    // Every node made so far, in the order they were made: each after its
    // parent, whose text it reads, as a walk from the root takes them.
    for (qint32 n = 1; n < qint32(Nodes.size()); ++n)
        if (WriteTime(n, ticked) && changed) changed(n);
}

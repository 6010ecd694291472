// The fill of a large tab in stretches of whole runs on several threads,
// joined into the tree one thread makes.
#include "logviewer/FreshMemory.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "logviewer/LogTreeInternal.h"
#include "platform/Workers.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace logtree;

namespace {
// How many threads a large fill takes in all: as many as the processors
// the program may run on, from three on (on two, the scan and the join
// cost about what the second thread saves).
int FillThreads() {
    if (ParallelFill.Threads > 0) return ParallelFill.Threads;
    const int processors = UsableProcessorCount();
    return processors >= 3 ? processors : 1;
}

// Items 0 to count - 1 of one step of a large fill: item(k, false) on the
// pool's threads, and on this thread lead() first, then item(k, true) for
// the items it takes. A false from lead or from this thread's item, or from
// a breath (breathe(), at least every few milliseconds while the others'
// items end), asks to stop: stop is set (the items look at it) and the run
// returns false once no item runs.
template <typename Lead, typename Item, typename Breath>
bool RunStep(WorkerPool& pool, size_t count, std::atomic<bool>& stop, const Lead& lead, const Item& item,
             const Breath& breathe) {
    const std::thread::id caller = std::this_thread::get_id();
    bool led = false, going = true;
    const auto halt = [&] {
        going = false;
        stop.store(true);
    };
    const auto leadOnce = [&] {
        led = true;
        if (!lead()) halt();
    };
    const std::function<void(size_t)> each = [&](size_t k) {
        if (std::this_thread::get_id() != caller) {
            item(k, false);
            return;
        }
        if (!led) leadOnce();
        if (going && !stop.load(std::memory_order_relaxed) && !item(k, true)) halt();
    };
    WorkerRun how;
    how.breathe = [&] {
        if (going && !stop.load(std::memory_order_relaxed) && !breathe()) halt();
        return going;
    };
    if (!pool.Run(count, each, how)) halt();
    // (The pool's threads took every item before this one came to any.)
    if (!led && going) leadOnce();
    return going;
}
}  // namespace

namespace logtree {
bool RunsStandApart(const FillWith& with) {
    for (size_t r = 1; r < LogRules.size(); ++r) {
        const DisplayPlan* plan = with.set.rules[r].Display.get();
        if (plan && (plan->NamesPolicyShare() || (plan->HasMarks() && LogRules[r].Level <= 0))) return false;
    }
    return true;
}

Stretched FindRunStarts(const FillWith& with, const qint32* list, size_t n, WorkerPool& pool, int threads,
                        std::atomic<bool>& stop, const std::function<bool(qint32)>& breathe, RunStarts& found) {
    const auto lineAt = [list](size_t k) { return list ? list[k] : qint32(k + 1); };
    const auto planOf = [&](qint32 r) { return with.set.rules[size_t(r)].Display.get(); };
    bool namesPolicy = false;
    for (size_t r = 1; r < LogRules.size(); ++r)
        if (const DisplayPlan* plan = planOf(qint32(r))) namesPolicy = namesPolicy || plan->NamesPolicy();
    // Where a stretch may begin (see FillInStretches), and the parameters
    // of the lines' &POL& texts, in chunks on the threads: each chunk's
    // lines with a class phrase, its lines whose first rule has a level of
    // 0 or less, and its parameters in the order they first stand there. A
    // line not matched yet is matched by the fill, which keeps it in the
    // share: then one thread fills the tab.
    struct Scan {
        bool unmatched = false;
        std::vector<std::pair<size_t, int>> phrases;
        std::vector<size_t> atZero;
        std::vector<QString> parameters;
    };
    const TabFillShare& share = *with.share;
    const size_t chunks = std::min(n, size_t(threads) * 4);
    std::vector<Scan> scans(chunks);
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
        if (!RunStep(
                pool, chunks, stop, [] { return true; }, scan, [&] { return breathe(lineAt(0)); }))
            return Stretched::Stopped;
    }
    // The class state, line after line of those with a phrase: a line at
    // depth 0 after its phrase may begin a stretch.
    found.starts.clear();
    found.parameters.clear();
    ClassState classes;
    for (Scan& chunk : scans) {
        if (chunk.unmatched) return Stretched::No;
        auto phrase = chunk.phrases.begin();
        const auto noteUpTo = [&](size_t k) {
            for (; phrase != chunk.phrases.end() && phrase->first <= k; ++phrase)
                classes.Note(phrase->second, lineAt(phrase->first));
        };
        for (const size_t k : chunk.atZero) {
            noteUpTo(k);
            if (k > 0 && classes.depth == 0) found.starts.push_back(k);
        }
        noteUpTo(n);
        found.parameters.push_back(std::move(chunk.parameters));
    }
    return Stretched::Filled;
}

bool LookUpNames(const RunStarts& found, const std::function<bool()>& breath) {
    // The one fill looks up each parameter its &POL& texts meet in the
    // lines' order (the cache unchanged by one it has looked up before), so
    // only the first place of each matters: each chunk's parameters in the
    // order they first stand there are looked up here, chunk after chunk,
    // as ResolvePolicy looks them up for the one fill. The cache then holds
    // an entry for every path the stretches name, and entries are only ever
    // added at its end, so the first entry a path finds now is the one it
    // found at its line: the stretches only read the cache, and neither add
    // to it nor ask the directory.
    for (const std::vector<QString>& chunk : found.parameters)
        for (const QString& parameter : chunk) {
            ResolvePolicy(parameter);
            // (A name not met yet is asked of the directory: the windows breathe between them.)
            if (!breath()) return false;
        }
    return true;
}

// Whether a fill of n lines may take stretches, as far as its size, the
// threads and the rules tell (the lines' matches tell the rest).
bool MayFillInStretches(const FillWith& with, size_t n) {
    if (FillThreads() < 2 || n < size_t(std::max<qint32>(ParallelFill.Lines, 2))) return false;
    return RunsStandApart(with);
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
Stretched FillInStretches(TabFiller& first, const FillWith& with, const qint32* list, size_t n,
                          const std::function<bool(qint32)>& breathe, PagesAhead& pages) {
    if (!MayFillInStretches(with, n)) return Stretched::No;
    const int threads = FillThreads();
    const auto lineAt = [list](size_t k) { return list ? list[k] : qint32(k + 1); };
    LogTab& tab = first.tab;
    const auto stopped = [&] {
        pages.Stop();
        tab = LogTab();
        return Stretched::Stopped;
    };

    std::atomic<bool> stop{false};
    WorkerPool pool(threads, FillThreadName);
    RunStarts found;
    switch (FindRunStarts(with, list, n, pool, threads, stop, breathe, found)) {
        case Stretched::No: return Stretched::No;
        case Stretched::Stopped: return stopped();
        case Stretched::Filled: break;
    }
    const std::vector<size_t>& starts = found.starts;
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

    // The GPOs' names, as the one fill looks them up (see LookUpNames).
    if (!LookUpNames(found, breath)) return stopped();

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
        steps(tab.RowLinesListed());
        steps(tab.RowRules);
        steps(tab.ChildStart);
        steps(tab.ChildNodes);
    }
    const auto fillStretch = [&](size_t s, const auto& between) {
        LogTab& part = tabs[s];
        // (All Entries' rows are its lines: a stretch's from its first line on.)
        BeginTab(part, cuts[s + 1] - cuts[s], tab.ListsConsecutiveLines() ? lineAt(cuts[s]) : 0);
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
    if (!RunStep(pool, parts - 1 + room.size(), stop, fillFirst, fill, breath)) return stopped();

    // The join: the stretches' nodes numbered on from the tab's, their rows
    // after its rows, the root's children after its children.
    std::vector<size_t> nodeBase(parts), rowBase(parts);
    size_t nodes = tab.Nodes.size(), rows = size_t(tab.RowCount());
    for (size_t s = 1; s < parts; ++s) {
        nodeBase[s] = nodes - 1;
        rowBase[s] = rows;
        nodes += tabs[s].Nodes.size() - 1;
        rows += size_t(tabs[s].RowCount());
    }
    // (Hundreds of thousands of nodes made and the rows' room: a breath after each.)
    tab.Nodes.resize(nodes);
    if (!breath()) return stopped();
    tab.ResizeRows(rows);
    if (!breath()) return stopped();
    // The texts the stretches made, after the tab's own (a few for each run).
    std::vector<quint32> textBase(parts);
    for (size_t s = 1; s < parts; ++s) textBase[s] = tab.TakeNodeTexts(tabs[s]);
    const auto move = [&](size_t k, bool caller) {
        LogTab& part = tabs[k + 1];
        const qint32 nodeOffset = qint32(nodeBase[k + 1]), rowOffset = qint32(rowBase[k + 1]);
        LogTreeNode* to = tab.Nodes.data() + nodeBase[k + 1];
        for (size_t m = 1; m < part.Nodes.size(); ++m) {
            LogTreeNode& node = to[m];
            node = std::move(part.Nodes[m]);
            LogTab::ShiftNodeText(node, textBase[k + 1]);
            if (node.Parent != 0) node.Parent += nodeOffset;
            node.TagRow += rowOffset;
        }
        tab.AppendRows(part, size_t(rowOffset));
        part = LogTab();
        return !caller || breath();
    };
    // (A stop asked for meanwhile leaves the join unfinished: the tab is then emptied.)
    const bool going = RunStep(
        pool, parts - 1, stop, [] { return true; }, move, breath);
    if (!going) return stopped();
    LastFillStretches = int(parts);
    return Stretched::Filled;
}

Stretched FillRunsAlone(LogTab& tab, const FillWith& with, const qint32* list, size_t n,
                        const std::function<bool(qint32)>& breathe) {
    if (n == 0 || !RunsStandApart(with)) return Stretched::No;
    const auto lineAt = [list](qint32 row) { return list ? list[row - 1] : row; };
    const int threads = FillThreads();
    std::atomic<bool> stop{false};
    WorkerPool pool(threads, FillThreadName);
    const auto stopped = [&] {
        tab = LogTab();
        return Stretched::Stopped;
    };
    RunStarts found;
    switch (FindRunStarts(with, list, n, pool, threads, stop, breathe, found)) {
        case Stretched::No: return Stretched::No;
        case Stretched::Stopped: return stopped();
        case Stretched::Filled: break;
    }
    // The parts: from row 1, and from each start at least PartLines rows
    // past the last part's (the runs' lines, so that opening one fills a
    // few thousand lines again, not the log).
    std::vector<qint32> first{1};
    const auto least = size_t(std::max<qint32>(RunsOnDemand.PartLines, 1));
    for (const size_t k : found.starts)
        if (k + 1 - size_t(first.back()) >= least) first.push_back(qint32(k + 1));
    first.push_back(qint32(n + 1));
    const size_t parts = first.size() - 1;
    std::atomic<size_t> filled{0};
    const auto breath = [&] { return breathe(lineAt(first[std::min(filled.load() + 1, parts)] - 1)); };
    if (!LookUpNames(found, breath)) return stopped();
    found = RunStarts();

    // Each part filled whole on a thread, and only its runs kept: their
    // records, texts and counts of children. The parts read what the
    // stretches read; each writes its own rows in the tab's (sized here).
    tab.ResizeRows(n);
    struct Kept {
        LogTab runs;
        std::vector<qint32> children;
    };
    std::vector<Kept> kept(parts);
    const auto fill = [&](size_t p, bool caller) {
        const qint32 from = first[p], to = first[p + 1] - 1;
        LogTab part;
        BeginTab(part, size_t(to - from + 1), list ? 0 : from);
        part.TextRules = tab.TextRules;
        const bool whole =
            caller
                ? FillPart(with, part, list, from, to, [&](qint32 k) { return breathe(lineAt(from + k - 1)); })
                : FillPart(with, part, list, from, to, [&](qint32) { return !stop.load(std::memory_order_relaxed); });
        if (!whole) return false;
        part.MakeChildren();
        tab.AppendRows(part, size_t(from - 1));
        Kept& out = kept[p];
        out.runs.Nodes.emplace_back();
        for (const qint32 run : part.Children(0)) {
            out.runs.AddNodeLike(part, run);
            out.children.push_back(qint32(part.Children(run).size()));
        }
        ++filled;
        return true;
    };
    if (!RunStep(
            pool, parts, stop, [] { return true; }, fill, breath))
        return stopped();

    // The runs numbered in order after the root, with their texts.
    auto runs = std::make_shared<RunParts>();
    runs->rules = LogRules;
    runs->hash = RuleHashTable;
    runs->showTimes = with.options.ShowTimes;
    runs->First = std::move(first);
    runs->MadeAt.assign(parts, 0);
    size_t total = 1;
    for (const Kept& k : kept) total += k.children.size();
    tab.Nodes.reserve(total);
    runs->RunChildren.reserve(total);
    for (size_t p = 0; p < parts; ++p) {
        LogTab& part = kept[p].runs;
        runs->FirstRun.push_back(qint32(tab.Nodes.size()));
        const quint32 by = tab.TakeNodeTexts(part);
        const qint32 rowOffset = runs->First[p] - 1;
        for (size_t m = 1; m < part.Nodes.size(); ++m) {
            LogTreeNode node = part.Nodes[m];
            LogTab::ShiftNodeText(node, by);
            node.Parent = 0;
            node.TagRow += rowOffset;
            tab.Nodes.push_back(node);
        }
        runs->RunChildren.insert(runs->RunChildren.end(), kept[p].children.begin(), kept[p].children.end());
        part = LogTab();
    }
    runs->FirstRun.push_back(qint32(tab.Nodes.size()));
    tab.Runs = std::move(runs);
    LastFillStretches = int(parts);
    return Stretched::Filled;
}
}  // namespace logtree

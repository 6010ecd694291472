/*
 * Answers which policies of a category's chain one file owns from a table built over the whole
 * model. FileChainPolicies has KeepFileChainIndex compare a stamp of the model with that of the
 * last build, rebuilds on a difference, then finds the file's run by binary search. The returned
 * span points into the shared index, so it holds only until the next rebuild or reset.
 */
#include "editor/PolicyChainIndex.h"

#include "platform/PlatformState.h"
#include "templatemodel/TemplateModel.h"

#include <algorithm>
#include <vector>

namespace {
// The addresses are only compared, never followed. A chain relinked in place alters no address or
// size, so it must change TemplateChainEdits to be noticed.
struct Stamp {
    quint64 Edits = 0;
    const void* Categories = nullptr;
    size_t CategoryCount = 0;
    const void* Policies = nullptr;
    size_t PolicySize = 0;
    qint32 PolicyCount = -1;
    size_t Files = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp Now() {
    return {TemplateChainEdits, Categories.data(), Categories.size(),   PolicyArray.data(),
            PolicyArray.size(), PolicyCount,       TemplateFiles.size()};
}

// One file's policies of one chain: a stretch of Policies.
struct Run {
    qint32 File;
    quint32 First, Count;
};
struct Index {
    Stamp At;
    bool Built = false;
    std::vector<qint32> Policies;
    std::vector<Run> Runs;
    std::vector<quint32> RunsFrom;  // per category * 2 + side, and one past the last
};
Index chainIndex;

const bool kRegistered = (AddPlatformResetHook([] { chainIndex = Index(); }), true);

void Build() {
    Index& x = chainIndex;
    x.Policies.clear();
    x.Runs.clear();
    x.RunsFrom.assign(Categories.size() * 2 + 1, 0);
    std::vector<std::pair<qint32, qint32>> chain;  // file, policy
    for (size_t c = 0; c < Categories.size(); ++c)
        for (short side = 0; side < 2; ++side) {
            const size_t at = c * 2 + size_t(side);
            x.RunsFrom[at] = quint32(x.Runs.size());
            chain.clear();
            // The step limit ends a chain that links back into itself.
            for (qint32 p = Categories[c].FirstPolicy[size_t(side)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
                const qint32 owner = PolicyArray[size_t(p)].OwnerFile;
                if (owner > 0) chain.push_back({owner, p});
            }
            // Owners 5, 3, 5 on policies 10, 11, 12 give Policies 11, 10, 12 and the runs {3, 0,
            // 1} and {5, 1, 2}; stability keeps 10 before 12.
            std::stable_sort(chain.begin(), chain.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [file, policy] : chain) {
                // The first test opens a new run for each slot even when the slot before it ended
                // with the same file.
                if (x.Runs.size() == x.RunsFrom[at] || x.Runs.back().File != file)
                    x.Runs.push_back({file, quint32(x.Policies.size()), 0});
                x.Policies.push_back(policy);
                ++x.Runs.back().Count;
            }
        }
    x.RunsFrom.back() = quint32(x.Runs.size());
    x.At = Now();
    x.Built = true;
}
}  // namespace

void KeepFileChainIndex() {
    if (!chainIndex.Built || !(chainIndex.At == Now())) Build();
}

std::span<const qint32> FileChainPolicies(qint32 category, short side, qint32 file) {
    KeepFileChainIndex();
    const Index& x = chainIndex;
    const size_t at = size_t(category) * 2 + size_t(side);
    // Three categories give seven entries, so the highest slot is 5 and its end is entry 6.
    if (category < 0 || side < 0 || side > 1 || at + 1 >= x.RunsFrom.size()) return {};
    const auto first = x.Runs.begin() + qsizetype(x.RunsFrom[at]),
               last = x.Runs.begin() + qsizetype(x.RunsFrom[at + 1]);
    const auto run = std::lower_bound(first, last, file, [](const Run& r, qint32 f) { return r.File < f; });
    if (run == last || run->File != file) return {};
    return {x.Policies.data() + run->First, run->Count};
}

#include "writers/PolicyChainIndex.h"

#include "platform/PlatformState.h"

#include <algorithm>

namespace {
// One file's entries of one chain: a stretch of the index's entries.
struct ChainRun {
    qint32 File;
    quint32 First, Count;
};
struct ChainIndex {
    ModelStamp Stamp;
    bool Built = false;
    // Per category and side, the runs of each file, in file order, whose
    // entries hold in chain order the file's policies and the other
    // policies that use the file's definitions.
    std::vector<FileChainEntry> Entries;
    std::vector<ChainRun> Runs;
    std::vector<quint32> RunsFrom;  // per category * 2 + side, and one past the last
    // Per category and side: the chain holds a policy other than a split half.
    std::vector<bool> Holds;
    OwnerLists CategoriesOf;
};
ChainIndex chainIndex;

// A reset may give the new arrays the old ones' places.
const bool kRegistered = (AddPlatformResetHook([] { chainIndex = ChainIndex(); }), true);

void BuildChainIndex() {
    ChainIndex& x = chainIndex;
    x.Entries.clear();
    x.Runs.clear();
    x.RunsFrom.assign(Categories.size() * 2 + 1, 0);
    x.Holds.assign(Categories.size() * 2, false);
    std::vector<std::pair<qint32, FileChainEntry>> chain;  // file, entry
    for (size_t c = 0; c < Categories.size(); ++c)
        for (short side = 0; side < 2; ++side) {
            const size_t at = c * 2 + size_t(side);
            x.RunsFrom[at] = quint32(x.Runs.size());
            chain.clear();
            for (qint32 p = Categories[c].FirstPolicy[size_t(side)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
                const PolicyEntry& policy = PolicyArray[size_t(p)];
                const qint32 owner = policy.OwnerFile;
                if (policy.IsSplitCopy) {
                    if (owner > 0) chain.push_back({owner, {p, true, true}});
                    continue;
                }
                x.Holds[at] = true;
                const qint32 d = policy.SupportedOn.SupportedOnIndex;
                const qint32 definitionOwner =
                    policy.SupportedOn.Kind == 1 && d > 0 && size_t(d) < SupportedArray.size()
                        ? SupportedArray[size_t(d)].OwnerFile
                        : 0;
                if (owner > 0) chain.push_back({owner, {p, true, false}});
                if (definitionOwner > 0 && definitionOwner != owner)
                    chain.push_back({definitionOwner, {p, false, false}});
            }
            std::stable_sort(chain.begin(), chain.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [file, entry] : chain) {
                if (x.Runs.size() == x.RunsFrom[at] || x.Runs.back().File != file)
                    x.Runs.push_back({file, quint32(x.Entries.size()), 0});
                x.Entries.push_back(entry);
                ++x.Runs.back().Count;
            }
        }
    x.RunsFrom.back() = quint32(x.Runs.size());
    ListByOwner(Categories, x.CategoriesOf);
    x.Stamp = StampOf(Categories);
    x.Built = true;
}
}  // namespace

void KeepChainIndex() {
    if (!chainIndex.Built || !(chainIndex.Stamp == StampOf(Categories))) BuildChainIndex();
}

bool ChainIndexCurrent() { return chainIndex.Built && chainIndex.Stamp == StampOf(Categories); }

std::span<const FileChainEntry> FileChain(qint32 category, short side, qint32 file) {
    const ChainIndex& x = chainIndex;
    const size_t at = size_t(category) * 2 + size_t(side);
    if (category < 0 || side < 0 || side > 1 || at + 1 >= x.RunsFrom.size()) return {};
    const auto first = x.Runs.begin() + qsizetype(x.RunsFrom[at]),
               last = x.Runs.begin() + qsizetype(x.RunsFrom[at + 1]);
    const auto run = std::lower_bound(first, last, file, [](const ChainRun& r, qint32 f) { return r.File < f; });
    if (run == last || run->File != file) return {};
    return {x.Entries.data() + run->First, run->Count};
}

bool ChainHoldsPolicy(qint32 category, short side) {
    const size_t at = size_t(category) * 2 + size_t(side);
    return category >= 0 && side >= 0 && side <= 1 && at < chainIndex.Holds.size() && chainIndex.Holds[at];
}

const std::vector<qint32>& CategoriesOwnedBy(qint32 file) { return chainIndex.CategoriesOf.Of(file); }

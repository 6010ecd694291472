#pragma once
// Each category chain's policies per file, built from the whole model once
// and kept while the chains and arrays stay as they were (TemplateChainEdits
// and the arrays' places and sizes unchanged). The ADMX writer takes a saved
// file's share of every chain from it and the template editor the policies
// an ADMX file's node lists under a category many files share: neither walks
// every file's policies per file or per click. Records only lose their owner
// while the arrays stay (an unload), so owners are looked at again where the
// entries are used.
#include "templatemodel/TemplateModel.h"

#include <QtGlobal>

#include <span>
#include <vector>

struct FileChainEntry {
    qint32 Policy;
    // The file owns the policy; else the policy uses one of its definitions.
    bool Own;
    // The User half of a class Both policy (the writer writes the whole
    // policy from its Machine half); owned by the file, never a user of its
    // definitions.
    bool SplitCopy;
};

// Builds the index now when the model moved since it was built. The writer
// calls it once at the start of a save, so that no list moves under a walk.
void KeepChainIndex();
// The index as built describes the model as it stands.
bool ChainIndexCurrent();
// As last built: the entries of file in the chain of category and side
// (0 Machine, 1 User), in chain order; empty outside the model.
std::span<const FileChainEntry> FileChain(qint32 category, short side, qint32 file);
// As last built: the chain holds a policy other than a split half.
bool ChainHoldsPolicy(qint32 category, short side);
// As last built: the categories file owns.
const std::vector<qint32>& CategoriesOwnedBy(qint32 file);

// The records of one array listed by their owner file.
struct OwnerLists {
    std::vector<std::vector<qint32>> ByOwner;
    const std::vector<qint32>& Of(qint32 file) const {
        static const std::vector<qint32> none;
        return file > 0 && size_t(file) < ByOwner.size() ? ByOwner[size_t(file)] : none;
    }
};
template <class Record>
void ListByOwner(const std::vector<Record>& records, OwnerLists& lists) {
    lists.ByOwner.assign(TemplateFiles.size(), {});
    for (size_t i = 1; i < records.size(); ++i) {
        const qint32 owner = records[i].OwnerFile;
        if (owner > 0 && size_t(owner) < lists.ByOwner.size()) lists.ByOwner[size_t(owner)].push_back(qint32(i));
    }
}
// Where an index over a record array stood when it was built.
struct ModelStamp {
    quint64 Edits = 0;
    const void* Data = nullptr;
    size_t Size = 0, Files = 0;
    qint32 Policies = -1;
    const void* PolicyData = nullptr;
    size_t PolicySize = 0;
    bool operator==(const ModelStamp&) const = default;
};
template <class Record>
ModelStamp StampOf(const std::vector<Record>& records) {
    return {TemplateChainEdits, records.data(),     records.size(),    TemplateFiles.size(),
            PolicyCount,        PolicyArray.data(), PolicyArray.size()};
}

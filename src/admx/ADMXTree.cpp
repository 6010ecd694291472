#include "admx/ADMXTree.h"

#include "platform/PlatformState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {
const bool kRegisteredADMXTree = KeepStartValues(ADMXEditing, SelectedClass, MachineFileNode, UserFileNode);

// The number's decimal digits written before end, as QString::number
// writes them; returns where they start.
char16_t* WriteNumber(char16_t* end, qint32 n) {
    char16_t* d = end;
    qint64 v = n;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
        *--d = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (negative) *--d = u'-';
    return d;
}

QString CategoryKey(qint32 category, short nodeClass, const QString& keySuffix) {
    // Built in one buffer, from the end: a folder's load makes one per
    // category node.
    char16_t buffer[2 + 11 + 2 + 11];
    char16_t* end = buffer + std::size(buffer);
    char16_t* at = WriteNumber(end, CurrentFileIndex);
    *--at = u'A';
    *--at = u'-';
    at = WriteNumber(at, category);
    *--at = u'C';
    *--at = nodeClass == 0 ? u'M' : u'U';
    const qsizetype head = end - at;
    QString key(head + keySuffix.size(), Qt::Uninitialized);
    std::copy(at, end, reinterpret_cast<char16_t*>(key.data()));
    std::copy(keySuffix.constData(), keySuffix.constData() + keySuffix.size(), key.data() + head);
    return key;
}

bool ValidCategory(qint32 c) { return c >= 1 && size_t(c) < Categories.size(); }

// The node of category c in the branch being built, when it has one.
TreeNodeId NodeOf(qint32 c, short nodeClass) { return Categories[size_t(c)].ClassNode[size_t(nodeClass)]; }

// Per category and class, the files that have a policy in its chain: one
// walk of every chain, where asking each node would walk a shared
// category's chain once per file that shows it. Runs of sorted file
// numbers side by side, so the lookups stay in a small block of memory.
class FilesInChains {
public:
    FilesInChains() {
        start_.reserve(Categories.size() * 2 + 1);
        std::vector<qint32> run;
        for (size_t c = 0; c < Categories.size(); ++c)
            for (short side = 0; side < 2; ++side) {
                start_.push_back(files_.size());
                if (c == 0) continue;
                run.clear();
                size_t steps = 0;
                // A chain's policies come file by file (nearly always from one
                // file): a file is noted once per stretch, and a run of one
                // needs no sort.
                for (qint32 p = Categories[c].FirstPolicy[size_t(side)];
                     p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
                     p = PolicyArray[size_t(p)].NextPolicy) {
                    const qint32 owner = PolicyArray[size_t(p)].OwnerFile;
                    if (run.empty() || run.back() != owner) run.push_back(owner);
                }
                if (run.size() > 1) {
                    std::sort(run.begin(), run.end());
                    run.erase(std::unique(run.begin(), run.end()), run.end());
                }
                files_.insert(files_.end(), run.begin(), run.end());
            }
        start_.push_back(files_.size());
    }
    bool Holds(qint32 category, short side, qint32 file) const {
        const size_t run = size_t(category) * 2 + size_t(side);
        return std::binary_search(files_.begin() + qsizetype(start_[run]), files_.begin() + qsizetype(start_[run + 1]),
                                  file);
    }

private:
    std::vector<size_t> start_;
    std::vector<qint32> files_;
};

// While a load builds its branches (BeginADMXBranchImages to
// EndADMXBranchImages): which chains hold which file's policies, so each
// category node gets its image as it is made instead of in a walk of the
// whole tree afterwards, and the file nodes the branches hang from.
struct BranchImages {
    std::optional<FilesInChains> Held;
    std::vector<TreeNodeId> FileNodes;
};
BranchImages Building;

struct ShownCategories {
    const CategoryEntry* Base = nullptr;
    size_t Size = 0;
    std::vector<qint32> List;
};
ShownCategories Shown;

// Adds one category's node under parent; its parents have their nodes.
TreeNodeId AddOneCategoryNode(qint32 c, short nodeClass, TreeNodeId parent, TemplateTreeHost& window,
                              const QString& keySuffix) {
    CategoryEntry& cat = Categories[size_t(c)];
    const QString text = TemplateText(cat.DisplayName);
    TreeNodeId before = 0;
    if (ADMXEditing) {
        const TreeNodeId at = FindSortedChildPosition(window, parent, text);
        if (at > 0) before = at;
    }
    // A category holding one of the file's policies shows it, and so does
    // every node above it up to the file's (as SetAllImages would show it).
    const bool holds = Building.Held && keySuffix.isEmpty() && Building.Held->Holds(c, nodeClass, CurrentFileIndex);
    const TreeNodeId node = window.AddNode(parent, CategoryKey(c, nodeClass, keySuffix), text,
                                           holds ? ImageCategoryHolding : ImageCategory, holds ? 4 : 15, before);
    if (holds) ShowCategoryHolds(window, parent, 1);
    cat.ClassNode[size_t(nodeClass)] = qint32(node);
    Shown.List.push_back(c);
    return node;
}

// Each file's branch starts with no category nodes. Clearing only the
// categories given one since the last clear keeps a folder's load from
// visiting every category once per file; a changed table, or a new load,
// gets the full clear.
void ClearCategoryNodes() {
    if (Shown.Base != Categories.data() || Shown.Size != Categories.size()) {
        for (size_t c = 1; c < Categories.size(); ++c)
            if (Categories[c].IsADMX) Categories[c].ClassNode = {0, 0};
    } else {
        for (const qint32 c : Shown.List)
            if (c >= 1 && size_t(c) < Categories.size() && Categories[size_t(c)].IsADMX)
                Categories[size_t(c)].ClassNode = {0, 0};
    }
    Shown.Base = Categories.data();
    Shown.Size = Categories.size();
    Shown.List.clear();
}

// Per file, the (category, class) pairs its branch shows, in category
// order: one pass over every chain instead of one per file.
struct BranchIndex {
    bool Built = false;
    size_t Categories = 0;
    qint32 Policies = 0;
    std::vector<std::vector<std::pair<qint32, short>>> ByFile;
};
BranchIndex Branches;

void BuildBranchIndex() {
    Branches.ByFile.assign(TemplateFiles.size(), {});
    for (size_t c = 1; c < Categories.size(); ++c) {
        const CategoryEntry& cat = Categories[c];
        if (cat.OwnerFile == 0) continue;
        for (short side = 0; side < 2; ++side) {
            if (size_t(cat.OwnerFile) < Branches.ByFile.size())
                Branches.ByFile[size_t(cat.OwnerFile)].push_back({qint32(c), side});
            size_t steps = 0;
            for (qint32 p = cat.FirstPolicy[size_t(side)];
                 p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
                 p = PolicyArray[size_t(p)].NextPolicy) {
                const qint32 owner = PolicyArray[size_t(p)].OwnerFile;
                if (owner < 1 || size_t(owner) >= Branches.ByFile.size() || owner == cat.OwnerFile) continue;
                auto& list = Branches.ByFile[size_t(owner)];
                if (list.empty() || list.back() != std::pair<qint32, short>{qint32(c), side})
                    list.push_back({qint32(c), side});
            }
        }
    }
    Branches.Built = true;
    Branches.Categories = Categories.size();
    Branches.Policies = PolicyCount;
}

// The file's branch; a new index tells the host how many nodes the
// branches of the files still to be shown can add (two file nodes a file
// and a node per category and side of the branch and of the ancestors
// above them, which another file may own), so its indexes are sized once
// a load.
const std::vector<std::pair<qint32, short>>& BranchOf(qint32 file, TemplateTreeHost& window) {
    if (!Branches.Built || Branches.Categories != Categories.size() || Branches.Policies != PolicyCount ||
        Branches.ByFile.size() != TemplateFiles.size()) {
        BuildBranchIndex();
        // The file that last counted each category and side: a chain is
        // counted once a branch, up to where another of its chains met it.
        std::vector<qint32> counted(Categories.size() * 2, 0);
        size_t nodes = 0;
        for (size_t f = 1; f < Branches.ByFile.size(); ++f) {
            if (TemplateFiles[f].ExplicitMark != 1) continue;
            nodes += 2;
            for (const auto& [c, side] : Branches.ByFile[f]) {
                // A chain that loops is cut where it ends, as the branch cuts it.
                size_t steps = 0;
                for (qint32 up = c; ValidCategory(up) && steps++ < Categories.size();
                     up = Categories[size_t(up)].Parent) {
                    qint32& mark = counted[size_t(up) * 2 + size_t(side)];
                    if (mark == qint32(f)) break;
                    mark = qint32(f);
                    ++nodes;
                }
            }
        }
        window.ExpectNodes(nodes);
    }
    return Branches.ByFile[size_t(file)];
}

}  // namespace

namespace {
// The file's two nodes; as branches, each held out of the view until its
// categories are added (EndBranch).
void AddFileNodes(TemplateTreeHost& window, TreeNodeId machineParent, TreeNodeId userParent, const QString& keySuffix,
                  bool asBranches) {
    const TemplateFileEntry& f = TemplateFiles[size_t(CurrentFileIndex)];
    const QString name = f.Name.toUpper();
    TreeNodeId machineBefore = 0, userBefore = 0;
    // Files come in name order: nearly always none sorts after, and the
    // host knows that without a walk.
    const bool walk = window.AnyChildSortsAfter(machineParent, name);
    TreeNodeId u = walk ? window.FirstChild(userParent) : 0;
    for (TreeNodeId m = walk ? window.FirstChild(machineParent) : 0; m; m = window.NextSibling(m)) {
        if (window.NodeUpperText(m) > name) {
            machineBefore = m;
            userBefore = u;
            break;
        }
        if (u) u = window.NextSibling(u);
    }
    const QString text = f.Name + QStringLiteral(".admx");
    const QString number = QString::number(CurrentFileIndex);
    const QString machineKey = QStringLiteral("MF-A") + number + keySuffix;
    const QString userKey = QStringLiteral("UF-A") + number + keySuffix;
    if (asBranches) {
        MachineFileNode = window.AddBranchNode(machineParent, machineKey, text, ImageFile, ImageFile, machineBefore);
        UserFileNode = window.AddBranchNode(userParent, userKey, text, ImageFile, ImageFile, userBefore);
    } else {
        MachineFileNode = window.AddNode(machineParent, machineKey, text, ImageFile, ImageFile, machineBefore);
        UserFileNode = window.AddNode(userParent, userKey, text, ImageFile, ImageFile, userBefore);
    }
}
}  // namespace

void AddADMXFileNodes(TemplateTreeHost& window, TreeNodeId machineParent, TreeNodeId userParent,
                      const QString& keySuffix) {
    AddFileNodes(window, machineParent, userParent, keySuffix, false);
}

TreeNodeId AddADMXCategoryNode(qint32 category, short nodeClass, TemplateTreeHost& window, const QString& keySuffix) {
    if (!ValidCategory(category)) return 0;
    if (const TreeNodeId node = NodeOf(category, nodeClass)) return node;
    // The chain up to the first ancestor that has a node (or to the top),
    // built from the top down. A chain that comes back to one of its own
    // categories stops there: its topmost category shows as a top-level
    // category of the file, and every category of the loop shows once.
    // On the stack for a chain of usual depth: a load makes a node per
    // category and class.
    QVarLengthArray<qint32, 16> chain{category};
    TreeNodeId parent = nodeClass == 0 ? MachineFileNode : UserFileNode;
    for (qint32 up = Categories[size_t(category)].Parent; ValidCategory(up); up = Categories[size_t(up)].Parent) {
        if (const TreeNodeId node = NodeOf(up, nodeClass)) {
            parent = node;
            break;
        }
        if (std::find(chain.begin(), chain.end(), up) != chain.end()) break;
        chain.push_back(up);
    }
    TreeNodeId node = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        node = AddOneCategoryNode(*it, nodeClass, parent, window, keySuffix);
        parent = node;
    }
    return node;
}

void AddADMXFileToTree(TemplateTreeHost& window, TreeNodeId machineParent, TreeNodeId userParent,
                       const QString& keySuffix) {
    if (CurrentFileIndex < 1 || size_t(CurrentFileIndex) >= TemplateFiles.size()) return;
    AddFileNodes(window, machineParent, userParent, keySuffix, true);
    ClearCategoryNodes();
    // Its own categories (also empty ones) and every category of another
    // file that holds one of its policies, in category order; the view
    // takes each side's branch once it is whole.
    const TreeNodeId machineFile = MachineFileNode, userFile = UserFileNode;
    if (Building.Held && keySuffix.isEmpty()) {
        Building.FileNodes.push_back(machineFile);
        Building.FileNodes.push_back(userFile);
    }
    for (const auto& [c, side] : BranchOf(CurrentFileIndex, window)) AddADMXCategoryNode(c, side, window, keySuffix);
    window.EndBranch(userFile);
    window.EndBranch(machineFile);
    window.SetExpanded(window.FindNode(QStringLiteral("M")), true);
    window.SetExpanded(window.FindNode(QStringLiteral("U")), true);
}

namespace {
// The image of one node from what its category holds.
void SetNodeHolds(TemplateTreeHost& window, TreeNodeId n, const FilesInChains& held) {
    const DecodedNodeKey d = DecodeNodeKey(window.NodeKey(n));
    if (d.nodeType != NodeCategory || d.category < 1 || size_t(d.category) >= Categories.size()) return;
    if (d.nodeClass != 0 && d.nodeClass != 1) return;
    const bool fileIsADMX =
        d.file >= 1 && size_t(d.file) < TemplateFiles.size() && TemplateFiles[size_t(d.file)].IsADMX;
    const qint32 first = Categories[size_t(d.category)].FirstPolicy[size_t(d.nodeClass)];
    const bool found =
        fileIsADMX ? held.Holds(d.category, d.nodeClass, d.file) : first > 0 && size_t(first) < PolicyArray.size();
    ShowCategoryHolds(window, n, found ? 1 : 0);
}

// The first root ("M" is the first).
TreeNodeId FirstRoot(const TemplateTreeHost& window) {
    TreeNodeId root = window.FindNode(QStringLiteral("M"));
    while (root && window.Parent(root)) root = window.Parent(root);
    return root;
}
}  // namespace

void SetAllImages(TemplateTreeHost& window) {
    const FilesInChains held;
    // Every node once, from the first root on, each subtree parents first:
    // the order a count of the nodes at the start gives, as setting images
    // adds and removes none.
    for (TreeNodeId r = FirstRoot(window); r; r = window.NextSibling(r))
        for (const TreeNodeId n : window.SubtreeNodes(r)) SetNodeHolds(window, n, held);
}

void BeginADMXBranchImages() {
    Building.Held.emplace();
    Building.FileNodes.clear();
}

void EndADMXBranchImages(TemplateTreeHost& window) {
    if (!Building.Held) {
        SetAllImages(window);
        return;
    }
    const FilesInChains& held = *Building.Held;
    std::vector<TreeNodeId> built = std::move(Building.FileNodes);
    std::sort(built.begin(), built.end());
    // The nodes outside the new branches, in the order SetAllImages takes
    // them: each branch's images are set already, and no branch is an
    // ancestor of another node, so what it shows changes nothing outside it.
    std::vector<TreeNodeId> pending;
    for (TreeNodeId r = FirstRoot(window); r; r = window.NextSibling(r)) {
        pending.assign(1, r);
        while (!pending.empty()) {
            const TreeNodeId n = pending.back();
            pending.pop_back();
            if (std::binary_search(built.begin(), built.end(), n)) continue;
            SetNodeHolds(window, n, held);
            const size_t at = pending.size();
            for (TreeNodeId c = window.FirstChild(n); c; c = window.NextSibling(c)) pending.push_back(c);
            std::reverse(pending.begin() + qsizetype(at), pending.end());
        }
    }
    Building.Held.reset();
}

void ForgetADMXBranchIndex() {
    Branches.Built = false;
    Shown.Base = nullptr;
}

bool ADMXTreeResetLinked() { return kRegisteredADMXTree; }

// The template editor window's category commands: the category clipboard
// with its paste and merge, Create Category, the category fields edited in
// place and Delete Category.
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "admx/NewADMXFile.h"
#include "editor/ZMainScreen.h"
#include "editor/ZSelNewCat.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TreeImages.h"
#include "writers/TemplateXmlWriter.h"

#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
constexpr int kNewCategoryImage = 14;
constexpr int kNewCategorySelectedImage = 15;

bool ValidFile(qint32 f) { return f > 0 && size_t(f) < TemplateFiles.size(); }
bool ValidCategory(qint32 c) { return c > 0 && size_t(c) < Categories.size(); }

void MarkChanged(qint32 file) {
    if (ValidFile(file)) TemplateFiles[size_t(file)].Changed = true;
}

// The number the key holds after its first two characters (class letter and
// kind letter), as far as it has digits.
qint32 NumberAfterKind(const QString& key) {
    qint64 n = 0;
    for (qsizetype i = 2; i < key.size() && key[i].unicode() >= u'0' && key[i].unicode() <= u'9'; ++i) {
        n = n * 10 + (key[i].unicode() - u'0');
        if (n > 0x7fffffff) return 0;
    }
    return qint32(n);
}

QString WithoutPolicySet(const QString& key) {
    const qsizetype p = key.indexOf(QLatin1String("-P"));
    return p < 0 ? key : key.left(p);
}

// How much a node's image says its branch holds: 0 nothing, 1 policies,
// 2 a configured one; -1 for a node whose image holds nothing of the kind
// (roots and groups), where the holdings stop.
int HoldLevel(int image) {
    switch (image) {
        case ImageCategory:
        case ImageFile:
        case ImagePolicySet: return 0;
        case ImageCategoryHolding:
        case ImageFileHolding: return 1;
        case ImageCategoryConfigured:
        case ImageFileConfigured:
        case ImagePolicySetConfigured: return 2;
        default: return -1;
    }
}
}  // namespace

void ZMainScreen::ChainsChanged() {
    chainEditsOfMine_ = ++TemplateChainEdits;
    ForgetADMXBranchIndex();
}

bool ZMainScreen::RefuseArchived(const QString& message) const {
    if (!ADMXEditing || !ValidFile(SelectedADMXIndex)) return false;
    const TemplateFileEntry& f = TemplateFiles[size_t(SelectedADMXIndex)];
    if (!f.IsADMX || f.Source == 2) return false;
    MsgBox(message, vbOKOnly);
    return true;
}

// ---- The clipboard ----

void ZMainScreen::EmptyCategoryClipboard() { CategoryClipboard.assign(1, CategoryClipboardEntry()); }

void ZMainScreen::StoreKids(TreeNodeId node, bool intoLast) {
    // Pre-order with a stack of its own: a branch may be nested thousands deep.
    std::vector<TreeNodeId> pending{node};
    bool first = true;
    std::vector<TreeNodeId> children;
    while (!pending.empty()) {
        const TreeNodeId n = pending.back();
        pending.pop_back();
        if (!(first && intoLast) || CategoryClipboard.empty()) CategoryClipboard.emplace_back();
        first = false;
        CategoryClipboardEntry& e = CategoryClipboard.back();
        const QString key = TreeHost->NodeKey(n);
        e.OldParentKey = TreeHost->NodeKey(TreeHost->Parent(n));
        e.OldKey = key;
        e.CatIndex = NumberAfterKind(key);
        e.CatText = TreeHost->NodeText(n);
        e.NewKey.clear();
        children.clear();
        for (TreeNodeId c = TreeHost->FirstChild(n); c && IsNodeValid(*TreeHost, c); c = TreeHost->NextSibling(c))
            children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void ZMainScreen::CopyCat_Click() {
    EmptyCategoryClipboard();
    Paste->setEnabled(true);
    Paste->menuAction()->setEnabled(true);
    DebugLog(QStringLiteral("Copying a category"));
    StoreKids(SelectedNode, true);
}

void ZMainScreen::PasteCat_Click(int Index) {
    if (RefuseArchived(QStringLiteral("This Category is from an archived ADMX file and so cannot be modified"))) return;
    MarkChanged(SelectedADMXIndex);
    AddACatNode(Index, true, false);
    RepaintPasted();
}

void ZMainScreen::RepaintPasted() {
    // A paste only adds: merged categories get their branches computed
    // afresh, new nodes parents first, and both raise their ancestors.
    qint32 scratch = 0;
    for (const TreeNodeId n : mergedNodes_) RefreshSubtreeImages(*TreeHost, n);
    for (const TreeNodeId n : pastedNodes_) SetImages(*TreeHost, n, scratch, true);
    mergedNodes_.clear();
    pastedNodes_.clear();
}

void ZMainScreen::RepaintAbove(const std::vector<TreeNodeId>& parents) {
    // A node shows the most its own chain or any child holds: 1 (policies)
    // goes no higher than the file node, 2 (a configured one) up to the
    // policy set. Going up, an unchanged image leaves everything above as it
    // was; each image is written once, so the view redraws a node only when
    // its picture changes.
    for (const TreeNodeId start : parents) {
        for (TreeNodeId a = start; IsNodeValid(*TreeHost, a); a = TreeHost->Parent(a)) {
            const int before = TreeHost->NodeImage(a);
            if (HoldLevel(before) < 0) break;
            int level = 0;
            for (TreeNodeId c = TreeHost->FirstChild(a); c && level < 2; c = TreeHost->NextSibling(c))
                level = std::max(level, HoldLevel(TreeHost->NodeImage(c)));
            int image = before;
            const DecodedNodeKey d = DecodeNodeKey(TreeHost->NodeKey(a));
            if (d.nodeType == NodeCategory) {
                level = std::max(level, OwnHoldLevel(a, d));
                image = level == 2 ? ImageCategoryConfigured : level == 1 ? ImageCategoryHolding : ImageCategory;
            } else if (before == ImageFile || before == ImageFileHolding || before == ImageFileConfigured) {
                image = level == 2 ? ImageFileConfigured : level == 1 ? ImageFileHolding : ImageFile;
            } else {
                image = level == 2 ? ImagePolicySetConfigured : ImagePolicySet;
            }
            if (image == before) break;
            TreeHost->SetNodeImage(a, image, image);
        }
    }
}

int ZMainScreen::OwnHoldLevel(TreeNodeId node, const DecodedNodeKey& d) const {
    // As the branch repaint reads a category node's own chain.
    if (d.category < 1 || size_t(d.category) >= Categories.size()) return 0;
    const bool fileIsADMX = ValidFile(d.file) && TemplateFiles[size_t(d.file)].IsADMX;
    const qint32 set = PolicySetFromNode(*TreeHost, node);
    int level = 0;
    size_t steps = 0;
    for (qint32 p = Categories[size_t(d.category)].FirstPolicy[size_t(d.nodeClass)];
         p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
         p = PolicyArray[size_t(p)].NextPolicy) {
        if (PolicyArray[size_t(p)].OwnerFile != d.file && fileIsADMX) continue;
        level = 1;
        if (GetPolicySetState(p, set) != 0) return 2;
    }
    return level;
}

qint32 ZMainScreen::CopyCategoryRecord(qint32 source, bool isADMX, qint32 target) {
    // The source's fields, without its policies, its ADMX name (the writer
    // gives a new one) or the nodes the branch builder noted, with texts of
    // the target file's own.
    const CategoryEntry copy = Categories[size_t(source)];
    Categories.push_back(copy);
    CategoryEntry& r = Categories.back();
    r.IsADMX = isADMX;
    r.FirstPolicy = {0, 0};
    r.LastPolicy = {0, 0};
    r.ClassNode = {0, 0};
    r.Name.clear();
    r.Written = false;
    // A copy of a category belongs to the file it is pasted into (an ADMX
    // target's paste also puts it in that file's chain): one left to its
    // source's file would be written again with that file.
    if (source > 0) {
        r.OwnerFile = target;
        r.NextOfFile = 0;
    }
    if (r.Explain > 0) CopyString(r.Explain, target);
    if (!isADMX && r.DisplayName > 0) CopyString(r.DisplayName, target);
    return qint32(Categories.size()) - 1;
}

namespace {
// A policy copied into an ADMX file without a key of its own takes the key
// its .adm category gave it, and its parts without one the policy's.
void CarryKeyDown(qint32 policy, qint32 sourceCategory) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    PolicyEntry& p = PolicyArray[size_t(policy)];
    if (p.Key.isEmpty() && sourceCategory > 0 && size_t(sourceCategory) < Categories.size())
        p.Key = Categories[size_t(sourceCategory)].Key;
    for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts && k <= PartIndexCount; ++k) {
        const size_t at = size_t(PartIndex[size_t(k)].Index);
        auto fill = [&p](QString& key) {
            if (key.isEmpty()) key = p.Key;
        };
        switch (PartIndex[size_t(k)].PartType) {
            case PartEditText:
                if (at < EditTextParts.size()) fill(EditTextParts[at].Key);
                break;
            case PartComboBox:
                if (at < ComboBoxParts.size()) fill(ComboBoxParts[at].Key);
                break;
            case PartNumeric:
                if (at < NumericParts.size()) fill(NumericParts[at].Key);
                break;
            case PartListBox:
                if (at < ListBoxParts.size()) fill(ListBoxParts[at].Key);
                break;
            case PartDropDownList:
                if (at < DropDownListParts.size() && DropDownListParts[at].KeyList.size() > 1)
                    fill(DropDownListParts[at].KeyList[1].Key);
                break;
            default: break;
        }
    }
}
}  // namespace

void ZMainScreen::AddACatNode(int Index, bool mergeCheck, bool merge) {
    const ScopedWaitCursor wait;
    const qint32 target = SelectedADMXIndex;
    const bool toADMX = ADMXEditing;
    if (toADMX) MarkChanged(target);
    const TreeNodeId selected = SelectedNode;
    const QString selectedKey = TreeHost->NodeKey(selected);
    const QString classLetter = selectedKey.left(1);
    // The new keys' file part, the same for every element.
    const QString fileSuffix = QLatin1String("-A") % QString::number(target);
    int placement = Index;
    TreeNodeId finalNode = 0, firstShown = 0;
    // The element stored for each node key, to find an element's parent.
    QHash<QString, size_t> elementOfKey;
    std::vector<qint32> chain;
    QStringList leftOut;
    pastedNodes_.clear();
    mergedNodes_.clear();
    // A new node with a branch to come, below a node that was there before,
    // is held out of the tree from the start while its branch is built: the
    // view then hears of the whole branch once, when it goes in. It goes in
    // before anything else reads or adds to that node's children.
    // The tree hands out ids in order, so the nodes made here are those from
    // the first one made on.
    TreeNodeId firstMade = 0;
    const auto isMade = [&firstMade](TreeNodeId n) { return firstMade > 0 && n >= firstMade; };
    // Where the nodes made for each element stand in pastedNodes_.
    std::vector<std::pair<size_t, size_t>> madeOf(CategoryClipboard.size(), {0, 0});
    // The text of the last child of a node made here, by its id from
    // firstMade on (none while the node has no child).
    std::vector<std::optional<QString>> lastBelow;
    const auto lastBelowOf = [&](TreeNodeId n) -> const std::optional<QString>* {
        return isMade(n) && size_t(n - firstMade) < lastBelow.size() ? &lastBelow[size_t(n - firstMade)] : nullptr;
    };
    QHash<TreeNodeId, TreeNodeId> heldBelow;
    const auto release = [&](TreeNodeId parent) {
        if (const auto held = heldBelow.constFind(parent); held != heldBelow.constEnd()) {
            TreeHost->EndBranch(*held);
            heldBelow.erase(held);
        }
    };
    const auto releaseAll = [&] {
        for (auto it = heldBelow.cbegin(); it != heldBelow.cend(); ++it) TreeHost->EndBranch(*it);
        heldBelow.clear();
    };

    for (size_t i = 0; i < CategoryClipboard.size(); ++i) {
        CategoryClipboardEntry& e = CategoryClipboard[i];
        const qint32 source = ValidCategory(e.CatIndex) ? e.CatIndex : 0;
        const auto found = elementOfKey.constFind(e.OldParentKey);
        const bool hasParentElement = found != elementOfKey.constEnd();
        const size_t parentElement = hasParentElement ? *found : 0;
        if (!e.OldKey.isEmpty() && !elementOfKey.contains(e.OldKey)) elementOfKey.insert(e.OldKey, i);
        // The clipboard lists a branch parents first: children follow at once.
        const bool hasChildren = !e.OldKey.isEmpty() && i + 1 < CategoryClipboard.size() &&
                                 CategoryClipboard[i + 1].OldParentKey == e.OldKey;

        qint32 N = 0;
        QString K;
        bool merged = false;
        TreeNodeId shownNode = 0;
        if (toADMX) {
            QString parentKey = placement == 4 ? selectedKey : TreeHost->NodeKey(TreeHost->Parent(selected));
            if (hasParentElement) parentKey = CategoryClipboard[parentElement].NewKey;
            if (mergeCheck) {
                TreeNodeId found = 0;
                const TreeNodeId parentNode = TreeHost->FindNode(parentKey);
                release(parentNode);
                // The children of a node this paste made stand in name order:
                // none bears the text when the last sorts before it.
                const std::optional<QString>* last = lastBelowOf(parentNode);
                const bool noneSame =
                    isMade(parentNode) && (!last || !*last || (*last)->compare(e.CatText, Qt::CaseInsensitive) < 0);
                for (TreeNodeId c = parentNode && !noneSame ? TreeHost->FirstChild(parentNode) : 0; c;
                     c = TreeHost->NextSibling(c))
                    if (TreeHost->NodeText(c) == e.CatText && ValidCategory(NumberAfterKind(TreeHost->NodeKey(c)))) {
                        found = c;
                        break;
                    }
                if (found) {
                    if (i == 0 && !merge)
                        merge = MsgBox(QStringLiteral("There is already a category called '") + e.CatText +
                                           QStringLiteral("'.") + CrLf + CrLf +
                                           QStringLiteral("Do you wish to merge the data into this category?"),
                                       vbYesNo, ProgramTitle) == vbYes;
                    if (merge) {
                        merged = true;
                        N = NumberAfterKind(TreeHost->NodeKey(found));
                        // A category explained on one side only (an .adm file's
                        // Machine and User halves) keeps the explain that exists.
                        if (source > 0 && ValidCategory(N) && TemplateText(Categories[size_t(N)].Explain).isEmpty() &&
                            !TemplateText(Categories[size_t(source)].Explain).isEmpty()) {
                            qint32 explain = Categories[size_t(source)].Explain;
                            CopyString(explain, target);
                            Categories[size_t(N)].Explain = explain;
                            Categories[size_t(N)].ExplainRef.clear();
                        }
                        K = WithoutPolicySet(TreeHost->NodeKey(found));
                        shownNode = found;
                        const std::vector<TreeNodeId>& showing = TreeHost->NodesOfCategory(N);
                        mergedNodes_.insert(mergedNodes_.end(), showing.begin(), showing.end());
                    }
                }
            }
            if (!merged) {
                N = CopyCategoryRecord(source, true, target);
                CategoryEntry& r = Categories[size_t(N)];
                r.OwnerFile = target;
                // An ADMX category has no key: its policies carry it (CarryKeyDown).
                r.Key.clear();
                if (ValidFile(target)) {
                    TemplateFileEntry& f = TemplateFiles[size_t(target)];
                    r.NextOfFile = f.FirstCategory;
                    f.FirstCategory = N;
                    if (f.LastCategory == 0) f.LastCategory = N;
                } else {
                    r.NextOfFile = 0;
                }
                StringTable.emplace_back();
                StringTable.back().Text = e.CatText;
                StringTable.back().OwnerFile = target;
                r.DisplayName = qint32(StringTable.size()) - 1;
                r.DisplayNameRef.clear();
                K = classLetter % QLatin1Char('C') % QString::number(N) % fileSuffix;
                if (parentKey.contains(QLatin1Char('-'))) {
                    r.Parent = NumberAfterKind(parentKey);
                    r.ParentRef = ValidCategory(r.Parent) ? Categories[size_t(r.Parent)].Name : QString();
                } else {
                    // A top-level category: a parent name kept from the source
                    // would be a reference the file cannot resolve.
                    r.Parent = 0;
                    r.ParentRef.clear();
                }
                // A node in every branch that shows the parent, under both
                // roots and every policy set.
                // The element's key is that of the node under the parent key
                // itself, so the branch and the final selection stay on the
                // side the user pasted at.
                // Those of a parent this paste made are the nodes it made for it.
                std::vector<TreeNodeId> showing;
                if (hasParentElement && madeOf[parentElement].second > madeOf[parentElement].first) {
                    for (size_t a = madeOf[parentElement].first; a < madeOf[parentElement].second; ++a)
                        if (pastedNodes_[a]) showing.push_back(pastedNodes_[a]);
                } else {
                    showing = TreeHost->NodesOfBaseKey(BaseADMXKey(parentKey));
                }
                madeOf[i].first = pastedNodes_.size();
                const QStringView tail = QStringView(K).mid(1);
                QString ownKey, lastKey;
                for (const TreeNodeId n : showing) {
                    const QString nodeKey = TreeHost->NodeKey(n);
                    const qsizetype set = nodeKey.indexOf(QLatin1String("-P"));
                    const QStringView suffix = set >= 0 ? QStringView(nodeKey).mid(set) : QStringView();
                    const QString key = QStringView(nodeKey).left(1) % tail % suffix;
                    const bool madeParent = isMade(n);
                    if (!madeParent) release(n);
                    // A node this paste made holds only children it placed in
                    // order, so one that sorts after none of them goes last.
                    const std::optional<QString>* last = madeParent ? lastBelowOf(n) : nullptr;
                    const bool appends =
                        madeParent && (!last || !*last || (*last)->compare(e.CatText, Qt::CaseInsensitive) <= 0);
                    const TreeNodeId at = appends ? 0 : FindSortedChildPosition(*TreeHost, n, e.CatText);
                    const bool holds = hasChildren && !madeParent;
                    const TreeNodeId added = holds ? TreeHost->AddBranchNode(n, key, e.CatText, kNewCategoryImage,
                                                                             kNewCategorySelectedImage, at > 0 ? at : 0)
                                                   : TreeHost->AddNode(n, key, e.CatText, kNewCategoryImage,
                                                                       kNewCategorySelectedImage, at > 0 ? at : 0);
                    if (added && !firstMade) firstMade = added;
                    if (madeParent && at <= 0) {
                        const size_t slot = size_t(n - firstMade);
                        if (slot >= lastBelow.size()) lastBelow.resize(slot + 1);
                        lastBelow[slot] = e.CatText;
                    }
                    pastedNodes_.push_back(added);
                    if (holds && added) heldBelow.insert(n, added);
                    if (nodeKey == parentKey) {
                        finalNode = added;
                        ownKey = key;
                    }
                    shownNode = added;
                    lastKey = key;
                }
                madeOf[i].second = pastedNodes_.size();
                if (!ownKey.isEmpty())
                    K = ownKey;
                else if (!lastKey.isEmpty())
                    K = lastKey;
            }
        } else {
            N = CopyCategoryRecord(source, false, target);
            TreeNodeId relative = selected;
            if (i > 0 && hasParentElement)
                if (const TreeNodeId n = TreeHost->FindNode(CategoryClipboard[parentElement].NewKey)) relative = n;
            const QString relativeKey = TreeHost->NodeKey(relative);
            QString suffix;
            if (const qsizetype a = relativeKey.indexOf(QLatin1String("-A")); a >= 0)
                suffix = relativeKey.mid(a);
            else if (const qsizetype p = relativeKey.indexOf(QLatin1String("-P")); p >= 0)
                suffix = relativeKey.mid(p);
            K = classLetter + QLatin1Char('C') + QString::number(N) + suffix;
            // "This level" and "Child level" are the ADMX placements; here
            // they stand for After and Child.
            const int where = placement == 3 ? 2 : placement == 4 ? 1 : placement;
            TreeNodeId added = 0;
            if (where == 1)
                added = TreeHost->AddNode(relative, K, e.CatText, kNewCategoryImage, kNewCategorySelectedImage);
            else
                added = TreeHost->AddNode(TreeHost->Parent(relative), K, e.CatText, kNewCategoryImage,
                                          kNewCategorySelectedImage,
                                          where == 0 ? relative : TreeHost->NextSibling(relative));
            finalNode = added;
            shownNode = added;
            pastedNodes_.push_back(added);
        }

        placement = toADMX ? 4 : 1;
        if (i == 0) firstShown = shownNode;
        e.NewKey = K;
        if (merged && N == e.CatIndex && K.left(1).compare(e.OldKey.left(1), Qt::CaseInsensitive) == 0) {
            releaseAll();
            MsgBox(QStringLiteral("Paste action aborted. You are copying onto yourself"), vbOKOnly);
            ChainsChanged();
            return;
        }

        // The source's policies of its stored side, onto the selected side.
        chain.clear();
        if (source > 0) {
            const short side = e.OldKey.startsWith(QLatin1Char('M'), Qt::CaseInsensitive) ? 0 : 1;
            for (qint32 p = Categories[size_t(source)].FirstPolicy[size_t(side)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps)
                chain.push_back(p);
        }
        for (const qint32 p : chain) {
            const qint32 owner = PolicyArray[size_t(p)].OwnerFile;
            if (toADMX && !mergeCheck && ValidFile(owner) && TemplateFiles[size_t(owner)].IsADMX) continue;
            if (toADMX) {
                // An ADMX file cannot hold it as it is, and a changed name
                // would write another registry value: it stays out.
                const QString fault = PolicyXmlUnholdable(p);
                if (!fault.isEmpty()) {
                    leftOut << QStringLiteral("'") + TemplateText(PolicyArray[size_t(p)].DisplayName) +
                                   QStringLiteral("': ") + fault;
                    continue;
                }
            }
            CopyPolicy(p, N);
            if (toADMX) CarryKeyDown(PolicyCount, source);
        }
    }
    releaseAll();
    ChainsChanged();
    if (!leftOut.isEmpty())
        MsgBox(QStringLiteral("These policies were not copied: an ADMX file cannot hold the control characters "
                              "they write.") +
                   CrLf + leftOut.join(CrLf),
               vbOKOnly);
    TreeHost->SetExpanded(selected, true);
    // The selection is brought into view (once the event loop runs); without
    // one, the branch's root.
    if (IsNodeValid(*TreeHost, finalNode)) {
        SelectAfterCommand(finalNode);
    } else if (IsNodeValid(*TreeHost, firstShown)) {
        TreeHost->EnsureVisible(firstShown);
    }
}

// ---- Create Category ----

void ZMainScreen::CreateCat_Click(int Index) {
    QString name;
    if (ADMXEditing) {
        if (RefuseArchived(QStringLiteral(
                "This entry is from an archived ADMX file and so additional Categories cannot be created")))
            return;
        LocalTempstr.clear();
        LocalCatIndex.clear();
        const QString selectedKey = TreeHost->NodeKey(SelectedNode);
        Parentkey = Index == 1 || Index == 4 ? selectedKey : TreeHost->NodeKey(TreeHost->Parent(SelectedNode));
        {
            ZSelNewCat dialog(*this);
            ShowModal(&dialog);
        }
        if (!LocalCatIndex.isEmpty()) {
            // Existing categories: a node each at the level the dialog listed.
            const TreeNodeId level = TreeHost->FindNode(Parentkey);
            const qsizetype dash = selectedKey.indexOf(QLatin1Char('-'));
            const QString tail = dash >= 0 ? selectedKey.mid(dash + 1) : selectedKey.mid(2);
            TreeNodeId last = 0;
            while (!LocalTempstr.isEmpty() && level) {
                const qsizetype textEnd = LocalTempstr.indexOf(QLatin1Char('\t'));
                const qsizetype indexEnd = LocalCatIndex.indexOf(QLatin1Char('\t'));
                if (textEnd < 0 || indexEnd < 0) break;
                const QString text = LocalTempstr.left(textEnd);
                const QString key = selectedKey.left(1) + QLatin1Char('C') + LocalCatIndex.left(indexEnd).trimmed() +
                                    QLatin1Char('-') + tail;
                const TreeNodeId at = FindSortedChildPosition(*TreeHost, level, text);
                last =
                    TreeHost->AddNode(level, key, text, kNewCategoryImage, kNewCategorySelectedImage, at > 0 ? at : 0);
                LocalTempstr.remove(0, textEnd + 1);
                LocalCatIndex.remove(0, indexEnd + 1);
            }
            TreeHost->SetExpanded(level, true);
            if (last) {
                SelectAfterCommand(last);
            }
            CancelFlag = VbFalse;
            return;
        }
        name = LocalTempstr;
    } else {
        name =
            InputBox(QStringLiteral("Enter the text for the new Category"), ProgramTitle).value_or(QString()).trimmed();
    }
    if (name.trimmed().isEmpty()) {
        CancelFlag = VbTrue;
        return;
    }
    // The text becomes the category's display text and, in an ADMX file, its
    // name: XML holds no control character, and a name cut at one would be
    // another.
    if (const std::optional<QChar> c = ControlCharacterIn(name)) {
        MsgBox(QStringLiteral("The text '") + PrintableText(name) +
                   QStringLiteral("' cannot be used for a category: it holds ") + ShownCharacter(*c) +
                   QStringLiteral(", which a template cannot hold."),
               vbOKOnly);
        CancelFlag = VbTrue;
        return;
    }
    CancelFlag = VbFalse;
    DebugLog(QStringLiteral("Adding A new category: ") + QString::number(Index));
    EmptyCategoryClipboard();
    MarkChanged(SelectedADMXIndex);
    CategoryClipboard[0].CatText = name;
    AddACatNode(Index, false, false);
    SelectAllText(CatName);
}

// ---- The category fields ----

qint32 ZMainScreen::CategoryFieldFile() const { return ADMXEditing ? SelectedCatADMXIndex : SelectedADMXIndex; }

bool ZMainScreen::AcceptCategoryEdit(QLineEdit* box, const QString& source, bool archivedFirst) {
    if (!ADMXEditing) return true;
    auto restore = [&] {
        box->setText(source);
        box->setCursorPosition(int(source.size()));
    };
    auto archived = [&] {
        if (!ValidFile(SelectedADMXIndex) || TemplateFiles[size_t(SelectedADMXIndex)].Source == 2) return false;
        MsgBox(QStringLiteral("This Category is from an archived ADMX file and so cannot be modified "), vbOKOnly,
               ProgramTitle);
        restore();
        return true;
    };
    auto foreign = [&] {
        if (CheckNodeOwnership() || CategoryChangeConfirmed) return false;
        const qint32 owner = SelectedCatADMXIndex;
        const QString name = ValidFile(owner) ? TemplateFiles[size_t(owner)].Name : QString();
        if (MsgBox(QStringLiteral("This Category is actually defined in ") + name + QStringLiteral(".admx.") + Cr + Cr +
                       QStringLiteral("Do you still wish to change it?"),
                   vbYesNo, ProgramTitle) != vbYes) {
            restore();
            return true;
        }
        CategoryChangeConfirmed = true;
        // An owner loaded only as a prerequisite is chosen now, as a
        // reference chosen in the properties is: the close prompt and the
        // save then offer it and its branch is in the tree.
        if (ValidFile(owner) && TemplateFiles[size_t(owner)].ExplicitMark == 0) {
            const ScopedWaitCursor wait;
            const bool editing = ADMXEditing;
            const short nodeClass = SelectedClass;
            MarkADMXFileNeeded(owner, true);
            LoadMarkedADMXFiles(*TreeHost, QString(), false);
            ADMXEditing = editing;
            SelectedClass = nodeClass;
        }
        return false;
    };
    if (archivedFirst) return !archived() && !foreign();
    return !foreign() && !archived();
}

void ZMainScreen::CatName_Change() {
    if (FillingCategoryFields) {
        CategoryChangeConfirmed = false;
        return;
    }
    const QString source = TreeHost->NodeText(SelectedNode);
    if (CatName->text() == source) return;
    if (!AcceptCategoryEdit(CatName, source, true)) return;
    const QString text = CatName->text();
    MarkChanged(CategoryFieldFile());
    if (ValidCategory(SelectedCatIndex)) {
        const qint32 shown = Categories[size_t(SelectedCatIndex)].DisplayName;
        if (shown > 0 && size_t(shown) < StringTable.size()) StringTable[size_t(shown)].Text = text;
    }
    // Every node of the category, under both roots and every file showing it.
    const QString key = TreeHost->NodeKey(SelectedNode);
    if (!key.contains(QLatin1Char('-'))) return;
    const qint32 c = CategoryNumberOfKey(key);
    if (c < 0) return;
    for (const TreeNodeId n : TreeHost->NodesOfCategory(c))
        if (TreeHost->NodeKey(n).contains(QLatin1Char('-'))) TreeHost->SetNodeText(n, text);
}

void ZMainScreen::CatKey_Change() {
    if (FillingCategoryFields || !ValidCategory(SelectedCatIndex)) return;
    const QString source = Categories[size_t(SelectedCatIndex)].Key;
    if (CatKey->text() == source) return;
    if (!AcceptCategoryEdit(CatKey, source, false)) return;
    Categories[size_t(SelectedCatIndex)].Key = CatKey->text();
    MarkChanged(CategoryFieldFile());
}

void ZMainScreen::CatExplain_Change() {
    if (FillingCategoryFields || !ValidCategory(SelectedCatIndex)) return;
    const QString source = GetCategoryExplain(SelectedCatIndex);
    if (CatExplain->text() == source) return;
    if (!AcceptCategoryEdit(CatExplain, source, false)) return;
    const qint32 file = CategoryFieldFile();
    const qint32 owner = CurrentFileIndex;
    CurrentFileIndex = file;
    SetTemplateString(CatExplain->text(), Categories[size_t(SelectedCatIndex)].Explain);
    CurrentFileIndex = owner;
    MarkChanged(file);
}

void ZMainScreen::CatBrowse_Click() { BrowseRegistryForKey(CatKey, nullptr); }

// ---- Delete Category ----

void ZMainScreen::MarkCategoriesDeleted(qint32 category) {
    if (!ValidCategory(category)) return;
    // The children of every category, found once; a visited set ends a
    // parent loop of a malformed file, and a stack of its own a deep branch.
    const size_t count = Categories.size();
    std::vector<std::vector<qint32>> children(count);
    for (size_t c = 1; c < count; ++c) {
        const qint32 parent = Categories[c].Parent;
        if (parent > 0 && size_t(parent) < count) children[size_t(parent)].push_back(qint32(c));
    }
    std::vector<bool> visited(count, false);
    std::vector<qint32> detached;
    std::vector<qint32> pending{category};
    while (!pending.empty()) {
        const qint32 c = pending.back();
        pending.pop_back();
        if (visited[size_t(c)]) continue;
        visited[size_t(c)] = true;
        detached.push_back(c);
        const std::vector<qint32>& kids = children[size_t(c)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!visited[size_t(*it)]) pending.push_back(*it);
    }
    // Out of their files' category chains first: a detached category left
    // in a chain would be offered again and resolved as a parent.
    QSet<qint32> owners;
    for (const qint32 c : detached)
        if (ValidFile(Categories[size_t(c)].OwnerFile)) owners.insert(Categories[size_t(c)].OwnerFile);
    for (const qint32 f : owners) {
        TemplateFileEntry& file = TemplateFiles[size_t(f)];
        qint32 previous = 0;
        qint32 c = file.FirstCategory;
        for (size_t steps = 0; ValidCategory(c) && steps < count; ++steps) {
            const qint32 next = Categories[size_t(c)].NextOfFile;
            if (visited[size_t(c)] && Categories[size_t(c)].OwnerFile == f) {
                if (previous == 0)
                    file.FirstCategory = next;
                else
                    Categories[size_t(previous)].NextOfFile = next;
                Categories[size_t(c)].NextOfFile = 0;
            } else {
                previous = c;
            }
            c = next;
        }
        file.LastCategory = previous;
    }
    for (const qint32 c : detached) Categories[size_t(c)].OwnerFile = 0;
    ChainsChanged();
}

void ZMainScreen::DelCat_Click() {
    bool referenced = false;
    if (ADMXEditing) {
        if (RefuseArchived(QStringLiteral("This Category is from an archived ADMX file and so cannot be modified")))
            return;
        const qint32 owner = SelectedCatADMXIndex;
        const QString ownerName = ValidFile(owner) ? TemplateFiles[size_t(owner)].Name : QString();
        if (!CheckNodeOwnership()) {
            MsgBox(QStringLiteral("This Category is defined in ") + ownerName + QStringLiteral(".admx.") + Cr + Cr +
                       QStringLiteral("Please select the Category in ") + ownerName +
                       QStringLiteral(".admx and delete it."),
                   vbOKOnly, ProgramTitle);
            return;
        }
        for (size_t f = 1; f < TemplateFiles.size(); ++f) {
            const TemplateFileEntry& file = TemplateFiles[f];
            if (!file.IsADMX || qint32(f) == owner) continue;
            for (size_t u = 1; u < file.Using.size(); ++u) {
                if (file.Using[u].FileIndex != owner || owner == 0) continue;
                referenced = true;
                if (file.LoadMark == 0) {
                    MsgBox(QStringLiteral("Cannot delete Category. It is referenced by '") + file.Name +
                               QStringLiteral("' which has not been loaded.") + Cr + Cr +
                               QStringLiteral("Note: It may also be referenced by other ADMX files."),
                           vbOKOnly, ProgramTitle);
                    return;
                }
            }
        }
    }
    if (MsgBox(QStringLiteral("Please confirm you wish to delete this Category and any sub Categories and Policies"),
               vbYesNo, ProgramTitle) != vbYes)
        return;
    if (ADMXEditing) {
        const QString what = referenced
                                 ? QStringLiteral(
                                       "This Category is referenced by other ADMX files. Removing it will remove the "
                                       "Category from both the Machine and User Branches and from all other ADMX "
                                       "files that use this Category as a parent.")
                                 : QStringLiteral(
                                       "Removing this category will remove the Category from both the Machine and "
                                       "User Branches.");
        if (MsgBox(QStringLiteral("** Warning **") + Cr + Cr + what + Cr + Cr +
                       QStringLiteral("Do you wish to continue?,"),
                   vbYesNo + vbCritical + vbDefaultButton2, ProgramTitle) != vbYes)
            return;
    }
    DebugLog(QStringLiteral("Deleting a category"));
    const ScopedWaitCursor wait;
    const TreeNodeId parent = TreeHost->Parent(SelectedNode);
    const QString key = TreeHost->NodeKey(SelectedNode);
    // The parent, selected at the end, is the current item before the nodes
    // go: a removed current item has the view choose a neighbour and lay out
    // every row to scroll to it.
    SetCurrentQuietly(TreeHost->Item(parent));
    // The parents of the nodes removed: only their images can change.
    std::vector<TreeNodeId> above;
    if (ADMXEditing) {
        const qint32 c = CategoryNumberOfKey(key);
        if (ValidCategory(c)) MarkCategoriesDeleted(c);
        // Every node of the category, the last first, each with its file marked.
        if (c >= 0) {
            const std::vector<TreeNodeId> nodes = TreeHost->NodesOfCategory(c);
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
                if (!TreeHost->IsValid(*it)) continue;
                MarkChanged(DecodeNodeKey(TreeHost->NodeKey(*it)).file);
                above.push_back(TreeHost->Parent(*it));
                TreeHost->RemoveNode(*it);
            }
        }
        MarkChanged(SelectedADMXIndex);
    } else {
        above.push_back(parent);
        TreeHost->RemoveNode(SelectedNode);
        MarkChanged(SelectedADMXIndex);
    }
    if (IsNodeValid(*TreeHost, parent)) {
        SelectAfterCommand(parent);
    }
    RepaintAbove(above);
}

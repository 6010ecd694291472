#include "templatemodel/TemplateTree.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

#include <vector>

namespace {
const bool kRegisteredTemplateTree =
    KeepStartValues(MachineFileParent, UserFileParent, BranchPolicies, BranchCopyNodes, BranchFoundNodes);

// The whole-number part of the number that starts at from, as a number
// read from text would give it; plain digits are read in place.
qint32 NumberAt(QStringView text, qsizetype from) {
    qint32 n = 0;
    int digits = 0;
    qsizetype i = from;
    for (; i < text.size() && digits < 10; ++i, ++digits) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') break;
        n = n * 10 + qint32(c - u'0');
    }
    const bool atEnd = i >= text.size();
    const bool plain = digits < 10 && (atEnd || text[i] != QLatin1Char('.'));
    // Without digits, only blanks or a sign may still lead to a number.
    const bool leads = !atEnd && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') ||
                                  text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'));
    if (plain && (digits > 0 || !leads)) return n;
    const double v = LeadingNumber(text.mid(std::min(from, text.size())));
    return v >= -2147483648.0 && v <= 2147483647.0 ? qint32(v) : 0;
}

// The number after the first marker; text keeps what stands before it.
qint32 TakeMarked(QString& text, const QString& marker) {
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return 0;
    const qint32 n = NumberAt(text, at + marker.size());
    text.truncate(at);
    return n;
}

char16_t UpperAscii(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
}

// Where "-" and the letter (any case) first stand together; -1 when nowhere.
qsizetype FindMarker(QStringView text, char16_t letter) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('-') && UpperAscii(text[i + 1]) == letter) return i;
    return -1;
}

bool IsCategoryKey(const QString& key) { return key.size() > 1 && key.at(1).toUpper() == QLatin1Char('C'); }

// The kind of node from what stands after the class letter once the "-P"
// and "-A" parts are cut off (rest in any case).
bool SetNodeType(DecodedNodeKey& d, QChar classLetter, QStringView rest, const QString& key) {
    if (classLetter == QLatin1Char('M')) {
        d.nodeClass = 0;
    } else if (classLetter == QLatin1Char('U')) {
        d.nodeClass = 1;
    } else {
        DebugLog(QStringLiteral("Invalid Category key:") + key);
        return false;
    }
    if (rest.isEmpty()) {
        d.nodeType = NodeClassRoot;
    } else {
        switch (UpperAscii(rest.at(0))) {
            case 'X': d.nodeType = NodeADMXGroup; break;
            case 'F': d.nodeType = NodeTemplateFile; break;
            case 'A': d.nodeType = NodeADMGroup; break;
            case 'P': d.nodeType = NodePolicySet; break;
            case 'S': d.nodeType = NodeSuperseded; break;
            case 'C':
                d.nodeType = rest.mid(1).contains(QLatin1Char('-')) ? NodeCategoryWithSuffix : NodeCategory;
                break;
            default: DebugLog(QStringLiteral("Invalid Category key:") + key); return false;
        }
    }
    d.isADMX = d.file >= 0 && size_t(d.file) < TemplateFiles.size() && TemplateFiles[size_t(d.file)].IsADMX;
    return true;
}

DecodedNodeKey DecodeUpperedKey(const QString& key) {
    DecodedNodeKey d;
    QString k = key.toUpper();
    if (k.isEmpty()) return d;
    const QChar classLetter = k.at(0);
    k.remove(0, 1);
    d.policySet = TakeMarked(k, QStringLiteral("-P"));
    d.file = TakeMarked(k, QStringLiteral("-A"));
    const qsizetype c = k.indexOf(QLatin1Char('C'));
    if (c >= 0) d.category = NumberAt(k, c + 1);
    SetNodeType(d, classLetter, k, key);
    return d;
}

// The shape of nearly every node of a loaded tree, a category of a template
// file ("MC12-A3", "UC7-A40"), read in one pass; false for any other key,
// which the general reading takes.
bool DecodeCategoryOfFile(QStringView key, DecodedNodeKey& d) {
    const qsizetype n = key.size();
    if (n < 6 || (key[0] != u'M' && key[0] != u'U') || key[1] != u'C') return false;
    // Up to 9 digits: NumberAt reads them as they stand.
    auto digits = [&](qsizetype& i, qint32& value) {
        const qsizetype from = i;
        value = 0;
        for (; i < n && i - from < 10 && key[i] >= u'0' && key[i] <= u'9'; ++i)
            value = value * 10 + qint32(key[i].unicode() - u'0');
        return i > from && i - from < 10;
    };
    qsizetype i = 2;
    qint32 category = 0, file = 0;
    if (!digits(i, category) || i + 2 >= n || key[i] != u'-' || key[i + 1] != u'A') return false;
    i += 2;
    if (!digits(i, file) || i != n) return false;
    d.category = category;
    d.file = file;
    d.nodeClass = key[0] == u'M' ? 0 : 1;
    d.nodeType = NodeCategory;
    d.isADMX = size_t(file) < TemplateFiles.size() && TemplateFiles[size_t(file)].IsADMX;
    return true;
}
}  // namespace

DecodedNodeKey DecodeNodeKey(const QString& key) {
    DecodedNodeKey d;
    if (DecodeCategoryOfFile(key, d)) return d;
    // Every key this program makes is ASCII: read in place, upper-casing
    // letter by letter. Any other key goes through a copy.
    if (!IsAscii(key)) return DecodeUpperedKey(key);
    if (key.isEmpty()) return d;
    QStringView k = QStringView(key).mid(1);
    qsizetype at = FindMarker(k, u'P');
    if (at >= 0) {
        d.policySet = NumberAt(k, at + 2);
        k = k.left(at);
    }
    at = FindMarker(k, u'A');
    if (at >= 0) {
        d.file = NumberAt(k, at + 2);
        k = k.left(at);
    }
    for (qsizetype c = 0; c < k.size(); ++c)
        if (UpperAscii(k[c]) == u'C') {
            d.category = NumberAt(k, c + 1);
            break;
        }
    SetNodeType(d, QChar(UpperAscii(key.at(0))), k, key);
    return d;
}

qint32 GetNodeCategoryIndex(const QString& key) { return IsCategoryKey(key) ? NumberAt(key, 2) : 0; }

qint32 GetNodeKeySuffix(const QString& key) {
    if (!IsCategoryKey(key)) return 0;
    const qsizetype dash = key.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? 0 : NumberAt(key, dash + 1);
}

QString BaseADMXKey(const QString& key) {
    if (key.isEmpty()) return QString();
    QString rest = key.mid(1);
    const qsizetype p = rest.indexOf(QLatin1String("-P"));
    if (p >= 0) rest.truncate(p);
    return rest;
}

qint32 CategoryNumberOfKey(QStringView key) {
    if (key.size() < 3 || key[1].toUpper() != QLatin1Char('C')) return -1;
    qint64 n = 0;
    qsizetype i = 2;
    for (; i < key.size() && key[i].isDigit() && key[i].unicode() < 0x80; ++i) {
        n = n * 10 + (key[i].unicode() - u'0');
        if (n > 0x7fffffff) return -1;
    }
    if (i == 2 || (i < key.size() && key[i] != QLatin1Char('-'))) return -1;
    return qint32(n);
}

QString GetCategoryKey(qint32 category) {
    // Parents form a chain; a damaged chain (a loop) ends after every record was seen once.
    for (size_t steps = 0; category > 0 && size_t(category) < Categories.size() && steps < Categories.size(); ++steps) {
        const CategoryEntry& c = Categories[size_t(category)];
        if (!c.Key.isEmpty()) return c.Key;
        category = c.Parent;
    }
    return QString();
}

QString GetNodeCategoryPath(const QString& key) { return GetCategoryKey(GetNodeCategoryIndex(key)); }

bool IsNodeValid(const TemplateTreeHost& host, TreeNodeId node) { return node != 0 && host.IsValid(node); }

TreeNodeId FindSortedChildPosition(const TemplateTreeHost& host, TreeNodeId parent, const QString& text) {
    TreeNodeId child = host.FirstChild(parent);
    if (child == 0) return -1;
    for (; child != 0; child = host.NextSibling(child))
        if (host.NodeText(child).compare(text, Qt::CaseInsensitive) > 0) return child;
    return -2;
}

void ResetTemplateTree(TemplateTreeHost& host) {
    // The View-via-ADM twin shares the settings the editor window computes with.
    if (!host.IsViewViaADM()) EmptyActiveSettings();
    host.Clear();
    host.ADMXNodesAdded = false;
    MachineFileParent = host.AddNode(0, QStringLiteral("M"), QStringLiteral("Machine"), 1, 1);
    UserFileParent = host.AddNode(0, QStringLiteral("U"), QStringLiteral("User"), 2, 2);
    ADMTokenIndex = 0;
    host.ResetTreeCommands();
}

namespace {
// True when the node's category lists the policy for the node's own file.
bool NodeHoldsPolicy(const TemplateTreeHost& tree, TreeNodeId node, qint32 policy) {
    const QString key = tree.NodeKey(node);
    const qint32 category = GetNodeCategoryIndex(key);
    if (category <= 0 || size_t(category) >= Categories.size()) return false;
    const qint32 file = DecodeNodeKey(key).file;
    const short cls = key.startsWith(QLatin1Char('U'), Qt::CaseInsensitive) ? 1 : 0;
    size_t steps = 0;
    for (qint32 p = Categories[size_t(category)].FirstPolicy[size_t(cls)];
         p > 0 && size_t(p) < PolicyArray.size() && steps < PolicyArray.size();
         p = PolicyArray[size_t(p)].NextPolicy, ++steps)
        if (p == policy && PolicyArray[size_t(p)].OwnerFile == file) return true;
    return false;
}

TreeNodeId FindPolicyNode(const TemplateTreeHost& tree, TreeNodeId root, qint32 policy) {
    // Depth first, children in order, without recursion.
    std::vector<TreeNodeId> pending{root};
    while (!pending.empty()) {
        const TreeNodeId node = pending.back();
        pending.pop_back();
        if (!IsNodeValid(tree, node)) continue;
        if (NodeHoldsPolicy(tree, node, policy)) return node;
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = tree.FirstChild(node); c != 0; c = tree.NextSibling(c)) children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return 0;
}
}  // namespace

void CopyPolicyBranches(int slot, const TemplateTreeHost& source, TemplateTreeHost& target, QString& nameLabel) {
    const size_t s = size_t(slot & 1);
    const qint32 policy = BranchPolicies[s];
    nameLabel = policy > 0 && size_t(policy) < PolicyArray.size()
                    ? TemplateText(PolicyArray[size_t(policy)].DisplayName)
                    : QString();
    target.Clear();
    BranchCopyNodes[s] = 0;
    TreeNodeId found = 0;
    for (const char* root : {"M", "U"}) {
        found = FindPolicyNode(source, source.FindNode(QString::fromLatin1(root)), policy);
        if (found != 0) break;
    }
    if (found == 0) return;
    BranchFoundNodes[s] = found;
    std::vector<TreeNodeId> chain;
    for (TreeNodeId n = found; n != 0; n = source.Parent(n)) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        BranchCopyNodes[s] = target.AddNode(BranchCopyNodes[s], QString(), source.NodeText(*it), source.NodeImage(*it),
                                            source.NodeImage(*it));
    target.EnsureVisible(BranchCopyNodes[s]);
}

bool TemplateTreeResetLinked() { return kRegisteredTemplateTree; }

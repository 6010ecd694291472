#include "editor/ADMSettingsReport.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Reports.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
const QChar Tab = QLatin1Char('\t');

void AppendLine(const QString& line) {
    ++LineCount;
    while (LineBuffer.size() <= LineCount) LineBuffer.append(QString());
    LineBuffer[LineCount] = line;
}

// Per category chain, its policies grouped by owner file (chain order kept
// within a file): an ADMX category that many files share lists each file's
// own policies at that file's node without a walk of the whole chain.
class OwnChains {
public:
    const std::vector<std::pair<qint32, qint32>>& Of(qint32 category, size_t cls) {
        std::vector<std::pair<qint32, qint32>>& chain = chains_[qint64(category) * 2 + qint64(cls)];
        if (!chain.empty() || built_.contains(qint64(category) * 2 + qint64(cls))) return chain;
        built_.insert(qint64(category) * 2 + qint64(cls));
        qint32 steps = 0;
        for (qint32 p = Categories[size_t(category)].FirstPolicy[cls];
             p > 0 && size_t(p) < PolicyArray.size() && steps < qint32(PolicyArray.size());
             p = PolicyArray[size_t(p)].NextPolicy, ++steps)
            chain.emplace_back(PolicyArray[size_t(p)].OwnerFile, p);
        std::stable_sort(chain.begin(), chain.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return chain;
    }

private:
    std::unordered_map<qint64, std::vector<std::pair<qint32, qint32>>> chains_;
    std::unordered_set<qint64> built_;
};

void AppendPolicy(const QString& lead, qint32 p, qint32 policySet, short usedOnly) {
    const qint32 state = GetPolicySetState(p, policySet);
    if (usedOnly != 0 && state == 0) return;
    QString line = lead + TemplateText(PolicyArray[size_t(p)].DisplayName);
    switch (state) {
        case 0: line += Tab + QStringLiteral("Not Set"); break;
        case 1: line += Tab + QStringLiteral("Enabled"); break;
        case 2: line += Tab + QStringLiteral("Disabled"); break;
        default: break;
    }
    AppendLine(line);
}

// The lines of one node's category chain.
void PrintNode(const TemplateTreeHost& host, TreeNodeId node, short usedOnly, OwnChains& own) {
    const QString key = host.NodeKey(node);
    const DecodedNodeKey d = DecodeNodeKey(key);
    switch (d.nodeType) {
        case NodeCategoryWithSuffix:
        case NodeCategory: break;
        case NodeClassRoot:
        case NodePolicySet:
        case NodeADMXGroup:
        case NodeTemplateFile:
        case NodeADMGroup:
        case NodeSuperseded:
        case NodeInvalid: return;
        default:
            DebugLog(QStringLiteral("Unexpected LocKeyType in PrintChildrenADM:") + QString::number(d.nodeType) +
                     QLatin1Char(' ') + key);
            return;
    }
    if (d.category < 1 || size_t(d.category) >= Categories.size()) return;
    QString file;
    if (d.file >= 1 && size_t(d.file) < TemplateFiles.size()) {
        const QString& name = TemplateFiles[size_t(d.file)].Name;
        file = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        if (d.isADMX) file += QStringLiteral(".admx");
    }
    const QString lead = (d.nodeClass == 0 ? QStringLiteral("Machine") : QStringLiteral("User")) + Tab + file + Tab +
                         host.NodeText(node) + Tab;
    const size_t cls = d.nodeClass == 0 ? 0 : 1;
    if (d.isADMX) {
        // A shared category's node of one file holds that file's policies:
        // each line names the file the policy comes from.
        const auto& chain = own.Of(d.category, cls);
        auto at = std::lower_bound(chain.begin(), chain.end(), d.file,
                                   [](const std::pair<qint32, qint32>& e, qint32 f) { return e.first < f; });
        for (; at != chain.end() && at->first == d.file; ++at) AppendPolicy(lead, at->second, d.policySet, usedOnly);
        return;
    }
    // A chain is finite unless the model is damaged: never walk more links
    // than there are policies.
    qint32 steps = 0;
    for (qint32 p = Categories[size_t(d.category)].FirstPolicy[cls];
         p > 0 && size_t(p) < PolicyArray.size() && steps < qint32(PolicyArray.size());
         p = PolicyArray[size_t(p)].NextPolicy, ++steps)
        AppendPolicy(lead, p, d.policySet, usedOnly);
}
}  // namespace

void StartADMSettingsReport() {
    ReportColumns.assign(1, ReportColumn{});
    ClearReportSheets();
    LineBuffer = QStringList{QString(), QStringLiteral("Mach/User\tADM File\tCategory\tPolicy\tSetting")};
    LineCount = 1;
}

void PrintChildrenADM(const TemplateTreeHost& host, TreeNodeId node, short usedOnly) {
    if (!host.IsValid(node)) return;
    // Depth first, a node before its children, children in order; the
    // climb back stops at the node the walk began with.
    OwnChains own;
    TreeNodeId at = node;
    while (at) {
        PrintNode(host, at, usedOnly, own);
        if (const TreeNodeId child = host.FirstChild(at)) {
            at = child;
            continue;
        }
        while (at && at != node) {
            if (const TreeNodeId next = host.NextSibling(at)) {
                at = next;
                break;
            }
            at = host.Parent(at);
        }
        if (at == node) break;
    }
}

void BuildADMSettingsReport(const TemplateTreeHost& host, short index) {
    StartADMSettingsReport();
    PrintChildrenADM(host, host.FindNode(QStringLiteral("M")), index);
    PrintChildrenADM(host, host.FindNode(QStringLiteral("U")), index);
}

#include "editor/ADMSettingsReport.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Reports.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

namespace {
const QChar Tab = QLatin1Char('\t');

void AppendLine(const QString& line) {
    ++LineCount;
    while (LineBuffer.size() <= LineCount) LineBuffer.append(QString());
    LineBuffer[LineCount] = line;
}

// The lines of one node's own category chain.
void PrintNode(const TemplateTreeHost& host, TreeNodeId node, short usedOnly) {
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
    // A chain is finite unless the model is damaged: never walk more links
    // than there are policies.
    qint32 steps = 0;
    for (qint32 p = Categories[size_t(d.category)].FirstPolicy[cls];
         p > 0 && size_t(p) < PolicyArray.size() && steps < qint32(PolicyArray.size());
         p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
        const qint32 state = GetPolicySetState(p, d.policySet);
        if (usedOnly != 0 && state == 0) continue;
        QString line = lead + TemplateText(PolicyArray[size_t(p)].DisplayName);
        switch (state) {
            case 0: line += Tab + QStringLiteral("Not Set"); break;
            case 1: line += Tab + QStringLiteral("Enabled"); break;
            case 2: line += Tab + QStringLiteral("Disabled"); break;
            default: break;
        }
        AppendLine(line);
    }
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
    TreeNodeId at = node;
    while (at) {
        PrintNode(host, at, usedOnly);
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

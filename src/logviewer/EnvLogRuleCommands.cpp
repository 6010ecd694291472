// The log viewer window's rule maintenance and log options commands.
#include "foundation/OKGeneral.h"
#include "foundation/PingModule.h"
#include "foundation/RegeditGood.h"
#include "logviewer/EnvAllScans.h"
#include "logviewer/EnvAllTree.h"
#include "logviewer/EnvEditScan.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogOptions.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Ui.h"

#include <QItemSelectionModel>
#include <QTreeView>

// When DeferWhileFilling returns true this call does nothing more, and the lambda holds the same
// command to be run again. The other commands here follow this pattern.
void EnvLogFrm::AllRules_Click() {
    // The rules change under a fill still running: it stops first.
    if (DeferWhileFilling([this] { AllRules_Click(); })) return;
    EnvAllScans rules(this, this);
    ShowModal(&rules);
}

void EnvLogFrm::AllRulesTree_Click() {
    // The rules change under a fill still running: it stops first.
    if (DeferWhileFilling([this] { AllRulesTree_Click(); })) return;
    EnvAllTree tree(this, this);
    ShowModal(&tree);
}

void EnvLogFrm::RebuildMenu_Click() {
    // The rules change under a fill still running: it stops first.
    if (DeferWhileFilling([this] { RebuildMenu_Click(); })) return;
    // The table is rebuilt before the file is loaded again, so that the load meets the current
    // rules.
    BuildHashTable();
    DoLoadFile(false);
    SSTab1_Click(0);
}

// If LoadFromChosenLocation reports true the work is done; otherwise Processtext runs and the
// History tab is marked as not loaded.
void EnvLogFrm::ReloadAfterRuleChange() {
    if (LoadFromChosenLocation()) return;
    Processtext();
    HistoryLoaded = false;
}

void EnvLogFrm::ListView1_DblClick(int t) {
    if (NoEdit || t < 0 || t >= HistoryTab) return;
    if (DeferWhileFilling([this, t] { ListView1_DblClick(t); })) return;
    const LogTab& tab = LogTabs[size_t(t)];
    // Row and rule are read only after the deferral check, since a fill still running could change
    // them. Rows count from 1.
    const qint32 row = TabSelectedRow[size_t(t)];
    if (row < 1 || row > tab.RowCount()) return;
    // Tag 0 means that no rule matched the row; another value is the rule's index in LogRules.
    const qint32 tag = tab.RowRules[size_t(row)];
    const bool isNew = tag == 0;
    if (isNew) {
        EditingNewRule = true;
        LogRule rule;
        // The new rule starts with the line's own text both as the text to scan for and as the
        // text to display.
        rule.ScanPre = LogLines[size_t(tab.RowLine(row))].Col(TextCol);
        rule.Display = rule.ScanPre;
        LogRules.push_back(rule);
        CurrentRule = int(LogRules.size()) - 1;
    } else {
        EditingNewRule = false;
        CurrentRule = tag;
    }
    // Kept apart because CurrentRule is shared and may change while the editor runs.
    const int added = CurrentRule;
    const bool saved = RunRuleEditor(this, this);
    // A cancelled new rule is taken back only if it is still the last. With 40 entries before, it
    // has index 40 and goes while the size is 41; at another size, popping would remove a
    // different rule.
    if (isNew && !saved && added == int(LogRules.size()) - 1) LogRules.pop_back();
}

void EnvLogFrm::TreeView1_DblClick(int t) {
    if (NoEdit || t < 0 || t >= HistoryTab) return;
    if (DeferWhileFilling([this, t] { TreeView1_DblClick(t); })) return;
    const LogTab& tab = LogTabs[size_t(t)];
    // Nodes count from 0, unlike the rows.
    const qint32 node = TabSelectedNode[size_t(t)];
    if (node < 0 || size_t(node) >= tab.Nodes.size()) return;
    const LogTreeNode& n = tab.Nodes[size_t(node)];
    // Parent nodes and their fillers carry a depth, not a rule.
    if (!n.TagIsRule || n.TagNumber < 1 || size_t(n.TagNumber) >= LogRules.size()) return;
    EditingNewRule = false;
    CurrentRule = n.TagNumber;
    if (n.TagRow >= 1 && n.TagRow <= tab.RowCount()) {
        // TagRow counts from 1 and the model from 0, so row 5 is model row 4. ListView1_ItemClick
        // below takes the 1-based number.
        const QModelIndex i = ListView1[size_t(t)]->model()->index(n.TagRow - 1, 0);
        ListView1[size_t(t)]->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1_ItemClick(t, n.TagRow);
    }
    RunRuleEditor(this, this);
}

void EnvLogFrm::enable_Click() {
    if (ByFile) MachineName.clear();
    if (!MachineName.isEmpty()) {
        ScopedWaitCursor busy;
        QString result, address;
        const bool answered = PingHost(MachineName, result, 0, address);
        // The normal cursor returns before the message box can appear.
        busy.Restore();
        if (!answered) {
            MsgBox(QStringLiteral("Could not access machine '") + MachineName + u'\'', vbOKOnly);
            return;
        }
        // A registry that cannot be connected is reported once, not for every read.
        ForgetReportedConnectFailures();
        HKEY hive = 0;
        // Without this stop, Log Options would open on an unreachable registry and show its
        // settings as off or blank.
        if (!ConnectMachineRegistry(MachineName, HKEY_LOCAL_MACHINE, hive, ConnectReport::OncePerMachine)) return;
    }
    EnvLogOptions options(this);
    ShowModal(&options);
}

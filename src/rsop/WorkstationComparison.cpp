/*
 * Prepares the side-by-side view of what a scanned workstation reported and what the engine
 * calculates for it. ViewDetail_Click turns the workstation record into data set 0 of
 * RPSSelection, lets BuildLinkList chain the reported rows, then offers a site choice and opens
 * the window modally. RPSShowActual and RPSSelectionValid are raised just before the window and
 * dropped after it, so the selection has to be complete by then.
 */
#include "rsop/WorkstationComparison.h"

#include "acquisition/DomainInfo.h"
#include "platform/Ui.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "scanning/GrpPol.h"
#include "scanning/SelSite.h"
#include "scanning/Workstations.h"

#include <QApplication>

#include <algorithm>

namespace {
// The leading number of a version text; 0 when it starts with none.
int LeadingVersion(const QString& text) {
    int v = 0;
    for (QChar c : text) {
        if (!c.isDigit()) break;
        // The cap keeps a long run of digits from overflowing: at 1000000 the next step is at most
        // 10000009 before it is cut back. "5.1" ends at the dot with 5.
        v = std::min(v * 10 + c.digitValue(), 1000000);
    }
    return v;
}

bool ConfiguredDomain(const QString& shortName) {
    const QString upper = shortName.toUpper();
    for (size_t d = 1; d < DomainInfo.size(); ++d)
        if (DomainInfo[d].Domain.toUpper() == upper) return true;
    return false;
}

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

void BuildLinkList(qint32 pc, short userState) {
    CreateScanGpoTable();
    if (pc < 1 || size_t(pc) >= Workstations.size()) return;
    const Workstation& w = Workstations[size_t(pc)];
    const size_t exts = ActualGPOHeads[0].size();
    // Each cell's rows gathered in ScannedGPOs order, then stably ordered:
    // equal Orders keep their rows' order, as an insertion walk would.
    std::vector<std::vector<qint32>> cells(2 * exts);
    const qint32 last = std::min<qint64>(w.LastApplied, qint64(ScannedGPOs.size()) - 1);
    for (qint32 i = std::max(w.FirstApplied, 1); i <= last; ++i) {
        const AppliedGPO& r = ScannedGPOs[size_t(i)];
        CurrentScannedGPO = r;
        if (r.Class != 0 && r.Class != 1) continue;
        if (r.Class == 1 && userState != 3) continue;
        if (r.ExtIndex < 0 || size_t(r.ExtIndex) >= exts) continue;
        if (!ConfiguredDomain(r.Domain)) continue;
        // One flat cell per class and extension: with 43 extensions, class 1 and extension 4 land
        // in cell 47, which the division and remainder by exts below turn back into 1 and 4.
        cells[size_t(r.Class) * exts + size_t(r.ExtIndex)].push_back(i);
    }
    for (size_t c = 0; c < cells.size(); ++c) {
        auto& rows = cells[c];
        if (rows.empty()) continue;
        std::stable_sort(rows.begin(), rows.end(), [](qint32 a, qint32 b) {
            return ScannedGPOs[size_t(a)].Order < ScannedGPOs[size_t(b)].Order;
        });
        // Rows 7, 9 and 12 with Orders 2, 1 and 2 sort to 9, 7, 12: the head becomes 9, and
        // NextApplied runs 9 to 7 to 12 to 0, where 0 ends the chain.
        for (size_t k = 0; k < rows.size(); ++k)
            ScannedGPOs[size_t(rows[k])].NextApplied = k + 1 < rows.size() ? rows[k + 1] : 0;
        ActualGPOHeads[c / exts][c % exts] = rows.front();
    }
}

void ViewDetail_Click(qint32 pc, QWidget* parent) {
    if (pc < 1 || size_t(pc) >= Workstations.size()) {
        MsgBox(QStringLiteral("You must select a PC to be viewed."), vbOKOnly);
        return;
    }
    const Workstation w = Workstations[size_t(pc)];
    {
        BusyCursor busy;
        const int v = LeadingVersion(w.WinVersion);
        // A version without a leading number gives 0 and is let through; "4.0" gives 4 and is
        // refused.
        if (v != 0 && v < 5) {
            // Override cursors stack: this one is popped for the message and pushed again so that
            // the destructor's restore on return still has its match.
            QApplication::restoreOverrideCursor();
            MsgBox(w.Name + QStringLiteral(" is not Windows 2000"), vbOKOnly);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            return;
        }
        // Nothing of an earlier selection may stay: a subject the directory
        // cannot place is calculated in no container, not the last one's.
        for (auto& ds : RPSSelection) {
            ds[0] = RPSSubject{};
            ds[0].Name = w.Name;
            ds[1] = RPSSubject{};
            ds[1].Name = w.UserName;
        }
        RPSSelection[0][2].OUIndex = 0;
        RPSSelection[0][2].OUPath.clear();
        RPSGroupNames.assign(1, QString());
        ResolveAccountOU(RPSSelection[0][0], w.Name, w.DomainIndex);
        const short u = GetWorkstationUserState(pc);
        if (u == 3) ResolveAccountOU(RPSSelection[0][1], w.UserName, w.UserDomainIndex);
        BuildLinkList(pc, u);
        RPSSelection[1][0].OUPath = RPSSelection[0][0].OUPath;
        RPSSelection[1][1].OUPath = RPSSelection[0][1].OUPath;
    }
    OfferSiteChoice(parent);
    RPSShowActual = true;
    RPSSelectionValid = true;
    {
        RPSGPOsUsed window(parent);
        ShowModal(&window);
    }
    RPSSelectionValid = false;
    RPSShowActual = false;
}

void ShowWorkstationResultantPolicies() {
    auto* results = qobject_cast<GrpPol*>(GrpPolWindow(false));
    // Without a results window the index is 0, which ViewDetail_Click answers with its message.
    ViewDetail_Click(results ? results->CurrentPCIndex : 0, results);
}

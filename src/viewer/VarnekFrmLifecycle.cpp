// The settings viewer's close and unload, Exit, help, the column handling of
// its lists, the commands that open the what-if dialogs, the settings screen
// and the task wizard, and where each data set's templates are found.
#include "viewer/VarnekFrm.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "platform/EndProgram.h"
#include "platform/Ui.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPS_Select.h"
#include "rsop/WhatIfSelection.h"
#include "startup/Navigation.h"
#include "startup/SetUp.h"
#include "startup/StartupHooks.h"
#include "viewer/ViewerRoutines.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>

void VarnekFrm::ConnectLifecycleControls() {
    for (short k = 0; k <= 1; ++k) {
        connect(ListView1[size_t(k)]->header(), &QHeaderView::sectionClicked, this,
                [this, k](int logical) { ListView1_ColumnClick(k, logical + 1); });
        connect(PreferenceView[size_t(k)]->header(), &QHeaderView::sectionClicked, this,
                [this, k](int logical) { PreferenceView_ColumnClick(k, logical + 1); });
    }
}

// ---- Close and unload ----

void VarnekFrm::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_QueryUnload(cancel, 0);
    if (cancel) {
        event->ignore();
        return;
    }
    if (ScreenType == 0 && !ShutdownConfirmed) {
        // The close box ends the program the way Exit does: the other
        // screens unload first, and any of them (the template editor with
        // unsaved templates) may refuse. Back here means one refused.
        CloseIt_Click();
        event->ignore();
        return;
    }
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

void VarnekFrm::Form_QueryUnload(bool& Cancel, int UnloadMode) {
    if (ScreenType != 0 || ShutdownConfirmed) return;
    if (MsgBox(QStringLiteral("Confirm Shutdown?"), vbYesNo) == vbNo) Cancel = true;
}

bool VarnekFrm::Form_Unload() {
    // Sizes and columns are kept even when the unload is then cancelled.
    SaveFormPosition(this, QString());
    SaveListViewColumns(this, QStringLiteral("Listview1A"), ListView1[0], QString());
    SaveListViewColumns(this, QStringLiteral("Listview1B"), ListView1[1], QString());
    if (ScreenType == 0) {
        if (UnloadTemplateEditor()) EndProgram(0);
        // The template editor stayed open: so does the program, and a later
        // close asks for confirmation again.
        ShutdownConfirmed = false;
        return false;
    }
    if (ScreenType == 1) ResultantScreenLoaded = false;
    // Shown again later, the window loads afresh.
    loaded_ = false;
    return true;
}

void VarnekFrm::UnloadForm_Click() { close(); }

void VarnekFrm::CloseIt_Click() {
    if (ScreenType == 1) {
        if (MainVarnekFrm && MainVarnekFrm.data() != this) MainVarnekFrm->CloseIt_Click();
        return;
    }
    CancelFlag = 0;
    // The other main screens, in this order; each may ask its own questions,
    // and a refusal (CancelFlag set) stops the shutdown with the rest open.
    const std::pair<short, bool*> screens[] = {{1, &GPOSelectLoaded},
                                               {2, &LinkDiagLoaded},
                                               {4, &CheckSynchLoaded},
                                               {5, &GrpPolLoaded},
                                               {6, &ZMainScreenLoaded}};
    for (const auto& [screen, loaded] : screens) {
        if (*loaded) MainScreens[size_t(screen)].Unload();
        if (CancelFlag != 0) return;
    }
    ShutdownConfirmed = true;
    if (ScreenType == 0) {
        Form_Unload();
    } else {
        close();
    }
}

// ---- Help and columns ----

void VarnekFrm::Form_Activate() { ShowHelp(ScreenType == 0 ? 100 : 120, true); }

void VarnekFrm::HelpBut_Click() { ShowHelp(ScreenType == 0 ? 100 : (ScreenType == 1 ? 110 : 120), false); }

void VarnekFrm::ListView1_ColumnClick(short Index, int Column) {
    if (Index < 0 || Index > 1) return;
    SortListViewByColumn(ListView1[size_t(Index)], Column, 0);
}

void VarnekFrm::PreferenceView_ColumnClick(short Index, int Column) {
    if (Index < 0 || Index > 1) return;
    SortListViewByColumn(PreferenceView[size_t(Index)], Column, 0);
}

void VarnekFrm::RestCols_Click() {
    const int columns = ListView1[0]->columnCount();
    for (int i = 1; i <= columns; ++i) {
        for (short k = 0; k <= 1; ++k) {
            QTreeWidget* list = ListView1[size_t(k)];
            const std::vector<qint32>& widths = DefaultColumnWidths[size_t(k)];
            if (i - 1 < list->columnCount() && size_t(i) < widths.size())
                list->setColumnWidth(i - 1, TwipsToPixels(widths[size_t(i)]));
        }
        for (short k = 0; k <= 1; ++k) {
            QHeaderView* header = ListView1[size_t(k)]->header();
            if (i - 1 < header->count()) header->moveSection(header->visualIndex(i - 1), i - 1);
        }
    }
    // Back to no stored widths: the next fill sizes the columns to its rows.
    for (QTreeWidget* list : ListView1) ForgetColumnWidths(list);
}

// ---- Other windows ----

void VarnekFrm::SelGroups_Click() {
    RestoreSavedSelection();
    ShowRPSSelect();
    LoadRPS();
}

void VarnekFrm::ResPol_Click() {
    RPSSelectionValid = false;
    RestoreSavedSelection();
    ShowRPSGPOsUsed();
}

void VarnekFrm::setupBut_Click() {
    DomainsChanged = false;
    {
        SetUp settings(this);
        ShowModal(&settings);
    }
    if (DomainsChanged) LoadFullCurrent_Click();
}

void VarnekFrm::wiz_Click() { StartupCalls.ShowTaskWizard(); }

// ---- Template sources ----

void VarnekFrm::SetADMSourceDir() {
    // A cancelled live load is still a live one: its templates are those of
    // the settings' ADMX folder, not of a stored folder.
    DataSetADMXSource[0] = IsLiveLoadDescription(DataSetDescription[0]) ? 2 : 0;
    if (IsLiveLoadDescription(DataSetDescription[1])) DataSetADMXSource[1] = 2;
    // Both from one archive: its catalogue is scanned once.
    else if (DataSetDescription[0].toUpper() == DataSetDescription[1].toUpper())
        DataSetADMXSource[1] = 0;
    else
        DataSetADMXSource[1] = 1;
    StartupCalls.ClearCatalogueLoaded();
}

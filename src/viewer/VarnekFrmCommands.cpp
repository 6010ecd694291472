// The settings viewer's load commands, Save As, Collect Data and the
// commands that open other windows (the Group Policy editor, the template
// editor as the View Via ADM window, the log viewer), and the services the
// loads and archives call back into the window.
#include "viewer/VarnekFrm.h"

#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "scanning/CollectData.h"
#include "startup/Navigation.h"
#include "templatemodel/TemplateModel.h"
#include "viewer/ViewerRoutines.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const QString kCurrentPolicy = CurrentPolicyDescription;
// What a data set's description gets when its live load was cancelled: the
// rows are only those read before the cancel.
const QString kIncomplete = CancelledLoadSuffix;
}  // namespace

// ---------------------------------------------------------------------------
// What the loads and archives call in the main window
// ---------------------------------------------------------------------------

void VarnekFrm::EnableFileMenu(bool enabled) { FileIt->menuAction()->setEnabled(enabled); }

void VarnekFrm::FormResize() { Form_Resize(); }

void VarnekFrm::SetDescriptionText(short k, const QString& caption) {
    if (k == 0 || k == 1) DescriptionText[size_t(k)]->setText(caption);
}

void VarnekFrm::SetProgress(const QString& text, bool fit) {
    BaseValueLab->setText(fit ? FitLabelText(text, BaseValueLab) : text);
    BaseValueLab->repaint();
}

void VarnekFrm::SetBusyPointer(bool busy) {
    CurrentPointer = busy ? 11 : 0;
    SetWindowPointer(CurrentPointer);
}

QString VarnekFrm::SelectedNodePath() { return Buildname(GlobalNode); }

QString VarnekFrm::CollectFolder() { return CollectDataFolder(); }

void VarnekFrm::ContinueCollect() {
    CollectTaskShow(2);
    ShowCollectDataModeless();
    HotPadCmd_Click(4);
}

void VarnekFrm::ConnectCommands() {
    for (short k = 0; k <= 1; ++k) {
        connect(ListView1[size_t(k)], &QTreeWidget::itemDoubleClicked, this,
                [this, k](QTreeWidgetItem*, int) { ListView1_DblClick(k); });
        // The selected Preferences row goes with its list: a node click that
        // empties the list (a Preferences node without rows fills none)
        // must not leave PreferenceItem on a deleted row.
        QTreeWidget* list = PreferenceView[size_t(k)];
        QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, list] {
            if (PreferenceItem && list->indexOfTopLevelItem(PreferenceItem) >= 0) PreferenceItem = nullptr;
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, list](const QModelIndex& parent, int first, int last) {
                    if (!PreferenceItem || parent.isValid()) return;
                    const int row = list->indexOfTopLevelItem(PreferenceItem);
                    if (row >= first && row <= last) PreferenceItem = nullptr;
                });
    }
}

// ---------------------------------------------------------------------------
// Loads
// ---------------------------------------------------------------------------

void VarnekFrm::RunLoadingData() {
    LoadingData status(this);
    ShowModal(&status);
}

bool VarnekFrm::LiveLoadCancelled(short k) {
    if (!CancelFlag) return false;
    DataSetDescription[size_t(k)] += kIncomplete;
    DescriptionText[size_t(k)]->setText(DescriptionText[size_t(k)]->text() + kIncomplete);
    return true;
}

void VarnekFrm::Extract_Click() {
    if (!ResetOtherScreens()) return;
    LoadSet = 0;
    SourceFolder.clear();
    DataSetDescription[0] = kCurrentPolicy;
    RunLoadingData();
    LiveLoadCancelled(0);
    ResetSelectedGPOS(0);
    ShowData();
    SetADMSourceDir();
}

void VarnekFrm::LoadFullCurrent_Click() {
    // The template editor's save prompt may refuse the reload: asked before
    // the caches go.
    if (!ResetOtherScreens()) return;
    // With the cache and the snapshot gone every GPO is read again from SYSVOL.
    if (!WorkFolder.isEmpty()) {
        RemoveDirectoryTree(WorkFolder, QStringLiteral("*.*"), MustExist, 1, false);
        MakeDirLogged(WorkFolder);
    }
    DataSetDescription[0] = kCurrentPolicy;
    Extract_Click();
    SetADMSourceDir();
}

void VarnekFrm::AltCurrent_Click() {
    if (!ResetOtherScreens()) return;
    LoadSet = 1;
    SourceFolder.clear();
    DataSetDescription[1] = kCurrentPolicy;
    RunLoadingData();
    const bool cancelled = LiveLoadCancelled(1);
    ResetSelectedGPOS(1);
    ShowData();
    // A partial data set is no base for a compare.
    if (!cancelled) {
        ViewAlt->setEnabled(true);
        ViewBoth->setEnabled(true);
    }
    SetADMSourceDir();
}

void VarnekFrm::LoadBackup_Click() {
    if (!ResetOtherScreens()) return;
    short k = 0;
    LoadHistory(k);
    SetADMSourceDir();
}

void VarnekFrm::AltBackup_Click() {
    if (!ResetOtherScreens()) return;
    short k = 1;
    LoadHistory(k);
    if (!CancelFlag) {
        ViewAlt->setEnabled(true);
        ViewBoth->setEnabled(true);
    }
    SetADMSourceDir();
}

void VarnekFrm::SaveConfig_Click() { SaveArchive(); }

void VarnekFrm::ColData_Click() {
    CancelFlag = VbTrue;
    ShowCollectDataModal();
    if (CancelFlag) return;
    CollectMode = true;
    CollectTaskShow(0);
    ShowCollectDataModeless();
    // Beside the checklist: Top 4000, Left 5000 twips.
    move(5000 / TwipsPerPixel, 4000 / TwipsPerPixel);
    Extract_Click();
    CollectTaskShow(1);
    SaveConfig_Click();
    CollectMode = false;
}

// ---------------------------------------------------------------------------
// Other windows
// ---------------------------------------------------------------------------

void VarnekFrm::ViewENV_Click() { ViewerWindows.ShowLogViewer(true); }

void VarnekFrm::EditPol_Click() { EditSelectedGPO(); }

void VarnekFrm::ListView1_DblClick(short) {
    if (ViewViaADM->isEnabled()) ViewViaADM_Click();
}

void VarnekFrm::ViewViaADM_Click() {
    if (ScreenType != 2) {
        if (SelectedPolFrmItemIndex == 0) {
            MsgBox(QStringLiteral("You must first select an entry in the Right hand area of the screen"), vbOKOnly);
            return;
        }
        const qint32 r = SelectedPolFrmItemIndex;
        EditorGPOIndex = r > 0 && size_t(r) < Settings.size() ? Settings[size_t(r)].GPOSource : 0;
    } else {
        EditorGPOIndex = CurrentGPOIndex;
    }
    ViewViaADMMode = true;
    ViewViaADMSettingIndex = SelectedPolFrmItemIndex;
    ViewerWindows.ShowViewViaADMScreen();
    EditorGPOIndex = 0;
    ViewViaADMMode = false;
}

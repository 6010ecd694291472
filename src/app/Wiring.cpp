#include "app/Wiring.h"

#include "acquisition/ADSI.h"
#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "acquisition/ReaderHooks.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/LinkDiag.h"
#include "domainviews/PolInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/SelDir.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogLaunch.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityTemplate.h"
#include "readers/SecurityVocabulary.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPSWMI.h"
#include "rsop/RPS_Select.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/ZZResPolSettings.h"
#include "scanning/CheckSynch.h"
#include "scanning/GrpPol.h"
#include "scanning/Monitor.h"
#include "scanning/SynchGrid.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/ZShowError.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QLabel>

void InstallPlatformWiring() { SetAccountLookup(LookupAccountSidInDirectory); }

void InstallAcquisitionWiring() {
    StartupCalls.CreateGpoModelArrays = CreateGpoModelArrays;
    StartupCalls.EmptyOUPathList = [] { OUPathList.assign(1, QString()); };
    // Loads run in the load-status window, from its timer.
    ShowLoadingData = [] {
        LoadingData window(QApplication::activeWindow());
        ShowModal(&window);
    };
    // Archives choose their folder in the directory chooser.
    ArchiveCalls.ChooseDirectory = [](const QString& title, QString& path, QString& subDir) {
        SelDirPath = path;
        SelDirSubDir = subDir;
        SelDirTitle = title;
        SelDir chooser(QApplication::activeWindow());
        ShowModal(&chooser);
        if (CancelFlag) return false;
        path = SelDirPath;
        subDir = SelDirSubDir;
        return true;
    };
    // An archive with a replication report brings up the replication check.
    ArchiveCalls.ShowCheckSynch = [] {
        const MainScreen& check = MainScreens[4];
        if (check.Window)
            RestoreAndShowForm(check.Window(true));
        else
            DebugLog(QStringLiteral("The replication check is not part of this program; its report stays unread"));
    };
}

void InstallReaderWiring() {
    StartupCalls.LoadPropertyFormat = LoadPropertyFormat;
    StartupCalls.LoadSecurityVocabulary = LoadSecurityVocabulary;
    ReaderCalls.TranslateSecuritySetting = TranslateSecuritySetting;
    // The per-GPO settings pass reads a GPO's SYSVOL folder through the readers.
    ReaderCalls.FetchFiles = FetchFiles;
}

void InstallScanningWiring() {
    ShowProcessMonitor = [] {
        Monitor monitor;
        ShowModal(&monitor);
    };
    // Screen 5, the workstation results, and what it reaches of the viewer.
    MainScreens[5].Window = GrpPolWindow;
    MainScreens[5].Unload = UnloadGrpPol;
    GrpPolCalls.CloseMainViewer = [] {
        if (MainVarnekFrm) MainVarnekFrm->CloseIt_Click();
    };
    GrpPolCalls.LoadFullCurrent = [] {
        if (MainVarnekFrm) MainVarnekFrm->LoadFullCurrent_Click();
    };
    GrpPolCalls.SampleDataShown = [] { return MainVarnekFrm && !MainVarnekFrm->Extract->isEnabled(); };
    GrpPolCalls.CollectFolder = [] { return ViewerWindows.CollectFolder(); };
}

// The replication check is screen 4; its version check waits for the scan
// master, and its collect step drives the settings viewer's checklist.
void InstallReplicationWiring() {
    MainScreens[4].Window = CheckSynchWindow;
    MainScreens[4].Unload = UnloadCheckSynch;
    SynchCheckCalls.CollectFolder = [] { return ViewerWindows.CollectFolder(); };
    SynchCheckCalls.TaskShow = [](short step) { ViewerWindows.TaskShow(step); };
    SynchCheckCalls.BringCollectDataToFront = [] { ViewerWindows.ShowCollectDataModeless(); };
}

void InstallTemplateModelWiring() {
    StartupCalls.ResetTemplateModel = ResetTemplateModel;
    StartupCalls.LoadCultureNames = LoadCultureNames;
    StartupCalls.EmptyTemplateFiles = EmptyTemplateFiles;
    StartupCalls.EmptySupersededADMList = [] { SupersededADMs.clear(); };
    EditDialog.Beep = [] { QApplication::beep(); };
    TemplateCalls.ShowLoadError = [] {
        ZShowError dialog(QApplication::activeWindow());
        ShowModal(&dialog);
    };
}

void InstallViewerWiring() {
    MainScreens[0].Window = [](bool create) -> QWidget* {
        if (!MainVarnekFrm && create) MainVarnekFrm = new VarnekFrm;
        return MainVarnekFrm.data();
    };
    StartupCalls.ShowAnalysisEdition = [] {
        if (!MainVarnekFrm) MainVarnekFrm = new VarnekFrm;
        MainVarnekFrm->Load();
        MainVarnekFrm->show();
    };
}

void InstallDomainViewsWiring() {
    MainScreens[1].Window = GPOSelectWindow;
    MainScreens[1].Unload = UnloadGPOSelect;
    MainScreens[2].Window = LinkDiagWindow;
    MainScreens[2].Unload = UnloadLinkDiag;
    DomainViewCalls.ShowSubsetWindow = ShowGPOSubsetWindow;
    DomainViewCalls.ShowSelectedGPO = ShowSelectedGPO;
    DomainViewCalls.EditSelectedGPO = EditSelectedGPO;
    DomainViewCalls.DomainPrefix = DomainPrefix;
    DomainViewCalls.MainDescriptionText = [](short k) {
        const size_t i = k == 1 ? 1 : 0;
        return MainVarnekFrm ? MainVarnekFrm->DescriptionText[i]->text() : DataSetDescription[i];
    };
    StartupCalls.CloseMainViewer = [] {
        if (MainVarnekFrm) MainVarnekFrm->CloseIt_Click();
    };
    StartupCalls.ExtractCurrent = [] {
        if (MainVarnekFrm) MainVarnekFrm->Extract_Click();
    };
    StartupCalls.LoadFullCurrent = [] {
        if (MainVarnekFrm) MainVarnekFrm->LoadFullCurrent_Click();
    };
}

void InstallResultantWiring() {
    ShowRPSWMI = [] {
        RPSWMI dialog(QApplication::activeWindow());
        ShowModal(&dialog);
    };
    ResultantCalls.SetDefaultSelection = SetDefaultSelection;
    ResultantCalls.BuildResultantGPOList = [] {
        RPSGroupNames = RPSSavedGroupNames;
        BuildResultantGPOList(RPSSavedSelection);
    };
    ResultantCalls.CollectWmiFilters = CollectWmiFilters;
    ResultantCalls.MarkFailedWmiFilters = MarkFailedWmiFilters;
    ResultantCalls.RestoreSavedSelection = [] {
        CopySelectionRecords(RPSSavedSelection, RPSSelection, RPSSavedGroupNames, RPSGroupNames);
    };
    // The resultant-policy screen is the second settings viewer, in its
    // resultant mode.
    MainScreens[3].Window = [](bool create) -> QWidget* {
        if (!ResultantViewer && create) ResultantViewer = new VarnekFrm;
        return ResultantViewer.data();
    };
    MainScreens[3].Prepare = [] {
        if (ResultantViewer) ResultantViewer->ScreenType = 1;
    };
    MainScreens[3].Unload = [] {
        if (ResultantViewer) ResultantViewer->close();
    };
}

void InstallLogViewerWiring() {
    StartupCalls.ShowLogViewerLaunch = ShowLogViewerLaunch;
    StartupCalls.ShowLogViewer = [] { ShowLogViewerWindow(true); };
    ViewerWindows.ShowLogViewer = [](bool noEdit) { ShowLogViewerWindow(noEdit); };
    // A workstation's policy log from the workstation results, rule editing hidden.
    GrpPolCalls.ShowLogViewer = [](const QString& machine, const QString& logFile) {
        ShowLogViewerWindow(true, machine, false, logFile);
    };
}

// The what-if windows: the subject dialog and the resultant GPO list, and
// what the list opens in the domain views and the settings viewer.
void InstallWhatIfWiring() {
    StartupCalls.CreateScanGpoTable = CreateScanGpoTable;
    ResultantCalls.ShowSelectDialog = [] {
        RPS_Select dialog(QApplication::activeWindow());
        ShowModal(&dialog);
    };
    ResultantCalls.ShowResultantGPOList = [] {
        RPSGPOsUsed window(QApplication::activeWindow());
        ShowModal(&window);
    };
    ResultantWindowCalls.ShowPolicy = [](qint32 g, short dataSet) {
        HandOverGpos({g}, nullptr);
        ShowAltDataSet = dataSet;
        ShowGPOSubsetWindow();
        ShowAltDataSet = 0;
    };
    ResultantWindowCalls.ShowProperties = [](qint32 g) {
        CurrentGPOIndex = g;
        ShowPolInfo(QApplication::activeWindow());
    };
    ResultantWindowCalls.ShowDetails = ShowMachineSummaryWindow;
}

// The task wizard, modeless, from every Wizard entry and from start-up.
void InstallWizardWiring() {
    StartupCalls.ShowTaskWizard = [] { ShowTaskWizardWindow(); };
}

void InstallProgramWiring() {
    InstallPlatformWiring();
    InstallAcquisitionWiring();
    InstallReaderWiring();
    InstallScanningWiring();
    InstallReplicationWiring();
    InstallTemplateModelWiring();
    InstallViewerWiring();
    InstallDomainViewsWiring();
    InstallResultantWiring();
    InstallLogViewerWiring();
    InstallWhatIfWiring();
    InstallWizardWiring();
}

#include "app/Wiring.h"

#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "acquisition/ReaderHooks.h"
#include "admleditor/ADMLEditorHooks.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXLoadError.h"
#include "admx/ADMXPlusError.h"
#include "admx/ADMXResolveErrors.h"
#include "admx/ADMXTree.h"
#include "admx/NewADMXFile.h"
#include "diagnostics/AATestUACReg.h"
#include "diagnostics/ADMXL_Debug.h"
#include "diagnostics/IntegCheck.h"
#include "diagnostics/SupportedOnWindow.h"
#include "diagnostics/TestXML.h"
#include "diagnostics/ZADMLScreenDebug.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/LinkDiag.h"
#include "domainviews/PolInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "editor/EditorHooks.h"
#include "editor/TattooedPolcywarning.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZMainScreen.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/SelDir.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogLaunch.h"
#include "parteditors/PartEditorCalls.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "policyeditor/Zregsearch.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityTemplate.h"
#include "readers/SecurityVocabulary.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPSWMI.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/WorkstationComparison.h"
#include "scanning/CheckSynch.h"
#include "scanning/GrpPol.h"
#include "scanning/Monitor.h"
#include "scanning/SelSite.h"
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
#include "wizard/WizardHooks.h"
// The save dialog reaches the template editor through these.
#include "writers/AdmSaveCalls.h"
#include "writers/SaveADMFile.h"
#include "writers/ZConvertADMForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

void InstallPlatformWiring() { SetAccountLookup(LookupAccountSidInDirectory); }

void InstallAcquisitionWiring() {
    // Loads run in the load-status window, from its timer.
    ShowLoadingData.Connect(ShowLoadingDataWindow);
    // Archives choose their folder in the directory chooser.
    ArchiveCalls.ChooseDirectory.Connect(ChooseDirectory);
    // An archive with a replication report brings up the replication check.
    ArchiveCalls.ShowCheckSynch.Connect(ShowCheckSynch);
}

void InstallReaderWiring() {
    StartupCalls.LoadPropertyFormat.Connect(LoadPropertyFormat);
    StartupCalls.LoadSecurityVocabulary.Connect(LoadSecurityVocabulary);
    ReaderCalls.TranslateSecuritySetting.Connect(TranslateSecuritySetting);
    // The per-GPO settings pass reads a GPO's SYSVOL folder through the readers.
    ReaderCalls.FetchFiles.Connect(FetchFiles);
}

void InstallScanningWiring() {
    ShowProcessMonitor.Connect(ShowMonitorWindow);
    // Screen 5, the workstation results, and what it reaches of the viewer.
    MainScreens[5].Window.Connect(GrpPolWindow);
    MainScreens[5].Unload.Connect(UnloadGrpPol);
    GrpPolCalls.CloseMainViewer.Connect(CloseMainViewer);
    GrpPolCalls.LoadFullCurrent.Connect(LoadFullCurrentInMainViewer);
    GrpPolCalls.SampleDataShown.Connect(MainViewerShowsSampleData);
    // The site choice sets the site of data set 0's what-if selection.
    StoreChosenSite.Connect(SetWhatIfSite);
    // Acting on scanned workstations: the calculated against the applied GPOs.
    GrpPolCalls.ShowResultantPolicies.Connect(ShowWorkstationResultantPolicies);
}

// The replication check is screen 4.
void InstallReplicationWiring() {
    MainScreens[4].Window.Connect(CheckSynchWindow);
    MainScreens[4].Unload.Connect(UnloadCheckSynch);
}

void InstallTemplateModelWiring() {
    StartupCalls.ResetTemplateModel.Connect(ResetTemplateModel);
    StartupCalls.LoadCultureNames.Connect(LoadCultureNames);
    StartupCalls.EmptyTemplateFiles.Connect(EmptyTemplateFiles);
    StartupCalls.EmptySupersededADMList = [] { SupersededADMs.clear(); };
    EditDialog.Beep = [] { QApplication::beep(); };
    EditDialog.ShowRegistryBrowser.Connect(ShowRegistryBrowser);
    TemplateCalls.ShowLoadError.Connect(ShowZShowErrorWindow);
}

void InstallViewerWiring() {
    MainScreens[0].Window.Connect(MainViewerWindow);
    StartupCalls.ShowAnalysisEdition.Connect(ShowAnalysisEdition);
}

void InstallDomainViewsWiring() {
    MainScreens[1].Window.Connect(GPOSelectWindow);
    MainScreens[1].Unload.Connect(UnloadGPOSelect);
    MainScreens[2].Window.Connect(LinkDiagWindow);
    MainScreens[2].Unload.Connect(UnloadLinkDiag);
    DomainViewCalls.ShowSubsetWindow.Connect(ShowGPOSubsetWindow);
    DomainViewCalls.ShowSelectedGPO.Connect(ShowSelectedGPO);
    DomainViewCalls.EditSelectedGPO.Connect(EditSelectedGPO);
    DomainViewCalls.MainDescriptionText.Connect(MainViewerDescription);
    StartupCalls.CloseMainViewer.Connect(CloseMainViewer);
    StartupCalls.ExtractCurrent.Connect(ExtractCurrentInMainViewer);
    StartupCalls.LoadFullCurrent.Connect(LoadFullCurrentInMainViewer);
}

void InstallResultantWiring() {
    ShowRPSWMI.Connect(ShowRPSWMIWindow);
    // The resultant-policy screen is the second settings viewer, in its
    // resultant mode.
    MainScreens[3].Window.Connect(ResultantViewerWindow);
    MainScreens[3].Prepare.Connect(PrepareResultantViewer);
    MainScreens[3].Unload.Connect(UnloadResultantViewer);
}

void InstallLogViewerWiring() {
    StartupCalls.ShowLogViewerLaunch.Connect(ShowLogViewerLaunch);
    StartupCalls.ShowLogViewer = [] { ShowLogViewerWindow(true); };
    ViewerWindows.ShowLogViewer = [](bool noEdit) { ShowLogViewerWindow(noEdit); };
    // A workstation's policy log from the workstation results, rule editing hidden.
    GrpPolCalls.ShowLogViewer = [](const QString& machine, const QString& logFile) {
        ShowLogViewerWindow(true, machine, false, logFile);
    };
}

// What the resultant GPO list opens in the domain views and the settings viewer.
void InstallWhatIfWiring() {
    StartupCalls.CreateScanGpoTable.Connect(CreateScanGpoTable);
    ResultantWindowCalls.ShowPolicy.Connect(ShowGPOOfDataSet);
    ResultantWindowCalls.ShowProperties.Connect(ShowPolInfoOf);
    ResultantWindowCalls.ShowDetails.Connect(ShowMachineSummaryWindow);
}

void InstallADMXWiring() {
    PolicySetADMX.LoadADMXCatalogue = [](TemplateTreeHost& window, short source) {
        LoadADMXCatalogue(&window, source);
    };
    PolicySetADMX.LoadMarkedADMXFiles.Connect(LoadMarkedADMXFiles);
    PolicySetADMX.AddADMXFileToTree.Connect(AddADMXFileToTree);
    StartupCalls.AdmxDirectoryCatalogueLoaded = [] { return CatalogueLoaded[2]; };
    StartupCalls.ClearCatalogueLoaded = [] { CatalogueLoaded = {}; };
    // Save As copies each catalogued file with the ADML of its own culture.
    ArchiveCalls.LoadADMXCatalogue.Connect(ArchiveCatalogueEntries);
    ADMXReports.ShowLoadErrors.Connect(ShowADMXLoadErrorWindow);
    ADMXReports.ShowResolveErrors.Connect(ShowADMXResolveErrorsWindow);
    ADMXReports.ShowPlusError.Connect(ShowADMXPlusErrorWindow);
}

// The template save dialog's tattoo warning.
void InstallTemplateSaveWiring() { AdmSaveCalls.ShowTattooWarning.Connect(ShowTattooWarning); }

// The task wizard, modeless, from every Wizard entry and from start-up.
void InstallWizardWiring() { StartupCalls.ShowTaskWizard.Connect(ShowTaskWizard); }

// The template editor's main window: the Quintal edition, screen 6 of the
// analysis edition, the save dialog's ADML list and the task wizard's
// template actions.
void InstallEditorWiring() {
    StartupCalls.ShowTemplateEditor.Connect(ShowTemplateEditor);
    MainScreens[6].Window.Connect(ZMainScreenWindow);
    MainScreens[6].Unload.Connect(UnloadZMainScreen);
    AdmSaveCalls.AppendADMLFileList.Connect(AppendADMLFileList);
    auto editor = TemplateEditorWindow;
    WizardTemplateCalls.Show.Connect(ShowTemplateEditor);
    WizardTemplateCalls.AddFile_Click.Connect(editor, &ZMainScreen::AddFile_Click);
    WizardTemplateCalls.LoadADMXBut_Click.Connect(editor, &ZMainScreen::LoadADMXBut_Click);
    WizardTemplateCalls.TempWiz_Click.Connect(editor, &ZMainScreen::TempWiz_Click);
    WizardTemplateCalls.Showaudit_Click.Connect(editor, &ZMainScreen::Showaudit_Click);
    WizardTemplateCalls.BaseListUBound.Connect(editor, &ZMainScreen::BaseListUBound);
    WizardTemplateCalls.BaseListCaption.Connect(editor, &ZMainScreen::BaseListCaption);
    WizardTemplateCalls.BaseList_Click.Connect(editor, &ZMainScreen::BaseList_Click);
    ViewerWindows.ShowViewViaADMScreen.Connect(ShowViewViaADMWindow);
    WizardTemplateCalls.TreeNodeCount.Connect(TemplateEditorTreeNodeCount);
}

// The template wizard's steps drive the template editor's main window.
void InstallTemplateWizardWiring() {
    auto editor = TemplateEditorWindow;
    TemplateWizardHooks& w = TemplateWizardCalls;
    w.CommitChanges.Connect(editor, &ZMainScreen::CommitChanges);
    w.ClearIt_Click.Connect(editor, &ZMainScreen::ClearIt_Click);
    w.AddNew_Click.Connect(editor, &ZMainScreen::AddNew_Click);
    w.AddFile_Click.Connect(editor, &ZMainScreen::AddFile_Click);
    w.AddNewADMX_Click.Connect(editor, &ZMainScreen::AddNewADMX_Click);
    w.LoadADMXBut_Click.Connect(editor, &ZMainScreen::LoadADMXBut_Click);
    w.SetCaption.Connect(TemplateEditorSetCaption);
    w.Tree.Connect(TemplateEditorTree);
    w.tree_NodeClick.Connect(editor, &ZMainScreen::tree_NodeClick);
    w.CreateCat_Click.Connect(editor, &ZMainScreen::CreateCat_Click);
    w.SetCatName.Connect(TemplateEditorSetCatName);
    w.PolViewCount.Connect(TemplateEditorPolViewCount);
    w.PolViewText.Connect(TemplateEditorPolViewText);
    w.PolView_ItemClick.Connect(TemplateEditorPolViewClick);
    w.CreatePol_Click.Connect(editor, &ZMainScreen::CreatePol_Click);
    w.CutPol_Click.Connect(editor, &ZMainScreen::CutPol_Click);
    w.FinishOffEdit.Connect(editor, &ZMainScreen::FinishOffEdit);
    w.PolicySelected.Connect(TemplateEditorPolicySelected);
    w.SelectedNode.Connect(TemplateEditorSelectedNode);
    w.SelectedPolicyText.Connect(TemplateEditorSelectedPolicyText);
    w.SetSelectedPolicyText.Connect(TemplateEditorSetSelectedPolicyText);
    w.DomBaseVisible.Connect(TemplateEditorDomBaseVisible);
    w.DomBaseCaption.Connect(TemplateEditorDomBaseCaption);
    w.BaseEntries.Connect(TemplateEditorBaseEntries);
}

// New ADMX files: the properties window of the new file, for its editor.
void InstallNewADMXWiring() {
    NewADMXFileCalls.ShowADMXProperties.Connect(ShowADMXProperties);
    // The conversion pastes with the clipboard of the editor that opened it.
    ConversionCalls.EmptyCategoryClipboard.Connect(EmptyCategoryClipboardOfTree);
    ConversionCalls.StoreKids.Connect(StoreKidsOfTree);
    ConversionCalls.AddACatNode.Connect(AddACatNodeOfTree);
    ConversionCalls.ResetImageBranch.Connect(ResetImageBranchOfTree);
}

// The registry action editor behind a check box part's rows.
void InstallPartEditorWiring() { PartEditorCalls.ShowRegEdit.Connect(ShowRegEdit); }

// The multilingual ADML editor, which Manage ADML opens over the template editor.
void InstallADMLEditorWiring() { EditorCalls.ShowADMLEditor.Connect(ShowADMLEditor); }

// The developer diagnostics, reached from the developer entries of the
// template editor and the ADML editor.
void InstallDiagnosticsWiring() {
    EditorCalls.ShowModelInspector.Connect(ShowADMXL_DebugWindow);
    EditorCalls.ShowSupportedOnWindow.Connect(ShowSupportedOnWindow);
    EditorCalls.ShowRegistryTest.Connect(ShowAATestUACRegWindow);
    EditorCalls.ShowXmlTest.Connect(ShowTestXMLWindow);
    ViewerWindows.ShowIntegrityCheck.Connect(ShowIntegCheckWindow);
    ADMLEditorCalls.ShowADMLInspector.Connect(ShowZADMLScreenDebugWindow);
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
    InstallADMXWiring();
    InstallTemplateSaveWiring();
    InstallWizardWiring();
    InstallTemplateWizardWiring();
    InstallEditorWiring();
    InstallNewADMXWiring();
    InstallPartEditorWiring();
    InstallADMLEditorWiring();
    InstallDiagnosticsWiring();
}

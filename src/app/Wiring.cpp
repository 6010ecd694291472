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
#include "diagnostics/TestXML.h"
#include "diagnostics/ZADMLScreenDebug.h"
#include "diagnostics/debugSupportedOn.h"
#include "diagnostics/debugSupportedOn2.h"
#include "diagnostics/debugSupportedOn3.h"
#include "diagnostics/debugSupportedOn4.h"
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
#include <QTreeWidgetItemIterator>

void InstallPlatformWiring() { SetAccountLookup(LookupAccountSidInDirectory); }

void InstallAcquisitionWiring() {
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
    StartupCalls.LoadPropertyFormat.Connect(LoadPropertyFormat);
    StartupCalls.LoadSecurityVocabulary.Connect(LoadSecurityVocabulary);
    ReaderCalls.TranslateSecuritySetting.Connect(TranslateSecuritySetting);
    // The per-GPO settings pass reads a GPO's SYSVOL folder through the readers.
    ReaderCalls.FetchFiles.Connect(FetchFiles);
}

void InstallScanningWiring() {
    ShowProcessMonitor = [] {
        Monitor monitor;
        ShowModal(&monitor);
    };
    // Screen 5, the workstation results, and what it reaches of the viewer.
    MainScreens[5].Window.Connect(GrpPolWindow);
    MainScreens[5].Unload.Connect(UnloadGrpPol);
    GrpPolCalls.CloseMainViewer = [] {
        if (MainVarnekFrm) MainVarnekFrm->CloseIt_Click();
    };
    GrpPolCalls.LoadFullCurrent = [] {
        if (MainVarnekFrm) MainVarnekFrm->LoadFullCurrent_Click();
    };
    GrpPolCalls.SampleDataShown = [] { return MainVarnekFrm && !MainVarnekFrm->Extract->isEnabled(); };
    // The site choice sets the site of data set 0's what-if selection.
    StoreChosenSite = [](qint32 ouIndex) { RPSSelection[0][2].OUIndex = ouIndex; };
    // Acting on scanned workstations: the calculated against the applied GPOs.
    GrpPolCalls.ShowResultantPolicies = [] {
        auto* results = qobject_cast<GrpPol*>(GrpPolWindow(false));
        ViewDetail_Click(results ? results->CurrentPCIndex : 0, results);
    };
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
    MainScreens[1].Window.Connect(GPOSelectWindow);
    MainScreens[1].Unload.Connect(UnloadGPOSelect);
    MainScreens[2].Window.Connect(LinkDiagWindow);
    MainScreens[2].Unload.Connect(UnloadLinkDiag);
    DomainViewCalls.ShowSubsetWindow.Connect(ShowGPOSubsetWindow);
    DomainViewCalls.ShowSelectedGPO.Connect(ShowSelectedGPO);
    DomainViewCalls.EditSelectedGPO.Connect(EditSelectedGPO);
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
    ADMXReports.ShowLoadErrors = [] {
        ADMXLoadError window(QApplication::activeWindow());
        ShowModal(&window);
    };
    ADMXReports.ShowResolveErrors = [] {
        ADMXResolveErrors window(QApplication::activeWindow());
        ShowModal(&window);
    };
    ADMXReports.ShowPlusError = [] {
        ADMXPlusError window(QApplication::activeWindow());
        ShowModal(&window);
    };
}

// The template save dialog's tattoo warning.
void InstallTemplateSaveWiring() { AdmSaveCalls.ShowTattooWarning.Connect(ShowTattooWarning); }

// The task wizard, modeless, from every Wizard entry and from start-up.
void InstallWizardWiring() {
    StartupCalls.ShowTaskWizard = [] { ShowTaskWizardWindow(); };
}

// The template editor's main window: the Quintal edition, screen 6 of the
// analysis edition, the save dialog's ADML list and the task wizard's
// template actions.
void InstallEditorWiring() {
    StartupCalls.ShowTemplateEditor = [] { RestoreAndShowForm(ZMainScreenWindow(true)); };
    MainScreens[6].Window.Connect(ZMainScreenWindow);
    MainScreens[6].Unload.Connect(UnloadZMainScreen);
    AdmSaveCalls.AppendADMLFileList = [](const QString& line) {
        if (TheZMainScreen) TheZMainScreen->ADMLFileList += line;
    };
    auto editor = [] { return static_cast<ZMainScreen*>(ZMainScreenWindow(true)); };
    WizardTemplateCalls.Show = [] { RestoreAndShowForm(ZMainScreenWindow(true)); };
    WizardTemplateCalls.AddFile_Click = [editor] { editor()->AddFile_Click(); };
    WizardTemplateCalls.LoadADMXBut_Click = [editor] { editor()->LoadADMXBut_Click(); };
    WizardTemplateCalls.TempWiz_Click = [editor] { editor()->TempWiz_Click(); };
    WizardTemplateCalls.Showaudit_Click = [editor] { editor()->Showaudit_Click(); };
    WizardTemplateCalls.BaseListUBound = [editor](short list) { return editor()->BaseListUBound(list); };
    WizardTemplateCalls.BaseListCaption = [editor](short list, int element) {
        return editor()->BaseListCaption(list, element);
    };
    WizardTemplateCalls.BaseList_Click = [editor](short list, int element) { editor()->BaseList_Click(list, element); };
    ViewerWindows.ShowViewViaADMScreen.Connect(ShowViewViaADMWindow);
    WizardTemplateCalls.TreeNodeCount = [] {
        if (!TheZMainScreen) return 0;
        int count = 0;
        for (QTreeWidgetItemIterator it(TheZMainScreen->tree); *it; ++it) ++count;
        return count;
    };
}

// The template wizard's steps drive the template editor's main window.
void InstallTemplateWizardWiring() {
    auto editor = [] { return static_cast<ZMainScreen*>(ZMainScreenWindow(true)); };
    TemplateWizardHooks& w = TemplateWizardCalls;
    w.CommitChanges = [editor] { return editor()->CommitChanges(); };
    w.ClearIt_Click = [editor] { editor()->ClearIt_Click(); };
    w.AddNew_Click = [editor] { editor()->AddNew_Click(); };
    w.AddFile_Click = [editor] { editor()->AddFile_Click(); };
    w.AddNewADMX_Click = [editor] { editor()->AddNewADMX_Click(); };
    w.LoadADMXBut_Click = [editor] { editor()->LoadADMXBut_Click(); };
    w.SetCaption = [editor](const QString& caption) { editor()->TreeHost->SetCaption(caption); };
    w.Tree = [editor]() -> TemplateTreeHost* { return editor()->TreeHost.get(); };
    w.tree_NodeClick = [editor](TreeNodeId node) { editor()->tree_NodeClick(node); };
    w.CreateCat_Click = [editor](int index) { editor()->CreateCat_Click(index); };
    w.SetCatName = [editor](const QString& text) { editor()->CatName->setText(text); };
    w.PolViewCount = [editor] { return editor()->PolView->topLevelItemCount(); };
    w.PolViewText = [editor](int row, int column) {
        const QTreeWidget* list = editor()->PolView;
        return row >= 1 && row <= list->topLevelItemCount() ? list->topLevelItem(row - 1)->text(column) : QString();
    };
    w.PolView_ItemClick = [editor](int row) {
        ZMainScreen* e = editor();
        if (row >= 1 && row <= e->PolView->topLevelItemCount()) e->PolView_ItemClick(e->PolView->topLevelItem(row - 1));
    };
    w.CreatePol_Click = [editor] { editor()->CreatePol_Click(); };
    w.CutPol_Click = [editor] { editor()->CutPol_Click(); };
    w.FinishOffEdit = [editor] { editor()->FinishOffEdit(); };
    w.PolicySelected = [editor] { return editor()->PolicySelected; };
    w.SelectedNode = [editor] { return editor()->SelectedNode; };
    w.SelectedPolicyText = [editor] {
        const QTreeWidgetItem* item = editor()->SelectedPolicyItem;
        return item ? item->text(0) : QString();
    };
    w.SetSelectedPolicyText = [editor](const QString& text) {
        if (QTreeWidgetItem* item = editor()->SelectedPolicyItem) item->setText(0, text);
    };
    w.DomBaseVisible = [editor](int k) {
        const QMenu* m = k >= 1 && k <= 4 ? editor()->DomBase[size_t(k)] : nullptr;
        return m && m->menuAction()->isVisible();
    };
    w.DomBaseCaption = [editor](int k) {
        const QMenu* m = k >= 1 && k <= 4 ? editor()->DomBase[size_t(k)] : nullptr;
        return m ? m->title() : QString();
    };
    w.BaseEntries = [editor](int list) {
        std::vector<WizardBaseEntry> out;
        ZMainScreen* e = editor();
        if (list < 0 || list > 4) return out;
        // loadbase keeps element 0 unused; the group lists start at 0.
        const std::vector<QAction*>& entries = list == 0 ? e->loadbase : e->aa[size_t(list)];
        for (size_t i = list == 0 ? 1 : 0; i < entries.size(); ++i) {
            const QAction* a = entries[i];
            if (!a) continue;
            out.push_back({a->text(), a->data().toString(), a->isVisible()});
        }
        return out;
    };
}

namespace {
// The template editor window that owns a tree handed to the code below it.
ZMainScreen* EditorOfTree(TemplateTreeHost& host) {
    if (auto* tree = dynamic_cast<ZMainScreenTree*>(&host)) return &tree->Window();
    return TheZMainScreen;
}
}  // namespace

// New ADMX files: the properties window of the new file, for its editor.
void InstallNewADMXWiring() {
    NewADMXFileCalls.ShowADMXProperties = [](TemplateTreeHost& host, qint32 file) {
        ZMainScreen* editor = EditorOfTree(host);
        if (editor) editor->SelectedADMXIndex = file;
        ZADMXProperties dialog(file, host, editor ? static_cast<QWidget*>(editor) : QApplication::activeWindow());
        ShowModal(&dialog);
    };
    // The conversion pastes with the clipboard of the editor that opened it.
    ConversionCalls.EmptyCategoryClipboard = [](TemplateTreeHost& host) {
        if (ZMainScreen* editor = EditorOfTree(host)) editor->EmptyCategoryClipboard();
    };
    ConversionCalls.StoreKids = [](TemplateTreeHost& host, TreeNodeId node, bool top) {
        if (ZMainScreen* editor = EditorOfTree(host)) editor->StoreKids(node, top);
    };
    ConversionCalls.AddACatNode = [](TemplateTreeHost& host, short placement, bool checkExisting, bool merge) {
        if (ZMainScreen* editor = EditorOfTree(host)) editor->AddACatNode(placement, checkExisting, merge);
    };
    ConversionCalls.ResetImageBranch = [](TemplateTreeHost& host, short classes) {
        if (ZMainScreen* editor = EditorOfTree(host)) editor->ResetImageBranch(classes);
    };
}

// The registry action editor behind a check box part's rows.
void InstallPartEditorWiring() {
    PartEditorCalls.ShowRegEdit = [](QTreeWidgetItem* row, QTreeWidget* list, QWidget* caller) {
        RegEditItem = row;
        RegEditList = list;
        RegEditCaller = caller;
        ZRegEdit::ShowUndefined = false;
        ZRegEdit editor(caller);
        if (caller && editor.height() < caller->height()) editor.resize(editor.width(), caller->height());
        ShowModal(&editor);
    };
}

// The multilingual ADML editor, which Manage ADML opens over the template editor.
void InstallADMLEditorWiring() {
    EditorCalls.ShowADMLEditor = [](TemplateTreeHost& editorTree, bool& defaultLanguageChanged) {
        ZADMLScreen screen(editorTree, TheZMainScreen);
        ShowModal(&screen);
        if (screen.OwnLanguageSaved) defaultLanguageChanged = true;
    };
}

// The developer diagnostics, reached from the developer entries of the
// template editor and the ADML editor.
void InstallDiagnosticsWiring() {
    EditorCalls.ShowModelInspector = [] {
        ADMXL_Debug inspector(TheZMainScreen);
        ShowModal(&inspector);
    };
    EditorCalls.ShowSupportedOnWindow = [](short window) {
        std::unique_ptr<QDialog> w;
        switch (window) {
            case 1: w = std::make_unique<debugSupportedOn>(TheZMainScreen); break;
            case 2: w = std::make_unique<debugSupportedOn2>(TheZMainScreen); break;
            case 3: w = std::make_unique<debugSupportedOn3>(TheZMainScreen); break;
            case 4: w = std::make_unique<debugSupportedOn4>(TheZMainScreen); break;
            default: return;
        }
        ShowModal(w.get());
    };
    EditorCalls.ShowRegistryTest = [] {
        AATestUACReg test(TheZMainScreen);
        ShowModal(&test);
    };
    EditorCalls.ShowXmlTest = [] {
        TestXML test(TheZMainScreen);
        ShowModal(&test);
    };
    ViewerWindows.ShowIntegrityCheck = [] {
        IntegCheck check(MainVarnekFrm);
        ShowModal(&check);
    };
    ADMLEditorCalls.ShowADMLInspector = [](QWidget* over) {
        ZADMLScreenDebug inspector(over);
        ShowModal(&inspector);
    };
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

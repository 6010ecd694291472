// The program's wiring as main() installs it, and what an entry nobody
// installed does when it is called.
#include "app/Wiring.h"

#include "TestWorld.h"
#include "acquisition/Archive.h"
#include "acquisition/LoadControl.h"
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
#include "foundation/OKMsgfile.h"
#include "foundation/SelDir.h"
#include "logviewer/EnvLogLaunch.h"
#include "parteditors/PartEditorCalls.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Wiring.h"
#include "policyeditor/TemplateWizardHooks.h"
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
#include "writers/AdmSaveCalls.h"
#include "writers/ZConvertADMForm.h"

#include <gtest/gtest.h>

#include <QSet>

#include <any>
#include <functional>
#include <map>

namespace {

// What an entry must reach: the function the wiring connects it to.
struct Reach {
    // The address is the entry's identity: the table test uses it as its map key and compares it
    // with the pointers from WiringEntries(). Names serve for messages and for the list of
    // adapters. The entry is not copied, so it must outlive the row, and a target installed after
    // the row was built is still seen.
    const WiringEntry* entry;
    // Answers whether the target handed in is the expected function. The std::function hides the
    // function's type, so rows for plain functions and for member functions of different
    // signatures fit in one array.
    std::function<bool(const std::any& target)> is;
};

// function: a function, or a member function of the window the entry drives.
template <class F>
Reach Reaches(const WiringEntry& entry, F function) {
    // F is deduced from a by-value parameter, so a function name arrives as a function pointer and
    // &ZMainScreen::AddFile_Click as a member function pointer. The lambda keeps its own copy of
    // that pointer, since the parameter is gone when the test calls it.
    return {&entry, [function](const std::any& target) {
                // The pointer form of any_cast gives null instead of throwing when the std::any is
                // empty or holds another type. The type must match exactly: a lambda that merely
                // calls the same function does not count, which is why entries filled by adapters
                // cannot have a row here.
                const F* connected = std::any_cast<F>(&target);
                // The null test comes first because it guards the dereference. An empty entry or
                // one of another type therefore yields false and a failed expectation with the
                // entry's name, not a crash of the test program.
                return connected && *connected == function;
            }};
}

// Takes the list by value, so the in-place sort works on a copy and the caller's list keeps its
// order. Sorting makes a failure message independent of the order in which entries are listed.
QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

TEST(ProgramWiring, EveryEntryIsInstalled) {
    // Each name belongs to one entry only.
    const QStringList before = MissingEntries();
    // The set drops repeated names, so three names with one of them repeated give 3 against 2 and
    // the test fails. The list must be taken before the installation: afterwards it should be
    // empty, and 0 against 0 would prove nothing.
    EXPECT_EQ(before.size(), QSet<QString>(before.begin(), before.end()).size()) << "two entries share a name";

    // From here on a required entry without a function is an error. The name check above needed
    // the state before this call, so the two steps cannot change places.
    InstallProgramWiring();
    // Comparing whole lists, not just their sizes, makes a failure print the names that were left
    // without a function.
    EXPECT_EQ(Sorted(MissingEntries()), QStringList());
}

// Each entry the wiring connects to a function reaches the one of its
// provider in this table; an installed entry is in the table or named below.
TEST(ProgramWiring, EachInstalledEntryReachesItsProvidersFunction) {
    // A row pairs one entry with one function. A function may stand in several rows, as
    // CloseMainViewer does for GrpPolCalls and StartupCalls, but an entry may have one row at
    // most, which the map below checks. When the wiring connects a further entry directly to a
    // function, it needs a row here, or the last branch of the loop fails.
    const Reach table[] = {
        Reaches(StartupCalls.LoadPropertyFormat, LoadPropertyFormat),
        Reaches(StartupCalls.LoadSecurityVocabulary, LoadSecurityVocabulary),
        Reaches(ReaderCalls.TranslateSecuritySetting, TranslateSecuritySetting),
        Reaches(ReaderCalls.FetchFiles, FetchFiles),
        Reaches(MainScreens[5].Window, GrpPolWindow),
        Reaches(MainScreens[5].Unload, UnloadGrpPol),
        Reaches(MainScreens[4].Window, CheckSynchWindow),
        Reaches(MainScreens[4].Unload, UnloadCheckSynch),
        Reaches(StartupCalls.ResetTemplateModel, ResetTemplateModel),
        Reaches(StartupCalls.LoadCultureNames, LoadCultureNames),
        Reaches(StartupCalls.EmptyTemplateFiles, EmptyTemplateFiles),
        Reaches(EditDialog.ShowRegistryBrowser, ShowRegistryBrowser),
        Reaches(MainScreens[1].Window, GPOSelectWindow),
        Reaches(MainScreens[1].Unload, UnloadGPOSelect),
        Reaches(MainScreens[2].Window, LinkDiagWindow),
        Reaches(MainScreens[2].Unload, UnloadLinkDiag),
        Reaches(DomainViewCalls.ShowSubsetWindow, ShowGPOSubsetWindow),
        Reaches(DomainViewCalls.ShowSelectedGPO, ShowSelectedGPO),
        Reaches(DomainViewCalls.EditSelectedGPO, EditSelectedGPO),
        Reaches(StartupCalls.ShowLogViewerLaunch, ShowLogViewerLaunch),
        Reaches(StartupCalls.CreateScanGpoTable, CreateScanGpoTable),
        Reaches(ResultantWindowCalls.ShowDetails, ShowMachineSummaryWindow),
        Reaches(PolicySetADMX.LoadMarkedADMXFiles, LoadMarkedADMXFiles),
        Reaches(PolicySetADMX.AddADMXFileToTree, AddADMXFileToTree),
        Reaches(ArchiveCalls.LoadADMXCatalogue, ArchiveCatalogueEntries),
        Reaches(AdmSaveCalls.ShowTattooWarning, ShowTattooWarning),
        Reaches(MainScreens[6].Window, ZMainScreenWindow),
        Reaches(MainScreens[6].Unload, UnloadZMainScreen),
        Reaches(ViewerWindows.ShowViewViaADMScreen, ShowViewViaADMWindow),
        Reaches(ArchiveCalls.ChooseDirectory, ChooseDirectory),
        Reaches(ArchiveCalls.ShowCheckSynch, ShowCheckSynch),
        Reaches(StartupCalls.ShowAnalysisEdition, ShowAnalysisEdition),
        Reaches(ResultantWindowCalls.ShowPolicy, ShowGPOOfDataSet),
        Reaches(NewADMXFileCalls.ShowADMXProperties, ShowADMXProperties),
        Reaches(PartEditorCalls.ShowRegEdit, ShowRegEdit),
        Reaches(EditorCalls.ShowADMLEditor, ShowADMLEditor),
        Reaches(EditorCalls.ShowSupportedOnWindow, ShowSupportedOnWindow),
        // The settings viewers and the template editor's main window.
        Reaches(MainScreens[0].Window, MainViewerWindow),
        Reaches(GrpPolCalls.CloseMainViewer, CloseMainViewer),
        Reaches(StartupCalls.CloseMainViewer, CloseMainViewer),
        Reaches(StartupCalls.ExtractCurrent, ExtractCurrentInMainViewer),
        Reaches(GrpPolCalls.LoadFullCurrent, LoadFullCurrentInMainViewer),
        Reaches(StartupCalls.LoadFullCurrent, LoadFullCurrentInMainViewer),
        Reaches(GrpPolCalls.SampleDataShown, MainViewerShowsSampleData),
        Reaches(DomainViewCalls.MainDescriptionText, MainViewerDescription),
        Reaches(MainScreens[3].Window, ResultantViewerWindow),
        Reaches(MainScreens[3].Prepare, PrepareResultantViewer),
        Reaches(MainScreens[3].Unload, UnloadResultantViewer),
        Reaches(StoreChosenSite, SetWhatIfSite),
        Reaches(GrpPolCalls.ShowResultantPolicies, ShowWorkstationResultantPolicies),
        Reaches(StartupCalls.ShowTemplateEditor, ShowTemplateEditor),
        Reaches(WizardTemplateCalls.Show, ShowTemplateEditor),
        Reaches(AdmSaveCalls.AppendADMLFileList, AppendADMLFileList),
        Reaches(StartupCalls.ShowTaskWizard, ShowTaskWizard),
        // Windows shown modally.
        Reaches(ShowLoadingData, ShowLoadingDataWindow),
        Reaches(ShowProcessMonitor, ShowMonitorWindow),
        Reaches(TemplateCalls.ShowLoadError, ShowZShowErrorWindow),
        Reaches(ShowRPSWMI, ShowRPSWMIWindow),
        Reaches(ADMXReports.ShowLoadErrors, ShowADMXLoadErrorWindow),
        Reaches(ADMXReports.ShowResolveErrors, ShowADMXResolveErrorsWindow),
        Reaches(ADMXReports.ShowPlusError, ShowADMXPlusErrorWindow),
        Reaches(ResultantWindowCalls.ShowProperties, ShowPolInfoOf),
        Reaches(EditorCalls.ShowModelInspector, ShowADMXL_DebugWindow),
        Reaches(EditorCalls.ShowRegistryTest, ShowAATestUACRegWindow),
        Reaches(EditorCalls.ShowXmlTest, ShowTestXMLWindow),
        Reaches(ViewerWindows.ShowIntegrityCheck, ShowIntegCheckWindow),
        Reaches(ADMLEditorCalls.ShowADMLInspector, ShowZADMLScreenDebugWindow),
        // The wizards' view of the template editor.
        Reaches(WizardTemplateCalls.TreeNodeCount, TemplateEditorTreeNodeCount),
        Reaches(WizardTemplateCalls.AddFile_Click, &ZMainScreen::AddFile_Click),
        Reaches(WizardTemplateCalls.LoadADMXBut_Click, &ZMainScreen::LoadADMXBut_Click),
        Reaches(WizardTemplateCalls.TempWiz_Click, &ZMainScreen::TempWiz_Click),
        Reaches(WizardTemplateCalls.Showaudit_Click, &ZMainScreen::Showaudit_Click),
        Reaches(WizardTemplateCalls.BaseListUBound, &ZMainScreen::BaseListUBound),
        Reaches(WizardTemplateCalls.BaseListCaption, &ZMainScreen::BaseListCaption),
        Reaches(WizardTemplateCalls.BaseList_Click, &ZMainScreen::BaseList_Click),
        Reaches(TemplateWizardCalls.BaseEntries, TemplateEditorBaseEntries),
        Reaches(TemplateWizardCalls.CommitChanges, &ZMainScreen::CommitChanges),
        Reaches(TemplateWizardCalls.ClearIt_Click, &ZMainScreen::ClearIt_Click),
        Reaches(TemplateWizardCalls.AddNew_Click, &ZMainScreen::AddNew_Click),
        Reaches(TemplateWizardCalls.AddFile_Click, &ZMainScreen::AddFile_Click),
        Reaches(TemplateWizardCalls.AddNewADMX_Click, &ZMainScreen::AddNewADMX_Click),
        Reaches(TemplateWizardCalls.LoadADMXBut_Click, &ZMainScreen::LoadADMXBut_Click),
        Reaches(TemplateWizardCalls.tree_NodeClick, &ZMainScreen::tree_NodeClick),
        Reaches(TemplateWizardCalls.CreateCat_Click, &ZMainScreen::CreateCat_Click),
        Reaches(TemplateWizardCalls.CreatePol_Click, &ZMainScreen::CreatePol_Click),
        Reaches(TemplateWizardCalls.CutPol_Click, &ZMainScreen::CutPol_Click),
        Reaches(TemplateWizardCalls.FinishOffEdit, &ZMainScreen::FinishOffEdit),
        Reaches(TemplateWizardCalls.SetCaption, TemplateEditorSetCaption),
        Reaches(TemplateWizardCalls.Tree, TemplateEditorTree),
        Reaches(TemplateWizardCalls.SetCatName, TemplateEditorSetCatName),
        Reaches(TemplateWizardCalls.PolViewCount, TemplateEditorPolViewCount),
        Reaches(TemplateWizardCalls.PolViewText, TemplateEditorPolViewText),
        Reaches(TemplateWizardCalls.PolView_ItemClick, TemplateEditorPolViewClick),
        Reaches(TemplateWizardCalls.PolicySelected, TemplateEditorPolicySelected),
        Reaches(TemplateWizardCalls.SelectedNode, TemplateEditorSelectedNode),
        Reaches(TemplateWizardCalls.SelectedPolicyText, TemplateEditorSelectedPolicyText),
        Reaches(TemplateWizardCalls.SetSelectedPolicyText, TemplateEditorSetSelectedPolicyText),
        Reaches(TemplateWizardCalls.DomBaseVisible, TemplateEditorDomBaseVisible),
        Reaches(TemplateWizardCalls.DomBaseCaption, TemplateEditorDomBaseCaption),
        Reaches(ConversionCalls.EmptyCategoryClipboard, EmptyCategoryClipboardOfTree),
        Reaches(ConversionCalls.StoreKids, StoreKidsOfTree),
        Reaches(ConversionCalls.AddACatNode, AddACatNodeOfTree),
        Reaches(ConversionCalls.ResetImageBranch, ResetImageBranchOfTree),
    };
    // The map stores pointers into the table instead of copies. That holds because the table is a
    // fixed array that neither moves nor ends before the test does.
    std::map<const WiringEntry*, const Reach*> expected;
    for (const Reach& r : table) {
        // emplace keeps the first row and returns false in second when the entry is already a key.
        // Without this check a second row for the same entry would be dropped silently and its
        // function never compared.
        EXPECT_TRUE(expected.emplace(r.entry, &r).second) << r.entry->Name().toStdString() << " twice in the table";
    }

    // The entries filled otherwise: the account lookup through its setter,
    // the rest with a one-line adapter (around a function with default
    // arguments or a result the entry does not pass on, a variable, or Qt's
    // beep). Every other installed entry is in the table.
    const QSet<QString> adapters = {
        "SetAccountLookup",
        "StartupCalls.ShowLogViewer",
        "ViewerWindows.ShowLogViewer",
        "GrpPolCalls.ShowLogViewer",
        "PolicySetADMX.LoadADMXCatalogue",
        "StartupCalls.EmptySupersededADMList",
        "StartupCalls.AdmxDirectoryCatalogueLoaded",
        "StartupCalls.ClearCatalogueLoaded",
        "EditDialogCalls.Beep",
    };

    // The table could be built before this call because its rows hold addresses of entries, not
    // their targets. The targets are read in the loop below, after the installation.
    InstallProgramWiring();
    // The loop walks the registered entries and not the table, so an entry that is installed but
    // was forgotten in the table is found too.
    for (const WiringEntry* e : WiringEntries()) {
        const std::string name = e->Name().toStdString();
        const auto at = expected.find(e);
        // Three cases, with the table taking precedence. StartupCalls.ShowTaskWizard has a row, so
        // its target is compared with the function. EditDialogCalls.Beep is among the adapters,
        // whose target has no function to compare with, so it need only be installed. An entry in
        // neither list must be empty, which lets optional entries stay unfilled but reports a new
        // connection that nobody listed.
        if (at != expected.end())
            EXPECT_TRUE(at->second->is(e->Target())) << name << " does not reach the function of the table";
        else if (adapters.contains(e->Name()))
            EXPECT_TRUE(e->Installed()) << name;
        else
            EXPECT_FALSE(e->Installed()) << name << " is installed but not in the table";
    }
}

TEST(ProgramWiring, TheResetLeavesNothingInstalledOrRegistered) {
    // Fills the entries first, so that the checks after the reset see a change and do not pass on
    // entries that were empty all along.
    InstallProgramWiring();
    VarnekFrm viewer;
    // Registers a window as well, because the reset has to clear two kinds of state: the functions
    // in the entries and the pointer to the current viewer.
    Viewer.Register(&viewer);
    ResetPlatformState();
    for (const WiringEntry* e : WiringEntries()) {
        EXPECT_FALSE(e->Installed()) << e->Name().toStdString();
        // Checked in addition to Installed(), because a std::any holding a null function pointer
        // still has a value. After the reset the target must hold nothing at all.
        EXPECT_FALSE(e->Target().has_value()) << e->Name().toStdString();
    }
    // The viewer is still alive here, as it is destroyed at the end of the test. The null pointer
    // therefore comes from the reset and not from the window's destructor.
    EXPECT_EQ(Viewer.Current(), nullptr);
}

TEST(ProgramWiring, AnEntryNobodyInstalledSaysInTheTraceWhatIsMissing) {
    // Must be set before the first call, since the calls below write their trace lines to this
    // file. The path is in Windows form, and ToLinuxPath turns it into the one the test reads
    // back.
    DebugLogFile = "C:\\trace.log";
    // An empty entry without a result can still be called: the call returns normally and leaves
    // one trace line.
    StartupCalls.ResetTemplateModel();
    // With a result type, the empty entry returns that type's empty value, here false and for the
    // window below a null pointer. Callers of a window entry must therefore expect null.
    EXPECT_FALSE(StartupCalls.AdmxDirectoryCatalogueLoaded());
    EXPECT_EQ(MainScreens[2].Window(true), nullptr);
    // Optional entries have a meaning when empty: nothing is missing.
    MainScreens[3].Prepare();
    // An installed entry is called, untraced.
    int called = 0;
    // Fills this single entry by assignment instead of running the program's wiring, so the other
    // entries stay empty and their traces remain meaningful. The lambda counts its calls in the
    // local variable.
    StartupCalls.ShowTaskWizard = [&] { ++called; };
    StartupCalls.ShowTaskWizard();
    EXPECT_EQ(called, 1);

    QStringList lines;
    // The prefix cut from each line is 19 characters long: 2 + 1 + 3 + 1 + 2 + 1 for the date with
    // its blanks, then 8 + 1 for the time and its blank. Empty pieces, such as the one after a
    // final line break, are skipped before the cut.
    for (const QString& line : SplitTextLines(DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile)))))
        if (!line.isEmpty()) lines << line.mid(19);  // after "dd MMM yy HH:mm:ss "
    // The whole list is compared, so order and number count as well: three lines in the order of
    // the calls. A line for the optional Prepare or for the installed ShowTaskWizard would make it
    // fail. The second and third literals have no comma between them and form one string.
    EXPECT_EQ(lines, (QStringList{
                         "Not installed: StartupCalls.ResetTemplateModel (the template model is not built yet)",
                         "Not installed: StartupCalls.AdmxDirectoryCatalogueLoaded (the ADMX catalogue is not built "
                         "yet)",
                         "Not installed: MainScreens[2].Window (the link diagram is not built yet)",
                     }));
    // The path is global, so it is cleared for the tests that run afterwards in the same process.
    // The checks above are EXPECT and not ASSERT, so a failed one does not skip this line.
    DebugLogFile.clear();
}

}  // namespace

// The program's state resets as a whole: one call puts the globals of every
// module, from the platform layer up to the settings viewer, back to the
// values they hold when the program starts, and closes the viewer's windows.
#include "TestWorld.h"
#include "acquisition/ADSI.h"
#include "acquisition/Archive.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/A_MyXML_2.h"
#include "foundation/MyFileHandler.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/RegeditGood.h"
#include "foundation/RegeditWindows.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "foundation/sid.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "readers/Preferences.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityVocabulary.h"
#include "readers/SettingDetail.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/Navigation.h"
#include "startup/TaskTopics.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"

#include <gtest/gtest.h>

#include <QPointer>

// Puts globals of the foundation, acquisition, startup, readers, viewer and platform modules into
// values they do not hold at start, calls ResetPlatformState once, and reads the same globals back
// in the same order. A global that one module's reset misses keeps its altered value and fails its
// own line, so the failing line names the culprit. The altered value must differ from the start
// value, or the check proves nothing. A global added to a module needs a line in both halves.
TEST(ProgramState, OneResetPutsEveryModuleBackAsTheProgramStarts) {
    // foundation
    CancelFlag = 1;
    LineBuffer = QStringList{"a", "b"};
    LineCount = 2;
    FileChanged = true;
    DebugLogFile = "C:\\trace.txt";
    ReportSheets.resize(3);
    // Length and content both differ from the start here: four true flags against the single false
    // one expected after the reset.
    LineBold.assign(4, true);
    CurrentSheet = 2;
    FailedRegUpdates.resize(3);
    ConnectFailureCount = 2;
    // Altered by emptying, not by filling: at start this table holds 101 entries, so the reset has
    // to build it again and a plain clear would not do.
    WindowSpecs.clear();
    ChainDepth = 3;
    SidLookupServer = "dc1";
    AutoHelp = true;
    HelpFilePath = "C:\\help";
    JobHandle = 7;
    LaunchedProgram = "C:\\Tools\\Scanner.exe";
    MyDirListing.FileIndex = 4;
    XMLAttributes.resize(5);
    XMLReturnCode = 2;
    // acquisition
    GPOs.resize(4);
    Settings.resize(3);
    NumGPO[1] = 3;
    LoadSet = 1;
    LastExtIndex = 9;
    CollectMode = TaskWizardRunning = ExtendedCharsFound = true;
    DomainInfo.resize(3);
    ValidDomains = 2;
    DomainsChanged = true;
    SourceFolder = "C:\\Data";
    DataSetDescription[1] = "Alternate";
    ArchiveDataFolder = "C:\\Archive";
    OUPathList.push_back("OU=Sales");
    LoadErrorReported = true;
    // startup
    WorkFolder = "C:\\Temp\\Varnek\\";
    ShowWizardAtStart = QuintalMode = true;
    DefaultLanguage = "fr-FR";
    PolSearchScope[1][2] = 1;
    ExtDescriptor.resize(5);
    AdminTemplateExt = 4;
    TaskTopics.push_back(TaskTopic{});
    GPOSelectLoaded = true;
    // readers
    CurrentExt = 3;
    CurrentSide = 1;
    // The start value is 1000, not zero, so a reset that merely zeroed the numbers would leave
    // this 0 and fail.
    GptIniRetryWaitMs = 0;
    BothDataSets = true;
    ReportFormSettings.resize(2);
    // The count and the rows of slot 2 are altered together, and both are checked later, since a
    // count left at 4 over an empty list would send a reader past its end.
    PropertyFormatCounts[2] = 4;
    PropertyFormats[2].resize(4);
    SubProps.resize(3);
    InternetSettingSlots[3] = "value";
    ItemColumnNames = "Name";
    SecuritySettings.resize(2);
    // viewer
    RPSGPOs.resize(3);
    RPSSelectionValid = AnalysisActive = true;
    SubsetCaption = "Subset";
    DataSetADMXSource[1] = 2;
    CurrentGPOIndex = 4;
    // A second guarded pointer to the window: MainVarnekFrm going null could mean that it was
    // merely cleared, whereas this one turns null only when the window object is destroyed.
    QPointer<VarnekFrm> window = new VarnekFrm;
    MainVarnekFrm = window.data();
    // platform
    DesktopOpener = "other-opener";

    // The one call under test. Nothing between here and the checks touches the globals again.
    ResetPlatformState();

    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(LineBuffer.isEmpty());
    EXPECT_EQ(LineCount, 0);
    EXPECT_FALSE(FileChanged);
    EXPECT_TRUE(DebugLogFile.isEmpty());
    // Size 1 and not 0: tables such as this one keep an unused element 0 at rest, and code that
    // counts from 1 relies on its being there.
    EXPECT_EQ(ReportSheets.size(), 1u);
    EXPECT_EQ(LineBold, std::vector<bool>{false});
    EXPECT_EQ(CurrentSheet, 0);
    EXPECT_EQ(FailedRegUpdates.size(), 1u);
    EXPECT_EQ(ConnectFailureCount, 0);
    EXPECT_EQ(WindowSpecs.size(), 101u);
    EXPECT_EQ(ChainDepth, 0);
    EXPECT_TRUE(SidLookupServer.isEmpty());
    EXPECT_FALSE(AutoHelp);
    EXPECT_TRUE(HelpFilePath.isEmpty());
    EXPECT_EQ(JobHandle, 0u);
    EXPECT_TRUE(LaunchedProgram.isEmpty());
    EXPECT_EQ(MyDirListing.FileIndex, 0);
    EXPECT_EQ(XMLAttributes.size(), 1u);
    EXPECT_EQ(XMLReturnCode, 0);

    // GPOs and Settings are read from index 1 upwards, as in GPOs[FirstGPO + 1], so an empty model
    // still holds element 0.
    EXPECT_EQ(GPOs.size(), 1u);
    EXPECT_EQ(Settings.size(), 1u);
    EXPECT_EQ(NumGPO[1], 0);
    EXPECT_EQ(LoadSet, 0);
    EXPECT_EQ(LastExtIndex, 0);
    // The three flags share a check, so a failure here says that one of them stayed set but not
    // which.
    EXPECT_FALSE(CollectMode || TaskWizardRunning || ExtendedCharsFound);
    EXPECT_EQ(DomainInfo.size(), 1u);
    EXPECT_EQ(ValidDomains, 0);
    EXPECT_FALSE(DomainsChanged);
    EXPECT_TRUE(SourceFolder.isEmpty());
    EXPECT_TRUE(DataSetDescription[1].isEmpty());
    EXPECT_TRUE(ArchiveDataFolder.isEmpty());
    EXPECT_EQ(OUPathList.size(), 1u);
    EXPECT_FALSE(LoadErrorReported);

    EXPECT_TRUE(WorkFolder.isEmpty());
    EXPECT_FALSE(ShowWizardAtStart || QuintalMode);
    EXPECT_TRUE(DefaultLanguage.isEmpty());
    EXPECT_EQ(PolSearchScope[1][2], 0);
    EXPECT_EQ(ExtDescriptor.size(), 1u);
    EXPECT_EQ(AdminTemplateExt, 0);
    // Unlike ExtDescriptor above, this list starts with no element at all, so the expected state
    // is empty and not size 1.
    EXPECT_TRUE(TaskTopics.empty());
    EXPECT_FALSE(GPOSelectLoaded);

    EXPECT_EQ(CurrentExt, 0);
    EXPECT_EQ(CurrentSide, 0);
    EXPECT_EQ(GptIniRetryWaitMs, 1000);
    EXPECT_FALSE(BothDataSets);
    EXPECT_TRUE(ReportFormSettings.empty());
    EXPECT_EQ(PropertyFormatCounts[2], 0);
    EXPECT_TRUE(PropertyFormats[2].empty());
    EXPECT_EQ(SubProps.size(), 1u);
    EXPECT_TRUE(InternetSettingSlots[3].isEmpty());
    EXPECT_TRUE(ItemColumnNames.isEmpty());
    EXPECT_EQ(SecuritySettings.size(), 1u);

    EXPECT_EQ(RPSGPOs.size(), 1u);
    EXPECT_FALSE(RPSSelectionValid || AnalysisActive);
    EXPECT_TRUE(SubsetCaption.isEmpty());
    EXPECT_EQ(DataSetADMXSource[1], 0);
    EXPECT_EQ(CurrentGPOIndex, 0);
    // Needs the window deleted, not just hidden or closed, because a QPointer is cleared by the
    // object's destruction.
    EXPECT_TRUE(window.isNull()) << "the main window was left open";
    EXPECT_TRUE(MainVarnekFrm.isNull());

    // Another start value that is not empty: the reset must put the name of the opener back, not
    // blank it.
    EXPECT_EQ(DesktopOpener, "xdg-open");
}

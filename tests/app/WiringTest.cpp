// The program's wiring as main() installs it, and what an entry nobody
// installed does when it is called.
#include "app/Wiring.h"

#include "TestWorld.h"
#include "acquisition/Archive.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ReaderHooks.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Wiring.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Entries of subsystems that are not built yet. The change that builds one
// installs its entries in app/Wiring.cpp and takes them off this list.
const QStringList kNotBuilt = {
    // The multilingual ADML inspector behind the ADML editor's Debug button.
    "ADMLEditorCalls.ShowADMLInspector",
};

QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

TEST(ProgramWiring, EveryEntryIsInstalledButThoseOfSubsystemsNotBuiltYet) {
    // Every listed entry exists: a name that no entry has is a stale line.
    const QStringList before = MissingEntries();
    for (const QString& name : kNotBuilt) EXPECT_TRUE(before.contains(name)) << name.toStdString();
    EXPECT_EQ(before.size(), QSet<QString>(before.begin(), before.end()).size()) << "two entries share a name";

    InstallProgramWiring();
    EXPECT_EQ(Sorted(MissingEntries()), Sorted(kNotBuilt));
}

TEST(ProgramWiring, TheResetLeavesNothingInstalledOrRegistered) {
    InstallProgramWiring();
    VarnekFrm viewer;
    Viewer.Register(&viewer);
    ResetPlatformState();
    for (const WiringEntry* e : WiringEntries()) EXPECT_FALSE(e->Installed()) << e->Name().toStdString();
    EXPECT_EQ(Viewer.Current(), nullptr);
}

TEST(ProgramWiring, AnEntryNobodyInstalledSaysInTheTraceWhatIsMissing) {
    DebugLogFile = "C:\\trace.log";
    StartupCalls.ResetTemplateModel();
    EXPECT_FALSE(StartupCalls.AdmxDirectoryCatalogueLoaded());
    EXPECT_EQ(MainScreens[2].Window(true), nullptr);
    // Optional entries have a meaning when empty: nothing is missing.
    MainScreens[3].Prepare();
    // An installed entry is called, untraced.
    int called = 0;
    StartupCalls.ShowTaskWizard = [&] { ++called; };
    StartupCalls.ShowTaskWizard();
    EXPECT_EQ(called, 1);

    QStringList lines;
    for (const QString& line : SplitTextLines(DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile)))))
        if (!line.isEmpty()) lines << line.mid(19);  // after "dd MMM yy HH:mm:ss "
    EXPECT_EQ(lines, (QStringList{
                         "Not installed: StartupCalls.ResetTemplateModel (the template model is not built yet)",
                         "Not installed: StartupCalls.AdmxDirectoryCatalogueLoaded (the ADMX catalogue is not built "
                         "yet)",
                         "Not installed: MainScreens[2].Window (the link diagram is not built yet)",
                     }));
    DebugLogFile.clear();
}

}  // namespace

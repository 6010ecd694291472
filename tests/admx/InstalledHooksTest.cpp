// What the program's wiring gives the other subsystems of the catalogue:
// set-up's restart rule, the viewer's reset of the scans and Save As's
// list of files with their cultures.
#include "AdmxTestSupport.h"
#include "acquisition/Archive.h"
#include "admx/ADMXCatalogue.h"
#include "app/Wiring.h"
#include "startup/SetUp.h"
#include "startup/StartupHooks.h"

#include <QLineEdit>
#include <QPushButton>

using namespace admxtest;

namespace {

void PlaceCatalogueFixtures() {
    for (const char* f : {"alpha.admx", "de-DE/alpha.adml", "base.admx", "en-US/base.adml"}) {
        QString win = QString::fromLatin1(f).replace('/', '\\');
        Place(Folder + "\\" + win, FixtureBytes("catalogue/" + QString::fromLatin1(f)));
    }
}

TEST(ADMXWiring, AScanOfTheADMXFolderMakesSetUpAskForARestart) {
    FreshModel();
    InstallADMXWiring();
    ADMXDirectory = Folder;
    DefaultLanguage = "en-US";
    PlaceCatalogueFixtures();
    EXPECT_FALSE(StartupCalls.AdmxDirectoryCatalogueLoaded());
    LoadADMXCatalogue(nullptr, 2);
    EXPECT_TRUE(StartupCalls.AdmxDirectoryCatalogueLoaded());

    auto screen = std::make_unique<::SetUp>();
    screen->show();
    screen->ADMXDirText->setText("D:\\Elsewhere");
    testworld::Ui().AnswerMsgBox(vbOK, "You must restart the program for the changed ADMX directory to take effect");
    screen->Command1->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ADMXDirectory, Folder);

    // The viewer's SetADMSourceDir clears the scans: the next load scans again.
    StartupCalls.ClearCatalogueLoaded();
    EXPECT_FALSE(StartupCalls.AdmxDirectoryCatalogueLoaded());
    LoadADMXCatalogue(nullptr, 2);
    EXPECT_EQ(TemplateFiles.size(), 5u);
}

TEST(ADMXWiring, SaveAsListsEachCataloguedFileWithItsOwnCulture) {
    FreshModel();
    InstallADMXWiring();
    ADMXDirectory = Folder + "\\";
    PlaceCatalogueFixtures();
    const std::vector<AdmxCatalogueEntry> entries = ArchiveCalls.LoadADMXCatalogue(Folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "alpha");
    EXPECT_EQ(entries[0].FallbackCulture, "de-DE");
    EXPECT_EQ(entries[1].Name, "base");
    EXPECT_EQ(entries[1].FallbackCulture, "");
    EXPECT_FALSE(ArchiveCatalogueLoad);
}

// Save As over a store whose file uses a namespace no file provides: no box
// (the catalogue's own load would show "Missing ADMX file."), and the entry
// names what it lacks.
TEST(ADMXWiring, SaveAsNamesTheNamespacesAFileLacksWithoutABox) {
    FreshModel();
    InstallADMXWiring();
    ADMXDirectory = Folder + "\\";
    for (const char* f : {"alpha.admx", "de-DE/alpha.adml"})
        Place(Folder + "\\" + QString::fromLatin1(f).replace('/', '\\'),
              FixtureBytes("catalogue/" + QString::fromLatin1(f)));
    const std::vector<AdmxCatalogueEntry> entries = ArchiveCalls.LoadADMXCatalogue(Folder);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "alpha");
    EXPECT_EQ(entries[0].MissingNamespaces, QStringList{"Test.Policies.Base"});
    EXPECT_FALSE(ArchiveCatalogueLoad);
}

}  // namespace

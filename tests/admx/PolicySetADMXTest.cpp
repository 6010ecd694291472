// The ADMX half of a policy set's template load, with the real catalogue,
// loader and branch builder: the data set's stored PolicyDefinitions folder
// is catalogued, every file read, and the files holding the set's settings
// shown with their states.
#include "AdmxTestSupport.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "admx/ADMXCatalogue.h"
#include "app/Wiring.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "templatemodel/TreeImages.h"

#include <QDialog>
#include <QTreeWidget>

using namespace admxtest;

namespace {

// Builds a stored data set with two template pairs and one active setting, runs the policy set's
// load on it, and checks the progress labels, the loaded files and the resulting tree.
// RecordingStatus stands in for the display: it keeps each label in order and counts the hourglass
// up and down, so a balanced load ends at 0. The model's globals, the active setting and the
// scripted dialog answers must all be in place before the load is called.
struct RecordingStatus : ADMLoadStatus {
    QStringList labels;
    int hourglass = 0;
    void ShowLoadLabel(const QString& text) override { labels << text; }
    void SetHourglass(bool on) override { hourglass += on ? 1 : -1; }
};

TEST(PolicySetADMX, AStoredDataSetsPolicyDefinitionsAreCataloguedLoadedAndShownWithStates) {
    FreshModel();
    InstallADMXWiring();
    // The setting below copies AdminTemplateExt, so the extension table has to be filled before
    // that.
    if (AdminTemplateExt == 0) AddExtensionNames();
    RecordingStatus status;
    LoadingADMDataStatus.Register(&status);
    const QString archive = "C:\\Saved\\Corp";
    for (const char* f : {"base.admx", "en-US/base.adml", "dep.admx", "en-US/dep.adml"}) {
        QString win = QString::fromLatin1(f).replace('/', '\\');
        // The folder is placed as "Policydefinitions" but reported below as "policydefinitions",
        // so the load finds it whatever its case.
        Place(archive + "\\Policydefinitions\\" + win, FixtureBytes("catalogue/" + QString::fromLatin1(f)));
    }
    GPOs.assign(2, GPOEntry{});
    GPOs[1].name = "First";
    FirstGPO = {0, 1};
    NumGPO = {1, 0};
    DataSetDescription = {archive, QString()};
    DataSetADMXSource = {0, 0};
    ActiveSetting a;
    a.Setting.KeyPath = "Software\\Policies\\Dep";
    a.Setting.Name = "User";
    a.Setting.Value = "1";
    a.Setting.ExtInt = AdminTemplateExt;
    a.Setting.UserMach = 1;
    // Matches EditorGPOIndex and the entry GPOs[1], so the setting belongs to the set being
    // loaded.
    a.PolicySet = 1;
    ActiveSettings.push_back(a);
    // The setting was appended directly, so an index built earlier must not count as current.
    ActiveIndexBuilt = false;
    EditorGPOIndex = 1;
    ADMLoadFolder = archive + "\\Adm";
    Place(ADMLoadFolder + "\\keep.txt", "");
    ADMLoadCaption = "Adm Templates for 'First'";
    QwordMultiLineSupport = true;

    QTreeWidget widget;
    TemplateTreeWidget host(&widget);
    host.viewViaADM = true;
    ResetTemplateTree(host);
    testworld::Ui().SetLenientMsgBoxes(true);  // the unresolved supportedOn of DepUser2
    // Both dialogs are modal and open during the load, so their answers are queued beforehand;
    // each just closes its window.
    testworld::Ui().AnswerModal([](QDialog* d) { return d->close(), 1; }, "ADMXLoadError");
    testworld::Ui().AnswerModal([](QDialog* d) { return d->close(), 1; }, "ADMXResolveErrors");
    LoadADMSforPolicy(host);
    RefreshSubtreeImages(host, host.FindNode("M"));
    RefreshSubtreeImages(host, host.FindNode("U"));
    // The status object is local to this test, so it is withdrawn before the first ASSERT, which
    // could leave the function early.
    LoadingADMDataStatus.Withdraw(&status);

    EXPECT_TRUE(CatalogueLoaded[0]);
    EXPECT_EQ(host.Caption, ADMLoadCaption);
    // Both ADML files are processed before either ADMX file, with base ahead of dep in each round.
    EXPECT_EQ(status.labels, QStringList({"Processing ADML file base", "Processing ADML file dep",
                                          "Processing ADMX file base", "Processing ADMX file dep"}));
    EXPECT_EQ(status.hourglass, 0);
    // Three entries are the unused slot 0, base as 1 and dep as 2.
    ASSERT_EQ(TemplateFiles.size(), 3u);
    EXPECT_EQ(TemplateFiles[2].Folder, archive + "\\policydefinitions");
    EXPECT_EQ(GetPolicySetState(2, 1), 1);  // dep's DepUser
    // Only the file with a setting and the file whose category it needs are shown.
    EXPECT_EQ(DumpTree(host, host.FindNode("UX-P1")),
              "UX-P1 ADMX Files 11\n"
              "  UF-A1-P1 base.admx 18\n"
              "    UC1-A1-P1 Base Root 14\n"
              "      UC2-A1-P1 Zeta Shared 14\n"
              "  UF-A2-P1 dep.admx 8\n"
              "    UC1-A2-P1 Base Root 6\n"
              "      UC2-A2-P1 Zeta Shared 6\n"
              "      UC3-A2-P1 Dep Category 3\n");
}

}  // namespace

// The template Debian's samba package ships, read as the loader reads it.
#include "AdmxTestSupport.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "templatemodel/TreeImages.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

using namespace admxtest;

namespace {

QByteArray InstalledSambaTemplateTest(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString() << " (scripts/deps installs samba)";
    return f.readAll();
}

TEST(SambaTemplate, ReadsWholeAndItsReferencesFailWithoutTheWindowsFile) {
    FreshModel();
    const qint32 file = ReadPair("samba", InstalledSambaTemplateTest("/usr/share/samba/admx/samba.admx"),
                                 InstalledSambaTemplateTest("/usr/share/samba/admx/en-US/samba.adml"));
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    EXPECT_EQ(Categories.size() - 1, 6u);
    EXPECT_EQ(PolicyCount, 360);
    EXPECT_EQ(f.LastString - f.FirstString + 1, 726);
    EXPECT_EQ(Presentations.size() - 1, 360u);
    int both = 0, withParts = 0, dwordBoxes = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        both += PolicyClasses.value(p) == "Both";
        withParts += PolicyArray[size_t(p)].NumParts > 0;
    }
    for (size_t c = 1; c < CheckBoxParts.size(); ++c) {
        const ActionEntry& a = ActionList[size_t(CheckBoxParts[c].FirstAction)];
        dwordBoxes +=
            a.ValueType == std::array<short, 2>{TypeNumeric, TypeNumeric} && a.Value[0] == "1" && a.Value[1] == "0";
    }
    EXPECT_EQ(both, 4);
    EXPECT_EQ(withParts, 360);
    EXPECT_EQ(CheckBoxParts.size() - 1, 103u);
    EXPECT_EQ(dwordBoxes, 103);
    EXPECT_EQ(ResolveRows(), QStringList());
    // Its lists carry valueName, as Windows' own files do: kept, and no row.
    EXPECT_EQ(ErrorRows(), QStringList());
    int keptValueNames = 0;
    for (const auto& [key, part] : KeptParts)
        for (const KeptAttribute& a : part.AdmxExtra) keptValueNames += a.first == "valueName";
    EXPECT_EQ(keptValueNames, 5);

    // The catalogue finds no file for the windows namespace: every reference
    // fails, each a row, and one box tells how many.
    TemplateFiles[size_t(file)].Target = {file, "fullarmor", "FullArmor.Policies.98BB16AF_01EE_4D17_870D_A3311A44D6C2"};
    TemplateFiles[size_t(file)].Using = {{}, {0, "windows", "Microsoft.Policies.Windows"}};
    testworld::Ui().AnswerMsgBox(vbOK, "360 supportedOn references");
    EXPECT_EQ(ResolvePolicySupportedOnRefs(1), 360);
    EXPECT_EQ(ADMXResolveErrorRows.size(), 360u);
    EXPECT_EQ(ResolveRows().front(), PolicyArray[1].SupportedOnRef + " | samba | Did not find reference to '" +
                                         PolicyArray[1].SupportedOnRef + "' named by policy '" + PolicyArray[1].Name +
                                         "'");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

}  // namespace

namespace {

// The pair loads end to end from a folder that also holds a small Windows
// base template for its windows: references.
TEST(SambaTemplate, LoadsFromAPolicyDefinitionsFolderWithAWindowsBase) {
    FreshModel();
    InstallADMXWiring();
    ADMXDirectory = Folder;
    QwordMultiLineSupport = true;
    Place(Folder + "\\samba.admx", InstalledSambaTemplateTest("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", InstalledSambaTemplateTest("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    QTreeWidget widget;
    TemplateTreeWidget tree(&widget);
    ResetTemplateTree(tree);
    LoadADMXCatalogue(&tree, 2);
    ASSERT_EQ(TemplateFiles.size(), 3u);
    EXPECT_EQ(TemplateFiles[1].Using[1].FileIndex, 2);
    ASSERT_TRUE(MarkADMXFileNeeded(1, true));

    ScriptedUi& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "353 supportedOn references could not be resolved");
    // No load-error window: the file's only odd attributes are those Windows' own files carry.
    int resolveRows = 0;
    ui.AnswerModal(
        [&](QDialog* d) {
            resolveRows = d->findChild<QTreeWidget*>("ListView1")->topLevelItemCount();
            d->findChild<QPushButton*>("Command1")->click();
            return 1;
        },
        "ADMXResolveErrors");
    LoadMarkedADMXFiles(tree, QString(), false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(PolicyCount, 364);
    EXPECT_EQ(resolveRows, 353);
    qint32 vista = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) vista += GetSupportedOnText(p) == "At least Windows Vista";
    EXPECT_EQ(vista, 11);  // 7 references, 4 of them on policies of both classes
    const TreeNodeId machine = tree.FindNode("MF-A1"), user = tree.FindNode("UF-A1");
    ASSERT_NE(machine, 0);
    ASSERT_NE(user, 0);
    EXPECT_EQ(tree.NodeKey(tree.Parent(machine)), "MX");
    EXPECT_EQ(tree.NodeText(tree.Parent(user)), "ADMX Entries");
    EXPECT_EQ(tree.NodeImage(machine), ImageFileHolding);
    // windows.admx, chosen with samba, has a branch of its own, without categories.
    ASSERT_NE(tree.FindNode("MF-A2"), 0);
    EXPECT_EQ(tree.FirstChild(tree.FindNode("MF-A2")), 0);
}

}  // namespace

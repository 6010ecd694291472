// The test domain's central store of templates
// (SYSVOL\<dns>\Policies\PolicyDefinitions, which its fill script gives
// samba's pair), catalogued and loaded through the domain's SYSVOL share.
#include "AdmxTestSupport.h"
#include "TestDomain.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

using namespace admxtest;

namespace {

TEST(LiveCentralStore, SambasPairIsCataloguedAndLoadedFromTheDomainsSysvol) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    FreshModel();
    InstallADMXWiring();
    const QString dns = testdomain::DnsDomain();
    // The default ADMX folder of a computer in the domain.
    ADMXDirectory = "\\\\" + dns + "\\sysvol\\" + dns + "\\policies\\policydefinitions";
    DefaultLanguage = "en-US";
    QwordMultiLineSupport = true;
    QTreeWidget widget;
    TemplateTreeWidget tree(&widget);
    ResetTemplateTree(tree);
    ScriptedUi& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "namespace of 'Microsoft.Policies.Windows'");
    LoadADMXCatalogue(&tree, 2);
    ASSERT_EQ(TemplateFiles.size(), 2u);
    EXPECT_EQ(TemplateFiles[1].Name, "samba");
    EXPECT_EQ(TemplateFiles[1].Target.Prefix, "fullarmor");
    EXPECT_FALSE(MarkADMXFileNeeded(1, true));  // its windows namespace has no file; the mark stays
    EXPECT_EQ(TemplateFiles[1].LoadMark, 1);

    ui.SetLenientMsgBoxes(true);
    // valueName on its lists is kept without a row, as Windows' own files carry it.
    ui.AnswerModal([](QDialog* d) { return d->close(), 1; }, "ADMXResolveErrors");
    LoadMarkedADMXFiles(tree, QString(), false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(TemplateFiles[1].ReadFailed);
    EXPECT_EQ(PolicyCount, 364);
    EXPECT_TRUE(ui.MsgBoxTexts().join('|').contains("supportedOn references could not be resolved"));
    EXPECT_NE(tree.FindNode("MF-A1"), 0);
    EXPECT_EQ(tree.NodeText(tree.FindNode("UF-A1")), "samba.admx");
}

}  // namespace

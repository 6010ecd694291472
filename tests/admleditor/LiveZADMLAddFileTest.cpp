// Add Language and Add ADML Files on the test domain's central store
// (SYSVOL\<dns>\Policies\PolicyDefinitions, holding samba's pair): a new
// language folder, samba's ADML file copied into it, both read by the
// editor's next load; what the test made is removed again.
#include "../admx/AdmxTestSupport.h"
#include "TestDomain.h"
#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLAddFile.h"
#include "admleditor/ZADMLAddLang.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

using namespace admxtest;

namespace {

QTreeWidgetItem* FindRow(QTreeWidget* list, const QString& language, const QString& file = QString()) {
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* i = list->topLevelItem(r);
        if (i->text(0) == language && (file.isEmpty() || i->text(1) == file)) return i;
    }
    return nullptr;
}

// Removes the language folder the test made, however the test ends.
struct MadeFolderLiveZADMLAddFileTest {
    QString linuxPath;
    ~MadeFolderLiveZADMLAddFileTest() {
        if (!linuxPath.isEmpty()) QDir(linuxPath).removeRecursively();
    }
};

TEST(LiveADMLCentralStore, ANewLanguageGetsItsFolderAndSambasFileInTheDomainsStore) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    FreshModel();
    InstallADMXWiring();
    LoadCultureNames();
    const QString dns = testdomain::DnsDomain();
    ADMXDirectory = "\\\\" + dns + "\\sysvol\\" + dns + "\\policies\\policydefinitions";
    DefaultLanguage = "en-US";
    QwordMultiLineSupport = true;
    QTreeWidget widget;
    TemplateTreeWidget tree(&widget);
    ResetTemplateTree(tree);
    ScriptedUi& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    // Samba's lists carry valueName, as Windows' own files do: no load-error window.
    ui.AnswerModal([](QDialog* d) { return d->close(), 1; }, "ADMXResolveErrors");
    LoadADMXCatalogue(&tree, 2);
    ASSERT_EQ(TemplateFiles.size(), 2u);
    MarkADMXFileNeeded(1, true);
    LoadMarkedADMXFiles(tree, QString(), false);
    ASSERT_FALSE(TemplateFiles[1].ReadFailed);
    LoadADMLLanguages(tree);
    ui.SetLenientMsgBoxes(false);
    ui.Clear();

    const QString culture = "lt-LT";
    const QString folder = ADMXDirectory + "\\" + culture;
    ASSERT_FALSE(QFileInfo(ToLinuxPath(folder)).exists()) << "left by an earlier run";
    MadeFolderLiveZADMLAddFileTest made{};
    bool changed = false;
    {
        ZADMLAddLang add(changed);
        QTreeWidgetItem* row = FindRow(add.ListView1, culture);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1), "");
        EXPECT_EQ(FindRow(add.ListView1, "en-US")->text(1), ZADMLAddLang::CreatedText);
        row->setSelected(true);
        add.Command1->click();
        made.linuxPath = ToLinuxPath(folder);
        EXPECT_EQ(row->text(1), ZADMLAddLang::CreatedText);
    }
    EXPECT_TRUE(changed);
    ASSERT_TRUE(QFileInfo(made.linuxPath).isDir());

    LoadADMLLanguages(tree);
    const qint32 lt = LanguageNumber(culture);
    ASSERT_NE(lt, 0);
    EXPECT_FALSE(ADMLPairTakesPart(lt, 1));
    changed = false;
    {
        ZADMLAddFile add(changed);
        QTreeWidgetItem* row = FindRow(add.ListView1, LanguageList[lt], "samba");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(2), "");
        row->setSelected(true);
        add.Command1->click();
        EXPECT_EQ(row->text(2), ZADMLAddFile::ExistsText);
    }
    EXPECT_TRUE(ui.Prompts().empty()) << ui.MsgBoxTexts().join("//").toStdString();
    EXPECT_TRUE(changed);
    EXPECT_EQ(testworld::ReadFile(made.linuxPath + "/samba.adml"),
              testworld::ReadFile(ToLinuxPath(ADMXDirectory + "\\" + OwnCultureOf(1) + "\\samba.adml")));

    // The next load reads the copy as the new language's file.
    ui.SetLenientMsgBoxes(true);
    LoadADMLLanguages(tree);
    EXPECT_TRUE(ADMLPairTakesPart(LanguageNumber(culture), 1));
}

}  // namespace

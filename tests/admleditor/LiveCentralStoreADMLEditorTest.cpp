// The ADML editor window on the test domain's central store
// (SYSVOL\<dns>\Policies\PolicyDefinitions, holding samba's pair) with a
// German samba file placed there by the test: the load, a German category
// renamed and saved back into the store; what the test made is removed again.
#include "../admx/AdmxTestSupport.h"
#include "TestDomain.h"
#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace admxtest;

namespace {

// Removes the folder at the end of the scope, also when a failed ASSERT returns early, so the
// domain's store is not left changed. The empty check matters: a QDir made from an empty path is
// the current directory, which would then be deleted. Don't copy an object of this type, or the
// first copy destroyed takes the folder away.
struct MadeFolder {
    QString linuxPath;
    ~MadeFolder() {
        if (!linuxPath.isEmpty()) QDir(linuxPath).removeRecursively();
    }
};

TEST(LiveCentralStoreADMLEditor, AGermanFileInTheDomainsStoreIsShownRenamedAndSaved) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    FreshModel();
    InstallProgramWiring();
    ADMXReports.ShowLoadErrors = [] {};
    ADMXReports.ShowResolveErrors = [] {};
    ADMXReports.ShowPlusError = [] {};
    const QString dns = testdomain::DnsDomain();
    ADMXDirectory = "\\\\" + dns + "\\sysvol\\" + dns + "\\policies\\policydefinitions";
    DefaultLanguage = "en-US";
    QwordMultiLineSupport = true;
    ADMXEditing = true;

    const QString folder = ADMXDirectory + "\\de-DE";
    // Must come before MadeFolder is set up, whose destructor would otherwise delete a folder this
    // run did not create.
    ASSERT_FALSE(QFileInfo(ToLinuxPath(folder)).exists()) << "left by an earlier run";
    MadeFolder made{ToLinuxPath(folder)};
    const QByteArray own = testworld::ReadFile(ToLinuxPath(ADMXDirectory + "\\en-US\\samba.adml"));
    ASSERT_FALSE(own.isEmpty());
    QByteArray german = own;
    // The only difference from the English file. If the text were not found, nothing would be
    // replaced and the category search further down would end at 0.
    german.replace(">Samba</string>", ">Samba (Deutsch)</string>");
    QDir().mkpath(made.linuxPath);
    {
        // The inner scope closes the file, and so flushes it, before the load reads it.
        QFile f(made.linuxPath + "/samba.adml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(german);
    }

    // Declared before the tree and the window that use it, so it is destroyed after them.
    QTreeWidget widget;
    TemplateTreeWidget tree(&widget);
    ResetTemplateTree(tree);
    ScriptedUi& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    LoadADMXCatalogue(&tree, 2);
    // Slot 0 is not a file, so a size of 2 means one template, number 1, which is then marked and
    // loaded.
    ASSERT_EQ(TemplateFiles.size(), 2u);
    MarkADMXFileNeeded(1, true);
    LoadMarkedADMXFiles(tree, QString(), false);
    ASSERT_FALSE(TemplateFiles[1].ReadFailed);
    // Boxes are let through while the templates load. From here they are not, and the cleared log
    // makes the check below speak for the editor's load alone.
    ui.SetLenientMsgBoxes(false);
    ui.Clear();

    ZADMLScreen w(tree);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowTitle() == "ADML Entries"; }, 30000));
    EXPECT_TRUE(ui.MsgBoxTexts().isEmpty()) << ui.MsgBoxTexts().join("//").toStdString();
    const qint32 de = LanguageNumber("de-DE");
    ASSERT_NE(de, 0);
    ASSERT_TRUE(ADMLPairTakesPart(de, 1));
    EXPECT_FALSE(AnyADMLChanges());

    qint32 cat = 0;
    for (size_t c = 1; c < Categories.size(); ++c)
        if (Categories[c].OwnerFile == 1 && FetchString(Categories[c].DisplayName, de) == "Samba (Deutsch)")
            cat = qint32(c);
    // The search starts at 1, so 0 can stand for not found.
    ASSERT_NE(cat, 0);
    w.TreeHost().Item(w.TreeHost().FindNode(QStringLiteral("ML%1").arg(de)))->setExpanded(true);
    // Node keys are built from numbers: with language 1 and category 3 they are ML1 and MC1-1-3.
    const TreeNodeId node = w.TreeHost().FindNode(QStringLiteral("MC%1-1-%2").arg(de).arg(cat));
    ASSERT_NE(node, 0);
    w.tree->setCurrentItem(w.TreeHost().Item(node));
    w.CatName->setFocus();
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "Samba-Einstellungen");
    ASSERT_TRUE(AnyADMLChanges());
    // Queued before the trigger, which does not return while the modal dialog is open.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* save = qobject_cast<ZSaveADMLFiles*>(d);
            if (!save) return -1;
            save->show();
            save->OkCmd->click();
            return save->result();
        },
        "ZSaveADMLFiles");
    w.SaveIt->trigger();
    EXPECT_TRUE(ui.AllAnswered()) << ui.MsgBoxTexts().join("//").toStdString();
    EXPECT_FALSE(AnyADMLChanges());
    EXPECT_TRUE(testworld::ReadFile(made.linuxPath + "/samba.adml").contains(">Samba-Einstellungen</string>"));
    // The German save must leave the English file in the store byte for byte as it was.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(ADMXDirectory + "\\en-US\\samba.adml")), own);
    w.close();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace

// The template editor window's Manage ADML (save all, then detach and read
// again, also when the Clear is cancelled), the refresh after a policy edit,
// and the repaint and pruning of branches.
#include "ZMainScreenTestSupport.h"

#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "editor/EditorHooks.h"
#include "editor/ZADMXfileForm.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TreeImages.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace editortest;

namespace {

class ZMainScreenEditTest : public EditorTest {
protected:
    // The hook is set after the base SetUp and captures this fixture, so it may be called only
    // while the test object lives. Writing to changed is how the caller learns that a reading
    // again is due.
    void SetUp() override {
        EditorTest::SetUp();
        EditorCalls.ShowADMLEditor = [this](TemplateTreeHost&, bool& changed) {
            ++admlEditorShown;
            changed = admlSavesOwnLanguage;
        };
    }
    // dep and alpha chosen in the window, with base (which both use) shown
    // beside them: a file is saved only while every file using it is loaded.
    ZMainScreen& WithDepAndBase() {
        // The order matters: the catalogue must be on disk before it is loaded, and the rows must
        // exist before FileRow can find them to be marked. Clearing the scripted UI at the end
        // drops what the setup left behind, so a test can count its own prompts, and strict
        // message boxes are switched back on.
        PlaceCatalogue();
        ZMainScreen& w = Window();
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        EXPECT_TRUE(MarkADMXFileNeeded(FileRow("dep"), true));
        EXPECT_TRUE(MarkADMXFileNeeded(FileRow("alpha"), true));
        CloseLoadReports();
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        return w;
    }
    // Walks the whole tree instead of asking FindNode, which gives one node and so could not show
    // a duplicate: 0 means the branch is gone, 2 that an old one outlived a reading again.
    static int NodesKeyed(const ZMainScreen& w, const QString& key) {
        int n = 0;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
            if (w.TreeHost->NodeKey(w.TreeHost->IdOf(*it)) == key) ++n;
        return n;
    }
    // Still 0 after the command means Manage ADML stopped before it reached the editor.
    int admlEditorShown = 0;
    // Handed back by the hook as its changed result; true stands for a save in the program's own
    // language.
    bool admlSavesOwnLanguage = false;
};

TEST_F(ZMainScreenEditTest, ManageADMLSavesBothChangedFilesOneUsingTheOtherAndReadsThemAgain) {
    ZMainScreen& w = WithDepAndBase();
    const qint32 base = FileRow("base"), dep = FileRow("dep");
    // Both ends of the dependency are changed, as dep uses base, and the single Yes below has to
    // cover both files.
    TemplateFiles[size_t(base)].Changed = true;
    TemplateFiles[size_t(dep)].Changed = true;
    testworld::Ui().AnswerMsgBox(vbYes, "There are some changes to ADMX files outstanding.");
    CloseLoadReports();
    w.ManAdml->trigger();
    EXPECT_EQ(admlEditorShown, 1);
    // Marks of 2 show both files loaded and chosen again after the detach. The counts of 1 catch a
    // branch that was lost as well as one that was added twice.
    for (qint32 f : {base, dep}) {
        EXPECT_FALSE(TemplateFiles[size_t(f)].Changed);
        EXPECT_EQ(TemplateFiles[size_t(f)].LoadMark, 2);
        EXPECT_EQ(TemplateFiles[size_t(f)].ExplicitMark, 2);
        EXPECT_EQ(NodesKeyed(w, "MF-A" + QString::number(f)), 1);
        EXPECT_EQ(NodesKeyed(w, "UF-A" + QString::number(f)), 1);
    }
    EXPECT_TRUE(Disk(Store + "\\dep.admx").contains("Test.Policies.Dep"));
}

TEST_F(ZMainScreenEditTest, AFailingSaveStopsManageADMLWithNothingDetached) {
    ZMainScreen& w = WithDepAndBase();
    const qint32 base = FileRow("base"), dep = FileRow("dep");
    TemplateFiles[size_t(base)].Changed = true;
    TemplateFiles[size_t(dep)].Changed = true;
    // A folder stands where dep's ADML file goes: base saves, dep fails.
    QFile::remove(ToLinuxPath(Store + "\\en-US\\dep.adml"));
    // The ADML file is removed first because mkpath cannot make a folder where a file of that name
    // stands. The inner folder x keeps dep.adml from being an empty folder.
    QDir().mkpath(ToLinuxPath(Store + "\\en-US\\dep.adml\\x"));
    // Taken after the loading and before the command, so the comparison below shows any node that
    // was detached or rebuilt.
    const QStringList tree = Tree(w);
    testworld::Ui().AnswerMsgBox(vbYes, "There are some changes to ADMX files outstanding.");
    testworld::Ui().SetLenientMsgBoxes(true);  // the writer's own message
    w.ManAdml->trigger();
    EXPECT_EQ(admlEditorShown, 0);
    // The Changed flags fall file by file: base was written before dep failed and stays saved,
    // while dep keeps its flag and can be saved later.
    EXPECT_FALSE(TemplateFiles[size_t(base)].Changed);
    EXPECT_TRUE(TemplateFiles[size_t(dep)].Changed);
    for (qint32 f : {base, dep}) EXPECT_EQ(TemplateFiles[size_t(f)].LoadMark, 2);
    EXPECT_EQ(Tree(w), tree);
    // Both files still own their records.
    bool baseOwns = false;
    // One category with base as its owner is enough.
    for (size_t c = 1; c < Categories.size(); ++c) baseOwns = baseOwns || Categories[c].OwnerFile == base;
    EXPECT_TRUE(baseOwns);
}

TEST_F(ZMainScreenEditTest, ACancelledClearReadsOnlyTheSavedFilesAgainWithoutDuplicateBranches) {
    ZMainScreen& w = WithDepAndBase();
    const qint32 base = FileRow("base"), dep = FileRow("dep");
    // An .adm file with changes keeps the Clear's save prompt up.
    const QString adm = OpenAdm(w, "a.adm",
                                ToCodePage(QStringLiteral("CLASS MACHINE\r\nCATEGORY Apps\r\nPOLICY P\r\nKEYNAME "
                                                          "K\r\nVALUENAME V\r\nEND POLICY\r\nEND CATEGORY\r\n")));
    TemplateFiles[size_t(FileRow(adm))].Changed = true;
    TemplateFiles[size_t(dep)].Changed = true;
    // Two questions are scripted in the order they come: Yes saves dep, then Cancel stops the
    // Clear because the .adm file is still changed. The editor is shown all the same.
    testworld::Ui().AnswerMsgBox(vbYes, "There are some changes to ADMX files outstanding.");
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    CloseLoadReports();
    w.ManAdml_Click();
    EXPECT_EQ(admlEditorShown, 1);
    // base had no changes of its own but is checked too, since dep uses it.
    for (qint32 f : {base, dep}) {
        EXPECT_EQ(NodesKeyed(w, "MF-A" + QString::number(f)), 1) << f;
        EXPECT_EQ(NodesKeyed(w, "UF-A" + QString::number(f)), 1) << f;
    }
    EXPECT_EQ(NodesKeyed(w, "MF-A" + QString::number(FileRow(adm))), 1);
    // The cancelled Clear neither saved nor dropped the .adm file, so its flag must still be up.
    EXPECT_TRUE(TemplateFiles[size_t(FileRow(adm))].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
    EXPECT_EQ(TemplateFiles[size_t(dep)].LoadMark, 2);
    // Each key leads to its only node, and the category nodes below dep's
    // file are of records dep owns now.
    const TreeNodeId depNode = w.TreeHost->FindNode("UF-A" + QString::number(dep));
    for (TreeNodeId c = w.TreeHost->FirstChild(depNode); c; c = w.TreeHost->NextSibling(c)) {
        // The category index is read back out of the node key; a key such as UC2-A1 gives 2. An
        // owner of 0 would mean the node still points at a record its file has given up.
        const qint32 category = GetNodeCategoryIndex(w.TreeHost->NodeKey(c));
        EXPECT_NE(Categories[size_t(category)].OwnerFile, 0) << w.TreeHost->NodeKey(c).toStdString();
    }
}

TEST_F(ZMainScreenEditTest, WithoutChangesManageADMLOpensTheEditorAndReadsAgainOnlyAfterAnOwnLanguageSave) {
    ZMainScreen& w = WithDepAndBase();
    const QStringList tree = Tree(w);
    // The count tells whether files were read again: it stays equal when nothing was read and
    // grows when records are added.
    const size_t categories = Categories.size();
    w.ManAdml_Click();
    EXPECT_EQ(admlEditorShown, 1);
    EXPECT_EQ(Tree(w), tree);
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // Same window, still no changed files: the editor's answer alone now brings the reading again.
    // The load reports are scripted just for this second click, as the first one loads nothing.
    admlSavesOwnLanguage = true;
    CloseLoadReports();
    w.ManAdml_Click();
    EXPECT_EQ(admlEditorShown, 2);
    EXPECT_TRUE(w.DefaultLanguageChanged);
    // Reading again appends new category records instead of reusing the old ones, so the count
    // grows while the tree still has a single node for dep.
    EXPECT_GT(Categories.size(), categories);
    const qint32 dep = FileRow("dep");
    EXPECT_EQ(NodesKeyed(w, "MF-A" + QString::number(dep)), 1);
}

TEST_F(ZMainScreenEditTest, RefusingTheSaveQuestionLeavesEveryFileAsItWas) {
    ZMainScreen& w = WithDepAndBase();
    TemplateFiles[size_t(FileRow("dep"))].Changed = true;
    // The bytes are kept so that a rewrite with different content shows up as well as a missing
    // file.
    const QByteArray before = Disk(Store + "\\dep.admx");
    testworld::Ui().AnswerMsgBox(vbNo, "Confirm it is OK to save them?");
    w.ManAdml_Click();
    EXPECT_EQ(admlEditorShown, 0);
    EXPECT_TRUE(TemplateFiles[size_t(FileRow("dep"))].Changed);
    EXPECT_EQ(Disk(Store + "\\dep.admx"), before);
}

TEST_F(ZMainScreenEditTest, FinishOffEditMarksTheFileAndShowsTheSameRowAgain) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(
        w, "a.adm",
        ToCodePage(QStringLiteral("CLASS MACHINE\r\nCATEGORY Apps\r\nKEYNAME K\r\nPOLICY P1\r\nVALUENAME A\r\nEND "
                                  "POLICY\r\nPOLICY P2\r\nVALUENAME B\r\nEND POLICY\r\nEND CATEGORY\r\n")));
    const qint32 f = FileRow(path);
    Click(w, "MC1-A" + QString::number(f));
    // Choosing P2, the second row, must not mark the file; the flag checked next may rise only
    // through FinishOffEdit.
    w.PolView_ItemClick(w.PolView->topLevelItem(1));
    EXPECT_FALSE(TemplateFiles[size_t(f)].Changed);
    w.FinishOffEdit();
    EXPECT_TRUE(TemplateFiles[size_t(f)].Changed);
    // SelectedPolicyRow counts from 1 and topLevelItem from 0, so P2 is row 2 here and item 1
    // below. The key list has value B, which is P2's, under the category's key K.
    EXPECT_EQ(SelectedPolicyRow, 2);
    EXPECT_EQ(w.PolView->currentItem(), w.PolView->topLevelItem(1));
    EXPECT_EQ(Rows(w.ViewKeys), QStringList({"Machine\\K|B|Numeric|Not Configured"}));
}

TEST_F(ZMainScreenEditTest, PruningLeavesRootsGroupsAndPolicySetsAndTheRepaintTakesOneOrBothBranches) {
    ZMainScreen& w = Window();
    OpenAdm(w, "a.adm",
            ToCodePage(QStringLiteral("CLASS MACHINE\r\nCATEGORY Apps\r\nKEYNAME K\r\nPOLICY P1\r\nVALUENAME "
                                      "A\r\nEND POLICY\r\nEND CATEGORY\r\nCLASS USER\r\nCATEGORY Desk\r\nKEYNAME "
                                      "K\r\nPOLICY P2\r\nVALUENAME B\r\nEND POLICY\r\nEND CATEGORY\r\n")));
    // The policy set node is added by hand, so the pruning has one to leave standing.
    w.TreeHost->AddNode(w.TreeHost->FindNode("M"), "MP-P3", "Set", ImagePolicySet, ImagePolicySet);
    // Repaint: images reset to what the branches hold.
    const TreeNodeId apps = w.TreeHost->FindNode("MC1-A1");
    const TreeNodeId desk = w.TreeHost->FindNode("UC2-A1");
    // Side 0 repaints the machine branch, 1 the user branch and 2 both. Both images are set wrong
    // again on each pass, so a repaint from an earlier pass cannot satisfy the checks: with side
    // 1, Desk is reset and Apps keeps the wrong image.
    for (short side : {0, 1, 2}) {
        // Shown as configured, which no policy of theirs is.
        w.TreeHost->SetNodeImage(apps, ImageCategoryConfigured, ImageCategoryConfigured);
        w.TreeHost->SetNodeImage(desk, ImageCategoryConfigured, ImageCategoryConfigured);
        w.ResetImageBranch(side);
        EXPECT_EQ(w.TreeHost->NodeImage(apps) == ImageCategoryHolding, side != 1) << side;
        EXPECT_EQ(w.TreeHost->NodeImage(desk) == ImageCategoryHolding, side != 0) << side;
    }
    // Neither policy is configured, so both file branches go with their categories. The MA and UA
    // groups stay although they are empty now.
    w.ClearOutEmptyNodes();
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "  MA ADM Files", "  MP-P3 Set", "U User", "  UA ADM Files"}));
}

}  // namespace

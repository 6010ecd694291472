// The template editor window's category fields edited in place (name, key,
// explain text; the foreign-category question and the archived refusal)
// and Delete Category in .adm and ADMX files.
#include "ZMainScreenCommandsTestSupport.h"

#include "admx/ADMLLanguages.h"
#include "templatemodel/EditRoutines.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"

#include <QLineEdit>
#include <QTest>

using namespace editortest;

namespace {

// Drives a ZMainScreen through clicks, keystrokes and direct handler calls, then compares its tree
// and boxes with the global template model (Categories, TemplateFiles, StringTable). A test
// selects a node by key, such as MC1-A2 for category 1 under the Machine root in the branch of
// file row 2. It queues the answers to the prompts it expects before it edits or deletes, because
// the window asks while that call is still running. Category numbers follow load order: after the
// catalogue, 1 and 2 are base's, 3 is dep's and 4 is Apps; with the .adm file alone, Apps is 1 and
// Inner 2.
const char* const kAdm =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY First\r\n    VALUENAME A\r\n  END POLICY\r\n"
    "  CATEGORY Inner\r\n  END CATEGORY\r\n"
    "END CATEGORY\r\n";

// A category has a separate node for each root and file branch that shows it, so these helpers
// gather nodes by category number instead of looking up one key.
class ZMainScreenCategoryFieldsTest : public CommandsTest {
protected:
    // Visits the tree from top to bottom, so the entries come out in display order, each as key,
    // space, caption. The category index is compared as a number, which keeps category 12 apart
    // from 120.
    static QStringList TextsOfCategory(const ZMainScreen& w, qint32 c) {
        QStringList out;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            const QString key = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
            if (GetNodeCategoryIndex(key) == c && key.contains('-')) out << key + " " + (*it)->text(0);
        }
        return out;
    }
    static int NodesOfCategory(const ZMainScreen& w, qint32 c) { return int(TextsOfCategory(w, c).size()); }
    // An ADMX pair of `count` top-level categories C1.., each holding one
    // Machine policy, in the local folder.
    static void PlaceMany(int count) {
        QString admx =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitions revision=\"1.0\" "
            "schemaVersion=\"1.0\" xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/"
            "PolicyDefinitions\">\n<policyNamespaces><target prefix=\"many\" namespace=\"Test.Many\" />"
            "</policyNamespaces>\n<resources minRequiredRevision=\"1.0\" />\n<categories>\n";
        QString adml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitionResources revision=\"1.0\" "
            "schemaVersion=\"1.0\" xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/"
            "PolicyDefinitions\">\n<displayName>Many</displayName><description>Many</description>"
            "<resources><stringTable>\n";
        // Policies are collected apart from the categories because the policies element comes
        // after the closed categories element, while one loop produces both.
        QString policies;
        for (int i = 1; i <= count; ++i) {
            const QString n = QString::number(i);
            // For i = 12 this declares C12 with the caption $(string.C12), which the string table
            // below resolves to "Category 12". When this is the only file loaded, C12 also becomes
            // category number 12, which the deletion test relies on.
            admx += "<category name=\"C" + n + "\" displayName=\"$(string.C" + n + ")\" />\n";
            policies += "<policy name=\"P" + n + "\" class=\"Machine\" displayName=\"$(string.P" + n +
                        ")\" explainText=\"$(string.P" + n + ")\" key=\"Software\\Many\" valueName=\"V" + n +
                        "\"><parentCategory ref=\"C" + n + "\" /></policy>\n";
            adml += "<string id=\"C" + n + "\">Category " + n + "</string><string id=\"P" + n + "\">Policy " + n +
                    "</string>\n";
        }
        admx += "</categories>\n<policies>\n" + policies + "</policies>\n</policyDefinitions>\n";
        adml += "</stringTable></resources>\n</policyDefinitionResources>\n";
        // The two files share the base name "many", and the .adml goes into the language folder,
        // as with base.admx and en-US\base.adml.
        Place(Store + "\\many.admx", admx.toUtf8());
        Place(Store + "\\en-US\\many.adml", adml.toUtf8());
    }
};

TEST_F(ZMainScreenCategoryFieldsTest, ARenameShowsOnEveryNodeOfTheCategoryUnderBothRootsAndEveryFile) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 base = FileRow("base");
    // Category 1 has five nodes: in the branches of files 1, 2 and 3 under Machine, but only 2 and
    // 3 under User, since alpha shows nothing on its User side.
    ASSERT_EQ(NodesOfCategory(w, 1), 5);
    Click(w, "MC1-A2");
    // The keystrokes are appended to "Base Root" one at a time, so the change handling runs for
    // the space and again for the 2; only the final captions are compared.
    QTest::keyClicks(w.CatName, " 2");
    EXPECT_EQ(TextsOfCategory(w, 1), QStringList({"MC1-A1 Base Root 2", "MC1-A2 Base Root 2", "MC1-A3 Base Root 2",
                                                  "UC1-A2 Base Root 2", "UC1-A3 Base Root 2"}));
    EXPECT_EQ(TemplateText(Categories[1].DisplayName), "Base Root 2");
    EXPECT_TRUE(TemplateFiles[size_t(base)].Changed);
    // MC1-A2 lies in the owning file's own branch, so the foreign-category question must not
    // appear.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // Filling the fields by a click changes nothing.
    TemplateFiles[size_t(base)].Changed = false;
    // Moving to another category and back refills the boxes from the model. That also changes
    // their text, and it must not be taken for an edit by the user.
    Click(w, "MC2-A2");
    Click(w, "MC1-A2");
    EXPECT_FALSE(TemplateFiles[size_t(base)].Changed);
    EXPECT_EQ(w.CatName->text(), "Base Root 2");
}

TEST_F(ZMainScreenCategoryFieldsTest, AForeignCategoryAsksOncePerSelectionAndNoPutsTheTextBack) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 base = FileRow("base"), dep = FileRow("dep");
    Click(w, "MC1-A3");  // base's category as dep shows it
    testworld::Ui().AnswerMsgBox(vbNo, "This Category is actually defined in base.admx.");
    QTest::keyClicks(w.CatName, "X");
    // Answering No restores both the box and the model, so the X is gone from each and base stays
    // unmarked.
    EXPECT_EQ(w.CatName->text(), "Base Root");
    EXPECT_EQ(TemplateText(Categories[1].DisplayName), "Base Root");
    EXPECT_FALSE(TemplateFiles[size_t(base)].Changed);

    testworld::Ui().AnswerMsgBox(vbYes, "Do you still wish to change it?");
    // One Yes covers four edits: the X, the Y, the key and the explain text. The answer is
    // remembered for the selection as a whole, not for each box or keystroke.
    QTest::keyClicks(w.CatName, "XY");
    w.CatKey->setText("Software\\Base");
    w.CatExplain->setText("Explained");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(TemplateText(Categories[1].DisplayName), "Base RootXY");
    EXPECT_EQ(Categories[1].Key, "Software\\Base");
    EXPECT_EQ(GetCategoryExplain(1), "Explained");
    // The new explain text becomes a string owned by base, the file that defines the category,
    // although it was typed in dep's branch. For the same reason base is marked as changed and dep
    // is not.
    EXPECT_EQ(StringTable[size_t(Categories[1].Explain)].OwnerFile, base);
    EXPECT_TRUE(TemplateFiles[size_t(base)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
    // A new selection asks again.
    Click(w, "MC3-A3");
    // Selecting category 3 and coming back drops the earlier Yes, so the same node asks again.
    // This time No puts back the key accepted before, not the one first loaded.
    Click(w, "MC1-A3");
    testworld::Ui().AnswerMsgBox(vbNo, "This Category is actually defined in base.admx.");
    w.CatKey->setText("Other");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(w.CatKey->text(), "Software\\Base");
}

TEST_F(ZMainScreenCategoryFieldsTest, YesToAPrerequisiteOwnersChangeChoosesItSoTheClosePromptOffersIt) {
    PlaceCatalogue();
    // The steps of WithCatalogueAndAdm are spelled out here because base's mark has to be altered
    // between marking the files and loading them.
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    const qint32 base = FileRow("base"), dep = FileRow("dep");
    ASSERT_TRUE(MarkADMXFileNeeded(dep, true));
    // alpha read too (a save of base needs every file using it), without a branch.
    ASSERT_TRUE(MarkADMXFileNeeded(FileRow("alpha"), false));
    // base read only as dep's prerequisite: no branch of its own.
    TemplateFiles[size_t(base)].ExplicitMark = 0;
    CloseLoadReports();
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    // Confirms the starting point: base is loaded but has no file node, so its category can be
    // reached only through dep's branch.
    ASSERT_EQ(Node(w, "MF-A" + QString::number(base)), 0);
    Click(w, "MC1-A" + QString::number(dep));
    testworld::Ui().AnswerMsgBox(vbYes, "This Category is actually defined in base.admx.");
    QTest::keyClicks(w.CatName, "!");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The Yes does more than allow the edit: it raises base's mark from 0 to 2 and adds its branch
    // to the tree, with the new caption already on the category node.
    EXPECT_EQ(TemplateFiles[size_t(base)].ExplicitMark, 2);
    EXPECT_TRUE(TemplateFiles[size_t(base)].Changed);
    EXPECT_NE(Node(w, "MF-A" + QString::number(base)), 0);
    EXPECT_EQ(w.TreeHost->NodeText(Node(w, "MC1-A" + QString::number(base))), "Base Root!");
    // The selection is the one typed into.
    EXPECT_EQ(Key(w, w.SelectedNode), "MC1-A" + QString::number(dep));
    // The save of base now finds its branch.
    SaveFileIndex = base;
    ADMLMode = 1;
    SaveLanguageIndex = 0;
    ResetWrittenFlags();
    EXPECT_TRUE(SaveADMX(*w.TreeHost));
    // The caption is a language string, so the new name is looked for in the .adml file rather
    // than in base.admx.
    EXPECT_TRUE(Disk(Store + "\\en-US\\base.adml").contains("Base Root!"));
}

TEST_F(ZMainScreenCategoryFieldsTest, NoBoxOfAnArchivedFileCanBeChanged) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 base = FileRow("base");
    TemplateFiles[size_t(base)].Source = 1;
    for (QLineEdit* box : {w.CatName, w.CatKey, w.CatExplain}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Selects the category afresh for each box, so the refusal is tested from a new selection
        // every time and does not depend on the round before.
        Click(w, "MC2-A2");
        const QString before = box->text();
        testworld::Ui().AnswerMsgBox(vbOK, "This Category is from an archived ADMX file and so cannot be modified");
        QTest::keyClicks(box, "Z");
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(box->text(), before);
    }
    // The model is checked as well as the boxes. Key and explain text were empty to begin with,
    // and an Explain of 0 shows that the refused keystroke left no string attached to the
    // category.
    EXPECT_EQ(TemplateText(Categories[2].DisplayName), "Zeta Shared");
    EXPECT_TRUE(Categories[2].Key.isEmpty());
    EXPECT_EQ(Categories[2].Explain, 0);
    EXPECT_FALSE(TemplateFiles[size_t(base)].Changed);
    testworld::Ui().AnswerMsgBox(vbOK, "This Category is from an archived ADMX file and so cannot be modified");
    // Delete Category is refused with the same message and goes no further: no confirmation is
    // queued, and the category keeps its owner.
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Categories[2].OwnerFile, base);
}

TEST_F(ZMainScreenCategoryFieldsTest, ARenamedCreatedAdmCategoryMarksItsFileAndSurvivesSaveAndReload) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 adm = FileRow(path);
    Click(w, "MC1-A1");
    testworld::Ui().AnswerInput(QStringLiteral("Made"), "Enter the text for the new Category");
    w.CreateCat_Click(2);
    // A category created in an .adm file has OwnerFile 0, so the file to mark as changed cannot be
    // found through that field. The edits below must still mark the right one.
    ASSERT_EQ(Categories[size_t(GetNodeCategoryIndex(Key(w, w.SelectedNode)))].OwnerFile, 0);
    // Creating the category has already marked the file; clearing the mark lets the check below
    // see the effect of the field edits alone.
    TemplateFiles[size_t(adm)].Changed = false;
    w.CatName->setText("Made later");
    w.CatKey->setText("Software\\Made");
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    ASSERT_TRUE(SaveADMFile(adm, *w.TreeHost));
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);

    // Both the window and the global model are discarded, so what is checked next can only have
    // come from the saved file.
    delete TheZMainScreen.data();
    ResetTemplateModel();
    ZMainScreen& again = Window();
    testworld::Ui().AnswerFile(path);
    again.AddFile_Click();
    Click(again, "MF-A1");
    const TreeNodeId file = Node(again, "MF-A1");
    EXPECT_EQ(ChildTexts(again, file), QStringList({"Apps", "Made later"}));
    // Picks the file's second child, "Made later", by its position, so the test does not depend on
    // the number the category gets when it is read again.
    Click(again, Key(again, again.TreeHost->NextSibling(again.TreeHost->FirstChild(file))));
    EXPECT_EQ(again.CatKey->text(), "Software\\Made");
}

TEST_F(ZMainScreenCategoryFieldsTest, DeletingAnAdmCategoryAsksOnceAndSelectsItsParent) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 adm = FileRow(path);
    TemplateFiles[size_t(adm)].Changed = false;
    Click(w, "MC2-A1");  // Inner
    // An .adm category needs just one confirmation, whereas the ADMX deletions below ask a second
    // question. The No comes first to show that nothing is removed or marked before the Yes.
    testworld::Ui().AnswerMsgBox(vbNo, "Please confirm you wish to delete this Category and any sub Categories");
    w.DelCat->trigger();
    EXPECT_NE(Node(w, "MC2-A1"), 0);
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm you wish to delete this Category and any sub Categories");
    w.DelCat->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Node(w, "MC2-A1"), 0);
    // The selection moves to Apps, the parent of the deleted Inner, so the window is not left
    // pointing at a removed node.
    EXPECT_EQ(Key(w, w.SelectedNode), "MC1-A1");
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    bool ok = false;
    // Generates the file's text from the tree to show that Inner is gone from what would be saved,
    // not just from view.
    EXPECT_FALSE(ADMFileText(adm, *w.TreeHost, ok).contains("Inner"));
}

// MC12 is also the beginning of MC120 to MC129, so a deletion that matched keys by their prefix
// would take ten more categories with it. The 130 categories exist to produce those numbers.
TEST_F(ZMainScreenCategoryFieldsTest, DeletingCategoryTwelveLeavesCategoriesOneHundredAndTwentyToTwentyNine) {
    PlaceMany(130);
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    const qint32 many = FileRow("many");
    ASSERT_TRUE(MarkADMXFileNeeded(many, true));
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    ASSERT_EQ(w.TreeHost->NodeText(Node(w, "MC12-A1")), "Category 12");
    Click(w, "MC12-A1");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm you wish to delete this Category");
    testworld::Ui().AnswerMsgBox(vbYes, "Removing this category will remove the Category from both the Machine");
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(NodesOfCategory(w, 12), 0);
    // Each category shows under both roots.
    for (qint32 c = 120; c <= 129; ++c) EXPECT_EQ(NodesOfCategory(w, c), 2) << c;
    EXPECT_EQ(NodesOfCategory(w, 1), 2);
    // Deletion clears the owner but leaves the entry in place, so later categories keep their
    // numbers: 120 is still 120 and still belongs to the file. The file's own chain shrinks from
    // 130 to 129.
    EXPECT_EQ(Categories[12].OwnerFile, 0);
    EXPECT_EQ(Categories[120].OwnerFile, many);
    EXPECT_EQ(FileCategories(many).size(), 129u);
    // A top-level category has no parent category, so the selection falls back to the file's node.
    EXPECT_EQ(Key(w, w.SelectedNode), "MF-A1");
    EXPECT_TRUE(TemplateFiles[size_t(many)].Changed);
}

TEST_F(ZMainScreenCategoryFieldsTest, DeletingASharedCategoryWarnsAtLengthAndTakesItFromEveryFile) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 base = FileRow("base"), dep = FileRow("dep"), alpha = FileRow("alpha");
    // From dep's branch it is base's to delete.
    Click(w, "MC1-A3");
    testworld::Ui().AnswerMsgBox(vbOK, "Please select the Category in base.admx and delete it.");
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(NodesOfCategory(w, 1), 5);

    Click(w, "MC1-A2");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm you wish to delete this Category");
    // The second question appears because other files refer to the category. No at this point has
    // to leave all five nodes in place, even though the first question was answered Yes.
    testworld::Ui().AnswerMsgBox(vbNo, "This Category is referenced by other ADMX files. Removing it will remove");
    w.DelCat_Click();
    EXPECT_EQ(NodesOfCategory(w, 1), 5);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm you wish to delete this Category");
    testworld::Ui().AnswerMsgBox(vbYes, "** Warning **");
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const auto& prompts = testworld::Ui().Prompts();
    // The last prompt has No as its default button, so pressing Enter without reading does not
    // delete across files.
    EXPECT_EQ(prompts.back().style, vbYesNo + vbCritical + vbDefaultButton2);
    EXPECT_EQ(NodesOfCategory(w, 1), 0);
    // Category 2 lies below category 1 and goes with it. All three files are marked, since dep and
    // alpha lose their use of the category as well.
    EXPECT_EQ(NodesOfCategory(w, 2), 0);
    for (const qint32 f : {base, dep, alpha}) EXPECT_TRUE(TemplateFiles[size_t(f)].Changed) << f;
    EXPECT_EQ(Categories[1].OwnerFile, 0);
    EXPECT_EQ(Categories[2].OwnerFile, 0);
    EXPECT_TRUE(FileCategories(base).empty());
    // The end of the file's category chain must be reset along with its start; a leftover
    // LastCategory would point at a detached entry.
    EXPECT_EQ(TemplateFiles[size_t(base)].LastCategory, 0);
}

// Only base is marked and loaded, while alpha is known from the catalogue alone. Its reference
// could not be removed from a file that is not in memory, so the deletion stops before any
// confirmation.
TEST_F(ZMainScreenCategoryFieldsTest, ACategoryAnUnloadedFileUsesIsNotDeleted) {
    PlaceCatalogue();
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    const qint32 base = FileRow("base");
    ASSERT_TRUE(MarkADMXFileNeeded(base, true));
    CloseLoadReports();
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    Click(w, "MC1-A" + QString::number(base));
    const QStringList tree = Tree(w);
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Cannot delete Category. It is referenced by 'alpha' which has not been loaded.");
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    EXPECT_EQ(Categories[1].OwnerFile, base);
    EXPECT_FALSE(TemplateFiles[size_t(base)].Changed);
}

TEST_F(ZMainScreenCategoryFieldsTest, AParentLoopDetachesEachCategoryOnce) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 base = FileRow("base");
    // base's two categories made each other's parent, as a malformed file
    // leaves them.
    Categories[1].Parent = 2;
    Categories[2].Parent = 1;
    // Going down from 2 leads to its child 1, whose children are 2 again and dep's 3. Without a
    // record of the categories already handled, the walk would circle between 1 and 2 for ever.
    w.MarkCategoriesDeleted(2);
    EXPECT_EQ(Categories[1].OwnerFile, 0);
    EXPECT_EQ(Categories[2].OwnerFile, 0);
    // dep's category below them goes too; the .adm file's stays.
    EXPECT_EQ(Categories[3].OwnerFile, 0);
    EXPECT_EQ(Categories[4].OwnerFile, FileRow("C:\\Templates\\a.adm"));
    // FileCategories also fails if a chain visits an entry twice, so this checks that the
    // detaching left no loop behind.
    EXPECT_TRUE(FileCategories(base).empty());
    EXPECT_TRUE(FileCategories(FileRow("dep")).empty());
}

TEST_F(ZMainScreenCategoryFieldsTest, BrowseFillsTheKeyBoxAndACancelLeavesIt) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kAdm)));
    const qint32 adm = FileRow(path);
    Click(w, "MC1-A1");
    TemplateFiles[size_t(adm)].Changed = false;
    QString seeded;
    // The registry browser answered as its OK and Cancel leave it.
    testworld::Ui().AnswerModal(
        [&seeded](QDialog* d) {
            // RegBrowseKey carries the key both ways: the window puts the box's present key in it
            // before the dialog opens, and on OK reads the chosen one back from it.
            seeded = RegBrowseKey;
            d->reject();
            return 0;
        },
        "Zregsearch");
    w.CatBrowse->click();
    EXPECT_EQ(seeded, "Software\\Apps");
    EXPECT_EQ(w.CatKey->text(), "Software\\Apps");
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            RegBrowseKey = "Software\\Chosen";
            // CancelFlag is cleared and the key set before accept, so both are in place when the
            // window resumes after the dialog.
            CancelFlag = 0;
            d->accept();
            return 1;
        },
        "Zregsearch");
    w.CatBrowse->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(w.CatKey->text(), "Software\\Chosen");
    // The chosen key reaches the model and marks the file just as a typed one does, without a
    // separate step to apply it.
    EXPECT_EQ(Categories[1].Key, "Software\\Chosen");
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
}

}  // namespace

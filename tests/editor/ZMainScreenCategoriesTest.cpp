// The template editor window's category clipboard: copy and paste of
// branches into .adm and ADMX files, the merge with same-named categories,
// the paste onto itself and across classes.
#include "ZMainScreenCommandsTestSupport.h"

#include "writers/SaveADMFile.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

using namespace editortest;

namespace {

// Apps with two subcategories, each category with one Machine policy.
const char* const kTwoKids =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n"
    "  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY Top\r\n    VALUENAME Top\r\n  END POLICY\r\n"
    "  CATEGORY One\r\n    POLICY P1\r\n      VALUENAME V1\r\n    END POLICY\r\n  END CATEGORY\r\n"
    "  CATEGORY Two\r\n    POLICY P2\r\n      VALUENAME V2\r\n    END POLICY\r\n  END CATEGORY\r\n"
    "END CATEGORY\r\n"
    "CATEGORY Other\r\nEND CATEGORY\r\n"
    "CLASS USER\r\n"
    "CATEGORY Desk\r\n  POLICY U1\r\n    KEYNAME K\r\n    VALUENAME U\r\n  END POLICY\r\nEND CATEGORY\r\n";

// Node keys in these tests read as class letter, category number and file: "MC4-A4" is category 4
// on the Machine side, owned by file 4, the loaded .adm, while the suffixes A2 and A3 stand for
// base and dep. The number passed to PasteCat_Click picks level and kind of target: 2 beside and 1
// below the selection in an .adm file, 3 beside and 4 below it in an ADMX file.
class ZMainScreenCategoriesTest : public CommandsTest {
protected:
    // A bare category of the branch's name made under MC3-A3, then the
    // branch at MC4-A4 copied and pasted there, the merge question answered
    // Yes: the made category's number.
    static qint32 MergeBranchIntoABareTwin(ZMainScreen& w, const char* name) {
        Click(w, "MC3-A3");
        // The name is written straight into entry 0, so emptying the clipboard has to leave that
        // one entry in place. AddACatNode then takes the new category's name from it.
        w.EmptyCategoryClipboard();
        w.CategoryClipboard[0].CatText = name;
        w.AddACatNode(4);
        // New categories are appended to the table, so the one just made has the last index. It
        // must be read before the paste, which appends the branch's subcategories behind it.
        const qint32 made = qint32(Categories.size()) - 1;
        Click(w, "MC4-A4");
        w.CopyCat_Click();
        // Copying needed the source selected, so the target has to be selected again; paste works
        // on the current selection.
        Click(w, "MC3-A3");
        // The answer is queued before the paste because the question comes up inside that call.
        testworld::Ui().AnswerMsgBox(vbYes, "Do you wish to merge the data into this category?");
        w.PasteCat_Click(4);
        return made;
    }
};

TEST_F(ZMainScreenCategoriesTest, ABranchWithTwoSubcategoriesPastedAfterItselfInAnAdmFile) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwoKids)));
    const qint32 adm = FileRow("C:\\Templates\\a.adm");
    // Cleared so that the check for Changed at the end can only be met by what the paste does.
    TemplateFiles[size_t(adm)].Changed = false;
    const TreeNodeId apps = Node(w, "MC4-A4");
    ASSERT_EQ(w.TreeHost->NodeText(apps), "Apps");
    EXPECT_FALSE(w.Paste->menuAction()->isEnabled());
    Click(w, "MC4-A4");
    // Copy and paste go through their menu actions here, so the wiring of the actions is tested
    // too; most other tests call the slots directly.
    w.CopyCat->trigger();
    EXPECT_TRUE(w.Paste->menuAction()->isEnabled());
    // One entry for each category of the branch: Apps, One and Two.
    ASSERT_EQ(w.CategoryClipboard.size(), 3u);
    const size_t categories = Categories.size();
    const qint32 policies = PolicyCount;
    w.PasteCat[2]->trigger();

    // Three categories (Apps, One, Two) and three policies (Top, P1, P2) are in the branch, and
    // each must get a new record rather than share the source's.
    EXPECT_EQ(Categories.size(), categories + 3);
    EXPECT_EQ(PolicyCount, policies + 3);
    const TreeNodeId file = w.TreeHost->Parent(apps);
    // The copy goes directly behind its source, so it stands before Other and not at the end of
    // the file.
    EXPECT_EQ(ChildTexts(w, file), QStringList({"Apps", "Apps", "Other"}));
    const TreeNodeId copy = w.TreeHost->NextSibling(apps);
    EXPECT_EQ(ChildTexts(w, copy), QStringList({"One", "Two"}));
    const qint32 root = CategoryOf(w, copy);
    EXPECT_EQ(Key(w, copy), "MC" + QString::number(root) + "-A4");
    // The second argument picks the policy chain of a category: 0 is Machine, 1 is User.
    EXPECT_EQ(ChainTexts(root, 0), QStringList({"Top"}));
    const TreeNodeId two = w.TreeHost->NextSibling(w.TreeHost->FirstChild(copy));
    EXPECT_EQ(ChainTexts(CategoryOf(w, two), 0), QStringList({"P2"}));
    EXPECT_EQ(ChainTexts(CategoryOf(w, w.TreeHost->FirstChild(copy)), 0), QStringList({"P1"}));
    // The copies are records of their own, owned by the file, and the
    // source keeps its policies.
    const qint32 p = Categories[size_t(root)].FirstPolicy[0];
    EXPECT_NE(p, Categories[4].FirstPolicy[0]);
    EXPECT_EQ(PolicyArray[size_t(p)].OwnerFile, adm);
    // DisplayName is an index into the string table. Different indices with equal texts mean that
    // renaming the copy's policy cannot change the source's.
    EXPECT_NE(PolicyArray[size_t(p)].DisplayName, PolicyArray[size_t(Categories[4].FirstPolicy[0])].DisplayName);
    EXPECT_EQ(ChainTexts(4, 0), QStringList({"Top"}));
    // The last child is selected and the file marked.
    EXPECT_EQ(w.SelectedNode, two);
    EXPECT_EQ(w.CatName->text(), "Two");
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);

    // The writer writes the tree: the category twice, with its children.
    bool ok = false;
    // The writer is given the tree host as well as the file number, so a copy with records but
    // wrongly placed nodes would show up in this text.
    const QString text = ADMFileText(adm, *w.TreeHost, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text.count("CATEGORY Apps"), 2) << text.toStdString();
    EXPECT_EQ(text.count("CATEGORY Two"), 2);
    EXPECT_EQ(text.count("POLICY P2"), 2);
}

TEST_F(ZMainScreenCategoriesTest, AMachineBranchPastedUnderAUserNodeBringsItsPoliciesToTheUserSide) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwoKids)));
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    // Categories are numbered in file order from 4: Apps 4, One 5, Two 6, Other 7, and so Desk is
    // 8.
    const TreeNodeId desk = Node(w, "UC8-A4");
    ASSERT_EQ(w.TreeHost->NodeText(desk), "Desk");
    Click(w, "UC8-A4");
    w.PasteCat_Click(1);
    const TreeNodeId copy = w.TreeHost->FirstChild(desk);
    // A node id of 0 stands for no node, so this stops the test before the key of a missing node
    // is read.
    ASSERT_NE(copy, 0);
    EXPECT_TRUE(Key(w, copy).startsWith("UC"));
    const qint32 root = CategoryOf(w, copy);
    // The policies were copied from the Machine chain, and the class of the target node decides
    // the chain they land in. The Machine chain of the new category must stay empty, or the
    // policies would count for both sides.
    EXPECT_EQ(ChainTexts(root, 1), QStringList({"Top"}));
    EXPECT_TRUE(ChainTexts(root, 0).isEmpty());
    EXPECT_EQ(ChildTexts(w, copy), QStringList({"One", "Two"}));
    EXPECT_EQ(SelectedClass, 1);
}

TEST_F(ZMainScreenCategoriesTest, AnAdmBranchPastedAtChildLevelOfAnADMXCategoryShowsUnderEveryBranchOfIt) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep");
    Click(w, "MC4-A4");  // Applications, with "Nested; deeper" below it
    w.CopyCat_Click();
    Click(w, "MC3-A3");  // dep's own category, shown under both roots
    // Which paste entries are shown depends on the kind of file selected: with an ADMX category
    // the child-level entry is 4, and the same-level entry for .adm files is hidden.
    EXPECT_TRUE(w.PasteCat[4]->isVisible());
    EXPECT_FALSE(w.PasteCat[2]->isVisible());
    const size_t before = Categories.size();
    w.PasteCat[4]->trigger();

    // Records are appended parent first, so the old table size is the number of the pasted root
    // and the next number is its child.
    const qint32 root = qint32(before), child = root + 1;
    ASSERT_EQ(Categories.size(), before + 2);
    // One category record of an ADMX file has a node under each class root, so a single paste has
    // to build the branch twice in the tree while adding only two records.
    for (const QString& cls : {QStringLiteral("M"), QStringLiteral("U")}) {
        const TreeNodeId depCat = Node(w, cls + "C3-A3");
        EXPECT_EQ(ChildTexts(w, depCat), QStringList({"Applications"})) << cls.toStdString();
        const TreeNodeId made = Node(w, cls + "C" + QString::number(root) + "-A3");
        ASSERT_NE(made, 0) << cls.toStdString();
        EXPECT_EQ(w.TreeHost->Parent(made), depCat);
        EXPECT_EQ(ChildTexts(w, made), QStringList({"Nested; deeper"}));
        EXPECT_NE(Node(w, cls + "C" + QString::number(child) + "-A3"), 0);
    }
    // Categories of dep now: its chain, parents, texts of its own.
    const CategoryEntry& r = Categories[size_t(root)];
    EXPECT_EQ(r.OwnerFile, dep);
    EXPECT_TRUE(r.IsADMX);
    EXPECT_EQ(r.Parent, 3);
    EXPECT_EQ(Categories[size_t(child)].Parent, root);
    EXPECT_EQ(StringTable[size_t(r.DisplayName)].OwnerFile, dep);
    // The explanation gets a string entry of its own with the same text, so the two categories can
    // be edited apart.
    EXPECT_NE(r.Explain, Categories[4].Explain);
    EXPECT_EQ(TemplateText(r.Explain), "Settings of the applications");
    const std::vector<qint32> chain = FileCategories(dep);
    // New categories are put at the front of the file's chain, so the one added last comes first:
    // child, then root.
    EXPECT_EQ(chain.front(), child);
    EXPECT_EQ(chain[1], root);
    // The Machine policies went to the Machine side (the selection's), as
    // dep's own.
    EXPECT_EQ(ChainTexts(root, 0), QStringList({"Automatic updates", "Install mode"}));
    for (qint32 p = r.FirstPolicy[0]; p > 0; p = PolicyArray[size_t(p)].NextPolicy)
        EXPECT_EQ(PolicyArray[size_t(p)].OwnerFile, dep);
    // PolicyCount is the number of the last policy. The root's two policies were added first and
    // the child's one after them, so the root's last is one below the count.
    EXPECT_EQ(Categories[size_t(root)].LastPolicy[0], PolicyCount - 1);
    EXPECT_TRUE(TemplateFiles[size_t(dep)].Changed);
    // The child of the selection's class is selected.
    EXPECT_EQ(Key(w, w.SelectedNode), "MC" + QString::number(child) + "-A3");
}

TEST_F(ZMainScreenCategoriesTest, TheMergeQuestionYesMergesSameNamedCategoriesAndNoMakesASecondOne) {
    // Both answers run on the same starting state, which is why the window and the model are torn
    // down at the end of each pass.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
        const qint32 dep = FileRow("dep");
        Click(w, "MC4-A4");
        w.CopyCat_Click();
        Click(w, "MC3-A3");
        // The first paste finds no category of that name under the target, so no answer is queued
        // for it.
        w.PasteCat_Click(4);
        const qint32 root = GetNodeCategoryIndex(Key(w, w.TreeHost->FirstChild(Node(w, "MC3-A3"))));
        const size_t categories = Categories.size();
        const size_t owned = FileCategories(dep).size();
        Click(w, "MC3-A3");
        testworld::Ui().AnswerMsgBox(yes ? vbYes : vbNo, "There is already a category called 'Applications'.");
        w.PasteCat_Click(4);
        // An answer left in the queue would mean that the question was never asked.
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        if (yes) {
            // Merging reuses the records of both levels, Applications and its child, so the table
            // does not grow; only the policy chains do.
            EXPECT_EQ(Categories.size(), categories);
            EXPECT_EQ(ChildTexts(w, Node(w, "MC3-A3")), QStringList({"Applications"}));
            EXPECT_EQ(ChildTexts(w, Node(w, "UC3-A3")), QStringList({"Applications"}));
            // The policies twice in the merged category and its merged child.
            EXPECT_EQ(ChainTexts(root, 0),
                      QStringList({"Automatic updates", "Install mode", "Automatic updates", "Install mode"}));
            EXPECT_EQ(ChainTexts(root + 1, 0), QStringList({"Plain", "Plain"}));
            EXPECT_EQ(FileCategories(dep).size(), owned);
        } else {
            // With No the whole branch is made again, two records, and the chains of the first
            // copy are left alone.
            EXPECT_EQ(Categories.size(), categories + 2);
            EXPECT_EQ(ChildTexts(w, Node(w, "MC3-A3")), QStringList({"Applications", "Applications"}));
            EXPECT_EQ(ChainTexts(root, 0), QStringList({"Automatic updates", "Install mode"}));
            EXPECT_EQ(FileCategories(dep).size(), owned + 2);
        }
        // Without this the second pass would start with the first pass's categories and a queue of
        // nodes already pasted under dep.
        delete TheZMainScreen.data();
        ResetTemplateModel();
    }
}

TEST_F(ZMainScreenCategoriesTest, AMergedRootWithANewChildKeepsTheFileChainWhole) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep");
    // A bare "Applications" in dep first, then the branch with its child.
    const qint32 made = MergeBranchIntoABareTwin(w, "Applications");
    const qint32 child = qint32(Categories.size()) - 1;
    // The root merged into the made category and got no record, so the only new one is the child,
    // numbered directly after it.
    ASSERT_EQ(child, made + 1);
    EXPECT_EQ(Categories[size_t(child)].Parent, made);
    EXPECT_EQ(ChildTexts(w, Node(w, "MC" + QString::number(made) + "-A3")), QStringList({"Nested; deeper"}));
    EXPECT_EQ(ChainTexts(made, 0), QStringList({"Automatic updates", "Install mode"}));
    const std::vector<qint32> chain = FileCategories(dep);
    // The made category was already in the chain before the merge. Linking it in a second time, or
    // losing it when the child goes in front, would break every walk over the file's categories,
    // so each must be found exactly once.
    EXPECT_EQ(std::count(chain.begin(), chain.end(), made), 1);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), child), 1);
    // Additions go to the front, so LastCategory must still name the true end of the chain.
    EXPECT_EQ(TemplateFiles[size_t(dep)].LastCategory, chain.back());
}

TEST_F(ZMainScreenCategoriesTest, AMergedRootTakesEverySubbranchInNameOrderUnderEachNodeShowingIt) {
    // Two subcategories with a child each, the later name first in the file.
    const QByteArray adm =
        "CLASS MACHINE\r\n"
        "CATEGORY Apps\r\n"
        "  CATEGORY Zeta\r\n    CATEGORY Z1\r\n    END CATEGORY\r\n  END CATEGORY\r\n"
        "  CATEGORY Alpha\r\n    CATEGORY A1\r\n    END CATEGORY\r\n  END CATEGORY\r\n"
        "END CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    ASSERT_EQ(w.TreeHost->NodeText(Node(w, "MC4-A4")), "Apps");
    const qint32 made = MergeBranchIntoABareTwin(w, "Apps");
    // Apps, Zeta, Z1, Alpha and A1.
    ASSERT_EQ(w.CategoryClipboard.size(), 5u);  // the copied branch, kept by the paste
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    for (const QString& cls : {QStringLiteral("M"), QStringLiteral("U")}) {
        SCOPED_TRACE(cls.toStdString());
        const TreeNodeId apps = Node(w, cls + "C" + QString::number(made) + "-A3");
        ASSERT_NE(apps, 0);
        // The file lists Zeta first, but below an ADMX category the nodes are placed by name.
        EXPECT_EQ(ChildTexts(w, apps), QStringList({"Alpha", "Zeta"}));
        const TreeNodeId alpha = w.TreeHost->FirstChild(apps);
        EXPECT_EQ(ChildTexts(w, alpha), QStringList({"A1"}));
        EXPECT_EQ(ChildTexts(w, w.TreeHost->NextSibling(alpha)), QStringList({"Z1"}));
        EXPECT_EQ(w.TreeHost->Parent(apps), Node(w, cls + "C3-A3"));
        // An item has a tree widget only while it is attached to one, so this tells a subbranch
        // really hung into the tree from one left loose.
        EXPECT_NE(w.TreeHost->Item(alpha)->treeWidget(), nullptr);
    }
    // The table had made + 1 entries before the paste. The root merged and added none, and its
    // four descendants bring it to made + 5.
    EXPECT_EQ(Categories.size(), size_t(made) + 5);
}

TEST_F(ZMainScreenCategoriesTest, UnderAMergedRootASecondSameNamedSubcategoryMergesIntoTheFirst) {
    const QByteArray adm =
        "CLASS MACHINE\r\n"
        "CATEGORY Apps\r\n  CATEGORY Sub\r\n"
        "    CATEGORY Dup\r\n      CATEGORY D1\r\n      END CATEGORY\r\n    END CATEGORY\r\n"
        "    CATEGORY Dup\r\n      CATEGORY D2\r\n      END CATEGORY\r\n    END CATEGORY\r\n"
        "  END CATEGORY\r\nEND CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    const qint32 made = MergeBranchIntoABareTwin(w, "Apps");
    // Apps, Sub, Dup, D1, the second Dup and D2: the copy still holds both twins, and they come
    // together only in the paste.
    ASSERT_EQ(w.CategoryClipboard.size(), 6u);  // the copied branch, kept by the paste
    // One answer was queued, for the root. The second Dup is merged without a further question.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    for (const QString& cls : {QStringLiteral("M"), QStringLiteral("U")}) {
        SCOPED_TRACE(cls.toStdString());
        const TreeNodeId apps = Node(w, cls + "C" + QString::number(made) + "-A3");
        ASSERT_EQ(ChildTexts(w, apps), QStringList({"Sub"}));
        const TreeNodeId sub = w.TreeHost->FirstChild(apps);
        ASSERT_EQ(ChildTexts(w, sub), QStringList({"Dup"}));
        // The second Dup's child has to move to the first Dup's node in both branches, or D2 would
        // have a record but no place in the tree.
        EXPECT_EQ(ChildTexts(w, w.TreeHost->FirstChild(sub)), QStringList({"D1", "D2"}));
    }
}

TEST_F(ZMainScreenCategoriesTest, ABranchPastedIntoAnADMXFileTakesItsSubcategoriesInNameOrder) {
    // Listed out of order, one in lower case: some go last, some between.
    const QByteArray adm =
        "CLASS MACHINE\r\n"
        "CATEGORY Apps\r\n"
        "  CATEGORY Mid\r\n  END CATEGORY\r\n  CATEGORY Zeta\r\n  END CATEGORY\r\n"
        "  CATEGORY alpha\r\n  END CATEGORY\r\n  CATEGORY Omega\r\n  END CATEGORY\r\n"
        "  CATEGORY Beta\r\n  END CATEGORY\r\n"
        "END CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    // An .adm file keeps its own order in the tree, so the name order checked below can only come
    // from the paste.
    ASSERT_EQ(ChildTexts(w, Node(w, "MC4-A4")), QStringList({"Mid", "Zeta", "alpha", "Omega", "Beta"}));
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    Click(w, "MC3-A3");
    const size_t before = Categories.size();
    w.PasteCat_Click(4);
    for (const QString& cls : {QStringLiteral("M"), QStringLiteral("U")}) {
        SCOPED_TRACE(cls.toStdString());
        const TreeNodeId apps = Node(w, cls + "C" + QString::number(before) + "-A3");
        ASSERT_NE(apps, 0);
        // The order ignores case: by character codes "alpha" would come after "Zeta".
        EXPECT_EQ(ChildTexts(w, apps), QStringList({"alpha", "Beta", "Mid", "Omega", "Zeta"}));
    }
}

// The view hears of each pasted branch once, whole: one insertion per node
// showing the target and no removal, which would make it lay out every row
// of the tree again.
TEST_F(ZMainScreenCategoriesTest, APastedBranchReachesTheViewInOneInsertionPerNodeShowingTheTarget) {
    const QByteArray adm =
        "CLASS MACHINE\r\n"
        "CATEGORY Apps\r\n"
        "  CATEGORY Mid\r\n    CATEGORY Deep\r\n    END CATEGORY\r\n  END CATEGORY\r\n"
        "  CATEGORY Beta\r\n  END CATEGORY\r\n"
        "END CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    w.show();
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    ASSERT_EQ(w.CategoryClipboard.size(), 4u);
    Click(w, "MC3-A3");
    const qint32 root = qint32(Categories.size());
    const size_t targets = w.TreeHost->NodesOfCategory(3).size();
    // Category 3 has one node under Machine and one under User, and the branch is inserted below
    // both.
    ASSERT_EQ(targets, 2u);
    for (const TreeNodeId n : w.TreeHost->NodesOfCategory(3)) w.TreeHost->SetExpanded(n, true);
    int inserted = 0, removed = 0;
    QAbstractItemModel* model = w.tree->model();
    const QMetaObject::Connection in =
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    const QMetaObject::Connection out =
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    w.PasteCat_Click(4);
    // The lambdas hold references to local counters, so they must be gone before the test returns
    // and the tree is taken down.
    QObject::disconnect(in);
    QObject::disconnect(out);

    EXPECT_EQ(removed, 0);
    EXPECT_EQ(inserted, int(targets));
    for (const QString& cls : {QStringLiteral("M"), QStringLiteral("U")}) {
        SCOPED_TRACE(cls.toStdString());
        const TreeNodeId apps = Node(w, cls + "C" + QString::number(root) + "-A3");
        ASSERT_NE(apps, 0);
        EXPECT_EQ(ChildTexts(w, apps), QStringList({"Beta", "Mid"}));
        const TreeNodeId mid = w.TreeHost->NextSibling(w.TreeHost->FirstChild(apps));
        EXPECT_EQ(ChildTexts(w, mid), QStringList({"Deep"}));
    }
}

// What a paste selects is shown as a click shows it once the events run:
// current in the tree and in view, its first policy current with its
// explanation. A click made before then is what stays shown.
TEST_F(ZMainScreenCategoriesTest, APastedCategoryIsShownSelectedAndInViewOnceTheEventsRun) {
    // Enough categories above the last one that it lies below the view.
    QByteArray adm = "CLASS MACHINE\r\n";
    for (int i = 0; i < 60; ++i) adm += "CATEGORY A" + QByteArray::number(i) + "\r\nEND CATEGORY\r\n";
    adm += "CATEGORY Zed\r\n  KEYNAME K\r\n  POLICY Zp\r\n    VALUENAME V\r\n  END POLICY\r\nEND CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    w.resize(800, 500);
    w.show();
    // A0 has number 4 and A59 has 63, which makes Zed 64.
    const TreeNodeId zed = Node(w, "MC64-A4");
    ASSERT_EQ(w.TreeHost->NodeText(zed), "Zed");
    SetTemplateString("Explains Zp", PolicyArray[size_t(Categories[64].FirstPolicy[0])].Explain);
    // An item that is not laid out has an empty rectangle, and one only partly in the viewport
    // does not count as in view.
    const auto inView = [&](TreeNodeId n) {
        const QRect at = w.tree->visualItemRect(w.TreeHost->Item(n));
        return !at.isEmpty() && w.tree->viewport()->rect().contains(at);
    };
    Click(w, "MC4-A4");
    w.tree->scrollToTop();
    // Makes sure that the scrolling checked later is needed at all.
    ASSERT_FALSE(inView(zed));
    Click(w, "MC64-A4");
    w.CopyCat_Click();
    w.PasteCat_Click(2);
    const TreeNodeId copy = w.SelectedNode;
    ASSERT_NE(copy, zed);
    EXPECT_EQ(w.TreeHost->NodeText(copy), "Zed");
    // The paste sets SelectedNode at once, but the tree's current item follows in a posted call,
    // so the events have to run before it can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tree->currentItem() == w.TreeHost->Item(copy); }, 5000));
    EXPECT_TRUE(inView(copy));
    ASSERT_EQ(w.PolView->topLevelItemCount(), 1);
    EXPECT_EQ(w.PolView->currentItem(), w.PolView->topLevelItem(0));
    EXPECT_EQ(w.Explain->toPlainText(), "Explains Zp");

    // Another paste, then a click before the events run.
    w.PasteCat_Click(2);
    Click(w, "MC4-A4");
    // Delivers just the queued calls of the window, among them what the second paste left behind.
    // That late call must not bring the pasted category back over the newer click; A0 has no
    // policies, so the list and the explanation stay empty.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    EXPECT_EQ(w.tree->currentItem(), w.TreeHost->Item(Node(w, "MC4-A4")));
    EXPECT_EQ(w.PolView->topLevelItemCount(), 0);
    EXPECT_TRUE(w.Explain->toPlainText().isEmpty());
}

TEST_F(ZMainScreenCategoriesTest, PastingACategoryOntoItselfIsAbortedButTheOtherSideTakesItsPolicies) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 base = FileRow("base");
    Click(w, "MC2-A2");  // Zeta Shared, base's
    w.CopyCat_Click();
    const QStringList tree = Tree(w);
    const size_t categories = Categories.size();
    const qint32 policies = PolicyCount;
    // The two answers are used in this order: the name clash is asked about first, and only after
    // Yes is the target found to be the source itself.
    testworld::Ui().AnswerMsgBox(vbYes, "There is already a category called 'Zeta Shared'.");
    testworld::Ui().AnswerMsgBox(vbOK, "Paste action aborted. You are copying onto yourself");
    w.PasteCat_Click(3);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_EQ(PolicyCount, policies);

    const QStringList machine = ChainTexts(2, 0);
    // With an empty Machine chain the comparison of the User chain below would hold even if
    // nothing were pasted.
    ASSERT_FALSE(machine.isEmpty());
    const QStringList user = ChainTexts(2, 1);
    // This is the same category record seen from the User side. Source and target chains differ,
    // so the merge is allowed: it adds no category and appends copies of the Machine policies
    // behind the User ones.
    Click(w, "UC2-A2");
    testworld::Ui().AnswerMsgBox(vbYes, "There is already a category called 'Zeta Shared'.");
    w.PasteCat_Click(3);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_EQ(ChainTexts(2, 1), user + machine);
    EXPECT_EQ(ChainTexts(2, 0), machine);
    EXPECT_TRUE(TemplateFiles[size_t(base)].Changed);
}

TEST_F(ZMainScreenCategoriesTest, PasteIntoAnArchivedADMXFileIsRefused) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep");
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    // Source 0 marks the file as archived. It is set after the copy, so only the target is
    // affected.
    TemplateFiles[size_t(dep)].Source = 0;
    Click(w, "MC3-A3");
    const QStringList tree = Tree(w);
    const size_t categories = Categories.size();
    testworld::Ui().AnswerMsgBox(vbOK, "This Category is from an archived ADMX file and so cannot be modified");
    w.PasteCat_Click(4);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
}

TEST_F(ZMainScreenCategoriesTest, ABranchThousandsDeepIsCopiedAndPasted) {
    // Nested categories as deep as a hostile file makes them.
    QByteArray adm = "CLASS MACHINE\r\n";
    // A copy or paste that called itself once per level would need 3000 nested calls here.
    constexpr int depth = 3000;
    for (int i = 0; i < depth; ++i) adm += "CATEGORY C" + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < depth; ++i) adm += "END CATEGORY\r\n";
    ZMainScreen& w = WithCatalogueAndAdm(adm);
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    ASSERT_EQ(w.CategoryClipboard.size(), size_t(depth));
    // The clipboard lists parents before children, so the deepest category is the last entry.
    EXPECT_EQ(w.CategoryClipboard.back().CatText, "C" + QString::number(depth - 1));
    const size_t before = Categories.size();
    w.PasteCat_Click(2);
    EXPECT_EQ(Categories.size(), before + depth);
    EXPECT_EQ(w.CatName->text(), "C" + QString::number(depth - 1));
}

// The images after a paste and a delete are those a repaint of both whole
// branches gives, with configured policies among those moved.
TEST_F(ZMainScreenCategoriesTest, PastesAndDeletesLeaveTheImagesAWholeRepaintGives) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    // Key and image of every node in tree order, so a difference shows which node has the wrong
    // image.
    auto images = [&w] {
        QStringList out;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
            out << Key(w, w.TreeHost->IdOf(*it)) + " " + QString::number(w.TreeHost->NodeImage(w.TreeHost->IdOf(*it)));
        return out;
    };
    // Compares the images left by the last step with those of a full repaint. The repaint also
    // leaves the tree correct, so each later mismatch belongs to the step just before it.
    auto matchesRepaint = [&] {
        const QStringList now = images();
        w.ResetImageBranch(2);
        EXPECT_EQ(now, images());
    };
    // The Machine policies of the .adm file configured in the shown set.
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == FileRow("C:\\Templates\\a.adm"))
            PolicyArray[size_t(p)].States.assign(1, 1);
    // The states were written past the window, so the images must be brought up to date before the
    // first comparison.
    w.ResetImageBranch(2);
    Click(w, "MC4-A4");
    w.CopyCat_Click();
    // The second visit to MC3-A3 finds the branch from the first one there, so the merge path is
    // covered as well as the plain paste.
    for (const char* at : {"MC3-A3", "MC2-A2", "MC3-A3"}) {
        SCOPED_TRACE(at);
        Click(w, at);
        testworld::Ui().SetLenientMsgBoxes(true);  // the merge question: Yes
        w.PasteCat_Click(4);
        matchesRepaint();
    }
    // A configured branch, then the category holding it, deleted.
    Click(w, "MC" + QString::number(qint32(Categories.size()) - 2) + "-A3");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm");
    testworld::Ui().AnswerMsgBox(vbYes, "** Warning **");
    // From here on the expected questions are the queued ones, in order, so the check that all
    // were answered says something about the deletes.
    testworld::Ui().SetLenientMsgBoxes(false);
    w.DelCat_Click();
    matchesRepaint();
    Click(w, "MC2-A2");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm");
    testworld::Ui().AnswerMsgBox(vbYes, "** Warning **");
    w.DelCat_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    matchesRepaint();
    // This delete is on the source side, in the .adm file whose policies were configured, so the
    // images above the removed node have to be worked out again there too.
    Click(w, "MC5-A4");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm");
    w.DelCat_Click();
    matchesRepaint();
}

}  // namespace

// "Add/Remove Referenced ADMX files": the two lists, the files the edited
// file depends on (which cannot be removed), moving entries both ways, and
// OK and Cancel on the properties dialog's list.
#include "DialogTestSupport.h"
#include "editor/ZADMXFilesUsed.h"
#include "editor/ZADMXProperties.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace dlgtest;

namespace {

class FilesUsed : public DialogTest {
protected:
    static QStringList Texts(const QListWidget* list) {
        QStringList out;
        for (int r = 0; r < list->count(); ++r) out << list->item(r)->text();
        return out;
    }
    static void Select(QListWidget* list, const QStringList& texts) {
        for (int r = 0; r < list->count(); ++r) list->item(r)->setSelected(texts.contains(list->item(r)->text()));
    }
    // A bare ADMX record of the model.
    static qint32 AddRecord(const QString& name, const QString& ns) {
        TemplateFiles.emplace_back();
        TemplateFileEntry& f = TemplateFiles.back();
        f.IsADMX = true;
        f.Name = name;
        f.Source = 2;
        f.Target = {0, name, ns};
        return qint32(TemplateFiles.size()) - 1;
    }
    static qint32 AddCategory(qint32 owner, qint32 parent) {
        Categories.emplace_back();
        Categories.back().OwnerFile = owner;
        Categories.back().Parent = parent;
        const qint32 c = qint32(Categories.size()) - 1;
        TemplateFileEntry& f = TemplateFiles[size_t(owner)];
        if (f.LastCategory)
            Categories[size_t(f.LastCategory)].NextOfFile = c;
        else
            f.FirstCategory = c;
        f.LastCategory = c;
        return c;
    }
    static qint32 AddPolicy(qint32 owner, qint32 category, size_t cls) {
        PolicyArray.emplace_back();
        const qint32 p = qint32(PolicyArray.size()) - 1;
        PolicyArray.back().OwnerFile = owner;
        PolicyArray.back().NextPolicy = Categories[size_t(category)].FirstPolicy[cls];
        Categories[size_t(category)].FirstPolicy[cls] = p;
        return p;
    }
};

TEST_F(FilesUsed, AFileTheEditedOneDependsOnCannotBeRemoved) {
    Catalogue("catalogue");
    LoadFiles({"dep", "alpha"});
    const qint32 dep = Row("dep");
    // dep also references alpha, which none of its categories or policies uses.
    TemplateFiles[size_t(dep)].Using.push_back({Row("alpha"), "a", "Test.Policies.Alpha"});
    ZADMXProperties properties(dep, *host);
    ZADMXFilesUsed d(dep, properties.ListView1);
    EXPECT_EQ(d.windowTitle(), "Add/Remove Referenced ADMX files");
    // In the order of the properties list.
    EXPECT_EQ(Texts(d.List1[0]), QStringList({"base", "alpha"}));
    EXPECT_TRUE(Texts(d.List1[1]).isEmpty());
    EXPECT_EQ(d.List1[0]->item(0)->data(Qt::UserRole).toInt(), -Row("base"));  // in use
    EXPECT_EQ(d.List1[0]->item(1)->data(Qt::UserRole).toInt(), Row("alpha"));

    // Both selected: alpha moves, base stays with one message.
    Select(d.List1[0], {"alpha", "base"});
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot remove 'base'\r\rIt is already referenced by this ADMX file");
    QTest::mouseClick(d.Command2[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Texts(d.List1[0]), QStringList({"base"}));
    EXPECT_EQ(Texts(d.List1[1]), QStringList({"alpha"}));
    QTest::mouseClick(d.Command1[0], Qt::LeftButton);
    EXPECT_EQ(Rows(properties.ListView1), QStringList({"base|base|Test.Policies.Base"}));
    QTest::mouseClick(properties.Command1[0], Qt::LeftButton);
    ASSERT_EQ(TemplateFiles[size_t(dep)].Using.size(), 2u);
    EXPECT_EQ(TemplateFiles[size_t(dep)].Using[1].FileIndex, Row("base"));
}

TEST_F(FilesUsed, EachKindOfDependenceHoldsTheFile) {
    ResetTemplateModel();
    const qint32 edited = AddRecord("edited", "E");
    const qint32 other = AddRecord("other", "O");
    const qint32 free = AddRecord("free", "F");
    const qint32 ownCategory = AddCategory(edited, 0);
    const qint32 otherCategory = AddCategory(other, 0);
    EXPECT_FALSE(ZADMXFilesUsed::FileInUse(edited, other));

    // a. A category of the edited file placed below one of file i.
    Categories[size_t(ownCategory)].Parent = otherCategory;
    EXPECT_TRUE(ZADMXFilesUsed::FileInUse(edited, other));
    EXPECT_FALSE(ZADMXFilesUsed::FileInUse(edited, free));
    Categories[size_t(ownCategory)].Parent = 0;

    // b. A policy of the edited file in a User chain of file i's category.
    const qint32 policy = AddPolicy(edited, otherCategory, 1);
    EXPECT_TRUE(ZADMXFilesUsed::FileInUse(edited, other));
    Categories[size_t(otherCategory)].FirstPolicy[1] = 0;
    EXPECT_FALSE(ZADMXFilesUsed::FileInUse(edited, other));

    // c. A policy of the edited file supported on a definition of file i.
    SupportedArray.emplace_back();
    SupportedArray.back().OwnerFile = other;
    PolicyArray[size_t(policy)].SupportedOn = {1, qint32(SupportedArray.size()) - 1, 0, 0, 0};
    EXPECT_TRUE(ZADMXFilesUsed::FileInUse(edited, other));
    EXPECT_FALSE(ZADMXFilesUsed::FileInUse(edited, free));
}

TEST_F(FilesUsed, ListsEveryOtherAdmxRecordAndMovesBothWays) {
    ResetTemplateModel();
    const qint32 edited = AddRecord("edited", "E");
    AddRecord("one", "N1");
    AddRecord("two", "N2");
    // Two records declaring one namespace are both referenced by it.
    AddRecord("twin1", "Shared");
    AddRecord("twin2", "shared");
    TemplateFiles.emplace_back();  // an .adm record
    TemplateFiles.back().Name = "C:\\x.adm";
    TemplateFiles[size_t(edited)].Using = {{}, {Row("twin1"), "s", "SHARED"}};
    ZADMXProperties properties(edited, *host);
    ZADMXFilesUsed d(edited, properties.ListView1);
    EXPECT_EQ(Texts(d.List1[0]), QStringList({"twin1", "twin2"}));
    EXPECT_EQ(Texts(d.List1[1]), QStringList({"one", "two"}));

    Select(d.List1[1], {"two"});
    QTest::mouseClick(d.Command2[1], Qt::LeftButton);
    EXPECT_EQ(Texts(d.List1[0]), QStringList({"twin1", "twin2", "two"}));
    // A double click moves the selection of its list.
    Select(d.List1[0], {"twin1"});
    d.List1_DblClick(0);
    EXPECT_EQ(Texts(d.List1[1]), QStringList({"one", "twin1"}));
    QTest::mouseClick(d.Command1[0], Qt::LeftButton);
    EXPECT_EQ(Rows(properties.ListView1), QStringList({"twin2|twin2|shared", "two|two|N2"}));
}

TEST_F(FilesUsed, FilesInUseAmongTheSelectedAreNamedInOneMessage) {
    ResetTemplateModel();
    const qint32 edited = AddRecord("edited", "E");
    const qint32 one = AddRecord("one", "N1");
    const qint32 two = AddRecord("two", "N2");
    AddRecord("spare", "N3");
    // The edited file has a policy in a category of each of one and two.
    for (const qint32 used : {one, two}) AddPolicy(edited, AddCategory(used, 0), 0);
    TemplateFiles[size_t(edited)].Using = {{}, {one, "n1", "N1"}, {two, "n2", "N2"}, {Row("spare"), "n3", "N3"}};
    ZADMXProperties properties(edited, *host);
    ZADMXFilesUsed d(edited, properties.ListView1);
    ASSERT_EQ(Texts(d.List1[0]), QStringList({"one", "two", "spare"}));
    Select(d.List1[0], {"one", "two", "spare"});
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot remove 'one', 'two'\r\rThey are already referenced by this ADMX file");
    QTest::mouseClick(d.Command2[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_EQ(Texts(d.List1[0]), QStringList({"one", "two"}));
    EXPECT_EQ(Texts(d.List1[1]), QStringList({"spare"}));
}

TEST_F(FilesUsed, CancelLeavesThePropertiesListAsItWas) {
    Catalogue("catalogue");
    LoadFiles({"dep"});
    const qint32 dep = Row("dep");
    ZADMXProperties properties(dep, *host);
    const QStringList before = Rows(properties.ListView1);
    {
        ZADMXFilesUsed d(dep, properties.ListView1);
        Select(d.List1[1], {"alpha"});
        QTest::mouseClick(d.Command2[1], Qt::LeftButton);
        QTest::mouseClick(d.Command1[1], Qt::LeftButton);
    }
    EXPECT_EQ(Rows(properties.ListView1), before);
    // OK with unchanged lists rebuilds the same rows.
    ZADMXFilesUsed d(dep, properties.ListView1);
    QTest::mouseClick(d.Command1[0], Qt::LeftButton);
    EXPECT_EQ(Rows(properties.ListView1), before);
}

}  // namespace

namespace {
TEST_F(FilesUsed, NothingIsCutAtTheOpeningSize) {
    Catalogue("catalogue");
    LoadFiles({"dep"});
    ZADMXProperties properties(Row("dep"), *host);
    ZADMXFilesUsed d(Row("dep"), properties.ListView1);
    ExpectNothingCut(&d);
}
}  // namespace

// The enum of the writers' pair with every element kind, whose items set
// further values (valueList), opened in the multi-key editor from the Edit
// Policy window and saved without a change: the pair written then reloads
// to the model it came from; given eleven keys, it is written, reloaded and
// opens with them in both views.
#include "../writers/WriterTestSupport.h"
#include "DropListTestSupport.h"

#include "foundation/OKGeneral.h"
#include "parteditors/PartEditors.h"
#include "parteditors/ZDropEditReg.h"
#include "parteditors/ZEditDropListMulti.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditWorkingSet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {
using namespace writertest;
using droptest::Rows;

// The enum part of the policy selected in a fresh Edit Policy window, edited
// by act in the multi-key editor and saved; the window is saved too.
void EditBothPolicysEnum(const std::function<void(ZEditDropListMulti&)>& act) {
    qint32 policy = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == "BothPolicy" && !PolicyArray[size_t(p)].IsSplitCopy) policy = p;
    ASSERT_GT(policy, 0);
    ZFullEdit w(policy, QString(), nullptr);
    bool found = false;
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].PartType == PartDropDownList) {
            QTest::mouseClick(w.LabelPart[size_t(WorkPartList[i].FrameIndex)], Qt::LeftButton);
            found = true;
        }
    ASSERT_TRUE(found);
    bool opened = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* m = qobject_cast<ZEditDropListMulti*>(d);
            if (!m) return 0;
            opened = true;
            act(*m);
            m->OkCmd->click();
            return 1;
        },
        "ZEditDropListMulti");
    w.EditProperties->click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(CancelFlag, 0);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
}

TEST(DropListRealTemplate, TheEveryPairsEnumSavedUnchangedReloadsEqual) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every");
    const QStringList before = Blocks(every);
    EditBothPolicysEnum([](ZEditDropListMulti& m) {
        EXPECT_EQ(m.ListView1[1]->topLevelItemCount(), 2);
        EXPECT_EQ(m.ListView1[1]->topLevelItem(1)->text(1), "Speed");
        EXPECT_EQ(m.ListView1[0]->topLevelItemCount(), 2);
    });
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, every));
    ASSERT_TRUE(Save(editor, FileNamed("base")));
    LoadFolder(editor, {"every"});
    const QStringList after = Blocks(FileNamed("every"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}

TEST(DropListRealTemplate, ElevenKeysAreWrittenReloadedAndShownInBothViews) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    EditBothPolicysEnum([](ZEditDropListMulti& m) {
        for (int k = 3; k <= 11; ++k) {
            testworld::Ui().AnswerModal(
                [k](QDialog* d) {
                    auto* r = qobject_cast<ZDropEditReg*>(d);
                    if (!r) return 0;
                    r->RegKey->setText(QStringLiteral("Software\\Policies\\Contoso\\Key%1").arg(k));
                    r->RegKeyValueName->setText(QStringLiteral("Value%1").arg(k));
                    r->OkCmd->click();
                    return 1;
                },
                "ZDropEditReg");
            m.RegKeysAdd->click();
            // The new key's cells, typed in the View By Registry Key panel.
            m.SSTab1->setCurrentIndex(1);
            for (int s = 1; s <= 2; ++s) {
                m.ListView2_ItemClick(1, m.ListView2[1]->topLevelItem(s - 1));
                m.Panel[1]->StringOpt->click();
                m.Panel[1]->StringValue->setText(QStringLiteral("k%1s%2").arg(k).arg(s));
            }
        }
        EXPECT_EQ(m.ListView1[1]->topLevelItemCount(), 11);
        EXPECT_EQ(m.MultiKeyValues.size(), 21u);
    });
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    ASSERT_TRUE(Save(editor, FileNamed("base")));
    LoadFolder(editor, {"every"});
    EditBothPolicysEnum([](ZEditDropListMulti& m) {
        ASSERT_EQ(m.ListView1[1]->topLevelItemCount(), 11);
        EXPECT_EQ(Rows(m.ListView1[1]).last(), "Software\\Policies\\Contoso\\Key11|Value11");
        // View By Selection: the second selection's value under every key.
        m.ListView1_ItemClick(0, m.ListView1[0]->topLevelItem(1));
        EXPECT_EQ(m.ListView2[0]->topLevelItemCount(), 11);
        EXPECT_EQ(m.ListView2[0]->topLevelItem(10)->text(3), "k11s2");
        // View By Registry Key: key 7's value for each selection.
        m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(6));
        EXPECT_EQ(Rows(m.ListView2[1]), QStringList({"Low|String|k7s1", "High|String|k7s2"}));
    });
}
}  // namespace

// The enum of the writers' pair with every element kind, whose items set
// further values (valueList), opened in the multi-key editor from the Edit
// Policy window and saved without a change: the pair written then reloads
// to the model it came from.
#include "../writers/WriterTestSupport.h"

#include "foundation/OKGeneral.h"
#include "parteditors/PartEditors.h"
#include "parteditors/ZEditDropListMulti.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditWorkingSet.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
using namespace writertest;

TEST(DropListRealTemplate, TheEveryPairsEnumSavedUnchangedReloadsEqual) {
    // The part editors alone: the load's report windows stay unwired.
    ZFullEdit::ShowPartEditor = [](short type, bool multiKey, QWidget* host) { ShowPartEditor(type, multiKey, host); };
    struct Unwire {
        ~Unwire() { ZFullEdit::ShowPartEditor = nullptr; }
    } unwire;
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every");
    const QStringList before = Blocks(every);
    qint32 policy = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == "BothPolicy" && !PolicyArray[size_t(p)].IsSplitCopy) policy = p;
    ASSERT_GT(policy, 0);
    {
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
            [&opened](QDialog* d) {
                auto* m = qobject_cast<ZEditDropListMulti*>(d);
                if (!m) return 0;
                opened = true;
                EXPECT_EQ(m->ListView1[1]->topLevelItemCount(), 2);
                EXPECT_EQ(m->ListView1[1]->topLevelItem(1)->text(1), "Speed");
                EXPECT_EQ(m->ListView1[0]->topLevelItemCount(), 2);
                m->OkCmd->click();
                return 1;
            },
            "ZEditDropListMulti");
        w.EditProperties->click();
        EXPECT_TRUE(opened);

        EXPECT_EQ(CancelFlag, 0);
        w.SaveIt->click();
        ASSERT_EQ(CancelFlag, 0);
    }
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, every));
    ASSERT_TRUE(Save(editor, FileNamed("base")));
    LoadFolder(editor, {"every"});
    const QStringList after = Blocks(FileNamed("every"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}
}  // namespace

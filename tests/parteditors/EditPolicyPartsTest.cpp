// The part editors opened from the Edit Policy window through its own Add
// buttons and Edit Properties: each kind added, cancelled, closed by its
// close box and edited, the policy saved and reopened with the same parts.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditCheckBox.h"
#include "parteditors/ZEditCombo.h"
#include "parteditors/ZEditList.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditText.h"
#include "parteditors/ZEditTextBox.h"
#include "platform/Ui.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "templatemodel/ValuePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using namespace parttest;

// These tests drive the policy window by real clicks and let scripted answers fill in the modal
// part editors that open. An editor's OK puts its fields in the global working set, SaveIt carries
// them into PolicyArray, PartIndex and the array of each kind, and a second window reads them back
// from there. Since a modal editor holds up the click that opens it, its answer must be queued
// with Answer before that click. WorkPartList and CancelFlag are shared by window, editors and
// test, so a check reflects whichever acted last.
class EditPolicyPartsTest : public PartEditorTest {
protected:
    // The base goes first: it resets the working set, the flags and the default key for the
    // fixture's policies to be loaded on top.
    void SetUp() override {
        PartEditorTest::SetUp();
        Load(QStringLiteral("allkinds.adm"), admtest::FixtureBytes(QStringLiteral("allkinds.adm")));
    }
    // Policies count from 1, so 0 can mean "not found". A miss records a failure but does not stop
    // the test, which then goes on with index 0.
    qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }
    // Slot 0 of WorkPartList holds no part. FrameIndex, not the position in the list, says which
    // label of the window belongs to a part, so the captions come out in part order.
    static QStringList Captions(const ZFullEdit& w) {
        QStringList c;
        for (size_t i = 1; i < WorkPartList.size(); ++i) c << w.LabelPart[size_t(WorkPartList[i].FrameIndex)]->text();
        return c;
    }
    // Answers the next editor of the class: fill runs on it, then it ends by OK, Cancel or its close box.
    enum class Ending { Ok, Cancel, CloseBox };
    // The inner lambda copies fill, ending and host because it runs only when a later click opens
    // the editor. What host points to must still exist then.
    template <class Editor>
    void Answer(std::function<void(Editor&)> fill, Ending ending, QWidget** host = nullptr) {
        testworld::Ui().AnswerModal(
            [=](QDialog* d) {
                auto* e = qobject_cast<Editor*>(d);
                EXPECT_NE(e, nullptr) << d->metaObject()->className();
                if (!e) return 0;
                if (host) *host = e->Host();
                if (fill) fill(*e);
                if (ending == Ending::Ok) {
                    e->OkCmd->click();
                } else if (ending == Ending::Cancel) {
                    e->Cancel->click();
                } else {
                    // QDialog turns a close event into a rejection only while it is visible, so
                    // the editor is shown before it is closed.
                    e->show();
                    e->close();
                }
                return 0;
            },
            QString::fromLatin1(Editor::staticMetaObject.className()));
    }
};

TEST_F(EditPolicyPartsTest, EachKindIsAddedEditedCancelledAndClosedAndSavedAsBuilt) {
    const qint32 policy = PolicyNamed("Lock screen");
    // With no parts of its own, the policy opens as an empty window, and the part numbers below
    // follow from the order of the Add clicks alone.
    PolicyArray[size_t(policy)].NumParts = 0;
    ZFullEdit w(policy, QString(), nullptr);
    ASSERT_FALSE(DefaultRegKey.isEmpty());
    // Copied now because an editor's OK can change DefaultRegKey; the saved numeric part is
    // compared with this key at the end.
    const QString key = DefaultRegKey;

    // A cancelled or closed editor adds nothing, whatever a browse left in the flag.
    for (Ending ending : {Ending::Cancel, Ending::CloseBox}) {
        Answer<ZEditTextBox>(
            [](ZEditTextBox& e) {
                e.Title->setText(QStringLiteral("never"));
                // Stands in for a browse that was accepted inside the editor, which leaves 0 here.
                // The ending has to set the flag back to VbTrue, or the window would take the
                // editor as accepted.
                CancelFlag = 0;
            },
            ending);
        w.AddBox[PartEditText]->click();
        // One entry is the unused slot 0, so the list holds no part.
        EXPECT_EQ(WorkPartList.size(), 1u);
        EXPECT_EQ(CancelFlag, VbTrue);
    }

    QWidget* host = nullptr;
    Answer<ZEditText>([](ZEditText& e) { e.Title->setText(QStringLiteral("Read this:")); }, Ending::Ok, &host);
    w.AddBox[PartText]->click();
    // The editor must have been opened on this window, not on none or another.
    EXPECT_EQ(host, &w);
    Answer<ZEditTextBox>(
        [](ZEditTextBox& e) {
            e.Title->setText(QStringLiteral("Name:"));
            e.RegKeyValueName->setText(QStringLiteral("Name"));
            e.Default->setText(QStringLiteral("n1"));
            e.EditTextMaxLen->setText(QStringLiteral("30"));
        },
        Ending::Ok);
    w.AddBox[PartEditText]->click();
    Answer<ZEditNumeric>(
        [](ZEditNumeric& e) {
            e.Title->setText(QStringLiteral("Count:"));
            e.RegKeyValueName->setText(QStringLiteral("Count"));
            e.NumericMin->setText(QStringLiteral("1"));
            e.NumericMax->setText(QStringLiteral("9"));
            e.NumericDefault->setText(QStringLiteral("3"));
            e.NumericSpinner->setChecked(true);
            e.NumericSpinAmount->setText(QStringLiteral("2"));
        },
        Ending::Ok);
    w.AddBox[PartNumeric]->click();
    // A new part's preview shows what its editor gave it.
    EXPECT_EQ(w.NumericShow.back()->text(), QStringLiteral("3"));
    Answer<ZEditList>(
        [](ZEditList& e) {
            e.Title->setText(QStringLiteral("Folders"));
            e.UsePrefix->setChecked(true);
            e.ListBoxValueName->setText(QStringLiteral("F"));
        },
        Ending::Ok);
    w.AddBox[PartListBox]->click();
    Answer<ZEditCombo>(
        [](ZEditCombo& e) {
            e.Title->setText(QStringLiteral("Colour:"));
            e.RegKeyValueName->setText(QStringLiteral("Colour"));
            // Each click starts a new row and the text goes into that row. After the loop "green"
            // is the row being edited, so it is the one ComboMakeDefault marks.
            for (const char* s : {"red", "green"}) {
                e.ComboAddSuggestion->click();
                e.ComboSuggestionText->setText(QString::fromLatin1(s));
            }
            e.ComboMakeDefault->click();
        },
        Ending::Ok);
    w.AddBox[PartComboBox]->click();
    {
        QStringList items;
        for (int i = 0; i < w.Combo0.back()->count(); ++i) items << w.Combo0.back()->itemText(i);
        EXPECT_EQ(items, QStringList({"red", "green"}));
        EXPECT_EQ(w.Combo0.back()->currentText(), QStringLiteral("green"));
    }
    Answer<ZEditCheckBox>(
        [](ZEditCheckBox& e) {
            e.Title->setText(QStringLiteral("Also lock"));
            // This answer is queued while the check box editor is already open, because AddItem
            // opens a second modal window on top of it. Queued after the click, it would come too
            // late.
            testworld::Ui().AnswerModal(
                [](QDialog* d) {
                    auto* r = qobject_cast<ZRegEdit*>(d);
                    EXPECT_NE(r, nullptr);
                    if (!r) return 0;
                    r->RegKeyValueName->setText(QStringLiteral("AlsoLock"));
                    r->Panel[0]->Choose(TypeNumeric);
                    r->Panel[0]->NumericValue->setText(QStringLiteral("1"));
                    r->Panel[1]->Choose(TypeNumeric);
                    r->Panel[1]->NumericValue->setText(QStringLiteral("0"));
                    r->OkCmd->click();
                    return 0;
                },
                QStringLiteral("ZRegEdit"));
            e.AddItem->click();
        },
        Ending::Ok);
    w.AddBox[PartCheckBox]->click();
    const QStringList built{"Read this:", "Name:", "Count:", "Folders", "Colour:", "Also lock"};
    EXPECT_EQ(Captions(w), built);

    // Edit Properties with Cancel and with the close box changes nothing; OK renames.
    QTest::mouseClick(w.LabelPart[size_t(WorkPartList[2].FrameIndex)], Qt::LeftButton);
    // Edit Properties works on the selected part. Parts count from 1, so 2 is "Name:"; with
    // another one selected, the answers queued for ZEditTextBox would meet the wrong editor.
    ASSERT_EQ(w.PartSelected(), 2);
    for (Ending ending : {Ending::Cancel, Ending::CloseBox}) {
        Answer<ZEditTextBox>([](ZEditTextBox& e) { e.Title->setText(QStringLiteral("changed")); }, ending);
        w.EditProperties->click();
        EXPECT_EQ(Captions(w), built);
        // The caption could be right while the record had changed, so the record is checked too.
        // WorkIndex is the part's place in the array of its own kind.
        EXPECT_EQ(WorkEditTextParts[size_t(WorkPartList[2].WorkIndex)].Text, QStringLiteral("Name:"));
    }
    Answer<ZEditTextBox>(
        [](ZEditTextBox& e) {
            EXPECT_EQ(e.Default->text(), QStringLiteral("n1"));
            e.Title->setText(QStringLiteral("User name:"));
        },
        Ending::Ok);
    w.EditProperties->click();
    // The string list counts from 0 and WorkPartList from 1, so part 2 is entry 1 here.
    QStringList edited = built;
    edited[1] = QStringLiteral("User name:");
    EXPECT_EQ(Captions(w), edited);

    testworld::Ui().SetLenientMsgBoxes(true);
    w.SaveIt->click();
    // A refused save would leave the stored arrays without these parts, so the test stops here
    // before indexing into them.
    ASSERT_EQ(CancelFlag, 0);
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    ASSERT_EQ(p.NumParts, 6);
    // Saved parts lie one after another from FirstPart: +0 is "Read this:", +2 "Count:", +4
    // "Colour:" and +5 "Also lock". The entry gives the kind and the index within that kind's
    // array, so the kind is asserted before NumericParts is indexed.
    const PartIndexEntry& numeric = PartIndex[size_t(p.FirstPart + 2)];
    ASSERT_EQ(numeric.PartType, PartNumeric);
    const NumericPart& n = NumericParts[size_t(numeric.Index)];
    EXPECT_EQ(n.Key, key);
    // The three fields are strings, so + joins them: "1", "9" and "3" give "193", and one
    // comparison covers all three.
    EXPECT_EQ(n.Min + n.Max + n.Default, QStringLiteral("193"));
    EXPECT_EQ(n.Spin, 2);
    const ComboBoxPart& c = ComboBoxParts[size_t(PartIndex[size_t(p.FirstPart + 4)].Index)];
    // Suggestions count from 1 as well; the empty first entry is the unused slot 0.
    EXPECT_EQ(c.Suggestions, (QStringList{"", "red", "green"}));
    EXPECT_EQ(c.Default, QStringLiteral("green"));
    const CheckBoxPart& b = CheckBoxParts[size_t(PartIndex[size_t(p.FirstPart + 5)].Index)];
    // The two panel values, 1 and 0, belong to a single action, so one row in the editor saves as
    // one action.
    ASSERT_EQ(b.NumActions, 1);
    EXPECT_EQ(ActionList[size_t(b.FirstAction)].ValueName, QStringLiteral("AlsoLock"));

    // Reopened, the policy shows the same parts, and each editor the same fields.
    ZFullEdit again(policy, QString(), nullptr);
    // WorkPartList is global, so its frame numbers are now looked up in the window opened last.
    EXPECT_EQ(Captions(again), edited);
    QTest::mouseClick(again.LabelPart[size_t(WorkPartList[5].FrameIndex)], Qt::LeftButton);
    Answer<ZEditCombo>(
        [](ZEditCombo& e) {
            EXPECT_EQ(e.ComboSuggestionList->topLevelItemCount(), 2);
            // Rows count from 0, so row 1 is "green", and its second column carries the default
            // mark.
            EXPECT_EQ(e.ComboSuggestionList->topLevelItem(1)->text(1), QStringLiteral("Default"));
        },
        Ending::Cancel);
    again.EditProperties->click();
    QTest::mouseClick(again.LabelPart[size_t(WorkPartList[4].FrameIndex)], Qt::LeftButton);
    Answer<ZEditList>(
        [](ZEditList& e) {
            EXPECT_TRUE(e.UsePrefix->isChecked());
            EXPECT_EQ(e.ListBoxValueName->text(), QStringLiteral("F"));
        },
        Ending::Cancel);
    again.EditProperties->click();
    // An answer still queued would mean that an expected editor never opened.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(EditPolicyPartsTest, ADoubleClickOnACaptionOpensThePartsEditor) {
    const qint32 policy = PolicyNamed("Use a proxy server");
    ZFullEdit w(policy, QString(), nullptr);
    Answer<ZEditNumeric>(
        [](ZEditNumeric& e) {
            // The fixture's own value, which shows that the double click opened the editor on the
            // existing part and not on a new one.
            EXPECT_EQ(e.NumericSpinAmount->text(), QStringLiteral("15"));
            e.Title->setText(QStringLiteral("Wait:"));
        },
        Ending::Ok);
    // The double click alone has to select the part and open its editor; Edit Properties is not
    // used.
    QTest::mouseDClick(w.LabelPart[size_t(WorkPartList[2].FrameIndex)], Qt::LeftButton);
    EXPECT_EQ(w.LabelPart[size_t(WorkPartList[2].FrameIndex)]->text(), QStringLiteral("Wait:"));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(EditPolicyPartsTest, InWizardModeTheEditorSitsBesideTheWindowGivenWithoutClientExtension) {
    QWidget step;
    step.resize(300, 200);
    step.move(150, 120);
    step.show();
    // Set before the editors are built, since they are examined without being shown. TearDown
    // clears it again.
    WizardActive = true;
    ZEditNumeric editor(&step);
    // The offset is 300 twips at 15 to the pixel, so 20 pixels right and down from the outer
    // corner of the step window, its frame included.
    EXPECT_EQ(editor.pos(), step.frameGeometry().topLeft() + QPoint(300 / 15, 300 / 15));
    // isHidden() is true only for a control hidden on its own account, so it works on an editor
    // not yet shown, where isVisible() would be false for all of them.
    EXPECT_TRUE(editor.Clientext->isHidden());
    EXPECT_TRUE(editor.NumericLabel8->isHidden());
    ZEditCombo combo(&step);
    EXPECT_TRUE(combo.UsingTheWizard->isHidden());
}
}  // namespace

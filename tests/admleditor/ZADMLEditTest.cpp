// The policy language editor driven offscreen through its controls: both
// panels filled from their languages, the rows stacked, the right panel's
// refusal, text parts added, deleted and moved from the keyboard, caption
// layout, the drop-down options panel, spin amounts, the numeric default,
// the supportedOn question, and the save through Save, Cancel and the close
// box into the model and the ADML file.
#include "ZADMLEditTestSupport.h"

#include "admleditor/ZSaveADMLFiles.h"
#include "platform/HelpWindow.h"

#include <QTextBrowser>

#include <pugixml.hpp>

using namespace admledittest;

namespace {

// A test opens a policy on the main screen, and EditPolicy hands the open window to its lambda.
// Each lambda ends by closing the window through Save, Cancel or the close box. Queued message box
// answers have to be in place before the action that brings the box up.
class ZADMLEditTest : public LangEditFixture {};

// Goes through WorkPartList and its FrameIndex rather than through FramePart directly, as the list
// holds the order on show and frames keep their index when parts are moved.
QStringList Tops(const ZADMLEdit& w) {
    QStringList out;
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        out << QString::number(ZADMLEdit::Twips(w.FramePart[size_t(WorkPartList[i].FrameIndex)]).top());
    return out;
}

// What the window cuts or hides at its opening size; the part lists scroll
// within their frames, so reaching beyond them is their purpose.
QString Faults(ZADMLEdit& w) {
    // The faults arrive as one string and are split first, so that only an entry matching in full
    // is taken out and other faults of the part lists still show.
    QStringList faults = admldialogtest::OpeningFaults(&w).split("; ", Qt::SkipEmptyParts);
    faults.removeAll("PartList reaches out of PartListFrame2");
    faults.removeAll("DPartList reaches out of DPartListFrame2");
    return faults.join("; ");
}

// WorkIndex counts within the array of one kind of control, so the refId must belong to a
// drop-down list; another kind's index would pick an unrelated list.
QComboBox* LeftList(const ZADMLEdit& w, const QString& refId) {
    return w.DropList0[size_t(WorkPartList[size_t(EntryOf(w, refId))].WorkIndex)];
}

// The right panel's control of a row, by its caption.
QWidget* RightControl(const ZADMLEdit& w, const QString& caption) {
    // Captions are compared in the order of the rows and the first match wins, so a test has to
    // ask for a caption that occurs once.
    for (size_t i = 1; i < w.dLabelPart.size(); ++i) {
        if (w.dLabelPart[i]->text() != caption) continue;
        // The label's Tag holds the part type and the control's index, joined by a hyphen: "11-2"
        // would be DropList0[2]. The right panel's controls sit in the same arrays as the left
        // panel's, which is why the index has to come from the label.
        const QStringList tag = w.dLabelPart[i]->property("Tag").toString().split('-');
        const size_t c = tag[1].toUInt();
        switch (tag[0].toInt()) {
            case PartDropDownList: return w.DropList0[c];
            case PartComboBox: return w.Combo0[c];
            case PartEditText: return w.TextBoxShow[c];
            case PartCheckBox: return w.CheckBoxShow[c];
            case PartNumeric: return w.NumericShow[c];
            case PartListBox: return w.ListBoxShow[c];
            default: return nullptr;
        }
    }
    // Null stands for a caption that is not there as well as for a part without a control, such as
    // a plain text.
    return nullptr;
}

TEST_F(ZADMLEditTest, BothPanelsShowEveryPartKindFromTheirLanguageAndStackTheRows) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        EXPECT_EQ(w.windowTitle(), "Edit Policy - Zwei Listen");
        EXPECT_EQ(w.HeadTitle->text(), "Zwei Listen");
        EXPECT_EQ(w.FrameEdit->title(), "Langauge (Editable): de-DE");
        EXPECT_EQ(w.FrameDefault->title(), "Default Laungauge: en-US");
        EXPECT_EQ(w.HeadTitledefault->text(), "Two lists");
        EXPECT_EQ(w.SupportedOnEdit->text(), "Die Basis");
        EXPECT_EQ(w.SupportedOnDefault->text(), "The base");
        EXPECT_EQ(w.ExplainEditFull[0]->toPlainText(), "Farbe und Größe");
        // Index 0 is the explain text of the left panel, index 1 that of the right.
        EXPECT_FALSE(w.ExplainEditFull[1]->isEnabled());
        EXPECT_EQ(Captions(w), (QStringList{"Beide wählen", "Farbe", "Größe", "Wo", "Name", "Markieren", "Anzahl",
                                            "Groß", "Server"}));

        // Each drop-down list shows its own items, in the panel's language.
        QComboBox* colour = LeftList(w, "Colour");
        QComboBox* size = LeftList(w, "Size");
        EXPECT_EQ(Items(colour), (QStringList{"Rot", "Grün", "Blau"}));
        // The ADML defaultItem counts from 0, the model's number from 1.
        EXPECT_EQ(colour->currentIndex(), 2);
        EXPECT_EQ(Items(size), (QStringList{"Klein", "Groß"}));
        EXPECT_EQ(size->currentIndex(), 1);
        auto* rightColour = qobject_cast<QComboBox*>(RightControl(w, "Colour"));
        auto* rightSize = qobject_cast<QComboBox*>(RightControl(w, "Size"));
        ASSERT_TRUE(rightColour && rightSize);
        EXPECT_EQ(Items(rightColour), (QStringList{"Red", "Green", "Blue"}));
        // The Tag matches the item on show, counted from 0. For Where below it is -1, since
        // "anderswo" is none of the suggestions. These are also the indexes still found after a
        // refused key in the right panel.
        EXPECT_EQ(rightColour->property("Tag").toString(), "2");
        EXPECT_EQ(Items(rightSize), (QStringList{"Small", "Large"}));

        // The combo box's default is none of its suggestions, and shows.
        QComboBox* where = w.Combo0[size_t(WorkPartList[size_t(EntryOf(w, "Where"))].WorkIndex)];
        EXPECT_EQ(Items(where), (QStringList{"hier", "dort"}));
        EXPECT_EQ(where->currentText(), "anderswo");
        EXPECT_TRUE(w.ComboSorted[size_t(WorkPartList[size_t(EntryOf(w, "Where"))].WorkIndex)]->isChecked());
        auto* rightWhere = qobject_cast<QComboBox*>(RightControl(w, "Where"));
        EXPECT_EQ(rightWhere->property("Tag").toString(), "-1");
        EXPECT_TRUE(rightWhere->isEnabled());

        const size_t name = size_t(WorkPartList[size_t(EntryOf(w, "Name"))].WorkIndex);
        EXPECT_EQ(w.TextBoxShow[name]->text(), "Gast");
        EXPECT_TRUE(w.CheckBoxShow[size_t(WorkPartList[size_t(EntryOf(w, "Flag"))].WorkIndex)]->isChecked());
        const size_t count = size_t(WorkPartList[size_t(EntryOf(w, "Count"))].WorkIndex);
        const size_t big = size_t(WorkPartList[size_t(EntryOf(w, "Big"))].WorkIndex);
        EXPECT_EQ(w.NumericShow[count]->text(), "5");
        EXPECT_EQ(w.SpinAmount[count]->text(), "5");
        EXPECT_EQ(w.NumericShow[big]->text(), "10");
        // Big has no spin step of its own, and the window says so in words instead of leaving the
        // box empty.
        EXPECT_EQ(w.SpinAmount[big]->text(), "No Spin");
        EXPECT_EQ(qobject_cast<QLineEdit*>(RightControl(w, "Name"))->text(), "guest");

        // Left everything is enabled; right only the lists and "Show....".
        EXPECT_TRUE(w.TextBoxShow[name]->isEnabled());
        EXPECT_FALSE(RightControl(w, "Name")->isEnabled());
        EXPECT_FALSE(RightControl(w, "Flag it")->isEnabled());
        EXPECT_FALSE(RightControl(w, "Count")->isEnabled());
        EXPECT_TRUE(RightControl(w, "Servers")->isEnabled());
        EXPECT_TRUE(rightColour->isEnabled());

        // Text 400, lists 600, combo 900, text box and check box 400, numbers 800, list box 600.
        EXPECT_EQ(Tops(w), (QStringList{"360", "760", "1360", "1960", "2860", "3260", "3660", "4460", "5260"}));
        // The last row starts at 5260 and is 600 high, which makes 5860; the list adds 100 below
        // it.
        EXPECT_EQ(ZADMLEdit::Twips(w.PartList).height(), 5960);
        EXPECT_TRUE(w.VScroll1->isVisible());
        // One step scrolls 500 twips. 545 / 500 + 1 is 2.09, which rounds to 2.
        EXPECT_EQ(w.VScroll1->maximum(), 2);  // 545 taller than its frame
        EXPECT_EQ(w.SelectedPart, 1);
        // The first part cannot go further up, but it can go down.
        EXPECT_FALSE(w.MoveUp->isEnabled());
        EXPECT_TRUE(w.MoveDown->isEnabled());
        EXPECT_TRUE(w.DelText->isEnabled());  // the first part is a text
        w.CancelIt->click();
    });
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZADMLEditTest, ThreeRowsOf600_400And900StackWithoutGaps) {
    PlaceLangEdit(true);
    LoadFolder(editor, {"langedit"});
    langedit = FileNamed("langedit");
    ShowScreen(PolicyNamed("SharedA"), DeDE);
    // A drop-down list, a text box and a combo box, none of them with a record behind.
    std::vector<LocalizedPart>& parts = LanguageParts[DeDE][size_t(ColumnOf("SharedA"))].Parts;
    // Slot 0 stays, as parts count from 1. The records are replaced after the screen is up and
    // before the window opens, so the window builds its rows from these.
    parts.resize(1);
    for (short type : {short(PartDropDownList), short(PartEditText), short(PartComboBox)}) {
        LocalizedPart p;
        p.PartType = type;
        p.RefId = "R" + QString::number(type);
        p.Caption = "C" + QString::number(type);
        p.Parameters[1] = "7";  // beyond a list without items: nothing selected
        parts.push_back(p);
    }
    EditPolicy([&](ZADMLEdit& w) {
        // 360 + 600 = 960 and 960 + 400 = 1360. The combo box adds 900 and the list its 100 at the
        // end, hence the height of 2360 below, well within the frame of 5415.
        EXPECT_EQ(Tops(w), (QStringList{"360", "960", "1360"}));
        EXPECT_EQ(ZADMLEdit::Twips(w.PartList).height(), 2360);
        EXPECT_FALSE(w.VScroll1->isVisible());
        EXPECT_EQ(LeftList(w, "R11")->currentIndex(), -1);
        EXPECT_EQ(LeftList(w, "R11")->count(), 0);
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, AResizeRefitsTheScrollBarsAndTheDesignSizeIsTheSmallest) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        const QSize design = w.size();
        ASSERT_TRUE(w.VScroll1->isVisible());
        // Scrolled down on purpose: when the bar goes away the list has to return to the top, or
        // its first rows would be out of reach.
        w.VScroll1->setValue(2);
        // 40 pixels (600 twips) more: the 5,960 list fits its frame of 6,015.
        w.resize(design + QSize(0, 40));
        // The window handles its resize through events, so these have to run before sizes are
        // read.
        QApplication::processEvents();
        // 15 twips make a pixel: 5415 / 15 is 361, and with 40 more the frame has 401 pixels or
        // 6015 twips.
        EXPECT_EQ(w.PartListFrame2->height(), 5415 / 15 + 40);
        EXPECT_FALSE(w.VScroll1->isVisible());
        EXPECT_EQ(w.VScroll1->value(), 0);
        EXPECT_EQ(ZADMLEdit::Twips(w.PartList).top(), 0);
        w.resize(design - QSize(100, 100));
        QApplication::processEvents();
        // The request for 100 pixels less each way ends at the design size, where the list is too
        // tall again and the bar comes back.
        EXPECT_EQ(w.size(), design);
        EXPECT_TRUE(w.VScroll1->isVisible());
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, ScrollMaximumRoundsHalvesToEven) {
    // The maximum is the excess divided by 500, plus 1, with halves going to the even number: 750
    // gives 2.5 and so 2, 1250 gives 3.5 and so 4, 250 gives 1.5 and so 2. An excess of a single
    // twip still gives 1.
    const struct { qint32 taller, maximum; } cases[] = {{750, 2}, {1000, 3}, {1250, 4}, {250, 2}, {1, 1}};
    for (const auto& c : cases) EXPECT_EQ(ZADMLEdit::ScrollMaximum(5415 + c.taller, 5415), c.maximum) << c.taller;
    // A list exactly as tall as its frame needs no scrolling.
    EXPECT_EQ(ZADMLEdit::ScrollMaximum(5415, 5415), 0);
}

TEST_F(ZADMLEditTest, TheRightPanelRefusesAChangeAndKeepsItsItemWhileTheLeftSelects) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        auto* right = qobject_cast<QComboBox*>(RightControl(w, "Colour"));
        testworld::Ui().AnswerMsgBox(vbOK,
                                     "Cannot change this selection.\r\rYou can only change entries in the left "
                                     "hand panel");
        right->setFocus();
        // The key would move the list from Blue to Green; after the message it is back at index 2.
        QTest::keyClick(right, Qt::Key_Up);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(right->currentIndex(), 2);
        auto* rightWhere = qobject_cast<QComboBox*>(RightControl(w, "Where"));
        testworld::Ui().AnswerMsgBox(vbOK, "Cannot change this selection.");
        rightWhere->setFocus();
        // With nothing selected, Down would pick the first suggestion. The refusal has to restore
        // the empty selection, not just an earlier item.
        QTest::keyClick(rightWhere, Qt::Key_Down);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(rightWhere->currentIndex(), -1);

        QComboBox* size = LeftList(w, "Size");
        size->setFocus();
        // The same key in the left panel goes through without a message, from index 1 to 0. Focus
        // alone has already made the list's part the selected one.
        QTest::keyClick(size, Qt::Key_Up);
        EXPECT_EQ(size->currentIndex(), 0);
        EXPECT_EQ(w.SelectedPart, EntryOf(w, "Size"));
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, AddDeleteAndMoveTextPartsFromTheKeyboard) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        // Tab runs from the Parts buttons to the first caption, which selects its part.
        w.MoveDown->setFocus();
        QTest::keyClick(w.MoveDown, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.LabelPart[size_t(WorkPartList[1].FrameIndex)]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the caption's row has no control
        EXPECT_EQ(w.SelectedPart, 2);
        // The selected part is marked by red caption text and a frame around the box.
        EXPECT_EQ(w.LabelPart[size_t(WorkPartList[2].FrameIndex)]->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_TRUE(w.LabelPart[size_t(WorkPartList[2].FrameIndex)]->hasFrame());
        // Part 2 is a drop-down list, and only texts can be deleted.
        EXPECT_FALSE(w.DelText->isEnabled());

        // The button takes the focus, yet the selected part stays 2, and the new text goes in
        // right after it.
        w.AddText->setFocus();
        QTest::keyClick(w.AddText, Qt::Key_Space);
        EXPECT_EQ(Captions(w).mid(0, 4), (QStringList{"Beide wählen", "Farbe", "** New Text ***", "Größe"}));
        EXPECT_EQ(w.SelectedPart, 3);
        EXPECT_TRUE(w.DelText->isEnabled());
        // The new row is 400 high, so Size moves from 1360 to 1760.
        EXPECT_EQ(Tops(w).mid(0, 4), (QStringList{"360", "760", "1360", "1760"}));

        w.MoveUp->setFocus();
        // Part 3 changes places with part 2 and stays selected, which is why the selection is now
        // 2.
        QTest::keyClick(w.MoveUp, Qt::Key_Space);
        EXPECT_EQ(Captions(w).mid(0, 4), (QStringList{"Beide wählen", "** New Text ***", "Farbe", "Größe"}));
        EXPECT_EQ(w.SelectedPart, 2);
        // The text at 760 is 400 high and Colour now starts at 1160. Its 600 lead to 1760 again,
        // so Size and the rows after it stay where they were.
        EXPECT_EQ(Tops(w).mid(0, 4), (QStringList{"360", "760", "1160", "1760"}));
        // Tab follows the new order: the moved text, then the list's caption and its list.
        w.LabelPart[size_t(WorkPartList[1].FrameIndex)]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.LabelPart[size_t(WorkPartList[2].FrameIndex)]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), LeftList(w, "Colour"));
        // Going back from the list reaches its caption in the same row, so the selected part is
        // Colour, now the third.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(w.SelectedPart, 3);
        // Focus on its caption selects the new text again; without this the moves below would
        // shift Colour.
        w.LabelPart[size_t(WorkPartList[2].FrameIndex)]->setFocus();
        w.MoveDown->setFocus();
        // Two moves take the text from place 2 past Colour and Size to place 4.
        QTest::keyClick(w.MoveDown, Qt::Key_Space);
        QTest::keyClick(w.MoveDown, Qt::Key_Space);
        EXPECT_EQ(Captions(w).mid(0, 5), (QStringList{"Beide wählen", "Farbe", "Größe", "** New Text ***", "Wo"}));
        EXPECT_EQ(w.SelectedPart, 4);

        w.DelText->setFocus();
        QTest::keyClick(w.DelText, Qt::Key_Space);
        EXPECT_EQ(Captions(w), (QStringList{"Beide wählen", "Farbe", "Größe", "Wo", "Name", "Markieren", "Anzahl",
                                            "Groß", "Server"}));
        EXPECT_EQ(w.SelectedPart, 4);  // the part that followed
        // The part that moved up into place 4 is the combo box Where, so the button goes off
        // again.
        EXPECT_FALSE(w.DelText->isEnabled());

        // Delete Text removes only text parts; on the last it selects the new last.
        w.LabelPart[size_t(WorkPartList[9].FrameIndex)]->setFocus();
        EXPECT_EQ(w.SelectedPart, 9);
        // The last part cannot go further down.
        EXPECT_FALSE(w.MoveDown->isEnabled());
        // Added after the last part, the new text becomes part 10. Deleting it leaves no part to
        // follow, so the selection falls back to 9.
        w.AddText->click();
        EXPECT_EQ(w.SelectedPart, 10);
        w.DelText->click();
        EXPECT_EQ(w.SelectedPart, 9);
        // Nine parts and the unused slot 0.
        EXPECT_EQ(WorkPartList.size(), 10u);
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, ACaptionChangeLaysOutItsRow) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        const WorkPartEntry e = WorkPartList[size_t(EntryOf(w, "Name"))];
        QLineEdit* caption = w.LabelPart[size_t(e.FrameIndex)];
        QLineEdit* control = w.TextBoxShow[size_t(e.WorkIndex)];
        // The limits below are measured from the width of the row's frame, in twips, so the test
        // does not depend on the window's actual size.
        const qint32 frame = ZADMLEdit::Twips(w.FramePart[size_t(e.FrameIndex)]).width();
        const qint32 left = ZADMLEdit::Twips(caption).left();
        caption->setText(QString(200, 'W'));
        // QRect's right() is one less than left plus width, hence the + 1. However long the text,
        // the caption ends 500 before the frame's edge.
        EXPECT_EQ(ZADMLEdit::Twips(caption).right() + 1, frame - 500);
        // The control starts 75 after the caption. With its smallest width of 350 it leaves
        // another 75 to the edge: 500 - 75 - 350.
        EXPECT_EQ(ZADMLEdit::Twips(control).left(), frame - 425);
        EXPECT_EQ(ZADMLEdit::Twips(control).width(), 350);
        caption->clear();
        // An empty caption keeps the 300 that are otherwise added to the width of the text, so it
        // can still be clicked and typed into.
        EXPECT_EQ(ZADMLEdit::Twips(caption).width(), 300);
        EXPECT_EQ(ZADMLEdit::Twips(control).left(), left + 300 + 75);
        caption->setText("Nom");
        // The text is measured in pixels and turned into twips at 15 each, then the 300 are added.
        const qint32 width = QFontMetrics(w.font()).horizontalAdvance("Nom") * 15 + 300;
        EXPECT_EQ(ZADMLEdit::Twips(caption).width(), width);
        // Between the two extremes the control takes all the room that is left, less 75 on either
        // side.
        EXPECT_EQ(ZADMLEdit::Twips(control).width(), frame - (left + width + 75) - 75);
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, TheOptionsPanelRetypesItemsAndStaysShutForHalfASecondAfterHide) {
    OpenScreen("TwoLists", DeDE);
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    // The window asks this clock, which moves only when the test moves it. The half second is thus
    // checked without waiting.
    ZADMLEdit::Now = [&] { return now; };
    EditPolicy([&](ZADMLEdit& w) {
        QComboBox* colour = LeftList(w, "Colour");
        colour->setFocus();
        // Focus on a drop-down list of the left panel is enough to open its options panel.
        ASSERT_TRUE(w.EditOptions->isVisible());
        EXPECT_EQ(w.EditOptions->title(), "Edit DropDown Options");
        QStringList shown;
        // Boxes count from 1. Those a longer list needed earlier are kept but hidden, so only
        // visible ones belong to the current list.
        for (size_t j = 1; j < w.EditOptionsText.size(); ++j)
            if (w.EditOptionsText[j]->isVisible()) shown << w.EditOptionsText[j]->text();
        EXPECT_EQ(shown, (QStringList{"Rot", "Grün", "Blau"}));
        EXPECT_EQ(ZADMLEdit::Twips(w.EditOptionsText[3]).top() - ZADMLEdit::Twips(w.EditOptionsText[2]).top(), 500);
        w.EditOptionsText[2]->setFocus();
        w.EditOptionsText[2]->setText("Hellgrün");  // typed: beyond the keys QTest types
        // The item follows the box as it is typed, before any save, and its neighbours stay.
        EXPECT_EQ(Items(colour), (QStringList{"Rot", "Hellgrün", "Blau"}));

        // The two-item list hides the third box and keeps it.
        LeftList(w, "Size")->setFocus();
        EXPECT_TRUE(w.EditOptions->isVisible());
        EXPECT_FALSE(w.EditOptionsText[3]->isVisible());
        // Slot 0 and three boxes: a shorter list does not shrink the array.
        EXPECT_EQ(w.EditOptionsText.size(), 4u);

        QTest::mouseClick(w.HideEditOptions, Qt::LeftButton);
        EXPECT_FALSE(w.EditOptions->isVisible());
        // 400 ms after Hide is still within the half second.
        now = now.addMSecs(400);
        // Focus has to leave the list and come back, as the panel reacts to the list gaining it.
        w.LabelPart[size_t(WorkPartList[1].FrameIndex)]->setFocus();
        colour->setFocus();
        EXPECT_FALSE(w.EditOptions->isVisible());
        // Just the panel is held back; the part is selected as usual.
        EXPECT_EQ(w.SelectedPart, EntryOf(w, "Colour"));
        // Now 600 ms after Hide, so the next focus opens the panel again.
        now = now.addMSecs(200);
        w.LabelPart[size_t(WorkPartList[1].FrameIndex)]->setFocus();
        colour->setFocus();
        EXPECT_TRUE(w.EditOptions->isVisible());
        // Scrolling the left list hides it.
        w.VScroll1->setValue(1);
        // This hiding is not recorded as a Hide: the clock is at 600 ms past ten, yet the moment
        // checked after the window closes is still ten o'clock.
        EXPECT_FALSE(w.EditOptions->isVisible());
        // One step of the bar moves the list up by 500 twips.
        EXPECT_EQ(ZADMLEdit::Twips(w.PartList).top(), -500);
        w.CancelIt->click();
    });
    // The moment of Hide outlives the window.
    EXPECT_EQ(ZADMLEdit::OptionsHiddenAt, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
}

TEST_F(ZADMLEditTest, SpinAmountsAndNumericDefaultsAreNormalisedWhenLeft) {
    const struct {
        // A leading number counts and what follows it is dropped, so "7 steps" is 7. Zero, an
        // empty text and a text without a number all become "No Spin".
        const char* typed;
        const char* shown;
        // What is stored is a whole number, with halves rounded to even: "2.50" is shown as 2.5
        // and stored as 2, while 3.5 is stored as 4. "No Spin" is stored as an empty step.
        const char* stored;
    } spins[] = {{"05", "5", "5"},       {"2.50", "2.5", "2"}, {"3.5", "3.5", "4"},
                 {"abc", "No Spin", ""}, {"0", "No Spin", ""}, {"", "No Spin", ""},
                 {" 12", "12", "12"},    {"3.0", "3", "3"},    {"7 steps", "7", "7"}};
    for (const auto& c : spins) {
        EXPECT_EQ(SpinAmountText(c.typed), c.shown) << c.typed;
        // The stored step is made from the text on show, not from what was typed, so the two
        // functions run one after the other.
        EXPECT_EQ(SpinStepText(SpinAmountText(c.typed)), c.stored) << c.typed;
    }

    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        const size_t count = size_t(WorkPartList[size_t(EntryOf(w, "Count"))].WorkIndex);
        const size_t big = size_t(WorkPartList[size_t(EntryOf(w, "Big"))].WorkIndex);
        w.SpinAmount[count]->setFocus();
        // The text is put in order only when the focus leaves the box, so the next line moves it
        // to another control.
        w.SpinAmount[count]->setText("2.50");
        w.NumericShow[count]->setFocus();
        EXPECT_EQ(w.SpinAmount[count]->text(), "2.5");

        // A decimal holds 32 bits, a long decimal 64; anything else is put back.
        const struct {
            // The index into NumericShow, which tells the 32-bit part from the 64-bit one.
            size_t box;
            const char* typed;
            // A refused text gives way to the default the window opened with, not to the last
            // accepted entry: after 4294967295 was taken, 4294967296 brings back 5.
            const char* after;
            bool message;
        } defaults[] = {{count, "", "", false},
                        {count, "4294967295", "4294967295", false},
                        {count, "4294967296", "5", true},
                        {count, "abc", "5", true},
                        {count, "-1", "5", true},
                        {big, "9000000000", "9000000000", false},
                        {big, "18446744073709551616", "10", true}};
        for (const auto& c : defaults) {
            // The message comes up while the focus moves away, so its answer has to wait in the
            // queue by then.
            if (c.message) testworld::Ui().AnswerMsgBox(vbOK, "is not a whole number of 0 or more");
            w.NumericShow[c.box]->setFocus();
            w.NumericShow[c.box]->setText(c.typed);
            w.HeadTitle->setFocus();
            EXPECT_EQ(w.NumericShow[c.box]->text(), c.after) << c.typed;
            EXPECT_TRUE(testworld::Ui().AllAnswered()) << c.typed;
        }
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, ASupportedOnTextOfAnotherFileIsQuestionedOnceOrRefusedWithoutItsADMLFile) {
    OpenScreen("TwoLists", DeDE);
    // The flag is shared by all windows and may still be set from an earlier one, in which case
    // the question would not come at all.
    ZADMLEdit::SupportedOnWarned = false;
    EditPolicy([&](ZADMLEdit& w) {
        testworld::Ui().AnswerMsgBox(vbNo, "This Text is actually held in base.adml. Do you still wish to change it?");
        // The question comes with the change of the text itself. No puts the old text back and
        // does not count as consent, so the next attempt asks again.
        w.SupportedOnEdit->setText("Die neue Basis");
        EXPECT_EQ(w.SupportedOnEdit->text(), "Die Basis");
        testworld::Ui().AnswerMsgBox(vbYes, "This Text is actually held in base.adml.");
        w.SupportedOnEdit->setText("Die neue Basis");
        w.SupportedOnEdit->setText("Die neueste Basis");  // no second question
        EXPECT_EQ(w.SupportedOnEdit->text(), "Die neueste Basis");
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        w.SaveIt->click();
    });
    EXPECT_EQ(FetchString(GetSupportedOnStringIndex(PolicyNamed("TwoLists")), DeDE), "Die neueste Basis");
    // Both files are marked: base.adml because it holds the changed text, langedit.adml because it
    // is the policy's own file and Save marks that one in any case.
    EXPECT_TRUE(ADMLChanged[DeDE][size_t(base)].Changed);
    EXPECT_TRUE(ADMLChanged[DeDE][size_t(langedit)].Changed);
    EXPECT_TRUE(ZADMLEdit::SupportedOnWarned);  // outlives the window
}

TEST_F(ZADMLEditTest, ASupportedOnTextWhoseFileHasNoADMLFileInTheLanguageIsRefused) {
    // The false leaves the base file without its German texts, so the left box starts empty while
    // the right one has the English text.
    OpenScreen("TwoLists", DeDE, false);
    EditPolicy([&](ZADMLEdit& w) {
        EXPECT_EQ(w.SupportedOnEdit->text(), "");
        EXPECT_EQ(w.SupportedOnDefault->text(), "The base");
        testworld::Ui().AnswerMsgBox(vbOK,
                                     "This supported-on text is defined in base, which has no ADML file in de-DE");
        w.SupportedOnEdit->setText("Die Basis");
        // There is no Yes or No here: after the message the box is empty again, whatever was
        // entered.
        EXPECT_EQ(w.SupportedOnEdit->text(), "");
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        w.SaveIt->click();
    });
    // The list of flags may be too short to have an entry for base, so its size is checked before
    // the index is used. No entry and an unset flag both count as unchanged.
    EXPECT_EQ(size_t(base) < ADMLChanged[DeDE].size() && ADMLChanged[DeDE][size_t(base)].Changed, false);
}

TEST_F(ZADMLEditTest, APolicyWithoutPartsOrExplainTextIsReadOnlyThere) {
    OpenScreen("Bare", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        EXPECT_EQ(w.windowTitle(), "Edit Policy - Nackt");
        // Slot 0 alone means no parts, and the selected part 0 below means none is selected.
        EXPECT_EQ(WorkPartList.size(), 1u);
        EXPECT_EQ(w.SelectedPart, 0);
        // Adding is barred as well as moving and deleting, since the policy has no presentation
        // that could take a text.
        EXPECT_FALSE(w.AddText->isEnabled());
        EXPECT_FALSE(w.MoveUp->isEnabled());
        EXPECT_FALSE(w.MoveDown->isEnabled());
        EXPECT_FALSE(w.DelText->isEnabled());
        // Asks whether the hint would show with its window, which does not depend on the window
        // being on screen at this moment.
        EXPECT_TRUE(w.PartsHint->isVisibleTo(&w));
        EXPECT_TRUE(w.ExplainEditFull[0]->isReadOnly());
        EXPECT_EQ(w.ExplainHint->text(), "This policy has no explain text: give it one in the template editor first.");
        EXPECT_EQ(w.SupportedOnEdit->text(), "Systeme dieser Datei");
        w.SaveIt->click();
    });
    // Saving a policy without a presentation must leave the shared column 0 as it is, with slot 0
    // alone.
    EXPECT_EQ(LanguageParts[DeDE][0].Parts.size(), 1u);
    EXPECT_EQ(PolicyArray[size_t(PolicyNamed("Bare"))].Explain, 0);
}

TEST_F(ZADMLEditTest, EitherBranchOfAPolicyOfBothClassesShowsTheRecordThatWasRead) {
    PlaceLangEdit(true);
    LoadFolder(editor, {"langedit"});
    langedit = FileNamed("langedit");
    const qint32 original = PolicyNamed("BothWays");
    qint32 copy = 0;
    // A policy of both classes has two records, the one that was read and a copy made for the
    // other branch. The copy is found by its link back to the original.
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].IsSplitCopy && PolicyArray[size_t(p)].SplitOriginal == original) copy = p;
    ASSERT_NE(copy, 0);
    for (qint32 shown : {original, copy}) {
        // Loaded again for each branch, so the title saved in the first round cannot make the
        // second one pass.
        LoadFolder(editor, {"langedit"});
        ShowScreen(shown, DeDE);
        EditPolicy([&](ZADMLEdit& w) {
            // Opened from the copy too, the window edits the original record, where the title is
            // checked after the save.
            EXPECT_EQ(w.EditedPolicy, original);
            EXPECT_EQ(w.windowTitle(), "Edit Policy - Beide Wege");
            EXPECT_TRUE(w.BothMessage->isVisible());
            EXPECT_EQ(w.BothMessage->text(),
                      "This Policy appears in both the User and Machine branches. Any change will affect both.");
            w.HeadTitle->setText("Beide Richtungen");
            w.SaveIt->click();
        });
        EXPECT_EQ(FetchString(PolicyArray[size_t(original)].DisplayName, DeDE), "Beide Richtungen");
        // The tree item the window was opened from gets the new title, the copy's as well as the
        // original's.
        EXPECT_EQ(screen->SelectedPolicy->text(0), "Beide Richtungen");
        // The old screen goes before the next round loads the folder again.
        screen.reset();
    }
    // A policy of one class has no message.
    OpenScreen("SharedA", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        EXPECT_FALSE(w.BothMessage->isVisible());
        w.CancelIt->click();
    });
}

TEST_F(ZADMLEditTest, APartKindWithoutABuilderKeepsItsRowWithoutAControl) {
    PlaceLangEdit(true);
    LoadFolder(editor, {"langedit"});
    langedit = FileNamed("langedit");
    ShowScreen(PolicyNamed("SharedA"), DeDE);
    LocalizedPart odd;
    // No control is built for type 16, so it stands for a kind the window does not know.
    odd.PartType = 16;
    odd.RefId = "Odd";
    odd.Caption = "Seltsam";
    LanguageParts[DeDE][size_t(ColumnOf("SharedA"))].Parts.push_back(odd);
    // Queued before the window opens, since the message comes while the rows are being built,
    // ahead of the lambda.
    testworld::Ui().AnswerMsgBox(vbOK, "Unknown Part type");
    EditPolicy([&](ZADMLEdit& w) {
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(Captions(w), (QStringList{"Pfad", "Seltsam"}));
        EXPECT_EQ(WorkPartList[2].PartType, 16);
        // Index 0 means that no control belongs to the row.
        EXPECT_EQ(WorkPartList[2].WorkIndex, 0);
        // The row takes no height, so it leaves no gap in the stack, but its frame and caption are
        // there for the save to read.
        EXPECT_EQ(ZADMLEdit::Twips(w.FramePart[size_t(WorkPartList[2].FrameIndex)]).height(), 0);
        // Saved, it is compared like any other part and named again.
        testworld::Ui().AnswerMsgBox(vbOK, "Unknown Part type");
        w.SaveIt->click();
    });
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The unknown part comes through the save with its type, refId and caption.
    EXPECT_EQ(Parts(DeDE, ColumnOf("SharedA")), "12:Path:Pfad 16:Odd:Seltsam");
}

TEST_F(ZADMLEditTest, TheCloseBoxAsksAtTheFirstDifferenceAndTheScreenShowsWhatWasSaved) {
    OpenScreen("SharedA", DeDE);
    // No difference: no question.
    EditPolicy([&](ZADMLEdit& w) { w.close(); });
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
    EXPECT_FALSE(ADMLChanged[DeDE][size_t(langedit)].Changed);
    // No comes first and nothing is loaded again in between: a No that let anything into the model
    // would spoil the checks of its own round, and Yes then starts from the same texts.
    for (const int answer : {vbNo, vbYes}) {
        EditPolicy([&](ZADMLEdit& w) {
            EXPECT_FALSE(w.ExplainEditFull[0]->isReadOnly());
            w.ExplainEditFull[0]->setPlainText("Die erste von zweien");
            w.LabelPart[size_t(WorkPartList[1].FrameIndex)]->setText("Ordner");
            // One answer for two differences, the explain text and the caption: a second question
            // would find none waiting.
            testworld::Ui().AnswerMsgBox(answer, "Save Changes?");
            w.close();
        });
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        const bool yes = answer == vbYes;
        EXPECT_EQ(FetchString(PolicyArray[size_t(PolicyNamed("SharedA"))].Explain, DeDE),
                  yes ? "Die erste von zweien" : "Erste von zwei");
        // The main screen shows the explain text from the model, so it changes with Yes alone.
        EXPECT_EQ(screen->Explain->toPlainText(), yes ? "Die erste von zweien" : "Erste von zwei");
        EXPECT_EQ(PartOf(DeDE, "SharedA", 1).Caption, yes ? "Ordner" : "Pfad");
        // SharedB uses the same presentation, so it takes the caption without having been opened.
        EXPECT_EQ(PartOf(DeDE, "SharedB", 1).Caption, yes ? "Ordner" : "Pfad");
        EXPECT_EQ(ADMLChanged[DeDE][size_t(langedit)].Changed, yes);
    }
}

TEST_F(ZADMLEditTest, EditsSavedThenFileSaveWriteTheGermanFileAlone) {
    OpenScreen("TwoLists", DeDE);
    // Kept from before the edit, to compare the English file byte for byte at the end.
    const QByteArray english = Disk(Folder + "\\en-US\\langedit.adml");
    EditPolicy([&](ZADMLEdit& w) {
        w.LabelPart[size_t(WorkPartList[size_t(EntryOf(w, "Colour"))].FrameIndex)]->setText("Farbton");
        // Focus on the list opens its options panel, and only then does box 2 hold Colour's second
        // item.
        LeftList(w, "Colour")->setFocus();
        w.EditOptionsText[2]->setFocus();
        w.EditOptionsText[2]->setText("Hellgrün");  // typed: beyond the keys QTest types
        QComboBox* where = w.Combo0[size_t(WorkPartList[size_t(EntryOf(w, "Where"))].WorkIndex)];
        where->setFocus();
        where->lineEdit()->selectAll();
        // Typed over the selected text, so it replaces "anderswo" as the combo box's default
        // without becoming a suggestion.
        QTest::keyClicks(where->lineEdit(), "irgendwo");
        QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    });
    EXPECT_TRUE(ADMLChanged[DeDE][size_t(langedit)].Changed);
    // The file save opens a dialog that blocks until it is answered, so the answer has to be set
    // up before the action is triggered.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* dialog = qobject_cast<ZSaveADMLFiles*>(d);
            // Any other dialog is answered with -1 instead of being clicked through.
            if (!dialog) return -1;
            dialog->show();
            QTest::mouseClick(dialog->OkCmd, Qt::LeftButton);
            return dialog->result();
        },
        "ZSaveADMLFiles");
    screen->SaveIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Disk(Folder + "\\en-US\\langedit.adml"), english);

    pugi::xml_document doc;
    const QByteArray german = Disk(Folder + "\\de-DE\\langedit.adml");
    ASSERT_TRUE(doc.load_buffer(german.constData(), size_t(german.size())));
    const pugi::xml_node resources = doc.child("policyDefinitionResources").child("resources");
    QStringList ids;
    for (pugi::xml_node p : resources.child("presentationTable").children("presentation"))
        ids << QString::fromUtf8(p.attribute("id").value());
    // SharedA and SharedB have a column each in the model, but their presentation is written once.
    EXPECT_EQ(ids, (QStringList{"TwoLists", "Shared"}));
    const pugi::xml_node two =
        resources.child("presentationTable").find_child_by_attribute("presentation", "id", "TwoLists");
    const pugi::xml_node colour = two.find_child_by_attribute("dropdownList", "refId", "Colour");
    EXPECT_STREQ(colour.child_value(), "Farbton");
    EXPECT_STREQ(colour.attribute("noSort").value(), "true");
    // The model counts the default item from 1 and the file from 0, so the stored 3 is written as
    // 2.
    EXPECT_STREQ(colour.attribute("defaultItem").value(), "2");
    const pugi::xml_node combo = two.find_child_by_attribute("comboBox", "refId", "Where");
    EXPECT_STREQ(combo.child("default").child_value(), "irgendwo");
    EXPECT_STREQ(combo.attribute("noSort").value(), "true");
    // Item texts are not part of the presentation: the retyped option has to arrive in the string
    // table under the item's own id.
    EXPECT_STREQ(resources.child("stringTable").find_child_by_attribute("string", "id", "Colour_Green").child_value(),
                 "Hellgrün");
    // The other list's items must stay as they were, as both lists are edited through the same
    // option boxes.
    EXPECT_STREQ(resources.child("stringTable").find_child_by_attribute("string", "id", "Size_Small").child_value(),
                 "Klein");
}

TEST_F(ZADMLEditTest, HelpOpensItsPageAndTheWindowShowsWhole) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        w.Helper->click();
        admldialogtest::ExpectHelpPage(1070, "Edit Policy");
        w.hide();
        // Each tab page is brought to the front and checked by itself, so a fault on either of
        // them is reported.
        w.SSTab1->setCurrentIndex(1);
        EXPECT_EQ(Faults(w), "");
        w.SSTab1->setCurrentIndex(0);
        EXPECT_EQ(Faults(w), "");
        w.CancelIt_Click();
    });
}

}  // namespace

// The save of the policy language editor, without a display: a snapshot of
// what the window shows compared with the per-language model, through Save,
// Cancel and the close box, with the answers to "Save Changes?".
#include "ZADMLEditTestSupport.h"

#include <pugixml.hpp>

using namespace admledittest;

namespace {

// Each test loads the model afresh, takes a snapshot of an untouched window, alters fields of that
// snapshot and hands it to SaveChanges, so a case differs from the stored model only where the
// test says so.
class ZADMLEditSaveTest : public LangEditFixture {
protected:
    // Binds the snapshot to en-US as the second language and to langedit as the file, so LoadModel
    // has to run before it.
    PolicyTextsSnapshot Shown(const QString& name, qint32 language) const {
        return ShownUntouched(PolicyNamed(name), language, EnUS, langedit);
    }
    // Looks a part up by refId from slot 1, as slot 0 is no part. Text parts have no refId and are
    // reached by index instead. A missing refId fails the test but still returns slot 0, so the
    // caller has a valid reference to write through. The reference does not outlive an insertion
    // into Parts.
    static PartControlsSnapshot& Row(PolicyTextsSnapshot& s, const QString& refId) {
        for (size_t k = 1; k < s.Parts.size(); ++k)
            if (s.Parts[k].RefId == refId) return s.Parts[k];
        ADD_FAILURE() << refId.toStdString();
        return s.Parts[0];
    }
};

TEST_F(ZADMLEditSaveTest, SaveCancelAndTheCloseBoxDecideWhetherAndWhenToAsk) {
    const struct {
        const char* name;
        qint32 closeAction;
        bool changed;
        int answer;  // 0: no question expected
        // Written tells whether the model took the edits, marked whether the file's Changed flag
        // is set. They differ in the first case: Save marks the file even when nothing was
        // changed.
        bool written, marked;
        // SaveChanges also hands its argument back. An undecided close turns into CloseSave on Yes
        // and CloseDiscard on No, and stays undecided when there was nothing to ask about.
        qint32 closeAfter;
    } cases[] = {
        {"Save, nothing changed", CloseSave, false, 0, false, true, CloseSave},
        {"Save, a change", CloseSave, true, 0, true, true, CloseSave},
        {"Cancel, nothing changed", CloseDiscard, false, 0, false, false, CloseDiscard},
        {"Cancel, a change", CloseDiscard, true, 0, false, false, CloseDiscard},
        {"close box, nothing changed", CloseUndecided, false, 0, false, false, CloseUndecided},
        {"close box, a change, Yes", CloseUndecided, true, vbYes, true, true, CloseSave},
        {"close box, a change, No", CloseUndecided, true, vbNo, false, false, CloseDiscard},
    };
    // The model is reloaded for each case, as a written case would otherwise leave "zwei listen"
    // behind for the next.
    for (const auto& c : cases) {
        LoadModel();
        PolicyTextsSnapshot s = Shown("TwoLists", DeDE);
        if (c.changed) {
            s.Title = "zwei listen";  // only the letter case differs
            Row(s, "Name").Text = "Besucher";
            s.Parts[1].Caption = "Beide auswählen";
        }
        // The answer is queued before the save because the question comes up inside SaveChanges.
        // With 0 nothing is queued.
        if (c.answer) testworld::Ui().AnswerMsgBox(c.answer, "Save Changes?");
        qint32 closeAction = c.closeAction;
        const PolicyTextsSaved saved = SaveChanges(closeAction, s);
        EXPECT_TRUE(testworld::Ui().AllAnswered()) << c.name;
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), c.answer ? 1 : 0) << c.name;  // asked once at most
        EXPECT_EQ(closeAction, c.closeAfter) << c.name;
        const qint32 policy = PolicyNamed("TwoLists");
        EXPECT_EQ(FetchString(PolicyArray[size_t(policy)].DisplayName, DeDE), c.written ? "zwei listen" : "Zwei Listen")
            << c.name;
        EXPECT_EQ(saved.TitleSaved, c.written) << c.name;
        // Parts count from 1: the text box Name is the fifth, after the text, the two lists and
        // the combo box.
        EXPECT_EQ(PartOf(DeDE, "TwoLists", 5).Parameters[1], c.written ? "Besucher" : "Gast") << c.name;
        EXPECT_EQ(PartOf(DeDE, "TwoLists", 1).Caption, c.written ? "Beide auswählen" : "Beide wählen") << c.name;
        EXPECT_EQ(ADMLChanged[DeDE][size_t(langedit)].Changed, c.marked) << c.name;
        // The English title stays in every case, written or not.
        EXPECT_EQ(FetchString(PolicyArray[size_t(policy)].DisplayName, EnUS), "Two lists") << c.name;
    }
}

TEST_F(ZADMLEditSaveTest, PartsKeepWhatTheWindowHasNoControlForAndEachListItsOwnItems) {
    LoadModel();
    PolicyTextsSnapshot s = Shown("TwoLists", DeDE);
    // Items in the snapshot count from 0 while ItemText counts from 1, so Items[1] is read back
    // below as item 2.
    Row(s, "Colour").Items[1] = "Hellgrün";
    // The stored default counts from 1, so list index 0 is expected back as "1".
    Row(s, "Colour").ListIndex = 0;
    Row(s, "Size").Items = QStringList{"Winzig", "Riesig"};
    Row(s, "Where").Text = "nirgendwo";
    // Spin amounts are stored as whole numbers with halves rounded to even: 2.5 becomes 2 here and
    // 3.5 becomes 4 for Big.
    Row(s, "Count").SpinText = "2.5";
    Row(s, "Big").SpinText = "3.5";
    Row(s, "Flag").Ticked = false;
    qint32 closeAction = CloseSave;
    SaveChanges(closeAction, s);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());

    EXPECT_EQ(ItemText("TwoLists", "Colour", 2, DeDE), "Hellgrün");
    EXPECT_EQ(ItemText("TwoLists", "Colour", 1, DeDE), "Rot");
    EXPECT_EQ(ItemText("TwoLists", "Size", 1, DeDE), "Winzig");
    EXPECT_EQ(ItemText("TwoLists", "Size", 2, DeDE), "Riesig");
    EXPECT_EQ(ItemText("TwoLists", "Colour", 2, EnUS), "Green");
    const LocalizedPart& colour = PartOf(DeDE, "TwoLists", 2);
    EXPECT_EQ(colour.Parameters[1], "1");
    EXPECT_EQ(colour.Parameters[2], "TRUE");  // its no-sort flag survives
    const LocalizedPart& where = PartOf(DeDE, "TwoLists", 4);
    EXPECT_EQ(where.Parameters[1], "nirgendwo");  // none of the suggestions
    EXPECT_EQ(where.Parameters[2], "TRUE");
    EXPECT_EQ(where.Suggestions, (QStringList{"", "hier", "dort"}));
    // An unticked check box is stored as an empty parameter, not as "FALSE".
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 6).Parameters[1], "");
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 7).Parameters[2], "2");
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 8).Parameters[2], "4");

    // An unusable numeric default keeps the stored one.
    s = Shown("TwoLists", DeDE);
    Row(s, "Count").Text = "viele";
    // closeAction still holds CloseSave from the first call, so this save asks nothing either.
    SaveChanges(closeAction, s);
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 7).Parameters[1], "5");
}

TEST_F(ZADMLEditSaveTest, AChangedPartCountRebuildsTheListAndAPolicyWithoutPartsTakesNone) {
    LoadModel();
    PolicyTextsSnapshot s = Shown("TwoLists", DeDE);
    PartControlsSnapshot text;
    text.PartType = PartText;
    text.Caption = "Hinweis";
    // Slot 0 counts here: the text lands at index 3, between Colour and Size. The swap then puts
    // Colour before the first text, which gives the order expected below.
    s.Parts.insert(s.Parts.begin() + 3, text);
    std::swap(s.Parts[1], s.Parts[2]);
    testworld::Ui().AnswerMsgBox(vbYes, "Save Changes?");
    qint32 closeAction = CloseUndecided;
    SaveChanges(closeAction, s);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Parts(DeDE, ColumnOf("TwoLists")),
              "11:Colour:Farbe 14::Beide wählen 14::Hinweis 11:Size:Größe 17:Where:Wo 12:Name:Name "
              "13:Flag:Markieren 18:Count:Anzahl 18:Big:Groß 15:Servers:Server");
    // The new records start with an empty suggestion list: the combo's are taken whole.
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 5).Suggestions, (QStringList{"", "hier", "dort"}));
    // The combo box is found again by refId at its new place, 5, and its default comes along
    // although its record is new.
    EXPECT_EQ(PartOf(DeDE, "TwoLists", 5).Parameters[1], "anderswo");

    // Declining a changed count writes nothing at all, the title included.
    LoadModel();
    s = Shown("TwoLists", DeDE);
    s.Title = "Neu";
    s.Parts.pop_back();
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes?");
    closeAction = CloseUndecided;
    SaveChanges(closeAction, s);
    EXPECT_EQ(FetchString(PolicyArray[size_t(PolicyNamed("TwoLists"))].DisplayName, DeDE), "Zwei Listen");
    // Nine parts and slot 0: the Servers row dropped from the snapshot is still in the model.
    EXPECT_EQ(LanguageParts[DeDE][size_t(ColumnOf("TwoLists"))].Parts.size(), 10u);

    // A policy without a presentation shares column 0 with every other: it takes no part.
    LoadModel();
    s = Shown("Bare", DeDE);
    ASSERT_EQ(s.PolicyColumn, 0);
    s.Parts.push_back(text);
    // The policy's Explain index is 0, so there is no string this text could be stored under.
    s.Explain = "Ein Text ohne Eintrag";
    closeAction = CloseSave;
    const PolicyTextsSaved saved = SaveChanges(closeAction, s);
    EXPECT_EQ(LanguageParts[DeDE][0].Parts.size(), 1u);
    EXPECT_FALSE(saved.ExplainSaved);
    EXPECT_EQ(PolicyArray[size_t(PolicyNamed("Bare"))].Explain, 0);
    // Save marks the file all the same, as in the first case of the table above.
    EXPECT_TRUE(ADMLChanged[DeDE][size_t(langedit)].Changed);
}

TEST_F(ZADMLEditSaveTest, AnEditOfOneOfTwoPoliciesSharingAPresentationIsWritten) {
    LoadModel();
    // Each policy has a column of its own although both name one presentation. With a single
    // column the checks below would hold without any copying between them.
    ASSERT_NE(ColumnOf("SharedA"), ColumnOf("SharedB"));
    PolicyTextsSnapshot s = Shown("SharedB", DeDE);
    s.Parts[1].Caption = "Verzeichnis";
    qint32 closeAction = CloseSave;
    SaveChanges(closeAction, s);
    EXPECT_EQ(PartOf(DeDE, "SharedA", 1).Caption, "Verzeichnis");
    EXPECT_EQ(PartOf(DeDE, "SharedB", 1).Caption, "Verzeichnis");
    EXPECT_EQ(PartOf(EnUS, "SharedA", 1).Caption, "Path");

    // The file has one presentation named Shared for the two columns, so the edit made through
    // SharedB has to arrive in that single element.
    ASSERT_TRUE(writertest::Save(editor, langedit, 4, DeDE));
    pugi::xml_document doc;
    const QByteArray german = Disk(Folder + "\\de-DE\\langedit.adml");
    ASSERT_TRUE(doc.load_buffer(german.constData(), size_t(german.size())));
    const pugi::xml_node shared = doc.child("policyDefinitionResources")
                                      .child("resources")
                                      .child("presentationTable")
                                      .find_child_by_attribute("presentation", "id", "Shared");
    EXPECT_STREQ(shared.child("textBox").child_value("label"), "Verzeichnis");
}

TEST_F(ZADMLEditSaveTest, NumericDefaultsFitTheirPart) {
    LoadModel();
    // The policy is passed along because the limit comes from the element behind the refId: Count
    // ends at 2^32 - 1 and Big at 2^64 - 1. An empty text is accepted as no default, while signs,
    // fractions and leading blanks are refused.
    const qint32 policy = PolicyNamed("TwoLists");
    const struct {
        const char* refId;
        const char* text;
        bool ok;
    } cases[] = {{"Count", "", true},
                 {"Count", "0", true},
                 {"Count", "4294967295", true},
                 {"Count", "4294967296", false},
                 {"Count", "+1", false},
                 {"Count", "1.5", false},
                 {"Count", " 1", false},
                 {"Big", "18446744073709551615", true},
                 {"Big", "18446744073709551616", false}};
    for (const auto& c : cases)
        EXPECT_EQ(NumericDefaultAcceptable(policy, c.refId, c.text), c.ok) << c.refId << " " << c.text;
}

}  // namespace

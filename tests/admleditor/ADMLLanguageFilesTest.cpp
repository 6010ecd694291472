// What a language's ADML file keeps through the ADML editor, driven through
// its windows: a translation typed for a string the file lacked, the
// strings and empty labels the ADMX file does not use, the strings only the
// language file has, its own header; one folder per culture when two differ
// only in letter case; one message for the folders that are no culture; a
// click on a part frame's empty area.
#include "ZADMLEditTestSupport.h"

#include "admleditor/ZSaveADMLFiles.h"

#include <pugixml.hpp>

using namespace admledittest;

namespace {

// Part of the text of the alignment report the load shows. Tests queue it as the message box they
// expect, so a load that stays silent or says something else fails.
const QString kAligned = QStringLiteral("At least one policy");

// Tests here open the editor over files placed on disk, change a policy through EditPolicy, which
// works on the model, then call SaveLanguages, which writes the files. Results are judged from the
// written bytes or from a fresh load.
class ADMLLanguageFilesTest : public LangEditFixture {
protected:
    // The langedit pair with the German file of a real translation (and an
    // English one holding a string the ADMX file does not use).
    ZADMLScreen& OpenKeeps(const QString& policy, qint32 language) {
        PlaceLangEdit(true);
        // These two go in after PlaceLangEdit and before LoadFolder, so that they are what stands
        // at their paths when the folder is read.
        Place(Folder + "\\en-US\\langedit.adml", EditorFixture("keeps/en-US/langedit.adml"));
        Place(Folder + "\\de-DE\\langedit.adml", EditorFixture("keeps/de-DE/langedit.adml"));
        LoadFolder(editor, {"langedit"});
        langedit = FileNamed("langedit");
        base = FileNamed("base");
        // Has to be set before ShowScreen, which runs the load that raises the box.
        loadBoxes = {kAligned};
        return ShowScreen(PolicyNamed(policy), language);
    }

    // File > Save with the langedit rows of the cultures ticked (all rows
    // listed), then Save.
    void SaveLanguages(const QStringList& cultures) {
        // The answer is queued before the trigger below because the dialog is modal: the trigger
        // does not return until the dialog has been dealt with. Any other kind of dialog gets -1
        // and leaves the save undone.
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* dialog = qobject_cast<ZSaveADMLFiles*>(d);
                if (!dialog) return -1;
                dialog->show();
                // The click switches the box off, so that rows without changes are listed too; the
                // check after it fails if the box did not start out ticked.
                QTest::mouseClick(dialog->ShowChanged, Qt::LeftButton);
                EXPECT_FALSE(dialog->ShowChanged->isChecked());
                for (int r = 0; r < dialog->ListView1->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* row = dialog->ListView1->topLevelItem(r);
                    // Column 0 is the culture and column 1 the file. Each row is set one way or
                    // the other, so a row the dialog ticked by itself is cleared: with de-DE asked
                    // for, the German base row ends unticked.
                    const bool tick = row->text(1) == "langedit" && cultures.contains(row->text(0));
                    row->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
                }
                QTest::mouseClick(dialog->OkCmd, Qt::LeftButton);
                return dialog->result();
            },
            "ZSaveADMLFiles");
        screen->SaveIt->trigger();
        // Without this a save that never opened the dialog would go unnoticed here.
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }

    static QComboBox* LeftList(const ZADMLEdit& w, const QString& refId) {
        // Two lookups: EntryOf gives the part's place in WorkPartList, and that entry's WorkIndex
        // gives the place among the drop lists. The part must be a drop-down list, or the index
        // belongs to another kind of control.
        return w.DropList0[size_t(WorkPartList[size_t(EntryOf(w, refId))].WorkIndex)];
    }
};

// The file as written, parsed.
struct Written {
    // Reads the file once, at construction, so an object made before a save keeps the old content.
    // A failed parse is only recorded; the lookups then run on whatever was parsed and may find
    // null nodes.
    explicit Written(const QString& winPath) : bytes(Disk(winPath)) {
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << winPath.toStdString();
    }
    pugi::xml_node Root() const { return doc.child("policyDefinitionResources"); }
    pugi::xml_node Strings() const { return Root().child("resources").child("stringTable"); }
    QString Text(const char* id) const {
        const pugi::xml_node s = Strings().find_child_by_attribute("string", "id", id);
        // A missing string gives (none), which keeps it apart from a string that is there but
        // empty.
        return s ? QString::fromUtf8(s.child_value()) : QStringLiteral("(none)");
    }
    QStringList Ids() const {
        QStringList ids;
        for (pugi::xml_node s : Strings().children("string")) ids << QString::fromUtf8(s.attribute("id").value());
        // Sorted so that comparisons ignore the order in the file; a doubled id stays doubled and
        // so still shows as a difference.
        ids.sort();
        return ids;
    }
    QByteArray bytes;
    pugi::xml_document doc;
};

TEST_F(ADMLLanguageFilesTest, ATranslationTypedForAStringTheFileLackedIsWrittenInItsLanguage) {
    OpenKeeps("TwoLists", DeDE);
    // The load copied the English texts in, to be translated.
    EXPECT_EQ(screen->Explain->toPlainText(), "Colour and size");
    const qint32 explain = PolicyArray[size_t(PolicyNamed("TwoLists"))].Explain;
    // Explain is an index into StringTable, and LanguageTexts is indexed by language number. The
    // flag tells a text filled in by the load from one read out of the German file.
    EXPECT_TRUE(StringTable[size_t(explain)].LanguageTexts[DeDE].CopiedFromDefault);
    EditPolicy([&](ZADMLEdit& w) {
        w.SSTab1->setCurrentIndex(1);
        w.ExplainEditFull[0]->setFocus();
        w.ExplainEditFull[0]->selectAll();
        QTest::keyClicks(w.ExplainEditFull[0], "Farbe und Gr");
        // The first typed key replaced the selection, so this lands at the end of the typed text:
        // Farbe und Gr plus the inserted letters gives the full word. The option text below is
        // built the same way.
        w.ExplainEditFull[0]->insertPlainText(QString::fromUtf8("öße"));
        w.SSTab1->setCurrentIndex(0);
        // Focus on the list brings up the panel with its options. The second option still reads
        // Green because the German file had no Colour_Green.
        LeftList(w, "Colour")->setFocus();
        ASSERT_TRUE(w.EditOptions->isVisible());
        EXPECT_EQ(w.EditOptionsText[2]->text(), "Green");
        w.EditOptionsText[2]->setFocus();
        w.EditOptionsText[2]->selectAll();
        QTest::keyClicks(w.EditOptionsText[2], "Gr");
        w.EditOptionsText[2]->insert(QString::fromUtf8("ün"));
        // Takes the texts into the model only; the file is written by SaveLanguages.
        QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    });
    SaveLanguages({"de-DE"});

    const Written german(Folder + "\\de-DE\\langedit.adml");
    EXPECT_EQ(german.Text("TwoLists_Help"), QString::fromUtf8("Farbe und Größe"));
    EXPECT_EQ(german.Text("Colour_Green"), QString::fromUtf8("Grün"));
    // A translation the file already had must not be replaced by the English text.
    EXPECT_EQ(german.Text("Colour_Red"), "Rot");
    // Read again, the file has both: nothing left to translate.
    LoadADMLLanguages(editor.tree);
    const qint32 policy = PolicyNamed("TwoLists");
    EXPECT_EQ(FetchString(PolicyArray[size_t(policy)].Explain, DeDE), QString::fromUtf8("Farbe und Größe"));
    EXPECT_FALSE(PolicyIsRed(policy, DeDE));
}

TEST_F(ADMLLanguageFilesTest, ALanguageSaveKeepsItsHeaderItsUnusedAndUnknownStringsAndItsEmptyLabels) {
    OpenKeeps("SharedA", DeDE);
    // Must be read before the save, as it supplies the ids the written file is measured against.
    const Written before(Folder + "\\de-DE\\langedit.adml");
    EditPolicy([&](ZADMLEdit& w) {
        w.HeadTitle->setFocus();
        w.HeadTitle->selectAll();
        QTest::keyClicks(w.HeadTitle, "Erste geteilte");
        QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    });
    // English is saved as well, though only the German title was edited, to show that neither file
    // takes over the other's header or strings.
    SaveLanguages({"de-DE", "en-US"});

    const Written german(Folder + "\\de-DE\\langedit.adml");
    EXPECT_EQ(german.Text("SharedA"), "Erste geteilte");
    EXPECT_EQ(QString::fromUtf8(german.Root().child("displayName").child_value()), "Sprachbearbeitung");
    EXPECT_EQ(QString::fromUtf8(german.Root().child("description").child_value()),
              QString::fromUtf8("Fälle des Richtlinien-Spracheditors"));
    EXPECT_EQ(german.Text("Spare"), QString::fromUtf8("Für eine spätere Version"));
    EXPECT_EQ(german.Text("NurDeutsch"), "Nur in dieser Sprache");
    // Every string it held is there, and those the load copied in.
    QStringList expected = before.Ids() + QStringList{"Colour_Green", "TwoLists_Help"};
    // Ids returns a sorted list, but the two copied ids were appended at the end, so the whole has
    // to be sorted again.
    expected.sort();
    EXPECT_EQ(german.Ids(), expected);
    const pugi::xml_node path = german.Root()
                                    .child("resources")
                                    .child("presentationTable")
                                    .find_child_by_attribute("presentation", "id", "Shared")
                                    .find_child_by_attribute("textBox", "refId", "Path");
    // In pugixml a lookup on a null node gives another null node, so this one check covers each
    // step of the chain above.
    ASSERT_TRUE(path);
    // Needed beside the next check: child_value is an empty string for a missing label too, so the
    // text alone would not show that the label was lost.
    EXPECT_TRUE(path.child("label"));
    EXPECT_STREQ(path.child("label").child_value(), "");

    // The file's own culture keeps its header and its unused string, and
    // gets none of the German file's.
    const Written english(Folder + "\\en-US\\langedit.adml");
    EXPECT_EQ(QString::fromUtf8(english.Root().child("displayName").child_value()), "Language edit cases");
    EXPECT_EQ(english.Text("Spare"), "Kept for a later version");
    EXPECT_EQ(english.Text("NurDeutsch"), "(none)");
    EXPECT_EQ(english.Text("SharedA"), "Shared A");

    // A second load and save changes nothing more.
    screen->close();
    // The screen was built on editor.tree, so it goes before LoadFolder fills that tree again.
    screen.reset();
    const QByteArray first = german.bytes;
    LoadFolder(editor, {"langedit"});
    LoadADMLLanguages(editor.tree);
    ASSERT_TRUE(Save(editor, FileNamed("langedit"), 4, DeDE));
    EXPECT_EQ(Written(Folder + "\\de-DE\\langedit.adml").Ids(), german.Ids());
    // Comments are cut out before comparing because the written one carries its creation date,
    // which may differ between two saves.
    const QRegularExpression comments(QStringLiteral("<!--[^>]*-->"));
    EXPECT_EQ(QString::fromUtf8(Disk(Folder + "\\de-DE\\langedit.adml")).remove(comments),
              QString::fromUtf8(first).remove(comments));
}

TEST_F(ADMLLanguageFilesTest, OfTwoFoldersDifferingInCaseOneIsReadAndOnlyItIsWritten) {
    // en-US holds the English file, EN-us a German one.
    Place(Folder + "\\langedit.admx", EditorFixture("langedit/langedit.admx"));
    Place(Folder + "\\en-US\\langedit.adml", EditorFixture("langedit/en-US/langedit.adml"));
    // Made on disk as spelled: a path of the program would lead into en-US.
    QDir().mkpath(ToLinuxPath(Folder) + "/EN-us");
    testworld::WriteFile(ToLinuxPath(Folder) + "/EN-us/langedit.adml", EditorFixture("langedit/de-DE/langedit.adml"));
    Place(Folder + "\\base.admx", WriterFixture("every/base.admx"));
    Place(Folder + "\\en-US\\base.adml", WriterFixture("every/en-US/base.adml"));
    // Kept from before the load, to prove byte for byte that the save left the folder that is not
    // read alone.
    const QByteArray german = testworld::ReadFile(ToLinuxPath(Folder) + "/EN-us/langedit.adml");
    LoadFolder(editor, {"langedit"});
    langedit = FileNamed("langedit");
    loadBoxes = {"differ from another only in letter case"};
    ShowScreen(PolicyNamed("TwoLists"), 1);
    // Slot 0 is empty and numbering starts at 1, so the one folder chosen from the pair is
    // language 1.
    ASSERT_EQ(LanguageList, (QStringList{QString(), "en-US"}));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("EN-us (en-US is read)")) << boxes[0].toStdString();
    EXPECT_EQ(TemplateFiles[size_t(langedit)].Language, 1);
    // The English title proves which folder was read, as EN-us holds the German file.
    EXPECT_EQ(screen->PolView->currentItem()->text(0), "Two lists");

    EditPolicy([&](ZADMLEdit& w) {
        w.HeadTitle->setFocus();
        w.HeadTitle->selectAll();
        QTest::keyClicks(w.HeadTitle, "Two lists, edited");
        QTest::mouseClick(w.SaveIt, Qt::LeftButton);
    });
    SaveLanguages({"en-US"});
    EXPECT_EQ(Written(Folder + "\\en-US\\langedit.adml").Text("TwoLists"), "Two lists, edited");
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(Folder) + "/EN-us/langedit.adml"), german);

    // The edit is there after a reload.
    screen->close();
    screen.reset();
    LoadFolder(editor, {"langedit"});
    testworld::Ui().Clear();
    // The folders still differ only in case, so the load may report them again; that message was
    // checked above and is let through here.
    testworld::Ui().SetLenientMsgBoxes(true);
    LoadADMLLanguages(editor.tree);
    EXPECT_EQ(FetchString(PolicyArray[size_t(PolicyNamed("TwoLists"))].DisplayName, 1), "Two lists, edited");
}

TEST_F(ADMLLanguageFilesTest, AFolderSpelledAsTheTemplatesNameItWinsOverTheFirst) {
    DefaultLanguage = "en-US";
    QStringList left;
    // AA-bb and aa-BB both differ from DefaultLanguage, so the first is taken. Of EN-us and en-US
    // the second is taken, being spelled exactly as DefaultLanguage. The other two have no twin
    // and keep their spelling, fr-fr included.
    EXPECT_EQ(ChooseLanguageFolders({"AA-bb", "aa-BB", "de-DE", "EN-us", "en-US", "fr-fr"}, left),
              (QStringList{"AA-bb", "de-DE", "en-US", "fr-fr"}));
    EXPECT_EQ(left, (QStringList{"aa-BB (AA-bb is read)", "EN-us (en-US is read)"}));
}

TEST_F(ADMLLanguageFilesTest, FoldersThatAreNoCultureAreToldOnceAndNotRead) {
    PlaceLanguages();
    // The files in these folders are copies of the good English pair, so the folder name is the
    // only ground for leaving them out.
    for (const char* folder : {"old copy", "de.DE", "x_y"})
        for (const char* file : {"every", "base"})
            Place(Folder + "\\" + folder + "\\" + file + ".adml",
                  WriterFixture(QString("every/en-US/") + file + ".adml"));
    LoadFolder(editor, {"every"});
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    // One answer for three folders: a box for each would leave the later ones without a matching
    // answer and break the count of two below.
    testworld::Ui().AnswerMsgBox(vbOK, "are not named after a culture");
    testworld::Ui().AnswerMsgBox(vbOK, kAligned);
    screen = std::make_unique<ZADMLScreen>(editor.tree);
    screen->show();
    // The load runs from a timer once the window is shown; the title marks its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->windowTitle() == "ADML Entries"; }, 30000));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 2) << boxes.join("\n---\n").toStdString();
    for (const char* folder : {"old copy", "de.DE", "x_y"}) EXPECT_TRUE(boxes[0].contains(folder)) << folder;
    // They stay languages of the tree, with no file.
    const TreeNodeId machine = screen->TreeHost().FindNode("M");
    EXPECT_TRUE(admldialogtest::ChildTexts(screen->TreeHost(), machine).contains("old copy"));
    const qint32 odd = LanguageNumber("old copy");
    ASSERT_NE(odd, 0);
    EXPECT_FALSE(ADMLPairTakesPart(odd, FileNamed("every")));
}

TEST_F(ADMLLanguageFilesTest, AClickOnAPartFramesEmptyAreaSelectsItsPart) {
    OpenScreen("TwoLists", DeDE);
    EditPolicy([&](ZADMLEdit& w) {
        w.HeadTitle->setFocus();
        const qint32 colour = EntryOf(w, "Colour"), name = EntryOf(w, "Name");
        for (const qint32 entry : {colour, name, qint32(1)}) {
            QFrame* frame = w.FramePart[size_t(WorkPartList[size_t(entry)].FrameIndex)];
            // The frame's bottom right corner: below its caption and its control.
            const QPoint empty(frame->width() - 2, frame->height() - 2);
            // With a child widget at this point the click would not be aimed at the frame's own
            // area, and the test would prove nothing.
            ASSERT_EQ(frame->childAt(empty), nullptr);
            QTest::mouseClick(frame, Qt::LeftButton, {}, empty);
            EXPECT_EQ(w.SelectedPart, entry);
            // FrameIndex serves both the frame and its label; red text marks the selected part.
            EXPECT_EQ(w.LabelPart[size_t(WorkPartList[size_t(entry)].FrameIndex)]->palette().color(QPalette::Text),
                      QColor(255, 0, 0));
        }
        w.CancelIt->click();
    });
}

}  // namespace

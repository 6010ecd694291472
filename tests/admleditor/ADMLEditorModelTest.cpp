// The ADML editor's load over real language folders: languages, presence,
// the own culture, the alignment of parts and strings, the report, and what
// is left out (no culture folder, a language file that does not read, a
// template file that did not read).
#include "ADMLEditorTestSupport.h"

using namespace admledtest;

namespace {

// Runs the load of the language folders against real files and checks the global tables it fills:
// the language list, the per-language marks, the cells of parts and the string table. A fixture
// test first places its files, then calls Load for the templates, then LoadADMLLanguages, which
// works on what Load left in the editor's tree. The plain tests further down touch no disk: they
// fill the same global tables by hand and call one function of the model. Since these tables are
// shared, each of those tests sets up the language list it relies on.
class ADMLEditorModelTest : public ::testing::Test {
protected:
    void Load(const QStringList& chosen = {"every"}) {
        LoadFolder(editor, chosen);
        every = FileNamed("every");
        base = FileNamed("base");
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
    }
    // Gives one entry for each language and file, such as "DE-de/every:PC", where P stands for a
    // file that is present and C for one with unsaved changes. Language 0 is skipped because it is
    // the list's empty slot, the number that means no language. A dash holds the place of a mark
    // that is not set.
    QStringList Marks() const {
        QStringList out;
        for (qint32 l = 1; l < LanguageList.size(); ++l)
            for (qint32 f : {every, base})
                out << QStringLiteral("%1/%2:%3%4")
                           .arg(LanguageList[l], TemplateFiles[size_t(f)].Name,
                                ADMLChanged[size_t(l)][size_t(f)].Present ? "P" : "-",
                                ADMLChanged[size_t(l)][size_t(f)].Changed ? "C" : "-");
        return out;
    }
    EditorTree editor;
    // File numbers, valid only after Load, because the lookup needs the files that were read. The
    // base file gets one even when only "every" is chosen.
    qint32 every = 0, base = 0;
};

TEST_F(ADMLEditorModelTest, EveryLanguageIsReadAndAlignedWithTheOwnCulture) {
    PlaceLanguages();
    // A string of the own file that nothing uses is not copied anywhere.
    QByteArray own = WriterFixture("every/en-US/every.adml");
    // This must be placed before Load, so that the own culture is read with the extra string in
    // it.
    own.replace("<string id=\"NoValues\">", "<string id=\"Spare\">Spare</string>\n      <string id=\"NoValues\">");
    Place(Folder + "\\en-US\\every.adml", own);
    Load();
    const ADMLLoadResult r = LoadADMLLanguages(editor.tree);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();

    // The positions here are the language numbers used below. The folder's own spelling is kept,
    // as "DE-de" shows, and es-ES counts as a language although it holds neither file.
    EXPECT_EQ(LanguageList, (QStringList{"", "DE-de", "en-US", "es-ES", "fr-FR"}));
    EXPECT_EQ(TemplateFiles[size_t(every)].Language, English);
    EXPECT_EQ(TemplateFiles[size_t(base)].Language, English);
    EXPECT_TRUE(ADMLEditorFileTakesPart(every) && ADMLEditorFileTakesPart(base));
    // Only the German "every" file needed aligning, so it alone is marked changed. The own culture
    // is the source of the copies and stays unmarked.
    EXPECT_EQ(Marks(), (QStringList{"DE-de/every:PC", "DE-de/base:P-", "en-US/every:P-", "en-US/base:P-",
                                    "es-ES/every:--", "es-ES/base:--", "fr-FR/every:P-", "fr-FR/base:--"}));
    EXPECT_TRUE(r.ComponentsCopied && r.StringsCopied && r.ComponentsRemoved && r.LocalADMXFileLoaded);
    EXPECT_EQ(ADMLUpdateReport(r),
              "At least one policy or category has been updated because:\r"
              "  - it was missing components(which have been copied from the default language)\r"
              "  - it was missing string definitions(which have been copied from the default language)\r"
              "  - it had additional components (which have been removed)");
    EXPECT_TRUE(AnyADMLChanges());

    // The German parts: Ghost gone, Big and Lines copied in own order.
    const qint32 both = PolicyNamed("BothPolicy");
    // A policy has one column number for all languages; its parts in a given language are found at
    // LanguageParts[language][column].
    const qint32 column = PolicyArray[size_t(both)].LanguageColumn;
    ASSERT_GT(column, 0);
    // Big follows Count and Lines follows Name: a copied part goes in behind the part that
    // precedes it in the own culture, while the German parts keep their order.
    EXPECT_EQ(Parts(German, column),
              "14::Einstellungen für \"beide\" 18:Count:Anzahl 18:Big:Big 12:Name:Name 12:Lines:Lines "
              "17:Pick:Eins wählen 13:Flag:Markieren 11:Mode:Modus 15:Servers:Server");
    EXPECT_TRUE(LanguageParts[German][size_t(column)].Reconciled);
    // Parts count from 1, so index 3 is Big, after the text and Count. A copied part brings its
    // parameters along, not just its caption.
    EXPECT_EQ(LanguageParts[German][size_t(column)].Parts[3].Parameters[1], "10");
    EXPECT_FALSE(LanguageParts[French][size_t(column)].Reconciled);
    const qint32 labels = PolicyArray[size_t(PolicyNamed("Labels"))].LanguageColumn;
    // Text parts are neither removed nor copied.
    EXPECT_EQ(Parts(German, labels), "14::Erste Zeile");
    EXPECT_FALSE(LanguageParts[German][size_t(labels)].Reconciled);

    // Strings: the missing used one copied and marked, the unused one not.
    const StringEntry& oneItem = StringTable[size_t(StringNamed("OneItem", every))];
    // The copy supplies the text but leaves Present false, which keeps a text borrowed from the
    // own culture apart from one the German file really has.
    EXPECT_EQ(oneItem.LanguageTexts[German].Text, "One list item");
    EXPECT_TRUE(oneItem.LanguageTexts[German].CopiedFromDefault);
    EXPECT_FALSE(oneItem.LanguageTexts[German].Present);
    EXPECT_FALSE(oneItem.LanguageTexts[French].CopiedFromDefault);
    const StringEntry& spare = StringTable[size_t(StringNamed("Spare", every))];
    EXPECT_TRUE(spare.LanguageTexts[German].Text.isEmpty());
    EXPECT_FALSE(spare.LanguageTexts[German].CopiedFromDefault);
    EXPECT_EQ(FetchString(StringNamed("Inner", every), German), "Innen €");
    EXPECT_EQ(FetchString(StringNamed("Inner", every), English), "Inner €");
    EXPECT_EQ(FetchString(StringNamed("Inner", every), French), "Intérieur €");
    // A language number beyond the list, or string number 0, gives an empty text, so a caller
    // needs no range check of its own for these.
    EXPECT_EQ(FetchString(StringNamed("Inner", every), 99), "");
    EXPECT_EQ(FetchString(0, German), "");
    // The names of supportedOn definitions stand in the own culture.
    const StringEntry& baseSupport = StringTable[size_t(StringNamed("SUPPORTED_Base", base))];
    EXPECT_TRUE(baseSupport.LanguageTexts[English].Present);
    EXPECT_EQ(baseSupport.LanguageTexts[German].Text, "Die Basis");

    // Red: a category holding an aligned policy or a copied name, per file.
    EXPECT_TRUE(PolicyIsRed(both, German));
    EXPECT_TRUE(PolicyIsRed(PolicyNamed("OneItem"), German));
    EXPECT_FALSE(PolicyIsRed(both, French));
    const ADMLRedMarks machine = BuildADMLRedMarks(0, German);
    EXPECT_TRUE(CategoryIsRed(machine, CategoryNamed("Inner"), every));
    EXPECT_TRUE(CategoryIsRed(machine, CategoryNamed("Every"), every));
    EXPECT_FALSE(CategoryIsRed(machine, CategoryNamed("Empty"), every));
    EXPECT_FALSE(CategoryIsRed(BuildADMLRedMarks(0, French), CategoryNamed("Inner"), every));
}

// A split copy has no column of its own: its LanguageColumn stays 0, and PolicyLanguageColumn goes
// to the original's instead. Code that read the field directly would look in the unused column 0
// and miss the alignment.
TEST_F(ADMLEditorModelTest, TheSplitCopyReadsTheColumnOfItsPolicy) {
    PlaceLanguages();
    Load();
    LoadADMLLanguages(editor.tree);
    const qint32 both = PolicyNamed("BothPolicy");
    // Policy numbers start at 1, so 0 can stand for not found.
    qint32 copy = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].IsSplitCopy && PolicyArray[size_t(p)].SplitOriginal == both) copy = p;
    ASSERT_NE(copy, 0);
    EXPECT_EQ(PolicyArray[size_t(copy)].LanguageColumn, 0);
    EXPECT_EQ(PolicyLanguageColumn(copy), PolicyArray[size_t(both)].LanguageColumn);
    EXPECT_TRUE(PolicyIsRed(copy, German));
    EXPECT_TRUE(CategoryIsRed(BuildADMLRedMarks(1, German), CategoryNamed("Inner"), every));
}

TEST_F(ADMLEditorModelTest, OnlyAPairThatTakesPartCountsAsUnsaved) {
    PlaceLanguages();
    Load();
    LoadADMLLanguages(editor.tree);
    // The load has already marked the German file, so all marks are cleared to let the two set
    // below decide the answer alone.
    for (auto& row : ADMLChanged)
        for (ADMLFileMark& m : row) m.Changed = false;
    // French has no base file: a mark there could never be saved.
    ADMLChanged[French][size_t(base)].Changed = true;
    EXPECT_FALSE(AnyADMLChanges());
    ADMLChanged[French][size_t(every)].Changed = true;
    EXPECT_TRUE(AnyADMLChanges());
}

// The French file matches the own culture here, so the load finishes with an empty report, no
// marks and no message box.
TEST_F(ADMLEditorModelTest, WithNothingToAlignNoFileIsMarked) {
    PlaceEvery();
    Place(Folder + "\\fr-FR\\every.adml", EditorFixture("fr-FR/every.adml"));
    Load();
    const ADMLLoadResult r = LoadADMLLanguages(editor.tree);
    EXPECT_EQ(ADMLUpdateReport(r), "");
    EXPECT_FALSE(AnyADMLChanges());
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
}

TEST_F(ADMLEditorModelTest, ALanguageFileThatDoesNotReadIsLeftOutAndNamed) {
    PlaceLanguages();
    Place(Folder + "\\fr-FR\\base.adml", "<?xml version=\"1.0\"?><policyDefinitionResources><resources>");
    Load();
    // Queued after Load, since Load clears the scripted Ui. Two boxes are expected in this order:
    // the parser's for the file, then the summary naming all files left out.
    testworld::Ui().AnswerMsgBox(vbOK, "Doesn't Parse").AnswerMsgBox(vbOK, "fr-FR\\base.adml");
    const ADMLLoadResult r = LoadADMLLanguages(editor.tree);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(r.Unreadable, QStringList{"fr-FR\\base.adml"});
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().last(),
              "These ADML files could not be read and are left out, so no save replaces them:\r  fr-FR\\base.adml");
    EXPECT_FALSE(ADMLPairTakesPart(French, base));
    EXPECT_FALSE(ADMLChanged[French][size_t(base)].Changed);
    // Only the pair of French and base drops out; the language's other file can still be edited.
    EXPECT_TRUE(ADMLPairTakesPart(French, every));
}

// The folder is removed between the two loads, so the templates still name a culture that the
// language list no longer has. The lookup then gives 0, which must mean no language rather than an
// index. One box covers both files.
TEST_F(ADMLEditorModelTest, AFileWhoseCultureHasNoFolderIsLeftOutNotTakenAsTheFirstLanguage) {
    PlaceLanguages();
    Load();
    // The folder went away after the templates were read.
    QDir(ToLinuxPath(Folder + "\\en-US")).removeRecursively();
    testworld::Ui().AnswerMsgBox(vbOK, "no language folder");
    const ADMLLoadResult r = LoadADMLLanguages(editor.tree);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_EQ(r.NoCultureFolder, (QStringList{"base.admx (en-US)", "every.admx (en-US)"}));
    EXPECT_EQ(TemplateFiles[size_t(every)].Language, 0);
    EXPECT_FALSE(ADMLEditorFileTakesPart(every));
    // DE-de stands before en-US in the list, so German keeps its number when en-US goes. The
    // number of a later language such as French would shift.
    EXPECT_FALSE(ADMLPairTakesPart(German, every));
    // Nothing was read into German as if it were the own culture.
    for (size_t c = 1; c < LanguageParts[0].size(); ++c) EXPECT_EQ(LanguageParts[0][c].ColumnLanguage, 0);
    // Only the unused column 0 is there, so no policy was given a column.
    EXPECT_EQ(LanguageParts[German].size(), 1u);
}

TEST_F(ADMLEditorModelTest, AFileThatDidNotReadTakesNoPartAndIsNotPrepared) {
    PlaceLanguages();
    Place(Folder + "\\broken.admx", WriterFixture("every/base.admx").replace("Oltrane.Tests.Base", "Broken"));
    Load({"every", "broken"});
    const qint32 broken = FileNamed("broken");
    // Without a failed read the checks below would prove nothing, so the test stops here.
    ASSERT_TRUE(TemplateFiles[size_t(broken)].ReadFailed);
    const ADMLLoadResult r = LoadADMLLanguages(editor.tree);
    for (const QString& box : testworld::Ui().MsgBoxTexts()) EXPECT_FALSE(box.contains("Branch")) << box.toStdString();
    EXPECT_FALSE(ADMLEditorFileTakesPart(broken));
    // A file that failed to read is passed over, not reported a second time as one that could not
    // be prepared.
    EXPECT_TRUE(r.NotPrepared.isEmpty());
    EXPECT_TRUE(ADMLPairTakesPart(German, every));
}

// The alignment of one cell, own culture against one language.
struct AlignCase {
    const char* name;
    QStringList own;       // refIds; "" a text part
    QStringList language;  // as read
    QStringList after;
    // Positions count from 1 in the finished list. With own A, B, C, D and a result of D, A, B, C
    // this is 2, 3, 4, 1.
    std::vector<qint32> match;  // LanguageMatch of each own non-text part
    bool removed, copied;
};

// A missing part is inserted behind the match of the own part before it, and matches must follow
// later insertions. For own P, Q, P, R and an empty language, P and Q are copied to 1 and 2; the
// second P finds 1; R goes in behind it at 2 and pushes Q to 3. The result is P, R, Q with matches
// 1, 3, 1, 2. RefIds compare by exact case, so "A" is removed and "a" copied.
TEST(ADMLAlignment, PartsAreRemovedOrCopiedByRefIdKeepingTheLanguagesOrder) {
    const std::vector<AlignCase> cases = {
        {"first and last of four", {"A", "B", "C", "D"}, {"A", "D"}, {"A", "B", "C", "D"}, {1, 2, 3, 4}, false, true},
        {"own order elsewhere", {"A", "B", "C", "D"}, {"D", "A"}, {"D", "A", "B", "C"}, {2, 3, 4, 1}, false, true},
        {"unknown only part", {"A"}, {"X"}, {"A"}, {1}, true, true},
        {"unknown removed", {"A", "B"}, {"A", "X", "B"}, {"A", "B"}, {1, 2}, true, false},
        {"texts untouched", {"", "A", ""}, {"", "", "", "A"}, {"", "", "", "A"}, {4}, false, false},
        {"case counts", {"a"}, {"A"}, {"a"}, {1}, true, true},
        {"same", {"A", "B"}, {"A", "B"}, {"A", "B"}, {1, 2}, false, false},
        // An own refId met twice finds the copy made for its first.
        {"own refId twice", {"A", "X", "B", "X", "C"}, {"A", "C"}, {"A", "X", "B", "C"}, {1, 2, 3, 2, 4}, false, true},
        {"copy after an earlier copy", {"P", "Q", "P", "R"}, {}, {"P", "R", "Q"}, {1, 3, 1, 2}, false, true},
        {"removed and copied", {"A", "B", "C"}, {"X", "C", "Y", "A"}, {"C", "A", "B"}, {2, 3, 1}, true, true},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageList = {QString(), "en-US", "de-DE"};
        // Rebuilt for each case so no parts carry over. Row 0 and column 0 are unused as data
        // cells, except that row 0 records each column's own culture.
        LanguageParts.assign(3, std::vector<LanguageCell>(2));
        LanguageParts[0][1].ColumnLanguage = 1;
        for (qint32 row : {1, 2}) {
            for (const QString& id : row == 1 ? c.own : c.language) {
                LocalizedPart part;
                part.PartType = id.isEmpty() ? short(PartText) : short(PartEditText);
                part.RefId = id;
                // The prefix tells afterwards which side a part came from, even where the refIds
                // are equal.
                part.Caption = (row == 1 ? "own " : "lang ") + id;
                LanguageParts[size_t(row)][1].Parts.push_back(part);
            }
        }
        const CellAlignment done = ReconcileLanguageCell(1, 2);
        QStringList after;
        for (size_t k = 1; k < LanguageParts[2][1].Parts.size(); ++k) after << LanguageParts[2][1].Parts[k].RefId;
        EXPECT_EQ(after, c.after);
        std::vector<qint32> match;
        for (size_t k = 1; k < LanguageParts[1][1].Parts.size(); ++k)
            if (LanguageParts[1][1].Parts[k].PartType != PartText)
                match.push_back(LanguageParts[1][1].Parts[k].LanguageMatch.at(2));
        // Matches are read only after the whole cell is aligned, so they have to be right for the
        // final order.
        EXPECT_EQ(match, c.match);
        EXPECT_EQ(done.Removed, c.removed);
        EXPECT_EQ(done.Copied, c.copied);
        EXPECT_EQ(LanguageParts[2][1].Reconciled, c.removed || c.copied);
        // A copied part keeps the own caption.
        for (size_t k = 1; k < LanguageParts[2][1].Parts.size(); ++k)
            if (!c.language.contains(LanguageParts[2][1].Parts[k].RefId)) {
                EXPECT_TRUE(LanguageParts[2][1].Parts[k].Caption.startsWith("own "));
            }
    }
}

// Index 0 means the field has no string yet: the call appends an entry and writes its number back
// through the argument. The later call passes that number and changes the same entry, so the table
// does not grow again. The entry has four texts for three languages because slot 0 counts too.
TEST(ADMLTexts, ANewStringGetsEveryLanguageAndLinksToItsField) {
    LanguageList = {QString(), "en-US", "de-DE", "fr-FR"};
    const size_t before = StringTable.size();
    qint32 index = 0;
    SaveADMLString(index, 2, "Neu", 5);
    ASSERT_EQ(size_t(index), before);
    EXPECT_EQ(StringTable[size_t(index)].LanguageTexts.size(), 4u);
    EXPECT_EQ(StringTable[size_t(index)].OwnerFile, 5);
    EXPECT_EQ(FetchString(index, 2), "Neu");
    EXPECT_EQ(FetchString(index, 3), "");
    SaveADMLString(index, 3, "Nouveau");
    EXPECT_EQ(size_t(index), before);
    EXPECT_EQ(FetchString(index, 3), "Nouveau");
    // A typed text is the language's own: its save writes it.
    EXPECT_TRUE(StringTable[size_t(index)].LanguageTexts[3].Present);
    // A language nobody typed a text for stays not present.
    EXPECT_FALSE(StringTable[size_t(index)].LanguageTexts[1].Present);
}

// The result 0, for an unknown or empty culture, is also the list's empty slot, so callers have to
// test for it before using the number as an index.
TEST(ADMLLanguageNumbers, ACultureMatchesAFolderWhateverTheCase) {
    LanguageList = {QString(), "DE-de", "en-us"};
    EXPECT_EQ(LanguageNumber("de-DE"), 1);
    EXPECT_EQ(LanguageNumber("EN-US"), 2);
    EXPECT_EQ(LanguageNumber("fr-FR"), 0);
    EXPECT_EQ(LanguageNumber(""), 0);
}

}  // namespace

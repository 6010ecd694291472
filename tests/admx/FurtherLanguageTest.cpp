// A further language of a loaded file: its texts and presentation parts go
// into the per-language records, and nothing of the model itself changes.
#include "AdmxTestSupport.h"

#include "foundation/OKMsgfile.h"

using namespace admxtest;

namespace {

// Loads an English template pair, snapshots it, then reads the German ADML over it and checks what
// moved. The load takes its input from globals, so the order counts: the language list is set, the
// records are sized, policies get their columns, and only then are the file, language and mode
// chosen. Parts and PolicyNamed turn a policy's localized parts into text lines to compare. The
// second test drives the part store directly, without a file.
QString Parts(qint32 policy, qint32 language) {
    QString out;
    const LanguageCell& cell = LanguageParts[size_t(language)][size_t(PolicyArray[size_t(policy)].LanguageColumn)];
    for (size_t i = 1; i < cell.Parts.size(); ++i) {
        // Slot 0 of a cell is no real part, so the loop starts at 1; Suggestions drops its first
        // element for the same reason.
        const LocalizedPart& p = cell.Parts[i];
        out += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QString::number(p.PartType), p.RefId, Q(p.Caption), Q(p.Parameters[1]), Q(p.Parameters[2]),
                        Q(p.Suggestions.mid(1).join('|')));
    }
    return out;
}

// Policies count from 1, so 0 can stand for a name that was not found.
qint32 PolicyNamed(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name) return p;
    return 0;
}

TEST(FurtherLanguage, FillsTextsAndPartsOfEveryPolicyThatSharesAPresentation) {
    FreshModel();
    const qint32 file = ReadPair("contoso", FixtureBytes("contoso.admx"), FixtureBytes("en-US/contoso.adml"));
    Place(Folder + "\\de-DE\\contoso.adml", FixtureBytes("de-DE/contoso.adml"));
    // Taken before the German read, so that comparing the dumps afterwards shows any change to the
    // model.
    const QString before = Dump(file);
    const size_t stringsBefore = StringTable.size(), presentationsBefore = Presentations.size();

    // As the ADML editor prepares a further-language read.
    LanguageList = QStringList{QString(), "en-US", "de-DE"};
    // The blank first entry makes en-US language 1 and de-DE language 2, the indexes used in every
    // check below.
    SizeLanguageModel();
    CurrentLanguage = 1;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (!PolicyArray[size_t(p)].PresentationRef.isEmpty()) AddPolicyLanguageColumn(p);
    DebugLogFile = testworld::Temp() + "/trace.txt";
    CurrentFileIndex = file;
    // From here the load writes to language 2; the columns above were added under language 1.
    CurrentLanguage = 2;
    // Cleared first, so that the true checked at the end can only come from this load.
    ADMLRepaired = false;
    ADMLMode = 3;
    LoadADMLFile();

    EXPECT_EQ(Dump(file), before);
    // The string whose ID the model does not know is kept, present in this
    // language only, so that the language's save writes it back.
    ASSERT_EQ(StringTable.size(), stringsBefore + 1);
    const StringEntry& kept = StringTable.back();
    EXPECT_EQ(kept.ID, "Gone");
    EXPECT_EQ(kept.OwnerFile, file);
    // The German text is held only in the language record; the string's main text stays empty.
    EXPECT_EQ(kept.Text, "");
    EXPECT_TRUE(kept.LanguageTexts.at(2).Present);
    EXPECT_EQ(kept.LanguageTexts.at(2).Text, "Nicht mehr da");
    EXPECT_FALSE(kept.LanguageTexts.at(1).Present);
    EXPECT_EQ(Presentations.size(), presentationsBefore);
    // Spells out the Present flag, because a text can be present and empty: UserNote gives
    // "present " while Mode_Fast, not supplied in German, gives "absent ".
    auto text = [file](const QString& id) {
        const LanguageText& t = StringTable[size_t(FindStringByID(file, id))].LanguageTexts[2];
        return QString(t.Present ? "present " : "absent ") + t.Text;
    };
    EXPECT_EQ(text("TurnOn"), "present Contoso einschalten");
    EXPECT_EQ(text("Mode"), "present Modus");
    EXPECT_EQ(text("UserNote"), "present ");
    EXPECT_EQ(text("Mode_Fast"), "absent ");
    EXPECT_EQ(StringTable[size_t(FindStringByID(file, "Mode"))].Text, "Mode");

    // The first line has two spaces after 14 because that part has no RefId. Timeout shows both
    // parameters, 60 and 1, and Proxy its one suggestion.
    EXPECT_EQ(Parts(PolicyNamed("Mode"), 2),
              "14  [Modus wählen:] [] [] []\n"
              "11 ModeList [Modus] [] [] []\n"
              "18 Timeout [Zeit] [60] [1] []\n"
              "17 Proxy [Proxy] [] [] [p1]\n");
    EXPECT_EQ(Parts(PolicyNamed("UserNote"), 2), "12 Note [Notiz] [-] [] []\n");
    // UserNote2 shares its presentation with UserNote, and each policy gets its own copy of the
    // part.
    EXPECT_EQ(Parts(PolicyNamed("UserNote2"), 2), "12 Note [Notiz] [-] [] []\n");
    // Language 1 has a column for this policy too, but the German read leaves its cell without
    // parts.
    EXPECT_EQ(Parts(PolicyNamed("Mode"), 1), "");
    // The unused presentation is passed over, its content raising no row.
    EXPECT_TRUE(ADMLRepaired);
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_EQ(TemplateFiles[size_t(file)].CultureFolder, "en-US");
}

TEST(FurtherLanguage, LocalizedPartsAndNumberText) {
    LanguageList = QStringList{QString(), "en-US"};
    FreshModel();
    IncrementNumPolicies();
    SizeLanguageModel();
    CurrentLanguage = 1;
    AddPolicyLanguageColumn(1);
    // Row 0 of LanguageParts describes the columns: column 1 belongs to policy 1 and was added
    // under language 1.
    EXPECT_EQ(LanguageParts[0][1].ColumnPolicy, 1);
    EXPECT_EQ(LanguageParts[0][1].ColumnLanguage, 1);
    LocalizedPolicyIndex = 1;
    ASSERT_TRUE(StoreLocalizedPart(PartText, "a", "", false));
    ASSERT_TRUE(StoreLocalizedPart(PartEditText, "b", "r", false));
    CurrentLocalizedPart()->Parameters[1] = "kept";
    // With true as last argument the newest part is rewritten instead of a new one added. The edit
    // text "b" becomes the check box "c", so the size is 3 (slot 0 and two parts), and the
    // parameter set in between survives.
    ASSERT_TRUE(StoreLocalizedPart(PartCheckBox, "c", "s", true));
    const std::vector<LocalizedPart>& parts = LanguageParts[1][1].Parts;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2].PartType, PartCheckBox);
    EXPECT_EQ(parts[2].Caption, "c");
    EXPECT_EQ(parts[2].Parameters[1], "kept");
    CurrentLanguage = 5;  // a language the records were not sized for
    EXPECT_FALSE(StoreLocalizedPart(PartText, "x", "", false));
    // Zero becomes an empty text, while other numbers, negative ones included, are written out.
    EXPECT_EQ(NumberText(0), "");
    EXPECT_EQ(NumberText(-1), "-1");
    EXPECT_EQ(NumberText(12), "12");
}

}  // namespace

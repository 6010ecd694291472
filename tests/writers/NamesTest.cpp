// Names and IDs of items made in the editor, references into other files,
// the tattoo flag of a save, and a file loaded twice.
#include "WriterTestSupport.h"
#include "writers/ADMXWriterState.h"

using namespace writertest;

namespace {

TEST(Names, UniqueIdsFromStemsAndTheFilesCounter) {
    FreshModel();
    // The first file added to a fresh model has index 1, which is why TemplateFiles[1] is used
    // directly below.
    SaveFileIndex = AddFile("names");
    TemplateFiles[1].IDCounter = 41;
    struct Case {
        QString prefix, text, id;
    };
    // The cases depend on their order, since each takes the next number: the counter starts at 41,
    // so the first gets 42 and the seventh 48. An underscore joins prefix and stem, but "Cat_"
    // does not get a second one. A long text is cut at a blank, or after 25 characters if it has
    // none. Punctuation and letters outside ASCII do not survive, and a text with nothing usable,
    // such as "___", leaves prefix and number alone.
    const Case cases[] = {
        {"Cat_", "Allow the user to configure the settings", "Cat_Allow_the_user_42"},
        {"Policy", "Short", "Policy_Short_43"},
        {"Policy", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "Policy_ABCDEFGHIJKLMNOPQRSTUVWXY_44"},
        {"String_Cat", "  Café, «über» & more  ", "String_Cat_Caf_ber_45"},  // cut at the blank in 15th place
        {"SupportedOn", "", "SupportedOn_46"},
        {"Cat_", "Short", "Cat_Short_47"},  // the same text again: another number
        {"X", "___", "X_48"},
    };
    for (const Case& c : cases) {
        QString id;
        admxwriter::MakeUniqueID(id, c.prefix, c.text);
        EXPECT_EQ(id, c.id) << c.text.toStdString();
    }
    // An ID that is already set is kept and uses up no number, so the counter still stands at 48
    // afterwards.
    QString kept = "Given_7";
    admxwriter::MakeUniqueID(kept, "Cat_", "Other");
    EXPECT_EQ(kept, "Given_7");
    EXPECT_EQ(TemplateFiles[1].IDCounter, 48);
    EXPECT_TRUE(TemplateFiles[1].IDsAdded);

    // An ID read with the largest 32-bit number still has a next one.
    CurrentFileIndex = 1;
    // Noting a loaded ID lifts the file's counter to the number at its end. 2147483647 plus one no
    // longer fits a signed 32-bit integer, so the counter has to be wider than that.
    NoteLoadedID("Policy_Last_2147483647");
    QString next;
    admxwriter::MakeUniqueID(next, "Policy", "Next");
    EXPECT_EQ(next, "Policy_Next_2147483648");

    // The stem is what lies between the first and the last underscore. "Policy_12" has a single
    // underscore and "Plain" none, so both give an empty stem.
    const std::pair<QString, QString> stems[] = {
        {"Policy_Allow_the_user_12", "Allow_the_user"}, {"Policy_12", ""}, {"Plain", ""}, {"a_b_c", "b"}};
    for (const auto& [name, stem] : stems) EXPECT_EQ(admxwriter::PolicyNameStem(name), stem) << name.toStdString();
}

// Finds the first policy of that name. Policies count from 1, so 0 means not found; a caller that
// uses the result directly as an index relies on the name being there.
qint32 PolicyNamed(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name) return p;
    return 0;
}

TEST(Names, ItemsWithoutNamesGetThemAtTheirFirstSave) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every");
    PolicyEntry& policy = PolicyArray[size_t(PolicyNamed("NoValues"))];
    policy.Name.clear();
    // The string's ID is cleared along with the item's name, so the save has to make two new IDs
    // for the item.
    StringTable[size_t(policy.DisplayName)].ID.clear();
    for (CategoryEntry& c : Categories)
        if (c.Name == "Empty") {
            c.Name.clear();
            StringTable[size_t(c.DisplayName)].ID.clear();
        }
    // Read before the save, because the expected names are counted from this value.
    const qint64 counter = TemplateFiles[size_t(every)].IDCounter;
    ASSERT_TRUE(Save(editor, every));
    const QByteArray admx = Disk(Folder + "\\every.admx");
    const QByteArray adml = Disk(Folder + "\\en-US\\every.adml");
    // Gives the number made at a given step as bytes, ready to be joined into the expected XML.
    // With a counter of 20, n(1) is "21".
    auto n = [counter](int step) { return QString::number(counter + step).toUtf8(); };
    // Numbers are given out in the order of the sections: the definition, then the category, then
    // the policy. Each item takes one for its name and the next for its display string, so the
    // three use up six.
    EXPECT_TRUE(admx.contains("<definition name=\"SupportedOn_" + n(1) +
                              "\" displayName=\"$(string.String_SupportedOn_Undefined_" + n(2) + ")\" />"));
    EXPECT_TRUE(admx.contains("<category name=\"Cat_Holds_nothing_" + n(3) +
                              "\" displayName=\"$(string.String_Cat_Holds_nothing_" + n(4) + ")\" >"));
    EXPECT_TRUE(admx.contains("<policy name=\"Policy_No_values_" + n(5) +
                              "\" class=\"Machine\" displayName=\"$(string.String_Policy_No_values_" + n(6) + ")\""));
    EXPECT_TRUE(adml.contains("<string id=\"String_SupportedOn_Undefined_" + n(2) + "\" >Undefined</string>"));

    // They load back under those names, and a second save makes no more.
    LoadFolder(editor, {"every"});
    const qint32 made = PolicyNamed("Policy_No_values_" + n(5));
    ASSERT_NE(made, 0);
    EXPECT_EQ(GetSupportedOnText(made), "Undefined");
    // Taken after the reload, which counts up from the IDs found in the file. A second save that
    // made any new ID would move it.
    const qint64 afterReload = TemplateFiles[size_t(FileNamed("every"))].IDCounter;
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    EXPECT_EQ(TemplateFiles[size_t(FileNamed("every"))].IDCounter, afterReload);
}

TEST(Names, AReferencedFileTheUsingListLacksIsAddedOnce) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    // Kept to show at the end that the references resolve as they did before the list was cut.
    const QStringList rows = ResolveRows();
    // Leaves just the first entry, so the file still refers to a category of base while no entry
    // gives it a prefix. The empty prefix on the next line confirms that.
    TemplateFiles[size_t(FileNamed("every"))].Using.resize(1);
    EXPECT_EQ(admxwriter::GetUsingPrefix(FileNamed("every"), FileNamed("base")), "");
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    // One message tells the user of the added entry; the count below it checks that the entry was
    // written once.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("base = Oltrane.Tests.Base (base)")) << boxes[0].toStdString();
    const QByteArray admx = Disk(Folder + "\\every.admx");
    EXPECT_EQ(admx.count("<using prefix=\"base\" namespace=\"Oltrane.Tests.Base\" />"), 1);
    EXPECT_TRUE(admx.contains("<parentCategory ref=\"base:BaseRoot\" />"));
    LoadFolder(editor, {"every"});
    EXPECT_EQ(ResolveRows(), rows);
}

// Every key a save writes is checked: categories', policies', parts' and
// list items' keys alike.
TEST(Names, AKeyOutsideThePolicyBranchesRaisesTheTattooFlag) {
    const QString outside = "Software\\Classes\\Contoso";
    // Each case pairs a label with a change to the loaded model. The changes are functions because
    // they look records up by name, which works only once the folder is loaded.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"nothing outside", [] {}},
        {"a category key",
         [&] {
             for (CategoryEntry& c : Categories)
                 if (c.Name == "Inner") c.Key = outside;
         }},
        {"a policy key", [&] { PolicyArray[size_t(PolicyNamed("NoValues"))].Key = outside; }},
        {"a combo box key",
         [&] {
             for (ComboBoxPart& c : ComboBoxParts) c.Key = outside;
         }},
        {"a list item key",
         [&] {
             const PolicyEntry& lists = PolicyArray[size_t(PolicyNamed("Lists"))];
             // The entry after the policy's first one, so the check has to go beyond the start of
             // the list.
             ActionList[size_t(lists.FirstValue + 1)].Key = outside;
         }},
    };
    for (const auto& [what, arrange] : cases) {
        // The files are placed and loaded anew for each case, so a key changed by one case does
        // not reach the next.
        PlaceEvery();
        EditorTree editor;
        LoadFolder(editor, {"every"});
        arrange();
        // Set to false by hand, so a flag raised by the case before cannot pass for this one's.
        TattooFlag = false;
        ASSERT_TRUE(Save(editor, FileNamed("every"))) << what;
        // The first case must leave the flag down; without it, a save that raised the flag
        // regardless would pass.
        EXPECT_EQ(TattooFlag, QString(what) != "nothing outside") << what;
    }
}

// The editor's unload (the records detached and the file's branches
// removed), then the file loaded again.
void UnloadAndReload(EditorTree& editor, qint32 file) {
    UnloadTemplateFile(file);
    for (const char* side : {"MF-A", "UF-A"})
        editor.tree.RemoveNode(editor.tree.FindNode(side + QString::number(file)));
    ASSERT_TRUE(MarkADMXFileNeeded(file, true));
    LoadMarkedADMXFiles(editor.tree, QString(), false);
}

TEST(Names, AFileUnloadedAndLoadedAgainWritesEachProductOnce) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every");
    UnloadAndReload(editor, every);
    ASSERT_TRUE(Save(editor, every));
    const QByteArray admx = Disk(Folder + "\\every.admx");
    // These are the numbers of a single load. If the save also picked up records from before the
    // unload, the counts would be higher.
    EXPECT_EQ(admx.count("<product "), 1);
    EXPECT_EQ(admx.count("<majorVersion "), 2);
    EXPECT_EQ(admx.count("<category "), 3);
    EXPECT_EQ(admx.count("<policy "), 6);
    EXPECT_EQ(Disk(Folder + "\\en-US\\every.adml").count("<string id=\"Contoso\" "), 1);
}

TEST(Names, OnlyAFileMadeHereGetsTheHeaderPlaceholders) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 base = FileNamed("base");
    ASSERT_TRUE(Save(editor, base));
    EXPECT_TRUE(Disk(Folder + "\\en-US\\base.adml").contains("\t<displayName />\r\n\t<description />\r\n"));
    // The same file is saved twice with nothing but this flag changed, so the placeholders in the
    // second save are due to the flag and not to the empty texts.
    TemplateFiles[size_t(base)].NewFile = true;
    ASSERT_TRUE(Save(editor, base));
    EXPECT_TRUE(Disk(Folder + "\\en-US\\base.adml")
                    .contains("\t<displayName >Enter Display Name here</displayName>\r\n"
                              "\t<description >Enter Description here</description>\r\n"));
}

// Neither dropped nor replaced: the save is refused at the first one, and
// the files stay as they were.
TEST(Names, CharactersXmlCannotHoldNeverReachTheFile) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 simple = PolicyNamed("Simple");
    // Holds four things XML 1.0 does not allow: U+0007, U+0000, U+FFFF and U+D83D, half a
    // surrogate pair with no second half after it. The tab is allowed and must pass unchanged.
    StringTable[size_t(PolicyArray[size_t(simple)].DisplayName)].Text =
        QString("Bell") + QChar(7) + " nul" + QChar(0) + " " + QChar(0xFFFF) + QChar(0xD83D) + "end\tok";
    const QByteArray admx = Disk(Folder + "\\every.admx"), adml = Disk(Folder + "\\en-US\\every.adml");
    testworld::Ui().Clear();
    ASSERT_FALSE(Save(editor, FileNamed("every")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    // The message names the first offending character but shows the whole text, with each
    // forbidden character spelled as its code, so U+0007 appears as [U+0007].
    EXPECT_TRUE(
        boxes[0].contains("Policy 'Simple' holds the character U+0007 in the text of its string element: "
                          "\"Bell[U+0007] nul[U+0000] [U+FFFF][U+D83D]end\tok\"."))
        << boxes[0].toStdString();
    EXPECT_TRUE(Disk(Folder + "\\every.admx") == admx);
    EXPECT_TRUE(Disk(Folder + "\\en-US\\every.adml") == adml);
}

TEST(Names, ResetWrittenFlagsClearsEveryMarkASaveLeft) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    // Adds up the marks in the four arrays, each set mark counting as one. A policy has two, one
    // for each of the files it is written to.
    auto marks = [] {
        int n = 0;
        for (const CategoryEntry& c : Categories) n += c.Written;
        for (const PolicyEntry& p : PolicyArray) n += p.AdmxWritten + p.AdmlWritten;
        for (const StringEntry& s : StringTable) n += s.Written;
        for (const SupportedOnDefinition& d : SupportedArray) n += d.Written;
        return n;
    };
    // Makes sure the save left plenty of marks; otherwise the zero after the reset would prove
    // nothing.
    EXPECT_GT(marks(), 30);
    ResetWrittenFlags();
    EXPECT_EQ(marks(), 0);
    // A record copied with its mark after the save (the array grew) is cleared too.
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    // Looks for a category the second save has marked, to serve as the source of the copy. The
    // iterator is not used after the push_back, which may move the array.
    const auto written =
        std::find_if(Categories.begin(), Categories.end(), [](const CategoryEntry& c) { return c.Written; });
    ASSERT_NE(written, Categories.end());
    Categories.push_back(CategoryEntry(*written));
    ResetWrittenFlags();
    EXPECT_EQ(marks(), 0);
}

}  // namespace

namespace {
// Finds a category by name, from index 1, and returns 0 if there is none. Records with no owner
// file are passed over even if their name matches.
qint32 CategoryNamed(const QString& name) {
    for (size_t c = 1; c < Categories.size(); ++c)
        if (Categories[c].Name == name && Categories[c].OwnerFile != 0) return qint32(c);
    return 0;
}

// Takes a policy out of its chain and puts it at the end of another
// category's, as an editor moving it does.
void MovePolicy(qint32 p, qint32 to, size_t side) {
    for (CategoryEntry& c : Categories) {
        qint32 before = 0;
        // The variable before trails one step behind q and stays 0 while q is the first of the
        // chain.
        for (qint32 q = c.FirstPolicy[side]; q; before = q, q = PolicyArray[size_t(q)].NextPolicy) {
            if (q != p) continue;
            (before ? PolicyArray[size_t(before)].NextPolicy : c.FirstPolicy[side]) = PolicyArray[size_t(p)].NextPolicy;
            // If the policy was the only one, before is 0 and the chain is left empty at both
            // ends.
            if (c.LastPolicy[side] == p) c.LastPolicy[side] = before;
            break;
        }
    }
    // Must come after the unlinking, which still needs the old link, and before the appending,
    // since the policy now ends its new chain.
    PolicyArray[size_t(p)].NextPolicy = 0;
    // An empty target gets the policy as its first; otherwise it is linked behind the current last
    // one. Either way it becomes the last.
    CategoryEntry& target = Categories[size_t(to)];
    (target.FirstPolicy[side] ? PolicyArray[size_t(target.LastPolicy[side])].NextPolicy : target.FirstPolicy[side]) = p;
    target.LastPolicy[side] = p;
    // Counts the change to the chains, so that it does not go unnoticed between two saves.
    ++TemplateChainEdits;
}

// The parentCategory reference written under a policy.
QString WrittenParent(const QByteArray& admx, const QByteArray& policy) {
    const qsizetype at = admx.indexOf("<policy name=\"" + policy + "\"");
    const qsizetype ref = admx.indexOf("<parentCategory ref=\"", at);
    if (at < 0 || ref < 0) return {};
    const qsizetype from = ref + qsizetype(qstrlen("<parentCategory ref=\""));
    return QString::fromUtf8(admx.mid(from, admx.indexOf('"', from) - from));
}
}  // namespace

// What a save looks up of the model is kept from one save to the next: a
// change made between two saves is written by the second.
TEST(Names, AChangeBetweenTwoSavesIsWrittenByTheSecond) {
    // Label, change and the parent expected for policy Simple. A parent in the same file is
    // written by its bare name, one in another file with that file's prefix.
    const std::tuple<const char*, std::function<void(EditorTree&)>, QString> cases[] = {
        {"nothing changed", [](EditorTree&) {}, "Every"},
        {"moved into another category of its file",
         [](EditorTree&) { MovePolicy(PolicyNamed("Simple"), CategoryNamed("Empty"), 0); }, "Empty"},
        {"moved into a category of another file",
         [](EditorTree&) { MovePolicy(PolicyNamed("Simple"), CategoryNamed("BaseRoot"), 0); }, "base:BaseRoot"},
        {"its file unloaded and loaded again", [](EditorTree& editor) { UnloadAndReload(editor, FileNamed("every")); },
         "Every"},
    };
    for (const auto& [what, change, parent] : cases) {
        PlaceEvery();
        EditorTree editor;
        LoadFolder(editor, {"every"});
        const QStringList rows = ResolveRows();
        // Both files are saved once before the change, so that whatever is kept between saves is
        // already there when the model changes.
        ASSERT_TRUE(Save(editor, FileNamed("base"))) << what;
        ASSERT_TRUE(Save(editor, FileNamed("every"))) << what;
        change(editor);
        ASSERT_TRUE(Save(editor, FileNamed("every"))) << what;
        ASSERT_TRUE(Save(editor, FileNamed("base"))) << what;
        const QByteArray admx = Disk(Folder + "\\every.admx");
        EXPECT_EQ(WrittenParent(admx, "Simple"), parent) << what;
        // The totals stay the same in all four cases: a moved policy is written once, neither lost
        // nor left in its old place as well.
        EXPECT_EQ(admx.count("<policy "), 6) << what;
        EXPECT_EQ(admx.count("<category "), 3) << what;
        EXPECT_EQ(Disk(Folder + "\\base.admx").count("<category "), 1) << what;
        LoadFolder(editor, {"every"});
        EXPECT_EQ(ErrorRows(), QStringList()) << what;
        EXPECT_EQ(ResolveRows(), rows) << what;
    }
}

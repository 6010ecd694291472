// The template model's records and routines, and the tree keys.
#include "AdmTestSupport.h"
#include "foundation/OKMsgfile.h"
#include "startup/StartupHooks.h"
#include "startup/base.h"
#include "templatemodel/TemplateTree.h"

using namespace admtest;

namespace {

// New records are counted from 1, so the eleventh lands at index 11, one past the end of the 11
// entries a reset leaves, and forces a growth to 23 entries (2 * 11 + 1). The three tables don't
// grow by the same sum: actions go from 1001 entries to 2001, parts to 2003.
TEST(TemplateModel, ArraysGrowByDoublingAndTheResetEmptiesTheModel) {
    ResetTemplateModel();
    for (int i = 0; i < 11; ++i) NewPolicyRecord();
    EXPECT_EQ(PolicyArray.size(), 23u);
    EXPECT_EQ(PolicyCount, 11);
    // A fresh record starts with one zero state rather than an empty list.
    EXPECT_EQ(PolicyArray[11].States, std::vector<qint32>{0});
    for (int i = 0; i < 1001; ++i) IncrementNumActions();
    EXPECT_EQ(ActionList.size(), 2001u);
    for (int i = 0; i < 1001; ++i) IncrementNumParts();
    EXPECT_EQ(PartIndex.size(), 2003u);
    // Growth has already made room for index 12, but its fields stay zero until NewPolicyRecord
    // claims it. With 1001 actions and 1001 parts counted by then, the record's first value and
    // first part are both the next number, 1002.
    EXPECT_EQ(PolicyArray[12].FirstValue, 0);
    NewPolicyRecord();
    EXPECT_EQ(PolicyArray[12].FirstValue, 1002);
    EXPECT_EQ(PolicyArray[12].FirstPart, 1002);

    // Dirties a list and a flag that the steps above leave alone, so the checks after the second
    // reset prove that these are put back too.
    ADMSpecialStrings.push_back({"ADM_TITLE", "t", "C:\\a.adm"});
    CatalogueLoaded[2] = true;
    ResetTemplateModel();
    EXPECT_EQ(PolicyCount, 0);
    EXPECT_EQ(PolicyArray.size(), 11u);
    EXPECT_EQ(ActionList.size(), 1001u);
    EXPECT_EQ(ADMSpecialStrings.size(), 1u);
    EXPECT_FALSE(CatalogueLoaded[2]);
    // The size is asserted, not just expected, because the next lines index element 0 and would
    // read past the end of an empty table.
    ASSERT_EQ(DropDownListParts.size(), 1u);
    EXPECT_EQ(DropDownListParts[0].KeyList.size(), 2u);
    EXPECT_EQ(DropDownListParts[0].Items.size(), 11u);
    EXPECT_EQ(DropDownListParts[0].Items[0].size(), 2u);
}

// The record tables are never destroyed: a store that ends leaves what it
// holds in place (made from the arguments it was given) without running
// its destructor. Nothing here owns memory, so no leak is left behind.
TEST(TemplateModel, ALastingTableKeepsWhatItHoldsWhenItEnds) {
    // The destructor reports through a pointer to a counter outside the object, so the count can
    // still be read after the object's storage is gone.
    struct Counted {
        int* ends;
        int value;
        ~Counted() { ++*ends; }
    };
    int ends = 0;
    {
        LastingTable<Counted> store(&ends, 7);
        EXPECT_EQ(store.Value.value, 7);
        store.Value.value = 8;
    }
    EXPECT_EQ(ends, 0);
    { Counted plain{&ends, 1}; }
    // The same type as a plain local does raise the counter. Without this the 0 above could also
    // mean that the counter never works.
    EXPECT_EQ(ends, 1);
}

// The index is passed by reference: 0 asks for a new entry and is overwritten with its number,
// while a number already set makes the call replace that entry's text and leave its ID and owner
// alone.
TEST(TemplateModel, NewStringsBelongToTheFileBeingReadAndAGivenIndexOnlyChangesTheText) {
    ResetTemplateModel();
    CurrentFileIndex = 4;
    qint32 a = 0, b = 0;
    SetTemplateString("one", a);
    SetTemplateString("two", b);
    EXPECT_NE(a, b);
    EXPECT_EQ(StringTable[size_t(a)].OwnerFile, 4);
    StringTable[size_t(a)].ID = "id";
    // The current file moves from 4 to 2 before the second write, so an owner wrongly taken again
    // from the current file would show up as 2.
    CurrentFileIndex = 2;
    SetTemplateString("uno", a);
    EXPECT_EQ(TemplateText(a), "uno");
    EXPECT_EQ(StringTable[size_t(a)].ID, "id");
    EXPECT_EQ(StringTable[size_t(a)].OwnerFile, 4);
}

TEST(TemplateModel, SmallLookups) {
    const std::pair<QString, short> types[] = {{"String", 0}, {"numeric", 1},      {"DELETE", 2},    {"Undefined", 3},
                                               {"qword", 4},  {"multi string", 5}, {"Expandable", 0}};
    // Names match whatever their case, as "numeric" and "DELETE" show, and "Expandable" shares
    // index 0 with "String".
    for (const auto& [name, index] : types) EXPECT_EQ(ValueTypeIndex(name), index) << name.toStdString();

    ResetTemplateModel();
    TemplateFiles.resize(2);
    CurrentFileIndex = 1;
    // The counter only rises: from 17, "Policy_42" style endings lift it to 42, while "Policy_9"
    // leaves it at 17. A sign or blanks around the number are accepted, but letters touching it,
    // accented letters and digits from outside ASCII are not.
    const std::pair<QString, qint32> ids[] = {
        {"Policy_Explain_42", 42}, {"Policy", 17},          {"Policy_x", 17},           {"Policy_9", 17},
        {"Policy_ 40 ", 40},       {"Policy_+41", 41},      {"Policy_x40", 17},         {"Policy_40x", 17},
        {"Policy_Name", 17},       {"Policy_\u00e950", 17}, {"Policy_\u0660\u0661", 17}};
    for (const auto& [id, counter] : ids) {
        // Set again for each ID, because a counter left at 42 by the first case would hide whether
        // the later, smaller numbers are read.
        TemplateFiles[1].IDCounter = 17;
        NoteLoadedID(id);
        EXPECT_EQ(TemplateFiles[1].IDCounter, counter) << id.toStdString();
    }

    NewPolicyRecord();
    EXPECT_EQ(GetSupportedOnStringIndex(1), 0);
    EXPECT_EQ(GetSupportedOnText(1), "");
    // The first member is the kind and the second the index of the definition, which is how the
    // text is reached from the policy record.
    PolicyArray[1].SupportedOn = {1, AddSupportedOnDefinition("At least Windows 7", 1), 0, 0, 0};
    EXPECT_EQ(GetSupportedOnText(1), "At least Windows 7");
    // The definition's index is still in the record, so the 0 that follows comes from the kind
    // alone: an index under a kind the lookup doesn't know is not followed.
    PolicyArray[1].SupportedOn.Kind = 9;
    EXPECT_EQ(GetSupportedOnStringIndex(1), 0);
}

// The file's ID counter follows the number an ID read ends with, after its
// last "_": a whole positive number, blanks around it allowed, at most half
// the 64-bit range; anything else leaves the counter.
TEST(TemplateModel, AnIDReadRaisesTheCounterToTheNumberItEndsWith) {
    ResetTemplateModel();
    TemplateFiles.resize(2);
    CurrentFileIndex = 1;
    struct Case {
        const char* id;
        qint64 counter;
    };
    // Every case starts from 5. "A_1_20" gives 20 because the last "_" counts, "Policy_007" gives
    // 7, and zero, a negative number or a trailing letter leaves 5. The two long numbers are 2^62
    // - 1, the largest accepted, and 2^62, the first refused.
    const Case cases[] = {
        {"Policy_12", 12},
        {"Policy_007", 7},
        {"Policy_ 30 ", 30},
        {"A_1_20", 20},
        {"Policy_12a", 5},
        {"Policy_", 5},
        {"Policy_0", 5},
        {"Policy_-3", 5},
        {"NoNumber", 5},
        {"Policy_4611686018427387903", 4611686018427387903},  // half the range: kept
        {"Policy_4611686018427387904", 5},
        {"Policy_99999999999999999999", 5},  // past the range
    };
    for (const Case& c : cases) {
        TemplateFiles[1].IDCounter = 5;
        NoteLoadedID(QString::fromLatin1(c.id));
        EXPECT_EQ(TemplateFiles[1].IDCounter, c.counter) << c.id;
    }
    // The current file is program state that outlives the test, so it goes back to 0 rather than
    // pointing later tests at file 1.
    CurrentFileIndex = 0;
}

TEST(TemplateModel, DropDownItemsGrowOnlyOnTheKeySideAndKeepTheirCells) {
    DropDownListPart part;
    // Four cells a row differs from the two a reset gives, so the width checked on a new row must
    // have been taken from the rows already there.
    for (auto& row : part.Items) row.resize(4);
    part.Items[3][2] = {1, "x"};
    // Index 10 is the last of the 11 rows, so nothing grows. Index 11 doesn't fit and doubles the
    // rows to 22, with new rows as wide as the old ones and the filled cell still in place.
    GrowDropListItems(part, 10);
    EXPECT_EQ(part.Items.size(), 11u);
    GrowDropListItems(part, 11);
    ASSERT_EQ(part.Items.size(), 22u);
    EXPECT_EQ(part.Items[21].size(), 4u);
    EXPECT_EQ(part.Items[3][2].Value, "x");
    EXPECT_EQ(part.Items[3][2].ValueType, 1);
}

TEST(TemplateModel, UnloadingDetachesTheFileSoItsPoliciesNoLongerUseADefinition) {
    ResetTemplateModel();
    TemplateFiles.resize(3);
    const qint32 def = AddSupportedOnDefinition("Windows", 1);
    // Policies 1 and 2 belong to file 1 and policy 3 to file 2, and all three use the same
    // definition. Unloading file 1 must therefore leave one user.
    for (qint32 owner : {1, 1, 2}) {
        NewPolicyRecord();
        PolicyArray[size_t(PolicyCount)].OwnerFile = owner;
        PolicyArray[size_t(PolicyCount)].SupportedOn = {1, def, 0, 0, 0};
    }
    // Starts as true so that the false checked below has to be written by the call.
    bool notAccurate = true;
    EXPECT_EQ(CountSupportedOnUsers(def, 1, notAccurate), 2);
    EXPECT_FALSE(notAccurate);
    TemplateFiles[1].FirstCategory = 5;
    TemplateFiles[1].LoadMark = 2;
    UnloadTemplateFile(1);
    // Unloading removes no records: it sets the owner of the file's policies and definitions to 0,
    // so indexes held elsewhere still point at the same records. Of the three users, the two
    // detached ones no longer count.
    EXPECT_EQ(CountSupportedOnUsers(def, 0, notAccurate), 1);
    EXPECT_EQ(PolicyArray[1].OwnerFile, 0);
    EXPECT_EQ(SupportedArray[size_t(def)].OwnerFile, 0);
    EXPECT_EQ(TemplateFiles[1].FirstCategory, 0);
    EXPECT_EQ(TemplateFiles[1].LoadMark, 0);

    // An ADMX file that uses the definition's file but is not loaded: the count may be short.
    SupportedArray[size_t(def)].OwnerFile = 2;
    // File 1 was unloaded above. Its Using entry names file 2, which has just been made the owner
    // of the definition, and that link is what makes the count doubtful.
    TemplateFiles[1].IsADMX = true;
    TemplateFiles[1].Using.push_back({2, "w", "Windows"});
    CurrentSupportedOn = {1, def, 0, 0, 0};
    CountSupportedOnUsers(def, 0, notAccurate);
    EXPECT_TRUE(notAccurate);
}

TEST(TemplateModel, StartUpEmptiesTheModelAndFillsTheCultureNames) {
    InstallProgramWiring();
    bool shown = false;
    // The hook is replaced by one that only sets a flag, so the test can tell that start-up got as
    // far as calling it.
    StartupCalls.ShowAnalysisEdition = [&] { shown = true; };
    // Leaves a policy and two extra files behind, so the empty model checked after Form_Load is
    // the work of start-up and not the state it began with.
    NewPolicyRecord();
    TemplateFiles.resize(3);
    testworld::Ui().SetLenientMsgBoxes(true);  // the one-time warnings of a first start
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            d->accept();
            return 1;
        },
        "ShowWarning");
    // Start-up can end the program by throwing. Catching that here turns it into a failure with a
    // clear message, and the checks below still run.
    try {
        BaseForm().Form_Load("VARNEK");
    } catch (const ProgramEnded&) {
        ADD_FAILURE() << "start-up ended the program";
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(PolicyCount, 0);
    EXPECT_EQ(TemplateFiles.size(), 1u);
    // The names checked run from index 1 to 36, hence 37 entries. They are compared letter for
    // letter, so the mixed case of "LV-LV" and "zh-tw" must stay as it is.
    ASSERT_EQ(CultureNames.size(), 37);
    EXPECT_EQ(CultureNames[1], "ar-SA");
    EXPECT_EQ(CultureNames[20], "LV-LV");
    EXPECT_EQ(CultureNames[36], "zh-tw");
}

// ---- Tree keys ----

TEST(TemplateTree, NodeKeysDecodeIntoClassCategoryFileAndPolicySet) {
    struct Case {
        QString key;
        short cls;
        qint32 category, file, set, type;
    };
    // The first letter gives the class (M is 0, U is 1), the next the kind of node, and the
    // numbers after C, A and P the category, file and policy set. "MC12-A3-P7" thus gives 0, 12,
    // 3, 7. A number straight after a dash, as in "MC7-3", makes it the kind with a suffix, and
    // "UC-5-A2" falls there too although its category reads as -5.
    const Case cases[] = {
        {"MC12-A3-P7", 0, 12, 3, 7, NodeCategory},
        {"UF-A4", 1, 0, 4, 0, NodeTemplateFile},
        {"M", 0, 0, 0, 0, NodeClassRoot},
        {"MX", 0, 0, 0, 0, NodeADMXGroup},
        {"MX-P2", 0, 0, 0, 2, NodeADMXGroup},
        {"US-A5-P2", 1, 0, 5, 2, NodeSuperseded},
        {"MC7-3", 0, 7, 0, 0, NodeCategoryWithSuffix},
        {"uA-p3", 1, 0, 0, 3, NodeADMGroup},
        {"MP-P9", 0, 0, 0, 9, NodePolicySet},
        {"MQ3", 0, 0, 0, 0, NodeInvalid},
        {"", 0, 0, 0, 0, NodeInvalid},
        // Numbers as a number read from the text gives them: any case,
        // blanks and signs, a fraction cut off, too large a number 0.
        {"mc12-a3-p7", 0, 12, 3, 7, NodeCategory},
        {"MC 12-A +3-P\t7", 0, 12, 3, 7, NodeCategory},
        {"MC12.9-A3", 0, 12, 3, 0, NodeCategory},
        {"MC12345678901-A1", 0, 0, 1, 0, NodeCategory},
        {"UC-5-A2", 1, -5, 2, 0, NodeCategoryWithSuffix},
        {"MC5\u00e9-A2-P3", 0, 5, 2, 3, NodeCategory},
        // A file's category in the plain shape, and the near misses of it.
        {"UC40-A7", 1, 40, 7, 0, NodeCategory},
        {"MC007-A0012", 0, 7, 12, 0, NodeCategory},
        {"MC123456789-A987654321", 0, 123456789, 987654321, 0, NodeCategory},
        {"MC1234567890-A1", 0, 1234567890, 1, 0, NodeCategory},
        {"MC12-A3x", 0, 12, 3, 0, NodeCategory},
        {"MC12-A", 0, 12, 0, 0, NodeCategory},
        {"MC12-A3-", 0, 12, 3, 0, NodeCategory},
        {"XC12-A3", 0, 12, 3, 0, NodeInvalid},
    };
    for (const Case& c : cases) {
        const DecodedNodeKey d = DecodeNodeKey(c.key);
        // The five fields are compared as one list, so a failure prints the whole decoded key at
        // once instead of one field.
        EXPECT_EQ((std::vector<qint32>{d.nodeClass, d.category, d.file, d.policySet, d.nodeType}),
                  (std::vector<qint32>{c.cls, c.category, c.file, c.set, c.type}))
            << c.key.toStdString();
    }
    // With a log file set, an invalid key also leaves a line in the trace. The name is cleared
    // again below because the setting is global and later tests would go on writing to the file.
    DebugLogFile = "C:\\trace.log";
    EXPECT_EQ(DecodeNodeKey("Z12").nodeType, NodeInvalid);
    const QString trace = DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile)));
    EXPECT_EQ(trace.count("Invalid Category key:Z12"), 1);
    DebugLogFile.clear();

    // The suffix is the number that directly follows the dash: "MC7-3" gives 3, while "MC7-A2"
    // gives 0 because a letter stands there. A fraction in the category is cut off, so "MC7.5-3"
    // still gives 7 and 3.
    const std::tuple<QString, qint32, qint32> numbers[] = {{"MC7-A2", 7, 0},      {"MF-A2", 0, 0},   {"MC7-3", 7, 3},
                                                           {"UC15-A2-P4", 15, 0}, {"UC15-9", 15, 9}, {"MC7.5-3", 7, 3}};
    for (const auto& [key, category, suffix] : numbers) {
        EXPECT_EQ(GetNodeCategoryIndex(key), category) << key.toStdString();
        EXPECT_EQ(GetNodeKeySuffix(key), suffix) << key.toStdString();
    }
}

// Adds nothing to the base fixture, which supplies host and treeWidget. The tests below count on
// the class roots "M" and "U" already being in the tree.
class TemplateTreeTest : public AdmTest {};

TEST_F(TemplateTreeTest, SortedPositionsAndInheritedKeys) {
    const TreeNodeId m = host->FindNode("M");
    // The result is the child to insert before, or one of two marks: -1 when the parent has no
    // children and -2 when the text sorts after all of them. Callers must test for the marks
    // before using the value as an id.
    EXPECT_EQ(FindSortedChildPosition(*host, m, "beta"), -1);
    host->AddNode(m, "a", "Alpha", 0, 0);
    const TreeNodeId gamma = host->AddNode(m, "g", "Gamma", 0, 0);
    // Case is ignored: by character code "beta" would come after "Gamma", since small letters
    // follow capitals, and the answer would be -2.
    EXPECT_EQ(FindSortedChildPosition(*host, m, "beta"), gamma);
    EXPECT_EQ(FindSortedChildPosition(*host, m, "zeta"), -2);
    EXPECT_TRUE(IsNodeValid(*host, gamma));
    host->RemoveNode(gamma);
    EXPECT_FALSE(IsNodeValid(*host, gamma));

    Categories.resize(4);
    Categories[1].Key = "Software\\A";
    // Category 2 has no key of its own, so it takes the one of its parent, category 1. Category 3
    // names itself as parent, and the walk upwards must stop there with an empty key instead of
    // looping for ever.
    Categories[2].Parent = 1;
    Categories[3].Parent = 3;  // a damaged chain ends
    EXPECT_EQ(GetCategoryKey(2), "Software\\A");
    EXPECT_EQ(GetCategoryKey(3), "");
    EXPECT_EQ(GetNodeCategoryPath("MC2-A1"), "Software\\A");
}

TEST_F(TemplateTreeTest, NodesAreFoundByKeyAndIdThroughRemovalsGrowthAndResets) {
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId first = host->AddNode(m, "MC1-A1", "One", 14, 15);
    // Keys need not be unique. Both nodes are kept under their own ids, and a lookup by key
    // returns the one added first.
    const TreeNodeId twin = host->AddNode(m, "MC1-A1", "Twin", 14, 15);
    EXPECT_NE(twin, first);
    EXPECT_EQ(host->FindNode("MC1-A1"), first);  // the first node of a key
    // Enough keys to grow the index many times, every other one removed.
    std::vector<TreeNodeId> nodes;
    for (int i = 0; i < 500; ++i) nodes.push_back(host->AddNode(m, "K" + QString::number(i), "", 0, 0));
    for (int i = 0; i < 500; i += 2) host->RemoveNode(nodes[size_t(i)]);
    // Even numbers were removed and must give 0, odd ones must still be found. A removal that
    // broke the search for other keys in the index would show here.
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(host->FindNode("K" + QString::number(i)), i % 2 ? nodes[size_t(i)] : 0) << i;
    const TreeNodeId again = host->AddNode(m, "K0", "", 0, 0);
    EXPECT_EQ(host->FindNode("K0"), again);

    // What the node keeps follows changes made on its item.
    EXPECT_EQ(host->NodeUpperText(first), "ONE");
    // The text is changed on the Qt item, not through the host, after the upper-cased text was
    // read once. The kept copy must follow or sorting would use the old name.
    host->Item(first)->setText(0, "Changed");
    EXPECT_EQ(host->NodeUpperText(first), "CHANGED");
    // The item's data roles expose what the node holds: the key under Qt::UserRole and the image
    // under the role after it.
    EXPECT_EQ(host->Item(first)->data(0, Qt::UserRole).toString(), "MC1-A1");
    host->Item(first)->setData(0, Qt::UserRole + 1, 6);
    EXPECT_EQ(host->NodeImage(first), 6);
    EXPECT_EQ(host->IdOf(host->Item(twin)), twin);

    // A reset forgets the old tree's ids and keys.
    ResetTemplateTree(*host);
    EXPECT_FALSE(host->IsValid(first));
    EXPECT_FALSE(host->IsValid(nodes[1]));
    EXPECT_EQ(host->FindNode("K1"), 0);
    // The new root has the same key but another id, so an id kept from before a reset must be
    // looked up again and not reused.
    EXPECT_NE(host->FindNode("M"), m);
}

// Nodes share blocks of storage: nodes of two trees side by side, removed
// ones reused, a reset, each keeps its own key, text and image throughout.
TEST_F(TemplateTreeTest, NodesKeepWhatTheyHoldAsTheirStorageIsReused) {
    QTreeWidget secondWidget;
    TemplateTreeWidget second(&secondWidget);
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId top = second.AddNode(0, "T", "Top", 1, 1);
    std::vector<std::pair<TreeNodeId, TreeNodeId>> nodes;  // in host, in second
    // Must be called with i rising by one from 0, since check finds the pair for i by its position
    // in the list. The image varies with i so that nodes swapped in storage would be noticed.
    auto add = [&](int i) {
        const QString n = QString::number(i);
        nodes.push_back({host->AddNode(m, "H" + n, "h" + n, i % 20, 0), second.AddNode(top, "S" + n, "s" + n, 1, 1)});
    };
    auto check = [&](int i, bool present) {
        const QString n = QString::number(i);
        const auto [h, s] = nodes[size_t(i)];
        // This assert leaves only the lambda, not the test, so the loop goes on to the next node.
        // A removed node gets no further checks because its key and text can't be read
        // meaningfully.
        ASSERT_EQ(host->IsValid(h), present) << i;
        if (!present) return;
        EXPECT_EQ(host->NodeKey(h), "H" + n);
        EXPECT_EQ(host->NodeText(h), "h" + n);
        EXPECT_EQ(host->NodeImage(h), i % 20);
        EXPECT_EQ(second.NodeKey(s), "S" + n);
        EXPECT_EQ(second.NodeText(s), "s" + n);
    };
    for (int i = 0; i < 1500; ++i) add(i);  // blocks of storage several times over
    // Every third node is taken out of both trees, 500 from each, which leaves gaps spread over
    // all the storage for the next 500 to fill.
    for (int i = 0; i < 1500; i += 3) {
        host->RemoveNode(nodes[size_t(i)].first);
        second.RemoveNode(nodes[size_t(i)].second);
    }
    for (int i = 1500; i < 2000; ++i) add(i);  // into the places given back, then new ones
    for (int i = 0; i < 2000; ++i) check(i, i >= 1500 || i % 3 != 0);
    // The host's tree emptied; the second tree's nodes stay as they were.
    ResetTemplateTree(*host);
    for (int i = 0; i < 2000; ++i)
        if (i >= 1500 || i % 3 != 0) {
            EXPECT_EQ(second.NodeText(nodes[size_t(i)].second), "s" + QString::number(i));
        }
    // The root is looked up again because m was dropped by the reset.
    const TreeNodeId again = host->AddNode(host->FindNode("M"), "H", "again", 3, 0);
    EXPECT_EQ(host->NodeText(again), "again");
    EXPECT_EQ(host->NodeImage(again), 3);
}

TEST_F(TemplateTreeTest, NodesOfACategoryAndOfABaseKeyFollowAddsRemovalsAndResets) {
    const TreeNodeId m = host->FindNode("M"), u = host->FindNode("U");
    const TreeNodeId m12 = host->AddNode(m, "MC12-A3", "Twelve", 14, 15);
    const TreeNodeId m120 = host->AddNode(m, "MC120-A3", "Hundred and twenty", 14, 15);
    const TreeNodeId u12 = host->AddNode(u, "UC12-A3-P2", "Twelve", 14, 15);
    const TreeNodeId kid = host->AddNode(m12, "MC7-A3", "Kid", 14, 15);
    const TreeNodeId bare = host->AddNode(m, "MC12", "No dash", 14, 15);
    // "12x" is no whole number, so this node must be missing from category 12 below, although its
    // key begins like the others.
    host->AddNode(m, "MC12x-A3", "Not a number", 14, 15);
    using Ids = std::vector<TreeNodeId>;
    // Nodes come in the order they were added, across both classes, and "MC120-A3" is not caught
    // by 12.
    EXPECT_EQ(host->NodesOfCategory(12), Ids({m12, u12, bare}));
    EXPECT_EQ(host->NodesOfCategory(120), Ids({m120}));
    // A base key is the node's key without its class letter and policy set: "UC12-A3-P2" and
    // "MC12-A3" both become "C12-A3". It must match in full, so "C12" finds only the bare node,
    // and a root's base key is empty.
    EXPECT_EQ(host->NodesOfBaseKey("C12-A3"), Ids({m12, u12}));
    EXPECT_EQ(host->NodesOfBaseKey("C12"), Ids({bare}));
    EXPECT_EQ(host->NodesOfBaseKey(""), Ids({m, u}));  // the roots, one per class
    // A branch removed takes its nodes out; nodes added later come last.
    host->RemoveNode(m12);
    EXPECT_EQ(host->NodesOfCategory(12), Ids({u12, bare}));
    EXPECT_TRUE(host->NodesOfCategory(7).empty());
    EXPECT_FALSE(host->IsValid(kid));
    const TreeNodeId again = host->AddNode(m, "MC12-A3", "Twelve", 14, 15);
    EXPECT_EQ(host->NodesOfBaseKey("C12-A3"), Ids({u12, again}));
    ResetTemplateTree(*host);
    EXPECT_TRUE(host->NodesOfCategory(12).empty());
    EXPECT_TRUE(host->NodesOfBaseKey("C12-A3").empty());
    EXPECT_EQ(host->NodesOfBaseKey(""), Ids({host->FindNode("M"), host->FindNode("U")}));
}

// The lists are made on the first lookup: what was removed before it is
// not in them, and a held branch's nodes are.
TEST_F(TemplateTreeTest, NodesRemovedBeforeTheFirstLookupAreNotListed) {
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId gone = host->AddNode(m, "MC12-A3", "Twelve", 14, 15);
    host->AddNode(gone, "MC13-A3", "Kid", 14, 15);
    host->RemoveNode(gone);
    const TreeNodeId kept = host->AddNode(m, "MC12-A5", "Twelve", 14, 15);
    const TreeNodeId file = host->AddNode(m, "MF-A4", "file.admx", 1, 1);
    // Holding takes the still empty file node out of the tree while it is filled. A node added
    // under it must be listed all the same, before EndBranch puts the branch back.
    host->BeginBranch(file);
    const TreeNodeId held = host->AddNode(file, "MC12-A4", "Twelve", 14, 15);
    using Ids = std::vector<TreeNodeId>;
    EXPECT_EQ(host->NodesOfCategory(12), Ids({kept, held}));
    EXPECT_TRUE(host->NodesOfCategory(13).empty());
    EXPECT_TRUE(host->NodesOfBaseKey("C12-A3").empty());
    host->EndBranch(file);
    EXPECT_EQ(host->NodesOfBaseKey("C12-A4"), Ids({held}));
}

TEST_F(TemplateTreeTest, AHeldBranchGoesBackWhereItStood) {
    const TreeNodeId m = host->FindNode("M");
    // Reads the children through the host's own links, so a held branch, which has no place among
    // its siblings, is missing from the result.
    const auto children = [this](TreeNodeId parent) {
        QStringList texts;
        for (TreeNodeId c = host->FirstChild(parent); c; c = host->NextSibling(c)) texts << host->NodeText(c);
        return texts.join(',');
    };
    const TreeNodeId a = host->AddNode(m, "a", "A", 0, 0);
    const TreeNodeId b = host->AddNode(m, "b", "B", 0, 0);
    host->AddNode(m, "c", "C", 0, 0);
    host->BeginBranch(b);
    // While held, the branch has neither parent nor next sibling, so a walk that reaches it ends
    // there. EndBranch restores both.
    EXPECT_EQ(host->Parent(b), 0);
    EXPECT_EQ(host->NextSibling(b), 0);
    EXPECT_EQ(children(m), "A,C");
    const TreeNodeId b1 = host->AddNode(b, "b1", "B1", 0, 0);
    host->EndBranch(b);
    EXPECT_EQ(children(m), "A,B,C");
    EXPECT_EQ(host->Parent(b1), b);
    EXPECT_EQ(host->Parent(b), m);
    // A branch with nodes stays in the tree.
    host->BeginBranch(b);
    // The node has a child by now, so BeginBranch leaves it where it is, and the EndBranch that
    // pairs with it has nothing to move.
    EXPECT_EQ(host->Parent(b), m);
    host->EndBranch(b);
    // Removing a node, or a reset, puts the held branches back first.
    const TreeNodeId d = host->AddNode(m, "d", "D", 0, 0);
    // There is no EndBranch for this hold: the removal of another node must bring D back by
    // itself, and the reset further down must do so for the second hold.
    host->BeginBranch(d);
    host->RemoveNode(a);
    EXPECT_EQ(children(m), "B,C,D");
    host->BeginBranch(d);
    ResetTemplateTree(*host);
    EXPECT_FALSE(host->IsValid(d));
    EXPECT_EQ(children(host->FindNode("M")), "");
}

TEST_F(TemplateTreeTest, ABranchNodeIsHeldFromTheStartAndTheViewHearsOfItOnce) {
    const TreeNodeId m = host->FindNode("M");
    const auto children = [this](TreeNodeId parent) {
        QStringList texts;
        for (TreeNodeId c = host->FirstChild(parent); c; c = host->NextSibling(c)) texts << host->NodeText(c);
        return texts.join(',');
    };
    host->AddNode(m, "a", "A", 0, 0);
    const TreeNodeId c = host->AddNode(m, "c", "C", 0, 0);
    // Asked before the branches are added so that the parent's largest text is already kept. The
    // later answers then depend on it being brought up to date.
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "D"));
    int inserted = 0;
    QObject::connect(treeWidget->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    // The last argument is the sibling to stand before. The place is remembered while the branch
    // is held, which is why B ends up between A and C.
    const TreeNodeId b = host->AddBranchNode(m, "b", "B", 0, 0, c);
    EXPECT_EQ(host->FindNode("b"), b);
    EXPECT_EQ(host->Parent(b), 0);
    EXPECT_EQ(children(m), "A,C");
    host->AddNode(b, "b1", "B1", 0, 0);
    host->AddNode(b, "b2", "B2", 0, 0);
    // Two nodes were added under the held branch without a signal. The view hears one insertion
    // when the whole branch goes in, rather than one for each node.
    EXPECT_EQ(inserted, 0);
    host->EndBranch(b);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(children(m), "A,B,C");
    EXPECT_EQ(children(b), "B1,B2");
    EXPECT_EQ(host->Parent(b), m);
    // The largest text kept for the parent takes the branch in.
    const TreeNodeId z = host->AddBranchNode(m, "z", "Zeta", 0, 0);
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "D"));
    host->EndBranch(z);
    EXPECT_TRUE(host->AnyChildSortsAfter(m, "D"));
    EXPECT_EQ(children(m), "A,B,C,Zeta");
    // A removal puts a branch still held back first; a root is added as AddNode adds it.
    host->AddBranchNode(m, "e", "E", 0, 0, b);
    host->RemoveNode(c);
    EXPECT_EQ(children(m), "A,E,B,Zeta");
    const TreeNodeId r = host->AddBranchNode(0, "R", "Root", 0, 0);
    EXPECT_TRUE(host->IsValid(r));
    EXPECT_EQ(host->Parent(r), 0);
    // The two class roots and the new one: a node without a parent goes straight into the tree and
    // needs no EndBranch.
    EXPECT_EQ(treeWidget->topLevelItemCount(), 3);
}

TEST_F(TemplateTreeTest, ASubtreeListsParentsFirstAndEndsAListAtAnItemWithoutAnId) {
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId a = host->AddNode(m, "a", "A", 0, 0);
    const TreeNodeId a1 = host->AddNode(a, "a1", "A1", 0, 0);
    const TreeNodeId a11 = host->AddNode(a1, "a11", "A11", 0, 0);
    const TreeNodeId a2 = host->AddNode(a, "a2", "A2", 0, 0);
    const TreeNodeId b = host->AddNode(m, "b", "B", 0, 0);
    const TreeNodeId b1 = host->AddNode(b, "b1", "B1", 0, 0);
    // Added before a1, so a1 comes first in a's list by position only.
    const TreeNodeId a0 = host->AddNode(a, "a0", "A0", 0, 0, a1);
    const std::vector<TreeNodeId> order{m, a, a0, a1, a11, a2, b, b1};
    EXPECT_EQ(host->SubtreeNodes(m), order);
    // The qualified name calls the base class's version instead of the override. Both must give
    // the same list, so a change to the order in one has to be made in the other.
    EXPECT_EQ(host->TemplateTreeHost::SubtreeNodes(m), order);
    EXPECT_EQ(host->SubtreeNodes(a1), (std::vector<TreeNodeId>{a1, a11}));
    EXPECT_TRUE(host->SubtreeNodes(987654).empty());
    // A plain item among b's children: the walk by NextSibling stops there.
    host->Item(b)->insertChild(0, new QTreeWidgetItem(QStringList{"plain"}));
    host->Item(a)->insertChild(2, new QTreeWidgetItem(QStringList{"plain"}));
    // An item without an id ends its parent's list at that point: in a it stands after a1, so a2
    // is lost, and in b it stands first, so b1 is lost. The walk then goes on with the next node
    // further up.
    const std::vector<TreeNodeId> cut{m, a, a0, a1, a11, b};
    EXPECT_EQ(host->SubtreeNodes(m), cut);
    EXPECT_EQ(host->TemplateTreeHost::SubtreeNodes(m), cut);
}

TEST_F(TemplateTreeTest, WhetherAChildSortsAfterFollowsAddsRenamesAndRemovals) {
    const TreeNodeId m = host->FindNode("M");
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "B"));
    host->AddNode(m, "a", "Alpha", 0, 0);
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "B"));
    const TreeNodeId z = host->AddNode(m, "z", "zeta", 0, 0);
    EXPECT_TRUE(host->AnyChildSortsAfter(m, "B"));
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "ZETA"));
    // The child with the largest text becomes smaller, so the largest has to be found afresh.
    // Keeping the old maximum would still answer true.
    host->Item(z)->setText(0, "Ab");
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "B"));
    host->Item(z)->setText(0, "Zed");
    EXPECT_TRUE(host->AnyChildSortsAfter(m, "B"));
    host->RemoveNode(z);
    EXPECT_FALSE(host->AnyChildSortsAfter(m, "B"));
    // A plain item with no id counts here as well, unlike in the walks by NextSibling, which stop
    // at it.
    host->Item(m)->addChild(new QTreeWidgetItem(QStringList{"Omega"}));
    EXPECT_TRUE(host->AnyChildSortsAfter(m, "B"));
}

TEST_F(TemplateTreeTest, ANodesTextReachesTheViewAndARenameSignalsOnlyAChange) {
    const TreeNodeId m = host->FindNode("M");
    // Renames are signalled for nodes in view, so everything is expanded before the itemChanged
    // checks below.
    treeWidget->expandAll();
    const TreeNodeId a = host->AddNode(m, "MC3-A1", "Alpha", 14, 14);
    const TreeNodeId b = host->AddNode(m, "MC4-A1", "Beta", 14, 14);
    QTreeWidgetItem* item = host->Item(a);
    EXPECT_EQ(item->columnCount(), 1);
    // Row 0 under row 0 is the first child of the Machine root, which is Alpha.
    const QModelIndex index = treeWidget->model()->index(0, 0, treeWidget->model()->index(0, 0));
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "Alpha");
    EXPECT_EQ(index.data(Qt::EditRole).toString(), "Alpha");
    EXPECT_EQ(treeWidget->findItems("Beta", Qt::MatchExactly | Qt::MatchRecursive).value(0), host->Item(b));

    QList<std::pair<QTreeWidgetItem*, int>> changed;
    QObject::connect(treeWidget.get(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* i, int column) {
        changed.append({i, column});
    });
    // An edit in the view goes through the model, as a rename through the host does.
    EXPECT_TRUE(treeWidget->model()->setData(index, "Gamma", Qt::EditRole));
    EXPECT_EQ(host->NodeText(a), "Gamma");
    EXPECT_EQ(host->NodeUpperText(a), "GAMMA");
    EXPECT_EQ(index.data().toString(), "Gamma");
    host->SetNodeText(a, "Gamma");
    host->SetNodeText(b, "Delta");
    // Three edits give two signals: the second sets "Gamma" on a node that already has that text
    // and must stay silent.
    EXPECT_EQ(changed, (QList<std::pair<QTreeWidgetItem*, int>>{{item, 0}, {host->Item(b), 0}}));
    EXPECT_EQ(DumpTree(*host).count("Delta"), 1);
}

TEST_F(TemplateTreeTest, ANodeInACollapsedBranchTakesItsTextUnheardAndShowsItWhenTheBranchOpens) {
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId outer = host->AddNode(m, "MC3-A1", "Outer", 14, 14);
    const TreeNodeId inner = host->AddNode(outer, "MC4-A1", "Alpha", 14, 14);
    host->SetExpanded(m, true);
    host->SetExpanded(outer, false);
    QList<QTreeWidgetItem*> changed;
    QObject::connect(treeWidget.get(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* i, int) { changed.append(i); });
    // Makes the host keep "Alpha" as the largest text under outer, so the true answer after the
    // rename shows that a silent change updates it too.
    EXPECT_FALSE(host->AnyChildSortsAfter(outer, "B"));
    host->SetNodeText(inner, "Zeta");
    EXPECT_TRUE(changed.isEmpty());
    // What reads the node sees the new text at once.
    EXPECT_EQ(host->NodeText(inner), "Zeta");
    EXPECT_EQ(host->NodeUpperText(inner), "ZETA");
    EXPECT_TRUE(host->AnyChildSortsAfter(outer, "B"));
    host->SetExpanded(outer, true);
    // The view reads the text through the model.
    QAbstractItemModel* model = treeWidget->model();
    EXPECT_EQ(
        model->match(model->index(0, 0), Qt::DisplayRole, "Zeta", -1, Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    // Once in view, a change is heard again.
    host->SetNodeText(inner, "Eta");
    // The list holds this one change, so neither the silent rename to "Zeta" nor the opening of
    // the branch was reported late.
    EXPECT_EQ(changed, QList<QTreeWidgetItem*>{host->Item(inner)});
}

TEST_F(TemplateTreeTest, APolicysBranchIsCopiedRootDownIntoASecondTree) {
    Load("allkinds.adm", FixtureBytes("allkinds.adm"));
    QTreeWidget second;
    TemplateTreeWidget target(&second);
    QString name;
    // The first argument of CopyPolicyBranches picks the slot: 0 copies the branch of policy 2,
    // and 1 that of policy 4. The nodes found and copied are recorded under the same slot.
    BranchPolicies = {2, 4};
    CopyPolicyBranches(0, *host, target, name);
    EXPECT_EQ(name, "Sync on logoff");
    EXPECT_EQ(DumpTree(target), "");  // copied nodes carry no keys: walk from the top
    QStringList path;
    // Follows the first child from the top down, which covers the whole copy because a branch has
    // one node on each level.
    for (QTreeWidgetItem* i = second.topLevelItem(0); i; i = i->childCount() ? i->child(0) : nullptr)
        path << i->text(0) + "/" + QString::number(target.NodeImage(target.IdOf(i)));
    EXPECT_EQ(path, (QStringList{"Machine/1", "allkinds.adm/18", "Network/14", "Offline Files/14"}));
    EXPECT_EQ(host->NodeKey(BranchFoundNodes[0]), "MC2-A1");
    EXPECT_EQ(target.NodeText(BranchCopyNodes[0]), "Offline Files");

    CopyPolicyBranches(1, *host, target, name);
    EXPECT_EQ(second.topLevelItem(0)->text(0), "User");
    // Each copy empties the target first, so the User branch stands alone instead of joining the
    // Machine one.
    EXPECT_EQ(second.topLevelItemCount(), 1);

    // A policy of no loaded branch: only the name.
    PolicyArray[3].OwnerFile = 0;
    BranchPolicies[0] = 3;
    CopyPolicyBranches(0, *host, target, name);
    EXPECT_EQ(name, "Wallpaper");
    // The target is emptied even when there is no branch to copy, so the previous policy's branch
    // doesn't stay on show under the new name.
    EXPECT_EQ(second.topLevelItemCount(), 0);
}

TEST_F(TemplateTreeTest, TheResetReRootsTheTreeAndResetsTheWindowsCommands) {
    int resets = 0;
    host->onResetCommands = [&] { ++resets; };
    Load("allkinds.adm", FixtureBytes("allkinds.adm"));
    // Left at a value other than 0 so that the check below proves the reset clears it.
    ADMTokenIndex = 9;
    ResetTemplateTree(*host);
    EXPECT_EQ(DumpTree(*host), "M [Machine] image=1\nU [User] image=2\n");
    // The file parents must point at the new roots, since the ids from before the reset are no
    // longer valid.
    EXPECT_EQ(MachineFileParent, host->FindNode("M"));
    EXPECT_EQ(UserFileParent, host->FindNode("U"));
    EXPECT_EQ(ADMTokenIndex, 0);
    EXPECT_EQ(resets, 1);
}

// A tree nested as deep as a hostile file (an .adm or an ADMX chain of
// parent categories) is emptied, pruned and dropped without running out of
// stack; what is not removed stays.
TEST_F(TemplateTreeTest, ATreeAHundredThousandLevelsDeepIsEmptiedPrunedAndDropped) {
    constexpr int kDepth = 100000;
    // Builds the chain in a loop, each node under the one before, and returns the deepest id so
    // that a test can check that a removal reaches the bottom.
    const auto chain = [](TemplateTreeWidget& tree, TreeNodeId top) {
        TreeNodeId at = top;
        for (int i = 0; i < kDepth; ++i) at = tree.AddNode(at, QString(), QStringLiteral("c"), 14, 15);
        return at;
    };
    const TreeNodeId m = host->FindNode("M");
    const TreeNodeId u = host->FindNode("U");
    const TreeNodeId sibling = host->AddNode(m, "MC9", "Sibling", 14, 15);
    const TreeNodeId top = host->AddNode(m, "MC1", "Top", 14, 15);
    const TreeNodeId deepest = chain(*host, top);
    // A second deep chain under the other root survives the pruning, so Clear has a deep tree to
    // take apart as well.
    chain(*host, u);
    EXPECT_TRUE(host->IsValid(deepest));

    host->RemoveNode(top);
    EXPECT_FALSE(host->IsValid(top));
    EXPECT_FALSE(host->IsValid(deepest));
    EXPECT_EQ(host->FindNode("MC1"), 0);
    // Pruning one child must leave the sibling in place and as the last in the list, with no link
    // to the removed node.
    EXPECT_EQ(host->FirstChild(m), sibling);
    EXPECT_EQ(host->NextSibling(sibling), 0);
    EXPECT_TRUE(host->IsValid(host->FirstChild(u)));

    host->Clear();
    EXPECT_EQ(treeWidget->topLevelItemCount(), 0);
    EXPECT_FALSE(host->IsValid(u));

    // A host that goes takes its deep tree apart first; its tree stays usable.
    {
        // Built on the same widget, which the Clear above left empty. The host goes at the end of
        // the block, and the widget must then be empty again.
        TemplateTreeWidget dropped(treeWidget.get());
        chain(dropped, dropped.AddNode(0, "M", "Machine", 1, 1));
    }
    EXPECT_EQ(treeWidget->topLevelItemCount(), 0);
}

}  // namespace

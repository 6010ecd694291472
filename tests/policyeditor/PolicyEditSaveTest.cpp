// Save of the Edit Policy window on plain data: the checks that refuse it,
// the '/' question, the fresh ranges, the policy-key rule, the clash note,
// a Machine/User pair; the supportedOn keys and choice; the registry
// editor's ranges; the browser's value display and answer; the stamp.
#include "../templatemodel/AdmTestSupport.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Env.h"
#include "policyeditor/ChangeStamp.h"
#include "policyeditor/PolicyEditSave.h"
#include "policyeditor/RegEditChecks.h"
#include "policyeditor/RegistryBrowse.h"
#include "policyeditor/SupportedOnChoice.h"
#include "templatemodel/EditWorkingSet.h"

namespace {
using namespace admtest;

// In ValueType and Value the first element belongs to the On state and the second to the Off
// state.
ActionEntry Row(const QString& key, const QString& name, short on, const QString& onValue, short off,
                const QString& offValue) {
    ActionEntry e;
    e.Key = key;
    e.ValueName = name;
    e.ValueType = {on, off};
    e.Value = {onValue, offValue};
    return e;
}

// A working part of the kind with the key (and value name), appended to WorkPartList.
qint32 AddWorkPart(short type, const QString& key = QString(), const QString& name = QString()) {
    ResetWorkSlot(type);
    const qint32 w = AppendWorkPart(type);
    switch (type) {
        case PartEditText:
            WorkEditTextParts[size_t(w)].Key = key;
            WorkEditTextParts[size_t(w)].ValueName = name;
            break;
        case PartNumeric:
            WorkNumericParts[size_t(w)].Key = key;
            WorkNumericParts[size_t(w)].ValueName = name;
            break;
        case PartListBox: WorkListBoxParts[size_t(w)].Key = key; break;
        // A drop-down list holds its key in element 1 of its KeyList; the name argument is not
        // used for it, nor for a list box.
        case PartDropDownList: WorkDropDownListParts[size_t(w)].KeyList[1].Key = key; break;
        // Other kinds, such as plain text and check boxes, get no key here. A check box has its
        // keys in its actions, which AddCheckBox adds.
        default: break;
    }
    // WorkIndex counts within the array of the part's own kind, so it means nothing without
    // PartType beside it.
    WorkPartEntry e;
    e.PartType = type;
    e.WorkIndex = w;
    WorkPartList.push_back(e);
    return w;
}

// A check box part whose actions are count fresh ActionList entries with the key.
qint32 AddCheckBox(const QString& key, int count) {
    const qint32 w = AddWorkPart(PartCheckBox);
    CheckBoxPart& c = WorkCheckBoxParts[size_t(w)];
    // Entries are used up to and including ActionCount, so the range starts one further on. It has
    // to be read before the loop raises the count: with 40 entries in use and a count of 2,
    // FirstAction is 41 and the loop fills 41 and 42.
    c.FirstAction = ActionCount + 1;
    c.NumActions = count;
    for (int i = 0; i < count; ++i) {
        IncrementNumActions();
        ActionList[size_t(ActionCount)] = Row(key, QStringLiteral("V%1").arg(i), TypeNumeric, "1", TypeNumeric, "0");
    }
    return w;
}

// Every test starts from the loaded allkinds.adm and an empty working set. LoadWorkingParts and
// FormOf stand in for the window: they copy a saved policy into the working parts and the form,
// the test changes what it is about, and SaveEditedPolicy writes the result back.
class PolicySaveTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        Load(QStringLiteral("allkinds.adm"), FixtureBytes(QStringLiteral("allkinds.adm")));
        ResetWorkingSet();
    }
    // Policies are numbered from 1. An unknown name records a test failure but does not stop the
    // test; the caller goes on with index 0.
    qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }
    // The policy's parts loaded as the window loads them.
    void LoadWorkingParts(qint32 policy) {
        ResetWorkingSet();
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        // The policy's parts lie side by side in PartIndex, and each entry there gives the kind
        // and the place in that kind's own array.
        for (qint32 i = p.FirstPart; i < p.FirstPart + p.NumParts; ++i) {
            const PartIndexEntry& e = PartIndex[size_t(i)];
            // The records are copied into working slots, so a test can change them without
            // touching the saved ones until it saves.
            const qint32 w = AppendWorkPart(e.PartType);
            switch (e.PartType) {
                case PartEditText: WorkEditTextParts[size_t(w)] = EditTextParts[size_t(e.Index)]; break;
                case PartNumeric: WorkNumericParts[size_t(w)] = NumericParts[size_t(e.Index)]; break;
                case PartText: WorkTextParts[size_t(w)] = TextParts[size_t(e.Index)]; break;
                case PartDropDownList: WorkDropDownListParts[size_t(w)] = DropDownListParts[size_t(e.Index)]; break;
                case PartListBox: WorkListBoxParts[size_t(w)] = ListBoxParts[size_t(e.Index)]; break;
                case PartComboBox: WorkComboBoxParts[size_t(w)] = ComboBoxParts[size_t(e.Index)]; break;
                case PartCheckBox: WorkCheckBoxParts[size_t(w)] = CheckBoxParts[size_t(e.Index)]; break;
                default: break;
            }
            WorkPartList.push_back({e.PartType, w, 0, QString()});
        }
    }
    // Unchanged, this form describes the policy as it stands, so a test only sets the fields it
    // wants to differ. The policy's key is not part of it and goes to SaveEditedPolicy as a
    // separate argument.
    PolicyEditForm FormOf(qint32 policy) {
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        PolicyEditForm f;
        f.Title = TemplateText(p.DisplayName);
        f.ClientExt = p.ClientExt;
        f.SupportedOn = p.SupportedOn;
        f.Explain = GetPolicyExplain(policy);
        for (qint32 a = p.FirstValue; a < p.FirstValue + p.NumValues; ++a) f.Rows.push_back(ActionList[size_t(a)]);
        return f;
    }
};

TEST_F(PolicySaveTest, CheckPolOKWantsARowOrAPartThatIsNoText) {
    auto& ui = testworld::Ui();
    const QString refusal = QStringLiteral("You must define at least one registry key to be managed");
    // A text part manages no registry value, so any number of them does not count. One row is
    // enough, and so is one part of another kind, as in the case with a text and a numeric part.
    const struct {
        size_t rows;
        std::vector<short> parts;
        bool ok;
    } cases[] = {
        {0, {}, false},        {0, {PartText, PartText}, false}, {1, {}, true}, {0, {PartText, PartNumeric}, true},
        {2, {PartText}, true},
    };
    for (const auto& c : cases) {
        ResetWorkingSet();
        for (short t : c.parts) AddWorkPart(t);
        // An answer is queued only where a refusal is expected. If the box did not come up, the
        // answer would be left over and AllAnswered would fail.
        if (!c.ok) ui.AnswerMsgBox(vbOK, refusal);
        EXPECT_EQ(CheckPolOK(c.rows), c.ok) << c.rows << " rows, " << c.parts.size() << " parts";
        EXPECT_TRUE(ui.AllAnswered());
    }
}

TEST_F(PolicySaveTest, SlashQuestionYesConvertsEveryKeyNoKeepsThemCancelRefuses) {
    auto& ui = testworld::Ui();
    const QString question = QStringLiteral("You have used '/' in your registery key definitions.");
    for (int answer : {vbYes, vbNo, vbCancel}) {
        ResetWorkingSet();
        // One key has a slash and the other has none, so a single slash is enough to raise the
        // question.
        std::vector<ActionEntry> rows{Row("Software/A", "x", 1, "1", 1, "0"), Row("Software\\B", "y", 1, "1", 1, "0")};
        const qint32 text = AddWorkPart(PartEditText, "Software/Part/Text", "T");
        const qint32 drop = AddWorkPart(PartDropDownList, "Software/Drop");
        // A pasted copy shares the check box's entries with the original.
        const qint32 box = AddCheckBox("Software/Box", 2);
        // Remembers where the shared entries began, since after Yes the check box may point
        // elsewhere.
        const qint32 shared = WorkCheckBoxParts[size_t(box)].FirstAction;
        ui.AnswerMsgBox(answer, question);
        // Yes and No both let the save go on; only Cancel stops it.
        EXPECT_EQ(CheckSlashes(rows), answer != vbCancel);
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().back().style, vbYesNoCancel);
        const bool yes = answer == vbYes;
        EXPECT_EQ(rows[0].Key, yes ? "Software\\A" : "Software/A");
        // Both slashes in this key are replaced, not just the first.
        EXPECT_EQ(WorkEditTextParts[size_t(text)].Key, yes ? "Software\\Part\\Text" : "Software/Part/Text");
        EXPECT_EQ(WorkDropDownListParts[size_t(drop)].KeyList[1].Key, yes ? "Software\\Drop" : "Software/Drop");
        const CheckBoxPart& c = WorkCheckBoxParts[size_t(box)];
        // The old entries stay as they were for whoever else points at them.
        EXPECT_EQ(ActionList[size_t(shared)].Key, "Software/Box");
        // Yes moves the check box to a new range instead of rewriting entries that a copy may
        // share. After No or Cancel it still points to the old range.
        EXPECT_EQ(c.FirstAction != shared, yes);
        EXPECT_EQ(c.NumActions, 2);
        // Both entries of the range are looked at, so a conversion that stopped after the first
        // would be noticed.
        for (qint32 a = c.FirstAction; a < c.FirstAction + c.NumActions; ++a)
            EXPECT_EQ(ActionList[size_t(a)].Key, yes ? "Software\\Box" : "Software/Box");
        // The second entry still has its own value name, so the new range keeps the order and the
        // other fields.
        EXPECT_EQ(ActionList[size_t(c.FirstAction + 1)].ValueName, "V1");
        // Clears the recorded prompts between answers; the check after the loop that no question
        // was asked also depends on it.
        ui.Clear();
    }
    // No "/" anywhere: no question.
    ResetWorkingSet();
    std::vector<ActionEntry> clean{Row("Software\\A", "x", 1, "1", 1, "0")};
    EXPECT_TRUE(CheckSlashes(clean));
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST_F(PolicySaveTest, SaveAppendsFreshRangesAndLeavesTheOldOnesUnreferenced) {
    const qint32 policy = PolicyNamed(QStringLiteral("Use a proxy server"));
    // A copy and not a reference, because the save changes the record itself.
    const PolicyEntry before = PolicyArray[size_t(policy)];
    LoadWorkingParts(policy);
    PolicyEditForm form = FormOf(policy);
    form.Title = QStringLiteral("Proxy (edited)");
    form.Explain = QStringLiteral("New explain");
    form.ClientExt = QStringLiteral("{0ACDD40C-75AC-47AB-BAA0-BF6DE7E7FE63}");
    // The text part moves to the top and the numeric part goes.
    std::swap(WorkPartList[1], WorkPartList[3]);
    // Entry 0 of the list is not a part; the policy's three parts stand at 1 to 3. After the swap
    // the former first part, an edit text, is at 3 and gets removed, which leaves the text part
    // followed by the numeric one.
    WorkPartList.erase(WorkPartList.begin() + 3);
    const qint32 partsBefore = PartIndexCount, actionsBefore = ActionCount;
    // Taken before the save, so that the old record can be compared with it afterwards.
    const QString oldFirstText = EditTextParts[size_t(PartIndex[size_t(before.FirstPart)].Index)].Text;
    SaveEditedPolicy(policy, form, before.Key);
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    // The new range begins right behind the last used entry, and the old entries are not reused
    // although the policy now has fewer parts.
    EXPECT_EQ(p.FirstPart, partsBefore + 1);
    EXPECT_EQ(p.NumParts, 2);
    EXPECT_EQ(PartIndex[size_t(p.FirstPart)].PartType, PartText);
    EXPECT_EQ(PartIndex[size_t(p.FirstPart + 1)].PartType, PartNumeric);
    // The actions move to a fresh range as well, even though the form's rows were not changed.
    EXPECT_EQ(p.FirstValue, actionsBefore + 1);
    EXPECT_EQ(p.NumValues, before.NumValues);
    EXPECT_EQ(TemplateText(p.DisplayName), "Proxy (edited)");
    EXPECT_EQ(p.DisplayName, before.DisplayName);  // overwritten in place
    EXPECT_EQ(GetPolicyExplain(policy), "New explain");
    EXPECT_EQ(p.ClientExt, "{0ACDD40C-75AC-47AB-BAA0-BF6DE7E7FE63}");
    // The key passed in is the policy's own, so the save leaves it as it was.
    EXPECT_EQ(p.Key, before.Key);
    // The earlier range is as it was.
    EXPECT_EQ(EditTextParts[size_t(PartIndex[size_t(before.FirstPart)].Index)].Text, oldFirstText);
    // A second save moves the range to the end again.
    SaveEditedPolicy(policy, form, before.Key);
    // The first save took two entries, partsBefore + 1 and + 2, so the second range starts at + 3.
    // Saving again does not reuse the range of the previous save.
    EXPECT_EQ(PolicyArray[size_t(policy)].FirstPart, partsBefore + 3);
}

TEST_F(PolicySaveTest, PolicyKeyRuleAndClashNote) {
    auto& ui = testworld::Ui();
    const qint32 policy = PolicyNamed(QStringLiteral("Use a proxy server"));
    // The rule for choosing a key applies to a policy that has none, so the fixture's key is
    // removed first.
    PolicyArray[size_t(policy)].Key.clear();
    ResetWorkingSet();
    // No rows, the key empty: the first part with a key gives it.
    AddWorkPart(PartText);
    // The text part in front has no key and is passed over; of the two parts with a key, the
    // earlier one wins.
    AddWorkPart(PartNumeric, "Software\\Policies\\First", "N");
    AddWorkPart(PartEditText, "Software\\Policies\\Second", "T");
    PolicyEditForm form = FormOf(policy);
    form.Rows.clear();
    SaveEditedPolicy(policy, form, QString());
    EXPECT_EQ(PolicyArray[size_t(policy)].Key, "Software\\Policies\\First");

    // A part on the policy's own value: its On kind becomes Undefined, with the note;
    // a list box on the key resets every value of that key; another name does not.
    // The note is shown once, however many values it resets.
    ResetWorkingSet();
    // Key and value name differ from the first row only in letter case, and still count as the
    // same value. The next part shares the key but has another name.
    AddWorkPart(PartNumeric, "SOFTWARE\\POLICIES\\FIRST", "a");
    AddWorkPart(PartNumeric, "SOFTWARE\\POLICIES\\FIRST", "other");
    AddWorkPart(PartListBox, "Software\\Policies\\Listed");
    // The first row is hit by the numeric part. The next two lie on the list box's key and are hit
    // whatever their names are. The last is on a key no part uses and has to come through
    // unchanged.
    form.Rows = {Row("Software\\Policies\\First", "A", TypeNumeric, "1", TypeNumeric, "0"),
                 Row("Software\\Policies\\Listed", "x", TypeString, "s", TypeDelete, ""),
                 Row("Software\\Policies\\Listed", "y", TypeUndefined, "", TypeNumeric, "2"),
                 Row("Software\\Policies\\Kept", "k", TypeString, "s", TypeDelete, "")};
    const QString note = QStringLiteral("Note: The same registry keyvalue is used as a PROPERTY");
    ui.Clear();
    ui.AnswerMsgBox(vbOK, note);
    SaveEditedPolicy(policy, form, QStringLiteral("Software\\Policies\\First"));
    EXPECT_TRUE(ui.AllAnswered());
    // Three rows collide in this save, yet just one box may appear.
    EXPECT_EQ(ui.MsgBoxTexts().size(), 1) << ui.MsgBoxTexts().join("\n").toStdString();
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    // Each entry is written as On/Off. Only the On side turns into Undefined: the first row goes
    // from Numeric/Numeric to Undefined/Numeric, while the third already had an Undefined On side
    // and looks the same as before.
    QStringList kinds;
    for (qint32 a = p.FirstValue; a < p.FirstValue + p.NumValues; ++a)
        kinds << ValueTypeNames[size_t(ActionList[size_t(a)].ValueType[0])] + "/" +
                     ValueTypeNames[size_t(ActionList[size_t(a)].ValueType[1])];
    EXPECT_EQ(kinds, QStringList({"Undefined/Numeric", "Undefined/Delete", "Undefined/Numeric", "String/Delete"}));
    // The row on the default key wins; the part on the old key brings its letter case.
    EXPECT_EQ(p.Key, "SOFTWARE\\POLICIES\\FIRST");

    // A policy with a key is not moved to another one by its rows or parts.
    ResetWorkingSet();
    AddWorkPart(PartListBox, "Software\\Policies\\Elsewhere");
    form.Rows = {Row("Software\\Policies\\Other", "o", TypeNumeric, "1", TypeNumeric, "0")};
    SaveEditedPolicy(policy, form, QStringLiteral("Software\\Policies\\Other"));
    // Neither the list box, the row nor the key passed to the save replaces the key the policy
    // already has.
    EXPECT_EQ(PolicyArray[size_t(policy)].Key, "SOFTWARE\\POLICIES\\FIRST");
}

TEST_F(PolicySaveTest, TheUserHalfOfAPairTakesWhatWasSaved) {
    const qint32 first = PolicyNamed(QStringLiteral("Use a proxy server"));
    IncrementNumPolicies();
    const qint32 copy = PolicyCount;
    // Builds the pair by hand: the copy begins as the same record, is marked as the split copy,
    // and then each half points to the other through SplitOriginal.
    PolicyArray[size_t(copy)] = PolicyArray[size_t(first)];
    PolicyArray[size_t(copy)].IsSplitCopy = true;
    PolicyArray[size_t(copy)].SplitOriginal = first;
    PolicyArray[size_t(first)].SplitOriginal = copy;
    // Asking for the copy leads to the original, so an edit opened from either half works on one
    // record.
    EXPECT_EQ(EditedPolicyRecord(copy), first);
    LoadWorkingParts(first);
    // Removes the last part, so that the number of parts differs from the one the copy started
    // with and the copy has to be updated to match.
    WorkPartList.pop_back();
    PolicyEditForm form = FormOf(first);
    form.Rows = {Row("Software\\Policies\\Pair", "P", TypeNumeric, "1", TypeNumeric, "0")};
    form.SupportedOn = {};
    SaveEditedPolicy(first, form, QStringLiteral("Software\\Policies\\Pair"));
    const PolicyEntry& a = PolicyArray[size_t(first)];
    const PolicyEntry& b = PolicyArray[size_t(copy)];
    // The part on the old key keeps it (the key rule); the copy follows.
    EXPECT_EQ(a.Key, "Software\\Policies\\Morvit\\Network");
    EXPECT_EQ(b.Key, a.Key);
    // Both halves point to one range of actions; the save does not write a second set for the
    // copy.
    EXPECT_EQ(b.FirstValue, a.FirstValue);
    EXPECT_EQ(b.NumValues, 1);
    EXPECT_EQ(b.FirstPart, a.FirstPart);
    EXPECT_EQ(b.NumParts, a.NumParts);
    EXPECT_EQ(b.SupportedOn.Kind, 0);
    // These two fields must not be taken over from the first record. There IsSplitCopy is not set
    // and SplitOriginal points to the copy, so copying the whole record would make the copy refer
    // to itself.
    EXPECT_TRUE(b.IsSplitCopy);
    EXPECT_EQ(b.SplitOriginal, first);
}

TEST_F(PolicySaveTest, AChangedSupportedOnRaisesTheChainEditsAndANewStringBelongsToThePolicysFile) {
    const qint32 policy = PolicyNamed(QStringLiteral("Use a proxy server"));
    // The owner is remembered here because the test later changes the current file.
    const qint32 file = PolicyArray[size_t(policy)].OwnerFile;
    PolicyEditForm form = FormOf(policy);
    ResetWorkingSet();
    // The working set is empty and the form unchanged, so for this first save the supportedOn
    // reference is the same before and after, and the counter has to stand still.
    quint64 edits = TemplateChainEdits;
    SaveEditedPolicy(policy, form, QString());
    EXPECT_EQ(TemplateChainEdits, edits);  // the same reference
    form.SupportedOn = {};
    // Without an explain string there is nothing to overwrite, so the save has to create one. The
    // current file is set to 0, so a string filed under the current file instead of the policy's
    // own would be noticed.
    PolicyArray[size_t(policy)].Explain = 0;
    CurrentFileIndex = 0;
    SaveEditedPolicy(policy, form, QString());
    EXPECT_GT(TemplateChainEdits, edits);
    EXPECT_EQ(StringTable[size_t(PolicyArray[size_t(policy)].Explain)].OwnerFile, file);
}

TEST(SupportedOnKeys, KeysDecodeToTheirEntries) {
    // A key begins with the kind and then lists only the fields that kind uses: the definition's
    // index for kind 1, the product for 2, product and major for 3, and product, major and minor
    // for 4. So {4, 0, 3, 2, 12} becomes "4-3-2-12", and kind 0 becomes an empty key.
    const struct {
        SupportedOnEntry entry;
        const char* key;
    } cases[] = {
        {{0, 0, 0, 0, 0}, ""},      {{1, 7, 0, 0, 0}, "1-7"},       {{2, 0, 3, 0, 0}, "2-3"},
        {{3, 0, 3, 2, 0}, "3-3-2"}, {{4, 0, 3, 2, 12}, "4-3-2-12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SupportedOnKey(c.entry), c.key);
        // The key is decoded again and compared field by field, so fields a kind does not use must
        // come back as 0.
        const SupportedOnEntry e = BuildSupportedOnEntry(c.key);
        EXPECT_EQ(e.Kind, c.entry.Kind) << c.key;
        EXPECT_EQ(e.SupportedOnIndex, c.entry.SupportedOnIndex) << c.key;
        EXPECT_EQ(e.Product, c.entry.Product) << c.key;
        EXPECT_EQ(e.Major, c.entry.Major) << c.key;
        EXPECT_EQ(e.Minor, c.entry.Minor) << c.key;
    }
}

TEST_F(PolicySaveTest, AnAdmPolicyIsOfferedEveryAdmDefinitionAndAReferenceLeftOutGetsAnItem) {
    const qint32 policy = PolicyNamed(QStringLiteral("Use a proxy server"));
    size_t chosen = 0;
    std::vector<SupportedOnItem> items = SupportedOnItems(policy, PolicyArray[size_t(policy)].OwnerFile, false, chosen);
    ASSERT_GE(items.size(), 2u);
    // The list opens with an item whose key is empty, which is the key of an entry without any
    // supportedOn.
    EXPECT_EQ(items[0].Key, "");
    // The call also reports which item belongs to the policy's present reference, by its place in
    // the list.
    EXPECT_EQ(items[chosen].Key, SupportedOnKey(PolicyArray[size_t(policy)].SupportedOn));
    EXPECT_EQ(items[chosen].Text, GetSupportedOnText(policy));
    // A definition of an ADMX file is not offered to an .adm policy, yet the
    // policy's own reference to it keeps an item and stays chosen.
    TemplateFiles.emplace_back();
    TemplateFiles.back().IsADMX = true;
    // The definition is filed under the template file just added, whose index is the last one in
    // TemplateFiles.
    const qint32 other = AddSupportedOnDefinition(QStringLiteral("Elsewhere"), qint32(TemplateFiles.size()) - 1);
    PolicyArray[size_t(policy)].SupportedOn = {1, other, 0, 0, 0};
    items = SupportedOnItems(policy, PolicyArray[size_t(policy)].OwnerFile, false, chosen);
    EXPECT_EQ(items[chosen].Text, "Elsewhere");
    EXPECT_EQ(items[chosen].Key, QStringLiteral("1-%1").arg(other));
    // The item for the reference that was left out goes to the end of the list.
    EXPECT_EQ(chosen, items.size() - 1);
}

TEST_F(PolicySaveTest, SharedUseCountsTheSameEntry) {
    // Starts as true, so the later check for false shows that the call really sets it.
    bool notAccurate = true;
    const qint32 policy = PolicyNamed(QStringLiteral("Use a proxy server"));
    const SupportedOnEntry own = PolicyArray[size_t(policy)].SupportedOn;
    PolicyArray[size_t(PolicyNamed("Sync on logoff"))].SupportedOn = own;
    PolicyArray[size_t(PolicyNamed("Wallpaper"))].SupportedOn = own;
    PolicyArray[size_t(PolicyNamed("Lock screen"))].SupportedOn = {};
    // The policy asked about does not count itself. Two others were given its entry, and the reset
    // one no longer matches.
    EXPECT_EQ(CountSupportedOnSharers(own, policy, notAccurate), 2);
    EXPECT_FALSE(notAccurate);
    // Products count the policies of the same kind and indexes.
    SupportedOnProduct.emplace_back();
    // All three refer to product 1, but one has major 1 and not 2. The policy itself is left out
    // again, so one sharer remains.
    PolicyArray[size_t(policy)].SupportedOn = {3, 0, 1, 2, 0};
    PolicyArray[size_t(PolicyNamed("Wallpaper"))].SupportedOn = {3, 0, 1, 2, 0};
    PolicyArray[size_t(PolicyNamed("Sync on logoff"))].SupportedOn = {3, 0, 1, 1, 0};
    EXPECT_EQ(CountSupportedOnSharers({3, 0, 1, 2, 0}, policy, notAccurate), 1);
}

TEST(RegEditChecks, RangesAndTheFirstRowTest) {
    // The limits are the largest 32-bit and 64-bit unsigned values, each followed by the number
    // one above it. The 32-bit check also refuses by length, so eleven characters fail there even
    // when they only say 1, while the 64-bit check accepts them. The last two cases go past 64
    // bits with twenty and twenty-one digits.
    const struct {
        const char* digits;
        bool numeric, qword;
    } ranges[] = {
        {"0", true, true},
        {"4294967295", true, true},
        {"4294967296", false, true},
        {"00000000001", false, true},  // eleven characters, whatever they say
        {"18446744073709551615", false, true},
        {"18446744073709551616", false, false},
        {"99999999999999999999", false, false},
        {"184467440737095516150", false, false},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(NumericInRange(r.digits), r.numeric) << r.digits;
        EXPECT_EQ(QwordInRange(r.digits), r.qword) << r.digits;
    }
    // Strings are compared without outer spaces and letter case, and numbers by value, so "01"
    // equals "1". For a delete the value text plays no part. Different types are never the same
    // action, even with the same text, as the last case shows.
    const struct {
        short on;
        const char* onValue;
        short off;
        const char* offValue;
        bool same;
    } rows[] = {
        {TypeString, "1", TypeString, " 1 ", true},  {TypeString, "Yes", TypeString, "yes", true},
        {TypeNumeric, "1", TypeNumeric, "01", true}, {TypeQword, "0", TypeQword, "000", true},
        {TypeNumeric, "1", TypeNumeric, "2", false}, {TypeQword, "1", TypeDelete, "", false},
        {TypeDelete, "", TypeDelete, "x", true},     {TypeUndefined, "", TypeUndefined, "", true},
        {TypeString, "1", TypeNumeric, "1", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SameAction(r.on, r.onValue, r.off, r.offValue), r.same) << r.onValue << " / " << r.offValue;
}

// Makes one character per byte, the form in which the binary cases below hold their registry data.
QString Bytes(std::initializer_list<int> bytes) {
    QString s;
    for (int b : bytes) s += QChar(b);
    return s;
}

TEST(RegistryBrowse, ValuesShowByTheirType) {
    // Strings stop at the first null character. Numbers are read lowest byte first, so 40 42 0F
    // and five zeros give 0x0F4240, which is 1000000. A number with the wrong count of bytes, such
    // as two for type 4 or three for type 11, is shown as Binary instead. In a multi string each
    // null becomes a bar, so the two at the end give "b||". A type with no name of its own shows
    // its number and the raw data.
    const struct {
        int type;
        QString data;
        const char* typeText;
        const char* valueText;
    } cases[] = {
        {1, "plain", "String", "plain"},
        {2, QStringLiteral("%SystemRoot%\\x") + QChar(0), "Expandable String", "%SystemRoot%\\x"},
        {1, QStringLiteral("cut") + QChar(0) + "rest", "String", "cut"},
        {3, Bytes({0x0A, 0xFF, 0x00}), "Binary", "0A FF 00 "},
        {3, QString(), "Binary", ""},
        {4, Bytes({0x0A, 0, 0, 0}), "Numeric", "0x0000000A (10)"},
        {4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "Numeric", "0xFFFFFFFF (4294967295)"},
        {4, Bytes({0x01, 0x02}), "Binary", "01 02 "},
        {7, QStringLiteral("a") + QChar(0) + "b" + QChar(0) + QChar(0), "Multi String", "a|b||"},
        {11, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "Qword",
         "0xFFFFFFFFFFFFFFFF (18446744073709551615)"},
        {11, Bytes({0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}), "Qword", "0x00000000000F4240 (1000000)"},
        {11, Bytes({0, 0, 0, 0, 1, 0, 0, 0}), "Qword", "0x0000000100000000 (4294967296)"},
        {11, Bytes({1, 2, 3}), "Binary", "01 02 03 "},
        {0, "raw", "Unsupported 0", "raw"},
        {8, "r", "Unsupported 8", "r"},
    };
    for (const auto& c : cases) {
        const RegValueDisplay d = FormatRegValue(c.type, c.data);
        EXPECT_EQ(d.TypeText, c.typeText) << c.type << " " << c.valueText;
        EXPECT_EQ(d.ValueText, c.valueText) << c.type;
    }
}

TEST(RegistryBrowse, OkHandsOverKindAndDataByTheFlags) {
    const QString multi = QStringLiteral("a") + QChar(0) + "b" + QChar(0) + QChar(0);
    // The number is handed over as the decimal in brackets, without the hexadecimal form. With the
    // flags on, a multi string is built from the raw data, each null becoming a line break; with
    // them off it goes out as kind 3 with its display text, and so does a Qword. Binary and
    // unsupported types also give kind 3, but with empty data.
    const struct {
        bool flags;
        const char* type;
        const char* value;
        QString data;
        qint32 kind;
        QString out;
    } cases[] = {
        {false, "String", "s", "s", 0, "s"},
        {false, "Expandable String", "%x%", "%x%", 6, "%x%"},
        {false, "Numeric", "0xFFFFFFFF (4294967295)", "", 1, "4294967295"},
        {true, "Multi String", "a|b||", multi, 5, "a\r\nb\r\n\r\n"},
        {false, "Multi String", "a|b||", multi, 3, "a|b||"},
        {true, "Qword", "0x00000000000F4240 (1000000)", "", 4, "1000000"},
        {false, "Qword", "0x00000000000F4240 (1000000)", "", 3, "0x00000000000F4240 (1000000)"},
        {true, "Binary", "01 ", "", 3, ""},
        {true, "Unsupported 0", "x", "x", 3, ""},
    };
    for (const auto& c : cases) {
        // Both switches are globals that SetBrowseAnswer is tested against, so they have to be set
        // before each call.
        QwordMultiLineSupport = c.flags;
        ADMXEditing = c.flags;
        SetBrowseAnswer(c.type, c.value, c.data);
        EXPECT_EQ(RegBrowseType, c.kind) << c.type;
        EXPECT_EQ(RegBrowseData, c.out) << c.type;
    }
}

TEST(RegistryBrowse, TheWinlogonUserMatchesTheAccountPartAndTheDomainWhenGiven) {
    // The name is compared with the part after the backslash, ignoring letter case, and has to
    // match completely: "jdo" is not "jdoe". The domain counts only when it is given, so an empty
    // one accepts SAMDOM and a different one refuses it. An empty user name matches nobody.
    const struct {
        const char* account;
        const char* user;
        const char* domain;
        bool match;
    } cases[] = {
        {"SAMDOM\\jdoe", "JDoe", "", true},
        {"SAMDOM\\jdoe", "jdoe", "samdom", true},
        {"SAMDOM\\jdoe", "jdoe", "OTHER", false},
        {"SAMDOM\\jdoe", "jdo", "", false},
        {"jdoe", "jdoe", "", true},
        {"SAMDOM\\jdoe", "", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AccountIsUser(c.account, c.user, c.domain), c.match) << c.account;
}

TEST(ChangeStamp, LinesAndTheirPlaceInTheExplainText) {
    // A fixed day replaces the clock, and the C locale on the next line keeps the month's name
    // from depending on the machine's language.
    StampClock = [] { return QDate(2012, 3, 5); };
    QLocale::setDefault(QLocale::c());
    const QStringList lines = ChangeStampLines();
    ASSERT_EQ(lines.size(), 3);
    // The day is padded to two digits, so the fifth shows as 05. The month between day and year is
    // left open here.
    EXPECT_TRUE(lines[0].startsWith("Date:05 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" 2012"));
    EXPECT_EQ(lines[1], "User:" + Environ("USERNAME"));
    EXPECT_EQ(lines[2], "Workstation:" + Environ("COMPUTERNAME"));
    // The stamp is set off by two line breaks even when the explain text is empty, and each of its
    // lines ends with a break. The comment follows the "Comments:" line with no break after it.
    EXPECT_EQ(AppendChangeStamp("", {"D", "U", "W"}, ""), "\r\n\r\nD\r\nU\r\nW\r\nComments:\r\n");
    EXPECT_EQ(AppendChangeStamp("T", {"D", "U", "W"}, "why"), "T\r\n\r\nD\r\nU\r\nW\r\nComments:\r\nwhy");
}

}  // namespace

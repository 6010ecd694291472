// The template editor window's policy commands: copy, cut and paste across
// files and classes, Create Policy with its cancelled edit, and the order
// of a category's policies.
#include "ZMainScreenCommandsTestSupport.h"

#include "admx/ADMLLanguages.h"
#include "policyeditor/ZFullEdit.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace editortest;

namespace {

// Three Machine policies in Apps, one User policy in Desk.
const char* const kThree =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY First\r\n    VALUENAME A\r\n  END POLICY\r\n"
    "  POLICY Second\r\n    VALUENAME B\r\n  END POLICY\r\n"
    "  POLICY Third\r\n    VALUENAME C\r\n  END POLICY\r\n"
    "END CATEGORY\r\n"
    "CLASS USER\r\n"
    "CATEGORY Desk\r\n  KEYNAME K\r\n  POLICY U1\r\n    VALUENAME U\r\n  END POLICY\r\nEND CATEGORY\r\n";

// Nodes are reached by keys of the form side, category number, file number: "UC5-A4" is category 5
// on the User side under file 4. FirstPolicy and LastPolicy hold one chain end for each side, [0]
// for Machine and [1] for User, and NextPolicy links the entries between them. Policy and category
// numbers start at 1, so 0 means none or the end of a chain.
class ZMainScreenPoliciesTest : public CommandsTest {
protected:
    // The catalogue's files take numbers 1 to 3, so the .adm file is file 4 with Apps as category
    // 4 and Desk as category 5. Tests that open the same text in a bare Window() get file 1 and
    // categories 1 and 2 instead, and their keys differ to match.
    ZMainScreen& WithThree() { return WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kThree))); }
    static qint32 Adm() { return FileRow("C:\\Templates\\a.adm"); }
    // Rows count from 1. A title that is not listed gives indexOf -1 and so row 0, which the tests
    // use as "not shown".
    static int RowOfTitle(const ZMainScreen& w, const QString& title) { return int(PolicyTexts(w).indexOf(title)) + 1; }
    // Samba's pair as Debian ships it, with the fixture's stand-in for the
    // Windows file it uses, in the local folder.
    static void PlaceSamba() {
        Place(Store + "\\samba.admx", testworld::ReadFile("/usr/share/samba/admx/samba.admx"));
        Place(Store + "\\en-US\\samba.adml", testworld::ReadFile("/usr/share/samba/admx/en-US/samba.adml"));
        Place(Store + "\\windows.admx", FixtureBytes("admx/catalogue/windows/windows.admx"));
        Place(Store + "\\en-US\\windows.adml", FixtureBytes("admx/catalogue/windows/en-US/windows.adml"));
    }
    // samba loaded into the window; its TemplateFiles index.
    static qint32 LoadSamba(ZMainScreen& w) {
        // The order matters: the catalogue has to be read before FileRow can find samba, and the
        // file has to be marked before LoadMarkedADMXFiles has something to load.
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        const qint32 samba = FileRow("samba");
        EXPECT_GT(samba, 0);
        EXPECT_TRUE(MarkADMXFileNeeded(samba, true));
        CloseLoadReports();
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        // Drops what the load left in the scripted UI and turns lenient message boxes off, so the
        // test's own prompts start from a clean script.
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        return samba;
    }
    // SaveADMX takes just the tree as its argument; which file and language to write travels in
    // these globals, so they are set before the call. The written flags are reset first so that an
    // earlier save does not affect this one.
    static bool SaveSamba(ZMainScreen& w, qint32 samba) {
        SaveFileIndex = samba;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        return SaveADMX(*w.TreeHost);
    }
    static int CancelEdit(QDialog* d) {
        if (auto* e = qobject_cast<ZFullEdit*>(d)) e->CancelIt->click();
        return 0;
    }
};

// Copy merely remembers the policy's index; the duplicate is made at paste time. What the test
// follows is ownership: the source lives in the .adm file, so texts, parts and the supported-on
// definition must become dep's own, or dep would refer to entries of a file it does not use.
TEST_F(ZMainScreenPoliciesTest, AnAdmPolicyPastedIntoAnADMXFileGetsFreshTextsPartsAndSupportedOn) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep");
    Click(w, "MC4-A4");
    ClickRow(w, 1);  // Automatic updates: EDITTEXT, NUMERIC and TEXT parts, supported on Windows 10
    const qint32 source = w.PolicySelected;
    EXPECT_FALSE(w.PastePol->isEnabled());
    w.CopyPol->trigger();
    EXPECT_TRUE(w.PastePol->isEnabled());
    EXPECT_EQ(w.PolicyClipboard, source);
    Click(w, "MC3-A3");
    const int rowsBefore = w.PolView->topLevelItemCount();
    const size_t definitions = SupportedArray.size();
    w.PastePol->trigger();

    // A paste appends to PolicyArray, so right after it PolicyCount is the new policy's index. The
    // other tests find their pasted policy in the same way.
    const qint32 copy = PolicyCount;
    const PolicyEntry& c = PolicyArray[size_t(copy)];
    const PolicyEntry& s = PolicyArray[size_t(source)];
    EXPECT_EQ(c.OwnerFile, dep);
    EXPECT_TRUE(c.Name.isEmpty());
    EXPECT_TRUE(c.PresentationRef.isEmpty());
    // The indexes must differ while the texts are equal: the copy has its own StringTable entry,
    // so editing its title leaves the source's title alone.
    EXPECT_NE(c.DisplayName, s.DisplayName);
    EXPECT_EQ(StringTable[size_t(c.DisplayName)].OwnerFile, dep);
    EXPECT_EQ(TemplateText(c.DisplayName), "Automatic updates");
    EXPECT_EQ(StringTable[size_t(c.Explain)].OwnerFile, dep);
    EXPECT_EQ(GetPolicyExplain(copy), GetPolicyExplain(source));
    ASSERT_EQ(c.NumParts, s.NumParts);
    // A policy's parts are NumParts consecutive PartIndex entries starting at FirstPart. An entry
    // holds a kind and an index into that kind's own array, so a differing Index under the same
    // PartType means that the part record itself was duplicated.
    for (qint32 k = 0; k < c.NumParts; ++k) {
        const PartIndexEntry& made = PartIndex[size_t(c.FirstPart + k)];
        const PartIndexEntry& from = PartIndex[size_t(s.FirstPart + k)];
        EXPECT_EQ(made.PartType, from.PartType);
        EXPECT_NE(made.Index, from.Index) << k;
        if (made.PartType == PartEditText) {
            EXPECT_EQ(EditTextParts[size_t(made.Index)].Default, "updates.contoso.example:8530");
        }
    }
    // The .adm file's definition is out of dep's reach: dep gets its own copy.
    ASSERT_EQ(SupportedArray.size(), definitions + 1);
    // The size before the paste is the index of the entry appended by it: with 5 definitions
    // before, the copy refers to number 5 and the size becomes 6.
    EXPECT_EQ(c.SupportedOn.SupportedOnIndex, qint32(definitions));
    EXPECT_EQ(SupportedArray.back().OwnerFile, dep);
    EXPECT_EQ(GetSupportedOnText(copy), "At least Windows 10");
    // Listed, with the row after the one selected before selected.
    EXPECT_EQ(w.PolView->topLevelItemCount(), rowsBefore + 1);
    EXPECT_TRUE(PolicyTexts(w).contains("Automatic updates"));
    // With no rows before, the pasted policy is row 1, and min(2, 1) gives 1. With one or more,
    // row 1 was selected and the selection moves on to row 2, wherever the new policy itself is
    // listed.
    EXPECT_EQ(SelectedRow(w), std::min(2, rowsBefore + 1));
    // The copy joins the tail of category 3's Machine chain, since the node clicked was an "MC"
    // one.
    EXPECT_EQ(Categories[3].LastPolicy[0], copy);
    EXPECT_TRUE(TemplateFiles[size_t(dep)].Changed);

    // A second paste: an independent copy that takes dep's equal definition.
    w.PastePol->trigger();
    EXPECT_EQ(PolicyCount, copy + 1);
    // The definition made by the first paste is found again, so its index is reused and the array
    // does not grow a second time.
    EXPECT_EQ(PolicyArray[size_t(copy + 1)].SupportedOn.SupportedOnIndex, qint32(definitions));
    EXPECT_EQ(SupportedArray.size(), definitions + 1);
    EXPECT_NE(PolicyArray[size_t(copy + 1)].FirstPart, c.FirstPart);
    // The first copy was the tail, so the second one must be linked behind it.
    EXPECT_EQ(PolicyArray[size_t(copy)].NextPolicy, copy + 1);
}

TEST_F(ZMainScreenPoliciesTest, APastedPolicyKeepsADefinitionItsNewFileCanReach) {
    // base's policy into dep (which uses base) and into alpha's category
    // (alpha uses base too), dep's policy into base (which owns the
    // definition); base's policy into the .adm file takes a copy.
    struct Case {
        const char* from;
        const char* policy;
        const char* into;
        bool sameDefinition;
    };
    // Category 2 appears under several files, and the number after "A" selects whose policies are
    // meant: "MC2-A1" is that category as seen under alpha, "MC2-A2" under base. The last case is
    // the one whose target cannot reach base's definition.
    const Case cases[] = {
        {"MC2-A2", "Base policy", "MC3-A3", true},
        {"MC2-A2", "Base policy", "MC2-A1", true},
        {"UC2-A3", "Dep user policy", "UC2-A2", true},
        {"MC2-A2", "Base policy", "MC4-A4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + " into " + c.into);
        ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
        Click(w, c.from);
        const int row = int(PolicyTexts(w).indexOf(c.policy)) + 1;
        // Row 0 would mean that the policy is not listed, and the click below would then have no
        // row to select.
        ASSERT_GT(row, 0) << PolicyTexts(w).join(",").toStdString();
        ClickRow(w, row);
        const qint32 source = w.PolicySelected;
        w.CopyPol_Click();
        Click(w, c.into);
        const size_t definitions = SupportedArray.size();
        w.PastePol_Click();
        EXPECT_EQ(PolicyArray[size_t(PolicyCount)].SupportedOn.SupportedOnIndex ==
                      PolicyArray[size_t(source)].SupportedOn.SupportedOnIndex,
                  c.sameDefinition);
        // A reachable definition is shared by index and the array keeps its size; otherwise
        // exactly one entry is added. The text checked next is the same either way, so it alone
        // could not tell the two apart.
        EXPECT_EQ(SupportedArray.size(), definitions + (c.sameDefinition ? 0 : 1));
        EXPECT_EQ(GetSupportedOnText(PolicyCount), "At least Base 1");
        // Window and model are dropped together so that the next round numbers its files and
        // categories from the start, which the fixed keys in the cases depend on.
        delete TheZMainScreen.data();
        ResetTemplateModel();
    }
}

// The cuts run from the tail to the head to the sole remaining policy, because each of them has to
// repair a different end of the chain: LastPolicy, then FirstPolicy, then both.
TEST_F(ZMainScreenPoliciesTest, CuttingTheLastFirstAndOnlyRowsKeepsTheChainAndTheSelectionRight) {
    ZMainScreen& w = WithThree();
    const qint32 adm = Adm();
    Click(w, "MC4-A4");
    const qint32 first = Categories[4].FirstPolicy[0];
    ClickRow(w, 3);
    const qint32 third = w.PolicySelected;
    // Loading may have left the flag set, so it is cleared here; the check after the cut then
    // shows that the cut itself set it.
    TemplateFiles[size_t(adm)].Changed = false;
    w.CutPol->trigger();
    EXPECT_EQ(PolicyTexts(w), QStringList({"First", "Second"}));
    // Row 3 no longer exists, so the selection falls back to the new last row.
    EXPECT_EQ(SelectedRow(w), 2);
    EXPECT_EQ(w.PolicyClipboard, third);
    // The entry stays in PolicyArray and is merely unlinked and left without an owner. That is why
    // the clipboard can go on holding its index and a later paste can still read it.
    EXPECT_EQ(PolicyArray[size_t(third)].OwnerFile, 0);
    EXPECT_TRUE(w.PastePol->isEnabled());
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    const qint32 second = PolicyArray[size_t(first)].NextPolicy;
    EXPECT_EQ(Categories[4].LastPolicy[0], second);

    ClickRow(w, 1);
    w.CutPol_Click();
    EXPECT_EQ(PolicyTexts(w), QStringList({"Second"}));
    EXPECT_EQ(Categories[4].FirstPolicy[0], second);
    // No row is clicked first: this relies on the previous cut having left the selection on the
    // one remaining row, Second.
    w.CutPol_Click();
    EXPECT_TRUE(PolicyTexts(w).isEmpty());
    EXPECT_EQ(Categories[4].FirstPolicy[0], 0);
    EXPECT_EQ(Categories[4].LastPolicy[0], 0);
    // The cut policy pastes back as a copy, the only one of the chain.
    w.PastePol_Click();
    EXPECT_EQ(PolicyTexts(w), QStringList({"Second"}));
    EXPECT_EQ(SelectedRow(w), 1);
    // The pasted policy is a new entry owned by the .adm file again, while the one that was cut
    // keeps its place in the array.
    EXPECT_EQ(PolicyArray[size_t(PolicyCount)].OwnerFile, adm);
}

// The side comes from the node pasted on, not from the policy copied. Apps and Desk are different
// categories here, so both the category and the side change.
TEST_F(ZMainScreenPoliciesTest, AMachinePolicyPastedOnAUserNodeGoesToTheUserSide) {
    ZMainScreen& w = WithThree();
    Click(w, "MC4-A4");
    ClickRow(w, 2);
    w.CopyPol_Click();
    Click(w, "UC5-A4");
    ClickRow(w, 1);
    w.PastePol_Click();
    EXPECT_EQ(PolicyTexts(w), QStringList({"U1", "Second"}));
    EXPECT_EQ(SelectedRow(w), 2);
    EXPECT_EQ(Categories[5].LastPolicy[1], PolicyCount);
    // Desk's Machine chain was empty and must stay so; a paste that kept the source's side would
    // show up here.
    EXPECT_EQ(Categories[5].FirstPolicy[0], 0);
    bool ok = false;
    const QString text = ADMFileText(Adm(), *w.TreeHost, ok);
    ASSERT_TRUE(ok);
    // One occurrence is the original under CLASS MACHINE and the other the copy under CLASS USER.
    // The END POLICY lines do not match, as no name follows them.
    EXPECT_EQ(text.count("POLICY Second"), 2) << text.toStdString();
}

TEST_F(ZMainScreenPoliciesTest, AnUnknownPartKindIsReportedAndTheCopyGoesOn) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    Click(w, "MC4-A4");
    ClickRow(w, 1);
    const qint32 source = w.PolicySelected;
    // The first part is spoiled and the second shows that copying continued, so at least two are
    // needed.
    ASSERT_GE(PolicyArray[size_t(source)].NumParts, 2);
    const qint32 firstPart = PolicyArray[size_t(source)].FirstPart;
    // No part kind has this number, so the copy cannot tell which array the part's record belongs
    // to.
    PartIndex[size_t(firstPart)].PartType = 99;
    w.CopyPol_Click();
    Click(w, "MC5-A4");
    testworld::Ui().AnswerMsgBox(vbOK, "Unknown Part type");
    // The copy is selected after the paste: its state computation meets
    // the kind too.
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected Part Type");
    w.PastePol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const PolicyEntry& copy = PolicyArray[size_t(PolicyCount)];
    EXPECT_EQ(copy.NumParts, PolicyArray[size_t(source)].NumParts);
    // The record of the unknown kind could not be duplicated, so the copy still carries the
    // source's index for it. The next part is of a known kind and has a record of its own.
    EXPECT_EQ(PartIndex[size_t(copy.FirstPart)].Index, PartIndex[size_t(firstPart)].Index);
    EXPECT_NE(PartIndex[size_t(copy.FirstPart + 1)].Index, PartIndex[size_t(firstPart + 1)].Index);
}

TEST_F(ZMainScreenPoliciesTest, CutAndPasteInAnArchivedADMXFileAreRefused) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep");
    Click(w, "MC4-A4");
    w.CopyPol_Click();
    // The mark is set after loading, so the file is listed as usual and differs just in being
    // treated as archived. The copy was taken beforehand, so the paste is refused because of its
    // target and not for want of something to paste.
    TemplateFiles[size_t(dep)].Source = 1;
    Click(w, "UC3-A3");
    const QStringList rows = PolicyTexts(w);
    ASSERT_FALSE(rows.isEmpty());
    // Three things are compared afterwards: the number of policies would betray a paste, the head
    // of the User chain a cut, and the listed rows either one.
    const qint32 policies = PolicyCount;
    const qint32 chain = Categories[3].FirstPolicy[1];
    for (QAction* command : {w.PastePol, w.CutPol}) {
        testworld::Ui().AnswerMsgBox(vbOK, "This Category is from an archived ADMX file and so cannot be modified");
        command->trigger();
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(PolicyTexts(w), rows);
    EXPECT_EQ(PolicyCount, policies);
    EXPECT_EQ(Categories[3].FirstPolicy[1], chain);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
}

// In memory a policy of both classes is two entries, one in each side's chain, with SplitOriginal
// on the Machine entry holding the index of the User one. Cutting one half must undo that link, or
// the save would treat the survivor as still having a partner.
TEST_F(ZMainScreenPoliciesTest, CuttingOneHalfOfASambaPolicyOfBothClassesLeavesTheOtherHalfSavedInItsClass) {
    Place(Store + "\\samba.admx", testworld::ReadFile("/usr/share/samba/admx/samba.admx"));
    Place(Store + "\\en-US\\samba.adml", testworld::ReadFile("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Store + "\\windows.admx", FixtureBytes("admx/catalogue/windows/windows.admx"));
    Place(Store + "\\en-US\\windows.adml", FixtureBytes("admx/catalogue/windows/en-US/windows.adml"));
    for (const bool cutUser : {true, false}) {
        SCOPED_TRACE(cutUser ? "User half cut" : "Machine half cut");
        ZMainScreen& w = Window();
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        const qint32 samba = FileRow("samba");
        ASSERT_GT(samba, 0);
        ASSERT_TRUE(MarkADMXFileNeeded(samba, true));
        CloseLoadReports();
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        testworld::Ui().SetLenientMsgBoxes(false);
        // A policy of both classes and its category.
        qint32 machineHalf = 0, category = 0;
        // Searches the Machine chains for samba's first split policy. Both loop conditions test
        // machineHalf, so finding one ends the inner and the outer loop together and category
        // keeps the matching number.
        for (size_t c = 1; c < Categories.size() && !machineHalf; ++c)
            for (qint32 p = Categories[c].FirstPolicy[0]; p > 0 && !machineHalf; p = PolicyArray[size_t(p)].NextPolicy)
                if (PolicyArray[size_t(p)].OwnerFile == samba && PolicyArray[size_t(p)].SplitOriginal != 0) {
                    machineHalf = p;
                    category = qint32(c);
                }
        ASSERT_GT(machineHalf, 0);
        const qint32 userHalf = PolicyArray[size_t(machineHalf)].SplitOriginal;
        const QString name = PolicyArray[size_t(machineHalf)].Name;
        const QString title = TemplateText(PolicyArray[size_t(machineHalf)].DisplayName);
        const QString side = cutUser ? "U" : "M";
        // For category 7 of file 2 this gives "UC7-A2" when the User half is cut and "MC7-A2" when
        // the Machine half is.
        Click(w, side + "C" + QString::number(category) + "-A" + QString::number(samba));
        const int row = RowOfTitle(w, title);
        ASSERT_GT(row, 0);
        ClickRow(w, row);
        // Both halves show the same title, so this makes sure that the half about to be cut is the
        // intended one.
        ASSERT_EQ(w.PolicySelected, cutUser ? userHalf : machineHalf);
        const qint32 clipboard = w.PolicyClipboard;
        w.CutPol_Click();
        // Unlike the cut of an ordinary policy, cutting a half leaves the clipboard as it was.
        EXPECT_EQ(w.PolicyClipboard, clipboard);
        EXPECT_EQ(RowOfTitle(w, title), 0);
        // The other half is listed still, as an ordinary policy of its class.
        Click(w, QString(cutUser ? "M" : "U") + "C" + QString::number(category) + "-A" + QString::number(samba));
        EXPECT_GT(RowOfTitle(w, title), 0);
        const qint32 other = cutUser ? machineHalf : userHalf;
        // With the link cleared and the copy mark off, the remaining half no longer counts as part
        // of a pair, whichever of the two it was.
        EXPECT_EQ(PolicyArray[size_t(other)].SplitOriginal, 0);
        EXPECT_FALSE(PolicyArray[size_t(other)].IsSplitCopy);

        SaveFileIndex = samba;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        ASSERT_TRUE(SaveADMX(*w.TreeHost));
        const QString saved = QString::fromUtf8(Disk(Store + "\\samba.admx"));
        const qsizetype at = saved.indexOf("name=\"" + name + "\"");
        ASSERT_GE(at, 0) << "the policy's other half was not written";
        // From the name attribute the search goes back to the element's start and then forward to
        // its closing bracket, so the class is looked for in this policy's opening tag and not in
        // a neighbour's.
        const qsizetype open = saved.lastIndexOf("<policy ", at);
        const QString element = saved.mid(open, saved.indexOf('>', at) - open);
        EXPECT_TRUE(element.contains(cutUser ? "class=\"Machine\"" : "class=\"User\"")) << element.toStdString();

        // Read again: one half, of its class.
        delete TheZMainScreen.data();
        ResetTemplateModel();
        CatalogueLoaded = {};
        ZMainScreen& again = Window();
        LoadADMXCatalogue(again.TreeHost.get(), 2);
        ASSERT_TRUE(MarkADMXFileNeeded(FileRow("samba"), true));
        CloseLoadReports();
        LoadMarkedADMXFiles(*again.TreeHost, QString(), false);
        int halves = 0;
        // Counts entries in the whole array, not rows of a list, so a half of either class is
        // found. A policy still saved for both classes would be read back as two entries and give
        // 2.
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (PolicyArray[size_t(p)].Name == name && PolicyArray[size_t(p)].OwnerFile == FileRow("samba")) ++halves;
        EXPECT_EQ(halves, 1);
        delete TheZMainScreen.data();
        ResetTemplateModel();
        CatalogueLoaded = {};
        // The next round cuts from the file as shipped.
        Place(Store + "\\samba.admx", testworld::ReadFile("/usr/share/samba/admx/samba.admx"));
        Place(Store + "\\en-US\\samba.adml", testworld::ReadFile("/usr/share/samba/admx/en-US/samba.adml"));
    }
}

TEST_F(ZMainScreenPoliciesTest, UpAndDownReorderTheChainKeepingItsEndsRight) {
    struct Case {
        int row;
        bool down;
        QStringList order;
        int selected;
    };
    // The middle row moves both ways and the end rows move inwards, so the head and the tail are
    // each replaced by a move from either direction. For row 2 up, Second changes places with
    // First and the selection follows it to row 1.
    const Case cases[] = {
        {2, false, {"Second", "First", "Third"}, 1},
        {2, true, {"First", "Third", "Second"}, 3},
        {1, true, {"Second", "First", "Third"}, 2},
        {3, false, {"First", "Third", "Second"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.down ? " down" : " up"));
        ZMainScreen& w = Window();
        OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kThree)));
        const qint32 adm = FileRow("C:\\Templates\\a.adm");
        TemplateFiles[size_t(adm)].Changed = false;
        Click(w, "MC1-A1");
        ClickRow(w, c.row);
        // The end rows cannot move outwards: Up is off on row 1 and Down is off on row 3 of the
        // three.
        EXPECT_EQ(w.MoveUp->isEnabled(), c.row > 1);
        EXPECT_EQ(w.MoveDown->isEnabled(), c.row < 3);
        const qint32 moved = w.PolicySelected;
        const qint32 user = Categories[2].FirstPolicy[1];
        (c.down ? w.MoveDown : w.MoveUp)->click();
        EXPECT_EQ(PolicyTexts(w), c.order);
        EXPECT_EQ(SelectedRow(w), c.selected);
        // The row number changes but the policy index does not: a move relinks the chain and
        // leaves the entries where they are in PolicyArray.
        EXPECT_EQ(w.PolicySelected, moved);
        // The list could be right while the links are wrong, so the chain itself is walked too.
        EXPECT_EQ(ChainTexts(1, 0), c.order);
        const qint32 last = Categories[1].LastPolicy[0];
        EXPECT_EQ(TemplateText(PolicyArray[size_t(last)].DisplayName), c.order.back());
        // If Third moves up, Second becomes the tail. Had it kept its old link to Third, the chain
        // would run in a circle.
        EXPECT_EQ(PolicyArray[size_t(last)].NextPolicy, 0);
        EXPECT_EQ(Categories[2].FirstPolicy[1], user);
        EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
        // The .adm file is written in the new order.
        bool ok = false;
        const QString text = ADMFileText(adm, *w.TreeHost, ok);
        ASSERT_TRUE(ok);
        // Starting at -1 lets the first name match at any position, and a name that is missing
        // also gives -1 and so fails the comparison.
        qsizetype at = -1;
        for (const QString& name : c.order) {
            const qsizetype next = text.indexOf("POLICY " + name);
            EXPECT_GT(next, at) << name.toStdString();
            at = next;
        }
        delete TheZMainScreen.data();
        ResetTemplateModel();
    }
}

// The list shows a subset of the chain, so a neighbour in the list need not be a neighbour in the
// chain. A move has to change places with the next visible policy and keep the hidden one between
// them.
TEST_F(ZMainScreenPoliciesTest, InTheActiveOnlyListAMoveLeavesTheHiddenPoliciesInPlace) {
    ZMainScreen& w = Window();
    OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kThree)));
    Click(w, "MC1-A1");
    for (qint32 p = Categories[1].FirstPolicy[0]; p > 0; p = PolicyArray[size_t(p)].NextPolicy)
        if (TemplateText(PolicyArray[size_t(p)].DisplayName) != "Second") PolicyArray[size_t(p)].States.assign(1, 1);
    w.ShowActiveOnly = true;
    // The node is clicked again so that the list is filled anew with the filter on.
    Click(w, "MC1-A1");
    ASSERT_EQ(PolicyTexts(w), QStringList({"First", "Third"}));
    ClickRow(w, 1);
    w.MoveDown_Click();
    EXPECT_EQ(PolicyTexts(w), QStringList({"Third", "First"}));
    EXPECT_EQ(SelectedRow(w), 2);
    // First and Third have changed places around Second, which is still in the middle. Moving
    // First just one link down would have given Second, First, Third, with no change to be seen in
    // the filtered list.
    EXPECT_EQ(ChainTexts(1, 0), QStringList({"Third", "Second", "First"}));
    EXPECT_EQ(TemplateText(PolicyArray[size_t(Categories[1].LastPolicy[0])].DisplayName), "First");
    // First is still selected in row 2, so moving it up must restore the original chain exactly,
    // both ends included.
    w.MoveUp_Click();
    EXPECT_EQ(ChainTexts(1, 0), QStringList({"First", "Second", "Third"}));
    EXPECT_EQ(TemplateText(PolicyArray[size_t(Categories[1].LastPolicy[0])].DisplayName), "Third");
    EXPECT_EQ(SelectedRow(w), 1);
}

TEST_F(ZMainScreenPoliciesTest, ASambaBranchPastedIntoAnAdmFileIsWrittenWithItsPolicies) {
    PlaceSamba();
    ZMainScreen& w = Window();
    const qint32 samba = LoadSamba(w);
    const QString path = OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kThree)));
    const qint32 adm = FileRow(path);
    // samba's top category under Machine, with its subcategories.
    const TreeNodeId top = w.TreeHost->FirstChild(Node(w, "MF-A" + QString::number(samba)));
    ASSERT_NE(top, 0);
    const QString topText = w.TreeHost->NodeText(top);
    Click(w, Key(w, top));
    w.CopyCat_Click();
    const size_t elements = w.CategoryClipboard.size();
    // The clipboard holds one element for each category copied. More than one is required, or the
    // test would not cover subcategories.
    ASSERT_GT(elements, 1u);
    const TreeNodeId apps = w.TreeHost->FirstChild(Node(w, "MF-A" + QString::number(adm)));
    Click(w, Key(w, apps));
    w.PasteCat_Click(2);
    // The pasted branch is expected directly after Apps and on the same level.
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->NextSibling(apps)), topText);
    ASSERT_TRUE(SaveADMFile(adm, *w.TreeHost));
    const QString written = DecodeSystemText(Disk(path));
    EXPECT_TRUE(written.contains("CATEGORY " + topText) || written.contains("CATEGORY \"" + topText + "\""))
        << written.left(2000).toStdString();
    // Counts the lines that begin with the word after optional blanks. END CATEGORY and END POLICY
    // lines begin with END and are therefore left out.
    auto statements = [&written](const char* word) {
        return written.count(QRegularExpression(QStringLiteral("^[\\t ]*%1 ").arg(QLatin1String(word)),
                                                QRegularExpression::MultilineOption));
    };
    // The 2 are the file's own Apps and Desk; a branch of 3 categories would make 5.
    EXPECT_EQ(statements("CATEGORY"), 2 + qsizetype(elements));

    // Every pasted policy is the .adm file's now.
    int owned = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) owned += PolicyArray[size_t(p)].OwnerFile == adm;
    // The file had four policies of its own, First, Second, Third and U1, so a fifth shows that
    // policies came along with the branch. The next check then wants one POLICY statement for each
    // policy owned.
    EXPECT_GT(owned, 4);
    EXPECT_EQ(statements("POLICY"), owned);
}

TEST_F(ZMainScreenPoliciesTest, ARenamedSambaCategoryAndACreatedPolicySurviveSaveAndReload) {
    PlaceSamba();
    ZMainScreen& w = Window();
    const qint32 samba = LoadSamba(w);
    const TreeNodeId top = w.TreeHost->FirstChild(Node(w, "MF-A" + QString::number(samba)));
    ASSERT_NE(top, 0);
    const qint32 category = GetNodeCategoryIndex(Key(w, top));
    Click(w, Key(w, top));
    w.CatName->setText("Samba, renamed");
    // A new policy, kept (the template wizard's editor takes it).
    WizardActive = true;
    testworld::Ui().AnswerInput(QStringLiteral("Made here"), "Enter the text for the new Policy");
    w.CreatePol_Click();
    WizardActive = false;
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_TRUE(SaveSamba(w, samba));
    // The internal name is what identifies the category after the reload: its number may come out
    // differently, and its displayed text is the very thing under test.
    const QString name = Categories[size_t(category)].Name;

    delete TheZMainScreen.data();
    ResetTemplateModel();
    CatalogueLoaded = {};
    ZMainScreen& again = Window();
    const qint32 reread = LoadSamba(again);
    qint32 found = 0;
    // Walks the file's own list of categories, which runs through NextOfFile and ends at 0. A
    // result of 0 in found means that the name was not read back.
    for (qint32 c = TemplateFiles[size_t(reread)].FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile)
        if (Categories[size_t(c)].Name == name) found = c;
    ASSERT_GT(found, 0);
    EXPECT_EQ(TemplateText(Categories[size_t(found)].DisplayName), "Samba, renamed");
    // The key is built from the numbers found after the reload, not from the ones used before the
    // save.
    Click(again, "MC" + QString::number(found) + "-A" + QString::number(reread));
    EXPECT_EQ(again.CatName->text(), "Samba, renamed");
    EXPECT_TRUE(PolicyTexts(again).contains("Made here")) << PolicyTexts(again).join(",").toStdString();
}

}  // namespace

// The template editor window's tree selection and command enabling, its
// policy list and the registry values of a policy, through the real tree
// and lists: clicks, the right button, the arrow, menu and Enter keys.
#include "ZMainScreenTestSupport.h"

#include "acquisition/DomainInfo.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/PolicyState.h"
#include "writers/SaveADMX.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace editortest;

namespace {

// The tests address tree nodes by key. M or U gives the class, MF-A1 is the machine node of file 1
// and MC1-A1 is category 1 as shown under file 1. A click on a node fills the policy list, and the
// selected policy fills the explanation and the registry values, so a test usually needs one click
// and then reads the lists. The selection is kept partly in the window and partly in globals such
// as SelectedPolicyRow.
class ZMainScreenBrowseTest : public EditorTest {
protected:
    // allparts.adm opened through Add Existing ADM File.
    ZMainScreen& WithAllParts() {
        // Boxes are tolerated only while the fixture loads. Switching that off and clearing the
        // record makes any later box count against the test that caused it.
        ZMainScreen& w = Window();
        testworld::Ui().SetLenientMsgBoxes(true);
        OpenAdm(w, "all.adm", FixtureBytes("writers/adm/allparts.adm"));
        testworld::Ui().SetLenientMsgBoxes(false);
        testworld::Ui().Clear();
        return w;
    }
    // Returns the index of the first category with this name, or 0 for none; index 0 is never a
    // category, so callers can test for it.
    static qint32 CategoryNamed(const QString& name) {
        for (size_t c = 1; c < Categories.size(); ++c)
            if (Categories[c].Name == name) return qint32(c);
        return 0;
    }
    // The key of the category node of the file that shows it.
    static QString CategoryKey(const QString& side, qint32 c, qint32 file) {
        // For example side "M", category 12 and file 3 give "MC12-A3".
        return side + "C" + QString::number(c) + "-A" + QString::number(file);
    }
};

TEST_F(ZMainScreenBrowseTest, ACategoryClickFillsItsFieldsAndListsItsChainWithTextsAndRegistryValues) {
    ZMainScreen& w = WithAllParts();
    EXPECT_EQ(Tree(w).mid(0, 4),
              QStringList({"M Machine", "  MA ADM Files", "    MF-A1 all.adm", "      MC1-A1 Applications"}));
    Click(w, "MC1-A1");
    EXPECT_FALSE(w.CatFrame->isHidden());
    EXPECT_EQ(w.CatName->text(), "Applications");
    EXPECT_EQ(w.CatKey->text(), "Software\\Policies\\Contoso\\Apps");
    EXPECT_EQ(w.CatExplain->text(), "Settings of the applications");
    // The file's order, not sorted; the move buttons shown.
    EXPECT_EQ(Rows(w.PolView), QStringList({"Automatic updates|", "Install mode|"}));
    EXPECT_FALSE(w.MoveUp->isHidden());
    // The first row is selected and shown.
    EXPECT_EQ(w.PolicySelected, w.PolView->topLevelItem(0)->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(SelectedPolicyRow, 1);
    EXPECT_TRUE(w.Explain->toPlainText().startsWith("Keeps the applications up to date."));
    EXPECT_EQ(w.SupportedOn->text(), "At least Windows 10");
    // With two rows, the first can only move down and the last only up.
    EXPECT_FALSE(w.MoveUp->isEnabled());
    EXPECT_TRUE(w.MoveDown->isEnabled());
    EXPECT_TRUE(w.EditPolMenu->menuAction()->isEnabled());
    EXPECT_TRUE(w.EditPol->isEnabled());
    EXPECT_TRUE(w.ViewRegKeys->isEnabled());
    // "Channel" is set when enabled and deleted when disabled: one row.
    EXPECT_EQ(Rows(w.ViewKeys), QStringList({
                                    "Machine\\Software\\Policies\\Contoso\\Apps|AutoUpdate|Numeric|Not Configured",
                                    "Machine\\Software\\Policies\\Contoso\\Apps|Channel|String|Not Configured",
                                    "Machine\\Software\\Policies\\Contoso\\Apps\\Extra|Level|Numeric|Not Configured",
                                    "Machine\\Software\\Policies\\Contoso\\Apps|UpdateServer|String|Not Configured",
                                    "Machine\\Software\\Policies\\Contoso\\Apps|Hours|Numeric|Not Configured",
                                }));
    // The last row: Down off, Up on.
    QTest::mouseClick(w.PolView->viewport(), Qt::LeftButton, {},
                      w.PolView->visualItemRect(w.PolView->topLevelItem(1)).center());
    // The row clicked has item index 1, which is row 2 in the count from 1.
    EXPECT_EQ(SelectedPolicyRow, 2);
    EXPECT_TRUE(w.MoveUp->isEnabled());
    EXPECT_FALSE(w.MoveDown->isEnabled());
    EXPECT_EQ(w.SelectedPolicyItem, w.PolView->topLevelItem(1));
}

TEST_F(ZMainScreenBrowseTest, APolicysExplanationIsShownWholeFromItsStartWhateverWasShownBefore) {
    ZMainScreen& w = WithAllParts();
    // A fixed size and a shown window give the explanation box a real height, so that 200 lines
    // overflow it and the scroll bar has a range.
    w.resize(1000, 700);
    w.show();
    Click(w, "MC1-A1");
    ASSERT_EQ(w.PolView->topLevelItemCount(), 2);
    const qint32 first = w.PolView->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    const qint32 second = w.PolView->topLevelItem(1)->data(0, Qt::UserRole).toInt();
    QStringList lines;
    for (int i = 1; i <= 200; ++i) lines << QString("Line %1 of a long explanation").arg(i);
    const QString longText = lines.join('\n');
    // Replaces the stored text behind the policy's explanation, so the next click shows it without
    // loading the file again.
    SetTemplateString(longText, PolicyArray[size_t(second)].Explain);
    const QString firstText = w.Explain->toPlainText();
    QScrollBar* bar = w.Explain->verticalScrollBar();
    auto clickRow = [&](int row) {
        QTest::mouseClick(w.PolView->viewport(), Qt::LeftButton, {},
                          w.PolView->visualItemRect(w.PolView->topLevelItem(row)).center());
    };
    // The scroll value alone is not enough: the cursor must be at 0 with nothing selected, and the
    // text found at pixel (2, 2) must be the first line, which shows what is really at the top of
    // the view.
    auto shownFromTheStart = [&](const QString& text) {
        EXPECT_EQ(w.Explain->toPlainText(), text);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(w.Explain->textCursor().hasSelection());
        EXPECT_EQ(w.Explain->textCursor().position(), 0);
        EXPECT_EQ(w.Explain->cursorForPosition(QPoint(2, 2)).block().text(), text.section('\n', 0, 0));
    };
    // Scrolled down and partly selected, then another text and the same
    // long text again: each from its first line.
    auto scrollAndSelect = [&](bool select) {
        // Without a scroll range the later check for value 0 would pass for nothing. A failure
        // here leaves the lambda, not the whole test.
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(bar->maximum());
        if (!select) return;
        QTextCursor c = w.Explain->textCursor();
        c.setPosition(40);
        c.setPosition(90, QTextCursor::KeepAnchor);
        w.Explain->setTextCursor(c);
        // Setting the cursor may scroll the view to the selection near the top, so the bar is
        // moved to the end once more.
        bar->setValue(bar->maximum());
    };
    clickRow(1);
    shownFromTheStart(longText);
    scrollAndSelect(true);
    clickRow(0);
    shownFromTheStart(firstText);
    // Two policies with one explanation: the second click changes no text.
    SetTemplateString(longText, PolicyArray[size_t(first)].Explain);
    // Runs once with the view merely scrolled and once with a selection as well, since both must
    // be reset although the text stays the same.
    for (const bool select : {false, true}) {
        clickRow(1);
        scrollAndSelect(select);
        clickRow(0);
        shownFromTheStart(longText);
    }
    // Line breaks of every kind are one text; a text that differs in a
    // character is another.
    SetTemplateString("One\r\nTwo\rThree", PolicyArray[size_t(first)].Explain);
    SetTemplateString("One\nTwo\nThree", PolicyArray[size_t(second)].Explain);
    clickRow(1);
    clickRow(0);
    // CR LF, a lone CR and a lone LF each make one break, so either stored form gives three
    // blocks.
    EXPECT_EQ(w.Explain->blockCount(), 3);
    shownFromTheStart("One\nTwo\nThree");
    SetTemplateString("One Two\nThree", PolicyArray[size_t(second)].Explain);
    clickRow(1);
    shownFromTheStart("One Two\nThree");
}

TEST_F(ZMainScreenBrowseTest, TheSettingColumnShowsStatesOnlyWithAConfiguredDomain) {
    ZMainScreen& w = WithAllParts();
    Click(w, "MC1-A1");
    EXPECT_EQ(w.PolView->topLevelItem(0)->text(1), "");
    // Two elements for one domain: the domain sits at index 1 and element 0 is left at its
    // default.
    DomainInfo.assign(2, DomainEntry{});
    DomainInfo[1].Domain = "CORP";
    const qint32 first = w.PolView->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    // One state per domain, with the same indexing as DomainInfo. The second policy gets none and
    // must read "Not Configured".
    PolicyArray[size_t(first)].States.assign(2, StateEnabled);
    // The states were changed behind the window, so the node is clicked again to rebuild the list.
    Click(w, "MC1-A1");
    EXPECT_EQ(Rows(w.PolView), QStringList({"Automatic updates|Enabled|bold", "Install mode|Not Configured"}));
}

TEST_F(ZMainScreenBrowseTest, GroupFileAndCategoryNodesSetTheCommandsAndThePopupEntries) {
    ZMainScreen& w = WithAllParts();
    // Reads the popup entries that are visible now, in menu order; every node kind shows its own
    // set.
    auto shown = [&w] {
        QStringList out;
        for (QAction* a : w.Floater->actions())
            if (a->isVisible()) out << a->text();
        return out;
    };
    // The category comes first so that the click on the root has a selection, two lists and
    // enabled commands to clear.
    Click(w, "MC1-A1");
    Click(w, "M");
    EXPECT_TRUE(w.CatFrame->isHidden());
    EXPECT_FALSE(w.EditIt->menuAction()->isEnabled());
    EXPECT_FALSE(w.EditPolMenu->menuAction()->isEnabled());
    EXPECT_EQ(w.PolView->topLevelItemCount(), 0);
    EXPECT_EQ(w.ViewKeys->topLevelItemCount(), 0);
    EXPECT_EQ(w.PolicySelected, 0);
    EXPECT_EQ(shown(), QStringList({"Clear All"}));
    Click(w, "MA");
    EXPECT_EQ(shown(), QStringList({"Add Existing ADM File", "Add New ADM File", "Audit This Node"}));
    Click(w, "MF-A1");
    // On a file node the Category menu itself is enabled, but its create by position and delete
    // entries are not, as no category is selected.
    EXPECT_TRUE(w.EditIt->menuAction()->isEnabled());
    EXPECT_FALSE(w.CreateCat[0]->isEnabled());
    EXPECT_FALSE(w.DelCat->isEnabled());
    EXPECT_FALSE(w.ADMXProperties->isVisible());
    EXPECT_TRUE(w.AuditThisNode->isVisible());
    EXPECT_EQ(w.SelectedADMXIndex, 1);
    Click(w, "MC1-A1");
    EXPECT_TRUE(w.CreateCat[0]->isEnabled());
    EXPECT_TRUE(w.DelCat->isEnabled());
    EXPECT_FALSE(w.AuditThisNode->isVisible());
    // .adm categories are made by position.
    EXPECT_TRUE(w.CreateCat[0]->isVisible());
    EXPECT_FALSE(w.CreateCat[3]->isVisible());
    EXPECT_EQ(w.SelectedCatIndex, 1);
    EXPECT_EQ(w.SelectedCatADMXIndex, 1);
    // The category is shown under the file it belongs to. The ADMX test below has the opposite
    // case.
    EXPECT_TRUE(w.CheckNodeOwnership());

    // A key no node kind has.
    const TreeNodeId odd = w.TreeHost->AddNode(w.TreeHost->FindNode("M"), "MQ", "odd", 1, 1);
    // The box must name the unknown key, and the policy list must end up empty instead of keeping
    // older rows.
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected nodekey:MQ");
    w.tree_NodeClick(odd);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(w.PolView->topLevelItemCount(), 0);
}

TEST_F(ZMainScreenBrowseTest, ASharedADMXCategoryListsEachFilesOwnPoliciesSorted) {
    PlaceCatalogue();
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    for (const char* name : {"base", "dep", "alpha"}) ASSERT_TRUE(MarkADMXFileNeeded(FileRow(name), true)) << name;
    CloseLoadReports();
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The category exists once in Categories, but each file that puts policies in it shows a node
    // of its own. The file number in the key decides whose policies are listed.
    const qint32 shared = CategoryNamed("BaseShared");
    ASSERT_GT(shared, 0);
    const qint32 base = FileRow("base"), dep = FileRow("dep"), alpha = FileRow("alpha");
    // Clicks the node of the shared category under one file and returns the policy rows that
    // result.
    auto list = [&](const QString& side, qint32 file) {
        Click(w, CategoryKey(side, shared, file));
        return Rows(w.PolView);
    };
    EXPECT_EQ(list("M", base), QStringList({"Base policy|"}));
    EXPECT_EQ(list("M", alpha), QStringList({"Alpha-Richtlinie|"}));
    EXPECT_EQ(list("M", dep).size(), 1);
    const QStringList user = list("U", dep);
    ASSERT_EQ(user.size(), 2);
    // The expected order is made by sorting a copy without regard to case, so the test does not
    // depend on the policies' names.
    QStringList sorted = user;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(user, sorted);
    // ADMX categories: no move buttons, made by level; the shared category
    // belongs to base.
    EXPECT_TRUE(w.MoveUp->isHidden());
    EXPECT_TRUE(w.CreateCat[3]->isVisible());
    EXPECT_FALSE(w.CreateCat[0]->isVisible());
    EXPECT_TRUE(ADMXEditing);
    // The last click was on dep's node, yet the index is that of base, the file that declares the
    // category. Clicked file and owner differ, so CheckNodeOwnership answers false.
    EXPECT_EQ(w.SelectedCatADMXIndex, base);
    EXPECT_FALSE(w.CheckNodeOwnership());
    // The ADMX file node offers ADMX Properties; the group its popup entries.
    Click(w, "MF-A" + QString::number(dep));
    EXPECT_TRUE(w.ADMXProperties->isVisible());
    Click(w, "MX");
    QStringList shown;
    for (QAction* a : w.Floater->actions())
        if (a->isVisible()) shown << a->text();
    EXPECT_EQ(shown, QStringList({"Add Existing ADMX file", "Add New ADMX File", "Audit This Node"}));
}

// The per-file lists come from an index the ADMX writer shares: a chain
// edited in place (the arrays unchanged, TemplateChainEdits counted) shows
// at the next click, and a save in between leaves the lists as they are.
TEST_F(ZMainScreenBrowseTest, ASharedCategorysListFollowsAChainEditedInPlace) {
    PlaceCatalogue();
    ZMainScreen& w = Window();
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    for (const char* name : {"base", "dep"}) ASSERT_TRUE(MarkADMXFileNeeded(FileRow(name), true)) << name;
    CloseLoadReports();
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    const qint32 shared = CategoryNamed("BaseShared"), base = FileRow("base"), dep = FileRow("dep");
    ASSERT_GT(shared, 0);
    Click(w, CategoryKey("M", shared, base));
    ASSERT_EQ(Rows(w.PolView), QStringList({"Base policy|"}));
    Click(w, CategoryKey("M", shared, dep));
    // Kept as the reference: neither the edit of base's chain nor the save may change what dep
    // lists.
    const QStringList depBefore = Rows(w.PolView);
    ASSERT_EQ(depBefore.size(), 1);

    // Base's policy leaves the shared chain of Machine.
    qint32* link = &Categories[size_t(shared)].FirstPolicy[0];
    while (*link > 0 && PolicyArray[size_t(*link)].OwnerFile != base) link = &PolicyArray[size_t(*link)].NextPolicy;
    // The variable points at the link that leads to base's policy, not at the policy. Removing the
    // first entry of the chain and removing a later one are therefore the same assignment. A value
    // of 0 here would mean the policy was not found.
    ASSERT_GT(*link, 0);
    *link = PolicyArray[size_t(*link)].NextPolicy;
    // Counts the edit. The arrays keep their size and place, so this counter is what tells the
    // shared index that a chain has changed.
    ++TemplateChainEdits;
    Click(w, CategoryKey("M", shared, base));
    EXPECT_EQ(Rows(w.PolView), QStringList());
    Click(w, CategoryKey("M", shared, dep));
    EXPECT_EQ(Rows(w.PolView), depBefore);

    testworld::Ui().SetLenientMsgBoxes(true);
    // The save is for dep, one of the two files that share the category, so the writer uses the
    // same index as the lists.
    SaveFileIndex = dep;
    ADMLMode = 1;
    ResetWrittenFlags();
    EXPECT_TRUE(SaveADMX(*w.TreeHost));
    // Both nodes are clicked again after the save: dep still lists its policy, and base's removed
    // one must not return.
    Click(w, CategoryKey("M", shared, dep));
    EXPECT_EQ(Rows(w.PolView), depBefore);
    Click(w, CategoryKey("M", shared, base));
    EXPECT_EQ(Rows(w.PolView), QStringList());
}

TEST_F(ZMainScreenBrowseTest, RegistryRowsMergeDeletionPairsAndShowConfiguredValuesInBold) {
    ZMainScreen& w = Window();
    // Builds one registry entry with the defaults shared by the cases: policy 1 and class User,
    // the class that starts every expected row.
    auto entry = [](const QString& key, const QString& name, short type, bool active, const QString& value = {},
                    qint32 policy = 1) {
        ManagedKey k;
        k.Key = key;
        k.ValueName = name;
        k.ValueType = type;
        k.Active = active;
        k.Value = value;
        k.Policy = policy;
        k.Class = "User";
        return k;
    };
    struct Case {
        const char* what;
        std::vector<ManagedKey> entries;
        QStringList rows;
    };
    // Entries with the same key and value name form one row, where a name with the "**del." prefix
    // counts as the plain name: V and **del.V give a single row V. An active entry supplies the
    // value and makes the row bold. Names are compared with case, so V and v stay apart, and an
    // entry whose policy is -1 gives no row.
    const std::vector<Case> cases = {
        {"no values", {}, {}},
        {"enabled and disabled value as one row",
         {entry("K", "V", TypeNumeric, false), entry("K", "**del.V", TypeDelete, false)},
         {"User\\K|V|Numeric|Not Configured"}},
        {"a configured entry turns the row bold",
         {entry("K", "V", TypeNumeric, false), entry("K", "V", TypeNumeric, true, "7")},
         {"User\\K|V|Numeric|7|bold"}},
        {"a deletion found in the set, then the plain value",
         {entry("K", "**del.V", TypeDelete, true, ""), entry("K", "V", TypeNumeric, false)},
         {"User\\K|V|Dword||bold"}},
        {"names differing in case are two rows",
         {entry("K", "V", TypeString, false), entry("K", "v", TypeString, false)},
         {"User\\K|V|String|Not Configured", "User\\K|v|String|Not Configured"}},
        {"removed entries are left out, the first still names the class",
         {entry("K", "A", TypeString, false, {}, -1), entry("K", "B", TypeString, false)},
         {"User\\K|B|String|Not Configured"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with the single unused element 0, so the entries lie from index 1 and
        // nothing is left from the case before.
        ManagedKeys.assign(1, ManagedKey());
        for (const ManagedKey& k : c.entries) ManagedKeys.push_back(k);
        w.LoadList();
        EXPECT_EQ(Rows(w.ViewKeys), c.rows);
    }
}

TEST_F(ZMainScreenBrowseTest, TheRightButtonAndTheMenuKeyActAsTheirPartsSay) {
    ZMainScreen& w = Window();
    w.show();
    testworld::Ui().SetLenientMsgBoxes(true);
    // Gives an empty category, MC1, and one with two policies, MC2, for the right click on a list
    // without and with rows.
    OpenAdm(w, "a.adm",
            ToCodePage(QStringLiteral("CLASS MACHINE\r\nCATEGORY Empty\r\nEND CATEGORY\r\nCATEGORY Full\r\nKEYNAME "
                                      "K\r\nPOLICY P1\r\nVALUENAME A\r\nEND POLICY\r\nPOLICY P2\r\nVALUENAME "
                                      "B\r\nEND POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n")));
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().Clear();
    // The rectangle of an item is usable only while its parents are expanded.
    w.tree->expandAll();
    const qint32 f = FileRow("C:\\Templates\\a.adm");
    auto rectOf = [&](const QString& key) {
        return w.tree->visualItemRect(w.TreeHost->Item(w.TreeHost->FindNode(key)));
    };
    // On a category: selects and clicks it, then the Category menu.
    const QString full = "MC2-A" + QString::number(f);
    QTest::mouseClick(w.tree->viewport(), Qt::RightButton, {}, rectOf(full).center());
    EXPECT_EQ(w.TreeHost->NodeKey(w.SelectedNode), full);
    // The menu may open after the click has returned, so the test waits for it. It is then hidden,
    // so that the next wait cannot be met by the same menu.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.EditIt->isVisible(); }, 5000));
    w.EditIt->hide();
    // On the root: the tree popup.
    QTest::mouseClick(w.tree->viewport(), Qt::RightButton, {}, rectOf("M").center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Floater->isVisible(); }, 5000));
    w.Floater->hide();
    // In empty space: nothing.
    QTest::mouseClick(w.tree->viewport(), Qt::RightButton, {}, QPoint(5, w.tree->viewport()->height() - 3));
    // The root selected by the previous click is still the selected node.
    EXPECT_EQ(w.TreeHost->NodeKey(w.SelectedNode), "M");

    // Below the rows of the list: the last row, then the Policy menu.
    Click(w, full);
    // The point is 3 pixels above the lower edge of the list, below its two rows. The click falls
    // back to the last row, 2.
    QTest::mouseClick(w.PolView->viewport(), Qt::RightButton, {}, QPoint(5, w.PolView->viewport()->height() - 3));
    EXPECT_EQ(SelectedPolicyRow, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.EditPolMenu->isVisible(); }, 5000));
    w.EditPolMenu->hide();
    // An empty list of a category: the menu without a selection.
    Click(w, "MC1-A" + QString::number(f));
    EXPECT_FALSE(w.CopyPol->isEnabled());
    QTest::mouseClick(w.PolView->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.EditPolMenu->isVisible(); }, 5000));
    w.EditPolMenu->hide();
    EXPECT_EQ(w.PolicySelected, 0);
    // Without a category: the message.
    Click(w, "M");
    // With the root selected there is no category to hold a policy, so a box takes the place of
    // the menu.
    testworld::Ui().AnswerMsgBox(vbOK, "You must select a Category in the left hand panel before creating a policy");
    QTest::mouseClick(w.PolView->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // The menu key on the tree acts as the right button.
    w.tree->setFocus();
    Click(w, full);
    QTest::keyClick(w.tree, Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.EditIt->isVisible(); }, 5000));
    w.EditIt->hide();
}

TEST_F(ZMainScreenBrowseTest, ArrowKeysSelectAsAClickAndEnterOnAPolicyActsAsTheDoubleClick) {
    ZMainScreen& w = WithAllParts();
    w.show();
    w.tree->expandAll();
    Click(w, "MF-A1");
    w.tree->setFocus();
    QTest::keyClick(w.tree, Qt::Key_Down);
    EXPECT_EQ(w.TreeHost->NodeKey(w.SelectedNode), "MC1-A1");
    EXPECT_EQ(w.PolView->topLevelItemCount(), 2);
    // The category's first policy was selected when the list filled, so one Down leads to row 2,
    // the last.
    QTest::keyClick(w.PolView, Qt::Key_Down);
    EXPECT_EQ(SelectedPolicyRow, 2);
    EXPECT_FALSE(w.MoveDown->isEnabled());
    // Enter opens the selected policy in the policy editor.
    const qint32 selected = w.PolicySelected;
    qint32 edited = 0;
    // Stands in for the user in the policy editor: it notes which policy the editor opened with
    // and cancels. -1 marks a dialog of another type, and 0 means that none opened.
    auto cancelEdit = [&](QDialog* d) {
        auto* e = qobject_cast<ZFullEdit*>(d);
        edited = e ? e->LocalPolicySelected : -1;
        if (e) e->CancelIt->click();
        return 0;
    };
    testworld::Ui().AnswerModal(cancelEdit, "ZFullEdit");
    QTest::keyClick(w.PolView, Qt::Key_Return);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(edited, selected);
    // A double click does the same; with no policy selected nothing.
    edited = 0;
    // The answer is queued anew, since Enter used up the first one.
    testworld::Ui().AnswerModal(cancelEdit, "ZFullEdit");
    w.PolView_DblClick();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(edited, selected);
    Click(w, "M");
    w.PolView_DblClick();
    // The two prompts are the editor openings by Enter and by the first double click. The one
    // without a selection added none.
    EXPECT_TRUE(testworld::Ui().Prompts().size() == 2);
}

TEST_F(ZMainScreenBrowseTest, TheBaseKeyOfANodeDropsItsClassAndPolicySet) {
    // The class letter in front and a policy part at the end are dropped: "MC12-A3-P7" gives
    // "C12-A3", the same as for the user side key "UC12-A3". A bare class letter and an empty key
    // both give an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"MC12-A3-P7", "C12-A3"}, {"UC12-A3", "C12-A3"}, {"MF-A3", "F-A3"}, {"M", ""}, {"", ""}};
    for (const auto& [key, base] : cases) EXPECT_EQ(ZMainScreen::GetBaseADMX_Key(key), base) << key;
}

// Every column of the policy list and of the registry values is as wide as
// its widest text: a text of few wide letters wider than one of many narrow
// ones, and a bold row, are not cut.
TEST_F(ZMainScreenBrowseTest, ListColumnsFitTheirWidestTextsWhateverTheirLength) {
    ZMainScreen& w = Window();
    // 48 narrow letters against 24 wide ones: choosing the widest text by its number of characters
    // would pick the wrong row and cut the other.
    const QString narrow(48, QLatin1Char('i')), wide(24, QLatin1Char('W'));
    const QByteArray adm =
        "CLASS MACHINE\r\nCATEGORY \"Widths\"\r\n\tKEYNAME \"Software\\Policies\\Widths\"\r\n"
        "\tPOLICY \"" +
        narrow.toLatin1() + "\"\r\n\t\tVALUENAME \"" + narrow.toLatin1() +
        "\"\r\n\tEND POLICY\r\n"
        "\tPOLICY \"" +
        wide.toLatin1() + "\"\r\n\t\tVALUENAME \"" + wide.toLatin1() + "\"\r\n\tEND POLICY\r\nEND CATEGORY\r\n";
    testworld::Ui().SetLenientMsgBoxes(true);
    OpenAdm(w, "widths.adm", adm);
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().Clear();
    const QFontMetrics metrics(w.PolView->font());
    // The test proves something only if the shorter text is really the wider one in the font in
    // use, so this is checked first.
    ASSERT_GT(metrics.horizontalAdvance(wide), metrics.horizontalAdvance(narrow));
    // With a domain present the setting column gets texts, and the enabled policy's row turns
    // bold, which widens it further.
    DomainInfo.assign(2, DomainEntry{});
    DomainInfo[1].Domain = "CORP";
    Click(w, "MC1-A1");
    ASSERT_EQ(w.PolView->topLevelItemCount(), 2);
    const qint32 second = w.PolView->topLevelItem(1)->data(0, Qt::UserRole).toInt();
    PolicyArray[size_t(second)].States.assign(2, StateEnabled);
    Click(w, "MC1-A1");
    ASSERT_TRUE(w.PolView->topLevelItem(1)->font(0).bold());
    // The wide policy's own registry value in the values list.
    w.PolView_ItemClick(w.PolView->topLevelItem(1));
    for (QTreeWidget* list : {w.PolView, w.ViewKeys}) {
        ASSERT_GT(list->topLevelItemCount(), 0) << list->objectName().toStdString();
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            for (int c = 0; c < list->columnCount(); ++c) {
                // Each cell is measured in the list's font with its own boldness, because a bold
                // text needs more room than the same text in normal weight.
                QFont font = list->font();
                font.setBold(item->font(c).bold());
                // The column must leave at least 8 pixels beyond the bare text.
                EXPECT_GE(list->columnWidth(c), QFontMetrics(font).horizontalAdvance(item->text(c)) + 8)
                    << list->objectName().toStdString() << " row " << r << " column " << c << ": "
                    << item->text(c).toStdString();
            }
        }
    }
}

}  // namespace

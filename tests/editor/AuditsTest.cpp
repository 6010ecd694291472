// The audits of the template editor window: the duplicate check's pairs,
// the Audit menu's levels, Keys Created and Duplicate Keys with Edit and
// Delete, through the windows' own controls.
#include "ZMainScreenCommandsTestSupport.h"

#include "../support/HeaderClick.h"

#include "editor/AuditErrors.h"
#include "editor/PolSearch.h"
#include "editor/ViewRegKeysFrm.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/PolicyState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace editortest;

namespace {

// First and Second set one value (keys in other letter cases), the dotted
// pair one dotted value, Alone a value of its own; the User class sets
// First's value too.
const char* const kDuplicates =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY First\r\n    VALUENAME Shared\r\n  END POLICY\r\n"
    "  POLICY Second\r\n    KEYNAME \"SOFTWARE\\apps\"\r\n    VALUENAME shared\r\n  END POLICY\r\n"
    "  CATEGORY Deeper\r\n"
    "    POLICY \"Dotted one\"\r\n      VALUENAME \"a.b\"\r\n    END POLICY\r\n"
    "    POLICY \"Dotted two\"\r\n      VALUENAME \"a.b\"\r\n    END POLICY\r\n"
    "    POLICY Alone\r\n      VALUENAME Own\r\n    END POLICY\r\n"
    "  END CATEGORY\r\n"
    "END CATEGORY\r\n"
    "CLASS USER\r\n"
    "CATEGORY Desk\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY \"User shared\"\r\n    VALUENAME Shared\r\n  END POLICY\r\n"
    "END CATEGORY\r\n";

// Builds an entry with just the four fields the cases vary; the rest keep ManagedKey's defaults.
// Policy is the number that tells two owners apart, and one case passes -1 for a policy that has
// been removed.
ManagedKey Entry(const char* key, const char* name, qint32 policy, const char* cls = "Machine") {
    ManagedKey k;
    k.Key = QString::fromLatin1(key);
    k.ValueName = QString::fromLatin1(name);
    k.Policy = policy;
    k.Class = QString::fromLatin1(cls);
    return k;
}

// Lists the first-column text of the tree's items from the top down, parents before children. For
// a tree that holds a single branch, the first text is therefore the root and the last is the
// deepest node. The const_cast is there because QTreeWidgetItemIterator takes a non-const tree.
QStringList Branch(const QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) out << (*it)->text(0);
    return out;
}

TEST(DuplicateCheck, PairsTheEntriesOfOneValueOfOneClassUnderTwoPolicies) {
    struct Case {
        const char* name;
        std::vector<ManagedKey> entries;
        // Positions in ManagedKeyPaths, counted from 1 because slot 0 holds a blank entry: {1, 2}
        // means entries[0] and entries[1] of the case.
        std::vector<std::pair<size_t, size_t>> pairs;
    };
    // Key and value names compare without regard to case, while class and policy must be the same
    // and different respectively. A deletion counts in one direction: "**del.V" after V pairs with
    // it, before V it does not. In the last case K/V stands at 1, 3 and 5 and L/W at 2 and 4, so
    // the pairs sort by the earlier entry, then by the later: {1,3}, {1,5}, {2,4}, {3,5}.
    const Case cases[] = {
        {"keys differ in case", {Entry("Software\\A", "V", 1), Entry("SOFTWARE\\a", "v", 2)}, {{1, 2}}},
        {"classes apart", {Entry("K", "V", 1), Entry("K", "V", 2, "User")}, {}},
        {"one policy twice", {Entry("K", "V", 1), Entry("K", "V", 1)}, {}},
        {"a removed policy", {Entry("K", "V", -1), Entry("K", "V", 2)}, {}},
        {"deletion after the value", {Entry("K", "V", 1), Entry("K", "**del.V", 2)}, {{1, 2}}},
        {"deletion in capitals", {Entry("K", "V", 1), Entry("K", "**DEL.V", 2)}, {{1, 2}}},
        {"deletion before the value", {Entry("K", "**del.V", 1), Entry("K", "V", 2)}, {}},
        {"dotted names", {Entry("K", "a.b", 1), Entry("K", "a.b", 2)}, {{1, 2}}},
        {"a dot is no deletion", {Entry("K", "b", 1), Entry("K", "a.b", 2)}, {}},
        {"a pair once per key and name",
         {Entry("K", "V", 1), Entry("K", "V", 2), Entry("K", "V", 2), Entry("L", "V", 1), Entry("L", "V", 2)},
         {{1, 2}, {4, 5}}},
        {"in the order of the earlier entry",
         {Entry("K", "V", 3), Entry("L", "W", 1), Entry("K", "V", 2), Entry("L", "W", 4), Entry("K", "V", 5)},
         {{1, 3}, {1, 5}, {2, 4}, {3, 5}}},
    };
    for (const Case& c : cases) {
        // ManagedKeyPaths is global, so each case starts it again from the blank slot 0; the
        // case's entries then begin at index 1, as the expected pairs assume.
        ManagedKeyPaths.assign(1, ManagedKey());
        ManagedKeyPaths.insert(ManagedKeyPaths.end(), c.entries.begin(), c.entries.end());
        // A new set for each case, so that rows taken in one case cannot hold back pairs in the
        // next. Within a case a repeated entry adds nothing: policy 2 listing K/V twice still
        // gives one pair with policy 1.
        QSet<DuplicateRowId> taken;
        std::vector<std::pair<size_t, size_t>> got;
        for (const DuplicatePair& p : FindDuplicatePairs(taken)) got.emplace_back(p.Earlier, p.Later);
        EXPECT_EQ(got, c.pairs) << c.name;
    }
    // Leaves the global list with its blank slot alone, so the tests that follow do not see the
    // last case's entries.
    ManagedKeyPaths.assign(1, ManagedKey());
}

TEST(ManagedKeyMethods, NameEachWayAPolicyManagesAValue) {
    const std::vector<std::pair<qint32, QString>> cases = {{3, "Policy On"},
                                                           {4, "Policy Off"},
                                                           {5, "CheckBox On"},
                                                           {6, "CheckBox Off"},
                                                           {7, "Text Entry"},
                                                           {8, "Numeric Entry"},
                                                           {9, "List Box Entry"},
                                                           {10, "Explicit List Box Entry"},
                                                           {11, "Clear List Box Entry"},
                                                           {12, "Unknown type"},
                                                           {13, "Selection 0"},
                                                           {16, "Selection 3"},
                                                           {0, "Unknown type"}};
    // From 13 up the number carries the index of a list selection, counted from 0: 13 gives
    // "Selection 0" and 16 gives "Selection 3" (16 - 13). 12 and 0 lie outside the known methods
    // and give "Unknown type".
    for (const auto& [which, text] : cases) EXPECT_EQ(ManagedKeyMethodText(which), text) << which;
}

class AuditsTest : public CommandsTest {
protected:
    ZMainScreen& Duplicates() { return WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kDuplicates))); }
    // Returns the first node in tree order whose text matches exactly, or 0 when there is none. A
    // name used twice in the tree yields the upper node, so the tests ask for names that are
    // unique in their template.
    static TreeNodeId NodeNamed(const ZMainScreen& w, const QString& text) {
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
            if ((*it)->text(0) == text) return w.TreeHost->IdOf(*it);
        return 0;
    }
    // Runs the command; the Keys Created window goes to `keys`, then, from
    // its timer, Duplicate Keys to `errors` (when it comes).
    static void Audit(const std::function<void()>& command, const std::function<void(ViewRegKeysFrm&)>& keys,
                      const std::function<void(AuditErrors&)>& errors = nullptr) {
        // Shared by the two handlers: the Duplicate Keys handler sets it, and the Keys Created
        // handler waits for it.
        bool errorsShown = false;
        // The answers are queued before the command runs, because the windows are modal and
        // command() returns only after they have closed. That also keeps the locals captured by
        // reference alive while the handlers use them.
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* k = qobject_cast<ViewRegKeysFrm*>(d);
                EXPECT_TRUE(k);
                if (!k) return 0;
                k->show();
                if (errors) {
                    // The wait runs the event loop, which lets the window's timer fire and open
                    // Duplicate Keys inside this handler. Hence `keys` runs after `errors` has
                    // finished and sees the list as the edits and deletions left it.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return errorsShown; }, 10000));
                }
                keys(*k);
                k->close();
                return 0;
            },
            "ViewRegKeysFrm");
        if (errors)
            testworld::Ui().AnswerModal(
                [&](QDialog* d) {
                    auto* e = qobject_cast<AuditErrors*>(d);
                    EXPECT_TRUE(e);
                    if (e) errors(*e);
                    // Set even when the cast failed; otherwise the waiting handler would sit out
                    // its full 10 seconds.
                    errorsShown = true;
                    return 0;
                },
                "AuditErrors");
        command();
        // Fails when a queued window did not come, so passing `errors` also asserts that the audit
        // found duplicates to show.
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
};

TEST_F(AuditsTest, TheAuditMenuOffersTheLevelsAboveTheNodeFromTheRoot) {
    ZMainScreen& w = Duplicates();
    // The visible level entries as "text=node key", in menu order, so one comparison covers
    // caption, target and order.
    const auto shown = [&] {
        QStringList out;
        for (QAction* a : w.AuditSubLevel)
            if (a->isVisible()) out << a->text() + "=" + a->data().toString();
        return out;
    };
    w.tree_NodeClick(w.TreeHost->FindNode("M"));
    EXPECT_EQ(shown(), QStringList());
    const TreeNodeId deeper = NodeNamed(w, "Deeper");
    ASSERT_NE(deeper, 0);
    w.tree_NodeClick(deeper);
    // The non-category ancestors of the category: the group and the file.
    QStringList levels;
    // Walks up from the parent of Deeper and stops before the node that has no parent, the class
    // root. Apps is skipped because the second character of a category's key is 'C'. Prepending
    // puts the outermost level first, which leaves the file last.
    for (TreeNodeId n = w.TreeHost->Parent(deeper); n && w.TreeHost->Parent(n); n = w.TreeHost->Parent(n))
        if (w.TreeHost->NodeKey(n)[1] != 'C')
            levels.prepend("Audit " + w.TreeHost->NodeText(n) + "=" + w.TreeHost->NodeKey(n));
    // Must hold before the trigger below: with no levels, size() - 1 would be -1 and turn into a
    // huge index.
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_EQ(shown(), levels);
    // The file level audits the whole file: every policy of it, no other.
    QStringList policies;
    Audit([&] { w.AuditSubLevel[size_t(levels.size() - 1)]->trigger(); },
          [&](ViewRegKeysFrm& k) {
              for (int r = 0; r < k.ListView1->topLevelItemCount(); ++r)
                  policies << k.ListView1->topLevelItem(r)->text(1);
          },
          [](AuditErrors& e) { e.close(); });
    // A policy has a row for each way it manages a value, so its name can come up several times.
    // Sorting makes the comparison independent of the list's order. "User shared" is missing from
    // the expected names because it lies in the User branch.
    policies.removeDuplicates();
    policies.sort();
    EXPECT_EQ(policies, QStringList({"Alone", "Dotted one", "Dotted two", "First", "Second"}));
}

TEST_F(AuditsTest, AuditAllListsTheKeysAndTheDuplicatesWhichDeleteRemoves) {
    ZMainScreen& w = Duplicates();
    const qint32 adm = FileRow("C:\\Templates\\a.adm");
    // Cleared so that the check for Changed further down can be met only by what happens during
    // the audit.
    TemplateFiles[size_t(adm)].Changed = false;
    QStringList keyRows, keyRowsAfter, pairs, pairsAfter, panes;
    Audit([&] { w.Showaudit->trigger(); },
          [&](ViewRegKeysFrm& k) {
              EXPECT_EQ(k.windowTitle(), "Keys Created");
              EXPECT_EQ(k.ListView1->headerItem()->text(1), "Policy Description");
              EXPECT_FALSE(k.FindNext->isVisibleTo(&k));
              EXPECT_FALSE(k.ViewEnabledCheck->isEnabled());  // no policy set is shown
              // Taken after both deletions, since Audit calls this handler once the Duplicate Keys
              // handler is done.
              keyRowsAfter = Rows(k.ListView1);
          },
          [&](AuditErrors& e) {
              EXPECT_EQ(e.windowTitle(), "Duplicate Keys");
              pairs = Rows(e.ListView1);
              panes << e.PolicyName[0]->text() << e.PolicyName[1]->text();
              panes << Branch(e.TreeView1[0]).join('/');
              // Second goes: the other pair is left.
              e.Delete[1]->click();
              pairsAfter = Rows(e.ListView1);
              // The last pair: both messages, then the window closes.
              testworld::Ui().AnswerMsgBox(vbOK, "There is no key that is managed by multiple Policies");
              // Message box answers have to be queued before the click, which raises both boxes
              // before it returns.
              testworld::Ui().AnswerMsgBox(vbOK, "All duplicates have been removed");
              e.Delete[0]->click();
              EXPECT_FALSE(e.isVisible());
          });
    EXPECT_EQ(pairs, QStringList({"Machine|Software\\Apps|Shared|First|Second",
                                  "Machine|Software\\Apps|a.b|Dotted one|Dotted two"}));
    EXPECT_EQ(panes.mid(0, 2), QStringList({"First", "Second"}));
    // Only the two ends of the branch are checked; between them stand the nodes that lead from the
    // class to the file's category.
    EXPECT_TRUE(panes[2].startsWith("Machine/")) << panes[2].toStdString();
    EXPECT_TRUE(panes[2].endsWith("/Apps")) << panes[2].toStdString();
    EXPECT_EQ(pairsAfter, QStringList({"Machine|Software\\Apps|a.b|Dotted one|Dotted two"}));
    // The cut policies left the template and the Keys Created list.
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    // Index 0 is the Machine class. Of the two policies directly in Apps, Second has been unlinked
    // and First is left.
    EXPECT_EQ(ChainTexts(GetNodeCategoryIndex(w.TreeHost->NodeKey(NodeNamed(w, "Apps"))), 0), QStringList({"First"}));
    QStringList described;
    for (const QString& row : keyRowsAfter) described << row.section('|', 1, 1);
    EXPECT_FALSE(described.contains("Second"));
    EXPECT_FALSE(described.contains("Dotted one"));
    EXPECT_TRUE(described.contains("Dotted two"));
    // "User shared" sets the same key and value name as First, but under the other class, so it
    // was in no pair and its row survives the deletions.
    EXPECT_TRUE(keyRowsAfter.filter("|User shared|User|Software\\Apps|Shared|").size() > 0)
        << keyRowsAfter.join('\n').toStdString();
}

TEST_F(AuditsTest, EditingAPolicyOfAPairUpdatesBothWindows) {
    ZMainScreen& w = Duplicates();
    const qint32 adm = FileRow("C:\\Templates\\a.adm");
    QStringList pairs, keyNames;
    Audit([&] { w.Showaudit->trigger(); },
          [&](ViewRegKeysFrm& k) {
              for (int r = 0; r < k.ListView1->topLevelItemCount(); ++r)
                  keyNames << k.ListView1->topLevelItem(r)->text(1);
          },
          [&](AuditErrors& e) {
              // Cleared just before the edit, so the later check shows that saving in the edit
              // window marked the file as changed.
              TemplateFiles[size_t(adm)].Changed = false;
              testworld::Ui().AnswerModal(
                  [&](QDialog* d) {
                      auto* edit = qobject_cast<ZFullEdit*>(d);
                      edit->HeadTitle->setText("First renamed");
                      edit->SaveIt->click();
                      return int(edit->result());
                  },
                  "ZFullEdit");
              e.Edit[0]->click();
              pairs = Rows(e.ListView1);
              // The pane still shows the policy that was edited, although the rebuilt row now
              // names it second.
              EXPECT_EQ(e.PolicyName[0]->text(), "First renamed");
              e.close();
          });
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    // First's entries are computed again after Second's: Second comes first.
    EXPECT_EQ(pairs.first(), "Machine|SOFTWARE\\apps|shared|Second|First renamed");
    EXPECT_TRUE(keyNames.contains("First renamed"));
    EXPECT_FALSE(keyNames.contains("First"));
}

TEST_F(AuditsTest, EveryColumnHeaderSortsByItsOwnColumn) {
    ZMainScreen& w = Duplicates();
    QStringList keyFaults, pairFaults;
    Audit([&] { w.Showaudit->trigger(); }, [&](ViewRegKeysFrm& k) { keyFaults = HeaderSortFaults(k.ListView1); },
          [&](AuditErrors& e) {
              // Audit shows the Keys Created window itself but not this one, so it is shown here
              // before its headers are clicked.
              e.show();
              pairFaults = HeaderSortFaults(e.ListView1);
              e.close();
          });
    EXPECT_EQ(keyFaults, QStringList());
    EXPECT_EQ(pairFaults, QStringList());
}

TEST_F(AuditsTest, MaximisedDuplicateKeysKeepsItsHintBetweenTheRowsAndThePanes) {
    ZMainScreen& w = Duplicates();
    // Copied out of the handler for the checks after the audit. A default QRect is invalid, so the
    // ASSERT on `list` catches a handler that did not get as far as reading them.
    QRect list, hint, pane;
    Audit([&] { w.Showaudit->trigger(); }, [](ViewRegKeysFrm&) {},
          [&](AuditErrors& e) {
              e.showMaximized();
              // Maximising takes effect through events; without this wait the geometry could still
              // be that of the unmaximised window.
              EXPECT_TRUE(QTest::qWaitForWindowExposed(&e));
              list = e.ListView1->geometry();
              hint = e.Label2->geometry();
              pane = e.Frame2[0]->geometry();
              e.close();
          });
    ASSERT_TRUE(list.isValid());
    // 2700 / 15 is 180, so the maximised list must be more than 180 pixels high.
    EXPECT_GT(list.height(), 2700 / 15);  // the list took its growth
    EXPECT_GE(hint.top(), list.bottom()) << hint.top() << " " << list.bottom();
    EXPECT_LE(hint.bottom(), pane.top());
}

TEST_F(AuditsTest, ViewRegKeysShowsTheSelectedPolicysKeysAndARowClickItsBranch) {
    ZMainScreen& w = Duplicates();
    w.tree_NodeClick(NodeNamed(w, "Apps"));
    ClickRow(w, 2);  // Second
    QStringList rows;
    QString caption, name;
    QStringList branch;
    // No handler for Duplicate Keys is passed, so Audit neither waits for that window nor queues
    // an answer to it.
    Audit([&] { w.ViewRegKeys->trigger(); },
          [&](ViewRegKeysFrm& k) {
              caption = k.windowTitle();
              rows = Rows(k.ListView1);
              name = k.PolicyName->text();
              branch = Branch(k.TreeView1);
          });
    EXPECT_EQ(caption, "Keys Created - Second");
    ASSERT_FALSE(rows.isEmpty());
    // An audit of one policy has no policy column: the class follows the file directly, whereas
    // the wider audits have the policy in column 1. Key and value name appear as Second spells
    // them, not as First does.
    EXPECT_EQ(rows.first(), "a.adm|Machine|SOFTWARE\\apps|shared|Numeric|1|Policy On");
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(branch.last(), "Apps");
    EXPECT_EQ(branch.first(), "Machine");
}

TEST_F(AuditsTest, ARefusedCutKeepsItsPairAndSaysWhy) {
    // An .adm policy that sets the value of base's policy; base archived.
    ZMainScreen& w = WithCatalogueAndAdm(
        ToCodePage(QString::fromLatin1("CLASS MACHINE\r\nCATEGORY Mine\r\n  KEYNAME \"Software\\Policies\\Base\"\r\n"
                                       "  POLICY Mirror\r\n    VALUENAME On\r\n  END POLICY\r\nEND CATEGORY\r\n")));
    const qint32 base = FileRow("base");
    // Makes base count as archived, which is what has the deletion below refused.
    TemplateFiles[size_t(base)].Source = 0;
    QStringList before, after;
    qint32 chainHead = 0;
    Audit([&] { w.Showaudit->trigger(); }, [](ViewRegKeysFrm&) {},
          [&](AuditErrors& e) {
              before = Rows(e.ListView1);
              // ASSERT_EQ leaves just this handler, not the test; `after` then stays empty and the
              // comparison at the end fails as well.
              ASSERT_EQ(e.PolicyName[0]->text(), "Base policy");
              const qint32 category = GetNodeCategoryIndex(w.TreeHost->NodeKey(e.RefSourceNode[0]));
              // The first policy of the category's Machine chain, remembered so that the refused
              // deletion can be shown to have left the chain's head in place.
              chainHead = Categories[size_t(category)].FirstPolicy[0];
              testworld::Ui().AnswerMsgBox(vbOK, "archived ADMX file and so cannot be modified");
              e.Delete[0]->click();
              // Nothing was rebuilt: no other message came (the scripted
              // boxes fail on one).
              after = Rows(e.ListView1);
              EXPECT_EQ(Categories[size_t(category)].FirstPolicy[0], chainHead);
              e.close();
          });
    // Base policy is the earlier entry of the pair, so Delete[0] aims at the archived file and not
    // at the .adm policy.
    EXPECT_EQ(before, QStringList({"Machine|Software\\Policies\\Base|On|Base policy|Mirror"}));
    EXPECT_EQ(after, before);
}

TEST_F(AuditsTest, ViewEnabledIsKeptForPolicySetTemplatesAndF3FollowsTheSearch) {
    ZMainScreen& w = Duplicates();
    const QString key = GetProgramRegRoot() + "\\ViewRegKeysFrm";
    // Marks the templates as those of a policy set, the state in which the View Enabled choice
    // applies; the audit without one finds the box disabled.
    w.LoadedFromGPO = true;
    // Stored before the window opens, because the window reads its box from this value.
    SetRegString(HKEY_CURRENT_USER, key, "View Enabled", "1", MayExist);
    int all = 0;
    // Deeper holds the dotted pair, so Duplicate Keys comes in this audit too and its handler has
    // to close it.
    w.tree_NodeClick(NodeNamed(w, "Deeper"));
    Audit([&] { w.AuditThisNode->trigger(); },
          [&](ViewRegKeysFrm& k) {
              // The timer has read the value: no value of these templates is set.
              EXPECT_TRUE(QTest::qWaitFor([&] { return !k.Timer1->isActive(); }, 10000));
              EXPECT_TRUE(k.ViewEnabledCheck->isChecked());
              EXPECT_EQ(k.ListView1->topLevelItemCount(), 0);
              EXPECT_TRUE(k.PolicyName->text().isEmpty());
              // Unticking fills the list with the entries the filter had hidden and stores the
              // choice, which the last check reads back as "0".
              k.ViewEnabledCheck->click();
              all = k.ListView1->topLevelItemCount();
              // F3 closes the window only after a search match.
              QTest::keyClick(k.ListView1, Qt::Key_F3);
              EXPECT_TRUE(k.isVisible());
              SearchFound = true;
              QTest::keyClick(k.ListView1, Qt::Key_F3);
              EXPECT_FALSE(k.isVisible());
              // SearchFound is global; reset so that F3 in a later test does not start from a
              // match.
              SearchFound = false;
          },
          [](AuditErrors& e) { e.close(); });
    EXPECT_GT(all, 0);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, "View Enabled", MayExist, IgnoreAccessDenied, true), "0");
}

}  // namespace

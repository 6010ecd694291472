// The template editor's policy sets: the directory's objects taken or
// skipped, the Show Base/Alternate Policies menus by domain and name, a set
// loaded with its settings and unloaded again, its Registry.pol entries,
// and its orphan settings turned into Orphan.adm.
#include "../readers/PolBuilder.h"
#include "PermissionsApply.h"
#include "WindowCut.h"
#include "WindowsShapedStore.h"
#include "ZMainScreenTestSupport.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/PolicyInfo.h"
#include "acquisition/ReaderHooks.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoadError.h"
#include "editor/LoadMessages.h"
#include "editor/LoadingADMData.h"
#include "editor/PolicySets.h"
#include "editor/ShowADMErrors.h"
#include "platform/Pause.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TreeImages.h"
#include "writers/SaveADMFile.h"

#include <QDir>

using namespace editortest;

namespace {

// Extension GUIDs for the directory objects' lists. In the table below the administrative template
// one raises the registry mark of its side even in lower case, while the security one leaves both
// marks at 0.
const QString kAdminTemplates = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
const QString kSecurityPolicySetsTest = QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}");

// Base of all the policy set tests. It prepares the global GPO model, the main window and a
// current domain, and offers helpers that add sets and read the menus. The model lives in globals,
// so each test resets the arrays it uses, with an unused entry at index 0.
class PolicySetsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The extension table is global, so it is filled just when AdminTemplateExt is still 0.
        // This has to come before CreateGpoModelArrays, which takes the highest extension index
        // from the size of ExtDescriptor.
        if (AdminTemplateExt == 0) AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        // Keeps ADMX templates out of these tests, which work with .adm files; LiveStatesTest
        // turns them on again after this SetUp has run.
        IgnoreADMX = true;
        Window().Load();
        CurrentDomain = DomainEntry{};
        CurrentDomain.Domain = "CORP";
        CurrentDomain.RootDirectory = "\\\\dc1\\SYSVOL\\corp.test\\Policies\\";
    }
    void TearDown() override {
        // The main window goes before the base class takes its environment down. Deleting is
        // harmless when a test has already closed the window, since the pointer is then null.
        delete TheZMainScreen.data();
        EditorTest::TearDown();
    }
    // A policy set of data set 0, its registry settings marked present.
    static qint32 AddSet(const QString& name, const QString& domain, bool active = true,
                         const QString& root = QStringLiteral("C:\\Snap")) {
        // Appends one set and moves the boundaries of both data sets. After three calls FirstGPO
        // is {0, 3} and NumGPO is {3, 0}: data set 0 holds entries 1 to 3 and data set 1 is empty.
        // The result is the index in GPOs, which the menus and tree keys also use.
        const qint32 g = AddGpoEntry();
        GPOs[size_t(g)].name = name;
        GPOs[size_t(g)].Domain = domain;
        GPOs[size_t(g)].GUID = TestGpoGuid(g);
        GPOs[size_t(g)].RootDirectory = root;
        // A count of 1 is enough for a set to pass as having registry settings. No row in Settings
        // stands behind it, so a test that loads such a set must supply rows or make the range
        // empty.
        if (active) GPOs[size_t(g)].ExtSettings[0][size_t(AdminTemplateExt)].Count = 1;
        FirstGPO = {0, g};
        NumGPO = {g, 0};
        return g;
    }
    // Describes the visible entries from index `from` on as "text#tag", with "*" added when
    // checked. Hidden entries are left out, so a leftover menu item that is merely invisible does
    // not show up here.
    static QStringList Entries(const std::vector<QAction*>& list, size_t from) {
        QStringList out;
        for (size_t i = from; i < list.size(); ++i)
            if (list[i]->isVisible())
                out << list[i]->text() + "#" + list[i]->data().toString() + (list[i]->isChecked() ? "*" : "");
        return out;
    }
};

TEST_F(PolicySetsTest, DirectoryObjectsAreTakenMarkedOrSkipped) {
    GPOs.assign(1, GPOEntry());
    struct Case {
        const char* what;
        PolicySetObject object;
        PolicySetAppend result;
        // Expected counts for the administrative template extension: userMark is compared with
        // ExtSettings[1] and machineMark with ExtSettings[0].
        int userMark, machineMark;
        QString guid, error;  // when given: the GUID taken and the load-error row
    } cases[] = {
        {"lower-case GUID in the user list",
         {"\\\\corp.test\\sysvol\\corp.test\\Policies\\" + TestGpoGuid(7), "Seven",
          "[" + kAdminTemplates.toLower() + "{D02B1F73-3407-48AE-BA88-E8213C6761F1}]", "", true, true, ""},
         PolicySetAppend::Added,
         1,
         0,
         "",
         ""},
        {"security only",
         {"\\\\x\\Policies\\" + TestGpoGuid(8), "Eight", "",
          "[" + kSecurityPolicySetsTest + "{803E14A0-B4FB-11D0-A0D0-00A0C90F574B}]", true, true, ""},
         PolicySetAppend::Added,
         0,
         0,
         "",
         ""},
        {"path ending in ..",
         {"\\\\x\\Policies\\" + TestGpoGuid(9) + "\\..", "Nine", "", "", true, true, ""},
         PolicySetAppend::NotAPolicySet,
         0,
         0,
         "",
         ""},
        {"no path at all", {"", "No path", "", "", false, true, ""}, PolicySetAppend::Unreadable, 0, 0, "", ""},
        {"no display name",
         {"\\\\x\\Policies\\" + TestGpoGuid(10), "", "", "", true, false, ""},
         PolicySetAppend::Unreadable,
         0,
         0,
         "",
         ""},
        // The object's own name is the GPO's identity, whatever its path says.
        {"path ending in .., named by its object",
         {"\\\\x\\Policies\\" + TestGpoGuid(9) + "\\..", "Nine", "", "", true, true,
          "CN=" + TestGpoGuid(9) + ",CN=Policies,CN=System,DC=corp,DC=test"},
         PolicySetAppend::Added,
         0,
         0,
         TestGpoGuid(9),
         "The file system path \"\\\\x\\Policies\\" + TestGpoGuid(9) + "\\..\" does not end in a GPO GUID; the GUID " +
             TestGpoGuid(9) + " of the object's name is used"},
        {"not a path, named by its object",
         {"nowhere", "Nowhere", "", "", true, true, "CN=" + TestGpoGuid(14) + ",CN=Policies,CN=System,DC=corp,DC=test"},
         PolicySetAppend::Added,
         0,
         0,
         TestGpoGuid(14),
         "The file system path \"nowhere\" does not end in a GPO GUID; the GUID " + TestGpoGuid(14) +
             " of the object's name is used"},
        {"no path, named by its object",
         {"", "No path", "", "", false, true, "CN=" + TestGpoGuid(11) + ",CN=Policies,CN=System,DC=corp,DC=test"},
         PolicySetAppend::Added,
         0,
         0,
         TestGpoGuid(11),
         "The object has no readable file system path; the GUID " + TestGpoGuid(11) + " of the object's name is used"},
        {"another GPO's folder",
         {"\\\\x\\Policies\\" + TestGpoGuid(12), "Thirteen", "", "", true, true,
          "CN=" + TestGpoGuid(13) + ",CN=Policies,CN=System,DC=corp,DC=test"},
         PolicySetAppend::Added,
         0,
         0,
         TestGpoGuid(13),
         "The file system path \"\\\\x\\Policies\\" + TestGpoGuid(12) + "\" ends in " + TestGpoGuid(12) +
             ", not in the GUID " + TestGpoGuid(13) + " of the object's name: the GPO is " + TestGpoGuid(13) +
             ", and the folder of " + TestGpoGuid(12) + " is not read for it"},
        {"its own folder",
         {"\\\\x\\Policies\\" + TestGpoGuid(15), "Fifteen", "", "", true, true,
          "CN=" + TestGpoGuid(15) + ",CN=Policies,CN=System,DC=corp,DC=test"},
         PolicySetAppend::Added,
         0,
         0,
         TestGpoGuid(15),
         ""},
    };
    for (const Case& c : cases) {
        const size_t before = GPOs.size();
        QString error;
        EXPECT_EQ(AppendPolicySet(c.object, &error), c.result) << c.what;
        // A rejected object must leave GPOs at its old length. The remaining checks read
        // GPOs.back(), which would still be the set of an earlier case, so the loop goes on to the
        // next one here.
        if (c.result != PolicySetAppend::Added) {
            EXPECT_EQ(GPOs.size(), before) << c.what;
            continue;
        }
        const GPOEntry& g = GPOs.back();
        EXPECT_EQ(g.Domain, "CORP") << c.what;
        // The domain's SYSVOL root, whatever server the object's path names.
        EXPECT_EQ(g.RootDirectory, CurrentDomain.RootDirectory) << c.what;
        EXPECT_EQ(g.name, c.object.DisplayName) << c.what;
        EXPECT_TRUE(IsGuidForm(g.GUID)) << c.what;
        // An empty guid in the table means that just the form of the GUID is checked. The error
        // text is compared for every added object, so an empty one there states that no load error
        // may be reported.
        if (!c.guid.isEmpty()) {
            EXPECT_EQ(g.GUID, c.guid) << c.what;
        }
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(g.ExtSettings[1][size_t(AdminTemplateExt)].Count, c.userMark) << c.what;
        EXPECT_EQ(g.ExtSettings[0][size_t(AdminTemplateExt)].Count, c.machineMark) << c.what;
        // The weight adds both sides: the first case has 1 for User and 0 for Machine and must
        // give 1, a set with security settings alone gives 0.
        EXPECT_EQ(RegistryWeight(qint32(GPOs.size() - 1)), c.userMark + c.machineMark) << c.what;
    }
}

TEST_F(PolicySetsTest, TheListsGroupDomainsAndSortByNameKeepingEqualNamesInOrder) {
    GPOs.assign(1, GPOEntry());
    SizeExtTables();
    AddSet("beta", "CORP");
    AddSet("Alpha", "CORP");
    AddSet("alpha", "corp");  // the same domain in other letters
    AddSet("quiet", "CORP", false);
    const qint32 odd = AddSet("odd", "CORP");
    // A GUID without braces keeps this set out of both lists below, even though it has registry
    // settings and the filter is off in the second.
    GPOs[size_t(odd)].GUID = "no-brace";
    auto names = [](const PolicySetMenuList& l) {
        QStringList out;
        for (const auto& e : l.Entries) out << GPOs[size_t(e.PolicySet)].name + "/" + QString::number(e.Group);
        return out;
    };
    // "Alpha" and "alpha" count as equal names, so they keep the order in which they were added,
    // and "CORP" and "corp" share group 1. Turning the filter off adds "quiet", the set without
    // registry settings.
    EXPECT_EQ(names(BuildPolicySetMenuList(0, true)), QStringList({"Alpha/1", "alpha/1", "beta/1"}));
    EXPECT_EQ(names(BuildPolicySetMenuList(0, false)), QStringList({"Alpha/1", "alpha/1", "beta/1", "quiet/1"}));
    EXPECT_TRUE(BuildPolicySetMenuList(1, false).Entries.empty());

    GPOs.assign(1, GPOEntry());
    // Five domains exceed the four groups. D1 to D3 get their own, while D4 and D5 share group 4,
    // "Other". The second D1 set is added last but still lands beside the first in group 1.
    for (const char* d : {"D1", "D2", "D3", "D4", "D5", "D1"}) AddSet(QString("in ") + d, d);
    const PolicySetMenuList five = BuildPolicySetMenuList(0, true);
    EXPECT_EQ(five.Groups, QStringList({"D1", "D2", "D3", "Other"}));
    EXPECT_EQ(names(five), QStringList({"in D1/1", "in D1/1", "in D2/2", "in D3/3", "in D4/4", "in D5/4"}));
}

TEST_F(PolicySetsTest, TheMenusAreFlatForOneDomainNestedForMoreAndRebuiltCleanly) {
    ZMainScreen& w = Window();
    GPOs.assign(1, GPOEntry());
    SizeExtTables();
    AddSet("beta", "CORP");
    AddSet("Alpha", "CORP");
    AddSet("quiet", "CORP", false);
    w.LoadmenuKeys();
    // The number after "#" is the entry's tag, the set's index in GPOs, not its place in the menu:
    // Alpha was added second and is listed first. Entry 0 of loadbase is skipped because the sets
    // start at index 1.
    EXPECT_EQ(Entries(w.loadbase, 1), QStringList({"Alpha#2", "beta#1"}));
    EXPECT_TRUE(w.loadA->isEnabled());
    EXPECT_FALSE(w.loadb->isEnabled()) << "data set 1 is empty";
    // The filter off lists the set without registry settings; on again hides it.
    w.ShowActiveTemp->trigger();
    EXPECT_FALSE(w.ShowActiveTemp->isChecked());
    EXPECT_EQ(Entries(w.loadbase, 1), QStringList({"Alpha#2", "beta#1", "quiet#3"}));
    w.ShowActiveTemp->trigger();
    EXPECT_EQ(Entries(w.loadbase, 1), QStringList({"Alpha#2", "beta#1"}));
    EXPECT_EQ(w.loadbase.size(), 3u) << "the entries of the earlier build are gone";

    AddSet("second", "RESEARCH");
    AddSet("another", "RESEARCH");
    // Building twice in a row shows that a rebuild replaces the nested entries. If it merely added
    // to them, the lists of aa[1] and aa[2] below would hold every set twice.
    for (int twice = 0; twice < 2; ++twice) w.LoadmenuKeys();
    EXPECT_FALSE(w.loadbase[1]->isVisible());
    EXPECT_TRUE(w.DomBase[1]->menuAction()->isVisible());
    EXPECT_EQ(w.DomBase[1]->title(), "CORP");
    EXPECT_EQ(w.DomBase[2]->title(), "RESEARCH");
    EXPECT_FALSE(w.DomBase[3]->menuAction()->isVisible());
    EXPECT_EQ(Entries(w.aa[1], 0), QStringList({"Alpha#2", "beta#1"}));
    // The new sets have indexes 4 and 5. Sorting by name puts "another", index 5, before "second",
    // index 4.
    EXPECT_EQ(Entries(w.aa[2], 0), QStringList({"another#5", "second#4"}));
    // BaseListUBound returns the highest index, so two entries give 1. Its list argument counts
    // from 0 while aa counts from 1: list 1 here is aa[2].
    EXPECT_EQ(w.BaseListUBound(1), 1) << "aa2 as the task wizard sees it";
    EXPECT_EQ(w.BaseListCaption(1, 0), "another");

    // Back to one domain: the groups go, the flat list comes back whole.
    GPOs.resize(4);
    // The array now holds the unused entry and the three CORP sets. NumGPO still says 5 from the
    // last AddSet and has to come down with it, or the menu build would read past the end of GPOs.
    NumGPO = {3, 0};
    w.LoadmenuKeys();
    EXPECT_TRUE(w.loadbase[1]->isVisible());
    EXPECT_FALSE(w.DomBase[1]->menuAction()->isVisible());
    EXPECT_TRUE(w.aa[1][0]->data().toString().isEmpty()) << "a fixed entry this build leaves unused keeps no Tag";
}

// A policy set from model data: its template in C:\Snap\{GUID}\ADM, its
// settings in the GPO model, one of them described by no template.
class PolicySetLoadTest : public PolicySetsTest {
protected:
    // The order matters: the tables are sized before AddSet touches ExtSettings, and `set` must be
    // known before AddRow, which writes it into each row. The menus are built last, so loadbase[1]
    // is this set in the tests that follow.
    void SetUp() override {
        PolicySetsTest::SetUp();
        GPOs.assign(1, GPOEntry());
        SizeExtTables();
        // The unused entry at index 0 makes Plain row 1, the number that the load test and the
        // view test expect as its Settings index.
        Settings.assign(1, SettingEntry());
        set = AddSet("Workstations", "CORP");
        Place("C:\\Snap\\" + TestGpoGuid(set) + "\\ADM\\states.adm",
              FixtureBytes("../templatemodel/fixtures/states.adm"));
        // states.adm describes the first value; the other two fall under a key it does not cover
        // and become the orphans. One of them is a deletion, so both kinds pass through the orphan
        // handling.
        AddRow(0, "Software\\Policies\\Fix", "Plain", "REG_DWORD", "1");
        AddRow(0, "Software\\Policies\\Other", "Odd", "Dword", "5");
        AddRow(0, "Software\\Policies\\Other", "**del.Gone", "Delete", "");
        Window().LoadmenuKeys();
    }
    void AddRow(short side, const QString& key, const QString& name, const QString& type, const QString& value) {
        SettingEntry s;
        s.GPOSource = set;
        s.KeyPath = key;
        s.Name = name;
        s.Type = type;
        s.Value = value;
        s.UserMach = side;
        s.ExtInt = AdminTemplateExt;
        Settings.push_back(s);
        ExtRange& r = GPOs[size_t(set)].ExtSettings[size_t(side)][size_t(AdminTemplateExt)];
        // First is the index before the range, so a side's rows are First + 1 to First + Count.
        // With four Machine rows in place, the first User row gets index 5, First 4 and Count 1.
        // Count runs from First to the end of Settings, so all rows of one side must be added in
        // one go.
        if (r.Count == 0) r.First = qint32(Settings.size()) - 2;
        r.Count = qint32(Settings.size()) - 1 - r.First;
    }
    // The load runs in its status window; the orphan window answers with
    // `add` ("Add to ADM File") or "Leave As Is".
    void ExpectLoad(bool add, bool orphans = true) {
        // Answers are prepared before the menu entry is triggered, because the windows open and
        // close inside that call. With `orphans` false no answer is set up for the orphan window.
        AnswerSetLoad();
        if (!orphans) return;
        testworld::Ui().AnswerModal(
            [this, add](QDialog* d) {
                auto* orphans = qobject_cast<ShowADMErrors*>(d);
                EXPECT_NE(orphans, nullptr);
                if (!orphans) return 0;
                // The rows are copied before the click, which closes the window. They go into a
                // member because the lambda runs later, inside the load.
                orphanRows = Rows(orphans->ListView1);
                (add ? orphans->EditCmd : orphans->CloseIt)->click();
                return 1;
            },
            "ShowADMErrors");
    }
    qint32 set = 0;
    QStringList orphanRows;
};

TEST_F(PolicySetLoadTest, ASetLoadsWithItsStatesListsItsOrphansAndUnloads) {
    ZMainScreen& w = Window();
    ExpectLoad(false);
    w.loadbase[1]->trigger();
    EXPECT_TRUE(w.loadbase[1]->isChecked());
    EXPECT_TRUE(w.LoadedFromGPO);
    EXPECT_EQ(EditorGPOIndex, 0);
    // Node keys end in the set's index. Both the Machine and the User branch are expected,
    // although all rows of this set are on the Machine side.
    const QString s = QString::number(set);
    for (const QString& key : {"MP-P" + s, "UP-P" + s, "MA-P" + s, "UA-P" + s})
        EXPECT_NE(w.TreeHost->FindNode(key), 0) << key.toStdString();
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->FindNode("MP-P" + s)), "Workstations");
    // Settings from the model, rows by their Settings index; Plain matched.
    ASSERT_EQ(ActiveSettings.size(), 4u);
    EXPECT_EQ(ActiveSettings[1].SettingRow, 1);
    EXPECT_TRUE(ActiveSettings[1].Matched);
    // Each row reads side, key, name, type and value. The deletion keeps its "**del." name and has
    // an empty value, hence the trailing bar.
    EXPECT_EQ(orphanRows, QStringList({"Machine|Software\\Policies\\Other|Odd|Dword|5",
                                       "Machine|Software\\Policies\\Other|**del.Gone|Delete|"}));
    // Choosing the entry again takes the branches away, and only them.
    w.loadbase[1]->trigger();
    EXPECT_EQ(w.TreeHost->FindNode("MP-P" + s), 0);
    EXPECT_EQ(w.TreeHost->FindNode("UP-P" + s), 0);
    EXPECT_FALSE(w.loadbase[1]->isChecked());
    EXPECT_NE(w.TreeHost->FindNode("M"), 0);
}

TEST_F(PolicySetLoadTest, AStaleMarkNeitherLoadsTwiceNorUnloadsAChangedSet) {
    ZMainScreen& w = Window();
    ExpectLoad(false);
    w.loadbase[1]->trigger();
    const QString s = QString::number(set);
    // A rebuild of the menus keeps the mark the tree gives.
    w.LoadmenuKeys();
    EXPECT_TRUE(w.loadbase[1]->isChecked());
    // A mark lost somehow: choosing the entry unloads, never loads a second copy.
    w.loadbase[1]->setChecked(false);
    // The template is found by its path so that its Changed flag can be set. That flag makes the
    // unload stop with the message below.
    const qint32 file = FileRow("C:\\Snap\\" + TestGpoGuid(set) + "\\ADM\\states.adm");
    ASSERT_GT(file, 0);
    TemplateFiles[size_t(file)].Changed = true;
    testworld::Ui().AnswerMsgBox(vbOK, "Changes are outstanding for at least one ADM file in this Policy");
    w.loadbase[1]->trigger();
    EXPECT_NE(w.TreeHost->FindNode("MP-P" + s), 0);
    // The refused unload must put the mark back to match the tree, where the branch still stands.
    // The single line counted next proves that the click did not load a second copy either.
    EXPECT_TRUE(w.loadbase[1]->isChecked());
    QStringList keys = Tree(w).filter("MP-P" + s);
    EXPECT_EQ(keys.size(), 1) << keys.join("\n").toStdString();
}

TEST_F(PolicySetLoadTest, UnloadThisPolicyRunsOnlyTheEntriesOfThatSet) {
    ZMainScreen& w = Window();
    // Sets 1 and 12 and 120 of one domain: only 12's entry may run.
    while (GPOs.size() < 121) AddSet("filler " + QString::number(GPOs.size()), "CORP", false);
    // The loop above fills GPOs up to index 120. Tags 1, 12 and 120 begin alike, so a comparison
    // that looks at just the start of a tag would pick the wrong entry. The counts let sets 12 and
    // 120 through the menu's filter.
    GPOs[12].ExtSettings[0][size_t(AdminTemplateExt)].Count = 1;
    GPOs[120].ExtSettings[0][size_t(AdminTemplateExt)].Count = 1;
    GPOs[12].name = "Twelve";
    GPOs[120].name = "Hundred and twenty";
    w.LoadmenuKeys();
    // The menu is sorted by name, so the place of the entry says nothing about its index. It is
    // looked up by its whole tag.
    QAction* twelve = nullptr;
    for (QAction* a : w.loadbase)
        if (a && a->data().toString() == "12") twelve = a;
    ASSERT_NE(twelve, nullptr);
    // Twelve's marks stand for no rows of the model: it has no orphans.
    GPOs[12].ExtSettings[0][size_t(AdminTemplateExt)].First = qint32(Settings.size()) - 1;
    Place("C:\\Snap\\" + TestGpoGuid(12) + "\\ADM\\states.adm", FixtureBytes("../templatemodel/fixtures/states.adm"));
    ExpectLoad(false, false);
    twelve->trigger();
    ASSERT_NE(w.TreeHost->FindNode("MP-P12"), 0);
    // The selected node is in the User branch, yet the command must take the Machine branch of the
    // same set away too.
    w.tree_NodeClick(w.TreeHost->FindNode("UP-P12"));
    w.FloatUnloadThisPolicy->trigger();
    EXPECT_EQ(w.TreeHost->FindNode("MP-P12"), 0);
    EXPECT_FALSE(twelve->isChecked());
    for (QAction* a : w.loadbase)
        if (a && a != twelve) {
            EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
        }
}

TEST_F(PolicySetLoadTest, AddToADMFileBuildsTheNextFreeOrphanFileOwningItsPolicies) {
    ZMainScreen& w = Window();
    const QString folder = "C:\\Snap\\" + TestGpoGuid(set) + "\\adm\\";
    // The two names tried first are already in use, which leaves Orphan2.adm. The placed content
    // also serves later to show that the load did not overwrite them.
    Place(folder + "Orphan.adm", "; taken");
    Place(folder + "Orphan1.adm", "; taken");
    ExpectLoad(true);
    w.loadbase[1]->trigger();
    const qint32 file = FileRow(folder + "Orphan2.adm");
    ASSERT_GT(file, 0) << "Orphan.adm and Orphan1.adm are taken";
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    // The new template exists in memory alone, so it has to be marked as changed; otherwise
    // nothing would tell the editor that a save is due.
    EXPECT_TRUE(f.Changed);
    EXPECT_FALSE(f.IsADMX);
    EXPECT_EQ(f.GPOIndex, set);
    EXPECT_EQ(Disk(folder + "Orphan1.adm"), "; taken") << "nothing is written before a save";
    EXPECT_TRUE(Disk(folder + "Orphan2.adm").isEmpty());
    const QString s = QString::number(set);
    const TreeNodeId machineFile = w.TreeHost->FindNode("MF-A" + QString::number(file) + "-P" + s);
    ASSERT_NE(machineFile, 0);
    EXPECT_NE(w.TreeHost->FindNode("UF-A" + QString::number(file) + "-P" + s), 0);
    // Only Machine rows: one category under the Machine file node.
    const TreeNodeId cat = w.TreeHost->FirstChild(machineFile);
    ASSERT_NE(cat, 0);
    EXPECT_EQ(w.TreeHost->NodeText(cat), "Policies for Orphaned Policy settings");
    EXPECT_EQ(w.TreeHost->FirstChild(w.TreeHost->FindNode("UF-A" + QString::number(file) + "-P" + s)), 0);
    const qint32 c = DecodeNodeKey(w.TreeHost->NodeKey(cat)).category;
    ASSERT_GT(c, 0);
    QStringList policies;
    // The policies of a category form a chain: FirstPolicy[0] starts it for this category,
    // NextPolicy leads on and 0 ends it. Following the chain also checks that the new policies
    // were linked in, not just appended to PolicyArray.
    for (qint32 p = Categories[size_t(c)].FirstPolicy[0]; p > 0; p = PolicyArray[size_t(p)].NextPolicy) {
        const PolicyEntry& e = PolicyArray[size_t(p)];
        EXPECT_EQ(e.OwnerFile, file) << "the orphan file owns its policies";
        EXPECT_EQ(StringTable[size_t(e.DisplayName)].OwnerFile, file);
        ASSERT_EQ(e.NumParts, 1);
        const PartIndexEntry& part = PartIndex[size_t(e.FirstPart)];
        // Each line holds the policy's title, its state in this set and the type of its single
        // part. For Odd the state is 1; the value "**del.Gone" loses its prefix in the title and
        // gets state 2.
        policies << StringTable[size_t(e.DisplayName)].Text + "|" + QString::number(e.States[size_t(set)]) + "|" +
                        QString::number(part.PartType);
    }
    // A Dword gets a number box, a deletion the Disabled state.
    EXPECT_EQ(policies,
              QStringList({"Policy to manage Software\\Policies\\Other\\Odd|1|" + QString::number(PartNumeric),
                           "Policy to manage Software\\Policies\\Other\\Gone|2|" + QString::number(PartEditText)}));
}

TEST_F(PolicySetLoadTest, ALaterDomainsSetIsNamedWithItsDomainAndStandsBeforeTheADMXGroup) {
    ZMainScreen& w = Window();
    // The entry at index 0 is unused, so CORP is domain 1 and RESEARCH domain 2. A set of the
    // first domain is shown by its bare name in the tests above; this one belongs to the second.
    DomainInfo.assign(1, DomainEntry());
    for (const char* d : {"CORP", "RESEARCH"}) {
        DomainEntry e;
        e.Domain = d;
        DomainInfo.push_back(e);
    }
    // The lower-case spelling must still match the domain. The node's caption then takes its
    // letters from DomainInfo, which is why "[RESEARCH]" is expected.
    GPOs[size_t(set)].Domain = "research";
    // The ADMX groups are put in by hand before the set is loaded. ADMXNodesAdded has to agree
    // with the tree, so that the load takes them as present and inserts the set in front of them.
    const TreeNodeId mx = w.TreeHost->AddNode(w.TreeHost->FindNode("M"), "MX", "ADMX Entries", 11, 11);
    w.TreeHost->AddNode(w.TreeHost->FindNode("U"), "UX", "ADMX Entries", 11, 11);
    w.TreeHost->ADMXNodesAdded = true;
    w.LoadmenuKeys();
    ExpectLoad(false);
    w.loadbase[1]->trigger();
    const TreeNodeId node = w.TreeHost->FindNode("MP-P" + QString::number(set));
    ASSERT_NE(node, 0);
    EXPECT_EQ(w.TreeHost->NodeText(node), "[RESEARCH] Workstations");
    EXPECT_EQ(w.TreeHost->NextSibling(node), mx) << "policy sets stand before the ADMX group";
}

TEST_F(PolicySetLoadTest, TheOrphanFileIsWrittenIntoTheSetsADMFolderWhenSaved) {
    ZMainScreen& w = Window();
    ExpectLoad(true);
    w.loadbase[1]->trigger();
    const QString path = "C:\\Snap\\" + TestGpoGuid(set) + "\\adm\\Orphan.adm";
    const qint32 file = FileRow(path);
    ASSERT_GT(file, 0);
    // Saving is a separate step from building the orphan file. It writes the in-memory template to
    // the set's folder and must clear Changed, or the editor would still count the file as
    // unsaved.
    ASSERT_TRUE(SaveADMFile(file, *w.TreeHost));
    const QString text = QString::fromUtf8(Disk(path));
    EXPECT_TRUE(text.contains("Policies for Orphaned Policy settings")) << text.toStdString();
    EXPECT_TRUE(text.contains("VALUENAME")) << text.toStdString();
    EXPECT_FALSE(TemplateFiles[size_t(file)].Changed);
}

// Registry.pol keys and names an .adm file cannot hold as they are (a line
// break would end the KEYNAME statement, and the file would read back as
// another key): left out with one message that lists them, the rest written
// and read back unchanged.
TEST_F(PolicySetLoadTest, OrphanValuesAnAdmFileCannotHoldAreLeftOutAndListed) {
    ZMainScreen& w = Window();
    // Three of the six rows must be left out: this one for its line break, the one with a tab in
    // its name, and the last with U+FEFF in the key and a lone surrogate in the name. Quotes and
    // U+FFFE must survive, so those three rows are kept.
    AddRow(0, "Software\\Policies\\Rt\r\nCLASS USER", "Broken", "REG_DWORD", "1");
    AddRow(1, "Software\\Policies\\Quote\"d", "Q", "REG_SZ", "x");
    AddRow(1, "Software\\Policies\\Odd", QString("Not") + QChar(0xFFFE) + "char", "REG_SZ", "x");
    AddRow(1, "Software\\Policies\\Tab", "Tab\there", "REG_SZ", "x");
    AddRow(1, "Software\\Policies\\Kept", "Plain \"name\"", "REG_SZ", "x");
    AddRow(1, QString("Software\\Policies\\Mark") + QChar(0xFEFF), QString("Lone") + QChar(0xD800), "REG_SZ", "x");
    testworld::Ui().Clear();
    ExpectLoad(true);
    testworld::Ui().AnswerMsgBox(vbOK, "left out");
    w.loadbase[1]->trigger();
    const QString path = "C:\\Snap\\" + TestGpoGuid(set) + "\\adm\\Orphan.adm";
    const QStringList boxes = testworld::Ui().MsgBoxTexts().filter("left out");
    // The message names each value left out once, Machine before User and otherwise in row order.
    // Characters that cannot be written are spelled by code point, for example [U+000D][U+000A]
    // for the line break, so the box itself stays one line per value.
    EXPECT_EQ(boxes, QStringList{"These registry values were left out of '" + path +
                                 "': an .adm file cannot hold the characters their keys or names hold.\r\n"
                                 "Machine Software\\Policies\\Rt[U+000D][U+000A]CLASS USER\\Broken\r\n"
                                 "User Software\\Policies\\Tab\\Tab[U+0009]here\r\n"
                                 "User Software\\Policies\\Mark[U+FEFF]\\Lone[U+D800]"});
    const qint32 file = FileRow(path);
    ASSERT_GT(file, 0);
    // Lists the single-part policies owned by one template as key and value name, title and
    // explanation. The value name sits in a different array for each part type, so PartType must
    // be checked before part.Index is used. Sorting makes two templates comparable whatever order
    // they were built in.
    auto values = [](qint32 owner) {
        QStringList out;
        for (qint32 p = 1; p <= PolicyCount; ++p) {
            const PolicyEntry& e = PolicyArray[size_t(p)];
            if (e.OwnerFile != owner || e.NumParts != 1) continue;
            const PartIndexEntry& part = PartIndex[size_t(e.FirstPart)];
            const QString& name = part.PartType == PartNumeric ? NumericParts[size_t(part.Index)].ValueName
                                                               : EditTextParts[size_t(part.Index)].ValueName;
            out << e.Key + "\\" + name + " | " + TemplateText(e.DisplayName) + " | " + TemplateText(e.Explain);
        }
        out.sort();
        return out;
    };
    // Just the first field is kept here. Two of the five keys come from the fixture's own orphans,
    // Odd and Gone, and three from the rows added above.
    QStringList keys;
    for (const QString& v : values(file)) keys << v.section(" | ", 0, 0);
    EXPECT_EQ(keys, QStringList({"Software\\Policies\\Kept\\Plain \"name\"",
                                 QString("Software\\Policies\\Odd\\Not") + QChar(0xFFFE) + "char",
                                 "Software\\Policies\\Other\\Gone", "Software\\Policies\\Other\\Odd",
                                 "Software\\Policies\\Quote\"d\\Q"}));
    ASSERT_TRUE(SaveADMFile(file, *w.TreeHost));
    // Read back under another name: the loaded one is not read twice.
    const QString copy = "C:\\Snap\\Check.adm";
    Place(copy, Disk(path));
    // A newly read file is appended to TemplateFiles, so the old size is also the index of the new
    // row. That is why values(before) lists the policies of the copy.
    const qint32 before = qint32(TemplateFiles.size());
    LoadADMFile(copy, *w.TreeHost);
    ASSERT_EQ(qint32(TemplateFiles.size()), before + 1);
    const QStringList built = values(file), read = values(before);
    EXPECT_EQ(read.size(), built.size());
    // The loop stops at the shorter list, so a missing policy shows up as a failed size check and
    // not as a read past the end.
    for (qsizetype i = 0; i < read.size() && i < built.size(); ++i) EXPECT_EQ(read[i], built[i]);
}

TEST_F(PolicySetLoadTest, TheStatusAndOrphanWindowsShowEveryControlWholeAtTheirOpeningSize) {
    ZMainScreen& w = Window();
    LoadingADMData status(*w.TreeHost, &w);
    status.show();
    EXPECT_EQ(CutControls(&status), QStringList());
    ShootWindow(&status, "LoadingADMData");
    ShowADMErrors orphans(w, &w);
    // The orphan window is filled without a load: index 0 is unused, and AddRow(1) takes the entry
    // appended next. The row gives the list real text, with a long registry key, when the controls
    // are checked for being cut.
    ActiveSettings.assign(1, ActiveSetting());
    ActiveSetting a;
    a.Setting.KeyPath = "Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU";
    a.Setting.Name = "NoAutoUpdate";
    a.Setting.Type = "Dword";
    a.Setting.Value = "1";
    ActiveSettings.push_back(a);
    orphans.AddRow(1);
    orphans.show();
    EXPECT_EQ(CutControls(&orphans), QStringList());
    ShootWindow(&orphans, "ShowADMErrors");
}

TEST_F(PolicySetLoadTest, TheStatusAndOrphanListsGrowWithTheirWindows) {
    ZMainScreen& w = Window();
    LoadingADMData status(*w.TreeHost, &w);
    ShowADMErrors orphans(w, &w);
    const std::pair<QDialog*, QWidget*> cases[] = {{&status, status.List}, {&orphans, orphans.ListView1}};
    for (const auto& [window, list] : cases) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        // The list is measured after a first enlargement, so the comparison runs between two sizes
        // larger than the opening one. Of the second step's 80 by 60 pixels, the list must take
        // all.
        window->resize(window->width() + 80, window->height() + 60);
        const QSize before = list->size();
        window->resize(window->width() + 80, window->height() + 60);
        EXPECT_EQ(list->size(), before + QSize(80, 60));
    }
}

// View via ADM: a second, read-only window on the set of the setting the
// settings viewer chose.
class ViewViaADMTest : public PolicySetLoadTest {
protected:
    // The mode and the set index are globals, so they are reset here as well as in OpenView.
    // Otherwise a test that stops halfway could leave the next one in view mode.
    void TearDown() override {
        ViewViaADMMode = false;
        EditorGPOIndex = 0;
        PolicySetLoadTest::TearDown();
    }
    // Opens the view; `look` sees the window before it closes.
    void OpenView(std::function<void(ZMainScreen&)> look, bool orphans) {
        // The view takes its set, its mode and the setting to select from globals, so all three
        // must be in place before ShowViewViaADMWindow runs.
        EditorGPOIndex = set;
        ViewViaADMMode = true;
        ViewViaADMSettingIndex = 1;  // the Settings row of Plain
        AnswerSetLoad();
        // In this mode orphans are announced with a message box and no choice is offered, so the
        // orphan window's answer from ExpectLoad does not fit here.
        if (orphans)
            testworld::Ui().AnswerMsgBox(vbOK,
                                         "Note: There are active Registry keys that are not reflected in the ADM");
        // The view is a main screen inside a plain dialog, so it is looked up as a child. `look`
        // has to do its checks here, while that dialog is still open.
        testworld::Ui().AnswerModal(
            [look](QDialog* d) {
                auto* view = d->findChild<ZMainScreen*>();
                EXPECT_NE(view, nullptr);
                if (view) look(*view);
                return 0;
            },
            "QDialog");
        ShowViewViaADMWindow();
        // Switched back at once, so that what the test does next runs as the main editor, for
        // example CommitChanges.
        ViewViaADMMode = false;
        EditorGPOIndex = 0;
    }
    QString UsedFolder() const { return "C:\\Snap\\" + TestGpoGuid(set) + "-Used"; }
};

TEST_F(ViewViaADMTest, TheViewShowsOnlyConfiguredPoliciesSelectsTheSettingAndKeepsCopies) {
    // SetUp counted three Machine rows. Cutting the count to 1 leaves row 1, Plain, and takes the
    // two orphans out of the range without touching Settings.
    GPOs[size_t(set)].ExtSettings[0][size_t(AdminTemplateExt)].Count = 1;  // Plain only: no orphans
    QString shownFile;
    OpenView(
        [&](ZMainScreen& v) {
            EXPECT_EQ(v.windowTitle(), "Active components of Adm Templates for 'Workstations'");
            EXPECT_EQ(v.window()->windowTitle(), v.windowTitle());
            EXPECT_FALSE(v.FileIt->menuAction()->isVisible());
            EXPECT_TRUE(v.FileGPO->menuAction()->isVisible());
            EXPECT_EQ(Rows(v.PolView), QStringList({"Plain|"}));
            ASSERT_GT(v.PolicySelected, 0);
            EXPECT_EQ(TemplateText(PolicyArray[size_t(v.PolicySelected)].DisplayName), "Plain");
            EXPECT_TRUE(v.CatName->isReadOnly());
            EXPECT_FALSE(v.MoveUp->isVisibleTo(&v));
            // The owner's path is noted while the view is open. It tells the two runs apart: the
            // first must show the set's own states.adm, the second the copy in the -Used folder.
            shownFile = TemplateFiles[size_t(PolicyArray[size_t(v.PolicySelected)].OwnerFile)].Name;
        },
        false);
    EXPECT_EQ(shownFile.toLower(), ("C:\\Snap\\" + TestGpoGuid(set) + "\\ADM\\states.adm").toLower());
    const QByteArray copy = Disk(UsedFolder() + "\\states.adm");
    EXPECT_TRUE(copy.contains("Plain")) << "one copy per .adm file in the -Used folder";
    // The .partial folder must be gone once the copies are complete.
    EXPECT_FALSE(PathEntryExists(ToLinuxPath(UsedFolder() + ".partial")));
    // Viewing and copying must leave no template marked as changed, or the main editor would take
    // them for unsaved work.
    for (size_t i = 1; i < TemplateFiles.size(); ++i) EXPECT_FALSE(TemplateFiles[i].Changed) << i;

    // The next view shows the copies, even after the set's own file changed.
    Place("C:\\Snap\\" + TestGpoGuid(set) + "\\ADM\\states.adm", "CLASS MACHINE\r\n");
    OpenView(
        [&](ZMainScreen& v) {
            ASSERT_GT(v.PolicySelected, 0);
            shownFile = TemplateFiles[size_t(PolicyArray[size_t(v.PolicySelected)].OwnerFile)].Name;
        },
        false);
    // The set's own file now holds a bare CLASS line with no policy, so a selected policy can come
    // from nowhere but the copy.
    EXPECT_TRUE(shownFile.startsWith(UsedFolder(), Qt::CaseInsensitive)) << shownFile.toStdString();
}

TEST_F(ViewViaADMTest, OrphansBecomeAnOrphanFileThatTheMainEditorNeverOffers) {
    OpenView(
        [&](ZMainScreen& v) {
            const QString s = QString::number(set);
            QStringList names;
            for (const QString& line : Tree(v)) names << line.trimmed();
            // The tree lines are trimmed because they are compared without regard to depth.
            // Exactly one orphan category is expected, since the loaded rows with no template are
            // all on the Machine side.
            EXPECT_TRUE(names.filter("Policies for Orphaned Policy settings").size() == 1)
                << names.join("\n").toStdString();
        },
        true);
    EXPECT_FALSE(PathEntryExists(ToLinuxPath(UsedFolder()))) << "no copies after a load with orphans";
    // The view built an orphan template in the same global array that the main editor uses.
    // Changed must be false and LoadMark 0 for all entries, so that the main editor neither shows
    // them as loaded nor asks to save them.
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        EXPECT_FALSE(TemplateFiles[i].Changed) << TemplateFiles[i].Name.toStdString();
        EXPECT_EQ(TemplateFiles[i].LoadMark, 0) << TemplateFiles[i].Name.toStdString();
    }
    // The main editor's close asks nothing.
    EXPECT_TRUE(Window().CommitChanges());
}

TEST_F(PolicySetsTest, ALiveSetReadsItsRegistryPolFilesBehindEarlierSets) {
    const QString root = "\\\\dc1\\SYSVOL\\corp.test\\Policies\\";
    GPOs.assign(1, GPOEntry());
    SizeExtTables();
    const qint32 g = AddSet("Live", "CORP", true, root);
    // Three values of different areas: a QoS policy, a disk quota and a plain one. A live set must
    // bring in all of them from the file, not just those of the administrative template extension.
    Place(root + TestGpoGuid(g) + "\\Machine\\registry.pol",
          pol::File()
              .Dword("Software\\Policies\\Microsoft\\Windows\\QOS\\App", "Rate", 3)
              .Dword("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "Enable", 1)
              .String("Software\\Policies\\Fix", "Name", "x")
              .Bytes());
    // Index 0 is unused and index 1 stands for the entry of a set loaded before. The three new
    // entries must follow it at 2 to 4, giving a size of 5.
    ActiveSettings.assign(2, ActiveSetting());  // an earlier set's entry stays
    Window().LoadADMSettings(g, "Machine");
    Window().LoadADMSettings(g, "User");  // no file: nothing, silently
    // Every entry, the QoS one with its own extension: templates set it too.
    ASSERT_EQ(ActiveSettings.size(), 5u);
    EXPECT_EQ(ActiveSettings[2].Setting.Name, "Rate");
    EXPECT_EQ(ActiveSettings[2].Setting.ExtInt, EnterpriseQoSExt);
    EXPECT_EQ(ActiveSettings[3].Setting.KeyPath, "Software\\Policies\\Microsoft\\Windows NT\\DiskQuota");
    EXPECT_EQ(ActiveSettings[4].Setting.Name, "Name");
    // A live set's values come straight from the file, so SettingRow is 0: no row of Settings
    // stands behind them. Matched is still false because no template has been compared with them
    // yet.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(ActiveSettings[i].PolicySet, g);
        EXPECT_EQ(ActiveSettings[i].SettingRow, 0);
        EXPECT_FALSE(ActiveSettings[i].Matched);
    }
}

// Live policy sets over a central store that holds the fixture template of
// the policy states, one GPO per case with the case's Registry.pol.
qint32 PolicyNamedIn(const QString& name) {
    // Searches by the policy's internal name, not its title, from index 1 on. The first match wins
    // and 0 means that there is none.
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name) return p;
    return 0;
}

// Tests of sets read live from SYSVOL. The templates come from a central store beside the GPO
// folders, and each GPO gets a Registry.pol from the fixtures, so the path from file to displayed
// state is covered as a whole.
class LiveStatesTest : public PolicySetsTest {
protected:
    const QString root = "\\\\dc1\\SYSVOL\\corp.test\\Policies\\";
    void SetUp() override {
        PolicySetsTest::SetUp();
        // Must follow the base SetUp, which sets IgnoreADMX to true. The store needs both the
        // .admx file and its language file; the latter holds the texts in a subfolder of its own.
        IgnoreADMX = false;
        ADMXDirectory = root + "PolicyDefinitions";
        for (const QString f : {"states.admx", "en-US\\states.adml"})
            Place(ADMXDirectory + "\\" + f, testworld::ReadFile(testworld::Fixture("policystates/PolicyDefinitions/" +
                                                                                   QString(f).replace('\\', '/'))));
        QwordMultiLineSupport = true;  // the store holds a multi-line text: no warning box
        GPOs.assign(1, GPOEntry());
        SizeExtTables();
        // Two domains: the policy list shows its state column.
        DomainInfo.assign(3, DomainEntry{});
        DomainInfo[1].Domain = "CORP";
        DomainInfo[2].Domain = "OTHER";
    }
    // With an empty `pol` neither the file nor the GPO's folder is created. The set still appears
    // in the menu, because AddSet gives it a registry count of 1.
    qint32 AddCase(const QString& name, const QString& pol) {
        const qint32 g = AddSet(name, "CORP", true, root);
        if (!pol.isEmpty())
            Place(root + TestGpoGuid(g) + "\\Machine\\registry.pol",
                  testworld::ReadFile(testworld::Fixture("policystates/pol/" + pol)));
        return g;
    }
    static void ExpectLoad() { AnswerSetLoad(); }
    // Finds the fixture's category by its internal name and returns its index, or 0 before the
    // store has been read.
    static qint32 StoreCategory() {
        for (size_t c = 1; c < Categories.size(); ++c)
            if (Categories[c].Name == "StatesCat") return qint32(c);
        return 0;
    }
};

TEST_F(LiveStatesTest, ThePolicyListAndTheTreeShowEachPolicyAsItsGpoSetsIt) {
    struct Case {
        const char* pol;
        const char* policy;
        const char* state;
        int image;
        const char* orphans;  // the rows of the orphan window, none when empty
    };
    const Case cases[] = {
        {"a.pol", "Case A", "Enabled", ImageCategoryConfigured, ""},
        {"c.pol", "Case C", "Disabled", ImageCategoryConfigured, ""},
        {"d.pol", "Case D", "Disabled", ImageCategoryConfigured, ""},
        // A value that configures nothing is shown as an orphan.
        {"f.pol", "Case F", "Not Configured", ImageCategoryHolding,
         "Machine|Software\\Policies\\Oltrane\\F\\Zone|1200|Dword|3"},
        // An enum or a number on the policy's own value: its 0 is an item, not the disabled value.
        {"k0.pol", "Case K", "Enabled", ImageCategoryConfigured, ""},
        {"kdel.pol", "Case K", "Disabled", ImageCategoryConfigured, ""},
        {"l0.pol", "Case L", "Enabled", ImageCategoryConfigured, ""},
    };
    // Names in the order the menu sorts them.
    std::vector<qint32> sets;
    // The cases stand in the sort order of their names, with "k0" before "kdel". Thus loadbase[i +
    // 1] belongs to cases[i] and sets[i], and the loop checks the caption before relying on it.
    for (const Case& c : cases) sets.push_back(AddCase(QString("Set ") + c.pol, c.pol));
    ZMainScreen& w = Window();
    w.LoadmenuKeys();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_LT(i + 1, w.loadbase.size());
        ASSERT_EQ(w.loadbase[i + 1]->text(), QString("Set ") + c.pol);
        ExpectLoad();
        QStringList orphans;
        // An answer for the orphan window is set up just for cases that list orphans. In the
        // others `orphans` stays empty and must equal the empty text of the table.
        if (*c.orphans)
            testworld::Ui().AnswerModal(
                [&orphans](QDialog* d) {
                    auto* window = qobject_cast<ShowADMErrors*>(d);
                    EXPECT_NE(window, nullptr);
                    if (!window) return 0;
                    orphans = Rows(window->ListView1);
                    window->CloseIt->click();
                    return 1;
                },
                "ShowADMErrors");
        w.loadbase[i + 1]->trigger();
        ASSERT_TRUE(testworld::Ui().AllAnswered()) << c.pol;
        EXPECT_EQ(orphans.join('\n'), QLatin1String(c.orphans)) << c.pol;
        const qint32 category = StoreCategory();
        ASSERT_GT(category, 0);
        const qint32 file = Categories[size_t(category)].OwnerFile;
        const TreeNodeId node =
            w.TreeHost->FindNode(QStringLiteral("MC%1-A%2-P%3").arg(category).arg(file).arg(sets[i]));
        ASSERT_NE(node, 0) << c.pol << "\n" << Tree(w).join("\n").toStdString();
        EXPECT_EQ(w.TreeHost->NodeImage(node), c.image) << c.pol;
        w.tree_NodeClick(node);
        // If the policy is not listed at all, `shown` stays empty and the comparison fails, so a
        // missing row cannot pass for a state.
        QString shown;
        for (int r = 0; r < w.PolView->topLevelItemCount(); ++r)
            if (w.PolView->topLevelItem(r)->text(0) == QLatin1String(c.policy))
                shown = w.PolView->topLevelItem(r)->text(1);
        EXPECT_EQ(shown, QLatin1String(c.state)) << c.pol;
    }
}

TEST_F(LiveStatesTest, ASetTakenFromTheDataSetHasTheRowsALiveSetReadsFromItsFile) {
    // The same Registry.pol (certificate, Safer, QoS and vendor values) in a
    // live GPO and in one whose rows the analysis load read into the data set.
    const qint32 live = AddCase("Live", "h.pol");
    // The stored set has its files under C:\Snap, outside the domain's SYSVOL root, and its rows
    // go into Settings first. Both sets use the same h.pol, so any difference in the result comes
    // from the way they are read.
    const qint32 stored = AddSet("Stored", "CORP", true, "C:\\Snap\\");
    const QString folder = "C:\\Snap\\" + TestGpoGuid(stored);
    Place(folder + "\\GPT.INI", "[General]\r\nVersion=1\r\n");
    Place(folder + "\\Machine\\registry.pol", testworld::ReadFile(testworld::Fixture("policystates/pol/h.pol")));
    // The load keeps its cache of the GPO's rows in the work folder.
    WorkFolder = "C:\\Work\\";
    QDir().mkpath(ToLinuxPath("C:\\Work"));
    // LoadGpoSettings reaches the file reader through this hook, so the test connects it to
    // FetchFiles before the call.
    ReaderCalls.FetchFiles = [](const QString& gpo, qint32 index, const QString& user, const QString& machine) {
        FetchFiles(gpo, index, user, machine);
    };
    // Names five extensions for the Machine side, each in a bracket pair of its own. The User list
    // passed to LoadGpoSettings is empty.
    QString machine;
    for (const short ext : {AdminTemplateExt, EFSRecoveryExt, EnterpriseQoSExt, QoSSchedulerExt, PolicyPakExt})
        machine += "[" + ExtDescriptor[size_t(ext)].GUID + "{D02B1F72-3407-48AE-BA88-E8213C6761F1}]";
    LoadGpoSettings(stored, QString(), machine);
    // Makes sure that the data set really spreads the values over several extensions. If they all
    // sat under the administrative templates, the comparison below would prove little.
    ASSERT_GT(GPOs[size_t(stored)].ExtSettings[0][size_t(EFSRecoveryExt)].Count, 0);

    ZMainScreen& w = Window();
    // Every set offered: the stored one has no administrative-template row.
    w.ShowActiveTemp->trigger();
    ASSERT_FALSE(w.ShowActiveTemp->isChecked());
    // Turns one set's active settings into comparable text. SettingRow is left out because it
    // depends on the source: it is 0 for a live set and a row number for a stored one. Extension
    // and Matched are included, so both must agree too.
    auto rowsOf = [](qint32 set) {
        QStringList rows;
        for (size_t i = 1; i < ActiveSettings.size(); ++i) {
            const ActiveSetting& a = ActiveSettings[i];
            if (a.PolicySet != set) continue;
            const SettingEntry& e = a.Setting;
            rows << QString("%1|%2|%3|%4|%5|%6|%7")
                        .arg(e.UserMach)
                        .arg(e.KeyPath, e.Name, e.Type, e.Value)
                        .arg(e.ExtInt)
                        .arg(a.Matched);
        }
        rows.sort();
        return rows;
    };
    QStringList seen[2];
    const qint32 sets[2] = {live, stored};
    // The sets are loaded one after the other and both stay loaded. rowsOf therefore filters by
    // PolicySet; without that the second list would also hold the first set's rows.
    for (int i = 0; i < 2; ++i) {
        ASSERT_LT(size_t(i) + 1, w.loadbase.size());
        ASSERT_EQ(w.loadbase[size_t(i) + 1]->text(), GPOs[size_t(sets[i])].name);
        ExpectLoad();
        w.loadbase[size_t(i) + 1]->trigger();
        ASSERT_TRUE(testworld::Ui().AllAnswered()) << i;
        seen[i] = rowsOf(sets[i]);
        for (const char* policy : {"CaseH1", "CaseH2", "CaseH3", "CaseH4"})
            EXPECT_EQ(GetPolicySetState(PolicyNamedIn(policy), sets[i]), StateEnabled) << policy << " " << i;
    }
    // The fixed count keeps the comparison after it from passing with two empty lists.
    EXPECT_EQ(seen[0].size(), 4);
    EXPECT_EQ(seen[1], seen[0]);
}

TEST_F(LiveStatesTest, AMissingSysvolFolderIsSaidOnceAndAMissingADMFolderIsNotWaitedFor) {
    // No Registry.pol is given, so this GPO has no folder in SYSVOL at all. The other one has a
    // folder with a Machine part but no ADM subfolder, which is normal and must bring no message.
    const qint32 missing = AddCase("Gone", QString());
    const qint32 current = AddCase("Made by a current editor", "e.pol");
    ZMainScreen& w = Window();
    w.LoadmenuKeys();
    ASSERT_EQ(w.loadbase[1]->text(), "Gone");
    ExpectLoad();
    testworld::Ui().AnswerMsgBox(
        vbOK, "The SYSVOL folder of the policy 'Gone' cannot be found: '" + root + TestGpoGuid(missing) + "'");
    w.loadbase[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // A GPO without an ADM folder loads at once: no second look a while later.
    ExpectLoad();
    // The pause counter is compared before and after the load. An equal value shows that the load
    // did not wait and look for the ADM folder a second time.
    const quint64 pausedBefore = PausedMsSoFar();
    w.loadbase[2]->trigger();
    EXPECT_EQ(PausedMsSoFar(), pausedBefore);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(GetPolicySetState(PolicyNamedIn("CaseE"), current), StateEnabled);
}

// A GPO folder closed to the user: one message naming the GPO and why,
// nothing waited for, and the set shown without its settings. Readable
// again, the same set shows them.
TEST_F(LiveStatesTest, ASysvolFolderClosedToTheUserIsSaidOnce) {
    const qint32 closed = AddCase("Closed", "a.pol");
    const QString folder = root + TestGpoGuid(closed);
    ZMainScreen& w = Window();
    w.LoadmenuKeys();
    ASSERT_EQ(w.loadbase[1]->text(), "Closed");
    ExpectLoad();
    testworld::Ui().AnswerMsgBox(
        vbOK, "The SYSVOL folder of the policy 'Closed' cannot be read (access denied): '" + folder + "'");
    const quint64 paused = PausedMsSoFar();
    // All permission bits are taken from the folder, which still exists. That is what makes the
    // message say "access denied" and not "cannot be found" as for a missing folder.
    QFile::setPermissions(ToLinuxPath(folder), {});
    {
        const PermissionsApply asUser;
        w.loadbase[1]->trigger();
    }
    // The bits are given back before the checks, so the second load below can read the folder
    // whatever the checks find.
    QFile::setPermissions(ToLinuxPath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(PausedMsSoFar(), paused);
    // The policy counts as not configured because a.pol could not be read, not because the set
    // failed to load: the set is in the tree, and so the next click unloads it.
    EXPECT_EQ(GetPolicySetState(PolicyNamedIn("CaseA"), closed), StateNotConfigured);

    w.loadbase[1]->trigger();  // unloaded
    ExpectLoad();
    w.loadbase[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The same policy is now enabled, so the failed first attempt was not remembered for the set.
    EXPECT_EQ(GetPolicySetState(PolicyNamedIn("CaseA"), closed), StateEnabled);
}

TEST_F(LiveStatesTest, AStoreFilesLoadErrorsAreShownWhenItIsReadNotAtEverySetLoad) {
    for (const QString f : {"damaged.admx", "en-US\\damaged.adml", "damagedlang.admx", "en-US\\damagedlang.adml"})
        Place(ADMXDirectory + "\\" + f, testworld::ReadFile(testworld::Fixture("policystates/PolicyDefinitions/" +
                                                                               QString(f).replace('\\', '/'))));
    AddCase("First", "a.pol");
    AddCase("Second", "c.pol");
    ZMainScreen& w = Window();
    w.LoadmenuKeys();
    int shown = 0;
    QStringList files;
    // Used for the one expected error window. It counts the calls and copies the file names while
    // the window is open, then closes it through its button.
    auto answer = [&](QDialog* d) {
        ++shown;
        files = ADMXLoadErrorFiles();
        // Closed as the user closes it.
        auto* window = qobject_cast<ADMXLoadError*>(d);
        EXPECT_NE(window, nullptr);
        if (window) window->OKButton->click();
        return d->result();
    };
    ExpectLoad();
    testworld::Ui().AnswerModal(answer, "ADMXLoadError");
    w.loadbase[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(shown, 1);
    files.sort();
    // One row per damaged template: for the first the .admx is named, for the second its language
    // file.
    EXPECT_EQ(files, QStringList({"damaged.admx", "damagedlang.adml"}));
    // Later set loads, an unload and a load again of a set read no store
    // file anew: no window (an unexpected one fails the test).
    for (const size_t entry : {2, 1, 1, 2, 2}) {
        // Set 1 is loaded at the start, so the clicks load 2, unload 1, load 1, unload 2 and load
        // 2. A click that unloads opens no status window, so an answer is prepared for the loads
        // alone.
        const bool loaded = w.loadbase[entry]->isChecked();
        if (!loaded) ExpectLoad();
        w.loadbase[entry]->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered()) << entry;
        // Each click must turn the mark over. This shows that the set was really loaded or
        // unloaded and that the missing error window is not due to a click without effect.
        EXPECT_NE(w.loadbase[entry]->isChecked(), loaded) << entry;
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(LiveStatesTest, AClientStoresMessagesComeInOneWindowAtTheFirstSetLoadAndNoneAtTheNext) {
    // A new profile: QWORD and multi-string policies are not shown, so the
    // files that hold them are reported (two of the store's and states.admx).
    QwordMultiLineSupport = false;
    // The client store's files are added beside the fixture's states.admx, so the first load reads
    // both. The expected counts below therefore cover the two together.
    for (const windowsstore::StoreFile& f : windowsstore::WindowsClientStore(12))
        Place(ADMXDirectory + "\\" + f.path, f.text);
    const windowsstore::ClientStoreFacts facts;
    AddCase("First", "a.pol");
    AddCase("Second", "c.pol");
    ZMainScreen& w = Window();
    w.LoadmenuKeys();
    ShownLoadMessages shown;
    // Two windows are answered for this load: the status window and the one that gathers the
    // messages. What the latter shows is kept in `shown` and checked after the load is over.
    ExpectLoad();
    AnswerLoadMessages(shown);
    w.loadbase[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // No box of its own: everything is in the one window, the counts first.
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    const QString& summary = shown.Summary;
    const QStringList& messages = shown.Messages;
    // The start and the end of the summary are checked separately, which leaves the number of
    // unresolved references between them open.
    EXPECT_TRUE(summary.startsWith("Loading the ADMX files gave 3 messages, 1 load error in 1 file, ") &&
                summary.endsWith(" references that did not resolve and 3 files with QWORD or multi-string values "
                                 "that are not shown."))
        << summary.toStdString();
    EXPECT_TRUE(shown.ResolveErrors);
    EXPECT_TRUE(shown.PlusFiles);
    ASSERT_EQ(messages.size(), 3) << messages.join("\n").toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(messages[i].startsWith("Missing ADMX file.") && messages[i].contains(facts.MissingPrerequisites[i]))
            << messages[i].toStdString();
    EXPECT_TRUE(messages[2].startsWith("3 supportedOn references could not be resolved")) << messages[2].toStdString();
    // The attributes Windows' own files carry give no row; the stray text does.
    EXPECT_EQ(shown.LoadErrors, QStringList{facts.StrayText + ".admx Unexpected Text - \n    stray words\n    "});
    // The next set load reads no template anew: nothing is shown.
    testworld::Ui().Clear();
    ExpectLoad();
    w.loadbase[2]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The single prompt is the status window of the second load. A message window or box would
    // raise the count.
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
    // Loading the second set must leave the first one loaded and marked.
    EXPECT_TRUE(w.loadbase[1]->isChecked());
    EXPECT_TRUE(w.loadbase[2]->isChecked());
}

}  // namespace

// The settings viewer driven through its controls: the first load on the
// sample data, the tree and its node keys, the node lists, compare and
// precedence.
#include "viewer/VarnekFrm.h"

#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "foundation/SelDir.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/StartupHooks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// A resultant list entry with the fields the viewer reads.
RPSGPOEntry Entry(qint32 cls, qint32 gpo, qint32 order, bool excluded) {
    RPSGPOEntry e;
    e.Class = cls;
    e.GPOSource = gpo;
    e.Order = order;
    e.Excluded = excluded;
    return e;
}

// Closes each part of a Preferences row's packed Name and Value texts. It stands after the last
// part too, so a text of n parts holds n of these characters.
const QChar Sep(0xFF);

// Items({"Letter", "Path"}) gives "Letter", Sep, "Path", Sep. A Preferences row takes one such
// text as its Name and one as its Value, paired by position: part 2 of the Value belongs to the
// property named in part 2 of the Name. Keep both lists the same length when adding a property.
QString Items(std::initializer_list<const char*> parts) {
    QString s;
    for (const char* p : parts) s += QString::fromUtf8(p) + Sep;
    return s;
}

// A null node gives one entry that no real node is called, so a comparison fails with readable
// text instead of a crash, and a missing node is not taken for one without children, which gives
// an empty list.
QStringList Children(const QTreeWidgetItem* node) {
    QStringList out;
    if (!node) return {"(no node)"};
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

// Accepts a null node and then returns null, so lookups can be chained. The match is exact and
// counts letter case, so a test must use the spelling the tree shows, not the one a later row was
// written with.
QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text) return node->child(i);
    return nullptr;
}

// The node at a path of texts below a root ("Machine/Admin Template/Software"); nullptr when absent.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == parts[0]) node = tree->topLevelItem(i);
    // Stops at the first missing level, because Child has then returned null. Parts are split at
    // "/", so a node whose own text holds a slash can't be reached this way.
    for (int p = 1; p < parts.size() && node; ++p) node = Child(node, parts[p]);
    return node;
}

// Reads the rows in the order the list shows them, so comparing the result with a literal list
// checks the sorting as well as the texts.
QStringList ColumnVarnekFrmTest(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

QStringList Headers(const QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
    return out;
}

// Looks at column 0 alone; a test that cares about the whole row being coloured checks another
// column's foreground itself. An item that was never given a colour answers false to this and to
// IsGrey.
bool IsRedVarnekFrmTest(const QTreeWidgetItem* item) { return item->foreground(0).color() == QColor(255, 0, 0); }
bool IsGrey(const QTreeWidgetItem* item) { return item->foreground(0).color() == QColor(192, 192, 192); }

// Each test starts outside a domain with a new model. It then either lets OpenMain go through the
// start-up sequence, or fills the global model itself and opens a window with its own ScreenType.
// Indexes of GPOs and Settings start at 1 in both cases.
class Viewer : public testing::Test {
protected:
    void SetUp() override {
        // A workstation outside any domain: no user DNS domain and no forest to ask.
        testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
        // The extension table has to be filled before the model is made, since the next line
        // passes its highest index, size() - 1. With an empty table that would be -1.
        AddExtensionNames();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        SetProgramFolder(testworld::Root() + "/bin");
    }

    // The two files let the folder pass as sample data; with LinkInfo.TXT left out, start-up
    // reports that the folder has none. Their content is a dummy, because the rows come from the
    // fill callback of OpenMain.
    void WriteSampleFolder() {
        testworld::WriteFile(testworld::Root() + "/bin/Sample/GPOInfo.TXT", "x\r\n");
        testworld::WriteFile(testworld::Root() + "/bin/Sample/LinkInfo.TXT", "x\r\n");
    }

    // Opens the main window as start-up does on a workstation without a
    // domain; fill builds data set 0 while the load-status window is up.
    VarnekFrm* OpenMain(const std::function<void()>& fill, QString* captionDuringLoad = nullptr) {
        WriteSampleFolder();
        auto& ui = testworld::Ui();
        // The answers are queued before Load, which runs through all three windows before it
        // returns: the message about the missing domain, the wizard question, then the load-status
        // window. AllAnswered afterwards proves that none of them was left out.
        ui.AnswerMsgBox(vbOK, "You are not connected to a Windows 2000, 2003 or 2008 Domain");
        ui.AnswerModal([](QDialog*) { return 0; }, "WizardRequest");
        // Captures by reference are fine here because the handler runs inside Load, while this
        // function's frame still exists.
        ui.AnswerModal(
            [&, fill](QDialog*) {
                // At this point the window must already have chosen where the data goes and where
                // it comes from: data set 0, from the Sample folder below the program folder.
                EXPECT_EQ(LoadSet, 0);
                EXPECT_EQ(SourceFolder, ProgramFolder() + "\\Sample");
                if (captionDuringLoad) *captionDuringLoad = MainVarnekFrm->windowTitle();
                fill();
                // Has to follow fill, so that the counts of data set 0 cover the GPOs just added.
                // Tests that build the model without OpenMain make the same call before they copy
                // or show the data.
                SetDataSetCounts(0);
                return 0;
            },
            "LoadingData");
        // The global is set before Load because the load-status handler above reads the window
        // title through it.
        MainVarnekFrm = new VarnekFrm;
        MainVarnekFrm->Load();
        EXPECT_TRUE(ui.AllAnswered());
        // The window outlives this call and stays reachable through MainVarnekFrm, which turns
        // null once the window is deleted.
        return MainVarnekFrm.data();
    }

    // Side 0 is Machine and 1 is User. Administrative-template rows leave cls at its default of
    // -1, while the Scripts and Security rows in these tests pass 2 and the Preferences rows 3.
    static SettingEntry Row(short side, short ext, const QString& key, const QString& name, const QString& value,
                            qint32 cls = -1) {
        return model::Row(side, ext, key, name, value, cls);
    }
};

// ---- The first load ----

TEST_F(Viewer, WithoutADomainTheSampleDataLoadsIntoBothDataSets) {
    QString captionDuringLoad;
    VarnekFrm* w = OpenMain(
        [] {
            model::GpoSpec a;
            a.name = "Default Domain Policy";
            a.guid = "{31B2F340-016D-11D2-945F-00C04FB984F9}";
            a.domain = "morvitdom";
            // One Machine row and one User row, so each root of the tree gets exactly one
            // extension node and the copy in the alternate set has two rows.
            a.rows = {Row(0, AdminTemplateExt, "Software\\Policies\\Microsoft", "NoAutoUpdate", "1"),
                      Row(1, ScriptsExt, "Logon", "logon.cmd", "", 2)};
            model::AddGpo(a);
        },
        &captionDuringLoad);

    // The caption was read while the load was still running; once Load is done, the title names
    // the domain instead.
    EXPECT_EQ(captionDuringLoad, "Sample Policies");
    EXPECT_EQ(w->windowTitle(), "Varnek for Domain=morvitdom");
    EXPECT_TRUE(w->LoadSample);
    EXPECT_TRUE(AnalysisActive);
    EXPECT_TRUE(w->ShowAllGPO);
    // Commands that are off while the sample data is shown without a domain. Loading a backup
    // stays possible, as the next check shows.
    for (QAction* a : {w->Extract, w->AltCurrent, w->SaveConfig, w->LoadFullCurrent}) EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(w->LoadBackup->isEnabled());
    EXPECT_FALSE(w->ResPol->isVisible());
    EXPECT_FALSE(w->SelGroups->isVisible());
    EXPECT_FALSE(w->FileSingle->menuAction()->isVisible());
    EXPECT_TRUE(w->FileIt->menuAction()->isVisible());
    EXPECT_TRUE(w->ViewLoaded->isChecked());
    // The navigation bar: seven buttons, this screen's disabled.
    ASSERT_EQ(w->HotPadCmd.size(), 7u);
    EXPECT_EQ(w->HotPadCmd[0]->text(), "Home");
    EXPECT_FALSE(w->HotPadCmd[0]->isEnabled());
    EXPECT_TRUE(w->HotPadCmd[1]->isEnabled());

    EXPECT_EQ(SelDirPath, ProgramFolder() + "\\Sample");
    // Both descriptions name the same folder, because the alternate set is a copy of the base set
    // and was not loaded from a place of its own.
    EXPECT_EQ(DataSetDescription[0], SelDirPath);
    EXPECT_EQ(DataSetDescription[1], SelDirPath);
    EXPECT_EQ(w->DescriptionText[0]->text(), SelDirPath);
    EXPECT_TRUE(w->ListView1[1]->isHidden());
    EXPECT_TRUE(w->DescriptionText[1]->isHidden());
    EXPECT_EQ(GPOs[1].RootDirectory, SelDirPath + "\\morvitdom\\");
    // The base data set was copied into the alternate one.
    EXPECT_EQ(NumGPO[1], 1);
    EXPECT_EQ(NumSettings[1], 2);
    // FirstSettings is the index just before a set's first row, not the row itself. With two base
    // rows the alternate set has FirstSettings 2 and NumSettings 2, so its rows are 3 and 4.
    EXPECT_EQ(FirstSettings[1], 2);

    // The tree of data set 0: roots open, extensions closed, one row per node.
    QTreeWidget* tree = w->RegTree;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Machine");
    EXPECT_EQ(VarnekFrm::NodeKey(tree->topLevelItem(0)), "B0");
    EXPECT_EQ(VarnekFrm::NodeKey(tree->topLevelItem(1)), "C0");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList{"Admin Template"});
    EXPECT_EQ(Children(tree->topLevelItem(1)), QStringList{"Scripts"});
    QTreeWidgetItem* admin = Node(tree, "Machine/Admin Template");
    EXPECT_FALSE(admin->isExpanded());
    EXPECT_EQ(VarnekFrm::NodeKey(admin), QString(QChar(75 + AdminTemplateExt)) + "U0");
    EXPECT_EQ(VarnekFrm::NodeKey(Node(tree, "User/Scripts")), QString(QChar(75 + ScriptsExt)) + "M0");
    QTreeWidgetItem* ms = Node(tree, "Machine/Admin Template/Software/Policies/Microsoft");
    // The number after "I" is an index into Settings: this key's chain of rows starts at row 1,
    // the Machine row added above.
    EXPECT_EQ(VarnekFrm::NodeKey(ms), "SI1");
    // In the main view, picture 2 belongs to a node that has rows of its own and picture 1 to a
    // node that only leads deeper, such as the extension node on the next line.
    EXPECT_EQ(VarnekFrm::NodeImage(ms), 2);
    EXPECT_EQ(VarnekFrm::NodeImage(admin), 1);
}

TEST_F(Viewer, ASampleFolderWithoutDataLeavesAnEmptyWindow) {
    testworld::WriteFile(testworld::Root() + "/bin/Sample/GPOInfo.TXT", "x\r\n");  // no LinkInfo.TXT
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "not connected");
    ui.AnswerModal([](QDialog*) { return 0; }, "WizardRequest");
    // This message takes the place of the load-status window, so no answer for "LoadingData" is
    // queued.
    ui.AnswerMsgBox(vbOK, ProgramFolder() + "\\Sample does not contain sample data");
    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    EXPECT_TRUE(ui.AllAnswered());
    // A nonzero CancelFlag is how the abandoned load shows afterwards. Nothing was copied to the
    // alternate set, and its list is still visible, while a completed load hides it.
    EXPECT_NE(CancelFlag, 0);
    EXPECT_EQ(NumGPO[1], 0);
    EXPECT_FALSE(MainVarnekFrm->ListView1[1]->isHidden());
    // The title names the domain although no GPO was loaded, so it does not depend on the model's
    // contents.
    EXPECT_EQ(MainVarnekFrm->windowTitle(), "Varnek for Domain=morvitdom");
}

TEST_F(Viewer, AStoredWizardAnswerSkipsTheQuestionAndTheWizardCommandStillOpensIt) {
    // With the answer stored before the window opens, the wizard question must not appear. That is
    // why no "WizardRequest" answer is queued below.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), "Wizard", "No", MayExist);
    WriteSampleFolder();
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "not connected");
    // Returns without adding a GPO: this test is about the order of windows, and start-up has to
    // get through an empty model as well.
    ui.AnswerModal([](QDialog*) { return 0; }, "LoadingData");
    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    EXPECT_TRUE(ui.AllAnswered());
    int wizard = 0;
    // The command goes through this hook, so a counter can stand in for the wizard. The stored
    // "No" governs the question at start-up but not the command: the count goes from 0 to 1.
    StartupCalls.ShowTaskWizard = [&wizard] { ++wizard; };
    MainVarnekFrm->wiz->trigger();
    EXPECT_EQ(wizard, 1);
}

// ---- Tree shape, keys and paths ----

TEST_F(Viewer, KeyPathsBecomeSortedLevelsAndEveryPartCounts) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a;
        a.name = "Alpha";
        a.guid = "{A}";
        a.rows = {
            Row(0, AdminTemplateExt, "Software\\Zeta", "z", "1"),
            Row(0, AdminTemplateExt, "SOFTWARE\\_under", "u", "1"),
            Row(0, AdminTemplateExt, "software\\Zeta", "z2", "2"),  // same node as the first row
            Row(0, AdminTemplateExt, "Software\\9lives", "n", "1"),
            Row(0, AdminTemplateExt, "", "nowhere", "1"),                 // no key path: in no node
            Row(0, AdminTemplateExt, "Left\\\\Right", "d", "1"),          // a doubled backslash
            Row(0, AdminTemplateExt, "Trail\\", "t", "1"),                // a trailing backslash
            Row(0, AdminTemplateExt, "Software\\User\\Shell", "s", "1"),  // a key part named like a root
            Row(0, SecurityExt, "Software\\Zeta", "sec", "1", 2),
            Row(1, AdminTemplateExt, "Software\\Zeta", "uz", "1"),
        };
        model::AddGpo(a);
    });
    QTreeWidget* tree = w->RegTree;
    EXPECT_EQ(Children(tree->topLevelItem(0)), (QStringList{"Admin Template", "Security"}));
    QTreeWidgetItem* admin = Node(tree, "Machine/Admin Template");
    // "Software", "SOFTWARE" and "software" have become one node that carries the first row's
    // spelling. The row without a key path has added no node with an empty text.
    EXPECT_EQ(Children(admin), (QStringList{"Left", "Software", "Trail"}));
    // Case-insensitive sharing, the first row's text, digits first, "_" after letters.
    EXPECT_EQ(Children(Child(admin, "Software")), (QStringList{"9lives", "User", "Zeta", "_under"}));
    // "Left", an empty part and "Right" come out of the doubled backslash; the empty part makes no
    // level of its own. In the same way, the empty part after "Trail\" makes no child below.
    EXPECT_EQ(Children(Child(admin, "Left")), QStringList{"Right"});
    EXPECT_EQ(Child(admin, "Trail")->childCount(), 0);

    // Rows: 1 z, 2 u... in the order the GPO's rows were laid out by extension.
    QTreeWidgetItem* zeta = Node(tree, "Machine/Admin Template/Software/Zeta");
    const QString key = VarnekFrm::NodeKey(zeta);
    ASSERT_TRUE(key.startsWith("SI"));
    // Skips "SI" to get the row index. The key holds the node's last row, and NodeLink leads back
    // from there to earlier ones: z2, then z, then 0. Row 0 holds no setting, so 0 can serve as
    // the end of the chain.
    const qint32 last = key.mid(2).toInt();
    EXPECT_EQ(Settings[size_t(last)].Name, "z2");
    const qint32 before = w->FormSettings()[size_t(last)].NodeLink;
    EXPECT_EQ(Settings[size_t(before)].Name, "z");
    EXPECT_EQ(w->FormSettings()[size_t(before)].NodeLink, 0);

    // The path climbs to the side root whatever a key part is called.
    QTreeWidgetItem* shell = Node(tree, "Machine/Admin Template/Software/User/Shell");
    EXPECT_EQ(w->Buildname(shell), "Machine\\Admin Template\\Software\\User\\Shell");
    EXPECT_EQ(w->Buildname(tree->topLevelItem(1)), "User");
    // Outside the Preferences extension there is no preference type, and the answer is an empty
    // text.
    EXPECT_EQ(w->BuildPreferenceType(shell), "");
    // The same key on the other side and under another extension are other nodes.
    EXPECT_NE(Node(tree, "User/Admin Template/Software/Zeta"), nullptr);
    EXPECT_NE(Node(tree, "Machine/Security/Software/Zeta"), nullptr);

    // The row without a key path is listed nowhere.
    for (QTreeWidgetItem* n : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive)) {
        const QString k = VarnekFrm::NodeKey(n);
        // "I" introduces the first row in a key of the base set, and a node without rows has none.
        // The leading character of an extension node can't be mistaken for it: that one is 75 or
        // above, and "I" is 73.
        const int at = k.indexOf('I');
        if (at >= 0) {
            // Follows the whole chain of the node until link 0. The conversion works because
            // nothing follows the digits in this view; a compare key such as "RI3TJ9" would
            // convert to 0 and the loop would not run.
            for (qint32 r = k.mid(at + 1).toInt(); r; r = w->FormSettings()[size_t(r)].NodeLink)
                EXPECT_NE(Settings[size_t(r)].Name, "nowhere");
        }
    }
}

TEST_F(Viewer, PartsThatUpperCaseAlikeShareANodeInEveryScript) {
    // Written apart, so each shared node is found again later, not from the row before.
    const char* const paths[] = {"Software\\\u00c4pfel",  "Software\\Zebra",      "software\\\u00e4pfel",
                                 "Software\\Stra\u00dfe", "Software\\\u03a9mega", "SOFTWARE\\STRASSE",
                                 "Software\\apfel",       "Software\\\u00d6lung", "Software\\\u03c9MEGA",
                                 "Software\\zebra"};
    VarnekFrm* w = OpenMain([&] {
        model::GpoSpec a;
        a.name = "Alpha";
        // The rows differ in their path alone, so the number of rows listed at a node is the
        // number of paths that fell together on it.
        for (const char* path : paths) a.rows.push_back(Row(0, AdminTemplateExt, QString::fromUtf8(path), "v", "1"));
        model::AddGpo(a);
    });
    // Each node keeps the first row's text; siblings in the order of their upper-cased code units.
    QTreeWidgetItem* software = Node(w->RegTree, "Machine/Admin Template/Software");
    // By first code unit the order is A (0x41), S (0x53), Z (0x5A), then 0xC4, 0xD6 and 0x3A9. A
    // sort by the rules of a language would put the umlauts beside their base letters, and
    // comparing unconverted text would put "apfel" after "Zebra".
    EXPECT_EQ(Children(software),
              (QStringList{"apfel", "Stra\u00dfe", "Zebra", "\u00c4pfel", "\u00d6lung", "\u03a9mega"}));
    // The counts add up to the ten paths. The sharp s upper-cases to "SS", which is why that node
    // also takes the row written "STRASSE". An umlaut keeps its dots, so "apfel" stays alone with
    // one row.
    const struct {
        const char* text;
        int rows;
    } nodes[] = {{"apfel", 1},      {"Stra\u00dfe", 2}, {"Zebra", 2},
                 {"\u00c4pfel", 2}, {"\u00d6lung", 1},  {"\u03a9mega", 2}};
    for (const auto& n : nodes) {
        w->RegTree_NodeClick(Child(software, QString::fromUtf8(n.text)));
        EXPECT_EQ(w->ListView1[0]->topLevelItemCount(), n.rows) << n.text;
    }
}

TEST_F(Viewer, AKeyPathOfAnyDepthIsShownSelectedBuiltAgainAndClosed) {
    // Deeper than the stack holds a recursive layout or delete of the path.
    constexpr int depth = 400000;
    // 400,000 parts and 399,999 backslashes, a text of 799,999 characters. The shallow second row
    // shows that ordinary paths are still treated as usual beside it.
    const QString deep = QStringList(depth, QStringLiteral("k")).join(QLatin1Char('\\'));
    VarnekFrm* w = OpenMain([&] {
        model::GpoSpec a;
        a.name = "Deep";
        a.guid = "{D}";
        a.rows = {Row(0, AdminTemplateExt, deep, "deepest", "1"),
                  Row(0, AdminTemplateExt, "Software\\Policies\\Vendor\\App", "app", "1")};
        model::AddGpo(a);
    });
    QTreeWidget* tree = w->RegTree;
    QCoreApplication::processEvents();  // the tree is laid out and painted

    // An ordinary path is open on every level below its closed extension.
    QTreeWidgetItem* admin = Node(tree, "Machine/Admin Template");
    EXPECT_FALSE(admin->isExpanded());
    for (const char* path : {"Machine/Admin Template/Software", "Machine/Admin Template/Software/Policies",
                             "Machine/Admin Template/Software/Policies/Vendor"})
        EXPECT_TRUE(Node(tree, path)->isExpanded()) << path;

    QTreeWidgetItem* deepest = Child(admin, "k");
    // Starts at 1 because the first "k" below the extension is already a level. The walk is a
    // loop, not a recursion, for the same reason as the code under test; it takes 399,999 steps
    // and ends at the node without a child.
    int levels = 1;
    for (; deepest && deepest->childCount() == 1; ++levels) deepest = deepest->child(0);
    ASSERT_EQ(levels, depth);
    // Made current by the tree itself, which scrolls to it.
    tree->setFocus();
    // No call of RegTree_NodeClick here: the window has to follow the tree's own change of current
    // item, which GlobalNode and the filled list then confirm.
    tree->setCurrentItem(deepest);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->currentItem(), deepest);
    EXPECT_EQ(w->GlobalNode, deepest);
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1[0]->topLevelItem(0)->text(0), "deepest");
    // A path this long is shortened in the label, which then begins with ".. ". The check covers
    // the start of the text only.
    EXPECT_TRUE(w->BaseValueLab->text().startsWith(".. Machine\\Admin Template\\k\\k\\"));

    // Built again over the open tree, then the window goes with its tree.
    w->LoadTreeview();
    QCoreApplication::processEvents();
    // The node is looked up anew after the rebuild; item pointers taken from the earlier tree are
    // not used again.
    EXPECT_TRUE(Node(tree, "Machine/Admin Template/Software/Policies/Vendor")->isExpanded());
    // Deleting the window also frees the chain of 400,000 nested items, which must not cost one
    // stack frame per level. The test does this itself, so that it happens within its own body.
    delete MainVarnekFrm.data();
    EXPECT_TRUE(MainVarnekFrm.isNull());
}

TEST_F(Viewer, AGpoLeftOutOfTheMainViewContributesNoRows) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a, b;
        a.name = "Shown";
        b.name = "Hidden";
        a.rows = {Row(0, AdminTemplateExt, "Software\\A", "a", "1")};
        b.rows = {Row(0, AdminTemplateExt, "Software\\B", "b", "1")};
        model::AddGpo(a);
        model::AddGpo(b);
    });
    // GPOs are numbered from 1, so index 2 is "Hidden". The flag takes effect when ShowData builds
    // the tree again, and key "B", which no other GPO sets, disappears altogether.
    GPOs[2].Selected = false;
    w->ShowData();
    EXPECT_EQ(Children(Node(w->RegTree, "Machine/Admin Template/Software")), QStringList{"A"});
}

// ---- Node lists ----

TEST_F(Viewer, ANodeClickListsItsRowsSortedAndSelectsTheFirst) {
    VarnekFrm* w = OpenMain([] {
        // Entry 0 is left blank, as the list counts from 1. The GPOs below spell their domains in
        // another case on purpose: "MORVITDOM" must still be known as the window's own domain and
        // get no prefix, and "other" must be shown as "[Other]", the spelling in this list.
        DomainInfo.assign(3, DomainEntry{});
        DomainInfo[1].Domain = "morvitdom";
        DomainInfo[2].Domain = "Other";
        model::GpoSpec a, b;
        a.name = "First GPO";
        a.domain = "MORVITDOM";
        b.name = "Second GPO";
        b.domain = "other";
        a.rows = {Row(0, AdminTemplateExt, "Software\\K", "Zulu", "26"),
                  Row(0, AdminTemplateExt, "Software\\K", "Alpha", "1")};
        b.rows = {Row(0, AdminTemplateExt, "Software\\K", "Mike", "13")};
        model::AddGpo(a);
        model::AddGpo(b);
    });
    // The sample load names its single domain; this model has two.
    QTreeWidgetItem* k = Node(w->RegTree, "Machine/Admin Template/Software/K");
    QTreeWidgetItem* software = k->parent();
    // Taken before the first click, so that the later checks compare against the picture without
    // highlight.
    const int image = VarnekFrm::NodeImage(k);

    w->RegTree_NodeClick(software);  // a node that only leads deeper lists nothing
    EXPECT_EQ(w->ListView1[0]->topLevelItemCount(), 0);
    EXPECT_EQ(w->SelectedPolFrmItemIndex, 0);
    // The highlight adds 8 to a node's own picture, 1 to 9 here. When K is clicked next, this node
    // goes back to 1 and K goes from 2 to 10.
    EXPECT_EQ(VarnekFrm::NodeImage(software), 1 + 8);

    w->RegTree_NodeClick(k);
    EXPECT_EQ(VarnekFrm::NodeImage(software), 1);
    EXPECT_EQ(VarnekFrm::NodeImage(k), image + 8);
    EXPECT_EQ(w->GlobalNode, k);
    EXPECT_EQ(w->FindNode, k);
    EXPECT_EQ(w->BaseValueLab->text(), "Machine\\Admin Template\\Software\\K");
    QTreeWidget* list = w->ListView1[0];
    EXPECT_FALSE(list->isHidden());
    EXPECT_TRUE(w->ListView1[1]->isHidden());
    EXPECT_EQ(w->ListView1[1]->topLevelItemCount(), 0);
    EXPECT_EQ(Headers(list), (QStringList{"Name", "Type", "Value", "Source Policy"}));
    // The rows were added as Zulu, Alpha, Mike, from two GPOs; the list is sorted by name and the
    // other columns move along with it.
    EXPECT_EQ(ColumnVarnekFrmTest(list, 0), (QStringList{"Alpha", "Mike", "Zulu"}));
    EXPECT_EQ(ColumnVarnekFrmTest(list, 2), (QStringList{"1", "13", "26"}));
    EXPECT_EQ(ColumnVarnekFrmTest(list, 3), (QStringList{"First GPO", "[Other] Second GPO", "First GPO"}));
    // After sorting, a row's place in the list says nothing about its index in Settings. RowTag
    // carries that index, and it is also what SelectedPolFrmItemIndex holds.
    EXPECT_EQ(Settings[size_t(VarnekFrm::RowTag(list->topLevelItem(1)))].Name, "Mike");
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_EQ(w->SelectedPolFrmItemIndex, VarnekFrm::RowTag(list->topLevelItem(0)));
    EXPECT_FALSE(IsRedVarnekFrmTest(list->topLevelItem(0)));
    // An administrative-template row can be viewed through its templates.
    EXPECT_TRUE(w->ViewViaADM->isEnabled());

    // Clicking the current node again keeps its picture.
    w->RegTree_NodeClick(k);
    // The highlight must not be added twice: K stays at 10 and does not go to 18.
    EXPECT_EQ(VarnekFrm::NodeImage(k), image + 8);
}

TEST_F(Viewer, PreferencesRowsBuildTheirColumnsFromTheItemProperties) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a, b;
        a.name = "Drives A";
        b.name = "Drives B";
        a.domain = b.domain = "morvitdom";
        // The blank Note must not make a column, and the filter property must turn "Filtered" to
        // "Yes" besides getting a column of its own.
        a.rows = {Row(1, PreferencesExt, "Drive Maps\\Maps", Items({"Letter", "Path", "Note", "FilterCol1"}),
                      Items({"H", "\\\\srv\\home", "  ", "User in group X"}), 3)};
        // Letter occurs twice on purpose: the values of a repeated property are joined, so K and L
        // become "K-L" in one cell. Two names that begin with "disabled", in either case, act on
        // the same "Disabled" column.
        b.rows = {Row(1, PreferencesExt, "Drive Maps\\Maps",
                      Items({"Action", "Letter", "Letter", "Disabled", "Label", "disabled-Item"}),
                      Items({"Update", "K", "L", "Maybe", "Kept", "yes please"}), 3),
                  Row(1, PreferencesExt, "Drive Maps\\Maps", "", "", 3)};
        model::AddGpo(a);
        model::AddGpo(b);
    });
    QTreeWidgetItem* maps = Node(w->RegTree, "User/Preferences/Drive Maps/Maps");
    // The type is the side plus the first level below the Preferences node. Deeper nodes give the
    // same answer as the type node, and the Preferences node itself gives an empty text.
    EXPECT_EQ(w->BuildPreferenceType(maps), "User\\Drive Maps");
    EXPECT_EQ(w->BuildPreferenceType(maps->parent()), "User\\Drive Maps");
    EXPECT_EQ(w->BuildPreferenceType(maps->parent()->parent()), "");

    w->RegTree_NodeClick(maps);
    EXPECT_EQ(w->PreferenceType, "User\\Drive Maps");
    QTreeWidget* list = w->PreferenceView[0];
    EXPECT_FALSE(list->isHidden());
    EXPECT_TRUE(w->ListView1[0]->isHidden());
    EXPECT_TRUE(w->PreferenceView[1]->isHidden());
    EXPECT_FALSE(w->ViewPrefbutton->isHidden());
    // Columns in the order the items made them (a node's chain starts at its
    // last row): new ones before the filter columns, "Action" always fourth;
    // a blank value makes no column.
    EXPECT_EQ(Headers(list), (QStringList{"Source Policy", "Disabled", "Filtered", "Action", "Letter", "Label",
                                          "disabled-Item", "Path", "FilterCol1"}));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(ColumnVarnekFrmTest(list, 0), (QStringList{"Drives A", "Drives B", "Drives B"}));
    const QTreeWidgetItem* first = list->topLevelItem(0);
    EXPECT_EQ(first->text(1), "No");
    EXPECT_EQ(first->text(2), "Yes");
    EXPECT_EQ(first->text(3), "");
    EXPECT_EQ(first->text(4), "H");
    EXPECT_EQ(first->text(7), "\\\\srv\\home");
    EXPECT_EQ(first->text(8), "User in group X");
    // The row with properties and the empty item (sorted by source, stable).
    const QTreeWidgetItem* second = list->topLevelItem(1);
    const QTreeWidgetItem* third = list->topLevelItem(2);
    // Both rows of "Drives B" have the same sort value, so the test doesn't assume which comes
    // first. It tells them apart by the Action column, which just one of them fills.
    const QTreeWidgetItem* full = second->text(3).isEmpty() ? third : second;
    const QTreeWidgetItem* empty = full == second ? third : second;
    EXPECT_EQ(full->text(3), "Update");
    EXPECT_EQ(full->text(4), "K-L");
    EXPECT_EQ(full->text(1), "Yes");  // "Maybe" replaced "No", then the disabled- item said yes
    EXPECT_EQ(full->text(2), "No");
    EXPECT_EQ(full->text(5), "Kept");
    EXPECT_EQ(full->text(6), "yes please");
    EXPECT_EQ(full->text(7), "");
    // An item without properties still gets its row: the fixed columns say "No" and the remaining
    // ones stay empty.
    EXPECT_EQ(empty->text(1), "No");
    EXPECT_EQ(empty->text(2), "No");
    for (int c = 3; c < list->columnCount(); ++c) EXPECT_EQ(empty->text(c), "");
    // The first row was clicked for the user.
    EXPECT_TRUE(w->ViewPrefbutton->isEnabled());
    EXPECT_EQ(w->PreferenceItem, first);
    EXPECT_EQ(w->PreferenceViewIndex, 0);
    EXPECT_EQ(w->SelectedPolFrmItemIndex, VarnekFrm::RowTag(first));

    // A settings node afterwards hides the Preferences lists again.
    w->RegTree_NodeClick(Node(w->RegTree, "User"));
    EXPECT_TRUE(w->ViewPrefbutton->isHidden());
    EXPECT_TRUE(w->PreferenceView[0]->isHidden());
}

TEST_F(Viewer, APreferencesNodeWithoutRowsLeavesNoSelectedItem) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a;
        a.name = "Drives A";
        a.domain = "morvitdom";
        a.rows = {Row(1, PreferencesExt, "Drive Maps\\Maps", Items({"Letter"}), Items({"H"}), 3)};
        model::AddGpo(a);
    });
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps/Maps"));
    // Makes sure a row was selected, so that the null checked further down is a result of the next
    // click and not the initial state.
    ASSERT_NE(w->PreferenceItem, nullptr);

    // The type node lists nothing: its list is emptied and no row is selected.
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps"));
    EXPECT_EQ(w->PreferenceType, "User\\Drive Maps");
    EXPECT_EQ(w->PreferenceView[0]->topLevelItemCount(), 0);
    // Emptying a list deletes its items, so a pointer kept from the previous node would point at
    // freed memory. The window has to clear it along with the list.
    EXPECT_EQ(w->PreferenceItem, nullptr);
    EXPECT_FALSE(w->ViewPrefbutton->isEnabled());
    // No answer is queued yet, as a double click without a selected item is expected to do
    // nothing. The button, in contrast, answers with the message queued on the next line.
    w->PreferenceView_DblClick(0);
    testworld::Ui().AnswerMsgBox(vbOK, "You must select an item to view");
    w->ViewPrefbutton_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // A rebuild of the tree empties the lists the same way.
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps/Maps"));
    ASSERT_NE(w->PreferenceItem, nullptr);
    w->ShowData();
    EXPECT_EQ(w->PreferenceItem, nullptr);
}

// ---- Compare ----

class CompareView : public Viewer {
protected:
    VarnekFrm* w = nullptr;
    // The base fixture has to run first, then the load, which copies the base set into the
    // alternate one. The edits after that touch the alternate rows alone and come before a test
    // switches to a compare view, so the comparison sees them.
    void SetUp() override {
        Viewer::SetUp();
        w = OpenMain([] {
            model::GpoSpec a, b;
            a.name = "Alpha";
            b.name = "Beta";
            a.rows = {
                Row(0, AdminTemplateExt, "Soft\\Same", "v", "1"), Row(0, AdminTemplateExt, "Soft\\Changed", "v", "1"),
                Row(0, AdminTemplateExt, "Soft\\Changed", "w", "2"), Row(0, AdminTemplateExt, "Soft\\Gone", "v", "1"),
                Row(0, AdminTemplateExt, "Soft\\Case", "Name", "Value")};
            b.rows = {Row(0, AdminTemplateExt, "Soft\\Moved", "v", "1")};
            model::AddGpo(a);
            model::AddGpo(b);
        });
        // The alternate data set: rows 7..12 copy rows 1..6.
        auto alt = [](const QString& key, const QString& name) -> SettingEntry& {
            // With FirstSettings[1] at 6 and six rows in the set, the loop covers 7 to 12, so a
            // base row with the same key and name can't be returned by mistake.
            for (qint32 i = FirstSettings[1] + 1; i <= FirstSettings[1] + NumSettings[1]; ++i)
                if (Settings[size_t(i)].KeyPath == key && Settings[size_t(i)].Name == name) return Settings[size_t(i)];
            ADD_FAILURE() << "no alternate row " << key.toStdString();
            // A reference has to be returned even when nothing was found. The failure is already
            // recorded, and entry 0 is no setting of either set, so the caller's write changes no
            // row that is compared.
            return Settings[0];
        };
        alt("Soft\\Changed", "w").Value = "3";
        alt("Soft\\Gone", "v").KeyPath = "Soft\\New";
        alt("Soft\\Case", "Name").Name = "NAME";
        // Looked up by its new name, because the line before has just renamed the row. Swapping
        // the two lines would need "Name" in both lookups.
        alt("Soft\\Case", "NAME").Value = "value";
        alt("Soft\\Moved", "v").GPOSource = FirstGPO[1] + 1;  // now from Alpha's copy
    }
    // Looks the node up afresh on each call, since switching views or options builds the tree
    // again. It gives null when the key has no node in the current view.
    QTreeWidgetItem* Key(const QString& leaf) { return Node(w->RegTree, "Machine/Admin Template/Soft/" + leaf); }
};

TEST_F(CompareView, CompareMarksKeysAndRowsThatDiffer) {
    w->ViewBoth_Click();
    EXPECT_TRUE(w->ViewBoth->isChecked());
    EXPECT_FALSE(w->ViewLoaded->isChecked());
    EXPECT_FALSE(w->ListView1[1]->isHidden());
    EXPECT_FALSE(w->HideMatching->isHidden());
    EXPECT_FALSE(w->SearchSameName->isHidden());

    // The pictures seen here: 5 when the key's rows all match, 8 when both sets have the key with
    // different rows, 3 when the base set alone has it and 4 when the alternate set alone has it.
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Same")), 5);
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Case")), 5);   // letter case does not count
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Moved")), 5);  // the GPO does not count
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Changed")), 8);
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Gone")), 3);
    EXPECT_EQ(VarnekFrm::NodeImage(Key("New")), 4);
    // A key present in both sets carries two row indexes, the base one after "I" and the alternate
    // one after "J". A node of one set has just one of these parts, as in "SI1" or "UJ2".
    EXPECT_TRUE(QRegularExpression("^RI\\d+TJ\\d+$").match(VarnekFrm::NodeKey(Key("Same"))).hasMatch());

    w->RegTree_NodeClick(Key("Changed"));
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), 2);
    ASSERT_EQ(w->ListView1[1]->topLevelItemCount(), 2);
    EXPECT_FALSE(IsRedVarnekFrmTest(w->ListView1[0]->topLevelItem(0)));  // v=1 in both
    EXPECT_TRUE(IsRedVarnekFrmTest(w->ListView1[0]->topLevelItem(1)));   // w=2 against w=3
    EXPECT_TRUE(IsRedVarnekFrmTest(w->ListView1[1]->topLevelItem(1)));
    // The colour is set on the whole row, up to the source column, and not on the value that
    // differs.
    EXPECT_TRUE(w->ListView1[0]->topLevelItem(1)->foreground(3).color() == QColor(255, 0, 0));

    // A key only in the alternate set: the base list is empty, the alternate row selected.
    w->RegTree_NodeClick(Key("New"));
    // The renamed copy of "Gone" exists in the alternate set alone, so the selection has to pass
    // over the empty base list to the other one.
    EXPECT_EQ(w->ListView1[0]->topLevelItemCount(), 0);
    ASSERT_EQ(w->ListView1[1]->topLevelItemCount(), 1);
    EXPECT_TRUE(w->ListView1[1]->topLevelItem(0)->isSelected());
    EXPECT_EQ(w->SelectedPolFrmItemIndex, VarnekFrm::RowTag(w->ListView1[1]->topLevelItem(0)));

    // One record per key path, held in upper case, with chains and flags kept apart for the two
    // data sets.
    const auto& records = w->KeyRecords();
    const auto record = [&](const QString& key) {
        for (const KeyRecordEntry& r : records)
            if (r.UpperKey == key) return r;
        ADD_FAILURE() << key.toStdString();
        return KeyRecordEntry{};
    };
    EXPECT_TRUE(record("SOFT\\NEW").AltUnmatched);
    EXPECT_FALSE(record("SOFT\\NEW").BaseUnmatched);
    EXPECT_EQ(record("SOFT\\NEW").FirstRow[0], 0);
    // One differing row is enough to flag the key: v=1 matches here, but w=2 has no equal on the
    // other side.
    EXPECT_TRUE(record("SOFT\\CHANGED").BaseUnmatched);
    EXPECT_FALSE(record("SOFT\\SAME").BaseUnmatched || record("SOFT\\SAME").AltUnmatched);

    // Keys whose entries all match leave the tree; the others keep all their rows.
    w->HideMatching->click();
    EXPECT_EQ(Children(Node(w->RegTree, "Machine/Admin Template/Soft")), (QStringList{"Changed", "Gone", "New"}));
    w->RegTree_NodeClick(Key("Changed"));
    // Hiding works by key, not by row: the matching v=1 is still listed because w differs.
    EXPECT_EQ(w->ListView1[0]->topLevelItemCount(), 2);

    // With the policy name in the compare, the row that changed GPO differs.
    w->HideMatching->click();
    w->SearchSameName->click();
    // "Moved" has equal name and value but now comes from Alpha's copy instead of Beta's. Picture
    // 8 therefore appears only once the policy name counts, while "Same" keeps its GPO and stays
    // at 5.
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Moved")), 8);
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Same")), 5);

    // Back to the main view: one data set, no compare pictures, no red.
    w->ViewLoaded_Click();
    EXPECT_TRUE(w->HideMatching->isHidden());
    EXPECT_TRUE(w->ListView1[1]->isHidden());
    EXPECT_EQ(VarnekFrm::NodeImage(Key("Changed")), 2);
    // The main view is built from the base set, and "New" was made by renaming an alternate row.
    EXPECT_EQ(Key("New"), nullptr);
    w->RegTree_NodeClick(Key("Changed"));
    EXPECT_FALSE(IsRedVarnekFrmTest(w->ListView1[0]->topLevelItem(1)));
}

TEST_F(CompareView, TheAlternateViewShowsOnlyTheAlternateSet) {
    w->ViewAlt_Click();
    EXPECT_TRUE(w->ListView1[0]->isHidden());
    EXPECT_FALSE(w->ListView1[1]->isHidden());
    // The alternate copy of "Gone" was renamed to "New", so in this view the old key has no rows
    // and no node.
    EXPECT_EQ(Key("Gone"), nullptr);
    w->RegTree_NodeClick(Key("New"));
    EXPECT_EQ(w->ListView1[1]->topLevelItemCount(), 1);
    // The hidden base list leaves no gap: the alternate list moves up to the same top edge.
    EXPECT_EQ(w->ListView1[1]->geometry().top(), w->ListView1[0]->geometry().top());
}

TEST_F(Viewer, OneBaseRowMatchesEveryEqualAlternateRow) {
    VarnekFrm* w = OpenMain([] {
        model::GpoSpec a;
        a.name = "A";
        a.rows = {Row(0, AdminTemplateExt, "K", "v", "1"), Row(0, AdminTemplateExt, "K", "x", "9")};
        model::AddGpo(a);
    });
    // FirstSettings[1] is 2, so this is row 4, the copy of x=9. Turned into v=1, it makes
    // alternate rows 3 and 4 equal, and both equal to base row 1.
    Settings[size_t(FirstSettings[1] + 2)].Name = "v";
    Settings[size_t(FirstSettings[1] + 2)].Value = "1";
    w->ViewBoth_Click();
    const auto& fs = w->FormSettings();
    // A match does not use up the base row: row 1 answers for rows 3 and 4 alike. Base row 2, x=9,
    // has lost its partner and stays unmatched.
    EXPECT_TRUE(fs[1].Matched);
    EXPECT_FALSE(fs[2].Matched);
    EXPECT_TRUE(fs[3].Matched);
    EXPECT_TRUE(fs[4].Matched);
    // The record's chains list their rows in ascending order per data set.
    const KeyRecordEntry& r = w->KeyRecords()[1];
    // FirstRow and LastRow are indexed by data set, and 1 to 2 and 3 to 4 are the two chains. They
    // run upwards, the opposite of NodeLink, which starts at a node's last row.
    EXPECT_EQ(r.FirstRow[0], 1);
    EXPECT_EQ(w->NextSettingLink()[1], 2);
    EXPECT_EQ(r.FirstRow[1], 3);
    EXPECT_EQ(w->NextSettingLink()[3], 4);
    EXPECT_EQ(r.LastRow[1], 4);
}

TEST_F(Viewer, CopyDataToAltShiftsEveryIndexOfTheCopy) {
    // The window is not loaded; the copy works on the global model and on the tables of this
    // object.
    VarnekFrm w;
    for (int g = 0; g < 3; ++g) {
        model::GpoSpec spec;
        spec.name = QString("G%1").arg(g);
        // Four rows for the first GPO and three for each of the others, ten in all. The uneven
        // counts make a wrong offset visible.
        for (int r = 0; r < (g == 0 ? 4 : 3); ++r)
            spec.rows.push_back(Row(0, AdminTemplateExt, "K", QString("n%1").arg(r), "1"));
        model::AddGpo(spec);
    }
    const qint32 root = model::AddOu("CORP", "[CORP]", "corp", "", 0, 0);
    model::AddOu("CORP", "OU=A", "corp/A", "", 0, root);
    // The first two fields are the OU and the GPO. The entry below has -1 for its GPO, which
    // stands for none and must not be shifted.
    Connection.push_back(ConnectionEntry{2, 2, 0, 1});
    Connection.push_back(ConnectionEntry{1, -1, 0, 1});
    // The order matters: the counts of the base set come first, then its GPOs are marked as
    // selected, and the copy is made from that state.
    SetDataSetCounts(0);
    w.ResetSelectedGPOS(0);
    w.CopyDataToAlt();
    EXPECT_EQ(NumGPO[0], 3);
    EXPECT_EQ(NumGPO[1], 3);
    EXPECT_EQ(FirstGPO[1], 3);
    EXPECT_EQ(NumSettings[1], 10);
    // Rows shift by the ten base rows, so 13 is the copy of 3, and their GPO numbers shift by the
    // three base GPOs.
    EXPECT_EQ(Settings[13].Name, Settings[3].Name);
    EXPECT_EQ(Settings[13].GPOSource, Settings[3].GPOSource + 3);
    const ExtRange& src = GPOs[2].ExtSettings[0][size_t(AdminTemplateExt)];
    const ExtRange& copy = GPOs[5].ExtSettings[0][size_t(AdminTemplateExt)];
    EXPECT_EQ(copy.First, src.First + 10);
    // GPO 2 has no Scripts rows. The start of an empty range is copied as it is, while the filled
    // range above moved by ten.
    EXPECT_EQ(GPOs[5].ExtSettings[0][size_t(ScriptsExt)].First, GPOs[2].ExtSettings[0][size_t(ScriptsExt)].First);
    // The two base OUs become 3 and 4. Parent 1 turns into 3 for the copied child, but a root
    // keeps parent 0, which stands for no parent.
    EXPECT_EQ(OU[4].Parent, 3);
    EXPECT_EQ(OU[3].Parent, 0);
    // GPO 2 shifts by three to 5 and OU 2 by two to 4: each index moves by the count of its own
    // kind.
    EXPECT_EQ(Connection[3].GPOSource, 5);
    EXPECT_EQ(Connection[3].OUSource, 4);
    EXPECT_EQ(Connection[4].GPOSource, -1);
    // The main window's tables cover both sets, and the copy's GPOs are applied.
    EXPECT_EQ(w.FormSettings().size(), Settings.size());
    EXPECT_TRUE(w.GPOPriorities()[4].Applied);
    EXPECT_EQ(GPOs[1].ExtSettings[0][0].Count, 4);  // the side's total in slot 0
}

// ---- Precedence ----

TEST_F(Viewer, TheResultantWindowGreysRowsThatAGpoOfHigherOrderSetsAgain) {
    model::GpoSpec low, high, out;
    low.name = "Low";
    high.name = "High";
    out.name = "Excluded";
    low.rows = {Row(0, AdminTemplateExt, "Soft\\K", "Wallpaper", "a"), Row(0, AdminTemplateExt, "Soft\\K", "Only", "x"),
                Row(1, AdminTemplateExt, "Soft\\K", "Wallpaper", "u"),
                Row(1, PreferencesExt, "Drive Maps", Items({"Letter"}), Items({"H"}), 3)};
    high.rows = {Row(0, AdminTemplateExt, "soft\\k", "**del.WALLPAPER", ""),
                 Row(1, PreferencesExt, "Drive Maps", Items({"Letter"}), Items({"K"}), 3)};
    out.rows = {Row(0, AdminTemplateExt, "Soft\\K", "Wallpaper", "z")};
    model::AddGpo(low);
    model::AddGpo(high);
    model::AddGpo(out);
    SetDataSetCounts(0);
    // Arguments are side, GPO, order and excluded, and the greater order wins. On the Machine side
    // Low has 2 and High the greater of 3 and 5; on the User side Low has 4 and High 1. High
    // therefore wins for Machine and Low for User.
    BuildViewerResultantList = [] {
        RPSGPOs.push_back(Entry(0, 1, 2, false));
        RPSGPOs.push_back(Entry(0, 2, 3, false));
        RPSGPOs.push_back(Entry(0, 2, 5, false));  // linked twice: the greater order counts
        RPSGPOs.push_back(Entry(1, 1, 4, false));
        RPSGPOs.push_back(Entry(1, 2, 1, false));
        RPSGPOs.push_back(Entry(0, 3, 9, true));
    };
    auto* w = new VarnekFrm;
    ResultantViewer = w;
    w->ScreenType = 1;
    w->Load();
    EXPECT_TRUE(ResultantScreenLoaded);
    EXPECT_EQ(w->windowTitle(), "Resultant Policy Settings Display");
    EXPECT_EQ(w->GPOPriorities()[2].Order[0], 5);
    // The excluded entry has the greatest order of all, 9, but it must not count: the GPO stays
    // unapplied with order 0.
    EXPECT_FALSE(w->GPOPriorities()[3].Applied);
    EXPECT_EQ(w->GPOPriorities()[3].Order[0], 0);

    const auto& fs = w->FormSettings();
    // The side is part of the search because Low sets "Wallpaper" on both. The answer is 0 when no
    // row fits.
    auto row = [](qint32 g, const QString& name, short side) {
        for (size_t i = 1; i < Settings.size(); ++i)
            if (Settings[i].GPOSource == g && Settings[i].Name == name && Settings[i].UserMach == side)
                return qint32(i);
        return qint32(0);
    };
    // A "**del." entry competes for the value it deletes, without regard to letter case in name or
    // key path. High has order 5 against 2, so Low's row is overwritten and the deleting entry
    // stands.
    EXPECT_TRUE(fs[size_t(row(1, "Wallpaper", 0))].Overwritten);
    EXPECT_FALSE(fs[size_t(row(2, "**del.WALLPAPER", 0))].Overwritten);
    EXPECT_FALSE(fs[size_t(row(1, "Only", 0))].Overwritten);
    EXPECT_FALSE(fs[size_t(row(1, "Wallpaper", 1))].Overwritten);  // other side
    EXPECT_FALSE(fs[size_t(row(3, "Wallpaper", 0))].Displayit);    // excluded GPO
    // Preferences items of one kind and path compete by their property names.
    EXPECT_FALSE(fs[size_t(row(1, Items({"Letter"}), 1))].Overwritten);
    // The User side goes the other way, 4 against 1. The items have different letters, H and K,
    // but the same property name, and that makes them rivals.
    EXPECT_TRUE(fs[size_t(row(2, Items({"Letter"}), 1))].Overwritten);

    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Soft/K"));
    QTreeWidget* list = w->ListView1[0];
    // Three rows and not four: the "Wallpaper" of the excluded GPO is not displayed at all, in
    // contrast to an overwritten row, which stays and turns grey.
    EXPECT_EQ(ColumnVarnekFrmTest(list, 0), (QStringList{"**del.WALLPAPER", "Only", "Wallpaper"}));
    EXPECT_FALSE(IsGrey(list->topLevelItem(0)));
    EXPECT_FALSE(IsGrey(list->topLevelItem(1)));
    EXPECT_TRUE(IsGrey(list->topLevelItem(2)));
    EXPECT_EQ(list->topLevelItem(2)->foreground(3).color(), QColor(192, 192, 192));
    // Grey wins over the compare red.
    w->ViewBoth_Click();
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Soft/K"));
    for (int i = 0; i < w->ListView1[0]->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = w->ListView1[0]->topLevelItem(i);
        if (item->text(0) == "Wallpaper") {
            EXPECT_TRUE(IsGrey(item));
        }
    }
}

TEST_F(Viewer, AMachineSummaryShowsTheGposOfItsCalculatedList) {
    model::GpoSpec a, b;
    a.name = "Applied";
    b.name = "Other";
    a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "m", "1"), Row(1, ScriptsExt, "Logon", "u", "1", 2)};
    b.rows = {Row(1, AdminTemplateExt, "Soft\\B", "u", "1")};
    model::AddGpo(a);
    model::AddGpo(b);
    SetDataSetCounts(0);
    // Entry 0 is a blank, as the list counts from 1. The first real entry puts GPO 1 on the User
    // side with order 12.
    RPSGPOsShown = {RPSGPOEntry{}, Entry(1, 1, 12, false), Entry(0, 2, 0, false)};
    QTreeWidget linkedTo;
    linkedTo.setColumnCount(5);
    // The last column tells the calculation which side and order apply: "User 12" gives order 12
    // for User. The second item leaves it blank, and its GPO then adds nothing to the tree.
    auto* applied = new QTreeWidgetItem(QStringList{"Applied", "", "", "", "User 12"});
    applied->setData(0, Qt::UserRole, QString("1"));
    auto* notApplied = new QTreeWidgetItem(QStringList{"Other", "", "", "", ""});
    notApplied->setData(0, Qt::UserRole, QString("2"));
    // The tree takes ownership of both items and deletes them when it goes out of scope.
    linkedTo.addTopLevelItems({applied, notApplied});

    SubsetCaption = "Policies for 'PC1'";
    auto w = std::make_unique<VarnekFrm>();
    w->ScreenType = 3;
    w->ShowAllGPO = false;
    // Called before Load, which builds its tree from these priorities. The second argument is an
    // extension filter, and 0 means none.
    w->CalcGPOPriorities2(&linkedTo, 0);
    EXPECT_EQ(w->GPOPriorities()[1].Order[1], 12);
    EXPECT_TRUE(w->GPOPriorities()[1].ExtApplied[1][size_t(AdminTemplateExt)]);
    EXPECT_FALSE(w->GPOPriorities()[1].ExtApplied[0][size_t(AdminTemplateExt)]);
    // The GPO is applied per side and extension through ExtApplied, and its overall flag stays
    // false. Code that looked at Applied alone would leave this window empty.
    EXPECT_FALSE(w->GPOPriorities()[1].Applied);
    w->Load();
    EXPECT_EQ(w->windowTitle(), "Policies for 'PC1'");
    EXPECT_TRUE(w->UnloadForm->isVisible());
    EXPECT_FALSE(w->ViewLoaded->isVisible());
    // Only the user side of the applied GPO, whatever the row's own extension.
    EXPECT_EQ(Children(Node(w->RegTree, "User")), QStringList{"Scripts"});
    // GPO 1 has a Machine row too, but it was applied for the User side only, so the Machine root
    // stays without children.
    EXPECT_EQ(w->RegTree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(w->FormSettings()[2].Order, 12);

    // With an extension filter only that extension of the side is applied.
    w->CalcGPOPriorities2(&linkedTo, 5);
    EXPECT_TRUE(w->GPOPriorities()[1].ExtApplied[1][5]);
    // If ScriptsExt is 5 itself, the filter has rightly set this flag; the second operand makes
    // the check hold in that case as well.
    EXPECT_FALSE(w->GPOPriorities()[1].ExtApplied[1][size_t(ScriptsExt)] && ScriptsExt != 5);
}

TEST_F(Viewer, ASubsetWindowOfTheAlternateSetStartsInTheAlternateView) {
    model::GpoSpec a;
    a.name = "Only";
    a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "m", "1")};
    model::AddGpo(a);
    SetDataSetCounts(0);
    // This window serves only to fill the alternate set; the one under test is made further down.
    VarnekFrm copier;
    copier.ResetSelectedGPOS(0);
    copier.CopyDataToAlt();
    DataSetDescription = {"base", "alternate"};
    // Sized after the copy, so the flags cover both sets: entry 0 is unused, 1 is the base GPO and
    // 2 its copy. Flagging 2 asks for the alternate GPO.
    GPOsToShow.assign(GPOs.size(), false);
    GPOsToShow[2] = true;
    // Set before Load, together with the flags and the caption, since the window takes its data
    // set, its GPOs and its title from these globals.
    ShowAltDataSet = 1;
    SubsetCaption = "Multiple GPO's";
    auto w = std::make_unique<VarnekFrm>();
    w->ScreenType = 2;
    w->ShowAllGPO = true;
    w->Load();
    EXPECT_EQ(w->windowTitle(), "Multiple GPO's");
    // One GPO flagged: Edit has its GPO, whatever the caption reads.
    EXPECT_TRUE(w->EditPol->isEnabled());
    EXPECT_TRUE(w->ViewViaADM->isEnabled());
    EXPECT_TRUE(w->ViewAlt->isChecked());
    EXPECT_FALSE(w->FileIt->menuAction()->isVisible());
    EXPECT_TRUE(w->Frame2->isHidden());
    EXPECT_EQ(w->DescriptionText[1]->text(), "alternate");
    QTreeWidgetItem* node = Node(w->RegTree, "Machine/Admin Template/Soft/A");
    // The whole key is "UJ2": there is no base part in this view, and the index is 2 because the
    // single base row takes 1 and its copy follows.
    EXPECT_TRUE(VarnekFrm::NodeKey(node).contains(QRegularExpression("^UJ2$")));
}

}  // namespace

// The developer's audit of all policy sets: the sets offered, the report
// folder, and the three report files of a run over two sets, each set's
// lines from its own templates; and the developer key display.
#include "ZMainScreenTestSupport.h"

#include "../support/HeaderClick.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "editor/AuditAll.h"
#include "editor/LoadingADMData.h"
#include "editor/PolSearch.h"
#include "editor/ViewRegKeysFrm.h"
#include "runstate/ExtensionTable.h"
#include "startup/StartupSettings.h"
#include "templatemodel/PolicyState.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace editortest;

namespace {

// Two policies of one value, for the duplicate report.
const char* const kPair =
    "CLASS MACHINE\r\nCATEGORY Pair\r\n  KEYNAME \"Software\\Policies\\B\"\r\n"
    "  POLICY One\r\n    VALUENAME Same\r\n  END POLICY\r\n"
    "  POLICY Two\r\n    VALUENAME Same\r\n  END POLICY\r\nEND CATEGORY\r\n";

// Runs the editor against three policy sets built in memory, with template files placed where each
// set's root folder and GUID lead. Set A and Set B each have one setting their own template
// defines and one it does not, which gives the reports both matched and orphan lines. Quiet has no
// settings and sits between them, so that skipping it is tested too. The tests queue answers for
// the windows first and then trigger the command.
class AuditAllTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The extension table is global and may already be filled by an earlier test, so it is
        // filled only while the administrative template number is still 0. The arrays below are
        // sized from it and must come after.
        if (AdminTemplateExt == 0) AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        IgnoreADMX = true;
        // Set before the window loads; the tests rely on the audit command and the key display
        // button being visible.
        DeveloperOption = true;
        Window().Load();
        CurrentDomain = DomainEntry{};
        CurrentDomain.Domain = "CORP";
        // Entry 0 of the GPO and settings tables is a placeholder, so real entries start at 1. The
        // index arithmetic in AddRow depends on it.
        GPOs.assign(1, GPOEntry());
        SizeExtTables();
        Settings.assign(1, SettingEntry());
        setA = AddSet("Set A");
        Place("C:\\Snap\\" + TestGpoGuid(setA) + "\\ADM\\states.adm",
              FixtureBytes("../templatemodel/fixtures/states.adm"));
        AddRow(setA, "Software\\Policies\\Fix", "Plain", "REG_DWORD", "1");
        // states.adm does not define this value, so it must end up in the orphan report, unlike
        // Plain above.
        AddRow(setA, "Software\\Policies\\Other", "Odd", "Dword", "5");
        quiet = AddSet("Quiet");  // no administrative-template settings
        setB = AddSet("Set B");
        Place("C:\\Snap\\" + TestGpoGuid(setB) + "\\ADM\\pair.adm", ToCodePage(QString::fromLatin1(kPair)));
        // Both policies in pair.adm use this value, so this one setting leads to a duplicate line
        // naming One and Two.
        AddRow(setB, "Software\\Policies\\B", "Same", "REG_DWORD", "1");
        AddRow(setB, "Software\\Policies\\Zed", "Lost", "REG_DWORD", "2");
        QDir().mkpath(ToLinuxPath("C:\\data"));
    }
    void TearDown() override {
        // The main window has to go before the base class takes down what it was built on.
        delete TheZMainScreen.data();
        EditorTest::TearDown();
    }
    static qint32 AddSet(const QString& name) {
        const qint32 g = AddGpoEntry();
        GPOs[size_t(g)].name = name;
        GPOs[size_t(g)].Domain = "CORP";
        GPOs[size_t(g)].GUID = TestGpoGuid(g);
        GPOs[size_t(g)].RootDirectory = "C:\\Snap";
        // All sets belong to the base data set: after the third call it holds GPOs 1 to 3, and the
        // alternate set is empty and would start after them.
        FirstGPO = {0, g};
        NumGPO = {g, 0};
        return g;
    }
    // A Machine setting of the set; each set's rows follow on one another.
    static void AddRow(qint32 set, const QString& key, const QString& name, const QString& type, const QString& value) {
        SettingEntry s;
        s.GPOSource = set;
        s.KeyPath = key;
        s.Name = name;
        s.Type = type;
        s.Value = value;
        s.UserMach = 0;
        s.ExtInt = AdminTemplateExt;
        Settings.push_back(s);
        ExtRange& r = GPOs[size_t(set)].ExtSettings[0][size_t(AdminTemplateExt)];
        // First is the index before the set's first row. Set A's first row makes the table two
        // entries long, so First is 0 and Count 1. Set B's first row makes it four long, so First
        // is 2 and Count 1. Adding rows of two sets alternately would count one set's rows in the
        // other's range.
        if (r.Count == 0) r.First = qint32(Settings.size()) - 2;
        r.Count = qint32(Settings.size()) - 1 - r.First;
    }
    // Each set's load and its Keys Created window, which writes its reports
    // and closes by itself.
    static void ExpectSetAudit() {
        // Call this once for each set that will be audited, before the run is triggered.
        AnswerSetLoad();
        testworld::Ui().AnswerModal(
            [](QDialog* d) {
                d->show();
                // The wait keeps processing events, so the window can finish its work and hide
                // itself. After ten seconds the test fails instead of hanging.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 10000));
                return 0;
            },
            "ViewRegKeysFrm");
    }
    static QStringList Lines(const QString& file) {
        // Blank lines are dropped, so the line counts in the tests cover only headings and
        // entries.
        return QString::fromLatin1(Disk("C:\\data\\Report\\" + file)).split("\r\n", Qt::SkipEmptyParts);
    }
    qint32 setA = 0, setB = 0, quiet = 0;
};

TEST_F(AuditAllTest, TwoSetsWriteEachReportOnceHeadedWithOnlyTheirOwnTemplates) {
    ZMainScreen& w = Window();
    ASSERT_TRUE(w.AuditAllPolicies->isVisible());
    // A leftover from an earlier run, which must be gone when this one ends.
    Place("C:\\data\\Report\\Syntax.TXT", "old");
    QStringList offered;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* a = qobject_cast<AuditAll*>(d);
            EXPECT_EQ(a->windowTitle(), "Select ADM's for audit");
            EXPECT_EQ(a->Text1->text(), "C:\\data\\Report");
            for (int r = 0; r < a->ListView1->topLevelItemCount(); ++r)
                offered << a->ListView1->topLevelItem(r)->text(0) + "/" + a->ListView1->topLevelItem(r)->text(1);
            a->ExitIt->click();
            return 1;
        },
        "AuditAll");
    ExpectSetAudit();
    ExpectSetAudit();
    testworld::Ui().AnswerMsgBox(vbOK, "Audit complete");
    w.AuditAllPolicies->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Quiet is not offered, because it has no administrative template settings to audit.
    EXPECT_EQ(offered, QStringList({"CORP/Set A", "CORP/Set B"}));
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath("C:\\data\\Report\\Syntax.TXT")));

    const QStringList orphans = Lines("Orphan.TXT");
    // One heading and one orphan for each set. A second heading would mean that the second set
    // started the file anew or repeated its head.
    ASSERT_EQ(orphans.size(), 3) << orphans.join('\n').toStdString();
    EXPECT_TRUE(orphans[0].startsWith("\t\tMachine or User\t"));
    EXPECT_EQ(orphans[1], "CORP\tSet A\tMachine\tSoftware\\Policies\\Other\tOdd\tDword\t5");
    EXPECT_EQ(orphans[2], "CORP\tSet B\tMachine\tSoftware\\Policies\\Zed\tLost\tREG_DWORD\t2");

    const QStringList duplicates = Lines("Duplicate.TXT");
    ASSERT_FALSE(duplicates.isEmpty());
    EXPECT_TRUE(duplicates[0].startsWith("\t\tMachine/User\t"));
    EXPECT_EQ(duplicates.filter("\tSet B\t"),
              QStringList({"CORP\tSet B\tMachine\tSoftware\\Policies\\B\tSame\tOne\tTwo"}));
    // Set A may have duplicates of its own from states.adm, so only the policy name that comes
    // from pair.adm is ruled out.
    for (const QString& line : duplicates.filter("\tSet A\t"))
        EXPECT_FALSE(line.contains("\tOne\t")) << line.toStdString();

    // Only the configured values, each set's from its own file.
    const QStringList managed = Lines("Managed Keys.TXT");
    ASSERT_GE(managed.size(), 3) << managed.join('\n').toStdString();
    EXPECT_TRUE(managed[0].startsWith("\t\tFile name\tPolicy Description\t"));
    EXPECT_EQ(managed.filter("\t\tFile name").size(), 1);
    const QStringList a = managed.filter("CORP\tSet A\t"), b = managed.filter("CORP\tSet B\t");
    // Apart from the heading, each line must belong to one of the two audited sets.
    EXPECT_EQ(a.size() + b.size(), managed.size() - 1);
    ASSERT_FALSE(a.isEmpty()) << managed.join("\n").toStdString();
    ASSERT_FALSE(b.isEmpty());
    for (const QString& line : a) EXPECT_TRUE(line.startsWith("CORP\tSet A\tstates.adm\t")) << line.toStdString();
    for (const QString& line : b) EXPECT_TRUE(line.startsWith("CORP\tSet B\tpair.adm\t")) << line.toStdString();
    // The run ends with the tree cleared.
    EXPECT_EQ(w.TreeHost->FindNode("MP-P" + QString::number(setA)), 0);
}

TEST_F(AuditAllTest, EveryColumnHeaderSortsTheSetsByItsOwnColumn) {
    ZMainScreen& w = Window();
    QStringList faults;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* a = qobject_cast<AuditAll*>(d);
            a->show();
            faults = HeaderSortFaults(a->ListView1);
            // Leaves through the cancel button, so no audit starts and no answers for set loads
            // are needed.
            a->Command1->click();
            return 0;
        },
        "AuditAll");
    w.AuditAllPolicies->trigger();
    // Needed beside the check on faults, since that list would also be empty if the window had
    // never opened.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(faults, QStringList());
}

TEST_F(AuditAllTest, AFolderThatCannotBeMadeIsNamedAndCancelRunsNothing) {
    ZMainScreen& w = Window();
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* a = qobject_cast<AuditAll*>(d);
            a->Text1->setText("C:\\nowhere\\deeper");
            // Queued inside the handler, just before the click that raises it. The window stays
            // open after the message, so the same handler can go on to cancel.
            testworld::Ui().AnswerMsgBox(vbOK, "'C:\\nowhere\\deeper' does not exist");
            a->ExitIt->click();
            EXPECT_TRUE(testworld::Ui().AllAnswered());
            a->Command1->click();
            return 0;
        },
        "AuditAll");
    w.AuditAllPolicies->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(AuditAllRunning);
    EXPECT_EQ(w.TreeHost->FindNode("MP-P" + QString::number(setA)), 0);
}

TEST_F(AuditAllTest, TheKeyDisplayShowsNodeKeysOnceAndPrefixesRowTags) {
    ZMainScreen& w = Window();
    ASSERT_TRUE(w.Command1->isVisibleTo(&w));
    OpenAdm(w, "pair.adm", ToCodePage(QString::fromLatin1(kPair)));
    // Searches the whole tree by text, since the node's key is not known beforehand. It gives 0 if
    // the category was not loaded, and the ASSERT then stops the test.
    const TreeNodeId pair = [&] {
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it)
            if ((*it)->text(0) == "Pair") return w.TreeHost->IdOf(*it);
        return TreeNodeId(0);
    }();
    ASSERT_NE(pair, 0);
    w.tree_NodeClick(pair);
    // Read before the clicks, because the expected row text is built from this number.
    const qint32 first = w.PolView->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    // Two clicks show the difference: a node's key is added once, while a row gets its number
    // again each time, so a row numbered 7 would read "7 - 7 - One".
    for (int twice = 0; twice < 2; ++twice) QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(w.TreeHost->NodeText(pair), "Pair - " + w.TreeHost->NodeKey(pair));
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->FindNode("M")), "Machine - M");
    const QString tag = QString::number(first) + " - ";
    EXPECT_EQ(w.PolView->topLevelItem(0)->text(0), tag + tag + "One");
}

TEST_F(AuditAllTest, OnlySearchUsedPoliciesPassesOverWhatTheSetDoesNotConfigure) {
    ZMainScreen& w = Window();
    EditorGPOIndex = setA;
    AnswerSetLoad();
    // Loading the templates opens the error window, which is closed here without further checks.
    testworld::Ui().AnswerModal([](QDialog*) { return 0; }, "ShowADMErrors");
    w.LoadADMs(QString(), true, QString());
    ASSERT_TRUE(testworld::Ui().AllAnswered());
    SetSearchDefaults();
    PolSearchSource = 1;
    PolSearch s(w);
    ASSERT_TRUE(s.UsedOnly->isVisibleTo(&s));
    // Names only; every name holds the empty text.
    for (QCheckBox* box : {s.RegKeys, s.ValueName, s.Value, s.Explanations}) box->setChecked(false);
    // Collects the status text of each hit: button 0 starts the search and button 1 continues it.
    // The end is recognised by a new message box, so boxes are counted before the start and need
    // no queued answer. The limit of 100 stops a search that never reports its end.
    const auto hits = [&] {
        QStringList out;
        testworld::Ui().SetLenientMsgBoxes(true);
        const qsizetype boxes = testworld::Ui().MsgBoxTexts().size();
        s.SearchButton_Click(0);
        while (testworld::Ui().MsgBoxTexts().size() == boxes && out.size() < 100) {
            out << QString(s.Status->text()).replace('\n', '|');
            s.SearchButton_Click(1);
        }
        return out;
    };
    s.UsedOnly->setChecked(true);
    // Of Set A's two settings only Plain has a policy in the template, so the hits are that policy
    // and the category that holds it.
    EXPECT_EQ(hits(), QStringList({"Match on Category:|  Fixture", "Match on Policy Name:|  Plain"}));
    s.UsedOnly->setChecked(false);
    const QStringList all = hits();
    EXPECT_TRUE(all.contains("Match on Policy Name:|  Text"));
    // More than the two hits above, so clearing the box really widens the search again.
    EXPECT_GT(all.size(), 2);
}

}  // namespace

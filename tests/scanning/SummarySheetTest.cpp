// The summary sheet over ten workstations built in memory, opened from the
// results screen and driven through its controls: counts, statuses, both
// layouts, the view filters, red rows, sorting, printing, the match counts,
// Hide, Delete and Reshow All; the counting itself over small tables.
#include "MenuKeys.h"
#include "WorkstationsFixture.h"

#include "app/Wiring.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "scanning/GPOSummary.h"
#include "scanning/GrpPol.h"
#include "scanning/SummaryCounts.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The tests compare these exactly, so their case matters. Only kAlpha, kBeta, kDup1 and kDup2 are
// added to the model in SetUp; kGhost stays out of it so that its reports get an unknown status.
const QString kAlpha = "{A0000000-0000-0000-0000-000000000001}";
const QString kBeta = "{B0000000-0000-0000-0000-000000000002}";
const QString kDup1 = "{D0000000-0000-0000-0000-000000000001}";
const QString kDup2 = "{D0000000-0000-0000-0000-000000000002}";
const QString kGhost = "{E0000000-0000-0000-0000-000000000009}";
const QString kLocal = "Local Group Policy";

// One policy report, filled by position, so the order of the fields matters. A side of 0 appears
// on the sheet as Machine and 1 as User; ext picks the extension column, from 1 to 3 in these
// tests.
struct Report {
    QString name, domain, guid;
    short side;
    qint32 version;
    short ext;
};

// Appends a scanned workstation of OLTRANE with its reports.
void AddScanned(const QString& name, const QString& user, short userDomain, const std::vector<Report>& reports) {
    Workstation w;
    w.Name = name;
    w.DomainIndex = 1;
    w.ScanTime = 46000;
    w.Online = true;
    w.UserName = user;
    w.UserDomainIndex = userDomain;
    // The reports of a workstation are one unbroken run in ScannedGPOs, given by its first and
    // last index, both included. With only the placeholder in the table, three reports give the
    // range 1 to 3.
    w.FirstApplied = qint32(ScannedGPOs.size());
    for (const Report& r : reports) {
        AppliedGPO g;
        g.GPOName = r.name;
        g.Domain = r.domain;
        g.GPOGuid = r.guid;
        g.Class = r.side;
        g.Version = r.version;
        g.ExtIndex = r.ext;
        ScannedGPOs.push_back(g);
    }
    // Without reports this is one less than FirstApplied, which marks an empty range.
    w.LastApplied = qint32(ScannedGPOs.size()) - 1;
    Workstations.push_back(w);
}

// Cells of every row, trimmed, joined by "|", in list order.
QStringList RowsSummarySheetTest(const QTreeWidget* list) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        // Trimming removes the padding of the number columns, so expected rows can be written as
        // "Alpha|3|Machine" with no regard to width.
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(r)->text(c).trimmed();
        out << cells.join('|');
    }
    return out;
}

QStringList Headers(const QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
    return out;
}

// A row is listed only if each of its cells is pure red, so a partly coloured row would be missing
// from the result and fail the comparison.
QStringList RedRows(const QTreeWidget* list) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        bool all = true;
        for (int c = 0; c < list->columnCount(); ++c) all = all && row->foreground(c).color() == QColor(255, 0, 0);
        if (all) out << row->text(0) + " " + row->text(1).trimmed() + " " + row->text(2);
    }
    return out;
}

// Each line pairs a number of matches with the workstations that have it: "0|3" means three
// workstations have none of the selected rows.
QStringList Matches(const QTreeWidget* list) { return RowsSummarySheetTest(list); }

// Name, type and version together pick the row, the version being trimmed and compared as a
// number. With one row per extension several rows can fit, and the first in list order is
// returned; null means the row is not in the list.
QTreeWidgetItem* FindRow(QTreeWidget* list, const QString& text, const QString& type, qint32 version) {
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = list->topLevelItem(r);
        if (row->text(0) == text && row->text(2) == type && row->text(1).trimmed().toInt() == version) return row;
    }
    return nullptr;
}

// Selects one summary row as the keyboard does: the cursor moves onto it.
void SelectWithKeys(QTreeWidget* list, QTreeWidgetItem* row) {
    const int at = list->indexOfTopLevelItem(row);
    list->setFocus();
    // The cursor starts on a neighbour so that the key press itself makes the move: from the row
    // above with Down, or, for the top row, from the second row with Up. A top row therefore needs
    // another row below it.
    const bool down = at > 0;
    list->setCurrentItem(list->topLevelItem(down ? at - 1 : at + 1));
    QTest::keyClick(list->viewport(), down ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentItem(), row);
}

void SelectMatchLine(QTreeWidget* matches, int line) {
    matches->clearSelection();
    matches->topLevelItem(line)->setSelected(true);
}

// Runs the sheet on top of the real results screen. SetUp fills the global tables and opens that
// screen, and WithSheet then opens the sheet from it, so a test must queue the message boxes it
// expects before calling WithSheet.
class SummarySheet : public WorkstationsTest {
protected:
    void SetUp() override {
        WorkstationsTest::SetUp();
        InstallScanningWiring();
        ShowProcessMonitor.Clear();
        CreateGpoModelArrays(3);
        // The version holds the user part in the upper 16 bits and the machine part in the lower:
        // 0x00020003 is user version 2 and machine version 3, which is why both Alpha rows are
        // expected to be OK.
        AddModelGpo("OLTRANE", kAlpha, 0x00020003);
        AddModelGpo("OLTRANE", kBeta, 5);
        AddModelGpo("OLTRANE", kDup1, 1);
        AddModelGpo("OLTRANE", kDup2, 1);
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
        UseFixture("oltrane.test");
        InstallNetExe();
        ShowScreen(5);
        results = qobject_cast<GrpPol*>(GrpPolWindow(false));
        ASSERT_TRUE(results);
        // Slot 0 of both tables is a placeholder, so real workstations and reports start at index
        // 1 and PC01 is Workstations[1].
        Workstations.assign(1, Workstation());
        ScannedGPOs.assign(1, AppliedGPO());
        DomainScanFlags.assign(3, DomainScanFlag());
        DomainScanFlags[2].ExcludeUsers = true;
        // The expected counts come from here: Alpha on the machine side has 7 in all three
        // extensions, Beta 5 has 4 in the first and 3 in the second, and the local policy has 9.
        for (int i = 1; i <= 10; ++i) {
            std::vector<Report> r;
            if (i <= 7)
                for (short ext = 1; ext <= 3; ++ext) r.push_back({"Alpha", "OLTRANE", kAlpha, 0, 3, ext});
            if (i <= 4) r.push_back({"Beta", "OLTRANE", kBeta, 0, 5, 1});
            // The lower-case domain and GUID must still join the Beta entries of the other
            // reports; the expected row "Beta|5|Machine|OK|4|3|" depends on it.
            if (i <= 3) r.push_back({"Beta", "oltrane", kBeta.toLower(), 0, 5, 2});
            if (i == 8) r.push_back({"Beta", "OLTRANE", kBeta, 0, 4, 1});
            // Two workstations report this user policy, but PC09's user belongs to the excluded
            // domain, so the sheet must show 1 and not 2.
            if (i == 1 || i == 9) r.push_back({"Alpha", "OLTRANE", kAlpha, 1, 2, 1});
            if (i == 2) r.push_back({"Ghost", "OLTRANE", kGhost, 0, 1, 1});
            if (i == 3) r.push_back({"Remote", "FAR", kGhost, 0, 1, 1});
            // Same name, domain and version, but another GUID than the next line uses: the two
            // must not be merged into one row with a count of 2.
            if (i == 5) r.push_back({"Dup", "OLTRANE", kDup1, 0, 1, 1});
            if (i == 6) r.push_back({"Dup", "OLTRANE", kDup2, 0, 1, 1});
            if (i <= 9) r.push_back({kLocal, "", "", 0, 0, 1});
            const QString name = QString("PC%1").arg(i, 2, 10, QChar('0'));
            // PC09's user is of SECOND, whose users are excluded; PC10 has
            // no user and a damaged range.
            AddScanned(name, i == 10 ? QString() : "u" + QString::number(i), i == 9 ? 2 : 1, r);
        }
        // The range lies far beyond the end of ScannedGPOs, so PC10 must count as a machine with
        // no policies instead of being read from the table.
        Workstations[10].FirstApplied = 900;
        Workstations[10].LastApplied = 905;
        // The lists are filled from the tables, so this has to follow the building of all ten
        // workstations.
        results->RefreshScreen();
        ASSERT_EQ(results->List1[0]->count(), 10);
    }
    void TearDown() override { UnloadGrpPol(); }
    // The sheet opened from the Summary button; check runs while it is up.
    void WithSheet(const std::function<void(GPOSummary*)>& check) {
        // The click returns only after the modal sheet has closed, so the handler must be
        // registered before it. The flag proves that the handler ran; without it a sheet that
        // never opened would skip every check unnoticed.
        bool shown = false;
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* sheet = qobject_cast<GPOSummary*>(d);
                EXPECT_TRUE(sheet);
                if (sheet) check(sheet);
                shown = true;
                return 0;
            },
            "GPOSummary");
        QTest::mouseClick(results->SummaryButton, Qt::LeftButton);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
    // Set by SetUp and usable until TearDown unloads the screen.
    GrpPol* results = nullptr;
};

const QString kMessage = "The following Policies have different counts for different Extensions:-";

}  // namespace

TEST_F(SummarySheet, OpensWithCountsStatusesRedRowsAndBothLayouts) {
    // Beta is named because its extensions count 4 and 3; Alpha has 7 in each and gives no cause
    // for the message.
    testworld::Ui().AnswerMsgBox(vbOK, kMessage + "\rBeta");
    WithSheet([](GPOSummary* s) {
        EXPECT_EQ(s->windowTitle(), "Summary Sheet");
        // The nine users include PC09's: the exclusion affects the counts of user policies, not
        // this heading.
        EXPECT_EQ(s->MachCount->text(), " 10 Machines,  9 Users");
        EXPECT_TRUE(s->OneRow->isChecked());
        EXPECT_EQ(Headers(s->ListView1),
                  (QStringList{"Policy Name", "Version", "Type", "Status", "Admin Template", "Security", "Scripts"}));
        // Sorted by name; the two GPOs named "Dup" keep rows of their own,
        // the excluded domain's user is not counted, PC10 only as a machine.
        QStringList rows = RowsSummarySheetTest(s->ListView1);
        EXPECT_EQ(rows.size(), 8);
        // The sheet is ordered by name alone here, so rows of equal name have no fixed order to
        // test; sorting the copy makes the comparison independent of it.
        rows.sort();
        EXPECT_EQ(rows,
                  (QStringList{"Alpha|2|User|OK|1||", "Alpha|3|Machine|OK|7|7|7", "Beta|4|Machine|Wrong Version|1||",
                               "Beta|5|Machine|OK|4|3|", "Dup|1|Machine|OK|1||", "Dup|1|Machine|OK|1||",
                               "Ghost|1|Machine|Unknown Policy|1||", "[FAR] Remote|1|Machine|Unknown Domain|1||"}));
        EXPECT_EQ(s->ListView1->topLevelItem(0)->text(0), "Alpha");
        EXPECT_EQ(RedRows(s->ListView1), (QStringList{"Beta 5 Machine"}));

        // The local policy: hidden until asked for, never judged or red.
        s->ViewLocal->trigger();
        QTreeWidgetItem* local = FindRow(s->ListView1, kLocal, "Machine", 0);
        ASSERT_TRUE(local);
        EXPECT_EQ(local->text(3), "Not Applic");
        // PC01 to PC09 each report the local policy once.
        EXPECT_EQ(local->text(4).trimmed(), "9");
        EXPECT_EQ(RedRows(s->ListView1), (QStringList{"Beta 5 Machine"}));
        s->ViewLocal->trigger();
        EXPECT_FALSE(FindRow(s->ListView1, kLocal, "Machine", 0));

        // One view item checked at a time.
        const std::vector<std::pair<int, int>> views{{1, 7}, {2, 1}, {0, 8}};
        for (const auto& [item, count] : views) {
            s->ViewOpt[size_t(item)]->trigger();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(s->ViewOpt[size_t(i)]->isChecked(), i == item);
            EXPECT_EQ(s->ListView1->topLevelItemCount(), count) << item;
            for (int r = 0; r < count; ++r)
                if (item != 0) {
                    EXPECT_EQ(s->ListView1->topLevelItem(r)->text(2), item == 1 ? "Machine" : "User");
                }
        }

        // One row per extension: both rows of Beta 5 red, no message.
        QTest::mouseClick(s->OneRow, Qt::LeftButton);
        EXPECT_EQ(Headers(s->ListView1),
                  (QStringList{"Policy Name", "Version", "Type", "Status", "Extension", "Count"}));
        rows = RowsSummarySheetTest(s->ListView1);
        // Alpha gives three machine rows and one user row, Beta 5 two, Beta 4 one, the two Dups
        // one each, Ghost one and Remote one: 11 together.
        EXPECT_EQ(rows.size(), 11);
        EXPECT_TRUE(rows.contains("Alpha|3|Machine|OK|Security|7"));
        EXPECT_TRUE(rows.contains("Beta|5|Machine|OK|Security|3"));
        EXPECT_EQ(RedRows(s->ListView1), (QStringList{"Beta 5 Machine", "Beta 5 Machine"}));
        QTest::mouseClick(s->OneRow, Qt::LeftButton);
        EXPECT_EQ(s->ListView1->topLevelItemCount(), 8);

        // Sorted by "Policy Name"; a second click reverses.
        s->ListView1_ColumnClick(1);
        EXPECT_EQ(s->ListView1->topLevelItem(0)->text(0), "[FAR] Remote");
        s->ListView1_ColumnClick(1);
        EXPECT_EQ(s->ListView1->topLevelItem(0)->text(0), "Alpha");

        // Print: every row into the report pipeline under its own key.
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintFiles", "Result Summary", "C:\\sum.txt", 2);
        QStringList printed;
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* box = qobject_cast<PrintMsgBox*>(d);
                EXPECT_TRUE(box && box->TextFile == "C:\\sum.txt");
                // The lines are copied while the print box is up, to be checked after it closes.
                // The report starts at index 1 of LineBuffer, so index 0 is skipped.
                printed = LineBuffer.mid(1, LineCount);
                return 0;
            },
            "PrintMsgBox");
        s->PrintMen->trigger();
        EXPECT_GE(printed.size(), 8);
        EXPECT_TRUE(printed.join('\n').contains("Unknown Policy"));
        testworld::Ui().Clear();
    });
}

TEST_F(SummarySheet, MatchCountsFollowTheKeyboardAndHideShowsAndReshowsWorkstations) {
    testworld::Ui().AnswerMsgBox(vbOK, kMessage);
    WithSheet([this](GPOSummary* s) {
        QTreeWidgetItem* alpha = FindRow(s->ListView1, "Alpha", "Machine", 3);
        ASSERT_TRUE(alpha);
        SelectWithKeys(s->ListView1, alpha);
        // The seven are PC01 to PC07. PC10, with its damaged range, falls under 0 together with
        // PC08 and PC09.
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|3", "1|7"}));

        // Hide line 1: exactly the seven go, marked hidden.
        SelectMatchLine(s->ListView2, 1);
        QTest::mouseClick(s->HidePC[0], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 3);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(Workstations[size_t(i)].Hidden, i <= 7) << i;
        // PC08, PC09 and PC10 remain, and PC10 has no user.
        EXPECT_EQ(s->MachCount->text(), " 3 Machines,  2 Users");
        EXPECT_FALSE(FindRow(s->ListView1, "Alpha", "Machine", 3));

        // Reshow All: back, with the former counts.
        QTest::mouseClick(s->Command1, Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 10);
        // The row had left the list in the meantime, so it is looked up afresh; the earlier
        // pointer must not be used again.
        alpha = FindRow(s->ListView1, "Alpha", "Machine", 3);
        ASSERT_TRUE(alpha);
        SelectWithKeys(s->ListView1, alpha);
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|3", "1|7"}));

        // Hide line 0: the three without it leave the list unmarked, and the
        // selection comes back by the row's identity.
        SelectMatchLine(s->ListView2, 0);
        QTest::mouseClick(s->HidePC[0], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 7);
        for (int i = 1; i <= 10; ++i) EXPECT_FALSE(Workstations[size_t(i)].Hidden) << i;
        const QList<QTreeWidgetItem*> selected = s->ListView1->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0]->text(0) + selected[0]->text(1).trimmed() + selected[0]->text(2), "Alpha3Machine");
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|0", "1|7"}));

        // Line 0 with no row selected: every workstation leaves, the sheet empties.
        s->ListView1->clearSelection();
        // With nothing selected no workstation can match anything, so a single line for 0 holds
        // all seven that are left.
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|7"}));
        SelectMatchLine(s->ListView2, 0);
        QTest::mouseClick(s->HidePC[0], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 0);
        EXPECT_EQ(s->ListView1->topLevelItemCount(), 0);
        EXPECT_EQ(s->MachCount->text(), " 0 Machines,  0 Users");
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|0"}));
    });
    // None was marked: the next rebuild of the lists brings all back.
    results->RefreshScreen();
    EXPECT_EQ(results->List1[0]->count(), 10);
}

TEST_F(SummarySheet, DeleteAsksFirstAndDeletesThroughTheResultsScreen) {
    testworld::Ui().AnswerMsgBox(vbOK, kMessage);
    WithSheet([this](GPOSummary* s) {
        SelectWithKeys(s->ListView1, FindRow(s->ListView1, "Alpha", "Machine", 3));
        SelectMatchLine(s->ListView2, 0);
        // Answering No must leave both the list and the heading as they were; the Yes below then
        // runs the same deletion for real.
        testworld::Ui().AnswerMsgBox(vbNo,
                                     "This will delete the Scan results for workstations matching your "
                                     "selection. Are you sure you do not want to hide them?");
        QTest::mouseClick(s->HidePC[1], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 10);
        EXPECT_EQ(s->MachCount->text(), " 10 Machines,  9 Users");

        testworld::Ui().AnswerMsgBox(vbYes, "Are you sure you do not want to hide them?");
        QTest::mouseClick(s->HidePC[1], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 7);
        QStringList unscanned;
        for (int r = 0; r < results->List1[1]->count(); ++r) unscanned << results->List1[1]->item(r)->text();
        unscanned.sort();
        // Deleting results does not remove the workstations: they move to the unscanned list, and
        // their scan time goes back to 0.
        EXPECT_EQ(unscanned, (QStringList{"PC08", "PC09", "PC10"}));
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(Workstations[size_t(i)].ScanTime == 0, i >= 8) << i;
        EXPECT_EQ(s->MachCount->text(), " 7 Machines,  7 Users");
        EXPECT_EQ(Matches(s->ListView2), (QStringList{"0|0", "1|7"}));

        // With no match line chosen Delete still asks, and changes nothing.
        s->ListView2->clearSelection();
        testworld::Ui().AnswerMsgBox(vbYes, "Are you sure");
        QTest::mouseClick(s->HidePC[1], Qt::LeftButton);
        EXPECT_EQ(results->List1[0]->count(), 7);
    });
}

// ---- The counting alone ----

namespace {
// Works on the global tables alone, with no screen or sheet. No GPO is added to the model, so
// statuses differ from those in the sheet tests.
class MatchCounting : public WorkstationsTest {
protected:
    void SetUp() override {
        WorkstationsTest::SetUp();
        CreateGpoModelArrays(3);
        Workstations.assign(1, Workstation());
        ScannedGPOs.assign(1, AppliedGPO());
        DomainScanFlags.assign(3, DomainScanFlag());
    }
    static std::vector<qint32> AllRows() {
        std::vector<qint32> rows;
        for (size_t i = 1; i < Workstations.size(); ++i) rows.push_back(qint32(i));
        return rows;
    }
    // The position in the list is the number of matches: {3, 5} means three workstations have none
    // of the chosen entries and five have one.
    static QList<qint32> Counts() {
        QList<qint32> out;
        for (const MatchCount& c : MatchCounts) out << c.Count;
        return out;
    }
    // Returns the index that CountMatches takes, so BuildSummaryEntries must have run first. Slot
    // 0 of SummaryEntries holds no entry, which leaves 0 free to mean not found.
    static qint32 EntryOf(const QString& guid, short ext) {
        for (size_t k = 1; k < SummaryEntries.size(); ++k)
            if (SummaryEntries[k].GPOId == guid && SummaryEntries[k].ExtIndex == ext) return qint32(k);
        return 0;
    }
};
}  // namespace

TEST_F(MatchCounting, CountsWorkstationsByTheNumberOfSelectedEntriesTheyHave) {
    // Eight workstations: 1-5 have Alpha through two extensions, 6 only
    // through one, 7 reports Beta twice, 8 nothing.
    for (int i = 1; i <= 8; ++i) {
        std::vector<Report> r;
        if (i <= 5) r = {{"Alpha", "OLTRANE", kAlpha, 0, 3, 1}, {"Alpha", "OLTRANE", kAlpha, 0, 3, 2}};
        if (i == 6) r = {{"Alpha", "OLTRANE", kAlpha, 0, 3, 2}};
        if (i == 7) r = {{"Beta", "OLTRANE", kBeta, 0, 5, 1}, {"Beta", "OLTRANE", kBeta, 0, 5, 1}};
        AddScanned(QString("PC%1").arg(i), QString(), 1, r);
    }
    // The result is the number of users, 0 here because no workstation was given a user name.
    EXPECT_EQ(BuildSummaryEntries(AllRows()), 0);
    const qint32 a1 = EntryOf(kAlpha, 1), a2 = EntryOf(kAlpha, 2), b = EntryOf(kBeta, 1);
    EXPECT_EQ(SummaryEntries[size_t(b)].Count, 1);  // a repeat report counts once
    struct Case {
        std::vector<qint32> entries;
        QList<qint32> counts;
    };
    // Each result has one more element than there are chosen entries and adds up to 8, with empty
    // groups kept as 0. For {a1, b}, PC6 and PC8 have neither, PC1 to PC5 and PC7 have one, and
    // none has both. In {b, b} the entry is chosen twice, so PC7 scores 2.
    const std::vector<Case> cases{
        {{}, {8}},
        {{a1}, {3, 5}},
        {{a1, a2}, {2, 1, 5}},
        {{a1, b}, {2, 6, 0}},
        {{b, b}, {7, 0, 1}},
        {{a1, a2, b}, {1, 2, 5, 0}},
    };
    for (const Case& c : cases) {
        CountMatches(c.entries, 8);
        EXPECT_EQ(Counts(), c.counts);
    }
}

TEST_F(MatchCounting, FiveOfEightApplyingTwoExtensionsTogether) {
    for (int i = 1; i <= 8; ++i) {
        std::vector<Report> r;
        // The odd numbers and 8 make five workstations, spread out so that the matching ones are
        // not one unbroken block.
        if (i % 2 == 1 || i == 8) r = {{"Alpha", "OLTRANE", kAlpha, 0, 3, 1}, {"Alpha", "OLTRANE", kAlpha, 0, 3, 3}};
        AddScanned(QString("PC%1").arg(i), QString(), 1, r);
    }
    BuildSummaryEntries(AllRows());
    CountMatches({EntryOf(kAlpha, 1), EntryOf(kAlpha, 3)}, 8);
    EXPECT_EQ(Counts(), (QList<qint32>{3, 0, 5}));
}

TEST_F(MatchCounting, DamagedRangesAndAnEmptyListCountOnlyMachines) {
    AddScanned("PC1", "u", 1, {{"Alpha", "OLTRANE", kAlpha, 0, 3, 1}});
    AddScanned("PC2", "v", 1, {});
    // This range starts on the placeholder slot. Although its end, index 1, is PC1's real report,
    // the whole range must be ignored, or Alpha would count 2.
    Workstations[2].FirstApplied = 0;
    Workstations[2].LastApplied = 1;
    AddScanned("PC3", QString(), 1, {});
    Workstations[3].FirstApplied = 2;
    // Here the end is past the table, which holds only the placeholder and PC1's report.
    Workstations[3].LastApplied = 40;
    // PC1 and PC2 have users, and PC2 is still counted as one despite its damaged range.
    EXPECT_EQ(BuildSummaryEntries(AllRows()), 2);
    ASSERT_EQ(SummaryEntries.size(), 2u);
    EXPECT_EQ(SummaryEntries[1].Count, 1);
    EXPECT_EQ(SummaryEntries[1].Status, "Unknown Policy");
    EXPECT_EQ(BuildSummaryEntries({}), 0);
    // Building from no rows must also drop the entries of the previous build, leaving just slot 0.
    EXPECT_EQ(SummaryEntries.size(), 1u);
    // Numbers are padded to six characters; at equal width, sorting them as text gives the numeric
    // order.
    EXPECT_EQ(PaddedNumber(7), "     7");
    EXPECT_EQ(PaddedNumber(65535), " 65535");
}

TEST_F(SummarySheet, EveryAltKeyOfTheBarReachesItsMenu) {
    testworld::Ui().AnswerMsgBox(vbOK, kMessage + "\rBeta");
    WithSheet([](GPOSummary* s) { EXPECT_EQ(menukeys::Faults(s, s->MenuBar).join("\n").toStdString(), ""); });
}

// The GPO list screen driven through its controls over a real main settings
// viewer: its rows, the check boxes applied to the main viewer, the Policy
// menu's hand-overs, the columns kept across runs, printing, and the
// navigation commands it shares with the other main screens.
#include "../viewer/StartOnSample.h"
#include "DomainViewsFixture.h"
#include "MenuKeys.h"

#include "domainviews/GPOSelect.h"
#include "domainviews/PolInfo.h"
#include "foundation/HelpTopics.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Dates.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "startup/StartupHooks.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

// Drives the GPO list screen through its buttons, menus and handlers, and checks what reaches the
// main viewer, the GPO table and the windows it opens. OpenList builds a small world in the main
// viewer and opens the list from the navigation bar. Rows are then found by their shown name,
// which has a leading space. Answers for message boxes and modal windows have to be queued before
// the click that raises them, because the click returns only after the box is closed. The tests
// share globals such as GPOs, CurrentGPOIndex and DomainsChanged, so several set these first.
class GpoList : public DomainViewsTest {
protected:
    // Alpha and Beta with settings, Gamma with user settings under a
    // disabled user part, Empty with none; created on the dates given.
    GPOSelect* OpenList() {
        // The order of adding matters: the tests address Alpha as GPOs[1] and expect
        // CurrentGPOIndex 2 for Beta. A GPO put in front of them would shift both numbers.
        OpenMain([] {
            model::GpoSpec a;
            a.name = "Alpha";
            a.created = DateValueOf(QDate(2011, 1, 5), 0);
            a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "a", "1")};
            model::AddGpo(a);
            model::GpoSpec b;
            b.name = "Beta";
            b.created = DateValueOf(QDate(2010, 12, 31), 0);
            b.rows = {Row(0, AdminTemplateExt, "Soft\\B", "b", "2")};
            model::AddGpo(b);
            model::GpoSpec c;
            c.name = "Gamma";
            // The row below is a user setting, while this flag turns the user part off. That
            // contradiction gives Gamma its red "Machine Only" text and its tool tip, although its
            // user count still shows 1.
            c.flags = 1;
            c.rows = {Row(1, AdminTemplateExt, "Soft\\C", "c", "3")};
            model::AddGpo(c);
            model::GpoSpec e;
            e.name = "Empty";
            model::AddGpo(e);
        });
        return ShowList();
    }
};

// Checks the freshly opened list from the outside in: window and navigation bar, headers and
// widths, rows with their warnings, then the alternate tab.
TEST_F(GpoList, OpensFromTheNavigationBarWithEveryGpoInItsColumns) {
    GPOSelect* w = OpenList();
    ASSERT_TRUE(w);
    EXPECT_TRUE(GPOSelectLoaded);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Group Policy Objects - Select Items for display");
    // The list is screen 1, so its own navigation button is disabled while the one for the
    // settings viewer stays usable.
    EXPECT_FALSE(w->HotPadCmd[1]->isEnabled());
    EXPECT_TRUE(w->HotPadCmd[0]->isEnabled());
    QStringList headers;
    for (int c = 0; c < w->ListView1[0]->columnCount(); ++c) headers << w->ListView1[0]->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Name", "Guid", "Machine or User", "LoopBack", "Mach Ver ", "User Ver",
                                    "Mach Count", "User Count", "Create Date", "Change Date", "", "", "WMI Filter"}));
    EXPECT_EQ(w->ListView1[0]->columnWidth(10), 0);
    // The design width is divided by 15 and rounded to the nearest pixel: 4304 / 15 is 286 with 14
    // left over, and 14 >= 8 adds one, giving 287.
    EXPECT_EQ(w->ListView1[0]->columnWidth(0), 4304 / 15 + (4304 % 15 >= 8));
    // The version and count titles stand right, as their numbers do.
    for (int c = 0; c < w->ListView1[0]->columnCount(); ++c)
        EXPECT_EQ(w->ListView1[0]->headerItem()->textAlignment(c) & Qt::AlignRight,
                  c >= 4 && c <= 7 ? Qt::AlignRight : 0)
            << "column " << c;
    // Sorted by name, all ticked, each row's Tag its GPO.
    EXPECT_EQ(Names(w->ListView1[0]), (QStringList{" Alpha", " Beta", " Empty", " Gamma"}));
    QTreeWidgetItem* gamma = RowNamed(w->ListView1[0], " Gamma");
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->checkState(0), Qt::Checked);
    EXPECT_EQ(gamma->text(2), "Machine Only");
    EXPECT_EQ(gamma->foreground(2).color(), QColor(255, 0, 0));
    EXPECT_EQ(gamma->toolTip(2), "User Components exist but User has been disabled");
    EXPECT_EQ(gamma->toolTip(0), gamma->toolTip(2));
    // Counts are padded on the left to five characters. Columns sort as text, and with the padding
    // "    9" comes before "   10"; without it "10" would come first.
    EXPECT_EQ(gamma->text(7), "    1");
    QTreeWidgetItem* empty = RowNamed(w->ListView1[0], " Empty");
    EXPECT_EQ(empty->toolTip(2), "Policy contains no settings");
    EXPECT_TRUE(RowNamed(w->ListView1[0], " Alpha")->toolTip(2).isEmpty());
    // The alternate tab lists the copy of the base data set.
    EXPECT_TRUE(w->SSTab1->isTabVisible(1));
    EXPECT_EQ(w->CurrentSource[1]->text(), DataSetDescription[1]);
    EXPECT_EQ(w->ListView1[1]->topLevelItemCount(), 4);
    // The Tag in Qt::UserRole is the GPO's index in GPOs, held as text. The alternate set's GPOs
    // stand behind the main ones, so their indices must exceed NumGPO[0].
    EXPECT_GT(RowNamed(w->ListView1[1], " Alpha")->data(0, Qt::UserRole).toString().toInt(), NumGPO[0]);
}

// The alternate tab depends on the main viewer's second description.
TEST_F(GpoList, WithoutAnAlternateDataSetOnlyTheMainTabShows) {
    OpenMain([] {
        model::GpoSpec a;
        a.name = "Alpha";
        model::AddGpo(a);
    });
    // The description has to be emptied before ShowList, so that the screen already finds no
    // alternate data set when it opens.
    MainVarnekFrm->DescriptionText[1]->setText(QString());
    GPOSelect* w = ShowList();
    EXPECT_FALSE(w->SSTab1->isTabVisible(1));
    EXPECT_TRUE(w->SSTab1->isTabVisible(0));
    // Apply still walks both lists.
    w->ApplyIt_Click();
    EXPECT_TRUE(GPOs[1].Selected);
}

// Dates have to sort by time, not by the text shown. As text "05-Jan-11" comes before "31-Dec-10",
// yet Beta of December 2010 must stand ahead of Alpha of January 2011.
TEST_F(GpoList, CreateDateSortsByItsHiddenKeyAndASecondClickReverses) {
    GPOSelect* w = OpenList();
    QTreeWidget* list = w->ListView1[0];
    // Empty and Gamma have no date: their keys are empty and sort first.
    w->ListView1_ColumnClick(0, 9);
    EXPECT_EQ(Names(list), (QStringList{" Empty", " Gamma", " Beta", " Alpha"}));
    EXPECT_EQ(list->topLevelItem(2)->text(8).right(6), "Dec-10");
    EXPECT_EQ(list->topLevelItem(3)->text(8).right(6), "Jan-11");
    // Emitting the header's own signal takes the path of a real click and also proves that it is
    // connected. It names the same column as the call above, so the order turns round. Only the
    // first two names are compared, since Empty and Gamma have equal keys.
    list->header()->sectionClicked(8);
    EXPECT_EQ(Names(list).mid(0, 2), (QStringList{" Alpha", " Beta"}));
    // Another column sorts by its own text.
    w->ListView1_ColumnClick(0, 1);
    EXPECT_EQ(Names(list), (QStringList{" Alpha", " Beta", " Empty", " Gamma"}));
}

// Ticks are only a draft: GPOs[..].Selected and the viewer's tree follow when Apply is pressed.
// Alpha is taken out and put back, while Beta's node shows that the others are left alone.
TEST_F(GpoList, ApplyShowsTheTickedGposInTheMainViewer) {
    GPOSelect* w = OpenList();
    const QString alpha = "Machine/Admin Template/Soft/A";
    ASSERT_TRUE(Node(MainVarnekFrm->RegTree, alpha));
    QTreeWidgetItem* row = RowNamed(w->ListView1[0], " Alpha");
    row->setCheckState(0, Qt::Unchecked);
    // Nothing changes before Apply.
    EXPECT_TRUE(GPOs[1].Selected);
    QTest::mouseClick(w->ApplyIt, Qt::LeftButton);
    EXPECT_FALSE(GPOs[1].Selected);
    EXPECT_FALSE(Node(MainVarnekFrm->RegTree, alpha));
    EXPECT_TRUE(Node(MainVarnekFrm->RegTree, "Machine/Admin Template/Soft/B"));
    EXPECT_TRUE(MainVarnekFrm->isVisible());
    EXPECT_TRUE(GPOSelectLoaded);
    // The row pointer from before the first Apply is used again, which relies on Apply leaving the
    // list's items in place.
    row->setCheckState(0, Qt::Checked);
    QTest::mouseClick(w->ApplyIt, Qt::LeftButton);
    EXPECT_TRUE(Node(MainVarnekFrm->RegTree, alpha));
}

// Buttons 1 to 4 work on the main list and 5 to 8 on the alternate one. Both lists are compared
// after each click, so a button that reaches into the wrong tab is noticed.
TEST_F(GpoList, TheCheckBoxButtonsActOnTheirOwnTab) {
    GPOSelect* w = OpenList();
    auto ticks = [](QTreeWidget* list) {
        QString s;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            s += list->topLevelItem(i)->checkState(0) == Qt::Checked ? 'x' : '-';
        return s;
    };
    struct Case {
        short index;
        int selectRow;  // -1: no row selected
        const char* main;
        const char* alternate;
    };
    // The cases build on each other, so their order must be kept. For example, Set All leaves
    // "xxxx", and Clear Selected on row 2 then gives "xx-x", which the main list keeps through all
    // the alternate tab's cases.
    const Case cases[] = {
        {2, -1, "----", "xxxx"},  // Clear All on the main tab
        {3, -1, "----", "xxxx"},  // Set Selected without a selection
        {3, 1, "-x--", "xxxx"},   // Set Selected
        {1, -1, "xxxx", "xxxx"},  // Set All
        {4, 2, "xx-x", "xxxx"},   // Clear Selected
        {6, -1, "xx-x", "----"},  // Clear All on the alternate tab
        {7, 0, "xx-x", "x---"},   // Set Selected there
        {8, 0, "xx-x", "----"},   // Clear Selected there
        {5, -1, "xx-x", "xxxx"},  // Set All there
    };
    for (const Case& c : cases) {
        QTreeWidget* list = w->ListView1[c.index >= 5 ? 1 : 0];
        // The selection is cleared first because a row selected by an earlier case would otherwise
        // be acted on again, and the case without a selection would no longer test that.
        list->clearSelection();
        if (c.selectRow >= 0) list->topLevelItem(c.selectRow)->setSelected(true);
        QTest::mouseClick(w->Selector[size_t(c.index)], Qt::LeftButton);
        EXPECT_EQ(ticks(w->ListView1[0]), c.main) << c.index;
        EXPECT_EQ(ticks(w->ListView1[1]), c.alternate) << c.index;
    }
    // Ticks change no GPO until Apply.
    for (size_t g = 1; g < GPOs.size(); ++g) EXPECT_TRUE(GPOs[g].Selected) << g;
}

// Several rows are merged into one viewer window. Edit is off there, as the window stands for more
// than one GPO.
TEST_F(GpoList, DetailsOnTwoRowsShowsBothInOneSubsetWindowWithoutEdit) {
    GPOSelect* w = OpenList();
    RowNamed(w->ListView1[0], " Beta")->setSelected(true);
    RowNamed(w->ListView1[0], " Alpha")->setSelected(true);
    SubsetSeen seen;
    ExpectSubsetWindow(seen);
    // The trigger runs the modal window to its end, so seen is already filled when the checks
    // below read it.
    w->PolMenu[0]->trigger();
    EXPECT_EQ(seen.title, "Multiple GPO's");
    EXPECT_FALSE(seen.editEnabled);
    EXPECT_TRUE(seen.nodes.contains("Soft/A") && seen.nodes.contains("Soft/B")) << seen.nodes.join(",").toStdString();
    EXPECT_FALSE(seen.altView);
    // The lower of the two rows is the current GPO.
    EXPECT_EQ(CurrentGPOIndex, 2);
    EXPECT_EQ(ShowAltDataSet, 0);
    EXPECT_EQ(FlaggedGpoCount(), 2);
}

// The GPO bears the very title used for a merged window. Edit must therefore depend on how many
// GPOs are shown and not on the window's title.
TEST_F(GpoList, ASingleGpoNamedMultipleGposKeepsEdit) {
    OpenMain([] {
        model::GpoSpec a;
        a.name = "Multiple GPO's";
        a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "a", "1")};
        model::AddGpo(a);
    });
    GPOSelect* w = ShowList();
    w->ListView1[0]->topLevelItem(0)->setSelected(true);
    SubsetSeen seen;
    ExpectSubsetWindow(seen);
    // A double click is Details.
    w->ListView1_DblClick(0);
    EXPECT_EQ(seen.title, "Multiple GPO's");
    EXPECT_TRUE(seen.editEnabled);
}

// The same command as on the main tab, but the selection has to come from the list on the tab in
// front, and the subset window has to open in its alternate view.
TEST_F(GpoList, DetailsOnTheAlternateTabShowsTheAlternateView) {
    GPOSelect* w = OpenList();
    w->SSTab1->setCurrentIndex(1);
    EXPECT_TRUE(w->ListView1[1]->isVisibleTo(w));
    QTreeWidgetItem* beta = RowNamed(w->ListView1[1], " Beta");
    beta->setSelected(true);
    SubsetSeen seen;
    ExpectSubsetWindow(seen);
    w->PolMenu_Click(0);
    EXPECT_EQ(seen.title, "Beta");
    EXPECT_TRUE(seen.editEnabled);
    EXPECT_TRUE(seen.altView);
    EXPECT_EQ(seen.nodes, QStringList{"Soft/B"});
    EXPECT_EQ(ShowAltDataSet, 1);
    // Beta is the second GPO of the alternate set. With four GPOs in the main set its index is 4 +
    // 2 = 6.
    EXPECT_EQ(CurrentGPOIndex, NumGPO[0] + 2);
}

// The rows are selected as Gamma, Alpha, Beta, but the windows must come in the order of the list.
// One Yes covers all three.
TEST_F(GpoList, PropertiesOnThreeRowsOpensThreeWindowsOneAfterTheOther) {
    GPOSelect* w = OpenList();
    for (const char* name : {" Gamma", " Alpha", " Beta"}) RowNamed(w->ListView1[0], name)->setSelected(true);
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbYes,
                    "You have selected Multiple GPO's for Display\r\rDo you wish them to be launched in "
                    "multiple Windows?");
    QStringList titles;
    // One answer is queued for each expected window. Each closes its window at once with 0, and
    // the next one can open only after that.
    for (int i = 0; i < 3; ++i)
        ui.AnswerModal(
            [&titles](QDialog* d) {
                titles << d->windowTitle();
                return 0;
            },
            "PolInfo");
    w->PolMenu[2]->trigger();
    EXPECT_EQ(titles, (QStringList{"Policy Info for 'Alpha'", "Policy Info for 'Beta'", "Policy Info for 'Gamma'"}));
}

TEST_F(GpoList, NoSelectionOrNoToTheQuestionChangesNothing) {
    GPOSelect* w = OpenList();
    auto& ui = testworld::Ui();
    // Index 3 is Gamma, which is not selected in this test, so a command that goes ahead in spite
    // of a refusal would show up as a changed index.
    CurrentGPOIndex = 3;
    for (short index : {0, 1, 2}) {
        ui.AnswerMsgBox(vbOK, "You must select a GPO");
        w->PolMenu_Click(index);
    }
    RowNamed(w->ListView1[0], " Alpha")->setSelected(true);
    RowNamed(w->ListView1[0], " Beta")->setSelected(true);
    // Only Edit and Properties ask about several GPOs, since they open a window for each one.
    // Details puts them into a single window and needs no question.
    ui.AnswerMsgBox(vbNo,
                    "You have selected Multiple GPO's for Editing\r\rDo you wish them to be launched in "
                    "multiple GPEEDIT windows?");
    w->PolMenu_Click(1);
    ui.AnswerMsgBox(vbNo, "for Display");
    w->PolMenu_Click(2);
    EXPECT_EQ(CurrentGPOIndex, 3);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(GpoList, EditStartsTheEditorForEachSelectedGpo) {
    GPOSelect* w = OpenList();
    RowNamed(w->ListView1[0], " Alpha")->setSelected(true);
    RowNamed(w->ListView1[0], " Beta")->setSelected(true);
    auto& ui = testworld::Ui();
    ui.AnswerMsgBox(vbYes, "for Editing");
    // Without a domain each start answers for itself.
    ui.AnswerMsgBox(vbOK, "You must be connected to a Windows 2000 domain");
    ui.AnswerMsgBox(vbOK, "You must be connected to a Windows 2000 domain");
    w->PolMenu_Click(1);
    // The index follows the GPO being started, so after Alpha and Beta it rests on Beta.
    EXPECT_EQ(CurrentGPOIndex, 2);
}

// Widths and column order are stored for each tab when the window closes and read back by the next
// one. The changes are made on both tabs to show that they are kept apart.
TEST_F(GpoList, ColumnsPersistAcrossRunsAndResetRestoresTheDesign) {
    GPOSelect* w = OpenList();
    QHeaderView* header = w->ListView1[0]->header();
    const int designGuid = w->ListView1[0]->columnWidth(1);
    w->ListView1[0]->setColumnWidth(1, 60);
    // moveSection takes positions on the screen, not column numbers, so the WMI Filter column's
    // current position is looked up before it is moved to the front.
    header->moveSection(header->visualIndex(12), 0);
    w->ListView1[1]->setColumnWidth(2, 77);
    w->close();
    EXPECT_FALSE(GPOSelectLoaded);
    EXPECT_EQ(GPOSelectWindow(false), nullptr);

    GPOSelect* again = ShowList();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ListView1[0]->columnWidth(1), 60);
    EXPECT_EQ(again->ListView1[0]->header()->visualIndex(12), 0);
    EXPECT_EQ(again->ListView1[1]->columnWidth(2), 77);
    // The hidden sort keys stay hidden.
    EXPECT_EQ(again->ListView1[0]->columnWidth(10), 0);

    QTest::mouseClick(again->ResetCols, Qt::LeftButton);
    EXPECT_EQ(again->ListView1[0]->columnWidth(1), designGuid);
    // The same rounding as for the Name column: 2717 / 15 is 181 with 2 left over, which is below
    // 8, so the width stays 181.
    EXPECT_EQ(again->ListView1[1]->columnWidth(2), 2717 / 15 + (2717 % 15 >= 8));
    // After the reset each column stands at its own number again, which undoes the move of column
    // 12 to the front.
    for (int c = 0; c < 13; ++c) EXPECT_EQ(again->ListView1[0]->header()->visualIndex(c), c);
    EXPECT_EQ(again->ListView1[0]->columnWidth(11), 0);
}

TEST_F(GpoList, PrintSendsTheTabsListToThePrintDialog) {
    GPOSelect* w = OpenList();
    QString key;
    testworld::Ui().AnswerModal(
        [&key](QDialog* d) {
            key = static_cast<PrintMsgBox*>(d)->RepKey;
            // Returning 0 closes the dialog without printing. The buffer checked below was filled
            // before the dialog opened or while it did.
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w->PrintCmd[1], Qt::LeftButton);
    EXPECT_EQ(key, "GPOs");
    // One line of titles and four GPOs. The buffer is read from index 1, and its fields are
    // separated by tabs.
    ASSERT_EQ(LineCount, 5);
    EXPECT_TRUE(LineBuffer[1].startsWith("Name\tGuid\tMachine or User")) << LineBuffer[1].toStdString();
    EXPECT_TRUE(LineBuffer[2].startsWith(" Alpha\t"));
}

// The list printed from its Print button: every column as wide as its
// widest text and a gap, so a count never runs into the date beside it, in
// text no smaller than 8 points, however wide the columns were on the screen.
TEST_F(GpoList, ThePrintedListFitsItsColumnsToTheirTextsInReadableType) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    OpenMain([] {
        model::GpoSpec a;
        a.name = "Alpha";
        a.guid = "{31B2F340-016D-11D2-945F-00C04FB984F9}";
        a.created = DateValueOf(QDate(2011, 1, 5), 0);
        a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "a", "1")};
        model::AddGpo(a);
        model::GpoSpec b;
        b.name = "Beta";
        b.guid = "{6AC1786C-016F-11D2-945F-00C04FB984F9}";
        b.created = DateValueOf(QDate(2010, 12, 31), 0);
        b.rows = {Row(1, AdminTemplateExt, "Soft\\B", "b", "2")};
        model::AddGpo(b);
    });
    GPOSelect* w = ShowList();
    ASSERT_TRUE(w);
    QTreeWidget* list = w->ListView1[0];
    list->setColumnWidth(1, 900);  // a Guid column far wider than its texts
    const QString pdf = testworld::Root() + "/gpos.pdf";
    // The first answer presses the dialog's real OK button and passes on the result that it sets.
    // The second then turns the printer to a PDF file, so the finished page can be measured
    // without a printer.
    testworld::Ui()
        .AnswerModal(
            [](QDialog* d) {
                QTest::mouseClick(static_cast<PrintMsgBox*>(d)->OkCmd[0], Qt::LeftButton);
                return d->result();
            },
            "PrintMsgBox")
        .AnswerPrinter([pdf](QPrinter* p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return true;
        });
    QTest::mouseClick(w->PrintCmd[0], Qt::LeftButton);
    ASSERT_TRUE(testworld::Ui().AllAnswered());
    const auto pdftotext = [&](const QStringList& args) {
        QProcess p;
        p.start("pdftotext", args + QStringList{pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The layout option keeps columns apart with spaces, so the pattern below can ask for a digit,
    // at least two spaces and the date. "1   05-Jan-11" passes, while a count run into its date,
    // "105-Jan-11", does not.
    const QString text = pdftotext({"-layout"});
    // Each row's counts stand apart from its creation date.
    for (const char* date : {"05-Jan-11", "31-Dec-10"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString("\\d {2,}") + date))) << date << "\n"
                                                                                   << text.toStdString();
    // Every word is at least 8 points high (its box is the font's height).
    const QString boxes = pdftotext({"-bbox"});
    // The groups are a word's left, top, right and bottom edges in points, then its text. Bottom
    // minus top is the height, and y grows downwards.
    const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)<)re");
    int words = 0;
    // Start values for a maximum and a minimum. If no GUID is found, guidRight stays 0 and the
    // assertion below stops the test; if "Machine" is missing, nextLeft stays huge and fails the
    // upper bound.
    double guidRight = 0, nextLeft = 1e9;
    for (auto m = word.globalMatch(boxes); m.hasNext();) {
        const QRegularExpressionMatch w1 = m.next();
        ++words;
        EXPECT_GE(w1.captured(4).toDouble() - w1.captured(2).toDouble(), 8.0) << w1.captured(5).toStdString();
        if (w1.captured(5).startsWith("{")) guidRight = std::max(guidRight, w1.captured(3).toDouble());
        if (w1.captured(5) == "Machine") nextLeft = std::min(nextLeft, w1.captured(1).toDouble());
    }
    // Guards the height check, which would pass without looking at anything if the pattern matched
    // no word.
    EXPECT_GT(words, 20);
    // The Guid column is as wide as its GUIDs and the gap (a sixth of an
    // inch), not the screen's 900 pixels.
    ASSERT_GT(guidRight, 0);
    // A sixth of an inch is 12 points. The bounds of 6 and 24 leave room for the font's own
    // spacing but rule out a column stretched to the width on the screen.
    EXPECT_GT(nextLeft - guidRight, 6.0);
    EXPECT_LT(nextLeft - guidRight, 24.0);
}

TEST_F(GpoList, AReloadUnloadsTheScreenSoItNeverShowsAReplacedDataSet) {
    GPOSelect* w = OpenList();
    // The QPointer turns null when the old window is deleted. A plain pointer could by chance
    // equal the address of the new window and fail the comparison below.
    QPointer<GPOSelect> old(w);
    ResetOtherScreens();
    EXPECT_FALSE(GPOSelectLoaded);
    EXPECT_EQ(GPOSelectWindow(false), nullptr);
    // Changed while no list is open, as a reload would do. The new screen can show this name only
    // by reading GPOs again.
    GPOs[1].name = "Renamed";
    GPOSelect* fresh = ShowList();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.data());
    EXPECT_TRUE(RowNamed(fresh->ListView1[0], " Renamed"));
}

TEST_F(GpoList, TheNavigationCommandsSwitchScreensAndReachTheSharedWindows) {
    GPOSelect* w = OpenList();
    auto& ui = testworld::Ui();
    // Screen numbers: the settings viewer comes to the front, the link
    // diagram opens.
    MainVarnekFrm->hide();
    // The viewer was hidden just before, so its being visible now can come only from this button.
    QTest::mouseClick(w->HotPadCmd[0], Qt::LeftButton);
    EXPECT_TRUE(MainVarnekFrm->isVisible());
    w->ViewSub[2]->trigger();
    ASSERT_TRUE(MainScreens[2].Window(false));
    EXPECT_TRUE(MainScreens[2].Window(false)->isVisible());
    EXPECT_FALSE(w->ViewSub[1]->isVisible());

    int wizard = 0;
    StartupCalls.ShowTaskWizard = [&wizard] { ++wizard; };
    w->ViewWiz->trigger();
    EXPECT_EQ(wizard, 1);

    ui.AnswerModal([](QDialog*) { return 0; }, "AboutFrm");
    w->HelpAbout->trigger();

    // End: the main viewer's Exit, which unloads this screen first and then
    // ends the program.
    EXPECT_THROW(w->Endit_Click(), ProgramEnded);
    EXPECT_FALSE(GPOSelectLoaded);
    EXPECT_EQ(GPOSelectWindow(false), nullptr);
    EXPECT_TRUE(ui.AllAnswered());
}

// The flag alone decides whether Setup reloads, and the argument decides how. A full load leaves
// the flag set, while an extract clears it.
TEST_F(GpoList, SetupReloadsOnlyWhenTheDomainsChanged) {
    GPOSelect* w = OpenList();
    QStringList calls;
    StartupCalls.LoadFullCurrent = [&calls] { calls << "full"; };
    StartupCalls.ExtractCurrent = [&calls] { calls << "extract"; };
    struct Case {
        bool changed;
        bool checkSynch;
        const char* call;
        bool changedAfter;
    };
    const Case cases[] = {{false, false, "", false},
                          {true, false, "full", true},
                          {false, true, "", false},
                          {true, true, "extract", false}};
    for (const Case& c : cases) {
        calls.clear();
        // Set to a stale true on purpose. The command has to clear it before the dialog opens,
        // which the answer below checks; otherwise the cases without a change would reload too.
        DomainsChanged = true;
        testworld::Ui().AnswerModal(
            [&c](QDialog*) {
                EXPECT_FALSE(DomainsChanged);
                DomainsChanged = c.changed;
                return 0;
            },
            "SetUp");
        w->SetupCmd_Click(c.checkSynch);
        EXPECT_EQ(calls.join(","), c.call);
        EXPECT_EQ(DomainsChanged, c.changedAfter);
    }
}

// A new profile opens the list at its designed size with every navigation
// button whole; a stored place off the screen's right edge comes back inside.
TEST_F(GpoList, OpensAtItsDesignedSizeAndAStoredPlaceOffTheScreenComesBack) {
    GPOSelect* w = OpenList();
    // Not the 200 pixels of a window sized by its client area alone.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // (The test screen may be smaller than the design: then only its left edge can be on it.)
    const bool fits = area.width() >= w->frameGeometry().width() && area.height() >= w->frameGeometry().height();
    EXPECT_EQ(w->Client->size(), QSize(980, 600));
    if (fits) {
        EXPECT_TRUE(area.contains(w->frameGeometry()));
    }
    auto barIsWhole = [](GPOSelect* list) {
        const QRect bar = list->Frame2->geometry();
        EXPECT_TRUE(list->Client->rect().contains(bar));
        EXPECT_GT(bar.left(), list->ResetCols->geometry().right());
        for (QPushButton* b : list->HotPadCmd) {
            EXPECT_TRUE(list->Frame2->rect().contains(b->geometry())) << b->text().toStdString();
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
    };
    barIsWhole(w);
    // Narrowed as far as it goes, the bar still shows whole.
    w->resize(640, w->height());
    EXPECT_GE(w->width(), w->minimumWidth());
    barIsWhole(w);
    w->resize(980, w->height());
    // Puts most of the window beyond the right edge. On a screen from 0 to 1919 it starts at 1305,
    // and with a width of 980 it ends at 2284.
    w->move(area.right() - 614, area.top() + 10);
    w->close();

    GPOSelect* again = ShowList();
    ASSERT_NE(again, nullptr);
    const QRect frame = again->frameGeometry();
    // The window is pushed back until its right edge meets the screen's. QRect::right() is the
    // last pixel inside, hence the + 1: 1919 + 1 - 980 = 940. On a screen narrower than the window
    // the left edge wins.
    EXPECT_EQ(frame.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    EXPECT_GE(frame.top(), area.top());
    EXPECT_LE(frame.top(), area.top() + 10);
    if (fits) {
        EXPECT_TRUE(area.contains(frame));
    }
}

TEST_F(GpoList, BothWindowsMoveAndStretchTheirControlsByTheirLayoutTables) {
    GPOSelect* w = OpenList();
    w->resize(w->size() + QSize(120, 60));
    struct Before {
        QWidget* control;
        QRect geometry;
    };
    const std::vector<Before> list = {{w->ListView1[0], w->ListView1[0]->geometry()},
                                      {w->CurrentSource[0], w->CurrentSource[0]->geometry()},
                                      {w->Frame2, w->Frame2->geometry()},
                                      {w->ApplyIt, w->ApplyIt->geometry()}};
    w->resize(w->size() + QSize(100, 40));
    // ListView1 and CurrentSource take the whole growth, Frame2 moves right,
    // ApplyIt stays.
    EXPECT_EQ(list[0].control->geometry(), list[0].geometry.adjusted(0, 0, 100, 40));
    EXPECT_EQ(list[1].control->geometry(), list[1].geometry.adjusted(0, 0, 100, 0));
    EXPECT_EQ(list[2].control->geometry(), list[2].geometry.translated(100, 0));
    EXPECT_EQ(list[3].control->geometry(), list[3].geometry);

    CurrentGPOIndex = 1;
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* p = static_cast<PolInfo*>(d);
            // The window has to be showing, because Qt holds back the resize events of a hidden
            // widget and the controls would not have moved when they are measured.
            p->show();
            // Every button shows its whole caption ("Show Details").
            for (QPushButton* b : p->findChildren<QPushButton*>()) {
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 10) << b->text().toStdString();
                EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << b->text().toStdString();
            }
            const QRect applied = p->AppliedTo->geometry(), linked = p->LinkedTo->geometry(),
                        buttons = p->Frame1->geometry(), machine = p->ListView1[0]->geometry();
            p->resize(p->size() + QSize(100, 100));
            // Of 100 pixels in width, the left side and the machine list take 50 each. In height
            // AppliedTo gains 30, LinkedTo moves down by 60 and gains 40, and the buttons keep
            // their size and go down by the full 100.
            EXPECT_EQ(p->AppliedTo->geometry(), applied.adjusted(0, 0, 50, 30));
            EXPECT_EQ(p->LinkedTo->geometry(), linked.adjusted(0, 60, 50, 100));
            EXPECT_EQ(p->Frame1->geometry(), buttons.translated(50, 100));
            EXPECT_EQ(p->ListView1[0]->geometry(), machine.adjusted(50, 0, 100, 50));
            return 0;
        },
        "PolInfo");
    ShowPolInfo(w);
}

TEST_F(GpoList, BothWindowsOpenTheirOwnHelpPage) {
    GPOSelect* w = OpenList();
    HelpFilePath = (testpaths::BinDir() + QStringLiteral("/help"));
    w->Helper->trigger();
    ASSERT_TRUE(ExistingHelpWindow());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 200);
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Apply To Home Display"));
    CurrentGPOIndex = 1;
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            static_cast<PolInfo*>(d)->Command3->click();
            return 0;
        },
        "PolInfo");
    // ShowPolInfo is given only the parent window, so the GPO has to be set in CurrentGPOIndex
    // beforehand. The help window opened by the list is then expected to have turned to the other
    // page.
    ShowPolInfo(w);
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 310);
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Not Applied To"));
    ExistingHelpWindow()->close();
}

// The program as it starts without a domain, on the shipped sample data.
TEST(GpoListOnTheSample, ListsEverySampleGpoWithItsWarnings) {
    StartVarnekOnSample();
    ASSERT_TRUE(MainVarnekFrm);
    QTest::mouseClick(MainVarnekFrm->HotPadCmd[1], Qt::LeftButton);
    auto* w = static_cast<GPOSelect*>(GPOSelectWindow(false));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CurrentSource[0]->text(), "C:\\Program Files\\Oltrane\\Sample");
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), NumGPO[0]);
    EXPECT_EQ(NumGPO[0], 13);
    int warnings = 0;
    for (int i = 0; i < w->ListView1[0]->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w->ListView1[0]->topLevelItem(i);
        // The rows are sorted by name, so a row's place says nothing about its index in GPOs. The
        // Tag has to lead back to the GPO with the same GUID.
        EXPECT_EQ(row->text(1), GPOs[size_t(row->data(0, Qt::UserRole).toString().toInt())].GUID);
        // Red text in this column marks a warning, and a marked row must also explain itself in
        // its tool tip. The count below makes sure that at least one such row was met.
        if (row->foreground(2).color() != QColor(255, 0, 0)) continue;
        ++warnings;
        EXPECT_FALSE(row->toolTip(2).isEmpty()) << row->text(0).toStdString();
    }
    EXPECT_GT(warnings, 0);
    // This test has no fixture to tidy up after it, so it deletes the list and then the main
    // viewer itself.
    delete w;
    delete MainVarnekFrm.data();
}

TEST_F(GpoList, EveryAltKeyOfTheBarReachesItsMenu) {
    GPOSelect* w = OpenList();
    // The faults are compared as one text, so a failure prints which keys are wrong and not just
    // how many.
    EXPECT_EQ(menukeys::Faults(w, w->menuBar()).join("\n").toStdString(), "");
}

}  // namespace

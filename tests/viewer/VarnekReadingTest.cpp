// The settings viewer as a user reads it: the Preferences button, choosing
// nodes by the keys and by Find, hidden keys, multi-string values and
// columns wide enough for what they hold.
#include "OpenVarnek.h"

#include "foundation/ListColumns.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace {

class Reading : public VarnekWindowTest {
protected:
    VarnekFrm* OpenSample() {
        return OpenMain([] {
            model::GpoSpec g;
            g.name = "Workstation Baseline";
            g.domain = "morvitdom";
            g.rows = {Row(0, AdminTemplateExt, "Software\\Policies\\DNSClient", "SearchList",
                          QStringLiteral("a.test") + QChar(0) + "b.test" + QChar(0)),
                      Row(0, AdminTemplateExt, "Software\\Policies\\EventLog", "File", "%SystemRoot%\\Logs\\App.evtx"),
                      Row(1, PreferencesExt, "Drive Maps", Items({"Letter"}), Items({"H"}), 3)};
            model::AddGpo(g);
        });
    }
};

TEST_F(Reading, TheViewPreferenceButtonLiesOnTopOnPreferencesNodesOnly) {
    VarnekFrm* w = OpenSample();
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps"));
    ASSERT_TRUE(w->ViewPrefbutton->isVisible());
    const QPoint centre = w->ViewPrefbutton->geometry().center();
    EXPECT_EQ(w->Client->childAt(centre), w->ViewPrefbutton);
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/EventLog"));
    EXPECT_FALSE(w->ViewPrefbutton->isVisible());
}

TEST_F(Reading, KeysAndFindShowTheNodeTheTreeHighlights) {
    VarnekFrm* w = OpenSample();
    QTreeWidgetItem* dns = Node(w->RegTree, "Machine/Admin Template/Software/Policies/DNSClient");
    QTreeWidgetItem* events = Node(w->RegTree, "Machine/Admin Template/Software/Policies/EventLog");
    w->RegTree->expandAll();
    w->RegTree->setFocus();
    w->RegTree_NodeClick(dns);
    EXPECT_EQ(w->RegTree->currentItem(), dns);
    QTest::keyClick(w->RegTree, Qt::Key_Down);
    EXPECT_EQ(w->RegTree->currentItem(), events);
    EXPECT_EQ(w->GlobalNode, events);
    EXPECT_EQ(w->BaseValueLab->text(), "Machine\\Admin Template\\Software\\Policies\\EventLog");
    ASSERT_EQ(w->ListView1[0]->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1[0]->topLevelItem(0)->text(0), "File");

    w->Text1->setText("SearchList");
    w->FindFirst_Click();
    EXPECT_EQ(w->FindNode, dns);
    EXPECT_EQ(w->RegTree->currentItem(), dns);
}

TEST_F(Reading, HideKeysWithMatchingEntriesEmptiesTheLists) {
    VarnekFrm* w = OpenSample();
    w->ViewBoth_Click();
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/EventLog"));
    ASSERT_GT(w->ListView1[0]->topLevelItemCount(), 0);
    w->HideMatching->click();
    EXPECT_EQ(w->RegTree->topLevelItem(0)->childCount(), 0);
    for (QTreeWidget* list : {w->ListView1[0], w->ListView1[1]}) EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(w->BaseValueLab->text().isEmpty());
}

TEST_F(Reading, MultiStringsShowTheirStringsJoinedAndReportsKeepThemAll) {
    const struct {
        QString stored, shown;
    } cases[] = {{QStringLiteral("a") + QChar(0) + "b" + QChar(0) + QChar(0), "a|b"},
                 {QStringLiteral("a") + QChar(0) + QChar(0) + "b", "a||b"},
                 {"plain", "plain"}};
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.stored), c.shown);
    EXPECT_EQ(ReportField(QStringLiteral("x\ty") + QChar(0) + "z"), "x y|z");

    VarnekFrm* w = OpenSample();
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/DNSClient"));
    EXPECT_EQ(w->ListView1[0]->topLevelItem(0)->text(2), "a.test|b.test");
}

TEST_F(Reading, ColumnsFitTheirRowsUnlessAWidthIsStoredAndCutCellsShowTheWholeText) {
    VarnekFrm* w = OpenSample();
    QTreeWidget* list = w->ListView1[0];
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/EventLog"));
    const QTreeWidgetItem* row = list->topLevelItem(0);
    const QFontMetrics metrics(list->font());
    EXPECT_GE(list->columnWidth(2), metrics.horizontalAdvance(row->text(2)));
    EXPECT_GE(list->columnWidth(3), metrics.horizontalAdvance(row->text(3)));
    EXPECT_LE(list->columnWidth(2), list->contentsRect().width() * FittedColumnShare);

    // A narrow column: its cut cell shows the whole text as the tooltip.
    list->setColumnWidth(2, 30);
    const QRect cell = list->visualRect(list->model()->index(0, 2));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains("%SystemRoot%\\Logs\\App.evtx")) << QToolTip::text().toStdString();
    // The user's width stays at the next fill.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/DNSClient"));
    EXPECT_EQ(list->columnWidth(2), 30);

    const QString text = QString(250, QLatin1Char('x'));
    for (const QString& line : TipText(text).split('\n')) EXPECT_LE(line.size(), TipLineLength);
    EXPECT_EQ(TipText(text).remove('\n'), text);
}

TEST(ListColumns, AStoredWidthWinsOverTheFit) {
    QTreeWidget list;
    list.resize(600, 300);
    SetUpListView(&list);
    list.setHeaderLabels({"Name"});
    list.setColumnWidth(0, 40);
    MarkStoredColumnWidth(&list, 0);
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(60, QLatin1Char('n'))}));
    FitColumnsToContents(&list);
    // The column's own width is the stored one; the list's free width is only lent to it.
    EXPECT_EQ(ColumnOwnWidth(&list, 0), 40);
    EXPECT_EQ(list.columnWidth(0), list.viewport()->width());
    ForgetColumnWidths(&list);
    FitColumnsToContents(&list);
    EXPECT_GT(ColumnOwnWidth(&list, 0), 40);
}

// The last column takes the free width as the list widens and gives it back
// as it narrows; the other columns keep theirs, and the lent width is never
// the column's own. Columns wider than the list give up width, the widest
// first, until all are in sight.
TEST(ListColumns, TheLastColumnUsesTheFreeWidthAndWideColumnsMakeRoom) {
    QTreeWidget list;
    list.resize(600, 300);
    SetUpListView(&list);
    list.setHeaderLabels({"Name", "Value", "Source Policy"});
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(30, 'n'), "1", "Default Domain Policy"}));
    list.show();
    FitColumnsToContents(&list);
    const int name = list.columnWidth(0), value = list.columnWidth(1), own = ColumnOwnWidth(&list, 2);
    EXPECT_EQ(name + value + list.columnWidth(2), list.viewport()->width());
    list.resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), name);
    EXPECT_EQ(name + value + list.columnWidth(2), list.viewport()->width());
    EXPECT_EQ(ColumnOwnWidth(&list, 2), own);
    EXPECT_FALSE(ColumnWidthIsUsers(&list, 2));
    list.resize(300, 300);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(2), own);

    // Long names and values: every column stays in sight.
    list.resize(500, 300);
    QApplication::processEvents();
    list.clear();
    list.addTopLevelItem(
        new QTreeWidgetItem(QStringList{QString(120, 'n'), QString(120, 'v'), "Default Domain Policy"}));
    FitColumnsToContents(&list, true);
    EXPECT_LE(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());
    EXPECT_GE(list.columnWidth(2), list.header()->sectionSizeHint(2));
}

// A column the fit had to cut (the list too narrow for all of it, or its
// share too small) gets its width back as the list widens, before the last
// column takes the rest, and gives it up again as the list narrows; a column
// the user resized keeps the user's width.
TEST(ListColumns, AColumnCutToKeepAllInSightWidensWithTheList) {
    QTreeWidget list;
    list.resize(500, 300);
    SetUpListView(&list);
    list.setHeaderLabels({"Name", "Type", "Source Policy"});
    const QString name = "Store password using reversible encryption for all users in the domain";
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{name, "Setting", "Default Domain Policy"}));
    list.show();
    FitColumnsToContents(&list, true);
    const QFontMetrics metrics(list.font());
    const int whole = metrics.horizontalAdvance(name);
    const int narrow = list.columnWidth(0);
    ASSERT_LT(narrow, whole);
    EXPECT_EQ(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());

    struct Step {
        int width;
        bool nameWhole;
    };
    for (const Step step : {Step{1400, true}, Step{500, false}, Step{1400, true}}) {
        list.resize(step.width, 300);
        QApplication::processEvents();
        SCOPED_TRACE(step.width);
        EXPECT_EQ(list.columnWidth(0) >= whole, step.nameWhole);
        EXPECT_EQ(list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2), list.viewport()->width());
        EXPECT_FALSE(ColumnWidthIsUsers(&list, 0));
    }
    list.resize(500, 300);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), narrow);

    // The user's width stays whatever the list's width.
    list.setColumnWidth(0, 120);
    list.resize(1400, 300);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), 120);
    EXPECT_TRUE(ColumnWidthIsUsers(&list, 0));
}

}  // namespace

#include "TestWorld.h"
#include "foundation/ListColumns.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>

#include <memory>

namespace {
const QString kListKey = QStringLiteral("Software\\Morvit\\Varnek\\ListForm\\ListView");

// A window with one list view in report form, as the program's windows have.
class ListForm : public QWidget {
public:
    ListForm() {
        setObjectName(QStringLiteral("ListForm"));
        resize(600, 300);
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setGeometry(0, 0, 600, 300);
        SetUpListView(ListView1);
        ListView1->setHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"), QStringLiteral("Key")});
        const int widths[] = {100, 80, 90, 0};  // the last column is hidden
        for (int c = 0; c < 4; ++c) ListView1->setColumnWidth(c, widths[c]);
        RestoreListViewColumns(this, QStringLiteral("ListView"), ListView1, designWidths, QString());
        connect(ListView1->header(), &QHeaderView::sectionClicked, this,
                [this](int section) { ListView1_ColumnClick(section + 1); });
    }
    ~ListForm() override { SaveListViewColumns(this, QStringLiteral("ListView"), ListView1, QString()); }

    void AddRow(const QStringList& texts) { ListView1->addTopLevelItem(new QTreeWidgetItem(texts)); }
    QStringList Column(int c) const {
        QStringList out;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) out << ListView1->topLevelItem(i)->text(c);
        return out;
    }
    void ListView1_ColumnClick(int column) { SortListViewByColumn(ListView1, column, keyOffset); }

    QTreeWidget* ListView1;
    std::vector<qint32> designWidths;
    short keyOffset = 0;
};

void StoreListViewTest(const QString& name, const QString& value) {
    SetRegString(HKEY_CURRENT_USER, kListKey, name, value, MayExist);
}
QString Stored(const QString& name) {
    return GetRegString(HKEY_CURRENT_USER, kListKey, name, MayExist, IgnoreAccessDenied, true);
}

// A real click on a column's header.
void ClickHeader(QTreeWidget* list, int column) {
    QHeaderView* h = list->header();
    const int logical = column - 1;
    QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void ExpectArrow(QTreeWidget* list, int column, Qt::SortOrder order) {
    EXPECT_TRUE(list->header()->isSortIndicatorShown());
    EXPECT_EQ(list->header()->sortIndicatorSection(), column - 1);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), order);
}

void FillRows(ListForm& form) {
    form.AddRow({"delta", "40", "2021-03-01", "b"});
    form.AddRow({"Alpha", "9", "2020-12-31", "d"});
    form.AddRow({"charlie", "100", "2022-01-15", "a"});
    form.AddRow({"Bravo", "7", "2019-06-30", "c"});
}
}  // namespace

TEST(ListViewColumns, FirstOpenKeepsTheDesignAndCloseStoresWidthsAndOrder) {
    auto form = std::make_unique<ListForm>();
    EXPECT_EQ(form->designWidths, (std::vector<qint32>{0, 1500, 1200, 1350, 0}));
    QHeaderView* h = form->ListView1->header();
    EXPECT_EQ(h->sectionSize(0), 100);
    // The user drags column 3 to the front, widens column 1 and collapses column 2.
    h->moveSection(h->visualIndex(2), 0);
    h->resizeSection(0, 180);
    h->resizeSection(1, 0);
    form.reset();
    EXPECT_EQ(Stored("Width 1"), " 2700");
    EXPECT_EQ(Stored("Width 2"), "1");
    // Designed widths the user left alone are not stored.
    EXPECT_EQ(Stored("Width 3"), "");
    EXPECT_EQ(Stored("Width 4"), "");
    EXPECT_EQ(Stored("Position 1"), " 2");
    EXPECT_EQ(Stored("Position 2"), " 3");
    EXPECT_EQ(Stored("Position 3"), " 1");
    EXPECT_EQ(Stored("Position 4"), " 4");

    form = std::make_unique<ListForm>();
    h = form->ListView1->header();
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_EQ(h->logicalIndex(1), 0);
    EXPECT_EQ(h->logicalIndex(2), 1);
    EXPECT_EQ(h->sectionSize(0), 180);
    // The collapsed column comes back one twip wide, the hidden one stays hidden.
    EXPECT_EQ(h->sectionSize(1), 0);
    EXPECT_EQ(h->sectionSize(3), 0);
    EXPECT_EQ(form->designWidths, (std::vector<qint32>{0, 1500, 1200, 1350, 0}));
}

// Two runs of a window whose list fits its columns to the rows: the second
// run fits again the columns whose width came from fitting (wider rows, a
// wider column), and keeps the one the user dragged.
TEST(ListViewColumns, FittedWidthsAreFittedAgainInTheNextRunAndDraggedOnesKept) {
    int fittedName = 0;
    {
        ListForm first;
        first.show();
        FillRows(first);
        FitColumnsToContents(first.ListView1);
        fittedName = first.ListView1->columnWidth(0);
        first.ListView1->header()->resizeSection(2, 150);  // the user widens Date
    }
    EXPECT_EQ(Stored("Width 1"), "");
    EXPECT_EQ(Stored("Width 3"), " 2250");

    ListForm second;
    second.show();
    EXPECT_FALSE(HasStoredColumnWidth(second.ListView1, 0));
    EXPECT_TRUE(HasStoredColumnWidth(second.ListView1, 2));
    FillRows(second);
    second.AddRow({"a much longer name than any of the first run", "1", "2020-01-01", "e"});
    FitColumnsToContents(second.ListView1);
    EXPECT_GT(second.ListView1->columnWidth(0), fittedName);
    EXPECT_EQ(second.ListView1->columnWidth(2), 150);
}

TEST(ListViewColumns, StoredWidthsOutsideTheRangeAreIgnored) {
    StoreListViewTest("Width 1", " 6500");
    StoreListViewTest("Width 2", " 6000");
    StoreListViewTest("Width 3", " 0");
    StoreListViewTest("Width 4", " 3000");  // the hidden column stays hidden
    StoreListViewTest("Position 2", " 9");  // no such position: not moved
    ListForm form;
    QHeaderView* h = form.ListView1->header();
    EXPECT_EQ(h->sectionSize(0), 100);
    EXPECT_EQ(h->sectionSize(1), 400);
    EXPECT_EQ(h->sectionSize(2), 90);
    EXPECT_EQ(h->sectionSize(3), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->visualIndex(i), i);
}

TEST(ListViewColumns, FirstColumnWithAPositionWinsIt) {
    StoreListViewTest("Position 1", " 3");
    StoreListViewTest("Position 2", " 3");
    StoreListViewTest("Position 4", " 1");
    ListForm form;
    QHeaderView* h = form.ListView1->header();
    EXPECT_EQ(h->logicalIndex(0), 3);
    EXPECT_EQ(h->logicalIndex(2), 0);
}

TEST(ListViewSort, ClickSortsAscendingThenReversesWithTheArrow) {
    ListForm form;
    FillRows(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeWidget* list = form.ListView1;

    // The first click on the first column of an unsorted list sorts it ascending.
    ClickHeader(list, 1);
    EXPECT_EQ(form.Column(0), QStringList({"Alpha", "Bravo", "charlie", "delta"}));
    ExpectArrow(list, 1, Qt::AscendingOrder);
    ClickHeader(list, 1);
    EXPECT_EQ(form.Column(0), QStringList({"delta", "charlie", "Bravo", "Alpha"}));
    ExpectArrow(list, 1, Qt::DescendingOrder);
    ClickHeader(list, 1);
    EXPECT_EQ(form.Column(0), QStringList({"Alpha", "Bravo", "charlie", "delta"}));
    ExpectArrow(list, 1, Qt::AscendingOrder);

    // Another column starts ascending again; its rows sort by their text.
    ClickHeader(list, 3);
    EXPECT_EQ(form.Column(2), QStringList({"2019-06-30", "2020-12-31", "2021-03-01", "2022-01-15"}));
    ExpectArrow(list, 3, Qt::AscendingOrder);
    ListViewSortState st = GetListViewSort(list);
    EXPECT_TRUE(st.Sorted);
    EXPECT_EQ(st.SortKey, 2);
    EXPECT_EQ(st.SortOrder, 0);
}

TEST(ListViewSort, KeyOffsetSortsByAnotherColumnWithTheArrowOnTheClickedOne) {
    ListForm form;
    FillRows(form);
    form.keyOffset = 3;  // column 1 sorts by the hidden key column 4
    form.ListView1->headerItem()->setTextAlignment(0, Qt::AlignRight);
    form.ListView1_ColumnClick(1);
    EXPECT_EQ(form.Column(0), QStringList({"charlie", "delta", "Bravo", "Alpha"}));
    ExpectArrow(form.ListView1, 1, Qt::AscendingOrder);
    EXPECT_EQ(GetListViewSort(form.ListView1).SortKey, 3);
    // The header keeps the column's own alignment.
    EXPECT_EQ(ColumnAlignment(form.ListView1, 0), 1);
    form.ListView1_ColumnClick(1);
    EXPECT_EQ(form.Column(0), QStringList({"Alpha", "Bravo", "delta", "charlie"}));
    ExpectArrow(form.ListView1, 1, Qt::DescendingOrder);
}

TEST(ListViewSort, SignalClickKeepsSelectionAndEqualRowsInOrder) {
    ListForm form;
    form.AddRow({"b", "1"});
    form.AddRow({"A", "2"});
    form.AddRow({"a", "3"});
    form.AddRow({"B", "4"});
    QTreeWidget* list = form.ListView1;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QTreeWidgetItem* chosen = list->topLevelItem(3);
    list->setCurrentItem(chosen);
    Q_EMIT list->header()->sectionClicked(0);
    // Case does not count; equal keys keep their order.
    EXPECT_EQ(form.Column(1), QStringList({"2", "3", "1", "4"}));
    EXPECT_EQ(list->currentItem(), chosen);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{chosen});
}

TEST(ListViewSort, InitialSortAppliesToRowsAddedLater) {
    ListForm form;
    SetListViewSort(form.ListView1, 3, 1);
    ExpectArrow(form.ListView1, 3, Qt::DescendingOrder);
    FillRows(form);
    QApplication::processEvents();
    EXPECT_EQ(form.Column(2), QStringList({"2022-01-15", "2021-03-01", "2020-12-31", "2019-06-30"}));
    // The list is sorted by that column already: a click reverses it.
    form.ListView1_ColumnClick(3);
    EXPECT_EQ(form.Column(2), QStringList({"2019-06-30", "2020-12-31", "2021-03-01", "2022-01-15"}));
    ExpectArrow(form.ListView1, 3, Qt::AscendingOrder);
    // A click elsewhere moves the arrow there.
    form.ListView1_ColumnClick(2);
    ExpectArrow(form.ListView1, 2, Qt::AscendingOrder);
    EXPECT_EQ(form.Column(1), QStringList({"100", "40", "7", "9"}));
}

TEST(ListViewSort, HeaderImageShowsAndClearsTheArrow) {
    ListForm form;
    SetHeaderSortImage(form.ListView1, 1, 1, true, 0, 2);
    ExpectArrow(form.ListView1, 2, Qt::DescendingOrder);
    EXPECT_EQ(ColumnAlignment(form.ListView1, 1), 2);
    SetHeaderSortImage(form.ListView1, 0, 0, false, 0, 0);  // another column: the arrow stays
    EXPECT_TRUE(form.ListView1->header()->isSortIndicatorShown());
    SetHeaderSortImage(form.ListView1, 1, 0, false, 0, 1);
    EXPECT_FALSE(form.ListView1->header()->isSortIndicatorShown());
    EXPECT_EQ(ColumnAlignment(form.ListView1, 1), 1);
}

namespace {
// The tooltip the header shows over a section, or "" when it shows none.
QString HeaderTip(QTreeWidget* list, int column0) {
    QHeaderView* h = list->header();
    const QPoint at(h->sectionViewportPosition(column0) + h->sectionSize(column0) / 2, h->height() / 2);
    // A tip already showing stays a while after it is hidden: a placeholder
    // tells whether the header showed one.
    const QString none = QStringLiteral("(none)");
    QToolTip::showText(h->viewport()->mapToGlobal(at), none);
    QHelpEvent help(QEvent::ToolTip, at, h->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h->viewport(), &help);
    const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    return shown == none ? QString() : shown;
}
}  // namespace

TEST(ListViewHeader, ACutTitleShowsWholeAsTooltipAndOneThatFitsShowsNone) {
    ListForm form;
    QTreeWidget* list = form.ListView1;
    const QString longTitle = QStringLiteral("Source Policy of the setting");
    list->setHeaderLabels({QStringLiteral("Name"), longTitle, QStringLiteral("Date"), QStringLiteral("Key")});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct Case {
        int column0;
        int width;
        QString tip;
    };
    const Case cases[] = {
        {1, 40, longTitle},                                  // cut: the whole title
        {1, list->header()->sectionSizeHint(1), QString()},  // just fits: no tip
        {0, 200, QString()},                                 // wide: no tip
        {2, 12, QStringLiteral("Date")},
    };
    for (const Case& c : cases) {
        list->setColumnWidth(c.column0, c.width);
        EXPECT_EQ(HeaderCutsTitle(list->header(), c.column0), !c.tip.isEmpty()) << c.column0 << " " << c.width;
        EXPECT_EQ(HeaderTip(list, c.column0), c.tip) << c.column0 << " " << c.width;
    }
    // A title with a tooltip of its own keeps it.
    list->headerItem()->setToolTip(2, QStringLiteral("Last change"));
    EXPECT_EQ(HeaderTip(list, 2), QStringLiteral("Last change"));
}

// A name longer than a column's share of the list is not cut while the
// columns beside it leave free width: that width goes to the name first,
// and only what is left stretches the last column.
TEST(ListViewColumns, FreeWidthGoesToACutNameBeforeTheLastColumn) {
    QTreeWidget list;
    SetUpListView(&list);
    list.setColumnCount(2);
    list.setHeaderLabels({"Name", "Source Policy"});
    list.resize(700, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QString name = "A setting name long enough to take more than its share of the list's width";
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{name, "Default Domain"}));
    FitColumnsToContents(&list, true);
    const auto needs = [&](int c) { return static_cast<const QAbstractItemView&>(list).sizeHintForColumn(c); };
    const int nameNeeds = needs(0);
    ASSERT_GT(nameNeeds, list.contentsRect().width() * FittedColumnShare) << "the name must pass the share";
    ASSERT_LT(nameNeeds + needs(1), list.viewport()->width()) << "both must fit";
    EXPECT_GE(list.columnWidth(0), nameNeeds);
    EXPECT_GE(list.columnWidth(1), needs(1));
    EXPECT_LE(list.columnWidth(0) + list.columnWidth(1), list.viewport()->width());
}

// The screenshot tools' cut check against what the style draws: a cell that
// the view's own measure fits is whole, a narrower one cut, and a cut cell
// whose tooltip shows its whole text is read there; in a list-form tree and
// in a table alike.
#include "../tools/ScreenshotCuts.h"
#include "foundation/ListColumns.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Shows a window for each case, once with a tree and once with a table of one row, narrows the
// first column below the width the view asks for, and counts the cut cells. The column is measured
// after the window is exposed, and the count is taken once pending events have run. What the
// cell's tip says then decides whether a narrowed cell still counts.
TEST(ScreenshotCuts, ACellIsCutAsTheStyleDrawsItAndNotWhenItsTipShowsItWhole) {
    const QString text = QStringLiteral("Machine\\Software\\Policies\\Contoso\\Applications\\Updates");
    enum class Tip { None, CutCellTips, OwnWhole, OwnOther };
    struct Case {
        const char* name;
        int narrower;  // pixels below the view's own measure of the column
        Tip tip;
        int cut;
    };
    const Case cases[] = {
        {"as wide as the view measures it", 0, Tip::None, 0},
        {"narrower", 4, Tip::None, 1},
        {"narrower, the cut cell's tip", 4, Tip::CutCellTips, 0},
        {"narrower, an own tip naming it whole", 4, Tip::OwnWhole, 0},
        {"narrower, an own tip saying something else", 4, Tip::OwnOther, 1},
    };
    for (const bool table : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(table ? "table, " : "tree, ") + c.name);
            QWidget window;
            window.resize(700, 200);
            QAbstractItemView* view = nullptr;
            if (table) {
                auto* list = new QTableWidget(1, 2, &window);
                // Headers and grid are off so that the table is laid out like the plain tree. A
                // visible grid would also add a pixel to the column's size hint, and wrapping
                // could break the long text instead of cutting it.
                list->horizontalHeader()->hide();
                list->verticalHeader()->hide();
                list->setShowGrid(false);
                list->setWordWrap(false);
                auto* cell = new QTableWidgetItem(text);
                if (c.tip == Tip::OwnWhole) cell->setToolTip(text);
                if (c.tip == Tip::OwnOther) cell->setToolTip(QStringLiteral("A registry key"));
                list->setItem(0, 0, cell);
                // This short cell has room, so a count of 1 can only come from column 0.
                list->setItem(0, 1, new QTableWidgetItem(QStringLiteral("x")));
                view = list;
            } else {
                auto* list = new QTreeWidget(&window);
                // A top-level row without root decoration has no indentation, so the text gets the
                // whole column here too.
                list->setRootIsDecorated(false);
                list->setHeaderHidden(true);
                list->setColumnCount(2);
                auto* row = new QTreeWidgetItem(QStringList{text, QStringLiteral("x")});
                if (c.tip == Tip::OwnWhole) row->setToolTip(0, text);
                if (c.tip == Tip::OwnOther) row->setToolTip(0, QStringLiteral("A registry key"));
                list->addTopLevelItem(row);
                view = list;
            }
            view->setGeometry(0, 0, 700, 200);
            // The view does not take ownership of a delegate set on it; the view as parent is what
            // deletes it.
            view->setItemDelegate(new QStyledItemDelegate(view));
            if (c.tip == Tip::CutCellTips) ShowCutCellTips(view);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const int width = view->sizeHintForColumn(0) - c.narrower;
            // setColumnWidth is not part of QAbstractItemView, so the cast has to follow the same
            // flag that chose the class above.
            if (table)
                static_cast<QTableView*>(view)->setColumnWidth(0, width);
            else
                static_cast<QTreeView*>(view)->setColumnWidth(0, width);
            QApplication::processEvents();
            EXPECT_EQ(screenshot::CutInWindow(&window), c.cut);
        }
    }
}

}  // namespace

// The screenshot tools' cut check against what the style draws: a cell that
// the view's own measure fits is whole, a narrower one cut, and a cut cell
// whose tooltip shows its whole text is read there.
#include "../tools/ScreenshotCuts.h"
#include "foundation/ListColumns.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeWidget>

namespace {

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(700, 200);
        auto* list = new QTreeWidget(&window);
        list->setGeometry(0, 0, 700, 200);
        list->setRootIsDecorated(false);
        list->setHeaderHidden(true);
        list->setColumnCount(2);
        list->setItemDelegate(new QStyledItemDelegate(list));
        if (c.tip == Tip::CutCellTips) ShowCutCellTips(list);
        auto* row = new QTreeWidgetItem(QStringList{text, QStringLiteral("x")});
        if (c.tip == Tip::OwnWhole) row->setToolTip(0, text);
        if (c.tip == Tip::OwnOther) row->setToolTip(0, QStringLiteral("A registry key"));
        list->addTopLevelItem(row);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        list->setColumnWidth(0, static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(0) - c.narrower);
        QApplication::processEvents();
        EXPECT_EQ(screenshot::CutInWindow(&window), c.cut);
    }
}

}  // namespace

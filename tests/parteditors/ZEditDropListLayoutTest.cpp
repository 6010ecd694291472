// The drop-down list editors and the key dialog at the size they open with,
// with and without the QWORD and Multi String rows: every visible control
// lies inside its parent and shows its whole caption, and the list columns
// show the values whole.
#include "DropListTestSupport.h"
#include "WindowCut.h"

#include "admx/ADMXTree.h"
#include "parteditors/ZDropEditReg.h"
#include "parteditors/ZEditDropList.h"
#include "parteditors/ZEditDropListMulti.h"
#include "runstate/StartupState.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
using namespace admtest;
using namespace droptest;

class DropListLayoutTest : public AdmTest {
protected:
    void TearDown() override {
        QwordMultiLineSupport = false;
        ADMXEditing = false;
        AdmTest::TearDown();
    }
    static void Check(QWidget* w, const QString& name) {
        w->show();
        EXPECT_EQ(CutControls(w), QStringList()) << name.toStdString();
        // Whole on the screen as well.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(w->frameGeometry())) << name.toStdString();
        ShootWindow(w, name);
        w->hide();
    }
    // No text of the column is wider than the column.
    static void Whole(const QTreeWidget* list, int column) {
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(column)) + 12,
                      list->columnWidth(column))
                << list->topLevelItem(r)->text(column).toStdString();
    }
};

TEST_F(DropListLayoutTest, EveryDropListWindowShowsItsControlsWhole) {
    for (bool both : {true, false}) {
        QwordMultiLineSupport = both;
        ADMXEditing = both;
        const QString suffix = both ? QString() : QStringLiteral("-adm");
        MakePart({"Quick", "Full"}, {{"Software\\Policies\\Morvit\\Network", "SyncMode"}, {"Software\\Audit", "Trace"}},
                 {{{TypeNumeric, "4294967295"}, {TypeQword, "18446744073709551615"}},
                  {{TypeString, "on"}, {TypeDelete, ""}}},
                 1);
        WorkDropDownListParts[1].KeyList.resize(2);
        {
            ZEditDropList single(nullptr);
            Check(&single, "ZEditDropList" + suffix);
            Whole(single.ListView1, ZEditDropList::ColValue);
        }
        WorkDropDownListParts[1].KeyList.push_back({"Software\\Audit", "Trace"});
        ZEditDropListMulti multi(nullptr);
        for (int tab = 0; tab < 2; ++tab) {
            multi.SSTab1->setCurrentIndex(tab);
            Check(&multi, QStringLiteral("ZEditDropListMulti-%1").arg(tab) + suffix);
        }
        multi.ListView1_ItemClick(1, multi.ListView1[1]->topLevelItem(0));
        ZDropEditReg reg(multi, nullptr);
        Check(&reg, "ZDropEditReg" + suffix);
    }
}
TEST_F(DropListLayoutTest, TheSingleKeyEditorStretchesByItsTableAndReopensAtItsSize) {
    MakePart({"One"}, {{"K", "V"}}, {{{TypeString, "1"}}});
    QSize grown;
    {
        ZEditDropList e(nullptr);
        e.show();
        const QRect list = e.ListView1->geometry(), buttons = e.Frame1->geometry(), panel = e.Frame5->geometry();
        e.resize(e.size() + QSize(120, 80));
        // The list takes all the growth, the buttons and the panel move down
        // by it and right by half of it.
        EXPECT_EQ(e.ListView1->size(), list.size() + QSize(120, 80));
        EXPECT_EQ(e.Frame1->pos(), buttons.topLeft() + QPoint(60, 80));
        EXPECT_EQ(e.Frame5->pos(), panel.topLeft() + QPoint(60, 80));
        grown = e.size();
        e.Cancel->click();
    }
    ZEditDropList again(nullptr);
    EXPECT_EQ(again.size(), grown);
}
}  // namespace

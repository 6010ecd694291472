// The settings viewer's views and pane layout: the lists' places in the
// Main, Alternate and Compare views, the splitter dragged with the mouse
// and its limits, the pointer shapes, and the resize.
#include "OpenVarnek.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace {

class Layout : public VarnekWindowTest {
protected:
    VarnekFrm* w = nullptr;

    void SetUp() override {
        VarnekWindowTest::SetUp();
        w = OpenMain([] {
            model::GpoSpec a;
            a.name = "Alpha";
            a.rows = {Row(0, AdminTemplateExt, "Soft\\K", "v", "1"),
                      Row(1, PreferencesExt, "Drive Maps", Items({"Letter"}), Items({"H"}), 3)};
            model::AddGpo(a);
        });
    }

    // A mouse event on the window's client area (pixels), as the user makes it.
    void Mouse(QWidget* target, QEvent::Type type, int x, Qt::MouseButton button = Qt::NoButton) {
        const QPointF local(x, 300);
        const Qt::MouseButtons held = type == QEvent::MouseMove || type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(button);
        QMouseEvent e(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    int StripX() const { return (w->RegTree->geometry().right() + 1 + w->ListView1[0]->x()) / 2; }
    static Qt::CursorShape ScreenPointer() {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    }
};

TEST_F(Layout, TheCompareViewSharesTheHeightAndAnyViewTwiceGivesTheSameLayout) {
    w->FullListHeight = 3000;
    w->ViewBoth_Click();
    const auto& t = w->LayoutTable;
    EXPECT_EQ(t[0].BaseHeight, 1400);
    EXPECT_EQ(t[0].HeightShare, 50);
    // The alternate list starts two pixels below its label and ends with the full list.
    EXPECT_EQ(t[3].BaseTop - t[0].BaseTop, 1500);
    EXPECT_EQ(t[1].BaseTop - t[3].BaseTop, t[3].BaseHeight + 30);
    EXPECT_EQ(t[1].BaseTop + t[1].BaseHeight - t[0].BaseTop, 3000);
    EXPECT_EQ(t[1].TopShare, 50);
    EXPECT_FALSE(w->HideMatching->isHidden());
    EXPECT_FALSE(w->SearchSameName->isHidden());
    EXPECT_FALSE(w->ListView1[1]->isHidden());
    EXPECT_FALSE(w->DescriptionText[1]->isHidden());
    // On screen: the base list above its alternate, the alternate label between them.
    EXPECT_LT(w->ListView1[0]->geometry().bottom(), w->DescriptionText[1]->y());
    EXPECT_LT(w->DescriptionText[1]->y(), w->ListView1[1]->y());
    // The list never covers its label's text.
    EXPECT_LT(w->DescriptionText[1]->geometry().bottom(), w->ListView1[1]->y());
    // Each label says which data set its list shows, before the set's own description.
    for (short k = 0; k <= 1; ++k) {
        auto* role = w->DescriptionText[size_t(k)]->findChild<QLabel*>("DataSetRole");
        ASSERT_TRUE(role) << k;
        EXPECT_EQ(role->text(), k == 0 ? "Base data set:" : "Alternate data set:");
        EXPECT_TRUE(role->isVisible());
        EXPECT_GT(w->DescriptionText[size_t(k)]->indent(), role->width());
    }

    const QRect base = w->ListView1[0]->geometry(), alt = w->ListView1[1]->geometry();
    const QRect label = w->DescriptionText[1]->geometry();
    w->ViewBoth_Click();
    EXPECT_EQ(w->ListView1[0]->geometry(), base);
    EXPECT_EQ(w->ListView1[1]->geometry(), alt);
    EXPECT_EQ(w->DescriptionText[1]->geometry(), label);

    // Alternate after Compare: the alternate list in the base list's place, at full height.
    w->ViewAlt_Click();
    EXPECT_FALSE(w->DescriptionText[1]->findChild<QLabel*>("DataSetRole")->isVisible());
    EXPECT_TRUE(w->ViewAlt->isChecked());
    EXPECT_FALSE(w->ViewBoth->isChecked());
    EXPECT_TRUE(w->ListView1[0]->isHidden());
    EXPECT_TRUE(w->DescriptionText[0]->isHidden());
    EXPECT_EQ(t[1].BaseTop, t[0].BaseTop);
    EXPECT_EQ(t[1].BaseHeight, 3000);
    EXPECT_EQ(t[1].HeightShare, 100);
    EXPECT_EQ(w->ListView1[1]->y(), base.y());
    EXPECT_EQ(w->DescriptionText[1]->y(), w->DescriptionText[0]->y());
    EXPECT_GT(w->ListView1[1]->height(), alt.height());
    EXPECT_TRUE(w->HideMatching->isHidden());
    EXPECT_TRUE(w->SearchSameName->isHidden());

    // Main: the base list alone, at full height.
    w->ViewLoaded_Click();
    EXPECT_TRUE(w->ListView1[1]->isHidden());
    EXPECT_FALSE(w->ListView1[0]->isHidden());
    EXPECT_EQ(t[0].BaseHeight, 3000);
    EXPECT_EQ(t[0].HeightShare, 100);
    EXPECT_GT(w->ListView1[0]->height(), base.height());
}

TEST_F(Layout, TheSplitterIsDraggedWithTheMouseWithinItsLimits) {
    const double outer = w->frameGeometry().width();
    ASSERT_EQ(w->LayoutTable[0].LeftShare, 40);
    ASSERT_LT(w->RegTree->geometry().right() + 1, w->ListView1[0]->x());  // there is a strip

    // Over the strip the size pointer shows; elsewhere the normal one.
    Mouse(w->Client, QEvent::MouseMove, StripX());
    EXPECT_EQ(w->MousePointer, 9);
    EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
    Mouse(w->Client, QEvent::MouseMove, w->RegTree->x() + 5);
    EXPECT_EQ(w->MousePointer, 0);

    // A press beside the strip starts no drag; the release only resets the pointer.
    Mouse(w->Client, QEvent::MouseButtonPress, w->RegTree->x() + 5, Qt::LeftButton);
    EXPECT_FALSE(w->SplitterDragging);
    Mouse(w->Client, QEvent::MouseButtonRelease, w->RegTree->x() + 200, Qt::LeftButton);
    EXPECT_EQ(w->LayoutTable[0].LeftShare, 40);

    // A drag by a tenth of the window's width moves the split by ten points.
    const int x0 = StripX();
    Mouse(w->Client, QEvent::MouseMove, x0);
    Mouse(w->Client, QEvent::MouseButtonPress, x0, Qt::LeftButton);
    EXPECT_TRUE(w->SplitterDragging);
    EXPECT_EQ(w->SplitterStartX, x0 * 15);
    EXPECT_EQ(ScreenPointer(), Qt::SizeHorCursor);
    Mouse(w->Client, QEvent::MouseButtonRelease, x0 + int(std::lround(outer / 10)), Qt::LeftButton);
    EXPECT_FALSE(w->SplitterDragging);
    EXPECT_EQ(w->MousePointer, 0);
    EXPECT_EQ(ScreenPointer(), Qt::ArrowCursor);
    for (size_t e = 0; e <= 3; ++e) {
        EXPECT_EQ(w->LayoutTable[e].LeftShare, 50) << e;
        EXPECT_EQ(w->LayoutTable[e].WidthShare, 50) << e;
    }
    EXPECT_EQ(w->LayoutTable[4].WidthShare, 50);
    const int client = w->LayoutTable[4].BaseClientWidth;
    EXPECT_EQ(w->LayoutTable[0].BaseLeft, std::lround(client * 50 * 15 / 100.0 + 100));
    EXPECT_EQ(w->LayoutTable[4].BaseWidth, std::lround(client * 50 * 15 / 100.0 - 200));
    EXPECT_LT(w->RegTree->geometry().right(), w->ListView1[0]->x());
    EXPECT_EQ(w->PreferenceView[0]->geometry(), w->ListView1[0]->geometry());

    // Far to the left stops at 10 %, far to the right at 80 %.
    const std::pair<int, double> drags[] = {{-5000, 10}, {5000, 80}};
    for (const auto& [by, limit] : drags) {
        const int from = StripX();
        Mouse(w->Client, QEvent::MouseMove, from);
        ASSERT_EQ(w->MousePointer, 9) << by;
        Mouse(w->Client, QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(w->Client, QEvent::MouseButtonRelease, from + by, Qt::LeftButton);
        EXPECT_EQ(w->LayoutTable[0].LeftShare, limit) << by;
        EXPECT_EQ(w->LayoutTable[4].WidthShare, limit) << by;
        EXPECT_LT(w->RegTree->geometry().right(), w->ListView1[0]->x()) << by;
    }
}

TEST_F(Layout, TheListsShowTheWindowsPointerAndTheirMouseUpResetsIt) {
    w->CurrentPointer = 11;  // as while Save As runs
    Mouse(w->ListView1[0]->viewport(), QEvent::MouseMove, 10);
    EXPECT_EQ(w->MousePointer, 11);
    EXPECT_EQ(ScreenPointer(), Qt::WaitCursor);
    Mouse(w->PreferenceView[1]->viewport(), QEvent::MouseButtonRelease, 10, Qt::LeftButton);
    EXPECT_EQ(w->MousePointer, 0);
    w->CurrentPointer = 0;
    Mouse(w->PreferenceView[0]->viewport(), QEvent::MouseMove, 10);
    EXPECT_EQ(w->MousePointer, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The tree shows the window's pointer too, and the size pointer while
    // the splitter is dragged across it.
    w->CurrentPointer = 11;
    Mouse(w->RegTree->viewport(), QEvent::MouseMove, 10);
    EXPECT_EQ(w->MousePointer, 11);
    EXPECT_EQ(ScreenPointer(), Qt::WaitCursor);
    w->CurrentPointer = 0;
    Mouse(w->Client, QEvent::MouseMove, StripX());
    Mouse(w->Client, QEvent::MouseButtonPress, StripX(), Qt::LeftButton);
    ASSERT_TRUE(w->SplitterDragging);
    Mouse(w->RegTree->viewport(), QEvent::MouseMove, 10);
    EXPECT_EQ(w->MousePointer, 9);
    Mouse(w->Client, QEvent::MouseButtonRelease, StripX(), Qt::LeftButton);
    EXPECT_FALSE(w->SplitterDragging);
    Mouse(w->RegTree->viewport(), QEvent::MouseMove, 10);
    EXPECT_EQ(w->MousePointer, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Layout, AfterAResizeThePreferencesListsCoverTheSettingsListsAndTheLabelFits) {
    w->ViewBoth_Click();
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps"));
    const QRect before = w->ListView1[1]->geometry();
    w->resize(w->width() + 300, w->height() + 200);
    QApplication::processEvents();
    for (size_t k = 0; k <= 1; ++k) EXPECT_EQ(w->PreferenceView[k]->geometry(), w->ListView1[k]->geometry()) << k;
    EXPECT_GT(w->ListView1[1]->width(), before.width());
    EXPECT_GT(w->ListView1[1]->height(), before.height());
    EXPECT_FALSE(w->PreferenceView[0]->isHidden());
    EXPECT_EQ(w->BaseValueLab->text(), "User\\Preferences\\Drive Maps");
    // The tree and the lists keep the split: the lists start at 40 % plus 100 twips.
    const double expectedLeft = w->Client->width() * 15 * 0.4 + 100;
    EXPECT_NEAR(w->ListView1[0]->x() * 15, expectedLeft, 15);
}

}  // namespace

// The settings viewer's main window as a window: it cannot be made smaller
// than its designed size, and F1 opens its help.
#include "MenuKeys.h"
#include "OpenVarnek.h"

#include "platform/HelpWindow.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class VarnekWindow : public VarnekWindowTest {};

TEST_F(VarnekWindow, ShrinkingTheWindowSnapsBackToItsDesignedSize) {
    VarnekFrm* w = OpenMain([] {});
    w->show();
    QCoreApplication::processEvents();
    // The designed size is the smallest; the window opens wider than that.
    const QSize designed(900, 620);
    ASSERT_GE(w->width(), designed.width());
    // Height first, then width, as a corner drag reports them.
    w->resize(545, 368);
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_GE(w->height(), designed.height());
    EXPECT_GE(w->width(), designed.width());
    // The lists keep their place inside the client area.
    EXPECT_LE(w->ListView1[0]->geometry().bottom(), w->Client->height());
    delete w;
}

TEST_F(VarnekWindow, F1OpensTheMainScreensTopic) {
    VarnekFrm* w = OpenMain([] {});
    w->show();
    QCoreApplication::processEvents();
    SetProgramFolder(testpaths::BinDir());  // the shipped help pages
    QTest::keyClick(w->RegTree, Qt::Key_F1);
    ASSERT_TRUE(ExistingHelpWindow() && ExistingHelpWindow()->isVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), 100);
    delete w;
}

// Alt and each letter of the bar reach their menu in each kind of the
// viewer's window: the main one (whose subset File is hidden) and a subset
// window (whose main File is hidden). "&Search" and "&Setup" share the S:
// the first press opens Search, the next Setup.
TEST_F(VarnekWindow, EveryAltKeyOfTheBarReachesItsMenu) {
    VarnekFrm* w = OpenMain([] {});
    EXPECT_FALSE(w->FileSingle->menuAction()->isVisible());
    EXPECT_EQ(menukeys::Faults(w, w->menuBar()).join("\n").toStdString(), "");

    GPOsToShow.assign(GPOs.size(), false);
    ShowAltDataSet = 0;
    SubsetCaption = "Multiple GPO's";
    auto subset = std::make_unique<VarnekFrm>();
    subset->ScreenType = 2;
    subset->ShowAllGPO = true;
    subset->Load();
    EXPECT_FALSE(subset->FileIt->menuAction()->isVisible());
    EXPECT_EQ(menukeys::Faults(subset.get(), subset->menuBar()).join("\n").toStdString(), "");
    subset.reset();
    delete w;
}

}  // namespace

// A new profile (nothing stored) opens every window of the analysis edition
// at its designed size and on the screen: each main screen from the
// navigation bar on the sample data, and the dialogs that open without a
// domain, shown as the program shows them. Each shows every control whole,
// and a header title its column cuts shows whole as the tooltip; at the
// main window's smallest size the settings lists show more than the names.
// With OLTRANE_SHOTS set, each window is saved there as it opened.
#include "app/Wiring.h"

#include "TestPaths.h"
#include "TestWorld.h"
#include "WindowCut.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadingData.h"
#include "foundation/ListColumns.h"
#include "foundation/envStoredErrors.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/EnvLogLaunch.h"
#include "logviewer/EnvLogOptions.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "policyeditor/GetMachName.h"
#include "readers/ViewPreference.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPSWMI.h"
#include "rsop/RPS_GroupMembership.h"
#include "rsop/RPS_Select.h"
#include "runstate/ExtensionTable.h"
#include "scanning/CheckPropTime.h"
#include "scanning/CheckSynch.h"
#include "scanning/CollectData.h"
#include "scanning/ExcludeList.h"
#include "scanning/GrpPol.h"
#include "scanning/Monitor.h"
#include "scanning/MonitorScans.h"
#include "scanning/SelSite.h"
#include "scanning/SynchErrors.h"
#include "startup/AboutFrm.h"
#include "startup/ChooseProgram.h"
#include "startup/Navigation.h"
#include "startup/SetUp.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"
#include "startup/WizardRequest.h"
#include "viewer/VarnekFrm.h"
#include "wizard/SelWorkstation.h"
#include "wizard/Wizard.h"

#include "../tools/ScreenshotUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {
// What is wrong with a window as it opened; empty when nothing is.
QString Faults(QWidget* window) {
    QStringList faults;
    if (!window->isVisible()) return QStringLiteral("not shown");
    // Shown without a size of its own, Qt gives a window the size of its
    // contents' hint: the designed size is lost.
    // A window whose controls a layout places may take the size they ask for.
    QWidget* client = window;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        if (main->centralWidget()) client = main->centralWidget();
    if (!window->testAttribute(Qt::WA_Resized) && !client->layout())
        faults << QStringLiteral("no designed size (%1x%2)").arg(window->width()).arg(window->height());
    const QSize size = window->size();
    if (size.width() < window->minimumWidth() || size.height() < window->minimumHeight())
        faults << QStringLiteral("smaller than its minimum");
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        faults << QStringLiteral("%1,%2 %3x%4 is off the screen %5x%6")
                      .arg(window->frameGeometry().x())
                      .arg(window->frameGeometry().y())
                      .arg(window->frameGeometry().width())
                      .arg(window->frameGeometry().height())
                      .arg(area.width())
                      .arg(area.height());
    // Every control the window shows lies inside it, but the scan monitor's
    // slot list, which its Details button shows by making the window taller.
    for (QWidget* control : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible() || control->isWindow()) continue;
        if (window->objectName() == QLatin1String("MonitorScans") &&
            control->objectName() == QLatin1String("ListView1"))
            continue;
        if (!client->rect().contains(control->geometry()))
            faults << QStringLiteral("%1 (%2) reaches out of the window")
                          .arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()));
    }
    // A header title the column cuts shows whole as the tooltip.
    for (QTreeWidget* list : window->findChildren<QTreeWidget*>()) {
        QHeaderView* header = list->header();
        if (!list->isVisible() || header->isHidden()) continue;
        for (int c = 0; c < header->count(); ++c) {
            if (!HeaderCutsTitle(header, c)) continue;
            const QString title = list->headerItem()->text(c);
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
            const QString none = QStringLiteral("(none)");  // a tip shown earlier stays a while
            QToolTip::showText(header->viewport()->mapToGlobal(at), none);
            QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
            QApplication::sendEvent(header->viewport(), &help);
            const QString tip = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
            if (!tip.contains(title))
                faults << QStringLiteral("%1 cuts its header \"%2\" without a tooltip (\"%3\")")
                              .arg(list->objectName(), title, tip);
        }
    }
    return faults.join(QStringLiteral("; "));
}

class WindowSize : public testing::Test {
protected:
    void SetUp() override {
        // A workstation outside any domain, with the shipped sample data.
        testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
        SetProgramFolder(testpaths::BinDir());
        // Every modal window is shown as the program shows it and looked at;
        // the load-status window's load runs in place; boxes get their default.
        testsUi_ = SetUi(std::make_unique<screenshot::ScreenshotUi>([this](QDialog* dialog, int&) {
            if (auto* status = qobject_cast<LoadingData*>(dialog)) {
                status->Work();
                return true;
            }
            Look(dialog, QString::fromLatin1(dialog->metaObject()->className()));
            return true;
        }));
        AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        InstallProgramWiring();
        StartupCalls.LoadSecurityVocabulary();
        StartupCalls.LoadPropertyFormat();
    }

    void TearDown() override {
        delete MainVarnekFrm.data();
        // The test world's scripted Ui again, which the world checks at the end.
        SetUi(std::move(testsUi_));
    }

    void Look(QWidget* window, const QString& name) {
        const bool wasShown = window->isVisible();
        window->show();
        QApplication::processEvents();
        // A second window of one class (the resultant-policy viewer) gets a picture of its own.
        ShootWindow(window, looked.contains(name) ? name + QStringLiteral("-%1").arg(looked.count(name) + 1) : name);
        const QString faults = Faults(window);
        if (!faults.isEmpty()) found << name + ": " + faults;
        looked << name;
        if (!wasShown) window->hide();
    }

    QStringList found;
    QStringList looked;
    std::unique_ptr<Ui> testsUi_;
};

// The designs are made for a desktop display: ctest runs this test on one
// (tests/app/desktop-screen.json); the offscreen platform's own small screen
// holds none of the main windows.
TEST_F(WindowSize, EveryWindowOpensAtItsDesignedSizeOnTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const bool small = screen.width() < 1280 || screen.height() < 1024;
    // Its own ctest entry asks for the desktop screen: then it must be there.
    ASSERT_FALSE(small && qEnvironmentVariableIsSet("OLTRANE_DESKTOP_SCREEN"))
        << screen.width() << "x" << screen.height() << ": the platform ignored the screen configuration";
    if (small)
        GTEST_SKIP() << "needs a 1280x1024 screen (QT_QPA_PLATFORM=offscreen:configfile=tests/app/desktop-screen.json)";
    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    MainVarnekFrm->show();
    QApplication::processEvents();
    ASSERT_GT(NumGPO[0], 0) << "the sample data did not load";
    Look(MainVarnekFrm, "VarnekFrm");
    // At the smallest size the window allows, every settings list of the
    // sample shows more than its names: the next column starts in sight,
    // with room to read some of it.
    MainVarnekFrm->resize(1, 1);  // snaps back to the minimum
    QApplication::processEvents();
    int lists = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
        MainVarnekFrm->RegTree_NodeClick(node);
        QApplication::processEvents();
        for (QTreeWidget* list : MainVarnekFrm->ListView1) {
            if (!list->isVisible() || list->topLevelItemCount() == 0 || list->columnCount() < 2) continue;
            ++lists;
            const int second = list->header()->logicalIndex(1);
            if (list->columnViewportPosition(second) + 40 > list->viewport()->width())
                found << QStringLiteral("at %1x%2 the list of %3 shows its names only")
                             .arg(MainVarnekFrm->width())
                             .arg(MainVarnekFrm->height())
                             .arg(MainVarnekFrm->BaseValueLab->text());
        }
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    for (int i = 0; i < MainVarnekFrm->RegTree->topLevelItemCount(); ++i) walk(MainVarnekFrm->RegTree->topLevelItem(i));
    EXPECT_GT(lists, 20);
    MainVarnekFrm->resize(VarnekFrm::OpeningWidth, VarnekFrm::OpeningHeight);
    QApplication::processEvents();
    // Each main screen as the navigation bar opens it.
    for (short screen = 1; screen < ScreenCount; ++screen) {
        if (size_t(screen) >= MainVarnekFrm->HotPadCmd.size() || !MainVarnekFrm->HotPadCmd[size_t(screen)]) continue;
        QTest::mouseClick(MainVarnekFrm->HotPadCmd[size_t(screen)], Qt::LeftButton);
        QApplication::processEvents();
        QWidget* window = MainScreens[size_t(screen)].Window(false);
        // The replication check and the scan master work on a domain only.
        if (screen == 4 || screen == 5) continue;
        if (!window) {
            found << QStringLiteral("screen %1 did not open").arg(screen);
            continue;
        }
        Look(window, QString::fromLatin1(window->metaObject()->className()));
        if (window != MainVarnekFrm) window->hide();
    }
    // The dialogs that open without a domain.
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> dialogs = {
        {"CheckSynch", [] { return new CheckSynch; }},
        {"GrpPol", [] { return new GrpPol; }},
        {"ViewPreference", [] { return new ViewPreference; }},
        {"Monitor", [] { return new Monitor; }},
        {"CollectData", [] { return new CollectData; }},
        {"SetUp", [] { return new ::SetUp; }},
        {"ShowWarning", [] { return new ShowWarning; }},
        {"EnvLoadBackwards", [] { return new EnvLoadBackwards; }},
        {"GetMachName", [] { return new GetMachName; }},
        {"AboutFrm", [] { return new AboutFrm; }},
        {"WizardRequest", [] { return new WizardRequest; }},
        {"ChooseProgram", [] { return new ChooseProgram; }},
        {"Wizard", [] { return new Wizard; }},
        {"SelWorkstation", [] { return new SelWorkstation; }},
        {"RPS_Select", [] { return new RPS_Select; }},
        {"RPSGPOsUsed", [] { return new RPSGPOsUsed; }},
        {"RPSWMI", [] { return new RPSWMI; }},
        {"RPS_GroupMembership", [] { return new RPS_GroupMembership; }},
        {"ExcludeList", [] { return new ExcludeList; }},
        {"CheckPropTime", [] { return new CheckPropTime; }},
        {"SynchErrors", [] { return new SynchErrors; }},
        {"MonitorScans", [] { return new MonitorScans; }},
        {"SelSite", [] { return new SelSite; }},
        {"envStoredErrors", [] { return new envStoredErrors; }},
        {"EnvLogLaunch", [] { return new EnvLogLaunch; }},
        {"EnvLoadFile", [] { return new EnvLoadFile; }},
        {"EnvLogOptions", [] { return new EnvLogOptions; }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QWidget> dialog(make());
        Look(dialog.get(), QString::fromLatin1(name));
    }
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    EXPECT_GE(looked.size(), 20) << looked.join(' ').toStdString();
}
}  // namespace

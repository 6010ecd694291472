// viewer_screenshot: the README's pictures of the settings viewer. Opens the
// main window as start-up does on a workstation outside any domain, so it
// loads the sample data of the program folder, at the size it opens with;
// then, for each picture, makes a node current as the user's click does and
// saves the window as a PNG (scripts/screenshot); then opens the GPO list,
// the link diagram and the resultant view from the navigation bar and saves
// each. A list cell or column header that a picture shows cut is reported,
// and the exit code is 3 then.
//
// Usage: viewer_screenshot PROGRAM-FOLDER OUTPUT-FOLDER
// The world (OLTRANE_WORLD, TEMP) comes from the script, which makes a
// fresh one outside any domain.
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "viewer/VarnekFrm.h"

#include "ScreenshotCuts.h"
#include "ScreenshotUi.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {
using screenshot::Err;

// The node at a path of texts ("User/Preferences/Drive Maps"); nullptr when absent.
QTreeWidgetItem* NodeAt(QTreeWidget* tree, const QString& path) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0) == part) next = child;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Shows the node as a user's click does and saves the window; the number of cut cells.
int Picture(QTreeWidget* tree, const QString& path, const QString& output, bool* failed) {
    QTreeWidgetItem* node = NodeAt(tree, path);
    if (!node) {
        Err() << "the sample data has no node " << path << Qt::endl;
        *failed = true;
        return 0;
    }
    tree->collapseAll();
    tree->topLevelItem(0)->setExpanded(true);
    tree->topLevelItem(1)->setExpanded(true);
    tree->setCurrentItem(node);
    QApplication::processEvents();
    if (!MainVarnekFrm->grab().save(output, "PNG")) {
        Err() << "cannot write " << output << Qt::endl;
        *failed = true;
        return 0;
    }
    Err() << "wrote " << output << Qt::endl;
    return screenshot::CutInWindow(MainVarnekFrm);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        Err() << "usage: viewer_screenshot PROGRAM-FOLDER OUTPUT-FOLDER" << Qt::endl;
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    // The load-status window's load runs in place; every other window is declined.
    SetUi(std::make_unique<screenshot::ScreenshotUi>([](QDialog* dialog, int&) {
        auto* status = qobject_cast<LoadingData*>(dialog);
        if (status) status->Work();
        return status != nullptr;
    }));

    // The analysis edition's start, as the program wires it.
    AddExtensionNames();
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    InstallProgramWiring();
    StartupCalls.LoadSecurityVocabulary();
    StartupCalls.LoadPropertyFormat();

    // The window at the size it opens with when nothing is stored.
    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    MainVarnekFrm->show();
    QApplication::processEvents();
    if (NumSettings[0] == 0) Err() << "the sample data shows no settings (" << NumGPO[0] << " GPOs)" << Qt::endl;

    // The tree with a key's settings, a Preferences type with its button, a
    // security area.
    const QString folder = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    const std::pair<const char*, const char*> pictures[] = {
        {"Machine/Admin Template/Software/Policies/Microsoft/Windows NT/DNSClient", "varnek-sample.png"},
        {"User/Preferences/Drive Maps", "varnek-preferences.png"},
        {"Machine/Security/Account Lockout Policy", "varnek-security.png"},
    };
    bool failed = false;
    int cut = 0;
    for (const auto& [path, file] : pictures)
        cut += Picture(MainVarnekFrm->RegTree, QString::fromUtf8(path), folder + QString::fromUtf8(file), &failed);
    // The GPO list, the link diagram and the resultant view, each opened from
    // the navigation bar as the user opens it, at the size it opens with.
    const std::pair<short, const char*> screens[] = {
        {1, "varnek-gpolist.png"}, {2, "varnek-links.png"}, {3, "varnek-resultant.png"}};
    for (const auto& [screen, file] : screens) {
        QTest::mouseClick(MainVarnekFrm->HotPadCmd[size_t(screen)], Qt::LeftButton);
        QApplication::processEvents();
        QWidget* window = MainScreens[size_t(screen)].Window(false);
        if (!window || !window->isVisible()) {
            Err() << "screen " << screen << " did not open" << Qt::endl;
            failed = true;
            continue;
        }
        const QString output = folder + QString::fromUtf8(file);
        if (!window->grab().save(output, "PNG")) {
            Err() << "cannot write " << output << Qt::endl;
            failed = true;
            continue;
        }
        Err() << "wrote " << output << Qt::endl;
        cut += screenshot::CutInWindow(window);
    }
    if (failed) return 1;
    // The pictures are written either way, to be looked at.
    if (cut > 0) {
        Err() << cut << " cells are cut in the pictures" << Qt::endl;
        return 3;
    }
    return 0;
}

// logviewer_screenshot: the README's picture of the log viewer. Opens the
// real log viewer window on a fixture gpsvc.log, as "FILE=" on the command
// line does, at the size it opens with, expands the computer run's outline,
// clicks a GPO's node as the user would and saves the window as a PNG
// (scripts/screenshot); with a second picture named, maximised too. A list
// cell or column header the pictures show cut is reported, and the exit code
// is 3 then.
//
// Usage: logviewer_screenshot PROGRAM-FOLDER LOG-FILE OUTPUT-PNG [MAXIMISED-PNG]
#include "app/Wiring.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogTree.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include "ScreenshotCuts.h"
#include "ScreenshotUi.h"
#include "logviewer/EnvLogOptions.h"

#include <QApplication>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {
using screenshot::Err;
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A text caret that does not blink: every picture the same in every run.
    QApplication::setCursorFlashTime(0);
    if (argc != 4 && argc != 5) {
        Err() << "usage: logviewer_screenshot PROGRAM-FOLDER LOG-FILE OUTPUT-PNG [MAXIMISED-PNG]" << Qt::endl;
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    // The loading dialog reads the log; every other window is declined.
    SetUi(std::make_unique<screenshot::ScreenshotUi>([](QDialog* dialog, int& result) {
        if (!qobject_cast<EnvLoadBackwards*>(dialog)) return false;
        result = dialog->exec();
        return true;
    }));
    AddExtensionNames();
    InstallProgramWiring();
    const QString log = QString::fromLocal8Bit(argv[2]);
    MyCommand = QStringLiteral("SOLVANE AUTO FILE=") + log.toUpper();
    MyCommandTyped = QStringLiteral("SOLVANE AUTO FILE=") + log;

    EnvLogFrm::NoEdit = true;
    EnvLogFrm window;
    window.show();
    window.Timer1_Timer();
    if (LogTabs[0].RowCount() == 0) {
        Err() << "the log gave no computer lines" << Qt::endl;
        return 1;
    }
    QTreeView* tree = window.TreeView1[0];
    tree->expandAll();
    // The first GPO's node, as a click selects it and its line in the list.
    const LogTab& tab = LogTabs[0];
    for (size_t n = 0; n < tab.Nodes.size(); ++n) {
        if (!tab.NodeText(qint32(n)).startsWith(QLatin1String("Checking access to"))) continue;
        const QModelIndex index = window.TreeModels[0]->NodeIndex(qint32(n));
        tree->setCurrentIndex(index);
        window.TreeView1_NodeClick(0, qint32(n));
        break;
    }
    QApplication::processEvents();
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (!window.grab().save(output, "PNG")) {
        Err() << "cannot write " << output << Qt::endl;
        return 1;
    }
    Err() << "wrote " << output << Qt::endl;
    int cut = screenshot::CutInWindow(&window);
    if (argc == 5) {
        window.showMaximized();
        QApplication::processEvents();
        const QString big = QString::fromLocal8Bit(argv[4]);
        if (!window.grab().save(big, "PNG")) {
            Err() << "cannot write " << big << Qt::endl;
            return 1;
        }
        Err() << "wrote " << big << " (" << window.width() << "x" << window.height() << ")" << Qt::endl;
        cut += screenshot::CutInWindow(&window);
    }
    // The run nodes show whole in the tree pane at the opening size, as
    // the lists' cells are checked (the other nodes show whole as tooltips).
    window.showNormal();
    QApplication::processEvents();
    for (int t : {0, 1}) {
        QTreeView* runs = window.TreeView1[size_t(t)];
        QStyleOptionViewItem option;
        option.initFrom(runs);
        for (const qint32 run : LogTabs[size_t(t)].Children(0)) {
            const QModelIndex node = window.TreeModels[size_t(t)]->NodeIndex(run);
            if (runs->visualRect(node).left() + runs->itemDelegateForIndex(node)->sizeHint(option, node).width() >
                runs->viewport()->width()) {
                Err() << "the run node \"" << node.data().toString() << "\" is cut" << Qt::endl;
                ++cut;
            }
        }
    }
    // Log Options, as File > Set Logging Options opens it, into the
    // maximised picture's folder: its lists are checked too.
    if (argc == 5) {
        const QString folder = QString::fromLocal8Bit(argv[4]).section(QLatin1Char('/'), 0, -2);
        EnvLogOptions options(&window);
        options.show();
        QApplication::processEvents();
        const QString picture = folder + QStringLiteral("/solvane-logoptions.png");
        if (!options.grab().save(picture, "PNG")) {
            Err() << "cannot write " << picture << Qt::endl;
            return 1;
        }
        Err() << "wrote " << picture << Qt::endl;
        cut += screenshot::CutInWindow(&options);
    }
    // The pictures are written either way, to be looked at.
    if (cut > 0) {
        Err() << cut << " cells are cut in the picture" << Qt::endl;
        return 3;
    }
    return 0;
}

// viewer_screenshot: the README's picture of the settings viewer. Opens the
// main window as start-up does on a workstation outside any domain, so it
// loads the sample data of the program folder, clicks the first node that
// holds settings (when there is one), and saves the window as a PNG (scripts/screenshot).
//
// Usage: viewer_screenshot PROGRAM-FOLDER OUTPUT.png
// The world (OLTRANE_WORLD, TEMP) comes from the script, which makes a
// fresh one outside any domain.
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/QtUi.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "startup/StartupHooks.h"
#include "viewer/VarnekFrm.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTextStream>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {
QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// Answers every box with its default button (the "no domain" note), runs the
// load-status window's load in place, and declines every other window.
class ScreenshotUi : public QtDesktopUi {
public:
    int MsgBox(const QString& prompt, int style, const QString&) override {
        Err() << "message box: " << QString(prompt).replace(QLatin1Char('\r'), QLatin1Char(' ')) << Qt::endl;
        return DefaultAnswer(style);
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int ShowModal(QDialog* dialog) override {
        if (auto* status = qobject_cast<LoadingData*>(dialog)) status->Work();
        return 0;
    }
    QString GetOpenFileName(const FileDialogRequest&) override { return {}; }
    QString GetSaveFileName(const FileDialogRequest&) override { return {}; }
    QString BrowseForFolder(const QString&, const QString&) override { return {}; }
    bool PrinterDialog(QPrinter*) override { return false; }
};

// The first node, depth first, whose rows are listed (its key names a row).
QTreeWidgetItem* FirstNodeWithRows(QTreeWidgetItem* node) {
    if (VarnekFrm::NodeKey(node).contains(QLatin1Char('I'))) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = FirstNodeWithRows(node->child(i))) return found;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        Err() << "usage: viewer_screenshot PROGRAM-FOLDER OUTPUT.png" << Qt::endl;
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    SetUi(std::make_unique<ScreenshotUi>());

    // The analysis edition's start, as the program wires it.
    AddExtensionNames();
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    InstallProgramWiring();
    StartupCalls.LoadSecurityVocabulary();
    StartupCalls.LoadPropertyFormat();

    MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->resize(1100, 700);
    MainVarnekFrm->Load();
    MainVarnekFrm->show();
    QApplication::processEvents();

    QTreeWidget* tree = MainVarnekFrm->RegTree;
    QTreeWidgetItem* node = tree->topLevelItemCount() > 0 ? FirstNodeWithRows(tree->topLevelItem(0)) : nullptr;
    if (node) {
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
        tree->setCurrentItem(node);
        MainVarnekFrm->RegTree_NodeClick(node);
    } else {
        // Still a true picture: the window as the sample data leaves it.
        Err() << "the sample data shows no settings (" << NumGPO[0] << " GPOs, " << NumSettings[0] << " rows)"
              << Qt::endl;
    }
    QApplication::processEvents();

    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!MainVarnekFrm->grab().save(output, "PNG")) {
        Err() << "cannot write " << output << Qt::endl;
        return 1;
    }
    Err() << "wrote " << output << Qt::endl;
    return 0;
}

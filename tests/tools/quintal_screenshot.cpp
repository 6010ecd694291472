// quintal_screenshot: pictures of the template editor as a user meets it.
// Opens the template editor edition's window, loads every ADMX file of a
// folder through "Add Existing ADMX Files" as the user ticks them, shows a
// category's policies and saves the window; then opens Edit Policy on a
// policy with parts (its Parts and Policy Properties tabs) and the ADML
// editor, and saves each. Every window is saved at the size it opens with
// and maximised (NAME.png, NAME-maximised.png), and so is every other modal
// window the load shows (named after its class). The guides' pictures (the
// main window, Edit Policy's Parts tab and the ADML editor at their opening
// size) go into the pictures folder, every other one into the output folder.
// The developer windows (the Developer menu's and the ADML editor's Debug
// button's) are pictured on the loaded folder too.
// A list cell or column header that a picture shows cut is reported, and the
// exit code is 3 then.
//
// Usage: quintal_screenshot PROGRAM-FOLDER ADMX-FOLDER OUTPUT-FOLDER PICTURES-FOLDER
// The world (OLTRANE_WORLD, TEMP) comes from the script; the ADMX folder is
// copied into it as the central store.
#include "admleditor/ZADMLScreen.h"
#include "app/Wiring.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "policyeditor/ZFullEdit.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/StartupHooks.h"
#include "templatemodel/TemplateModel.h"

#include "ScreenshotCuts.h"
#include "ScreenshotUi.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {
using screenshot::Err;

QString outputFolder, picturesFolder;
bool failed = false;
int cut = 0;

bool SavePicture(QWidget* window, const QString& name, bool guide = false) {
    const QString path = (guide ? picturesFolder : outputFolder) + QLatin1Char('/') + name;
    if (!window->grab().save(path, "PNG")) {
        Err() << "cannot write " << path << Qt::endl;
        failed = true;
        return false;
    }
    Err() << "wrote " << path << " (" << window->width() << "x" << window->height() << ")" << Qt::endl;
    return true;
}

// Saves the window as it is and maximised (then back); the cut cells of
// both count. prepare runs before each picture (a tab chosen, a row shown).
// A guide's picture is the one at the opening size.
void Save(QWidget* window, const QString& stem, const std::function<void()>& prepare = nullptr, bool guide = false) {
    if (prepare) prepare();
    QApplication::processEvents();
    if (SavePicture(window, stem + QStringLiteral(".png"), guide)) cut += screenshot::CutInWindow(window);
    window->showMaximized();
    QApplication::processEvents();
    if (prepare) prepare();
    QApplication::processEvents();
    if (SavePicture(window, stem + QStringLiteral("-maximised.png"))) cut += screenshot::CutInWindow(window);
    window->showNormal();
    QApplication::processEvents();
}

// Copies a folder's files and subfolders (the language folders).
bool CopyFolder(const QString& from, const QString& to) {
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// The policy row that shows most in Edit Policy: of the policies with a
// drop-down list, the one with the most parts that still fit the window
// (six), else the one with the most parts; its category node is clicked.
QTreeWidgetItem* PolicyWithParts(ZMainScreen& w) {
    constexpr qint32 kPartsThatFit = 6;
    TreeNodeId bestNode = 0;
    qint32 bestPolicy = 0, bestScore = 0;
    for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
        const TreeNodeId node = w.TreeHost->IdOf(*it);
        const QString key = w.TreeHost->NodeKey(node);
        if (key.size() < 2 || key.at(1) != QLatin1Char('C')) continue;
        w.tree_NodeClick(node);
        for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) {
            const qint32 p = w.PolView->topLevelItem(r)->data(0, Qt::UserRole).toInt();
            if (p <= 0 || size_t(p) >= PolicyArray.size()) continue;
            const PolicyEntry& policy = PolicyArray[size_t(p)];
            if (policy.NumParts < 1 || policy.NumParts > kPartsThatFit) continue;
            bool dropDown = false;
            for (qint32 k = 0; k < policy.NumParts; ++k) {
                const qint32 part = policy.FirstPart + k;
                if (part > 0 && size_t(part) < PartIndex.size() && PartIndex[size_t(part)].PartType == PartDropDownList)
                    dropDown = true;
            }
            const qint32 score = policy.NumParts + (dropDown ? kPartsThatFit : 0);
            if (score > bestScore) {
                bestScore = score;
                bestNode = node;
                bestPolicy = p;
            }
        }
    }
    if (!bestNode) return nullptr;
    w.TreeHost->SetSelected(bestNode);
    w.tree_NodeClick(bestNode);
    for (int r = 0; r < w.PolView->topLevelItemCount(); ++r)
        if (w.PolView->topLevelItem(r)->data(0, Qt::UserRole).toInt() == bestPolicy) return w.PolView->topLevelItem(r);
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    if (argc != 5) {
        Err() << "usage: quintal_screenshot PROGRAM-FOLDER ADMX-FOLDER OUTPUT-FOLDER PICTURES-FOLDER" << Qt::endl;
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    outputFolder = QString::fromLocal8Bit(argv[3]);
    picturesFolder = QString::fromLocal8Bit(argv[4]);
    // The central store of this computer in the tool's world.
    ADMXDirectory = QStringLiteral("C:\\Windows\\PolicyDefinitions");
    if (!CopyFolder(QString::fromLocal8Bit(argv[2]), ToLinuxPath(ADMXDirectory))) {
        Err() << "cannot copy " << argv[2] << " into the world" << Qt::endl;
        return 1;
    }

    // The chooser ticks every file; Edit Policy and the ADML editor are
    // pictured; any other window the load shows is pictured and closed.
    SetUi(std::make_unique<screenshot::ScreenshotUi>([](QDialog* dialog, int& result) {
        if (auto* chooser = qobject_cast<ZADMXfileForm*>(dialog)) {
            for (int r = 0; r < chooser->ListView1->topLevelItemCount(); ++r)
                chooser->ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
            dialog->show();
            QApplication::processEvents();
            Save(dialog, QStringLiteral("quintal-loadadmx"));
            chooser->Command1->click();
            result = dialog->result();
            return true;
        }
        dialog->show();
        QApplication::processEvents();
        if (auto* edit = qobject_cast<ZFullEdit*>(dialog)) {
            Save(
                dialog, QStringLiteral("quintal-editpolicy"), [edit] { edit->SSTab1->setCurrentIndex(0); }, true);
            Save(dialog, QStringLiteral("quintal-editpolicy-properties"), [edit] { edit->SSTab1->setCurrentIndex(1); });
        } else if (auto* adml = qobject_cast<ZADMLScreen*>(dialog)) {
            if (!QTest::qWaitFor([adml] { return adml->windowTitle() == QLatin1String("ADML Entries"); }, 60000)) {
                Err() << "the ADML editor did not load" << Qt::endl;
                failed = true;
            }
            // A category of the first language, its policies listed.
            adml->tree->expandAll();
            for (QTreeWidgetItemIterator it(adml->tree); *it; ++it)
                if ((*it)->childCount() == 0 && (*it)->parent()) {
                    adml->tree->setCurrentItem(*it);
                    break;
                }
            Save(dialog, QStringLiteral("quintal-admleditor"), nullptr, true);
            // Its developer inspector, behind the Debug button.
            adml->Command1->click();
        } else {
            Save(dialog, QStringLiteral("quintal-") + QString::fromLatin1(dialog->metaObject()->className()));
        }
        dialog->reject();
        result = QDialog::Rejected;
        return true;
    }));

    // The template editor edition's start, as the program wires it.
    AddExtensionNames();
    InstallProgramWiring();
    QuintalMode = true;
    IgnoreADMX = false;
    auto* w = qobject_cast<ZMainScreen*>(ZMainScreenWindow(true));
    if (!w) {
        Err() << "no template editor window" << Qt::endl;
        return 1;
    }
    w->show();
    QApplication::processEvents();
    w->LoadADMXBut->trigger();
    QApplication::processEvents();

    QTreeWidgetItem* row = PolicyWithParts(*w);
    if (!row) {
        Err() << "the folder gave no policy with parts" << Qt::endl;
        return 1;
    }
    w->PolView->setCurrentItem(row);
    w->PolView_ItemClick(row);
    w->tree->scrollToItem(w->tree->currentItem());
    Save(w, QStringLiteral("quintal-folder"), nullptr, true);
    w->EditPol_Click();
    w->ManAdml->trigger();
    // The developer windows of the Developer menu, on the loaded folder
    // (the menu itself stays out of the guides' pictures).
    for (QAction* entry : w->DeveloperMenu->actions())
        if (!entry->isSeparator()) entry->trigger();

    if (failed) return 1;
    if (cut > 0) {
        Err() << cut << " cells are cut in the pictures" << Qt::endl;
        return 3;
    }
    return 0;
}

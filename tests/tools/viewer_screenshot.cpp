// viewer_screenshot: the README's pictures of the settings viewer. Opens the
// main window as start-up does on a workstation outside any domain, so it
// loads the sample data of the program folder, at the size it opens with;
// then, for each picture, makes a node current as the user's click does and
// saves the window as a PNG (scripts/screenshot); then opens the GPO list,
// the link diagram and the resultant view from the navigation bar and saves
// each; then loads a copy of the sample, one value changed, as the alternate
// data set from Load Archive and saves the compare view. With a third folder
// each window is also saved maximised there (NAME-maximised.png), on the
// screen the script gives the offscreen platform, and the link diagram's
// windows, the task wizard, the Policies Applied window and the workstation
// results screen (on scan results in that archive) are saved there only. A
// list cell or column header that a picture shows cut is reported, and the
// exit code is 3 then.
//
// Usage: viewer_screenshot PROGRAM-FOLDER OUTPUT-FOLDER [MAXIMISED-FOLDER]
// The world (OLTRANE_WORLD, TEMP) comes from the script, which makes a
// fresh one outside any domain.
#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "domainviews/LinkDiag.h"
#include "domainviews/LinkDiagModel.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/OKGeneral.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "rsop/WhatIfSelection.h"
#include "runstate/ExtensionTable.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "viewer/VarnekFrm.h"
#include "wizard/Wizard.h"

#include "ScreenshotCuts.h"
#include "ScreenshotUi.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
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

// Where the maximised pictures go; empty: none are made.
QString maximisedFolder;
// A modal window the tool pictures when it opens, under this file name in
// the maximised folder; empty: the window is declined.
QString modalPicture;
int modalCut = 0;
bool modalFailed = false;

// Saves the window as it is, then, with a maximised folder, maximised and
// back; the number of cut cells in both.
int Save(QWidget* window, const QString& output, bool* failed) {
    if (!window->grab().save(output, "PNG")) {
        Err() << "cannot write " << output << Qt::endl;
        *failed = true;
        return 0;
    }
    Err() << "wrote " << output << Qt::endl;
    int cut = screenshot::CutInWindow(window);
    // A window opens whole on the screen.
    if (window->isWindow() && !window->screen()->availableGeometry().contains(window->frameGeometry())) {
        Err() << output << ": the window reaches off the screen" << Qt::endl;
        *failed = true;
    }
    if (maximisedFolder.isEmpty()) return cut;
    window->showMaximized();
    QApplication::processEvents();
    QString name = output.mid(output.lastIndexOf(QLatin1Char('/')) + 1);
    name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("-maximised"));
    const QString big = maximisedFolder + QLatin1Char('/') + name;
    if (window->grab().save(big, "PNG")) {
        Err() << "wrote " << big << " (" << window->width() << "x" << window->height() << ")" << Qt::endl;
        cut += screenshot::CutInWindow(window);
    } else {
        Err() << "cannot write " << big << Qt::endl;
        *failed = true;
    }
    window->showNormal();
    QApplication::processEvents();
    return cut;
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
    return Save(MainVarnekFrm, output, failed);
}

// A copy of the sample as Save As writes one (with its version file), one
// setting changed so the compare view has a difference to show; its folder,
// empty on failure.
QString AlternateSample() {
    // On drive C: of this computer in the tool's world, so the picture names
    // the same folder in every run.
    const QString folder = QStringLiteral("C:\\Archives\\Alternate");
    if (!QDir().mkpath(ToLinuxPath(folder))) return {};
    LocCopyDir(ProgramFolder() + QStringLiteral("\\Sample"), folder);
    QFile settings(ToLinuxPath(folder + QStringLiteral("\\Settings.Txt")));
    if (!settings.open(QIODevice::ReadOnly)) return {};
    QByteArray text = settings.readAll();
    settings.close();
    const QByteArray from = "Account lockout duration\tSetting\t30 minutes";
    if (!text.contains(from)) return {};
    text.replace(from, "Account lockout duration\tSetting\t45 minutes");
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) || settings.write(text) != text.size()) return {};
    settings.close();
    QFile version(ToLinuxPath(folder + QStringLiteral("\\Version.txt")));
    if (!version.open(QIODevice::WriteOnly) || version.write("V2\r\n") != 4) return {};
    return folder;
}

// The what-if case of the Policies Applied picture as the subject dialog
// saves it: in data set 0 a computer and a user of OU=Payroll, the user with
// one group; no change when the sample has no such container.
void PayrollCase() {
    qint32 payroll = 0;
    for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0] && !payroll; ++i)
        if (OU[size_t(i)].ADsPath.endsWith(QStringLiteral("/OU=Payroll,OU=Finance,OU=Head Office"))) payroll = i;
    if (!payroll) return;
    // Computer and user; the user's one group is the first name of the list.
    const QString names[] = {QStringLiteral("MVWS031"), QStringLiteral("pmartin")};
    for (size_t kind = 0; kind < 2; ++kind) {
        RPSSubject& s = RPSSavedSelection[0][kind];
        s.Name = names[kind];
        s.OUIndex = payroll;
        s.OUPath = OU[size_t(payroll)].name;
        s.FirstGroup = 0;
        s.GroupCount = kind == 1 ? 1 : 0;
    }
    RPSSavedGroupNames.assign({QString(), QStringLiteral("MORVITDOM\\Payroll Auditors")});
}

// Scan results of two workstations of the sample's domain (their GPOs those
// of the sample, one of them a version old) as an archive holds them, in
// its pcdata2.txt; false on failure.
bool ArchiveWorkstationResults(const QString& archive) {
    // Extensions by their index in the extension table (4 Security, 8 Admin
    // Template, 21 Preferences); versions the side's 16 bits, as the scanner
    // reports them.
    const char* const rows[] = {
        "[MVWS014",
        "Scan Time = 46005.3958333333 ",
        "Domain =morvitdom",
        "UserName =jdupont",
        "UserDomain =morvitdom",
        "WinVersion =10.0.19045 Windows 10 Enterprise",
        "LoopBack = 0 ",
        "Default Domain Policy\t 4 \t 0 \t 1 \tDC=morvitdom,DC=test\t 1 "
        "\tmorvitdom\t{31B2F340-016D-11D2-945F-00C04FB984F9}",
        "Workstation Baseline\t 8 \t 0 \t 7 \tOU=Head Office,DC=morvitdom,DC=test\t 2 "
        "\tmorvitdom\t{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}",
        "Finance Desktop\t 8 \t 1 \t 4 \tOU=Finance,OU=Head Office,DC=morvitdom,DC=test\t 1 "
        "\tmorvitdom\t{8D41E7B2-5C0F-4A93-B2D6-1E7F3A9C5B20}",
        "Finance Desktop\t 21 \t 1 \t 4 \tOU=Finance,OU=Head Office,DC=morvitdom,DC=test\t 1 "
        "\tmorvitdom\t{8D41E7B2-5C0F-4A93-B2D6-1E7F3A9C5B20}",
        "[MVWS022",
        "Scan Time = 46005.4166666667 ",
        "Domain =morvitdom",
        "UserName =",
        "WinVersion =10.0.22631 Windows 11 Pro",
        "LoopBack = 3 ",
        "Default Domain Policy\t 4 \t 0 \t 1 \tDC=morvitdom,DC=test\t 1 "
        "\tmorvitdom\t{31B2F340-016D-11D2-945F-00C04FB984F9}",
        "Kiosk Lockdown\t 8 \t 0 \t 2 \tOU=Branches,DC=morvitdom,DC=test\t 2 "
        "\tmorvitdom\t{1E6B8D30-4F2C-4A75-8E91-3C5D7B9F0A42}",
    };
    QByteArray text;
    for (const char* row : rows) text += QByteArray(row) + "\r\n";
    QFile file(ToLinuxPath(archive + QStringLiteral("\\pcdata2.txt")));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A text caret that does not blink: every picture the same in every run.
    QApplication::setCursorFlashTime(0);
    if (argc != 3 && argc != 4) {
        Err() << "usage: viewer_screenshot PROGRAM-FOLDER OUTPUT-FOLDER [MAXIMISED-FOLDER]" << Qt::endl;
        return 2;
    }
    if (argc == 4) maximisedFolder = QString::fromLocal8Bit(argv[3]);
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    // The load-status window's load runs in place, as its timer runs it (the
    // timer stopped first: the load's own event processing must not start
    // it a second time); every other window is declined.
    SetUi(std::make_unique<screenshot::ScreenshotUi>([](QDialog* dialog, int&) {
        if (auto* status = qobject_cast<LoadingData*>(dialog)) {
            status->Timer1_Timer();
            return true;
        }
        if (modalPicture.isEmpty() || maximisedFolder.isEmpty()) return false;
        // Shown as the modal show shows it, pictured, then closed.
        dialog->show();
        QApplication::processEvents();
        modalCut += Save(dialog, maximisedFolder + QLatin1Char('/') + modalPicture, &modalFailed);
        modalPicture.clear();
        dialog->reject();
        return true;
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
        cut += Save(window, folder + QString::fromUtf8(file), &failed);
    }
    // The link diagram's windows and the task wizard, in the maximised
    // folder only: the OU information of the domain, the properties of the
    // first GPO, the two link lists. (The replication check needs a domain.)
    if (!maximisedFolder.isEmpty()) {
        auto* diagram = qobject_cast<LinkDiag*>(MainScreens[2].Window(false));
        const std::pair<const char*, std::function<void()>> windows[] = {
            {"varnek-ouinfo.png",
             [diagram] {
                 CurrentOU = 1;
                 diagram->orgpol_Click();
             }},
            {"varnek-polinfo.png",
             [diagram] {
                 CurrentGPOIndex = 1;
                 diagram->ShowPolInfo();
             }},
            {"varnek-linklist.png", [diagram] { diagram->ViewList_Click(); }},
            {"varnek-linktabs.png", [diagram] { diagram->ViewTabList_Click(); }},
        };
        for (const auto& [file, open] : windows) {
            if (!diagram) break;
            modalPicture = QString::fromUtf8(file);
            open();
            if (!modalPicture.isEmpty()) {
                Err() << file << ": the window did not open" << Qt::endl;
                modalPicture.clear();
                failed = true;
            }
        }
        // "Policies Applied to Machine and User", from the resultant view's
        // "View Resultant Policies" as the user opens it, on a base case
        // whose rows have a status: computer and user in Payroll, the user
        // a Payroll Auditor (Payroll Lockdown denies them) and no Finance
        // Staff (Finance Desktop applies to them only).
        if (auto* resultant = qobject_cast<VarnekFrm*>(MainScreens[3].Window(false))) {
            PayrollCase();
            modalPicture = QStringLiteral("varnek-policiesapplied.png");
            resultant->ResPol->trigger();
            if (!modalPicture.isEmpty()) {
                Err() << "the Policies Applied window did not open" << Qt::endl;
                modalPicture.clear();
                failed = true;
            }
        }
        cut += modalCut;
        failed = failed || modalFailed;
        // The task wizard from the main window's menu.
        MainVarnekFrm->wiz->trigger();
        QApplication::processEvents();
        if (TheWizard && TheWizard->isVisible()) {
            cut += Save(TheWizard, maximisedFolder + QStringLiteral("/varnek-wizard.png"), &failed);
            TheWizard->close();
            QApplication::processEvents();
        } else {
            Err() << "the task wizard did not open" << Qt::endl;
            failed = true;
        }
    }

    // The compare view: a copy of the sample loaded as the alternate data set
    // through Load Archive, the directory chooser answered with its folder,
    // then Compare chosen from the View menu.
    const QString alternate = AlternateSample();
    if (alternate.isEmpty()) {
        Err() << "cannot make the alternate data set from the sample" << Qt::endl;
        failed = true;
    } else {
        ArchiveCalls.ChooseDirectory = [alternate](const QString&, QString& path, QString& subDir) {
            path = alternate;
            subDir.clear();
            return true;
        };
        MainVarnekFrm->activateWindow();
        MainVarnekFrm->AltBackup_Click();
        if (!MainVarnekFrm->ViewBoth->isEnabled()) {
            Err() << "the alternate data set did not load" << Qt::endl;
            failed = true;
        } else {
            MainVarnekFrm->ViewBoth->trigger();
            cut += Picture(MainVarnekFrm->RegTree, QStringLiteral("Machine/Security/Account Lockout Policy"),
                           folder + QStringLiteral("varnek-compare.png"), &failed);
        }
    }
    // The workstation results screen ("Result" on the navigation bar) on
    // the results the archive just loaded holds, its first workstation
    // chosen as the screen opens: the GPOs it applied, its system, user and
    // loopback. The bar opens the screen only on a domain workstation, so it
    // is opened as the bar opens it there.
    if (!maximisedFolder.isEmpty() && !alternate.isEmpty()) {
        if (!ArchiveWorkstationResults(alternate)) {
            Err() << "cannot write the archive's workstation results" << Qt::endl;
            failed = true;
        } else {
            MainScreens[5].Prepare();
            RestoreAndShowForm(MainScreens[5].Window(true));
            QApplication::processEvents();
            QWidget* results = MainScreens[5].Window(false);
            if (!results || !results->isVisible()) {
                Err() << "screen 5 did not open" << Qt::endl;
                failed = true;
            } else {
                cut += Save(results, maximisedFolder + QStringLiteral("/varnek-results.png"), &failed);
            }
        }
        // The replication check ("Repl"), opened as the bar opens it on a
        // domain workstation: its grid's headers are checked like any list's.
        MainScreens[4].Prepare();
        RestoreAndShowForm(MainScreens[4].Window(true));
        QApplication::processEvents();
        if (QWidget* replication = MainScreens[4].Window(false); replication && replication->isVisible()) {
            cut += Save(replication, maximisedFolder + QStringLiteral("/varnek-replication.png"), &failed);
        } else {
            Err() << "screen 4 did not open" << Qt::endl;
            failed = true;
        }
    }
    if (failed) return 1;
    // The pictures are written either way, to be looked at.
    if (cut > 0) {
        Err() << cut << " cells are cut in the pictures" << Qt::endl;
        return 3;
    }
    return 0;
}

// The user's guides name the program's menus as paths ("File > Save As"):
// each path the README and the edition guides name is a menu path of one of
// the editions' windows, as the windows build their menus.
#include "app/Wiring.h"

#include "TestPaths.h"
#include "TestWorld.h"
#include "admleditor/ZADMLScreen.h"
#include "editor/ZMainScreen.h"
#include "logviewer/EnvLogFrm.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "scanning/CheckSynch.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "viewer/VarnekFrm.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A menu text as the user reads it: no accelerator mark, no shortcut.
QString ShownMenuText(const QString& text) {
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown.trimmed();
}

void AddMenuPaths(const QMenu* menu, const QString& path, QSet<QString>& paths) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QString here = path + QStringLiteral(" > ") + ShownMenuText(action->text());
        paths.insert(here);
        if (action->menu()) AddMenuPaths(action->menu(), here, paths);
    }
}

// Every path of a window's menu bars, hidden entries too (a guide names the
// entries of every edition and option).
void AddWindowMenuPaths(const QWidget* window, QSet<QString>& paths) {
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (const QAction* action : bar->actions()) {
            if (!action->menu()) continue;
            const QString top = ShownMenuText(action->text());
            paths.insert(top);
            AddMenuPaths(action->menu(), top, paths);
        }
}

// The menu paths a guide names: capitalised names joined by " > ", each
// name's words capitalised but for a few small ones between them ("Add
// Existing ADMX File(s)...", "Convert ADM to ADMX"), read across line breaks.
QStringList GuideMenuPaths(const QString& text) {
    // A bracket only as part of a word ("File(s)"), not one closing the prose's.
    static const QString word = QStringLiteral(R"([A-Z][\w']*(?:\(\w+\))?(?:\.{2,3})?)");
    static const QString name =
        word + QStringLiteral(R"((?: (?:(?:to |with |for |this )*)") + word + QStringLiteral(R"(|\.{2,3}))*)");
    static const QRegularExpression path(name + QStringLiteral("(?: > ") + name + QStringLiteral(")+"));
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList out;
    for (auto it = path.globalMatch(flat); it.hasNext();) out << it.next().captured(0);
    return out;
}

QString ReadGuide(const QString& relative) {
    QFile f(testpaths::Tests(QStringLiteral("../") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(GuideMenus, ReadsPathsAcrossLinesAndStopsAtTheProse) {
    EXPECT_EQ(GuideMenuPaths("then File > Save As writes it; Edit >\nPolicy opens, File > Add Existing ADMX "
                             "File(s)... loads, Options > Log Options.. shows, File > Convert ADM to ADMX makes "
                             "and Help > Help for this Screen opens (or Check > Individual Policy)"),
              (QStringList{"File > Save As", "Edit > Policy", "File > Add Existing ADMX File(s)...",
                           "Options > Log Options..", "File > Convert ADM to ADMX", "Help > Help for this Screen",
                           "Check > Individual Policy"}));
}

TEST(GuideMenus, EveryMenuPathTheGuidesNameIsInAWindow) {
    InstallProgramWiring();
    AddExtensionNames();
    testworld::Ui().SetLenientMsgBoxes(true);
    QSet<QString> paths;
    {
        VarnekFrm varnek;
        AddWindowMenuPaths(&varnek, paths);
        CheckSynch replication;
        AddWindowMenuPaths(&replication, paths);
    }
    // The template editor as the analysis edition's screen and as its own edition.
    for (const bool quintal : {false, true}) {
        QuintalMode = quintal;
        AnalysisActive = !quintal;
        ZMainScreen editor;
        editor.Load();
        AddWindowMenuPaths(&editor, paths);
    }
    QuintalMode = false;
    AnalysisActive = false;
    {
        // Its menus are built with the window; its load waits for the event loop.
        QTreeWidget tree;
        TemplateTreeWidget host(&tree);
        ZADMLScreen adml(host);
        AddWindowMenuPaths(&adml, paths);
    }
    {
        EnvLogFrm logs;
        AddWindowMenuPaths(&logs, paths);
    }
    ASSERT_TRUE(paths.contains(QStringLiteral("File > Save"))) << QStringList(paths.values()).join("\n").toStdString();

    int named = 0;
    for (const QString& guide : {QStringLiteral("README.md"), QStringLiteral("docs/varnek.md"),
                                 QStringLiteral("docs/quintal.md"), QStringLiteral("docs/solvane.md")})
        for (const QString& path : GuideMenuPaths(ReadGuide(guide))) {
            ++named;
            EXPECT_TRUE(paths.contains(path)) << guide.toStdString() << ": no menu path " << path.toStdString();
        }
    EXPECT_GT(named, 0);
}

}  // namespace

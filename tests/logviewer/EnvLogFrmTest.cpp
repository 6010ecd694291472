// The log viewer window on fixture logs of each kind: the trees the shipped
// rules make (golden files), the load sequence and its caption, the display
// commands (node click, find, Show Times, Reset Columns, the type box, the
// tooltip, the splitter, Print selected..), and the launch screen.
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/EnvLogLaunch.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
using testworld::Fixture;
using testworld::Root;

// The tree of a tab as text: one node a line, two blanks per depth.
QString TreeText(int tab) {
    const LogTab& t = LogTabs[size_t(tab)];
    QString out;
    if (t.Nodes.empty()) return out;
    std::vector<std::pair<qint32, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        out += QString(depth * 2, u' ') + t.Nodes[size_t(n)].Text + u'\n';
        const auto& kids = t.Nodes[size_t(n)].Children;
        for (auto c = kids.rbegin(); c != kids.rend(); ++c) pending.push_back({*c, depth + 1});
    }
    return out;
}

// A few extensions as start-up would list them (the generated rules name them).
void SomeExtensions() {
    ExtDescriptor.assign(1, ExtDescriptorEntry());
    AddDescriptor("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Admin Template");
    AddDescriptor("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}", "Security");
}

// Runs a load of one file as File/Load would, with the window's own timer stopped.
void LoadFile(EnvLogFrm& w, const QString& path, bool trace) {
    w.Timer1->stop();
    EnvLogFrm::ByFile = true;
    EnvLogFrm::Filename = path;
    testworld::Ui().AnswerModal([](QDialog* d) { return d->exec(), 0; }, "EnvLoadBackwards");
    ASSERT_TRUE(DoLoadFile(trace));
    w.FinishLoad();
}

QString Golden(const QString& name) {
    QFile f(Fixture("logs/" + name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing " + name + ">");
}

void CheckGolden(const QString& name, int tab) {
    const QString got = TreeText(tab);
    if (qEnvironmentVariableIsSet("OLTRANE_WRITE_GOLDEN")) {
        QFile f(Fixture("logs/" + name));
        f.open(QIODevice::WriteOnly);
        f.write(got.toUtf8());
    }
    EXPECT_EQ(got, Golden(name)) << name.toStdString();
}
}  // namespace

TEST(EnvLogFrmTrees, EachFixtureLogOutlinesItsProcessing) {
    SomeExtensions();
    struct Case {
        const char* log;
        bool trace;
        std::vector<int> tabs;
    } cases[] = {{"gpsvc-run.log", false, {0, 1}}, {"userenv-run.log", false, {0}}, {"prefs-trace.log", true, {2, 3}}};
    for (const Case& c : cases) {
        EnvLogFrm w;
        LoadFile(w, Fixture(QString("logs/") + c.log), c.trace);
        for (int tab : c.tabs) CheckGolden(QString(c.log).replace(".log", QString(".tab%1.txt").arg(tab)), tab);
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

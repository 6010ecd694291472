// The program: one QApplication, the Qt Ui, the wiring of the subsystems,
// then the start-up form, which opens the chosen edition's first window.
#include "acquisition/GpoModel.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "scanning/Monitor.h"
#include "startup/StartupHooks.h"
#include "startup/Navigation.h"
#include "startup/base.h"
#include "viewer/VarnekFrm.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    SetUi(MakeQtUi());
    InstallProcessMonitor();
    // Domain accounts are named by the directory.
    SetAccountLookup(LookupAccountSidInDirectory);
    StartupCalls.CreateGpoModelArrays = CreateGpoModelArrays;
    // The settings viewer's main window is screen 0 and the analysis edition's first window.
    MainScreens[0].Window = [](bool create) -> QWidget* {
        if (!MainVarnekFrm && create) MainVarnekFrm = new VarnekFrm;
        return MainVarnekFrm.data();
    };
    StartupCalls.ShowAnalysisEdition = [] {
        if (!MainVarnekFrm) MainVarnekFrm = new VarnekFrm;
        MainVarnekFrm->Load();
        MainVarnekFrm->show();
    };
    // The command line as typed, without the program name.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    BaseForm().Form_Load(commandLine);
    return QApplication::exec();
}

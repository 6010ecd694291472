#include "viewer/ProgramWiring.h"

#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "foundation/OKGeneral.h"
#include "foundation/SelDir.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "readers/InstallReaders.h"
#include "startup/Navigation.h"
#include "startup/StartupHooks.h"
#include "viewer/VarnekFrm.h"

#include <QApplication>

void InstallProgramWiring() {
    // Domain accounts are named by the directory.
    SetAccountLookup(LookupAccountSidInDirectory);
    StartupCalls.CreateGpoModelArrays = CreateGpoModelArrays;
    // Loads run in the load-status window, from its timer.
    InstallLoadDataSet();
    ShowLoadingData = [] {
        LoadingData window(QApplication::activeWindow());
        ShowModal(&window);
    };
    // Archives choose their folder in the directory chooser.
    ArchiveCalls.ChooseDirectory = [](const QString& title, QString& path, QString& subDir) {
        SelDirPath = path;
        SelDirSubDir = subDir;
        SelDirTitle = title;
        SelDir chooser(QApplication::activeWindow());
        ShowModal(&chooser);
        if (CancelFlag) return false;
        path = SelDirPath;
        subDir = SelDirSubDir;
        return true;
    };
    // The readers: start-up's tables and the per-GPO settings pass.
    InstallReaders();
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
}

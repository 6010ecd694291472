// The program: one QApplication, the Qt Ui, the wiring of the subsystems,
// then the start-up form, which opens the chosen edition's first window.
#include "acquisition/GpoModel.h"
#include "acquisition/ReaderHooks.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityTemplate.h"
#include "readers/SecurityVocabulary.h"
#include "scanning/Monitor.h"
#include "startup/StartupHooks.h"
#include "startup/base.h"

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
    StartupCalls.LoadPropertyFormat = LoadPropertyFormat;
    StartupCalls.LoadSecurityVocabulary = LoadSecurityVocabulary;
    ReaderCalls.TranslateSecuritySetting = TranslateSecuritySetting;
    // The per-GPO settings pass reads a GPO's SYSVOL folder through the readers.
    ReaderCalls.FetchFiles = FetchFiles;
    // The command line as typed, without the program name.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    BaseForm().Form_Load(commandLine);
    return QApplication::exec();
}

#pragma once
// Starts the analysis edition as the program does, with its own wiring, on a
// workstation outside any domain: the one-time warning is confirmed, the
// task wizard declined (or, with acceptWizard, asked for through "Yes...
// Please Help Me!") and the shipped sample loaded by the load-status window.
// Returns the registry value of the warning that was shown.
#include "TestWorld.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "platform/Paths.h"
#include "startup/ShowWarning.h"
#include "startup/WizardRequest.h"
#include "startup/base.h"

#include <QString>

inline QString StartVarnekOnSample(bool acceptWizard = false) {
    testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
    SetProgramFolder(testpaths::BinDir());
    InstallProgramWiring();
    auto& ui = testworld::Ui();
    QString warning;
    ui.AnswerModal(
        [&warning](QDialog* d) {
            auto* box = static_cast<ShowWarning*>(d);
            warning = box->RegKey;
            box->Command1_Click();
            return 1;
        },
        "ShowWarning");
    ui.AnswerMsgBox(vbOK, "You are not connected to a Windows 2000, 2003 or 2008 Domain");
    ui.AnswerModal(
        [acceptWizard](QDialog* d) {
            if (!acceptWizard) return 0;
            static_cast<WizardRequest*>(d)->Command1->click();
            return 1;
        },
        "WizardRequest");
    ui.AnswerModal(
        [](QDialog* d) {
            static_cast<LoadingData*>(d)->Timer1_Timer();
            return 0;
        },
        "LoadingData");
    BaseForm().Form_Load(QStringLiteral("VARNEK"));
    return warning;
}

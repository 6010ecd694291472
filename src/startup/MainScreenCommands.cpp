/*
 * Carries out the shared menu commands, either through the start-up hooks or by running a dialog
 * modally over the calling screen.
 */
#include "startup/MainScreenCommands.h"

#include "acquisition/DomainInfo.h"
#include "platform/Ui.h"
#include "startup/AboutFrm.h"
#include "startup/SetUp.h"
#include "startup/StartupHooks.h"

#include <QWidget>

// Null when the object is not also a QWidget; the dialogs then open without an owner.
QWidget* MainScreenCommands::OwnerWindow() { return dynamic_cast<QWidget*>(this); }

void MainScreenCommands::Endit_Click() { StartupCalls.CloseMainViewer(); }

void MainScreenCommands::ViewWiz_Click() { StartupCalls.ShowTaskWizard(); }

void MainScreenCommands::HelpAbout_Click() {
    AboutFrm about(OwnerWindow());
    ShowModal(&about);
}

void MainScreenCommands::SetupCmd_Click(bool checkSynch) {
    // Cleared first, so the test below reacts to this visit only.
    DomainsChanged = false;
    {
        SetUp settings(OwnerWindow());
        ShowModal(&settings);
    }
    if (!DomainsChanged) return;
    if (checkSynch) {
        StartupCalls.ExtractCurrent();
        DomainsChanged = false;
    } else {
        StartupCalls.LoadFullCurrent();
    }
}

#pragma once
// The navigation-bar commands that the main screens of the domain views and
// of scanning share (the GPO list, the link diagram, the workstation results
// and the replication check): each screen inherits them under these names.
// The bar's screen buttons and View entries come from NavigationBarOwner.
#include "startup/Navigation.h"

class MainScreenCommands : public NavigationBarOwner {
public:
    // File, End: the program's shutdown from the main settings viewer.
    void Endit_Click();
    // View, Wizard: the task wizard, modeless.
    void ViewWiz_Click();
    // Help, About: the About window, modal.
    void HelpAbout_Click();
    // The settings screen, modal; a changed domain list reloads the current
    // policies: fully for most screens, for the replication check
    // (checkSynch) by Load Current, which then clears DomainsChanged.
    void SetupCmd_Click(bool checkSynch = false);

private:
    QWidget* OwnerWindow();
};

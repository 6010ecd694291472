// The settings viewer's Developer menu: the data-set integrity window. Only
// the developer option shows it.
#include "runstate/StartupState.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"

#include <QMenu>
#include <QMenuBar>

// Builds the menu and its one action, placed before the hhhh menu, which must already exist;
// ShowDeveloperMenu relies on the pointer set here.
void VarnekFrm::BuildDeveloperMenu() {
    DeveloperMenu = new QMenu(QStringLiteral("&Developer"), this);
    DeveloperMenu->setObjectName(QStringLiteral("DeveloperMenu"));
    menuBar()->insertMenu(hhhh->menuAction(), DeveloperMenu);
    IntegrityCheck = DeveloperMenu->addAction(QStringLiteral("Integrity Check"));
    IntegrityCheck->setObjectName(QStringLiteral("IntegrityCheck"));
    connect(IntegrityCheck, &QAction::triggered, this, [] {
        // Tested at each click, so the hook may be set after the menu is built.
        if (ViewerWindows.ShowIntegrityCheck) ViewerWindows.ShowIntegrityCheck();
    });
}

// Reads the option when called; a later change needs another call.
void VarnekFrm::ShowDeveloperMenu() {
    DeveloperMenu->menuAction()->setVisible(DeveloperOption);
    DeveloperMenu->setEnabled(DeveloperOption);
}

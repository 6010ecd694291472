// The template editor's Developer menu: the windows that look inside the
// in-memory models. Only the developer option shows it.
#include "editor/EditorHooks.h"
#include "editor/ZMainScreen.h"
#include "platform/Ui.h"
#include "policyeditor/ZSupported.h"
#include "runstate/StartupState.h"

#include <QMenu>
#include <QMenuBar>

// Builds the Developer menu in front of the HelpIt menu and ties its visibility to a single
// option. Most entries forward to a function in EditorCalls, while the supported text list opens a
// modal dialog of its own. ShowDeveloperMenu dereferences the menu pointer, so BuildDeveloperMenu
// has to run first.
void ZMainScreen::BuildDeveloperMenu() {
    DeveloperMenu = new QMenu(QStringLiteral("&Developer"), this);
    DeveloperMenu->setObjectName(QStringLiteral("DeveloperMenu"));
    menuBar()->insertMenu(HelpIt->menuAction(), DeveloperMenu);
    ModelInspector = DeveloperMenu->addAction(QStringLiteral("Template Model Inspector"));
    ModelInspector->setObjectName(QStringLiteral("ModelInspector"));
    // Five slots let the window number serve directly as the index: 1 to 4 hold actions and slot 0
    // stays null. The loop order sets the order on screen: Policy References, Products, Products
    // Version 2, Product References.
    SupportedOnWindows.assign(5, nullptr);
    for (short n : {3, 1, 4, 2}) {
        static const char* const captions[] = {"", "Products", "Product References", "Policy References",
                                               "Products Version 2"};
        QAction* a = DeveloperMenu->addAction(QString::fromLatin1(captions[n]));
        a->setObjectName(QStringLiteral("SupportedOnWindows"));
        SupportedOnWindows[size_t(n)] = a;
        // The number is captured by value because the loop variable is gone by the time the entry
        // is clicked.
        connect(a, &QAction::triggered, this, [n] { EditorCalls.ShowSupportedOnWindow(n); });
    }
    SupportedTexts = DeveloperMenu->addAction(QStringLiteral("Supported Text List"));
    SupportedTexts->setObjectName(QStringLiteral("SupportedTexts"));
    connect(ModelInspector, &QAction::triggered, this, [] { EditorCalls.ShowModelInspector(); });
    connect(SupportedTexts, &QAction::triggered, this, [this] {
        ZSupported list(this);
        ShowModal(&list);
    });
    DeveloperMenu->addSeparator();
    RegistryTest = DeveloperMenu->addAction(QStringLiteral("Registry Virtualisation Test"));
    RegistryTest->setObjectName(QStringLiteral("RegistryTest"));
    XmlTest = DeveloperMenu->addAction(QStringLiteral("XML Reader Test"));
    XmlTest->setObjectName(QStringLiteral("XmlTest"));
    connect(RegistryTest, &QAction::triggered, this, [] { EditorCalls.ShowRegistryTest(); });
    connect(XmlTest, &QAction::triggered, this, [] { EditorCalls.ShowXmlTest(); });
}

// DeveloperOption is read only when this runs, so a change of the option shows after another call.
void ZMainScreen::ShowDeveloperMenu() {
    // Nothing of the menu is reachable without the option: hidden and disabled.
    DeveloperMenu->menuAction()->setVisible(DeveloperOption);
    DeveloperMenu->setEnabled(DeveloperOption);
}

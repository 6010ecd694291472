#pragma once
// What the template editor's main window reaches in the windows built above
// it (the multilingual ADML editor, the developer diagnostics). app/ installs each entry once its window
// is part of the program; while one is empty the command says it is not
// built yet.
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

struct EditorHooks {
    // ZADMLScreen, modal; returns when it has closed. editorTree: the
    // template editor's tree, which the ADML writer walks.
    // defaultLanguageChanged becomes true when its ADML save dialog saved the
    // ADML file of a template file's own language.
    Hook<void(TemplateTreeHost& editorTree, bool& defaultLanguageChanged)> ShowADMLEditor{
        QStringLiteral("EditorCalls.ShowADMLEditor"), QStringLiteral("the ADML editor")};
    // The developer windows of the Developer menu, modal over the editor.
    Hook<void()> ShowModelInspector{QStringLiteral("EditorCalls.ShowModelInspector"),
                                    QStringLiteral("the template model inspector")};
    // window: 1 "Products", 2 "Product References", 3 "Policy References",
    // 4 "Products Version 2".
    Hook<void(short window)> ShowSupportedOnWindow{QStringLiteral("EditorCalls.ShowSupportedOnWindow"),
                                                   QStringLiteral("the supportedOn inspectors")};
    Hook<void()> ShowRegistryTest{QStringLiteral("EditorCalls.ShowRegistryTest"),
                                  QStringLiteral("the registry test window")};
    Hook<void()> ShowXmlTest{QStringLiteral("EditorCalls.ShowXmlTest"), QStringLiteral("the XML test window")};
};
inline EditorHooks EditorCalls;

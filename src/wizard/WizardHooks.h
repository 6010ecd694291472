#pragma once
// What the task wizard's template actions call in the template editor's main
// window (screen 6), which is built above the wizard; app/ installs these.
#include "platform/Wiring.h"

#include <QString>

struct WizardTemplateHooks {
    // Shows the editor's main window modeless (loading it first).
    Hook<void()> Show{QStringLiteral("WizardTemplateCalls.Show"), QStringLiteral("the template editor")};
    Hook<void()> AddFile_Click{QStringLiteral("WizardTemplateCalls.AddFile_Click"),
                               QStringLiteral("the template editor")};
    Hook<void()> LoadADMXBut_Click{QStringLiteral("WizardTemplateCalls.LoadADMXBut_Click"),
                                   QStringLiteral("the template editor")};
    Hook<void()> TempWiz_Click{QStringLiteral("WizardTemplateCalls.TempWiz_Click"),
                               QStringLiteral("the template editor")};
    Hook<void()> Showaudit_Click{QStringLiteral("WizardTemplateCalls.Showaudit_Click"),
                                 QStringLiteral("the template editor")};
    // The number of nodes of the editor's template tree.
    Hook<int()> TreeNodeCount{QStringLiteral("WizardTemplateCalls.TreeNodeCount"),
                              QStringLiteral("the template editor")};
    // The "Show Base Policies" menu lists, 0 loadbase, 1 aa2, 2 aa3, 3 aa4:
    // the highest element index of a list, an element's caption, and the
    // list's click with an element index.
    Hook<int(short list)> BaseListUBound{QStringLiteral("WizardTemplateCalls.BaseListUBound"),
                                         QStringLiteral("the template editor")};
    Hook<QString(short list, int element)> BaseListCaption{QStringLiteral("WizardTemplateCalls.BaseListCaption"),
                                                           QStringLiteral("the template editor")};
    Hook<void(short list, int element)> BaseList_Click{QStringLiteral("WizardTemplateCalls.BaseList_Click"),
                                                       QStringLiteral("the template editor")};
};
inline WizardTemplateHooks WizardTemplateCalls;

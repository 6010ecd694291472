#pragma once
// "Print All" and "Print Used" of the template editor: the "ADM Settings"
// report of the tree in the print dialog, which saves or exports it (the
// report is too wide to print).
#include "templatemodel/TemplateTree.h"

// index: 0 every policy, 1 the used ones only.
void PrintADMSettings(const TemplateTreeHost& host, short index);

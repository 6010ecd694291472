#pragma once
// The lists of the template model inspector: every array of the template
// model, one list each, as the model holds it at the call. Reads the model
// and changes nothing.
#include "diagnostics/InspectorTable.h"

#include <vector>

// Every list has this many columns; a value for a column beyond it is dropped.
constexpr int ModelInspectorColumns = 17;

// A template file's name without its .adm or .admx extension; empty for
// index 0 (an unloaded file's records) or one outside the array.
QString TemplateFileBaseName(qint32 file);

// The eleven lists in tab order: "ADMXFiles", "Policy", "DropLists",
// "Numerics", "Text", "CheckBox", "TextBoxes", "Categories", "ListBoxes",
// "Supported On", "Strings".
std::vector<InspectorRows> BuildTemplateModelLists();

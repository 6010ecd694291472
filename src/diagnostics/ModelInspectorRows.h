#pragma once
// The lists of the template model inspector: every array of the template
// model, one list each, as the model holds it at the call. Reads the model
// and changes nothing.
#include "diagnostics/InspectorTable.h"

#include <vector>

// Every list has this many columns; a value for a column beyond it is dropped.
constexpr int ModelInspectorColumns = 17;

// The eleven lists in tab order: "ADMXFiles", "Policy", "DropLists",
// "Numerics", "Text", "CheckBox", "TextBoxes", "Categories", "ListBoxes",
// "Supported On", "Strings".
std::vector<InspectorRows> BuildTemplateModelLists();

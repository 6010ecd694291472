#pragma once
// The lists of the four supportedOn inspectors, as the template model holds
// them at the call; unsorted, in the order given below.
#include "diagnostics/InspectorTable.h"

// The design's column headers of the four lists, before a fill.
QStringList PolicyReferenceHeaders();
QStringList ProductHeaders();
QStringList DefinitionItemHeaders();
QStringList ProductReferenceHeaders();

// "Policy References": a row per PolicyArray slot (the spare ones too) with
// the policy's file and the string index its supportedOn reference leads
// to; a reference to a definition adds that definition's name, display
// index and string ID. Moves the current supportedOn entry to the last slot's.
InspectorRows BuildPolicyReferenceRows();
// "Products": a row per product, then per major version and, under each,
// per minor version; each row repeats the levels above it.
InspectorRows BuildProductRows();
// "Products Version 2": a row per definition, its items side by side from
// column 5 (and-blocks before or-blocks, ranges before references); a
// definition with more than six items adds columns.
InspectorRows BuildDefinitionItemRows();
// "Product References": a row per item of every definition, in the same order.
InspectorRows BuildProductReferenceRows();

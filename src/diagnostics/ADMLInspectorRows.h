#pragma once
// The lists of the multilingual ADML inspector, made from the ADML editor's
// per-language model as its load left it. Reads the models; the one shared
// state it moves is the current supportedOn entry, which the lookup of each
// policy's supportedOn text sets.
#include "diagnostics/InspectorTable.h"

#include <array>

// Tab captions, in order.
extern const std::array<const char*, 9> ADMLInspectorTabs;

struct ADMLInspectorLists {
    // Tabs 0 to 6: "ID String", "ADMX file", "Def Language" and a column per
    // language. 0 category names, 1 category explains, 2 policy names,
    // 3 policy explains, 4 supportedOn texts (each string on the tab of its
    // first use only), 5 part captions, 6 nothing.
    std::array<InspectorRows, 7> ListView3;
    // Every string entry with its first five language texts.
    InspectorRows ListView1;
    // Every localized part of every policy column in every language.
    InspectorRows ListView2;
};

ADMLInspectorLists BuildADMLInspectorLists();

#pragma once
// The part editor of each part kind, opened modally on EditPartIndex of its
// working array beside the window given.
class QWidget;

// partType: a PartType code; multiKey: a drop-down list with more than one
// key. Every part kind has its editor: false, with nothing shown, only for a
// code that is no part kind.
bool ShowPartEditor(short partType, bool multiKey, QWidget* host);
// The same as the Edit Policy window's Add and Edit Properties open it: a
// code that is no part kind is named in a box ("Unknown Part type").
void ShowPartEditorOrRefuse(short partType, bool multiKey, QWidget* host);

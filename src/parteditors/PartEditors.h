#pragma once
// The part editor of each part kind, opened modally on EditPartIndex of its
// working array beside the window given.
class QWidget;

// partType: a PartType code; multiKey: a drop-down list with more than one
// key. False, with nothing shown, for a kind that has no editor.
bool ShowPartEditor(short partType, bool multiKey, QWidget* host);

#pragma once
// Command buttons that show their whole caption: the width a caption needs,
// and a row of buttons placed side by side at those widths.
#include <vector>

class QPushButton;

// The width a command button needs to show its whole caption (at least
// minimum pixels).
int CaptionWidth(const QPushButton* button, int minimum = 0);
// Places buttons side by side from left, gap pixels apart, each as wide as
// its caption needs and never narrower than minimum; their tops and heights
// stay. Returns the right edge of the last one (one past it).
int PlaceButtonsInRow(const std::vector<QPushButton*>& buttons, int left, int gap, int minimum);

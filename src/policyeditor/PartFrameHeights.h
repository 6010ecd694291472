#pragma once
// The heights, in twips, of the frames a part list stacks its previews in,
// by part type. The one-line previews and the two-line drop-down list and
// list box are the same in every part list; the combo box and the numeric
// box carry extra controls in some lists, so each list gives their heights.
#include <QtGlobal>

#include <vector>

// A table indexed by part type (0 for a type without a preview).
std::vector<qint32> PartFrameHeights(qint32 comboBoxHeight, qint32 numericHeight);
// The height of partType's frame; 0 for a type outside the table.
qint32 FrameHeightOf(const std::vector<qint32>& heights, qint32 partType);

/*
 * Builds the table of frame heights by part type and looks types up in it.
 */
#include "policyeditor/PartFrameHeights.h"

#include "templatemodel/TemplateModel.h"

std::vector<qint32> PartFrameHeights(qint32 comboBoxHeight, qint32 numericHeight) {
    // PartNumeric sets the table's size, so each type indexed below must not exceed it; slots not
    // set stay 0.
    std::vector<qint32> heights(PartNumeric + 1, 0);
    heights[PartDropDownList] = 600;
    heights[PartEditText] = 400;
    heights[PartCheckBox] = 400;
    heights[PartText] = 400;
    heights[PartListBox] = 600;
    heights[PartComboBox] = comboBoxHeight;
    heights[PartNumeric] = numericHeight;
    return heights;
}

qint32 FrameHeightOf(const std::vector<qint32>& heights, qint32 partType) {
    return partType >= 0 && size_t(partType) < heights.size() ? heights[size_t(partType)] : 0;
}

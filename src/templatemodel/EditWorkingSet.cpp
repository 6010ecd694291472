/*
 * Resets, appends to and edits the working arrays behind the Edit Policy window. Each operation
 * switches on the part type to pick one of seven global vectors, and small templates do the work
 * common to them. A new part is filled in at element 0 and then appended as a copy, so the slot
 * must be reset before the next new part of that kind. Unknown part types and indexes out of range
 * are ignored or answered with an empty result.
 */
#include "templatemodel/EditWorkingSet.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegisteredEditWorkingSet =
    KeepStartValues(EditPartIndex, EditPartTitle, EditCallerName, RegBrowseData, RegBrowseType, RegBrowseAllRoots);
const bool kWorkReset = [] {
    AddPlatformResetHook(ResetWorkingSet);
    return true;
}();

template <class Part>
qint32 Append(std::vector<Part>& parts) {
    // The argument refers into the vector itself, which push_back allows even when it reallocates.
    // Element 0 must exist, so the first append to a fresh array returns 1.
    parts.push_back(parts[0]);
    return qint32(parts.size()) - 1;
}

template <class Part>
QString* TextOf(std::vector<Part>& parts, qint32 index) {
    // Index 0 is accepted and reaches the construction slot. The pointer is good until the array
    // next grows or is reassigned, so callers here use it at once.
    return index >= 0 && size_t(index) < parts.size() ? &parts[size_t(index)].Text : nullptr;
}

QString* WorkText(short partType, qint32 index) {
    switch (partType) {
        case PartDropDownList: return TextOf(WorkDropDownListParts, index);
        case PartEditText: return TextOf(WorkEditTextParts, index);
        case PartCheckBox: return TextOf(WorkCheckBoxParts, index);
        case PartText: return TextOf(WorkTextParts, index);
        case PartListBox: return TextOf(WorkListBoxParts, index);
        case PartComboBox: return TextOf(WorkComboBoxParts, index);
        case PartNumeric: return TextOf(WorkNumericParts, index);
        default: return nullptr;
    }
}
}  // namespace

void ResetWorkingSet() {
    // One element is left rather than none, because Append and ResetWorkSlot read or write element
    // 0 without a check.
    WorkPartList.assign(1, WorkPartEntry{});
    WorkDropDownListParts.assign(1, DropDownListPart{});
    WorkEditTextParts.assign(1, EditTextPart{});
    WorkCheckBoxParts.assign(1, CheckBoxPart{});
    WorkTextParts.assign(1, TextPart{});
    WorkListBoxParts.assign(1, ListBoxPart{});
    WorkComboBoxParts.assign(1, ComboBoxPart{});
    WorkNumericParts.assign(1, NumericPart{});
}

void ResetWorkSlot(short partType) {
    switch (partType) {
        // Only the slot is replaced; records from 1 on, which WorkPartList entries may refer to,
        // keep their contents and indexes.
        case PartDropDownList: WorkDropDownListParts[0] = DropDownListPart{}; break;
        case PartEditText: WorkEditTextParts[0] = EditTextPart{}; break;
        case PartCheckBox: WorkCheckBoxParts[0] = CheckBoxPart{}; break;
        case PartText: WorkTextParts[0] = TextPart{}; break;
        case PartListBox: WorkListBoxParts[0] = ListBoxPart{}; break;
        case PartComboBox: WorkComboBoxParts[0] = ComboBoxPart{}; break;
        case PartNumeric: WorkNumericParts[0] = NumericPart{}; break;
        default: break;
    }
}

QString WorkPartText(short partType, qint32 index) {
    const QString* text = WorkText(partType, index);
    // An unknown record and a record with empty text look the same to the caller.
    return text ? *text : QString();
}

void SetWorkPartText(short partType, qint32 index, const QString& text) {
    if (QString* t = WorkText(partType, index)) *t = text;
}

qint32 AppendWorkPart(short partType) {
    switch (partType) {
        case PartDropDownList: return Append(WorkDropDownListParts);
        case PartEditText: return Append(WorkEditTextParts);
        case PartCheckBox: return Append(WorkCheckBoxParts);
        case PartText: return Append(WorkTextParts);
        case PartListBox: return Append(WorkListBoxParts);
        case PartComboBox: return Append(WorkComboBoxParts);
        case PartNumeric: return Append(WorkNumericParts);
        // No successful append returns 0, since element 0 is already there, so 0 is free to mean
        // failure.
        default: return 0;
    }
}

bool IsPartType(short partType) {
    switch (partType) {
        case PartDropDownList:
        case PartEditText:
        case PartCheckBox:
        case PartText:
        case PartListBox:
        case PartComboBox:
        case PartNumeric: return true;
        default: return false;
    }
}

bool EditWorkingSetResetLinked() { return kRegisteredEditWorkingSet && kWorkReset; }

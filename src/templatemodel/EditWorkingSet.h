#pragma once
// The parts of the policy in the Edit Policy window, as the window and the
// part editors work on them: nothing here is the template model until the
// window's Save copies it back. Each working array's element 0 is the
// construction slot of a new part of its kind; WorkPartList's element 0 is
// scratch. Also the registry browser's answer beside its seed
// (EditRoutines.h).
#include "templatemodel/TemplateModel.h"

#include <QString>

#include <vector>

struct WorkPartEntry {
    short PartType = 0;
    // The part's record in the working array of its kind.
    qint32 WorkIndex = 0;
    // Its preview frame (and caption box) in the Edit Policy window.
    qint32 FrameIndex = 0;
    // The ADMX element's reference, for the ADML editor's own use.
    QString RefId;
};

// The policy's parts from top to bottom at 1..size-1.
inline std::vector<WorkPartEntry> WorkPartList(1);
inline std::vector<DropDownListPart> WorkDropDownListParts(1);
inline std::vector<EditTextPart> WorkEditTextParts(1);
inline std::vector<CheckBoxPart> WorkCheckBoxParts(1);
inline std::vector<TextPart> WorkTextParts(1);
inline std::vector<ListBoxPart> WorkListBoxParts(1);
inline std::vector<ComboBoxPart> WorkComboBoxParts(1);
inline std::vector<NumericPart> WorkNumericParts(1);

// The record the opened part editor edits (0: a new part, in element 0),
// and the part's label, handed to the editor and back by its OK.
inline qint32 EditPartIndex = 0;
inline QString EditPartTitle;
// The window that has the policy editor open ("ZMainScreen" for the template
// editor window), empty while none has.
inline QString EditCallerName;

// The registry browser's answer on OK: the chosen value's data and kind.
inline QString RegBrowseData;
inline qint32 RegBrowseType = 0;
// RegBrowseType kinds besides the ValueTypeNames indexes 0, 1, 4 and 5.
constexpr qint32 RegBrowseUnusable = 3;
constexpr qint32 RegBrowseExpandable = 6;
// The chosen key has no values: editors take the key and value name only.
constexpr qint32 RegBrowseNoValue = -1;
// The browser shows both roots, Machine and User (the policy search).
inline bool RegBrowseAllRoots = false;

// Every array back to its element 0 alone, element 0 in its prepared shape.
void ResetWorkingSet();
// The construction slot of a kind in its prepared shape, so that a new part
// starts from nothing that an earlier new part left (its flags, its key
// list, the string entries that name a drop-down list's items).
void ResetWorkSlot(short partType);
// The text (the first field) of working record index of the kind.
QString WorkPartText(short partType, qint32 index);
void SetWorkPartText(short partType, qint32 index, const QString& text);
// Appends a copy of element 0 of the kind's working array; its index, or 0
// for a kind that is none of the seven.
qint32 AppendWorkPart(short partType);
// Whether partType is one of the seven part kinds.
bool IsPartType(short partType);

bool EditWorkingSetResetLinked();
inline const bool EditWorkingSetResetAnchor = EditWorkingSetResetLinked();

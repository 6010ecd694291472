#pragma once
// What the part editors reach in the policy editor above them: the
// registry action editor, on one row of a check box part's action list.
// app/ installs it.
#include "platform/Wiring.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

struct PartEditorHooks {
    // ZRegEdit, modal, on the row of the list, beside the caller (no
    // "Undefined" kind offered); it leaves CancelFlag True when cancelled
    // or closed, 0 when the row was saved.
    Hook<void(QTreeWidgetItem* row, QTreeWidget* list, QWidget* caller)> ShowRegEdit{
        QStringLiteral("PartEditorCalls.ShowRegEdit"), QStringLiteral("the registry action editor")};
};
inline PartEditorHooks PartEditorCalls;

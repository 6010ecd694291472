#pragma once
// A new, empty ADMX template file of the model: a TemplateFiles record in the
// local ADMX folder under a name the user gives (or a caller proposes), with
// a target namespace "Morvitsoft.Quintal." + name and a prefix that no other
// file uses. The user edits its header in the properties window (the
// template wizard takes the file instead), then the file's two nodes go
// under the "ADMX Entries" groups and the files it refers to are loaded.
// Nothing is written: the save dialog writes the file.
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

#include <optional>

// What the procedure reaches in the template editor above it; app/ installs it.
struct NewADMXFileHooks {
    // Makes file the editor's SelectedADMXIndex and shows the ADMX properties
    // window for it modally; CancelFlag is the answer (True: cancelled).
    Hook<void(TemplateTreeHost& window, qint32 file)> ShowADMXProperties{
        QStringLiteral("NewADMXFileCalls.ShowADMXProperties"), QStringLiteral("the ADMX properties window")};
};
inline NewADMXFileHooks NewADMXFileCalls;

// The namespace every new file's own namespace begins with.
inline const QString NewADMXNamespaceStem = QStringLiteral("Morvitsoft.Quintal.");

// proposedName: the conversion's .adm name (empty from Add New ADMX File).
// Afterwards a new last TemplateFiles record exists (its new-file mark set)
// and CancelFlag is False when everything went through; a refused name or a
// cancelled question leaves TemplateFiles and CancelFlag as they were; a
// cancelled properties window leaves CancelFlag True and the record dropped
// (its name emptied), so the name can be used again.
void NewADMXFile(const QString& proposedName, TemplateTreeHost& window);

// The first character of name that a Windows file name cannot hold (one of
// \ / : * ? " < > | or a control character, NUL included), or none.
std::optional<QChar> ForbiddenNameCharacter(const QString& name);
// The first control character of a text the user typed (NUL included), or
// none: a template cannot hold one in a name or a display text.
std::optional<QChar> ControlCharacterIn(const QString& text);
// How a message names a character: 'c', or "the control character 0x01".
QString ShownCharacter(QChar character);
// A typed text as a message shows it, each control character as "?".
QString PrintableText(const QString& text);
// The message that refuses name for that character.
QString ForbiddenNameMessage(const QString& name, QChar character);
// The target prefix a name gives before any number: its letters, digits, "_"
// and "-", starting with a letter or "_" ("_" is put before it otherwise).
QString NewADMXPrefix(const QString& name);

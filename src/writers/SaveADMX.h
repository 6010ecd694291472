#pragma once
// The ADMX/ADML writer: one template file of the model written as its .admx
// file and the .adml file of its culture (ADMLMode 1), as the .adml file of
// one other language alone (ADMLMode 4), or only prepared per language for
// the multilingual ADML editor (ADMLMode 2, no file). The tree of the host
// gives the order of categories and policies.
#include "templatemodel/TemplateTree.h"

#include <QString>

// The TemplateFiles index of the file SaveADMX writes; set by the caller.
inline qint32 SaveFileIndex = 0;

// A registry key outside the policy branches was written since the flag was
// last cleared. Only the save dialogs clear it; only CheckTattooKey sets it.
inline bool TattooFlag = false;

// Writes TemplateFiles(SaveFileIndex) in ADMLMode (1, 2 or 4; SaveLanguageIndex
// names the language of mode 4). True when the save ran to its end and, in
// modes 1 and 4, every file it writes was replaced whole. False after a
// refusal or a failure, with one message shown and every file on disk as it
// was.
bool SaveADMX(TemplateTreeHost& window);

// Whether the tree shows a branch of the file, which SaveADMX walks: a
// file the model still holds after its branches went (a Clear keeps the
// records) has none, and cannot be saved or prepared.
bool TreeShowsFileBranch(const TemplateTreeHost& window, qint32 file);

// Clears the marks that let each category, string, supportedOn definition
// and policy be written once per file; callers call it before each SaveADMX
// (the ADML editor's load once before its series of mode-2 calls).
void ResetWrittenFlags();

// Sets TattooFlag for a key outside Software\Policies and
// Software\Microsoft\Windows\CurrentVersion\Policies (one leading character,
// such as a backslash, allowed; case ignored). Never clears it.
void CheckTattooKey(const QString& key);

// Faults a test can make happen inside a save: a write that fails once the
// output reached that many bytes (-1 none), and the replacement of the
// first or second file that fails (0 none). The program never sets them.
struct SaveADMXFaultPlan {
    qint64 FailAdmxWriteAt = -1;
    qint64 FailAdmlWriteAt = -1;
    int FailReplace = 0;
};
inline SaveADMXFaultPlan SaveADMXFaults;

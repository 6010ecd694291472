#pragma once
// The ADML reader: the language file of a template file
// (<folder>\<culture>\<name>.adml): its root texts, its string table and its presentations. In
// ADMLMode 1 it appends the file's strings and presentations to the model,
// before the ADMX file is read; in ADMLMode 3 it fills the per-language
// texts and parts of a file already loaded, in CurrentLanguage.
#include "admx/ReaderDiscipline.h"
#include "foundation/A_MyXML_2.h"
#include "foundation/XMLParseAhead.h"

struct TemplateFileEntry;

// The walker of the ADML reader, apart from the ADMX reader's.
inline XMLWalker ADMLWalker;
// Base mode: the presentation and the part being read.
inline qint32 CurrentPresentation = 0;
inline qint32 CurrentPresentationPart = 0;

// Reads the ADML file of TemplateFiles(CurrentFileIndex) in ADMLMode; in
// ADMLMode 1 from the pool when it holds the file read ahead.
void LoadADMLFile(XMLParseAhead* ahead = nullptr);
// The language file ADMLMode 1 reads for the template, the first that
// exists of its cultures' folders (culture then names it), else the path
// the message names (culture then empty). `exists` tells whether a file is
// there; null: TemplateFileExists.
QString FirstADMLFile(const TemplateFileEntry& f, QString& culture, FunctionRef<bool(const QString&)> exists);

// The last read found no .adml file, could not read it, or it gave no
// document (after its message).
inline bool ADMLReadFailed = false;

bool A_LoadADMLResetLinked();
inline const bool A_LoadADMLResetAnchor = A_LoadADMLResetLinked();

#pragma once
// The ADMX reader: one .admx file into the template model (its root texts
// and resources, categories, policies with their registry values, parts and
// supportedOn reference, and the file's supportedOn definitions and
// products). It runs after the ADML files, so string and presentation
// references resolve at once; parent categories and supportedOn references
// stay texts until every marked file is read.
#include "foundation/A_MyXML_2.h"
#include "foundation/XMLParseAhead.h"

#include <QSet>

struct TemplateFileEntry;

inline XMLWalker ADMXWalker;
// The ActionList record that the value being read goes into.
inline qint32 CurrentAction = 0;
// The part that the element being read fills (0 none).
inline qint32 CurrentPart = 0;
// The text element being read fills a combo box part.
inline bool TextIsComboBox = false;
// The ItemValues cell an enum value fills.
inline qint32 EnumKeyIndex = 0;
inline qint32 EnumItemIndex = 0;

// Reads the .admx file of TemplateFiles(CurrentFileIndex); with a pool, it
// frees the document there.
void LoadADMXFile(XMLParseAhead* ahead = nullptr);

// Reads the .admx file of TemplateFiles(fileIndex) before the language
// files are read, so that a file which cannot be read is named first, as
// the header read named it when it read whole files; it is then marked
// unreadable and LoadADMXFile says no more of it. Only the bytes are kept
// (a parsed document holds several times as much) until
// QueueADMXFileParses hands them to the pool.
void ReadADMXFileAhead(qint32 fileIndex);
// Queues the parse of every file ReadADMXFileAhead has read, in file
// order, as the template step takes them. Their parse errors are listed in
// `first` (the lines before those of the language files, as the files
// were read before them); LoadADMXFile takes its file's parse from the
// pool, and SettleADMXFileReadAhead that of a file it does not load.
void QueueADMXFileParses(XMLParseAhead& ahead, NotParsedList* first);
void SettleADMXFileReadAhead(qint32 fileIndex, XMLParseAhead& ahead);
// The path of the template's .admx file.
QString ADMXFilePath(const TemplateFileEntry& f);
// Drops what was read ahead that no LoadADMXFile has taken.
void DropADMXFilesReadAhead();

// The current policy's part of that kind whose refId is id (any case); 0
// and a resolution-error row when none. A text element finds a combo box
// too (TextIsComboBox). Two or more: a row, the last one.
qint32 ResolveEleemntID(short& partType, const QString& id);
// Copies the parts of the policy's presentation into the part arrays.
void BuildPolicyParts(const QString& presentationReference);
// The policy's list item record for key and value name, found or added.
void AddListItemAction(const QString& key, const QString& valueName);
void FindOrAddAction(qint32& first, qint32& count, const QString& key, const QString& valueName);

// The last read found no .admx file, could not read it, or it gave no
// document (after its message).
inline bool ADMXReadFailed = false;

// A file as it stood when it was found unreadable: its path and date. The
// catalogue's header read names it once; the load of the same file, and a
// later header read of it, say nothing new.
inline QString UnreadableStamp(const QString& path, double fileDate) {
    return path + QLatin1Char('|') + QString::number(fileDate, 'f', 8);
}
inline QSet<QString> UnreadableReported;

bool A_LoadADMXResetLinked();
inline const bool A_LoadADMXResetAnchor = A_LoadADMXResetLinked();

#pragma once
// The .adm writer: one loaded .adm template written back from the template
// model as .adm text, walking the file's Machine and User branches of the
// host's tree so that categories come out as the tree shows them. Texts go
// inline through one quoting rule; explain texts and texts that cannot stand
// on a statement line go to the [Strings] section at the end. The file keeps
// the encoding it was read in and is replaced whole or not at all.
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The writer's state for the file being written: the policy explain texts
// and the quoted texts, each numbered from 1 in writing order (entry 0
// holds nothing), and the registry values PrintAction writes.
inline QStringList ExplainList{QString()};
inline QStringList QuotedStringList{QString()};
struct ActionRange {
    qint32 count = 0;
    qint32 first = 0;
};
inline ActionRange CurrentActionRange;

// Writes TemplateFiles(file) to its Name. True when the file on disk was
// replaced whole; then the file's changed mark is cleared. False after the
// user gave up on a failure (CancelFlag set) or when the file's branches are
// not in host's tree; the file on disk and the changed mark are as they were.
bool SaveADMFile(qint32 file, TemplateTreeHost& host);

// The .adm text of TemplateFiles(file), lines ended by CR LF; ok is false
// (and the text empty) when the file's Machine or User node is missing.
QString ADMFileText(qint32 file, TemplateTreeHost& host, bool& ok);
// The bytes of an .adm text in the encoding the file came in; a code-page
// file whose text does not fit the code page becomes UTF-16LE (encoding
// tells the one used).
QByteArray EncodeADMText(const QString& text, TemplateEncoding& encoding);

// The position of the first character an .adm file cannot hold as it is,
// else -1: a line break (which ends the statement or string entry it
// stands in), a TAB (which the reader reads as a blank), U+FEFF and "\u00FF\u00FE"
// (which it takes for byte-order marks) and a lone surrogate.
qsizetype AdmUnholdableAt(const QString& text);
// The text with each such character shown as its code ("Rt[U+000D]").
QString AdmShownWithCodes(const QString& text);

// The quoting rule of every text on a statement line: bare, in double
// quotes, or a "!!VAR" reference whose text goes to the [Strings] section.
QString UseQuotes(const QString& text);
// The category of a tree node with its policies and, nested, its child nodes.
void PrintCatNode(TemplateTreeHost& host, TreeNodeId node, int indent);
void PrintPolicy(qint32 policy, int indent);
// One ACTIONLISTON (side 0) or ACTIONLISTOFF (side 1) list of CurrentActionRange:
// the values from its start-th on that set this side.
void PrintAction(short side, const QString& keyword, int indent, qint32 start);
// The part writers, by PartIndex position.
void SaveCheckBox(qint32 position, int indent);
void SaveCombobox(qint32 position, int indent);
void SaveDropList(qint32 position, int indent);
void SaveListBox(qint32 position, int indent);
void SaveNumeric(qint32 position, int indent);
void Savetext(qint32 position, int indent);
void SaveTextBox(qint32 position, int indent);

bool SaveADMFileResetLinked();
inline const bool SaveADMFileResetAnchor = SaveADMFileResetLinked();

#pragma once
// Loading an .adm template: the file read in its own encoding into the line
// buffer, its [strings] section into a lookup table, its #if blocks resolved,
// its lines split into tokens and handed to the parser (ADMParser.h), which
// fills the template model and adds the file's branches to the host's tree.
#include "templatemodel/TemplateTree.h"

#include <QHash>
#include <QString>

#include <vector>

struct ADMStringEntry {
    QString Name;  // upper-cased, trimmed
    QString Value;
    QString Written;    // the name as the file spells it
    bool Used = false;  // a statement referred to it
};
struct ADMSpecialString {
    QString Name;
    QString Value;
    QString File;  // the path the reader received
};
struct ADMToken {
    QString Text;
    qint32 LineNumber = 0;
    // Written in double quotes or as a string reference: a text, never a
    // keyword, where a list of texts ends with one (SUGGESTIONS).
    bool Quoted = false;
};

// The [strings] entries of the file being read (from 1), with the index of
// each name's first entry.
inline std::vector<ADMStringEntry> ADMStrings(1);
inline QHash<QString, qint32> ADMStringIndex;
// ADM_TITLE, USER, COMPUTER, the explain texts and SUPPORTEDON of every
// loaded .adm file, and the entries of its [strings] section that nothing
// refers to, for the .adm writer; one set per path.
inline std::vector<ADMSpecialString> ADMSpecialStrings(1);
// The tokens of the file being read (from 1).
inline std::vector<ADMToken> ADMTokens(1);
// The file being read has already shown its "No Match for literal" box.
inline bool ADMLiteralMissShown = false;

// Reads, tokenizes and parses one .adm file into the model and host's tree.
void LoadADMFile(const QString& fileName, TemplateTreeHost& host);
// Appends the tokens of one prepared line to ADMTokens.
void TokenizeADMLine(const QString& line, qint32 lineNumber);
// The value of a "!!" reference; the file's first miss shows a box, later
// ones go to the trace.
QString LookupADMString(const QString& literal);
// The path the next one-line archive file names, or fileName itself.
QString ArchiveRedirection(const QString& fileName, const QString& line);

bool ADMReaderResetLinked();
inline const bool ADMReaderResetAnchor = ADMReaderResetLinked();

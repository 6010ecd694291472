#pragma once
// What the ADMX and ADML readers could not take, and the references that did
// not resolve. The readers add rows here while they read; the windows
// ADMXLoadError and ADMXResolveErrors show them and, when they are closed,
// drop them, so the next load starts empty.
#include "foundation/A_MyXML_2.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

// The element path of the readers, levels 0 to 20; level 0 is the document
// ("Base Level"), the root element level 1. Deeper levels keep no entry.
constexpr int MaxPathLevel = 20;
inline std::array<QString, MaxPathLevel + 1> LevelNames;
inline std::array<QString, MaxPathLevel + 1> LevelValues;
// An ADMX file is being read: rows name the file with ".admx", else ".adml".
inline bool ReadingADMX = false;

// One row of the load-error window: the file ("name.admx"), the error text
// and the element path, Levels[k] holding level k + 1.
struct ADMXLoadErrorRow {
    QString File;
    QString ErrorText;
    QStringList Levels;
    // The file read as it stood: its path and date.
    QString Stamp;
};
inline std::vector<ADMXLoadErrorRow> ADMXLoadErrorRows;

// The files (path and date) whose rows a load has reported: a file read
// again unchanged in the same run, whatever brings it to be read again,
// has nothing new to say.
inline QSet<QString> LoadErrorsReported;
// Drops the rows of files reported before and notes the files of the rest.
void DropLoadErrorsReportedBefore();
// A load begins: the file dates are looked up again.
void ForgetLoadErrorFileStamp();
// The program has written the file at linuxPath: its rows are new again at
// the next read, even where the file system's clock gives the new file the
// date of the one it replaced (its dates move in ticks of milliseconds).
void ForgetLoadErrorsReportedOf(const QString& linuxPath);

// One row of the resolution-error window.
struct ADMXResolveErrorRow {
    QString Reference;
    QString FileName;
    QString Error;
};
inline std::vector<ADMXResolveErrorRow> ADMXResolveErrorRows;

// Writes the element name at its level and clears the level's value; a
// level beyond the path keeps nothing.
// Inline: every element read sets its level.
inline void SetPathLevel(int level, const QString& name) {
    if (level < 0 || level > MaxPathLevel) return;
    LevelNames[size_t(level)] = name;
    LevelValues[size_t(level)].clear();
}
inline void SetPathValue(int level, const QString& value) {
    if (level >= 0 && level <= MaxPathLevel) LevelValues[size_t(level)] = value;
}
inline const QString& PathName(int level) {
    static const QString none;
    return level >= 0 && level <= MaxPathLevel ? LevelNames[size_t(level)] : none;
}

void LogADMXLoadError(const QString& message, int level, const QString& detail);
void ReportUnexpectedAttribute(int level, const QString& attributeName);
// An attribute outside the schema that Microsoft's own templates carry on
// that element and Windows reads without a word (required on a listBox,
// oSort and nosort on a dropdownList, noSort on a checkBox, defaultvalue on
// a decimalTextBox, valueName on a list): kept as read, but no row, or a
// load of the shipped templates would list a hundred of them.
bool IsShippedTemplateAttribute(std::string_view element, std::string_view attribute);
void ReportUnexpectedText(int level, const QString& text);
void ReportUnexpectedTerminator(int level, const QString& endedName);
void ReportUnexpectedReturnCode(int level);
// Passes over the element just met with everything inside it, without
// recursion whatever its depth; the walker then stands after its end.
// Unless quiet, one row names it; its descendants never give one.
void SkipUnexpectedChildNode(XMLWalker& walker, int level, const QString& name, bool quiet);

// The files of one load that did not parse, in one message: one file's own
// box, the lines of several in one list; nothing when there are none.
void NameNotParsedFiles(const NotParsedList& files);

void AddResolveError(const QString& error, const QString& fileName, const QString& reference);
// The files of the load-error rows, each once (compared upper-cased), in
// order of their first row.
QStringList ADMXLoadErrorFiles();

bool ADMXErrorsResetLinked();
inline const bool ADMXErrorsResetAnchor = ADMXErrorsResetLinked();

#pragma once
// String slicing with option codes, and text files in the program-wide line
// buffer (INI paragraphs and lines, saving with .000-.999 backups).
#include "foundation/OptionCodes.h"
#include "platform/Text.h"

#include <functional>

#include <QString>
#include <QStringList>

// ---- String slicing ----
inline QString SplitLeft;
inline QString SplitRight;

void CheckMayMustExist(int& value, const QString& routine);
void CheckIfMissing(int& value, const QString& routine);
void CheckCaseSensitive(int& value, const QString& routine);

int FindFirstPos(const QString& source, const QString& search, int caseSensitive);
int FindLastPos(const QString& source, const QString& search, int caseSensitive);
QString TextBeforePos(const QString& source, int position, int ifMissing);
QString TextAfterPos(const QString& source, int position, int searchLength, int ifMissing);

QString TruncLeft(const QString& source, const QString& search, int mayMustExist, int ifMissing, int caseSensitive);
QString TruncLeftLast(const QString& source, const QString& search, int mayMustExist, int ifMissing, int caseSensitive);
QString TruncRight(const QString& source, const QString& search, int mayMustExist, int ifMissing, int caseSensitive);
QString TruncRightLast(const QString& source, const QString& search, int mayMustExist, int ifMissing,
                       int caseSensitive);
void SplitLast(const QString& source, const QString& search, int mayMustExist, int caseSensitive);
QString ReplaceStrings(const QString& source, const QString& search, const QString& replacement, int mayMustExist,
                       int caseSensitive, bool firstOnly);
QString GetNextCSVField(QString& line);
// Leading and trailing blanks (spaces only, not TABs) removed.
QString TrimBlanks(const QString& text);

// ---- Text files and the line buffer ----
// OpenFile reads the files Windows writes too: a UTF-16 byte-order mark
// (either order) or a UTF-8 mark decides, anything else is Windows-1252.
// Lines at 1..LineCount; element 0 is empty.
inline QStringList LineBuffer;
inline qint32 LineCount = 0;
inline QString CurrentFileName;
inline bool FileChanged = false;
inline short FileErrorState = 0;
inline qint32 FileLoaded = 0;
inline QString CurrentParagraphName;
inline qint32 ParagraphStart = 0;
inline qint32 ParagraphEnd = 0;
inline qint32 CurrentLineIndex = 0;
inline QString CurrentLineText;
inline QString LineValue;

// Decodes UTF-16 with a byte-order mark, UTF-8 with a mark, else Windows-1252.
void OpenFile(const QString& fileName, int mayMustExist, int errorAction);
void OpenParagraph(const QString& paragraphName, int mayMustExist, int errorAction);
void OpenLine(const QString& key, int mayMustExist, int errorAction, const QString& separator = QString());
// sync: whether the write waits for the disk (platform/Text.h DiskSync).
void SaveFile(const QString& fileName, bool takeBackup, bool force, DiskSync sync = DiskSync::Wait);
// Writes fileName through write (given its Linux path; it fills error and
// openFailed when it fails) with the save error boxes and their Retry, its
// read-only/hidden attributes kept; false (FileErrorState SkipFile) when the
// user gives up.
bool WriteFileWithRetries(const QString& fileName,
                          const std::function<bool(const QString& linuxPath, QString* error, bool* openFailed)>& write);
qint32 FindLineStarting(qint32 first, qint32 last, const QString& search);
QString NormaliseLine(const QString& text);

// ---- The program-wide cancel flag ----
// True (-1) while a modal dialog is open until its OK, and when the user
// stops a load; every load step tests it.
inline short CancelFlag = 0;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool OKGeneralResetLinked();
inline const bool OKGeneralResetAnchor = OKGeneralResetLinked();

#pragma once
// Security templates (GptTmpl.inf) and the INF files of Internet Explorer
// maintenance: key=value lines under [section] headers, AddReg-style registry
// lines ("HKLM,", "HKCU,", "HKCR,") and three-field lines (services,
// registry keys, file-system objects) become rows of class 2. ProcessPolFile
// itself is declared with the other readers in readers/ReadFrame.h.
#include <QString>

// For the Security extension only: section, key and value of a template row
// become the display category, name and value of the security vocabulary;
// group memberships get account names. Rows of other extensions, and rows it
// has produced itself, are left as they are.
void TranslateSecuritySetting(short ext, QString& section, QString& key, QString& value);

// One byte field of a line: the text up to the next comma, trimmed, read as
// hexadecimal with an optional "0x" (an empty field is 0). The field and its
// comma leave the line. -1 when the field is no byte (not hexadecimal, or
// above FF).
qint32 NextHexByte(QString& line);

// True, with fields[1..3] filled, when the line holds exactly three fields;
// a field in double quotes may hold commas.
bool SplitThreeFields(const QString& line, QString (&fields)[4]);

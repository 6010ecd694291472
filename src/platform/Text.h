#pragma once
// Text helpers every subsystem shares: the leading-blank number texts, the
// system's code-page rule for its own text files, and line-end constants.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

inline const QString CrLf = QStringLiteral("\r\n");
inline const QString Cr = QStringLiteral("\r");
inline const QString Tab = QStringLiteral("\t");
inline const QString DQ = QStringLiteral("\"");

// A number as the system writes it into messages and files: one blank before
// a number that is not negative, the minus sign before a negative one.
QString Str(qint64 n);
QString Str(int n);
QString Str(quint32 n);
// Appends Str(n) to out, without a text of its own.
void AppendStr(QString& out, qint64 n);
QString Str(double d);

// Windows-1252, the system code page. Undefined bytes map to the C1 control
// of the same value, as Windows does, so every byte round-trips.
QString FromCodePage(const QByteArray& bytes);
// Characters outside Windows-1252 become '?', as the narrow-character API does.
QByteArray ToCodePage(const QString& text);
bool FitsCodePage(const QString& text);
// One character of the code page: the character of a byte, and the byte of a
// character (-1 when the code page has none).
QChar CodePageChar(uchar byte);
int CodePageByte(char16_t c);

// The system's own text files, by the one rule the line reader
// (platform/TextLines.h) follows too: a UTF-16 byte-order mark (either byte
// order) means UTF-16, as a file from Windows may be, a UTF-8 mark UTF-8,
// anything else Windows-1252 (DecodeWindowsText).
QString DecodeSystemText(const QByteArray& bytes);
// Windows-1252 without a mark when every character fits, else UTF-8 with a mark.
QByteArray EncodeSystemText(const QString& text);
// Text files that Windows itself writes (INI and INF files of a GPO): a
// UTF-16 byte-order mark (either byte order) means UTF-16, a UTF-8 mark
// UTF-8, anything else Windows-1252. An odd last byte of UTF-16 text is
// dropped; unpaired surrogates become U+FFFD.
QString DecodeWindowsText(const QByteArray& bytes);

// Splits a text into lines: CR LF, CR alone and LF alone end a line. A last
// line without an end is kept; a final line end adds no empty line.
QStringList SplitTextLines(const QString& text);
// The same lines as where they stand in the text: start and length of each.
struct TextSpan {
    qsizetype start = 0, length = 0;
};
void TextLineSpans(QStringView text, std::vector<TextSpan>& spans);

// Reads and writes whole text files by the rules above (paths are Linux paths).
// ReadSystemTextFile returns false when the file cannot be read.
bool ReadSystemTextFile(const QString& linuxPath, QString& text);
// Whether an atomic write waits for its bytes to reach the disk before the
// rename. Skip only for a file the program can build again from others: after
// a power cut such a file may be empty or hold zeros, so its reader must know
// a damaged file; a running reader still sees only the old or the new file.
enum class DiskSync { Wait, Skip };
// Writes to a temporary file in the same folder and renames it over the target.
// On failure returns false and puts the reason in *error; *openFailed tells
// a file that could not be created from one that could not be written.
bool WriteFileAtomically(const QString& linuxPath, const QByteArray& bytes, QString* error = nullptr,
                         bool* openFailed = nullptr, DiskSync sync = DiskSync::Wait);

// The leading number of a text, as the system reads numbers it wrote itself:
// leading blanks and tabs skipped, an optional sign, digits and an optional
// fraction; anything after them is ignored. No number reads as 0.
double LeadingNumber(const QString& text);
double LeadingNumber(QStringView text);

// Whether every character of the text is ASCII (below 0x80).
bool IsAscii(QStringView text);

// The same text as QString::toUpper(). ASCII text, nearly all that the
// readers compare, takes a quick path; anything else the full rules.
QString UpperText(const QString& text);

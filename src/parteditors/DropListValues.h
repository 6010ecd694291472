#pragma once
// The values of a drop-down list part's selections as its two editors handle
// them: the display form of a Numeric or QWORD value ("123 (0000 007B)"),
// the value a row stores, the range of the numeric kinds, and the first two
// selections that the first key's values cannot tell apart.
#include <QString>

#include <utility>
#include <vector>

// Decimal d as shown while the part is edited: d, " (", the 8 or 16
// hexadecimal digits (grouped by four when grouped), ")". A value too
// large for its kind shows its low 32 or 64 bits, without a message.
QString DropValueDisplay(const QString& decimal, bool qword, bool grouped);
// What a row or cell stores of its shown value: for Numeric and QWORD the
// text before the first "(", trimmed (an empty QWORD is 0); else the text.
QString StoredDropValue(short kind, const QString& shown);
// The kind's name (ValueTypeNames); "String" for a kind outside the table.
QString DropTypeName(short kind);
// A Multi String value keeps CR LF between its strings; its box shows lines
// (in the registry entry window too).
QString MultiValueLines(const QString& value);
QString MultiValueFromLines(const QString& lines);

// The working record the open editor edits: WorkDropDownListParts at
// EditPartIndex, or element 0 (a new part) when the index is out of range.
size_t EditedDropListIndex();

// Plain digits that fit the kind (Numeric: 32 bits, QWORD: 64 bits); true
// for the other kinds. Otherwise the kind's range message is shown.
bool DropValueInRange(short kind, const QString& digits);

// One selection's value under the first key: its Type text and its value.
struct DropValueEntry {
    QString TypeText;
    QString Value;
};
// The first pair (i, j), i < j, in the order i = 1.., then j = i + 1..,
// whose Type texts and values are equal (blanks around them removed, letter
// case ignored; Numeric and QWORD values compared as numbers, so 1 and 01
// clash). entries[0] is unused. (0, 0) when every pair differs. One pass
// through a hash: the first pair's i is always the first row of its value.
std::pair<qint32, qint32> FirstDropClash(const std::vector<DropValueEntry>& entries);

// The first-key uniqueness message, naming the two sides of the "\".
QString DropClashMessage(const QString& left, const QString& right);

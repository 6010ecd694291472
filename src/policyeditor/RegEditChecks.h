#pragma once
// The checks of the registry action editor on plain text: the ranges of
// Numeric and QWORD values, and whether a first row's On and Off states can
// be told apart.
#include <QString>

// Plain decimal digits that fit a DWORD (up to 4,294,967,295) or a QWORD
// (up to 18,446,744,073,709,551,615). Longer texts are out of range whatever
// their leading digits.
bool NumericInRange(const QString& digits);
bool QwordInRange(const QString& digits);
// The On and Off states of a first row are the same: the same kind, and for
// String and Multi String the same text (trimmed, ignoring case), for
// Numeric and QWORD the same number (1 and 01 are one number).
bool SameAction(short onKind, const QString& onValue, short offKind, const QString& offValue);

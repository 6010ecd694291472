#pragma once
// The exact conversion of DWORD and QWORD values between decimal and
// hexadecimal text, and the range checks of their decimal digits: the
// template edit dialogs and the log viewer's history both show registry
// numbers this way.
#include <QString>

// isQword: VbTrue (-1) a QWORD of 16 hexadecimal digits, any other value a DWORD of 8.
// The decimal digits, without a blank or leading zeros, of the first 8 or 16
// characters (a character that is not a hexadecimal digit counts as 0): the
// value boxes hold plain digits, and the largest QWORD must stay 20 long.
QString HexToDecimal(const QString& hex, int isQword);
// 8 or 16 hexadecimal digits; a value that does not fit shows the overflow
// message and gives the value modulo 2^32 or 2^64.
QString DecimalToHex(const QString& decimal, int isQword);
// Upper-case hexadecimal digits without leading zeros; "" for 0.
QString HexDigits(quint64 value);

// Plain decimal digits that fit a DWORD (up to 4,294,967,295) or a QWORD
// (up to 18,446,744,073,709,551,615). Longer texts are out of range whatever
// their leading digits.
bool NumericInRange(const QString& digits);
bool QwordInRange(const QString& digits);
// Digits without their leading zeros ("0" stays "0"): 1, 01 and 001 are one number.
QString SignificantDigits(const QString& digits);

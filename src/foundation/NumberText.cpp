/*
 * Turns DWORD and QWORD numbers from hexadecimal to decimal text and back, and checks decimal
 * digits against each type's largest value. The conversions accumulate in a 64-bit integer, one
 * character at a time, whereas the range checks compare text, so even digits too long for that
 * integer can be judged.
 */
#include "foundation/NumberText.h"

#include "foundation/OptionCodes.h"
#include "platform/Ui.h"

namespace {
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return 0;
}
}  // namespace

QString HexToDecimal(const QString& hex, int isQword) {
    const QString digits = hex.trimmed().toUpper().left(isQword == VbTrue ? 16 : 8);
    quint64 value = 0;
    // An unrecognised character still takes up a place: "1G" gives 1 * 16 + 0 = 16.
    for (QChar c : digits) value = value * 16 + quint64(HexValue(c));
    return QString::number(value);
}

QString DecimalToHex(const QString& decimal, int isQword) {
    // Every step modulo 2^64; a step that reached 2^64 marks the overflow.
    quint64 value = 0;
    bool overflow = false;
    for (QChar c : decimal) {
        const unsigned digit = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? unsigned(c.unicode() - u'0') : 0;
        // The 128-bit product cannot wrap, so the carry past bit 63 stays visible to the next
        // test.
        const unsigned __int128 next = static_cast<unsigned __int128>(value) * 10 + digit;
        if (next >> 64) overflow = true;
        value = quint64(next);
    }
    QString text = QString::number(value, 16).toUpper().rightJustified(16, QLatin1Char('0'));
    const bool qword = isQword == VbTrue;
    if (!qword) {
        // 4294967296 is 2^32, so as a DWORD it is flagged and yields "00000000".
        if (value >> 32) overflow = true;
        text = text.right(8);
    }
    if (overflow)
        MsgBox(qword ? QStringLiteral("Overflow Detected. Value exceeds the allowed value for a QWORD")
                     : QStringLiteral("Overflow Detected. Value exceeds the allowed value for a DWORD"),
               vbOKOnly);
    return text;
}

QString HexDigits(quint64 value) { return value == 0 ? QString() : QString::number(value, 16).toUpper(); }

namespace {
// Fits in `length` digits; compared by value as text of the same length.
bool AtMost(const QString& digits, qsizetype length, const QString& largest) {
    if (digits.size() > length) return false;
    if (digits.size() < length) return true;
    // At equal length, text order of plain digits is numeric order.
    return digits <= largest;
}
}  // namespace

bool NumericInRange(const QString& digits) { return AtMost(digits, 10, QStringLiteral("4294967295")); }

bool QwordInRange(const QString& digits) { return AtMost(digits, 20, QStringLiteral("18446744073709551615")); }

QString SignificantDigits(const QString& digits) {
    // Stopping before the last character keeps one zero of "000"; the signed size lets empty text
    // skip the loop.
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

#include "policyeditor/RegEditChecks.h"

#include "templatemodel/TemplateModel.h"

namespace {
// Fits in 20 digits; compared by value with the leading zeros dropped.
QString Significant(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

bool AtMost(const QString& digits, qsizetype length, const QString& largest) {
    if (digits.size() > length) return false;
    if (digits.size() < length) return true;
    return digits <= largest;
}
}  // namespace

bool NumericInRange(const QString& digits) { return AtMost(digits, 10, QStringLiteral("4294967295")); }

bool QwordInRange(const QString& digits) { return AtMost(digits, 20, QStringLiteral("18446744073709551615")); }

bool SameAction(short onKind, const QString& onValue, short offKind, const QString& offValue) {
    if (onKind != offKind) return false;
    switch (onKind) {
        case TypeNumeric:
        case TypeQword: return Significant(onValue.trimmed()) == Significant(offValue.trimmed());
        case TypeDelete:
        case TypeUndefined: return true;
        default: return onValue.trimmed().compare(offValue.trimmed(), Qt::CaseInsensitive) == 0;
    }
}

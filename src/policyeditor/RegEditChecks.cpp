/*
 * Different kinds never match, two Delete or two Undefined states match whatever their value texts
 * hold, and kinds not named here are compared as text.
 */
#include "policyeditor/RegEditChecks.h"

#include "templatemodel/TemplateModel.h"

bool SameAction(short onKind, const QString& onValue, short offKind, const QString& offValue) {
    if (onKind != offKind) return false;
    switch (onKind) {
        case TypeNumeric:
        case TypeQword: return SignificantDigits(onValue.trimmed()) == SignificantDigits(offValue.trimmed());
        case TypeDelete:
        case TypeUndefined: return true;
        default: return onValue.trimmed().compare(offValue.trimmed(), Qt::CaseInsensitive) == 0;
    }
}

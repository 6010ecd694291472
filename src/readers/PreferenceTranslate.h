#pragma once
// Translation of one Preferences attribute through the property table:
// display name (with the sub-element prefix), hidden, value text, divisor.
#include <QString>

// Rewrites Name and Value of XMLAttributes[attributeIndex].
void TranslatePreferenceAttribute(qint32& section, short& attributeIndex);
// A property the section does not know: rewrites name and value and adds a row for it.
void AddUnmatchedProperty(qint32& section, QString& name, QString& value);
QString GetMonthName(const QString& text);

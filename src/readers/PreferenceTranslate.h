#pragma once
// Translation of one Preferences attribute through the property table:
// display name (with the sub-element prefix), hidden, value text, divisor.
#include <QString>

// Rewrites Name and Value of XMLAttributes[attributeIndex].
void TranslatePreferenceAttribute(qint32& section, int attributeIndex);
// The same for a property that is not an attribute (the element text of a
// task definition): rewrites name and value.
void TranslatePreferenceProperty(qint32& section, QString& name, QString& value);
// The same for a name and value known to hold neither character 254 nor 255.
void TranslateStrippedProperty(qint32& section, QString& name, QString& value);
// A property the section does not know: rewrites name and value and adds a row for it.
void AddUnmatchedProperty(qint32& section, QString& name, QString& value);
QString GetMonthName(const QString& text);

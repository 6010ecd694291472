#pragma once
// The Preferences property table (PropertyFormat.txt in the program folder):
// per context section 0..45, how each property of a Preferences item is
// named, hidden, greyed, scaled and how its values read.
#include <QString>

#include <array>
#include <vector>

constexpr int PropertySectionCount = 46;  // sections 0..45
constexpr int PropertySectionRows = 200;  // rows 1..200 per section

struct PropertyFormatEntry {
    QString Name;            // trimmed, upper-cased: the lookup key
    QString Text;            // display name
    qint32 Visibility = 0;   // below 0: hidden
    QString GreyConditions;  // pieces separated by "|"
    double Divisor = 0;
    qint32 Kind = 0;                         // section 38: tab 1..5 of the Internet settings page
    std::vector<QString> Values{QString()};  // from 1, upper-cased keys
    std::vector<QString> Texts{QString()};   // from 1
    // Added while reading, for a property the file lacks: it reads exactly
    // as the property read when it was first met (no sub-element prefix).
    bool AddedAtRunTime = false;
};

// [section][row], rows from 1 (row 0 unused).
inline std::array<std::vector<PropertyFormatEntry>, PropertySectionCount> PropertyFormats;
inline std::array<qint32, PropertySectionCount> PropertyFormatCounts{};
inline std::array<QString, PropertySectionCount> PropertyFormatSections;

void LoadPropertyFormat();
// Adds a row to the section; false (and nothing added) past row 200.
bool AddPropertyFormat(int section, const PropertyFormatEntry& entry);
// The first row of the section whose Name equals the upper-cased name; 0 when none.
qint32 FindPropertyFormat(int section, const QString& upperName);
// The same for a name as written, in any case.
qint32 FindPropertyFormatOfSpelling(int section, const QString& name);
// The Internet settings tab (1..5) of a column name, 0 for "General".
int GetPreferenceKind(const QString& columnName);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool PropertyFormatResetLinked();
inline const bool PropertyFormatResetAnchor = PropertyFormatResetLinked();

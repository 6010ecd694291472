// One Preferences attribute through the property table: its display name
// (with the sub-element it came from), hidden or not, its value text and
// scaling. Properties the table lacks are named from their own names.
#include "readers/PreferenceTranslate.h"

#include "foundation/A_MyXML_2.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "readers/Preferences.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The column-name prefix of the list elements whose entries are numbered.
QString SubElementPrefix(qint32 section) {
    const auto n = [] { return QString::number(SubElementIndex); };
    switch (section) {
        case 34: return QStringLiteral("Actions-");
        case 35: return NumberedColumnPrefix(QStringLiteral("Action"), n());
        case 36: return QStringLiteral("Triggers-");
        case 37: return NumberedColumnPrefix(QStringLiteral("Trigger"), n());
        case 38: return NumberedColumnPrefix(QStringLiteral("Reg"), n());
        case 40: return QStringLiteral("Members-");
        case 41: return NumberedColumnPrefix(QStringLiteral("Member"), n());
        case 42: return QStringLiteral("Attributes-");
        case 43: return NumberedColumnPrefix(QStringLiteral("Attribute"), n());
        default: return QString();
    }
}

// "1536" / 1024 gives "1"; "-3" / 2 gives "-2". An empty value has no
// number to scale and stays empty, so it still adds no column.
void ScaleValue(QString& value, double divisor) {
    if (value.isEmpty()) return;
    const double quotient = std::floor(LeadingNumber(value) / divisor);
    if (!std::isfinite(quotient) || quotient > double(std::numeric_limits<qint64>::max()) ||
        quotient < double(std::numeric_limits<qint64>::min()))
        return;
    value = QString::number(qint64(quotient));
}

// userContext gives "User context", displayDecimal "Display decimal", ID "I d".
QString DerivedName(const QString& name) {
    QString text;
    text.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i == 0) {
            text += c.toUpper();
        } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            text += QLatin1Char(' ');
            text += c.toLower();
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

void TranslatePreferenceAttribute(qint32& section, int attributeIndex) {
    if (attributeIndex < 1 || size_t(attributeIndex) >= XMLAttributes.size()) return;
    XMLAttribute& attribute = XMLAttributes[size_t(attributeIndex)];
    TranslatePreferenceProperty(section, attribute.Name, attribute.Value);
}

void TranslatePreferenceProperty(qint32& section, QString& name, QString& value) {
    // Characters 254 and 255 separate the columns of the row.
    StripReservedChars(name);
    StripReservedChars(value);
    TranslateStrippedProperty(section, name, value);
}

void TranslateStrippedProperty(qint32& section, QString& name, QString& value) {
    const qint32 row = FindPropertyFormatOfSpelling(section, name);
    if (row == 0) {
        AddUnmatchedProperty(section, name, value);
        return;
    }
    const PropertyFormatEntry& entry = PropertyFormats[size_t(section)][size_t(row)];
    if (entry.Visibility < 0) {
        value.clear();
        return;
    }
    // A row added while reading names the property from the spelling met
    // now, exactly as it read the first time.
    if (entry.AddedAtRunTime) {
        // The same spelling met again (the reader shares one text per
        // attribute name) is named as before.
        static QString lastSpelling, lastDerived;
        if (!name.isSharedWith(lastSpelling)) {
            lastDerived = DerivedName(name);
            lastSpelling = name;
        }
        name = lastDerived;
    } else {
        // Most sections number nothing: the display name is shared, not copied.
        const QString prefix = section >= 34 && section <= 43 ? SubElementPrefix(section) : QString();
        if (prefix.isEmpty())
            name = entry.Text;
        else
            name = prefix + entry.Text;
    }
    if (entry.Values.size() > 1) {
        // The value upper-cased as UpperText does it, on the stack when it is
        // short ASCII (nearly every value), else in a copy.
        char16_t units[32];
        QString made;
        QStringView upperValue;
        const char16_t* v = reinterpret_cast<const char16_t*>(value.constData());
        const qsizetype n = value.size();
        qsizetype i = 0;
        if (n <= qsizetype(std::size(units))) {
            for (; i < n && v[i] < 0x80; ++i)
                units[i] = v[i] >= u'a' && v[i] <= u'z' ? char16_t(v[i] - (u'a' - u'A')) : v[i];
        }
        if (i == n) {
            upperValue = QStringView(units, n);
        } else {
            made = UpperText(value);
            upperValue = made;
        }
        for (size_t k = 1; k < entry.Values.size(); ++k) {
            if (QStringView(entry.Values[k]) == upperValue) {
                value = k < entry.Texts.size() ? entry.Texts[k] : QString();
                break;
            }
        }
    }
    if (entry.Divisor != 0) ScaleValue(value, entry.Divisor);
}

void AddUnmatchedProperty(qint32& section, QString& name, QString& value) {
    DebugLog(QStringLiteral("No Match:") + QString::number(section) + QLatin1Char('-') + name);
    PropertyFormatEntry entry;
    entry.Name = name.toUpper();
    entry.Text = DerivedName(name);
    entry.AddedAtRunTime = true;
    // Every unknown property reads 0 and 1 as a flag, whatever value of it
    // was met first, so the same content reads the same in any order.
    entry.Values.push_back(QStringLiteral("0"));
    entry.Texts.push_back(QString());
    entry.Values.push_back(QStringLiteral("1"));
    entry.Texts.push_back(QStringLiteral("Yes"));
    if (value == QLatin1String("0"))
        value.clear();
    else if (value == QLatin1String("1"))
        value = QStringLiteral("Yes");
    name = entry.Text;
    // A full section takes no more rows; the property still reads as above.
    AddPropertyFormat(int(section), entry);
}

QString GetMonthName(const QString& text) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const double n = LeadingNumber(text);
    if (n >= 1 && n <= 12 && n == std::floor(n)) return QString::fromLatin1(months[int(n) - 1]);
    return QStringLiteral("Jan");
}

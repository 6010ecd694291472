// Preferences sub-elements that do not map one attribute to one column: the
// lines of a multi-line registry value and the schedule of a task trigger.
#include "readers/Preferences.h"

#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "readers/PreferenceTranslate.h"

#include <QStringList>

namespace {
const QChar ColumnEnd(0xFF);
const QString LineSeparator = QStringLiteral("{cr}");

// Reads a child element nobody here knows with the catch-all section, so
// its attributes still become columns of the item.
void ReadOtherElement(XMLWalker& walker) {
    qint32 section = 45;
    QString names, values, path;
    short filterCount = 0;
    ProcessSubNode(walker, section, names, values, filterCount, path);
}

// "DAILY" -> "Daily".
QString Capitalised(const QString& text) {
    const QString lower = text.toLower();
    return lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
}

qint64 WholeNumber(const QString& text) {
    const double n = LeadingNumber(text);
    if (n >= 9.0e18) return qint64(9000000000000000000LL);
    if (n <= -9.0e18) return -qint64(9000000000000000000LL);
    return qint64(n);
}

QString BitList(qint64 mask, const char* const names[], int count) {
    QString list;
    for (int bit = 0; bit < count; ++bit)
        if (mask & (qint64(1) << bit)) list += QString::fromLatin1(names[bit]) + QStringLiteral("/");
    list.chop(list.isEmpty() ? 0 : 1);
    return list;
}
}  // namespace

void ProcessValuesNode(XMLWalker& walker) {
    if (XMLAttributes.size() > 1) DebugLog(QStringLiteral("Unexpectedly found Atributes in ProcessValuesNode:"));
    QStringList lines;
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code == XMLElementNode) {
            if (XMLNodeName.compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0)
                lines << ProcessValueNode(walker);
            else
                ReadOtherElement(walker);
            continue;
        }
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessValuesNode"), XMLNodeName)) break;
    }
    const QString joined = lines.join(LineSeparator);

    const QStringList names = SplitColumnList(ItemColumnNames);
    QStringList values = SplitColumnList(ItemColumnValues);
    bool found = false;
    for (qsizetype k = 0; k < names.size() && k < values.size(); ++k) {
        if (names[k].toUpper() == QLatin1String("VALUE DATA")) {
            values[k] = joined;
            found = true;
        }
    }
    if (!found) {
        DebugLog(QStringLiteral("Didn't find 'Value data' in ProcessValueNodes"));
        return;
    }
    QString rebuilt;
    for (const QString& v : values) rebuilt += v + ColumnEnd;
    ItemColumnValues = rebuilt;
}

QString ProcessValueNode(XMLWalker& walker) {
    if (XMLAttributes.size() > 1) DebugLog(QStringLiteral("Unexpectedly found Atributes in ProcessValueNode:"));
    QStringList texts;
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code == XMLTextNode) {
            texts << XMLNodeText;
            continue;
        }
        if (code == XMLElementNode) {
            ReadOtherElement(walker);
            continue;
        }
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessValueNode"), XMLNodeName)) break;
    }
    return texts.join(LineSeparator);
}

void ProcessTrigger(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath) {
    QString startHour = QStringLiteral("0"), startMinutes = QStringLiteral("00");
    QString beginYear = QStringLiteral("2008"), beginMonth = QStringLiteral("1"), beginDay = QStringLiteral("1");
    QString endYear = QStringLiteral("2008"), endMonth = QStringLiteral("1"), endDay = QStringLiteral("1");
    bool hasEndDate = false, repeatTask = false;
    QString days, months, week, interval, type, repeatUnit, minutesInterval;
    qint64 minutesDuration = 0;
    QString otherNames, otherValues;

    const int count = int(XMLAttributes.size());
    for (int i = 1; i < count; ++i) {
        const QString upper = UpperText(XMLAttributes[size_t(i)].Name);
        const QString value = XMLAttributes[size_t(i)].Value;
        if (upper == QLatin1String("STARTHOUR"))
            startHour = value;
        else if (upper == QLatin1String("STARTMINUTES"))
            startMinutes = (QStringLiteral("00") + value.trimmed()).right(2);
        else if (upper == QLatin1String("BEGINYEAR"))
            beginYear = value;
        else if (upper == QLatin1String("BEGINMONTH"))
            beginMonth = value;
        else if (upper == QLatin1String("BEGINDAY"))
            beginDay = value;
        else if (upper == QLatin1String("HASENDDATE"))
            hasEndDate = value == QLatin1String("1");
        else if (upper == QLatin1String("ENDYEAR"))
            endYear = value;
        else if (upper == QLatin1String("ENDMONTH"))
            endMonth = value;
        else if (upper == QLatin1String("ENDDAY"))
            endDay = value;
        else if (upper == QLatin1String("DAYS"))
            days = value;
        else if (upper == QLatin1String("MONTHS"))
            months = value;
        else if (upper == QLatin1String("WEEK"))
            week = value;
        else if (upper == QLatin1String("INTERVAL"))
            interval = value;
        else if (upper == QLatin1String("TYPE"))
            type = Capitalised(value);
        else if (upper == QLatin1String("REPEATTASK"))
            repeatTask = value == QLatin1String("1");
        else if (upper == QLatin1String("REPEATUNIT"))
            repeatUnit = Capitalised(value);
        else if (upper == QLatin1String("MINUTESINTERVAL"))
            minutesInterval = value;
        else if (upper == QLatin1String("MINUTESDURATION"))
            minutesDuration = WholeNumber(value);
        else if (TakeAttributeAsColumn(section, i)) {
            otherNames += XMLAttributes[size_t(i)].Name + ColumnEnd;
            otherValues += XMLAttributes[size_t(i)].Value + ColumnEnd;
        }
    }

    ReadChildElements(walker, QStringLiteral("ProcessTrigger"), QStringLiteral("Trigger"), inheritedColumnNames,
                      inheritedColumnValues, collectionFilterCount, collectionPath);

    static const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString schedule;
    bool hasStartDate = false;
    const QString upperType = UpperText(type);
    if (upperType == QLatin1String("DAILY") || upperType == QLatin1String("WEEKLY") ||
        upperType == QLatin1String("MONTHLY")) {
        if (upperType == QLatin1String("DAILY")) {
            schedule = interval == QLatin1String("1") ? QStringLiteral("Daily ")
                                                      : QStringLiteral("Every ") + interval + QStringLiteral(" Days");
        } else if (upperType == QLatin1String("WEEKLY")) {
            schedule = interval == QLatin1String("1") ? QStringLiteral("Every week")
                                                      : QStringLiteral("Every ") + interval + QStringLiteral(" weeks");
            const qint64 mask = WholeNumber(days);
            if (mask == 127) {
                schedule += QStringLiteral(", Every day");
            } else {
                const QString list = BitList(mask, DayNames, 7);
                if (!list.isEmpty()) schedule += QStringLiteral(" on ") + list;
            }
        } else {
            const qint64 mask = WholeNumber(months);
            schedule = mask == 4095 ? QStringLiteral("Every Month") : BitList(mask, MonthNames, 12);
            if (!week.isEmpty())
                schedule += QStringLiteral(" on the ") + Capitalised(week) + QStringLiteral(" ") + Capitalised(days) +
                            QStringLiteral(" of the month");
            else
                schedule += QStringLiteral(" on day ") + days + QStringLiteral(" of the month");
        }
        schedule += QStringLiteral(" at ") + startHour + QStringLiteral(":") + startMinutes + QStringLiteral("(UTC)");
        hasStartDate = true;
    } else {
        if (upperType == QLatin1String("IDLE"))
            schedule = QStringLiteral("When idle");
        else if (upperType == QLatin1String("STARTUP"))
            schedule = QStringLiteral("At System Startup");
        else if (upperType == QLatin1String("LOGON"))
            schedule = QStringLiteral("At User Logon");
        else
            schedule = type;
        hasEndDate = false;
    }

    const QString prefix = NumberedColumnPrefix(QStringLiteral("Trigger"), QString::number(SubElementIndex));
    if (hasStartDate)
        AddItemColumn(prefix + QStringLiteral("Start date"),
                      beginDay + QStringLiteral(" ") + GetMonthName(beginMonth) + QStringLiteral(" ") + beginYear);
    if (hasEndDate)
        AddItemColumn(prefix + QStringLiteral("End date"),
                      endDay + QStringLiteral(" ") + GetMonthName(endMonth) + QStringLiteral(" ") + endYear);
    AddItemColumn(prefix + QStringLiteral("Trigger task"), schedule);
    if (repeatTask)
        AddItemColumn(prefix + QStringLiteral("Repeat Task"),
                      QStringLiteral("Every ") + minutesInterval + QStringLiteral(" ") + repeatUnit +
                          QStringLiteral(" for ") + QString::number(minutesDuration) + QStringLiteral(" Minutes"));
    ItemColumnNames += otherNames;
    ItemColumnValues += otherValues;
}

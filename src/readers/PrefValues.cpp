// Preferences sub-elements that do not map one attribute to one column: the
// lines of a multi-line registry value and the schedule of a task trigger.
#include "readers/Preferences.h"

#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "readers/PreferenceTranslate.h"

#include <QStringList>

#include <iterator>
#include <utility>
#include <vector>

namespace {
// Terminates each column entry in the packed name and value strings. It follows the last entry
// too, so any code that appends to or rebuilds those strings must end every entry with it.
const QChar ColumnEndPrefValues(0xFF);
// Visible marker for a line break, so a multi-line value still fits in a single column: the lines
// "a" and "b" become "a{cr}b".
const QString LineSeparator = QStringLiteral("{cr}");

// Reads a child element nobody here knows with the catch-all section, so
// its attributes still become columns of the item.
void ReadOtherElement(XMLWalker& walker) {
    // The strings and the count are scratch arguments for ProcessSubNode. Whatever it leaves in
    // them is dropped when this function returns.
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

// Clamps before the cast, because converting a double outside the qint64 range is undefined
// behaviour. The limit of 9.0e18 lies just below the qint64 maximum of about 9.22e18. Fractions
// are cut towards zero.
qint64 WholeNumber(const QString& text) {
    const double n = LeadingNumber(text);
    if (n >= 9.0e18) return qint64(9000000000000000000LL);
    if (n <= -9.0e18) return -qint64(9000000000000000000LL);
    return qint64(n);
}

// Turns a bit mask into names, with bit 0 standing for names[0]. With the day names, 62 =
// 2+4+8+16+32 gives "Mon/Tue/Wed/Thu/Fri". Bits at or above count are ignored, so count must match
// the length of the array.
QString BitList(qint64 mask, const char* const names[], int count) {
    QString list;
    for (int bit = 0; bit < count; ++bit)
        if (mask & (qint64(1) << bit)) list += QString::fromLatin1(names[bit]) + QStringLiteral("/");
    // Removes the slash left after the last name; an empty mask has none to remove.
    list.chop(list.isEmpty() ? 0 : 1);
    return list;
}
}  // namespace

// Collects one string per VALUE child and writes them, joined, over the "Value data" entry of the
// current item. That column must already be in ItemColumnNames when this runs, because the
// function replaces a value and never adds a column.
void ProcessValuesNode(XMLWalker& walker) {
    // Entry 0 of the list is not counted as an attribute, hence the test against 1. Extra
    // attributes are only logged and reading goes on.
    if (XMLAttributes.size() > 1) DebugLog(QStringLiteral("Unexpectedly found Atributes in ProcessValuesNode:"));
    QStringList lines;
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code == XMLElementNode) {
            // ProcessValueNode reads up to the end of its own element, so the next step here is
            // again a child of the values node. An empty VALUE still adds an empty string and so
            // keeps its place as a blank line.
            if (XMLNodeName.compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0)
                lines << ProcessValueNode(walker);
            else
                ReadOtherElement(walker);
            continue;
        }
        // A true result from the trace call ends the loop; the lines gathered so far are still
        // stored below.
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessValuesNode"), XMLNodeName)) break;
    }
    const QString joined = lines.join(LineSeparator);

    // Names and values are parallel lists matched by position. The loop stops at the shorter one,
    // so a name without a value cannot cause an access past the end.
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
        // Leaves ItemColumnValues exactly as it was; the collected lines are not stored anywhere.
        return;
    }
    QString rebuilt;
    // The terminator goes after every value, including the last, so later appends to
    // ItemColumnValues start a new entry.
    for (const QString& v : values) rebuilt += v + ColumnEndPrefValues;
    ItemColumnValues = rebuilt;
}

// Returns the text of one VALUE element. Several text nodes inside it are joined with the line
// marker, and no text at all gives an empty string. Child elements are read for their own columns
// and add nothing to the result.
QString ProcessValueNode(XMLWalker& walker) {
    if (XMLAttributes.size() > 1) DebugLog(QStringLiteral("Unexpectedly found Atributes in ProcessValueNode:"));
    QStringList texts;
    for (;;) {
        const short code = NextPreferenceStep(walker);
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

// Works in three steps: sort the attributes into local variables, read the child elements, then
// build a readable schedule and add the columns. The sentence can only be built after the
// attribute loop because the meaning of days, interval and week depends on the type, and
// attributes may come in any order.
void ProcessTrigger(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath) {
    // These defaults appear in the output when the attribute is absent: a start at 0:00 and dates
    // of day 1, month 1, 2008.
    QString startHour = QStringLiteral("0"), startMinutes = QStringLiteral("00");
    QString beginYear = QStringLiteral("2008"), beginMonth = QStringLiteral("1"), beginDay = QStringLiteral("1");
    QString endYear = QStringLiteral("2008"), endMonth = QStringLiteral("1"), endDay = QStringLiteral("1");
    bool hasEndDate = false, repeatTask = false;
    QString days, months, week, interval, type, repeatUnit, minutesInterval;
    qint64 minutesDuration = 0;
    QString otherNames, otherValues;

    const int count = int(XMLAttributes.size());
    // Starts at 1 because entry 0 is not handled as an attribute.
    for (int i = 1; i < count; ++i) {
        const QString upper = UpperText(XMLAttributes[size_t(i)].Name);
        const QString value = XMLAttributes[size_t(i)].Value;
        if (StoreNamedText(upper, value,
                           {{"STARTHOUR", &startHour},
                            {"BEGINYEAR", &beginYear},
                            {"BEGINMONTH", &beginMonth},
                            {"BEGINDAY", &beginDay},
                            {"ENDYEAR", &endYear},
                            {"ENDMONTH", &endMonth},
                            {"ENDDAY", &endDay},
                            {"DAYS", &days},
                            {"MONTHS", &months},
                            {"WEEK", &week},
                            {"INTERVAL", &interval},
                            {"MINUTESINTERVAL", &minutesInterval}}))
            continue;
        // Pads to two digits by keeping the last two characters: "5" becomes "005" and then "05",
        // while "30" becomes "0030" and then "30".
        if (upper == QLatin1String("STARTMINUTES"))
            startMinutes = (QStringLiteral("00") + value.trimmed()).right(2);
        else if (upper == QLatin1String("HASENDDATE"))
            hasEndDate = value == QLatin1String("1");
        else if (upper == QLatin1String("TYPE"))
            type = Capitalised(value);
        else if (upper == QLatin1String("REPEATTASK"))
            repeatTask = value == QLatin1String("1");
        else if (upper == QLatin1String("REPEATUNIT"))
            repeatUnit = Capitalised(value);
        else if (upper == QLatin1String("MINUTESDURATION"))
            minutesDuration = WholeNumber(value);
        else if (TakeAttributeAsColumn(section, i)) {
            // Attributes without a schedule meaning are held back here and appended at the very
            // end, so they come after the trigger's own columns. Name and value must be added as a
            // pair to keep the two strings aligned.
            otherNames += XMLAttributes[size_t(i)].Name + ColumnEndPrefValues;
            otherValues += XMLAttributes[size_t(i)].Value + ColumnEndPrefValues;
        }
    }

    ReadChildElements(walker, QStringLiteral("ProcessTrigger"), QStringLiteral("Trigger"), inheritedColumnNames,
                      inheritedColumnValues, collectionFilterCount, collectionPath);

    // The order is the bit order that BitList reads: Sun is bit 0 (value 1) and Sat is bit 6
    // (value 64). Reordering either array changes the decoded schedule.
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
            // 127 is all seven day bits set, and 4095 in the monthly branch is all twelve month
            // bits, so a full mask reads as a phrase and not as a long list.
            if (mask == 127) {
                schedule += QStringLiteral(", Every day");
            } else {
                const QString list = BitList(mask, DayNames, 7);
                if (!list.isEmpty()) schedule += QStringLiteral(" on ") + list;
            }
        } else {
            const qint64 mask = WholeNumber(months);
            schedule = mask == 4095 ? QStringLiteral("Every Month") : BitList(mask, MonthNames, 12);
            // A week value selects the "on the ... of the month" wording; without one, the text is
            // a day of the month. In both forms days is printed as text and, unlike in the weekly
            // branch, is not decoded as a mask.
            if (!week.isEmpty())
                schedule += QStringLiteral(" on the ") + Capitalised(week) + QStringLiteral(" ") + Capitalised(days) +
                            QStringLiteral(" of the month");
            else
                schedule += QStringLiteral(" on day ") + days + QStringLiteral(" of the month");
        }
        // Shared by the three calendar types. Interval "3", hour "2" and minutes "5" on a daily
        // trigger give "Every 3 Days at 2:05(UTC)".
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
        // Triggers tied to an event or of an unknown type show no dates: hasStartDate stays false,
        // and an end date flag read from the attributes is cancelled here.
        hasEndDate = false;
    }

    // SubElementIndex is only read here, so it must already hold this trigger's number.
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

namespace {
// "PT1H30M" gives "1 hour 30 minutes", "P3D" "3 days"; empty when the text
// is not an ISO 8601 duration.
QString ReadableDuration(const QString& text) {
    // The shortest accepted form has three characters, such as "P3D".
    if (text.size() < 3 || text[0] != QLatin1Char('P')) return {};
    static const struct {
        char unit;
        bool time;
        const char* name;
    } units[] = {{'Y', false, "year"}, {'M', false, "month"}, {'W', false, "week"}, {'D', false, "day"},
                 {'H', true, "hour"},  {'M', true, "minute"}, {'S', true, "second"}};
    QStringList parts;
    // M occurs twice in the table, and this flag tells the two apart: before the T it means
    // months, after it minutes.
    bool inTime = false;
    // Index of the first unit still allowed. It only moves forward, which enforces the descending
    // order of units: "PT5M1H" finds no H after the M and yields an empty result, as does a
    // repeated unit.
    size_t next = 0;
    QString number;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('T') && !inTime && number.isEmpty()) {
            // Accepted once, and only when no digits are pending. Any other T falls through to the
            // unit search, matches nothing and rejects the text.
            inTime = true;
            while (next < std::size(units) && !units[next].time) ++next;
            continue;
        }
        if (c.isDigit()) {
            number += c;
            continue;
        }
        if (number.isEmpty()) return {};
        while (next < std::size(units) && (units[next].time != inTime || QLatin1Char(units[next].unit) != c)) ++next;
        // Also reached by characters that are not units, so the "." in "PT1.5S" makes the whole
        // text count as unreadable.
        if (next == std::size(units)) return {};
        // Digits are kept as written, and only an exact "1" takes the singular.
        parts << number + QLatin1Char(' ') + QString::fromLatin1(units[next].name) +
                     (number == QLatin1String("1") ? QString() : QStringLiteral("s"));
        number.clear();
        ++next;
    }
    // Digits left without a unit, as in "P10", reject the whole text.
    if (!number.isEmpty() || parts.isEmpty()) return {};
    return parts.join(QLatin1Char(' '));
}

// "2026-01-01T02:00:00" gives "1 Jan 2026 at 02:00:00"; other text stays.
QString ReadableBoundary(const QString& text) {
    // Without a T the whole text is taken as the date, and no time is added.
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    const QStringList date = text.left(t < 0 ? text.size() : t).split(QLatin1Char('-'));
    if (date.size() != 3 || date[0].size() != 4) return text;
    // Passing the day through a number drops its leading zero, so "01" shows as "1". Whatever
    // follows the T is copied unchanged, including any time zone suffix.
    QString shown = QString::number(qint64(LeadingNumber(date[2]))) + QLatin1Char(' ') + GetMonthName(date[1]) +
                    QLatin1Char(' ') + date[0];
    if (t >= 0) shown += QStringLiteral(" at ") + text.mid(t + 1);
    return shown;
}

// A task-definition value through the property table, an ISO duration
// then made readable; added to the item when it has a value.
void AddDefinitionColumn(qint32 section, QString name, QString value) {
    // Name and value are parameters taken by copy, so rewriting them here leaves the caller's
    // strings alone. The duration test then looks at the resulting value and not at the property
    // name, so any value in duration form is spelled out.
    TranslatePreferenceProperty(section, name, value);
    const QString duration = ReadableDuration(value);
    AddItemColumn(name, duration.isEmpty() ? value : duration);
}

// The first three letters of each name: "Monday/Friday" as "Mon/Fri".
QString ShortNames(const QStringList& names) {
    QStringList shortened;
    for (const QString& n : names) shortened << n.left(3);
    return shortened.join(QLatin1Char('/'));
}

// One trigger of a task definition while it is read.
struct DefinitionTrigger {
    QString kind;  // the element name, such as CalendarTrigger
    // Raw text as read; an empty string means the element was absent or empty, and
    // AddTriggerColumns then leaves out that part or uses a default wording.
    QString start, end, daysInterval, weeksInterval, repeatEvery, repeatFor;
    QString schedule;  // ScheduleByDay, ScheduleByWeek...
    // days and months hold element names, because an element such as Monday carries its meaning in
    // its name; monthDays and weeks hold element text.
    QStringList days, months, monthDays, weeks;
    std::vector<std::pair<QString, QString>> others;  // as spelled, in document order
};

// Called once a trigger element has closed and its values are all gathered. Builds the same "Start
// date", "End date", "Trigger task" and "Repeat Task" columns as ProcessTrigger, but from element
// names and ISO texts in place of attributes and masks.
void AddTriggerColumns(const DefinitionTrigger& trigger, int number) {
    // SubElementIndex is a short, so the number is capped at its maximum before the cast to keep
    // it from wrapping to a negative value.
    SubElementIndex = short(qMin(number, 32767));
    const QString prefix = NumberedColumnPrefix(QStringLiteral("Trigger"), QString::number(SubElementIndex));
    qint32 section = 37;
    // The name is needed only as an argument to the translation call; just the resulting kindText
    // is used below.
    QString kindName = QStringLiteral("TriggerType"), kindText = trigger.kind;
    TranslatePreferenceProperty(section, kindName, kindText);

    QString when;
    const QString schedule = UpperText(trigger.schedule);
    // Twelve entries count as every month; January and March alone give "Jan/Mar".
    const QString months = trigger.months.size() == 12 ? QStringLiteral("every month") : ShortNames(trigger.months);
    // A missing interval is treated like "1", here and in the weekly case.
    if (schedule == QLatin1String("SCHEDULEBYDAY")) {
        when = trigger.daysInterval == QLatin1String("1") || trigger.daysInterval.isEmpty()
                   ? QStringLiteral("daily")
                   : QStringLiteral("every ") + trigger.daysInterval + QStringLiteral(" days");
    } else if (schedule == QLatin1String("SCHEDULEBYWEEK")) {
        when = trigger.weeksInterval == QLatin1String("1") || trigger.weeksInterval.isEmpty()
                   ? QStringLiteral("every week")
                   : QStringLiteral("every ") + trigger.weeksInterval + QStringLiteral(" weeks");
        if (!trigger.days.isEmpty()) when += QStringLiteral(" on ") + ShortNames(trigger.days);
    } else if (schedule == QLatin1String("SCHEDULEBYMONTH")) {
        // Months January and March with days 1 and 15 read "Jan/Mar on day 1/15".
        when = months + QStringLiteral(" on day ") + trigger.monthDays.join(QLatin1Char('/'));
    } else if (schedule == QLatin1String("SCHEDULEBYMONTHDAYOFWEEK")) {
        when = months + QStringLiteral(" on the ") + trigger.weeks.join(QLatin1Char('/')) + QLatin1Char(' ') +
               ShortNames(trigger.days);
    }

    if (!trigger.start.isEmpty()) AddItemColumn(prefix + QStringLiteral("Start date"), ReadableBoundary(trigger.start));
    if (!trigger.end.isEmpty()) AddItemColumn(prefix + QStringLiteral("End date"), ReadableBoundary(trigger.end));
    // Triggers without one of the four known schedules leave when empty and show only their kind.
    AddItemColumn(prefix + QStringLiteral("Trigger task"),
                  when.isEmpty() ? kindText : kindText + QStringLiteral(", ") + when);
    // "PT15M" with a duration of "P1D" gives "Every 15 minutes for 1 day". Without a duration the
    // text says "indefinitely", and a text that ReadableDuration cannot read is shown as it
    // stands.
    if (!trigger.repeatEvery.isEmpty()) {
        const QString every = ReadableDuration(trigger.repeatEvery);
        const QString lasting = ReadableDuration(trigger.repeatFor);
        AddItemColumn(prefix + QStringLiteral("Repeat Task"),
                      QStringLiteral("Every ") + (every.isEmpty() ? trigger.repeatEvery : every) +
                          (trigger.repeatFor.isEmpty()
                               ? QStringLiteral(" indefinitely")
                               : QStringLiteral(" for ") + (lasting.isEmpty() ? trigger.repeatFor : lasting)));
    }
    // These follow the trigger's main columns, while SubElementIndex still holds this trigger's
    // number.
    for (const auto& [name, value] : trigger.others) AddDefinitionColumn(37, name, value);
}

// Routes one element of a trigger (path below the trigger element).
void TakeTriggerValue(DefinitionTrigger& trigger, const QStringList& upper, const QStringList& spelled,
                      const QString& value) {
    // Both lists describe the same path: the upper-cased one is for matching, the other supplies
    // names to show. The path must have at least one element, or back() would be invalid; the
    // caller ensures this by passing only paths deeper than the trigger itself.
    const QString key = upper.join(QLatin1Char('/'));
    const QString& last = upper.back();
    if (key == QLatin1String("STARTBOUNDARY"))
        trigger.start = value;
    else if (key == QLatin1String("ENDBOUNDARY"))
        trigger.end = value;
    else if (key == QLatin1String("REPETITION/INTERVAL"))
        trigger.repeatEvery = value;
    else if (key == QLatin1String("REPETITION/DURATION"))
        trigger.repeatFor = value;
    else if (upper.size() >= 2 && upper[0].startsWith(QLatin1String("SCHEDULEBY"))) {
        // Each value below a schedule element records that element's name again, which later
        // selects the wording.
        trigger.schedule = spelled[0];
        // The parent decides whether name or text counts: DaysOfWeek/Monday stores "Monday", while
        // DaysOfMonth/Day stores the text, such as "15".
        const QString& parent = upper[upper.size() - 2];
        if (last == QLatin1String("DAYSINTERVAL"))
            trigger.daysInterval = value;
        else if (last == QLatin1String("WEEKSINTERVAL"))
            trigger.weeksInterval = value;
        else if (parent == QLatin1String("DAYSOFWEEK"))
            trigger.days << spelled.back();
        else if (parent == QLatin1String("MONTHS"))
            trigger.months << spelled.back();
        else if (parent == QLatin1String("DAYSOFMONTH"))
            trigger.monthDays << value;
        else if (parent == QLatin1String("WEEKS"))
            trigger.weeks << value;
        else
            trigger.others.emplace_back(spelled.join(QString()), value);
    } else {
        // The remaining path is run together as the property name, so Repetition/StopAtDurationEnd
        // becomes "RepetitionStopAtDurationEnd".
        trigger.others.emplace_back(spelled.join(QString()), value);
    }
}
}  // namespace

// Reads the whole tree below Task in one loop, using its own stacks instead of recursion. Opening
// an element pushes a level, text collects on the top level, and closing an element decides from
// its path where the value goes. Trigger values are gathered until the trigger closes; other
// values become columns at once.
void ProcessTaskDefinition(XMLWalker& walker) {
    // The open elements below Task, upper-cased and as written, and per
    // element its text and whether it has child elements.
    QStringList upper, spelled;
    std::vector<QString> texts;
    // All four lists must have the same length at all times, one entry per open element, since the
    // code reads their last entries together.
    std::vector<bool> parents;
    int actions = 0, triggers = 0;
    DefinitionTrigger trigger;

    for (;;) {
        const short code = NextPreferenceStep(walker);
        // If the document ends early, a trigger still open is not turned into columns.
        if (code == XMLEndOfDocument) return;
        if (code == XMLElementNode) {
            // The parent is marked before the new level is pushed; afterwards back() would be the
            // new element itself.
            if (!parents.empty()) parents.back() = true;
            upper << UpperText(XMLNodeName);
            spelled << XMLNodeName;
            texts.emplace_back();
            parents.push_back(false);
            // A size of 2 right after the push means a direct child of Triggers. Replacing the
            // whole struct keeps days, dates and other values of the previous trigger out of this
            // one.
            if (upper.size() == 2 && upper[0] == QLatin1String("TRIGGERS")) {
                ++triggers;
                trigger = DefinitionTrigger();
                trigger.kind = XMLNodeName;
            } else if (upper.size() == 2 && upper[0] == QLatin1String("ACTIONS")) {
                // The counter advances when the action opens, so its type and all values inside it
                // share one number.
                SubElementIndex = short(qMin(++actions, 32767));
                AddDefinitionColumn(35, QStringLiteral("ActionType"), XMLNodeName);
            }
            continue;
        }
        if (code == XMLTextNode) {
            // Appends, because the text of one element may arrive in several pieces. Text directly
            // below Task has no open level and is ignored.
            if (!texts.empty()) texts.back() += XMLNodeText;
            continue;
        }
        if (code != XMLEndOfChildren) {
            // The result is not used, so unlike in the value readers an unexpected node does not
            // end the loop.
            TraceUnexpectedNode(code, QStringLiteral("ProcessTaskDefinition"), XMLNodeName);
            continue;
        }
        if (upper.isEmpty()) return;  // the end of Task itself

        const QString value = texts.back().trimmed();
        // Only elements without children supply a value; text lying between the children of a
        // container is dropped.
        const bool leaf = !parents.back();
        // A reference into upper, so it may be used only until the removal at the end of the loop.
        const QString& group = upper[0];
        // Tested before the leaf cases because a trigger element may have no children at all and
        // must still get its columns.
        if (group == QLatin1String("TRIGGERS") && upper.size() == 2) {
            AddTriggerColumns(trigger, triggers);
        } else if (leaf && group == QLatin1String("TRIGGERS") && upper.size() > 2) {
            // Drops the first two levels, Triggers and the trigger element, so the path starts
            // below the trigger.
            TakeTriggerValue(trigger, upper.mid(2), spelled.mid(2), value);
        } else if (leaf && group == QLatin1String("ACTIONS") && upper.size() > 2) {
            // Set again for each value because AddTriggerColumns uses the same variable for
            // trigger numbers.
            SubElementIndex = short(qMin(actions, 32767));
            AddDefinitionColumn(35, spelled.mid(2).join(QString()), value);
        } else if (leaf && group != QLatin1String("TRIGGERS") && group != QLatin1String("ACTIONS")) {
            // Below RegistrationInfo, Principals/Principal and Settings the
            // rest of the path names the property: IdleSettings/Duration
            // is IdleSettingsDuration.
            QStringList name = upper.size() == 1 ? spelled : spelled.mid(1);
            // The Principal level adds nothing to the name, so Principals/Principal/UserId is
            // looked up as "UserId".
            if (group == QLatin1String("PRINCIPALS") && !name.isEmpty() &&
                name[0].compare(QLatin1String("Principal"), Qt::CaseInsensitive) == 0)
                name.removeFirst();
            AddDefinitionColumn(TaskDefinitionSection, name.join(QString()), value);
        }
        // Closes the level on all four stacks, whether or not its value was used.
        upper.removeLast();
        spelled.removeLast();
        texts.pop_back();
        parents.pop_back();
    }
}

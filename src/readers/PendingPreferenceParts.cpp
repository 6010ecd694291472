// Temporary definitions of the property table, the attribute translation and
// the targeting descriptions, so the Preferences reader links and runs in
// its tests until their own sources arrive.
#include "foundation/A_MyXML_2.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "readers/PreferenceTranslate.h"
#include "readers/Preferences.h"
#include "readers/PropertyFormat.h"
#include "readers/Targeting.h"

#include <cmath>

// placeholder until preftable lands
bool AddPropertyFormat(int section, const PropertyFormatEntry& entry) {
    // An unknown section or one that already holds PropertySectionRows rows is refused with false,
    // and the table stays as it was.
    if (section < 0 || section >= PropertySectionCount) return false;
    qint32& count = PropertyFormatCounts[size_t(section)];
    if (count >= PropertySectionRows) return false;
    auto& rows = PropertyFormats[size_t(section)];
    // Rows count from 1, because FindPropertyFormat returns 0 for "not found". The first row of a
    // section raises the count to 1, grows the vector to two elements and lands at index 1;
    // element 0 stays blank.
    ++count;
    if (rows.size() < size_t(count) + 1) rows.resize(size_t(count) + 1);
    rows[size_t(count)] = entry;
    return true;
}

// placeholder until preftable lands
qint32 FindPropertyFormat(int section, const QString& upperName) {
    if (section < 0 || section >= PropertySectionCount) return 0;
    const auto& rows = PropertyFormats[size_t(section)];
    // The loop is bounded by the count and by the vector's real size, so a count ahead of the rows
    // cannot index past them. The compare is exact: callers must pass the name in upper case, as
    // AddUnmatchedProperty stores it. With duplicates the earliest row wins.
    for (qint32 r = 1; r <= PropertyFormatCounts[size_t(section)] && r < qint32(rows.size()); ++r)
        if (rows[size_t(r)].Name == upperName) return r;
    return 0;
}

// placeholder until preftable lands
void AddUnmatchedProperty(qint32& section, QString& name, QString& value) {
    DebugLog(QStringLiteral("No Match:") + QString::number(section) + QStringLiteral("-") + name);
    PropertyFormatEntry row;
    // The lookup name is taken before name is overwritten with the display text further down; the
    // other way round, the row would not be found again.
    row.Name = name.toUpper();
    QString text;
    // The display text comes from the capitals in the name: "userContext" becomes "User context".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i == 0) text += c.toUpper();
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) text += QLatin1Char(' ') + c.toLower();
        else text += c;
    }
    row.Text = text;
    // A first value of 0 or 1 marks the property as a yes/no one. The row then carries the same
    // mapping that is applied to this value here, 1 to "Yes" and 0 to empty text, so later values
    // found through the row read alike. Element 0 of both lists is a blank, since their search
    // starts at 1.
    if (value == QLatin1String("0") || value == QLatin1String("1")) {
        row.Values = {QString(), QStringLiteral("0"), QStringLiteral("1")};
        row.Texts = {QString(), QString(), QStringLiteral("Yes")};
        value = value == QLatin1String("1") ? QStringLiteral("Yes") : QString();
    }
    name = text;
    AddPropertyFormat(int(section), row);
}

// placeholder until preftable lands
void TranslatePreferenceAttribute(qint32& section, short& attributeIndex) {
    // A reference, so the new name and value replace the attribute in the shared XMLAttributes
    // list. The index is not checked here; the caller must pass one that exists.
    XMLAttribute& a = XMLAttributes[size_t(attributeIndex)];
    const qint32 r = FindPropertyFormat(int(section), a.Name.toUpper());
    if (r == 0) {
        AddUnmatchedProperty(section, a.Name, a.Value);
        return;
    }
    const PropertyFormatEntry& row = PropertyFormats[size_t(section)][size_t(r)];
    // A negative Visibility blanks the value but leaves the attribute in the list under its raw
    // name, so the indexes of the others do not shift.
    if (row.Visibility < 0) {
        a.Value.clear();
        return;
    }
    // Sections that can repeat within one item put the current SubElementIndex into the column
    // name, which keeps the columns of one sub-element apart from those of the next.
    const QString n = QString::number(SubElementIndex);
    switch (section) {
        case 34: a.Name = QStringLiteral("Actions-") + row.Text; break;
        case 35: a.Name = NumberedColumnPrefix(QStringLiteral("Action"), n) + row.Text; break;
        case 36: a.Name = QStringLiteral("Triggers-") + row.Text; break;
        case 37: a.Name = NumberedColumnPrefix(QStringLiteral("Trigger"), n) + row.Text; break;
        case 38: a.Name = NumberedColumnPrefix(QStringLiteral("Reg"), n) + row.Text; break;
        case 40: a.Name = QStringLiteral("Members-") + row.Text; break;
        case 41: a.Name = NumberedColumnPrefix(QStringLiteral("Member"), n) + row.Text; break;
        case 42: a.Name = QStringLiteral("Attributes-") + row.Text; break;
        case 43: a.Name = NumberedColumnPrefix(QStringLiteral("Attribute"), n) + row.Text; break;
        default: a.Name = row.Text; break;
    }
    const QString upper = a.Value.toUpper();
    // Codes are compared without regard to case and the first match ends the search. A code with
    // no text at its index gives an empty value; a value that matches no code stays as it was
    // read.
    for (size_t k = 1; k < row.Values.size(); ++k) {
        if (row.Values[k].toUpper() == upper) {
            a.Value = k < row.Texts.size() ? row.Texts[k] : QString();
            break;
        }
    }
    // The division comes after the mapping, so it works on the mapped text. Floor rounds down: a
    // leading number of 150 with a Divisor of 60 gives 2.5 and is written as 2. A Divisor of 0
    // means no scaling.
    if (row.Divisor != 0) a.Value = QString::number(qint64(std::floor(LeadingNumber(a.Value) / row.Divisor)));
}

// placeholder until preftable lands
QString GetMonthName(const QString& text) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const double n = LeadingNumber(text);
    // Only whole numbers from 1 to 12 pick a name, so 12 gives "Dec", while 0, 13 and 2.5 fall
    // through to "Jan".
    if (n >= 1 && n <= 12 && n == std::floor(n)) return QString::fromLatin1(names[int(n) - 1]);
    return QStringLiteral("Jan");
}

namespace {
// placeholder until preftable lands: the templates of two filter kinds.
QString PendingTemplate(const QString& element) {
    // A placeholder has three marks: "&name&map&". The map lists code=text pairs split by ";", and
    // an empty map prints the attribute's value itself. Other element kinds get a text without
    // placeholders, so ProcessFilter appends their attributes as ";Name=value".
    const QString upper = element.toUpper();
    if (upper == QLatin1String("FILTERCOMPUTER"))
        return QStringLiteral("the &Type&& computer name &not&0=is;1=is not& &name&&");
    if (upper == QLatin1String("FILTERGROUP"))
        return QStringLiteral("the &Usercontext&0=computer;1=User&&sid&0=;1='s SID& is &not&0=;1=not& a member of "
                              "the &localgroup&0=;1=Local &Group '&name&&'&primarygroup&0=;1= (Primary Group)&");
    return element + QStringLiteral(":");
}

// Adds one line to the filter columns. Inherited lines go to the caller's strings and counter, the
// others to the global Filter columns. Names and values are matched by position, so a call with
// nameToo false needs its column name added elsewhere.
void PendingAppendLine(bool inherited, QString& columnNames, QString& columnValues, short& collectionFilterCount,
                       const QString& source, const QString& text, bool nameToo) {
    const QChar end(0xFF);
    if (inherited) {
        if (nameToo) columnNames += QStringLiteral("FilterCol") + QString::number(++collectionFilterCount) + end;
        columnValues += QStringLiteral("(Inherited from ") + source + QStringLiteral(")") + text + end;
    } else {
        if (nameToo) FilterColumnNames += QStringLiteral("Filter") + QString::number(++FilterColumnIndex) + end;
        FilterColumnValues += text + end;
    }
}
}  // namespace

// placeholder until preftable lands
void ProcessFilter(XMLWalker& walker, QString templateText, bool& inherited, QString& columnNames,
                   QString& columnValues, short& collectionFilterCount, QString& source) {
    const QChar d(0xFF);
    QString answer = templateText;
    // The marks become character 0xFF so that an "&" inside an attribute value, once inserted, is
    // not taken for a placeholder. With type NETBIOS, not 0 and name PC1, the computer template
    // ends as "the NETBIOS computer name is PC1".
    answer.replace(QLatin1Char('&'), d);
    QString boolText = QStringLiteral("AND ["), filterName, filterInfo;
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        const QString upper = XMLAttributes[i].Name.toUpper();
        const QString value = XMLAttributes[i].Value;
        if (upper == QLatin1String("BOOL")) boolText = value + QStringLiteral(" [");
        else if (upper == QLatin1String("HIDDEN")) {
            if (value == QLatin1String("1")) answer = QStringLiteral("(Hidden) ") + answer;
        } else if (upper == QLatin1String("FILTERNAME")) filterName = value + QStringLiteral(" - ");
        else if (upper == QLatin1String("FILTERINFO")) filterInfo = QStringLiteral(" - ") + value;
        else {
            const QString token = d + upper + d;
            const qsizetype at = answer.indexOf(token, 0, Qt::CaseInsensitive);
            // An attribute the template has no placeholder for is still shown, added at the end as
            // Name=value.
            if (at < 0) {
                answer = answer.isEmpty() ? XMLAttributes[i].Name + QStringLiteral("=") + value
                                          : answer + QStringLiteral(";") + XMLAttributes[i].Name + QStringLiteral("=") + value;
                continue;
            }
            const QString before = answer.left(at);
            const QString rest = answer.mid(at + token.size());
            const qsizetype mapEnd = rest.indexOf(d);
            const QString map = mapEnd < 0 ? rest : rest.left(mapEnd);
            const QString after = mapEnd < 0 ? QString() : rest.mid(mapEnd + 1);
            // The raw value is printed unless the map has an entry for it. Entries are tried in
            // order, so an ELSE entry hides those after it; its "@@" stands for the value. The
            // "else=" map made by AttributePlaceholder therefore prints nothing.
            QString printed = value;
            if (!map.isEmpty()) {
                for (const QString& entry : map.split(QLatin1Char(';'))) {
                    const qsizetype eq = entry.indexOf(QLatin1Char('='));
                    const QString code = (eq < 0 ? entry : entry.left(eq)).trimmed().toUpper();
                    const QString text = eq < 0 ? QString() : entry.mid(eq + 1);
                    if (code == value.trimmed().toUpper()) {
                        printed = text;
                        break;
                    }
                    if (code == QLatin1String("ELSE")) {
                        printed = QString(text).replace(QStringLiteral("@@"), value);
                        break;
                    }
                }
            }
            answer = before + printed + after;
        }
    }
    // Placeholders whose attribute was absent are still in the text. Each pass cuts one out, from
    // its first mark through its third, and the loop ends when fewer than three marks remain.
    for (;;) {
        const qsizetype first = answer.indexOf(d);
        if (first < 0) break;
        const qsizetype second = answer.indexOf(d, first + 1);
        const qsizetype third = second < 0 ? -1 : answer.indexOf(d, second + 1);
        if (third < 0) break;
        answer.remove(first, third - first + 1);
    }
    if (answer.endsWith(QLatin1String(", )"))) answer = answer.left(answer.size() - 3) + QStringLiteral(")");
    const QString line = inherited ? boolText + answer + QStringLiteral("]") + filterInfo
                                   : filterName + boolText + answer + QStringLiteral("]") + filterInfo;
    if (inherited)
        columnValues += filterName + QStringLiteral("(Inherited from ") + source + QStringLiteral(")") + line + QChar(0xFF);
    else
        FilterColumnValues += line + QChar(0xFF);
    // The walker is read on to the code that ends this filter, so that the loop in
    // ProcessFiltersNode resumes with what follows it.
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == 4 || code == 6) return;
    }
}

// placeholder until preftable lands
void ProcessFiltersNode(XMLWalker& walker, bool& inherited, QString& columnNames, QString& columnValues,
                        short& collectionFilterCount, QString& source) {
    // The attributes are turned into text before the walk, because XMLAttributes describes the
    // element just returned and the next GetNextXMLInfo call moves on.
    QString boolText, closing, groupAttributes;
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        const QString upper = XMLAttributes[i].Name.toUpper();
        if (upper == QLatin1String("BOOL")) boolText = XMLAttributes[i].Value + QStringLiteral(" [");
        else if (upper == QLatin1String("NOT"))
            closing = XMLAttributes[i].Value.trimmed() == QLatin1String("0") ? QStringLiteral("] IS TRUE")
                                                                          : QStringLiteral("] IS FALSE");
        else
            groupAttributes += (groupAttributes.isEmpty() ? QString() : QStringLiteral("?")) + XMLAttributes[i].Name +
                               QStringLiteral("=") + XMLAttributes[i].Value;
    }
    // A node with none of these attributes writes no lines of its own. One with bool OR and not 0
    // around two filters writes four: "OR [", the two filters, and "] IS TRUE".
    const bool group = !(boolText.isEmpty() && closing.isEmpty() && groupAttributes.isEmpty());
    if (group)
        PendingAppendLine(inherited, columnNames, columnValues, collectionFilterCount, source,
                          boolText + groupAttributes, true);
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == 4 || code == 6) break;
        if (code != 1) continue;
        if (XMLNodeName == QLatin1String("FilterCollection")) {
            ProcessFiltersNode(walker, inherited, columnNames, columnValues, collectionFilterCount, source);
        } else if (XMLNodeName == QLatin1String("Collection")) {
            // A separate variable, because the parameter is a reference: everything below this
            // Collection counts as inherited, while its siblings keep the caller's setting.
            bool yes = true;
            ProcessFiltersNode(walker, yes, columnNames, columnValues, collectionFilterCount, source);
        } else {
            // ProcessFilter writes only the value, so the column name is added here, once for each
            // call, to keep names and values in step.
            if (inherited) columnNames += QStringLiteral("FilterCol") + QString::number(++collectionFilterCount) + QChar(0xFF);
            else FilterColumnNames += QStringLiteral("Filter") + QString::number(++FilterColumnIndex) + QChar(0xFF);
            ProcessFilter(walker, PendingTemplate(XMLNodeName), inherited, columnNames, columnValues,
                          collectionFilterCount, source);
        }
    }
    // The closing line depends on the same flag as the opening one, so the two come in pairs;
    // without a NOT attribute its text is empty.
    if (group) PendingAppendLine(inherited, columnNames, columnValues, collectionFilterCount, source, closing, true);
}

/*
 * Turns one settings row into report text: lines go to LineBuffer, their bold marks to LineBold,
 * and LineCount is the number of the last line written. ReportSettingDetail picks the layout: a
 * row of the "Policies" sheet becomes a single TAB-separated line, any other row a block of
 * labelled lines with an optional table, targeting and description. Both layouts work on the
 * ReportSheets entry CurrentSheet points to, so the caller has to select the sheet first; without
 * a valid one nothing is written. Sheet columns are created when a cell first needs them, and the
 * header line already in the buffer grows with them.
 */
#include "readers/SettingDetail.h"

#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "foundation/Reports.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/Preferences.h"
#include "readers/Targeting.h"
#include "runstate/ExtensionTable.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
// SettingDetailResetLinked returns this constant, so a program that calls it links this file and
// with it the registration.
const bool kRegisteredSettingDetail = KeepStartValues(BothDataSets, ReportFormSettings);

// Separates the entries of a preference row's Name and Value, two parallel lists: entry k of one
// belongs to entry k of the other.
const QChar kItemSeparator(0xFF);
// Stands in for a text width when PrintedTextWidth has no answer.
constexpr qint32 kUnmeasuredWidth = 1000;

// Sheets count from 1, so a CurrentSheet of 0 means that none is selected and gives null, as does
// an index past the end.
ReportSheet* CurrentReportSheet() {
    if (CurrentSheet < 1 || size_t(CurrentSheet) >= ReportSheets.size()) return nullptr;
    return &ReportSheets[size_t(CurrentSheet)];
}

// The two buffers are grown separately because their lengths may differ; afterwards both can be
// indexed at this line.
void EnsureLine(qint32 index) {
    while (LineBuffer.size() <= index) LineBuffer.append(QString());
    if (LineBold.size() <= size_t(index)) LineBold.resize(size_t(index) + 1, false);
}

// Leaves LineCount alone, so a line further up can be overwritten after later ones were added.
// PreferenceItem relies on this for its "Common" block.
void SetLine(qint32 index, const QString& text, bool bold) {
    if (index < 1) return;
    EnsureLine(index);
    LineBuffer[index] = text;
    LineBold[size_t(index)] = bold;
}

qint32 MeasuredOrDefault(const QString& text) { return PrintedTextWidth(text).value_or(kUnmeasuredWidth); }

// Empty when the row's GPOSource is not an index of GPOs. The DomainPrefix callback is optional;
// without it the bare policy name is shown.
QString SourcePolicyOf(const SettingEntry& row, const ReportSource& source) {
    if (row.GPOSource < 0 || size_t(row.GPOSource) >= GPOs.size()) return QString();
    const GPOEntry& gpo = GPOs[size_t(row.GPOSource)];
    return (source.DomainPrefix ? source.DomainPrefix(gpo.Domain) : QString()) + gpo.name;
}

// ReportFormSettings runs parallel to Settings but may be shorter; a row without an entry gets
// default flags.
ReportSettingFlags FlagsOf(qint32 index) {
    if (index < 0 || size_t(index) >= ReportFormSettings.size()) return {};
    return ReportFormSettings[size_t(index)];
}

QString YesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The text before the next character 255 of a column list, which loses it.
QString TakeEntry(QString& list) {
    // Without a separator the whole list is the entry and the list becomes empty, which ends the
    // caller's loop. An empty list gives an empty entry, so a name without a matching value gets
    // an empty value.
    const int at = list.indexOf(kItemSeparator);
    QString first = at < 0 ? list : list.left(at);
    list = at < 0 ? QString() : list.mid(at + 1);
    return first;
}

// The row number a column name carries in parentheses; 0 for a plain
// property. Numbers past the highest a reader writes are plain properties,
// so a damaged name cannot make the table thousands of rows long.
int NumberedRow(const QString& name) {
    // Reads the text between the first "(" and the next ")": "Zone(3)-Level" gives 3,
    // "Zone(0)-Level" gives 0 and so counts as plain. The range is checked while the number is
    // still a double, since converting an out-of-range one to int is undefined.
    const int open = name.indexOf(QLatin1Char('('));
    if (open < 0) return 0;
    const int close = name.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0) return 0;
    const double n = LeadingNumber(name.mid(open + 1, close - open - 1));
    if (!std::isfinite(n) || n < 1 || n > MaxNumberedColumn) return 0;
    return int(n);
}

// One line per row. On a fresh sheet the order of the SetReportCell calls below is the column
// order, because each unknown title is appended at the end.
void PolicyRow(const SettingEntry& row, qint32 index, short dataSet, const QString& nodePath,
               const ReportSource& source) {
    const ReportSheet* sheet = CurrentReportSheet();
    if (!sheet) return;
    // Cell 0 is a placeholder, so that a cell has the same index as its title in ColumnTitles.
    QStringList cells{QString()};
    while (cells.size() < sheet->ColumnTitles.size()) cells.append(QString());

    const ReportSettingFlags flags = FlagsOf(index);
    if (BothDataSets)
        SetReportCell(cells, QStringLiteral("Base/Alt"),
                      dataSet == 0 ? QStringLiteral("Base") : QStringLiteral("Alternate"));
    SetReportCell(cells, QStringLiteral("Source"), SourcePolicyOf(row, source));
    if (source.HideMatchingVisible) SetReportCell(cells, QStringLiteral("Matched"), YesNo(flags.Matched));
    if (source.ScreenType == 1) SetReportCell(cells, QStringLiteral("OverWritten"), YesNo(flags.Overwritten));
    const int slash = nodePath.indexOf(QLatin1Char('\\'));
    SetReportCell(cells, QStringLiteral("Mach/User"), slash < 0 ? nodePath : nodePath.left(slash));
    SetReportCell(cells, QStringLiteral("Extension"),
                  row.ExtInt >= 0 && size_t(row.ExtInt) < ExtDescriptor.size() ? ExtDescriptor[size_t(row.ExtInt)].Name
                                                                               : QString());
    // Drops the first two parts of the path: "Machine\Policies\Software\X" becomes "Software\X"
    // and is shown as "\Software\X". A path with fewer backslashes loses only the parts that end
    // in one.
    QString key = nodePath;
    for (int cut = 0; cut < 2; ++cut) {
        const int at = key.indexOf(QLatin1Char('\\'));
        if (at >= 0) key = key.mid(at + 1);
    }
    SetReportCell(cells, QStringLiteral("Key Name"), QLatin1Char('\\') + key);
    SetReportCell(cells, QStringLiteral("Value Name"), row.Name);
    SetReportCell(cells, QStringLiteral("Type"), row.Type);
    SetReportCell(cells, QStringLiteral("Value"), row.Value);

    // The title count is read only now, because the SetReportCell calls above may have added
    // columns. Placeholder 0 is not written.
    const ReportSheet* filled = CurrentReportSheet();
    QString line;
    for (int c = 1; c < cells.size() && c < filled->ColumnTitles.size(); ++c) {
        if (c > 1) line += QLatin1Char('\t');
        line += cells[c];
    }
    ++LineCount;
    SetLine(LineCount, line, false);
}

void PreferenceItem(const SettingEntry& row, qint32 index, short dataSet, const ReportSource& source) {
    ReportSheet* sheet = CurrentReportSheet();
    if (!sheet) return;
    // The item's plain columns, the rows of its numbered columns (from 1,
    // cells parallel to the sheet's TableTitles), its targeting lines and the
    // base name of its numbered columns.
    std::vector<std::pair<QString, QString>> pairs;
    // Element 0 is a placeholder, so row n of the item sits at index n and a size above 1 means
    // there is a table.
    std::vector<QStringList> tableRows(1);
    QStringList filterLines;
    QString tableBaseName;

    // 1. The item's columns: plain pairs, numbered table cells, targeting lines.
    QString names = row.Name, values = row.Value;
    QString description;
    // The names drive the loop and the values are taken in step, even for entries that are
    // skipped; otherwise later values would slip to the wrong names.
    while (!names.isEmpty()) {
        const QString name = TakeEntry(names);
        const QString value = TakeEntry(values);
        // Tested before the row number, so a name such as "Filter(1)" goes to the targeting lines
        // and not into the table.
        if (name.toUpper().startsWith(QStringLiteral("FILTER"))) {
            filterLines.append(value);
            continue;
        }
        const int n = NumberedRow(name);
        if (n < 1) {
            pairs.emplace_back(name, value);
            continue;
        }
        // "Zone(2)-Level" splits into base name "Zone", row 2 and column "Level". The base name of
        // the last numbered column is the one that counts below.
        tableBaseName = name.left(name.indexOf(QLatin1Char('(')));
        QString column = name.mid(name.indexOf(QLatin1Char(')'), name.indexOf(QLatin1Char('('))) + 1);
        if (column.startsWith(QLatin1Char('-'))) column.remove(0, 1);
        int at = -1;
        for (int t = 1; t < sheet->TableTitles.size(); ++t)
            if (sheet->TableTitles[t] == column) {
                at = t;
                break;
            }
        if (at < 0) {
            // Titles are collected in the order they first appear. Rows that exist already get an
            // empty cell, so they stay as wide as the title list.
            sheet->TableTitles.append(column);
            at = int(sheet->TableTitles.size()) - 1;
            for (size_t r = 1; r < tableRows.size(); ++r) tableRows[r].append(QString());
        }
        // Row numbers may have gaps: if only row 3 occurs, rows 1 and 2 are created empty and
        // printed as such.
        while (tableRows.size() <= size_t(n)) {
            QStringList cells;
            for (int t = 0; t < sheet->TableTitles.size(); ++t) cells.append(QString());
            tableRows.push_back(cells);
        }
        QStringList& cells = tableRows[size_t(n)];
        while (cells.size() <= at) cells.append(QString());
        cells[at] = value;
    }

    // 2. The item's lines.
    const ReportSettingFlags flags = FlagsOf(index);
    if (BothDataSets)
        AddReportLine(QStringLiteral("Base/Alt"), dataSet == 0 ? QStringLiteral("Base") : QStringLiteral("Alternate"),
                      false);
    AddReportLine(QStringLiteral("Source Policy"), ReportField(SourcePolicyOf(row, source)), false);
    if (source.HideMatchingVisible) AddReportLine(QStringLiteral("Matched"), YesNo(flags.Matched), false);
    if (source.ScreenType == 1) AddReportLine(QStringLiteral("OverWritten"), YesNo(flags.Overwritten), false);
    AddReportLine(QStringLiteral("Preference Type"), ReportField(source.PreferenceType), false);
    AddReportLine(QStringLiteral("Common"), QString(), true);
    const QString tab(QLatin1Char('\t'));
    AddReportLine(tab + QStringLiteral("Change Date"), QString(), false);
    // The "Common" lines are written first with default texts and their numbers kept, because the
    // matching columns can come anywhere in the item. The loop over the pairs then overwrites them
    // in place.
    const qint32 changeLine = LineCount;
    AddReportLine(tab + QStringLiteral("Stop processing if an error occurs"), QStringLiteral("No"), false);
    const qint32 bypassLine = LineCount;
    AddReportLine(tab + QStringLiteral("Run in Logged on User's security context"), QStringLiteral("No"), false);
    const qint32 contextLine = LineCount;
    AddReportLine(tab + QStringLiteral("Remove this item when it is no longer applied"), QStringLiteral("No"), false);
    const qint32 removeLine = LineCount;
    AddReportLine(tab + QStringLiteral("Apply once and do not reapply"), QStringLiteral("No"), false);
    const qint32 onceLine = LineCount;
    AddReportLine(QString(), QString(), false);
    AddReportLine(QStringLiteral("Attributes"), QString(), true);
    // Columns that belong to "Common" replace their default line, and the description is held back
    // unformatted because step 5 still has to split it at its line breaks. The others are listed
    // under "Attributes" in their original order.
    for (const auto& [name, value] : pairs) {
        const QString upper = name.toUpper();
        const QString shown = ReportField(value);
        if (upper == QStringLiteral("CHANGE DATE"))
            SetLine(changeLine, tab + QStringLiteral("Change Date = ") + shown, false);
        else if (upper == QStringLiteral("BYPASS ERRORS"))
            SetLine(bypassLine, tab + QStringLiteral("Stop processing if an error occurs = ") + shown, true);
        else if (upper == QStringLiteral("USER CONTEXT"))
            SetLine(contextLine, tab + QStringLiteral("Run in Logged on User's security context = ") + shown, true);
        else if (upper == QStringLiteral("REMOVE POLICY"))
            SetLine(removeLine, tab + QStringLiteral("Remove this item when it is no longer applied = ") + shown, true);
        else if (upper == QStringLiteral("DESCRIPTION"))
            description = value;
        else
            AddReportLine(tab + ReportField(name), shown, false);
    }

    // 3. The table of the numbered columns.
    const int titleCount = int(sheet->TableTitles.size()) - 1;
    // A "Zone" table is printed turned round: each column title becomes a line and each numbered
    // row a column.
    const bool zones = tableBaseName.toUpper() == QStringLiteral("ZONE");
    if (tableRows.size() > 1) {
        AddReportLine(QString(), QString(), false);
        if (zones) {
            AddReportLine(QStringLiteral("Security"), QString(), true);
            // The headings are fixed, so rows 1 to 4 are shown as Local, Trusted, Internet and
            // Restricted in that order.
            AddReportLine(QStringLiteral("\tDescription\tLocal\tTrusted\tInternet\tRestricted"), QString(), true);
            for (int t = 1; t <= titleCount; ++t) {
                QString line = tab + ReportField(sheet->TableTitles[t]);
                for (size_t r = 1; r < tableRows.size(); ++r) line += tab + ReportField(tableRows[r].value(t));
                AddReportLine(line, QString(), false);
            }
        } else {
            AddReportLine(ReportField(tableBaseName), QString(), true);
            QString titles;
            for (int t = 1; t <= titleCount; ++t) titles += tab + ReportField(sheet->TableTitles[t]);
            AddReportLine(titles, QString(), true);
            for (size_t r = 1; r < tableRows.size(); ++r) {
                QString line;
                for (int t = 1; t <= titleCount; ++t) line += tab + ReportField(tableRows[r].value(t));
                AddReportLine(line, QString(), false);
            }
        }
    }

    // 4. Targeting, split as the properties window shows it.
    if (!filterLines.isEmpty()) {
        AddReportLine(QString(), QString(), false);
        AddReportLine(QStringLiteral("Filters"), QString(), true);
        // Declared outside the loop, so the same variables are passed for every filter and what
        // one call leaves in them is there for the next.
        QString lastSource, displayText, indent;
        bool runOnce = false;
        for (QString filter : std::as_const(filterLines)) {
            const QString rows = SplitFilterDescription(filter, lastSource, displayText, indent, runOnce);
            // Each row is a mark, a TAB and the text: "Yes", TAB, "X" is shown as "(Hidden) X". A
            // row without a TAB is all mark and shows an empty text.
            for (const QString& shownRow : rows.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
                const int cut = shownRow.indexOf(QLatin1Char('\t'));
                const QString mark = cut < 0 ? shownRow : shownRow.left(cut);
                const QString text = ReportField(cut < 0 ? QString() : shownRow.mid(cut + 1));
                if (mark == QStringLiteral("Yes"))
                    AddReportLine(tab + QStringLiteral("(Hidden) ") + text, QString(), false);
                else
                    AddReportLine(tab + text, QString(), text.contains(QStringLiteral("Inherited from")));
            }
            // Run-once comes from the targeting, not from a column, so the default line of step 2
            // is corrected here. The flag is cleared so that the next filter starts without it.
            if (runOnce) {
                SetLine(onceLine, tab + QStringLiteral("Apply once and do not reapply = Yes"), true);
                runOnce = false;
            }
        }
    }

    // 5. The description, line by line.
    if (!description.isEmpty()) {
        // A CR LF pair would otherwise leave its LF at the start of the next part. Empty parts are
        // kept, so blank lines of the description survive.
        description.remove(QLatin1Char('\n'));
        AddReportLine(QStringLiteral(" "), QString(), true);
        AddReportLine(QStringLiteral("Description"), QString(), true);
        for (const QString& part : description.split(QLatin1Char('\r')))
            AddReportLine(tab + ReportField(part), QString(), false);
    }

    // 6. An empty line ends the item.
    AddReportLine(QString(), QString(), false);

    // 7. Enough columns for the widest line of the item.
    while (int(CurrentReportSheet()->Columns.size()) - 1 < titleCount + 3) AddSheetColumn(QString(), 1000);
    sheet = CurrentReportSheet();
    // The titles belong to one item; left in place, they would turn up as empty columns in the
    // table of the next.
    sheet->TableTitles = QStringList{QString()};
    // Table lines start with a TAB, which puts the zone descriptions in column 2.
    if (zones && sheet->Columns.size() > 2) sheet->Columns[2].Width = 4000;
}
}  // namespace

std::optional<qint32> PrintedTextWidth(const QString& text) { return CurrentUi().PrintedTextWidth(text); }

// An empty value leaves out the " = ", which is how headings, blank lines and ready-made table
// lines are written. Afterwards LineCount is the number of the new line.
void AddReportLine(const QString& label, const QString& value, bool bold) {
    ++LineCount;
    SetLine(LineCount, value.isEmpty() ? label : label + QStringLiteral(" = ") + value, bold);
}

// ColumnTitles and Columns grow together, so one index serves both. The width passed is a minimum.
void AddSheetColumn(const QString& title, qint32 width) {
    ReportSheet* sheet = CurrentReportSheet();
    if (!sheet) return;
    sheet->ColumnTitles.append(title);
    // A title measured at 1000 needs 1000 * 1.3 + 150 = 1450, which wins over a requested 100.
    const qint32 needed = qint32(double(MeasuredOrDefault(title)) * 1.3 + 150);
    sheet->Columns.push_back(ReportColumn{std::max(width, needed), false});
    // Below 1 the sheet has no header line to extend. Otherwise the title is appended to that line
    // in place, however many lines follow it.
    if (sheet->HeaderLine >= 1) {
        EnsureLine(sheet->HeaderLine);
        QString& header = LineBuffer[sheet->HeaderLine];
        header = header.isEmpty() ? title : header + QLatin1Char('\t') + title;
    }
}

// Finds the column by its exact title or creates it, and lengthens the caller's cells to reach it.
// Lines written before a column was created simply have no cell for it.
void SetReportCell(QStringList& cells, const QString& title, const QString& value) {
    ReportSheet* sheet = CurrentReportSheet();
    if (!sheet) return;
    int column = -1;
    for (int c = 1; c < sheet->ColumnTitles.size(); ++c)
        if (sheet->ColumnTitles[c] == title) {
            column = c;
            break;
        }
    if (column < 0) {
        AddSheetColumn(title, 100);
        sheet = CurrentReportSheet();
        column = int(sheet->ColumnTitles.size()) - 1;
    }
    while (cells.size() <= column) cells.append(QString());
    const QString cell = ReportField(value);
    cells[column] = cell;
    // Measured on the text as it will be printed. Columns only ever widen here, so the widest cell
    // so far decides.
    const qint32 width = MeasuredOrDefault(cell);
    if (size_t(column) < sheet->Columns.size() && width > sheet->Columns[size_t(column)].Width)
        sheet->Columns[size_t(column)].Width = width;
}

void ReportSettingDetail(const QString& Sheet, qint32 SettingIndex, short DataSet, const QString& NodePath,
                         const ReportSource& SourceFrm) {
    // Settings count from 1; index 0 or one past the end writes nothing.
    if (SettingIndex < 1 || size_t(SettingIndex) >= Settings.size()) return;
    const SettingEntry& row = Settings[size_t(SettingIndex)];
    // The name only chooses the layout; the lines and columns go to the sheet selected by
    // CurrentSheet.
    if (Sheet == QStringLiteral("Policies"))
        PolicyRow(row, SettingIndex, DataSet, NodePath, SourceFrm);
    else
        PreferenceItem(row, SettingIndex, DataSet, SourceFrm);
}

bool SettingDetailResetLinked() { return kRegisteredSettingDetail; }

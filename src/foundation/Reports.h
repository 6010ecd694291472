#pragma once
// The report buffers every screen fills before it opens the print dialog,
// and the routines that capture a list into them, append them to a text file
// and export them to a spreadsheet. A report is the lines of LineBuffer
// (1..LineCount), cells separated by TAB; the buffers below describe its
// columns and sheets.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct ReportColumn {
    qint32 Width = 0;           // twips, as in the list the report came from
    bool RightAligned = false;  // printed right-aligned
};

struct ReportSheet {
    QString SheetName;                                                 // lines belong to it by their LineSheet entry
    QStringList ColumnTitles{QString()};                               // from entry 1, parallel to Columns
    std::vector<ReportColumn> Columns = std::vector<ReportColumn>(1);  // from entry 1
    qint32 HeaderLine = 0;               // LineBuffer index of the header line: bold, sets the widths
    QStringList SheetKeys{QString()};    // the detail-report builder's item keys, from entry 1
    QStringList TableTitles{QString()};  // the builder's item-table titles, from entry 1
};

// Entry 0 of each array is never read.
inline std::vector<ReportColumn> ReportColumns = std::vector<ReportColumn>(1);
// Upper bound 0 (entry 0 alone): no sheet defined, a plain report.
inline std::vector<ReportSheet> ReportSheets = std::vector<ReportSheet>(1);
// Parallel to LineBuffer: the sheet name of each line, and whether the
// spreadsheet makes it bold.
inline QStringList LineSheet{QString()};
inline std::vector<bool> LineBold{false};
// The report is a list captured from the screen (CaptureListView): printed
// as one table fitted to the page's width, not in groups of columns.
// ClearReportSheets clears it.
inline bool ReportFitsPage = false;
// The sheet the detail-report builders are filling.
inline qint32 CurrentSheet = 0;

// A value as every list, printout and export shows it. The readers keep a
// multi-string value's strings separated by NUL characters (so the rows and
// snapshot files stay as they are); shown, the strings are joined by "|"
// and the separators that end the list are left out.
QString ShownText(const QString& text);
// One TAB-separated field of a report line: the shown text, with a TAB or
// line end inside it made a blank, so the columns of the saved and exported
// report stay in place.
QString ReportField(const QString& text);

void AddReportColumn(qint32 width, bool rightAligned);
// Makes a plain report a one-sheet report named by the key.
void EnsureReportSheet(const QString& reportKey);
// Appends the report to a text file (Windows path), each data line preceded
// by the first leadingCount of the leading values; the header line only when
// the file is empty or absent.
void AppendReportToFile(const QString& filePath, int leadingCount, const QString& value1 = QString(),
                        const QString& value2 = QString(), const QString& value3 = QString(),
                        const QString& value4 = QString(), const QString& value5 = QString());

// The report's lines 1..LineCount as a text file holds them: for a list
// captured from the screen (a plain report with its columns), one field per
// shown column (a hidden or collapsed one left out), each without the
// blanks the list pads it with; any other report's lines as they are.
QStringList ShownReportLines();

// The worksheet name for a report sheet: forbidden characters replaced, cut
// to 30 characters when it has 31 or more, and made unique among the taken
// names (any letter case) by a " (n)" suffix within 31 characters.
QString WorksheetNameFor(const QString& sheetName, const QStringList& takenNames);

// Exports the buffers to a new workbook, one worksheet per sheet, and shows
// it. The progress callback receives the status texts ("Loading ...",
// "Finished Loading"); it should repaint at once.
void ExportToExcel(const std::function<void(const QString&)>& progress, const QString& reportKey);

// Empties ReportSheets (no sheet defined).
void ClearReportSheets();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ReportsResetLinked();
inline const bool ReportsResetAnchor = ReportsResetLinked();

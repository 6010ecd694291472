#pragma once
// The detail report of one Settings row, written into the report buffers
// (foundation/Reports.h, LineBuffer) that the print dialog prints, saves as
// a text file or exports to a spreadsheet. The sheet "Policies" gets one
// table row per setting; any other sheet (a Preferences type) gets a block of
// "label = value" lines describing one Preferences item.
//
// The caller prepares the sheet (CurrentSheet, its header line), sets
// BothDataSets and ReportFormSettings, and opens the print dialog afterwards.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the report reads of the window the print command came from.
struct ReportSource {
    short ScreenType = 0;              // 1: the resultant-policy window (OverWritten column/line)
    QString PreferenceType;            // the shown Preferences type ("User\Drive Maps")
    bool HideMatchingVisible = false;  // the compare view: a Matched column/line
    // "[domain] " for a GPO of another than the first domain; none when empty.
    std::function<QString(const QString& domain)> DomainPrefix;
};

// The flags of one Settings row as the printing window marked them.
struct ReportSettingFlags {
    bool Matched = false;
    bool Overwritten = false;
};

// The print command found the base and the alternate lists side by side.
inline bool BothDataSets = false;
// The window's marks per Settings row (same index), copied before printing.
inline std::vector<ReportSettingFlags> ReportFormSettings;

// Copies the Matched and Overwritten flags of a window's per-row table.
template <class Entries>
void SetReportFormSettings(const Entries& entries) {
    ReportFormSettings.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        ReportFormSettings[i] = ReportSettingFlags{bool(entries[i].Matched), bool(entries[i].Overwritten)};
}

// Appends what is known of Settings row SettingIndex (of data set DataSet)
// to the report. NodePath: the printed node's path, side first
// ("Machine\Admin Template\Software\...").
void ReportSettingDetail(const QString& Sheet, qint32 SettingIndex, short DataSet, const QString& NodePath,
                         const ReportSource& SourceFrm);
// The current sheet's column titled title (created when missing) gets value
// in cells, the table row being built (parallel to the sheet's ColumnTitles,
// from 1), and widens to the value's printed width.
void SetReportCell(QStringList& cells, const QString& title, const QString& value);
// One report line: label " = " value, or the label alone for an empty value.
void AddReportLine(const QString& label, const QString& value, bool bold);
// Appends a column to the current sheet, at least as wide as its printed
// title needs, and its title to the sheet's header line.
void AddSheetColumn(const QString& title, qint32 width);

// The printed width of a text in the report font, in twips, as the current Ui
// measures it; nullopt when no font can be measured (no display).
std::optional<qint32> PrintedTextWidth(const QString& text);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SettingDetailResetLinked();
inline const bool SettingDetailResetAnchor = SettingDetailResetLinked();

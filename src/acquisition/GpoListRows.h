#pragma once
// The rows of the GPO list: one per GPO of a data set with its name, GUID,
// which parts are enabled, loopback, versions, setting counts, dates and WMI
// filter; a status that hides settings marks the row with a warning.
#include <QString>

#include <array>
#include <functional>
#include <vector>

enum GpoListColumn : int {
    GpoColName = 0,
    GpoColGuid = 1,
    GpoColStatus = 2,
    GpoColLoopback = 3,
    GpoColMachineVersion = 4,
    GpoColUserVersion = 5,
    GpoColMachineCount = 6,
    GpoColUserCount = 7,
    GpoColCreated = 8,
    GpoColChanged = 9,
    GpoColCreatedSortable = 10,
    GpoColChangedSortable = 11,
    GpoColWmiFilter = 12,
    GpoListColumnCount = 13,
};

struct GpoListRow {
    std::array<QString, GpoListColumnCount> Columns;  // column 0 is the row text
    qint32 Tag = 0;                                   // the GPO's index in GPOs
    bool Checked = false;                             // from the GPO's Selected flag
    bool Warning = false;                             // status cell in red (RGB 255, 0, 0)
    QString ToolTip;                                  // of the row and of the status cell, when Warning
};

// Rows of data set k in index order. domainPrefix gives the prefix shown
// before a GPO's name for its domain ("" for the first configured domain).
std::vector<GpoListRow> GpoListRows(short k, const std::function<QString(const QString& domain)>& domainPrefix);

// The last five characters of five blanks followed by the text.
QString RightAligned5(const QString& text);

#pragma once
// The replication grids: one per configured domain, its domain controllers
// (rows) against the GPOs the version check met (columns). Each cell holds
// the version of the GPO in that controller's SYSVOL and, when it differs,
// in its copy of the directory. The grids live without their window: the
// version check writes into them, the error list and the propagation timer
// read them, and the replication check window shows them.
//
// Columns as the list view numbers them: 0 "Server" (the row's text), 1 the
// online state ("Online", "Offline" or empty), 2 onward one per GPO; a GPO
// column's tag is its GUID, optionally a TAB and the newest change date (a
// day-count date as text).
//
// SynchReport.txt keeps a grid's titles and texts: TAB-separated lines, the
// titles first, then one line per row; no colours, tags or dates.
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <vector>

inline constexpr qint32 SynchRed = 255;             // text colour of an error (blue, green, red order)
inline constexpr qint32 SynchGpoColumnWidth = 600;  // twips
inline constexpr int SynchReportTitleLimit = 200;
inline const QString SynchScannedTag = QStringLiteral("Scanned");
inline const QString SynchOnline = QStringLiteral("Online");
inline const QString SynchOffline = QStringLiteral("Offline");

struct SynchColumn {
    QString Title;
    QString Tag;
    qint32 Width = SynchGpoColumnWidth;  // twips
};

struct SynchRow {
    // Texts and text colours by column; a column past the end is empty and black.
    std::vector<QString> Cells;
    std::vector<qint32> Colors;
    qint32 Color = 0;  // the row's text colour: red when one of its cells is
    QString Tag;       // "Scanned" once the version check answered into it
    bool Selected = false;

    const QString& Text() const;  // column 0, the server name
    const QString& Cell(int column) const;
    qint32 CellColor(int column) const;
    void SetCell(int column, const QString& text);
    void SetCellColor(int column, qint32 color);
    // Empties the GPO cells (columns 2 onward) and their colours.
    void ClearGpoCells();
};

struct SynchGrid {
    std::vector<SynchColumn> Columns;
    std::vector<SynchRow> Rows;

    // Columns "Server" and "Offline", no rows.
    void Reset();
    // The row of a server (no letter case); -1 when none.
    int FindRow(const QString& server) const;
    // The column whose tag contains the GUID (no letter case), else a new
    // one titled by the description (the GUID when there is none). Found
    // through an index of the tags' GUIDs, so filling a grid stays linear.
    int GpoColumn(const QString& guid, const QString& description);

private:
    void IndexColumns();
    QHash<QString, int> columnIndex_;  // upper-cased GUID of a tag -> column
    size_t indexedColumns_ = 0;        // Columns.size() when the index was made
};

// Element i for DomainInfo(i), element 0 unused; at least element 1, which
// an archive's report fills when no domain is configured.
inline std::vector<SynchGrid> SynchGrids(2);

// The cell text of a GPO version: user part, "-", machine part.
QString VersionPairText(qint32 version);

// The grids sized to the configured domains (at least one).
void SizeSynchGrids();
// Rows of grid i from the domain's controllers (GetDomainControllers), in
// their order; the GPO columns are gone. A domain whose controllers cannot
// be listed gets no rows.
void FillServerList(short i);

// The comparison after a check, for grid t: every row that is online is
// compared with the first online row; disagreeing cells turn red and are
// reported to the error list. Rows are red when any GPO cell is.
void CompareWithReference(short t);
// Keeps only the GPO columns with an error (a red or empty cell in a scanned
// row), in their old order; every row's tag becomes " ".
void HideColumnsWithoutErrors(SynchGrid& grid);

// The grid as SynchReport.txt (Windows path), written safely; false when the
// write failed (the file system's reason was shown).
bool WriteSynchReport(const SynchGrid& grid, const QString& fileName);
// The report at fileName into the grid: titles over columns (at most 200),
// one row per further line. A missing file leaves the grid with "Server".
void ReadSynchReport(SynchGrid& grid, const QString& fileName);

// Where a finished collection is to be sent: the setting "Collect Data
// Address" under the program key, shared by the replication check and the
// workstation results screen.
QString CollectAddress();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SynchGridResetLinked();
inline const bool SynchGridResetAnchor = SynchGridResetLinked();

/*
 * Keeps the tables of domain controllers against GPOs and carries them from the checks to the
 * error list and a text report. FillServerList starts a grid and GpoColumn adds columns as GPOs
 * are met. CompareWithReference then marks and reports differences; HideColumnsWithoutErrors needs
 * those red marks and the scanned tags, so it comes afterwards. Writing and reading a report use
 * the shared LineBuffer, LineCount and FileErrorState, whose earlier contents are lost.
 */
#include "scanning/SynchGrid.h"

#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "scanning/SynchErrorList.h"

#include <algorithm>

namespace {
const bool kRegisteredSynchGrid = KeepStartValues(SynchGrids);

// Cell returns a reference, so a column past the end needs a string that outlives the call.
const QString kEmpty;
const QChar kTabSynchGrid(u'\t');
}  // namespace

// ---- Rows ----

const QString& SynchRow::Text() const { return Cell(0); }

const QString& SynchRow::Cell(int column) const {
    return column >= 0 && size_t(column) < Cells.size() ? Cells[size_t(column)] : kEmpty;
}

qint32 SynchRow::CellColor(int column) const {
    return column >= 0 && size_t(column) < Colors.size() ? Colors[size_t(column)] : 0;
}

// An empty text does not lengthen the row, as a column past the end reads as empty anyway. Text
// for column 4 in a row with one cell makes five cells, with 1 to 3 empty.
void SynchRow::SetCell(int column, const QString& text) {
    if (column < 0) return;
    if (size_t(column) >= Cells.size()) {
        if (text.isEmpty()) return;
        Cells.resize(size_t(column) + 1);
    }
    Cells[size_t(column)] = text;
}

void SynchRow::SetCellColor(int column, qint32 color) {
    if (column < 0) return;
    if (size_t(column) >= Colors.size()) {
        if (color == 0) return;
        Colors.resize(size_t(column) + 1, 0);
    }
    Colors[size_t(column)] = color;
}

void SynchRow::ClearGpoCells() {
    if (Cells.size() > 2) Cells.resize(2);
    if (Colors.size() > 2) Colors.resize(2);
}

// ---- Grids ----

void SynchGrid::Reset() {
    Columns.assign(2, SynchColumn());
    Columns[0] = {QStringLiteral("Server"), QString(), 1500};
    Columns[1] = {SynchOffline, QString(), 800};
    Rows.clear();
}

int SynchGrid::FindRow(const QString& server) const {
    for (size_t r = 0; r < Rows.size(); ++r)
        if (Rows[r].Text().compare(server, Qt::CaseInsensitive) == 0) return int(r);
    return -1;
}

void SynchGrid::IndexColumns() {
    columnIndex_.clear();
    for (size_t c = 2; c < Columns.size(); ++c)
        columnIndex_.insert(Columns[c].Tag.section(QLatin1Char('\t'), 0, 0).toUpper(), int(c));
    indexedColumns_ = Columns.size();
}

// The index is rebuilt when the number of columns has changed. A rearrangement can leave that
// number as it was, so a hit counts only if the column's tag still holds the GUID. A new column is
// entered at once, which spares the next call a rebuild.
int SynchGrid::GpoColumn(const QString& guid, const QString& description) {
    const QString key = guid.toUpper();
    auto valid = [&](int c) {
        return c >= 2 && size_t(c) < Columns.size() && Columns[size_t(c)].Tag.contains(guid, Qt::CaseInsensitive);
    };
    if (indexedColumns_ != Columns.size()) IndexColumns();
    auto hit = columnIndex_.constFind(key);
    if (hit != columnIndex_.constEnd() && !valid(hit.value())) {
        // The columns were rearranged since: index them again.
        IndexColumns();
        hit = columnIndex_.constFind(key);
    }
    if (hit != columnIndex_.constEnd() && valid(hit.value())) return hit.value();
    Columns.push_back({description.isEmpty() ? guid : description, guid, SynchGpoColumnWidth});
    const int c = int(Columns.size()) - 1;
    columnIndex_.insert(key, c);
    indexedColumns_ = Columns.size();
    return c;
}

QString VersionPairText(qint32 version) {
    return GPOVersionText(version, 1) + QLatin1Char('-') + GPOVersionText(version, 0);
}

void SizeSynchGrids() {
    const size_t wanted = std::max<size_t>(2, DomainInfo.size());
    SynchGrids.resize(wanted);
    // Grids that already have columns keep their contents. With four elements in DomainInfo, grids
    // 1 to 3 are ready for use.
    for (size_t i = 1; i < SynchGrids.size(); ++i)
        if (SynchGrids[i].Columns.empty()) SynchGrids[i].Reset();
}

void FillServerList(short i) {
    // Done before the reference below is taken, because resizing can move the grids.
    SizeSynchGrids();
    if (i < 1 || size_t(i) >= SynchGrids.size()) return;
    SynchGrid& grid = SynchGrids[size_t(i)];
    grid.Reset();
    if (size_t(i) >= DomainInfo.size()) return;
    std::vector<QString> servers;
    GetDomainControllers(DomainInfo[size_t(i)].DomainStructure, servers);
    grid.Rows.reserve(servers.size());
    for (size_t s = 1; s < servers.size(); ++s) {
        SynchRow row;
        row.Cells = {servers[s]};
        grid.Rows.push_back(std::move(row));
    }
}

// ---- The comparison ----

void CompareWithReference(short t) {
    if (t < 1 || size_t(t) >= SynchGrids.size()) return;
    SynchGrid& grid = SynchGrids[size_t(t)];
    const int columns = int(grid.Columns.size());
    int reference = -1;
    for (size_t r = 0; r < grid.Rows.size(); ++r) {
        SynchRow& row = grid.Rows[r];
        if (row.Cell(1) != SynchOnline) continue;
        // Rows above the first online one were skipped, so one pass is enough. The reference row
        // is compared with itself and shows no difference.
        if (reference < 0) reference = int(r);
        row.Color = 0;
        const SynchRow& ref = grid.Rows[size_t(reference)];
        bool red = false;
        for (int c = 2; c < columns; ++c) {
            const QString& cell = row.Cell(c);
            // A controller that disagrees with itself was marked by the check.
            if (!cell.contains(QLatin1Char('\\')) && cell != ref.Cell(c)) {
                // A missing text differs too: against a reference of "3-5", a cell "3-4" is
                // reported as (3-4 versus 3-5) and an empty one as ( versus 3-5).
                row.SetCellColor(c, SynchRed);
                AddSynchError(t, row, short(c),
                              QStringLiteral("Entry Disagrees with entry for ") + ref.Text() + QStringLiteral(" (") +
                                  cell + QStringLiteral(" versus ") + ref.Cell(c) + QLatin1Char(')'),
                              t);
            }
            // Cells that were already red before this comparison count as well.
            if (row.CellColor(c) == SynchRed) red = true;
        }
        if (red) row.Color = SynchRed;
    }
}

void HideColumnsWithoutErrors(SynchGrid& grid) {
    const int columns = int(grid.Columns.size());
    // A column keeps when a scanned row shows an error in it: one pass over
    // the rows per column, then the kept columns move left in one sweep.
    std::vector<char> keep(size_t(std::max(columns, 0)), 0);
    for (const SynchRow& row : grid.Rows) {
        // Rows without the tag have no say, so the empty cells of a controller that did not answer
        // keep no column.
        if (row.Tag != SynchScannedTag) continue;
        for (int c = 2; c < columns; ++c)
            if (!keep[size_t(c)] && (row.CellColor(c) == SynchRed || row.Cell(c).isEmpty())) keep[size_t(c)] = 1;
    }
    int w = 2;
    for (int c = 2; c < columns; ++c) {
        if (!keep[size_t(c)]) continue;
        // If only column 4 of 2 to 4 is kept, it moves to column 2 and w ends at 3. As w never
        // passes c, no column is overwritten before it has been read.
        if (w != c) {
            // A kept column takes the width of the position it moves to.
            grid.Columns[size_t(w)].Title = grid.Columns[size_t(c)].Title;
            grid.Columns[size_t(w)].Tag = grid.Columns[size_t(c)].Tag;
            for (SynchRow& row : grid.Rows) {
                // Cell(c) refers into the vector that SetCell may resize, but no resize happens
                // here: if w is past the end, so is c, and SetCell returns at once on the empty
                // text.
                row.SetCell(w, row.Cell(c));
                row.SetCellColor(w, row.CellColor(c));
            }
        }
        ++w;
    }
    // In a grid with fewer than two columns w is still 2, and the smaller value keeps the grid
    // from growing.
    grid.Columns.resize(size_t(std::min(w, columns)));
    for (SynchRow& row : grid.Rows) {
        if (row.Cells.size() > size_t(w)) row.Cells.resize(size_t(w));
        if (row.Colors.size() > size_t(w)) row.Colors.resize(size_t(w));
        // The scan marks are used up: a second call without a new check would find no scanned row
        // and drop all GPO columns.
        row.Tag = QStringLiteral(" ");
    }
}

// ---- SynchReport.txt ----

bool WriteSynchReport(const SynchGrid& grid, const QString& fileName) {
    const int columns = int(grid.Columns.size());
    LineBuffer.clear();
    LineBuffer.reserve(qsizetype(grid.Rows.size()) + 2);
    // Lines are numbered from 1, so element 0 stays empty and LineCount is one less than the
    // buffer's size.
    LineBuffer << QString();
    QString line;
    for (int c = 0; c < columns; ++c) {
        if (c > 0) line += kTabSynchGrid;
        line += grid.Columns[size_t(c)].Title;
    }
    LineBuffer << line;
    for (const SynchRow& row : grid.Rows) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c > 0) line += kTabSynchGrid;
            line += row.Cell(c);
        }
        LineBuffer << line;
    }
    LineCount = qint32(LineBuffer.size() - 1);
    const QString folder = fileName.left(std::max<qsizetype>(fileName.lastIndexOf(QLatin1Char('\\')), 0));
    if (!folder.isEmpty()) MakeFolder(ToLinuxPath(folder));
    // Cleared after MakeFolder, so that the outcome of SaveFile alone decides the result.
    FileErrorState = 0;
    // Written whole and renamed into place; not worth a wait for the disk:
    // the collected folder is packed at once, and a report a power cut
    // damaged only costs the archive its grid.
    SaveFile(fileName, false, true, DiskSync::Skip);
    const bool ok = FileErrorState == 0;
    FileErrorState = 0;
    return ok;
}

void ReadSynchReport(SynchGrid& grid, const QString& fileName) {
    grid.Rows.clear();
    grid.Columns.resize(1);
    FileErrorState = 0;
    OpenFile(fileName, MayExist, SkipNothing);
    FileErrorState = 0;
    if (LineCount < 1) return;
    const QString& titles = LineBuffer[1];
    // The first field names column 1, which is there already; at most 200
    // titles, and an empty remainder ends them.
    qsizetype at = titles.indexOf(kTabSynchGrid);
    grid.Columns[0].Title = titles.left(at < 0 ? titles.size() : at);
    int taken = 1;
    while (at >= 0 && taken < SynchReportTitleLimit) {
        const qsizetype start = at + 1;
        if (start >= titles.size()) break;
        at = titles.indexOf(kTabSynchGrid, start);
        // The report holds no GUIDs, so the tags stay empty; GpoColumn does not find these columns
        // by GUID and appends new ones.
        grid.Columns.push_back(
            {titles.mid(start, (at < 0 ? titles.size() : at) - start), QString(), SynchGpoColumnWidth});
        ++taken;
    }
    const int columns = int(grid.Columns.size());
    grid.Rows.reserve(size_t(LineCount - 1));
    for (qint32 i = 2; i <= LineCount; ++i) {
        const QString& text = LineBuffer[i];
        SynchRow row;
        row.Cells.reserve(size_t(columns));
        qsizetype start = 0;
        // start may equal the length, so that a TAB at the end still yields its empty last cell:
        // "DC1" and a TAB give two cells. Fields beyond the last title are dropped.
        for (int c = 0; c < columns && start <= text.size(); ++c) {
            const qsizetype end = text.indexOf(kTabSynchGrid, start);
            row.Cells.push_back(text.mid(start, (end < 0 ? text.size() : end) - start));
            if (end < 0) break;
            start = end + 1;
        }
        grid.Rows.push_back(std::move(row));
    }
}

QString CollectAddress() {
    const QString address = GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), QStringLiteral("Collect Data Address"),
                                         MayExist, IgnoreAccessDenied, true);
    // An empty setting counts as none and gives the built-in address.
    return address.isEmpty() ? QStringLiteral("gpo-analysis@morvit.example") : address;
}

bool SynchGridResetLinked() { return kRegisteredSynchGrid; }

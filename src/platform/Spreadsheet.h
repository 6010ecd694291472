#pragma once
// The spreadsheet application, as the export drives it: an application that
// holds workbooks, a workbook that holds worksheets, and on a worksheet its
// name, cells, bold rows and column widths. Nothing is written until the
// application is made visible: then every open workbook becomes a real .xlsx
// file in TEMP (libxlsxwriter) and is opened with the desktop's default
// program, where there is one.
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <vector>

// An error as the automation server raises it: a number and a description.
struct SpreadsheetError {
    int Number = 0;
    QString Description;
};

// Excel's limits.
constexpr int SpreadsheetMaxRows = 1048576;
constexpr int SpreadsheetMaxColumns = 16384;
constexpr int SpreadsheetMaxCellText = 32767;
constexpr int SpreadsheetMaxSheetName = 31;
// Characters a worksheet name cannot hold.
bool ForbiddenInSheetName(QChar c);

// The error numbers the automation server uses.
constexpr int SpreadsheetErrNoServer = 429;      // the application object cannot be created
constexpr int SpreadsheetErrApplication = 1004;  // the application refused a call

class SpreadsheetWorkbook;

class SpreadsheetSheet {
public:
    QString Name() const { return name_; }
    // The spreadsheet application's naming rules: 1 to 31 characters, none of
    // \ / ? * : [ ], no apostrophe at either end, and no other worksheet of
    // the workbook with the same name in any letter case.
    bool SetName(const QString& name, SpreadsheetError* error = nullptr);
    // Rows and columns count from 1.
    void SetRowBold(int row);
    // Width in characters of the standard font (the application's ColumnWidth).
    bool SetColumnWidth(int column, double width, SpreadsheetError* error = nullptr);
    // A text value; false (and nothing stored) outside the sheet or for a text
    // longer than a cell holds. An empty text clears the cell.
    bool SetCell(int row, int column, const QString& text, SpreadsheetError* error = nullptr);

    // What the sheet holds, for the writer and for tests.
    QString Cell(int row, int column) const;
    bool RowBold(int row) const { return boldRows_.count(row) > 0; }
    double ColumnWidth(int column) const;  // 0 when never set

private:
    friend class SpreadsheetWorkbook;
    friend class SpreadsheetApplication;
    explicit SpreadsheetSheet(SpreadsheetWorkbook* book, const QString& name) : book_(book), name_(name) {}
    SpreadsheetWorkbook* book_;
    QString name_;
    std::map<int, std::map<int, QString>> rows_;
    std::set<int> boldRows_;
    std::map<int, double> widths_;
};

class SpreadsheetWorkbook {
public:
    int WorksheetCount() const { return int(sheets_.size()); }
    // 1-based; nullptr when there is no such worksheet.
    SpreadsheetSheet* Worksheet(int index);
    // Appends a worksheet named "Sheet<n>" with the first n not taken.
    SpreadsheetSheet* AddWorksheet();
    // Discards the workbook without writing it.
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }
    // The Linux path it was written to when the application was made visible.
    QString FileName() const { return fileName_; }

    // Writes the workbook as an .xlsx file to a Linux path, through a
    // temporary file in the same folder that is renamed into place. The
    // writer (libxlsxwriter) is loaded by the first workbook written; when it
    // cannot be, this fails (1004, "Cannot load <soname>: <why>") as every
    // later one does, and the workbook stays as it was.
    bool SaveAs(const QString& linuxPath, SpreadsheetError* error = nullptr);

private:
    friend class SpreadsheetApplication;
    friend class SpreadsheetSheet;
    explicit SpreadsheetWorkbook(const QString& title) : title_(title) {}
    bool NameTaken(const QString& name, const SpreadsheetSheet* except) const;
    QString title_;
    std::vector<std::unique_ptr<SpreadsheetSheet>> sheets_;
    bool closed_ = false;
    bool shown_ = false;
    QString fileName_;
};

class SpreadsheetApplication {
public:
    // The application object; nullptr (error 429) when none can be created.
    static std::unique_ptr<SpreadsheetApplication> Create(SpreadsheetError* error = nullptr);

    // A new workbook with one empty worksheet "Sheet1". The title names the
    // file the workbook is written to when shown.
    SpreadsheetWorkbook* AddWorkbook(const QString& title);
    // Visible := True: every open workbook not yet shown is opened with the
    // desktop's default program (unless opening is switched off or there is
    // no display); one not saved yet is first written to TEMP under
    // SpreadsheetFileName(title).
    bool SetVisible(bool visible, SpreadsheetError* error = nullptr);
    // Ends the application; unshown workbooks are discarded.
    void Quit();

private:
    SpreadsheetApplication() = default;
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> books_;
};

// "<title> <date> <time>.xlsx", the title made fit for a file name.
QString SpreadsheetFileName(const QString& title);

// Opening written workbooks with the desktop's program: on by default, off
// when CI=true or there is no display; tests switch it off.
void SetSpreadsheetOpening(bool on);
bool SpreadsheetOpeningEnabled();
// Tests: the writer is opened by this soname instead (empty: the built one),
// tried afresh by the next workbook written. The platform reset puts the
// built one back.
void UseSpreadsheetLibraryForTest(const QString& soname);
// The Linux path of the last workbook written by SetVisible (empty before).
QString LastSpreadsheetFile();

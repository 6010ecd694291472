/*
 * Holds workbooks in memory as sparse rows of text and writes them as .xlsx files through
 * libxlsxwriter. An application owns its workbooks and a workbook its sheets; callers fill cells,
 * widths and bold rows, counted from 1, and nothing reaches the disk before SaveAs. SaveAs decides
 * for each text whether it is a date, a number or plain text, builds the file under a temporary
 * name and renames it. SetVisible saves the workbooks that have no file yet and hands each to the
 * desktop. The writer library is loaded by the first save, and a few globals hold the opening
 * switch and the last file shown.
 */
#include "platform/Spreadsheet.h"

#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/SharedLibrary.h"
#include "platform/Ui.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {
bool gOpeningOn = true;
QString gLastFile;
// Must stay below the two variables it is given: within one source file, globals are initialised
// in the order of their definition.
const bool kRegisteredSpreadsheet = KeepStartValues(gOpeningOn, gLastFile);

// Callers that do not care for the reason may pass a null error; the false result still tells them
// of the failure.
void FailSpreadsheet(SpreadsheetError* error, int number, const QString& description) {
    if (error) *error = {number, description};
}

// A cell text that is a plain decimal number ("12", "-3", "0.25", blanks
// around it) is a number, as a spreadsheet takes a typed one; anything else
// stays text, so "007", "1.2.3", "1e5" and a 16-digit identifier keep their
// letters.
bool CellNumber(const QString& text, double& value) {
    // Blanks are dropped only for this test. A cell that turns out to be text is written with its
    // blanks.
    const QString t = text.trimmed();
    qsizetype i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype firstDigit = i;
    while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9') ++i;
    const qsizetype whole = i - firstDigit;
    // A double keeps 15 decimal digits exactly, hence the limit. A leading zero is allowed only
    // when it stands alone before the point: "0" and "0.25" pass, "007" does not, and neither does
    // ".5", which has no whole digit.
    if (whole == 0 || whole > 15 || (whole > 1 && t[firstDigit] == QLatin1Char('0'))) return false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        const qsizetype point = ++i;
        while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9') ++i;
        // Counts the digits on both sides of the point, the -1 taking out the point itself: for
        // "0.25" that is 4 - 0 - 1 = 3. A point with nothing after it, as in "12.", leaves the
        // cell as text.
        if (i == point || i - firstDigit - 1 > 15) return false;
    }
    // Something is left over, such as the second point of "1.2.3" or the "e5" of "1e5".
    if (i != t.size()) return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

// A cell text in one of the forms the lists show dates in ("30-Oct-25",
// "30 Oct 2025 14:05:09", "2025-10-30 14:05") is a date, as a spreadsheet
// takes a typed one: its day count from 30 December 1899 and the cell
// format that shows it as it was shown. Two-digit years run 1930 to 2029.
struct DateForm {
    const char* qt;      // as QLocale reads it
    const char* format;  // the spreadsheet's number format
};
// The two columns spell the same form differently. Qt separates MM (month) from mm (minutes),
// while a spreadsheet writes mm for both and takes it as minutes next to hours or seconds. A new
// form also has to fit the length limits at the top of CellDate.
constexpr DateForm kDateForms[] = {
    {"dd-MMM-yy", "dd-mmm-yy"},
    {"dd-MMM-yy HH:mm", "dd-mmm-yy hh:mm"},
    {"dd-MMM-yy HH:mm:ss", "dd-mmm-yy hh:mm:ss"},
    {"dd-MMM-yyyy", "dd-mmm-yyyy"},
    {"dd-MMM-yyyy HH:mm:ss", "dd-mmm-yyyy hh:mm:ss"},
    {"dd MMM yy", "dd mmm yy"},
    {"dd MMM yy HH:mm:ss", "dd mmm yy hh:mm:ss"},
    {"dd MMM yyyy", "dd mmm yyyy"},
    {"dd MMM yyyy HH:mm:ss", "dd mmm yyyy hh:mm:ss"},
    {"yyyy-MM-dd", "yyyy-mm-dd"},
    {"yyyy-MM-dd HH:mm", "yyyy-mm-dd hh:mm"},
    {"yyyy-MM-dd HH:mm:ss", "yyyy-mm-dd hh:mm:ss"},
};

// Returns the matching row of kDateForms, whose address SaveAs uses as a key for its cell formats,
// or nullptr with value unchanged.
const DateForm* CellDate(const QString& text, double& value) {
    // Only a text that starts with a digit and is as long as one of the
    // forms can be one; most cells are rejected here.
    if (text.size() < 9 || text.size() > 20 || !text[0].isDigit()) return nullptr;
    // Month names are read in English whatever the user's locale is.
    static const QLocale english(QLocale::English);
    for (const DateForm& form : kDateForms) {
        // English month abbreviations are three letters, as "MMM" is.
        const QString pattern = QString::fromLatin1(form.qt);
        // Equal length is required before the slower parse. "5-Oct-2025" has 10 characters, meets
        // only "yyyy-MM-dd" and so stays text: days need two digits.
        if (pattern.size() != text.size()) continue;
        QDateTime when = english.toDateTime(text, pattern);
        if (!when.isValid()) continue;
        // "yyyy" contains "yy" too, so both tests are needed to pick out the two-digit years. Qt
        // reads those as 19yy: "30-Oct-25" comes back as 1925 and is moved to 2025, while
        // "30-Oct-85" stays in 1985.
        if (pattern.contains(QLatin1String("yy")) && !pattern.contains(QLatin1String("yyyy")) &&
            when.date().year() < 1930)
            when = when.addYears(100);
        // The time is passed as whole seconds of the day: 14:05:09 is 50709.
        value = DateValueOf(when.date(), when.time().msecsSinceStartOfDay() / 1000);
        return &form;
    }
    return nullptr;
}

// A name fit for a file in TEMP.
QString FileTitle(const QString& title) {
    // Slashes and control characters become "_", so the title cannot name another folder, and
    // leading dots go, so the file is not hidden. A title with nothing left, such as "..", becomes
    // "Workbook".
    QString t;
    for (QChar c : title) t += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32) ? QChar('_') : c;
    t = t.trimmed();
    while (t.startsWith(QLatin1Char('.'))) t.remove(0, 1);
    return t.isEmpty() ? QStringLiteral("Workbook") : t;
}

bool DisplayAvailable() {
    // Build servers set CI to "true"; no document is opened there, even if a display exists.
    if (qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return false;
    return CurrentUi().HasDisplay();
}

// The writer, opened by the first workbook written rather than at every
// start of the program (platform/SharedLibrary).
// clang-format off
#define SPREADSHEET_XLSX_FUNCTIONS(X)                                                                    \
    X(format_set_bold) X(format_set_num_format) X(lxw_strerror) X(workbook_add_format)                   \
    X(workbook_add_worksheet) X(workbook_close) X(workbook_new_opt) X(worksheet_set_column)              \
    X(worksheet_set_row) X(worksheet_write_number) X(worksheet_write_string)
// clang-format on

struct XlsxFunctions {
    // Table members and their loading come from the one list above. A further library function has
    // to be added to that list before SaveAs can call it.
    SPREADSHEET_XLSX_FUNCTIONS(OLTRANE_LIBRARY_MEMBER)
};
bool FillXlsx(SharedLibrary& library, XlsxFunctions& table) {
    // Expands to a chain of Take calls joined by &&, which the final true completes. It stops at
    // the first function missing, so the library's Error() names that one.
    return SPREADSHEET_XLSX_FUNCTIONS(OLTRANE_LIBRARY_TAKE) true;
}
LibraryFunctions<XlsxFunctions> gXlsxLibrary(OLTRANE_XLSXWRITER_SONAME, FillXlsx);
bool gXlsxForTest = false;
// The comma expression exists to run the registration during start-up. The hook goes back to the
// built-in soname only if a test changed it, since each UseForTest starts a new state that has to
// load the library again.
const bool kRegisteredXlsx = (AddPlatformResetHook([] {
                                  if (gXlsxForTest) gXlsxLibrary.UseForTest(QString());
                                  gXlsxForTest = false;
                              }),
                              true);

// The message function belongs to the loaded library as well, so this needs a table that Get has
// returned.
QString LxwErrorText(const XlsxFunctions* xlsx, lxw_error e) { return QString::fromUtf8(xlsx->lxw_strerror(e)); }
}  // namespace

// The characters a spreadsheet refuses anywhere in a sheet name. Apostrophes are refused only at
// either end, which SetName tests itself.
bool ForbiddenInSheetName(QChar c) {
    switch (c.unicode()) {
        case '\\':
        case '/':
        case '?':
        case '*':
        case ':':
        case '[':
        case ']': return true;
        default: return false;
    }
}

void SetSpreadsheetOpening(bool on) { gOpeningOn = on; }

void UseSpreadsheetLibraryForTest(const QString& soname) {
    gXlsxLibrary.UseForTest(soname);
    gXlsxForTest = true;
}
bool SpreadsheetOpeningEnabled() { return gOpeningOn && DisplayAvailable(); }
QString LastSpreadsheetFile() { return gLastFile; }

// The time has no colons, and its order makes files of one title sort by age. "a/b" on 30 October
// 2025 at 14:05:09 gives "a_b 2025-10-30 140509.xlsx". SetVisible relies on the five-character
// ending.
QString SpreadsheetFileName(const QString& title) {
    return FileTitle(title) + QLatin1Char(' ') +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QStringLiteral(".xlsx");
}

// ---- SpreadsheetSheet ----

bool SpreadsheetSheet::SetName(const QString& name, SpreadsheetError* error) {
    if (name.isEmpty() || name.size() > SpreadsheetMaxSheetName ||
        std::any_of(name.begin(), name.end(), ForbiddenInSheetName) || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\''))) {
        FailSpreadsheet(error, SpreadsheetErrApplication,
                        QStringLiteral("You typed an invalid name for a sheet or chart: '%1'").arg(name));
        return false;
    }
    // The sheet itself is left out of the comparison, so it may keep its name or change only the
    // case of it.
    if (book_->NameTaken(name, this)) {
        FailSpreadsheet(error, SpreadsheetErrApplication,
                        QStringLiteral("Cannot rename a sheet to the same name as another sheet: '%1'").arg(name));
        return false;
    }
    name_ = name;
    return true;
}

void SpreadsheetSheet::SetRowBold(int row) {
    // A row outside the sheet is ignored without an error, unlike in SetCell and SetColumnWidth.
    if (row >= 1 && row <= SpreadsheetMaxRows) boldRows_.insert(row);
}

bool SpreadsheetSheet::SetColumnWidth(int column, double width, SpreadsheetError* error) {
    if (column < 1 || column > SpreadsheetMaxColumns || width < 0 || width > 255) {
        FailSpreadsheet(error, SpreadsheetErrApplication,
                        QStringLiteral("Unable to set the ColumnWidth property of the Range class"));
        return false;
    }
    widths_[column] = width;
    return true;
}

bool SpreadsheetSheet::SetCell(int row, int column, const QString& text, SpreadsheetError* error) {
    if (row < 1 || row > SpreadsheetMaxRows || column < 1 || column > SpreadsheetMaxColumns ||
        text.size() > SpreadsheetMaxCellText) {
        FailSpreadsheet(error, SpreadsheetErrApplication,
                        QStringLiteral("Application-defined or object-defined error"));
        return false;
    }
    // An empty text removes the cell, so only cells with content are stored and written. The row's
    // own map may stay behind empty, which Cell reads in the same way as a missing row.
    if (text.isEmpty()) {
        auto r = rows_.find(row);
        if (r != rows_.end()) r->second.erase(column);
        return true;
    }
    rows_[row][column] = text;
    return true;
}

QString SpreadsheetSheet::Cell(int row, int column) const {
    auto r = rows_.find(row);
    if (r == rows_.end()) return {};
    auto c = r->second.find(column);
    return c == r->second.end() ? QString() : c->second;
}

// 0.0 stands both for a column that was never given a width and for one set to 0.
double SpreadsheetSheet::ColumnWidth(int column) const {
    auto w = widths_.find(column);
    return w == widths_.end() ? 0.0 : w->second;
}

// ---- SpreadsheetWorkbook ----

bool SpreadsheetWorkbook::NameTaken(const QString& name, const SpreadsheetSheet* except) const {
    // Case is ignored, as spreadsheets do: "Data" and "DATA" cannot stand in one workbook.
    for (const auto& s : sheets_)
        if (s.get() != except && s->name_.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Counted from 1; any other index gives nullptr. The workbook keeps ownership of the sheet.
SpreadsheetSheet* SpreadsheetWorkbook::Worksheet(int index) {
    if (index < 1 || index > int(sheets_.size())) return nullptr;
    return sheets_[size_t(index - 1)].get();
}

SpreadsheetSheet* SpreadsheetWorkbook::AddWorksheet() {
    // Takes the lowest free number, not the count of sheets: with "Sheet1" renamed to "Data", the
    // next sheet is "Sheet1" again. The returned pointer stays good as more sheets are added,
    // because the list holds pointers and not the sheets themselves.
    int n = 1;
    while (NameTaken(QStringLiteral("Sheet") + QString::number(n), nullptr)) ++n;
    sheets_.push_back(
        std::unique_ptr<SpreadsheetSheet>(new SpreadsheetSheet(this, QStringLiteral("Sheet") + QString::number(n))));
    return sheets_.back().get();
}

// Writes everything to the side, then swaps it in. Until the rename succeeds, a file already at
// linuxPath keeps its content and fileName_ its value.
bool SpreadsheetWorkbook::SaveAs(const QString& linuxPath, SpreadsheetError* error) {
    const QFileInfo target(linuxPath);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        FailSpreadsheet(error, SpreadsheetErrApplication, QStringLiteral("The folder '%1' does not exist").arg(folder));
        return false;
    }
    // libxlsxwriter writes the file itself; it goes to a temporary name in the
    // target folder and is renamed into place once complete.
    const QString partial = folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial");
    // Clears what an interrupted save may have left. For "report.xlsx" the name is
    // ".report.xlsx.partial"; being in the same folder, it can be renamed without copying between
    // file systems.
    QFile::remove(partial);
    const QByteArray partialName = QFile::encodeName(partial);
    // Its scratch files stay in the private TEMP, not in the shared /tmp.
    QByteArray scratch = QFile::encodeName(QDir(Environ(QStringLiteral("TEMP"))).absolutePath());
    // Without a usable TEMP the target folder serves, as it is known to exist by now.
    if (!QFileInfo(QString::fromLocal8Bit(scratch)).isDir()) scratch = QFile::encodeName(folder);
    QString why;
    const XlsxFunctions* xlsx = gXlsxLibrary.Get(&why);
    if (!xlsx) {
        FailSpreadsheet(error, SpreadsheetErrApplication, why);
        return false;
    }
    lxw_workbook_options options{};
    options.constant_memory = 0;
    // The options hold a bare pointer into scratch, so scratch must not change or go away while
    // they are in use.
    options.tmpdir = scratch.data();
    options.use_zip64 = 0;
    lxw_workbook* book = xlsx->workbook_new_opt(partialName.constData(), &options);
    if (!book) {
        FailSpreadsheet(error, SpreadsheetErrApplication,
                        QStringLiteral("Cannot create the workbook '%1'").arg(linuxPath));
        return false;
    }
    lxw_format* bold = xlsx->workbook_add_format(book);
    xlsx->format_set_bold(bold);
    // One format per date form met, plain and bold.
    std::map<std::pair<const DateForm*, bool>, lxw_format*> dateFormats;
    const auto DateFormat = [&](const DateForm* form, bool isBold) {
        lxw_format*& f = dateFormats[{form, isBold}];
        if (!f) {
            f = xlsx->workbook_add_format(book);
            xlsx->format_set_num_format(f, form->format);
            if (isBold) xlsx->format_set_bold(f);
        }
        return f;
    };
    QString failure;
    for (const auto& s : sheets_) {
        lxw_worksheet* ws = xlsx->workbook_add_worksheet(book, s->name_.toUtf8().constData());
        if (!ws) {
            failure = QStringLiteral("Cannot add the worksheet '%1'").arg(s->name_);
            // Leaves the loop but not the function: the book still has to be closed below, which
            // also frees it.
            break;
        }
        // The maps count rows and columns from 1, the library from 0, hence the -1 in each call.
        for (const auto& [column, width] : s->widths_)
            xlsx->worksheet_set_column(ws, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr);
        for (int row : s->boldRows_) xlsx->worksheet_set_row(ws, lxw_row_t(row - 1), LXW_DEF_ROW_HEIGHT, bold);
        for (const auto& [row, cells] : s->rows_) {
            const bool boldRow = s->boldRows_.count(row) != 0;
            lxw_format* format = boldRow ? bold : nullptr;
            for (const auto& [column, text] : cells) {
                double number = 0;
                lxw_error e = LXW_NO_ERROR;
                if (const DateForm* date = CellDate(text, number))
                    e = xlsx->worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), number,
                                                     DateFormat(date, boldRow));
                else if (CellNumber(text, number))
                    e = xlsx->worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), number, format);
                else
                    e = xlsx->worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                                     text.toUtf8().constData(), format);
                // The first error is kept, since later ones often follow from it; the remaining
                // cells are still tried.
                if (e != LXW_NO_ERROR && failure.isEmpty())
                    failure = QStringLiteral("Cannot write cell %1,%2 of '%3': %4")
                                  .arg(row)
                                  .arg(column)
                                  .arg(s->name_, LxwErrorText(xlsx, e));
            }
        }
    }
    if (sheets_.empty()) xlsx->workbook_add_worksheet(book, nullptr);
    // Here the library puts the file together and releases the book with its formats and sheets,
    // so it runs after a failure too, and book must not be used afterwards.
    const lxw_error closed = xlsx->workbook_close(book);
    if (failure.isEmpty() && closed != LXW_NO_ERROR)
        failure = QStringLiteral("Cannot write '%1': %2").arg(linuxPath, LxwErrorText(xlsx, closed));
    // On the platform used here, rename replaces an existing target in one step, so a reader sees
    // either the old file or the complete new one.
    if (failure.isEmpty() && std::rename(partialName.constData(), QFile::encodeName(linuxPath).constData()) != 0)
        failure = QStringLiteral("'%1' cannot be put in place: %2")
                      .arg(linuxPath, QString::fromLocal8Bit(std::strerror(errno)));
    if (!failure.isEmpty()) {
        QFile::remove(partial);
        FailSpreadsheet(error, SpreadsheetErrApplication, failure);
        return false;
    }
    fileName_ = linuxPath;
    return true;
}

// ---- SpreadsheetApplication ----

std::unique_ptr<SpreadsheetApplication> SpreadsheetApplication::Create(SpreadsheetError*) {
    // The workbooks are held here until written, so the application always
    // exists; the writer itself is loaded by the first one written.
    return std::unique_ptr<SpreadsheetApplication>(new SpreadsheetApplication());
}

SpreadsheetWorkbook* SpreadsheetApplication::AddWorkbook(const QString& title) {
    books_.push_back(std::unique_ptr<SpreadsheetWorkbook>(new SpreadsheetWorkbook(title)));
    // A new workbook starts with one sheet, "Sheet1", so Worksheet(1) works at once.
    books_.back()->AddWorksheet();
    return books_.back().get();
}

bool SpreadsheetApplication::SetVisible(bool visible, SpreadsheetError* error) {
    // Hiding does nothing; a document already handed to the desktop is not taken back.
    if (!visible) return true;
    const QString folder = QDir(Environ(QStringLiteral("TEMP"))).absolutePath();
    QDir().mkpath(folder);
    for (const auto& book : books_) {
        // Repeated calls are harmless: a workbook is shown once, and those given up by Quit are
        // passed over.
        if (book->closed_ || book->shown_) continue;
        // A workbook the caller saved where the user chose is opened from there.
        QString path = book->fileName_;
        if (path.isEmpty()) {
            // chopped(5) takes off ".xlsx" so that a counter can go before it. Two workbooks with
            // the same title in the same second become "... 140509.xlsx" and "... 140509
            // (2).xlsx".
            const QString stem = folder + QLatin1Char('/') + SpreadsheetFileName(book->title_).chopped(5);
            path = stem + QStringLiteral(".xlsx");
            for (int n = 2; QFileInfo::exists(path); ++n) path = stem + QStringLiteral(" (%1).xlsx").arg(n);
            // Stops at the first workbook that cannot be written. Earlier ones are already marked
            // as shown, so another call goes on from this one.
            if (!book->SaveAs(path, error)) return false;
        }
        book->shown_ = true;
        gLastFile = path;
        // With opening switched off or no display, the file is written without any message, and
        // LastSpreadsheetFile still tells where it is. The message box comes only when opening was
        // tried and failed.
        if (SpreadsheetOpeningEnabled() && !CurrentUi().OpenDocument(path))
            MsgBox(QStringLiteral("The spreadsheet has been written to '") + path + QStringLiteral("'.") +
                       QLatin1Char('\r') + QStringLiteral("No program is set up here to open it."),
                   vbInformation);
    }
    return true;
}

void SpreadsheetApplication::Quit() {
    // Workbooks are marked, not destroyed, so pointers that callers hold stay valid as long as the
    // application object does.
    for (const auto& book : books_) book->closed_ = true;
}

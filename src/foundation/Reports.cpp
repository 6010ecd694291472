/*
 * Turns the shared report buffers into a text file, a spreadsheet or a list of display lines.
 * Lines and columns count from 1, with entry 0 as a filler, so a size less one is the number of
 * entries. The text file receives the lines as they stand, while the export splits each line at
 * its tabs and spreads the lines over worksheets by their LineSheet names. ExportToExcel makes a
 * plain report into a one-sheet report first and empties ReportSheets on each way out, so that the
 * next report starts without sheets.
 */
#include "foundation/Reports.h"

#include "foundation/OKGeneral.h"
#include "foundation/Regedit.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {
// LineBuffer, to which LineSheet and LineBold run parallel, is not among the values handed over
// here.
const bool kRegisteredReports =
    KeepStartValues(ReportColumns, ReportSheets, LineSheet, LineBold, CurrentSheet, ReportFitsPage);

// These three readers check their bounds because the parallel buffers can be shorter than
// LineCount: EnsureReportSheet fills LineSheet but not LineBold. A line without an entry counts as
// empty, as part of no named sheet, or as not bold.
QString ReportLine(qint32 i) { return i >= 0 && i < LineBuffer.size() ? LineBuffer[i] : QString(); }
QString SheetOfLine(qint32 i) { return i >= 0 && i < LineSheet.size() ? LineSheet[i] : QString(); }
bool BoldLine(qint32 i) { return i >= 0 && size_t(i) < LineBold.size() && LineBold[size_t(i)]; }

// "Error saving <name>: <the system's reason>".
void ReportFileError(const QString& filePath, const QString& reason) {
    MsgBox(SaveFailureText(filePath, reason), vbOKOnly);
}
void ReportFileError(const QString& filePath, int number) { ReportFileError(filePath, FileFailureReason(number)); }

// The message an export failure gets; empty for the failures that need none.
QString ExportErrorMessage(const SpreadsheetError& e) {
    // The texts are tested before the numbers, so a known description decides the message whatever
    // number comes with it.
    if (e.Description.contains(QLatin1String("same name as another sheet")) ||
        e.Description.contains(QLatin1String("name is already taken")))
        return QStringLiteral("Report has already been saved for this time period ");
    if (e.Description.contains(QLatin1String("Cannot access")))
        return QStringLiteral("File is already open. Can't be saved.");
    if (e.Number == SpreadsheetErrNoServer)
        return QStringLiteral("MS Excel is not installed on the system. Can't save the file");
    if (e.Description == QLatin1String("SaveAs method of workbook class failed")) return {};
    // ExportToExcel sets this very text when no file was chosen. The two must stay alike, or a
    // cancel would bring up the general error message.
    if (e.Description.startsWith(QLatin1String("Cancel was selected"))) return {};
    if (e.Number == 70) return QStringLiteral("File with this name already exits. Please specify some other name.");
    if (e.Number == 91) return QStringLiteral("Listview not provided when Opening EXCEL.");
    return QStringLiteral("Error Exporting to Excel:  ") + Cr + e.Description + QStringLiteral("  ") + Str(e.Number);
}
QString SpreadsheetsKey() { return GetProgramRegRoot() + QStringLiteral("\\Spreadsheets"); }

// Where the user saves the export: a save dialog in the folder of the last
// export, else the documents folder, proposing the report's name and the
// time. The Linux path of the file, empty when cancelled.
QString ChooseSpreadsheetFile(const QString& reportKey) {
    FileDialogRequest request;
    request.title = QStringLiteral("Save the spreadsheet as");
    request.initialDir = GetRegString(HKEY_CURRENT_USER, SpreadsheetsKey(), QStringLiteral("Folder"), MayExist,
                                      IgnoreAccessDenied, false);
    if (request.initialDir.isEmpty())
        request.initialDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.fileName = SpreadsheetFileName(reportKey);
    request.filter = QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx|All Files|*.*");
    request.mustExist = false;
    const QString chosen = CurrentUi().GetSaveFileName(request);
    if (chosen.isEmpty()) return {};
    QString path = ToLinuxPath(chosen);
    // Only the last part of the path is tested, so a dot in a folder name does not count:
    // "/data/v1.2/report" gets the ending, while "report.old" stays as typed.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) path += QStringLiteral(".xlsx");
    const qsizetype cut = std::max(chosen.lastIndexOf(QLatin1Char('\\')), chosen.lastIndexOf(QLatin1Char('/')));
    // The folder is stored as the dialog gave it, not in its Linux form, and before the save is
    // tried, so it is remembered even if that fails. "C:\Reports\May.xlsx" stores "C:\Reports"; a
    // bare name, or a file directly under "/", stores nothing.
    if (cut > 0)
        SetRegString(HKEY_CURRENT_USER, SpreadsheetsKey(), QStringLiteral("Folder"), chosen.left(cut), MayExist);
    return path;
}
}  // namespace

QString ShownText(const QString& text) {
    const QChar nul(0);
    if (!text.contains(nul)) return text;
    // Trailing separators are dropped before the rest are replaced, otherwise they would show as
    // bars at the end. A, NUL, B, NUL, NUL becomes "A|B", and a text of NULs alone becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == nul) --end;
    QString shown = text.left(end);
    shown.replace(nul, QLatin1Char('|'));
    return shown;
}

QString ReportField(const QString& text) {
    QString field = ShownText(text);
    // Characters are replaced one for one, so a CR LF pair leaves two blanks.
    for (QChar& c : field)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return field;
}

void AddReportColumn(qint32 width, bool rightAligned) { ReportColumns.push_back({width, rightAligned}); }

void ClearReportSheets() {
    // Entry 0 stays, as the sheet count is taken as the size less one. LineSheet and ReportColumns
    // keep their contents.
    ReportSheets.assign(1, ReportSheet());
    ReportFitsPage = false;
}

void EnsureReportSheet(const QString& reportKey) {
    // Sheets that are already defined are kept, together with their line assignments. A sheet left
    // over from an earlier report would therefore be taken for this one's.
    if (ReportSheets.size() > 1) return;
    ReportSheet sheet;
    sheet.SheetName = reportKey;
    sheet.HeaderLine = 1;
    sheet.Columns = ReportColumns;
    // Without entry 0 the column count, size less one, would come out as -1.
    if (sheet.Columns.empty()) sheet.Columns.resize(1);
    // Makes sure that entry 0 exists, so the new sheet lands at index 1 even if the vector was
    // empty.
    ReportSheets.resize(1);
    ReportSheets.push_back(std::move(sheet));
    // Rebuilt so that line i has its name at index i. Lines added after this call have no entry
    // and would be missing from the export.
    LineSheet.clear();
    LineSheet.reserve(LineCount + 1);
    LineSheet << QString();
    for (qint32 i = 1; i <= LineCount; ++i) LineSheet << reportKey;
}

void AppendReportToFile(const QString& filePath, int leadingCount, const QString& value1, const QString& value2,
                        const QString& value3, const QString& value4, const QString& value5) {
    const QString linuxPath = ToLinuxPath(filePath);
    FileStatus status;
    const bool exists = StatFile(linuxPath, status) == 0;
    if (exists && status.isDir) {
        ReportFileError(filePath, SystemErrorText(EISDIR));
        return;
    }
    // An existing but empty file is treated like an absent one: it gets the header line and is
    // written whole.
    const bool hasContent = exists && status.size > 0;
    // Why the file may not be written, as the system says it (a read-only
    // file system is no missing permission).
    if (exists && ::access(QFile::encodeName(linuxPath).constData(), W_OK) != 0) {
        ReportFileError(filePath, SystemErrorText(errno));
        return;
    }

    // Only five leading values exist; the header's blank lead cells match them.
    const int count = std::clamp(leadingCount, 0, 5);
    const QString values[5] = {value1, value2, value3, value4, value5};
    QString lead;
    for (int v = 0; v < count; ++v) lead += values[v] + Tab;
    // The header gets one tab for each leading value, which keeps its titles above their columns.
    // With two values, "PC1" and "Audit", a data line starts with "PC1", tab, "Audit", tab, and
    // the header with two tabs.
    const QString headerLead(count, QLatin1Char('\t'));
    QString added;
    for (qint32 i = hasContent ? 2 : 1; i <= LineCount; ++i)
        added += (i == 1 ? headerLead : lead) + ReportLine(i) + CrLf;

    // A failure that brings no error number is reported as 75, so the message has a number to take
    // its reason from.
    const auto writeFailed = [&](int number) { ReportFileError(filePath, number ? number : 75); };
    // The file keeps one encoding: new lines that the file's own encoding
    // holds are appended (an audit appends once per policy, so rewriting the
    // file each time would grow with the square of its length). A failed
    // append is taken back.
    QString text;
    if (hasContent) {
        QByteArray head;
        char last = 0;
        // Three bytes are enough to recognise the UTF-8 mark at the start, and the last byte tells
        // whether the final line was ended. The file need not be read whole for an append.
        if (const int failed = ReadFileEnds(linuxPath, 3, head, last)) {
            ReportFileError(filePath, failed);
            return;
        }
        // An existing last line without its end would run into the first new line.
        const QString joined = last == '\r' || last == '\n' ? added : CrLf + added;
        const bool utf8 = head.startsWith("\xEF\xBB\xBF");
        if (utf8 || FitsCodePage(joined)) {
            const QByteArray bytes = utf8 ? joined.toUtf8() : ToCodePage(joined);
            // Nothing is left to add when the report has only its header line and the file's last
            // line is already ended.
            if (bytes.isEmpty()) return;
            if (const int failed = AppendToFile(linuxPath, bytes)) writeFailed(failed);
            return;
        }
        // A character the code page lacks: the whole file is written again,
        // as UTF-8 (to a temporary name, then renamed, so a failed write
        // leaves it as it was).
        QByteArray old;
        if (const int failed = ReadWholeFile(linuxPath, old)) {
            ReportFileError(filePath, failed);
            return;
        }
        // joined is used here and not added, so the line end that the old text may lack is kept in
        // this case too.
        text = DecodeSystemText(old) + joined;
    } else {
        text = added;
    }

    QString error;
    // Both a new file and a rewritten one are written here; appends have returned before this
    // point.
    if (!WriteFileAtomically(linuxPath, EncodeSystemText(text), &error)) ReportFileError(filePath, error);
}

QString WorksheetNameFor(const QString& sheetName, const QStringList& takenNames) {
    QString name = sheetName;
    for (QChar& c : name)
        if (ForbiddenInSheetName(c)) c = QLatin1Char('_');
    if (name.size() >= SpreadsheetMaxSheetName) name.truncate(SpreadsheetMaxSheetName - 1);
    // The spreadsheet refuses an apostrophe at either end of a name.
    if (name.startsWith(QLatin1Char('\''))) name[0] = QLatin1Char('_');
    // Tested after the cut, because shortening the name can bring an inner apostrophe to its end.
    if (name.endsWith(QLatin1Char('\''))) name[name.size() - 1] = QLatin1Char('_');
    if (name.isEmpty()) name = QStringLiteral("Sheet");
    auto taken = [&](const QString& candidate) {
        for (const QString& t : takenNames)
            if (t.compare(candidate, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (!taken(name)) return name;
    // Each number gives a different name and the taken names are finite, so the loop ends. The
    // base is cut by the length of the suffix, one character more from " (10)" on, which keeps the
    // number whole.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        QString candidate = name.left(SpreadsheetMaxSheetName - suffix.size());
        candidate += suffix;
        if (!taken(candidate)) return candidate;
    }
}

QStringList ShownReportLines() {
    QStringList out;
    // Needs ReportSheets as it was before EnsureReportSheet: once a sheet is added, the report no
    // longer counts as plain and its lines come out unchanged.
    const bool plain = ReportSheets.size() <= 1 && ReportColumns.size() > 1;
    for (qint32 i = 1; i <= LineCount; ++i) {
        if (!plain) {
            out << ReportLine(i);
            continue;
        }
        const QStringList fields = ReportLine(i).split(QLatin1Char('\t'));
        QStringList shown;
        // Column c belongs to field c - 1, since the fields count from 0. A width of 50 or less
        // marks a column that is not shown: widths 1200, 0 and 900 turn the fields A, B, C into A
        // and C. Fields beyond the last column are dropped.
        for (qsizetype c = 1; c < qsizetype(ReportColumns.size()) && c <= fields.size(); ++c)
            if (ReportColumns[size_t(c)].Width > 50) shown << fields[c - 1].trimmed();
        out << shown.join(QLatin1Char('\t'));
    }
    return out;
}

void ExportToExcel(const std::function<void(const QString&)>& progress, const QString& reportKey) {
    auto say = [&](const QString& text) {
        if (progress) progress(text);
    };
    SpreadsheetError error;
    std::unique_ptr<SpreadsheetApplication> app = SpreadsheetApplication::Create(&error);
    SpreadsheetWorkbook* book = nullptr;
    // Reads error, book and app as they are at the time of the call, so error must be set before
    // it. The workbook is closed before the application quits, and callers must return at once,
    // because the sheets they refer to are gone.
    auto fail = [&]() {
        const QString message = ExportErrorMessage(error);
        if (!message.isEmpty()) MsgBox(message, vbOKOnly | vbInformation);
        if (book) book->Close();
        if (app) app->Quit();
        ClearReportSheets();
    };
    if (!app) {
        // Create may fail without giving a number; this one leads to the message that the
        // spreadsheet program is not installed.
        if (error.Number == 0)
            error = {SpreadsheetErrNoServer, QStringLiteral("ActiveX component can't create object")};
        fail();
        return;
    }
    book = app->AddWorkbook(reportKey);
    EnsureReportSheet(reportKey);

    QElapsedTimer sinceProgress;
    const int sheetCount = int(ReportSheets.size()) - 1;
    for (int s = 1; s <= sheetCount; ++s) {
        // This reference holds only while ReportSheets keeps its size, so the progress callback
        // must not add or clear sheets.
        const ReportSheet& sheet = ReportSheets[size_t(s)];
        // Worksheets that the new workbook already has are used first, and further ones are added
        // when they run out.
        SpreadsheetSheet* ws = book->Worksheet(s);
        if (!ws) ws = book->AddWorksheet();
        // The sheet's own present name is left out, so it can be kept. The names of worksheets
        // still waiting for their turn count as taken.
        QStringList others;
        for (int w = 1; w <= book->WorksheetCount(); ++w)
            if (book->Worksheet(w) != ws) others << book->Worksheet(w)->Name();
        if (!ws->SetName(WorksheetNameFor(sheet.SheetName, others), &error)) {
            fail();
            return;
        }
        const int columnCount = int(sheet.Columns.size()) - 1;
        int row = 0;
        for (qint32 i = 1; i <= LineCount; ++i) {
            // Compares with the report's sheet name, not the worksheet name, which may have been
            // altered. The row number counts only this sheet's lines, so there are no gaps even
            // when the lines of several sheets are mixed.
            if (SheetOfLine(i) != sheet.SheetName) continue;
            ++row;
            // The timer is not valid before its first start, so the first line is announced at
            // once and later ones at most about once a second, across all sheets.
            if (!sinceProgress.isValid() || sinceProgress.elapsed() > 1000) {
                say(QStringLiteral("Loading") + Str(i) + QStringLiteral(" out of") + Str(LineCount - 1) +
                    QStringLiteral(" into sheet ") + sheet.SheetName);
                sinceProgress.start();
            }
            if (i == sheet.HeaderLine) {
                ws->SetRowBold(row);
                // Hidden columns get no worksheet column, so wsColumn falls behind c. Widths 1500,
                // 0 and 3000 set worksheet columns 1 and 2 to 15 and 30; above 25000 the width
                // stays at 250.
                int wsColumn = 0;
                for (int c = 1; c <= columnCount; ++c) {
                    const qint32 width = sheet.Columns[size_t(c)].Width;
                    if (width <= 50) continue;
                    ws->SetColumnWidth(++wsColumn, width <= 25000 ? width / 100.0 : 250.0);
                }
            }
            if (BoldLine(i)) ws->SetRowBold(row);
            const QStringList fields = ReportLine(i).split(QLatin1Char('\t'));
            int wsColumn = 0;
            for (int c = 1; c <= columnCount && c <= fields.size(); ++c) {
                // The limit must match the one used for the widths above, or values would land in
                // columns sized for others.
                if (sheet.Columns[size_t(c)].Width <= 50) continue;
                // The lists' blanks (a number's sign place, a name's indent)
                // are no part of the value; a number is written as one.
                ws->SetCell(row, ++wsColumn, fields[c - 1].trimmed());
            }
        }
    }
    say(QStringLiteral("Finished Loading"));
    const QString place = ChooseSpreadsheetFile(reportKey);
    if (place.isEmpty()) {
        // The exact text makes fail close the workbook without a message.
        error = {SpreadsheetErrApplication, QStringLiteral("Cancel was selected")};
        fail();
        return;
    }
    // The workbook is shown only once it has been saved. After success neither Close nor Quit is
    // called, which leaves it open for the user.
    if (!book->SaveAs(place, &error) || !app->SetVisible(true, &error)) {
        fail();
        return;
    }
    ClearReportSheets();
}

// Reading the constant ties callers of this function to the object file in which the start values
// are registered.
bool ReportsResetLinked() { return kRegisteredReports; }

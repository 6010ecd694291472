/*
 * Copies a list's header and rows into the shared report buffers, and sends the report in those
 * buffers to a printer, a text file or a spreadsheet. The CaptureListView overloads end in
 * CaptureModelRows, which fills the buffers; ShowPrintDialog then opens the modal window, whose
 * buttons lead to OkCmd_Click. PrintReport needs the printer that OkCmd_Click sets up first. The
 * buffers are global and count lines, columns and sheets from 1, with a filler at 0, so they must
 * be filled before the window opens; closing it clears the report sheets.
 */
#include "foundation/PrintMsgBox.h"

#include "foundation/OKGeneral.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Under this key each report key has a value with the path of its last saved text file, which
// ShowPrintDialog reads back as the next proposal.
QString PrintFilesKey() { return GetProgramRegRoot() + QStringLiteral("\\PrintFiles"); }
QString PrintToFileKey() { return GetProgramRegRoot() + QStringLiteral("\\PrintToFile"); }

// Empty text counts as blank; a character other than space or tab, such as a non-breaking space,
// counts as text.
bool IsBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

// The text cut from its end, with ".." appended, so that it is narrower than
// the room (or nothing of it is left).
QString CutToRoom(const QString& text, double room, const std::function<double(const QString&)>& width) {
    const QString dots = QStringLiteral("..");
    // Widths grow with the length, so the longest fitting prefix is found by
    // halving instead of removing one character at a time.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        // Rounding up keeps the search moving: with lo = 2 and hi = 3, mid is 3, so either branch
        // ends it. Rounding down would give 2 and could repeat forever. When not even one
        // character fits, lo stays 0 and the result is just the dots.
        const int mid = (lo + hi + 1) / 2;
        if (width(text.left(mid) + dots) < room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A character outside the basic plane takes two UTF-16 units; a cut between them would leave
    // half a character, so the first half goes too.
    if (lo > 0 && text[lo - 1].isHighSurrogate()) --lo;
    return text.left(lo) + dots;
}
}  // namespace

// ---- capture and opening ----

void CaptureListView(QTreeWidget* listView, bool selectedOnly) {
    // The cast picks the QTreeView overload; without it this function would call itself endlessly.
    CaptureListView(static_cast<QTreeView*>(listView), selectedOnly);
}

namespace {
// Both kinds of model-backed list: a tree view's top-level rows, a table's rows.
template <typename View>
void CaptureModelRows(View* listView, bool selectedOnly) {
    // Entry 0 is a filler, since PrintReport reads columns from 1: list column 0 belongs to entry
    // 1, and field c - 1 of a line belongs to entry c.
    ReportColumns.assign(1, ReportColumn());
    // Makes PrintReport measure the texts and choose the page orientation instead of using the
    // screen widths.
    ReportFitsPage = true;
    const QAbstractItemModel* model = listView->model();
    const int columns = model->columnCount();
    QStringList titles;
    for (int c = 0; c < columns; ++c) {
        // A hidden column stays in the report with width 0, so that fields and columns keep the
        // same numbering; PrintReport passes over it by that width.
        const int pixels = listView->isColumnHidden(c) ? 0 : listView->columnWidth(c);
        const int align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        AddReportColumn(pixels * TwipsPerPixel, (align & Qt::AlignRight) != 0);
        titles << ReportField(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    LineBuffer.clear();
    LineBuffer << QString() << titles.join(Tab);
    LineCount = 1;
    const int rows = model->rowCount();
    const QItemSelectionModel* selection = listView->selectionModel();
    for (int r = 0; r < rows; ++r) {
        // Only the cell in column 0 is asked, so a row selected in other columns alone is left
        // out. Without a selection model, selectedOnly yields just the titles.
        if (selectedOnly && !(selection && selection->isSelected(model->index(r, 0)))) continue;
        QStringList cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c) cells << ReportField(model->index(r, c).data(Qt::DisplayRole).toString());
        LineBuffer << cells.join(Tab);
        ++LineCount;
    }
}
}  // namespace

void CaptureListView(QTreeView* listView, bool selectedOnly) { CaptureModelRows(listView, selectedOnly); }

void CaptureListView(QTableView* listView, bool selectedOnly) { CaptureModelRows(listView, selectedOnly); }

namespace {
// A view and its header as the capture asks a table for its columns.
struct ViewWithHeader {
    // Gives CaptureModelRows the few calls it makes on a view, with column widths and hidden state
    // taken from the separate header. Both pointers are borrowed for the length of the capture.
    QAbstractItemView* view;
    const QHeaderView* columns;
    QAbstractItemModel* model() const { return view->model(); }
    QItemSelectionModel* selectionModel() const { return view->selectionModel(); }
    bool isColumnHidden(int c) const { return columns->isSectionHidden(c); }
    int columnWidth(int c) const { return columns->sectionSize(c); }
};
}  // namespace

void CaptureListView(QAbstractItemView* listView, const QHeaderView* columns, bool selectedOnly) {
    ViewWithHeader view{listView, columns};
    CaptureModelRows(&view, selectedOnly);
}

void ShowPrintDialog(const QString& reportKey, bool tooWide) {
    PrintMsgBox dialog(QApplication::activeWindow());
    // MayExist keeps a report that was never saved from raising a box; the proposal is then empty.
    dialog.TextFile = GetRegString(HKEY_CURRENT_USER, PrintFilesKey(), reportKey, MayExist, IgnoreAccessDenied, false);
    if (tooWide) {
        dialog.OkCmd[0]->setEnabled(false);
        // Replaces the columns with 100 left-aligned ones of 1000 twips each, plus the filler at
        // 0.
        ReportColumns.assign(101, ReportColumn{1000, false});
    }
    dialog.RepKey = reportKey;
    ShowModal(&dialog);
}

// ---- the window ----

PrintMsgBox::PrintMsgBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintMsgBox"));
    setWindowTitle(QStringLiteral("Print "));
    Status = new QLabel(QStringLiteral("Select the method of Printing..."), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setMinimumWidth(360);
    const QString captions[3] = {QStringLiteral("Print .."), QStringLiteral("Save As .."),
                                 QStringLiteral("Export to Excel")};
    auto* actions = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("OkCmd_%1").arg(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { OkCmd_Click(i); });
        OkCmd.push_back(b);
        actions->addWidget(b);
    }
    HelpCmd = new QPushButton(QStringLiteral("Help"), this);
    HelpCmd->setObjectName(QStringLiteral("HelpCmd"));
    HelpCmd->setAutoDefault(false);
    CanCmd = new QPushButton(QStringLiteral("Cancel"), this);
    CanCmd->setObjectName(QStringLiteral("CanCmd"));
    CanCmd->setAutoDefault(false);
    connect(HelpCmd, &QPushButton::clicked, this, &PrintMsgBox::HelpCmd_Click);
    connect(CanCmd, &QPushButton::clicked, this, &PrintMsgBox::CanCmd_Click);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(HelpCmd);
    closing->addWidget(CanCmd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Status);
    layout->addLayout(actions);
    layout->addLayout(closing);
    RestoreFormPosition(this, QString());
}

PrintMsgBox::~PrintMsgBox() {
    // A window closed through done() has already been unloaded; this covers one destroyed without
    // it, so the unloading runs once either way.
    if (!unloaded_) Form_Unload();
}

// QDialog sends accept, reject and the title bar's close button through here, so the position is
// saved while the window is still shown.
void PrintMsgBox::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

bool PrintMsgBox::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(e);
}

void PrintMsgBox::Form_Unload() {
    unloaded_ = true;
    SaveFormPosition(this, QString());
    ClearReportSheets();
}

void PrintMsgBox::Form_Activate() { ShowHelp(HelpContextID, true); }

void PrintMsgBox::HelpCmd_Click() { ShowHelp(HelpContextID, false); }

void PrintMsgBox::CanCmd_Click() { reject(); }

void PrintMsgBox::OkCmd_Click(int index) {
    switch (index) {
        case 0: {
            // Created at the first print and kept with the window, so a second try starts from the
            // settings chosen before.
            if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            // A cancelled printer dialog returns without accept(), which leaves this window open
            // for another choice.
            if (!CurrentUi().PrinterDialog(printer_.get())) return;
            QString why;
            if (!PrintReport(&why)) {
                MsgBox(QStringLiteral("Unexpected error:") + Cr + why, vbOKOnly);
                return;
            }
            accept();
            return;
        }
        case 1: {
            FileDialogRequest request;
            request.title = QStringLiteral("Select Destination file");
            // Either kind of slash may separate the folder. For "C:\Reports\a.txt" cut is 10,
            // giving the folder "C:\Reports" and the name "a.txt"; without a slash it is -1 and
            // the whole text is the name.
            const int cut =
                int(std::max(TextFile.lastIndexOf(QLatin1Char('\\')), TextFile.lastIndexOf(QLatin1Char('/'))));
            if (cut >= 0) {
                request.initialDir = TextFile.left(cut);
                request.fileName = TextFile.mid(cut + 1);
            } else {
                request.fileName = TextFile;
            }
            request.filter = QStringLiteral("Text Files (.TXT)|*.TXT|All Files|*.*");
            request.mustExist = false;
            // The file dialog does not ask about overwriting, because the final name is known only
            // after the extension is added below; the question is asked there instead.
            request.overwritePrompt = false;
            const QString chosen = CurrentUi().GetSaveFileName(request);
            if (chosen.isEmpty()) return;
            // Kept even if the overwrite question is answered with No, so the next Save As
            // proposes this name.
            TextFile = chosen;
            QString path = chosen;
            const int slash = int(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
            // Only the part after the last slash is searched for a dot: "D:\v1.2\list" still
            // becomes "D:\v1.2\list.Txt".
            if (!path.mid(slash + 1).contains(QLatin1Char('.'))) path += QStringLiteral(".Txt");
            if (QFileInfo::exists(ToLinuxPath(path)) &&
                MsgBox(QStringLiteral("'") + path + QStringLiteral("' already exists.") + Cr +
                           QStringLiteral("OK to overwrite?"),
                       vbYesNo) != vbYes)
                return;
            FileChanged = true;
            // SaveFile's outcome is read from this shared variable afterwards, so an error left by
            // an earlier file must be cleared first.
            FileErrorState = 0;
            {
                // The file holds the columns shown, not the list's hidden
                // ones; the report itself stays as it was captured.
                const QStringList captured = LineBuffer;
                const qint32 capturedCount = LineCount;
                // The empty string in front keeps the first text line at index 1, where the
                // buffers begin.
                LineBuffer = QStringList{QString()} + ShownReportLines();
                SaveFile(path, false, false);
                LineBuffer = captured;
                LineCount = capturedCount;
            }
            // After a failed save the window stays open and the path is not remembered.
            if (FileErrorState != 0) return;
            SetRegString(HKEY_CURRENT_USER, PrintFilesKey(), RepKey, path, MayExist);
            accept();
            return;
        }
        case 2: {
            if (RepKey.isEmpty()) RepKey = QStringLiteral("Varnek");
            // The lines count from 1, so 10 lines need 11 entries. A captured list does not set
            // LineBold at all, and the missing entries become not bold.
            if (LineBold.size() < size_t(LineCount) + 1) LineBold.resize(size_t(LineCount) + 1, false);
            // Sheet 0 is a filler, so a size of 3 is the first that means two real sheets.
            if (ReportSheets.size() > 2) MsgBox(QStringLiteral("Note: Multiple Worksheets will be created"), vbOKOnly);
            ExportToExcel(
                [this](const QString& text) {
                    Status->setText(text);
                    // The export runs inside the click handler, where the event loop cannot paint;
                    // repaint() shows the progress text at once.
                    Status->repaint();
                },
                RepKey);
            accept();
            return;
        }
        default: return;
    }
}

// Measures in the printer's own font metrics. Horizontal positions are kept in twips (1440 to the
// inch) and turned into device dots when drawn, while y and the page height are in dots
// throughout. All layout is settled before the painter starts, and the captured lines are copied,
// so the report buffers are not changed by the fitting.
bool PrintMsgBox::PrintReport(QString* error) {
    EnsureReportSheet(RepKey);
    if (!printer_) {
        if (error) *error = QStringLiteral("The printer cannot be opened.");
        return false;
    }
    // Printed text is never smaller than this: a report wider than the page
    // takes more pages instead.
    constexpr double kSmallestPoints = 8;
    QFont font = QApplication::font();
    // A font sized in pixels reports -1 points, which also fails this test and gets the minimum.
    if (!(font.pointSizeF() >= kSmallestPoints)) font.setPointSizeF(kSmallestPoints);
    const double dpi = printer_->resolution();
    const QFontMetricsF metrics(font, printer_.get());
    // Positions and widths are twips from the left edge of the printable area.
    auto textWidth = [&](const QString& t) { return metrics.horizontalAdvance(t) * 1440.0 / dpi; };
    // At 600 dots per inch, 240 twips become 100 dots.
    auto toDevice = [dpi](double twips) { return twips * dpi / 1440.0; };

    // Each sheet's lines split into fields once; the last field that is not
    // blank decides whether a long left-aligned cell may run on.
    struct SheetLines {
        std::vector<QStringList> lines;
        std::vector<int> lastText;
        std::optional<size_t> header;  // repeated at the top of every page it runs on to
        std::vector<ReportColumn> columns;
    };
    std::vector<SheetLines> sheets(ReportSheets.size());
    for (size_t s = 1; s < ReportSheets.size(); ++s) {
        const ReportSheet& sheet = ReportSheets[s];
        SheetLines& out = sheets[s];
        for (qint32 i = 1; i <= LineCount; ++i) {
            // Lines are matched to a sheet by name; one beyond the end of LineSheet has an empty
            // name and goes to a sheet without a name.
            if ((i < LineSheet.size() ? LineSheet[i] : QString()) != sheet.SheetName) continue;
            // HeaderLine counts in the whole buffer, but the header is needed as an index into
            // this sheet's own lines. The size before the line is added is that index.
            if (i == sheet.HeaderLine) out.header = out.lines.size();
            out.lines.push_back((i < LineBuffer.size() ? LineBuffer[i] : QString()).split(QLatin1Char('\t')));
            // Stays -1 for a line with no text at all.
            int last = -1;
            for (int f = int(out.lines.back().size()) - 1; f >= 0; --f)
                if (!IsBlank(out.lines.back()[f])) {
                    last = f;
                    break;
                }
            out.lastText.push_back(last);
        }
        out.columns = sheet.Columns;
    }

    // A list captured from the screen prints as one table: each shown column
    // as wide as its widest text and a gap, whatever width it had on the
    // screen, on a portrait page or, when that is too narrow, a landscape one.
    constexpr double kGap = 240;
    constexpr double kLeft = 200;
    const bool fit = ReportFitsPage;
    if (fit) {
        double widest = 0;
        for (size_t s = 1; s < sheets.size(); ++s) {
            std::vector<ReportColumn>& columns = sheets[s].columns;
            double total = kLeft;
            for (size_t c = 1; c < columns.size(); ++c) {
                if (columns[c].Width <= 0) continue;  // hidden on the screen
                double w = 0;
                for (const QStringList& line : sheets[s].lines)
                    if (int(c) - 1 < line.size()) w = std::max(w, textWidth(line[int(c) - 1]));
                // Rounded up so the text still fits once the gap is taken off again: 1000.4 twips
                // of text give a width of 1241, which leaves 1001 for it.
                columns[c].Width = qint32(std::ceil(w + kGap));
                total += columns[c].Width;
            }
            widest = std::max(widest, total);
        }
        QPageLayout portrait = printer_->pageLayout();
        portrait.setOrientation(QPageLayout::Portrait);
        const double portraitWidth = portrait.paintRect(QPageLayout::Inch).width() * 1440.0;
        // One orientation serves all the sheets, chosen by the widest. It must be set before
        // painter.begin, since begin opens the first page and a later change would apply from the
        // next page on.
        printer_->setPageOrientation(widest > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QPainter painter;
    if (!painter.begin(printer_.get())) {
        if (error) *error = QStringLiteral("The printer cannot be opened.");
        return false;
    }
    painter.setFont(font);
    const QRectF area = printer_->pageLayout().paintRectPixels(int(dpi));
    const double pageWidth = area.width() * 1440.0 / dpi;
    const double pageHeight = area.height();
    const double lineHeight = metrics.lineSpacing();
    double y = 0;
    auto newPage = [&] {
        if (y <= 0) return;  // the page is still empty
        printer_->newPage();
        y = 0;
    };

    for (size_t s = 1; s < sheets.size(); ++s) {
        const SheetLines& sheet = sheets[s];
        const std::vector<QStringList>& lines = sheet.lines;
        const std::vector<ReportColumn>& columns = sheet.columns;
        newPage();
        const int columnCount = int(columns.size()) - 1;
        // The columns that fit across the page print together; the rest
        // follow on pages of their own.
        for (int first = 1; first <= columnCount;) {
            newPage();
            int taken = 0;
            for (double x = kLeft; first + taken <= columnCount; ++taken) {
                const double w = columns[size_t(first + taken)].Width;
                // The first column of a group is taken even when wider than the page; otherwise
                // taken would stay 0 and the outer loop would not advance. With a page of 11000
                // and three columns of 4000, x goes 200, 4200, 8200; the third would reach 12200,
                // so two print here and the third starts the next group.
                if (taken > 0 && x + w > pageWidth) break;
                x += w;
            }
            const auto printLine = [&](size_t l) {
                double x = kLeft;
                for (int c = first; c < first + taken; ++c) {
                    const ReportColumn& column = columns[size_t(c)];
                    const int field = c - 1;
                    // A fitted column keeps its gap on the right; one wider
                    // than the page is cut at the page's edge.
                    double room = column.Width - (fit ? kGap : 50);
                    if (fit) room = std::min(room, pageWidth - x);
                    // This also skips hidden columns, whose width of 0 leaves a negative room.
                    if (room < 1) continue;
                    // A line with fewer fields than columns prints empty cells for the rest.
                    QString cell = field < lines[l].size() ? lines[l][field] : QString();
                    double w = textWidth(cell);
                    // Outside a fitted report, a long left-aligned cell may run past its column
                    // when no later field in the line has text to be overprinted. Other cells that
                    // are too wide are cut.
                    if (w > room && !(!fit && !column.RightAligned && sheet.lastText[l] <= field)) {
                        cell = CutToRoom(cell, room, textWidth);
                        w = textWidth(cell);
                    }
                    // Right-aligned text ends where the room ends: with x = 200, room 1000 and
                    // text 600 wide it starts at 600.
                    const double start = column.RightAligned ? x + room - w : x;
                    // drawText places the baseline, so the ascent is added to put the top of the
                    // text at y.
                    painter.drawText(QPointF(toDevice(start), y + metrics.ascent()), cell);
                    x += column.Width;
                }
                y += lineHeight;
            };
            for (size_t l = 0; l < lines.size(); ++l) {
                // Without the test for y > 0, a page lower than one line would be ejected empty
                // before each line.
                if (y > 0 && y + lineHeight > pageHeight) {
                    printer_->newPage();
                    y = 0;
                    // The header is repeated only for lines after it; when l is the header itself,
                    // the call below prints it.
                    if (sheet.header && *sheet.header < l) printLine(*sheet.header);
                }
                printLine(l);
            }
            first += taken;
        }
    }
    painter.end();
    SetRegString(HKEY_CURRENT_USER, PrintToFileKey(), RepKey, QStringLiteral("No"), MayExist);
    return true;
}

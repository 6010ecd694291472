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

#include <optional>

namespace {
QString PrintFilesKey() { return GetProgramRegRoot() + QStringLiteral("\\PrintFiles"); }
QString PrintToFileKey() { return GetProgramRegRoot() + QStringLiteral("\\PrintToFile"); }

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
        const int mid = (lo + hi + 1) / 2;
        if (width(text.left(mid) + dots) < room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && text[lo - 1].isHighSurrogate()) --lo;
    return text.left(lo) + dots;
}
}  // namespace

// ---- capture and opening ----

void CaptureListView(QTreeWidget* listView, bool selectedOnly) {
    CaptureListView(static_cast<QTreeView*>(listView), selectedOnly);
}

namespace {
// Both kinds of model-backed list: a tree view's top-level rows, a table's rows.
template <typename View>
void CaptureModelRows(View* listView, bool selectedOnly) {
    ReportColumns.assign(1, ReportColumn());
    ReportFitsPage = true;
    const QAbstractItemModel* model = listView->model();
    const int columns = model->columnCount();
    QStringList titles;
    for (int c = 0; c < columns; ++c) {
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

void ShowPrintDialog(const QString& reportKey, bool tooWide) {
    PrintMsgBox dialog(QApplication::activeWindow());
    dialog.TextFile = GetRegString(HKEY_CURRENT_USER, PrintFilesKey(), reportKey, MayExist, IgnoreAccessDenied, false);
    if (tooWide) {
        dialog.OkCmd[0]->setEnabled(false);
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
    if (!unloaded_) Form_Unload();
}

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
            if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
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
            request.overwritePrompt = false;
            const QString chosen = CurrentUi().GetSaveFileName(request);
            if (chosen.isEmpty()) return;
            TextFile = chosen;
            QString path = chosen;
            const int slash = int(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
            if (!path.mid(slash + 1).contains(QLatin1Char('.'))) path += QStringLiteral(".Txt");
            if (QFileInfo::exists(ToLinuxPath(path)) &&
                MsgBox(QStringLiteral("'") + path + QStringLiteral("' already exists.") + Cr +
                           QStringLiteral("OK to overwrite?"),
                       vbYesNo) != vbYes)
                return;
            FileChanged = true;
            FileErrorState = 0;
            {
                // The file holds the columns shown, not the list's hidden
                // ones; the report itself stays as it was captured.
                const QStringList captured = LineBuffer;
                const qint32 capturedCount = LineCount;
                LineBuffer = QStringList{QString()} + ShownReportLines();
                SaveFile(path, false, false);
                LineBuffer = captured;
                LineCount = capturedCount;
            }
            if (FileErrorState != 0) return;
            SetRegString(HKEY_CURRENT_USER, PrintFilesKey(), RepKey, path, MayExist);
            accept();
            return;
        }
        case 2: {
            if (RepKey.isEmpty()) RepKey = QStringLiteral("Varnek");
            if (LineBold.size() < size_t(LineCount) + 1) LineBold.resize(size_t(LineCount) + 1, false);
            if (ReportSheets.size() > 2) MsgBox(QStringLiteral("Note: Multiple Worksheets will be created"), vbOKOnly);
            ExportToExcel(
                [this](const QString& text) {
                    Status->setText(text);
                    Status->repaint();
                },
                RepKey);
            accept();
            return;
        }
        default: return;
    }
}

bool PrintMsgBox::PrintReport(QString* error) {
    EnsureReportSheet(RepKey);
    // A list captured from the screen prints as one table across the page:
    // turned to landscape when it is wider than the portrait page, and made
    // smaller, text and all, when it is wider still.
    const bool fit = ReportFitsPage;
    double widest = 0;
    if (fit && printer_) {
        for (size_t s = 1; s < ReportSheets.size(); ++s) {
            double w = 200;
            for (size_t c = 1; c < ReportSheets[s].Columns.size(); ++c) w += ReportSheets[s].Columns[c].Width;
            widest = std::max(widest, w);
        }
        QPageLayout portrait = printer_->pageLayout();
        portrait.setOrientation(QPageLayout::Portrait);
        const double portraitWidth = portrait.paintRect(QPageLayout::Inch).width() * 1440.0;
        printer_->setPageOrientation(widest > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QPainter painter;
    if (!printer_ || !painter.begin(printer_.get())) {
        if (error) *error = QStringLiteral("The printer cannot be opened.");
        return false;
    }
    // Positions are twips from the left edge of the printable area.
    const double dpi = printer_->resolution();
    auto toDevice = [dpi](double twips) { return twips * dpi / 1440.0; };
    const QRectF area = printer_->pageLayout().paintRectPixels(int(dpi));
    double pageWidth = area.width() * 1440.0 / dpi;
    double pageHeight = area.height();
    if (fit && widest > pageWidth) {
        const double scale = pageWidth / widest;
        painter.scale(scale, scale);
        pageWidth = widest;
        pageHeight /= scale;
    }
    const QFontMetricsF metrics(painter.font(), printer_.get());
    auto textWidth = [&](const QString& t) { return metrics.horizontalAdvance(t) * 1440.0 / dpi; };
    const double lineHeight = metrics.lineSpacing();
    double y = 0;
    auto newPage = [&] {
        if (y <= 0) return;  // the page is still empty
        printer_->newPage();
        y = 0;
    };

    for (size_t s = 1; s < ReportSheets.size(); ++s) {
        const ReportSheet& sheet = ReportSheets[s];
        newPage();
        // The sheet's lines split into fields once; the last field that is not
        // blank decides whether a long left-aligned cell may run on.
        std::vector<QStringList> lines;
        std::vector<int> lastText;
        // The sheet's header line, repeated at the top of every page it runs on to.
        std::optional<size_t> header;
        for (qint32 i = 1; i <= LineCount; ++i) {
            if ((i < LineSheet.size() ? LineSheet[i] : QString()) != sheet.SheetName) continue;
            if (i == sheet.HeaderLine) header = lines.size();
            lines.push_back((i < LineBuffer.size() ? LineBuffer[i] : QString()).split(QLatin1Char('\t')));
            int last = -1;
            for (int f = int(lines.back().size()) - 1; f >= 0; --f)
                if (!IsBlank(lines.back()[f])) {
                    last = f;
                    break;
                }
            lastText.push_back(last);
        }
        const int columnCount = int(sheet.Columns.size()) - 1;
        for (int first = 1; first <= columnCount;) {
            newPage();
            int taken = 0;
            for (double x = 200; first + taken <= columnCount; ++taken) {
                const double w = sheet.Columns[size_t(first + taken)].Width;
                if (taken > 0 && x + w > pageWidth) break;
                x += w;
            }
            const auto printLine = [&](size_t l) {
                double x = 200;
                for (int c = first; c < first + taken; ++c) {
                    const ReportColumn& column = sheet.Columns[size_t(c)];
                    const int field = c - 1;
                    const double room = column.Width - 50;
                    if (room < 1) continue;
                    QString cell = field < lines[l].size() ? lines[l][field] : QString();
                    double w = textWidth(cell);
                    if (w > room && !(!column.RightAligned && lastText[l] <= field)) {
                        cell = CutToRoom(cell, room, textWidth);
                        w = textWidth(cell);
                    }
                    const double start = column.RightAligned ? x + room - w : x;
                    painter.drawText(QPointF(toDevice(start), y + metrics.ascent()), cell);
                    x += column.Width;
                }
                y += lineHeight;
            };
            for (size_t l = 0; l < lines.size(); ++l) {
                if (y > 0 && y + lineHeight > pageHeight) {
                    printer_->newPage();
                    y = 0;
                    if (header && *header < l) printLine(*header);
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

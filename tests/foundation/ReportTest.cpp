/*
 * Drives the capture, append, print, save and export code of reports, and checks the files, stored
 * settings and message boxes that come out. A report lives in global lists that the tests share
 * with the tested code: text lines, a sheet name for each line, column widths and sheet
 * descriptions, with the data starting at index 1. A test fills them from a list widget or by
 * hand, queues the answers to the dialogs that will appear, and only then starts the action,
 * because the dialogs are answered while that call runs. PDFs are read back through pdftotext and
 * workbooks through the xlsx reader.
 */
#include "FullDisk.h"
#include "TestWorld.h"
#include "XlsxRead.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <csignal>

#include <sys/resource.h>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {
// The header line as captured, with the hidden column still in it. Capturing keeps that column at
// width 0; leaving it out is the work of the later print, save and export steps.
const QString kGpoHeader = "GPO Name\tVersion\tHidden\tStatus";

// Puts the global report lists back to an empty report before a test, since they outlive the
// fixture and would carry one test's lines into the next.
class Report : public testing::Test {
protected:
    void SetUp() override {
        SetSpreadsheetOpening(false);
        // Element 0 is a filler: report lines are numbered from 1, so an empty report is a list of
        // one blank string and not an empty list.
        LineBuffer = QStringList{QString()};
        ClearReportSheets();
        LineSheet = QStringList{QString()};
        // The tests save to C:\Reports, which is this folder on disk. It has to exist first, as a
        // save into a missing folder ends in an error box.
        QDir().mkpath(Drive() + "/Reports");
    }
    void TearDown() override { list.reset(); }

    static QString Drive() { return testworld::World() + "/machines/TESTPC/shares/C$"; }

    // A report-mode list as the screens build it: a right-aligned number
    // column, a hidden column and a centred one, sorted by name.
    QTreeWidget* MakeList() {
        // The fixture owns the widget; callers get a plain pointer that holds until list is reset
        // or MakeList runs again.
        list = std::make_unique<QTreeWidget>();
        list->setColumnCount(4);
        list->setHeaderLabels({"GPO Name", "Version", "Hidden", "Status"});
        // A stretched last section would take whatever width is left in the window, and the
        // captured width of Status could not be foretold from the 150 set below.
        list->header()->setStretchLastSection(false);
        // Pixel widths, which the capture stores in twips at 15 to the pixel: 200 becomes 3000, 80
        // becomes 1200 and 150 becomes 2250.
        list->setColumnWidth(0, 200);
        list->setColumnWidth(1, 80);
        list->setColumnWidth(2, 60);
        list->setColumnWidth(3, 150);
        list->setColumnHidden(2, true);
        list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        list->headerItem()->setTextAlignment(3, Qt::AlignHCenter | Qt::AlignVCenter);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setRootIsDecorated(false);
        // Deliberately out of name order, so a capture in insertion order would be told apart from
        // one in sort order. The numbers carry a leading blank, which must survive the capture but
        // not the save or the export.
        const QStringList rows[] = {
            {"Zeta Policy", " 7", "x3", "Enabled"},
            {QString::fromUtf8("Défaut Domain Policy"), " 3", "x1", "Enabled"},
            {"Alpha Policy", " 12", "x2", "Disabled"},
        };
        for (const QStringList& r : rows) list->addTopLevelItem(new QTreeWidgetItem(r));
        // From here on an item's index is its sorted place: topLevelItem(0) is Alpha Policy and
        // topLevelItem(2) is Zeta Policy, whatever the order of insertion.
        list->setSortingEnabled(true);
        list->sortByColumn(0, Qt::AscendingOrder);
        return list.get();
    }

    std::unique_ptr<QTreeWidget> list;
};

// Reads a setting below the program's own key of the current user. A value that was not stored
// comes back as empty text, which the tests use to show that nothing was remembered.
QString StoredValue(const QString& subKey, const QString& name) {
    return GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\" + subKey, name, MayExist, IgnoreAccessDenied,
                        true);
}

// The print dialog as ShowPrintDialog shows it: the action runs on the real
// window and clicks its buttons.
void OnPrintDialog(std::function<void(PrintMsgBox*)> action) {
    // Only queues the action; it runs inside the later ShowPrintDialog call. Whatever the action
    // captures by reference must therefore still exist at that point.
    testworld::Ui().AnswerModal(
        [action](QDialog* d) {
            auto* box = qobject_cast<PrintMsgBox*>(d);
            EXPECT_NE(box, nullptr);
            if (!box) return 0;
            // The box has to be really visible, because the actions tell whether a button closed
            // the dialog by asking isVisible() after the click.
            box->show();
            action(box);
            // The code that the clicked button left in the dialog is handed back as the outcome of
            // the modal call.
            return box->result();
        },
        "PrintMsgBox");
}

// The click is delivered before this returns, so a whole print, save or export, with its nested
// dialogs, has run by the next statement. A disabled button ignores it.
void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// Answers the printer dialog by printing to a PDF file; the hook may adjust
// the report to the page.
void PrintToPdf(const QString& pdf, std::function<void(QPrinter*)> hook = {}) {
    // Both arguments are captured by copy because the lambda runs later, within ShowPrintDialog,
    // when the caller's temporaries are gone.
    testworld::Ui().AnswerPrinter([pdf, hook](QPrinter* p) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        // Called once the printer is set up and before printing goes on. Sheets and column widths
        // that a hook stores here still take effect, and it is the first moment a test can measure
        // the page.
        if (hook) hook(p);
        // True stands for an accepted printer dialog; a test that wants Cancel queues an answer
        // returning false.
        return true;
    });
}

// Tests call this after the checks that need no PDF reader, so a machine without pdftotext still
// proves that a PDF was written before the rest is skipped.
bool HavePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The text of a PDF page (0: all pages, separated by form feeds).
QString PdfText(const QString& pdf, int page = 0) {
    // Keeps the text placed as on the page, so cells of one printed row stay on one line of the
    // output.
    QStringList args{"-layout"};
    // First and last page are the same number, which limits the output to that one page.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    // The final "-" sends the text to standard output instead of to a file beside the PDF.
    args << pdf << "-";
    QProcess p;
    p.start("pdftotext", args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext ends a page with a form feed, so "a\fb\f" splits into two texts and an empty tail that
// is skipped. A page with no text at all would be skipped as well; the count is one of pages that
// carry text.
int PdfPages(const QString& pdf) { return int(PdfText(pdf).split('\f', Qt::SkipEmptyParts).size()); }

// Converts the printable width from device pixels through inches to twips, 1440 to the inch: 4800
// pixels at 600 dpi are 8 inches, or 11520 twips.
double PrintableWidthTwips(QPrinter* p) {
    const QRectF area = p->pageLayout().paintRectPixels(p->resolution());
    return area.width() * 1440.0 / p->resolution();
}

// Puts the blank element 0 in front and leaves it out of LineCount: three lines give a buffer of
// four and a count of 3. Columns, sheets and LineSheet are left alone, so a test that needs them
// sets them itself.
void SetLines(const QStringList& lines) {
    LineBuffer = QStringList{QString()} + lines;
    LineCount = qint32(lines.size());
}
}  // namespace

// ---- capture ----

TEST_F(Report, CaptureTakesColumnsInIndexOrderAndRowsInSortOrder) {
    QTreeWidget* lv = MakeList();
    // Moves only the visual position. The column keeps its index 3, and the expected lines below
    // still end with Status.
    lv->header()->moveSection(3, 0);  // the user dragged Status to the front
    ReportSheets.resize(2);           // sheets of an earlier report stay
    CaptureListView(lv, false);

    // The header and three rows; the buffer is one longer for its unused element 0.
    EXPECT_EQ(LineCount, 4);
    ASSERT_EQ(LineBuffer.size(), 5);
    EXPECT_EQ(LineBuffer[1], kGpoHeader);
    EXPECT_EQ(LineBuffer[2], "Alpha Policy\t 12\tx2\tDisabled");
    EXPECT_EQ(LineBuffer[3], QString::fromUtf8("Défaut Domain Policy\t 3\tx1\tEnabled"));
    EXPECT_EQ(LineBuffer[4], "Zeta Policy\t 7\tx3\tEnabled");
    ASSERT_EQ(ReportColumns.size(), 5u);
    // The pixel widths times 15, with 0 for the hidden column. The entry must be there all the
    // same, so that column numbers keep matching the fields of a line.
    const qint32 widths[] = {3000, 1200, 0, 2250};
    const bool right[] = {false, true, false, false};  // the centred column prints left
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(ReportColumns[size_t(c)].Width, widths[c - 1]) << c;
        EXPECT_EQ(ReportColumns[size_t(c)].RightAligned, right[c - 1]) << c;
    }
    EXPECT_EQ(ReportSheets.size(), 2u);

    lv->sortByColumn(0, Qt::DescendingOrder);
    CaptureListView(lv, false);
    EXPECT_EQ(LineBuffer[2], "Zeta Policy\t 7\tx3\tEnabled");
}

TEST_F(Report, CaptureOfSelectedRowsAndEmptyLists) {
    QTreeWidget* lv = MakeList();
    // With no row selected, a capture of the selection yields the header alone and does not fall
    // back to the whole list.
    CaptureListView(lv, true);
    EXPECT_EQ(LineCount, 1);
    EXPECT_EQ(LineBuffer, (QStringList{"", kGpoHeader}));

    // The lower row is selected first, yet Alpha Policy must come out first: the list's order
    // counts, not the order of selecting.
    lv->topLevelItem(2)->setSelected(true);
    lv->topLevelItem(0)->setSelected(true);
    CaptureListView(lv, true);
    EXPECT_EQ(LineBuffer,
              (QStringList{"", kGpoHeader, "Alpha Policy\t 12\tx2\tDisabled", "Zeta Policy\t 7\tx3\tEnabled"}));
    EXPECT_EQ(LineCount, 3);

    // Clearing removes the rows but not the header, so the capture still has its first line.
    lv->clear();
    CaptureListView(lv, false);
    EXPECT_EQ(LineBuffer, (QStringList{"", kGpoHeader}));

    // A cell text cannot split its line or shift the columns after it.
    lv->addTopLevelItem(new QTreeWidgetItem(QStringList{"a\tb", "1\r\n2", "", "z"}));
    // Tab, carriage return and line feed each turn into one blank, so "1\r\n2" gets two of them.
    // The empty third cell keeps its tab, which leaves "z" in field four.
    CaptureListView(lv, false);
    EXPECT_EQ(LineBuffer[2], "a b\t1  2\t\tz");
}

TEST_F(Report, EnsureReportSheetMakesPlainReportsOneSheet) {
    SetLines({"H1\tH2", "a\tb", "c\td"});
    // Columns are appended behind an unused element 0, so these two are columns 1 and 2 and the
    // sheet ends up with a list of three.
    AddReportColumn(1500, false);
    AddReportColumn(900, true);
    // No sheet is defined yet, so one is made from the lines and the columns added above, under
    // the given name.
    EnsureReportSheet("GPOs");
    ASSERT_EQ(ReportSheets.size(), 2u);
    const ReportSheet& s = ReportSheets[1];
    EXPECT_EQ(s.SheetName, "GPOs");
    // A line number in the buffer, not a row of the sheet; for a report of one sheet the two are
    // the same.
    EXPECT_EQ(s.HeaderLine, 1);
    ASSERT_EQ(s.Columns.size(), 3u);
    EXPECT_EQ(s.Columns[2].Width, 900);
    EXPECT_TRUE(s.Columns[2].RightAligned);
    // One entry for each line in the buffer, the filler included, so that a line's sheet is found
    // under the line's own number.
    EXPECT_EQ(LineSheet, (QStringList{"", "GPOs", "GPOs", "GPOs"}));

    // Defined sheets stay as they are.
    ReportSheets.resize(3);
    ReportSheets[1].SheetName = "One";
    ReportSheets[2].SheetName = "Two";
    LineSheet = QStringList{"", "One", "Two", "Two"};
    // With sheets already defined the name passed in must go unused: neither the sheets nor the
    // assignment of lines may change.
    EnsureReportSheet("GPOs");
    EXPECT_EQ(ReportSheets.size(), 3u);
    EXPECT_EQ(ReportSheets[1].SheetName, "One");
    EXPECT_EQ(LineSheet, (QStringList{"", "One", "Two", "Two"}));
}

// ---- appending to a text file ----

TEST_F(Report, AppendWritesTheHeaderOnceWithLeadCells) {
    const QString file = "C:\\Reports\\orphan.TXT";
    SetLines({"Key\tValue", "HKLM\\A\t1", QString::fromUtf8("HKLM\\B\té")});
    // The 2 is the number of lead cells before the report's own fields. They are blank in the
    // header, which gives it two leading tabs, and filled with the two texts in the data lines.
    AppendReportToFile(file, 2, "corp.example.com", "Default Domain Policy");
    QByteArray expected =
        "\t\tKey\tValue\r\n"
        "corp.example.com\tDefault Domain Policy\tHKLM\\A\t1\r\n"
        "corp.example.com\tDefault Domain Policy\tHKLM\\B\t\xE9\r\n";
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(file)), expected);

    // The header is passed in again, but the file already has content, so only the data line is
    // added.
    SetLines({"Key\tValue", "HKCU\\C\t2"});
    AppendReportToFile(file, 2, "corp.example.com", "Other");
    expected += "corp.example.com\tOther\tHKCU\\C\t2\r\n";
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(file)), expected);

    // A character outside the code page turns the whole file into UTF-8.
    SetLines({"Key\tValue", QString::fromUtf8("HKCU\\Ω\t3")});
    // One lead cell this time, hence a single "x" before the key. Omega has no place in the
    // one-byte encoding, so the bytes already in the file must be converted too, or it would hold
    // two encodings.
    AppendReportToFile(file, 1, "x");
    // Reading the old bytes as Latin-1 is right here because the only one outside ASCII is E9,
    // which is é there as well; toUtf8 then makes it C3 A9.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(file)), "\xEF\xBB\xBF" + QString::fromLatin1(expected).toUtf8() +
                                                          QString::fromUtf8("x\tHKCU\\Ω\t3\r\n").toUtf8());
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Report, AppendToAMissingFolderSaysWhy) {
    SetLines({"Key", "a"});
    // The expected text is given with the answer, drive letter path and system reason included, so
    // the box must name the path the user knows and not the Linux one.
    testworld::Ui().AnswerMsgBox(vbOK, "Error saving C:\\Nowhere\\x.TXT: No such file or directory");
    AppendReportToFile("C:\\Nowhere\\x.TXT", 2, "a", "b");
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbOKOnly);
    // The missing folder is reported, not created.
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath("C:\\Nowhere\\x.TXT")));
}

TEST_F(Report, AppendKeepsTheFilesEncodingAndEndsAnUnendedLastLine) {
    const QString file = "C:\\Reports\\keys.TXT";
    const QString linux = ToLinuxPath(file);
    // Contents before and after one append with the lead cells "a" and "b". The files are not
    // empty, so "Key" must not be written again. In the third case a bare line feed counts as a
    // finished line and stays as it is, while the new line gets CR LF.
    struct Case {
        QByteArray before;  // the file as another program left it
        QString line;
        QByteArray after;
    } cases[] = {
        // UTF-8 with its mark stays UTF-8, even for text the code page holds.
        {"\xEF\xBB\xBF\t\tKey\r\n", "caf\u00e9", "\xEF\xBB\xBF\t\tKey\r\na\tb\tcaf\xC3\xA9\r\n"},
        // A last line without its end gets one before the new lines.
        {"\t\tKey", "x", "\t\tKey\r\na\tb\tx\r\n"},
        {"\t\tKey\n", "x", "\t\tKey\na\tb\tx\r\n"},
        // Bytes another program wrote stay as they were.
        {"\t\tK\x81y\r\n", "\u00e9", "\t\tK\x81y\r\na\tb\t\xE9\r\n"},
    };
    // Every case overwrites the same file first, so nothing from the case before can show in the
    // result.
    for (const Case& c : cases) {
        testworld::WriteFile(linux, c.before);
        SetLines({"Key", c.line});
        AppendReportToFile(file, 2, "a", "b");
        EXPECT_EQ(testworld::ReadFile(linux), c.after) << c.before.toStdString();
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A report on a read-only file system: the box gives the system's reason,
// not a missing permission.
TEST_F(Report, AppendOnAReadOnlyFileSystemSaysSo) {
    const QString file = "C:\\ReadOnly\\keys.TXT";
    testworld::FullDisk disk(ToLinuxPath("C:\\ReadOnly"));
    if (!disk.Mounted()) GTEST_SKIP() << "a read-only file system can be mounted here only by root";
    const QByteArray before = "\t\tKey\r\n";
    // Has to be written while the file system still takes writes; the switch to read-only comes
    // after it.
    testworld::WriteFile(ToLinuxPath(file), before);
    ASSERT_TRUE(disk.TurnReadOnly());
    SetLines({"Key", "a"});
    testworld::Ui().AnswerMsgBox(vbOK, "Error saving C:\\ReadOnly\\keys.TXT: Read-only file system");
    AppendReportToFile(file, 2, "a", "b");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
    // The error alone is not enough: the earlier contents must be there byte for byte.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(file)), before);
}

TEST_F(Report, AFailedAppendLeavesTheFileAsItWas) {
    const QString file = "C:\\Reports\\big.TXT";
    const QString linux = ToLinuxPath(file);
    // 7 + 100 + 2 = 109 bytes, so the limit set below is 173. The new line takes 5006 bytes with
    // its lead cells and line end, and cannot fit.
    const QByteArray before = "\t\tKey\r\n" + QByteArray(100, 'k') + "\r\n";
    testworld::WriteFile(linux, before);
    SetLines({"Key", QString(5000, QLatin1Char('v'))});
    // The process may not grow a file past a few bytes more: the append's
    // write lands in part, then fails.
    rlimit old{};
    // The limit and the signal handler belong to the whole process, so both old values are kept
    // and put back for the tests that follow.
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // append can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard limit untouched, an ordinary user may raise it
    // again afterwards.
    small.rlim_cur = rlim_t(before.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testworld::Ui().AnswerMsgBox(vbOK, "Error saving C:\\Reports\\big.TXT: File too large");
    AppendReportToFile(file, 2, "a", "b");
    // Restored before the checks, so reading the file and reporting failures run under normal
    // conditions.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    // The part that did get written must have been taken back.
    EXPECT_EQ(testworld::ReadFile(linux), before);
}

// ---- worksheet names ----

TEST_F(Report, WorksheetNamesAreMadeValidAndUnique) {
    const QString forty = "Resultant Policies of CORP-WS01 for Adm";  // 39 characters
    struct Case {
        QString sheet;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"GPOs", {}, "GPOs"},
        {"GPOs: base/alt [1] *?\\", {}, "GPOs_ base_alt _1_ ___"},
        {QString(30, 'a'), {}, QString(30, 'a')},
        {QString(31, 'a'), {}, QString(30, 'a')},
        {forty + "X", {}, forty.left(30)},
        {forty + "X", {forty.left(30)}, forty.left(27) + " (2)"},
        {forty + "Y", {forty.left(30), forty.left(27) + " (2)"}, forty.left(27) + " (3)"},
        {"load errors", {"Sheet1", "LOAD ERRORS"}, "load errors (2)"},
        {"'quoted'", {}, "_quoted_"},
        {"", {}, "Sheet"},
    };
    for (const Case& c : cases) {
        const QString name = WorksheetNameFor(c.sheet, c.taken);
        EXPECT_EQ(name, c.expected) << c.sheet.toStdString();
        // Excel accepts at most 31 characters in a worksheet name.
        EXPECT_LE(name.size(), 31);
    }
}

// ---- the print dialog: printing ----

TEST_F(Report, PrintsTheCapturedListToThePrinter) {
    CaptureListView(MakeList(), false);
    const QString pdf = testworld::Root() + "/out.pdf";
    OnPrintDialog([](PrintMsgBox* box) {
        EXPECT_EQ(box->windowTitle(), "Print ");
        EXPECT_EQ(box->Status->text(), "Select the method of Printing...");
        EXPECT_EQ(box->OkCmd[0]->text(), "Print ..");
        EXPECT_EQ(box->OkCmd[1]->text(), "Save As ..");
        EXPECT_EQ(box->OkCmd[2]->text(), "Export to Excel");
        EXPECT_TRUE(box->OkCmd[0]->isEnabled());
        // Runs the whole print, printer dialog included; a finished print closes the box, which
        // the next check sees.
        Click(box->OkCmd[0]);
        EXPECT_FALSE(box->isVisible());
    });
    PrintToPdf(pdf);
    // The key "GPOs" is also the name under which the choice is remembered. The flag is false for
    // a report that may be printed; true disables the Print button.
    ShowPrintDialog("GPOs", false);

    const QByteArray bytes = testworld::ReadFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF")) << "no PDF written";
    // Printing on paper is remembered as a choice too, and not only saving to a file.
    EXPECT_EQ(StoredValue("PrintToFile", "GPOs"), "No");
    EXPECT_EQ(ReportSheets.size(), 1u);  // closing the dialog clears the sheets
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = PdfText(pdf);
    for (const char* t : {"GPO Name", "Version", "Status", "Alpha Policy", "Zeta Policy", "Disabled", "12"})
        EXPECT_TRUE(text.contains(t)) << t << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Défaut Domain Policy")));
    EXPECT_FALSE(text.contains("Hidden"));  // a hidden column is not printed
    EXPECT_FALSE(text.contains("x1"));
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(Report, AWideCapturedListPrintsAcrossOneLandscapePageWithAHeaderOnEachPage) {
    // A list as wide as a full-screen GPO list: eleven columns, right-aligned
    // numbers among them.
    list = std::make_unique<QTreeWidget>();
    QStringList titles;
    for (int c = 0; c < 11; ++c) titles << QString("Column %1").arg(c + 1);
    titles[3] = "User Count";
    titles[4] = "Create Date";
    list->setColumnCount(11);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(false);
    // Eleven columns of 150 pixels are 1650 pixels, or 24750 twips: about 17 inches, more than an
    // A4 or Letter page offers even when turned. One page is possible only if the report is fitted
    // to it.
    for (int c = 0; c < 11; ++c) list->setColumnWidth(c, 150);
    list->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // Cells name their place, so a lost or cut one can be told: row 13 starts with R013C1. Column
    // 4 holds a right-aligned number next to the date in column 5, the pair most likely to run
    // together.
    const auto row = [](int r) {
        QStringList cells;
        for (int c = 0; c < 11; ++c) cells << QString("R%1C%2").arg(r, 3, 10, QChar('0')).arg(c + 1);
        cells[3] = QString("%1").arg(r * 7, 9);
        cells[4] = "2024-05-01 10:00";
        return cells;
    };
    for (int r = 1; r <= 13; ++r) list->addTopLevelItem(new QTreeWidgetItem(row(r)));
    // Captures anew for every print, because closing the dialog clears the sheets and because rows
    // are added between the two calls.
    const auto print = [&](const QString& pdf) {
        CaptureListView(list.get(), false);
        OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[0]); });
        PrintToPdf(pdf);
        ShowPrintDialog("GPOs", false);
        EXPECT_TRUE(testworld::ReadFile(pdf).startsWith("%PDF"));
    };
    const QString pdf = testworld::Root() + "/gpos.pdf";
    print(pdf);
    // The page is landscape: its media box is wider than high.
    const QRegularExpression box("/MediaBox \\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)");
    // Latin-1 maps every byte to one character, so the binary parts of the PDF cannot upset the
    // search for the page size.
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(testworld::ReadFile(pdf)));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    // Every cell whole, the numbers apart from the dates beside them.
    for (int r = 1; r <= 13; ++r)
        for (int c : {1, 3, 6, 11})
            EXPECT_TRUE(text.contains(QString("R%1C%2").arg(r, 3, 10, QChar('0')).arg(c))) << r << "," << c;
    // Two dots mark a cell that was cut to its column; none may appear here.
    EXPECT_FALSE(text.contains(".."));
    // Row 13 has the number 13 * 7 = 91. White space is required before the date, so the two
    // columns must not touch.
    EXPECT_TRUE(text.contains(QRegularExpression("\\b91\\s+2024-05-01 10:00")));

    // Many rows: every page begins with the header.
    for (int r = 14; r <= 400; ++r) list->addTopLevelItem(new QTreeWidgetItem(row(r)));
    const QString longPdf = testworld::Root() + "/many.pdf";
    print(longPdf);
    // The page count depends on the page size and font, so the test asks only for more than one
    // and then looks at each page.
    const int pages = PdfPages(longPdf);
    EXPECT_GT(pages, 1);
    for (int p = 1; p <= pages; ++p) {
        const QString page = PdfText(longPdf, p);
        EXPECT_TRUE(page.trimmed().startsWith("Column 1")) << p;
        // Exactly one: the header has to be on the page, and must not be repeated further down.
        EXPECT_EQ(page.count("User Count"), 1) << p;
    }
    EXPECT_TRUE(PdfText(longPdf).contains("R400C11"));
}

TEST_F(Report, CancelledPrinterDialogKeepsTheDialogOpen) {
    CaptureListView(MakeList(), false);
    // The first click meets the refused printer dialog and must leave the box usable; the second
    // closes it by Cancel.
    OnPrintDialog([](PrintMsgBox* box) {
        Click(box->OkCmd[0]);
        EXPECT_TRUE(box->isVisible());
        Click(box->CanCmd);
        EXPECT_FALSE(box->isVisible());
    });
    testworld::Ui().AnswerPrinter([](QPrinter*) { return false; });
    ShowPrintDialog("GPOs", false);
    // A cancelled print is no choice, so nothing is stored for this key.
    EXPECT_EQ(StoredValue("PrintToFile", "GPOs"), "");
}

TEST_F(Report, WideReportsPrintInColumnGroupsAndSheetsOnTheirOwnPages) {
    // 12 equal columns of which 5 fit across the page; a second sheet.
    QStringList lines;
    // Three lines of twelve cells named by line and column, from R0C01 to R2C12. The two-digit
    // column number keeps column 1 from being found inside column 11 or 12.
    for (int r = 0; r < 3; ++r) {
        QStringList cells;
        for (int c = 1; c <= 12; ++c) cells << QString("R%1C%2").arg(r).arg(c, 2, 10, QChar('0'));
        lines << cells.join('\t');
    }
    lines << "Other sheet line";
    SetLines(lines);
    const QString pdf = testworld::Root() + "/wide.pdf";
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[0]); });
    PrintToPdf(pdf, [](QPrinter* p) {
        // Five columns together stay 200 twips short of the printable width, so five fit and a
        // sixth does not, whatever the paper size. That is why the width is worked out in the
        // hook, where the printer is known.
        const qint32 w = qint32((PrintableWidthTwips(p) - 200) / 5);
        ReportSheets.resize(3);
        ReportSheets[1].SheetName = "Main";
        // Thirteen entries for twelve columns, since element 0 is unused.
        ReportSheets[1].Columns.assign(13, ReportColumn{w, false});
        ReportSheets[2].SheetName = "Other";
        ReportSheets[2].Columns.assign(2, ReportColumn{3000, false});
        LineSheet = QStringList{"", "Main", "Main", "Main", "Other"};
    });
    ShowPrintDialog("GPOs", false);
    ASSERT_TRUE(testworld::ReadFile(pdf).startsWith("%PDF"));
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // Twelve columns at five to a page make groups of 5, 5 and 2, and the second sheet starts a
    // page of its own.
    ASSERT_EQ(PdfPages(pdf), 4);
    // Lists the columns found on a page by the cells of the first line; the check for R2C makes
    // sure that the last line of the sheet came along on each group page.
    auto cellsOn = [&](int page) {
        QStringList found;
        const QString text = PdfText(pdf, page);
        for (int c = 1; c <= 12; ++c)
            if (text.contains(QString("R0C%1").arg(c, 2, 10, QChar('0')))) found << QString::number(c);
        EXPECT_TRUE(page > 3 || text.contains("R2C")) << "every line on every group page";
        return found.join(',');
    };
    EXPECT_EQ(cellsOn(1), "1,2,3,4,5");
    EXPECT_EQ(cellsOn(2), "6,7,8,9,10");
    EXPECT_EQ(cellsOn(3), "11,12");
    EXPECT_EQ(cellsOn(4), "");
    EXPECT_TRUE(PdfText(pdf, 4).contains("Other sheet line"));
    EXPECT_FALSE(PdfText(pdf, 1).contains("Other sheet line"));
}

TEST_F(Report, LongCellsAreCutUnlessTheyMayRunOn) {
    const QString runOn = "Supercalifragilistic value that runs on";
    // Line 1: a long first cell with text after it is cut; the 50-twip column
    // is never printed and the column after it keeps its text. Line 2: a long
    // left-aligned cell with nothing after it runs on. Line 3: the same text
    // right-aligned is cut.
    SetLines({"Cut this long cell text\tshort\tHIDDEN\tend", "x\t" + runOn, "x\tRightside " + runOn});
    const QString pdf = testworld::Root() + "/cut.pdf";
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[0]); });
    PrintToPdf(pdf, [](QPrinter*) {
        ReportSheets.resize(3);
        ReportSheets[1].SheetName = "Left";
        // The third column, at 50 twips, is too narrow to be printed. Its text must vanish without
        // shifting "end", which belongs to the column after it.
        ReportSheets[1].Columns = {ReportColumn{}, {900, false}, {1500, false}, {50, false}, {900, false}};
        ReportSheets[2].SheetName = "Right";
        ReportSheets[2].Columns = {ReportColumn{}, {900, false}, {1500, true}};
        LineSheet = QStringList{"", "Left", "Left", "Right"};
    });
    ShowPrintDialog("GPOs", false);
    ASSERT_TRUE(testworld::ReadFile(pdf).startsWith("%PDF"));
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // Runs of blanks and line breaks are folded into single blanks, so the spacing of the layout
    // cannot hide a phrase. The two sheets are on pages 1 and 2.
    const QString left = PdfText(pdf, 1).simplified();
    const QString right = PdfText(pdf, 2).simplified();
    EXPECT_TRUE(left.contains("Cut")) << left.toStdString();
    EXPECT_TRUE(left.contains("..")) << left.toStdString();
    EXPECT_FALSE(left.contains("long cell text")) << left.toStdString();
    EXPECT_TRUE(left.contains("short"));
    EXPECT_TRUE(left.contains("end"));
    EXPECT_FALSE(left.contains("HIDDEN"));
    EXPECT_TRUE(left.contains(runOn)) << left.toStdString();
    EXPECT_TRUE(right.contains("Rightside")) << right.toStdString();
    EXPECT_TRUE(right.contains("..")) << right.toStdString();
    EXPECT_FALSE(right.contains("runs on")) << right.toStdString();
}

TEST_F(Report, HelpOpensTheDialogsTopicAndTheDialogKeepsItsPlace) {
    SetLines({"A", "1"});
    // Sizes and places are stored in twips, 15 to the pixel: the width of 9000 asks for a window
    // 600 pixels wide.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintMsgBox", "FormWidth", Str(9000), MayExist);
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintMsgBox", "FormHeight", Str(3000), MayExist);
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintMsgBox", "FormTop", Str(1500), MayExist);
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\PrintMsgBox", "FormLeft", Str(1500), MayExist);
    OnPrintDialog([](PrintMsgBox* box) {
        // The tolerance of 120 twips is 8 pixels, room for a window frame that differs between
        // systems.
        EXPECT_NEAR(box->frameGeometry().width() * 15, 9000, 120);  // the stored size, give or take the frame
        Click(box->HelpCmd);
        ASSERT_TRUE(ExistingHelpWindow());
        EXPECT_EQ(ExistingHelpWindow()->Topic(), 60);
        EXPECT_TRUE(ExistingHelpWindow()->PageFound());
        EXPECT_TRUE(box->isVisible());  // help leaves the dialog open
        // Changed while the box is open, to show that closing it by Cancel stores the size as
        // well: 700 pixels become 10500 twips.
        box->resize(700, box->height());
        Click(box->CanCmd);
        EXPECT_FALSE(box->isVisible());
    });
    ShowPrintDialog("GPOs", false);
    EXPECT_EQ(StoredValue("PrintMsgBox", "FormWidth"), Str(700 * 15));  // the width the user left
    // The help window stays open after the dialog has gone, so the test closes it itself.
    if (ExistingHelpWindow()) ExistingHelpWindow()->close();
}

// ---- the print dialog: text file ----

TEST_F(Report, SaveAsWritesTheTabTextFileAndRemembersIt) {
    CaptureListView(MakeList(), false);
    OnPrintDialog([](PrintMsgBox* box) {
        EXPECT_EQ(box->TextFile, "");  // never saved before
        Click(box->OkCmd[1]);
        EXPECT_FALSE(box->isVisible());
    });
    // The name is given without an extension, and the file is expected with ".Txt" added.
    testworld::Ui().AnswerFile("C:\\Reports\\gpolist");
    ShowPrintDialog("GPOs", false);

    // One field per shown column (the hidden one left out), without the
    // list's padding blanks.
    const QString saved = "C:\\Reports\\gpolist.Txt";
    // The literal is split after \xE9 because the "f" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(saved)),
              "GPO Name\tVersion\tStatus\r\n"
              "Alpha Policy\t12\tDisabled\r\n"
              "D\xE9"
              "faut Domain Policy\t3\tEnabled\r\n"
              "Zeta Policy\t7\tEnabled\r\n");
    EXPECT_EQ(StoredValue("PrintFiles", "GPOs"), saved);
    const auto& prompts = testworld::Ui().Prompts();
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].kind, "Save");
    EXPECT_EQ(prompts[1].title, "Select Destination file");

    // Later, with the settings read afresh: the same file is proposed, and
    // overwriting it asks first; No keeps the dialog open and the file.
    ResetPlatformState();
    testworld::Ui().Clear();
    CaptureListView(MakeList(), false);
    // A line without tabs, so it is saved as a single field, and with a character that forces the
    // file into UTF-8 with its mark.
    LineBuffer[2] = QString::fromUtf8("Ω changed");
    OnPrintDialog([&](PrintMsgBox* box) {
        EXPECT_EQ(box->TextFile, saved);
        Click(box->OkCmd[1]);
        EXPECT_TRUE(box->isVisible());
        Click(box->OkCmd[1]);
        EXPECT_FALSE(box->isVisible());
    });
    // The answers follow the two clicks: the same file and No, which leaves the box open, then the
    // same file and Yes, which overwrites it.
    testworld::Ui().AnswerFile(saved);
    testworld::Ui().AnswerMsgBox(vbNo, "'C:\\Reports\\gpolist.Txt' already exists.\rOK to overwrite?");
    testworld::Ui().AnswerFile(saved);
    testworld::Ui().AnswerMsgBox(vbYes, "already exists.");
    ShowPrintDialog("GPOs", false);
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(saved)),
              QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("GPO Name\tVersion\tStatus\r\n"
                                                             "Ω changed\r\n"
                                                             "Défaut Domain Policy\t3\tEnabled\r\n"
                                                             "Zeta Policy\t7\tEnabled\r\n")
                                               .toUtf8());
    for (const auto& p : testworld::Ui().Prompts())
        if (p.kind == "MsgBox") {
            // The low three bits of the style hold the set of buttons; the icon and default button
            // above them are not of interest here.
            EXPECT_EQ(p.style & 7, vbYesNo);
        }
}

TEST_F(Report, SaveAsKeepsAnExtensionAndStaysOpenWhenCancelled) {
    SetLines({"A\tB", "1\t2"});
    OnPrintDialog([](PrintMsgBox* box) {
        Click(box->OkCmd[1]);  // cancelled in the file dialog
        EXPECT_TRUE(box->isVisible());
        Click(box->OkCmd[1]);
        EXPECT_FALSE(box->isVisible());
    });
    // An empty file name stands for Cancel in the file dialog.
    testworld::Ui().AnswerFile("");
    // The name already ends in an extension, so ".Txt" must not be added, even with another dot
    // earlier in the name.
    testworld::Ui().AnswerFile("C:\\Reports\\list.v2.csv");
    ShowPrintDialog("", false);
    // No column is described in this test, yet both fields are written: only a column known to be
    // hidden is left out.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath("C:\\Reports\\list.v2.csv")), "A\tB\r\n1\t2\r\n");
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath("C:\\Reports\\list.v2.csv.Txt")));
    // An empty key is remembered as the unnamed value.
    EXPECT_EQ(StoredValue("PrintFiles", ""), "C:\\Reports\\list.v2.csv");
}

// ---- the print dialog: spreadsheet ----

TEST_F(Report, ExportsSheetsWithBoldHeaderAndColumnWidths) {
    CaptureListView(MakeList(), false);
    // Two more sheets after the captured one: a bold line and names that the
    // spreadsheet would refuse or that clash in their first 30 characters.
    const QString longA = "Links of every OU in the domain corp.example.com";
    const QString longB = "Links of every OU in the domain lab.example.com";
    LineBuffer << "OU\tGPO"
               << "OU=Sales\tAlpha Policy"
               << "Enforced\tyes"
               << "OU\tGPO"
               << "OU=Lab\tZeta Policy";
    LineCount = 9;
    ReportSheets.resize(4);
    ReportSheets[1].SheetName = "GPOs: base/alt [1]";
    ReportSheets[1].Columns = ReportColumns;
    ReportSheets[1].HeaderLine = 1;
    ReportSheets[2].SheetName = longA;
    ReportSheets[2].Columns = {ReportColumn{}, {1500, false}, {30000, false}};
    ReportSheets[2].HeaderLine = 5;
    ReportSheets[3].SheetName = longB;
    ReportSheets[3].Columns = {ReportColumn{}, {2000, false}, {40, false}};
    ReportSheets[3].HeaderLine = 8;
    LineSheet = QStringList{"",
                            ReportSheets[1].SheetName,
                            ReportSheets[1].SheetName,
                            ReportSheets[1].SheetName,
                            ReportSheets[1].SheetName,
                            longA,
                            longA,
                            longA,
                            longB,
                            longB};
    LineBold = {false, false, false, false, false, false, false, true};  // shorter than the report

    OnPrintDialog([](PrintMsgBox* box) {
        Click(box->OkCmd[2]);
        EXPECT_EQ(box->Status->text(), "Finished Loading");
        EXPECT_FALSE(box->isVisible());
    });
    testworld::Ui().AnswerMsgBox(vbOK, "Note: Multiple Worksheets will be created");
    testworld::Ui().AnswerFile("C:\\Reports\\gpos.xlsx");
    ShowPrintDialog("GPOs", false);
    EXPECT_EQ(ReportSheets.size(), 1u);

    const QString path = LastSpreadsheetFile();
    EXPECT_EQ(path, Drive() + "/Reports/gpos.xlsx");
    const xlsx::Book book = xlsx::Read(path);
    ASSERT_EQ(book.sheets.size(), 3u);
    const xlsx::Sheet& gpos = book.sheets[0];
    EXPECT_EQ(gpos.name, "GPOs_ base_alt _1_");
    // Both long names share their first 30 characters, ending in "domai", so the second one is cut
    // to 27 and numbered.
    EXPECT_EQ(book.sheets[1].name, longA.left(30));
    EXPECT_EQ(book.sheets[2].name, longB.left(27) + " (2)");

    // The hidden column gets neither a width nor values: Status moves up.
    const QStringList header{"GPO Name", "Version", "Status"};
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(gpos.Text(1, c), header[c - 1]);
        EXPECT_TRUE(book.Bold(gpos.Style(1, c))) << c;
    }
    EXPECT_EQ(gpos.Text(2, 1), "Alpha Policy");
    // A number is a number, without the list's sign blank; texts lose their padding.
    EXPECT_EQ(gpos.Text(2, 2), "12");
    // "n" is a numeric cell and "s" a text cell; as text, 12 would not add up or sort as a number
    // in the spreadsheet.
    EXPECT_EQ(gpos.Type(2, 2), "n");
    EXPECT_EQ(gpos.Type(2, 1), "s");
    EXPECT_EQ(gpos.Text(2, 3), "Disabled");
    EXPECT_EQ(gpos.Text(3, 1), QString::fromUtf8("Défaut Domain Policy"));
    EXPECT_EQ(gpos.Text(4, 3), "Enabled");
    EXPECT_EQ(gpos.Text(2, 4), "");
    EXPECT_EQ(gpos.LastRow(), 4);
    EXPECT_FALSE(book.Bold(gpos.Style(2, 1)));
    // Widths are twips / 100, plus the padding the file format adds.
    ASSERT_EQ(gpos.widths.size(), 3u);
    // 3000, 1200 and 2250 twips. Status had been column 4 in the report and takes place 3,
    // together with its own width.
    EXPECT_NEAR(gpos.widths.at(1), 30.0, 1);
    EXPECT_NEAR(gpos.widths.at(2), 12.0, 1);
    EXPECT_NEAR(gpos.widths.at(3), 22.5, 1);

    const xlsx::Sheet& links = book.sheets[1];
    EXPECT_EQ(links.Text(1, 1), "OU");
    EXPECT_TRUE(book.Bold(links.Style(1, 2)));
    EXPECT_EQ(links.Text(2, 2), "Alpha Policy");
    EXPECT_FALSE(book.Bold(links.Style(2, 1)));
    EXPECT_EQ(links.Text(3, 1), "Enforced");
    EXPECT_TRUE(book.Bold(links.Style(3, 1)));  // its LineBold line
    EXPECT_NEAR(links.widths.at(1), 15.0, 1);
    // The column was described as 30000 twips, which would give 300; the export stops at 25000,
    // hence 250.
    EXPECT_NEAR(links.widths.at(2), 250.0, 1);  // wider than 25000 twips

    const xlsx::Sheet& lab = book.sheets[2];
    EXPECT_EQ(lab.Text(2, 1), "OU=Lab");
    EXPECT_EQ(lab.Text(2, 2), "");  // its 40-twip column is left out
    EXPECT_EQ(lab.widths.size(), 1u);
}

TEST_F(Report, TooWideReportExportsButCannotPrint) {
    SetLines({"Policy\tKey\tValue", "Audit\tHKLM\\Software\tDWORD:1"});
    // Describes one column for lines of three fields. With the flag for a too wide report this
    // description must not limit or size the export.
    AddReportColumn(8000, false);
    OnPrintDialog([](PrintMsgBox* box) {
        EXPECT_FALSE(box->OkCmd[0]->isEnabled());
        Click(box->OkCmd[0]);  // disabled: nothing happens
        EXPECT_TRUE(box->isVisible());
        Click(box->OkCmd[2]);
    });
    testworld::Ui().AnswerFile("C:\\Reports\\adm.xlsx");
    ShowPrintDialog("ADM Settings", true);
    const xlsx::Book book = xlsx::Read(LastSpreadsheetFile());
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name, "ADM Settings");
    EXPECT_EQ(book.sheets[0].Text(2, 3), "DWORD:1");
    // A hundred columns of width 10 are set up, and the 8000 twips given above, which would have
    // been 80, play no part.
    ASSERT_EQ(book.sheets[0].widths.size(), 100u);
    for (const auto& [column, width] : book.sheets[0].widths) EXPECT_NEAR(width, 10.0, 1) << column;
}

TEST_F(Report, ExportWithoutKeyUsesTheProgramNameAndReportsProgress) {
    SetLines({"Name\tState", "a\t1", "b\t2"});
    AddReportColumn(2000, false);
    AddReportColumn(1000, true);
    QStringList said;
    testworld::Ui().AnswerFile("C:\\Reports\\errors.xlsx");
    // Called without the dialog, so the progress texts go to the function passed in. The count
    // leaves out the header: three lines are "out of 2".
    ExportToExcel([&](const QString& t) { said << t; }, "Load Errors");
    EXPECT_EQ(said, (QStringList{"Loading 1 out of 2 into sheet Load Errors", "Finished Loading"}));
    // The export clears the sheets by itself; no dialog was closed here that could have done it.
    EXPECT_EQ(ReportSheets.size(), 1u);
    EXPECT_EQ(xlsx::Read(LastSpreadsheetFile()).sheets.at(0).name, "Load Errors");

    SetLines({"Name", "a"});
    // Drops the columns of the first half, which would otherwise stay in front of the new one.
    ReportColumns.assign(1, ReportColumn());
    AddReportColumn(2000, false);
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[2]); });
    testworld::Ui().AnswerFile("C:\\Reports\\unnamed.xlsx");
    ShowPrintDialog("", false);
    // With an empty key the program's name takes the place of the report's, both in the proposed
    // file name and as the worksheet name.
    EXPECT_TRUE(testworld::Ui().FileRequests().back().fileName.startsWith("Varnek "))
        << testworld::Ui().FileRequests().back().fileName.toStdString();
    EXPECT_EQ(xlsx::Read(LastSpreadsheetFile()).sheets.at(0).name, "Varnek");
}

TEST_F(Report, FailedExportSaysWhyAndClearsTheSheets) {
    SetLines({"Name", "a"});
    AddReportColumn(2000, false);
    // A plain file used as if it were a folder makes the save fail for any user, root included,
    // which a mere lack of permission would not.
    const QString notAFolder = testworld::Root() + "/plain-file";
    testworld::WriteFile(notAFolder, "x");
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[2]); });
    testworld::Ui().AnswerFile(notAFolder + "/gpos.xlsx");
    // Only the start of the message is matched; the reason, which must name the path, is checked
    // further down.
    testworld::Ui().AnswerMsgBox(vbOK, "Error Exporting to Excel:  \r");
    ShowPrintDialog("GPOs", false);
    const auto texts = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(notAFolder)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith("   1004")) << texts[0].toStdString();
    EXPECT_EQ(testworld::Ui().Prompts().back().style, vbOKOnly | vbInformation);
    // A failed export ends the report just as a successful one does, so its sheets cannot leak
    // into the next.
    EXPECT_EQ(ReportSheets.size(), 1u);
    EXPECT_TRUE(LastSpreadsheetFile().isEmpty());
}

// The export goes where the user saves it: first proposed in the documents
// folder, then in the folder of the last export, under the report's name and
// the time. Cancelled, nothing is written and nothing is said.
TEST_F(Report, ExportIsSavedWhereTheUserChoosesAndTheFolderIsRemembered) {
    struct Case {
        QString answer;    // what the user picks; empty: Cancel
        QString startsIn;  // where the dialog opens
        QString written;   // the Linux path of the workbook, empty: none
    };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString elsewhere = testworld::Root() + "/Exports";
    QDir().mkpath(elsewhere);
    // The order matters, as each case starts from the folder the one before left. The first Cancel
    // leaves the documents folder in place, the second case moves the start to C:\Reports, the
    // third to the Exports folder, and the last shows that it stays there.
    const std::vector<Case> cases = {
        {"", documents, ""},
        {"C:\\Reports\\links", documents, Drive() + "/Reports/links.xlsx"},
        {elsewhere + "/links.v2.xlsx", "C:\\Reports", elsewhere + "/links.v2.xlsx"},
        {"", elsewhere, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Forgets the requests of the case before, so that exactly one file dialog can be asked
        // for below.
        testworld::Ui().Clear();
        SetLines({"OU\tGPO", "OU=Sales\tAlpha Policy"});
        // Starts the columns afresh; otherwise two more would pile up with every case.
        ReportColumns.assign(1, ReportColumn());
        AddReportColumn(2000, false);
        AddReportColumn(2000, false);
        OnPrintDialog([](PrintMsgBox* box) {
            Click(box->OkCmd[2]);
            EXPECT_FALSE(box->isVisible());
        });
        testworld::Ui().AnswerFile(c.answer);
        // Taken before the dialog because an earlier case may have written a workbook; after a
        // Cancel the last file must still be that one.
        const QString before = LastSpreadsheetFile();
        ShowPrintDialog("Links", false);
        ASSERT_EQ(testworld::Ui().FileRequests().size(), 1u);
        const FileDialogRequest& asked = testworld::Ui().FileRequests()[0];
        EXPECT_EQ(asked.initialDir, c.startsIn);
        // For example "Links 2024-05-01 100000.xlsx": the time is written without colons, which
        // Windows file names do not allow.
        EXPECT_TRUE(QRegularExpression("^Links \\d{4}-\\d\\d-\\d\\d \\d{6}\\.xlsx$").match(asked.fileName).hasMatch())
            << asked.fileName.toStdString();
        EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
        EXPECT_EQ(ReportSheets.size(), 1u);
        if (c.written.isEmpty()) {
            EXPECT_EQ(LastSpreadsheetFile(), before);
            continue;
        }
        EXPECT_EQ(LastSpreadsheetFile(), c.written);
        EXPECT_EQ(xlsx::Read(c.written).sheets.at(0).Text(2, 2), "Alpha Policy");
    }
    // Nothing was left in the private temporary folder.
    EXPECT_TRUE(QDir(testworld::Temp()).entryList({"*.xlsx"}, QDir::Files).isEmpty());
}

// A multi-string value (its strings NUL-separated, as the readers keep it)
// reaches the text file and the workbook whole, joined by "|", without a NUL.
TEST_F(Report, MultiStringValuesAreSavedAndExportedWhole) {
    auto* values = new QTreeWidget;
    // From here the fixture owns the widget, and values is only used to reach it.
    list.reset(values);
    values->setHeaderLabels({"Value Name", "Data"});
    values->setColumnWidth(0, 150);
    values->setColumnWidth(1, 300);
    // The NULs are added as characters, since a plain literal would end at the first one. The last
    // two close the final string and the list; they must not leave a "|" at the end.
    const QString multi =
        QString("corp.example.com") + QChar(0) + "lab.example.com" + QChar(0) + "example.org" + QChar(0) + QChar(0);
    values->addTopLevelItem(new QTreeWidgetItem(QStringList{"SearchList", multi}));
    const QString shown = "corp.example.com|lab.example.com|example.org";

    CaptureListView(values, false);
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[1]); });
    testworld::Ui().AnswerFile("C:\\Reports\\suffixes.txt");
    ShowPrintDialog("DNS Suffixes", false);
    const QByteArray text = testworld::ReadFile(Drive() + "/Reports/suffixes.txt");
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_EQ(text, "Value Name\tData\r\nSearchList\t" + shown.toLatin1() + "\r\n");

    // The dialog cleared the sheets when it closed, so the export starts from a new capture.
    CaptureListView(values, false);
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[2]); });
    testworld::Ui().AnswerFile("C:\\Reports\\suffixes.xlsx");
    ShowPrintDialog("DNS Suffixes", false);
    // A copy and not a reference: the workbook returned by Read is a temporary that is gone after
    // this statement.
    const xlsx::Sheet sheet = xlsx::Read(Drive() + "/Reports/suffixes.xlsx").sheets.at(0);
    EXPECT_EQ(sheet.Text(2, 1), "SearchList");
    EXPECT_EQ(sheet.Text(2, 2), shown);
}

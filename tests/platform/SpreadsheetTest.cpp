/*
 * Fills workbooks through the application object, has them written as .xlsx files and reads those
 * back with xlsx::Read. Workbooks live in memory until SetVisible(true) writes the open ones to
 * the temp folder. Much of the checking goes by the list of files in that folder and by
 * LastSpreadsheetFile, so tests that expect no file need both empty at the start. The TEMP
 * variable and the choice of writer library outlast a single call, and a test that changes one
 * puts it back.
 */
#include "TestWorld.h"
#include "XlsxRead.h"
#include "platform/Spreadsheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
class Spreadsheet : public testing::Test {
protected:
    void SetUp() override { SetSpreadsheetOpening(false); }
};

// Hidden files count too, so a partial file left under a dot name would be noticed. The entries
// are bare names without the folder.
QStringList TempFiles() { return QDir(testworld::Temp()).entryList(QDir::Files | QDir::Hidden); }
}  // namespace

TEST_F(Spreadsheet, WorkbookBecomesAnXlsxInTempWhenShown) {
    auto app = SpreadsheetApplication::Create();
    ASSERT_TRUE(app);
    SpreadsheetWorkbook* book = app->AddWorkbook("GPOs");
    ASSERT_EQ(book->WorksheetCount(), 1);
    SpreadsheetSheet* first = book->Worksheet(1);
    EXPECT_EQ(first->Name(), "Sheet1");
    ASSERT_TRUE(first->SetName("GPO List"));
    // The row is made bold before it has cells, so cells set later must take it on.
    first->SetRowBold(1);
    ASSERT_TRUE(first->SetColumnWidth(1, 30));
    // Column 2 gets no width, and the file must then have none for it.
    ASSERT_TRUE(first->SetColumnWidth(3, 12.5));
    first->SetCell(1, 1, "Name");
    first->SetCell(1, 3, "Version");
    first->SetCell(2, 1, QString::fromUtf8("Défaut Ω"));
    first->SetCell(2, 3, " 12");
    SpreadsheetSheet* second = book->AddWorksheet();
    EXPECT_EQ(second->Name(), "Sheet1");  // the first free default name
    second->SetCell(4, 2, "later");
    EXPECT_TRUE(TempFiles().isEmpty());  // nothing is written before it is shown

    SpreadsheetError error;
    ASSERT_TRUE(app->SetVisible(true, &error)) << error.Description.toStdString();
    const QString path = LastSpreadsheetFile();
    EXPECT_EQ(book->FileName(), path);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(testworld::Temp()).absolutePath());
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^GPOs \\d{4}-\\d\\d-\\d\\d \\d{6}\\.xlsx$")))
        << path.toStdString();
    EXPECT_EQ(TempFiles(), QStringList{QFileInfo(path).fileName()});  // no partial file left
    // An .xlsx file is a ZIP archive, which begins with these two letters.
    EXPECT_TRUE(testworld::ReadFile(path).startsWith("PK"));

    xlsx::Book read = xlsx::Read(path);
    ASSERT_EQ(read.sheets.size(), 2u);
    const xlsx::Sheet& s1 = read.sheets[0];
    EXPECT_EQ(s1.name, "GPO List");
    EXPECT_EQ(read.sheets[1].name, "Sheet1");
    EXPECT_EQ(s1.Text(1, 1), "Name");
    EXPECT_EQ(s1.Text(1, 3), "Version");
    EXPECT_EQ(s1.Text(2, 1), QString::fromUtf8("Défaut Ω"));
    EXPECT_EQ(s1.Text(2, 3), "12");  // a number's text is written as the number
    EXPECT_EQ(s1.Type(2, 3), "n");
    EXPECT_TRUE(read.Bold(s1.Style(1, 1)));
    EXPECT_TRUE(read.Bold(s1.Style(1, 3)));
    EXPECT_FALSE(read.Bold(s1.Style(2, 1)));
    ASSERT_TRUE(s1.widths.count(1) && s1.widths.count(3));
    EXPECT_NEAR(s1.widths.at(1), 30, 1);  // the file adds the cell padding
    EXPECT_NEAR(s1.widths.at(3), 12.5, 1);
    EXPECT_FALSE(s1.widths.count(2));
    EXPECT_EQ(read.sheets[1].Text(4, 2), "later");

    // Shown once: a second Visible writes nothing new.
    ASSERT_TRUE(app->SetVisible(true));
    EXPECT_EQ(TempFiles().size(), 1);
}

// The dates the lists show are date cells, formatted as they were shown:
// a day count, whatever the row's boldness; texts that only look like
// dates stay text.
TEST_F(Spreadsheet, DatesAsTheListsShowThemAreDateCells) {
    auto app = SpreadsheetApplication::Create();
    ASSERT_TRUE(app);
    SpreadsheetSheet* sheet = app->AddWorkbook("GPOs")->Worksheet(1);
    // Stored values count days, with the time as a fraction of one: 2024-05-01 is 45413 and 10:00
    // adds 10/24, giving about 45413.41667. A day that does not exist stays text, and a plain
    // number is stored as a number without a date format.
    const struct {
        const char* text;
        const char* value;   // the cell's stored value
        const char* format;  // empty: no date
    } cases[] = {
        {"30-Oct-25", "45960", "dd-mmm-yy"},
        {"01-Jan-99", "36161", "dd-mmm-yy"},
        {"17-Dec-26 14:30", "46373.604166666664", "dd-mmm-yy hh:mm"},
        {"05 May 2024 06:00:00", "45417.25", "dd mmm yyyy hh:mm:ss"},
        {"2024-05-01 10:00", "45413.416666666664", "yyyy-mm-dd hh:mm"},
        {"2024-05-01", "45413", "yyyy-mm-dd"},
        {"31-Feb-25", "31-Feb-25", ""},
        {"30-Oct-25 policy", "30-Oct-25 policy", ""},
        {"12345678901", "12345678901", ""},
    };
    int row = 1;
    // Row 1 holds a date, so its cell style must carry boldness and date format together.
    sheet->SetRowBold(1);
    for (const auto& c : cases) sheet->SetCell(row++, 1, c.text);
    ASSERT_TRUE(app->SetVisible(true));
    const xlsx::Book read = xlsx::Read(LastSpreadsheetFile());
    const xlsx::Sheet& s = read.sheets[0];
    row = 1;
    for (const auto& c : cases) {
        const bool date = *c.format != 0;
        EXPECT_EQ(s.Type(row, 1), date || QString(c.text).toDouble() != 0 ? "n" : "s") << c.text;
        // A tolerance of 1e-6 days is under a tenth of a second and absorbs rounding of the
        // fraction.
        if (date)
            EXPECT_NEAR(s.Text(row, 1).toDouble(), QString(c.value).toDouble(), 1e-6) << c.text;
        else
            EXPECT_EQ(s.Text(row, 1), c.value) << c.text;
        EXPECT_EQ(read.NumberFormat(s.Style(row, 1)), c.format) << c.text;
        ++row;
    }
    EXPECT_TRUE(read.Bold(s.Style(1, 1)));
}

TEST_F(Spreadsheet, SheetNamesFollowTheApplicationRules) {
    auto app = SpreadsheetApplication::Create();
    SpreadsheetWorkbook* book = app->AddWorkbook("x");
    SpreadsheetSheet* a = book->Worksheet(1);
    SpreadsheetSheet* b = book->AddWorksheet();
    ASSERT_TRUE(a->SetName("Load Errors"));
    struct Case {
        QString name;
        bool ok;
    };
    // The cases run in order on the same sheet, so the last accepted name is the one b keeps. A
    // name may have 31 characters at most, and an apostrophe is refused at either end but allowed
    // inside.
    const Case cases[] = {
        {"", false},
        {QString(31, 'x'), true},
        {QString(32, 'x'), false},
        {"a/b", false},
        {"a\\b", false},
        {"a?b", false},
        {"a*b", false},
        {"a:b", false},
        {"a[b", false},
        {"a]b", false},
        {"'quoted", false},
        {"quoted'", false},
        {"it's", true},
        {"LOAD ERRORS", false},  // another sheet's name in other letter case
        {"Load Errors 2", true},
    };
    for (const Case& c : cases) {
        SpreadsheetError error;
        EXPECT_EQ(b->SetName(c.name, &error), c.ok) << c.name.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error.Number, SpreadsheetErrApplication);
            EXPECT_FALSE(error.Description.isEmpty());
        }
    }
    EXPECT_EQ(b->Name(), "Load Errors 2");
    // A sheet may take its own name in other letter case.
    EXPECT_TRUE(a->SetName("LOAD errors"));
    // New sheets skip taken default names.
    ASSERT_TRUE(b->SetName("Sheet3"));
    // Taken names are now "LOAD errors" and "Sheet3", so the new sheets get 1 and 2 and then jump
    // to 4.
    EXPECT_EQ(book->AddWorksheet()->Name(), "Sheet1");
    EXPECT_EQ(book->AddWorksheet()->Name(), "Sheet2");
    EXPECT_EQ(book->AddWorksheet()->Name(), "Sheet4");
}

TEST_F(Spreadsheet, CellsOutsideTheSheetAreRefused) {
    auto app = SpreadsheetApplication::Create();
    SpreadsheetSheet* s = app->AddWorkbook("x")->Worksheet(1);
    EXPECT_FALSE(s->SetCell(0, 1, "a"));
    EXPECT_FALSE(s->SetCell(1, SpreadsheetMaxColumns + 1, "a"));
    EXPECT_FALSE(s->SetCell(SpreadsheetMaxRows + 1, 1, "a"));
    EXPECT_FALSE(s->SetCell(1, 1, QString(SpreadsheetMaxCellText + 1, 'a')));
    // The text that was too long is refused whole, with no shortened form left in the cell.
    EXPECT_TRUE(s->Cell(1, 1).isEmpty());
    EXPECT_TRUE(s->SetCell(SpreadsheetMaxRows, SpreadsheetMaxColumns, QString(SpreadsheetMaxCellText, 'a')));
    EXPECT_FALSE(s->SetColumnWidth(1, 256));
    EXPECT_TRUE(s->SetColumnWidth(1, 255));
}

TEST_F(Spreadsheet, QuitAndClosedWorkbooksWriteNothing) {
    auto app = SpreadsheetApplication::Create();
    SpreadsheetWorkbook* closed = app->AddWorkbook("closed");
    closed->Worksheet(1)->SetCell(1, 1, "x");
    closed->Close();
    ASSERT_TRUE(app->SetVisible(true));
    EXPECT_TRUE(TempFiles().isEmpty());
    // The application is already visible here, yet a workbook added now is not written by itself;
    // Quit then drops it and the next SetVisible finds nothing to write.
    app->AddWorkbook("quit")->Worksheet(1)->SetCell(1, 1, "x");
    app->Quit();
    ASSERT_TRUE(app->SetVisible(true));
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(LastSpreadsheetFile().isEmpty());
}

TEST_F(Spreadsheet, SameTitleInTheSameSecondGetsItsOwnFile) {
    auto app = SpreadsheetApplication::Create();
    app->AddWorkbook("Rep/ort")->Worksheet(1)->SetCell(1, 1, "one");
    // Both workbooks are written by one SetVisible call, usually within one second, so title and
    // time give the same name and the second file needs another. The slash cannot stand in a file
    // name and becomes an underscore.
    app->AddWorkbook("Rep/ort")->Worksheet(1)->SetCell(1, 1, "two");
    ASSERT_TRUE(app->SetVisible(true));
    const QStringList files = TempFiles();
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) EXPECT_TRUE(f.startsWith("Rep_ort ")) << f.toStdString();
    // Both kept their contents (a clash would have replaced the first).
    QStringList texts;
    for (const QString& f : files) texts << xlsx::Read(testworld::Temp() + "/" + f).sheets.at(0).Text(1, 1);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"one", "two"}));
}

TEST_F(Spreadsheet, UnusableTempFailsWithTheReason) {
    auto app = SpreadsheetApplication::Create();
    app->AddWorkbook("x")->Worksheet(1)->SetCell(1, 1, "a");
    // A plain file in place of the folder makes creating a file inside it fail.
    const QString notAFolder = testworld::Root() + "/plain-file";
    testworld::WriteFile(notAFolder, "x");
    const QByteArray savedTemp = qgetenv("TEMP");
    qputenv("TEMP", notAFolder.toLocal8Bit());
    SpreadsheetError error;
    const bool shown = app->SetVisible(true, &error);
    // The variable belongs to the process, so it is put back before the checks and before later
    // tests use the temp folder.
    qputenv("TEMP", savedTemp);
    EXPECT_FALSE(shown);
    EXPECT_EQ(error.Number, SpreadsheetErrApplication);
    EXPECT_TRUE(error.Description.contains(notAFolder)) << error.Description.toStdString();
    EXPECT_TRUE(LastSpreadsheetFile().isEmpty());
}

// The writer is opened by the first workbook written: one that cannot be
// loaded fails the write with the reason naming it and writes nothing; the
// workbook is kept, and written whole once the writer can be loaded.
TEST_F(Spreadsheet, WriterThatCannotBeLoadedFailsNamingIt) {
    auto app = SpreadsheetApplication::Create();
    ASSERT_TRUE(app);
    SpreadsheetWorkbook* book = app->AddWorkbook("GPOs");
    book->Worksheet(1)->SetCell(1, 1, "kept");
    const QString chosen = testworld::Root() + "/chosen.xlsx";
    // The first library is absent; the second loads but lacks the writer's functions. Both must
    // give the same opening of the message.
    for (const char* soname : {"liboltrane-absent.so.4", "libc.so.6"}) {
        UseSpreadsheetLibraryForTest(QString::fromLatin1(soname));
        SpreadsheetError error;
        EXPECT_FALSE(book->SaveAs(chosen, &error));
        EXPECT_EQ(error.Number, SpreadsheetErrApplication);
        EXPECT_TRUE(error.Description.startsWith(QStringLiteral("Cannot load %1: ").arg(soname)))
            << error.Description.toStdString();
        // A failed showing does not count as shown: the same call succeeds after the loop and
        // writes the workbook.
        EXPECT_FALSE(app->SetVisible(true, &error));
        EXPECT_TRUE(error.Description.startsWith(QStringLiteral("Cannot load %1: ").arg(soname)));
        EXPECT_TRUE(TempFiles().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(chosen));
        EXPECT_TRUE(book->FileName().isEmpty());
    }
    // Ends the override, so the next write can load the regular writer.
    UseSpreadsheetLibraryForTest(QString());
    ASSERT_TRUE(app->SetVisible(true));
    EXPECT_EQ(xlsx::Read(LastSpreadsheetFile()).sheets.at(0).Text(1, 1), "kept");
}

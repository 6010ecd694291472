// The four supportedOn inspectors: their rows on small hand-made models
// (table cases), and the windows over the writer fixture's templates (a
// product with versions, an or-block with a range and a reference, an
// and-block of references), opened from the template editor's Developer
// menu, with the export of "Product References".
#include "../admleditor/ADMLEditorTestSupport.h"
#include "XlsxRead.h"

#include "app/Wiring.h"
#include "diagnostics/InspectorView.h"
#include "diagnostics/SupportedOnRows.h"
#include "diagnostics/debugSupportedOn.h"
#include "diagnostics/debugSupportedOn2.h"
#include "diagnostics/debugSupportedOn3.h"
#include "diagnostics/debugSupportedOn4.h"
#include "editor/EditorHooks.h"
#include "editor/ZMainScreen.h"
#include "foundation/PrintMsgBox.h"
#include "platform/Spreadsheet.h"
#include "runstate/StartupState.h"

#include <QPushButton>
#include <QTreeView>

using namespace admledtest;

namespace {

// Checks the supportedOn lists first as rows from the four Build functions, then as shown by the
// windows of the Developer menu. The row tests reset the global model and push definitions or
// products into it; the window tests load fixture templates and go through Fill, which opens a
// window by its number and compares its rows before and after clicks on Command1. Rows are
// compared as cells joined by bars, without trailing empty cells. Index 0 is unused in the model
// arrays, so numbers in the rows start at 1.
QStringList RowsSupportedOnTest(const InspectorRows& list) {
    QStringList out;
    for (qint32 r = 0; r < list.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.ColumnCount(); ++c) cells << list.Cell(r, c);
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The captions of the columns that some row fills but whose header says
// nothing.
QStringList UnnamedFilledColumns(const QTreeView* view) {
    QStringList out;
    const QAbstractItemModel* m = view->model();
    const QStringList headers = InspectorHeaders(view);
    for (int c = 0; c < m->columnCount(); ++c) {
        bool filled = false;
        // One filled cell is enough, so the scan of a column stops at the first.
        for (int r = 0; r < m->rowCount() && !filled; ++r) filled = !m->index(r, c).data().toString().isEmpty();
        // The model may have more columns than there are captions; such a column counts as
        // unnamed, and the size test keeps the lookup in range.
        if (filled && (c >= headers.size() || headers[c].trimmed().isEmpty()))
            out << QStringLiteral("column %1").arg(c + 1);
    }
    return out;
}

// Reads all columns in the order the view shows its rows, so the results can be compared directly
// with those of another fill.
QStringList ViewRowsSupportedOnTest(const QTreeView* view) {
    QStringList out;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Makes a block as the builders expect it, with an unused slot 0 in both lists, so the first range
// and the first reference each become item 1. A range is given as reference, maximum, minimum:
// {"Q", "3", "1"} shows as Q-1-3 in the wide list and as 3, 1, Q in the reference list.
SupportedOnBlock Block(std::initializer_list<SupportedOnRange> ranges, std::initializer_list<const char*> refs) {
    SupportedOnBlock b;
    b.Ranges.resize(1);
    b.References = QStringList{QString()};
    for (const SupportedOnRange& r : ranges) b.Ranges.push_back(r);
    for (const char* r : refs) b.References << QString::fromLatin1(r);
    return b;
}

class SupportedOnRowsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTemplateModel(); }
};

// After a reset the policy array still has ten spare slots, and this list shows them with string
// index 0, as it runs over the array and not over a count of policies. The other three lists are
// empty.
TEST_F(SupportedOnRowsTest, AResetModelFillsOnlyTheSpareSlotsOfThePolicies) {
    EXPECT_TRUE(RowsSupportedOnTest(BuildProductRows()).isEmpty());
    EXPECT_TRUE(RowsSupportedOnTest(BuildDefinitionItemRows()).isEmpty());
    EXPECT_TRUE(RowsSupportedOnTest(BuildProductReferenceRows()).isEmpty());
    const QStringList slots = RowsSupportedOnTest(BuildPolicyReferenceRows());
    ASSERT_EQ(slots.size(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(slots[i], QStringLiteral("PolicyArray|%1||0").arg(i + 1));
    EXPECT_EQ(BuildProductRows().ColumnCount(), 13);
    EXPECT_EQ(BuildDefinitionItemRows().ColumnCount(), 10);
    EXPECT_EQ(BuildProductReferenceRows().ColumnCount(), 14);
}

// The wide list gives one row per definition, the reference list one row per item. In the latter,
// j is the block and Item the place within its ranges or its references, each counted from 1: R3
// sits in the second or-block and reads 2, 1. A definition without items keeps its wide row and
// has no reference rows.
TEST_F(SupportedOnRowsTest, DefinitionItemsListAndBlocksFirstRangesBeforeReferences) {
    TemplateFileEntry f;
    f.Name = "contoso.admx";
    TemplateFiles.push_back(f);
    struct Case {
        const char* name;
        qint32 owner;
        std::vector<SupportedOnBlock> andBlocks, orBlocks;
        const char* wide;               // "Products Version 2"
        std::vector<const char*> rows;  // "Product References"
    } cases[] = {
        {"NoItems", 1, {}, {}, "SupportedArray|1|contoso|NoItems", {}},
        // Read with its "or" element first: the and-block still leads.
        {"Mixed",
         1,
         {Block({{"P", "", ""}}, {"R1"})},
         {Block({{"Q", "3", "1"}}, {"R2"}), Block({}, {"R3"})},
         "SupportedArray|2|contoso|Mixed|And-Range-P--|And-Reference-R1|OR-Range-Q-1-3|OR-Reference-R2|OR-Reference-R3",
         {"And-Range|2|contoso|Mixed|1|1|||P", "And-Reference|2|contoso|Mixed|1|1||||R1",
          "OR-Range|2|contoso|Mixed|1|1|3|1|Q", "OR-Reference|2|contoso|Mixed|1|1||||R2",
          "OR-Reference|2|contoso|Mixed|2|1||||R3"}},
        // Its file unloaded: listed without a file name.
        {"Orphan",
         0,
         {Block({}, {"A", "B"})},
         {},
         "SupportedArray|3||Orphan|And-Reference-A|And-Reference-B",
         {"And-Reference|3||Orphan|1|1||||A", "And-Reference|3||Orphan|1|2||||B"}},
    };
    for (Case& c : cases) {
        SupportedOnDefinition d;
        d.Name = c.name;
        d.OwnerFile = c.owner;
        for (SupportedOnBlock& b : c.andBlocks) d.AndBlocks.push_back(b);
        for (SupportedOnBlock& b : c.orBlocks) d.OrBlocks.push_back(b);
        SupportedArray.push_back(d);
    }
    const QStringList wide = RowsSupportedOnTest(BuildDefinitionItemRows());
    const QStringList refs = RowsSupportedOnTest(BuildProductReferenceRows());
    QStringList expectedRefs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(wide[int(i)], cases[i].wide) << cases[i].name;
        // The expected rows are strung together because a definition yields none to five here, so
        // a row's position does not tell its definition.
        for (const char* r : cases[i].rows) expectedRefs << r;
    }
    EXPECT_EQ(refs, expectedRefs);
}

TEST_F(SupportedOnRowsTest, ADefinitionWithMoreThanSixItemsWidensTheList) {
    SupportedOnDefinition d;
    d.Name = "Many";
    d.OrBlocks.push_back(Block({}, {"1", "2", "3", "4", "5", "6", "7", "8"}));
    SupportedArray.push_back(d);
    const InspectorRows list = BuildDefinitionItemRows();
    // Four leading columns plus eight items make 12; up to six items the list keeps its ten
    // columns.
    EXPECT_EQ(list.ColumnCount(), 12);
    // Fields count from 0 here, so field 10 is the eleventh cell, which holds item 7.
    EXPECT_EQ(RowsSupportedOnTest(list).front().section('|', 10), "OR-Reference-7|OR-Reference-8");
}

// A Major row repeats the product's cells, and a Minor row those of the product and the version
// above it, filling all 13 columns. Minors follow their own major, so V1_2 comes before V2. The
// numbers 4, 7, 8, 9 and 10 are string indexes and are shown as they are.
TEST_F(SupportedOnRowsTest, ProductsRepeatTheLevelsAboveEachRow) {
    SupportedOnProductEntry bare;
    bare.Name = "Bare";
    bare.DisplayName = 4;
    SupportedOnProductEntry p;
    p.Name = "Contoso";
    p.DisplayName = 7;
    SupportedOnMajor v1{8, "V1", 1, {}};
    // Creates the unused slot 0, so that the entry pushed next becomes minor 1. V2 below has this
    // slot alone and therefore gives no Minor row.
    v1.Minors.resize(1);
    v1.Minors.push_back({9, "V1_2", 2});
    SupportedOnMajor v2{10, "V2", 2, {}};
    v2.Minors.resize(1);
    p.Majors.resize(1);
    p.Majors.push_back(v1);
    p.Majors.push_back(v2);
    SupportedOnProduct.push_back(bare);
    SupportedOnProduct.push_back(p);
    EXPECT_EQ(
        RowsSupportedOnTest(BuildProductRows()),
        (QStringList{"SupportedOnProduct|1||4|Bare", "SupportedOnProduct|2||7|Contoso", "Major|2||7|Contoso|1|8|V1|1",
                     "Minor|2||7|Contoso|1|8|V1|1|1|9|V1_2|2", "Major|2||7|Contoso|2|10|V2|2"}));
}

class SupportedOnWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramWiring();
        ADMXReports.ShowLoadErrors = [] {};
        ADMXReports.ShowResolveErrors = [] {};
        ADMXReports.ShowPlusError = [] {};
        // Keeps the exported workbook from being opened after it is written.
        SetSpreadsheetOpening(false);
        // The templates must be in place before the folder is loaded, and the scripted dialogs are
        // cleared last so that each test starts with none.
        PlaceEvery();
        LoadFolder(editor, {"every"});
        testworld::Ui().Clear();
    }
    // The rows of window n as it opens from the Developer menu, and after one
    // and two clicks on Command1, which list them anew.
    QStringList Fill(ZMainScreen& main, short n, QString* caption = nullptr) {
        QStringList opened, once, twice;
        testworld::Ui().AnswerModal([&](QDialog* d) {
            auto* w = dynamic_cast<SupportedOnWindow*>(d);
            if (!w) return -1;
            if (caption) *caption = w->windowTitle();
            opened = ViewRowsSupportedOnTest(w->ListView1);
            EXPECT_EQ(UnnamedFilledColumns(w->ListView1), QStringList()) << w->windowTitle().toStdString();
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            once = ViewRowsSupportedOnTest(w->ListView1);
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            twice = ViewRowsSupportedOnTest(w->ListView1);
            return 0;
        });
        // Runs the handler above before it returns, so the lists it fills by reference are
        // complete for the comparisons. The array is indexed by the window's number, from 1 to 4.
        main.SupportedOnWindows[size_t(n)]->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        // Opening must already have filled the list, and a further click must replace the rows and
        // not add them a second time.
        EXPECT_EQ(opened, once);
        EXPECT_EQ(twice, once);
        return once;
    }
    // A member, so that the tree filled during set-up lives as long as the test.
    EditorTree editor;
};

TEST_F(SupportedOnWindowTest, TheFourWindowsFillFromTheLoadedTemplates) {
    DeveloperOption = true;
    QuintalMode = true;
    auto* main = qobject_cast<ZMainScreen*>(ZMainScreenWindow(true));
    ASSERT_NE(main, nullptr);
    QString caption;
    const QStringList products = Fill(*main, 1, &caption);
    EXPECT_EQ(caption, "Products");
    const qint32 every = FileNamed("every");
    const QString contoso = QStringLiteral("SupportedOnProduct|1|every|%1|Contoso").arg(StringNamed("Contoso", every));
    // The checks below index four rows, so any other count ends the test here.
    ASSERT_EQ(products.size(), 4) << products.join("\n").toStdString();
    EXPECT_EQ(products[0], contoso);
    // The word "SupportedOnProduct" has 18 letters; cutting it and putting "Major" in front gives
    // the start that a version row must repeat.
    EXPECT_TRUE(products[1].startsWith(contoso.mid(18).prepend("Major")) && products[1].contains("|V1|1"));
    EXPECT_TRUE(products[2].startsWith("Minor|1|every|") && products[2].endsWith("|V1_2|2"));
    EXPECT_TRUE(products[3].startsWith("Major|1|every|") && products[3].endsWith("|V2|2"));

    const QStringList refs = Fill(*main, 2, &caption);
    EXPECT_EQ(caption, "Product References");
    // base's definition, read first, has no items.
    EXPECT_EQ(refs, (QStringList{"OR-Range|2|every|SUPPORTED_Contoso_Any|1|1|2|1|Contoso",
                                 "OR-Reference|2|every|SUPPORTED_Contoso_Any|1|1||||base:SUPPORTED_Base",
                                 "And-Reference|3|every|SUPPORTED_Both|1|1||||V1",
                                 "And-Reference|3|every|SUPPORTED_Both|1|2||||base:SUPPORTED_Base"}))
        << refs.join("\n").toStdString();

    const QStringList wide = Fill(*main, 4, &caption);
    EXPECT_EQ(caption, "Products Version 2");
    EXPECT_EQ(wide,
              (QStringList{"SupportedArray|1|base|SUPPORTED_Base",
                           "SupportedArray|2|every|SUPPORTED_Contoso_Any|OR-Range-Contoso-1-2|"
                           "OR-Reference-base:SUPPORTED_Base",
                           "SupportedArray|3|every|SUPPORTED_Both|And-Reference-V1|And-Reference-base:SUPPORTED_Base",
                           "SupportedArray|4|every|SUPPORTED_Unused"}));

    const QStringList policies = Fill(*main, 3, &caption);
    EXPECT_EQ(caption, "Policy References");
    // Spare slots are listed too, so the count follows the size of the array and not the number of
    // loaded policies.
    EXPECT_EQ(policies.size(), qsizetype(PolicyArray.size()) - 1);
    // A policy naming a definition shows it; one naming a version only its string.
    const qint32 simple = PolicyNamed("Simple");
    ASSERT_GT(simple, 0);
    const qint32 any = StringNamed("SUPPORTED_Contoso_Any", every);
    // Policy numbers start at 1 and rows at 0, hence the - 1. The marker %2 stands twice and both
    // are replaced by the same string index.
    EXPECT_EQ(policies[simple - 1], QStringLiteral("PolicyArray|%1|every|%2|SUPPORTED_Contoso_Any|%2|"
                                                   "SUPPORTED_Contoso_Any")
                                        .arg(simple)
                                        .arg(any));
    delete main;
}

TEST_F(SupportedOnWindowTest, ProductReferencesExportsATabFileAndASpreadsheetSheet) {
    debugSupportedOn2 w;
    // The export writes what the list holds, so the list is filled first.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // Queues the answers for one export and must be called before Command2 is clicked: first the
    // dialog with the choice of output, then the file name. Button 1 gives the text file and
    // button 2 the spreadsheet.
    auto onPrintDialog = [](int button, const QString& path, QString* key) {
        testworld::Ui().AnswerModal(
            [button, key](QDialog* d) {
                auto* box = qobject_cast<PrintMsgBox*>(d);
                if (!box) return 0;
                box->show();
                *key = box->RepKey;
                EXPECT_TRUE(box->OkCmd[0]->isEnabled()) << "printing stays available";
                QTest::mouseClick(box->OkCmd[size_t(button)], Qt::LeftButton);
                return box->result();
            },
            QStringLiteral("PrintMsgBox"));
        testworld::Ui().AnswerFile(path);
    };
    QString key;
    const QString text = testworld::Root() + "/refs.txt";
    onPrintDialog(1, text, &key);
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(key, "Result Summary");
    const QStringList lines = QString::fromLatin1(testworld::ReadFile(text)).split("\r\n", Qt::SkipEmptyParts);
    // One caption line and the four reference rows of the loaded templates.
    ASSERT_EQ(lines.size(), 5);
    // Every column that holds something is named; the last four hold nothing.
    EXPECT_EQ(lines[0], "Desc\ti\tFilename\tRefid\tj\tItem\tRange MaxIndex\tk\tRange Ref\tReference\t\t\t\t");
    // All 14 columns are written, so a line has 13 tabs whether or not its last cells are filled.
    EXPECT_EQ(lines[1], "OR-Range\t2\tevery\tSUPPORTED_Contoso_Any\t1\t1\t2\t1\tContoso\t\t\t\t\t");

    onPrintDialog(2, testworld::Root() + "/refs.xlsx", &key);
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const xlsx::Book book = xlsx::Read(LastSpreadsheetFile());
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name, "Result Summary");
    EXPECT_EQ(book.sheets[0].Text(1, 1), "Desc");
    // Rows and columns count from 1 with the captions in row 1, so row 5 is the fourth reference
    // and column 10 is "Reference".
    EXPECT_EQ(book.sheets[0].Text(5, 10), "base:SUPPORTED_Base");
}

}  // namespace

// The two report windows, opened on collected rows and driven through their controls.
#include "AdmxTestSupport.h"
#include "admx/ADMXLoadError.h"
#include "admx/ADMXResolve.h"
#include "admx/ADMXResolveErrors.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"

#include <QHeaderView>
#include <QTest>

using namespace admxtest;

namespace {

// Fills the error lists through the same calls the loader and resolvers use, opens each window on
// them, and checks headers, rows and buttons. The load error rows come from the current file, the
// ADMX/ADML flag and the path levels set just before logging, so this helper sets all of these
// first. Closing a window with its button also empties the rows behind it, which both tests check
// last.
void RowReportWindowsTest(const QString& file, bool admx, int level, const QString& message) {
    CurrentFileIndex = AddFile(file);
    ReadingADMX = admx;
    for (int i = 1; i <= level; ++i) SetPathLevel(i, "e" + QString::number(i));
    SetPathValue(1, "v");
    LogADMXLoadError(message, level, "d");
}

QStringList Headers(QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out.append(list->headerItem()->text(c));
    return out;
}

TEST(ReportWindows, LoadErrorsShowTheirPathsFilesOnceSortAndPrint) {
    FreshModel();
    RowReportWindowsTest("b", true, 3, "second");
    RowReportWindowsTest("b", true, 1, "first");
    // Six levels fill the columns Level 0 to Level 5 completely, and the false flag makes the file
    // b.adml.
    RowReportWindowsTest("b", false, 6, "third");
    ADMXLoadError w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "ADMX/ADML Load Errors");
    EXPECT_EQ(Headers(w.ListView1), (QStringList{"ADMX File", "Error Text", "Level 0", "Level 1", "Level 2", "Level 3",
                                                 "Level 4", "Level 5"}));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 3);
    const QTreeWidgetItem* top = w.ListView1->topLevelItem(0);
    EXPECT_EQ(top->text(0), "b.admx");
    EXPECT_EQ(top->text(1), "second - d");
    // Path level 1 appears under "Level 0", which is column 2, with its value joined on. This row
    // has three levels, so column 4 holds e3 and column 5 is empty.
    EXPECT_EQ(top->text(2), "e1 - v");
    EXPECT_EQ(top->text(4), "e3");
    EXPECT_EQ(top->text(5), "");
    // Three rows give two entries, because b.admx was logged twice and is listed once.
    ASSERT_EQ(w.List1->count(), 2);
    EXPECT_EQ(w.List1->item(0)->text(), "b.admx");
    EXPECT_EQ(w.List1->item(1)->text(), "b.adml");

    // A click on the header of the error text sorts by it, a second reverses.
    QTest::mouseClick(w.ListView1->header()->viewport(), Qt::LeftButton, {},
                      QPoint(w.ListView1->header()->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), "first - d");
    // The handler counts columns from 1, so 2 is the error text column just clicked. Sorting it
    // again reverses the order from first, second, third to third, second, first.
    w.ListView1_ColumnClick(2);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), "third - d");

    QStringList lines;
    // The answer must be queued before the Print click, which opens the dialog modally. The lines
    // are copied while it is open; LineBuffer is used from index 1, so LineCount lines start
    // there.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            EXPECT_NE(qobject_cast<PrintMsgBox*>(d), nullptr);
            lines = LineBuffer.mid(1, LineCount);
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w.PrintCommand, Qt::LeftButton);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("ADMX File\tError Text\tLevel 0"));
    // A printed row is the list's eight columns joined by tabs, here with all six levels filled.
    EXPECT_TRUE(lines.contains("b.adml\tthird - d\te1 - v\te2\te3\te4\te5\te6"));

    QTest::mouseClick(w.OKButton, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ADMXLoadErrorRows.empty());
}

TEST(ReportWindows, ResolutionErrorsListTheirRowsUntilOK) {
    FreshModel();
    // A supportedOn reference that resolves nowhere, as the load meets it.
    EXPECT_EQ(ResolveSupportedOnRef("SUPPORTED_WIN7", 0, "AllowThing").Kind, 0);
    AddResolveError("Unable to Locate the Presentation entry ", "", "X");
    ADMXResolveErrors w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "ADML Resolution Errors");
    EXPECT_EQ(w.Label2->text(), "Attempts to resolve String definitions failed");
    EXPECT_EQ(Headers(w.ListView1), (QStringList{"Reference", "Filename", "Error"}));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), "SUPPORTED_WIN7");
    // The reference was resolved for file 0, which has no name, so the Filename column stays
    // empty.
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), "");
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(2),
              "Did not find reference to 'SUPPORTED_WIN7' named by policy 'AllowThing'");
    // The list stops 400 twips above the button, which keeps to the bottom.
    EXPECT_LT(w.ListView1->geometry().bottom(), w.Command1->y());
    EXPECT_LE(w.Command1->geometry().bottom(), w.height());
    // The button empties the collected rows, so a later load does not show them again.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(ADMXResolveErrorRows.empty());
}

}  // namespace

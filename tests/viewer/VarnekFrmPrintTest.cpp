// Printing the settings tree: one sheet per kind of content, every setting
// through the detail report, into the print dialog's text file and workbook.
#include "PreferenceWorld.h"

#include "XlsxRead.h"
#include "readers/SettingDetail.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>

using namespace prefworld;

namespace {

class TreePrint : public PreferenceViewer {
protected:
    VarnekFrm* OpenSample() {
        std::vector<SettingEntry> rows = {
            model::Row(0, AdminTemplateExt, "Software\\Policies\\Microsoft", "NoAutoUpdate", "1"),
            model::Row(0, AdminTemplateExt, "Software\\Policies\\Microsoft\\Windows", "NoLockScreen", "1")};
        for (const SettingEntry& r : ReadPreferences("Drives", Fixture("Drives"), "User")) rows.push_back(r);
        for (const SettingEntry& r : ReadPreferences("Drives", Fixture("Drives"), "Machine")) rows.push_back(r);
        return OpenMain({{"Default Domain Policy", rows}});
    }

    // Prints with the command and exports the report; the workbook.
    static xlsx::Book ExportWith(QAction* command, bool severalSheets = false) {
        OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[2]); });
        if (severalSheets) testworld::Ui().AnswerMsgBox(vbOK, "Note: Multiple Worksheets will be created");
        testworld::Ui().AnswerFile(testworld::Root() + "/export.xlsx");
        command->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        return xlsx::Read(LastSpreadsheetFile());
    }

    static QStringList SheetNames(const xlsx::Book& book) {
        QStringList names;
        for (const xlsx::Sheet& s : book.sheets) names << s.name;
        return names;
    }

    static QStringList RowOf(const xlsx::Sheet& sheet, int row) {
        QStringList cells;
        for (int c = 1; !sheet.Text(row, c).isEmpty() || c <= 2; ++c) cells << sheet.Text(row, c);
        while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
        return cells;
    }

    static int Count(const xlsx::Sheet& sheet, const QString& text) {
        int n = 0;
        for (const auto& [rc, cell] : sheet.cells) n += cell.text == text;
        return n;
    }
};

TEST_F(TreePrint, TheWholeTreeGivesAPoliciesSheetAndOneSheetPerPreferencesType) {
    VarnekFrm* w = OpenSample();
    const xlsx::Book book = ExportWith(w->SaveFileCmd[0], true);
    EXPECT_EQ(SheetNames(book), (QStringList{"Policies", "Drive Maps"}));
    const xlsx::Sheet& policies = book.sheets[0];
    EXPECT_EQ(RowOf(policies, 1),
              (QStringList{"Source", "Mach/User", "Extension", "Key Name", "Value Name", "Type", "Value"}));
    EXPECT_TRUE(book.Bold(policies.Style(1, 1)));
    EXPECT_EQ(RowOf(policies, 2), (QStringList{"Default Domain Policy", "Machine", "Admin Template",
                                               "\\Software\\Policies\\Microsoft", "NoAutoUpdate", "REG_SZ", "1"}));
    EXPECT_EQ(RowOf(policies, 3),
              (QStringList{"Default Domain Policy", "Machine", "Admin Template",
                           "\\Software\\Policies\\Microsoft\\Windows", "NoLockScreen", "REG_SZ", "1"}));
    EXPECT_EQ(policies.LastRow(), 3);
    // Both sides' drive maps share the sheet: the Machine items, then the User items.
    const xlsx::Sheet& drives = book.sheets[1];
    EXPECT_EQ(Count(drives, "Source Policy = Default Domain Policy"), 8);
    EXPECT_EQ(Count(drives, "Preference Type = Machine\\Drive Maps"), 4);
    EXPECT_EQ(Count(drives, "Preference Type = User\\Drive Maps"), 4);
    EXPECT_EQ(drives.Text(3, 1), "Preference Type = Machine\\Drive Maps");
    for (const auto& [rc, cell] : drives.cells) EXPECT_FALSE(cell.text.contains("j1Uyj3Vx8TY9"));
    // A value too wide for its column widened it: the key column is wider than its title needs.
    EXPECT_GT(policies.widths.at(4), policies.widths.at(6));
}

TEST_F(TreePrint, TheCompareViewAddsBaseAltAndMatchedAndTheMainViewDropsThemAgain) {
    VarnekFrm* w = OpenSample();
    // The main window opens in the Main view: no compare options, no compare columns.
    EXPECT_TRUE(w->HideMatching->isHidden());
    EXPECT_TRUE(w->SearchSameName->isHidden());
    {
        const xlsx::Book book = ExportWith(w->SaveFileCmd[0], true);
        EXPECT_FALSE(BothDataSets);
        EXPECT_EQ(RowOf(book.sheets.at(0), 1),
                  (QStringList{"Source", "Mach/User", "Extension", "Key Name", "Value Name", "Type", "Value"}));
        EXPECT_EQ(Count(book.sheets.at(1), "Matched = Yes"), 0);
    }
    w->ViewBoth_Click();
    {
        const xlsx::Book book = ExportWith(w->SaveFileCmd[0], true);
        EXPECT_TRUE(BothDataSets);
        const xlsx::Sheet& policies = book.sheets.at(0);
        EXPECT_EQ(RowOf(policies, 1), (QStringList{"Base/Alt", "Source", "Matched", "Mach/User", "Extension",
                                                   "Key Name", "Value Name", "Type", "Value"}));
        // Base rows of a node, then its alternate rows; the copies match.
        EXPECT_EQ(RowOf(policies, 2).mid(0, 3), (QStringList{"Base", "Default Domain Policy", "Yes"}));
        EXPECT_EQ(RowOf(policies, 3).mid(0, 3), (QStringList{"Alternate", "Default Domain Policy", "Yes"}));
        EXPECT_EQ(policies.LastRow(), 5);
        const xlsx::Sheet& drives = book.sheets.at(1);
        EXPECT_EQ(Count(drives, "Base/Alt = Base"), 8);
        EXPECT_EQ(Count(drives, "Base/Alt = Alternate"), 8);
        EXPECT_EQ(Count(drives, "Matched = Yes"), 16);
    }
    w->ViewLoaded_Click();
    const xlsx::Book book = ExportWith(w->SaveFileCmd[0], true);
    EXPECT_FALSE(BothDataSets);
    EXPECT_EQ(RowOf(book.sheets.at(0), 1),
              (QStringList{"Source", "Mach/User", "Extension", "Key Name", "Value Name", "Type", "Value"}));
    EXPECT_EQ(Count(book.sheets.at(1), "Matched = Yes"), 0);
}

TEST_F(TreePrint, TheBranchPrintNeedsANodeAndPrintsOnlyItsBranch) {
    VarnekFrm* w = OpenSample();
    testworld::Ui().AnswerMsgBox(vbOK, "You must select a node to print");
    w->SaveFileCmd[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // The Machine root: its own branch only, as a text file.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine"));
    const QString text = testworld::Root() + "/machine.txt";
    SaveReportAs(text);
    w->SaveFileCmd[1]->trigger();
    const QStringList lines = FileLines(text);
    EXPECT_EQ(lines.value(0), "Source\tMach/User\tExtension\tKey Name\tValue Name\tType\tValue");
    EXPECT_EQ(
        lines.value(1),
        "Default Domain Policy\tMachine\tAdmin Template\t\\Software\\Policies\\Microsoft\tNoAutoUpdate\tREG_SZ\t1");
    EXPECT_FALSE(lines.join("\n").contains("User\\Drive Maps"));
    EXPECT_TRUE(lines.join("\n").contains("Preference Type = Machine\\Drive Maps"));

    // The tree's right button: beside the nodes nothing happens; on a node it
    // makes that node current and opens the node menu, whose one command
    // prints the node's branch.
    QTreeWidgetItem* machine = w->GlobalNode;
    QTest::mouseClick(w->RegTree->viewport(), Qt::RightButton, {},
                      w->RegTree->viewport()->rect().bottomLeft() + QPoint(5, -5));
    EXPECT_EQ(w->GlobalNode, machine);
    EXPECT_FALSE(w->flotMenu->isVisible());
    QTreeWidgetItem* templates = Node(w->RegTree, "Machine/Admin Template");
    QTest::mouseClick(w->RegTree->viewport(), Qt::RightButton, {}, w->RegTree->visualItemRect(templates).center());
    EXPECT_EQ(w->GlobalNode, templates);
    EXPECT_EQ(w->BaseValueLab->text(), "Machine\\Admin Template");
    EXPECT_EQ(VarnekFrm::NodeImage(machine), 1);  // the highlight moved
    EXPECT_EQ(VarnekFrm::NodeImage(templates), 1 + VarnekFrm::ImageHighlight);
    EXPECT_TRUE(w->flotMenu->isVisible());
    w->flotMenu->hide();
    {
        const xlsx::Book book = ExportWith(w->PrintFlot);
        EXPECT_EQ(SheetNames(book), (QStringList{"Policies"}));
        EXPECT_EQ(book.sheets[0].LastRow(), 3);
    }

    // A key node below level 3 prints on the sheet of its level-3 ancestor, with its descendants.
    w->RegTree_NodeClick(Node(w->RegTree, "Machine/Admin Template/Software/Policies/Microsoft"));
    const xlsx::Book book = ExportWith(w->PrintFlot);
    EXPECT_EQ(SheetNames(book), (QStringList{"Policies"}));
    EXPECT_EQ(book.sheets[0].LastRow(), 3);

    // A Preferences collection node: the type's sheet, and the window keeps its own type.
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps/Office"));
    EXPECT_EQ(w->PreferenceType, "User\\Drive Maps");
    const xlsx::Book office = ExportWith(w->SaveFileCmd[1]);
    EXPECT_EQ(SheetNames(office), (QStringList{"Drive Maps"}));
    EXPECT_EQ(Count(office.sheets[0], "Source Policy = Default Domain Policy"), 2);
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences/Drive Maps"));
    ExportWith(w->SaveFileCmd[0], true);
    EXPECT_EQ(w->PreferenceType, "User\\Drive Maps");
}

}  // namespace

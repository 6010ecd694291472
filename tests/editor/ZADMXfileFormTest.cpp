// "Load ADMX Files" driven through its controls: the columns of the listed
// files, the duplicate-namespace and empty-folder reports, the ticks, Load
// with the prerequisites and the recently used list, Cancel and the wizard.
#include "DialogTestSupport.h"
#include "editor/MRUList.h"
#include "editor/ZADMXfileForm.h"

#include <QPushButton>
#include <QTest>

using namespace dlgtest;

namespace {

// The helpers find rows by the file name in column 0, because row positions change with the sort.
// They read and set check states directly on the items, while the buttons are pressed with real
// mouse events so that the slots behind them run. The dialog hands its outcome over in globals
// (the marks in TemplateFiles, CancelFlag, the recently used list), so the tests of Load and
// Cancel look there after the click.
class FileForm : public DialogTest {
protected:
    // A name that is not listed ticks nothing and reports nothing, so a misspelt one shows up only
    // in a later expectation.
    static void Tick(ZADMXfileForm& d, const QString& name) {
        for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
            if (d.ListView1->topLevelItem(r)->text(0) == name)
                d.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
    }
    // The names come in the present row order, top to bottom, so comparing them with a fixed list
    // also depends on the sort.
    static QStringList Ticked(const ZADMXfileForm& d) {
        QStringList names;
        for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
            if (d.ListView1->topLevelItem(r)->checkState(0) == Qt::Checked)
                names << d.ListView1->topLevelItem(r)->text(0);
        return names;
    }
};

TEST_F(FileForm, ListsTheLocalFilesWithTheirOwnAndUsedNamespaces) {
    Catalogue("catalogue");
    // A file of a data set's stored folder is not offered.
    TemplateFiles.emplace_back();
    TemplateFiles.back().IsADMX = true;
    TemplateFiles.back().Name = "archived";
    TemplateFiles.back().Source = 1;
    // One file uses three namespaces: the list gets three using columns.
    const qint32 alpha = Row("alpha");
    // The fixture's alpha already uses Test.Policies.Base. These two make three, hence the 3 fixed
    // and 3 using columns expected in the header.
    TemplateFiles[size_t(alpha)].Using.push_back({0, "x", "Test.Nowhere"});
    TemplateFiles[size_t(alpha)].Using.push_back({0, "y", "Test.Elsewhere"});
    // ExplicitMark 2 is what the Loaded column shows as "Displayed"; the other two files leave
    // that cell empty.
    TemplateFiles[size_t(Row("base"))].ExplicitMark = 2;

    ZADMXfileForm d;
    EXPECT_EQ(d.windowTitle(), "Load ADMX Files");
    EXPECT_EQ(Headers(d.ListView1), QStringList({"FIleName", "Loaded", "Prefix - Namespace", "Using Prefix - Namespace",
                                                 "Using Prefix - Namespace", "Using Prefix - Namespace"}));
    EXPECT_EQ(d.ListView1->columnWidth(3), ZADMXfileForm::UsingColumnTwips / TwipsPerPixel);
    // Cells are joined with bars, and rows are padded to the widest file: base uses nothing and
    // ends in three empty cells, dep uses one namespace and ends in two.
    QStringList expected{
        "alpha||alpha - Test.Policies.Alpha|base- Test.Policies.Base|x- Test.Nowhere|y- Test.Elsewhere",
        "base|Displayed|base - Test.Policies.Base|||", "dep||dep - Test.Policies.Dep|b- Test.Policies.Base||"};
    QStringList rows = Rows(d.ListView1);
    // The listing order is not under test here, so the rows are sorted before the comparison.
    rows.sort();
    EXPECT_EQ(rows, expected);
    // Each row carries its file's index in TemplateFiles as user data, so a row still leads to its
    // own file after a sort.
    for (int r = 0; r < d.ListView1->topLevelItemCount(); ++r)
        EXPECT_EQ(d.ListView1->topLevelItem(r)->data(0, Qt::UserRole).toInt(),
                  Row(d.ListView1->topLevelItem(r)->text(0)));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(FileForm, UsingColumnsFollowTheWidestFileWhateverItsPlace) {
    Catalogue("catalogue");
    // The last listed file uses the most namespaces.
    const qint32 last = Row("dep") > Row("alpha") ? Row("dep") : Row("alpha");
    for (int u = 0; u < 4; ++u)
        TemplateFiles[size_t(last)].Using.push_back({0, QString("p%1").arg(u), QString("N%1").arg(u)});
    ZADMXfileForm d;
    // One element of Using has no column, hence the -1. With the one namespace from the fixture
    // and the four added, Using has 6 elements and the list 3 + 6 - 1 = 8 columns.
    EXPECT_EQ(d.ListView1->columnCount(), 3 + int(TemplateFiles[size_t(last)].Using.size()) - 1);
}

TEST_F(FileForm, ReportsEachPairOfFilesDeclaringOneNamespaceInAnyCase) {
    Catalogue("catalogue-duplicate");
    // The report names the later file of a pair first, so the text "basecopy  base" holds only
    // while base has the lower index.
    ASSERT_LT(Row("base"), Row("basecopy"));
    testworld::Ui().AnswerMsgBox(vbOK, "Following files have duplicate Namespaces\rbasecopy  base");
    {
        ZADMXfileForm d;
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    }
    // A third file of the namespace gives a line for each earlier one.
    TemplateFiles.emplace_back();
    TemplateFiles.back().IsADMX = true;
    TemplateFiles.back().Name = "third";
    TemplateFiles.back().Source = 2;
    // The namespace differs from base's in case alone and must still count as the same one.
    TemplateFiles.back().Target = {0, "t", "TEST.POLICIES.BASE"};
    // Forgets the first dialog's box, so that the texts compared below come from the second dialog
    // alone.
    testworld::Ui().Clear();
    testworld::Ui().AnswerMsgBox(vbOK);
    ZADMXfileForm d;
    // All pairs share one box, a line each, ordered by the later file and then by the earlier one.
    // Three files of one namespace give 3 * 2 / 2 = 3 lines.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList({"Following files have duplicate Namespaces\rbasecopy  base\rthird  base\rthird  basecopy"}));
    // The dialog opens all the same.
    EXPECT_EQ(d.ListView1->topLevelItemCount(), 5);
}

TEST_F(FileForm, AnEmptyFolderIsNamedAndTheDialogOpensEmpty) {
    // The folder has to exist but stay empty; no template is placed in it.
    QDir().mkpath(ToLinuxPath(Store));
    LoadADMXCatalogue(host.get(), 2);
    // Drops whatever the catalogue load recorded, so that the box answered next must come from the
    // dialog's opening.
    testworld::Ui().Clear();
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "No ADMX Files were located in 'C:\\Store'\r\rYou can change the location of "
                                 "the ADMX files via Setup");
    ZADMXfileForm d;
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(d.ListView1->topLevelItemCount(), 0);
    // Set to the opposite first, so that the check below proves that Load cleared the flag. Load
    // counts as accepted even with no rows.
    CancelFlag = VbTrue;
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_EQ(CancelFlag, VbFalse);
}

TEST_F(FileForm, LoadMarksTheTickedFileWithItsPrerequisiteAndRecordsIt) {
    Catalogue("catalogue");
    ZADMXfileForm d;
    Tick(d, "dep");
    CancelFlag = VbTrue;
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_EQ(CancelFlag, VbFalse);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // LoadMark 1 asks for a load. The mark spreads from a file to the files it uses, not back: dep
    // brings in base, while alpha, which also uses base, stays at 0.
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].LoadMark, 1);
    EXPECT_EQ(TemplateFiles[size_t(Row("base"))].LoadMark, 1);
    EXPECT_EQ(TemplateFiles[size_t(Row("alpha"))].LoadMark, 0);
    // Only the file the user ticked is recorded; base, which came along as a prerequisite, is not.
    EXPECT_EQ(ReadMRUList(), QStringList({"C:\\Store\\dep.admx"}));
    // The opener's load puts both files' branches in the tree.
    Quietly([&] { LoadMarkedADMXFiles(*host, QString(), false); });
    // The load turns the request into ExplicitMark 2, the state listed as "Displayed", for the
    // prerequisite as well as for the ticked file.
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].ExplicitMark, 2);
    EXPECT_EQ(TemplateFiles[size_t(Row("base"))].ExplicitMark, 2);
    EXPECT_NE(host->FindNode("MX"), 0);
}

TEST_F(FileForm, OneToThreeNewPathsAreRecordedFourAreNot) {
    // Four files that use nothing, so each ticked row is a new choice.
    for (const char* name : {"four", "one", "three", "two"})
        Place(Store + "\\" + name + ".admx",
              QString("<policyDefinitions><policyNamespaces><target prefix=\"%1\" namespace=\"Test.%1\"/>"
                      "</policyNamespaces><resources/></policyDefinitions>")
                  .arg(name)
                  .toUtf8());
    LoadADMXCatalogue(host.get(), 2);
    {
        ZADMXfileForm d;
        // Index 1 of ClearSet ticks all rows and index 0 unticks them; ClearSel does the same for
        // the selected rows.
        QTest::mouseClick(d.ClearSet[1], Qt::LeftButton);
        EXPECT_EQ(Ticked(d).size(), 4);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    }
    // Above three new choices the list takes none of them, not the first three. The marks checked
    // next show that the files are loaded all the same.
    EXPECT_TRUE(ReadMRUList().isEmpty());
    for (const char* name : {"four", "one", "three", "two"}) EXPECT_EQ(TemplateFiles[size_t(Row(name))].LoadMark, 1);

    // The marks live in the global TemplateFiles and outlast the dialog. Left at 1, the files
    // would not count as new choices in the second round. Files start at index 1.
    for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].LoadMark = TemplateFiles[f].ExplicitMark = 0;
    QStringList walked;
    {
        ZADMXfileForm d;
        // The replaced hook notes each path and still passes it on to AddMRUPath, so the walk and
        // the stored list can be compared.
        d.AddMRUList = [&](const QString& path) {
            walked << path;
            AddMRUPath(path);
        };
        QTest::mouseClick(d.ClearSet[1], Qt::LeftButton);
        // Unticking one of the four rows leaves three, the largest number that is recorded.
        d.ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    }
    // An assertion that stops the test, because the next check reads walked[0] to walked[2].
    ASSERT_EQ(walked.size(), 3);
    // Recorded in walk order: the last one walked is the most recent.
    EXPECT_EQ(ReadMRUList(), QStringList({walked[2], walked[1], walked[0]}));
}

TEST_F(FileForm, ADisplayedRowIsNeitherMarkedAgainNorRecorded) {
    Catalogue("catalogue");
    LoadFiles({"base"});
    // A value other than 1, so that marking the file again would be visible.
    TemplateFiles[size_t(Row("base"))].LoadMark = 2;
    ZADMXfileForm d;
    Tick(d, "base");
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_EQ(TemplateFiles[size_t(Row("base"))].LoadMark, 2);
    EXPECT_TRUE(ReadMRUList().isEmpty());
    EXPECT_EQ(CancelFlag, VbFalse);
}

TEST_F(FileForm, AMissingPrerequisiteIsNamedAndTheFileStaysMarked) {
    Place(Store + "\\orphan.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"o\" namespace=\"Test.Orphan\"/>"
          "<using prefix=\"x\" namespace=\"Test.Nowhere\"/></policyNamespaces><resources/></policyDefinitions>");
    // Queued before the call because reading the catalogue already reports the namespace no file
    // declares. Opening the dialog adds no box of its own for it, as the first test shows with
    // alpha.
    testworld::Ui().AnswerMsgBox(vbOK, "Test.Nowhere");
    Catalogue("catalogue");
    ZADMXfileForm d;
    // The ticked file that cannot be completed stands next to one that can, to show that the box
    // does not end the walk.
    Tick(d, "orphan");
    Tick(d, "alpha");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate all prerequisite ADMX Templates for orphan");
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(TemplateFiles[size_t(Row("orphan"))].LoadMark, 1);
    // The walk went on to the other ticked file.
    EXPECT_EQ(TemplateFiles[size_t(Row("alpha"))].LoadMark, 1);
    // Both are recorded: a missing prerequisite does not keep the ticked file out of the list.
    EXPECT_EQ(ReadMRUList().size(), 2);
}

TEST_F(FileForm, CheckButtonsAndDoubleClickTickRows) {
    Catalogue("catalogue");
    ZADMXfileForm d;
    d.show();
    QTest::mouseClick(d.ClearSet[1], Qt::LeftButton);
    EXPECT_EQ(Ticked(d).size(), 3);
    QTest::mouseClick(d.ClearSet[0], Qt::LeftButton);
    EXPECT_TRUE(Ticked(d).isEmpty());
    // A double click before any click ticks nothing.
    d.ListView1_DblClick();
    EXPECT_TRUE(Ticked(d).isEmpty());
    // Rows 0 and 2 leave a gap, so a button that treated the selection as a range would also tick
    // row 1 and fail the comparison.
    d.ListView1->topLevelItem(0)->setSelected(true);
    d.ListView1->topLevelItem(2)->setSelected(true);
    QTest::mouseClick(d.ClearSel[1], Qt::LeftButton);
    EXPECT_EQ(Ticked(d), QStringList({d.ListView1->topLevelItem(0)->text(0), d.ListView1->topLevelItem(2)->text(0)}));
    QTest::mouseClick(d.ClearSel[0], Qt::LeftButton);
    EXPECT_TRUE(Ticked(d).isEmpty());
    QTreeWidgetItem* second = d.ListView1->topLevelItem(1);
    const QRect place = d.ListView1->visualItemRect(second);
    // The row is pressed and released before the double click because the handler works on a row
    // clicked earlier; the direct call above, with no click before it, ticked nothing.
    QTest::mousePress(d.ListView1->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseRelease(d.ListView1->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(d.ListView1->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(second->checkState(0), Qt::Checked);
}

TEST_F(FileForm, LoadWalksTheRowsInTheirSortedOrder) {
    Catalogue("catalogue");
    ZADMXfileForm d;
    QStringList walked;
    // This hook only collects the paths, so nothing is written to the recently used list.
    d.AddMRUList = [&](const QString& path) { walked << path; };
    // Sorted by name, then reversed by a second click.
    SortListViewByColumn(d.ListView1, 1, 0);
    SortListViewByColumn(d.ListView1, 1, 0);
    QTest::mouseClick(d.ClearSet[1], Qt::LeftButton);
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    // dep comes first and marks base as chosen with it: base is no new choice.
    EXPECT_EQ(walked, QStringList({"C:\\Store\\dep.admx", "C:\\Store\\alpha.admx"}));
    // The mark of base comes from dep, walked first. The sorted order is dep, base, alpha, so base
    // is already marked when its own ticked row is reached and its path is not passed to the hook.
    EXPECT_EQ(TemplateFiles[size_t(Row("base"))].LoadMark, 1);
}

TEST_F(FileForm, CancelAndTheCloseBoxSetTheCancelFlagAndMarkNothing) {
    Catalogue("catalogue");
    for (int way = 0; way < 2; ++way) {
        ZADMXfileForm d;
        d.show();
        // A ticked row gives Cancel something to discard; without it an unchanged LoadMark would
        // prove nothing.
        Tick(d, "dep");
        // Reset in each round, since the first way out leaves the flag at VbTrue and the second
        // would pass without setting it.
        CancelFlag = VbFalse;
        if (way == 0)
            QTest::mouseClick(d.Command2, Qt::LeftButton);
        else
            d.close();
        EXPECT_EQ(CancelFlag, VbTrue) << way;
        EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].LoadMark, 0);
    }
    EXPECT_TRUE(ReadMRUList().isEmpty());
}

TEST_F(FileForm, TheWizardTakesOneFileAndNamesItWhenMoreAreTicked) {
    Catalogue("catalogue");
    LoadFiles({"base"});
    WizardActive = true;
    // Emptied so that the name found after Load must have been set by it.
    CurrentFileName.clear();
    ZADMXfileForm d;
    SortListViewByColumn(d.ListView1, 1, 0);  // alpha, base, dep
    // Two ticks, with the already displayed file first in the sorted walk: the wizard must take
    // base although an ordinary Load would pass over it.
    Tick(d, "base");
    Tick(d, "dep");
    testworld::Ui().AnswerMsgBox(
        vbOK, "You can only select one ADMX file when using the wizard. Only base.admx will be loaded");
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The displayed file still became the wizard's; the walk ended before dep.
    EXPECT_EQ(CurrentFileName, "base.admx");
    EXPECT_EQ(WizardFileIndex, Row("base"));
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].LoadMark, 0);
    EXPECT_EQ(CancelFlag, VbFalse);
}

}  // namespace

namespace {
TEST_F(FileForm, NothingIsCutAtTheOpeningSize) {
    Catalogue("catalogue");
    ZADMXfileForm d;
    ExpectNothingCut(&d);
}
}  // namespace

namespace {
// Debian's samba template uses the windows namespace, which no file of the
// folder declares: the user is told and it loads all the same.
TEST_F(FileForm, SambasTemplateLoadsWithoutItsWindowsPrerequisite) {
    // The language file keeps its subfolder, with the slash turned for the Windows style path:
    // en-US/samba.adml is placed as C:\Store\en-US\samba.adml.
    for (const char* part : {"samba.admx", "en-US/samba.adml"}) {
        QFile f(QStringLiteral("/usr/share/samba/admx/") + part);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << part << " (scripts/deps installs samba)";
        QString win = QString::fromLatin1(part);
        win.replace('/', '\\');
        Place(Store + "\\" + win, f.readAll());
    }
    Quietly([&] { LoadADMXCatalogue(host.get(), 2); });
    testworld::Ui().Clear();
    ZADMXfileForm d;
    ASSERT_EQ(Rows(d.ListView1).size(), 1);
    // The empty second cell shows that the file is listed but not loaded yet.
    EXPECT_TRUE(Rows(d.ListView1)[0].startsWith("samba||")) << Rows(d.ListView1)[0].toStdString();
    EXPECT_TRUE(Rows(d.ListView1)[0].contains("- Microsoft.Policies.Windows"));
    Tick(d, "samba");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate all prerequisite ADMX Templates for samba");
    QTest::mouseClick(d.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(CancelFlag, VbFalse);
    Quietly([&] { LoadMarkedADMXFiles(*host, QString(), false); });
    // The missing prerequisite was reported, yet the load still brings the file to the displayed
    // state.
    EXPECT_EQ(TemplateFiles[size_t(Row("samba"))].ExplicitMark, 2);
    EXPECT_EQ(ReadMRUList(), QStringList({"C:\\Store\\samba.admx"}));
}
}  // namespace

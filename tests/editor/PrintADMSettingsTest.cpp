// The "ADM Settings" report: its lines from the tree's category nodes in
// tree and chain order, Print Used, the setting column, and the print
// dialog that saves or exports it (Print disabled), for a deep file too.
#include "DialogTestSupport.h"
#include "XlsxRead.h"
#include "editor/ADMSettingsReport.h"
#include "editor/PrintADMSettings.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"
#include "templatemodel/ADMReader.h"

#include <QPushButton>
#include <QTest>

using namespace dlgtest;

namespace {

const QString Header = QStringLiteral("Mach/User\tADM File\tCategory\tPolicy\tSetting");

// Each test loads templates into the global policy tables, builds the report into the global
// LineBuffer and reads it back through Report(). The print tests go through the dialog instead and
// read the file it wrote.
class ADMReport : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        SetSpreadsheetOpening(false);
    }
    QString LoadAdm(const QString& name, const QByteArray& bytes) {
        const QString path = "C:\\Templates\\" + name;
        // The loader is given only a path, so the bytes must be in place before it runs.
        Place(path, bytes);
        LoadADMFile(path, *host);
        return path;
    }
    void LoadAllParts() {
        QFile f(testworld::Fixture(QStringLiteral("writers/adm/allparts.adm")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        LoadAdm("allparts.adm", f.readAll());
    }
    // Returns the index of the first owned policy whose display text matches. The search starts at
    // 1, so 0 is free to mean "not found".
    static qint32 Policy(const QString& name) {
        for (size_t p = 1; p < PolicyArray.size(); ++p)
            if (PolicyArray[p].OwnerFile != 0 && TemplateText(PolicyArray[p].DisplayName) == name) return qint32(p);
        return 0;
    }
    // Writes the state for one policy set straight into PolicyArray, growing the list when the set
    // lies beyond its end. On an empty list, set 3 gives four entries, with sets 0 to 2 left at
    // zero.
    static void SetState(const QString& policy, qint32 set, qint32 state) {
        const qint32 p = Policy(policy);
        ASSERT_NE(p, 0) << policy.toStdString();
        std::vector<qint32>& states = PolicyArray[size_t(p)].States;
        if (states.size() <= size_t(set)) states.resize(size_t(set) + 1);
        states[size_t(set)] = state;
    }
    // Lines are counted from 1 in LineBuffer, so slot 0 is skipped and the header comes first in
    // the returned list.
    static QStringList Report() { return LineBuffer.mid(1, LineCount); }

    // The print dialog as it opens for the report; then the action's button.
    void OnPrintDialog(int button, const QString& answerPath) {
        // Both answers are queued before the report is printed, because the dialog runs inside
        // that call. The handler runs after this method has returned, so it holds its own copy of
        // button.
        testworld::Ui().AnswerModal(
            [this, button](QDialog* d) {
                auto* box = qobject_cast<PrintMsgBox*>(d);
                EXPECT_NE(box, nullptr);
                if (!box) return 0;
                box->show();
                // The key and the button state are read before the click, which may close the
                // dialog.
                seenKey = box->RepKey;
                printEnabled = box->OkCmd[0]->isEnabled();
                // Index 0 is the button checked for being disabled. The tests pass 1 to save text
                // and 2 to export a workbook.
                QTest::mouseClick(box->OkCmd[size_t(button)], Qt::LeftButton);
                return box->result();
            },
            QStringLiteral("PrintMsgBox"));
        testworld::Ui().AnswerFile(answerPath);
    }
    static QStringList FileLines(const QString& linuxPath) {
        QString text = QString::fromLatin1(testworld::ReadFile(linuxPath));
        // Without this, the final line break would add an empty last element and the line counts
        // would be one too high.
        if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    QString seenKey;
    // Starts true, so a test expecting false also proves that the handler ran.
    bool printEnabled = true;
};

TEST_F(ADMReport, AnEmptyTreeGivesTheHeaderAlone) {
    BuildADMSettingsReport(*host, 0);
    EXPECT_EQ(Report(), QStringList({Header}));
    EXPECT_EQ(ReportColumns.size(), 1u);
}

TEST_F(ADMReport, PrintAllListsEveryPolicyOfEachCategoryNodeInTreeOrder) {
    LoadAllParts();
    BuildADMSettingsReport(*host, 0);
    EXPECT_EQ(Report(), QStringList({Header, "Machine\tallparts.adm\tApplications\tAutomatic updates\tNot Set",
                                     "Machine\tallparts.adm\tApplications\tInstall mode\tNot Set",
                                     "Machine\tallparts.adm\tNested; deeper\tPlain\tNot Set",
                                     "User\tallparts.adm\tDesktop\tWallpaper\tNot Set",
                                     "User\tallparts.adm\tDesktop\tUse the \"locked\" screen\tNot Set"}));
}

TEST_F(ADMReport, PrintUsedKeepsTheConfiguredOnesAndAnUnknownStateEndsTheLine) {
    LoadAllParts();
    // State 1 prints as Enabled and 2 as Disabled. 7 has no wording, so that line stops after the
    // policy name with four fields and no trailing tab.
    SetState("Install mode", 0, 1);
    SetState("Plain", 0, 2);
    SetState("Wallpaper", 0, 7);
    BuildADMSettingsReport(*host, 1);
    EXPECT_EQ(Report(), QStringList({Header, "Machine\tallparts.adm\tApplications\tInstall mode\tEnabled",
                                     "Machine\tallparts.adm\tNested; deeper\tPlain\tDisabled",
                                     "User\tallparts.adm\tDesktop\tWallpaper"}));
    // A state of another policy set counts for nodes of that set only.
    SetState("Automatic updates", 3, 1);
    BuildADMSettingsReport(*host, 1);
    EXPECT_FALSE(Report().join("\n").contains("Automatic updates"));
}

TEST_F(ADMReport, AnAdmxNodeNamesItsFileWithTheExtension) {
    Catalogue("catalogue");
    LoadFiles({"dep"});
    BuildADMSettingsReport(*host, 0);
    const QStringList lines = Report();
    // Guards the loop below, which would pass without checking anything if only the header were
    // listed.
    ASSERT_GT(lines.size(), 1);
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split('\t');
        // Stops the test before fields[1] is read from a line that is too short.
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        EXPECT_TRUE(fields[1] == "dep.admx" || fields[1] == "base.admx") << line.toStdString();
    }
    // The shared category lists each file's own policies at that file's node.
    EXPECT_TRUE(lines.contains("User\tdep.admx\tZeta Shared\tDep user policy\tNot Set"))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("Machine\tbase.admx\tZeta Shared\tBase policy\tNot Set"))
        << lines.join("\n").toStdString();
    for (const QString& line : lines) {
        if (line.contains("Dep ")) {
            EXPECT_TRUE(line.contains("\tdep.admx\t")) << line.toStdString();
        }
        if (line.contains("Base policy")) {
            EXPECT_TRUE(line.contains("\tbase.admx\t")) << line.toStdString();
        }
    }
}

TEST_F(ADMReport, PrintOpensTheDialogWithPrintDisabledAndSavesTheLines) {
    LoadAllParts();
    const QString text = testworld::Root() + "/adm.txt";
    OnPrintDialog(1, text);
    PrintADMSettings(*host, 0);
    // Confirms that both the dialog answer and the file answer were used up.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(seenKey, "ADM Settings");
    EXPECT_FALSE(printEnabled);
    const QStringList lines = FileLines(text);
    // One header and the five policies of allparts.adm.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], Header);
    EXPECT_EQ(lines[3], "Machine\tallparts.adm\tNested; deeper\tPlain\tNot Set");

    OnPrintDialog(2, testworld::Root() + "/adm.xlsx");
    PrintADMSettings(*host, 0);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const xlsx::Book book = xlsx::Read(LastSpreadsheetFile());
    ASSERT_EQ(book.sheets.size(), 1u);
    const xlsx::Sheet& sheet = book.sheets[0];
    // Sheet rows and columns count from 1 with the header in row 1, so the fifth policy is in row
    // 6.
    EXPECT_EQ(sheet.LastRow(), 6);
    EXPECT_EQ(sheet.Text(1, 1), "Mach/User");
    EXPECT_EQ(sheet.Text(1, 5), "Setting");
    EXPECT_EQ(sheet.Text(6, 4), "Use the \"locked\" screen");
    EXPECT_EQ(sheet.Text(6, 1), "User");
}

TEST_F(ADMReport, ATenThousandDeepFileIsListedWhole) {
    constexpr int Depth = 10000;
    QString adm = "CLASS MACHINE\r\n";
    // No category is closed in this loop, so each one opens inside the one before: C2 lies in C1,
    // and C10000 is at the bottom.
    for (int d = 1; d <= Depth; ++d)
        adm += QString(
                   "CATEGORY C%1\r\nPOLICY P%1\r\nKEYNAME \"Software\\Policies\\Deep\"\r\nVALUENAME V%1\r\nEND "
                   "POLICY\r\n")
                   .arg(d);
    for (int d = 1; d <= Depth; ++d) adm += "END CATEGORY\r\n";
    adm += "CLASS USER\r\n";
    LoadAdm("deep.adm", ToCodePage(adm));
    // This is the only configured policy. The full listing still includes the rest, while the
    // Print Used export at the end keeps this one alone.
    SetState("P9999", 0, 1);

    BuildADMSettingsReport(*host, 0);
    ASSERT_EQ(LineCount, Depth + 1);
    EXPECT_EQ(LineBuffer[2], "Machine\tdeep.adm\tC1\tP1\tNot Set");
    // LineBuffer counts from 1 and holds the header first, so P10000 is at 10001. In the saved
    // file's list, which counts from 0, the same line is at 10000.
    EXPECT_EQ(LineBuffer[Depth + 1], QString("Machine\tdeep.adm\tC%1\tP%1\tNot Set").arg(Depth));

    const QString text = testworld::Root() + "/deep.txt";
    OnPrintDialog(1, text);
    PrintADMSettings(*host, 0);
    const QStringList lines = FileLines(text);
    ASSERT_EQ(lines.size(), Depth + 1);
    EXPECT_EQ(lines[Depth], QString("Machine\tdeep.adm\tC%1\tP%1\tNot Set").arg(Depth));

    OnPrintDialog(2, testworld::Root() + "/deep.xlsx");
    PrintADMSettings(*host, 1);
    const xlsx::Book book = xlsx::Read(LastSpreadsheetFile());
    ASSERT_EQ(book.sheets.size(), 1u);
    // Row 1 is the header and row 2 is P9999, found one level above the deepest category.
    EXPECT_EQ(book.sheets[0].LastRow(), 2);
    EXPECT_EQ(book.sheets[0].Text(2, 3), "C9999");
    EXPECT_EQ(book.sheets[0].Text(2, 5), "Enabled");
}

}  // namespace

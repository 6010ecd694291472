// "ADM to ADMX Conversion" opened from the template editor window: the list
// of loaded .adm files and its sort, the empty-list check, and Convert's
// refusals (no row selected, a name refused or cancelled, the properties
// window cancelled), which leave the window open and copy nothing.
#include "ZMainScreenTestSupport.h"

#include "admx/NewADMXFile.h"
#include "editor/ZADMXProperties.h"
#include "writers/ZConvertADMForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace editortest;

namespace {

// Builds a template with one category and one policy in each class. Having both classes matters:
// the file then has content on the machine and the user side, and the conversion list must still
// show it once. The names are put in quotes, so they may contain spaces but not quotes.
QByteArray TwoClassAdm(const QString& machine, const QString& user) {
    return ToCodePage("CLASS MACHINE\r\nCATEGORY \"" + machine +
                      "\"\r\nKEYNAME \"Software\\Policies\\Contoso\"\r\nPOLICY \"One\"\r\nVALUENAME One\r\nEND "
                      "POLICY\r\nEND CATEGORY\r\nCLASS USER\r\nCATEGORY \"" +
                      user +
                      "\"\r\nKEYNAME \"Software\\Policies\\Contoso\"\r\nPOLICY \"Two\"\r\nVALUENAME Two\r\nEND "
                      "POLICY\r\nEND CATEGORY\r\n");
}

// The conversion window is reached in two ways: as a modal dialog through the menu, where a queued
// answer plays the user, or built directly on the main window's tree, where the test keeps control
// between clicks. Answers to boxes, inputs and the properties window are queued before the click
// that needs them.
class ConvertFormTest : public EditorTest {
protected:
    // One text per row in display order: directory, file name and the key held under TagRole.
    static QStringList ListRows(const QTreeWidget* list) {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out << list->topLevelItem(r)->text(0) + "|" + list->topLevelItem(r)->text(1) + "|" +
                       list->topLevelItem(r)->data(0, ZConvertADMForm::TagRole).toString();
        return out;
    }
    // Selects with a real click at the row's place, so the window must be shown first. A name not
    // in the list clicks nothing.
    static void SelectRow(ZConvertADMForm& f, const QString& fileName) {
        for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r)
            if (f.ListView1->topLevelItem(r)->text(1) == fileName) {
                const QRect at = f.ListView1->visualItemRect(f.ListView1->topLevelItem(r));
                QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {}, at.center());
            }
    }
    // Queues the answer for the properties window, which opens later. Index 0 of Command1 accepts
    // and 1 cancels, and the dialog's own result is returned, so the caller sees what the button
    // really did.
    static void AnswerProperties(bool ok) {
        testworld::Ui().AnswerModal(
            [ok](QDialog* d) {
                auto* p = qobject_cast<ZADMXProperties*>(d);
                EXPECT_NE(p, nullptr);
                // EXPECT_NE does not stop the function, so a dialog of another type has to leave
                // here before it is used.
                if (!p) return 0;
                QTest::mouseClick(p->Command1[ok ? 0 : 1], Qt::LeftButton);
                return p->result();
            },
            "ZADMXProperties");
    }
};

TEST_F(ConvertFormTest, WithNoAdmFileLoadedTheWindowSaysSoAndCloses) {
    ZMainScreen& w = Window();
    // A new ADMX file gives no row: only .adm files convert.
    testworld::Ui().AnswerInput("Fresh");
    AnswerProperties(true);
    w.AddNewADMX->trigger();
    bool closed = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* f = qobject_cast<ZConvertADMForm*>(d);
            EXPECT_NE(f, nullptr);
            if (!f) return 0;
            EXPECT_EQ(f->windowTitle(), "ADM to ADMX Conversion");
            f->show();
            // The check for an empty list runs after the window opens, so events are processed for
            // up to 5 seconds until the window has hidden itself. The box queued below appears
            // during this wait.
            closed = QTest::qWaitFor([f] { return !f->isVisible(); }, 5000);
            return f->result();
        },
        "ZConvertADMForm");
    testworld::Ui().AnswerMsgBox(vbOK, "You can only convert ADM files that have already been loaded.");
    w.ConvertADMToADMX->trigger();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ConvertFormTest, ListsEachLoadedAdmFileOnceAndSortsByTheClickedColumn) {
    ZMainScreen& w = Window();
    const QString b = OpenAdm(w, "b.adm", TwoClassAdm("Beta", "Beta User"));
    const QString a = Place("C:\\Other\\a.adm", TwoClassAdm("Alpha", "Alpha User"));
    testworld::Ui().AnswerFile(a);
    w.AddFile_Click();
    // The tags are built from the actual file indexes, so the expectation does not rest on fixed
    // numbers.
    const QString fa = QString::number(FileRow(a)), fb = QString::number(FileRow(b));

    ZConvertADMForm f(*w.TreeHost, &w);
    f.show();
    EXPECT_EQ(f.Label1->text(), "Select the ADM File that you wish to convert.");
    EXPECT_EQ(f.Label2->text(), "Note: You must load the ADM file before you can convert it.");
    EXPECT_EQ(f.Label3->text(), "Note: The orignial ADM file will not be modified.");
    EXPECT_EQ(f.Frame1->title(), "Load");
    EXPECT_EQ(f.ConvertIt->text(), "Convert");
    EXPECT_EQ(f.CancelIt->text(), "Cancel");
    EXPECT_EQ(f.Helper->text(), "Help");
    EXPECT_EQ(f.ListView1->headerItem()->text(0), "Directory");
    EXPECT_EQ(f.ListView1->headerItem()->text(1), "File Name");
    // Before any header click the rows stand in the order of loading, b.adm and then a.adm. Each
    // file appears once, under its machine side key, although it also has a user class.
    EXPECT_EQ(ListRows(f.ListView1), QStringList({"C:\\Templates|b.adm|MF-A" + fb, "C:\\Other|a.adm|MF-A" + fa}));
    EXPECT_TRUE(f.ListView1->selectedItems().isEmpty());
    // The columns show their whole texts.
    for (int c = 0; c < 2; ++c)
        EXPECT_GE(f.ListView1->columnWidth(c),
                  f.ListView1->fontMetrics().horizontalAdvance(f.ListView1->topLevelItem(0)->text(c)))
            << c;

    // The clicks run one after another on the same list. File Name sorts downwards, b before a;
    // Directory sorts upwards, C:\Other before C:\Templates. A repeated click must not reverse
    // either order.
    const struct {
        int section;
        QStringList names;
    } clicks[] = {
        {1, {"b.adm", "a.adm"}},  // File Name: descending
        {1, {"b.adm", "a.adm"}},  // and again: still descending
        {0, {"a.adm", "b.adm"}},  // Directory: ascending
        {0, {"a.adm", "b.adm"}},
    };
    for (const auto& click : clicks) {
        const QHeaderView* header = f.ListView1->header();
        // Aims 5 pixels inside the left edge of the section, at half the header's height, using
        // the section's actual position.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(click.section) + 5, header->height() / 2));
        QStringList names;
        for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r) names << f.ListView1->topLevelItem(r)->text(1);
        EXPECT_EQ(names, click.names) << click.section;
    }
    // The opening check finds rows: no box, the window stays.
    f.Timer1_Timer();
    EXPECT_TRUE(f.isVisible());

    // The list takes all the growth, the frame moves down by all of it and
    // right by half of it.
    const QRect list = f.ListView1->geometry(), frame = f.Frame1->geometry();
    f.resize(f.width() + 160, f.height() + 90);
    // Lets pending layout work finish before the positions are read.
    QApplication::processEvents();
    EXPECT_EQ(f.ListView1->geometry(), list.adjusted(0, 0, 160, 90));
    EXPECT_EQ(f.Frame1->geometry(), frame.translated(80, 90));
}

TEST_F(ConvertFormTest, ConvertRefusalsLeaveTheWindowOpenAndCopyNothing) {
    ZMainScreen& w = Window();
    // Converting system.adm would produce this very name in the store, which forces the question
    // for another one.
    Place(Store + "\\system.admx", FixtureBytes("admx/catalogue/base.admx"));
    OpenAdm(w, "system.adm", TwoClassAdm("Alpha", "Alpha User"));
    ZConvertADMForm f(*w.TreeHost, &w);
    f.show();
    const QStringList tree = Tree(w);
    // Collects the new files that have a name. An entry without a name does not count as a copy,
    // so the test allows an empty slot to remain.
    const auto files = [] {
        QStringList named;
        for (size_t i = 1; i < TemplateFiles.size(); ++i)
            if (TemplateFiles[i].NewFile && !TemplateFiles[i].Name.isEmpty()) named << TemplateFiles[i].Name;
        return named;
    };

    // No row selected.
    testworld::Ui().AnswerMsgBox(vbOK, "Please select the ADM file that you wish to convert.");
    QTest::mouseClick(f.ConvertIt, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // The .adm name is taken on disk; the question for another is cancelled.
    SelectRow(f, "system.adm");
    testworld::Ui().AnswerMsgBox(vbOK, "'C:\\Store\\system.admx' already exists.\r\rPlease provide an alternate name.");
    // No value stands for a cancelled input, as opposed to an empty text.
    testworld::Ui().AnswerInput(std::nullopt);
    // Cleared so that the check below shows Convert setting it, even though the name was then
    // cancelled.
    ADMXEditing = false;
    QTest::mouseClick(f.ConvertIt, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(ADMXEditing);
    EXPECT_EQ(CancelFlag, VbTrue);

    // Another name, then the properties window cancelled.
    testworld::Ui().AnswerMsgBox(vbOK, "Please provide an alternate name.");
    // The taken name is asked about again on the second attempt; this time the replacement is
    // given and the refusal comes one step later, in the properties window.
    testworld::Ui().AnswerInput("converted");
    AnswerProperties(false);
    QTest::mouseClick(f.ConvertIt, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    EXPECT_TRUE(f.isVisible());
    // Checked after all three refusals: none may leave a named new file or change a node of the
    // tree.
    EXPECT_EQ(files(), QStringList());
    EXPECT_EQ(Tree(w), tree);
    // Cancel closes it.
    QTest::mouseClick(f.CancelIt, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

}  // namespace

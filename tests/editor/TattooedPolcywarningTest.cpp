// The tattoo warning: it opens low with its two lines and buttons, "Tell Me
// More..." grows it to the page, "Don't tell me again" switches it off for
// the save dialog, and a missing page is named.
#include "DialogTestSupport.h"
#include "editor/TattooedPolcywarning.h"
#include "foundation/Regedit.h"
#include "platform/Text.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateTree.h"
#include "writers/AdmSaveCalls.h"
#include "writers/ZSaveADMFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace dlgtest;

namespace {

class Tattoo : public DialogTest {
protected:
    static QString Stored() {
        return GetRegString(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, MayExist, IgnoreAccessDenied,
                            true);
    }
    // Answers the next warning: records it, then runs the action on it.
    void OnWarning(std::function<void(TattooedPolcywarning&)> act) {
        testworld::Ui().AnswerModal(
            [this, act](QDialog* d) {
                auto* w = qobject_cast<TattooedPolcywarning*>(d);
                EXPECT_NE(w, nullptr);
                if (!w) return 0;
                ++warnings;
                w->show();
                act(*w);
                return w->result();
            },
            QStringLiteral("TattooedPolcywarning"));
    }
    int warnings = 0;
};

TEST_F(Tattoo, OpensLowAndTellMeMoreGrowsItToThePage) {
    TattooedPolcywarning w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Tattooed Policies");
    EXPECT_EQ(w.Label1[0]->text(), "The ADM template that you have just created contains a Tattooed policy.");
    EXPECT_EQ(w.Label1[1]->text(), "By default, the Microsoft Policy Editor does not display these policies.");
    EXPECT_TRUE(w.Label1[0]->font().bold());
    EXPECT_EQ(w.Command2->text(), "Tell Me More...");
    EXPECT_EQ(w.Command1[1]->text(), "Don't tell me again");
    EXPECT_TRUE(w.RichTextBox1->toPlainText().contains("tattooed"));
    // The buttons are in view, the page below the window's bottom.
    const int low = w.height();
    EXPECT_LE(w.Frame1->geometry().bottom(), low);
    EXPECT_GE(w.RichTextBox1->y(), low);
    // Resizing does nothing to the page until Tell Me More.
    const QRect page = w.RichTextBox1->geometry();
    w.resize(w.width() + 40, low + 20);
    EXPECT_EQ(w.RichTextBox1->geometry(), page);
    w.resize(w.width() - 40, low);

    QTest::mouseClick(w.Command2, Qt::LeftButton);
    const int full = w.height();
    EXPECT_GT(full, low);
    EXPECT_LE(w.RichTextBox1->geometry().bottom(), full);
    EXPECT_GE(w.RichTextBox1->height(), 100);
    // A second time changes nothing; a larger window keeps its size and the page follows it.
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(w.height(), full);
    w.resize(w.width() + 60, full + 50);
    EXPECT_EQ(w.height(), full + 50);
    EXPECT_EQ(w.RichTextBox1->height(), page.height() + 50);
    EXPECT_EQ(w.RichTextBox1->width(), page.width() + 60);
    // It can no longer be made lower than the page needs.
    w.resize(w.width(), low);
    EXPECT_EQ(w.height(), full);
}

TEST_F(Tattoo, AMissingPageIsNamedAndTheWindowOpensEmpty) {
    SetProgramFolder(testworld::Root() + "/bin");
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Cannot locate File that explains about Tattooed Policies:-\rC:\\Program "
                                 "Files\\Oltrane\\wizard\\Tattoo.html");
    TattooedPolcywarning w;
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(w.RichTextBox1->toPlainText().isEmpty());
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_TRUE(w.RichTextBox1->toPlainText().isEmpty());
}

TEST_F(Tattoo, OkAndTheCloseBoxWriteNothingDontTellMeAgainWritesIgnore) {
    {
        TattooedPolcywarning w;
        w.show();
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    {
        TattooedPolcywarning w;
        w.show();
        w.close();
    }
    EXPECT_EQ(Stored(), "");
    TattooedPolcywarning w;
    w.show();
    QTest::mouseClick(w.Command1[1], Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Stored(), "Ignore");
}

TEST_F(Tattoo, ATattooedSaveWarnsUntilTheUserSaysNoMore) {
    // The program's own hook, as app/ installs it.
    ASSERT_TRUE(bool(AdmSaveCalls.ShowTattooWarning));
    const QString path = "C:\\Templates\\tattoo.adm";
    Place(path, ToCodePage("CLASS MACHINE\r\nCATEGORY Apps\r\nPOLICY Tattoo\r\nKEYNAME \"Software\\Contoso\\Plain\"\r\n"
                           "VALUENAME On\r\nEND POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n"));
    LoadADMFile(path, *host);
    const qint32 file = qint32(TemplateFiles.size()) - 1;
    auto save = [&] {
        TemplateFiles[size_t(file)].Changed = true;
        ZSaveADMFiles d(*host);
        QTest::mouseClick(d.OkCmd[1], Qt::LeftButton);
    };
    OnWarning([](TattooedPolcywarning& w) { QTest::mouseClick(w.Command1[0], Qt::LeftButton); });
    save();
    EXPECT_EQ(warnings, 1);
    // Any other stored text keeps it on; the comparison is exact.
    SetRegString(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, "ignore", MayExist);
    OnWarning([](TattooedPolcywarning& w) { QTest::mouseClick(w.Command1[1], Qt::LeftButton); });
    save();
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(Stored(), "Ignore");
    save();
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

}  // namespace

namespace {
TEST_F(Tattoo, NothingIsCutAtTheOpeningSizeNorGrown) {
    TattooedPolcywarning w;
    w.show();
    // At the opening size the page is below the window; the rest is whole.
    for (QWidget* c :
         {static_cast<QWidget*>(w.Label1[0]), static_cast<QWidget*>(w.Label1[1]), static_cast<QWidget*>(w.Frame1)})
        EXPECT_LE(c->geometry().bottom(), w.height()) << c->objectName().toStdString();
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    ExpectNothingCut(&w);
}
}  // namespace

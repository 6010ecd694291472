// The two developer test windows: the registry virtualisation test on this
// computer's hives of the test world, and the XML reader test on Samba's
// template, whole and cut short.
#include "../admleditor/ADMLEditorTestSupport.h"

#include "diagnostics/AATestUACReg.h"
#include "diagnostics/TestXML.h"
#include "foundation/RegeditGood.h"
#include "foundation/RegeditOK.h"
#include "platform/Registry.h"

#include <QLineEdit>
#include <QPushButton>

using namespace admledtest;

namespace {

const QString kVirtual = QStringLiteral("Software\\Classes\\VirtualStore\\MACHINE\\");

QString ValueTestWindowsTest(HKEY hive, const QString& key, const QString& name) {
    QString text;
    return GetStringOnMachine(QString(), hive, key, name, text, true) == 0 ? text : QStringLiteral("<none>");
}

QString Lines(const char* initial, const char* initialVirtual, const char* after, const char* virtualAfter) {
    return QStringLiteral(
               "Initial Value:%1\rInitial Virtual Value:%2\rValue after Virtual Delete:%3\r"
               "Virtual Value after Virtual Delete:%4")
        .arg(initial, initialVirtual, after, virtualAfter);
}

class TestWindows : public ::testing::Test {
protected:
    void SetUp() override {
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
    }
};

TEST_F(TestWindows, RunTestShowsBothPlacesAndTheVirtualCopyGoesOnYes) {
    AATestUACReg w;
    ASSERT_EQ(w.Text1.size(), 5u);
    EXPECT_EQ(w.Text1[0]->text(), "Software\\morvit\\test");
    EXPECT_EQ(w.Text1[4]->text(), w.Text1[0]->text());
    EXPECT_EQ(w.Text2[2]->text(), "Test");

    // Nothing anywhere: four empty values, no question.
    testworld::Ui().AnswerMsgBox(vbOK, Lines("", "", "", ""));
    QTest::mouseClick(w.Command1[0], Qt::LeftButton);
    // The normal entry: no copy to offer deleting.
    QTest::mouseClick(w.Command3[0], Qt::LeftButton);
    EXPECT_EQ(ValueTestWindowsTest(HKEY_LOCAL_MACHINE, "Software\\morvit\\test", "Test"), "Normal");
    testworld::Ui().AnswerMsgBox(vbOK, Lines("Normal", "", "Normal", ""));
    QTest::mouseClick(w.Command1[0], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    struct Case {
        int answer;
        const char* fourth;
    } cases[] = {{vbNo, "Virtual"}, {vbYes, ""}};
    for (const Case& c : cases) {
        // Row 4 holds row 0's key: the same key.
        QTest::mouseClick(w.Command2[4], Qt::LeftButton);
        EXPECT_EQ(ValueTestWindowsTest(HKEY_CURRENT_USER, kVirtual + "Software\\morvit\\test", "Test"), "Virtual");
        testworld::Ui().AnswerMsgBox(c.answer, "Delete it from Virtual Registry?");
        testworld::Ui().AnswerMsgBox(vbOK, Lines("Normal", "Virtual", "Normal", c.fourth));
        QTest::mouseClick(w.Command1[0], Qt::LeftButton);
        EXPECT_TRUE(testworld::Ui().AllAnswered()) << c.answer;
    }
    HKEY handle = 0;
    EXPECT_FALSE(OpenRegKeyQuiet(HKEY_CURRENT_USER, kVirtual + "Software\\morvit\\test", KEY_READ, handle));
}

TEST_F(TestWindows, ABlankKeyIsRefusedByEveryButtonBeforeAnyRegistryAccess) {
    AATestUACReg w;
    // Another virtualised key, which a blank key's deletion would take along.
    ASSERT_EQ(AddStringOnMachine(QString(), HKEY_CURRENT_USER, kVirtual + "Software\\Other", "Test", "Kept", false), 0);
    for (const char* blank : {"", "   ", "\\"}) {
        w.Text1[1]->setText(QString::fromLatin1(blank));
        for (QPushButton* b : {w.Command1[1], w.Command2[1], w.Command3[1]}) {
            testworld::Ui().AnswerMsgBox(vbOK, "Enter a registry key path");
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ValueTestWindowsTest(HKEY_LOCAL_MACHINE, "", "Test"), "<none>");
    EXPECT_EQ(ValueTestWindowsTest(HKEY_CURRENT_USER, kVirtual, "Test"), "<none>");
    // The routine itself leaves every virtualised key alone for a blank key.
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, QString());
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, QStringLiteral(" \\ "));
    EXPECT_EQ(ValueTestWindowsTest(HKEY_CURRENT_USER, kVirtual + "Software\\Other", "Test"), "Kept");
}

TEST_F(TestWindows, AReadOnlyMachineKeyGetsTheAccessDeniedMessageAndNothingWritten) {
    // This computer's hive of the world, with its key marked read-only.
    ASSERT_EQ(AddStringOnMachine(QString(), HKEY_LOCAL_MACHINE, "Software\\morvit\\locked", "Other", "x", false), 0);
    testworld::WriteFile(testworld::World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.acl",
                         "read HKEY_LOCAL_MACHINE\\Software\\morvit\\locked\r\n");
    AATestUACReg w;
    w.Text1[0]->setText("Software\\morvit\\locked");
    testworld::Ui().SetLenientMsgBoxes(true);
    QTest::mouseClick(w.Command3[0], Qt::LeftButton);
    const QStringList shown = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("\n").toStdString();
    EXPECT_TRUE(shown[0].contains("denied", Qt::CaseInsensitive)) << shown[0].toStdString();
    EXPECT_EQ(ValueTestWindowsTest(HKEY_LOCAL_MACHINE, "Software\\morvit\\locked", "Test"), "<none>");
}

TEST_F(TestWindows, TestXMLShowsTheReadersMessageOrWhyTheFileCannotBeRead) {
    const QByteArray admx = Installed("/usr/share/samba/admx/samba.admx");
    ASSERT_GT(admx.size(), 400);
    const QString sound = QStringLiteral("C:\\XmlTest\\samba.admx");
    const QString cut = QStringLiteral("C:\\XmlTest\\cut.admx");
    Place(sound, admx);
    Place(cut, admx.left(admx.size() / 2));
    TestXML w;
    EXPECT_TRUE(w.Text1->text().isEmpty());
    // A sound file: nothing shown (the strict boxes fail on any).
    w.Text1->setText(sound);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // A damaged one: the reader's message with the line.
    w.Text1->setText(cut);
    testworld::Ui().AnswerMsgBox(vbOK, "Doesn't Parse");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts()[0].contains("Line: ")) << testworld::Ui().MsgBoxTexts()[0].toStdString();
    // A path it cannot open: the reason and the path.
    const QString missing = QStringLiteral("C:\\Nowhere\\none.admx");
    w.Text1->setText(missing);
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot read \"" + missing + "\": ");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

}  // namespace

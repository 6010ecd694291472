// The text part editor and the frame every editor shares: the record at
// EditPartIndex, Enter as OK, Cancel and the close box, placement beside the
// window given and on the screen.
#include "../templatemodel/AdmTestSupport.h"

#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "parteditors/ZEditText.h"
#include "templatemodel/EditWorkingSet.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {
using namespace admtest;

// Each test starts with two records, a blank one at 0 and a filled one at 1, and with a flag and a
// caption of known value, so that any write by the editor shows and so does a missing one.
class EditTextTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        ResetWorkingSet();
        WorkTextParts.resize(2);
        WorkTextParts[1].Text = QStringLiteral("Existing label");
        WorkTextParts[1].RefId = QStringLiteral("ref1");
        CancelFlag = VbTrue;
        EditPartTitle = QStringLiteral("caption before");
    }
};

TEST_F(EditTextTest, EnterSavesTheRecordAndTheTitle) {
    struct Case {
        qint32 index;
        QString shown;
        QString typed;
    };
    // The rows build on each other: the third expects "Changed", which the second has just saved,
    // so their order matters. It also shows that an empty text is accepted.
    for (const Case& c : {Case{0, QString(), QStringLiteral("New text")},
                          Case{1, QStringLiteral("Existing label"), QStringLiteral("Changed")},
                          Case{1, QStringLiteral("Changed"), QString()}}) {
        EditPartIndex = c.index;
        CancelFlag = VbTrue;
        ZEditText editor(nullptr);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Text Properties"));
        EXPECT_EQ(editor.Title->text(), c.shown);
        editor.Title->setText(c.typed);
        // The key goes to the text field, not to the OK button, so this passes only if the dialog
        // hands Enter on to OK.
        QTest::keyClick(editor.Title, Qt::Key_Return);
        EXPECT_EQ(CancelFlag, 0);
        EXPECT_EQ(WorkTextParts[size_t(c.index)].Text, c.typed);
        EXPECT_EQ(EditPartTitle, c.typed);
    }
    // Record 1 has been saved twice by now; the editor has to change its Text and leave its other
    // field alone.
    EXPECT_EQ(WorkTextParts[1].RefId, QStringLiteral("ref1"));
}

TEST_F(EditTextTest, CancelAndTheCloseBoxWriteNothingAndAnswerCancel) {
    for (bool closeBox : {false, true}) {
        EditPartIndex = 1;
        // A browse inside an editor may have cleared the flag.
        CancelFlag = 0;
        ZEditText editor(nullptr);
        editor.show();
        editor.Title->setText(QStringLiteral("typed"));
        if (closeBox)
            editor.close();
        else
            editor.Cancel->click();
        EXPECT_EQ(CancelFlag, VbTrue) << closeBox;
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(WorkTextParts[1].Text, QStringLiteral("Existing label"));
        EXPECT_EQ(EditPartTitle, QStringLiteral("caption before"));
    }
}

TEST_F(EditTextTest, SitsBesideTheWindowGivenAndStaysOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget host;
    host.resize(400, 300);
    host.move(100, 80);
    host.show();
    {
        ZEditText editor(&host);
        // The offset is taken from the host's outer frame: with the frame at (100, 80) the editor
        // goes to (120, 100).
        EXPECT_EQ(editor.pos(), host.frameGeometry().topLeft() + QPoint(20, 20));
    }
    // The same offset of 20 would leave the editor only 30 by 20 pixels of screen here, so it has
    // to be moved back to fit.
    host.move(screen.width() - 50, screen.height() - 40);
    ZEditText editor(&host);
    EXPECT_LE(editor.frameGeometry().right(), screen.width());
    EXPECT_LE(editor.frameGeometry().bottom(), screen.height());
}
}  // namespace

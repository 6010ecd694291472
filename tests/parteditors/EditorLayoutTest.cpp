// Each part editor at the size it opens with, every optional control shown:
// every visible control lies inside its parent and shows its whole caption.
// With OLTRANE_SHOTS set, the windows are also written there as PNG pictures.
#include "PartEditorTestSupport.h"
#include "WindowCut.h"

#include "parteditors/ZEditCheckBox.h"
#include "parteditors/ZEditCombo.h"
#include "parteditors/ZEditList.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditText.h"
#include "parteditors/ZEditTextBox.h"
#include "platform/HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using namespace parttest;

// Builds the editors one at a time, fills them with long values and passes each to Check, which
// shows it, expects no cut control and takes its picture. A second test clicks each editor's help
// button and compares the topic that opens. The editors read global flags and the working set, so
// these are set before an editor is built.
class EditorLayoutTest : public PartEditorTest {
protected:
    void Check(QWidget* w) {
        // Shown first, because Qt settles the final sizes of the controls only when a window is
        // shown.
        w->show();
        EXPECT_EQ(CutControls(w), QStringList()) << w->objectName().toStdString();
        ShootWindow(w, w->objectName());
    }
};

TEST_F(EditorLayoutTest, EveryEditorShowsItsControlsWhole) {
    // Both switches bring in optional controls, so they are on for every editor below.
    ADMXEditing = true;
    QwordMultiLineSupport = true;
    DefaultRegKey = QStringLiteral("Software\\Policies\\Contoso\\Desktop\\Wallpaper");
    {
        ZEditText e(nullptr);
        e.Title->setText(QStringLiteral("Choose how the proxy is found:"));
        Check(&e);
    }
    {
        ZEditTextBox e(nullptr);
        e.Clientext->setEditText(kGuid);
        Check(&e);
    }
    {
        ZEditNumeric e(nullptr);
        e.NumericSpinner->setChecked(true);
        e.Clientext->setEditText(kGuid);
        // The largest unsigned 64-bit number, 20 digits, is the widest whole number the box has to
        // show.
        e.NumericDefault->setText(QStringLiteral("18446744073709551615"));
        Check(&e);
    }
    {
        ZEditList e(nullptr);
        e.UsePrefix->setChecked(true);
        e.Clientext->setEditText(kGuid);
        Check(&e);
    }
    {
        WorkComboBoxParts.resize(2);
        WorkComboBoxParts[1].Key = QStringLiteral("K");
        WorkComboBoxParts[1].Suggestions = QStringList{QString(), QStringLiteral("%WINDIR%\\Web\\Wallpaper.jpg"),
                                                       QStringLiteral("C:\\Pictures\\Lake.jpg")};
        WorkComboBoxParts[1].Default = QStringLiteral("C:\\Pictures\\Lake.jpg");
        // Opens the editor on the record just filled in slot 1. It goes back to 0 afterwards so
        // that the check box editor starts as a new part.
        EditPartIndex = 1;
        ZEditCombo e(nullptr);
        e.Clientext->setEditText(kGuid);
        Check(&e);
        EditPartIndex = 0;
    }
    {
        ZEditCheckBox e(nullptr);
        // The row is put straight into the list, without the dialog that normally adds one; the
        // list owns and deletes it.
        auto* row = new QTreeWidgetItem(e.CheckListControl);
        for (int c = 0; c < 6; ++c)
            row->setText(c, QStringList{DefaultRegKey, "AlsoLock", "Numeric", "1", "Numeric", "0"}[c]);
        e.Clientext->setEditText(kGuid);
        Check(&e);
    }
}
TEST_F(EditorLayoutTest, HelpOpensEachEditorsOwnPage) {
    // Each editor is a temporary that lives until its call ends. A failed ASSERT leaves only this
    // lambda, so the remaining editors are still checked.
    auto check = [](auto&& editor, int topic) {
        editor.Helper->click();
        ASSERT_TRUE(HelpWindowVisible());
        EXPECT_EQ(ExistingHelpWindow()->Topic(), topic);
        EXPECT_TRUE(ExistingHelpWindow()->PageFound()) << topic;
    };
    check(ZEditText(nullptr), 645);
    check(ZEditTextBox(nullptr), 640);
    check(ZEditNumeric(nullptr), 650);
    check(ZEditCheckBox(nullptr), 660);
    check(ZEditCombo(nullptr), 670);
    check(ZEditList(nullptr), 680);
}
}  // namespace

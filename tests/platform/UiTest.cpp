/*
 * Checks what message boxes, dialogs, window queries and help answer when there is no display, and
 * how the Qt file dialog and message box look to a user. The tests start with a scripted Ui in
 * place; UiSwap or SetUi exchanges it for a ConsoleUi, and free functions such as MsgBox and
 * ShowModal then give that one's answers. The current Ui is shared state, so a test that changes
 * it has to put the scripted one back before it ends. The last two tests build real Qt widgets and
 * read their state.
 */
#include "TestWorld.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/QtUi.h"
#include "platform/WindowHandles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {
QString ShippedHelpUiTest() { return QDir(ProgramFolder()).filePath(QStringLiteral("help")); }

// Puts another Ui in place of the test's scripted one for the scope.
class UiSwap {
public:
    // SetUi hands back the Ui it replaces, so one call both installs the new one and saves the
    // old. A null pointer is allowed and leaves a ConsoleUi as the current Ui.
    explicit UiSwap(std::unique_ptr<::Ui> ui) : saved_(SetUi(std::move(ui))) {}
    ~UiSwap() { SetUi(std::move(saved_)); }

private:
    // Owns the replaced Ui for the scope, which keeps plain pointers to it valid until it goes
    // back.
    std::unique_ptr<::Ui> saved_;
};
}  // namespace

TEST(ConsoleUi, WithoutAUiEveryBoxTakesItsDefaultAnswerAndIsWrittenToStderr) {
    UiSwap none(nullptr);
    ASSERT_NE(dynamic_cast<ConsoleUi*>(&CurrentUi()), nullptr);

    // With no default-button flag the answer is not simply the first button: OK/Cancel gives
    // Cancel and Abort/Retry/Ignore gives Ignore. Where a flag is given it picks the button, so
    // vbDefaultButton2 on Yes/No gives No.
    const struct {
        int style;
        int answer;
    } cases[] = {
        {vbOKOnly | vbInformation, vbOK},
        {vbOKCancel, vbCancel},
        {vbAbortRetryIgnore | vbCritical, vbIgnore},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbYesNo | vbQuestion | vbDefaultButton2, vbNo},
        {vbRetryCancel, vbCancel},
    };
    // Capture has to start before the first box. The style number goes into each text, so the
    // check below can tell the boxes apart, and the CR LF inside it must come out as a plain LF.
    testing::internal::CaptureStderr();
    for (const auto& c : cases)
        EXPECT_EQ(MsgBox(QStringLiteral("Box %1\r\nsecond line").arg(c.style), c.style), c.answer) << c.style;
    EXPECT_EQ(InputBox(QStringLiteral("Name?"), QString(), QStringLiteral("proposed")), std::nullopt);
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    for (const auto& c : cases)
        EXPECT_TRUE(written.contains(QStringLiteral("Box %1\nsecond line\n").arg(c.style))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Name?\n")));
    EXPECT_FALSE(written.contains(QLatin1Char('\r')));

    // A modal window is declined without being shown, so nothing waits for it.
    QDialog dialog;
    // Runs only if ShowModal waits in an event loop. It then fails the test and closes the dialog,
    // so the test does not hang. With the dialog as context, the timer's call is dropped once the
    // dialog is gone.
    QTimer::singleShot(3000, &dialog, [&dialog] {
        ADD_FAILURE() << "the modal window was shown";
        dialog.reject();
    });
    EXPECT_EQ(ShowModal(&dialog), 0);
    // Qt sets this attribute on an explicit show or hide, so it also reveals a dialog that was
    // shown and closed again, which a visibility check here would miss.
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_WState_ExplicitShowHide));
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    EXPECT_TRUE(CurrentUi().GetOpenFileName(request).isEmpty());
    EXPECT_TRUE(CurrentUi().GetSaveFileName(request).isEmpty());
    EXPECT_TRUE(CurrentUi().BrowseForFolder(QStringLiteral("Folder"), QString()).isEmpty());
    EXPECT_FALSE(CurrentUi().PrinterDialog(nullptr));
}

TEST(ConsoleUi, SettingAUiReturnsTheOneItReplaces) {
    ::Ui* scripted = &testworld::Ui();
    // The scripted Ui now belongs to taken, so the plain pointer above stays valid for the
    // comparisons.
    std::unique_ptr<::Ui> taken = SetUi(std::make_unique<ConsoleUi>());
    EXPECT_EQ(taken.get(), scripted);
    EXPECT_NE(&CurrentUi(), scripted);
    SetUi(std::move(taken));
    EXPECT_EQ(&CurrentUi(), scripted);
}

// The desktop services through a Ui without a display answer "nothing here",
// while the scripted Ui of the same test reaches the real windows, help and fonts.
TEST(ConsoleUi, DesktopServicesGiveTheNoDisplayAnswers) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    auto* label = new QLabel(QStringLiteral("Caption"), &window);
    window.show();
    const quint32 handle = WindowHandleOf(&window);
    const quint32 labelHandle = WindowHandleOf(label);
    // The file really exists, so when OpenDocument answers false below, a missing document cannot
    // be the reason.
    QFile document(testworld::Temp() + QStringLiteral("/book.xlsx"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();

    {
        // The window stays open and its handles were taken before the swap. The same handles are
        // asked again after this block, so the differing answers come from the Ui alone.
        UiSwap console(std::make_unique<ConsoleUi>());
        EXPECT_EQ(HtmlHelp(&window, ShippedHelpUiTest(), HH_HELP_CONTEXT, 40), HelpCallResult::LoadFailed);
        EXPECT_EQ(ExistingHelpWindow(), nullptr);
        EXPECT_FALSE(HelpWindowVisible());
        EXPECT_TRUE(ChildWindows(0).isEmpty());
        EXPECT_TRUE(ChildWindows(handle).isEmpty());
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_TRUE(GetWindowText(handle).isEmpty());
        EXPECT_TRUE(GetClassName(labelHandle).isEmpty());
        EXPECT_EQ(CurrentUi().PrintedTextWidth(QStringLiteral("Value")), std::nullopt);
        EXPECT_FALSE(CurrentUi().HasDisplay());
        EXPECT_FALSE(CurrentUi().OpenDocument(document.fileName()));
    }

    EXPECT_TRUE(ChildWindows(0).contains(handle));
    EXPECT_EQ(ChildWindows(handle), QList<quint32>{labelHandle});
    EXPECT_EQ(GetWindowText(handle), QStringLiteral("Owner"));
    EXPECT_EQ(GetClassName(labelHandle), QStringLiteral("QLabel"));
    // A missing width counts as 0 here and fails the check.
    EXPECT_GT(CurrentUi().PrintedTextWidth(QStringLiteral("Value")).value_or(0), 0);
    // Stops the test on failure, because the help window pointer is used below without a null
    // check.
    ASSERT_EQ(HtmlHelp(&window, ShippedHelpUiTest(), HH_HELP_CONTEXT, 40), HelpCallResult::Shown);
    EXPECT_TRUE(HelpWindowVisible());
    ExistingHelpWindow()->close();
}

// The report file dialog shows its patterns as a user reads them, and lists
// the names they match in any letter case.
TEST(QtFileFilter, PatternsShowInLowerCaseAndMatchNamesWithoutRegardToCase) {
    // The extension in the description gives way to the lower-case pattern, `*.*` becomes `*`, and
    // a semicolon between patterns becomes a blank.
    EXPECT_EQ(QtFilter("Text Files (.TXT)|*.TXT|All Files|*.*"), "Text Files (*.txt);;All Files (*)");
    EXPECT_EQ(QtFilter("Templates|*.ADM;*.ADMX"), "Templates (*.adm *.admx)");
    const QString dir = testworld::Root() + "/reports";
    // The first three names differ only in the case of their extension and must be listed. The
    // .bak name has .TXT in the middle, so a match that ignored the end of the name would let it
    // in.
    for (const char* name : {"Varnek.TXT", "results.txt", "Mixed.TxT", "other.log", "Varnek.TXT.bak"})
        testworld::WriteFile(dir + "/" + name, "x");
    FileDialogRequest request;
    request.title = "Select Destination file";
    request.initialDir = dir;
    request.filter = "Text Files (.TXT)|*.TXT|All Files|*.*";
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(request, true);
    dialog->show();
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    // Found by the object names Qt uses inside its own file dialog; a native dialog would not have
    // these child widgets.
    auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), "Text Files (*.txt)");
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_TRUE(view);
    const auto listed = [&] {
        QStringList names;
        // Rows are counted under the view's root, which is the folder on show, not the top of the
        // model.
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            names << view->model()->index(r, 0, root).data().toString();
        // Sorting removes the view's own order. The comparison heeds case, so capitals come first
        // and "results.txt" is last in the expected list.
        names.sort();
        return names;
    };
    const QStringList expected{"Mixed.TxT", "Varnek.TXT", "results.txt"};
    // Qt reads the folder in the background, so the rows may arrive well after show().
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == expected; }, 10000)) << listed().join(", ").toStdString();
}

// A box with a text shorter than its title is still wide enough for the title.
TEST(QtMessageBox, AShortTextKeepsTheTitleWhole) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Oltrane Varnek - Replication Check"));
    box.setText(QStringLiteral("All Synchronised"));
    box.addButton(QMessageBox::Ok);
    KeepTitleWhole(box);
    box.show();
    QApplication::processEvents();
    // The title bar is drawn outside the widget, so its needs are estimated from the box's own
    // font plus a fixed allowance.
    EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarAllowance);
    box.close();
}

// F1 in a window opens that window's help topic, the one its Help gives.
#include "TestWorld.h"
#include "foundation/PrintMsgBox.h"
#include "platform/HelpWindow.h"
#include "startup/SetUp.h"
#include "startup/ShowWarning.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

TEST(HelpKey, F1OpensTheTopicOfTheWindowItIsPressedIn) {
    const struct {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        int topic;
    } cases[] = {
        {"SetUp", [] { return std::make_unique<::SetUp>(); }, 20},
        {"ShowWarning", [] { return std::make_unique<ShowWarning>(); }, 1000},
        {"PrintMsgBox", [] { return std::make_unique<PrintMsgBox>(); }, PrintMsgBox::HelpContextID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> window = c.make();
        window->show();
        QApplication::processEvents();
        // Pressed wherever the focus is: a box of the window, or the window itself.
        QWidget* target = window->findChild<QLineEdit*>();
        QTest::keyClick(target ? target : window.get(), Qt::Key_F1);
        HelpWindow* help = ExistingHelpWindow();
        ASSERT_TRUE(help && help->isVisible());
        EXPECT_EQ(help->Topic(), c.topic);
        help->hide();
    }
    // A window without Help opens none.
    QWidget plain;
    plain.show();
    QTest::keyClick(&plain, Qt::Key_F1);
    EXPECT_FALSE(ExistingHelpWindow()->isVisible());
}

// The ADML editor over a file whose categories name each other as parent:
// the branch that cannot be hung is told once, however many levels, files
// and languages meet it, and the rest of the file is shown.
#include "ADMLEditorTestSupport.h"

#include "admleditor/ZADMLScreen.h"
#include "app/Wiring.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

using namespace admledtest;

namespace {

TEST(ZADMLScreenLoop, ALoopingParentChainIsToldOnceAndTheRestShown) {
    QuietEditorWiring();
    for (const char* culture : {"en-US", "de-DE"})
        Place(Folder + "\\" + culture + "\\loop.adml", EditorFixture("loop/en-US/loop.adml"));
    Place(Folder + "\\loop.admx", EditorFixture("loop/loop.admx"));
    EditorTree editor;
    LoadFolder(editor, {"loop"});
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(true);
    ZADMLScreen screen(editor.tree);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.windowTitle() == "ADML Entries"; }, 30000));
    // Every language opened, so each file's categories are made.
    std::vector<QTreeWidgetItem*> languages;
    for (QTreeWidgetItemIterator it(screen.tree); *it; ++it)
        if ((*it)->parent() && !(*it)->parent()->parent()) languages.push_back(*it);
    ASSERT_EQ(languages.size(), 4u);  // two languages under each class root
    for (QTreeWidgetItem* language : languages) language->setExpanded(true);
    testworld::Ui().SetLenientMsgBoxes(false);
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().filter("Failed to successfully add node").size(), 1)
        << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    QStringList shown;
    for (QTreeWidgetItemIterator it(screen.tree); *it; ++it) shown << (*it)->text(0);
    EXPECT_EQ(shown.count("Plain"), 4) << shown.join(", ").toStdString();
    EXPECT_EQ(shown.count("Loop A") + shown.count("Loop B"), 0) << shown.join(", ").toStdString();
}

}  // namespace

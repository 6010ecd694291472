// The list of every supportedOn definition: its ID and file when the text
// has an ID, its text, sorted by a clicked column.
#include "TestWorld.h"
#include "app/Wiring.h"
#include "policyeditor/ZSupported.h"
#include "templatemodel/TemplateModel.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

namespace {

TEST(ZSupported, ListsEveryDefinitionWithItsIdFileAndText) {
    InstallProgramWiring();
    ResetTemplateModel();
    TemplateFiles.emplace_back();
    TemplateFiles.back().Name = "windows";
    const qint32 a = AddSupportedOnDefinition("Windows Vista or later", 1);
    const qint32 b = AddSupportedOnDefinition("An .adm text", 0);
    StringTable[size_t(SupportedArray[size_t(a)].DisplayName)].ID = "SUPPORTED_WindowsVista";
    ZSupported w;
    EXPECT_EQ(w.windowTitle(), "\"Supported Text\" Edit");
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = w.ListView1->topLevelItem(0);
    EXPECT_EQ(first->text(0), "SUPPORTED_WindowsVista");
    EXPECT_EQ(first->text(1), "windows");
    EXPECT_EQ(first->text(2), "");
    EXPECT_EQ(first->text(3), "Windows Vista or later");
    EXPECT_EQ(first->data(0, Qt::UserRole).toInt(), a);
    const QTreeWidgetItem* second = w.ListView1->topLevelItem(1);
    EXPECT_EQ(second->text(0), "");
    EXPECT_EQ(second->text(3), "An .adm text");
    EXPECT_EQ(second->data(0, Qt::UserRole).toInt(), b);
    // A click on "Text" sorts by it.
    w.ListView1->header()->sectionClicked(3);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(3), "An .adm text");
}

}  // namespace

// The supported text per language, opened from the ADML editor's Developer
// menu after its load over the fixture's four languages.
#include "ADMLEditorTestSupport.h"

#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZADMLSupported.h"
#include "app/Wiring.h"
#include "runstate/StartupState.h"

#include <QMenu>
#include <QTreeWidget>

using namespace admledtest;

namespace {

// Checks the window that tabulates each definition's supported text by language. One test opens it
// through the Developer menu and compares its caption, headers and rows with the loaded model;
// another checks that the menu is hidden and disabled when the option is off. The last two build
// the window directly, to see it without definitions and while being resized. DeveloperOption,
// SupportedArray and LanguageList are shared globals, so tests set them before opening a window.
class ZADMLSupportedTest : public EveryLoaded {};

// Flattens each row to its cells joined by bars, so an empty cell shows up as two adjacent bars.
QStringList Rows(const QTreeWidget* list) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(r)->text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

TEST_F(ZADMLSupportedTest, TheDeveloperMenuListsEveryDefinitionWithItsTextInEachLanguage) {
    DeveloperOption = true;
    ZADMLScreen& w = Open();
    ASSERT_TRUE(w.DeveloperMenu->menuAction()->isVisible());
    // A definition whose file was unloaded keeps its row, without a file name.
    const qint32 both = [] {
        // Slot 0 holds no definition, so the search starts at 1 and 0 can mean not found.
        for (size_t d = 1; d < SupportedArray.size(); ++d)
            if (SupportedArray[d].Name == "SUPPORTED_Both") return qint32(d);
        return 0;
    }();
    ASSERT_GT(both, 0);
    SupportedArray[size_t(both)].OwnerFile = 0;
    QStringList headers, rows;
    QString caption;
    // The answer is registered before the trigger below, and copies what it sees into locals for
    // checking after the dialog closes.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* list = qobject_cast<ZADMLSupported*>(d);
            if (!list) return -1;
            EXPECT_EQ(list->parent(), &w);
            caption = list->windowTitle();
            for (int c = 0; c < list->ListView1->columnCount(); ++c) headers << list->ListView1->headerItem()->text(c);
            // Rows are copied before the click reorders them.
            rows = Rows(list->ListView1);
            // A click on the English column sorts by it.
            list->ListView1_ColumnClick(4);
            EXPECT_EQ(list->ListView1->topLevelItem(0)->text(3), "Any Contoso or the base");
            return 0;
        },
        "ZADMLSupported");
    w.SupportedTexts->trigger();
    ASSERT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(caption, "\"Supported Text\" Edit");
    EXPECT_EQ(headers, (QStringList{"RefID", "ADMXFile", "DE-de", "en-US", "es-ES", "fr-FR"}));
    EXPECT_EQ(rows.size(), qsizetype(SupportedArray.size()) - 1);
    // Spanish has no file: its cells are empty.
    EXPECT_TRUE(rows.contains("SUPPORTED_Both||Contoso 1 und die Basis|Contoso 1 and the base||Contoso 1 and the base"))
        << rows.join("\n").toStdString();
    EXPECT_TRUE(
        rows.contains("SUPPORTED_Contoso_Any|every|Jedes Contoso oder die Basis|Any Contoso or the base||"
                      "Tout Contoso ou la base"));
}

TEST_F(ZADMLSupportedTest, WithoutTheOptionTheDeveloperMenuIsHidden) {
    DeveloperOption = false;
    ZADMLScreen& w = Open();
    EXPECT_FALSE(w.DeveloperMenu->menuAction()->isVisible());
    EXPECT_FALSE(w.DeveloperMenu->isEnabled());
}

TEST_F(ZADMLSupportedTest, WithoutDefinitionsOnlyTheHeadersShow) {
    testworld::Ui().Clear();
    ResetTemplateModel();
    LanguageList = QStringList{"", "en-US", "de-DE", "fr-FR"};
    SizeLanguageModel();
    ZADMLSupported list;
    // RefID and ADMXFile plus three languages make 5; the blank entry 0 of LanguageList gets no
    // column.
    EXPECT_EQ(list.ListView1->columnCount(), 5);
    EXPECT_EQ(list.ListView1->topLevelItemCount(), 0);
}

TEST_F(ZADMLSupportedTest, TheListGrowsWithTheWindow) {
    testworld::Ui().Clear();
    ZADMLSupported list;
    list.show();
    const QSize before = list.ListView1->size();
    list.resize(list.size() + QSize(120, 80));
    // The list takes up the whole increase in both directions.
    EXPECT_EQ(list.ListView1->size(), before + QSize(120, 80));
}

}  // namespace

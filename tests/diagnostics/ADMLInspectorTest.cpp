// The multilingual ADML inspector, opened by the ADML editor's Debug button
// after the editor's load over the fixture's languages (German holds its
// parts in another order than the own culture, Spanish has no files).
#include "../admleditor/ADMLEditorTestSupport.h"

#include "admleditor/ZADMLScreen.h"
#include "app/Wiring.h"
#include "diagnostics/InspectorTable.h"
#include "diagnostics/InspectorView.h"
#include "diagnostics/ZADMLScreenDebug.h"
#include "foundation/WindowsMngmt.h"
#include "runstate/StartupState.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <set>

using namespace admledtest;

namespace {

QStringList ViewRows(const QTreeView* view) {
    QStringList out;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Every list of the window, tab by tab.
std::vector<QStringList> AllLists(const ZADMLScreenDebug& w) {
    std::vector<QStringList> out;
    for (const QTreeView* v : w.ListView3) out.push_back(ViewRows(v));
    out.push_back(ViewRows(w.ListView1));
    out.push_back(ViewRows(w.ListView2));
    return out;
}

void ClickHeader(QHeaderView* header, int section) {
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

class ADMLInspectorTest : public EveryLoaded {};

TEST_F(ADMLInspectorTest, DebugOpensItWithAColumnPerLanguageEachStringOnceAndCaptionsByLanguage) {
    DeveloperOption = true;
    ZADMLScreen& editorWindow = Open();
    ASSERT_TRUE(editorWindow.Command1->isVisible());
    std::vector<QStringList> first, again, afterSort;
    QStringList headers3, headers1, headers2;
    QString front;
    bool sortedOnClick = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* w = qobject_cast<ZADMLScreenDebug*>(d);
            if (!w) return -1;
            EXPECT_EQ(w->parent(), &editorWindow);
            front = w->SSTab1->tabText(w->SSTab1->currentIndex());
            headers3 = InspectorHeaders(w->ListView3[0]);
            headers1 = InspectorHeaders(w->ListView1);
            headers2 = InspectorHeaders(w->ListView2);
            first = AllLists(*w);
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            again = AllLists(*w);
            // A click on "Refid" sorts the policy elements; ReLoad lists them as added again.
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            w->SSTab1->setCurrentIndex(8);
            ClickHeader(w->ListView2->header(), 3);
            sortedOnClick = w->Table2->Sorted() && w->Table2->SortKey() == 3 && ViewRows(w->ListView2) != first[8];
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            afterSort = AllLists(*w);
            return 0;
        },
        "ZADMLScreenDebug");
    QTest::mouseClick(editorWindow.Command1, Qt::LeftButton);
    ASSERT_TRUE(testworld::Ui().AllAnswered());

    // It opens on a tab with rows, not on the empty seventh.
    EXPECT_EQ(front, "Category");
    EXPECT_EQ(headers3, (QStringList{"ID String", "ADMX file", "Def Language", "DE-de", "en-US", "es-ES", "fr-FR"}));
    EXPECT_EQ(headers1,
              (QStringList{"ID String", "Language 1", "Language 2", "Language 3", "Language 4", "Language 5"}));
    EXPECT_EQ(headers2.size(), 11);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(sortedOnClick);
    EXPECT_EQ(afterSort, first);
    ASSERT_EQ(first.size(), 9u);

    // Each string entry at most once on the five string tabs; "Tab 6" empty.
    std::set<QString> seen;
    for (int tab = 0; tab < 5; ++tab)
        for (const QString& row : first[size_t(tab)]) {
            EXPECT_TRUE(seen.insert(row.section('|', 0, 1)).second) << row.toStdString();
            // The file's own culture, the folder its texts were read from.
            EXPECT_EQ(row.section('|', 2, 2), "en-US") << row.toStdString();
        }
    EXPECT_TRUE(first[6].isEmpty());
    EXPECT_TRUE(first[0].contains("Every|every|en-US|Alles & jedes|Every & all||Tout & chacun"));
    EXPECT_TRUE(first[1].filter(QRegularExpression("^Every_Help\\|")).size() == 1);
    EXPECT_TRUE(first[2].contains("BothPolicy|every|en-US|Beide Klassen|Both classes||Les deux classes"));
    EXPECT_TRUE(first[4].contains("SUPPORTED_Base|base|en-US|Die Basis|The base||"));
    // Every part's caption in every language, the own culture's its own;
    // Spanish has no file, a text part no counterpart.
    for (const char* row : {"|||Anzahl|Count||Nombre", "|||Eins wählen|Pick one||Choisir",
                            "|||Markieren|Flag it||Flag it", "||||First line||"})
        EXPECT_EQ(first[5].count(row), 1) << row;

    // Policy elements: the combo box with its two suggestions, the rest N/A;
    // the split copy of the Both policy adds no rows.
    const QStringList elements = first[8];
    const QStringList picks = elements.filter(QRegularExpression("^\\d+\\|\\d+\\|\\d+\\|Pick\\|"));
    EXPECT_EQ(picks.size(), 3) << "German, English and French";
    for (const QString& row : picks) EXPECT_EQ(row.section('|', 10, 10), "N/A") << row.toStdString();
    EXPECT_EQ(picks.filter("|red|blue|N/A").size(), 2);
    EXPECT_EQ(picks.filter("|Eins wählen|rot|TRUE|rot|blau|N/A").size(), 1);
    for (const QString& row : elements.filter(QRegularExpression("^\\d+\\|\\d+\\|\\d+\\|Flag\\|")))
        EXPECT_TRUE(row.endsWith("|N/A|N/A|N/A")) << row.toStdString();
    // String entries: the first five languages' texts.
    EXPECT_FALSE(first[7].filter(QRegularExpression("^Every\\|Alles & jedes\\|")).isEmpty());
}

TEST_F(ADMLInspectorTest, PartCaptionsFollowALanguageThatHoldsItsPartsInAnotherOrder) {
    DeveloperOption = true;
    Open();
    // German's parts of the Both policy, reversed after the text part, with
    // the own parts' matches naming their new German positions.
    const qint32 policy = PolicyNamed("BothPolicy");
    ASSERT_GT(policy, 0);
    const qint32 column = PolicyArray[size_t(policy)].LanguageColumn;
    const qint32 own = LanguageParts[0][size_t(column)].ColumnLanguage;
    ASSERT_EQ(own, English);
    std::vector<LocalizedPart>& german = LanguageParts[German][size_t(column)].Parts;
    const qint32 last = qint32(german.size()) - 1;
    ASSERT_EQ(last, 9);
    std::reverse(german.begin() + 2, german.end());
    for (LocalizedPart& part : LanguageParts[size_t(own)][size_t(column)].Parts)
        if (size_t(German) < part.LanguageMatch.size() && part.LanguageMatch[German] >= 2)
            part.LanguageMatch[German] = last + 2 - part.LanguageMatch[German];
    ASSERT_EQ(german[5].RefId, "Pick");

    ZADMLScreenDebug w;
    const QStringList captions = ViewRows(w.ListView3[5]);
    for (const char* row : {"|||Anzahl|Count||Nombre", "|||Big|Big||Big", "|||Eins wählen|Pick one||Choisir",
                            "|||Modus|Mode||Mode", "|||Server|Servers||Servers"})
        EXPECT_EQ(captions.count(row), 1) << row << "\n" << captions.join("\n").toStdString();
}

// Every column opens as wide as its cells, up to a third of the list; the
// tooltips show the rest.
TEST_F(ADMLInspectorTest, ColumnsShowTheirCellsWholeUpToAThirdOfTheList) {
    Open();
    ZADMLScreenDebug w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int third = TwipsRect(0, 0, 12015 / 3, 0).width();
    std::vector<QTreeView*> lists(w.ListView3.begin(), w.ListView3.end());
    lists.push_back(w.ListView1);
    lists.push_back(w.ListView2);
    int widerThanTitle = 0;
    for (QTreeView* list : lists) {
        SCOPED_TRACE(list->objectName().toStdString() + " " + list->property("ControlIndex").toString().toStdString());
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            const int cells = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c);
            if (cells > list->header()->sectionSizeHint(c)) ++widerThanTitle;
            EXPECT_GE(list->columnWidth(c), std::min(cells, third)) << c;
        }
    }
    // The fixture has cells wider than their titles.
    EXPECT_GT(widerThanTitle, 0);
}

TEST_F(ADMLInspectorTest, WithoutTheOptionTheDebugButtonIsHidden) {
    DeveloperOption = false;
    ZADMLScreen& w = Open();
    EXPECT_FALSE(w.Frame1->isVisible());
    EXPECT_FALSE(w.Command1->isVisibleTo(&w));
}

}  // namespace

// The template model inspector: its row builders on small hand-made models
// (table cases), and the window over Samba's template as Debian ships it,
// opened from the template editor's Developer menu.
#include "../admleditor/ADMLEditorTestSupport.h"

#include "app/Wiring.h"
#include "diagnostics/ADMXL_Debug.h"
#include "diagnostics/InspectorTable.h"
#include "diagnostics/InspectorView.h"
#include "diagnostics/ModelInspectorRows.h"
#include "editor/ZMainScreen.h"
#include "foundation/WindowsMngmt.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeView>

using namespace admledtest;

namespace {

// Checks the eleven inspector lists twice: as plain rows from BuildTemplateModelLists, and as
// sorted, sized columns in the ADMXL_Debug window. The enumerators index the built lists, the
// window's tabs and its ListView1 alike, so their order must stay that of the captions. The model
// is global: a test resets or loads it, fills it, and then builds the lists or the window. Most of
// its arrays are addressed from 1, with slot 0 left unused, which is why a count is often a size
// less one. Expected rows are written as cells joined by bars.
enum Tab { Files, Policy, DropLists, Numerics, Text, CheckBox, TextBoxes, Cats, ListBoxes, Supported, Strings };

// A row's 17 cells joined by '|', trailing empty cells cut.
QString RowText(const InspectorRows& list, qint32 row) {
    QStringList cells;
    for (int c = 0; c < list.ColumnCount(); ++c) cells << list.Cell(row, c);
    while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
    // Empty cells between filled ones stay, so the bars give the column: nine bars before a value
    // put it in column 10.
    return cells.join(QLatin1Char('|'));
}

QStringList Rows(const InspectorRows& list) {
    QStringList out;
    for (qint32 r = 0; r < list.RowCount(); ++r) out << RowText(list, r);
    return out;
}

NamespaceRef Ns(const QString& ns, const QString& prefix) {
    NamespaceRef r;
    r.Namespace = ns;
    r.Prefix = prefix;
    return r;
}

// Returns the index of the new entry, which other entries store as their reference to the text. In
// a reset table slot 0 is taken, so the first call gives 1. The owner is an index into
// TemplateFiles and is not checked here; the file's FirstString and LastString must be set
// separately.
qint32 AddString(const QString& id, const QString& text, qint32 owner) {
    StringEntry s;
    s.ID = id;
    s.Text = text;
    s.OwnerFile = owner;
    StringTable.push_back(s);
    return qint32(StringTable.size()) - 1;
}

// Clicks the middle of the section, away from its edges, where a press would start resizing the
// column. The section position is relative to the viewport, so the click has to go to the viewport
// and not to the header itself.
void ClickHeaderModelInspectorTest(QHeaderView* header, int section) {
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The lists are built from globals, so entries of an earlier test would show up as extra rows
// without this reset.
class ModelInspectorRowsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTemplateModel(); }
};

TEST_F(ModelInspectorRowsTest, AnEmptyModelGivesElevenCaptionedListsWithoutRows) {
    const std::vector<InspectorRows> lists = BuildTemplateModelLists();
    QStringList captions;
    for (const InspectorRows& l : lists) {
        captions << l.Caption;
        EXPECT_EQ(l.ColumnCount(), 17);
        EXPECT_EQ(l.RowCount(), 0) << l.Caption.toStdString();
    }
    // Same order as the enumerators of Tab; a caption moved here without its enumerator makes the
    // other tests read the wrong list.
    EXPECT_EQ(captions, (QStringList{"ADMXFiles", "Policy", "DropLists", "Numerics", "Text", "CheckBox", "TextBoxes",
                                     "Categories", "ListBoxes", "Supported On", "Strings"}));
    // Every column a list fills is named: the files' later using entries
    // and revision, the text box's own number.
    EXPECT_EQ(lists[Files].Headers.mid(0, 11),
              (QStringList{"ADMXFile Name", "Namespace", "prefix", "Ubound Using", "Namespace-1", "prefix-1",
                           "Namespace-2", "prefix-2", "Namespace-3", "MinRequiredRevision", "Namespace-4"}));
    // Four leading columns and thirteen of entries make 17: six namespaces with their second cells
    // take 5 to 16, and the seventh namespace takes 17.
    EXPECT_EQ(lists[Files].Headers.last(), "Namespace-7");
    EXPECT_EQ(lists[TextBoxes].Headers.mid(0, 8), (QStringList{"Textbox Name", "KeyName", "ValueName", "Required",
                                                               "Clientext", "Index", "Part Number", ""}));
    EXPECT_EQ(lists[Strings].Headers.mid(0, 5), (QStringList{"ID", "File", "Text", "Count", ""}));
    // Right-aligned: "Ubound Using" alone on the files, 2 and 4-7 on "Supported On", 4-7 elsewhere.
    auto right = [&](Tab t) {
        QList<int> out;
        // Columns are reported counting from 1, so a flag at index 3 comes out as 4.
        for (size_t c = 0; c < lists[t].RightAligned.size(); ++c)
            if (lists[t].RightAligned[c]) out << int(c) + 1;
        return out;
    };
    EXPECT_EQ(right(Files), QList<int>{4});
    EXPECT_EQ(right(Supported), (QList<int>{2, 4, 5, 6, 7}));
    EXPECT_EQ(right(Policy), (QList<int>{4, 5, 6, 7}));
}

// Builds one file per case and compares its row. The extension is cut from the name for .admx and
// .adm, and a name without one stays whole. With seven entries the last prefix would need column 4
// + 14 = 18 and is dropped.
TEST_F(ModelInspectorRowsTest, TemplateFilesShowTheirNamespacesAndTheRevisionInColumnTen) {
    struct Case {
        const char* name;
        int usings;  // -1: no using list at all
        bool target;
        const char* expected;
    } cases[] = {
        {"noUsingList.admx", -1, false, "noUsingList|||||||||1.0"},
        {"emptyUsing.admx", 0, true, "emptyUsing|T.ns|t|0||||||1.0"},
        {"two.adm", 2, true, "two|T.ns|t|2|N1|p1|N2|p2||1.0"},
        // The revision takes the place of the third prefix.
        {"three", 3, true, "three|T.ns|t|3|N1|p1|N2|p2|N3|1.0"},
        // Seventeen columns: the seventh namespace is the last value shown.
        {"seven", 7, true, "seven|T.ns|t|7|N1|p1|N2|p2|N3|1.0|N4|p4|N5|p5|N6|p6|N7"},
    };
    for (const Case& c : cases) {
        TemplateFileEntry f;
        f.Name = c.name;
        if (c.target) f.Target = Ns("T.ns", "t");
        // A new entry already holds the unused slot 0, so zero usings show an upper bound of 0.
        // Clearing the list removes that slot too, and the cell stays empty.
        if (c.usings < 0) f.Using.clear();
        for (int k = 1; k <= c.usings; ++k)
            f.Using.push_back(Ns(QStringLiteral("N%1").arg(k), QStringLiteral("p%1").arg(k)));
        f.MinRequiredRevision = "1.0";
        TemplateFiles.push_back(f);
    }
    const QStringList rows = Rows(BuildTemplateModelLists()[Files]);
    // The loop below indexes the rows by case number, so a wrong count must stop the test here.
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rows[int(i)], cases[i].expected) << cases[i].name;
}

// Column 6 holds FirstValue, and the cells after it come from ActionList at that index: the on and
// off values, then their two types. NoValues has a count of 0 but still shows on5 and off5 from
// action 5, with the types as 1 and 2. Index 5000 lies beyond the action list, so its cells stay
// empty.
TEST_F(ModelInspectorRowsTest, PoliciesShowTheActionAtTheirFirstIndexEvenWithoutValues) {
    ActionList[5].Value = {"on5", "off5"};
    ActionList[5].ValueType = {TypeNumeric, TypeDelete};
    ActionList[7].Value = {"1", "0"};
    PolicyArray[1].Name = "WithValues";
    PolicyArray[1].NumValues = 2;
    PolicyArray[1].FirstValue = 7;
    PolicyArray[2].Name = "NoValues";
    PolicyArray[2].FirstValue = 5;
    PolicyArray[3].Name = "BeyondTheActions";
    PolicyArray[3].FirstValue = 5000;
    // The list runs to this count and not to the size of PolicyArray, which holds spare slots
    // after a reset.
    PolicyCount = 3;
    // The parallel texts hold fewer entries than the policies.
    PolicyClasses = QStringList{"", "Machine", "User"};
    // Policy 2 has a class but no parent here, and policy 3 has neither; the missing entries must
    // come out as empty cells.
    PolicyParentRefs = QStringList{"", "CatA"};
    EXPECT_EQ(Rows(BuildTemplateModelLists()[Policy]),
              (QStringList{"WithValues|Machine|CatA||2|7|1|0|0|0", "NoValues|User|||0|5|on5|off5|1|2",
                           "BeyondTheActions||||0|5000"}));
}

// Fills one entry of each part type, and two drop-down lists, with values that can be traced to
// their columns. Parts show their own index as well as their text, and references such as
// FirstAction or an item name are resolved to what they point at.
TEST_F(ModelInspectorRowsTest, PartListsShowFirstItemsFlagsAndIndexes) {
    const qint32 first = AddString("ITEM1", "First choice", 1);
    DropDownListPart d;
    d.Text = "Mode";
    d.NoSort = true;
    d.Default = 1;
    d.KeyList[1] = {"Software\\K", "Mode"};
    // Slot 0 is unused here too; item 1 refers to the string by its index, and the row shows the
    // text.
    d.ItemNames = {0, first};
    d.Items[1][1] = {TypeNumeric, "1"};
    DropDownListParts.push_back(d);
    // One item, but a slot for the second that was never set.
    d.Items[1].resize(3);
    DropDownListParts.push_back(d);
    CheckBoxPart cb;
    cb.Text = "Tick";
    cb.DefChecked = true;
    cb.FirstAction = 3;
    cb.NumActions = 1;
    // Found through FirstAction 3 above. The row prints key, value name, the values 1 and 0, and
    // after them the two types, both 1.
    ActionList[3] = {"Software\\C", "Tick", {TypeNumeric, TypeNumeric}, {"1", "0"}};
    CheckBoxParts.push_back(cb);
    EditTextPart e;
    e.Text = "Name";
    e.Key = "Software\\E";
    e.ValueName = "Name";
    e.MaxLen = 255;
    EditTextParts.push_back(e);
    NumericPart n;
    n.Text = "Count";
    n.Default = "3";
    // The row puts the maximum before the minimum: default 3, then 9, then 1.
    n.Max = "9";
    n.Min = "1";
    NumericParts.push_back(n);
    ListBoxPart l;
    l.Text = "List";
    l.Additive = true;
    ListBoxParts.push_back(l);
    CategoryEntry cat;
    cat.Name = "CAT";
    cat.Key = "Software\\Cat";
    cat.DisplayName = AddString("CAT", "Category text", 1);
    // Two parallel lists of policy ranges, 1 to 2 and 4 to 5. The row interleaves them as 1, 2, 4,
    // 5.
    cat.FirstPolicy = {1, 4};
    cat.LastPolicy = {2, 5};
    Categories.push_back(cat);

    const std::vector<InspectorRows> lists = BuildTemplateModelLists();
    EXPECT_EQ(Rows(lists[DropLists]), (QStringList{"Mode|1|True||1|1|1|Software\\K|Mode|First choice|1|1",
                                                   "Mode|2|True||1|1|1|Software\\K|Mode|First choice|1|1|0"}));
    EXPECT_EQ(Rows(lists[CheckBox]), QStringList{"Tick|1||True|3|1|Software\\C|Tick|1|0|1|1"});
    // "Index" holds the maximum length, the uncaptioned seventh column the index.
    EXPECT_EQ(Rows(lists[TextBoxes]), QStringList{"Name|Software\\E|Name|False||255|1"});
    EXPECT_EQ(Rows(lists[Numerics]), QStringList{"Count|1||||3|9|1|False"});
    EXPECT_EQ(Rows(lists[ListBoxes]), QStringList{"List||True||False||False"});
    EXPECT_EQ(Rows(lists[Cats]), QStringList{"|Software\\Cat|1|2|4|5|CAT|Category text"});
}

TEST_F(ModelInspectorRowsTest, StringsAreListedPerFileFromItsFirstToItsLastIndex) {
    TemplateFileEntry a;
    a.Name = "a";
    TemplateFiles.push_back(a);
    // The same entry is pushed twice to get indexes 1 and 2, and the second is then renamed.
    TemplateFiles.push_back(a);
    TemplateFiles[2].Name = "b";
    AddString("A1", "one", 1);
    AddString("A2", "two", 1);
    AddString("B1", "only", 2);
    // Both ends are inclusive: 1 to 2 lists A1 and A2 under file a, and 3 to 3 lists the single
    // string of b.
    TemplateFiles[1].FirstString = 1;
    TemplateFiles[1].LastString = 2;
    TemplateFiles[2].FirstString = 3;
    TemplateFiles[2].LastString = 3;
    SupportedOnDefinition def;
    def.OwnerFile = 2;
    // An index into the string table: 3 is B1, so the row starts with its text and not with an ID.
    def.DisplayName = 3;
    SupportedArray.push_back(def);
    const std::vector<InspectorRows> lists = BuildTemplateModelLists();
    EXPECT_EQ(Rows(lists[Strings]), (QStringList{"A1|a|one", "A2|a|two", "B1|b|only"}));
    EXPECT_EQ(Rows(lists[Supported]), QStringList{"only||b"});
}

class ModelInspectorWindowTest : public ::testing::Test {
protected:
    // The three report callbacks become empty functions, so a problem while loading cannot bring
    // up a window in the middle of a test. The model is not reset here; the tests see to that
    // themselves.
    void SetUp() override {
        InstallProgramWiring();
        ADMXReports.ShowLoadErrors = [] {};
        ADMXReports.ShowResolveErrors = [] {};
        ADMXReports.ShowPlusError = [] {};
    }
    // Reads through the view's model, so the rows come in the order shown, after sorting. The
    // caller gives the number of columns, and trailing empty cells are kept, unlike in RowText.
    static QStringList ViewRows(const QTreeView* view, int columns) {
        QStringList out;
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << m->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(ModelInspectorWindowTest, SortingIsByTextAndASecondClickChangesNothing) {
    ResetTemplateModel();
    for (int i = 1; i <= 10; ++i) {
        DropDownListPart d;
        // Names run against the indexes: entry 1 is "List j" and entry 10 is "List a", so sorting
        // by name and sorting by index give different orders.
        d.Text = QStringLiteral("List %1").arg(QChar(u'a' + (10 - i)));
        DropDownListParts.push_back(d);
    }
    ADMXL_Debug w;
    w.show();
    // Header positions and clicks need a window that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.SSTab1->count(), 11);
    EXPECT_EQ(w.SSTab1->currentIndex(), 10);
    EXPECT_EQ(w.SSTab1->tabText(10), "Strings");
    w.SSTab1->setCurrentIndex(DropLists);
    QTreeView* list = w.ListView1[DropLists];
    // Sorted by the first column from the start.
    EXPECT_EQ(ViewRows(list, 2).first(), "List a|10");
    // A click on "Index": "10" comes before "9" and after "1".
    QHeaderView* header = list->header();
    ClickHeaderModelInspectorTest(header, 1);
    EXPECT_EQ(ViewRows(list, 2).mid(0, 3), (QStringList{"List j|1", "List a|10", "List i|2"}));
    const QStringList once = ViewRows(list, 2);
    ClickHeaderModelInspectorTest(header, 1);
    // The order must not turn round to descending, as a sortable header does by default.
    EXPECT_EQ(ViewRows(list, 2), once);
    EXPECT_EQ(InspectorHeaders(list).mid(0, 3), (QStringList{"DropList name", "Index", "Nosort "}));
}

TEST_F(ModelInspectorWindowTest, EveryColumnShownSaysWhatItHolds) {
    ResetTemplateModel();
    ADMXL_Debug w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int k = 0; k < w.SSTab1->count(); ++k) {
        const QTreeView* list = w.ListView1[size_t(k)];
        const QStringList headers = InspectorHeaders(list);
        QStringList shown;
        // Captions are counted with the hidden columns included, so a position here matches the
        // view's own column number. Hidden columns may lack a caption; visible ones may not.
        for (int c = 0; c < headers.size(); ++c)
            if (!list->isColumnHidden(c)) {
                shown << headers[c];
                EXPECT_FALSE(headers[c].trimmed().isEmpty())
                    << w.SSTab1->tabText(k).toStdString() << " column " << c + 1;
            }
        // Guards the loop above, which would pass without checking anything if all columns were
        // hidden.
        EXPECT_FALSE(shown.isEmpty()) << w.SSTab1->tabText(k).toStdString();
    }
    EXPECT_EQ(InspectorHeaders(w.ListView1[Text]).first(), "text Name");
    EXPECT_TRUE(w.ListView1[Text]->isColumnHidden(1));
}

TEST_F(ModelInspectorWindowTest, ColumnsShowTheirCellsWholeUpToAThirdOfTheList) {
    ResetTemplateModel();
    TemplateFileEntry f;
    f.Name = "firefox";
    TemplateFiles.push_back(f);
    const QString id = "AIControls_SmartTabGroups_group";
    const QString explain = QString("If this policy is enabled, the user cannot change the setting. ").repeated(4);
    AddString(id, explain, 1);
    AddString("B", "short", 1);
    TemplateFiles[1].FirstString = 1;
    TemplateFiles[1].LastString = 2;
    ADMXL_Debug w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QTreeView* list = w.ListView1[Strings];
    const QFontMetrics metrics(list->font());
    EXPECT_GT(list->columnWidth(0), metrics.horizontalAdvance(id));
    // The explanation's column stops at a third of the list; the tooltip holds it whole.
    const int third = TwipsRect(0, 0, 12255 / 3, 0).width();
    EXPECT_EQ(list->columnWidth(2), third);
    // Row 0 is the long entry, because the list is sorted by ID and "AIControls" comes before "B".
    EXPECT_EQ(list->model()->index(0, 2).data(Qt::ToolTipRole).toString(), explain);
    // A short column keeps its design width.
    EXPECT_EQ(list->columnWidth(1), TwipsRect(0, 0, 1440, 0).width());
}

// Goes past the largest signed 16-bit number, so a row counter of that width would fail. The rows
// are read from the model, and the window need not be shown.
TEST_F(ModelInspectorWindowTest, MoreThan32767StringsAreAllListed) {
    ResetTemplateModel();
    TemplateFileEntry f;
    f.Name = "big";
    TemplateFiles.push_back(f);
    const qint32 n = 40000;
    StringTable.reserve(size_t(n) + 1);
    // Padding to five digits makes the text order equal the numeric one; without it S10 would sort
    // before S2 and the row checks below would not hold.
    for (qint32 s = 1; s <= n; ++s) AddString(QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')), "t", 1);
    TemplateFiles[1].FirstString = 1;
    TemplateFiles[1].LastString = n;
    ADMXL_Debug w;
    const QAbstractItemModel* m = w.ListView1[Strings]->model();
    ASSERT_EQ(m->rowCount(), n);
    EXPECT_EQ(m->index(0, 0).data().toString(), "S00001");
    EXPECT_EQ(m->index(n - 1, 0).data().toString(), "S40000");
    // Rows count from 0, so this is entry 32768, the first one past the 16-bit limit.
    EXPECT_EQ(m->index(32767, 0).data().toString(), "S32768");
}

TEST_F(ModelInspectorWindowTest, TheDeveloperMenuOpensTheInspectorOverSambasTemplateOnlyWithTheOption) {
    // Samba's two files are read from the system, so its package must be installed where the test
    // runs; the other template comes from the fixtures.
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    EditorTree editor;
    LoadFolder(editor, {"samba"});
    const qint32 samba = FileNamed("samba");
    ASSERT_GT(samba, 0);

    {
        // Without the option nothing of the menu is reachable.
        DeveloperOption = false;
        ZMainScreen off;
        off.Load();
        EXPECT_FALSE(off.DeveloperMenu->menuAction()->isVisible());
        EXPECT_FALSE(off.DeveloperMenu->isEnabled());
    }
    DeveloperOption = true;
    QuintalMode = true;
    ZMainScreen* main = qobject_cast<ZMainScreen*>(ZMainScreenWindow(true));
    ASSERT_NE(main, nullptr);
    main->show();
    EXPECT_TRUE(main->DeveloperMenu->menuAction()->isVisible());
    QStringList strings, supported, files;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* w = qobject_cast<ADMXL_Debug*>(d);
            if (!w) return -1;
            EXPECT_EQ(w->parent(), main);
            EXPECT_EQ(w->SSTab1->currentIndex(), 10);
            // The rows are copied while the dialog is open, and compared after the menu action has
            // returned.
            strings = ViewRows(w->ListView1[Strings], 3);
            supported = ViewRows(w->ListView1[Supported], 3);
            files = ViewRows(w->ListView1[Files], 4);
            return 0;
        },
        "ADMXL_Debug");
    main->ModelInspector->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Every string of the file, sorted by ID without regard to case.
    const TemplateFileEntry& f = TemplateFiles[size_t(samba)];
    qint64 sambaStrings = 0;
    QStringList ids;
    for (const QString& row : strings) {
        if (row.section('|', 1, 1) == f.Name) ++sambaStrings;
        ids << row.section('|', 0, 0);
    }
    EXPECT_GT(sambaStrings, 10);
    // The range includes both ends, hence the + 1.
    EXPECT_EQ(sambaStrings, f.LastString - f.FirstString + 1);
    QStringList sortedIds = ids;
    // A stable sort keeps IDs that differ only in case in the order shown, so such ties cannot
    // cause a false mismatch.
    std::stable_sort(sortedIds.begin(), sortedIds.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(ids, sortedIds);
    EXPECT_TRUE(strings.contains("CAT_3338C1DD_8A00_4273_8547_158D8B8C19E9|samba|Samba"));
    EXPECT_TRUE(files.contains("samba|" + f.Target.Namespace + "|" + f.Target.Prefix + "|" +
                               QString::number(f.Using.size() - 1)))
        << files.join("\n").toStdString();
    EXPECT_EQ(supported.size(), qsizetype(SupportedArray.size()) - 1);
    // The two test windows open from the same menu.
    for (QAction* entry : {main->RegistryTest, main->XmlTest}) {
        QString opened;
        // Takes whichever dialog opens and records its class name, which is compared after the
        // trigger.
        testworld::Ui().AnswerModal([&](QDialog* d) {
            opened = d->metaObject()->className();
            return 0;
        });
        entry->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(opened, entry == main->RegistryTest ? "AATestUACReg" : "TestXML");
    }
    // Left open without its closing, which ends the program.
    delete main;
}

}  // namespace

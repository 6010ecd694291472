#include "diagnostics/ADMXL_Debug.h"

#include "diagnostics/InspectorTable.h"
#include "diagnostics/InspectorView.h"
#include "diagnostics/ModelInspectorRows.h"
#include "editor/ZMainScreen.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

namespace {
constexpr int kTabs = 11;
const char* const kCaptions[kTabs] = {"ADMXFiles", "Policy",     "DropLists", "Numerics",     "Text",   "CheckBox",
                                      "TextBoxes", "Categories", "ListBoxes", "Supported On", "Strings"};
}  // namespace

ADMXL_Debug::ADMXL_Debug(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ADMXL_Debug"));
    setWindowTitle(QStringLiteral("Form1"));
    setSizeGripEnabled(true);
    resize(TwipsRect(0, 0, 13485, 7410).size());
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setUsesScrollButtons(false);  // eleven tabs in one row
    SSTab1->setGeometry(TwipsRect(120, 240, 12855, 6615));
    for (int k = 0; k < kTabs; ++k) {
        auto* page = new QWidget;
        auto* table = new InspectorTable(this);
        // Sorted from the start, by the first column.
        table->SetSortKey(0);
        table->SetRows(EmptyInspectorRows(ModelInspectorColumns));
        QTreeView* view = MakeInspectorView(page, QStringLiteral("ListView1"), short(k), table);
        view->setGeometry(TwipsRect(240, 240, 12255, 5655));
        for (int c = 0; c < ModelInspectorColumns; ++c)
            view->setColumnWidth(c, TwipsRect(0, 0, c == 0 || c == 2 ? 1640 : 1440, 0).width());
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, k](int section) { ListView1_ColumnClick(k, section + 1); });
        SSTab1->addTab(page, QString());
        ListView1.push_back(view);
        Tables.push_back(table);
    }
    // The eleven captions in one row: a tab strip wider than the design
    // widens the window rather than cut the last tabs.
    for (int k = 0; k < kTabs; ++k) SSTab1->setTabText(k, QString::fromLatin1(kCaptions[k]));
    const int missing = SSTab1->tabBar()->sizeHint().width() - SSTab1->width() + 4;
    if (missing > 0) {
        resize(width() + missing, height());
        SSTab1->resize(SSTab1->width() + missing, SSTab1->height());
        for (QTreeView* view : ListView1) view->resize(view->width() + missing, view->height());
    }
    Form_Load();
}

void ADMXL_Debug::Form_Load() {
    FormLayout.clear();
    for (short i = 0; i < short(ListView1.size()); ++i)
        FormLayout.push_back(LayoutEntry(QStringLiteral("Listview1"), i, 0, 0, 100, 100));
    FormLayout.push_back(LayoutEntry(QStringLiteral("sstab1"), 0, 0, 0, 100, 100));
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    Rebuild();
    SSTab1->setCurrentIndex(kTabs - 1);
}

void ADMXL_Debug::Rebuild() {
    std::vector<InspectorRows> lists = BuildTemplateModelLists();
    for (size_t k = 0; k < lists.size() && k < Tables.size(); ++k) {
        SSTab1->setTabText(int(k), lists[k].Caption);
        // A column without a caption holds nothing: it is not shown.
        for (int c = 0; c < int(lists[k].Headers.size()); ++c)
            ListView1[k]->setColumnHidden(c, lists[k].Headers[c].isEmpty());
        Tables[k]->SetRows(std::move(lists[k]));
        // Cells read whole up to a third of the list's width (an explanation
        // would take a screen); their tooltips show the rest.
        FitColumnsToHeaders(ListView1[k], true, TwipsRect(0, 0, 12255 / 3, 0).width());
    }
}

void ADMXL_Debug::ListView1_ColumnClick(int index, int column) {
    if (index < 0 || size_t(index) >= Tables.size()) return;
    // The same key again leaves the order as it is.
    if (Tables[size_t(index)]->Sorted() && Tables[size_t(index)]->SortKey() == column - 1) return;
    Tables[size_t(index)]->SetSortKey(column - 1);
}

void ADMXL_Debug::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ResizeFormControls(this, FormLayout);
}

void ADMXL_Debug::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

void ShowADMXL_DebugWindow() {
    ADMXL_Debug inspector(TheZMainScreen);
    ShowModal(&inspector);
}

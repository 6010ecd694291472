/*
 * Shows one snapshot of the ADML strings and parts, spread over tabs. The constructor builds the
 * pages and connects the signals, then Form_Load records the layout, restores the window's
 * position and calls Command1_Click for the first fill. Each fill builds the lists in one call and
 * moves them into the tables behind the views. Only ListView2 has its header clicks connected to a
 * sort here; done saves the position on the way out.
 */
#include "diagnostics/ZADMLScreenDebug.h"

#include "diagnostics/ADMLInspectorRows.h"
#include "diagnostics/InspectorTable.h"
#include "diagnostics/InspectorView.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

ZADMLScreenDebug::ZADMLScreenDebug(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZADMLScreenDebug"));
    setWindowTitle(QStringLiteral("Form1"));
    setSizeGripEnabled(true);
    resize(TwipsRect(0, 0, 12900, 8955).size());
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("ReLoad"), TwipsRect(6840, 240, 975, 375));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setUsesScrollButtons(false);
    SSTab1->setGeometry(TwipsRect(240, 960, 12495, 7695));
    // Positions on a page are below the tab strip.
    for (size_t k = 0; k < ADMLInspectorTabs.size(); ++k) {
        auto* page = new QWidget;
        SSTab1->addTab(page, QString::fromLatin1(ADMLInspectorTabs[k]));
        // k counts from 0: tabs 0 to 6 hold the ListView3 array, 7 the string entries, and the
        // last branch the policy elements.
        if (k < 7) {
            auto* table = new InspectorTable(this);
            QTreeView* view = MakeInspectorView(page, QStringLiteral("ListView3"), short(k), table);
            view->setGeometry(TwipsRect(240, 240, 12015, 6855));
            ListView3.push_back(view);
            Tables3.push_back(table);
        } else if (k == 7) {
            Label2 = new QLabel(QStringLiteral("String Entries"), page);
            Label2->setObjectName(QStringLiteral("Label2"));
            Label2->setGeometry(TwipsRect(240, 120, 3000, 285));
            Table1 = new InspectorTable(this);
            ListView1 = MakeInspectorView(page, QStringLiteral("ListView1"), -1, Table1);
            ListView1->setGeometry(TwipsRect(240, 480, 12015, 6615));
        } else {
            Label3 = new QLabel(QStringLiteral("Policy Elements"), page);
            Label3->setObjectName(QStringLiteral("Label3"));
            Label3->setGeometry(TwipsRect(120, 120, 3000, 285));
            Table2 = new InspectorTable(this);
            ListView2 = MakeInspectorView(page, QStringLiteral("ListView2"), -1, Table2);
            ListView2->setGeometry(TwipsRect(240, 480, 12015, 6495));
        }
    }
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Qt numbers header sections from 0 and ListView2_ColumnClick from 1, so a click on the first
    // header passes 1 and reaches SetSortKey as 0.
    connect(ListView2->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView2_ColumnClick(section + 1); });
    // Last, because the layout capture and the first fill need the controls built above.
    Form_Load();
}

void ZADMLScreenDebug::Form_Load() {
    FormLayout = {LayoutEntry(QStringLiteral("listview1"), 0, 0, 0, 100, 50),
                  LayoutEntry(QStringLiteral("listview2"), 0, 50, 0, 100, 50),
                  LayoutEntry(QStringLiteral("label3"), 0, 50, 0, 0, 0),
                  LayoutEntry(QStringLiteral("sstab1"), 0, 0, 0, 100, 100)};
    for (short i = 0; i < short(ListView3.size()); ++i)
        FormLayout.push_back(LayoutEntry(QStringLiteral("listview3"), i, 0, 0, 100, 100));
    // Recorded before the position is restored, so that the design geometry is the base for later
    // resizing.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    Command1_Click();
    // The first tab: the seventh never holds a row.
    SSTab1->setCurrentIndex(0);
}

void ZADMLScreenDebug::Command1_Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Table2->StopSort();
    ADMLInspectorLists lists = BuildADMLInspectorLists();
    // Tab k, Tables3[k] and lists.ListView3[k] belong together, so the builder has to deliver at
    // least as many lists as there are tables.
    for (size_t k = 0; k < Tables3.size(); ++k) Tables3[k]->SetRows(std::move(lists.ListView3[k]));
    Table1->SetRows(std::move(lists.ListView1));
    Table2->SetRows(std::move(lists.ListView2));
    // Cells read whole up to a third of the list's width (an explanation
    // would take a screen); their tooltips show the rest.
    const int widest = TwipsRect(0, 0, 12015 / 3, 0).width();
    for (QTreeView* view : ListView3) FitColumnsToHeaders(view, true, widest);
    FitColumnsToHeaders(ListView1, true, widest);
    FitColumnsToHeaders(ListView2, true, widest);
    QApplication::restoreOverrideCursor();
}

void ZADMLScreenDebug::ListView2_ColumnClick(int column) { Table2->SetSortKey(column - 1); }

void ZADMLScreenDebug::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ResizeFormControls(this, FormLayout);
}

// QDialog's accept and reject both end here, and closing by the title bar rejects, so each of
// these ways out saves the position.
void ZADMLScreenDebug::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

void ShowZADMLScreenDebugWindow(QWidget* over) {
    ZADMLScreenDebug inspector(over);
    ShowModal(&inspector);
}

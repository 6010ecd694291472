/*
 * Lists LogRules in a table and hands the chosen one to the rule editor through the shared
 * CurrentRule index. The constructor builds the widgets, publishes the window in OpenRuleList and
 * ends in Form_Load, which loads the rows. Each row carries the index of its rule, so a click
 * still finds the right rule after sorting. Those indexes hold only until LogRules shifts, so
 * LoadListview must run again after a deletion.
 */
#include "logviewer/EnvAllScans.h"

#include "logviewer/EnvEditScan.h"
#include "logviewer/LogRules.h"
#include "platform/Text.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Item data role that holds a row's index in LogRules; the visible columns don't show it.
constexpr int kTagRole = Qt::UserRole + 1;
}

EnvAllScans::EnvAllScans(EnvLogFrm* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("EnvAllScans"));
    setWindowTitle(QStringLiteral("All Rules"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Level"), QStringLiteral("Display"), QStringLiteral("Parent Text"),
                                QStringLiteral("Prefix"), QStringLiteral("Suffix"), QStringLiteral("Contains"),
                                QStringLiteral("Program"), QStringLiteral("Hash Code")});
    const int widths[8] = {50, 260, 160, 220, 100, 100, 100, 80};
    for (int c = 0; c < 8; ++c) ListView1->setColumnWidth(c, widths[c]);
    ListView1->setGeometry(8, 8, 884, 500);
    Command1 = new QPushButton(QStringLiteral("UnSort"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(8, 516, 100, 28);
    resize(900, 552);
    connect(Command1, &QPushButton::clicked, this, &EnvAllScans::Command1_Click);
    // Qt counts header sections from 0 and the handler from 1, so a click on "Level" arrives as
    // column 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    connect(ListView1, &QTreeWidget::itemClicked, this, &EnvAllScans::ListView1_ItemClick);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        ListView1_ItemClick();
        ListView1_DblClick();
    });
    OpenRuleList = this;
    Form_Load();
}

EnvAllScans::~EnvAllScans() = default;

void EnvAllScans::Form_Load() {
    LayoutTable = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                   LayoutEntry(QStringLiteral("Command1"), 0, 100, 0, 0, 0)};
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    LoadListview();
}

void EnvAllScans::LoadListview() {
    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    // Entry 0 of LogRules is skipped: index 0 stands for no rule, and the editor refuses it.
    for (size_t i = 1; i < LogRules.size(); ++i) {
        const LogRule& r = LogRules[i];
        auto* row = new QTreeWidgetItem({QString::number(r.Level), r.Display, r.ParentText, r.ScanPre, r.ScanSuf,
                                         r.Contains, r.Program, QString::number(RuleHash(r.ScanPre))});
        row->setData(0, kTagRole, int(i));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
}

void EnvAllScans::Command1_Click() {
    // Sorting is stopped before the reload, so the rows stand in the order of LogRules again.
    StopListViewSort(ListView1);
    LoadListview();
}

void EnvAllScans::ListView1_ColumnClick(int column) {
    SetListViewSort(ListView1, column, GetListViewSort(ListView1).SortOrder);
}

void EnvAllScans::ListView1_ItemClick() {
    if (QTreeWidgetItem* row = ListView1->currentItem()) CurrentRule = row->data(0, kTagRole).toInt();
}

void EnvAllScans::ListView1_DblClick() {
    if (!ListView1->currentItem()) return;
    EditingNewRule = false;
    EditFromRuleWindow = true;
    // The editor takes its rule from CurrentRule, which the double-click handler has just set from
    // the row.
    RunRuleEditor(owner_, this);
    EditFromRuleWindow = false;
}

void EnvAllScans::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize that arrives before Form_Load has filled the table has no layout to apply.
    if (!LayoutTable.empty()) ResizeFormControls(this, LayoutTable);
}

void EnvAllScans::done(int result) {
    // Accepting, rejecting and the close box all pass through here, so the position is saved on
    // each way out.
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

/*
 * Shows the collected synchronisation findings in a sortable list that can be printed. The
 * constructor builds the controls and ends with Form_Load, which copies SynchErrorRows into list
 * items, so the list holds the findings of that moment. When the dialog ends through done,
 * Form_Unload saves the position and empties the shared rows.
 */
#include "scanning/SynchErrors.h"

#include "foundation/HelpTopics.h"
#include "foundation/PrintMsgBox.h"
#include "scanning/SynchErrorList.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

SynchErrors::SynchErrors(QWidget* parent) : DialogFormEvents(parent) {
    setObjectName(QStringLiteral("SynchErrors"));
    setWindowTitle(QStringLiteral("Synchronisation Errors"));
    resize(760, 420);
    ListView1 = new QTreeWidget(this);
    SetControlArrayMember(ListView1, QStringLiteral("ListView1"), 0);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setGeometry(6, 6, 748, 366);
    ListView1->setHeaderLabels({QStringLiteral("Server"), QStringLiteral("Policy"), QStringLiteral("Error Description"),
                                QStringLiteral("Policy Age")});
    const int widths[4] = {140, 200, 320, 80};
    for (int c = 0; c < 4; ++c) ListView1->setColumnWidth(c, widths[c]);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(200, 378, 360, 36);
    CloseIt = new QPushButton(QStringLiteral("Close"), Frame1);
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    CloseIt->setGeometry(4, 4, 110, 28);
    PrintIt = new QPushButton(QStringLiteral("Print"), Frame1);
    PrintIt->setObjectName(QStringLiteral("PrintIt"));
    PrintIt->setGeometry(124, 4, 110, 28);
    Helper = new QPushButton(QStringLiteral("Help"), Frame1);
    Helper->setObjectName(QStringLiteral("Helper"));
    Helper->setGeometry(244, 4, 110, 28);
    connect(CloseIt, &QPushButton::clicked, this, [this] { CloseIt_Click(); });
    connect(PrintIt, &QPushButton::clicked, this, [this] { PrintIt_Click(); });
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    // Qt numbers header sections from 0, while ListView1_ColumnClick takes columns from 1: a click
    // on Policy, section 1, arrives as column 2.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { ListView1_ColumnClick(logical + 1); });
    // Comes last because it lays out and fills the controls created above.
    Form_Load();
}

void SynchErrors::Form_Load() {
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    // Runs before RestoreFormPosition, while the controls still stand where the constructor put
    // them.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(SynchErrorRows.size()));
    for (const SynchErrorRow& row : SynchErrorRows)
        items.append(new QTreeWidgetItem(QStringList{row.Server, row.Policy, row.Description, row.Age}));
    ListView1->addTopLevelItems(items);
    SetListViewSort(ListView1, 1, 0);
}

void SynchErrors::Form_Unload() {
    // A second call would also wipe findings gathered for the next list after this window closed.
    // The flag is not reset, so a window object serves for one showing.
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
    DiscardSynchErrors();
}

void SynchErrors::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

// QDialog::reject ends in done, which runs the unload step.
void SynchErrors::CloseIt_Click() { reject(); }
void SynchErrors::Helper_Click() { ShowHelp(HelpContext, false); }
void SynchErrors::ListView1_ColumnClick(int Column) { SortListViewByColumn(ListView1, Column, 0); }

void SynchErrors::PrintIt_Click() {
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Synch Errors"), false);
}

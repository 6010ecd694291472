/*
 * Shows the rows collected in ADMXResolveErrorRows in a modal dialog. The constructor copies them
 * into list items, so rows added later do not appear in an open window. Positions and sizes are
 * given in twips and divided by TwipsPerPixel, and Form_Resize places the button and the list
 * again at each resize. Closing goes through done, which empties the shared rows.
 */
#include "admx/ADMXResolveErrors.h"

#include "admx/ADMXErrors.h"
#include "foundation/ListColumns.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QResizeEvent>

ADMXResolveErrors::ADMXResolveErrors(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ADMXResolveErrors"));
    setWindowTitle(QStringLiteral("ADML Resolution Errors"));
    setSizeGripEnabled(true);
    Label2 = new QLabel(QStringLiteral("Attempts to resolve String definitions failed"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(120 / TwipsPerPixel, 120 / TwipsPerPixel, 6000 / TwipsPerPixel, 255 / TwipsPerPixel);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Reference"), QStringLiteral("Filename"), QStringLiteral("Error")});
    ListView1->setColumnWidth(0, 3600 / TwipsPerPixel);
    ListView1->setColumnWidth(1, 1800 / TwipsPerPixel);
    ListView1->setColumnWidth(2, 3600 / TwipsPerPixel);
    ListView1->move(120 / TwipsPerPixel, 480 / TwipsPerPixel);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->resize(1215 / TwipsPerPixel, 375 / TwipsPerPixel);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &ADMXResolveErrors::Command1_Click);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(ADMXResolveErrorRows.size()));
    for (const ADMXResolveErrorRow& row : ADMXResolveErrorRows)
        items.append(new QTreeWidgetItem(QStringList{row.Reference, row.FileName, row.Error}));
    // The items were made without a parent; the list takes ownership of them here.
    ListView1->addTopLevelItems(items);
    // Each column fits its rows; a cell still cut shows its whole text.
    FitColumnsToContents(ListView1);
    ShowCutCellTips(ListView1);
    resize(9855 / TwipsPerPixel, 6000 / TwipsPerPixel);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // done directly.
    Form_Resize();
}

void ADMXResolveErrors::Form_Resize() {
    // The button stands 1400 twips above the bottom, the list fills the
    // width within its margins and reaches down to 400 twips above the button.
    const int margin = ListView1->x();
    // At the starting height of 6000 twips the button stands at 4600 and the list, from 480, gets
    // 4600 - 400 - 480 = 3720.
    const int buttonTop = height() - 1400 / TwipsPerPixel;
    // In a very low window the button stops at the list's top edge, and the list keeps a height of
    // at least 1 pixel.
    Command1->move((width() - Command1->width()) / 2, std::max(buttonTop, ListView1->y()));
    ListView1->resize(std::max(width() - 2 * margin, 1),
                      std::max(Command1->y() - 400 / TwipsPerPixel - ListView1->y(), 1));
}

void ADMXResolveErrors::Command1_Click() { done(Accepted); }

void ADMXResolveErrors::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// Escape and the title bar's close button also end here, through QDialog::reject, so the rows are
// dropped however the window is closed.
void ADMXResolveErrors::done(int result) {
    ADMXResolveErrorRows.clear();
    QDialog::done(result);
}

void ShowADMXResolveErrorsWindow() {
    ADMXResolveErrors window(QApplication::activeWindow());
    ShowModal(&window);
}

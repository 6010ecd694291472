/*
 * Builds the dialog that the supportedOn inspectors share and opens one of them by number. The
 * constructor lays out the button and a list that has headers only, because BuildRows is pure
 * virtual here and cannot be called yet. A derived constructor calls Command1_Click for the first
 * fill, and each click on the button fetches the rows again.
 */
#include "diagnostics/SupportedOnWindow.h"

#include "diagnostics/InspectorView.h"
#include "diagnostics/debugSupportedOn.h"
#include "diagnostics/debugSupportedOn2.h"
#include "diagnostics/debugSupportedOn3.h"
#include "diagnostics/debugSupportedOn4.h"
#include "editor/ZMainScreen.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"

#include <QPushButton>
#include <QTreeView>

SupportedOnWindow::SupportedOnWindow(const QString& name, const QString& caption, InspectorRows emptyList,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    // Qt holds back the resize event of a window not yet shown, so Form_Resize does not run before
    // ListView1 exists.
    resize(TwipsRect(0, 0, 12765, 8520).size());
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Command1"), TwipsRect(360, 240, 2295, 615));
    Table = new InspectorTable(this);
    Table->SetRows(std::move(emptyList));
    ListView1 = MakeInspectorView(this, QStringLiteral("ListView1"), -1, Table);
    ListView1->setGeometry(TwipsRect(120, 960, 12375, 7335));
    for (int c = 0; c < Table->columnCount(); ++c) ListView1->setColumnWidth(c, TwipsRect(0, 0, 1440, 0).width());
    FitColumnsToHeaders(ListView1);
    Command1->setToolTip(QStringLiteral("Lists the loaded templates' entries again"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void SupportedOnWindow::Command1_Click() {
    Table->SetRows(BuildRows());
    // Columns a long definition added get the design width too.
    for (int c = 0; c < Table->columnCount(); ++c)
        if (ListView1->columnWidth(c) == 0) ListView1->setColumnWidth(c, TwipsRect(0, 0, 1440, 0).width());
    FitColumnsToHeaders(ListView1, true);
}

void SupportedOnWindow::Form_Resize() {
    // The outer size, frame included, less the list's margins; a window
    // smaller than those keeps the last size of that side.
    const QRect outer = frameGeometry();
    const int width = outer.width() - 2 * ListView1->x();
    // The outer height counts the title bar and the lower frame too, so the 700 twips held back
    // have to cover those as well as the gap under the list.
    const int height = outer.height() - ListView1->y() - 700 / TwipsPerPixel;
    if (width > 0) ListView1->resize(width, ListView1->height());
    if (height > 0) ListView1->resize(ListView1->width(), height);
}

void SupportedOnWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void ShowSupportedOnWindow(short window) {
    // The pointer owns the dialog although it also has a parent: leaving the function destroys it
    // and takes it off the parent's children.
    std::unique_ptr<QDialog> w;
    switch (window) {
        case 1: w = std::make_unique<debugSupportedOn>(TheZMainScreen); break;
        case 2: w = std::make_unique<debugSupportedOn2>(TheZMainScreen); break;
        case 3: w = std::make_unique<debugSupportedOn3>(TheZMainScreen); break;
        case 4: w = std::make_unique<debugSupportedOn4>(TheZMainScreen); break;
        default: return;
    }
    ShowModal(w.get());
}

/*
 * Adds an export button to the shared inspector window and fills the list from the product
 * references; the first fill runs in this constructor because BuildRows resolves to this class
 * only from here on.
 */
#include "diagnostics/debugSupportedOn2.h"

#include "diagnostics/SupportedOnRows.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/WindowsMngmt.h"

#include <QPushButton>

debugSupportedOn2::debugSupportedOn2(QWidget* parent)
    : SupportedOnWindow(QStringLiteral("debugSupportedOn2"), QStringLiteral("Product References"),
                        InspectorRowsWith(ProductReferenceHeaders()), parent) {
    Command2 =
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral("Export"), TwipsRect(3240, 240, 1815, 495));
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // The list shows the model as the window opens; Command1 shows it anew.
    Command1_Click();
}

InspectorRows debugSupportedOn2::BuildRows() const { return BuildProductReferenceRows(); }

void debugSupportedOn2::Command2_Click() {
    // Captured first: ShowPrintDialog is not told which list to print.
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Result Summary"), false);
}

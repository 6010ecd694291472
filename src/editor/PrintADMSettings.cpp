#include "editor/PrintADMSettings.h"

#include "editor/ADMSettingsReport.h"
#include "foundation/PrintMsgBox.h"

void PrintADMSettings(const TemplateTreeHost& host, short index) {
    BuildADMSettingsReport(host, index);
    // One line a policy, five columns: saved or exported, never printed.
    ShowPrintDialog(ADMSettingsReportKey, true);
}

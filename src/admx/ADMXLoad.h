#pragma once
// The one loader of ADMX templates: every marked row of the catalogue
// (LoadMark 1) has its ADML file and then its ADMX file read; then the
// parent categories, the split of policies of class Both, the supportedOn
// references and the category chains of the new records, the branches of
// the chosen files (TreeMark 1, source 2), the node images, and the report
// windows that have rows.
#include "platform/Wiring.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

// The report windows, shown modally; app/ installs them.
struct ADMXReportCalls {
    Hook<void()> ShowLoadErrors{QStringLiteral("ADMXReports.ShowLoadErrors"),
                                QStringLiteral("the ADMX load-error report")};
    Hook<void()> ShowResolveErrors{QStringLiteral("ADMXReports.ShowResolveErrors"),
                                   QStringLiteral("the ADMX resolution-error report")};
    // "Advanced ADMX functions": the files with QWORD or multi-string values.
    Hook<void()> ShowPlusError{QStringLiteral("ADMXReports.ShowPlusError"),
                               QStringLiteral("the QWORD and multi-string report")};
};
inline ADMXReportCalls ADMXReports;

// A caller that shows a load's messages together in one window of its own
// holds the reports while it lasts: the loads leave their rows in place and
// note here what they would have shown.
struct HeldADMXReportsState {
    int Holders = 0;
    bool LoadErrors = false, ResolveErrors = false, PlusError = false;
};
inline HeldADMXReportsState HeldADMXReports;

// Seconds the last load spent in each of its steps, for the benchmarks.
struct ADMXLoadStepTimes {
    double Adml = 0, Admx = 0, Resolve = 0, Reports = 0, Tree = 0, Images = 0;
};
inline ADMXLoadStepTimes LastADMXLoadTimes;

// keySuffix ends every node key of the branches; with the loading window
// the progress goes to its label, else to the window's caption.
void LoadMarkedADMXFiles(TemplateTreeHost& window, const QString& keySuffix, bool useLoadingWindow);

// The names of the loaded files with QWORD or multi-string values, in row order.
QStringList QwordMultiStringFiles();

bool ADMXLoadResetLinked();
inline const bool ADMXLoadResetAnchor = ADMXLoadResetLinked();

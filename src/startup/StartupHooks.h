#pragma once
// What start-up and the settings screen call in the subsystems built above
// them. app/ installs each entry when the subsystem that owns it is part of
// the program; start-up itself names none of their windows or models.
//
// The program installs every entry; a test that leaves one empty gets the
// skip written to the debug trace.
#include "platform/Wiring.h"

struct StartupHooks {
    // Template model: every array empty, counters zeroed.
    Hook<void()> ResetTemplateModel{QStringLiteral("StartupCalls.ResetTemplateModel"),
                                    QStringLiteral("the template model")};
    // Template model: the ADML culture folder names.
    Hook<void()> LoadCultureNames{QStringLiteral("StartupCalls.LoadCultureNames"),
                                  QStringLiteral("the template model")};
    // Record arrays of the loaders, each with element 0 only: the ADMX
    // catalogue's TemplateFiles, the superseded ADM names.
    Hook<void()> EmptyTemplateFiles{QStringLiteral("StartupCalls.EmptyTemplateFiles"),
                                    QStringLiteral("the ADMX catalogue")};
    Hook<void()> EmptySupersededADMList{QStringLiteral("StartupCalls.EmptySupersededADMList"),
                                        QStringLiteral("the template model")};
    // Workstation scanning: ScanGpoTable 0..2 by 0..9, all 0.
    Hook<void()> CreateScanGpoTable{QStringLiteral("StartupCalls.CreateScanGpoTable"),
                                    QStringLiteral("workstation scanning")};
    // Analysis edition only: the security-template vocabulary and the
    // Preferences property table.
    Hook<void()> LoadSecurityVocabulary{QStringLiteral("StartupCalls.LoadSecurityVocabulary"),
                                        QStringLiteral("the security-template reader")};
    Hook<void()> LoadPropertyFormat{QStringLiteral("StartupCalls.LoadPropertyFormat"),
                                    QStringLiteral("the Preferences reader")};
    // ADMX catalogue: the folder ADMXDirectory was scanned in this run.
    Hook<bool()> AdmxDirectoryCatalogueLoaded{QStringLiteral("StartupCalls.AdmxDirectoryCatalogueLoaded"),
                                              QStringLiteral("the ADMX catalogue")};
    // ADMX catalogue: forget every source's scan (the three catalogue-loaded
    // flags), so the next template load scans again; the settings viewer
    // calls it whenever the data sets' template sources change.
    Hook<void()> ClearCatalogueLoaded{QStringLiteral("StartupCalls.ClearCatalogueLoaded"),
                                      QStringLiteral("the ADMX catalogue")};

    // Log viewer: the launch screen, modal; it returns only when the user
    // chose one of the other editions there (setting QuintalMode for the
    // template editor) and ends the program otherwise.
    Hook<void()> ShowLogViewerLaunch{QStringLiteral("StartupCalls.ShowLogViewerLaunch"),
                                     QStringLiteral("the log viewer")};
    // Log viewer: its window, modal, with rule editing switched off.
    Hook<void()> ShowLogViewer{QStringLiteral("StartupCalls.ShowLogViewer"), QStringLiteral("the log viewer")};
    // Template editor edition: its main window without the View menu, modeless.
    Hook<void()> ShowTemplateEditor{QStringLiteral("StartupCalls.ShowTemplateEditor"),
                                    QStringLiteral("the template editor")};
    // Analysis edition: the settings viewer's main window, modeless.
    Hook<void()> ShowAnalysisEdition{QStringLiteral("StartupCalls.ShowAnalysisEdition"),
                                     QStringLiteral("the settings viewer")};
    // The task wizard, modeless.
    Hook<void()> ShowTaskWizard{QStringLiteral("StartupCalls.ShowTaskWizard"), QStringLiteral("the task wizard")};
    // The main settings viewer's Exit, Load Current and full reload, which
    // the main screens' shared commands call.
    Hook<void()> CloseMainViewer{QStringLiteral("StartupCalls.CloseMainViewer"), QStringLiteral("the settings viewer")};
    Hook<void()> ExtractCurrent{QStringLiteral("StartupCalls.ExtractCurrent"), QStringLiteral("the settings viewer")};
    Hook<void()> LoadFullCurrent{QStringLiteral("StartupCalls.LoadFullCurrent"), QStringLiteral("the settings viewer")};
};

inline StartupHooks StartupCalls;

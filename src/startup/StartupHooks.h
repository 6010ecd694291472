#pragma once
// What start-up and the settings screen call in the subsystems built above
// them. app/ installs each entry when the subsystem that owns it is part of
// the program; start-up itself names none of their windows or models.
//
// An empty model entry means the subsystem holds nothing to prepare and is
// skipped. An empty window entry means the edition cannot be shown: start-up
// says so and ends the program.
#include <functional>

struct StartupHooks {
    // Template model: every array empty, counters zeroed.
    std::function<void()> ResetTemplateModel;
    // Template model: the ADML culture folder names.
    std::function<void()> LoadCultureNames;
    // Record arrays of the loaders, each with element 0 only: the ADMX
    // catalogue's TemplateFiles, the superseded ADM names, the OU path list.
    std::function<void()> EmptyTemplateFiles;
    std::function<void()> EmptySupersededADMList;
    std::function<void()> EmptyOUPathList;
    // GPO model: GPOs (element 0 with its range table for extension indexes
    // 0..lastExtension by side 0..1), OU, Settings and Connection, element 0 only.
    std::function<void(int lastExtension)> CreateGpoModelArrays;
    // Workstation scanning: ScanGpoTable 0..2 by 0..9, all 0.
    std::function<void()> CreateScanGpoTable;
    // Analysis edition only: the security-template vocabulary and the
    // Preferences property table.
    std::function<void()> LoadSecurityVocabulary;
    std::function<void()> LoadPropertyFormat;
    // ADMX catalogue: the folder ADMXDirectory was scanned in this run.
    std::function<bool()> AdmxDirectoryCatalogueLoaded;
    // ADMX catalogue: forget every source's scan (the three catalogue-loaded
    // flags), so the next template load scans again; the settings viewer
    // calls it whenever the data sets' template sources change.
    std::function<void()> ClearCatalogueLoaded;

    // Log viewer: the launch screen, modal; it returns only when the user
    // chose one of the other editions there (setting QuintalMode for the
    // template editor) and ends the program otherwise.
    std::function<void()> ShowLogViewerLaunch;
    // Log viewer: its window, modal, with rule editing switched off.
    std::function<void()> ShowLogViewer;
    // Template editor edition: its main window without the View menu, modeless.
    std::function<void()> ShowTemplateEditor;
    // Analysis edition: the settings viewer's main window, modeless.
    std::function<void()> ShowAnalysisEdition;
    // The task wizard, modeless.
    std::function<void()> ShowTaskWizard;
};

inline StartupHooks StartupCalls;

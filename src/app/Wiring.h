#pragma once
// The program's wiring: every entry (platform/Wiring.h) that a subsystem of
// this build fills, installed here and nowhere else, one function per
// subsystem that provides them. main() runs InstallProgramWiring before the
// start-up form; the tests and tools that need the program's entries call
// the same functions, so they run what the program runs.
//
// The wiring test (tests/app) fails on any entry left empty.

// Account names of domain SIDs, looked up in the directory.
void InstallPlatformWiring();
// The GPO model's arrays and the OU path list at start-up, the load-status
// window that loads run in, and the archives' directory chooser and
// replication check.
void InstallAcquisitionWiring();
// The readers: start-up's security vocabulary and Preferences property
// table, the loads' security-row translation and their per-GPO settings
// pass. The tool that makes the sample data installs these too, so the
// sample is read as the program reads it.
void InstallReaderWiring();
// The process monitor that LaunchAndWait waits in.
void InstallScanningWiring();
// The replication check as screen 4, with the collect run's checklist steps.
void InstallReplicationWiring();
// The settings viewer as screen 0 and as the analysis edition's first window.
void InstallViewerWiring();
// The resultant-policy engine, its WMI dialog and the resultant screen.
void InstallResultantWiring();
void InstallWhatIfWiring();

// The GPO list as screen 1, and what the domain views call in the settings
// viewer (the subset window, the editor, the main window's commands).
void InstallDomainViewsWiring();

// The log viewer: start-up's launch screen and log viewer window, and the
// settings viewer's Run Solvane.
void InstallLogViewerWiring();

// The ADMX catalogue, loader and tree branches behind the policy-set load,
// set-up's and the viewer's catalogue flags and Save As; the report windows.
void InstallADMXWiring();
// The template save dialog's tattoo warning window.
void InstallTemplateSaveWiring();

// All of the above.
// The task wizard behind every Wizard entry and start-up's request.
void InstallWizardWiring();
// The template editor's main window: the Quintal edition, screen 6, the
// save dialog's ADML file list and the task wizard's template actions.
void InstallEditorWiring();
// New ADMX files and the ADM-to-ADMX conversion: the properties window of a
// new file and the editor's category clipboard that the conversion pastes with.
void InstallNewADMXWiring();
// The part editors of the Edit Policy window and the registry action editor
// of a check box part's rows.
void InstallPartEditorWiring();
void InstallProgramWiring();

#pragma once
// What start-up decides for the whole run: the launch text, the edition, the
// user settings with their policy locks, the one-time warning values, the
// work folder and the start-up tables the later subsystems read. The loaders
// and the windows of every edition read these, so they live below both;
// start-up fills them (startup/StartupSettings.h).
#include <QString>

#include <array>

// The start-up form's launch text: the command line in upper case, or the
// keyword chosen in the edition chooser. The log viewer takes a "FILE=" path
// from it and then clears it.
inline QString MyCommand;
// The command line as typed, beside MyCommand: the log viewer's FILE= path
// keeps its letter case. Cleared with MyCommand.
inline QString MyCommandTyped;

inline bool QuintalMode = false;         // the template editor edition runs
inline bool SolvaneAutoMode = false;     // the log viewer window was opened directly
inline bool LenientADMXParsing = false;  // the ADMX readers accept the known deviations

inline const std::array<QString, 6> ValueTypeNames = {QStringLiteral("String"), QStringLiteral("Numeric"),
                                                      QStringLiteral("Delete"), QStringLiteral("Undefined"),
                                                      QStringLiteral("QWORD"),  QStringLiteral("Multi String")};

// ---- User settings (AutoHelp itself lives with help, foundation/WindowsMngmt.h) ----
// A setting found under the policy branch wins and is locked, whatever it holds.
inline QString DefaultLanguage;
inline bool DefaultLanguageLocked = false;
inline QString ADMXDirectory;
inline bool ADMXDirectoryLocked = false;
inline bool AutoHelpLocked = false;
inline bool PromptADMChanges = false;
inline bool PromptADMChangesLocked = false;
inline bool ExplainAsComments = false;
inline bool ExplainAsCommentsLocked = false;
inline bool IgnoreADMX = false;
inline bool IgnoreADMXLocked = false;
inline bool ShowAllADMX = false;
inline bool ShowAllADMXLocked = false;
inline bool QwordMultiLineSupport = false;  // no lock flag

// Value names under the program key.
inline const QString DefaultLanguageValue = QStringLiteral("Default ADML Directory");
inline const QString ADMXDirectoryValue = QStringLiteral("ADMX Directory");
inline const QString AutoHelpValue = QStringLiteral("Auto Help");
inline const QString PromptADMChangesValue = QStringLiteral("Prompt ADM Changes");
inline const QString ExplainAsCommentsValue = QStringLiteral("Explain As Comments");
inline const QString IgnoreADMXValue = QStringLiteral("Ignore ADMX");
inline const QString ShowAllADMXValue = QStringLiteral("Show All ADMX");
inline const QString QwordMultiLineValue = QStringLiteral("Qword MultiLine Support");
// The one-time warnings: shown while the value is empty or missing.
inline const QString WarnADMXValue = QStringLiteral("Warn ADMX");
inline const QString ADMXIntroValue = QStringLiteral("ADMX intro");
inline const QString WarnADMXPlusValue = QStringLiteral("Warn ADMX Plus");
inline const QString WizardValue = QStringLiteral("Wizard");

// Analysis edition: <temp>\Varnek\ (or <program folder>\Varnek\).
inline QString WorkFolder;
// The settings viewer's share of its window given to the tree pane.
inline double ViewerSplitRatio = 0;
// Initial states of the policy search window per search source 1..3 (row 0
// unused): its option buttons MachAndUser, MachOnly, userOnly and its check
// boxes CatNames, PolNames, RegKeys, ValueName, Value, Explanations.
inline std::array<std::array<short, 3>, 4> PolSearchScope{};
inline std::array<std::array<short, 6>, 4> PolSearchFields{};
// The developer option: "Developer" = "Yes" under the program key shows the
// developer commands of the template editor, the ADML editor and the
// diagnostics.
inline bool DeveloperOption = false;
inline const QString DeveloperValue = QStringLiteral("Developer");
// The wizard prompt asked start-up to open the task wizard.
inline bool ShowWizardAtStart = false;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool StartupStateResetLinked();
inline const bool StartupStateResetAnchor = StartupStateResetLinked();

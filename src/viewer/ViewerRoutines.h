#pragma once
// Small routines of the analysis edition that the settings viewer shares with
// the other screens: domain prefixes for GPO and OU names, a text fitted to a
// label, the Group Policy editor started on a GPO, a settings viewer window
// for one GPO, a list re-sorted after its cells changed, and the template
// editor closed when the program ends. They keep no state of their own; they
// read the GPO model and the hand-over globals (domainviews/SubsetHandOver.h).
#include "acquisition/DomainInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "platform/Wiring.h"
#include "templatemodel/TemplateModel.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

class QLabel;
class QTreeWidget;
class QWidget;

// The template editor has been loaded in this run (set by its load, never cleared).
inline bool TemplateEditorLoaded = false;
// Exit has confirmed the end of the program: the close query asks no more.
inline bool ShutdownConfirmed = false;

// ---- Hand-over to the template editor as the "View Via ADM" window ----
// EditorGPOIndex, the GPO whose templates it loads, ViewViaADMMode and
// ViewViaADMSettingIndex are the template model's (templatemodel/TemplateModel.h).
inline QPointer<QWidget> ViewViaADMScreen;  // the second template editor window

// Windows of later screens that the viewer opens; app/ installs each, and
// the commands call them straight (an empty one is traced and does nothing).
struct ViewerWindowCalls {
    // A new template editor window into ViewViaADMScreen, shown modally;
    // returns when it has closed.
    Hook<void()> ShowViewViaADMScreen{QStringLiteral("ViewerWindows.ShowViewViaADMScreen"),
                                      QStringLiteral("the template editor")};
    // The log viewer with its rule-editing menus hidden or not, modal.
    Hook<void(bool noEdit)> ShowLogViewer{QStringLiteral("ViewerWindows.ShowLogViewer"),
                                          QStringLiteral("the log viewer")};
    // The data-set integrity window of the Developer menu, modal.
    Hook<void()> ShowIntegrityCheck{QStringLiteral("ViewerWindows.ShowIntegrityCheck"),
                                    QStringLiteral("the integrity check")};
};
inline ViewerWindowCalls ViewerWindows;

// DomainPrefix and DomainPrefixByIndex: acquisition/DomainInfo.h.
// The text, or a shortened form beginning with ".. " that fits the label.
QString FitLabelText(const QString& Text, const QLabel* Label);
// Makes a sorted list sort its rows again by its key and order (after cells changed).
void ResortListView(QTreeWidget* List);
// Opens the GPO CurrentGPOIndex in the Group Policy editor (MMC with gpme.msc,
// else gpedit.msc), after checking the domain, the selection and the server.
void EditSelectedGPO();
// A settings viewer window for the GPO CurrentGPOIndex alone, modal.
void ShowSelectedGPO();
// A new GPO subset window (screen type 2) for the hand-over as it stands,
// modal; every opener of one shows it through here.
void ShowGPOSubsetWindow();
// A machine-summary settings viewer (screen type 3) whose precedence comes
// from the rows of the resultant GPO list window's calculated list (their
// tags index RPSGPOsShown), modal, with the given caption.
void ShowMachineSummaryWindow(const QTreeWidget* calculated, short checkType, const QString& caption);
// A subset window for GPO g of data set dataSet, modal.
void ShowGPOOfDataSet(qint32 g, short dataSet);
// The analysis edition's start: the main settings viewer, loaded, modeless.
void ShowAnalysisEdition();
// The main settings viewer (screen 0), created on first use when create is
// true; its Exit, Load Current and full reload, whether it shows the sample
// data, and the description of data set k (the model's while it is not open).
QWidget* MainViewerWindow(bool create);
void CloseMainViewer();
void ExtractCurrentInMainViewer();
void LoadFullCurrentInMainViewer();
bool MainViewerShowsSampleData();
QString MainViewerDescription(short k);
// The resultant-policy screen (3): the second settings viewer, in its
// resultant mode (ScreenType 1) before it is shown.
QWidget* ResultantViewerWindow(bool create);
void PrepareResultantViewer();
void UnloadResultantViewer();
// Closes the template editor when it was loaded; false when it refused.
bool UnloadTemplateEditor();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ViewerRoutinesResetLinked();
inline const bool ViewerRoutinesResetAnchor = ViewerRoutinesResetLinked();

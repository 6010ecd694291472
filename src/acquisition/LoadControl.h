#pragma once
// What a load shares with the load-status window it runs in: the work the
// window's timer starts, the restore request, the flags the window reads when
// the load is over, and the window's services the load steps call. Set by the
// window while it is open; an empty entry is skipped.
#include <QString>

#include <array>
#include <functional>

// The complete load of LoadSet from SourceFolder; installed by the load
// orchestration, run once by the load-status window's timer.
inline std::function<void()> RunLoadDataSet;

// The user asked, during this load, for the last snapshot instead.
inline bool RestorePrevious = false;

// Read by the load-status window when the load is over.
inline bool CollectMode = false;          // the settings viewer's collect-data run is active
inline bool TaskWizardRunning = false;    // the task wizard is running a task
inline bool ExtendedCharsFound = false;   // a policy file held characters the lists cannot show
inline bool ExtendedCharsWarned = false;  // the warning about them was shown in this run

// The Stored Errors key has been read since the load-status window opened.
inline bool KnownErrorsRead = false;

struct LoadWindowCalls {
    // Shows the Restore button with this caption ("Restore data from " and the date).
    std::function<void(const QString& caption)> OfferRestore;
    // Hides the Restore button.
    std::function<void()> HideRestore;
    // Shows the domain and policy of the last added error row in red.
    std::function<void()> MarkLastErrorRed;
    // Repaints the window that asked for the data.
    std::function<void()> RepaintViewer;
    // Gives the mouse pointer back its normal arrow while the load goes on.
    std::function<void()> NormalPointer;
};
inline LoadWindowCalls LoadWindow;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LoadControlResetLinked();
inline const bool LoadControlResetAnchor = LoadControlResetLinked();

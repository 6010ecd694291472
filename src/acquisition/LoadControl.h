#pragma once
// What a load shares with the load-status window it runs in: the restore
// request, the flags the window reads when the load is over, and the
// window's services the load steps call. The window registers itself in
// LoadWindow while it is open; without one a load still runs (tests, tools):
// its labels go nowhere and its error rows into the debug trace.
#include "platform/Wiring.h"
#include "runstate/TaskWizardState.h"

#include <QString>

#include <utility>

// The user asked, during this load, for the last snapshot instead.
inline bool RestorePrevious = false;

// Read by the load-status window when the load is over.
inline bool CollectMode = false;          // the settings viewer's collect-data run is active
inline bool ExtendedCharsFound = false;   // a policy file held characters the lists cannot show
inline bool ExtendedCharsWarned = false;  // the warning about them was shown in this run

// The Stored Errors key has been read since the load-status window opened.
inline bool KnownErrorsRead = false;

// A live load from the directory is running (set and cleared by the load).
// Only then does a lost domain controller end the load's directory part.
inline bool LiveLoadRunning = false;
// The running (or last) live load lost its domain controller: its directory
// part ended there, the load is incomplete and is not kept as the snapshot.
inline bool DirectoryLost = false;
// Whether a failed directory call's code means the controller stopped
// answering, during a live load. The first one of a load shows the one
// message, naming the domain and controller being read (CurrentDomain), and
// sets DirectoryLost; the callers then end their directory reads quietly.
bool NoteDirectoryFailure(int code);
// Whether a code is a lost or refused connection rather than an answer.
bool IsLostConnection(int code);

// The load-status window as the load steps see it. These defaults are what
// a load does without a window.
class LoadStatusWindow {
public:
    virtual ~LoadStatusWindow() = default;
    // The window's label, shown and repainted.
    virtual void ShowStatus(const QString& text) {}
    // One row of the window's error list.
    virtual void AddLoadError(const QString& comment, const QString& policy, const QString& domain);
    // Shows the domain and policy of the last added error row in red.
    virtual void MarkLastErrorRed() {}
    // Shows the Restore button with this caption ("Restore data from " and the date).
    virtual void OfferRestore(const QString& caption) {}
    // Hides the Restore button.
    virtual void HideRestore() {}
    // Repaints the window that asked for the data.
    virtual void RepaintViewer() {}
    // Gives the mouse pointer back its normal arrow while the load goes on.
    virtual void NormalPointer() {}
    // A directory call of the load waits for its server (DirectoryWaitWatcher
    // of platform/Directory): waitedMs so far, up to limitMs, -1 when the
    // wait is over. False gives the call up, as a controller that stopped.
    virtual bool WaitingForServer(const QString& server, int waitedMs, int limitMs) { return true; }
};
// LoadWindow() is the open window, or the defaults above.
inline ServiceSlot<LoadStatusWindow> LoadWindow{QStringLiteral("LoadWindow")};

// The message boxes of one file's bad lines. The first is shown as its
// reader words it; every further one becomes a row of the load's error list
// instead, and Finish shows one box with their count. A damaged file raises
// two boxes however many bad lines it holds, so a load never stalls on
// hundreds of modal boxes.
class LineMessages {
public:
    explicit LineMessages(QString file) : file_(std::move(file)) {}
    // policy and domain fill those columns of an error-list row.
    void Report(const QString& message, const QString& policy, const QString& domain);
    // The count box, when any message went to the error list; once.
    void Finish();
    qint64 Listed() const { return listed_; }

private:
    QString file_;
    bool boxShown_ = false;
    qint64 listed_ = 0;
    bool finished_ = false;
};

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LoadControlResetLinked();
inline const bool LoadControlResetAnchor = LoadControlResetLinked();

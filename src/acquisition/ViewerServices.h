#pragma once
// What the loads and archives call in the settings viewer, which is built
// above this library: its main window registers itself in Viewer while it
// exists. Without it (tests, tools) these defaults apply: a load or an
// archive runs and nothing is shown.
#include "platform/Wiring.h"

#include <QString>

class ViewerServices {
public:
    virtual ~ViewerServices() = default;

    // ---- Loads ----
    // Its File menu, disabled while a load runs.
    virtual void EnableFileMenu(bool enabled) {}
    // Its Form_Resize after a load.
    virtual void FormResize() {}
    // Its own per-GPO and per-row arrays moved like the model before data set k is loaded.
    virtual void MoveFormArrayEntries(short k) {}
    // The caption of its label for data set k.
    virtual void SetDescriptionText(short k, const QString& caption) {}

    // ---- Archives ----
    // Its progress line: the text, fitted to the label when asked.
    virtual void SetProgress(const QString& text, bool fit) {}
    // The hourglass (true) or the normal pointer.
    virtual void SetBusyPointer(bool busy) {}
    // The path of the node last selected in its tree.
    virtual QString SelectedNodePath() { return {}; }
    // After a load of data set k: its tables reset, then shown.
    virtual void ResetSelectedGPOS(short k) {}
    virtual void ShowData() {}
    // Collect mode: the collect folder chosen in the Collect Data window,
    // and the run's next step once the archive is written.
    virtual QString CollectFolder() { return {}; }
    virtual void ContinueCollect() {}
};
// Viewer() is the settings viewer's main window, or the defaults above.
inline ServiceSlot<ViewerServices> Viewer{QStringLiteral("Viewer")};

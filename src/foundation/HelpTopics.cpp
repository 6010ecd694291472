/*
 * Takes a help topic number through an activation filter, a zero check and a one-time folder
 * lookup, then hands it to HtmlHelp and turns a failed result into a message box.
 */
#include "foundation/HelpTopics.h"

#include "platform/Help.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A global added to this module must join this list for the reset to cover it.
const bool kRegisteredHelpTopics = KeepStartValues(AutoHelp, HelpOwnerForm, HelpFilePath);
}  // namespace

bool HelpTopicsResetLinked() { return kRegisteredHelpTopics; }

void ShowHelp(int topic, bool fromActivation) {
    // Activation only moves a help window that is already open.
    if (fromActivation && (!AutoHelp || !HelpWindowVisible() || topic == 0)) return;
    // Only a Help button gets here with topic 0; activation has already returned silently.
    if (topic == 0) {
        MsgBox(QStringLiteral("No Help is available for this screen"), vbOKOnly);
        return;
    }
    if (HelpFilePath.isEmpty()) {
        // Tested once per run: the path stays set.
        HelpFilePath = JoinWinPath(ProgramFolder(), QStringLiteral("help"));
        if (!QFileInfo(ToLinuxPath(HelpFilePath)).isDir()) {
            MsgBox(QStringLiteral("Unable to locate help file '") + HelpFilePath + QStringLiteral("'."), vbOKOnly);
            return;
        }
    }
    // The owner is a QPointer, so a destroyed window is passed as null, not dangling.
    switch (HtmlHelp(HelpOwnerForm.data(), HelpFilePath, HH_HELP_CONTEXT, topic)) {
        case HelpCallResult::Shown: break;
        case HelpCallResult::NoWindow:
            MsgBox(QStringLiteral("Unable to locate the requested Help entry. "), vbOKOnly);
            break;
        case HelpCallResult::LoadFailed: MsgBox(QStringLiteral("Unable to load help file"), vbOKOnly); break;
    }
}

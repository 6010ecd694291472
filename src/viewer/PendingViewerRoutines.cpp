/*
 * Closes the template editor through its entry in the main screens table and reads a refusal from
 * CancelFlag, cleared just before the call; a reset hook sets both shared flags back to false.
 */
#include "viewer/PendingViewerRoutines.h"

#include "foundation/OKGeneral.h"
#include "platform/PlatformState.h"
#include "startup/Navigation.h"

namespace {
// placeholder until viewer3 lands
const bool kRegistered = (AddPlatformResetHook([] {
                              ShutdownConfirmed = false;
                              TemplateEditorLoaded = false;
                          }),
                          true);
}  // namespace

// placeholder until viewer3 lands
bool UnloadTemplateEditor() {
    if (!TemplateEditorLoaded) return true;
    CancelFlag = 0;
    if (ZMainScreenLoaded && MainScreens[6].Unload) MainScreens[6].Unload();
    return CancelFlag == 0;
}

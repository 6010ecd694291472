#include "acquisition/LoadControl.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegistered = KeepStartValues(RestorePrevious, CollectMode, TaskWizardRunning, ExtendedCharsFound,
                                         ExtendedCharsWarned, KnownErrorsRead);
}  // namespace

bool LoadControlResetLinked() { return kRegistered; }

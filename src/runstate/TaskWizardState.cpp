#include "runstate/TaskWizardState.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegistered = KeepStartValues(TaskWizardRunning);
}  // namespace

bool TaskWizardStateResetLinked() { return kRegistered; }

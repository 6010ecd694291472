/*
 * Registers the wizard flag during static initialisation; the header's call links it in.
 */
#include "runstate/TaskWizardState.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegisteredTaskWizardState = KeepStartValues(TaskWizardRunning);
}  // namespace

bool TaskWizardStateResetLinked() { return kRegisteredTaskWizardState; }

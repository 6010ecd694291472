/*
 * Hands the header's variables to KeepStartValues while static objects are initialised, before
 * main. The function at the end exists to be called from the header, which forces the linker to
 * include this registration.
 */
#include "runstate/StartupState.h"

#include "platform/PlatformState.h"

namespace {
const bool kRegisteredStartupState = KeepStartValues(
    MyCommand, MyCommandTyped, QuintalMode, SolvaneAutoMode, LenientADMXParsing, DefaultLanguage, DefaultLanguageLocked,
    ADMXDirectory, ADMXDirectoryLocked, AutoHelpLocked, PromptADMChanges, PromptADMChangesLocked, ExplainAsComments,
    ExplainAsCommentsLocked, IgnoreADMX, IgnoreADMXLocked, ShowAllADMX, ShowAllADMXLocked, QwordMultiLineSupport,
    WorkFolder, ViewerSplitRatio, PolSearchScope, PolSearchFields, ShowWizardAtStart, DeveloperOption);
}  // namespace

bool StartupStateResetLinked() { return kRegisteredStartupState; }

#include "runstate/StartupState.h"

#include "platform/PlatformState.h"

const bool StartupStateReset = (AddPlatformResetHook([] {
                                    MyCommand.clear();
                                    QuintalMode = false;
                                    SolvaneAutoMode = false;
                                    LenientADMXParsing = false;
                                    DefaultLanguage.clear();
                                    ADMXDirectory.clear();
                                    DefaultLanguageLocked = ADMXDirectoryLocked = AutoHelpLocked = false;
                                    PromptADMChanges = PromptADMChangesLocked = false;
                                    ExplainAsComments = ExplainAsCommentsLocked = false;
                                    IgnoreADMX = IgnoreADMXLocked = false;
                                    ShowAllADMX = ShowAllADMXLocked = false;
                                    QwordMultiLineSupport = false;
                                    WorkFolder.clear();
                                    ViewerSplitRatio = 0;
                                    PolSearchScope = {};
                                    PolSearchFields = {};
                                    ShowWizardAtStart = false;
                                }),
                                true);

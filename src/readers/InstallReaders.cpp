#include "readers/InstallReaders.h"

#include "acquisition/ReaderHooks.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityTemplate.h"
#include "readers/SecurityVocabulary.h"
#include "startup/StartupHooks.h"

void InstallReaders() {
    StartupCalls.LoadPropertyFormat = LoadPropertyFormat;
    StartupCalls.LoadSecurityVocabulary = LoadSecurityVocabulary;
    ReaderCalls.TranslateSecuritySetting = TranslateSecuritySetting;
    // The per-GPO settings pass reads a GPO's SYSVOL folder through the readers.
    ReaderCalls.FetchFiles = FetchFiles;
}

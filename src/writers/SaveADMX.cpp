#include "writers/SaveADMX.h"

#include "admx/ADMLLanguages.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

namespace {
const bool kRegistered = KeepStartValues(SaveFileIndex, TattooFlag);
}  // namespace

void ResetWrittenFlags() {
    for (CategoryEntry& c : Categories) c.Written = false;
    for (PolicyEntry& p : PolicyArray) p.AdmxWritten = p.AdmlWritten = false;
    for (StringEntry& s : StringTable) s.Written = false;
    for (SupportedOnDefinition& d : SupportedArray) d.Written = false;
}

bool SaveADMX(TemplateTreeHost&) {
    (void)kRegistered;
    MsgBox(QStringLiteral("Saving ADMX files is not built yet."), vbOKOnly);
    return false;
}

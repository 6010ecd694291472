// The template editor window's commands that make new ADMX files: Add New
// ADMX File, and Convert ADM to ADMX, which copies a loaded .adm file into one.
#include "admx/ADMXCatalogue.h"
#include "admx/NewADMXFile.h"
#include "editor/ZMainScreen.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "writers/ZConvertADMForm.h"

void ZMainScreen::AddNewADMX_Click() {
    // The catalogue's rows come first, so only the new file's record can be
    // the one the count grows by.
    LoadADMXCatalogue(TreeHost.get(), 2);
    const size_t before = TemplateFiles.size();
    NewADMXFile(QString(), *TreeHost);
    if (TemplateFiles.size() <= before || TemplateFiles.back().Name.isEmpty()) return;
    TemplateFiles.back().NewFile = true;
    // The properties window, which selects the file, is not shown for the wizard.
    if (WizardActive) SelectedADMXIndex = qint32(TemplateFiles.size()) - 1;
}

void ZMainScreen::ConvertADMToADMX_Click() {
    ZConvertADMForm window(*TreeHost, this);
    ShowModal(&window);
}

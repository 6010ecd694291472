// The template editor window's save prompt, its close in each launch mode,
// Save and End, and the small commands of its Help, Setup, View and Wizard
// menus and of the navigation bar.
#include "editor/PrintADMSettings.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/EndProgram.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "startup/AboutFrm.h"
#include "startup/SetUp.h"
#include "startup/StartupHooks.h"
#include "templatemodel/TemplateModel.h"
#include "viewer/VarnekFrm.h"
#include "writers/ZSaveADMFiles.h"

#include <QAction>
#include <QPushButton>
#include <QStatusBar>

bool ZMainScreen::CommitChanges() {
    if (ViewViaADMMode) return true;
    // A file needs saving when changed and shown: every .adm file, an ADMX
    // file only with its branches in the tree (a file loaded as another's
    // reference never asks).
    for (;;) {
        bool needed = false;
        for (size_t i = 1; i < TemplateFiles.size() && !needed; ++i) {
            const TemplateFileEntry& f = TemplateFiles[i];
            needed = f.Changed && (!f.IsADMX || f.ExplicitMark == 2);
        }
        if (!needed) return true;
        const int answer =
            MsgBox(QStringLiteral("Save Changes to ADM(X) Template(s)?"), vbYesNoCancel + vbQuestion, ProgramTitle);
        if (answer == vbYes) {
            CancelFlag = 0;
            // Leaving the dialog without its save (Cancel, Esc or the close
            // box) refuses; a write that failed (its box answered, the
            // dialog then closed by its save) leaves the file marked and
            // brings the question back.
            bool cancelled = false;
            ZSaveADMFiles dialog(*TreeHost, this);
            connect(&dialog, &QDialog::rejected, &dialog, [&cancelled] { cancelled = true; });
            ShowModal(&dialog);
            ShowWhereSaved(dialog.SavedToChosenPaths);
            if (cancelled) {
                CancelFlag = VbTrue;
                return false;
            }
            CancelFlag = 0;
            continue;
        }
        if (answer == vbNo) {
            for (size_t i = 1; i < TemplateFiles.size(); ++i) {
                TemplateFileEntry& f = TemplateFiles[i];
                if (f.IsADMX) {
                    if (f.NewFile) f.Name.clear();
                    if (f.LoadMark != 0) UnloadTemplateFile(qint32(i));
                }
            }
            for (size_t i = 1; i < TemplateFiles.size(); ++i) TemplateFiles[i].Changed = false;
            return true;
        }
        return false;
    }
}

bool ZMainScreen::Form_Unload() {
    if (unloaded_) return true;
    if (!CommitChanges()) {
        CancelFlag = VbTrue;
        return false;
    }
    SaveFormPosition(this, QString());
    if (QuintalMode && !ViewViaADMMode) EndProgram(0);
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        TemplateFileEntry& f = TemplateFiles[i];
        if (!f.IsADMX) continue;
        if (f.NewFile) f.Name.clear();
        f.ExplicitMark = 0;
    }
    // The view's own .adm records (the set's templates, an Orphan.adm) leave
    // the model's changes: the main editor never offers them for saving.
    if (ViewViaADMMode)
        for (size_t i = std::max<size_t>(ViewViaADMFirstFile, 1); ViewViaADMFirstFile && i < TemplateFiles.size(); ++i)
            if (!TemplateFiles[i].IsADMX) {
                TemplateFiles[i].Changed = false;
                UnloadTemplateFile(qint32(i));
            }
    unloaded_ = true;
    if (!ViewViaADMMode) ZMainScreenLoaded = false;
    if (TheZMainScreen == this) TheZMainScreen = nullptr;
    return true;
}

void ZMainScreen::Save_Click() {
    ADMLFileList.clear();
    CancelFlag = 0;
    {
        ZSaveADMFiles dialog(*TreeHost, this);
        ShowModal(&dialog);
        ShowWhereSaved(dialog.SavedToChosenPaths);
    }
    if (ADMLFileList.isEmpty()) return;
    if (MsgBox(QStringLiteral("The following ADML files have changed structure:") + ADMLFileList + Cr + Cr +
                   QStringLiteral("Do you wish to rebuild them now for other languages?"),
               vbYesNo, ProgramTitle) == vbYes)
        ManAdml_Click();
}

void ZMainScreen::ShowWhereSaved(const QStringList& places) {
    // In the window's status line until the next save says more: a path the
    // user chose may not be where the other files stand.
    if (places.isEmpty()) return;
    statusBar()->showMessage(QStringLiteral("Saved ") + places.join(QStringLiteral(", ")));
}

void ZMainScreen::Endit_Click() {
    DebugLog(QStringLiteral("*** Terminating cleanly"));
    if (QuintalMode) {
        CancelFlag = 0;
        // The unload ends the program when it is allowed to.
        if (!Form_Unload()) return;
        if (!CancelFlag) EndProgram(0);
        return;
    }
    if (MainVarnekFrm) MainVarnekFrm->CloseIt_Click();
}

void ZMainScreen::About_Click() {
    AboutFrm about(this);
    ShowModal(&about);
}

void ZMainScreen::Helper_Click() { ShowHelp(HelpContext, false); }

void ZMainScreen::setupBut_Click() {
    DebugLog(QStringLiteral("Entering Setup"));
    {
        SetUp settings(this);
        ShowModal(&settings);
    }
    DisplayADMXOptions();
}

void ZMainScreen::HotPadCmd_Click(short index) { ShowScreen(index); }
void ZMainScreen::ViewSub_Click(short index) { ShowScreen(index); }

void ZMainScreen::PolWiz_Click() {
    DebugLog(QStringLiteral("Running Wizard"));
    StartupCalls.ShowTaskWizard();
}

void ZMainScreen::PrintIt_Click(short index) { PrintADMSettings(*TreeHost, index); }

void ZMainScreen::PrintGPO_Click() { PrintIt_Click(1); }

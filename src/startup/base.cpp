/*
 * Runs the whole start-up in one fixed sequence, from empty record arrays to the first window of
 * the chosen edition. Form_Load drives it: it starts the trace, lets ChooseEdition settle the
 * edition, reads the settings, shows the warnings that depend on them and then calls
 * OpenEditionWindow. The steps share run-wide variables such as MyCommand, QuintalMode and
 * IgnoreADMX, so moving one step can make a later one read an unset value. Other subsystems are
 * reached through StartupCalls, whose entries must be installed beforehand.
 */
#include "startup/base.h"

#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditGood.h"
#include "foundation/WindowsMngmt.h"
#include "foundation/sid.h"
#include "platform/EndProgram.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "startup/ChooseProgram.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"
#include "startup/StartupSettings.h"
#include "startup/StartupTrace.h"
#include "startup/TaskTopics.h"

#include <QPointer>

namespace {
// Becomes null by itself when the form is deleted, so BaseForm then creates a new one and does not
// return a dangling reference.
QPointer<base> gBase;

// The form has no parent to delete it, so the reset does; deleting a null pointer does nothing.
const bool kRegisteredBase = (AddPlatformResetHook([] { delete gBase.data(); }), true);

const QString kCurrentVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");

QString MachineVersionValue(const QString& valueName) {
    return GetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, valueName, MayExist, IgnoreAccessDenied, false);
}
// A one-time warning: its three lines, the value that "Don't tell me again"
// sets, and whether its Help button shows.
void ShowOneTimeWarning(const QString& line1, const QString& line2, const QString& line3, const QString& regKey,
                        bool helpShown) {
    ShowWarning warning;
    warning.Warning1->setText(line1);
    warning.Warning2->setText(line2);
    warning.Warning3->setText(line3);
    // Set before the dialog runs, because its OK handler writes under this name.
    warning.RegKey = regKey;
    warning.Helper->setVisible(helpShown);
    ShowModal(&warning);
}
}  // namespace

base& BaseForm() {
    if (!gBase) gBase = new base;
    return *gBase;
}

base::base(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("base")); }

// The leading :: picks the free function; without it the method would call itself without end.
void base::AddExtensionNames() { ::AddExtensionNames(); }

void base::Form_Load(const QString& commandLine) {
    LenientADMXParsing = true;

    // The record arrays, element 0 only.
    DomainInfo.assign(1, DomainEntry{});
    RemoteRegHandles.assign(1, RemoteRegHandle{});
    StartupCalls.EmptyTemplateFiles();
    StartupCalls.EmptySupersededADMList();
    OUPathList.assign(1, QString());
    StartupCalls.ResetTemplateModel();
    StartupCalls.LoadCultureNames();

    // Built before the trace starts, so the table's own trace lines are not written.
    AddExtensionNames();
    StartDebugTrace(commandLine);

    // Upper-cased because ChooseEdition looks for keywords in capitals; the typed form is kept
    // beside it.
    MyCommand = commandLine.toUpper();
    MyCommandTyped = commandLine;
    // Comes before the settings, so a log viewer run that ends the program here shows none of the
    // warnings below.
    ChooseEdition();

    // Set first, since ReadStartupSettings opens a help topic when Auto Help is on.
    HelpOwnerForm = this;
    ReadStartupSettings();
    ShowStartupWarnings();

    // Passes the highest index of the extension table, not its size, so AddExtensionNames must
    // have filled the table by now.
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    SidNameCache.resize(1);
    StartupCalls.CreateScanGpoTable();

    SetSearchDefaults();
    ReadDomainList();

    // Must come before ShowQwordWarning, which compares this setting with the Windows version.
    ReadQwordSetting();
    ShowQwordWarning();

    OpenEditionWindow();

    if (ShowWizardAtStart) {
        // Cleared before the wizard is shown, so one request opens it once.
        ShowWizardAtStart = false;
        StartupCalls.ShowTaskWizard();
    }
    hide();
}

void base::ChooseEdition() {
    // A plain substring search: a keyword counts wherever it stands in the command line.
    auto has = [](const char* keyword) { return MyCommand.contains(QLatin1String(keyword)); };
    if (!has("USERENV") && !has("SOLVANE") && !has("QUINTAL") && !has("VARNEK")) {
        ChooseProgram chooser;
        ShowModal(&chooser);
    }
    // MyCommand is searched again after the chooser. The order decides when several keywords are
    // present: USERENV comes first, and "SOLVANE AUTO" is asked before "SOLVANE", which it
    // contains.
    if (has("USERENV")) {
        StartupCalls.ShowLogViewerLaunch();
    } else if (has("SOLVANE AUTO")) {
        SolvaneAutoMode = true;
        StartupCalls.ShowLogViewer();
        // Reached when the modal viewer has closed; the automatic run does not go on to the
        // settings or another window.
        EndProgram(0);
    } else if (has("SOLVANE")) {
        StartupCalls.ShowLogViewerLaunch();
    } else if (has("QUINTAL")) {
        QuintalMode = true;
    }
}

void base::ShowStartupWarnings() {
    // Any stored text silences the warning, not just the "No" that the dialog writes.
    if (ReadWarningValue(WarnADMXValue).isEmpty()) {
        const QString product = MachineVersionValue(QStringLiteral("ProductName"));
        if (product.toUpper() == QLatin1String("MICROSOFT WINDOWS XP") && !IgnoreADMX)
            ShowOneTimeWarning(QStringLiteral("This workstation does not support viewing ADMX files within GPMC."),
                               QStringLiteral("However Varnek is configured to view ADMX files."),
                               QStringLiteral("You can modify this behaviour in Setup"), WarnADMXValue, false);
    }
    // Independent of the warning above, so one start can show both.
    if (ReadWarningValue(ADMXIntroValue).isEmpty() && !IgnoreADMX)
        ShowOneTimeWarning(QStringLiteral("Use of ADMX files is quite complicated. "),
                           QStringLiteral("We recommend reviewing the special Help Topic to assist you"),
                           QStringLiteral(" "), ADMXIntroValue, true);
}

void base::ShowQwordWarning() {
    if (!ReadWarningValue(WarnADMXPlusValue).isEmpty()) return;
    const double version = LeadingNumber(MachineVersionValue(QStringLiteral("Currentversion")));
    // Speaks up when setting and machine disagree: support off from version 7.0 on, or support on
    // below it. The two agreeing cases show nothing.
    if (version >= 7.0 && !QwordMultiLineSupport)
        ShowOneTimeWarning(QStringLiteral("This workstation supports QWORD's and Multi Line entries in GPMC."),
                           QStringLiteral("However Varnek is configured to not support QWORD's and Multi Line ."),
                           QStringLiteral("You can modify this behaviour in Setup"), WarnADMXPlusValue, false);
    else if (version < 7.0 && QwordMultiLineSupport)
        ShowOneTimeWarning(QStringLiteral("This workstation does not support QWORD's and Multi Line entries in GPMC."),
                           QStringLiteral("However Varnek is configured to support QWORD's and Multi Line."),
                           QStringLiteral("You can modify this behaviour in Setup"), WarnADMXPlusValue, false);
}

void base::OpenEditionWindow() {
    if (QuintalMode) {
        StartupCalls.ShowTemplateEditor();
        // The template editor gets no work folder, security vocabulary or task topics; those are
        // set up for the analysis edition below.
        return;
    }
    StartupCalls.LoadSecurityVocabulary();
    ViewerSplitRatio = 0.3;
    // WorkFolder and the task topics are in place before the viewer window opens at the end.
    SetWorkFolder();
    StartupCalls.LoadPropertyFormat();
    BuildTaskTopics();
    DebugLog(QStringLiteral("Showing Varnek Form "));
    StartupCalls.ShowAnalysisEdition();
}

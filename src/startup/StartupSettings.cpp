/*
 * Copies the registry settings into the run-wide variables and picks the work folder. Settings go
 * through ReadSetting, which also reports a policy lock, while warning values come straight from
 * the program key. ReadStartupSettings fills the variables one by one and may open a help window
 * half way, so the help owner has to be set before it runs.
 */
#include "startup/StartupSettings.h"

#include "acquisition/DomainInfo.h"
#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/Regedit.h"
#include "platform/Env.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kSettingsKey = QStringLiteral("Morvit\\Varnek");

// Start-up only ever switches a flag on.
void ReadFlag(const QString& valueName, bool& flag, bool& locked) {
    // A flag that is already true stays true when the value says "No" or is missing; locked is
    // filled in either way.
    if (SettingIsOn(ReadSetting(valueName, locked))) flag = true;
}

// A usable work folder: a real folder, not a link placed where it should be.
bool WorkFolderUsable(const QString& folder) {
    if (MyDir(folder, true).isEmpty()) return false;
    // setPermissions in SetWorkFolder would act on a link's target, so a link counts as unusable.
    return !QFileInfo(ToLinuxPath(folder)).isSymLink();
}
}  // namespace

QString ReadSetting(const QString& valueName, bool& locked) {
    return GetPolicyRegValue(HKEY_CURRENT_USER, kSettingsKey, valueName, locked);
}

bool SettingIsOn(const QString& value) { return value == QLatin1String("Yes"); }

void ReadStartupSettings() {
    DefaultLanguage = ReadSetting(DefaultLanguageValue, DefaultLanguageLocked);
    // Only the text gets a default; DefaultLanguageLocked keeps what ReadSetting reported.
    if (DefaultLanguage.isEmpty()) DefaultLanguage = QStringLiteral("en-US");

    ADMXDirectory = ReadSetting(ADMXDirectoryValue, ADMXDirectoryLocked);
    if (ADMXDirectory.isEmpty()) {
        // With the domain corp.example the result is
        // \\corp.example\sysvol\corp.example\policies\policydefinitions; without a domain it is
        // the policydefinitions folder under windir.
        const QString dns = GetUserDnsDomain();
        if (!dns.isEmpty())
            ADMXDirectory = QStringLiteral("\\\\") + dns + QStringLiteral("\\sysvol\\") + dns +
                            QStringLiteral("\\policies\\policydefinitions");
        else
            ADMXDirectory = Environ(QStringLiteral("windir")) + QStringLiteral("\\policydefinitions");
    }

    ReadFlag(AutoHelpValue, AutoHelp, AutoHelpLocked);
    if (AutoHelp) ShowHelp(40, false);
    ReadFlag(PromptADMChangesValue, PromptADMChanges, PromptADMChangesLocked);
    ReadFlag(ExplainAsCommentsValue, ExplainAsComments, ExplainAsCommentsLocked);
    ReadFlag(IgnoreADMXValue, IgnoreADMX, IgnoreADMXLocked);
    ReadFlag(ShowAllADMXValue, ShowAllADMX, ShowAllADMXLocked);
    // ReadFlag needs a place for the lock state; this one is dropped when the function ends.
    bool developerLocked = false;
    ReadFlag(DeveloperValue, DeveloperOption, developerLocked);
}

void ReadQwordSetting() {
    bool locked = false;
    ReadFlag(QwordMultiLineValue, QwordMultiLineSupport, locked);
}

QString ReadWarningValue(const QString& valueName) {
    return GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), valueName, MayExist, IgnoreAccessDenied, false);
}

void SetSearchDefaults() {
    // Sources count from 1, so element 0 of both arrays is not touched.
    for (int source = 1; source <= 3; ++source) {
        PolSearchScope[size_t(source)] = {-1, 0, 0};
        PolSearchFields[size_t(source)] = {1, 1, 1, 1, 1, 1};
    }
    // The ADML editor searches texts: registry keys, value names and values
    // start unticked there.
    PolSearchFields[2][2] = PolSearchFields[2][3] = PolSearchFields[2][4] = 0;
}

void SetWorkFolder() {
    WorkFolder = Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek");
    MakeDirLogged(WorkFolder);
    // Tested after the create call, so a folder left by an earlier run passes as well as a new
    // one.
    if (!WorkFolderUsable(WorkFolder)) {
        WorkFolder = ProgramFolder() + QStringLiteral("\\Varnek");
        MakeDirLogged(WorkFolder);
    } else {
        // The snapshot and the per-GPO caches are the user's alone, also when
        // TEMP points at a shared folder.
        QFile::setPermissions(ToLinuxPath(WorkFolder),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Added last, because the calls above take the bare folder name; both branches end with the
    // separator.
    WorkFolder += QLatin1Char('\\');
}

/*
 * Loads the templates of the GPO named by EditorGPOIndex into the tree and works out each policy's
 * state in that GPO. ADMX files come first, because reading them fills the list of superseded .adm
 * names that the later .adm loop consults. The ADMX part computes states before it builds
 * branches, since the states decide which files are shown; the .adm part builds branches first and
 * then computes states by walking them. Progress and position pass through globals such as
 * CurrentFileIndex, MachineFileParent, UserFileParent and CancelFlag, so one load must finish
 * before another starts.
 */
#include "templatemodel/PolicySetLoader.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/EventLoop.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

namespace {
const bool kRegisteredPolicySetLoader = KeepStartValues(ADMLoadFolder, ADMLoadPattern, ADMLoadCaption, SupersededADMs);

const QString kMachine = QStringLiteral("Machine");
const QString kUser = QStringLiteral("User");

// A folder as compared: without the backslashes that may end it.
QString FolderForCompare(QString folder) {
    while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    return folder;
}

// The data set that holds the GPO; outside both, traced, and 0.
size_t DataSetOfPolicySet() {
    // FirstGPO is one below the set's first index: with FirstGPO 3 and NumGPO 4 the set holds GPOs
    // 4 to 7.
    for (size_t k = 0; k < 2; ++k)
        if (FirstGPO[k] < EditorGPOIndex && EditorGPOIndex <= FirstGPO[k] + NumGPO[k]) return k;
    DebugLog(QStringLiteral("Error in LoadADMSforPolicy - Invalid value for GPONumLoaded"));
    DebugLog(QStringLiteral("    GPONumLoaded = ") + QString::number(EditorGPOIndex));
    DebugLog(QStringLiteral("    FirstGPOm1(0) = ") + QString::number(FirstGPO[0]));
    DebugLog(QStringLiteral("    firstGPOm1(1) = ") + QString::number(FirstGPO[1]));
    DebugLog(QStringLiteral("    NumGPO(0) = ") + QString::number(NumGPO[0]));
    DebugLog(QStringLiteral("    NumGPO(1) = ") + QString::number(NumGPO[1]));
    // Callers index DataSetDescription with the result, so even an unplaced GPO gets a valid
    // index.
    return 0;
}

// The node a group goes under: the class root in the View-via-ADM window,
// the policy-set node the template editor made otherwise (its class root
// when it made none).
TreeNodeId GroupParent(const TemplateTreeHost& window, const QString& classLetter, const QString& set) {
    if (!window.IsViewViaADM()) {
        const TreeNodeId node = window.FindNode(classLetter + QStringLiteral("P-P") + set);
        if (node) return node;
        DebugLog(QStringLiteral("LoadADMSforPolicy: no policy-set node ") + classLetter + QStringLiteral("P-P") + set);
    }
    return window.FindNode(classLetter);
}

QStringList ListADMFiles() {
    MyDir1(ADMLoadFolder + QLatin1Char('\\') + ADMLoadPattern);
    // Names are taken from element 1 on. With nothing beyond element 0, mid(1) gives an empty
    // list.
    return MyDir1Listing.ListedFiles.mid(1);
}

void LoadADMX(TemplateTreeHost& window, const QString& set) {
    const size_t k = DataSetOfPolicySet();
    const bool live = IsLiveLoadDescription(DataSetDescription[k]);
    // A live load catalogues the local ADMX folder (source 2), while a snapshot uses the folder
    // stored with its own data set. The folder computed next must follow the same choice, as it
    // later filters the categories.
    PolicySetADMX.LoadADMXCatalogue(window, short(live ? 2 : k));
    const QString folder =
        FolderForCompare(live ? ADMXDirectory : DataSetDescription[k] + QStringLiteral("\\Policydefinitions"));
    // Only files with mark 0 are raised to 1, the mark the loader reads. Any other mark is kept,
    // so a file already dealt with is not requested again.
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].IsADMX && TemplateFiles[f].LoadMark == 0) TemplateFiles[f].LoadMark = 1;
    LoadingADMDataStatus().SetHourglass(true);
    PolicySetADMX.LoadMarkedADMXFiles(window, QStringLiteral("-") + set, true);
    LoadingADMDataStatus().SetHourglass(false);

    const TreeNodeId machine = window.AddNode(GroupParent(window, QStringLiteral("M"), set),
                                              QStringLiteral("MX-P") + set, QStringLiteral("ADMX Files"), 11, 11);
    const TreeNodeId user = window.AddNode(GroupParent(window, QStringLiteral("U"), set), QStringLiteral("UX-P") + set,
                                           QStringLiteral("ADMX Files"), 11, 11);
    window.SetExpanded(machine, true);
    window.SetExpanded(user, true);

    // Makes the next settings lookup rebuild the index, which also clears ActiveMark on every
    // template file. The marks tested further down then come from this GPO's lookups and not from
    // a policy set loaded earlier.
    ActiveIndexBuilt = false;
    for (size_t c = 1; c < Categories.size(); ++c) {
        const qint32 owner = Categories[c].OwnerFile;
        if (owner < 1 || size_t(owner) >= TemplateFiles.size()) continue;
        // Categories of files from other folders, such as those loaded by hand, are passed over.
        // Trailing backslashes and letter case do not matter in the comparison.
        if (FolderForCompare(TemplateFiles[size_t(owner)].Folder).compare(folder, Qt::CaseInsensitive) != 0) continue;
        const QString key = GetCategoryKey(qint32(c));
        for (size_t side = 0; side < 2; ++side) {
            // The step count ends the walk if a damaged chain loops back on itself; a sound chain
            // cannot have more links than PolicyArray has entries.
            size_t steps = 0;
            for (qint32 p = Categories[c].FirstPolicy[side];
                 p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
                 p = PolicyArray[size_t(p)].NextPolicy)
                CalcPolicyState(p, EditorGPOIndex, key, side == 0 ? kMachine : kUser, qint32(c));
        }
    }
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        CurrentFileIndex = qint32(f);
        // ActiveMark was set during the state pass when a setting matched one of the file's
        // policies, and it spreads to the files that file uses. ADMX files without the mark get no
        // branch.
        if (!TemplateFiles[f].ActiveMark || !TemplateFiles[f].IsADMX) continue;
        PolicySetADMX.AddADMXFileToTree(window, machine, user, QStringLiteral("-P") + set);
        if (TemplateFiles[f].ExplicitMark == 0) TemplateFiles[f].ExplicitMark = 1;
    }
}

void PlaceHandLoadedADMX(TemplateTreeHost& window) {
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        // Mark 1 means waiting to be placed and 2 means placed. Raising it at the end of the loop
        // body keeps a later policy-set load in the same session from adding the branch twice.
        if (TemplateFiles[f].ExplicitMark != 1 || TemplateFiles[f].Source != 2) continue;
        TreeNodeId machine, user;
        // The two parent nodes are made once per window, when the first such file turns up; after
        // that they are found again by key. A window with no such file gets no empty nodes.
        if (!window.ADMXNodesAdded) {
            machine = window.AddNode(window.FindNode(QStringLiteral("M")), QStringLiteral("MX"),
                                     QStringLiteral("ADMX Entries"), 11, 11);
            user = window.AddNode(window.FindNode(QStringLiteral("U")), QStringLiteral("UX"),
                                  QStringLiteral("ADMX Entries"), 11, 11);
            window.ADMXNodesAdded = true;
        } else {
            machine = window.FindNode(QStringLiteral("MX"));
            user = window.FindNode(QStringLiteral("UX"));
        }
        window.SetExpanded(machine, true);
        window.SetExpanded(user, true);
        CurrentFileIndex = qint32(f);
        PolicySetADMX.AddADMXFileToTree(window, machine, user, QString());
        TemplateFiles[f].ExplicitMark = 2;
    }
}

// The GPO's own folder in a domain's SYSVOL, when ADMLoadFolder is its ADM
// folder there; empty otherwise (a snapshot's folder, the private copies).
QString LiveGpoFolder() {
    if (EditorGPOIndex < 1 || size_t(EditorGPOIndex) >= GPOs.size()) return QString();
    const GPOEntry& gpo = GPOs[size_t(EditorGPOIndex)];
    const QString root = gpo.RootDirectory.toUpper();
    // The root must be a UNC path through SYSVOL that ends in a backslash, because the GUID is
    // appended to it directly. Upper-casing a copy makes these tests ignore case while the
    // original spelling is kept for the result.
    if (!root.startsWith(QLatin1String("\\\\")) || !root.contains(QLatin1String("\\SYSVOL\\")) ||
        !root.endsWith(QLatin1String("\\POLICIES\\")) || gpo.GUID.isEmpty())
        return QString();
    const QString folder = gpo.RootDirectory + gpo.GUID;
    return ADMLoadFolder.compare(folder + QStringLiteral("\\ADM"), Qt::CaseInsensitive) == 0 ? folder : QString();
}

bool IsSuperseded(const QString& name) {
    for (const QString& s : SupersededADMs)
        if (s.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

void LoadADMSforPolicy(TemplateTreeHost& window) {
    window.SetCaption(ADMLoadCaption);
    // Must come before LoadADMX, which refills the list through the ADMX reader. When ADMX files
    // are ignored the list stays empty, so every .adm file found is loaded.
    SupersededADMs.clear();
    const QString set = QString::number(EditorGPOIndex);
    if (!IgnoreADMX) LoadADMX(window, set);
    if (!window.IsViewViaADM()) PlaceHandLoadedADMX(window);

    // A GPO made by a current editor has no ADM folder: the listing is
    // simply empty, and the load goes on at once. A folder that is missing
    // or closed to the user is said once, and not listed.
    const QString gpoFolder = LiveGpoFolder();
    const bool denied = !gpoFolder.isEmpty() && FolderAccess(ToLinuxPath(gpoFolder)) == 70;
    // Refused access is settled first, so a folder that cannot be read is reported as denied and
    // not as missing.
    const bool unread = denied || (!gpoFolder.isEmpty() && !PathEntryExists(ToLinuxPath(gpoFolder)));
    if (unread) {
        MsgBox(QStringLiteral("The SYSVOL folder of the policy '") + GPOs[size_t(EditorGPOIndex)].name +
                   (denied ? QStringLiteral("' cannot be read (access denied): '")
                           : QStringLiteral("' cannot be found: '")) +
                   gpoFolder +
                   QStringLiteral("'. Its templates and settings cannot be read; it is shown without them."),
               vbOKOnly);
    }
    const QStringList files = denied ? QStringList() : ListADMFiles();
    // An empty listing is worth a message only when no ADMX files were loaded either and no folder
    // problem has just been reported.
    if (files.isEmpty() && IgnoreADMX && !unread)
        MsgBox(QStringLiteral("Cannot locate any ADM files at '") + ADMLoadFolder + QLatin1Char('\''));
    ADMLoadStatus& status = LoadingADMDataStatus();
    status.SetHourglass(true);
    ADMStrings.assign(1, ADMStringEntry{});
    ADMStringIndex.clear();
    // Cleared before the loop, or a cancellation left from an earlier load would stop this one at
    // its first file.
    CancelFlag = 0;

    const QString machineKey = QStringLiteral("MA-P") + set, userKey = QStringLiteral("UA-P") + set;
    const TreeNodeId machineParent = GroupParent(window, QStringLiteral("M"), set);
    const TreeNodeId userParent = GroupParent(window, QStringLiteral("U"), set);
    MachineFileParent = window.AddNode(machineParent, machineKey, QStringLiteral("ADM Files"), 16, 16);
    UserFileParent = window.AddNode(userParent, userKey, QStringLiteral("ADM Files"), 16, 16);
    for (TreeNodeId n : {machineParent, userParent, MachineFileParent, UserFileParent}) window.SetExpanded(n, true);

    // A set's folder may hold many damaged templates: their syntax errors
    // are gathered into one list at the end, not a dialog each.
    const bool errorsSuppressed = ADMSuppressErrors;
    // The caller's setting is saved above and put back by showErrors, so every way out of the
    // function from here on has to call it.
    ADMSuppressErrors = true;
    QStringList errorRows;
    auto showErrors = [&] {
        // Restored before the check for an empty list, so it happens even when there is nothing to
        // show.
        ADMSuppressErrors = errorsSuppressed;
        if (errorRows.isEmpty()) return;
        const QString setName =
            EditorGPOIndex >= 1 && size_t(EditorGPOIndex) < GPOs.size() ? GPOs[size_t(EditorGPOIndex)].name : QString();
        MsgBox(QStringLiteral("Load Errors in the ADM files of '") + setName + QStringLiteral("':") + Cr +
                   errorRows.join(Cr),
               vbOKOnly);
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& name = files[i];
        if (IsSuperseded(name)) {
            // The third file (i = 2) of GPO 12 gets the suffix S-A3-P12, hence the node keys
            // MS-A3-P12 and US-A3-P12. The set number keeps keys of different policy sets apart.
            const QString suffix = QStringLiteral("S-A") + QString::number(i + 1) + QStringLiteral("-P") + set;
            const QString text = name + QStringLiteral(" (Superseded)");
            window.AddNode(window.FindNode(machineKey), QStringLiteral("M") + suffix, text, 18, 18);
            window.AddNode(window.FindNode(userKey), QStringLiteral("U") + suffix, text, 18, 18);
            continue;
        }
        status.ShowLoadLabel(QStringLiteral("Loading ") + name);
        // Pending events run here so that a click on cancel can set CancelFlag before it is tested
        // on the next line.
        LetEventsRun();
        if (CancelFlag) {
            status.SetHourglass(false);
            MsgBox(QStringLiteral("Loading Cancelled"));
            showErrors();
            // Nodes of the files loaded so far stay in the tree, but the state pass at the end is
            // skipped for them.
            return;
        }
        // Looked up by key again for each file, so a change to these globals during one load
        // cannot misplace the next file's branch.
        MachineFileParent = window.FindNode(machineKey);
        UserFileParent = window.FindNode(userKey);
        // ADMErrorCount is a running total, so a file's own errors are the difference: 4 before
        // and 7 after means 3.
        const qint32 errorsBefore = ADMErrorCount;
        LoadADMFile(ADMLoadFolder + QLatin1Char('\\') + name, window);
        if (ADMErrorCount > errorsBefore)
            errorRows << name + QStringLiteral(": ") + QString::number(ADMErrorCount - errorsBefore) +
                             QStringLiteral(" syntax error(s), the last in ") + ADMErrorStatement +
                             QStringLiteral(" where ") + ADMErrorExpected + QStringLiteral(" was expected");
    }
    showErrors();
    MachineFileParent = window.FindNode(machineKey);
    UserFileParent = window.FindNode(userKey);
    // One walk per side after all files are in covers every .adm branch. The ADMX branches lie
    // under other nodes and had their states computed in LoadADMX.
    CalcSubtreePolicyStates(window, MachineFileParent);
    CalcSubtreePolicyStates(window, UserFileParent);
    status.SetHourglass(false);
}

bool PolicySetLoaderResetLinked() { return kRegisteredPolicySetLoader; }

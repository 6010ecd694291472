#include "acquisition/LoadDataSet.h"

#include "acquisition/Archive.h"
#include "acquisition/CurrentPolicy.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LiveLinks.h"
#include "acquisition/LoadControl.h"
#include "acquisition/PolicyInfo.h"
#include "acquisition/Snapshot.h"
#include "acquisition/ViewerServices.h"
#include "foundation/EventLoop.h"
#include "foundation/OKGeneral.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

namespace {
const bool kRegisteredLoadDataSet = KeepStartValues(SourceFolder, DataSetDescription, DataSetADMXSource);

void StatusLoadDataSet(const QString& text) { LoadWindow().ShowStatus(text); }

void SetGpoCount(short k) { NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k]; }

// The three steps every load runs, with the cancel tests between them.
void RunLoadSteps(short k, const QString& folder) {
    LoadPolicies(k, folder);
    SetGpoCount(k);
    LetEventsRun();
    if (!CancelFlag) {
        LoadPolicyInfo(k, folder);
        LetEventsRun();
        if (!CancelFlag && !DirectoryLost) LoadLinks(k, folder);
    }
}

// The counts, the label cleared and the analysis (or the note that the load
// was cancelled).
void FinishLoad(short k) {
    SetDataSetCounts(k);
    StatusLoadDataSet(QString());
    LoadWindow().HideRestore();
    if (CancelFlag) {
        StatusLoadDataSet(QStringLiteral("Loading Cancelled."));
        LoadWindow().RepaintViewer();
    } else if (DirectoryLost) {
        // The findings of a partial data set would be wrong ("Not linked to
        // any OU" for every GPO whose links were not read): the one row says
        // what the data set is.
        LoadWindow().AddLoadError(QStringLiteral("The load is incomplete: the domain controller ") +
                                      CurrentDomain.UsedServer + QStringLiteral(" stopped answering"),
                                  QString(), CurrentDomain.Domain);
        LoadWindow().MarkLastErrorRed();
        LoadWindow().RepaintViewer();
    } else {
        AnalyseGpos();
    }
}

// A live load that lost its controller: its data set says so wherever its
// description is shown.
void MarkIncomplete(short k) {
    if (DataSetDescription[size_t(k)].isEmpty()) DataSetDescription[size_t(k)] = CurrentPolicyDescription;
    if (!DataSetDescription[size_t(k)].endsWith(LostControllerSuffix))
        DataSetDescription[size_t(k)] += LostControllerSuffix;
    Viewer().SetDescriptionText(k, DataSetDescription[size_t(k)]);
}

template <class Record>
void CutBack(std::vector<Record>& array, qint32 count) {
    array.resize(size_t(std::max(count, 0)) + 1);
}
}  // namespace

void LoadDataSet() {
    // The folders and paths the load looks up are read once, until it ends.
    const PathLookupScope lookups;
    CancelFlag = 0;
    Viewer().EnableFileMenu(false);
    StatusLoadDataSet(QStringLiteral("Loading Data...."));
    LoadWindow().RepaintViewer();
    LoadErrorReported = false;
    if (SourceFolder.isEmpty()) LoadedArchiveFolder.clear();  // a live load reads no archive
    DirectoryLost = false;
    LiveLoadRunning = SourceFolder.isEmpty();

    short k = LoadSet;
    CompactOtherDataSet(k);
    // A controller that keeps its answers is waited for in the window's
    // sight: its label says for what, and the user may give the wait up.
    if (LiveLoadRunning)
        DirectoryWaitWatcher = [](const QString& server, int waitedMs, int limitMs) {
            return LoadWindow().WaitingForServer(server, waitedMs, limitMs);
        };
    RunLoadSteps(k, SourceFolder);
    DirectoryWaitWatcher.Clear();
    LiveLoadRunning = false;

    if (RestorePrevious) {
        LoadPreviousData();
        return;
    }
    // Only a complete live load becomes the snapshot; StoreSnapshot writes
    // StoredDate.txt last and only when every file was saved.
    // A load that lost its controller is no snapshot either: the last
    // complete one, and its restore stamp, stay as they are.
    if (SourceFolder.isEmpty() && !CancelFlag && !DirectoryLost && !WorkFolder.isEmpty()) {
        SetDataSetCounts(k);
        StoreSnapshot(WorkFolder, k);
    }
    FinishLoad(k);
    if (DirectoryLost) MarkIncomplete(k);
    Viewer().EnableFileMenu(true);
    Viewer().FormResize();
}

void LoadDataSet(short k, const QString& folder) {
    LoadSet = k;
    SourceFolder = folder;
    LoadDataSet();
}

void LoadPreviousData() {
    CancelFlag = 0;
    RestorePrevious = false;
    DirectoryLost = false;  // the snapshot read instead is whole
    const QString remembered = SourceFolder;
    SourceFolder = WorkFolder.left(WorkFolder.size() - 1);
    StatusLoadDataSet(QStringLiteral("Loading Previous Data...."));
    LoadWindow().RepaintViewer();
    LoadErrorReported = false;

    // What the interrupted load appended goes; the other data set lies in front.
    const short k = LoadSet;
    const short o = short(1 - k);
    CutBack(GPOs, NumGPO[o]);
    CutBack(OU, NumOU[o]);
    CutBack(Settings, NumSettings[o]);
    CutBack(Connection, NumConnection[o]);
    SizeExtTables();
    NumGPO[k] = NumOU[k] = NumSettings[k] = NumConnection[k] = 0;

    RunLoadSteps(k, SourceFolder);
    FinishLoad(k);
    Viewer().FormResize();
    SourceFolder = remembered;
    Viewer().EnableFileMenu(true);
}

void CompactOtherDataSet(short& k) {
    Viewer().MoveFormArrayEntries(k);
    const int badSources = MoveOtherDataSetToFront(k);
    if (MyCommand.toUpper().contains(QLatin1String("DEBUG")))
        for (int i = 0; i < badSources; ++i) MsgBox(QStringLiteral("xxx Error Setting Sourcegpo"), vbOKOnly);
}

void AnalyseGpos() {
    for (const GpoFinding& finding : AnalyseGpoFindings(LoadSet)) {
        LoadWindow().AddLoadError(finding.Comment, finding.Policy, finding.Domain);
        if (finding.Red) LoadWindow().MarkLastErrorRed();
    }
}

bool LoadDataSetResetLinked() { return kRegisteredLoadDataSet; }

bool IsLiveLoadDescription(const QString& description) {
    return description == CurrentPolicyDescription || description == CurrentPolicyDescription + CancelledLoadSuffix ||
           description == CurrentPolicyDescription + LostControllerSuffix;
}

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
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QCoreApplication>

namespace {
const bool kRegisteredLoadDataSet = KeepStartValues(SourceFolder, DataSetDescription, DataSetADMXSource);

void Pump() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void StatusLoadDataSet(const QString& text) { LoadWindow().ShowStatus(text); }

void SetGpoCount(short k) { NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k]; }

// The three steps every load runs, with the cancel tests between them.
void RunLoadSteps(short k, const QString& folder) {
    LoadPolicies(k, folder);
    SetGpoCount(k);
    Pump();
    if (!CancelFlag) {
        LoadPolicyInfo(k, folder);
        Pump();
        if (!CancelFlag) LoadLinks(k, folder);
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
    } else {
        AnalyseGpos();
    }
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

    short k = LoadSet;
    CompactOtherDataSet(k);
    RunLoadSteps(k, SourceFolder);

    if (RestorePrevious) {
        LoadPreviousData();
        return;
    }
    // Only a complete live load becomes the snapshot; StoreSnapshot writes
    // StoredDate.txt last and only when every file was saved.
    if (SourceFolder.isEmpty() && !CancelFlag && !WorkFolder.isEmpty()) {
        SetDataSetCounts(k);
        StoreSnapshot(WorkFolder, k);
    }
    FinishLoad(k);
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
    return description == CurrentPolicyDescription || description == CurrentPolicyDescription + CancelledLoadSuffix;
}

// A policy set's whole load in the template editor: a GPO whose
// Registry.pol holds 2,800 entries (two thirds of them store policies' own
// values, the rest of every kind) over a store of the real
// one's size (about 225 ADMX files with their ADML files). The floor, in the
// same run: every file of the store read and parsed by pugixml and the
// Registry.pol's entries cut out by a plain loop (PlainFloors.h). Beside it
// the program's own part of the work: the store catalogued and every file
// read into the model, and the Registry.pol read by the editor's reader;
// the load adds the policy states of every store policy against the set and
// the tree of the files holding its settings.
#include "BenchClock.h"
#include "PlainFloors.h"
#include "PolFiles.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"
#include "readers/PolReader.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "templatemodel/TreeImages.h"

#include <QTreeWidget>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

const QString kGpo = QStringLiteral("C:\\Sysvol\\corp\\Policies\\{31B2F340-016D-11D2-945F-00C04FB984F9}");

void Fresh(TemplateTreeWidget& host) {
    ResetTemplateModel();
    ResetTemplateTree(host);
    EmptyActiveSettings();
    ManagedKeys.assign(1, ManagedKey{});
    ManagedKeyPaths.assign(1, ManagedKey{});
}

void ReadSettings(const QString& pol) {
    for (const SettingEntry& e : LoadDotPolfileForEditor(pol, 0)) {
        if (e.KeyPath.isEmpty()) continue;
        ActiveSetting a;
        a.Setting = e;
        a.PolicySet = 1;
        ActiveSettings.push_back(a);
    }
    ActiveIndexBuilt = false;
}

void BM_PolicySetLoad(benchmark::State& state) {
    pdfolder::World();
    static bool wired = false;
    if (!wired) {
        InstallProgramWiring();
        AddExtensionNames();
        wired = true;
    }
    static const pdfolder::Folder folder = pdfolder::MakeFolder(1.0);
    const int entries = int(state.range(0));
    const QString pol = kGpo + QStringLiteral("\\Machine\\registry.pol");
    // Most entries set store policies (their own value, one policy in each
    // of the first eight of every file); the rest are of every kind and key.
    pol::File polFile;
    int set = 0;
    for (int f = 1; f < 225 && set < entries * 2 / 3; ++f)
        for (int p = 0; p < 8 && set < entries * 2 / 3; ++p, ++set)
            polFile.Dword(QStringLiteral("Software\\Policies\\Bench%1\\K%2").arg(f).arg(p), QStringLiteral("On"), 1);
    polFile.Raw(MakePol(entries - set).mid(8));
    pdfolder::Write(ToLinuxPath(pol), polFile.Bytes());
    pdfolder::Write(ToLinuxPath(kGpo + QStringLiteral("\\Adm\\keep.txt")), QByteArray());
    ADMXDirectory = folder.win;
    IgnoreADMX = false;
    QwordMultiLineSupport = true;  // the store holds QWORD values: no warning box
    GPOs.assign(2, GPOEntry{});
    GPOs[1].name = QStringLiteral("Baseline");
    FirstGPO = {0, 1};
    NumGPO = {1, 0};
    DataSetDescription = {QStringLiteral("Current Policy"), QString()};

    QTreeWidget widget;
    TemplateTreeWidget host(&widget);
    host.viewViaADM = true;
    const QStringList every =
        plainfloor::FilesBelow(ToLinuxPath(folder.win), {QStringLiteral("*.admx"), QStringLiteral("*.adml")});
    double floor = 0, model = 0, work = 0;
    qint64 configured = 0, files = 0, polEntries = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            if (plainfloor::PugiReadAndParse(every) == 0) state.SkipWithError("the floor parsed nothing");
            std::vector<QString> texts;
            std::vector<QByteArray> data;
            polEntries = plainfloor::PolEntries(ToLinuxPath(pol), texts, data);
        }
        floor += Seconds(start);

        Fresh(host);
        start = Clock::now();
        LoadADMXCatalogue(&host, 2);
        for (size_t f = 1; f < TemplateFiles.size(); ++f)
            if (TemplateFiles[f].IsADMX && TemplateFiles[f].LoadMark == 0) TemplateFiles[f].LoadMark = 1;
        LoadMarkedADMXFiles(host, QStringLiteral("-1"), true);
        ReadSettings(pol);
        model += Seconds(start);

        Fresh(host);
        start = Clock::now();
        ReadSettings(pol);
        EditorGPOIndex = 1;
        ADMLoadFolder = kGpo + QStringLiteral("\\Adm");
        ADMLoadCaption = QStringLiteral("Adm Templates for 'Baseline'");
        LoadADMSforPolicy(host);
        EditorGPOIndex = 0;
        const double t = Seconds(start);
        work += t;
        state.SetIterationTime(t);
    }
    configured = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) configured += GetPolicySetState(p, 1) != 0;
    for (size_t f = 1; f < TemplateFiles.size(); ++f) files += TemplateFiles[f].IsADMX;
    const double n = double(state.iterations());
    state.counters["store_files"] = double(files);
    state.counters["policies"] = double(PolicyCount);
    state.counters["settings"] = double(ActiveSettings.size() - 1);
    state.counters["configured"] = double(configured);
    state.counters["prompts"] = double(pdfolder::prompts);
    if (polEntries != entries) state.SkipWithError("the floor read another number of entries");
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["model_ms"] = model / n * 1e3;
    state.counters["load_ms"] = work / n * 1e3;
    state.counters["x_floor"] = work / floor;
    state.counters["x_model"] = work / model;
}

BENCHMARK(BM_PolicySetLoad)->Arg(2800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

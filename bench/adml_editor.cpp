// The multilingual ADML editor's load on a whole PolicyDefinitions folder
// (PolicyDefinitionsFolder.h; half, full and double size) in five languages:
// en-US and four further language folders holding the same files. The
// window's load (languages, the own culture of every file, the further
// languages read, the alignment and the tree) beside a floor measured in
// the same run: the four further languages' ADML files read and parsed by
// pugixml (PlainFloors.h); beside it the program's own reads of those files
// alone. Beside them, what opening every language node afterwards costs,
// and the load and save of one policy with a presentation of 5,000 to
// 20,000 elements.
#include "BenchClock.h"
#include "PlainFloors.h"
#include "PolicyDefinitionsFolder.h"
#include "WidgetBenchMain.h"
#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "admx/A_LoadADML.h"
#include "app/Wiring.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMX.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
using namespace pdfolder;
using benchclock::Clock;
using benchclock::Seconds;

// The template editor's model and tree as Manage ADML leaves them: every
// ADMX file of ADMXDirectory loaded.
void LoadEveryADMXFile(TemplateTreeWidget& editorTree) {
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ADMLMode = 1;
    ResetTemplateTree(editorTree);
    LoadADMXCatalogue(&editorTree, 2);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
    LoadMarkedADMXFiles(editorTree, QString(), false);
}

void BM_ADMLEditorLoad(benchmark::State& state) {
    World();
    InstallProgramWiring();
    const double scale = double(state.range(0)) / 100.0;
    const Folder folder = MakeFolder(scale);
    AddFurtherCultures(folder);
    ADMXDirectory = folder.win;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    QStringList further;
    for (const QString& culture : FurtherCultures)
        further << plainfloor::FilesBelow(ToLinuxPath(folder.win) + "/" + culture, {QStringLiteral("*.adml")});
    double load = 0, floor = 0, reads = 0, openAll = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        // The template editor's model and tree, as Manage ADML leaves them.
        QTreeWidget editorWidget;
        TemplateTreeWidget editorTree(&editorWidget);
        LoadEveryADMXFile(editorTree);

        ZADMLScreen screen(editorTree);
        Clock::time_point start = Clock::now();
        screen.Timer1_Timer();
        const double loaded = Seconds(start);
        load += loaded;
        state.SetIterationTime(loaded);
        // What opening every language later costs (the load makes a
        // language's branch only when it holds something red).
        start = Clock::now();
        screen.BuildAllLanguages();
        openAll += Seconds(start);
        nodes = 0;
        for (QTreeWidgetItemIterator it(screen.tree); *it; ++it) ++nodes;

        // The floor: every further language's ADML file read and parsed.
        start = Clock::now();
        if (plainfloor::PugiReadAndParse(further) == 0) state.SkipWithError("the floor parsed nothing");
        floor += Seconds(start);
        // The program's own reads of those files.
        start = Clock::now();
        for (qint32 l = 1; l < LanguageList.size(); ++l)
            for (size_t f = 1; f < TemplateFiles.size(); ++f) {
                if (!ADMLEditorFileTakesPart(qint32(f)) || TemplateFiles[f].Language == l) continue;
                CurrentFileIndex = qint32(f);
                CurrentLanguage = l;
                ADMLMode = 3;
                LoadADMLFile();
            }
        ADMLMode = 1;
        reads += Seconds(start);
    }
    if (prompts) state.SkipWithError("a prompt opened");
    const double n = double(state.iterations());
    state.counters["files"] = double(folder.files.size() / 2);
    state.counters["languages"] = double(LanguageList.size() - 1);
    state.counters["tree_nodes"] = double(nodes);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["load_x"] = load / floor;
    state.counters["further_reads_ms"] = reads / n * 1e3;
    state.counters["load_x_reads"] = load / reads;
    state.counters["open_all_ms"] = openAll / n * 1e3;
}

BENCHMARK(BM_ADMLEditorLoad)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// One policy whose presentation holds n text boxes, in en-US and de-DE; the
// German file lacks every fourth box and holds one the policy does not have
// every eighth, so the load's alignment removes and inserts throughout.
// Timed: the editor's model load (own culture, the German read, the
// alignment) and the save of the German file. Linear: the per-element
// figures stay flat as n doubles.
void MakeLargePresentation(const QString& win, int n) {
    const QString linux = ToLinuxPath(win);
    QDir(linux).removeRecursively();
    QString admx =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitions revision=\"1.0\" schemaVersion=\"1.0\" "
            "xmlns=\"%1\">\n<policyNamespaces><target prefix=\"big\" namespace=\"Bench.Big\"/></policyNamespaces>\n"
            "<resources minRequiredRevision=\"1.0\" fallbackCulture=\"en-US\"/>\n<categories><category name=\"Cat\" "
            "displayName=\"$(string.Cat)\"/></categories>\n<policies><policy name=\"Big\" class=\"Machine\" "
            "displayName=\"$(string.Big)\" explainText=\"$(string.Big_Help)\" key=\"Software\\Policies\\Big\" "
            "presentation=\"$(presentation.Big)\"><parentCategory ref=\"Cat\"/><elements>\n")
            .arg(kNs);
    for (int i = 0; i < n; ++i) admx += QStringLiteral("<text id=\"T%1\" valueName=\"V%1\"/>\n").arg(i);
    admx += QStringLiteral("</elements></policy></policies></policyDefinitions>\n");
    const auto adml = [&](bool german) {
        QString text = QStringLiteral(
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitionResources revision=\"1.0\" "
                           "schemaVersion=\"1.0\" xmlns=\"%1\">\n<displayName>Big</displayName><description>Big"
                           "</description>\n<resources><stringTable><string id=\"Cat\">Cat</string><string "
                           "id=\"Big\">Big</string><string id=\"Big_Help\">Help</string></stringTable>\n"
                           "<presentationTable><presentation id=\"Big\">\n")
                           .arg(kNs);
        for (int i = 0; i < n; ++i) {
            if (german && i % 8 == 3)
                text += QStringLiteral("<textBox refId=\"X%1\"><label>Extra %1</label></textBox>\n").arg(i);
            if (german && i % 4 == 1) continue;
            text += QStringLiteral("<textBox refId=\"T%1\"><label>%2 %1</label></textBox>\n")
                        .arg(i)
                        .arg(german ? QStringLiteral("Feld") : QStringLiteral("Box"));
        }
        return (text + QStringLiteral("</presentation></presentationTable></resources></policyDefinitionResources>\n"))
            .toUtf8();
    };
    Write(linux + "/big.admx", admx.toUtf8());
    Write(linux + "/en-US/big.adml", adml(false));
    Write(linux + "/de-DE/big.adml", adml(true));
}

void BM_ADMLEditorLargePresentation(benchmark::State& state) {
    World();
    InstallProgramWiring();
    const int n = int(state.range(0));
    const QString folder = QStringLiteral("C:\\Big%1").arg(n);
    MakeLargePresentation(folder, n);
    ADMXDirectory = folder;
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    // The language model a load of a whole folder left (the benchmark
    // before) is dropped untimed: else the first timed load frees it.
    LanguageList = QStringList{QString()};
    LanguageParts.clear();
    ADMLChanged.clear();
    double load = 0, save = 0;
    for (auto _ : state) {
        QTreeWidget editorWidget;
        TemplateTreeWidget editorTree(&editorWidget);
        LoadEveryADMXFile(editorTree);

        Clock::time_point start = Clock::now();
        LoadADMLLanguages(editorTree);
        const double loaded = Seconds(start);
        load += loaded;
        start = Clock::now();
        SaveLanguageIndex = 1;  // de-DE lists first
        SaveFileIndex = 1;
        ADMLMode = 4;
        ResetWrittenFlags();
        if (!SaveADMX(editorTree)) state.SkipWithError("the German file was not saved");
        ADMLMode = 1;
        const double saved = Seconds(start);
        save += saved;
        state.SetIterationTime(loaded + saved);
    }
    const double runs = double(state.iterations());
    state.counters["load_ms"] = load / runs * 1e3;
    state.counters["save_ms"] = save / runs * 1e3;
    state.counters["load_us_per_element"] = load / runs / n * 1e6;
    state.counters["save_us_per_element"] = save / runs / n * 1e6;
}

BENCHMARK(BM_ADMLEditorLargePresentation)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

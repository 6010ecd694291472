// Reading an ADMX file and its ADML file into the template model: policies
// in 50 categories, each with a presentation of a drop-down list (an enum
// with a value list), a check box, a number and a text box, and explain
// texts of real length. Each size times LoadADMLFile then LoadADMXFile
// beside two floors measured in the same run: the plain read of both files
// whole, and pugixml's parse of the same bytes alone; beside them the XML
// walker's bare walk of both files, which the readers build on. 1,000, 2,000 and
// 4,000 policies show that the read grows linearly. A further-language read
// of the same ADML file is timed beside pugixml's read and parse of that
// file (and the base read of it, the program's own), and one policy of
// thousands of elements beside the parse of its files.
#include "BenchClock.h"
#include "PlainFloors.h"
#include "WidgetBenchMain.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXResolve.h"
#include "admx/A_LoadADML.h"
#include "admx/A_LoadADMX.h"
#include "foundation/A_MyXML_2.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "templatemodel/TemplateModel.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

// Holds what lasts for the whole process: a temporary directory, the environment variable that
// points to a folder in it, and the prompt handler. QTemporaryDir removes the directory when the
// object is destroyed, so the files the benchmarks write there go with it.
struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        auto ui = std::make_unique<ScriptedUi>();
        // An unexpected prompt is only printed to stderr; it does not mark the benchmark as
        // failed, so stderr has to be read along with the counters.
        ui->onUnexpected = [](const QString& why) { std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why)); };
        SetUi(std::move(ui));
    }
};
// The static is built on the first call and kept until the process ends. The benchmark library may
// enter a benchmark function several times, and every entry calls this first, before it translates
// or writes a path, so all of them share one directory.
BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// Fills both texts in step, so that each name used in the ADMX text has its string or presentation
// in the ADML text. Whatever the two strings held before is replaced. The presentations gather in
// a string of their own, because one loop makes strings and presentations while the ADML file
// needs the whole string table closed before the presentation table opens.
void Generate(int policies, QString& admx, QString& adml) {
    const QString ns = QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
    admx = QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions revision=\"1.0\" "
               "schemaVersion=\"1.0\" xmlns=\"") +
           ns +
           QStringLiteral(
               "\">\r\n<policyNamespaces><target prefix=\"bench\" namespace=\"Bench.Policies.Bench\"/>"
               "</policyNamespaces>\r\n<resources minRequiredRevision=\"1.0\"/>\r\n<supportedOn><definitions>"
               "<definition name=\"SUPPORTED_Bench\" displayName=\"$(string.SUPPORTED_Bench)\"/>"
               "</definitions></supportedOn>\r\n<categories>\r\n");
    adml = QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitionResources revision=\"1.0\" "
               "schemaVersion=\"1.0\" xmlns=\"") +
           ns +
           QStringLiteral(
               "\">\r\n<displayName>Bench</displayName><description>Bench</description>\r\n<resources>"
               "<stringTable>\r\n<string id=\"SUPPORTED_Bench\">At least Bench</string>\r\n");
    QString presentations;
    const QString explain = QStringLiteral(
        "This policy setting decides how the component behaves when it starts. If you enable this policy "
        "setting, the chosen mode is used for every user of the computer. If you disable or do not configure "
        "it, the component keeps its own default.\n\nThe number sets the timeout in seconds.");
    // The count of 50 has to agree with the i % 50 that picks each policy's parent category below;
    // a larger divisor there would refer to categories that are not defined.
    for (int c = 0; c < 50; ++c) {
        admx += QStringLiteral("<category name=\"Cat_%1\" displayName=\"$(string.Cat_%1)\"/>\r\n").arg(c);
        adml += QStringLiteral("<string id=\"Cat_%1\">Category %1</string>\r\n").arg(c);
    }
    admx += QStringLiteral("</categories>\r\n<policies>\r\n");
    // Class and category follow from the number: policy 7 gives 7 % 3 = 1, so User, in Cat_7;
    // policy 53 gives 53 % 3 = 2, so Both, in Cat_3. With 1,000 policies each category gets 20.
    for (int i = 0; i < policies; ++i) {
        const QString n = QString::number(i);
        // The three-argument arg() fills all places in one pass, and every %1 gets the same
        // number, so key, ids and references of a policy stay in step. The enum's items share the
        // strings Fast and Safe across all policies; only the second item carries a value list,
        // which sets Audit under a subkey.
        admx += QStringLiteral(
                    "<policy name=\"Pol_%1\" class=\"%2\" displayName=\"$(string.Pol_%1)\" "
                    "explainText=\"$(string.Pol_%1_Help)\" key=\"Software\\Policies\\Bench\\K%1\" valueName=\"On\" "
                    "presentation=\"$(presentation.Pol_%1)\">\r\n<parentCategory ref=\"Cat_%3\"/><supportedOn "
                    "ref=\"SUPPORTED_Bench\"/>\r\n<enabledValue><decimal value=\"1\"/></enabledValue><disabledValue>"
                    "<decimal value=\"0\"/></disabledValue>\r\n<elements>\r\n<enum id=\"Mode_%1\" valueName=\"Mode\">"
                    "<item displayName=\"$(string.Fast)\"><value><decimal value=\"0\"/></value></item><item "
                    "displayName=\"$(string.Safe)\"><value><decimal value=\"1\"/></value><valueList><item "
                    "key=\"Software\\Policies\\Bench\\K%1\\Safe\" valueName=\"Audit\"><value><string>on</string>"
                    "</value></item></valueList></item></enum>\r\n<boolean id=\"Log_%1\" valueName=\"Log\"/>\r\n"
                    "<decimal id=\"Time_%1\" valueName=\"Timeout\" minValue=\"1\" maxValue=\"3600\"/>\r\n<text "
                    "id=\"Srv_%1\" valueName=\"Server\" maxLength=\"255\"/>\r\n</elements>\r\n</policy>\r\n")
                    .arg(n,
                         i % 3 == 0   ? QStringLiteral("Machine")
                         : i % 3 == 1 ? QStringLiteral("User")
                                      : QStringLiteral("Both"),
                         QString::number(i % 50));
        adml +=
            QStringLiteral("<string id=\"Pol_%1\">Policy number %1</string>\r\n<string id=\"Pol_%1_Help\">").arg(n) +
            explain + QStringLiteral("</string>\r\n");
        // Each refId must equal an element id written above, such as Mode_7 for policy 7. The
        // defaults fit those elements: item 0 is Fast, and 30 lies within the number's range of 1
        // to 3600.
        presentations += QStringLiteral(
                             "<presentation id=\"Pol_%1\"><dropdownList refId=\"Mode_%1\" defaultItem=\"0\">Mode"
                             "</dropdownList><checkBox refId=\"Log_%1\">Log</checkBox><decimalTextBox "
                             "refId=\"Time_%1\" defaultValue=\"30\" spinStep=\"5\">Timeout</decimalTextBox><textBox "
                             "refId=\"Srv_%1\"><label>Server</label></textBox></presentation>\r\n")
                             .arg(n);
    }
    admx += QStringLiteral("</policies>\r\n</policyDefinitions>\r\n");
    // Fast and Safe are written once here, after the loop, since every policy refers to the same
    // two strings. Then the string table closes and the gathered presentations follow.
    adml += QStringLiteral(
                "<string id=\"Fast\">Fast</string><string id=\"Safe\">Safe</string>\r\n</stringTable>"
                "\r\n<presentationTable>\r\n") +
            presentations + QStringLiteral("</presentationTable></resources></policyDefinitionResources>\r\n");
}

// Takes a Windows path, creates the missing parent folders and replaces an existing file, so each
// size overwrites the files of the one before. The result of mkpath is not looked at: a folder
// that could not be made shows as a failed open. Returns false on that or on a short write.
bool Write(const QString& winPath, const QByteArray& bytes) {
    const QString linux = ToLinuxPath(winPath);
    QDir().mkpath(QFileInfo(linux).absolutePath());
    QFile f(linux);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An empty model holding one ADMX file of the folder, as the folder load
// announces a file before it reads it.
void StartOneFile(const QString& folder, const QString& name) {
    // The reset comes first, since the entry added below must land in an otherwise fresh model.
    // The error rows are cleared apart from it, so after a timing loop they hold only what the
    // last iteration reported.
    ResetTemplateModel();
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    TemplateFiles.emplace_back();
    TemplateFiles.back().Folder = folder;
    // The name goes in without its extension: "bench" stands for bench.admx in the folder and
    // bench.adml in the culture folder.
    TemplateFiles.back().Name = name;
    TemplateFiles.back().CultureFolder = QStringLiteral("en-US");
    TemplateFiles.back().IsADMX = true;
    // Index 1 is the entry just added, which relies on the reset leaving exactly one entry, index
    // 0, in front of it. LoadADMLFile and LoadADMXFile take no arguments, so this state is how
    // they learn which file to read.
    CurrentFileIndex = 1;
    // Mode 1 is the base read. It has to be set each time, because the further-language benchmark
    // leaves mode 3 behind at the end of every iteration.
    ADMLMode = 1;
}

// Each iteration resets the model, then measures the plain read, the parse, the bare walk and the
// load one after another with its own clock. Only the load goes to SetIterationTime; the others
// are summed for the counters, so they lengthen the run but not the reported time.
void BM_ReadADMXPair(benchmark::State& state) {
    World();
    QString admx, adml;
    Generate(int(state.range(0)), admx, adml);
    // Both files start with the UTF-8 byte order mark, and its three bytes count in the MB figure.
    // The other two benchmarks write their files without it.
    const QByteArray admxBytes = QByteArray("\xEF\xBB\xBF") + admx.toUtf8();
    const QByteArray admlBytes = QByteArray("\xEF\xBB\xBF") + adml.toUtf8();
    const QString folder = QStringLiteral("C:\\PolicyDefinitions");
    if (!Write(folder + "\\bench.admx", admxBytes) || !Write(folder + "\\en-US\\bench.adml", admlBytes)) {
        state.SkipWithError("cannot write the files");
        return;
    }
    const QString admxLinux = ToLinuxPath(folder + "\\bench.admx");
    const QString admlLinux = ToLinuxPath(folder + "\\en-US\\bench.adml");
    double worked = 0, read = 0, parsed = 0, walked = 0;
    for (auto _ : state) {
        // With manual timing the reported time is what SetIterationTime receives; the pause keeps
        // the reset out of the library's own processor time.
        state.PauseTiming();
        StartOneFile(folder, QStringLiteral("bench"));
        state.ResumeTiming();

        Clock::time_point start = Clock::now();
        // Declared outside the block because the parse below works on these bytes. The files are
        // closed at the end of the block, so closing them counts as part of the read.
        QByteArray a, b;
        {
            QFile fa(admxLinux), fb(admlLinux);
            fa.open(QIODevice::ReadOnly);
            fb.open(QIODevice::ReadOnly);
            a = fa.readAll();
            b = fb.readAll();
        }
        read += Seconds(start);
        start = Clock::now();
        {
            // The documents live only in this block, so freeing their trees is timed with the
            // parse. load_buffer parses a copy of its own and leaves the bytes unchanged.
            pugi::xml_document da, db;
            da.load_buffer(a.constData(), size_t(a.size()));
            db.load_buffer(b.constData(), size_t(b.size()));
        }
        parsed += Seconds(start);
        start = Clock::now();
        for (const QString& path : {folder + "\\bench.admx", folder + "\\en-US\\bench.adml"}) {
            // Static, so one walker serves both files and all iterations, and its construction is
            // paid for once. The walk is given the path and not the bytes read above, so its time
            // includes loading the file.
            static XMLWalker walker;
            LoadXMLFile(walker, path);
            while (GetNextXMLInfo(walker) != XMLEndOfDocument) {}
        }
        walked += Seconds(start);
        start = Clock::now();
        LoadADMLFile();
        LoadADMXFile();
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    // Checked after the loop, so it sees the rows of the last iteration; every iteration reads the
    // same files.
    if (!ADMXLoadErrorRows.empty() || !ADMXResolveErrorRows.empty()) state.SkipWithError("the files gave error rows");
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["MB"] = double(admxBytes.size() + admlBytes.size()) / 1e6;
    // The sums are in seconds: 0.5 s over 10 iterations gives 50 ms. The x_ ratios divide one sum
    // by another, where the iteration count cancels out.
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["parse_ms"] = parsed / n * 1e3;
    state.counters["walk_ms"] = walked / n * 1e3;
    state.counters["load_ms"] = worked / n * 1e3;
    state.counters["x_read"] = worked / read;
    state.counters["x_parse"] = worked / parsed;
}

// The argument is the number of policies. If the load is linear, load_ms doubles from one size to
// the next while x_parse stays about level.
BENCHMARK(BM_ReadADMXPair)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same ADML file read again as a further language of the loaded file:
// every string and presentation is looked up in the file's records, beside
// pugixml's read and parse of that file as its floor, and the base read of
// it (the program's own).
void BM_ReadFurtherLanguage(benchmark::State& state) {
    World();
    QString admx, adml;
    Generate(int(state.range(0)), admx, adml);
    const QString folder = QStringLiteral("C:\\PolicyDefinitions");
    // The de-DE file gets the same text as the en-US one, so every id in it also exists in the
    // base file and both reads handle equal amounts of text.
    if (!Write(folder + "\\lang.admx", admx.toUtf8()) || !Write(folder + "\\en-US\\lang.adml", adml.toUtf8()) ||
        !Write(folder + "\\de-DE\\lang.adml", adml.toUtf8())) {
        state.SkipWithError("cannot write the files");
        return;
    }
    const QStringList further = {ToLinuxPath(folder + "\\de-DE\\lang.adml")};
    double worked = 0, based = 0, floored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartOneFile(folder, QStringLiteral("lang"));
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        if (plainfloor::PugiReadAndParse(further) == 0) state.SkipWithError("the floor parsed nothing");
        floored += Seconds(start);
        start = Clock::now();
        // The base read, in the mode StartOneFile set; it is timed for x_base and also fills the
        // model that the further language is added to.
        LoadADMLFile();
        based += Seconds(start);
        state.PauseTiming();
        // Untimed, but needed before the languages are set up: the loop over PolicyCount below has
        // no policies to add columns to until the ADMX file is loaded.
        LoadADMXFile();
        // Index 0 is an empty entry, so en-US is language 1 and de-DE is language 2, the numbers
        // CurrentLanguage takes below. The list is set before SizeLanguageModel is called.
        LanguageList = QStringList{QString(), QStringLiteral("en-US"), QStringLiteral("de-DE")};
        SizeLanguageModel();
        CurrentLanguage = 1;
        // Runs while CurrentLanguage is 1, so the base language's columns are in place for every
        // policy before the switch to language 2. Policies are numbered from 1, hence the
        // inclusive end.
        for (qint32 p = 1; p <= PolicyCount; ++p) AddPolicyLanguageColumn(p);
        CurrentLanguage = 2;
        ADMLMode = 3;
        state.ResumeTiming();
        start = Clock::now();
        // The same function as the base read; what differs is the state set just before, language
        // 2 and mode 3. Only this call goes into the reported time.
        LoadADMLFile();
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["base_ms"] = based / n * 1e3;
    state.counters["further_ms"] = worked / n * 1e3;
    state.counters["x_floor"] = worked / floored;
    state.counters["x_base"] = worked / based;
}

BENCHMARK(BM_ReadFurtherLanguage)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One policy of n elements (text boxes, numbers and check boxes in turn),
// each found by its id among the policy's parts: 5,000, 10,000 and 20,000
// show that the read stays linear in the number of elements. The floor is
// the same pair's plain pugixml parse.
void GenerateManyElements(int elements, QString& admx, QString& adml) {
    const QString ns = QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
    admx = QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions revision=\"1.0\" "
               "schemaVersion=\"1.0\" xmlns=\"") +
           ns +
           QStringLiteral(
               "\">\r\n<policyNamespaces><target prefix=\"many\" namespace=\"Bench.Policies.Many\"/>"
               "</policyNamespaces>\r\n<resources minRequiredRevision=\"1.0\"/>\r\n<categories><category "
               "name=\"Cat\" displayName=\"$(string.Cat)\"/></categories>\r\n<policies>\r\n<policy name=\"Big\" "
               "class=\"Machine\" displayName=\"$(string.Big)\" explainText=\"$(string.Big)\" "
               "key=\"Software\\Policies\\Many\" presentation=\"$(presentation.Big)\">\r\n<parentCategory "
               "ref=\"Cat\"/>\r\n<elements>\r\n");
    // The string table is complete and closed here, and the text ends inside the one open
    // presentation. The loop can therefore append controls straight to it, with no separate
    // buffer.
    adml = QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitionResources revision=\"1.0\" "
               "schemaVersion=\"1.0\" xmlns=\"") +
           ns +
           QStringLiteral(
               "\">\r\n<displayName>Many</displayName><description>Many</description>\r\n<resources>"
               "<stringTable>\r\n<string id=\"Cat\">Category</string><string id=\"Big\">Big</string>\r\n"
               "</stringTable>\r\n<presentationTable>\r\n<presentation id=\"Big\">\r\n");
    for (int i = 0; i < elements; ++i) {
        const QString n = QString::number(i);
        // The number is the loop's index and not a count per kind, so the ids run T0, D1, B2, T3
        // and never repeat. For 5,000 elements this gives 1,667 texts, 1,667 numbers and 1,666
        // check boxes.
        switch (i % 3) {
            case 0:
                admx += QStringLiteral("<text id=\"T%1\" valueName=\"T%1\" maxLength=\"255\"/>\r\n").arg(n);
                adml += QStringLiteral("<textBox refId=\"T%1\"><label>Text %1</label></textBox>\r\n").arg(n);
                break;
            case 1:
                admx += QStringLiteral("<decimal id=\"D%1\" valueName=\"D%1\" maxValue=\"9999\"/>\r\n").arg(n);
                adml +=
                    QStringLiteral("<decimalTextBox refId=\"D%1\" defaultValue=\"5\">Number %1</decimalTextBox>\r\n")
                        .arg(n);
                break;
            default:
                admx += QStringLiteral("<boolean id=\"B%1\" valueName=\"B%1\"/>\r\n").arg(n);
                adml += QStringLiteral("<checkBox refId=\"B%1\">Box %1</checkBox>\r\n").arg(n);
                break;
        }
    }
    admx += QStringLiteral("</elements>\r\n</policy>\r\n</policies>\r\n</policyDefinitions>\r\n");
    adml += QStringLiteral("</presentation>\r\n</presentationTable></resources></policyDefinitionResources>\r\n");
}

// The floor parses the bytes held in memory, while the load starts from the files on disk, so
// x_parse includes the cost of reading them. Generating and writing the pair happens once, before
// the loop.
void BM_ReadManyElements(benchmark::State& state) {
    World();
    QString admx, adml;
    GenerateManyElements(int(state.range(0)), admx, adml);
    const QByteArray admxBytes = admx.toUtf8();
    const QByteArray admlBytes = adml.toUtf8();
    const QString folder = QStringLiteral("C:\\PolicyDefinitions");
    if (!Write(folder + "\\many.admx", admxBytes) || !Write(folder + "\\en-US\\many.adml", admlBytes)) {
        state.SkipWithError("cannot write the files");
        return;
    }
    double worked = 0, parsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartOneFile(folder, QStringLiteral("many"));
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        {
            pugi::xml_document da, db;
            da.load_buffer(admxBytes.constData(), size_t(admxBytes.size()));
            db.load_buffer(admlBytes.constData(), size_t(admlBytes.size()));
        }
        parsed += Seconds(start);
        start = Clock::now();
        LoadADMLFile();
        LoadADMXFile();
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    if (!ADMXLoadErrorRows.empty() || !ADMXResolveErrorRows.empty()) state.SkipWithError("the files gave error rows");
    const double n = double(state.iterations());
    // Read from the model after the last load, so it shows whether the parts grew along with the
    // element count asked for.
    state.counters["parts"] = double(PartIndexCount);
    state.counters["parse_ms"] = parsed / n * 1e3;
    state.counters["load_ms"] = worked / n * 1e3;
    state.counters["x_parse"] = worked / parsed;
}

BENCHMARK(BM_ReadManyElements)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

// The BENCHMARK lines register their functions during static initialization, before main starts,
// so only the command line has to be passed on.
int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

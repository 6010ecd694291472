// Loading and walking a large ADMX-like document, as a PolicyDefinitions
// folder of several-MB files needs. The file's load for the walker stands
// beside its floor, measured in the same run: the file read whole and parsed
// by pugixml from the buffer, with no walk; the load and walk node by node
// beside pugixml's parse and walk of the same file (PlainFloors.h).
#include "BenchClock.h"
#include "PlainFloors.h"
#include "foundation/A_MyXML_2.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {
// About targetBytes of policy definitions: categories, policies with
// attributes, nested elements and enumerations, comments and non-ASCII text.
QString MakeAdmxText(qsizetype targetBytes) {
    QString s;
    // The extra 4096 characters leave room for the last policy, which may run past the target, and
    // for the closing tags.
    s.reserve(targetBytes + 4096);
    s += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<policyDefinitions xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.0\" schemaVersion=\"1.0\" "
        "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">\r\n"
        "  <policyNamespaces>\r\n    <target prefix=\"bench\" namespace=\"Bench.Policies\" />\r\n"
        "    <using prefix=\"windows\" namespace=\"Microsoft.Policies.Windows\" />\r\n  </policyNamespaces>\r\n"
        "  <resources minRequiredRevision=\"1.0\" />\r\n  <categories>\r\n");
    for (int c = 0; c < 200; ++c)
        s += QStringLiteral(
                 "    <category name=\"Cat%1\" displayName=\"$(string.Cat%1)\"><parentCategory ref=\"windows:System\" "
                 "/></category>\r\n")
                 .arg(c);
    s += QStringLiteral("  </categories>\r\n  <policies>\r\n");
    // size() counts UTF-16 units, not bytes. The UTF-8 file therefore comes out slightly larger
    // than the target, through the accented letter and the euro sign, and the UTF-16 file about
    // twice as large.
    for (int p = 0; s.size() < targetBytes; ++p) {
        // The first arg fills every %1 and the second every %2. p % 200 keeps the category among
        // the 200 declared above: policy 457 refers to Cat57.
        s += QStringLiteral(
                 "    <!-- Policy %1: caf\u00e9 \u20ac -->\r\n"
                 "    <policy name=\"Policy%1\" class=\"Both\" displayName=\"$(string.Policy%1)\" "
                 "explainText=\"$(string.Policy%1_Help)\" presentation=\"$(presentation.Policy%1)\" "
                 "key=\"Software\\Policies\\Bench\\Area%2\" valueName=\"Value%1\">\r\n"
                 "      <parentCategory ref=\"Cat%2\" />\r\n"
                 "      <supportedOn ref=\"windows:SUPPORTED_Windows7\" />\r\n"
                 "      <enabledValue><decimal value=\"1\" /></enabledValue>\r\n"
                 "      <disabledValue><decimal value=\"0\" /></disabledValue>\r\n"
                 "      <elements>\r\n"
                 "        <enum id=\"Enum%1\" valueName=\"Mode%1\" required=\"true\">\r\n"
                 "          <item displayName=\"$(string.Item%1_0)\"><value><decimal value=\"0\" /></value></item>\r\n"
                 "          <item displayName=\"$(string.Item%1_1)\"><value><string>On &amp; "
                 "off</string></value></item>\r\n"
                 "        </enum>\r\n"
                 "        <text id=\"Text%1\" valueName=\"Text%1\" maxLength=\"255\" />\r\n"
                 "      </elements>\r\n"
                 "    </policy>\r\n")
                 .arg(p)
                 .arg(p % 200);
    }
    s += QStringLiteral("  </policies>\r\n</policyDefinitions>\r\n");
    return s;
}

struct BenchFiles {
    QTemporaryDir dir;
    QString utf8, utf16;
    qint64 utf8Size = 0, utf16Size = 0;
    // Both files hold the same text, so their results differ only by encoding. They are closed
    // when the constructor returns, before a benchmark opens them.
    BenchFiles() {
        const QString text = MakeAdmxText(5 * 1024 * 1024);
        utf8 = dir.path() + QStringLiteral("/bench.admx");
        utf16 = dir.path() + QStringLiteral("/bench16.adml");
        QFile f8(utf8), f16(utf16);
        f8.open(QIODevice::WriteOnly);
        utf8Size = f8.write(text.toUtf8());
        f16.open(QIODevice::WriteOnly);
        // The two bytes are the little-endian byte order mark. The XML declaration still says
        // utf-8 in this file, so the mark is what tells a reader the real encoding.
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // little-endian host
        utf16Size = f16.write(le);
    }
};

BenchFiles& Files() {
    // Built on the first call and shared from then on, because the library may call a benchmark
    // function several times while it settles on an iteration count. The directory is removed at
    // program exit.
    static BenchFiles files;
    return files;
}

void BM_LoadXMLFile(benchmark::State& state, bool utf16) {
    using benchclock::Clock;
    using benchclock::Seconds;
    // This call also makes sure the files exist before any clock starts.
    const QString name = utf16 ? Files().utf16 : Files().utf8;
    XMLWalker walker;
    double load = 0, floor = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            // The file, its bytes and the parsed document are all released before the floor's time
            // is taken, so their cleanup is part of it.
            QFile f(name);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            pugi::xml_document document;
            if (!document.load_buffer(bytes.constData(), size_t(bytes.size()))) state.SkipWithError("parse failed");
        }
        floor += Seconds(start);
        start = Clock::now();
        // An empty result means success. The same walker is reused by every pass, so replacing the
        // previous document is part of the measured load from the second pass on.
        QString r = LoadXMLFile(walker, name);
        if (!r.isEmpty()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(walker.NodeLists[0].size());
        const double t = Seconds(start);
        load += t;
        state.SetIterationTime(t);
    }
    // At least 1, so the division below holds even when an error ended the run before a pass was
    // counted.
    const double n = double(std::max<int64_t>(1, state.iterations()));
    // Uses the size on disk, so for the same text the UTF-16 run counts about twice the bytes of
    // the UTF-8 run.
    state.SetBytesProcessed(state.iterations() * (utf16 ? Files().utf16Size : Files().utf8Size));
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = floor > 0 ? load / floor : 0;
}

void BM_LoadAndWalk(benchmark::State& state) {
    using benchclock::Clock;
    using benchclock::Seconds;
    XMLWalker walker;
    qint64 nodes = 0, floorNodes = 0;
    double walked = 0, floor = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            std::vector<QString> texts;
            // Assigned, not added up: floorNodes is the count of one pass, whereas nodes grows
            // over all passes and is divided by n at the end.
            floorNodes = plainfloor::PugiWalk(Files().utf8, texts);
            benchmark::DoNotOptimize(texts.data());
        }
        floor += Seconds(start);
        start = Clock::now();
        if (!LoadXMLFile(walker, Files().utf8).isEmpty()) state.SkipWithError("load failed");
        // Fetches one code per step and stops at XMLEndOfDocument, which is not counted as a node.
        // Load and walk share one clock, as parse and walk do in the floor.
        for (short code; (code = GetNextXMLInfo(walker)) != XMLEndOfDocument;) {
            ++nodes;
            benchmark::DoNotOptimize(code);
        }
        const double t = Seconds(start);
        walked += t;
        state.SetIterationTime(t);
    }
    // A floor that visited no nodes would make the ratio meaningless, so the run is reported as an
    // error.
    if (floorNodes == 0) state.SkipWithError("the floor parsed nothing");
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * Files().utf8Size);
    state.counters["nodes"] = benchmark::Counter(double(nodes) / n);
    state.counters["floor_nodes"] = double(floorNodes);
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = floor > 0 ? walked / floor : 0;
}

void BM_DecodeUTF8(benchmark::State& state) {
    QFile f(Files().utf8);
    f.open(QIODevice::ReadOnly);
    // Read once outside the loop, so only the decoding and the release of its result are timed.
    const QByteArray bytes = f.readAll();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeUTF8(bytes).size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
}  // namespace

// The second argument becomes part of the benchmark's name and the third is passed as utf16. With
// manual time the library sees only the load set by SetIterationTime, not the floor measured in
// the same pass.
BENCHMARK_CAPTURE(BM_LoadXMLFile, utf8, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadXMLFile, utf16, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndWalk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUTF8)->Unit(benchmark::kMillisecond);

// The stock main is enough, as nothing here creates a widget or needs a QApplication.
BENCHMARK_MAIN();

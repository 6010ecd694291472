// The Preferences reader on hostile nesting: elements nested deep inside an
// item, and collections nested deep, each level naming itself in a column.
// With items at the bottom of collections nested deep, each item takes the
// columns of the first 100 levels only, so its row stays bounded too.
// Time and peak heap must grow linearly with the file; the floor is
// pugixml's parse and walk of the same bytes (PlainFloors.h), each name,
// value and text made a string.
#include "BenchWorld.h"
#include "PlainFloors.h"

#include "acquisition/GpoModel.h"
#include "platform/Paths.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>

// Peak heap in use: every allocation of the program passes through here.
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
void Took(void* p) {
    if (!p) return;
    const long long now = liveBytes += (long long)malloc_usable_size(p);
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
}
void Gave(void* p) {
    if (p) liveBytes -= (long long)malloc_usable_size(p);
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Took(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Took(p);
    return p;
}
void* realloc(void* old, size_t n) {
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, n);
    if (p || n == 0) liveBytes -= before;
    Took(p);
    return p;
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Took(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return 12;
    *out = p;
    return 0;
}
void free(void* p) {
    Gave(p);
    __libc_free(p);
}
}

namespace {
const QString kFile = QStringLiteral(
    "\\\\DC1\\SYSVOL\\corp.example\\Policies\\{00000001-0000-4000-8000-000000000000}"
    "\\Machine\\Preferences\\Drives\\Drives.xml");

void Write(const QByteArray& bytes) { bench::ReaderWorld().Write(kFile, bytes); }

QByteArray Repeat(const char* piece, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

const QByteArray kItem = "<Drive name=\"Z:\"><Properties letter=\"Z\"/></Drive>";

QByteArray DeepElements(int depth) {
    return "<Drives><Drive name=\"H:\"><Properties letter=\"H\">" + Repeat("<x a=\"1\">", depth) +
           Repeat("</x>", depth) + "</Properties></Drive>" + kItem + "</Drives>";
}

QByteArray DeepCollections(int depth) {
    return "<Drives>" + Repeat("<Collection name=\"c\" disabled=\"1\">", depth) + Repeat("</Collection>", depth) +
           kItem + "</Drives>";
}

QByteArray DeepCollectionsWithItems(int depth) {
    return "<Drives>" + Repeat("<Collection name=\"c\" disabled=\"1\">", depth) + kItem + kItem +
           Repeat("</Collection>", depth) + kItem + "</Drives>";
}

// Parsing and walking the bytes with pugixml.
double FloorSeconds(benchmark::State& state) {
    const QString linux = ToLinuxPath(kFile);
    const auto start = bench::Clock::now();
    std::vector<QString> texts;
    if (plainfloor::PugiWalk(linux, texts) == 0) state.SkipWithError("the floor parsed nothing");
    benchmark::DoNotOptimize(texts.data());
    return bench::Seconds(start);
}

void Run(benchmark::State& state, const QByteArray& bytes) {
    Write(bytes);
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    AddGpoEntry();
    CurrentExt = PreferencesExt;
    double floor = 0, read = 0;
    long long peak = 0;
    size_t rows = 0;
    for (auto _ : state) {
        NewSettings.assign(1, SettingEntry{});
        const long long base = liveBytes.load();
        peakBytes = base;
        const auto start = bench::Clock::now();
        ProcessPreferences(kFile, 1);
        read += bench::Seconds(start);
        peak = std::max(peak, peakBytes.load() - base);
        rows = NewSettings.size() - 1;
        state.PauseTiming();
        NewSettings.assign(1, SettingEntry{});
        floor += FloorSeconds(state);
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["KB"] = double(bytes.size()) / 1e3;
    state.counters["rows"] = double(rows);
    state.counters["peakMB"] = double(peak) / 1e6;
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["ratio"] = floor > 0 ? read / floor : 0;
}

void BM_DeepElements(benchmark::State& state) { Run(state, DeepElements(int(state.range(0)))); }
void BM_DeepCollections(benchmark::State& state) { Run(state, DeepCollections(int(state.range(0)))); }
void BM_DeepCollectionsWithItems(benchmark::State& state) { Run(state, DeepCollectionsWithItems(int(state.range(0)))); }
}  // namespace

BENCHMARK(BM_DeepElements)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepCollections)->Arg(500)->Arg(1000)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepCollectionsWithItems)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

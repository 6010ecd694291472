// The link diagram on two generated data sets of n containers, n GPOs and
// 4n links each: opening it (both diagrams built, the visibility and the
// layout pass) with the Differences comparison, one repaint of a scrolled
// pane, and collapsing and opening the first domain's tree. Each figure
// prints beside a floor measured in the same run: for the build a plain pass
// that copies every caption, measures every GPO name and hashes every link's
// key once; for the repaint the same number of boxes and lines drawn on a
// plain image as lines; for the collapse one pass writing a field of every container.
#include "BenchClock.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "domainviews/LinkDiag.h"
#include "domainviews/SubsetHandOver.h"
#include "platform/QtUi.h"
#include "runstate/ExtensionTable.h"
#include "startup/Navigation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {
constexpr int kLastExt = 45;

using benchclock::Seconds;

// Data set k: two domains, containers nested up to six deep in the order
// the loader stores them (parents first, each subtree contiguous), four links
// each, every tenth disabled, GPOs filtered in several ways. Data set 1 is
// the same with every fiftieth container blocking and every thirtieth GPO's
// deny list changed, so the comparison has work on both paths.
void BuildDataSet(short k, int n) {
    FirstGPO[k] = qint32(GPOs.size()) - 1;
    FirstOU[k] = qint32(OU.size()) - 1;
    FirstConnection[k] = qint32(Connection.size()) - 1;
    for (int i = 0; i < n; ++i) {
        const qint32 g = AddGpoEntry();
        GPOEntry& gpo = GPOs[size_t(g)];
        gpo.name = i % 13 == 0 ? QStringLiteral("A rather long generated policy name number %1").arg(i)
                               : QStringLiteral("Policy %1").arg(i);
        gpo.Domain = i % 5 == 0 ? QStringLiteral("SALES") : QStringLiteral("CORP");
        gpo.GUID = QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0'));
        gpo.Allowlist = i % 3 == 0 ? QStringLiteral("Sales Staff") : QStringLiteral("Authenticated User");
        gpo.Denylist = i % 7 == 0 || (k == 1 && i % 30 == 0) ? QStringLiteral("Bob") : QString();
    }
    NumGPO[k] = n;
    std::vector<qint32> lastAtDepth(8, 0);
    for (int i = 0; i < n; ++i) {
        OUEntry ou;
        const bool secondDomain = i >= n / 2;
        ou.Domain = secondDomain ? QStringLiteral("SALES") : QStringLiteral("CORP");
        const qint32 index = qint32(OU.size());
        int depth = 0;
        if (i == 0 || i == n / 2) {
            ou.name = ou.ADsPath = QStringLiteral("[Domain]");
        } else {
            depth = 1 + (i * 7) % 6;
            while (depth > 1 && lastAtDepth[size_t(depth - 1)] == 0) --depth;
            ou.Parent = lastAtDepth[size_t(depth - 1)];
            ou.name = (depth > 1 ? OU[size_t(ou.Parent)].name + QLatin1Char('\\') : QString()) +
                      QStringLiteral("Unit%1").arg(i);
            ou.ADsPath = QStringLiteral("dc1.corp.example/OU=Unit%1,DC=corp,DC=example").arg(i);
        }
        if (i == n / 2) std::fill(lastAtDepth.begin(), lastAtDepth.end(), 0);
        lastAtDepth[size_t(depth)] = index;
        for (size_t d = size_t(depth) + 1; d < lastAtDepth.size(); ++d) lastAtDepth[d] = 0;
        ou.Level = short(depth);
        ou.GPOptions = (i % 40 == 7 || (k == 1 && i % 50 == 3)) ? 1 : 0;
        ou.Numlinks = 4;
        OU.push_back(ou);
        for (short l = 1; l <= 4; ++l) {
            ConnectionEntry link;
            link.OUSource = index;
            link.GPOSource = FirstGPO[k] + 1 + qint32((qint64(i) * 31 + l * 977) % n);
            link.LinkOptions = (i + l) % 10 == 0 ? 1 : 0;
            link.LinkOrder = l;
            Connection.push_back(link);
        }
    }
    NumOU[k] = n;
    NumConnection[k] = 4 * n;
}

void BuildModel(int n) {
    ExtDescriptor.assign(1, ExtDescriptorEntry{});
    for (int e = 1; e <= kLastExt; ++e) ExtDescriptor.push_back({QString(), QStringLiteral("Extension %1").arg(e)});
    CreateGpoModelArrays(kLastExt);
    DomainInfo.resize(3);
    DomainInfo[1].Domain = QStringLiteral("CORP");
    DomainInfo[2].Domain = QStringLiteral("SALES");
    BuildDataSet(0, n);
    BuildDataSet(1, n);
    DataSetDescription = {QStringLiteral("Current Policy"), QStringLiteral("Policies from C:\\Archive")};
}

// The floor of the build: what any diagram of these records must do once.
qint64 PlainBuild(const QFontMetrics& metrics) {
    std::vector<QString> captions;
    captions.reserve(OU.size() + GPOs.size());
    qint64 widths = 0;
    for (size_t i = 1; i < OU.size(); ++i) captions.push_back(OU[i].name.mid(OU[i].name.lastIndexOf('\\') + 1));
    for (size_t g = 1; g < GPOs.size(); ++g) {
        captions.push_back(DomainPrefix(GPOs[g].Domain) + GPOs[g].name);
        widths += metrics.horizontalAdvance(captions.back());
    }
    QHash<QString, qint32> keys;
    keys.reserve(qsizetype(Connection.size()));
    for (size_t c = 1; c < Connection.size(); ++c) {
        const ConnectionEntry& l = Connection[c];
        keys.insert(OU[size_t(l.OUSource)].Domain + OU[size_t(l.OUSource)].ADsPath + GPOs[size_t(l.GPOSource)].GUID,
                    qint32(c));
    }
    return widths + keys.size() + qint64(captions.size());
}

void BM_OpenAndCompare(benchmark::State& state) {
    const int n = int(state.range(0));
    BuildModel(n);
    double worked = 0, compared = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto w = std::make_unique<LinkDiag>();
        w->Load();
        worked += Seconds(start);
        start = std::chrono::steady_clock::now();
        w->ViewMode[3]->trigger();
        compared += Seconds(start);
        start = std::chrono::steady_clock::now();
        w->CheckSame();
        state.counters["checksame_ms"] = Seconds(start) * 1e3;
        start = std::chrono::steady_clock::now();
        w->HideShowEverything();
        state.counters["visibility_ms"] = Seconds(start) * 1e3;
        start = std::chrono::steady_clock::now();
        w->Form_Resize();
        state.counters["layout_ms"] = Seconds(start) * 1e3;
        benchmark::DoNotOptimize(w->OrgName.size());
        const QFontMetrics metrics(w->Frame1[0]->font());
        w.reset();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainBuild(metrics));
        floored += Seconds(start);
        ++runs;
    }
    state.counters["links"] = 8.0 * n;
    state.counters["open_ms"] = worked / double(runs) * 1e3;
    state.counters["compare_ms"] = compared / double(runs) * 1e3;
    state.counters["figure_ms"] = (worked + compared) / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["target_ms"] = 500.0 * n / 5000;
}

void BM_ScrolledRepaint(benchmark::State& state) {
    const int n = int(state.range(0));
    BuildModel(n);
    auto w = std::make_unique<LinkDiag>();
    w->Load();
    w->show();
    w->ViewMode[2]->trigger();
    QScrollBar* bar = w->VScroll1[0];
    bar->setValue(bar->maximum() / 2);
    w->VScroll2[0]->setValue(w->VScroll2[0]->maximum() / 3);
    LinkDiagPane* pane = w->Frame1[0];
    QImage plain(pane->size(), QImage::Format_ARGB32_Premultiplied);
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The pane drawn into a picture of its own: its whole paint event.
        benchmark::DoNotOptimize(pane->grab().width());
        worked += Seconds(start);
        const int items = pane->PaintedItems();
        start = std::chrono::steady_clock::now();
        {
            QPainter p(&plain);
            p.fillRect(plain.rect(), Qt::white);
            p.setPen(QPen(Qt::darkGreen, 2));
            for (int i = 0; i < items; ++i) p.drawLine(290, (i * 18) % plain.height(), 390, (i * 37) % plain.height());
        }
        floored += Seconds(start);
        ++runs;
        state.counters["painted"] = items;
    }
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
    state.counters["target_ms"] = 50.0;
}

void BM_CollapseAndOpen(benchmark::State& state) {
    const int n = int(state.range(0));
    BuildModel(n);
    auto w = std::make_unique<LinkDiag>();
    w->Load();
    w->ViewMode[2]->trigger();
    const qint32 root = FirstOU[0] + 1;
    double worked = 0, floored = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        w->Image3_Click(root);
        w->Image2_Click(root);
        worked += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 1; i < OU.size(); ++i) OU[i].Displayed = !OU[i].Displayed;
        floored += Seconds(start);
        ++runs;
    }
    state.counters["figure_ms"] = worked / double(runs) * 1e3;
    state.counters["floor_ms"] = floored / double(runs) * 1e3;
}
}  // namespace

BENCHMARK(BM_OpenAndCompare)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrolledRepaint)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CollapseAndOpen)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The diagram's marks and window places go to a world of this run.
    QTemporaryDir world;
    qputenv("OLTRANE_WORLD", world.path().toUtf8());
    QApplication app(argc, argv);
    SetUi(MakeQtUi());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

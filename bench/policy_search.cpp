// The policy search over a generated .adm template of 10,000, 20,000 and
// 40,000 policies in the template editor window (AdmBenchTemplate.h): First,
// then Next until "No match found", every item ticked, registry boxes
// included, for a value-name fragment that eleven policies hold at every size,
// beside its floor: the policy states of the Machine and User branches
// (CalcSubtreePolicyStates, which every registry test needs) plus one
// contains test of every policy name and explanation (goal 2x). Next goes on
// from the last hit, so the whole run costs one walk: the sizes show it
// grows linearly.
#include "AdmBenchTemplate.h"
#include "BenchClock.h"
#include "BenchWorld.h"
#include "WidgetBenchMain.h"
#include "app/Wiring.h"
#include "editor/PolSearch.h"
#include "editor/ZMainScreen.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"
#include "startup/StartupSettings.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

#include <QLabel>
#include <QLineEdit>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

ScriptedUi& Scripted() { return static_cast<ScriptedUi&>(CurrentUi()); }

void BM_PolicySearch(benchmark::State& state) {
    bench::World();
    InstallProgramWiring();
    QuintalMode = true;
    IgnoreADMX = true;
    qint64 lines = 0;
    const QString path = QStringLiteral("C:\\Bench\\search%1.adm").arg(state.range(0));
    bench::World().Write(path, ToCodePage(admbench::Template(int(state.range(0)), lines)));
    double floored = 0, worked = 0;
    int hits = 0;
    for (auto _ : state) {
        ResetTemplateModel();
        auto* w = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
        w->Load();
        w->OpenADMFile(path);
        SetSearchDefaults();
        PolSearchSource = 1;
        PolSearchFindNext = 0;

        // The floor: the states every registry test computes, and one test
        // of every name and explanation.
        Clock::time_point start = Clock::now();
        ManagedKeys.assign(1, ManagedKey());
        ManagedKeyPaths.assign(1, ManagedKey());
        for (const char* root : {"M", "U"}) CalcSubtreePolicyStates(*w->TreeHost, w->TreeHost->FindNode(root));
        const QString needle = QStringLiteral("ENABLED777");
        int found = 0;
        for (qint32 p = 1; p <= PolicyCount; ++p) {
            found += TemplateText(PolicyArray[size_t(p)].DisplayName).toUpper().contains(needle);
            found += GetPolicyExplain(p).toUpper().contains(needle);
        }
        benchmark::DoNotOptimize(found);
        floored += Seconds(start);

        PolSearch search(*w);
        search.Text1->setText(QStringLiteral("enabled777"));
        hits = 0;
        start = Clock::now();
        const qsizetype boxes = Scripted().MsgBoxTexts().size();
        search.SearchButton_Click(0);
        while (Scripted().MsgBoxTexts().size() == boxes) {
            ++hits;
            search.SearchButton_Click(1);
        }
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
        Scripted().Clear();
        delete TheZMainScreen.data();
    }
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["hits"] = double(hits);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["search_ms"] = worked / n * 1e3;
    state.counters["ratio"] = worked / floored;
}

BENCHMARK(BM_PolicySearch)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

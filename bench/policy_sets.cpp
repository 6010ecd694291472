// The template editor's policy sets of five domains (1,250 / 2,500 / 5,000
// generated directory rows): the GPO model filled row by row as the
// directory read fills it, then both Show Base/Alternate Policies menus
// built. Floor in the same run: the same texts copied into plain records and
// as many plain actions made in a menu and removed again (goal 3x, linear).
#include "BenchWorld.h"
#include "WidgetBenchMain.h"
#include "acquisition/DomainInfo.h"
#include "app/Wiring.h"
#include "editor/PolicySets.h"
#include "editor/ZMainScreen.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <QAction>
#include <QMenu>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

struct Row {
    QString domain;
    PolicySetObject object;
};

std::vector<Row> MakeRows(int count) {
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    const QString admin = QLatin1Char('[') + ExtDescriptor[size_t(AdminTemplateExt)].GUID +
                          QStringLiteral("{D02B1F73-3407-48AE-BA88-E8213C6761F1}]");
    for (int i = 0; i < count; ++i) {
        Row r;
        r.domain = QStringLiteral("DOM%1").arg(i % 5);
        // Names out of order, with duplicates in other letter case.
        r.object.DisplayName =
            (i % 3 ? QStringLiteral("Policy ") : QStringLiteral("policy ")) + QString::number((i * 7919) % count);
        r.object.FileSysPath = QStringLiteral("\\\\dc\\sysvol\\x\\Policies\\{%1-0000-0000-0000-000000000000}")
                                   .arg(i, 8, 10, QLatin1Char('0'));
        r.object.UserExtensions = i % 4 ? admin : QString();
        r.object.MachineExtensions = admin;
        rows.push_back(std::move(r));
    }
    return rows;
}

void BM_PolicySets(benchmark::State& state) {
    bench::World();
    if (AdminTemplateExt == 0) AddExtensionNames();
    InstallProgramWiring();
    QuintalMode = true;
    const std::vector<Row> rows = MakeRows(int(state.range(0)));
    ZMainScreen window;
    double floor = 0, work = 0;
    for (auto _ : state) {
        // The floor: the texts into plain records, a plain action each.
        {
            struct Plain {
                QString domain, name, path;
            };
            // Its menu goes within the timing, as the menus' rebuild removes
            // the entries of the build before.
            auto* menu = new QMenu;
            const Clock::time_point start = Clock::now();
            std::vector<Plain> plain;
            plain.reserve(rows.size());
            for (const Row& r : rows) plain.push_back({r.domain, r.object.DisplayName, r.object.FileSysPath});
            for (const Plain& p : plain) {
                auto* a = new QAction(menu);
                a->setText(p.name);
                a->setData(p.path);
                a->setCheckable(true);
                menu->addAction(a);
            }
            delete menu;
            floor += Seconds(start);
        }
        bench::FreshModel();
        const Clock::time_point start = Clock::now();
        for (const Row& r : rows) {
            if (CurrentDomain.Domain != r.domain) CurrentDomain.Domain = r.domain;
            AppendPolicySet(r.object);
        }
        NumGPO[0] = qint32(GPOs.size()) - 1;
        window.LoadmenuKeys();
        const double took = Seconds(start);
        work += took;
        state.SetIterationTime(took);
    }
    const double n = double(state.iterations());
    state.counters["entries"] =
        double(window.aa[1].size() + window.aa[2].size() + window.aa[3].size() + window.aa[4].size());
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["sets_ms"] = work / n * 1e3;
    state.counters["x_floor"] = work / floor;
}

BENCHMARK(BM_PolicySets)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

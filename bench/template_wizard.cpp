// The template wizard's category step over a generated .adm file of 2,500,
// 5,000 and 10,000 categories per side, nested up to ten deep, loaded into
// the template editor's window: the step opened (Machine side), switched to
// User and back. Floor, same run: the same nodes added in the same order to
// a plain TemplateTreeWidget, once per side shown. Goal: within 2x the
// floor, and linear in the categories.
#include "BenchClock.h"
#include "BenchWorld.h"
#include "WidgetBenchMain.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/ZMainScreen.h"
#include "platform/Text.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz2.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QHash>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
using bench::World;
using benchclock::Clock;
using benchclock::Seconds;

// Chains of ten nested categories, on both sides.
QString NestedTemplate(int categories) {
    QString text;
    for (const char* side : {"MACHINE", "USER"}) {
        text += QStringLiteral("CLASS ") + QLatin1String(side) + QStringLiteral("\r\n");
        for (int c = 0; c < categories; c += 10) {
            const int depth = std::min(10, categories - c);
            for (int d = 0; d < depth; ++d) text += QStringLiteral("CATEGORY \"Area %1\"\r\n").arg(c + d);
            for (int d = 0; d < depth; ++d) text += QStringLiteral("END CATEGORY\r\n");
        }
    }
    return text;
}

struct Copied {
    QString key, text;
    int image;
    QString parentKey;  // empty: the root
};

void BM_TemplateWizardSides(benchmark::State& state) {
    World();
    InstallProgramWiring();
    QuintalMode = true;
    const int categories = int(state.range(0));
    const QString path = QStringLiteral("C:\\Bench\\wizard.adm");
    World().Write(path, ToCodePage(NestedTemplate(categories)));
    double wizard = 0, floor = 0, measured = 0;
    size_t copiedNodes = 0;
    for (auto _ : state) {
        ResetTemplateModel();
        auto* w = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
        w->ClearIt_Click();
        w->OpenADMFile(path);
        ADMXEditing = false;
        WizardFileIndex = qint32(TemplateFiles.size()) - 1;
        Wiz1 first;

        Clock::time_point start = Clock::now();
        {
            Wiz2 step(first);
            step.Option1[1]->click();
            step.Option1[0]->click();
            wizard += Seconds(start);
            copiedNodes = 0;
            for (QTreeWidgetItemIterator it(step.tree); *it; ++it) ++copiedNodes;
        }

        // The floor: the nodes of each side shown, in the step's order, into a plain tree.
        std::array<std::vector<Copied>, 2> nodes;
        for (int side = 0; side < 2; ++side) {
            QTreeWidget source;
            TemplateTreeWidget copy(&source);
            CopyWizardSide(*w->TreeHost, copy, side == 0 ? QLatin1Char('M') : QLatin1Char('U'), false, WizardFileIndex);
            for (QTreeWidgetItemIterator it(&source); *it; ++it) {
                const TreeNodeId n = copy.IdOf(*it);
                nodes[size_t(side)].push_back({copy.NodeKey(n), copy.NodeText(n), copy.NodeImage(n),
                                               copy.Parent(n) ? copy.NodeKey(copy.Parent(n)) : QString()});
            }
        }
        // Parents by position, found before the clock starts: the floor looks up nothing.
        std::array<std::vector<size_t>, 2> parents;
        for (int side = 0; side < 2; ++side) {
            QHash<QString, size_t> at;
            const auto& list = nodes[size_t(side)];
            for (size_t i = 0; i < list.size(); ++i) {
                at.insert(list[i].key, i);
                parents[size_t(side)].push_back(list[i].parentKey.isEmpty() ? SIZE_MAX : at.value(list[i].parentKey));
            }
        }
        {
            QTreeWidget plain;
            TemplateTreeWidget host(&plain);
            std::vector<TreeNodeId> ids;
            const Clock::time_point floorStart = Clock::now();
            for (int side : {0, 1, 0}) {
                host.Clear();
                const auto& list = nodes[size_t(side)];
                const auto& up = parents[size_t(side)];
                ids.assign(list.size(), 0);
                for (size_t i = 0; i < list.size(); ++i)
                    ids[i] = host.AddNode(up[i] == SIZE_MAX ? 0 : ids[up[i]], list[i].key, list[i].text, list[i].image,
                                          list[i].image);
            }
            floor += Seconds(floorStart);
        }
        state.SetIterationTime(wizard - measured);
        measured = wizard;
    }
    const double n = double(state.iterations());
    state.counters["categories_per_side"] = categories;
    state.counters["nodes_shown"] = double(copiedNodes);
    state.counters["wizard_ms"] = wizard / n * 1e3;
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["x_floor"] = wizard / floor;
}

BENCHMARK(BM_TemplateWizardSides)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

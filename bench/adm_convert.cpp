// Converting a large loaded .adm template into a new ADMX file: the
// generated template of AdmBenchTemplate.h (policies in 100 categories, each
// with a drop-down list, an edit text and a numeric part), opened in the
// template editor window, then Convert in "ADM to ADMX Conversion", which
// pastes every category with its policies into the new file through the
// editor's category clipboard. The floor is LoadADMFile of the same file
// into a bare tree, measured in the same run; 2,500, 5,000 and 10,000
// policies show that the conversion grows linearly (goal: within 3x of the
// floor).
#include "AdmBenchTemplate.h"
#include "BenchClock.h"
#include "WidgetBenchMain.h"

#include "app/Wiring.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/ZConvertADMForm.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

using benchclock::Clock;
using benchclock::Seconds;

int prompts = 0;

struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        auto ui = std::make_unique<ScriptedUi>();
        ui->onUnexpected = [](const QString& why) {
            ++prompts;
            std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why));
        };
        SetUi(std::move(ui));
    }
};
BenchWorld& World() {
    static BenchWorld world;
    return world;
}
ScriptedUi& Scripted() { return static_cast<ScriptedUi&>(CurrentUi()); }

bool WriteTemplate(const QString& path, int policies) {
    qint64 lines = 0;
    const QString text = admbench::Template(policies, lines);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString linux = ToLinuxPath(path);
    QDir().mkpath(QFileInfo(linux).absolutePath());
    QFile f(linux);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Policies owned by the file.
qint32 PoliciesOf(qint32 file) {
    qint32 n = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) n += PolicyArray[size_t(p)].OwnerFile == file;
    return n;
}

void BM_ConvertADMToADMX(benchmark::State& state) {
    World();
    InstallProgramWiring();
    QuintalMode = true;
    ADMXDirectory = QStringLiteral("C:\\PolicyDefinitions");
    DefaultLanguage = QStringLiteral("en-US");
    QDir().mkpath(ToLinuxPath(ADMXDirectory));
    const QString path = QStringLiteral("C:\\Templates\\bench.adm");
    if (!WriteTemplate(path, int(state.range(0)))) {
        state.SkipWithError("cannot write the template");
        return;
    }
    double floored = 0, converted = 0;
    qint32 source = 0, copies = 0;
    for (auto _ : state) {
        // The floor: the same file read into a bare tree.
        {
            ResetTemplateModel();
            QTreeWidget widget;
            TemplateTreeWidget tree(&widget);
            ResetTemplateTree(tree);
            const Clock::time_point start = Clock::now();
            LoadADMFile(path, tree);
            floored += Seconds(start);
            source = PolicyCount;
        }

        ResetTemplateModel();
        auto* w = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
        w->show();
        w->OpenADMFile(path);
        {
            ZConvertADMForm form(*w->TreeHost, w);
            form.show();
            form.ListView1->topLevelItem(0)->setSelected(true);
            Scripted().AnswerModal(
                [](QDialog* d) {
                    auto* p = static_cast<ZADMXProperties*>(d);
                    p->Command1[0]->click();
                    return p->result();
                },
                QStringLiteral("ZADMXProperties"));
            const Clock::time_point start = Clock::now();
            form.ConvertIt_Click();
            const double t = Seconds(start);
            converted += t;
            state.SetIterationTime(t);
        }
        copies = PoliciesOf(qint32(TemplateFiles.size()) - 1);
        // Discard everything: the next iteration starts without the window.
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
        delete w;
    }
    if (prompts) state.SkipWithError("a prompt opened");
    if (copies != source) state.SkipWithError("the new file does not hold every policy");
    const double n = double(state.iterations());
    state.counters["policies"] = double(source);
    state.counters["copied"] = double(copies);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["convert_ms"] = converted / n * 1e3;
    state.counters["ratio"] = converted / floored;
}

BENCHMARK(BM_ConvertADMToADMX)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

// The policy states of a full template set against a large policy set:
// policies in 100 categories, each with its own value, an action-list
// entry, an edit text, a three-item drop-down list, a check box and a list
// box, one registry key per policy; the policy set holds ten registry
// settings under each key, a tenth of which match a policy value. Each size
// times the key index build and every policy's state, beside its floor: one
// pass over the settings that upper-cases each key path (what any index of
// them costs), with their ratio. Half, full and double size show that the
// computation grows linearly.
#include "BenchClock.h"
#include "platform/ScriptedUi.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using benchclock::Clock;
using benchclock::Seconds;

struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        auto ui = std::make_unique<ScriptedUi>();
        ui->onUnexpected = [](const QString& why) { std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why)); };
        SetUi(std::move(ui));
        AddExtensionNames();
    }
};

QString KeyOf(int p) { return QStringLiteral("Software\\Policies\\Morvit\\Area%1\\Setting%2").arg(p % 100).arg(p); }

qint32 AddAction(const QString& key, const QString& name, short onType, const QString& on, short offType,
                 const QString& off) {
    IncrementNumActions();
    ActionList[size_t(ActionCount)] = ActionEntry{key, name, {onType, offType}, {on, off}};
    return ActionCount;
}

void AddPart(short type, qint32 index) {
    IncrementNumParts();
    PartIndex[size_t(PartIndexCount)] = PartIndexEntry{type, index};
}

// The template model: 100 categories, policies spread over them.
void MakeTemplates(int policies) {
    ResetTemplateModel();
    TemplateFiles.push_back(TemplateFileEntry{});
    TemplateFiles.back().Name = QStringLiteral("bench.adm");
    for (int c = 0; c < 100; ++c) {
        Categories.emplace_back();
        Categories.back().OwnerFile = 1;
        Categories.back().Key = QStringLiteral("Software\\Policies\\Morvit\\Area%1").arg(c);
    }
    for (int p = 0; p < policies; ++p) {
        const QString key = KeyOf(p), n = QString::number(p);
        NewPolicyRecord();
        PolicyEntry& policy = PolicyArray[size_t(PolicyCount)];
        policy.Key = key;
        policy.OwnerFile = 1;
        policy.GPOIndex = 1;
        AddAction(QString(), QStringLiteral("Enabled") + n, TypeNumeric, QStringLiteral("1"), TypeNumeric,
                  QStringLiteral("0"));
        AddAction(key + QStringLiteral("\\Extra"), QStringLiteral("Mode"), TypeString, QStringLiteral("on"), TypeDelete,
                  QString());
        policy.NumValues = 2;
        EditTextParts.push_back(EditTextPart{});
        EditTextParts.back().ValueName = QStringLiteral("Name") + n;
        AddPart(PartEditText, qint32(EditTextParts.size()) - 1);
        DropDownListParts.push_back(DropDownListPart{});
        DropDownListPart& d = DropDownListParts.back();
        d.KeyList[1].ValueName = QStringLiteral("Level") + n;
        d.ItemNames = {0, 1, 2, 3};
        d.Items.assign(2, std::vector<DropListItem>(4));
        for (int i = 1; i <= 3; ++i) d.Items[1][size_t(i)] = DropListItem{TypeNumeric, QString::number(i)};
        AddPart(PartDropDownList, qint32(DropDownListParts.size()) - 1);
        CheckBoxParts.push_back(CheckBoxPart{});
        CheckBoxParts.back().FirstAction = AddAction(QString(), QStringLiteral("Flag") + n, TypeNumeric,
                                                     QStringLiteral("1"), TypeNumeric, QStringLiteral("0"));
        CheckBoxParts.back().NumActions = 1;
        AddPart(PartCheckBox, qint32(CheckBoxParts.size()) - 1);
        ListBoxParts.push_back(ListBoxPart{});
        ListBoxParts.back().Key = key + QStringLiteral("\\List");
        AddPart(PartListBox, qint32(ListBoxParts.size()) - 1);
        policy.NumParts = 4;
        CategoryEntry& c = Categories[size_t(1 + p % 100)];
        if (c.FirstPolicy[0] == 0)
            c.FirstPolicy[0] = PolicyCount;
        else
            PolicyArray[size_t(c.LastPolicy[0])].NextPolicy = PolicyCount;
        c.LastPolicy[0] = PolicyCount;
    }
}

// Ten settings under each policy's key; the policy's own value is set for
// one policy in ten, the rest are values no template names.
void MakeSettings(int policies) {
    EmptyActiveSettings();
    ActiveSettings.reserve(size_t(policies) * 10 + 1);
    for (int p = 0; p < policies; ++p) {
        const QString key = KeyOf(p);
        for (int s = 0; s < 10; ++s) {
            ActiveSetting a;
            a.Setting.KeyPath = key;
            a.Setting.Name =
                s == 0 && p % 10 == 0 ? QStringLiteral("Enabled%1").arg(p) : QStringLiteral("Other%1").arg(s);
            a.Setting.Value = QStringLiteral("1");
            a.Setting.Type = QStringLiteral("Dword");
            a.Setting.ExtInt = AdminTemplateExt;
            a.PolicySet = 1;
            ActiveSettings.push_back(a);
        }
    }
}

void BM_PolicyStates(benchmark::State& state) {
    static BenchWorld world;
    const int policies = int(state.range(0));
    MakeTemplates(policies);
    MakeSettings(policies);
    double worked = 0, floored = 0;
    qint64 enabled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ManagedKeys.assign(1, ManagedKey{});
        ManagedKeyPaths.assign(1, ManagedKey{});
        // Room for every row a pass lists (17 per policy of this template),
        // so that no pass grows the list: a first pass that moved the rows
        // would weigh more the fewer passes a size runs.
        ManagedKeys.reserve(size_t(policies) * 17 + 1);
        ManagedKeyPaths.reserve(size_t(policies) * 4 + 1);
        for (qint32 p = 1; p <= PolicyCount; ++p) PolicyArray[size_t(p)].States.assign(1, 0);
        ActiveIndexBuilt = false;
        state.ResumeTiming();

        Clock::time_point start = Clock::now();
        size_t sum = 0;
        for (size_t i = 1; i < ActiveSettings.size(); ++i)
            sum += size_t(UpperText(ActiveSettings[i].Setting.KeyPath).size());
        benchmark::DoNotOptimize(sum);
        floored += Seconds(start);

        start = Clock::now();
        for (size_t c = 1; c < Categories.size(); ++c)
            for (qint32 p = Categories[c].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy)
                CalcPolicyState(p, 1, Categories[c].Key, QStringLiteral("Machine"), qint32(c));
        const double t = Seconds(start);
        worked += t;
        state.SetIterationTime(t);
    }
    for (qint32 p = 1; p <= PolicyCount; ++p) enabled += PolicyArray[size_t(p)].States[1] != 0;
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["settings"] = double(ActiveSettings.size() - 1);
    state.counters["configured"] = double(enabled);
    state.counters["audit_rows"] = double(ManagedKeys.size() - 1);
    state.counters["floor_ms"] = floored / n * 1e3;
    state.counters["states_ms"] = worked / n * 1e3;
    state.counters["ratio"] = worked / floored;
}

BENCHMARK(BM_PolicyStates)->Arg(2500)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

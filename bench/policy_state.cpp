// The policy states of a full template set against a large policy set:
// policies in 100 categories, each with its own value, an action-list
// entry, an edit text, a three-item drop-down list, a check box and a list
// box, one registry key per policy; the policy set holds ten registry
// settings under each key, a tenth of which match a policy value. Each size
// times the key index build and every policy's state with its audit rows,
// after a first pass over the new model that is shown on its own.
// Its floor does the same job plainly, in its own benchmark so that neither
// pass evicts the other's data: one map from key and value name
// (upper-cased) to the settings, one from key to the settings under it, and
// for each policy a lookup of each value its definition names, a row for
// each, and its state. Half, full and double size show how the cost per
// policy holds as the policies grow.
#include "BenchClock.h"
#include "platform/ScriptedUi.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QHash>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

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

// The floor's own description of a policy: each value its definition names,
// as the upper-cased key and value name, with the data that sets it, and
// what a setting found there tells.
enum class Tells : quint8 { Enabled, Disabled, ElementValue, ElementDeleted, ListValues };
struct PlainCheck {
    QString path;   // KEY\NAME, or the key alone for a list
    QString value;  // empty: any data
    Tells tells = Tells::ElementValue;
};
struct PlainPolicy {
    std::vector<PlainCheck> checks;
};
// One row of the floor's audit: the check and the setting that matched (0: none).
struct PlainRow {
    qint32 policy = 0, check = 0, setting = 0;
};

std::vector<PlainPolicy> PlainPolicies(int policies) {
    std::vector<PlainPolicy> out(size_t(policies) + 1);
    auto path = [](const QString& key, const QString& name) { return (key + QLatin1Char('\\') + name).toUpper(); };
    for (int p = 0; p < policies; ++p) {
        const QString key = KeyOf(p), n = QString::number(p);
        const QString extra = key + QStringLiteral("\\Extra");
        auto& c = out[size_t(p) + 1].checks;
        c.push_back({path(key, QStringLiteral("Enabled") + n), QStringLiteral("1"), Tells::Enabled});
        c.push_back({path(key, QStringLiteral("Enabled") + n), QStringLiteral("0"), Tells::Disabled});
        c.push_back({path(key, QStringLiteral("**del.Enabled") + n), QString(), Tells::Disabled});
        c.push_back({path(extra, QStringLiteral("Mode")), QStringLiteral("on"), Tells::Enabled});
        c.push_back({path(extra, QStringLiteral("**del.Mode")), QString(), Tells::Disabled});
        c.push_back({path(key, QStringLiteral("Name") + n), QString(), Tells::ElementValue});
        c.push_back({path(key, QStringLiteral("**del.Name") + n), QString(), Tells::ElementDeleted});
        for (int i = 1; i <= 3; ++i)
            c.push_back({path(key, QStringLiteral("Level") + n), QString::number(i), Tells::ElementValue});
        c.push_back({path(key, QStringLiteral("**del.Level") + n), QString(), Tells::ElementDeleted});
        c.push_back({path(key, QStringLiteral("Flag") + n), QStringLiteral("1"), Tells::ElementValue});
        c.push_back({path(key, QStringLiteral("Flag") + n), QStringLiteral("0"), Tells::ElementValue});
        c.push_back({path(key, QStringLiteral("**del.Flag") + n), QString(), Tells::ElementDeleted});
        c.push_back({path(key, QStringLiteral("**delvals.")), QString(), Tells::ElementDeleted});
        c.push_back({(key + QStringLiteral("\\List")).toUpper(), QString(), Tells::ListValues});
        c.push_back({path(key + QStringLiteral("\\List"), QStringLiteral("**del.")), QString(), Tells::ElementDeleted});
    }
    return out;
}

// Each size's floor time per pass, for the states' ratio.
std::map<int, double> gFloorSeconds;

void BM_PolicyStatesFloor(benchmark::State& state) {
    static BenchWorld world;
    const int policies = int(state.range(0));
    MakeSettings(policies);
    const std::vector<PlainPolicy> plain = PlainPolicies(policies);
    std::vector<PlainRow> rows;
    std::vector<qint32> states(plain.size(), 0);
    double floored = 0;
    qint64 enabled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows.clear();
        rows.reserve(size_t(policies) * 17);
        std::fill(states.begin(), states.end(), 0);
        state.ResumeTiming();

        const Clock::time_point start = Clock::now();
        QHash<QString, qint32> byPath;
        QHash<QString, std::vector<qint32>> byKey;
        byPath.reserve(qsizetype(ActiveSettings.size()));
        for (size_t i = 1; i < ActiveSettings.size(); ++i) {
            const SettingEntry& e = ActiveSettings[i].Setting;
            const QString key = e.KeyPath.toUpper();
            byPath.insert(key + QLatin1Char('\\') + e.Name.toUpper(), qint32(i));
            byKey[key].push_back(qint32(i));
        }
        for (size_t p = 1; p < plain.size(); ++p) {
            bool on = false, off = false, set = false, deleted = false;
            for (size_t c = 0; c < plain[p].checks.size(); ++c) {
                const PlainCheck& check = plain[p].checks[c];
                qint32 found = 0;
                if (check.tells == Tells::ListValues) {
                    if (const auto values = byKey.constFind(check.path); values != byKey.constEnd())
                        for (const qint32 s : *values)
                            if (!ActiveSettings[size_t(s)].Setting.Name.startsWith(QLatin1String("**"))) found = s;
                } else if (const auto s = byPath.constFind(check.path); s != byPath.constEnd()) {
                    const QString& data = ActiveSettings[size_t(*s)].Setting.Value;
                    if (check.value.isEmpty() || data.compare(check.value, Qt::CaseInsensitive) == 0) found = *s;
                }
                rows.push_back({qint32(p), qint32(c), found});
                if (!found) continue;
                switch (check.tells) {
                    case Tells::Enabled: on = true; break;
                    case Tells::Disabled: off = true; break;
                    case Tells::ElementValue:
                    case Tells::ListValues: set = true; break;
                    case Tells::ElementDeleted: deleted = true; break;
                }
            }
            states[p] = on ? 1 : off ? 2 : set ? 1 : deleted ? 2 : 0;
        }
        const double t = Seconds(start);
        floored += t;
        state.SetIterationTime(t);
    }
    for (const qint32 s : states) enabled += s != 0;
    gFloorSeconds[policies] = floored / double(state.iterations());
    state.counters["configured"] = double(enabled);
    state.counters["audit_rows"] = double(rows.size());
}

// What a pass starts from: no rows, every policy not yet configured, the
// key index to be built anew.
void StartPass(int policies) {
    ManagedKeys.assign(1, ManagedKey{});
    ManagedKeyPaths.assign(1, ManagedKey{});
    // Room for every row a pass lists (17 per policy of this template),
    // so that no pass grows the list.
    ManagedKeys.reserve(size_t(policies) * 17 + 1);
    ManagedKeyPaths.reserve(size_t(policies) * 4 + 1);
    for (qint32 p = 1; p <= PolicyCount; ++p) PolicyArray[size_t(p)].States.assign(1, 0);
    ActiveIndexBuilt = false;
}

// Every policy's state, in its category's order; the seconds it took.
double ComputeStates() {
    const Clock::time_point start = Clock::now();
    for (size_t c = 1; c < Categories.size(); ++c)
        for (qint32 p = Categories[c].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy)
            CalcPolicyState(p, 1, Categories[c].Key, QStringLiteral("Machine"), qint32(c));
    return Seconds(start);
}

void BM_PolicyStates(benchmark::State& state) {
    static BenchWorld world;
    const int policies = int(state.range(0));
    // The rows of the last pass hold texts of the model and settings they
    // were made from, which therefore stay where they are when the model is
    // let go. The rows go first (their room kept), as a set load empties
    // them before it reads its templates, so that the new records are laid
    // out as a load lays them out and not in the gaps between the old
    // texts: scattered so, a policy's records cost about 3.7 against 2.5 us
    // a policy at 10,000, and the more the more sizes ran before.
    ManagedKeys.assign(1, ManagedKey{});
    ManagedKeyPaths.assign(1, ManagedKey{});
    MakeTemplates(policies);
    MakeSettings(policies);
    // The first pass over a new model also makes what the later ones reuse
    // (each policy's states, its deletion names, the rows' and the index's
    // room): it is shown on its own, as in the timed passes' mean it would
    // weigh the more the fewer passes a size runs.
    StartPass(policies);
    const double first = ComputeStates();
    double worked = 0;
    qint64 enabled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartPass(policies);
        state.ResumeTiming();

        const double t = ComputeStates();
        worked += t;
        state.SetIterationTime(t);
    }
    for (qint32 p = 1; p <= PolicyCount; ++p) enabled += PolicyArray[size_t(p)].States[1] != 0;
    const double n = double(state.iterations());
    state.counters["policies"] = double(PolicyCount);
    state.counters["settings"] = double(ActiveSettings.size() - 1);
    state.counters["configured"] = double(enabled);
    state.counters["audit_rows"] = double(ManagedKeys.size() - 1);
    state.counters["states_ms"] = worked / n * 1e3;
    state.counters["first_pass_ms"] = first * 1e3;
    if (const auto floor = gFloorSeconds.find(policies); floor != gFloorSeconds.end()) {
        state.counters["floor_ms"] = floor->second * 1e3;
        state.counters["ratio"] = worked / n / floor->second;
    }
}

// The floor first, so that each size's row of the states shows its ratio.
BENCHMARK(BM_PolicyStatesFloor)->Arg(2500)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolicyStates)->Arg(2500)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The Edit Policy window opened on a policy of 500 to 2,000 parts and saved,
// beside its floor: the same frames, caption boxes and preview controls made
// and placed by a plain loop. The registry browser expanding a key of 2,500
// to 10,000 subkeys and listing as many values, beside its floor: the
// registry listings and as many plain tree and list items. Both should grow
// linearly with the count. The window opened on a policy whose explain text
// is 1 to 4 MB on one line: open_ms on its Parts tab, window_ms until its
// Explain tab shows the text, beside a bare QPlainTextEdit given the text.
#include "BenchClock.h"
#include "BenchWorld.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/Zregsearch.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/TemplateModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

const short kKinds[] = {PartText, PartEditText, PartNumeric, PartCheckBox, PartComboBox, PartListBox, PartDropDownList};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One .adm file with one policy of the parts, every kind in turn.
qint32 PolicyOfParts(int parts) {
    ResetTemplateModel();
    TemplateFiles.emplace_back();
    TemplateFiles.back().Name = QStringLiteral("C:\\Templates\\bench.adm");
    CurrentFileIndex = 1;
    IncrementNumPolicies();
    PolicyEntry& p = PolicyArray[size_t(PolicyCount)];
    p.OwnerFile = 1;
    p.Key = QStringLiteral("Software\\Policies\\Bench");
    SetTemplateString(QStringLiteral("Bench policy"), p.DisplayName);
    p.FirstPart = PartIndexCount + 1;
    p.NumParts = parts;
    for (int i = 0; i < parts; ++i) {
        const short kind = kKinds[i % 7];
        IncrementNumParts();
        PartIndexEntry& e = PartIndex[size_t(PartIndexCount)];
        e.PartType = kind;
        const QString label = QStringLiteral("Part number %1").arg(i);
        const QString value = QStringLiteral("Value%1").arg(i);
        switch (kind) {
            case PartText:
                TextParts.push_back({label, QString()});
                e.Index = qint32(TextParts.size()) - 1;
                break;
            case PartEditText:
                EditTextParts.push_back({});
                EditTextParts.back().Text = label;
                EditTextParts.back().ValueName = value;
                e.Index = qint32(EditTextParts.size()) - 1;
                break;
            case PartNumeric:
                NumericParts.push_back({});
                NumericParts.back().Text = label;
                NumericParts.back().ValueName = value;
                e.Index = qint32(NumericParts.size()) - 1;
                break;
            case PartCheckBox:
                CheckBoxParts.push_back({});
                CheckBoxParts.back().Text = label;
                e.Index = qint32(CheckBoxParts.size()) - 1;
                break;
            case PartComboBox:
                ComboBoxParts.push_back({});
                ComboBoxParts.back().Text = label;
                ComboBoxParts.back().ValueName = value;
                e.Index = qint32(ComboBoxParts.size()) - 1;
                break;
            case PartListBox:
                ListBoxParts.push_back({});
                ListBoxParts.back().Text = label;
                e.Index = qint32(ListBoxParts.size()) - 1;
                break;
            default:
                DropDownListParts.push_back({});
                DropDownListParts.back().Text = label;
                DropDownListParts.back().KeyList[1].ValueName = value;
                e.Index = qint32(DropDownListParts.size()) - 1;
                break;
        }
    }
    return PolicyCount;
}

// The same widgets as the window's part list, made and placed by a loop.
double PartFloor(int parts) {
    const auto from = Clock::now();
    {
        QFrame list;
        list.resize(377, 10);
        int top = 24;
        for (int i = 0; i < parts; ++i) {
            const short kind = kKinds[i % 7];
            auto* frame = new QFrame(&list);
            frame->setGeometry(16, top, 353, 26);
            auto* label = new QLineEdit(QStringLiteral("Part number %1").arg(i), frame);
            label->setGeometry(0, 1, label->fontMetrics().horizontalAdvance(label->text()) + 20, 19);
            QWidget* preview = nullptr;
            switch (kind) {
                case PartText: break;
                case PartEditText: preview = new QLineEdit(QStringLiteral("Text"), frame); break;
                case PartNumeric: preview = new QLineEdit(QStringLiteral("Numeric"), frame); break;
                case PartCheckBox: preview = new QCheckBox(frame); break;
                case PartListBox: preview = new QPushButton(QStringLiteral("Show...."), frame); break;
                case PartComboBox: {
                    auto* combo = new QComboBox(frame);
                    combo->setEditable(true);
                    combo->setEditText(QStringLiteral("ComboBox "));
                    preview = combo;
                    break;
                }
                default: preview = new QComboBox(frame); break;
            }
            if (preview) preview->setGeometry(label->width() + 5, 0, 200, 21);
            frame->show();
            top += 26;
        }
        list.resize(377, top + 7);
        // What showing does first: the posted layout and geometry events are handled.
        QCoreApplication::sendPostedEvents();
    }
    return Seconds(from);
}

void BM_EditPolicyOpenAndSave(benchmark::State& state) {
    bench::World();
    const int parts = int(state.range(0));
    std::vector<double> window, floor;
    for (auto _ : state) {
        const qint32 policy = PolicyOfParts(parts);
        const auto from = Clock::now();
        {
            ZFullEdit edit(policy, QString(), nullptr);
            QCoreApplication::sendPostedEvents();
            edit.SaveIt_Click();
        }
        window.push_back(Seconds(from));
        state.SetIterationTime(window.back());
        floor.push_back(PartFloor(parts));
        if (PolicyArray[size_t(policy)].NumParts != parts) state.SkipWithError("the save lost parts");
    }
    state.counters["parts"] = parts;
    state.counters["window_ms"] = 1e3 * Median(window);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(window) / Median(floor);
}

// The window opened on a policy of a few parts whose explain text is one
// line of 1 to 4 MB (words of eight letters), beside its floor: the same text
// set once into a plain text box of the window's explain box size, shown.
// The window should cost the floor and little more.
QString LongExplain(int megabytes) {
    const QString word = QStringLiteral("abcdefg ");
    QString text;
    text.reserve(qsizetype(megabytes) << 20);
    while (text.size() < (qsizetype(megabytes) << 20)) text += word;
    return text;
}

double ExplainFloor(const QString& text) {
    const auto from = Clock::now();
    {
        QPlainTextEdit box;
        box.resize(617, 316);
        box.setPlainText(text);
        box.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return Seconds(from);
}

void BM_EditPolicyOpenWithLongExplain(benchmark::State& state) {
    bench::World();
    const QString text = LongExplain(int(state.range(0)));
    std::vector<double> window, opened, floor;
    for (auto _ : state) {
        const qint32 policy = PolicyOfParts(7);
        SetTemplateString(text, PolicyArray[size_t(policy)].Explain);
        const auto from = Clock::now();
        {
            ZFullEdit edit(policy, QString(), nullptr);
            edit.show();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // Open on its Parts tab, as the window opens.
            opened.push_back(Seconds(from));
            edit.SSTab1->setCurrentIndex(2);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (edit.ExplainEditFull->document()->characterCount() != text.size() + 1)
                state.SkipWithError("the explain text was not set whole");
        }
        window.push_back(Seconds(from));
        state.SetIterationTime(window.back());
        floor.push_back(ExplainFloor(text));
    }
    state.counters["MB"] = double(state.range(0));
    state.counters["open_ms"] = 1e3 * Median(opened);
    state.counters["window_ms"] = 1e3 * Median(window);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(window) / Median(floor);
}

// HKEY_LOCAL_MACHINE\SOFTWARE\Big with the subkeys (every tenth with a
// subkey of its own) and as many values.
void WriteBigKey(int count) {
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big]\r\n";
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\"Value%1\"=dword:%2\r\n")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .toUtf8();
    text += "\r\n";
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big\\Key%1]\r\n\r\n")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
        if (i % 10 == 0)
            text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Big\\Key%1\\Inner]\r\n\r\n")
                        .arg(i, 5, 10, QLatin1Char('0'))
                        .toUtf8();
    }
    QFile f(qEnvironmentVariable("OLTRANE_WORLD") + QStringLiteral("/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    ResetPlatformState();
    bench::World();
}

double BrowserFloor() {
    const auto from = Clock::now();
    QTreeWidget tree, values;
    auto* node = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Big")});
    ListSubKeys(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Big"), MayExist);
    QList<QTreeWidgetItem*> children;
    for (int i = 1; i <= KeyListCount; ++i) children << new QTreeWidgetItem(QStringList{KeyList[size_t(i)].Name});
    node->addChildren(children);
    node->setExpanded(true);
    ListRegValues(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Big"), MayExist);
    QList<QTreeWidgetItem*> rows;
    for (size_t i = 1; i < RegValueList.size(); ++i)
        rows << new QTreeWidgetItem(
            QStringList{RegValueList[i].Name, QStringLiteral("Numeric"), RegValueList[i].Value});
    values.addTopLevelItems(rows);
    QCoreApplication::sendPostedEvents();
    return Seconds(from);
}

void BM_RegistryBrowserExpandAndList(benchmark::State& state) {
    const int count = int(state.range(0));
    WriteBigKey(count);
    RegBrowseKey = QStringLiteral("SOFTWARE\\Big");
    BrowserFloor();  // the hive is read once, before either is timed
    std::vector<double> browser, floor;
    for (auto _ : state) {
        const auto from = Clock::now();
        {
            Zregsearch b;
            QTreeWidgetItem* big = b.tree->currentItem();
            b.tree_Expand(big);
            QCoreApplication::sendPostedEvents();
            if (!big || big->childCount() != count || b.ListView1->topLevelItemCount() != count)
                state.SkipWithError("the browser lost keys or values");
        }
        browser.push_back(Seconds(from));
        state.SetIterationTime(browser.back());
        floor.push_back(BrowserFloor());
    }
    state.counters["keys"] = count;
    state.counters["browser_ms"] = 1e3 * Median(browser);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(browser) / Median(floor);
}
}  // namespace

BENCHMARK(BM_EditPolicyOpenAndSave)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditPolicyOpenWithLongExplain)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryBrowserExpandAndList)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The policy language editor opened on a policy of 250 to 1,000 parts, one
// of them a drop-down list of 10,000 items, in two languages, and saved;
// beside its floor: the same caption boxes and controls of both panels made
// as plain widgets in one frame. Both should grow linearly with the count.
#include "BenchClock.h"
#include "BenchWorld.h"
#include "WidgetBenchMain.h"
#include "admleditor/ZADMLEdit.h"
#include "admleditor/ZADMLScreen.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {
using benchclock::Clock;
using benchclock::Seconds;

// Shared by PolicyOfParts and PartFloor, so the window and its floor fill their one big list with
// the same number of items.
constexpr int kItems = 10000;
// Both loops pick a kind with i % 7, so that literal has to follow the length of this array. The
// drop-down list comes last: part 6 is the first one, and 250 parts hold 35 of them (6, 13, ...
// 244).
const short kKinds[] = {PartText, PartEditText, PartNumeric, PartCheckBox, PartComboBox, PartListBox, PartDropDownList};

// Takes a copy, so sorting leaves the caller's samples in run order. The vector must not be empty;
// for an even count the upper of the two middle values is returned.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Adds one string with both its texts and returns its index, which SetTemplateString hands back
// through the reference.
qint32 NewString(const QString& english, const QString& german) {
    qint32 index = 0;
    SetTemplateString(english, index);
    // Languages count from 1, so three slots are needed for two languages and slot 0 stays blank.
    // The slot numbers must match the order of LanguageList in PolicyOfParts.
    StringTable[size_t(index)].LanguageTexts.assign(3, LanguageText{});
    StringTable[size_t(index)].LanguageTexts[1].Text = german;
    StringTable[size_t(index)].LanguageTexts[2].Text = english;
    StringTable[size_t(index)].OwnerFile = 1;
    return index;
}

// One file, languages de-DE (1) and en-US (2, the own culture), and one
// policy of the parts in both; the first drop-down list has the items.
qint32 PolicyOfParts(int parts) {
    // The save alters the model, so each iteration starts again from a fresh one.
    ResetTemplateModel();
    TemplateFiles.emplace_back();
    TemplateFiles.back().Name = QStringLiteral("bench");
    TemplateFiles.back().Language = 2;
    LanguageList = QStringList{QString(), QStringLiteral("de-DE"), QStringLiteral("en-US")};
    SizeLanguageModel();
    // Indexed by language, then file, both from 1. Assigning new marks keeps a Changed left by an
    // earlier iteration's save from satisfying the check after the next one.
    ADMLChanged.assign(3, std::vector<ADMLFileMark>(2));
    IncrementNumPolicies();
    const qint32 policy = PolicyCount;
    PolicyArray[size_t(policy)].OwnerFile = 1;
    PolicyArray[size_t(policy)].DisplayName =
        NewString(QStringLiteral("Bench policy"), QStringLiteral("Testrichtlinie"));
    CurrentLanguage = 2;
    AddPolicyLanguageColumn(policy);
    // Read only after AddPolicyLanguageColumn has given the policy its column; the parts of both
    // languages are stored under this number.
    const qint32 column = PolicyArray[size_t(policy)].LanguageColumn;
    // Must be set before the loop raises PartIndexCount: the next part added is the policy's
    // first, and the rest follow it without gaps.
    PolicyArray[size_t(policy)].FirstPart = PartIndexCount + 1;
    PolicyArray[size_t(policy)].NumParts = parts;
    bool bigList = false;
    for (int i = 0; i < parts; ++i) {
        const short kind = kKinds[i % 7];
        const QString refId = QStringLiteral("Part%1").arg(i);
        IncrementNumParts();
        PartIndex[size_t(PartIndexCount)].PartType = kind;
        if (kind == PartDropDownList) {
            DropDownListParts.emplace_back();
            DropDownListParts.back().RefId = refId;
            // Only the first list is big. If each were, 1,000 parts would mean 142 lists of 10,000
            // items, and items rather than parts would dominate the time.
            const int items = bigList ? 3 : kItems;
            bigList = true;
            for (int j = 0; j < items; ++j)
                DropDownListParts.back().ItemNames.push_back(
                    NewString(QStringLiteral("Item %1").arg(j), QStringLiteral("Eintrag %1").arg(j)));
            PartIndex[size_t(PartIndexCount)].Index = qint32(DropDownListParts.size()) - 1;
        }
        // Both languages receive the same parts in the same order and with the same RefId; only
        // the captions differ.
        for (qint32 language : {1, 2}) {
            LocalizedPart p;
            p.PartType = kind;
            p.RefId = kind == PartText ? QString() : refId;
            p.Caption = (language == 1 ? QStringLiteral("Teil %1") : QStringLiteral("Part %1")).arg(i);
            if (kind == PartComboBox) p.Suggestions << QStringLiteral("one") << QStringLiteral("two");
            if (kind == PartNumeric) p.Parameters = {QString(), QStringLiteral("5"), QStringLiteral("1")};
            if (kind == PartDropDownList) p.Parameters[1] = QStringLiteral("2");
            LanguageParts[size_t(language)][size_t(column)].Parts.push_back(p);
        }
    }
    return policy;
}

// The same caption boxes and controls of both panels, plain, in one frame.
double PartFloor(int parts) {
    // The clock is read again after the inner block closes, so destroying the frame and the
    // children it owns counts too, as the editor's destruction does in the benchmark.
    const auto from = Clock::now();
    {
        QFrame list;
        list.resize(800, 10);
        int top = 0;
        for (int panel = 0; panel < 2; ++panel) {
            bool bigList = false;
            for (int i = 0; i < parts; ++i) {
                const short kind = kKinds[i % 7];
                auto* label = new QLineEdit(QStringLiteral("Teil %1").arg(i), &list);
                label->setGeometry(panel * 400, top, label->fontMetrics().horizontalAdvance(label->text()) + 20, 21);
                QWidget* control = nullptr;
                switch (kind) {
                    case PartText: break;
                    case PartEditText: control = new QLineEdit(&list); break;
                    case PartNumeric:
                        control = new QLineEdit(QStringLiteral("5"), &list);
                        // This box and the label after it are never placed; they exist so that the
                        // floor pays for as many widgets as a numeric part needs.
                        new QLineEdit(QStringLiteral("1"), &list);
                        new QLabel(QStringLiteral("Spin Amount"), &list);
                        break;
                    case PartCheckBox: control = new QCheckBox(&list); break;
                    case PartListBox: control = new QPushButton(QStringLiteral("Show...."), &list); break;
                    case PartComboBox: {
                        auto* combo = new QComboBox(&list);
                        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
                        new QCheckBox(QStringLiteral("Sorted"), &list);
                        control = combo;
                        break;
                    }
                    default: {
                        auto* combo = new QComboBox(&list);
                        QStringList items;
                        const int count = bigList ? 3 : kItems;
                        bigList = true;
                        for (int j = 0; j < count; ++j) items << QStringLiteral("Eintrag %1").arg(j);
                        combo->addItems(items);
                        control = combo;
                        break;
                    }
                }
                // A text part has a caption only, so control is still null there.
                if (control) control->setGeometry(panel * 400 + label->width() + 5, top, 200, 21);
                top += 27;
            }
        }
        // By now top has run through both panels: 250 parts give 2 * 250 * 27 = 13,500 pixels.
        list.resize(800, top);
        QCoreApplication::sendPostedEvents();
    }
    return Seconds(from);
}

// Times opening, saving and closing the editor by hand; building the model and running the floor
// stay outside the reported time.
void BM_ADMLEditOpenAndSave(benchmark::State& state) {
    bench::World();
    const int parts = int(state.range(0));
    QTreeWidget editorWidget;
    TemplateTreeWidget editorTree(&editorWidget);
    std::vector<double> window, floor;
    for (auto _ : state) {
        const qint32 policy = PolicyOfParts(parts);
        ZADMLScreen screen(editorTree);
        screen.Timer1->stop();  // the measured window needs no load
        // German is the language being edited and English the default beside it, by their
        // positions in LanguageList.
        screen.SelectedLanguage = 1;
        screen.DefaultLanguage = 2;
        screen.SelectedADMXIndex = 1;
        screen.PolicySelected = policy;
        const auto from = Clock::now();
        {
            ZADMLEdit edit(screen);
            // Delivers the events queued while the window was built, so that deferred work falls
            // inside the measurement; PartFloor does the same.
            QCoreApplication::sendPostedEvents();
            edit.SaveIt_Click();
        }
        window.push_back(Seconds(from));
        state.SetIterationTime(window.back());
        floor.push_back(PartFloor(parts));
        const qint32 column = PolicyArray[size_t(policy)].LanguageColumn;
        // After the save the German list must hold one entry more than PolicyOfParts put there,
        // 251 for 250 parts, and the file must be marked as changed for that language.
        if (LanguageParts[1][size_t(column)].Parts.size() != size_t(parts) + 1 || !ADMLChanged[1][1].Changed)
            state.SkipWithError("the save lost parts");
    }
    state.counters["parts"] = parts;
    state.counters["window_ms"] = 1e3 * Median(window);
    state.counters["floor_ms"] = 1e3 * Median(floor);
    state.counters["x_floor"] = Median(window) / Median(floor);
}
}  // namespace

// Five iterations make the median the third fastest run, so a single slow one does not move the
// counters.
BENCHMARK(BM_ADMLEditOpenAndSave)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunWithWidgets(argc, argv); }

/*
 * Shows the start and count of each model range for both data sets in a fixed grid of labels, and
 * runs the integrity check from a button. One row table drives both the labels and their values,
 * so the constructor makes the labels first and then calls Form_Load, which fills them by the same
 * index. The labels are not read again after a check.
 */
#include "diagnostics/IntegCheck.h"

#include "acquisition/GpoModel.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "startup/Navigation.h"
#include "viewer/VarnekFrm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <array>

namespace {

// Points to the array rather than copying it, so the numbers are those at the time the window
// opens.
struct RangeRow {
    const char* name;
    const std::array<qint32, 2>* value;
};

// A row's position here is its control index and its place in the window.
const RangeRow kRows[] = {{"FirstOU", &FirstOU},
                          {"NumOu", &NumOU},
                          {"FirstGPO", &FirstGPO},
                          {"NumGPO", &NumGPO},
                          {"FirstSetting", &FirstSettings},
                          {"Num Setting", &NumSettings},
                          {"First Connection", &FirstConnection},
                          {"Num Connection", &NumConnection}};

QLabel* MakeLabel(QWidget* parent, const char* array, short index, const QString& text, const QRect& at) {
    auto* label = new QLabel(text, parent);
    SetControlArrayMember(label, QString::fromLatin1(array), index);
    label->setGeometry(at);
    return label;
}

}  // namespace

IntegCheck::IntegCheck(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IntegCheck"));
    setWindowTitle(QStringLiteral("Integrity Check"));
    // No resize handling: the design size, fixed.
    setFixedSize(TwipsRect(0, 0, 6795, 5715).size());
    for (short i = 0; i < short(std::size(kRows)); ++i) {
        // Rows are 360 apart and 255 high: the eighth starts at 2760 and ends at 3015, above the
        // button at 3480. A tenth row would start level with the button.
        const int top = 240 + 360 * i;
        Label1.push_back(
            MakeLabel(this, "Label1", i, QString::fromLatin1(kRows[i].name), TwipsRect(240, top, 1815, 255)));
        Label2.push_back(MakeLabel(this, "Label2", i, QString(), TwipsRect(2400, top, 1695, 255)));
        Label3.push_back(MakeLabel(this, "Label3", i, QString(), TwipsRect(4320, top, 1815, 255)));
    }
    Command1 = MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Command1"),
                                 TwipsRect(1320, 3480, 1695, 495));
    Command1->setToolTip(QStringLiteral("Checks the two data sets' references and repairs the faulty ones"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
}

// Element 0 of each array is the base set, element 1 the alternate one.
void IntegCheck::Form_Load() {
    // Read once: the check repairs references but moves no range.
    for (size_t i = 0; i < std::size(kRows); ++i) Label2[i]->setText(QString::number((*kRows[i].value)[0]));
    for (size_t i = 0; i < std::size(kRows); ++i) Label3[i]->setText(QString::number((*kRows[i].value)[1]));
}

void IntegCheck::Command1_Click() { CheckDataIntegrity(); }

void ShowIntegCheckWindow() {
    IntegCheck check(MainVarnekFrm);
    ShowModal(&check);
}

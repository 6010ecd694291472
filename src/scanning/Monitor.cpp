/*
 * Shows a small modal window while a started process runs and closes it when the process ends. The
 * constructor builds the controls and finishes with Form_Load, which fills the first line, logs
 * the start and starts the timer; from then on JobCheck_Timer does the work, with one short wait
 * on the process handle per tick. The end of the process, a confirmed Cancel and the close box all
 * pass through done, which stops the timer. The handle and program name come from the launch state
 * the header aliases, so they must be set before the window is made.
 */
#include "scanning/Monitor.h"

#include "foundation/OKMsgfile.h"
#include "foundation/WindowsMngmt.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const bool kRegisteredMonitor = KeepStartValues(MonitorCaption);

constexpr int FirstInterval = 1000;  // ms
constexpr int IntervalStep = 1000;
constexpr int LongestInterval = 5000;
constexpr quint32 PollWait = 100;  // ms the UI thread waits per tick

int Px(int twips) { return twips / TwipsPerPixel; }

// The month name is English whatever the user's locale, for example 05-Mar-2024 14:07:09.
QString Now() {
    return QLocale(QLocale::English).toString(QDateTime::currentDateTime(), QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
}
}  // namespace

Monitor::Monitor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Monitor"));
    setWindowTitle(QStringLiteral("Monitor Window"));
    setFixedSize(Px(10230), Px(2235));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFixedSize(Px(8655), Px(735));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFixedSize(Px(8655), Px(495));
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setFixedSize(Px(1455), Px(375));
    JobCheck = new QTimer(this);
    JobCheck->setObjectName(QStringLiteral("JobCheck"));
    JobCheck->setInterval(FirstInterval);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Px(120), Px(120), Px(120), Px(120));
    layout->setSpacing(0);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addSpacing(Px(1560 - 840 - 495));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(JobCheck, &QTimer::timeout, this, &Monitor::JobCheck_Timer);
    connect(Cancel, &QPushButton::clicked, this, &Monitor::Cancel_Click);

    // Last, because it writes to Label1 and sets JobCheck.
    Form_Load();
}

void Monitor::Form_Load() {
    Label1->setText(!MonitorCaption.isEmpty()
                        ? MonitorCaption
                        : QStringLiteral("Waiting for ") + MonitorProgram + QStringLiteral(" to shut down...."));
    PlaceTopRight();

    // Without a handle no timer runs, and the window stays until the user closes it.
    if (MonitorJobHandle != 0) {
        LogMessage(QStringLiteral("Monitoring for job handle") + Str(qint64(MonitorJobHandle)));
        LogMessage(QStringLiteral("Job started at ") + Now());
        JobCheck->setInterval(FirstInterval);
        JobCheck->start();
    }
}

void Monitor::PlaceTopRight() {
    // Top right corner of the screen, out of the way of the started program.
    if (QScreen* s = screen()) {
        // The whole screen, task bar area included: on a screen 1920 pixels wide at x 0, a frame
        // of 700 pixels goes to x 1220.
        const QRect area = s->geometry();
        move(area.x() + area.width() - frameGeometry().width(), area.y());
    }
}

void Monitor::showEvent(QShowEvent* event) {
    // The frame is known only once the window exists.
    PlaceTopRight();
    QDialog::showEvent(event);
}

void Monitor::JobCheck_Timer() {
    setCursor(Qt::WaitCursor);
    // Returns at once when the process has ended, otherwise after 100 ms, during which the window
    // does not respond.
    const quint32 result = WaitForSingleObject(MonitorJobHandle, PollWait);
    unsetCursor();
    Label1->setText(Label1->text() + QStringLiteral(" ."));
    if (result == WAIT_OBJECT_0) {
        LogMessage(QStringLiteral("Job finished at ") + Now());
        accept();
        return;
    }
    // Still running, or a wait that failed: poll again, less often.
    if (JobCheck->interval() < LongestInterval) {
        // The waits between ticks grow from 1 to 5 seconds; at 5000 the test fails and the timer
        // runs on unchanged.
        JobCheck->stop();
        JobCheck->setInterval(JobCheck->interval() + IntervalStep);
        JobCheck->start();
    }
}

void Monitor::Cancel_Click() {
    const int answer =
        LoggedMsgBox(QStringLiteral("Cancel Was Selected") + Cr + QStringLiteral("Are you sure?"), vbYesNo);
    // Any other answer leaves the window open.
    if (answer == vbYes) reject();
}

void Monitor::done(int result) {
    // However the window closes (process ended, Cancel, close box), it stops
    // polling; the started program is left alone.
    JobCheck->stop();
    QDialog::done(result);
}

bool MonitorResetLinked() { return kRegisteredMonitor; }

void ShowMonitorWindow() {
    Monitor monitor;
    ShowModal(&monitor);
}

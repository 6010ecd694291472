// The process monitor window, driven for real over real short programs.
#include "scanning/Monitor.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include "TestWorld.h"
#include "app/Wiring.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <csignal>

namespace {
// Runs the monitor window against child processes and checks its label, its polling timer and how
// it ends. Tests hand over the program through the globals MonitorProgram and MonitorJobHandle,
// which must be set before a Monitor is built, because its label and timer are already set up at
// construction. Modal tests register an answer first and then call ShowProcessMonitor or
// LaunchAndWait; the registered handler gets the dialog and runs exec itself. Other tests build a
// Monitor directly and call JobCheck_Timer by hand, so no test waits out the longer intervals.
class MonitorWindow : public testing::Test {
protected:
    void SetUp() override { InstallScanningWiring(); }
    void TearDown() override {
        // Kill first, then wait, then close: a 30 second sleep would outlast the 5 second wait,
        // and the wait needs a handle that is still open.
        for (const StartedProcess& p : started_) {
            ::kill(pid_t(p.processId), SIGKILL);
            WaitForSingleObject(p.handle, 5000);
            CloseHandle(p.handle);
        }
    }
    // Starts a program and hands it to the monitor as the launch does.
    StartedProcess Launch(const QString& program, const QStringList& args) {
        StartedProcess p = StartProcess(program, args, true);
        EXPECT_NE(p.handle, 0u);
        // Recorded at once, so that TearDown ends the program even when an assertion leaves the
        // test early.
        started_.push_back(p);
        MonitorProgram = program;
        MonitorJobHandle = p.handle;
        return p;
    }
    // Counts the marks the ticks add, a space and a dot each. The four dots after "shut down" have
    // no space before them and do not count.
    static int Dots(const QString& text) { return int(text.count(QStringLiteral(" ."))); }

    std::vector<StartedProcess> started_;
};
}  // namespace

TEST_F(MonitorWindow, ProgramEndingWithinTheFirstSecondClosesAtTheFirstTick) {
    Launch(QStringLiteral("/bin/true"), {});
    // Filled inside the handler and checked after ShowProcessMonitor has returned, so the checks
    // do not touch the dialog any more.
    QString before, after;
    bool timerOn = false;
    int interval = 0;
    QRect frame;
    QElapsedTimer clock;
    testworld::Ui().AnswerModal(
        [&](QDialog* dialog) {
            auto* m = qobject_cast<Monitor*>(dialog);
            EXPECT_NE(m, nullptr);
            // A failed EXPECT does not stop the handler, so a dialog of another type has to be
            // left here before m is used.
            if (!m) return 0;
            EXPECT_EQ(m->windowTitle(), QStringLiteral("Monitor Window"));
            EXPECT_EQ(m->Cancel->text(), QStringLiteral("Cancel"));
            EXPECT_EQ(m->Label2->text(), QString());
            EXPECT_EQ(m->size(), QSize(682, 149));
            before = m->Label1->text();
            timerOn = m->JobCheck->isActive();
            interval = m->JobCheck->interval();
            // The polling timer is already running when this clock starts, so a little less than
            // its 1000 ms can be measured; the limit of 900 below allows for that.
            clock.start();
            const int result = m->exec();
            after = m->Label1->text();
            frame = m->frameGeometry();
            EXPECT_FALSE(m->JobCheck->isActive());
            return result;
        },
        QStringLiteral("Monitor"));
    ShowProcessMonitor();

    EXPECT_EQ(before, QStringLiteral("Waiting for /bin/true to shut down...."));
    EXPECT_TRUE(timerOn);
    EXPECT_EQ(interval, 1000);
    EXPECT_GE(clock.elapsed(), 900) << "the first poll comes after a second";
    // Exactly one mark: the program had long ended, but the window noticed it at its first tick
    // and closed there.
    EXPECT_EQ(after, before + QStringLiteral(" ."));
    // Top right corner of the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame.top(), screen.top());
    EXPECT_EQ(frame.right(), screen.right());
}

TEST_F(MonitorWindow, PollsLessOftenUpToFiveSecondsThenClosesWhenTheProgramEnds) {
    MonitorCaption = QStringLiteral("Scanning for Online Workstations");
    const StartedProcess p = Launch(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    Monitor m;
    m.show();
    EXPECT_EQ(m.Label1->text(), QStringLiteral("Scanning for Online Workstations"));
    EXPECT_EQ(m.JobCheck->interval(), 1000);

    // Ticks at 1, 3, 6, 10, 15 s, then every 5 s.
    const int expected[] = {2000, 3000, 4000, 5000, 5000, 5000};
    int tick = 0;
    for (int interval : expected) {
        // Called directly instead of waiting for the timer; six real ticks would take 20 seconds.
        m.JobCheck_Timer();
        ++tick;
        EXPECT_EQ(m.JobCheck->interval(), interval) << "after tick " << tick;
        EXPECT_TRUE(m.JobCheck->isActive());
        EXPECT_TRUE(m.isVisible());
    }
    EXPECT_EQ(m.Label1->text(), QStringLiteral("Scanning for Online Workstations") + QStringLiteral(" .").repeated(6));

    ::kill(pid_t(p.processId), SIGKILL);
    // SIGKILL takes effect some time after the call returns. A tick before the child has ended
    // would still count it as running and leave the window open.
    ASSERT_TRUE(QTest::qWaitFor([&p] { return testworld::ChildEnded(p.processId); }, 30000));
    m.JobCheck_Timer();
    EXPECT_FALSE(m.isVisible());
    EXPECT_FALSE(m.JobCheck->isActive());
    // The tick that finds the program ended adds its mark too: 6 + 1 = 7.
    EXPECT_EQ(Dots(m.Label1->text()), 7);
    EXPECT_EQ(m.result(), int(QDialog::Accepted));
    // The window leaves the handle to its owner.
    EXPECT_EQ(WaitForSingleObject(p.handle, 0), WAIT_OBJECT_0);
}

TEST_F(MonitorWindow, FailedWaitCountsAsRunningAndNoHandleMeansNoPolling) {
    MonitorProgram = QStringLiteral("C:\\Tools\\Scanner.exe");
    // Set without Launch, so no process stands behind the handle and TearDown has nothing to end.
    MonitorJobHandle = 0x7FFF0000u;  // never handed out
    Monitor polling;
    polling.show();
    polling.JobCheck_Timer();
    EXPECT_TRUE(polling.isVisible());
    // The failed wait takes the same path as a running program: one mark more and the interval
    // from 1000 to 2000.
    EXPECT_EQ(polling.JobCheck->interval(), 2000);
    EXPECT_EQ(polling.Label1->text(), QStringLiteral("Waiting for C:\\Tools\\Scanner.exe to shut down.... ."));
    polling.close();
    EXPECT_FALSE(polling.JobCheck->isActive());

    MonitorJobHandle = 0;
    // With a handle of 0 the label is still filled, but the timer is not started.
    Monitor idle;
    EXPECT_FALSE(idle.JobCheck->isActive());
    EXPECT_EQ(idle.Label1->text(), QStringLiteral("Waiting for C:\\Tools\\Scanner.exe to shut down...."));
}

TEST_F(MonitorWindow, CancelAnsweredNoKeepsPollingYesClosesAndLeavesTheProgramRunning) {
    const StartedProcess p = Launch(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    bool openAfterNo = false, pollingAfterNo = false;
    int intervalAfterTick = 0;
    // The message box answers are used in the order given, No and then Yes. Their text need only
    // be part of the box's text, which also holds "Are you sure?".
    testworld::Ui()
        .AnswerModal(
            [&](QDialog* dialog) {
                auto* m = static_cast<Monitor*>(dialog);
                // Queued before exec, so it runs inside the dialog's own event loop. Each click
                // returns once its message box is answered, so the state can be read on the next
                // line.
                QTimer::singleShot(0, m, [&, m] {
                    QTest::mouseClick(m->Cancel, Qt::LeftButton);  // answered No
                    openAfterNo = m->isVisible();
                    pollingAfterNo = m->JobCheck->isActive();
                    m->JobCheck_Timer();
                    intervalAfterTick = m->JobCheck->interval();
                    QTest::mouseClick(m->Cancel, Qt::LeftButton);  // answered Yes
                });
                return m->exec();
            },
            QStringLiteral("Monitor"))
        .AnswerMsgBox(vbNo, QStringLiteral("Cancel Was Selected"))
        .AnswerMsgBox(vbYes, QStringLiteral("Cancel Was Selected"));
    ShowProcessMonitor();

    EXPECT_TRUE(openAfterNo);
    EXPECT_TRUE(pollingAfterNo);
    EXPECT_EQ(intervalAfterTick, 2000);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    // An ASSERT, because boxes[0] must not be read from an empty list.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], QStringLiteral("Cancel Was Selected") + Cr + QStringLiteral("Are you sure?"));
    for (const auto& prompt : testworld::Ui().Prompts()) {
        if (prompt.kind == QLatin1String("MsgBox")) {
            EXPECT_EQ(prompt.style, vbYesNo + vbCritical);
        }
    }
    // The wait is over; the program is not.
    EXPECT_EQ(WaitForSingleObject(p.handle, 0), WAIT_TIMEOUT);
    // Signal 0 sends nothing and only checks that the process exists. An ended child not yet
    // reaped would pass too, hence the wait on the handle as well.
    EXPECT_EQ(::kill(pid_t(p.processId), 0), 0);
}

TEST_F(MonitorWindow, CloseBoxEndsTheWaitWithoutAQuestion) {
    const StartedProcess p = Launch(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    // Starts as true, so the test fails if the handler does not run.
    bool polling = true;
    testworld::Ui().AnswerModal(
        [&](QDialog* dialog) {
            auto* m = static_cast<Monitor*>(dialog);
            QTimer::singleShot(0, m, [m] { m->close(); });
            const int result = m->exec();
            polling = m->JobCheck->isActive();
            return result;
        },
        QStringLiteral("Monitor"));
    ShowProcessMonitor();
    EXPECT_FALSE(polling);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
    EXPECT_EQ(WaitForSingleObject(p.handle, 0), WAIT_TIMEOUT);
}

namespace {
// Puts a shell script where the tests launch it as a path on drive C:, so "Tools/quick" is started
// as "C:\Tools\quick". The "#!" must be the first bytes of the file, and the execute right is set
// after writing because the file must exist first.
void WriteDriveCScript(const QString& relative, const QByteArray& body) {
    const QString path = testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$/") + relative;
    testworld::WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

TEST_F(MonitorWindow, LaunchAndWaitShowsTheMonitorUntilTheProgramHasEnded) {
    WriteDriveCScript(QStringLiteral("Tools/quick"), "exit 0\n");
    QString text;
    quint32 handle = 0;
    testworld::Ui().AnswerModal(
        [&](QDialog* dialog) {
            auto* m = static_cast<Monitor*>(dialog);
            // Read while the window is open, since LaunchAndWait sets the global back to 0 before
            // it returns.
            handle = MonitorJobHandle;
            const int result = m->exec();
            text = m->Label1->text();
            return result;
        },
        QStringLiteral("Monitor"));
    LaunchAndWait(QStringLiteral("C:\\Tools\\quick"), QString(), true);

    EXPECT_EQ(text, QStringLiteral("Waiting for C:\\Tools\\quick to shut down.... ."));
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(MonitorJobHandle, 0u);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED) << "the launch closes the handle";
}

TEST_F(MonitorWindow, CancelledLaunchReturnsAndTheProgramGoesOn) {
    // The exec replaces the shell with sleep, so JobProcessId is the sleep itself and the kill
    // below leaves no child of a shell behind.
    WriteDriveCScript(QStringLiteral("Tools/long"), "exec /bin/sleep 30\n");
    testworld::Ui()
        .AnswerModal(
            [](QDialog* dialog) {
                auto* m = static_cast<Monitor*>(dialog);
                QTimer::singleShot(0, m, [m] { m->Cancel->click(); });
                return m->exec();
            },
            QStringLiteral("Monitor"))
        .AnswerMsgBox(vbYes, QStringLiteral("Are you sure?"));
    LaunchAndWait(QStringLiteral("C:\\Tools\\long"), QString(), true);

    EXPECT_EQ(MonitorJobHandle, 0u);
    // Must stop the test here: kill with a process id of 0 would signal the test's own process
    // group.
    ASSERT_GT(JobProcessId, 0);
    EXPECT_FALSE(testworld::ChildEnded(JobProcessId)) << "the started program keeps running";
    ::kill(pid_t(JobProcessId), SIGKILL);
    // This program was not started through Launch, so TearDown does not know it and the test has
    // to see it end.
    EXPECT_TRUE(QTest::qWaitFor([] { return testworld::ChildEnded(JobProcessId); }, 30000));
}

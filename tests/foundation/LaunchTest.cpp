// Starting a program and waiting for it: the launch state the monitor sees,
// the argument split, programs that are missing or cannot be started.
#include "foundation/MyFileHandler.h"

#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/WindowHandles.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <memory>

namespace {
QString DriveC() { return testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$"); }

void WriteScript(const QString& relative, const QByteArray& body) {
    const QString path = DriveC() + QLatin1Char('/') + relative;
    testworld::WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the process monitor found when it was shown.
struct Shown {
    QString program;
    quint32 handle = 0;
    qint32 processId = 0;
    short seconds = -1;
    std::vector<WindowRecord> windows;
    short windowCount = 0;
    quint32 waitResult = 0;
};

class Launch : public testing::Test {
protected:
    void SetUp() override {
        LaunchedProgram = QStringLiteral("earlier program");
        MonitorSeconds = 7;
        // A monitor that waits for the program the way the real one does.
        ShowProcessMonitor = [this] {
            Shown s{LaunchedProgram, JobHandle, JobProcessId, MonitorSeconds, MonitorWindows, MonitorWindowCount};
            s.waitResult = WaitForSingleObject(JobHandle, 60000);
            shown_.push_back(s);
        };
    }
    void TearDown() override { ShowProcessMonitor = nullptr; }
    std::vector<Shown> shown_;
};
}  // namespace

TEST_F(Launch, StartsTheProgramWithItsParameterSplitAndWaitsInTheMonitor) {
    WriteScript(QStringLiteral("Tools/record"), "out=\"$1\"; shift; printf '%s|' \"$@\" > \"$out\"\n");
    auto main = std::make_unique<QWidget>();
    main->setWindowTitle(QStringLiteral("Oltrane main window"));
    main->show();

    const QString out = testworld::Temp() + QStringLiteral("/args.txt");
    LaunchAndWait(QStringLiteral("C:\\Tools\\record"), DQ + out + DQ + QStringLiteral(" \"two words\" plain a\\\"b"),
                  false);

    ASSERT_EQ(shown_.size(), 1u);
    const Shown& s = shown_[0];
    EXPECT_EQ(s.program, QStringLiteral("C:\\Tools\\record"));
    EXPECT_NE(s.handle, 0u);
    EXPECT_GT(s.processId, 0);
    EXPECT_EQ(s.seconds, 0);
    EXPECT_EQ(s.waitResult, WAIT_OBJECT_0);
    EXPECT_EQ(testworld::ReadFile(out), QByteArray("two words|plain|a\"b|"));

    // The windows present before the launch: element 0 the desktop.
    ASSERT_GE(s.windowCount, 1);
    EXPECT_EQ(s.windows[0].Window, 0u);
    bool found = false;
    for (int i = 1; i <= s.windowCount; ++i)
        if (s.windows[i].Window == WindowHandleOf(main.get())) {
            found = true;
            EXPECT_EQ(s.windows[i].Title, QStringLiteral("Oltrane main window"));
            EXPECT_EQ(s.windows[i].Level, 1);
        }
    EXPECT_TRUE(found);

    // After the wait the handle is closed and forgotten.
    EXPECT_EQ(JobHandle, 0u);
    EXPECT_EQ(WaitForSingleObject(s.handle, 0), WAIT_FAILED);
}

TEST_F(Launch, MissingProgramStartsNothing) {
    // The Linux file exists, the Windows name the caller uses does not.
    WriteScript(QStringLiteral("Tools/touchit"), "touch \"$1\"\n");
    const QString marker = testworld::Temp() + QStringLiteral("/touched");
    for (const QString& program : {QStringLiteral("C:\\Tools\\touchit.exe"), QStringLiteral("C:\\Tools"),
                                   QStringLiteral("\\\\NOWHERE\\share\\Scanner.exe"), QString()}) {
        LaunchAndWait(program, DQ + marker + DQ, false);
        EXPECT_TRUE(shown_.empty()) << program.toStdString();
        EXPECT_EQ(LaunchedProgram, QStringLiteral("earlier program"));
        EXPECT_EQ(JobHandle, 0u);
        EXPECT_EQ(JobProcessId, 0);
        EXPECT_EQ(MonitorSeconds, 7);
    }
    // No process was started (JobProcessId above), so nothing can write it later.
    EXPECT_FALSE(QFileInfo::exists(marker));

    // The same program under its real name runs.
    LaunchAndWait(QStringLiteral("c:\\tools\\TOUCHIT"), DQ + marker + DQ, true);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(Launch, ProgramThatCannotBeStartedReturnsAtOnceWithoutTheMonitor) {
    testworld::WriteFile(DriveC() + QStringLiteral("/Tools/readme.txt"), "not a program\r\n");
    LaunchAndWait(QStringLiteral("C:\\Tools\\readme.txt"), QString(), false);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(JobHandle, 0u);
    EXPECT_EQ(JobProcessId, 0);
    EXPECT_EQ(LaunchedProgram, QStringLiteral("C:\\Tools\\readme.txt"));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Launch, WithoutAMonitorTheWaitStillLastsUntilTheProgramEnds) {
    ShowProcessMonitor = nullptr;
    WriteScript(QStringLiteral("Tools/slow"), "sleep 0.3; touch \"$1\"\n");
    const QString marker = testworld::Temp() + QStringLiteral("/done");
    LaunchAndWait(QStringLiteral("C:\\Tools\\slow"), DQ + marker + DQ, true);
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_EQ(JobHandle, 0u);
}

/*
 * Gives each test a fresh temporary root and a new ScriptedUi through a GoogleTest listener, and
 * deletes the root when the test ends. OnTestStart fills the two globals that the testworld
 * functions read, so Ui(), Root(), World() and Temp() are for use while a test runs.
 * InstallTestWorld has to run before RUN_ALL_TESTS, or nothing fills those globals.
 */
#include "TestWorld.h"

#include "WorldFolders.h"

#include "platform/EndProgram.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <sys/wait.h>
#include <cerrno>

namespace {
std::unique_ptr<QTemporaryDir> gDir;
// Borrowed pointer: SetUi takes the ownership, and the next test start replaces it.
ScriptedUi* gUi = nullptr;

class WorldListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        gDir = std::make_unique<QTemporaryDir>();
        testworld::MakeWorldFolders(gDir->path());
        ResetPlatformState();
        SetProgramFolder(testpaths::BinDir());
        auto ui = std::make_unique<ScriptedUi>();
        ui->onUnexpected = [](const QString& why) { ADD_FAILURE() << why.toStdString(); };
        gUi = ui.get();
        SetUi(std::move(ui));
        SetEndProgramHandler([](int code) { throw ProgramEnded{code}; });
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        // A failed test may have stopped before its later prompts, so leftover answers count as a
        // failure only when the test has passed so far.
        if (gUi && !gUi->AllAnswered() && !info.result()->Failed())
            ADD_FAILURE() << gUi->Pending() << " scripted answer(s) were never asked for";
        // The platform state is reset while the folder still exists; gDir.reset() then deletes the
        // tree.
        ResetPlatformState();
        gDir.reset();
    }
};
}  // namespace

void InstallTestWorld() { testing::UnitTest::GetInstance()->listeners().Append(new WorldListener); }

namespace testworld {
ScriptedUi& Ui() { return *gUi; }
QString Root() { return gDir->path(); }
QString World() { return gDir->path() + QStringLiteral("/world"); }
QString Temp() { return gDir->path() + QStringLiteral("/temp"); }
QString Computer() { return QStringLiteral("TESTPC"); }
QString AddMachine(const QString& name) {
    QString p = World() + QStringLiteral("/machines/") + name;
    QDir().mkpath(p + QStringLiteral("/shares"));
    QDir().mkpath(p + QStringLiteral("/registry"));
    return p;
}
void WriteFile(const QString& linuxPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(linuxPath).absolutePath());
    QFile f(linuxPath);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << linuxPath.toStdString();
        return;
    }
    f.write(bytes);
}
QByteArray ReadFile(const QString& linuxPath) {
    QFile f(linuxPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
QString Fixture(const QString& relative) { return testpaths::Tests(QStringLiteral("fixtures/") + relative); }
QByteArray ZipEntry(const QString& zipPath, const QString& entry) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip -p " << zipPath.toStdString() << " " << entry.toStdString()
                      << " failed: " << unzip.readAllStandardError().toStdString();
        return {};
    }
    return unzip.readAllStandardOutput();
}
bool ChildEnded(qint64 pid) {
    siginfo_t info{};
    // WNOWAIT leaves the child waitable and WNOHANG returns at once. For a child still running the
    // call succeeds with si_pid 0, so the comparison below is false; ECHILD means it was already
    // collected.
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid_t(pid);
}

}  // namespace testworld

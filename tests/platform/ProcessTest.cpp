// Starting programs, waiting on their handles, the command-line split, the
// shell's open, and the enumeration of this program's windows.
#include "platform/Process.h"
#include "platform/WindowHandles.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <memory>

namespace {
// Linux folder behind the drive C: of the test machine: C:\Tools\mark in a call below is the file
// Tools/mark under this folder.
QString DriveC() { return testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$"); }

// A small executable script at a Linux path.
void WriteScript(const QString& path, const QByteArray& body) {
    // The first line names the interpreter, so the system can start the file directly as a
    // program.
    testworld::WriteFile(path, "#!/bin/sh\n" + body);
    // Starting the file needs its execute bit. The call replaces the whole permission set, so
    // group and others get nothing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for a detached program to have written the whole file: it exists
// empty before the program's write.
QByteArray Written(const QString& path, const QByteArray& expected) {
    // The caller's comparison tells what the file holds when the wait ran out.
    static_cast<void>(QTest::qWaitFor([&] { return testworld::ReadFile(path) == expected; }, 30000));
    return testworld::ReadFile(path);
}
}  // namespace

// Each row pairs a raw line with the words expected from it. Blanks and tabs part words outside
// quotes, and a backslash is special only in a run that ends at a quote.
TEST(SplitCommandLine, SplitsAsWindowsProgramsDo) {
    struct Case {
        const char* line;
        QStringList words;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead and trail  ", {"lead", "and", "trail"}},
        {R"("C:\Program Files\x.txt" /q)", {R"(C:\Program Files\x.txt)", "/q"}},
        {R"(a"b c"d e)", {"ab cd", "e"}},
        {R"("" x)", {"", "x"}},
        {R"("a""b" c)", {R"(a"b)", "c"}},
        {R"(\\server\share\dir\ x)", {R"(\\server\share\dir\)", "x"}},
        {R"(a\"b)", {R"(a"b)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("unterminated quote)", {"unterminated quote"}},
        {R"(/Domain:SALES >> "C:\Temp\Online.TXT")", {"/Domain:SALES", ">>", R"(C:\Temp\Online.TXT)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.words) << c.line;
}

// The end of a program is a lasting state of its handle, not an event that the first wait uses up.
TEST(Process, EndedProgramIsSignalledUntilItsHandleCloses) {
    const StartedProcess p = StartProcess(QStringLiteral("/bin/true"), {}, false);
    ASSERT_NE(p.handle, 0u);
    EXPECT_GT(p.processId, 0u);
    EXPECT_EQ(WaitForSingleObject(p.handle, 30000), WAIT_OBJECT_0);
    // A zero timeout only looks at the state, so this passes only if the wait before it did not
    // reset the handle.
    EXPECT_EQ(WaitForSingleObject(p.handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(p.handle));
    // After the close the number is no handle at all: a wait reports failure rather than the end
    // seen earlier, and a second close is refused.
    EXPECT_EQ(WaitForSingleObject(p.handle, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(p.handle));
}

TEST(Process, RunningProgramTimesOutAndHandlesDiffer) {
    // The sleep outlasts both timed checks below, so a timeout there cannot be confused with a
    // program that had already ended.
    const StartedProcess a = StartProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true);
    const StartedProcess b = StartProcess(QStringLiteral("/bin/true"), {}, true);
    ASSERT_NE(a.handle, 0u);
    ASSERT_NE(b.handle, 0u);
    EXPECT_NE(a.handle, b.handle);
    // The first program is still running here, so the system cannot have given its process id to
    // the second one.
    EXPECT_NE(a.processId, b.processId);

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(WaitForSingleObject(a.handle, 100), WAIT_TIMEOUT);
    // The bound is 90 for a wait of 100 ms, which leaves room for the two clocks to round
    // differently.
    EXPECT_GE(t.elapsed(), 90);
    EXPECT_EQ(WaitForSingleObject(a.handle, 0), WAIT_TIMEOUT);

    ::kill(pid_t(a.processId), SIGKILL);
    // An endless wait is acceptable because SIGKILL cannot be caught or ignored, so the sleep is
    // sure to end.
    EXPECT_EQ(WaitForSingleObject(a.handle, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b.handle, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(a.handle));
    EXPECT_TRUE(CloseHandle(b.handle));
}

TEST(Process, ClosingTheHandleLeavesTheProgramRunning) {
    const StartedProcess p = StartProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true);
    ASSERT_NE(p.handle, 0u);
    EXPECT_TRUE(CloseHandle(p.handle));
    // Checked while the sleep has most of its 30 seconds left, so an ended child could only come
    // from closing the handle.
    EXPECT_FALSE(testworld::ChildEnded(p.processId)) << "the program was ended with its handle";
    ::kill(pid_t(p.processId), SIGKILL);
    // With the handle gone, the process id is the only way left to follow the program. This also
    // shows that ChildEnded does turn true, which gives the check before the kill its meaning.
    EXPECT_TRUE(QTest::qWaitFor([&p] { return testworld::ChildEnded(p.processId); }, 30000));
}

TEST(Process, InvalidHandlesFail) {
    // Zero is what StartProcess gives for a failed start, so passing such a result on to a wait
    // fails at once instead of blocking.
    EXPECT_EQ(WaitForSingleObject(0, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(0x7777, 100), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(0));
}

TEST(Process, ProgramThatCannotStartGivesNoHandle) {
    WriteScript(DriveC() + QStringLiteral("/Tools/noexec"), "exit 0\n");
    // Takes away the execute bit that WriteScript set, leaving a file that exists but cannot be
    // run.
    QFile::setPermissions(DriveC() + QStringLiteral("/Tools/noexec"), QFile::ReadOwner | QFile::WriteOwner);
    // Four ways to fail: a Windows path with no program written for it here, a file without its
    // execute bit, a missing Linux path, and a bare name to be searched for.
    for (const QString& program : {QStringLiteral("C:\\Tools\\Scanner.exe"), QStringLiteral("C:\\Tools\\noexec"),
                                   QStringLiteral("/nonexistent/program"), QStringLiteral("no-such-program-here")}) {
        const StartedProcess p = StartProcess(program, {}, false);
        EXPECT_EQ(p.handle, 0u) << program.toStdString();
        EXPECT_EQ(p.processId, 0u) << program.toStdString();
    }
}

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    // Characters a shell would act on arrive as they are.
    const QString name = testworld::Temp() + QStringLiteral("/a b;c $HOME `x` *");
    const StartedProcess p = StartProcess(QStringLiteral("/bin/touch"), {name}, true);
    ASSERT_NE(p.handle, 0u);
    EXPECT_EQ(WaitForSingleObject(p.handle, 30000), WAIT_OBJECT_0);
    CloseHandle(p.handle);
    // The wait tells only that touch ended, not how. A file with exactly this name proves that the
    // argument was neither split nor expanded.
    EXPECT_TRUE(QFileInfo::exists(name));
}

TEST(Process, WindowsPathOfTheProgramIsMapped) {
    // printf repeats its format for each argument, so every argument is followed by a bar and the
    // places where they were split can be seen.
    WriteScript(DriveC() + QStringLiteral("/Tools/mark"), "printf '%s|' \"$@\" > \"$1.out\"\n");
    const QString target = testworld::Temp() + QStringLiteral("/m");
    // The case differs from the file's on purpose: c:\TOOLS\Mark has to find Tools/mark on a file
    // system that tells the two apart.
    const StartedProcess p =
        StartProcess(QStringLiteral("c:\\TOOLS\\Mark"), {target, QStringLiteral("two words")}, false);
    ASSERT_NE(p.handle, 0u);
    EXPECT_EQ(WaitForSingleObject(p.handle, 30000), WAIT_OBJECT_0);
    CloseHandle(p.handle);
    EXPECT_EQ(testworld::ReadFile(target + QStringLiteral(".out")), (target + QStringLiteral("|two words|")).toUtf8());
}

TEST(Process, HiddenProgramHasNoInputAndItsOutputGoesNowhere) {
    // cat with no arguments ends at the end of its input; a megabyte of
    // output nobody reads must not stall the program.
    const StartedProcess cat = StartProcess(QStringLiteral("/bin/cat"), {}, true);
    // A million bytes is far more than a pipe holds by default on Linux, so an unread pipe would
    // block head and the wait would time out.
    const StartedProcess chatty =
        StartProcess(QStringLiteral("/usr/bin/head"),
                     {QStringLiteral("-c"), QStringLiteral("1000000"), QStringLiteral("/dev/zero")}, true);
    ASSERT_NE(cat.handle, 0u);
    ASSERT_NE(chatty.handle, 0u);
    EXPECT_EQ(WaitForSingleObject(cat.handle, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(chatty.handle, 30000), WAIT_OBJECT_0);
    CloseHandle(cat.handle);
    CloseHandle(chatty.handle);
}

TEST(ShellExecute, StartsExecutablesAndOpensOtherFilesWithTheDesktopOpener) {
    const QString opened = testworld::Temp() + QStringLiteral("/opened");
    const QString opener = testworld::Root() + QStringLiteral("/opener");
    WriteScript(opener, "printf '%s' \"$1\" > '" + opened.toUtf8() + "'\n");
    // DesktopOpener is shared by the whole program and must be put back at the end. The checks in
    // between are all EXPECT, which do not leave the test early, so the last line is reached.
    const QString saved = DesktopOpener;
    DesktopOpener = opener;

    testworld::WriteFile(DriveC() + QStringLiteral("/Reports/List.txt"), "x\r\n");
    EXPECT_TRUE(ShellExecute(QStringLiteral("open"), QStringLiteral("C:\\Reports\\list.TXT")));
    // ShellExecute returns no handle to wait on, so the result is polled. The opener must get the
    // Linux path in the stored case, List.txt, not the list.TXT that was asked for.
    EXPECT_EQ(Written(opened, (DriveC() + QStringLiteral("/Reports/List.txt")).toUtf8()),
              (DriveC() + QStringLiteral("/Reports/List.txt")).toUtf8());

    const QString ran = testworld::Temp() + QStringLiteral("/ran");
    WriteScript(DriveC() + QStringLiteral("/Tools/setup"), "printf '%s' \"$1\" > '" + ran.toUtf8() + "'\n");
    // The verb is accepted in another case, and the quoted parameter text arrives as one argument
    // without its quotes.
    EXPECT_TRUE(
        ShellExecute(QStringLiteral("Open"), QStringLiteral("C:\\Tools\\setup"), QStringLiteral("\"one arg\"")));
    EXPECT_EQ(Written(ran, "one arg"), QByteArray("one arg"));

    EXPECT_FALSE(ShellExecute(QStringLiteral("open"), QStringLiteral("C:\\Reports\\Missing.txt")));
    EXPECT_FALSE(ShellExecute(QStringLiteral("open"), QString()));
    DesktopOpener = testworld::Root() + QStringLiteral("/no-opener");
    // The file exists this time, so the failure comes from the opener that cannot be started.
    EXPECT_FALSE(ShellExecute(QStringLiteral("open"), QStringLiteral("C:\\Reports\\List.txt")));
    DesktopOpener = saved;
}

TEST(WindowEnumeration, ListsVisibleTopLevelWindowsAndTheirControls) {
    auto first = std::make_unique<QWidget>();
    first->setWindowTitle(QStringLiteral("First window"));
    // The controls and the dialog belong to the first window through their parent, so they are raw
    // pointers and die with it.
    auto* ok = new QPushButton(QStringLiteral("&OK"), first.get());
    auto* label = new QLabel(QStringLiteral("A label"), first.get());
    auto* plain = new QWidget(first.get());
    auto* owned = new QDialog(first.get());  // a window of its own
    owned->setWindowTitle(QStringLiteral("Owned dialog"));
    auto hidden = std::make_unique<QWidget>();
    hidden->setWindowTitle(QStringLiteral("Hidden window"));
    // Showing a parent shows its controls too, but not a dialog, which is a window and needs its
    // own call.
    first->show();
    owned->show();

    const quint32 hFirst = WindowHandleOf(first.get());
    const quint32 hOwned = WindowHandleOf(owned);
    const QList<quint32> top = ChildWindows(0);
    EXPECT_TRUE(top.contains(hFirst));
    EXPECT_TRUE(top.contains(hOwned));
    // Asking for the handle of a hidden window gives it one, yet that does not put it in the list.
    EXPECT_FALSE(top.contains(WindowHandleOf(hidden.get())));
    EXPECT_EQ(top.indexOf(hFirst) < top.indexOf(hOwned), true) << "oldest first";

    const QList<quint32> children = ChildWindows(hFirst);
    // The dialog has the same parent but is missing here, since it counts as a top-level window.
    // The check stops the test on a wrong size because the list is indexed next.
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0], WindowHandleOf(ok));
    EXPECT_EQ(children[1], WindowHandleOf(label));
    EXPECT_EQ(children[2], WindowHandleOf(plain));

    EXPECT_EQ(GetWindowText(hFirst), QStringLiteral("First window"));
    EXPECT_EQ(GetWindowText(children[0]), QStringLiteral("&OK"));
    EXPECT_EQ(GetWindowText(children[1]), QStringLiteral("A label"));
    EXPECT_EQ(GetWindowText(children[2]), QString());
    EXPECT_EQ(GetClassName(hFirst), QStringLiteral("QWidget"));
    EXPECT_EQ(GetClassName(hOwned), QStringLiteral("QDialog"));
    EXPECT_EQ(GetClassName(children[0]), QStringLiteral("QPushButton"));
    EXPECT_EQ(WidgetOfWindow(children[1]), label);
    EXPECT_EQ(WindowHandleOf(ok), children[0]) << "a widget keeps its handle";

    // Destroys the window with its controls and dialog. From here the old handles must give null,
    // empty or false, and must not lead to freed widgets.
    first.reset();
    EXPECT_FALSE(IsWindow(hFirst));
    EXPECT_FALSE(IsWindow(children[0]));
    EXPECT_EQ(WidgetOfWindow(hFirst), nullptr);
    EXPECT_EQ(GetWindowText(hFirst), QString());
    EXPECT_EQ(GetClassName(hFirst), QString());
    EXPECT_TRUE(ChildWindows(hFirst).isEmpty());
    EXPECT_FALSE(ChildWindows(0).contains(hFirst));
    EXPECT_FALSE(IsWindow(0));
}

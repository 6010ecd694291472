// The program's start with huge pages for its heap: when it starts itself
// again, that the new start has them, and that what it leaves in the
// environment of the programs it starts is what the user gave.
#include "platform/HeapPages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gnu/libc-version.h>

namespace {
// Checks the decision PlanHeapPages makes from the kernel's setting, the C library's version and
// the environment, and then what a real program does with it. The first test feeds the rows of
// kPlans straight to the planner. The second starts a probe through RunProbe, in an environment
// from CleanEnvironment, and compares the lines it prints with the case.
// MachineGivesHugePagesOnRequest asks the same planner about this machine, so what is expected of
// the probe follows the kernel and C library the test runs on.
struct PlanCase {
    const char* name;
    // The kernel's line, where the brackets mark the choice in force; empty stands for a setting
    // that could not be read.
    const char* thp;
    const char* glibc;
    // Null means the variable is unset, empty that it is set to nothing; the plan is expected to
    // be the same for both.
    const char* tunables;
    const char* preload;
    bool restarted;
    bool restart;
    // Compared only where a restart is expected, so the other rows leave it empty.
    const char* newTunables;
};

// What the program adds, in its order.
#define ADDED "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864"

// The user's text stays in front, and a setting is added only if its whole name is not there yet.
// With both thresholds given, only hugetlb=1 is appended; with hugetlbx=1 given, all three are. A
// hugetlb of the user's, be it 0 or 2, stops the restart altogether.
const PlanCase kPlans[] = {
    {"on request, nothing set", "always [madvise] never\n", "2.36", nullptr, nullptr, false, true, ADDED},
    {"the user's other settings kept first", "always [madvise] never", "2.36", "glibc.malloc.check=0", nullptr, false,
     true, "glibc.malloc.check=0:" ADDED},
    {"an empty GLIBC_TUNABLES", "always [madvise] never", "2.40", "", nullptr, false, true, ADDED},
    {"the user's own thresholds kept", "always [madvise] never", "2.36",
     "glibc.malloc.trim_threshold=0:glibc.malloc.mmap_threshold=65536", nullptr, false, true,
     "glibc.malloc.trim_threshold=0:glibc.malloc.mmap_threshold=65536:glibc.malloc.hugetlb=1"},
    {"the user's own choice", "always [madvise] never", "2.36", "glibc.malloc.hugetlb=0", nullptr, false, false, ""},
    {"the user's choice among others", "always [madvise] never", "2.36", "glibc.malloc.check=0:glibc.malloc.hugetlb=2",
     nullptr, false, false, ""},
    {"a longer name is another setting", "always [madvise] never", "2.36", "glibc.malloc.hugetlbx=1", nullptr, false,
     true, "glibc.malloc.hugetlbx=1:" ADDED},
    {"always: the heap has them already", "[always] madvise never", "2.36", nullptr, nullptr, false, false, ""},
    {"never", "always madvise [never]", "2.36", nullptr, nullptr, false, false, ""},
    {"no such kernel setting", "", "2.36", nullptr, nullptr, false, false, ""},
    {"a C library without the setting", "always [madvise] never", "2.34", nullptr, nullptr, false, false, ""},
    {"a later major version", "always [madvise] never", "3.0", nullptr, nullptr, false, true, ADDED},
    {"a tool preloaded", "always [madvise] never", "2.36", nullptr, "/usr/lib/vgpreload.so", false, false, ""},
    {"an empty LD_PRELOAD", "always [madvise] never", "2.36", nullptr, "", false, true, ADDED},
    {"already started again", "always [madvise] never", "2.36", nullptr, nullptr, true, false, ""},
};

// What the probe printed, one field for each "name=value" line. The test never expects entered to
// be 0 or left to be true, so a probe that prints nothing fails there instead of passing on the
// defaults.
struct ProbeRun {
    int entered = 0;
    QString comm;
    QString tunables;
    bool huge = false;
    bool heaped = false;
    bool asked = false;
    bool left = true;
};

ProbeRun RunProbe(const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HEAP_PAGES_PROBE), {});
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After
    // a failure the run goes on and returns whatever was read.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    ProbeRun run;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
        // Everything after the first "=", since a value may hold more of them:
        // "tunables=glibc.malloc.perturb=0" gives "glibc.malloc.perturb=0".
        const QString value = line.section('=', 1);
        if (line.startsWith("entered=")) run.entered = value.toInt();
        if (line.startsWith("comm=")) run.comm = value;
        if (line.startsWith("tunables=")) run.tunables = value;
        if (line.startsWith("huge=")) run.huge = value == "1";
        if (line.startsWith("heaped=")) run.heaped = value == "1";
        if (line.startsWith("asked=")) run.asked = value == "1";
        if (line.startsWith("left=")) run.left = value == "1";
    }
    return run;
}

// What this machine's kernel and C library give.
bool MachineGivesHugePagesOnRequest() {
    // An unreadable file gives an empty text, which the planner answers with no restart. Null for
    // both variables and false for an earlier restart leave the answer to the kernel and the
    // library alone.
    QFile f("/sys/kernel/mm/transparent_hugepage/enabled");
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return PlanHeapPages(text.toStdString(), gnu_get_libc_version(), nullptr, nullptr, false).restart;
}

// The rest of the environment is kept for the probe. These variables are taken out because one
// inherited from the test run would alter the outcome: a preloaded tool alone prevents the
// restart.
QProcessEnvironment CleanEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"GLIBC_TUNABLES", "LD_PRELOAD", "PROBE_ENTERED", "OLTRANE_HEAP_PAGES_RESTARTED", "OLTRANE_TUNABLES_BEFORE"})
        env.remove(name);
    return env;
}
}  // namespace

TEST(HeapPages, TheStartIsPlannedFromTheKernelTheLibraryAndTheEnvironment) {
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(c.name);
        const HeapPagesStart plan = PlanHeapPages(c.thp, c.glibc, c.tunables, c.preload, c.restarted);
        EXPECT_EQ(plan.restart, c.restart);
        if (c.restart) {
            EXPECT_EQ(plan.tunables, c.newTunables);
        }
    }
}

TEST(HeapPages, TheProgramStartedAgainHasHugePagesAndLeavesTheEnvironmentAsGiven) {
    struct StartCase {
        const char* name;
        const char* tunables;  // null: unset
        bool startsAgain;      // where the machine gives huge pages
    };
    const StartCase cases[] = {
        {"nothing set", nullptr, true},
        {"another setting of the user's", "glibc.malloc.perturb=0", true},
        {"the user said no", "glibc.malloc.hugetlb=0", false},
        {"the user's own huge pages", "glibc.malloc.hugetlb=1", false},
    };
    const bool given = MachineGivesHugePagesOnRequest();
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = CleanEnvironment();
        if (c.tunables) env.insert("GLIBC_TUNABLES", c.tunables);
        const ProbeRun run = RunProbe(env);
        // A case that should start again does so only where the machine allows it; elsewhere the
        // probe is expected to run just once.
        const bool again = c.startsAgain && given;
        EXPECT_EQ(run.entered, again ? 2 : 1);
        // Listed by its own name (the system keeps 15 characters of it),
        // not by the link it was started through.
        EXPECT_EQ(run.comm, QStringLiteral("heap_pages_probe").left(15));
        // The user's text must come back without the additions, even after a restart that needed
        // them: perturb=0 alone, not perturb=0 followed by the three settings.
        EXPECT_EQ(run.tunables, c.tunables ? QString::fromLatin1(c.tunables) : QStringLiteral("(unset)"));
        EXPECT_FALSE(run.left);
        // With hugetlb=1 from the user the first start has huge pages already, so huge and asked
        // are true although the probe is entered once.
        const bool userSaidYes = c.tunables && QByteArray(c.tunables).contains("hugetlb=1");
        EXPECT_EQ(run.huge, again || userSaidYes);
        EXPECT_EQ(run.asked, again || userSaidYes);
        // A block of a few megabytes is the heap's, not a mapping of its
        // own, only as the program started itself.
        EXPECT_EQ(run.heaped, again);
    }
}

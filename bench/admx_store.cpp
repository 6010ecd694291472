// A template folder's load as a user's process meets it, for timing the
// whole process from outside (its start, the heap it finds fresh, its
// threads, its exit: as the program's, the last tree kept and nothing taken
// apart), beside `parse_folder` (pugixml alone) on the same files:
//   admx_store make <root> [scale]   writes a Windows-shaped store (see
//                                    PolicyDefinitionsFolder.h) under a
//                                    world in <root>; prints its folder,
//                                    files and bytes
//   admx_store load <root> [loads]   one fresh load of it (or more, one
//                                    after another: the first against the
//                                    warm ones): the catalogue scanned with
//                                    no cache, every file chosen and loaded
//                                    with every branch and its images;
//                                    prints each load's time, what it built
//                                    and the first load's peak resident
//                                    memory
//   admx_store folder <root>         prints the made store's folder (for
//                                    parse_folder)
#include "BenchClock.h"
#include "PeakMemory.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "platform/EndProgram.h"
#include "platform/Env.h"
#include "platform/HeapPages.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include "PolicyDefinitionsFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

namespace {
// The world and TEMP under the root, before anything maps a path.
void UseRoot(const QString& root) {
    qputenv("OLTRANE_WORLD", (root + QStringLiteral("/world")).toLocal8Bit());
    qputenv("TEMP", (root + QStringLiteral("/temp")).toLocal8Bit());
    QDir().mkpath(root + QStringLiteral("/temp"));
}

QString FolderNote(const QString& root) { return root + QStringLiteral("/store.win"); }

int Make(const QString& root, double scale) {
    const pdfolder::Folder folder = pdfolder::MakeWindowsShapedFolder(scale);
    QFile note(FolderNote(root));
    if (!note.open(QIODevice::WriteOnly) || note.write(folder.win.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(note.fileName()));
        return 1;
    }
    std::printf("%s\n%s\n%zu files, %lld bytes\n", qPrintable(folder.win), qPrintable(ToLinuxPath(folder.win)),
                folder.files.size(), static_cast<long long>(folder.bytes));
    return 0;
}

// The wall clock as scripts/store-load reads its own: the phases of the
// whole process are told apart by it.
double ClockSeconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every thread's processor time so far.
double CpuMs() { return benchclock::CpuSeconds(RUSAGE_SELF) * 1e3; }

int Load(const QString& root, int loads) {
    QFile note(FolderNote(root));
    if (!note.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no store made in %s\n", qPrintable(root));
        return 1;
    }
    int prompts = 0;
    auto ui = std::make_unique<ScriptedUi>();
    ui->onUnexpected = [&prompts](const QString& why) {
        ++prompts;
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why));
    };
    SetUi(std::move(ui));
    ADMXDirectory = QString::fromUtf8(note.readAll());
    DefaultLanguage = QStringLiteral("en-US");
    QwordMultiLineSupport = true;
    const QString cacheFolder = ToLinuxPath(Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek"));
    // The program's window is on the screen before it loads a store, so its
    // fonts are set up by then; the tree here is never shown, and its first
    // sizing would otherwise set them up inside the load (a tenth of it).
    (void)QFontMetrics(QApplication::font()).maxWidth();
    // What the process holds before the load (its libraries, the
    // application, the fonts): the load's own memory is its peak above that.
    const qint64 before = peakmemory::StatusBytes("VmRSS:");
    qint64 firstPeak = 0;
    size_t rows = 0;
    // The tree of the last load stays, as the program's window keeps it; a
    // load before it goes as a reload takes it down.
    std::optional<QTreeWidget> widgetHeld;
    std::optional<TemplateTreeWidget> treeHeld;
    for (int n = 1; n <= loads; ++n) {
        // A user's first load: no catalogue cache yet.
        QDir().mkpath(cacheFolder);
        QFile::remove(ToLinuxPath(ADMXCacheFile()));
        ResetTemplateModel();
        ADMXLoadErrorRows.clear();
        ADMXResolveErrorRows.clear();
        const double cpuAtStart = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        QTreeWidget& widget = widgetHeld.emplace();
        TemplateTreeWidget& tree = treeHeld.emplace(&widget);
        ResetTemplateTree(tree);
        LoadADMXCatalogue(&tree, 2);
        const double scanned =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
        LoadMarkedADMXFiles(tree, QString(), false);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuMs() - cpuAtStart;
        if (n == 1) firstPeak = peakmemory::StatusBytes("VmHWM:");
        size_t nodes = 0;
        for (QTreeWidgetItemIterator it(&widget); *it; ++it) ++nodes;
        rows = ADMXLoadErrorRows.size() + ADMXResolveErrorRows.size();
        const ADMXLoadStepTimes& t = LastADMXLoadTimes;
        std::printf(
            "load %d: %.1f ms, %.1f ms processor (scan %.1f, languages %.1f, templates %.1f, resolve %.1f, tree %.1f, "
            "images %.1f), "
            "%zu templates, %d policies, %zu nodes, %zu report rows\n",
            n, ms, cpu, scanned, t.Adml * 1e3, t.Admx * 1e3, t.Resolve * 1e3, t.Tree * 1e3, t.Images * 1e3,
            TemplateFiles.size() - 1, int(PolicyCount), nodes, rows);
        if (n < loads) {
            treeHeld.reset();
            widgetHeld.reset();
        }
    }
    std::printf("loads ended at %.6f s\n", ClockSeconds());
    std::printf("first load's peak %lld bytes, %lld above the start\n", static_cast<long long>(firstPeak),
                static_cast<long long>(firstPeak - before));
    // Ended as the program ends when its window closes, the store loaded.
    EndProgram(rows || prompts ? 1 : 0);
}
}  // namespace

// The load as the program makes it: with the heap the program's own start
// gives it, started again as the program is, ahead of its globals.
__attribute__((constructor(101))) static void StartEarly(int, char** argv, char**) { StartWithHugeHeapPages(argv); }

int main(int argc, char** argv) {
    const double entered = ClockSeconds();
    if (argc < 3 ||
        (qstrcmp(argv[1], "make") != 0 && qstrcmp(argv[1], "load") != 0 && qstrcmp(argv[1], "folder") != 0)) {
        std::fprintf(stderr,
                     "usage: admx_store make <root> [scale] | admx_store load <root> [loads] | admx_store folder "
                     "<root>\n");
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    UseRoot(root);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double made = ClockSeconds();
    if (qstrcmp(argv[1], "folder") == 0) {
        QFile note(FolderNote(root));
        if (!note.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no store made in %s\n", qPrintable(root));
            return 1;
        }
        std::printf("%s\n", qPrintable(ToLinuxPath(QString::fromUtf8(note.readAll()))));
        return 0;
    }
    if (qstrcmp(argv[1], "make") == 0) return Make(root, argc > 3 ? QByteArray(argv[3]).toDouble() : 1.0);
    std::printf("main entered at %.6f s, application made at %.6f s\n", entered, made);
    return Load(root, argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 1);
}

// The whole-process floor of the log viewer's first screen: a plain Qt
// Widgets program, none of the program's code, that starts as the viewer is
// started (`<floor> SOLVANE AUTO FILE=<log>`), reads the whole file into fresh
// memory as `tac` does, shows a main window with a menu bar, six tabs and a
// tree and a list beside each other, the file's last lines in the list, and
// ends right after that list's first paint has been flushed to the display,
// as the viewer does under OLTRANE_FIRST_SCREEN=<file> (it appends a line to
// that file, so scripts/first-screen can time it with --program).
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The file whole, in memory fresh from the system (not cleared first), as
// `tac` holds it.
struct Text {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    char operator[](size_t i) const { return bytes[i]; }
    const char* data() const { return bytes.get(); }
};

Text ReadWhole(const char* path) {
    Text text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        text.bytes.reset(new char[size_t(st.st_size)]);
        while (text.size < size_t(st.st_size)) {
            const ssize_t n = ::read(fd, text.bytes.get() + text.size, size_t(st.st_size) - text.size);
            if (n <= 0) break;
            text.size += size_t(n);
        }
    }
    ::close(fd);
    return text;
}

// The last lines of the text, latest first, as the viewer lists a log.
QStringList LastLines(const Text& text, int count) {
    QStringList lines;
    size_t end = text.size;
    while (end > 0 && lines.size() < count) {
        size_t start = end;
        while (start > 0 && text[start - 1] != '\n') --start;
        size_t stop = end;
        while (stop > start && (text[stop - 1] == '\n' || text[stop - 1] == '\r')) --stop;
        if (stop > start) lines.append(QString::fromLatin1(text.data() + start, qsizetype(stop - start)));
        end = start > 0 ? start - 1 : 0;
    }
    return lines;
}

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* list, QAbstractItemModel* model, QString mark)
        : list_(list), model_(model), mark_(std::move(mark)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || watched != list_ || model_->rowCount() == 0) return false;
        done_ = true;
        // After this paint and the flush of the window's contents to the display.
        QTimer::singleShot(0, this, [this] {
            if (!mark_.isEmpty()) {
                QFile out(mark_);
                if (out.open(QIODevice::Append | QIODevice::Text)) out.write("0\n");
            }
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return false;
    }

private:
    QWidget* list_;
    QAbstractItemModel* model_;
    QString mark_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "FILE=", 5) == 0) path = argv[i] + 5;
    if (!path) {
        std::fprintf(stderr, "usage: first_screen_floor SOLVANE AUTO FILE=<log>\n");
        return 2;
    }
    const Text text = ReadWhole(path);

    QMainWindow window;
    for (const char* menu : {"&File", "&Edit", "&View", "&Rules", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
    auto* tabs = new QTabWidget;
    QStringListModel lines(LastLines(text, 200));
    QStandardItemModel tree;
    tree.appendRow(new QStandardItem(QString::fromUtf8(path)));
    QWidget* shownList = nullptr;
    for (const char* caption : {"Runs", "Errors", "Warnings", "Policies", "All Entries", "History"}) {
        auto* split = new QSplitter;
        auto* treeView = new QTreeView;
        treeView->setModel(&tree);
        treeView->setHeaderHidden(true);
        auto* listView = new QTreeView;
        listView->setRootIsDecorated(false);
        listView->setModel(&lines);
        split->addWidget(treeView);
        split->addWidget(listView);
        tabs->addTab(split, QString::fromLatin1(caption));
        if (!shownList) shownList = listView->viewport();
    }
    window.setCentralWidget(tabs);
    window.statusBar()->showMessage(QStringLiteral("%1 bytes").arg(qulonglong(text.size)));
    FirstPaint mark(shownList, &lines, qEnvironmentVariable("OLTRANE_FIRST_SCREEN"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}

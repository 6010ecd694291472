// Window snapshots, the prefix search among children and the search through
// a chain of window specs, over real top-level widgets of this program.
#include "foundation/RegeditWindows.h"

#include "platform/Process.h"
#include "platform/WindowHandles.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace {
class WindowRoutines : public testing::Test {
protected:
    void SetUp() override { WindowSpecs.assign(101, WindowSpec{}); }
    void TearDown() override { WindowSpecs.assign(101, WindowSpec{}); }

    // A shown top-level window; deleted with the fixture.
    QWidget* Window(const QString& title, const char* kind = "QWidget") {
        std::unique_ptr<QWidget> w;
        if (QByteArray(kind) == "QDialog")
            w = std::make_unique<QDialog>();
        else
            w = std::make_unique<QWidget>();
        w->setWindowTitle(title);
        w->show();
        windows_.push_back(std::move(w));
        return windows_.back().get();
    }
    static quint32 H(QWidget* w) { return WindowHandleOf(w); }

    // The records at 1..count as "level:title", leaving out windows that
    // other tests may have left open (and everything below them).
    QStringList Tree(const std::vector<WindowRecord>& records, short count) const {
        QStringList out;
        bool ours = false;
        for (int i = 1; i <= count; ++i) {
            if (records[i].Level == 1) {
                ours = false;
                for (const auto& w : windows_) ours = ours || WindowHandleOf(w.get()) == records[i].Window;
            }
            if (ours) out << QString::number(records[i].Level) + QLatin1Char(':') + records[i].Title;
        }
        return out;
    }

    std::vector<std::unique_ptr<QWidget>> windows_;
};
}  // namespace

TEST_F(WindowRoutines, SnapshotsBuildTheTitledTreeDepthFirst) {
    QWidget* alpha = Window(QStringLiteral("Alpha"));
    new QPushButton(QStringLiteral("OK"), alpha);
    auto* untitled = new QWidget(alpha);  // skipped, and so are its children
    new QLabel(QStringLiteral("Inside untitled"), untitled);
    auto* frame = new QGroupBox(QStringLiteral("Frame"), alpha);
    new QLineEdit(QStringLiteral("typed"), frame);
    QWidget* beta = Window(QStringLiteral("Beta"), "QDialog");
    new QPushButton(QStringLiteral("Cancel"), beta);
    Window(QString());  // a window without a title is not recorded

    std::vector<WindowRecord> records(1);
    short count = 0;
    SnapshotChildWindows(0, records, 0, count);
    ASSERT_EQ(Tree(records, count), (QStringList{"1:Alpha", "1:Beta"}));
    const short topLevels = count;

    // Each record as parent, its children inserted right after it.
    for (int i = 1; i <= count; ++i) SnapshotChildWindows(i, records, i, count);
    EXPECT_EQ(Tree(records, count), (QStringList{"1:Alpha", "2:OK", "2:Frame", "3:typed", "1:Beta", "2:Cancel"}));
    EXPECT_EQ(count, topLevels + 4);
    EXPECT_GE(records.size(), size_t(count) + 1);

    // Insertion in the middle moves the later records up.
    std::vector<WindowRecord> some(3);
    some[1] = {H(alpha), QStringLiteral("Alpha"), 1};
    some[2] = {H(beta), QStringLiteral("Beta"), 1};
    short n = 2;
    SnapshotChildWindows(2, some, 1, n);
    EXPECT_EQ(Tree(some, n), (QStringList{"1:Alpha", "2:Cancel", "1:Beta"}));

    // A long title is read into 200 characters, cut at a NUL.
    alpha->setWindowTitle(QString(250, QLatin1Char('x')));
    beta->setWindowTitle(QStringLiteral("Be") + QChar(0) + QStringLiteral("ta"));
    std::vector<WindowRecord> cut(1);
    short c = 0;
    SnapshotChildWindows(0, cut, 0, c);
    EXPECT_EQ(Tree(cut, c), (QStringList{"1:" + QString(200, QLatin1Char('x')), "1:Be"}));
}

TEST_F(WindowRoutines, FindChildWindowMatchesPrefixesIgnoringCase) {
    QWidget* help = Window(QStringLiteral("Oltrane Help"));
    auto* ok1 = new QPushButton(QStringLiteral("OK"), help);
    auto* label = new QLabel(QStringLiteral("OK to go"), help);
    auto* ok2 = new QPushButton(QStringLiteral("Okay"), help);
    const quint32 h = H(help);

    EXPECT_EQ(FindChildWindow(0, 0, QStringLiteral("oltrane"), QString()), h);
    EXPECT_EQ(FindChildWindow(0, 0, QStringLiteral("OLTRANE H"), QStringLiteral("qwid")), h);
    EXPECT_EQ(FindChildWindow(0, 0, QStringLiteral("Oltrane"), QStringLiteral("QDialog")), 0u);
    EXPECT_EQ(FindChildWindow(0, 0, QStringLiteral("Help"), QString()), 0u) << "a prefix, not a part";

    EXPECT_EQ(FindChildWindow(h, 0, QStringLiteral("ok"), QString()), H(ok1));
    EXPECT_EQ(FindChildWindow(h, H(ok1), QStringLiteral("ok"), QString()), H(label));
    EXPECT_EQ(FindChildWindow(h, H(ok1), QStringLiteral("ok"), QStringLiteral("QPUSH")), H(ok2));
    EXPECT_EQ(FindChildWindow(h, H(ok2), QStringLiteral("ok"), QString()), 0u);
    EXPECT_EQ(FindChildWindow(h, 0, QString(), QString()), H(ok1)) << "empty prefixes match anything";
    EXPECT_EQ(FindChildWindow(h, H(help), QString(), QString()), 0u) << "start-after not a child";
    EXPECT_EQ(FindChildWindow(0x7FFF0000u, 0, QString(), QString()), 0u);
}

TEST_F(WindowRoutines, FindWindowInTreeBacktracksOverEqualTitles) {
    // Two windows begin alike; only the second holds the button.
    QWidget* first = Window(QStringLiteral("Scanner 1"));
    new QPushButton(QStringLiteral("Start"), first);
    QWidget* second = Window(QStringLiteral("Scanner 2"), "QDialog");
    auto* box = new QGroupBox(QStringLiteral("Options"), second);
    auto* go = new QPushButton(QStringLiteral("Go now"), box);

    WindowSpecs[1] = {QStringLiteral("scanner"), 0, QString(), 0, QString()};
    WindowSpecs[2] = {QStringLiteral("opt"), 1, QString(), 0, QStringLiteral("QGroup")};
    WindowSpecs[3] = {QStringLiteral("go"), 2, QStringLiteral("{ENTER}"), 0, QStringLiteral("QPushButton")};
    ASSERT_TRUE(FindWindowInTree(3));
    EXPECT_EQ(ChainDepth, 3);
    EXPECT_EQ(FoundWindow[1], H(go));
    EXPECT_EQ(FoundWindow[2], H(box));
    EXPECT_EQ(FoundWindow[3], H(second));
    EXPECT_EQ(LevelTitle[1], QStringLiteral("go"));
    EXPECT_EQ(LevelClass[2], QStringLiteral("QGroup"));

    // No window answers the chain.
    WindowSpecs[3].Title = QStringLiteral("Stop");
    EXPECT_FALSE(FindWindowInTree(3));

    // Nothing to do with a found window, or no spec: no search.
    WindowSpecs[4] = {QStringLiteral("Scanner"), 0, QString(), 0, QString()};
    EXPECT_FALSE(FindWindowInTree(4));
    EXPECT_EQ(ChainDepth, 0);
    EXPECT_FALSE(FindWindowInTree(0));
    EXPECT_FALSE(FindWindowInTree(101));
    WindowSpecs[4].FoundAction = 1;
    EXPECT_TRUE(FindWindowInTree(4));
    EXPECT_EQ(FoundWindow[1], H(first));

    // A parent index outside the table is no chain.
    WindowSpecs[5] = {QStringLiteral("x"), 500, QStringLiteral("a"), 0, QString()};
    EXPECT_FALSE(FindWindowInTree(5));
}

TEST_F(WindowRoutines, ChainOfTenSpecsIsSearchedAndElevenAreRefused) {
    // Eleven windows nested in one another, titled L1 (the top) to L11.
    QWidget* parent = Window(QStringLiteral("L1"));
    std::vector<QWidget*> levels{parent};
    for (int i = 2; i <= 11; ++i) {
        auto* child = new QGroupBox(QStringLiteral("L%1").arg(i), levels.back());
        levels.push_back(child);
    }
    // Spec i looks for window Li inside spec i-1.
    for (int i = 1; i <= 11; ++i)
        WindowSpecs[i] = {QStringLiteral("L%1").arg(i), short(i - 1), QStringLiteral("x"), 0, QString()};

    // Ten specs: L10 inside L9 ... inside L1, every level filled, no element
    // written past the result arrays.
    ASSERT_TRUE(FindWindowInTree(10));
    EXPECT_EQ(ChainDepth, 10);
    for (int level = 1; level <= 10; ++level) EXPECT_EQ(FoundWindow[level], H(levels[10 - level])) << level;
    EXPECT_EQ(FoundWindow.size(), 12u);
    EXPECT_EQ(FoundWindow[11], 0u);

    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Too Many Child windows detected"));
    EXPECT_FALSE(FindWindowInTree(11));
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].text, QStringLiteral("Too Many Child windows detected"));
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbOKOnly + vbCritical);

    // A spec that names itself as its parent is a chain without end.
    WindowSpecs[20] = {QStringLiteral("L1"), 20, QStringLiteral("x"), 0, QString()};
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Too Many Child windows detected"));
    EXPECT_FALSE(FindWindowInTree(20));
}

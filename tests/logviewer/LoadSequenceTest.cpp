// The loading dialog over several files (ranges, processing starts, the
// 100 KB limit, Cancel, the close box, an unreadable file) and the load
// sequence on world machines.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "logviewer/PreferenceLogs.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/PlatformState.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>

namespace {
using testworld::Root;
using testworld::World;
using testworld::WriteFile;

ScriptedUi& TheUi() { return testworld::Ui(); }

void StartLoad(const QStringList& paths) {
    LogFiles.assign(1, LogFile());
    for (const QString& p : paths) {
        LogFile f;
        f.Path = p;
        LogFiles.push_back(f);
    }
    ReadLines.Clear();
}

// Runs the dialog's timers as the event loop would, until it unloads itself.
void RunToEnd(EnvLoadBackwards& d) {
    if (d.Timer2->isActive()) d.Timer2_Timer();
    for (int ticks = 0; !d.AllRead() && ticks < 100000; ++ticks) d.Timer1_Timer();
    ASSERT_TRUE(d.AllRead());
}

QStringList Range(int file) {
    QStringList out;
    for (int i = LogFiles[size_t(file)].FirstLine; i <= LogFiles[size_t(file)].LastLine; ++i)
        out << ReadLines.String(i);
    return out;
}

QString Log(const QString& name, const QByteArray& bytes) {
    const QString path = Root() + "/" + name;
    WriteFile(path, bytes);
    return path;
}

// Lines of 20 bytes, 100 to a block: line n is "L" + n in 17 digits.
QByteArray NumberedLines(int count) {
    QByteArray out;
    for (int n = 1; n <= count; ++n) out += "L" + QByteArray::number(n).rightJustified(17, '0') + "\r\n";
    return out;
}
QString Numbered(int n) { return "L" + QString::number(n).rightJustified(17, '0'); }

// A log of `count` processing starts, each after a line that is none, with
// the entries the loading dialog lists for them, newest first. The widest
// entry is neither the first nor the last listed; some entries go beyond
// Latin-1.
struct StartsLog {
    QString path;
    QStringList entries;
    qsizetype widest = 0;
};
StartsLog StartsLogOf(const QString& name, int count) {
    const QStringList names = {"Machine", "User", QString::fromUtf8("Ünïcödé ÄÖÜ Ωμέγα"),
                               "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
    StartsLog log;
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const QString time = QString("08:%1:%2:000").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
        const QString name = i == count / 2 ? names[3] : names[i % 3];
        const QString entry =
            time + " ProcessGPOs(" + name + "): Starting computer Group Policy processing " + QString::number(i);
        text += ("GPSVC(3a8.4f0) " + time + " ProcessGPOs: nothing to see " + QString::number(i) + "\r\n").toUtf8();
        text += ("GPSVC(3a8.4f0) " + entry + "\r\n").toUtf8();
        log.entries.prepend(entry);
    }
    log.widest = count - 1 - count / 2;
    log.path = Root() + "/" + name;
    WriteFile(log.path, "\xEF\xBB\xBF" + text);
    return log;
}

QStringList Listed(const StartsList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.text(i);
    return out;
}

// The width a row needs to paint `text` whole: the style draws an item's
// text inside its rect less a margin on either side.
int WholeTextWidth(const QWidget& list, const QString& text) {
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return QFontMetrics(list.font()).horizontalAdvance(text) + 2 * margin;
}

// Counts the sizes a view asks of its entries.
class SizeCountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++asked;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable qint64 asked = 0;
};

// Bytes held from the allocator, in every arena and mapping.
qint64 HeldBytes() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}
}  // namespace

TEST(EnvLoadBackwards, ReadsEachFileIntoItsRangeAndListsTheStartsMet) {
    const QString a = Log("a.log",
                          "GPSVC(1.1) 08:00:00:000 F: Starting computer Group Policy processing\r\n"
                          "GPSVC(1.1) 08:00:01:000 F: ProcessGPOs: bMachine = 0\r\n"
                          "GPSVC(1.2) 09:00:00:000 F: Starting user Group Policy processing\r\n");
    const QString c = Log("c.log", "only line");
    StartLoad({a, Root() + "/missing.log", c});
    EnvLoadBackwards d;
    EXPECT_EQ(d.windowTitle(), "Loading Log");
    EXPECT_TRUE(d.LimitLoad->isEnabled());
    RunToEnd(d);
    EXPECT_EQ(Range(1), QStringList({"GPSVC(1.2) 09:00:00:000 F: Starting user Group Policy processing",
                                     "GPSVC(1.1) 08:00:01:000 F: ProcessGPOs: bMachine = 0",
                                     "GPSVC(1.1) 08:00:00:000 F: Starting computer Group Policy processing"}));
    EXPECT_EQ(LogFiles[2].FirstLine, LogFiles[2].LastLine + 1);
    EXPECT_EQ(LogFiles[2].FirstLine, 4);
    EXPECT_EQ(Range(3), QStringList({"only line"}));
    QStringList listed;
    for (int i = 0; i < d.List1->count(); ++i) listed << d.List1->text(i);
    EXPECT_EQ(listed, QStringList({"09:00:00:000 F: Starting user Group Policy processing",
                                   "08:00:01:000 Processing User Policy",
                                   "08:00:00:000 F: Starting computer Group Policy processing"}));
    EXPECT_EQ(d.List1->currentRow(), 2);
    EXPECT_TRUE(TheUi().Prompts().empty());
}

TEST(EnvLoadBackwards, TheListShowsEveryStartWholeInOrderWithTheOldestSelected) {
    const StartsLog log = StartsLogOf("starts.log", 400);
    // A plain list's own row for an entry: the height every row keeps.
    QListWidget plain;
    plain.addItem(log.entries.first());
    const int rowHeight = plain.sizeHintForIndex(plain.model()->index(0, 0)).height();
    const struct {
        const char* name;
        int sliceMilliseconds;
    } cases[] = {
        {"a showing for each start", -1},  // one line per slice
        {"one showing for all", 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartLoad({log.path});
        EnvLoadBackwards d;
        d.SliceMilliseconds = c.sliceMilliseconds;
        // The list as it stands while the lines read are parsed, the
        // dialog still up.
        bool looked = false;
        d.AfterRead = [&] {
            looked = true;
            const StartsList& list = *d.List1;
            ASSERT_TRUE(list.isVisible());
            EXPECT_EQ(Listed(list), log.entries);
            ASSERT_EQ(list.count(), log.entries.size());
            const int last = list.count() - 1;
            EXPECT_EQ(list.currentRow(), last);
            const QModelIndexList selected = list.selectionModel()->selectedIndexes();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected.first().row(), last);
            // Scrolled to the last, from the top, and to the lines' start.
            const QRect lastRect = list.visualRect(list.model()->index(last, 0));
            EXPECT_GE(lastRect.top(), 0);
            EXPECT_LE(lastRect.bottom(), list.viewport()->height() - 1);
            EXPECT_LT(list.visualRect(list.model()->index(0, 0)).top(), 0);
            EXPECT_EQ(list.visualRect(list.indexAt(QPoint(1, 0))).top(), 0) << "the top row whole";
            EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
            // Every row as high as a plain list's, and wide enough for its
            // text: the widest too, which the scroll bar reaches.
            for (int i = 0; i < list.count(); ++i) {
                const QRect rect = list.visualRect(list.model()->index(i, 0));
                EXPECT_EQ(rect.height(), rowHeight) << i;
                EXPECT_GE(rect.width(), WholeTextWidth(list, list.text(i))) << i;
                EXPECT_GE(rect.width(), list.viewport()->width()) << i;
            }
            const int widest = WholeTextWidth(list, log.entries[log.widest]);
            ASSERT_GT(widest, list.viewport()->width());
            EXPECT_GE(list.horizontalScrollBar()->maximum() + list.viewport()->width(), widest);
            EXPECT_EQ(list.font(), plain.font());
        };
        d.show();
        RunToEnd(d);
        EXPECT_TRUE(looked);
    }
}

// Presses keys in a list of 400 starts, its last current, and in a plain
// list of the same entries: each key makes the same row current and
// selected in both, and the current row is in sight.
void PressKeys(StartsList& list) {
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.count(), 400);
    QListWidget plain;
    for (int i = 0; i < list.count(); ++i) plain.addItem(list.text(i));
    plain.setCurrentRow(399);
    plain.show();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
    } keys[] = {
        {Qt::Key_Home, {}, 0},
        {Qt::Key_Down, {}, 1},
        {Qt::Key_End, {}, 399},
        {Qt::Key_Up, {}, 398},
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_Right, {}, 0},
        {Qt::Key_Down, {}, 1},
        {Qt::Key_End, Qt::ControlModifier, 399},
        {Qt::Key_Up, Qt::ControlModifier, 398},
        {Qt::Key_Space, Qt::ControlModifier, 398},
    };
    const auto selectedRows = [](const QAbstractItemView& view) {
        std::vector<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedIndexes()) rows.push_back(index.row());
        return rows;
    };
    for (const auto& k : keys) {
        const std::string key = QKeySequence(k.key | k.modifiers).toString().toStdString();
        QTest::keyClick(&list, k.key, k.modifiers);
        QTest::keyClick(&plain, k.key, k.modifiers);
        EXPECT_EQ(list.currentRow(), k.current) << key;
        EXPECT_EQ(plain.currentRow(), k.current) << key;
        EXPECT_EQ(selectedRows(list), selectedRows(plain)) << key;
        const QRect current = list.visualRect(list.currentIndex());
        EXPECT_TRUE(list.viewport()->rect().contains(current.topLeft())) << key;
    }
}

TEST(EnvLoadBackwards, TheListsKeysGoByRows) {
    const StartsLog log = StartsLogOf("starts.log", 400);
    StartLoad({log.path});
    EnvLoadBackwards d;
    // Keys pressed in the list while the lines read are parsed.
    d.AfterRead = [&d] { PressKeys(*d.List1); };
    d.show();
    RunToEnd(d);
}

TEST(EnvLoadBackwards, AShowingOfTheStartsAsksNoSizeOfTheEntriesListedBefore) {
    // A showing for each of 300 starts: were every entry listed asked for
    // its size again at each, that would be 45,000 sizes.
    const StartsLog log = StartsLogOf("starts.log", 300);
    StartLoad({log.path});
    EnvLoadBackwards d;
    auto* counting = new SizeCountingDelegate(d.List1);
    d.List1->setItemDelegate(counting);
    d.SliceMilliseconds = -1;  // one line per slice
    d.show();
    RunToEnd(d);
    ASSERT_EQ(d.List1->count(), 300);
    EXPECT_LE(counting->asked, 3 * 300);
}

TEST(EnvLoadBackwards, ACancelWhileReadingKeepsWhatWasListed) {
    const StartsLog first = StartsLogOf("first.log", 200);
    const StartsLog second = StartsLogOf("second.log", 30);
    for (const int listedBefore : {1, 70}) {
        SCOPED_TRACE(listedBefore);
        StartLoad({first.path, second.path});
        EnvLoadBackwards d;
        d.SliceMilliseconds = -1;  // one line per slice
        d.show();
        d.Timer2_Timer();
        while (d.List1->count() < listedBefore) d.Timer1_Timer();
        ASSERT_EQ(d.CurrentLog, 1);
        d.Command2->click();
        RunToEnd(d);
        // The first file's starts listed before the Cancel, then all of the next file's.
        EXPECT_EQ(Listed(*d.List1), first.entries.mid(0, listedBefore) + second.entries);
        EXPECT_EQ(d.List1->currentRow(), d.List1->count() - 1);
        const QRect lastRect = d.List1->visualRect(d.List1->model()->index(d.List1->count() - 1, 0));
        EXPECT_TRUE(d.List1->viewport()->rect().contains(lastRect.topLeft()));
    }
}

TEST(EnvLoadBackwards, TheLimitStopsEachFileAfter52Blocks) {
    // 1 MB: 500 blocks of 100 lines. Block 449, the 52nd, is read to hand out
    // the first line of block 450; then the file is cut: 51 blocks of lines.
    const QString big1 = Log("big1.log", NumberedLines(50000));
    const QString big2 = Log("big2.log", NumberedLines(50000));
    const QString small = Log("small.log", NumberedLines(5050));  // 51 blocks: read whole
    for (const bool fromStart : {true, false}) {
        StartLoad({big1, big2, small});
        EnvLogFrmPublic::LoadMRU = fromStart;
        EnvLoadBackwards d;
        EXPECT_EQ(d.LimitLoad->isEnabled(), !fromStart);
        d.Timer2_Timer();
        if (!fromStart) d.LimitLoad->click();
        RunToEnd(d);
        for (int f : {1, 2}) {
            const QStringList r = Range(f);
            ASSERT_EQ(r.size(), 5100) << f;
            EXPECT_EQ(r.first(), Numbered(50000));
            EXPECT_EQ(r.last(), Numbered(44901));
        }
        EXPECT_EQ(Range(3).size(), 5050);
    }
}

TEST(EnvLoadBackwards, CancelStopsOnlyTheFileBeingRead) {
    const QString a = Log("a.log", NumberedLines(10));
    const QString b = Log("b.log", NumberedLines(3000));
    const QString c = Log("c.log", NumberedLines(20));
    StartLoad({a, b, c});
    EnvLoadBackwards d;
    d.Timer2_Timer();
    d.Timer1_Timer();  // all of a, then b opens with its last line
    ASSERT_EQ(d.CurrentLog, 2);
    d.Command2->click();
    RunToEnd(d);
    EXPECT_EQ(Range(1).size(), 10);
    EXPECT_EQ(Range(2), QStringList({Numbered(3000)}));
    EXPECT_EQ(Range(3).size(), 20);
    EXPECT_EQ(CancelFlag, VbFalse);
}

TEST(EnvLoadBackwards, TheCloseBoxEndsTheWholeLoad) {
    StartLoad({Log("a.log", NumberedLines(10)), Log("b.log", NumberedLines(10)), Log("c.log", NumberedLines(10))});
    EnvLoadBackwards d;
    d.SliceMilliseconds = -1;  // one line per slice
    d.show();
    d.Timer2_Timer();
    for (int i = 0; i < 3; ++i) d.Timer1_Timer();
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Range(1), QStringList({Numbered(10), Numbered(9), Numbered(8), Numbered(7)}));
    for (int f : {2, 3}) {
        EXPECT_EQ(LogFiles[size_t(f)].FirstLine, 5) << f;
        EXPECT_EQ(LogFiles[size_t(f)].LastLine, 4) << f;
    }
    EXPECT_FALSE(d.Timer1->isActive());
}

TEST(EnvLoadBackwards, AnUnreadableFileGetsOneBoxWithNoSliceUnderIt) {
    const QString broken = Root() + "/broken.log";
    ASSERT_TRUE(QFile::link(Root() + "/nothing-there", broken));
    StartLoad({Log("a.log", NumberedLines(5)), broken, Log("c.log", NumberedLines(5))});
    EnvLoadBackwards d;
    bool timersIdle = false;
    TheUi().AnswerMsgBoxAfter([&] { timersIdle = !d.Timer1->isActive() && !d.Timer2->isActive(); }, vbOK,
                              "Error opening file:-" + broken);
    RunToEnd(d);
    EXPECT_TRUE(TheUi().AllAnswered());
    EXPECT_EQ(TheUi().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(timersIdle);
    EXPECT_EQ(LogFiles[2].FirstLine, LogFiles[2].LastLine + 1);
    EXPECT_EQ(Range(3).size(), 5);
}

namespace {
void WriteHiveLoadSequenceTest(const QString& machine, const QString& body) {
    WriteFile(World() + "/machines/" + machine + "/registry/HKEY_LOCAL_MACHINE.reg",
              ("Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
               "\"SystemRoot\"=\"C:\\\\Windows\"\r\n\"Currentversion\"=\"10.0\"\r\n" +
               body)
                  .toLatin1());
}
void AnswerLoadingDialog() {
    TheUi().AnswerModal(
        [](QDialog* dialog) {
            RunToEnd(*static_cast<EnvLoadBackwards*>(dialog));
            return int(QDialog::Accepted);
        },
        "EnvLoadBackwards");
}
}  // namespace

TEST(DoLoadFile, AMachineWithADebugLogAndTwoTracedExtensions) {
    AddExtensionNames();
    testworld::AddMachine("PC7");
    QString body;
    for (int ext : {2, 6})
        body += "[HKEY_LOCAL_MACHINE\\Software\\Policies\\Microsoft\\Windows\\Group Policy\\" +
                ExtDescriptor[size_t(ext)].GUID + "]\r\n\"TraceLevel\"=dword:00000002\r\n";
    WriteHiveLoadSequenceTest("PC7", body);
    const QString shares = World() + "/machines/PC7/shares/C$/";
    WriteFile(shares + "Windows/debug/UserMode/gpsvc.log",
              "GPSVC(1.1) 08:00:00:000 F: Starting computer Group Policy processing\r\n"
              "GPSVC(1.1) 08:00:02:000 F: done\r\n");
    WriteFile(shares + "ProgramData/GroupPolicy/Preference/Trace/Computer.log",
              "2020-01-02 08:00:01.000 [p,t] Entering ProcessGroupPolicyExDrives()\r\n"
              "2020-01-02 08:00:01.500 [p,t] Apply machine policy rather than user policy ( X )\r\n");
    WriteFile(shares + "ProgramData/GroupPolicy/Preference/Trace/User.log",
              "2020-01-02 08:00:03.000 [p,t] Entering ProcessGroupPolicyExFiles()\r\n"
              "2020-01-02 08:00:03.250 [p,t] Apply machine policy rather than user policy\r\n");
    EnvLogFrmPublic::MachineName = "PC7";
    AnswerLoadingDialog();
    // With a share: the debug log's lines matched as they were parsed, and
    // the tabs' line lists made from the parse and the merged trace lines.
    TabFillShare parsed;
    ASSERT_TRUE(DoLoadFile(false, {}, &parsed));
    ASSERT_EQ(LogFiles.size(), 4u);
    EXPECT_EQ(LogFiles[1].Path, "\\\\PC7\\C$\\Windows\\debug\\UserMode\\gpsvc.log");
    EXPECT_FALSE(LogFiles[1].IsTraceLog);
    EXPECT_TRUE(LogFiles[3].IsTraceLog);
    EXPECT_EQ(ReadLines.size(), 7);
    EXPECT_EQ(TraceLineInfo.size(), 7u);
    ASSERT_EQ(LogLines.size(), 7u);
    EXPECT_EQ(LogLines[2].Col(1), "2.000");
    EXPECT_EQ(LogLines[3].Extension(), "Drives");
    EXPECT_EQ(LogLines[3].RunKind, 3);
    EXPECT_EQ(LogLines[6].Extension(), "Files");
    EXPECT_EQ(LogLines[6].RunKind, 4);
    ASSERT_TRUE(parsed.LinesMade);
    std::array<std::vector<qint32>, 4> lists;
    for (qint32 i = 1; i < qint32(LogLines.size()); ++i)
        if (LogLines[size_t(i)].RunKind >= 1 && LogLines[size_t(i)].RunKind <= 4)
            lists[size_t(LogLines[size_t(i)].RunKind - 1)].push_back(i);
    EXPECT_EQ(parsed.Lines, lists);
    EXPECT_EQ(parsed.Lines[0], std::vector<qint32>({1, 2}));
    EXPECT_EQ(parsed.Lines[2].size() + parsed.Lines[3].size(), 4u);
    ASSERT_EQ(parsed.MatchAt.size(), 3u);  // the debug log's two lines
    EXPECT_GE(parsed.MatchAt[1], 0);
    EXPECT_GE(parsed.MatchAt[2], 0);
}

TEST(DoLoadFile, AMachineWithoutLogsNamesItsUserModeFolderTwice) {
    AddExtensionNames();
    testworld::AddMachine("PC8");
    WriteHiveLoadSequenceTest("PC8", "");
    EnvLogFrmPublic::MachineName = "PC8";
    TheUi().AnswerMsgBox(vbOK,
                         "Could not locate '\\\\PC8\\C$\\Windows\\debug\\UserMode\\UserEnv.log' or "
                         "'\\\\PC8\\C$\\Windows\\debug\\UserMode\\gpsvc.log' or any preference logs.\r\r"
                         "You may need to activate logging via File/Set Logging Options.");
    bool reset = false;
    EXPECT_FALSE(DoLoadFile(false, [&] { reset = true; }));
    EXPECT_TRUE(TheUi().AllAnswered());
    EXPECT_TRUE(reset);
    EXPECT_EQ(ReadLines.size(), 1);
}

TEST(DoLoadFile, AChosenFileIsReadAsItIsAndACancelledLocationLoadsNothing) {
    const QString path = Log("Chosen.LOG", "GPSVC(1.1) 08:00:00:000 F: hello\r\n");
    EnvLogFrmPublic::ByFile = true;
    EnvLogFrmPublic::Filename = path;
    AnswerLoadingDialog();
    ASSERT_TRUE(DoLoadFile(false));
    ASSERT_EQ(LogLines.size(), 2u);
    EXPECT_EQ(LogLines[1].Col(3), "hello");

    CancelFlag = VbFalse;
    TheUi().AnswerModal(
        [](QDialog* d) {
            d->reject();
            return 0;
        },
        "EnvLoadFile");
    EXPECT_FALSE(ChooseLogLocation());
}

TEST(EnvLoadBackwards, ProcessingStartsAreFoundInAnyCaseAndAnywhereInTheLine) {
    const struct {
        QString line;
        QString entry;
    } cases[] = {
        {"GPSVC(1.1) 08:00:00:000 F: STARTING COMPUTER GROUP POLICY", "08:00:00:000 F: STARTING COMPUTER GROUP POLICY"},
        {"starting user group policy", "starting user group policy"},
        // The long s folds to s, as in every case-insensitive comparison.
        {QString::fromUtf8("ſtarting uſer group policy"), QString::fromUtf8("ſtarting uſer group policy")},
        {"x) 08:00:01:000 ProcessGPOs: bmachine = 1", "08:00:01:000 Processing Machine Policy"},
        {"GPSVC(2.2) 08:00:01:000 ProcessGPOs: BMACHINE = 0 and more", "08:00:01:000 Processing User Policy"},
        {"Group Policy has been applied, bMachine = 1", "Group Processing Machine Policy"},
        // Each "y" and "=" is looked at, not only the first.
        {"(y=y=) = yy Policy Group  policy bMachine =  1 bMachine= 0 bMachine = 1", "= Processing Machine Policy"},
        {"Starting computer Group Policies", ""},
        {"Starting computer GroupPolicy, bMachine = 2, policy = y", ""},
        {"", ""},
    };
    // A line of bytes (Latin-1) as the one of UTF-16 code units.
    const auto entryOf = [](const QString& line) {
        const QString wide = ProcessingStartEntry(line);
        if (line.contains(QChar(0x17F))) return wide;
        const QByteArray bytes = line.toLatin1();
        EXPECT_EQ(ProcessingStartEntry(LineText(bytes.constData(), bytes.size())), wide) << line.toStdString();
        return wide;
    };
    for (const auto& c : cases) EXPECT_EQ(entryOf(c.line), c.entry) << c.line.toStdString();
    // A decoy y and = (alone, and after the c and the blank the phrases'
    // own stand after) at every place of a group of 16 characters, and the
    // phrase at every distance after it, in lines long enough for several
    // groups.
    const QString tail(40, u'c');
    for (const QString& decoy : {QString("y="), QString("cy ="), QString("CY ="), QString("c\u00FF ")}) {
        for (int k = 0; k < 32; ++k) {
            for (int gap = 0; gap < 32; ++gap) {
                const QString lead = QString(k, u'a') + decoy + QString(gap, u'b') + ") ";
                EXPECT_EQ(entryOf(lead + "Starting user Group Policy" + tail), "Starting user Group Policy" + tail)
                    << k << " " << gap;
                EXPECT_EQ(entryOf(lead + "x bMachine = 0" + tail), "x Processing User Policy") << k << " " << gap;
                EXPECT_EQ(entryOf(lead + "Starting user Group Polic" + tail), "") << k << " " << gap;
                EXPECT_EQ(entryOf(lead + "Starting user Group PolicY"), "Starting user Group PolicY")
                    << k << " " << gap;
            }
        }
    }
}

TEST(EnvLoadBackwards, TheMemoryPreparedAheadOfALargeReadIsGivenBackHoweverTheReadEnds) {
    // 300,000 lines (6 MB): memory for its text is prepared ahead of the read.
    const QString big = Log("big.log", NumberedLines(300000));
    const QString small = Log("small.log", NumberedLines(3));
    qint64 held = 0;  // before the cases are run
    const auto started = [](EnvLoadBackwards& d) {
        d.SliceMilliseconds = -1;  // one line per slice
        d.Timer2_Timer();
        d.Timer1_Timer();
    };
    const struct {
        const char* name;
        std::function<void()> run;
        int bigLines;  // -1: whatever was read before the end
    } cases[] = {
        {"read to the end",
         [&] {
             EnvLoadBackwards d;
             RunToEnd(d);
         },
         300000},
        {"cancelled",
         [&] {
             EnvLoadBackwards d;
             started(d);
             d.Command2_Click();
             RunToEnd(d);
         },
         -1},
        {"limited to 100 KB",
         [&] {
             EnvLoadBackwards d;
             started(d);
             d.LimitLoad_Click();
             RunToEnd(d);
         },
         -1},
        {"closed by its close box",
         [&] {
             EnvLoadBackwards d;
             d.show();
             started(d);
             d.close();
         },
         -1},
        {"destroyed right after the start",
         [&] {
             EnvLoadBackwards d;
             d.Timer2_Timer();
             // The room for the big file's text is taken at the start. Its
             // preparer may already have made all of it present and ended
             // (the file is smaller than its reach), so it is not waited for.
             EXPECT_GT(HeldBytes() - held, 5 * 1024 * 1024) << "no room taken ahead of the read";
             EXPECT_LE(logtest::ThreadsNamed(PreparerThreadName), 1);
         },
         -1},
        {"the reader reset in the middle",
         [&] {
             EnvLoadBackwards d;
             started(d);
             ResetPlatformState();
         },
         -1},
    };
    // One whole load first, so what a first load sets up once is not counted.
    StartLoad({big, small});
    cases[0].run();
    StartLoad({});
    ASSERT_EQ(logtest::ThreadsNamedSettled(PreparerThreadName, 0), 0);
    held = HeldBytes();
    for (const auto& c : cases) {
        StartLoad({big, small});
        c.run();
        if (c.bigLines >= 0) {
            EXPECT_EQ(LogFiles[1].LastLine - LogFiles[1].FirstLine + 1, c.bigLines) << c.name;
            EXPECT_EQ(ReadLines.String(1), Numbered(300000)) << c.name;
            EXPECT_EQ(ReadLines.String(300000), Numbered(1)) << c.name;
            EXPECT_EQ(Range(2), QStringList({Numbered(3), Numbered(2), Numbered(1)})) << c.name;
        }
        StartLoad({});
        EXPECT_EQ(logtest::ThreadsNamedSettled(PreparerThreadName, 0), 0) << c.name;
        // A piece of text is half a megabyte: none may be left behind.
        EXPECT_LT(HeldBytes() - held, 256 * 1024) << c.name;
        EXPECT_EQ(CurrentBlock, 0) << c.name;
    }
}

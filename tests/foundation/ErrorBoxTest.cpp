#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace {
class ErrorBox : public ::testing::Test {
protected:
    static QString TracePath() { return testworld::Temp() + QStringLiteral("/Varnek Debug.TXT"); }
};
}  // namespace

TEST_F(ErrorBox, AddsTheCriticalIconAndReturnsTheAnswer) {
    struct Case {
        int buttons;
        int answer;
        int style;
    };
    const Case cases[] = {
        {vbOKCancel, vbCancel, vbOKCancel + vbCritical},
        {vbAbortRetryIgnore, vbRetry, vbAbortRetryIgnore + vbCritical},
        {vbAbortRetryIgnore, vbIgnore, vbAbortRetryIgnore + vbCritical},
        {vbOKOnly, vbOK, vbCritical},
        {vbYesNo, vbNo, vbYesNo + vbCritical},
        // 16 + 16: the question icon instead of the critical one.
        {vbCritical, vbOK, vbQuestion},
    };
    for (const Case& c : cases) {
        testworld::Ui().Clear();
        testworld::Ui().AnswerMsgBox(c.answer, "Unable to Find key:");
        EXPECT_EQ(LoggedMsgBox(QStringLiteral("Unable to Find key:\rKey=Software\\X"), c.buttons, vbIgnore), c.answer);
        ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
        EXPECT_EQ(testworld::Ui().Prompts()[0].style, c.style) << c.buttons;
        // No title of its own: the program's title.
        EXPECT_EQ(testworld::Ui().Prompts()[0].title, QStringLiteral("Oltrane"));
    }
}

TEST_F(ErrorBox, AbortEndsTheProgramAtOnce) {
    testworld::Ui().AnswerMsgBox(vbAbort, "Error when saving File");
    bool after = false;
    EXPECT_THROW(
        {
            LoggedMsgBox(QStringLiteral("Error when saving File \"x\""), vbAbortRetryIgnore);
            after = true;
        },
        ProgramEnded);
    EXPECT_FALSE(after);
}

TEST_F(ErrorBox, SystemErrorTextsHaveNoLineBreak) {
    EXPECT_EQ(GetSystemErrorText(5), QStringLiteral("Access is denied."));
    EXPECT_EQ(GetSystemErrorText(2), QStringLiteral("The system cannot find the file specified."));
    for (qint32 code : {0, 5, 53, 234, 259}) EXPECT_FALSE(GetSystemErrorText(code).endsWith(QChar('\n'))) << code;
    // A code the system has no text for gives an empty text.
    EXPECT_TRUE(GetSystemErrorText(987654).isEmpty());
}

TEST_F(ErrorBox, TraceAppendsStampedLinesInCallOrder) {
    // Off: no file at all.
    DebugLog(QStringLiteral("nothing"));
    EXPECT_FALSE(QFileInfo::exists(TracePath()));

    DebugLogFile = TracePath();
    DebugLog(QStringLiteral("first"));
    DebugLog(QStringLiteral("second"), true);
    DebugLog(QStringLiteral("  third with blanks  "));
    const QByteArray bytes = testworld::ReadFile(TracePath());
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression stamp(QStringLiteral("^\\d\\d [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
    const char* const messages[] = {"first", "second", "  third with blanks  "};
    for (int i = 0; i < 3; ++i) {
        const auto m = stamp.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), QString::fromLatin1(messages[i]));
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(ErrorBox, TraceLinesOutsideTheCodePageLoseNothing) {
    DebugLogFile = TracePath();
    DebugLog(QStringLiteral("Caf\u00e9 \u20ac"));  // fits Windows-1252
    EXPECT_FALSE(testworld::ReadFile(TracePath()).startsWith("\xEF\xBB\xBF"));
    DebugLog(QStringLiteral("GPO \u041f\u043e\u043b\u0438\u0442\u0438\u043a\u0430"));
    DebugLog(QStringLiteral("after"));
    const QByteArray bytes = testworld::ReadFile(TracePath());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = DecodeSystemText(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Caf\u00e9 \u20ac")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" GPO \u041f\u043e\u043b\u0438\u0442\u0438\u043a\u0430")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" after")));
}

TEST_F(ErrorBox, TraceFailuresAreIgnored) {
    DebugLogFile = testworld::Temp() + QStringLiteral("/no such folder/Varnek Debug.TXT");
    DebugLog(QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(DebugLogFile));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(ErrorBox, BatchedAndNumberedTraceLinesKeepTheirOrderAndADeletedFileIsMadeAgain) {
    DebugLogFile = TracePath();
    DebugLog(QStringLiteral("before"));
    {
        DebugLogBatch batch;
        DebugLogNumbered(QLatin1String("Processing Tab "), 1);
        DebugLog(QStringLiteral("Caf\u00e9"));  // not ASCII: the batch so far goes first
        DebugLogNumbered(QLatin1String("n "), -42);
    }
    DebugLog(QStringLiteral("after"));
    QStringList lines = QString::fromLatin1(testworld::ReadFile(TracePath())).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    const char* const messages[] = {"before", "Processing Tab 1", "Caf\xe9", "n -42", "after"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i].mid(19), QString::fromLatin1(messages[i])) << i;
    QFile::remove(TracePath());
    DebugLog(QStringLiteral("again"));
    lines = QString::fromLatin1(testworld::ReadFile(TracePath())).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].mid(19), "again");
}

TEST_F(ErrorBox, ALongBatchWritesEveryNumberInOrder) {
    // Several blocks (each written when full), numbers
    // counting through carries, a jump back and a repeat.
    // Written by the writer's thread, and, on a system that refuses it one,
    // by the loop itself.
    DebugLogFile = TracePath();
    std::vector<qint64> numbers;
    for (qint64 n = 0; n <= 120000; ++n) numbers.push_back(n);
    for (const qint64 n : {9LL, 10LL, 10LL, 999999LL, 1000000LL, -1LL, 0LL}) numbers.push_back(n);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        WorkerThreadsRefused = refused;
        QFile::remove(TracePath());
        {
            DebugLogBatch batch;
            for (const qint64 n : numbers) DebugLogNumbered(QLatin1String("Processing Tab "), n);
        }
        DebugLog(QStringLiteral("after"));
        const QStringList lines =
            QString::fromLatin1(testworld::ReadFile(TracePath())).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), qsizetype(numbers.size()) + 1);
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(lines[qsizetype(i)].mid(19), "Processing Tab " + QString::number(numbers[i])) << i;
        EXPECT_EQ(lines.last().mid(19), "after");
    }
}

TEST_F(ErrorBox, ABatchsBlocksLandInTheirFileInOrderWhateverHappensBetweenThem) {
    // A batch's full blocks are written while the loop goes on: a line past
    // the batch, another trace file named or the file deleted mid-batch must
    // still find every earlier block written, in order, in the file it went to.
    const QString second = testworld::Temp() + QStringLiteral("/Second Debug.TXT");
    const auto numbers = [](qint64 from, qint64 to) {
        for (qint64 n = from; n < to; ++n) DebugLogNumbered(QLatin1String("Processing Tab "), n);
    };
    const auto read = [](const QString& path) {
        QStringList lines = DecodeSystemText(testworld::ReadFile(path)).split("\r\n", Qt::SkipEmptyParts);
        for (QString& line : lines) line = line.mid(19);
        return lines;
    };
    const auto expected = [](qint64 from, qint64 to) {
        QStringList lines;
        for (qint64 n = from; n < to; ++n) lines << "Processing Tab " + QString::number(n);
        return lines;
    };
    DebugLogFile = TracePath();
    {
        DebugLogBatch batch;
        numbers(0, 50000);                             // several blocks
        DebugLog(QStringLiteral("Caf\u00e9 \u0416"));  // past the batch, and the file turns UTF-8
        numbers(50000, 100000);
        // What is gathered when the name changes goes to the new file.
        DebugLogFile = second;
        numbers(100000, 150000);
    }
    QStringList both = read(TracePath()) + read(second);
    ASSERT_EQ(both.size(), 150001);
    EXPECT_EQ(both[50000], QStringLiteral("Caf\u00e9 \u0416"));
    both.removeAt(50000);
    EXPECT_EQ(both, expected(0, 150000));

    // A file deleted mid-batch is made again for the blocks after it.
    QFile::remove(second);
    DebugLogFile = TracePath();
    QFile::remove(TracePath());
    {
        DebugLogBatch batch;
        numbers(0, 50000);
        QFile::remove(TracePath());
        numbers(50000, 100000);
    }
    const QStringList last = read(TracePath());
    ASSERT_FALSE(last.isEmpty());
    const qint64 resumed = last.first().mid(15).toLongLong();
    // What was gathered or on its way when it went may be in either file.
    EXPECT_GE(resumed, 0);
    EXPECT_LE(resumed, 50000);
    EXPECT_EQ(last, expected(resumed, 100000));
}

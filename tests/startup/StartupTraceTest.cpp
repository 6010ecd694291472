/*
 * Checks how the command line decides whether a debug trace is written and whether it continues.
 * StartDebugTrace writes a five-line header once it finds the keyword, and DebugLog then appends
 * stamped lines while DebugLogFile is set. That name is global state shared by both calls.
 */
#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "startup/StartupTrace.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {
QStringList TraceLines() {
    return QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/Varnek Debug.TXT"))
        .split("\r\n", Qt::SkipEmptyParts);
}
}  // namespace

TEST(StartupTrace, DebugWritesHeaderAndKeepsTracing) {
    // An earlier trace must be replaced, not extended: the exact count of six below leaves no room
    // for "old run".
    testworld::WriteFile(testworld::Temp() + "/Varnek Debug.TXT", "old run\r\n");
    testworld::Ui().AnswerMsgBox(vbOK, "Logging to '");
    StartDebugTrace("varnek debug File=x");
    ASSERT_FALSE(DebugLogFile.isEmpty());
    DebugLog("Entering LoadDomainInfo");
    QStringList lines = TraceLines();
    ASSERT_EQ(lines.size(), 6);
    QRegularExpression stamp("^\\d\\d [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d ");
    for (const QString& l : lines) EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString(33, '*')));
    EXPECT_TRUE(lines[1].endsWith("Starting "));
    EXPECT_TRUE(lines[2].endsWith("Command$ =varnek debug File=x"));
    EXPECT_TRUE(lines[3].contains(QRegularExpression("Version = \\d+\\. \\d+\\. \\d+$")));
    EXPECT_TRUE(lines[5].endsWith("Entering LoadDomainInfo"));
    // Clears the global name so that tracing does not stay on after this test.
    DebugLogFile.clear();
}

TEST(StartupTrace, NoDebugWritesHeaderThenStops) {
    testworld::Ui().AnswerMsgBox(vbOK);
    StartDebugTrace("VARNEK NODEBUG");
    EXPECT_TRUE(DebugLogFile.isEmpty());
    DebugLog("not written");
    // The five header lines only; the DebugLog call after the stop added nothing.
    EXPECT_EQ(TraceLines().size(), 5);
}

TEST(StartupTrace, WithoutKeywordNoFile) {
    StartDebugTrace("VARNEK");
    DebugLog("nothing");
    EXPECT_TRUE(testworld::ReadFile(testworld::Temp() + "/Varnek Debug.TXT").isEmpty());
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

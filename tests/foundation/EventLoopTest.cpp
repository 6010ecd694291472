// Letting events run from model code: how deep the calls stand, and the
// trace line of a call made inside another.
#include "TestWorld.h"
#include "foundation/EventLoop.h"
#include "foundation/OKMsgfile.h"
#include "platform/TextLines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <vector>

namespace {
// Posts an event whose handler notes the depth it runs at and, until
// `deepest` handlers have run, posts the next and lets events run again.
void PostNested(std::vector<int>& seen, size_t deepest, int& line) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&seen, deepest, &line] {
            seen.push_back(EventLoopDepth());
            if (seen.size() == deepest) return;
            PostNested(seen, deepest, line);
            line = __LINE__ + 1;
            LetEventsRun();
        },
        Qt::QueuedConnection);
}
}  // namespace

TEST(EventLoop, ACallFromAnEventHandlerRaisesTheDepthAndTheTraceShowsIt) {
    const QString trace = testworld::Temp() + QStringLiteral("/Varnek Debug.TXT");
    DebugLogFile = trace;
    for (const size_t deepest : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(deepest);
        QFile::remove(trace);
        std::vector<int> seen;
        int line = 0;
        EXPECT_EQ(EventLoopDepth(), 0);
        PostNested(seen, deepest, line);
        LetEventsRun();
        EXPECT_EQ(EventLoopDepth(), 0);
        // Each handler runs inside one more call than the one before it.
        std::vector<int> expected;
        for (size_t d = 1; d <= deepest; ++d) expected.push_back(int(d));
        EXPECT_EQ(seen, expected);
        // The outermost call is not traced; each one inside another is, with its depth and place.
        QStringList lines;
        if (QFile::exists(trace)) lines = SplitTextLines(QString::fromLatin1(testworld::ReadFile(trace)));
        QStringList messages;
        for (const QString& l : lines) messages << l.mid(19);
        QStringList wanted;
        for (size_t d = 2; d <= deepest; ++d)
            wanted
                << QStringLiteral("Events let run inside an event, depth %1, at EventLoopTest.cpp:%2").arg(d).arg(line);
        EXPECT_EQ(messages, wanted);
    }
}

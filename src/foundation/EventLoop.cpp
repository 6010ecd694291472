#include "foundation/EventLoop.h"

#include "foundation/OKMsgfile.h"

#include <QCoreApplication>

namespace {
// The calls under way on the main thread (no other thread lets its events run).
int gDepth = 0;

// The depth is given back however a call ends.
class Deeper {
public:
    Deeper() { ++gDepth; }
    ~Deeper() { --gDepth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

void RunEvents(QEventLoop::ProcessEventsFlags flags, int maxMilliseconds, const std::source_location& at) {
    if (!QCoreApplication::instance()) return;
    const Deeper deeper;
    if (gDepth > 1 && !DebugLogFile.isEmpty()) {
        QString file = QString::fromUtf8(at.file_name());
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        DebugLog(
            QStringLiteral("Events let run inside an event, depth %1, at %2:%3").arg(gDepth).arg(file).arg(at.line()));
    }
    if (maxMilliseconds > 0)
        QCoreApplication::processEvents(flags, maxMilliseconds);
    else
        QCoreApplication::processEvents(flags);
}
}  // namespace

void LetEventsRun(int maxMilliseconds, std::source_location at) {
    RunEvents(QEventLoop::AllEvents, maxMilliseconds, at);
}

void LetEventsRunWithoutInput(std::source_location at) { RunEvents(QEventLoop::ExcludeUserInputEvents, 0, at); }

int EventLoopDepth() { return gDepth; }

/*
 * Adds every positive pause to a running total before sleeping, and a platform reset restores that
 * total.
 */
#include "platform/Pause.h"

#include "platform/PlatformState.h"

#include <QThread>

namespace {
quint64 gPausedMs = 0;
const bool kRegisteredPause = KeepStartValues(gPausedMs);
}  // namespace

void PauseMs(int ms) {
    if (ms <= 0) return;
    gPausedMs += quint64(ms);
    QThread::msleep(unsigned(ms));
}

quint64 PausedMsSoFar() { return gPausedMs; }

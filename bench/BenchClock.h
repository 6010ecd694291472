#pragma once
// The wall clock every benchmark times its work and its floor with, and
// the processor time beside it.
#include <chrono>

#include <sys/resource.h>

namespace benchclock {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor time, user and system, in seconds: of the whole process, every
// thread with it (RUSAGE_SELF), of this thread (RUSAGE_THREAD) or of the
// finished children (RUSAGE_CHILDREN). On a machine others load, it swings
// far less than the clock.
inline double CpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

}  // namespace benchclock

#pragma once
// The wall clock every benchmark times its work and its floor with.
#include <chrono>

namespace benchclock {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace benchclock

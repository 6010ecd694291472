#pragma once
// Stand-ins that cache world data register a hook here, so tests can give
// each case a fresh world.
#include <functional>

void AddPlatformResetHook(std::function<void()> hook);
void ResetPlatformState();

// Globals kept in a header are reset by a hook that their module's .cpp
// registers, but a static library links that .cpp only when something calls
// into it. A header whose globals may be used alone names the flag that the
// registration sets with OLTRANE_LINK_RESET, so every file that includes the
// header also links the reset:
//   header: OLTRANE_LINK_RESET(StartupStateReset)
//   .cpp:   const bool StartupStateReset = (AddPlatformResetHook([] {...}), true);
#define OLTRANE_LINK_RESET(flag) \
    extern const bool flag;      \
    [[gnu::used]] static const bool* const flag##Link = &flag;

/*
 * Keeps the reset hooks in a function-local list, so namespace-scope initializers in other files
 * find it built.
 */
#include "platform/PlatformState.h"

#include <vector>

namespace {
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void AddPlatformResetHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void ResetPlatformState() {
    for (auto& h : Hooks()) h();
}

#pragma once
// Stand-ins that cache world data register a hook here, so tests can give
// each case a fresh world.
#include <functional>

void AddPlatformResetHook(std::function<void()> hook);
void ResetPlatformState();

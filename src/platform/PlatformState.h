#pragma once
// The program's state as a whole: every module that keeps state between calls
// (its globals, caches of world data, windows it owns) registers a hook that
// puts it back as the program starts, so one call gives tests, case by case,
// a program that has just started in a fresh world.
#include <functional>
#include <tuple>

void AddPlatformResetHook(std::function<void()> hook);
void ResetPlatformState();

// Registers a reset that gives each variable back the value it holds now.
// Called in a namespace-scope initializer of the module's own .cpp, after the
// header that defines the variables, "now" is the program's start.
template <class... T>
bool KeepStartValues(T&... variables) {
    AddPlatformResetHook([&variables..., start = std::tuple<T...>(variables...)] {
        std::apply([&](const T&... values) { ((variables = values), ...); }, start);
    });
    return true;
}

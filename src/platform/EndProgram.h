#pragma once
// Every way the program ends goes through here, so tests can intercept it.
#include <functional>

// Ends the program at once (Abort in an error box, End buttons).
[[noreturn]] void EndProgram(int exitCode = 0);

// Tests install a handler that throws; a handler that returns is followed by
// the real end.
void SetEndProgramHandler(std::function<void(int)> handler);

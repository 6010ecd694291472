/*
 * Calls the installed handler, if any, then flushes output and exits.
 */
#include "platform/EndProgram.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::function<void(int)>& Handler() {
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void EndProgram(int exitCode) {
    if (Handler()) Handler()(exitCode);
    // _Exit skips atexit handlers and static destructors, so buffered output is written here.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void SetEndProgramHandler(std::function<void(int)> handler) { Handler() = std::move(handler); }

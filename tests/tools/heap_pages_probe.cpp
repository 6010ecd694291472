// Started by the platform tests as the program starts: StartWithHugeHeapPages
// first, then a large allocation written through. Prints how many times
// main was entered in this process's life (across a new start), the
// environment the programs it starts would see, and whether the kernel
// was asked for huge pages for the allocation (its mapping's "hg" flag)
// and the name the system lists the process by.
#include "platform/HeapPages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {
// The lines smaps gives the mapping that holds p: its first line (the
// range and, for the main heap, "[heap]") and its VmFlags line.
struct Mapping {
    std::string head;
    std::string flags;
};
Mapping MappingOf(const void* p) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    Mapping found;
    bool inside = false;
    const auto at = reinterpret_cast<unsigned long>(p);
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {  // a mapping's first line
            inside = from <= at && at < to;
            if (inside) found.head = line;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line;
            break;
        }
    }
    return found;
}
bool AdvisedHuge(const void* p) { return MappingOf(p).flags.find(" hg") != std::string::npos; }
// Whether the block lies in the main heap, where malloc keeps blocks below
// its mapping threshold.
bool InMainHeap(const void* p) { return MappingOf(p).head.find("[heap]") != std::string::npos; }
}  // namespace

int main(int, char** argv) {
    // Counts entries into main across the new start through the environment
    // the probe itself carries (the program's own marker is put back).
    const char* entered = std::getenv("PROBE_ENTERED");
    const int count = entered ? std::atoi(entered) + 1 : 1;
    ::setenv("PROBE_ENTERED", std::to_string(count).c_str(), 1);
    StartWithHugeHeapPages(argv);
    constexpr size_t kBytes = size_t(64) << 20;
    auto* block = static_cast<char*>(std::malloc(kBytes));
    std::memset(block, 1, kBytes);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::ifstream commFile("/proc/self/comm");
    std::string comm;
    std::getline(commFile, comm);
    auto* middling = static_cast<char*>(std::malloc(size_t(4) << 20));
    std::memset(middling, 1, size_t(4) << 20);
    std::printf("entered=%d\ncomm=%s\ntunables=%s\nhuge=%d\nheaped=%d\nasked=%d\nleft=%d\n", count, comm.c_str(),
                tunables ? tunables : "(unset)", AdvisedHuge(block + kBytes / 2) ? 1 : 0, InMainHeap(middling) ? 1 : 0,
                HeapHasHugePages() ? 1 : 0,
                std::getenv("OLTRANE_HEAP_PAGES_RESTARTED") || std::getenv("OLTRANE_TUNABLES_BEFORE") ? 1 : 0);
    std::free(middling);
    std::free(block);
    return 0;
}

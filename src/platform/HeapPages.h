#pragma once
// Huge pages for the program's heap. A large load (a log of hundreds of
// megabytes, a whole template folder) touches hundreds of thousands of fresh
// 4 KB pages, and on many machines the fault of each costs more than the
// work done in it; the kernel gives 2 MB pages to memory that asks for them,
// and glibc's malloc asks only when told so by the GLIBC_TUNABLES of the
// process's start. So the program starts itself once more with that setting,
// and with blocks of up to 32 MB kept in the heap and up to twice that of
// free heap kept for the next blocks: the most glibc itself moves its
// thresholds to, and only after a block it mapped was freed, so a fresh
// process mapped each block over 128 KB afresh, in small pages, and unmapped
// it when freed.
#include <string>
#include <string_view>

// The name of GLIBC_TUNABLES' setting that makes malloc ask for huge pages.
inline constexpr std::string_view HugeHeapTunable = "glibc.malloc.hugetlb";

// What the program starts again with, each unless the user's GLIBC_TUNABLES
// names it, in this order.
struct HeapTunable {
    std::string_view name;
    std::string_view value;
};
inline constexpr HeapTunable HeapTunables[] = {
    {HugeHeapTunable, "1"},
    {"glibc.malloc.mmap_threshold", "33554432"},
    {"glibc.malloc.trim_threshold", "67108864"},
};

struct HeapPagesStart {
    bool restart = false;
    // GLIBC_TUNABLES for the program started again.
    std::string tunables;
};

// Whether to start again: only where the kernel gives huge pages on request
// (`thpEnabled`, the text of /sys/kernel/mm/transparent_hugepage/enabled,
// with "[madvise]" chosen), the C library knows the setting (`glibcVersion`
// 2.35 or later), the environment's GLIBC_TUNABLES (`tunables`, null when
// unset) does not already name it (the user's own choice, =0 among them),
// nothing is preloaded into the process (`preload`, LD_PRELOAD: a profiler,
// a memory checker, which a new start would lose or confuse) and this is
// not already the program started again.
HeapPagesStart PlanHeapPages(std::string_view thpEnabled, std::string_view glibcVersion, const char* tunables,
                             const char* preload, bool restarted);

// At the very start of main, before any thread or window: starts the
// program again (the same file, the same arguments) when PlanHeapPages says
// so, and returns only when it does not or the new start failed. In the
// program started again, puts the environment back as the user gave it, so
// that the programs it starts see no trace of this.
void StartWithHugeHeapPages(char** argv);

// Whether malloc was told to ask for huge pages in this process: it was
// started again with them, or its GLIBC_TUNABLES gives glibc.malloc.hugetlb
// a value other than 0. Memory the program maps itself follows the same
// choice.
bool HeapHasHugePages();

#pragma once
// Fresh memory for the millions of lines of a large log, taken from the
// system in calls of many pages rather than one fault a page: a load takes
// hundreds of megabytes, and each fault is a trap into the system of its own.
#include <QtGlobal>

#include <algorithm>
#include <functional>

#include <sys/mman.h>
#include <unistd.h>

// The whole pages of [begin, end) made present and writable; their contents
// stay as they are. False where the system cannot (they fault in as written).
inline bool PopulateForWriting(const void* begin, const void* end) {
#if defined(MADV_POPULATE_WRITE)
    static const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    const auto from = (quintptr(begin) + page - 1) & ~(page - 1);
    const auto to = quintptr(end) & ~(page - 1);
    if (to <= from) return true;
    return ::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_POPULATE_WRITE) == 0;
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
    return false;
#endif
}

// The same a few megabytes a call (about a hundredth of a second of the
// system's work), `breathe` running between the calls; false when it asked
// to stop.
inline bool PopulateForWriting(const void* begin, const void* end, const std::function<bool()>& breathe) {
    constexpr quintptr kBytesPerCall = quintptr(8) << 20;
    for (auto from = quintptr(begin); from < quintptr(end);) {
        const quintptr to = std::min(quintptr(end), from + kBytesPerCall);
        PopulateForWriting(reinterpret_cast<const void*>(from), reinterpret_cast<const void*>(to));
        from = to;
        if (breathe && !breathe()) return false;
    }
    return true;
}

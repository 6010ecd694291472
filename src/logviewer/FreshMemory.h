#pragma once
// Fresh memory for the millions of lines of a large log, taken from the
// system in calls of many pages rather than one fault a page: a load takes
// hundreds of megabytes, and each fault is a trap into the system of its own.
#include "platform/Workers.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// The whole pages that lie in [begin, end): [from, to), empty when to <= from.
struct WholePages {
    quintptr from, to;
    WholePages(const void* begin, const void* end) {
        static const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        from = (quintptr(begin) + page - 1) & ~(page - 1);
        to = quintptr(end) & ~(page - 1);
    }
    bool Empty() const { return to <= from; }
    void* Begin() const { return reinterpret_cast<void*>(from); }
    size_t Size() const { return size_t(to - from); }
};

// The whole pages of [begin, end) made present and writable; their contents
// stay as they are. False where the system cannot (they fault in as written).
inline bool PopulateForWriting(const void* begin, const void* end) {
#if defined(MADV_POPULATE_WRITE)
    const WholePages pages(begin, end);
    if (pages.Empty()) return true;
    return ::madvise(pages.Begin(), pages.Size(), MADV_POPULATE_WRITE) == 0;
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
    return false;
#endif
}

// The whole pages that lie in [begin, end) given back to the system: they
// read as zeros from then on, and are taken fresh if written again.
inline void GiveBackWholePages(const void* begin, const void* end) {
    const WholePages pages(begin, end);
    if (!pages.Empty()) ::madvise(pages.Begin(), pages.Size(), MADV_DONTNEED);
}

// The whole pages of a vector's room beyond its elements given back to the
// system (they read as zeros if ever used), once pages made present ahead
// of the work are no longer needed.
template <typename T>
void DropUnusedPages(const std::vector<T>& v) {
    GiveBackWholePages(v.data() + v.size(), v.data() + v.capacity());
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

// The name of the thread that prepares the pages of a large read or parse
// ahead of it (at most 15 characters, the system's limit).
inline constexpr const char* PreparerThreadName = "log-prepare";

// Makes the pages of a few ranges present ahead of the work that writes
// them, each range from one end to the other, on a thread of its own, so
// that the system's cost of fresh pages (faults and zeroing, most of what a
// large load costs beyond its own work) is paid beside the work rather than
// in it. The thread only asks the system to make pages present, never
// writing them, and touches nothing else: the work writes its data whether
// or not a page was made present, so what it does never depends on the
// timing. Without a second core, or without the system's call, the work
// takes its pages itself as it writes them.
class PagesAhead {
public:
    struct Range {
        const void* begin;
        const void* end;
        bool downward;  // written from its end to its begin
    };

    PagesAhead() = default;
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    ~PagesAhead() { Stop(); }

    void Start(const std::vector<Range>& ranges) {
        Stop();
        tracks_ = std::vector<Track>(ranges.size());
        for (size_t t = 0; t < ranges.size(); ++t) {
            tracks_[t].range = ranges[t];
            tracks_[t].length =
                size_t(static_cast<const char*>(ranges[t].end) - static_cast<const char*>(ranges[t].begin));
        }
        stop_ = false;
        waiting_.store(false);
        // Named, so that a look at the process (or a test) can tell it from
        // the threads of the libraries.
        thread_ = TryStartWorker(PreparerThreadName, [this] { Run(); });
    }

    // Where the work on range t writes now. The thread is woken only when
    // it waits and the work has come within half its reach.
    void Advance(size_t t, const void* front) {
        if (!thread_.Started() || t >= tracks_.size()) return;
        Track& track = tracks_[t];
        // (The front's store and the look at `waiting_`, and the thread's
        // own two in the other order, are sequentially consistent: one of
        // the two sides sees the other's, so no wake is lost.)
        track.front.store(track.Distance(front));
        if (waiting_.load() && Behind(track, kAhead / 2)) {
            {
                std::lock_guard lock(mutex_);
                waiting_.store(false);
            }
            wake_.notify_one();
        }
    }

    void Stop() {
        if (!thread_.Started()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.Join();
    }

private:
    // At most this far ahead of the work on each range, a step a call.
    static constexpr size_t kAhead = size_t(32) << 20;
    static constexpr size_t kStep = size_t(2) << 20;

    struct Track {
        Range range{};
        size_t length = 0;
        std::atomic<size_t> front{0};  // bytes of the range the work has reached
        std::atomic<size_t> done{0};   // bytes of the range made present
        // How far into the range, in its own direction, an address lies.
        size_t Distance(const void* at) const {
            const auto* p = static_cast<const char*>(at);
            const auto* b = static_cast<const char*>(range.begin);
            const auto* e = static_cast<const char*>(range.end);
            p = std::clamp(p, b, e);
            return size_t(range.downward ? e - p : p - b);
        }
    };

    // Whether less than `reach` of the range ahead of its work is made present.
    static bool Behind(const Track& t, size_t reach) {
        const size_t front = t.front.load();
        const size_t from = std::max(t.done.load(), front);
        return from < t.length && from - front < reach;
    }

    // One step on the track when it is behind; false when it needs none.
    bool Step(Track& t) {
        if (!Behind(t, kAhead)) return false;
        const size_t front = t.front.load(std::memory_order_relaxed);
        const size_t from = std::max(t.done.load(std::memory_order_relaxed), front);
        const size_t to = std::min(t.length, from + kStep);
        const auto* b = static_cast<const char*>(t.range.begin);
        const auto* e = static_cast<const char*>(t.range.end);
        const bool made =
            t.range.downward ? PopulateForWriting(e - to, e - from) : PopulateForWriting(b + from, b + to);
        // A system without the call: the work takes its pages itself.
        if (!made && errno == EINVAL) {
            t.done.store(t.length, std::memory_order_relaxed);
            return false;
        }
        t.done.store(to, std::memory_order_relaxed);
        return true;
    }

    void Run() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
            }
            bool stepped = false;
            bool left = false;
            for (Track& t : tracks_) {
                stepped = Step(t) || stepped;
                left = left || t.done.load(std::memory_order_relaxed) < t.length;
            }
            if (!left) return;
            if (stepped) continue;
            std::unique_lock lock(mutex_);
            waiting_.store(true);
            if (stop_) return;
            // A front that moved meanwhile is seen here, or its Advance sees `waiting_`.
            if (std::any_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return Behind(t, kAhead); })) {
                waiting_.store(false);
                continue;
            }
            wake_.wait(lock, [&] { return stop_ || !waiting_.load(); });
            if (stop_) return;
        }
    }

    std::vector<Track> tracks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    WorkerThread thread_;
    std::atomic<bool> waiting_{false};
    bool stop_ = false;
};

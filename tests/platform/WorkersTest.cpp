/*
 * Tests the processor count and the worker pool: that items run once, on the threads they should,
 * and that refusals, stops and exceptions reach the caller. A WorkerRun tells Run whether the
 * calling thread takes items and which function to call between them. Thread names let the tests
 * count the pool's live threads, so each pool test uses a name of its own. The affinity test
 * narrows the calling thread's mask and gives it back after each step.
 */
#include "platform/Workers.h"

#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <vector>

#include <sched.h>

namespace {
using threadcount::ThreadsNamed;
using threadcount::ThreadsNamedSettled;

// The calling thread's own mask while it exists, then the one it had.
class AffinityFor {
public:
    // Process id 0 means the calling thread. If the old mask cannot be read, the new one is not
    // applied and Set() answers false.
    explicit AffinityFor(const cpu_set_t& mask) {
        CPU_ZERO(&saved_);
        ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0 && sched_setaffinity(0, sizeof mask, &mask) == 0;
    }
    // Acts on the thread that runs it, so the object must end on the thread that made it.
    ~AffinityFor() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool Set() const { return ok_; }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};
}  // namespace

TEST(Workers, ProcessorCountFollowsTheAffinityMask) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(UsableProcessorCount(), CPU_COUNT(&allowed));
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    // One processor, then two where the machine lets this process have two.
    for (const size_t keep : {size_t(1), size_t(2)}) {
        // A machine that grants one processor skips the second round.
        if (keep > cpus.size()) continue;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (size_t i = 0; i < keep; ++i) CPU_SET(cpus[i], &mask);
        const AffinityFor restricted(mask);
        ASSERT_TRUE(restricted.Set());
        EXPECT_EQ(UsableProcessorCount(), int(keep));
    }
    // The restricted mask is gone by now, so a count remembered from inside the loop would fail
    // here.
    EXPECT_EQ(UsableProcessorCount(), int(cpus.size()));
}

TEST(Workers, PoolRunsEveryItemOnceAndJoinsItsThreads) {
    const char* name = "test-pool";
    const size_t items = 2000;
    {
        // One pool serves both rounds, so the second also shows that a pool can run again.
        WorkerPool pool(4, name);
        for (const bool callerWorks : {true, false}) {
            SCOPED_TRACE(callerWorks);
            std::vector<std::atomic<int>> runs(items);
            std::mutex mutex;
            std::set<std::thread::id> threads;
            WorkerRun how;
            how.callerWorks = callerWorks;
            ASSERT_TRUE(pool.Run(
                items,
                [&](size_t k) {
                    ++runs[k];
                    // The set needs the lock because items run at the same time; the run counts
                    // are atomic and do not.
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                },
                how));
            for (size_t k = 0; k < items; ++k) ASSERT_EQ(runs[k].load(), 1) << k;
            if (!callerWorks) {
                EXPECT_FALSE(threads.count(std::this_thread::get_id()));
            }
        }
        EXPECT_GE(pool.ThreadsMade(), 1);
        // A pool of four makes at most three threads, even though the second round keeps the
        // caller from working.
        EXPECT_LE(pool.ThreadsMade(), 3);
        EXPECT_GE(ThreadsNamed(name), 1);
    }
    EXPECT_EQ(ThreadsNamedSettled(name, 0), 0);
}

TEST(Workers, RefusedThreadsLeaveTheWorkToTheCaller) {
    WorkerThreadsRefused = true;
    bool ran = false;
    const WorkerThread alone = TryStartWorker("test-refused", [&] { ran = true; });
    EXPECT_FALSE(alone.Started());
    EXPECT_FALSE(ran);

    WorkerPool pool(8, "test-refused");
    EXPECT_EQ(pool.ThreadsMade(), 0);
    struct Case {
        bool callerWorks;
        int breathsAllowed;  // the breath that answers false after these
        bool finishes;
    };
    // In the last case breaths 1 to 3 answer true and the fourth, after the fourth item, answers
    // false: four items ran and Run returns false. With callerWorks false the items still run on
    // the caller, as there is no other thread.
    for (const Case c : {Case{true, 1000000, true}, Case{false, 1000000, true}, Case{false, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.callerWorks << " " << c.breathsAllowed);
        std::vector<std::thread::id> ranOn;
        int breaths = 0;
        WorkerRun how;
        how.callerWorks = c.callerWorks;
        // A zero interval makes a breath due at every gap between items, so the counts below do
        // not depend on timing.
        how.breathEvery = std::chrono::milliseconds(0);
        how.breathe = [&] { return ++breaths <= c.breathsAllowed; };
        const auto item = [&](size_t) { ranOn.push_back(std::this_thread::get_id()); };
        EXPECT_EQ(pool.Run(10, item, how), c.finishes);
        EXPECT_EQ(ranOn, std::vector<std::thread::id>(c.finishes ? 10 : 4, std::this_thread::get_id()));
        // Between items, the caller's thread still breathes.
        EXPECT_GE(breaths, c.finishes ? 9 : 4);
    }
    EXPECT_EQ(ThreadsNamedSettled("test-refused", 0), 0);
}

TEST(Workers, AnItemsFailureReachesTheCallerOnceNoItemRuns) {
    WorkerPool pool(4, "test-fail");
    std::atomic<int> running{0};
    try {
        pool.Run(500, [&](size_t k) {
            ++running;
            // Throws before the decrement, so this item leaves running at 1. A higher value in the
            // handler would mean another item was still under way when Run threw.
            if (k == 100) throw std::runtime_error("item 100");
            --running;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 100");
        // Every other item had ended (or never began) when Run threw.
        EXPECT_EQ(running.load(), 1);
    }
}

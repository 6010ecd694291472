#pragma once
// The threads of a large fill of the log tree (LogTreeStretches.cpp alone
// includes it).
#include "logviewer/LogTree.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace logtree {

// The threads of one large fill, made once for its steps. Making a thread
// may wait for the system for milliseconds while others fault fresh pages
// in, so this thread makes one, which makes the others and then serves as
// they do: a thread made late only takes less of the work. Run hands out
// the items of one step to them and to this thread, which breathes while
// the items others took end; the threads end with the pool.
class FillThreadPool {
public:
    explicit FillThreadPool(int count) : count_(count) {
        if (count_ < 2) return;
        try {
            first_ = std::thread([this] {
                MakeOthers();
                Serve();
            });
            pthread_setname_np(first_.native_handle(), FillThreadName);
        } catch (const std::system_error&) {}
    }
    FillThreadPool(const FillThreadPool&) = delete;
    FillThreadPool& operator=(const FillThreadPool&) = delete;
    ~FillThreadPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        // (Once the first has ended, no other is made.)
        if (first_.joinable()) first_.join();
        for (std::thread& t : others_) t.join();
    }

    // Items 0 to count - 1 of a step: item(k, false) on the pool's threads,
    // and on this one lead() first, then item(k, true). A false from lead
    // or from this thread's item, or from a breath (breathe() while the
    // others' items end, at least every 4 ms), asks to stop: stop is set
    // (the items look at it) and Run returns false once no item runs.
    template <typename Lead, typename Item, typename Breath>
    bool Run(size_t count, std::atomic<bool>& stop, const Lead& lead, const Item& item, const Breath& breathe) {
        auto step = std::make_shared<Step>();
        step->count = count;
        step->item = [&item](size_t k) { item(k, false); };
        {
            std::lock_guard lock(mutex_);
            step_ = step;
            ++generation_;
        }
        wake_.notify_all();
        bool going = lead();
        for (size_t k; (k = step->next++) < count;) {
            if (going && !stop.load(std::memory_order_relaxed)) going = item(k, true);
            step->Done();
        }
        {
            std::unique_lock lock(step->mutex);
            const auto done = [&] { return step->done == step->count; };
            while (!done()) {
                if (!going) {
                    stop.store(true);
                    step->ended.wait(lock, done);
                    break;
                }
                if (step->ended.wait_for(lock, std::chrono::milliseconds(4), done)) break;
                lock.unlock();
                going = breathe();
                lock.lock();
            }
        }
        if (!going) stop.store(true);
        std::lock_guard lock(mutex_);
        step_.reset();
        return going;
    }

private:
    struct Step {
        size_t count = 0;
        std::function<void(size_t)> item;
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable ended;
        size_t done = 0;
        void Done() {
            {
                std::lock_guard lock(mutex);
                if (++done != count) return;
            }
            ended.notify_one();
        }
    };

    void MakeOthers() {
        for (int t = 2; t < count_; ++t) {
            std::thread thread;
            try {
                thread = std::thread([this] { Serve(); });
                pthread_setname_np(thread.native_handle(), FillThreadName);
            } catch (const std::system_error&) {
                return;
            }
            std::lock_guard lock(mutex_);
            others_.push_back(std::move(thread));
            if (quit_) return;
        }
    }

    void Serve() {
        quint64 seen = 0;
        for (;;) {
            std::shared_ptr<Step> step;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || (step_ && generation_ != seen); });
                if (quit_) return;
                seen = generation_;
                step = step_;
            }
            // (A step whose items were all taken before this thread came: nothing to do.)
            for (size_t k; (k = step->next++) < step->count;) {
                step->item(k);
                step->Done();
            }
        }
    }

    const int count_;
    std::thread first_;
    std::vector<std::thread> others_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Step> step_;
    quint64 generation_ = 0;
    bool quit_ = false;
};
}  // namespace logtree

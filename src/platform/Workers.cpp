/*
 * Counts usable processors, starts threads that may be refused, and runs batches of items on a
 * pool. Run publishes a Step under the pool's mutex and wakes the threads in Serve; they and the
 * caller draw item numbers from one atomic counter until it passes the count. The Step has its own
 * mutex for the ended count and the first failure, and Run returns only when that count is full.
 */
#include "platform/Workers.h"

#include "platform/PlatformState.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <system_error>

#include <pthread.h>
#include <sched.h>

namespace {
const bool kRegisteredWorkers = KeepStartValues(WorkerThreadsRefused);
}  // namespace

int UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    // A machine with more processors than the fixed set holds: a set sized for them.
    for (int cpus = CPU_SETSIZE * 2; errno == EINVAL && cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t* big = CPU_ALLOC(cpus);
        if (!big) break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, big);
        const bool read = ::sched_getaffinity(0, size, big) == 0;
        const int count = read ? CPU_COUNT_S(size, big) : 0;
        CPU_FREE(big);
        if (read) return std::max(count, 1);
    }
    return std::max(int(std::thread::hardware_concurrency()), 1);
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a std::thread that is still joinable would end the program, so the old
        // job is waited for first.
        Join();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

void WorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
}

WorkerThread TryStartWorker(const char* name, std::function<void()> job) {
    WorkerThread worker;
    try {
        // Throws what std::thread throws when refused, so both cases leave through the same catch.
        if (WorkerThreadsRefused)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        worker.thread_ = std::thread(std::move(job));
    } catch (const std::system_error&) {
        return worker;
    }
    if (name) pthread_setname_np(worker.thread_.native_handle(), name);
    return worker;
}

// One run's items, shared by the threads that take them; a thread that
// comes after the last item was taken finds nothing to do.
struct WorkerPool::Step {
    size_t count = 0;
    const std::function<void(size_t)>* item = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    size_t done = 0;
    std::exception_ptr failure;

    // Runs item k unless the run has stopped, and counts it as ended.
    void Take(size_t k) {
        try {
            if (!stop.load(std::memory_order_relaxed)) (*item)(k);
        } catch (...) {
            Fail(std::current_exception());
        }
        // Counted even when skipped or failed: after a stop the remaining numbers are still drawn,
        // so done reaches count and Run can return.
        std::lock_guard lock(mutex);
        if (++done == count) ended.notify_one();
    }
    void Fail(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            // The first exception wins; later ones are dropped.
            if (!failure) failure = std::move(e);
        }
        stop.store(true);
    }
    // Call with mutex held, as done is not atomic.
    bool AllEnded() const { return done == count; }
};

WorkerPool::WorkerPool(int threads, const char* name) : wanted_(threads), name_(name) {
    if (wanted_ < 2) return;
    first_ = TryStartWorker(name_, [this] {
        MakeOthers();
        Serve();
    });
    if (first_.Started()) {
        std::lock_guard lock(mutex_);
        ++made_;
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // (Once the first has ended, no other is made.)
    first_.Join();
    for (WorkerThread& t : others_) t.Join();
}

int WorkerPool::ThreadsMade() {
    std::lock_guard lock(mutex_);
    return made_;
}

void WorkerPool::MakeOthers() {
    // Starts at 2 for the caller and the first thread: with wanted_ 4, t is 2 and 3, so two more
    // are made.
    for (int t = 2; t < wanted_; ++t) {
        WorkerThread thread = TryStartWorker(name_, [this] { Serve(); });
        if (!thread.Started()) return;  // those there take the work
        std::lock_guard lock(mutex_);
        others_.push_back(std::move(thread));
        ++made_;
        // Checked after the thread is stored, so the destructor finds it in others_ and joins it.
        if (quit_) return;
    }
}

void WorkerPool::Serve() {
    unsigned long long seen = 0;
    for (;;) {
        std::shared_ptr<Step> step;
        {
            std::unique_lock lock(mutex_);
            // The generation keeps a thread from taking up again a step it has already drained;
            // the null test covers one that wakes after Run withdrew the step.
            wake_.wait(lock, [&] { return quit_ || (step_ && generation_ != seen); });
            if (quit_) return;
            seen = generation_;
            step = step_;
        }
        // A late thread draws a number at or past count and leaves item alone, which matters
        // because item points to the caller's function, gone once Run returns.
        for (size_t k; (k = step->next++) < step->count;) step->Take(k);
    }
}

bool WorkerPool::Run(size_t count, const std::function<void(size_t)>& item, const WorkerRun& how) {
    if (count == 0) return true;
    auto step = std::make_shared<Step>();
    step->count = count;
    step->item = &item;
    bool helped = false;
    {
        std::lock_guard lock(mutex_);
        helped = first_.Started();
        if (helped) {
            step_ = step;
            ++generation_;
        }
    }
    if (helped) wake_.notify_all();

    bool going = true;
    // A breath's exception, like an item's, waits until no item runs.
    const auto breathe = [&] {
        try {
            if (!how.breathe()) going = false;
        } catch (...) {
            step->Fail(std::current_exception());
        }
        if (!going) step->stop.store(true);
    };
    if (how.callerWorks || !helped) {
        auto last = std::chrono::steady_clock::now();
        for (size_t k; (k = step->next++) < count;) {
            step->Take(k);
            if (!how.breathe || step->stop.load()) continue;
            const auto now = std::chrono::steady_clock::now();
            if (now - last < how.breathEvery) continue;
            last = now;
            breathe();
        }
    }
    {
        std::unique_lock lock(step->mutex);
        const auto ended = [&] { return step->AllEnded(); };
        while (!ended()) {
            if (!how.breathe || step->stop.load()) {
                step->ended.wait(lock, ended);
                break;
            }
            if (step->ended.wait_for(lock, how.breathEvery, ended)) break;
            // Released so that workers can count their items meanwhile, and because Fail locks
            // this same mutex if the breath throws.
            lock.unlock();
            breathe();
            lock.lock();
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (step_ == step) step_.reset();
    }
    // Readable without the lock, since each failure is stored before its item is counted. An
    // exception takes precedence over a false from the breath.
    if (step->failure) std::rethrow_exception(step->failure);
    return going;
}

#pragma once
// Work on threads, made one way. Windows and the models they show live on
// the main thread; pure work (parsing, matching, filling plain structures)
// may run on the workers, and is joined before the main thread reads its
// results. A thread the system refuses to make (std::system_error) never
// ends the program: the caller's thread does the work instead.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The processors this process may run on: its affinity mask, or what the
// machine has when the mask cannot be read; at least 1.
int UsableProcessorCount();

// While set, every thread start is refused as a system out of threads
// refuses it, so a test sees the caller's thread take the work.
inline bool WorkerThreadsRefused = false;

// A thread of its own for one job, joined when it goes (or by Join).
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread() { Join(); }
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Whether a thread runs (or ran) the job and is not yet joined.
    bool Started() const { return thread_.joinable(); }
    void Join();

private:
    friend WorkerThread TryStartWorker(const char* name, std::function<void()> job);
    std::thread thread_;
};

// Starts job on a new thread named `name` (what a look at the process
// shows, at most 15 characters). Not started when the system has no thread
// to give: the caller then does the work its own way (for a job that serves
// others until told to stop, which cannot run on the caller's thread).
WorkerThread TryStartWorker(const char* name, std::function<void()> job);

// What the caller's thread does during WorkerPool::Run.
struct WorkerRun {
    // Called on the caller's thread at least every `breathEvery` while
    // items run (between its own items, and while it waits for the
    // others'); a false stops the run: no item starts after it.
    std::function<bool()> breathe;
    std::chrono::milliseconds breathEvery{4};
    // Whether the caller's thread runs items beside the pool's threads.
    // When it does not, it only breathes, unless the pool has no thread,
    // when it runs them all itself.
    bool callerWorks = true;
};

// Threads made once for many runs of items. Making a thread may keep the
// system busy for milliseconds, so the pool's first thread makes the others
// and then serves as they do: a run starts at once, and a thread made late
// only takes less of its work. The threads end (joined) with the pool.
class WorkerPool {
public:
    // `threads` in all, the caller's counted: threads - 1 are made, as many
    // as the system gives.
    WorkerPool(int threads, const char* name);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs item(k) for k from 0 to count - 1, each once, on the pool's
    // threads and (as `how` says) the caller's, and returns once none runs:
    // true when all ran, false when a breath stopped the run. An item's
    // exception stops the run too and is thrown here once none runs. One
    // thread runs a pool's runs, one after another.
    bool Run(size_t count, const std::function<void(size_t)>& item, const WorkerRun& how = {});

    // The pool's threads made so far (the caller's not counted).
    int ThreadsMade();

private:
    struct Step;
    void MakeOthers();
    void Serve();

    const int wanted_;
    const char* const name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Step> step_;
    unsigned long long generation_ = 0;
    bool quit_ = false;
    int made_ = 0;
    WorkerThread first_;
    std::vector<WorkerThread> others_;
};

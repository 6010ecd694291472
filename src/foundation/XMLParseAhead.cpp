#include "foundation/XMLParseAhead.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {
constexpr size_t kMostWorkers = 4;  // more gains little: the loader walks one file at a time
constexpr size_t kTrashBatch = 16;  // documents freed at a time

// A worker's result when the read itself failed for want of memory.
ParsedXMLFile OutOfMemory() {
    ParsedXMLFile r;
    r.Result = ParsedXMLFile::Outcome::ReadFailed;
    r.FileError = 7;  // out of memory
    return r;
}
// A file read (unless it was read before) and parsed; a read or parse that
// fails for want of memory is told as such.
ParsedXMLFile Parsed(const QString& path, bool look, std::optional<XMLFileBytes> read) {
    try {
        return read ? ParseXMLFileBytes(std::move(*read), path, look) : ReadAndParseXMLFile(path, look);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}
}  // namespace

size_t XMLParseAhead::WorkerCount() {
    // Asked once: a load asks for every file it queues.
    static const int cores = UsableProcessorCount();
    // One core stays with the loader.
    return std::clamp<size_t>(cores > 1 ? size_t(cores - 1) : 1, 1, kMostWorkers);
}

XMLParseAhead::XMLParseAhead(size_t window) : window_(std::max<size_t>(window, 1)) {}

XMLParseAhead::~XMLParseAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (WorkerThread& t : workers_) t.Join();
}

void XMLParseAhead::WakeWorkers(bool waiting) {
    if (idle_ == 0 || !Startable()) return;
    const size_t startable = std::min(next_ + window_, items_.size()) - start_;
    if (waiting) {
        // The loader is about to wait: every idle worker helps.
        for (size_t n = std::min(idle_, startable); n > 0; --n) work_.notify_one();
        return;
    }
    // Else one worker, once half the window is free: it parses those files
    // one after another while the loader walks, so waking (which costs more
    // than a small parse) is rare.
    if (startable >= std::min(std::max<size_t>(window_ / 2, 1), items_.size() - start_)) work_.notify_one();
}

void XMLParseAhead::Dispose(std::unique_ptr<XmlDocument> document) {
    if (!document) return;
    const std::lock_guard lock(mutex_);
    trash_.push_back(std::move(document));
    if (trash_.size() >= kTrashBatch && idle_ > 0) work_.notify_one();
}

void XMLParseAhead::Add(const QString& fileName, const QString& linuxPath, bool lookForReserved) {
    Queue(fileName, linuxPath, lookForReserved, std::nullopt);
}

void XMLParseAhead::Add(const QString& fileName, const QString& linuxPath, bool lookForReserved, XMLFileBytes read) {
    Queue(fileName, linuxPath, lookForReserved, std::move(read));
}

void XMLParseAhead::Queue(const QString& fileName, const QString& linuxPath, bool lookForReserved,
                          std::optional<XMLFileBytes> read) {
    const std::lock_guard lock(mutex_);
    Item& it = items_.emplace_back();
    it.fileName = fileName;
    it.linuxPath = linuxPath;
    it.look = lookForReserved;
    it.read = std::move(read);
    // Workers start as files come, so a load of one file starts one.
    if (workers_.size() < WorkerCount() && workers_.size() < items_.size() && !noMoreWorkers_) {
        WorkerThread worker = TryStartWorker("xml-parse", [this] { Work(); });
        if (worker.Started()) {
            workers_.push_back(std::move(worker));
            return;
        }
        // No thread to be had: the loader parses what no worker has started.
        noMoreWorkers_ = true;
    }
    if (idle_ > 0 && Startable()) work_.notify_one();
}

void XMLParseAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!stop_ && !Startable() && trash_.size() < kTrashBatch) {
            ++idle_;
            work_.wait(lock, [this] { return stop_ || Startable() || trash_.size() >= kTrashBatch; });
            --idle_;
        }
        if (!trash_.empty()) {
            std::vector<std::unique_ptr<XmlDocument>> freed;
            freed.swap(trash_);
            lock.unlock();
            freed.clear();
            lock.lock();
            continue;
        }
        if (stop_) return;
        if (!Startable()) continue;
        const size_t index = start_++;
        Item& it = items_[index];
        it.state = State::Running;
        const QString path = it.linuxPath;
        const bool look = it.look;
        std::optional<XMLFileBytes> read = std::exchange(it.read, std::nullopt);
        lock.unlock();
        ParsedXMLFile result = Parsed(path, look, std::move(read));
        lock.lock();
        if (index < next_ && !it.claimed) {
            // Dropped while it was parsed: freed outside the lock.
            it.state = State::Gone;
            lock.unlock();
            result = ParsedXMLFile();
            lock.lock();
            continue;
        }
        it.result = std::move(result);
        it.state = State::Done;
        if (waitedFor_ == index) done_.notify_one();
    }
}

std::optional<ParsedXMLFile> XMLParseAhead::Take(const QString& fileName) {
    std::unique_lock lock(mutex_);
    size_t t = next_;
    while (t < items_.size() && items_[t].fileName != fileName) ++t;
    if (t == items_.size()) return std::nullopt;
    for (size_t i = next_; i < t; ++i) {
        Item& skipped = items_[i];
        if (skipped.state == State::Done) trash_.push_back(std::move(skipped.result.Document));
        skipped.read.reset();
        // A running one is dropped by its worker when it ends.
        if (skipped.state != State::Running) skipped.state = State::Gone;
    }
    Item& it = items_[t];
    it.claimed = true;
    next_ = t + 1;
    if (start_ <= t) {
        // No worker has reached it (nor those before it, now dropped): it is
        // parsed here rather than waited for.
        start_ = t + 1;
        it.state = State::Running;
        const QString path = it.linuxPath;
        const bool look = it.look;
        std::optional<XMLFileBytes> read = std::exchange(it.read, std::nullopt);
        WakeWorkers(false);  // the window has moved on
        lock.unlock();
        ParsedXMLFile result = Parsed(path, look, std::move(read));
        lock.lock();
        it.state = State::Gone;
        return result;
    }
    const bool wait = it.state != State::Done;
    WakeWorkers(wait);  // the window has moved on
    if (wait) {
        waitedFor_ = t;
        done_.wait(lock, [&it] { return it.state == State::Done; });
        waitedFor_ = size_t(-1);
    }
    ParsedXMLFile result = std::move(it.result);
    it.state = State::Gone;
    return result;
}

QString LoadXMLFile(XMLWalker& walker, const QString& fileName, XMLParseAhead* ahead) {
    if (ahead)
        if (std::optional<ParsedXMLFile> parsed = ahead->Take(fileName)) {
            if (parsed->Document) ahead->Dispose(std::move(walker.Document));
            return LoadXMLFile(walker, fileName, std::move(*parsed));
        }
    return LoadXMLFile(walker, fileName);
}

#pragma once
// Reads and parses XML files on worker threads ahead of a loader that walks
// them one after another. The loader queues the files in the order it will
// take them (their Linux paths mapped on its own thread), then takes each
// one's result in that order, waiting for it when the workers are behind,
// and finishes it on its own thread with LoadXMLFile: every box, flag and
// walk stays where and when it was. Workers run ReadAndParseXMLFile only.
// At most `window` files are held parsed and not yet taken, so memory stays
// bounded however many files are queued.
#include "foundation/A_MyXML_2.h"
#include "platform/Workers.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class XMLParseAhead {
public:
    explicit XMLParseAhead(size_t window = 16);
    // Stops the workers; results not taken are dropped.
    ~XMLParseAhead();
    XMLParseAhead(const XMLParseAhead&) = delete;
    XMLParseAhead& operator=(const XMLParseAhead&) = delete;

    // Queues a file: fileName as the loader names it, linuxPath as
    // ToLinuxPath maps it.
    void Add(const QString& fileName, const QString& linuxPath, bool lookForReserved);
    // Queues a file read already (ReadXMLFile): only its parse is left.
    void Add(const QString& fileName, const QString& linuxPath, bool lookForReserved, XMLFileBytes read);
    // The result for the first queued file not yet taken that is named
    // fileName, waiting for it (parsed here when no worker has started it);
    // the files queued before it are dropped. Nothing when no queued file
    // left has that name (nothing is dropped then).
    std::optional<ParsedXMLFile> Take(const QString& fileName);

    // Frees a document on a worker, where a worker's document was made: the
    // loader's thread then neither waits for the workers' heaps nor slows
    // them. Null is ignored.
    void Dispose(std::unique_ptr<XmlDocument> document);

    // Workers a pool starts on this machine.
    static size_t WorkerCount();

private:
    enum class State { Queued, Running, Done, Gone };
    struct Item {
        QString fileName;
        QString linuxPath;
        bool look = false;
        std::optional<XMLFileBytes> read;  // the file's bytes, when it was read before it was queued
        bool claimed = false;              // the loader has asked for it
        State state = State::Queued;
        ParsedXMLFile result;
    };
    void Queue(const QString& fileName, const QString& linuxPath, bool lookForReserved,
               std::optional<XMLFileBytes> read);
    void Work();
    // Whether a worker may start the next item (the lock held).
    bool Startable() const { return start_ < items_.size() && start_ < next_ + window_; }
    // Wakes idle workers for what has become startable; `waiting`: the
    // loader is about to wait for its file (the lock held).
    void WakeWorkers(bool waiting);

    const size_t window_;
    std::mutex mutex_;
    // Workers wait for work, the loader for its file: each is woken only
    // when what it waits for may have come.
    std::condition_variable work_;
    std::condition_variable done_;
    size_t idle_ = 0;                                  // workers waiting for work
    size_t waitedFor_ = size_t(-1);                    // the item the loader waits for
    std::vector<std::unique_ptr<XmlDocument>> trash_;  // documents to free
    std::deque<Item> items_;                           // never shrinks while workers run: references stay valid
    size_t next_ = 0;                                  // the first item not yet taken or dropped
    size_t start_ = 0;                                 // the first item no one has started
    bool stop_ = false;
    bool noMoreWorkers_ = false;  // the system refused a thread
    std::vector<WorkerThread> workers_;
};

// LoadXMLFile, taking the file from the pool when it queued it; the
// walker's last document is then freed by the pool.
QString LoadXMLFile(XMLWalker& walker, const QString& fileName, XMLParseAhead* ahead);

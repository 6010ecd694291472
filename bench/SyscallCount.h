#pragma once
// The system calls this thread makes, counted by the kernel (the
// raw_syscalls:sys_enter tracepoint through perf_event_open). Where tracing
// is not reachable (tracefs not mounted, no permission) Available() is false
// and a benchmark reports no count rather than a wrong one.
#include <QByteArray>
#include <QFile>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace syscallcount {

class Counter {
public:
    Counter() {
        qint64 id = -1;
        for (const char* root : {"/sys/kernel/tracing", "/sys/kernel/debug/tracing"}) {
            QFile f(QString::fromLatin1(root) + QStringLiteral("/events/raw_syscalls/sys_enter/id"));
            if (f.open(QIODevice::ReadOnly)) {
                bool ok = false;
                id = f.readAll().trimmed().toLongLong(&ok);
                if (!ok) id = -1;
                break;
            }
        }
        if (id < 0) return;
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_TRACEPOINT;
        attr.config = std::uint64_t(id);
        attr.disabled = 1;
        attr.sample_period = 0;
        // This thread only, on whichever processor it runs.
        fd_ = int(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (fd_ >= 0) ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~Counter() {
        if (fd_ >= 0) ::close(fd_);
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    bool Available() const { return fd_ >= 0; }
    // Calls entered so far (the read itself included).
    std::uint64_t Now() const {
        std::uint64_t n = 0;
        if (fd_ < 0 || ::read(fd_, &n, sizeof n) != ssize_t(sizeof n)) return 0;
        return n;
    }

private:
    int fd_ = -1;
};

}  // namespace syscallcount

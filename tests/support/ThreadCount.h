#pragma once
// The threads of this process counted by the names the program gives them,
// for tests that check a library's threads come and go.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <chrono>
#include <thread>

namespace threadcount {
// The threads of this process that the program named `name`.
inline int ThreadsNamed(const char* name) {
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

// The count once it is `expected`, or as it stands after five seconds: a
// joined thread has ended, but the system may list it a moment longer. No
// events are handled meanwhile, so no timer of a dialog runs.
inline int ThreadsNamedSettled(const char* name, int expected) {
    QElapsedTimer waited;
    waited.start();
    int count = ThreadsNamed(name);
    while (count != expected && waited.elapsed() < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadsNamed(name);
    }
    return count;
}
}  // namespace threadcount

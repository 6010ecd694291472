#pragma once
// The resident memory the benchmarks report: its size now and its peak since
// the last ResetPeak (/proc/self/status VmRSS and VmHWM).
#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace peakmemory {

inline qint64 StatusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Sets the peak to the resident size now; with trim, freed heap is handed
// back first, so a case starts from what it really holds.
inline void ResetPeak(bool trim = true) {
    if (trim) malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

}  // namespace peakmemory

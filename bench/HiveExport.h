#pragma once
// What the benchmarks of hive loads share: a UTF-16LE regedit export of a
// chosen size shaped like a full HKEY_LOCAL_MACHINE (deep class, service and
// installer keys; string, dword, hex and hex(N) values; long binary data
// continued over many lines), and the resident-set measurements.
#include "BenchClock.h"
#include "PeakMemory.h"

#include <QFile>
#include <QString>

#include <chrono>

#include <malloc.h>

namespace hiveexport {
inline QString Guid(quint32 n) {
    return QStringLiteral("{%1-%2-4%3-8%4-%5}")
        .arg(n * 2654435761u, 8, 16, QLatin1Char('0'))
        .arg(n % 65536, 4, 16, QLatin1Char('0'))
        .arg(n % 4096, 3, 16, QLatin1Char('0'))
        .arg((n * 7) % 4096, 3, 16, QLatin1Char('0'))
        .arg(quint64(n) * 0x9E3779B1ull % 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'))
        .toUpper();
}

inline QString Hex(const QByteArray& data, qsizetype lead) {
    QString out;
    qsizetype len = lead;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += QStringLiteral("%1").arg(uint(uchar(data[i])), 2, 16, QLatin1Char('0'));
        len += 2;
        if (i + 1 < data.size()) {
            out += QLatin1Char(',');
            if (++len >= 77) {
                out += QStringLiteral("\\\r\n  ");
                len = 2;
            }
        }
    }
    return out;
}

inline QString HexValue(const QString& name, const QString& type, const QByteArray& data) {
    const QString lead = QLatin1Char('"') + name + QStringLiteral("\"=") + type + QLatin1Char(':');
    return lead + Hex(data, lead.size()) + QStringLiteral("\r\n");
}

inline QByteArray Wide(const QString& s) {
    QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b + QByteArray(2, '\0');
}

inline QString Key(const QString& root, const QString& path, int n) {
    return QLatin1Char('[') + root + QLatin1Char('\\') + path +
           QStringLiteral("]\r\n;LastWrite=2024-%1-%2T12:%3:%4.%5Z\r\n")
               .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
               .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
               .arg(n % 60, 2, 10, QLatin1Char('0'))
               .arg(n * 7 % 60, 2, 10, QLatin1Char('0'))
               .arg(n * 7919 % 10000000, 7, 10, QLatin1Char('0'));
}

// One group of keys, in the order regedit exports them (a key, then its
// subkeys).
inline QString Group(const QString& root, int n) {
    QString s;
    const QString clsid = QStringLiteral("SOFTWARE\\Classes\\CLSID\\") + Guid(quint32(n));
    s += Key(root, clsid, n) + QStringLiteral("@=\"Component %1 Class\"\r\n\r\n").arg(n);
    s += Key(root, clsid + QStringLiteral("\\InprocServer32"), n + 1) +
         HexValue(QString(), QStringLiteral("hex(2)"),
                  Wide(QStringLiteral("%SystemRoot%\\System32\\component%1.dll").arg(n))) +
         QStringLiteral("\"ThreadingModel\"=\"Both\"\r\n\r\n");
    const QString svc = QStringLiteral("SYSTEM\\ControlSet001\\Services\\Service%1").arg(n);
    s += Key(root, svc, n + 2) +
         QStringLiteral("\"Start\"=dword:%1\r\n\"Type\"=dword:00000010\r\n").arg(n % 5, 8, 16, QLatin1Char('0')) +
         QStringLiteral("\"DisplayName\"=\"Service %1 \u00e9t\u00e9 \u20ac \\\"quoted\\\"\"\r\n").arg(n) +
         HexValue(QStringLiteral("DependOnService"), QStringLiteral("hex(7)"),
                  Wide(QStringLiteral("RpcSs")) + Wide(QStringLiteral("Tcpip")) + QByteArray(2, '\0')) +
         QStringLiteral("\r\n");
    s += Key(root, svc + QStringLiteral("\\Parameters\\Settings\\Advanced"), n + 3) +
         HexValue(QStringLiteral("Blob"), QStringLiteral("hex"), QByteArray(n % 50 == 0 ? 4096 : 24, char(n % 251))) +
         QStringLiteral("\r\n");
    s += Key(root,
             QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\") +
                 Guid(quint32(n) * 31).mid(1, 8) + QStringLiteral("F1E2D3C4B5A69788\\InstallProperties"),
             n + 4) +
         QStringLiteral("\"Publisher\"=\"Vendor %1\"\r\n\"InstallDate\"=\"20240501\"\r\n").arg(n % 97) +
         QStringLiteral("\r\n");
    return s;
}

// Writes the header, then groups of keys under root until the file holds
// about target bytes, then tail (keys of the caller's own, in regedit's
// text form). The bytes written; *keys the number of generated keys.
inline qint64 WriteHiveExport(QFile& f, const QString& root, qint64 target, const QString& tail, int* keys = nullptr) {
    QString text = QStringLiteral("\uFEFFWindows Registry Editor Version 5.00\r\n\r\n");
    qint64 bytes = 0;
    int count = 0;
    for (int n = 0; bytes < target; ++n) {
        text += Group(root, n);
        count += 5;
        if (text.size() > (1 << 20) || bytes + text.size() * 2 >= target) {
            bytes += f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // little-endian host
            text.clear();
        }
    }
    text += tail;
    bytes += f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (keys) *keys = count;
    return bytes;
}

using peakmemory::ResetPeak;
using peakmemory::StatusBytes;

using benchclock::Seconds;

}  // namespace hiveexport

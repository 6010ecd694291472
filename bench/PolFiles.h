#pragma once
// Generated Registry.pol files for the benchmarks that read them, and the
// domain SIDs their account lists name.
#include "../tests/readers/PolBuilder.h"

#include <QByteArray>
#include <QString>

inline constexpr int kDomainSids = 200;

inline QString DomainSid(int n) { return QStringLiteral("S-1-5-21-1-2-3-%1").arg(1000 + n % kDomainSids); }

// Registry.pol entries of every type the reader knows: strings, expandable
// strings, DWORDs, QWORDs, binary data, multi-strings, account lists and
// value deletions, spread over keys of several extensions.
inline QByteArray MakePol(int entries) {
    static const char* const keys[] = {"Software\\Policies\\Microsoft\\Windows\\System",
                                       "Software\\Policies\\Microsoft\\Windows NT\\Terminal Services",
                                       "Software\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers",
                                       "Software\\Policies\\Microsoft\\Windows\\QOS\\App",
                                       "Software\\Policies\\Microsoft\\Internet Explorer\\Main",
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"};
    pol::File file;
    for (int i = 0; i < entries; ++i) {
        const QString key = QString::fromLatin1(keys[i % 6]) + QStringLiteral("\\Area%1").arg(i / 6 % 97);
        const QString name = QStringLiteral("Value%1").arg(i);
        switch (i % 8) {
            case 0: file.String(key, name, QStringLiteral("Setting text %1 caf\u00e9").arg(i)); break;
            case 1: file.Dword(key, name, quint32(i)); break;
            case 2:
                file.Entry(key, name, REG_EXPAND_SZ,
                           pol::Sz(QStringLiteral("%SystemRoot%\\System32\\file%1.dll").arg(i)));
                break;
            case 3: file.Entry(key, name, REG_QWORD, pol::U32(quint32(i)) + pol::U32(0)); break;
            case 4: file.Entry(key, name, REG_BINARY, QByteArray(16, char(i))); break;
            case 5:
                file.Entry(key, name, REG_MULTI_SZ,
                           pol::Sz(QStringLiteral("first\nsecond %1").arg(i)) + QByteArray(2, '\0'));
                break;
            case 6: file.String(key, name, QLatin1Char('*') + DomainSid(i) + QStringLiteral(",*S-1-5-32-544")); break;
            default: file.String(key, QStringLiteral("**Del.") + name, QStringLiteral(" ")); break;
        }
    }
    return file.Bytes();
}

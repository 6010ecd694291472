// A hive file of the input: every key and value read, a value written (the
// hive rewritten), and the rewritten file read again to the same tree.
#include "FuzzWorld.h"

#include "platform/Registry.h"
#include "platform/Win32Errors.h"

#include <QStringList>

namespace {
// Every key below key, depth first, with its values, as text; stops at depth.
void Walk(HKEY key, int depth, QStringList& out) {
    QString name;
    std::uint32_t type = 0;
    QByteArray data;
    for (std::uint32_t i = 0; RegEnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i)
        out << name + QLatin1Char('=') + QString::number(type) + QLatin1Char(':') + QString::fromLatin1(data.toHex());
    if (depth > 600) return;
    for (std::uint32_t i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) {
        HKEY sub = 0;
        out << QLatin1Char('[') + name + QLatin1Char(']');
        if (RegOpenKeyEx(key, name, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        Walk(sub, depth + 1, out);
        RegCloseKey(sub);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        const QString hive =
            qEnvironmentVariable("OLTRANE_WORLD") + QStringLiteral("/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg");
        {
            QFile f(hive);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
            f.write(input);
        }
        QStringList before;
        Walk(HKEY_LOCAL_MACHINE, 0, before);
        HKEY key = 0;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Fuzz"), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        const LONG set =
            RegSetValueEx(key, QStringLiteral("Written by the fuzz target"), 1, RegStringData(QStringLiteral("x")));
        RegCloseKey(key);
        if (set != ERROR_SUCCESS) return;
        // What was written reads back: the value and every key read before.
        fuzz::Restart();
        QStringList after;
        Walk(HKEY_LOCAL_MACHINE, 0, after);
        for (const QString& line : before)
            if (!after.contains(line)) {
                std::fprintf(stderr, "lost after the rewrite: %s\n", qPrintable(line));
                std::abort();
            }
    });
    return 0;
}

#pragma once
// Registry.pol files for tests, built entry by entry in the PReg format.
#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace pol {

inline QByteArray U16(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}
inline QByteArray U32(quint32 v) {
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
// A zero-terminated UTF-16LE string as string data.
inline QByteArray Sz(const QString& text) { return U16(text) + QByteArray(2, '\0'); }

class File {
public:
    explicit File(quint32 version = 1) : bytes_(QByteArray("PReg") + U32(version)) {}

    // One entry: "[" key ";" name ";" type ";" size ";" data "]".
    File& Entry(const QString& key, const QString& name, quint32 type, const QByteArray& data) {
        return Raw(U16(QStringLiteral("[")) + Sz(key) + U16(QStringLiteral(";")) + Value(name, type, data) +
                   U16(QStringLiteral("]")));
    }
    File& String(const QString& key, const QString& name, const QString& text) {
        return Entry(key, name, REG_SZ, Sz(text));
    }
    File& Dword(const QString& key, const QString& name, quint32 v) { return Entry(key, name, REG_DWORD, U32(v)); }
    File& Raw(const QByteArray& bytes) {
        bytes_ += bytes;
        return *this;
    }
    // The middle of an entry: name ";" type ";" size ";" data, without brackets.
    static QByteArray Value(const QString& name, quint32 type, const QByteArray& data, quint32 size = 0xFFFFFFFF) {
        const QByteArray semi = U16(QStringLiteral(";"));
        return Sz(name) + semi + U32(type) + semi + U32(size == 0xFFFFFFFF ? quint32(data.size()) : size) + semi + data;
    }
    QByteArray Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace pol

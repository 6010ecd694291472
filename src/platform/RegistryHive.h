#pragma once
// The hive files of the registry stand-in: the in-memory tree of one hive
// (keys, values, the access rules) and its text file, read on first use, read
// again when another program changed it and rewritten atomically after every
// change. Registry.cpp builds the registry API (handles, rights, remote
// connections) on it.
//
// Hive files: <machine folder>/registry/<HIVE>.reg, HIVE one of
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS (HKEY_CLASSES_ROOT and
// HKEY_CURRENT_CONFIG are views of keys of HKEY_LOCAL_MACHINE). The format is
// the one regedit exports and imports:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Vendor]
//   ;LastWrite=2024-05-01T12:34:56.1234567Z
//   @="the default value"
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,00,41,00,00,00          REG_EXPAND_SZ, UTF-16LE with its NUL
//   "List"=hex(7):...   "Big"=hex(b):...     every other type as hex(<type>)
//
// ;LastWrite= is the key's last-write time in UTC, ISO-8601 with seven
// fractional digits: exactly the FILETIME (100 ns ticks since 1601-01-01 UTC)
// that RegEnumKeyEx and RegQueryInfoKey return. A key without the line takes
// the hive file's modification time. Other comment lines, lines that cannot be
// read and sections of other hives are kept and written back unchanged. A
// string that "..." cannot carry (a line break, an inner NUL) is written as
// hex(1):. Files are read as the system's own text files, or as UTF-16LE when
// they start with its byte-order mark (as regedit writes them), and written
// with the system's text rule. The file is loaded on first use, re-read when
// another program changed it, and rewritten atomically after every change.
//
// Access files: <machine folder>/registry/<HIVE>.acl, one rule a line:
//
//   read HKEY_LOCAL_MACHINE\Software\Policies
//   deny HKEY_LOCAL_MACHINE\SAM
//
// A rule covers the key and all its subkeys; where several cover a key the
// stricter one wins. "read": the key opens for reading only (asking for any
// write right gives 5) and cannot be deleted, nor can subkeys be created in
// it. "deny": every open gives 5. The key's name still shows in its parent's
// enumeration, as on Windows. Lines starting with # or ; are comments. An
// elevated program (SetRegistryElevated) is not stopped by the rules.
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace registryfile {

// FILETIME of 1970-01-01 UTC.
constexpr quint64 kUnixEpochFileTime = 116444736000000000ULL;

struct Value {
    QString name;
    std::uint32_t type = REG_NONE;
    QByteArray data;
};

// Names are equal when their upper-cased texts are, as the registry compares
// them; ASCII names, nearly all there are, without building those texts.
inline bool SameName(QStringView a, QStringView b) {
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            char16_t x = a[i].unicode(), y = b[i].unicode();
            if (x >= u'a' && x <= u'z') x -= 32;
            if (y >= u'a' && y <= u'z') y -= 32;
            if (x != y) return false;
        }
        return true;
    }
    return a.toString().toUpper() == b.toString().toUpper();
}

// Few names are looked up by scanning; from this many on, through an index.
constexpr size_t kIndexFrom = 8;

struct Key {
    QString name;
    quint64 lastWrite = 0;
    std::vector<Value> values;
    QHash<QString, int> valueIndex;  // upper-cased name -> index in values, once there are many
    std::vector<std::shared_ptr<Key>> subkeys;
    QHash<QString, std::shared_ptr<Key>> subIndex;  // upper-cased name, once there are many
    QStringList kept;                               // comments and unreadable lines
    bool deleted = false;

    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // A deep tree is taken down level by level, not by nested destructors.
    ~Key() {
        subIndex.clear();
        std::vector<std::shared_ptr<Key>> pending = std::move(subkeys);
        while (!pending.empty()) {
            std::shared_ptr<Key> k = std::move(pending.back());
            pending.pop_back();
            if (!k || k.use_count() != 1) continue;  // still held by an open handle
            k->subIndex.clear();
            for (auto& s : k->subkeys) pending.push_back(std::move(s));
            k->subkeys.clear();
        }
    }

    std::shared_ptr<Key> SubPtr(QStringView n) const {
        if (!subIndex.isEmpty()) return subIndex.value(n.toString().toUpper());
        for (const auto& k : subkeys)
            if (SameName(k->name, n)) return k;
        return nullptr;
    }
    Key* FindSub(QStringView n) const {
        if (!subIndex.isEmpty()) {
            auto it = subIndex.constFind(n.toString().toUpper());
            return it == subIndex.constEnd() ? nullptr : it->get();
        }
        for (const auto& k : subkeys)
            if (SameName(k->name, n)) return k.get();
        return nullptr;
    }
    Key* AddSub(const QString& n, quint64 time) {
        auto k = std::make_shared<Key>();
        k->name = n;
        k->lastWrite = time;
        subkeys.push_back(k);
        if (!subIndex.isEmpty())
            subIndex.insert(n.toUpper(), k);
        else if (subkeys.size() > kIndexFrom)
            for (const auto& s : subkeys) subIndex.insert(s->name.toUpper(), s);
        return k.get();
    }
    void RemoveSub(Key* k) {
        if (!subIndex.isEmpty()) subIndex.remove(k->name.toUpper());
        for (auto it = subkeys.begin(); it != subkeys.end(); ++it)
            if (it->get() == k) {
                subkeys.erase(it);
                break;
            }
    }
    Value* FindValue(QStringView n) {
        if (!valueIndex.isEmpty()) {
            auto it = valueIndex.constFind(n.toString().toUpper());
            return it == valueIndex.constEnd() ? nullptr : &values[size_t(*it)];
        }
        for (Value& v : values)
            if (SameName(v.name, n)) return &v;
        return nullptr;
    }
    void IndexValues() {
        valueIndex.clear();
        if (values.size() > kIndexFrom)
            for (int i = 0; i < int(values.size()); ++i) valueIndex.insert(values[size_t(i)].name.toUpper(), i);
    }
    void SetValue(const QString& n, std::uint32_t type, QByteArray data) {
        if (Value* v = FindValue(n)) {
            v->type = type;
            v->data = std::move(data);
            return;
        }
        values.push_back({n, type, std::move(data)});
        if (!valueIndex.isEmpty())
            valueIndex.insert(n.toUpper(), int(values.size()) - 1);
        else if (values.size() > kIndexFrom)
            IndexValues();
    }
    bool RemoveValue(const QString& n) {
        Value* v = FindValue(n);
        if (!v) return false;
        values.erase(values.begin() + (v - values.data()));
        IndexValues();
        return true;
    }
};

enum class Acl { Full, Read, Deny };

struct AclRule {
    QStringList path;  // upper-cased components below the hive
    Acl mode = Acl::Full;
};

// What identifies one version of a file on disk; a rename gives a new inode.
struct FileStamp {
    bool exists = false;
    quint64 dev = 0, ino = 0;
    qint64 size = 0, sec = 0, nsec = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp StampOf(const QString& path, bool folder = false) {
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.sec = st.st_mtim.tv_sec;
        s.nsec = st.st_mtim.tv_nsec;
    }
    return s;
}

struct Hive {
    QString machineDir;  // Linux path of the machine's folder (may not exist yet)
    QString name;        // "HKEY_LOCAL_MACHINE"
    std::shared_ptr<Key> root;
    std::vector<AclRule> acl;
    QStringList preamble;  // lines before the first section
    QStringList foreign;   // sections of other hives and deletion sections
    FileStamp regStamp, aclStamp;
    // The files' paths, found again only when the registry folder changed.
    FileStamp dirStamp;
    QString dirPath, regPath, aclPath;
    bool pathsKnown = false;
    bool loaded = false;
    LONG loadError = ERROR_SUCCESS;
    quint64 generation = 0;  // grows each time the tree is replaced
};

// FILETIME now.
quint64 NowFileTime();
// The hive a path's first component names ("HKLM" too), "" for none.
QString RootNameOf(const QString& component);
// A key path's components, empty ones left out.
QStringList SplitKeyPath(const QString& path);
// UTF-16LE code units of a text and a terminating NUL.
QByteArray WideData(QStringView text);
// Brings the hive up to date with its files; the error when it cannot be read.
LONG Refresh(Hive& h);
// Rewrites the hive file after a change. A failed write asks Abort, Retry or
// Ignore; Ignore drops the change (the file is read again) and gives 1013.
LONG Save(Hive& h);

}  // namespace registryfile

// The registry of each machine of the world, kept in text files.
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

#include "platform/EndProgram.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kReadControl = 0x20000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kCreateLink = 0x0020;
constexpr std::uint32_t kMaximumAllowed = 0x02000000;
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kGenericExecute = 0x20000000u;
constexpr std::uint32_t kGenericAll = 0x10000000u;
constexpr std::uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | kCreateLink | kDelete | kWriteDac | kWriteOwner;

// FILETIME of 1970-01-01 UTC.
constexpr quint64 kUnixEpochFileTime = 116444736000000000ULL;

const QString kVersionLine = QStringLiteral("Windows Registry Editor Version 5.00");

struct Value {
    QString name;
    std::uint32_t type = REG_NONE;
    QByteArray data;
};

struct Key {
    QString name;
    quint64 lastWrite = 0;
    std::vector<Value> values;
    QHash<QString, int> valueIndex;  // upper-cased name -> index in values
    std::vector<std::shared_ptr<Key>> subkeys;
    QHash<QString, std::shared_ptr<Key>> subIndex;  // upper-cased name
    QStringList kept;                               // comments and unreadable lines
    bool deleted = false;

    Key* FindSub(const QString& n) const {
        auto it = subIndex.constFind(n.toUpper());
        return it == subIndex.constEnd() ? nullptr : it->get();
    }
    std::shared_ptr<Key> SubPtr(const QString& n) const { return subIndex.value(n.toUpper()); }
    std::shared_ptr<Key> AddSub(const QString& n, quint64 time) {
        auto k = std::make_shared<Key>();
        k->name = n;
        k->lastWrite = time;
        subkeys.push_back(k);
        subIndex.insert(n.toUpper(), k);
        return k;
    }
    void RemoveSub(Key* k) {
        subIndex.remove(k->name.toUpper());
        for (auto it = subkeys.begin(); it != subkeys.end(); ++it)
            if (it->get() == k) {
                subkeys.erase(it);
                break;
            }
    }
    Value* FindValue(const QString& n) {
        auto it = valueIndex.constFind(n.toUpper());
        return it == valueIndex.constEnd() ? nullptr : &values[*it];
    }
    void SetValue(const QString& n, std::uint32_t type, const QByteArray& data) {
        if (Value* v = FindValue(n)) {
            v->type = type;
            v->data = data;
            return;
        }
        valueIndex.insert(n.toUpper(), int(values.size()));
        values.push_back({n, type, data});
    }
    bool RemoveValue(const QString& n) {
        auto it = valueIndex.constFind(n.toUpper());
        if (it == valueIndex.constEnd()) return false;
        values.erase(values.begin() + *it);
        valueIndex.clear();
        for (int i = 0; i < int(values.size()); ++i) valueIndex.insert(values[i].name.toUpper(), i);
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

FileStamp StampOf(const QString& path, bool folder = false) {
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

struct OpenKey {
    std::shared_ptr<Hive> hive;
    QStringList path;  // components as stored
    std::shared_ptr<Key> key;
    quint64 generation = 0;
    std::uint32_t access = 0;
    bool rootView = false;  // a connected remote hive: rights follow the .acl
};

struct State {
    std::map<QString, std::shared_ptr<Hive>> hives;  // machine dir + '|' + hive name
    std::unordered_map<HKEY, OpenKey> handles;
    HKEY nextHandle = 0x1000;
    bool elevated = false;
};

State& S() {
    static State s;
    return s;
}

const bool kRegistered = (AddPlatformResetHook([] { S() = State(); }), true);

quint64 NowFileTime() { return quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL + kUnixEpochFileTime; }

QDateTime Epoch1601() { return QDateTime(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc()); }

QString FileTimeText(quint64 ft) {
    const qint64 secs = qint64(ft / 10000000ULL);
    const quint64 frac = ft % 10000000ULL;
    return Epoch1601().addSecs(secs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(frac, 7, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

bool ParseFileTime(const QString& text, quint64& ft) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)[T ](\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,7}))?Z?$"));
    auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return false;
    const qint64 secs = Epoch1601().secsTo(QDateTime(d, t, QTimeZone::utc()));
    if (secs < 0) return false;
    QString frac = m.captured(7);
    while (frac.size() < 7) frac += QLatin1Char('0');
    ft = quint64(secs) * 10000000ULL + frac.toULongLong();
    return true;
}

// ---- Names of the hives ----

QString RootNameOf(const QString& component) {
    const QString u = component.toUpper();
    if (u == QLatin1String("HKEY_LOCAL_MACHINE") || u == QLatin1String("HKLM"))
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    if (u == QLatin1String("HKEY_CURRENT_USER") || u == QLatin1String("HKCU"))
        return QStringLiteral("HKEY_CURRENT_USER");
    if (u == QLatin1String("HKEY_USERS") || u == QLatin1String("HKU")) return QStringLiteral("HKEY_USERS");
    if (u == QLatin1String("HKEY_CLASSES_ROOT") || u == QLatin1String("HKCR"))
        return QStringLiteral("HKEY_CLASSES_ROOT");
    if (u == QLatin1String("HKEY_CURRENT_CONFIG") || u == QLatin1String("HKCC"))
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    return {};
}

QStringList SplitKeyPath(const QString& path) {
    QStringList out;
    for (const QString& p : path.split(QLatin1Char('\\')))
        if (!p.isEmpty()) out.append(p);
    return out;
}

// ---- Escapes and value lines ----

QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after
// the closing quote. False when the quote is not closed.
bool ReadQuoted(const QString& line, int& pos, QString& out) {
    out.clear();
    for (int i = pos + 1; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size() &&
            (line[i + 1] == QLatin1Char('\\') || line[i + 1] == QLatin1Char('"'))) {
            out += line[++i];
        } else if (c == QLatin1Char('"')) {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseHexBytes(const QString& text, QByteArray& out) {
    out.clear();
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    if (t.isEmpty()) return true;
    for (const QString& piece : t.split(QLatin1Char(','))) {
        if (piece.isEmpty()) continue;
        bool ok = false;
        const uint b = piece.toUInt(&ok, 16);
        if (!ok || piece.size() > 2 || b > 0xFF) return false;
        out.append(char(b));
    }
    return true;
}

// Parses the data after "name"=; false when it is not a value this format has.
bool ParseData(const QString& rest, std::uint32_t& type, QByteArray& data) {
    const QString r = rest.trimmed();
    if (r.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        QString text;
        if (!ReadQuoted(r, pos, text) || !r.mid(pos).trimmed().isEmpty()) return false;
        type = REG_SZ;
        data = RegStringData(text);
        return true;
    }
    if (r.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = r.mid(6).trimmed();
        bool ok = false;
        const uint v = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8) return false;
        type = REG_DWORD;
        data.resize(4);
        for (int i = 0; i < 4; ++i) data[i] = char((v >> (8 * i)) & 0xFF);
        return true;
    }
    if (r.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        int colon = r.indexOf(QLatin1Char(':'));
        if (colon < 0) return false;
        const QString head = r.left(colon).trimmed();
        if (head.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
            type = REG_BINARY;
        } else {
            static const QRegularExpression re(QStringLiteral("^hex\\(([0-9a-fA-F]{1,8})\\)$"));
            auto m = re.match(head);
            if (!m.hasMatch()) return false;
            type = m.captured(1).toUInt(nullptr, 16);
        }
        return ParseHexBytes(r.mid(colon + 1), data);
    }
    return false;
}

QString HexLine(const QString& lead, const QByteArray& data) {
    QString out = lead;
    int lineLen = int(lead.size());
    for (int i = 0; i < data.size(); ++i) {
        const QString b = QStringLiteral("%1").arg(uint(uchar(data[i])), 2, 16, QLatin1Char('0'));
        out += b;
        lineLen += 2;
        if (i + 1 < data.size()) {
            out += QLatin1Char(',');
            ++lineLen;
            // Wrapped as regedit wraps long data, so the file stays readable.
            if (lineLen >= 77) {
                out += QStringLiteral("\\\r\n  ");
                lineLen = 2;
            }
        }
    }
    return out;
}

// The "..." form when it carries the data exactly.
bool PlainString(const Value& v, QString& text) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
    if (v.data.at(v.data.size() - 1) != 0 || v.data.at(v.data.size() - 2) != 0) return false;
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(v.data.constData()), (v.data.size() - 2) / 2);
    for (QChar c : text)
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}

QString ValueLine(const Value& v) {
    const QString name = v.name.isEmpty() ? QStringLiteral("@") : DQ + Escape(v.name) + DQ;
    QString text;
    if (PlainString(v, text)) return name + QLatin1Char('=') + DQ + Escape(text) + DQ;
    if (v.type == REG_DWORD && v.data.size() == 4) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | uchar(v.data[i]);
        return name + QStringLiteral("=dword:") + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    const QString lead = v.type == REG_BINARY
                             ? QStringLiteral("hex:")
                             : QStringLiteral("hex(") + QString::number(v.type, 16) + QStringLiteral("):");
    return HexLine(name + QLatin1Char('=') + lead, v.data);
}

// ---- Loading and saving a hive ----

QString FindEntry(const QString& dir, const QString& name) {
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFile::exists(exact)) return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + e;
    return exact;
}

// Finds the registry folder and the hive's files, case-insensitively. A
// file's creation or rename changes its folder's stamp, so a look at that
// stamp tells whether the names must be looked for again.
void LocatePaths(Hive& h) {
    const QString dir = FindEntry(h.machineDir, QStringLiteral("registry"));
    const FileStamp stamp = StampOf(dir, true);
    if (h.pathsKnown && dir == h.dirPath && stamp == h.dirStamp && stamp.exists) {
        // Folder times are coarse: a file made within the same tick under its
        // exact name is still found.
        if (!QFile::exists(h.regPath)) h.regPath = dir + QLatin1Char('/') + h.name + QStringLiteral(".reg");
        if (!QFile::exists(h.aclPath)) h.aclPath = dir + QLatin1Char('/') + h.name + QStringLiteral(".acl");
        return;
    }
    h.dirPath = dir;
    h.dirStamp = stamp;
    h.regPath = FindEntry(dir, h.name + QStringLiteral(".reg"));
    h.aclPath = FindEntry(dir, h.name + QStringLiteral(".acl"));
    h.pathsKnown = true;
}

bool ReadRegistryText(const QString& path, QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    else
        text = DecodeSystemText(bytes);
    return true;
}

void ParseHive(Hive& h, const QString& text, quint64 defaultTime) {
    h.root = std::make_shared<Key>();
    h.root->lastWrite = defaultTime;
    h.preamble.clear();
    h.foreign.clear();
    const QStringList lines = SplitTextLines(text);
    Key* cur = nullptr;
    bool inForeign = false;
    bool seenContent = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString t = line.trimmed();
        if (t.isEmpty()) continue;
        if (!seenContent) {
            seenContent = true;
            if (t == kVersionLine || t == QLatin1String("REGEDIT4")) continue;
        }
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString inner = t.mid(1, t.size() - 2);
            const QStringList comps = SplitKeyPath(inner);
            if (inner.startsWith(QLatin1Char('-')) || comps.isEmpty() || RootNameOf(comps[0]) != h.name) {
                inForeign = true;
                cur = nullptr;
                if (!h.foreign.isEmpty()) h.foreign.append(QString());
                h.foreign.append(line);
                continue;
            }
            inForeign = false;
            Key* k = h.root.get();
            for (int c = 1; c < comps.size(); ++c) {
                Key* next = k->FindSub(comps[c]);
                k = next ? next : k->AddSub(comps[c], defaultTime).get();
            }
            cur = k;
            continue;
        }
        if (inForeign) {
            h.foreign.append(line);
            continue;
        }
        if (!cur) {
            h.preamble.append(line);
            continue;
        }
        if (t.startsWith(QLatin1String(";LastWrite="), Qt::CaseInsensitive)) {
            quint64 ft = 0;
            if (ParseFileTime(t.mid(11), ft)) {
                cur->lastWrite = ft;
                continue;
            }
        }
        if (t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('@'))) {
            QString name;
            int pos = 0;
            bool ok = true;
            if (t.startsWith(QLatin1Char('@')))
                pos = 1;
            else
                ok = ReadQuoted(t, pos, name);
            while (ok && pos < t.size() && t[pos].isSpace()) ++pos;
            if (ok && pos < t.size() && t[pos] == QLatin1Char('=')) {
                QString rest = t.mid(pos + 1);
                QStringList raw{line};
                int j = i;
                if (rest.trimmed().startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
                    while (rest.trimmed().endsWith(QLatin1Char('\\')) && j + 1 < lines.size()) {
                        rest = rest.trimmed().chopped(1) + lines[++j].trimmed();
                        raw.append(lines[j]);
                    }
                }
                std::uint32_t type = 0;
                QByteArray data;
                if (ParseData(rest, type, data)) {
                    cur->SetValue(name, type, data);
                    i = j;
                    continue;
                }
            }
        }
        cur->kept.append(line);
    }
}

void WriteKey(const Key& k, const QString& path, QString& out) {
    out += QLatin1Char('[') + path + QLatin1Char(']') + CrLf;
    out += QStringLiteral(";LastWrite=") + FileTimeText(k.lastWrite) + CrLf;
    for (const Value& v : k.values) out += ValueLine(v) + CrLf;
    for (const QString& l : k.kept) out += l + CrLf;
    out += CrLf;
    for (const auto& sub : k.subkeys) WriteKey(*sub, path + QLatin1Char('\\') + sub->name, out);
}

QString HiveText(const Hive& h) {
    QString out = kVersionLine + CrLf + CrLf;
    if (!h.preamble.isEmpty()) out += h.preamble.join(CrLf) + CrLf + CrLf;
    WriteKey(*h.root, h.name, out);
    if (!h.foreign.isEmpty()) out += h.foreign.join(CrLf) + CrLf;
    return out;
}

void LoadAcl(Hive& h, const QString& path) {
    h.acl.clear();
    QString text;
    if (!ReadRegistryText(path, text)) return;
    for (const QString& raw : SplitTextLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        const int sp = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (sp < 0) continue;
        const QString word = line.left(sp).toLower();
        AclRule rule;
        if (word == QLatin1String("read"))
            rule.mode = Acl::Read;
        else if (word == QLatin1String("deny"))
            rule.mode = Acl::Deny;
        else
            continue;
        QStringList comps = SplitKeyPath(line.mid(sp + 1).trimmed());
        if (comps.isEmpty()) continue;
        const QString root = RootNameOf(comps[0]);
        if (root == h.name)
            comps.removeFirst();
        else if (!root.isEmpty())
            continue;  // a rule of another hive
        for (QString& c : comps) c = c.toUpper();
        rule.path = comps;
        h.acl.push_back(rule);
    }
}

// Brings the hive up to date with its files; the error when it cannot be read.
LONG Refresh(Hive& h) {
    LocatePaths(h);
    const QString file = h.regPath;
    const FileStamp stamp = StampOf(file);
    if (!h.loaded || !(stamp == h.regStamp)) {
        QString text;
        if (stamp.exists && !ReadRegistryText(file, text)) {
            h.loaded = false;
            h.loadError = ERROR_CANTREAD;
            h.root.reset();
            return h.loadError;
        }
        const quint64 fileTime =
            stamp.exists ? quint64(stamp.sec) * 10000000ULL + quint64(stamp.nsec) / 100ULL + kUnixEpochFileTime
                         : NowFileTime();
        ParseHive(h, text, fileTime);
        h.regStamp = stamp;
        h.loaded = true;
        h.loadError = ERROR_SUCCESS;
        ++h.generation;
    }
    const FileStamp aclStamp = StampOf(h.aclPath);
    if (!(aclStamp == h.aclStamp)) {
        LoadAcl(h, h.aclPath);
        h.aclStamp = aclStamp;
    }
    return ERROR_SUCCESS;
}

// Rewrites the hive file after a change. A failed write asks Abort, Retry or
// Ignore; Ignore drops the change (the file is read again) and gives 1013.
LONG Save(Hive& h) {
    const QByteArray bytes = EncodeSystemText(HiveText(h));
    for (;;) {
        LocatePaths(h);
        QString error;
        QDir().mkpath(h.dirPath);
        const QString file = h.regPath;
        if (WriteFileAtomically(file, bytes, &error)) {
            h.regStamp = StampOf(file);
            LocatePaths(h);
            return ERROR_SUCCESS;
        }
        const int answer =
            MsgBox(QStringLiteral("Unable to save the registry file '") + file + QLatin1Char('\'') + Cr + error,
                   vbAbortRetryIgnore + vbCritical);
        if (answer == vbAbort) EndProgram(0);
        if (answer != vbRetry) {
            h.loaded = false;
            h.root.reset();
            ++h.generation;
            return ERROR_CANTWRITE;
        }
    }
}

QString LocalMachineDir() {
    const QString name = ComputerName();
    const QString found = MachineFolder(name);
    return found.isEmpty() ? WorldRoot() + QStringLiteral("/machines/") + name : found;
}

std::shared_ptr<Hive> HiveOf(const QString& machineDir, const QString& name) {
    const QString id = machineDir + QLatin1Char('|') + name;
    auto& slot = S().hives[id];
    if (!slot) {
        slot = std::make_shared<Hive>();
        slot->machineDir = machineDir;
        slot->name = name;
    }
    return slot;
}

Acl AclOf(const Hive& h, const QStringList& path) {
    if (S().elevated) return Acl::Full;
    Acl mode = Acl::Full;
    for (const AclRule& r : h.acl) {
        if (r.path.size() > path.size()) continue;
        bool prefix = true;
        for (int i = 0; i < r.path.size() && prefix; ++i) prefix = path[i].toUpper() == r.path[i];
        if (!prefix) continue;
        if (r.mode == Acl::Deny) return Acl::Deny;
        mode = Acl::Read;
    }
    return mode;
}

std::uint32_t NormalisedAccess(std::uint32_t sam) {
    std::uint32_t a = sam & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | 0x0300u);
    if (sam & (kGenericRead | kGenericExecute)) a |= KEY_READ;
    if (sam & kGenericWrite) a |= KEY_WRITE;
    if (sam & kGenericAll) a |= KEY_ALL_ACCESS;
    return a;
}

// The rights an open with sam gets under the rules, or 5.
LONG Grant(Acl mode, std::uint32_t sam, std::uint32_t& granted) {
    std::uint32_t a = NormalisedAccess(sam);
    if (mode == Acl::Deny) return ERROR_ACCESS_DENIED;
    if (a & kMaximumAllowed) a = (a & ~kMaximumAllowed) | (mode == Acl::Read ? KEY_READ : KEY_ALL_ACCESS);
    if (mode == Acl::Read && (a & kWriteRights)) return ERROR_ACCESS_DENIED;
    granted = a;
    return ERROR_SUCCESS;
}

std::uint32_t RootRights(const Hive& h, const QStringList& path) {
    switch (AclOf(h, path)) {
        case Acl::Deny: return 0;
        case Acl::Read: return KEY_READ;
        default: return KEY_ALL_ACCESS;
    }
}

Key* Walk(Key* from, const QStringList& comps, QStringList* stored = nullptr) {
    Key* k = from;
    for (const QString& c : comps) {
        if (!k) return nullptr;
        k = k->FindSub(c);
        if (k && stored) stored->append(k->name);
    }
    return k;
}

struct Target {
    std::shared_ptr<Hive> hive;
    QStringList path;    // stored components of the key below the hive
    Key* key = nullptr;  // null when a predefined view's key is missing
    std::uint32_t access = 0;
};

LONG Resolve(HKEY handle, Target& t) {
    QString hiveName;
    QStringList base;
    switch (handle) {
        case HKEY_LOCAL_MACHINE: hiveName = QStringLiteral("HKEY_LOCAL_MACHINE"); break;
        case HKEY_CURRENT_USER: hiveName = QStringLiteral("HKEY_CURRENT_USER"); break;
        case HKEY_USERS: hiveName = QStringLiteral("HKEY_USERS"); break;
        case HKEY_CLASSES_ROOT:
            hiveName = QStringLiteral("HKEY_LOCAL_MACHINE");
            base = {QStringLiteral("Software"), QStringLiteral("Classes")};
            break;
        case HKEY_CURRENT_CONFIG:
            hiveName = QStringLiteral("HKEY_LOCAL_MACHINE");
            base = {QStringLiteral("System"), QStringLiteral("CurrentControlSet"), QStringLiteral("Hardware Profiles"),
                    QStringLiteral("Current")};
            break;
        default: break;
    }
    if (!hiveName.isEmpty()) {
        t.hive = HiveOf(LocalMachineDir(), hiveName);
        if (LONG rc = Refresh(*t.hive)) return rc;
        QStringList stored;
        t.key = Walk(t.hive->root.get(), base, &stored);
        t.path = t.key ? stored : base;
        t.access = RootRights(*t.hive, t.path);
        return ERROR_SUCCESS;
    }
    auto it = S().handles.find(handle);
    if (it == S().handles.end()) return ERROR_INVALID_HANDLE;
    OpenKey& ok = it->second;
    t.hive = ok.hive;
    if (LONG rc = Refresh(*t.hive)) return rc;
    if (ok.generation != t.hive->generation) {
        // The tree was read again: find the key by its path.
        Key* k = Walk(t.hive->root.get(), ok.path);
        ok.key = nullptr;
        if (k) {
            Key* parent = ok.path.isEmpty() ? nullptr : Walk(t.hive->root.get(), ok.path.mid(0, ok.path.size() - 1));
            ok.key = parent ? parent->SubPtr(ok.path.last()) : t.hive->root;
        }
        ok.generation = t.hive->generation;
    }
    if (!ok.key || ok.key->deleted) return ERROR_KEY_DELETED;
    t.key = ok.key.get();
    t.path = ok.path;
    t.access = ok.rootView ? RootRights(*t.hive, t.path) : ok.access;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const std::shared_ptr<Hive>& hive, const QStringList& path, std::uint32_t access, bool rootView) {
    OpenKey ok;
    ok.hive = hive;
    ok.path = path;
    Key* parent = path.isEmpty() ? nullptr : Walk(hive->root.get(), path.mid(0, path.size() - 1));
    ok.key = parent ? parent->SubPtr(path.last()) : hive->root;
    ok.generation = hive->generation;
    ok.access = access;
    ok.rootView = rootView;
    const HKEY h = S().nextHandle;
    S().nextHandle += 4;
    S().handles.emplace(h, ok);
    return h;
}

bool ValidName(const QString& name) {
    for (QChar c : name)
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}

void MarkDeleted(Key& k) {
    k.deleted = true;
    for (auto& s : k.subkeys) MarkDeleted(*s);
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    QStringList path = t.path;
    Key* k = Walk(t.key, SplitKeyPath(subKey), &path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    std::uint32_t granted = 0;
    if (LONG rc = Grant(AclOf(*t.hive, path), samDesired, granted)) return rc;
    *result = NewHandle(t.hive, path, granted, false);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const QString& subKey, std::uint32_t samDesired, HKEY* result,
                    std::uint32_t* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    const QStringList comps = SplitKeyPath(subKey);
    for (const QString& c : comps)
        if (!ValidName(c)) return ERROR_INVALID_PARAMETER;
    Hive& h = *t.hive;
    // A predefined view whose own key is missing creates it too.
    QStringList full = t.key ? t.path : QStringList();
    QStringList rest = t.key ? comps : t.path + comps;
    Key* k = t.key ? t.key : h.root.get();
    int depth = t.key ? 0 : -int(t.path.size());  // levels below the handle's key
    while (!rest.isEmpty()) {
        Key* next = k->FindSub(rest.first());
        if (!next) break;
        k = next;
        full.append(k->name);
        rest.removeFirst();
        ++depth;
    }
    QStringList finalPath = full + rest;
    std::uint32_t granted = 0;
    if (LONG rc = Grant(AclOf(h, finalPath), samDesired, granted)) return rc;
    if (!rest.isEmpty()) {
        // Creating needs the right on the parent: from the handle when the
        // parent is the handle's own key, and always from the rules.
        if (depth == 0 && !(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        if (AclOf(h, full) != Acl::Full) return ERROR_ACCESS_DENIED;
        const quint64 now = NowFileTime();
        k->lastWrite = now;
        for (const QString& c : rest) k = k->AddSub(c, now).get();
        if (LONG rc = Save(h)) return rc;
    }
    if (disposition) *disposition = rest.isEmpty() ? 2 : 1;
    *result = NewHandle(t.hive, finalPath, granted, false);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (!PredefinedHiveName(key).isEmpty()) return ERROR_SUCCESS;
    return S().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const QString& valueName, std::uint32_t* type, QByteArray* data,
                     std::uint32_t* bufferSize) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const Value* v = t.key->FindValue(valueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    if (bufferSize) {
        const std::uint32_t room = *bufferSize;
        *bufferSize = std::uint32_t(v->data.size());
        if (std::uint32_t(v->data.size()) > room) return ERROR_MORE_DATA;
    }
    if (data) *data = v->data;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const QString& valueName, std::uint32_t type, const QByteArray& data) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!ValidName(valueName)) return ERROR_INVALID_PARAMETER;
    t.key->SetValue(valueName, type, data);
    t.key->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegEnumKeyEx(HKEY key, std::uint32_t index, QString* name, std::uint64_t* lastWriteTime) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (index >= t.key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const Key& sub = *t.key->subkeys[index];
    if (name) *name = sub.name;
    if (lastWriteTime) *lastWriteTime = sub.lastWrite;
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, std::uint32_t index, QString* name, std::uint32_t* type, QByteArray* data) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (index >= t.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = t.key->values[index];
    if (name) *name = v.name;
    if (type) *type = v.type;
    if (data) *data = v.data;
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, const QString& subKey) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    QStringList path = t.path;
    const QStringList comps = SplitKeyPath(subKey);
    Key* k = Walk(t.key, comps, &path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    if (path.isEmpty()) return ERROR_ACCESS_DENIED;  // a hive itself
    if (AclOf(*t.hive, path) != Acl::Full) return ERROR_ACCESS_DENIED;
    if (!k->subkeys.empty()) return ERROR_ACCESS_DENIED;
    Key* parent = Walk(t.hive->root.get(), path.mid(0, path.size() - 1));
    if (!parent) return ERROR_FILE_NOT_FOUND;
    MarkDeleted(*k);
    parent->RemoveSub(k);
    parent->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegDeleteValue(HKEY key, const QString& valueName) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!t.key->RemoveValue(valueName)) return ERROR_FILE_NOT_FOUND;
    t.key->lastWrite = NowFileTime();
    return Save(*t.hive);
}

LONG RegQueryInfoKey(HKEY key, std::uint32_t* subKeys, std::uint32_t* values, std::uint64_t* lastWriteTime) {
    Target t;
    if (LONG rc = Resolve(key, t)) return rc;
    if (!t.key) return ERROR_FILE_NOT_FOUND;
    if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (subKeys) *subKeys = std::uint32_t(t.key->subkeys.size());
    if (values) *values = std::uint32_t(t.key->values.size());
    if (lastWriteTime) *lastWriteTime = t.key->lastWrite;
    return ERROR_SUCCESS;
}

LONG RegConnectRegistry(const QString& machineName, HKEY hive, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    QString name = machineName.trimmed();
    while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    if (name.isEmpty()) {
        *result = hive;
        return ERROR_SUCCESS;
    }
    // Only the hives a machine keeps in files can be connected.
    if (hive != HKEY_LOCAL_MACHINE && hive != HKEY_USERS && hive != HKEY_CURRENT_USER) return ERROR_INVALID_PARAMETER;
    const QString hiveName = PredefinedHiveName(hive);
    QString dir = MachineFolder(name);
    if (dir.isEmpty()) {
        if (name.compare(ComputerName(), Qt::CaseInsensitive) != 0 &&
            name.section(QLatin1Char('.'), 0, 0).compare(ComputerName(), Qt::CaseInsensitive) != 0)
            return ERROR_BAD_NETPATH;
        dir = LocalMachineDir();
    }
    auto h = HiveOf(dir, hiveName);
    if (LONG rc = Refresh(*h)) return rc;
    *result = NewHandle(h, {}, KEY_ALL_ACCESS, true);
    return ERROR_SUCCESS;
}

QByteArray RegStringData(const QString& text) {
    QByteArray out(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    out.append('\0');
    out.append('\0');
    return out;
}

QString RegStringFromData(const QByteArray& data) {
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
    const int nul = s.indexOf(QChar(0));
    if (nul >= 0) s.truncate(nul);
    return s;
}

QString PredefinedHiveName(HKEY hive) {
    switch (hive) {
        case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_USERS: return QStringLiteral("HKEY_USERS");
        case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
        case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
        default: return {};
    }
}

void SetRegistryElevated(bool on) { S().elevated = on; }
bool RegistryElevated() { return S().elevated; }

// The Windows path grammar of the world: shares, drives, the program
// folder's Windows name and native paths mapped to Linux paths, listings
// with Windows wildcards, and the way back from a chosen Linux file. The
// lookup of each name and its cache are PathLookup.cpp's.
#include "platform/Paths.h"

#include "platform/Env.h"
#include "platform/MachineName.h"
#include "platform/PathLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

using namespace pathlookup;

namespace {
QString gProgramFolder;

QStringList SplitParts(const QString& s) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('\\') || s[i] == QLatin1Char('/')) {
            parts.append(s.mid(start, i - start));
            start = i + 1;
        }
    parts.append(s.mid(start));
    return parts;
}

// The program folder's Windows name.
constexpr QStringView kProgramFolderName(u"C:\\Program Files\\Oltrane");

std::optional<QStringList> BelowProgramFolder(const QString& path) {
    if (!MayBeBelowProgramFolder(path)) return std::nullopt;
    const auto components = [](const QString& text) {
        QStringList parts = SplitParts(text);
        parts.removeAll(QString());
        parts.removeAll(QStringLiteral("."));
        return parts;
    };
    QStringList parts = components(path.mid(2));
    static const QStringList folder = components(kProgramFolderName.mid(2).toString());
    if (parts.size() < folder.size()) return std::nullopt;
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (parts[i].compare(folder[i], Qt::CaseInsensitive) != 0) return std::nullopt;
    parts.remove(0, folder.size());
    qsizetype depth = 0;
    for (const QString& p : parts) {
        depth += p == QLatin1String("..") ? -1 : 1;
        if (depth < 0) return std::nullopt;
    }
    return parts;
}

// A share name is one component of the machine's shares folder: "..", "."
// and an empty name would reach the machine's own folder or the listing of
// its shares, so they name no share.
bool IsShareName(const QString& share) {
    return !share.isEmpty() && share != QLatin1String(".") && share != QLatin1String("..") &&
           !share.contains(QLatin1Char('/')) && !share.contains(QLatin1Char('\\'));
}

QString MachineShare(const QString& machineFolder, const QString& machine, const QString& share) {
    QString base = machineFolder.isEmpty() ? MachinePlace(machine) : machineFolder;
    QString shares = base + QStringLiteral("/shares");
    // No share name holds a colon, so nothing is there: a missing share.
    if (!IsShareName(share)) return shares + QStringLiteral("/:none");
    QString m = MatchEntry(shares, share);
    return shares + QLatin1Char('/') + (m.isEmpty() ? share : m);
}

// The real folder of a Linux path: its deepest existing folder resolved, the
// rest appended as given.
QString RealPathOf(const QString& clean) {
    QString existing = clean;
    QString rest;
    while (existing.size() > 1 && !QFileInfo::exists(existing)) {
        const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(cut) + rest;
        existing = cut > 0 ? existing.left(cut) : QStringLiteral("/");
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty()) return clean;
    return real == QLatin1String("/") ? (rest.isEmpty() ? real : rest) : real + rest;
}

bool IsBelow(const QString& path, const QString& folder) {
    return folder == QLatin1String("/") || path == folder ||
           (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == QLatin1Char('/'));
}
}  // namespace

namespace pathlookup {
bool MayBeBelowProgramFolder(QStringView path) {
    static const QStringView lastName = kProgramFolderName.mid(kProgramFolderName.lastIndexOf(u'\\') + 1);
    if (path.size() < 3 || path[1] != QLatin1Char(':') ||
        (path[2] != QLatin1Char('\\') && path[2] != QLatin1Char('/')) ||
        path.left(1).compare(kProgramFolderName.left(1), Qt::CaseInsensitive) != 0)
        return false;
    // Asked for every drive path mapped: an ASCII path (nearly all) is
    // searched without the Unicode case tables, where folding is A-Z alone.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    bool ascii = true;
    for (const QChar c : path) ascii = ascii && c.unicode() < 0x80;
    for (const QChar c : lastName) ascii = ascii && c.unicode() < 0x80;
    if (!ascii) return path.contains(lastName, Qt::CaseInsensitive);
    const qsizetype m = lastName.size();
    if (m == 0) return true;
    const char16_t first = lower(lastName[0].unicode());
    for (qsizetype i = 0; i + m <= path.size(); ++i) {
        if (lower(path[i].unicode()) != first) continue;
        qsizetype j = 1;
        while (j < m && lower(path[i + j].unicode()) == lower(lastName[j].unicode())) ++j;
        if (j == m) return true;
    }
    return false;
}

QString MapPath(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        QStringList parts = SplitParts(path.mid(2));
        QString machine = parts.value(0);
        // \\NAME and \\NAME\ are the machine's shares; \\NAME\\rest names an empty share.
        if (parts.size() < 2 || (parts.size() == 2 && parts[1].isEmpty())) {
            QString mf = MachineFolder(machine);
            return (mf.isEmpty() ? MachinePlace(machine) : mf) + QStringLiteral("/shares");
        }
        QString share = MachineShare(MachineFolder(machine), machine, parts.value(1));
        return ResolveBelow(share, parts.mid(2));
    }
    if (const std::optional<QStringList> rest = BelowProgramFolder(path)) {
        const QString folder = LinuxProgramFolder();
        return ResolveBelow(folder.isEmpty() ? QDir::currentPath() : folder, *rest);
    }
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        QString comp = ComputerName();
        QString share = MachineShare(MachineFolder(comp), comp, path.left(1).toUpper() + QLatin1Char('$'));
        return ResolveBelow(share, SplitParts(path.mid(2)));
    }
    if (path.startsWith(QLatin1Char('/'))) return ResolveBelow(QStringLiteral("/"), SplitParts(path.mid(1)));
    return ResolveBelow(QDir::currentPath(), SplitParts(path));
}

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

bool RootOf(const QString& path, qsizetype& end) {
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        qsizetype machine = 2;
        while (machine < path.size() && !IsSeparator(path[machine])) ++machine;
        if (machine == 2 || machine == path.size()) return false;
        qsizetype share = machine + 1;
        while (share < path.size() && !IsSeparator(path[share])) ++share;
        const QStringView name = QStringView(path).mid(machine + 1, share - machine - 1);
        if (name.isEmpty() || name == u"." || name == u"..") return false;
        end = share;
        return true;
    }
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        if (path.size() > 2 && !IsSeparator(path[2])) return false;
        end = 2;
        return true;
    }
    if (path.startsWith(QLatin1Char('/'))) {
        end = 0;
        return true;
    }
    return false;
}
}  // namespace pathlookup

QString ShownPath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))) return path;
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool ProvideThisComputersDrive() {
    const QString computer = ComputerName();
    if (!IsMachineName(computer)) return false;
    const QString machine = MachineFolder(computer);
    const QString shares = (machine.isEmpty() ? MachinePlace(computer) : machine) + QStringLiteral("/shares");
    for (const FolderEntry& e : ListFolder(shares, QStringLiteral("?$")))
        if (e.name[0].isLetter() && (e.isDir || e.isLink)) return true;
    const bool made = QDir().mkpath(shares) && QFile::link(QStringLiteral("/"), shares + QStringLiteral("/C$"));
    ForgetPathLookups();
    return made;
}

QString ProgramFolder() { return kProgramFolderName.toString(); }

QString LinuxProgramFolder() {
    if (gProgramFolder.isEmpty() && QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return gProgramFolder;
}

void SetProgramFolder(const QString& linuxPath) {
    gProgramFolder = linuxPath;
    pathlookup::ForgetMappedPaths();
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
    // "x.*" matches "x" too, as on Windows.
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
        MatchesWildcard(name, pattern.left(pattern.size() - 2)))
        return true;
    // Iterative glob with backtracking on the last '*'.
    int n = 0, p = 0, star = -1, mark = 0;
    const int nl = name.size(), pl = pattern.size();
    while (n < nl) {
        if (p < pl && (pattern[p] == QLatin1Char('?') || pattern[p].toUpper() == name[n].toUpper()) &&
            pattern[p] != QLatin1Char('*')) {
            ++n;
            ++p;
        } else if (p < pl && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pl && pattern[p] == QLatin1Char('*')) ++p;
    return p == pl;
}

QList<FolderEntry> ListFolder(const QString& linuxDir, const QString& pattern, bool* ok, int* openError) {
    QList<FolderEntry> out;
    // One read of the folder: the kind of each entry comes with its name,
    // without a status call per entry (only where the file system does not
    // tell the kind).
    const QByteArray native = linuxDir.isEmpty() ? QByteArrayLiteral(".") : EncodedPath(linuxDir);
    FolderReader d(native.constData());
    if (openError) *openError = d.IsOpen() ? 0 : errno;
    if (!d.IsOpen()) {
        // A folder that cannot be read lists nothing; only a missing one fails.
        struct stat st;
        const bool folder = ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (ok) *ok = folder;
        return out;
    }
    if (ok) *ok = true;
    const int dirFd = d.Fd();
    while (const struct dirent64* e = d.Next()) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!pattern.isEmpty() && !MatchesWildcard(name, pattern)) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        out.append({name, type == DT_DIR, type == DT_LNK});
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
        int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

QString JoinWinPath(const QString& left, const QString& right) {
    if (left.isEmpty()) return right;
    if (right.isEmpty()) return left;
    bool l = left.endsWith(QLatin1Char('\\')), r = right.startsWith(QLatin1Char('\\'));
    if (l && r) return left + right.mid(1);
    if (l || r) return left + right;
    return left + QLatin1Char('\\') + right;
}

QString ProgramPathFromDialog(const QString& chosen) {
    if (chosen.isEmpty()) return {};
    // A Windows path typed as the file's name: the dialog puts it after its
    // folder, as a backslash is a character of a Linux name.
    const QString name = chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1);
    const auto windowsForm = [](const QString& p) {
        return p.startsWith(QLatin1String("\\\\")) ||
               (p.size() >= 3 && p[0].isLetter() && p[1] == QLatin1Char(':') && IsSeparator(p[2]));
    };
    if (windowsForm(name)) return name;
    if (windowsForm(chosen)) return QString(chosen).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Nothing else names a place without the current folder.
    if (!chosen.startsWith(QLatin1Char('/')) || chosen.startsWith(QLatin1String("//"))) return {};

    const QString real = RealPathOf(QDir::cleanPath(chosen));
    // Below a share of the world: the Windows path that maps there, this
    // computer's drives as X:, the deepest share first.
    QString windows;
    qsizetype matched = -1;
    const QString machines = WorldRoot() + QStringLiteral("/machines");
    const QString computer = ComputerName();
    for (const FolderEntry& m : ListFolder(machines, QStringLiteral("*"))) {
        if (!m.isDir && !m.isLink) continue;
        const QString shares = machines + QLatin1Char('/') + m.name + QStringLiteral("/shares");
        for (const FolderEntry& s : ListFolder(shares, QStringLiteral("*"))) {
            if (!s.isDir && !s.isLink) continue;
            const QString folder = QFileInfo(shares + QLatin1Char('/') + s.name).canonicalFilePath();
            if (folder.isEmpty() || !IsBelow(real, folder)) continue;
            const qsizetype depth = folder == QLatin1String("/") ? 0 : folder.size();
            const bool drive = s.name.size() == 2 && s.name[0].isLetter() && s.name[1] == QLatin1Char('$') &&
                               m.name.compare(computer, Qt::CaseInsensitive) == 0;
            // This computer's drive wins over a machine of the same depth.
            if (depth < matched || (depth == matched && !drive)) continue;
            matched = depth;
            QString rest = real.mid(depth);
            rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
            windows = drive
                          ? s.name.left(1).toUpper() + QLatin1Char(':') + (rest.isEmpty() ? QStringLiteral("\\") : rest)
                          : QStringLiteral("\\\\") + m.name + QLatin1Char('\\') + s.name + rest;
        }
    }
    if (!windows.isEmpty()) return windows;
    // Elsewhere on this computer: the native path, its names after the root
    // joined by backslashes as the program joins them (ToLinuxPath maps it back).
    return QLatin1Char('/') + real.mid(1).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

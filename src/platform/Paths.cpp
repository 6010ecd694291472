#include "platform/Paths.h"

#include "platform/Env.h"
#include "platform/MachineName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {
QString gProgramFolder;

// The name of an existing entry of dir matching name case-insensitively.
QString MatchEntry(const QString& dir, const QString& name) {
    if (QFileInfo::exists(dir + QLatin1Char('/') + name)) return name;
    QDir d(dir);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return {};
}

// Resolves components below an existing base folder; the base is never left.
QString ResolveBelow(const QString& base, const QStringList& parts) {
    QStringList resolved;
    int existing = 0;  // leading components of resolved that exist
    bool missing = false;
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!resolved.isEmpty()) resolved.removeLast();
            if (resolved.size() <= existing) {
                existing = int(resolved.size());
                missing = false;
            }
            continue;
        }
        if (!missing) {
            QString dir = resolved.isEmpty() ? base : base + QLatin1Char('/') + resolved.join(QLatin1Char('/'));
            QString m = MatchEntry(dir, p);
            if (!m.isEmpty()) {
                resolved.append(m);
                existing = int(resolved.size());
                continue;
            }
            missing = true;
        }
        resolved.append(p);
    }
    QString out = base;
    if (!resolved.isEmpty()) {
        if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
        out += resolved.join(QLatin1Char('/'));
    }
    return out;
}

QStringList SplitParts(const QString& s) {
    static const QRegularExpression sep(QStringLiteral("[\\\\/]"));
    return s.split(sep, Qt::KeepEmptyParts);
}

// The program folder's Windows name.
constexpr QStringView kProgramFolderName(u"C:\\Program Files\\Oltrane");

// The components of a drive path below the program folder's Windows name;
// nothing when the path is elsewhere, also when ".." climbs out of it.
std::optional<QStringList> BelowProgramFolder(const QString& path) {
    // Most paths are settled without splitting them.
    static const QStringView lastName = kProgramFolderName.mid(kProgramFolderName.lastIndexOf(u'\\') + 1);
    if (path.size() < 3 || path[1] != QLatin1Char(':') ||
        (path[2] != QLatin1Char('\\') && path[2] != QLatin1Char('/')) ||
        QStringView(path).left(1).compare(kProgramFolderName.left(1), Qt::CaseInsensitive) != 0 ||
        !path.contains(lastName, Qt::CaseInsensitive))
        return std::nullopt;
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

QString MachineShare(const QString& machineFolder, const QString& machine, const QString& share) {
    QString base = machineFolder.isEmpty() ? MachinePlace(machine) : machineFolder;
    QString shares = base + QStringLiteral("/shares");
    QString m = MatchEntry(shares, share);
    return shares + QLatin1Char('/') + (m.isEmpty() ? share : m);
}
}  // namespace

QString MachineFolder(const QString& machine) {
    if (!IsMachineName(machine)) return {};
    QString machines = WorldRoot() + QStringLiteral("/machines");
    QString m = MatchEntry(machines, machine);
    if (m.isEmpty() && machine.contains(QLatin1Char('.')))
        m = MatchEntry(machines, machine.section(QLatin1Char('.'), 0, 0));
    if (m.isEmpty() || !QFileInfo(machines + QLatin1Char('/') + m).isDir()) return {};
    return machines + QLatin1Char('/') + m;
}

QString ToLinuxPath(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        QStringList parts = SplitParts(path.mid(2));
        QString machine = parts.value(0);
        if (parts.size() < 2 || parts.value(1).isEmpty()) {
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

QString ProgramFolder() { return kProgramFolderName.toString(); }

QString LinuxProgramFolder() {
    if (gProgramFolder.isEmpty() && QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return gProgramFolder;
}

void SetProgramFolder(const QString& linuxPath) { gProgramFolder = linuxPath; }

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

QList<FolderEntry> ListFolder(const QString& linuxDir, const QString& pattern, bool* ok) {
    QList<FolderEntry> out;
    QDir d(linuxDir);
    if (!d.exists()) {
        if (ok) *ok = false;
        return out;
    }
    if (ok) *ok = true;
    const QFileInfoList infos =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : infos) {
        if (!pattern.isEmpty() && !MatchesWildcard(fi.fileName(), pattern)) continue;
        out.append({fi.fileName(), fi.isDir() && !fi.isSymLink(), fi.isSymLink()});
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

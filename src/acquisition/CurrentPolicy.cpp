#include "acquisition/CurrentPolicy.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/PolicyInfo.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "acquisition/ViewerServices.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void Status(const QString& text) { LoadWindow().ShowStatus(text); }

void SetDescription(short k, const QString& caption) { Viewer().SetDescriptionText(k, caption); }

bool ExistsCurrentPolicy(const QString& path) { return !MyDir1(path).isEmpty(); }

QString AfterFirstEquals(const QString& line) { return TrimBlanks(line.mid(line.indexOf(QLatin1Char('=')) + 1)); }

// The second line of GPT.INI, read quietly: a missing or unreadable file,
// or a shorter one, gives the empty text. Two lines are all that is needed
// (GPT.INI is small anyway): the first 64 KB are read, with plain calls
// into a buffer kept from GPO to GPO, as a load asks this of nearly every
// GPO whose cache it reads.
QString SecondLineOf(const QByteArray& encodedPath) {
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    static QByteArray bytes;
    constexpr qsizetype kHead = 64 * 1024;
    bytes.resize(kHead);
    qsizetype used = 0;
    bool failed = false;
    while (used < kHead) {
        const ssize_t r = ::read(fd, bytes.data() + used, size_t(kHead - used));
        if (r < 0 && errno == EINTR) continue;
        // A folder, or a read that failed: no text.
        failed = r < 0;
        if (r <= 0) break;
        used += qsizetype(r);
    }
    ::close(fd);
    if (failed) return {};
    bytes.truncate(used);
    const QString text = DecodeSystemText(bytes);
    static std::vector<TextSpan> spans;
    TextLineSpans(text, spans);
    return spans.size() >= 2 ? text.mid(spans[1].start, spans[1].length) : QString();
}

// Whether the folder usedFolder (the work folder followed by usedName, a
// single name) is there. Asked for every GPO read from SYSVOL, and almost
// never there: inside a load's lookup scope, where names are matched in
// the kept listings, the name is looked up in the work folder's mapping,
// not mapped (and kept) as a path of its own.
bool UsedFolderExists(const QString& usedFolder, const QString& usedName) {
    const bool inWorkFolder = PathLookupScopeOpen() && WorkFolder.endsWith(QLatin1Char('\\')) &&
                              WorkFolder.size() >= 4 && WorkFolder[1] == QLatin1Char(':') &&
                              WorkFolder[2] == QLatin1Char('\\') && !WorkFolder.contains(QLatin1String("\\\\")) &&
                              !usedName.contains(QLatin1Char('\\')) && !usedName.contains(QLatin1Char('/'));
    if (!inWorkFolder) return PathEntryExists(ToLinuxPath(usedFolder));
    return PathEntryExists(ToLinuxPath(WorkFolder) + QLatin1Char('/') + usedName);
}

// Where a GPO's GPT.INI is, for the checks before and after its read: its
// Linux path as mapped, or where it was found as its names stand, the
// path encoded and the file's last change.
struct GptIniPlace {
    QString linuxPath;
    QByteArray native;
    bool statusKnown = false;
    qint64 modifiedMs = 0;

    QByteArray Encoded() const { return statusKnown ? native : EncodedPath(linuxPath); }
};

// Whether root is a plain absolute Windows folder (a share or a drive,
// ending with its separator), so that its mapping followed by plain names
// is the mapping of the longer path where those names are there as written.
bool PlainWindowsFolder(const QString& root) {
    const bool share = root.startsWith(QLatin1String("\\\\"));
    const bool drive =
        root.size() >= 3 && root[0].isLetter() && root[1] == QLatin1Char(':') && root[2] == QLatin1Char('\\');
    if (!(share || drive) || !root.endsWith(QLatin1Char('\\')) || root.contains(QLatin1Char('/'))) return false;
    if (QStringView(root).mid(2).contains(QLatin1String("\\\\"))) return false;
    return !root.contains(QLatin1String("\\.\\")) && !root.contains(QLatin1String("\\..\\"));
}

// GPT.INI of the GPO folder root + guid (gptIni, the whole name). Inside a
// load's lookup scope it is first looked for as the root's mapping
// followed by the GUID and "GPT.INI" as written: that is where the whole
// name maps whenever a file of exactly those names is there (the mapping
// takes an exact name first), the root is mapped once for the whole load,
// and one status call settles it, as the mapping's own walk would. The
// status goes to the scope, so a read of the GPO's files that maps the
// name next asks no more. Elsewhere, or where no plain file is there as
// written (another letter case on disk, a link, nothing), the whole name
// is mapped.
GptIniPlace LocateGptIni(const QString& root, const QString& guid, const QString& gptIni) {
    GptIniPlace place;
    if (PathLookupScopeOpen() && PlainWindowsFolder(root)) {
        QByteArray native = EncodedPath(ToLinuxPath(root));
        if (!native.endsWith('/')) native += '/';
        native += guid.toLatin1();
        native += "/GPT.INI";
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            PathStatusRead(native, st);
            place.native = std::move(native);
            place.statusKnown = true;
            place.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            return place;
        }
    }
    place.linuxPath = ToLinuxPath(gptIni);
    return place;
}

// GPT.INI written within a day of now (either way): the GPO may still be
// changing, so its cache must not be trusted. Whether the file was there at
// all is left in found.
bool RecentlyWritten(const GptIniPlace& place, bool& found) {
    qint64 modifiedMs = place.modifiedMs;
    found = place.statusKnown;
    if (!found) {
        FileStatus status;
        found = StatFile(place.linuxPath, status) == 0;
        if (!found) return false;
        modifiedMs = status.modifiedMs;
    }
    return qAbs(QDateTime::currentMSecsSinceEpoch() - modifiedMs) < 24LL * 60 * 60 * 1000;
}

// Whether text.toUpper() holds the ASCII capitals upper, without the
// upper-cased copy where the text is ASCII.
bool UpperHolds(const QString& text, QLatin1StringView upper) {
    if (IsAscii(text)) return QStringView(text).contains(upper, Qt::CaseInsensitive);
    return UpperText(text).contains(upper);
}
}  // namespace

void LoadPolicies(short k, const QString& folder) {
    Status(QStringLiteral("Loading Policies.."));
    RestorePrevious = false;

    if (!folder.isEmpty()) {
        SetDescription(k, QStringLiteral("Policies from ") + folder);
        if (!ExistsCurrentPolicy(folder + QStringLiteral("\\") + SettingsFile)) {
            CurrentDomain.RootDirectory = folder + QLatin1Char('\\');
            return;
        }
        ReadSettingsFile(folder, k);
        return;
    }

    // The restore offer: only a snapshot that was written to its end, of
    // this format, for the domain list as it still is.
    bool offered = false;
    const QString storedDate = WorkFolder + StoredDateFile;
    if (ExistsCurrentPolicy(storedDate)) {
        FileErrorState = 0;
        OpenFile(storedDate, MayExist, SkipNothing);
        if (LineCount == 2 && !DomainsChanged && LineBuffer[2] == SnapshotFormatMark) {
            LoadWindow().OfferRestore(QStringLiteral("Restore data from ") + LineBuffer[1]);
            offered = true;
        }
    }
    // Without a work folder the pattern would name the current directory.
    if (!offered && !WorkFolder.isEmpty()) {
        // Nothing to restore: the snapshot, every GPO's cache and any other
        // .TXT file of the work folder go, so every GPO is read from SYSVOL.
        QStringList names;
        for (QString name = MyDir1(WorkFolder + QStringLiteral("*.TXT")); !name.isEmpty(); name = MyDir1(QString()))
            names << name;
        for (const QString& name : names) KillFileLogged(WorkFolder + name, MayExist);
    }

    // A SYSVOL share holds folders (the domain's) at its top, not files:
    // either shows that the share is there.
    const QString computer = Environ(QStringLiteral("computername"));
    const QString sysvol = QStringLiteral("\\\\") + computer + QStringLiteral("\\sysvol\\*.*");
    if (Environ(QStringLiteral("logonserver")) == QStringLiteral("\\\\") + computer && !ExistsCurrentPolicy(sysvol) &&
        MyDir1(sysvol, true).isEmpty()) {
        MsgBox(QStringLiteral("You have not been correctly logged on to the domain.") + Cr + Cr +
                   QStringLiteral("Please logon and try again"),
               vbOKOnly);
        LoadWindow().NormalPointer();
        return;
    }
    SetDescription(k, QStringLiteral("Current Policies"));
}

void LoadGpoSettingsCached(const QString& root, const QString& guid, const QString& domain,
                           const QString& userExtensions, const QString& machineExtensions) {
    // The GUID names the GPO's folder below the SYSVOL root: anything but the
    // GUID form ("..\..\x") would lead elsewhere. Such a GPO gets no rows.
    if (!IsGuidForm(guid)) {
        NewSettings.assign(1, SettingEntry{});
        const GPOEntry& gpo = GPOs.size() > 1 ? GPOs.back() : GPOEntry();
        LoadWindow().AddLoadError(
            QStringLiteral("The GPO name \"") + guid + QStringLiteral("\" is not a GUID; the GPO's files are not read"),
            gpo.name, domain);
        return;
    }
    const QString gpoFolder = root + guid;
    const QString gptIni = gpoFolder + QStringLiteral("\\GPT.INI");
    // Found once for the checks before and after the read; a file that was
    // not there is mapped again, as it may have come with the read.
    GptIniPlace gptIniPlace = LocateGptIni(root, guid, gptIni);
    bool gptIniFound = false;
    // Empty when the GUID or the domain could not name a file safely: such
    // a GPO has no cache and is always read from SYSVOL.
    const QString cacheFile = GpoCacheFileName(WorkFolder, domain, guid);

    // A GPO changed within a day is read from SYSVOL: its cache is not read.
    bool useCache = false;
    QString firstLine;
    // The rows' array goes back and forth with NewSettings, so a load reads
    // GPO after GPO into the room the GPOs before it left.
    static std::vector<SettingEntry> cached;
    if (!cacheFile.isEmpty() && !RecentlyWritten(gptIniPlace, gptIniFound) &&
        ReadGpoCacheFile(cacheFile, firstLine, cached) && UpperHolds(firstLine, QLatin1StringView("VERSION ="))) {
        const QString versionLine = SecondLineOf(gptIniPlace.Encoded());
        if (UpperHolds(versionLine, QLatin1StringView("VERSION="))) {
            const QString version = AfterFirstEquals(versionLine);
            if (AfterFirstEquals(firstLine) == version) {
                useCache = true;
                // A user part above 32767 takes the version past the signed
                // range; a version written signed wraps to the same bits.
                GPOs.back().RevisionNumber = quint32(SnapshotWhole<qint64>(version));
            }
        }
    }

    if (useCache) {
        NewSettings.swap(cached);
        cached.clear();
        if (ReaderCalls.TranslateSecuritySetting.Available())
            for (size_t i = 1; i < NewSettings.size(); ++i) {
                SettingEntry& row = NewSettings[i];
                ReaderCalls.TranslateSecuritySetting(row.ExtInt, row.KeyPath, row.Name, row.Value);
            }
        return;
    }
    cached.clear();

    // The template editor's copies of this GPO's .adm files belong to the
    // version being replaced. Most GPOs have none: the load's kept listing
    // of the work folder says so without a call to the disk.
    const QString usedName = domain + QLatin1Char('-') + guid + QStringLiteral("-Used");
    const QString usedFolder = WorkFolder + usedName;
    if (!cacheFile.isEmpty() && UsedFolderExists(usedFolder, usedName))
        RemoveDirectoryTree(usedFolder, QStringLiteral("*.*"), MayExist, 0, false);
    NewSettings.assign(1, SettingEntry{});
    // Without GPT.INI the folder itself may be missing or closed to the
    // user: that is said once, and nothing is read (the readers would wait
    // for GPT.INI to come, and box every file they cannot open).
    if (!gptIniFound) {
        const QString linuxFolder = ToLinuxPath(gpoFolder);
        QString unread;
        if (FolderAccess(linuxFolder) == 70)
            unread = QStringLiteral("SYSVOL folder access denied: ");
        else if (!PathEntryExists(linuxFolder))
            unread = QStringLiteral("SYSVOL folder not found: ");
        if (!unread.isEmpty()) {
            if (GPOs.size() > 1) GPOs.back().FilesUnread = true;
            LoadWindow().AddLoadError(unread + gpoFolder, GPOs.size() > 1 ? GPOs.back().name : QString(), domain);
            return;
        }
    }
    // Without the readers nothing was read, and a cache written now would
    // later stand in for the GPO's real settings.
    if (!ReaderCalls.FetchFiles.Available()) return;
    ReaderCalls.FetchFiles(gpoFolder, qint32(GPOs.size()) - 1, userExtensions, machineExtensions);
    if (!cacheFile.isEmpty()) {
        if (!gptIniFound) {
            gptIniPlace = GptIniPlace{};
            gptIniPlace.linuxPath = ToLinuxPath(gptIni);
        }
        WriteGpoCacheFile(cacheFile, !RecentlyWritten(gptIniPlace, gptIniFound), GPOs.back().RevisionNumber,
                          NewSettings);
    }
}

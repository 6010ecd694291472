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
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void Status(const QString& text) { LoadWindow().ShowStatus(text); }

void SetDescription(short k, const QString& caption) { Viewer().SetDescriptionText(k, caption); }

bool Exists(const QString& path) { return !MyDir1(path).isEmpty(); }

QString AfterFirstEquals(const QString& line) { return TrimBlanks(line.mid(line.indexOf(QLatin1Char('=')) + 1)); }

// The second line of GPT.INI, read quietly: a missing or unreadable file,
// or a shorter one, gives the empty text.
QString SecondLineOf(const QString& linuxPath) {
    QFile f(linuxPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Two lines are all that is needed; GPT.INI is small anyway.
    const QStringList lines = SplitTextLines(DecodeSystemText(f.read(64 * 1024)));
    return lines.size() >= 2 ? lines[1] : QString();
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

// A last change within a day of now (either way).
bool WithinADay(qint64 modifiedMs) {
    return qAbs(QDateTime::currentMSecsSinceEpoch() - modifiedMs) < 24LL * 60 * 60 * 1000;
}

// GPT.INI (its Linux path) written within a day of now (either way): the
// GPO may still be changing, so its cache must not be trusted. Whether the
// file was there at all is left in found.
bool RecentlyWritten(const QString& linuxPath, bool& found) {
    FileStatus status;
    found = StatFile(linuxPath, status) == 0;
    if (!found) return false;
    return WithinADay(status.modifiedMs);
}

// GPT.INI as the cache path asks about it, opened once: whether it was
// written within a day (RecentlyWritten) and, when a cache is there to be
// compared, its second line (SecondLineOf). Nearly every GPO of a load asks
// both, so the file is not looked up and opened once for each question.
class GptIniFile {
public:
    GptIniFile(const QString& linuxPath, bool& found) : path_(linuxPath) {
        // The status a lookup of the open scope read, as StatFile answers.
        EntryStatus kept;
        if (KeptEntryStatus(linuxPath, kept) && !S_ISLNK(kept.mode)) {
            found = true;
            recent_ = WithinADay(kept.modifiedSec * 1000 + kept.modifiedNsec / 1000000);
            return;
        }
        fd_ = ::open(EncodedPath(linuxPath).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
            found = true;
            recent_ = WithinADay(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
            return;
        }
        // A file that cannot be opened here (no permission) may still be
        // there: asked as it always was.
        Close();
        recent_ = RecentlyWritten(linuxPath, found);
    }
    ~GptIniFile() { Close(); }
    GptIniFile(const GptIniFile&) = delete;
    GptIniFile& operator=(const GptIniFile&) = delete;

    bool Recent() const { return recent_; }

    // SecondLineOf the file: its first 64 KB decoded, the second line.
    QString SecondLine() {
        if (fd_ < 0) fd_ = ::open(EncodedPath(path_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return SecondLineOf(path_);
        static QByteArray bytes;
        constexpr qsizetype kHead = 64 * 1024;
        bytes.resize(kHead);
        qsizetype used = 0;
        while (used < kHead) {
            const ssize_t r = ::read(fd_, bytes.data() + used, size_t(kHead - used));
            if (r < 0 && errno == EINTR) continue;
            // A folder, or a read that failed: no text, as the file was
            // read before.
            if (r < 0) return {};
            if (r == 0) break;
            used += qsizetype(r);
        }
        bytes.truncate(used);
        const QString text = DecodeSystemText(bytes);
        static std::vector<TextSpan> spans;
        TextLineSpans(text, spans);
        if (spans.size() < 2) return {};
        return text.mid(spans[1].start, spans[1].length);
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    QString path_;
    int fd_ = -1;
    bool recent_ = false;
};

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
        if (!Exists(folder + QStringLiteral("\\") + SettingsFile)) {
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
    if (Exists(storedDate)) {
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
    if (Environ(QStringLiteral("logonserver")) == QStringLiteral("\\\\") + computer && !Exists(sysvol) &&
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
    // Mapped once for the checks before and after the read; a file that was
    // not there is mapped again, as it may have come with the read.
    QString gptIniPath = ToLinuxPath(gptIni);
    bool gptIniFound = false;
    // Empty when the GUID or the domain could not name a file safely: such
    // a GPO has no cache and is always read from SYSVOL.
    const QString cacheFile = GpoCacheFileName(WorkFolder, domain, guid);

    // A GPO changed within a day is read from SYSVOL: its cache is not read.
    bool useCache = false;
    QString firstLine;
    std::vector<SettingEntry> cached;
    std::optional<GptIniFile> gpt;
    if (!cacheFile.isEmpty()) gpt.emplace(gptIniPath, gptIniFound);
    if (gpt && !gpt->Recent() && ReadGpoCacheFile(cacheFile, firstLine, cached) &&
        UpperHolds(firstLine, QLatin1StringView("VERSION ="))) {
        const QString versionLine = gpt->SecondLine();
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

    gpt.reset();
    if (useCache) {
        NewSettings = std::move(cached);
        if (ReaderCalls.TranslateSecuritySetting.Available())
            for (size_t i = 1; i < NewSettings.size(); ++i) {
                SettingEntry& row = NewSettings[i];
                ReaderCalls.TranslateSecuritySetting(row.ExtInt, row.KeyPath, row.Name, row.Value);
            }
        return;
    }

    // The template editor's copies of this GPO's .adm files belong to the
    // version being replaced. Most GPOs have none: the load's kept listing
    // of the work folder says so without a call to the disk.
    const QString usedName = domain + QLatin1Char('-') + guid + QStringLiteral("-Used");
    const QString usedFolder = WorkFolder + usedName;
    if (!cacheFile.isEmpty() && UsedFolderExists(usedFolder, usedName))
        RemoveDirectoryTree(usedFolder, QStringLiteral("*.*"), MayExist, 0, false);
    NewSettings.assign(1, SettingEntry{});
    // Without the readers nothing was read, and a cache written now would
    // later stand in for the GPO's real settings.
    if (!ReaderCalls.FetchFiles.Available()) return;
    ReaderCalls.FetchFiles(gpoFolder, qint32(GPOs.size()) - 1, userExtensions, machineExtensions);
    if (!cacheFile.isEmpty()) {
        if (!gptIniFound) gptIniPath = ToLinuxPath(gptIni);
        WriteGpoCacheFile(cacheFile, !RecentlyWritten(gptIniPath, gptIniFound), GPOs.back().RevisionNumber,
                          NewSettings);
    }
}

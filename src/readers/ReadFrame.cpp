// The reading frame: one GPO's gpt.ini version, then the Machine and User
// folders, each extension of a side's list handed to its reader.
#include "readers/ReadFrame.h"

#include "acquisition/PolicyInfo.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Pause.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "readers/PolReader.h"
#include "runstate/ExtensionTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
const bool kRegisteredReadFrame = KeepStartValues(CurrentExt, CurrentSide, GptIniRetryWaitMs);

// Whether a file is refused to the user (it, or a folder above it, has no
// permission for them), rather than missing or empty.
bool ClosedToUser(const QString& file) {
    const int fd = ::open(EncodedPath(ToLinuxPath(file)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

// Whether trace lines are written: the texts of the lines traced for every
// file are only put together when they are.
bool Tracing() { return !DebugLogFile.isEmpty(); }

// The GPT.INI version: unsigned 32 bits (user part in the high half), so a
// user version of 32,768 or more keeps its value. A number written signed
// wraps to the same bits; anything out of range reads as 0.
quint32 GptVersion(const QString& text) {
    // Nearly always plain digits: read as an integer, the value the general
    // number reading gives, without its conversion through a double text.
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const bool negative = i < n && text[i] == QLatin1Char('-');
    if (i < n && (negative || text[i] == QLatin1Char('+'))) ++i;
    const auto digit = [&](qsizetype at) { return text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); };
    const qsizetype first = i;
    qint64 whole = 0;
    for (; i < n && i - first < 15 && digit(i); ++i) whole = whole * 10 + (text[i].unicode() - u'0');
    const bool plain = i > first && (i == n || (text[i] != QLatin1Char('.') && !digit(i)));
    const double v = plain ? double(negative ? -whole : whole) : std::nearbyint(LeadingNumber(text));
    if (v >= 0 && v <= 4294967295.0) return quint32(v);
    if (v < 0 && v >= -2147483648.0) return quint32(qint32(v));
    return 0;
}

// The side of a pass is the side folder's own last component.
short SideOfFolder(const QString& sideFolder) {
    // Looked at in place: no copy of the folder is needed to find its name.
    QStringView folder(sideFolder);
    while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const qsizetype cut = std::max(folder.lastIndexOf(QLatin1Char('\\')), folder.lastIndexOf(QLatin1Char('/')));
    return folder.mid(cut + 1).compare(QLatin1String("User"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

const GPOEntry& GpoOf(qint32 gpoIndex) {
    return gpoIndex >= 1 && size_t(gpoIndex) < GPOs.size() ? GPOs[size_t(gpoIndex)] : GPOs.back();
}

void ReadPreferencesFolder(const QString& sideFolder, qint32 gpoIndex) {
    const QString folder = sideFolder + QStringLiteral("Preferences\\");
    if (Tracing()) DebugLog(QStringLiteral("Process Preferences: ") + folder);
    // The readers below list folders themselves: keep our own copy.
    MyDir(folder + QStringLiteral("*.*"), true);
    const QStringList kinds = MyDirListing.ListedFolders.mid(1);
    for (const QString& kind : kinds) {
        if (kind == QLatin1String(".") || kind == QLatin1String("..")) continue;
        const QString file = folder + kind + QLatin1Char('\\') + kind + QStringLiteral(".xml");
        if (Tracing()) DebugLog(QStringLiteral("Calling ProcessPreferences: ") + file);
        ProcessPreferences(file, gpoIndex);
        if (Tracing()) DebugLog(QStringLiteral("Finished ProcessPreferences: ") + file);
    }
}

void Dispatch(const QString& side, qint32 gpoIndex, const QString& extensionList, const QString& guid) {
    const short ext = CurrentExt;
    auto is = [ext](short global) { return global > 0 && ext == global; };
    auto run = [](const QString& label, const QString& path, auto reader) {
        if (Tracing()) DebugLog(label + path);
        reader();
    };

    if (is(FolderRedirectionExt)) {
        const QString path = side + QStringLiteral("Documents & Settings\\Fdeploy.ini");
        run(QStringLiteral("ProcessFDeployIni:"), path, [&] { ProcessFDeployIni(path, gpoIndex); });
    } else if (is(ScriptsExt)) {
        const QString path = side + QStringLiteral("Scripts\\scripts.ini");
        run(QStringLiteral("ProcessINIFile:"), path, [&] { ProcessINIFile(path, gpoIndex); });
    } else if (is(SecurityExt)) {
        const QString path = side + QStringLiteral("Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf");
        run(QStringLiteral("ProcessIEInf:"), path, [&] { ProcessPolFile(path, gpoIndex); });
    } else if (is(AppManagementExt)) {
        const QString path = side + QStringLiteral("Applications\\");
        run(QStringLiteral("ProcessAASFiles:"), path, [&] { ProcessAASFiles(path, gpoIndex); });
    } else if (is(IEMaintenanceExt)) {
        const QString path = side + QStringLiteral("MICROSOFT\\IEAK\\");
        run(QStringLiteral("ProcessIE: "), path, [&] { ProcessIE(path, gpoIndex); });
    } else if (IsRegistryPolExtension(ext)) {
        const QString path = side + QStringLiteral("Registry.pol");
        run(QStringLiteral("LoadDotPolfile: "), path, [&] { LoadDotPolfile(path, gpoIndex, extensionList); });
    } else if (is(RemoteInstallExt)) {
        const QString path = side + QStringLiteral("Microsoft\\RemoteInstall\\OSCfilter.ini");
        run(QStringLiteral("ProcessINIFile: "), path, [&] { ProcessINIFile(path, gpoIndex); });
    } else if (is(PolicyMakerExt)) {
        const QString path = side + QStringLiteral("PolicyMaker\\Registry.XML");
        run(QStringLiteral("ProcessXMLFile: "), path, [&] { ProcessXMLFile(path, gpoIndex); });
    } else if (is(PreferencesExt)) {
        ReadPreferencesFolder(side, gpoIndex);
    } else if (is(IPSecurityExt)) {
        DebugLog(QStringLiteral("IPSecExtension"));
        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.KeyPath = QStringLiteral("No Additional Information available");
    } else if (IsPreferenceExtension(guid)) {
        // Preferences items are read once, through the all-zero GUID.
    } else {
        DebugLog(QStringLiteral("Unknown Extension:") + guid);
        const GPOEntry& gpo = GpoOf(gpoIndex);
        AddLoadError(QStringLiteral("Unexpected Extension - ") + guid, gpo.name, gpo.Domain);
        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.Name = QStringLiteral("No Information");
        row.Type = QStringLiteral("String");
        row.KeyPath = QStringLiteral("Unknown Extension Type");
    }
}

// The GUIDs of an extension list, upper-cased, each once in the order first
// listed (an extension is read at most once per side, however often it is
// listed), and the list's last entry, each with its index in the extension
// table. The few lists of a load (one per side of most GPOs) are split and
// looked up once, again only when the table has changed (the readers never
// change it).
struct ListedGuids {
    QString list;
    std::vector<QString> distinct;
    QString last;
    std::vector<short> distinctExt;
    short lastExt = 0;
    ExtensionTableMark table;
};
const ListedGuids& GuidsOf(const QString& extensionList) {
    static std::vector<ListedGuids> kept;
    const auto lookUp = [](ListedGuids& k) -> const ListedGuids& {
        if (!k.table.Current()) {
            k.distinctExt.clear();
            for (const QString& guid : k.distinct) k.distinctExt.push_back(short(FindExtensionIndex(guid)));
            k.lastExt = k.last.isNull() ? short(0) : short(FindExtensionIndex(k.last));
            k.table.Take();
        }
        return k;
    };
    for (ListedGuids& k : kept)
        if (extensionList.isSharedWith(k.list) || extensionList == k.list) return lookUp(k);
    ListedGuids split;
    split.list = extensionList;
    QStringView rest = QStringView(extensionList).trimmed();
    const QString upper = rest.toString().toUpper();
    rest = upper;
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('['));
        if (open >= 0) rest = rest.mid(open + 1);
        const qsizetype brace = rest.indexOf(QLatin1Char('}'));
        const QString guid = (brace >= 0 ? rest.left(brace) : rest).toString() + QLatin1Char('}');
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        rest = close >= 0 ? rest.mid(close + 1) : QStringView();
        split.last = guid;
        if (std::find(split.distinct.begin(), split.distinct.end(), guid) == split.distinct.end())
            split.distinct.push_back(guid);
    }
    if (kept.size() >= 8) kept.erase(kept.begin());
    kept.push_back(std::move(split));
    return lookUp(kept.back());
}

}  // namespace

void FetchFiles(const QString& gpoFolder, qint32 gpoIndex, const QString& userExtensions,
                const QString& machineExtensions) {
    DebugLog(QStringLiteral("Entering FetchFiles"));
    // Named as Windows and Samba write it (and as the cache check names it),
    // so the case-insensitive lookup finds it at once.
    const QString gptIni = gpoFolder + QStringLiteral("\\GPT.INI");
    // A state left by an earlier file must not skip this one.
    FileErrorState = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        OpenFile(gptIni, MayExist, SkipFile);
        if (LineCount > 0) break;
        // SYSVOL may be replicating the folder: give it a moment. A file
        // closed to the user does not open by waiting.
        if (ClosedToUser(gptIni)) break;
        PauseMs(GptIniRetryWaitMs);
    }
    OpenParagraph(QStringLiteral("General"), MayExist, SkipNothing);
    OpenLine(QStringLiteral("Version"), MustExist, SkipFile);
    if (GPOs.size() > 1) GPOs.back().RevisionNumber = GptVersion(LineValue);
    FileErrorState = 0;

    ProcessExtensions(gpoFolder + QStringLiteral("\\Machine\\"), gpoIndex, machineExtensions);
    ProcessExtensions(gpoFolder + QStringLiteral("\\User\\"), gpoIndex, userExtensions);
    DebugLog(QStringLiteral("Leaving Fetchfiles"));
}

void ProcessExtensions(const QString& sideFolder, qint32 gpoIndex, const QString& extensionList) {
    if (Tracing())
        DebugLog(QStringLiteral("Entering ProcessExtensions:") + sideFolder + QStringLiteral(" Extensions=") +
                 extensionList);
    CurrentSide = SideOfFolder(sideFolder);
    ResetPolFileSettings();
    const size_t firstNew = NewSettings.size();

    const ListedGuids& listed = GuidsOf(extensionList);
    for (size_t i = 0; i < listed.distinct.size(); ++i) {
        CurrentExt = listed.distinctExt[i];
        Dispatch(sideFolder, gpoIndex, extensionList, listed.distinct[i]);
    }
    // The extension of the list's last entry, as when every entry is visited.
    if (!listed.last.isNull()) CurrentExt = listed.lastExt;

    for (size_t i = firstNew; i < NewSettings.size(); ++i) NewSettings[i].UserMach = CurrentSide;
    DebugLog(QStringLiteral("Leaving ProcessExtensions"));
}

bool ReadFrameResetLinked() { return kRegisteredReadFrame; }

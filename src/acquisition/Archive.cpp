#include "acquisition/Archive.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/Snapshot.h"
#include "acquisition/ViewerServices.h"
#include "foundation/EventLoop.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <algorithm>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>

namespace {
const bool kRegisteredArchive = KeepStartValues(ArchiveDataFolder, LoadedArchiveFolder);

const QString kVersionFile = QStringLiteral("Version.txt");
const QString kSynchReport = QStringLiteral("Synchreport.txt");

QString DirectoriesKey() { return GetProgramRegRoot() + QStringLiteral("\\Directories"); }
QString StoredHistory() {
    return GetRegString(HKEY_CURRENT_USER, DirectoriesKey(), QStringLiteral("History"), MayExist, IgnoreAccessDenied,
                        true);
}
void StoreHistory(const QString& folder) {
    SetRegString(HKEY_CURRENT_USER, DirectoriesKey(), QStringLiteral("History"), folder, MayExist);
}

bool Exists(const QString& path) { return !MyDir1(path).isEmpty(); }

// A typed or pasted path may use either separator.
QString BeforeLastBackslash(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut <= 0 ? QString() : path.left(cut);
}

// A Windows path typed with "/" is shown in the one form every other label
// and box uses; a Linux path keeps its own separators.
QString WindowsForm(QString path) {
    const bool drive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
    if (drive || path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\")))
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

void Progress(const QString& text, bool fit = false) { Viewer().SetProgress(text, fit); }

// A name that becomes one folder of the archive: nothing that could climb
// out of it or name another place.
bool SafeFolderName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (QChar c : name)
        if (refused.contains(c) || c.unicode() < 32) return false;
    return true;
}

// Writes lines through the line buffer (system code page, CR LF, written to
// a temporary name and renamed).
void SaveLines(const QString& fileName, const QStringList& lines, bool force) {
    LineBuffer = QStringList{QString()} + lines;
    LineCount = qint32(lines.size());
    FileChanged = true;
    FileErrorState = 0;
    SaveFile(fileName, false, force);
}

QStringList ListFiles(const QString& pattern) {
    QStringList names;
    for (QString name = MyDir1(pattern); !name.isEmpty(); name = MyDir1(QString())) names << name;
    return names;
}

// A folder of the archive made or already there (MakeDirLogged says false
// for both a failure and a folder already there).
bool FolderReady(const QString& folder) { return MakeDirLogged(folder) || (GetFileAttr(folder, MayExist) & 16) != 0; }

// Makes a folder with the parents it lacks: 0, or the file-error number of
// the level that could not be made, whose path goes to failed.
int MakeFolders(const QString& folder, QString& failed) {
    FileStatus st;
    if (StatFile(ToLinuxPath(folder), st) == 0 && st.isDir) return 0;
    int e = MakeFolder(ToLinuxPath(folder));
    if (e == FileErrPathNotFound) {
        const QString parent = BeforeLastBackslash(folder);
        if (!parent.isEmpty() && parent.size() < folder.size()) {
            if (const int up = MakeFolders(parent, failed)) return up;
            e = MakeFolder(ToLinuxPath(folder));
        }
    }
    if (e != 0)
        failed = folder;
    else
        LogMessage(QStringLiteral("Successfully created Directory:") + folder);
    return e;
}

std::vector<AdmxCatalogueEntry> ListAdmxFolder(const QString& admxFolder) {
    std::vector<AdmxCatalogueEntry> entries;
    for (const QString& name : ListFiles(admxFolder + QStringLiteral("\\*.admx")))
        if (name.endsWith(QLatin1String(".admx"), Qt::CaseInsensitive))
            entries.push_back({name.chopped(5), {}, true, {}});
    return entries;
}

// False when a file or folder of the copy could not be made (the copy ends
// there); a language file the folder lacks is said in its box and leaves the
// copy whole.
bool CopyAdmxFiles(const QString& archiveFolder, QStringList& incomplete) {
    Progress(QStringLiteral("Saving ADMX files..."));
    if (!FolderReady(archiveFolder + QStringLiteral("PolicyDefinitions"))) return false;
    QString admx = ADMXDirectory;
    while (admx.endsWith(QLatin1Char('\\'))) admx.chop(1);
    const std::vector<AdmxCatalogueEntry> catalogue =
        ArchiveCalls.LoadADMXCatalogue.Available() ? ArchiveCalls.LoadADMXCatalogue(admx) : ListAdmxFolder(admx);
    for (const AdmxCatalogueEntry& entry : catalogue) {
        if (!entry.Listed) continue;
        if (!entry.MissingNamespaces.isEmpty())
            incomplete << entry.Name + QStringLiteral(" (") + entry.MissingNamespaces.join(QStringLiteral(", ")) +
                              QLatin1Char(')');
        Progress(QStringLiteral("Saving ADMX file: ") + entry.Name);
        if (!CopyFileLogged(
                admx + QLatin1Char('\\') + entry.Name + QStringLiteral(".admx"),
                archiveFolder + QStringLiteral("PolicyDefinitions\\") + entry.Name + QStringLiteral(".admx")))
            return false;
        const QString languageFile = QLatin1Char('\\') + entry.Name + QStringLiteral(".adml");
        QString culture = QStringLiteral("\\EN-US");
        if (!entry.FallbackCulture.isEmpty() && Exists(admx + QLatin1Char('\\') + entry.FallbackCulture + languageFile))
            culture = QLatin1Char('\\') + entry.FallbackCulture;
        const QString source = admx + culture + languageFile;
        if (!Exists(source)) {
            MsgBox(QStringLiteral("Unable to locate ADML File '") + source + QStringLiteral("'."), vbOKOnly);
            continue;
        }
        if (!FolderReady(archiveFolder + QStringLiteral("PolicyDefinitions") + culture) ||
            !CopyFileLogged(source, archiveFolder + QStringLiteral("PolicyDefinitions") + culture + languageFile))
            return false;
    }
    return true;
}

// Rows of the four extensions whose settings come with .adm files.
qint32 AdminTemplateRows(const GPOEntry& gpo) {
    qint32 rows = 0;
    for (short ext : {AdminTemplateExt, QoSSchedulerExt, DiskQuotaExt, WirelessExt}) {
        if (ext < 1) continue;
        for (const auto& side : gpo.ExtSettings)
            if (size_t(ext) < side.size()) rows += side[size_t(ext)].Count;
    }
    return rows;
}

struct CopiedFile {
    QString RelativePath;
    qint64 Length = 0;
    QDateTime Written;
};
}  // namespace

void SaveArchive() {
    QString parent, name;
    if (CollectMode) {
        parent = Viewer().CollectFolder();
        name = QStringLiteral("Data");
    } else {
        QString path = StoredHistory();
        QString sub = QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH.mm"));
        if (!ArchiveCalls.ChooseDirectory(QStringLiteral("Select directory to save data in "), path, sub)) return;
        parent = TrimBlanks(path);
        name = TrimBlanks(sub);
        // The sub-folder is one folder of the chosen one: a path typed there
        // would put the archive somewhere else (a folder named "C:").
        if (!name.isEmpty() && !SafeFolderName(name)) {
            MsgBox(QStringLiteral("The sub-folder name '") + name +
                       QStringLiteral("' is not a folder name: it may not hold \\, /, a drive letter or any of : * ? "
                                      "\" < > |.") +
                       Cr + Cr + QStringLiteral("Nothing was saved."),
                   vbOKOnly);
            return;
        }
        StoreHistory(parent);
    }
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('\\'))) parent.chop(1);
    QString folder = name.isEmpty() ? parent : parent + QLatin1Char('\\') + name;

    // An archive already there is replaced only when the user says so; a
    // collect run writes its own Data folder without asking.
    if (!CollectMode && Exists(folder + QLatin1Char('\\') + GpoInfoFile) &&
        MsgBox(QStringLiteral("'") + folder + QStringLiteral("' already contains an archive.") + Cr + Cr +
                   QStringLiteral("Do you want to overwrite it?"),
               vbYesNo + vbQuestion) != vbYes)
        return;

    Viewer().SetBusyPointer(true);
    bool whole = false;
    QStringList incomplete;  // ADMX files that use namespaces the folder lacks
    {
        // The archive is one set of files: each is written whole beside the
        // earlier one, and only when every one is on the disk do they replace
        // the earlier archive, Version.txt last. The first file that fails
        // (its box said why) ends the save, and the earlier archive stays
        // whole; the folders made for it go again.
        AtomicFileSet set(ToLinuxPath(folder));
        // No file of the archive can be written without its folder (a name
        // too long, a full disk): one box says which and why.
        QString failed;
        const int unmade = MakeFolders(folder, failed);
        const bool made = unmade == 0;
        if (!made)
            MsgBox(SaveFailureText(failed, FileFailureReason(unmade)) + Cr + Cr + QStringLiteral("Nothing was saved."),
                   vbOKOnly);
        folder += QLatin1Char('\\');
        whole = made && SaveSnapshot(folder, 0).AllSaved() && LocCopyADM(folder) &&
                (IgnoreADMX || CopyAdmxFiles(folder, incomplete));
        if (whole) {
            SaveLines(folder + kVersionFile, {QStringLiteral("V2")}, false);
            whole = FileErrorState == 0 && CommitSnapshotSet(set, folder);
        }
    }
    Viewer().SetBusyPointer(false);
    Progress(QString());
    // Copied as the folder has them; the gap is said once, not as a box per file.
    const QString gap = incomplete.isEmpty()
                            ? QString()
                            : QStringLiteral("; ADMX files that use namespaces no file of the ADMX folder provides: ") +
                                  incomplete.join(QStringLiteral(", "));
    if (!gap.isEmpty()) LogMessage(QStringLiteral("Archive") + gap);
    if (CollectMode) {
        Progress(Viewer().SelectedNodePath());
        Viewer().ContinueCollect();
        return;
    }
    // Where the archive went, in the line under the tree, until the next
    // node is chosen.
    folder.chop(1);
    // A file the box said could not be written leaves the folder as it was.
    Progress(whole ? QStringLiteral("Archive saved in '") + folder + QStringLiteral("'") + gap
                   : QStringLiteral("Archive not saved in '") + folder +
                         QStringLiteral("': a file of it could not be written; the folder is as it was"),
             true);
}

bool LocCopyADM(const QString& archiveFolder) {
    std::vector<CopiedFile> copied;
    QElapsedTimer sinceProgress;
    bool shown = false;
    const qint32 last = std::min<qint32>(FirstGPO[0] + NumGPO[0], qint32(GPOs.size()) - 1);
    for (qint32 g = FirstGPO[0] + 1; g <= last; ++g) {
        const GPOEntry& gpo = GPOs[size_t(g)];
        if (AdminTemplateRows(gpo) < 1) continue;
        // GUID and domain become folders of the archive.
        if (!IsGuidForm(gpo.GUID) || !SafeFolderName(gpo.Domain)) continue;
        const QString source = gpo.RootDirectory + gpo.GUID + QStringLiteral("\\ADM\\");
        const QStringList files = ListFiles(source + QStringLiteral("*.adm"));
        if (files.isEmpty()) continue;
        if (!shown || sinceProgress.elapsed() > 1000) {
            LetEventsRun();
            Progress(QStringLiteral("Saving ADM files for ") + gpo.RootDirectory + gpo.GUID, true);
            sinceProgress.start();
            shown = true;
        }
        const QString relative = gpo.Domain + QLatin1Char('\\') + gpo.GUID + QStringLiteral("\\ADM");
        const QString target = archiveFolder + relative;
        if (!FolderReady(target)) return false;
        for (const QString& file : files) {
            if (!CollectMode) {
                if (!CopyFileLogged(source + file, target + QLatin1Char('\\') + file)) return false;
                continue;
            }
            // Collect mode: a file already copied in this save (same length,
            // written within 3 seconds) becomes a reference to that copy.
            const qint64 length = GetFileLen(source + file).value_or(-1);
            const QDateTime written = GetFileDateTime(source + file).value_or(QDateTime());
            const CopiedFile* same = nullptr;
            for (const CopiedFile& c : copied)
                if (c.Length == length && written.isValid() && c.Written.isValid() &&
                    qAbs(c.Written.msecsTo(written)) < 3000) {
                    same = &c;
                    break;
                }
            if (same) {
                SaveLines(target + QLatin1Char('\\') + file, {same->RelativePath}, true);
                if (FileErrorState != 0) return false;
            } else {
                if (!CopyFileLogged(source + file, target + QLatin1Char('\\') + file)) return false;
                copied.push_back({relative + QLatin1Char('\\') + file, length, written});
            }
        }
    }
    return true;
}

void LocCopyDir(const QString& source, const QString& target) {
    MakeDirLogged(target);
    const QString from = ToLinuxPath(source);
    for (const FolderEntry& entry : ListFolder(from, QStringLiteral("*"))) {
        const QString child = JoinWinPath(source, entry.name);
        const QString copy = JoinWinPath(target, entry.name);
        if (entry.isDir) {
            LocCopyDir(child, copy);
        } else if (!(entry.isLink && QFileInfo(from + QLatin1Char('/') + entry.name).isDir())) {
            CopyFileLogged(child, copy);
        }
    }
}

void LoadHistory(short& k) {
    QString folder = StoredHistory();
    QString sub;
    if (!ArchiveCalls.ChooseDirectory(QStringLiteral("Select directory to be reloaded"), folder, sub)) {
        CancelFlag = VbTrue;
        return;
    }
    folder = WindowsForm(folder);
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);

    const QString proper = QStringLiteral(" does not contain a proper archive");
    if (!Exists(folder + QLatin1Char('\\') + GpoInfoFile)) {
        for (QString up = BeforeLastBackslash(folder); !up.isEmpty(); up = BeforeLastBackslash(up)) {
            if (!Exists(up + QLatin1Char('\\') + GpoInfoFile)) continue;
            if (MsgBox(QStringLiteral("'") + folder + QStringLiteral("' does not contain a proper archive.") + Cr + Cr +
                           QStringLiteral("But directory '") + up + QStringLiteral("' does.") + Cr + Cr +
                           QStringLiteral("Would you like me to load that one?"),
                       vbYesNo + vbQuestion) != vbYes) {
                CancelFlag = VbTrue;
                return;
            }
            folder = up;
            break;
        }
        if (!Exists(folder + QLatin1Char('\\') + GpoInfoFile)) {
            MsgBox(folder + proper, vbOKOnly);
            CancelFlag = VbTrue;
            return;
        }
    }
    if (!Exists(folder + QStringLiteral("\\LinkInfo.TXT"))) {
        MsgBox(folder + proper, vbOKOnly);
        CancelFlag = VbTrue;
        return;
    }
    // The load replaces the data set: a folder whose files are not what a
    // save writes (foreign or damaged, a line cut short) is refused while
    // the data set shown is still there.
    if (const QString fault = CheckSnapshotFiles(folder); !fault.isEmpty()) {
        MsgBox(fault + Cr + Cr + QStringLiteral("The archive is not loaded; the data shown is kept."), vbOKOnly);
        CancelFlag = VbTrue;
        return;
    }
    // Said only of a folder that is an archive.
    if (!Exists(folder + QLatin1Char('\\') + kVersionFile))
        MsgBox(QStringLiteral("This archive was created using an earlier version of Varnek") + Cr + Cr +
                   QStringLiteral("Some minor formatting differences may be apparent when comparing policies"),
               vbOKOnly);
    if (Exists(folder + QLatin1Char('\\') + kSynchReport)) ArchiveDataFolder = folder;
    LoadedArchiveFolder = folder;
    StoreHistory(BeforeLastBackslash(folder));

    LoadSet = k;
    SourceFolder = folder;
    DataSetDescription[size_t(k)] = folder;
    if (ShowLoadingData.Available())
        ShowLoadingData();
    else
        LoadDataSet();

    Viewer().ResetSelectedGPOS(k);
    Viewer().ShowData();
    // The GPOs' files lie in the archive under their domain; the root ends
    // with a backslash like every root, so root + GUID names the GPO's folder.
    for (qint32 g = FirstGPO[k] + 1; g <= FirstGPO[k] + NumGPO[k] && g < qint32(GPOs.size()); ++g)
        GPOs[size_t(g)].RootDirectory = folder + QLatin1Char('\\') + GPOs[size_t(g)].Domain + QLatin1Char('\\');
    if (!ArchiveDataFolder.isEmpty()) ArchiveCalls.ShowCheckSynch();
}

bool ArchiveResetLinked() { return kRegisteredArchive; }

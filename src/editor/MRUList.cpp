/*
 * Keeps the list of recently used template files in the registry and opens an ADMX entry from it.
 * Each change reads the whole list, edits it in memory and writes it back, so slots stay numbered
 * from 1 without gaps. Opening an entry goes through the ADMX catalogue: the path is matched
 * against the catalogued files, and the match is marked with its prerequisites before anything
 * loads.
 */
#include "editor/MRUList.h"

#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "writers/AdmSaveCalls.h"

#include <map>

namespace {
// The slot of a value name "List  <n>", 0 when the name is none of them.
int SlotOf(const QString& name) {
    // "List  10" gives "10" after the cut and trim, so slot 10; "List" alone or "Listing" fails
    // the number conversion and gives 0.
    if (!name.startsWith(QLatin1String("List"), Qt::CaseInsensitive)) return 0;
    bool ok = false;
    const int slot = name.mid(4).trimmed().toInt(&ok);
    return ok && slot >= 1 ? slot : 0;
}

void WriteMRUList(const QStringList& paths) {
    // Deleting the key first removes slots beyond the new length, which overwriting alone would
    // leave behind.
    DeleteRegKey(HKEY_CURRENT_USER, MRUKey(), MayExist, true);
    for (int i = 0; i < paths.size(); ++i)
        SetRegString(HKEY_CURRENT_USER, MRUKey(), MRUValueName(i + 1), paths[i], MayExist);
}
}  // namespace

QString MRUKey() { return EditorSettingsKey + QStringLiteral("\\MRU"); }

QString MRUValueName(int slot) { return QStringLiteral("List ") + Str(slot); }

QStringList ReadMRUList() {
    ListRegValues(HKEY_CURRENT_USER, MRUKey(), MayExist);
    // The values come sorted by name ("List  10" before "List  2"): order by slot.
    std::map<int, QString> bySlot;
    for (size_t i = 1; i < RegValueList.size(); ++i) {
        const int slot = SlotOf(RegValueList[i].Name);
        // emplace keeps the first value when two names come down to the same slot number.
        if (slot > 0) bySlot.emplace(slot, RegValueList[i].Value);
    }
    QStringList paths;
    for (const auto& [slot, path] : bySlot) paths.append(path);
    return paths;
}

// Example: "C:\Policies\Templates\Office\word.admx" has 38 characters and a name of 9, so the
// folder is cut to 21, "C:\Policies\Templates", then back to its last backslash, giving
// "C:\Policies\..\word.admx". Thirty is the length that triggers shortening, not a limit on the
// result: a long name is kept whole.
QString MRUCaption(const QString& path) {
    constexpr int Longest = 30;
    if (path.size() <= Longest) return path;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0) return path;
    const QString folder = path.left(cut);
    const QString name = path.mid(cut + 1);
    if (name.size() >= 26) return QStringLiteral("..\\") + name;
    QString head = folder.left(Longest - name.size());
    const qsizetype back = head.lastIndexOf(QLatin1Char('\\'));
    head = back < 0 ? QString() : head.left(back);
    if (head.isEmpty()) return QStringLiteral("..\\") + name;
    return head + QStringLiteral("\\..\\") + name;
}

void AddMRUPath(const QString& path) {
    QStringList paths = ReadMRUList();
    // Move to front: an entry equal in any letter case gives up its slot.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (paths[i].compare(path, Qt::CaseInsensitive) == 0) {
            paths.removeAt(i);
            break;
        }
    }
    // With ten entries stored, a new path pushes out the tenth, while a path already listed pushes
    // out none, as its old slot was removed above.
    paths.prepend(path);
    while (paths.size() > MRUMaxEntries) paths.removeLast();
    WriteMRUList(paths);
}

// Index 0 and numbers past the end give an empty string. Trailing backslashes of the folder are
// dropped so that exactly one separates it from the name.
QString ADMXFilePath(qint32 file) {
    if (file < 1 || size_t(file) >= TemplateFiles.size()) return QString();
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    QString folder = f.Folder;
    while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    return folder + QLatin1Char('\\') + f.Name + QStringLiteral(".admx");
}

bool IsADMXPath(const QString& path) { return UpperText(path).endsWith(QLatin1String(".ADMX")); }

bool RecordAndCheckMRUFile(const QString& path) {
    AddMRUPath(path);
    if (!MyDir1(path).isEmpty()) return true;
    MsgBox(QStringLiteral("Cannot locate file '") + path + QStringLiteral("'"), vbOKOnly);
    return false;
}

bool OpenMRUADMXFile(TemplateTreeHost& window, const QString& path, const std::function<void(bool)>& busy) {
    // Lets the code below switch the hourglass without testing for an empty busy. Every exit
    // switches it off, and does so before a message box opens.
    auto pointer = [&](bool on) {
        if (busy) busy(on);
    };
    ADMXEditing = true;
    pointer(true);
    LoadADMXCatalogue(&window, 2);
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& f = TemplateFiles[i];
        if (!f.IsADMX || f.Name.isEmpty()) continue;
        if (ADMXFilePath(qint32(i)).compare(path, Qt::CaseInsensitive) != 0) continue;
        // A nonzero mark counts as already loaded, so the file is neither marked nor loaded again.
        if (f.ExplicitMark != 0) {
            pointer(false);
            MsgBox(QStringLiteral("'") + path + QStringLiteral("' is already loaded"), vbOKOnly);
            return false;
        }
        // Marking comes before loading because LoadMarkedADMXFiles takes no path and works from
        // the marks; a missing prerequisite stops here with nothing loaded.
        if (!MarkADMXFileNeeded(qint32(i), true)) {
            pointer(false);
            MsgBox(QStringLiteral("Unable to locate all prerequisite ADMX Templates for ") + TemplateFiles[i].Name,
                   vbOKOnly);
            return false;
        }
        window.SetCaption(QStringLiteral("Quintal - ") + path);
        LoadMarkedADMXFiles(window, QString(), false);
        pointer(false);
        window.SetCaption(QStringLiteral("Quintal"));
        return true;
    }
    pointer(false);
    MsgBox(QStringLiteral("Cannot locate file '") + path + QStringLiteral("'"), vbOKOnly);
    return false;
}

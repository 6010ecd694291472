#pragma once
// Archives: the base data set with copies of its GPOs' administrative
// template files and of the ADMX and ADML files in use, saved into a folder
// of the user's choice and loaded back into either data set. The settings
// viewer's Save As and Load Archive commands call these; what they need of
// the viewer and of other windows comes through ArchiveCalls.
//
//   <archive>\Settings.Txt, GPOInfo.TXT, LinkInfo.Txt, SIDInfo.Txt
//   <archive>\<domain>\<GUID>\ADM\<file>.adm
//   <archive>\PolicyDefinitions\<name>.admx, <culture>\<name>.adml
//   <archive>\Version.txt              "V2"
#include <QString>

#include <functional>
#include <vector>

// The folder of the last loaded archive that holds a replication report
// (Synchreport.txt); empty otherwise.
inline QString ArchiveDataFolder;

// One .admx file of the ADMX folder as its catalogue lists it.
struct AdmxCatalogueEntry {
    QString Name;             // without ".admx"
    QString FallbackCulture;  // "en-US"; empty when the file names none
    bool Listed = true;
};

struct ArchiveWindowCalls {
    // The directory chooser, modal, preset with path and sub-folder name;
    // false when the user cancelled, else path and subDir hold the answer.
    std::function<bool(const QString& title, QString& path, QString& subDir)> ChooseDirectory;
    // The viewer's progress line: the text, fitted to the label when asked.
    std::function<void(const QString& text, bool fit)> SetProgress;
    // The hourglass (true) or the normal pointer.
    std::function<void(bool busy)> SetBusyPointer;
    // The path of the node last selected in the viewer's tree.
    std::function<QString()> SelectedNodePath;
    // The viewer after a load of data set k: its tables reset, then shown.
    std::function<void(short k)> ResetSelectedGPOS;
    std::function<void()> ShowData;
    // The replication check, brought up restored.
    std::function<void()> ShowCheckSynch;
    // Collect mode: the collect folder chosen in the Collect Data window,
    // and its next step once the archive is written.
    std::function<QString()> CollectFolder;
    std::function<void()> ContinueCollect;
    // The ADMX catalogue of a folder. Without it every .admx file of the
    // folder is listed, none with a culture.
    std::function<std::vector<AdmxCatalogueEntry>(const QString& admxFolder)> LoadADMXCatalogue;
};
inline ArchiveWindowCalls ArchiveCalls;

// Save As: writes data set 0 and its templates into a new archive folder
// (asks first when the folder already holds an archive).
void SaveArchive();
// Copies the .adm files of data set 0's GPOs with administrative-template
// rows into archiveFolder (ending with a backslash).
void LocCopyADM(const QString& archiveFolder);
// Copies a folder tree: every file and sub-folder of source into target
// (created when missing). Links to folders are not followed.
void LocCopyDir(const QString& source, const QString& target);
// Lets the user choose an archive and loads it into data set k; leaves
// CancelFlag set when nothing was loaded.
void LoadHistory(short& k);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ArchiveResetLinked();
inline const bool ArchiveResetAnchor = ArchiveResetLinked();

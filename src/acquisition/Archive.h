#pragma once
// Archives: the base data set with copies of its GPOs' administrative
// template files and of the ADMX and ADML files in use, saved into a folder
// of the user's choice and loaded back into either data set. The settings
// viewer's Save As and Load Archive commands call these; what they need of
// the viewer comes through Viewer, of other windows through ArchiveCalls.
//
//   <archive>\Settings.Txt, GPOInfo.TXT, LinkInfo.Txt, SIDInfo.Txt
//   <archive>\<domain>\<GUID>\ADM\<file>.adm
//   <archive>\PolicyDefinitions\<name>.admx, <culture>\<name>.adml
//   <archive>\Version.txt              "V2"
#include "platform/Wiring.h"

#include <QString>

#include <vector>

// The folder of the last loaded archive that holds a replication report
// (Synchreport.txt); empty otherwise.
inline QString ArchiveDataFolder;
// The folder of the archive that Load Archive opened last; emptied by a live
// load. The one-line .adm files of a collected archive name their copy
// relative to it.
inline QString LoadedArchiveFolder;

// One .admx file of the ADMX folder as its catalogue lists it.
struct AdmxCatalogueEntry {
    QString Name;             // without ".admx"
    QString FallbackCulture;  // "en-US"; empty when the file names none
    bool Listed = true;
    // The namespaces it uses that no file of the folder provides; the file
    // is copied all the same, and the save says so when it ends.
    QStringList MissingNamespaces;
};

// What archives call in other windows; app/ installs each. The settings
// viewer's own services come through Viewer (acquisition/ViewerServices.h).
struct ArchiveWindowCalls {
    // The directory chooser, modal, preset with path and sub-folder name;
    // false when the user cancelled, else path and subDir hold the answer.
    Hook<bool(const QString& title, QString& path, QString& subDir)> ChooseDirectory{
        QStringLiteral("ArchiveCalls.ChooseDirectory"), QStringLiteral("the directory chooser")};
    // The replication check, brought up restored.
    Hook<void()> ShowCheckSynch{QStringLiteral("ArchiveCalls.ShowCheckSynch"), QStringLiteral("the replication check")};
    // The ADMX catalogue of a folder. Without it every .admx file of the
    // folder is listed, none with a culture.
    Hook<std::vector<AdmxCatalogueEntry>(const QString& admxFolder)> LoadADMXCatalogue{
        QStringLiteral("ArchiveCalls.LoadADMXCatalogue"), QStringLiteral("the ADMX catalogue")};
};
inline ArchiveWindowCalls ArchiveCalls;

// Save As: writes data set 0 and its templates into a new archive folder
// (asks first when the folder already holds an archive).
void SaveArchive();
// Copies the .adm files of data set 0's GPOs with administrative-template
// rows into archiveFolder (ending with a backslash); false when a file or
// folder of them could not be made.
bool LocCopyADM(const QString& archiveFolder);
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

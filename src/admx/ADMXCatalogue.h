#pragma once
// The PolicyDefinitions catalogue: one TemplateFiles row per .admx file of a
// folder (a data set's stored folder, or the local ADMX folder: source 2),
// with the namespaces each file provides and uses and its fallbackCulture,
// and for each used namespace the row of the same source that provides it.
// The header of every file is kept in the cache file ADMXFileDATA.TXT of the
// work folder and reused while the file's date has not changed.
#include "acquisition/Archive.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

#include <vector>

// One line of the cache file.
struct ADMXCatalogueEntry {
    QString Name;
    double FileDate = 0;
    NamespaceRef Target;
    QString FallbackCulture;
    std::vector<NamespaceRef> Using{1};
};
// The entries read from the cache at the last scan (element 0 holds none).
inline std::vector<ADMXCatalogueEntry> ADMXCatalogue(1);
// The analysis edition's Save As catalogues source 2 while this is set: the
// scan then leaves the editor's caption alone.
inline bool ArchiveCatalogueLoad = false;

// The cache file: TEMP\Varnek\ADMXFileDATA.TXT; empty when the work folder
// does not exist (no cache then).
QString ADMXCacheFile();

// Scans the source's folder once per run (until the flags are cleared);
// returns the effective source. The window, when given, shows the progress
// in its caption.
short LoadADMXCatalogue(TemplateTreeHost* window, short source);
// Save As: the ADMX folder's files as its catalogue lists them, each with
// the culture of its own language file and the namespaces it uses that the
// folder lacks. A missing namespace is no box here: the save copies the
// file as it is and says so at its end.
std::vector<AdmxCatalogueEntry> ArchiveCatalogueEntries(const QString& admxFolder);
bool ScanPolicyDefinitions(TemplateTreeHost* window, const QString& folder, short source);
// Fills the namespaces, fallbackCulture and FileDate of row CurrentFileIndex.
void ReadADMXHeader(TemplateTreeHost* window);
// Marks the file for loading (and, explicit, as chosen) and every file whose
// namespace it uses; false when one of them has no file.
bool MarkADMXFileNeeded(qint32 fileIndex, bool explicitChoice);

bool ADMXCatalogueResetLinked();
inline const bool ADMXCatalogueResetAnchor = ADMXCatalogueResetLinked();

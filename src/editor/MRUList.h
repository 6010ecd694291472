#pragma once
// The recently used template files: at most ten full paths under
// HKEY_CURRENT_USER\Software\Morvit\Quintal\MRU, values "List  1" (the most
// recent) to "List  10", the whole key rewritten on every change. The main
// window's LoadMRUList and AddMRUList build its File menu entries from here.
#include "templatemodel/TemplateTree.h"

#include <QString>
#include <QStringList>

#include <functional>

// Software\Morvit\Quintal\MRU
QString MRUKey();
constexpr int MRUMaxEntries = 10;

// "List" and the slot number with its leading blank: "List  1".
QString MRUValueName(int slot);
// The stored paths, slot 1 first; a missing key gives none.
QStringList ReadMRUList();
// The menu caption of a path (shortened past 30 characters).
QString MRUCaption(const QString& path);
// Makes the path the most recent entry (a path already listed in any
// letter case moves up, with the new letter case) and rewrites the key.
void AddMRUPath(const QString& path);
// The full path of an ADMX file of the model: folder, "\", name, ".admx".
QString ADMXFilePath(qint32 file);
// Whether the path opens as an ADMX file (it ends in ".admx", any case).
bool IsADMXPath(const QString& path);
// Choosing an entry: records the path first, then false with "Cannot
// locate file '<path>'" when the file does not exist (it stays first).
bool RecordAndCheckMRUFile(const QString& path);
// Opens an .admx entry: catalogues the local ADMX folder, finds the path
// there, marks it and its prerequisites and loads them into the window,
// the caption showing the path meanwhile. The messages name what failed;
// false when nothing was loaded. busy(true/false) sets the hourglass.
bool OpenMRUADMXFile(TemplateTreeHost& window, const QString& path,
                     const std::function<void(bool)>& busy = std::function<void(bool)>());

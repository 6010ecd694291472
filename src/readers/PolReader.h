#pragma once
// Registry.pol (the PReg format) of one side of a GPO: parsed once per side
// into PolFileSettings, each entry given to the extension that owns its key,
// then moved into NewSettings for the extension being read.
#include "acquisition/GpoModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The file parsed into PolFileSettings during the running side's pass (empty
// when none yet). Reset with PolFileSettings at the start of each pass, so a
// file without entries, or a damaged one, is parsed and reported once.
inline QString PolFileParsedPath;

// Empties PolFileSettings and forgets the parsed file: the start of a pass.
void ResetPolFileSettings();

// Parses PReg bytes into rows appended to PolFileSettings (GPOSource
// gpoIndex, Class and UserMach the side, ExtInt by the key-prefix table
// against extensionList). Returns the message text for the user: empty when
// the file was read cleanly, else the problems found, without the file name.
QString ParsePolBytes(const QByteArray& bytes, qint32 gpoIndex, short side, const QString& extensionList);

// The extension that owns a key: the first key-prefix row that begins the
// key, when that row's extension GUID is in the list; else Admin Template.
short PolKeyExtension(const QString& key, const QString& extensionList);

// Parses the file into PolFileSettings (nothing when it is missing or
// empty) and shows one message box naming the file when it is damaged. The
// side comes from the GPO folder's Machine or User sub-folder of the path.
void ReadPolFileEntries(const QString& path, qint32 gpoIndex, const QString& extensionList);

// The extensions whose settings a GPO keeps in its Registry.pol files: the
// analysis load reads the file for each of them, and the template editor
// takes every row of them as the set's registry settings.
bool IsRegistryPolExtension(short ext);

// The template editor's use: PolFileSettings emptied, the file of one side
// parsed with the extension list of EFS Recovery, PolicyPak and Enterprise
// QoS, nothing marked and nothing copied. Returns every entry (element 0
// unused), those three extensions' with their own ExtInt; PolFileSettings
// keeps them too.
std::vector<SettingEntry> LoadDotPolfileForEditor(const QString& path, qint32 gpoIndex);

// The extension LoadDotPolfileForEditor gives a row of this key, so rows the
// template editor takes from a data set read as a live set's do.
short EditorPolKeyExtension(const QString& key);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool PolReaderResetLinked();
inline const bool PolReaderResetAnchor = PolReaderResetLinked();

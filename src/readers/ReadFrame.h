#pragma once
// Reading one GPO's SYSVOL folder into setting rows: GPT.INI for the
// version, then each side's extension list, one reader per client-side
// extension. Every reader appends rows to NewSettings (from 1); the loader
// moves them into Settings afterwards. The GPO being read is the last entry
// of GPOs.
#include "acquisition/GpoModel.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// The extension-table index of the extension whose files are being read; 0
// when its GUID is not in the table. Keeps its last value after a load.
inline short CurrentExt = 0;

// The side (0 Machine, 1 User) of the pass that is running, taken from the
// GPO folder's own Machine/User sub-folder.
inline short CurrentSide = 0;

// The pause between the three tries at a GPO's gpt.ini (milliseconds).
inline int GptIniRetryWaitMs = 1000;

// The GPO folder without a trailing backslash: <policies root><{GUID}>.
void FetchFiles(const QString& gpoFolder, qint32 gpoIndex, const QString& userExtensions,
                const QString& machineExtensions);

// One side: sideFolder is the GPO folder followed by "\Machine\" or "\User\".
void ProcessExtensions(const QString& sideFolder, qint32 gpoIndex, const QString& extensionList);

// One row of the load-status window's error list (through the window while
// a load runs; only traced without one).
void AddLoadError(const QString& comment, const QString& policy, const QString& domain);

// --- The readers ProcessExtensions calls, one per extension kind. ---
// Each takes the file (or folder) path as a Windows path and the GPO index.
void ProcessFDeployIni(const QString& path, qint32 gpoIndex);   // Documents & Settings\Fdeploy.ini
void ProcessINIFile(const QString& path, qint32 gpoIndex);      // scripts.ini, OSCfilter.ini
void ProcessAASFiles(const QString& folder, qint32 gpoIndex);   // Applications\*.AAS
void ProcessPolFile(const QString& path, qint32 gpoIndex);      // GptTmpl.inf
void ProcessIE(const QString& folder, qint32 gpoIndex);         // MICROSOFT\IEAK\ .
void ProcessXMLFile(const QString& path, qint32 gpoIndex);      // PolicyMaker\Registry.XML
void ProcessPreferences(const QString& path, qint32 gpoIndex);  // Preferences\<kind>\<kind>.xml
// Registry.pol of a side, parsed once per pass into PolFileSettings; moves
// the entries that belong to the extension CurrentExt into NewSettings.
void LoadDotPolfile(const QString& path, qint32 gpoIndex, const QString& extensionList);

// --- Shared by the readers. ---

// Appends an empty row to NewSettings with GPOSource gpoIndex, ExtInt
// CurrentExt, Class 2 and UserMach CurrentSide; returns it (valid until the
// next append).
SettingEntry& AppendSettingRow(qint32 gpoIndex);

// The side of a path inside a GPO folder: the component after the last
// braced-GUID component is "Machine" (0) or "User" (1); without a GUID
// component, the last component named Machine or User; else CurrentSide.
// A folder above the GPO that happens to be called "User" does not count.
short SideOfPath(const QString& path);

// Marks extension CurrentExt present on the side of path in the last GPO
// entry (the file of that extension was read for the side).
void MarkExtensionPresent(const QString& path);

// Reads a whole SYSVOL file; a failure is shown in a box naming the file.
bool ReadGpoFile(const QString& path, QByteArray& bytes);

// A line of a SYSVOL text file without characters 254 and 255, which
// separate the columns of Preferences rows.
QString RemoveReservedChars(QString line);
// The same in place: a text without them is left as it is, shared or not.
void StripReservedChars(QString& text);
// Whether a text holds character 254 or 255.
bool HoldsReservedChars(QStringView text);
// The text without characters 254 and 255: the text itself when it holds
// neither (nearly always), else a stripped copy made in scratch.
const QString& WithoutReservedChars(const QString& text, QString& scratch);

// A name as UpperText upper-cases it, compared with upper-case ASCII names:
// an ASCII name (nearly every element and attribute name) is compared in
// place, any other is upper-cased once. It reads the name in place, so the
// name must outlive it unchanged.
class UpperName {
public:
    explicit UpperName(const QString& name);
    // Inline: readers ask it for name after name, most of another length.
    bool Is(QLatin1StringView upper) const {
        if (!ascii_) return upper_ == upper;
        if (text_.size() != upper.size()) return false;
        const char16_t* p = text_.utf16();
        const char* u = upper.data();
        for (qsizetype i = 0; i < upper.size(); ++i) {
            char16_t c = p[i];
            if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
            if (c != char16_t(static_cast<unsigned char>(u[i]))) return false;
        }
        return true;
    }

private:
    QStringView text_;
    QString upper_;  // made only for a name with characters outside ASCII
    bool ascii_ = true;
};

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ReadFrameResetLinked();
inline const bool ReadFrameResetAnchor = ReadFrameResetLinked();

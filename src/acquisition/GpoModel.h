#pragma once
// The GPO model: the GPOs of the configured domains, the containers they are
// linked to, the links and every setting found in the GPOs' files, for two
// data sets (0 base, 1 alternate) side by side in the same arrays. Each data
// set occupies one contiguous range of every array: First(k)+1 to
// First(k)+Num(k). Element 0 of every array holds no record.
#include "acquisition/DomainInfo.h"

#include <QString>

#include <array>
#include <vector>

// One cell of a GPO's range table: its rows of one side and extension.
struct ExtRange {
    qint32 First = 0;     // index in Settings of the last row before the block
    qint32 Count = 0;     // rows First+1 .. First+Count
    bool Listed = false;  // the GPO names the extension for that side, or its file was read there

    bool operator==(const ExtRange&) const = default;
};

struct GPOEntry {
    quint32 RevisionNumber = 0;  // version in GPT.INI: user part in the high 16 bits, unsigned
    QString Domain;              // short name of the GPO's domain
    QString GUID;                // with braces
    QString ADsPath;             // "LDAP://" server "/" distinguished name
    QString name;                // display name
    double WhenChanged = 0;      // day-count dates (days since 30 December 1899)
    double WhenCreated = 0;
    QString Allowlist;  // trustees joined by ";"
    QString Denylist;
    short Flags = 0;           // 1 user part disabled, 2 machine part disabled, 3 both
    qint32 VersionNumber = 0;  // user part in the high 16 bits, machine part in the low
    qint32 Loopback = 0;       // 0 none, 1 value deleted, 2 merge, 3 replace
    QString WMIFilter;
    // [side][extension index]: side 0 Machine, 1 User; indexes 0..LastExtIndex.
    std::array<std::vector<ExtRange>, 2> ExtSettings;
    qint32 Spare = 0;  // carried through the snapshot's GPO file only
    bool HasSettings = false;
    bool HasMachineSettings = false;
    bool HasUserSettings = false;
    QString RootDirectory;  // \\server\Sysvol\<dns>\Policies\ of the GPO's domain
    bool Selected = false;  // takes part in the views
    // Its SYSVOL folder could not be read in the load that made it (missing,
    // or closed to the user): its rows and GPT.INI version say nothing about
    // its contents. Never written to snapshots or archives.
    bool FilesUnread = false;
    // The link diagram's marks: never written to snapshots or archives.
    bool Placed = false;     // its box exists
    bool Displayed = false;  // its box is shown in the current view
    bool Unlinked = false;   // placed without any link of its data set
    bool Changed = false;    // the comparison found it different
    QString ChangeText;      // the comparison's reason

    bool operator==(const GPOEntry&) const = default;
};

struct OUEntry {
    QString Domain;
    QString ADsPath;  // "[Domain]", "CN=Computers", "CN=USERS", or server prefix and DN
    QString name;     // display path
    QString GPLink;
    qint32 GPOptions = 0;  // 1 = inheritance blocked
    qint32 Parent = 0;     // OU index of the parent; 0 for a domain root and a site
    short Numlinks = 0;    // ConnectionEntry records of the container
    short Level = 0;       // nesting depth
    bool Special = false;  // a site
    // The link diagram's marks: never written to snapshots or archives.
    qint32 HiddenBy = 0;        // the OU whose collapsed subtree holds this one; 0 = shown
    bool LinksHidden = false;   // its link lines are hidden (stored between runs)
    bool HasChildLine = false;  // the tree line below it exists
    bool Displayed = false;     // its box is shown in the current view
    bool Placed = false;        // its box exists
    bool Changed = false;       // the comparison found it different
    QString ChangeText;         // the comparison's reason

    bool operator==(const OUEntry&) const = default;
};

struct ConnectionEntry {
    qint32 OUSource = 0;    // OU index of the container holding the link
    qint32 GPOSource = 0;   // GPOs index of the linked GPO; -1 for a placeholder
    short LinkOptions = 0;  // 1 disabled, 2 enforced, 3 both
    short LinkOrder = 0;    // position in the container's gPLink, counted from the end
    // The link diagram's marks: never written to snapshots or archives.
    bool Drawn = false;      // its line exists
    bool Displayed = false;  // its line is shown
    bool Matched = false;    // the comparison found the same link on the other side

    bool operator==(const ConnectionEntry&) const = default;
};

struct SettingEntry {
    qint32 GPOSource = 0;  // GPOs index of the GPO the setting comes from
    QString Name;
    QString Type;
    QString Value;
    QString KeyPath;
    qint32 Class = 0;    // 0/1 Registry.pol Machine/User, 2 file-based extension, 3 Preferences item
    short UserMach = 0;  // side: 0 Machine, 1 User
    short ExtInt = 0;    // extension table index of the owning extension

    bool operator==(const SettingEntry&) const = default;
};

// Indexes in the model are kept in 32 bits, so more than 32767 GPOs, OUs or
// links in both data sets together still index correctly.
inline std::vector<GPOEntry> GPOs(1);
// The analysis edition's settings viewer has loaded its GPO data.
inline bool GPODataLoaded = false;
inline std::vector<OUEntry> OU(1);
inline std::vector<ConnectionEntry> Connection(1);
inline std::vector<SettingEntry> Settings(1);
// Rows of the one GPO being read (from 1), and of one Registry.pol file.
inline std::vector<SettingEntry> NewSettings(1);
inline std::vector<SettingEntry> PolFileSettings(1);

// Ranges per data set: First is the index before the set's first record.
inline std::array<qint32, 2> FirstGPO{}, NumGPO{};
inline std::array<qint32, 2> FirstOU{}, NumOU{};
inline std::array<qint32, 2> FirstSettings{}, NumSettings{};
inline std::array<qint32, 2> FirstConnection{}, NumConnection{};

// The data set the running load fills (0 or 1).
inline short LoadSet = 0;

// A copy of the configured domain whose objects are being loaded.
inline DomainEntry CurrentDomain;

// The last index of the extension table: every range table covers
// extensions 0 to this. Set when the model arrays are created.
inline int LastExtIndex = 0;

// Positions of built-in extension rows the model's readers name (the
// built-in rows keep these positions on every machine).
constexpr short FolderRedirectionRow = 1;

// Start-up: every array holds element 0 only (its range table sized to
// extensions 0..lastExtension), all ranges 0.
void CreateGpoModelArrays(int lastExtension);

// Appends an empty GPO entry with its range table sized; returns its index.
qint32 AddGpoEntry();
// Sizes the range table of every GPO entry to 0..LastExtIndex, keeping cells.
void SizeExtTables();

// Before data set k is loaded: moves the other data set to the front of
// every array, renumbers its cross-references, drops data set k's records
// and makes data set k start after the other one (its counts 0). Returns the
// number of moved setting rows whose source GPO ended up below 1.
int MoveOtherDataSetToFront(short k);

// After a load (finished or cancelled): each Num(k) from the array bounds.
void SetDataSetCounts(short k);

// Mode 0 the machine part (low 16 bits), 1 the user part (high 16 bits),
// any other both as "machine-user"; both unsigned.
QString GPOVersionText(qint32 version, short mode);

// A GUID of the form {8-4-4-4-12} hex digits: the only form used in a path.
bool IsGuidForm(QStringView guid);

// Setting rows of GPO g on side s (sum of the Counts of extensions from
// firstExt upwards).
qint32 SideSettingCount(const GPOEntry& gpo, int side, int firstExt = 0);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool GpoModelResetLinked();
inline const bool GpoModelResetAnchor = GpoModelResetLinked();

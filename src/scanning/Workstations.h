#pragma once
// The workstations of the results screen and the GPOs their scans reported:
// the records, the scan settings file (include and exclude rules) and one
// results file per domain in the same folder, the online list, the merge of
// the directory's computers, the include test and the judging of a scanned
// workstation against data set 0 of the GPO model.
//
// Arrays are 1-based (element 0 holds no record). Workstations holds one
// block per domain in domain order, each block sorted by upper-cased name.
#include "platform/Wiring.h"
#include "scanning/Module1.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TextLineWriter;

// One GPO a scanned workstation applied (ScannedGPOs), or one link of a
// what-if chain.
struct AppliedGPO {
    QString Domain;   // short name of the GPO's domain
    QString GPOGuid;  // folder name: the GUID in braces
    short Class = 0;  // 0 Machine, 1 User
    short ExtIndex = 0;
    QString GPOName;
    qint32 GPOIndex = 0;  // GPOs index in data set 0; 0 until judged
    short Order = 0;
    qint32 Version = 0;
    QString LinkPath;  // distinguished name of the container whose link applied it
    short LinkState = 0;
    QString Status;
    bool Excluded = false;
    QString LinkDomain;
    qint32 Loopback = 0;
    qint32 NextApplied = 0;
    qint32 SummaryLink = 0;
    qint32 SummarySeq = 0;
};

struct Workstation {
    QString Name;
    short DomainIndex = 0;
    qint32 FirstApplied = 0;
    qint32 LastApplied = 0;  // below FirstApplied when the scan reported no GPO
    double ScanTime = 0;     // day-count date; 0 = no results
    QString UserName;
    short UserDomainIndex = 0;  // -1 not reported, 0 a domain not configured
    bool Online = false;
    QString WinVersion;
    bool Included = false;
    qint32 Loopback = 0;
    bool Hidden = false;
};

// Per domain, index 0 for exclusion lines naming no configured domain.
struct DomainScanFlag {
    bool Changed = false;  // its results file must be written at the next save
    bool ExcludeMachines = false;
    bool ExcludeUsers = false;
    qint32 FirstOnline = 1;  // its range in OnlineWorkstations
    qint32 LastOnline = 0;
};

struct OnlineEntry {
    QString Name;
    short DomainIndex = 0;
};

struct ADComputer {
    QString Name;
    bool Recent = false;  // its object changed within the last 60 days
};

// The domains whose results files the load reads and the save writes, from
// 1: the configured domains, or one stand-in while an archive is shown (its
// first subfolder's name and the file "pcdata2.txt"). DomainInfo itself is
// never replaced.
struct ResultsDomain {
    QString Domain;    // short name
    QString DNSName;   // empty for the archive's stand-in
    QString FileName;  // the results file's name in the folder of the settings file
};

inline std::vector<AppliedGPO> ScannedGPOs(1);
inline std::vector<Workstation> Workstations(1);
inline std::vector<Workstation> LoadedWorkstations(1);
inline std::vector<DomainScanFlag> DomainScanFlags(1);
inline QStringList PCIncludeMasks{QString(), QStringLiteral("*")};
inline QStringList PCExcludeMasks{QString()};
inline std::vector<OnlineEntry> OnlineWorkstations(1);
inline std::vector<ADComputer> ADComputers(1);
inline std::vector<ResultsDomain> ResultsDomains(1);

// The row being judged (CheckItsCurrent reads and writes it).
inline AppliedGPO CurrentScannedGPO;
// The workstation whose answer the scan master stored last: its name
// ("NAME.dns.domain") and its Workstations index.
inline QString LastScannedName;
inline qint32 LastScannedIndex = 0;
// The notice about results kept in the temporary folder was shown in this run.
inline bool TempWarningShown = false;

// The scan settings file (a Windows path) and its folder, where every
// results file lies.
inline QString PCFilePath;
inline QString PCFileFolder;

// The clock of the 60-day rule: now as a day-count date (optional; empty:
// the wall clock).
inline Hook<double()> WorkstationClock{QStringLiteral("WorkstationClock"), QStringLiteral("a clock"),
                                       EntryKind::Optional};

// What the load and save show on the results window while they run; the
// window registers itself while it is open.
class WorkstationProgress {
public:
    virtual ~WorkstationProgress() = default;
    // The window's caption, repainted.
    virtual void ShowCaption(const QString&) {}
    // The save progress label, repainted.
    virtual void ShowSaveStatus(const QString&) {}
};
inline ServiceSlot<WorkstationProgress> WorkstationWindow{QStringLiteral("WorkstationWindow")};

// ---- One line, one block ----

// Cuts the first TAB-separated field off the line and returns it; without
// a TAB the whole line, which becomes empty.
QString TruncFast(QString& line);
// Applies one results-file line to LoadedWorkstations or ScannedGPOs. A
// line with a TAB is always a GPO row (a GPO may be named "[x]").
void ProcessPCLine(const QString& line);
// Writes the block of workstation index when it is Included and scanned.
void SaveOnePC(TextLineWriter& out, qint32 index);
// 0 no user, 1 user domain not reported, 2 its users excluded, 3 scanned.
short GetWorkstationUserState(qint32 index);

// ---- Include and exclude rules ----

// A mask compares only its text before the first "*" ("*" alone matches
// every name); a mask without "*" must equal the name.
bool MaskMatches(const QString& mask, const QString& name);
bool IsIncluded(qint32 index);

// ---- Load and save ----

// The settings file's path for a window that opens now: collect mode's
// folder, the open archive's PCDATA.TXT, the stored working file, else
// %TEMP%\Varnek.TXT with the one-time notice. Sets PCFilePath and PCFileFolder.
void ChooseResultsFile(const QString& collectFolder);
// The text before the path's last "\" (or "/"); empty when it has none.
QString FolderOfPath(const QString& path);
// Rebuilds every array from the settings file, the online list and the
// domains' results files.
void LoadPCDATA();
// Builds OnlineWorkstations and each domain's online range.
void LoadOnlinePCs();
// Reads net view's output (Online.TXT, a Windows path) into the online list.
void ReadOnlineList(const QString& onlineFile);
// Writes the settings file and every changed domain's results file; false
// when something could not be written (told to the user; the Changed flags
// of what was not written stay set, the old files stay as they were).
bool SavePCFile();

// ---- Directory computers ----

// Fills ADComputers with the computer accounts below a domain's
// distinguished name; progress gets the count so far (at most once a
// second). A directory error is told to the user; what was read stays.
bool EnumerateComputers(const QString& domainDn, const std::function<void(qint32 count)>& progress);
// Inserts the ADComputers entries (all, or only the Recent ones) missing
// from domain d's block of Workstations at their place in name order.
void InsertDirectoryComputers(short d, bool all);

// ---- Judging a scanned workstation ----

// The first GPO of data set 0 with that domain (short name) and GUID, no
// letter case; 0 when none.
qint32 FindScannedGpo(const QString& domain, const QString& guid);
// 0 domain not configured, 1 GPO not in data set 0, 2 another version, 3 current.
short CheckItsCurrent();
// GPOs are found through a table of data set 0 built on first use; a pass
// over many workstations begins here, so the table is that of the model as
// it is now (it is also built again whenever data set 0 changes size or place).
void JudgeAgainstCurrentModel();
// The workstation reported a Windows version below 5 (or no number).
bool IsOldWindows(const Workstation& w);
// True when every GPO the workstation applied is current.
bool CheckItOut2(qint32 w);
// Order right-aligned in three characters.
QString OrderText(short order);

// One row of the details list.
struct DetailRow {
    QString Name, Version, Type, ExtType, Order, LinkUsed;
    short ExtIndex = 0;
    bool Old = false;  // version old or GPO unknown: red, "**"
};
// Mode 1 fills rows (judged, GPOIndex stored); mode 2 appends the report
// lines to LineBuffer. Returns the user state (userState when the
// workstation's Windows is too old to judge).
short CheckItOut(qint32 w, short mode, std::vector<DetailRow>* rows, short userState = 0);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool WorkstationsResetLinked();
inline const bool WorkstationsResetAnchor = WorkstationsResetLinked();

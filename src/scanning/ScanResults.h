#pragma once
// The scan master's work list, its slots and the processing of the answers
// its scanners write: after a full workstation scan an answer becomes the
// workstation's record and its applied GPOs; after a version check of the
// domain controllers it becomes cells of the replication grids and rows of
// the synchronisation error list. The master's window (MonitorScans) drives
// this module from its timer; the module reaches the results screen's lists
// only through ScanLists, so it runs without a window.
#include "platform/Wiring.h"
#include "scanning/Module1.h"
#include "scanning/Workstations.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <vector>

inline constexpr int ScanRingSize = 31;  // positions 0 to 30

struct ScanRequest {
    qint32 WorkstationIndex = 0;  // full scan: its Workstations index; version check: 0
    bool Assigned = false;
    QString RequestName;  // the name sent to the scanner
    short Slot = 0;
};

struct ScanSlot {
    bool Busy = false;  // a scanner was started here, or an old one still holds its result file
    qint32 ProcessedCount = 0;
    qint32 WaitingCount = 0;
    qint32 ResultCursor = 0;  // last result-file record read
    qint32 ControlCursor = 0;
    bool ResultOpen = false;
    QString ControlPath;  // Windows path; the result file is this path and ".Out"
    std::vector<QString> AssignedRing = std::vector<QString>(ScanRingSize);
    short RingRead = 0;
    short RingWrite = 0;
    QString CurrentMachine;  // from the last naming text, trimmed and upper-cased
};

// Requests 1..TotalRequests (element 0 unused), rebuilt for every run.
inline std::vector<ScanRequest> ScanRequests(1);
// Slots 1..40 (element 0 unused); they keep their state between runs.
inline std::vector<ScanSlot> ScanSlots(ScanSlotCount + 1);
// Slots used in this run.
inline short SlaveCount = 0;
// The workstation whose full-scan answer came last: one variable with the
// results screen's own name for it (its Workstations index beside it).
inline QString& CurrentScanMachine = LastScannedName;

// The counters of a run, which the answers move and the window shows.
struct ScanRunCounters {
    qint32 TotalRequests = 0;
    qint32 ProcessedTotal = 0;    // machines announced
    qint32 OutstandingTotal = 0;  // handed out, not yet announced
    short OfflineCount = 0;
    short NoAccessCount = 0;
};
inline ScanRunCounters ScanCounters;

// The results screen's two lists as the scan reads and changes them. The
// default answers are those of a screen that is not open: no rows.
class ScanListAccess {
public:
    virtual ~ScanListAccess() = default;
    // The list the scan was started from: 0 scanned, 1 without results.
    virtual short ScanIndex() const { return 0; }
    virtual int RowCount(short /*list*/) const { return 0; }
    // The row's ItemData: its Workstations index.
    virtual qint32 RowData(short /*list*/, int /*row*/) const { return 0; }
    virtual bool RowSelected(short /*list*/, int /*row*/) const { return false; }
    // The row of that workstation from list 1 to the end of list 0, same
    // text and ItemData.
    virtual void MoveToScanned(qint32 /*workstation*/) {}
    // The screen's results must be saved after the scan.
    virtual void SetMustSave() {}
};
inline ServiceSlot<ScanListAccess> ScanLists{QStringLiteral("ScanLists")};

// ---- The work list and the hand-out ----

// Scanners for a run of that many requests: 0; 1 and 2 alike; 3 to 19
// round(n / 5 + 2); 20 to 599 round(n / 20 + 6); 30 from 600 on (halves to even).
short SlaveCountFor(qint32 requests);
// Machines a slot is topped up to: round(remaining / (active + 1) + 2) held
// within 3 to 7, then no more than remaining.
qint32 BatchSize(qint32 remaining, short activeSlaves);
// The name a workstation is requested by: NAME.dns.domain, or NAME alone
// without a domain.
QString WorkstationRequestName(qint32 workstation);
// Fills ScanRequests from the selection (ScanFullData: the selected online
// workstations of the list scanned, last row first; else the selected rows
// of every configured domain's grid), sets the totals and SlaveCount and
// forgets the lookups of the previous run.
void BuildScanRequests();

// ---- The answers ----

// Reads and handles every text of a slot's result file (open) up to the
// record's Status.
void ProcessData(short slot, const ScanStatusRecord& status, QFile& resultFile);
// A full-scan answer in LineBuffer for the machine (upper-cased).
void ProcessNew(const QString& machine);
// A version-check answer in LineBuffer for the controller (NAME.dns.domain).
void ProcessVersionScan(const QString& machine);
// The user part, "-", the machine part (its low 16 bits); "?-?" for -1.
QString BuildAnswer(qint32 version);
// The answer's value cut at each CR into LineBuffer (1..LineCount).
void SplitIntoLineBuffer(const QString& value);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ScanResultsResetLinked();
inline const bool ScanResultsResetAnchor = ScanResultsResetLinked();

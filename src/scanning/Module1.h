#pragma once
// The scanner work files: the scan master hands machines to scanner processes
// through them and reads their answers back. Each slot n has a control file
// %TEMP%\PolScan\<n> that the master writes and a result file <n>.Out that
// the scanner of slot n writes. Both are files of 24-byte records numbered
// from 1: record 1 a status record, the rest chained texts of 20-character
// pieces in the system code page.
#include "platform/Process.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

inline constexpr int ScanRecordLength = 24;
inline constexpr int ScanTextLength = 20;
inline constexpr int ScanSlotCount = 40;

// Control file: -1 nothing to do yet, -2 stop, n > 0 records 2 to n hold
// texts. Result file: n > 0 records 2 to n hold texts.
inline constexpr qint32 ScanStatusWaiting = -1;
inline constexpr qint32 ScanStatusStop = -2;

// Record 1 of both files (20 bytes; the last four of the record are unused).
struct ScanStatusRecord {
    qint32 Status = 0;    // offset 0, little-endian
    double Stamp = 0;     // offset 4: when the record was written (day-count date)
    double RunStamp = 0;  // offset 12: the run the record belongs to
};

// Records 2 onward: a piece of a chained text.
struct ScanTextRecord {
    qint32 Flag = 0;  // 1 the text goes on in the next record, 2 its last piece
    QByteArray Text;  // exactly 20 code-page bytes, blank-padded
};

// The scan master's mode: true for a full workstation scan, false for the
// domain controllers' version check; its caller sets it before showing it
// and sets it back to false when it returns.
inline bool ScanFullData = false;

// The process monitor's first line while the program waits for a program it
// started; empty: "Waiting for <program> to shut down....".
inline QString MonitorCaption;

// The identity of the run: written into record 1 by PutStatusRecord.
inline double ScanRunStamp = 0;

// The day-count date of a moment in local time, and of now: the stamps are
// OLE Automation dates, as the clock on the wall shows them.
double LocalDateValue(const QDateTime& moment);
double NowDateValue();

// %TEMP%\PolScan, and the two files of a slot in it (Windows paths; open
// them through ToLinuxPath).
QString ScanWorkFolder();
QString ScanControlFile(int slot);
QString ScanResultFile(int slot);
// The scanner program in the program folder and its arguments for a slot:
// the slot number alone, so the master never goes through a shell.
QString ScannerProgram();
QStringList ScannerArguments(int slot);
StartedProcess StartScanner(int slot);

// The four record routines. The file is open for random access; the counter
// is the caller's and names the last record written or read.
void PutChainedString(QFile& file, qint32& counter, const QString& text);
QString GetChainedString(QFile& file, qint32& counter);
void PutStatusRecord(QFile& file, qint32 status);
ScanStatusRecord GetStatusRecord(QFile& file);

// One record as it lies in the file, and back; a record past the end of the
// file reads as zeros, as a random-access read of a record never written.
QByteArray ScanStatusBytes(const ScanStatusRecord& record);
ScanStatusRecord ScanStatusFromBytes(const QByteArray& bytes);
QByteArray ScanTextBytes(const ScanTextRecord& record);
ScanTextRecord ScanTextFromBytes(const QByteArray& bytes);

// Windows keeps a file open by one program from being deleted or written by
// another; on Linux advisory locks (flock) stand for that:
// - the master holds a lock on each control file while its run lasts, so a
//   scanner whose control file is no longer held knows the master has ended;
// - a scanner holds a lock on its result file while it runs, so the master
//   sees the slot busy where Windows would refuse the delete.
// Opens (creating it) a control file for reading and writing and holds it.
bool OpenScanControlFile(QFile& file, const QString& linuxPath);
// True while some process holds a lock on the file.
bool ScanFileHeld(const QString& linuxPath);
// Deletes an old result file: 0 when it is gone (or was never there), 32
// (sharing violation) while a scanner holds it, else the error code.
int DeleteScanResultFile(const QString& linuxPath);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool Module1ResetLinked();
inline const bool Module1ResetAnchor = Module1ResetLinked();

#pragma once
// Snapshot folders: one data set of the GPO model as text files (the work
// folder's last live load, an archive, the sample data), and the private
// per-GPO settings cache of the work folder. Files go through the line
// buffer, so they follow the system's code-page rule and are written to a
// temporary name and renamed.
//
//   StoredDate.txt  when the work-folder snapshot was taken, and "V3"
//   Settings.Txt    each GPO's setting rows by side and extension
//   GPOInfo.TXT     one row per GPO
//   LinkInfo.Txt    one row per domain root, container, OU and site
//   SIDInfo.Txt     the SID-to-account-name cache
//
// Text fields cannot hold a TAB or a line break in these files: a TAB, and a
// line break outside a setting's value, is written as a blank. A value's line
// breaks are written as the characters 248 (LF) and 249 (CR), which is why a
// value holding those characters itself reads back with line breaks there.
#include "acquisition/GpoModel.h"
#include "platform/Text.h"

#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>
#include <vector>

inline const QString StoredDateFile = QStringLiteral("StoredDate.txt");
inline const QString SettingsFile = QStringLiteral("Settings.Txt");
inline const QString GpoInfoFile = QStringLiteral("GPOInfo.TXT");
inline const QString LinkInfoFile = QStringLiteral("LinkInfo.Txt");
inline const QString SidInfoFile = QStringLiteral("SIDInfo.Txt");
inline const QString SnapshotFormatMark = QStringLiteral("V3");

// Which of the four model files were saved.
struct SnapshotSaveResult {
    bool SettingsSaved = false;
    bool GpoInfoSaved = false;
    bool LinkInfoSaved = false;
    bool SidInfoSaved = false;
    bool AllSaved() const { return SettingsSaved && GpoInfoSaved && LinkInfoSaved && SidInfoSaved; }
};

// Writes Settings.Txt, GPOInfo.TXT, LinkInfo.Txt and SIDInfo.Txt of data set
// k into an existing folder. A file that fails is reported by the line
// buffer's save (Abort, Retry, Ignore) and ends the save: the four are one
// set with the files the caller adds (see CommitSnapshotSet).
SnapshotSaveResult SaveSnapshot(const QString& folder, short k);

class AtomicFileSet;
// Puts the set of files written into folder (a snapshot, an archive) in
// place together (platform/AtomicFile.h), the file written last marking it
// whole; true when it did. When a rename fails every earlier file is put
// back, and one box names the file and the system's reason.
bool CommitSnapshotSet(AtomicFileSet& set, const QString& folder);

// Writes StoredDate.txt: the time now ("dd-mmm-yy HH:MM:SS", the user's
// month names) and the format mark. True when it was saved.
bool WriteStoredDate(const QString& folder);

// The work-folder snapshot after a complete live load: the four files and
// StoredDate.txt written as one set beside the earlier ones and put in place
// only when all five are on the disk, StoredDate.txt last; a failure at any
// file leaves the earlier snapshot whole with its restore stamp, so a
// partial snapshot is never offered for restoring. True when the whole
// snapshot was written.
bool StoreSnapshot(const QString& folder, short k);

// Reads <folder>\Settings.Txt into data set k: one GPO entry per GPO line and
// its setting rows. The other data set must already lie in front. A missing
// file reads as no lines.
void ReadSettingsFile(const QString& folder, short k);

// The folder path of the GPO step: completes or appends data set k's GPO
// entries from <folder>\GPOInfo.TXT (matched by GUID and domain, letter case
// ignored), adds the SIDs of <folder>\SIDInfo.Txt not yet cached, and sets
// NumGPO(k).
void LoadPolicyInfoFromFolder(short k, const QString& folder);

// The model steps of a folder load in order, without the load-status window:
// the other data set to the front, Settings.Txt, GPOInfo.TXT and SIDInfo.Txt,
// LinkInfo.Txt with the links interpreted, and the counts.
void LoadSnapshotFolder(short k, const QString& folder);

// A number field as the files write them (leading blanks skipped, the
// longest number at the front, 0 when there is none), rounded to the nearest
// whole number (halves to even) and held within the range of T.
template <class T>
T SnapshotWhole(QStringView text) {
    // Nearly every field is a whole number of a few digits: read it in place.
    // Anything longer, or with a fraction, takes the general reading.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    const bool negative = i < n && text[i] == u'-';
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    qint64 whole = 0;
    int digits = 0;
    for (; i < n && digits < 15 && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
        whole = whole * 10 + (text[i].unicode() - u'0');
    const bool general = i < n && (text[i] == u'.' || (text[i] >= u'0' && text[i] <= u'9'));
    const double v = general ? std::nearbyint(LeadingNumber(text.toString())) : double(negative ? -whole : whole);
    if (!(v > double(std::numeric_limits<T>::lowest()))) return std::numeric_limits<T>::lowest();
    if (!(v < double(std::numeric_limits<T>::max()))) return std::numeric_limits<T>::max();
    return T(v);
}

// Whether the snapshot files of a folder (those present of Settings.Txt,
// GPOInfo.TXT, LinkInfo.Txt and SIDInfo.Txt) are what the writer above
// writes: headings, the fields of their lines, no control characters, and
// every line ended (a file cut short ends inside its last line). Empty when
// they are; else the message naming the first bad file and line. The files
// are only read.
QString CheckSnapshotFiles(const QString& folder);

// ---- The per-GPO settings cache ----
// <workFolder><domain>-<GUID>.TXT; empty when the GUID is not of the form
// {8-4-4-4-12} or the domain holds a path separator, so no such name reaches
// a path.
QString GpoCacheFileName(const QString& workFolder, const QString& domain, const QString& guid);
// Line 1 "Version = " and the version in the written number form, or
// "Version = 0" when the cache must not be trusted next time; then one line
// per row (from element 1): key path, extension index, side, class, type,
// value name, value. Texts are escaped ("%" as %25, TAB %09, LF %0A, CR %0D)
// so every character comes back; last "Rows = " and the number of rows. The
// file is renamed into place but not waited for on the disk. True when it was
// saved.
bool WriteGpoCacheFile(const QString& fileName, bool trusted, quint32 revision, const std::vector<SettingEntry>& rows);
// Reads a cache file: line 1 into firstLine, the rows into rows (element 0
// unused). False, with no rows, when the file is missing, empty or damaged
// (its last line not the count of the rows read).
bool ReadGpoCacheFile(const QString& fileName, QString& firstLine, std::vector<SettingEntry>& rows);
// The same reading through the line buffer (its messages for a file that
// cannot be read included): where ReadGpoCacheFile cannot read the file's
// bytes itself, it reads this way.
bool ReadGpoCacheFileLines(const QString& fileName, QString& firstLine, std::vector<SettingEntry>& rows);

/*
 * Builds the list of machines to scan, decides how many scanners and how large the batches are,
 * and turns the scanners' answers into stored results. BuildScanRequests comes first in a run,
 * since it drops the lookups of the previous one and sets the totals the scan master works from.
 * ProcessData then reads the new records of one slot, keeps the counters and splits each answer
 * into LineBuffer and LineCount. From these shared globals ProcessNew fills a workstation and its
 * applied GPOs, or ProcessVersionScan fills rows of the synch grids, depending on ScanFullData.
 */
#include "scanning/ScanResults.h"

#include "acquisition/DomainInfo.h"
#include "foundation/OKGeneral.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchGrid.h"

#include <cmath>
#include <limits>

namespace {
const bool kRegisteredScanResults = KeepStartValues(ScanRequests, ScanSlots, SlaveCount, ScanCounters);

const QChar kTab(u'\t');
const QChar kCr(u'\r');

// A number read from an answer, rounded to the nearest whole number (halves
// to even) and held within the field's range.
template <class T>
T WholeNumber(QStringView text) {
    // 2.5 becomes 2 and 3.5 becomes 4. For a short, 70000 is held at 32767. The negated test below
    // also catches a value that is not a number, which the cast could not convert.
    const double v = std::nearbyint(LeadingNumber(text));
    if (!(v >= double(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
    if (v > double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(v);
}

// Leading and trailing blanks off (tabs stay, as in the answers' keys).
QStringView WithoutBlanks(QStringView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == QLatin1Char(' ')) ++from;
    while (to > from && text[to - 1] == QLatin1Char(' ')) --to;
    return text.mid(from, to - from);
}

bool IsKey(QStringView key, QLatin1String name) { return key.compare(name, Qt::CaseInsensitive) == 0; }

// Upper-cased full names of the rows of the list a scan reads, each to the
// Workstations indexes of its rows in row order, so each answer finds the
// first row of its name without walking the list. Made at the first answer
// of a run; a row moved out of the list leaves it.
struct RowLookup {
    bool built = false;
    // The list the rows were read from; a change of ScanIndex makes RowsNamed build them again.
    short list = 0;
    QHash<QString, std::vector<qint32>> rows;
};
RowLookup gRows;

// Extension GUIDs (upper-cased) to the first ExtDescriptor entry with it.
struct ExtLookup {
    // Size and address of ExtDescriptor when the index was built; if either differs,
    // ExtensionIndex builds it anew.
    size_t size = 0;
    const ExtDescriptorEntry* data = nullptr;
    QHash<QString, short> index;
    // The GUID asked for last and its result, to spare the hash lookup for repeated ones.
    QString lastGuid;
    short lastIndex = 0;
};
ExtLookup gExt;

void ForgetLookups() {
    gRows = RowLookup();
    gExt = ExtLookup();
}

// Gives the workstation indexes listed under a full name, or null if there are none. The pointer
// leads into gRows and ends with its next rebuild.
std::vector<qint32>* RowsNamed(const QString& machine) {
    ScanListAccess& lists = ScanLists();
    if (!gRows.built || gRows.list != lists.ScanIndex()) {
        gRows = RowLookup();
        gRows.built = true;
        gRows.list = lists.ScanIndex();
        const int count = lists.RowCount(gRows.list);
        gRows.rows.reserve(count);
        for (int r = 0; r < count; ++r) {
            const qint32 w = lists.RowData(gRows.list, r);
            // Rows whose data is no index into Workstations are left out, so the indexes handed
            // back can be used directly.
            if (w < 1 || size_t(w) >= Workstations.size()) continue;
            gRows.rows[UpperText(WorkstationRequestName(w))].push_back(w);
        }
    }
    auto it = gRows.rows.find(machine.toUpper());
    // A name whose rows have all been moved away counts as not found, so the caller can take the
    // first entry without a test.
    return it == gRows.rows.end() || it->empty() ? nullptr : &it.value();
}

short ExtensionIndex(QStringView guid) {
    if (gExt.size != ExtDescriptor.size() || gExt.data != ExtDescriptor.data()) {
        gExt = ExtLookup();
        gExt.size = ExtDescriptor.size();
        gExt.data = ExtDescriptor.data();
        // Backwards, because insert replaces: with the same GUID at 9 and 3, entry 3 goes in last
        // and wins. Entry 0 is left out, as 0 is the result for an unknown GUID.
        for (size_t e = ExtDescriptor.size() - 1; e >= 1; --e)
            gExt.index.insert(ExtDescriptor[e].GUID.toUpper(), short(e));
    }
    // The lines of one answer mostly name the extension of the line before.
    if (guid == gExt.lastGuid) return gExt.lastIndex;
    gExt.lastGuid = guid.toString();
    gExt.lastIndex = gExt.index.value(UpperText(gExt.lastGuid), 0);
    return gExt.lastIndex;
}

double ScanNow() { return WorkstationClock ? WorkstationClock() : NowDateValue(); }

// The first label of the server or domain after "\\" of a file-system path;
// "" for any other text.
QString DomainOfPath(QStringView path) {
    if (!path.startsWith(QStringLiteral("\\\\"))) return {};
    QStringView rest = path.mid(2);
    // \\corp.example.com\SysVol gives corp. A dot behind the first backslash does no harm:
    // \\server\a.b is cut to server\a here and to server below.
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) rest.truncate(dot);
    const qsizetype slash = rest.indexOf(QLatin1Char('\\'));
    if (slash >= 0) rest.truncate(slash);
    return rest.toString();
}

void AppendGpoLine(const QString& line) {
    QStringView fields[8];
    const QStringView all(line);
    qsizetype at = 0;
    // Missing fields stay empty and text behind an eighth tab is ignored. For two fields a and b
    // the position ends past the text after b, which stops the loop.
    for (int f = 0; f < 8 && at <= all.size(); ++f) {
        const qsizetype tab = all.indexOf(kTab, at);
        const qsizetype end = tab < 0 ? all.size() : tab;
        fields[f] = all.mid(at, end - at);
        at = end + 1;
    }
    AppliedGPO g;
    g.ExtIndex = ExtensionIndex(fields[0]);
    g.GPOName = fields[1].toString();
    g.GPOGuid = fields[2].toString();
    g.LinkPath = fields[3].toString();
    g.Class = WholeNumber<short>(fields[4]);
    g.Order = WholeNumber<short>(fields[5]);
    g.Version = WholeNumber<qint32>(fields[6]);
    g.Domain = DomainOfPath(fields[7]);
    // Needs the Domain set just before, as the GPO is looked up by domain and GUID together.
    g.GPOIndex = FindScannedGpo(g.Domain, g.GPOGuid);
    ScannedGPOs.push_back(std::move(g));
}

// One GPO section of a version-check answer.
struct VersionSection {
    QString key;
    QString description;
    // -1 means that no version was found; BuildAnswer shows it as ?-?.
    qint32 sysvol = -1;
    qint32 directory = -1;
};

// Writes one GPO's versions into its column of the row: one text if both sides agree, otherwise
// the Sysvol text, a backslash and the directory text in red. An error is added for a difference
// and also when both sides are missing.
void CompleteSection(short d, SynchGrid& grid, SynchRow& row, const VersionSection& s, double sysvolDate,
                     double directoryDate) {
    const int c = grid.GpoColumn(s.key, s.description);
    const QString sv = BuildAnswer(s.sysvol);
    const QString ad = BuildAnswer(s.directory);
    QString error;
    if (sv == ad) {
        row.SetCell(c, sv);
        row.SetCellColor(c, 0);
        if (sv.contains(QLatin1Char('?'))) {
            row.SetCellColor(c, SynchRed);
            error = QStringLiteral("Missing Machine and/or user Component Version");
        }
    } else {
        const QString cell = sv + QLatin1Char('\\') + ad;
        row.SetCell(c, cell);
        row.SetCellColor(c, SynchRed);
        // The place of the first question mark tells which side is missing: at 0 it comes from the
        // Sysvol text in front, further on from the directory text behind the backslash.
        const qsizetype q = cell.indexOf(QLatin1Char('?'));
        if (q < 0)
            error = QStringLiteral("Sysvol and Active directory entries differ (") + sv + QStringLiteral(" versus ") +
                    ad + QLatin1Char(')');
        else if (q == 0)
            error = QStringLiteral("No Sysvol entry found");
        else
            error = QStringLiteral("No Active Directory entry found");
    }
    // The newest change seen for the GPO, for the ages of the error list.
    QString& tag = grid.Columns[size_t(c)].Tag;
    // The column's Tag is its base text, then a tab and the newest date once one is known. The
    // date only grows and 0 counts as unknown.
    const qsizetype tab = tag.indexOf(kTab);
    const QString base = tab < 0 ? tag : tag.left(tab);
    double date = tab < 0 ? 0 : LeadingNumber(tag.mid(tab + 1));
    if (sysvolDate != 0 && sysvolDate > date) {
        tag = base + kTab + Str(sysvolDate);
        // Carried on to the next test: with 100 stored, 120 from Sysvol and 110 from the
        // directory, 120 has to stay.
        date = sysvolDate;
    }
    if (directoryDate != 0 && directoryDate > date) tag = base + kTab + Str(directoryDate);
    // After the Tag, so that the new entry can find the date of this change there.
    if (!error.isEmpty()) AddSynchError(d, row, short(c), error, d);
}

// Replaces what the row showed before with the answer in LineBuffer. An answer without lines marks
// the machine as offline and leaves the row's Tag as it was.
void StoreVersionAnswer(short d, SynchGrid& grid, SynchRow& row) {
    row.ClearGpoCells();
    row.Color = 0;
    if (LineCount == 0) {
        grid.Columns[1].Width = 800;
        row.SetCell(1, SynchOffline);
        return;
    }
    row.Tag = SynchScannedTag;
    row.SetCell(1, SynchOnline);
    VersionSection s;
    double sysvolDate = 0, directoryDate = 0;
    for (qint32 i = 1; i <= LineCount; ++i) {
        const QString& line = LineBuffer[i];
        if (line.startsWith(QLatin1Char('['))) {
            // A section is stored when the next line with an opening bracket arrives, since its
            // values come in separate lines before that.
            if (!s.key.isEmpty()) CompleteSection(d, grid, row, s, sysvolDate, directoryDate);
            s = VersionSection();
            s.key = line.mid(1);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = UpperText(line.left(eq));
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("DESCRIPTION"))
            s.description = value;
        else if (key == QLatin1String("SYSVOLVERSION"))
            s.sysvol = WholeNumber<qint32>(value);
        else if (key == QLatin1String("ADVERSION"))
            s.directory = WholeNumber<qint32>(value);
        else if (key == QLatin1String("SYSVOLDATE"))
            sysvolDate = LeadingNumber(value);
        else if (key == QLatin1String("ADDATE"))
            directoryDate = LeadingNumber(value);
    }
}
}  // namespace

// ---- The work list and the hand-out ----

short SlaveCountFor(qint32 requests) {
    // 1 or 2 requests get a scanner each, 10 get 4, 100 get 11, and from 600 on it is 30. The
    // callers also stop at ScanSlotCount.
    if (requests <= 0) return 0;
    if (requests <= 2) return short(requests);
    if (requests < 20) return short(std::nearbyint(requests / 5.0 + 2));
    if (requests < 600) return short(std::nearbyint(requests / 20.0 + 6));
    return 30;
}

qint32 BatchSize(qint32 remaining, short activeSlaves) {
    // An even share among the active scanners and one more, plus 2, held between 3 and 7. 100
    // remaining with 4 active give 22, held to 7; with 2 remaining the lower bound of 3 yields to
    // the 2 there are, and with none the result is 0.
    qint32 k = qint32(std::nearbyint(double(remaining) / (activeSlaves + 1) + 2));
    k = std::clamp(k, 3, 7);
    return std::min(k, std::max(remaining, 0));
}

QString WorkstationRequestName(qint32 workstation) {
    if (workstation < 1 || size_t(workstation) >= Workstations.size()) return {};
    const Workstation& w = Workstations[size_t(workstation)];
    // Without a usable domain the bare name serves. The same text is sent as the request and used
    // as key in RowsNamed, so both must keep being made here.
    if (w.DomainIndex == 0 || size_t(w.DomainIndex) >= DomainInfo.size()) return w.Name;
    return w.Name + QLatin1Char('.') + DomainInfo[size_t(w.DomainIndex)].DNSName;
}

void BuildScanRequests() {
    // The rows and selections may have changed since the last run, so nothing found then may be
    // reused.
    ForgetLookups();
    // Entry 0 is a placeholder, so the requests run from 1 to TotalRequests.
    ScanRequests.assign(1, ScanRequest());
    if (ScanFullData) {
        ScanListAccess& lists = ScanLists();
        const short list = lists.ScanIndex();
        // From the last row to the first. Rows not selected, and workstations not marked online,
        // make no request.
        for (int r = lists.RowCount(list) - 1; r >= 0; --r) {
            if (!lists.RowSelected(list, r)) continue;
            const qint32 w = lists.RowData(list, r);
            if (w < 1 || size_t(w) >= Workstations.size() || !Workstations[size_t(w)].Online) continue;
            ScanRequest q;
            q.WorkstationIndex = w;
            q.RequestName = WorkstationRequestName(w);
            ScanRequests.push_back(std::move(q));
        }
    } else {
        // Before the loop, which goes no further than the grids that exist.
        SizeSynchGrids();
        for (size_t d = 1; d < DomainInfo.size() && d < SynchGrids.size(); ++d)
            for (const SynchRow& row : SynchGrids[d].Rows) {
                if (!row.Selected) continue;
                ScanRequest q;
                q.RequestName = row.Text() + QLatin1Char('.') + DomainInfo[d].DNSName;
                ScanRequests.push_back(std::move(q));
            }
    }
    ScanCounters.TotalRequests = qint32(ScanRequests.size()) - 1;
    ScanCounters.ProcessedTotal = 0;
    SlaveCount = SlaveCountFor(ScanCounters.TotalRequests);
}

// ---- The answers ----

void SplitIntoLineBuffer(const QString& value) {
    // Lines count from 1, with an empty entry 0. Two lines give a count of 2 whether or not a
    // carriage return follows the second, and an empty value gives 0, which the callers take as a
    // machine without data.
    LineBuffer.clear();
    LineBuffer.append(QString());
    LineCount = 0;
    qsizetype at = 0;
    while (at < value.size()) {
        const qsizetype cr = value.indexOf(kCr, at);
        if (cr < 0) {
            LineBuffer.append(value.mid(at));
            break;
        }
        LineBuffer.append(value.mid(at, cr - at));
        at = cr + 1;
    }
    LineCount = qint32(LineBuffer.size()) - 1;
}

// Reads the slot's records from where the last call stopped up to the Status. ResultCursor lives
// in the slot, so a record is handled once even though the file is read again on each tick.
void ProcessData(short slot, const ScanStatusRecord& status, QFile& resultFile) {
    if (slot < 1 || slot > ScanSlotCount) return;
    ScanSlot& s = ScanSlots[size_t(slot)];
    // The whole records the file holds: a Status past them names records
    // that were never written (the scanner writes its texts before the
    // Status that covers them). Reading on would find only empty records.
    const qint64 held = resultFile.size() / ScanRecordLength;
    while (s.ResultCursor < status.Status) {
        if (s.ResultCursor >= held) {
            MsgBox(QStringLiteral("The scan results file '") + ScanResultFile(slot) + QStringLiteral("' names ") +
                       QString::number(status.Status) + QStringLiteral(" records but holds ") + QString::number(held) +
                       QStringLiteral(": the records it lacks are not read."),
                   vbOKOnly);
            // Once: what the Status claims is taken as read.
            s.ResultCursor = status.Status;
            break;
        }
        const QString text = GetChainedString(resultFile, s.ResultCursor);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QStringView key = WithoutBlanks(eq < 0 ? QStringView(text) : QStringView(text).left(eq));
        const QString value = eq < 0 ? QString() : WithoutBlanks(QStringView(text).mid(eq + 1)).toString();
        // A key with the number 0 names the machine whose answer begins, as in 0=pc7.corp.local;
        // the records after it hold that machine's data. The counts change here, once per machine,
        // and not with the data records.
        if (LeadingNumber(key) == 0) {
            ++ScanCounters.ProcessedTotal;
            --s.WaitingCount;
            ++s.ProcessedCount;
            // Moves on to the next name handed out, which UpdateDebug then shows as the current
            // machine.
            s.RingRead = short((s.RingRead + 1) % ScanRingSize);
            // Kept in the slot, because the data records may arrive only on a later tick.
            s.CurrentMachine = value.toUpper();
            --ScanCounters.OutstandingTotal;
            continue;
        }
        const QString upper = value.toUpper();
        // These two words are counted for the closing message and change no stored data.
        if (upper == QLatin1String("NO ACCESS")) {
            ++ScanCounters.NoAccessCount;
            continue;
        }
        if (upper == QLatin1String("OFFLINE")) {
            ++ScanCounters.OfflineCount;
            continue;
        }
        SplitIntoLineBuffer(value);
        if (ScanFullData) {
            // Set before the call, for code that reads the machine from the global instead of the
            // parameter.
            CurrentScanMachine = s.CurrentMachine;
            ProcessNew(s.CurrentMachine);
        } else {
            ProcessVersionScan(s.CurrentMachine);
        }
    }
}

void ProcessNew(const QString& machine) {
    std::vector<qint32>* rows = RowsNamed(machine);
    if (!rows) {
        MsgBox(QStringLiteral("Unexpected Workstation name:") + machine);
        return;
    }
    const qint32 index = rows->front();
    Workstation& w = Workstations[size_t(index)];
    // Nothing came back: the workstation is marked offline, and its earlier scan data stays as it
    // is.
    if (LineCount == 0) {
        w.Online = false;
        return;
    }
    ScanListAccess& lists = ScanLists();
    lists.SetMustSave();
    // In list 1 the scanned row moves to list 0. It has to leave the lookup too, so that a second
    // answer for the same name finds the next row.
    if (lists.ScanIndex() == 1) {
        lists.MoveToScanned(index);
        rows->erase(rows->begin());
    }
    if (w.DomainIndex >= 0) {
        // Grown on demand, since a domain may lie beyond the flags kept so far.
        if (DomainScanFlags.size() <= size_t(w.DomainIndex)) DomainScanFlags.resize(size_t(w.DomainIndex) + 1);
        DomainScanFlags[size_t(w.DomainIndex)].Changed = true;
    }
    w.ScanTime = ScanNow();
    // The GPOs of this scan form one unbroken stretch of ScannedGPOs, because nothing else is
    // appended during the loop. With 40 entries before and 3 GPO lines it is 40 to 42; without GPO
    // lines the last index is one below the first, an empty stretch.
    w.FirstApplied = qint32(ScannedGPOs.size());
    w.UserName.clear();
    w.WinVersion.clear();
    // The answer may lack any of these lines, so the values of the previous scan are cleared
    // first; -1 stands for no user domain.
    w.UserDomainIndex = -1;
    w.Loopback = 0;
    for (qint32 i = 1; i <= LineCount; ++i) {
        const QString& line = LineBuffer[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView key = eq < 0 ? QStringView() : WithoutBlanks(QStringView(line).left(eq));
        const QStringView value = eq < 0 ? QStringView() : QStringView(line).mid(eq + 1);
        if (IsKey(key, QLatin1String("USERNAME"))) {
            w.UserName = WithoutBlanks(value).toString();
        } else if (IsKey(key, QLatin1String("VERSION"))) {
            w.WinVersion = WithoutBlanks(value).toString();
        } else if (IsKey(key, QLatin1String("LOOPBACK"))) {
            w.Loopback = WholeNumber<qint32>(value);
        } else if (IsKey(key, QLatin1String("USERDOMAIN"))) {
            const QStringView domain = WithoutBlanks(value);
            w.UserDomainIndex = domain.isEmpty() ? short(-1) : FindDomainIndex(domain.toString());
        } else {
            // Whatever has none of the four keys is taken as a GPO line, including one with an
            // equals sign somewhere in its fields.
            AppendGpoLine(line);
        }
    }
    w.LastApplied = qint32(ScannedGPOs.size()) - 1;
    LastScannedIndex = index;
}

void ProcessVersionScan(const QString& machine) {
    // DC1.corp.local splits into DC1 and corp.local. Without a dot the whole name serves as both.
    const qsizetype dot = machine.indexOf(QLatin1Char('.'));
    const QString server = dot < 0 ? machine : machine.left(dot);
    const QString domain = dot < 0 ? machine : machine.mid(dot + 1);
    SizeSynchGrids();
    for (size_t d = 1; d < DomainInfo.size() && d < SynchGrids.size(); ++d) {
        if (DomainInfo[d].DNSName.compare(domain, Qt::CaseInsensitive) != 0) continue;
        SynchGrid& grid = SynchGrids[d];
        // No stop at the first match: all rows with this name in all domains of this DNS name get
        // the answer.
        for (SynchRow& row : grid.Rows)
            if (row.Text().compare(server, Qt::CaseInsensitive) == 0) StoreVersionAnswer(short(d), grid, row);
    }
}

QString BuildAnswer(qint32 version) { return version == -1 ? QStringLiteral("?-?") : VersionPairText(version); }

bool ScanResultsResetLinked() { return kRegisteredScanResults; }

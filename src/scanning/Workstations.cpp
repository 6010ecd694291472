/*
 * Keeps the record of which group policies were applied on each workstation, from results files to
 * memory and back. ProcessPCLine turns lines into LoadedWorkstations and ScannedGPOs, LoadPCDATA
 * merges those records domain by domain with the online names into Workstations, and SavePCFile
 * writes the changed domains out again. The check functions then compare the applied rows with
 * data set 0 of the GPO model. The shared lists hold a placeholder in slot 0, so real entries
 * start at 1, and a workstation owns the rows FirstApplied to LastApplied of ScannedGPOs, which
 * must therefore stay contiguous. ChooseResultsFile has to run before loading or saving, because
 * both use the path it sets.
 */
#include "scanning/Workstations.h"

#include "acquisition/Archive.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "acquisition/LoadControl.h"
#include "foundation/EventLoop.h"
#include "foundation/MyFileHandler.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/PingModule.h"
#include "foundation/Regedit.h"
#include "foundation/StreamedFiles.h"
#include "platform/Directory.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/TextLines.h"
#include "platform/Ui.h"
#include "platform/Workers.h"
#include "runstate/ExtensionTable.h"
#include "scanning/Module1.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {
// The initialiser makes the call, so these globals are handed to KeepStartValues while the statics
// of this unit are set up. A global added to the unit takes part only when it is put in this list.
const bool kRegisteredWorkstations =
    KeepStartValues(ScannedGPOs, Workstations, LoadedWorkstations, DomainScanFlags, PCIncludeMasks, PCExcludeMasks,
                    OnlineWorkstations, ADComputers, ResultsDomains, CurrentScannedGPO, LastScannedName,
                    LastScannedIndex, TempWarningShown, PCFilePath, PCFileFolder);

// Progress captions change at most once a second.
qint64 gLastProgress = 0;
// Answering true also starts the next interval, so ask only when a caption will really be shown.
// Loading, saving and the directory query share the one timer.
bool ProgressDue() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - gLastProgress <= 1000) return false;
    gLastProgress = now;
    return true;
}

// A number field: its leading number to the nearest integer; a value that
// does not fit the field reads as 0.
template <class T>
T FieldNumber(QStringView text) {
    // Blanks around the number, as the files write them.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    // i stays on the first character after the blanks, which may be the sign, and j moves on to
    // the first digit.
    qsizetype j = i;
    if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) ++j;
    // An empty field, or a sign with nothing after it, goes to the slower path below.
    bool digitsOnly = j < text.size();
    qint64 whole = 0;
    for (qsizetype k = j; k < text.size() && digitsOnly; ++k) {
        const char16_t c = text[k].unicode();
        // Blanks may follow the digits when nothing else does: "12 " is read here as 12, while "12
        // 3" is left to LeadingNumber.
        if (c == u' ') {
            for (qsizetype t = k; t < text.size(); ++t) digitsOnly = digitsOnly && text[t] == QLatin1Char(' ');
            break;
        }
        // The test on k - j lets at most 16 digits through, so whole stays far below the limit of
        // qint64 and cannot overflow.
        if (c < u'0' || c > u'9' || k - j > 15)
            digitsOnly = false;
        else
            whole = whole * 10 + (c - u'0');
    }
    double v;
    if (digitsOnly)
        v = double(text[i] == QLatin1Char('-') ? -whole : whole);
    else
        v = std::nearbyint(LeadingNumber(text.toString()));
    // The range is tested before the cast because converting a double that does not fit an integer
    // type is undefined. 40000 read for a short gives 0.
    if (!std::isfinite(v) || v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
        return 0;
    return T(v);
}

// The results domain of a short name (blanks and case ignored); 0 when none.
short ResultsDomainIndex(const QString& name) {
    // Trimming matters because the headers and "Domain =" lines may carry a blank around the name.
    // The stored domain names are upper-cased but not trimmed.
    const QString wanted = name.trimmed().toUpper();
    for (size_t i = 1; i < ResultsDomains.size(); ++i)
        if (ResultsDomains[i].Domain.toUpper() == wanted) return short(i);
    return 0;
}

// The domain names of the rows, one text each: thousands of rows share it.
QString SharedDomainText(QStringView name) {
    // QString shares its buffer between copies, so a run of rows from one domain allocates the
    // name once. One name is remembered, and the static makes this a function for a single thread.
    static QString last;
    if (name != last) last = name.toString();
    return last;
}

// Slot 0 and indexes out of range give an empty text, so a record of an unknown domain can still
// be written.
QString ResultsDomainName(qint32 index) {
    return index >= 1 && size_t(index) < ResultsDomains.size() ? ResultsDomains[size_t(index)].Domain : QString();
}

// Unlike ResultsDomainName this accepts index 0, the slot that unknown domains fall into. The
// pointer goes stale as soon as DomainScanFlags is assigned again, as LoadPCDATA does.
DomainScanFlag* FlagsOf(qint32 d) {
    return d >= 0 && size_t(d) < DomainScanFlags.size() ? &DomainScanFlags[size_t(d)] : nullptr;
}

// A domain without flags counts as not excluded.
bool MachinesExcluded(qint32 d) {
    const DomainScanFlag* f = FlagsOf(d);
    return f && f->ExcludeMachines;
}

void ShowCaption(const QString& text) { WorkstationWindow().ShowCaption(text); }

// The configured domains as the results files know them.
void UseConfiguredDomains() {
    // One entry is pushed for each DomainInfo entry after the placeholder, so the same index d
    // fits DomainInfo, ResultsDomains and DomainScanFlags. Much of the code below relies on that.
    ResultsDomains.assign(1, ResultsDomain());
    for (size_t d = 1; d < DomainInfo.size(); ++d) {
        ResultsDomain r;
        r.Domain = DomainInfo[d].Domain;
        r.DNSName = DomainInfo[d].DNSName;
        // Collect mode keeps the first domain's results under a fixed name.
        r.FileName = CollectMode && d == 1 ? QStringLiteral("pcdata2.txt") : r.DNSName;
        ResultsDomains.push_back(r);
    }
}

// Reads a file line by line (a missing file has no lines).
template <class F>
void ForEachLine(const QString& fileName, F&& f) {
    // One QString is used for the whole file, so a handler that wants to keep a line must copy it.
    TextLineReader reader;
    if (!OpenFileStreamed(fileName, reader, 12)) return;
    QString line;
    while (reader.Next(line)) f(line);
}

// Ends the row range of the last record at the newest row. A record without rows gets LastApplied
// one below FirstApplied, for example 10 and 9, and loops over it do nothing. Calling it again
// before more rows arrive changes nothing.
void CloseLastLoaded() {
    if (LoadedWorkstations.size() > 1) LoadedWorkstations.back().LastApplied = qint32(ScannedGPOs.size()) - 1;
}

// The TAB test keeps a policy row whose name begins with "[" from being taken for a header. No
// closing bracket is expected, and the writers here put none.
bool IsBlockHeader(const QString& line) {
    return line.startsWith(QLatin1Char('[')) && !line.contains(QLatin1Char('\t'));
}

// (domain, GUID) upper-cased to the first GPO of data set 0 with them,
// built again whenever data set 0 is not the one it was built from.
struct GpoLookup {
    // These four values identify the data set the index was built from. A count of -1 matches no
    // loaded set, so the first search builds the index. The data pointer is compared but not
    // followed.
    qint32 first = -1, count = -1;
    const GPOEntry* data = nullptr;
    size_t size = 0;
    QHash<QString, qint32> index;
};
GpoLookup gLookup;

// The TAB keeps the two parts apart: "AB" with "C" and "A" with "BC" would otherwise give the same
// key.
QString LookupKey(const QString& domain, const QString& guid) {
    return UpperText(domain) + QLatin1Char('\t') + UpperText(guid);
}

// LineCount is raised first and then used as the index, so it is the position of the newest line
// and the buffer must hold LineCount + 1 entries.
void AppendLine(const QString& line) {
    ++LineCount;
    if (LineBuffer.size() <= LineCount) LineBuffer.resize(LineCount + 1);
    LineBuffer[LineCount] = line;
}

QString ExtensionNameWorkstations(short ext) {
    return ext >= 1 && size_t(ext) < ExtDescriptor.size() ? ExtDescriptor[size_t(ext)].Name : QString();
}

// A clock set in WorkstationClock replaces the system time. It has to use the same scale as
// GeneralizedTimeToDate, because EnumerateComputers subtracts one from the other.
double NowWorkstations() { return WorkstationClock ? WorkstationClock() : NowDateValue(); }
}  // namespace

// Returns an index into GPOs, or 0 when data set 0 has no such policy. The comparison below
// notices a replaced or resized list but not texts edited in place. Those are caught further down
// for hits only, so call JudgeAgainstCurrentModel after such edits.
qint32 FindScannedGpo(const QString& domain, const QString& guid) {
    if (gLookup.first != FirstGPO[0] || gLookup.count != NumGPO[0] || gLookup.data != GPOs.data() ||
        gLookup.size != GPOs.size()) {
        gLookup = GpoLookup();
        gLookup.first = FirstGPO[0];
        gLookup.count = NumGPO[0];
        gLookup.data = GPOs.data();
        gLookup.size = GPOs.size();
        gLookup.index.reserve(NumGPO[0]);
        // The set covers the slots after FirstGPO[0]: with a first of 0 and a count of 3 these are
        // 1, 2 and 3. The sum is taken in 64 bits so that it cannot overflow.
        for (qint64 g = qint64(FirstGPO[0]) + 1; g <= qint64(FirstGPO[0]) + NumGPO[0]; ++g) {
            if (g < 1 || size_t(g) >= GPOs.size()) break;
            const QString key = LookupKey(GPOs[size_t(g)].Domain, GPOs[size_t(g)].GUID);
            // QHash::insert would replace an earlier entry, so the test is what lets the first of
            // two equal policies win.
            if (!gLookup.index.contains(key)) gLookup.index.insert(key, qint32(g));
        }
    }
    const qint32 g = gLookup.index.value(LookupKey(domain, guid), 0);
    // A model changed in place since: look again from scratch.
    if (g > 0 && (GPOs[size_t(g)].GUID.compare(guid, Qt::CaseInsensitive) != 0 ||
                  GPOs[size_t(g)].Domain.compare(domain, Qt::CaseInsensitive) != 0)) {
        // A null pointer no longer matches GPOs.data(), which forces the second call to build the
        // index from the present texts.
        gLookup.data = nullptr;
        return FindScannedGpo(domain, guid);
    }
    return g;
}

// ---- One line, one block ----

QString TruncFast(QString& line) {
    // Cuts the first field off the line: "A\tB" returns "A" and leaves "B". Without a TAB the
    // whole line is the field and the line becomes empty, so reading past the last field yields
    // empty texts.
    const qsizetype p = line.indexOf(QLatin1Char('\t'));
    if (p < 0) {
        QString all = line;
        line.clear();
        return all;
    }
    QString field = line.left(p);
    line.remove(0, p + 1);
    return field;
}

// Takes one line of a results file and needs no state but the lists themselves: key lines go to
// the newest record, and rows go to the end of ScannedGPOs. A header opens a record, a known key
// sets one of its fields, and whatever remains is stored as a policy row.
void ProcessPCLine(const QString& line) {
    if (IsBlockHeader(line)) {
        // This has to come before the push_back, since it works on the last record in the list.
        CloseLastLoaded();
        Workstation w;
        w.Name = line.mid(1).trimmed();
        // The next free slot, which the first row of this record will take.
        w.FirstApplied = qint32(ScannedGPOs.size());
        // -1 means that no user domain was recorded, whereas 0 means that one was recorded but is
        // not known here. GetWorkstationUserState and SaveOnePC tell the two apart.
        w.UserDomainIndex = -1;
        LoadedWorkstations.push_back(w);
        if (ProgressDue())
            ShowCaption(QStringLiteral("Loaded ") + Str(qint64(LoadedWorkstations.size() - 1)) +
                        QStringLiteral(" Workstations"));
        return;
    }
    // A line with a TAB goes straight to the row code, so a policy name containing "=" cannot be
    // mistaken for a key.
    if (!line.contains(QLatin1Char('\t'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed().toUpper();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // The position of a key in this list is its case number in the switch below. A key added
        // here needs its own case, or it would land in the default and overwrite Loopback.
        static const QStringList keys{QStringLiteral("SCAN TIME"),  QStringLiteral("USERNAME"),
                                      QStringLiteral("DOMAIN"),     QStringLiteral("USERDOMAIN"),
                                      QStringLiteral("WINVERSION"), QStringLiteral("LOOPBACK")};
        const qsizetype k = keys.indexOf(key);
        if (k >= 0) {
            // A key that comes before any header has no record to go to and is dropped.
            if (LoadedWorkstations.size() <= 1) return;
            Workstation& w = LoadedWorkstations.back();
            switch (k) {
                case 0: w.ScanTime = LeadingNumber(value); break;
                // The text after "=" is kept as it stands, blanks included, and SaveOnePC writes
                // it straight after "=", so it survives a load and a save unchanged.
                case 1: w.UserName = value; break;
                // An unknown name gives 0. LoadPCDATA files such a record under no domain, so
                // outside an archive it does not reach Workstations.
                case 2: w.DomainIndex = ResultsDomainIndex(value); break;
                case 3: w.UserDomainIndex = ResultsDomainIndex(value); break;
                case 4: w.WinVersion = value; break;
                default: w.Loopback = FieldNumber<qint32>(value); break;
            }
            return;
        }
    }
    // The row's eight fields, cut off one TAB at a time as TruncFast does,
    // without copying what is left of the line each time.
    QStringView rest(line);
    // The fields are views into line and hold only while it lives, which is why the texts that are
    // kept go through toString.
    auto next = [&rest]() {
        const qsizetype p = rest.indexOf(QLatin1Char('\t'));
        const QStringView field = p < 0 ? rest : rest.left(p);
        // Once the last field is taken the rest is empty, so a short row fills its remaining text
        // fields with empty strings instead of failing.
        rest = p < 0 ? QStringView() : rest.mid(p + 1);
        return field;
    };
    // The fields are read in the order in which SaveOnePC writes them, so a change to one needs
    // the same change in the other.
    AppliedGPO g;
    g.GPOName = next().toString();
    g.ExtIndex = FieldNumber<short>(next());
    g.Class = FieldNumber<short>(next());
    g.Version = FieldNumber<qint32>(next());
    g.LinkPath = next().toString();
    g.Order = FieldNumber<short>(next());
    g.Domain = SharedDomainText(next());
    g.GPOGuid = next().toString();
    // A row read before any header belongs to no workstation, because the first record starts its
    // range after it.
    ScannedGPOs.push_back(std::move(g));
}

void SaveOnePC(TextLineWriter& out, qint32 index) {
    if (index < 1 || size_t(index) >= Workstations.size()) return;
    const Workstation& w = Workstations[size_t(index)];
    // Records that were not scanned or not included are left out of the file. Included must
    // therefore be up to date before a save.
    if (!w.Included || w.ScanTime == 0) return;
    auto line = [&out](QLatin1StringView key, const QString& value) {
        out.Add(key);
        out.Add(value);
        out.EndLine();
    };
    line(QLatin1StringView("["), w.Name);
    // The blank after the number, here and in the rows below, is part of the layout, and
    // FieldNumber accepts it.
    line(QLatin1StringView("Scan Time ="), Str(w.ScanTime) + QLatin1Char(' '));
    line(QLatin1StringView("Domain ="), ResultsDomainName(w.DomainIndex));
    line(QLatin1StringView("UserName ="), w.UserName);
    // The line is left out for -1 so that the next load finds "not recorded" again. With 0 it is
    // written with an empty name.
    if (w.UserDomainIndex >= 0) line(QLatin1StringView("UserDomain ="), ResultsDomainName(w.UserDomainIndex));
    line(QLatin1StringView("WinVersion ="), w.WinVersion);
    line(QLatin1StringView("LoopBack ="), Str(qint64(w.Loopback)) + QLatin1Char(' '));
    const QLatin1Char tab('\t');
    // The lower bound keeps the placeholder row in slot 0 out, and the size test stops a range
    // that reaches past the list.
    for (qint64 i = std::max<qint64>(w.FirstApplied, 1); i <= w.LastApplied && size_t(i) < ScannedGPOs.size(); ++i) {
        const AppliedGPO& g = ScannedGPOs[size_t(i)];
        out.Add(g.GPOName);
        out.Add(tab);
        out.AddNumber(g.ExtIndex);
        out.Add(QLatin1StringView(" \t"));
        out.AddNumber(g.Class);
        out.Add(QLatin1StringView(" \t"));
        out.AddNumber(g.Version);
        out.Add(QLatin1StringView(" \t"));
        out.Add(g.LinkPath);
        out.Add(tab);
        out.AddNumber(g.Order);
        out.Add(QLatin1StringView(" \t"));
        out.Add(g.Domain);
        out.Add(tab);
        out.Add(g.GPOGuid);
        out.EndLine();
    }
}

// Tells how far the user rows of a record count: 0 for no such record or no user name, 1 for no
// recorded user domain, 2 for a domain whose users are excluded, 3 for usable. CheckItOut lists
// user rows for 3 alone.
short GetWorkstationUserState(qint32 index) {
    if (index < 1 || size_t(index) >= Workstations.size()) return 0;
    const Workstation& w = Workstations[size_t(index)];
    if (w.UserName.isEmpty()) return 0;
    if (w.UserDomainIndex == -1) return 1;
    const DomainScanFlag* f = FlagsOf(w.UserDomainIndex);
    if (f && f->ExcludeUsers) return 2;
    return 3;
}

// ---- Include and exclude rules ----

bool MaskMatches(const QString& mask, const QString& name) {
    // Compares the text before the first "*" and ignores what follows it: "PC-*" and "PC-*X" both
    // match "PC-01", and "*" matches any name. Without a star the whole name must be equal. Case
    // counts here, so both sides must already be upper case, as LoadPCDATA and IsIncluded make
    // them.
    const qsizetype star = mask.indexOf(QLatin1Char('*'));
    if (star < 0) return mask == name;
    return QStringView(name).left(star) == QStringView(mask).left(star) && name.size() >= star;
}

// An excluded domain decides first, then at least one include mask must match, and then any
// exclude mask rules the machine out. With include "PC*" and exclude "PC9*", PC12 is in and PC90
// is out.
bool IsIncluded(qint32 index) {
    if (index < 1 || size_t(index) >= Workstations.size()) return false;
    const Workstation& w = Workstations[size_t(index)];
    if (MachinesExcluded(w.DomainIndex)) return false;
    const QString name = w.Name.trimmed().toUpper();
    bool included = false;
    // Slot 0 of both mask lists is an empty placeholder that would match an empty name, so the
    // loops start at 1.
    for (qsizetype i = 1; i < PCIncludeMasks.size() && !included; ++i) included = MaskMatches(PCIncludeMasks[i], name);
    if (!included) return false;
    for (qsizetype i = 1; i < PCExcludeMasks.size(); ++i)
        if (MaskMatches(PCExcludeMasks[i], name)) return false;
    return true;
}

// ---- Load and save ----

void ChooseResultsFile(const QString& collectFolder) {
    // Collect mode comes first, then a loaded archive, then the folder from the registry, and the
    // Temp directory last. The two globals set at the end are what LoadPCDATA and SavePCFile work
    // from.
    QString path;
    if (CollectMode) {
        path = collectFolder + QStringLiteral("\\Data\\PCDATA.txt");
        // A settings file left by an earlier collection would otherwise be read back by
        // LoadPCDATA, with its masks and excludes.
        KillFileLogged(path, 2);
    } else if (!LoadedArchiveFolder.isEmpty()) {
        path = LoadedArchiveFolder + QStringLiteral("\\PCDATA.TXT");
    } else {
        path = GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + QStringLiteral("\\Directories"),
                            QStringLiteral("Store PC File"), 0, 0, true);
        if (path.isEmpty()) {
            if (!TaskWizardRunning && !TempWarningShown)
                MsgBox(QStringLiteral("Scan results will be held in your Temp directory.") + Cr + Cr +
                           QStringLiteral("Use File/Set Working Directory to save elsewhere."),
                       vbOKOnly);
            // Set even when the task wizard held the message back, so it does not appear later
            // either while this flag stands.
            TempWarningShown = true;
            path = JoinWinPath(Environ(QStringLiteral("TEMP")), QStringLiteral("Varnek.TXT"));
        }
    }
    PCFilePath = path;
    // The results file of each domain is looked for in the folder of the settings file.
    PCFileFolder = FolderOfPath(path);
}

// "C:\Data\PC.TXT" gives "C:\Data". A bare file name gives an empty text, which SavePCFile takes
// to mean that there is no folder to create.
QString FolderOfPath(const QString& path) {
    // A path of this computer outside the world may use "/".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : path.left(slash);
}

// Rebuilds the whole workstation state in three steps: the settings file with its masks and
// excludes, the online names, and then one merge per domain. The lists are started afresh, so
// indexes and pointers into them from before the call are void.
void LoadPCDATA() {
    DomainScanFlags.assign(DomainInfo.size(), DomainScanFlag());
    UseConfiguredDomains();
    LoadedWorkstations.assign(1, Workstation());
    ScannedGPOs.assign(1, AppliedGPO());
    PCIncludeMasks = QStringList{QString()};
    PCExcludeMasks = QStringList{QString()};

    // The sections from Include to DomainExcludes stand in the order of sectionNames, one higher,
    // because a match is turned into Section(found + 1). "PC INCLUDE" is found at 0 and becomes 1.
    // Extend both together.
    enum class Section { None, Include, Exclude, Required, Allowed, DomainExcludes, Data };
    Section state = Section::None;
    bool olderLayout = false;
    static const QStringList sectionNames{QStringLiteral("PC INCLUDE"), QStringLiteral("PC EXCLUDE"),
                                          QStringLiteral("REQUIRED GPO"), QStringLiteral("ALLOWED GPO"),
                                          QStringLiteral("DOMAIN EXCLUDES")};
    ForEachLine(PCFilePath, [&](const QString& line) {
        if (IsBlockHeader(line)) {
            const QString upper = line.toUpper();
            qsizetype found = -1;
            for (qsizetype i = 0; i < sectionNames.size() && found < 0; ++i)
                if (upper.contains(sectionNames[i])) found = i;
            if (found >= 0) {
                state = Section(found + 1);
                return;
            }
            // A header that names no section is a workstation, which marks the older layout, where
            // the records sit in the settings file itself.
            state = Section::Data;
            olderLayout = true;
            ProcessPCLine(line);
            return;
        }
        if (line.trimmed().isEmpty()) return;
        switch (state) {
            case Section::Include: PCIncludeMasks.append(line.trimmed().toUpper()); break;
            case Section::Exclude: PCExcludeMasks.append(line.trimmed().toUpper()); break;
            // These two sections are read past and not kept. SavePCFile does not write them, so
            // they are gone after the next save.
            case Section::Required:
            case Section::Allowed: break;
            case Section::DomainExcludes: {
                // The line is four letters ("Mach", "User") and a domain.
                if (line.size() < 4) break;
                DomainScanFlag* f = FlagsOf(FindDomainIndex(line.mid(4)));
                if (!f) break;
                if (line.left(4).toUpper() == QLatin1String("MACH"))
                    f->ExcludeMachines = true;
                else
                    f->ExcludeUsers = true;
                break;
            }
            // Lines before the first section header are treated as workstation data too.
            case Section::None:
            case Section::Data:
                olderLayout = true;
                ProcessPCLine(line);
                break;
        }
    });
    // Without an include mask IsIncluded would turn every machine away, so an empty list comes to
    // mean all names.
    if (PCIncludeMasks.size() <= 1) PCIncludeMasks.append(QStringLiteral("*"));

    const bool archive = !LoadedArchiveFolder.isEmpty() && !CollectMode;
    if (olderLayout) {
        // The workstation blocks of the older layout are converted in memory:
        // they stay loaded and join the merge below as if read first from
        // their domains' files. Every domain is marked changed, so the next
        // save writes them all in the current layout; nothing is written
        // while reading (an archive is never written by opening it).
        CloseLastLoaded();
        for (size_t d = 1; d < DomainScanFlags.size(); ++d) DomainScanFlags[d].Changed = true;
    }

    ShowCaption(QStringLiteral("Loading Online Workstations"));
    // The list is reset here because ReadOnlineList appends to it and LoadOnlinePCs does not clear
    // it.
    OnlineWorkstations.assign(1, OnlineEntry());
    if (archive) {
        // An archive has no online list: its one results file stands for
        // every domain.
        ResultsDomain r;
        r.Domain = MyDir1(LoadedArchiveFolder + QStringLiteral("\\*.*"), true);
        r.FileName = QStringLiteral("pcdata2.txt");
        ResultsDomains.assign(1, ResultsDomain());
        ResultsDomains.push_back(r);
    } else {
        LoadOnlinePCs();
    }

    // Each domain's online names in name order (stable, so equal names keep
    // the order net view gave them).
    std::vector<QString> onlineUpper(OnlineWorkstations.size());
    // The upper-cased names run parallel to OnlineWorkstations. Sorting has to move both, since
    // the merge compares with one and copies from the other at the same index.
    for (size_t i = 1; i < OnlineWorkstations.size(); ++i)
        onlineUpper[i] = OnlineWorkstations[i].Name.trimmed().toUpper();
    for (size_t d = 0; d < DomainScanFlags.size(); ++d) {
        const qint32 first = DomainScanFlags[d].FirstOnline, last = DomainScanFlags[d].LastOnline;
        // No online names were recorded for this domain, or the range does not fit the list.
        if (first < 1 || last < first || size_t(last) >= OnlineWorkstations.size()) continue;
        std::vector<size_t> order(size_t(last - first + 1));
        for (size_t i = 0; i < order.size(); ++i) order[i] = size_t(first) + i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return onlineUpper[a] < onlineUpper[b]; });
        // The entries are first gathered in sorted order and then written back. Writing them
        // straight into the range would overwrite entries not yet read.
        std::vector<OnlineEntry> entries;
        std::vector<QString> uppers;
        entries.reserve(order.size());
        for (size_t i : order) {
            entries.push_back(OnlineWorkstations[i]);
            uppers.push_back(onlineUpper[i]);
        }
        for (size_t i = 0; i < order.size(); ++i) {
            OnlineWorkstations[size_t(first) + i] = std::move(entries[i]);
            onlineUpper[size_t(first) + i] = std::move(uppers[i]);
        }
    }

    Workstations.assign(1, Workstation());
    // Loaded records by domain, in the order read: a record joins its
    // domain's merge only when that domain's file has been read already.
    std::vector<std::vector<size_t>> byDomain(ResultsDomains.size());
    // The next loaded record to be filed under its domain. It carries on from one domain to the
    // next, so each record is filed once.
    size_t bucketed = 1;
    for (size_t d = 1; d < ResultsDomains.size(); ++d) {
        if (MachinesExcluded(qint32(d))) continue;
        ForEachLine(JoinWinPath(PCFileFolder, ResultsDomains[d].FileName), [](const QString& line) {
            // An empty line would otherwise end up as a policy row without a name.
            if (!line.isEmpty()) ProcessPCLine(line);
        });
        // No header follows the last record of the file, and the merge below moves records away
        // with the range they have, so the range must be closed first.
        CloseLastLoaded();
        // In an archive the records belong to its one entry whatever domain they name. This has to
        // happen before they are filed by DomainIndex.
        if (archive)
            for (size_t i = 1; i < LoadedWorkstations.size(); ++i) LoadedWorkstations[i].DomainIndex = 1;
        ShowCaption(QStringLiteral("Sorting..."));
        for (; bucketed < LoadedWorkstations.size(); ++bucketed) {
            const short di = LoadedWorkstations[bucketed].DomainIndex;
            // A record of an unknown domain has index 0 and is filed nowhere, so it takes no part
            // in the merge.
            if (di >= 1 && size_t(di) < byDomain.size()) byDomain[size_t(di)].push_back(bucketed);
        }
        std::vector<size_t>& mine = byDomain[d];
        // upper and order count positions in mine, not in LoadedWorkstations, which is why a
        // record is reached below as mine[order[p]].
        std::vector<QString> upper(mine.size());
        std::vector<size_t> order(mine.size());
        for (size_t i = 0; i < mine.size(); ++i) {
            upper[i] = LoadedWorkstations[mine[i]].Name.trimmed().toUpper();
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return upper[a] < upper[b]; });

        // Merge the loaded records with the domain's online names.
        const DomainScanFlag& f = DomainScanFlags.size() > d ? DomainScanFlags[d] : DomainScanFlag();
        qint64 k = f.FirstOnline;
        // Clamped to the list, so that k can be used as an index without another test of the upper
        // bound.
        const qint64 lastOnline = std::min<qint64>(f.LastOnline, qint64(OnlineWorkstations.size()) - 1);
        size_t p = 0;
        Workstations.reserve(Workstations.size() + order.size() + size_t(std::max<qint64>(0, lastOnline - k + 1)));
        while (p < order.size() || k <= lastOnline) {
            const bool haveOnline = k <= lastOnline && k >= 1;
            const bool haveLoaded = p < order.size();
            // Steps over positions below 1, which hold no online name.
            if (!haveOnline && k <= lastOnline) {
                ++k;
                continue;
            }
            // Both sides are in name order, and a side that has run out gives way to the other.
            // With A and C online and A and B loaded, A is taken from the file as online, B as
            // offline, and C becomes a new record. An online name is paired with at most one
            // loaded record.
            const int cmp = !haveOnline   ? 1
                            : !haveLoaded ? -1
                                          : QString::compare(onlineUpper[size_t(k)], upper[order[p]]);
            if (cmp == 0) {
                // The loaded record supplies the data because it holds the scan results. The entry
                // left behind in LoadedWorkstations is emptied by the move and must not be read
                // for its contents.
                Workstation w = std::move(LoadedWorkstations[mine[order[p]]]);
                w.Online = true;
                Workstations.push_back(std::move(w));
                ++p;
                ++k;
            } else if (cmp < 0) {
                Workstation w;
                w.Name = onlineUpper[size_t(k)];
                w.DomainIndex = OnlineWorkstations[size_t(k)].DomainIndex;
                w.Online = true;
                Workstations.push_back(std::move(w));
                ++k;
            } else {
                Workstation w = std::move(LoadedWorkstations[mine[order[p]]]);
                w.Online = false;
                Workstations.push_back(std::move(w));
                ++p;
            }
        }
    }
    // Outside an archive the conversion is kept: the settings file and every
    // domain's file are written from what was merged, which holds every record.
    if (olderLayout && !archive) {
        // SaveOnePC skips records that are not included, so the flag has to be worked out before
        // the save.
        for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Included = IsIncluded(qint32(i));
        SavePCFile();
    }
    ShowCaption(QStringLiteral("Group Policies Applied"));
}

namespace {
// The online list without net view: the domain's computer accounts that
// answer a ping, pinged many at a time so that silent machines do not cost
// one time-out each.
void PingDomainComputers(short d, QStringList& lines) {
    if (size_t(d) >= DomainInfo.size()) return;
    const DomainEntry& domain = DomainInfo[size_t(d)];
    if (!EnumerateComputers(domain.DomainStructure, nullptr)) {
        // What was read before the error is still pinged.
    }
    std::vector<QString> names, addresses;
    // Names are resolved one after another on this thread, between the startup and cleanup calls,
    // so the parallel part works on finished addresses.
    SocketsStartup();
    for (size_t i = 1; i < ADComputers.size(); ++i) {
        QString name = ADComputers[i].Name;
        // Keeps what follows the last backslash. Without one, lastIndexOf gives -1 and the whole
        // name stays.
        name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        if (name.isEmpty()) continue;
        // The full name within this domain is tried first, because a short name may resolve to a
        // machine elsewhere.
        QString address = HostToAddress(name + QLatin1Char('.') + domain.DNSName);
        if (address.isEmpty()) address = HostToAddress(name);
        if (address.isEmpty()) continue;
        // Names that cannot be resolved were skipped above, so names and addresses stay parallel.
        names.push_back(name);
        addresses.push_back(address);
    }
    SocketsCleanup();
    // One char per machine lets the workers write their own elements at the same time. A vector of
    // bool packs several flags into one byte, and parallel writes to it would collide.
    std::vector<char> answered(names.size(), 0);
    // The pings wait on the network, not the processors: up to 64 at once,
    // while this thread keeps the windows answering.
    WorkerPool pool(int(std::min<size_t>(names.size(), 64)) + 1, "ping");
    // This thread takes no pings itself; while it waits it lets events run, so a silent machine
    // does not freeze the windows.
    WorkerRun how;
    how.callerWorks = false;
    how.breathEvery = std::chrono::milliseconds(10);
    how.breathe = [] {
        LetEventsRun(50);
        return true;
    };
    pool.Run(
        names.size(),
        [&](size_t i) {
            IcmpEchoReply reply;
            answered[i] = SendIcmpEcho(addresses[i], QStringLiteral("Test Data"), reply, MinimumPingTimeout) == 0;
        },
        how);
    // The answers are collected after the run, so the list follows the directory order and not the
    // order of the replies. The leading backslashes imitate net view, so ReadOnlineList can read
    // either source.
    for (size_t i = 0; i < names.size(); ++i)
        if (answered[i]) lines << QStringLiteral("\\\\") + names[i].toUpper();
}
}  // namespace

// Gets the online names through a list file: either net view or the pings fill Online.TXT, and
// ReadOnlineList then appends its names to OnlineWorkstations. Domains with excluded machines are
// not asked.
void LoadOnlinePCs() {
    const QString online = JoinWinPath(Environ(QStringLiteral("TEMP")), QStringLiteral("Online.TXT"));
    // The net view branch opens the file for appending, so names from an earlier run would mix
    // with the new ones.
    KillFileLogged(online, 2);
    std::vector<short> domains;
    for (size_t d = 1; d < ResultsDomains.size(); ++d)
        if (!MachinesExcluded(qint32(d))) domains.push_back(short(d));
    if (domains.empty()) {
        MsgBox(QStringLiteral("There are no domains selected for Scanning.") + Cr + Cr +
                   QStringLiteral("Use 'File/Edit Exclude List' to select one."),
               vbOKOnly);
        return;
    }
    MonitorCaption = QStringLiteral("Scanning for Online Workstations");
    const QString net = JoinWinPath(Environ(QStringLiteral("windir")), QStringLiteral("system32\\Net.exe"));
    const QString userDomain = Environ(QStringLiteral("USERDOMAIN"));
    const QString onlineLinux = ToLinuxPath(online);
    QDir().mkpath(QFileInfo(onlineLinux).absolutePath());
    // When Net.exe is not found, the computer accounts are pinged instead.
    if (!MyDir1(net).isEmpty()) {
        // net view of each domain, its output appended after the domain's line.
        for (short d : domains) {
            const QString shortName = ResultsDomains[size_t(d)].Domain;
            QFile file(onlineLinux);
            if (file.open(QIODevice::Append)) {
                file.write(EncodeSystemText(QStringLiteral("[") + shortName + QStringLiteral(" ") + CrLf));
                // Closed before the launch so that the header is in the file ahead of the output
                // that Net.exe adds.
                file.close();
            }
            QStringList arguments{QStringLiteral("View")};
            // The user's own domain is asked for without naming it.
            if (shortName.compare(userDomain, Qt::CaseInsensitive) != 0)
                arguments << QStringLiteral("/Domain:") + shortName;
            LaunchAndWaitArgs(net, arguments, true, online);
        }
    } else {
        // The same layout as above, a header for each domain followed by its machines, but
        // collected in memory and written in one go.
        QStringList lines;
        for (short d : domains) {
            lines << QStringLiteral("[") + ResultsDomains[size_t(d)].Domain + QStringLiteral(" ");
            PingDomainComputers(d, lines);
        }
        QString error;
        if (!WriteFileAtomically(onlineLinux, EncodeSystemText(lines.join(CrLf) + CrLf), &error))
            DebugLog(QStringLiteral("Unable to write the online list ") + online + QStringLiteral(": ") + error);
    }
    MonitorCaption.clear();
    ReadOnlineList(online);
    // A size of 1 is just the placeholder, which means that no name was found.
    if (OnlineWorkstations.size() <= 1) {
        const QString dns = DomainInfo.size() > 1 ? DomainInfo[1].DNSName : QString();
        const QString shortName = DomainInfo.size() > 1 ? DomainInfo[1].Domain : QString();
        MsgBox(QStringLiteral("No Workstations detected.") + Cr +
                   QStringLiteral("This may be because the Short Domain Name for ") + dns + QStringLiteral(" is not ") +
                   shortName + Cr + Cr + QStringLiteral("The Short Domain Name can be modified in the Setup screen"),
               vbOKOnly);
    }
}

// Reads the list in order and remembers the domain of the last header. The names of a domain thus
// form one run, given by FirstOnline and LastOnline: two names under the first header and one
// under the second make 1 to 2 and 3 to 3. Lines that are neither headers nor machine names, such
// as table headings, are ignored.
void ReadOnlineList(const QString& onlineFile) {
    short d = 0;
    ForEachLine(onlineFile, [&d](const QString& line) {
        if (line.startsWith(QLatin1Char('['))) {
            d = ResultsDomainIndex(line.mid(1));
            // The slot the next name will take. Without names LastOnline is not set here.
            if (DomainScanFlag* f = FlagsOf(d)) f->FirstOnline = qint32(OnlineWorkstations.size());
        } else if (line.startsWith(QLatin1String("\\\\"))) {
            // Keeps the machine name and drops the remark: "\\pc01   Reception" becomes PC01. When
            // there is no TAB, left(-1) returns the whole line.
            QString name = line.left(line.indexOf(QLatin1Char('\t'))).toUpper().trimmed();
            const qsizetype blank = name.indexOf(QLatin1Char(' '));
            if (blank >= 0) name.truncate(blank);
            name = name.mid(2);
            OnlineWorkstations.push_back(OnlineEntry{name, d});
            if (DomainScanFlag* f = FlagsOf(d)) f->LastOnline = qint32(OnlineWorkstations.size()) - 1;
        }
    });
}

// Writes the settings file first and then the file of each domain marked as changed. The mark is
// cleared one domain at a time, so after a failure a later save tries again just those still
// unwritten. Returns false if anything could not be written.
bool SavePCFile() {
    if (!PCFileFolder.isEmpty() && !QFileInfo(ToLinuxPath(PCFileFolder)).isDir()) MakeDirLogged(PCFileFolder);
    auto report = [](const QString& path, const QString& error, bool openFailed) {
        MsgBox((openFailed ? QStringLiteral("Error Opening file '") : QStringLiteral("Error saving data to '")) + path +
                   QStringLiteral("'") + Cr + error,
               vbOKOnly);
    };
    QString error;
    bool openFailed = false;
    const bool settingsWritten = WriteSystemTextLines(
        ToLinuxPath(PCFilePath),
        [](TextLineWriter& out) {
            // The headings need no closing bracket, but they must contain the texts in
            // sectionNames of LoadPCDATA, where case is ignored.
            out.Add(QLatin1StringView("[PC INCLUDE"));
            out.EndLine();
            for (qsizetype i = 1; i < PCIncludeMasks.size(); ++i) {
                out.Add(PCIncludeMasks[i]);
                out.EndLine();
            }
            out.Add(QLatin1StringView("[PC Exclude"));
            out.EndLine();
            for (qsizetype i = 1; i < PCExcludeMasks.size(); ++i) {
                out.Add(PCExcludeMasks[i]);
                out.EndLine();
            }
            out.Add(QLatin1StringView("[DOMAIN EXCLUDES"));
            out.EndLine();
            for (size_t d = 1; d < ResultsDomains.size() && d < DomainScanFlags.size(); ++d) {
                // The four letters in front of the domain are what LoadPCDATA cuts off again. A
                // domain excluded both ways gets two lines.
                if (DomainScanFlags[d].ExcludeMachines) {
                    out.Add(QLatin1StringView("Mach"));
                    out.Add(ResultsDomains[d].Domain);
                    out.EndLine();
                }
                if (DomainScanFlags[d].ExcludeUsers) {
                    out.Add(QLatin1StringView("User"));
                    out.Add(ResultsDomains[d].Domain);
                    out.EndLine();
                }
            }
        },
        &error, &openFailed);
    // Stops before any domain file is touched, which leaves the changed marks as they were.
    if (!settingsWritten) {
        report(PCFilePath, error, openFailed);
        return false;
    }

    // Each domain's records, in Workstations order.
    std::vector<std::vector<qint32>> members(ResultsDomains.size());
    for (size_t i = 1; i < Workstations.size(); ++i) {
        const short d = Workstations[i].DomainIndex;
        // Records without a known domain go into no file, though they still count in the total
        // shown as progress.
        if (d >= 1 && size_t(d) < members.size()) members[size_t(d)].push_back(qint32(i));
    }
    const qint64 total = qint64(Workstations.size()) - 1;
    qint64 n = 0;
    bool allWritten = true;
    for (size_t d = 1; d < ResultsDomains.size() && d < DomainScanFlags.size(); ++d) {
        if (!DomainScanFlags[d].Changed) {
            // Skipped domains are counted as done, so the number shown still runs up towards the
            // total.
            n += qint64(members[d].size());
            continue;
        }
        const QString path = JoinWinPath(PCFileFolder, ResultsDomains[d].FileName);
        error.clear();
        openFailed = false;
        const qint64 start = n;
        const bool written = WriteSystemTextLines(
            ToLinuxPath(path),
            [&](TextLineWriter& out) {
                // Starts from the same number each time the callback is entered, so running it
                // again would not count the records twice.
                n = start;
                for (qint32 i : members[d]) {
                    if (ProgressDue())
                        WorkstationWindow().ShowSaveStatus(QStringLiteral("Saving Data (") + Str(n) +
                                                           QStringLiteral(" out of ") + Str(total) +
                                                           QStringLiteral(")"));
                    ++n;
                    SaveOnePC(out, i);
                }
            },
            &error, &openFailed);
        if (written) {
            DomainScanFlags[d].Changed = false;
            continue;
        }
        report(path, error, openFailed);
        allWritten = false;
        // The old file stays as it was and the domain stays changed; a file
        // that cannot even be created ends the save.
        if (openFailed) break;
    }
    WorkstationWindow().ShowSaveStatus(QString());
    return allWritten;
}

// ---- Directory computers ----

bool EnumerateComputers(const QString& domainDn, const std::function<void(qint32 count)>& progress) {
    // Fills ADComputers from the directory. On an error it returns false but keeps the rows read
    // so far, and PingDomainComputers uses them.
    ADComputers.assign(1, ADComputer());
    DebugLog(QStringLiteral("In EnumComputersprogress - Set oConnection"));
    DebugLog(QStringLiteral("In EnumComputersprogress - Set oRecordset"));
    DebugLog(QStringLiteral("In EnumComputersprogress - Set Provider"));
    DebugLog(QStringLiteral("In EnumComputersprogress - Open"));
    DebugLog(QStringLiteral("In EnumComputersprogress - Build Command"));
    // The four parts between the semicolons are the search base, the filter, the attributes to
    // return and the scope.
    const QString command =
        QStringLiteral("<LDAP://") + domainDn + QStringLiteral(">;(objectclass=computer);Name,whenchanged;subtree");
    DebugLog(QStringLiteral("In EnumComputersprogress - Command=") + command);
    DebugLog(QStringLiteral("In EnumComputersprogress - Command2=") + command);
    DirectoryRecordset rs;
    const int rc = ExecuteAdoCommand(command, rs, 1000);
    // Taken once, so the age of each row is measured from the same moment.
    const double now = NowWorkstations();
    qint32 recent = 0;
    constexpr int kSizeLimit = 70000;
    // The size includes the placeholder, so the loop stops once 70000 computers are stored.
    for (rs.MoveFirst(); !rs.Eof() && ADComputers.size() <= size_t(kSizeLimit); rs.MoveNext()) {
        // The callback may be empty. Testing it first also avoids using up the shared progress
        // interval when nothing would be shown.
        if (progress && ProgressDue()) progress(qint32(ADComputers.size()) - 1);
        ADComputer c;
        c.Name = rs.Value(QStringLiteral("Name"));
        DebugLog(QStringLiteral("In EnumComputersprogress - name=") + c.Name);
        double changed = 0;
        // A computer whose date cannot be read is kept but does not count as recent.
        if (GeneralizedTimeToDate(rs.Value(QStringLiteral("whenchanged")), changed) && now - changed < 60) {
            c.Recent = true;
            ++recent;
            DebugLog(QStringLiteral("In EnumComputersprogress - Is Recent"));
        }
        ADComputers.push_back(std::move(c));
    }
    DebugLog(QStringLiteral("In EnumComputersprogress - NumComputers=") + Str(qint64(ADComputers.size()) - 1));
    DebugLog(QStringLiteral("In EnumComputersprogress - NumRecent=") + Str(qint64(recent)));
    // Checked after the loop, so that the rows delivered before an error are not lost.
    if (rc != 0) {
        DebugLog(QStringLiteral("In EnumComputersprogress - Bad LDAP -") + DirectoryErrorDescription());
        MsgBox(QStringLiteral("Unable to count the number of workstations on domain ") + domainDn, vbOKOnly);
        return false;
    }
    return true;
}

// Adds directory computers to the block of one domain, either all of them or just the recent ones,
// and leaves existing records as they are. It relies on Workstations being ordered by domain and
// then by upper-cased name, the order in which LoadPCDATA builds it, and keeps that order.
void InsertDirectoryComputers(short d, bool all) {
    struct Name {
        QString upper, name;
    };
    std::vector<Name> names;
    names.reserve(ADComputers.size());
    for (size_t i = 1; i < ADComputers.size(); ++i) {
        if (!all && !ADComputers[i].Recent) continue;
        const QString& full = ADComputers[i].Name;
        const QString name = full.mid(full.lastIndexOf(QLatin1Char('\\')) + 1);
        names.push_back({name.toUpper(), name});
    }
    std::stable_sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.upper < b.upper; });

    // The domain's block: after the records of the domains before it.
    size_t start = 1;
    while (start < Workstations.size() && Workstations[start].DomainIndex < d) ++start;
    // One past the last record of the domain. It equals start when the domain has none, and the
    // new names then go in at that point.
    size_t end = start;
    while (end < Workstations.size() && Workstations[end].DomainIndex == d) ++end;

    // The block is merged in name order: records PC1 and PC3 with the names PC2, PC2 and PC3 give
    // PC1, PC2 and PC3. Existing records are moved across whole, with their scan data.
    std::vector<Workstation> block;
    block.reserve(end - start + names.size());
    size_t p = start;
    QString lastInserted;
    bool inserted = false;
    for (const Name& n : names) {
        while (p < end && Workstations[p].Name.toUpper() < n.upper) block.push_back(std::move(Workstations[p++]));
        if (p < end && Workstations[p].Name.toUpper() == n.upper) continue;  // listed already
        // Equal names are neighbours after the sort, so comparing with the last one inserted is
        // enough. The flag is needed because lastInserted starts out empty and would otherwise
        // look like a repeat of an empty name.
        if (inserted && lastInserted == n.upper) continue;
        Workstation w;
        w.Name = n.name;
        w.DomainIndex = d;
        block.push_back(std::move(w));
        lastInserted = n.upper;
        inserted = true;
    }
    // Moves the rest of the block, including a record that matched the last name and was left
    // where it was.
    for (; p < end; ++p) block.push_back(std::move(Workstations[p]));

    std::vector<Workstation> result;
    result.reserve(Workstations.size() - (end - start) + block.size());
    for (size_t i = 0; i < start; ++i) result.push_back(std::move(Workstations[i]));
    for (Workstation& w : block) result.push_back(std::move(w));
    for (size_t i = end; i < Workstations.size(); ++i) result.push_back(std::move(Workstations[i]));
    // Records behind the block have moved up by the number inserted, so indexes into Workstations
    // taken before the call no longer fit.
    Workstations = std::move(result);
}

// ---- Judging ----

void JudgeAgainstCurrentModel() { gLookup = GpoLookup(); }

// Judges the row in CurrentScannedGPO, which the caller must fill first. The result is 0 when its
// domain is not configured, 1 when the policy is not in the model, 2 when the version differs and
// 3 when it agrees.
short CheckItsCurrent() {
    short status = 0;
    const QString domain = CurrentScannedGPO.Domain.toUpper();
    bool configured = false;
    for (size_t d = 1; d < DomainInfo.size() && !configured; ++d) configured = DomainInfo[d].Domain.toUpper() == domain;
    if (!configured) return 0;
    // A remembered index saves the search. 0 means not found or not yet searched, so a missing
    // policy is looked up again on each call.
    if (CurrentScannedGPO.GPOIndex == 0)
        CurrentScannedGPO.GPOIndex = FindScannedGpo(CurrentScannedGPO.Domain, CurrentScannedGPO.GPOGuid);
    if (CurrentScannedGPO.GPOIndex == 0) return 1;
    const qint32 g = CurrentScannedGPO.GPOIndex;
    // A remembered index may lie beyond the end of the present model, and then the policy counts
    // as missing.
    if (g < 1 || size_t(g) >= GPOs.size()) return 1;
    status = 3;
    // Both parts are 16 bits, as GPOVersionText and the scanner split them.
    const quint32 version = quint32(GPOs[size_t(g)].VersionNumber);
    // The upper half is the user version and the lower half the machine version: 0x00030005 is 3
    // for a row of Class 1 and 5 otherwise. The value is unsigned so that the shift brings in no
    // sign bits.
    const qint64 part = CurrentScannedGPO.Class == 1 ? qint64(version >> 16) : qint64(version & 0xFFFF);
    if (part != CurrentScannedGPO.Version) status = 2;
    return status;
}

// A record without a version is not treated as old, so its rows are still judged.
bool IsOldWindows(const Workstation& w) { return !w.WinVersion.isEmpty() && LeadingNumber(w.WinVersion) < 5.0; }

// Returns false at the first row whose policy is missing from the model or has another version. A
// bad index, an old Windows version or a record without rows gives true, and rows of domains that
// are not configured do not count against it. User rows are judged whatever the user state is.
bool CheckItOut2(qint32 w) {
    if (w < 1 || size_t(w) >= Workstations.size()) return true;
    const Workstation& ws = Workstations[size_t(w)];
    if (IsOldWindows(ws)) return true;
    for (qint64 i = std::max<qint64>(ws.FirstApplied, 1); i <= ws.LastApplied && size_t(i) < ScannedGPOs.size(); ++i) {
        // A copy, so an index found by CheckItsCurrent is not kept in ScannedGPOs here, unlike in
        // CheckItOut.
        CurrentScannedGPO = ScannedGPOs[size_t(i)];
        const short status = CheckItsCurrent();
        if (status == 1 || status == 2) return false;
    }
    return true;
}

// Pads to three characters, so 7 becomes "  7" and the texts sort like the numbers up to 999. Of
// longer numbers the last three digits remain.
QString OrderText(short order) { return (QStringLiteral("   ") + Str(qint64(order))).right(3); }

// Lists the applied policies of one workstation. Mode 1 fills rows for display and judges each
// policy, while other modes append TAB-separated lines to LineBuffer without judging. Returns the
// user state of the record, or the userState passed in when there is no such record or its Windows
// version is too old.
short CheckItOut(qint32 w, short mode, std::vector<DetailRow>* rows, short userState) {
    // Cleared before the early returns, so the caller is not left with the rows of another
    // workstation.
    if (rows) rows->clear();
    if (w < 1 || size_t(w) >= Workstations.size()) return userState;
    const Workstation& ws = Workstations[size_t(w)];
    if (IsOldWindows(ws)) return userState;
    const short user = GetWorkstationUserState(w);
    for (qint64 i = std::max<qint64>(ws.FirstApplied, 1); i <= ws.LastApplied && size_t(i) < ScannedGPOs.size(); ++i) {
        CurrentScannedGPO = ScannedGPOs[size_t(i)];
        // A reference to the global, not a copy, so whatever CheckItsCurrent stores there is
        // visible through g as well.
        const AppliedGPO& g = CurrentScannedGPO;
        // User rows are listed only when there is a user whose domain is recorded and not
        // excluded.
        if (g.Class == 1 && user != 3) continue;
        const QString prefix = DomainPrefix(g.Domain);
        if (mode == 1) {
            DetailRow row;
            row.Name = prefix + g.GPOName;
            row.Type = g.Class == 0 ? QStringLiteral("Machine") : QStringLiteral("User");
            row.ExtIndex = g.ExtIndex;
            row.ExtType = ExtensionNameWorkstations(g.ExtIndex);
            row.Version = QString::number(g.Version);
            const short status = CheckItsCurrent();
            if (status == 1 || status == 2) {
                // Marks both a missing policy and a differing version. A domain that is not
                // configured gives status 0 and leaves the version unmarked.
                row.Version += QStringLiteral("**");
                row.Old = true;
            }
            // Stored back into the list so that the next pass over this row can skip the search.
            ScannedGPOs[size_t(i)].GPOIndex = CurrentScannedGPO.GPOIndex;
            row.Order = OrderText(g.Order);
            row.LinkUsed = prefix + DnToDisplayPath(g.LinkPath);
            // Without a rows vector the pass still judges the policies and stores the indexes
            // found.
            if (rows) rows->push_back(std::move(row));
        } else {
            QStringList fields{ws.Name,
                               g.GPOName,
                               g.Class == 0 ? QStringLiteral("Machine") : QStringLiteral("User-") + ws.UserName,
                               prefix + ExtensionNameWorkstations(g.ExtIndex),
                               QString::number(g.Version),
                               OrderText(g.Order),
                               ReplaceString(g.LinkPath, QStringLiteral("LDAP://"), QString())};
            AppendLine(fields.join(QLatin1Char('\t')));
        }
    }
    return user;
}

// Returns the result of the registration at the top. A call from another unit also makes a linker
// take this one in when it comes from a static library, and the registration with it.
bool WorkstationsResetLinked() { return kRegisteredWorkstations; }

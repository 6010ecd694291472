#include "acquisition/Snapshot.h"

#include "acquisition/Links.h"
#include "acquisition/LoadControl.h"
#include "acquisition/ReaderHooks.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/SameText.h"
#include "foundation/StreamedFiles.h"
#include "foundation/sid.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextLines.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "runstate/StartupState.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const QChar kTabSnapshot = QLatin1Char('\t');
const QChar kEncodedLf = QChar(248);
const QChar kEncodedCr = QChar(249);

// A text field of a snapshot file: a TAB or a line break would split the
// record, so each becomes a blank. A setting's value keeps its line breaks
// as the characters 248 and 249.
constexpr ControlMap FieldMap = [] {
    ControlMap m{};
    m[u'\t'] = m[u'\r'] = m[u'\n'] = u' ';
    return m;
}();
constexpr ControlMap ValueMap = [] {
    ControlMap m{};
    m[u'\t'] = u' ';
    m[u'\n'] = 248;
    m[u'\r'] = 249;
    return m;
}();

QString DecodeValue(QStringView value) {
    QString out = value.toString();
    out.replace(kEncodedLf, QLatin1Char('\n'));
    out.replace(kEncodedCr, QLatin1Char('\r'));
    return out;
}

// Cuts the fields of a record one by one from the left. A field whose TAB is
// missing takes the rest of the line; fields after the end are empty.
class FieldCursor {
public:
    explicit FieldCursor(QStringView line) : rest_(line), more_(true) {}
    QStringView Next() {
        if (!more_) return {};
        const qsizetype tab = rest_.indexOf(kTabSnapshot);
        if (tab < 0) {
            more_ = false;
            return rest_;
        }
        const QStringView field = rest_.left(tab);
        rest_ = rest_.mid(tab + 1);
        return field;
    }

private:
    QStringView rest_;
    bool more_;
};

void StartBuffer(qsizetype lines) {
    LineBuffer.clear();
    LineBuffer.reserve(lines + 1);
    LineBuffer.append(QString());
}

// Saves the line buffer through the line buffer's own save; true when the
// file was written.
bool SaveBuffer(const QString& fileName, DiskSync sync = DiskSync::Wait) {
    LineCount = qint32(LineBuffer.size()) - 1;
    FileChanged = true;
    FileErrorState = 0;
    SaveFile(fileName, false, false, sync);
    return FileErrorState == 0;
}

// Saves the lines produce writes, a line at a time; true when the file was
// written.
bool SaveStreamed(const QString& fileName, const std::function<void(TextLineWriter&)>& produce) {
    FileChanged = true;
    FileErrorState = 0;
    SaveFileStreamed(fileName, produce);
    return FileErrorState == 0;
}

bool ReadFileLines(const QString& fileName) {
    // A state left by an earlier file must not skip this read.
    FileErrorState = 0;
    OpenFile(fileName, MayExist, SkipNothing);
    return LineCount > 0;
}

void EnsureTable(GPOEntry& gpo) {
    const size_t cells = size_t(std::max(LastExtIndex, 0)) + 1;
    for (auto& side : gpo.ExtSettings)
        if (side.size() < cells) side.resize(cells);
}

bool IgnoredLine(QStringView line) {
    static const QString texts[] = {QStringLiteral("Revision Number ="), QStringLiteral("LoopBack ="),
                                    QStringLiteral("Domain ="), QStringLiteral("LDAP ="),
                                    QStringLiteral("RootDirectory =")};
    for (const QString& t : texts)
        if (line.contains(t, Qt::CaseInsensitive)) return true;
    return false;
}

QStringView TrimBlanksOf(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

// Most texts of a snapshot repeat from row to row: domains, key paths,
// value names, types, short values. A row takes the string of an earlier
// row with the same text (letter case counts), so the model holds each text
// once instead of once per row. A small table by hash keeps the recent ones.
class RepeatedTexts {
public:
    QString Take(QStringView text) {
        // An empty field stays as it was cut, null or empty.
        if (text.isEmpty()) return text.toString();
        QString& slot = slots_[qHash(text) & (slots_.size() - 1)];
        if (slot != text) slot = text.toString();
        return slot;
    }

private:
    std::array<QString, 512> slots_;
};

// The folder-redirection rows of files that hold a GPO's fdeploy.ini as
// plain rows: each folder's status row becomes three display rows after the
// folder's first account row.
struct FolderStatusState {
    bool seen = false;
    std::vector<std::pair<QString, qint32>> folders;  // folder name, status code
    QString lastKey;
};

void AppendRow(SettingEntry row, qint32 gpo, short side, short ext) {
    row.GPOSource = gpo;
    row.UserMach = side;
    row.ExtInt = ext;
    Settings.push_back(std::move(row));
    GPOEntry& entry = GPOs[size_t(gpo)];
    entry.ExtSettings[size_t(side)][size_t(ext)].Count += 1;
    entry.HasSettings = true;
    if (side == 0)
        entry.HasMachineSettings = true;
    else
        entry.HasUserSettings = true;
}

SettingEntry DisplayRow(const SettingEntry& account, const QString& name, bool on) {
    SettingEntry row = account;
    row.Name = name;
    row.Value = on ? QStringLiteral("Yes") : QStringLiteral("No");
    return row;
}
}  // namespace

SnapshotSaveResult SaveSnapshot(const QString& folder, short k) {
    SnapshotSaveResult result;
    const qint32 firstGpo = FirstGPO[k] + 1;
    const qint32 lastGpo = std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1);
    const qint32 lastSetting = qint32(Settings.size()) - 1;

    // Settings.Txt: no title line. The largest file by far, so its lines
    // go to the file as they are made instead of through the line buffer.
    const auto settingsLines = [&](TextLineWriter& out) {
        for (qint32 g = firstGpo; g <= lastGpo && !out.StartingOver(); ++g) {
            const GPOEntry& gpo = GPOs[size_t(g)];
            out.Add(QLatin1StringView("["));
            out.Add(gpo.Domain, &FieldMap);
            out.Add(QLatin1StringView("\t"));
            out.Add(gpo.GUID, &FieldMap);
            out.EndLine();
            for (int side = 0; side <= 1; ++side) {
                const auto& cells = gpo.ExtSettings[size_t(side)];
                for (int e = 1; e <= LastExtIndex && e < int(cells.size()); ++e) {
                    const ExtRange& cell = cells[size_t(e)];
                    // A block with rows is written even when the GPO does not
                    // name its extension, so no row is lost.
                    if (!cell.Listed && cell.Count <= 0) continue;
                    out.Add(QLatin1StringView("Extension Type ="));
                    out.AddNumber(side);
                    out.Add(QLatin1StringView("-"));
                    out.AddNumber(e);
                    out.EndLine();
                    const qint32 from = std::max(cell.First + 1, 1);
                    const qint32 to = std::min(cell.First + cell.Count, lastSetting);
                    for (qint32 r = from; r <= to; ++r) {
                        const SettingEntry& row = Settings[size_t(r)];
                        out.Add(row.KeyPath, &FieldMap);
                        out.Add(QLatin1StringView("\t"));
                        out.AddNumber(row.Class);
                        out.Add(QLatin1StringView("\t"));
                        out.Add(row.Name, &FieldMap);
                        out.Add(QLatin1StringView("\t"));
                        out.Add(row.Type, &FieldMap);
                        out.Add(QLatin1StringView("\t"));
                        out.Add(row.Value, &ValueMap);
                        out.EndLine();
                    }
                }
            }
        }
    };
    // The files are one set: once one could not be written, the others
    // would only be thrown away with it.
    result.SettingsSaved = SaveStreamed(JoinWinPath(folder, SettingsFile), settingsLines);
    if (!result.SettingsSaved) return result;

    // GPOInfo.TXT: the title does not name the 16 fields one to one.
    result.GpoInfoSaved = SaveStreamed(JoinWinPath(folder, GpoInfoFile), [&](TextLineWriter& out) {
        out.Add(
            QLatin1StringView("GUID\tDomain\tname\tWhenChanged\tAllowlist\tDenylist\tUser Order\tMachine Order\t"
                              "User Count\tMachine Count\tRevision Number\tGuid\tWhenCreated\tRootDirectory\t"
                              "Loopback\tLDAP\tWMI Filter"));
        out.EndLine();
        const auto text = [&](const QString& field) {
            out.Add(field, &FieldMap);
            out.Add(kTabSnapshot);
        };
        const auto number = [&](qint64 n) {
            out.AddNumber(n);
            out.Add(kTabSnapshot);
        };
        for (qint32 g = firstGpo; g <= lastGpo && !out.StartingOver(); ++g) {
            const GPOEntry& gpo = GPOs[size_t(g)];
            text(gpo.GUID);
            text(gpo.Domain);
            text(gpo.name);
            text(Str(gpo.WhenChanged));
            text(gpo.Allowlist);
            text(gpo.Denylist);
            number(gpo.RevisionNumber);
            text(gpo.GUID);
            text(Str(gpo.WhenCreated));
            number(gpo.Flags);
            number(gpo.Spare);
            number(gpo.VersionNumber);
            text(gpo.RootDirectory);
            number(gpo.Loopback);
            text(gpo.ADsPath);
            out.Add(gpo.WMIFilter, &FieldMap);
            out.EndLine();
        }
    });
    if (!result.GpoInfoSaved) return result;

    // LinkInfo.Txt: parents as positions within the data set.
    result.LinkInfoSaved = SaveStreamed(JoinWinPath(folder, LinkInfoFile), [&](TextLineWriter& out) {
        out.Add(QLatin1StringView("ADSPath \tGPLink\tGPOptions\tDomain"));
        out.EndLine();
        const qint32 lastOu = std::min<qint32>(FirstOU[k] + NumOU[k], qint32(OU.size()) - 1);
        for (qint32 i = FirstOU[k] + 1; i <= lastOu && !out.StartingOver(); ++i) {
            const OUEntry& ou = OU[size_t(i)];
            if (ou.Special) {
                out.Add(QLatin1Char('['));
                out.Add(ou.name, &FieldMap);
                out.Add(QLatin1Char(']'));
            } else {
                out.Add(ou.ADsPath, &FieldMap);
            }
            out.Add(kTabSnapshot);
            out.Add(ou.GPLink, &FieldMap);
            out.Add(kTabSnapshot);
            out.AddNumber(ou.GPOptions);
            out.Add(kTabSnapshot);
            out.AddNumber(ou.Parent != 0 ? ou.Parent - FirstOU[k] : 0);
            out.Add(kTabSnapshot);
            out.Add(ou.Domain, &FieldMap);
            // A site's line names it only by its name: its DN follows in a
            // column of its own, which readers of older files never see.
            if (ou.Special && !ou.ADsPath.isEmpty() && !ou.ADsPath.startsWith(QLatin1Char('['))) {
                out.Add(kTabSnapshot);
                out.Add(ou.ADsPath, &FieldMap);
            }
            out.EndLine();
        }
    });
    if (!result.LinkInfoSaved) return result;

    // SIDInfo.Txt: the whole cache, whatever the data set.
    result.SidInfoSaved = SaveStreamed(JoinWinPath(folder, SidInfoFile), [&](TextLineWriter& out) {
        out.Add(QLatin1StringView("SID \tUser"));
        out.EndLine();
        for (size_t i = 1; i < SidNameCache.size() && !out.StartingOver(); ++i) {
            out.Add(SidNameCache[i].Sid, &FieldMap);
            out.Add(kTabSnapshot);
            out.Add(SidNameCache[i].Name, &FieldMap);
            out.EndLine();
        }
    });
    return result;
}

bool WriteStoredDate(const QString& folder) {
    StartBuffer(2);
    LineBuffer.append(QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("dd-MMM-yy HH:mm:ss")));
    LineBuffer.append(SnapshotFormatMark);
    return SaveBuffer(JoinWinPath(folder, StoredDateFile));
}

bool CommitSnapshotSet(AtomicFileSet& set, const QString& folder) {
    if (set.Commit()) return true;
    // Each file's write said why it failed; what is left is a rename.
    QString failed = set.FailedPath();
    QString base = ToLinuxPath(folder);
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (failed.startsWith(base + QLatin1Char('/')))
        failed = JoinWinPath(folder, failed.mid(base.size() + 1).replace(QLatin1Char('/'), QLatin1Char('\\')));
    MsgBox(SaveFailureText(failed, set.Error()) + Cr + Cr + QStringLiteral("No file was changed."), vbOKOnly);
    return false;
}

bool StoreSnapshot(const QString& folder, short k) {
    // The five files are one set, StoredDate.txt its mark: see
    // CommitSnapshotSet. A failure at any file keeps the earlier snapshot
    // and its restore stamp.
    AtomicFileSet set(ToLinuxPath(folder));
    return SaveSnapshot(folder, k).AllSaved() && WriteStoredDate(folder) && CommitSnapshotSet(set, folder);
}

void ReadSettingsFile(const QString& folder, short k) {
    Q_UNUSED(k);  // the data set being read always lies at the end
    const QString fileName = JoinWinPath(folder, SettingsFile);
    TextLineReader reader;
    // A state left by an earlier file must not skip this read.
    FileErrorState = 0;
    if (!OpenFileStreamed(fileName, reader, SkipNothing)) return;
    // Nearly every line is a row: one reserve instead of growing by copies.
    Settings.reserve(Settings.size() + size_t(reader.CountLines()));

    LineMessages messages(fileName);
    RepeatedTexts domains, keys, names, types, values;
    qint32 current = 0;  // the GPO of the last GPO line; 0 before the first
    bool blockOpen = false;
    short s = 0, e = 0;
    FolderStatusState folderState;

    QString text;
    while (reader.Next(text)) {
        const QStringView line(text);
        if (line.isEmpty()) continue;
        // Every setting row the writer produces has four TABs; only other
        // lines are tested for the markers, which a setting's texts may hold.
        const bool settingRow = line.count(kTabSnapshot) >= 4;

        if (!settingRow && line.startsWith(QLatin1Char('['))) {
            current = AddGpoEntry();
            GPOEntry& gpo = GPOs[size_t(current)];
            const QStringView rest = line.mid(1);
            const qsizetype tab = rest.indexOf(kTabSnapshot);
            gpo.Domain = domains.Take(TrimBlanksOf(tab < 0 ? rest : rest.left(tab)));
            gpo.GUID = tab < 0 ? QString() : TrimBlanksOf(rest.mid(tab + 1)).toString();
            gpo.Selected = true;
            folderState = FolderStatusState{};
            blockOpen = false;
            continue;
        }
        if (!settingRow && line.contains(QLatin1String("Extension Type ="), Qt::CaseInsensitive)) {
            if (current == 0) continue;
            const QStringView rest = line.mid(line.indexOf(QLatin1Char('=')) + 1);
            const qsizetype dash = rest.indexOf(QLatin1Char('-'));
            s = SnapshotWhole<short>(dash < 0 ? rest : rest.left(dash));
            e = dash < 0 ? short(0) : SnapshotWhole<short>(rest.mid(dash + 1));
            const GPOEntry& owner = GPOs[size_t(current)];
            if (s < 0 || s > 1) {
                messages.Report(QStringLiteral("Invalid UserMach Value:-") + Str(int(s)), owner.GUID, owner.Domain);
                s = 0;
            }
            if (e < 1 || e > LastExtIndex) {
                messages.Report(QStringLiteral("Invalid ExtType Value:-") + Str(int(e)), owner.GUID, owner.Domain);
                e = 0;
            }
            GPOEntry& gpo = GPOs[size_t(current)];
            EnsureTable(gpo);
            ExtRange& cell = gpo.ExtSettings[size_t(s)][size_t(e)];
            cell.First = qint32(Settings.size()) - 1;
            // A block read twice starts afresh, so its range stays its own.
            cell.Count = 0;
            cell.Listed = true;
            blockOpen = true;
            continue;
        }
        if (!settingRow && IgnoredLine(line)) continue;
        // Rows outside a GPO's extension block belong to no range.
        if (current == 0 || !blockOpen) continue;

        SettingEntry row;
        FieldCursor fields(line);
        row.KeyPath = keys.Take(fields.Next());
        row.Class = SnapshotWhole<qint32>(fields.Next());
        row.Name = names.Take(fields.Next());
        row.Type = types.Take(fields.Next());
        const QStringView value = fields.Next();
        row.Value = value.contains(kEncodedLf) || value.contains(kEncodedCr) ? DecodeValue(value) : values.Take(value);

        std::vector<SettingEntry> extra;
        if (e == FolderRedirectionRow) {
            if (row.KeyPath == QLatin1String("FolderStatus")) {
                folderState.seen = true;
                const qint64 v = SnapshotWhole<qint32>(row.Value);
                // Two decimal digits read as one hexadecimal byte: 11 becomes 17.
                const qint64 tens = v >= 0 ? v / 10 : -((-v + 9) / 10);
                const qint32 code = qint32(v + 6 * tens);
                if ((code & 4) == 0) folderState.folders.emplace_back(row.Name, code);
                continue;
            }
            if (folderState.seen) {
                const QString account = StringSidToName(row.Name);
                if (!account.isEmpty()) row.Name = account;
                const auto found =
                    std::find_if(folderState.folders.begin(), folderState.folders.end(),
                                 [&](const auto& f) { return f.first.compare(row.KeyPath, Qt::CaseInsensitive) == 0; });
                if (found == folderState.folders.end()) continue;
                if (row.KeyPath != folderState.lastKey) {
                    folderState.lastKey = row.KeyPath;
                    const qint32 code = found->second;
                    extra.push_back(DisplayRow(row, QStringLiteral("Move Existing"), code & 1));
                    extra.push_back(DisplayRow(row, QStringLiteral("Grant Exclusive Rights to User"), code & 16));
                    extra.push_back(DisplayRow(row, QStringLiteral("Redirect if Policy Removed"), code & 32));
                }
            }
        } else {
            folderState.folders.clear();
        }

        ReaderCalls.TranslateSecuritySetting(e, row.KeyPath, row.Name, row.Value);
        AppendRow(std::move(row), current, s, e);
        for (SettingEntry& added : extra) AppendRow(std::move(added), current, s, e);
    }
    messages.Finish();
}

void LoadPolicyInfoFromFolder(short k, const QString& folder) {
    // The entries Settings.Txt created, by GUID and domain; the first wins.
    QHash<std::pair<QString, QString>, qint32> known;
    const qint32 last = std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1);
    for (qint32 g = FirstGPO[k] + 1; g <= last; ++g) {
        const std::pair<QString, QString> key(GPOs[size_t(g)].GUID.toUpper(), GPOs[size_t(g)].Domain.toUpper());
        if (!known.contains(key)) known.insert(key, g);
    }

    ReadFileLines(JoinWinPath(folder, GpoInfoFile));
    for (qint32 i = 2; i <= LineCount; ++i) {
        const QString& line = LineBuffer[i];
        if (line.isEmpty()) continue;
        FieldCursor fields(line);
        QStringView column[17];
        for (int c = 1; c <= 16; ++c) column[c] = fields.Next();

        const QString guid = column[1].toString();
        const QString domain = column[2].toString();
        const auto found = known.constFind(std::pair<QString, QString>(guid.toUpper(), domain.toUpper()));
        const qint32 g = found != known.cend() ? found.value() : AddGpoEntry();
        GPOEntry& gpo = GPOs[size_t(g)];
        gpo.GUID = guid;
        gpo.Domain = domain;
        gpo.Selected = true;
        gpo.name = column[3].toString();
        gpo.WhenChanged = LeadingNumber(column[4].toString());
        gpo.Allowlist = column[5].toString();
        gpo.Denylist = column[6].toString();
        // A version written signed by an older copy wraps to the same bits.
        gpo.RevisionNumber = quint32(SnapshotWhole<qint64>(column[7]));
        gpo.WhenCreated = LeadingNumber(column[9].toString());
        gpo.Flags = SnapshotWhole<short>(column[10]);
        gpo.Spare = SnapshotWhole<qint32>(column[11]);
        gpo.VersionNumber = SnapshotWhole<qint32>(column[12]);
        gpo.RootDirectory = column[13].toString();
        gpo.Loopback = SnapshotWhole<qint32>(column[14]);
        gpo.ADsPath = column[15].toString();
        gpo.WMIFilter = column[16].toString();
    }

    ReadFileLines(JoinWinPath(folder, SidInfoFile));
    for (qint32 i = 2; i <= LineCount; ++i) {
        const QString& line = LineBuffer[i];
        const qsizetype tab = line.indexOf(kTabSnapshot);
        const QString sid = tab < 0 ? QString() : line.left(tab);
        // A line without a SID has nothing to cache.
        if (sid.isEmpty()) continue;
        SidNameCache.Add(sid, line.mid(tab + 1));
    }

    NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k];
}

namespace {
enum class SnapshotKind { Settings, GpoInfo, LinkInfo, SidInfo };

bool StartsWithAscii(const char* p, qsizetype n, QLatin1StringView prefix) {
    if (n < prefix.size()) return false;
    return QLatin1StringView(p, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The first fault of one file's bytes: its line and what is wrong; line 0
// when there is none.
std::pair<qint64, QString> SnapshotFileFault(const QByteArray& bytes, SnapshotKind kind) {
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    static constexpr QLatin1StringView kHeadings[] = {QLatin1StringView(""), QLatin1StringView("GUID\tDomain"),
                                                      QLatin1StringView("ADSPath"), QLatin1StringView("SID")};
    // Fields each line of the file has at least (its TABs).
    static constexpr int kLeastTabs[] = {0, 1, 4, 1};
    const int type = int(kind);
    qint64 line = 0;
    while (pos < n) {
        ++line;
        const void* found = std::memchr(p + pos, '\n', size_t(n - pos));
        if (!found) return {line, QStringLiteral("is cut short: the file ends inside it")};
        const qsizetype end = static_cast<const char*>(found) - p;
        qsizetype last = end;
        if (last > pos && p[last - 1] == '\r') --last;
        int tabs = 0;
        for (qsizetype i = pos; i < last; ++i) {
            const uchar c = uchar(p[i]);
            if (c == '\t') ++tabs;
            // A multi-string value keeps the NULs between its strings, as
            // Save As writes it.
            else if (c < 0x20 && !(c == 0 && kind == SnapshotKind::Settings))
                return {line, QStringLiteral("holds a control character, which no snapshot file holds")};
        }
        const char* text = p + pos;
        const qsizetype length = last - pos;
        if (line == 1 && kind != SnapshotKind::Settings) {
            if (!StartsWithAscii(text, length, kHeadings[type]))
                return {line, QStringLiteral("is not the heading of this file")};
        } else if (length > 0 && tabs < kLeastTabs[type]) {
            return {line, QStringLiteral("lacks the fields of a line of this file")};
        } else if (length > 0 && kind == SnapshotKind::Settings && tabs < 4) {
            // A GPO line, an extension block's line or a line readers skip.
            const QString shown = QString::fromLatin1(text, length);
            if (!(text[0] == '[' && tabs >= 1) &&
                !shown.contains(QLatin1String("Extension Type ="), Qt::CaseInsensitive) && !IgnoredLine(shown))
                return {line, QStringLiteral("is not a line of this file")};
        }
        pos = end + 1;
    }
    return {0, QString()};
}
}  // namespace

QString CheckSnapshotFiles(const QString& folder) {
    const std::pair<const QString*, SnapshotKind> files[] = {{&SettingsFile, SnapshotKind::Settings},
                                                             {&GpoInfoFile, SnapshotKind::GpoInfo},
                                                             {&LinkInfoFile, SnapshotKind::LinkInfo},
                                                             {&SidInfoFile, SnapshotKind::SidInfo}};
    for (const auto& [name, kind] : files) {
        const QString fileName = JoinWinPath(folder, *name);
        QByteArray bytes;
        const QString linuxPath = ToLinuxPath(fileName);
        if (!PathEntryExists(linuxPath)) continue;  // a missing file reads as no lines
        if (const int code = ReadWholeFile(linuxPath, bytes))
            return QStringLiteral("'") + fileName + QStringLiteral("' cannot be read: ") +
                   FormatMessageText(code).trimmed();
        const auto [line, why] = SnapshotFileFault(bytes, kind);
        if (line > 0)
            return QStringLiteral("'") + fileName + QStringLiteral("' is not a snapshot file: line ") +
                   QString::number(line) + QLatin1Char(' ') + why + QLatin1Char('.');
    }
    return {};
}

void LoadSnapshotFolder(short k, const QString& folder) {
    MoveOtherDataSetToFront(k);
    ReadSettingsFile(folder, k);
    NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k];
    LoadPolicyInfoFromFolder(k, folder);
    LoadLinksFromFolder(k, folder);
    SetDataSetCounts(k);
}

// ---- The per-GPO settings cache ----
namespace {
QString EscapeCacheText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'%': out += QLatin1String("%25"); break;
            case u'\t': out += QLatin1String("%09"); break;
            case u'\n': out += QLatin1String("%0A"); break;
            case u'\r': out += QLatin1String("%0D"); break;
            default: out += c;
        }
    }
    return out;
}

QString UnescapeCacheText(QStringView text) {
    if (!text.contains(QLatin1Char('%'))) return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            const QStringView code = text.mid(i + 1, 2);
            QChar c;
            if (code == QLatin1String("25"))
                c = QLatin1Char('%');
            else if (code == QLatin1String("09"))
                c = QLatin1Char('\t');
            else if (code.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0)
                c = QLatin1Char('\n');
            else if (code.compare(QLatin1String("0D"), Qt::CaseInsensitive) == 0)
                c = QLatin1Char('\r');
            if (!c.isNull()) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
}  // namespace

// The last line of a whole cache file, with the number of rows.
const QString kCacheEnd = QStringLiteral("Rows = ");

QString GpoCacheFileName(const QString& workFolder, const QString& domain, const QString& guid) {
    if (!IsGuidForm(guid)) return {};
    // No character a file name refuses, no control and no "..".
    char16_t before = 0;
    for (const QChar ch : domain) {
        const char16_t c = ch.unicode();
        switch (c) {
            case u'\\':
            case u'/':
            case u':':
            case u'*':
            case u'?':
            case u'"':
            case u'<':
            case u'>':
            case u'|': return {};
            default: break;
        }
        if (c < 32 || (c == u'.' && before == u'.')) return {};
        before = c;
    }
    QString name;
    name.reserve(workFolder.size() + domain.size() + guid.size() + 5);
    name += workFolder;
    name += domain;
    name += QLatin1Char('-');
    name += guid;
    name += QLatin1String(".TXT");
    return name;
}

namespace {
// EscapeCacheText(text) appended to out; most texts need no escape.
void AppendEscaped(QString& out, const QString& text) {
    const auto special = [](QChar c) {
        return c == QLatin1Char('%') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    if (std::none_of(text.begin(), text.end(), special))
        out += text;
    else
        out += EscapeCacheText(text);
}
}  // namespace

namespace {
// One unit of a cache text in the system code page, with its escape, at
// out; the end of what was written, or null when the code page has no byte
// for it. (The write position goes in and out by value throughout, so that
// it stays in a register while bytes are stored.)
inline char* AppendCodePageUnit(char16_t c, char* out) {
    const auto escape = [out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    };
    switch (c) {
        case u'%': return escape("%25");
        case u'\t': return escape("%09");
        case u'\n': return escape("%0A");
        case u'\r': return escape("%0D");
        default: break;
    }
    if (c < 0x80) {
        *out = char(c);
        return out + 1;
    }
    const int b = CodePageByte(c);
    if (b < 0) return nullptr;
    *out = char(b);
    return out + 1;
}

// The units from i to n one at a time: the rare text that needs it.
Q_NEVER_INLINE char* AppendCodePageUnits(const char16_t* p, qsizetype i, qsizetype n, char* out) {
    for (; i < n && out; ++i) out = AppendCodePageUnit(p[i], out);
    return out;
}

#if defined(__SSE2__)
// Sixteen units (two blocks of eight) as their bytes in the code page when
// every one is plain: printable ASCII other than '%', or a character from
// U+00A0 to U+00FF, which the code page holds as the byte of the same value.
// Else false.
inline bool PlainUnits(__m128i low, __m128i high, __m128i& bytes) {
    // A unit from 0x100 to 0x7FFF compares above 0xFF; one from 0x8000 packs
    // into the byte 0, which is not plain.
    const __m128i wide = _mm_cmpgt_epi16(_mm_or_si128(low, high), _mm_set1_epi16(0xFF));
    bytes = _mm_packus_epi16(low, high);
    // Without their top bit, the bytes below 0x20 and those from 0x80 to
    // 0x9F are the ones below 0x20.
    const __m128i control = _mm_cmplt_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x7F)), _mm_set1_epi8(0x20));
    const __m128i odd = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x25))), wide);
    return _mm_movemask_epi8(odd) == 0;
}

inline __m128i EightUnits(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Which of sixteen units are not plain, one bit a unit in their order: asked
// only of a block PlainUnits refused, so that the plain units before the
// first odd one go as the block's bytes.
inline unsigned OddUnits(__m128i low, __m128i high) {
    const __m128i bytes = _mm_packus_epi16(low, high);
    const __m128i wide =
        _mm_packs_epi16(_mm_cmpgt_epi16(low, _mm_set1_epi16(0xFF)), _mm_cmpgt_epi16(high, _mm_set1_epi16(0xFF)));
    const __m128i control = _mm_cmplt_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x7F)), _mm_set1_epi8(0x20));
    const __m128i odd = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x25))), wide);
    return unsigned(_mm_movemask_epi8(odd));
}
#endif

// A text of the cache file appended at out in the system code page, with
// its escapes: the end of what was written, or null when a character has no
// byte in the code page. Nearly every text is plain (mostly ASCII): a text
// is checked and narrowed sixteen units at a time, and a shorter one, or
// the last few units of a longer one, as two blocks that overlap (their
// common bytes written twice alike), so a short text costs one check, not a
// step per unit. A plain overlap holds no character to escape, so the units
// it takes again were written one byte each, where it writes them again.
// Written into the row loop: a call for each of the four texts of every row
// would cost as much as their characters.
Q_ALWAYS_INLINE char* AppendCodePageText(const QString& value, char* out) {
    const char16_t* const p = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype n = value.size();
#if defined(__SSE2__)
    __m128i bytes;
    if (n >= 16) {
        qsizetype i = 0;  // the units before i are written
        for (;;) {
            for (; n - i >= 16; i += 16, out += 16) {
                if (!PlainUnits(EightUnits(p + i), EightUnits(p + i + 8), bytes)) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            }
            if (i == n) return out;
            if (n - i < 16 && PlainUnits(EightUnits(p + n - 16), EightUnits(p + n - 8), bytes)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out - (16 - (n - i))), bytes);
                return out + (n - i);
            }
            if (n - i < 16) return AppendCodePageUnits(p, i, n, out);
            // The block's plain units before its first odd one go as they
            // are (the bytes after them are written over), that one alone.
            // The text has room for three bytes a unit.
            const __m128i low = EightUnits(p + i), high = EightUnits(p + i + 8);
            const unsigned odd = OddUnits(low, high);
            if (odd == 0) return AppendCodePageUnits(p, i, n, out);  // not reached: the block was refused
            const int plain = __builtin_ctz(odd);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
            out = AppendCodePageUnit(p[i + plain], out + plain);
            i += plain + 1;
            if (!out || i == n) return out;
        }
    }
    if (n >= 8) {
        if (!PlainUnits(EightUnits(p), EightUnits(p + n - 8), bytes)) return AppendCodePageUnits(p, 0, n, out);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), _mm_srli_si128(bytes, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        return out + n;
    }
    if (n >= 4) {
        // Four units from each end, twice over, so that every lane is a unit.
        const __m128i units = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 4)));
        if (!PlainUnits(units, units, bytes)) return AppendCodePageUnits(p, 0, n, out);
        const quint32 head = quint32(_mm_cvtsi128_si32(bytes)),
                      tail = quint32(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
        std::memcpy(out + n - 4, &tail, 4);
        std::memcpy(out, &head, 4);
        return out + n;
    }
#endif
    return AppendCodePageUnits(p, 0, n, out);
}

template <size_t N>
Q_ALWAYS_INLINE char* AppendLiteral(const char (&text)[N], char* out) {
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// A number as the files write it, a blank before one that is not negative.
Q_ALWAYS_INLINE char* AppendNumber(qint64 value, char* out) {
    if (value >= 0) {
        *out++ = ' ';
        // The side, the class and most extension numbers.
        if (value < 10) {
            *out = char('0' + value);
            return out + 1;
        }
        if (value < 100) {
            out[0] = char('0' + value / 10);
            out[1] = char('0' + value % 10);
            return out + 2;
        }
    }
    return std::to_chars(out, out + 24, value).ptr;
}

// The cache file's text as EncodeSystemText would give it, in the system
// code page: formatted straight into bytes, as a load writes this file for
// every GPO it reads from SYSVOL. False when a character has no byte in the
// code page (the caller then writes the text in UTF-8).
bool CacheFileCodePageBytes(bool trusted, quint32 revision, const std::vector<SettingEntry>& rows, QByteArray& bytes) {
    // Room for the worst case: every character escaped, every number long.
    qsizetype room = 64;
    for (size_t i = 1; i < rows.size(); ++i) {
        const SettingEntry& row = rows[i];
        room += 3 * (row.KeyPath.size() + row.Type.size() + row.Name.size() + row.Value.size()) + 80;
    }
    bytes.resize(room);
    char* const start = bytes.data();
    char* out = AppendLiteral("Version = ", start);
    out = trusted ? AppendNumber(qint64(revision), out) : AppendLiteral("0", out);
    out = AppendLiteral("\r\n", out);
    // The rows' bounds read once: every byte stored could alias them.
    const SettingEntry* const end = rows.data() + rows.size();
    for (const SettingEntry* row = rows.empty() ? end : rows.data() + 1; row < end; ++row) {
        if (!(out = AppendCodePageText(row->KeyPath, out))) return false;
        *out++ = '\t';
        out = AppendNumber(row->ExtInt, out);
        *out++ = '\t';
        out = AppendNumber(row->UserMach, out);
        *out++ = '\t';
        out = AppendNumber(row->Class, out);
        *out++ = '\t';
        if (!(out = AppendCodePageText(row->Type, out))) return false;
        *out++ = '\t';
        if (!(out = AppendCodePageText(row->Name, out))) return false;
        *out++ = '\t';
        if (!(out = AppendCodePageText(row->Value, out))) return false;
        out = AppendLiteral("\r\n", out);
    }
    out = AppendLiteral("Rows = ", out);
    out = std::to_chars(out, out + 24, qint64(rows.size()) - 1).ptr;
    out = AppendLiteral("\r\n", out);
    bytes.truncate(out - start);
    return true;
}

// The same text as a string, for a file that needs UTF-8.
QString CacheFileText(bool trusted, quint32 revision, const std::vector<SettingEntry>& rows) {
    QString text;
    text += QLatin1StringView("Version = ");
    if (trusted)
        AppendStr(text, qint64(revision));
    else
        text += QLatin1Char('0');
    text += CrLf;
    const auto field = [&](const QString& value) {
        AppendEscaped(text, value);
        text += kTabSnapshot;
    };
    const auto number = [&](qint64 value) {
        AppendStr(text, value);
        text += kTabSnapshot;
    };
    for (size_t i = 1; i < rows.size(); ++i) {
        const SettingEntry& row = rows[i];
        field(row.KeyPath);
        number(row.ExtInt);
        number(row.UserMach);
        number(row.Class);
        field(row.Type);
        field(row.Name);
        AppendEscaped(text, row.Value);
        text += CrLf;
    }
    text += kCacheEnd;
    text += QString::number(qint64(rows.size()) - 1);
    text += CrLf;
    return text;
}
}  // namespace

bool WriteGpoCacheFile(const QString& fileName, bool trusted, quint32 revision, const std::vector<SettingEntry>& rows) {
    // The buffers of the file before are used again: a load writes or
    // compares a cache for every GPO it reads from SYSVOL, and memory
    // touched for the first time costs more than the bytes themselves.
    static QByteArray bytes, kept;
    if (!CacheFileCodePageBytes(trusted, revision, rows, bytes))
        bytes = EncodeSystemText(CacheFileText(trusted, revision, rows));
    FileErrorState = 0;
    // A GPO changed within a day is read again by every load, mostly to the
    // same rows: a cache that already holds these bytes stays, as reading it
    // costs far less than a new file taking its place.
    const QString linuxPath = ToLinuxPath(fileName);
    if (PathEntryExists(linuxPath) && ReadWholeFile(linuxPath, kept) == 0 && kept == bytes) {
        CurrentFileName = fileName;
        return true;
    }
    // Not worth a wait for the disk: a file a power cut damaged lacks its
    // end line and the GPO is read from SYSVOL again.
    return WriteFileWithRetries(fileName, [&](const QString& linuxPath, QString* error, bool* openFailed) {
        return WriteFileAtomically(linuxPath, bytes, error, openFailed, DiskSync::Skip);
    });
}

bool ReadGpoCacheFileLines(const QString& fileName, QString& firstLine, std::vector<SettingEntry>& rows) {
    rows.assign(1, SettingEntry{});
    firstLine.clear();
    if (!ReadFileLines(fileName)) return false;
    // A file cut short, or zeros where its end was, is no cache.
    const QString& last = LineBuffer[LineCount];
    if (LineCount < 2 || !last.startsWith(kCacheEnd)) return false;
    bool counted = false;
    const qint64 expected = QStringView(last).mid(kCacheEnd.size()).toLongLong(&counted);
    firstLine = LineBuffer[1];
    rows.reserve(size_t(LineCount));
    for (qint32 i = 2; i < LineCount; ++i) {
        const QString& line = LineBuffer[i];
        if (line.isEmpty()) continue;
        FieldCursor fields(line);
        SettingEntry row;
        row.KeyPath = UnescapeCacheText(fields.Next());
        row.ExtInt = SnapshotWhole<short>(fields.Next());
        row.UserMach = SnapshotWhole<short>(fields.Next());
        row.Class = SnapshotWhole<qint32>(fields.Next());
        row.Type = UnescapeCacheText(fields.Next());
        row.Name = UnescapeCacheText(fields.Next());
        row.Value = UnescapeCacheText(fields.Next());
        rows.push_back(std::move(row));
    }
    if (!counted || expected != qint64(rows.size()) - 1) {
        rows.assign(1, SettingEntry{});
        firstLine.clear();
        return false;
    }
    return true;
}

namespace {
// ---- Reading a cache ----
// A load reads the cache of every GPO whose GPT.INI is old, so the rows are
// made straight from the file's bytes: a file in the code page (nearly all)
// is cut into lines and fields as bytes and only its texts are decoded, and
// one in UTF-8 or UTF-16 is decoded whole and cut the same way. The lines,
// fields, numbers and escapes are those of the line buffer's reading.

// The text of a field: null where the line had no such field, empty where
// it was empty, as a view of the line's text gives them.
QString UnitsText(const char16_t* p, qsizetype n) { return QStringView(p, n).toString(); }

QString UnitsText(const uchar* p, qsizetype n) {
    if (!p) return QString();
    if (n == 0) return QString(reinterpret_cast<const QChar*>(u""), 0);
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step while none is from 0x80 to 0x9F, the only ones
    // whose character has another value.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), _mm_set1_epi8(char(0x80)));
        if (_mm_movemask_epi8(c1) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    const std::array<char16_t, 256>& table = CodePageTable();
    for (; i < n; ++i) out[i] = table[p[i]];
    return text;
}

bool HoldsEscape(const char16_t* p, qsizetype n) { return QStringView(p, n).contains(QLatin1Char('%')); }
bool HoldsEscape(const uchar* p, qsizetype n) { return n > 0 && std::memchr(p, '%', size_t(n)) != nullptr; }

// A text field with its escapes undone, decoded only once.
template <class Unit>
QString FieldText(const Unit* p, qsizetype n) {
    if (!HoldsEscape(p, n)) return UnitsText(p, n);
    return UnescapeCacheText(UnitsText(p, n));
}

// A number field, read by the snapshot's number rule from its characters.
template <class T>
T FieldWhole(const char16_t* p, qsizetype n) {
    return SnapshotWhole<T>(QStringView(p, n));
}
template <class T>
T FieldWhole(const uchar* p, qsizetype n) {
    // Nearly every field is blanks and a few digits, maybe signed: read in
    // place where the digits end the field, as the number rule reads them
    // (no byte of these maps to another character).
    {
        qsizetype i = 0;
        while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
        const bool negative = i < n && p[i] == '-';
        if (i < n && (p[i] == '-' || p[i] == '+')) ++i;
        qint64 whole = 0;
        int digits = 0;
        for (; i < n && digits < 15 && p[i] >= '0' && p[i] <= '9'; ++i, ++digits) whole = whole * 10 + (p[i] - '0');
        if (i == n) {
            const double v = double(negative ? -whole : whole);
            if (!(v > double(std::numeric_limits<T>::lowest()))) return std::numeric_limits<T>::lowest();
            if (!(v < double(std::numeric_limits<T>::max()))) return std::numeric_limits<T>::max();
            return T(v);
        }
    }
    char16_t units[32];
    if (n > qsizetype(std::size(units))) return SnapshotWhole<T>(UnitsText(p, n));
    const std::array<char16_t, 256>& table = CodePageTable();
    for (qsizetype i = 0; i < n; ++i) units[i] = table[p[i]];
    return SnapshotWhole<T>(QStringView(units, n));
}

// A field of a line: missing (a null start) where the line has no such
// field.
template <class Unit>
struct UnitField {
    const Unit* p = nullptr;
    qsizetype n = 0;
    bool Same(const UnitField& other) const {
        return p && other.p && n == other.n && std::memcmp(p, other.p, size_t(n) * sizeof(Unit)) == 0;
    }
};

// Whether the units of a field are its text as they stand: no escape,
// and for the code page no byte whose character has another value.
bool PlainUnits(const char16_t* p, qsizetype n) { return !HoldsEscape(p, n); }
bool PlainUnits(const uchar* p, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), _mm_set1_epi8(char(0x80)));
        if (_mm_movemask_epi8(_mm_or_si128(c1, _mm_cmpeq_epi8(v, _mm_set1_epi8('%')))) != 0) return false;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '%' || (p[i] & 0xE0) == 0x80) return false;
    return true;
}
// A field's units as the text they widen to.
QStringView UnitsView(const char16_t* p, qsizetype n) { return QStringView(p, n); }
QLatin1StringView UnitsView(const uchar* p, qsizetype n) {
    return QLatin1StringView(reinterpret_cast<const char*>(p), n);
}

// A quick hash of a field's units for the memo's table, eight bytes a
// step: the table compares the texts, so a collision costs only a miss.
size_t FieldHash(const void* data, size_t bytes) {
    const auto* p = static_cast<const uchar*>(data);
    quint64 h = 0x9E3779B97F4A7C15ULL ^ bytes;
    const auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    for (; bytes >= 8; p += 8, bytes -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (bytes > 0) {
        quint64 w = 0;
        std::memcpy(&w, p, bytes);
        mix(w);
    }
    return size_t(h ^ (h >> 29));
}

// Whether no unit of a field is a byte whose character depends on the
// code page (0x80 to 0x9F); units of a decoded text never do.
bool CodePageFree(const char16_t*, qsizetype) { return true; }
bool CodePageFree(const uchar* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if ((p[i] & 0xE0) == 0x80) return false;
    return true;
}

// Texts that repeat from row to row and from GPO to GPO (key paths, types,
// value names, values): a field whose units are its text takes the string
// of an earlier field with the same text, so each is made once and shared.
// A shared string is still a value of its own: whoever changes one changes
// only their copy. A small table by hash keeps the recent ones. A field
// with escapes (a path with "%SystemRoot%", a value with a line break) is
// kept beside its units as the file has them, so a repeated one is neither
// unescaped nor made again.
template <class Unit, size_t Slots>
class CacheTextMemo {
public:
    QString Take(const UnitField<Unit>& field) {
        if (!field.p || field.n == 0 || field.n > kLongest) return FieldText(field.p, field.n);
        const size_t bytes = size_t(field.n) * sizeof(Unit);
        const size_t hash = FieldHash(field.p, bytes);
        // A plain slot holds only texts of plain units, so units that match
        // one are plain: only the others are looked through.
        QString& slot = slots_[hash & (Slots - 1)];
        if (slot.size() == field.n && SameText(UnitsView(field.p, field.n), slot)) return slot;
        if (!PlainUnits(field.p, field.n)) {
            if (!CodePageFree(field.p, field.n)) return FieldText(field.p, field.n);
            Escaped& kept = escaped_[hash & (kEscapedSlots - 1)];
            if (size_t(kept.units.size()) != bytes || std::memcmp(kept.units.constData(), field.p, bytes) != 0) {
                kept.units = QByteArray(reinterpret_cast<const char*>(field.p), qsizetype(bytes));
                kept.text = FieldText(field.p, field.n);
            }
            return kept.text;
        }
        slot = UnitsText(field.p, field.n);
        return slot;
    }

private:
    static constexpr qsizetype kLongest = 256;
    static constexpr size_t kEscapedSlots = 256;
    struct Escaped {
        QByteArray units;  // the field as the file has it
        QString text;      // its text, escapes undone
    };
    std::array<QString, Slots> slots_;
    std::array<Escaped, kEscapedSlots> escaped_;
};

// Whole lines repeat too: GPO after GPO the same rows stand in the caches.
// A line kept here with the row it gave is that row again, copied (its texts
// shared) without cutting the line into fields. Only lines free of
// code-page bytes are kept, so their rows follow from their units alone.
template <class Unit>
class CacheRowMemo {
public:
    static constexpr qsizetype kLongest = 1024;
    // The row kept for this line, or nullptr; the slot to keep it in is set.
    const SettingEntry* Find(const Unit* p, qsizetype n) {
        slot_ = nullptr;
        if (n > kLongest) return nullptr;
        if (slots_.empty()) slots_.resize(kSlots);
        const size_t bytes = size_t(n) * sizeof(Unit);
        // Two places a line, so two lines of every GPO that share one do not
        // put each other out; a new line takes the place used longer ago.
        const size_t hash = FieldHash(p, bytes);
        Kept* const places[2] = {&slots_[hash & (kSlots - 1)], &slots_[(hash >> 32) & (kSlots - 1)]};
        for (Kept* kept : places) {
            if (size_t(kept->units.size()) == bytes && std::memcmp(kept->units.constData(), p, bytes) == 0) {
                kept->used = ++clock_;
                return &kept->row;
            }
        }
        slot_ = places[0]->used <= places[1]->used ? places[0] : places[1];
        return nullptr;
    }
    // Keeps the row the line last asked for gave.
    void Keep(const Unit* p, qsizetype n, const SettingEntry& row) {
        if (slot_ == nullptr || !CodePageFree(p, n)) return;
        slot_->used = ++clock_;
        slot_->units = QByteArray(reinterpret_cast<const char*>(p), qsizetype(size_t(n) * sizeof(Unit)));
        slot_->row = row;
    }

private:
    static constexpr size_t kSlots = 4096;
    struct Kept {
        QByteArray units;  // the line as the file has it
        SettingEntry row;
        quint64 used = 0;  // when last kept or found
    };
    std::vector<Kept> slots_;
    Kept* slot_ = nullptr;
    quint64 clock_ = 0;
};

// The lines of a cache as TextLineSpans gives them (a CR or LF byte of the
// code page is that character, and no other byte is either), found in one
// pass over the text, sixteen units a step. The TABs that cut a line into
// fields are looked for only in the lines that are cut (most give a row
// read before).
struct CacheLine {
    qsizetype start = 0, length = 0;
};

#if defined(__SSE2__)
// The units of sixteen that are one of the characters a and b.
inline unsigned UnitMask(const uchar* p, char a, char b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
}
inline unsigned UnitMask(const char16_t* p, char a, char b) {
    // A unit above 0xFF narrows to 0xFF, neither character.
    const __m128i v = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    return unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)))));
}
#endif

template <class Unit>
void ScanCacheLines(const Unit* text, qsizetype size, std::vector<CacheLine>& lines) {
    lines.clear();
    qsizetype start = 0;
    const auto lineEnd = [&](qsizetype at) {
        // The LF of a CR LF pair lies before the next start.
        if (at < start) return;
        lines.push_back({start, at - start});
        if (text[at] == Unit('\r') && at + 1 < size && text[at + 1] == Unit('\n')) ++at;
        start = at + 1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; size - i >= 16; i += 16)
        for (unsigned m = UnitMask(text + i, '\r', '\n'); m != 0; m &= m - 1) lineEnd(i + __builtin_ctz(m));
#endif
    for (; i < size; ++i)
        if (text[i] == Unit('\r') || text[i] == Unit('\n')) lineEnd(i);
    if (start < size) lines.push_back({start, size - start});
}

// The positions of the TABs of a line, in the text.
template <class Unit>
void LineTabs(const Unit* text, const CacheLine& line, std::vector<qsizetype>& tabs) {
    tabs.clear();
    qsizetype i = line.start;
    const qsizetype end = line.start + line.length;
#if defined(__SSE2__)
    for (; end - i >= 16; i += 16)
        for (unsigned m = UnitMask(text + i, '\t', '\t'); m != 0; m &= m - 1) tabs.push_back(i + __builtin_ctz(m));
#endif
    for (; i < end; ++i)
        if (text[i] == Unit('\t')) tabs.push_back(i);
}

// The cache's lines in units of the file (bytes of the code page) or of its
// decoded text: false where the file is no whole cache.
template <class Unit>
bool ParseCacheUnits(const Unit* text, qsizetype size, QString& firstLine, std::vector<SettingEntry>& rows) {
    static std::vector<CacheLine> lines;
    static std::vector<qsizetype> tabs;
    ScanCacheLines(text, size, lines);
    const size_t count = lines.size();
    // A file cut short, or zeros where its end was, is no cache. (The end
    // line's TABs are part of its text.)
    if (count < 2) return false;
    const CacheLine end = lines.back();
    const QString last = UnitsText(text + end.start, end.length);
    if (!last.startsWith(kCacheEnd)) return false;
    bool counted = false;
    const qint64 expected = QStringView(last).mid(kCacheEnd.size()).toLongLong(&counted);
    size_t present = 0;
    for (size_t i = 1; i + 1 < count; ++i) present += lines[i].length > 0 ? 1 : 0;
    if (!counted || expected != qint64(present)) return false;

    firstLine = UnitsText(text + lines[0].start, lines[0].length);
    static CacheTextMemo<Unit, 1024> keys, types;
    static CacheTextMemo<Unit, 4096> names, values;
    static CacheRowMemo<Unit> keptRows;
    UnitField<Unit> lastKey, lastType;
    QString lastKeyText, lastTypeText;
    rows.clear();
    rows.reserve(present + 1);
    rows.emplace_back();
    for (size_t i = 1; i + 1 < count; ++i) {
        const CacheLine& line = lines[i];
        if (line.length == 0) continue;
        const Unit* const lineUnits = text + line.start;
        if (const SettingEntry* kept = keptRows.Find(lineUnits, line.length)) {
            rows.push_back(*kept);
            continue;
        }
        // Field k runs from the TAB before it (or the line's start) to its
        // own TAB (or the line's end), as FieldCursor cuts them; a field
        // past the line's last one is missing.
        LineTabs(text, line, tabs);
        const size_t cuts = tabs.size();
        const qsizetype* const tab = tabs.data();
        const auto field = [&](size_t k) -> UnitField<Unit> {
            if (k > cuts) return {};
            const qsizetype from = k == 0 ? line.start : tab[k - 1] + 1;
            const qsizetype to = k < cuts ? tab[k] : line.start + line.length;
            return {text + from, to - from};
        };
        SettingEntry& row = rows.emplace_back();
        // Rows of one key path and type follow each other: the row before
        // answers most without a look in the memo.
        const UnitField<Unit> key = field(0);
        if (!key.Same(lastKey)) {
            lastKeyText = keys.Take(key);
            lastKey = key;
        }
        row.KeyPath = lastKeyText;
        UnitField<Unit> f = field(1);
        row.ExtInt = FieldWhole<short>(f.p, f.n);
        f = field(2);
        row.UserMach = FieldWhole<short>(f.p, f.n);
        f = field(3);
        row.Class = FieldWhole<qint32>(f.p, f.n);
        const UnitField<Unit> type = field(4);
        if (!type.Same(lastType)) {
            lastTypeText = types.Take(type);
            lastType = type;
        }
        row.Type = lastTypeText;
        row.Name = names.Take(field(5));
        row.Value = values.Take(field(6));
        keptRows.Keep(lineUnits, line.length, row);
    }
    return true;
}

// The name of a cache file below the work folder, where the work folder is
// a plain drive path and the rest a plain name; else empty.
QStringView NameInWorkFolder(const QString& fileName) {
    if (!WorkFolder.endsWith(QLatin1Char('\\')) || WorkFolder.size() < 4 || WorkFolder[1] != QLatin1Char(':') ||
        WorkFolder[2] != QLatin1Char('\\') || WorkFolder.contains(QLatin1String("\\\\")) ||
        !fileName.startsWith(WorkFolder))
        return {};
    const QStringView name = QStringView(fileName).mid(WorkFolder.size());
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char('/')))
        return {};
    return name;
}

// The cache file's bytes. Inside a load's lookup scope a cache in the work
// folder is opened first as the work folder's mapping followed by its name:
// that is where the name maps whenever a file of exactly that name is there
// (the mapping takes an exact name first), and the work folder is mapped
// once for the whole load. Only where no such file is there (another letter
// case on disk, or no cache) is the whole name mapped.
int ReadCacheFileBytes(const QString& fileName, QByteArray& bytes) {
    const QStringView name = PathLookupScopeOpen() ? NameInWorkFolder(fileName) : QStringView();
    QString tried;
    if (!name.isEmpty()) {
        tried = ToLinuxPath(WorkFolder);
        tried += QLatin1Char('/');
        tried += name;
        const int e = ReadWholeEncodedFile(QFile::encodeName(tried), bytes);
        if (e != ENOENT) return e;
    }
    // A name found nowhere maps to the path tried (a first load after the
    // caches were cleared asks for every one).
    const QString mapped = ToLinuxPath(fileName);
    if (mapped == tried) return ENOENT;
    return ReadWholeEncodedFile(EncodedPath(mapped), bytes);
}
}  // namespace

bool ReadGpoCacheFile(const QString& fileName, QString& firstLine, std::vector<SettingEntry>& rows) {
    // A name the line buffer would take as a pattern, or a file that cannot
    // be read here, goes the line buffer's way, with its messages.
    if (fileName.contains(QLatin1Char('*')) || fileName.contains(QLatin1Char('?')) || TrimBlanks(fileName).isEmpty())
        return ReadGpoCacheFileLines(fileName, firstLine, rows);
    // The buffer of the file before is used again; a very large one is let
    // go once read.
    static QByteArray bytes;
    if (ReadCacheFileBytes(fileName, bytes) != 0) return ReadGpoCacheFileLines(fileName, firstLine, rows);
    rows.clear();
    firstLine.clear();
    // As the line buffer's reading leaves it.
    FileErrorState = 0;
    bool whole;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        const QString text = DecodeWindowsText(bytes);
        whole = ParseCacheUnits(reinterpret_cast<const char16_t*>(text.constData()), text.size(), firstLine, rows);
    } else {
        whole = ParseCacheUnits(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), firstLine, rows);
    }
    if (bytes.capacity() > (qsizetype(1) << 20)) bytes = QByteArray();
    if (!whole) {
        rows.assign(1, SettingEntry{});
        firstLine.clear();
    }
    return whole;
}

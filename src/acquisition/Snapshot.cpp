#include "acquisition/Snapshot.h"

#include "acquisition/Links.h"
#include "acquisition/LoadControl.h"
#include "acquisition/ReaderHooks.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/StreamedFiles.h"
#include "foundation/sid.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const QChar kTab = QLatin1Char('\t');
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
        const qsizetype tab = rest_.indexOf(kTab);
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
    result.SettingsSaved = SaveStreamed(JoinWinPath(folder, SettingsFile), settingsLines);

    // GPOInfo.TXT: the title does not name the 16 fields one to one.
    result.GpoInfoSaved = SaveStreamed(JoinWinPath(folder, GpoInfoFile), [&](TextLineWriter& out) {
        out.Add(
            QLatin1StringView("GUID\tDomain\tname\tWhenChanged\tAllowlist\tDenylist\tUser Order\tMachine Order\t"
                              "User Count\tMachine Count\tRevision Number\tGuid\tWhenCreated\tRootDirectory\t"
                              "Loopback\tLDAP\tWMI Filter"));
        out.EndLine();
        const auto text = [&](const QString& field) {
            out.Add(field, &FieldMap);
            out.Add(kTab);
        };
        const auto number = [&](qint64 n) {
            out.AddNumber(n);
            out.Add(kTab);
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
            out.Add(kTab);
            out.Add(ou.GPLink, &FieldMap);
            out.Add(kTab);
            out.AddNumber(ou.GPOptions);
            out.Add(kTab);
            out.AddNumber(ou.Parent != 0 ? ou.Parent - FirstOU[k] : 0);
            out.Add(kTab);
            out.Add(ou.Domain, &FieldMap);
            out.EndLine();
        }
    });

    // SIDInfo.Txt: the whole cache, whatever the data set.
    result.SidInfoSaved = SaveStreamed(JoinWinPath(folder, SidInfoFile), [&](TextLineWriter& out) {
        out.Add(QLatin1StringView("SID \tUser"));
        out.EndLine();
        for (size_t i = 1; i < SidNameCache.size() && !out.StartingOver(); ++i) {
            out.Add(SidNameCache[i].Sid, &FieldMap);
            out.Add(kTab);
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

bool StoreSnapshot(const QString& folder, short k) {
    KillFileLogged(JoinWinPath(folder, StoredDateFile), MayExist);
    if (!SaveSnapshot(folder, k).AllSaved()) return false;
    return WriteStoredDate(folder);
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
        const bool settingRow = line.count(kTab) >= 4;

        if (!settingRow && line.startsWith(QLatin1Char('['))) {
            current = AddGpoEntry();
            GPOEntry& gpo = GPOs[size_t(current)];
            const QStringView rest = line.mid(1);
            const qsizetype tab = rest.indexOf(kTab);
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
        const qsizetype tab = line.indexOf(kTab);
        const QString sid = tab < 0 ? QString() : line.left(tab);
        // A line without a SID has nothing to cache.
        if (sid.isEmpty()) continue;
        SidNameCache.Add(sid, line.mid(tab + 1));
    }

    NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k];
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
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (QChar c : domain)
        if (refused.contains(c) || c.unicode() < 32) return {};
    if (domain.contains(QLatin1String(".."))) return {};
    return workFolder + domain + QLatin1Char('-') + guid + QStringLiteral(".TXT");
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
// Whether four UTF-16 units are printable ASCII other than '%', each then
// its own byte in the cache file; their bytes are written when they are.
// (A unit below 0x20 borrows into the next lane, but that lane is refused
// by its own top bit already.)
inline bool PlainFour(const char16_t* units, char* out) {
    quint64 w;
    std::memcpy(&w, units, 8);
    constexpr quint64 lanes = 0x0001000100010001ULL, high = 0x8000800080008000ULL;
    const quint64 percent = w ^ (0x25 * lanes);
    if ((w & (0xFF80 * lanes)) != 0 || ((w - 0x20 * lanes) & high) != 0 || ((percent - lanes) & ~percent & high) != 0)
        return false;
    const quint32 bytes = quint32((w & 0xFF) | ((w >> 8) & 0xFF00) | ((w >> 16) & 0xFF0000) | ((w >> 24) & 0xFF000000));
    std::memcpy(out, &bytes, 4);
    return true;
}

#if defined(__SSE2__)
// The same for eight units. Compared as signed, a unit from 0x8000 is below 0x20.
inline bool PlainEight(const char16_t* units, char* out) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i odd =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(u, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(u, _mm_set1_epi16(0x7F))),
                     _mm_cmpeq_epi16(u, _mm_set1_epi16(0x25)));
    if (_mm_movemask_epi8(odd) != 0) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(u, u));
    return true;
}
#endif

// A text of the cache file appended at out in the system code page, with
// its escapes; false when a character has no byte in the code page. Most
// texts are printable ASCII: they go in blocks of units, and the last few
// units as one more block that overlaps the one before (its bytes written
// again alike), so a short text costs a block or two, not a step per unit.
// A plain overlap holds no character to escape, so the units it takes
// again were written one byte each, where it writes them again.
bool AppendCodePageText(const QString& value, char*& out) {
    const char16_t* const p = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype n = value.size();
    qsizetype i = 0;  // the units before i are written
    const auto escape = [&](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    for (;;) {
#if defined(__SSE2__)
        while (n - i >= 8 && PlainEight(p + i, out)) {
            i += 8;
            out += 8;
        }
        if (i == n) return true;
        if (n - i < 8 && n >= 8 && PlainEight(p + n - 8, out - (8 - (n - i)))) {
            out += n - i;
            return true;
        }
#endif
        while (n - i >= 4 && PlainFour(p + i, out)) {
            i += 4;
            out += 4;
        }
        if (i == n) return true;
        if (n - i < 4 && n >= 4 && PlainFour(p + n - 4, out - (4 - (n - i)))) {
            out += n - i;
            return true;
        }
        // Up to four units one at a time: one of them is not plain.
        for (const qsizetype stop = std::min(n, i + 4); i < stop; ++i) {
            const char16_t c = p[i];
            if (c >= 0x20 && c < 0x80 && c != u'%') {
                *out++ = char(c);
                continue;
            }
            switch (c) {
                case u'%': escape("%25"); continue;
                case u'\t': escape("%09"); continue;
                case u'\n': escape("%0A"); continue;
                case u'\r': escape("%0D"); continue;
                default: break;
            }
            if (c < 0x80) {
                *out++ = char(c);
                continue;
            }
            const int b = CodePageByte(c);
            if (b < 0) return false;
            *out++ = char(b);
        }
    }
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
    char* out = bytes.data();
    const auto literal = [&](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    const auto number = [&](qint64 value) {
        if (value >= 0) *out++ = ' ';
        out = std::to_chars(out, out + 24, value).ptr;
    };
    const auto text = [&](const QString& value) { return AppendCodePageText(value, out); };
    literal("Version = ");
    if (trusted)
        number(qint64(revision));
    else
        literal("0");
    literal("\r\n");
    for (size_t i = 1; i < rows.size(); ++i) {
        const SettingEntry& row = rows[i];
        if (!text(row.KeyPath)) return false;
        literal("\t");
        number(row.ExtInt);
        literal("\t");
        number(row.UserMach);
        literal("\t");
        number(row.Class);
        literal("\t");
        if (!text(row.Type)) return false;
        literal("\t");
        if (!text(row.Name)) return false;
        literal("\t");
        if (!text(row.Value)) return false;
        literal("\r\n");
    }
    literal("Rows = ");
    out = std::to_chars(out, out + 24, qint64(rows.size()) - 1).ptr;
    literal("\r\n");
    bytes.truncate(out - bytes.constData());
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
        text += kTab;
    };
    const auto number = [&](qint64 value) {
        AppendStr(text, value);
        text += kTab;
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
    QByteArray bytes;
    if (!CacheFileCodePageBytes(trusted, revision, rows, bytes))
        bytes = EncodeSystemText(CacheFileText(trusted, revision, rows));
    FileErrorState = 0;
    // A GPO changed within a day is read again by every load, mostly to the
    // same rows: a cache that already holds these bytes stays, as reading it
    // costs far less than a new file taking its place.
    const QString linuxPath = ToLinuxPath(fileName);
    QByteArray kept;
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

bool ReadGpoCacheFile(const QString& fileName, QString& firstLine, std::vector<SettingEntry>& rows) {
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

// The security template reader and the translation of its rows into the
// names administrators know from the Group Policy editor.
#include "readers/SecurityTemplate.h"

#include "acquisition/LoadControl.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/sid.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityVocabulary.h"
#include "runstate/ExtensionTable.h"

#include <QHash>

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace {
// Sections of IEAK INF files whose key=value lines are installer plumbing,
// not settings.
bool IsInstallerSection(const QString& section) {
    static const QStringList names = {
        QStringLiteral("DEFAULTINSTALL"), QStringLiteral("EXTREGINF"),        QStringLiteral("EXTREGINF.HKCU"),
        QStringLiteral("EXTREGINF.HKLM"), QStringLiteral("IEAKINSTALL.HKCU"), QStringLiteral("IEAKINSTALL.HKLM"),
        QStringLiteral("VERSION"),        QStringLiteral("UNICODE"),          QStringLiteral("CUSTINSTDESTSECTION"),
    };
    // Asked for every key=value line: the answer of the last section is kept.
    static QString lastSection;
    static bool lastAnswer = false;
    if (section.isSharedWith(lastSection) || section == lastSection) return lastAnswer;
    lastSection = section;
    lastAnswer = names.contains(UpperText(section));
    return lastAnswer;
}

// The key-path prefix of an AddReg line's registry root, empty for none.
QString RegistryRootPrefix(const QString& line) {
    // Compared in place, for every line without "=": no letter outside
    // ASCII upper-cases to one of these, so only ASCII letters can match.
    const QStringView root = QStringView(line).left(5);
    auto is = [&](const char* name) {
        for (qsizetype i = 0; i < 5; ++i) {
            char16_t c = root[i].unicode();
            if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
            if (c != char16_t(name[i])) return false;
        }
        return true;
    };
    if (root.size() < 5) return {};
    if (is("HKLM,")) return QStringLiteral("Registry_Machine\\");
    if (is("HKCU,")) return QStringLiteral("Registry_User\\");
    if (is("HKCR,")) return QStringLiteral("Registry_Classes Root\\");
    return {};
}

// An AddReg flags field read as a number: "0x" hexadecimal, else decimal;
// empty is 0 (a string value). -1 when it is no number.
qint64 AddRegFlags(const QString& field) {
    const QString text = field.trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    qint64 flags = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        flags = text.mid(2).toLongLong(&ok, 16);
    else
        flags = text.toLongLong(&ok, 10);
    return ok && flags >= 0 ? flags : -1;
}

constexpr qint64 AddRegBinary = 0x1;
constexpr qint64 AddRegDword = 0x10001;

// The first bad line of a file is shown in a box, the rest are listed.
void UnexpectedEntry(LineMessages& messages, const QString& label, const QString& text, const QString& path,
                     qint32 gpoIndex) {
    const bool known = gpoIndex > 0 && size_t(gpoIndex) < GPOs.size();
    messages.Report(QStringLiteral("Unexpected Entry in ProcessPolFile") + label + Cr + text + Cr +
                        QStringLiteral("Filename:") + path,
                    known ? GPOs[size_t(gpoIndex)].name : QString(), known ? GPOs[size_t(gpoIndex)].Domain : QString());
}

QString WithoutQuotes(QString text) { return text.remove(QLatin1Char('"')); }

// The sections whose unnamed keys are renamed.
enum class SectionKind { Other, GroupMembership, Services };
// Asked for every key without a vocabulary entry, mostly of one section in a
// row: the answer of the last section is kept.
SectionKind KindOfSection(const QString& section) {
    static QString lastSection;
    static SectionKind lastKind = SectionKind::Other;
    if (section.isSharedWith(lastSection) || section == lastSection) return lastKind;
    const QString upper = UpperText(section.trimmed());
    lastSection = section;
    lastKind = upper == QLatin1String("GROUP MEMBERSHIP")          ? SectionKind::GroupMembership
               : upper == QLatin1String("SERVICE GENERAL SETTING") ? SectionKind::Services
                                                                   : SectionKind::Other;
    return lastKind;
}
}  // namespace

qint32 NextHexByte(QString& line) {
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    QString field = (comma < 0 ? line : line.left(comma)).trimmed();
    line = comma < 0 ? QString() : line.mid(comma + 1);
    if (field.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) field.remove(0, 2);
    if (field.isEmpty()) return 0;
    bool ok = false;
    const uint byte = field.toUInt(&ok, 16);
    return ok && byte <= 0xFF ? qint32(byte) : -1;
}

bool SplitThreeFields(const QString& line, QString (&fields)[4]) {
    QString rest = line.trimmed();
    for (int i = 1; i <= 3; ++i) {
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            fields[i] = (close < 0 ? rest.mid(1) : rest.mid(1, close - 1)).trimmed();
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
            if (rest.startsWith(QLatin1Char(','))) rest.remove(0, 1);
        } else {
            const qsizetype comma = rest.indexOf(QLatin1Char(','));
            fields[i] = (comma < 0 ? rest : rest.left(comma)).trimmed();
            rest = comma < 0 ? QString() : rest.mid(comma + 1).trimmed();
        }
        if (rest.isEmpty()) return i == 3;
    }
    return false;
}

namespace {
// TranslateSecuritySetting; askedSids is set when account names were looked
// up (their answers may change while the program runs).
void TranslateSetting(short ext, QString& section, QString& key, QString& value, bool& askedSids) {
    if (SecurityExt <= 0 || ext != SecurityExt) return;
    const bool registryPath = key.contains(QLatin1Char('\\'));
    if (key.contains(QLatin1Char(' ')) && !registryPath) return;

    const auto [entryIndex, throughSection] = FindTemplateSlot(section, key);

    if (entryIndex == 0) {
        const SectionKind sectionKind = KindOfSection(section);
        if (sectionKind == SectionKind::GroupMembership) {
            if (!key.startsWith(QLatin1Char('*'))) return;
            const qsizetype underscore = key.indexOf(QLatin1Char('_'));
            askedSids = true;
            const QString group = SidListToNames(underscore < 0 ? key : key.left(underscore));
            key = group + (UpperText(key).contains(QLatin1String("MEMBEROF"))
                               ? QStringLiteral(" is a member of")
                               : QStringLiteral(" contains these members"));
            value = SidListToNames(value);
            section = QStringLiteral("Restricted Groups");
        } else if (sectionKind == SectionKind::Services) {
            section = QStringLiteral("System Services");
        }
        return;
    }

    const SecuritySettingEntry& entry = SecuritySettings[size_t(entryIndex)];
    if (registryPath) {
        // The registry type code before the first comma goes.
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma >= 0) value = value.mid(comma + 1).trimmed();
        value.remove(QLatin1Char('"'));
    }
    if (throughSection) {
        const qsizetype bar = entry.DisplayName.indexOf(QLatin1Char('|'));
        section = bar < 0 ? entry.DisplayName : entry.DisplayName.left(bar);
        key = bar < 0 ? entry.DisplayName : entry.DisplayName.mid(bar + 1);
    } else {
        key = entry.DisplayName;
    }

    bool kindIsNumber = false;
    const int kind = entry.Kind.trimmed().toInt(&kindIsNumber);
    if (!kindIsNumber) return;
    switch (kind) {
        case 0:
            if (value == QLatin1String("1"))
                value = QStringLiteral("Enabled");
            else if (value == QLatin1String("0"))
                value = QStringLiteral("Disabled");
            break;
        case 1:
        case 2:
        case 4:
            value = WithoutQuotes(value);
            if (!entry.Options.isEmpty()) value += QLatin1Char(' ') + entry.Options;
            break;
        case 3: {
            const QString text = SecurityValueText(value, entry.Options);
            if (!text.isEmpty()) value = text;
            break;
        }
        case 5: {
            // Every bit of the 32-bit value: catalogue lists name flags up to
            // 536,870,912 (NTLM session security).
            const quint32 bits = quint32(qint64(std::llround(LeadingNumber(value))) & 0xFFFFFFFF);
            QString texts;
            for (int bit = 0; bit < 32; ++bit) {
                const quint32 flag = quint32(1) << bit;
                if (bits & flag) texts += SecurityValueText(QString::number(flag), entry.Options);
            }
            if (!texts.isEmpty()) value = texts;
            break;
        }
        case 6:
            askedSids = true;
            value = SidListToNames(value);
            break;
        default: break;
    }
}

// What one line of a template gave: the section it starts (registry lines
// name their key as the section of the lines after them) and its row.
struct KeptLine {
    bool setsSection = false;
    bool hasRow = false;
    QString section, keyPath, name, type, value;
    // The lines a binary value ran on over, as the file has them: the
    // outcome holds where the same lines follow.
    QStringList runsOn;
};

// Whether the lines after lineIndex are the ones a kept value ran on over.
bool SameRunOn(qint32 lineIndex, const QStringList& runsOn) {
    if (lineIndex + runsOn.size() > LineCount || lineIndex + runsOn.size() >= LineBuffer.size()) return false;
    for (qsizetype i = 0; i < runsOn.size(); ++i)
        if (LineBuffer.at(lineIndex + 1 + i) != runsOn.at(i)) return false;
    return true;
}

// Templates repeat the same lines from GPO to GPO (the same password
// policy, audit settings, registry values): each line's outcome is kept by
// the section it was read in and its text, so a repeated line costs one
// lookup. Only lines whose outcome follows from their text, the
// vocabulary and the account names already known are kept: not a line that
// was reported, that runs on over later lines, or whose accounts had to be
// looked up. Besides the vocabulary's index, the outcomes follow its
// entries, the extension being read and the table of account names.
struct LineStamp {
    const SecuritySettingEntry* entries = nullptr;
    size_t entryCount = 0;
    short ext = 0;
    short securityExt = 0;
    quint64 accounts = 0;
    bool operator==(const LineStamp&) const = default;
};
SectionMemo<KeptLine, LineStamp> gLines;

// The lines of the templates read before, by their place in the file: GPO
// after GPO holds the same template, or one with a few values changed, so
// a line is first compared with the line at its place, in the same
// section, before it is looked up by its text. Each place holds the last
// line read there whose outcome was kept; the places hold while the stamp
// of their outcomes does.
struct PlacedLine {
    QString text, section;  // the line as the file had it, the section it was read in
    KeptLine outcome;
};
// Two texts of one length hold the same code units: compared as bytes,
// without the general comparison's work for ordering.
bool SameUnits(const QString& a, const QString& b) {
    return memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

struct PlacedLines {
    std::vector<PlacedLine> places;  // by line index, from 1
    LineStamp stamp;
    // Files longer than this keep their first lines placed, the rest by text alone.
    static constexpr size_t kMostPlaced = 4096;

    void Check(const LineStamp& now) {
        if (now == stamp) return;
        places.clear();
        stamp = now;
    }
    // The outcome at the line's place when its text and section are the same.
    const KeptLine* Find(qint32 lineIndex, const QString& raw, const QString& section) const {
        if (size_t(lineIndex) >= places.size()) return nullptr;
        const PlacedLine& at = places[size_t(lineIndex)];
        if (at.text.size() != raw.size() || at.text.isNull() || !SameUnits(at.text, raw)) return nullptr;
        if (!(section.isSharedWith(at.section) ||
              (section.size() == at.section.size() && SameUnits(section, at.section))))
            return nullptr;
        return &at.outcome;
    }
    void Place(qint32 lineIndex, const QString& text, const QString& section, const KeptLine& outcome) {
        if (size_t(lineIndex) >= kMostPlaced) return;
        if (size_t(lineIndex) >= places.size()) places.resize(size_t(lineIndex) + 1);
        places[size_t(lineIndex)] = {text, section, outcome};
    }
};
PlacedLines gPlaced;
}  // namespace

namespace {
// Rows read back (from a GPO's cache, from a snapshot) are translated again,
// GPO after GPO, and their readers hand out one string for each repeated
// text: a row is answered by the strings it holds, without hashing its
// texts. An answer holds the strings it was asked with, so a string found
// shared with one is the very text it was worked out for. The answers hold
// while what they follow does: the vocabulary (its index, shared, and its
// entries), the Security extension's number and the table of account names;
// one that needed an account looked up is not kept.
struct TranslationStamp {
    const SecuritySettingEntry* entries = nullptr;
    size_t entryCount = 0;
    short securityExt = 0;
    quint64 accounts = 0;
    bool operator==(const TranslationStamp&) const = default;
};

// The same string, not only the same text: empty texts of one kind are
// alike however they were made.
bool SameString(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty() && a.isNull() == b.isNull();
    return a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size();
}

class TranslatedRows {
public:
    struct Answer {
        QString section, key, value;        // as asked
        QString toSection, toKey, toValue;  // as translated, where changed
        bool changed = false;
        quint64 used = 0;  // when last kept or found
    };

    // The answer kept for exactly these strings, or nullptr; the slot to
    // keep a new answer in is set either way.
    const Answer* Find(const QString& section, const QString& key, const QString& value) {
        const TranslationStamp now{SecuritySettings.data(), SecuritySettings.size(), SecurityExt, SidNameCache.Stamp()};
        if (!(now == stamp_) || !index_.isSharedWith(SecurityHashIndex)) {
            slots_.assign(kSlots, Answer{});
            stamp_ = now;
            index_ = SecurityHashIndex;
        }
        // The addresses' low bits are alike (aligned blocks): the slots are
        // taken from the high bits of their mixed products. Each row has
        // two places, so two rows of every GPO that share one do not put
        // each other out; a new answer takes the place used longer ago.
        const auto address = [](const QString& s) { return quint64(quintptr(s.constData())); };
        const quint64 mixed = address(section) ^ std::rotl(address(key), 21) ^ std::rotl(address(value), 42);
        Answer* const places[2] = {&slots_[size_t((mixed * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits))],
                                   &slots_[size_t((mixed * 0xC2B2AE3D27D4EB4FULL) >> (64 - kSlotBits))]};
        for (Answer* a : places) {
            if (SameString(a->key, key) && SameString(a->section, section) && SameString(a->value, value) &&
                !(a->key.isEmpty() && a->section.isEmpty())) {
                a->used = ++clock_;
                return a;
            }
        }
        slot_ = places[0]->used <= places[1]->used ? places[0] : places[1];
        return nullptr;
    }
    // Keeps the answer for the strings last asked for.
    void Keep(const QString& section, const QString& key, const QString& value, const QString& toSection,
              const QString& toKey, const QString& toValue) {
        Answer& a = *slot_;
        a.used = ++clock_;
        a.section = section;
        a.key = key;
        a.value = value;
        a.changed = !SameString(toSection, section) || !SameString(toKey, key) || !SameString(toValue, value);
        a.toSection = a.changed ? toSection : QString();
        a.toKey = a.changed ? toKey : QString();
        a.toValue = a.changed ? toValue : QString();
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    std::vector<Answer> slots_;
    Answer* slot_ = nullptr;
    quint64 clock_ = 0;
    TranslationStamp stamp_;
    QHash<QString, qint32> index_;  // shares the index the answers came from
};
TranslatedRows gTranslatedRows;
}  // namespace

void TranslateSecuritySetting(short ext, QString& section, QString& key, QString& value) {
    if (SecurityExt <= 0 || ext != SecurityExt) return;
    if (const TranslatedRows::Answer* kept = gTranslatedRows.Find(section, key, value)) {
        if (kept->changed) {
            section = kept->toSection;
            key = kept->toKey;
            value = kept->toValue;
        }
        return;
    }
    const QString askedSection = section, askedKey = key, askedValue = value;
    bool askedSids = false;
    const quint64 lookups = SidLookupsMade();
    const quint64 accounts = SidNameCache.Stamp();
    TranslateSetting(ext, section, key, value, askedSids);
    // Accounts all named by the table give the same names while it stays as it is.
    if (askedSids && (SidLookupsMade() != lookups || SidNameCache.Stamp() != accounts)) return;
    gTranslatedRows.Keep(askedSection, askedKey, askedValue, section, key, value);
}

void ProcessPolFile(const QString& path, qint32 gpoIndex) {
    DebugLog(QStringLiteral("Locfilename:") + path);
    OpenFile(path, MayExist, SkipFile);
    // A file that was not loaded must not be read from another file's lines.
    if (CurrentFileName != path || FileLoaded == 0) return;

    LineMessages messages(path);
    QString section;
    // The file's first row marks its extension present; the rows after it
    // would only mark it again.
    bool marked = false;
    const auto markPresent = [&] {
        if (!marked) MarkExtensionPresent(path);
        marked = true;
    };
    const QString noLine;
    // The kept lines of the section, asked for again when the section
    // changes or a line was worked out anew (which may change what they
    // depend on); a kept line changes nothing they depend on.
    QHash<QString, KeptLine>* kept = nullptr;
    QString keptFor;
    const auto stampNow = [] {
        return LineStamp{SecuritySettings.data(), SecuritySettings.size(), CurrentExt, SecurityExt,
                         SidNameCache.Stamp()};
    };
    gPlaced.Check(stampNow());
    // The file's first row is made by AppendSettingRow; the rows after it
    // take its frame (GPO, class, side, extension) with their own texts,
    // made in place in one step.
    struct RowFrame {
        qint32 gpoSource = 0, cls = 0;
        short userMach = 0, ext = 0;
    };
    std::optional<RowFrame> frame;
    const auto appendRow = [&](const QString& name, const QString& type, const QString& value, const QString& keyPath) {
        if (frame) {
            NewSettings.emplace_back(frame->gpoSource, name, type, value, keyPath, frame->cls, frame->userMach,
                                     frame->ext);
            return;
        }
        SettingEntry& row = AppendSettingRow(gpoIndex);
        frame = RowFrame{row.GPOSource, row.Class, row.UserMach, row.ExtInt};
        row.Name = name;
        row.Type = type;
        row.Value = value;
        row.KeyPath = keyPath;
    };
    // The outcome of a line read before: its row appended, its section taken.
    const auto replay = [&](qint32& lineIndex, const KeptLine& outcome) {
        lineIndex += qint32(outcome.runsOn.size());
        if (outcome.setsSection) section = outcome.section;
        if (outcome.hasRow) {
            appendRow(outcome.name, outcome.type, outcome.value, outcome.keyPath);
            markPresent();
        }
    };
    for (qint32 lineIndex = 1; lineIndex <= LineCount; ++lineIndex) {
        // A kept line is found by its text as the file has it: a repeated
        // line is then neither trimmed nor stripped again.
        const QString& raw = lineIndex < LineBuffer.size() ? LineBuffer.at(lineIndex) : noLine;
        if (raw.isEmpty()) continue;
        if (const KeptLine* placed = gPlaced.Find(lineIndex, raw, section);
            placed != nullptr && (placed->runsOn.isEmpty() || SameRunOn(lineIndex, placed->runsOn))) {
            replay(lineIndex, *placed);
            continue;
        }
        if (kept == nullptr || !section.isSharedWith(keptFor)) {
            kept = &gLines.Of(section, stampNow());
            keptFor = section;
        }
        QHash<QString, KeptLine>& keptLines = *kept;
        const auto hit = keptLines.constFind(raw);
        if (hit != keptLines.constEnd() && (hit->runsOn.isEmpty() || SameRunOn(lineIndex, hit->runsOn))) {
            gPlaced.Place(lineIndex, hit.key(), section, *hit);
            replay(lineIndex, *hit);
            continue;
        }
        kept = nullptr;
        QString line = RemoveReservedChars(raw.trimmed());
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
            section = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            // A header's outcome is its text's alone.
            if (hit == keptLines.constEnd()) {
                KeptLine header;
                header.setsSection = true;
                header.section = section;
                const QString text(raw.constData(), raw.size());
                gPlaced.Place(lineIndex, text, keptFor, header);
                keptLines.insert(text, std::move(header));
                gLines.Added();
            }
            continue;
        }
        if (line.isEmpty()) continue;

        // Cleared for a line whose outcome is not its text's alone (and for
        // one kept already, with other lines after it).
        bool keep = hit == keptLines.constEnd();
        QStringList runsOn;
        const QString keptSection = section;
        const qint32 lineStart = lineIndex;
        // A copy of its own: the buffer's entry is written over by the next file.
        const QString keptLine(raw.constData(), raw.size());

        QString type = QStringLiteral("Setting");
        QString name, value;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            name = line.left(equals).trimmed();
            value = line.mid(equals + 1).trimmed();
            if (IsInstallerSection(section)) {
                name.clear();
                value.clear();
            }
        } else if (const QString prefix = RegistryRootPrefix(line); !prefix.isEmpty()) {
            QString rest = line.mid(line.indexOf(QLatin1Char(',')) + 1);
            section = prefix + GetNextCSVField(rest);
            name = GetNextCSVField(rest);
            const QString heldRest = rest;
            const qint64 flags = AddRegFlags(GetNextCSVField(rest));
            if (flags == AddRegBinary) {
                type = QStringLiteral("Binary");
                value = heldRest;
                // A binary value runs on over lines that end with "\".
                while (value.endsWith(QLatin1Char('\\'))) {
                    value.chop(1);
                    if (lineIndex >= LineCount) {
                        // Cut short by the end of the file: a longer file goes on.
                        keep = false;
                        break;
                    }
                    ++lineIndex;
                    const QString& next = LineBuffer.value(lineIndex);
                    if (keep) runsOn.append(QString(next.constData(), next.size()));
                    value += RemoveReservedChars(next.trimmed());
                }
            } else if (flags == AddRegDword) {
                type = QStringLiteral("Dword");
                const QString data = rest;
                quint32 dword = 0;
                bool bytesOk = true;
                for (int b = 0; b < 4; ++b) {
                    const qint32 byte = NextHexByte(rest);
                    if (byte < 0)
                        bytesOk = false;
                    else
                        dword |= quint32(byte) << (8 * b);
                }
                if (bytesOk) {
                    value = Str(qint64(dword));
                } else {
                    // A value read from garbled bytes would be shown as if it were right.
                    UnexpectedEntry(messages, QStringLiteral(":"), data, path, gpoIndex);
                    keep = false;
                }
            } else if (flags == 0) {
                type = QStringLiteral("REG_SZ");
                value = GetNextCSVField(rest);
            } else {
                UnexpectedEntry(messages, QStringLiteral(":"), rest, path, gpoIndex);
                keep = false;
            }
        } else {
            QString fields[4];
            if (SplitThreeFields(line, fields)) {
                name = fields[1];
                value = fields[2] + QLatin1Char(',') + fields[3];
            } else {
                UnexpectedEntry(messages, QStringLiteral("(2):"), line, path, gpoIndex);
                keep = false;
            }
        }

        KeptLine outcome;
        outcome.runsOn = std::move(runsOn);
        if (!section.isSharedWith(keptSection)) {
            outcome.setsSection = true;
            outcome.section = section;
        }
        if (name.isEmpty() && value.isEmpty()) {
            if (keep) {
                gPlaced.Place(lineStart, keptLine, keptSection, outcome);
                keptLines.insert(keptLine, std::move(outcome));
                gLines.Added();
            }
            continue;
        }
        QString keyPath = section;
        bool askedSids = false;
        const quint64 lookups = SidLookupsMade();
        const quint64 accounts = SidNameCache.Stamp();
        TranslateSetting(CurrentExt, keyPath, name, value, askedSids);
        // Accounts all named by the table give the same names while it stays as it is.
        if (askedSids && SidLookupsMade() == lookups && SidNameCache.Stamp() == accounts) askedSids = false;
        if (keep && !askedSids) {
            outcome.hasRow = true;
            outcome.keyPath = keyPath;
            outcome.name = name;
            outcome.type = type;
            outcome.value = value;
            gPlaced.Place(lineStart, keptLine, keptSection, outcome);
            keptLines.insert(keptLine, std::move(outcome));
            gLines.Added();
        }
        // Account names looked up may have changed the table: what was placed before holds no more.
        gPlaced.Check(stampNow());
        appendRow(name, type, value, keyPath);
        markPresent();
    }
    messages.Finish();
}

// The Preferences property table: PropertyFormat.txt of the program folder,
// loaded once at start-up, and the look-ups the Preferences readers make.
#include "readers/PropertyFormat.h"

#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Per section, the first row of each name: the readers look up every
// attribute of every item, so a scan of up to 200 rows each time would
// dominate a large load. A hit is checked against the table itself, so a
// stale entry can never give another row than the scan would.
std::array<QHash<QString, qint32>, PropertySectionCount> FirstRowOfName;
// Per section, the row found for each spelling met (attribute names as the
// files write them), so the upper-cased copy is made once per spelling; a
// hit is checked against the table as above.
std::array<QHash<QString, qint32>, PropertySectionCount> RowOfSpelling;
// The XML reader shares one text per attribute name: spellings found in
// each section, held so their texts stay alive, are recognised by that text
// alone before any hashing, each in one of the four slots its text's
// address picks.
struct RecentSpelling {
    QString name;
    qint32 row = 0;
    QString rowName;  // the row's name when it was found, to tell the row unchanged
};
constexpr size_t kRecentSpellings = 128;  // a power of two
constexpr size_t kSpellingWays = 4;       // the slots a spelling may take
std::array<std::array<RecentSpelling, kRecentSpellings>, PropertySectionCount> RecentSpellings;

const bool kRegisteredPropertyFormat = KeepStartValues(PropertyFormats, PropertyFormatCounts, PropertyFormatSections,
                                                       FirstRowOfName, RowOfSpelling, RecentSpellings);

// The message a run-time error of the reading loop shows.
constexpr const char* SubscriptOutOfRange = "Subscript out of range";

void ClearPropertyFormats() {
    for (int s = 0; s < PropertySectionCount; ++s) {
        PropertyFormats[size_t(s)].clear();
        PropertyFormatCounts[size_t(s)] = 0;
        PropertyFormatSections[size_t(s)].clear();
        FirstRowOfName[size_t(s)].clear();
        RowOfSpelling[size_t(s)].clear();
        RecentSpellings[size_t(s)] = {};
    }
}

// Whether the upper-cased name is the ASCII text spelt in any case; false
// for a spelling with other characters, whose upper case may differ in length.
bool IsAsciiUpperOf(const QString& upperName, const QString& spelling) {
    if (upperName.size() != spelling.size()) return false;
    const char16_t* u = reinterpret_cast<const char16_t*>(upperName.constData());
    const char16_t* s = reinterpret_cast<const char16_t*>(spelling.constData());
    for (qsizetype i = 0; i < spelling.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0x80) return false;
        if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
        if (c != u[i]) return false;
    }
    return true;
}

// A display text or value loses surrounding double quotes, pair by pair.
QString Unquote(QString text) {
    while (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

qint32 RoundedNumber(const QString& text) {
    const double v = std::round(LeadingNumber(text));
    if (v > double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    if (v < double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    return qint32(v);
}

PropertyFormatEntry ParseRow(const QString& line) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    auto field = [&](int column) { return column <= fields.size() ? fields[column - 1] : QString(); };
    PropertyFormatEntry entry;
    entry.Name = field(1).trimmed().toUpper();
    entry.Text = Unquote(field(2).trimmed());
    entry.Visibility = RoundedNumber(field(3));
    entry.GreyConditions = field(4).trimmed();
    entry.Divisor = LeadingNumber(field(5));
    entry.Kind = RoundedNumber(field(6));
    for (int column = 7; column <= fields.size(); column += 2) {
        const QString key = Unquote(field(column).trimmed()).toUpper();
        if (key.isEmpty()) continue;
        entry.Values.push_back(key);
        entry.Texts.push_back(Unquote(field(column + 1).trimmed()));
    }
    return entry;
}

}  // namespace

bool AddPropertyFormat(int section, const PropertyFormatEntry& entry) {
    if (section < 0 || section >= PropertySectionCount) return false;
    qint32& count = PropertyFormatCounts[size_t(section)];
    if (count >= PropertySectionRows) return false;
    auto& rows = PropertyFormats[size_t(section)];
    ++count;
    if (rows.size() < size_t(count) + 1) rows.resize(size_t(count) + 1);
    rows[size_t(count)] = entry;
    // The first row of a name wins, so a later duplicate leaves the index alone.
    auto& index = FirstRowOfName[size_t(section)];
    const auto known = index.constFind(entry.Name);
    if (known == index.constEnd() || *known < 1 || *known >= count || rows[size_t(*known)].Name != entry.Name)
        index.insert(entry.Name, count);
    return true;
}

qint32 FindPropertyFormat(int section, const QString& upperName) {
    if (section < 0 || section >= PropertySectionCount) return 0;
    const auto& rows = PropertyFormats[size_t(section)];
    const qint32 count = std::min<qint32>(PropertyFormatCounts[size_t(section)], qint32(rows.size()) - 1);
    auto& index = FirstRowOfName[size_t(section)];
    const auto hit = index.constFind(upperName);
    if (hit != index.constEnd() && *hit >= 1 && *hit <= count && rows[size_t(*hit)].Name == upperName) return *hit;
    for (qint32 row = 1; row <= count; ++row) {
        if (rows[size_t(row)].Name == upperName) {
            index.insert(upperName, row);
            return row;
        }
    }
    return 0;
}

qint32 FindPropertyFormatOfSpelling(int section, const QString& name) {
    if (section < 0 || section >= PropertySectionCount) return 0;
    const auto& rows = PropertyFormats[size_t(section)];
    const qint32 count = std::min<qint32>(PropertyFormatCounts[size_t(section)], qint32(rows.size()) - 1);
    const auto valid = [&](qint32 row) {
        return row >= 1 && row <= count && IsAsciiUpperOf(rows[size_t(row)].Name, name);
    };
    // A spelling's slots follow from where its text is stored.
    auto& recent = RecentSpellings[size_t(section)];
    const size_t first = size_t((quint64(quintptr(name.constData())) * 0x9E3779B97F4A7C15ULL) >> 57);
    const auto slotAt = [&](size_t k) -> RecentSpelling& { return recent[(first + k) % kRecentSpellings]; };
    if (!name.isEmpty()) {
        for (size_t k = 0; k < kSpellingWays; ++k) {
            const RecentSpelling* slot = &slotAt(k);
            if (!slot->name.isSharedWith(name)) continue;
            if (slot->row < 1 || slot->row > count) break;
            // A row whose name is still the text it had when found still matches.
            const QString& rowName = rows[size_t(slot->row)].Name;
            if (rowName.constData() == slot->rowName.constData() && rowName.size() == slot->rowName.size())
                return slot->row;
            if (valid(slot->row)) return slot->row;
            break;
        }
    }
    const auto remember = [&](qint32 row) {
        if (name.isEmpty()) return;
        // The spelling takes the first slot; the ones it held move one on,
        // the last falling out.
        for (size_t k = kSpellingWays - 1; k > 0; --k) slotAt(k) = std::move(slotAt(k - 1));
        slotAt(0) = {name, row, rows[size_t(row)].Name};
    };
    auto& kept = RowOfSpelling[size_t(section)];
    const auto hit = kept.constFind(name);
    if (hit != kept.constEnd() && valid(*hit)) {
        remember(*hit);
        return *hit;
    }
    const qint32 row = FindPropertyFormat(section, UpperText(name));
    // Spellings seen are few (one per attribute name of the files read);
    // one with other characters is looked up in full each time, and files
    // that spell names in ever new ways start the kept ones again.
    if (row > 0 && IsAsciiUpperOf(rows[size_t(row)].Name, name)) {
        if (kept.size() >= 4096) kept.clear();
        kept.insert(name, row);
        remember(row);
    }
    return row;
}

int GetPreferenceKind(const QString& columnName) {
    const auto& rows = PropertyFormats[38];
    const qint32 count = std::min<qint32>(PropertyFormatCounts[38], qint32(rows.size()) - 1);
    for (qint32 row = 1; row <= count; ++row) {
        if (rows[size_t(row)].Text.compare(columnName, Qt::CaseInsensitive) != 0) continue;
        const qint32 kind = rows[size_t(row)].Kind;
        return kind >= 1 && kind <= 5 ? int(kind) : 0;
    }
    return 0;
}

void LoadPropertyFormat() {
    ClearPropertyFormats();
    const QString shownPath = ProgramFolder() + QStringLiteral("\\PropertyFormat.txt");
    const QString path = ToLinuxPath(shownPath);
    if (!QFileInfo(path).isFile()) {
        DebugLog(QStringLiteral("Cannot locate PropertyFormat.txt"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Error Opening '") + shownPath + QLatin1Char('\'') + Cr + file.errorString(), vbOKOnly);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        MsgBox(QStringLiteral("Error Reading '") + shownPath + QLatin1Char('\'') + Cr + file.errorString(), vbOKOnly);
        return;
    }
    file.close();

    auto readError = [&]() {
        MsgBox(QStringLiteral("Error Reading '") + shownPath + QLatin1Char('\'') + Cr +
                   QString::fromLatin1(SubscriptOutOfRange),
               vbOKOnly);
    };
    int section = 0;
    for (const QString& line : SplitTextLines(DecodeSystemText(bytes))) {
        if (line.startsWith(QLatin1Char('['))) {
            const double number = std::round(LeadingNumber(line.mid(1)));
            if (number < 0 || number >= PropertySectionCount) {
                readError();
                return;
            }
            section = int(number);
            PropertyFormatSections[size_t(section)] = line;
            continue;
        }
        const PropertyFormatEntry entry = ParseRow(line);
        if (section != 0) {
            if (!AddPropertyFormat(section, entry)) {
                readError();
                return;
            }
            continue;
        }
        for (int s = 0; s < PropertySectionCount; ++s) {
            if (!AddPropertyFormat(s, entry)) {
                readError();
                return;
            }
        }
    }
}

bool PropertyFormatResetLinked() { return kRegisteredPropertyFormat; }

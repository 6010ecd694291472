/*
 * Holds the operations that keep the model's shared arrays and their per-set ranges consistent.
 * CreateGpoModelArrays comes first, because the others count on element 0 being present. A load of
 * set k then calls MoveOtherDataSetToFront, appends its records behind the other set, and ends
 * with SetDataSetCounts, which derives the counts from the array ends. The remaining functions
 * check GUIDs, add up setting rows and format version numbers.
 */
#include "acquisition/GpoModel.h"
#include "platform/PlatformState.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Registration happens as this constant is initialised, before main uses the model. A new model
// global has to be added to this list to be reset with the others.
const bool kRegisteredGpoModel = KeepStartValues(GPOs, OU, Connection, Settings, NewSettings, PolFileSettings, FirstGPO,
                                                 NumGPO, FirstOU, NumOU, FirstSettings, NumSettings, FirstConnection,
                                                 NumConnection, LoadSet, CurrentDomain, LastExtIndex, GPODataLoaded);

// Resizing keeps the existing cells and gives new ones their defaults. LastExtIndex 9 makes 10
// cells per side, index 0 included.
void SizeTable(GPOEntry& gpo) {
    const size_t cells = size_t(std::max(LastExtIndex, 0)) + 1;
    for (auto& side : gpo.ExtSettings)
        if (side.size() != cells) side.resize(cells);
}

// Keeps records from+1..from+count at 1..count; returns the count kept.
template <class Record>
qint32 KeepRange(std::vector<Record>& array, qint32 from, qint32 count) {
    // The array must hold at least element 0, or last would be -1 and the clamp bounds reversed.
    // With records 1 to 6, from 4 and count 5, the count is cut to 2: records 5 and 6 move to 1
    // and 2 and the array shrinks to 3 elements.
    const qint64 last = qint64(array.size()) - 1;
    from = std::clamp<qint64>(from, 0, last);
    count = qint32(std::clamp<qint64>(count, 0, last - from));
    // The target starts before the source, so a forward move is correct even where the two
    // overlap. With from 0 the records are already in place.
    if (from > 0) std::move(array.begin() + from + 1, array.begin() + from + 1 + count, array.begin() + 1);
    array.resize(size_t(count) + 1);
    return count;
}
}  // namespace

void CreateGpoModelArrays(int lastExtension) {
    // Must be set before SizeTable runs, which reads it.
    LastExtIndex = std::max(lastExtension, 0);
    GPOs.assign(1, GPOEntry{});
    SizeTable(GPOs[0]);
    OU.assign(1, OUEntry{});
    Settings.assign(1, SettingEntry{});
    Connection.assign(1, ConnectionEntry{});
    NewSettings.assign(1, SettingEntry{});
    PolFileSettings.assign(1, SettingEntry{});
    for (auto* range :
         {&FirstGPO, &NumGPO, &FirstOU, &NumOU, &FirstSettings, &NumSettings, &FirstConnection, &NumConnection})
        range->fill(0);
}

qint32 AddGpoEntry() {
    GPOs.emplace_back();
    SizeTable(GPOs.back());
    return qint32(GPOs.size()) - 1;
}

void SizeExtTables() {
    for (auto& gpo : GPOs) SizeTable(gpo);
}

int MoveOtherDataSetToFront(short k) {
    const int o = 1 - k;
    // The shifts are saved now because the First values are set to 0 further down, while the
    // renumbering still needs the old ones.
    const qint32 gpoShift = std::max(FirstGPO[o], 0);
    const qint32 ouShift = std::max(FirstOU[o], 0);
    const qint32 settingShift = std::max(FirstSettings[o], 0);

    // The count is written back because KeepRange may have shortened it, and set k's new start is
    // taken from it.
    NumGPO[o] = KeepRange(GPOs, FirstGPO[o], NumGPO[o]);
    NumOU[o] = KeepRange(OU, FirstOU[o], NumOU[o]);
    NumSettings[o] = KeepRange(Settings, FirstSettings[o], NumSettings[o]);
    NumConnection[o] = KeepRange(Connection, FirstConnection[o], NumConnection[o]);

    int badSources = 0;
    for (size_t i = 1; i < Settings.size(); ++i) {
        // With a shift of 40, a row of GPO 43 now belongs to GPO 3. A result below 1 points at no
        // moved GPO and is only counted.
        Settings[i].GPOSource -= gpoShift;
        if (Settings[i].GPOSource < 1) ++badSources;
    }
    for (size_t i = 1; i < Connection.size(); ++i) {
        auto& link = Connection[i];
        // -1 marks a placeholder, not an index, and has to survive unchanged.
        if (link.GPOSource != -1) link.GPOSource -= gpoShift;
        link.OUSource -= ouShift;
    }
    // Parent 0 means no parent, so it is not shifted either.
    for (size_t i = 1; i < OU.size(); ++i)
        if (OU[i].Parent != 0) OU[i].Parent -= ouShift;
    // The range tables index Settings, so they move by the settings shift: First 120 with shift
    // 100 becomes 20, and the block's rows start at 21.
    for (size_t i = 1; i < GPOs.size(); ++i)
        for (auto& side : GPOs[i].ExtSettings)
            for (auto& cell : side) cell.First -= settingShift;

    FirstGPO[o] = FirstOU[o] = FirstSettings[o] = FirstConnection[o] = 0;
    // Set k starts right behind the last kept record of the other set.
    FirstGPO[k] = NumGPO[o];
    FirstOU[k] = NumOU[o];
    FirstSettings[k] = NumSettings[o];
    FirstConnection[k] = NumConnection[o];
    NumGPO[k] = NumOU[k] = NumSettings[k] = NumConnection[k] = 0;
    return badSources;
}

void SetDataSetCounts(short k) {
    // Counts up to the array's end, so set k must be the last one in it. With 11 elements and
    // First 4, the set has 6 records, 5 to 10.
    NumGPO[k] = qint32(GPOs.size()) - 1 - FirstGPO[k];
    NumOU[k] = qint32(OU.size()) - 1 - FirstOU[k];
    NumSettings[k] = qint32(Settings.size()) - 1 - FirstSettings[k];
    NumConnection[k] = qint32(Connection.size()) - 1 - FirstConnection[k];
}

bool IsGuidForm(QStringView guid) {
    // Everything below reads fixed positions 0 to 37, so the length has to be settled first.
    if (guid.size() != 38) return false;
#if defined(__SSE2__)
    // Asked for every GPO and nearly every path a reader looks at: the 38
    // units are checked as five overlapping blocks of eight against the
    // form, each unit a hex digit where the form has one (0 here), else the
    // form's own character.
    static constexpr char16_t form[38] = {u'{', 0, 0, 0, 0, 0,    0, 0, 0, u'-', 0, 0, 0, 0, u'-', 0, 0, 0, 0,
                                          u'-', 0, 0, 0, 0, u'-', 0, 0, 0, 0,    0, 0, 0, 0, 0,    0, 0, 0, u'}'};
    const auto block = [&](qsizetype at) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(guid.utf16() + at));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(form + at));
        const __m128i zero = _mm_setzero_si128();
        // A digit is at most 9 above '0'; a letter, lower-cased, at most 5
        // above 'a' (only 'A' to 'F' and 'a' to 'f' lower-case into those).
        const __m128i digit =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(u, _mm_set1_epi16(0x30)), _mm_set1_epi16(9)), zero);
        // For 'C' (0x43) this gives 0x63, 2 above 'a', and the saturating subtraction of 5 leaves
        // 0, a match. A unit below the range wraps to a large number and fails.
        const __m128i lower = _mm_or_si128(u, _mm_set1_epi16(0x20));
        const __m128i letter =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(lower, _mm_set1_epi16(0x61)), _mm_set1_epi16(5)), zero);
        const __m128i hexPlace = _mm_cmpeq_epi16(f, zero);
        // Picks the test per unit: hex digit where the form has 0, exact equality elsewhere.
        return _mm_or_si128(_mm_and_si128(hexPlace, _mm_or_si128(digit, letter)),
                            _mm_andnot_si128(hexPlace, _mm_cmpeq_epi16(u, f)));
    };
    // Four blocks cover units 0 to 31. The last starts at 30 to end exactly at 37, checking units
    // 30 and 31 twice instead of reading past the text.
    const __m128i ok =
        _mm_and_si128(_mm_and_si128(_mm_and_si128(block(0), block(8)), _mm_and_si128(block(16), block(24))), block(30));
    return _mm_movemask_epi8(ok) == 0xFFFF;
#else
    // 32 digits, 4 hyphens and 2 braces make up the 38 characters, so pos stays within the text.
    static constexpr int groups[] = {8, 4, 4, 4, 12};
    if (guid.front() != QLatin1Char('{') || guid.back() != QLatin1Char('}')) return false;
    int pos = 1;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (guid[pos] != QLatin1Char('-')) return false;
            ++pos;
        }
        for (int i = 0; i < groups[g]; ++i, ++pos) {
            const char16_t c = guid[pos].unicode();
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex) return false;
        }
    }
    return true;
#endif
}

qint32 SideSettingCount(const GPOEntry& gpo, int side, int firstExt) {
    qint32 sum = 0;
    const auto& cells = gpo.ExtSettings[size_t(side)];
    // A negative firstExt counts as 0, and one beyond the last cell gives the sum 0.
    for (size_t e = size_t(std::max(firstExt, 0)); e < cells.size(); ++e) sum += cells[e].Count;
    return sum;
}

// The header's anchor calls this, which pulls the registration above into the program.
bool GpoModelResetLinked() { return kRegisteredGpoModel; }

QString GPOVersionText(qint32 version, short mode) {
    // 196613 gives "5" in mode 0, "3" in mode 1 and "5-3" otherwise.
    const quint32 bits = quint32(version);
    const QString machine = QString::number(bits & 0xFFFFu);
    const QString user = QString::number(bits >> 16);
    if (mode == 0) return machine;
    if (mode == 1) return user;
    return machine + QLatin1Char('-') + user;
}

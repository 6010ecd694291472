// Row helpers every GPO content reader shares.
#include "readers/ReadFrame.h"

#include "acquisition/LoadControl.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/OKMsgfile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QStringView>
#include <QVarLengthArray>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

SettingEntry& AppendSettingRow(qint32 gpoIndex) {
    // Made in its place: a row built aside would be moved in and destroyed.
    SettingEntry& row = NewSettings.emplace_back();
    row.GPOSource = gpoIndex;
    row.Class = 2;
    row.UserMach = CurrentSide;
    row.ExtInt = CurrentExt;
    return row;
}

namespace {
// The side a path names (a side folder after the GPO's GUID, else the last
// side folder), -1 when it names none. The components are walked from the
// end once, without being split out: only one of a side folder's length or
// a GUID's is looked at.
short SideNamedIn(const QString& path) {
    const char16_t* const p = reinterpret_cast<const char16_t*>(path.constData());
    // Most names are neither side: their length settles them without a
    // case-insensitive comparison.
    const auto sideOf = [p](qsizetype from, qsizetype size) -> short {
        const QStringView part(p + from, size);
        if (size == 7 && part.compare(QLatin1String("Machine"), Qt::CaseInsensitive) == 0) return 0;
        if (size == 4 && part.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0) return 1;
        return -1;
    };
    short lastSide = -1;    // the side of the last side folder seen so far
    short afterPart = -2;   // the side of the component after this one; -2: none follows
    bool guidSeen = false;  // the last GUID component has been met: no other counts
    for (qsizetype end = path.size(); end >= 0;) {
        qsizetype from = end;
        while (from > 0 && p[from - 1] != u'\\' && p[from - 1] != u'/') --from;
        const qsizetype size = end - from;
        if (!guidSeen && afterPart != -2 && size == 38 && IsGuidForm(QStringView(p + from, size))) {
            if (afterPart >= 0) return afterPart;
            // A GUID without a side folder after it: the last side folder
            // anywhere, before it too.
            guidSeen = true;
        }
        const short side = sideOf(from, size);
        if (lastSide < 0) lastSide = side;
        if (guidSeen && lastSide >= 0) return lastSide;
        afterPart = side;
        end = from - 1;
    }
    return lastSide;
}
}  // namespace

short SideOfPath(const QString& path) {
    // Called for every row a reader appends, nearly always with the path of
    // the row before: that path's answer is kept.
    static QString lastPath;
    static short lastSide = -1;
    if (path.isNull() || !(path.isSharedWith(lastPath) || path == lastPath)) {
        lastSide = SideNamedIn(path);
        lastPath = path;
    }
    return lastSide >= 0 ? lastSide : CurrentSide;
}

void MarkExtensionPresent(const QString& path) {
    if (GPOs.size() < 2 || CurrentExt <= 0) return;
    auto& table = GPOs.back().ExtSettings[size_t(SideOfPath(path))];
    if (size_t(CurrentExt) >= table.size()) table.resize(size_t(CurrentExt) + 1);
    table[size_t(CurrentExt)].Listed = true;
}

// Asked for nearly every text read, which nearly never holds them: one
// pass looks for both, eight characters at a time.
bool HoldsReservedChars(QStringView text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    // Only 0xFE and 0xFF become 0xFF with the lowest bit set. The last
    // block is read overlapping the one before, so no unit is looked at
    // alone unless the text is shorter than four.
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i low = _mm_set1_epi16(1), mark = _mm_set1_epi16(0xFF);
        const auto holds = [&](qsizetype at) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(units, low), mark)) != 0;
        };
        for (qsizetype i = 0; i + 8 < n; i += 8)
            if (holds(i)) return true;
        return holds(n - 8);
    }
#endif
    // Most names and values are short: four at a time in a word, a lane of
    // the word turned zero where a unit was one of the two.
    constexpr quint64 lanes = 0x0001000100010001ULL, high = 0x8000800080008000ULL;
    const auto holds = [&](qsizetype at) {
        quint64 w;
        std::memcpy(&w, p + at, 8);
        const quint64 x = (w | lanes) ^ (0xFF * lanes);
        return ((x - lanes) & ~x & high) != 0;
    };
    if (n >= 4) {
        for (qsizetype i = 0; i + 4 < n; i += 4)
            if (holds(i)) return true;
        return holds(n - 4);
    }
    for (qsizetype i = 0; i < n; ++i)
        if ((p[i] | 1) == 0xFF) return true;
    return false;
}

const QString& WithoutReservedChars(const QString& text, QString& scratch) {
    if (!HoldsReservedChars(text)) return text;
    scratch = text;
    scratch.remove(QChar(0xFE));
    scratch.remove(QChar(0xFF));
    return scratch;
}

UpperName::UpperName(const QString& name) : text_(name) {
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            ascii_ = false;
            upper_ = UpperText(name);
            return;
        }
    }
}

QString RemoveReservedChars(QString line) {
    StripReservedChars(line);
    return line;
}

void StripReservedChars(QString& text) {
    if (!HoldsReservedChars(text)) return;
    text.remove(QChar(0xFE));
    text.remove(QChar(0xFF));
}

void AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    LoadWindow().AddLoadError(comment, policy, domain);
}

bool ReadGpoFile(const QString& path, QByteArray& bytes) {
    const int e = ReadWholeFile(ToLinuxPath(path), bytes);
    if (e == 0) return true;
    MsgBox(QStringLiteral("Unable to read the file (error") + Str(e) + QStringLiteral(").") + Cr +
               QStringLiteral("filename:") + DQ + path + DQ,
           vbOKOnly);
    return false;
}

#pragma once
// Whether two texts are equal, whatever units each is held in: decoded text
// (UTF-16), bytes that are their own characters (Latin-1, so ASCII too) or
// UTF-8 bytes as a parser hands them over. Three rules:
//   SameText(a, b)        the same characters (a == b);
//   SameNoCase(a, b)      the same under Qt's case folding
//                         (a.compare(b, Qt::CaseInsensitive) == 0);
//   UpperEquals(t, upper) t upper-cased is upper (t.toUpper() == upper),
//                         so "straße" is "STRASSE" and a dotless i is I.
// Each answers exactly what the Qt expression beside it answers. One walk
// serves all three: ASCII units (nearly every name, key, flag and cached
// field a file holds) are told in place, a run of identical units is
// skipped eight at a time, and the first unit the walk cannot tell alone
// hands the whole pair to Qt.
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sametext {

enum class Rule { Exact, Folded, Upper };

// A text's units: char16_t for UTF-16, uchar for Latin-1, char8_t for UTF-8.
template <class Unit>
struct Units {
    const Unit* p;
    qsizetype n;
};
inline Units<char16_t> Of(QStringView v) { return {v.utf16(), v.size()}; }
inline Units<char16_t> Of(const QString& s) { return Of(QStringView(s)); }
inline Units<uchar> Of(QLatin1StringView v) { return {reinterpret_cast<const uchar*>(v.data()), v.size()}; }
inline Units<char8_t> Of(QUtf8StringView v) { return {reinterpret_cast<const char8_t*>(v.data()), v.size()}; }

// The units as a text Qt compares.
inline QStringView Text(Units<char16_t> u) { return QStringView(u.p, u.n); }
inline QLatin1StringView Text(Units<uchar> u) { return QLatin1StringView(reinterpret_cast<const char*>(u.p), u.n); }
inline QString Text(Units<char8_t> u) { return QString::fromUtf8(reinterpret_cast<const char*>(u.p), u.n); }
inline QString Copy(QStringView v) { return v.toString(); }
inline QString Copy(QLatin1StringView v) { return QString(v); }
inline QString Copy(QString s) { return s; }

// In UTF-16 and Latin-1 equal units are equal characters (the halves of a
// surrogate pair as the pair is) and the unit counts are what Qt compares;
// in UTF-8 only an ASCII byte is a character.
template <class Unit>
inline constexpr bool kUnitIsCode = !std::is_same_v<Unit, char8_t>;

#if defined(__SSE2__)
inline __m128i Load8(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uchar* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
#endif

// How many leading units, in steps of eight, are identical.
template <class A, class B>
qsizetype IdenticalRun(const A* a, const B* b, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(Load8(a + i), Load8(b + i))) != 0xFFFF) break;
#else
    (void)a, (void)b, (void)n;
#endif
    return i;
}

template <Rule R, class A, class B>
bool ByQt(Units<A> a, Units<B> b) {
    if constexpr (R == Rule::Exact)
        return Text(a) == Text(b);
    else if constexpr (R == Rule::Folded)
        return Text(a).compare(Text(b), Qt::CaseInsensitive) == 0;
    else
        return Copy(Text(a)).toUpper() == Text(b);
}

constexpr char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
constexpr char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

template <Rule R, class A, class B>
bool Same(Units<A> a, Units<B> b) {
    constexpr bool codes = kUnitIsCode<A> && kUnitIsCode<B>;
    // Folding and the exact rule keep each character one unit of the same
    // kind; upper-casing may make one character two ("ß" is "SS").
    if constexpr (codes && R != Rule::Upper)
        if (a.n != b.n) return false;
    const qsizetype n = std::min(a.n, b.n);
    qsizetype i = 0;
    if constexpr (codes && R != Rule::Upper) i = IdenticalRun(a.p, b.p, n);
    for (; i < n; ++i) {
        const char16_t x = a.p[i], y = b.p[i];
        if constexpr (R == Rule::Upper) {
            // The text's ASCII prefix upper-cases unit for unit; a character
            // past it may become more than one.
            if (x >= 0x80) return ByQt<R>(a, b);
            if (AsciiUpper(x) != y) return false;
        } else {
            if (x == y && (codes || x < 0x80)) continue;
            if constexpr (R == Rule::Exact) {
                // Past an ASCII prefix, an ASCII character against anything else differs.
                if (x < 0x80 || y < 0x80 || codes) return false;
            } else if (x < 0x80 && y < 0x80) {
                if (AsciiLower(x) != AsciiLower(y)) return false;
                continue;
            }
            // A Kelvin sign folds to k, a micro sign to mu: Qt tells the rest.
            return ByQt<R>(a, b);
        }
    }
    // Every unit walked was told; a text with characters left over is longer.
    return a.n == b.n;
}

}  // namespace sametext

template <class A, class B>
bool SameText(const A& a, const B& b) {
    return sametext::Same<sametext::Rule::Exact>(sametext::Of(a), sametext::Of(b));
}
template <class A, class B>
bool SameNoCase(const A& a, const B& b) {
    return sametext::Same<sametext::Rule::Folded>(sametext::Of(a), sametext::Of(b));
}
template <class A, class B>
bool UpperEquals(const A& text, const B& upper) {
    return sametext::Same<sametext::Rule::Upper>(sametext::Of(text), sametext::Of(upper));
}

#pragma once
// Short ASCII texts eight bytes at a time: the parser's UTF-8 as words, a
// text's UTF-16 units packed into the same words, and letter case folded in
// a word, so that names and IDs are hashed and compared without a text
// made of them.
#include <QtEndian>
#include <QtGlobal>

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace asciiwords {

// Eight bytes as one little-endian word.
inline quint64 Load64(const char* p) {
    quint64 word;
    std::memcpy(&word, p, 8);
    return qFromLittleEndian(word);
}

// The bytes after the last whole eight of `length` (one to seven of them)
// as a word, low byte first, read without a byte beyond the length.
inline quint64 TailWord(const char* bytes, size_t length) {
    const size_t rest = length % 8;
    if (length >= 8) return Load64(bytes + length - 8) >> (8 * (8 - rest));
    const char* p = bytes + (length - rest);
    auto load = [](const char* at, int count) {
        quint64 v = 0;
        std::memcpy(&v, at, size_t(count));
        return qFromLittleEndian(v);
    };
    if (rest >= 4) return load(p, 4) | (load(p + rest - 4, 4) << (8 * (rest - 4)));
    if (rest >= 2) return load(p, 2) | (load(p + rest - 2, 2) << (8 * (rest - 2)));
    return quint64(static_cast<unsigned char>(p[0]));
}

// Eight UTF-16 units below 0x100 as their bytes, in one word.
inline quint64 PackedUnits(const char16_t* t) {
#ifdef __SSE2__
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return quint64(_mm_cvtsi128_si64(_mm_packus_epi16(units, units)));
#else
    quint64 packed = 0;
    for (size_t k = 0; k < 8; ++k) packed |= quint64(t[k]) << (8 * k);
    return packed;
#endif
}

// The units after the last whole eight of `length`, as TailWord gives the
// same bytes.
inline quint64 PackedTail(const char16_t* t, size_t length) {
    const size_t rest = length % 8;
    if (length >= 8) return PackedUnits(t + length - 8) >> (8 * (8 - rest));
    quint64 packed = 0;
    for (size_t k = 0; k < rest; ++k) packed |= quint64(t[length - rest + k]) << (8 * k);
    return packed;
}

// A word of ASCII bytes with a-z upper-cased (each byte below 0x80, so no
// sum carries into the next).
inline quint64 UpperWord(quint64 word) {
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    const quint64 fromA = word + kOnes * (0x80 - 'a');
    const quint64 pastZ = word + kOnes * (0x80 - 'z' - 1);
    return word - (((fromA & ~pastZ) & (kOnes * 0x80)) >> 2);
}

// A hash of `length` ASCII bytes given as words (upper-cased or not, as
// the caller compares them): each whole word in turn, then the tail.
struct WordHash {
    quint64 h;
    explicit WordHash(size_t length) : h(0x9E3779B97F4A7C15ULL ^ length) {}
    void Add(quint64 word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    void AddTail(quint64 word) { h = (h ^ word) * 0x94D049BB133111EBULL; }
    quint64 Final() const {
        quint64 f = h ^ (h >> 32);
        f *= 0xBF58476D1CE4E5B9ULL;
        return f ^ (f >> 29);
    }
};

}  // namespace asciiwords

#pragma once
// A map from text to a value, for the indexes a template load builds over
// tens of thousands of names (node keys, string IDs, category names): open
// addressing on a plain hash of the text, with small slots, so an entry
// costs no allocation beyond its key's own text. Each key is held once; adding a
// key already there keeps the first entry, as a first-match scan would.
#include <QString>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// With UpperKeys a key stands for its upper-cased text (QString::toUpper):
// keys equal once upper-cased are one key. ASCII keys are held and
// compared as they are, letter case folded; others as upper-cased copies.
template <class Value, bool UpperKeys = false>
class StringIndex {
public:
    const Value* Find(QStringView key) const {
        if (NeedsCopy(key)) return FindHeld(key.toString().toUpper());
        return FindHeld(key);
    }
    Value* Find(QStringView key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    Value ValueOf(QStringView key, const Value& missing) const {
        const Value* v = Find(key);
        return v ? *v : missing;
    }
    // The entry of the key, added with value when the key is new.
    Value& Add(const QString& key, const Value& value) {
        return NeedsCopy(key) ? AddHeld(key.toUpper(), value) : AddHeld(key, value);
    }
    bool Remove(QStringView key) {
        const QString copy = NeedsCopy(key) ? key.toString().toUpper() : QString();
        if (NeedsCopy(key)) key = copy;
        const qsizetype at = Locate(key, HashOf(key));
        if (at < 0) return false;
        Entry& e = entries_[EntryOf(slots_[size_t(at)])];
        e.Key = QString();
        e.Data = Value();
        slots_[size_t(at)] = kRemoved;
        --size_;
        return true;
    }
    void Clear() {
        slots_.clear();
        entries_.clear();
        used_ = size_ = 0;
    }
    // Every entry gone, the slots kept: an index filled again with about
    // as many keys takes no memory anew. Slots far beyond the last fill's
    // need are let go, so a small fill after a large one stays quick.
    void ClearKeepingRoom() {
        if (slots_.size() > 64 && size_ * 8 < slots_.size()) {
            slots_ = {};
        } else {
            std::fill(slots_.begin(), slots_.end(), 0);
        }
        entries_.clear();
        used_ = size_ = 0;
    }
    void Reserve(size_t entries) {
        size_t want = 64;
        while (want < entries * 2 + 2) want *= 2;
        if (want > slots_.size()) Grow(want);
        entries_.reserve(entries);
    }
    size_t Size() const { return size_; }

private:
    static bool NeedsCopy(QStringView key) {
        if constexpr (UpperKeys) {
            const char16_t* p = key.utf16();
            const qsizetype n = key.size();
            qsizetype i = 0;
#ifdef __SSE2__
            // Eight units a step: any at or above 0x80 has a bit in 0xFF80.
            const __m128i high = _mm_set1_epi16(qint16(0xFF80));
            for (; i + 8 <= n; i += 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                if (_mm_movemask_epi8(_mm_and_si128(units, high)) != 0) return true;
            }
#endif
            for (; i < n; ++i)
                if (p[i] >= 0x80) return true;
        }
        return false;
    }
#ifdef __SSE2__
    // Eight units with a-z upper-cased (a signed compare leaves the units
    // from 0x8000 on, none of them a letter, as they are).
    static __m128i FoldBlock(__m128i units) {
        if constexpr (UpperKeys) {
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(u'a' - 1)),
                                                _mm_cmplt_epi16(units, _mm_set1_epi16(u'z' + 1)));
            return _mm_sub_epi16(units, _mm_and_si128(lower, _mm_set1_epi16(u'a' - u'A')));
        }
        return units;
    }
#endif
    static char16_t Fold(char16_t c) {
        if constexpr (UpperKeys)
            if (c >= u'a' && c <= u'z') return char16_t(c - (u'a' - u'A'));
        return c;
    }
    static bool Same(QStringView held, QStringView key) {
        if (held.size() != key.size()) return false;
        if constexpr (!UpperKeys) return held == key;
        const char16_t* a = held.utf16();
        const char16_t* b = key.utf16();
        const qsizetype n = key.size();
        qsizetype i = 0;
#ifdef __SSE2__
        auto same = [a, b](qsizetype at) {
            const __m128i x = FoldBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)));
            const __m128i y = FoldBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) == 0xFFFF;
        };
        for (; i + 8 <= n; i += 8)
            if (!same(i)) return false;
        if (i < n && n >= 8) return same(n - 8);
#endif
        for (; i < n; ++i)
            if (Fold(a[i]) != Fold(b[i])) return false;
        return true;
    }
    const Value* FindHeld(QStringView key) const {
        const qsizetype at = Locate(key, HashOf(key));
        return at < 0 ? nullptr : &entries_[EntryOf(slots_[size_t(at)])].Data;
    }
    Value& AddHeld(const QString& key, const Value& value) {
        const size_t hash = HashOf(key);
        if (const qsizetype at = Locate(key, hash); at >= 0) return entries_[EntryOf(slots_[size_t(at)])].Data;
        // At most half the slots in use (removed ones counted): probes stay short.
        if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (!Free(slots_[i])) i = (i + 1) & mask;
        if (slots_[i] == 0) ++used_;
        slots_[i] = Tag(hash) | quint64(entries_.size() + 1);
        entries_.push_back({hash, key, value});
        ++size_;
        return entries_.back().Data;
    }

    // A slot: the hash's high half beside the entry's number (its index
    // + 1); 0 is an empty slot. Slots stay small, so probes stay in cache.
    static constexpr quint64 kRemoved = ~quint64(0);
    static quint64 Tag(size_t hash) { return quint64(hash) & 0xFFFFFFFF00000000ULL; }
    static bool Free(quint64 slot) { return slot == 0 || slot == kRemoved; }
    static size_t EntryOf(quint64 slot) { return size_t(slot & 0xFFFFFFFFULL) - 1; }
    struct Entry {
        size_t Hash = 0;
        QString Key;
        Value Data{};
    };

    // Eight (folded) units a step as two words, then FNV-1a over the units
    // left, its bits spread at the end: inline and quick on the names these
    // indexes hold, which run to a few dozen units.
    static size_t HashOf(QStringView key) {
        const char16_t* p = key.utf16();
        const qsizetype n = key.size();
        quint64 h = 14695981039346656037ULL ^ quint64(n);
        qsizetype i = 0;
#ifdef __SSE2__
        auto mix = [&h](const char16_t* at) {
            const __m128i units = FoldBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
            h = (h ^ quint64(_mm_cvtsi128_si64(units))) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 31;
            h = (h ^ quint64(_mm_cvtsi128_si64(_mm_srli_si128(units, 8)))) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 31;
        };
        for (; i + 8 <= n; i += 8) mix(p + i);
        // A longer key's last units: the eight that end it, overlapping the step before.
        if (i < n && n >= 8) {
            mix(p + n - 8);
            i = n;
        }
#endif
        for (; i < n; ++i) h = (h ^ Fold(p[i])) * 1099511628211ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return size_t(h);
    }

    qsizetype Locate(QStringView key, size_t hash) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        const quint64 tag = Tag(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint64 slot = slots_[i];
            if (slot == 0) return -1;
            if (slot != kRemoved && (slot & 0xFFFFFFFF00000000ULL) == tag && Same(entries_[EntryOf(slot)].Key, key))
                return qsizetype(i);
        }
    }
    void Grow(size_t size) {
        std::vector<quint64> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(64, size), 0);
        used_ = 0;
        const size_t mask = slots_.size() - 1;
        for (const quint64 slot : old) {
            if (Free(slot)) continue;
            // The probe starts from the key's full hash, as Add placed it.
            size_t i = entries_[EntryOf(slot)].Hash & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
            ++used_;
        }
    }

    std::vector<quint64> slots_;
    std::vector<Entry> entries_;  // in the order added; a removed one stays empty
    size_t used_ = 0;             // filled and removed slots
    size_t size_ = 0;             // entries held
};

#pragma once
// A map from text to a value, for the indexes a template load builds over
// tens of thousands of names (node keys, string IDs, category names): open
// addressing on a plain hash of the text, with small slots, so an entry
// costs no allocation beyond its key's own text. Each key is held once; adding a
// key already there keeps the first entry, as a first-match scan would.
#include <QString>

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
    void Reserve(size_t entries) {
        size_t want = 64;
        while (want < entries * 2 + 2) want *= 2;
        if (want > slots_.size()) Grow(want);
        entries_.reserve(entries);
    }
    size_t Size() const { return size_; }

private:
    static bool NeedsCopy(QStringView key) {
        if constexpr (UpperKeys)
            for (const QChar c : key)
                if (c.unicode() >= 0x80) return true;
        return false;
    }
    static char16_t Fold(char16_t c) {
        if constexpr (UpperKeys)
            if (c >= u'a' && c <= u'z') return char16_t(c - (u'a' - u'A'));
        return c;
    }
    static bool Same(QStringView held, QStringView key) {
        if (held.size() != key.size()) return false;
        if constexpr (!UpperKeys) return held == key;
        for (qsizetype i = 0; i < key.size(); ++i)
            if (Fold(held[i].unicode()) != Fold(key[i].unicode())) return false;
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

    // FNV-1a over the UTF-16 units, its bits spread at the end: inline and
    // quick on the short names these indexes hold.
    static size_t HashOf(QStringView key) {
        quint64 h = 14695981039346656037ULL;
        for (const QChar c : key) h = (h ^ Fold(c.unicode())) * 1099511628211ULL;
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

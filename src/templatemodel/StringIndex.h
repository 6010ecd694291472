#pragma once
// A map from text to a value, for the indexes a template load builds over
// tens of thousands of names (node keys, string IDs, category names): open
// addressing on an unseeded hash of the text, so an entry costs no
// allocation beyond its key's own text. Each key is held once; adding a
// key already there keeps the first entry, as a first-match scan would.
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

template <class Value>
class StringIndex {
public:
    const Value* Find(QStringView key) const {
        const qsizetype at = Locate(key, qHash(key, 0));
        return at < 0 ? nullptr : &slots_[size_t(at)].Data;
    }
    Value* Find(QStringView key) {
        const qsizetype at = Locate(key, qHash(key, 0));
        return at < 0 ? nullptr : &slots_[size_t(at)].Data;
    }
    Value ValueOf(QStringView key, const Value& missing) const {
        const Value* v = Find(key);
        return v ? *v : missing;
    }
    // The entry of the key, added with value when the key is new.
    Value& Add(const QString& key, const Value& value) {
        const size_t hash = qHash(QStringView(key), 0);
        if (const qsizetype at = Locate(key, hash); at >= 0) return slots_[size_t(at)].Data;
        // At most half the slots in use (removed ones counted): probes stay short.
        if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].State == Filled) i = (i + 1) & mask;
        if (slots_[i].State == Empty) ++used_;
        ++size_;
        Slot& s = slots_[i];
        s.Hash = hash;
        s.Key = key;
        s.Data = value;
        s.State = Filled;
        return s.Data;
    }
    bool Remove(QStringView key) {
        const qsizetype at = Locate(key, qHash(key, 0));
        if (at < 0) return false;
        Slot& s = slots_[size_t(at)];
        s.State = Removed;
        s.Key = QString();
        s.Data = Value();
        --size_;
        return true;
    }
    void Clear() {
        slots_.clear();
        used_ = size_ = 0;
    }
    void Reserve(size_t entries) {
        size_t want = 64;
        while (want < entries * 2 + 2) want *= 2;
        if (want > slots_.size()) Grow(want);
    }
    size_t Size() const { return size_; }

private:
    enum : std::uint8_t { Empty, Filled, Removed };
    struct Slot {
        size_t Hash = 0;
        QString Key;
        Value Data{};
        std::uint8_t State = Empty;
    };

    qsizetype Locate(QStringView key, size_t hash) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.State == Empty) return -1;
            if (s.State == Filled && s.Hash == hash && QStringView(s.Key) == key) return qsizetype(i);
        }
    }
    void Grow(size_t size) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(std::max<size_t>(64, size));
        used_ = 0;
        const size_t mask = slots_.size() - 1;
        for (Slot& s : old) {
            if (s.State != Filled) continue;
            size_t i = s.Hash & mask;
            while (slots_[i].State != Empty) i = (i + 1) & mask;
            slots_[i] = std::move(s);
            ++used_;
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;  // filled and removed slots
    size_t size_ = 0;  // filled slots
};

#pragma once
// A table that lasts as long as the process: never destroyed, so the exit
// of a process that has loaded a whole template store does not free its
// records one by one (tens of thousands of texts, parts and item grids) just
// before the system takes the memory back at once. It stays reachable
// through its global to a leak checker at exit.
//
// Declared as a store and a reference to what it holds:
//   inline LastingTable<std::vector<Entry>> EntriesStore(1);
//   inline std::vector<Entry>& Entries = EntriesStore.Value;
// The reference is bound to an object of static storage, so it is constant
// initialised: the table is usable wherever it was before.
#include <utility>

template <class T>
union LastingTable {
    template <class... Args>
    explicit LastingTable(Args&&... args) : Value(std::forward<Args>(args)...) {}
    LastingTable(const LastingTable&) = delete;
    LastingTable& operator=(const LastingTable&) = delete;
    ~LastingTable() {}
    T Value;
};

#pragma once
// Security identifiers to account names for the settings lists, with the
// program-wide cache of every translation (saved with a snapshot, so a
// snapshot shows names where its SIDs no longer resolve).
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

struct SidNameEntry {
    QString Sid;   // as it stood in a list, with its leading "*"
    QString Name;  // the account name; the SID's text form while unresolved
};

// The cache records in the order they were added (the order the snapshot
// file keeps), element 0 unused, one record per SID, with a hash index
// beside them so a lookup costs the same with thousands of records.
class SidNameTable {
public:
    SidNameTable() : entries_(1), holdsSid_(1, 0) {}

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.size() <= 1; }
    const SidNameEntry& operator[](size_t index) const { return entries_[index]; }
    std::vector<SidNameEntry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<SidNameEntry>::const_iterator end() const { return entries_.end(); }

    // Shrinks to the first n records (1: element 0 alone, the empty cache).
    void resize(size_t n);
    // Index of the record with this SID (exact comparison), 0 when none.
    int Find(const QString& sid) const;
    // Appends a record for a SID not yet cached and returns its index; a
    // SID already cached keeps its record, whose index is returned.
    int Add(const QString& sid, const QString& name);
    // Replaces the name of record index (1 to size()-1).
    void SetName(size_t index, const QString& name);
    // Changes with every change of the records and only then, also across
    // copies: two tables with the same stamp hold the same records. Lets a
    // reader keep what it translated through the table until it changes.
    quint64 Stamp() const { return stamp_; }
    // Whether the name of record index holds the record's SID text (its Sid
    // after the "*"), letter case ignored: a SID not resolved yet. Worked
    // out when the record is set, as every translation of a list asks it.
    bool NameHoldsSid(size_t index) const { return holdsSid_[index] != 0; }

private:
    void Changed();
    void Note(size_t index);

    std::vector<SidNameEntry> entries_;
    std::vector<char> holdsSid_;  // NameHoldsSid, by record
    QHash<QString, int> index_;
    quint64 stamp_ = 0;
};

inline SidNameTable SidNameCache;
// The server asked when this computer cannot resolve a SID; empty = none.
inline QString SidLookupServer;

// Text form of a binary SID ("S-1-..."); empty on failure.
QString GetTextualSid(const QByteArray& sid);
// Upper-case hexadecimal, padded on the left with "0" to the width.
QString HexByte(std::uint32_t value, int width);
// "domain\account", the account alone when there is no domain, the SID's
// text form when nobody knows it, empty when the lookup failed.
QString GetAccountNameFromSid(const QByteArray& sid);
// As GetAccountNameFromSid for a SID in text form; empty when it is none.
QString StringSidToName(const QString& sidText);
// How many account lookups SidListToNames has made in this run: a list
// translated without one gave what the table alone says.
quint64 SidLookupsMade();
// A comma-separated list with "*"-prefixed SIDs: each translatable SID
// becomes its account name; other entries, and lists of 101 characters or
// more, stay as they are.
QString SidListToNames(const QString& list);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SidResetLinked();
inline const bool SidResetAnchor = SidResetLinked();

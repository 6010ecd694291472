#pragma once
// The text of the lines a load reads, kept as small as the file allows: the
// bytes of a Windows-1252 or UTF-8 file as they stand (one byte a character
// wherever the byte is the character's Latin-1 code), a UTF-16LE file's code
// units as they stand, and only the lines that need it decoded into a text
// of their own (Windows-1252 bytes 0x80 to 0x9F, which stand for characters
// beyond Latin-1, and UTF-8 beyond ASCII). A load of hundreds of megabytes
// then holds its file's bytes once instead of twice that in UTF-16.
//
// The texts live in blocks, each freed with the last line that refers to it:
// the reader's large pieces of the file, and small blocks shared by the
// texts of their own that lines are given (decoded lines, changed columns).
// The counts are plain numbers, kept by the load's own thread alone; the
// threads of a parse only read the texts of the lines handed to them.
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace linestore {
struct Block {
    char* data = nullptr;
    qint64 refs = 0;
};
// The blocks by their ids, in segments that never move once made: a parse's
// threads look up the texts of their lines while its own thread makes new
// blocks.
struct Table {
    static constexpr int kSegmentBits = 12;
    static constexpr quint32 kSegmentSize = quint32(1) << kSegmentBits;
    static constexpr size_t kSegments = 4096;
    std::array<Block*, kSegments> segments{};
    quint32 made = 1;  // ids handed out so far; 0 holds nothing
    std::vector<quint32> freeIds;
    Block& operator[](quint32 id) { return segments[id >> kSegmentBits][id & (kSegmentSize - 1)]; }
};
// Never destroyed: lines still held at the program's end give their counts
// back. Made with the first block, so every block id but 0 finds it.
inline Table* TheTable = nullptr;
Table& Blocks();
inline char* BlockData(quint32 id) { return (*TheTable)[id].data; }

// A block of `bytes` (not zeroed), counted once for the caller.
quint32 NewBlock(size_t bytes);
void FreeBlock(quint32 id);
inline void Ref(quint32 id, qint64 n = 1) {
    if (id != 0) (*TheTable)[id].refs += n;
}
inline void Unref(quint32 id, qint64 n = 1) {
    if (id == 0) return;
    Block& b = (*TheTable)[id];
    b.refs -= n;
    if (b.refs <= 0) FreeBlock(id);
}

// Room for a text of its own of `bytes` (8-byte aligned), counted once for
// the caller. Small texts share blocks; a large one gets its own.
struct Room {
    quint32 block = 0;
    quint32 offset = 0;
    char* data = nullptr;
};
Room OwnRoom(size_t bytes);
// How many blocks hold memory now (for the tests).
qsizetype LiveBlocks();
}  // namespace linestore

// One line's text, or part of it: Latin-1 bytes (narrow) or UTF-16 (wide).
// Positions are the same in both forms, so a part cut from a widened copy
// is the same part of the line.
class LineText {
public:
    LineText() = default;
    LineText(const char* latin1, qsizetype size) : data_(latin1), size_(size), wide_(false) {}
    LineText(const char16_t* utf16, qsizetype size) : data_(utf16), size_(size), wide_(true) {}
    LineText(QStringView text) : LineText(text.utf16(), text.size()) {}

    bool IsWide() const { return wide_; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const char* Latin1() const { return static_cast<const char*>(data_); }
    const char16_t* Utf16() const { return static_cast<const char16_t*>(data_); }
    QLatin1String Narrow() const { return QLatin1String(Latin1(), size_); }
    QStringView Wide() const { return QStringView(Utf16(), size_); }
    // The address of character i (to fetch it ahead of its use).
    const void* At(qsizetype i) const { return static_cast<const char*>(data_) + (wide_ ? 2 * i : i); }
    char16_t operator[](qsizetype i) const { return wide_ ? Utf16()[i] : char16_t(uchar(Latin1()[i])); }
    LineText mid(qsizetype from, qsizetype n) const {
        return wide_ ? LineText(Utf16() + from, n) : LineText(Latin1() + from, n);
    }

    QString toString() const { return wide_ ? Wide().toString() : QString::fromLatin1(Latin1(), size_); }
    // The text as UTF-16: itself when wide, else widened into `scratch`
    // (its room kept from call to call).
    QStringView WideIn(QString& scratch) const;
    // Every character below 0x80.
    bool IsAscii() const;

    friend bool operator==(const LineText& a, const LineText& b) {
        if (a.size_ != b.size_) return false;
        if (a.wide_ == b.wide_) {
            // Mostly a few characters (a thread, a time): compared inline.
            const auto* p = static_cast<const uchar*>(a.data_);
            const auto* q = static_cast<const uchar*>(b.data_);
            const qsizetype bytes = a.size_ * (a.wide_ ? 2 : 1);
            if (bytes > 32) return std::memcmp(p, q, size_t(bytes)) == 0;
            for (qsizetype i = 0; i < bytes; ++i)
                if (p[i] != q[i]) return false;
            return true;
        }
        for (qsizetype i = 0; i < a.size_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    friend bool operator!=(const LineText& a, const LineText& b) { return !(a == b); }
    friend bool operator==(const LineText& a, QStringView b) { return a == LineText(b); }
    friend bool operator==(const LineText& a, const QString& b) { return a == LineText(QStringView(b)); }

private:
    const void* data_ = nullptr;
    qsizetype size_ = 0;
    bool wide_ = false;
};

// One line as read: where its text stands in a block. A line held in a
// ReadLineList or a LogLine counts once in its block. The empty line is all
// zero bytes, so a page of empty lines given back to the system reads as
// them again.
struct ReadLine {
    quint32 block = 0;
    quint32 offset = 0;  // in bytes
    quint32 size = 0;    // in characters
    bool wide = false;
    bool high = false;  // some character at 0x80 or above (or not looked at)
    LineText Text() const {
        const char* d = linestore::BlockData(block) + offset;
        return wide ? LineText(reinterpret_cast<const char16_t*>(d), size) : LineText(d, size);
    }
};

// A line of its own with the text given (counted once for the caller):
// narrow when every character is Latin-1, else wide.
ReadLine OwnLine(QStringView text);
ReadLine OwnLine(const LineText& text);

// The lines a load has read, each counted in its block while it is here.
// 1-based, as LogFiles counts them: element 0 is an empty line.
class ReadLineList {
public:
    ReadLineList() = default;
    ~ReadLineList() { Clear(); }
    ReadLineList(const ReadLineList&) = delete;
    ReadLineList& operator=(const ReadLineList&) = delete;

    qint32 size() const { return qint32(lines_.size()) + dropped_; }
    // (A line given up with the others reads as the empty line 0.)
    const ReadLine& operator[](qsizetype i) const { return lines_[size_t(i) < lines_.size() ? size_t(i) : 0]; }
    LineText Text(qsizetype i) const { return (*this)[i].Text(); }
    QString String(qsizetype i) const { return Text(i).toString(); }
    const ReadLine& Last() const { return lines_.back(); }

    // Takes the caller's count of the line.
    void Append(const ReadLine& counted) {
        Restore();
        lines_.push_back(counted);
    }
    // A copy of the text as a line of its own.
    void Append(QStringView text) { Append(OwnLine(text)); }
    // The line with its count, leaving an empty line in its place.
    ReadLine Take(qsizetype i) {
        if (size_t(i) >= lines_.size()) return ReadLine();
        ReadLine line = lines_[size_t(i)];
        lines_[size_t(i)] = ReadLine();
        return line;
    }
    // The lines from..to (both included) left empty, their counts now held
    // by what took their texts (the parse's records); each line is released
    // once. The list's own memory (16 bytes a line, tens of megabytes for a
    // large log) goes back to the system as the lines are released, a run
    // of neighbouring ranges at a time (the parse takes a file's lines from
    // its oldest, range after range), while the parse's records grow; once
    // every line is released the list is given up whole: its count stays.
    void Release(qsizetype from, qsizetype to);
    void reserve(qsizetype n) { lines_.reserve(size_t(n)); }
    // Only the empty element 0 left; every line's count given back.
    void Clear();
    // How many lines the list has room for now (its memory, for the tests).
    qsizetype Room() const { return qsizetype(lines_.capacity()); }

private:
    // The lines given up as empty ones again, before one is added.
    void Restore();

    std::vector<ReadLine> lines_ = std::vector<ReadLine>(1);
    // Lines released, and lines beyond lines_ given up (all empty).
    qint32 released_ = 0, dropped_ = 0;
    // The last run of neighbouring lines released, runFrom_ .. runTo_ - 1
    // (in the list at runData_; empty when runTo_ is 0), and the part of it
    // whose pages went back to the system (addresses).
    const ReadLine* runData_ = nullptr;
    qsizetype runFrom_ = 0, runTo_ = 0;
    quintptr givenFrom_ = 0, givenTo_ = 0;
};
inline ReadLineList ReadLines;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LineStoreResetLinked();
inline const bool LineStoreResetAnchor = LineStoreResetLinked();

/*
 * Hands out counted memory blocks for line texts and keeps the list of lines a load has read.
 * OwnLine copies a text into room from OwnRoom, which packs small texts into one current block and
 * counts it once for the caller. The list holds such counts until Clear gives them back, or until
 * Release empties lines whose counts others took over. Table, current block and list are globals
 * changed without locks, so changes belong on one thread.
 */
#include "logviewer/LineStore.h"

#include "logviewer/FreshMemory.h"
#include "platform/PlatformState.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace linestore {
namespace {
// Texts of their own are taken from blocks of this size; a text larger than
// a quarter of one gets a block of its own.
constexpr size_t kSharedBlockBytes = size_t(1) << 20;

struct Shared {
    quint32 block = 0;  // counted once while it takes texts
    size_t used = 0;
};
Shared SharedNow;
qsizetype LiveCount = 0;

// Only the count SharedNow itself held is dropped; the block lives on while lines refer to it.
void ReleaseShared() {
    const quint32 block = SharedNow.block;
    SharedNow = Shared();
    Unref(block);
}
}  // namespace

Table& Blocks() {
    if (TheTable == nullptr) {
        TheTable = new Table;
        TheTable->segments[0] = new Block[Table::kSegmentSize];
    }
    return *TheTable;
}

quint32 NewBlock(size_t bytes) {
    char* data = static_cast<char*>(std::malloc(std::max<size_t>(bytes, 1)));
    if (data == nullptr) throw std::bad_alloc();
    Table& t = Blocks();
    quint32 id;
    if (!t.freeIds.empty()) {
        id = t.freeIds.back();
        t.freeIds.pop_back();
    } else {
        id = t.made;
        // A segment holds 4096 blocks, so id 4096 is slot 0 of segment 1, and ids stay below 4096
        // * 4096 = 16777216.
        if ((id >> Table::kSegmentBits) >= Table::kSegments) {
            std::free(data);
            throw std::bad_alloc();
        }
        Block*& segment = t.segments[id >> Table::kSegmentBits];
        if (segment == nullptr) segment = new Block[Table::kSegmentSize];
        ++t.made;
    }
    t[id] = Block{data, 1};
    ++LiveCount;
    return id;
}

void FreeBlock(quint32 id) {
    Table& t = Blocks();
    std::free(t[id].data);
    t[id] = Block();
    t.freeIds.push_back(id);
    --LiveCount;
}

Room OwnRoom(size_t bytes) {
    // Rounded up to a multiple of 8, so the next text in the block starts aligned: 13 bytes take
    // 16.
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes > kSharedBlockBytes / 4) {
        const quint32 id = NewBlock(bytes);
        return {id, 0, BlockData(id)};
    }
    if (SharedNow.block == 0 || SharedNow.used + bytes > kSharedBlockBytes) {
        ReleaseShared();
        SharedNow.block = NewBlock(kSharedBlockBytes);
    }
    const Room room{SharedNow.block, quint32(SharedNow.used), BlockData(SharedNow.block) + SharedNow.used};
    SharedNow.used += bytes;
    // The caller's count, beside SharedNow's own; without it the block could be freed under the
    // line once the next shared block begins.
    Ref(room.block);
    return room;
}

qsizetype LiveBlocks() { return LiveCount; }
}  // namespace linestore

QStringView LineText::WideIn(QString& scratch) const {
    if (wide_) return Wide();
    if (scratch.size() < size_ || !scratch.isDetached()) scratch.resize(size_);
    char16_t* o = reinterpret_cast<char16_t*>(scratch.data());
    const auto* b = reinterpret_cast<const uchar*>(Latin1());
    for (qsizetype i = 0; i < size_; ++i) o[i] = b[i];
    return QStringView(o, size_);
}

// The OR of all characters stays below 0x80 only if each does: 0x41 | 0xE9 is 0xE9. An empty text
// counts as ASCII.
bool LineText::IsAscii() const {
    if (wide_) {
        char16_t high = 0;
        for (qsizetype i = 0; i < size_; ++i) high |= Utf16()[i];
        return high < 0x80;
    }
    uchar high = 0;
    const auto* b = reinterpret_cast<const uchar*>(Latin1());
    for (qsizetype i = 0; i < size_; ++i) high |= b[i];
    return high < 0x80;
}

ReadLine OwnLine(QStringView text) { return OwnLine(LineText(text)); }

// The characters decide the form stored: UTF-16 text whose highest character is U+00E9 becomes
// bytes, while a single U+20AC keeps the whole line wide.
ReadLine OwnLine(const LineText& text) {
    const qsizetype n = text.size();
    bool narrow = !text.IsWide();
    if (!narrow) {
        char16_t high = 0;
        for (qsizetype i = 0; i < n; ++i) high |= text.Utf16()[i] & 0xFF00;
        narrow = high == 0;
    }
    ReadLine line;
    line.size = quint32(n);
    line.wide = !narrow;
    line.high = !text.IsAscii();
    if (n == 0) return line;
    const linestore::Room room = linestore::OwnRoom(size_t(n) * (narrow ? 1 : 2));
    line.block = room.block;
    line.offset = room.offset;
    if (narrow) {
        if (text.IsWide()) {
            for (qsizetype i = 0; i < n; ++i) room.data[i] = char(text.Utf16()[i]);
        } else {
            std::memcpy(room.data, text.Latin1(), size_t(n));
        }
    } else {
        std::memcpy(room.data, text.Utf16(), size_t(n) * 2);
    }
    return line;
}

void ReadLineList::Release(qsizetype from, qsizetype to) {
    if (size_t(to) >= lines_.size()) return;
    // No Unref here: the records hold these counts now, and giving them back would free texts
    // still in use.
    std::fill(lines_.begin() + from, lines_.begin() + to + 1, ReadLine());
    released_ += qint32(to - from + 1);
    // Element 0 is not counted. With 10 lines size() is 11; once all are released dropped_ becomes
    // 10 and lines_ shrinks to 1, so size() stays 11.
    if (released_ >= size() - 1) {
        dropped_ = size() - 1;
        released_ = 0;
        runFrom_ = runTo_ = 0;
        std::vector<ReadLine>(1).swap(lines_);
        return;
    }
    // The run grows by a neighbouring range, or a new one begins (also
    // where the list moved since, as it grew).
    if (lines_.data() != runData_) {
        runFrom_ = runTo_ = 0;
        runData_ = lines_.data();
    }
    // The parse releases downwards: after 5905..10000 comes 1809..5904, and 5904 + 1 meets
    // runFrom_.
    if (to + 1 == runFrom_) {
        runFrom_ = from;
    } else if (from == runTo_ && runTo_ > runFrom_) {
        runTo_ = to + 1;
    } else {
        runFrom_ = from;
        runTo_ = to + 1;
        givenFrom_ = givenTo_ = 0;
    }
    // Its whole pages not yet given back go now (they read as empty lines),
    // two megabytes at a time: a call for every range would interrupt the
    // parse's threads hundreds of times, and would split the huge pages
    // the heap may be made of.
    constexpr quintptr kUnit = quintptr(2) << 20;
    WholePages pages(lines_.data() + runFrom_, lines_.data() + runTo_);
    // Rounded inwards, so a unit still holding unreleased lines is kept. At 16 bytes a line, one
    // unit is 131072 lines.
    pages.from = (pages.from + kUnit - 1) & ~(kUnit - 1);
    pages.to &= ~(kUnit - 1);
    if (pages.Empty()) return;
    const auto give = [](quintptr begin, quintptr end) {
        GiveBackWholePages(reinterpret_cast<const void*>(begin), reinterpret_cast<const void*>(end));
    };
    if (givenTo_ <= givenFrom_) {
        give(pages.from, pages.to);
    } else {
        // The run has only grown, so just the parts on either side of the range already given back
        // are new.
        give(pages.from, givenFrom_);
        give(givenTo_, pages.to);
    }
    givenFrom_ = pages.from;
    givenTo_ = pages.to;
}

void ReadLineList::Restore() {
    if (dropped_ == 0) return;
    // Indexes go on where they were: with dropped_ at 10, elements 0 to 10 exist again and the
    // next line appended is 11.
    lines_.resize(size_t(dropped_) + 1);
    dropped_ = 0;
}

void ReadLineList::Clear() {
    // Released and taken lines have block 0, which Unref ignores, so counts now held by records
    // stay untouched.
    for (const ReadLine& line : lines_) linestore::Unref(line.block);
    lines_.assign(1, ReadLine());
    released_ = dropped_ = 0;
    runFrom_ = runTo_ = 0;
}

namespace {
const bool kRegisteredLineStore = (AddPlatformResetHook([] {
                                       ReadLines.Clear();
                                       linestore::ReleaseShared();
                                   }),
                                   true);
}  // namespace

bool LineStoreResetLinked() { return kRegisteredLineStore; }

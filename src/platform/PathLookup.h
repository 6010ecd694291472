#pragma once
// What the Windows path grammar (Paths.cpp) and the case-insensitive lookup
// with its cache (PathLookup.cpp) give each other. Only those two files
// include it; callers use Paths.h.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace pathlookup {

// The name of an existing entry of dir matching name case-insensitively
// (the name itself when it exists); "" when there is none.
QString MatchEntry(const QString& dir, const QString& name);
// Resolves components below an existing base folder; the base is never left.
QString ResolveBelow(const QString& base, const QStringList& parts);
// Forgets every kept mapping of a Windows path (the program folder moved).
void ForgetMappedPaths();

// A Windows path (or a Linux one) mapped in full, name by name.
QString MapPath(const QString& path);
bool IsSeparator(QChar c);
// Where the root of a path as MapPath reads it ends: a share (\\NAME\SHARE),
// a drive (C:) or the native root ("/", ending at 0). False for any other
// form, which maps in full.
bool RootOf(const QString& path, qsizetype& end);
// Whether a path may lie below the program folder's Windows name: false
// settles most paths without a copy or a split.
bool MayBeBelowProgramFolder(QStringView path);

// The entries of a folder read with the system's own directory calls: the
// C library's opendir adds a status call per folder to find out what the
// open already settles (O_DIRECTORY refuses anything else).
class FolderReader {
public:
    explicit FolderReader(const char* path) : fd_(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)) {
        if (fd_ >= 0) buffer_ = std::make_unique_for_overwrite<Entry[]>(kEntries);
    }
    ~FolderReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The next entry, null at the end (or on a read error, as readdir ends).
    const struct dirent64* Next() {
        if (at_ >= filled_) {
            const ssize_t n = ::getdents64(fd_, buffer_.get(), kEntries * sizeof(Entry));
            if (n <= 0) return nullptr;
            filled_ = size_t(n);
            at_ = 0;
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(reinterpret_cast<const char*>(buffer_.get()) + at_);
        at_ += e->d_reclen;
        return e;
    }

private:
    int fd_;
    // On the heap, as the C library keeps it: a walk down a deep folder
    // chain may hold one reader a level.
    using Entry = struct dirent64;
    static constexpr size_t kEntries = 32768 / sizeof(Entry);
    std::unique_ptr<Entry[]> buffer_;
    size_t at_ = 0, filled_ = 0;
};

}  // namespace pathlookup

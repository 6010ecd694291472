#pragma once
// A disk that fills under a folder for as long as the object lives. Run as
// root it is a real one: a small tmpfs mounted on the folder, filled to its
// last byte, or to the room the test leaves, or made read-only. Otherwise the platform's writes
// (platform/AtomicFile.h) into the folder are made to fail as a full disk's
// do. The folder's own files stay as the test put them before the mount is
// made: create the object first, then the earlier files.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/mount.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <set>
#include <vector>

namespace testworld {

class FullDisk {
public:
    explicit FullDisk(const QString& linuxFolder) : folder_(linuxFolder) {
        QDir().mkpath(folder_);
        mounted_ = ::geteuid() == 0 &&
                   ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    }
    ~FullDisk() {
        SetFileWriteCalls({});
        if (mounted_) {
            if (filler_ >= 0) ::close(filler_);
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Takes the disk's last byte: each write after it fails.
    void Fill() { FailFrom(0, {}); }

    // The files a save writes, in the order it writes them, with their
    // sizes: the first `whole` of them are written, the next one fails as
    // on a full disk, and so does every one after it.
    void FailFrom(size_t whole, const std::vector<qint64>& sizes) {
        if (!mounted_) {
            // Only the files of the folder count: the disk of the program's
            // settings stays sound, as it would.
            const QByteArray folder = QFile::encodeName(QFileInfo(folder_).canonicalFilePath()) + '/';
            auto seen = std::make_shared<std::set<QByteArray>>();
            SetFileWriteCalls({[folder, whole, seen](int fd, const char* data, size_t bytes) -> ssize_t {
                                   char path[4096];
                                   const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
                                   const ssize_t n = ::readlink(link.constData(), path, sizeof path - 1);
                                   const QByteArray file(path, n > 0 ? n : 0);
                                   if (n > 0 && file.startsWith(folder)) {
                                       seen->insert(file);
                                       if (seen->size() > whole) {
                                           errno = ENOSPC;
                                           return -1;
                                       }
                                   }
                                   return ::write(fd, data, bytes);
                               },
                               {},
                               {}});
            return;
        }
        // tmpfs keeps whole pages: the room of the first files is their pages.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        qint64 room = 0;
        for (size_t i = 0; i < whole && i < sizes.size(); ++i) room += (sizes[i] + page - 1) / page * page;
        if (filler_ < 0)
            filler_ = ::open(QFile::encodeName(folder_ + QStringLiteral("/.filler")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler_, 0);
        static char block[1 << 16];
        while (::write(filler_, block, sizeof block) > 0) {}
        while (::write(filler_, block, 1) > 0) {}
        const off_t full = ::lseek(filler_, 0, SEEK_END);
        ASSERT_GE(full, room);
        ASSERT_EQ(::ftruncate(filler_, full - room), 0);
    }

    // The disk made read-only, as a file system mounted so (root only: a
    // disk that is no tmpfs stays as it is, and the call says false).
    bool TurnReadOnly() {
        return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                                   "size=4m,mode=0755") == 0;
    }

    // The folder's entries, below it too, but the filler.
    QStringList Entries() const {
        QStringList names;
        List(QString(), names);
        names.sort();
        return names;
    }
    bool Mounted() const { return mounted_; }

private:
    void List(const QString& sub, QStringList& names) const {
        const QDir dir(folder_ + sub);
        for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                    QDir::System | QDir::NoSymLinks)) {
            const QString name = sub + QLatin1Char('/') + e.fileName();
            if (name == QLatin1String("/.filler")) continue;
            names << name;
            if (e.isDir()) List(name, names);
        }
        for (const QFileInfo& e :
             dir.entryInfoList(QDir::System | QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e.isSymLink()) names << sub + QLatin1Char('/') + e.fileName();
    }

    QString folder_;
    bool mounted_ = false;
    int filler_ = -1;
};

}  // namespace testworld

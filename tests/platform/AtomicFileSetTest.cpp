// A save of several files that stand or fall together: nothing of the new
// set is in place before the set's commit, and a failure at any file, or at
// any rename, leaves the earlier set as it was.
#include "FullDisk.h"
#include "TestWorld.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

QString SetFolder() { return testworld::Root() + QStringLiteral("/set"); }

// Every entry below a folder, hidden ones too.
QStringList EntriesBelow(const QString& folder, const QString& sub = QString()) {
    QStringList names;
    for (const QFileInfo& e :
         QDir(folder + sub).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = sub + QLatin1Char('/') + e.fileName();
        names << name;
        if (e.isDir() && !e.isSymLink()) names << EntriesBelow(folder, name);
    }
    names.sort();
    return names;
}

bool Write(const QString& name, const QByteArray& bytes, QString* error = nullptr) {
    return WriteFileAtomically(SetFolder() + QLatin1Char('/') + name, bytes, error);
}
QByteArray Read(const QString& name) { return testworld::ReadFile(SetFolder() + QLatin1Char('/') + name); }

TEST(AtomicFileSet, TheFilesLandTogetherOnlyAtTheCommit) {
    QDir().mkpath(SetFolder());
    testworld::WriteFile(SetFolder() + "/a.txt", "earlier a");
    testworld::WriteFile(SetFolder() + "/b.txt", "earlier b");
    testworld::WriteFile(SetFolder() + "/mark.txt", "earlier mark");
    const QString source = testworld::Root() + "/source.adm";
    testworld::WriteFile(source, "copied");
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
    const QDateTime written = QDateTime::currentDateTime().addDays(-2);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QString outside = testworld::Root() + "/outside.txt";
    {
        AtomicFileSet set(SetFolder());
        ASSERT_TRUE(Write("a.txt", "later a"));
        ASSERT_EQ(MakeFolder(SetFolder() + "/made"), 0);
        ASSERT_TRUE(Write("made/c.txt", "new c"));
        ASSERT_EQ(CopyFileReplacing(source, SetFolder() + "/b.txt"), 0);
        // A file outside the set's folder is no part of it.
        ASSERT_TRUE(WriteFileAtomically(outside, "at once"));
        EXPECT_EQ(testworld::ReadFile(outside), "at once");
        ASSERT_TRUE(Write("mark.txt", "later mark"));
        EXPECT_FALSE(set.Failed());
        // Nothing is in place yet.
        EXPECT_EQ(Read("a.txt"), "earlier a");
        EXPECT_EQ(Read("b.txt"), "earlier b");
        EXPECT_EQ(Read("mark.txt"), "earlier mark");
        EXPECT_FALSE(QFile::exists(SetFolder() + "/made/c.txt"));
        EXPECT_TRUE(set.Commit());
    }
    EXPECT_EQ(Read("a.txt"), "later a");
    EXPECT_EQ(Read("b.txt"), "copied");
    EXPECT_EQ(Read("made/c.txt"), "new c");
    EXPECT_EQ(Read("mark.txt"), "later mark");
    // The copy keeps its source's permissions and time.
    const QFileInfo copy(SetFolder() + "/b.txt");
    EXPECT_EQ(copy.permissions() & 0x0FFF, QFileInfo(source).permissions() & 0x0FFF);
    EXPECT_EQ(copy.lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());
    // No temporary file or kept earlier file is left.
    EXPECT_EQ(EntriesBelow(SetFolder()), (QStringList{"/a.txt", "/b.txt", "/made", "/made/c.txt", "/mark.txt"}));
}

// Every file of a set in turn meets a full disk: the set fails with the
// system's reason naming that file, and the earlier set is byte for byte
// what it was, with no new file or folder beside it.
TEST(AtomicFileSet, AFullDiskAtAnyFileKeepsTheEarlierSetWhole) {
    const QStringList names = {"Settings.Txt", "GPOInfo.TXT", "sub/copy.adm", "StoredDate.txt"};
    const std::vector<qint64> sizes = {6000, 100, 5000, 30};
    for (size_t failing = 0; failing < size_t(names.size()); ++failing) {
        SCOPED_TRACE(names[qsizetype(failing)].toStdString());
        QDir(SetFolder()).removeRecursively();
        testworld::FullDisk disk(SetFolder());
        std::map<QString, QByteArray> earlier;
        for (const QString& n : names) {
            if (n.startsWith("sub/")) continue;  // new in this save, as its folder is
            earlier[n] = "earlier " + n.toUtf8();
            testworld::WriteFile(SetFolder() + QLatin1Char('/') + n, earlier[n]);
        }
        const QStringList before = disk.Entries();
        disk.FailFrom(failing, sizes);
        {
            AtomicFileSet set(SetFolder());
            bool whole = true;
            for (qsizetype i = 0; i < names.size() && whole; ++i) {
                if (names[i].startsWith("sub/")) {
                    ASSERT_EQ(MakeFolder(SetFolder() + "/sub"), 0);
                }
                QString error;
                whole = Write(names[i], QByteArray(sizes[size_t(i)], 'x'), &error);
                EXPECT_EQ(whole, size_t(i) < failing);
                if (!whole) {
                    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
                }
            }
            EXPECT_TRUE(set.Failed());
            EXPECT_EQ(set.FailedPath(), SetFolder() + QLatin1Char('/') + names[qsizetype(failing)]);
            EXPECT_EQ(set.Error(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
            EXPECT_FALSE(set.Commit());
        }
        for (const auto& [n, bytes] : earlier) EXPECT_EQ(Read(n), bytes) << n.toStdString();
        EXPECT_EQ(disk.Entries(), before);
    }
}

// A file written again after its failure (the user's Retry) is the set's
// again; a set never committed throws its files away.
TEST(AtomicFileSet, AFileWrittenAgainAfterItsFailureCountsAndAnUncommittedSetLeavesNothing) {
    QDir().mkpath(SetFolder());
    testworld::WriteFile(SetFolder() + "/a.txt", "earlier a");
    {
        AtomicFileSet set(SetFolder());
        SetFileWriteCalls({[](int, const char*, size_t) -> ssize_t {
                               errno = ENOSPC;
                               return -1;
                           },
                           {},
                           {}});
        EXPECT_FALSE(Write("a.txt", "later a"));
        SetFileWriteCalls({});
        EXPECT_TRUE(set.Failed());
        ASSERT_TRUE(Write("a.txt", "later a"));
        EXPECT_FALSE(set.Failed());
        ASSERT_TRUE(Write("b.txt", "new b"));
    }
    EXPECT_EQ(Read("a.txt"), "earlier a");
    EXPECT_EQ(EntriesBelow(SetFolder()), QStringList{"/a.txt"});
}

// A folder that has taken the name of a file of the set by the time of the
// commit is never moved aside: the set fails before any file is renamed.
TEST(AtomicFileSet, AFolderInAFilesPlaceFailsTheSetBeforeAnyRename) {
    QDir().mkpath(SetFolder());
    testworld::WriteFile(SetFolder() + "/a.txt", "earlier a");
    testworld::WriteFile(SetFolder() + "/mark.txt", "earlier mark");
    {
        AtomicFileSet set(SetFolder());
        ASSERT_TRUE(Write("a.txt", "later a"));
        ASSERT_TRUE(Write("c.txt", "new c"));
        ASSERT_TRUE(Write("mark.txt", "later mark"));
        testworld::WriteFile(SetFolder() + "/c.txt/inside", "a folder now");
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.FailedPath(), SetFolder() + "/c.txt");
        EXPECT_EQ(set.Error(), QString::fromLocal8Bit(std::strerror(EISDIR)));
    }
    EXPECT_EQ(Read("a.txt"), "earlier a");
    EXPECT_EQ(Read("mark.txt"), "earlier mark");
    EXPECT_EQ(EntriesBelow(SetFolder()), (QStringList{"/a.txt", "/c.txt", "/c.txt/inside", "/mark.txt"}));
}

// A rename that fails halfway through the commit, at each rename in turn,
// puts back every file already renamed, the mark that was taken away
// before them included, and removes the new ones.
TEST(AtomicFileSet, ARenameThatFailsPutsEveryEarlierFileBack) {
    // The commit's renames: the mark moved aside, then the four new files.
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        QDir(SetFolder()).removeRecursively();
        QDir().mkpath(SetFolder());
        testworld::WriteFile(SetFolder() + "/a.txt", "earlier a");
        testworld::WriteFile(SetFolder() + "/c.txt", "earlier c");
        testworld::WriteFile(SetFolder() + "/mark.txt", "earlier mark");
        {
            AtomicFileSet set(SetFolder());
            ASSERT_TRUE(Write("a.txt", "later a"));
            ASSERT_TRUE(Write("new.txt", "new"));
            ASSERT_TRUE(Write("c.txt", "later c"));
            ASSERT_TRUE(Write("mark.txt", "later mark"));
            auto renames = std::make_shared<int>(0);
            SetFileWriteCalls({{}, {}, [renames, failing](const char* from, const char* to) {
                                   if (++*renames == failing) {
                                       errno = EIO;
                                       return -1;
                                   }
                                   return ::rename(from, to);
                               }});
            EXPECT_FALSE(set.Commit());
            SetFileWriteCalls({});
            EXPECT_EQ(set.Error(), QString::fromLocal8Bit(std::strerror(EIO)));
        }
        EXPECT_EQ(Read("a.txt"), "earlier a");
        EXPECT_EQ(Read("c.txt"), "earlier c");
        EXPECT_EQ(Read("mark.txt"), "earlier mark");
        EXPECT_EQ(EntriesBelow(SetFolder()), (QStringList{"/a.txt", "/c.txt", "/mark.txt"}));
    }
}

}  // namespace

// The per-GPO settings cache: when its rows stand in for the GPO's SYSVOL
// files, and what is written when they do not.
#include "acquisition/CurrentPolicy.h"
#include "acquisition/PolicyInfo.h"

#include "LoadTestSupport.h"
#include "PermissionsApply.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "platform/Pause.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace loadtest;

namespace {

// It ends in a backslash, so kRoot + G1 is the GPO's folder as the loader is expected to hand it
// to the readers. The server is the machine SetUp adds to the test world.
const QString kRoot = QStringLiteral("\\\\DC9\\SYSVOL\\corp.example\\Policies\\");

// One recorded call of the FetchFiles hook. The members stand in another order than the hook's
// parameters (folder, index, user, machine), so a braced push_back must follow the order given
// here.
struct Fetch {
    QString folder, user, machine;
    qint32 index;
};

// Tests lay down GPT.INI and a cache file, call Load, and then tell the source of the rows from
// fetches: an empty list means the cache served them, one entry means the readers ran.
class GpoSettingsCache : public ::testing::Test {
protected:
    void SetUp() override {
        model::NewModel(10);
        UseWorkFolder();
        testworld::AddMachine("DC9");
        // The readers: GPT.INI's version, and one row whose value holds
        // every character a cache line must carry.
        ReaderCalls.FetchFiles = [this](const QString& folder, qint32 index, const QString& user,
                                        const QString& machine) {
            // The braces follow the member order of Fetch, with the index last.
            fetches.push_back({folder, user, machine, index});
            // The reader reports the version on the GPO's entry, and the cache's version line is
            // written from there: 5 becomes "Version =  5".
            GPOs[size_t(index)].RevisionNumber = gptVersion;
            // Tab, percent, CR and LF would break a line of tab-separated fields, so the file must
            // hold them as %09, %25, %0D and %0A. The plain blanks stay as they are.
            NewSettings.push_back(model::Row(1, 8, "Software\\Fresh", "Name", "tab\there 100% \r\nnext"));
        };
        // The hook leaves a visible mark instead of translating, so a test can see which rows went
        // through it: those taken from the cache end in "[translated 8]", freshly read ones carry
        // no mark.
        ReaderCalls.TranslateSecuritySetting = [](short ext, QString&, QString&, QString& value) {
            value += QStringLiteral(" [translated ") + QString::number(ext) + QLatin1Char(']');
        };
    }

    QString GptIni() const { return kRoot + G1 + "\\GPT.INI"; }
    // "CORP" must be the same domain that Load passes, or the tests would place and look for the
    // cache under another name than the loader uses.
    QString CacheFile() const { return WorkFolder + "CORP-" + G1 + ".TXT"; }
    // A positive hoursAgo puts the file into the past and a negative one into the future: -2 gives
    // addSecs(7200). The ASSERTs leave this helper and not the calling test.
    void WriteGpt(const QStringList& lines, double hoursAgo) {
        WriteLines(GptIni(), lines);
        // setFileTime needs an open file. ReadWrite keeps the lines just written, where WriteOnly
        // alone would truncate them.
        QFile f(ToLinuxPath(GptIni()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(qint64(-hoursAgo * 3600)),
                                  QFileDevice::FileModificationTime));
    }
    // Element 0 of GPOs and of NewSettings is a placeholder, so real entries start at 1 and a
    // NewSettings size of 2 means one row. The three leftover entries show that a load drops the
    // rows of the GPO before it.
    void Load() {
        GPOs.resize(1);
        AddGpoEntry();
        NewSettings.assign(3, SettingEntry{});  // what the last GPO left
        LoadGpoSettingsCached(kRoot, G1, "CORP", "[{user}]", "[{machine}]");
    }
    qint32 gptVersion = 5;
    std::vector<Fetch> fetches;
};

// A cache is used when its version line matches the second line of GPT.INI and GPT.INI is old
// enough. 23 hours is too new here, while a later test has a file 30 hours old accepted, so the
// limit lies between the two.
TEST_F(GpoSettingsCache, TheCacheIsTrustedOnlyForTheSameVersionAndAnOldGptIni) {
    struct Case {
        const char* name;
        QStringList gpt;  // empty: no GPT.INI
        double hoursAgo;
        QString cacheLine1;  // empty: no cache file
        bool fromCache;
        QString writtenLine1;  // after a read from SYSVOL
    };
    const QStringList v5 = {"[General]", "Version=5"};
    // Version lines are compared as text without blanks: "Version=  5 " and "Version =     5   "
    // agree, but "05" differs from "5" though the number is equal. When GPT.INI is too new, the
    // cache is written with version 0, which the case "a cache that must not be trusted" shows is
    // refused later, even with an old GPT.INI.
    const Case cases[] = {
        {"no cache yet", v5, 48, "", false, "Version =  5"},
        {"same version, two days old", v5, 48, "Version =  5", true, ""},
        {"blanks around either version", {"[General]", "Version=  5 "}, 48, "Version =     5   ", true, ""},
        {"a leading zero is another text", v5, 48, "Version = 05", false, "Version =  5"},
        {"either version line in any letter case", {"[General]", "version=5"}, 48, "VERSION =  5", true, ""},
        // Compared upper-cased: a dotless i is an I (the file is UTF-8).
        {"a dotless i in the version line", {"[General]", "Vers\u0131on=5"}, 48, "Version =  5", true, ""},
        {"another version", v5, 48, "Version =  4", false, "Version =  5"},
        {"the version line is not the second",
         {"[General]", "displayName=x", "Version=5"},
         48,
         "Version =  5",
         false,
         "Version =  5"},
        {"written 23 hours ago", v5, 23, "Version =  5", false, "Version = 0"},
        {"written a little in the future", v5, -2, "Version =  5", false, "Version = 0"},
        {"a cache that must not be trusted", v5, 48, "Version = 0", false, "Version =  5"},
        {"a first line without a version", v5, 48, "Something else 5", false, "Version =  5"},
        {"no GPT.INI", {}, 0, "Version =  5", false, "Version =  5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go first, so that a case with an empty gpt or cacheLine1 really runs without
        // that file and not with the one from the round before.
        QFile::remove(ToLinuxPath(GptIni()));
        QFile::remove(ToLinuxPath(CacheFile()));
        if (!c.gpt.isEmpty()) WriteGpt(c.gpt, c.hoursAgo);
        // A whole cache is a version line, one line of tab-separated fields for each row, and an
        // end line with the number of rows. Without a correct "Rows = 1" the file would be refused
        // whatever its version line says.
        if (!c.cacheLine1.isEmpty())
            WriteLines(CacheFile(),
                       {c.cacheLine1, "Software\\Cached\t8\t0\t0\tREG_SZ\tName\tcached%09value", "Rows = 1"});
        fetches.clear();
        Load();
        if (c.fromCache) {
            EXPECT_TRUE(fetches.empty());
            // No reader ran, so the 5 was taken from the version line and not from gptVersion.
            EXPECT_EQ(GPOs.back().RevisionNumber, 5);
            ASSERT_EQ(NewSettings.size(), 2u);
            EXPECT_EQ(NewSettings[1].KeyPath, "Software\\Cached");
            EXPECT_EQ(NewSettings[1].ExtInt, 8);
            EXPECT_EQ(NewSettings[1].UserMach, 0);
            // The %09 has become a tab again and the translation hook has run on the row.
            EXPECT_EQ(NewSettings[1].Value, "cached\tvalue [translated 8]");
            EXPECT_EQ(Lines(CacheFile())[0], c.cacheLine1);  // left as it was
        } else {
            ASSERT_EQ(fetches.size(), 1u);
            EXPECT_EQ(fetches[0].folder, kRoot + G1);
            // The readers get the index of the entry added last, which is where they must store
            // the revision number.
            EXPECT_EQ(fetches[0].index, qint32(GPOs.size()) - 1);
            // The two extension lists are different texts, so passing them in the wrong order
            // would show here.
            EXPECT_EQ(fetches[0].user, "[{user}]");
            EXPECT_EQ(fetches[0].machine, "[{machine}]");
            ASSERT_EQ(NewSettings.size(), 2u);  // emptied before the readers ran
            EXPECT_EQ(NewSettings[1].KeyPath, "Software\\Fresh");
            const QStringList written = Lines(CacheFile());
            ASSERT_EQ(written.size(), 3);
            EXPECT_EQ(written[0], c.writtenLine1);
            // The value is stored without the translation mark, since translation is done when a
            // row is taken from the cache; a stored mark would be doubled at the next load.
            // Percent itself is written as %25, so that a value holding the literal text "%09"
            // does not come back as a tab.
            EXPECT_EQ(written[1], "Software\\Fresh\t 8\t 1\t 1\tREG_SZ\tName\ttab%09here 100%25 %0D%0Anext");
            EXPECT_EQ(written[2], "Rows = 1");
        }
    }
}

// GPT.INI is found wherever the case-insensitive mapping finds it, inside a
// load's lookup scope as outside one: the GPO folder and the file in
// another letter case, a link, a folder of that name. And where the readers
// go on to read the GPO, the name maps to the file there.
TEST_F(GpoSettingsCache, GptIniIsFoundInAnyLetterCaseWithOrWithoutALookupScope) {
    // Link is a symbolic link to a file real.ini beside it, Folder a directory that bears the name
    // of GPT.INI, and None leaves the GPO folder empty.
    enum class Kind { File, Link, Folder, None };
    struct Case {
        const char* name;
        QString folder, file;  // as they stand on disk
        Kind kind;
        double hoursAgo;
        bool fromCache;
        QString writtenLine1;  // after a read from SYSVOL
    };
    const QString lower = G1.toLower();
    // The link has just been made, so its own time is new; that an old target still lets the cache
    // serve shows that the target's time counts. A folder or no file at all gives no version to
    // compare, and the new cache then carries the readers' 5 and not 0.
    const Case cases[] = {
        {"as the load names it", G1, "GPT.INI", Kind::File, 48, true, ""},
        {"the file in lower case", G1, "gpt.ini", Kind::File, 48, true, ""},
        {"the folder in lower case", lower, "GPT.INI", Kind::File, 48, true, ""},
        {"both in lower case", lower, "gpt.ini", Kind::File, 48, true, ""},
        {"as named, written an hour ago", G1, "GPT.INI", Kind::File, 1, false, "Version = 0"},
        {"in lower case, written an hour ago", G1, "gpt.ini", Kind::File, 1, false, "Version = 0"},
        {"a link to an old file", G1, "GPT.INI", Kind::Link, 48, true, ""},
        {"a link to a new file", G1, "GPT.INI", Kind::Link, 1, false, "Version = 0"},
        {"a folder of that name", G1, "GPT.INI", Kind::Folder, 48, false, "Version =  5"},
        {"none in the folder", G1, "GPT.INI", Kind::None, 48, false, "Version =  5"},
    };
    // Filled inside the hook, while the load and its lookup scope are still active, because the
    // mapping during the load is what the test is about.
    QString mappedByReaders;
    ReaderCalls.FetchFiles = [&](const QString& folder, qint32 index, const QString& user, const QString& machine) {
        fetches.push_back({folder, user, machine, index});
        GPOs[size_t(index)].RevisionNumber = gptVersion;
        mappedByReaders = ToLinuxPath(folder + "\\GPT.INI");
        NewSettings.push_back(model::Row(1, 8, "Software\\Fresh", "Name", "v"));
    };
    // The test joins the names on disk by hand below this path, so that each case gets exactly the
    // letter case it states.
    const QString policies = ToLinuxPath(kRoot);
    ASSERT_TRUE(QDir().mkpath(policies));
    // Sets the time through the path, which also works for a directory, where QFile could not open
    // one to change its time. With AT_SYMLINK_NOFOLLOW a link would be stamped itself and not its
    // target.
    const auto setAge = [](const QString& path, double hoursAgo) {
        const QByteArray native = QFile::encodeName(path);
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= time_t(hoursAgo * 3600);
        // utimensat takes the access time first and the modification time second; both get the
        // same value.
        times[1] = times[0];
        return ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    for (const bool scoped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scoped ? " in a scope" : ""));
            // On a disk that tells letter case apart, the upper-case and lower-case folders can
            // stand side by side. Both are removed, so the lookup cannot find the one from an
            // earlier case.
            for (const QString& gone : {G1, lower}) QDir(policies + "/" + gone).removeRecursively();
            const QString folder = policies + "/" + c.folder;
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + "/" + c.file;
            const QByteArray gpt = "[General]\r\nVersion=5\r\n";
            if (c.kind == Kind::File || c.kind == Kind::Link) {
                // For a link the contents go into real.ini, and the name GPT.INI is given to the
                // link afterwards.
                const QString target = c.kind == Kind::Link ? folder + "/real.ini" : file;
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(gpt);
                f.close();
                // The time is set after the close, as writing would move the modification time
                // back to now.
                ASSERT_TRUE(setAge(target, c.hoursAgo));
                if (c.kind == Kind::Link) {
                    // The relative target is resolved from the folder of the link, so it reaches
                    // the real.ini beside it.
                    ASSERT_TRUE(QFile::link("real.ini", file));
                }
            } else if (c.kind == Kind::Folder) {
                ASSERT_TRUE(QDir().mkpath(file));
                ASSERT_TRUE(setAge(file, c.hoursAgo));
            }
            // The cache is whole and its version matches, so the outcome depends only on whether
            // GPT.INI is found as a file and how old it is.
            WriteLines(CacheFile(), {"Version =  5", "Software\\Cached\t8\t0\t0\tREG_SZ\tName\tcached", "Rows = 1"});
            fetches.clear();
            mappedByReaders.clear();
            // The scope opens after the files are in place and is reset straight after the load,
            // so it covers the load alone. In the unscoped rounds the optional stays empty.
            std::optional<PathLookupScope> scope;
            if (scoped) scope.emplace();
            Load();
            scope.reset();
            if (c.fromCache) {
                EXPECT_TRUE(fetches.empty());
                ASSERT_EQ(NewSettings.size(), 2u);
                EXPECT_EQ(NewSettings[1].KeyPath, "Software\\Cached");
                EXPECT_EQ(GPOs.back().RevisionNumber, 5);
                continue;
            }
            ASSERT_EQ(fetches.size(), 1u);
            ASSERT_EQ(NewSettings.size(), 2u);
            EXPECT_EQ(NewSettings[1].KeyPath, "Software\\Fresh");
            const QStringList written = Lines(CacheFile());
            ASSERT_FALSE(written.isEmpty());
            EXPECT_EQ(written[0], c.writtenLine1);
            // With no file on disk there is no spelling to compare with. Otherwise the name
            // "GPT.INI" must map to the entry as it stands, such as gpt.ini, and for a link to the
            // link's own path and not to real.ini.
            if (c.kind != Kind::None) {
                EXPECT_EQ(mappedByReaders, file);
            }
        }
    }
    for (const QString& gone : {G1, lower}) QDir(policies + "/" + gone).removeRecursively();
}

// A cache file a power cut left short or zeroed is no cache, however good its
// version line: the GPO is read again and a whole cache written.
TEST_F(GpoSettingsCache, ADamagedCacheIsReadAgainFromSysvol) {
    // A matching version line and one good row, so each case built on it fails by its ending
    // alone.
    const QByteArray head = "Version =  5\r\nSoftware\\Cached\t8\t0\t0\tREG_SZ\tName\tv\r\n";
    // Cutting 6 bytes off head removes "me", the tab, "v" and the line end, so that row stops at
    // "Na" and has no value field. "Rows = 2" is refused because one row stands above it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut after a row", head},
        {"cut inside a row", head.left(head.size() - 6)},
        {"cut inside the end line", head + "Rows"},
        {"zeros where the end was", head + QByteArray(40, '\0')},
        {"the end counts another number of rows", head + "Rows = 2\r\n"},
        {"an end without a number", head + "Rows = \r\n"},
        {"only the version line", "Version =  5\r\n"},
        {"all zeros", QByteArray(200, '\0')},
        {"empty", QByteArray()},
    };
    // Version and age would both allow the cache, so a new read can only be due to the damage.
    WriteGpt({"[General]", "Version=5"}, 48);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(ToLinuxPath(CacheFile()));
        // The load of the round before left a whole cache here. It has to be emptied first, or
        // shorter bytes would keep its tail. Raw bytes are written because the cases need zeros
        // and lines without an end.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        fetches.clear();
        Load();
        ASSERT_EQ(fetches.size(), 1u);
        ASSERT_EQ(NewSettings.size(), 2u);
        EXPECT_EQ(NewSettings[1].KeyPath, "Software\\Fresh");
        EXPECT_EQ(NewSettings[1].Value, "tab\there 100% \r\nnext");
        // The damaged bytes are replaced and not appended to, and the version line is the true
        // one, so the next load can use the file.
        EXPECT_EQ(Lines(CacheFile()),
                  QStringList({"Version =  5",
                               "Software\\Fresh\t 8\t 1\t 1\tREG_SZ\tName\ttab%09here 100%25 %0D%0Anext", "Rows = 1"}));
    }
}

TEST_F(GpoSettingsCache, ARowComesBackFromTheCacheAsItWasRead) {
    WriteGpt({"[General]", "Version=5"}, 30);
    Load();
    ASSERT_EQ(fetches.size(), 1u);
    // A copy and not a reference, since the second Load refills NewSettings.
    const SettingEntry fresh = NewSettings[1];
    Load();
    ASSERT_EQ(fetches.size(), 1u);  // the second load used the cache
    ASSERT_EQ(NewSettings.size(), 2u);
    SettingEntry back = NewSettings[1];
    EXPECT_EQ(back.Value, fresh.Value + " [translated 8]");
    // The translation mark is the one expected difference. With the value put back, the comparison
    // covers the rest of the row.
    back.Value = fresh.Value;
    EXPECT_TRUE(back == fresh);
}

TEST_F(GpoSettingsCache, AVersionWithALargeUserPartComesFromTheCacheWhole) {
    // User part 40000, machine part 12: above the signed 32-bit range.
    const quint32 version = (40000u << 16) | 12u;
    // The version is 2621440012, which as a signed 32-bit number is -1673527284. The hook passes
    // it on in the signed form, and file and entry must still show the unsigned one.
    gptVersion = qint32(version);
    WriteGpt({"[General]", "Version=" + QString::number(version)}, 48);
    Load();
    ASSERT_EQ(fetches.size(), 1u);
    // The number must be written unsigned, because it is compared as text with the line in
    // GPT.INI. A negative number there would never match, and each load would read SYSVOL again.
    EXPECT_EQ(Lines(CacheFile())[0], "Version =  " + QString::number(version));
    // The second load runs no reader, so the version checked below has to come from the cache's
    // first line.
    GPOs.back().RevisionNumber = 0;
    Load();
    ASSERT_EQ(fetches.size(), 1u);  // from the cache
    EXPECT_EQ(GPOs.back().RevisionNumber, version);
}

TEST_F(GpoSettingsCache, ASysvolReadDropsTheTemplateCopiesOfTheGpo) {
    // The folder shares the cache file's stem, domain and GUID, with "-Used" in place of ".TXT".
    // It must go as a whole, with the file in it.
    const QString used = WorkFolder + "CORP-" + G1 + "-Used";
    WriteLines(used + "\\system.adm", {"x"});
    WriteGpt({"[General]", "Version=5"}, 48);
    Load();
    EXPECT_FALSE(QFile::exists(ToLinuxPath(used)));
    EXPECT_EQ(fetches.size(), 1u);
}

// The copies are found in any letter case, inside a load's lookup scope
// as outside one.
TEST_F(GpoSettingsCache, TheTemplateCopiesGoInAnyCaseWithOrWithoutALookupScope) {
    WriteGpt({"[General]", "Version=5"}, 48);
    for (const bool scoped : {false, true}) {
        // The second name is lowered as a whole, so domain, GUID and suffix all differ in case
        // from the name the loader builds.
        for (const QString& name : {"CORP-" + G1 + "-Used", ("corp-" + G1 + "-USED").toLower()}) {
            SCOPED_TRACE(name.toStdString() + (scoped ? " in a scope" : ""));
            WriteLines(WorkFolder + name + "\\system.adm", {"x"});
            // Makes sure the folder was there before the load; otherwise its absence afterwards
            // would prove nothing.
            ASSERT_TRUE(QFile::exists(ToLinuxPath(WorkFolder + name)));
            // The round before wrote a valid cache, which would serve this load and leave the
            // readers unused.
            QFile::remove(ToLinuxPath(CacheFile()));  // read from SYSVOL
            std::optional<PathLookupScope> scope;
            if (scoped) scope.emplace();
            Load();
            scope.reset();
            EXPECT_EQ(fetches.size(), 1u);
            fetches.clear();
            EXPECT_FALSE(QFile::exists(ToLinuxPath(WorkFolder + name)));
        }
    }
}

TEST_F(GpoSettingsCache, WithoutTheReadersAGpoGetsNoRowsAndNoCache) {
    ReaderCalls.FetchFiles = nullptr;
    WriteGpt({"[General]", "Version=5"}, 48);
    Load();
    // Only the placeholder is left; the three rows of the GPO before are gone although nothing was
    // read.
    EXPECT_EQ(NewSettings.size(), 1u);
    EXPECT_FALSE(QFile::exists(ToLinuxPath(CacheFile())));
}

// A GPO folder the user cannot read: closed to the user, open for listing
// but not for its entries, below a policies folder closed to the user, or
// not there at all. One row names the folder and why; nothing is read or
// waited for, no box is shown, and the analysis calls the GPO neither empty
// nor mismatched (its directory version is 5, its GPT.INI unread).
TEST_F(GpoSettingsCache, AnUnreadableGpoFolderIsOneRowWithoutWaitOrBox) {
    // This test replaces the scripted read by the real reader, because the handling of a closed
    // folder is what it checks.
    ReaderCalls.FetchFiles = [](const QString& folder, qint32 index, const QString& user, const QString& machine) {
        FetchFiles(folder, index, user, machine);  // the readers' own
    };
    // For a folder the execute right is the right to reach its entries. ReadOwner without it lets
    // a user list the names but open none of the files.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    struct Case {
        const char* name;
        QFile::Permissions folder, policies;
        bool present;
        QString row;
    };
    const QString folder = kRoot + G1;
    // With the policies folder closed, the GPO folder itself has full rights but cannot be
    // reached. The row still names the GPO folder and not its parent.
    const Case cases[] = {
        {"no permission", {}, open, true, "SYSVOL folder access denied: " + folder},
        {"read without search", QFile::ReadOwner, open, true, "SYSVOL folder access denied: " + folder},
        {"the policies folder closed", open, {}, true, "SYSVOL folder access denied: " + folder},
        {"not there", open, open, false, "SYSVOL folder not found: " + folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGpt({"[General]", "Version=5"}, 48);
        WriteLines(folder + "\\Machine\\Registry.pol", {"x"});
        if (!c.present) {
            ASSERT_TRUE(QDir(ToLinuxPath(folder)).removeRecursively());
        }
        // The GPO folder is changed before its parent, since a closed policies folder would bar
        // the way to it. The rights are given back in the opposite order for the same reason.
        QFile::setPermissions(ToLinuxPath(folder), c.folder);
        QFile::setPermissions(ToLinuxPath(kRoot), c.policies);
        QStringList rows;
        LoadWindowRecorder window;
        window.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
            rows << domain + "|" + policy + "|" + comment;
        };
        // A running total, compared after the load: an equal value means that the load made no
        // pause, such as one between retries.
        const quint64 paused = PausedMsSoFar();
        {
            // It lives for this block alone, so it is gone before the rights are put back below.
            const PermissionsApply asUser;
            GPOs.resize(1);
            const qint32 g = AddGpoEntry();
            GPOs[size_t(g)].name = "Closed";
            GPOs[size_t(g)].Domain = "CORP";
            GPOs[size_t(g)].GUID = G1;
            GPOs[size_t(g)].RootDirectory = kRoot;
            GPOs[size_t(g)].VersionNumber = 5;
            Settings.assign(1, SettingEntry{});
            LoadGpoSettings(g, "[{user}]", "[{machine}]");
        }
        QFile::setPermissions(ToLinuxPath(kRoot), open);
        QFile::setPermissions(ToLinuxPath(folder), open);
        EXPECT_EQ(PausedMsSoFar(), paused);
        EXPECT_TRUE(testworld::Ui().Prompts().empty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
        EXPECT_EQ(rows, QStringList{"CORP|Closed|" + c.row});
        EXPECT_TRUE(GPOs[1].FilesUnread);
        EXPECT_FALSE(GPOs[1].HasSettings);
        EXPECT_FALSE(QFile::exists(ToLinuxPath(CacheFile())));
        NumGPO[0] = 1;
        std::vector<GpoFinding> findings = AnalyseGpoFindings(0);
        // An unread GPO has no rows and a revision that differs from its directory version 5.
        // Without FilesUnread it would also be reported as empty and mismatched, as the readable
        // GPO at the end of this test is.
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].Comment, "Not linked to any OU");
        // Prompts recorded in one case must not count against the next.
        testworld::Ui().Clear();
    }
    // The same GPO readable again: read, and analysed as any other.
    WriteGpt({"[General]", "Version=5"}, 48);
    GPOs.resize(1);
    const qint32 g = AddGpoEntry();
    // Directory version 4 against 5 in GPT.INI gives the mismatch. The last case removed the whole
    // folder, Registry.pol included, so only the new GPT.INI is there and the GPO counts as empty.
    GPOs[size_t(g)].VersionNumber = 4;
    GPOs[size_t(g)].GUID = G1;
    GPOs[size_t(g)].RootDirectory = kRoot;
    LoadGpoSettings(g, "[{user}]", "[{machine}]");
    EXPECT_FALSE(GPOs[1].FilesUnread);
    EXPECT_EQ(GPOs[1].RevisionNumber, 5u);
    NumGPO[0] = 1;
    QStringList comments;
    for (const GpoFinding& f : AnalyseGpoFindings(0)) comments << f.Comment;
    EXPECT_EQ(comments, QStringList({"Empty ", "Not linked to any OU", "Version Mismatch"}));
}

// A GPO whose name is not of the GUID form would read a folder outside the
// policies folder: nothing is read for it, one load error names it, no cache.
TEST_F(GpoSettingsCache, AGpoNameNotOfTheGuidFormIsRefusedBeforeAnyFileIsRead) {
    // The real GPO is in good order, so nothing but the name can cause the refusal.
    WriteGpt({"[General]", "Version=5"}, 48);
    // The dots have the length of a GUID in braces but no hex digits; G1.mid(1, 36) is a GUID
    // without its braces; the fourth starts with a valid GUID and then climbs out of its folder.
    // The whole text must fit the form, not just its length or its start.
    const QString bad[] = {"..\\..\\x", "{" + QString(36, u'.') + "}", G1.mid(1, 36), G1 + "\\..\\..", ""};
    for (const QString& guid : bad) {
        SCOPED_TRACE(guid.toStdString());
        fetches.clear();
        QStringList listed;
        LoadWindowRecorder window;
        window.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
            listed << domain + "|" + policy + "|" + comment;
        };
        GPOs.resize(1);
        const qint32 g = AddGpoEntry();
        GPOs[size_t(g)].GUID = guid;
        GPOs[size_t(g)].Domain = "CORP";
        GPOs[size_t(g)].name = "Hostile";
        GPOs[size_t(g)].RootDirectory = kRoot;
        NewSettings.assign(3, SettingEntry{});
        LoadGpoSettingsCached(kRoot, guid, "CORP", "[{user}]", "[{machine}]");
        EXPECT_TRUE(fetches.empty());
        // The refusal still drops the three old rows, which would otherwise pass as this GPO's
        // own.
        EXPECT_EQ(NewSettings.size(), 1u);
        EXPECT_EQ(listed, QStringList{"CORP|Hostile|The GPO name \"" + guid +
                                      "\" is not a GUID; the GPO's files are not read"});
    }
    // The directory load's step for one GPO: its ranges, no rows.
    fetches.clear();
    // Entry 1 is still the one from the last round. LoadGpoSettings is the second way in and must
    // refuse the name as well, with one error and no rows.
    GPOs[1].GUID = bad[0];
    Settings.assign(1, SettingEntry{});
    qint32 rows = 0;
    LoadWindowRecorder window;
    window.OnError = [&](const QString&, const QString&, const QString&) { ++rows; };
    LoadGpoSettings(1, "[{user}]", "[{machine}]");
    EXPECT_TRUE(fetches.empty());
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(GPOs[1].HasSettings);
    // Looks for the prefix and not for one file name, so a cache under any name made from a
    // refused GUID would be found.
    EXPECT_FALSE(QDir(ToLinuxPath(WorkFolder)).entryList(QDir::Files).join(' ').contains("CORP-"));
}

// A GPO's rows go behind those of the GPOs before it, side by side and
// extension by extension, each group's rows in the order read, whichever
// order the readers gave them in; rows of no known side or extension are
// not placed.
TEST_F(GpoSettingsCache, AGposRowsArePlacedByGroupInTheOrderRead) {
    // Side 0 is Machine and side 1 is User; extensions count from 1 to LastExtIndex.
    struct Case {
        const char* name;
        std::vector<std::pair<short, short>> rows;  // side and extension of each row read
    };
    const short last = short(LastExtIndex);
    // In "a group met again" the rows 0 to 4 end up as 1, 4, 0, 2, 3: Machine extension 3, then
    // Machine 8, then User 8. In "rows of no group" three of the eight are placed: both {0, 8} and
    // {1, last}.
    const Case cases[] = {
        {"grouped already", {{0, 3}, {0, 3}, {0, 8}, {1, 8}}},
        {"runs out of order", {{0, 8}, {0, 8}, {0, 3}, {0, 4}, {1, 9}, {1, 9}, {1, 8}}},
        {"a group met again", {{0, 8}, {0, 3}, {0, 8}, {1, 8}, {0, 3}}},
        {"the User side first", {{1, 2}, {0, 2}, {1, 2}, {1, 1}}},
        {"rows of no group", {{0, 0}, {0, 8}, {2, 8}, {1, last}, {0, short(last + 1)}, {-1, 3}, {1, 0}, {0, 8}}},
        {"the last extension only", {{0, last}, {1, last}}},
        {"no rows", {}},
    };
    // The GPO's folder is there; its files are the scripted read's.
    QDir().mkpath(ToLinuxPath(kRoot + G1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingEntry> read;
        // Each row carries its position in key, name and value, so a swap within a group shows.
        for (size_t i = 0; i < c.rows.size(); ++i)
            read.push_back(model::Row(c.rows[i].first, c.rows[i].second, "Software\\K" + QString::number(i),
                                      "N" + QString::number(i), "V" + QString::number(i), 2, "T"));
        ReaderCalls.FetchFiles = [&](const QString&, qint32, const QString&, const QString&) {
            NewSettings.insert(NewSettings.end(), read.begin(), read.end());
        };
        GPOs.resize(1);
        Settings.assign(1, SettingEntry{});
        std::vector<SettingEntry> expected(1);
        // Two GPOs with the same rows: the second's go behind the first's.
        for (int n = 0; n < 2; ++n) {
            // This test writes no GPT.INI, and a cache is not used without one, so the second GPO
            // also gets the scripted rows although it has the same GUID.
            const qint32 g = AddGpoEntry();
            GPOs[size_t(g)].GUID = G1;
            GPOs[size_t(g)].Domain = "CORP";
            GPOs[size_t(g)].RootDirectory = kRoot;
            // Both extension lists are empty: rows are placed by their own side and extension,
            // whether or not the extension is listed.
            LoadGpoSettings(g, QString(), QString());
            const GPOEntry& gpo = GPOs[size_t(g)];
            bool sides[2] = {false, false};
            // Rebuilds the order by brute force: side, then extension, then the order read. Rows
            // of no group match no pass and drop out.
            for (short s = 0; s <= 1; ++s)
                for (short e = 1; e <= last; ++e) {
                    // First is the number of rows placed before the group, so its rows stand at
                    // First + 1 to First + Count in Settings. With rows {0, 8}, {0, 3}, {0, 8} in
                    // the first GPO, extension 3 has First 0 and Count 1, extension 8 First 1 and
                    // Count 2. Empty groups get a First too.
                    const ExtRange& range = gpo.ExtSettings[size_t(s)][size_t(e)];
                    EXPECT_EQ(range.First, qint32(expected.size()) - 1) << "GPO " << n << " side " << s << " ext " << e;
                    for (const SettingEntry& row : read)
                        if (row.UserMach == s && row.ExtInt == e) {
                            // The loader must stamp the row with the index of its GPO, so the
                            // expected copy gets it here.
                            expected.push_back(row);
                            expected.back().GPOSource = g;
                        }
                    EXPECT_EQ(range.Count, qint32(expected.size()) - 1 - range.First)
                        << "GPO " << n << " side " << s << " ext " << e;
                    sides[s] = sides[s] || range.Count > 0;
                }
            EXPECT_EQ(gpo.HasMachineSettings, sides[0]);
            EXPECT_EQ(gpo.HasUserSettings, sides[1]);
            EXPECT_EQ(gpo.HasSettings, sides[0] || sides[1]);
            // The rows have been moved on to Settings, and only the placeholder is left for the
            // next GPO.
            EXPECT_EQ(NewSettings.size(), 1u);
        }
        ASSERT_EQ(Settings.size(), expected.size());
        // Element 0 is the placeholder and is not compared.
        for (size_t i = 1; i < expected.size(); ++i)
            EXPECT_TRUE(Settings[i] == expected[i]) << "row " << i << ": " << Settings[i].Name.toStdString()
                                                    << " where " << expected[i].Name.toStdString() << " was due";
    }
}

TEST(GpoExtensionLists, AnExtensionIsListedWhereItsSidesListNamesItsGuidInAnyCase) {
    model::NewModel(4);
    // The extension table is global and is put back on the last line. The checks are EXPECTs,
    // which do not leave the test on a failure; a failed ASSERT would skip that line.
    const std::vector<ExtDescriptorEntry> kept = ExtDescriptor;
    const QString sec = QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}");
    const QString adm = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
    // Row 3 has no GUID; row 4 a name that is no braced GUID, as a
    // machine's own extension key may be named.
    ExtDescriptor = {{}, {sec, "Security"}, {adm, "Admin Template"}, {"", "None"}, {"PrinterCse", "Printers"}};
    struct Case {
        const char* name;
        QString machine, user;
        std::vector<int> machineListed, userListed;  // rows 1 to 4
    };
    // A GUID in braces has 38 characters, so left(37) lacks the closing brace and left(36) + "3}"
    // changes the last digit. After a stray or inner brace the search must start again at the next
    // one. Row 3 is listed nowhere, although its empty name is contained in any text.
    const Case cases[] = {
        {"each side its own", "[" + sec + adm + "]", "[" + adm + "]", {1, 1, 0, 0}, {0, 1, 0, 0}},
        {"lower case", "[" + sec.toLower() + "]", "", {1, 0, 0, 0}, {0, 0, 0, 0}},
        {"a stray brace before", "[{" + adm + "}]", "{{{" + sec, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {"cut short", "[" + adm.left(37) + "]", adm.left(37), {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"one character off", "[" + adm.left(36) + "3}]", "", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"a plain name inside another text", "", "[xprintercsex]", {0, 0, 0, 0}, {0, 0, 0, 1}},
        {"a brace inside the name", "{827D319E-6EAC-11D2-{4EA-00C04F79F83A}" + adm, "", {0, 1, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GPOs.resize(1);
        const qint32 g = AddGpoEntry();
        // The user list comes first in the call, while Case holds the machine list first.
        LoadGpoSettings(g, c.user, c.machine);
        // Table rows count from 1 and the expected values from 0, hence e - 1.
        for (int e = 1; e <= 4; ++e) {
            EXPECT_EQ(GPOs[size_t(g)].ExtSettings[0][size_t(e)].Listed, c.machineListed[size_t(e - 1)] != 0)
                << c.name << " machine row " << e;
            EXPECT_EQ(GPOs[size_t(g)].ExtSettings[1][size_t(e)].Listed, c.userListed[size_t(e - 1)] != 0)
                << c.name << " user row " << e;
        }
    }
    ExtDescriptor = kept;
}

// GPOs with the same lists are answered alike, and after a change of the
// extension table as the table now says.
TEST(GpoExtensionLists, TheSameListsFollowTheTableOfTheirLoad) {
    // The machine list stays the same in all rounds while the table changes. An answer kept by the
    // list alone would still report row 1 in the third round, where the two GUIDs have changed
    // places.
    model::NewModel(2);
    const std::vector<ExtDescriptorEntry> kept = ExtDescriptor;
    const QString sec = QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}");
    const QString adm = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
    const QString machine = "[" + sec + "]";
    // The first two cases are equal, so the second asks again for an answer already given. In the
    // last one the listed GUID is not in the table, so neither row is listed.
    struct Case {
        std::vector<ExtDescriptorEntry> table;
        bool first, second;  // rows 1 and 2 listed on the Machine side
    } cases[] = {
        {{{}, {sec, "Security"}, {adm, "Admin Template"}}, true, false},
        {{{}, {sec, "Security"}, {adm, "Admin Template"}}, true, false},
        {{{}, {adm, "Admin Template"}, {sec, "Security"}}, false, true},
        {{{}, {adm, "Admin Template"}, {"{00000000-0000-0000-0000-000000000001}", "Other"}}, false, false},
    };
    // Done once, so each round adds another GPO behind the earlier ones, as within one load.
    GPOs.resize(1);
    for (const Case& c : cases) {
        ExtDescriptor = c.table;
        const qint32 g = AddGpoEntry();
        LoadGpoSettings(g, QString(), machine);
        EXPECT_EQ(GPOs[size_t(g)].ExtSettings[0][1].Listed, c.first) << g;
        EXPECT_EQ(GPOs[size_t(g)].ExtSettings[0][2].Listed, c.second) << g;
    }
    // Puts the global table back for the tests that follow.
    ExtDescriptor = kept;
}

}  // namespace

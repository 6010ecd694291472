#include "TestWorld.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

using namespace testworld;

TEST(Paths, DrivesAndSharesMapIntoTheWorld) {
    QDir().mkpath(World() + "/machines/TESTPC/shares/C$/Windows/INF");
    AddMachine("DC1");
    QDir().mkpath(World() + "/machines/DC1/shares/SYSVOL/contoso.com/Policies");
    EXPECT_EQ(ToLinuxPath("C:\\windows\\inf\\sceregvl.inf"),
              World() + "/machines/TESTPC/shares/C$/Windows/INF/sceregvl.inf");
    EXPECT_EQ(ToLinuxPath("\\\\dc1\\sysvol\\CONTOSO.COM\\policies"),
              World() + "/machines/DC1/shares/SYSVOL/contoso.com/Policies");
    // A DNS name falls back to its first label.
    EXPECT_EQ(ToLinuxPath("\\\\dc1.contoso.com\\SysVol\\x"), World() + "/machines/DC1/shares/SYSVOL/x");
    EXPECT_TRUE(MachineFolder("NOWHERE").isEmpty());
    EXPECT_EQ(MachineFolder("dc1"), World() + "/machines/DC1");
}

// A real start's world has no folder for this computer: its drive C: is then
// the Linux root; a world that maps a drive of its own keeps it.
TEST(Paths, ThisComputerGetsDriveCWhenTheWorldMapsNone) {
    struct Case {
        const char* name;
        const char* computer;
        const char* share;  // made first; empty: none
        QString driveC;     // where C:\tmp leads afterwards
    };
    const QString world = World();
    const std::vector<Case> cases = {
        {"no folder for this computer", "FRESHPC", "", "/tmp"},
        {"a folder without shares", "BARE", "", "/tmp"},
        {"drive D: only", "DONLY", "D$", world + "/machines/DONLY/shares/C$/tmp"},
        {"a drive C: of its own", "TESTPC", "C$", world + "/machines/TESTPC/shares/C$/tmp"},
    };
    AddMachine("BARE");
    QDir(world + "/machines/BARE/shares").removeRecursively();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("COMPUTERNAME", c.computer);
        if (*c.share) QDir().mkpath(world + "/machines/" + c.computer + "/shares/" + c.share);
        EXPECT_TRUE(ProvideThisComputersDrive());
        // Through the link, when there is one, to the Linux folder.
        const QString mapped = ToLinuxPath("C:\\tmp");
        EXPECT_EQ(*c.share ? mapped : QFileInfo(mapped).canonicalFilePath(), c.driveC);
        EXPECT_EQ(QFileInfo(world + "/machines/" + c.computer + "/shares/C$").isSymLink(), !*c.share);
        EXPECT_TRUE(ProvideThisComputersDrive());  // a second start changes nothing
    }
}

TEST(Paths, NativePathsAndDotDotStayInside) {
    QDir().mkpath(Root() + "/Data/Sub");
    EXPECT_EQ(ToLinuxPath(Root() + "\\data\\SUB\\new.txt"), Root() + "/Data/Sub/new.txt");
    QDir().mkpath(World() + "/machines/DC1/shares/SYSVOL");
    // ".." never climbs out of the share.
    EXPECT_EQ(ToLinuxPath("\\\\DC1\\SYSVOL\\..\\..\\x"), World() + "/machines/DC1/shares/SYSVOL/x");
    EXPECT_EQ(ToLinuxPath("C:\\a\\missing\\..\\b"), World() + "/machines/TESTPC/shares/C$/a/b");
}

// A share name is one component of a machine's shares: "..", "." and an
// empty name are missing shares, with or without a lookup scope, so they
// never reach the machine's own folder, its shares listing or another share.
TEST(Paths, ShareNamesThatAreNoShareAreMissingShares) {
    AddMachine("DC1");
    const QString file = "\\registry\\HKEY_LOCAL_MACHINE.reg";
    WriteFile(World() + "/machines/DC1/registry/HKEY_LOCAL_MACHINE.reg", "machine");
    WriteFile(World() + "/machines/DC1/shares/registry/HKEY_LOCAL_MACHINE.reg", "share");
    FileStatus st;
    const int missing = StatFile(ToLinuxPath("\\\\DC1\\NOSHARE" + file), st);
    ASSERT_NE(missing, 0);
    for (const bool scoped : {false, true}) {
        std::optional<PathLookupScope> scope;
        if (scoped) scope.emplace();
        for (const QString& path : {"\\\\DC1\\.." + file, "//DC1/.." + file, "\\\\DC1\\." + file, "\\\\DC1\\" + file,
                                    "\\\\DC1\\/" + file, "\\\\DC1\\..\\..\\..\\machines\\DC1" + file}) {
            const QString mapped = ToLinuxPath(path);
            EXPECT_EQ(StatFile(mapped, st), missing)
                << scoped << " " << path.toStdString() << " -> " << mapped.toStdString();
            EXPECT_TRUE(mapped.startsWith(World() + "/machines/DC1/shares/")) << mapped.toStdString();
        }
        // A real share, and the shares listing of \\NAME\, still map.
        EXPECT_EQ(ReadFile(ToLinuxPath("\\\\dc1" + file)), "share");
        EXPECT_EQ(ToLinuxPath("\\\\DC1\\"), World() + "/machines/DC1/shares");
    }
}

// The program folder has one Windows name on every machine; it and every
// spelling of a path below it reach the real folder, before the world's C:.
TEST(Paths, TheProgramFolderHasOneWindowsNameThatMapsToTheRealFolder) {
    const QString bin = Root() + "/checkout/build/bin";
    QDir().mkpath(bin + "/Sample/morvitdom");
    QDir().mkpath(World() + "/machines/TESTPC/shares/C$/Program Files/Other");
    SetProgramFolder(bin);
    EXPECT_EQ(ProgramFolder(), "C:\\Program Files\\Oltrane");
    EXPECT_EQ(LinuxProgramFolder(), bin);
    const QString drive = World() + "/machines/TESTPC/shares/C$";
    const struct {
        const char* path;
        QString linux;
    } cases[] = {
        {"C:\\Program Files\\Oltrane", bin},
        {"C:\\Program Files\\Oltrane\\", bin},
        {"C:\\Program Files\\Oltrane\\Sample\\MORVITDOM\\GPOInfo.TXT", bin + "/Sample/morvitdom/GPOInfo.TXT"},
        {"c:/program files/OLTRANE/sample", bin + "/Sample"},
        {"C:\\Program Files\\\\Oltrane\\.\\Sample\\morvitdom\\..\\x", bin + "/Sample/x"},
        // Out of the program folder, or only a name like it: the world's drive.
        {"C:\\Program Files\\Oltrane\\..\\Other", drive + "/Program Files/Other"},
        {"C:\\Program Files\\Oltranes\\Sample", drive + "/Program Files/Oltranes/Sample"},
        {"C:\\Program Files", drive + "/Program Files"},
        {"D:\\Program Files\\Oltrane", World() + "/machines/TESTPC/shares/D$/Program Files/Oltrane"},
        {"C:Program Files\\Oltrane", drive + "/Program Files/Oltrane"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToLinuxPath(QString::fromUtf8(c.path)), c.linux) << c.path;
    // Inside a scope a path is resolved from the folders kept for the paths
    // before it: the same answers, whichever comes first.
    for (const bool reversed : {false, true}) {
        const PathLookupScope scope;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[reversed ? std::size(cases) - 1 - i : i];
            EXPECT_EQ(ToLinuxPath(QString::fromUtf8(c.path)), c.linux) << c.path << " " << reversed;
        }
    }
}

TEST(Paths, WindowsWildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"GPT.INI", "*.ini", true}, {"gpt.ini", "GPT.INI", true}, {"README", "*.*", true},
        {"a.b.c", "*.c", true},     {"abc", "a?c", true},         {"abcd", "a?c", false},
        {"x.txt", "*.adm", false},  {"Registry.pol", "*", true},  {"name", "name.*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(Paths, ListFolderSortsCaseInsensitively) {
    for (const char* n : {"b.txt", "A.txt", "c.TXT", "d.adm"}) WriteFile(Root() + "/l/" + n, "x");
    QDir().mkpath(Root() + "/l/Sub");
    bool ok = false;
    QStringList names;
    for (const FolderEntry& e : ListFolder(Root() + "/l", "*.txt", &ok)) names << e.name;
    EXPECT_TRUE(ok);
    EXPECT_EQ(names, QStringList({"A.txt", "b.txt", "c.TXT"}));
    ListFolder(Root() + "/missing", "*", &ok);
    EXPECT_FALSE(ok);
}

TEST(Paths, ListFolderTellsFoldersAndLinksApart) {
    const QString dir = Root() + "/kinds";
    WriteFile(dir + "/file", "x");
    QDir().mkpath(dir + "/folder");
    ASSERT_TRUE(QFile::link(dir + "/folder", dir + "/toFolder"));
    ASSERT_TRUE(QFile::link(dir + "/file", dir + "/toFile"));
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);
    struct Kind {
        QString name;
        bool isDir, isLink;
    };
    const std::vector<Kind> expected = {{"dangling", false, true}, {"file", false, false},  {"folder", true, false},
                                        {"pipe", false, false},    {"toFile", false, true}, {"toFolder", false, true}};
    bool ok = false;
    const QList<FolderEntry> entries = ListFolder(dir, "*", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(entries.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[qsizetype(i)].name, expected[i].name);
        EXPECT_EQ(entries[qsizetype(i)].isDir, expected[i].isDir) << expected[i].name.toStdString();
        EXPECT_EQ(entries[qsizetype(i)].isLink, expected[i].isLink) << expected[i].name.toStdString();
    }
    // Through a link to a folder the folder's entries; a file lists nothing.
    EXPECT_EQ(ListFolder(dir + "/toFolder", "*", &ok).size(), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ListFolder(dir + "/file", "*", &ok).size(), 0);
    EXPECT_FALSE(ok);
}

// What a lookup scope keeps must give the answers of the disk: for each
// case the folders are looked up (and so kept) first, then the program
// changes them through the platform layer, and the paths are mapped again
// inside the scope and compared with a fresh mapping after it. A name as it
// stands on disk is kept without its folder's listing, so the cases map
// such names too.
TEST(Paths, ALookupScopeSeesWhatTheProgramChangesAtOnce) {
    const QString drive = World() + "/machines/TESTPC/shares/C$";
    const auto at = [&](const QString& rest) { return drive + "/" + rest; };
    struct Case {
        const char* what;
        std::function<int()> change;
        QStringList paths;  // mapped before and after the change
    } cases[] = {
        {"a file written",
         [&] { return WriteFileAtomically(at("Data/NEW.txt"), "x") ? 0 : 1; },
         {"C:\\data\\new.txt", "C:\\DATA\\New.TXT"}},
        {"a file copied",
         [&] { return CopyFileReplacing(at("Data/Twin.ini"), at("Data/COPY.ini")); },
         {"C:\\data\\copy.INI"}},
        {"a folder made, then a file in it",
         [&] { return MakeFolder(at("Data/Made")) + (WriteFileAtomically(at("Data/Made/In.INI"), "x") ? 0 : 1); },
         {"C:\\data\\made\\in.ini", "C:\\data\\MADE"}},
        {"a file renamed",
         [&] { return MoveFileOrFolder(at("Data/Twin.ini"), at("Data/Moved.INI")); },
         {"C:\\data\\twin.ini", "C:\\data\\moved.ini"}},
        {"a folder renamed, with its listed subfolder",
         [&] { return MoveFileOrFolder(at("Data/Old"), at("Data/Renamed")); },
         {"C:\\data\\old\\deep\\file.txt", "C:\\data\\renamed\\DEEP\\file.txt"}},
        {"a file deleted and made again in another case",
         [&] {
             return DeleteFileOrLink(at("Data/Old/Deep/File.TXT")) +
                    (WriteFileAtomically(at("Data/Old/Deep/file.txt"), "x") ? 0 : 1);
         },
         {"C:\\data\\old\\deep\\FILE.TXT"}},
        {"a folder removed and made again in another case",
         [&] { return RemoveEmptyFolder(at("Data/Empty")) + MakeFolder(at("Data/EMPTY")); },
         {"C:\\data\\empty\\x"}},
        // Names as they stand on disk, kept without their folders' listings.
        {"a file found as named, deleted and made again in another case",
         [&] {
             return DeleteFileOrLink(at("Data/Old/Deep/File.TXT")) +
                    (WriteFileAtomically(at("Data/Old/Deep/file.txt"), "x") ? 0 : 1);
         },
         {"C:\\Data\\Old\\Deep\\File.TXT"}},
        {"a folder found as named, renamed to another case",
         [&] { return MoveFileOrFolder(at("Data/Old"), at("Data/OLD")); },
         {"C:\\Data\\Old\\Deep\\File.TXT"}},
        // A DNS name found its machine through the first label; a folder of
        // the whole name now stands first.
        {"a machine folder made for a whole DNS name",
         [&] {
             const QString machine = World() + "/machines/fs1.corp.example";
             return MakeFolder(machine) + MakeFolder(machine + "/shares") + MakeFolder(machine + "/shares/DATA");
         },
         {"\\\\fs1.corp.example\\data\\x", "\\\\FS1\\Data\\x"}},
        // A folder named with a separator at its end maps as the folder,
        // except where nothing but the machine stands before it.
        {"folders named with a separator at their end, one renamed",
         [&] { return MoveFileOrFolder(at("Data/Old"), at("Data/Renamed")); },
         {"C:\\data\\old\\", "C:\\DATA\\renamed\\deep\\\\", "C:\\", "C:", "\\\\fs1\\data\\", "\\\\FS1\\", "\\\\FS1\\\\",
          "\\\\", "\\x\\", drive + "/Data/Old/", drive + "/data/renamed//"}},
        // Case beyond ASCII is folded as the disk's names are compared.
        {"a name beyond ASCII written, found in another case",
         [&] { return WriteFileAtomically(at("Data/\u00C4rger \u00D8l.TXT"), "x") ? 0 : 1; },
         {"C:\\data\\\u00E4RGER \u00F8L.txt", "C:\\DATA\\\u00C4RGER \u00D8L.TXT"}},
        // Of names that differ only in case, the exact one.
        {"case twins", [] { return 0; }, {"C:\\DATA\\Twin.ini", "C:\\data\\TWIN.INI"}},
        // A deep path found as named in one step, then with one name on the
        // way in another case, and below a name that is not there.
        {"deep names as they stand, then one of them in another case",
         [] { return 0; },
         {"C:\\Data\\Old\\Deep\\File.TXT", "C:\\Data\\OLD\\Deep\\File.TXT", "C:\\Data\\Old\\DEEP\\no\\file.txt",
          "C:\\Data\\Old\\Deep\\File.TXT\\below"}},
        {"dot dot and missing folders",
         [] { return 0; },
         {"C:\\data\\missing\\..\\OLD\\deep", "C:\\data\\..\\..\\data\\old", "C:\\data\\old\\no\\such\\file",
          "C:\\data\\no\\such\\..\\..\\old\\DEEP\\..\\deep\\.\\file.txt"}},
    };
    QDir().mkpath(AddMachine("FS1") + "/shares/Data");
    for (const Case& c : cases) {
        QDir(drive).removeRecursively();
        WriteFile(at("Data/Twin.ini"), "1");
        WriteFile(at("Data/TWIN.INI"), "2");
        WriteFile(at("Data/Old/Deep/File.TXT"), "3");
        QDir().mkpath(at("Data/Empty"));
        QStringList cached;
        {
            const PathLookupScope scope;
            for (const QString& p : c.paths) ToLinuxPath(p);
            ASSERT_EQ(c.change(), 0) << c.what;
            for (const QString& p : c.paths) cached << ToLinuxPath(p);
        }
        QStringList fresh;
        for (const QString& p : c.paths) fresh << ToLinuxPath(p);
        EXPECT_EQ(cached, fresh) << c.what;
    }
}

// A path that shares its folders with the path mapped before it maps as
// the disk has them, also where the program changed one of those folders
// between the two, and where the two have different roots.
TEST(Paths, APathSharingTheFoldersOfThePathBeforeMapsAsTheDiskHasThem) {
    const QString drive = World() + "/machines/TESTPC/shares/C$";
    const auto at = [&](const QString& rest) { return drive + "/" + rest; };
    QDir().mkpath(AddMachine("FS1") + "/shares/Data/Old");
    const struct {
        const char* what;
        QString before;
        std::function<int()> change;
        QString after;
    } cases[] = {
        {"its folder renamed", "C:\\Data\\Old\\Deep\\File.TXT",
         [&] { return MoveFileOrFolder(at("Data/Old"), at("Data/Renamed")); }, "C:\\Data\\Old\\Deep\\Other.txt"},
        {"its folder made again in another case", "C:\\data\\old\\deep\\file.txt",
         [&] {
             return DeleteFileOrLink(at("Data/Old/Deep/File.TXT")) + RemoveEmptyFolder(at("Data/Old/Deep")) +
                    MakeFolder(at("Data/Old/DEEP"));
         },
         "C:\\data\\old\\deep\\x.txt"},
        {"a twin of its folder made", "C:\\data\\empty\\a", [&] { return MakeFolder(at("Data/empty")); },
         "C:\\data\\empty\\b"},
        {"a missing folder made", "C:\\Data\\Made\\a", [&] { return MakeFolder(at("Data/MADE")); },
         "C:\\Data\\Made\\b"},
        {"a share after a native path", at("Data/Old/Deep"), [] { return 0; }, "\\\\FS1\\data\\old"},
        {"a native path after a share", "\\\\FS1\\data\\old", [] { return 0; }, at("Data/old/deep")},
        {"a drive after a share", "\\\\FS1\\Data\\Old", [] { return 0; }, "C:\\Data\\Old"},
        // Folders found on the way to a deeper entry, then mapped themselves.
        {"a folder on the way", "C:\\Data\\Old\\Deep\\File.TXT", [] { return 0; }, "C:\\Data\\Old\\Deep\\"},
        {"a folder on the way, in another case, once a file was made in it", "C:\\Data\\Old\\Deep\\File.TXT",
         [&] { return WriteFileAtomically(at("Data/Old/New.txt"), "x") ? 0 : 1; }, "C:\\data\\OLD"},
    };
    for (const auto& c : cases) {
        QDir(drive).removeRecursively();
        WriteFile(at("Data/Old/Deep/File.TXT"), "3");
        QDir().mkpath(at("Data/Empty"));
        QString cached;
        {
            const PathLookupScope scope;
            ToLinuxPath(c.before);
            ASSERT_EQ(c.change(), 0) << c.what;
            cached = ToLinuxPath(c.after);
        }
        EXPECT_EQ(cached, ToLinuxPath(c.after)) << c.what;
    }
}

// A folder of many entries, some of them replaced, renamed or removed
// through the program while the scope keeps their mappings: every path
// maps as it would afresh.
TEST(Paths, AFolderOfManyEntriesKeepsEachMappingApart) {
    const QString drive = World() + "/machines/TESTPC/shares/C$";
    QDir(drive).removeRecursively();
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("F%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        WriteFile(drive + "/Data/Many/" + name, "x");
        paths << "C:\\data\\many\\" + name.toUpper() << "C:\\DATA\\Many\\" + name + "\\below";
    }
    paths << "C:\\data\\many\\G05.TXT"
          << "C:\\data\\many\\f10.txt\\x";
    QStringList cached;
    {
        const PathLookupScope scope;
        for (const QString& p : paths) ToLinuxPath(p);
        ASSERT_EQ(MoveFileOrFolder(drive + "/Data/Many/F05.txt", drive + "/Data/Many/g05.TXT"), 0);
        ASSERT_EQ(DeleteFileOrLink(drive + "/Data/Many/F10.txt"), 0);
        ASSERT_TRUE(WriteFileAtomically(drive + "/Data/Many/f10.TXT", "y"));
        ASSERT_EQ(DeleteFileOrLink(drive + "/Data/Many/F39.txt"), 0);
        for (const QString& p : paths) cached << ToLinuxPath(p);
    }
    QStringList fresh;
    for (const QString& p : paths) fresh << ToLinuxPath(p);
    EXPECT_EQ(cached, fresh);
    EXPECT_TRUE(fresh.contains(drive + "/Data/Many/g05.TXT"));
    EXPECT_TRUE(fresh.contains(drive + "/Data/Many/f10.TXT/x"));
}

// Whether an entry is there, asked inside a scope with a path in any
// spelling: its names matched case-insensitively, "." and ".." resolved.
TEST(Paths, AnEntryIsFoundInEverySpellingOfItsPath) {
    WriteFile(Root() + "/sp/a/File.txt", "x");
    const QString r = Root();
    const struct {
        QString path;
        bool there;
    } cases[] = {
        {r + "/sp/a/File.txt", true},   {r + "/sp/a//File.txt", true},
        {r + "/sp/./a/File.txt", true}, {r + "/sp/b/../a/File.txt", true},
        {r + "/sp/a/File.txt/", true},  {r + "/sp/a/file.TXT", true},
        {r + "/sp/a/.", true},          {r + "/sp/a/..", true},
        {r + "/sp/a/Other.txt", false}, {r + "/sp/a/../../sp/x", false},
        {r + "//sp/a/File.txt", true},  {"/", true},
    };
    for (const auto& c : cases) {
        const PathLookupScope scope;
        EXPECT_EQ(PathEntryExists(c.path), c.there) << c.path.toStdString();
    }
}

// A folder another program made while a scope was open is found once the
// outermost scope has closed.
TEST(Paths, WhatOthersChangeIsSeenOnceTheOuterScopeCloses) {
    const QString dc = AddMachine("DC1");
    QDir().mkpath(dc + "/shares/SYSVOL/corp");
    const QString path = "\\\\dc1\\sysvol\\corp\\policies\\gpt.ini";
    std::optional<PathLookupScope> outer(std::in_place);
    {
        const PathLookupScope inner;
        EXPECT_EQ(ToLinuxPath(path), dc + "/shares/SYSVOL/corp/policies/gpt.ini");
    }
    QDir().mkpath(dc + "/shares/SYSVOL/corp/Policies");
    WriteFile(dc + "/shares/SYSVOL/corp/Policies/GPT.INI", "x");
    QDir().mkpath(World() + "/machines/FS2/shares/Data");
    outer.reset();
    EXPECT_EQ(ToLinuxPath(path), dc + "/shares/SYSVOL/corp/Policies/GPT.INI");
    EXPECT_EQ(MachineFolder("fs2"), World() + "/machines/FS2");
}

TEST(Env, WithoutTempTheTemporaryFolderIsPrivateEvenWhenTmpIsShared) {
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", (testworld::Root() + "/home").toLocal8Bit());
    qunsetenv("TEMP");
    qputenv("TMP", "/tmp");
    const QString temp = Environ("Temp");
    qputenv("HOME", home);
    const QString expected = testworld::Root() + "/home/.cache/oltrane/temp";
    EXPECT_EQ(temp, expected);
    const QFileDevice::Permissions p = QFileInfo(expected).permissions();
    EXPECT_TRUE(p & QFileDevice::WriteOwner);
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

TEST(Env, WorldEnvIsFallbackAndTempIsPrivate) {
    WriteFile(World() + "/env", "USERDNSDOMAIN=contoso.com\r\nLOGONSERVER=\\\\DC1\r\nCOMPUTERNAME=OTHER\r\n");
    ResetEnvCache();
    EXPECT_EQ(Environ("userdnsdomain"), "contoso.com");
    EXPECT_EQ(Environ("LOGONSERVER"), "\\\\DC1");
    EXPECT_EQ(Environ("COMPUTERNAME"), "TESTPC");  // the real environment wins
    EXPECT_EQ(Environ("Temp"), Temp());
    EXPECT_EQ(Environ("windir"), "C:\\Windows");
    EXPECT_EQ(JoinWinPath("C:\\a\\", "\\b"), "C:\\a\\b");
    EXPECT_EQ(JoinWinPath("C:\\a", "b"), "C:\\a\\b");
}

// Names are found whatever their case; of two that differ in case alone the
// first in byte order wins.
TEST(Env, ANameSetInAnotherCaseIsFound) {
    qputenv("Oltrane_Mixed", "mixed");
    qputenv("oltrane_twice", "lower");
    qputenv("Oltrane_Twice", "capital");
    const std::pair<const char*, QString> cases[] = {{"OLTRANE_MIXED", "mixed"},
                                                     {"oltrane_mixed", "mixed"},
                                                     {"OLTRANE_TWICE", "capital"},
                                                     {"OLTRANE_NOT_SET", QString()}};
    for (const auto& [name, value] : cases) EXPECT_EQ(Environ(name), value) << name;
    for (const char* name : {"Oltrane_Mixed", "oltrane_twice", "Oltrane_Twice"}) qunsetenv(name);
}

TEST(ShownPath, OneFormPerPath) {
    const std::pair<QString, QString> cases[] = {
        {"/home/u/.cache/oltrane/temp\\Varnek Debug.TXT", "/home/u/.cache/oltrane/temp/Varnek Debug.TXT"},
        {"C:\\Program Files\\Oltrane\\Sample", "C:\\Program Files\\Oltrane\\Sample"},
        {"\\\\DC1\\SYSVOL\\corp", "\\\\DC1\\SYSVOL\\corp"},
        {"//DC1/SYSVOL", "//DC1/SYSVOL"},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(ShownPath(path), shown) << path.toStdString();
}

// Inside a scope the status of an entry the mapping found comes from that
// lookup, as the scope sees the folder: a write through the platform layer
// is seen at once, another program's once the scope has closed. A link
// followed is always read from the disk.
TEST(Paths, AScopeAnswersAStatusFromTheLookupThatFoundTheEntry) {
    QDir().mkpath(Root() + "/st/a/b");
    WriteFile(Root() + "/st/f.txt", "abc");
    WriteFile(Root() + "/st/a/b/g.txt", "ab");
    ASSERT_TRUE(QFile::link(Root() + "/st/f.txt", Root() + "/st/l"));
    auto size = [](const QString& path, bool follow = true) {
        FileStatus st;
        return StatFile(path, st, follow) == 0 ? st.size : -1;
    };
    const qint64 linkSize = size(Root() + "/st/l", false);
    {
        const PathLookupScope scope;
        const QString file = ToLinuxPath(Root() + "/st/f.txt");
        const QString link = ToLinuxPath(Root() + "/st/l");
        // Found with the folders on its way in one lookup.
        const QString deep = ToLinuxPath(Root() + "/st/a/b/g.txt");
        EXPECT_EQ(size(file), 3);
        WriteFile(Root() + "/st/f.txt", "abcdef");  // another program
        WriteFile(Root() + "/st/a/b/g.txt", "abcde");
        EXPECT_EQ(size(deep), 2);
        EXPECT_EQ(size(file), 3);
        EXPECT_EQ(size(link), 6);
        EXPECT_EQ(size(link, false), linkSize);
        FileStatus st;
        ASSERT_EQ(StatFile(link, st, false), 0);
        EXPECT_TRUE(st.isLink);
        ASSERT_TRUE(WriteFileAtomically(file, "x"));
        EXPECT_EQ(size(file), 1);
        EXPECT_EQ(size(link), 1);
        WriteFile(Root() + "/st/f.txt", "abcd");
        // A folder the program moves away takes what was kept below it along;
        // a file written beside it leaves the rest as it was.
        ASSERT_TRUE(WriteFileAtomically(Root() + "/st/a/new.txt", "x"));
        EXPECT_EQ(size(deep), 2);
        ASSERT_EQ(MoveFileOrFolder(Root() + "/st/a", Root() + "/st/gone"), 0);
        WriteFile(Root() + "/st/a/b/g.txt", "abcdefg");  // another program
        EXPECT_EQ(size(deep), 7);
    }
    EXPECT_EQ(size(Root() + "/st/f.txt"), 4);
}

// A whole read gives the file as it is now, through one reused buffer, also
// where the size a lookup kept is out of date.
TEST(Paths, AWholeReadGivesTheFileAsItIsNow) {
    QDir().mkpath(Root() + "/rw/dir");
    const QString file = Root() + "/rw/f.bin";
    QByteArray big(200000, 'b');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    struct Case {
        const char* what;
        QByteArray before;  // the file when the scope's lookup finds it
        QByteArray now;     // when it is read
    } cases[] = {
        {"empty", "", ""},
        {"small", "hello", "hello"},
        {"past the first guess", big.left(70000), big.left(70000)},
        {"grown since the lookup", "abc", big},
        {"shrunk since the lookup", big, "xy"},
    };
    QByteArray bytes = big;  // a buffer holding more than any case
    for (const Case& c : cases) {
        for (const bool scoped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (scoped ? " in a scope" : ""));
            WriteFile(file, c.before);
            std::optional<PathLookupScope> scope;
            if (scoped) scope.emplace();
            const QString path = ToLinuxPath(file);
            WriteFile(file, c.now);
            ASSERT_EQ(ReadWholeFile(path, bytes), 0);
            EXPECT_EQ(bytes, c.now);
        }
    }
    EXPECT_EQ(ReadWholeFile(Root() + "/rw/dir", bytes), 75);
    EXPECT_NE(ReadWholeFile(Root() + "/rw/missing", bytes), 0);
}

#include "TestWorld.h"
#include "platform/Env.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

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

TEST(Paths, NativePathsAndDotDotStayInside) {
    QDir().mkpath(Root() + "/Data/Sub");
    EXPECT_EQ(ToLinuxPath(Root() + "\\data\\SUB\\new.txt"), Root() + "/Data/Sub/new.txt");
    QDir().mkpath(World() + "/machines/DC1/shares/SYSVOL");
    // ".." never climbs out of the share.
    EXPECT_EQ(ToLinuxPath("\\\\DC1\\SYSVOL\\..\\..\\x"), World() + "/machines/DC1/shares/SYSVOL/x");
    EXPECT_EQ(ToLinuxPath("C:\\a\\missing\\..\\b"), World() + "/machines/TESTPC/shares/C$/a/b");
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

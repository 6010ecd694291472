// The readers of a GPO's INI-style files: Internet Explorer maintenance,
// scripts, remote installation, software installation and folder
// redirection, read from fixture GPO folders copied into drive C:.
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "readers/FolderRedirection.h"
#include "readers/IEMaintenance.h"
#include "readers/ReadFrame.h"
#include "readers/ScriptFiles.h"
#include "runstate/ExtensionTable.h"

#include "TestWorld.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {
const QString Guid = QStringLiteral("{3A4F1C2B-7D6E-4F80-9A1B-2C3D4E5F6071}");

// The fixture GPOs lie below folders named Machine and User, so a side
// taken from anywhere but the GPO's own sub-folder shows.
const QString ArchiveWin = QStringLiteral("C:\\Archive\\Machine\\User\\contoso");

struct Row {
    short ext;
    short side;
    qint32 cls;
    QString key, name, type, value;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << "{ext " << r.ext << ", side " << r.side << ", class " << r.cls << ", [" << r.key.toStdString() << "] "
        << r.name.toStdString() << " (" << r.type.toStdString() << ") = " << r.value.toStdString() << "}";
}

QString DriveC() { return testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$"); }

// Copies tests/fixtures/readers/<name>/ into the archive folder on C:.
void InstallFixture(const QString& name) {
    const QString from = testworld::Fixture(QStringLiteral("readers/") + name);
    const QString to = DriveC() + QStringLiteral("/Archive/Machine/User/contoso");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        testworld::WriteFile(to + file.mid(from.size()), in.readAll());
    }
}

QString SideFolder(short side) {
    return ArchiveWin + QLatin1Char('\\') + Guid +
           (side == 0 ? QStringLiteral("\\Machine\\") : QStringLiteral("\\User\\"));
}

QString LinuxOf(const QString& relative) {
    return DriveC() + QStringLiteral("/Archive/Machine/User/contoso/") + Guid + relative;
}

class IniReaders : public testing::Test {
protected:
    void SetUp() override {
        AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        gpo = AddGpoEntry();
        SidNameCache.resize(1);
    }

    // Runs one reader as a side's pass runs it and returns the rows it added.
    template <typename Read>
    std::vector<Row> ReadSide(short side, short ext, Read read) {
        NewSettings.assign(1, SettingEntry());
        CurrentSide = side;
        CurrentExt = ext;
        read(SideFolder(side));
        std::vector<Row> rows;
        for (size_t i = 1; i < NewSettings.size(); ++i) {
            const SettingEntry& s = NewSettings[i];
            EXPECT_EQ(s.GPOSource, gpo) << i;
            rows.push_back({s.ExtInt, s.UserMach, s.Class, s.KeyPath, s.Name, s.Type, s.Value});
        }
        return rows;
    }

    bool Present(short side, short ext) const {
        const auto& cells = GPOs.back().ExtSettings[size_t(side)];
        return size_t(ext) < cells.size() && cells[size_t(ext)].Listed;
    }

    qint32 gpo = 0;
};

Row R(short ext, short side, const char* key, const char* name, const char* value) {
    return {ext,
            side,
            2,
            QString::fromUtf8(key),
            QString::fromUtf8(name),
            QStringLiteral("Setting"),
            QString::fromUtf8(value)};
}
}  // namespace

TEST_F(IniReaders, InternetExplorerMaintenanceRowsOfBothSides) {
    InstallFixture(QStringLiteral("ie"));
    const short e = IEMaintenanceExt;
    auto read = [&](const QString& side) { ProcessIE(side + QStringLiteral("MICROSOFT\\IEAK\\"), gpo); };

    // ANSI; switched-on proxy, switched-off automatic configuration; the
    // zones and programs INF files are imported.
    const std::vector<Row> machine = {
        R(e, 0, "Branding", "Language Locale", "en-us"),
        R(e, 0, "Branding", "Window_Title_CN", "Contoso Caf\u00e9"),
        R(e, 0, "Branding", "ImportRatings", "0"),
        R(e, 0, "Branding", "; kept by the help desk", ""),
        R(e, 0, "Branding", "", "orphan"),
        R(e, 0, "URL", "AutoConfig", "0"),
        R(e, 0, "URL", "Home_Page", "http://intranet/"),
        R(e, 0, "Proxy", "Proxy_Enable", "1"),
        R(e, 0, "Proxy", "HTTP_Proxy_Server", "proxy:8080"),
        R(e, 0, "Proxy", "Use_Same_Proxy", "1"),
        R(e, 0, "Zones", "Zone1", "Local Intranet"),
        R(e, 0, "Programs", "Mail", "Outlook"),
    };
    EXPECT_EQ(ReadSide(0, e, read), machine);
    EXPECT_TRUE(Present(0, e));
    EXPECT_FALSE(Present(1, e));

    // UTF-16LE with a byte-order mark; no Proxy_Enable line (the proxy is
    // off); the ratings file is SecZones.inf of the Ratings folder.
    const std::vector<Row> user = {
        R(e, 1, "Branding", "Company Name", "Contoso"),
        R(e, 1, "URL", "AutoConfig", "1"),
        R(e, 1, "URL", "AutoConfigURL", "http://wpad/proxy.pac"),
        R(e, 1, "Proxy", "Bypass", "intranet"),
        R(e, 1, "Custom", "Title", "\u00dcn\u00efcode \u03a9"),
        R(e, 1, "Ratings", "RSACi", "On"),
        R(e, 1, "Authcode", "Publisher", "Contoso"),
    };
    EXPECT_EQ(ReadSide(1, e, read), user);
    EXPECT_TRUE(Present(1, e));
}

TEST_F(IniReaders, InternetExplorerMaintenanceWithoutInstallInsAddsNothing) {
    // Only an INF file, which nothing asks for.
    testworld::WriteFile(LinuxOf(QStringLiteral("/Machine/MICROSOFT/IEAK/BRANDING/ZONES/SecZones.inf")),
                         "[Zones]\r\nZone1=x\r\n");
    EXPECT_TRUE(ReadSide(0, IEMaintenanceExt, [&](const QString& side) {
                    ProcessIE(side + QStringLiteral("MICROSOFT\\IEAK\\"), gpo);
                }).empty());
    EXPECT_FALSE(Present(0, IEMaintenanceExt));
    EXPECT_EQ(testworld::Ui().Prompts().size(), 0u);
}

TEST_F(IniReaders, InternetExplorerSwitchesAndDroppedKeys) {
    struct Case {
        const char* ins;
        std::vector<std::pair<const char*, const char*>> rows;  // name, value
    };
    const Case cases[] = {
        // The switches themselves: ImportSecZones and ImportAuthCode never
        // become rows, ImportRatings only when it is not 1.
        {"[B]\r\nImportSecZones=0\r\nImportAuthCode=1\r\nImportRatings=2\r\n", {{"ImportRatings", "2"}}},
        // Any key ending in _Gray, a GPVersion in any case.
        {"[B]\r\nA_GRAY=1\r\nb_gray=0\r\ngpversion=9\r\nGray=1\r\n", {{"Gray", "1"}}},
        // Proxy off: keys with PROXY go, others stay; other sections keep theirs.
        {"[proxy]\r\nProxy_Enable=0\r\nFTP_proxy=x\r\nBypass=y\r\n[Other]\r\nProxy=z\r\n",
         {{"Bypass", "y"}, {"Proxy", "z"}}},
        // AutoConfig off without the line: its section's AUTOCONFIG keys go.
        {"[URL]\r\nAutoConfigURL=x\r\nMyAutoConfig=y\r\nHome=z\r\n", {{"Home", "z"}}},
        // Every line of an ExtRegInf section goes.
        {"[ExtRegInf.HKLM]\r\nPrograms=p\r\nZones=z\r\n[After]\r\nk=v\r\n", {{"k", "v"}}},
    };
    for (const Case& c : cases) {
        testworld::WriteFile(LinuxOf(QStringLiteral("/User/MICROSOFT/IEAK/Install.INS")), c.ins);
        std::vector<std::pair<QString, QString>> got;
        for (const Row& r : ReadSide(1, IEMaintenanceExt, [&](const QString& side) {
                 ProcessIE(side + QStringLiteral("MICROSOFT\\IEAK\\"), gpo);
             }))
            got.emplace_back(r.name, r.value);
        std::vector<std::pair<QString, QString>> want;
        for (const auto& [n, v] : c.rows) want.emplace_back(QString::fromUtf8(n), QString::fromUtf8(v));
        EXPECT_EQ(got, want) << c.ins;
    }
}

TEST_F(IniReaders, ScriptsAndRemoteInstallationRowsOfBothSides) {
    InstallFixture(QStringLiteral("scripts"));
    const short s = ScriptsExt;
    const short r = RemoteInstallExt;
    auto scripts = [&](const QString& side) { ProcessINIFile(side + QStringLiteral("Scripts\\scripts.ini"), gpo); };
    auto osc = [&](const QString& side) {
        ProcessINIFile(side + QStringLiteral("Microsoft\\RemoteInstall\\OSCfilter.ini"), gpo);
    };

    // UTF-16LE with a byte-order mark, as Windows writes scripts.ini.
    EXPECT_EQ(ReadSide(0, s, scripts), (std::vector<Row>{
                                           R(s, 0, "Startup", "0CmdLine", "\\\\contoso\\netlogon\\start.cmd"),
                                           R(s, 0, "Startup", "0Parameters", ""),
                                           R(s, 0, "Shutdown", "0CmdLine", "stop.ps1"),
                                           R(s, 0, "Shutdown", "0Parameters", "-Force = yes"),
                                       }));
    EXPECT_TRUE(Present(0, s));
    EXPECT_FALSE(Present(1, s));
    // Windows-1252.
    EXPECT_EQ(ReadSide(1, s, scripts), (std::vector<Row>{
                                           R(s, 1, "Logon", "0CmdLine", "logon.vbs"),
                                           R(s, 1, "Logon", "0Parameters", ""),
                                           R(s, 1, "Logon", "", "onlyvalue"),
                                           R(s, 1, "Logoff", "0CmdLine", "M\u00fcller.cmd"),
                                       }));
    EXPECT_TRUE(Present(1, s));

    // Account lists are named; a list of 101 characters or more stays.
    EXPECT_EQ(ReadSide(0, r, osc),
              (std::vector<Row>{
                  R(r, 0, "choice options", "automatic", "2"),
                  R(r, 0, "choice options", "allowed", "BUILTIN\\Administrators,NT AUTHORITY\\Authenticated Users"),
              }));
    const QString owners = QStringLiteral(
        "*S-1-5-21-1004336348-1177238915-682003330-1101,"
        "*S-1-5-21-1004336348-1177238915-682003330-1102,"
        "*S-1-5-21-1004336348-1177238915-682003330-1103");
    std::vector<Row> user = {
        R(r, 1, "Choice Options", "restart", "0"),
        R(r, 1, "Choice Options", "tools", "BUILTIN\\Administrators"),
        R(r, 1, "Choice Options", "everyone", "BUILTIN\\Users,Everyone"),
        R(r, 1, "Choice Options", "owners", ""),
    };
    user.back().value = owners;
    EXPECT_EQ(ReadSide(1, r, osc), user);
    EXPECT_TRUE(Present(1, r));
}

// A value is an account list when it starts "*S-1-5-" in any letter case;
// nothing else is named.
TEST_F(IniReaders, AccountListsAreToldByTheirStartInAnyCase) {
    const short r = RemoteInstallExt;
    testworld::WriteFile(LinuxOf(QStringLiteral("/Machine/Microsoft/RemoteInstall/OSCfilter.ini")),
                         "[Choice Options]\r\nlower=*s-1-5-32-544,*S-1-1-0\r\nupper=*S-1-5-32-545\r\n"
                         "world=*S-1-1-0\r\nshort=*S-1-5\r\nlater=x,*S-1-5-32-544\r\nspaced= *S-1-5-32-544\r\n");
    EXPECT_EQ(ReadSide(0, r,
                       [&](const QString& side) {
                           ProcessINIFile(side + QStringLiteral("Microsoft\\RemoteInstall\\OSCfilter.ini"), gpo);
                       }),
              (std::vector<Row>{
                  R(r, 0, "Choice Options", "lower", "BUILTIN\\Administrators,Everyone"),
                  R(r, 0, "Choice Options", "upper", "BUILTIN\\Users"),
                  R(r, 0, "Choice Options", "world", "*S-1-1-0"),
                  R(r, 0, "Choice Options", "short", "*S-1-5"),
                  R(r, 0, "Choice Options", "later", "x,*S-1-5-32-544"),
                  R(r, 0, "Choice Options", "spaced", "BUILTIN\\Administrators"),
              }));
    EXPECT_TRUE(Present(0, r));
}

// Scripts files of GPO after GPO, each line at the place of a line read
// before: a changed value, a header where a value stood, a line cut short
// of its reserved characters, give what each file says.
TEST_F(IniReaders, LinesAtThePlacesOfLinesReadBeforeGiveTheirOwnRows) {
    const short s = ScriptsExt;
    const auto read = [&](const QByteArray& text) {
        testworld::WriteFile(LinuxOf(QStringLiteral("/Machine/Scripts/scripts.ini")), text);
        return ReadSide(
            0, s, [&](const QString& side) { ProcessINIFile(side + QStringLiteral("Scripts\\scripts.ini"), gpo); });
    };
    struct Case {
        QByteArray text;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"\r\n[Startup]\r\n0CmdLine=a.cmd\r\n0Parameters=/q\r\n",
         {R(s, 0, "Startup", "0CmdLine", "a.cmd"), R(s, 0, "Startup", "0Parameters", "/q")}},
        {"\r\n[Startup]\r\n0CmdLine=a.cmd\r\n0Parameters=/q\r\n",
         {R(s, 0, "Startup", "0CmdLine", "a.cmd"), R(s, 0, "Startup", "0Parameters", "/q")}},
        {"\r\n[Startup]\r\n0CmdLine=b.cmd\r\n0Parameters=/q\r\n",
         {R(s, 0, "Startup", "0CmdLine", "b.cmd"), R(s, 0, "Startup", "0Parameters", "/q")}},
        {"\r\n[Shutdown]\r\n[Startup]\r\n0Parameters=/q\r\n", {R(s, 0, "Startup", "0Parameters", "/q")}},
        {"\r\n[Startup]\r\n0Cmd\xffLine=a.cmd \r\n0Parameters=/q\r\n[Logon]\r\n0Parameters=/q\r\n",
         {R(s, 0, "Startup", "0CmdLine", "a.cmd"), R(s, 0, "Startup", "0Parameters", "/q"),
          R(s, 0, "Logon", "0Parameters", "/q")}},
        {"\r\n[Startup]\r\n0CmdLine=a.cmd\r\n", {R(s, 0, "Startup", "0CmdLine", "a.cmd")}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.rows) << c.text.toStdString();
}

TEST_F(IniReaders, MissingIniFileAddsNothing) {
    EXPECT_TRUE(ReadSide(0, ScriptsExt, [&](const QString& side) {
                    ProcessINIFile(side + QStringLiteral("Scripts\\scripts.ini"), gpo);
                }).empty());
    EXPECT_FALSE(Present(0, ScriptsExt));
    EXPECT_EQ(testworld::Ui().Prompts().size(), 0u);
}

TEST_F(IniReaders, ReservedCharactersLeaveIniLines) {
    testworld::WriteFile(LinuxOf(QStringLiteral("/Machine/Scripts/scripts.ini")),
                         "[Sta\xfertup]\r\n0Cmd\xffLine=a\xfe\xff.cmd\r\n");
    EXPECT_EQ(
        ReadSide(0, ScriptsExt,
                 [&](const QString& side) { ProcessINIFile(side + QStringLiteral("Scripts\\scripts.ini"), gpo); }),
        (std::vector<Row>{R(ScriptsExt, 0, "Startup", "0CmdLine", "a.cmd")}));
}

TEST_F(IniReaders, SoftwareInstallationAdvertisementsOfBothSides) {
    InstallFixture(QStringLiteral("scripts"));
    // A folder whose name matches the pattern is no advertisement.
    QDir().mkpath(LinuxOf(QStringLiteral("/User/Applications/Old.aas")));
    const short a = AppManagementExt;
    auto read = [&](const QString& side) { ProcessAASFiles(side + QStringLiteral("Applications\\"), gpo); };

    // The second file's lengths count a terminating zero byte.
    EXPECT_EQ(ReadSide(0, a, read),
              (std::vector<Row>{
                  R(a, 0, "Application", "{7A1C0F3B-9E2D-4B66-8C1F-0A2B3C4D5E6F}", "Contoso Editor 2.1"),
                  R(a, 0, "Application", "Viewer", "Caf\u00e9 Viewer"),
              }));
    EXPECT_TRUE(Present(0, a));
    EXPECT_FALSE(Present(1, a));
    // The first file's first length has a high byte that is not 0.
    EXPECT_EQ(ReadSide(1, a, read), (std::vector<Row>{
                                        R(a, 1, "Application", "", "Unknown Application"),
                                        R(a, 1, "Application", "{00000000-0000-0000-0000-000000000044}", "Mail Client"),
                                    }));
    EXPECT_TRUE(Present(1, a));
}

TEST_F(IniReaders, DamagedAdvertisementsStillGiveOneRowEach) {
    // 58 bytes of header, then the first length field.
    auto header = [](int l1low, int l1high) {
        QByteArray b(58, 'h');
        b.append(char(l1low));
        b.append(char(l1high));
        return b;
    };
    struct Case {
        const char* file;
        QByteArray bytes;  // the whole file
        const char* name;
        QByteArray value;
    };
    const Case cases[] = {
        // A first length of 300.
        {"len300.aas", header(300 & 255, 300 >> 8) + QByteArray(400, 'x'), "", "Unknown Application"},
        // The second length's high byte is not 0: neither text is taken.
        {"second.aas", header(3, 0) + "abc" + QByteArray("\x02\x01zz", 4) + QByteArray(300, '\0'), "",
         "Unknown Application"},
        // Too short to hold the first length.
        {"short.aas", QByteArray(40, '\0'), "", "Unknown Application"},
        // The texts run past the end of the file.
        {"cut.aas", header(20, 0) + "only ten b", "", "Unknown Application"},
        // Empty texts are texts.
        {"empty.aas", header(0, 0) + QByteArray(2, '\0'), "", ""},
        // Both texts, the first of the largest length.
        {"long.aas",
         header(255, 0) + QByteArray(255, 'N') +
             QByteArray("\x03\x00"
                        "abc",
                        5),
         "abc", QByteArray(255, 'N')},
    };
    for (const Case& c : cases) {
        testworld::WriteFile(LinuxOf(QStringLiteral("/Machine/Applications/") + QString::fromLatin1(c.file)), c.bytes);
        const std::vector<Row> rows = ReadSide(0, AppManagementExt, [&](const QString& side) {
            ProcessAASFile(side + QStringLiteral("Applications\\") + QString::fromLatin1(c.file), gpo);
        });
        EXPECT_EQ(rows, (std::vector<Row>{R(AppManagementExt, 0, "Application", c.name, c.value.constData())}))
            << c.file;
    }
    // A file that is not there.
    EXPECT_EQ(
        ReadSide(1, AppManagementExt,
                 [&](const QString& side) { ProcessAASFile(side + QStringLiteral("Applications\\none.aas"), gpo); }),
        (std::vector<Row>{R(AppManagementExt, 1, "Application", "", "Unknown Application")}));
    // No folder: no rows.
    EXPECT_TRUE(ReadSide(1, AppManagementExt, [&](const QString& side) {
                    ProcessAASFiles(side + QStringLiteral("Applications\\"), gpo);
                }).empty());
}

TEST_F(IniReaders, FolderRedirectionRowsOfBothSides) {
    InstallFixture(QStringLiteral("fdeploy"));
    const short f = FolderRedirectionExt;
    auto read = [&](const QString& side) {
        ProcessFDeployIni(side + QStringLiteral("Documents & Settings\\Fdeploy.ini"), gpo);
    };

    // UTF-16LE with a byte-order mark. My Pictures is not redirected (4);
    // Desktop 1111 is 0x1111: bits 1 and 16, not 32; Start Menu has no
    // accounts; a second Desktop section shows its options again.
    const std::vector<Row> user = {
        R(f, 1, "My Documents", "Move Existing", "Yes"),
        R(f, 1, "My Documents", "Grant Exclusive Rights to User", "Yes"),
        R(f, 1, "My Documents", "Redirect if Policy Removed", "No"),
        R(f, 1, "My Documents", "Group = Everyone", "\\\\server\\home\\%USERNAME%\\My Documents"),
        R(f, 1, "My Documents", "Group = S-1-5-21-1004336348-1177238915-682003330-1104",
          "\\\\server\\staff\\%USERNAME%"),
        R(f, 1, "Desktop", "Move Existing", "Yes"),
        R(f, 1, "Desktop", "Grant Exclusive Rights to User", "Yes"),
        R(f, 1, "Desktop", "Redirect if Policy Removed", "No"),
        R(f, 1, "Desktop", "Group = BUILTIN\\Administrators", "\\\\server\\desktops"),
        R(f, 1, "desktop", "Move Existing", "Yes"),
        R(f, 1, "desktop", "Grant Exclusive Rights to User", "Yes"),
        R(f, 1, "desktop", "Redirect if Policy Removed", "No"),
        R(f, 1, "desktop", "Group = NT AUTHORITY\\Authenticated Users", "\\\\server\\desk2"),
    };
    EXPECT_EQ(ReadSide(1, f, read), user);
    EXPECT_TRUE(Present(1, f));
    EXPECT_FALSE(Present(0, f));

    // Windows-1252; a key that is no SID stands as it is.
    EXPECT_EQ(ReadSide(0, f, read), (std::vector<Row>{
                                        R(f, 0, "Desktop", "Move Existing", "Yes"),
                                        R(f, 0, "Desktop", "Grant Exclusive Rights to User", "Yes"),
                                        R(f, 0, "Desktop", "Redirect if Policy Removed", "Yes"),
                                        R(f, 0, "Desktop", "Group = not-a-sid", "C:\\Desk"),
                                    }));
    EXPECT_TRUE(Present(0, f));
}

TEST_F(IniReaders, FolderSectionsWithoutAListedFolderStillMarkTheSide) {
    testworld::WriteFile(LinuxOf(QStringLiteral("/User/Documents & Settings/fdeploy.ini")),
                         "[FolderStatus]\r\nFavorites=14\r\n[Favorites]\r\nS-1-1-0=\\\\s\\f\r\n");
    EXPECT_TRUE(ReadSide(1, FolderRedirectionExt, [&](const QString& side) {
                    ProcessFDeployIni(side + QStringLiteral("Documents & Settings\\Fdeploy.ini"), gpo);
                }).empty());
    EXPECT_TRUE(Present(1, FolderRedirectionExt));
    // A missing file marks nothing.
    EXPECT_TRUE(ReadSide(0, FolderRedirectionExt, [&](const QString& side) {
                    ProcessFDeployIni(side + QStringLiteral("Documents & Settings\\Fdeploy.ini"), gpo);
                }).empty());
    EXPECT_FALSE(Present(0, FolderRedirectionExt));
}

TEST(FolderStatus, DigitsReadAsHexadecimal) {
    struct Case {
        const char* text;
        quint32 flags;
    };
    const Case cases[] = {
        {"11", 0x11}, {"4", 0x4}, {"1111", 0x1111}, {"80011", 0x80011},        {" 31 ; x", 0x31},
        {"1a", 0x1A}, {"", 0},    {"-11", 0},       {"FFFFFFFF", 0xFFFFFFFFu}, {"123456789", 0x23456789},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderStatusFlags(QString::fromLatin1(c.text)), c.flags) << c.text;
}

/*
 * Runs whole policy folders through FetchFiles and checks the rows, errors, message boxes and
 * trace lines that come out. A test writes files under Windows paths, which are mapped to Linux
 * paths, and passes the extension lists of the user and machine sides. FetchFiles takes the
 * version from GPT.INI into the GPO entry, then has ProcessExtensions work through the machine
 * list and after it the user list, choosing a reader for each extension. Results land in global
 * tables, where entry 0 is not a real row, so the first GPO and the first setting both have index
 * 1.
 */
#include "readers/ReadFrame.h"

#include "LoadWindowRecorder.h"
#include "PermissionsApply.h"
#include "PolBuilder.h"
#include "TestWorld.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Pause.h"
#include "platform/Text.h"
#include "readers/PolReader.h"
#include "readers/SecurityVocabulary.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

namespace {

const QString kGuidReadFrameTest = QStringLiteral("{6AC1786C-016F-11D2-945F-00C04FB984F9}");
// In no extension table by default, so it stands for an extension the program does not know until
// a test adds it.
const QString kUnknown = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
// This GUID contains lower-case letters, while error texts show GUIDs in upper case, so
// comparisons with it have to convert it first.
const QString kSearch = QStringLiteral("{7933F41E-56F8-41d6-A31C-4148A711EE93}");
const QString kDrives = QStringLiteral("{5794DAFD-BE60-433f-88A2-1A31939AC01F}");

// Holds the three texts of one reported load error, in the order the recorder's callback receives
// them.
struct LoadError {
    QString comment, policy, domain;
};

// Gives each test a filled extension table, one GPO at index 1 and a recorder that collects load
// errors.
class ReadFrame : public testing::Test {
protected:
    void SetUp() override {
        // The names come first because the model arrays are sized by the highest index of the
        // extension table, which is its size less one.
        AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        AddGpoEntry();
        GPOs[1].name = QStringLiteral("Workstation Baseline");
        GPOs[1].Domain = QStringLiteral("CORP");
        // The wait before another try at GPT.INI is set to zero, so tests where the file is
        // missing do not stand still.
        GptIniRetryWaitMs = 0;
        recorder.emplace();
        // The callback captures the fixture and appends to its error list, so it must not outlive
        // the fixture. TearDown destroys the recorder while that list still exists.
        recorder->OnError = [this](const QString& comment, const QString& policy, const QString& domain) {
            errors.push_back({comment, policy, domain});
        };
    }
    void TearDown() override { recorder.reset(); }

    QString Guid(short ext) const { return ExtDescriptor[size_t(ext)].GUID; }
    // A group of an extension list: the extension and a tool GUID after it.
    QString Group(const QString& guid) const {
        // The first GUID in the brackets selects the extension. The tool GUID after it is the same
        // for all groups and must not be taken for an extension of its own.
        return QLatin1Char('[') + guid + QStringLiteral("{D02B1F72-3407-48AE-BA88-E8213C6761F1}]");
    }
    void Write(const QString& win, const QByteArray& bytes) { testworld::WriteFile(ToLinuxPath(win), bytes); }
    QStringList Trace() const {
        QStringList lines;
        // The log is read back from the mapped path and cut into lines, and the time stamp is
        // dropped so that lines can be compared as fixed text.
        for (const QString& line : SplitTextLines(DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile)))))
            lines.append(line.mid(19));  // after "dd MMM yy HH:mm:ss "
        return lines;
    }

    std::vector<LoadError> errors;
    std::optional<LoadWindowRecorder> recorder;
};

}  // namespace

TEST_F(ReadFrame, AGpoFolderBecomesRowsOfBothSides) {
    // The GPO lies in an archive below a folder called "User": its Machine
    // rows stay Machine rows.
    const QString gpo = QStringLiteral("C:\\Users\\User\\Archive\\corp\\") + kGuidReadFrameTest;
    // User version 40,000, machine version 7.
    Write(gpo + QStringLiteral("\\gpt.ini"),
          "[General]\r\nVersion=2621440007\r\ndisplayName=New Group Policy Object\r\n");
    // One file feeds two extensions: the System and QOS values belong to Admin Template and the
    // Safer value to EFS Recovery. The Safer value lies between the others, so the expected rows
    // also show that each extension takes just its own keys.
    pol::File machinePol;
    machinePol.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\System"), QStringLiteral("DisableCMD"), 1);
    machinePol.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers"),
                     QStringLiteral("DefaultLevel"), 262144);
    machinePol.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\QOS\\App"), QStringLiteral("Throttle"), 5);
    Write(gpo + QStringLiteral("\\Machine\\Registry.pol"), machinePol.Bytes());
    Write(gpo + QStringLiteral("\\Machine\\PolicyMaker\\Registry.XML"),
          "<Registry><Properties action=\"U\" hive=\"HKEY_LOCAL_MACHINE\" key=\"SOFTWARE\\Contoso\" name=\"Mode\" "
          "type=\"REG_SZ\" value=\"strict\"/></Registry>");
    Write(gpo + QStringLiteral("\\User\\Registry.pol"),
          pol::File()
              .String(QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Main"),
                      QStringLiteral("Start Page"), QStringLiteral("https://intranet/"))
              .Bytes());

    // Admin Template listed twice, a GUID nobody knows, a Preferences item
    // kind, and an extension of the table that has no reader.
    const QString machine = Group(Guid(AdminTemplateExt)) + Group(Guid(EFSRecoveryExt)).toLower() +
                            Group(Guid(PolicyMakerExt)) + Group(Guid(IPSecurityExt)) + Group(Guid(AdminTemplateExt)) +
                            Group(kUnknown) + Group(kDrives) + QLatin1Char('[') + kSearch + QLatin1Char(']');
    const QString user = QStringLiteral("  ") + Group(Guid(AdminTemplateExt)) + Group(kUnknown.toLower());
    // The user list is passed before the machine list, although the machine side is read first.
    // The blanks at the start of the user list do not keep its first group from being read.
    FetchFiles(gpo, 1, user, machine);

    // The user version is the high 16 bits and the machine version the low 16 bits: 40,000 ×
    // 65,536 + 7 = 2,621,440,007. That is more than a signed 32-bit number can hold, so the field
    // has to be unsigned.
    EXPECT_EQ(GPOs[1].RevisionNumber, 2621440007u);
    struct Want {
        short ext;
        short side;
        qint32 cls;
        QString key, name, type, value;
    };
    // The index is looked up because this extension has no named constant here. Being in the
    // table, it keeps its own index in the row, while an unknown GUID is filed under 0.
    const short search = short(FindExtensionIndex(kSearch));
    // Rows follow the order of the list. The second Admin Template group adds nothing, and neither
    // does the Drives item kind. Class is 0 or 1 for Registry.pol values of the machine or user
    // side and 2 for rows from other sources.
    const Want want[] = {
        {AdminTemplateExt, 0, 0, "Software\\Policies\\Microsoft\\Windows\\System", "DisableCMD", "Dword", "1"},
        {AdminTemplateExt, 0, 0, "Software\\Policies\\Microsoft\\Windows\\QOS\\App", "Throttle", "Dword", "5"},
        {EFSRecoveryExt, 0, 0, "Software\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers", "DefaultLevel",
         "Dword", "262144"},
        {PolicyMakerExt, 0, 2, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Contoso", "Mode", "String", "strict"},
        {IPSecurityExt, 0, 2, "No Additional Information available", "", "", ""},
        {0, 0, 2, "Unknown Extension Type", "No Information", "String", ""},
        {search, 0, 2, "Unknown Extension Type", "No Information", "String", ""},
        {AdminTemplateExt, 1, 1, "Software\\Policies\\Microsoft\\Internet Explorer\\Main", "Start Page", "String",
         "https://intranet/"},
        {0, 1, 2, "Unknown Extension Type", "No Information", "String", ""},
    };
    // The extra one is the unused entry 0. A wrong size ends the test here, before the loop can
    // index past the end.
    ASSERT_EQ(NewSettings.size(), std::size(want) + 1);
    for (size_t i = 0; i < std::size(want); ++i) {
        const SettingEntry& r = NewSettings[i + 1];
        const Want& w = want[i];
        EXPECT_EQ(r.ExtInt, w.ext) << i;
        EXPECT_EQ(r.UserMach, w.side) << i;
        EXPECT_EQ(r.Class, w.cls) << i;
        EXPECT_EQ(r.KeyPath, w.key) << i;
        EXPECT_EQ(r.Name, w.name) << i;
        EXPECT_EQ(r.Type, w.type) << i;
        EXPECT_EQ(r.Value, w.value) << i;
        EXPECT_EQ(r.GPOSource, 1) << i;
    }
    // Two values of the machine file fall to Admin Template. Had the repeated group been read
    // again, the count would be 4.
    EXPECT_EQ(GPOs[1].ExtSettings[0][size_t(AdminTemplateExt)].Count, 2);
    EXPECT_EQ(GPOs[1].ExtSettings[1][size_t(AdminTemplateExt)].Count, 1);

    // The machine side reports the unknown GUID and the one without a reader, then the user side
    // reports the unknown GUID again. IP Security, whose row says that no information is
    // available, is not an error.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].comment, QStringLiteral("Unexpected Extension - ") + kUnknown);
    EXPECT_EQ(errors[0].policy, QStringLiteral("Workstation Baseline"));
    EXPECT_EQ(errors[0].domain, QStringLiteral("CORP"));
    EXPECT_EQ(errors[1].comment, QStringLiteral("Unexpected Extension - ") + kSearch.toUpper());
    EXPECT_EQ(errors[2].comment, QStringLiteral("Unexpected Extension - ") + kUnknown);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(ReadFrame, OneFileOfEachKindOnBothSides) {
    // Called before anything is read, because the template's MinimumPasswordAge has to come out
    // below under its readable name, Minimum password age.
    LoadSecurityVocabulary();
    const QString gpo = QStringLiteral("\\\\dc1\\sysvol\\corp.example\\Policies\\") + kGuidReadFrameTest;
    Write(gpo + QStringLiteral("\\GPT.INI"), "[General]\r\nVersion=131073\r\n");
    auto utf16 = [](const QString& text) {
        // The length is given explicitly, and the two bytes are the byte order mark of
        // little-endian UTF-16. Each character then follows with its low byte first.
        QByteArray bytes("\xff\xfe", 2);
        for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    };
    // An advertisement: the product's name, then the package's.
    auto aas = [](const QByteArray& product, const QByteArray& package) {
        // After 58 zero bytes each name is preceded by its length in two bytes, low byte first, so
        // Editor is written as 6, 0 and its six letters. The high byte is fixed at zero, which
        // limits a name to 255 bytes.
        return QByteArray(58, '\0') + char(product.size()) + '\0' + product + char(package.size()) + '\0' + package;
    };
    const QString m = gpo + QStringLiteral("\\Machine\\"), u = gpo + QStringLiteral("\\User\\");
    // Both sides get the same set of files. Where contents differ by side, as in the registry
    // value, the script and the product name, a row read from the wrong folder would be noticed.
    for (const QString& side : {m, u}) {
        const bool user = side == u;
        Write(side + QStringLiteral("Registry.pol"),
              pol::File()
                  .Dword(QStringLiteral("Software\\Policies\\Contoso"), user ? "UserLevel" : "Level", user ? 2 : 1)
                  .Bytes());
        // Of the three sections only System Access gives a row; Unicode and Version describe the
        // file itself.
        Write(side + QStringLiteral("Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf"),
              utf16(QStringLiteral("[Unicode]\r\nUnicode=yes\r\n[System Access]\r\nMinimumPasswordAge = 1\r\n"
                                   "[Version]\r\nsignature=\"$CHICAGO$\"\r\n")));
        Write(side + QStringLiteral("Scripts\\scripts.ini"),
              user ? "[Logon]\r\n0CmdLine=logon.cmd\r\n" : "[Startup]\r\n0CmdLine=boot.cmd\r\n");
        Write(side + QStringLiteral("Microsoft\\RemoteInstall\\OSCfilter.ini"), "[choice]\r\nCustom=1\r\n");
        Write(side + QStringLiteral("Applications\\{22222222-2222-3333-4444-555555555555}.aas"),
              aas(user ? "Viewer" : "Editor", "setup.msi"));
        // GPVersion is not expected as a row, so this section yields CompanyName alone.
        Write(side + QStringLiteral("MICROSOFT\\IEAK\\install.ins"),
              "[Branding]\r\nGPVersion=1\r\nCompanyName=Contoso\r\n");
        Write(side + QStringLiteral("PolicyMaker\\Registry.XML"),
              "<Registry><Properties action=\"U\" hive=\"HKEY_CURRENT_USER\" key=\"Software\\Contoso\" name=\"Mode\" "
              "type=\"REG_DWORD\" value=\"4\"/></Registry>");
        // The single status value gives the three Yes or No rows expected for Desktop, and the
        // line in the Desktop section gives the fourth, with the group in its name and the target
        // folder as its value.
        Write(side + QStringLiteral("Documents & Settings\\Fdeploy.ini"),
              "[FolderStatus]\r\nDesktop=11\r\n[Desktop]\r\nContoso Staff=\\\\srv\\desk\r\n");
    }
    const QString list = Group(Guid(AdminTemplateExt)) + Group(Guid(SecurityExt)) + Group(Guid(ScriptsExt)) +
                         Group(Guid(RemoteInstallExt)) + Group(Guid(AppManagementExt)) + Group(Guid(IEMaintenanceExt)) +
                         Group(Guid(PolicyMakerExt)) + Group(Guid(FolderRedirectionExt));
    // Both sides get the same list, so differences between their rows come from the files and the
    // side alone.
    FetchFiles(gpo, 1, list, list);
    // 131,073 is 2 × 65,536 + 1, that is user version 2 and machine version 1.
    EXPECT_EQ(GPOs[1].RevisionNumber, 131073u);

    struct Want {
        short ext;
        qint32 cls;
        QString key, name, type, value;
    };
    // Index 0 is the machine side and index 1 the user side, matching UserMach. Only the Admin
    // Template row has a class that depends on the side; the others are class 2 on both.
    const std::vector<Want> side[2] = {
        {{AdminTemplateExt, 0, "Software\\Policies\\Contoso", "Level", "Dword", "1"},
         {SecurityExt, 2, "Password Policy", "Minimum password age", "Setting", "1 days"},
         {ScriptsExt, 2, "Startup", "0CmdLine", "Setting", "boot.cmd"},
         {RemoteInstallExt, 2, "choice", "Custom", "Setting", "1"},
         {AppManagementExt, 2, "Application", "setup.msi", "Setting", "Editor"},
         {IEMaintenanceExt, 2, "Branding", "CompanyName", "Setting", "Contoso"},
         {PolicyMakerExt, 2, "HKEY_CURRENT_USER\\Software\\Contoso", "Mode", "Dword", "4"},
         {FolderRedirectionExt, 2, "Desktop", "Move Existing", "Setting", "Yes"},
         {FolderRedirectionExt, 2, "Desktop", "Grant Exclusive Rights to User", "Setting", "Yes"},
         {FolderRedirectionExt, 2, "Desktop", "Redirect if Policy Removed", "Setting", "No"},
         {FolderRedirectionExt, 2, "Desktop", "Group = Contoso Staff", "Setting", "\\\\srv\\desk"}},
        {{AdminTemplateExt, 1, "Software\\Policies\\Contoso", "UserLevel", "Dword", "2"},
         {SecurityExt, 2, "Password Policy", "Minimum password age", "Setting", "1 days"},
         {ScriptsExt, 2, "Logon", "0CmdLine", "Setting", "logon.cmd"},
         {RemoteInstallExt, 2, "choice", "Custom", "Setting", "1"},
         {AppManagementExt, 2, "Application", "setup.msi", "Setting", "Viewer"},
         {IEMaintenanceExt, 2, "Branding", "CompanyName", "Setting", "Contoso"},
         {PolicyMakerExt, 2, "HKEY_CURRENT_USER\\Software\\Contoso", "Mode", "Dword", "4"},
         {FolderRedirectionExt, 2, "Desktop", "Move Existing", "Setting", "Yes"},
         {FolderRedirectionExt, 2, "Desktop", "Grant Exclusive Rights to User", "Setting", "Yes"},
         {FolderRedirectionExt, 2, "Desktop", "Redirect if Policy Removed", "Setting", "No"},
         {FolderRedirectionExt, 2, "Desktop", "Group = Contoso Staff", "Setting", "\\\\srv\\desk"}},
    };
    // Seven extensions give one row each and folder redirection gives four, so a side has 11 rows
    // and the table 11 + 11 + 1 = 23 entries.
    ASSERT_EQ(NewSettings.size(), side[0].size() + side[1].size() + 1);
    // The index starts after the unused entry and is not reset between sides, because the user
    // rows follow directly on the machine rows.
    size_t i = 1;
    for (short s = 0; s < 2; ++s)
        for (const Want& w : side[s]) {
            const SettingEntry& r = NewSettings[i++];
            // Names the side and the setting in a failure message, since the row index alone would
            // not tell which reader went wrong.
            const std::string at = std::to_string(s) + " " + w.name.toStdString();
            EXPECT_EQ(r.ExtInt, w.ext) << at;
            EXPECT_EQ(r.UserMach, s) << at;
            EXPECT_EQ(r.Class, w.cls) << at;
            EXPECT_EQ(r.KeyPath, w.key) << at;
            EXPECT_EQ(r.Name, w.name) << at;
            EXPECT_EQ(r.Type, w.type) << at;
            EXPECT_EQ(r.Value, w.value) << at;
            EXPECT_EQ(r.GPOSource, 1) << at;
        }
    // Every file-based extension that gave rows is marked on its side; the
    // registry XML reader marks nothing of its own.
    for (short s = 0; s < 2; ++s) {
        for (const short ext : {AdminTemplateExt, SecurityExt, ScriptsExt, RemoteInstallExt, AppManagementExt,
                                IEMaintenanceExt, FolderRedirectionExt})
            EXPECT_TRUE(GPOs[1].ExtSettings[size_t(s)][size_t(ext)].Listed) << s << " " << ext;
        EXPECT_EQ(GPOs[1].ExtSettings[size_t(s)][size_t(AdminTemplateExt)].Count, 1) << s;
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(ReadFrame, EachExtensionGoesToItsReaderOncePerSide) {
    // Setting the log file turns the trace on, so it has to happen before the call whose lines are
    // compared.
    DebugLogFile = QStringLiteral("C:\\trace.log");
    const QString gpo = QStringLiteral("\\\\dc1\\sysvol\\corp.example\\Policies\\") + kGuidReadFrameTest;
    Write(gpo + QStringLiteral("\\GPT.INI"), "[General]\r\nVersion=65537\r\n");
    // The folders are created without files in them. The trace still has to name Drives.xml and
    // Groups.xml, which shows that the folders present decide which files are tried.
    QDir().mkpath(ToLinuxPath(gpo + QStringLiteral("\\User\\Preferences\\Drives")));
    QDir().mkpath(ToLinuxPath(gpo + QStringLiteral("\\User\\Preferences\\Groups")));
    // The machine list lacks the all-zero GUID, so this folder must not appear in the trace.
    QDir().mkpath(ToLinuxPath(gpo + QStringLiteral("\\Machine\\Preferences\\Files")));

    // Scripts is listed twice but may be traced once. The all-zero GUID starts the pass over the
    // Preferences folders, and the Drives group after it adds no second pass.
    const QString user = Group(Guid(FolderRedirectionExt)) + Group(Guid(ScriptsExt)) + Group(Guid(ScriptsExt)) +
                         Group(Guid(IEMaintenanceExt)) +
                         Group(QStringLiteral("{00000000-0000-0000-0000-000000000000}")) + Group(kDrives) +
                         Group(Guid(AppManagementExt));
    // Item kinds without the all-zero GUID read no Preferences file.
    const QString machine = Group(Guid(SecurityExt)) + Group(Guid(RemoteInstallExt)) + Group(kDrives) +
                            QLatin1Char('[') + Guid(PolicyMakerExt);
    // The last machine group has neither a tool GUID nor a closing bracket, and its extension is
    // still expected to be read.
    FetchFiles(gpo, 1, user, machine);
    EXPECT_EQ(GPOs[1].RevisionNumber, 65537u);

    const QString m = gpo + QStringLiteral("\\Machine\\");
    const QString u = gpo + QStringLiteral("\\User\\");
    // The lines follow the order of the lists, machine side first. They are compared as whole
    // texts, so spelling and blanks count, such as the blank after the colon that one
    // ProcessINIFile line has and the other lacks.
    const QStringList want = {
        QStringLiteral("Entering FetchFiles"),
        QStringLiteral("Entering ProcessExtensions:") + m + QStringLiteral(" Extensions=") + machine,
        QStringLiteral("ProcessIEInf:") + m + QStringLiteral("Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf"),
        QStringLiteral("ProcessINIFile: ") + m + QStringLiteral("Microsoft\\RemoteInstall\\OSCfilter.ini"),
        QStringLiteral("ProcessXMLFile: ") + m + QStringLiteral("PolicyMaker\\Registry.XML"),
        QStringLiteral("Leaving ProcessExtensions"),
        QStringLiteral("Entering ProcessExtensions:") + u + QStringLiteral(" Extensions=") + user,
        QStringLiteral("ProcessFDeployIni:") + u + QStringLiteral("Documents & Settings\\Fdeploy.ini"),
        QStringLiteral("ProcessINIFile:") + u + QStringLiteral("Scripts\\scripts.ini"),
        QStringLiteral("ProcessIE: ") + u + QStringLiteral("MICROSOFT\\IEAK\\"),
        QStringLiteral("Process Preferences: ") + u + QStringLiteral("Preferences\\"),
        QStringLiteral("Calling ProcessPreferences: ") + u + QStringLiteral("Preferences\\Drives\\Drives.xml"),
        QStringLiteral("Finished ProcessPreferences: ") + u + QStringLiteral("Preferences\\Drives\\Drives.xml"),
        QStringLiteral("Calling ProcessPreferences: ") + u + QStringLiteral("Preferences\\Groups\\Groups.xml"),
        QStringLiteral("Finished ProcessPreferences: ") + u + QStringLiteral("Preferences\\Groups\\Groups.xml"),
        QStringLiteral("ProcessAASFiles:") + u + QStringLiteral("Applications\\"),
        QStringLiteral("Leaving ProcessExtensions"),
        QStringLiteral("Leaving Fetchfiles"),
    };
    // The readers' own trace lines are not the frame's.
    QStringList frame;
    for (const QString& line : Trace())
        if (!line.startsWith(QLatin1String("Successfully")) && !line.startsWith(QLatin1String("Locfilename:")))
            frame.append(line);
    EXPECT_EQ(frame, want);
    // Only the unused entry 0 is there: the files named in the trace do not exist, and trying them
    // adds neither rows nor load errors.
    EXPECT_EQ(NewSettings.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReadFrame, AMissingGptIniIsReportedAndTheSidesAreStillRead) {
    const QString gpo = QStringLiteral("C:\\Policies\\") + kGuidReadFrameTest;
    Write(gpo + QStringLiteral("\\User\\Registry.pol"),
          pol::File().Dword(QStringLiteral("Software\\Policies\\Contoso"), QStringLiteral("On"), 1).Bytes());
    // Starts from a version other than 0, so the check below proves that the failed read sets it
    // to 0 instead of leaving the old value.
    GPOs[1].RevisionNumber = 9;
    // A missing GPT.INI brings up a message box, and its answer has to be waiting before the read
    // starts.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Line not found."));
    // The machine list consists of blanks only, so the one expected row must come from the user
    // side.
    FetchFiles(gpo, 1, Group(Guid(AdminTemplateExt)), QStringLiteral("   "));
    EXPECT_EQ(GPOs[1].RevisionNumber, 0u);
    ASSERT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(NewSettings[1].UserMach, 1);
    EXPECT_EQ(NewSettings[1].Name, QStringLiteral("On"));

    // A blank list reads nothing and touches no row.
    NewSettings[1].UserMach = 0;
    // The row's side was changed to 0 by hand and the path is that of the user side, so a pass
    // that marked rows despite a blank list would turn it back to 1.
    ProcessExtensions(gpo + QStringLiteral("\\User\\"), 1, QStringLiteral(" "));
    ProcessExtensions(gpo + QStringLiteral("\\User\\"), 1, QString());
    EXPECT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(NewSettings[1].UserMach, 0);
}

// A GPT.INI closed to the user does not come by waiting: it is tried once,
// its version stays unknown, and the sides are still read.
TEST_F(ReadFrame, AGptIniClosedToTheUserIsNotWaitedFor) {
    // Overrides the zero from SetUp. With a real wait configured, a second try would show up in
    // the count of paused milliseconds.
    GptIniRetryWaitMs = 1000;
    const QString gpo = QStringLiteral("C:\\Policies\\") + kGuidReadFrameTest;
    Write(gpo + QStringLiteral("\\gpt.ini"), "[General]\r\nVersion=7\r\n");
    Write(gpo + QStringLiteral("\\User\\Registry.pol"),
          pol::File().Dword(QStringLiteral("Software\\Policies\\Contoso"), QStringLiteral("On"), 1).Bytes());
    const QString file = ToLinuxPath(gpo + QStringLiteral("\\gpt.ini"));
    QFile::setPermissions(file, {});
    // The box text is checked after the call instead of being announced beforehand, so boxes
    // without a prepared answer have to be tolerated during the read.
    testworld::Ui().SetLenientMsgBoxes(true);
    // The pause counter is a running total, so only its change over the call says anything about
    // this read.
    const quint64 paused = PausedMsSoFar();
    {
        // Lives for the FetchFiles call alone and is gone before the permissions are restored and
        // the results checked.
        const PermissionsApply asUser;
        FetchFiles(gpo, 1, Group(Guid(AdminTemplateExt)), QString());
    }
    // Gives the owner access again, so that the file does not stay locked after the test.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    testworld::Ui().SetLenientMsgBoxes(false);
    EXPECT_EQ(PausedMsSoFar(), paused);
    EXPECT_EQ(GPOs[1].RevisionNumber, 0u);
    ASSERT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(NewSettings[1].Name, QStringLiteral("On"));
    // The one box says which file and why.
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    // The file was written as gpt.ini but is reported as GPT.INI, the spelling FetchFiles uses
    // when it looks for it.
    EXPECT_TRUE(boxes[0].contains(gpo + QStringLiteral("\\GPT.INI"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Permission denied"))) << boxes[0].toStdString();
}

// A list is looked up in the extension table once, and again whenever the
// table changes: added to, edited in place or replaced.
TEST_F(ReadFrame, AListFollowsTheExtensionTableAsItChanges) {
    // The table is global, so this copy is needed to put it back at the end. It also serves as the
    // last of the changes under test.
    const std::vector<ExtDescriptorEntry> kept = ExtDescriptor;
    const QString side = QStringLiteral("C:\\Policies\\") + kGuidReadFrameTest + QStringLiteral("\\Machine\\");
    const QString list = Group(kUnknown);
    // Runs one pass over the same list and returns the extension index it ends with. Setting
    // CurrentExt to -1 first keeps an index left from the previous pass from looking like a
    // result.
    const auto extAfterPass = [&] {
        CurrentExt = -1;
        ProcessExtensions(side, 1, list);
        return CurrentExt;
    };
    EXPECT_EQ(extAfterPass(), 0);
    // The second pass changes nothing in the table and has to give the same answer, whether or not
    // the list is looked up again.
    EXPECT_EQ(extAfterPass(), 0);
    AddDescriptor(kUnknown, QStringLiteral("Contoso"));
    // The new entry goes to the end of the table, so its index is the size less one.
    const short added = short(ExtDescriptor.size() - 1);
    EXPECT_EQ(extAfterPass(), added);
    // Character 1 is the first digit after the brace. Changing it from 1 to 9 breaks the match
    // while the table keeps its size, so a change cannot be detected by counting entries.
    ExtDescriptor[size_t(added)].GUID[1] = QLatin1Char('9');
    EXPECT_EQ(extAfterPass(), 0);
    ExtDescriptor[size_t(added)].GUID = kUnknown;
    EXPECT_EQ(extAfterPass(), added);
    // The same entries are assigned in another order, with the added one swapped to index 1. The
    // size is unchanged again, and a remembered index would now point to the wrong extension.
    std::vector<ExtDescriptorEntry> moved = ExtDescriptor;
    std::swap(moved[1], moved[size_t(added)]);
    ExtDescriptor = moved;
    EXPECT_EQ(extAfterPass(), 1);
    // The saved table lacks the added entry, so the GUID is unknown again and gives 0.
    ExtDescriptor = kept;
    EXPECT_EQ(extAfterPass(), 0);
}

TEST_F(ReadFrame, GptIniVersionsReadUnsigned) {
    const QString gpo = QStringLiteral("C:\\Policies\\") + kGuidReadFrameTest;
    struct Case {
        const char* text;
        quint32 version;
    };
    // Values above 2,147,483,647 must not be cut off or turn negative. A negative number is read
    // as the same 32 bits without a sign: -2,147,418,113 + 4,294,967,296 = 2,147,549,183.
    const Case cases[] = {{"65535", 65535u},
                          {"2147549184", 2147549184u},
                          {"4294967295", 4294967295u},
                          {"-2147418113", 2147549183u},
                          {"", 0u},
                          {"12abc", 12u}};
    for (const Case& c : cases) {
        Write(gpo + QStringLiteral("\\gpt.ini"), QByteArray("[General]\r\nVersion=") + c.text + "\r\n");
        // With both lists empty only the version is read. The same file is rewritten for each
        // case, so every call has to read it afresh.
        FetchFiles(gpo, 1, QString(), QString());
        EXPECT_EQ(GPOs[1].RevisionNumber, c.version) << c.text;
    }
}

namespace {
// GPT.INI versions as written by hand or by other tools: signed, with a
// fraction, with trailing text, too long or out of range.
TEST_F(ReadFrame, GptVersionFormsReadAsTheirNumber) {
    // Numbers from -2,147,483,648 to 4,294,967,295 are accepted, and those outside give 0. A
    // fraction is rounded, 12.6 to 13, and reading stops at the first character that does not fit,
    // so 1e3 is 1. Leading zeros do not make a number too long: the 21 characters ending in 12
    // read as 12, while 16 significant digits give 0.
    const struct {
        const char* text;
        quint32 version;
    } cases[] = {
        {"65537", 65537u},
        {"007", 7u},
        {"+7", 7u},
        {"-1", 4294967295u},
        {"-2147483648", 2147483648u},
        {"-2147483649", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", 0u},
        {"12.6", 13u},
        {"12.", 12u},
        {".5", 0u},
        {"1e3", 1u},
        {"42 copies", 42u},
        {"1234567890123456", 0u},
        {"000000000000000000012", 12u},
        {"abc", 0u},
        {"-", 0u},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own: the counter fills the last group of the GUID, padded
        // with zeros to 12 digits, so the first case ends in 000000000001.
        const QString gpo = QStringLiteral("\\\\dc1\\sysvol\\corp.example\\Policies\\{6AC1786C-016F-11D2-945F-%1}")
                                .arg(++n, 12, 10, QLatin1Char('0'));
        Write(gpo + QStringLiteral("\\GPT.INI"), QByteArray("[General]\r\nVersion=") + c.text + "\r\n");
        // None of the cases expects 99, so a version that was not written at all cannot pass for a
        // result of 0.
        GPOs[1].RevisionNumber = 99;
        FetchFiles(gpo, 1, QString(), QString());
        EXPECT_EQ(GPOs[1].RevisionNumber, c.version) << c.text;
    }
}
}  // namespace

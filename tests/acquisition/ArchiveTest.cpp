// Archives: Save As writes data set 0 with the GPOs' .adm files and the ADMX
// folder's files; Load Archive reads one back into either data set.
#include "acquisition/Archive.h"
#include "acquisition/ViewerServices.h"

#include "FullDisk.h"
#include "LoadTestSupport.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/Snapshot.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "runstate/ExtensionTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <map>

using namespace loadtest;

namespace {

const QString kSysvol = QStringLiteral("\\\\DC9\\SYSVOL\\corp.example\\Policies\\");

QString History() {
    return GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "History", MayExist,
                        IgnoreAccessDenied, true);
}

// Every entry below a folder, hidden ones too.
QStringList Entries(const QString& win, const QString& sub = QString()) {
    QStringList names;
    const QString linux = ToLinuxPath(win);
    for (const QFileInfo& e :
         QDir(linux + sub).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = sub + '/' + e.fileName();
        names << name;
        if (e.isDir() && !e.isSymLink()) names << Entries(win, name);
    }
    names.sort();
    return names;
}

void SetTime(const QString& win, const QDateTime& when) {
    QFile f(ToLinuxPath(win));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::NewModel();
        UseWorkFolder();
        testworld::AddMachine("DC9");
        AdminTemplateExt = 8;
        DiskQuotaExt = 5;
        QoSSchedulerExt = 11;
        WirelessExt = 30;
        Viewer.Register(&viewerWindow);
        ArchiveCalls.ShowCheckSynch = [this] { viewer << "CheckSynch"; };
        // The load-status window, shown "modally": its timer runs the load.
        ShowLoadingData = [this] {
            LoadingData w;
            RunWindow(w);
            windowRows = ErrorRows(w);
            if (w.isVisible()) w.ErrorOK_Click();
        };

        // Data set 0 with .adm files for the GPO with administrative
        // templates, the one with only security rows and the empty one; data
        // set 1 holds something else.
        BuildFindingsSet(0, kSysvol);
        for (const QString& g : {G1, G2, G3}) {
            WriteLines(kSysvol + g + "\\ADM\\system.adm", {"CLASS MACHINE", g});
            WriteLines(kSysvol + g + "\\ADM\\notes.txt", {"not a template"});
        }
        MoveOtherDataSetToFront(1);
        model::GpoSpec other;
        other.guid = G4;
        other.name = "Alternate";
        other.rows = {model::Row(0, 8, "Software\\Alt", "x", "1")};
        model::AddGpo(other);
        SetDataSetCounts(1);

        // The ADMX folder: one file with its EN-US language file, one whose
        // fallback culture folder is missing, one without any language file.
        ADMXDirectory = MakeFolder("C:\\PolicyDefinitions");
        WriteLines(ADMXDirectory + "\\inetres.admx", {"<policyDefinitions/>"});
        WriteLines(ADMXDirectory + "\\EN-US\\inetres.adml", {"<policyDefinitionResources/>"});
        WriteLines(ADMXDirectory + "\\french.admx", {"<policyDefinitions/>"});
        WriteLines(ADMXDirectory + "\\EN-US\\french.adml", {"<policyDefinitionResources/>"});
        WriteLines(ADMXDirectory + "\\orphan.admx", {"<policyDefinitions/>"});
        ArchiveCalls.LoadADMXCatalogue = [](const QString& folder) {
            EXPECT_EQ(folder, "C:\\PolicyDefinitions");
            return std::vector<AdmxCatalogueEntry>{{"french", "fr-FR", true, {}},
                                                   {"inetres", "", true, {}},
                                                   {"orphan", "en-US", true, {}},
                                                   {"unlisted", "", false, {}}};
        };
    }
    // The chooser answers with this folder and sub-folder name.
    void Choose(const QString& folder, std::optional<QString> sub = std::nullopt) {
        ArchiveCalls.ChooseDirectory = [this, folder, sub](const QString& title, QString& path, QString& subDir) {
            chooser << title + "|" + path + "|" + subDir;
            path = folder;
            if (sub) subDir = *sub;
            return true;
        };
    }
    // The settings viewer's side of an archive.
    struct RecordingViewer : ViewerServices {
        ArchiveTest* test;
        explicit RecordingViewer(ArchiveTest* t) : test(t) {}
        ~RecordingViewer() override { Viewer.Withdraw(this); }
        void SetProgress(const QString& text, bool) override { test->progress << text; }
        QString SelectedNodePath() override { return QStringLiteral("Machine\\Admin Template"); }
        void ResetSelectedGPOS(short k) override { test->viewer << "ResetSelectedGPOS " + QString::number(k); }
        void ShowData() override { test->viewer << "ShowData"; }
        QString CollectFolder() override { return test->collectFolder; }
        void ContinueCollect() override { test->continued = true; }
    };
    QStringList progress, viewer, chooser, windowRows;
    QString collectFolder;
    bool continued = false;
    RecordingViewer viewerWindow{this};
};

TEST_F(ArchiveTest, SaveAsWritesTheBaseDataSetWithItsTemplates) {
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "History", "C:\\Saved", MayExist);
    MakeFolder("C:\\Archives");
    Choose("  C:\\Archives ");
    const model::DataSetCopy base = model::Copy(0);
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate ADML File 'C:\\PolicyDefinitions\\EN-US\\orphan.adml'.");
    SaveArchive();

    ASSERT_EQ(chooser.size(), 1);
    const QStringList asked = chooser[0].split('|');
    EXPECT_EQ(asked[0], "Select directory to save data in ");
    EXPECT_EQ(asked[1], "C:\\Saved");
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d\\.\\d\\d$").match(asked[2]).hasMatch())
        << asked[2].toStdString();
    EXPECT_EQ(History(), "C:\\Archives");

    const QString archive = "C:\\Archives\\" + asked[2] + "\\";
    EXPECT_EQ(Lines(archive + "Version.txt"), QStringList{"V2"});
    EXPECT_EQ(Bytes(archive + "Version.txt"), "V2\r\n");
    // The snapshot files hold data set 0, whatever else is loaded.
    model::NewModel();
    LoadSnapshotFolder(0, archive.chopped(1));
    for (auto& ou : OU) ou.Level = ou.Parent > 0 ? 1 : 0;
    model::ExpectSame(base, model::Copy(0));

    // .adm files only of the GPO with administrative-template rows; other files stay behind.
    EXPECT_EQ(Lines(archive + "CORP\\" + G2 + "\\ADM\\system.adm"), (QStringList{"CLASS MACHINE", G2}));
    EXPECT_FALSE(QFile::exists(ToLinuxPath(archive + "CORP\\" + G2 + "\\ADM\\notes.txt")));
    EXPECT_FALSE(QFile::exists(ToLinuxPath(archive + "CORP\\" + G1)));                       // empty
    EXPECT_TRUE(QFile::exists(ToLinuxPath(archive + "CORP\\" + G3 + "\\ADM\\system.adm")));  // User side rows

    // ADMX files with their language files, the missing culture falling back to EN-US.
    const QString defs = archive + "PolicyDefinitions\\";
    for (const char* f : {"inetres.admx", "EN-US\\inetres.adml", "french.admx", "EN-US\\french.adml", "orphan.admx"})
        EXPECT_TRUE(QFile::exists(ToLinuxPath(defs + f))) << f;
    EXPECT_FALSE(QFile::exists(ToLinuxPath(defs + "fr-FR")));
    EXPECT_FALSE(QFile::exists(ToLinuxPath(defs + "unlisted.admx")));
    EXPECT_TRUE(progress.contains("Saving ADMX files..."));
    EXPECT_TRUE(progress.contains("Saving ADMX file: french"));
    EXPECT_TRUE(progress.contains("Saving ADM files for " + kSysvol + G2));
    // The last line under the tree says where the archive went.
    EXPECT_EQ(progress.mid(progress.size() - 2), (QStringList{"", "Archive saved in '" + archive.chopped(1) + "'"}));
}

// A catalogued file that uses a namespace the folder lacks is copied as it
// is; the line under the tree says so once, and no box stops the save.
TEST_F(ArchiveTest, AnADMXFileWhoseNamespaceTheFolderLacksIsCopiedAndNamedAtTheEnd) {
    MakeFolder("C:\\Archives");
    Choose("C:\\Archives", QStringLiteral("Gap"));
    WriteLines(ADMXDirectory + "\\samba.admx", {"<policyDefinitions/>"});
    WriteLines(ADMXDirectory + "\\EN-US\\samba.adml", {"<policyDefinitionResources/>"});
    ArchiveCalls.LoadADMXCatalogue = [](const QString&) {
        return std::vector<AdmxCatalogueEntry>{{"samba", "", true, {"Microsoft.Policies.Windows"}}};
    };
    SaveArchive();
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(ToLinuxPath("C:\\Archives\\Gap\\PolicyDefinitions\\samba.admx")));
    EXPECT_EQ(progress.last(),
              "Archive saved in 'C:\\Archives\\Gap'; ADMX files that use namespaces no file of the ADMX folder "
              "provides: samba (Microsoft.Policies.Windows)");
}

TEST_F(ArchiveTest, AnExistingArchiveIsReplacedOnlyWhenTheUserSaysSo) {
    IgnoreADMX = true;
    const QString folder = MakeFolder("C:\\Archives\\Monday");
    WriteLines(folder + "\\GPOInfo.TXT", {"the earlier archive"});
    Choose("C:\\Archives", QStringLiteral("Monday"));
    const QString question = "'C:\\Archives\\Monday' already contains an archive.\r\rDo you want to overwrite it?";
    testworld::Ui().AnswerMsgBox(vbNo, question);
    SaveArchive();
    EXPECT_EQ(Lines(folder + "\\GPOInfo.TXT"), QStringList{"the earlier archive"});
    EXPECT_FALSE(QFile::exists(ToLinuxPath(folder + "\\Version.txt")));

    testworld::Ui().AnswerMsgBox(vbYes, question);
    SaveArchive();
    EXPECT_EQ(Lines(folder + "\\GPOInfo.TXT").size(), 4);  // title and three GPOs
    EXPECT_EQ(Lines(folder + "\\Version.txt"), QStringList{"V2"});
    EXPECT_FALSE(QFile::exists(ToLinuxPath(folder + "\\PolicyDefinitions")));

    // An empty sub-folder name saves into the chosen folder itself.
    MakeFolder("C:\\Plain");
    Choose("C:\\Plain", QString());
    SaveArchive();
    EXPECT_TRUE(QFile::exists(ToLinuxPath("C:\\Plain\\GPOInfo.TXT")));

    // Cancelled: nothing is written, History stays.
    const QString history = History();
    ArchiveCalls.ChooseDirectory = [](const QString&, QString&, QString&) { return false; };
    SaveArchive();
    EXPECT_EQ(History(), history);
}

TEST_F(ArchiveTest, CollectModeWritesReferencesForTemplatesAlreadyCopied) {
    IgnoreADMX = true;
    CollectMode = true;
    const QString collect = MakeFolder("C:\\Collect");
    collectFolder = collect;
    // Both GPOs with template rows hold the same system.adm, written a
    // second apart; a file of another length is copied.
    WriteLines(kSysvol + G3 + "\\ADM\\system.adm", {"CLASS MACHINE", G2});
    const QDateTime t = QDateTime::currentDateTime().addDays(-3);
    SetTime(kSysvol + G2 + "\\ADM\\system.adm", t);
    SetTime(kSysvol + G3 + "\\ADM\\system.adm", t.addSecs(1));
    WriteLines(kSysvol + G3 + "\\ADM\\inetres.adm", {"other"});
    SaveArchive();
    const QString archive = collect + "\\Data\\CORP\\";
    EXPECT_EQ(Lines(archive + G2 + "\\ADM\\system.adm"), (QStringList{"CLASS MACHINE", G2}));
    EXPECT_EQ(Lines(archive + G3 + "\\ADM\\system.adm"), QStringList{"CORP\\" + G2 + "\\ADM\\system.adm"});
    EXPECT_EQ(Lines(archive + G3 + "\\ADM\\inetres.adm"), QStringList{"other"});
    EXPECT_TRUE(continued);
    EXPECT_TRUE(chooser.isEmpty());

    // Collecting again into the same folder replaces its data without a
    // question (the scripted Ui fails on one).
    QFile::remove(ToLinuxPath(collect + "\\Data\\Version.txt"));
    continued = false;
    SaveArchive();
    EXPECT_EQ(Lines(collect + "\\Data\\Version.txt"), QStringList{"V2"});
    EXPECT_TRUE(continued);
}

TEST_F(ArchiveTest, LoadAltArchiveFillsDataSetOne) {
    IgnoreADMX = true;
    MakeFolder("C:\\Archives");
    Choose("C:\\Archives", QStringLiteral("Base"));
    SaveArchive();
    const model::DataSetCopy base = model::Copy(0);

    // Chosen: the archive's PolicyDefinitions folder; the archive above it is offered.
    Choose("C:\\Archives\\Base\\PolicyDefinitions");
    MakeFolder("C:\\Archives\\Base\\PolicyDefinitions");
    // The offer alone: a folder that is no archive is not one of an earlier version.
    testworld::Ui().AnswerMsgBox(vbYes,
                                 "'C:\\Archives\\Base\\PolicyDefinitions' does not contain a proper archive.\r\r"
                                 "But directory 'C:\\Archives\\Base' does.\r\rWould you like me to load that one?");
    ArchiveDataFolder = "C:\\Earlier";
    short k = 1;
    LoadHistory(k);

    EXPECT_EQ(chooser.last(), "Select directory to be reloaded|C:\\Archives|");
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(SourceFolder, "C:\\Archives\\Base");
    EXPECT_EQ(DataSetDescription[1], "C:\\Archives\\Base");
    EXPECT_EQ(History(), "C:\\Archives");
    EXPECT_EQ(ArchiveDataFolder, "C:\\Earlier");  // no replication report in this one
    EXPECT_EQ(viewer, (QStringList{"ResetSelectedGPOS 1", "ShowData", "CheckSynch"}));
    EXPECT_EQ(windowRows, FindingRows());
    // Data set 1 is the archive; data set 0 stays; the GPOs' files are the archive's.
    model::DataSetCopy loaded = model::Copy(1);
    for (auto& g : loaded.gpos) {
        EXPECT_EQ(g.RootDirectory, "C:\\Archives\\Base\\CORP\\");
        g.RootDirectory = kSysvol;
    }
    model::ExpectSame(base, loaded);
    model::ExpectSame(base, model::Copy(0));
    EXPECT_TRUE(QFile::exists(ToLinuxPath(GPOs[size_t(FirstGPO[1] + 2)].RootDirectory + G2 + "\\ADM\\system.adm")));
}

// A multi-string value holds a NUL between its strings (as the Registry.pol
// reader gives it), and Save As writes it so: the archive loads back whole.
TEST_F(ArchiveTest, AMultiStringValueIsSavedAndLoadedBackWithItsSeparators) {
    IgnoreADMX = true;
    MakeFolder("C:\\Archives");
    ASSERT_GT(NumSettings[0], 0);
    SettingEntry& multi = Settings[size_t(FirstSettings[0] + 1)];
    multi.Type = QStringLiteral("REG_MULTI_SZ");
    multi.Value = QStringLiteral("first") + QChar(0) + QStringLiteral("second");
    Choose("C:\\Archives", QStringLiteral("Multi"));
    SaveArchive();
    const model::DataSetCopy base = model::Copy(0);

    Choose("C:\\Archives\\Multi");
    testworld::Ui().Clear();
    short k = 1;
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(DataSetDescription[1], "C:\\Archives\\Multi");
    model::DataSetCopy loaded = model::Copy(1);
    for (auto& g : loaded.gpos) g.RootDirectory = kSysvol;
    model::ExpectSame(base, loaded);
}

TEST_F(ArchiveTest, FoldersThatAreNoArchive) {
    IgnoreADMX = true;
    MakeFolder("C:\\Archives");
    Choose("C:\\Archives", QStringLiteral("Old"));
    SaveArchive();
    QFile::remove(ToLinuxPath("C:\\Archives\\Old\\Version.txt"));
    WriteLines("C:\\Archives\\Old\\Synchreport.txt", {"report"});
    const QString earlier =
        "This archive was created using an earlier version of Varnek\r\r"
        "Some minor formatting differences may be apparent when comparing policies";

    // An archive of an earlier version loads after a note, and its report is kept.
    Choose("C:\\Archives\\Old");
    testworld::Ui().AnswerMsgBox(vbOK, earlier);
    short k = 0;
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(ArchiveDataFolder, "C:\\Archives\\Old");
    EXPECT_EQ(NumGPO[0], 3);

    // The offer declined: nothing loaded.
    viewer.clear();
    MakeFolder("C:\\Archives\\Old\\Sub");
    Choose("C:\\Archives\\Old\\Sub");
    testworld::Ui().AnswerMsgBox(vbNo, "But directory 'C:\\Archives\\Old' does.");
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_TRUE(viewer.isEmpty());

    // Typed or pasted with "/": the parent is still offered, a Windows path in its one form.
    const QString linuxSub = ToLinuxPath("C:\\Archives\\Old\\Sub");
    const QString linuxOld = linuxSub.left(linuxSub.lastIndexOf('/'));
    for (const auto& [typed, offered] :
         {std::pair<QString, QString>{"C:/Archives/Old/Sub/",
                                      "'C:\\Archives\\Old\\Sub' does not contain a proper "
                                      "archive.\r\rBut directory 'C:\\Archives\\Old' does."},
          {linuxSub, "But directory '" + linuxOld + "' does."}}) {
        SCOPED_TRACE(typed.toStdString());
        Choose(typed);
        CancelFlag = 0;
        testworld::Ui().AnswerMsgBox(vbNo, offered);
        LoadHistory(k);
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_TRUE(viewer.isEmpty());
    }

    // No archive anywhere up the path; an archive without LinkInfo.TXT.
    MakeFolder("C:\\Nothing\\Here");
    Choose("C:\\Nothing\\Here");
    testworld::Ui().AnswerMsgBox(vbOK, "C:\\Nothing\\Here does not contain a proper archive");
    CancelFlag = 0;
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, VbTrue);
    QFile::remove(ToLinuxPath("C:\\Archives\\Old\\LinkInfo.Txt"));
    Choose("C:\\Archives\\Old");
    testworld::Ui().AnswerMsgBox(vbOK, "C:\\Archives\\Old does not contain a proper archive");
    CancelFlag = 0;
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_TRUE(viewer.isEmpty());

    // The chooser cancelled.
    CancelFlag = 0;
    ArchiveCalls.ChooseDirectory = [](const QString&, QString&, QString&) { return false; };
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, VbTrue);
}

// Folders that hold the archive's files but not what a save writes: bytes of
// no snapshot, files cut short. One box names the first bad file and line;
// the data set shown stays, and nothing reaches the registry.
TEST_F(ArchiveTest, ForeignOrDamagedFilesAreRefusedAndTheDataSetKept) {
    IgnoreADMX = true;
    MakeFolder("C:\\Archives");
    Choose("C:\\Archives", QStringLiteral("Good"));
    SaveArchive();
    const model::DataSetCopy shown = model::Copy(0);
    const QString good = "C:\\Archives\\Good\\";

    // Random bytes in every file, the version file kept.
    const QString garbage = MakeFolder("C:\\Archives\\Garbage") + "\\";
    QByteArray noise;
    quint32 x = 2463534242u;
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise.append(char(x & 0xFF));
    }
    for (const QString& f : {SettingsFile, GpoInfoFile, LinkInfoFile, SidInfoFile})
        testworld::WriteFile(ToLinuxPath(garbage + f), noise);
    WriteLines(garbage + "Version.txt", {"V2"});

    // The saved archive with one file cut in the middle of its last line.
    struct Case {
        const char* name;
        QString folder;
        QString box;
    };
    std::vector<Case> cases = {
        {"garbage", garbage.chopped(1), "'" + garbage + SettingsFile + "' is not a snapshot file: line 1 "}};
    for (const QString& f : {SettingsFile, GpoInfoFile, LinkInfoFile}) {
        const QString cut = MakeFolder("C:\\Archives\\Cut " + f) + "\\";
        for (const QString& g : {SettingsFile, GpoInfoFile, LinkInfoFile, SidInfoFile, QStringLiteral("Version.txt")})
            QFile::copy(ToLinuxPath(good + g), ToLinuxPath(cut + g));
        const QByteArray whole = Bytes(good + f);
        QFile::remove(ToLinuxPath(cut + f));
        testworld::WriteFile(ToLinuxPath(cut + f), whole.left(whole.size() - 5));
        const qsizetype lines = whole.count('\n');
        cases.push_back({"cut", cut.chopped(1),
                         "'" + cut + f + "' is not a snapshot file: line " + QString::number(lines) +
                             " is cut short: the file ends inside it."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        testworld::Ui().Clear();
        viewer.clear();
        Choose(c.folder);
        CancelFlag = 0;
        testworld::Ui().AnswerMsgBox(vbOK, c.box);
        short k = 0;
        LoadHistory(k);
        EXPECT_EQ(CancelFlag, VbTrue);
        ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
        EXPECT_TRUE(
            testworld::Ui().MsgBoxTexts().front().endsWith("The archive is not loaded; the data shown is kept."));
        EXPECT_TRUE(viewer.isEmpty());
        model::ExpectSame(shown, model::Copy(0));
        EXPECT_EQ(LoadedArchiveFolder, QString());
    }

    // The whole archive still loads, without a word.
    testworld::Ui().Clear();
    Choose(good.chopped(1));
    CancelFlag = 0;
    short k = 0;
    LoadHistory(k);
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(NumGPO[0], 3);
}

// Save As: the sub-folder is a name, never a path somewhere else.
TEST_F(ArchiveTest, ASubFolderNameThatIsAPathIsRefused) {
    IgnoreADMX = true;
    const QString parent = MakeFolder("C:\\Archives");
    const QStringList before = QDir(ToLinuxPath(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& typed : {QStringLiteral("C:\\tmp\\x\\arch"), QStringLiteral("D:"), QStringLiteral("a/b"),
                                 QStringLiteral("..\\up"), QStringLiteral("..")}) {
        SCOPED_TRACE(typed.toStdString());
        testworld::Ui().Clear();
        Choose(parent, typed);
        testworld::Ui().AnswerMsgBox(vbOK, "The sub-folder name '" + typed + "' is not a folder name");
        SaveArchive();
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
        EXPECT_EQ(QDir(ToLinuxPath(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QFile::exists(ToLinuxPath("C:\\tmp")));
    }
    // A plain name is saved there, and the line under the tree says where.
    Choose(parent, QStringLiteral("Friday"));
    SaveArchive();
    EXPECT_TRUE(QFile::exists(ToLinuxPath(parent + "\\Friday\\GPOInfo.TXT")));
    EXPECT_EQ(progress.last(), "Archive saved in 'C:\\Archives\\Friday'");
}

// A template the save could not copy (the user gave up at the box) ends
// the save: no file of the archive is put in place, the folder is as it
// was, and the line under the tree says so.
TEST_F(ArchiveTest, ATemplateThatCouldNotBeCopiedLeavesTheFolderAsItWas) {
    const QString parent = MakeFolder("C:\\Archives");
    const struct {
        const char* name;
        QString blocked;  // a folder where the copy must write a file
    } cases[] = {
        {"an .adm file", "\\CORP\\" + G2 + "\\ADM\\system.adm"},
        {"an .admx file", "\\PolicyDefinitions\\inetres.admx"},
        {"an .adml file", "\\PolicyDefinitions\\EN-US\\french.adml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = QString::fromLatin1(c.name).remove(' ').remove('.');
        testworld::Ui().Clear();
        MakeFolder(parent + "\\" + sub + c.blocked);
        const QStringList before = Entries(parent + "\\" + sub);
        Choose(parent, sub);
        testworld::Ui().AnswerMsgBox(vbIgnore, "Error saving " + parent + "\\" + sub + c.blocked + ": " +
                                                   QString::fromLocal8Bit(std::strerror(EISDIR)));
        SaveArchive();
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join(" // ").toStdString();
        EXPECT_EQ(progress.last(), "Archive not saved in 'C:\\Archives\\" + sub +
                                       "': a file of it could not be written; the folder is as it was");
        EXPECT_EQ(Entries(parent + "\\" + sub), before);
    }
}

// Save As over an earlier archive when the disk fills at each file of the
// new one in turn (the snapshot files, the template copies, Version.txt):
// one box names the file and the system's reason, and the earlier archive
// is byte for byte as it was, with nothing new beside it.
TEST_F(ArchiveTest, SaveAsOverAnArchiveOnAFullDiskKeepsTheEarlierArchive) {
    const QString orphan = "Unable to locate ADML File 'C:\\PolicyDefinitions\\EN-US\\orphan.adml'.";
    // The files the save writes, in its order.
    const QStringList order = {"Settings.Txt",
                               "GPOInfo.TXT",
                               "LinkInfo.Txt",
                               "SIDInfo.Txt",
                               "CORP\\" + G2 + "\\ADM\\system.adm",
                               "CORP\\" + G3 + "\\ADM\\system.adm",
                               "PolicyDefinitions\\french.admx",
                               "PolicyDefinitions\\EN-US\\french.adml",
                               "PolicyDefinitions\\inetres.admx",
                               "PolicyDefinitions\\EN-US\\inetres.adml",
                               "PolicyDefinitions\\orphan.admx",
                               "Version.txt"};
    // The later templates differ from those the earlier archive copied.
    const auto laterTemplates = [this] {
        for (const QString& g : {G2, G3}) WriteLines(kSysvol + g + "\\ADM\\system.adm", {"CLASS USER", g, "later"});
        for (const char* f :
             {"inetres.admx", "french.admx", "orphan.admx", "EN-US\\inetres.adml", "EN-US\\french.adml"})
            WriteLines(ADMXDirectory + "\\" + f, {"<later/>", f});
    };
    // What the later archive's files take on a sound disk.
    MakeFolder("C:\\Sound");
    Choose("C:\\Sound", QStringLiteral("Later"));
    laterTemplates();
    testworld::Ui().AnswerMsgBox(vbOK, orphan);
    SaveArchive();
    ASSERT_EQ(progress.last(), "Archive saved in 'C:\\Sound\\Later'");
    std::vector<qint64> sizes;
    for (const QString& f : order) {
        sizes.push_back(Bytes("C:\\Sound\\Later\\" + f).size());
        ASSERT_GT(sizes.back(), 0) << f.toStdString();
    }
    const model::DataSetCopy later = model::Copy(0);

    const QString parent = MakeFolder("C:\\Archives");
    const QString archive = parent + "\\Old\\";
    for (size_t failing = 0; failing < size_t(order.size()); ++failing) {
        const QString file = order[qsizetype(failing)];
        SCOPED_TRACE(file.toStdString());
        testworld::Ui().Clear();
        QDir(ToLinuxPath(archive)).removeRecursively();
        testworld::FullDisk disk(ToLinuxPath(parent));
        // The earlier archive: one GPO fewer, the earlier templates.
        for (const QString& g : {G2, G3}) WriteLines(kSysvol + g + "\\ADM\\system.adm", {"CLASS MACHINE", g});
        for (const char* f :
             {"inetres.admx", "french.admx", "orphan.admx", "EN-US\\inetres.adml", "EN-US\\french.adml"})
            WriteLines(ADMXDirectory + "\\" + f, {"<earlier/>"});
        NumGPO[0] -= 1;
        Choose(parent, QStringLiteral("Old"));
        testworld::Ui().AnswerMsgBox(vbOK, orphan);
        SaveArchive();
        NumGPO[0] += 1;
        ASSERT_EQ(progress.last(), "Archive saved in 'C:\\Archives\\Old'");
        std::map<QString, QByteArray> earlier;
        for (const QString& f : order) earlier[f] = Bytes(archive + f);
        const QStringList entries = disk.Entries();

        testworld::Ui().Clear();
        laterTemplates();
        model::ExpectSame(later, model::Copy(0));
        disk.FailFrom(failing, sizes);
        testworld::Ui().AnswerMsgBox(vbYes, "'C:\\Archives\\Old' already contains an archive.");
        if (failing > size_t(order.indexOf("PolicyDefinitions\\orphan.admx")))
            testworld::Ui().AnswerMsgBox(vbOK, orphan);
        testworld::Ui().AnswerMsgBox(
            vbIgnore, "Error saving " + archive + file + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
        SaveArchive();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        // The question, the one failure and the note of the missing language file.
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(),
                  failing > size_t(order.indexOf("PolicyDefinitions\\orphan.admx")) ? 3 : 2)
            << testworld::Ui().MsgBoxTexts().join(" // ").toStdString();
        EXPECT_EQ(progress.last(),
                  "Archive not saved in 'C:\\Archives\\Old': a file of it could not be written; the "
                  "folder is as it was");
        for (const QString& f : order) EXPECT_EQ(Bytes(archive + f), earlier[f]) << f.toStdString();
        EXPECT_EQ(disk.Entries(), entries);
    }
}

// A sub-folder name longer than a folder name may be: one box names it and
// says why, and nothing is made.
TEST_F(ArchiveTest, ANameTooLongForAFolderGivesOneBoxSayingSo) {
    IgnoreADMX = false;
    const QString parent = MakeFolder("C:\\Archives");
    const QString name(256, QLatin1Char('n'));
    Choose(parent, name);
    testworld::Ui().AnswerMsgBox(vbOK, "Error saving C:\\Archives\\" + name + ": " +
                                           QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) +
                                           "\r\rNothing was saved.");
    SaveArchive();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1) << testworld::Ui().MsgBoxTexts().join(" // ").toStdString();
    EXPECT_EQ(Entries(parent), QStringList());
    EXPECT_TRUE(progress.last().startsWith("Archive not saved in "));
}
TEST_F(ArchiveTest, LocCopyDirCopiesATree) {
    WriteLines("C:\\Tree\\a.txt", {"a"});
    WriteLines("C:\\Tree\\Sub\\Deeper\\b.adm", {"b"});
    QFile::link(ToLinuxPath("C:\\Tree\\Sub"), ToLinuxPath("C:\\Tree\\Loop"));
    LocCopyDir("C:\\Tree", "C:\\Copy\\Tree");
    EXPECT_EQ(Lines("C:\\Copy\\Tree\\a.txt"), QStringList{"a"});
    EXPECT_EQ(Lines("C:\\Copy\\Tree\\Sub\\Deeper\\b.adm"), QStringList{"b"});
    EXPECT_FALSE(QFile::exists(ToLinuxPath("C:\\Copy\\Tree\\Loop")));
}

}  // namespace

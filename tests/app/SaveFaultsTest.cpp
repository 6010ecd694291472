// Every save of the program on a disk that is full and through a symbolic
// link. On a full disk a save says which file failed and why, and every file
// it would replace keeps the bytes it had; a file of the folder that is a
// link to a file elsewhere is replaced by a file of its own, and the file it
// pointed to keeps its bytes. Run as root the full disk is a real one (a
// small tmpfs mounted on the save's folder and filled to its last byte);
// otherwise the platform's writes are made to fail as a full disk fails.
#define ADM_FIXTURES testworld::Fixture(QStringLiteral("writers/adm"))
#include "../acquisition/ModelBuilder.h"
#include "../admleditor/ADMLDialogTestSupport.h"
#include "../templatemodel/AdmTestSupport.h"
#include "../writers/WriterTestSupport.h"
#include "FullDisk.h"

#include "acquisition/Archive.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Snapshot.h"
#include "acquisition/ViewerServices.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/NewADMXFile.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/RegeditGood.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogOptions.h"
#include "logviewer/LogRules.h"
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/Win32Errors.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"
#include "writers/ZConvertADMForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

// RunSave looks for these system texts inside each failure box. A save therefore has to pass on
// the reason of the failed write, and a read-only disk reported as a full one fails the test.
const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
const QString kReadOnly = QString::fromLocal8Bit(std::strerror(EROFS));

// The ADMX properties a new or converted file asks for, taken as offered.
void AnswerADMXPropertiesWithOk(ScriptedUi& ui) {
    ui.AnswerModal(
        [](QDialog* d) {
            auto* p = qobject_cast<ZADMXProperties*>(d);
            EXPECT_NE(p, nullptr);
            if (!p) return 0;
            // The click runs the dialog's own handler, and result() then hands on whatever that
            // handler decided instead of a fixed code.
            p->Command1[0]->click();
            return p->result();
        },
        QStringLiteral("ZADMXProperties"));
}

using testworld::FullDisk;

// One row of the table. RunSave calls arrange while writes still work and then save once under the
// chosen trouble. The rows are filled by position, so a new field belongs at the end, with a
// default, or every row has to change.
struct SavePath {
    const char* what;
    QString folder;                 // the Windows path of the folder the save writes in
    // Subfolders are written with a forward slash, which Under turns into a backslash. Each file
    // must exist and hold some bytes once arrange has run, as RunSave asserts.
    QStringList files;              // the files it replaces, below the folder
    std::function<void()> arrange;  // the earlier files and what the save needs
    std::function<bool()> save;     // true when the save reports success
    QString failure;                // what its box says when a write fails
    int answer;                     // the answer to that box
    // It stays at 1 even for rows that replace four or five files: after the first failure and its
    // answer, the save must not ask again for the remaining files.
    int boxes = 1;                  // how many such boxes a full disk gives
    QString then{};                 // a box of the caller's that follows them (answered OK)
    QString thenDialog{};           // a dialog of the caller's that follows them (closed)
    // This question is expected in the runs that succeed too, while then and thenDialog are
    // expected only after a failed write.
    QString askedFirst{};           // a question the save asks before it writes (answered Yes)
};

// FullDisk and ReadOnly must make the save fail; None and Link must let it succeed.
enum class Trouble { None, FullDisk, ReadOnly, Link };

// The editors' trees, made once for the rows that need one.
struct Trees {
    // Declared before adm, which is built on its address. Members are destroyed in reverse order,
    // so the widget outlives adm.
    QTreeWidget admWidget;
    TemplateTreeWidget adm{&admWidget};
    writertest::EditorTree admx;
};

// The settings viewer's side of Save As: the line under its tree.
struct ArchiveViewer : ViewerServices {
    QStringList progress;
    // The object is the registered viewer for exactly as long as it lives, so no later progress
    // call can reach a destroyed one.
    ArchiveViewer() { Viewer.Register(this); }
    ~ArchiveViewer() override { Viewer.Withdraw(this); }
    void SetProgress(const QString& text, bool) override { progress << text; }
};

// Save As into C:\Archives\Old, the chooser answering with it.
bool SaveArchiveAsOld(ArchiveViewer& viewer) {
    // The chooser answers without opening a window, and true stands for a choice made. The lambda
    // captures nothing, so it may stay installed after this function returns.
    ArchiveCalls.ChooseDirectory = [](const QString&, QString& path, QString& sub) {
        path = QStringLiteral("C:\\Archives");
        sub = QStringLiteral("Old");
        return true;
    };
    // Arrange has already saved once through this function. Without the clearing, the success line
    // of that save would still be in the list and a failed second save would count as saved.
    viewer.progress.clear();
    SaveArchive();
    return viewer.progress.contains(QStringLiteral("Archive saved in 'C:\\Archives\\Old'"));
}

// One data set of one GPO, as the snapshot and archive rows save it.
void OneGpoDataSet() {
    // The model is rebuilt from nothing, so a row does not depend on what earlier rows left. The
    // one GPO is the entry GPOs[1], which the rows rename from Earlier to Later so that the second
    // save has different bytes to write.
    model::NewModel();
    MoveOtherDataSetToFront(0);
    model::GpoSpec a;
    a.guid = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");
    a.name = QStringLiteral("Earlier");
    a.listed = {{0, 8}};
    a.rows = {model::Row(0, 8, QStringLiteral("Software\\X"), QStringLiteral("Text"), QStringLiteral("earlier"))};
    model::AddGpo(a);
    SetDataSetCounts(0);
}

// every and base of the writer fixture loaded in the template editor.
void LoadEveryAndBase(Trees& trees) {
    writertest::PlaceEvery();
    // The fixture's reference to a file it does not load.
    testworld::Ui().AnswerModal([](QDialog*) { return 0; }, QStringLiteral("ADMXResolveErrors"));
    writertest::LoadFolder(trees.admx, {QStringLiteral("every"), QStringLiteral("base")});
    // Leniency is off when this returns, so a caller that still needs it must switch it on again,
    // as the ADML editor's row does.
    testworld::Ui().SetLenientMsgBoxes(false);
}

// The lambdas keep references to trees and viewer, so both must outlive the returned rows. Nothing
// is arranged or saved while the table is built; that happens row by row in RunSave.
std::vector<SavePath> SavePaths(Trees& trees, ArchiveViewer& viewer) {
    std::vector<SavePath> paths;
    paths.push_back({"the .adm save",
                     QStringLiteral("C:\\Templates"),
                     {QStringLiteral("saved.adm")},
                     [&trees] {
                         // The rows share one Trees and the global template model, so both are
                         // emptied before loading. The file loaded next is then number 1, the
                         // index used for the change below and for the save.
                         ResetTemplateModel();
                         ADMSpecialStrings.assign(1, ADMSpecialString{});
                         ResetTemplateTree(trees.adm);
                         admtest::Place(QStringLiteral("C:\\Templates\\saved.adm"),
                                        admtest::FixtureBytes(QStringLiteral("allparts.adm")));
                         LoadADMFile(QStringLiteral("C:\\Templates\\saved.adm"), trees.adm);
                         // A change the save must write.
                         TemplateFiles[1].Changed = true;
                         EditTextParts[1].Default = QStringLiteral("changed");
                     },
                     [&trees] { return SaveADMFile(1, trees.adm); },
                     QStringLiteral("Error saving C:\\Templates\\saved.adm: "),
                     vbCancel});
    // The failure text stops after the folder, so the box may name either of the two files.
    paths.push_back({"the ADMX and ADML save",
                     writertest::Folder,
                     {QStringLiteral("every.admx"), QStringLiteral("en-US/every.adml")},
                     [&trees] { LoadEveryAndBase(trees); },
                     [&trees] { return writertest::Save(trees.admx, writertest::FileNamed(QStringLiteral("every"))); },
                     QStringLiteral("Error saving ") + writertest::Folder + QStringLiteral("\\"),
                     vbOK});
    // The single box names Settings.Txt and is answered with Ignore. The save must still report
    // that not everything was saved, and the other three files must keep their bytes as well.
    paths.push_back({"the snapshot's four data files",
                     QStringLiteral("C:\\Snap"),
                     {QStringLiteral("Settings.Txt"), QStringLiteral("GPOInfo.TXT"), QStringLiteral("LinkInfo.Txt"),
                      QStringLiteral("SIDInfo.Txt")},
                     [] {
                         QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Snap")));
                         OneGpoDataSet();
                         ASSERT_TRUE(SaveSnapshot(QStringLiteral("C:\\Snap\\"), 0).AllSaved());
                         GPOs[1].name = QStringLiteral("Later");
                     },
                     [] { return SaveSnapshot(QStringLiteral("C:\\Snap\\"), 0).AllSaved(); },
                     QStringLiteral("Error saving C:\\Snap\\Settings.Txt: "),
                     vbIgnore});
    paths.push_back({"the rule file",
                     RegeditTxtFolder(),
                     {QStringLiteral("Format.Txt")},
                     [] {
                         // The earlier file is written directly and not through SaveLogRules. Only
                         // entry 1 of LogRules is filled in below, with texts that differ from
                         // this file, so a write that got through would change the bytes.
                         testworld::WriteFile(ToLinuxPath(UserRuleFile()),
                                              "[Entry]\r\nDisplay = Earlier\r\nLevel = 1\r\nScanPre =Earlier\r\n");
                         LogRules.assign(2, LogRule{});
                         LogRules[1].Display = QStringLiteral("Later");
                         LogRules[1].ScanPre = QStringLiteral("Later");
                         LogRules[1].Level = 1;
                     },
                     [] { return SaveLogRules(); },
                     QStringLiteral("Unable to save the rules to '"),
                     vbOK});
    // This is a Linux path, unlike a folder such as C:\Templates, but it goes through ToLinuxPath
    // in RunSave and Under like the others.
    const QString hives =
        testworld::World() + QStringLiteral("/machines/") + testworld::Computer() + QStringLiteral("/registry");
    // Makes sure that the hive file exists with a value in it before writes start to fail.
    // SetRegString reports through the global RegResult, which has to be read straight after the
    // call.
    const auto earlierHive = [] {
        SetRegString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Saved"), QStringLiteral("Value"),
                     QStringLiteral("earlier"), MayExist);
        ASSERT_EQ(RegResult, ERROR_SUCCESS);
    };
    // A failed write gives two boxes here: the one about the registry file, answered with Ignore,
    // and then the caller's "Unable to Add Data:". RunSave thus expects 1 + 1 = 2 and takes off
    // the last before it looks for the reason.
    paths.push_back(
        {"a registry write",
         hives,
         {QStringLiteral("HKEY_LOCAL_MACHINE.reg")},
         earlierHive,
         [] {
             SetRegString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Saved"), QStringLiteral("Value"),
                          QStringLiteral("later"), MayExist);
             return RegResult == ERROR_SUCCESS;
         },
         QStringLiteral("Unable to save the registry file '") + hives + QStringLiteral("/HKEY_LOCAL_MACHINE.reg'"),
         vbIgnore,
         1,
         QStringLiteral("Unable to Add Data:")});
    // The log options' writes: a failed one goes to the failed-updates list.
    paths.push_back({"a recorded registry write (log options)",
                     hives,
                     {QStringLiteral("HKEY_LOCAL_MACHINE.reg")},
                     [earlierHive] {
                         earlierHive();
                         // One blank entry is the starting state, so a size of 1 after the save
                         // means that no update failed and a size of 2 means that one did.
                         FailedRegUpdates.assign(1, FailedRegUpdate());
                     },
                     [] {
                         AddDWordOnMachine(QString(), HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Saved"),
                                           QStringLiteral("TraceLevel"), 2, true, ConnectReport::OncePerMachine);
                         if (FailedRegUpdates.size() == 1) return true;
                         EXPECT_EQ(FailedRegUpdates.size(), 2u);
                         EXPECT_EQ(FailedRegUpdates.back().ValueName, QStringLiteral("TraceLevel"));
                         EXPECT_EQ(FailedRegUpdates.back().Error, ERROR_CANTWRITE);
                         return false;
                     },
                     QStringLiteral("Unable to save the registry file '"),
                     vbIgnore});
    paths.push_back({"the ADML editor's save (Save ADML Files)",
                     writertest::Folder,
                     {QStringLiteral("en-US/every.adml")},
                     [&trees] {
                         LoadEveryAndBase(trees);
                         // LoadEveryAndBase has just switched leniency off, so it is switched on
                         // again before the languages are loaded.
                         testworld::Ui().SetLenientMsgBoxes(true);
                         LoadADMLLanguages(trees.admx.tree);
                         // A text of every retyped in its own language.
                         const qint32 every = writertest::FileNamed(QStringLiteral("every"));
                         const qint32 en = LanguageNumber(QStringLiteral("en-US"));
                         // Takes the first string of the every file that has a text, retypes it in
                         // en-US and stops; one changed text is enough to make the saved file
                         // differ.
                         for (size_t i = 1; i < StringTable.size(); ++i) {
                             if (StringTable[i].OwnerFile != every || StringTable[i].Text.isEmpty()) continue;
                             qint32 index = qint32(i);
                             SaveADMLString(index, en, QStringLiteral("Retyped"));
                             break;
                         }
                         // The first index is the language and the second the file. The save
                         // dialog must then list a row for en-US and every, or the save below
                         // reports failure.
                         ADMLChanged[size_t(en)][size_t(every)].Changed = true;
                     },
                     [&trees] {
                         bool ownCultureWritten = false;
                         // The flag starts as cancelled, and 0 afterwards is what counts as
                         // success. A save that breaks off without clearing it is therefore seen
                         // as failed.
                         CancelFlag = VbTrue;
                         ZSaveADMLFiles dialog(trees.admx.tree, ownCultureWritten);
                         QTreeWidgetItem* row = admldialogtest::FindRow(dialog.ListView1, QStringLiteral("en-US"),
                                                                        QStringLiteral("every"));
                         EXPECT_NE(row, nullptr);
                         if (!row) return false;
                         dialog.OkCmd->click();
                         return CancelFlag == 0;
                     },
                     QStringLiteral("Error saving ") + writertest::Folder + QStringLiteral("\\"),
                     vbOK});
    // The editor window's conversion makes a new ADMX file; its first save
    // (on a sound disk) leaves the files a later save must keep.
    paths.push_back({"the conversion of an .adm file, saved again",
                     writertest::Folder,
                     {QStringLiteral("allparts.admx"), QStringLiteral("en-US/allparts.adml")},
                     [] {
                         // A main screen left from an earlier run is deleted before a new one is
                         // asked for. Deleting a null pointer does nothing, so this also holds
                         // when there is none.
                         delete TheZMainScreen.data();
                         ResetTemplateModel();
                         ADMXDirectory = writertest::Folder;
                         DefaultLanguage = QStringLiteral("en-US");
                         QuintalMode = true;
                         QDir().mkpath(ToLinuxPath(writertest::Folder + QStringLiteral("\\en-US")));
                         ZMainScreen& w = *static_cast<ZMainScreen*>(ZMainScreenWindow(true));
                         auto& ui = testworld::Ui();
                         ui.SetLenientMsgBoxes(true);
                         admtest::Place(QStringLiteral("C:\\Templates\\allparts.adm"),
                                        admtest::FixtureBytes(QStringLiteral("allparts.adm")));
                         // The chooser's answer has to be queued before AddFile_Click, and the
                         // answers for the two dialogs before the conversion is triggered, because
                         // these windows open inside those calls.
                         ui.AnswerFile(ToLinuxPath(QStringLiteral("C:\\Templates\\allparts.adm")));
                         w.AddFile_Click();
                         ui.AnswerModal(
                             [](QDialog* d) {
                                 auto* f = qobject_cast<ZConvertADMForm*>(d);
                                 EXPECT_NE(f, nullptr);
                                 if (!f || f->ListView1->topLevelItemCount() == 0) return 0;
                                 f->show();
                                 f->ListView1->topLevelItem(0)->setSelected(true);
                                 f->ConvertIt->click();
                                 return f->result();
                             },
                             QStringLiteral("ZConvertADMForm"));
                         AnswerADMXPropertiesWithOk(ui);
                         w.ConvertADMToADMX->trigger();
                         ui.SetLenientMsgBoxes(false);
                         const qint32 made = writertest::FileNamed(QStringLiteral("allparts"));
                         // Zero stands for no file of that name, so the conversion must have added
                         // one before its number is used as an index.
                         ASSERT_NE(made, 0);
                         ASSERT_TRUE(TemplateFiles[size_t(made)].IsADMX);
                         // SaveADMX is told what to save through globals. The file, the mode, the
                         // language and the written flags are all set again before the second
                         // save.
                         SaveFileIndex = made;
                         ADMLMode = 1;
                         SaveLanguageIndex = 0;
                         ResetWrittenFlags();
                         ASSERT_TRUE(SaveADMX(*w.TreeHost))
                             << ui.MsgBoxTexts().join(QStringLiteral(" // ")).toStdString();
                         // The first save has just written this file, so it is marked as changed
                         // once more for the save under test.
                         TemplateFiles[size_t(made)].Changed = true;
                     },
                     [] {
                         SaveFileIndex = writertest::FileNamed(QStringLiteral("allparts"));
                         ADMLMode = 1;
                         SaveLanguageIndex = 0;
                         ResetWrittenFlags();
                         return SaveADMX(*TheZMainScreen->TreeHost);
                     },
                     QStringLiteral("Error saving ") + writertest::Folder + QStringLiteral("\\"),
                     vbOK});
    paths.push_back({"a new ADMX file made over one on disk (Add New ADMX File, then its save)",
                     writertest::Folder,
                     {QStringLiteral("fresh.admx"), QStringLiteral("en-US/fresh.adml")},
                     [&trees] {
                         LoadEveryAndBase(trees);
                         admxtest::Place(writertest::Folder + QStringLiteral("\\fresh.admx"), "<policyDefinitions/>");
                         admxtest::Place(writertest::Folder + QStringLiteral("\\en-US\\fresh.adml"),
                                         "<policyDefinitionResources/>");
                         auto& ui = testworld::Ui();
                         ui.AnswerInput(QStringLiteral("fresh"),
                                        QStringLiteral("enter the name for the new ADMX file"));
                         ui.AnswerMsgBox(vbYes, QStringLiteral("Replace it?"));
                         AnswerADMXPropertiesWithOk(ui);
                         CancelFlag = VbTrue;
                         NewADMXFile(QString(), trees.admx.tree);
                         ASSERT_EQ(CancelFlag, 0);
                         // RunSave clears the queue after arrange, so this is the place to notice
                         // that the name, the replace question or the properties dialog was never
                         // asked for.
                         ASSERT_TRUE(ui.AllAnswered());
                     },
                     [&trees] { return writertest::Save(trees.admx, writertest::FileNamed(QStringLiteral("fresh"))); },
                     QStringLiteral("Error saving ") + writertest::Folder + QStringLiteral("\\"),
                     vbOK});
    paths.push_back(
        {"archive Save As over an earlier archive",
         QStringLiteral("C:\\Archives"),
         {QStringLiteral("Old/Settings.Txt"), QStringLiteral("Old/GPOInfo.TXT"), QStringLiteral("Old/LinkInfo.Txt"),
          QStringLiteral("Old/SIDInfo.Txt"), QStringLiteral("Old/Version.txt")},
         [&viewer] {
             QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Archives")));
             IgnoreADMX = true;
             OneGpoDataSet();
             // This first Save As puts the archive in place, which is why the save under test
             // meets the question about an existing archive. Renaming the GPO afterwards gives
             // that save different contents.
             ASSERT_TRUE(SaveArchiveAsOld(viewer));
             GPOs[1].name = QStringLiteral("Later");
         },
         [&viewer] { return SaveArchiveAsOld(viewer); },
         QStringLiteral("Error saving C:\\Archives\\Old\\Settings.Txt: "),
         vbIgnore,
         1,
         QString(),
         QString(),
         QStringLiteral("'C:\\Archives\\Old' already contains an archive.")});
    paths.push_back(
        {"the log options window's OK",
         hives,
         {QStringLiteral("HKEY_LOCAL_MACHINE.reg")},
         [earlierHive] {
             earlierHive();
             EnvLogFrmPublic::MachineName.clear();
         },
         [] {
             EnvLogOptions options;
             // Flipping the box, whatever its state, gives the OK button a changed setting to
             // write.
             options.ActivateUserEnv->setChecked(!options.ActivateUserEnv->isChecked());
             options.Command1->click();
             return FailedRegUpdates.size() == 1;
         },
         QStringLiteral("Unable to save the registry file '") + hives + QStringLiteral("/HKEY_LOCAL_MACHINE.reg'"),
         vbIgnore,
         1,
         QString(),
         QStringLiteral("envStoredErrors")});
    return paths;
}

// For the archive row, the folder C:\Archives and the file Old/Settings.Txt become
// C:\Archives\Old\Settings.Txt, which is then mapped to the Linux path.
QString Under(const SavePath& p, const QString& file) {
    return ToLinuxPath(p.folder + QLatin1Char('\\') + QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

// lstat looks at the link itself, where stat would follow it and describe the target. A missing
// path also gives false, so RunSave checks separately that the file has contents.
bool IsLink(const QString& linuxPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(linuxPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void RunSave(const SavePath& p, Trouble trouble) {
    auto& ui = testworld::Ui();
    ui.Clear();
    const QString folder = ToLinuxPath(p.folder);
    std::unique_ptr<FullDisk> disk;
    const bool failing = trouble == Trouble::FullDisk || trouble == Trouble::ReadOnly;
    // The disk is made before arrange runs, so that the earlier files are created on it. Files
    // made first would be hidden underneath a file system mounted later.
    if (failing) disk = std::make_unique<FullDisk>(folder);
    ui.SetLenientMsgBoxes(true);
    p.arrange();
    // A failed ASSERT inside arrange leaves only that lambda, so it has to be asked for here. The
    // answer stays true for the rest of the test, so once one row has failed fatally the later
    // rows stop here too.
    if (::testing::Test::HasFatalFailure()) return;
    // Drops the boxes and answers left from arrange, so the counts below cover the save alone.
    ui.Clear();
    std::map<QString, QByteArray> earlier;
    for (const QString& f : p.files) {
        earlier[f] = testworld::ReadFile(Under(p, f));
        // An empty file would make the later comparison worthless, because lost contents would
        // look the same as kept ones.
        ASSERT_FALSE(earlier[f].isEmpty()) << f.toStdString();
    }
    const QString outside = testworld::Root() + QStringLiteral("/outside");
    if (trouble == Trouble::Link) {
        // Each file is a link to a file of the same bytes outside the folder.
        for (const QString& f : p.files) {
            // The slash becomes an underscore, so en-US/every.adml is kept outside as
            // en-US_every.adml and no subfolder is needed there.
            const QString away = outside + QLatin1Char('/') + QString(f).replace(QLatin1Char('/'), QLatin1Char('_'));
            testworld::WriteFile(away, earlier[f]);
            ASSERT_TRUE(QFile::remove(Under(p, f)));
            ASSERT_TRUE(QFile::link(away, Under(p, f)));
        }
    }
    if (!p.askedFirst.isEmpty()) ui.AnswerMsgBox(vbYes, p.askedFirst);
    QStringList entries;
    if (disk) {
        entries = disk->Entries();
        if (trouble == Trouble::ReadOnly)
            ASSERT_TRUE(disk->TurnReadOnly());
        else
            disk->Fill();
        // The answers are queued only when the save should fail. In the other runs such a box has
        // no answer waiting and also breaks the count of boxes.
        for (int b = 0; b < p.boxes; ++b) ui.AnswerMsgBox(p.answer, p.failure);
        if (!p.then.isEmpty()) ui.AnswerMsgBox(vbOK, p.then);
        if (!p.thenDialog.isEmpty()) ui.AnswerModal([](QDialog*) { return 0; }, p.thenDialog);
    }
    ui.SetLenientMsgBoxes(false);
    const bool saved = p.save();
    if (failing) {
        EXPECT_FALSE(saved);
        QStringList boxes = ui.MsgBoxTexts();
        // The question comes first and the caller's box last; both are taken off, so that the loop
        // checks only the boxes about the failed write. The tests for an empty list are needed
        // because a failed EXPECT does not stop the function.
        if (!p.askedFirst.isEmpty() && !boxes.isEmpty()) boxes.removeFirst();
        EXPECT_EQ(boxes.size(), p.boxes + (p.then.isEmpty() ? 0 : 1))
            << boxes.join(QStringLiteral(" // ")).toStdString();
        if (!p.then.isEmpty() && !boxes.isEmpty()) boxes.removeLast();
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.contains(p.failure)) << box.toStdString();
            EXPECT_TRUE(box.contains(trouble == Trouble::ReadOnly ? kReadOnly : kNoSpace)) << box.toStdString();
        }
        for (const QString& f : p.files) EXPECT_EQ(testworld::ReadFile(Under(p, f)), earlier[f]) << f.toStdString();
        // No temporary file is left behind.
        EXPECT_EQ(disk->Entries(), entries);
    } else {
        EXPECT_TRUE(saved);
        EXPECT_EQ(ui.MsgBoxTexts().size(), p.askedFirst.isEmpty() ? 0 : 1)
            << ui.MsgBoxTexts().join(QStringLiteral(" // ")).toStdString();
        for (const QString& f : p.files) {
            EXPECT_FALSE(testworld::ReadFile(Under(p, f)).isEmpty()) << f.toStdString();
            if (trouble != Trouble::Link) continue;
            // Writing through the link would leave the link in place and change the file outside,
            // so both sides are checked: the name in the folder is now a file of its own, and the
            // outside file still has its earlier bytes.
            EXPECT_FALSE(IsLink(Under(p, f))) << f.toStdString();
            const QString away = outside + QLatin1Char('/') + QString(f).replace(QLatin1Char('/'), QLatin1Char('_'));
            EXPECT_EQ(testworld::ReadFile(away), earlier[f]) << f.toStdString();
        }
    }
    EXPECT_TRUE(ui.AllAnswered());
    // Nothing of this row's folder is left for the next one.
    disk.reset();
    // The folder is removed after the disk has been released. An ASSERT that returns earlier skips
    // this step, though the unique_ptr still releases the disk.
    QDir(folder).removeRecursively();
}

// Every save of the rows in one trouble.
void RunEverySave(Trouble trouble) {
    InstallProgramWiring();
    Trees trees;
    ArchiveViewer viewer;
    // The rows run in table order on the same trees and globals, and each arrange runs just before
    // its own save.
    for (const SavePath& p : SavePaths(trees, viewer)) {
        SCOPED_TRACE(p.what);
        RunSave(p, trouble);
    }
}

TEST(SaveFaults, EverySaveOnAFullDiskKeepsTheEarlierFileAndSaysWhy) { RunEverySave(Trouble::FullDisk); }

// A read-only file system is said as such, never as a missing permission.
TEST(SaveFaults, EverySaveOnAReadOnlyFileSystemKeepsTheEarlierFileAndSaysWhy) {
    // The probe is a temporary that is gone at the end of this condition, before any row makes its
    // own disk.
    if (!FullDisk(testworld::Root() + QStringLiteral("/probe")).Mounted())
        GTEST_SKIP() << "a read-only file system can be mounted here only by root";
    RunEverySave(Trouble::ReadOnly);
}

TEST(SaveFaults, EverySaveReplacesALinkAndNeverWritesThroughIt) { RunEverySave(Trouble::Link); }

// The rows' saves succeed on a sound disk: the faults above are the disk's.
TEST(SaveFaults, EverySaveOnASoundDiskSucceeds) { RunEverySave(Trouble::None); }

}  // namespace

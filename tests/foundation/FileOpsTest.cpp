#include "TestWorld.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Dates.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Comparisons go through std::string so that a failed expectation prints readable text.
std::string S(const QString& s) { return s.toStdString(); }

// Linux path of C:\<rel> on this computer.
QString C(const QString& rel = QString()) {
    // Only rel has its backslashes turned into slashes. C("info\\f.bin") ends in /C$/info/f.bin,
    // whereas text appended to the result keeps its backslashes, which is how some tests create
    // Linux names that contain them.
    QString p = testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$");
    return rel.isEmpty() ? p : p + QLatin1Char('/') + QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Tests call this for folders they have not made, so they rely on WriteFile creating the parents.
void Write(const QString& rel, const QByteArray& bytes) { testworld::WriteFile(C(rel), bytes); }
void MakeFolders(const QString& rel) { QDir().mkpath(C(rel)); }
// QFileInfo::exists follows links and is false for a dangling one; the second check makes a link
// count as present whatever it points to.
bool Exists(const QString& linuxPath) { return QFileInfo::exists(linuxPath) || QFileInfo(linuxPath).isSymLink(); }

// The file should exist already, because ReadWrite would create a missing one; contents are kept,
// as nothing truncates them. A failed ASSERT here leaves only this helper, while the calling test
// is marked failed and runs on.
void SetTime(const QString& linuxPath, const QDateTime& t) {
    QFile f(linuxPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// Gives the box texts in the order they were shown, so comparing the whole list checks number,
// wording and sequence together.
std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const QString& t : testworld::Ui().MsgBoxTexts()) out.push_back(S(t));
    return out;
}

// The working directory belongs to the whole process and one test moves it into its own folder, so
// it is saved before and put back after each test.
class FileOps : public ::testing::Test {
protected:
    void SetUp() override { cwd_ = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(cwd_); }
    QString cwd_;
};
}  // namespace

// A call with a pattern starts a listing and calls with an empty text continue it. Files come
// first, an empty text marks their end, then folders follow up to a second empty text. Order
// ignores case, so B.txt stands between a.txt and c.TXT.
TEST_F(FileOps, MyDirHandsOutFilesThenFolders) {
    Write("list\\a.txt", "1");
    Write("list\\B.txt", "2");
    Write("list\\c.TXT", "3");
    MakeFolders("list\\d1");
    MakeFolders("list\\D2");
    std::vector<std::string> got;
    // The folder was created as "list"; asking for "List" shows that lookup ignores case.
    got.push_back(S(MyDir("C:\\List\\*.*")));
    // Six continuations after the first call give the seven results compared below: three names,
    // the end of the files, two folders and the final end.
    for (int i = 0; i < 6; ++i) got.push_back(S(MyDir("")));
    EXPECT_EQ(got, (std::vector<std::string>{"a.txt", "B.txt", "c.TXT", "", "d1", "D2", ""}));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // The second empty text closed the listing, so one more continuation has nothing to continue
    // and raises a box instead of quietly returning empty.
    testworld::Ui().AnswerMsgBox(vbOK, "MyDir2");
    EXPECT_EQ(S(MyDir("")), "");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{S("MyDir2 function was not initialised." + Cr + "Returning Null")}));

    // Folders at once with the folders-only flag; hidden entries are listed.
    MakeFolders("list\\.hidden");
    // With the flag there is no file phase and no empty text between files and folders; a.txt and
    // the others are passed over.
    EXPECT_EQ(S(MyDir("C:\\list\\*", true)), ".hidden");
    EXPECT_EQ(S(MyDir("", true)), "d1");
    EXPECT_EQ(S(MyDir("", true)), "D2");
    EXPECT_EQ(S(MyDir("", true)), "");
}

// A pattern without wildcards serves as an existence test. The answer is the name as stored on
// disk, not as asked, and an absent file, folder, drive or machine gives an empty text without a
// box.
TEST_F(FileOps, MyDirExistenceTests) {
    Write("data\\Report.TXT", "x");
    MakeFolders("data\\Sub");
    EXPECT_EQ(S(MyDir("C:\\data\\report.txt")), "Report.TXT");
    EXPECT_EQ(S(MyDir("C:\\data\\Sub")), "");  // a folder is no file
    EXPECT_EQ(S(MyDir("C:\\data\\*.doc")), "");
    EXPECT_EQ(S(MyDir("C:\\missing\\*.*")), "");
    EXPECT_EQ(S(MyDir("Q:\\anything\\x.txt")), "");
    EXPECT_EQ(S(MyDir("\\\\NOSUCHPC\\share\\x.txt")), "");
    EXPECT_EQ(S(MyDir(C("data") + "/*.txt")), "Report.TXT");  // native paths too
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// MyDir and MyDir1 each keep their own position. The calls are interleaved so that shared state
// would show: the continuation of MyDir must yield b although MyDir1 started on another folder in
// between.
TEST_F(FileOps, TwoListingsAreIndependent) {
    Write("one\\a", "");
    Write("one\\b", "");
    Write("two\\x", "");
    Write("two\\y", "");
    EXPECT_EQ(S(MyDir("C:\\one\\*")), "a");
    EXPECT_EQ(S(MyDir1("C:\\two\\*")), "x");
    EXPECT_EQ(S(MyDir("")), "b");
    EXPECT_EQ(S(MyDir1("")), "y");
}

TEST_F(FileOps, ListingLeavesOutNamesNoWindowsPathCanCarry) {
    Write("odd\\plain.txt", "");
    // The backslashes are appended after C() has done its replacing, so this is a single Linux
    // name inside "odd". Handed out by a listing and joined to the folder, it would read as a
    // Windows path climbing two levels up.
    testworld::WriteFile(C("odd") + "/..\\..\\victim.txt", "");
    EXPECT_EQ(S(MyDir("C:\\odd\\*.*")), "plain.txt");
    EXPECT_EQ(S(MyDir("")), "");
    // A dangling link is still an entry, listed as a file.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(C("odd") + "/dangling").constData()), 0);
    EXPECT_EQ(S(MyDir("C:\\odd\\d*")), "dangling");
}

TEST_F(FileOps, FileInformation) {
    Write("info\\f.bin", "12345");
    Write("info\\.dotted", "");
    // Three days back, so that an answer of the present moment could not pass by chance.
    const QDateTime t = QDateTime::currentDateTime().addDays(-3);
    SetTime(C("info\\f.bin"), t);
    ASSERT_TRUE(GetFileDateTime("C:\\info\\f.bin").has_value());
    EXPECT_LE(qAbs(GetFileDateTime("C:\\info\\f.bin")->msecsTo(t)), 1000);
    // The upper-case spelling must reach the same file, and value_or(-1) keeps a missing result
    // distinct from a length of zero.
    EXPECT_EQ(GetFileLen("C:\\INFO\\F.BIN").value_or(-1), 5);
    EXPECT_FALSE(GetFileDateTime("C:\\info\\none").has_value());
    EXPECT_FALSE(GetFileLen("C:\\nofolder\\none").has_value());
    EXPECT_FALSE(GetFileLen("").has_value());

    // Attributes are bits: 1 is read-only, 2 hidden, 16 a folder, and 0 a plain file. A leading
    // dot in the Linux name is what makes an entry hidden.
    EXPECT_EQ(GetFileAttr("C:\\info\\f.bin", 3), 0);
    EXPECT_EQ(GetFileAttr("C:\\info", 3), 16);
    EXPECT_EQ(GetFileAttr("C:\\info\\.dotted", 3), 2);
    // The read-only bit is carried by the owner's write permission, so it is checked on the disk
    // as well as through GetFileAttr, in both directions.
    SetFileAttr("C:\\info\\f.bin", 1, 3);
    EXPECT_FALSE(QFileInfo(C("info\\f.bin")).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(GetFileAttr("C:\\info\\f.bin", 3), 1);
    SetFileAttr("C:\\info\\f.bin", 0, 3);
    EXPECT_TRUE(QFileInfo(C("info\\f.bin")).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // Missing names: silent with MayExist, reported with MustExist.
    EXPECT_EQ(GetFileAttr("C:\\info\\none", 2), 0);
    SetFileAttr("C:\\info\\none", 0, 2);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // One answer for each of the three boxes that follow: two missing names asked for with 3, and
    // the folder bit.
    testworld::Ui().AnswerMsgBox(vbIgnore).AnswerMsgBox(vbIgnore).AnswerMsgBox(vbIgnore);
    EXPECT_EQ(GetFileAttr("C:\\info\\none", 3), 0);
    SetFileAttr("C:\\info\\none", 0, 3);
    // A folder bit cannot be set: reported whatever MayMustExist says.
    SetFileAttr("C:\\info\\f.bin", 16, 2);
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{S("Unknown Filename in Getattr" + Cr + "Filename:C:\\info\\none"),
                                        S("Unknown Filename in setattr" + Cr + "Filename:C:\\info\\none"),
                                        S("Unknown error in setattr" + Cr + " 5 Invalid procedure call or argument" +
                                          Cr + "Filename:C:\\info\\f.bin")}));
    EXPECT_EQ(testworld::Ui().Prompts().front().style, vbAbortRetryIgnore + vbCritical);
}

TEST_F(FileOps, UnexpectedInformationFailuresAreReported) {
    // A link to itself cannot be resolved: neither missing nor readable.
    MakeFolders("loop");
    ASSERT_EQ(::symlink("self", QFile::encodeName(C("loop/self")).constData()), 0);
    // One Ignore per call; after it both functions return no value.
    testworld::Ui().AnswerMsgBox(vbIgnore).AnswerMsgBox(vbIgnore);
    EXPECT_FALSE(GetFileDateTime("C:\\loop\\self").has_value());
    EXPECT_FALSE(GetFileLen("C:\\loop\\self").has_value());
    // The number, and the failure in the system's own words.
    const QString tail = Cr + " 75 Too many levels of symbolic links" + Cr + "File:C:\\loop\\self";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{S("Unknown error in FileDateTime Routine" + tail),
                                                 S("Unknown error in Filelen Routine" + tail)}));
}

// A target counts as already in place when its length equals the source's and its time differs by
// at most about a minute, or by an hour give or take a minute. Contents are not compared: source
// and target differ here on purpose, which reveals whether a copy took place.
TEST_F(FileOps, CopySkipsATargetAlreadyInPlace) {
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    struct Case {
        const char* target;
        qint64 offsetSeconds;
        bool copied;
    };
    // The offset is target time minus source time. With a four-byte source, -3630 is 30 seconds
    // off an hour and is skipped, 3700 is 100 seconds off and is copied, and the five-byte target
    // is copied although 3600 alone would have skipped it.
    const Case cases[] = {
        {"AAAA", 3600, false},                          // a daylight-saving hour apart
        {"AAAA", -3630, false},                         // within a minute of an hour
        {"AAAA", 30, false},                            // within a minute
        {"AAAA", 600, true},                            // ten minutes apart
        {"AAAA", 3700, true},   {"AAAAA", 3600, true},  // another length
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("copy\\case%1").arg(++n);
        Write(name + ".src", "BBBB");
        Write(name + ".dst", c.target);
        SetTime(C(name + ".src"), t);
        SetTime(C(name + ".dst"), t.addSecs(c.offsetSeconds));
        // An earlier copy cannot influence a later case, since each has its own numbered pair of
        // files.
        CopyFileLogged("C:\\" + name + ".src", "C:\\" + name + ".dst");
        EXPECT_EQ(testworld::ReadFile(C(name + ".dst")) == "BBBB", c.copied) << name.toStdString();
        if (c.copied) {
            // The copy keeps the source's last-change time.
            EXPECT_LE(qAbs(QFileInfo(C(name + ".dst")).lastModified().msecsTo(t)), 1000);
        }
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // Nothing but the copies is left in the folder (no temporary files).
    EXPECT_EQ(QDir(C("copy")).entryList(QDir::Files | QDir::Hidden).size(), 12);
}

// A read-only target does not stop the copy: its contents are replaced and the bit is still set
// afterwards, even though the source is writable.
TEST_F(FileOps, CopyKeepsTheTargetsReadOnlyBit) {
    Write("ro\\new.txt", "new contents");
    Write("ro\\old.txt", "old");
    SetFileAttr("C:\\ro\\old.txt", 1, 3);
    CopyFileLogged("C:\\ro\\new.txt", "C:\\ro\\old.txt");
    EXPECT_EQ(testworld::ReadFile(C("ro\\old.txt")), "new contents");
    EXPECT_EQ(GetFileAttr("C:\\ro\\old.txt", 3), 1);
    // A new target is created.
    CopyFileLogged("C:\\ro\\new.txt", "C:\\ro\\third.txt");
    EXPECT_EQ(testworld::ReadFile(C("ro\\third.txt")), "new contents");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(FileOps, CopyFailures) {
    Write("cf\\src.txt", "data");
    Write("cf\\dst.txt", "keep");
    SetFileAttr("C:\\cf\\dst.txt", 1, 3);
    // The answer is tied to the text of the box expected next, and must be queued before the call
    // because the box is raised inside it.
    testworld::Ui().AnswerMsgBox(vbIgnore, "File not found in Filecopy");
    CopyFileLogged("C:\\cf\\none.txt", "C:\\cf\\dst.txt");
    EXPECT_EQ(testworld::ReadFile(C("cf\\dst.txt")), "keep");
    // The failed copy leaves the target as it was, read-only bit included.
    EXPECT_EQ(GetFileAttr("C:\\cf\\dst.txt", 3), 1);

    // A missing target folder: silent repetitions, then the box of a save
    // of the target that failed, in the system's words.
    testworld::Ui().AnswerMsgBox(vbIgnore, "Error saving C:\\nofolder\\dst.txt");
    CopyFileLogged("C:\\cf\\src.txt", "C:\\nofolder\\dst.txt");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{S("File not found in Filecopy" + Cr + "File=C:\\cf\\none.txt"),
                                                 S("Error saving C:\\nofolder\\dst.txt: No such file or directory" +
                                                   Cr + "From:C:\\cf\\src.txt")}));
    EXPECT_FALSE(Exists(C("nofolder")));

    // Retry once the file is there.
    testworld::Ui().AnswerMsgBoxAfter([] { Write("cf\\late.txt", "late"); }, vbRetry, "File not found in Filecopy");
    CopyFileLogged("C:\\cf\\late.txt", "C:\\cf\\copy.txt");
    EXPECT_EQ(testworld::ReadFile(C("cf\\copy.txt")), "late");

    // Abort does not return to the caller: it leaves through the ProgramEnded exception.
    testworld::Ui().AnswerMsgBox(vbAbort, "File not found in Filecopy");
    EXPECT_THROW(CopyFileLogged("C:\\cf\\none.txt", "C:\\cf\\x.txt"), ProgramEnded);
}

TEST_F(FileOps, KillRenameAndRemoveDir) {
    KillFileLogged("", 3);  // only a log line
    Write("k\\ro.txt", "x");
    SetFileAttr("C:\\k\\ro.txt", 1, 3);
    // Two obstacles at once: the name differs in case from the one on disk, and the file is
    // read-only. Neither may keep it from being deleted.
    KillFileLogged("C:\\k\\RO.TXT", 3);
    EXPECT_FALSE(Exists(C("k\\ro.txt")));
    KillFileLogged("C:\\k\\none.txt", 2);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    testworld::Ui().AnswerMsgBox(vbIgnore);
    KillFileLogged("C:\\k\\none.txt", 3);

    Write("k\\a.txt", "A");
    Write("k\\b.txt", "B");
    // Renaming replaces an existing target even when that is read-only; the contents "A" under the
    // name b.txt prove it. A target in another folder, as further below, makes the rename a move.
    SetFileAttr("C:\\k\\b.txt", 1, 3);
    RenameFileLogged("C:\\k\\a.txt", "C:\\k\\b.txt");
    EXPECT_FALSE(Exists(C("k\\a.txt")));
    EXPECT_EQ(testworld::ReadFile(C("k\\b.txt")), "A");
    MakeFolders("k\\moved");
    RenameFileLogged("C:\\k\\b.txt", "C:\\k\\moved\\c.txt");
    EXPECT_EQ(testworld::ReadFile(C("k\\moved\\c.txt")), "A");
    testworld::Ui().AnswerMsgBox(vbIgnore);
    RenameFileLogged("C:\\k\\gone.txt", "C:\\k\\x.txt");

    // Not empty, not found: reported only with MustExist.
    RemoveDirLogged("C:\\k\\moved", 2);
    RemoveDirLogged("C:\\k\\nothere", 2);
    EXPECT_TRUE(Exists(C("k\\moved")));
    // Three answers for two calls, because the missing folder raises two boxes: one from clearing
    // its attributes and one from the removal itself. The full folder raises one.
    testworld::Ui().AnswerMsgBox(vbIgnore).AnswerMsgBox(vbIgnore).AnswerMsgBox(vbIgnore);
    RemoveDirLogged("C:\\k\\moved", 3);
    RemoveDirLogged("C:\\k\\nothere", 3);
    MakeFolders("k\\empty");
    RemoveDirLogged("C:\\k\\empty", 3);
    EXPECT_FALSE(Exists(C("k\\empty")));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "Error when Deleting File C:\\k\\none.txt",
                           S("File not found in File Rename." + Cr + "File=C:\\k\\gone.txt"),
                           S("Error when Deleting Directory C:\\k\\moved" + Cr + "Directory not empty"),
                           S("Unknown Filename in setattr" + Cr + "Filename:C:\\k\\nothere"),
                           S("Error when Deleting Directory C:\\k\\nothere" + Cr + "Directory not found")}));
}

// True means that folders were created, missing parents included. A folder that already exists
// gives false, and so does a failure, so false alone does not mean the folder is absent. None of
// the failures here raises a box.
TEST_F(FileOps, MakeDirLogged) {
    EXPECT_TRUE(MakeDirLogged("C:\\top\\middle\\leaf"));
    EXPECT_TRUE(QFileInfo(C("top\\middle\\leaf")).isDir());
    EXPECT_FALSE(MakeDirLogged("C:\\top\\middle\\leaf"));
    EXPECT_TRUE(MakeDirLogged("C:\\top\\second\\"));
    EXPECT_TRUE(MakeDirLogged(C("native") + "/a/b"));
    EXPECT_TRUE(QFileInfo(C("native/a/b")).isDir());
    // An unreachable machine gets no folders.
    EXPECT_FALSE(MakeDirLogged("\\\\NOSUCHPC\\share\\dir\\sub"));
    EXPECT_FALSE(Exists(testworld::World() + "/machines/NOSUCHPC"));
    // A file in the way of a folder.
    Write("blocker", "");
    EXPECT_FALSE(MakeDirLogged("C:\\blocker\\sub"));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(FileOps, RemoveDirectoryTree) {
    Write("tree\\a.txt", "");
    Write("tree\\.hidden", "");
    Write("tree\\sub\\b.txt", "");
    Write("tree\\sub\\deeper\\c.txt", "");
    SetFileAttr("C:\\tree\\sub\\b.txt", 1, 3);
    // Hidden and read-only files go too, at any depth, and with 0 as the fourth argument and false
    // as the last the start folder itself disappears.
    RemoveDirectoryTree("C:\\tree\\", "*.*", 3, 0, false);
    EXPECT_FALSE(Exists(C("tree")));

    Write("mode\\a.txt", "");
    Write("mode\\sub\\b.txt", "");
    RemoveDirectoryTree("C:\\mode", "*.*", 2, 2, false);
    EXPECT_FALSE(Exists(C("mode\\a.txt")));
    EXPECT_TRUE(Exists(C("mode\\sub\\b.txt")));  // mode 2 leaves the folders

    Write("keep\\a.txt", "");
    Write("keep\\sub\\b.txt", "");
    // The last argument keeps the start folder but not its contents: subfolders are removed as
    // well.
    RemoveDirectoryTree("C:\\keep", "*.*", 3, 0, true);
    EXPECT_TRUE(QFileInfo(C("keep")).isDir());
    // The filter has to name hidden and system entries, or a leftover of that kind would go
    // unnoticed and the folder would pass as empty.
    EXPECT_TRUE(QDir(C("keep")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // A missing folder: silent with MayExist.
    RemoveDirectoryTree("C:\\nothing", "*.*", 2, 0, false);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(FileOps, RemoveDirectoryTreeRefusesWhatIsNotOneFolder) {
    Write("sentinel.txt", "");
    Write("work\\inner.txt", "");
    Write("outside\\keep.txt", "");
    // From inside "work", an empty folder name would mean this very folder, so inner.txt would be
    // lost if such a request were carried out.
    ASSERT_TRUE(QDir::setCurrent(C("work")));
    struct Case {
        const char* folder;
        const char* pattern;
        QString message;
    };
    const QString tail = ". This will not be processed.";
    const Case cases[] = {
        {" \\ ", "*.*", "Request to kill all files in the current drive" + tail},
        {"", "*.*", "Request to kill all files in the Working Directory" + tail},
        {"C:\\", "*.*", "Request to kill all files in the root folder \"C:\\\"" + tail},
        {"c:", "*.*", "Request to kill all files in the root folder \"c:\"" + tail},
        {"\\\\TESTPC\\C$\\", "*.*", "Request to kill all files in the root folder \"\\\\TESTPC\\C$\\\"" + tail},
        {"C:\\.\\", "*.*", "Request to kill all files in the root folder \"C:\\.\\\"" + tail},
        {"/", "*.*", "Request to kill all files in the root folder \"/\"" + tail},
        {"work", "*.*", "Request to kill all files in the relative path \"work\"" + tail},
        {"\\work", "*.*", "Request to kill all files in the relative path \"\\work\"" + tail},
        {"C:work", "*.*", "Request to kill all files in the relative path \"C:work\"" + tail},
        {"C:\\work\\..\\outside", "*.*",
         "Request to kill all files in a path that climbs with \"..\": \"C:\\work\\..\\outside\"" + tail},
        {"C:\\work", "..\\outside\\*.*",
         "Request to kill files of the pattern \"..\\outside\\*.*\", which names another folder than \"C:\\work\"" +
             tail},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Even OK does not let the removal go ahead; the box only announces the refusal.
        testworld::Ui().AnswerMsgBox(vbOK);
        RemoveDirectoryTree(c.folder, c.pattern, 3, 0, false);
        expected.push_back(S(c.message));
    }
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(testworld::Ui().Prompts().front().style, vbOKCancel + vbCritical);
    EXPECT_TRUE(Exists(C("sentinel.txt")));
    EXPECT_TRUE(Exists(C("work\\inner.txt")));
    EXPECT_TRUE(Exists(C("outside\\keep.txt")));
}

// Links inside a tree are removed as entries, while what they point to keeps its contents and
// attributes.
TEST_F(FileOps, RemoveDirectoryTreeNeverFollowsLinks) {
    Write("outside\\keep.txt", "precious");
    Write("outside\\sub\\deep.txt", "precious");
    Write("victim.txt", "precious");
    Write("tree\\a.txt", "");
    MakeFolders("tree\\sub");
    const QByteArray tree = QFile::encodeName(C("tree"));
    // One link to a folder, placed a level down, and one to a file at the top, so that both the
    // descent into subfolders and the deletion of files meet a link.
    ASSERT_EQ(::symlink(QFile::encodeName(C("outside")).constData(), (tree + "/sub/dirlink").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(C("victim.txt")).constData(), (tree + "/filelink").constData()), 0);
    // A name that would climb out if it were read as a Windows path.
    testworld::WriteFile(C("tree") + "/..\\victim.txt", "");
    // The target of the file link is made read-only beforehand. Deleting clears attributes first,
    // so a change that went through the link would make this file writable.
    SetFileAttr(C("victim.txt"), 1, 3);

    RemoveDirectoryTree("C:\\tree", "*.*", 2, 0, false);
    EXPECT_FALSE(Exists(C("tree\\sub")));
    EXPECT_FALSE(Exists(C("tree\\filelink")));
    EXPECT_FALSE(Exists(C("tree\\a.txt")));
    EXPECT_EQ(testworld::ReadFile(C("outside\\keep.txt")), "precious");
    EXPECT_EQ(testworld::ReadFile(C("outside\\sub\\deep.txt")), "precious");
    EXPECT_EQ(testworld::ReadFile(C("victim.txt")), "precious");
    // Clearing the link's attributes did not touch its target.
    EXPECT_EQ(GetFileAttr("C:\\victim.txt", 3), 1);
    // The odd name was left alone, so the folder stays.
    EXPECT_TRUE(Exists(C("tree") + "/..\\victim.txt"));
    // The folder could not be removed with the odd name still in it, yet no box appears, because
    // the call passed 2.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // A folder that is itself a link is refused.
    ASSERT_EQ(::symlink(QFile::encodeName(C("outside")).constData(), QFile::encodeName(C("alias")).constData()), 0);
    testworld::Ui().AnswerMsgBox(vbOK, "Request to kill all files through the symbolic link \"C:\\alias\"");
    RemoveDirectoryTree("C:\\alias", "*.*", 2, 0, false);
    EXPECT_EQ(testworld::ReadFile(C("outside\\keep.txt")), "precious");
}

// Failures that only a folder in the way or a bad name bring about, each
// answered with Ignore: the box names the failure's number and the
// system's own words for it.
TEST_F(FileOps, FailuresOfFoldersInTheWayAndBadNames) {
    MakeFolders("fw\\target.txt");
    Write("fw\\src.txt", "data");
    // Linux file systems commonly limit a name to 255 bytes, so 300 characters make creating the
    // folder fail.
    const QString longName = QString(300, QLatin1Char('n'));
    struct Case {
        std::function<void()> call;
        QString box;
    };
    const Case cases[] = {
        // No repetition mends a folder in the way: one box at once.
        {[] { CopyFileLogged("C:\\fw\\src.txt", "C:\\fw\\target.txt"); },
         "Error saving C:\\fw\\target.txt: Is a directory" + Cr + "From:C:\\fw\\src.txt"},
        {[] { KillFileLogged("C:\\fw\\target.txt", 2); },
         "Unknown error in Kill" + Cr + " 75 Is a directory" + Cr + "File=C:\\fw\\target.txt"},
        {[] { EXPECT_EQ(GetFileAttr("", 3), 0); }, "Bad Filename in Getattr" + Cr + "Filename:"},
        {[&] { EXPECT_FALSE(MakeDirLogged("C:\\fw\\" + longName)); },
         "Unexpected Error  52 in MkDir creating Directory 'C:\\fw\\" + longName + Cr + "File name too long"},
    };
    for (const Case& c : cases) {
        // Recorded boxes are dropped before each case, so the list compared below must hold
        // exactly one. That includes the kill called with 2, which silences a missing name but not
        // a folder in the way.
        testworld::Ui().Clear();
        testworld::Ui().AnswerMsgBox(vbIgnore);
        c.call();
        EXPECT_EQ(Boxes(), std::vector<std::string>{S(c.box)});
        for (const auto& p : testworld::Ui().Prompts()) EXPECT_EQ(p.style, vbAbortRetryIgnore + vbCritical);
    }
    EXPECT_TRUE(QFileInfo(C("fw\\target.txt")).isDir());
    EXPECT_EQ(testworld::ReadFile(C("fw\\src.txt")), "data");
}

// The target takes on the source's length, so four old entries shrink to three. An empty source
// leaves one empty string, not an empty list.
TEST_F(FileOps, CopyStringArray) {
    QStringList target{"old", "old", "old", "old"};
    CopyStringArray(QStringList{"", "x", "y"}, target);
    EXPECT_EQ(target, (QStringList{"", "x", "y"}));
    CopyStringArray(QStringList{}, target);
    EXPECT_EQ(target, (QStringList{""}));
}

// A file's date as a day count is the value of its local date and time, in
// the zone TZ names now, to the millisecond; before 1970 and across a
// change of summer time too.
TEST_F(FileOps, AFileDateValueIsItsLocalDateAndTime) {
    Write("dates\\f.bin", "x");
    const QString file = "C:\\dates\\f.bin";
    const QByteArray savedTz = qgetenv("TZ");
    // qgetenv returns an empty value both for an unset variable and for an empty one, so whether
    // TZ was set is remembered separately for restoring it.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // The first two moments lie on either side of 01:00 UTC, when Berlin goes to summer time:
    // local time jumps from 01:59:59.250 to 03:00:00.999. The third falls in the half hour before
    // the clocks go back, the fourth is before 1970, and odd milliseconds check that fractions
    // survive.
    const qint64 moments[] = {
        QDateTime(QDate(2024, 3, 31), QTime(0, 59, 59, 250), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 3, 31), QTime(1, 0, 0, 999), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2023, 10, 29), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(1965, 7, 1), QTime(12, 0, 0, 500), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime::currentMSecsSinceEpoch(),
    };
    for (const char* zone : {"UTC0", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
        // The zone changes within one process, so a zone remembered from the first round would
        // give wrong values in the next.
        qputenv("TZ", zone);
        for (const qint64 ms : moments) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(ms));
            // Qt sets no time before 1970: the system call does.
            const qint64 seconds = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
            // The nanosecond part must not be negative, so the seconds are rounded down, not
            // towards zero. For -1500 ms that gives -(2499 / 1000) = -2 seconds and a remainder of
            // 500 ms, stored as 500000000 ns. Both entries, access and change time, get the same
            // moment.
            const timespec times[2] = {{time_t(seconds), long(ms - seconds * 1000) * 1000000},
                                       {time_t(seconds), long(ms - seconds * 1000) * 1000000}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(C("dates\\f.bin")).constData(), times, 0), 0);
            const auto date = GetFileDateTime(file);
            ASSERT_TRUE(date.has_value());
            // The expected value is built from the local date and the seconds since midnight, so
            // GetFileDateValue is held to agree with GetFileDateTime on the same file.
            const double expected = DateValueOf(date->date(), date->time().msecsSinceStartOfDay() / 1000.0);
            const auto value = GetFileDateValue(file);
            ASSERT_TRUE(value.has_value());
            EXPECT_DOUBLE_EQ(*value, expected);
        }
    }
    // An unset TZ is removed again, not set to an empty text, which the system could read as a
    // zone of its own.
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    EXPECT_FALSE(GetFileDateValue("C:\\dates\\none").has_value());
}

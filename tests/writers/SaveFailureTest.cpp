// A save that cannot be done whole changes nothing on disk: one message,
// False, and both files byte for byte as they were.
#include "WriterTestSupport.h"

#include <QDir>

using namespace writertest;

namespace {

// Lists the names in the folder and in en-US, for example "/every.admx" and "/en-US/every.adml".
// It sees files added or removed, not changed contents, which the test compares separately.
QStringList FolderEntries() {
    QStringList entries;
    const QString root = ToLinuxPath(Folder);
    // Hidden entries are included so that a leftover temporary file with a leading dot shows up
    // too.
    for (const QString& sub : {QString(), QStringLiteral("/en-US")})
        for (const QString& name : QDir(root + sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            entries.append(sub + QLatin1Char('/') + name);
    entries.sort();
    return entries;
}

// One way to make a save fail. The arrange step runs after the folder is loaded, so it can alter
// the loaded model, the tree or the fault plan. The message is only a part of the box's text:
// several stop where the system's own wording would follow.
struct FailureCase {
    const char* what;
    const char* file;  // the file saved
    std::function<void(EditorTree&)> arrange;
    const char* message;  // what the one box says
};

TEST(SaveFailure, EachFailureLeavesTheFilesAsTheyWereWithOneMessage) {
    const FailureCase cases[] = {
        {"a culture folder whose path is a file", "every",
         [](EditorTree&) {
             // With a plain file in its place the culture folder cannot be created, and the ADML
             // file that belongs in it has nowhere to go.
             Place(Folder + "\\de-DE", "not a folder");
             TemplateFiles[size_t(FileNamed("every"))].CultureFolder = "de-DE";
         },
         "Error saving C:\\PolicyDefinitions\\de-DE\\every.adml: "},
        {"a write failing midway through the ADML file", "every",
         [](EditorTree&) { SaveADMXFaults.FailAdmlWriteAt = 700; },
         "Error saving C:\\PolicyDefinitions\\en-US\\every.adml: No space left on device\r\rNo file was changed."},
        {"a write failing midway through the ADMX file", "every",
         [](EditorTree&) { SaveADMXFaults.FailAdmxWriteAt = 900; },
         "Error saving C:\\PolicyDefinitions\\every.admx: No space left on device\r\rNo file was changed."},
        {"the second replacement failing", "every", [](EditorTree&) { SaveADMXFaults.FailReplace = 2; },
         "Error saving C:\\PolicyDefinitions\\en-US\\every.adml: "},
        {"the first replacement failing", "every", [](EditorTree&) { SaveADMXFaults.FailReplace = 1; },
         "Error saving C:\\PolicyDefinitions\\every.admx: "},
        {"a missing branch", "every",
         [](EditorTree& e) {
             // The branch's key is "MF-A" followed by the file number, so file 3 has the node
             // MF-A3. Removing it leaves the file loaded but without a branch to save from.
             const QString n = QString::number(FileNamed("every"));
             e.tree.RemoveNode(e.tree.FindNode("MF-A" + n));
         },
         "Could not locate Branch to save"},
        {"an unloaded referencing file", "base",
         [](EditorTree&) { TemplateFiles[size_t(FileNamed("every"))].LoadMark = 0; },
         "It is referenced by 'every' which has not been loaded."},
        {"a file that is not loaded", "every", [](EditorTree&) { UnloadTemplateFile(FileNamed("every")); },
         "It is not loaded"},
        {"a file that could not be read", "every",
         [](EditorTree&) { TemplateFiles[size_t(FileNamed("every"))].ReadFailed = true; },
         "It could not be read when it was loaded"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder; otherwise the file placed as de-DE in the first
        // case would still be there in the later ones.
        QDir(ToLinuxPath(Folder)).removeRecursively();
        PlaceEvery();
        EditorTree editor;
        LoadFolder(editor, {"every"});
        const QStringList entries = FolderEntries();
        const QByteArray admx = Disk(Folder + "\\" + c.file + ".admx");
        const QByteArray adml = Disk(Folder + "\\en-US\\" + c.file + ".adml");
        c.arrange(editor);
        // This looks at the wording of the case's description, so rewording that text would
        // silently skip the check. It proves that the obstacle was placed: one entry more than
        // after loading.
        if (QString(c.what).contains("is a file")) {
            ASSERT_EQ(FolderEntries().size(), entries.size() + 1);
        }
        // Taken after the arrangement, so that an entry the case itself adds does not count as
        // left behind by the save.
        const QStringList before = FolderEntries();
        testworld::Ui().Clear();
        EXPECT_FALSE(Save(editor, FileNamed(c.file)));
        // The fault plan outlives the test, so it is reset before the first ASSERT that could
        // leave the function; otherwise a fault would carry over into later saves.
        SaveADMXFaults = SaveADMXFaultPlan{};
        const QStringList boxes = testworld::Ui().MsgBoxTexts();
        // An ASSERT, since the next line reads boxes[0], which must exist.
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" // ").toStdString();
        EXPECT_TRUE(boxes[0].contains(c.message)) << boxes[0].toStdString();
        // FailReplace 1 names the ADMX file and 2 the ADML file, so with 2 the ADMX file's turn
        // has already passed, and it must still end up with its old bytes.
        EXPECT_EQ(Disk(Folder + "\\" + c.file + ".admx"), admx);
        EXPECT_EQ(Disk(Folder + "\\en-US\\" + c.file + ".adml"), adml);
        EXPECT_EQ(FolderEntries(), before);  // no temporary left behind
    }
}

// The same arrangements with nothing wrong save: the table above fails for
// its faults, not for the fixture.
TEST(SaveFailure, TheUnfaultedSaveReplacesBothFiles) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const QByteArray admx = Disk(Folder + "\\every.admx"), adml = Disk(Folder + "\\en-US\\every.adml");
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    // The fixture must differ from what the writer produces; if they were equal, the unchanged
    // bytes in the table above would prove nothing.
    EXPECT_NE(Disk(Folder + "\\every.admx"), admx);
    EXPECT_NE(Disk(Folder + "\\en-US\\every.adml"), adml);
    EXPECT_TRUE(Disk(Folder + "\\en-US\\every.adml").contains("<!--Created using Quintal V"));
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
}

}  // namespace

// A plain Save or Save As through the save dialog keeps every string of the
// file's own language file, also those no element of the ADMX file names
// (a list box's caption string that only the presentation repeats, a text
// kept for a later version).
#include "SaveDialogAnswers.h"
#include "WriterTestSupport.h"

#include "writers/ZSaveADMFiles.h"

#include <QPushButton>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <map>

using namespace writertest;

namespace {

// The string table of an ADML file on disk: id -> texts (an id written
// twice shows twice).
std::map<QString, QStringList> StringsOf(const QString& winPath) {
    std::map<QString, QStringList> strings;
    const QByteArray bytes = Disk(winPath);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size()))) << winPath.toStdString();
    for (pugi::xml_node s :
         doc.child("policyDefinitionResources").child("resources").child("stringTable").children("string"))
        strings[QString::fromUtf8(s.attribute("id").value())] << QString::fromUtf8(s.child_value());
    return strings;
}

TEST(SaveKeepsUnusedStrings, SaveAndSaveAsKeepTheStringsNoElementNames) {
    const struct {
        const char* what;
        short button;  // 1 Save, 2 Save As
        const char* folder;
    } cases[] = {{"Save", 1, "C:\\PolicyDefinitions"}, {"Save As into a new folder", 2, "C:\\Forwarded"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(Folder + "\\forwarding.admx", WriterFixture("unused/forwarding.admx"));
        Place(Folder + "\\en-US\\forwarding.adml", WriterFixture("unused/en-US/forwarding.adml"));
        const std::map<QString, QStringList> read = StringsOf(Folder + "\\en-US\\forwarding.adml");
        ASSERT_EQ(read.size(), 6u);
        EditorTree editor;
        LoadFolder(editor, {"forwarding"});
        const qint32 f = FileNamed("forwarding");
        ASSERT_NE(f, 0);
        TemplateFiles[size_t(f)].Changed = true;
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        if (c.button == 2) testworld::Ui().AnswerFile(QString(c.folder) + "\\forwarding");

        ZSaveADMFiles d(editor.tree);
        TickOnly(d, "forwarding");
        d.OkCmd[size_t(c.button)]->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
        EXPECT_FALSE(TemplateFiles[size_t(f)].Changed);

        // Every string once, with its text.
        const QString written = QString(c.folder) + "\\en-US\\forwarding.adml";
        EXPECT_EQ(StringsOf(written), read);
        EXPECT_EQ(StringsOf(written)["SubscriptionManager_Listbox"], QStringList({"SubscriptionManagers"}));
    }
}

}  // namespace

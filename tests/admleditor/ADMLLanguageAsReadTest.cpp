// A save of one language's ADML file, the own culture's and a further
// language's, gives back what the file held beyond the model's fields: its
// annotations, a number's spinner as written, attributes the schema does
// not define, and a string of blanks; a second save writes the same bytes.
#include "ADMLEditorTestSupport.h"

using namespace admledtest;

namespace {

QString AsReadUndated(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).remove(QRegularExpression("<!--Created on [^>]*-->"));
}

TEST(ADMLLanguageAsRead, AOneLanguageSaveKeepsWhatTheLanguageFileHeld) {
    struct Case {
        const char* culture;
        QStringList kept;
    };
    const std::vector<Case> cases{
        {"de-DE",
         {"<annotation application=\"Oltrane\" >Eine Notiz zur Sprachdatei</annotation>",
          "<annotation >Eine zweite</annotation>", "<string id=\"Blank\" >  </string>",
          "refId=\"Level\" nosort=\"true\" >", "refId=\"Range\" spinStep=\"5\" spin=\"false\" >",
          "refId=\"Still\" spin=\"false\" >", "refId=\"Step\" spinStep=\"0\" colour=\"blau\" >"}},
        {"en-US",
         {"<annotation application=\"Oltrane\" >A note on the language file</annotation>",
          "<string id=\"Blank\" >   </string>", "refId=\"Level\" nosort=\"true\" >",
          "refId=\"Range\" spinStep=\"5\" spin=\"false\" >", "refId=\"Still\" spin=\"false\" >",
          "refId=\"Step\" spinStep=\"0\" >"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culture);
        Place(Folder + "\\asread.admx", WriterFixture("asread/asread.admx"));
        Place(Folder + "\\en-US\\asread.adml", WriterFixture("asread/en-US/asread.adml"));
        Place(Folder + "\\de-DE\\asread.adml", EditorFixture("asread/de-DE/asread.adml"));
        const QString path = Folder + "\\" + c.culture + "\\asread.adml";
        EditorTree editor;
        QByteArray first;
        for (int round = 0; round < 2; ++round) {
            LoadFolder(editor, {"asread"});
            LoadADMLLanguages(editor.tree);
            const qint32 language = qint32(LanguageList.indexOf(QString(c.culture)));
            ASSERT_GT(language, 0);
            ASSERT_TRUE(Save(editor, FileNamed("asread"), 4, language));
            const QByteArray written = Disk(path);
            for (const QString& k : c.kept)
                EXPECT_TRUE(QString::fromUtf8(written).contains(k)) << k.toStdString() << "\n" << written.toStdString();
            if (round == 0)
                first = written;
            else
                EXPECT_EQ(AsReadUndated(written), AsReadUndated(first));
        }
    }
}

}  // namespace

// The per-language saves of the multilingual ADML editor, and where the
// file's own ADML file goes.
#include "WriterTestSupport.h"

#include <QDir>
#include <QRegularExpression>

using namespace writertest;

namespace {

// Returns what the pattern's first capture group caught in each match. As a set it drops order and
// duplicates, so two files compare equal when they hold the same ids, however often and wherever
// these appear.
QSet<QString> Matches(const QByteArray& xml, const QString& pattern) {
    QSet<QString> values;
    const QRegularExpression re(pattern);
    // A file starting with the bytes FF FE is read as UTF-16: the two mark bytes are skipped and
    // the remaining byte count is halved, since fromUtf16 takes its length in 16-bit units.
    // Anything else is decoded as UTF-8.
    const QString text =
        xml.startsWith("\xFF\xFE")
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(xml.constData() + 2), (xml.size() - 2) / 2)
            : QString::fromUtf8(xml);
    for (auto m = re.globalMatch(text); m.hasNext();) values.insert(m.next().captured(1));
    return values;
}

// Takes a snapshot of the folder: one entry per file with its name and a hash of its content, so
// an added, removed or rewritten file changes the list. It goes one level down, which is where the
// culture folders lie.
QStringList AllFiles() {
    QStringList files;
    const QString root = ToLinuxPath(Folder);
    QDir dir(root);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(root + "/" + sub).entryList(QDir::Files | QDir::Hidden))
            files.append(sub + "/" + f + ":" + QString::number(qHash(Disk(Folder + "\\" + sub + "\\" + f))));
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
        files.append(f + ":" + QString::number(qHash(Disk(Folder + "\\" + f))));
    // Sorted because a comparison of two snapshots must not depend on the order in which the
    // entries were gathered.
    files.sort();
    return files;
}

// The editor's load: the own culture of every loaded file prepared in mode 2.
void PrepareLanguages(EditorTree& editor) {
    // The position in this list is the language number used below: 1 is en-US, 2 is de-DE, and 0
    // stays empty. The list is filled before the model is sized.
    LanguageList = QStringList{QString(), "en-US", "de-DE"};
    SizeLanguageModel();
    ResetWrittenFlags();
    for (const QString& name : {QStringLiteral("every"), QStringLiteral("base")}) {
        // The language, the file and the mode are globals that have to be in place before SaveADMX
        // runs, so they are set anew for each file.
        CurrentLanguage = 1;
        SaveFileIndex = FileNamed(name);
        TemplateFiles[size_t(SaveFileIndex)].Language = 1;
        ADMLMode = 2;
        ASSERT_TRUE(SaveADMX(editor.tree)) << name.toStdString();
    }
    // Back to mode 1, so that what the tests do next does not run in the preparing mode.
    ADMLMode = 1;
}

TEST(LanguageModes, PreparingTheOwnCultureWritesNoFile) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    // Taken after the load, so a difference found later can come only from the preparation.
    const QStringList files = AllFiles();
    testworld::Ui().Clear();
    PrepareLanguages(editor);
    EXPECT_EQ(AllFiles(), files);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());

    // The parts of the two policies with a presentation, in the own culture.
    QStringList stored;
    // Columns count from 1. Row 0 of LanguageParts tells which policy a column belongs to, row 1
    // holds that column's en-US parts.
    for (size_t column = 1; column < LanguageParts[1].size(); ++column) {
        const qint32 policy = LanguageParts[0][column].ColumnPolicy;
        QString line = PolicyArray[size_t(policy)].Name + ":";
        for (size_t k = 1; k < LanguageParts[1][column].Parts.size(); ++k) {
            const LocalizedPart& l = LanguageParts[1][column].Parts[k];
            // Writes a part as type/refId/caption/first parameter/second parameter.
            // "18/Big/Big/10/" is type 18 with default 10 and an empty second parameter; a plain
            // text part such as "14//First line//" has no refId either. The four strings go into
            // one arg call, so a percent sign in a caption is not taken for a placeholder.
            line +=
                QString(" %1/%2/%3/%4/%5").arg(l.PartType).arg(l.RefId, l.Caption, l.Parameters[1], l.Parameters[2]);
        }
        stored.append(line);
    }
    EXPECT_EQ(stored,
              (QStringList{"BothPolicy: 14//Settings for \"both\"// 18/Count/Count/5/5 18/Big/Big/10/ "
                           "12/Name/Name/guest/ 12/Lines/Lines// 17/Pick/Pick one/red/TRUE 13/Flag/Flag it/TRUE/ "
                           "11/Mode/Mode/2/TRUE 15/Servers/Servers//",
                           "Labels: 14//First line// 14//Second line//"}));
    const StringEntry& cafe = StringTable[size_t(SupportedOnProduct[1].DisplayName)];
    // Guards the two reads of index 1 below.
    ASSERT_GT(cafe.LanguageTexts.size(), 1u);
    EXPECT_TRUE(cafe.LanguageTexts[1].Present);
    EXPECT_EQ(cafe.LanguageTexts[1].Text, "Contoso Café");
}

TEST(LanguageModes, OneLanguageWritesOnlyItsFileMatchingTheAdmxOnDisk) {
    PlaceEvery();
    // The German file is the English one with three texts changed, so whatever else differs in the
    // written file comes from the save.
    QByteArray german = WriterFixture("every/en-US/every.adml");
    german.replace("Contoso Café", "Contoso Kaffee");
    german.replace(">Lines</multiTextBox>", ">Zeilen</multiTextBox>");
    german.replace(">Big</longDecimalTextBox>", ">Groß</longDecimalTextBox>");
    Place(Folder + "\\de-DE\\every.adml", german);
    EditorTree editor;
    LoadFolder(editor, {"every"});
    PrepareLanguages(editor);
    const qint32 every = FileNamed("every");
    CurrentFileIndex = every;
    CurrentLanguage = 2;
    // Cleared first, so the check after the load speaks of this load alone.
    ADMLRepaired = false;
    ADMLMode = 3;
    LoadADMLFile();
    ADMLMode = 1;
    EXPECT_FALSE(ADMLRepaired);

    const QByteArray admx = Disk(Folder + "\\every.admx"), own = Disk(Folder + "\\en-US\\every.adml");
    // The lookahead drops the entries beginning with de-DE/every, the one file whose hash may
    // change; the rest must be identical after the save.
    const QStringList others = AllFiles().filter(QRegularExpression("^(?!de-DE/every)"));
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, every, 4, 2));
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();
    EXPECT_EQ(AllFiles().filter(QRegularExpression("^(?!de-DE/every)")), others);
    EXPECT_EQ(Disk(Folder + "\\every.admx"), admx);
    EXPECT_EQ(Disk(Folder + "\\en-US\\every.adml"), own);

    const QByteArray written = Disk(Folder + "\\de-DE\\every.adml");
    EXPECT_TRUE(written.contains("<!--Created using Quintal V"));
    EXPECT_FALSE(written.contains("<policyDefinitions"));
    // The presentations written must be exactly those the ADMX file on disk refers to as
    // $(presentation.id), none missing and none left over.
    EXPECT_EQ(Matches(written, "<presentation id=\"([^\"]*)\""),
              Matches(admx, "presentation=\"\\$\\(presentation\\.([^)]*)\\)\""));
    EXPECT_TRUE(written.contains("<multiTextBox refId=\"Lines\" >Zeilen</multiTextBox>"));
    EXPECT_TRUE(written.contains("<longDecimalTextBox refId=\"Big\" defaultValue=\"10\" >Groß</longDecimalTextBox>"));
    // The default item is held one higher in memory than in the file: the preparing test above
    // sees this list as "11/Mode/Mode/2/TRUE", and here it is written as defaultItem 1 with noSort
    // true.
    EXPECT_TRUE(
        written.contains("<dropdownList refId=\"Mode\" noSort=\"true\" defaultItem=\"1\" >Mode</dropdownList>"));
    EXPECT_TRUE(written.contains(">Contoso Kaffee</string>"));
    EXPECT_EQ(Matches(written, "<string id=\"([^\"]*)\""), Matches(own, "<string id=\"([^\"]*)\""));
}

TEST(LanguageModes, TheAdmlGoesBackToTheCultureFolderItWasReadFrom) {
    DefaultLanguage = "de-DE";
    Place(Folder + "\\base.admx", WriterFixture("every/base.admx"));
    Place(Folder + "\\de-DE\\base.adml", WriterFixture("every/en-US/base.adml"));
    EditorTree editor;
    LoadFolder(editor, {"base"});
    const qint32 base = FileNamed("base");
    // The save below is meant to follow the folder the ADML file was read from, with no fallback
    // culture recorded by the load.
    ASSERT_TRUE(TemplateFiles[size_t(base)].FallbackCulture.isEmpty());
    ASSERT_TRUE(Save(editor, base));
    EXPECT_TRUE(Disk(Folder + "\\de-DE\\base.adml").contains("<string id=\"BaseRoot\" >Base root</string>"));
    // Both spellings are checked because file names on Linux are usually case-sensitive, so either
    // folder could exist without the other.
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath(Folder + "\\en-US\\base.adml")));
    EXPECT_FALSE(QFileInfo::exists(ToLinuxPath(Folder + "\\en-us\\base.adml")));
}

}  // namespace

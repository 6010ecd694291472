// The .adm writer: a hand-made template parsed and written byte for byte as
// its golden, the written file parsed back to the same model, texts that the
// format cannot hold inline, the file's own encoding, and failing writes.
#define ADM_FIXTURES testworld::Fixture(QStringLiteral("writers/adm"))
#include "../templatemodel/AdmTestSupport.h"

#include "RegistryWrites.h"
#include "foundation/OKGeneral.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"

#include <QDir>

namespace {
using namespace admtest;

// Works on the global template model through the loader of the base class. The model's lists keep
// entry 0 as a filler, so the first loaded file, category or policy has index 1.
class AdmWriterTest : public AdmTest {
protected:
    // The model's dump without the file list, which names the paths.
    static QString ModelOnly() {
        // The "special" lines go too, so equal dumps say nothing about the special strings. Tests
        // that care about those look at the written text instead.
        QString dump = DumpModel();
        QStringList keep;
        for (const QString& line : dump.split(QLatin1Char('\n')))
            if (!line.startsWith(QStringLiteral("file ")) && !line.startsWith(QStringLiteral("special "))) keep << line;
        return keep.join(QLatin1Char('\n'));
    }
    // With one file loaded the list has two entries, the filler and the file, and this gives 1.
    qint32 LastFile() const { return qint32(TemplateFiles.size()) - 1; }
    // Loads bytes as C:\Templates\<name> and writes the file back in place.
    QByteArray RoundTrip(const QString& name, const QByteArray& bytes) {
        const QString path = Load(name, bytes);
        EXPECT_TRUE(SaveADMFile(LastFile(), *host));
        return testworld::ReadFile(ToLinuxPath(path));
    }
    // Empties the model and the tree, then loads the bytes.
    void Reload(const QString& name, const QByteArray& bytes) {
        // Model, special strings and tree are separate globals, and each must be emptied before
        // the load. What is left of an earlier load would otherwise mix with the new one and shift
        // its indexes, which the tests rely on when they use file 1 again.
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(*host);
        Load(name, bytes);
    }
};

TEST_F(AdmWriterTest, TheFixtureIsWrittenAsItsGoldenAndReadsBackToTheSameModel) {
    const QByteArray source = FixtureBytes(QStringLiteral("allparts.adm"));
    const QString path = Load(QStringLiteral("allparts.adm"), source);
    ASSERT_EQ(TemplateFiles.size(), 2u);
    // Marked by hand, because nothing was edited here; otherwise the check that a save clears the
    // mark would prove nothing.
    TemplateFiles[1].Changed = true;
    const QString before = ModelOnly();
    // Cleared first, so that finding it true afterwards shows that the save set it.
    TattooFlag = false;

    ASSERT_TRUE(SaveADMFile(1, *host));
    const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
    // Compared with a separate golden and not with the source, so the writer's own layout is what
    // is fixed here. A deliberate change of layout needs a new golden.
    EXPECT_EQ(written, FixtureBytes(QStringLiteral("allparts.golden")));
    EXPECT_FALSE(TemplateFiles[1].Changed);
    // "Software\Contoso\Installer" lies outside the policy branches.
    EXPECT_TRUE(TattooFlag);

    Reload(QStringLiteral("allparts.adm"), written);
    // The reader reports trouble through message boxes, so an empty list means the written file
    // was parsed without complaint. The texts are printed when it is not.
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join('|').toStdString();
    EXPECT_EQ(ModelOnly(), before);
    // Written a second time, the file does not change any more.
    ASSERT_TRUE(SaveADMFile(1, *host));
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), written);
}

// Texts as written: a display name and a caption ending in a blank, and a
// combo box suggestion that reads like the EXPLAIN keyword at the start of
// a line; read, written and read back unchanged.
TEST_F(AdmWriterTest, TrailingBlanksAndAnExplainSuggestionComeBackAsWritten) {
    const QString path = Load(QStringLiteral("asread.adm"), FixtureBytes(QStringLiteral("asread.adm")));
    ASSERT_EQ(LastFile(), 1);
    // Collects the policy names and, for each combo box, its caption and suggestions joined by
    // bars. Entry 0 of the suggestions is a filler and is cut off by mid(1): the caption "Pick one
    // " with EXPLAIN and Sets becomes "Pick one |EXPLAIN|Sets", where the blank before the bar is
    // the one under test.
    auto texts = [] {
        QStringList out;
        for (qint32 p = 1; p <= PolicyCount; ++p) out << TemplateText(PolicyArray[size_t(p)].DisplayName);
        for (size_t c = 1; c < ComboBoxParts.size(); ++c)
            out << ComboBoxParts[c].Text + "|" + ComboBoxParts[c].Suggestions.mid(1).join('|');
        return out;
    };
    const QStringList read = texts();
    // These two checks on the first read make sure that the fixture still holds the difficult
    // texts; without them the comparison after the reload could pass with nothing difficult in it.
    EXPECT_TRUE(read.contains("Security Zones: Use only machine settings ")) << read.join('\n').toStdString();
    EXPECT_TRUE(read.contains("Pick one |EXPLAIN|Sets")) << read.join('\n').toStdString();
    const QString before = ModelOnly();
    TemplateFiles[1].Changed = true;
    ASSERT_TRUE(SaveADMFile(1, *host));
    const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
    Reload(QStringLiteral("asread.adm"), written);
    EXPECT_EQ(texts(), read) << written.toStdString();
    EXPECT_EQ(ModelOnly(), before);
}

// A block for template versions below 3, which the reader passes over, is
// written back as read into the category it stood in (or its class).
TEST_F(AdmWriterTest, ConditionalBlocksTheReaderPassesOverAreWrittenBackWhereTheyStood) {
    const QString path = Load(QStringLiteral("asread.adm"), FixtureBytes(QStringLiteral("asread.adm")));
    const QString before = ModelOnly();
    TemplateFiles[1].Changed = true;
    ASSERT_TRUE(SaveADMFile(1, *host));
    const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
    const QString text = QString::fromLatin1(written);
    // Spelled out with indentation and line ends, because the block has to come back character for
    // character and not be laid out anew like parsed statements.
    const QString inCategory =
        "  #if version <= 2\r\n  POLICY !!Old\r\n    KEYNAME \"Software\\Policies\\Old\"\r\n"
        "    VALUENAME Old\r\n  END POLICY\r\n  #endif\r\n";
    const QString inClass =
        "#if version <= 2\r\nCATEGORY \"Unsupported Administrative Templates\"\r\nEND CATEGORY\r\n#endif\r\n";
    // indexOf gives -1 for a text that is not found, so a lost block also fails the comparison
    // with the category's position below.
    const qsizetype block = text.indexOf(inCategory), menus = text.indexOf("CATEGORY \"Browser menus\"");
    EXPECT_GT(block, menus) << text.toStdString();
    // The search for END CATEGORY starts at the heading of "Browser menus", so together with the
    // check above it brackets the block inside that category.
    EXPECT_LT(block, text.indexOf("END CATEGORY", menus)) << text.toStdString();
    EXPECT_LT(block, text.indexOf("CLASS USER"));
    EXPECT_GT(text.indexOf(inClass), text.indexOf("CLASS USER")) << text.toStdString();
    // One block in the category and one in the class: a third would mean that a block was written
    // in two places.
    EXPECT_EQ(text.count("#if version <= 2"), 2);
    Reload(QStringLiteral("asread.adm"), written);
    EXPECT_EQ(ModelOnly(), before);
    ASSERT_TRUE(SaveADMFile(1, *host));
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), written);
}

TEST_F(AdmWriterTest, TextsTheStatementLinesCannotHoldComeBackAsTheyWere) {
    // Each row changes one text of the loaded fixture; after the write and a
    // reload the text reads back as expected (a line break outside the
    // explain texts as backslash and n).
    struct Row {
        // The text is reached through a function and not a stored reference, because the reload
        // replaces the model's lists. Calling it again after the reload finds the text in the new
        // model.
        const char* what;
        std::function<QString&()> text;
        QString set, back;
    };
    // The written-out return types matter in both lambdas: without them a copy would be returned,
    // and setting a row's text would leave the model untouched.
    auto policy = [](int n) -> PolicyEntry& { return PolicyArray[size_t(n)]; };
    auto stringOf = [](qint32 index) -> QString& { return StringTable[size_t(index)].Text; };
    // Most rows expect the text back unchanged. Line breaks are the exception: "Plain\r\nvalue"
    // comes back with a backslash and an n in place of the break, and so does a category's
    // explain, while a policy's explain keeps its real breaks.
    const std::vector<Row> rows = {
        {"policy name holding the section marker", [&]() -> QString& { return stringOf(policy(1).DisplayName); },
         "Updates [strings] here", "Updates [strings] here"},
        {"policy name starting with !!", [&]() -> QString& { return stringOf(policy(2).DisplayName); }, "!!Install",
         "!!Install"},
        {"policy name with a line break", [&]() -> QString& { return stringOf(policy(3).DisplayName); },
         "Plain\r\nvalue", "Plain\\nvalue"},
        {"policy explain with marker and quotes", [&]() -> QString& { return stringOf(policy(4).Explain); },
         "\"Quoted\" start.\r\n\r\nSee [Strings] at the end\\", "\"Quoted\" start.\r\n\r\nSee [Strings] at the end\\"},
        {"value name with a double quote",
         [&]() -> QString& { return ActionList[size_t(policy(1).FirstValue)].ValueName; }, "Auto\"Update",
         "Auto\"Update"},
        {"edit text default with a line break", [&]() -> QString& { return EditTextParts[1].Default; }, "first\nsecond",
         "first\\nsecond"},
        {"text part starting with !!", [&]() -> QString& { return TextParts[1].Text; }, "!!bang", "!!bang"},
        {"category explain with a line break", [&]() -> QString& { return stringOf(Categories[1].Explain); },
         "Line one\r\nline two", "Line one\\nline two"},
        {"suggestion with the marker", [&]() -> QString& { return ComboBoxParts[1].Suggestions[1]; }, "[STRINGS]",
         "[STRINGS]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(*host);
        ExplainAsComments = true;  // the explain's comment lines must not start the section either
        const QString path = Load(QStringLiteral("allparts.adm"), FixtureBytes(QStringLiteral("allparts.adm")));
        // Done after the load, as the function indexes into lists that the load has just filled.
        row.text() = row.set;
        // Taken with the new text already in place, so it can match the reloaded model only in
        // rows whose text comes back as it was set. The condition below leaves the others out.
        const QString expectedOthers = ModelOnly();
        ASSERT_TRUE(SaveADMFile(LastFile(), *host));
        const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
        Reload(QStringLiteral("allparts.adm"), written);
        EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join('|').toStdString();
        EXPECT_EQ(row.text(), row.back);
        if (row.set == row.back) {
            EXPECT_EQ(ModelOnly(), expectedOthers);
        }
        testworld::Ui().Clear();
    }
    // The flag is global and was switched on for each row, so it is switched off for the tests
    // that follow.
    ExplainAsComments = false;
}

TEST_F(AdmWriterTest, EachSourceEncodingIsKeptAndACharacterOutsideTheCodePageSurvives) {
    const QString text = FromCodePage(FixtureBytes(QStringLiteral("allparts.adm")));
    QString wide = text;
    wide.replace(QStringLiteral("Applications"), QStringLiteral("Applications \u0141\u00F3d\u017A"));
    struct Row {
        const char* what;
        QByteArray source;
        QByteArray head;  // the first bytes of the written file
        TemplateEncoding after;
    };
    // The heads are split after the byte order mark because C would otherwise be read as another
    // digit of the hex escape. Those with zero bytes also need an explicit length: FF FE 43 00 4C
    // 00 makes 6 bytes, and without the count the array would end at the first zero.
    const std::vector<Row> rows = {
        {"UTF-16LE", Utf16LE(text),
         QByteArray("\xFF\xFE"
                    "C\0L\0",
                    6),
         TemplateEncoding::Utf16LE},
        {"UTF-16BE",
         [&] {
             QByteArray b("\xFE\xFF", 2);
             // Puts the high byte of each code unit first: "C" is 0x0043 and becomes 00 43.
             for (QChar c : text) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
             return b;
         }(),
         QByteArray("\xFE\xFF\0C\0L", 6), TemplateEncoding::Utf16BE},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + wide.toUtf8(),
         QByteArray("\xEF\xBB\xBF"
                    "CLASS",
                    8),
         TemplateEncoding::Utf8},
        {"Windows-1252", Ansi(text), QByteArray("CLASS MACHINE\r\n"), TemplateEncoding::Ansi},
        {"Windows-1252 with a wider character", Ansi(text),
         QByteArray("\xFF\xFE"
                    "C\0L\0",
                    6),
         TemplateEncoding::Utf16LE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(*host);
        const QString path = Load(QStringLiteral("enc.adm"), row.source);
        // Two rows start from the same Windows-1252 bytes and the row's name decides which one
        // gets the wider text, so the word "wider" in that name has to stay.
        const bool widen = QByteArray(row.what).contains("wider");
        if (widen) StringTable[size_t(Categories[1].Explain)].Text = QStringLiteral("Z\u0142oty \u20AC \u4E2D");
        const QString model = ModelOnly();
        ASSERT_TRUE(SaveADMFile(LastFile(), *host));
        const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
        EXPECT_TRUE(written.startsWith(row.head)) << written.left(8).toHex().toStdString();
        // The save records the encoding it really used, which for the widened row is no longer the
        // one that was read. The reload then has to detect the same encoding from the bytes.
        EXPECT_EQ(TemplateFiles[size_t(LastFile())].FileEncoding, row.after);
        Reload(QStringLiteral("enc.adm"), written);
        EXPECT_EQ(ModelOnly(), model);
        EXPECT_EQ(TemplateFiles[size_t(LastFile())].FileEncoding, row.after);
    }
}

TEST_F(AdmWriterTest, AfterAnUnloadAndAReloadTheSpecialStringsAreWrittenOnce) {
    const QByteArray source = FixtureBytes(QStringLiteral("allparts.adm"));
    Load(QStringLiteral("allparts.adm"), source);
    // Only the file is unloaded and the special strings are not reset here, unlike in Reload. If
    // those of the first load stayed, the save would write them twice.
    UnloadTemplateFile(1);
    ResetTemplateTree(*host);
    const QString path = Load(QStringLiteral("allparts.adm"), source);
    ASSERT_TRUE(SaveADMFile(LastFile(), *host));
    const QString written = FromCodePage(testworld::ReadFile(ToLinuxPath(path)));
    // The heading of the additional strings is counted as well, because a repeated section could
    // appear even with different entries in it.
    EXPECT_EQ(written.count(QStringLiteral("ADM_TITLE=")), 1);
    EXPECT_EQ(written.count(QStringLiteral(";; Additional strings")), 1);
    EXPECT_TRUE(written.endsWith(QStringLiteral("SUPPORTEDON=\"At least Windows 10\"\r\n")));
}

TEST_F(AdmWriterTest, WhatTheFormatCannotSayIsLeftOutAndTheRestIsWritten) {
    // Each row changes the loaded fixture's model; the written text then
    // holds (or lacks) the lines shown, and the boxes named are shown.
    struct Row {
        // "holds" is one unbroken run of written text, so it also fixes what stands directly
        // before and after the place where something was left out. A message is the box the save
        // must show; rows without one expect the save to pass quietly.
        const char* what;
        std::function<void()> change;
        QString holds, lacks, message;
        // Off by default, as most rows change the model into something the file cannot give back
        // in full. The deleted value in an action list can be written, so that row asks for a
        // complete round trip.
        bool readsBack = false;  // the written file reads back to the changed model
    };
    // Twenty words: nineteen of 5 characters with their blank and a last one of 4, 99 characters
    // in all. As the cut comes after the 80th character, sixteen words fill the first comment line
    // and four go to the second.
    const QString words = QString(QStringLiteral("word ")).repeated(19) + QStringLiteral("word");
    const std::vector<Row> rows = {
        {"own value without an enabled side",
         [] { ActionList[size_t(PolicyArray[1].FirstValue)].ValueType[0] = TypeUndefined; },
         "\t\tACTIONLISTOFF\r\n\t\t\tKEYNAME Software\\Policies\\Contoso\\Apps\r\n"
         "\t\t\tVALUENAME AutoUpdate VALUE NUMERIC  0 \r\n\t\t\tKEYNAME Software\\Policies\\Contoso\\Apps\r\n"
         "\t\t\tVALUENAME Channel VALUE DELETE\r\n",
         "VALUENAME AutoUpdate\r\n", ""},
        {"QWORD and multi-string own value",
         [] {
             // The first type belongs to the enabled side and the second to the disabled one.
             // Neither fits a VALUEON or VALUEOFF, so the name is written alone and the action
             // list follows directly.
             ActionList[size_t(PolicyArray[1].FirstValue)].ValueType = {TypeQword, TypeMulti};
         },
         "\t\tVALUENAME AutoUpdate\r\n\t\tACTIONLISTON\r\n", "VALUEON NUMERIC 1", ""},
        {"check box with one value", [] { CheckBoxParts[1].NumActions = 1; },
         "\t\t\t\tDEFCHECKED \r\n\t\t\tEND PART ;Tile the picture", "VALUENAME Style", ""},
        {"combo box default outside its suggestions", [] { ComboBoxParts[1].Default = "three.jpg"; },
         "\t\t\t\t\ttwo.jpg\r\n", " DEFAULT\r\n", ""},
        {"drop-down list without items", [] { DropDownListParts[1].ItemNames.resize(1); },
         "\t\tKEYNAME Software\\Contoso\\Installer\r\n \r\n \r\n\t\tPART \"Allowed folders\"", "PART Mode",
         "Error saving DropList 'Mode' :No Selections defined"},
        {"drop-down list without a key column", [] { DropDownListParts[1].KeyList.resize(1); },
         "\t\tKEYNAME Software\\Contoso\\Installer\r\n \r\n \r\n\t\tPART \"Allowed folders\"", "PART Mode",
         "Error saving DropList 'Mode' :No key defined"},
        {"part of an unknown kind", [] { PartIndex[size_t(PolicyArray[2].FirstPart)].PartType = 99; },
         "\tPOLICY \"Install mode\"\r\n\t\tKEYNAME Software\\Contoso\\Installer\r\n \r\n \r\n\t\tPART \"Allowed "
         "folders\"",
         "PART Mode", "Unexpected Part Type:- 99"},
        {"two parts of an unknown kind: one box for the file",
         [] {
             // Only one box is prepared, for type 99. The part of type 98 has to be dropped as
             // well, but without a box of its own.
             PartIndex[size_t(PolicyArray[2].FirstPart)].PartType = 99;
             PartIndex[size_t(PolicyArray[2].FirstPart) + 1].PartType = 98;
         },
         "\t\tKEYNAME Software\\Contoso\\Installer\r\n \r\n \r\n\tEND POLICY ;Install mode", "PART \"Allowed folders\"",
         "Unexpected Part Type:- 99"},
        {"policy without values and key", [] { PolicyArray[2].Key.clear(); },
         // An empty KEYNAME, or the reader would give it the category's key.
         "\tPOLICY \"Install mode\"\r\n\t\tKEYNAME \"\"\r\n \r\n\t\tPART Mode",
         "KEYNAME Software\\Contoso\\Installer\r\n \r\n", ""},
        {"explain as comments, a long paragraph cut after the 80th character",
         [&] {
             ExplainAsComments = true;
             StringTable[size_t(PolicyArray[4].Explain)].Text = words + "\r\nShort.";
         },
         "\t\tPOLICY Wallpaper\r\n; \r\n; \t\t\t" + QString(QStringLiteral("word ")).repeated(16) +
             "\r\n; \t\t\tword word word word\r\n; \t\t\tShort.\r\n; \r\n\t\t\t#if version >= 3\r\n",
         "", ""},
        {"a deleted value in an item's action list", [] { DropDownListParts[1].Items[2][3].ValueType = TypeDelete; },
         "\t\t\t\tNAME Never VALUE DELETE\r\n\t\t\t\tACTIONLIST \r\n\t\t\t\t\tKEYNAME Software\\Contoso\\Installer "
         "VALUENAME Verify VALUE DELETE\r\n",
         "", "", true},
        {"a -Used copy", [] { TemplateFiles[1].Name = "C:\\Work\\CORP-{G}-Used\\allparts.adm"; }, "[Strings]\r\n",
         "ADM_TITLE", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(*host);
        // One row redirects the file into this folder, and a save into a missing folder fails. It
        // is made for each row, which does no harm to the others.
        QDir().mkpath(ToLinuxPath("C:\\Work\\CORP-{G}-Used"));
        Load(QStringLiteral("allparts.adm"), FixtureBytes(QStringLiteral("allparts.adm")));
        row.change();
        // Dumped after the change, as the round trip has to reproduce the changed model and not
        // the fixture.
        const QString model = ModelOnly();
        if (!row.message.isEmpty()) testworld::Ui().AnswerMsgBox(vbOK, row.message);
        // Leaving out a part, even with a box shown, still counts as a successful save.
        ASSERT_TRUE(SaveADMFile(1, *host));
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        // Read from the name in the model, because the "-Used" row has moved the file away from
        // where it was loaded.
        const QString written = FromCodePage(testworld::ReadFile(ToLinuxPath(TemplateFiles[1].Name)));
        EXPECT_TRUE(written.contains(row.holds)) << written.toStdString();
        if (!row.lacks.isEmpty()) {
            EXPECT_FALSE(written.contains(row.lacks)) << written.toStdString();
        }
        // One row turns this on inside its change; it is turned off here so that the rows after it
        // are written with normal explain texts.
        ExplainAsComments = false;
        if (row.readsBack) {
            Reload(QStringLiteral("allparts.adm"), testworld::ReadFile(ToLinuxPath(TemplateFiles[1].Name)));
            EXPECT_EQ(ModelOnly(), model);
        }
    }
}

TEST_F(AdmWriterTest, AnEmptyFileWritesBothClassesAndEndsWithTheSectionHeader) {
    const QString path = Load(QStringLiteral("empty.adm"), Ansi(QStringLiteral("CLASS MACHINE\r\nCLASS USER\r\n")));
    ASSERT_TRUE(SaveADMFile(LastFile(), *host));
    // The class headings are written even without a category below them, and the strings section
    // keeps its header although it has no entries.
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), QByteArray("CLASS MACHINE\r\n\r\nCLASS USER\r\n[Strings]\r\n"));
}

TEST_F(AdmWriterTest, AFailingWriteKeepsWhatIsOnDiskAndTheChangedMark) {
    // Tests run as root: obstacles of the file system stand in for a full disk.
    struct Row {
        const char* what;
        QString path;
        std::function<void()> place;  // makes the obstacle
        QString message;
    };
    const QString out = QStringLiteral("C:\\Out\\");
    // Each obstacle blocks a different step: a folder has taken the file's own name, a plain file
    // stands where the folder should be, or the folder does not exist.
    const std::vector<Row> rows = {
        {"a folder in the file's place", out + "folder.adm",
         [&] { testworld::WriteFile(ToLinuxPath(out + "folder.adm\\inside.txt"), "kept"); }, "folder.adm"},
        {"a file in the folder's place", out + "plain\\file.adm",
         [&] { testworld::WriteFile(ToLinuxPath(out + "plain"), "kept"); }, "file.adm"},
        {"no folder", QStringLiteral("C:\\Missing\\file.adm"), [] {}, "file.adm"},
    };
    const QByteArray source = FixtureBytes(QStringLiteral("allparts.adm"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testworld::Ui().Clear();
        Load(QStringLiteral("allparts.adm"), source);
        // The model is not emptied between the rows, so each load adds another file and the index
        // has to be asked for again.
        const qint32 f = LastFile();
        TemplateFiles[size_t(f)].Name = row.path;
        TemplateFiles[size_t(f)].Changed = true;
        row.place();
        // Cleared before each save, so that the value found afterwards comes from this failure and
        // not from the row before.
        CancelFlag = 0;
        // Cancel ends the attempt, where Retry would try again. The prepared text is just the file
        // name; that the box shows the full path is checked further down.
        testworld::Ui().AnswerMsgBox(vbCancel, row.message);
        EXPECT_FALSE(SaveADMFile(f, *host));
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
        EXPECT_TRUE(testworld::Ui().MsgBoxTexts()[0].contains(row.path));
        // The mark has to survive a failed save, or the unsaved changes would pass for saved ones.
        EXPECT_TRUE(TemplateFiles[size_t(f)].Changed);
        EXPECT_NE(CancelFlag, 0);
        ResetTemplateTree(*host);
    }
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(out + "folder.adm\\inside.txt")), QByteArray("kept"));
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(out + "plain")), QByteArray("kept"));
    // Lists hidden entries too, so a temporary file left over from a failed write would show up
    // next to the two obstacles.
    EXPECT_EQ(QDir(ToLinuxPath(out)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder.adm", "plain"}));
}

TEST_F(AdmWriterTest, RetryAfterTheObstacleIsGoneWritesTheFile) {
    Load(QStringLiteral("retry.adm"), FixtureBytes(QStringLiteral("allparts.adm")));
    TemplateFiles[1].Name = QStringLiteral("C:\\Later\\retry.adm");
    TemplateFiles[1].Changed = true;
    // The folder is created while the box is being answered, so the first attempt fails and the
    // one after Retry succeeds. The true result and the cleared mark belong to that second
    // attempt.
    testworld::Ui().AnswerMsgBoxAfter([] { QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Later"))); }, vbRetry,
                                      QStringLiteral("retry.adm"));
    EXPECT_TRUE(SaveADMFile(1, *host));
    EXPECT_FALSE(TemplateFiles[1].Changed);
    EXPECT_TRUE(testworld::ReadFile(ToLinuxPath(QStringLiteral("C:\\Later\\retry.adm"))).startsWith("CLASS MACHINE"));
}

TEST_F(AdmWriterTest, ACategoryTreeNestedThousandsDeepIsWrittenAndReadBack) {
    // Deep enough that handling each level by a nested call could use up the stack. The policy
    // sits in the innermost category, so the whole depth has to be walked to reach it.
    constexpr int depth = 5000;
    QString text = QStringLiteral("CLASS MACHINE\r\n");
    for (int i = 0; i < depth; ++i) text += QStringLiteral("CATEGORY C%1\r\n").arg(i);
    text += QStringLiteral("POLICY Deep\r\nKEYNAME Software\\Policies\\Deep\r\nEND POLICY\r\n");
    for (int i = 0; i < depth; ++i) text += QStringLiteral("END CATEGORY\r\n");
    text += QStringLiteral("CLASS USER\r\n");
    const QString path = Load(QStringLiteral("deep.adm"), Ansi(text));
    const QString model = ModelOnly();
    ASSERT_TRUE(SaveADMFile(LastFile(), *host));
    Reload(QStringLiteral("deep.adm"), testworld::ReadFile(ToLinuxPath(path)));
    EXPECT_EQ(ModelOnly(), model);
    // The 5000 categories and the filler entry 0 make 5001.
    EXPECT_EQ(Categories.size(), size_t(depth) + 1);
}

// A KEYNAME is the key of its block wherever it stands: a policy's after
// its VALUENAME, a category's after its sub-categories. The first save
// already reads back to the same model.
TEST_F(AdmWriterTest, KeysWhereverTheirKeynameStandsRoundTripToAnEqualModel) {
    // "Late" names its key after its values, the part "Keyless" has an explicitly empty key,
    // "Bare" has no statements at all, and "Outer" gets its key after the category inside it is
    // closed.
    const QString text = QStringLiteral(
        "CLASS MACHINE\r\n"
        "CATEGORY Outer\r\n"
        "  POLICY Late\r\n"
        "    VALUENAME Setting\r\n"
        "    VALUEON NUMERIC 1\r\n"
        "    ACTIONLISTON VALUENAME Extra VALUE 2 END ACTIONLISTON\r\n"
        "    KEYNAME \"Software\\Policies\\Late\"\r\n"
        "    PART Keyless EDITTEXT KEYNAME \"\" VALUENAME k END PART\r\n"
        "  END POLICY\r\n"
        "  POLICY Bare\r\n"
        "  END POLICY\r\n"
        "  CATEGORY Inner\r\n"
        "    POLICY InnerPolicy\r\n"
        "      PART Plain EDITTEXT VALUENAME e END PART\r\n"
        "    END POLICY\r\n"
        "  END CATEGORY\r\n"
        "  KEYNAME \"Software\\Policies\\Outer\"\r\n"
        "END CATEGORY\r\n"
        "CLASS USER\r\n");
    const QString path = Load(QStringLiteral("keys.adm"), Ansi(text));
    ASSERT_EQ(ADMErrorCount, 0);
    ASSERT_EQ(TemplateText(PolicyArray[1].DisplayName), "Late");
    // The policy's own value Setting and the value Extra from its action list make two. Both are
    // read before the KEYNAME, so the key has to be filled in afterwards for both.
    ASSERT_EQ(PolicyArray[1].NumValues, 2);
    for (qint32 a = 0; a < 2; ++a)
        EXPECT_EQ(ActionList[size_t(PolicyArray[1].FirstValue + a)].Key, "Software\\Policies\\Late");
    EXPECT_EQ(Categories[1].Key, "Software\\Policies\\Outer");
    EXPECT_EQ(Categories[2].Key, QString());  // Inner was read before Outer's KEYNAME
    // The dump includes the empty key of "Inner". If the save placed Outer's KEYNAME ahead of the
    // inner category, the reader could hand that key down to it, and the models would differ.
    const QString model = ModelOnly();
    ASSERT_TRUE(SaveADMFile(LastFile(), *host));
    const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
    Reload(QStringLiteral("keys.adm"), written);
    EXPECT_EQ(ADMErrorCount, 0);
    EXPECT_EQ(ModelOnly(), model) << written.toStdString();
    // Written once more, the file is the same.
    ASSERT_TRUE(SaveADMFile(LastFile(), *host));
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), written);
}

// A combo box's suggestions as an ADMX file may hold them: an empty one, the
// keyword texts DEFAULT and END, the default among them.
TEST_F(AdmWriterTest, ComboSuggestionsReadBackAsTheyWere) {
    // Supplies one combo box with a placeholder suggestion; the cases put their own suggestions
    // straight into the model, as an .adm text could not easily express them all.
    const QString text = QStringLiteral(
        "CLASS USER\r\nCATEGORY c KEYNAME K\r\nPOLICY p\r\nPART c COMBOBOX VALUENAME v\r\n"
        "SUGGESTIONS a END SUGGESTIONS\r\nEND PART\r\nEND POLICY\r\nEND CATEGORY\r\n");
    struct Case {
        QStringList suggestions;
        QString defaultText;
    };
    // The words DEFAULT, END and "End Suggestions" are also syntax in a suggestion list, so as
    // plain texts they must be written in a way that neither marks the entry before them as
    // default nor closes the list early. The empty suggestion must not vanish, and the order has
    // to stay.
    const Case cases[] = {
        {{"", "DEFAULT"}, ""},
        {{"", "DEFAULT"}, "DEFAULT"},
        {{"DEFAULT", ""}, ""},
        {{"end", "x", ""}, "x"},
        {{"a", "a"}, "a"},
        {{"Default", "End Suggestions"}, "End Suggestions"},
        // A default typed in, none of the suggestions.
        {{"a", "b"}, "typed in"},
        {{}, "DEFAULT"},
    };
    for (const Case& c : cases) {
        Reload(QStringLiteral("combo.adm"), Ansi(text));
        ASSERT_EQ(ComboBoxParts.size(), 2u);
        // The filler goes in front because suggestions are counted from 1; without it the first
        // real suggestion would be taken for the filler.
        ComboBoxParts[1].Suggestions = QStringList{QString()} + c.suggestions;
        ComboBoxParts[1].Default = c.defaultText;
        const QString model = ModelOnly();
        ASSERT_TRUE(SaveADMFile(LastFile(), *host));
        // Reload does not return the path, so the place where Load puts its files is written out
        // here.
        const QByteArray written = testworld::ReadFile(ToLinuxPath(QStringLiteral("C:\\Templates\\combo.adm")));
        Reload(QStringLiteral("combo.adm"), written);
        EXPECT_EQ(ADMErrorCount, 0) << written.toStdString();
        // Covers the typed-in default too: it has to come back although it matches none of the
        // suggestions that could be marked as default.
        EXPECT_EQ(ModelOnly(), model) << written.toStdString();
    }
}

// A template in the shape of a browser's zone template and list policies:
// what each policy writes on Enable and Disable, read from the file and
// from its save read back; the save keeps what it read as it read it.
TEST_F(AdmWriterTest, ZoneTemplatesAndListsWriteTheirValuesAsWrittenBeforeAndAfterASave) {
    const QString path = Load(QStringLiteral("zonelists.adm"), FixtureBytes(QStringLiteral("zonelists.adm")));
    ASSERT_EQ(ADMErrorCount, 0);
    const QString zones = QStringLiteral("Software\\Policies\\Contoso\\Browser\\Zones\\");
    const QString restrictions = QStringLiteral("Software\\Policies\\Contoso\\Browser\\Restrictions");
    const QString sites = QStringLiteral("Software\\Policies\\Contoso\\Browser\\Sites");
    const QString zoneMap = QStringLiteral("Software\\Policies\\Contoso\\Browser\\ZoneMap");
    // Each line reads class, policy, side, part, key, value name, type and data, separated by
    // bars. A policy's own values have an empty part, which gives the two bars after "disable" or
    // "enable". Angle brackets stand for what the user types in.
    const QStringList expected = {
        // Numbered after VALUEPREFIX "", named after their data without it;
        // MAXLEN as written; a check box without values writes 1 or 0.
        "Machine|Allowed sites|enable|part 1|" + sites + "\\Numbered|<n>|REG_SZ|<typed list>",
        "Machine|Allowed sites|enable|part 1|" + sites + "\\Numbered||DELETEVALUES|",
        "Machine|Allowed sites|enable|part 2|" + sites + "\\Named|<data>|REG_SZ|<typed list>",
        "Machine|Allowed sites|enable|part 2|" + sites + "\\Named||DELETEVALUES|",
        "Machine|Allowed sites|enable|part 3|" + sites + "|HomePage|REG_SZ|<typed text maxlen 1000000>",
        "Machine|Allowed sites|enable|part 4|" + sites +
            "|Engine|REG_SZ|<typed text maxlen 40000 default Other engine>",
        "Machine|Allowed sites|enable|part 5 ticked|" + sites + "|Remember|REG_DWORD|1",
        "Machine|Allowed sites|enable|part 5 unticked|" + sites + "|Remember|REG_DWORD|0",
        "Machine|Allowed sites|disable|part 1|" + sites + "\\Numbered||DELETEVALUES|",
        "Machine|Allowed sites|disable|part 2|" + sites + "\\Named||DELETEVALUES|",
        "Machine|Allowed sites|disable|part 3|" + sites + "|HomePage|DELETE|",
        "Machine|Allowed sites|disable|part 4|" + sites + "|Engine|DELETE|",
        "Machine|Allowed sites|disable|part 5|" + sites + "|Remember|DELETE|",
        // Each item writes its own values, under the key in force.
        "Machine|Internet zone template|enable|part 1 item 1|" + zoneMap + "|Level|REG_DWORD|1",
        "Machine|Internet zone template|enable|part 1 item 1|" + zones + "1|1001|REG_DWORD|0",
        "Machine|Internet zone template|enable|part 1 item 1|" + zones + "1|1004|REG_DWORD|0",
        "Machine|Internet zone template|enable|part 1 item 1|" + zones + "1|1200|REG_DWORD|0",
        "Machine|Internet zone template|enable|part 1 item 2|" + zoneMap + "|Level|REG_DWORD|3",
        "Machine|Internet zone template|enable|part 1 item 2|" + zones + "3|1001|REG_DWORD|3",
        "Machine|Internet zone template|enable|part 1 item 2|" + zones + "3|1004|REG_DWORD|3",
        "Machine|Internet zone template|disable|part 1|" + zoneMap + "|Level|DELETE|",
        // A list written on one side only writes nothing on the other.
        "Machine|Relax downloads|disable||" + restrictions + "|NoDownload|DELETE|",
        "Machine|Relax downloads|disable||" + restrictions + "|Strict|REG_DWORD|0",
        "Machine|Restrict downloads|enable||" + restrictions + "\\Zones|1803|REG_DWORD|3",
        "Machine|Restrict downloads|enable||" + restrictions + "\\Zones|1804|REG_DWORD|3",
        "Machine|Restrict downloads|enable||" + restrictions + "|NoDownload|REG_DWORD|1",
    };
    // Takes the registry writes of file 1 as read from the fixture. The same list is compared
    // again after the save and reload, so the save may not change what a policy does.
    const QStringList read = registrywrites::Lines(1);
    EXPECT_EQ(read.join('\n'), expected.join('\n'));

    ASSERT_TRUE(SaveADMFile(1, *host));
    const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
    const QString text = QString::fromLatin1(written);
    // These checks look at details that the list of writes does not show: an empty explain text is
    // still written, and a string that no statement uses is kept.
    EXPECT_TRUE(text.contains(QStringLiteral("EXPLAIN \"\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Unused_Text=\"A text no statement names\""))) << text.toStdString();
    // One list has an empty prefix and the other has none, and the two number their values
    // differently. The statement must therefore be written for exactly one of them, even though
    // its text is empty.
    EXPECT_EQ(text.count(QStringLiteral("VALUEPREFIX")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MAXLEN  1000000"))) << text.toStdString();
    // The check box has no values of its own and falls back to 1 and 0. Writing those defaults out
    // would add statements that the source does not have.
    EXPECT_FALSE(text.contains(QStringLiteral("VALUEON"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VALUEOFF"))) << text.toStdString();
    const QString model = ModelOnly();
    Reload(QStringLiteral("zonelists.adm"), written);
    EXPECT_EQ(ADMErrorCount, 0);
    EXPECT_EQ(registrywrites::Lines(1).join('\n'), expected.join('\n'));
    EXPECT_EQ(ModelOnly(), model);
    // "Other engine" is the default and still stands in its place as the second suggestion, after
    // the filler.
    EXPECT_EQ(ComboBoxParts[1].Suggestions, QStringList({QString(), "Search", "Other engine"}));
    // Written a second time, the file does not change any more.
    ASSERT_TRUE(SaveADMFile(1, *host));
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), written);
}

// The quoting rule, one row per case.
TEST(AdmQuoting, UseQuotesChoosesBareQuotedOrAReference) {
    // References are numbered by position in this list, so starting with just the filler makes the
    // first one VAR1.
    QuotedStringList = QStringList{QString()};
    struct Row {
        QString text, written;
    };
    // The order of the rows matters: the three texts that cannot stand inline take VAR1, VAR2 and
    // VAR3 in turn. Blanks, a semicolon or an empty text need just quotes, while a line break
    // becomes a backslash and an n and takes no number.
    const std::vector<Row> rows = {
        {"Bare", "Bare"},         {"two words", "\"two words\""}, {"semi;colon", "\"semi;colon\""}, {"", "\"\""},
        {"say \"hi\"", "!!VAR1"}, {"!!name", "!!VAR2"},           {"x[Strings]y", "!!VAR3"},        {"a\r\nb", "a\\nb"},
    };
    for (const Row& row : rows) EXPECT_EQ(UseQuotes(row.text), row.written) << row.text.toStdString();
    // Only texts written as a reference are added, each at the index its name carries: "!!name" is
    // entry 2 and was written as !!VAR2.
    EXPECT_EQ(QuotedStringList, QStringList({QString(), "say \"hi\"", "!!name", "x[Strings]y"}));
}
}  // namespace

// Both template writers given what administrators' real and damaged files
// hold: nesting and sizes far beyond the usual, texts no format likes, names
// that differ in case alone, and obstacles on disk. Each template is loaded
// with the real readers, written, and read back: the model comes back equal,
// or the save refuses with one message and the files stay as they were.
#define ADM_FIXTURES testworld::Fixture(QStringLiteral("writers/adm"))
#include "../templatemodel/AdmTestSupport.h"
#include "WriterTestSupport.h"

#include "foundation/OKGeneral.h"
#include "writers/AdmSaveCalls.h"
#include "writers/SaveADMFile.h"
#include "writers/ZSaveADMFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Every character below the blank but CR and LF, and the characters
// UTF-16 and XML cannot carry alone.
QString ControlCharacters() {
    QString s = QStringLiteral("ctl");
    // The loop starts at 1, so NUL stays out; the 31 code units from 1 to 0x1F less CR and LF
    // leave 29. TAB is one of them, which is why the ADMX test below takes it out again and the
    // .adm row compares against what TabsAsTheReaderReadsThem sets.
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != u'\r' && c != u'\n') s += QChar(c);
    return s + QStringLiteral("end");
}
QString BrokenUtf16() {
    // The letters between the two surrogates matter: a high half directly followed by a low half
    // would form a valid pair, and neither would be alone any more.
    return QStringLiteral("hi") + QChar(0xD800) + QStringLiteral("lo") + QChar(0xDC00) + QChar(0xFFFE) + QChar(0xFFFF) +
           QStringLiteral("end");
}
// Appends whole pieces until the size is reached, so the result may run over by less than one
// piece. The size counts UTF-16 units, not bytes on disk: "[Strings] " has 10, so 1 << 20
// (1,048,576) gives 104,858 pieces and 1,048,580 units. The piece must not be empty, or the loop
// would not end.
QString Repeated(const QString& piece, qsizetype bytes) {
    QString s;
    s.reserve(bytes);
    while (s.size() < bytes) s += piece;
    return s;
}

// ---- The .adm writer ----

using admtest::AdmTest;

// The name goes in without quotes, so it has to be a single word or a !! reference. The body must
// end with its own line break, because END POLICY follows it directly.
QString AdmPolicy(const QString& name, const QString& body = QString()) {
    return QStringLiteral("POLICY ") + name + QStringLiteral("\r\nKEYNAME \"Software\\Policies\\Hostile\"\r\n") + body +
           QStringLiteral("END POLICY\r\n");
}
// The policies sit in the machine class and the user class stays empty. The strings come last
// because the [strings] section runs to the end of the file; a !! name used in the policies needs
// its line here.
QString AdmOneCategory(const QString& policies, const QString& strings = QString()) {
    return QStringLiteral("CLASS MACHINE\r\nCATEGORY Hostile\r\n") + policies +
           QStringLiteral("END CATEGORY\r\nCLASS USER\r\n[strings]\r\n") + strings;
}
// A policy with one part of each kind, whose texts the rows change.
QString AdmEveryPart() {
    // AllTextsOf reaches these parts by fixed index, so the template holds one part of each kind
    // it edits, and the first drop-down item has a text value while the second has a number.
    // Another part of the same kind placed in front, or the two items swapped, would make the
    // edits land on the wrong record.
    return AdmOneCategory(
        AdmPolicy(
            QStringLiteral("!!pol"),
            QStringLiteral("EXPLAIN !!pol_Help\r\nVALUENAME Main\r\nVALUEON \"on\"\r\nVALUEOFF \"off\"\r\n"
                           "PART \"Edit\" EDITTEXT\r\nVALUENAME Edit\r\nDEFAULT \"d\"\r\nEND PART\r\n"
                           "PART \"Combo\" COMBOBOX\r\nVALUENAME Combo\r\nSUGGESTIONS\r\none two\r\nEND SUGGESTIONS\r\n"
                           "END PART\r\n"
                           "PART \"List\" DROPDOWNLIST\r\nVALUENAME Drop\r\nITEMLIST\r\nNAME \"First\" VALUE \"a\"\r\n"
                           "NAME Second VALUE NUMERIC 2\r\nEND ITEMLIST\r\nEND PART\r\n"
                           "PART \"Note\" TEXT END PART\r\n"
                           "PART \"Prefix\" LISTBOX\r\nVALUEPREFIX \"p\"\r\nEND PART\r\n")),
        QStringLiteral("pol=\"Policy\"\r\npol_Help=\"Help\"\r\n"));
}

// One row of the round trip. The source is loaded, edit changes the model, the file is saved
// twice, and then back, when given, turns the model in memory into what the reader is expected to
// return. A row with back also skips the last save, since its texts differ from those first
// written.
struct AdmCase {
    const char* what;
    std::function<QString()> source;
    std::function<void()> edit;    // what the editor changed after the load
    std::function<void()> back{};  // what the format cannot hold: how it reads back
    qsizetype mostBytes = 0;       // when set, the written file is at most this long
};

// Records count from 1, so this is the first policy of the one file loaded after Fresh. The
// reference points into the array itself and must not be kept across a new load.
PolicyEntry& FirstPolicy() { return PolicyArray[1]; }
// Hands out the text in the string table, not a copy: an assignment changes it for each record
// that holds the same index.
QString& StringText(qint32 index) { return StringTable[size_t(index)].Text; }

// Sets every text of the every-part policy to t.
void AllTextsOf(const QString& t) {
    // The policy's key is left alone, as are its other actions and the second drop-down item, so
    // the hostile texts stand beside ordinary ones in the same file.
    PolicyEntry& p = FirstPolicy();
    StringText(p.DisplayName) = t;
    StringText(p.Explain) = t;
    ActionList[size_t(p.FirstValue)].ValueName = t;
    ActionList[size_t(p.FirstValue)].Value[0] = t;
    EditTextParts[1].Default = t;
    EditTextParts[1].Text = t;
    ComboBoxParts[1].Suggestions[1] = t;
    DropDownListParts[1].Items[1][1].Value = t;
    StringText(DropDownListParts[1].ItemNames[1]) = t;
    TextParts[1].Text = t;
    ListBoxParts[1].ValuePrefix = t;
}

// The reader reads a TAB on a statement line as a blank and in the string
// section, where the explain texts go, as eight, and keeps the blanks at the ends of a quoted text.
void TabsAsTheReaderReadsThem(const QString& t) {
    // Two forms of the same text are needed. For "tab" TAB "here" the statement form has one blank
    // between the words and the section form has eight.
    QString statement = t, section = t;
    statement.replace(QLatin1Char('\t'), QLatin1Char(' '));
    section.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
    // This sets the explain as well, so the section form has to be assigned after it; the other
    // way round the explain would end up with the single blank.
    AllTextsOf(statement);
    // The section's quotes keep the explain's blanks at its ends.
    StringText(FirstPolicy().Explain) = section;
}

// The round trip that the tests here share: load a template, save it, take the dump, start afresh,
// load the written bytes and compare the dumps. The tree in host belongs to the model and has to
// be reset along with it, which is what Fresh is for.
class WritersHostileAdm : public AdmTest {
protected:
    // The lines that start with "file " or "special " are dropped and the rest is compared. This
    // lets the dialog test load a template as plain.adm, read the saved copy back as again.adm and
    // still expect equal dumps. Indented lines stay, because the prefix is looked for at the very
    // start of a line.
    static QString ModelOnly() {
        QStringList keep;
        for (const QString& line : admtest::DumpModel().split(QLatin1Char('\n')))
            if (!line.startsWith(QStringLiteral("file ")) && !line.startsWith(QStringLiteral("special "))) keep << line;
        return keep.join(QLatin1Char('\n'));
    }
    // To be called before a load that must become file 1, since the tests save and edit by that
    // index. It also clears the recorded message boxes, so a check after the next load sees the
    // boxes of that load and none from before.
    void Fresh() {
        ResetTemplateModel();
        ADMSpecialStrings.assign(1, ADMSpecialString{});
        ResetTemplateTree(*host);
        testworld::Ui().Clear();
    }
    // Slot 0 of the list stands for no file, so the size less one is the index of the file loaded
    // last, and 0 when there is none.
    qint32 LastFile() const { return qint32(TemplateFiles.size()) - 1; }
};

// Each row must pass four checks: the save shows no box, a second save gives the same bytes, the
// written file loads into an equal model, and that model is written as the same bytes again. The
// first two look at the writer alone; the other two would show a text that the writer puts down in
// a form the reader takes differently.
TEST_F(WritersHostileAdm, HostileTemplatesReadBackEqual) {
    const std::vector<AdmCase> cases = {
        {"categories 10,000 deep in both classes",
         [] {
             // Builds 10,000 opening lines, one policy at the bottom and 10,000 closing lines. The
             // same nest goes into both classes, so the two trees have equal names throughout and
             // differ in their class alone.
             QString nest;
             for (int i = 0; i < 10000; ++i) nest += QStringLiteral("CATEGORY C%1\r\n").arg(i);
             nest += AdmPolicy(QStringLiteral("Deep"));
             for (int i = 0; i < 10000; ++i) nest += QStringLiteral("END CATEGORY\r\n");
             return QStringLiteral("CLASS MACHINE\r\n") + nest + QStringLiteral("CLASS USER\r\n") + nest;
         },
         {},
         {},
         // Linear in the depth: three lines of some 50 characters a level in each class.
         qsizetype(10000) * 2 * 3 * 50 * 2},
        {"a policy with 5,000 parts of every kind",
         [] {
             QString parts;
             // The kinds take turns by i % 6. As 5,000 is 6 times 833 and 2 more, the first two
             // kinds occur 834 times and the other four 833 times. The number is part of each
             // name, so no two parts share a name or a value name.
             for (int i = 0; i < 5000; ++i) {
                 const QString n = QString::number(i);
                 switch (i % 6) {
                     case 0: parts += "PART C" + n + " CHECKBOX\r\nVALUENAME C" + n + "\r\nEND PART\r\n"; break;
                     case 1: parts += "PART E" + n + " EDITTEXT\r\nVALUENAME E" + n + "\r\nEND PART\r\n"; break;
                     case 2:
                         parts += "PART N" + n + " NUMERIC\r\nVALUENAME N" + n + "\r\nMAX 4294967295\r\nEND PART\r\n";
                         break;
                     case 3: parts += "PART T" + n + " TEXT END PART\r\n"; break;
                     case 4: parts += "PART L" + n + " LISTBOX\r\nEND PART\r\n"; break;
                     default:
                         parts += "PART D" + n + " DROPDOWNLIST\r\nVALUENAME D" + n +
                                  "\r\nITEMLIST\r\nNAME One VALUE NUMERIC 1\r\nEND ITEMLIST\r\nEND PART\r\n";
                 }
             }
             return AdmOneCategory(AdmPolicy(QStringLiteral("Many"), parts));
         },
         {}},
        {"a drop-down list of 10,000 items and a combo box of 10,000 suggestions",
         [] {
             // Both marks in an item take the same number, so item 7 reads NAME "Item 7" VALUE
             // NUMERIC 7. Item names contain a blank and need their quotes; suggestions are
             // separated by blanks and so are single words here.
             QString items, suggestions;
             for (int i = 0; i < 10000; ++i) {
                 items += QStringLiteral("NAME \"Item %1\" VALUE NUMERIC %1\r\n").arg(i);
                 suggestions += QStringLiteral("S%1\r\n").arg(i);
             }
             return AdmOneCategory(
                 AdmPolicy(QStringLiteral("Lists"), "PART Drop DROPDOWNLIST\r\nVALUENAME Drop\r\nITEMLIST\r\n" + items +
                                                        "END ITEMLIST\r\nEND PART\r\nPART Combo COMBOBOX\r\nVALUENAME "
                                                        "Combo\r\nSUGGESTIONS\r\n" +
                                                        suggestions + "END SUGGESTIONS\r\nEND PART\r\n"));
         },
         {}},
        {"action lists of 10,000 values",
         [] {
             // The two lists use the same 10,000 value names: switched on, V7 gets the number 7;
             // switched off, V7 is deleted. An entry that ended up in the wrong list would
             // therefore show as a changed value, not as an extra name.
             QString on, off;
             for (int i = 0; i < 10000; ++i) {
                 on += QStringLiteral("VALUENAME V%1 VALUE NUMERIC %1\r\n").arg(i);
                 off += QStringLiteral("VALUENAME V%1 VALUE DELETE\r\n").arg(i);
             }
             return AdmOneCategory(AdmPolicy(
                 QStringLiteral("Actions"),
                 "ACTIONLISTON\r\n" + on + "END ACTIONLISTON\r\nACTIONLISTOFF\r\n" + off + "END ACTIONLISTOFF\r\n"));
         },
         {}},
        {"100,000 policies of one name",
         [] {
             // Nothing but their position tells these policies apart. A writer or reader that
             // searched all earlier policies for each new one would make about 5 billion
             // comparisons (100,000 squared, halved), so such a search would show as a test that
             // hardly ends.
             QString policies;
             for (int i = 0; i < 100000; ++i) policies += AdmPolicy(QStringLiteral("Same"));
             return AdmOneCategory(policies);
         },
         {}},
        {"10,000 categories side by side with ten policies each",
         [] {
             // The names P0 to P9 repeat in each category, which gives 100,000 policies with ten
             // names. A policy is thus identified by its category as well, and one written under a
             // neighbour would change the dump.
             QString text = QStringLiteral("CLASS MACHINE\r\n");
             for (int i = 0; i < 10000; ++i) {
                 text += QStringLiteral("CATEGORY C%1\r\n").arg(i);
                 for (int p = 0; p < 10; ++p) text += AdmPolicy(QStringLiteral("P%1").arg(p));
                 text += QStringLiteral("END CATEGORY\r\n");
             }
             return text + QStringLiteral("CLASS USER\r\n");
         },
         {}},
        {"names that differ in case alone",
         [] {
             // Case alone separates the two string ids, the two categories and the two policies of
             // the second category. Two loads are compared with each other, so whatever the reader
             // makes of such a pair the first time, the written file has to give the same again.
             return QStringLiteral("CLASS MACHINE\r\nCATEGORY Alpha\r\n") + AdmPolicy(QStringLiteral("!!name")) +
                    AdmPolicy(QStringLiteral("!!NAME")) + QStringLiteral("END CATEGORY\r\nCATEGORY ALPHA\r\n") +
                    AdmPolicy(QStringLiteral("Pol")) + AdmPolicy(QStringLiteral("POL")) +
                    QStringLiteral("END CATEGORY\r\nCLASS USER\r\n[strings]\r\nname=\"Lower\"\r\nNAME=\"Upper\"\r\n");
         },
         {}},
        {"numbers at the ends of their ranges",
         [] {
             // 4294967295 is the largest unsigned 32-bit number and 2147483647 the largest signed
             // one. A writer that passed the first through a signed 32-bit number would put down
             // -1, and the model read back would differ.
             return AdmOneCategory(AdmPolicy(
                 QStringLiteral("Numbers"),
                 QStringLiteral("VALUENAME Big\r\nVALUEON NUMERIC 4294967295\r\nVALUEOFF NUMERIC 0\r\n"
                                "PART N NUMERIC\r\nVALUENAME N\r\nMIN 0 MAX 4294967295 DEFAULT 4294967295 SPIN "
                                "2147483647\r\nEND PART\r\n"
                                "PART E EDITTEXT\r\nVALUENAME E\r\nMAXLEN 2147483647\r\nEND PART\r\n"
                                "PART D DROPDOWNLIST\r\nVALUENAME D\r\nITEMLIST\r\nNAME Top VALUE NUMERIC "
                                "4294967295\r\nEND ITEMLIST\r\nEND PART\r\n")));
         },
         {}},
        {"texts of 1 MB", AdmEveryPart,
         [] { AllTextsOf(Repeated(QStringLiteral("Forty-two characters of a long text, and "), 1 << 20) + "end"); }},
        {"an explain of 1 MB without a line break, written as comments too", AdmEveryPart,
         [] {
             // This is a global setting, which the loop switches off again before the next row.
             // The explain now appears in comments too, and a marker inside it must not be taken
             // for the start of the string section, or the second load would lose what follows it.
             ExplainAsComments = true;
             StringText(FirstPolicy().Explain) =
                 Repeated(QStringLiteral("A [Strings] marker in a long explain, "), 1 << 20) + "end";
         }},
        {"texts of 1 MB full of the section marker", AdmEveryPart,
         [] { AllTextsOf(Repeated(QStringLiteral("[Strings] "), 1 << 20) + "end"); }},
        {"every control character", AdmEveryPart, [] { AllTextsOf(ControlCharacters()); },
         [] { TabsAsTheReaderReadsThem(ControlCharacters()); }},
        {"lone surrogates and the two non-characters", AdmEveryPart, [] { AllTextsOf(BrokenUtf16()); },
         [] {
             // The lone halves are expected back as U+FFFD, one replacement for each, because they
             // have no valid form in encoded text. U+FFFE and U+FFFF are ordinary code units in
             // UTF-16 and are expected back unchanged.
             QString t = BrokenUtf16();
             t.replace(QChar(0xD800), QChar(0xFFFD)).replace(QChar(0xDC00), QChar(0xFFFD));
             AllTextsOf(t);
         }},
        {"the section marker in any case and position", AdmEveryPart,
         [] {
             // The general text goes in first and two places are then changed. Together they put
             // the marker alone in a text, at the start, on a line of its own, directly after a
             // letter and at the end.
             AllTextsOf(QStringLiteral("[sTrInGs]"));
             StringText(FirstPolicy().Explain) = QStringLiteral("First line\r\n[STRINGS]\r\nx[strings]");
             StringText(FirstPolicy().DisplayName) = QStringLiteral("ends [Strings]");
         }},
        {"the section marker in a category's caption, key and explain",
         [] {
             // Here the marker arrives through the reader and not through an edit. The doubled
             // backslashes are C++ escapes: the file holds Software\[sTrInGs] as the key and a
             // backslash with an n, the format's line break, between the two markers of the
             // explain.
             return QStringLiteral("CLASS MACHINE\r\nCATEGORY !!cat\r\nKEYNAME !!key\r\nEXPLAIN !!cat_Help\r\n") +
                    AdmPolicy(QStringLiteral("Inside")) +
                    QStringLiteral(
                        "END CATEGORY\r\nCLASS USER\r\n[strings]\r\ncat=\"a [STRINGS] "
                        "b\"\r\nkey=\"Software\\[sTrInGs]\"\r\n"
                        "cat_Help=\"[strings]\\n[Strings]\"\r\n");
         },
         {}},
        {"quotes everywhere in a text", AdmEveryPart, [] { AllTextsOf(QStringLiteral("\"a \"\" b\"")); }},
        {"a backslash at the end of a text", AdmEveryPart, [] { AllTextsOf(QStringLiteral("C:\\Temp\\")); }},
        {"a quote and a backslash at the end", AdmEveryPart, [] { AllTextsOf(QStringLiteral("say \"\\")); }},
        {"an explain of 1 MB in short paragraphs, written as comments", AdmEveryPart,
         [] {
             // The counterpart of the long explain without a break: the piece has 28 characters
             // with its CR and LF, so the text has 37,450 short lines and then "end". Each line
             // becomes a comment of its own length instead of one that must be cut.
             ExplainAsComments = true;
             StringText(FirstPolicy().Explain) =
                 Repeated(QStringLiteral("Short [strings] paragraph.\r\n"), 1 << 20) + "end";
         }},
        {"a text of blanks and a semicolon", AdmEveryPart, [] { AllTextsOf(QStringLiteral("  ; not a comment  ")); },
         [] { TabsAsTheReaderReadsThem(QStringLiteral("  ; not a comment  ")); }},
        {"a text with a tab and no blank", AdmEveryPart, [] { AllTextsOf(QStringLiteral("tab\there")); },
         [] { TabsAsTheReaderReadsThem(QStringLiteral("tab\there")); }},
    };
    for (const AdmCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // An earlier row may have switched this on, and it has to be off before the load and the
        // save of this one.
        ExplainAsComments = false;
        // UTF-16 is used for all rows, so that a text set by an edit can be written back without
        // being squeezed into an ANSI code page.
        const QString path = Load(QStringLiteral("hostile.adm"), admtest::Utf16LE(c.source()));
        // The edits and the saves below use index 1 throughout; if the load had failed or added a
        // second file, they would work on the wrong record.
        ASSERT_EQ(LastFile(), 1);
        // Many rows have no edit. An empty std::function counts as false here, and calling one
        // would throw.
        if (c.edit) c.edit();
        // Boxes shown by the load are dropped, so the check after the save counts the writer's
        // own.
        testworld::Ui().Clear();
        ASSERT_TRUE(SaveADMFile(1, *host));
        const QByteArray written = testworld::ReadFile(ToLinuxPath(path));
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
        // One row sets a limit: 10,000 levels, 2 classes, 3 lines of 50 characters and 2 bytes a
        // character make 6,000,000 bytes. Indenting by depth would break it by far: a single
        // character a level on the opening and closing lines alone comes to some 400 MB.
        if (c.mostBytes) {
            EXPECT_LE(written.size(), c.mostBytes);
        }
        // Saved twice in a row, the file does not move.
        ASSERT_TRUE(SaveADMFile(1, *host));
        EXPECT_TRUE(testworld::ReadFile(ToLinuxPath(path)) == written);
        // This must wait until both saves are done. It changes the model in memory to what the
        // reader will return, and a save after it would write the softened texts in place of the
        // hostile ones.
        if (c.back) c.back();
        const QString before = ModelOnly();

        Fresh();
        Load(QStringLiteral("hostile.adm"), written);
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
        const QString after = ModelOnly();
        // The dumps are compared as a plain condition because EXPECT_EQ would print both in full,
        // and some hold megabytes. The difference is worked out on failure alone, shows up to six
        // lines from each side and is cut at 3,000 characters.
        EXPECT_TRUE(after == before) << writertest::Difference(before.split(QLatin1Char('\n')),
                                                               after.split(QLatin1Char('\n')))
                                            .left(3000)
                                            .toStdString();
        // What was read back is written as it was read.
        if (!c.back) {
            // Fresh and the second load made the read-back file number 1 under the same path, so
            // this overwrites the file that was just read. Rows with a back step are left out,
            // because their texts came back changed and are written differently.
            ASSERT_TRUE(SaveADMFile(1, *host));
            EXPECT_TRUE(testworld::ReadFile(ToLinuxPath(path)) == written);
        }
    }
    // The setting outlives the test, so the last row must not leave it on for the tests that
    // follow.
    ExplainAsComments = false;
}

TEST_F(WritersHostileAdm, AFileNameWithBlanksAndLettersOutsideAsciiIsWrittenInPlace) {
    const QString name = QStringLiteral("Mein Tëmplate für Ämter.adm");
    const QString path = Load(name, admtest::Ansi(AdmEveryPart()));
    const QString before = ModelOnly();
    ASSERT_TRUE(SaveADMFile(1, *host));
    // Hidden files are listed too, so a temporary or backup file left beside the template would
    // fail the comparison, as would a second file under a wrongly encoded name.
    const QStringList entries = QDir(QFileInfo(ToLinuxPath(path)).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{name});
    Fresh();
    Load(name, testworld::ReadFile(ToLinuxPath(path)));
    EXPECT_EQ(ModelOnly(), before);
}

TEST_F(WritersHostileAdm, TheDialogSavesAsANameWithBlanksAndLettersOutsideAsciiAndTwiceTheSame) {
    // The dialog calls this hook on its way to the save; an empty function lets the click run
    // through without a further window.
    AdmSaveCalls.ShowTattooWarning = [] {};
    QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Out")));
    Load(QStringLiteral("plain.adm"), admtest::Ansi(AdmEveryPart()));
    // No edit was made, so the mark is set by hand. It gives the later check that the save cleared
    // it something to prove.
    TemplateFiles[1].Changed = true;
    const QString before = ModelOnly();
    const QString target = QStringLiteral("C:\\Out\\Mein Tëmplate für Ämter.adm");
    {
        ZSaveADMFiles d(*host);
        // The answer has to be queued before the click, which opens the file question and needs it
        // at once. It has no extension, while the name checked afterwards ends in .adm, so the
        // check also covers adding it.
        testworld::Ui().AnswerFile(QStringLiteral("C:\\Out\\Mein Tëmplate für Ämter"));
        d.OkCmd[2]->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(TemplateFiles[1].Name, target);
    EXPECT_FALSE(TemplateFiles[1].Changed);
    const QByteArray first = testworld::ReadFile(ToLinuxPath(target));
    // Saved again at once, under the name it has now.
    TemplateFiles[1].Changed = true;
    {
        ZSaveADMFiles d(*host);
        // No file answer is queued this time: this button saves under the name the file already
        // has, which since the first save is the new one.
        d.OkCmd[1]->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(testworld::ReadFile(ToLinuxPath(target)) == first);
    EXPECT_EQ(QDir(ToLinuxPath(QStringLiteral("C:\\Out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Mein Tëmplate für Ämter.adm")});
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    Fresh();
    // The bytes of the first save are read under another file name; the comparison still holds
    // because ModelOnly leaves out the file line.
    Load(QStringLiteral("again.adm"), first);
    EXPECT_EQ(ModelOnly(), before);
}

TEST_F(WritersHostileAdm, ASaveAfterTheUnloadRefusesWithOneMessage) {
    const QByteArray source = admtest::Ansi(AdmEveryPart());
    const QString path = Load(QStringLiteral("gone.adm"), source);
    UnloadTemplateFile(1);
    // The file's two top nodes, one for each class, are removed by hand as well, so that neither
    // the model nor the tree has anything of file 1 left when the save is asked for.
    for (const char* side : {"MF-A1", "UF-A1"}) host->RemoveNode(host->FindNode(QString::fromLatin1(side)));
    testworld::Ui().Clear();
    // The answer is tied to a box that mentions gone.adm. AllAnswered then proves that this box
    // did appear, and the count of 1 that no other came with it.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("gone.adm"));
    EXPECT_FALSE(SaveADMFile(1, *host));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_EQ(testworld::ReadFile(ToLinuxPath(path)), source);
}

// ---- The ADMX/ADML writer ----

QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// A generated pair: categories, policies and their strings and presentations.
struct AdmxTemplate {
    // Each buffer collects finished XML, and the order of the calls is the order in the file.
    // Elements, presentations and names are put in as given; only the text of a string is escaped,
    // so names and ids must not contain markup characters.
    QString categories, policies, strings, presentations;
    void String(const QString& id, const QString& text) {
        strings +=
            QStringLiteral("<string id=\"") + id + QStringLiteral("\">") + Esc(text) + QStringLiteral("</string>\r\n");
    }
    // Adds the category's own string along with it, so "Root" gets the text "Root text". The
    // parent is written without a check that it exists, which lets a row name one that comes
    // later, or the category itself.
    void Category(const QString& name, const QString& parent = QString()) {
        categories += QStringLiteral("<category name=\"%1\" displayName=\"$(string.%1)\">").arg(name);
        if (!parent.isEmpty()) categories += QStringLiteral("<parentCategory ref=\"%1\" />").arg(parent);
        categories += QStringLiteral("</category>\r\n");
        String(name, name + QStringLiteral(" text"));
    }
    // A Machine policy; elements and presentation as given, its strings added.
    void Policy(const QString& name, const QString& parent, const QString& elements = QString(),
                const QString& presentation = QString()) {
        // The policy refers to two strings, its name and its name with _Help. The callers add both
        // with String, which lets 100,000 policies of one name share a single pair.
        policies += QStringLiteral(
                        "<policy name=\"%1\" class=\"Machine\" displayName=\"$(string.%1)\" "
                        "explainText=\"$(string.%1_Help)\" key=\"Software\\Policies\\Hostile\"")
                        .arg(name);
        // The reference and the presentation table entry depend on the same condition, so a policy
        // without a presentation does not point to one that is absent.
        if (!presentation.isEmpty()) policies += QStringLiteral(" presentation=\"$(presentation.%1)\"").arg(name);
        policies += QStringLiteral(">\r\n<parentCategory ref=\"%1\" />\r\n").arg(parent);
        if (!elements.isEmpty())
            policies += QStringLiteral("<elements>\r\n") + elements + QStringLiteral("</elements>\r\n");
        policies += QStringLiteral("</policy>\r\n");
        if (!presentation.isEmpty())
            presentations += QStringLiteral("<presentation id=\"%1\">\r\n").arg(name) + presentation +
                             QStringLiteral("</presentation>\r\n");
    }
    // Puts the file together anew at each call from the buffers alone. Two calls on an unchanged
    // template therefore give equal bytes, and the tests use this to compare a file on disk with
    // what they placed there.
    QByteArray Admx() const {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions revision=\"1.0\" "
                               "schemaVersion=\"1.0\" "
                               "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">\r\n"
                               "<policyNamespaces><target prefix=\"hostile\" namespace=\"Oltrane.Tests.Hostile\" "
                               "/></policyNamespaces>\r\n"
                               "<resources minRequiredRevision=\"1.0\" />\r\n<categories>\r\n") +
                categories + QStringLiteral("</categories>\r\n<policies>\r\n") + policies +
                QStringLiteral("</policies>\r\n</policyDefinitions>\r\n"))
            .toUtf8();
    }
    // The language half of the pair. Its string and presentation ids are what the $(string.…) and
    // $(presentation.…) references in the ADMX half name, so both halves must come from the same
    // template.
    QByteArray Adml() const {
        return (QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitionResources revision=\"1.0\" "
                    "schemaVersion=\"1.0\" "
                    "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">\r\n"
                    "<displayName>Hostile</displayName>\r\n<description>Hostile</description>\r\n<resources>\r\n"
                    "<stringTable>\r\n") +
                strings + QStringLiteral("</stringTable>\r\n<presentationTable>\r\n") + presentations +
                QStringLiteral("</presentationTable>\r\n</resources>\r\n</policyDefinitionResources>\r\n"))
            .toUtf8();
    }
};

// One policy in one category with an element of each kind the rows edit.
AdmxTemplate AdmxEveryKind() {
    AdmxTemplate t;
    t.Category(QStringLiteral("Root"));
    // The ids T, D and E join each element to the control whose refId is the same. The last entry,
    // a plain text, has no element behind it; its words live in the language file alone.
    t.Policy(QStringLiteral("Pol"), QStringLiteral("Root"),
             QStringLiteral("<text id=\"T\" valueName=\"T\" />\r\n<decimal id=\"D\" valueName=\"D\" />\r\n"
                            "<enum id=\"E\" valueName=\"E\"><item displayName=\"$(string.Item)\"><value><string>a"
                            "</string></value></item></enum>\r\n"),
             QStringLiteral("<textBox refId=\"T\"><label>Text</label><defaultValue>d</defaultValue></textBox>\r\n"
                            "<decimalTextBox refId=\"D\">Number</decimalTextBox>\r\n"
                            "<dropdownList refId=\"E\">Choice</dropdownList>\r\n<text>Note</text>\r\n"));
    t.String(QStringLiteral("Pol"), QStringLiteral("Policy"));
    t.String(QStringLiteral("Pol_Help"), QStringLiteral("Help"));
    t.String(QStringLiteral("Item"), QStringLiteral("Item"));
    return t;
}

// Compares with case, so "pol" and "POL" are different policies, and returns the first of several
// with one name. The result is 0 when there is none, which is the unused slot and no valid policy.
qint32 PolicyNamedWritersHostileTest(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name) return p;
    return 0;
}

// Sets the texts of the every-kind file (strings, and the texts held in its
// records) to t.
void AllAdmxTextsOf(const QString& t) {
    // Goes through the whole string table and not just the policy's strings, so the category's
    // caption and the item's name change too. That is right only while the generated file is the
    // one file loaded.
    for (size_t s = 1; s < StringTable.size(); ++s) StringTable[s].Text = t;
    const PolicyEntry& p = PolicyArray[size_t(PolicyNamedWritersHostileTest(QStringLiteral("Pol")))];
    for (qint32 a = p.FirstValue; a > 0 && a < p.FirstValue + p.NumValues; ++a) ActionList[size_t(a)].ValueName = t;
    for (size_t i = 1; i < EditTextParts.size(); ++i) EditTextParts[i].Default = t;
    for (size_t i = 1; i < TextParts.size(); ++i) TextParts[i].Text = t;
}

// Every character XML cannot hold, in every text of the template: no save
// writes a file without it; each is refused with one message and both files
// stay as they were.
TEST(WritersHostileAdmx, EveryCharacterXmlCannotHoldRefusesTheSave) {
    using namespace writertest;
    QString characters = ControlCharacters() + BrokenUtf16();
    // TAB is a control character that XML does allow, so a save with it would succeed and has no
    // place here.
    characters.remove(QChar(u'\t'));
    for (const QChar c : characters) {
        // The letters that frame the two strings pass through this loop as well and are skipped
        // here. What XML 1.0 excludes remains: 28 control characters, two lone surrogates, U+FFFE
        // and U+FFFF, so 32 rounds.
        if (XmlUnholdableAt(QString(c)) < 0) continue;
        SCOPED_TRACE(int(c.unicode()));
        // Each character gets a new folder, pair and model, so the texts set in the round before
        // cannot cause the refusal of this one.
        QDir(ToLinuxPath(Folder)).removeRecursively();
        const AdmxTemplate t = AdmxEveryKind();
        Place(Folder + "\\hostile.admx", t.Admx());
        Place(Folder + "\\en-US\\hostile.adml", t.Adml());
        EditorTree editor;
        LoadFolder(editor, {"hostile"});
        // The character stands between two letters, so trimming the ends of a text could not
        // remove it before the check.
        AllAdmxTextsOf(QStringLiteral("a") + c + QStringLiteral("b"));
        testworld::Ui().Clear();
        EXPECT_FALSE(Save(editor, FileNamed("hostile")));
        const QStringList boxes = testworld::Ui().MsgBoxTexts();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Cannot save 'hostile'.\r")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains("holds the character " + UnholdableCode(c))) << boxes[0].toStdString();
        // The files are compared with freshly built bytes of the same template; a save that had
        // written one half before refusing would show in one of these two checks.
        EXPECT_TRUE(Disk(Folder + "\\hostile.admx") == t.Admx());
        EXPECT_TRUE(Disk(Folder + "\\en-US\\hostile.adml") == t.Adml());
    }
}

// The rows are filled in by position, so a row that sets sameOrder has to give the members before
// it, if only as {}. Setting it to false drops the last byte comparison but keeps the comparison
// of the models.
struct AdmxCase {
    const char* what;
    std::function<AdmxTemplate()> source;
    std::function<void()> edit;
    QString hostile{}, clean{};  // a text the edit set, and how it must read back
    // The file read back is written in the order it was read.
    bool sameOrder = true;
};

// Follows the pattern of the .adm test above for a pair of files. Two things differ: the writer
// puts a date line into its files, which is cut out before bytes are compared, and the models are
// compared as sorted blocks, so a change of order shows in the bytes and not in the blocks.
TEST(WritersHostileAdmx, HostileTemplatesReadBackEqual) {
    using namespace writertest;
    const std::vector<AdmxCase> cases = {
        {"categories 10,000 deep",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("C0"));
             // Each category names the one before it as its parent: C1 hangs under C0, and C9999
             // ends a chain of 10,000.
             for (int i = 1; i < 10000; ++i) t.Category(QStringLiteral("C%1").arg(i), QStringLiteral("C%1").arg(i - 1));
             t.Policy(QStringLiteral("Deep"), QStringLiteral("C9999"));
             t.String(QStringLiteral("Deep"), QStringLiteral("Deep"));
             // The explain is defined but empty, which is not the same as a reference without a
             // string; it has to come back as defined.
             t.String(QStringLiteral("Deep_Help"), QString());
             return t;
         },
         {}},
        {"a policy with 5,000 elements",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("Root"));
             QString elements, presentation;
             for (int i = 0; i < 5000; ++i) {
                 // The number makes each id unique within the policy, and element and control are
                 // added in the same step. Both lists thus have the same order, with 1,250 of each
                 // of the four kinds.
                 const QString n = QString::number(i);
                 switch (i % 4) {
                     case 0:
                         elements +=
                             "<decimal id=\"D" + n + "\" valueName=\"D" + n + "\" maxValue=\"4294967295\" />\r\n";
                         presentation += "<decimalTextBox refId=\"D" + n + "\">D" + n + "</decimalTextBox>\r\n";
                         break;
                     case 1:
                         elements += "<text id=\"T" + n + "\" valueName=\"T" + n + "\" />\r\n";
                         presentation += "<textBox refId=\"T" + n + "\"><label>T" + n + "</label></textBox>\r\n";
                         break;
                     case 2:
                         elements += "<boolean id=\"B" + n + "\" valueName=\"B" + n + "\" />\r\n";
                         presentation += "<checkBox refId=\"B" + n + "\">B" + n + "</checkBox>\r\n";
                         break;
                     default:
                         elements += "<list id=\"L" + n + "\" key=\"Software\\Policies\\Hostile\\L" + n + "\" />\r\n";
                         presentation += "<listBox refId=\"L" + n + "\">L" + n + "</listBox>\r\n";
                 }
             }
             t.Policy(QStringLiteral("Many"), QStringLiteral("Root"), elements, presentation);
             t.String(QStringLiteral("Many"), QStringLiteral("Many"));
             t.String(QStringLiteral("Many_Help"), QStringLiteral("Help"));
             return t;
         },
         {}},
        {"an enum of 10,000 items",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("Root"));
             QString items;
             for (int i = 0; i < 10000; ++i) {
                 items += QStringLiteral(
                              "<item displayName=\"$(string.I%1)\"><value><decimal value=\"%1\" "
                              "/></value></item>\r\n")
                              .arg(i);
                 t.String(QStringLiteral("I%1").arg(i), QStringLiteral("Item %1").arg(i));
             }
             t.Policy(QStringLiteral("Enum"), QStringLiteral("Root"),
                      QStringLiteral("<enum id=\"E\" valueName=\"E\">\r\n") + items + QStringLiteral("</enum>\r\n"),
                      QStringLiteral("<dropdownList refId=\"E\">Choice</dropdownList>\r\n"));
             t.String(QStringLiteral("Enum"), QStringLiteral("Enum"));
             t.String(QStringLiteral("Enum_Help"), QStringLiteral("Help"));
             return t;
         },
         {}},
        {"enabled and disabled lists of 10,000 values",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("Root"));
             QString on, off;
             for (int i = 0; i < 10000; ++i) {
                 // These entries carry a key of their own, while those of the disabled list have
                 // none and so go by the policy's key. Both forms have to survive the round trip.
                 on += QStringLiteral(
                           "<item key=\"Software\\Policies\\Hostile\\K%1\" valueName=\"V%1\"><value><decimal "
                           "value=\"%1\" /></value></item>\r\n")
                           .arg(i);
                 off += QStringLiteral("<item valueName=\"V%1\"><value><delete /></value></item>\r\n").arg(i);
             }
             t.Policy(QStringLiteral("Lists"), QStringLiteral("Root"));
             // Policy has no argument for these lists, so they are put in before the closing tag
             // afterwards. The replacement hits each closing tag in the buffer, which is right
             // here because the template has a single policy.
             t.policies.replace(QStringLiteral("</policy>"),
                                QStringLiteral("<enabledList>\r\n") + on +
                                    QStringLiteral("</enabledList>\r\n<disabledList>\r\n") + off +
                                    QStringLiteral("</disabledList>\r\n</policy>"));
             t.String(QStringLiteral("Lists"), QStringLiteral("Lists"));
             t.String(QStringLiteral("Lists_Help"), QStringLiteral("Help"));
             return t;
         },
         {}},
        {"100,000 policies of one name",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("Root"));
             for (int i = 0; i < 100000; ++i) t.Policy(QStringLiteral("Same"), QStringLiteral("Root"));
             // Added once after the loop: all the policies refer to the same two ids, and adding
             // them inside it would define each id 100,000 times.
             t.String(QStringLiteral("Same"), QStringLiteral("Same"));
             t.String(QStringLiteral("Same_Help"), QStringLiteral("Help"));
             return t;
         },
         {}},
        {"names that differ in case alone",
         [] {
             AdmxTemplate t;
             t.Category(QStringLiteral("Cat"));
             // The second category is the child of the one whose name differs in case alone.
             // Should the two be confused, it would become its own parent.
             t.Category(QStringLiteral("CAT"), QStringLiteral("Cat"));
             t.Policy(QStringLiteral("pol"), QStringLiteral("Cat"));
             t.Policy(QStringLiteral("POL"), QStringLiteral("Cat"));
             t.String(QStringLiteral("pol"), QStringLiteral("lower"));
             t.String(QStringLiteral("pol_Help"), QStringLiteral("lower help"));
             t.String(QStringLiteral("POL"), QStringLiteral("upper"));
             t.String(QStringLiteral("POL_Help"), QStringLiteral("upper help"));
             return t;
         },
         {}},
        {"categories whose parents run in a loop",
         [] {
             AdmxTemplate t;
             // Loop1 and Loop2 are each other's parent, and Self is its own. The policy hangs
             // inside the loop, so a walk from it up to the root would never reach an end without
             // a check for categories already seen.
             t.Category(QStringLiteral("Loop1"), QStringLiteral("Loop2"));
             t.Category(QStringLiteral("Loop2"), QStringLiteral("Loop1"));
             t.Category(QStringLiteral("Self"), QStringLiteral("Self"));
             t.Policy(QStringLiteral("Looped"), QStringLiteral("Loop1"));
             t.String(QStringLiteral("Looped"), QStringLiteral("Looped"));
             t.String(QStringLiteral("Looped_Help"), QStringLiteral("Help"));
             return t;
         },
         {},
         {},
         {},
         false},  // a loop has no first category: its two may change places at each load
        {"texts of 1 MB", AdmxEveryKind,
         [] { AllAdmxTextsOf(Repeated(QStringLiteral("Forty-two characters of a long text, and "), 1 << 20)); }},
        {"texts of 1 MB made of markup", AdmxEveryKind,
         [] { AllAdmxTextsOf(Repeated(QStringLiteral("&<>\"]]>-- "), 1 << 20) + "end"); }},
        {"markup, comment ends, quotes and end backslashes", AdmxEveryKind,
         [] { AllAdmxTextsOf(QStringLiteral("a]]>b--c<!--d-->e\"f'g&h\\tab\tend\\")); }},
        {"a TAB and line breaks in texts written as attributes", AdmxEveryKind,
         [] {
             // An XML parser turns a bare TAB, CR or LF inside an attribute into a blank. The
             // value name and the key are attributes, so they come back whole only if the writer
             // puts these characters down as character references.
             for (size_t i = 1; i < EditTextParts.size(); ++i) EditTextParts[i].ValueName = "tab\tcr\rlf\nend";
             PolicyArray[size_t(PolicyNamedWritersHostileTest(QStringLiteral("Pol")))].Key =
                 "Software\\Policies\\Tab\there";
         }},
        {"a text that is only blanks and a TAB: kept as it is", AdmxEveryKind,
         [] { AllAdmxTextsOf(QStringLiteral("  \t ")); }},
    };
    for (const AdmxCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(ToLinuxPath(Folder)).removeRecursively();
        const AdmxTemplate t = c.source();
        Place(Folder + "\\hostile.admx", t.Admx());
        Place(Folder + "\\en-US\\hostile.adml", t.Adml());
        EditorTree editor;
        LoadFolder(editor, {"hostile"});
        // The rows of the first load are kept and later compared, instead of expecting none: a
        // template such as the loop of categories may be reported at each load, and saving must
        // not add or remove such a report.
        const QStringList loadRows = ErrorRows();
        const qint32 file = FileNamed("hostile");
        if (c.edit) c.edit();
        QStringList before = Blocks(file);
        if (!c.hostile.isEmpty()) before.replaceInStrings(Q(c.hostile), Q(c.clean));
        testworld::Ui().Clear();
        ASSERT_TRUE(Save(editor, file));
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
        // Holds the result of the first save. Both later saves are measured against it, so a slow
        // drift from save to save would show as well.
        const QByteArray admx = Disk(Folder + "\\hostile.admx"), adml = Disk(Folder + "\\en-US\\hostile.adml");
        // Saved twice in a row, the files change only in their date line.
        auto undated = [](QByteArray bytes) {
            // Cuts from the start of the date comment up to its closing mark and leaves the mark
            // itself. A file without such a comment is compared as it is.
            const qsizetype at = bytes.indexOf("<!--Created on ");
            if (at >= 0) bytes.remove(at, bytes.indexOf("-->", at) - at);
            return bytes;
        };
        auto unmoved = [&] {
            EXPECT_TRUE(undated(Disk(Folder + "\\hostile.admx")) == undated(admx));
            EXPECT_TRUE(undated(Disk(Folder + "\\en-US\\hostile.adml")) == undated(adml));
        };
        ASSERT_TRUE(Save(editor, file));
        unmoved();

        LoadFolder(editor, {"hostile"});
        EXPECT_EQ(ErrorRows(), loadRows);
        const QStringList after = Blocks(FileNamed("hostile"));
        // Checked apart from the content, so a failure tells at once whether blocks were lost or
        // added, or whether one merely changed.
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
        // What was read back is written as it was read.
        if (c.hostile.isEmpty() && c.sameOrder) {
            ASSERT_TRUE(Save(editor, FileNamed("hostile")));
            unmoved();
        }
    }
}

TEST(WritersHostileAdmx, IdsEndingInTheLargestNumbersStayDistinct) {
    using namespace writertest;
    AdmxTemplate t = AdmxEveryKind();
    // The number is one below 9223372036854775807, the largest signed 64-bit value. A counter that
    // went on from it would have a single number left for four new ids and would then turn
    // negative.
    t.String(QStringLiteral("Big_9223372036854775806"), QStringLiteral("big"));
    t.Policy(QStringLiteral("Other"), QStringLiteral("Root"));
    t.String(QStringLiteral("Other"), QStringLiteral("Other"));
    t.String(QStringLiteral("Other_Help"), QStringLiteral("Other help"));
    Place(Folder + "\\hostile.admx", t.Admx());
    Place(Folder + "\\en-US\\hostile.adml", t.Adml());
    EditorTree editor;
    LoadFolder(editor, {"hostile"});
    const qint32 file = FileNamed("hostile");
    // Four strings made in the editor get new ids; the read one ending in a
    // number near the end of the range must not run the counter over.
    for (const char* name : {"Pol", "Other"}) {
        // A string without an id counts as made in the editor, so the save has to think one up.
        // With name and explain of two policies this makes four.
        StringTable[size_t(PolicyArray[size_t(PolicyNamedWritersHostileTest(name))].DisplayName)].ID.clear();
        StringTable[size_t(PolicyArray[size_t(PolicyNamedWritersHostileTest(name))].Explain)].ID.clear();
    }
    const QStringList before = Blocks(file);
    ASSERT_TRUE(Save(editor, file));
    const QString adml = QString::fromUtf8(Disk(Folder + "\\en-US\\hostile.adml"));
    QStringList ids;
    const QRegularExpression re(QStringLiteral("<string id=\"([^\"]*)\""));
    for (auto m = re.globalMatch(adml); m.hasNext();) ids << m.next().captured(1);
    // A counter that ran over would leave a minus sign in the id, which none of the ids in the
    // template contains.
    for (const QString& id : ids) EXPECT_FALSE(id.contains(QLatin1Char('-'))) << id.toStdString();
    // The set drops repeated ids, so the two sizes agree only when no id was given twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    LoadFolder(editor, {"hostile"});
    EXPECT_TRUE(Blocks(FileNamed("hostile")) == before)
        << Difference(before, Blocks(FileNamed("hostile"))).toStdString();
}

TEST(WritersHostileAdmx, AFileNameWithBlanksAndLettersOutsideAsciiIsWrittenInPlace) {
    using namespace writertest;
    const AdmxTemplate t = AdmxEveryKind();
    const QString name = QStringLiteral("Mein Tëmplate für Ämter");
    Place(Folder + "\\" + name + ".admx", t.Admx());
    Place(Folder + "\\en-US\\" + name + ".adml", t.Adml());
    EditorTree editor;
    LoadFolder(editor, {name});
    const QStringList before = Blocks(FileNamed(name));
    ASSERT_TRUE(Save(editor, FileNamed(name)));
    // Both folders are listed with hidden files. Each must hold its one file, with no temporary
    // copy left behind and no second spelling of the name.
    EXPECT_EQ(QDir(ToLinuxPath(Folder)).entryList(QDir::Files | QDir::Hidden), QStringList{name + ".admx"});
    EXPECT_EQ(QDir(ToLinuxPath(Folder + "\\en-US")).entryList(QDir::Files | QDir::Hidden), QStringList{name + ".adml"});
    LoadFolder(editor, {name});
    EXPECT_TRUE(Blocks(FileNamed(name)) == before);
}

TEST(WritersHostileAdmx, AReadOnlyTargetReplacedByAFolderRefusesAndChangesNothing) {
    using namespace writertest;
    const AdmxTemplate t = AdmxEveryKind();
    Place(Folder + "\\hostile.admx", t.Admx());
    Place(Folder + "\\en-US\\hostile.adml", t.Adml());
    EditorTree editor;
    LoadFolder(editor, {"hostile"});
    const QString admx = ToLinuxPath(Folder + "\\hostile.admx");
    QFile::setPermissions(admx, QFileDevice::ReadOwner);
    // On Linux the right to remove a file comes from its folder, so this works although the file
    // itself has just been made read-only.
    ASSERT_TRUE(QFile::remove(admx));
    ASSERT_TRUE(QDir().mkpath(admx));
    // The file inside keeps the folder from being empty, so it cannot be replaced by a rename or
    // removed as an empty folder. It also shows afterwards that the save did not clear the folder
    // out to make room.
    testworld::WriteFile(admx + "/inside.txt", "kept");
    testworld::Ui().Clear();
    EXPECT_FALSE(Save(editor, FileNamed("hostile")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("hostile.admx")) << boxes[0].toStdString();
    EXPECT_EQ(testworld::ReadFile(admx + "/inside.txt"), QByteArray("kept"));
    // The obstacle concerns the ADMX file alone, yet the language file has to stay as it was too:
    // the pair is saved as a whole or not at all.
    EXPECT_EQ(Disk(Folder + "\\en-US\\hostile.adml"), t.Adml());
    EXPECT_EQ(QDir(ToLinuxPath(Folder + "\\en-US")).entryList(QDir::Files | QDir::Hidden), QStringList{"hostile.adml"});
}

}  // namespace

namespace {

TEST(WritersHostileAdmx, PartsThatCannotBeWrittenAskOnceForTheWholeFile) {
    using namespace writertest;
    AdmxTemplate t;
    t.Category(QStringLiteral("Root"));
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("Empty%1").arg(i);
        // An enum without items cannot be written as a drop-down list. The id E repeats in all
        // 1,000 policies without a clash, because a refId is looked up within its own policy's
        // presentation.
        t.Policy(name, QStringLiteral("Root"), QStringLiteral("<enum id=\"E\" valueName=\"E\" />\r\n"),
                 QStringLiteral("<dropdownList refId=\"E\">Choice</dropdownList>\r\n"));
        t.String(name, name);
        t.String(name + "_Help", QStringLiteral("Help"));
    }
    Place(Folder + "\\hostile.admx", t.Admx());
    Place(Folder + "\\en-US\\hostile.adml", t.Adml());
    EditorTree editor;
    LoadFolder(editor, {"hostile"});
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("hostile")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    // With one question for each part there would be 1,000 boxes here; the message prints the
    // first three at most to stay readable.
    ASSERT_EQ(boxes.size(), 1) << boxes.mid(0, 3).join(" // ").toStdString();
    EXPECT_TRUE(boxes[0].contains("No Selections defined")) << boxes[0].toStdString();
    // After the reload no error row may appear and all 1,000 policies must be there: an element
    // that could not be written must not take its policy with it or leave a control without its
    // element.
    LoadFolder(editor, {"hostile"});
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_EQ(PolicyCount, 1000);
}

}  // namespace

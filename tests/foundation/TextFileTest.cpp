/*
 * Runs the text file handler on files in a throwaway C: drive. The handler keeps one open file in
 * globals: OpenFile fills LineBuffer and LineCount, OpenParagraph narrows the range of lines,
 * OpenLine looks up a key within that range, and SaveFile writes the buffer back. They share
 * FileErrorState, where 14 makes the later steps skip the file, 13 skips the lines of a paragraph
 * and 12 marks a line not found. Message boxes are answered by replies queued before the call that
 * raises them, so a test sets the answer first, then calls, then checks the texts.
 */
#include "TestWorld.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/resource.h>
#include <csignal>

namespace {
std::string STextFileTest(const QString& s) { return s.toStdString(); }

// Gives the real path behind a path on drive C:. Both kinds of slash work: "save\\notes.txt" and
// "save/notes.txt" give the same file, which the handler knows as C:\save\notes.txt. Without an
// argument it gives the root of the drive.
QString CTextFileTest(const QString& rel = QString()) {
    QString p = testworld::World() + QStringLiteral("/machines/TESTPC/shares/C$");
    // The replacement works in place, so it is done on a copy of the const argument.
    return rel.isEmpty() ? p : p + QLatin1Char('/') + QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
void WriteTextFileTest(const QString& rel, const QByteArray& bytes) { testworld::WriteFile(CTextFileTest(rel), bytes); }
QByteArray Read(const QString& rel) { return testworld::ReadFile(CTextFileTest(rel)); }

// Gives the box texts as std::string, so that a list of them compares with plain literals and a
// failed check prints readable text.
std::vector<std::string> BoxesTextFileTest() {
    std::vector<std::string> out;
    for (const QString& t : testworld::Ui().MsgBoxTexts()) out.push_back(STextFileTest(t));
    return out;
}

void FillBuffer(const QStringList& lines) {
    LineBuffer = QStringList{QString()} + lines;
    LineCount = qint32(lines.size());
    FileChanged = true;
    FileErrorState = 0;
}

class TextFile : public ::testing::Test {
protected:
    // The working directory belongs to the whole process, and one test changes it, so it is put
    // back after each test.
    void SetUp() override { cwd_ = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(cwd_); }
    // The data folder has to exist before this runs, because QFile::copy does not create folders.
    // The line numbers in the tests below rest on the 14 lines of this sample.
    void LoadSample() {
        QFile::copy(testworld::Fixture("files/Sample.ini"), CTextFileTest("data/Sample.ini"));
        OpenFile("C:\\data\\Sample.ini", 3, 0);
        ASSERT_EQ(LineCount, 14);
    }
    QString cwd_;
};
}  // namespace

TEST_F(TextFile, OpenFileReadsTheWholeFileAsOneParagraph) {
    QDir().mkpath(CTextFileTest("data"));
    LoadSample();
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(FileErrorState, 0);
    EXPECT_EQ(STextFileTest(CurrentFileName), "C:\\data\\Sample.ini");
    EXPECT_EQ(ParagraphStart, 1);
    EXPECT_EQ(ParagraphEnd, 14);
    EXPECT_EQ(CurrentLineIndex, 1);
    EXPECT_EQ(STextFileTest(CurrentLineText), "; settings of the sample");
    EXPECT_EQ(STextFileTest(LineBuffer[0]), "");
    EXPECT_EQ(STextFileTest(LineBuffer[14]), "B : two");
    EXPECT_EQ(LineBuffer.size(), 1001);
    OpenLine("path", 3, 0);
    EXPECT_EQ(STextFileTest(LineValue), "C:\\x");
    EXPECT_EQ(CurrentLineIndex, 8);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(TextFile, ParagraphSearch) {
    QDir().mkpath(CTextFileTest("data"));
    LoadSample();
    struct Case {
        const char* name;
        qint32 start, end;
    };
    const Case found[] = {
        {"General", 2, 4},           {"[general]", 2, 4},      {"  [GENERAL] ", 2, 4}, {"Other Section", 5, 6},
        {"[ OTHER SECTION ]", 5, 6}, {"other section]", 5, 6}, {"unclosed", 7, 8},     {"GeneralExtra", 9, 10},
        {"Empty", 11, 11},           {"last", 12, 14},
    };
    for (const Case& c : found) {
        OpenParagraph(c.name, 3, 0);
        EXPECT_EQ(FileErrorState, 0) << c.name;
        EXPECT_EQ(ParagraphStart, c.start) << c.name;
        EXPECT_EQ(ParagraphEnd, c.end) << c.name;
        EXPECT_EQ(CurrentLineIndex, c.start) << c.name;
        EXPECT_EQ(STextFileTest(CurrentLineText), STextFileTest(CurrentParagraphName)) << c.name;
    }
    // The name kept is the caller's spelling in brackets: "last" gives "[last]" here, while "Last"
    // gives "[Last]" in the box text of LineSearch for the same header.
    EXPECT_EQ(STextFileTest(CurrentParagraphName), "[last]");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // A header whose name goes on is another paragraph.
    for (const char* missing : {"Other", "Gen", "Generals"}) {
        // With 2 a miss raises no box and leaves 13. That state does not block the next
        // OpenParagraph, so each name in the loop is really searched for.
        OpenParagraph(missing, 2, 0);
        EXPECT_EQ(FileErrorState, 13) << missing;
        EXPECT_EQ(ParagraphStart, 0) << missing;
        EXPECT_EQ(STextFileTest(CurrentParagraphName), "") << missing;
    }
    testworld::Ui().AnswerMsgBox(vbOK, "Paragraph not found.");
    // With 3 the miss is reported, and SkipFile turns the result from the default 13 into 14,
    // which blocks the whole file.
    OpenParagraph("Other", 3, SkipFile);
    EXPECT_EQ(FileErrorState, 14);
    EXPECT_EQ(
        BoxesTextFileTest(),
        (std::vector<std::string>{STextFileTest("Paragraph not found." + Cr + "File Name:\"C:\\data\\Sample.ini\"" +
                                                Cr + "Paragraph Name:\"[Other]\"")}));
    // SkipFile: nothing of this file runs until the next OpenFile.
    OpenParagraph("General", 3, 0);
    EXPECT_EQ(ParagraphStart, 0);
}

TEST_F(TextFile, LineSearch) {
    QDir().mkpath(CTextFileTest("data"));
    LoadSample();
    OpenParagraph("General", 3, 0);
    OpenLine("NAME", 3, 0);
    // The value loses its outer blanks but keeps the one inside, while CurrentLineText keeps the
    // line exactly as the file has it.
    EXPECT_EQ(STextFileTest(LineValue), "Alpha Beta");
    EXPECT_EQ(CurrentLineIndex, 4);
    EXPECT_EQ(STextFileTest(CurrentLineText), "  name  =  Alpha Beta  ");
    OpenLine("version=7", 3, 0);  // the key ends at its "="
    EXPECT_EQ(STextFileTest(LineValue), "3");
    OpenParagraph("[GeneralExtra]", 3, 0);
    // The same key gave 3 in "General". The search stays between ParagraphStart and ParagraphEnd,
    // so equal keys in different paragraphs do not get mixed up.
    OpenLine("Version", 3, 0);
    EXPECT_EQ(STextFileTest(LineValue), "99");
    OpenParagraph("other section", 3, 0);
    OpenLine("key 1", 3, 0);  // blanks do not count
    EXPECT_EQ(STextFileTest(LineValue), "value one");
    OpenParagraph("Last", 3, 0);
    // The last argument replaces "=" as the mark between key and value, which the line "B : two"
    // needs.
    OpenLine("b", 3, 0, ":");
    EXPECT_EQ(STextFileTest(LineValue), "two");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // Outside the paragraph: not found.
    OpenLine("Version", 2, 0);
    EXPECT_EQ(STextFileTest(LineValue), "");
    // A miss clears the line index as well as the value. The 12 it leaves does not block further
    // searches: the next OpenLine runs and raises its box.
    EXPECT_EQ(CurrentLineIndex, 0);
    EXPECT_EQ(FileErrorState, 12);
    testworld::Ui().AnswerMsgBox(vbOK, "Line not found.");
    // The key is cut at its "=" before the search, so the box names "Version" and not "Version=1".
    OpenLine("Version=1", 3, 0);
    EXPECT_EQ(
        BoxesTextFileTest(),
        (std::vector<std::string>{STextFileTest("Line not found." + Cr + "File Name:\"C:\\data\\Sample.ini\"" + Cr +
                                                "Paragraph Name:\"[Last]\"" + Cr + "Search Line:\"Version\"")}));

    // After a failed paragraph with its default action OpenLine only empties
    // LineValue.
    OpenParagraph("General", 3, 0);
    OpenLine("Version", 3, 0);
    ASSERT_EQ(STextFileTest(LineValue), "3");
    OpenParagraph("Nope", 2, 0);
    // This asks with 3, so a real search that failed would raise a box and set 12. The state stays
    // 13 and no box comes, which shows that no search was made.
    OpenLine("Version", 3, 0);
    EXPECT_EQ(STextFileTest(LineValue), "");
    EXPECT_EQ(FileErrorState, 13);
}

// A line is found by its beginning with case, blanks and TABs not
// counting, in any of the line's characters.
TEST_F(TextFile, FindLineStartingIgnoresCaseBlanksAndTabs) {
    FillBuffer({"  First Key\t= 1", "Se\tcond = 2", QString::fromUtf8("\xc3\xa4rger = 3"), "sh", "last=4"});
    // The line has to hold the whole search text: "short" does not match the line "sh", while "sh"
    // matches it fully. "last = 5" fails on its final character alone, and an empty search matches
    // the first line of the range.
    const struct {
        const char* search;
        qint32 line;
    } cases[] = {
        {"firstkey=", 1}, {"FIRST KEY =", 1}, {"second=", 2},  {"S e c o n d", 2}, {"\xc3\x84RGER=", 3},
        {"short", 0},     {"sh", 4},          {"last = 4", 5}, {"last = 5", 0},    {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLineStarting(1, LineCount, QString::fromUtf8(c.search)), c.line) << c.search;
    EXPECT_EQ(FindLineStarting(2, 3, "firstkey"), 0);
}

TEST_F(TextFile, InvalidCodesAndNoOpenFile) {
    testworld::Ui().AnswerMsgBox(vbOK, "Paragrapgh").AnswerMsgBox(vbOK).AnswerMsgBox(vbOK).AnswerMsgBox(vbOK);
    OpenParagraph("General", 0, 0);
    // The 0 for the second argument is taken without a box, and only the 20 is reported. The file
    // is missing, yet no box says so and the state stays open for the OpenLine that follows.
    OpenFile("C:\\none.txt", 0, 20);
    // Both codes are wrong here, so this one call raises two boxes, first for the 5 and then for
    // the 99.
    OpenLine("x", 5, 99);
    EXPECT_EQ(BoxesTextFileTest(),
              (std::vector<std::string>{
                  "Attempt to Open Paragrapgh General but no file open.",
                  STextFileTest("Unexpected \"ErrorAction\" value in OpenFile:  20" + Cr + "   Resetting to Default"),
                  STextFileTest("Invalid value for MayMustExist parameter in Subroutine OpenLine: 5" + Cr +
                                "Setting it to MayExist."),
                  STextFileTest("Unexpected ErrorAction in OpenLine:  99" + Cr + "   Resetting to Default")}));
    EXPECT_EQ(FileErrorState, 12);  // the default of OpenLine
}

TEST_F(TextFile, MissingFiles) {
    LineBuffer = QStringList{"", "old line"};
    // With 2 a missing file is no error: the state stays 0 and the name is kept for a later save,
    // while FileLoaded 0 tells it from a file that was read.
    OpenFile("C:\\data\\none.txt", 2, 0);
    EXPECT_EQ(FileErrorState, 0);
    EXPECT_EQ(LineCount, 0);
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_EQ(STextFileTest(CurrentFileName), "C:\\data\\none.txt");
    // The old text is still in the buffer, so only LineCount says how many lines count.
    EXPECT_EQ(STextFileTest(LineBuffer.value(1)), "old line");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // MustExist looks once more after a second, then reports.
    testworld::Ui().AnswerMsgBox(vbOK);
    OpenFile("C:\\data\\none.txt", 3, 0);
    EXPECT_EQ(BoxesTextFileTest(), (std::vector<std::string>{"File \"C:\\data\\none.txt\" is missing"}));
    EXPECT_EQ(FileErrorState, 14);
    EXPECT_EQ(LineCount, 0);
    EXPECT_EQ(STextFileTest(CurrentFileName), "C:\\data\\none.txt");
    // The buffer has its full size although nothing was read, so writing slot 1 below is within
    // range.
    EXPECT_EQ(LineBuffer.size(), 1001);
    // Paragraphs, lines and saves are skipped until the next OpenFile.
    OpenParagraph("x", 3, 0);
    OpenLine("x", 3, 0);
    FileChanged = true;
    LineBuffer[1] = "text";
    LineCount = 1;
    // The save is forced, the buffer is marked changed and the empty name stands for the current
    // file, so only the 14 left by OpenFile keeps the file from being created. The paragraph and
    // line calls above would have raised boxes too, hence the count of one prompt.
    SaveFile("", false, true);
    EXPECT_FALSE(QFileInfo::exists(CTextFileTest("data/none.txt")));
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
}

TEST_F(TextFile, WildcardNamesAreNoFileNames) {
    WriteTextFileTest("data\\a.txt", "line\r\n");
    // The pattern would match a.txt, but it is not expanded. Unlike a plain missing name, which
    // leaves 0 when opened with 2, a pattern leaves 14.
    OpenFile("C:\\data\\*.txt", 2, 0);
    EXPECT_EQ(LineCount, 0);
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_EQ(FileErrorState, 14);
    FileErrorState = 0;
    testworld::Ui().AnswerMsgBox(vbOK, "is missing");
    // The caller's action decides the state after the report, so SkipParagraph gives 13 where the
    // default gives 14.
    OpenFile("C:\\data\\?.txt", 3, SkipParagraph);
    EXPECT_EQ(FileErrorState, 13);
    EXPECT_EQ(LineCount, 0);
}

TEST_F(TextFile, LineEndsAndCodePages) {
    WriteTextFileTest("t\\empty.txt", "");
    OpenFile("C:\\t\\empty.txt", 3, 0);
    EXPECT_EQ(LineCount, 0);
    // An empty file counts as loaded, which tells it from a missing one, though both have a
    // LineCount of 0.
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(ParagraphStart, 1);

    // CR, LF and CRLF each end one line. After "four" the second CRLF gives one empty line, and
    // "six" counts without a line end, which makes six lines.
    WriteTextFileTest("t\\mixed.txt", "one\rtwo\r\nthree\nfour\r\n\r\nsix");
    OpenFile("C:\\t\\mixed.txt", 3, 0);
    EXPECT_EQ(LineBuffer.mid(1, LineCount), (QStringList{"one", "two", "three", "four", "", "six"}));

    // Without a byte-order mark the bytes are read as Windows-1252, where 0x80 is the euro sign;
    // in Latin-1 it would be a control character.
    WriteTextFileTest("t\\ansi.txt", "caf\xE9 \x80\r\n");
    OpenFile("C:\\t\\ansi.txt", 3, 0);
    EXPECT_EQ(STextFileTest(LineBuffer[1]), STextFileTest(QString::fromUtf8("café €")));
    WriteTextFileTest("t\\utf8.txt", "\xEF\xBB\xBF\xCE\xA9mega\r\n");
    OpenFile("C:\\t\\utf8.txt", 3, 0);
    EXPECT_EQ(STextFileTest(LineBuffer[1]), STextFileTest(QString::fromUtf8("Ωmega")));
    // The INI files Windows writes in UTF-16 with a byte-order mark.
    const QString ini = QString::fromUtf8("[Général]\r\nVersion=Ω7\r\n");
    QByteArray utf16("\xFF\xFE");
    // Little-endian order puts the low byte first: "V" becomes 56 00 and the omega, U+03A9,
    // becomes A9 03.
    for (QChar c : ini) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    WriteTextFileTest("t\\utf16.ini", utf16);
    OpenFile("C:\\t\\utf16.ini", 3, 0);
    OpenParagraph("Général", 3, 0);
    OpenLine("Version", 3, 0);
    EXPECT_EQ(STextFileTest(LineValue), STextFileTest(QString::fromUtf8("Ω7")));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A file read after another gives only its own lines, whatever the lines
// of the file before were, and a line kept from that file stays as it was.
TEST_F(TextFile, AFileReadAfterAnotherGivesOnlyItsOwnLines) {
    WriteTextFileTest("t\\first.txt", "a line longer than the next file's lines\r\nsecond\r\n\r\nfourth\r\nfifth\r\n");
    OpenFile("C:\\t\\first.txt", 3, 0);
    ASSERT_EQ(LineCount, 5);
    // QString copies share their characters until one of them is changed. A reader that reused the
    // slot's memory for the next file would change this copy too.
    const QString kept = LineBuffer[1];
    WriteTextFileTest("t\\second.txt", "x\r\n\r\nyz");
    OpenFile("C:\\t\\second.txt", 3, 0);
    EXPECT_EQ(LineCount, 3);
    EXPECT_EQ(LineBuffer.mid(1, 5), (QStringList{"x", "", "yz", QString(), QString()}));
    // A null and an empty QString compare equal, so the list check above cannot tell them apart.
    // An empty line of the file is not null; a slot past the last line is.
    EXPECT_TRUE(LineBuffer[4].isNull());
    EXPECT_FALSE(LineBuffer[2].isNull());
    EXPECT_EQ(LineBuffer.size(), 1001);
    EXPECT_EQ(STextFileTest(kept), "a line longer than the next file's lines");
}

// Whatever the buffer held past a file's lines goes when the next file is
// read: lines a longer file left, lines the program wrote into the buffer
// after a read (counting them), a count the program cut after a read, a
// buffer the program filled itself.
TEST_F(TextFile, AShortFileLeavesNoLineOfWhatTheBufferHeldBefore) {
    QByteArray longer;
    for (int i = 1; i <= 40; ++i) longer += "line " + QByteArray::number(i) + "\r\n";
    WriteTextFileTest("t\\long.txt", longer);
    WriteTextFileTest("t\\short.txt", "x\r\ny");
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"a longer file read", [] { OpenFile("C:\\t\\long.txt", 3, 0); }},
        {"lines written after a read",
         [] {
             OpenFile("C:\\t\\short.txt", 3, 0);
             // The count grows with the lines written, so slots 3 to 900 hold text the file never
             // had.
             for (qint32 i = 3; i <= 900; ++i) {
                 LineBuffer[i] = QStringLiteral("written");
                 LineCount = i;
             }
         }},
        {"a count cut after a read",
         [] {
             OpenFile("C:\\t\\long.txt", 3, 0);
             // Slots 2 to 40 still hold text beyond the count, so clearing only up to LineCount
             // would leave them behind.
             LineCount = 1;
         }},
        {"a buffer filled by the program",
         [] {
             // This replaces the list itself, slot 0 included, so nothing noted during an earlier
             // read describes it any more.
             LineBuffer = QStringList(1001, QStringLiteral("filled"));
             LineCount = 1000;
         }},
    };
    for (const auto& c : cases) {
        FileErrorState = 0;
        c.before();
        OpenFile("C:\\t\\short.txt", 3, 0);
        ASSERT_EQ(LineCount, 2) << c.what;
        EXPECT_EQ(LineBuffer.mid(1, 2), (QStringList{"x", "y"})) << c.what;
        ASSERT_EQ(LineBuffer.size(), 1001) << c.what;
        qsizetype held = 0;
        // The short file has two lines, so each slot from 3 on must be null. Counting the others
        // makes a failure show how many were left.
        for (qsizetype i = 3; i < LineBuffer.size(); ++i) held += LineBuffer[i].isNull() ? 0 : 1;
        EXPECT_EQ(held, 0) << c.what;
    }
}

TEST_F(TextFile, LargeFilesAndHighLineIndexes) {
    // The capacity doubles past each bound: 1000, 2002, 4006, ... 256510.
    QByteArray bytes;
    const int lines = 150000;
    for (int i = 1; i < lines; ++i) bytes += "Line" + QByteArray::number(i) + "=x\r\n";
    bytes += "Wanted = last\r\n";
    WriteTextFileTest("big\\big.txt", bytes);
    OpenFile("C:\\big\\big.txt", 3, 0);
    ASSERT_EQ(LineCount, lines);
    // Each step takes twice the capacity plus 2: 1000, 2002, 4006 and on to 128254, which is too
    // small for 150000 lines, then 256510. Slot 0 adds one.
    EXPECT_EQ(LineBuffer.size(), 256511);
    EXPECT_EQ(STextFileTest(LineBuffer[lines]), "Wanted = last");
    // An index past 32767 comes back whole.
    EXPECT_EQ(FindLineStarting(1, LineCount, "wanted="), lines);
    OpenLine("WANTED", 3, 0);
    EXPECT_EQ(CurrentLineIndex, lines);
    EXPECT_EQ(STextFileTest(LineValue), "last");
    EXPECT_EQ(FindLineStarting(1, LineCount, "absent="), 0);
}

TEST_F(TextFile, OpenFailureRetryIgnoreAbort) {
    QDir().mkpath(CTextFileTest("data"));
    // A link whose target is missing is listed but cannot be opened.
    ASSERT_TRUE(QFile::link(CTextFileTest("data/target.txt"), CTextFileTest("data/link.txt")));
    // The target is written while the box is up and before Retry takes effect, so the second
    // attempt finds it through the link. One box in all shows that the retry succeeded.
    testworld::Ui().AnswerMsgBoxAfter([] { WriteTextFileTest("data\\target.txt", "alpha\r\nbeta\r\n"); }, vbRetry,
                                      "Unexpected Error  53 in OpenFile.");
    OpenFile("C:\\data\\link.txt", 3, 0);
    EXPECT_EQ(LineCount, 2);
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(BoxesTextFileTest(),
              (std::vector<std::string>{STextFileTest("Unexpected Error  53 in OpenFile. " + Cr +
                                                      "File name:C:\\data\\link.txt" + Cr + "File not found")}));
    EXPECT_EQ(testworld::Ui().Prompts().front().style, vbAbortRetryIgnore + vbCritical);

    // Without its target the link is listed but cannot be opened, as at the start of the test.
    QFile::remove(CTextFileTest("data/target.txt"));
    testworld::Ui().AnswerMsgBox(vbIgnore);
    OpenFile("C:\\data\\link.txt", 3, SkipParagraph);
    // Ignore gives up on the file with the state the caller asked for, here 13, and the name is
    // still recorded.
    EXPECT_EQ(FileErrorState, 13);
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_EQ(LineCount, 0);
    EXPECT_EQ(ParagraphStart, 0);
    EXPECT_EQ(STextFileTest(CurrentFileName), "C:\\data\\link.txt");

    FileErrorState = 0;
    testworld::Ui().AnswerMsgBox(vbAbort);
    // Abort ends the program, which shows up in a test as the ProgramEnded exception.
    EXPECT_THROW(OpenFile("C:\\data\\link.txt", 3, 0), ProgramEnded);
}

TEST_F(TextFile, SavingTwiceLeavesTwoBackups) {
    WriteTextFileTest("save\\notes.txt", "original\r\n");
    FillBuffer({"first", "save"});
    SaveFile("C:\\save\\notes.txt", true, false);
    FillBuffer({"second"});
    // The second save must not overwrite the first backup: 000 keeps the original and 001 gets
    // what the first save wrote.
    SaveFile("C:\\save\\notes.txt", true, false);
    EXPECT_EQ(Read("save\\notes.000"), "original\r\n");
    EXPECT_EQ(Read("save\\notes.001"), "first\r\nsave\r\n");
    EXPECT_EQ(Read("save\\notes.txt"), "second\r\n");
    EXPECT_EQ(STextFileTest(CurrentFileName), "C:\\save\\notes.txt");
    EXPECT_TRUE(FileChanged);  // left as the caller set it
    // The two backups and the file itself; a working file left behind, even a hidden one, would
    // make it four.
    EXPECT_EQ(QDir(CTextFileTest("save")).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // Up to the last dot is the base; the first free number is taken.
    WriteTextFileTest("save\\my.data.txt", "old\r\n");
    // Names differ only in case here, and Windows treats them as one, so this file uses up number
    // 000 for my.data.txt.
    WriteTextFileTest("save\\MY.DATA.000", "taken");
    FillBuffer({"new"});
    SaveFile("C:\\save\\my.data.txt", true, false);
    EXPECT_EQ(Read("save\\my.data.001"), "old\r\n");
    EXPECT_EQ(Read("save\\MY.DATA.000"), "taken");

    // No backup of a new file, nor when none is asked for.
    FillBuffer({"fresh"});
    SaveFile("C:\\save\\new.txt", true, false);
    SaveFile("C:\\save\\new.txt", false, false);
    EXPECT_FALSE(QFileInfo::exists(CTextFileTest("save/new.000")));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(TextFile, SaveWritesOnlyChangesUnlessForced) {
    WriteTextFileTest("save\\same.txt", "as it was\r\n");
    FillBuffer({"changed"});
    // With the mark off nothing is written, and no backup is made either, although one is asked
    // for.
    FileChanged = false;
    SaveFile("C:\\save\\same.txt", true, false);
    EXPECT_EQ(Read("save\\same.txt"), "as it was\r\n");
    EXPECT_FALSE(QFileInfo::exists(CTextFileTest("save/same.000")));
    // The default name is the current file.
    CurrentFileName = "C:\\save\\same.txt";
    // FileChanged is still false, so it is the last argument that forces the write.
    SaveFile("", false, true);
    EXPECT_EQ(Read("save\\same.txt"), "changed\r\n");

    // Windows-1252 while every character fits, else UTF-8 with its mark.
    FillBuffer({QString::fromUtf8("café €")});
    SaveFile("C:\\save\\ansi.txt", false, false);
    EXPECT_EQ(Read("save\\ansi.txt"), "caf\xE9 \x80\r\n");
    // The omega has no place in Windows-1252. The mark written in front lets OpenFile recognise
    // the encoding when it reads the file again.
    FillBuffer({QString::fromUtf8("Ωmega")});
    SaveFile("C:\\save\\utf8.txt", false, false);
    EXPECT_EQ(Read("save\\utf8.txt"), "\xEF\xBB\xBF\xCE\xA9mega\r\n");
}

TEST_F(TextFile, SaveKeepsReadOnlyAndBareNamesUseTheCurrentDirectory) {
    WriteTextFileTest("ro\\locked.txt", "old\r\n");
    // Attribute 1 is the read-only bit. A save without a backup has to get past it and set it
    // again afterwards.
    SetFileAttr("C:\\ro\\locked.txt", 1, 3);
    FillBuffer({"new"});
    SaveFile("C:\\ro\\locked.txt", false, false);
    EXPECT_EQ(Read("ro\\locked.txt"), "new\r\n");
    EXPECT_EQ(GetFileAttr("C:\\ro\\locked.txt", 3), 1);
    // With a backup the old file keeps its bits and the new one has none.
    SaveFile("C:\\ro\\locked.txt", true, false);
    EXPECT_EQ(GetFileAttr("C:\\ro\\locked.000", 3), 1);
    EXPECT_EQ(GetFileAttr("C:\\ro\\locked.txt", 3), 0);

    QDir().mkpath(CTextFileTest("cwd"));
    // A bare name is resolved against this directory, for the backup as well as for the file.
    ASSERT_TRUE(QDir::setCurrent(CTextFileTest("cwd")));
    WriteTextFileTest("cwd\\bare.txt", "before\r\n");
    FillBuffer({"after"});
    SaveFile("bare.txt", true, false);
    EXPECT_EQ(Read("cwd\\bare.000"), "before\r\n");
    EXPECT_EQ(Read("cwd\\bare.txt"), "after\r\n");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(TextFile, SaveFailures) {
    FillBuffer({"content"});
    testworld::Ui().AnswerMsgBox(vbIgnore, "Error saving C:\\nofolder\\x.txt: No such file or directory");
    SaveFile("C:\\nofolder\\x.txt", true, false);
    EXPECT_EQ(FileErrorState, 14);
    // A failed save does not make its target the current file.
    EXPECT_EQ(STextFileTest(CurrentFileName), "");
    // SkipFile: the next save does nothing.
    SaveFile("C:\\nofolder\\x.txt", true, false);

    // While the state is 14 a save is skipped, so it has to be cleared before Retry can be tried.
    FileErrorState = 0;
    testworld::Ui().AnswerMsgBoxAfter([] { QDir().mkpath(CTextFileTest("nofolder")); }, vbRetry,
                                      "Error saving C:\\nofolder\\x.txt: ");
    SaveFile("C:\\nofolder\\x.txt", true, false);
    EXPECT_EQ(Read("nofolder\\x.txt"), "content\r\n");
    EXPECT_EQ(FileErrorState, 0);

    testworld::Ui().AnswerMsgBox(vbAbort, "Error saving C:\\elsewhere\\x.txt: ");
    EXPECT_THROW(SaveFile("C:\\elsewhere\\x.txt", false, false), ProgramEnded);
}

TEST_F(TextFile, FailedWriteLeavesTheOldFile) {
    WriteTextFileTest("w\\big.txt", "old\r\n");
    // One line far longer than the limit of 4096 bytes set below.
    FillBuffer({QString(100000, 'x')});
    // A file-size limit makes the write itself fail after the file was created.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored the write fails with an error the
    // handler can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testworld::Ui().AnswerMsgBox(vbIgnore, "Error saving C:\\w\\big.txt: File too large");
    SaveFile("C:\\w\\big.txt", false, false);
    // The limit holds for the whole process, so it is lifted before anything else is written.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(FileErrorState, 14);
    EXPECT_EQ(Read("w\\big.txt"), "old\r\n");
    // The old file alone is left: no partly written copy stays beside it.
    EXPECT_EQ(QDir(CTextFileTest("w")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(TextFile, BackupFailures) {
    // The first free number is a folder: the move fails (the box gives the
    // system's reason), Ignore saves on.
    WriteTextFileTest("b\\f.txt", "old\r\n");
    // The folder has something in it, so a file cannot be moved onto its name.
    QDir().mkpath(CTextFileTest("b/f.000/inside"));
    FillBuffer({"new"});
    testworld::Ui().AnswerMsgBox(vbIgnore, "Error backing up file to");
    SaveFile("C:\\b\\f.txt", true, false);
    EXPECT_EQ(
        BoxesTextFileTest(),
        (std::vector<std::string>{STextFileTest("Error backing up file to \"C:\\b\\f.txt\"" + Cr + "Is a directory" +
                                                Cr + "OldName =C:\\B\\F.TXT" + Cr + "NewName =C:\\B\\F.000")}));
    // Ignore means something different here than for a failed write: the save goes on without the
    // backup and does not stop with 14.
    EXPECT_EQ(Read("b\\f.txt"), "new\r\n");

    // Every number used: reported, and the save goes on without a backup.
    testworld::Ui().Clear();
    WriteTextFileTest("full\\g.txt", "old\r\n");
    // The number is padded to three digits, as in g.007, so the loop fills g.000 to g.999.
    for (int n = 0; n <= 999; ++n) WriteTextFileTest(QStringLiteral("full\\g.%1").arg(n, 3, 10, QLatin1Char('0')), "");
    testworld::Ui().AnswerMsgBox(vbOK);
    // The buffer still holds "new" and is still marked changed from the save above, so it needs no
    // refill.
    SaveFile("C:\\full\\g.txt", true, false);
    EXPECT_EQ(BoxesTextFileTest(),
              (std::vector<std::string>{"Unable to create backup of C:\\full\\g.txt. Extensions 0-999 All used."}));
    EXPECT_EQ(Read("full\\g.txt"), "new\r\n");
}

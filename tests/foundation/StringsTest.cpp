/*
 * Calls the text helpers with their numeric codes and checks both the text they return and the
 * message boxes they show. A test that provokes an error first queues the answer to the box, then
 * makes the call, and at the end compares the full texts of the boxes in the order they appeared.
 * Calls that must stay silent are checked by an empty prompt list. In the codes, 2 lets the search
 * text be missing and 3 reports it; 8 returns the source when it is missing and 9 an empty text;
 * 10 compares exactly, while 0 takes the default.
 */
#include "TestWorld.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {
// As std::string the text is readable in a failure message. A null and an empty QString both
// become "", so these tests do not tell them apart.
std::string SStringsTest(const QString& s) { return s.toStdString(); }

// The texts are compared as a whole list, so an extra box, a missing one or another order fails
// the test.
std::vector<std::string> BoxesStringsTest() {
    std::vector<std::string> out;
    for (const QString& t : testworld::Ui().MsgBoxTexts()) out.push_back(SStringsTest(t));
    return out;
}

// Must come before the call that opens the box. The text given need only be a part of the message,
// such as the name of the routine or parameter.
void ExpectBox(const QString& text) { testworld::Ui().AnswerMsgBox(vbOK, text); }
}  // namespace

TEST(Strings, SlicingAtFirstAndLastOccurrence) {
    // The two = stand at positions 4 and 8, counted from 1. The first/last variants cut at 4 or 8,
    // and the = itself is in neither part.
    const QString source = QStringLiteral("one=two=three");
    EXPECT_EQ(SStringsTest(TruncLeft(source, "=", 2, 8, 0)), "one");
    EXPECT_EQ(SStringsTest(TruncLeftLast(source, "=", 2, 8, 0)), "one=two");
    EXPECT_EQ(SStringsTest(TruncRight(source, "=", 2, 8, 0)), "two=three");
    EXPECT_EQ(SStringsTest(TruncRightLast(source, "=", 2, 8, 0)), "three");
    // Longer search texts cut after the whole occurrence.
    EXPECT_EQ(SStringsTest(TruncRight("a::b::c", "::", 2, 9, 0)), "b::c");
    // The last :: starts at 5 and is two long, so the result starts at 7.
    EXPECT_EQ(SStringsTest(TruncRightLast("a::b::c", "::", 2, 9, 0)), "c");
    // Ending with the search text leaves nothing after it.
    EXPECT_EQ(SStringsTest(TruncRight("key=", "=", 2, 8, 0)), "");
    EXPECT_EQ(SStringsTest(TruncRightLast("path\\", "\\", 2, 8, 0)), "");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(Strings, MissingSearchTextFollowsIfMissing) {
    struct Case {
        int ifMissing;
        const char* expected;
    };
    // 0 behaves as 9 does and raises no box.
    for (const Case& c : {Case{8, "abc"}, Case{9, ""}, Case{0, ""}}) {
        EXPECT_EQ(SStringsTest(TruncLeft("abc", "x", 2, c.ifMissing, 0)), c.expected);
        EXPECT_EQ(SStringsTest(TruncLeftLast("abc", "x", 2, c.ifMissing, 0)), c.expected);
        EXPECT_EQ(SStringsTest(TruncRight("abc", "x", 2, c.ifMissing, 0)), c.expected);
        EXPECT_EQ(SStringsTest(TruncRightLast("abc", "x", 2, c.ifMissing, 0)), c.expected);
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // MustExist shows the box as well; the result is the same.
    const QString tail = Cr + Cr + "String:abc" + Cr + "SearchString:x";
    ExpectBox("Error in TruncLeft Routine.");
    EXPECT_EQ(SStringsTest(TruncLeft("abc", "x", 3, 8, 0)), "abc");
    ExpectBox("Error in TruncLeft Routine.");
    EXPECT_EQ(SStringsTest(TruncLeftLast("abc", "x", 3, 9, 0)), "");
    ExpectBox("Error in TruncRight Routine.");
    EXPECT_EQ(SStringsTest(TruncRight("abc", "x", 3, 8, 0)), "abc");
    ExpectBox("Error in TruncRightLast Routine.");
    EXPECT_EQ(SStringsTest(TruncRightLast("abc", "x", 3, 9, 0)), "");
    EXPECT_EQ(
        BoxesStringsTest(),
        (std::vector<std::string>{SStringsTest("Error in TruncLeft Routine. Search string is missing." + tail),
                                  SStringsTest("Error in TruncLeft Routine. Search string is missing." + tail),
                                  SStringsTest("Error in TruncRight Routine. Search string is missing." + tail),
                                  SStringsTest("Error in TruncRightLast Routine. Search string is missing." + tail)}));
    // OK and Cancel with the critical icon.
    EXPECT_EQ(testworld::Ui().Prompts().front().style, vbOKCancel + vbCritical);
}

// A blank search text is an error of its own: it is reported even with code 2, and the result is
// empty although 8 would return the source for a text that is merely missing.
TEST(Strings, BlankSearchTextReturnsEmpty) {
    ExpectBox("TruncLeft");
    ExpectBox("TruncLeftLast");
    ExpectBox("TruncRight");
    ExpectBox("TruncRightLast");
    EXPECT_EQ(SStringsTest(TruncLeft("abc", "", 2, 8, 0)), "");
    EXPECT_EQ(SStringsTest(TruncLeftLast("abc", "", 2, 8, 0)), "");
    EXPECT_EQ(SStringsTest(TruncRight("abc", "", 2, 8, 0)), "");
    EXPECT_EQ(SStringsTest(TruncRightLast("abc", "", 2, 8, 0)), "");
    EXPECT_EQ(
        BoxesStringsTest(),
        (std::vector<std::string>{"SearchString was blank in TruncLeft Routine. Nothing Returned",
                                  SStringsTest("Search string is Blank in TruncLeftLast" + Cr + "SearchString is "),
                                  "SearchString was blank in TruncRight Routine. Nothing Returned",
                                  SStringsTest("Search string is Blank in TruncRightLast" + Cr + "SearchString is ")}));
}

TEST(Strings, PositionsAndCaseSensitivity) {
    // Positions count from 1 and occurrences may overlap: "aa" is found in "aaa" at 1 and again at
    // 2.
    EXPECT_EQ(FindLastPos("aaa", "aa", 0), 2);
    EXPECT_EQ(FindFirstPos("aaa", "aa", 0), 1);
    // 0 means not found, which no real position can be.
    EXPECT_EQ(FindFirstPos("abc", "x", 0), 0);
    EXPECT_EQ(FindLastPos("abc", "x", 0), 0);
    EXPECT_EQ(FindFirstPos("hello world", "WORLD", 0), 7);
    // With 10 the capitals matter, so the same search that gave 7 now finds nothing.
    EXPECT_EQ(FindFirstPos("hello world", "WORLD", 10), 0);
    // Upper-casing keeps positions even where a capital is longer (ß).
    EXPECT_EQ(FindFirstPos(QString::fromUtf8("straße=x"), "=", 0), 7);
    // Were ß widened to SS, the = would be found at 8 instead of 7, and the cut would lose the W.
    EXPECT_EQ(SStringsTest(TruncRight(QString::fromUtf8("Straße=Wert"), "=", 2, 8, 0)), "Wert");
    // Letters are the same when their capitals are: the Kelvin sign is its
    // own capital, so it is no k, though case folding makes it one.
    EXPECT_EQ(FindFirstPos(QString::fromUtf8("\u212A=1 k=2"), "K=", 0), 5);
    // The Kelvin sign stands at 5. Treating it as a k would give 5 instead of 1.
    EXPECT_EQ(FindLastPos(QString::fromUtf8("k=1 \u212A=2"), "K=", 0), 1);
    EXPECT_EQ(FindLastPos("Key=1 KEY=2 x", "key=", 0), 7);

    EXPECT_EQ(SStringsTest(TruncLeft("hello world", "WORLD", 2, 8, 0)), "hello ");
    EXPECT_EQ(SStringsTest(TruncLeft("hello world", "WORLD", 2, 8, 10)), "hello world");
    EXPECT_EQ(SStringsTest(TruncLeft("hello world", "WORLD", 2, 9, 10)), "");
    // Takes what stands before position 3, so two characters.
    EXPECT_EQ(SStringsTest(TextBeforePos("abcdef", 3, 9)), "ab");
    // Skips the two characters that start at position 3, so the rest begins at 5.
    EXPECT_EQ(SStringsTest(TextAfterPos("abcdef", 3, 2, 9)), "ef");
    // Position 0 is the "not found" of the searches above, so the last code decides, and 8 returns
    // the source.
    EXPECT_EQ(SStringsTest(TextAfterPos("abcdef", 0, 2, 8)), "abcdef");
}

TEST(Strings, InvalidCodesAreReportedAndDefaulted) {
    ExpectBox("CaseSensitive");
    // A 9 given as CaseSensitive: reported, then compared upper-cased.
    EXPECT_EQ(SStringsTest(TruncLeft("abcXdef", "x", 2, 8, 9)), "abc");
    ExpectBox("MayMustExist");
    // 4 is no MustExist: taken as MayExist, so no missing-text box.
    EXPECT_EQ(SStringsTest(TruncRight("abc", "x", 4, 8, 0)), "abc");
    ExpectBox("IfMissing");
    // 3 is not a valid code here and falls back to the empty text, not to the source.
    EXPECT_EQ(SStringsTest(TruncLeftLast("abc", "x", 2, 3, 0)), "");
    EXPECT_EQ(
        BoxesStringsTest(),
        (std::vector<std::string>{SStringsTest("Invalid value for CaseSensitive parameter in Subroutine TruncLeft: 9" +
                                               Cr + "Setting it to DontUseCaseSensitive."),
                                  SStringsTest("Invalid value for MayMustExist parameter in Subroutine TruncRight: 4" +
                                               Cr + "Setting it to MayExist."),
                                  SStringsTest("Invalid value for IfMissing parameter in Subroutine TruncLeftLast: 3" +
                                               Cr + "Setting it to NoString.")}));

    // The checks correct the variable passed to them: an invalid code is overwritten with the
    // default, a valid one is left as it is.
    int code = -1;
    ExpectBox("Subroutine Caller:-1");
    CheckMayMustExist(code, "Caller");
    EXPECT_EQ(code, 2);
    for (int valid : {2, 3}) {
        code = valid;
        CheckMayMustExist(code, "Caller");
        EXPECT_EQ(code, valid);
    }
    // 0 takes the default with no box expected, unlike the -1 above: 11 for the case code and 9
    // for the missing-text code.
    code = 0;
    CheckCaseSensitive(code, "Caller");
    EXPECT_EQ(code, 11);
    code = 0;
    CheckIfMissing(code, "Caller");
    EXPECT_EQ(code, 9);
}

// The two halves come back in the globals SplitLeft and SplitRight, which the next call
// overwrites, so they are read right after each call.
TEST(Strings, SplitLast) {
    SplitLast("C:\\Data\\Sub\\file.txt", "\\", 0, 0);
    EXPECT_EQ(SStringsTest(SplitLeft), "C:\\Data\\Sub");
    EXPECT_EQ(SStringsTest(SplitRight), "file.txt");
    // With no separator the whole source goes to the left half and the right half is empty.
    SplitLast("file", "\\", 2, 0);
    EXPECT_EQ(SStringsTest(SplitLeft), "file");
    EXPECT_EQ(SStringsTest(SplitRight), "");
    SplitLast("archive.tar.gz", ".", 2, 0);
    EXPECT_EQ(SStringsTest(SplitLeft), "archive.tar");
    EXPECT_EQ(SStringsTest(SplitRight), "gz");

    ExpectBox("SplitLineLast");
    // With 3 the missing separator is reported and both halves are emptied, so "archive.tar" and
    // "gz" from the call before do not linger.
    SplitLast("file", "\\", 3, 0);
    EXPECT_EQ(SStringsTest(SplitLeft), "");
    EXPECT_EQ(SStringsTest(SplitRight), "");
    EXPECT_EQ(
        BoxesStringsTest(),
        (std::vector<std::string>{SStringsTest("SearchString was missing from Source in SplitLineLast Routine" + Cr +
                                               "SearchString:-\\" + Cr + "Source:-file" + Cr + "Nothing Returned")}));
}

TEST(Strings, ReplaceStrings) {
    // The last argument limits the call to the first occurrence. Here it is false, and without the
    // exact code the C is replaced as well as the c.
    EXPECT_EQ(SStringsTest(ReplaceStrings("a-b-C-c", "c", "x", 2, 0, false)), "a-b-x-x");
    EXPECT_EQ(SStringsTest(ReplaceStrings("a-b-C-c", "c", "x", 2, 10, false)), "a-b-C-x");
    EXPECT_EQ(SStringsTest(ReplaceStrings("a.b.c", ".", "::", 2, 0, true)), "a::b.c");
    // First-only may hold the search text in the replacement.
    EXPECT_EQ(SStringsTest(ReplaceStrings("a.b.c", ".", "..", 2, 0, true)), "a..b.c");
    // Each pass searches the new text again, so occurrences that the
    // replacement forms with its neighbours are replaced too.
    EXPECT_EQ(SStringsTest(ReplaceStrings("aaabbb", "ab", "", 2, 0, false)), "");
    // "xaab" becomes "xab", whose new "ab" is replaced in turn, giving "xb".
    EXPECT_EQ(SStringsTest(ReplaceStrings("xaab", "ab", "b", 2, 0, false)), "xb");
    EXPECT_EQ(SStringsTest(ReplaceStrings("abc", "x", "y", 2, 0, false)), "abc");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // Replacing every occurrence by a text that holds the search text would never end, so the call
    // is refused and the source returned unchanged. The first-only call above has no such limit.
    ExpectBox("exists in Replacement");
    EXPECT_EQ(SStringsTest(ReplaceStrings("a.b", ".", "..", 2, 0, false)), "a.b");
    ExpectBox("blank");
    EXPECT_EQ(SStringsTest(ReplaceStrings("a.b", "", "x", 2, 0, false)), "a.b");
    ExpectBox("missing from Source");
    EXPECT_EQ(SStringsTest(ReplaceStrings("abc", "x", "y", 3, 0, false)), "abc");
    EXPECT_EQ(BoxesStringsTest(),
              (std::vector<std::string>{
                  SStringsTest("Error in ReplaceStrings Routine. SearchString exists in Replacement string." + Cr +
                               "Replacement String:.." + Cr + "Search String:." + Cr + "Nothing Replaced"),
                  "SearchString was blank in ReplaceStrings Routine. Nothing Returned",
                  SStringsTest("SearchString was missing from Source in ReplaceStrings Routine" + Cr +
                               "SearchString:-x" + Cr + "Source:-abc" + Cr + "Nothing Returned")}));
}

// Compares ReplaceStrings with a plain but slow form of the same rule on many short texts. Only
// two letters are used, so that replacements often form new occurrences with their neighbours.
TEST(Strings, ReplaceStringsMatchesRescanningFromTheStart) {
    // The rule as stated: replace the first occurrence, search the new text
    // again from its start.
    auto rescanning = [](QString work, const QString& search, const QString& replacement) {
        // Ends only because each replacement makes the text shorter; the pairs for which that is
        // not so are skipped below.
        for (qsizetype p = work.indexOf(search); p >= 0; p = work.indexOf(search))
            work.replace(p, search.size(), replacement);
        return work;
    };
    const QStringList searches{"ab", "ba", "aab", "abab", "bb"};
    const QStringList replacements{"", "a", "b", "ba", "bbb", "aba"};
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    quint32 seed = 12345;
    // The product wraps at 32 bits, as intended for such a generator. Its low bits repeat after
    // few steps, which is why the callers shift them away.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        QString source;
        // Lengths run from 0 to 13, so the empty source is covered too.
        const int length = int(next() >> 16) % 14;
        for (int i = 0; i < length; ++i) source += (next() >> 16) % 2 ? 'a' : 'b';
        const QString search = searches[(next() >> 16) % searches.size()];
        const QString replacement = replacements[(next() >> 16) % replacements.size()];
        // Shorter replacements end for sure; they may still form new occurrences.
        if (replacement.size() >= search.size() || replacement.contains(search)) continue;
        // 10 asks for an exact comparison, which is what indexOf does in the slow form.
        EXPECT_EQ(SStringsTest(ReplaceStrings(source, search, replacement, 2, 10, false)),
                  SStringsTest(rescanning(source, search, replacement)))
            << SStringsTest(source) << " / " << SStringsTest(search) << " -> " << SStringsTest(replacement);
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(Strings, ReplaceStringsOnManyOccurrences) {
    // Every blank of a long line goes; a rescan from the start after each
    // replacement would take minutes here.
    QString line;
    // Each round adds four characters, one of them a blank: 800000 in all.
    for (int i = 0; i < 200000; ++i) line += QStringLiteral("a b\t");
    const QString out = ReplaceStrings(line, " ", "", 2, 0, false);
    EXPECT_EQ(out.size(), 200000 * 3);
    EXPECT_FALSE(out.contains(' '));
    // Two of every four characters are left, so NormaliseLine removes more than the blanks, and it
    // too must cope with a line this long.
    EXPECT_EQ(NormaliseLine(line).size(), 200000 * 2);
}

TEST(Strings, ReplaceString) {
    EXPECT_EQ(SStringsTest(ReplaceString("Path\\to\\FILE", "\\", "/")), "Path/to/FILE");
    // Case is ignored without a code to change that.
    EXPECT_EQ(SStringsTest(ReplaceString("One one ONE", "one", "1")), "1 1 1");
    // An empty search text leaves the source as it is.
    EXPECT_EQ(SStringsTest(ReplaceString("abc", "", "")), "abc");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    ExpectBox("Error in ReplaceString");
    EXPECT_EQ(SStringsTest(ReplaceString("abc", "", "x")), "abc");
    ExpectBox("Error in ReplaceString");
    // "xB" holds "b" when case is ignored, so it is refused like a replacement that repeats the
    // search text exactly.
    EXPECT_EQ(SStringsTest(ReplaceString("a-b", "b", "xB")), "a-b");
    EXPECT_EQ(BoxesStringsTest(), (std::vector<std::string>{
                                      SStringsTest("Error in ReplaceString:-" + Cr + "Original=" + Cr + "Final=x"),
                                      SStringsTest("Error in ReplaceString:-" + Cr + "Original=b" + Cr + "Final=xB")}));
}

// Each call returns the first field and removes it, with its comma, from the line passed in, so
// repeated calls walk through the line.
TEST(Strings, GetNextCSVField) {
    QString line = QStringLiteral("\"Smith, John\",42,last");
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "Smith, John");
    EXPECT_EQ(SStringsTest(line), "42,last");
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "42");
    EXPECT_EQ(SStringsTest(line), "last");
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "last");
    EXPECT_EQ(SStringsTest(line), "");
    // An exhausted line keeps giving empty fields. The result alone does not show the end, since a
    // line that starts with a comma gives an empty field too; what is left of the line does.
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "");
    EXPECT_EQ(SStringsTest(line), "");

    line = QStringLiteral("\"quoted\"");
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "quoted");
    EXPECT_EQ(SStringsTest(line), "");
    line = QStringLiteral("\"open,field");
    // Without a closing quote the field runs to the end of the line, commas included, and only the
    // opening quote is dropped.
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "open,field");
    EXPECT_EQ(SStringsTest(line), "");
    line = QStringLiteral(",x");
    EXPECT_EQ(SStringsTest(GetNextCSVField(line)), "");
    EXPECT_EQ(SStringsTest(line), "x");
}

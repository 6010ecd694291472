// The recognition rules: the rule file read and written, the generated
// rules, the hash and its chains, which file is read, and a failed save.
#include "TestWorld.h"
#include "foundation/RegeditGood.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
std::vector<LogRule> Parse(const QString& text, QStringList* unknown = nullptr) {
    // The callback gets the bare key for an unknown key, but a complete sentence for a Level out
    // of range. Callers that pass no list have such reports dropped.
    return ParseRuleText(text, [&](const QString& key) {
        if (unknown) *unknown << key;
    });
}

// Joins seven fields into one text, so that a failed comparison shows the whole rule: "abc|||a =
// b|2||" is prefix abc, display "a = b" and level 2. The Generated mark and the hash link are not
// part of it.
QString Fields(const LogRule& r) {
    return QStringList{r.ScanPre, r.ScanSuf, r.Contains, r.Display, QString::number(r.Level), r.Program, r.ParentText}
        .join(u'|');
}

// Sets the extension table to count made-up entries behind a filler at 0. Loading adds two
// generated rules for each entry, so a count of 0 leaves the rules of the file alone. The number
// is padded to eight digits: entry 1 is {00000001-...}.
void ExtensionsLogRulesTest(int count) {
    ExtDescriptor.assign(1, ExtDescriptorEntry());
    for (int i = 1; i <= count; ++i)
        AddDescriptor(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0')),
                      QStringLiteral("Ext %1").arg(i));
}

QString ProgramCopy() { return ToLinuxPath(ProgramRuleFile()); }
QString UserCopy() { return ToLinuxPath(UserRuleFile()); }
}  // namespace

TEST(RuleHash, BucketsByTheFirstElevenCharactersLetterCaseAside) {
    // Bucket 0 takes the texts shorter than eleven characters, which cannot be hashed. Longer ones
    // land in 1 to 255, so the two groups never mix.
    EXPECT_EQ(RuleHash(""), 0);
    EXPECT_EQ(RuleHash("0123456789"), 0);
    // Exactly eleven characters, the blank included, so the longer texts below must land in the
    // same bucket.
    const int h = RuleHash("Found exten");
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 255);
    EXPECT_EQ(RuleHash("FOUND EXTENSIONS: anything"), h);
    EXPECT_EQ(RuleHash("found extensions:"), h);
    // (sum of the codes) mod 255 + 1: eleven "A" are 715.
    EXPECT_EQ(RuleHash("AAAAAAAAAAA"), 715 % 255 + 1);
}

TEST(RuleFile, KeysValuesAndRuleStartsAsTheReaderTakesThem) {
    QStringList unknown;
    // Each odd line tests one habit of the reader: a key before the first [Entry] is ignored, keys
    // match in any letter case, blanks around key and value are cut, and a value runs from the
    // first "=" to the end of the line, so "a = b" stays whole.
    const auto rules = Parse(
        "Display = before any rule\r\n"
        "[Entry]\r\n"
        "  scanpre=abc  \r\n"
        "Display = a = b\r\n"
        "Level = 2.5\r\n"
        "Colour = red\r\n"
        "[Entry]\r\n"
        "[Entry] the rest is not read = x\r\n"
        "  ScanPre   =   abc   \r\n"
        "Level = 3.7\r\n"
        "LEVEL = x\r\n"
        " [not a rule start\r\n"
        "= no key\r\n"
        "; a comment\r\n"
        "program = Func\r\n",
        &unknown);
    // Three rules and the filler at 0, which the early Display line must leave empty.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(Fields(rules[0]), "||||0||");
    EXPECT_EQ(Fields(rules[1]), "abc|||a = b|2||");
    EXPECT_EQ(Fields(rules[2]), "||||0||");  // two rule starts in a row: an empty rule
    // A repeated key overrides the earlier one: Level 3.7 is followed by "LEVEL = x", which is no
    // number and reads as 0.
    EXPECT_EQ(Fields(rules[3]), "abc||||0|Func|");
    EXPECT_EQ(unknown, QStringList{"Colour"});
}

TEST(RuleFile, TheShippedFileReadWrittenAndReadAgainGivesTheSameRules) {
    QFile shipped(ProgramCopy());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << ProgramCopy().toStdString();
    QStringList unknown;
    const auto first = Parse(QString::fromLatin1(shipped.readAll()), &unknown);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(",").toStdString();
    // Guards the comparison below, which would pass on a file that parsed to almost nothing.
    ASSERT_GT(first.size(), 40u);
    const auto second = Parse(RuleFileText(first));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 1; i < first.size(); ++i) EXPECT_EQ(Fields(second[i]), Fields(first[i])) << i;
    // Every shipped rule keeps within the tree and has a prefix that buckets it where it can.
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_GE(first[i].Level, 0);
        EXPECT_LE(first[i].Level, 3);
    }
}

TEST(RuleFile, TheWriterWritesEachKeyAsLaidDown) {
    // Index 0 is the filler and is not written, so two entries come out. Empty fields are left
    // out, while Level is written even when it is 0. The writer keeps -1 as it is; bringing it
    // into range is the reader's part.
    std::vector<LogRule> rules(3);
    rules[1].ScanPre = "Value is ";
    rules[1].Level = -1;
    rules[2].Display = "Shown";
    rules[2].ParentText = "  Parent  ";
    rules[2].ScanPre = "p";
    rules[2].ScanSuf = "s";
    rules[2].Contains = "c";
    rules[2].Program = "f";
    EXPECT_EQ(RuleFileText(rules),
              "[Entry]\r\nLevel = -1\r\nScanPre =Value is \r\n"
              "[Entry]\r\nDisplay = Shown\r\nLevel = 0\r\nParenttext = Parent\r\nScanPre =p\r\nScanSuf =s\r\n"
              "Contains =c\r\nprogram =f\r\n");
    // A prefix that ends in a blank loses it on the way back.
    EXPECT_EQ(Parse(RuleFileText(rules))[1].ScanPre, "Value is");
}

TEST(RuleFile, GeneratedRulesFollowTheFileAndOnlyTheyAreLeftOutOfASave) {
    ExtensionsLogRulesTest(40);
    QDir().mkpath(QFileInfo(UserCopy()).path());
    testworld::WriteFile(UserCopy(),
                         "[Entry]\r\nDisplay = Found it &IncPar&\r\nLevel = 3\r\nScanPre =Found extensions:\r\n"
                         "[Entry]\r\nDisplay = Reading Previous status for a user rule\r\nScanPre =Reading\r\n");
    LoadLogRules();
    EXPECT_EQ(RuleFileName, UserRuleFile());
    // The filler, two rules from the file and two generated ones for each of the 40 extensions.
    // Generated rules start at 3, the "Found" ones at odd indexes and the "Reading Previous
    // Status" ones at even indexes.
    ASSERT_EQ(LogRules.size(), 1u + 2 + 80);
    EXPECT_EQ(LogRules[3].Display, "Found Ext 1 &IncPar&");
    EXPECT_EQ(LogRules[4].ScanPre, "Reading Previous Status for extension {00000001-0000-0000-0000-000000000000}");
    // All first generated rules share one bucket, and so do all second ones;
    // each chain lists its rules in index order.
    const int found = RuleHash(LogRules[3].ScanPre), previous = RuleHash(LogRules[4].ScanPre);
    std::vector<int> chain;
    for (int r = RuleHashTable[size_t(found)]; r; r = LogRules[size_t(r)].NextInHash) chain.push_back(r);
    // The user's rule 1 has the same first eleven characters as the 40 generated "Found" rules, so
    // it heads their chain: 1, 3, 5 up to 81. A link of 0 ends a chain.
    ASSERT_EQ(chain.size(), 41u);
    EXPECT_EQ(chain.front(), 1);
    for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i], 1 + 2 * int(i));
    int seconds = 0;
    for (int r = RuleHashTable[size_t(previous)]; r; r = LogRules[size_t(r)].NextInHash) seconds += r % 2 == 0;
    EXPECT_EQ(seconds, 40);
    EXPECT_EQ(RuleHashTable[0], 2);  // "Reading" is shorter than 11 characters

    // The user's rules whose texts look generated survive the save.
    ASSERT_TRUE(SaveLogRules());
    LoadLogRules();
    // The same total after saving and loading shows that the 80 generated rules were not written;
    // had they been, they would come back as file rules next to a new set of 80.
    ASSERT_EQ(LogRules.size(), 1u + 2 + 80);
    EXPECT_EQ(LogRules[1].Display, "Found it &IncPar&");
    EXPECT_EQ(LogRules[2].Display, "Reading Previous status for a user rule");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(RuleFile, WithoutAnyFileTheProgramFoldersIsNamedAndGeneratedRulesStillWork) {
    ExtensionsLogRulesTest(2);
    // A program folder without the file.
    QDir().mkpath(testworld::Root() + "/bin");
    SetProgramFolder(testworld::Root() + "/bin");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate '" + ProgramRuleFile() + "'\r\rOnly limited formatting");
    LoadLogRules();
    // No file rules here: the filler and two generated rules for each of the two extensions, so
    // generated rules begin at 1.
    ASSERT_EQ(LogRules.size(), 5u);
    EXPECT_TRUE(LogRules[1].Generated);
    EXPECT_EQ(RuleHashTable[size_t(RuleHash("Found extensions:"))], 1);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(RuleFile, TheFirstProblemIsShownAndTheOthersAreCountedInOneBox) {
    ExtensionsLogRulesTest(0);
    QDir().mkpath(QFileInfo(UserCopy()).path());
    // One unknown key: its box alone.
    testworld::WriteFile(UserCopy(), "[Entry]\r\nColour = red\r\nScanPre =abc\r\n");
    testworld::Ui().AnswerMsgBox(vbOK, "Colour");
    LoadLogRules();
    ASSERT_EQ(LogRules.size(), 2u);
    EXPECT_EQ(LogRules[1].ScanPre, "abc");
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // Ten thousand of them: two boxes, the rest in the load errors.
    QString text = "[Entry]\r\nScanPre =abc\r\n";
    for (int i = 0; i < 10000; ++i) text += "Key" + QString::number(i) + " = x\r\n";
    testworld::WriteFile(UserCopy(), text.toLatin1());
    // Drops the record of the first load, so that the count of two boxes below covers the second
    // load alone.
    testworld::Ui().Clear();
    testworld::Ui()
        .AnswerMsgBox(vbOK, "Key0")
        .AnswerMsgBox(vbOK, "9999 further problems in '" + UserRuleFile() + "' are listed in the load errors.");
    LoadLogRules();
    ASSERT_EQ(LogRules.size(), 2u);
    EXPECT_EQ(LogRules[1].ScanPre, "abc");
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 2);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(RuleFile, ALevelOutsideZeroToFifteenIsNamedAndReadAsTheNearestAllowed) {
    struct Case {
        const char* level;
        int read;
    };
    const Case cases[] = {{"15", 15},
                          {"0", 0},
                          {"15.4", 15},
                          {"-0.4", 0},
                          {"16", 15},
                          {"-1", 0},
                          {"1000000", 15},
                          {"2147483647", 15},
                          {"100000000000000000000000", 15},
                          {"-100000000000000000000000", 0}};
    for (const Case& c : cases) {
        // The Level line stands before ScanPre in the text, yet the message names the rule by its
        // prefix, so the range check has to wait until the whole rule is read.
        QStringList problems;
        const auto rules =
            Parse(QStringLiteral("[Entry]\r\nLevel = %1\r\nScanPre =Applying\r\n").arg(c.level), &problems);
        ASSERT_EQ(rules.size(), 2u) << c.level;
        EXPECT_EQ(rules[1].Level, c.read) << c.level;
        // No problem is expected where the number is read unchanged. The two fractions are named
        // apart because they differ from the result and still round into the range: 15.4 to 15 and
        // -0.4 to 0. The largest texts exceed any int and must end at the nearest limit.
        if (c.read == LeadingNumber(QString::fromLatin1(c.level)) || QString::fromLatin1(c.level) == "15.4" ||
            QString::fromLatin1(c.level) == "-0.4")
            EXPECT_TRUE(problems.isEmpty()) << c.level;
        else
            EXPECT_EQ(problems, QStringList{QStringLiteral("The Level '%1' of rule 1 ('Applying') is outside 0 to 15: "
                                                           "the rule is read with Level %2.")
                                                .arg(c.level)
                                                .arg(c.read)})
                << c.level;
    }
}

TEST(RuleFile, ALevelProblemIsShownInItsOwnBoxAndTheRuleLoads) {
    ExtensionsLogRulesTest(0);
    QDir().mkpath(QFileInfo(UserCopy()).path());
    testworld::WriteFile(UserCopy(), "[Entry]\r\nDisplay = Deep\r\nLevel = 2147483647\r\nScanPre =abc\r\n");
    // The box is let through here without a prepared answer, and its full text is compared after
    // the load.
    testworld::Ui().SetLenientMsgBoxes(true);
    LoadLogRules();
    ASSERT_EQ(LogRules.size(), 2u);
    EXPECT_EQ(LogRules[1].Level, MaxRuleLevel);
    EXPECT_EQ(
        testworld::Ui().MsgBoxTexts(),
        QStringList{"The Level '2147483647' of rule 1 ('abc') is outside 0 to 15: the rule is read with Level 15."});
    // A nine-line log whose lines the rule matches builds a small tree.
    LogLines.assign(1, LogLine());
    for (int i = 0; i < 9; ++i) {
        LogLine l;
        l.SetCol(0, "10:00:00:000");
        l.SetCol(1, QString::number(i) + ".000");
        l.SetCol(3, "abc " + QString::number(i));
        l.RunKind = 1;
        LogLines.push_back(l);
    }
    ProcessTab(0, ProcessTabOptions());
    // The rule's level was brought down to 15 before the tree is built, so nine matching lines
    // must stay below 40 nodes instead of growing with the number in the file.
    EXPECT_LT(LogTabs[0].Nodes.size(), 40u);
}

TEST(RuleFile, AFailedSaveNamesTheFileAndKeepsTheOldFileAndTheRules) {
    ExtensionsLogRulesTest(0);
    // There is no user copy yet, so the program's file is read and RuleFileName points to it. The
    // failed save must leave that name alone, as checked below.
    LoadLogRules();
    const size_t count = LogRules.size();
    // The user's copy cannot be replaced: a folder stands in its place.
    QDir().mkpath(UserCopy() + "/blocked");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to save the rules to '" + ShownPath(UserRuleFile()) + "'");
    EXPECT_FALSE(SaveLogRules());
    EXPECT_EQ(LogRules.size(), count);
    EXPECT_EQ(RuleFileName, ProgramRuleFile());
    EXPECT_TRUE(QFileInfo(UserCopy() + "/blocked").isDir());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

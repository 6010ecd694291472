// Rule matching into the log tree on small rule sets (parents, fillers,
// buckets, nesting, depths beyond the usual) and the node-text placeholders.
#include "LogTestSupport.h"
#include "TestDomain.h"
#include "TestWorld.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace {
// The tree as "depth text [tag]" lines, depth first.
QStringList Tree(int tab = 0, bool tags = false) {
    const LogTab& t = LogTabs[size_t(tab)];
    QStringList out;
    std::vector<std::pair<qint32, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        out << QString::number(depth) + " " + t.NodeText(n) +
                   (tags ? " [" + t.Nodes[size_t(n)].Tag() + "]" : QString());
        const auto kids = t.Children(n);
        for (auto c = kids.rbegin(); c != kids.rend(); ++c) pending.push_back({*c, depth + 1});
    }
    return out;
}

void Fill(int tab = 0, ProcessTabOptions options = {}) { ProcessTab(tab, options); }
}  // namespace

TEST(ProcessTab, ParentsAndFillersAreMadeWhereTheRulesNeedThem) {
    logtest::SetRules({{"Group line number", 2, "Group A", "Line"},
                       {"Top level line", 1, "", "Top"},
                       {"Deep line here", 4, "", "Deep"}});
    logtest::SetLines({"Group line number 1", "Group line number 2", "Deep line here", "Top level line"});
    Fill();
    EXPECT_EQ(Tree(0, true), QStringList({"0 Root []", "1 Unknown - Full File not loaded [1 - 1]", "2 Group A [1 - 2]",
                                          "3 Line [1 - 1]", "3 Line [2 - 1]", "4 Unknown [3 - 3]", "5 Deep [3 - 3]",
                                          "2 Top [4 - 2]"}));
    EXPECT_EQ(LogTabs[0].RowTag(1), "1");
    EXPECT_EQ(LogTabs[0].RowTag(4), "2");
}

TEST(ProcessTab, ParentsOfOneTextKeepTheirOwnMarksAndEdits) {
    // The parents a rule makes in every run show one text until one of
    // them is written into: the marks of each run's lines, and a text
    // rewritten afterwards, stay with their own node.
    logtest::SetRules(
        {{"Run start", 0, "", "Run"}, {"Item", 2, "Found list", "&INCPAR&Item"}, {"Note", 2, "Notes", "Note"}});
    logtest::SetLines(
        {"Run start", "Item a", "Item b", "Note 1", "Run start", "Item c", "Note 2", "Run start", "Note 3"});
    Fill();
    const QStringList filled = {"0 Root", "1 Run",   "2 Found list (Found 2)",
                                "3 Item", "3 Item",  "2 Notes",
                                "3 Note", "1 Run",   "2 Found list (Found 1)",
                                "3 Item", "2 Notes", "3 Note",
                                "1 Run",  "2 Notes", "3 Note"};
    EXPECT_EQ(Tree(), filled);
    LogTab& tab = LogTabs[0];
    qint32 firstNotes = -1;
    for (qint32 n = 0; n < qint32(tab.Nodes.size()) && firstNotes < 0; ++n)
        if (tab.NodeText(n) == "Notes") firstNotes = n;
    ASSERT_GT(firstNotes, 0);
    tab.EditNodeText(firstNotes) += " (read)";
    QStringList edited = filled;
    edited[5] = "2 Notes (read)";
    EXPECT_EQ(Tree(), edited);
}

TEST(ProcessTab, ALineMatchedByABucketRuleAndABucketZeroRuleGetsANodeForEach) {
    logtest::SetRules({{"", 0, "", "Any"}, {"Starting processing", 0, "", "Start"}, {"Short", 0, "", "Short"}});
    logtest::SetLines({"Starting processing now", "Short"});
    Fill();
    EXPECT_EQ(Tree(), QStringList({"0 Root", "1 Start", "1 Any", "1 Any", "1 Short"}));
    EXPECT_EQ(LogTabs[0].RowTag(1), "1");  // the bucket-0 rule came last
}

TEST(ProcessTab, TabsTakeTheirRunKindsAndAllEntriesTakesEveryLine) {
    logtest::SetRules({});
    logtest::SetLines({"a", "b", "c", "d"});
    LogLines[1].RunKind = 0;
    LogLines[2].RunKind = 2;
    LogLines[3].RunKind = 9;
    for (int t = 0; t < 5; ++t) Fill(t);
    EXPECT_EQ(LogTabs[0].RowLineList(), std::vector<qint32>({0, 4}));
    EXPECT_EQ(LogTabs[1].RowLineList(), std::vector<qint32>({0, 2}));
    EXPECT_EQ(LogTabs[4].RowLineList(), std::vector<qint32>({0, 1, 2, 3, 4}));
}

TEST(ProcessTab, ThePreferencesTypeFiltersTheListAndEveryExtensionIsStillMet) {
    logtest::SetRules({});
    logtest::SetLines(
        {"Entering ProcessGroupPolicyExDrives(x)", "drive work", "Entering ProcessGroupPolicyExFiles()", "file work"},
        3);
    for (int i = 1; i <= 4; ++i) LogLines[size_t(i)].SetExtension(i <= 2 ? "Drives" : "Files");
    QStringList met;
    ProcessTabOptions o;
    o.PreferenceType = "files";
    o.ExtensionMet = [&](const QString& e) { met << e; };
    Fill(2, o);
    EXPECT_EQ(LogTabs[2].RowLineList(), std::vector<qint32>({0, 3, 4}));
    EXPECT_EQ(met, QStringList{"Files"});
    o.PreferenceType = "ALL";
    met.clear();
    Fill(2, o);
    EXPECT_EQ(LogTabs[2].RowCount(), 4);
    EXPECT_EQ(met, QStringList({"Drives", "Files"}));
}

TEST(ProcessTab, NestedClassesHangTheirNodesDeeperUntilTheirClassCompletes) {
    logtest::SetRules({{"Item line number", 0, "", "Item"}, {"Completed class <", 0, "", "Done"}});
    QStringList lines{"Item line number <Outer>", "Handle children.",        "Item line number <Inner>",
                      "handle CHILDREN.",         "Item line number x",      "Completed class <inner>",
                      "Item line number y",       "Completed class <Outer>", "Item line number z"};
    // Sixteen more nested classes: the sixteenth open one is not stacked.
    for (int k = 0; k < 16; ++k) lines << QStringLiteral("Item line number <C%1>").arg(k) << "Handle children.";
    lines << "Item line number deepest";
    logtest::SetLines(lines);
    Fill();
    const QStringList tree = Tree();
    EXPECT_EQ(tree.mid(0, 9),
              QStringList({"0 Root", "1 Item", "2 Item", "3 Item", "2 Done", "2 Item", "1 Done", "1 Item", "1 Item"}))
        << tree.join("\n").toStdString();
    EXPECT_EQ(tree.last(), "16 Item");  // 15 classes open at most
}

TEST(ProcessTab, LinesMatchedAsTheyWereParsedFillTheTabsAsAFreshFillDoes) {
    // The parse matches each line into a share while its text is at hand;
    // lines added after it (Preferences lines) are matched by the fill. Every
    // tab must come out as a fill that matches everything itself makes it.
    logtest::SetRules({{"Item line number", 1, "Items", "Item&PARM&"},
                       {"Completed class <", 0, "", "Done"},
                       {"", 2, "", "Failed", "", "FAILED WITH"},
                       {"Stra\u00DFe line", 1, "", "Street"},
                       {"Short", 0, "", "Short"}});
    QStringList messages{"Item line number <Outer>",
                         "Handle children.",
                         "item LINE number 2 failed with 5",
                         "Completed class <outer>",
                         "STRASSE LINE",
                         "Stra\u00DFe line",
                         "Item line number \u017F",
                         "",
                         "Short",
                         "nothing matches this",
                         "x failed with y"};
    logtest::SetLines(messages);
    LogLines[2].RunKind = 2;
    LogLines[5].RunKind = 0;
    LogLines[6].RunKind = 9;
    LogLines[7].RunKind = 3;
    LogLines[8].RunKind = 4;
    const auto fillAll = [](TabFillShare& share) {
        std::array<QStringList, 5> trees;
        std::array<std::vector<qint32>, 5> rows, tags;
        for (int t = 0; t < 5; ++t) {
            ProcessTabOptions o;
            o.Share = &share;
            Fill(t, o);
            trees[size_t(t)] = Tree(t, true);
            rows[size_t(t)] = LogTabs[size_t(t)].RowLineList();
            tags[size_t(t)] = LogTabs[size_t(t)].RowRules;
        }
        return std::tuple(trees, rows, tags);
    };
    TabFillShare fresh;
    const auto expected = fillAll(fresh);
    EXPECT_GT(std::get<0>(expected)[0].size(), 4);

    // The first eight lines matched ahead, the last three left to the fill.
    TabFillShare parsed;
    {
        LineMatcher matcher(parsed);
        for (qint32 i = 1; i <= 8; ++i) matcher.Match(i);
    }
    EXPECT_EQ(parsed.MatchAt.size(), 9u);
    EXPECT_EQ(fillAll(parsed), expected);
    // Each line's rules and class phrase, wherever the share keeps them.
    EXPECT_EQ(logtest::PerLineMatches(parsed), logtest::PerLineMatches(fresh));
}

TEST(ProcessTab, LevelsBeyondTwentyAndNegativeLevelsArePlaced) {
    logtest::SetRules({{"Very deep line", 25, "Deep parent", "Deep"},
                       {"Negative level", -3, "", "Negative"},
                       {"Root parent line", 0, "Top", "Under the root"}});
    logtest::SetLines({"Very deep line", "Negative level", "Root parent line"});
    Fill();
    const QStringList tree = Tree();
    ASSERT_EQ(tree.size(), 29);
    EXPECT_EQ(tree[25], "25 Deep parent");
    EXPECT_EQ(tree[26], "26 Deep");
    EXPECT_EQ(tree[27], "1 Negative");
    // A parent text at depth 0 cannot take the root's place: the node hangs under the root.
    EXPECT_EQ(tree[28], "1 Under the root");
}

TEST(ProcessTab, ShowTimesPrefixesTheTimeDifferenceExceptAtLevelZero) {
    logtest::SetRules({{"Top line here", 0, "", "Top"}, {"Child line here", 1, "Parent", "Child"}});
    logtest::SetLines({"Top line here", "Child line here", "Child line here"});
    LogLines[3].SetCol(1, " ");  // before the run's start
    ProcessTabOptions o;
    o.ShowTimes = true;
    Fill(0, o);
    EXPECT_EQ(Tree(), QStringList({"0 Root", "1 Top", "1 1.000 - Parent", "2 1.000 - Child", "2 Child"}));
    EXPECT_EQ(WithoutTimePrefix("1.000 - Child", "1.000"), "Child");
    EXPECT_EQ(WithoutTimePrefix("Unknown - Full File not loaded", "1.000"), "Unknown - Full File not loaded");
}

TEST(Resolve, EveryConditionOnUpperCasedTexts) {
    logtest::SetRules({{"value is", 0, "", "", "DONE", "mid", "gpo"}});
    logtest::SetLines({"Value is mid and done", "Value is and done", "Value is mid", "", "VALUE IS MID DONE"});
    LogLines[5].SetFunctionName("OTHER");
    EXPECT_TRUE(Resolve(1, 1));
    EXPECT_FALSE(Resolve(2, 1));
    EXPECT_FALSE(Resolve(3, 1));
    EXPECT_FALSE(Resolve(4, 1));
    EXPECT_FALSE(Resolve(5, 1));
}

TEST(Resolve, AContainedTextIsFoundWhereverItStands) {
    // The search skips through the message by the letter under the end of
    // its window: found at either end, after near misses, with repeated
    // letters and with letters beyond ASCII that share a slot with ASCII ones
    // (U+00C9 and U+0149 share the low bits of "I").
    const QString e = QString(QChar(0xC9)), n = QString(QChar(0x149));
    const std::pair<QString, bool> cases[] = {
        {"failed with x", true},          {"x failed with", true},
        {"failed withfailed with", true}, {"failed wit", false},
        {"failedwith failed", false},     {"aaFAILED WITH", true},
        {"failed  with", false},          {"x", false},
        {"faileD WITh" + e + n, true},    {e + n + "failed with", true},
        {"FAIL" + e + "D WITH", false},   {"failed wi" + n + "h failed with", true},
    };
    logtest::SetRules({{"", 0, "", "", "", "failed with"}, {"", 0, "", "", "", "aab"}});
    QStringList messages;
    for (const auto& c : cases) messages << c.first;
    messages << "aaab"
             << "abaab"
             << "abab";
    logtest::SetLines(messages);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Resolve(qint32(i + 1), 1), cases[i].second) << cases[i].first.toStdString();
    const qint32 k = qint32(std::size(cases));
    EXPECT_TRUE(Resolve(k + 1, 2));
    EXPECT_TRUE(Resolve(k + 2, 2));
    EXPECT_FALSE(Resolve(k + 3, 2));
}

TEST(Resolve, ASCIIMessagesMatchedAsTheyStandAgreeWithTheirUpperCasedForm) {
    // A fill matches an ASCII message without upper-casing it: every rule
    // must match a line exactly when it matches the upper-cased line.
    logtest::SetRules({{"Loopback", 1, "", "", "", "mode"},
                       {"", 0, "", "", "", "failed with"},
                       {"Extension ", 0, "", "", "returned 0x0."},
                       {"checking access to gpo", 0, "", ""},
                       {"Stra\u00DFe", 0, "", ""},
                       {"a", 0, "", "", "z", "mid"},
                       {"Program line", 0, "", "", "", "", "processgpo"},
                       {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 0, "", ""}});
    QStringList messages{"loopback merge MODE",
                         "LOOPBACKmode",
                         "loopback",
                         "x FAILED with y",
                         "failed wit",
                         "failed withfailed with",
                         "extension 1 Returned 0x0.",
                         "Extension returned 0x0",
                         "Checking Access To GPO {1}",
                         "checking access to gp",
                         "STRASSE",
                         "strasse x",
                         "a mid z",
                         "amidz",
                         "A MID Z",
                         "az",
                         "program LINE 2",
                         "[brackets] ^_` @{|}~",
                         "",
                         "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
                         "Stra\u00DFe",
                         "\u017Fail failed with"};
    // Long messages: the text at every place, beside near misses ("(" and
    // "H" differ in the case bit alone).
    const QString filler = "ab failed witx, failed  with @FAILED WIT`";
    for (int at = 0; at <= 24; ++at)
        messages << filler.left(at) + "FaIlEd WiTh" + filler.mid(at) << filler.left(at) + "Failed With"
                 << filler.left(at) + "failed wit(" + filler.mid(at) << "(AILED WITH" + filler.left(at);
    logtest::SetLines(messages);
    TabFillShare share;
    {
        LineMatcher matcher(share);
        for (qint32 i = 1; i <= qint32(messages.size()); ++i) matcher.Match(i);
    }
    for (qint32 i = 1; i <= qint32(messages.size()); ++i) {
        std::vector<qint32> found;
        for (size_t k = size_t(share.MatchAt[size_t(i)] >> 2); share.Rules[k] != 0; ++k)
            found.push_back(share.Rules[k]);
        std::sort(found.begin(), found.end());
        std::vector<qint32> exact;
        for (qint32 r = 1; r < qint32(LogRules.size()); ++r)
            if (Resolve(i, r)) exact.push_back(r);
        EXPECT_EQ(found, exact) << messages[i - 1].toStdString();
    }
    // Not a table that matches nothing.
    EXPECT_GT(std::count_if(share.MatchAt.begin() + 1, share.MatchAt.end(), [](qint32 at) { return at >> 2 != 0; }),
              10);
}

TEST(Resolve, PrefixesComparedByTheirFirstEightLettersAtOnceAgreeWithTheUpperCasedForm) {
    // An ASCII message's first eight letters are compared with a rule's
    // prefix in one step: prefixes shorter and longer than eight, differing
    // at each place (in the case bit alone, which changes a letter's case
    // but turns "@" into "`" and "[" into "{"), messages shorter than the
    // prefix, and prefixes beyond ASCII before and after the eighth letter.
    const QStringList prefixes{"a",         "Ab",          "a@[",     "Group po",       "group pol", "[Gp]@x`{~",
                               "Policy A1", "Policy A1b2", "x\u00C9", "abcdefgh\u00C9", "^_ab",      "abcdefg"};
    std::vector<logtest::RuleSpec> specs;
    for (const QString& p : prefixes) specs.push_back({p, 0, "", ""});
    specs.push_back({"", 0, "", ""});  // no prefix: every message but the empty one
    logtest::SetRules(specs);
    QStringList messages{"", "A", "@", "abcdefgh", "abcdefg"};
    for (const QString& p : prefixes) {
        messages << p << p.toLower() << p.toUpper() << p + " tail" << p.left(p.size() - 1) << p.toLower() + "Z";
        for (qsizetype k = 0; k < p.size(); ++k) {
            QString flipped = p;
            flipped[k] = QChar(char16_t(p[k].unicode() ^ 0x20));
            messages << flipped + " more text here";
        }
    }
    logtest::SetLines(messages);
    TabFillShare share;
    {
        LineMatcher matcher(share);
        for (qint32 i = 1; i <= qint32(messages.size()); ++i) matcher.Match(i);
    }
    int matches = 0;
    for (qint32 i = 1; i <= qint32(messages.size()); ++i) {
        std::vector<qint32> found;
        for (size_t k = size_t(share.MatchAt[size_t(i)] >> 2); share.Rules[k] != 0; ++k)
            found.push_back(share.Rules[k]);
        std::sort(found.begin(), found.end());
        std::vector<qint32> exact;
        for (qint32 r = 1; r < qint32(LogRules.size()); ++r)
            if (Resolve(i, r)) exact.push_back(r);
        EXPECT_EQ(found, exact) << messages[i - 1].toStdString();
        matches += int(exact.size());
    }
    // Not a table that matches nothing but the rule without a prefix.
    EXPECT_GT(matches, 2 * int(messages.size()));
}

// ---- Placeholders ----

namespace {
// The node text of a rule's display for one message, under a parent with the given text.
QString TextLogTreeTest(const QString& display, const QString& message, QString* parent = nullptr,
                        const QString& pre = "Value is ") {
    logtest::SetRules({{pre, 0, "", display}});
    logtest::SetLines({message});
    LogTab& tab = LogTabs[0];
    tab = LogTab();
    tab.Nodes.resize(1);
    tab.EditNodeText(0) = parent ? *parent : QString("P");
    const QString text = ReplaceBits(tab, 0, 1, 1);
    if (parent) *parent = tab.NodeText(0);
    return text;
}
}  // namespace

TEST(ReplaceBits, TheParameterAndTheStartTime) {
    EXPECT_EQ(TextLogTreeTest("Got &parm&!", "Value is 42"), "Got 42!");
    EXPECT_EQ(TextLogTreeTest("[&PARM&]", "Value is "), "[]");
    EXPECT_EQ(TextLogTreeTest("At &STARTTIME&", "Value is x"), "At 10:00:00:000");
    // A message that itself holds placeholders is shown as it stands, without a box.
    EXPECT_EQ(TextLogTreeTest("&PARM& &OU&", "Value is &PARM&&OU&"), "&PARM&&OU& &PARM&&OU&");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(ReplaceBits, OuPathsReadFromTheTopDown) {
    EXPECT_EQ(ResolveOU("OU=Sales,OU=Europe,DC=a,DC=b"), "Europe\\Sales");
    EXPECT_EQ(ResolveOU("CN=Computers,DC=a,DC=b"), "Computers");
    EXPECT_EQ(ResolveOU("plain"), "plain");
    EXPECT_EQ(ResolveOU(""), "");
}

TEST(ReplaceBits, MarksOnTheParent) {
    struct Case {
        QString parent;
        std::vector<QString> displays;
        QString parentAfter;
        QString lastText;
    } cases[] = {
        {"Checking access to", {"a &IncPar&", "b &IncPar&", "c &IncPar&"}, "Checking access to (Found 3)", "c "},
        {"P", {"&NOINCPAR&"}, "P (Found 0)", ""},
        {"P (Found 4) tail", {"&NoIncPar&"}, "P (Found 4)", ""},
        {"P", {"x&ADDPARENTOK&", "y&ADDPARENTOK&"}, "P- OK", "y"},
        {"P", {"&ADDPARENTSKIP&"}, "P- Skipped", ""},
        {"P", {"&ADDPARENTFAILEDFILTER&", "&ADDPARENTFAILEDFILTER&"}, "P- Failed Filter", ""},
        {"P- Failed Filter x- Failed Filter", {"ok&ClearFilterFailed&"}, "P x", "ok"},
        {"P", {"Policy &ADDPARENTMESSAGE&"}, "P - Policy ", "Policy "},
        {"P", {"&PARM& &ADDPARENTMESSAGE&&ADDPARENTOK&"}, "P- OK - 7 ", "7 "},
    };
    for (const Case& c : cases) {
        QString parent = c.parent, text;
        for (const QString& d : c.displays) text = TextLogTreeTest(d, "Value is 7", &parent);
        EXPECT_EQ(parent, c.parentAfter) << c.displays.front().toStdString();
        EXPECT_EQ(text, c.lastText) << c.displays.front().toStdString();
    }
}

TEST(ResolvePolicy, WithoutADirectoryThePathIsShownAndCachedWithoutABox) {
    PolicyNameCache.assign(1, PolicyNameEntry());
    DirectoryUnavailable = false;
    const QString path = "CN={A1},CN=POLICIES,CN=SYSTEM,DC=A,DC=B";
    EXPECT_EQ(ResolvePolicy(" <LDAP://cn={a1},cn=policies,cn=system,DC=a,DC=b> "), path);
    EXPECT_TRUE(DirectoryUnavailable);
    EXPECT_EQ(ResolvePolicy("LDAP://cn={a1},cn=policies,cn=system,DC=a,DC=b"), path);
    ASSERT_EQ(PolicyNameCache.size(), 2u);
    EXPECT_EQ(PolicyNameCache[1].Guid, "A1");
    // A text naming a server, or no DN, is shown as it stands.
    EXPECT_EQ(ResolvePolicy("LDAP://evil.example/cn=x,dc=y"), "CN=EVIL.EXAMPLE/CN=X,DC=Y");
    EXPECT_EQ(ResolvePolicy("no dn here"), "CN=NO DN HERE");
    EXPECT_EQ(ResolvePolicyShare("\\\\dom\\sysvol\\{a1}\\gpt.ini"), "for \"" + path + "\"");
    EXPECT_EQ(ResolvePolicyShare("{B2}"), "{B2}");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(LiveResolvePolicy, TheDisplayNameComesFromTheUsersDomainOnceAndIsThenCached) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    PolicyNameCache.assign(1, PolicyNameEntry());
    DirectoryUnavailable = false;
    const QString guid = testdomain::Value("GPO_SALES");
    ASSERT_FALSE(guid.isEmpty());
    const QString dn = "cn=" + guid + ",cn=policies,cn=system," + testdomain::BaseDn();
    EXPECT_EQ(ResolvePolicy("<LDAP://" + dn + ">"), "Sales Policy");
    EXPECT_FALSE(DirectoryUnavailable);
    ASSERT_EQ(PolicyNameCache.size(), 2u);
    EXPECT_EQ(ResolvePolicy(dn), "Sales Policy");
    EXPECT_EQ(PolicyNameCache.size(), 2u);
    EXPECT_EQ(ResolvePolicyShare("\\\\x\\sysvol\\" + guid.toLower() + "\\gpt.ini"), "for \"Sales Policy\"");
    // A path that names a server is not looked up, though the directory answers.
    const QString viaServer = "LDAP://" + testdomain::DcFqdn() + "/" + dn;
    EXPECT_EQ(ResolvePolicy(viaServer), "CN=" + viaServer.mid(7).toUpper());
    // A GPO that no longer exists: its path, cached.
    const QString gone =
        "CN={00000000-0000-0000-0000-000000000000},CN=POLICIES,CN=SYSTEM," + testdomain::BaseDn().toUpper();
    EXPECT_EQ(ResolvePolicy(gone), gone);
    EXPECT_EQ(PolicyNameCache.size(), 4u);
}

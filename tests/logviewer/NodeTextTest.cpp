// The texts a fill writes into the log tree's parents and nodes: counts
// kept in a parent's text, marks added and taken away, the parent a line
// hangs under, and GPO paths looked up in the name cache in every form a
// log writes them.
#include "LogTestSupport.h"
#include "TestWorld.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"

#include <gtest/gtest.h>

namespace {
QString Counted(const QString& text, bool noIncrement) {
    QString t = text;
    IncrementParent(t, noIncrement);
    return t;
}
}  // namespace

TEST(IncrementParent, TheCountAfterTheFirstFoundIsReadAndWrittenAgain) {
    struct Case {
        QString text;
        bool noIncrement;
        QString after;
    } cases[] = {
        {"Checking access to", false, "Checking access to (Found 1)"},
        {"Checking access to", true, "Checking access to (Found 0)"},
        {"P (Found 0)", false, "P (Found 1)"},
        {"P (Found 9)", false, "P (Found 10)"},
        {"P (Found 99)", false, "P (Found 100)"},
        {"P (Found 999)", false, "P (Found 1000)"},
        {"P (Found 999)", true, "P (Found 999)"},
        {"P (Found 007)", false, "P (Found 8)"},
        {"P (Found 999999999999999)", false, "P (Found 1000000000000000)"},
        {"P (Found 1234567890123456)", false, "P (Found 1234567890123457)"},
        // What follows the count goes.
        {"P (Found 5)- OK", false, "P (Found 6)"},
        {"P (Found 5) - Failed Filter", true, "P (Found 5)"},
        // The log's own " (Found " before the count is the one counted.
        {"GPO (Found 3) copy (Found 8)", false, "GPO (Found 4)"},
        {"GPO (Found x) copy (Found 8)", false, "GPO (Found 1)"},
        // Counts not as they are written here are read as numbers are read from text.
        {"P (Found 2.5)", false, "P (Found 3)"},
        {"P (Found  4)", false, "P (Found 5)"},
        {"P (Found -3)", false, "P (Found -2)"},
        {"P (Found )", false, "P (Found 1)"},
        {"P (Found", false, "P (Found 1)"},
        {"P (Found", true, "P (Found 0)"},
        // Only " (Found " as written counts.
        {"p (found 3)", false, "p (found 3) (Found 1)"},
        {"P(Found 3)", false, "P(Found 3) (Found 1)"},
        {"", false, " (Found 1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Counted(c.text, c.noIncrement), c.after) << c.text.toStdString() << " " << c.noIncrement;
}

TEST(IncrementParent, ATextSharedWithAnotherIsCountedAloneAndCountsRunOnPastEachPowerOfTen) {
    const QString ruleText = QStringLiteral("Checking access to");
    QString parent = ruleText;  // a node's text is the rule's parent text, shared
    QString copy;
    for (int k = 1; k <= 10000; ++k) {
        IncrementParent(parent, false);
        if (k == 5) copy = parent;
        if (k % 7 == 0) IncrementParent(parent, true);
        const QString want = ruleText + " (Found " + QString::number(k) + ")";
        ASSERT_EQ(parent, want);
    }
    EXPECT_EQ(ruleText, "Checking access to");
    EXPECT_EQ(copy, "Checking access to (Found 5)");
    // A text with room to spare, and one without.
    QString roomy = "P (Found 98)";
    roomy.reserve(100);
    IncrementParent(roomy, false);
    IncrementParent(roomy, false);
    EXPECT_EQ(roomy, "P (Found 100)");
    QString tight = "P (Found 9)";
    tight.squeeze();
    IncrementParent(tight, false);
    EXPECT_EQ(tight, "P (Found 10)");
}

TEST(ProcessTab, CountsAndMarksGatherOnTheParentTheLinesHangUnderInAnyCase) {
    logtest::SetRules({
        {"Searching <", 1, "GPO List", "Checking access to &PARM&", ">"},
        // The parent text in another case: the node "Checking access to ..." holds it.
        {"Found extensions:", 2, "checking ACCESS to", "Found &PARM& &IncPar&"},
        {"GPO passes", 2, "Checking access to", "passed&ClearFilterFailed&&ADDPARENTOK&"},
        {"GPO fails", 2, "Checking access to", "failed&ADDPARENTFAILEDFILTER&"},
        {"Elsewhere", 2, "Another parent", "there &IncPar&"},
    });
    // The log's own count in the first GPO's name.
    QStringList messages{"Searching <A (Found 2)>"};
    for (int k = 0; k < 1000; ++k) messages << "Found extensions:x";
    messages << "Found extensions:y"
             << "GPO fails"
             << "GPO passes"
             << "Searching <B>"
             << "Found extensions:z"
             << "Elsewhere"
             << "Elsewhere";
    logtest::SetLines(messages);
    for (const bool times : {false, true}) {
        SCOPED_TRACE(times ? "Show Times" : "no times");
        ProcessTabOptions options;
        options.ShowTimes = times;
        ProcessTab(0, options);
        const LogTab& tab = LogTabs[0];
        // Root, "GPO List", its two GPOs, the lines under them, "Another parent" and its two.
        ASSERT_EQ(tab.Nodes.size(), size_t(1 + 1 + 2 + 1003 + 1 + 1 + 2));
        const auto text = [&](qint32 n) { return tab.NodeText(n); };
        // The time difference of line n (1-based) as Show Times writes it.
        const auto at = [&](int n) { return times ? QString::number(n - 1) + ".000 - " : QString(); };
        EXPECT_EQ(text(1), at(1) + "GPO List");
        ASSERT_EQ(tab.Children(1).size(), 3u);
        const qint32 a = tab.Children(1)[0], b = tab.Children(1)[1], other = tab.Children(1)[2];
        // The log's own count goes on, the filter's mark comes and goes.
        EXPECT_EQ(text(a), at(1) + "Checking access to A (Found 1003)- OK");
        const auto lines = tab.Children(a);
        ASSERT_EQ(lines.size(), 1003u);
        EXPECT_EQ(text(lines[0]), at(2) + "Found x ");
        EXPECT_EQ(text(lines[1000]), at(1002) + "Found y ");
        EXPECT_EQ(text(lines[1001]), at(1003) + "failed");
        EXPECT_EQ(text(lines[1002]), at(1004) + "passed");
        EXPECT_EQ(text(b), at(1005) + "Checking access to B (Found 1)");
        // A parent text the node above does not hold makes a parent of its own.
        EXPECT_EQ(text(other), at(1007) + "Another parent (Found 2)");
        EXPECT_EQ(tab.Children(other).size(), 2u);
    }
}

TEST(ResolvePolicy, ACachedPathIsFoundInEveryFormTheLogWritesItAndTheFirstEntryWins) {
    DirectoryUnavailable = true;  // a path not cached is cached as it stands
    const QString path = "CN={A1B2},CN=POLICIES,CN=SYSTEM,DC=CORP,DC=EXAMPLE";
    const QString accented = QString("CN={\u00C91},CN=POLICIES,DC=X");
    PolicyNameCache.assign(1, PolicyNameEntry());
    PolicyNameCache.push_back({"A1B2", "Sales Policy", path});
    PolicyNameCache.push_back({"A1B2", "Second Sales", path});
    PolicyNameCache.push_back({"", "Short Name", "CN=SHORT"});
    PolicyNameCache.push_back({"", "Not Named", "OU=ZZ"});
    PolicyNameCache.push_back({"\u00C91", "Accented", accented});
    const size_t cached = PolicyNameCache.size();
    struct Case {
        QString text;
        QString name;
    } hits[] = {
        {"cn={a1b2},cn=policies,cn=system,DC=corp,DC=example", "Sales Policy"},
        {"CN={A1B2},CN=POLICIES,CN=SYSTEM,DC=CORP,DC=EXAMPLE", "Sales Policy"},
        {"<cn={a1b2},cn=policies,cn=system,DC=corp,DC=example>", "Sales Policy"},
        {"  LDAP://cn={a1b2},cn=policies,cn=system,DC=corp,DC=example> \t", "Sales Policy"},
        {"[ldap://Cn={A1b2},cn=policies,cn=system,DC=corp,DC=example", "Sales Policy"},
        {"{a1b2},cn=policies,cn=system,DC=corp,DC=example", "Sales Policy"},
        {"<{A1B2},CN=POLICIES,CN=SYSTEM,DC=CORP,DC=EXAMPLE>", "Sales Policy"},
        {"short", "Short Name"},
        {"<cn=short>", "Short Name"},
        // (Not cached: cached now, as it stands.)
        {"LDAP://LDAP://short", "CN=LDAP://SHORT"},
        {QString("cn={\u00E91},cn=policies,dc=x"), "Accented"},
    };
    for (const Case& c : hits) EXPECT_EQ(ResolvePolicy(c.text), c.name) << c.text.toStdString();
    // One more entry, for the path that was not there.
    EXPECT_EQ(PolicyNameCache.size(), cached + 1);
    EXPECT_EQ(PolicyNameCache.back().Path, "CN=LDAP://SHORT");
    const QString misses[] = {
        "cn={a1b2},cn=policies,cn=system,DC=corp,DC=exampl",
        "cn={a1b2},cn=policies,cn=system,DC=corp,DC=example,",
        "cn={a1b3},cn=policies,cn=system,DC=corp,DC=example",
        "CN=CN=SHORT",
        "shor",
        "sho<rt",
        // "CN=" is put before a path without it, whatever it begins with.
        "zz",
        "ou=zz",
    };
    for (const QString& m : misses) {
        const size_t before = PolicyNameCache.size();
        const QString name = ResolvePolicy(m);
        EXPECT_NE(name, "Sales Policy") << m.toStdString();
        EXPECT_NE(name, "Short Name") << m.toStdString();
        EXPECT_NE(name, "Not Named") << m.toStdString();
        EXPECT_EQ(PolicyNameCache.size(), before + 1) << m.toStdString();
        EXPECT_EQ(ResolvePolicy(m), name);
        EXPECT_EQ(PolicyNameCache.size(), before + 1) << m.toStdString();
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

namespace {
// The node text of a rule's display for "Value is 7" under a parent "P",
// and the parent's text after it.
std::pair<QString, QString> TextNodeTextTest(const QString& display) {
    logtest::SetRules({{"Value is ", 0, "", display}});
    logtest::SetLines({"Value is 7"});
    LogTab& tab = LogTabs[0];
    tab = LogTab();
    tab.Nodes.resize(1);
    tab.EditNodeText(0) = "P";
    const QString text = ReplaceBits(tab, 0, 1, 1);
    return {text, tab.NodeText(0)};
}
}  // namespace

TEST(ReplaceBits, TheParentsMessageIsTheTextBeforeItsMarkWithEachPlaceholderInItsPlace) {
    struct Case {
        QString display, text, parent;
    } cases[] = {
        {"&PARM&-&STARTTIME& &ADDPARENTMESSAGE&", "7-10:00:00:000 ", "P - 7-10:00:00:000 "},
        {"at &STARTTIME&, &PARM&&ADDPARENTMESSAGE& after &PARM&", "at 10:00:00:000, 7 after 7",
         "P - at 10:00:00:000, 7"},
        // The filter's marks stand in the message as written.
        {"&PARM&&ADDPARENTFAILEDFILTER&x&ADDPARENTMESSAGE&", "7x", "P - 7&ADDPARENTFAILEDFILTER&x- Failed Filter"},
        {"a&ClearFilterFailed&b&ADDPARENTMESSAGE&c", "abc", "P - a&ClearFilterFailed&b"},
        // Texts of one piece, of none, and of pieces with nothing in them.
        {"&PARM&", "7", "P"},
        {"Plain &NOINCPAR&", "Plain ", "P (Found 0)"},
        {"&INCPAR&", "", "P (Found 1)"},
        {"&STARTTIME&&ADDPARENTOK&", "10:00:00:000", "P- OK"},
        {"[&PARM&&PARM&]", "[77]", "P"},
    };
    for (const Case& c : cases) {
        const auto [text, parent] = TextNodeTextTest(c.display);
        EXPECT_EQ(text, c.text) << c.display.toStdString();
        EXPECT_EQ(parent, c.parent) << c.display.toStdString();
    }
}

TEST(ReplaceBits, APolicyPlaceholderNamesTheCachedGpoFromTheLinesOwnText) {
    DirectoryUnavailable = true;
    PolicyNameCache.assign(1, PolicyNameEntry());
    PolicyNameCache.push_back({"A1", "Sales Policy", "CN={A1},CN=POLICIES,DC=X"});
    PolicyNameCache.push_back({"\u00C91", "Accented", QString("CN={\u00C91},CN=POLICIES,DC=X")});
    struct Case {
        QString message, text;
    } cases[] = {
        {"Value is <cn={a1},cn=policies,DC=x>", "Checking Sales Policy"},
        {"Value is LDAP://{A1},CN=POLICIES,DC=X", "Checking Sales Policy"},
        {QString("Value is <cn={\u00E91},cn=policies,dc=x>"), "Checking Accented"},
        {QString("Value is <cn={\u00E91},cn=policies,dc=x\u20AC>"),
         QString("Checking CN={\u00C91},CN=POLICIES,DC=X\u20AC")},
        {"Value is cn={a2},cn=policies,DC=x", "Checking CN={A2},CN=POLICIES,DC=X"},
    };
    for (const Case& c : cases) {
        logtest::SetRules({{"Value is ", 0, "", "Checking &POL&"}});
        logtest::SetLines({c.message});
        LogTab& tab = LogTabs[0];
        tab = LogTab();
        tab.Nodes.resize(1);
        EXPECT_EQ(ReplaceBits(tab, 0, 1, 1), c.text) << c.message.toStdString();
    }
    EXPECT_EQ(PolicyNameCache.size(), 5u);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(ProcessTab, AParentTextBeyondASCIIIsFoundAsQtFoldsItsLetters) {
    // The Kelvin sign folds to "k"; "ß" stays one letter, never "ss".
    logtest::SetRules({
        {"Start", 1, QString("\u212Aelvin list"), "x"},
        {"Next", 1, "KELVIN LIST", "y"},
        {"Again", 1, "kelvin list", "z"},
        {"Other", 1, QString("Stra\u00DFe"), "w"},
        {"More", 1, "STRASSE", "v"},
        {"Last", 1, QString("stra\u00DFe"), "u"},
    });
    logtest::SetLines({"Start", "Next", "Again", "Other", "More", "Last"});
    ProcessTab(0, {});
    const LogTab& tab = LogTabs[0];
    QStringList parents;
    for (const qint32 p : tab.Children(0)) {
        QStringList lines;
        for (const qint32 c : tab.Children(p)) lines << tab.NodeText(c);
        parents << tab.NodeText(p) + ": " + lines.join(",");
    }
    EXPECT_EQ(parents, QStringList({QString("\u212Aelvin list: x,y,z"), QString("Stra\u00DFe: w"), "STRASSE: v",
                                    QString("stra\u00DFe: u")}));
}

TEST(ReplaceBits, OuPathsReadFromTheTopDownWhateverTheirParts) {
    const std::pair<QString, QString> cases[] = {
        {"OU=Workstations,OU=Berlin,DC=corp,DC=example", "Berlin\\Workstations"},
        {"ou=a,ou=b,dc=x", "b\\a"},
        // A value holding a comma is read whole, and again from its comma.
        {"OU=a,b", "a,b\\a"},
        {"OU=a,,OU=b", "b\\a,\\a"},
        {"OU=a,", "a,\\a"},
        {"=x", "x"},
        {"noequals,OU=y", "y\\noequals"},
        {",DC=only", ""},
        {"OU=x,dC=a,DC=b", "x"},
        {"OU=x,DC", "x,DC\\x"},
        {"OU=x,D C=a", "a\\x"},
        {"OU=x,,DC=a", "x,\\x"},
        {"OU=\u00E9t\u00E9,DC=x", "\u00E9t\u00E9"},
    };
    for (const auto& [dn, shown] : cases) EXPECT_EQ(ResolveOU(dn), shown) << dn.toStdString();
}

TEST(ResolvePolicy, AnLdapPrefixIsFoundWhereverItStandsAndOnlyTheFirstCounts) {
    DirectoryUnavailable = true;
    PolicyNameCache.assign(1, PolicyNameEntry());
    PolicyNameCache.push_back({"", "Plain", "CN=X"});
    PolicyNameCache.push_back({"", "Odd", "CN=A:B"});
    const std::pair<QString, QString> cases[] = {
        {"ldap://x", "Plain"},
        {"<LdAp://CN=x>", "Plain"},
        {"see LDAP://x", "Plain"},
        {"a:b", "Odd"},
        {"LDAP:/x", "CN=LDAP:/X"},
        {"LDAP://LDAP://x", "CN=LDAP://X"},
        {"DAP://x", "CN=DAP://X"},
        {"xLDAP://x", "Plain"},
        {"LDAP://", "CN="},
        {":LDAP://x", "Plain"},
        {"LDAP:://x", "CN=LDAP:://X"},
        {"xDAP://x", "CN=XDAP://X"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(ResolvePolicy(text), name) << text.toStdString();
}

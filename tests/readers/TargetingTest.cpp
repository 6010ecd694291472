/*
 * Checks how the Filters elements of Preferences XML become column texts, and how those texts
 * become display rows. Read writes the XML to a temporary file, walks to the first Filters element
 * and lets ProcessFiltersNode turn it into lines. An item's own lines go to the globals
 * FilterColumnNames and FilterColumnValues, inherited ones to strings the caller passes in, so the
 * globals need clearing before each walk. Some tests call ProcessFilter directly with a template
 * of their own. The last two pass finished lines to SplitFilterDescription, whose arguments carry
 * state from one line to the next.
 */
#include "readers/Targeting.h"

#include "readers/Preferences.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Ends each name and each value in the packed column texts, so a value that kept this character
// would be cut into several.
const QChar SepTargetingTest(0xFF);

// The closing separator leaves one empty part at the end, and exactly one is removed. An empty
// value before it survives, which keeps values aligned with names: "a", separator, separator gives
// "a" and "". An empty text gives an empty list.
QStringList Split(const QString& list) {
    QStringList parts = list.split(SepTargetingTest);
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    return parts;
}

// Reads the Filters element of an XML text as the reader would: own lines
// (inherited false) or lines a collection passes on (inherited true).
struct Targeting {
    // Filled from the globals after the walk; the nth value belongs to the nth name.
    QStringList names, values;  // own columns
    QStringList inheritedNames, inheritedValues;
    // The number of the last FilterCol column written, or the start count when nothing was
    // inherited.
    short collectionCount = 0;
};

// The start count stands for inherited lines written earlier: with 2, the next one is named
// FilterCol3. The source is the path shown in the "(Inherited from ...)" mark.
Targeting Read(const QString& xml, bool inherited = false, const QString& source = QString(), short startCount = 0) {
    const QString path = testworld::Temp() + QStringLiteral("/filters.xml");
    testworld::WriteFile(path, xml.toUtf8());
    XMLWalker walker;
    // LoadXMLFile returns an error text, and an empty one means the file was loaded.
    EXPECT_EQ(LoadXMLFile(walker, path), QString());
    Targeting t;
    QString inheritedNames, inheritedValues, src = source;
    short count = startCount;
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        // Without a Filters element the walk ends here and Read returns empty lists.
        if (code == XMLEndOfDocument) break;
        if (code == XMLElementNode && XMLNodeName == QLatin1String("Filters")) {
            // These globals outlast a single call. Clearing the texts keeps earlier lines out of
            // the result, and setting the index to 0 makes the numbering start at Filter1.
            FilterColumnNames.clear();
            FilterColumnValues.clear();
            FilterColumnIndex = 0;
            bool flag = inherited;
            ProcessFiltersNode(walker, flag, inheritedNames, inheritedValues, count, src);
            // Only the first Filters element is read; what follows it in the document is not
            // looked at.
            break;
        }
    }
    t.names = Split(FilterColumnNames);
    t.values = Split(FilterColumnValues);
    t.inheritedNames = Split(inheritedNames);
    t.inheritedValues = Split(inheritedValues);
    t.collectionCount = count;
    return t;
}

// Wraps a single filter in a Filters element without attributes, so that no group line comes
// before its sentence. The size check catches a separator left inside a value, which would give
// more values than names. With no value at all the result is an empty text.
QString Line(const char* filter) {
    const Targeting t = Read(QStringLiteral("<Filters>") + QString::fromUtf8(filter) + QStringLiteral("</Filters>"));
    EXPECT_EQ(t.names.size(), t.values.size());
    return t.values.value(0);
}

}  // namespace

// Each row pairs a filter element with its whole sentence. In the first row bool="OR" gives "OR
// [", type and name are placed as they are, and not="1" becomes "is not", which makes "OR [the
// NETBIOS computer name is not PC7]". Without a bool attribute the line starts with AND.
TEST(Targeting, FilterKindsReadAsSentences) {
    struct Case {
        const char* filter;
        // Compared character by character, including doubled blanks and blanks before the closing
        // bracket, so a change to a template's spacing shows up here.
        const char* line;
    };
    // In version ranges, gte and lte tell whether min and max belong to the range, and not="1"
    // describes what lies outside it. With min 1.0, max 2.0, gte="0" and lte="1" the range
    // excludes 1.0 and includes 2.0, so its negation reads "less than or equal to" 1.0 or "greater
    // than" 2.0. A filter name without a template, such as FilterSomething, lists its attributes
    // after the name instead, leaving out bool, which has already been used in front.
    const Case cases[] = {
        {R"~(<FilterComputer bool="OR" not="1" type="NETBIOS" name="PC7"/>)~",
         "OR [the NETBIOS computer name is not PC7]"},
        {R"~(<FilterComputer bool="OR" not="1" type="NETBIOS" name="PC7" hidden="1"/>)~",
         "OR [(Hidden) the NETBIOS computer name is not PC7]"},
        {R"~(<FilterBattery not="0"/>)~", "AND [a battery is present]"},
        {R"~(<FilterSite bool="AND" not="0" name="Hq"/>)~", "AND [the site is Hq]"},
        {R"~(<FilterRunOnce bool="AND" not="0" hidden="1" id="{A1}"/>)~", "AND [(Hidden) the ID is  {A1}]"},
        {R"~(<FilterOs bool="AND" not="0" class="NT" version="XP" type="NE" edition="NE" sp="Service Pack 2"/>)~",
         "AND [the OS is Windows XP Service Pack 2 ]"},
        {R"~(<FilterOs bool="AND" not="1" class="NT" version="2K8" type="DC" edition="EP" sp="gold"/>)~",
         "AND [the server is not a Windows 2008 Gold Domain Controller (Enterprise Edition) ]"},
        {R"~(<FilterGroup bool="AND" not="0" name="DOM\Sales" sid="S-1-5-21-1-2-3-1104" userContext="1" primaryGroup="0" localGroup="0"/>)~",
         "AND [the UserS-1-5-21-1-2-3-1104 is  a member of the Group 'DOM\\Sales']"},
        {R"~(<FilterUser bool="AND" not="1" name="DOM\ann" sid="S-1-5-21-9"/>)~",
         "AND [the user is not 'DOM\\ann' (match on SID S-1-5-21-9)]"},
        {R"~(<FilterPortable bool="AND" not="0" unknown="0" docked="1" undocked="1"/>)~",
         "AND [the portable computer docking state is one of (docked, undocked)]"},
        {R"~(<FilterPortable bool="AND" not="0" unknown="0" docked="0" undocked="0"/>)~",
         "AND [the machine is a portable computer]"},
        {R"~(<FilterProcMode bool="AND" not="0" synchFore="0" verbLog="0"/>)~",
         "AND [the processing mode includes one of ()]"},
        {R"~(<FilterProcMode bool="AND" not="1" synchFore="1" slowLink="1"/>)~",
         "AND [the processing mode does not include one of (Synchronous, Slow Link)]"},
        {R"~(<FilterRegistry bool="AND" not="0" type="KEYEXISTS" hive="HKEY_LOCAL_MACHINE" key="Software\Acme" valueName="" valueType="" valueData="" min="0.0.0.0" max="0.0.0.0" gte="1" lte="0"/>)~",
         "AND [the registry key HKEY_LOCAL_MACHINE\\Software\\Acme exists]"},
        {R"~(<FilterRegistry bool="OR" not="1" type="MATCHVALUE" hive="HKEY_CURRENT_USER" key="Env" valueName="Mode" valueType="REG_SZ" valueData="Kiosk"/>)~",
         "OR [the registry string value HKEY_CURRENT_USER\\Env\\Mode does not exist or does not have value 'Kiosk']"},
        {R"~(<FilterRegistry bool="AND" not="0" type="VALUEEXISTS" hive="HKLM" key="K" valueType="REG_DWORD"/>)~",
         "AND [the registry Dword value HKLM\\K\\(Default) exists]"},
        {R"~(<FilterRegistry bool="AND" not="0" type="GETVALUE" hive="HKLM" key="K" valueName="V" valueType="REG_SZ" variableName="VX"/>)~",
         "AND [the registry string value HKLM\\K\\V exists -Value data is stored in Environment variable 'VX']"},
        {R"~(<FilterRegistry bool="AND" not="0" type="Odd"/>)~",
         "AND [Unexpected TYPE in Filter Registry. ;not=0;type=Odd]"},
        {R"~(<FilterFile bool="AND" not="0" path="%windir%\a.exe" type="VERSION" folder="0" min="1.0.0.0" max="2.0.0.0" gte="1" lte="0"/>)~",
         "AND [the File '%windir%\\a.exe' exists and the version is greater than  or equal to 1.0.0.0 and less than "
         "2.0.0.0 ]"},
        {R"~(<FilterFile bool="AND" not="1" path="C:\Data" type="EXISTS" folder="1"/>)~",
         "AND [the Folder 'C:\\Data' does not exist ]"},
        {R"~(<FilterLdap bool="AND" not="0" searchFilter="(&amp;(cn=x))" binding="LDAP:" attribute="mail" variableName="M"/>)~",
         "AND [the LDAP query LDAP: (&(cn=x)); mail returns a value (value asssigned to the enviroment variable %M%)]"},
        {R"~(<FilterLdap bool="AND" not="1" searchFilter="(cn=x)" binding="LDAP:" attribute="mail" variableName=""/>)~",
         "AND [the LDAP query LDAP: (cn=x); mail does not return a value]"},
        {R"~(<FilterMsi bool="AND" not="0" type="PRODUCT" code="{P}" subtype="BOGUS"/>)~",
         "AND [FilterMsi-Unexpected codes:;not=0;type=PRODUCT;code={P};subtype=BOGUS]"},
        {R"~(<FilterMsi bool="AND" not="0" type="Product" code="{P}" subtype="EXISTS" item="" value="" min="" max="" lte="0" gte="0"/>)~",
         "AND [the MSI product '{P}' exists]"},
        {R"~(<FilterLanguage bool="AND" not="0" language="1033" locale="1033" displayName="English" default="0" system="1" native="0"/>)~",
         "AND [the system language is English]"},
        {R"~(<FilterDate bool="AND" not="0" period="WEEKLY" dow="MON"/>)~", "AND [the day of the week is Monday]"},
        {R"~(<FilterDate bool="AND" not="1" period="YEARLY" day="5" month="11" year="2024"/>)~",
         "AND [the day is not 5 Nov 2024]"},
        {R"~(<FilterTerminal bool="AND" not="0" type="TS" option="IP" min="10.0.0.1" max="10.0.0.9"/>)~",
         "AND [is a Terminal Server terminal session with Client TCP/IP address between 10.0.0.1 and 10.0.0.9]"},
        {R"~(<FilterTerminal bool="AND" not="1" type="NE" option="CLIENT" value="TC9"/>)~",
         "AND [is not a terminal session with Client name = 'TC9']"},
        {R"~(<FilterWmi bool="AND" not="0" query="SELECT * FROM Win32_X" nameSpace="Root\cimv2" property="Name" variableName=""/>)~",
         "AND [the WMI query SELECT * FROM Win32_X from Root\\cimv2 returns a value for Name]"},
        {R"~(<FilterOrgUnit bool="AND" not="0" name="OU=Sales" userContext="0" directMember="0"/>)~",
         "AND [the organisation unit that the computer belongs to is OU=Sales or one of its descendants]"},
        {R"~(<FilterRam bool="AND" not="1" totalMB="4096"/>)~", "AND [TheTotal RAM is Less than 4096 MB]"},
        {R"~(<FilterVariable bool="AND" not="0" variableName="X" value="1"/>)~",
         "AND [the environment variable% X% is 1]"},
        // No code matches and there is no "else": the value itself.
        {R"~(<FilterBattery bool="AND" not="2"/>)~", "AND [a battery 2 present]"},
        // A placeholder without its attribute vanishes whole.
        {R"~(<FilterComputer bool="AND" not="0" name="PC1"/>)~", "AND [the  computer name is PC1]"},
        {R"~(<FilterCpu bool="AND" not="1" speedMHz="2000"/>)~", "AND [the processor speed is Less than 2000 MHz]"},
        {R"~(<FilterDun bool="AND" not="0" type="VPN"/>)~", "AND [a VPN dial-up connection is configured]"},
        {R"~(<FilterDisk bool="AND" not="0" freeSpace="10" drive="C:"/>)~",
         "AND [Free Disk Space is greater than or equal to 10 GB on the C: Disk]"},
        {R"~(<FilterDomain bool="OR" not="1" name="CORP" userContext="1"/>)~", "OR [the user's domain is not CORP]"},
        {R"~(<FilterIpRange bool="AND" not="0" min="10.0.0.1" max="10.0.0.9"/>)~",
         "AND [the IP Address range is between 10.0.0.1 - 10.0.0.9]"},
        {R"~(<FilterMacRange bool="AND" not="1" min="00-11" max="00-22"/>)~",
         "AND [the MAC Address range is not between 00-11 and 00-22]"},
        {R"~(<FilterPcmcia bool="AND" not="1"/>)~", "AND [a PCMCIA slot is not present]"},
        {R"~(<FilterTime bool="AND" not="0" begin="08:00:00" end="17:00:00"/>)~",
         "AND [the time is between 08:00:00 and 17:00:00]"},
        {R"~(<FilterUser bool="AND" not="0" name="DOM\bob"/>)~", "AND [the user is  'DOM\\bob']"},
        {R"~(<FilterGroup bool="AND" not="1" name="Admins" userContext="0" localGroup="1" primaryGroup="1"/>)~",
         "AND [the computer is not a member of the Local Group 'Admins' (Primary Group)]"},
        {R"~(<FilterOrgUnit bool="AND" not="1" name="OU=X" userContext="1" directMember="1"/>)~",
         "AND [the organisation unit that the user belongs to is not OU=X]"},
        {R"~(<FilterOs bool="AND" not="1" class="NT" version="VISTA" type="NE" edition="STD" sp="gold"/>)~",
         "AND [the OS is not Windows Vista Gold (Standard Edition) ]"},
        {R"~(<FilterWmi bool="AND" not="1" query="Q" nameSpace="N" property="P" variableName="V"/>)~",
         "AND [the WMI query Q from N does not return a value for P (value is assigned to environment variable %V%)]"},
        {R"~(<FilterFile bool="AND" not="1" path="C:\a.dll" type="VERSION" min="1.0" max="2.0" gte="0" lte="1"/>)~",
         "AND [the File 'C:\\a.dll' does not exist or the version is less than  or equal to1.0 or greater than 2.0 ]"},
        {R"~(<FilterFile bool="AND" not="0" path="C:\d" type="VERSION" folder="1" min="1" max="2" gte="0" lte="1"/>)~",
         "AND [the Folder 'C:\\d' exists and the version is greater than 1 and less than  or equal to 2 ]"},
        {R"~(<FilterLanguage bool="AND" not="1" language="1031" locale="1031" displayName="German" default="1" system="1" native="0"/>)~",
         "AND [the User or system language is not German]"},
        {R"~(<FilterLanguage bool="AND" not="0" language="1033" locale="1033" displayName="English" default="0" system="0" native="1"/>)~",
         "AND [the native language is English]"},
        {R"~(<FilterDate bool="AND" not="0" period="MONTHLY" day="15"/>)~", "AND [the day of the month is 15 ]"},
        {R"~(<FilterDate bool="AND" not="1" period="WEEKLY" dow="fri"/>)~", "AND [the day of the week is not Friday]"},
        {R"~(<FilterTerminal bool="AND" not="0" type="NE" option="NE" value=""/>)~", "AND [is a terminal session ]"},
        {R"~(<FilterMsi bool="AND" not="1" type="Product" code="{P}" subtype="VERSION" item="" value="" min="1.0" max="2.0" gte="1" lte="0"/>)~",
         "AND [the MSI product '{P}' does not exist or its version is less than 1.0 or greater than or equal to 2.0 ]"},
        {R"~(<FilterMsi bool="AND" not="0" type="Product" code="{P}" subtype="GET_PROPERTY" item="ProductName" value="PN" min="" max="" lte="0" gte="0"/>)~",
         "AND [the MSI product '{P}' exists and the value of property ProductName is assigned to environment variable "
         "%PN%]"},
        {R"~(<FilterMsi bool="AND" not="1" type="Patch" code="{Q}" subtype="GET_INFORMATION" item="X" value="V"/>)~",
         "AND [the MSI patch '{Q}' does not exist and the value of X is assigned to environment variable %V%]"},
        {R"~(<FilterMsi bool="AND" not="1" type="Product" code="{P}" subtype="MATCH_PROPERTY" item="Ver" value="5"/>)~",
         "AND [the MSI product '{P}' does not exist or the property Ver is set to 5]"},
        {R"~(<FilterMsi bool="AND" not="0" type="FileComponent" code="{C}" subtype="MATCH_INFORMATION" item="Publisher" value="Acme"/>)~",
         "AND [the MSI component '{C}' exists and Publisher is set to Acme]"},
        {R"~(<FilterRegistry bool="AND" not="0" type="MATCHVALUE" subtype="VERSION" hive="HKLM" key="K" valueName="V" valueType="REG_SZ" valueData="1.5" min="1.0" max="2.0" gte="1" lte="1"/>)~",
         "AND [the registry string value HKLM\\K\\V exists and the version is greater than  or equal to 1.0 and less "
         "than  or equal to 2.0 ]"},
        {R"~(<FilterRegistry bool="AND" not="1" type="MATCHVALUE" subtype="SUBSTRING" hive="HKLM" key="K" valueName="V" valueType="REG_EXPAND_SZ" valueData="abc" displayDecimal="0"/>)~",
         "AND [the registry Expanded String value HKLM\\K\\V does not exist or value does not contain 'abc']"},
        // A subtype without a phrase: the value part, then what it does not place.
        {R"~(<FilterRegistry not="0" type="MATCHVALUE" subtype="ODD" hive="HKLM" key="K" valueName="V" valueType="REG_DWORD" displayDecimal="1"/>)~",
         "AND [the registry Dword value HKLM\\K\\V ;not=0;type=MATCHVALUE;subtype=ODD]"},
        {R"~(<FilterSomething bool="OR" a="1" b="x"/>)~", "OR [FilterSomething:;a=1;b=x]"},
        {R"~(<FilterSite filterName="Main" filterInfo="HQ only" not="0" name="Hq"/>)~",
         "Main - AND [the site is Hq] - HQ only"},
        // A name that upper-cases to a longer one (the ligature fi) is still that name.
        {"<FilterSite \uFB01lterName=\"Main\" not=\"0\" name=\"Hq\"/>", "Main - AND [the site is Hq]"},
        // Placeholders are found case-blind, whatever case the attribute names use.
        {R"~(<FilterSite BOOL="OR" NOT="1" Name="Hq"/>)~", "OR [the site isnot  Hq]"},
        // A letter outside ASCII that folds to an ASCII one (the Kelvin sign, k) matches too.
        {"<FilterRegistry not=\"0\" type=\"KEYEXISTS\" hive=\"HKLM\" \u212Aey=\"K\"/>",
         "AND [the registry key HKLM\\K exists]"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and printing the filter tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(Line(c.filter), QString::fromUtf8(c.line)) << c.filter;
}

TEST(Targeting, ReservedCharactersInValuesDoNotSplitTheColumns) {
    // The references put U+00FF and U+00FE into attribute values when the XML is parsed. Both are
    // dropped, so the name reads "Hq" again, and the bool value still becomes OR.
    const Targeting t = Read(QString::fromUtf8(
        R"~(<Filters><FilterSite not="0" name="H&#xFF;q&#xFE;"/><FilterBattery not="0" bool="O&#xFF;R"/></Filters>)~"));
    // Two names against two values show that no separator from the input reached the packed texts.
    EXPECT_EQ(t.names, (QStringList{QStringLiteral("Filter1"), QStringLiteral("Filter2")}));
    EXPECT_EQ(t.values,
              (QStringList{QStringLiteral("AND [the site is Hq]"), QStringLiteral("OR [a battery is present]")}));
}

// The case-blind search for a placeholder takes a value's U+0178, which
// folds to the delimiter, for the start of one.
TEST(Targeting, ALetterFoldingToTheDelimiterIsTakenForAPlaceholder) {
    // U+0178 is the capital form of U+00FF. It is a different character, so removing the reserved
    // ones does not touch it, but a search that ignores case treats the two as equal.
    const Targeting t =
        Read(QString::fromUtf8("<Filters><FilterSite not=\"\u0178name\u0178\" name=\"Hq\"/></Filters>"));
    EXPECT_EQ(t.names, (QStringList{QStringLiteral("Filter1")}));
    // One name but three values: "name" between the two letters is taken as a placeholder and
    // draws in "Hq", and two separators stay behind in the text. Split cuts at both, which gives
    // the empty part in the middle.
    EXPECT_EQ(t.values, (QStringList{QStringLiteral("AND [the site isHqname"), QString(), QStringLiteral("]")}));
}

// A file read as the Preferences reader reads it, looked through for the
// delimiter-like characters, still has its U+0178 found, however it is
// written.
TEST(Targeting, ALetterFoldingToTheDelimiterIsFoundByAWalkThatLooks) {
    const QString xml = QString::fromUtf8("<Filters><FilterSite not=\"\u0178name\u0178\" name=\"Hq\"/></Filters>");
    // The byte order mark for little-endian UTF-16, so the low byte of each unit has to follow
    // first.
    QByteArray utf16 = "\xFF\xFE";
    // Each QChar is one UTF-16 unit and is written as two bytes; U+0178 becomes 78 01. Appending
    // single chars also stores the zero high bytes of the ASCII letters, at which a C string would
    // end.
    for (const QChar c : xml) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    // The same document in three spellings. Decimal 376 and hexadecimal 178 are the same
    // character, so the second file holds it only as references, and a search of the raw bytes for
    // the letter would not meet it.
    const struct {
        const char* how;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", xml.toUtf8()},
        {"character reference", "<Filters><FilterSite not=\"&#376;name&#x178;\" name=\"Hq\"/></Filters>"},
        {"UTF-16", utf16},
    };
    for (const auto& file : files) {
        const QString path = testworld::Temp() + QStringLiteral("/looked.xml");
        testworld::WriteFile(path, file.bytes);
        XMLWalker walker;
        // Asks for the look through the text and is set before loading; the answer is read from
        // MayHoldDelimiterLike afterwards.
        walker.CheckReservedChars = true;
        // The file is read and parsed by a separate call, whose result is handed to LoadXMLFile.
        ASSERT_EQ(LoadXMLFile(walker, path, ReadAndParseXMLFile(path, true, nullptr, true)), QString()) << file.how;
        EXPECT_TRUE(walker.MayHoldDelimiterLike) << file.how;
        // Filters is the root element here, so one step reaches it and no search loop is needed.
        ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode) << file.how;
        // Each round of the loop needs empty globals, or lines of the previous file would appear
        // in the comparison.
        FilterColumnNames.clear();
        FilterColumnValues.clear();
        FilterColumnIndex = 0;
        QString names, values, source;
        short count = 0;
        bool inherited = false;
        ProcessFiltersNode(walker, inherited, names, values, count, source);
        // The spelling makes no difference: the outcome equals that of the test above, which loads
        // the file without asking for the look.
        EXPECT_EQ(Split(FilterColumnValues),
                  (QStringList{QStringLiteral("AND [the site isHqname"), QString(), QStringLiteral("]")}))
            << file.how;
    }
    // A document with none of them says so, and reads as it always did.
    const QString path = testworld::Temp() + QStringLiteral("/plain.xml");
    testworld::WriteFile(path, "<Filters><FilterSite not=\"1\" name=\"Hq\"/></Filters>");
    XMLWalker walker;
    walker.CheckReservedChars = true;
    ASSERT_EQ(LoadXMLFile(walker, path, ReadAndParseXMLFile(path, true, nullptr, true)), QString());
    // The flag has to stay off when the document holds no such character; otherwise a true value
    // in the loop above would prove nothing.
    EXPECT_FALSE(walker.MayHoldDelimiterLike);
    ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
    // Only the values are compared below, so the names and the index are left as they are.
    FilterColumnValues.clear();
    QString names, values, source;
    short count = 0;
    bool inherited = false;
    ProcessFiltersNode(walker, inherited, names, values, count, source);
    EXPECT_EQ(Split(FilterColumnValues), (QStringList{QStringLiteral("AND [the site isnot  Hq]")}));
}

TEST(Targeting, GroupsNestAndNumberTheirColumns) {
    // Covers a plain filter, a negated group with a second group inside it, and a group with no
    // children. The XML comment between the filters adds no line, and the walk stops at the end of
    // Filters, so the After element adds none either.
    const Targeting t =
        Read(QStringLiteral("<Item><Filters>"
                            "<FilterComputer bool=\"AND\" not=\"0\" type=\"NETBIOS\" name=\"PC7\"/>"
                            "<FilterCollection bool=\"OR\" not=\"1\">"
                            "<FilterBattery bool=\"AND\" not=\"0\"/>"
                            "<!-- note -->"
                            "<FilterCollection bool=\"AND\" not=\"0\" hint=\"x\"><FilterSite bool=\"AND\" not=\"0\" "
                            "name=\"Hq\"/></FilterCollection>"
                            "</FilterCollection>"
                            "<FilterCollection not=\"0\"/>"
                            "</Filters><After/></Item>"));
    // The numbering runs straight through the nesting: opening and closing lines of groups take a
    // number just as filters do.
    EXPECT_EQ(t.names, (QStringList{"Filter1", "Filter2", "Filter3", "Filter4", "Filter5", "Filter6", "Filter7",
                                    "Filter8", "Filter9"}));
    // A group opens with its bool word and a bracket, followed by attributes that have no other
    // use, here "hint=x". It closes with IS TRUE for not="0" and IS FALSE for not="1", inner group
    // first. The last group has neither bool nor other attributes, so its opening line is empty,
    // but it is still written and numbered as Filter8.
    EXPECT_EQ(t.values,
              (QStringList{"AND [the NETBIOS computer name is PC7]", "OR [", "AND [a battery is present]",
                           "AND [hint=x", "AND [the site is Hq]", "] IS TRUE", "] IS FALSE", "", "] IS TRUE"}));
    EXPECT_TRUE(t.inheritedNames.isEmpty());
    // Nothing was inherited, so the counter keeps its start value.
    EXPECT_EQ(t.collectionCount, 0);
}

TEST(Targeting, AFiltersElementWithoutAttributesWritesNoGroupLines) {
    const Targeting t = Read(QStringLiteral("<Filters><FilterBattery not=\"1\"/><FilterPcmcia not=\"0\"/></Filters>"));
    EXPECT_EQ(t.names, (QStringList{"Filter1", "Filter2"}));
    // Exactly one line for each filter, with neither an opening bracket line nor an "IS TRUE" line
    // from the Filters element itself.
    EXPECT_EQ(t.values, (QStringList{"AND [a battery is not present]", "AND [a PCMCIA slot is present]"}));
}

TEST(Targeting, CollectionFiltersAreInheritedWithTheirSource) {
    // Passing true for inherited stands for filters on a collection that are handed down to the
    // items below it.
    const Targeting t = Read(QStringLiteral("<Filters><FilterSite bool=\"AND\" not=\"0\" name=\"Hq\"/>"
                                            "<FilterCollection bool=\"OR\" not=\"0\"><FilterBattery not=\"0\"/>"
                                            "</FilterCollection></Filters>"),
                             true, QStringLiteral("\\Office"), 2);
    // Inherited lines go to the caller's strings only, so the item's own columns stay empty.
    EXPECT_TRUE(t.names.isEmpty());
    // Counting goes on from the start value 2, so the four lines are named FilterCol3 to
    // FilterCol6.
    EXPECT_EQ(t.inheritedNames, (QStringList{"FilterCol3", "FilterCol4", "FilterCol5", "FilterCol6"}));
    // Every line carries the mark, the opening and closing lines of the group included, so each
    // one can be traced to its source by itself.
    EXPECT_EQ(
        t.inheritedValues,
        (QStringList{"(Inherited from \\Office)AND [the site is Hq]", "(Inherited from \\Office)OR [",
                     "(Inherited from \\Office)AND [a battery is present]", "(Inherited from \\Office)] IS TRUE"}));
    // The start value 2 plus four lines; the caller needs this number to continue the names for
    // the next collection.
    EXPECT_EQ(t.collectionCount, 6);
    // Filter name stays in front of the inherited mark; a root has an empty path.
    const Targeting root = Read(
        QStringLiteral("<Filters><FilterSite filterName=\"N\" not=\"0\" name=\"Hq\"/></Filters>"), true, QString());
    EXPECT_EQ(root.inheritedValues, (QStringList{"N - (Inherited from )AND [the site is Hq]"}));
}

TEST(Targeting, ACollectionInsideItemFiltersIsInherited) {
    // The Collection element switches to inherited lines only for its own content: the PCMCIA
    // filter after it is again one of the item's own.
    const Targeting t = Read(QStringLiteral("<Filters><FilterBattery not=\"0\"/>"
                                            "<Collection><FilterSite not=\"0\" name=\"Hq\"/></Collection>"
                                            "<FilterPcmcia not=\"0\"/></Filters>"),
                             false, QStringLiteral("\\A"));
    // The inherited line in between does not use up an own number, so the PCMCIA filter is
    // Filter2.
    EXPECT_EQ(t.names, (QStringList{"Filter1", "Filter2"}));
    EXPECT_EQ(t.inheritedNames, (QStringList{"FilterCol1"}));
    EXPECT_EQ(t.inheritedValues, (QStringList{"(Inherited from \\A)AND [the site is Hq]"}));
}

TEST(Targeting, ChildElementsOfAFilterListTheirAttributes) {
    const Targeting t = Read(
        QStringLiteral("<Filters><FilterSite not=\"0\" name=\"Hq\"><Extra a=\"1\" b=\"2\"/></FilterSite></Filters>"));
    EXPECT_EQ(t.names, (QStringList{"Filter1", "Filter2"}));
    // The child gets a column of its own after its parent's. Its element name is not shown, only
    // its attributes joined by ";", in contrast to an unknown filter, which is introduced by its
    // name.
    EXPECT_EQ(t.values, (QStringList{"AND [the site is Hq]", "AND [a=1;b=2]"}));
}

TEST(Targeting, AnAttributeTwiceInATemplateIsSubstitutedOnce) {
    // The site template names "not" once; a template naming it twice keeps
    // only the first substitution.
    const QString path = testworld::Temp() + QStringLiteral("/f.xml");
    testworld::WriteFile(path, "<Filters><FilterX not=\"1\"/></Filters>");
    XMLWalker walker;
    ASSERT_EQ(LoadXMLFile(walker, path), QString());
    // The first step reaches Filters and the second FilterX, because ProcessFilter works on the
    // element at which the walker stands.
    ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
    ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
    FilterColumnValues.clear();
    QString names, values, source;
    short count = 0;
    bool inherited = false;
    // A placeholder is a name between "&" signs, followed by code=text pairs and a closing "&".
    // With not="1" the first one becomes "yes".
    ProcessFilter(walker, QStringLiteral("a &not&1=yes& b &not&1=again& c"), inherited, names, values, count, source);
    // The second placeholder is removed without its "again", and the blanks on both sides of it
    // remain, hence the two between "b" and "c".
    EXPECT_EQ(Split(FilterColumnValues), (QStringList{"AND [a yes b  c]"}));
}

// A placeholder's text joins the text on either side of it, and the
// joined text is searched like any other: here "x" makes the placeholder
// "ab", whose text then ends the map of "k", which runs to the end.
TEST(Targeting, TextsPlacedJoinTheTextAroundThem) {
    const QString path = testworld::Temp() + QStringLiteral("/f.xml");
    testworld::WriteFile(path, "<Filters><FilterX x=\"a\" ab=\"1\" k=\"K\"/></Filters>");
    XMLWalker walker;
    ASSERT_EQ(LoadXMLFile(walker, path), QString());
    ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
    ASSERT_EQ(GetNextXMLInfo(walker), XMLElementNode);
    FilterColumnValues.clear();
    QString names, values, source;
    short count = 0;
    bool inherited = false;
    // The template changes step by step. Placing "a" for x turns "&k&&&x&&b&q&" into "&k&&ab&q&".
    // There "&ab&q&" is a placeholder with no matching code, so its value "1" replaces it and
    // leaves "&k&1". That has no closing "&", so the map of k runs to the end and the whole text
    // becomes "K".
    ProcessFilter(walker, QStringLiteral("&k&&&x&&b&q&"), inherited, names, values, count, source);
    EXPECT_EQ(Split(FilterColumnValues), (QStringList{"AND [K]"}));
}

TEST(Targeting, SplitIntoDisplayRows) {
    // The group opened by "OR [" holds the battery and site lines, and "] IS FALSE" closes it.
    const QStringList lines = {"AND [the NETBIOS computer name is PC7]", "OR [", "AND [a battery is present]",
                               "AND [the site is Hq]", "] IS FALSE"};
    // These variables live outside the loop because each call leaves its state in them for the
    // next: which source was last shown, what text was last displayed and how far the rows are
    // indented.
    QString lastSource, displayText, indent;
    bool runOnce = false;
    QStringList rows;
    // The loop variable is a copy, so the constant list stays as it is whatever the call does with
    // its argument.
    for (QString line : lines) rows << SplitFilterDescription(line, lastSource, displayText, indent, runOnce);
    const QString six(6, QLatin1Char(' '));
    // The first line loses its AND, and so does the battery line, which is the first in its group;
    // the site line after it keeps the word. Lines inside the group are indented by six blanks,
    // and the closing bracket is moved back out to the level of its opening line.
    EXPECT_EQ(rows, (QStringList{"No\t[the NETBIOS computer name is PC7]", "No\tOR [",
                                 "No\t" + six + "[a battery is present]", "No\t" + six + "AND [the site is Hq]",
                                 "No\t] IS FALSE"}));
    // None of these lines is a "the ID is" filter, which is what sets the flag in the next test.
    EXPECT_FALSE(runOnce);
    // The closing line took back the six blanks that the opening line had added.
    EXPECT_EQ(indent, QString());
}

TEST(Targeting, SplitShowsHiddenRunOnceAndInheritedHeaders) {
    QString lastSource, displayText, indent;
    bool runOnce = false;
    // The form that a FilterRunOnce element takes in the sentences tested above, with its double
    // blank before the ID.
    QString line = QStringLiteral("AND [(Hidden) the ID is  {A1}]");
    // Hidden lines show Yes in the first column, and the "(Hidden)" mark itself is removed from
    // the text.
    EXPECT_EQ(SplitFilterDescription(line, lastSource, displayText, indent, runOnce),
              QStringLiteral("Yes\t[the ID is  {A1}]"));
    EXPECT_TRUE(runOnce);

    // A new source starts with a blank row and a header; the first line
    // under it loses its BOOL word, the next one keeps it.
    QStringList rows;
    // The state of the call above is carried on, so the first header already has a row before it.
    // The second line names the same source and gets no header.
    for (QString l : QStringList{"(Inherited from \\Office)OR [the site is Hq]",
                                 "(Inherited from \\Office)AND [a battery is present]",
                                 "(Inherited from )AND [a PCMCIA slot is present]", "(Inherited from \\A(x)y)AND [b]"})
        rows << SplitFilterDescription(l, lastSource, displayText, indent, runOnce);
    // One call can return several rows, parted by CR: a blank row, the header and the filter. An
    // empty path still counts as a new source. A path is cut at its first closing bracket, so
    // "\A(x)y" is shown as "\A(x", and the rest up to the filter's own bracket does not appear.
    EXPECT_EQ(rows, (QStringList{"\t\r\t**** Inherited from \\Office ***\rNo\t[the site is Hq]",
                                 "No\tAND [a battery is present]",
                                 "\t\r\t**** Inherited from  ***\rNo\t[a PCMCIA slot is present]",
                                 "\t\r\t**** Inherited from \\A(x ***\rNo\t[b]"}));
    // No blank row before the very first header.
    QString s2, d2, i2;
    bool r2 = false;
    QString first = QStringLiteral("(Inherited from \\B)AND [a battery is present]");
    EXPECT_EQ(SplitFilterDescription(first, s2, d2, i2, r2),
              QStringLiteral("\t**** Inherited from \\B ***\rNo\t[a battery is present]"));
    // A closing line with less than six blanks of indent leaves it alone.
    QString i3 = QStringLiteral("   "), d3 = QStringLiteral("x]"), s3;
    QString closing = QStringLiteral("] IS TRUE");
    // Compare the group test above, where six blanks were taken back. With only three there is
    // nothing to remove, so the closing line is printed at the current indent.
    EXPECT_EQ(SplitFilterDescription(closing, s3, d3, i3, r2), QStringLiteral("No\t   ] IS TRUE"));
    // The indent must also come back unchanged, since the next line would be placed by it.
    EXPECT_EQ(i3, QStringLiteral("   "));
}

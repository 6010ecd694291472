/*
 * Checks how a single attribute of a preference element becomes a column name and a shown value,
 * and how month numbers become names. Most tests write a small property table into a scratch
 * program folder, load it, and send attributes through Translate, which works on the global
 * attribute list. Table rows, row counts and SubElementIndex are global as well, so a test loads
 * its table before it translates and sets SubElementIndex back to 0 after using it. Translating a
 * name without a row adds one, which is why some tests reload the table or compare counts.
 */
#include "readers/PreferenceTranslate.h"

#include "foundation/A_MyXML_2.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/Preferences.h"
#include "readers/PropertyFormat.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

namespace {

// Replaces the table in force. The folder has to be set before LoadPropertyFormat, which takes no
// path of its own. Rows added by earlier translations are gone afterwards, and the tests below
// count on that.
void LoadTable(const QString& text) {
    const QString folder = testworld::Root() + QStringLiteral("/program");
    testworld::WriteFile(folder + QStringLiteral("/PropertyFormat.txt"), EncodeSystemText(text));
    SetProgramFolder(folder);
    LoadPropertyFormat();
}

// Translates one attribute as the current element's only one.
XMLAttribute Translate(qint32 section, const QString& name, const QString& value) {
    // Slot 0 is a filler because attributes are numbered from 1. The attribute under test is
    // changed in place at index 1 and then copied out.
    XMLAttributes.assign(1, XMLAttribute());
    XMLAttributes.push_back({name, value});
    short index = 1;
    TranslatePreferenceAttribute(section, index);
    return XMLAttributes[1];
}

// Tabs part the fields: property name, shown text, visibility (-1 hides), grey conditions,
// divisor, kind, then pairs of value key and shown text. Trailing fields may be left off, but the
// size row needs its empty grey field so that 1024 lands in the divisor's place.
const char* const Table =
    "[24]\n"
    "letter\tDrive letter\n"
    "cpassword\tPassword\t-1\n"
    "action\tAction\t0\t\t0\t0\tC\tCreate\tU\tUpdate\n"
    "[28]\n"
    "size\tSize (KB)\t0\t\t1024\n"
    "half\tHalf\t0\t\t2\n";

}  // namespace

TEST(PreferenceTranslate, EachSubElementSectionPrefixesItsName) {
    QString text = QString::fromLatin1(Table);
    struct Case {
        int section;
        const char* name;
    };
    // Sections 35, 37, 38, 41 and 43 put SubElementIndex in brackets, 3 here; 34, 36, 40 and 42
    // use a plural without a number; 24, 20 and 45 take no prefix.
    const Case cases[] = {
        {34, "Actions-Run"},      {35, "Action(3)-Run"}, {36, "Triggers-Run"},  {37, "Trigger(3)-Run"},
        {38, "Reg(3)-Run"},       {40, "Members-Run"},   {41, "Member(3)-Run"}, {42, "Attributes-Run"},
        {43, "Attribute(3)-Run"}, {24, "Run"},           {20, "Run"},           {45, "Run"}};
    for (const Case& c : cases) text += QStringLiteral("[%1]\nrun\tRun\n").arg(c.section);
    LoadTable(text);
    SubElementIndex = 3;
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.section, QStringLiteral("Run"), QStringLiteral("x")).Name, QString::fromLatin1(c.name))
            << c.section;
    }
    SubElementIndex = 0;
}

TEST(PreferenceTranslate, HiddenValueTextsAndScaling) {
    LoadTable(QString::fromLatin1(Table));
    const XMLAttribute password =
        Translate(24, QStringLiteral("cpassword"), QStringLiteral("j1Snm2Nu0FE5NeNFrm4aXfWkNKG"));
    // The row's visibility of -1 empties the value, whatever the attribute held.
    EXPECT_EQ(password.Value, QString());
    EXPECT_EQ(Translate(24, QStringLiteral("LETTER"), QStringLiteral("H")).Name, QStringLiteral("Drive letter"));
    EXPECT_EQ(Translate(24, QStringLiteral("action"), QStringLiteral("u")).Value, QStringLiteral("Update"));
    // Keys are compared untrimmed and a value without a key stays as written.
    EXPECT_EQ(Translate(24, QStringLiteral("action"), QStringLiteral(" U")).Value, QStringLiteral(" U"));
    EXPECT_EQ(Translate(24, QStringLiteral("action"), QStringLiteral("R")).Value, QStringLiteral("R"));
    struct Case {
        const char* name;
        const char* value;
        const char* shown;
    };
    // Scaling reads the leading number, divides and rounds down, not towards zero: 1536/1024 is
    // 1.5 and shows 1, while -3/2 is -1.5 and shows -2. Text after the number is dropped, so 7
    // units gives 3. An empty value stays empty, and text without a number, or one too large for a
    // double, gives 0.
    const Case cases[] = {{"size", "1536", "1"}, {"size", "1023", "0"}, {"half", "-3", "-2"},  {"half", "7 units", "3"},
                          {"half", "", ""},      {"half", "n/a", "0"},  {"half", "1e400", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(Translate(28, QString::fromLatin1(c.name), QString::fromLatin1(c.value)).Value,
                  QString::fromLatin1(c.shown))
            << c.name << " " << c.value;
}

TEST(PreferenceTranslate, UnknownPropertiesAreNamedFromTheirOwnName) {
    LoadTable(QString::fromLatin1(Table));
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {{"userContext", "User context"},
                          {"displayDecimal", "Display decimal"},
                          {"ID", "I d"},
                          {"runAs", "Run as"},
                          {"x", "X"},
                          {"URL", "U r l"}};
    for (const Case& c : cases)
        EXPECT_EQ(Translate(24, QString::fromLatin1(c.name), QStringLiteral("v")).Name, QString::fromLatin1(c.text));
    // One row per unknown name, however often it is met.
    const qint32 count = PropertyFormatCounts[24];
    Translate(24, QStringLiteral("userContext"), QStringLiteral("w"));
    EXPECT_EQ(PropertyFormatCounts[24], count);
    // The look-up finds the added row in any letter case, and the flag tells it from rows that
    // came out of the table.
    EXPECT_TRUE(PropertyFormats[24][size_t(FindPropertyFormat(24, QStringLiteral("USERCONTEXT")))].AddedAtRunTime);
}

// An unknown flag reads the same whichever of its values was met first:
// 1 is "Yes", 0 is empty (no column), anything else as written.
TEST(PreferenceTranslate, UnknownFlagsReadTheSameInEitherOrder) {
    // The first order meets enabled with a value that is no flag, the second with 1. The table is
    // loaded again in between, so each order adds the row itself.
    const QStringList first = {QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("0")};
    const QStringList second = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")};
    QStringList shownFirst, shownSecond;
    LoadTable(QString::fromLatin1(Table));
    for (const QString& v : first) shownFirst << Translate(24, QStringLiteral("enabled"), v).Value;
    LoadTable(QString::fromLatin1(Table));
    for (const QString& v : second) shownSecond << Translate(24, QStringLiteral("enabled"), v).Value;
    EXPECT_EQ(shownFirst, (QStringList{QStringLiteral("5"), QStringLiteral("Yes"), QString()}));
    EXPECT_EQ(shownSecond, (QStringList{QStringLiteral("Yes"), QString(), QStringLiteral("5")}));
    EXPECT_EQ(Translate(24, QStringLiteral("Enabled"), QStringLiteral("1")).Name, QStringLiteral("Enabled"));
}

// A row added for an unknown property must not make a later read of the
// same content differ from the first one (cache against fresh read).
TEST(PreferenceTranslate, RowsAddedWhileReadingDoNotChangeALaterRead) {
    LoadTable(QStringLiteral("[35]\nappName\tProgram\n"));
    SubElementIndex = 2;
    const XMLAttribute known = Translate(35, QStringLiteral("appName"), QStringLiteral("a.exe"));
    // Only a row from the table gets the prefix Action(2)-. The second read finds the row that the
    // first one added and must still leave the prefix off.
    const XMLAttribute firstRead = Translate(35, QStringLiteral("runHidden"), QStringLiteral("1"));
    const XMLAttribute laterRead = Translate(35, QStringLiteral("runHidden"), QStringLiteral("1"));
    const XMLAttribute otherCase = Translate(35, QStringLiteral("RUNHIDDEN"), QStringLiteral("1"));
    EXPECT_EQ(known.Name, QStringLiteral("Action(2)-Program"));
    EXPECT_EQ(firstRead.Name, QStringLiteral("Run hidden"));
    EXPECT_EQ(firstRead.Value, QStringLiteral("Yes"));
    EXPECT_EQ(laterRead.Name, firstRead.Name);
    EXPECT_EQ(laterRead.Value, firstRead.Value);
    // Spelled otherwise it reads as it would have on its own.
    LoadTable(QStringLiteral("[35]\nappName\tProgram\n"));
    // The name follows the spelling at hand and not the row stored for runHidden, so this read
    // after a reload has to match the one made while that row existed.
    EXPECT_EQ(Translate(35, QStringLiteral("RUNHIDDEN"), QStringLiteral("1")).Name, otherCase.Name);
    SubElementIndex = 0;
}

TEST(PreferenceTranslate, AFullSectionStillNamesUnknownProperties) {
    QString text = QStringLiteral("[45]\n");
    // 200 rows fill the section. The count must stay at 200 while the new name is still derived
    // and its flag still reads Yes for 1 and empty for 0.
    for (int i = 1; i <= 200; ++i) text += QStringLiteral("p%1\tP %1\n").arg(i);
    LoadTable(text);
    const XMLAttribute a = Translate(45, QStringLiteral("newFlag"), QStringLiteral("1"));
    EXPECT_EQ(a.Name, QStringLiteral("New flag"));
    EXPECT_EQ(a.Value, QStringLiteral("Yes"));
    EXPECT_EQ(PropertyFormatCounts[45], 200);
    EXPECT_EQ(Translate(45, QStringLiteral("newFlag"), QStringLiteral("0")).Value, QString());
}

TEST(PreferenceTranslate, ReservedCharactersLeaveNamesAndValues) {
    LoadTable(QString::fromLatin1(Table));
    // The bytes are characters 254 and 255 in UTF-8. The literal is split before "er" because a
    // hex escape takes in all hex digits that follow, and the e would become part of it.
    const XMLAttribute a = Translate(24,
                                     QString::fromUtf8("lett\xc3\xbe"
                                                       "er"),
                                     QString::fromUtf8("H\xc3\xbf:"));
    EXPECT_EQ(a.Name, QStringLiteral("Drive letter"));
    EXPECT_EQ(a.Value, QStringLiteral("H:"));
}

TEST(PreferenceTranslate, WithoutATableEveryPropertyIsUnknown) {
    // Loading from a folder that does not exist leaves the sections empty, so the row added for
    // thisDrive is the only one and the count is 1.
    SetProgramFolder(testworld::Root() + QStringLiteral("/nowhere"));
    LoadPropertyFormat();
    const XMLAttribute a = Translate(24, QStringLiteral("thisDrive"), QStringLiteral("NOCHANGE"));
    EXPECT_EQ(a.Name, QStringLiteral("This drive"));
    EXPECT_EQ(a.Value, QStringLiteral("NOCHANGE"));
    EXPECT_EQ(PropertyFormatCounts[24], 1);
}

TEST(PreferenceTranslate, MonthNames) {
    struct Case {
        const char* text;
        const char* month;
    };
    // Whole numbers from 1 to 12 name their month, and a leading blank does no harm. Anything
    // else, be it 0, 13, 3.5, a negative number or no number, falls back to Jan.
    const Case cases[] = {{"1", "Jan"},  {"2", "Feb"},   {"12", "Dec"}, {" 7", "Jul"}, {"0", "Jan"},
                          {"13", "Jan"}, {"3.5", "Jan"}, {"", "Jan"},   {"x", "Jan"},  {"-4", "Jan"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMonthName(QString::fromLatin1(c.text)), QString::fromLatin1(c.month)) << c.text;
}

TEST(PreferenceTranslate, ShippedTableNamesCommonProperties) {
    SetProgramFolder(testpaths::BinDir());
    LoadPropertyFormat();
    SubElementIndex = 2;
    struct Case {
        qint32 section;
        const char* name;
        const char* value;
        const char* shownName;
        const char* shownValue;
    };
    // Where the shown value is empty, the shown name is never compared. The maxRunTime case checks
    // the shipped divisor: 259200000 / 60000 = 4320.
    const Case cases[] = {
        {24, "action", "U", "Action", "Update"},
        {24, "thisDrive", "HIDE", "This drive", "Hide this drive"},
        {24, "cpassword", "j1Snm2Nu0FE5NeNFrm4aXfWkNKG", "cpassword", ""},
        {7, "cpassword", "x", "cpassword", ""},
        {41, "action", "ADD", "Member(2)-Action", "Add"},
        {41, "name", "DOM\\Sales", "Member(2)-Name", "DOM\\Sales"},
        {9, "startupType", "AUTOMATIC", "Startup", "Automatic"},
        {20, "maxRunTime", "259200000", "Stop the task if it runs for (minutes)", "4320"},
        {38, "1200", "3", "Reg(2)-Run ActiveX controls and plug-ins", "Disable"},
        {44, "disabled", "1", "Disabled", "Yes"},
        {1, "clsid", "{X}", "clsid", ""},
    };
    for (const Case& c : cases) {
        const XMLAttribute a = Translate(c.section, QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        EXPECT_EQ(a.Value, QString::fromLatin1(c.shownValue)) << c.section << " " << c.name;
        if (a.Value.isEmpty()) continue;  // a hidden property keeps its name unseen
        EXPECT_EQ(a.Name, QString::fromLatin1(c.shownName)) << c.section << " " << c.name;
    }
    SubElementIndex = 0;
}

/*
 * Checks how a tab-separated table turns into rows of property formats, how a row is found by
 * section and name, and what a failed load leaves behind. Most tests hand a small table to one
 * helper, which stores it in a program folder and loads it; they then read the global arrays
 * directly or through the lookup. Rows count from 1 within a section, so a lookup result of 0
 * means there is no such row. The arrays outlive a test, so a test has to load its own table
 * before it looks at them.
 */
#include "readers/PropertyFormat.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

// Loads a table written for the test from a program folder of its own.
void LoadTablePropertyFormatTest(const QString& text) {
    // The load takes no path and finds the table through the program folder, so the file has to be
    // written and the folder set before it is called.
    const QString folder = testworld::Root() + QStringLiteral("/program");
    testworld::WriteFile(folder + QStringLiteral("/PropertyFormat.txt"), EncodeSystemText(text));
    SetProgramFolder(folder);
    LoadPropertyFormat();
}

// Looks a row up by its upper-case name and gives back an entry with default fields when there is
// none, so a missing row shows up as a failed comparison. The reference points into the shared
// table, so read it before the next load.
const PropertyFormatEntry& RowPropertyFormatTest(int section, const char* name) {
    // Static because the function returns a reference to it, which must stay valid after the call.
    static const PropertyFormatEntry none;
    const qint32 row = FindPropertyFormat(section, QString::fromLatin1(name));
    // The section is not checked here: the lookup returns 0 for a section out of range, so the
    // arrays are then not indexed at all.
    return row ? PropertyFormats[size_t(section)][size_t(row)] : none;
}

}  // namespace

TEST(PropertyFormat, RowsBeforeTheFirstHeaderReachEverySectionInFileOrder) {
    // The columns are name, text, visibility, grey conditions, divisor and kind, followed by pairs
    // of value and text. The first row therefore carries one pair, 1 and Yes.
    LoadTablePropertyFormatTest(
        QStringLiteral("disabled\tDisabled\t0\t\t0\t0\t1\tYes\r\n"
                       "[24 Drive Maps]\r\n"
                       "letter\tDrive letter\r\n"
                       "disabled\tSwitched off\r\n"
                       "[10]\r\n"
                       "hive\tHive\r\n"));
    for (int s = 0; s < PropertySectionCount; ++s) {
        // The name is lower case in the file but is found in upper case.
        EXPECT_EQ(FindPropertyFormat(s, QStringLiteral("DISABLED")), 1) << s;
        // The first pair sits in slot 1, because slot 0 of the value and text lists is a filler.
        EXPECT_EQ(PropertyFormats[size_t(s)][1].Texts[1], QStringLiteral("Yes")) << s;
    }
    // Section 24 holds the shared row, letter and its own second disabled row, which is stored
    // although the lookup never reaches it. Section 10 has the shared row and hive, and section
    // 11, which has no header, has just the shared row.
    EXPECT_EQ(PropertyFormatCounts[24], 3);
    EXPECT_EQ(PropertyFormatCounts[10], 2);
    EXPECT_EQ(PropertyFormatCounts[11], 1);
    // The first row of a name wins: the row that came from before the headers.
    EXPECT_EQ(RowPropertyFormatTest(24, "DISABLED").Text, QStringLiteral("Disabled"));
    EXPECT_EQ(RowPropertyFormatTest(24, "LETTER").Text, QStringLiteral("Drive letter"));
    EXPECT_EQ(FindPropertyFormat(10, QStringLiteral("LETTER")), 0);
    // The label keeps the whole header with its brackets, while the section number comes from the
    // digits at its start.
    EXPECT_EQ(PropertyFormatSections[24], QStringLiteral("[24 Drive Maps]"));
    // Sections run from 0 to 45. Each of them has this row, so a 0 here can only come from the
    // range check.
    EXPECT_EQ(FindPropertyFormat(46, QStringLiteral("DISABLED")), 0);
    EXPECT_EQ(FindPropertyFormat(-1, QStringLiteral("DISABLED")), 0);
}

TEST(PropertyFormat, FieldsQuotesValuePairsAndBlankLines) {
    // The table mixes both kinds of line end and puts blanks around fields, neither of which may
    // reach the stored values.
    LoadTablePropertyFormatTest(QStringLiteral(
        "[5]\n"
        " path \t \"\"Path\"\" \t-1\t Action=D|DELACTION \t1024\t3\t u \t\"Update\"\t\tDropped\t\"\"\t\"\"\r\n"
        "empty\t\"\"\n"
        "\n"
        "bare\tBare only\n"
        "quote\t\"\n"
        "round\tRound\t2.6\t\t0.5\t4.4\n"));
    const PropertyFormatEntry& path = RowPropertyFormatTest(5, "PATH");
    // Doubled quotes around a field go away completely, along with the blanks outside them.
    EXPECT_EQ(path.Text, QStringLiteral("Path"));
    EXPECT_EQ(path.Visibility, -1);
    EXPECT_EQ(path.GreyConditions, QStringLiteral("Action=D|DELACTION"));
    EXPECT_EQ(path.Divisor, 1024);
    EXPECT_EQ(path.Kind, 3);
    // The pair with an empty key is dropped; a pair of quotes is an empty key too.
    ASSERT_EQ(path.Values.size(), 2u);
    // The value is turned to upper case, from u to U, while its text keeps its case.
    EXPECT_EQ(path.Values[1], QStringLiteral("U"));
    EXPECT_EQ(path.Texts[1], QStringLiteral("Update"));
    EXPECT_EQ(RowPropertyFormatTest(5, "EMPTY").Text, QString());
    // Columns missing at the end of a line read as zero or empty, and the value list still has its
    // filler slot, hence a size of 1.
    const PropertyFormatEntry& bare = RowPropertyFormatTest(5, "BARE");
    EXPECT_EQ(bare.Text, QStringLiteral("Bare only"));
    EXPECT_EQ(bare.Visibility, 0);
    EXPECT_EQ(bare.Divisor, 0);
    EXPECT_EQ(bare.Kind, 0);
    EXPECT_EQ(bare.Values.size(), 1u);
    // A single quote has no partner to be removed with, so it stays as text.
    EXPECT_EQ(RowPropertyFormatTest(5, "QUOTE").Text, QStringLiteral("\""));
    // Visibility and kind are whole numbers and are rounded, 2.6 to 3 and 4.4 to 4, while the
    // divisor keeps its fraction.
    EXPECT_EQ(RowPropertyFormatTest(5, "ROUND").Visibility, 3);
    EXPECT_EQ(RowPropertyFormatTest(5, "ROUND").Divisor, 0.5);
    EXPECT_EQ(RowPropertyFormatTest(5, "ROUND").Kind, 4);
    // The blank line is a row of its own, which no property name matches.
    EXPECT_EQ(PropertyFormatCounts[5], 6);
    EXPECT_EQ(PropertyFormats[5][3].Name, QString());
}

TEST(PropertyFormat, HeaderWithoutNumberOpensSectionZeroAgain) {
    LoadTablePropertyFormatTest(QStringLiteral("[7]\nname\tGroup name\n[notes]\nshared\tShared\n"));
    // The shared row lands behind name in section 7, so it is row 2 there, but it is row 1 in
    // section 45, which had no rows before.
    EXPECT_EQ(FindPropertyFormat(7, QStringLiteral("SHARED")), 2);
    EXPECT_EQ(FindPropertyFormat(45, QStringLiteral("SHARED")), 1);
    EXPECT_EQ(PropertyFormatSections[0], QStringLiteral("[notes]"));
}

TEST(PropertyFormat, ReadingErrorsStopTheLoadAndKeepTheRowsSoFar) {
    // The answer has to be registered before the load, because the box opens while the load is
    // running.
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error Reading '"));
    // Section 46 is one past the last, so its header ends the load and the row below it goes
    // nowhere.
    LoadTablePropertyFormatTest(QStringLiteral("[3]\ndsn\tData source\n[46]\nlater\tLater\n"));
    EXPECT_EQ(PropertyFormatCounts[3], 1);
    EXPECT_EQ(FindPropertyFormat(3, QStringLiteral("LATER")), 0);
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error Reading '") + ProgramFolder() +
                                    QStringLiteral("\\PropertyFormat.txt'\r")))
        << boxes[0].toStdString();

    // A 201st row in one section is refused the same way.
    QString text = QStringLiteral("[9]\n");
    // Names run from p1 to p201, one more than a section can hold.
    for (int i = 1; i <= 201; ++i) text += QStringLiteral("p%1\tP %1\n").arg(i);
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Error Reading '"));
    LoadTablePropertyFormatTest(text);
    EXPECT_EQ(PropertyFormatCounts[9], 200);
    EXPECT_EQ(FindPropertyFormat(9, QStringLiteral("P200")), 200);
    EXPECT_EQ(FindPropertyFormat(9, QStringLiteral("P201")), 0);
    // Adding a row directly meets the same limit of 200, but reports it through the return value
    // and leaves the count alone.
    EXPECT_FALSE(AddPropertyFormat(9, PropertyFormatEntry()));
    EXPECT_EQ(PropertyFormatCounts[9], 200);
}

TEST(PropertyFormat, MissingFileLeavesTheTablesEmptyWithoutAMessage) {
    LoadTablePropertyFormatTest(QStringLiteral("[3]\ndsn\tData source\n"));
    // Without a row from an earlier load, the zero counts below would not show that loading clears
    // the tables.
    ASSERT_EQ(PropertyFormatCounts[3], 1);
    SetProgramFolder(testworld::Root() + QStringLiteral("/nowhere"));
    LoadPropertyFormat();
    for (int s = 0; s < PropertySectionCount; ++s) EXPECT_EQ(PropertyFormatCounts[size_t(s)], 0);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
}

TEST(PropertyFormat, InternetSettingsTabsByDisplayName) {
    // The sixth column, the kind, is the tab number in section 38. The 7 of Odd tab is not
    // accepted as a tab and gives 0, just like a missing column or an unknown name.
    LoadTablePropertyFormatTest(
        QStringLiteral("[38]\n"
                       "1001\tRun ActiveX controls\t0\t\t0\t1\n"
                       "1A10\tPrivacy level\t0\t\t0\t2\n"
                       "9999\tOdd tab\t0\t\t0\t7\n"
                       "8888\tHome page\n"));
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("run activex CONTROLS")), 1);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Privacy level")), 2);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Odd tab")), 0);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Home page")), 0);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("No such setting")), 0);
    // The tab is looked up by display name, not by id.
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("1001")), 0);
}

TEST(PropertyFormat, RowsAddedLaterAreFoundAndTheFirstOfANameStillWins) {
    LoadTablePropertyFormatTest(QStringLiteral("[12]\nsection\tSection\n"));
    PropertyFormatEntry entry;
    entry.Name = QStringLiteral("VALUE");
    entry.Text = QStringLiteral("First");
    ASSERT_TRUE(AddPropertyFormat(12, entry));
    // The same entry is added again under the same name. Both calls succeed and make rows 2 and 3,
    // yet the lookup keeps returning row 2.
    entry.Text = QStringLiteral("Second");
    ASSERT_TRUE(AddPropertyFormat(12, entry));
    EXPECT_EQ(FindPropertyFormat(12, QStringLiteral("VALUE")), 2);
    EXPECT_EQ(RowPropertyFormatTest(12, "VALUE").Text, QStringLiteral("First"));
    EXPECT_FALSE(AddPropertyFormat(46, entry));
    EXPECT_FALSE(AddPropertyFormat(-1, entry));
}

// The table shipped in the program folder.
TEST(PropertyFormat, ShippedTableLoadsCleanlyAndHidesPasswords) {
    SetProgramFolder(testpaths::BinDir());
    LoadPropertyFormat();  // any message box fails the test
    for (int s = 0; s < PropertySectionCount; ++s) {
        const qint32 row = FindPropertyFormat(s, QStringLiteral("CPASSWORD"));
        // Stops the test on a missing row, since index 0 in the next check would read a slot that
        // is not a row.
        ASSERT_NE(row, 0) << s;
        EXPECT_LT(PropertyFormats[size_t(s)][size_t(row)].Visibility, 0) << s;
        // The set starts empty for each section: a name may recur in other sections, but within
        // one section a second row would be out of reach of the lookup.
        QSet<QString> names;
        for (qint32 i = 1; i <= PropertyFormatCounts[size_t(s)]; ++i) {
            const PropertyFormatEntry& e = PropertyFormats[size_t(s)][size_t(i)];
            // Blank lines in the table are stored as rows without a name.
            if (e.Name.isEmpty()) continue;
            EXPECT_FALSE(e.Text.isEmpty()) << s << " " << e.Name.toStdString();
            EXPECT_FALSE(names.contains(e.Name)) << "duplicate " << s << " " << e.Name.toStdString();
            names.insert(e.Name);
            EXPECT_EQ(e.Values.size(), e.Texts.size());
            // Elsewhere each piece between bars must be a name=value test or the word DELACTION,
            // so Action=D|DELACTION passes as two pieces. Section 38 is left out because its
            // column holds other text too, such as the _MB checked at the end.
            if (s == 38 || e.GreyConditions.isEmpty()) continue;
            for (const QString& piece : e.GreyConditions.split(QLatin1Char('|')))
                EXPECT_TRUE(piece.contains(QLatin1Char('=')) ||
                            piece.compare(QLatin1String("DELACTION"), Qt::CaseInsensitive) == 0)
                    << s << " " << e.Name.toStdString() << " " << piece.toStdString();
        }
    }
    // Item kinds, sub-elements and the Internet settings tabs.
    EXPECT_EQ(PropertyFormats[24][size_t(FindPropertyFormat(24, QStringLiteral("THISDRIVE")))].Text,
              QStringLiteral("This drive"));
    EXPECT_NE(FindPropertyFormat(41, QStringLiteral("SID")), 0);
    EXPECT_NE(FindPropertyFormat(20, QStringLiteral("APPNAME")), 0);
    EXPECT_NE(FindPropertyFormat(9, QStringLiteral("STARTUPTYPE")), 0);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Run ActiveX controls and plug-ins")), 1);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Privacy setting")), 2);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Proxy servers")), 3);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("E-mail program")), 4);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Use HTTP 1.1")), 5);
    EXPECT_EQ(GetPreferenceKind(QStringLiteral("Home page")), 0);
    // Internet settings entries the reader treats by their display names.
    for (const char* id : {"ENABLEPUNYCODE", "SECUREPROTOCOLS", "SECONDARYSTARTPAGES"})
        EXPECT_NE(FindPropertyFormat(38, QString::fromLatin1(id)), 0) << id;
    EXPECT_EQ(PropertyFormats[38][size_t(FindPropertyFormat(38, QStringLiteral("SECONDARYSTARTPAGES")))].Text.toUpper(),
              QStringLiteral("SECONDARY START PAGES"));
    EXPECT_TRUE(
        PropertyFormats[38][size_t(FindPropertyFormat(38, QStringLiteral("CACHELIMIT")))].GreyConditions.contains(
            QLatin1String("_MB")));
}

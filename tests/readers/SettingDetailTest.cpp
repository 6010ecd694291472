// The setting detail report: a table row per setting on the "Policies"
// sheet, a block of lines per Preferences item on the others.
#include "readers/SettingDetail.h"

#include "acquisition/GpoModel.h"
#include "foundation/OKGeneral.h"
#include "foundation/Reports.h"
#include "runstate/ExtensionTable.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Closes each column name and each value in the packed Name and Value texts of a Preferences
// setting.
const QChar Sep(0xFF);

// Gives each test a small set of GPOs, an empty report and helpers that build sheets and settings.
// The report lives in globals such as LineBuffer, LineBold, LineCount and ReportSheets, so a test
// calls StartSheet first, then ReportSettingDetail, and reads the result back through Lines, Bold
// and Sheet.
class SettingDetail : public testing::Test {
protected:
    void SetUp() override {
        AddExtensionNames();
        // Entry 0 is a filler, since the settings here refer to GPOs 1 and 2. Assigning also drops
        // whatever an earlier test left in the table.
        GPOs.assign(3, GPOEntry());
        GPOs[1].Domain = "corp";
        GPOs[1].name = "Pol A";
        GPOs[2].Domain = "other";
        GPOs[2].name = "Pol B";
        ClearReportSheets();
        // Report lines count from 1, so both lists begin with an unused element 0. Without it the
        // text that StartSheet appends would not sit at index LineCount.
        LineBuffer = QStringList{QString()};
        LineSheet = QStringList{QString()};
        // "corp" plays the home domain and gets no prefix, while a GPO of any other domain is
        // marked, as in "[other] Pol B".
        source.DomainPrefix = [](const QString& d) {
            return d == "corp" ? QString() : QLatin1Char('[') + d + QStringLiteral("] ");
        };
    }
    void TearDown() override { ClearReportSheets(); }

    // A sheet as the print commands make it: a reserved header line.
    void StartSheet(const QString& name) {
        ReportSheet sheet;
        sheet.SheetName = name;
        // Counter and buffer move together: the empty text appended next gets index LineCount,
        // which the sheet keeps as its HeaderLine so the titles can be filled in later.
        ++LineCount;
        LineBuffer.append(QString());
        LineBold.push_back(false);
        sheet.HeaderLine = LineCount;
        ReportSheets.push_back(sheet);
        CurrentSheet = qint32(ReportSheets.size()) - 1;
    }

    // Returns the index of the new setting, which is what ReportSettingDetail takes. SetUp does
    // not empty Settings, so a test has to use this index and not assume that its first setting is
    // number 0.
    qint32 AddSetting(qint32 gpo, short ext, const QString& name, const QString& type, const QString& value,
                      bool matched = false, bool overwritten = false) {
        SettingEntry r;
        r.GPOSource = gpo;
        r.ExtInt = ext;
        r.Name = name;
        r.Type = type;
        r.Value = value;
        Settings.push_back(r);
        // ReportFormSettings runs parallel to Settings. Resizing it first makes back() the element
        // with the same index as the setting just added.
        ReportFormSettings.resize(Settings.size());
        ReportFormSettings.back() = {matched, overwritten};
        return qint32(Settings.size()) - 1;
    }

    // Packs the columns in the order given, so the nth name belongs to the nth value. An empty
    // list gives two empty texts. The item comes from GPO 1 and therefore reports "Pol A" as its
    // source policy.
    qint32 AddItem(std::initializer_list<std::pair<const char*, const char*>> columns) {
        QString names, values;
        for (const auto& [n, v] : columns) {
            names += QString::fromUtf8(n) + Sep;
            values += QString::fromUtf8(v) + Sep;
        }
        return AddSetting(1, PreferencesExt, names, "Preference", values);
    }

    // Starting at 1 leaves out the unused element 0. The Preferences tests pass 2 to leave out the
    // reserved header line as well.
    QStringList Lines(qint32 from = 1) const {
        QStringList out;
        for (qint32 i = from; i <= LineCount; ++i) out << LineBuffer.value(i);
        return out;
    }
    // Judges the first line with exactly this text, so a text that occurs twice is checked only at
    // its first place. A line past the end of LineBold counts as not bold. An absent text fails
    // the test, because returning false alone would satisfy an EXPECT_FALSE.
    bool Bold(const QString& line) const {
        for (qint32 i = 1; i <= LineCount; ++i)
            if (LineBuffer.value(i) == line) return size_t(i) < LineBold.size() && LineBold[size_t(i)];
        ADD_FAILURE() << "no line " << line.toStdString();
        return false;
    }
    // The reference points into ReportSheets, so take it after the last StartSheet; adding a sheet
    // may move the entries.
    const ReportSheet& Sheet() const { return ReportSheets[size_t(CurrentSheet)]; }

    ReportSource source;
};

TEST_F(SettingDetail, PolicyRowsFillTheColumnsOfTheWindow) {
    // The compare view: Base/Alt and Matched columns, in the order met.
    StartSheet("Policies");
    BothDataSets = true;
    // Together with BothDataSets this brings the Base/Alt and Matched columns into the expected
    // titles.
    source.HideMatchingVisible = true;
    const qint32 a = AddSetting(1, AdminTemplateExt, "NoAutoUpdate", "REG_DWORD", "1", true);
    // TAB, CR and LF each become one blank, which is why "two\r\nend" is expected with two blanks
    // before "end".
    const qint32 b = AddSetting(2, AdminTemplateExt, "Banner", "REG_SZ", "line one\tline two\r\nend");
    // The third argument names the data set, 0 for Base and 1 for Alternate. The path is spread
    // over the columns: "Machine" goes to Mach/User, "Admin Template" to Extension, and the
    // remaining "\a\b" is the key name.
    ReportSettingDetail("Policies", a, 0, "Machine\\Admin Template\\a\\b", source);
    // A path of a single part leaves nothing for the key, so that part is repeated there as
    // "\Machine". Extension still reads "Admin Template", which the path does not contain.
    ReportSettingDetail("Policies", b, 1, "Machine", source);
    EXPECT_EQ(
        Lines(),
        (QStringList{
            "Base/Alt\tSource\tMatched\tMach/User\tExtension\tKey Name\tValue Name\tType\tValue",
            "Base\tPol A\tYes\tMachine\tAdmin Template\t\\a\\b\tNoAutoUpdate\tREG_DWORD\t1",
            // A TAB or line end inside a value would shift the columns.
            "Alternate\t[other] Pol B\tNo\tMachine\tAdmin Template\t\\Machine\tBanner\tREG_SZ\tline one line two  end",
        }));
    EXPECT_FALSE(Bold(Lines()[1]));
    // Columns are as wide as their titles need, and a wider value widens its column.
    const ReportSheet& sheet = Sheet();
    // Nine titles plus the unused element 0 make ten, so a column's index is the position of its
    // title: 3 is Matched and 9 is Value.
    ASSERT_EQ(sheet.Columns.size(), 10u);
    // A title's width is padded by 30 percent and 150 units, a value's width is taken as it is.
    // The long value must therefore exceed the padded title before it sets the column width.
    const qint32 titleWidth = qint32(PrintedTextWidth("Value").value() * 1.3 + 150);
    EXPECT_EQ(sheet.Columns[3].Width, std::max<qint32>(100, qint32(PrintedTextWidth("Matched").value() * 1.3 + 150)));
    EXPECT_EQ(sheet.Columns[9].Width, PrintedTextWidth("line one line two  end").value());
    EXPECT_GT(sheet.Columns[9].Width, titleWidth);
}

TEST_F(SettingDetail, TheResultantWindowAddsOverWrittenAndTheMainWindowNeither) {
    StartSheet("Policies");
    source.ScreenType = 1;
    const qint32 low = AddSetting(1, AdminTemplateExt, "Wallpaper", "REG_SZ", "a.bmp", false, true);
    const qint32 high = AddSetting(1, AdminTemplateExt, "Wallpaper", "REG_SZ", "b.bmp");
    ReportSettingDetail("Policies", low, 0, "User\\Admin Template\\Control Panel", source);
    ReportSettingDetail("Policies", high, 0, "User\\Admin Template\\Control Panel", source);
    EXPECT_EQ(Lines(), (QStringList{"Source\tOverWritten\tMach/User\tExtension\tKey Name\tValue Name\tType\tValue",
                                    "Pol A\tYes\tUser\tAdmin Template\t\\Control Panel\tWallpaper\tREG_SZ\ta.bmp",
                                    "Pol A\tNo\tUser\tAdmin Template\t\\Control Panel\tWallpaper\tREG_SZ\tb.bmp"}));
    // The main window's report states neither.
    ClearReportSheets();
    LineBuffer = QStringList{QString()};
    LineCount = 0;
    StartSheet("Policies");
    // The same setting is reported again, so the shorter title row is due to ScreenType alone.
    source.ScreenType = 0;
    ReportSettingDetail("Policies", high, 0, "User\\Admin Template\\Control Panel", source);
    EXPECT_EQ(Lines().value(0), "Source\tMach/User\tExtension\tKey Name\tValue Name\tType\tValue");
}

TEST_F(SettingDetail, APreferencesItemListsItsOptionsAttributesTableFiltersAndDescription) {
    StartSheet("Scheduled Tasks");
    source.PreferenceType = "Machine\\Scheduled Tasks";
    // A name like "Trigger(2)-Trigger task" holds the table heading, the row number and the column
    // title. Rows follow the numbers, so Trigger(1) prints first although Trigger(2) is met first;
    // titles keep the order in which they are met.
    const qint32 item =
        AddItem({{"Change Date", "2022-03-04 05:06:07"},
                 {"User Context", "Yes"},
                 {"Run", "C:\\Tools\\backup.exe"},
                 {"Stop the task if it runs for (minutes)", "120"},
                 {"Trigger(2)-Trigger task", "Weekly"},
                 {"Trigger(1)-Trigger task", "Daily"},
                 {"Trigger(1)-Start date", "14 Mar 2023"},
                 {"Trigger(1000000)-Start date", "2 Feb 2024"},
                 {"Description", "Backs up\r\nevery night"},
                 {"Filter1", "AND [(Hidden) the ID is {5A1B}]"},
                 {"FilterCol1", "(Inherited from \\Office)AND [the NETBIOS computer name is not KIOSK1]"}});
    // On a Preferences sheet the path argument does not reach the output; the type line comes from
    // source.PreferenceType.
    ReportSettingDetail("Scheduled Tasks", item, 0, "ignored", source);
    // "Apply once" reads Yes although no column says so: it follows from Filter1, a hidden "the ID
    // is" line. Common is printed above Filters, so the filters have to be examined before that
    // line is written. Options without a column read No.
    EXPECT_EQ(Lines(2), (QStringList{
                            "Source Policy = Pol A",
                            "Preference Type = Machine\\Scheduled Tasks",
                            "Common",
                            "\tChange Date = 2022-03-04 05:06:07",
                            "\tStop processing if an error occurs = No",
                            "\tRun in Logged on User's security context = Yes",
                            "\tRemove this item when it is no longer applied = No",
                            "\tApply once and do not reapply = Yes",
                            "",
                            "Attributes",
                            "\tRun = C:\\Tools\\backup.exe",
                            "\tStop the task if it runs for (minutes) = 120",
                            // Past the highest sub-element number: an attribute, not a million rows.
                            "\tTrigger(1000000)-Start date = 2 Feb 2024",
                            "",
                            "Trigger",
                            "\tTrigger task\tStart date",
                            "\tDaily\t14 Mar 2023",
                            "\tWeekly\t",
                            "",
                            "Filters",
                            "\t(Hidden) [the ID is {5A1B}]",
                            "\t",  // the blank row before another source's header
                            "\t**** Inherited from \\Office ***",
                            "\t[the NETBIOS computer name is not KIOSK1]",
                            " ",
                            "Description",
                            "\tBacks up",
                            "\tevery night",
                            "",
                        }));
    // An option is bold when it reads Yes. Headings, table titles and the inherited header are
    // bold too, ordinary filter rows are not.
    EXPECT_FALSE(Bold("\tStop processing if an error occurs = No"));
    EXPECT_TRUE(Bold("\tRun in Logged on User's security context = Yes"));
    EXPECT_TRUE(Bold("\tApply once and do not reapply = Yes"));
    EXPECT_TRUE(Bold("Common"));
    EXPECT_TRUE(Bold("Trigger"));
    EXPECT_TRUE(Bold("\tTrigger task\tStart date"));
    EXPECT_TRUE(Bold("\t**** Inherited from \\Office ***"));
    EXPECT_FALSE(Bold("\t(Hidden) [the ID is {5A1B}]"));
    EXPECT_TRUE(Bold("Description"));
    // Enough columns for the table, whose titles are then emptied.
    EXPECT_EQ(Sheet().Columns.size() - 1, 5u);
    EXPECT_EQ(Sheet().TableTitles, QStringList{QString()});
}

TEST_F(SettingDetail, SecurityZonesPrintAsATableWithTheZonesAsColumns) {
    StartSheet("Internet Settings - IE7");
    BothDataSets = true;
    source.HideMatchingVisible = true;
    source.ScreenType = 1;
    // Zones 1 to 4 become the columns Local, Trusted, Internet and Restricted; zone 0 has no
    // column and stays an attribute. Each property is one row, so "Download signed", given for
    // zone 3 only, has text under Internet and blanks elsewhere.
    const qint32 item = AddItem({{"Zone(0)-Run ActiveX", "Enable"},
                                 {"Zone(1)-Run ActiveX", "Enable"},
                                 {"Zone(2)-Run ActiveX", "Prompt"},
                                 {"Zone(3)-Run ActiveX", "Disable"},
                                 {"Zone(4)-Run ActiveX", "Disable"},
                                 {"Zone(3)-Download signed", "Prompt"}});
    // AddItem stores both flags as false, so the matched state is set afterwards.
    ReportFormSettings[size_t(item)] = {true, false};
    ReportSettingDetail("Internet Settings - IE7", item, 1, "ignored", source);
    const QStringList lines = Lines(2);
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{"Base/Alt = Alternate", "Source Policy = Pol A", "Matched = Yes", "OverWritten = No"}));
    // Index 12 skips the four lines compared above, the preference type, the Common heading with
    // its five lines, and the blank line after them.
    EXPECT_EQ(lines.mid(12),
              (QStringList{"Attributes", "\tZone(0)-Run ActiveX = Enable", "", "Security",
                           "\tDescription\tLocal\tTrusted\tInternet\tRestricted",
                           "\tRun ActiveX\tEnable\tPrompt\tDisable\tDisable", "\tDownload signed\t\t\tPrompt\t", ""}));
    EXPECT_TRUE(Bold("\tDescription\tLocal\tTrusted\tInternet\tRestricted"));
    ASSERT_GE(Sheet().Columns.size(), 3u);
    EXPECT_EQ(Sheet().Columns[2].Width, 4000);
}

TEST_F(SettingDetail, TableRowsFollowTheirNumbersAndAHugeNumberIsAPlainProperty) {
    // Trigger 3 is met before trigger 2; a number no reader writes (a
    // damaged cache, an odd file) is listed as a property, not as a row.
    StartSheet("Scheduled Tasks");
    // Number 65 is already beyond the range for table rows, as is 1000000, while 3 is within it.
    // Row 2 gets its start date before its task, yet both land in the same row under their own
    // titles.
    const qint32 item = AddItem({{"Trigger(1)-Trigger task", "Daily"},
                                 {"Trigger(3)-Trigger task", "At logon"},
                                 {"Trigger(2)-Start date", "1 Jan 2024"},
                                 {"Trigger(2)-Trigger task", "Weekly"},
                                 {"Trigger(1000000)-Start date", "2 Feb 2024"},
                                 {"Trigger(65)-Start date", "3 Mar 2024"}});
    ReportSettingDetail("Scheduled Tasks", item, 0, "ignored", source);
    const QStringList lines = Lines(2);
    const qsizetype attributes = lines.indexOf("Attributes");
    // indexOf gives -1 when the heading is absent; stopping here keeps the comparison below from
    // starting at a meaningless place.
    ASSERT_GE(attributes, 0);
    EXPECT_EQ(lines.mid(attributes),
              (QStringList{"Attributes", "\tTrigger(1000000)-Start date = 2 Feb 2024",
                           "\tTrigger(65)-Start date = 3 Mar 2024", "", "Trigger", "\tTrigger task\tStart date",
                           "\tDaily\t", "\tWeekly\t1 Jan 2024", "\tAt logon\t", ""}));
}

TEST_F(SettingDetail, AnItemWithoutPlainColumnsStillHasItsHeadings) {
    StartSheet("Drive Maps");
    const qint32 item = AddItem({});
    ReportSettingDetail("Drive Maps", item, 0, "ignored", source);
    // A label without a value is printed alone, without " = ", as for Preference Type and Change
    // Date. The four options instead fall back to No.
    EXPECT_EQ(Lines(2), (QStringList{"Source Policy = Pol A", "Preference Type", "Common", "\tChange Date",
                                     "\tStop processing if an error occurs = No",
                                     "\tRun in Logged on User's security context = No",
                                     "\tRemove this item when it is no longer applied = No",
                                     "\tApply once and do not reapply = No", "", "Attributes", ""}));
    EXPECT_EQ(Sheet().Columns.size() - 1, 3u);
    EXPECT_EQ(Sheet().Columns[1].Width, 1000);
}

}  // namespace

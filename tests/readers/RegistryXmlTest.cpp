/*
 * Runs preference XML for registry settings through its reader and compares the rows that end up
 * in the shared list NewSettings. One test hands lines straight to the scanner, case by case; the
 * other writes a file and reads it through ProcessXMLFile, so that decoding is covered too. Slot 0
 * of NewSettings is a placeholder, so real rows start at 1 and an empty result has size 1. The
 * rows also take the shared CurrentExt and CurrentSide, which have to be set before a scan.
 */
#include "readers/RegistryXml.h"

#include "TestWorld.h"
#include "platform/Paths.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

namespace {

struct RowRegistryXmlTest {
    QString key, name, type, value;
};

// Scans the lines into a fresh list and returns its rows without the placeholder. The numbers 13
// and 4 differ from the usual zero, so a row that did not take over the extension or the GPO
// number fails here.
std::vector<RowRegistryXmlTest> Scan(const QStringList& lines) {
    NewSettings.assign(1, SettingEntry{});
    CurrentExt = 13;
    CurrentSide = 1;
    ScanRegistryXmlLines(lines, 4);
    std::vector<RowRegistryXmlTest> rows;
    for (size_t i = 1; i < NewSettings.size(); ++i) {
        const SettingEntry& r = NewSettings[i];
        EXPECT_EQ(r.Class, 2);
        EXPECT_EQ(r.ExtInt, 13);
        EXPECT_EQ(r.GPOSource, 4);
        rows.push_back({r.KeyPath, r.Name, r.Type, r.Value});
    }
    CurrentExt = 0;
    CurrentSide = 0;
    return rows;
}

const QString kUpdate = QStringLiteral(
    "<Registry clsid=\"{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}\" name=\"V\"><Properties action=\"U\" "
    "hive=\"HKEY_LOCAL_MACHINE\" key=\"SOFTWARE\\A\" name=\"V\" type=\"REG_DWORD\" value=\"1\"/></Registry>");

}  // namespace

TEST(RegistryXml, ElementsBecomeRows) {
    struct Case {
        const char* what;
        QStringList lines;
        std::vector<RowRegistryXmlTest> rows;
    };
    // Just the action letter differs from kUpdate, so the "**del." prefix, the Delete type and the
    // empty value can come from nothing else.
    QString deleted = kUpdate;
    deleted.replace(QStringLiteral("action=\"U\""), QStringLiteral("action=\"D\""));
    // The key path is hive, backslash, key, whatever the order of the attributes; without a hive
    // it is the key alone, with no leading backslash. A missing type reads as "Setting". A name on
    // the Properties element serves when the outer element has none, as with "Q".
    const Case cases[] = {
        {"update", {kUpdate}, {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "V", "Dword", "1"}}},
        {"delete", {deleted}, {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "**del.V", "Delete", ""}}},
        {"hive after key, any case",
         {"<REGISTRY><properties KEY=\"Software\\B\" Hive=\"HKEY_CURRENT_USER\" Type=\"reg_expand_sz\" "
          "VALUE=\"%x%\"/></REGISTRY>"},
         {{"HKEY_CURRENT_USER\\Software\\B", "", "Exp String", "%x%"}}},
        {"split over lines",
         {"<Registry name=\"W\">", "<Properties hive=\"HKCU\" key=\"K\"", " type=\"REG_MULTI_SZ\" value=\"m\"/>",
          "</Registry>"},
         {{"HKCU\\K", "W", "Multi String", "m"}}},
        {"filters child not read",
         {"<Registry name=\"F\"><Properties hive=\"HKLM\" key=\"K\" value=\"kept\"/><Filters><FilterOs "
          "name=\"x\"/></Filters></Registry>"},
         {{"HKLM\\K", "F", "Setting", "kept"}}},
        {"longer element names are not read, the elements inside them are",
         {"<RegistrySettings clsid=\"{A}\"><Registry name=\"In\"><Properties type=\"REG_SZ\" "
          "value=\"s\"/></Registry></RegistrySettings>"},
         {{"", "In", "String", "s"}}},
        {"other types as written",
         {"<Registry><Properties type=\"REG_QWORD\" value=\"5\" name=\"Q\"/></Registry>",
          "<Registry><Properties type=\"REG_BINARY\" value=\"0A\" name=\"B\"/></Registry>"},
         {{"", "Q", "REG_QWORD", "5"}, {"", "B", "Binary", "0A"}}},
        {"entities decoded",
         {"<Registry name=\"A&amp;B &lt;&gt;\"><Properties key=\"K&#92;L\" value=\"&quot;x&apos; &#x263A; &bogus; & "
          "5\"/></Registry>"},
         {{"K\\L", "A&B <>", "Setting", "\"x' \u263A &bogus; & 5"}}},
        {"no attributes still a row, nothing at all none",
         {"<Registry >junk</Registry><Registry </Registry>"},
         {{"", "", "Setting", ""}}},
        {"unclosed at the end",
         {kUpdate, "<Registry name=\"Open\">"},
         {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "V", "Dword", "1"}}},
    };
    for (const Case& c : cases) {
        const std::vector<RowRegistryXmlTest> got = Scan(c.lines);
        // A wrong count has to end the test here, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(got.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].key, c.rows[i].key) << c.what;
            EXPECT_EQ(got[i].name, c.rows[i].name) << c.what;
            EXPECT_EQ(got[i].type, c.rows[i].type) << c.what;
            EXPECT_EQ(got[i].value, c.rows[i].value) << c.what;
        }
    }
}

TEST(RegistryXml, TheFileIsReadAsXmlText) {
    const QString path = QStringLiteral("C:\\Gpo\\Machine\\PolicyMaker\\Registry.XML");
    // Missing: no rows, no message.
    ProcessXMLFile(path, 1);
    EXPECT_EQ(NewSettings.size(), 1u);

    // UTF-8 without a mark, as XML is by default.
    const QString body = QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n<RegistrySettings>\r\n"
        "<Registry name=\"Größe\"><Properties hive=\"HKLM\" key=\"Ünits\" value=\"Ωmega\"/></Registry>\r\n"
        "</RegistrySettings>\r\n");
    // The declaration names no encoding and the bytes carry no mark, so the umlauts and the omega
    // survive just when UTF-8 is assumed.
    testworld::WriteFile(ToLinuxPath(path), body.toUtf8());
    ProcessXMLFile(path, 1);
    ASSERT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(NewSettings[1].Name, QStringLiteral("Größe"));
    EXPECT_EQ(NewSettings[1].KeyPath, QStringLiteral("HKLM\\Ünits"));
    EXPECT_EQ(NewSettings[1].Value, QStringLiteral("Ωmega"));

    // UTF-16 with its mark.
    QByteArray wide("\xFF\xFE", 2);
    // Low byte first, to match the mark: the omega, U+03A9, is written as A9 03.
    for (const QChar ch : body) {
        wide.append(char(ch.unicode() & 0xFF));
        wide.append(char(ch.unicode() >> 8));
    }
    testworld::WriteFile(ToLinuxPath(path), wide);
    // Reading adds to the list, so without this the row of the UTF-8 pass would still be counted.
    NewSettings.assign(1, SettingEntry{});
    ProcessXMLFile(path, 1);
    ASSERT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(NewSettings[1].Value, QStringLiteral("Ωmega"));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A live load of the test domain through the real GPO content readers:
// Research Policy's SYSVOL files (tests/directory-dc/fill) become its setting
// rows on both sides, and the snapshot written after the load reads back with
// the same rows.
#include "LoadTestSupport.h"
#include "TestDomain.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "app/Wiring.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "runstate/ExtensionTable.h"
#include "startup/StartupHooks.h"

#include <QLabel>

#include <tuple>

using namespace loadtest;

namespace {

// One row as the viewer shows it: extension, side, class, key path, name, type, value.
using RowText = std::tuple<std::string, int, int, std::string, std::string, std::string, std::string>;

class LiveLoadSettings : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        SetAccountLookup(LookupAccountSidInDirectory);
        // The program's own extension table and readers, wired as the program
        // wires them at start-up.
        AddExtensionNames();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        InstallReaderWiring();
        StartupCalls.LoadSecurityVocabulary();
        StartupCalls.LoadPropertyFormat();
        UseWorkFolder();
        ReadDomainList();
    }

    static qint32 GpoIndex(const QString& guid) {
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i)
            if (GPOs[size_t(i)].GUID.compare(guid, Qt::CaseInsensitive) == 0) return i;
        return 0;
    }
    static std::vector<RowText> RowsOf(const QString& guid) {
        const qint32 g = GpoIndex(guid);
        std::vector<RowText> rows;
        for (size_t i = 1; i < Settings.size(); ++i) {
            const SettingEntry& s = Settings[i];
            if (g == 0 || s.GPOSource != g) continue;
            const QString ext = s.ExtInt > 0 && size_t(s.ExtInt) < ExtDescriptor.size()
                                    ? ExtDescriptor[size_t(s.ExtInt)].Name
                                    : QString::number(s.ExtInt);
            rows.emplace_back(ext.toStdString(), s.UserMach, s.Class, s.KeyPath.toStdString(), s.Name.toStdString(),
                              s.Type.toStdString(), s.Value.toStdString());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static bool Has(const std::vector<RowText>& rows, const RowText& want) {
        return std::find(rows.begin(), rows.end(), want) != rows.end();
    }
    static std::string Show(const std::vector<RowText>& rows) {
        std::string out;
        for (const RowText& r : rows)
            out += std::get<0>(r) + " | " + std::to_string(std::get<1>(r)) + " | " + std::to_string(std::get<2>(r)) +
                   " | " + std::get<3>(r) + " | " + std::get<4>(r) + " | " + std::get<5>(r) + " | " + std::get<6>(r) +
                   "\n";
        return out;
    }
};

TEST_F(LiveLoadSettings, TheReadersGiveTheGposRowsAndTheSnapshotKeepsThem) {
    const QString research = testdomain::Value("GPO_RESEARCH");
    ASSERT_FALSE(research.isEmpty());
    {
        LoadingData w;
        RunWindow(w);
        EXPECT_EQ(w.Label1->text(), "Loading Complete");
        if (w.isVisible()) w.ErrorOK_Click();
    }
    ASSERT_EQ(NumGPO[0], 12);
    const qint32 g = GpoIndex(research);
    ASSERT_GT(g, 0);
    EXPECT_EQ(GPOs[size_t(g)].RevisionNumber, testdomain::IntValue("RESEARCH_GPO_VERSION"));

    const std::vector<RowText> live = RowsOf(research);
    const std::string shown = Show(live);
    // Registry.pol of each side: class and side from the side's own folder.
    EXPECT_TRUE(Has(live, {"Admin Template", 0, 0, "Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU",
                           "NoAutoUpdate", "Dword", "1"}))
        << shown;
    EXPECT_TRUE(Has(
        live, {"Admin Template", 0, 0, "Software\\Policies\\Oltrane\\Research", "Banner", "String", "Research only"}))
        << shown;
    EXPECT_TRUE(Has(live, {"Admin Template", 1, 1, "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop",
                           "ScreenSaveTimeOut", "String", "600"}))
        << shown;
    // The logon script of the User side.
    EXPECT_TRUE(Has(live, {"Scripts", 1, 2, "Logon", "0CmdLine", "Setting", "map-drives.cmd"})) << shown;
    EXPECT_TRUE(Has(live, {"Scripts", 1, 2, "Logon", "0Parameters", "Setting", "/research"})) << shown;
    // The security template's password policy, by the vocabulary's names and units.
    EXPECT_TRUE(Has(live, {"Security", 0, 2, "Password Policy", "Minimum password length", "Setting", "12 characters"}))
        << shown;
    EXPECT_TRUE(Has(
        live, {"Security", 0, 2, "Password Policy", "Enforce password history", "Setting", "24 passwords remembered"}))
        << shown;
    // One Preferences registry item on the User side, its columns separated by character 255.
    const QString sep(QChar(0xFF));
    EXPECT_TRUE(Has(
        live, {"Preferences", 1, 3, "Registry",
               QStringList{"Change Date", "Action", "Hive", "Key path", "Value name", "Value type", "Value data", ""}
                   .join(sep)
                   .toStdString(),
               "Preference",
               QStringList{"2026-12-01 08:30:00", "Update", "HKEY_CURRENT_USER", "Software\\Oltrane\\Lab", "Room",
                           "REG_SZ", "B-204", ""}
                   .join(sep)
                   .toStdString()}))
        << shown;
    EXPECT_EQ(live.size(), 8u) << shown;
    // The extensions whose files were read are marked present on their side.
    const GPOEntry& gpo = GPOs[size_t(g)];
    EXPECT_TRUE(gpo.ExtSettings[0][size_t(AdminTemplateExt)].Listed);
    EXPECT_TRUE(gpo.ExtSettings[0][size_t(SecurityExt)].Listed);
    EXPECT_TRUE(gpo.ExtSettings[1][size_t(ScriptsExt)].Listed);
    EXPECT_FALSE(gpo.ExtSettings[1][size_t(SecurityExt)].Listed);

    // The snapshot of the load reads back with the same rows.
    ASSERT_EQ(Lines(WorkFolder + StoredDateFile).size(), 2);
    model::NewModel(int(ExtDescriptor.size()) - 1);
    EXPECT_TRUE(RowsOf(research).empty());
    LoadSnapshotFolder(0, WorkFolder);
    ASSERT_EQ(NumGPO[0], 12);
    EXPECT_EQ(RowsOf(research), live) << Show(RowsOf(research));
}

}  // namespace

// The client-side extension table: built-in rows, then this computer's
// registered extensions not listed yet.
#include "TestWorld.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

namespace {
void Register(const QString& guid, const QString& name) {
    CreateRegKey(HKEY_LOCAL_MACHINE, GPExtensionsKey + "\\" + guid, MayExist);
    if (!name.isNull()) SetRegString(HKEY_LOCAL_MACHINE, GPExtensionsKey + "\\" + guid, QString(), name, MayExist);
}
QString Guid(int n) { return QString("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QChar('0')); }
}  // namespace

TEST(ExtensionTable, BuiltInRowsKeepTheirPositionsAndIndexGlobals) {
    AddExtensionNames();
    ASSERT_EQ(ExtDescriptor.size(), 43u);  // element 0 unused
    EXPECT_EQ(ExtDescriptor[1].Name, "Folder Redirection");
    EXPECT_EQ(ExtDescriptor[8].Name, "Admin Template");
    EXPECT_EQ(ExtDescriptor[9].GUID, "{E437BC1C-AA7D-11D2-A382-00C04F991E27}");  // stored upper-cased
    EXPECT_EQ(ExtDescriptor[21].GUID, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(ExtDescriptor[21].Name, "Preferences");
    EXPECT_EQ(ExtDescriptor[42].Name, "Preferences Applications");
    const std::pair<short, int> globals[] = {{FolderRedirectionExt, 1}, {DiskQuotaExt, 2},     {ScriptsExt, 3},
                                             {SecurityExt, 4},          {EFSRecoveryExt, 5},   {AppManagementExt, 6},
                                             {IEMaintenanceExt, 7},     {AdminTemplateExt, 8}, {IPSecurityExt, 9},
                                             {RemoteInstallExt, 10},    {QoSSchedulerExt, 11}, {IEKeyManagementExt, 12},
                                             {PolicyMakerExt, 13},      {WirelessExt, 14},     {EnterpriseQoSExt, 19},
                                             {PolicyPakExt, 20},        {PreferencesExt, 21}};
    for (const auto& [global, index] : globals) EXPECT_EQ(global, index);

    ASSERT_EQ(PreferenceExtGUIDs.size(), 21);
    EXPECT_EQ(PreferenceExtGUIDs.first(), "{0E28E245-9368-4853-AD84-6DA3BA35BB75}");
    EXPECT_EQ(PreferenceExtGUIDs.last(), "{F9C77450-3A41-477E-9310-9ACD617BD9E3}");
    // A Preferences extension is known, so a GPO listing it is not reported,
    // and it is recognised to be skipped in any letter case.
    EXPECT_EQ(FindExtensionIndex("{b087be9d-ed37-454f-af9c-04291e351182}"), 35);
    EXPECT_TRUE(IsPreferenceExtension("{b087be9d-ed37-454f-af9c-04291e351182}"));
    EXPECT_FALSE(IsPreferenceExtension("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(FindExtensionIndex("{12345678-0000-0000-0000-000000000000}"), 0);
}

TEST(ExtensionTable, RegisteredExtensionsFollowInNameOrderWithoutBuiltInOnes) {
    Register("{827d319e-6eac-11d2-a4ea-00c04f79f83a}", "Security, registered");  // built in, lower case
    Register("{F0000000-0000-0000-0000-000000000001}", "Zeta Extension");
    Register("{C0000000-0000-0000-0000-000000000001}", QString());  // no default value
    Register("{d0000000-0000-0000-0000-000000000001}", "Delta Extension");
    // Tracing on: every row is traced with the GUID as the caller gave it.
    DebugLogFile = testworld::Temp() + "/trace.txt";
    AddExtensionNames();
    DebugLogFile.clear();
    ASSERT_EQ(ExtDescriptor.size(), 46u);
    EXPECT_EQ(ExtDescriptor[4].Name, "Security");
    EXPECT_EQ(ExtDescriptor[43].Name, "{C0000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(ExtDescriptor[44].Name, "Delta Extension");
    EXPECT_EQ(ExtDescriptor[44].GUID, "{D0000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(ExtDescriptor[45].Name, "Zeta Extension");
    const QString trace = QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/trace.txt"));
    EXPECT_TRUE(trace.contains("Adding Descriptor = Delta Extension\r\n"));
    EXPECT_TRUE(trace.contains("    Guid =  {d0000000-0000-0000-0000-000000000001}\r\n"));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());

    // The same computer gives the same indexes every time.
    AddExtensionNames();
    EXPECT_EQ(ExtDescriptor.size(), 46u);
    EXPECT_EQ(ExtDescriptor[44].Name, "Delta Extension");
}

TEST(ExtensionTable, PastSixtyEntriesTheTableKeepsGrowing) {
    for (int i = 1; i <= 25; ++i) Register(Guid(i), QString("Extra %1").arg(i));
    AddExtensionNames();
    ASSERT_EQ(ExtDescriptor.size(), 43u + 25u);
    // Entries 43 to 60 are the first 18, each with its own name; none is overwritten.
    for (int i = 1; i <= 25; ++i) {
        EXPECT_EQ(ExtDescriptor[size_t(42 + i)].Name, QString("Extra %1").arg(i));
        EXPECT_EQ(FindExtensionIndex(Guid(i)), 42 + i);
    }
}

// The answer follows the list as it is now, also when the list changes
// between two questions.
TEST(ExtensionTable, APreferenceExtensionIsOneOfTheListNow) {
    AddExtensionNames();
    const QString guid = "{b087be9d-ed37-454f-af9c-04291e351182}";
    ASSERT_TRUE(IsPreferenceExtension(guid));
    const QStringList saved = PreferenceExtGUIDs;
    PreferenceExtGUIDs.removeIf([&](const QString& g) { return g.compare(guid, Qt::CaseInsensitive) == 0; });
    EXPECT_FALSE(IsPreferenceExtension(guid));
    PreferenceExtGUIDs.append("{abcdef01-0000-0000-0000-000000000000}");
    EXPECT_TRUE(IsPreferenceExtension("{ABCDEF01-0000-0000-0000-000000000000}"));
    PreferenceExtGUIDs = saved;
    EXPECT_TRUE(IsPreferenceExtension(guid));
    EXPECT_FALSE(IsPreferenceExtension("{ABCDEF01-0000-0000-0000-000000000000}"));
}

// The program's readers wiring on the shipped sample data: with the readers
// installed as the program installs them, the start-up tables load from the
// program folder and the sample's rows read back in their display form.
#include "app/Wiring.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "readers/PropertyFormat.h"
#include "readers/SecurityVocabulary.h"
#include "runstate/ExtensionTable.h"
#include "startup/StartupHooks.h"

#include "TestWorld.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace {

std::vector<SettingEntry> LoadSample() {
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    DomainInfo.assign(2, DomainEntry());
    DomainInfo[1].Domain = QStringLiteral("morvitdom");
    LoadSnapshotFolder(0, ProgramFolder() + QStringLiteral("\\Sample"));
    return std::vector<SettingEntry>(Settings.begin() + 1, Settings.end());
}

TEST(ReaderWiring, TheSampleReadsTheSameWithTheProgramsReaders) {
    AddExtensionNames();
    const std::vector<SettingEntry> stored = LoadSample();
    ASSERT_GT(stored.size(), 100u);

    InstallReaderWiring();
    ASSERT_TRUE(ReaderCalls.FetchFiles && ReaderCalls.TranslateSecuritySetting);
    ASSERT_TRUE(StartupCalls.LoadSecurityVocabulary && StartupCalls.LoadPropertyFormat);
    StartupCalls.LoadSecurityVocabulary();
    StartupCalls.LoadPropertyFormat();
    EXPECT_GT(SecuritySettings.size(), 1u);
    EXPECT_GT(PropertyFormatCounts[0], 0);  // PropertyFormat.txt of the program folder

    // A template row as the security reader leaves it gets its display form...
    QString section = "System Access", key = "MinimumPasswordLength", value = "12";
    ReaderCalls.TranslateSecuritySetting(SecurityExt, section, key, value);
    EXPECT_EQ(section, "Password Policy");
    EXPECT_EQ(key, "Minimum password length");
    EXPECT_EQ(value, "12 characters");
    // ...every row reads back translated once (a sample written where the
    // vocabulary lacked a name holds the raw row), and a row already in
    // display form is left as it is.
    const std::vector<SettingEntry> translated = LoadSample();
    ASSERT_EQ(translated.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        SettingEntry once = stored[i], twice = translated[i];
        ReaderCalls.TranslateSecuritySetting(once.ExtInt, once.KeyPath, once.Name, once.Value);
        ReaderCalls.TranslateSecuritySetting(twice.ExtInt, twice.KeyPath, twice.Name, twice.Value);
        EXPECT_EQ(translated[i], once) << i << ": " << stored[i].KeyPath.toStdString() << " | "
                                       << stored[i].Name.toStdString() << " | " << stored[i].Value.toStdString();
        EXPECT_EQ(twice, translated[i]) << i;
    }
}

}  // namespace

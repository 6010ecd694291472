// The template editor edition against the test domains: the policy sets of
// both configured domains read from their policies containers (an
// unreachable third one reported, the odd object skipped and counted), the
// Load From Policy menu by domain, and a set's Registry.pol files read
// live from SYSVOL.
#include "ZMainScreenTestSupport.h"

#include "TestDomain.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "editor/PolicySets.h"
#include "foundation/Regedit.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicyState.h"

using namespace editortest;

namespace {

const QString kDeadDns = QStringLiteral("dead.test");

class LivePolicySets : public EditorTest {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        if (!testdomain::Available(2)) GTEST_SKIP() << "the second test domain controller does not run";
        EditorTest::SetUp();
        testdomain::Install();
        testdomain::InstallSecond();
        testworld::WriteFile(testworld::World() + "/hosts", testworld::ReadFile(testworld::World() + "/hosts") +
                                                                kDeadDns.toUtf8() + " 127.0.0.254 389\n");
        if (AdminTemplateExt == 0) AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        const struct {
            QString dns, order;
        } list[] = {{testdomain::DnsDomain(1), " 1"}, {kDeadDns, " 2"}, {testdomain::DnsDomain(2), " 3"}};
        for (const auto& d : list) {
            const QString key = "Software\\Morvit\\Varnek\\Domains\\" + d.dns;
            SetRegString(HKEY_CURRENT_USER, key, "Used", "True", MayExist);
            SetRegString(HKEY_CURRENT_USER, key, "Order", d.order, MayExist);
        }
        testworld::Ui().SetLenientMsgBoxes(true);
        ReadDomainList();
        IgnoreADMX = true;
    }
    void TearDown() override {
        delete TheZMainScreen.data();
        EditorTest::TearDown();
    }
    static qint32 SetNamed(const QString& domain, const QString& name) {
        for (qint32 g = 1; g <= NumGPO[0]; ++g)
            if (GPOs[size_t(g)].Domain.compare(domain, Qt::CaseInsensitive) == 0 && GPOs[size_t(g)].name == name)
                return g;
        return 0;
    }
};

TEST_F(LivePolicySets, BothDomainsAreListedByDomainAndASetsRegistryPolFilesAreReadLive) {
    ZMainScreen& w = Window();
    w.Load();
    // The short names as the configured list holds them.
    const QString first = DomainInfo[1].Domain, second = DomainInfo[3].Domain;
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    EXPECT_EQ(boxes.filter("Unable to load Domain Information").size(), 1) << boxes.join("\n").toStdString();
    // Tampered Policy's path ends in "\..": listed under the GUID of its
    // object's own name, as the analysis load lists it, and said in one row.
    const QStringList tampered = boxes.filter("Tampered Policy: The file system path");
    ASSERT_EQ(tampered.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_TRUE(tampered[0].startsWith("Policy sets of " + first + ":")) << tampered[0].toStdString();
    EXPECT_TRUE(DirectoryErrorShown);
    const qint32 odd = SetNamed(first, "Tampered Policy");
    ASSERT_GT(odd, 0);
    EXPECT_TRUE(tampered[0].contains("does not end in a GPO GUID; the GUID " + GPOs[size_t(odd)].GUID +
                                     " of the object's name is used"))
        << tampered[0].toStdString();
    const qint32 research = SetNamed(first, "Research Policy");
    ASSERT_GT(research, 0);
    EXPECT_GT(SetNamed(second, "Branch Policy"), research) << "the second domain after the first, the dead one between";
    EXPECT_EQ(GPOs[size_t(research)].RootDirectory, DomainInfo[1].RootDirectory);
    EXPECT_GT(RegistryWeight(research), 0) << "its extension lists name the administrative templates";
    for (qint32 g = 1; g <= NumGPO[0]; ++g) EXPECT_TRUE(IsGuidForm(GPOs[size_t(g)].GUID)) << g;

    // All sets, by domain: one submenu per domain, the flat entry hidden.
    EXPECT_EQ(w.loadA->title(), "Load From Policy");
    w.ShowActiveTemp->trigger();
    EXPECT_FALSE(w.loadbase[1]->isVisible());
    EXPECT_EQ(w.DomBase[1]->title(), first);
    EXPECT_EQ(w.DomBase[2]->title(), second);
    QStringList secondNames;
    for (QAction* a : w.aa[2]) secondNames << a->text();
    EXPECT_TRUE(secondNames.contains("Branch Policy")) << secondNames.join(", ").toStdString();

    // Research Policy's two Registry.pol files from the DC's SYSVOL.
    ActiveSettings.assign(1, ActiveSetting());
    w.LoadADMSettings(research, "Machine");
    w.LoadADMSettings(research, "User");
    QStringList names;
    for (size_t i = 1; i < ActiveSettings.size(); ++i) {
        names << ActiveSettings[i].Setting.Name;
        EXPECT_EQ(ActiveSettings[i].PolicySet, research);
    }
    for (const char* name : {"NoAutoUpdate", "ScreenSaveTimeOut"})
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(", ").toStdString();
}

}  // namespace

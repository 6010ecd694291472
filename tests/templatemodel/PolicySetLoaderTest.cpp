// The templates of one loaded policy set: the sample's GPO with its own
// template, a fixture GPO folder whose .adm files a scripted ADMX reader
// supersedes in part, Cancel between files, "Ignore ADMX", hand-loaded ADMX
// files, a cancelled live load's data set, and the GPO index outside both
// data sets.
#include "AdmTestSupport.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TreeImages.h"

using namespace admtest;

namespace {

// The load-status window: the labels it showed; Cancel pressed when a label names cancelAt.
struct RecordingStatus : ADMLoadStatus {
    // Texts in call order, one for each file about to be read, so a test can tell which files the
    // loader reached and which it passed over.
    QStringList labels;
    // Matched as a part of the label, so "b.adm" fires on "Loading b.adm". Left empty, Cancel is
    // never pressed.
    QString cancelAt;
    // A balance, not a flag: on adds 1 and off takes 1 away, so 0 after a load means that the
    // hourglass was switched off as often as on, on a cancelled load too.
    int hourglass = 0;
    void ShowLoadLabel(const QString& text) override {
        labels << text;
        if (!cancelAt.isEmpty() && text.contains(cancelAt)) CancelFlag = VbTrue;
    }
    void SetHourglass(bool on) override { hourglass += on ? 1 : -1; }
};

// A scripted ADMX reader: what the catalogue finds, what reading a file
// puts in the model, and where the branch builder is asked to build.
struct FakeADMX {
    // Ties the steps together: reading finds the script of a catalogue entry by this exact name,
    // letter case included.
    QString name;
    // Left empty, the file gets a category but no policy, as base.admx does below.
    QString valueName;       // the one policy's value under Software\Policies\Fake
    // Handed on as written; the case may differ from the file on disk, as "OLD.ADM" against
    // old.adm shows.
    QStringList supersedes;  // .adm names
    QString uses;            // another file's name
};

class PolicySetLoaderTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        // AddSetting stamps its settings with AdminTemplateExt, so the extension table must be
        // filled first. The check for 0 keeps a later test in the same process from adding the
        // names again.
        if (AdminTemplateExt == 0) AddExtensionNames();
        // The loader reports to this object through a pointer, so TearDown has to withdraw it
        // before the fixture and its status member are destroyed.
        LoadingADMDataStatus.Register(&status);
        DebugLogFile = testworld::Temp() + "/trace.txt";
    }
    void TearDown() override {
        LoadingADMDataStatus.Withdraw(&status);
        DebugLogFile.clear();
        AdmTest::TearDown();
    }
    // Cuts the first 19 characters off each line, the prefix before the message, so that tests can
    // compare the bare text. Empty lines are dropped.
    QStringList Trace() const {
        QStringList out;
        for (const QString& line : QString::fromLatin1(testworld::ReadFile(testworld::Temp() + "/trace.txt"))
                                       .split("\r\n", Qt::SkipEmptyParts))
            out << line.mid(19);
        return out;
    }
    // One data set of two GPOs (indexes 1 and 2) read from folder.
    static void TwoGpos(const QString& folder) {
        // Three entries for two GPOs: slot 0 is a placeholder, as in the other tables here, and
        // real indexes start at 1.
        GPOs.assign(3, GPOEntry{});
        GPOs[1].name = "First";
        GPOs[2].name = "Second";
        // FirstGPO holds the index before a data set's first GPO. Data set 0 thus covers 0 + 1 to
        // 0 + 2, and data set 1 would start at 3 but has a count of 0.
        FirstGPO = {0, 2};
        NumGPO = {2, 0};
        DataSetDescription = {folder, QString()};
    }
    static void AddSetting(qint32 set, const QString& key, const QString& name, const QString& value) {
        ActiveSetting a;
        a.Setting.KeyPath = key;
        a.Setting.Name = name;
        a.Setting.Value = value;
        a.Setting.ExtInt = AdminTemplateExt;
        a.PolicySet = set;
        ActiveSettings.push_back(a);
        // An index built over the earlier settings does not know the new row, so it must be built
        // again before the next search.
        ActiveIndexBuilt = false;
    }
    // Replaces three of the loader's ADMX hooks with scripted ones and records their calls in
    // catalogued, readSuffixes and placed. The list is captured by value, because the hooks run
    // long after the caller's braced list is gone.
    void InstallFakeADMX(const std::vector<FakeADMX>& files) {
        PolicySetADMX.LoadADMXCatalogue = [this, files](TemplateTreeHost&, short source) {
            catalogued << source;
            // Source 2 stands for the local ADMXDirectory. Any other source is used as an index
            // into DataSetDescription, so it must be 0 or 1.
            const QString folder =
                source == 2 ? ADMXDirectory : DataSetDescription[size_t(source)] + "\\PolicyDefinitions";
            for (const FakeADMX& f : files) {
                TemplateFileEntry e;
                e.Folder = folder;
                e.Name = f.name;
                e.IsADMX = true;
                e.Source = source;
                TemplateFiles.push_back(e);
            }
        };
        PolicySetADMX.LoadMarkedADMXFiles = [this, files](TemplateTreeHost&, const QString& suffix, bool) {
            readSuffixes << suffix;
            for (size_t i = 1; i < TemplateFiles.size(); ++i) {
                TemplateFileEntry& t = TemplateFiles[i];
                // Takes the entries the loader marked with 1 and sets them to 2, so a second call
                // passes over files already read.
                if (!t.IsADMX || t.LoadMark != 1) continue;
                t.LoadMark = 2;
                for (const FakeADMX& f : files) {
                    if (f.name != t.Name) continue;
                    // Turns the name of the used file into its row in TemplateFiles. The loader
                    // follows this link to show base.admx, which has no setting of its own,
                    // because fix.admx uses it.
                    for (size_t u = 1; u < TemplateFiles.size(); ++u)
                        if (TemplateFiles[u].Name == f.uses) t.Using.push_back({qint32(u), "base", "Base"});
                    SupersededADMs << f.supersedes;
                    CurrentFileIndex = qint32(i);
                    Categories.emplace_back();
                    CategoryEntry& c = Categories.back();
                    c.OwnerFile = qint32(i);
                    c.IsADMX = true;
                    c.Key = "Software\\Policies\\Fake";
                    if (f.valueName.isEmpty()) continue;
                    // The new record is the one at PolicyCount after this call, so the reference
                    // is taken afterwards. The same order holds for IncrementNumActions and
                    // ActionCount below.
                    NewPolicyRecord();
                    PolicyEntry& p = PolicyArray[size_t(PolicyCount)];
                    p.OwnerFile = qint32(i);
                    IncrementNumActions();
                    // The first type and text describe the enabled value, a numeric 1, and the
                    // second the disabled one, a deletion. A setting FixOn with value "1"
                    // therefore gives the policy state 1.
                    ActionList[size_t(ActionCount)] =
                        ActionEntry{"", f.valueName, {TypeNumeric, TypeDelete}, {"1", ""}};
                    p.FirstValue = ActionCount;
                    p.NumValues = 1;
                    // First and last are the same policy, a chain of one. Slot 0 is the machine
                    // side.
                    c.FirstPolicy[0] = c.LastPolicy[0] = PolicyCount;
                }
            }
        };
        // Places the file at CurrentFileIndex, which the loader must set before the call. Node
        // keys join side, file row and set: row 1 of set 2 gives "MF-A1-P2". An empty suffix gives
        // "MF-A1", a node that belongs to no one set.
        PolicySetADMX.AddADMXFileToTree = [this](TemplateTreeHost& w, TreeNodeId m, TreeNodeId u,
                                                 const QString& suffix) {
            const QString n = QString::number(CurrentFileIndex);
            placed << TemplateFiles[size_t(CurrentFileIndex)].Name + suffix;
            const QString text = TemplateFiles[size_t(CurrentFileIndex)].Name;
            const TreeNodeId mf = w.AddNode(m, "MF-A" + n + suffix, text, 18, 18);
            w.AddNode(u, "UF-A" + n + suffix, text, 18, 18);
            // Categories go under the machine node alone, since the scripted policies are machine
            // policies; the user node of the file stays without children.
            for (size_t c = 1; c < Categories.size(); ++c)
                if (Categories[c].OwnerFile == CurrentFileIndex)
                    w.AddNode(mf, "MC" + QString::number(c) + "-A" + n + suffix, "Fake category", 14, 15);
        };
    }

    RecordingStatus status;
    QList<short> catalogued;
    // Entries of placed are file name plus suffix, so "fix.admx-P2" was placed for set 2 and a
    // bare "mine.admx" for no particular set.
    QStringList readSuffixes, placed;
};

const QString kAdmFolder = "C:\\Sysvol\\corp\\Policies\\{11111111-2222-3333-4444-555555555555}\\Adm";

// One machine category with one policy. The key is the same for every template made here, so the
// value name alone decides which policy a setting belongs to.
QByteArray SmallAdm(const QString& category, const QString& policy, const QString& valueName) {
    return Ansi("CLASS MACHINE\r\nCATEGORY \"" + category + "\"\r\nKEYNAME \"Software\\Policies\\Small\"\r\nPOLICY \"" +
                policy + "\"\r\nVALUENAME " + valueName + "\r\nEND POLICY\r\nEND CATEGORY\r\n");
}

// Returns the first match, or 0 when there is none. Two policies of the same name cannot be told
// apart this way, so the test with two policy sets uses indexes instead.
qint32 PolicyNamed(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
    return 0;
}

TEST_F(PolicySetLoaderTest, TheSampleWorkstationBaselineShowsItsPoliciesWithTheirStates) {
    SetProgramFolder(testpaths::BinDir());
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    const QString sample = "C:\\Program Files\\Oltrane\\Sample";
    LoadDataSet(0, sample);
    qint32 g = 0;
    for (qint32 i = 1; i <= NumGPO[0]; ++i)
        if (GPOs[size_t(i)].name == "Workstation Baseline") g = i;
    // Stops here if the GPO was not found, since 0 is the placeholder slot and everything below
    // indexes with g.
    ASSERT_GT(g, 0);
    // The settings of the GPO, as the template editor hands them over.
    qint32 smartScreenRow = 0;
    for (size_t i = 1; i < Settings.size(); ++i) {
        if (Settings[i].GPOSource != g) continue;
        ActiveSetting a;
        a.Setting = Settings[i];
        a.SettingRow = qint32(i);
        a.PolicySet = g;
        ActiveSettings.push_back(a);
        if (Settings[i].Name == "**del.EnableSmartScreen") smartScreenRow = qint32(i);
    }
    ASSERT_GT(smartScreenRow, 0);
    // Names a row of Settings, not of ActiveSettings. The load compares it with SettingRow and
    // makes the policy that takes this setting the TargetPolicy, checked below.
    ViewViaADMSettingIndex = smartScreenRow;
    EditorGPOIndex = g;
    // A stored data set keeps each GPO's folder under its domain, as the viewer roots it.
    ADMLoadFolder = sample + "\\" + GPOs[size_t(g)].Domain + "\\" + GPOs[size_t(g)].GUID + "\\ADM";
    ADMLoadCaption = "Adm Templates for 'Workstation Baseline'";
    // With this on, the set's branches hang directly under M and U. With it off they go under the
    // nodes "MP-P" and "UP-P" plus the set number, which the test then has to add itself.
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    LoadADMSforPolicy(*host);
    RefreshSubtreeImages(*host, host->FindNode("M"));
    RefreshSubtreeImages(*host, host->FindNode("U"));

    EXPECT_EQ(host->Caption, ADMLoadCaption);
    // State 1 is enabled, 2 is disabled and 0 is not configured. SmartScreen is 2 because its
    // setting is a deletion.
    const std::pair<const char*, int> expected[] = {{"Configure Automatic Updates", 1},
                                                    {"Configure Windows SmartScreen", 2},
                                                    {"Enable disk quotas", 1},
                                                    {"Default quota limit and warning level", 1},
                                                    {"Enforce disk quota limit", 2}};
    for (const auto& [name, state] : expected) EXPECT_EQ(GetPolicySetState(PolicyNamed(name), g), state) << name;
    EXPECT_EQ(TemplateText(PolicyArray[size_t(TargetPolicy)].DisplayName), "Configure Windows SmartScreen");
    EXPECT_EQ(host->NodeText(host->FindNode("MF-A1-P" + QString::number(g))), "baseline.adm");
    EXPECT_EQ(host->NodeImage(host->FindNode("MF-A1-P" + QString::number(g))), ImageFileConfigured);
    EXPECT_EQ(status.labels, QStringList{"Loading baseline.adm"});
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(PolicySetLoaderTest, ADMXFilesWithSettingsAndTheADMFilesTheyDoNotSupersedeAreShown) {
    TwoGpos("C:\\Saved\\Corp");
    // These become rows 1 to 3 of TemplateFiles, so a.adm and b.adm follow as 4 and 5. fix.admx
    // has a setting, idle.admx has none, and base.admx is there for being used by fix.admx.
    InstallFakeADMX(
        {{"fix.admx", "FixOn", {"OLD.ADM"}, "base.admx"}, {"idle.admx", "IdleOn", {}, {}}, {"base.admx", {}, {}, {}}});
    Place(kAdmFolder + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    Place(kAdmFolder + "\\b.adm", SmallAdm("Beta", "Beta policy", "BetaOn"));
    Place(kAdmFolder + "\\old.adm", SmallAdm("Old", "Old policy", "OldOn"));
    AddSetting(2, "Software\\Policies\\Fake", "FixOn", "1");
    AddSetting(2, "Software\\Policies\\Small", "BetaOn", "1");
    AddSetting(1, "Software\\Policies\\Small", "AlphaOn", "1");  // another set's
    EditorGPOIndex = 2;
    ADMLoadFolder = kAdmFolder;
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    LoadADMSforPolicy(*host);
    RefreshSubtreeImages(*host, host->FindNode("M"));

    EXPECT_EQ(catalogued, QList<short>{0});
    EXPECT_EQ(readSuffixes, QStringList{"-2"});
    EXPECT_EQ(placed, (QStringList{"fix.admx-P2", "base.admx-P2"}));
    EXPECT_EQ(status.labels, (QStringList{"Loading a.adm", "Loading b.adm"}));
    EXPECT_EQ(status.hourglass, 0);
    // The scripted reader sets no display name, so the policies of fix.admx and idle.admx come
    // first as empty names. base.admx adds no policy, and old.adm is not read at all.
    EXPECT_EQ(PolicyNames(), (QStringList{"", "", "Alpha policy", "Beta policy"}));
    EXPECT_EQ(GetPolicySetState(PolicyNamed("Alpha policy"), 2), 0);
    EXPECT_EQ(GetPolicySetState(PolicyNamed("Beta policy"), 2), 1);
    EXPECT_EQ(GetPolicySetState(1, 2), 1);  // fix.admx's
    EXPECT_EQ(GetPolicySetState(2, 2), 0);  // idle.admx's
    // idle.admx was read, as its policy above shows, but it has neither a setting nor a user among
    // the shown files, so it stays unmarked and is not placed.
    EXPECT_EQ(TemplateFiles[1].ExplicitMark, 1);
    EXPECT_EQ(TemplateFiles[2].ExplicitMark, 0);
    // The superseded old.adm is listed by name without children. The images set b.adm, whose
    // policy is configured, at 8 apart from a.adm at 5, whose only setting belongs to the other
    // set.
    const QString tree = DumpTree(*host);
    EXPECT_EQ(tree,
              "M [Machine] image=1\n"
              "  MX-P2 [ADMX Files] image=11\n"
              "    MF-A1-P2 [fix.admx] image=8\n"
              "      MC1-A1-P2 [Fake category] image=6\n"
              "    MF-A3-P2 [base.admx] image=18\n"
              "      MC3-A3-P2 [Fake category] image=14\n"
              "  MA-P2 [ADM Files] image=16\n"
              "    MF-A4-P2 [a.adm] image=5\n"
              "      MC4-A4-P2 [Alpha] image=3\n"
              "    MF-A5-P2 [b.adm] image=8\n"
              "      MC5-A5-P2 [Beta] image=6\n"
              "    MS-A3-P2 [old.adm (Superseded)] image=18\n"
              "U [User] image=2\n"
              "  UX-P2 [ADMX Files] image=11\n"
              "    UF-A1-P2 [fix.admx] image=18\n"
              "    UF-A3-P2 [base.admx] image=18\n"
              "  UA-P2 [ADM Files] image=16\n"
              "    UF-A4-P2 [a.adm] image=18\n"
              "    UF-A5-P2 [b.adm] image=18\n"
              "    US-A3-P2 [old.adm (Superseded)] image=18\n");
    for (TreeNodeId n : {host->FindNode("MX-P2"), host->FindNode("MA-P2"), host->FindNode("M")})
        EXPECT_TRUE(host->Item(n)->isExpanded());
}

TEST_F(PolicySetLoaderTest, TwoPolicySetsShownOneAfterTheOtherKeepTheirOwnStates) {
    TwoGpos("C:\\Saved\\Corp");
    IgnoreADMX = true;
    const QString second = "C:\\Sysvol\\corp\\Policies\\{22222222-2222-3333-4444-555555555555}\\Adm";
    Place(kAdmFolder + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    Place(second + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    ResetTemplateTree(*host);
    for (const char* set : {"1", "2"})
        for (const char* side : {"M", "U"}) host->AddNode(host->FindNode(side), QString(side) + "P-P" + set, set, 9, 9);
    // Each set's settings are appended when it is shown, as the editor does.
    const std::pair<qint32, QString> shown[] = {{1, kAdmFolder}, {2, second}};
    for (const auto& [set, folder] : shown) {
        // Taken before the append, so that it is the index of the set's first row.
        ActiveSettingsStart = qint32(ActiveSettings.size());
        // The two sets get opposite settings for the same value, one enabling and one deleting it,
        // so a mix-up between them shows as a wrong state.
        AddSetting(set, "Software\\Policies\\Small", set == 1 ? "AlphaOn" : "**del.AlphaOn", "1");
        EditorGPOIndex = set;
        ADMLoadFolder = folder;
        LoadADMSforPolicy(*host);
    }
    EXPECT_EQ(PolicyNames(), (QStringList{"Alpha policy", "Alpha policy"}));
    EXPECT_EQ(GetPolicySetState(1, 1), 1);
    EXPECT_EQ(GetPolicySetState(2, 2), 2);
    // Computed again under its own node, the first set still finds its setting.
    PolicyArray[1].States.assign(1, 0);
    // ActiveSettingsStart was last set for the second set, and the stored state has just been
    // wiped, so a 1 here can only come from a fresh search that reaches the first set's row.
    CalcSubtreePolicyStates(*host, host->FindNode("MP-P1"));
    EXPECT_EQ(GetPolicySetState(1, 1), 1);
    RefreshSubtreeImages(*host, host->FindNode("M"));
    EXPECT_EQ(host->NodeImage(host->FindNode("MF-A1-P1")), ImageFileConfigured);
    // A disabled policy counts as configured too: this file's policy has state 2.
    EXPECT_EQ(host->NodeImage(host->FindNode("MF-A2-P2")), ImageFileConfigured);
}

TEST_F(PolicySetLoaderTest, ADamagedTemplateIsItsReadersAndTheLoadGoesOn) {
    TwoGpos("C:\\Saved\\Corp");
    IgnoreADMX = true;
    Place(kAdmFolder + "\\a.adm", Ansi("CLASS MACHINE\r\nCATEGORY \"Broken\"\r\nPOLICY\r\n"));
    Place(kAdmFolder + "\\b.adm", SmallAdm("Beta", "Beta policy", "BetaOn"));
    AddSetting(1, "Software\\Policies\\Small", "BetaOn", "1");
    EditorGPOIndex = 1;
    ADMLoadFolder = kAdmFolder;
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    Place(kAdmFolder + "\\c.adm", Ansi("CLASS MACHINE\r\nCATEGORY\r\n"));
    // The errors of every damaged file in one list at the end, not a dialog each.
    testworld::Ui().AnswerMsgBox(vbOK, "Load Errors in the ADM files of 'First':");
    LoadADMSforPolicy(*host);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_FALSE(boxes.isEmpty());
    // One heading row and one row per damaged file: 1 + 2 = 3, with b.adm absent because it read
    // well.
    const QStringList rows = boxes.last().split(Cr);
    ASSERT_EQ(rows.size(), 3) << boxes.last().toStdString();
    EXPECT_TRUE(rows[1].startsWith("a.adm: 2 syntax error(s), the last in ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("c.adm: ")) << rows[2].toStdString();
    // Single error dialogs are held back during the load; the switch must be off again afterwards.
    EXPECT_FALSE(ADMSuppressErrors);
    EXPECT_EQ(status.labels, (QStringList{"Loading a.adm", "Loading b.adm", "Loading c.adm"}));
    EXPECT_EQ(GetPolicySetState(PolicyNamed("Beta policy"), 1), 1);
}

TEST_F(PolicySetLoaderTest, CancelBetweenFilesEndsTheLoadWithoutStates) {
    TwoGpos("C:\\Saved\\Corp");
    IgnoreADMX = true;
    Place(kAdmFolder + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    Place(kAdmFolder + "\\b.adm", SmallAdm("Beta", "Beta policy", "BetaOn"));
    AddSetting(1, "Software\\Policies\\Small", "AlphaOn", "1");
    EditorGPOIndex = 1;
    ADMLoadFolder = kAdmFolder;
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    // The label for b.adm appears after a.adm was read and before b.adm is, so exactly one policy
    // exists when the load stops.
    status.cancelAt = "b.adm";
    testworld::Ui().AnswerMsgBox(vbOK, "Loading Cancelled");
    LoadADMSforPolicy(*host);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(PolicyNames(), QStringList{"Alpha policy"});
    // The setting AlphaOn would give state 1, but the cancelled load ends before any states are
    // computed.
    EXPECT_EQ(GetPolicySetState(1, 1), 0);
    EXPECT_EQ(status.hourglass, 0);
    EXPECT_FALSE(host->FindNode("MX-P1"));  // no ADMX part with "Ignore ADMX"
}

TEST_F(PolicySetLoaderTest, WithIgnoreADMXOnlyADMFilesAreReadAndHandLoadedADMXFilesAreShown) {
    TwoGpos("C:\\Saved\\Corp");
    IgnoreADMX = true;
    InstallFakeADMX({});
    Place(kAdmFolder + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    // Two ADMX files the user loaded by hand, one from a data set's folder.
    for (short source : {2, 0}) {
        TemplateFileEntry e;
        e.Name = source == 2 ? "mine.admx" : "theirs.admx";
        e.IsADMX = true;
        e.Source = source;
        // A mark of 1 means chosen but not yet in the tree; the loader raises it to 2 once the
        // file is placed.
        e.ExplicitMark = 1;
        TemplateFiles.push_back(e);
    }
    EditorGPOIndex = 2;
    ADMLoadFolder = kAdmFolder;
    ResetTemplateTree(*host);
    for (const char* side : {"M", "U"}) host->AddNode(host->FindNode(side), QString(side) + "P-P2", "Second", 9, 9);
    LoadADMSforPolicy(*host);
    // "Ignore ADMX" skips both the catalogue and the reading step, yet a hand-loaded file that is
    // already in the model is still placed.
    EXPECT_TRUE(catalogued.isEmpty());
    EXPECT_TRUE(readSuffixes.isEmpty());
    EXPECT_EQ(placed, QStringList{"mine.admx"});
    EXPECT_EQ(TemplateFiles[1].ExplicitMark, 2);
    // The entry with source 0 comes from a data set's folder, so it is passed over and keeps its
    // mark.
    EXPECT_EQ(TemplateFiles[2].ExplicitMark, 1);
    EXPECT_EQ(host->NodeText(host->FindNode("MX")), "ADMX Entries");
    EXPECT_EQ(host->Parent(host->FindNode("UX")), host->FindNode("U"));
    EXPECT_EQ(host->Parent(host->FindNode("MA-P2")), host->FindNode("MP-P2"));
    // The two hand-loaded entries hold rows 1 and 2, so a.adm is row 3.
    EXPECT_EQ(host->NodeText(host->FindNode("MF-A3-P2")), "a.adm");

    // A second hand-loaded file goes under the same group nodes.
    TemplateFiles[2].Source = 2;
    EditorGPOIndex = 1;
    ADMLoadFolder = "C:\\Nowhere";
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate any ADM files at 'C:\\Nowhere'");
    LoadADMSforPolicy(*host);
    // mine.admx appears once: its mark of 2 keeps the second load from placing it again, while
    // theirs.admx now has source 2 and a mark of 1.
    EXPECT_EQ(placed, (QStringList{"mine.admx", "theirs.admx"}));
    EXPECT_EQ(host->Parent(host->FindNode("MF-A2")), host->FindNode("MX"));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(PolicySetLoaderTest, ACancelledLiveLoadReadsTheLocalADMXFolder) {
    // The description of a live load with the suffix for a cancelled one must still count as live,
    // or the loader would look for a PolicyDefinitions folder below that text.
    TwoGpos(CurrentPolicyDescription + CancelledLoadSuffix);
    ADMXDirectory = "C:\\Windows\\PolicyDefinitions";
    InstallFakeADMX({{"live.admx", "LiveOn", {}, {}}});
    AddSetting(1, "Software\\Policies\\Fake", "LiveOn", "1");
    EditorGPOIndex = 1;
    ADMLoadFolder = kAdmFolder;
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    LoadADMSforPolicy(*host);  // no .adm file, and "Ignore ADMX" off: no message
    // Source 2, the local folder, although the GPO belongs to data set 0.
    EXPECT_EQ(catalogued, QList<short>{2});
    EXPECT_EQ(placed, QStringList{"live.admx-P1"});
    EXPECT_EQ(GetPolicySetState(1, 1), 1);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(PolicySetLoaderTest, AGpoIndexOutsideBothDataSetsIsTracedAndDataSetZeroUsed) {
    TwoGpos("C:\\Saved\\Corp");
    DataSetDescription[1] = "C:\\Saved\\Other";
    FirstGPO = {0, 2};
    // Data set 0 covers GPOs 1 and 2, and data set 1 covers 2 + 1 = 3, so the index 7 used below
    // lies in neither.
    NumGPO = {2, 1};
    InstallFakeADMX({});
    Place(kAdmFolder + "\\a.adm", SmallAdm("Alpha", "Alpha policy", "AlphaOn"));
    EditorGPOIndex = 7;
    ADMLoadFolder = kAdmFolder;
    host->viewViaADM = true;
    ResetTemplateTree(*host);
    LoadADMSforPolicy(*host);
    EXPECT_EQ(catalogued, QList<short>{0});
    const QStringList trace = Trace();
    const QStringList lines = {"Error in LoadADMSforPolicy - Invalid value for GPONumLoaded",
                               "    GPONumLoaded = 7",
                               "    FirstGPOm1(0) = 0",
                               "    firstGPOm1(1) = 2",
                               "    NumGPO(0) = 2",
                               "    NumGPO(1) = 1"};
    const qsizetype at = trace.indexOf(lines[0]);
    ASSERT_GE(at, 0) << trace.join('\n').toStdString();
    // Compares a run of six lines from the first match on, so the lines must follow one another
    // with nothing in between.
    EXPECT_EQ(trace.mid(at, lines.size()), lines);
    // The bad index does not end the load: the .adm file is still read.
    EXPECT_EQ(PolicyNames(), QStringList{"Alpha policy"});
}

}  // namespace

// Policy states: a fixture template with one policy per part kind against
// hand-made settings (a table of cases), the audit rows of every check, the
// key indexes held to the plain searches, two policy sets side by side, and
// the sample's GPO with its own template.
#include "AdmTestSupport.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "admx/ADMLLanguages.h"
#include "readers/PolReader.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TreeImages.h"
#include "writers/SaveADMX.h"

#include <QDialog>

using namespace admtest;

namespace {

struct Row {
    QString key, name, value;
    short side = 0;
    short ext = -1;  // -1: the Admin Template row
};

const QString kFix = "Software\\Policies\\Fix";
const QStringList kPolicies = {"Plain", "Text", "Combo", "Number", "Box", "Servers", "Hosts", "Drop"};

class PolicyStateTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        if (AdminTemplateExt == 0) AddExtensionNames();
        ManagedKeys.assign(1, ManagedKey{});
        ManagedKeyPaths.assign(1, ManagedKey{});
    }
    void LoadFixture(qint32 set, const QString& name = "states.adm") {
        EditorGPOIndex = set;
        Load(name, FixtureBytes("states.adm"));
        EditorGPOIndex = 0;
    }
    // Appends one policy set's settings, as the template editor does.
    static void AddSet(qint32 set, const std::vector<Row>& rows) {
        ActiveSettingsStart = qint32(ActiveSettings.size());
        for (const Row& r : rows) {
            ActiveSetting a;
            a.Setting.KeyPath = r.key;
            a.Setting.Name = r.name;
            a.Setting.Value = r.value;
            a.Setting.UserMach = r.side;
            a.Setting.ExtInt = r.ext < 0 ? AdminTemplateExt : r.ext;
            a.PolicySet = set;
            ActiveSettings.push_back(a);
        }
        ActiveIndexBuilt = false;
    }
    // Every policy of the fixture's category, in chain order.
    static void ComputeAll(qint32 set) {
        for (qint32 p = Categories[1].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy)
            CalcPolicyState(p, set, GetCategoryKey(1), "Machine", 1);
    }
    static QString States(qint32 set) {
        QStringList s;
        for (qint32 p = Categories[1].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy)
            s << QString::number(GetPolicySetState(p, set));
        return s.join(' ');
    }
    static QStringList Rows(const std::vector<ManagedKey>& rows) {
        QStringList out;
        for (size_t i = 1; i < rows.size(); ++i) {
            const ManagedKey& m = rows[i];
            out << QStringLiteral("%1 %2 %3 %4 %5 [%6] [%7] t%8")
                       .arg(TemplateText(PolicyArray[size_t(m.Policy)].DisplayName))
                       .arg(m.Which)
                       .arg(m.Active ? "on" : "off")
                       .arg(m.Class)
                       .arg(m.Key.mid(kFix.size()))
                       .arg(m.ValueName, m.Value)
                       .arg(m.ValueType);
        }
        return out;
    }
};

TEST_F(PolicyStateTest, EveryCheckOfEveryPartKindIsListedAndNothingMatchesAnEmptySet) {
    LoadFixture(3);
    AddSet(3, {});
    ComputeAll(3);
    EXPECT_EQ(States(3), "0 0 0 0 0 0 0 0");
    const QStringList expected = {
        "Plain 3 off Machine  [Plain] [1] t1",
        "Plain 4 off Machine  [Plain] [0] t1",
        "Plain 4 off Machine  [**del.Plain] [] t2",
        "Plain 3 off Machine \\Extra [Mode] [on] t0",
        "Plain 4 off Machine \\Extra [Mode] [] t3",
        "Text 7 off Machine  [Name] [] t0",
        "Text 4 off Machine  [**del.Name] [] t2",
        "Combo 7 off Machine \\Combo [Pick] [] t1",
        "Combo 4 off Machine \\Combo [**del.Pick] [] t2",
        "Number 8 off Machine \\Num [Count] [] t1",
        "Number 4 off Machine \\Num [**del.Count] [] t2",
        "Box 5 off Machine  [Flag] [1] t1",
        "Box 6 off Machine  [Flag] [0] t1",
        "Box 4 off Machine  [**del.Flag] [] t2",
        "Box 5 off Machine \\Box [Also] [1] t1",
        "Box 6 off Machine \\Box [Also] [] t3",
        "Servers 11 off Machine \\Servers [] [] t0",
        "Servers 4 off Machine \\Servers [**Delvals.] [] t0",
        "Servers 10 off Machine \\Servers [Srv] [] t0",
        "Servers 4 off Machine \\Servers [**del.Srv] [] t2",
        "Hosts 11 off Machine \\Hosts [**Delvals.] [] t0",
        "Hosts 9 off Machine \\Hosts [] [] t0",
        "Hosts 4 off Machine \\Hosts [**del.] [] t2",
        "Drop 14 off Machine  [Level] [1] t1",
        "Drop 15 off Machine  [Level] [mid] t0",
        "Drop 16 off Machine  [Level] [3] t1",
        "Drop 4 off Machine  [**del.Level] [] t2",
    };
    EXPECT_EQ(Rows(ManagedKeys), expected);
    // The first row of each key per policy.
    const QStringList paths = {
        "Plain 3 off Machine  [Plain] [1] t1",
        "Plain 3 off Machine \\Extra [Mode] [on] t0",
        "Text 7 off Machine  [Name] [] t0",
        "Combo 7 off Machine \\Combo [Pick] [] t1",
        "Number 8 off Machine \\Num [Count] [] t1",
        "Box 5 off Machine  [Flag] [1] t1",
        "Box 5 off Machine \\Box [Also] [1] t1",
        "Servers 11 off Machine \\Servers [] [] t0",
        "Hosts 11 off Machine \\Hosts [**Delvals.] [] t0",
        "Drop 14 off Machine  [Level] [1] t1",
    };
    EXPECT_EQ(Rows(ManagedKeyPaths), paths);
    for (size_t i = 1; i < ManagedKeys.size(); ++i) {
        EXPECT_EQ(ManagedKeys[i].Category, 1);
        EXPECT_EQ(ManagedKeys[i].GPOIndex, 3);
        EXPECT_EQ(ManagedKeys[i].OwnerFile, 1);
    }
    // Computing again lists every row again.
    ComputeAll(3);
    EXPECT_EQ(ManagedKeys.size(), 2 * expected.size() + 1);
    EXPECT_EQ(ManagedKeyPaths.size(), 2 * paths.size() + 1);
}

TEST_F(PolicyStateTest, SettingsGiveEachPolicyItsState) {
    const QString k = kFix;
    struct Case {
        const char* what;
        std::vector<Row> rows;
        const char* states;  // Plain Text Combo Number Box Servers Hosts Drop
    };
    const Case cases[] = {
        {"on values", {{k, "PLAIN", " 1 "}, {k, "Name", "x"}, {k + "\\Combo", "Pick", "7"}}, "1 1 1 0 0 0 0 0"},
        {"off values",
         {{k, "Plain", "0"}, {k, "**del.Name", " "}, {k + "\\COMBO", "**DEL.pick", ""}},
         "2 2 2 0 0 0 0 0"},
        {"an action list entry, value in any case", {{k + "\\Extra", "mode", "ON"}}, "1 0 0 0 0 0 0 0"},
        {"a value and its deletion: the value tells", {{k, "Name", "x"}, {k, "**del.Name", " "}}, "0 1 0 0 0 0 0 0"},
        {"a value text that differs", {{k, "Plain", "2"}, {k + "\\Extra", "Mode", "off"}}, "0 0 0 0 0 0 0 0"},
        {"the other side", {{k + "\\Num", "Count", "4", 1}}, "0 0 0 0 0 0 0 0"},
        {"another extension", {{k + "\\Num", "Count", "4", 0, 3}}, "0 0 0 0 0 0 0 0"},
        {"a numeric part", {{k + "\\num", "count", "4"}}, "0 0 0 1 0 0 0 0"},
        {"a check box off is still configured", {{k, "Flag", "0"}}, "0 0 0 0 1 0 0 0"},
        {"a check box deleted", {{k, "**del.Flag", " "}}, "0 0 0 0 2 0 0 0"},
        {"a check box action", {{k + "\\Box", "Also", "1"}}, "0 0 0 0 1 0 0 0"},
        // The long s folds to s: a name equal only without regard to case beyond ASCII.
        {"a check box action named with a long s",
         {{k + "\\Box", QString::fromUtf8("AL\u017FO"), "1"}},
         "0 0 0 0 1 0 0 0"},
        {"a list entry", {{k + "\\Servers", "Anything", "a"}}, "0 0 0 0 0 1 0 0"},
        {"an additive list's delvals alone", {{k + "\\Servers", "**delvals.", " "}}, "0 0 0 0 0 2 0 0"},
        {"a list's delvals alone", {{k + "\\Hosts", "**DelVals.", " "}}, "0 0 0 0 0 0 2 0"},
        {"a drop-down item by number", {{k, "Level", "3"}}, "0 0 0 0 0 0 0 1"},
        {"a drop-down item by text", {{k, "Level", "MID"}}, "0 0 0 0 0 0 0 1"},
    };
    for (const Case& c : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        LoadFixture(2);
        AddSet(2, c.rows);
        ComputeAll(2);
        EXPECT_EQ(States(2), c.states) << c.what;
    }
}

TEST_F(PolicyStateTest, AMatchIsListedWithTheSettingsOwnNameAndValueAndMarksItsFile) {
    LoadFixture(4);
    AddSet(4, {{kFix, "**del.NAME", " "}, {kFix + "\\Servers", "Srv1", "alpha"}, {kFix, "Plain", "1"}});
    ActiveSettings[2].SettingRow = 57;
    ViewViaADMSettingIndex = 57;
    ComputeAll(4);
    QStringList active;
    for (const QString& r : Rows(ManagedKeys))
        if (r.contains(" on ")) active << r;
    EXPECT_EQ(active, (QStringList{"Plain 3 on Machine  [Plain] [1] t1", "Text 4 on Machine  [**del.NAME] [ ] t2",
                                   "Servers 10 on Machine \\Servers [Srv1] [alpha] t0"}));
    EXPECT_TRUE(ActiveSettings[1].Matched && ActiveSettings[2].Matched && ActiveSettings[3].Matched);
    EXPECT_EQ(TemplateText(PolicyArray[size_t(TargetPolicy)].DisplayName), "Servers");
    EXPECT_EQ(TargetActiveSetting, 2);
    EXPECT_TRUE(TemplateFiles[1].ActiveMark);
}

TEST_F(PolicyStateTest, AValueRenamedBetweenTwoComputationsIsListedByItsNewName) {
    LoadFixture(3);
    AddSet(3, {});
    ComputeAll(3);
    const QStringList before = Rows(ManagedKeys);
    QStringList expected = before;
    // The policy's own value and a text's value get new names; a deletion
    // check made by the first computation must not be listed again.
    for (qint32 p = Categories[1].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        const QString name = TemplateText(policy.DisplayName);
        if (name == "Plain") ActionList[size_t(policy.FirstValue)].ValueName = "Plainer";
        if (name == "Text") EditTextParts[size_t(PartIndex[size_t(policy.FirstPart)].Index)].ValueName = "Label";
    }
    // Rows listed before the edit keep their texts: the audits keep their
    // lists across an edit of a policy.
    EXPECT_EQ(Rows(ManagedKeys), before);
    for (QString& row : expected)
        row.replace("[Plain]", "[Plainer]")
            .replace("[**del.Plain]", "[**del.Plainer]")
            .replace("[Name]", "[Label]")
            .replace("[**del.Name]", "[**del.Label]");
    ManagedKeys.assign(1, ManagedKey{});
    ManagedKeyPaths.assign(1, ManagedKey{});
    ComputeAll(3);
    EXPECT_EQ(Rows(ManagedKeys), expected);
    EXPECT_TRUE(expected.contains("Text 4 off Machine  [**del.Label] [] t2"));
}

TEST_F(PolicyStateTest, TheKeyIndexesGiveWhatThePlainSearchesGive) {
    const QString k = kFix;
    const std::vector<Row> rows = {{k, "Plain", "0"},
                                   {k, "Name", "n"},
                                   {k, "**del.Name", ""},
                                   {k + "\\extra", "Mode", "on"},
                                   {k + "\\Num", "Count", "1", 1},
                                   {k + "\\Box", "Also", "1"},
                                   {k + "\\Servers", "x", "1"},
                                   {k, "Level", "1"},
                                   {k + "\\Hosts", "**delvals.", ""}};
    QStringList results[2];
    for (int linear = 0; linear < 2; ++linear) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        ManagedKeys.assign(1, ManagedKey{});
        ManagedKeyPaths.assign(1, ManagedKey{});
        ActiveIndexLinear = linear == 1;
        LoadFixture(5);
        AddSet(5, rows);
        ComputeAll(5);
        results[linear] = Rows(ManagedKeys) + Rows(ManagedKeyPaths) + QStringList{States(5)};
    }
    ActiveIndexLinear = false;
    EXPECT_EQ(results[0], results[1]);
    // Plain: its own value off; Text: a value beside its deletion; Hosts: delvals alone.
    EXPECT_EQ(results[0].last(), "2 1 0 0 1 1 2 1");
}

TEST_F(PolicyStateTest, AKeyIndexBuiltAgainOverChangedSettingsGivesTheirStates) {
    // The set's settings change between computations, as a set loaded again
    // changes them; each index built takes over the memory of the one
    // before. Keys differ from step to step in number, order and letter
    // case, and a key comes back after another one.
    const QString k = kFix;
    std::vector<Row> many = {{k, "Plain", "1"}};
    for (int i = 0; i < 40; ++i) many.push_back({k + QStringLiteral("\\Other%1").arg(i), "v", "1"});
    const std::vector<std::vector<Row>> steps = {
        {{k, "Plain", "1"}, {k + "\\extra", "Mode", "on"}, {k, "Level", "1"}},
        {{k, "Plain", "0"}},
        many,
        {{k.toLower(), "Name", "n"}, {k + "\\Servers", "x", "1"}, {k.toUpper(), "Plain", "1"}},
        {},
        {{k + "\\Hosts", "**delvals.", ""}, {k, "**del.Name", ""}, {k + "\\HOSTS", "a", "1"}, {k, "Level", "1"}},
    };
    auto compute = [&](const std::vector<Row>& rows) {
        ActiveSettings.assign(1, ActiveSetting{});
        AddSet(5, rows);
        ManagedKeys.assign(1, ManagedKey{});
        ManagedKeyPaths.assign(1, ManagedKey{});
        for (qint32 p = Categories[1].FirstPolicy[0]; p; p = PolicyArray[size_t(p)].NextPolicy)
            PolicyArray[size_t(p)].States.assign(1, 0);
        ComputeAll(5);
        return Rows(ManagedKeys) + Rows(ManagedKeyPaths) + QStringList{States(5)};
    };
    LoadFixture(5);
    std::vector<QStringList> inTurn;
    for (const auto& rows : steps) inTurn.push_back(compute(rows));
    // Each step against the plain searches over its settings alone.
    ActiveIndexLinear = true;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inTurn[i], compute(steps[i]));
    }
    ActiveIndexLinear = false;
    QStringList states;
    for (const QStringList& step : inTurn) states << step.last();
    EXPECT_EQ(states, QStringList({"1 0 0 0 0 0 0 1", "2 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0", "1 1 0 0 0 1 0 0",
                                   "0 0 0 0 0 0 0 0", "0 2 0 0 0 0 1 1"}));
}

TEST_F(PolicyStateTest, TwoPolicySetsKeepTheirOwnStates) {
    // The second set's settings are appended after the first set's, as a
    // second load in the editor appends them; each set is computed in turn.
    LoadFixture(6);
    LoadFixture(9, "states2.adm");
    const qint32 firstPlain = Categories[1].FirstPolicy[0];
    const qint32 secondPlain = Categories[Categories.size() - 1].FirstPolicy[0];
    AddSet(6, {{kFix, "Plain", "1"}});
    AddSet(9, {{kFix, "Plain", "0"}});
    for (int linear = 0; linear < 2; ++linear) {
        ActiveIndexLinear = linear == 1;
        ActiveIndexBuilt = false;
        for (qint32 p : {firstPlain, secondPlain}) PolicyArray[size_t(p)].States.assign(1, 0);
        CalcPolicyState(firstPlain, 6, kFix, "Machine", 1);
        CalcPolicyState(secondPlain, 9, kFix, "Machine", 1);
        const std::pair<qint32, qint32> got{GetPolicySetState(firstPlain, 6), GetPolicySetState(secondPlain, 9)};
        // One index, over the set appended last, for the set of the first
        // policy computed: neither set finds its own setting.
        if (linear)
            EXPECT_EQ(got, std::make_pair(0, 0));
        else
            EXPECT_EQ(got, std::make_pair(1, 2));
    }
    ActiveIndexLinear = false;
}

TEST_F(PolicyStateTest, AnUnknownPartTypeIsReportedAndTheRestComputed) {
    LoadFixture(2);
    qint32 drop = Categories[1].FirstPolicy[0];
    while (PolicyArray[size_t(drop)].NextPolicy) drop = PolicyArray[size_t(drop)].NextPolicy;
    PartIndex[size_t(PolicyArray[size_t(drop)].FirstPart + 1)].PartType = 16;
    AddSet(2, {{kFix, "Level", "1"}});
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected Part Type:-16");
    CalcPolicyState(drop, 2, kFix, "Machine", 1);
    EXPECT_EQ(GetPolicySetState(drop, 2), 1);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(PolicyStateTest, SubtreeStatesAndImagesFollowTheTree) {
    LoadFixture(7);
    AddSet(7, {{kFix, "Plain", "1"}});
    CalcSubtreePolicyStates(*host, host->FindNode("M"));
    EXPECT_EQ(States(7), "1 0 0 0 0 0 0 0");
    RefreshSubtreeImages(*host, host->FindNode("M"));
    EXPECT_EQ(host->NodeImage(host->FindNode("MC1-A1-P7")), ImageCategoryConfigured);
    EXPECT_EQ(host->NodeImage(host->FindNode("MF-A1-P7")), ImageFileConfigured);
    EXPECT_EQ(host->NodeImage(host->FindNode("UF-A1-P7")), ImageFile);
    // A refresh after the setting went away shows the category as holding policies only.
    PolicyArray[size_t(Categories[1].FirstPolicy[0])].States.assign(8, 0);
    RefreshSubtreeImages(*host, host->FindNode("M"));
    EXPECT_EQ(host->NodeImage(host->FindNode("MC1-A1-P7")), ImageCategoryHolding);
    EXPECT_EQ(host->NodeImage(host->FindNode("MF-A1-P7")), ImageFileHolding);
}

// A policy set as a GPO writes it: the fixture's ADMX template (one policy
// per case) in the data set's PolicyDefinitions folder, and the case's own
// Registry.pol read by the editor's reader.
class PolicySetStateTest : public PolicyStateTest {
protected:
    static constexpr const char* kArchive = "C:\\Saved\\Corp";
    static QString StorePath(const QString& name) {
        return QString::fromLatin1(kArchive) + "\\Policydefinitions\\" + QString(name).replace('/', '\\');
    }
    // The case's Registry.pol over the fixture template, or over the
    // template files as the store holds them now (asStored).
    void LoadCase(const QString& polName, bool asStored = false) {
        for (const char* f : {"states.admx", "en-US/states.adml"}) {
            const QString name = QString::fromLatin1(f);
            if (!asStored)
                Place(StorePath(name),
                      testworld::ReadFile(testworld::Fixture("policystates/PolicyDefinitions/" + name)));
        }
        const QString gpo = QString::fromLatin1(kArchive) + "\\{31B2F340-016D-11D2-945F-00C04FB984F9}";
        const QString pol = Place(gpo + "\\Machine\\registry.pol",
                                  testworld::ReadFile(testworld::Fixture("policystates/pol/" + polName)));
        GPOs.assign(2, GPOEntry{});
        GPOs[1].name = "Baseline";
        FirstGPO = {0, 1};
        NumGPO = {1, 0};
        DataSetDescription = {QString::fromLatin1(kArchive), QString()};
        DataSetADMXSource = {0, 0};
        EmptyActiveSettings();
        for (const SettingEntry& e : LoadDotPolfileForEditor(pol, 0)) {
            if (e.KeyPath.isEmpty()) continue;
            ActiveSetting a;
            a.Setting = e;
            a.PolicySet = 1;
            ActiveSettings.push_back(a);
        }
        EditorGPOIndex = 1;
        QwordMultiLineSupport = true;  // the template holds a multi-line text: no warning box
        ADMLoadFolder = gpo + "\\Adm";
        Place(ADMLoadFolder + "\\keep.txt", "");
        ADMLoadCaption = "Adm Templates for 'Baseline'";
        host->viewViaADM = true;
        LoadADMSforPolicy(*host);
        EditorGPOIndex = 0;
    }
    static qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (PolicyArray[size_t(p)].Name == name) return p;
        return 0;
    }
    // Every case policy with a state, by name.
    static QString Configured() {
        QStringList out;
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (GetPolicySetState(p, 1) != 0)
                out << PolicyArray[size_t(p)].Name + "=" + QString::number(GetPolicySetState(p, 1));
        return out.join(' ');
    }
    // The checks that found a value, in the order they ran.
    static QString Found() {
        QStringList out;
        for (size_t i = 1; i < ManagedKeys.size(); ++i)
            if (ManagedKeys[i].Active)
                out << QStringLiteral("%1: %2=%3")
                           .arg(ManagedKeys[i].Which)
                           .arg(ManagedKeys[i].ValueName, ManagedKeys[i].Value);
        return out.join("; ");
    }
    // The settings no template value matched: the orphans.
    static QStringList Unmatched() {
        QStringList out;
        for (size_t i = 1; i < ActiveSettings.size(); ++i)
            if (!ActiveSettings[i].Matched) out << ActiveSettings[i].Setting.Name;
        return out;
    }
};

TEST_F(PolicySetStateTest, EachPolicyHasTheStateItsGpoSetsAndEveryValueThatConfiguresNoneIsAnOrphan) {
    struct Case {
        const char* pol;
        const char* what;
        const char* configured;  // the policies with a state: name=1 enabled, name=2 disabled
        const char* orphans;     // the values no policy took, by name
        const char* found;       // the checks that found a value (which: name=value), where given
    };
    const Case cases[] = {
        {"a.pol", "enabled value with a check box deleted", "CaseA=1", "", nullptr},
        {"b1.pol", "own text value enabled, a list item at its disabled value", "CaseB=1", "", nullptr},
        {"b2.pol", "own text value disabled, a list item at its enabled value", "CaseB=2", "", nullptr},
        {"c.pol", "disabled value 0 and three check boxes at 0", "CaseC=2", "", nullptr},
        {"d.pol", "no disabled value, the value deleted", "CaseD=2", "", nullptr},
        {"e.pol", "only an enabled value, set to it", "CaseE=1", "", nullptr},
        {"f.pol", "one entry of a drop-down item's value list alone", "", "1200", nullptr},
        {"g.pol", "one entry of the enabled list alone", "", "E1", nullptr},
        {"h.pol", "values under the certificate, Safer, QoS and vendor keys", "CaseH1=1 CaseH2=1 CaseH3=1 CaseH4=1", "",
         nullptr},
        {"i.pol", "a list of nine values", "CaseI=1", "", nullptr},
        {"j.pol", "the deletions a disabled policy writes", "CaseJ=2", "", nullptr},
        {"j2.pol", "enabled with its check box cleared", "CaseJ=1", "", nullptr},
        // An element that writes the policy's own value name decides it.
        {"k0.pol", "an enum on the own value, its item of value 0", "CaseK=1", "", "14: Day=0"},
        {"k3.pol", "an enum on the own value, its item of value 3", "CaseK=1", "", "16: Day=3"},
        {"kdel.pol", "an enum on the own value, the value deleted", "CaseK=2", "", "4: **del.Day= ; 4: **del.Day= "},
        {"l0.pol", "a decimal on the own value, 0", "CaseL=1", "", "8: Count=0"},
        {"m0.pol", "no element on the own value, 0", "CaseM=2", "", "4: Active=0"},
        {"m1.pol", "no element on the own value, 1", "CaseM=1", "", "3: Active=1"},
        {"n0.pol", "an enum on the own value beside an own disabled value 0", "CaseN=2", "", "4: Level=0; 14: Level=0"},
        {"n2.pol", "an enum on the own value beside own values, an item", "CaseN=1", "", "15: Level=2"},
        // A value only a partial list names configures nothing.
        {"o.pol", "one entry of a three-entry enabled list alone", "", "P1", nullptr},
        // Two elements on one value name, of two registry types.
        {"psz.pol", "REG_SZ under a text and a multi-line text", "CaseP1=1", "", "7: Preferences={\"a\": 1}"},
        {"pmulti.pol", "REG_MULTI_SZ under a text and a multi-line text", "CaseP2=1", "", nullptr},
        {"pexpand.pol", "REG_EXPAND_SZ under a text and a multi-line text", "", "Preferences", nullptr},
        {"mlabel.pol", "a DWORD under the one text element of its name", "CaseM=1", "", "7: Label=5"},
    };
    for (const Case& c : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        ManagedKeys.assign(1, ManagedKey{});
        LoadCase(QString::fromLatin1(c.pol));
        ASSERT_GT(PolicyNamed("CaseP2"), 0) << c.pol;
        EXPECT_EQ(Configured(), QString::fromLatin1(c.configured)) << c.pol << ": " << c.what;
        EXPECT_EQ(Unmatched().join(' '), QString::fromLatin1(c.orphans)) << c.pol << ": " << c.what;
        if (c.found) {
            EXPECT_EQ(Found(), QString::fromLatin1(c.found)) << c.pol << ": " << c.what;
        }
    }
}

TEST_F(PolicySetStateTest, TheTemplateAsTheEditorWritesItTellsTheStatesAsRead) {
    // The editor's save of a template whose elements write their policies'
    // own values: no value of its own for such a policy, so Windows deletes
    // the value to disable it, and the written file reads back as the
    // original did.
    LoadCase("k0.pol");
    qint32 file = 0;
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].Name.compare("states", Qt::CaseInsensitive) == 0) file = qint32(f);
    ASSERT_GT(file, 0);
    SaveFileIndex = file;
    ADMLMode = 1;
    ResetWrittenFlags();
    ASSERT_TRUE(SaveADMX(*host));
    const QString written = QString::fromUtf8(testworld::ReadFile(ToLinuxPath(StorePath("states.admx"))));
    ASSERT_NE(written,
              QString::fromUtf8(testworld::ReadFile(testworld::Fixture("policystates/PolicyDefinitions/states.admx"))));
    for (const char* policy : {"CaseK", "CaseL", "CaseM"}) {
        const qsizetype at = written.indexOf(QStringLiteral("<policy name=\"%1\"").arg(QLatin1String(policy)));
        ASSERT_GE(at, 0) << policy;
        const QString element = written.mid(at, written.indexOf(QLatin1String("</policy>"), at) - at);
        EXPECT_FALSE(element.contains(QLatin1String("enabledValue"))) << policy;
        EXPECT_FALSE(element.contains(QLatin1String("disabledValue"))) << policy;
    }
    struct Case {
        const char* pol;
        const char* configured;
    };
    const Case cases[] = {{"k0.pol", "CaseK=1"}, {"kdel.pol", "CaseK=2"}, {"l0.pol", "CaseL=1"}, {"m0.pol", "CaseM=2"}};
    for (const Case& c : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        LoadCase(QString::fromLatin1(c.pol), true);
        EXPECT_EQ(Configured(), QString::fromLatin1(c.configured)) << c.pol;
        EXPECT_EQ(Unmatched(), QStringList{}) << c.pol;
    }
}

}  // namespace

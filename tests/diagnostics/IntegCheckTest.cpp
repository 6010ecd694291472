// The data-set integrity window: the ranges of the sample data and of a
// built model, the check's messages and repairs, and its Developer-menu
// entry in the settings viewer.
#include "../viewer/OpenVarnek.h"

#include "acquisition/GpoModel.h"
#include "acquisition/Snapshot.h"
#include "diagnostics/IntegCheck.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Drives the integrity window over the global model and reads its labels back as text through
// Column. A test fills the global arrays first, then constructs the window, clicks Command1 and
// compares the scripted message boxes and the repaired entries. Label2 shows data set 0 and Label3
// data set 1, in the order of the captions in Label1. The arrays keep index 0 unused, and a set
// covers First + 1 to First + Num; TwoDataSets builds two such sets for the repair tests.
QStringList Column(const std::vector<QLabel*>& labels) {
    QStringList out;
    for (const QLabel* l : labels) out << l->text();
    return out;
}

class IntegCheckTest : public VarnekWindowTest {};

TEST_F(IntegCheckTest, BeforeAnyLoadEveryRangeIsZero) {
    IntegCheck w;
    EXPECT_EQ(w.windowTitle(), "Integrity Check");
    EXPECT_EQ(Column(w.Label1), (QStringList{"FirstOU", "NumOu", "FirstGPO", "NumGPO", "FirstSetting", "Num Setting",
                                             "First Connection", "Num Connection"}));
    EXPECT_EQ(Column(w.Label2), QStringList(8, "0"));
    EXPECT_EQ(Column(w.Label3), QStringList(8, "0"));
}

TEST_F(IntegCheckTest, TheSampleDataShowsItsRangesAndChecksWithoutAMessage) {
    // The next line addresses this entry as index 1, so the list must already hold one entry.
    DomainInfo.push_back(DomainEntry());
    DomainInfo[1].Domain = QStringLiteral("morvitdom.local");
    SetProgramFolder(testpaths::BinDir());
    LoadSnapshotFolder(0, ProgramFolder() + QStringLiteral("\\Sample"));
    ASSERT_EQ(NumGPO[0], 13);
    ASSERT_GT(NumOU[0], 0);
    ASSERT_GT(NumSettings[0], 0);
    IntegCheck w;
    const QStringList base = Column(w.Label2);
    EXPECT_EQ(base[0], "0");
    // With set 0 alone loaded, its count is the array size less the unused slot 0.
    EXPECT_EQ(base[1], QString::number(OU.size() - 1));
    EXPECT_EQ(base[3], "13");
    EXPECT_EQ(base[5], QString::number(Settings.size() - 1));
    EXPECT_EQ(Column(w.Label3), QStringList(8, "0"));
    // A consistent model: the strict scripted boxes fail on any message.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
}

// Data set 0: OUs 1-2, GPOs 1-2, settings 1-2; data set 1: OU 3-4, GPO 3, setting 3.
void TwoDataSets() {
    for (int i = 1; i <= 4; ++i)
        model::AddOu("corp.example", QString("OU=%1").arg(i), QString("OU%1").arg(i), "", 0, 0);
    // Each set's second OU hangs under its own first, so both parents lie inside their set's
    // range.
    OU[2].Parent = 1;
    OU[4].Parent = 3;
    GPOs.resize(4);
    for (int i = 1; i <= 3; ++i) {
        SettingEntry s = model::Row(1, 1, "Software\\K", QString("V%1").arg(i), "1");
        s.GPOSource = i <= 2 ? i : 3;
        Settings.push_back(s);
    }
    // The offsets count the entries before each set: the OUs of set 1 start at 2 + 1 = 3 and end
    // at 2 + 2 = 4.
    FirstOU = {0, 2};
    NumOU = {2, 2};
    FirstGPO = {0, 2};
    NumGPO = {2, 1};
    FirstSettings = {0, 2};
    NumSettings = {2, 1};
}

TEST_F(IntegCheckTest, ABrokenOUParentIsReportedAndRepairedOnce) {
    TwoDataSets();
    // The alternate's OU names a parent of the base.
    OU[4].Parent = 1;
    IntegCheck w;
    EXPECT_EQ(Column(w.Label3), (QStringList{"2", "2", "2", "1", "2", "1", "0", "0"}));
    testworld::Ui().AnswerMsgBox(vbOK, "OU Parent too small");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(OU[4].Parent, 3);
    // Repaired: a second check finds nothing; the ranges did not move.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // The texts gather over both clicks, so a single entry proves that the second check raised no
    // box.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{"OU Parent too small"});
    EXPECT_EQ(Column(w.Label3), (QStringList{"2", "2", "2", "1", "2", "1", "0", "0"}));
}

TEST_F(IntegCheckTest, ASettingsTooSmallSourceIsShownOnlyWithDebugAndRepairedEitherWay) {
    for (const char* command : {"QUINTAL", "QUINTAL DEBUG"}) {
        SCOPED_TRACE(command);
        // TwoDataSets appends to the arrays, so the second pass needs an emptied model to get the
        // same indexes.
        model::NewModel(int(ExtDescriptor.size()) - 1);
        TwoDataSets();
        // The GPOs of set 1 start at FirstGPO 2 + 1 = 3, so source 1 falls below its range.
        Settings[3].GPOSource = 1;
        MyCommand = QString::fromLatin1(command);
        // Texts left from the previous pass would otherwise count in this one.
        testworld::Ui().Clear();
        const bool debug = MyCommand.contains("DEBUG");
        if (debug) testworld::Ui().AnswerMsgBox(vbOK, "Setting GPOSource too small");
        IntegCheck w;
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), debug ? 1 : 0);
        EXPECT_EQ(Settings[3].GPOSource, 3);
    }
}

TEST_F(IntegCheckTest, TheSettingsViewersDeveloperMenuOpensItOnlyWithTheOption) {
    InstallProgramWiring();
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        // Set before the window is opened, as the menu state is read from the new window straight
        // away.
        DeveloperOption = option;
        VarnekFrm* w = OpenMain([] {});
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->DeveloperMenu->menuAction()->isVisible(), option);
        EXPECT_EQ(w->DeveloperMenu->isEnabled(), option);
        if (option) {
            QStringList labels;
            testworld::Ui().AnswerModal(
                [&](QDialog* d) {
                    // With another dialog the labels stay empty, and the size check below fails.
                    auto* check = qobject_cast<IntegCheck*>(d);
                    if (!check) return -1;
                    labels = Column(check->Label1);
                    return 0;
                },
                "IntegCheck");
            w->IntegrityCheck->trigger();
            EXPECT_TRUE(testworld::Ui().AllAnswered());
            EXPECT_EQ(labels.size(), 8);
        }
        delete w;
    }
}

}  // namespace

// The resultant-policy screen on the shipped sample data, started as the
// program starts it: opened from the navigation bar, then computed for a
// computer in Head Office and one in Kiosks.
#include "../viewer/StartOnSample.h"
#include "TestWorld.h"
#include "acquisition/GpoModel.h"
#include "rsop/RPSWMI.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/ZZResPolSettings.h"
#include "startup/Navigation.h"
#include "viewer/VarnekFrm.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

qint32 Container(const QString& dnPart) {
    for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i)
        if (OU[size_t(i)].ADsPath.endsWith(QLatin1Char('/') + dnPart)) return i;
    return 0;
}

qint32 GpoNamed(const QString& name) {
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0]; ++g)
        if (GPOs[size_t(g)].name == name) return g;
    return 0;
}

TEST(ResultantScreen, OnTheSampleDataPrecedenceAndTheWmiDialog) {
    StartVarnekOnSample();
    auto& ui = testworld::Ui();
    ASSERT_TRUE(MainVarnekFrm);
    ASSERT_GE(MainVarnekFrm->HotPadCmd.size(), 4u);

    // Screen 3 from the navigation bar: the second settings viewer in its
    // resultant mode, on the default selection.
    QTest::mouseClick(MainVarnekFrm->HotPadCmd[3], Qt::LeftButton);
    ASSERT_TRUE(ResultantViewer);
    VarnekFrm* r = ResultantViewer.data();
    EXPECT_TRUE(r->isVisible());
    EXPECT_TRUE(ResultantScreenLoaded);
    EXPECT_EQ(r->ScreenType, 1);
    EXPECT_EQ(r->windowTitle(), "Resultant Policy Settings Display");
    EXPECT_TRUE(RPSSelectionValid);
    EXPECT_EQ(RPSSavedSelection[0][0].Name, "Ficticious");
    EXPECT_EQ(RPSSavedSelection[0][0].OUIndex, FirstOU[0] + 1);
    ASSERT_GT(RPSGPOs.size(), 1u);

    // A computer in Head Office: the enforced Workstation Baseline sets the
    // minimum password age again, so the domain policy's row is greyed.
    const qint32 headOffice = Container("OU=Head Office");
    ASSERT_NE(headOffice, 0);
    RPSSavedSelection[0][0].OUIndex = headOffice;
    r->LoadRPS();
    const qint32 ddp = GpoNamed("Default Domain Policy");
    const qint32 baseline = GpoNamed("Workstation Baseline");
    qint32 ddpRow = 0, baselineRow = 0;
    for (qint32 i = FirstSettings[0] + 1; i <= FirstSettings[0] + NumSettings[0]; ++i) {
        if (Settings[size_t(i)].Name != "Minimum password age") continue;
        if (Settings[size_t(i)].GPOSource == ddp) ddpRow = i;
        if (Settings[size_t(i)].GPOSource == baseline) baselineRow = i;
    }
    ASSERT_NE(ddpRow, 0);
    ASSERT_NE(baselineRow, 0);
    EXPECT_TRUE(r->FormSettings()[size_t(ddpRow)].Overwritten);
    EXPECT_FALSE(r->FormSettings()[size_t(baselineRow)].Overwritten);

    // A computer in Kiosks gets the WMI dialog with Kiosk Lockdown's filter;
    // unticked, the GPO no longer applies.
    RPSSavedSelection[0][0].OUIndex = Container("OU=Kiosks");
    QStringList rows;
    ui.AnswerModal(
        [&rows](QDialog* d) {
            auto* w = static_cast<RPSWMI*>(d);
            for (int i = 0; i < w->ListView1[0]->topLevelItemCount(); ++i)
                rows << w->ListView1[0]->topLevelItem(i)->text(0) + " / " + w->ListView1[0]->topLevelItem(i)->text(1);
            w->ListView1[0]->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(w->OK, Qt::LeftButton);
            return 1;
        },
        "RPSWMI");
    r->LoadRPS();
    EXPECT_EQ(rows, QStringList{"Kiosk hardware / Kiosk Lockdown"});
    const qint32 kiosk = GpoNamed("Kiosk Lockdown");
    bool marked = false;
    for (size_t i = 1; i < RPSGPOs.size(); ++i)
        if (RPSGPOs[i].GPOSource == kiosk && RPSGPOs[i].Class == 0) {
            EXPECT_EQ(RPSGPOs[i].Status, "Failed WMI Test");
            marked = true;
        }
    EXPECT_TRUE(marked);
    EXPECT_TRUE(ui.AllAnswered());

    delete ResultantViewer.data();
    delete MainVarnekFrm.data();
}

}  // namespace

// The what-if road from the settings viewer's main window: Select OU/Groups
// opens the subject dialog on the loaded model, Apply makes the viewer
// compute its resultant list anew; View Resultant Policies opens the list.
#include "../viewer/OpenVarnek.h"
#include "WhatIfFixture.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/RPS_Select.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {
using namespace whatif;

class WhatIfFromViewer : public VarnekWindowTest {};

TEST_F(WhatIfFromViewer, SelectOUGroupsThenViewResultantPolicies) {
    Fixture f;
    InstallProgramWiring();
    VarnekFrm* w = OpenMain([&f] { f = FillBase(); });
    ASSERT_TRUE(w);
    auto& ui = testworld::Ui();
    QStringList offered;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* s = static_cast<RPS_Select*>(d);
            for (int i = 0; i < s->Combo1[0]->count(); ++i) offered << s->Combo1[0]->itemText(i);
            s->Combo1[0]->setCurrentIndex(s->Combo1[0]->findText("Sales"));
            for (int i = 0; i < s->ListView1[0]->topLevelItemCount(); ++i)
                if (s->ListView1[0]->topLevelItem(i)->text(0) == "CORP\\Kiosks")
                    s->ListView1[0]->topLevelItem(i)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(s->CloseIt, Qt::LeftButton);
            return s->result();
        },
        "RPS_Select");
    w->SelGroups_Click();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(offered, (QStringList{"corp.example", "Sales", "Sales/East", "Staff"}));
    EXPECT_EQ(RPSSavedSelection[0][0].OUIndex, f.sales);
    // The viewer's list now holds the Kiosks GPO as applied.
    bool applied = false;
    for (size_t i = 1; i < RPSGPOs.size(); ++i) applied |= RPSGPOs[i].GPOSource == f.gSales && RPSGPOs[i].Order > 0;
    EXPECT_TRUE(applied);

    QStringList rows;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<RPSGPOsUsed*>(d);
            for (int i = 0; i < list->LinkedTo[0]->topLevelItemCount(); ++i)
                if (!list->LinkedTo[0]->topLevelItem(i)->text(4).trimmed().isEmpty())
                    rows << list->LinkedTo[0]->topLevelItem(i)->text(0) + ":" +
                                list->LinkedTo[0]->topLevelItem(i)->text(4);
            return 0;
        },
        "RPSGPOsUsed");
    w->ResPol_Click();
    EXPECT_TRUE(ui.AllAnswered());
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Root Policy:Mach  1", "Root Policy:Mach  3", "Sales Policy:Mach  2"}));
    EXPECT_FALSE(RPSSelectionValid);
}

}  // namespace

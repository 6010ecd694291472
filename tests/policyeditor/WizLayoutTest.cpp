// Each window of the template wizard at the size it opens with: every
// visible control lies inside its parent and shows its whole caption. With
// OLTRANE_SHOTS set, the windows are also written there as PNG pictures.
#include "../editor/ZMainScreenTestSupport.h"
#include "WindowCut.h"

#include "acquisition/GpoModel.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz1GetADM.h"
#include "policyeditor/Wiz1GetPol.h"
#include "policyeditor/Wiz2.h"
#include "policyeditor/Wiz3.h"
#include "policyeditor/Wiz4.h"
#include "policyeditor/Wiz5.h"
#include "policyeditor/Wiz5SelectType.h"
#include "policyeditor/Wiz6.h"

#include <QLineEdit>

namespace {
using namespace editortest;

class WizLayoutTest : public EditorTest {
protected:
    void Check(QWidget* w, const QString& name) {
        w->show();
        EXPECT_EQ(CutControls(w), QStringList()) << name.toStdString();
        ShootWindow(w, name);
        w->hide();
    }
};

TEST_F(WizLayoutTest, EveryWizardWindowShowsItsControlsWhole) {
    GPODataLoaded = true;
    Window();
    Wiz1 w1;
    w1.ADMName->setText("ADM file 'baseline.adm' from Policy 'Workstation Baseline'");
    Check(&w1, "Wiz1");
    w1.WizPolName = "Workstation Baseline";
    Wiz1GetPol pol(w1);
    Check(&pol, "Wiz1GetPol");
    Wiz1GetADM adm(w1, &pol);
    Check(&adm, "Wiz1GetADM");
    Wiz2 w2(w1);
    w2.Category->show();
    Check(&w2, "Wiz2");
    Wiz3 w3(w2);
    Check(&w3, "Wiz3");
    Wiz4 w4(&w3);
    w4.Label1->setText("Policy:- 'Allow the desktop wallpaper to be changed'");
    Check(&w4, "Wiz4");
    Wiz5 w5(w4);
    Check(&w5, "Wiz5");
    Wiz5SelectType type(w5);
    Check(&type, "Wiz5SelectType");
    Wiz6 w6(&w5, w4.Label1->text());
    Check(&w6, "Wiz6");
}

}  // namespace

// Each window of the policy editor at the size it opens with: every visible
// control lies inside its parent and shows its whole caption. With
// OLTRANE_SHOTS set, the windows are also written there as PNG pictures.
#include "../templatemodel/AdmTestSupport.h"
#include "WindowCut.h"

#include "admx/ADMXTree.h"
#include "policyeditor/GetMachName.h"
#include "policyeditor/RegistryBrowse.h"
#include "policyeditor/ZAutoExplain.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "policyeditor/ZSupported.h"
#include "policyeditor/Zregsearch.h"
#include "policyeditor/zEditSupportedtext.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
using namespace admtest;

// Opens the windows of the policy editor one after another over the allkinds.adm template and
// measures each one while it is shown. Most windows take their input from globals or from the
// ZFullEdit window, so those values are set just before each window is built. That ZFullEdit stays
// alive for the whole test because several later windows point into it.
class WindowLayoutTest : public AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        Load(QStringLiteral("allkinds.adm"), FixtureBytes(QStringLiteral("allkinds.adm")));
        // Gives the machine's registry one key with two values; RegBrowseKey names this key when
        // the registry browser is opened.
        testworld::WriteFile(testworld::World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg",
                             "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Contoso]\r\n"
                             "\"Level\"=dword:00000003\r\n\"Name\"=\"value\"\r\n\r\n");
    }
    // The window has to be shown before it is measured, since a control of a hidden window does
    // not count as visible. An empty list from CutControls means nothing is cut off.
    void Check(QWidget* w, const QString& name) {
        w->show();
        EXPECT_EQ(CutControls(w), QStringList()) << name.toStdString();
        ShootWindow(w, name);
        w->hide();
    }
};

TEST_F(WindowLayoutTest, EveryWindowShowsItsControlsWhole) {
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    qint32 proxy = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (TemplateText(PolicyArray[size_t(p)].DisplayName) == "Use a proxy server") proxy = p;
    PolicyArray[size_t(proxy)].SplitOriginal = proxy;  // both labels about the two branches shown
    ZFullEdit edit(proxy, QString(), nullptr);
    // Only the current tab's page is visible, so each of the three tabs is measured in a pass of
    // its own.
    for (int tab = 0; tab < 3; ++tab) {
        edit.SSTab1->setCurrentIndex(tab);
        Check(&edit, QStringLiteral("ZFullEdit-%1").arg(tab));
    }
    // Both globals point into the edit window's list and must be set before ZRegEdit is built.
    RegEditItem = edit.CheckListControl->topLevelItem(0);
    RegEditList = edit.CheckListControl;
    // The same window is measured with the flag on and off, and the second picture gets its own
    // name.
    for (bool both : {true, false}) {
        QwordMultiLineSupport = both;
        ZRegEdit::ShowUndefined = true;
        ZRegEdit reg(&edit);
        Check(&reg, both ? "ZRegEdit" : "ZRegEdit-adm");
    }
    QwordMultiLineSupport = true;
    RegBrowseKey = "SOFTWARE\\Contoso";
    Zregsearch browser;
    Check(&browser, "Zregsearch");
    RegMachineName = "SECOND";
    GetMachName machine;
    Check(&machine, "GetMachName");
    // Cleared so that the windows built after this one do not see the second machine.
    RegMachineName.clear();
    ZAutoExplain stamp(edit.ExplainEditFull);
    Check(&stamp, "ZAutoExplain");
    edit.EditHeadSupportedText = "At least Windows 7";
    edit.LocCountSupported = 3;
    edit.CountNotAccurate = true;
    zEditSupportedtext supported(edit);
    // A file name is added to the warning and the label shown by hand, so its caption is measured
    // at a realistic length.
    supported.Warning->setText(supported.Warning->text().trimmed() + " 'windows.ADMX'");
    supported.Warning->show();
    Check(&supported, "zEditSupportedtext");
    ZSupported all;
    Check(&all, "ZSupported");
}

}  // namespace

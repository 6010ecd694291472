// The template wizard's GPO choice against the test domain: two of its GPOs
// get ADM folders in this test's own copy of the SYSVOL, one holding one
// .adm file and one two; the wizard takes the first directly and asks which
// of the second's.
#include "../editor/ZMainScreenTestSupport.h"
#include "../scanning/SysvolCopy.h"

#include "TestDomain.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "foundation/Regedit.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz1GetADM.h"
#include "policyeditor/Wiz1GetPol.h"
#include "policyeditor/Wiz2.h"
#include "runstate/ExtensionTable.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace editortest;

namespace {

// Runs the wizard's GPO choice through the real main window against GPOs read from the test
// domain. The fixture fills the extension table, the domain list and a private SYSVOL copy; the
// test then puts this small template into the folders of two GPOs. Each dialog is answered by a
// callback that queues the answer for the next dialog before it clicks the button that opens it,
// so the callbacks nest in the order of the wizard's steps. The run is judged by the template text
// that step 2 shows.
const char* const kAdm =
    "CLASS MACHINE\r\nCATEGORY Live\r\n  KEYNAME \"Software\\Live\"\r\n"
    "  POLICY Probe\r\n    VALUENAME P\r\n  END POLICY\r\nEND CATEGORY\r\n";

class LiveWizardGpos : public EditorTest {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        EditorTest::SetUp();
        testdomain::Install();
        // The table is filled only when it is still empty, and it must be filled before the next
        // line, which sizes the GPO arrays from it.
        if (AdminTemplateExt == 0) AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        const QString key = "Software\\Morvit\\Varnek\\Domains\\" + testdomain::DnsDomain(1);
        // The domain's settings are written to the registry before ReadDomainList is called below.
        SetRegString(HKEY_CURRENT_USER, key, "Used", "True", MayExist);
        SetRegString(HKEY_CURRENT_USER, key, "Order", " 1", MayExist);
        testworld::Ui().SetLenientMsgBoxes(true);
        ReadDomainList();
        IgnoreADMX = true;
        share = CopySysvol();
    }
    void TearDown() override {
        // The main window goes first, while the state that the base class tears down still exists.
        delete TheZMainScreen.data();
        EditorTest::TearDown();
    }
    // The folder CopySysvol returned; paths are made by putting a GUID straight after it, so it
    // ends in a separator.
    QString share;
};

TEST_F(LiveWizardGpos, AGpoWithOneTemplateIsTakenDirectlyAndOneWithTwoAsksWhich) {
    ZMainScreen& w = Window();
    w.Load();
    // With the box unchecked the list takes in GPOs without registry settings too; LoadmenuKeys
    // then builds it again.
    w.ShowActiveTemp->setChecked(false);
    w.LoadmenuKeys();
    // Collects the GPOs that can hold a template: the GUID has the right form and an ADM folder
    // path can be worked out. The first two found are used.
    std::vector<qint32> sets;
    for (qint32 g = 1; g <= NumGPO[0]; ++g)
        if (IsGuidForm(GPOs[size_t(g)].GUID) && !Wiz1GetPol::ADMFolderOf(g).isEmpty()) sets.push_back(g);
    ASSERT_GE(sets.size(), 2u);
    const QString& policies = share;  // the copy's Policies folder
    const qint32 one = sets[0], two = sets[1];
    testworld::WriteFile(policies + GPOs[size_t(one)].GUID + "/Adm/only.adm", QByteArray(kAdm));
    testworld::WriteFile(policies + GPOs[size_t(two)].GUID + "/Adm/first.adm", QByteArray(kAdm));
    testworld::WriteFile(policies + GPOs[size_t(two)].GUID + "/Adm/second.adm", QByteArray(kAdm));
    GPODataLoaded = true;
    // Lenient boxes were for the set-up; the wizard runs without them and starts with an empty
    // record.
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().Clear();

    struct Case {
        qint32 gpo;
        QString file;
    };
    // The first case expects no question about the file. In the second, row 1 of the list is
    // second.adm, so a wizard that just took the first file would fail.
    for (const Case& c : {Case{one, "only.adm"}, Case{two, "second.adm"}}) {
        const QString name = GPOs[size_t(c.gpo)].name;
        SCOPED_TRACE(name.toStdString());
        // Stays empty if step 2 never opens, which makes the comparison after the run fail.
        QString reached;
        QStringList offered;
        auto& ui = testworld::Ui();
        // The second run starts over a tree that holds the first run's template.
        const TreeNodeId machine = w.TreeHost->FindNode("M"), user = w.TreeHost->FindNode("U");
        if ((machine && w.TreeHost->FirstChild(machine)) || (user && w.TreeHost->FirstChild(user)))
            ui.AnswerMsgBox(vbYes, "The Template Wizard starts with an empty tree");
        // The callbacks capture locals by reference. That works because TempWiz_Click returns only
        // after the dialogs have closed, while those locals still exist.
        ui.AnswerModal(
            [&](QDialog* d) {
                auto* w1 = static_cast<Wiz1*>(d);
                ui.AnswerModal(
                    [&](QDialog* d2) {
                        auto* list = static_cast<Wiz1GetPol*>(d2);
                        QTreeWidgetItem* row = nullptr;
                        // Column 1 holds the GPO's name.
                        for (int r = 0; r < list->ListView1->topLevelItemCount(); ++r)
                            if (list->ListView1->topLevelItem(r)->text(1) == name)
                                row = list->ListView1->topLevelItem(r);
                        EXPECT_NE(row, nullptr);
                        list->ListView1->setCurrentItem(row);
                        // Queued only for the GPO with two files. For the other the answer would
                        // never be used, and the AllAnswered check would fail.
                        if (c.gpo == two)
                            ui.AnswerModal(
                                [&](QDialog* d3) {
                                    auto* files = static_cast<Wiz1GetADM*>(d3);
                                    for (int i = 0; i < files->List1->count(); ++i)
                                        offered << files->List1->item(i)->text();
                                    files->List1->setCurrentRow(1);
                                    files->CloseIt->click();
                                    return 1;
                                },
                                "Wiz1GetADM");
                        ui.AnswerModal(
                            [&](QDialog* d4) {
                                auto* w2 = static_cast<Wiz2*>(d4);
                                reached = w2->Template->text();
                                // At least one category under the root shows that the template was
                                // really loaded and not just named.
                                EXPECT_GT(w2->tree->topLevelItem(0)->childCount(), 0);
                                return 0;
                            },
                            "Wiz2");
                        list->CloseIt->click();
                        return 1;
                    },
                    "Wiz1GetPol");
                // This click opens the GPO list, so it has to come after the answers above are
                // queued.
                w1->CreateBut[4]->click();
                return 0;
            },
            "Wiz1");
        w.TempWiz_Click();
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(reached, "ADM file '" + c.file + "' from Policy '" + name + "'");
        if (c.gpo == two) {
            EXPECT_EQ(offered, QStringList({"first.adm", "second.adm"}));
        }
        // Clears the flags so that the next pass is not met by a question about saving.
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
    }
}

}  // namespace

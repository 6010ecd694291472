// Manage ADML after the template tree was emptied while the model kept the
// files (the Template Wizard's start clears the tree): driven through the
// template editor's menus, the ADML editor shows what the tree shows and
// no file the tree lost asks for its branch.
#include "ADMLEditorTestSupport.h"
#include "SaveDialogAnswers.h"

#include "admleditor/ZADMLScreen.h"
#include "app/Wiring.h"
#include "editor/LoadMessages.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZMainScreen.h"
#include "runstate/StartupState.h"
#include "writers/ZSaveADMFiles.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

using namespace admledtest;

namespace {

class ManageADMLClearedTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuietEditorWiring();
        PlaceLanguages();
        ResetTemplateModel();
        ADMXDirectory = Folder;
        DefaultLanguage = "en-US";
        QuintalMode = true;
        main = static_cast<ZMainScreen*>(ZMainScreenWindow(true));
        ASSERT_NE(main, nullptr);
        ui().Clear();
        ui().SetLenientMsgBoxes(false);
    }
    static ScriptedUi& ui() { return testworld::Ui(); }

    // File > Add Existing ADMX File(s) with "every" ticked (base comes with it).
    void LoadEvery() {
        ui().AnswerModal(
            [](QDialog* d) {
                auto* form = qobject_cast<ZADMXfileForm*>(d);
                EXPECT_NE(form, nullptr);
                if (!form) return 0;
                for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
                    if (row->text(0) == "every") row->setCheckState(0, Qt::Checked);
                }
                form->Command1->click();
                return form->result();
            },
            "ZADMXfileForm");
        // The load's own reports, gathered in one window at its end.
        ui().AnswerModal(
            [](QDialog* d) {
                auto* m = qobject_cast<LoadMessages*>(d);
                EXPECT_NE(m, nullptr);
                if (m) m->OKButton->click();
                return d->result();
            },
            "LoadMessages");
        ui().SetLenientMsgBoxes(true);
        main->LoadADMXBut->trigger();
        ui().SetLenientMsgBoxes(false);
        ASSERT_TRUE(ui().AllAnswered());
        ASSERT_NE(main->TreeHost->FindNode("MF-A" + QString::number(FileNamed("every"))), 0);
    }

    // Wizard > Template Wizard, Yes to the clear, the wizard closed at once.
    void StartAndCloseTheWizard() {
        ui().AnswerMsgBox(vbYes, "The Template Wizard starts with an empty tree");
        ui().AnswerModal([](QDialog*) { return 0; }, "Wiz1");
        main->TempWiz->trigger();
        ASSERT_TRUE(ui().AllAnswered());
    }

    // File > Add New ADMX File named Fresh, then File > Save with it ticked.
    void MakeAndSaveFresh() {
        ui().AnswerInput("Fresh", "enter the name for the new ADMX file");
        ui().AnswerModal(
            [](QDialog* d) {
                auto* p = qobject_cast<ZADMXProperties*>(d);
                EXPECT_NE(p, nullptr);
                if (p) QTest::mouseClick(p->Command1[0], Qt::LeftButton);
                return d->result();
            },
            "ZADMXProperties");
        main->AddNewADMX->trigger();
        AnswerSaveTickingOnly("Fresh");
        main->Save->trigger();
        ASSERT_TRUE(ui().AllAnswered());
        ASSERT_TRUE(Disk(Folder + "\\en-US\\Fresh.adml").contains("<policyDefinitionResources"));
    }

    ZMainScreen* main = nullptr;
};

TEST_F(ManageADMLClearedTreeTest, TheEditorShowsOnlyTheFilesTheTreeStillShows) {
    LoadEvery();
    StartAndCloseTheWizard();
    // The model keeps the cleared files; the tree shows none of them.
    ASSERT_EQ(TemplateFiles[size_t(FileNamed("every"))].LoadMark, 2);
    ASSERT_EQ(main->TreeHost->FindNode("MF-A" + QString::number(FileNamed("every"))), 0);
    MakeAndSaveFresh();
    ui().Clear();

    QStringList shown;
    bool opened = false;
    ui().AnswerModal(
        [&](QDialog* d) {
            auto* s = qobject_cast<ZADMLScreen*>(d);
            if (!s) return -1;
            s->show();  // as exec() shows it
            opened = QTest::qWaitFor([&] { return s->windowTitle() == "ADML Entries"; }, 30000);
            // Every language opened, so each file node is made.
            std::vector<QTreeWidgetItem*> languages;
            for (QTreeWidgetItemIterator it(s->tree); *it; ++it)
                if ((*it)->parent() && !(*it)->parent()->parent()) languages.push_back(*it);
            for (QTreeWidgetItem* language : languages) language->setExpanded(true);
            for (QTreeWidgetItemIterator it(s->tree); *it; ++it)
                if ((*it)->parent() && (*it)->parent()->parent() && !(*it)->parent()->parent()->parent())
                    shown << (*it)->parent()->text(0) + "/" + (*it)->text(0);
            s->close();
            return 0;
        },
        "ZADMLScreen");
    main->ManAdml->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_TRUE(opened);
    for (const QString& text : ui().MsgBoxTexts())
        EXPECT_FALSE(text.contains("Could not locate Branch")) << text.toStdString();
    // Fresh in its culture, under both classes; nothing of every or base.
    shown.removeDuplicates();
    EXPECT_EQ(shown, QStringList({"en-US/Fresh"})) << shown.join(", ").toStdString();
}

TEST_F(ManageADMLClearedTreeTest, WithNothingShownTheEditorSaysSoOnceAndCloses) {
    LoadEvery();
    StartAndCloseTheWizard();
    ui().Clear();
    bool closed = false;
    ui().AnswerModal(
        [&](QDialog* d) {
            auto* s = qobject_cast<ZADMLScreen*>(d);
            if (!s) return -1;
            s->show();
            closed = QTest::qWaitFor([&] { return !s->isVisible(); }, 30000);
            return 0;
        },
        "ZADMLScreen");
    ui().AnswerMsgBox(vbOK, "No ADMX files have been loaded.");
    main->ManAdml->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_TRUE(closed);
    EXPECT_EQ(ui().MsgBoxTexts().size(), 1) << ui().MsgBoxTexts().join("\n").toStdString();
}

}  // namespace

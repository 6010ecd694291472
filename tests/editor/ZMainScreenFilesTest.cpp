// The template editor window's file commands: Add Existing and Add New ADM
// File, Add Existing ADMX File(s) through the selection dialog, Clear with its
// save prompt, and the recently used files at the end of the File menu.
#include "ZMainScreenTestSupport.h"

#include "editor/LoadMessages.h"
#include "editor/MRUList.h"
#include "editor/ZADMXfileForm.h"
#include "foundation/Regedit.h"
#include "platform/Registry.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/EditWorkingSet.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace editortest;

namespace {

// Builds a small template with one machine category holding one policy. The user class is left
// empty, so such a file gets a user file node with nothing below it. The category goes in without
// quotes and must be a single word.
QByteArray Adm(const QString& category) {
    return ToCodePage("CLASS MACHINE\r\nCATEGORY " + category +
                      "\r\nKEYNAME \"Software\\Policies\\Contoso\"\r\nPOLICY One\r\nVALUENAME One\r\nEND "
                      "POLICY\r\nEND CATEGORY\r\nCLASS USER\r\n");
}

// Adds two helpers to the shared editor setup: one reads the recently used entries off the menu,
// the other scripts the ADMX selection dialog.
class ZMainScreenFilesTest : public EditorTest {
protected:
    // Gives caption=path for the entries, newest first. Slot 0 is skipped, as the entries start at
    // 1.
    static QStringList MenuEntries(const ZMainScreen& w) {
        QStringList out;
        for (size_t i = 1; i < w.MRU.size(); ++i) out << w.MRU[i]->text() + "=" + w.MRU[i]->data().toString();
        return out;
    }
    // Answers the selection dialog: ticks the named files and loads them.
    static void ChooseADMX(const QStringList& names, QStringList* headers = nullptr) {
        // Only queues the answer, so it must be called before the command that opens the dialog.
        // The names are captured by value because the handler runs after this function has
        // returned; headers is a plain pointer and must still be valid then.
        testworld::Ui().AnswerModal(
            [names, headers](QDialog* d) {
                auto* form = static_cast<ZADMXfileForm*>(d);
                if (headers)
                    for (int c = 0; c < form->ListView1->columnCount(); ++c)
                        *headers << form->ListView1->headerItem()->text(c);
                for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
                    // The name must equal the text of the first column exactly, so it is given
                    // without folder or extension. A name that is not listed ticks nothing and
                    // raises no error here.
                    if (names.contains(row->text(0))) row->setCheckState(0, Qt::Checked);
                }
                form->Command1->click();
                return form->result();
            },
            "ZADMXfileForm");
    }
};

TEST_F(ZMainScreenFilesTest, AddNewADMFileTwiceGivesTwoNewFilesInTheADMGroups) {
    ZMainScreen& w = Window();
    // The new records are found by position, n and n + 1, because both carry the same name and a
    // search by name could not tell them apart.
    const size_t n = TemplateFiles.size();
    w.AddNew->trigger();
    w.AddNew->trigger();
    ASSERT_EQ(TemplateFiles.size(), n + 2);
    for (size_t i : {n, n + 1}) {
        EXPECT_EQ(TemplateFiles[i].Name, "** New File **");
        EXPECT_TRUE(TemplateFiles[i].Changed);
        EXPECT_FALSE(TemplateFiles[i].IsADMX);
    }
    const QString a = QString::number(n), b = QString::number(n + 1);
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "  MA ADM Files", "    MF-A" + a + " ** New File **",
                                    "    MF-A" + b + " ** New File **", "U User", "  UA ADM Files",
                                    "    UF-A" + a + " ** New File **", "    UF-A" + b + " ** New File **"}));
    EXPECT_EQ(w.windowTitle(), "Quintal");
    // The parent for machine files is the root again at the end, although both files hang below
    // the MA group.
    EXPECT_EQ(MachineFileParent, w.TreeHost->FindNode("M"));
    // A new file has no path yet, so there is nothing to record.
    EXPECT_TRUE(ReadMRUList().isEmpty());
}

TEST_F(ZMainScreenFilesTest, AddExistingADMFileMakesTheGroupsOnceAndRecordsEveryPath) {
    ZMainScreen& w = Window();
    // Cancelling the file dialog changes nothing.
    testworld::Ui().AnswerFile(QString());
    w.AddFile->trigger();
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
    EXPECT_EQ(w.windowTitle(), "Quintal");
    EXPECT_TRUE(ReadMRUList().isEmpty());
    // A cancelled Add Existing ADM File leaves ADM mode on; the ADMX command turns ADMXEditing on
    // even when it is cancelled.
    EXPECT_FALSE(ADMXEditing);
    EXPECT_EQ(testworld::Ui().FileRequests().back().filter, "ADM Files (.ADM)|*.ADM");

    // An earlier parse's abort does not stop the next one.
    ADMAbortLoad = true;
    const QString a = OpenAdm(w, "a.adm", Adm("Alpha"));
    EXPECT_EQ(w.windowTitle(), "Quintal - " + a);
    EXPECT_EQ(CurrentFileName, a);
    // The second file must reuse the groups made for the first. Category numbers run on across
    // files, so Alpha is MC1 and Beta is MC2, while the number after A is the file's own row.
    const QString b = OpenAdm(w, "b.adm", Adm("Beta"));
    const QString fa = QString::number(FileRow(a)), fb = QString::number(FileRow(b));
    EXPECT_EQ(Tree(w),
              QStringList({"M Machine", "  MA ADM Files", "    MF-A" + fa + " a.adm", "      MC1-A" + fa + " Alpha",
                           "    MF-A" + fb + " b.adm", "      MC2-A" + fb + " Beta", "U User", "  UA ADM Files",
                           "    UF-A" + fa + " a.adm", "    UF-A" + fb + " b.adm"}));
    // Newest first: b was opened after a.
    EXPECT_EQ(ReadMRUList(), QStringList({b, a}));
    EXPECT_EQ(MenuEntries(w), QStringList({MRUCaption(b) + "=" + b, MRUCaption(a) + "=" + a}));
    EXPECT_TRUE(w.SepMRU->isVisible());
    // A file that cannot be read is recorded too.
    testworld::Ui().AnswerFile("C:\\Templates\\gone.adm");
    testworld::Ui().AnswerMsgBox(vbOK, "gone.adm");
    w.AddFile->trigger();
    EXPECT_EQ(ReadMRUList().first(), "C:\\Templates\\gone.adm");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenFilesTest, ClearFollowsTheSavePromptAndKeepsTheRecords) {
    ZMainScreen& w = Window();
    const QString a = OpenAdm(w, "a.adm", Adm("Alpha"));
    const qint32 f = FileRow(a);
    // Without a changed file the Clear would have nothing to ask about.
    TemplateFiles[size_t(f)].Changed = true;
    const QStringList before = Tree(w);
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    w.ClearIt->trigger();
    EXPECT_TRUE(CancelFlag);
    EXPECT_EQ(Tree(w), before);
    // The wizard command does not start after a cancelled Clear.
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    // The wizard command runs the same Clear first. The scripted Cancel being used up shows that
    // it asked.
    w.TempWiz->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes");
    // The second Clear command takes the same path. No drops the changes and goes on, so
    // CancelFlag, left up by the two cancelled attempts, has to come down.
    w.FloatClear->trigger();
    EXPECT_FALSE(CancelFlag);
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
    EXPECT_EQ(w.TreeHost->NodeKey(w.SelectedNode), "M");
    // The Clear removes the ADM groups too, so this flag must be down for the next opened file to
    // bring them back.
    EXPECT_FALSE(w.ADMNodesAdded);
    // Clear takes nodes away, not records: the row still holds the path, so row numbers taken
    // earlier stay valid.
    EXPECT_EQ(TemplateFiles[size_t(f)].Name, a);
    // The same file read again is a new record beside the old one.
    OpenAdm(w, "a.adm", Adm("Alpha"));
    // Seven lines: the two roots, the two ADM groups, the machine and user file nodes, and the
    // category Alpha. The old record adds no nodes.
    EXPECT_EQ(Tree(w).size(), 7);
    EXPECT_GT(FileRow(a), 0);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(ZMainScreenFilesTest, AddExistingADMXFilesLoadsTheCheckedFileWithItsPrerequisite) {
    // The ADMX files must lie in the store before the command looks there for files to list.
    PlaceCatalogue();
    ZMainScreen& w = Window();
    // Cancelled in the dialog: nothing loads, the caption stays.
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            static_cast<ZADMXfileForm*>(d)->Command2->click();
            return 0;
        },
        "ZADMXfileForm");
    w.LoadADMXBut->trigger();
    EXPECT_EQ(w.windowTitle(), "Quintal");
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
    // The mode switches when the command starts, not when a file is loaded, so it holds after a
    // cancel too.
    EXPECT_TRUE(ADMXEditing);

    QStringList headers;
    // alpha alone is ticked; base has to come along because alpha uses it.
    ChooseADMX({"alpha"}, &headers);
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(headers.contains("Using Prefix - Namespace"));
    const qint32 alpha = FileRow("alpha"), base = FileRow("base");
    EXPECT_EQ(TemplateFiles[size_t(alpha)].ExplicitMark, 2);
    EXPECT_EQ(TemplateFiles[size_t(base)].LoadMark, 2);
    // A file chosen shows the files it uses too.
    EXPECT_EQ(TemplateFiles[size_t(base)].ExplicitMark, 2);
    EXPECT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(alpha)));
    EXPECT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(base)));
    // Prerequisites are followed one way: dep uses base as well, but loading base does not bring
    // dep in.
    EXPECT_FALSE(w.TreeHost->FindNode("MF-A" + QString::number(FileRow("dep"))));
    // Unlike an opened .adm file, an ADMX file does not put its path in the caption.
    EXPECT_EQ(w.windowTitle(), "Quintal");
    // The file that was ticked is recorded, and base, which came along with it, is not.
    EXPECT_EQ(ReadMRUList(), QStringList({Store + "\\alpha.admx"}));
    EXPECT_EQ(MenuEntries(w).size(), 1);

    // After Clear the file counts as not shown and loads again.
    w.ClearIt_Click();
    ChooseADMX({"alpha"});
    w.LoadADMXBut_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The row number from before the Clear still fits: an ADMX file is loaded again into its
    // catalogue record, whereas an .adm file gets a new one.
    EXPECT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(alpha)));
}

TEST_F(ZMainScreenFilesTest, AFolderWithoutADMXFilesIsNamedAndNoEmptyDialogFollows) {
    // The folder has to exist and be empty, so that the message is about missing files and not
    // about a missing folder.
    QDir().mkpath(ToLinuxPath(Store));
    ZMainScreen& w = Window();
    // Drops what opening the window recorded, so the count of one prompt below is the command's
    // own.
    testworld::Ui().Clear();
    // The box alone: no dialog follows it.
    testworld::Ui().AnswerMsgBox(vbOK, "No ADMX Files were located in 'C:\\Store'");
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(testworld::Ui().Prompts().size(), 1u);
    // An empty folder ends like a cancelled command for any caller that looks at CancelFlag.
    EXPECT_TRUE(CancelFlag);
    EXPECT_EQ(w.windowTitle(), "Quintal");
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
}

TEST_F(ZMainScreenFilesTest, AFolderLoadGathersItsMessagesIntoOneList) {
    // Two templates whose language files are missing: a message each.
    for (const char* f : {"base.admx", "dep.admx"})
        Place(Store + "\\" + f, FixtureBytes("admx/catalogue/" + QString::fromLatin1(f)));
    ZMainScreen& w = Window();
    // The selection dialog is scripted before the message list, the order in which the two open.
    ChooseADMX({"base", "dep"});
    QStringList listed;
    QString caption;
    // The handler captures by reference, which is fine as it runs inside the trigger below while
    // listed and caption still exist. The texts must be copied before the OK click, while the
    // dialog is there to be read.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* m = qobject_cast<LoadMessages*>(d);
            EXPECT_NE(m, nullptr);
            if (!m) return 0;
            caption = m->windowTitle();
            for (int r = 0; r < m->List1->count(); ++r) listed << m->List1->item(r)->text();
            m->OKButton->click();
            return 1;
        },
        "LoadMessages");
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // No box of its own came before the list.
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(caption, "ADMX Load Messages");
    // An assertion that ends the test, since the lines below index both entries.
    ASSERT_EQ(listed.size(), 2) << listed.join("\n").toStdString();
    EXPECT_TRUE(listed[0].contains("base")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].contains("dep")) << listed[1].toStdString();
}

TEST_F(ZMainScreenFilesTest, ElevenOpenedFilesLeaveTenEntriesAndAMissingOneStaysFirst) {
    ZMainScreen& w = Window();
    QStringList paths;
    // Opened as t1 to t11, one more than the list holds, so t1 has to drop off the end.
    for (int i = 1; i <= 11; ++i) paths << OpenAdm(w, QString("t%1.adm").arg(i), Adm(QString("C%1").arg(i)));
    QStringList expected;
    // File number i is at paths[i - 1], so the list runs from paths[10], t11, down to paths[1],
    // t2.
    for (int i = 11; i >= 2; --i) expected << paths[i - 1];
    EXPECT_EQ(ReadMRUList(), expected);
    // The list must be in the registry as well as in the menu. The value names have two blanks
    // before the number, and slots count from 1 while expected counts from 0.
    for (int slot = 1; slot <= 10; ++slot)
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\Morvit\\Quintal\\MRU", QString("List  %1").arg(slot),
                               MayExist, IgnoreAccessDenied, false),
                  expected[slot - 1]);
    // Eleven actions stand for ten entries, because slot 0 is not one of them.
    ASSERT_EQ(w.MRU.size(), 11u);
    EXPECT_EQ(w.MRU[1]->data().toString(), paths[10]);
    EXPECT_EQ(w.MRU[10]->data().toString(), paths[1]);

    // Slot 4 chosen: it moves to the top and opens again.
    const QString fourth = expected[3];
    testworld::Ui().AnswerMsgBox(vbOK, "This file is already loaded");
    // Slot 4 holds expected[3], which is t8. The file is still loaded, so the message comes
    // instead of a second record, and the entry moves to the top all the same.
    w.MRU[4]->trigger();
    EXPECT_EQ(ReadMRUList().first(), fourth);
    EXPECT_EQ(w.MRU[1]->data().toString(), fourth);
    EXPECT_EQ(CurrentFileName, fourth);

    // A file deleted meanwhile: its message, and it stays first.
    QFile::remove(ToLinuxPath(paths[5]));
    int slot = 0;
    // The move above may have shifted the entries, so the slot is looked up by path. A result of 0
    // means not found and must not be used as an index.
    for (size_t i = 1; i < w.MRU.size(); ++i)
        if (w.MRU[i]->data().toString() == paths[5]) slot = int(i);
    ASSERT_GT(slot, 0);
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate file '" + paths[5] + "'");
    const size_t records = TemplateFiles.size();
    // t6 is still loaded from before, yet the message expected is the one for a missing file. No
    // record may be added, and the dead entry is moved to the top and not removed.
    w.MRU[size_t(slot)]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ReadMRUList().first(), paths[5]);
    EXPECT_EQ(w.MRU[1]->data().toString(), paths[5]);
    EXPECT_EQ(TemplateFiles.size(), records);
}

TEST_F(ZMainScreenFilesTest, ARecentADMXEntryOpensTheFileAndItsPrerequisites) {
    PlaceCatalogue();
    ZMainScreen& w = Window();
    // The entry is written in another case than the file's name, and it must still lead to the
    // catalogue's alpha row.
    w.AddMRUList(Store + "\\Alpha.Admx");
    w.MRU[1]->trigger();
    const qint32 alpha = FileRow("alpha");
    EXPECT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(alpha)));
    EXPECT_EQ(TemplateFiles[size_t(FileRow("base"))].LoadMark, 2);
    // Chosen again while shown: the already-loaded message, the tree as it was.
    const QStringList tree = Tree(w);
    // Whatever the first load left is dropped and strict boxes are set, so the message scripted
    // next is the one this second choice has to bring.
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().AnswerMsgBox(vbOK, "is already loaded");
    w.MRU[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
}

TEST_F(ZMainScreenFilesTest, AFileChosenInTheDialogIsShownAndKeptInTheProgramsOwnForm) {
    ZMainScreen& w = Window();
    const QString path = Place("C:\\Templates\\a.adm", Adm("Alpha"));
    // The dialog gives the path of this computer, inside the world.
    testworld::Ui().AnswerFile(ToLinuxPath(path));
    // The dialog answered with a path of the host system. Caption, CurrentFileName, record, recent
    // list and menu must all show the C: form, or the same file would be known under two names.
    w.AddFile->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(w.windowTitle(), "Quintal - C:\\Templates\\a.adm");
    EXPECT_EQ(CurrentFileName, path);
    ASSERT_GT(FileRow(path), 0);
    EXPECT_EQ(ReadMRUList(), QStringList({path}));
    EXPECT_EQ(MenuEntries(w), QStringList({MRUCaption(path) + "=" + path}));
    // The node shows the bare file name; the folder appears in the caption and in the stored path.
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->FindNode("MF-A" + QString::number(FileRow(path)))), "a.adm");
}

TEST_F(ZMainScreenFilesTest, TheSampleGPOsBaselineTemplateOpensWithAddExistingADMFile) {
    ZMainScreen& w = Window();
    const QString path = Place("C:\\Templates\\baseline.adm",
                               FixtureBytes("../../data/Sample/morvitdom/{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}/Adm/"
                                            "baseline.adm"));
    testworld::Ui().AnswerFile(path);
    w.AddFile->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // No message box at all means the parser took the whole template without a complaint.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    const qint32 f = FileRow(path);
    ASSERT_GT(f, 0);
    // Its first category with a policy lists it with its texts and values.
    TreeNodeId category = 0;
    // Clicks through the machine categories until one fills the policy list. The loop ends there,
    // so the window still shows that category when the checks below read it.
    for (QTreeWidgetItemIterator it(w.tree); *it && !category; ++it) {
        const TreeNodeId n = w.TreeHost->IdOf(*it);
        const QString key = w.TreeHost->NodeKey(n);
        if (!key.startsWith("MC")) continue;
        w.tree_NodeClick(n);
        if (w.PolView->topLevelItemCount() > 0) category = n;
    }
    ASSERT_NE(category, 0);
    // No policy row was clicked: choosing the category already selects a policy and fills its
    // explanation and key list.
    EXPECT_FALSE(w.Explain->toPlainText().isEmpty());
    EXPECT_GT(w.ViewKeys->topLevelItemCount(), 0);
    EXPECT_TRUE(w.ViewKeys->topLevelItem(0)->text(0).startsWith("Machine\\Software\\Policies\\"));
}

TEST_F(ZMainScreenFilesTest, EditPolicyWarnsOfAConfiguredPolicyUnlessTheSearchRuns) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", Adm("Apps"));
    w.tree_NodeClick(w.TreeHost->FindNode("MC1-A" + QString::number(FileRow(path))));
    // Clicking the category has selected its policy. The index is checked first because the next
    // line uses it on PolicyArray.
    ASSERT_GT(w.PolicySelected, 0);
    // A single state is enough to make the policy count as configured, which brings up the
    // warning.
    PolicyArray[size_t(w.PolicySelected)].States.assign(1, 1);
    testworld::Ui().AnswerMsgBox(vbCancel, "This policy is already configured.");
    // Cancel at the warning stops the command before the editor; no ZFullEdit answer is queued for
    // this run.
    w.EditPol->trigger();
    EXPECT_TRUE(CancelFlag);
    // Going on opens the editor; a cancelled edit marks nothing.
    auto cancelEdit = [](QDialog* d) {
        // Closes the editor by its own Cancel button, so the cancel code in the form runs as it
        // does for a user.
        if (auto* e = qobject_cast<ZFullEdit*>(d)) e->CancelIt->click();
        return 0;
    };
    testworld::Ui().AnswerMsgBox(vbOK, "Do you wish to continue with the edit?");
    testworld::Ui().AnswerModal(cancelEdit, "ZFullEdit");
    w.EditPol->trigger();
    EXPECT_TRUE(CancelFlag);
    EXPECT_FALSE(TemplateFiles[size_t(FileRow(path))].Changed);
    // With the message off, the editor is the one thing scripted: the policy is still configured,
    // but no warning may come.
    w.DisableMessage = true;
    testworld::Ui().AnswerModal(cancelEdit, "ZFullEdit");
    w.EditPol->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The caller's name is set for the length of an edit and must be empty again afterwards, also
    // when the edit was cancelled.
    EXPECT_TRUE(EditCallerName.isEmpty());
}

TEST_F(ZMainScreenFilesTest, ASavedEditMarksTheFileAndShowsTheNewTitle) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "a.adm", Adm("Apps"));
    const qint32 file = FileRow(path);
    w.tree_NodeClick(w.TreeHost->FindNode("MC1-A" + QString::number(file)));
    ASSERT_GT(w.PolicySelected, 0);
    // Lowered by hand, so that the flag checked after the edit can have been raised only by the
    // save.
    TemplateFiles[size_t(file)].Changed = false;
    QString caller;
    // EditCallerName is read inside the handler because it is emptied again once the edit is over.
    // The title must be typed before the Save click, which closes the form with its result.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* e = qobject_cast<ZFullEdit*>(d);
            caller = EditCallerName;
            e->HeadTitle->setText("Renamed policy");
            e->SaveIt->click();
            return int(e->result());
        },
        "ZFullEdit");
    w.EditPol->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(caller, "ZMainScreen");
    EXPECT_TRUE(TemplateFiles[size_t(file)].Changed);
    ASSERT_GT(w.PolView->topLevelItemCount(), 0);
    // The list is filled again after the save, so the row shows the new title and not the one read
    // from the file.
    EXPECT_EQ(w.PolView->topLevelItem(0)->text(0), "Renamed policy");
    // While the template wizard runs the editor is made hidden for it.
    WizardActive = true;
    // No modal answer is queued: in wizard mode the form is not run as a dialog but left in
    // WizardPolicyEditor for the wizard to use.
    w.EditPol->trigger();
    // The flag is global and is put back before the assertion, which could end the test early and
    // leave it set for later ones.
    WizardActive = false;
    ASSERT_TRUE(WizardPolicyEditor);
    EXPECT_FALSE(WizardPolicyEditor->isVisible());
    EXPECT_EQ(CancelFlag, 0);
}

TEST_F(ZMainScreenFilesTest, CheckIfLoadedLooksForThePolicySetsMachineNode) {
    ZMainScreen& w = Window();
    bool loaded = false;
    // The answer comes back through the second argument. No node has the key MP-P7 yet, so it
    // stays false.
    w.CheckIfLoaded(7, loaded);
    EXPECT_FALSE(loaded);
    // A bare node with the right key is enough, with no policy set behind it: the check looks at
    // the tree and not at stored records.
    w.TreeHost->AddNode(w.TreeHost->FindNode("M"), "MP-P7", "Policy", 9, 9);
    w.CheckIfLoaded(7, loaded);
    EXPECT_TRUE(loaded);
}

}  // namespace

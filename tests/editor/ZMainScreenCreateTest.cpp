// The template editor window's Create Category (by position in .adm files,
// by level through the Add a Category dialog in ADMX files) and Create
// Policy with its edit, cancelled or not.
#include "ZMainScreenCommandsTestSupport.h"

#include "editor/ZSelNewCat.h"
#include "policyeditor/ZFullEdit.h"
#include "writers/SaveADMFile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>

using namespace editortest;

namespace {

// Runs the window's create commands with queued answers and checks where the new category or
// policy lands in the tree, the model's chains and the clipboards. For .adm files a plain input
// box asks the name and CreateCat 0, 1 and 2 choose the position; for ADMX files CreateCat 3 and 4
// open ZSelNewCat for the selected level or the one below. A created category is the last entry of
// Categories, and a created policy has the number PolicyCount. After the catalogue is loaded, Apps
// is category 4 in file row 4; with the .adm file alone it is category 1 in row 1.
const char* const kTwo =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY First\r\n    VALUENAME A\r\n  END POLICY\r\n"
    "  POLICY Second\r\n    VALUENAME B\r\n  END POLICY\r\n"
    "END CATEGORY\r\n"
    "CATEGORY Other\r\nEND CATEGORY\r\n";

// Adds scripted answers for the two modal dialogs that the create commands open. They have to be
// queued before the command runs, since the command does not return until its dialog has closed.
class ZMainScreenCreateTest : public CommandsTest {
protected:
    // Looks the row up by path because it varies: 1 when the .adm file is opened alone, 4 after
    // the three catalogue files.
    static qint32 Adm() { return FileRow("C:\\Templates\\a.adm"); }
    // Answers the Add a Category dialog through its controls: the rows it
    // offered go to `offered`; then `act` answers it.
    void AnswerDialog(std::function<void(ZSelNewCat&)> act) {
        // The handler runs later, inside the dialog's modal call, so `act` is copied into it.
        // Anything `act` itself captures by reference must live until the command returns.
        testworld::Ui().AnswerModal(
            [this, act](QDialog* d) {
                auto* dialog = qobject_cast<ZSelNewCat*>(d);
                EXPECT_NE(dialog, nullptr);
                if (!dialog) return 0;
                // The rows are recorded before `act` closes the dialog, and the list is cleared
                // first, so `offered` describes only the latest opening. A row reads
                // file|category, for example "base|Base Root".
                offered.clear();
                for (int r = 0; r < dialog->ListView1->topLevelItemCount(); ++r)
                    offered << dialog->ListView1->topLevelItem(r)->text(0) + "|" +
                                   dialog->ListView1->topLevelItem(r)->text(1);
                existingEnabled = dialog->Option1[1]->isEnabled();
                act(*dialog);
                // Passes on the result the dialog's own buttons set, so the window sees the same
                // outcome as with a real user.
                return dialog->result();
            },
            "ZSelNewCat");
    }
    // Chooses the new-name option, then types, then accepts. The order matters because the option
    // may start on the existing categories and the accept button depends on what is entered.
    static void TypeNew(ZSelNewCat& d, const QString& name) {
        d.Option1[0]->click();
        d.Text1->setText(name);
        d.Command1[0]->click();
    }
    // Cancels through the editor's own button, so its cancel handling runs as it would for a user,
    // instead of just rejecting the dialog.
    static int CancelEdit(QDialog* d) {
        if (auto* e = qobject_cast<ZFullEdit*>(d)) e->CancelIt->click();
        return 0;
    }
    QStringList offered;
    bool existingEnabled = false;
};

TEST_F(ZMainScreenCreateTest, EachAdmPlacementPutsTheNewCategoryWhereItSays) {
    struct Case {
        int index;
        QStringList fileChildren;
        QStringList appsChildren;
    };
    // Apps is selected in each case: 0 puts the new category at the head of the level, 1 inside
    // Apps, and 2 directly after it, before Other.
    const Case cases[] = {
        {0, {"New one", "Apps", "Other"}, {}},
        {1, {"Apps", "Other"}, {"New one"}},
        {2, {"Apps", "New one", "Other"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ZMainScreen& w = Window();
        w.show();
        // A widget has keyboard focus only in the active window, so without this the hasFocus
        // check below could not succeed.
        QApplication::setActiveWindow(&w);
        OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kTwo)));
        const qint32 adm = Adm();
        TemplateFiles[size_t(adm)].Changed = false;
        Click(w, "MC1-A" + QString::number(adm));
        EXPECT_TRUE(w.CreateCat[size_t(c.index)]->isVisible());
        EXPECT_FALSE(w.CreateCat[3]->isVisible());
        // The surrounding spaces are trimmed for an .adm name: the node's caption is expected as
        // "New one".
        testworld::Ui().AnswerInput(QStringLiteral("  New one  "), "Enter the text for the new Category");
        w.CreateCat[size_t(c.index)]->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        EXPECT_FALSE(CancelFlag);
        const TreeNodeId file = Node(w, "MF-A" + QString::number(adm));
        EXPECT_EQ(ChildTexts(w, file), c.fileChildren);
        EXPECT_EQ(ChildTexts(w, Node(w, "MC1-A" + QString::number(adm))), c.appsChildren);
        const qint32 made = qint32(Categories.size()) - 1;
        EXPECT_EQ(Key(w, w.SelectedNode), "MC" + QString::number(made) + "-A" + QString::number(adm));
        EXPECT_EQ(w.TreeHost->NodeText(w.SelectedNode), "New one");
        EXPECT_EQ(Categories[size_t(made)].FirstPolicy[0], 0);
        // The whole name is selected and the box has the focus, so the user can type a different
        // name straight away.
        EXPECT_EQ(w.CatName->selectedText(), "New one");
        EXPECT_TRUE(w.CatName->hasFocus());
        EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
        // A successful creation leaves one entry on the category clipboard, which is why the
        // cancelled case below checks that a copied category survives.
        EXPECT_EQ(w.CategoryClipboard.size(), 1u);
        // Each case starts again with an empty model and a new window, so Apps is category 1 and
        // the clipboard holds nothing from the case before.
        delete TheZMainScreen.data();
        ResetTemplateModel();
    }
}

TEST_F(ZMainScreenCreateTest, AddACategoryOpensOverTheMiddleOfTheMaximisedWindow) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    w.showMaximized();
    // Maximising takes effect only once the window system has handled it, so the window's geometry
    // is read after the window has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Click(w, "MC3-A3");
    QRect placed;
    AnswerDialog([&](ZSelNewCat& d) {
        // The position is taken while the dialog is open, because it may no longer exist once the
        // command has returned.
        placed = d.geometry();
        d.Command1[1]->click();
    });
    w.CreateCat_Click(4);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const QRect owner = w.frameGeometry();
    // QRect centres are whole numbers, so halving an odd size can shift either one; the check
    // allows two pixels.
    EXPECT_LE(std::abs(placed.center().x() - owner.center().x()), 2) << placed.x();
    EXPECT_LE(std::abs(placed.center().y() - owner.center().y()), 2) << placed.y();
    EXPECT_TRUE(w.screen()->availableGeometry().contains(placed));
}

TEST_F(ZMainScreenCreateTest, ABlankAdmNameOrACancelledDialogCreatesNothing) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    Click(w, "MC4-A4");
    // Puts Apps on the clipboard beforehand, so the test can tell an untouched clipboard from an
    // empty one.
    w.CopyCat_Click();
    const QStringList tree = Tree(w);
    const size_t categories = Categories.size();
    testworld::Ui().AnswerInput(QStringLiteral("   "), "Enter the text for the new Category");
    w.CreateCat_Click(2);
    EXPECT_TRUE(CancelFlag);
    // std::nullopt stands for cancelling the input box, as distinct from confirming a blank name.
    // Both set CancelFlag and create nothing.
    testworld::Ui().AnswerInput(std::nullopt, "Enter the text for the new Category");
    w.CreateCat_Click(2);
    EXPECT_TRUE(CancelFlag);
    Click(w, "MC3-A3");
    AnswerDialog([](ZSelNewCat& d) { d.Command1[1]->click(); });
    w.CreateCat_Click(4);
    EXPECT_TRUE(CancelFlag);
    EXPECT_TRUE(w.LocalTempstr.isEmpty());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    // An unchanged tree alone would not be enough: a category added to the model and then left out
    // of the tree would show up in this count.
    EXPECT_EQ(Categories.size(), categories);
    ASSERT_EQ(w.CategoryClipboard.size(), 1u);  // the copied category stays
    EXPECT_EQ(w.CategoryClipboard[0].CatText, "Apps");
    EXPECT_FALSE(TemplateFiles[size_t(FileRow("dep"))].Changed);
}

TEST_F(ZMainScreenCreateTest, ANewADMXCategoryGoesUnderEveryBranchOfItsLevelEvenBesideOneOfItsName) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 dep = FileRow("dep");
    for (const char* name : {"Zeta", "Alpha", "Zeta"}) {
        // Selected again each time because a creation moves the selection to the new category, and
        // the next one would otherwise go inside it.
        Click(w, "UC1-A3");  // Base Root under dep: Zeta Shared and Dep Category below
        AnswerDialog([name](ZSelNewCat& d) { TypeNew(d, name); });
        w.CreateCat[4]->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
    // Each at the first child that sorts after it (the level as loaded has
    // Dep Category last).
    const QStringList children = {"Alpha", "Zeta", "Zeta", "Zeta Shared", "Dep Category"};
    EXPECT_EQ(ChildTexts(w, Node(w, "MC1-A3")), children);
    EXPECT_EQ(ChildTexts(w, Node(w, "UC1-A3")), children);
    const qint32 made = qint32(Categories.size()) - 1;
    // The new category belongs to dep, whose branch was selected, although its parent is base's
    // category 1.
    EXPECT_EQ(Categories[size_t(made)].OwnerFile, dep);
    EXPECT_EQ(Categories[size_t(made)].Parent, 1);
    EXPECT_EQ(Categories[size_t(made)].ParentRef, "BaseRoot");
    // A new category is put at the head of its file's chain, so the last one made comes first.
    EXPECT_EQ(TemplateFiles[size_t(dep)].FirstCategory, made);
    // The category appears under both roots, but the selection stays on the User side, where the
    // command was given.
    EXPECT_EQ(Key(w, w.SelectedNode), "UC" + QString::number(made) + "-A3");
    EXPECT_TRUE(TemplateFiles[size_t(dep)].Changed);
}

TEST_F(ZMainScreenCreateTest, TheDialogOffersTheFilesAndReferencedCategoriesNotYetAtTheLevel) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 alpha = FileRow("alpha");
    // alpha's User side shows nothing: base's top-level category is offered.
    Click(w, "UF-A" + QString::number(alpha));
    AnswerDialog([](ZSelNewCat& d) {
        // With something to offer, the dialog opens on the existing categories and can be accepted
        // at once; a double click on the list does the same as the button.
        EXPECT_TRUE(d.Option1[1]->isChecked());
        EXPECT_TRUE(d.Command1[0]->isEnabled());
        d.ListView1_DblClick();
    });
    const size_t categories = Categories.size();
    w.CreateCat_Click(4);
    EXPECT_EQ(offered, QStringList({"base|Base Root"}));
    // Choosing an existing category only adds a node for it: no new entry is made, and alpha is
    // not marked as changed because nothing in it has been edited yet.
    EXPECT_EQ(Categories.size(), categories);
    const TreeNodeId added = Node(w, "UC1-A" + QString::number(alpha));
    ASSERT_NE(added, 0);
    EXPECT_EQ(w.TreeHost->Parent(added), Node(w, "UF-A" + QString::number(alpha)));
    EXPECT_EQ(w.SelectedNode, added);
    EXPECT_FALSE(TemplateFiles[size_t(alpha)].Changed);

    // "This level" lists the parent's level and attaches there: nothing of
    // it is left to offer now.
    Click(w, "UC1-A" + QString::number(alpha));
    AnswerDialog([](ZSelNewCat& d) {
        EXPECT_FALSE(d.Option1[1]->isEnabled());
        EXPECT_FALSE(d.Command1[0]->isEnabled());
        // A name of spaces alone cannot be accepted, either by the button, which stays disabled,
        // or by key 13 in the text box.
        d.Text1->setText("   ");
        EXPECT_FALSE(d.Command1[0]->isEnabled());
        d.Text1_KeyDown(13);
        EXPECT_TRUE(d.isVisible() || d.result() == 0);
        d.Text1->setText(" Spaced");
        EXPECT_TRUE(d.Command1[0]->isEnabled());
        d.Text1_KeyDown(13);
    });
    w.CreateCat_Click(3);
    EXPECT_TRUE(offered.isEmpty());
    // The leading space is kept here, unlike in an .adm name, and it sorts " Spaced" before "Base
    // Root".
    EXPECT_EQ(ChildTexts(w, Node(w, "UF-A" + QString::number(alpha))), QStringList({" Spaced", "Base Root"}));
}

TEST_F(ZMainScreenCreateTest, ADeletedCategoryIsNeverOfferedAgain) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 dep = FileRow("dep");
    Click(w, "MF-A3");
    AnswerDialog([](ZSelNewCat& d) { TypeNew(d, "Fresh"); });
    w.CreateCat_Click(4);
    const qint32 fresh = qint32(Categories.size()) - 1;
    ASSERT_EQ(w.TreeHost->NodeText(w.SelectedNode), "Fresh");
    // Created from the Machine side, Fresh also gets a node on the User side, and that is why its
    // deletion asks a second question about both.
    EXPECT_NE(Node(w, "UC" + QString::number(fresh) + "-A3"), 0);
    Click(w, "MC" + QString::number(fresh) + "-A3");
    testworld::Ui().AnswerMsgBox(vbYes, "Please confirm you wish to delete this Category");
    testworld::Ui().AnswerMsgBox(vbYes, "Removing this category will remove the Category from both");
    w.DelCat->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    for (const char* side : {"MF-A3", "UF-A3"}) {
        Click(w, side);
        // Only the offered rows matter here, so the dialog is cancelled and the first side leaves
        // nothing behind that could affect the second.
        AnswerDialog([](ZSelNewCat& d) { d.Command1[1]->click(); });
        w.CreateCat_Click(4);
        EXPECT_FALSE(offered.contains("dep|Fresh")) << side;
    }
    // The entry of a deleted category stays in Categories, so it must be unlinked from dep's chain
    // for walks like this one to pass it by.
    for (qint32 c = TemplateFiles[size_t(dep)].FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile)
        EXPECT_NE(c, fresh);
}

TEST_F(ZMainScreenCreateTest, ArchivedADMXFilesRefuseNewCategoriesAndPolicies) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 dep = FileRow("dep");
    TemplateFiles[size_t(dep)].Source = 0;
    Click(w, "MC3-A3");
    const QStringList tree = Tree(w);
    const qint32 policies = PolicyCount;
    // Both refusals come before any name is asked: no input or dialog answer is queued, and the
    // tree, the policy count and the file's mark stay as they were.
    testworld::Ui().AnswerMsgBox(
        vbOK, "This entry is from an archived ADMX file and so additional Categories cannot be created");
    w.CreateCat_Click(4);
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "This Category is from an archived ADMX file and so a new policy cannot be added");
    w.CreatePol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    EXPECT_EQ(PolicyCount, policies);
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
}

TEST_F(ZMainScreenCreateTest, ANewAdmPolicyIsOwnedByTheFileAndACancelledEditTakesItOutAgain) {
    ZMainScreen& w = Window();
    OpenAdm(w, "a.adm", ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 adm = Adm();
    TemplateFiles[size_t(adm)].Changed = false;
    Click(w, "MC1-A1");
    ClickRow(w, 1);
    // Remembers the selected policy, since creating the new one moves the selection on to it.
    const qint32 first = w.PolicySelected;
    // Kept (the template wizard's editor takes it): after the selected
    // policy, owned by the file.
    WizardActive = true;
    testworld::Ui().AnswerInput(QStringLiteral("Middle"), "Enter the text for the new Policy");
    w.CreatePol->trigger();
    WizardActive = false;
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_TRUE(WizardPolicyEditor);
    EXPECT_EQ(WizardPolicyEditor->HeadTitle->text(), "Middle");
    EXPECT_FALSE(CancelFlag);
    const qint32 made = PolicyCount;
    EXPECT_EQ(PolicyTexts(w), QStringList({"First", "Middle", "Second"}));
    EXPECT_EQ(SelectedRow(w), 2);
    // The new policy is linked directly after the selected one, giving First, Middle, Second. The
    // list, the chain and the generated file text must agree on that order.
    EXPECT_EQ(PolicyArray[size_t(first)].NextPolicy, made);
    EXPECT_EQ(PolicyArray[size_t(made)].OwnerFile, adm);
    EXPECT_TRUE(TemplateFiles[size_t(adm)].Changed);
    bool ok = false;
    const QString text = ADMFileText(adm, *w.TreeHost, ok);
    EXPECT_LT(text.indexOf("POLICY First"), text.indexOf("POLICY Middle"));
    EXPECT_LT(text.indexOf("POLICY Middle"), text.indexOf("POLICY Second"));

    // Cancelled: the list and the mark as before, the policy in the clipboard.
    TemplateFiles[size_t(adm)].Changed = false;
    testworld::Ui().AnswerInput(QStringLiteral("Dropped"), "Enter the text for the new Policy");
    testworld::Ui().AnswerModal([](QDialog* d) { return qobject_cast<ZFullEdit*>(d)->CancelIt->click(), 0; },
                                "ZFullEdit");
    w.CreatePol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(CancelFlag);
    EXPECT_EQ(PolicyTexts(w), QStringList({"First", "Middle", "Second"}));
    // The mark must go back to what it was before the command: adding the policy would set it, but
    // the cancelled edit has undone that addition.
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    // The policy taken out is kept on the policy clipboard, so the user can still paste it.
    EXPECT_EQ(TemplateText(PolicyArray[size_t(w.PolicyClipboard)].DisplayName), "Dropped");
    EXPECT_TRUE(w.PastePol->isEnabled());
}

TEST_F(ZMainScreenCreateTest, APolicyNotFoundInItsListOpensNoEditorButTheNextCreateDoes) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    const qint32 dep = FileRow("dep");
    // The active-only list hides a new policy (it is not configured).
    w.ShowActiveOnly = true;
    Click(w, "MC3-A3");
    testworld::Ui().AnswerInput(QStringLiteral("Hidden"), "Enter the text for the new Policy");
    // Two messages follow one another: the new policy is not found in the list, and then it cannot
    // be selected. No editor answer is queued, as DontEdit holds the editor back.
    testworld::Ui().AnswerMsgBox(vbOK, "Error Adding New Policy. Please report to Morvit for support");
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected error. Cannot reselect Policy");
    w.CreatePol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(w.DontEdit);
    const qint32 hidden = PolicyCount;
    EXPECT_EQ(PolicyArray[size_t(hidden)].OwnerFile, dep);
    // Only the list hides the policy. In the model it was added normally and is the first in
    // category 3's Machine chain.
    EXPECT_EQ(Categories[3].FirstPolicy[0], hidden);

    w.ShowActiveOnly = false;
    Click(w, "MC3-A3");
    testworld::Ui().AnswerInput(QStringLiteral("Shown"), "Enter the text for the new Policy");
    testworld::Ui().AnswerModal(CancelEdit, "ZFullEdit");
    w.CreatePol_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The second creation must clear DontEdit, or the one failure would keep the editor shut from
    // then on. Its cancelled edit removes Shown, which leaves Hidden alone in the list.
    EXPECT_FALSE(w.DontEdit);
    EXPECT_EQ(PolicyTexts(w), QStringList({"Hidden"}));
}

TEST_F(ZMainScreenCreateTest, TheAddACategoryDialogShowsWholeAtItsOpeningSize) {
    ZMainScreen& w = WithCatalogueAndAdm(ToCodePage(QString::fromLatin1(kTwo)));
    Click(w, "UF-A1");
    // Set by hand because the dialog is built directly here and not through a create command. It
    // is shown without a modal loop, so the test can measure it while it is open.
    w.Parentkey = "UF-A1";
    ZSelNewCat dialog(w);
    dialog.show();
    const QRect inside = dialog.rect();
    // Only direct children are compared, because a widget's geometry is relative to its parent and
    // a nested one could not be held against the dialog's own rectangle.
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(inside.contains(child->geometry())) << child->objectName().toStdString();
        // A label's whole text fits: its lines at its width within its height.
        if (auto* label = qobject_cast<QLabel*>(child)) {
            // A wrapped label grows in height as it gets narrower, so its need is measured at its
            // actual width. An unwrapped one has a fixed size and must also fit in width, which is
            // checked below.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_LE(needed, label->height()) << label->objectName().toStdString();
            if (!label->wordWrap()) {
                EXPECT_LE(label->sizeHint().width(), label->width());
            }
        }
    }
    // Saves a picture of the dialog when the variable names a file, for looking at by eye; it has
    // no effect on the result of the test.
    if (const QByteArray to = qgetenv("OLTRANE_SHOT"); !to.isEmpty()) dialog.grab().save(QString::fromLocal8Bit(to));
}

}  // namespace

// The template wizard through its windows: the five file choices of step 1
// (and their cancels), the category step's copy of the editor's tree, and
// whole runs over steps 3 to 6 that add or edit a policy, answered by the
// scripted Ui step by step.
#include "../editor/ZMainScreenTestSupport.h"

#include "TestPaths.h"
#include "acquisition/GpoModel.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZSelNewCat.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditText.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz1GetADM.h"
#include "policyeditor/Wiz1GetPol.h"
#include "policyeditor/Wiz2.h"
#include "policyeditor/Wiz3.h"
#include "policyeditor/Wiz4.h"
#include "policyeditor/Wiz5.h"
#include "policyeditor/Wiz5SelectType.h"
#include "policyeditor/Wiz6.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/ZSaveADMFiles.h"

#include "editor/LoadMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {
using namespace editortest;

// Plays the template wizard from its menu action to the saved file, with every window answered by
// a scripted step. RunWizard queues the answer for step 1 and triggers the action; inside each
// step the test queues the answer for the next window and then clicks the button that opens it, so
// the nesting of the lambdas mirrors the nesting of the dialogs. The wizard works on the main
// window's own tree and template arrays and on a shared WizardPolicyEditor, so tests check both
// the step's window and the editor behind it. This small template feeds most of the runs.
const char* const kApps =
    "CLASS MACHINE\r\n"
    "CATEGORY Apps\r\n  KEYNAME \"Software\\Apps\"\r\n"
    "  POLICY First\r\n    VALUENAME A\r\n  END POLICY\r\n"
    "  POLICY Second\r\n    VALUENAME B\r\n  END POLICY\r\n"
    "  CATEGORY Inner\r\n  END CATEGORY\r\n"
    "END CATEGORY\r\n"
    "CATEGORY Other\r\nEND CATEGORY\r\n"
    "CLASS USER\r\n"
    "CATEGORY Desk\r\n  KEYNAME \"Software\\Desk\"\r\n"
    "  POLICY Wallpaper\r\n    VALUENAME W\r\n  END POLICY\r\n"
    "END CATEGORY\r\n";

// A step gets the window as its own class, so it can reach the controls without a cast.
template <class T>
using Step = std::function<void(T&)>;

// Fixture with the helpers for scripted runs. An answer must be queued before the click that needs
// it, and RunWizard fails if any answer is left over, so a step that was expected but never opened
// is noticed too.
class WizStepsTest : public EditorTest {
public:
    void TearDown() override {
        // A finished run leaves this null, and deleting null does nothing. It matters when a test
        // ends with the editor still alive.
        delete WizardPolicyEditor;
        EditorTest::TearDown();
    }
    ScriptedUi& ui() { return testworld::Ui(); }
    // Answers the next modal window of class T with the step; the answer is
    // queued when the window before it acts, so the queue reads in the order
    // of the run.
    template <class T>
    void Next(Step<T> step) {
        // The step is captured by value because it runs long after Next has returned.
        ui().AnswerModal(
            [step](QDialog* d) {
                // If another class of window turns up, the cast gives null; the failure is then
                // reported by class name and the step is skipped.
                T* w = qobject_cast<T*>(d);
                EXPECT_NE(w, nullptr) << d->metaObject()->className();
                if (w) step(*w);
                // The step closes the window itself by clicking, and its result is passed on. A
                // step that clicks no closing button gives 0, the same as a cancel.
                return d->result();
            },
            QString::fromLatin1(T::staticMetaObject.className()));
    }
    QString PlaceApps() { return Place("C:\\Templates\\a.adm", ToCodePage(QString::fromLatin1(kApps))); }
    // Runs the wizard with step 1 answered by the step.
    void RunWizard(Step<Wiz1> first) {
        ZMainScreen& w = Window();
        // A tree that holds templates is cleared only after the question.
        const TreeNodeId machine = w.TreeHost->FindNode("M"), user = w.TreeHost->FindNode("U");
        if ((machine && w.TreeHost->FirstChild(machine)) || (user && w.TreeHost->FirstChild(user)))
            ui().AnswerMsgBox(vbYes, "The Template Wizard starts with an empty tree");
        Next<Wiz1>(first);
        // The whole wizard runs inside this call. Steps may therefore capture the caller's locals
        // by reference.
        w.TempWiz->trigger();
        // Checks after every run that each queued answer was used and that the wizard no longer
        // counts as active.
        EXPECT_TRUE(ui().AllAnswered()) << ui().Pending();
        EXPECT_FALSE(WizardActive);
    }
    // Step 1 takes the .adm file, step 2 selects the category, and step 3 is answered.
    void ToPolicies(const QString& category, Step<Wiz3> third) {
        const QString path = PlaceApps();
        RunWizard([this, path, category, third](Wiz1& w1) {
            ui().AnswerFile(path);
            Next<Wiz2>([this, category, third](Wiz2& w2) {
                // The category has to be selected before NextBut is clicked, because the button is
                // disabled until one is.
                w2.tree->setCurrentItem(Item(w2, category));
                Next<Wiz3>(third);
                w2.NextBut->click();
            });
            // This click opens the file dialog and then step 2, so both answers are queued before
            // it.
            w1.CreateBut[1]->click();
        });
    }
    static QTreeWidgetItem* Item(Wiz2& w2, const QString& text) {
        // Searches all levels for an exact text and expects a single hit, so the category names in
        // a test must differ.
        const auto found = w2.tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.isEmpty() ? nullptr : found[0];
    }
    static QStringList TreeLines(const QTreeWidget* tree) {
        QStringList out;
        // Walks the tree from the top, parents before children, and indents by two spaces for each
        // parent. "Inner" below "Apps" below "Machine" has two parents and so gets four spaces.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
        }
        return out;
    }
    // Joins the first cells of each row with a bar; with two columns a registry entry reads
    // "Software\\Apps|One".
    static QStringList Texts(const QTreeWidget* list, int columns = 1) {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << list->topLevelItem(r)->text(c);
            out << cells.join("|");
        }
        return out;
    }
    // The registry action editor answered with a value name (and key).
    void AnswerEntry(const QString& valueName, const QString& key = QString()) {
        Next<ZRegEdit>([valueName, key](ZRegEdit& e) {
            // Without a key the window keeps the one it offers, which in the Apps category is that
            // category's KEYNAME.
            if (!key.isEmpty()) e.RegKey->setText(key);
            e.RegKeyValueName->setText(valueName);
            e.Panel[0]->NumericOpt->setChecked(true);
            e.Panel[1]->NumericOpt->setChecked(true);
            e.OkCmd->click();
        });
    }
    // Returns the first policy with this display name, or 0 when there is none, as numbering
    // starts at 1.
    static qint32 PolicyNamed(const QString& name) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (TemplateText(PolicyArray[size_t(p)].DisplayName) == name) return p;
        return 0;
    }
    qint32 AppsFile() { return FileRow("C:\\Templates\\a.adm"); }
};

TEST_F(WizStepsTest, TheAdvicePreparesForTheGpoChoiceOnlyWithGpoData) {
    for (bool loaded : {false, true}) {
        GPODataLoaded = loaded;
        Wiz1 w;
        // The window is never shown here, so isVisible would be false in both passes. isVisibleTo
        // asks whether the button would appear if the window did.
        EXPECT_EQ(w.CreateBut[4]->isVisibleTo(&w), loaded);
        EXPECT_EQ(w.WizAdvice->text().endsWith(loaded ? "Note: Not all functions are available within this Wizard"
                                                      : " - Select an existing ADM file"),
                  true)
            << loaded;
        EXPECT_EQ(w.ADMName->text(), "None");
        EXPECT_FALSE(w.NextBut->isEnabled());
    }
}

TEST_F(WizStepsTest, EachFileChoiceReachesStepTwoNamingItsFileAndACancelLeavesTheEditorEmpty) {
    PlaceCatalogue();
    const QString apps = PlaceApps();
    struct Case {
        int choice;
        std::function<void(WizStepsTest&)> answer;  // the choice's own dialogs
        QString shown;                              // "ADM File:-" in step 2; empty: not reached
    };
    // Each row gives the index of the button in CreateBut, the answers to that choice's own
    // dialogs and the name step 2 should show. An empty file name or std::nullopt plays the
    // Cancel. A typed "fresh" is expected to become "fresh.admx".
    const Case cases[] = {
        {0, [](WizStepsTest&) {}, "Un-named"},
        {1, [apps](WizStepsTest& t) { t.ui().AnswerFile(apps); }, apps},
        {1, [](WizStepsTest& t) { t.ui().AnswerFile(QString()); }, QString()},
        {2, [](WizStepsTest& t) { t.ui().AnswerInput(QStringLiteral("fresh"), "name for the new ADMX file"); },
         "fresh.admx"},
        {2, [](WizStepsTest& t) { t.ui().AnswerInput(std::nullopt, "name for the new ADMX file"); }, QString()},
        {3,
         [](WizStepsTest& t) {
             // Ticks the one row named "dep" and confirms; the load messages that follow are
             // answered by the next step in the queue.
             t.Next<ZADMXfileForm>([](ZADMXfileForm& f) {
                 for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r)
                     if (f.ListView1->topLevelItem(r)->text(0) == "dep")
                         f.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
                 f.Command1->click();
             });
             // The catalogue fixture's deliberate faults: their messages in one window.
             t.Next<LoadMessages>([](LoadMessages& m) { m.OKButton->click(); });
         },
         "dep.admx"},
        {3, [](WizStepsTest& t) { t.Next<ZADMXfileForm>([](ZADMXfileForm& f) { f.Command2->click(); }); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        SCOPED_TRACE(c.shown.toStdString());
        QString reached, afterName;
        bool nextEnabled = false;
        // A real count cannot be negative, so -1 shows that step 2 did not open.
        int treeNodes = -1;
        RunWizard([&](Wiz1& w1) {
            CloseLoadReports();
            // The catalogue fixture's deliberate faults bring their boxes.
            ui().SetLenientMsgBoxes(c.choice == 3);
            // The choice's own dialogs come before step 2, so their answers are queued first.
            c.answer(*this);
            // After a cancel step 2 must not open. No answer is queued for it, as a leftover
            // answer would fail the run.
            if (!c.shown.isEmpty())
                Next<Wiz2>([&](Wiz2& w2) {
                    reached = w2.Template->text();
                    treeNodes = w2.tree->topLevelItemCount();
                });
            // The click returns once the choice's dialogs and step 2 have closed; step 1 is still
            // there, and its controls show what the choice left behind.
            w1.CreateBut[size_t(c.choice)]->click();
            afterName = w1.ADMName->text();
            nextEnabled = w1.NextBut->isEnabled();
        });
        EXPECT_EQ(reached, c.shown);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(afterName, "None");
            EXPECT_FALSE(nextEnabled);
            // None of the nodes a loaded template would bring may be in the editor's tree;
            // FindNode gives 0 for a key that is absent.
            for (const char* key : {"MF-A1", "MA", "MX"}) EXPECT_EQ(Window().TreeHost->FindNode(key), 0) << key;
        } else {
            EXPECT_EQ(afterName, c.shown);
            EXPECT_TRUE(nextEnabled);
            // The step's tree has a single root, the side that is chosen.
            EXPECT_EQ(treeNodes, 1);
        }
        // The next run's save prompt would ask for the new files.
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
    }
}

// Checks step 2 and the editor together: a selection, rename or added child in the step's tree has
// to appear at once in the main window's tree.
TEST_F(WizStepsTest, TheCategoryStepCopiesOneSideRenamesAsTypedAndAddsChildren) {
    const QString path = PlaceApps();
    RunWizard([&](Wiz1& w1) {
        ui().AnswerFile(path);
        Next<Wiz2>([&](Wiz2& w2) {
            ZMainScreen& main = Window();
            EXPECT_TRUE(w2.Option1[0]->isChecked());
            // Only the Machine side is copied, so the template's user category "Desk" is missing
            // here.
            EXPECT_EQ(TreeLines(w2.tree), QStringList({"Machine", "  Apps", "    Inner", "  Other"}));
            EXPECT_TRUE(w2.tree->topLevelItem(0)->isExpanded());
            EXPECT_EQ(w2.tree->currentItem(), w2.tree->topLevelItem(0));
            EXPECT_TRUE(w2.Category->isHidden());
            EXPECT_FALSE(w2.NextBut->isEnabled());
            // While the root is selected in step 2, the editor's selection stands on the file's
            // own node, whose key is "MF-A" and the file's number.
            EXPECT_EQ(main.TreeHost->NodeKey(main.SelectedNode), "MF-A" + QString::number(AppsFile()));

            // Changing sides builds the tree again and drops the chosen category, so Next is
            // disabled once more.
            w2.Option1[1]->click();
            EXPECT_EQ(TreeLines(w2.tree), QStringList({"User", "  Desk"}));
            EXPECT_FALSE(w2.NextBut->isEnabled());
            w2.Option1[0]->click();

            // Arrow keys select as a click does.
            w2.tree->setFocus();
            w2.tree->setCurrentItem(w2.tree->topLevelItem(0));
            // From the expanded root one step down reaches its first child, "Apps".
            QTest::keyClick(w2.tree, Qt::Key_Down);
            EXPECT_EQ(main.TreeHost->NodeText(main.SelectedNode), "Apps");
            EXPECT_TRUE(w2.NextBut->isEnabled());
            EXPECT_FALSE(w2.Category->isHidden());
            // The whole name is selected, so typing replaces it: the X below gives "X" and not
            // "AppsX".
            EXPECT_EQ(w2.Category->selectedText(), "Apps");

            QTest::keyClicks(w2.Category, "X");
            EXPECT_EQ(Item(w2, "X")->text(0), "X");
            EXPECT_EQ(main.TreeHost->NodeText(main.SelectedNode), "X");
            EXPECT_EQ(main.CatName->text(), "X");
            // Escape takes the rename back in the step and in the editor, and the step goes on
            // being used afterwards.
            QTest::keyClick(w2.Category, Qt::Key_Escape);
            EXPECT_EQ(w2.Category->text(), "Apps");
            EXPECT_EQ(main.TreeHost->NodeText(main.SelectedNode), "Apps");
            EXPECT_FALSE(w2.result());

            // A cancelled name adds nothing; a name adds the last child, selected.
            ui().AnswerInput(std::nullopt, "Enter the text for the new Category");
            w2.Command1->click();
            // Four lines are the root and the three categories that were there before.
            EXPECT_EQ(TreeLines(w2.tree).size(), 4);
            // "Apps" is still the current item, so the new category becomes its child and follows
            // "Inner".
            ui().AnswerInput(QStringLiteral("Newest"), "Enter the text for the new Category");
            w2.Command1->click();
            EXPECT_EQ(TreeLines(w2.tree), QStringList({"Machine", "  Apps", "    Inner", "    Newest", "  Other"}));
            EXPECT_EQ(w2.tree->currentItem()->text(0), "Newest");
            EXPECT_EQ(w2.Category->text(), "Newest");
            EXPECT_EQ(main.TreeHost->NodeText(main.SelectedNode), "Newest");
        });
        w1.CreateBut[1]->click();
    });
    // The step was left without Next, yet the file counts as changed, because the rename and the
    // new category went straight into the editor's model.
    EXPECT_TRUE(TemplateFiles[size_t(AppsFile())].Changed);
}

TEST_F(WizStepsTest, OnlyTheChosenAdmxFilesCategoriesAreShown) {
    PlaceCatalogue();
    CloseLoadReports();
    QStringList shown;
    RunWizard([&](Wiz1& w1) {
        ui().SetLenientMsgBoxes(true);
        Next<ZADMXfileForm>([](ZADMXfileForm& f) {
            for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r)
                if (f.ListView1->topLevelItem(r)->text(0) == "dep")
                    f.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
            f.Command1->click();
        });
        Next<LoadMessages>([](LoadMessages& m) { m.OKButton->click(); });
        // Only the lines are kept; the window is gone by the time they are compared.
        Next<Wiz2>([&](Wiz2& w2) { shown = TreeLines(w2.tree); });
        w1.CreateBut[3]->click();
    });
    // dep.admx loads base.admx for its parent categories; only dep's own are offered.
    ASSERT_FALSE(shown.isEmpty());
    const QString depNumber = "-A" + QString::number(FileRow("dep"));
    ZMainScreen& main = Window();
    int depCategories = 0;
    for (QTreeWidgetItemIterator it(main.tree); *it; ++it) {
        const QString key = main.TreeHost->NodeKey(main.TreeHost->IdOf(*it));
        // Keys that begin with "MC" are the categories of the Machine side; the file's number in
        // the key tells whose they are.
        if (key.startsWith("MC") && key.contains(depNumber)) ++depCategories;
    }
    EXPECT_GT(depCategories, 0);
    // The one extra line is the root. With two categories of its own in dep.admx, the step would
    // show three lines.
    EXPECT_EQ(shown.size(), depCategories + 1) << shown.join(",").toStdString();
}

// Debian's samba template, with the windows stand-in it uses, in the local
// ADMX folder: only samba's own categories are offered.
TEST_F(WizStepsTest, SambasTemplateOffersOnlyItsOwnCategories) {
    for (const char* part : {"samba.admx", "en-US/samba.adml"}) {
        QFile f(QStringLiteral("/usr/share/samba/admx/") + part);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << part << " (scripts/deps installs samba)";
        // The path is read from disk with forward slashes and placed in the test's store with
        // backslashes.
        QString win = QString::fromLatin1(part);
        win.replace('/', '\\');
        Place(Store + "\\" + win, f.readAll());
    }
    Place(Store + "\\windows.admx", FixtureBytes("admx/catalogue/windows/windows.admx"));
    Place(Store + "\\en-US\\windows.adml", FixtureBytes("admx/catalogue/windows/en-US/windows.adml"));
    CloseLoadReports();
    QStringList keys;
    RunWizard([&](Wiz1& w1) {
        Next<ZADMXfileForm>([](ZADMXfileForm& f) {
            for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r)
                if (f.ListView1->topLevelItem(r)->text(0) == "samba")
                    f.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
            f.Command1->click();
        });
        Next<LoadMessages>([](LoadMessages& m) { m.OKButton->click(); });
        Next<Wiz2>([&](Wiz2& w2) {
            EXPECT_EQ(w2.Template->text(), "samba.admx");
            // Keys are gathered instead of texts, because the key carries the number of the file
            // that owns the category.
            for (QTreeWidgetItemIterator it(w2.tree); *it; ++it) keys << w2.TreeHost->NodeKey(w2.TreeHost->IdOf(*it));
        });
        w1.CreateBut[3]->click();
    });
    const qint32 samba = FileRow("samba");
    ASSERT_GT(samba, 0);
    EXPECT_EQ(WizardFileIndex, samba);
    ASSERT_GT(keys.size(), 1);
    EXPECT_EQ(keys[0], "M");
    // The root has the bare key "M" and is left out. Testing the end of the key keeps file 1 apart
    // from file 11, since "-A11" does not end in "-A1".
    for (const QString& key : keys.mid(1))
        EXPECT_TRUE(key.endsWith("-A" + QString::number(samba))) << key.toStdString();
    // The windows stand-in's categories are in the editor, not in the step.
    int windowsNodes = 0;
    const QString windowsFile = "-A" + QString::number(FileRow("windows"));
    for (QTreeWidgetItemIterator it(Window().tree); *it; ++it)
        if (Window().TreeHost->NodeKey(Window().TreeHost->IdOf(*it)).contains(windowsFile)) ++windowsNodes;
    // Without this the check above would prove little: it shows that the other file's categories
    // were loaded and then kept out of the step.
    EXPECT_GT(windowsNodes, 0);
}

// Follows one policy through steps 3 to 6, then looks at it in three places: the editor's list, a
// new Edit Policy window and the file after it was saved and loaded again.
TEST_F(WizStepsTest, AFullRunAddsAPolicyWithEntriesPartsAndExplainAfterTheSelectedOne) {
    QStringList stepThreeRows;
    ToPolicies("Apps", [&](Wiz3& w3) {
        EXPECT_EQ(Texts(w3.PolView), QStringList({"First", "Second"}));
        EXPECT_EQ(w3.PolView->currentItem(), w3.PolView->topLevelItem(0));
        EXPECT_EQ(w3.Category->text(), "Category 'Apps'");
        // "First" is the selected row, so the new policy is expected between it and "Second" and
        // not at the end.
        ui().AnswerInput(QStringLiteral("Middle"), "Enter the text for the new Policy");
        Next<Wiz4>([&](Wiz4& w4) {
            EXPECT_EQ(w4.Label1->text(), "Policy:- 'Middle'");
            EXPECT_EQ(w4.CheckListControl->topLevelItemCount(), 0);
            EXPECT_FALSE(w4.EditItem->isEnabled());
            AnswerEntry("One");
            w4.AddItem->click();
            AnswerEntry("Two");
            w4.AddItem->click();
            // Step 4 shows a copy of the list kept by WizardPolicyEditor. All six columns are
            // compared to see that the two stay equal.
            EXPECT_EQ(Texts(w4.CheckListControl, 6), Texts(WizardPolicyEditor->CheckListControl, 6));
            EXPECT_EQ(Texts(w4.CheckListControl, 2), QStringList({"Software\\Apps|One", "Software\\Apps|Two"}));
            EXPECT_EQ(w4.CheckListControl->currentItem(), w4.CheckListControl->topLevelItem(1));
            Next<Wiz5>([&](Wiz5& w5) {
                EXPECT_EQ(w5.Label1->text(), "Policy:- 'Middle'");
                // The number passed to Button picks the type: 14 leads to the text editor, 18
                // further down to the numeric one, and 0 cancels.
                Next<Wiz5SelectType>([](Wiz5SelectType& s) { s.Button(14)->click(); });
                Next<ZEditText>([](ZEditText& e) {
                    e.Title->setText("Read this");
                    e.OkCmd->click();
                });
                w5.AddPart->click();
                Next<Wiz5SelectType>([](Wiz5SelectType& s) { s.Button(18)->click(); });
                Next<ZEditNumeric>([](ZEditNumeric& e) {
                    e.Title->setText("Count");
                    e.RegKeyValueName->setText("Count");
                    e.OkCmd->click();
                });
                w5.AddPart->click();
                // The chooser's Cancel adds nothing.
                Next<Wiz5SelectType>([](Wiz5SelectType& s) { s.Button(0)->click(); });
                w5.AddPart->click();
                EXPECT_EQ(Texts(w5.Parts, 2), QStringList({"Text|Read this", "Numeric|Count"}));
                // Two parts and the unused slot 0 make three. A part added by the cancelled
                // chooser would make it four.
                EXPECT_EQ(WorkPartList.size(), 3u);
                // Going back is the normal way to leave this step, and the parts added here are
                // kept.
                w5.PreviousBut->click();
            });
            w4.NextBut->click();
            Next<Wiz6>([](Wiz6& w6) {
                w6.ExplainEditFull->setPlainText("Why it matters");
                w6.PreviousBut->click();
            });
            w4.Command3->click();
            // On step 4 this button saves the policy and returns to step 3, so the entries, parts
            // and explanation must all be in place by now.
            w4.PreviousBut->click();
        });
        w3.Command1->click();
        // Read while step 3 is still open; the comparison follows after the run.
        stepThreeRows = Texts(w3.PolView);
        EXPECT_EQ(w3.PolView->currentItem()->text(0), "Middle");
        EXPECT_EQ(w3.Policy->text(), "Middle");
    });
    EXPECT_EQ(stepThreeRows, QStringList({"First", "Middle", "Second"}));
    ZMainScreen& main = Window();
    EXPECT_EQ(Texts(main.PolView), QStringList({"First", "Middle", "Second"}));
    EXPECT_TRUE(TemplateFiles[size_t(AppsFile())].Changed);
    // The shared editor lives only as long as the run.
    EXPECT_FALSE(WizardPolicyEditor);

    // The Edit Policy window shows what the wizard made.
    const qint32 made = PolicyNamed("Middle");
    ASSERT_GT(made, 0);
    {
        ZFullEdit edit(made, main.TreeHost->NodeKey(main.SelectedNode), nullptr);
        EXPECT_EQ(Texts(edit.CheckListControl, 2), QStringList({"Software\\Apps|One", "Software\\Apps|Two"}));
        QStringList captions;
        // Parts count from 1. Each part's FrameIndex, not its place in the list, selects the label
        // that carries its caption.
        for (size_t i = 1; i < WorkPartList.size(); ++i)
            captions << edit.LabelPart[size_t(WorkPartList[i].FrameIndex)]->text();
        EXPECT_EQ(captions, QStringList({"Read this", "Count"}));
        EXPECT_EQ(edit.ExplainText(), "Why it matters");
        // Leaves by Cancel so that looking at the policy does not alter it before the save.
        edit.CancelIt_Click();
    }

    // Saved from the editor like any other edit, the file reads back with the policy in its place.
    ui().AnswerMsgBox(vbYes, "Save Changes");
    Next<ZSaveADMFiles>([](ZSaveADMFiles& s) { s.OkCmd[1]->click(); });
    EXPECT_TRUE(main.CommitChanges());
    EXPECT_TRUE(ui().AllAnswered());
    const QString path = "C:\\Templates\\a.adm";
    // The editor and the template model are emptied first, so whatever is found afterwards can
    // only have come from the file.
    main.ClearIt_Click();
    ResetTemplateModel();
    // The tree is declared before the host that points to it, so it is destroyed after the host.
    QTreeWidget again;
    TemplateTreeWidget host(&again);
    ResetTemplateTree(host);
    LoadADMFile(path, host);
    const qint32 read = PolicyNamed("Middle");
    ASSERT_GT(read, 0);
    QStringList chain;
    // Follows the NextPolicy links from "First" until they end at 0. This gives the order in the
    // category, which a lookup by name would not show.
    for (qint32 p = PolicyNamed("First"); p > 0; p = PolicyArray[size_t(p)].NextPolicy)
        chain << TemplateText(PolicyArray[size_t(p)].DisplayName);
    EXPECT_EQ(chain, QStringList({"First", "Middle", "Second"}));
    EXPECT_EQ(GetPolicyExplain(read), "Why it matters");
}

TEST_F(WizStepsTest, CancellingStepFourAfterAddNewPolicyLeavesNoPolicyBehind) {
    QStringList rows;
    ToPolicies("Apps", [&](Wiz3& w3) {
        // Selects the second row, so that the checks below can tell a restored selection from the
        // default first row.
        w3.PolView->setCurrentItem(w3.PolView->topLevelItem(1));
        ui().AnswerInput(QStringLiteral("Gone"), "Enter the text for the new Policy");
        Next<Wiz4>([&](Wiz4& w4) {
            // An entry is added before the cancel, so there is real work that has to be thrown
            // away.
            AnswerEntry("One");
            w4.AddItem->click();
            w4.Command1->click();
        });
        w3.Command1->click();
        rows = Texts(w3.PolView);
        // The list, the category in the tree and PolicySelected must all be back where they were
        // before the new policy was begun.
        EXPECT_EQ(w3.PolView->currentItem(), w3.PolView->topLevelItem(1));
        EXPECT_EQ(Window().TreeHost->NodeText(Window().SelectedNode), "Apps");
        EXPECT_EQ(TemplateText(PolicyArray[size_t(Window().PolicySelected)].DisplayName), "Second");
    });
    EXPECT_EQ(rows, QStringList({"First", "Second"}));
    EXPECT_EQ(Texts(Window().PolView), QStringList({"First", "Second"}));
}

TEST_F(WizStepsTest, EditingAPolicyMarksItsFileAndACancelledSlashQuestionKeepsStepFourOpen) {
    ToPolicies("Apps", [&](Wiz3& w3) {
        // Loading or earlier steps may have set the flag. It is cleared so that the check after
        // the edit shows that the edit sets it.
        TemplateFiles[size_t(AppsFile())].Changed = false;
        Next<Wiz4>([&](Wiz4& w4) {
            // An existing policy is named without quotes, whereas a newly added one has them.
            EXPECT_EQ(w4.Label1->text(), "Policy:- First");
            EXPECT_EQ(Texts(w4.CheckListControl, 2), QStringList({"Software\\Apps|A"}));
            // The key is typed with a forward slash to bring up the question that the next clicks
            // answer.
            AnswerEntry("Slashed", "Software/Apps");
            w4.AddItem->click();
            ui().AnswerMsgBox(vbCancel, "You have used '/' in your registery key definitions.");
            w4.PreviousBut->click();
            // A result of 0 means the step was not accepted. The save button and the title bar are
            // both tried, as each must respect the cancel.
            EXPECT_EQ(w4.result(), 0);
            ui().AnswerMsgBox(vbCancel, "You have used '/' in your registery key definitions.");
            w4.close();
            EXPECT_EQ(w4.result(), 0);
            // Yes converts the keys in both lists; the save does not ask again.
            ui().AnswerMsgBox(vbYes, "You have used '/' in your registery key definitions.");
            w4.PreviousBut->click();
            EXPECT_EQ(w4.result(), int(QDialog::Accepted));
            // Row 1 is the entry added above; row 0 is the policy's own entry A.
            EXPECT_EQ(w4.CheckListControl->topLevelItem(1)->text(0), "Software\\Apps");
        });
        w3.NextBut->click();
        EXPECT_TRUE(TemplateFiles[size_t(AppsFile())].Changed);
        // The next edit starts from the other policy's own rows.
        w3.PolView->setCurrentItem(w3.PolView->topLevelItem(1));
        Next<Wiz4>([&](Wiz4& w4) {
            EXPECT_EQ(w4.Label1->text(), "Policy:- Second");
            EXPECT_EQ(Texts(w4.CheckListControl, 2), QStringList({"Software\\Apps|B"}));
            // Cancels the second policy's edit, so its rows must be unchanged in the check at the
            // end.
            w4.Command1->click();
        });
        w3.NextBut->click();
    });
    ZMainScreen& main = Window();
    // One window is opened and cancelled before the next is built. Together they show that the new
    // entry, with its converted key, went to "First" alone.
    ZFullEdit first(PolicyNamed("First"), main.TreeHost->NodeKey(main.SelectedNode), nullptr);
    EXPECT_EQ(Texts(first.CheckListControl, 2), QStringList({"Software\\Apps|A", "Software\\Apps|Slashed"}));
    first.CancelIt_Click();
    ZFullEdit second(PolicyNamed("Second"), main.TreeHost->NodeKey(main.SelectedNode), nullptr);
    EXPECT_EQ(Texts(second.CheckListControl, 2), QStringList({"Software\\Apps|B"}));
    second.CancelIt_Click();
}

TEST_F(WizStepsTest, StepFoursTitleBarSavesOnlyAPolicyThatManagesAValue) {
    ToPolicies("Other", [&](Wiz3& w3) {
        EXPECT_EQ(w3.PolView->topLevelItemCount(), 0);
        EXPECT_TRUE(w3.Policy->isHidden());
        EXPECT_FALSE(w3.NextBut->isEnabled());
        // The list is empty and no answer is queued, so the double click must not open step 4.
        w3.PolView_DblClick();
        ui().AnswerInput(QStringLiteral("Closed"), "Enter the text for the new Policy");
        Next<Wiz4>([&](Wiz4& w4) {
            // With no registry entry, closing by the title bar is refused and the step stays open.
            ui().AnswerMsgBox(vbOK, "You must define at least one registry key to be managed");
            w4.close();
            EXPECT_EQ(w4.result(), 0);
            // This category has no KEYNAME, so the key has to be typed as well.
            AnswerEntry("Kept", "Software\\Other");
            w4.AddItem->click();
            // The same close now saves, because there is an entry to manage.
            w4.close();
            EXPECT_FALSE(CancelFlag);
        });
        w3.Command1->click();
        EXPECT_EQ(Texts(w3.PolView), QStringList({"Closed"}));
    });
    EXPECT_GT(PolicyNamed("Closed"), 0);
}

TEST_F(WizStepsTest, TheExplanationStepKeepsItsTextOnSaveAndTitleBarAndDropsItOnCancel) {
    struct Case {
        const char* way;
        std::function<void(Wiz6&)> close;
        bool kept;
    };
    // Four ways to leave the step and whether the typed text should last: the save button and the
    // title bar keep it, Cancel and Escape drop it.
    const Case cases[] = {
        {"Save", [](Wiz6& w) { w.PreviousBut->click(); }, true},
        {"title bar", [](Wiz6& w) { w.close(); }, true},
        {"Cancel", [](Wiz6& w) { w.canBut->click(); }, false},
        {"Escape", [](Wiz6& w) { QTest::keyClick(w.ExplainEditFull, Qt::Key_Escape); }, false},
    };
    ToPolicies("Apps", [&](Wiz3& w3) {
        // The four cases share one visit to step 3, each opening step 4 on the selected policy
        // again.
        for (const Case& c : cases) {
            Next<Wiz4>([&](Wiz4& w4) {
                // Read anew in each pass, as this is the text a cancel has to bring back.
                const QString before = WizardPolicyEditor->ExplainText();
                Next<Wiz6>([&](Wiz6& w6) {
                    EXPECT_EQ(w6.ExplainEditFull->toPlainText(), before);
                    w6.ExplainEditFull->setPlainText("Typed");
                    c.close(w6);
                });
                w4.Command3->click();
                EXPECT_EQ(WizardPolicyEditor->ExplainText(), c.kept ? "Typed" : before) << c.way;
                // Step 4 is left by Cancel, so a text kept by step 6 is not saved into the policy
                // before the next pass.
                w4.Command1->click();
            });
            w3.NextBut->click();
        }
    });
}

// The GPOs of the base data set with their ADM folders: the sample's
// "Workstation Baseline" (one UTF-16 file), a GPO with two files, one whose
// folder holds none and one without a root folder.
// A run on a new ADMX file: the category goes under the file's node, and the
// policy the steps made is in the file the editor then saves, with its
// registry entry, numeric part and explanation.
TEST_F(WizStepsTest, ANewADMXFilesCategoryAndPolicyFromTheWizardAreSavedAndReadBack) {
    ZMainScreen& main = Window();
    RunWizard([&](Wiz1& w1) {
        // The name is given without an extension; the file appears in the store as WizFile.admx.
        ui().AnswerInput(QStringLiteral("WizFile"), "enter the name for the new ADMX file");
        Next<Wiz2>([&](Wiz2& w2) {
            // A category for an ADMX file is asked for in ZSelNewCat, not with the plain text
            // question that an .adm file gets. Its answer must be queued before Command1 is
            // clicked.
            ui().AnswerModal(
                [](QDialog* d) {
                    auto* s = qobject_cast<ZSelNewCat*>(d);
                    EXPECT_NE(s, nullptr);
                    if (!s) return 0;
                    s->Option1[0]->click();
                    s->Text1->setText("Wizard Things");
                    s->Command1[0]->click();
                    return d->result();
                },
                "ZSelNewCat");
            w2.Command1->click();
            EXPECT_EQ(TreeLines(w2.tree), QStringList({"Machine", "  Wizard Things"}));
            Next<Wiz3>([&](Wiz3& w3) {
                ui().AnswerInput(QStringLiteral("Wizard Policy"), "Enter the text for the new Policy");
                Next<Wiz4>([&](Wiz4& w4) {
                    // The new category brings no key of its own to this step, so the entry names
                    // one.
                    AnswerEntry("Switch", "Software\\Wizard");
                    w4.AddItem->click();
                    Next<Wiz5>([&](Wiz5& w5) {
                        Next<Wiz5SelectType>([](Wiz5SelectType& s) { s.Button(18)->click(); });
                        Next<ZEditNumeric>([](ZEditNumeric& e) {
                            e.Title->setText("Count");
                            e.RegKeyValueName->setText("Count");
                            e.OkCmd->click();
                        });
                        w5.AddPart->click();
                        w5.PreviousBut->click();
                    });
                    w4.NextBut->click();
                    Next<Wiz6>([](Wiz6& w6) {
                        w6.ExplainEditFull->setPlainText("Made by the wizard");
                        w6.PreviousBut->click();
                    });
                    w4.Command3->click();
                    w4.PreviousBut->click();
                });
                w3.Command1->click();
                EXPECT_EQ(Texts(w3.PolView), QStringList({"Wizard Policy"}));
            });
            // Steps 3 to 6 all run inside this click, which is why their answers are nested above
            // it.
            w2.NextBut->click();
        });
        w1.CreateBut[2]->click();
    });
    const qint32 file = FileRow("WizFile");
    ASSERT_GT(file, 0);
    // In the editor the category is a child of the file's node.
    QString categoryKey;
    for (QTreeWidgetItemIterator it(main.tree); *it; ++it)
        if ((*it)->text(0) == "Wizard Things") {
            categoryKey = main.TreeHost->NodeKey(main.TreeHost->IdOf(*it));
            ASSERT_TRUE((*it)->parent());
            // The first letter of the category's key is its side. For a key that begins with "M"
            // and file number 3 the parent's key must be "MF-A3".
            EXPECT_EQ(main.TreeHost->NodeKey(main.TreeHost->IdOf((*it)->parent())),
                      categoryKey.left(1) + "F-A" + QString::number(file));
        }
    ASSERT_FALSE(categoryKey.isEmpty());

    // File > Save, then the folder read again.
    AnswerSaveDialog([](ZSaveADMFiles& s) { s.OkCmd[1]->click(); });
    main.Save_Click();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_FALSE(TemplateFiles[size_t(file)].Changed);
    // The bytes are read straight after the save and searched again at the end, next to the checks
    // on the loaded model.
    const QByteArray admx = Disk(Store + "\\WizFile.admx");
    EXPECT_TRUE(admx.contains("<policy ")) << admx.toStdString();

    // Empties the model so that the policy found below comes from the saved file and not from the
    // run.
    ResetTemplateModel();
    QTreeWidget again;
    TemplateTreeWidget host(&again);
    ResetTemplateTree(host);
    LoadADMXCatalogue(&host, 2);
    // The catalogue has to be loaded first to give the file a row; the row is then marked, and
    // only after that does the load of marked files bring in its policies.
    ASSERT_TRUE(MarkADMXFileNeeded(FileRow("WizFile"), true));
    LoadMarkedADMXFiles(host, QString(), false);
    const qint32 read = PolicyNamed("Wizard Policy");
    ASSERT_GT(read, 0);
    EXPECT_EQ(GetPolicyExplain(read), "Made by the wizard");
    // Walks the policy chain of each category with this name, so the policy must be linked into it
    // and not just exist in the array.
    bool inCategory = false;
    for (size_t c = 1; c < Categories.size(); ++c)
        if (TemplateText(Categories[c].DisplayName) == "Wizard Things")
            for (qint32 p = Categories[c].FirstPolicy[0]; p > 0; p = PolicyArray[size_t(p)].NextPolicy)
                inCategory = inCategory || p == read;
    EXPECT_TRUE(inCategory);
    EXPECT_TRUE(admx.contains("Software\\Wizard")) << admx.toStdString();
    EXPECT_TRUE(admx.contains("valueName=\"Count\"")) << admx.toStdString();
}

// Adds a made-up set of four GPOs to the wizard fixture, so the GPO choice can be tested without a
// domain: one with a single template, one with two, one whose folder has no template and one with
// no root folder.
class WizGpoChoiceTest : public WizStepsTest {
protected:
    void SetUp() override {
        WizStepsTest::SetUp();
        const QString sample =
            testpaths::BinDir() + "/Sample/morvitdom/{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}/Adm/baseline.adm";
        QFile f(sample);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The window loads first: its load reads the policy sets of its own.
        Window();
        const QString root = "C:\\Sysvol\\corp\\Policies\\";
        struct G {
            const char* name;
            const char* guid;
            QString root;
        };
        const G gpos[] = {{"Workstation Baseline", "{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}", root},
                          {"Two Templates", "{11111111-2222-3333-4444-555555555555}", root},
                          {"No Templates", "{22222222-2222-3333-4444-555555555555}", root},
                          {"Nowhere", "{33333333-2222-3333-4444-555555555555}", QString()}};
        // Entry 0 is a filler; the GPOs themselves start at 1.
        GPOs.assign(1, GPOEntry{});
        for (const G& g : gpos) {
            GPOEntry e;
            e.name = g.name;
            e.GUID = g.guid;
            e.Domain = "corp";
            e.RootDirectory = g.root;
            GPOs.push_back(e);
        }
        FirstGPO[0] = 0;
        // The filler is not counted, so the five entries give 4.
        NumGPO[0] = qint32(GPOs.size()) - 1;
        Place(root + gpos[0].guid + "\\Adm\\baseline.adm", f.readAll());
        // b.adm is placed before a.adm, while the chooser is expected to list them by name.
        Place(root + gpos[1].guid + "\\ADM\\b.adm", ToCodePage(QString::fromLatin1(kApps)));
        Place(root + gpos[1].guid + "\\ADM\\a.adm", ToCodePage(QString::fromLatin1(kApps)));
        // The folder exists and is not empty, but it has no .adm file in it.
        Place(root + gpos[2].guid + "\\ADM\\readme.txt", "no template");
        GPODataLoaded = true;
        // Every GPO of the set, not only those with registry settings.
        Window().ShowActiveTemp->setChecked(false);
        // The list is built again now that the GPO array and the filter have both changed.
        Window().LoadmenuKeys();
    }
    // Looks in column 1, the GPO's name. A missing name is reported as a failure and gives null.
    static QTreeWidgetItem* Row(Wiz1GetPol& list, const QString& name) {
        for (int r = 0; r < list.ListView1->topLevelItemCount(); ++r)
            if (list.ListView1->topLevelItem(r)->text(1) == name) return list.ListView1->topLevelItem(r);
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    }
    // The click may open another window at once, so any answer it needs must be queued before this
    // is called.
    static void Choose(Wiz1GetPol& list, const QString& name) {
        list.ListView1->setCurrentItem(Row(list, name));
        list.CloseIt->click();
    }
};

TEST_F(WizGpoChoiceTest, AGpoWithOneTemplateIsTakenDirectlyAndOneWithTwoAsksWhich) {
    const QString folder = "C:\\Sysvol\\corp\\Policies\\{11111111-2222-3333-4444-555555555555}\\ADM";
    struct Case {
        QString gpo;
        QString file;  // the one chosen (in Wiz1GetADM when the GPO has two)
        bool asks;
    };
    // The second case expects b.adm, the second file of the list, so taking the first one without
    // asking would be noticed.
    const Case cases[] = {{"Workstation Baseline", "baseline.adm", false}, {"Two Templates", "b.adm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpo.toStdString());
        QString reached;
        QStringList offered;
        RunWizard([&](Wiz1& w1) {
            EXPECT_TRUE(w1.CreateBut[4]->isVisibleTo(&w1));
            Next<Wiz1GetPol>([&](Wiz1GetPol& list) {
                EXPECT_EQ(list.ListView1->topLevelItemCount(), 4);
                // All four GPOs are in one domain, so the domain column is hidden by a width of 0.
                EXPECT_EQ(list.ListView1->columnWidth(0), 0);
                // Cancel in the file list keeps the GPO list open.
                if (c.asks) {
                    Next<Wiz1GetADM>([&](Wiz1GetADM& files) {
                        EXPECT_EQ(files.PolName->text(), "ADM Files present in the Policy 'Two Templates'");
                        for (int i = 0; i < files.List1->count(); ++i) offered << files.List1->item(i)->text();
                        EXPECT_EQ(files.List1->currentRow(), 0);
                        files.CAnnit->click();
                    });
                    // First try of two: the file chooser is cancelled, and the result of 0 after
                    // it shows that the GPO list is still waiting.
                    Choose(list, c.gpo);
                    EXPECT_EQ(list.result(), 0);
                    Next<Wiz1GetADM>([&](Wiz1GetADM& files) {
                        // Row 1 is b.adm, since the list is in name order.
                        files.List1->setCurrentRow(1);
                        files.CloseIt->click();
                    });
                }
                Next<Wiz2>([&](Wiz2& w2) {
                    reached = w2.Template->text();
                    EXPECT_GT(w2.tree->topLevelItem(0)->childCount(), 0) << Tree(Window()).join("\n").toStdString();
                });
                Choose(list, c.gpo);
                EXPECT_EQ(list.result(), int(QDialog::Accepted));
            });
            w1.CreateBut[4]->click();
        });
        EXPECT_EQ(reached, "ADM file '" + c.file + "' from Policy '" + c.gpo + "'");
        if (c.asks) {
            EXPECT_EQ(offered, QStringList({"a.adm", "b.adm"}));
            // The title shows the full path, which proves that the file came from this GPO's own
            // folder.
            EXPECT_EQ(Window().windowTitle(), "Quintal - " + folder + "\\b.adm");
        }
        for (size_t f = 1; f < TemplateFiles.size(); ++f) TemplateFiles[f].Changed = false;
    }
}

TEST_F(WizGpoChoiceTest, AGpoWithoutTemplatesOrFolderIsNamedAndTheListStaysOpen) {
    RunWizard([&](Wiz1& w1) {
        Next<Wiz1GetPol>([&](Wiz1GetPol& list) {
            ui().AnswerMsgBox(vbOK,
                              "'No Templates' in C:\\Sysvol\\corp\\Policies\\{22222222-2222-3333-4444-"
                              "555555555555}\\ADM");
            // The answer queued above expects a message that names both the GPO and the folder
            // that was searched.
            Choose(list, "No Templates");
            EXPECT_EQ(list.result(), 0);
            // This GPO has no root folder, so only its name is looked for in the message.
            ui().AnswerMsgBox(vbOK, "'Nowhere'");
            Choose(list, "Nowhere");
            EXPECT_EQ(list.result(), 0);
            // OK without a selection does nothing.
            list.ListView1->clearSelection();
            list.CloseIt->click();
            EXPECT_EQ(list.result(), 0);
            // Cancel is the only way left out of the list; step 1 must then be as it was before a
            // choice was made.
            list.CAnnit->click();
        });
        w1.CreateBut[4]->click();
        EXPECT_EQ(w1.ADMName->text(), "None");
        EXPECT_FALSE(w1.NextBut->isEnabled());
    });
    EXPECT_EQ(Window().TreeHost->FindNode("MA"), 0);
}

TEST_F(WizGpoChoiceTest, WithSeveralDomainsEachRowNamesItsDomain) {
    // Entries 2 and 3 are "Two Templates" and "No Templates"; the other two stay in "corp", which
    // makes two domains.
    GPOs[2].Domain = "branch";
    GPOs[3].Domain = "branch";
    // The rows come from the menu data, so it is built again after the domains have changed.
    Window().LoadmenuKeys();
    Wiz1 w1;
    Wiz1GetPol list(w1);
    EXPECT_GT(list.ListView1->columnWidth(0), 0);
    QStringList rows;
    for (int r = 0; r < list.ListView1->topLevelItemCount(); ++r)
        rows << list.ListView1->topLevelItem(r)->text(0) + "|" + list.ListView1->topLevelItem(r)->text(1);
    // Sorted because the test is about which domain stands beside each name and not about the
    // order of the rows.
    rows.sort();
    EXPECT_EQ(rows, QStringList(
                        {"branch|No Templates", "branch|Two Templates", "corp|Nowhere", "corp|Workstation Baseline"}));
}

}  // namespace

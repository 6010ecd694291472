// A round of edits on real templates through the editor's controls (Mozilla's
// Firefox pair with the mozilla file it uses, Samba's template with the
// windows stand-in it uses): the Template Wizard makes a new file, a category
// is renamed, a policy gains a part, a Samba category is pasted into Firefox,
// a Samba category is renamed; File > Save writes Firefox and Save As a copy
// of Samba; the window closes without a question, and the files read again
// hold every edit and nothing else changed.
#include "../writers/WriterTestSupport.h"
#include "ZMainScreenTestSupport.h"

#include "admx/ADMXCatalogue.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZSelNewCat.h"
#include "parteditors/ZEditNumeric.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz2.h"
#include "policyeditor/Wiz3.h"
#include "policyeditor/Wiz4.h"
#include "policyeditor/Wiz6.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "templatemodel/ValuePanel.h"
#include "writers/ZSaveADMFiles.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

using editortest::EditorTest;
using editortest::FixtureBytes;
using editortest::Place;

const QString FolderZMainScreenRoundTripTest = writertest::Folder;
const QString Saved = QStringLiteral("C:\\Saved");

QByteArray InstalledZMainScreenRoundTripTest(const QString& path) { return writertest::Installed(path); }

void PlaceTemplates(const QString& folder, bool all) {
    if (all)
        for (const char* f : {"firefox.admx", "mozilla.admx", "en-US/firefox.adml", "en-US/mozilla.adml"}) {
            QString win = QString::fromLatin1(f);
            win.replace(QLatin1Char('/'), QLatin1Char('\\'));
            Place(folder + "\\" + win, FixtureBytes("firefox/" + QString::fromLatin1(f)));
        }
    if (all) {
        Place(folder + "\\samba.admx", InstalledZMainScreenRoundTripTest("/usr/share/samba/admx/samba.admx"));
        Place(folder + "\\en-US\\samba.adml",
              InstalledZMainScreenRoundTripTest("/usr/share/samba/admx/en-US/samba.adml"));
    }
    Place(folder + "\\windows.admx", FixtureBytes("admx/catalogue/windows/windows.admx"));
    Place(folder + "\\en-US\\windows.adml", FixtureBytes("admx/catalogue/windows/en-US/windows.adml"));
}

// The items of each named file of a folder, read in a fresh model.
QMap<QString, QStringList> ReadFolder(const QString& folder, const QStringList& names) {
    writertest::EditorTree tree;
    const QString was = ADMXDirectory;
    admxtest::FreshModel();
    CatalogueLoaded = {};
    ADMXDirectory = folder;
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    testworld::Ui().SetLenientMsgBoxes(true);
    ResetTemplateTree(tree.tree);
    LoadADMXCatalogue(&tree.tree, 2);
    for (const QString& name : names) EXPECT_TRUE(MarkADMXFileNeeded(writertest::FileNamed(name), true));
    LoadMarkedADMXFiles(tree.tree, QString(), false);
    QMap<QString, QStringList> out;
    for (const QString& name : names) {
        const qint32 f = writertest::FileNamed(name);
        EXPECT_GT(f, 0) << name.toStdString();
        if (f > 0) out[name] = writertest::Blocks(f);
    }
    ADMXDirectory = was;
    testworld::Ui().SetLenientMsgBoxes(false);
    return out;
}

QStringList Minus(const QStringList& a, const QStringList& b) {
    const QSet<QString> other(b.begin(), b.end());
    QStringList out;
    for (const QString& s : a)
        if (!other.contains(s)) out << s;
    return out;
}

// The names of the items (categories, policies) a file's blocks hold.
QSet<QString> ItemNames(const QStringList& blocks) {
    QSet<QString> names;
    for (const QString& b : blocks)
        for (const char* kind : {"category ", "policy "})
            if (b.startsWith(QLatin1String(kind))) names.insert(b.section(QLatin1Char(' '), 1, 1));
    return names;
}

class RoundTripTest : public EditorTest {
protected:
    ScriptedUi& ui() { return testworld::Ui(); }
    template <class T>
    void Next(std::function<void(T&)> step) {
        ui().AnswerModal(
            [step](QDialog* d) {
                T* w = qobject_cast<T*>(d);
                EXPECT_NE(w, nullptr) << d->metaObject()->className();
                if (w) step(*w);
                return d->result();
            },
            QString::fromLatin1(T::staticMetaObject.className()));
    }
    void SaveThrough(ZMainScreen& w, const QString& name, short button, const QString& path = {}) {
        AnswerSaveDialog([name, button, path](ZSaveADMFiles& s) {
            if (!path.isEmpty()) testworld::Ui().AnswerFile(path);
            TickOnly(s, name);
            s.OkCmd[size_t(button)]->click();
        });
        w.Save_Click();
    }
    // The first category node of the file on the Machine side whose list shows policies.
    static TreeNodeId CategoryWithPolicies(ZMainScreen& w, qint32 file) {
        const QString suffix = "-A" + QString::number(file);
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            const TreeNodeId n = w.TreeHost->IdOf(*it);
            const QString key = w.TreeHost->NodeKey(n);
            if (!key.startsWith("MC") || !key.endsWith(suffix)) continue;
            const qint32 c = GetNodeCategoryIndex(key);
            if (c < 1 || Categories[size_t(c)].OwnerFile != file) continue;
            w.tree_NodeClick(n);
            if (w.PolView->topLevelItemCount() > 0) return n;
        }
        return 0;
    }
    static QString TextOf(ZMainScreen& w, TreeNodeId n) { return w.TreeHost->NodeText(n); }
};

TEST_F(RoundTripTest, ARoundOfEditsOnFirefoxAndSambaKeepsEveryEditAndChangesNothingElse) {
    CloseLoadReports();
    PlaceTemplates(FolderZMainScreenRoundTripTest, true);
    QDir().mkpath(ToLinuxPath(Saved));
    PlaceTemplates(Saved, false);
    // The Save As copy goes beside the windows stand-in there.
    const QMap<QString, QStringList> before =
        ReadFolder(FolderZMainScreenRoundTripTest, {"firefox", "mozilla", "samba"});
    const QByteArray sambaBytes = writertest::Disk(FolderZMainScreenRoundTripTest + "\\samba.admx");
    const QByteArray mozillaBytes = writertest::Disk(FolderZMainScreenRoundTripTest + "\\mozilla.admx");
    ResetTemplateModel();
    ADMXDirectory = FolderZMainScreenRoundTripTest;
    CatalogueLoaded = {};
    ZMainScreen& w = Window();

    // The Template Wizard, run once: a new file with a category and a policy.
    Next<Wiz1>([&](Wiz1& w1) {
        ui().AnswerInput(QStringLiteral("RoundTrip"), "enter the name for the new ADMX file");
        Next<Wiz2>([&](Wiz2& w2) {
            Next<ZSelNewCat>([](ZSelNewCat& s) {
                s.Option1[0]->click();
                s.Text1->setText("Round Trip Things");
                s.Command1[0]->click();
            });
            w2.Command1->click();
            Next<Wiz3>([&](Wiz3& w3) {
                ui().AnswerInput(QStringLiteral("Round Trip Policy"), "Enter the text for the new Policy");
                Next<Wiz4>([&](Wiz4& w4) {
                    Next<ZRegEdit>([](ZRegEdit& e) {
                        e.RegKey->setText("Software\\RoundTrip");
                        e.RegKeyValueName->setText("Switch");
                        e.Panel[0]->NumericOpt->setChecked(true);
                        e.Panel[1]->NumericOpt->setChecked(true);
                        e.OkCmd->click();
                    });
                    w4.AddItem->click();
                    Next<Wiz6>([](Wiz6& w6) {
                        w6.ExplainEditFull->setPlainText("Made in the round trip");
                        w6.PreviousBut->click();
                    });
                    w4.Command3->click();
                    w4.PreviousBut->click();
                });
                w3.Command1->click();
            });
            w2.NextBut->click();
        });
        w1.CreateBut[2]->click();
    });
    w.TempWiz->trigger();
    ASSERT_TRUE(ui().AllAnswered()) << ui().Pending();
    SaveThrough(w, "RoundTrip", 1);
    ASSERT_TRUE(ui().AllAnswered());

    // Firefox and Samba chosen in Load ADMX Files.
    Next<ZADMXfileForm>([](ZADMXfileForm& f) {
        for (int r = 0; r < f.ListView1->topLevelItemCount(); ++r) {
            const QString name = f.ListView1->topLevelItem(r)->text(0);
            if (name == "firefox" || name == "samba") f.ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
        }
        f.Command1->click();
    });
    ShownLoadMessages shown;
    AnswerLoadMessages(shown);
    w.LoadADMXBut->trigger();
    ASSERT_TRUE(ui().AllAnswered());
    const qint32 firefox = editortest::FileRow("firefox"), samba = editortest::FileRow("samba");
    ASSERT_GT(firefox, 0);
    ASSERT_GT(samba, 0);

    // A Firefox category renamed in the name box.
    const TreeNodeId renamed = CategoryWithPolicies(w, firefox);
    ASSERT_NE(renamed, 0);
    const qint32 renamedCategory = GetNodeCategoryIndex(w.TreeHost->NodeKey(renamed));
    const QString renamedName = Categories[size_t(renamedCategory)].Name;
    w.tree_NodeClick(renamed);
    QTest::keyClicks(w.CatName, " (renamed)");
    const QString newText = TextOf(w, renamed);
    ASSERT_TRUE(newText.endsWith(" (renamed)"));

    // Its first policy gains a numeric part in the Edit Policy window.
    w.PolView_ItemClick(w.PolView->topLevelItem(0));
    const qint32 edited = w.PolicySelected;
    ASSERT_GT(edited, 0);
    const QString editedName = PolicyArray[size_t(edited)].Name;
    Next<ZFullEdit>([this](ZFullEdit& e) {
        Next<ZEditNumeric>([](ZEditNumeric& n) {
            n.Title->setText("Round trip count");
            n.RegKeyValueName->setText("RoundTripCount");
            n.OkCmd->click();
        });
        e.AddBox[PartNumeric]->click();
        e.SaveIt->click();
    });
    ui().SetLenientMsgBoxes(true);
    w.EditPol->trigger();
    ui().SetLenientMsgBoxes(false);
    ASSERT_TRUE(ui().AllAnswered());

    // A Samba category (with its policies) pasted below the renamed one.
    const TreeNodeId copied = CategoryWithPolicies(w, samba);
    ASSERT_NE(copied, 0);
    const QString pastedText = TextOf(w, copied);
    const int pastedPolicies = w.PolView->topLevelItemCount();
    w.tree_NodeClick(copied);
    w.CopyCat->trigger();
    w.tree_NodeClick(renamed);
    w.PasteCat[4]->trigger();
    ASSERT_TRUE(ui().AllAnswered());

    // A Samba category renamed too, for its copy.
    w.tree_NodeClick(copied);
    const qint32 sambaCategory = GetNodeCategoryIndex(w.TreeHost->NodeKey(copied));
    const QString sambaName = Categories[size_t(sambaCategory)].Name;
    QTest::keyClicks(w.CatName, " (copy)");

    // File > Save for Firefox, Save As for Samba into another folder, chosen
    // in the dialog as a path of this computer.
    ui().SetLenientMsgBoxes(true);
    SaveThrough(w, "firefox", 1);
    SaveThrough(w, "samba", 2, ToLinuxPath(Saved) + "/samba.admx");
    ui().SetLenientMsgBoxes(false);
    EXPECT_FALSE(TemplateFiles[size_t(firefox)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(samba)].Changed);
    EXPECT_EQ(TemplateFiles[size_t(samba)].Folder, Saved);
    ui().Clear();
    // Nothing left to save: the close asks nothing.
    EXPECT_TRUE(w.CommitChanges());
    EXPECT_TRUE(ui().Prompts().empty());
    EXPECT_EQ(writertest::Disk(FolderZMainScreenRoundTripTest + "\\samba.admx"), sambaBytes);
    EXPECT_EQ(writertest::Disk(FolderZMainScreenRoundTripTest + "\\mozilla.admx"), mozillaBytes);

    // Read again.
    const QMap<QString, QStringList> after =
        ReadFolder(FolderZMainScreenRoundTripTest, {"firefox", "mozilla", "RoundTrip"});
    EXPECT_EQ(after["mozilla"], before["mozilla"])
        << writertest::Difference(before["mozilla"], after["mozilla"]).toStdString();

    const QStringList gone = Minus(before["firefox"], after["firefox"]);
    const QStringList added = Minus(after["firefox"], before["firefox"]);
    const QSet<QString> known = ItemNames(before["firefox"]);
    // The item a block is about: "category NAME ...", "policy NAME ...",
    // "presentation of NAME ...", "kept of policy NAME ...".
    const auto subject = [](const QString& b) {
        if (b.startsWith("presentation of ")) return b.section(QLatin1Char(' '), 2, 2);
        if (b.startsWith("kept of ")) return b.section(QLatin1Char(' '), 3, 3);
        return b.section(QLatin1Char(' '), 1, 1);
    };
    // Only the renamed category and the edited policy lost their old form.
    for (const QString& b : gone) EXPECT_TRUE(subject(b) == renamedName || subject(b) == editedName) << b.toStdString();
    bool renameSeen = false, partSeen = false;
    int newPolicies = 0, newCategories = 0;
    for (const QString& b : added) {
        const QString name = subject(b);
        if (b.startsWith("category ") && name == renamedName) {
            renameSeen = b.contains(newText);
        } else if (b.startsWith("policy ") && name == editedName) {
            partSeen = b.contains("RoundTripCount");
        } else if (name == renamedName || name == editedName || b.startsWith("using ")) {
            // What else the edits gave those two items; a using entry for a file a pasted policy refers to.
        } else {
            // A new item, or what a new item brings with it.
            EXPECT_FALSE(known.contains(name)) << b.toStdString();
            if (b.startsWith("category ")) ++newCategories;
            if (b.startsWith("policy ")) ++newPolicies;
        }
    }
    EXPECT_TRUE(renameSeen) << writertest::Difference(before["firefox"], after["firefox"]).toStdString();
    EXPECT_TRUE(partSeen) << writertest::Difference(before["firefox"], after["firefox"]).toStdString();
    EXPECT_EQ(newCategories, 1);
    EXPECT_GE(newPolicies, pastedPolicies);
    EXPECT_TRUE(after["firefox"].join("\n").contains(pastedText));

    // The wizard's file holds its category and policy.
    const QString wizard = after["RoundTrip"].join("\n");
    EXPECT_TRUE(wizard.contains("Round Trip Things")) << wizard.toStdString();
    EXPECT_TRUE(wizard.contains("Round Trip Policy")) << wizard.toStdString();
    EXPECT_TRUE(wizard.contains("Made in the round trip")) << wizard.toStdString();

    // The copy of Samba: the original's items, one category renamed.
    const QMap<QString, QStringList> copy = ReadFolder(Saved, {"samba"});
    const QStringList copyGone = Minus(before["samba"], copy["samba"]);
    const QStringList copyAdded = Minus(copy["samba"], before["samba"]);
    ASSERT_EQ(copyGone.size(), 1) << writertest::Difference(before["samba"], copy["samba"]).toStdString();
    ASSERT_EQ(copyAdded.size(), 1) << writertest::Difference(before["samba"], copy["samba"]).toStdString();
    EXPECT_TRUE(copyGone[0].startsWith("category " + sambaName + " "));
    EXPECT_TRUE(copyAdded[0].contains(" (copy)"));
}

}  // namespace

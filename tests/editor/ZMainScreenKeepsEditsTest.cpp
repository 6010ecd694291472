// The template editor keeps what the user did: Save As writes where the
// file dialog chose, a category pasted into an .adm file stays out of its
// source ADMX file, a saved new ADMX file survives a later discard, the
// Template Wizard asks before it clears a loaded tree, an archived file's
// properties are not changed, the conversion proposes the .adm file's base
// name, and typed names holding control characters are refused.
#include "ZMainScreenCommandsTestSupport.h"

#include "admx/NewADMXFile.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "writers/ZConvertADMForm.h"
#include "writers/ZSaveADMFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace editortest;

namespace {

QByteArray Firefox(const QString& relative) { return FixtureBytes("firefox/" + relative); }

// Mozilla's Firefox pair and the mozilla file it uses, in the local ADMX folder.
void PlaceFirefox() {
    for (const char* f : {"firefox.admx", "mozilla.admx", "en-US/firefox.adml", "en-US/mozilla.adml"}) {
        QString win = QString::fromLatin1(f);
        win.replace(QLatin1Char('/'), QLatin1Char('\\'));
        Place(Store + "\\" + win, Firefox(QString::fromLatin1(f)));
    }
}

int Count(const QByteArray& xml, const char* element) { return int(xml.count(QByteArray("<") + element + " ")); }

class KeepsEditsTest : public CommandsTest {
protected:
    ScriptedUi& ui() { return testworld::Ui(); }
    // The save dialog, shown by the File menu's Save, with the rows of the
    // named files ticked and the button (1 Save, 2 Save As) clicked.
    // then: the answers of what the click asks, queued as the dialog is up.
    void SaveThrough(ZMainScreen& w, const QStringList& names, short button, std::function<void()> then = {}) {
        AnswerSaveDialog([names, button, then](ZSaveADMFiles& s) {
            TickOnly(s, [&names](const QString& shown) { return names.contains(shown, Qt::CaseInsensitive); });
            if (then) then();
            s.OkCmd[size_t(button)]->click();
        });
        w.Save_Click();
    }
    ZMainScreen& WithFirefox() {
        PlaceFirefox();
        ZMainScreen& w = Window();
        CloseLoadReports();
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        EXPECT_TRUE(MarkADMXFileNeeded(FileRow("firefox"), true));
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        ui().SetLenientMsgBoxes(false);
        EXPECT_TRUE(ui().AllAnswered());
        ui().Clear();
        return w;
    }
    static QString FileNodeKey(const QString& side, const QString& name) {
        return side + "F-A" + QString::number(FileRow(name));
    }
    // The first category node of a file on a side.
    static TreeNodeId FirstCategoryOf(const ZMainScreen& w, const QString& side, qint32 file) {
        const QString suffix = "-A" + QString::number(file);
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            const QString key = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
            if (key.startsWith(side + "C") && key.endsWith(suffix)) return w.TreeHost->IdOf(*it);
        }
        return 0;
    }
};

// The dialog gives a Linux path of this computer; the files go there, the
// record keeps the path in the program's form, and nothing is written below
// the folder the program runs in.
TEST_F(KeepsEditsTest, SaveAsWritesTheFilesWhereTheDialogChose) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString drive = ToLinuxPath("C:\\Saved\\Deep");
    QDir().mkpath(drive);
    const QString typedInto = ToLinuxPath("C:\\Chosen");
    QDir().mkpath(typedInto);
    const struct Case {
        const char* what;
        QString answer;       // what the dialog returns
        QString folder;       // the record's folder afterwards
        QString linuxFolder;  // where the files are
    } cases[] = {
        {"a folder of drive C: chosen", drive + "/copy.admx", "C:\\Saved\\Deep", drive},
        {"a folder outside the world", outside.path() + "/Made Here/copy",
         "/" + QString(QFileInfo(outside.path()).canonicalFilePath().mid(1) + "/Made Here").replace('/', '\\'),
         outside.path() + "/Made Here"},
        {"a Windows path typed as the name", typedInto + "/C:\\Typed\\copy.admx", "C:\\Typed",
         ToLinuxPath("C:\\Typed")},
    };
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTemplateModel();
        CatalogueLoaded = {};
        if (TheZMainScreen) ResetTemplateTree(*TheZMainScreen->TreeHost);
        ZMainScreen& w = WithFirefox();
        const qint32 firefox = FileRow("firefox");
        ASSERT_GT(firefox, 0);
        TemplateFiles[size_t(firefox)].Changed = true;
        if (QString(c.what).contains("outside")) QDir().mkpath(c.linuxFolder);
        SaveThrough(w, {"firefox"}, 2, [&c] { testworld::Ui().AnswerFile(c.answer); });
        EXPECT_TRUE(ui().AllAnswered());
        ui().Clear();
        EXPECT_EQ(TemplateFiles[size_t(firefox)].Name, "copy");
        EXPECT_EQ(TemplateFiles[size_t(firefox)].Folder, c.folder);
        EXPECT_FALSE(TemplateFiles[size_t(firefox)].Changed);
        const QByteArray admx = testworld::ReadFile(c.linuxFolder + "/copy.admx");
        EXPECT_EQ(Count(admx, "policy"), Count(Firefox("firefox.admx"), "policy"));
        EXPECT_TRUE(testworld::ReadFile(c.linuxFolder + "/en-US/copy.adml").contains("<policyDefinitionResources"));
        // The window says where the file went.
        const QStatusBar* status = w.findChild<QStatusBar*>();
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisibleTo(&w));
        EXPECT_EQ(status->currentMessage(), "Saved 'copy.admx' in '" + c.folder + "'");
    }
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(KeepsEditsTest, SaveAsRefusesAPathWithAControlCharacterOrWithoutAFolder) {
    ZMainScreen& w = WithFirefox();
    const qint32 firefox = FileRow("firefox");
    const QString folder = ToLinuxPath("C:\\Saved");
    QDir().mkpath(folder);
    // An existing file the cut path would replace without the question.
    testworld::WriteFile(folder + "/other.admx", "kept");
    const std::pair<QString, QString> answers[] = {
        {QString(folder + "/other.admx") + QChar(0), "holds the control character 0x00"},
        {"relative\\copy.admx", "names no folder by itself"}};
    for (const auto& [answer, message] : answers) {
        SCOPED_TRACE(message.toStdString());
        TemplateFiles[size_t(firefox)].Changed = true;
        SaveThrough(w, {"firefox"}, 2, [&answer, &message] {
            testworld::Ui().AnswerFile(answer);
            testworld::Ui().AnswerMsgBox(vbOK, message);
        });
        EXPECT_TRUE(ui().AllAnswered());
        ui().Clear();
        EXPECT_EQ(TemplateFiles[size_t(firefox)].Name, "firefox");
        EXPECT_EQ(TemplateFiles[size_t(firefox)].Folder, Store);
        EXPECT_TRUE(TemplateFiles[size_t(firefox)].Changed);
    }
    EXPECT_EQ(testworld::ReadFile(folder + "/other.admx"), "kept");
}

// A category of dep.admx pasted into the .adm file becomes the .adm file's:
// the next save of dep writes its categories once.
TEST_F(KeepsEditsTest, AnADMXCategoryPastedIntoAnAdmFileIsNotWrittenAgainIntoItsADMXFile) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    const qint32 dep = FileRow("dep"), adm = FileRow("C:\\Templates\\a.adm");
    ASSERT_GT(dep, 0);
    ASSERT_GT(adm, 0);
    const TreeNodeId source = FirstCategoryOf(w, "M", dep);
    ASSERT_NE(source, 0);
    const QString pasted = w.TreeHost->NodeText(source);
    w.tree_NodeClick(source);
    w.CopyCat->trigger();
    const TreeNodeId target = FirstCategoryOf(w, "M", adm);
    ASSERT_NE(target, 0);
    w.tree_NodeClick(target);
    w.PasteCat[2]->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    ASSERT_TRUE(TemplateFiles[size_t(adm)].Changed);
    TemplateFiles[size_t(dep)].Changed = true;

    const QByteArray depBefore = Disk(Store + "\\dep.admx");
    SaveThrough(w, {"dep", "C:\\Templates\\a.adm"}, 1);
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    EXPECT_EQ(Count(Disk(Store + "\\dep.admx"), "category"), Count(depBefore, "category"));
    // The copy is in the .adm file.
    EXPECT_TRUE(QString::fromLatin1(Disk("C:\\Templates\\a.adm")).contains(pasted) ||
                FromCodePage(Disk("C:\\Templates\\a.adm")).contains(pasted));
}

// A new ADMX file, saved, then a discard at the save prompt: the file is
// still a file of the folder, offered by Load ADMX Files.
TEST_F(KeepsEditsTest, ASavedNewADMXFileSurvivesALaterNoAtTheSavePrompt) {
    ZMainScreen& w = Window();
    ui().AnswerInput("Fresh", "enter the name for the new ADMX file");
    ui().AnswerModal(
        [](QDialog* d) {
            auto* p = qobject_cast<ZADMXProperties*>(d);
            EXPECT_NE(p, nullptr);
            if (p) QTest::mouseClick(p->Command1[0], Qt::LeftButton);
            return d->result();
        },
        "ZADMXProperties");
    w.AddNewADMX->trigger();
    const qint32 fresh = FileRow("Fresh");
    ASSERT_GT(fresh, 0);
    ASSERT_TRUE(TemplateFiles[size_t(fresh)].Changed);
    SaveThrough(w, {"Fresh"}, 1);
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_TRUE(Disk(Store + "\\Fresh.admx").contains("<policyDefinitions"));
    EXPECT_FALSE(TemplateFiles[size_t(fresh)].NewFile);

    // A later change, discarded.
    TemplateFiles[size_t(fresh)].Changed = true;
    ui().AnswerMsgBox(vbNo, "Save Changes to ADM(X) Template(s)?");
    EXPECT_TRUE(w.CommitChanges());
    EXPECT_EQ(TemplateFiles[size_t(fresh)].Name, "Fresh");

    QStringList offered;
    ui().AnswerModal(
        [&offered](QDialog* d) {
            auto* f = qobject_cast<ZADMXfileForm*>(d);
            EXPECT_NE(f, nullptr);
            if (!f) return 0;
            for (int r = 0; r < f->ListView1->topLevelItemCount(); ++r) {
                offered << f->ListView1->topLevelItem(r)->text(0);
                if (f->ListView1->topLevelItem(r)->text(0) == "Fresh")
                    f->ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
            }
            f->Command1->click();
            return d->result();
        },
        "ZADMXfileForm");
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_TRUE(offered.contains("Fresh")) << offered.join(",").toStdString();
    EXPECT_NE(w.TreeHost->FindNode("MF-A" + QString::number(fresh)), 0);
}

TEST_F(KeepsEditsTest, TheTemplateWizardAsksBeforeItClearsALoadedTree) {
    ZMainScreen& w = WithFirefox();
    const QStringList tree = Tree(w);
    ASSERT_GT(tree.size(), 10);
    ui().AnswerMsgBox(vbNo, "The Template Wizard starts with an empty tree");
    w.TempWiz->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_EQ(Tree(w), tree);
    EXPECT_FALSE(WizardActive);
}

TEST_F(KeepsEditsTest, PropertiesOfAnArchivedADMXFileAreNotChanged) {
    ZMainScreen& w = WithFirefox();
    const qint32 firefox = FileRow("firefox");
    TemplateFiles[size_t(firefox)].Source = 1;
    w.tree_NodeClick(w.TreeHost->FindNode(FileNodeKey("M", "firefox")));
    const QString description = TemplateFiles[size_t(firefox)].AdmlDescription;
    ui().AnswerModal(
        [](QDialog* d) {
            auto* p = qobject_cast<ZADMXProperties*>(d);
            EXPECT_NE(p, nullptr);
            if (!p) return 0;
            p->Description->setText("Changed here");
            QTest::mouseClick(p->Command1[0], Qt::LeftButton);
            return d->result();
        },
        "ZADMXProperties");
    ui().AnswerMsgBox(vbOK, "This entry is from an archived ADMX file and so cannot be modified");
    w.ADMXProperties_Click();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_FALSE(TemplateFiles[size_t(firefox)].Changed);
    EXPECT_EQ(TemplateFiles[size_t(firefox)].AdmlDescription, description);
    EXPECT_EQ(CancelFlag, VbTrue);
}

// An .adm file opened through the dialog has a Linux path: the conversion
// lists and proposes its base name.
TEST_F(KeepsEditsTest, TheConversionProposesTheBaseNameOfAnAdmFileOpenedThroughTheDialog) {
    ZMainScreen& w = Window();
    const QString linux = ToLinuxPath("C:\\Templates\\conv.adm");
    testworld::WriteFile(linux, FixtureBytes("writers/adm/allparts.adm"));
    ui().AnswerFile(linux);
    w.AddFile_Click();
    ui().Clear();
    QString listed;
    QString superseded;
    ui().AnswerModal(
        [&](QDialog* d) {
            auto* c = qobject_cast<ZConvertADMForm*>(d);
            EXPECT_NE(c, nullptr);
            if (!c || c->ListView1->topLevelItemCount() == 0) return 0;
            listed = c->ListView1->topLevelItem(0)->text(1);
            c->ListView1->topLevelItem(0)->setSelected(true);
            // The properties window of the new file, answered with OK.
            testworld::Ui().AnswerModal(
                [&superseded](QDialog* pd) {
                    auto* p = qobject_cast<ZADMXProperties*>(pd);
                    EXPECT_NE(p, nullptr);
                    if (!p) return 0;
                    superseded = p->SuperSededText->text();
                    QTest::mouseClick(p->Command1[0], Qt::LeftButton);
                    return pd->result();
                },
                "ZADMXProperties");
            c->ConvertIt->click();
            return d->result();
        },
        "ZConvertADMForm");
    ui().SetLenientMsgBoxes(true);
    w.ConvertADMToADMX_Click();
    ui().SetLenientMsgBoxes(false);
    EXPECT_EQ(listed, "conv.adm");
    EXPECT_EQ(superseded, "conv");
    EXPECT_GT(FileRow("conv"), 0);
    for (const QString& text : ui().MsgBoxTexts()) EXPECT_FALSE(text.contains("holds")) << text.toStdString();
}

// Names typed by the user never hold a control character: NUL would cut a
// path short (other\0 would replace other.admx without the question).
TEST_F(KeepsEditsTest, TypedNamesWithControlCharactersAreRefused) {
    ZMainScreen& w = WithCatalogueAndAdm(FixtureBytes("writers/adm/allparts.adm"));
    Place(Store + "\\other.admx", "kept");
    const size_t files = TemplateFiles.size();
    ui().AnswerInput(QString("other") + QChar(0), "enter the name for the new ADMX file");
    ui().AnswerMsgBox(vbOK, "holds the control character 0x00");
    ui().AnswerInput(std::nullopt, "enter the name for the new ADMX file");
    w.AddNewADMX->trigger();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_EQ(TemplateFiles.size(), files);
    EXPECT_EQ(Disk(Store + "\\other.admx"), "kept");

    // A category and a policy of the .adm file.
    const qint32 adm = FileRow("C:\\Templates\\a.adm");
    const TreeNodeId category = FirstCategoryOf(w, "M", adm);
    ASSERT_NE(category, 0);
    w.tree_NodeClick(category);
    const size_t categories = Categories.size();
    const qint32 policies = PolicyCount;
    ui().AnswerInput(QString("Cat") + QChar(1), "Enter the text for the new Category");
    ui().AnswerMsgBox(vbOK, "cannot be used for a category: it holds the control character 0x01");
    w.CreateCat_Click(1);
    ui().AnswerInput(QString("Pol") + QChar(0) + "x", "Enter the text for the new Policy");
    ui().AnswerMsgBox(vbOK, "cannot be used for a policy: it holds the control character 0x00");
    w.CreatePol_Click();
    EXPECT_TRUE(ui().AllAnswered());
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_EQ(PolicyCount, policies);
}

}  // namespace

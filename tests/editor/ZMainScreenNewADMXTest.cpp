// Add New ADMX File through the template editor window, and the new-file
// procedure as the conversion calls it with a proposed name: the name rules
// (extension, blanks, a file on disk, new files of the run, refused
// characters), the unique prefix and namespace next to Samba's template in
// the local ADMX folder, the record, the tree, and a cancelled properties
// window.
#include "ZMainScreenTestSupport.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/NewADMXFile.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZSelNewCat.h"
#include "policyeditor/ZFullEdit.h"
#include "policyeditor/ZRegEdit.h"
#include "templatemodel/ValuePanel.h"
#include "writers/SaveADMX.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <variant>

using namespace editortest;

namespace {

// A file that can't be opened records a failure naming its path, but the helper goes on and
// returns empty bytes, so the tests that follow fail on missing content rather than stop here.
QByteArray InstalledZMainScreenNewADMXTest(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString() << " (scripts/deps installs samba)";
    return f.readAll();
}

// Samba's pair in the local ADMX folder (its target prefix is "fullarmor"),
// with a small file that declares the namespace Samba's file uses.
void PlaceSamba() {
    Place(Store + "\\samba.admx", InstalledZMainScreenNewADMXTest("/usr/share/samba/admx/samba.admx"));
    Place(Store + "\\en-US\\samba.adml", InstalledZMainScreenNewADMXTest("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Store + "\\winbase.admx",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
          "<policyDefinitions revision=\"1.0\" schemaVersion=\"1.0\" "
          "xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions\">\r\n"
          "<policyNamespaces><target prefix=\"windows\" namespace=\"Microsoft.Policies.Windows\"/>"
          "</policyNamespaces>\r\n<resources minRequiredRevision=\"1.0\"/>\r\n</policyDefinitions>\r\n");
}

// One prompt of a case and its answer.
struct Typed {
    std::optional<QString> text;  // nullopt: the input box cancelled
};
// The button a message box is answered with, and the text its message has to hold. One command can
// raise several boxes, and the text ties each answer to the right one.
struct Box {
    int answer;
    QString mustContain;
};
// Carries only the button to press: true clicks Command1[0], false clicks Command1[1].
struct PropertiesZMainScreenNewADMXTest {
    bool ok;
};
using Step = std::variant<Typed, Box, PropertiesZMainScreenNewADMXTest>;

class NewADMXTest : public EditorTest {
protected:
    // Each test starts with Samba's pair and winbase.admx already on disk, so clashes over the
    // name "samba" and the prefix "fullarmor" arise without further arrangement.
    void SetUp() override {
        EditorTest::SetUp();
        PlaceSamba();
    }
    // The properties window answered with OK or Cancel; it shows the file
    // the procedure made.
    static void AnswerProperties(bool ok, QString* shownName = nullptr) {
        // This only queues the answer; the lambda runs when the window opens. Call it before the
        // command that shows the window, and keep the string behind shownName alive until that
        // command returns.
        testworld::Ui().AnswerModal(
            [ok, shownName](QDialog* d) {
                auto* p = qobject_cast<ZADMXProperties*>(d);
                // EXPECT plus an early return, because GoogleTest's ASSERT macros can't be used in
                // a lambda that returns a value. The 0 returned equals QDialog::Rejected.
                EXPECT_NE(p, nullptr);
                if (!p) return 0;
                // Read before the click, while the window still shows the file the procedure made.
                if (shownName) *shownName = p->Label1[0]->text();
                QTest::mouseClick(p->Command1[ok ? 0 : 1], Qt::LeftButton);
                return p->result();
            },
            "ZADMXProperties");
    }
    // Queues a whole conversation before the command runs, in the order the prompts are expected.
    // For "a:b" that is the name, the refusal box, the second name "ab", then the properties
    // window. A new Step alternative needs its own branch here, because the last else takes
    // whatever is neither Typed nor Box as a properties step and std::get would throw.
    static void Script(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (const auto* t = std::get_if<Typed>(&s))
                testworld::Ui().AnswerInput(t->text, "enter the name for the new ADMX file");
            else if (const auto* b = std::get_if<Box>(&s))
                testworld::Ui().AnswerMsgBox(b->answer, b->mustContain);
            else
                AnswerProperties(std::get<PropertiesZMainScreenNewADMXTest>(s).ok);
        }
    }
    // A new file typed in and accepted, as a case's earlier state.
    void MakeNew(ZMainScreen& w, const QString& name) {
        Script({Typed{name}, PropertiesZMainScreenNewADMXTest{true}});
        w.AddNewADMX->trigger();
        // The ASSERT leaves only this helper, not the calling test, so the name in the message
        // tells which earlier file failed.
        ASSERT_TRUE(testworld::Ui().AllAnswered()) << name.toStdString();
    }
    // Finds a row by exact, case-sensitive name, but only among rows still marked new; a
    // catalogued file of the same name is passed over. The search starts at row 1, which leaves 0
    // free to mean "not found".
    static qint32 Named(const QString& name) {
        for (size_t f = 1; f < TemplateFiles.size(); ++f)
            if (TemplateFiles[f].NewFile && TemplateFiles[f].Name == name) return qint32(f);
        return 0;
    }
};

// Runs the name rules as a table. Each case rebuilds the model, makes its earlier files, queues
// its prompts, starts one of the two entry points and then compares the added row, or checks that
// no row was added.
TEST_F(NewADMXTest, NameCases) {
    // A name already on disk is handled in two ways: a typed one may replace the file after a Yes,
    // while a proposed one is never offered for replacement and asks for another name. The first
    // sentence is the same in both texts, so the ending is what tells them apart.
    const QString replace = "'C:\\Store\\samba.admx' already exists.\r\rReplace it?";
    const QString alternate = "'C:\\Store\\samba.admx' already exists.\r\rPlease provide an alternate name.";
    const QString clash = "A new ADMX file already exists with this name.";
    const struct Case {
        const char* what;
        QStringList before;  // new files made first
        QString proposed;    // empty: Add New ADMX File
        // The steps also fix where a conversation ends. Answering No to the replace question, or
        // typing only blanks or ".admx", ends the command with no second prompt, whereas a clash
        // with a new file or a refused character asks for a name again.
        std::vector<Step> steps;
        // Prefix and namespace are derived differently. "9 lives+" gives the prefix "_9lives",
        // with blank and plus dropped and an underscore before the digit, while the namespace
        // keeps "9 lives+". Both get the same number on a clash, and case is ignored: with
        // "fullarmor" and "fullarmor1" taken, "Full Armor" becomes "FullArmor2" and
        // "Morvitsoft.Quintal.Full Armor2".
        QString name, prefix, ns;  // the file made; empty name: none
    } cases[] = {
        {"an extension typed",
         {},
         {},
         {Typed{"Extra.admx"}, PropertiesZMainScreenNewADMXTest{true}},
         "Extra",
         "Extra",
         "Morvitsoft.Quintal.Extra"},
        {"blanks",
         {},
         {},
         {Typed{"  My Policies  "}, PropertiesZMainScreenNewADMXTest{true}},
         "My Policies",
         "MyPolicies",
         "Morvitsoft.Quintal.My Policies"},
        {"on disk, Replace No", {}, {}, {Typed{"samba.admx"}, Box{vbNo, replace}}, {}, {}, {}},
        // Samba's own record has the name: its namespace may be taken over.
        {"on disk, Replace Yes",
         {},
         {},
         {Typed{"samba"}, Box{vbYes, replace}, PropertiesZMainScreenNewADMXTest{true}},
         "samba",
         "samba",
         "Morvitsoft.Quintal.samba"},
        {"a second new file of the name",
         {"Extra"},
         {},
         {Typed{"extra"}, Box{vbOK, clash}, Typed{std::nullopt}},
         {},
         {},
         {}},
        {"a proposed name a new file has",
         {"Extra"},
         "Extra",
         {Box{vbOK, clash + "\r\rPlease provide an alternate name."}, Typed{"Extra2"},
          PropertiesZMainScreenNewADMXTest{true}},
         "Extra2",
         "Extra2",
         "Morvitsoft.Quintal.Extra2"},
        {"a proposed name on disk", {}, "samba", {Box{vbOK, alternate}, Typed{std::nullopt}}, {}, {}, {}},
        {"a proposed name with dots",
         {},
         "my.settings",
         {PropertiesZMainScreenNewADMXTest{true}},
         "my.settings",
         "mysettings",
         "Morvitsoft.Quintal.my.settings"},
        {"a refused character",
         {},
         {},
         {Typed{"a:b"}, Box{vbOK, "holds ':'"}, Typed{"ab"}, PropertiesZMainScreenNewADMXTest{true}},
         "ab",
         "ab",
         "Morvitsoft.Quintal.ab"},
        {"a control character",
         {},
         {},
         {Typed{"a\tb"}, Box{vbOK, "control character 0x09"}, Typed{std::nullopt}},
         {},
         {},
         {}},
        {"a separator proposed",
         {},
         "up\\down",
         {Box{vbOK, "holds '\\'"}, Typed{"down"}, PropertiesZMainScreenNewADMXTest{true}},
         "down",
         "down",
         "Morvitsoft.Quintal.down"},
        {"samba's prefix",
         {},
         {},
         {Typed{"fullarmor"}, PropertiesZMainScreenNewADMXTest{true}},
         "fullarmor",
         "fullarmor1",
         "Morvitsoft.Quintal.fullarmor1"},
        {"a prefix taken twice",
         {"fullarmor"},
         {},
         {Typed{"Full Armor"}, PropertiesZMainScreenNewADMXTest{true}},
         "Full Armor",
         "FullArmor2",
         "Morvitsoft.Quintal.Full Armor2"},
        {"a leading digit",
         {},
         {},
         {Typed{"9 lives+"}, PropertiesZMainScreenNewADMXTest{true}},
         "9 lives+",
         "_9lives",
         "Morvitsoft.Quintal.9 lives+"},
        {"a character no XML name holds",
         {},
         {},
         {Typed{QString::fromUtf8("x\u00B2y")}, PropertiesZMainScreenNewADMXTest{true}},
         QString::fromUtf8("x\u00B2y"),
         "xy",
         QString::fromUtf8("Morvitsoft.Quintal.x\u00B2y")},
        {"blanks only", {}, {}, {Typed{"   "}}, {}, {}, {}},
        {"only an extension", {}, {}, {Typed{".admx"}}, {}, {}, {}},
        {"cancelled", {}, {}, {Typed{std::nullopt}}, {}, {}, {}},
    };
    ZMainScreen& w = Window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One window serves all the cases, so the model and the tree are both emptied. Node keys
        // hold row numbers, and nodes left from the last case would point at rows that are gone or
        // belong to another file.
        ResetTemplateModel();
        ResetTemplateTree(*w.TreeHost);
        for (const QString& name : c.before) MakeNew(w, name);
        // Load the catalogue before taking the count. Otherwise rows the command's own scan adds
        // for the files on disk would be counted along with the new file, and the check for
        // exactly one more row would fail.
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        const size_t before = TemplateFiles.size();
        // Starts as VbTrue so that the VbFalse expected after a success can only have been set by
        // the procedure.
        CancelFlag = VbTrue;
        Script(c.steps);
        // The menu command asks for a name first; the direct call is the conversion's way in and
        // prompts for a name only if the proposed one is refused.
        if (c.proposed.isEmpty())
            w.AddNewADMX->trigger();
        else
            NewADMXFile(c.proposed, *w.TreeHost);
        // Checked before Clear, which would hide a prompt that never came. Clearing then keeps
        // leftover answers of a failed case out of the next one.
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        testworld::Ui().Clear();
        if (c.name.isEmpty()) {
            EXPECT_EQ(TemplateFiles.size(), before);
            EXPECT_EQ(CancelFlag, VbTrue) << "left as the caller set it";
            continue;
        }
        // One more row is expected even after Replace Yes: the new "samba" gets a row of its own
        // beside the catalogued one. The ASSERT also guards the back() below, which would
        // otherwise read some other file's row.
        ASSERT_EQ(TemplateFiles.size(), before + 1);
        const TemplateFileEntry& f = TemplateFiles.back();
        EXPECT_EQ(f.Name, c.name);
        EXPECT_EQ(f.Target.Prefix, c.prefix);
        EXPECT_EQ(f.Target.Namespace, c.ns);
        // The proposed name, given ".adm" by the properties window's OK.
        EXPECT_EQ(f.SupersededAdm, c.proposed.isEmpty() ? QString() : c.proposed + ".adm");
        EXPECT_TRUE(f.NewFile) << "a conversion's file is marked new too";
        EXPECT_EQ(CancelFlag, VbFalse);
        EXPECT_EQ(w.SelectedADMXIndex, qint32(TemplateFiles.size()) - 1);
    }
}

TEST_F(NewADMXTest, TheRecordTheNodesAndTheGroupsMadeOnce) {
    ZMainScreen& w = Window();
    QString shown;
    testworld::Ui().AnswerInput("Extra");
    AnswerProperties(true, &shown);
    w.AddNewADMX->trigger();
    EXPECT_EQ(shown, "Extra");
    const qint32 n = Named("Extra");
    ASSERT_EQ(n, qint32(TemplateFiles.size()) - 1);
    const TemplateFileEntry& f = TemplateFiles[size_t(n)];
    EXPECT_EQ(f.Folder, "C:\\Store");
    EXPECT_TRUE(f.IsADMX);
    // The properties window proposes the default language as the setting
    // spells it (en-US, as Windows spells the folder); the culture folder
    // follows it.
    EXPECT_EQ(f.FallbackCulture, "en-US");
    EXPECT_EQ(f.CultureFolder, "en-US");
    EXPECT_EQ(f.MinRequiredRevision, "1.0");
    EXPECT_EQ(f.Target.FileIndex, 0);
    EXPECT_EQ(f.Using.size(), 1u);
    // std::tie bundles references to the ADMX half and the ADML half of the record in the same
    // order, so one set of expectations covers both. A field added to one tuple must be added to
    // the other at the same place.
    for (const auto& [revision, schema, xmlns, xsd, xsi, location] :
         {std::tie(f.AdmxRevision, f.AdmxSchemaVersion, f.AdmxXmlns, f.AdmxXmlnsXsd, f.AdmxXmlnsXsi,
                   f.AdmxSchemaLocation),
          std::tie(f.AdmlRevision, f.AdmlSchemaVersion, f.AdmlXmlns, f.AdmlXmlnsXsd, f.AdmlXmlnsXsi,
                   f.AdmlSchemaLocation)}) {
        EXPECT_EQ(revision, "1.0");
        EXPECT_EQ(schema, "1.0");
        EXPECT_EQ(xmlns, "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
        EXPECT_EQ(xsd, "http://www.w3.org/2001/XMLSchema");
        EXPECT_EQ(xsi, "http://www.w3.org/2001/XMLSchema-instance");
        EXPECT_EQ(location, "");
    }
    EXPECT_EQ(f.AdmlDisplayName, "");
    EXPECT_EQ(f.AdmlDescription, "Enter Description of ADMX File");
    EXPECT_EQ(f.ExplicitMark, 2);
    EXPECT_EQ(f.Source, 2);
    EXPECT_EQ(f.LoadMark, 2);
    // The properties window's OK marks it changed; nothing is on disk yet.
    EXPECT_TRUE(f.Changed);
    EXPECT_FALSE(QFile::exists(ToLinuxPath("C:\\Store\\Extra.admx")));
    EXPECT_EQ(CurrentFileIndex, n);

    MakeNew(w, "Another");
    const QString a = QString::number(n), b = QString::number(Named("Another"));
    // Each side has a single "ADMX Entries" node although two files were made, so the second
    // command reuses the group. "Another" stands above "Extra" although it was made later.
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "  MX ADMX Entries", "    MF-A" + b + " Another.admx",
                                    "    MF-A" + a + " Extra.admx", "U User", "  UX ADMX Entries",
                                    "    UF-A" + b + " Another.admx", "    UF-A" + a + " Extra.admx"}));
    EXPECT_TRUE(w.tree->topLevelItem(0)->child(0)->isExpanded());
    // Samba was catalogued, not loaded.
    EXPECT_EQ(TemplateFiles[size_t(FileRow("samba"))].LoadMark, 0);
}

TEST_F(NewADMXTest, ACancelledPropertiesWindowLeavesNoNamedRecordAndTheNameFree) {
    ZMainScreen& w = Window();
    testworld::Ui().AnswerInput("Extra");
    AnswerProperties(false);
    w.AddNewADMX->trigger();
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(Named("Extra"), 0);
    // The test doesn't demand that the row itself is gone, only that no row keeps the name, the
    // new mark or the namespace, any of which could block the name later.
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        EXPECT_NE(TemplateFiles[i].Name, "Extra");
        EXPECT_FALSE(TemplateFiles[i].NewFile);
        EXPECT_NE(TemplateFiles[i].Target.Namespace, "Morvitsoft.Quintal.Extra");
    }
    // The "ADMX Entries" groups must be absent as well, not just the file's nodes.
    EXPECT_EQ(Tree(w), QStringList({"M Machine", "U User"}));
    // The name, prefix and namespace are free again.
    MakeNew(w, "Extra");
    const qint32 n = Named("Extra");
    ASSERT_NE(n, 0);
    EXPECT_EQ(TemplateFiles[size_t(n)].Target.Prefix, "Extra");
    EXPECT_EQ(TemplateFiles[size_t(n)].Target.Namespace, "Morvitsoft.Quintal.Extra");
}

TEST_F(NewADMXTest, ANamespaceTakenUnderAnotherPrefixIsNumberedToo) {
    ZMainScreen& w = Window();
    // Samba's row has to exist before its namespace can be overwritten below, so the catalogue is
    // loaded here instead of being left to the command.
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    // Only the namespace clashes, and only when case is ignored; the prefix "Kiwi" is free. The
    // prefix is numbered all the same, so the two keep the same suffix.
    TemplateFiles[size_t(FileRow("samba"))].Target.Namespace = "morvitsoft.quintal.kiwi";
    MakeNew(w, "Kiwi");
    const qint32 n = Named("Kiwi");
    ASSERT_NE(n, 0);
    EXPECT_EQ(TemplateFiles[size_t(n)].Target.Prefix, "Kiwi1");
    EXPECT_EQ(TemplateFiles[size_t(n)].Target.Namespace, "Morvitsoft.Quintal.Kiwi1");
}

TEST_F(NewADMXTest, TheWizardTakesTheFileWithoutThePropertiesWindow) {
    ZMainScreen& w = Window();
    WizardActive = true;
    // Only the name prompt gets an answer. With the wizard active the new file must be taken over
    // without a properties window, so none is scripted.
    testworld::Ui().AnswerInput("Wizardry");
    w.AddNewADMX->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    const qint32 n = Named("Wizardry");
    ASSERT_EQ(n, qint32(TemplateFiles.size()) - 1);
    EXPECT_EQ(WizardFileIndex, n);
    EXPECT_EQ(w.SelectedADMXIndex, n);
    // The current file name includes the extension, while the record's Name, which Named compares,
    // does not.
    EXPECT_EQ(CurrentFileName, "Wizardry.admx");
    EXPECT_EQ(TemplateFiles[size_t(n)].LoadMark, 2);
    EXPECT_NE(w.TreeHost->FindNode("MF-A" + QString::number(n)), 0);
}

// A new file given a category and a policy through the editor's own
// commands is written by the ADMX writer and read back with both.
TEST_F(NewADMXTest, ANewFileWithACategoryAndAPolicySavesAndReloads) {
    ZMainScreen& w = Window();
    MakeNew(w, "Fresh");
    const qint32 n = Named("Fresh");
    ASSERT_NE(n, 0);
    const QString file = QString::number(n);
    // The category command works on the selected node, so the new file's node is clicked first;
    // the category is later looked for as its first child.
    Click(w, "MF-A" + file);
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* dialog = qobject_cast<ZSelNewCat*>(d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog) return 0;
            dialog->Option1[0]->setChecked(true);
            dialog->Text1->setText("Settings");
            dialog->Command1[0]->click();
            return dialog->result();
        },
        "ZSelNewCat");
    w.CreateCat[4]->trigger();
    const TreeNodeId category = w.TreeHost->FirstChild(w.TreeHost->FindNode("MF-A" + file));
    ASSERT_NE(category, 0);
    EXPECT_EQ(w.TreeHost->NodeText(category), "Settings");
    // Selects the category so that the policy is created in it; after the reload the policy is
    // looked up through this category.
    w.tree_NodeClick(category);

    testworld::Ui().AnswerInput("Turn it on", "Enter the text for the new Policy");
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* edit = qobject_cast<ZFullEdit*>(d);
            EXPECT_NE(edit, nullptr);
            if (!edit) return 0;
            edit->SSTab1->setCurrentIndex(1);
            // The inner answer is queued while the outer window is already up, and before
            // HeadAddCmd is clicked, because that click opens ZRegEdit. SaveIt comes last so that
            // the finished row is part of what is saved.
            testworld::Ui().AnswerModal(
                [](QDialog* r) {
                    auto* row = qobject_cast<ZRegEdit*>(r);
                    row->RegKey->setText("Software\\Policies\\Morvit\\Fresh");
                    row->RegKeyValueName->setText("TurnOn");
                    // Panel[0] is given 1 and Panel[1] is given 0; after the reload they are
                    // expected as Value[0] and Value[1] of the same entry.
                    row->Panel[0]->NumericOpt->setChecked(true);
                    row->Panel[0]->NumericValue->setText("1");
                    row->Panel[1]->NumericOpt->setChecked(true);
                    row->Panel[1]->NumericValue->setText("0");
                    row->OkCmd->click();
                    return int(row->result());
                },
                "ZRegEdit");
            edit->HeadAddCmd->click();
            edit->SaveIt->click();
            return int(edit->result());
        },
        "ZFullEdit");
    w.CreatePol->trigger();
    ASSERT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_TRUE(TemplateFiles[size_t(n)].Changed);

    // SaveADMX is passed only the tree, so the file to write is chosen through these globals,
    // which must be set before the call.
    SaveFileIndex = n;
    ADMLMode = 1;
    SaveLanguageIndex = 0;
    ResetWrittenFlags();
    ASSERT_TRUE(SaveADMX(*w.TreeHost)) << testworld::Ui().MsgBoxTexts().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(ToLinuxPath("C:\\Store\\Fresh.admx")));

    // Emptying both model and tree makes sure that everything checked below was read from the
    // files on disk and isn't left over from editing.
    ResetTemplateModel();
    ResetTemplateTree(*w.TreeHost);
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    // The row is looked up again because the rebuilt catalogue may number the files differently;
    // the old index n no longer applies.
    const qint32 again = FileRow("Fresh");
    ASSERT_NE(again, 0);
    EXPECT_EQ(TemplateFiles[size_t(again)].Target.Namespace, "Morvitsoft.Quintal.Fresh");
    // Cataloguing alone doesn't load a file's categories and policies. The file is marked first,
    // and the next call then loads what is marked.
    ASSERT_TRUE(MarkADMXFileNeeded(again, true));
    LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
    const TreeNodeId read = w.TreeHost->FirstChild(w.TreeHost->FindNode("MF-A" + QString::number(again)));
    ASSERT_NE(read, 0);
    EXPECT_EQ(w.TreeHost->NodeText(read), "Settings");
    const qint32 c = GetNodeCategoryIndex(w.TreeHost->NodeKey(read));
    const qint32 p = Categories[size_t(c)].FirstPolicy[0];
    ASSERT_GT(p, 0);
    EXPECT_EQ(TemplateText(PolicyArray[size_t(p)].DisplayName), "Turn it on");
    // A next index of 0 ends the chain, so the category holds this one policy and saving didn't
    // write it twice.
    EXPECT_EQ(PolicyArray[size_t(p)].NextPolicy, 0);
    ASSERT_EQ(PolicyArray[size_t(p)].NumValues, 1);
    // FirstValue is an index into the shared ActionList; the check for exactly one value above
    // comes first so that this entry is known to belong to the policy.
    const ActionEntry& value = ActionList[size_t(PolicyArray[size_t(p)].FirstValue)];
    EXPECT_EQ(value.ValueName, "TurnOn");
    EXPECT_EQ(value.Value[0], "1");
    EXPECT_EQ(value.Value[1], "0");
    EXPECT_EQ(PolicyArray[size_t(p)].Key, "Software\\Policies\\Morvit\\Fresh");
}

// The catalogue scan adds Samba's row during the first command: a name
// refused then marks no catalogued file as new (a discard would empty its name).
TEST_F(NewADMXTest, TheFirstCommandCancelledMarksNoCataloguedFileNew) {
    ZMainScreen& w = Window();
    testworld::Ui().AnswerInput(std::nullopt);
    w.AddNewADMX->trigger();
    // Nothing in this test loads the catalogue itself, so finding Samba's row shows that the
    // cancelled command did the scan.
    const qint32 samba = FileRow("samba");
    ASSERT_NE(samba, 0);
    EXPECT_FALSE(TemplateFiles[size_t(samba)].NewFile);
}

}  // namespace

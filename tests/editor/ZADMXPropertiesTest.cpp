// "ADMX Properties" through its controls: the header shown, OK's write-back
// with the ".adm" rule and the culture as the list writes it, the changed
// mark, referenced files loaded on OK, and Cancel; and the help of the
// three ADMX dialogs on their first show and the size each keeps.
#include "DialogTestSupport.h"
#include "editor/ZADMXFilesUsed.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "foundation/HelpTopics.h"
#include "foundation/Regedit.h"
#include "platform/HelpWindow.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace dlgtest;

namespace {

// Drives the ADMX properties dialog through its controls and checks what reaches the shared model
// in TemplateFiles. SetUp loads a small catalogue and leaves the index of the file "dep" for the
// tests, which build a dialog on it, edit fields, press OK or Cancel and read the record back. The
// nested referenced-files dialog runs inside the click on AddBut, so its answer must be queued
// with OnFilesUsed before that click. The last tests build the three ADMX dialogs from tables of
// factories and check their help topic and stored size.
class Properties : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Catalogue("catalogue");
        LoadFiles({"dep"});
        dep = Row("dep");
        // Index 0 stands for "no such file". A fatal failure here also makes the test framework
        // skip the test body, so no test runs on a wrong record.
        ASSERT_NE(dep, 0);
        // Cleared after loading, so a mark found later comes from the dialog: OK has to set it and
        // Cancel has to leave it false.
        TemplateFiles[size_t(dep)].Changed = false;
        testworld::Ui().Clear();
    }
    static void Ok(ZADMXProperties& d) { QTest::mouseClick(d.Command1[0], Qt::LeftButton); }
    // Answers the referenced-files dialog with an action, then its OK.
    static void OnFilesUsed(std::function<void(ZADMXFilesUsed&)> act) {
        // The action is captured by value because it runs later, when the modal dialog opens and
        // this function has already returned.
        testworld::Ui().AnswerModal(
            [act](QDialog* d) {
                auto* w = qobject_cast<ZADMXFilesUsed*>(d);
                EXPECT_NE(w, nullptr);
                // EXPECT_NE lets the run go on, and an ASSERT cannot be used in a lambda that
                // returns a value, so this return is what prevents a null dereference.
                if (!w) return 0;
                w->show();
                act(*w);
                QTest::mouseClick(w->Command1[0], Qt::LeftButton);
                return w->result();
            },
            QStringLiteral("ZADMXFilesUsed"));
    }
    // A text that is not in the list selects nothing and reports nothing here; the callers notice
    // through their counts of rows or references afterwards.
    static void Select(QListWidget* list, const QString& text) {
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->text() == text) list->item(r)->setSelected(true);
    }
    // Index into TemplateFiles, valid for the catalogue as loaded. A test that loads the catalogue
    // again must look it up again.
    qint32 dep = 0;
};

TEST_F(Properties, ShowsTheHeaderOfTheFile) {
    TemplateFileEntry& f = TemplateFiles[size_t(dep)];
    // The spaces are deliberate: the box is expected to show "old.adm", so the dialog trims the
    // name when it reads the record.
    f.SupersededAdm = "  old.adm ";
    ZADMXProperties d(dep, *host);
    EXPECT_EQ(d.windowTitle(), "ADMX Properties");
    // Captions and values pair up by index: Label2[0] is the caption of Label1[0], and Label2[17]
    // that of Label1[17].
    EXPECT_EQ(d.Label2[0]->text(), "File Name :");
    EXPECT_EQ(d.Label1[0]->text(), "dep");
    EXPECT_EQ(d.Label2[1]->text(), "Description:");
    EXPECT_EQ(d.Description->text(), "Uses the base");
    EXPECT_EQ(d.Prefix->text(), "dep");
    EXPECT_EQ(d.Namespace->text(), "Test.Policies.Dep");
    EXPECT_EQ(d.Label2[17]->text(), "Minimum Required Revision");
    EXPECT_EQ(d.Label1[17]->text(), "1.0");
    EXPECT_EQ(d.ADMXVersion->text(), "1.0");
    EXPECT_EQ(d.ADMLVersion->text(), "1.0");
    EXPECT_EQ(d.Label1[12]->text(), "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
    EXPECT_EQ(d.Label1[13]->text(), "http://www.w3.org/2001/XMLSchema");
    EXPECT_EQ(d.Label1[6]->text(), "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
    EXPECT_EQ(d.Label2[11]->text(), "SchemaVersion:");
    EXPECT_EQ(d.Label2[4]->text(), "Schema Version:");
    EXPECT_EQ(d.Frame1->title(), "ADMX Properties");
    EXPECT_EQ(d.Frame2->title(), "ADML properties");
    EXPECT_EQ(d.SuperSededText->text(), "old.adm");
    EXPECT_EQ(Headers(d.ListView1), QStringList({"ADMX file", "Prefix", "Namespace"}));
    // The referenced file under its own target prefix.
    EXPECT_EQ(Rows(d.ListView1), QStringList({"base|base|Test.Policies.Base"}));
    // The item's user data carries the index of the file, which identifies it apart from the name
    // shown.
    EXPECT_EQ(d.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), Row("base"));
    // The empty item, then the 36 culture names.
    EXPECT_EQ(d.FallBackCultures->count(), 37);
    EXPECT_EQ(d.FallBackCultures->currentIndex(), 0);
    EXPECT_EQ(d.AddBut->text(), "Modify referenced ADMX files");
}

TEST_F(Properties, OkWritesTheFieldsAndMarksTheFileEvenUnchanged) {
    {
        ZADMXProperties d(dep, *host);
        // Set to the opposite value first, so that VbFalse afterwards proves OK wrote the flag.
        CancelFlag = VbTrue;
        Ok(d);
        EXPECT_EQ(CancelFlag, VbFalse);
        EXPECT_TRUE(TemplateFiles[size_t(dep)].Changed);
        // Using holds one entry more than the list has rows: entry 0 is not listed, and the single
        // row "base" comes back as entry 1.
        EXPECT_EQ(TemplateFiles[size_t(dep)].Using.size(), 2u);
        EXPECT_EQ(TemplateFiles[size_t(dep)].Using[1].Prefix, "base");
    }
    ZADMXProperties d(dep, *host);
    d.Description->setText("New description");
    d.Prefix->setText("");
    d.Namespace->setText("Test.Policies.Dep2");
    d.ADMXVersion->setText("2.5");
    d.ADMLVersion->setText("3.1");
    d.FallBackCultures->setCurrentText("fr-FR");
    d.SuperSededText->setText(" legacy ");
    Ok(d);
    const TemplateFileEntry& f = TemplateFiles[size_t(dep)];
    EXPECT_EQ(f.AdmlDescription, "New description");
    EXPECT_EQ(f.Target.Prefix, "");
    EXPECT_EQ(f.Target.Namespace, "Test.Policies.Dep2");
    EXPECT_EQ(f.AdmxRevision, "2.5");
    EXPECT_EQ(f.AdmlRevision, "3.1");
    EXPECT_EQ(f.FallbackCulture, "fr-FR");
    EXPECT_EQ(f.SupersededAdm, "legacy.adm");
    // The completed name also goes back into the box: " legacy " is trimmed to "legacy", then gets
    // its ending.
    EXPECT_EQ(d.SuperSededText->text(), "legacy.adm");
}

TEST_F(Properties, TheSupersededNameGetsDotAdmUnlessItEndsSo) {
    // The ending is compared without regard to case and the typed letters stay, so "legacy.ADM" is
    // left alone. Another extension does not count, so "legacy.txt" becomes "legacy.txt.adm".
    // Blanks trim to nothing and get no ending, otherwise an empty box would store a bare ".adm".
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"legacy", "legacy.adm"}, {"legacy.ADM", "legacy.ADM"}, {"legacy.txt", "legacy.txt.adm"}, {"", ""}, {"   ", ""},
        {"a.b.adm", "a.b.adm"}};
    for (const auto& c : cases) {
        ZADMXProperties d(dep, *host);
        d.SuperSededText->setText(c.typed);
        Ok(d);
        EXPECT_EQ(TemplateFiles[size_t(dep)].SupersededAdm, QString(c.stored)) << c.typed;
    }
}

TEST_F(Properties, ACultureInOtherCaseIsSelectedAndOneOutsideTheListIsKept) {
    // The list spells cultures as Windows spells their folders; the file's
    // own keeps its letters, so OK leaves it as read.
    TemplateFiles[size_t(dep)].FallbackCulture = " FR-fr ";
    {
        ZADMXProperties d(dep, *host);
        EXPECT_EQ(d.FallBackCultures->currentText(), "FR-fr");
        // findText compares case by default, so -1 shows that the list's own spelling was replaced
        // by the file's and not kept beside it.
        EXPECT_EQ(d.FallBackCultures->findText("fr-FR"), -1);
        EXPECT_NE(d.FallBackCultures->findText("de-DE"), -1);
        EXPECT_NE(d.FallBackCultures->findText("lv-LV"), -1);
        Ok(d);
        EXPECT_EQ(TemplateFiles[size_t(dep)].FallbackCulture, "FR-fr");
    }
    // No listed culture matches this one in any case, so the dialog has to offer it as read or OK
    // would lose it.
    TemplateFiles[size_t(dep)].FallbackCulture = "x-klingon";
    {
        ZADMXProperties d(dep, *host);
        EXPECT_EQ(d.FallBackCultures->currentText(), "x-klingon");
        Ok(d);
        EXPECT_EQ(TemplateFiles[size_t(dep)].FallbackCulture, "x-klingon");
    }
    ZADMXProperties d(dep, *host);
    // Item 0 is the empty one; choosing it is how a user removes the fallback culture.
    d.FallBackCultures->setCurrentIndex(0);
    Ok(d);
    EXPECT_EQ(TemplateFiles[size_t(dep)].FallbackCulture, "");
}

TEST_F(Properties, PrerequisitesThatCannotBeFoundAreToldOnce) {
    // Two files dep comes to use, each using a namespace no file declares.
    for (const char* name : {"orphan1", "orphan2"})
        Place(Store + "\\" + name + ".admx",
              QStringLiteral("<policyDefinitions><policyNamespaces><target prefix=\"%1\" namespace=\"Test.%1\"/>"
                             "<using prefix=\"x\" namespace=\"Test.Nowhere\"/></policyNamespaces><resources/>"
                             "</policyDefinitions>")
                  .arg(name)
                  .toUtf8());
    // SetUp has already loaded the catalogue, so that state is reset before loading again with the
    // two new files in the store.
    CatalogueLoaded = {};
    Quietly([&] { LoadADMXCatalogue(host.get(), 2); });
    dep = Row("dep");
    // With index 0 the reference would count as unresolved, and there would be no second file to
    // load.
    ASSERT_NE(Row("orphan2"), 0);
    TemplateFiles[size_t(dep)].Using.push_back({Row("orphan1"), "o1", "Test.orphan1"});
    TemplateFiles[size_t(dep)].Using.push_back({Row("orphan2"), "o2", "Test.orphan2"});
    testworld::Ui().Clear();
    ZADMXProperties d(dep, *host);
    // How many boxes appear is what is being tested, so they are collected during OK instead of
    // being answered one by one.
    testworld::Ui().SetLenientMsgBoxes(true);
    Ok(d);
    testworld::Ui().SetLenientMsgBoxes(false);
    const QStringList told =
        testworld::Ui().MsgBoxTexts().filter("Unable to locate all prerequisite ADMX Templates for dep");
    EXPECT_EQ(told.size(), 1) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    // The second orphan is still loaded: the missing prerequisite of the first does not end the
    // loop over the references.
    EXPECT_EQ(TemplateFiles[size_t(Row("orphan2"))].LoadMark, 2);
}

TEST_F(Properties, CancelAndTheCloseBoxWriteNothing) {
    // Pass 0 uses the Cancel button, pass 1 the close box; both must end the same way.
    for (int way = 0; way < 2; ++way) {
        ZADMXProperties d(dep, *host);
        // Shown first because QDialog's close handling rejects only a visible dialog.
        d.show();
        d.Description->setText("changed");
        d.SuperSededText->setText("x");
        CancelFlag = VbFalse;
        if (way == 0)
            QTest::mouseClick(d.Command1[1], Qt::LeftButton);
        else
            d.close();
        EXPECT_EQ(CancelFlag, VbTrue) << way;
        EXPECT_EQ(TemplateFiles[size_t(dep)].AdmlDescription, "Uses the base");
        EXPECT_EQ(TemplateFiles[size_t(dep)].SupersededAdm, "");
        EXPECT_FALSE(TemplateFiles[size_t(dep)].Changed);
    }
}

TEST_F(Properties, AnUnresolvedReferenceKeepsItsPrefixAndNamespaceThroughBothDialogs) {
    // File index 0 marks a reference whose namespace belongs to no known file, so its prefix and
    // namespace exist nowhere but in this entry.
    TemplateFiles[size_t(dep)].Using.push_back({0, "win", "Microsoft.Policies.Windows"});
    ZADMXProperties d(dep, *host);
    EXPECT_EQ(Rows(d.ListView1).at(1), ZADMXProperties::UnresolvedFileText + "|win|Microsoft.Policies.Windows");
    QStringList left;
    OnFilesUsed([&](ZADMXFilesUsed& w) {
        for (int r = 0; r < w.List1[0]->count(); ++r) left << w.List1[0]->item(r)->text();
    });
    QTest::mouseClick(d.AddBut, Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // The unresolved entry is listed beside "base". It has to pass through this second dialog too,
    // since its OK rebuilds the properties list.
    EXPECT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains("base"));
    Ok(d);
    const std::vector<NamespaceRef>& used = TemplateFiles[size_t(dep)].Using;
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used[2].FileIndex, 0);
    EXPECT_EQ(used[2].Prefix, "win");
    EXPECT_EQ(used[2].Namespace, "Microsoft.Policies.Windows");
}

TEST_F(Properties, AReferenceToAnUndisplayedFileLoadsItOnOkAndCancelKeepsTheList) {
    const qint32 alpha = Row("alpha");
    // Precondition: alpha is known from the catalogue but not displayed, so the marks checked at
    // the end can only come from OK.
    ASSERT_EQ(TemplateFiles[size_t(alpha)].ExplicitMark, 0);
    {
        // Added, then cancelled: the record keeps its one reference.
        ZADMXProperties d(dep, *host);
        OnFilesUsed([&](ZADMXFilesUsed& w) {
            Select(w.List1[1], "alpha");
            QTest::mouseClick(w.Command2[1], Qt::LeftButton);
        });
        QTest::mouseClick(d.AddBut, Qt::LeftButton);
        // The new row exists in the dialog's list alone. The record and alpha's load mark stay as
        // they were until the properties dialog itself gets OK.
        EXPECT_EQ(Rows(d.ListView1).size(), 2);
        QTest::mouseClick(d.Command1[1], Qt::LeftButton);
        EXPECT_EQ(TemplateFiles[size_t(dep)].Using.size(), 2u);
        EXPECT_EQ(TemplateFiles[size_t(alpha)].LoadMark, 0);
    }
    ZADMXProperties d(dep, *host);
    OnFilesUsed([&](ZADMXFilesUsed& w) {
        Select(w.List1[1], "alpha");
        QTest::mouseClick(w.Command2[1], Qt::LeftButton);
    });
    QTest::mouseClick(d.AddBut, Qt::LeftButton);
    Ok(d);
    const std::vector<NamespaceRef>& used = TemplateFiles[size_t(dep)].Using;
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used[2].FileIndex, alpha);
    EXPECT_EQ(used[2].Prefix, "alpha");
    EXPECT_EQ(used[2].Namespace, "Test.Policies.Alpha");
    EXPECT_EQ(TemplateFiles[size_t(alpha)].LoadMark, 2);
    EXPECT_EQ(TemplateFiles[size_t(alpha)].ExplicitMark, 2);
}

TEST_F(Properties, AReferenceToADisplayedFileLoadsNothing) {
    // A second reference to base under another prefix; base is already displayed because dep uses
    // it.
    TemplateFiles[size_t(dep)].Using.push_back({Row("base"), "base2", "Test.Policies.Base"});
    // Loading a file's content would add categories, so an unchanged count shows that nothing was
    // read again.
    const size_t categories = Categories.size();
    ZADMXProperties d(dep, *host);
    Ok(d);
    EXPECT_EQ(Categories.size(), categories);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

}  // namespace

namespace {
TEST_F(Properties, NothingIsCutAtTheOpeningSize) {
    ZADMXProperties d(dep, *host);
    ExpectNothingCut(&d);
}
}  // namespace

namespace {
// With Auto Help, an open help window turns to a dialog's page when the
// dialog is first shown, and only then: shown again, it leaves the help
// where the user took it.
TEST_F(Properties, EachADMXDialogTurnsTheOpenHelpToItsPageOnItsFirstShowOnly) {
    // Outlives the cases because ZADMXFilesUsed is built on its ListView1.
    ZADMXProperties properties(dep, *host);
    // Factories, not finished dialogs: the constructors take different arguments, and each dialog
    // must be made and first shown after the help has been set to topic 40.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        int topic;
    } cases[] = {
        {"ZADMXfileForm", [] { return std::make_unique<ZADMXfileForm>(); }, ZADMXfileForm::HelpContext},
        {"ZADMXProperties", [&] { return std::make_unique<ZADMXProperties>(dep, *host); },
         ZADMXProperties::HelpContext},
        {"ZADMXFilesUsed", [&] { return std::make_unique<ZADMXFilesUsed>(dep, properties.ListView1); },
         ZADMXFilesUsed::HelpContext},
    };
    AutoHelp = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowHelp(40, false);
        const std::unique_ptr<QDialog> d = c.make();
        d->show();
        ASSERT_TRUE(HelpWindowVisible());
        EXPECT_EQ(ExistingHelpWindow()->Topic(), c.topic);
        // The help is moved away again before the same dialog object is reshown; still finding 40
        // shows that the second show did not touch it.
        ShowHelp(40, false);
        d->hide();
        d->show();
        EXPECT_EQ(ExistingHelpWindow()->Topic(), 40);
        d->hide();
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}
}  // namespace

namespace {
// Each ADMX dialog stores the size it ends with, by its Cancel button or
// its close box, and the next one opens at that size.
TEST_F(Properties, EachADMXDialogOpensAtTheSizeItWasLastClosedAt) {
    ZADMXProperties properties(dep, *host);
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // Finds the Cancel button, which is Command2 on one form and Command1[1] on the other two.
        // The casts hold only for the dialog made by the same row.
        std::function<QAbstractButton*(QDialog&)> cancel;
    } dialogs[] = {
        {"ZADMXfileForm", [] { return std::make_unique<ZADMXfileForm>(); },
         [](QDialog& d) -> QAbstractButton* { return static_cast<ZADMXfileForm&>(d).Command2; }},
        {"ZADMXProperties", [&] { return std::make_unique<ZADMXProperties>(dep, *host); },
         [](QDialog& d) -> QAbstractButton* { return static_cast<ZADMXProperties&>(d).Command1[1]; }},
        {"ZADMXFilesUsed", [&] { return std::make_unique<ZADMXFilesUsed>(dep, properties.ListView1); },
         [](QDialog& d) -> QAbstractButton* { return static_cast<ZADMXFilesUsed&>(d).Command1[1]; }},
    };
    for (const auto& c : dialogs) {
        // The second pass opens at the size the first one stored, so the two growths add up: 24 by
        // 18, then a further 40 by 30.
        for (const bool byCloseBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byCloseBox ? " closed" : " cancelled"));
            QSize closedAt;
            {
                const std::unique_ptr<QDialog> d = c.make();
                d->show();
                // The size only grows, so a minimum size cannot clamp it and spoil the comparison.
                closedAt = d->size() + QSize(byCloseBox ? 40 : 24, byCloseBox ? 30 : 18);
                d->resize(closedAt);
                if (byCloseBox)
                    d->close();
                else
                    QTest::mouseClick(c.cancel(*d), Qt::LeftButton);
                EXPECT_FALSE(d->isVisible());
            }
            // The name in the table doubles as the registry key under the program's root, so it
            // must match the one the dialog stores under.
            const QString key = GetProgramRegRoot() + QLatin1Char('\\') + c.name;
            // The width is stored as text in twips, not pixels, hence the factor in the expected
            // value.
            EXPECT_EQ(
                GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("FormWidth"), MayExist, IgnoreAccessDenied, false),
                Str(closedAt.width() * TwipsPerPixel));
            const std::unique_ptr<QDialog> again = c.make();
            // Checked without showing the dialog: the stored size is already applied when it is
            // constructed.
            EXPECT_EQ(again->size(), closedAt);
        }
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}
}  // namespace

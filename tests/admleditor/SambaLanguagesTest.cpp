// Samba's template as Debian ships it, with a German translation made here
// (a few texts translated, one string and one part left out): the ADML
// editor aligns it, renames a German category and writes the German file
// alone.
#include "ADMLEditorTestSupport.h"

#include "admleditor/ZADMLScreen.h"
#include "admleditor/ZSaveADMLFiles.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace admledtest;

namespace {

// Runs one translated template through the load, the alignment when the editor window opens, a
// typed rename and a save, then compares the folder with what was placed there. The bytes placed
// for samba.admx and the en-US file are kept in admx and own, so an unwanted write to either shows
// as a difference. Ids reduces XML to the set of a pattern's first captures, which lets two files
// be compared whatever the order or repetition of their entries. Answers to message boxes and
// dialogs are queued before the step that raises them.
QSet<QString> Ids(const QByteArray& xml, const QString& pattern) {
    QSet<QString> ids;
    const QRegularExpression re(pattern);
    for (auto m = re.globalMatch(QString::fromUtf8(xml)); m.hasNext();) ids.insert(m.next().captured(1));
    return ids;
}

TEST(SambaLanguages, AGermanTranslationIsAlignedRenamedAndWrittenAlone) {
    InstallProgramWiring();
    // Empty handlers keep the load from opening its report windows, for which this test queues no
    // answers.
    ADMXReports.ShowLoadErrors = [] {};
    ADMXReports.ShowResolveErrors = [] {};
    ADMXReports.ShowPlusError = [] {};
    const QByteArray admx = Installed("/usr/share/samba/admx/samba.admx");
    const QByteArray own = Installed("/usr/share/samba/admx/en-US/samba.adml");
    Place(Folder + "\\samba.admx", admx);
    Place(Folder + "\\en-US\\samba.adml", own);
    // The windows namespace it uses, as tests/admx/SambaTemplateTest.cpp gives it.
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    QByteArray german = own;
    german.replace(">Samba</string>", ">Samba (Deutsch)</string>");
    // This has to come before the list box is cut out below, as that search text already holds the
    // German caption; in the other order nothing would be removed.
    german.replace(">Script and arguments<", ">Skript und Argumente<");
    // The first presentation loses its only part, one used string goes.
    german.replace("<listBox refId=\"LST_2E9A4684_3C0E_415B_8FD6_D4AF68BC8AC6\">Skript und Argumente</listBox>", "");
    const QRegularExpression secondCategory("<string id=\"(CAT_7D8D7DC8_5A9D_4BE1_8227_F09CDD5AFFC6)\">[^<]*</string>");
    // Removing a pattern that matches nothing would pass silently, so the match is checked first.
    ASSERT_TRUE(secondCategory.match(QString::fromUtf8(german)).hasMatch());
    german = QString::fromUtf8(german).remove(secondCategory).toUtf8();
    Place(Folder + "\\de-DE\\samba.adml", german);

    EditorTree editor;
    LoadFolder(editor, {"samba"});
    const qint32 samba = FileNamed("samba");
    ASSERT_FALSE(TemplateFiles[size_t(samba)].ReadFailed);
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);
    // Queued before the window opens, because the alignment raises this box while the wait below
    // runs the event loop.
    testworld::Ui().AnswerMsgBox(vbOK, "At least one policy");
    ZADMLScreen w(editor.tree);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowTitle() == "ADML Entries"; }, 30000));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList{"At least one policy or category has been updated because:\r"
                          "  - it was missing components(which have been copied from the default language)\r"
                          "  - it was missing string definitions(which have been copied from the default language)"});
    // Entry 0 is empty, so language numbers start at 1: de-DE is 1 and en-US is 2, the indexes
    // used in the checks below.
    EXPECT_EQ(LanguageList, (QStringList{"", "de-DE", "en-US"}));
    ASSERT_TRUE(ADMLPairTakesPart(1, samba));
    // Texts copied in by the alignment count as an unsaved change of the German file, although
    // nobody has typed anything yet.
    EXPECT_TRUE(ADMLChanged[1][size_t(samba)].Changed);
    EXPECT_FALSE(ADMLChanged[2][size_t(samba)].Changed);

    // The German Samba category, renamed.
    const qint32 cat = CategoryNamed("CAT_3338C1DD_8A00_4273_8547_158D8B8C19E9");
    // The key holds the language, file and category numbers in that order; the 1 after MC is
    // de-DE.
    const TreeNodeId node = w.TreeHost().FindNode(QStringLiteral("MC1-%1-%2").arg(samba).arg(cat));
    ASSERT_NE(node, 0);
    EXPECT_EQ(w.TreeHost().NodeText(node), "Samba (Deutsch)");
    w.tree->setCurrentItem(w.TreeHost().Item(node));
    w.CatName->setFocus();
    // With the whole text selected, the first key typed replaces the old name instead of adding to
    // it.
    w.CatName->selectAll();
    QTest::keyClicks(w.CatName, "Samba-Einstellungen");

    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* save = qobject_cast<ZSaveADMLFiles*>(d);
            if (!save) return -1;
            save->show();
            save->OkCmd->click();
            return save->result();
        },
        "ZSaveADMLFiles");
    w.SaveIt->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered()) << testworld::Ui().MsgBoxTexts().join("//").toStdString();
    EXPECT_FALSE(AnyADMLChanges());
    // Whole files are compared, so even a rewrite with the same meaning but other spacing would
    // fail here.
    EXPECT_EQ(Disk(Folder + "\\samba.admx"), admx);
    EXPECT_EQ(Disk(Folder + "\\en-US\\samba.adml"), own);
    const QByteArray written = Disk(Folder + "\\de-DE\\samba.adml");
    EXPECT_TRUE(written.contains(">Samba-Einstellungen</string>"));
    EXPECT_TRUE(written.contains(">Skript und Argumente</listBox>"));
    EXPECT_EQ(Ids(written, "<string id=\"([^\"]*)\""), Ids(own, "<string id=\"([^\"]*)\""));
    // The expected presentations are those the policies in the ADMX file refer to, taken from its
    // presentation attributes and not from the en-US file.
    EXPECT_EQ(Ids(written, "<presentation id=\"([^\"]*)\""),
              Ids(admx, "presentation=\"\\$\\(presentation\\.([^)]*)\\)\""));
    // The part left out came back with the own caption, and the string with the own text.
    EXPECT_TRUE(
        written.contains("<listBox refId=\"LST_2E9A4684_3C0E_415B_8FD6_D4AF68BC8AC6\" >Script and "
                         "arguments</listBox>"))
        << written.mid(written.indexOf("POL_9320E11F"), 300).toStdString();
}

}  // namespace

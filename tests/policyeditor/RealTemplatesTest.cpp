// The Edit Policy window on real templates: Samba's samba.admx with the
// windows.admx stand-in it uses, and the hand-made pair whose base file has
// definitions and products with versions. An edit saved by the window,
// written by SaveADMX and read back holds the change and nothing else.
#include "../writers/WriterTestSupport.h"

#include "foundation/OKGeneral.h"
#include "policyeditor/SupportedOnChoice.h"
#include "policyeditor/ZFullEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace writertest;

namespace {

// Drives the Edit Policy window over whole template files and checks each edit by a full round
// trip: load a folder, open ZFullEdit on one policy, click SaveIt, set the file's Changed flag,
// Save, load the folder again and compare. All state lives in the shared template arrays, which
// every load fills anew, so the tests keep names and texts across a reload and look the policy up
// again instead of keeping its index. The Samba test compares complete record dumps from before
// and after; the other test picks a definition owned by the used base file and expects its text
// back.
void PlaceSamba() {
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
}

// The first policy of the file with a supportedOn definition and a part that sets a value.
qint32 EditablePolicy(qint32 file) {
    // Policies are numbered from 1, which leaves 0 free to mean that no policy was found.
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        const PolicyEntry& e = PolicyArray[size_t(p)];
        // Split copies are passed over, so the policy returned is the first record of a pair and
        // not its second half.
        if (e.OwnerFile != file || e.SupportedOn.Kind != 1 || e.IsSplitCopy) continue;
        // A policy's parts lie side by side in PartIndex: FirstPart 5 with NumParts 2 means slots
        // 5 and 6. One part that is not plain text is enough, since a text part sets no value.
        for (qint32 k = e.FirstPart; k < e.FirstPart + e.NumParts; ++k)
            if (PartIndex[size_t(k)].PartType != PartText) return p;
        if (e.NumValues > 0) return p;
    }
    return 0;
}

// Gives one direction of the difference, so callers run it twice with the arguments swapped. For
// {x, y} against {x, z} it returns {y}, and the other way round {z}.
QStringList Only(const QStringList& a, const QStringList& b) {
    QStringList out;
    for (const QString& s : a)
        if (!b.contains(s)) out << s;
    return out;
}

TEST(RealTemplates, ASambaPolicyShowsItsSupportedOnAndAnEditSurvivesTheWriteAlone) {
    PlaceSamba();
    EditorTree editor;
    LoadFolder(editor, {"samba"});
    const qint32 samba = FileNamed("samba");
    const qint32 policy = EditablePolicy(samba);
    ASSERT_NE(policy, 0);
    // Copied out now because the reload further down replaces the arrays; the name is what finds
    // the policy again.
    const QString name = PolicyArray[size_t(policy)].Name;
    const QString supported = GetSupportedOnText(policy);
    ASSERT_FALSE(supported.isEmpty());
    // The definition lives in the used file.
    EXPECT_NE(SupportedArray[size_t(PolicyArray[size_t(policy)].SupportedOn.SupportedOnIndex)].OwnerFile, samba);
    const QStringList before = Blocks(samba);
    // Part types are kept as strings so that a mismatch after the reload prints as a readable
    // list.
    const QStringList parts = [&] {
        QStringList kinds;
        const PolicyEntry& e = PolicyArray[size_t(policy)];
        for (qint32 k = e.FirstPart; k < e.FirstPart + e.NumParts; ++k)
            kinds << QString::number(PartIndex[size_t(k)].PartType);
        return kinds;
    }();
    {
        // The window lives in its own block, so it is destroyed before the file is written and the
        // arrays are loaded again.
        ZFullEdit w(policy, QString(), nullptr);
        EXPECT_EQ(w.HeadSupportedText->currentText(), supported);
        EXPECT_TRUE(w.ADMXFileName->text() == "ADMX Filename: samba.ADMX") << w.ADMXFileName->text().toStdString();
        // Slot 0 of WorkPartList is not a part, hence the minus one: three parts make a list of
        // four.
        EXPECT_EQ(qint32(WorkPartList.size()) - 1, PolicyArray[size_t(policy)].NumParts);
        // The line break goes in as a bare newline and is expected back from the file as a
        // carriage return and newline.
        w.ExplainEditFull->setPlainText("Edited by the policy editor.\nSecond line.");
        testworld::Ui().Clear();
        w.SaveIt->click();
        EXPECT_EQ(CancelFlag, 0);
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    }
    TemplateFiles[size_t(samba)].Changed = true;
    ASSERT_TRUE(Save(editor, samba));
    LoadFolder(editor, {"samba"});
    const qint32 again = FileNamed("samba");
    const QStringList after = Blocks(again);
    qint32 reread = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == again && PolicyArray[size_t(p)].Name == name) reread = p;
    ASSERT_NE(reread, 0);
    EXPECT_EQ(GetPolicyExplain(reread), "Edited by the policy editor.\r\nSecond line.");
    EXPECT_EQ(GetSupportedOnText(reread), supported);
    QStringList partsAfter;
    for (qint32 k = PolicyArray[size_t(reread)].FirstPart;
         k < PolicyArray[size_t(reread)].FirstPart + PolicyArray[size_t(reread)].NumParts; ++k)
        partsAfter << QString::number(PartIndex[size_t(k)].PartType);
    EXPECT_EQ(partsAfter, parts);
    // Only the policy's explain text differs: in both its records when it is
    // a Machine/User pair (the User half follows the saved first record).
    const int records = PolicyArray[size_t(reread)].SplitOriginal != 0 ? 2 : 1;
    // A changed record shows up once in each list, its old form in gone and its new form in added.
    // One edited record therefore gives 1 and 1, and a Machine/User pair 2 and 2.
    const QStringList gone = Only(before, after), added = Only(after, before);
    EXPECT_EQ(gone.size(), records) << Difference(before, after).toStdString();
    ASSERT_EQ(added.size(), records) << Difference(before, after).toStdString();
    for (int i = 0; i < records; ++i) {
        EXPECT_TRUE(added[i].contains("Edited by the policy editor.")) << added[i].toStdString();
        QString was = gone[i];
        // Blanking the explain field on both sides leaves the rest of the record to be compared
        // exactly. The pattern stops at the first closing bracket.
        was.replace(QRegularExpression("explain=\\[[^\\]]*\\]"), "explain=[]");
        QString now = added[i];
        now.replace(QRegularExpression("explain=\\[[^\\]]*\\]"), "explain=[]");
        EXPECT_EQ(now, was);
    }
}

TEST(RealTemplates, AUsedBaseFileOffersItsDefinitionsProductsAndVersions) {
    PlaceEvery();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every"), base = FileNamed("base");
    ASSERT_NE(every, 0);
    qint32 policy = 0;
    // The loop condition ends the search at the first match, so the policy is the file's first one
    // that is not a split copy.
    for (qint32 p = 1; p <= PolicyCount && !policy; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == every && !PolicyArray[size_t(p)].IsSplitCopy) policy = p;
    ASSERT_NE(policy, 0);
    ZFullEdit w(policy, QString(), nullptr);
    QStringList kinds;
    // Row 0 is a valid choice, so -1 stands for not found.
    int baseDefinition = -1;
    for (int i = 0; i < w.HeadSupportedText->count(); ++i) {
        // The item's data, not its row number, is the index into SupportedOnKeys.
        const QString key = w.SupportedOnKeys[size_t(w.HeadSupportedText->itemData(i).toInt())];
        kinds << key.left(1);
        const SupportedOnEntry e = BuildSupportedOnEntry(key);
        // The last condition keeps the first matching row; later definitions of the base file do
        // not replace it.
        if (e.Kind == 1 && SupportedArray[size_t(e.SupportedOnIndex)].OwnerFile == base && baseDefinition < 0)
            baseDefinition = i;
    }
    EXPECT_TRUE(kinds.contains("2")) << kinds.join(',').toStdString();
    EXPECT_TRUE(kinds.contains("3")) << kinds.join(',').toStdString();
    ASSERT_GE(baseDefinition, 0);
    // The text is taken from the list before the save, to be compared with what the reloaded file
    // gives.
    const QString chosen = w.HeadSupportedText->itemText(baseDefinition);
    w.HeadSupportedText->setCurrentIndex(baseDefinition);
    testworld::Ui().SetLenientMsgBoxes(true);
    w.SaveIt->click();
    ASSERT_EQ(CancelFlag, 0);
    const QString name = PolicyArray[size_t(policy)].Name;
    TemplateFiles[size_t(every)].Changed = true;
    ASSERT_TRUE(Save(editor, every));
    LoadFolder(editor, {"every"});
    qint32 reread = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == FileNamed("every") && PolicyArray[size_t(p)].Name == name) reread = p;
    ASSERT_NE(reread, 0);
    EXPECT_EQ(GetSupportedOnText(reread), chosen);
}

}  // namespace

// Samba's own ADMX pair, as its Debian package installs it: for each part
// kind it uses, a policy with such a part opened in the Edit Policy window,
// each of its parts in its editor, saved by OK without a change and the
// policy saved; the pair written afterwards reloads to the model it came from.
#include "../writers/WriterTestSupport.h"

#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "parteditors/PartEditorFrame.h"
#include "platform/Ui.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditWorkingSet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace writertest;

namespace {

// For each part kind of the file, a policy with such a part is opened in the
// Edit Policy window, each of its parts (but those of the kinds left closed)
// opened in its editor and saved by OK unchanged, and the policy saved. The
// editors opened, by class, with the number of parts each saved.
std::map<QString, int> SaveEachKindUnchanged(qint32 file, const std::set<short>& leftClosed) {
    auto& ui = testworld::Ui();
    std::map<QString, int> opened;
    std::set<short> kindsDone = leftClosed;
    for (qint32 policy = 1; policy <= PolicyCount; ++policy) {
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        if (p.OwnerFile != file || p.NumParts == 0 || p.IsSplitCopy) continue;
        bool newKind = false;
        for (qint32 i = p.FirstPart; i < p.FirstPart + p.NumParts; ++i)
            newKind = kindsDone.insert(PartIndex[size_t(i)].PartType).second || newKind;
        if (!newKind) continue;
        ZFullEdit w(policy, QString(), nullptr);
        for (size_t part = 1; part < WorkPartList.size(); ++part) {
            if (leftClosed.count(WorkPartList[part].PartType)) continue;
            QTest::mouseClick(w.LabelPart[size_t(WorkPartList[part].FrameIndex)], Qt::LeftButton);
            EXPECT_EQ(w.PartSelected(), qint32(part));
            ui.AnswerModal([&](QDialog* d) {
                auto* e = qobject_cast<PartEditorFrame*>(d);
                EXPECT_NE(e, nullptr) << d->metaObject()->className();
                if (!e) return 0;
                e->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
                EXPECT_EQ(CancelFlag, 0) << d->metaObject()->className() << " refused a part of " << policy;
                ++opened[QString::fromLatin1(d->metaObject()->className())];
                return 0;
            });
            w.EditProperties->click();
        }
        w.SaveIt->click();
        EXPECT_EQ(CancelFlag, 0) << TemplateText(p.DisplayName).toStdString();
    }
    EXPECT_TRUE(ui.AllAnswered());
    return opened;
}

TEST(RealTemplates, SambasPartsSavedUnchangedByTheirEditorsReloadEqual) {
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    InstallPartEditorWiring();
    EditorTree editor;
    LoadFolder(editor, {"samba"});
    const qint32 samba = FileNamed("samba");
    ASSERT_NE(samba, 0);
    const QStringList before = Blocks(samba);
    testworld::Ui().Clear();
    std::map<QString, int> opened = SaveEachKindUnchanged(samba, {});
    for (const char* kind : {"ZEditTextBox", "ZEditNumeric", "ZEditCheckBox", "ZEditList"})
        EXPECT_GT(opened[QString::fromLatin1(kind)], 0) << kind;

    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, samba));
    LoadFolder(editor, {"samba"});
    const QStringList after = Blocks(FileNamed("samba"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}

// The hand-made pair's multi-line text, long decimal and the other kinds.
TEST(RealTemplates, EveryKindOfTheHandMadePairSavedUnchangedReloadsEqual) {
    PlaceEvery();
    InstallPartEditorWiring();
    EditorTree editor;
    LoadFolder(editor, {"every"});
    const qint32 every = FileNamed("every");
    ASSERT_NE(every, 0);
    // A part without a key of its own opens with the policy's key and keeps
    // it; a list of explicit values hides its prefix and drops it.
    QStringList before = Blocks(every);
    before.replaceInStrings(QStringLiteral("prefix=[srv] additive=1 nosort=0 explicit=1"),
                            QStringLiteral("prefix=[] additive=1 nosort=0 explicit=1"));
    before.replaceInStrings(QStringLiteral("list Servers prefixset=1"), QStringLiteral("list Servers prefixset=0"));
    before.replaceInStrings(
        QRegularExpression(QStringLiteral("(\\n +(EDITTEXT|NUMERIC|COMBOBOX|decimal|text|combo) [^\\n]*) "
                                          "key=\\[\\] ")),
        QStringLiteral("\\1 key=[Software\\Policies\\Contoso] "));
    testworld::Ui().Clear();
    // The drop-down list editors' own tests open its enum.
    std::map<QString, int> opened = SaveEachKindUnchanged(every, {PartDropDownList});
    for (const char* kind : {"ZEditTextBox", "ZEditNumeric", "ZEditCheckBox", "ZEditList", "ZEditCombo", "ZEditText"})
        EXPECT_GT(opened[QString::fromLatin1(kind)], 0) << kind;
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("every")));
    LoadFolder(editor, {"every"});
    const QStringList after = Blocks(FileNamed("every"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}
}  // namespace

#pragma once
// What the policy language editor's tests share: the langedit pair (two
// drop-down lists in one policy, a combo box whose default is none of its
// suggestions, two policies showing one presentation, a policy without
// parts) in en-US and de-DE beside the base file, loaded as Manage ADML
// loads it, and the ADML editor window over it.
#include "ADMLDialogTestSupport.h"
#include "ADMLEditorTestSupport.h"

#include "admleditor/ADMLPolicyTexts.h"
#include "admleditor/ZADMLEdit.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace admledittest {

using namespace admledtest;

// Language numbers of the folders, in listing order.
enum : qint32 { DeDE = 1, EnUS = 2 };

// langedit and base in en-US and de-DE; base's de-DE file only when asked.
inline void PlaceLangEdit(bool germanBase) {
    Place(Folder + "\\langedit.admx", EditorFixture("langedit/langedit.admx"));
    Place(Folder + "\\en-US\\langedit.adml", EditorFixture("langedit/en-US/langedit.adml"));
    Place(Folder + "\\de-DE\\langedit.adml", EditorFixture("langedit/de-DE/langedit.adml"));
    Place(Folder + "\\base.admx", WriterFixture("every/base.admx"));
    Place(Folder + "\\en-US\\base.adml", WriterFixture("every/en-US/base.adml"));
    if (germanBase) Place(Folder + "\\de-DE\\base.adml", EditorFixture("DE-de/base.adml"));
}

inline qint32 ColumnOf(const QString& policy) { return PolicyArray[size_t(PolicyNamed(policy))].LanguageColumn; }

inline LocalizedPart& PartOf(qint32 language, const QString& policy, qint32 position) {
    return LanguageParts[size_t(language)][size_t(ColumnOf(policy))].Parts[size_t(position)];
}

// The string text of a drop-down list item in a language.
inline QString ItemText(const QString& policy, const QString& refId, qint32 item, qint32 language) {
    const qint32 record = PolicyDropListRecord(PolicyNamed(policy), refId);
    return FetchString(DropDownListParts[size_t(record)].ItemNames[size_t(item)], language);
}

// What the window shows for a policy when nothing was touched.
inline PolicyTextsSnapshot ShownUntouched(qint32 policy, qint32 language, qint32 defaultLanguage, qint32 file) {
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    PolicyTextsSnapshot s;
    s.EditedPolicy = policy;
    s.PolicyColumn = p.LanguageColumn;
    s.SelectedLanguage = language;
    s.DefaultLanguage = defaultLanguage;
    s.SelectedADMXIndex = file;
    const qint32 supported = GetSupportedOnStringIndex(policy);
    s.SupportedOnFile = supported ? StringTable[size_t(supported)].OwnerFile : 0;
    s.Title = FetchString(p.DisplayName, language);
    s.Explain = FetchString(p.Explain, language);
    s.SupportedOnText = s.SupportedOnTag = FetchString(supported, language);
    if (p.LanguageColumn == 0) return s;
    const std::vector<LocalizedPart>& parts = LanguageParts[size_t(language)][size_t(p.LanguageColumn)].Parts;
    for (size_t k = 1; k < parts.size(); ++k) {
        const LocalizedPart& r = parts[k];
        PartControlsSnapshot c;
        c.PartType = r.PartType;
        c.RefId = r.RefId;
        c.Caption = r.Caption;
        switch (r.PartType) {
            case PartDropDownList: {
                const DropDownListPart& d = DropDownListParts[size_t(PolicyDropListRecord(policy, r.RefId))];
                for (size_t j = 1; j < d.ItemNames.size(); ++j) c.Items << FetchString(d.ItemNames[j], language);
                c.ListIndex = r.Parameters[1].toInt() - 1;
                break;
            }
            case PartEditText: c.Text = r.Parameters[1]; break;
            case PartCheckBox: c.Ticked = r.Parameters[1].toUpper() == "TRUE"; break;
            case PartComboBox:
                c.Items = r.Suggestions.mid(1);
                c.Text = r.Parameters[1];
                c.Ticked = r.Parameters[2].toUpper() == "TRUE";
                break;
            case PartNumeric:
                c.Text = r.Parameters[1];
                c.SpinText = SpinAmountText(r.Parameters[2]);
                break;
            default: break;
        }
        s.Parts.push_back(c);
    }
    return s;
}

class LangEditFixture : public ::testing::Test {
protected:
    void SetUp() override { QuietEditorWiring(); }

    // The model alone, as the editor's load leaves it.
    void LoadModel(bool germanBase = true) {
        PlaceLangEdit(germanBase);
        LoadFolder(editor, {"langedit"});
        langedit = FileNamed("langedit");
        base = FileNamed("base");
        LoadADMLLanguages(editor.tree);
        testworld::Ui().SetLenientMsgBoxes(false);
        testworld::Ui().Clear();
    }

    // The ADML editor window, loaded, with the policy of the category Edit
    // selected in a language.
    ZADMLScreen& OpenScreen(const QString& policy, qint32 language, bool germanBase = true) {
        PlaceLangEdit(germanBase);
        LoadFolder(editor, {"langedit"});
        langedit = FileNamed("langedit");
        base = FileNamed("base");
        return ShowScreen(PolicyNamed(policy), language);
    }

    // The window over the folder as loaded, with the policy selected under
    // a category node of its chain in the language.
    ZADMLScreen& ShowScreen(qint32 policy, qint32 language) {
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        // The boxes the load is to show, answered OK.
        for (const QString& box : loadBoxes) testworld::Ui().AnswerMsgBox(vbOK, box);
        screen = std::make_unique<ZADMLScreen>(editor.tree);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->windowTitle() == "ADML Entries"; }, 30000));
        const qint32 file = PolicyArray[size_t(policy)].OwnerFile;
        QString key;
        for (int cls = 0; cls < 2 && key.isEmpty(); ++cls)
            for (size_t c = 1; c < Categories.size() && key.isEmpty(); ++c) {
                const std::vector<qint32> chain = CategoryChain(qint32(c), cls);
                if (std::find(chain.begin(), chain.end(), policy) != chain.end())
                    key = QString(cls == 0 ? "MC" : "UC") + QString::number(language) + "-" + QString::number(file) +
                          "-" + QString::number(c);
            }
        // Opening a language node through the tree makes its branch.
        for (TreeNodeId root : {screen->TreeHost().FindNode("M"), screen->TreeHost().FindNode("U")})
            for (TreeNodeId l = screen->TreeHost().FirstChild(root); l; l = screen->TreeHost().NextSibling(l))
                screen->TreeHost().Item(l)->setExpanded(true);
        const TreeNodeId n = screen->TreeHost().FindNode(key);
        EXPECT_NE(n, 0) << key.toStdString();
        screen->tree->setCurrentItem(screen->TreeHost().Item(n));
        for (int r = 0; r < screen->PolView->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = screen->PolView->topLevelItem(r);
            if (row->data(0, Qt::UserRole).toInt() == policy) screen->PolView->setCurrentItem(row);
        }
        EXPECT_EQ(screen->PolicySelected, policy);
        return *screen;
    }

    // Edit > Policy, with the window driven by `drive` while it is up.
    void EditPolicy(const std::function<void(ZADMLEdit&)>& drive) {
        bool ran = false;
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* w = qobject_cast<ZADMLEdit*>(d);
                if (!w) return -1;
                w->show();
                w->activateWindow();
                QApplication::setActiveWindow(w);
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                drive(*w);
                ran = true;
                if (w->isVisible()) w->close();
                return w->result();
            },
            "ZADMLEdit");
        screen->EditPol->trigger();
        EXPECT_TRUE(ran);
    }

    EditorTree editor;
    std::unique_ptr<ZADMLScreen> screen;
    qint32 langedit = 0, base = 0;
    QStringList loadBoxes;
};

// The WorkPartList entry of a part by its refId (text parts: by caption).
inline qint32 EntryOf(const ZADMLEdit& w, const QString& refIdOrCaption) {
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].RefId == refIdOrCaption ||
            w.LabelPart[size_t(WorkPartList[i].FrameIndex)]->text() == refIdOrCaption)
            return qint32(i);
    return 0;
}

inline QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The left panel's captions in display order.
inline QStringList Captions(const ZADMLEdit& w) {
    QStringList out;
    for (size_t i = 1; i < WorkPartList.size(); ++i) out << w.LabelPart[size_t(WorkPartList[i].FrameIndex)]->text();
    return out;
}

}  // namespace admledittest

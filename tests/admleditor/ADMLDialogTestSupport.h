#pragma once
// What the tests of the ADML editor's dialogs share: the writer fixture's
// every and base loaded as the template editor loads them, then the
// editor's per-language model over the folder's languages.
#include "../tools/ScreenshotCuts.h"
#include "../writers/WriterTestSupport.h"
#include "admleditor/ADMLEditorModel.h"
#include "platform/HelpWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextBrowser>

namespace admldialogtest {

using namespace writertest;

inline QString AdmlAt(const QString& culture, const QString& name) {
    return Folder + "\\" + culture + "\\" + name + ".adml";
}
inline bool OnDisk(const QString& winPath) { return QFileInfo(ToLinuxPath(winPath)).isFile(); }

// Loads every (and base, which it uses) and reads the folder's languages;
// message boxes are scripted again afterwards.
inline ADMLLoadResult LoadLanguages(EditorTree& editor) {
    LoadFolder(editor, {"every", "base"});
    const ADMLLoadResult result = LoadADMLLanguages(editor.tree);
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().Clear();
    return result;
}

inline QStringList RowTexts(QTreeWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* i = list->topLevelItem(r);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << i->text(c);
        rows << cells.join("|");
    }
    return rows;
}

inline QTreeWidgetItem* FindRow(QTreeWidget* list, const QString& language, const QString& file) {
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* i = list->topLevelItem(r);
        if (i->text(0) == language && i->text(1) == file) return i;
    }
    return nullptr;
}

// The texts of a node's children in the editor's tree.
inline QStringList ChildTexts(const TemplateTreeHost& tree, TreeNodeId node) {
    QStringList texts;
    for (TreeNodeId c = tree.FirstChild(node); c; c = tree.NextSibling(c)) texts << tree.NodeText(c);
    return texts;
}

// The help window shows the page of the topic, which starts with its title.
inline void ExpectHelpPage(int topic, const QString& title) {
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), topic);
    EXPECT_TRUE(ExistingHelpWindow()->PageFound());
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().startsWith(title));
}

// What is wrong with a window shown at its opening size: a control that
// reaches out of its parent, a button or label whose text does not fit, a
// list cell or header its column cuts. Empty when nothing is. With
// OLTRANE_GRAB_DIR set the picture is kept there, to be looked at.
inline QString OpeningFaults(QWidget* window) {
    window->show();
    QApplication::processEvents();
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || !w->parentWidget()) continue;
        if (!w->parentWidget()->rect().contains(w->geometry()))
            faults << w->objectName() + QStringLiteral(" reaches out of ") + w->parentWidget()->objectName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->sizeHint().width() > b->width())
            faults << w->objectName() + QStringLiteral(" cuts its text");
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && l->sizeHint().width() > l->width())
            faults << w->objectName() + QStringLiteral(" cuts its text");
    }
    if (screenshot::CutInWindow(window) > 0) faults << QStringLiteral("a list cuts a cell or header");
    const QString grabs = qEnvironmentVariable("OLTRANE_GRAB_DIR");
    if (!grabs.isEmpty()) window->grab().save(grabs + "/" + window->objectName() + ".png");
    window->hide();
    return faults.join("; ");
}

}  // namespace admldialogtest

#pragma once
// What the tests of the template editor's category and policy commands
// share: the catalogue fixture loaded beside an .adm file, and the chains,
// children and category lists read back.
#include "ZMainScreenTestSupport.h"

#include "admx/ADMXCatalogue.h"

#include <QSet>

namespace editortest {

class CommandsTest : public EditorTest {
protected:
    // base, dep and alpha loaded as the window loads them, then the
    // fixture .adm file (its nodes keyed -A4).
    ZMainScreen& WithCatalogueAndAdm(const QByteArray& adm) {
        PlaceCatalogue();
        ZMainScreen& w = Window();
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        EXPECT_TRUE(MarkADMXFileNeeded(FileRow("dep"), true));
        EXPECT_TRUE(MarkADMXFileNeeded(FileRow("alpha"), true));
        CloseLoadReports();
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        OpenAdm(w, "a.adm", adm);
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        return w;
    }
    static QStringList ChainTexts(qint32 category, short side) {
        QStringList out;
        for (qint32 p = Categories[size_t(category)].FirstPolicy[size_t(side)]; p > 0;
             p = PolicyArray[size_t(p)].NextPolicy)
            out << TemplateText(PolicyArray[size_t(p)].DisplayName);
        return out;
    }
    static QStringList ChildTexts(const ZMainScreen& w, TreeNodeId node) {
        QStringList out;
        for (TreeNodeId c = w.TreeHost->FirstChild(node); c; c = w.TreeHost->NextSibling(c))
            out << w.TreeHost->NodeText(c);
        return out;
    }
    static TreeNodeId Node(const ZMainScreen& w, const QString& key) { return w.TreeHost->FindNode(key); }
    static QString Key(const ZMainScreen& w, TreeNodeId n) { return w.TreeHost->NodeKey(n); }
    // The file's category chain, each category once; fails on a loop.
    static std::vector<qint32> FileCategories(qint32 file) {
        std::vector<qint32> out;
        QSet<qint32> seen;
        for (qint32 c = TemplateFiles[size_t(file)].FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile) {
            EXPECT_FALSE(seen.contains(c)) << "the chain visits " << c << " twice";
            if (seen.contains(c)) break;
            seen.insert(c);
            out.push_back(c);
        }
        return out;
    }
    static qint32 CategoryOf(const ZMainScreen& w, TreeNodeId n) { return GetNodeCategoryIndex(Key(w, n)); }
    // Clicks the row (from 1) of the policy list.
    static void ClickRow(ZMainScreen& w, int row) {
        ASSERT_LE(row, w.PolView->topLevelItemCount());
        w.PolView_ItemClick(w.PolView->topLevelItem(row - 1));
    }
    static QStringList PolicyTexts(const ZMainScreen& w) {
        QStringList out;
        for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) out << w.PolView->topLevelItem(r)->text(0);
        return out;
    }
    static int SelectedRow(const ZMainScreen& w) {
        return w.SelectedPolicyItem ? w.PolView->indexOfTopLevelItem(w.SelectedPolicyItem) + 1 : 0;
    }
};

}  // namespace editortest

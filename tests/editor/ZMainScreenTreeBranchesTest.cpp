// The template tree keeps every branch while it is browsed: a folder of many
// files sharing a base file's categories is loaded, categories are opened and
// clicked through the tree view, and every file's branches keep their
// children, expand arrows, images and policies; a converted file saved and
// loaded again shows its categories as the conversion made them.
#include "ZMainScreenCommandsTestSupport.h"

#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "writers/ZConvertADMForm.h"
#include "writers/ZSaveADMFiles.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace editortest;

namespace {

const QString kBranchesNs = QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");

QByteArray BranchesHead(const QString& root) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + root +
            QStringLiteral(" revision=\"1.0\" schemaVersion=\"1.0\" xmlns=\"") + kBranchesNs +
            QStringLiteral("\">\r\n"))
        .toUtf8();
}

// A base file of nested shared categories and `files` files, each with two
// categories of its own under the base's and policies of both classes in
// its own and the base's categories.
void PlaceBranchesStore(int files, int baseCategories) {
    QByteArray admx = BranchesHead("policyDefinitions") +
                      "  <policyNamespaces>\r\n    <target prefix=\"base\" namespace=\"Test.Base\" />\r\n"
                      "  </policyNamespaces>\r\n  <resources minRequiredRevision=\"1.0\" />\r\n  <categories>\r\n";
    QByteArray adml = BranchesHead("policyDefinitionResources") +
                      "  <displayName>Base</displayName>\r\n  <description>Base</description>\r\n"
                      "  <resources>\r\n    <stringTable>\r\n";
    for (int c = 0; c < baseCategories; ++c) {
        admx += QStringLiteral("    <category name=\"B%1\" displayName=\"$(string.B%1)\">").arg(c).toUtf8();
        if (c >= 5) admx += QStringLiteral("<parentCategory ref=\"B%1\" />").arg(c < 25 ? c % 5 : 5 + c % 20).toUtf8();
        admx += "</category>\r\n";
        // Named against the order they come in, so nodes go in before others.
        adml += QStringLiteral("      <string id=\"B%1\">Base %2</string>\r\n")
                    .arg(c)
                    .arg(999 - c, 3, 10, QChar('0'))
                    .toUtf8();
    }
    admx += "  </categories>\r\n</policyDefinitions>\r\n";
    adml += "    </stringTable>\r\n  </resources>\r\n</policyDefinitionResources>\r\n";
    Place(Store + "\\base.admx", admx);
    Place(Store + "\\en-US\\base.adml", adml);
    for (int f = 0; f < files; ++f) {
        const QString name = QStringLiteral("file%1").arg(f, 3, 10, QChar('0'));
        admx = BranchesHead("policyDefinitions") +
               QStringLiteral(
                   "  <policyNamespaces>\r\n    <target prefix=\"t\" namespace=\"Test.%1\" />\r\n"
                   "    <using prefix=\"base\" namespace=\"Test.Base\" />\r\n  </policyNamespaces>\r\n"
                   "  <resources minRequiredRevision=\"1.0\" />\r\n  <categories>\r\n")
                   .arg(name)
                   .toUtf8();
        adml = BranchesHead("policyDefinitionResources") +
               "  <displayName>F</displayName>\r\n  <description>F</description>\r\n"
               "  <resources>\r\n    <stringTable>\r\n";
        for (int c = 0; c < 2; ++c) {
            admx += QStringLiteral(
                        "    <category name=\"Own%1\" displayName=\"$(string.Own%1)\">"
                        "<parentCategory ref=\"base:B%2\" /></category>\r\n")
                        .arg(c)
                        .arg((f * 7 + c * 3) % baseCategories)
                        .toUtf8();
            adml += QStringLiteral("      <string id=\"Own%1\">Own %1 of %2</string>\r\n").arg(c).arg(name).toUtf8();
        }
        admx += "  </categories>\r\n  <policies>\r\n";
        for (int p = 0; p < 6; ++p) {
            const QString parent = p % 2 ? QStringLiteral("Own%1").arg(p % 4 / 2)
                                         : QStringLiteral("base:B%1").arg((f * 11 + p) % baseCategories);
            admx += QStringLiteral(
                        "    <policy name=\"P%1\" class=\"%2\" displayName=\"$(string.P%1)\" "
                        "explainText=\"$(string.P%1)\" key=\"Software\\Policies\\%3\" valueName=\"V%1\">"
                        "<parentCategory ref=\"%4\" /></policy>\r\n")
                        .arg(p)
                        .arg(p % 3 == 0   ? "Machine"
                             : p % 3 == 1 ? "User"
                                          : "Both")
                        .arg(name, parent)
                        .toUtf8();
            adml += QStringLiteral("      <string id=\"P%1\">Policy %1 of %2</string>\r\n").arg(p).arg(name).toUtf8();
        }
        admx += "  </policies>\r\n</policyDefinitions>\r\n";
        adml += "    </stringTable>\r\n  </resources>\r\n</policyDefinitionResources>\r\n";
        Place(Store + "\\" + name + ".admx", admx);
        Place(Store + "\\en-US\\" + name + ".adml", adml);
    }
}

// What the user sees of a category node: its children as the view lists
// them, whether it has an arrow, its image.
struct BranchesShown {
    QStringList children;
    bool arrow = false;
    int image = 0;
    bool operator==(const BranchesShown&) const = default;
};

class TreeBranchesTest : public CommandsTest {
protected:
    QHash<QString, BranchesShown> Shown(ZMainScreen& w) {
        QHash<QString, BranchesShown> out;
        QAbstractItemModel* model = w.tree->model();
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            const QString key = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
            if (key.size() < 2 || key[1] != QLatin1Char('C')) continue;
            const QModelIndex index = w.tree->indexFromItem(*it);
            BranchesShown s;
            for (int r = 0; r < model->rowCount(index); ++r) s.children << model->index(r, 0, index).data().toString();
            s.arrow = model->hasChildren(index);
            s.image = w.TreeHost->NodeImage(w.TreeHost->IdOf(*it));
            out.insert(key, s);
        }
        return out;
    }
    static QStringList Policies(const ZMainScreen& w) {
        QStringList out;
        for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) out << w.PolView->topLevelItem(r)->text(0);
        return out;
    }
    // A click on the node's row in the view; its branch opened by a double
    // click when `open`.
    static void ClickNode(ZMainScreen& w, TreeNodeId n, bool open) {
        QTreeWidgetItem* item = w.TreeHost->Item(n);
        ASSERT_NE(item, nullptr);
        w.tree->scrollToItem(item);
        const QRect rect = w.tree->visualItemRect(item);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {}, rect.center());
        if (open) QTest::mouseDClick(w.tree->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(TreeBranchesTest, OpeningAndClickingCategoriesKeepsEveryFilesBranches) {
    PlaceBranchesStore(120, 60);
    ZMainScreen& w = Window();
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    CloseLoadReports();
    // As Load ADMX Files loads the files chosen: every other file, then
    // the rest, whose branches go in between.
    ADMXEditing = true;
    LoadADMXCatalogue(w.TreeHost.get(), 2);
    for (int half = 0; half < 2; ++half) {
        for (size_t f = 1; f < TemplateFiles.size(); ++f)
            if (int(f % 2) == half && TemplateFiles[f].Name != "base") {
                ASSERT_TRUE(MarkADMXFileNeeded(qint32(f), true));
            }
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        const QHash<QString, BranchesShown> shown = Shown(w);
        // Opened and clicked between the loads too.
        int n = 0;
        for (auto it = shown.cbegin(); it != shown.cend() && n < 20; ++it, ++n)
            ClickNode(w, w.TreeHost->FindNode(it.key()), n % 2 == 0);
    }
    testworld::Ui().Clear();
    testworld::Ui().SetLenientMsgBoxes(false);

    const QHash<QString, BranchesShown> before = Shown(w);
    ASSERT_GT(before.size(), 500);
    // Each category's policies as its first click lists them.
    QHash<QString, QStringList> listed;
    QStringList keys = before.keys();
    keys.sort();
    int step = 0;
    for (const QString& key : keys) {
        if (step++ % 7 != 0) continue;
        const TreeNodeId n = w.TreeHost->FindNode(key);
        ClickNode(w, n, step % 2 == 0);
        ASSERT_EQ(w.SelectedNode, n) << key.toStdString();
        listed.insert(key, Policies(w));
    }
    const QHash<QString, BranchesShown> after = Shown(w);
    for (const QString& key : keys) {
        const BranchesShown& b = before[key];
        const BranchesShown& a = after.value(key);
        EXPECT_EQ(a.children, b.children) << key.toStdString();
        EXPECT_EQ(a.arrow, b.arrow) << key.toStdString();
        EXPECT_EQ(a.image, b.image) << key.toStdString();
    }
    // A category clicked again lists what it listed.
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        ClickNode(w, w.TreeHost->FindNode(it.key()), false);
        EXPECT_EQ(Policies(w), it.value()) << it.key().toStdString();
    }
    // Every category node lists its file's policies of its chain.
    for (const QString& key : keys) {
        const DecodedNodeKey d = DecodeNodeKey(key);
        QStringList expected;
        for (qint32 p = Categories[size_t(d.category)].FirstPolicy[size_t(d.nodeClass)]; p > 0;
             p = PolicyArray[size_t(p)].NextPolicy)
            if (PolicyArray[size_t(p)].OwnerFile == d.file)
                expected << TemplateText(PolicyArray[size_t(p)].DisplayName);
        w.tree_NodeClick(w.TreeHost->FindNode(key));
        QStringList shown = Policies(w);
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected) << key.toStdString();
    }
}

}  // namespace

namespace {

// Each category node of a file's branches by its path of texts: its
// image and the policies its click lists.
QHash<QString, QString> BranchesOfFile(ZMainScreen& w, qint32 file) {
    QHash<QString, QString> out;
    const QString suffix = "-A" + QString::number(file);
    for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
        const TreeNodeId n = w.TreeHost->IdOf(*it);
        const QString key = w.TreeHost->NodeKey(n);
        if (key.size() < 2 || key[1] != QLatin1Char('C') || !key.endsWith(suffix)) continue;
        QString path;
        for (const QTreeWidgetItem* i = *it; i; i = i->parent()) path.prepend(i->text(0) + "/");
        w.tree_NodeClick(n);
        QStringList policies;
        for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) policies << w.PolView->topLevelItem(r)->text(0);
        out.insert(path, QString::number(w.TreeHost->NodeImage(n)) + ":" + policies.join(","));
    }
    return out;
}

TEST_F(TreeBranchesTest, AConvertedFileSavedAndLoadedAgainShowsItsCategoriesWithTheirPolicies) {
    ZMainScreen& w = Window();
    ScriptedUi& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    const QString adm = ToLinuxPath("C:\\Templates\\conv.adm");
    testworld::WriteFile(adm, FixtureBytes("writers/adm/allparts.adm"));
    ui.AnswerFile(adm);
    w.AddFile_Click();
    AnswerConvertFirstListed();
    w.ConvertADMToADMX_Click();
    const qint32 conv = FileRow("conv");
    ASSERT_GT(conv, 0);
    const QHash<QString, QString> converted = BranchesOfFile(w, conv);
    ASSERT_FALSE(converted.isEmpty());
    // Saved through the save dialog.
    AnswerSaveTickingOnly("conv");
    w.Save_Click();
    ASSERT_FALSE(Disk(Store + "\\conv.admx").isEmpty());
    // Cleared and loaded again through Load ADMX Files.
    w.ClearIt_Click();
    ui.AnswerModal(
        [](QDialog* d) {
            auto* form = static_cast<ZADMXfileForm*>(d);
            for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
                if (row->text(0) == "conv") row->setCheckState(0, Qt::Checked);
            }
            form->Command1->click();
            return form->result();
        },
        "ZADMXfileForm");
    w.LoadADMXBut_Click();
    const qint32 again = FileRow("conv");
    ASSERT_GT(again, 0);
    const QHash<QString, QString> reloaded = BranchesOfFile(w, again);
    QStringList paths = converted.keys();
    paths.sort();
    for (const QString& path : paths) EXPECT_EQ(reloaded.value(path), converted.value(path)) << path.toStdString();
    EXPECT_EQ(reloaded.size(), converted.size());
}

}  // namespace

// The template tree of a store shaped like Windows' PolicyDefinitions folder,
// browsed through the view as a user browses it, with a converted file saved
// and read again beside it, and with its base file read again while the
// tree stays: every category node keeps the children, arrow, image and
// policies the model gives it, in the model and in the rows the view shows.
#include "WindowsShapedStore.h"
#include "ZMainScreenCommandsTestSupport.h"

#include "admx/ADMXLoadError.h"
#include "editor/EditorHooks.h"
#include "editor/LoadMessages.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "templatemodel/TreeImages.h"
#include "writers/ZConvertADMForm.h"
#include "writers/ZSaveADMFiles.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include <time.h>

using namespace editortest;

namespace windowsstoretest {

void PlaceWindowsStore(int files) {
    for (const windowsstore::StoreFile& f : windowsstore::WindowsShapedStore(files))
        Place(Store + "\\" + f.path, f.text);
}

void PlaceFirefox() {
    for (const char* f : {"firefox.admx", "mozilla.admx", "en-US/firefox.adml", "en-US/mozilla.adml"}) {
        QString win = QString::fromLatin1(f);
        win.replace(QLatin1Char('/'), QLatin1Char('\\'));
        Place(Store + "\\" + win, FixtureBytes("firefox/" + QString::fromLatin1(f)));
    }
}

// The model's answer for one file's branch on one side: each category the
// branch shows, with its children and whether it holds the file's policies.
struct BranchOracle {
    std::map<qint32, std::set<qint32>> children;  // category -> child categories; 0 the file node
    std::set<qint32> shown;
    std::set<qint32> holding;  // its chain or one below holds a policy of the file
};

bool ChainHolds(qint32 c, short side, qint32 file) {
    for (qint32 p = Categories[size_t(c)].FirstPolicy[size_t(side)]; p > 0; p = PolicyArray[size_t(p)].NextPolicy)
        if (PolicyArray[size_t(p)].OwnerFile == file) return true;
    return false;
}

BranchOracle OracleOf(qint32 file, short side) {
    BranchOracle o;
    std::set<qint32> base;
    for (size_t c = 1; c < Categories.size(); ++c) {
        if (Categories[c].OwnerFile == 0) continue;
        if (Categories[c].OwnerFile == file || ChainHolds(qint32(c), side, file)) base.insert(qint32(c));
    }
    for (qint32 c : base) {
        const bool holds = ChainHolds(c, side, file);
        for (qint32 at = c, steps = 0; at > 0 && steps < 1000; at = Categories[size_t(at)].Parent, ++steps) {
            o.shown.insert(at);
            if (holds) o.holding.insert(at);
            o.children[Categories[size_t(at)].Parent].insert(at);
            o.children[at];
        }
    }
    return o;
}

QString Text(qint32 c) { return TemplateText(Categories[size_t(c)].DisplayName); }

class WindowsStoreTest : public CommandsTest {
protected:
    // The window shown at a size that shows a few levels, its load reports closed.
    ZMainScreen& ShownWindow() {
        ZMainScreen& w = Window();
        w.resize(1000, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        CloseLoadReports();
        return w;
    }
    // Loads the files of the store whose names `take` accepts through Load
    // ADMX Files.
    void LoadThroughDialog(ZMainScreen& w, const std::function<bool(const QString&)>& take) {
        testworld::Ui().AnswerModal(
            [take](QDialog* d) {
                auto* form = qobject_cast<ZADMXfileForm*>(d);
                EXPECT_NE(form, nullptr);
                if (!form) return 0;
                for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
                    if (take(row->text(0))) row->setCheckState(0, Qt::Checked);
                }
                form->Command1->click();
                return form->result();
            },
            "ZADMXfileForm");
        w.LoadADMXBut_Click();
    }

    // Every category node clicked: the policies it lists against those of
    // its file in its chain.
    QStringList ListFaults(ZMainScreen& w) {
        QStringList faults;
        std::vector<TreeNodeId> nodes;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) nodes.push_back(w.TreeHost->IdOf(*it));
        for (const TreeNodeId n : nodes) {
            const QString key = w.TreeHost->NodeKey(n);
            const DecodedNodeKey d = DecodeNodeKey(key);
            if (d.nodeType != NodeCategory || !d.isADMX) continue;
            QStringList expected;
            for (qint32 p = Categories[size_t(d.category)].FirstPolicy[size_t(d.nodeClass)]; p > 0;
                 p = PolicyArray[size_t(p)].NextPolicy)
                if (PolicyArray[size_t(p)].OwnerFile == d.file)
                    expected << TemplateText(PolicyArray[size_t(p)].DisplayName);
            w.tree_NodeClick(n);
            QStringList shown;
            for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) shown << w.PolView->topLevelItem(r)->text(0);
            shown.sort();
            expected.sort();
            if (shown != expected)
                faults << key + " " + w.TreeHost->NodeText(n) + ": lists " + shown.join(",") + " not " +
                              expected.join(",");
        }
        return faults;
    }
    // Every difference between the tree and the model, as lines.
    QStringList Faults(ZMainScreen& w) {
        QStringList faults;
        QAbstractItemModel* model = w.tree->model();
        for (size_t f = 1; f < TemplateFiles.size(); ++f) {
            if (!TemplateFiles[f].IsADMX || TemplateFiles[f].ExplicitMark != 2) continue;
            for (short side = 0; side < 2; ++side) {
                const QString suffix = QStringLiteral("-A") + QString::number(f);
                const QString letter = side == 0 ? QStringLiteral("M") : QStringLiteral("U");
                const TreeNodeId fileNode = w.TreeHost->FindNode(letter + QStringLiteral("F") + suffix);
                if (!fileNode) {
                    faults << TemplateFiles[f].Name + " has no file node " + letter;
                    continue;
                }
                const BranchOracle o = OracleOf(qint32(f), side);
                auto check = [&](TreeNodeId node, qint32 category) {
                    const QString what = TemplateFiles[f].Name + " " + letter + " " +
                                         (category ? Text(category) : QStringLiteral("file node"));
                    QStringList expected, shownModel;
                    if (const auto kids = o.children.find(category); kids != o.children.end())
                        for (qint32 c : kids->second) expected << Text(c);
                    expected.sort(Qt::CaseInsensitive);
                    QTreeWidgetItem* item = w.TreeHost->Item(node);
                    const QModelIndex index = w.tree->indexFromItem(item);
                    for (int r = 0; r < model->rowCount(index); ++r)
                        shownModel << model->index(r, 0, index).data().toString();
                    QStringList sorted = shownModel;
                    sorted.sort(Qt::CaseInsensitive);
                    if (sorted != expected)
                        faults << what + ": children " + shownModel.join(",") + " not " + expected.join(",");
                    if (model->hasChildren(index) != !expected.isEmpty())
                        faults << what + ": arrow " + QString::number(model->hasChildren(index));
                    const int image = w.TreeHost->NodeImage(node);
                    const bool holds = category ? o.holding.count(category) > 0 : !o.holding.empty();
                    const int want = category ? (holds ? ImageCategoryHolding : ImageCategory)
                                              : (holds ? ImageFileHolding : ImageFile);
                    if (image != want) faults << what + ": image " + QString::number(image);
                };
                check(fileNode, 0);
                for (qint32 c : o.shown) {
                    const TreeNodeId n =
                        w.TreeHost->FindNode(letter + QStringLiteral("C") + QString::number(c) + suffix);
                    if (!n) {
                        faults << TemplateFiles[f].Name + " " + letter + " " + Text(c) + ": no node";
                        continue;
                    }
                    check(n, c);
                }
            }
        }
        // The rows the view shows are those of the expanded items.
        QList<QTreeWidgetItem*> expected;
        std::vector<QTreeWidgetItem*> pending;
        for (int r = w.tree->topLevelItemCount() - 1; r >= 0; --r) pending.push_back(w.tree->topLevelItem(r));
        while (!pending.empty()) {
            QTreeWidgetItem* i = pending.back();
            pending.pop_back();
            expected << i;
            if (i->isExpanded())
                for (int c = i->childCount() - 1; c >= 0; --c) pending.push_back(i->child(c));
        }
        QList<QTreeWidgetItem*> rows;
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = w.tree->indexBelow(i))
            rows << w.tree->itemFromIndex(i);
        if (rows != expected) {
            qsizetype at = 0;
            while (at < rows.size() && at < expected.size() && rows[at] == expected[at]) ++at;
            faults << QStringLiteral("view rows differ from row %1 (%2 shown, %3 expected): %4 / %5")
                          .arg(at)
                          .arg(rows.size())
                          .arg(expected.size())
                          .arg(at < rows.size() ? rows[at]->text(0) : QString())
                          .arg(at < expected.size() ? expected[at]->text(0) : QString());
        }
        return faults;
    }

    // Opens and clicks `count` category nodes through the view, every
    // `stride`-th in tree order, by a click, a double click, the Right key
    // after a click, or a click on the node's arrow, in turn; after each the
    // node is open or closed as the action says and the tree matches the
    // model. The first fault, or nothing.
    QString Browse(ZMainScreen& w, int count, int stride) {
        std::vector<TreeNodeId> nodes;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) nodes.push_back(w.TreeHost->IdOf(*it));
        int done = 0, seen = 0;
        for (const TreeNodeId n : nodes) {
            if (done >= count) break;
            QTreeWidgetItem* item = w.TreeHost->Item(n);
            const QString key = w.TreeHost->NodeKey(n);
            if (!item || key.size() < 2 || key[1] != QLatin1Char('C') || seen++ % stride != 0) continue;
            w.tree->scrollToItem(item);
            const QRect rect = w.tree->visualItemRect(item);
            if (!rect.isValid()) return key + ": not shown after a scroll to it";
            const bool wasOpen = item->isExpanded();
            const bool children = item->childCount() > 0;
            bool toggles = false;
            QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {}, rect.center());
            switch (done % 4) {
                case 0: break;
                case 1:
                    QTest::mouseDClick(w.tree->viewport(), Qt::LeftButton, {}, rect.center());
                    toggles = children;
                    break;
                case 2:
                    QTest::keyClick(w.tree, Qt::Key_Right);
                    toggles = children && !wasOpen;
                    break;
                default:
                    QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {},
                                      QPoint(rect.left() - w.tree->indentation() / 2, rect.center().y()));
                    toggles = children;
                    break;
            }
            QCoreApplication::processEvents();
            const QString what = key + " " + item->text(0) + " (way " + QString::number(done % 4) + ")";
            // The Right key on an open node goes to its first child.
            const bool intoChild = done % 4 == 2 && wasOpen && children;
            if (w.SelectedNode != (intoChild ? w.TreeHost->IdOf(item->child(0)) : n)) return what + ": not selected";
            if (item->isExpanded() != (toggles ? !wasOpen : wasOpen))
                return what + (toggles ? ": the view did not open or close it" : ": opened or closed");
            ++done;
            const QStringList faults = Faults(w);
            if (!faults.isEmpty()) return what + ":\n" + faults.mid(0, 30).join("\n");
        }
        return done == count ? QString() : QStringLiteral("only %1 nodes to open").arg(done);
    }
    // Each category node of a file's branches by its path of texts, with its
    // image and the policies its click lists.
    static QMap<QString, QString> BranchOf(ZMainScreen& w, qint32 file) {
        QMap<QString, QString> out;
        const QString suffix = "-A" + QString::number(file);
        std::vector<TreeNodeId> nodes;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) nodes.push_back(w.TreeHost->IdOf(*it));
        for (const TreeNodeId n : nodes) {
            const QString key = w.TreeHost->NodeKey(n);
            if (key.size() < 2 || key[1] != QLatin1Char('C') || !key.endsWith(suffix)) continue;
            QString path;
            for (const QTreeWidgetItem* i = w.TreeHost->Item(n); i; i = i->parent()) path.prepend(i->text(0) + "/");
            w.tree_NodeClick(n);
            QStringList policies;
            for (int r = 0; r < w.PolView->topLevelItemCount(); ++r) policies << w.PolView->topLevelItem(r)->text(0);
            policies.sort();
            out[path] += QString::number(w.TreeHost->NodeImage(n)) + ":" + policies.join(",") + ";";
        }
        return out;
    }
    // The ADMX files whose branches the tree shows.
    static int Branches() {
        int shown = 0;
        for (size_t f = 1; f < TemplateFiles.size(); ++f)
            shown += TemplateFiles[f].IsADMX && TemplateFiles[f].ExplicitMark == 2;
        return shown;
    }
};

TEST_F(WindowsStoreTest, AFolderOpenedEveryWayThenTheFirefoxPairKeepEveryBranchAndList) {
    PlaceWindowsStore(240);
    PlaceFirefox();
    ZMainScreen& w = ShownWindow();
    LoadThroughDialog(w, [](const QString& n) { return n != "firefox" && n != "mozilla"; });
    ASSERT_EQ(Branches(), 243);
    QStringList faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join("\n").toStdString();
    QString fault = Browse(w, 120, 3);
    ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    // The pair the user loads after the folder, its branches among the others.
    LoadThroughDialog(w, [](const QString& n) { return n == "firefox"; });
    ASSERT_EQ(Branches(), 245);  // and mozilla, which firefox uses
    faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join("\n").toStdString();
    fault = Browse(w, 80, 5);
    ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    faults = ListFaults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join("\n").toStdString();
    // Every click since left the tree as it was.
    faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 30).join("\n").toStdString();
}

TEST_F(WindowsStoreTest, AConvertedFileSavedAndReadAgainBesideTheFolderKeepsEveryBranchAndList) {
    PlaceWindowsStore(60);
    ZMainScreen& w = ShownWindow();
    LoadThroughDialog(w, [](const QString&) { return true; });
    // An .adm file with a category under both classes, one only under one
    // class and one with nothing in it.
    ScriptedUi& ui = testworld::Ui();
    const QString adm = ToLinuxPath("C:\\Templates\\conv.adm");
    const QString admText = QStringLiteral(
        "CLASS MACHINE\r\nCATEGORY \"System\"\r\n KEYNAME \"Software\\Policies\\Conv\"\r\n"
        " CATEGORY \"Logon\"\r\n  POLICY \"Run at logon\"\r\n   VALUENAME \"RunLogon\"\r\n  END POLICY\r\n END "
        "CATEGORY\r\n"
        " POLICY \"Machine wide\"\r\n  VALUENAME \"Wide\"\r\n END POLICY\r\nEND CATEGORY\r\n"
        "CATEGORY \"Nothing here\"\r\nEND CATEGORY\r\n"
        "CLASS USER\r\nCATEGORY \"System\"\r\n KEYNAME \"Software\\Policies\\Conv\"\r\n"
        " CATEGORY \"Logon\"\r\n  POLICY \"User logon\"\r\n   VALUENAME \"UserLogon\"\r\n  END POLICY\r\n END "
        "CATEGORY\r\n"
        " CATEGORY \"User only\"\r\n  CATEGORY \"Deeper\"\r\n   POLICY \"Deep one\"\r\n    VALUENAME \"Deep\"\r\n   "
        "END POLICY\r\n  END CATEGORY\r\n END CATEGORY\r\n"
        "END CATEGORY\r\n");
    testworld::WriteFile(adm, ToCodePage(admText));
    ui.AnswerFile(adm);
    w.AddFile_Click();
    AnswerConvertFirstListed();
    w.ConvertADMToADMX_Click();
    const QMap<QString, QString> converted = BranchOf(w, FileRow("conv"));
    ASSERT_EQ(converted.size(), 10);
    QStringList faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << "converted\n" << faults.mid(0, 30).join("\n").toStdString();
    faults = ListFaults(w);
    EXPECT_TRUE(faults.isEmpty()) << "lists converted\n" << faults.mid(0, 30).join("\n").toStdString();
    AnswerSaveTickingOnly("conv");
    w.Save_Click();
    faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << "saved\n" << faults.mid(0, 30).join("\n").toStdString();
    // Cleared and loaded again through Load ADMX Files, the new file with
    // the folder.
    w.ClearIt_Click();
    LoadThroughDialog(w, [](const QString&) { return true; });
    ASSERT_GT(FileRow("conv"), 0);
    ASSERT_EQ(TemplateFiles[size_t(FileRow("conv"))].ExplicitMark, 2);
    EXPECT_EQ(BranchOf(w, FileRow("conv")), converted);
    faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << "reloaded\n" << faults.mid(0, 30).join("\n").toStdString();
    // The ADML editor saved its own language: every local file is read again.
    EditorCalls.ShowADMLEditor = [](TemplateTreeHost&, bool& changed) { changed = true; };
    w.ManAdml_Click();
    faults = Faults(w);
    EXPECT_TRUE(faults.isEmpty()) << "read again\n" << faults.mid(0, 30).join("\n").toStdString();
    EXPECT_EQ(BranchOf(w, FileRow("conv")), converted);
    faults = ListFaults(w);
    EXPECT_TRUE(faults.isEmpty()) << "lists read again\n" << faults.mid(0, 30).join("\n").toStdString();
}

TEST_F(WindowsStoreTest, ABaseFileReadAgainWithTheTreeKeptTakesTheFilesUsingItAlong) {
    PlaceWindowsStore(60);
    ZMainScreen& w = ShownWindow();
    LoadThroughDialog(w, [](const QString&) { return true; });
    std::map<QString, QMap<QString, QString>> shown;
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].ExplicitMark == 2) shown[TemplateFiles[f].Name] = BranchOf(w, qint32(f));
    ASSERT_EQ(shown.size(), 63u);
    // Manage ADML saves the changed base file and reads it again; the
    // Clear's save prompt, which a changed .adm file brings, is cancelled,
    // so the tree stays.
    const QString adm = OpenAdm(w, "a.adm",
                                ToCodePage(QStringLiteral("CLASS MACHINE\r\nCATEGORY Apps\r\nPOLICY P\r\nKEYNAME "
                                                          "K\r\nVALUENAME V\r\nEND POLICY\r\nEND CATEGORY\r\n")));
    TemplateFiles[size_t(FileRow(adm))].Changed = true;
    TemplateFiles[size_t(FileRow("windows"))].Changed = true;
    testworld::Ui().AnswerMsgBox(vbYes, "There are some changes to ADMX files outstanding.");
    testworld::Ui().AnswerMsgBox(vbCancel, "Save Changes");
    EditorCalls.ShowADMLEditor = [](TemplateTreeHost&, bool&) {};
    w.ManAdml_Click();
    ASSERT_TRUE(w.TreeHost->FindNode("MF-A" + QString::number(FileRow(adm))));
    auto same = [&](const char* when) {
        for (size_t f = 1; f < TemplateFiles.size(); ++f) {
            if (!TemplateFiles[f].IsADMX || TemplateFiles[f].ExplicitMark != 2) continue;
            EXPECT_EQ(BranchOf(w, qint32(f)), shown[TemplateFiles[f].Name])
                << when << " " << TemplateFiles[f].Name.toStdString();
        }
        QStringList faults = Faults(w);
        EXPECT_TRUE(faults.isEmpty()) << when << "\n" << faults.mid(0, 30).join("\n").toStdString();
        faults = ListFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << when << "\n" << faults.mid(0, 30).join("\n").toStdString();
    };
    EXPECT_EQ(Branches(), 63);
    same("tree kept");
    // The branches built from the model as it stands now show the same.
    TemplateFiles[size_t(FileRow(adm))].Changed = false;
    w.ClearIt_Click();
    LoadThroughDialog(w, [](const QString&) { return true; });
    EXPECT_EQ(Branches(), 63);
    same("cleared and loaded");
}

// The clocks of a whole-process measure, read by the test itself: the wall
// clock, the processor time of every thread, and the time its threads
// stood ready to run while other programs held the processors (a busy
// machine's wait, not the program's).
struct ProcessClocks {
    double wall = 0, cpu = 0;
    std::map<QString, double> queued;  // by thread
    static ProcessClocks Now() {
        ProcessClocks c;
        c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        c.cpu = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        for (const QString& task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/schedstat"));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
            if (fields.size() >= 2) c.queued[task] = fields[1].toDouble() / 1e9;
        }
        return c;
    }
    // The threads' wait for a processor since `before`.
    double QueuedSince(const ProcessClocks& before) const {
        double sum = 0;
        for (const auto& [task, q] : queued) {
            const auto was = before.queued.find(task);
            sum += q - (was == before.queued.end() ? 0 : was->second);
        }
        return sum;
    }
};

TEST_F(WindowsStoreTest, AClientStoreLoadsThroughTheDialogWithOneMessageWindowAndNoIdleWait) {
    for (const windowsstore::StoreFile& f : windowsstore::WindowsClientStore(600)) Place(Store + "\\" + f.path, f.text);
    const windowsstore::ClientStoreFacts facts;
    ZMainScreen& w = Window();
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ScriptedUi& ui = testworld::Ui();
    ui.Clear();
    ui.AnswerModal(
        [](QDialog* d) {
            auto* form = qobject_cast<ZADMXfileForm*>(d);
            EXPECT_NE(form, nullptr);
            if (!form) return 0;
            form->ClearSet[1]->click();  // 'Check' All
            form->Command1->click();
            return form->result();
        },
        "ZADMXfileForm");
    ShownLoadMessages shown;
    AnswerLoadMessages(shown);
    const ProcessClocks before = ProcessClocks::Now();
    w.LoadADMXBut->trigger();
    const ProcessClocks after = ProcessClocks::Now();
    EXPECT_TRUE(ui.AllAnswered());
    // The dialog and the one window: no box before, between or after.
    QStringList prompts;
    for (const ScriptedUi::Prompt& p : ui.Prompts()) prompts << p.kind + " " + p.text.left(80);
    EXPECT_EQ(prompts, QStringList({"Modal ZADMXfileForm", "Modal LoadMessages", "Modal ADMXLoadError"}))
        << prompts.join("\n").toStdString();
    EXPECT_TRUE(shown.Summary.startsWith("Loading the ADMX files gave 5 messages, 1 load error in 1 file, "))
        << shown.Summary.toStdString();
    const QStringList& messages = shown.Messages;
    ASSERT_EQ(messages.size(), 5) << messages.join("\n").toStdString();
    for (const QString& file : facts.MissingPrerequisites) {
        EXPECT_EQ(messages.filter("Missing ADMX file.").filter("'" + file + "'").size(), 1) << file.toStdString();
        EXPECT_EQ(messages.filter("Unable to locate all prerequisite ADMX Templates for " + file).size(), 1)
            << file.toStdString();
    }
    EXPECT_EQ(shown.LoadErrors, QStringList{facts.StrayText + ".admx Unexpected Text - \n    stray words\n    "});
    EXPECT_EQ(Branches(), 603 + 6);
    // Whatever the machine's load, the processor is not left idle: the
    // load's wall time, less its threads' wait for a processor, stays
    // within 1.5 times the processor time it took.
    const double wall = after.wall - before.wall, cpu = after.cpu - before.cpu, queued = after.QueuedSince(before);
    RecordProperty("wall_ms", int(wall * 1000));
    RecordProperty("cpu_ms", int(cpu * 1000));
    RecordProperty("queued_ms", int(queued * 1000));
    EXPECT_LE(wall - queued, 1.5 * cpu) << "wall " << wall << " s, waiting for a processor " << queued
                                        << " s, processor " << cpu << " s";
}

TEST_F(WindowsStoreTest, AFolderOfDamagedFilesIsNamedInOneMessageAndTheRestIsLoaded) {
    for (const windowsstore::StoreFile& f : windowsstore::WindowsShapedStore(6)) Place(Store + "\\" + f.path, f.text);
    // Each damaged past its head: the catalogue reads it, the load cannot.
    const int damaged = 1000;
    for (int i = 0; i < damaged; ++i) {
        const QString name = QStringLiteral("bad%1").arg(i, 4, 10, QLatin1Char('0'));
        QByteArray admx = windowsstore::WindowsShapedStore(0).front().text;
        admx.replace("Microsoft.Policies.Windows", "Damaged." + name.toUtf8());
        admx.replace("prefix=\"windows\"", "prefix=\"" + name.toUtf8() + "\"");
        admx.replace("</categories>", "</categories");
        Place(Store + "\\" + name + ".admx", admx);
        Place(Store + "\\en-US\\" + name + ".adml", "<?xml version=\"1.0\"?><policyDefinitionResources><oops");
    }
    ZMainScreen& w = Window();
    ScriptedUi& ui = testworld::Ui();
    ui.Clear();
    ui.AnswerModal(
        [](QDialog* d) {
            auto* form = qobject_cast<ZADMXfileForm*>(d);
            if (!form) return 0;
            form->ClearSet[1]->click();
            form->Command1->click();
            return form->result();
        },
        "ZADMXfileForm");
    ui.SetLenientMsgBoxes(true);
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(ui.AllAnswered());
    const QStringList boxes = ui.MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.mid(0, 5).join("\n").toStdString();
    // Each template and its language file.
    EXPECT_TRUE(boxes[0].startsWith(QString::number(2 * damaged) +
                                    " template files do not parse, so nothing was read from them; the other files "
                                    "were loaded:"))
        << boxes[0].left(300).toStdString();
    for (int i : {0, 1, damaged - 1})
        for (const QString ext : {".admx - ", ".adml - "})
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("bad%1").arg(i, 4, 10, QLatin1Char('0')) + ext)) << i;
    // The sound files are loaded, each with its branches.
    EXPECT_EQ(Branches(), 9);
}

}  // namespace windowsstoretest

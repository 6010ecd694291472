// Samba's template pair in the test domain's central store (its fill script
// puts it into SYSVOL\<dns>\Policies\PolicyDefinitions), opened through the
// window from the ADMX folder a computer of the domain gets by default.
#include "ZMainScreenTestSupport.h"

#include "TestDomain.h"
#include "editor/ZADMXfileForm.h"
#include "foundation/PrintMsgBox.h"
#include "startup/StartupSettings.h"

#include <QPushButton>
#include <QTest>

using namespace editortest;

namespace {

class LiveCentralStoreEditor : public EditorTest {
protected:
    // The policies each root's category nodes of the file list, clicked one
    // by one as the user would.
    static QSet<qint32> ListedUnder(ZMainScreen& w, const QString& side, qint32 file) {
        QSet<qint32> listed;
        const QString suffix = "-A" + QString::number(file);
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            const QString key = w.TreeHost->NodeKey(w.TreeHost->IdOf(*it));
            if (!key.startsWith(side + "C") || !key.endsWith(suffix)) continue;
            w.tree_NodeClick(w.TreeHost->IdOf(*it));
            for (int r = 0; r < w.PolView->topLevelItemCount(); ++r)
                listed.insert(w.PolView->topLevelItem(r)->data(0, Qt::UserRole).toInt());
        }
        return listed;
    }
};

TEST_F(LiveCentralStoreEditor, SambasPairLoadsWithoutItsPrerequisiteListsItsBothPoliciesTwiceAndPrints) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    const QString dns = testdomain::DnsDomain();
    ASSERT_TRUE(QFileInfo::exists(testdomain::SysvolPath() + "/" + dns + "/Policies/PolicyDefinitions/samba.admx"))
        << "the fixture's fill script puts samba's pair into the central store";
    // No ADMX folder set: the domain's central store is the default.
    ReadStartupSettings();
    // USERDNSDOMAIN is upper case, as Windows sets it.
    ASSERT_EQ(ADMXDirectory.toLower(), "\\\\" + dns + "\\sysvol\\" + dns + "\\policies\\policydefinitions");
    QwordMultiLineSupport = true;

    ZMainScreen& w = Window();
    auto& ui = testworld::Ui();
    ui.Clear();
    QStringList offered;
    ui.AnswerModal(
        [&offered](QDialog* d) {
            auto* form = static_cast<ZADMXfileForm*>(d);
            for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
                offered << row->text(0);
                if (row->text(0) == "samba") row->setCheckState(0, Qt::Checked);
            }
            form->Command1->click();
            return form->result();
        },
        "ZADMXfileForm");
    // Its windows references cannot resolve either: those reports are left
    // unshown, their boxes answered.
    CloseLoadReports();
    // The load's messages come together in one window at its end.
    ShownLoadMessages shown;
    AnswerLoadMessages(shown);
    w.LoadADMXBut->trigger();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(offered, QStringList({"samba"}));
    EXPECT_TRUE(shown.Messages.contains("Unable to locate all prerequisite ADMX Templates for samba"))
        << shown.Messages.join("\n").toStdString();

    const qint32 samba = FileRow("samba");
    ASSERT_GT(samba, 0);
    EXPECT_EQ(TemplateFiles[size_t(samba)].ExplicitMark, 2);
    EXPECT_FALSE(TemplateFiles[size_t(samba)].ReadFailed);
    ASSERT_NE(w.TreeHost->FindNode("MF-A" + QString::number(samba)), 0);
    ASSERT_NE(w.TreeHost->FindNode("UF-A" + QString::number(samba)), 0);
    EXPECT_EQ(w.TreeHost->NodeText(w.TreeHost->FindNode("MF-A" + QString::number(samba))), "samba.admx");

    // A class Both policy is read as a Machine record and its User copy.
    QSet<qint32> both, copies;
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        if (policy.OwnerFile != samba || policy.SplitOriginal == 0 || policy.IsSplitCopy) continue;
        both.insert(p);
        copies.insert(policy.SplitOriginal);
    }
    ASSERT_EQ(both.size(), 4);
    const QSet<qint32> machine = ListedUnder(w, "M", samba), user = ListedUnder(w, "U", samba);
    for (qint32 p : both) {
        const std::string name = TemplateText(PolicyArray[size_t(p)].DisplayName).toStdString();
        EXPECT_TRUE(machine.contains(p)) << name;
        EXPECT_TRUE(user.contains(PolicyArray[size_t(p)].SplitOriginal)) << name;
        EXPECT_EQ(PolicyArray[size_t(PolicyArray[size_t(p)].SplitOriginal)].DisplayName,
                  PolicyArray[size_t(p)].DisplayName);
    }
    // Every other policy of the file is Machine's alone.
    EXPECT_EQ(machine.size(), PolicyCount - 4);
    EXPECT_EQ(user, copies);

    // Print All, saved as a text file from the print dialog.
    const QString text = testworld::Root() + "/samba.txt";
    bool printEnabled = true;
    ui.AnswerModal(
        [&printEnabled](QDialog* d) {
            auto* box = qobject_cast<PrintMsgBox*>(d);
            EXPECT_NE(box, nullptr);
            if (!box) return 0;
            box->show();
            printEnabled = box->OkCmd[0]->isEnabled();
            QTest::mouseClick(box->OkCmd[1], Qt::LeftButton);
            return box->result();
        },
        "PrintMsgBox");
    ui.AnswerFile(text);
    w.PrintIt[0]->trigger();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(printEnabled);
    const QStringList lines = QString::fromLatin1(testworld::ReadFile(text)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "Mach/User\tADM File\tCategory\tPolicy\tSetting");
    int machineLines = 0, userLines = 0;
    for (const QString& line : lines.mid(1)) {
        machineLines += line.startsWith("Machine\tsamba.admx\t");
        userLines += line.startsWith("User\tsamba.admx\t");
    }
    EXPECT_EQ(machineLines, PolicyCount - 4);
    EXPECT_EQ(userLines, 4);
    for (qint32 p : both) {
        const QString name = TemplateText(PolicyArray[size_t(p)].DisplayName);
        for (const char* side : {"Machine", "User"}) {
            const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                const QStringList f = l.split('\t');
                return f.size() == 5 && f[0] == side && f[1] == "samba.admx" && f[3] == name && f[4] == "Not Set";
            });
            EXPECT_TRUE(found) << side << " " << name.toStdString();
        }
    }
}

}  // namespace

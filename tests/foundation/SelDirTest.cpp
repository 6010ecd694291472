#include "TestWorld.h"
#include "foundation/OKGeneral.h"
#include "foundation/SelDir.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace testworld;

namespace {
QString Drives() { return World() + "/machines/TESTPC/shares"; }

// The test world: folders on C: and D:, a share of another server, and a
// drive E: whose share is a link to nothing (a drive that is not ready).
void MakeFoldersSelDirTest() {
    for (const char* d : {"C$/Data/Archive/2023", "C$/Data/Other", "D$/Backups"}) QDir().mkpath(Drives() + "/" + d);
    WriteFile(Drives() + "/C$/Data/file.txt", "x");
    AddMachine("SRV");
    QDir().mkpath(World() + "/machines/SRV/shares/Share/Data/X/Deep");
    QDir().mkpath(World() + "/machines/SRV/shares/Other");
    QFile::link(Root() + "/nowhere", Drives() + "/E$");
}

// The entry of the open folder: the last of the chain of open folders.
QTreeWidgetItem* OpenItem(const SelDir* d) {
    QTreeWidgetItem* item = d->Dir1->topLevelItem(0);
    while (item && item->data(0, Qt::UserRole).toString() != d->Dir1Path())
        item = item->childCount() ? item->child(0) : nullptr;
    return item;
}

QStringList ChildNames(const SelDir* d) {
    QStringList out;
    const QTreeWidgetItem* open = OpenItem(d);
    for (int i = 0; open && i < open->childCount(); ++i) out << open->child(i)->text(0);
    return out;
}

QTreeWidgetItem* Child(const SelDir* d, const QString& name) {
    QTreeWidgetItem* open = OpenItem(d);
    for (int i = 0; open && i < open->childCount(); ++i)
        if (open->child(i)->text(0) == name) return open->child(i);
    return nullptr;
}

void ClickSelDirTest(SelDir* d, QTreeWidgetItem* item, bool twice = false) {
    const QPoint at = d->Dir1->visualItemRect(item).center();
    if (twice) {
        // As the window system delivers one: press, release, press, double click, release.
        QTest::mouseClick(d->Dir1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(d->Dir1->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(d->Dir1->viewport(), Qt::LeftButton, {}, at);
    }
    QApplication::processEvents();
}

// Answers the next chooser: the steps run on it once it is shown.
void AnswerSelDir(const std::function<int(SelDir*)>& steps) {
    testworld::Ui().AnswerModal(
        [steps](QDialog* dialog) {
            auto* d = qobject_cast<SelDir*>(dialog);
            EXPECT_TRUE(d);
            if (!d) return 0;
            d->show();
            return steps(d);
        },
        "SelDir");
}

class SelDirTest : public testing::Test {
protected:
    void SetUp() override {
        MakeFoldersSelDirTest();
        CancelFlag = VbFalse;
    }
};
}  // namespace

TEST_F(SelDirTest, PicksALocalFolderAndNamesASubFolder) {
    SelDirPath = "c:\\data";
    SelDirSubDir = "Snapshot 1";
    SelDirTitle = "Save the data as an archive";
    AnswerSelDir([](SelDir* d) {
        EXPECT_EQ(d->windowTitle(), "Save the data as an archive");
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_TRUE(d->DriveOpt->isChecked());
        EXPECT_TRUE(d->Drive1->isVisible());
        EXPECT_FALSE(d->UNCText->isVisible());
        EXPECT_FALSE(d->Apply->isVisible());
        QStringList drives;
        for (int i = 0; i < d->Drive1->count(); ++i) drives << d->Drive1->itemText(i);
        EXPECT_EQ(drives, QStringList({"C:", "D:", "E:"}));
        EXPECT_EQ(d->Drive1Drive(), "C:");
        EXPECT_EQ(d->Dir1Path(), "C:\\Data");
        EXPECT_EQ(d->SelectedDir->text(), "C:\\Data");
        EXPECT_EQ(ChildNames(d), QStringList({"Archive", "Other"}));  // folders only
        EXPECT_TRUE(d->SelSub->isVisible());
        EXPECT_EQ(d->SelSub->text(), "Snapshot 1");

        // A click highlights; a double click opens.
        ClickSelDirTest(d, Child(d, "Other"));
        EXPECT_EQ(d->SelectedDir->text(), "C:\\Data\\Other");
        EXPECT_EQ(d->Dir1Path(), "C:\\Data");
        ClickSelDirTest(d, Child(d, "Archive"), true);
        EXPECT_EQ(d->Dir1Path(), "C:\\Data\\Archive");
        EXPECT_EQ(d->SelectedDir->text(), "C:\\Data\\Archive");
        EXPECT_EQ(ChildNames(d), QStringList({"2023"}));

        // Another drive, then back to C: at the folder it had open.
        d->Drive1->setCurrentIndex(d->Drive1->findText("D:"));
        EXPECT_EQ(d->Dir1Path(), "D:\\");
        EXPECT_EQ(ChildNames(d), QStringList({"Backups"}));
        // A drive that is not ready changes nothing and says nothing.
        d->Drive1->setCurrentIndex(d->Drive1->findText("E:"));
        EXPECT_EQ(d->Dir1Path(), "D:\\");
        d->Drive1->setCurrentIndex(d->Drive1->findText("C:"));
        EXPECT_EQ(d->Dir1Path(), "C:\\Data\\Archive");

        d->SelSub->setText("Snapshot 2");
        d->OK[0]->click();
        return d->result();
    });
    SelDir dialog;
    EXPECT_EQ(ShowModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(CancelFlag, VbFalse);
    EXPECT_EQ(SelDirPath, "C:\\Data\\Archive");
    EXPECT_EQ(SelDirSubDir, "Snapshot 2");
}

TEST_F(SelDirTest, OpensWithTheFoldersInFocusSoKeysMoveInThem) {
    SelDirPath = "c:\\data";
    SelDirSubDir.clear();
    SelDirTitle = "Choose a folder";
    AnswerSelDir([](SelDir* d) {
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(QApplication::focusWidget(), d->Dir1);
        EXPECT_EQ(d->SelectedDir->text(), "C:\\Data");
        // Down reaches the first sub-folder; Enter takes it, not the folder preselected.
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return 0;
        QTest::keyClick(focus, Qt::Key_Down);
        EXPECT_EQ(d->SelectedDir->text(), "C:\\Data\\Archive");
        QTest::keyClick(focus, Qt::Key_Return);
        return d->result();
    });
    SelDir dialog;
    EXPECT_EQ(ShowModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(CancelFlag, VbFalse);
    EXPECT_EQ(SelDirPath, "C:\\Data\\Archive");
}

TEST_F(SelDirTest, PicksAUncFolderWithoutTheSubFolderRow) {
    SelDirPath = "\\\\srv\\share\\data\\x";
    SelDirSubDir = "";
    SelDirTitle = "Load an archive";
    AnswerSelDir([](SelDir* d) {
        EXPECT_TRUE(d->UNCOpt->isChecked());
        EXPECT_FALSE(d->Drive1->isVisible());
        EXPECT_TRUE(d->UNCText->isVisible());
        EXPECT_TRUE(d->Apply->isVisible());
        EXPECT_EQ(d->UNCText->text(), "\\\\srv\\share");
        EXPECT_EQ(d->Dir1Path(), "\\\\srv\\share\\Data\\X");
        EXPECT_EQ(d->SelectedDir->text(), "\\\\srv\\share\\Data\\X");
        EXPECT_EQ(ChildNames(d), QStringList({"Deep"}));
        EXPECT_FALSE(d->SelSub->isVisible());
        EXPECT_FALSE(d->Label2->isVisible());

        // The ancestors above the open folder can be picked too.
        QTreeWidgetItem* root = d->Dir1->topLevelItem(0);
        EXPECT_TRUE(root);
        if (!root) return 0;
        EXPECT_EQ(root->text(0), "\\\\srv\\share");
        ClickSelDirTest(d, root);
        EXPECT_EQ(d->SelectedDir->text(), "\\\\srv\\share");

        // A share that does not exist leaves the list as it was, silently.
        d->UNCText->setText("\\\\srv\\missing");
        d->Apply->click();
        EXPECT_EQ(d->Dir1Path(), "\\\\srv\\share\\Data\\X");
        d->UNCText->setText("\\\\SRV\\other");
        d->Apply->click();
        EXPECT_EQ(d->Dir1Path(), "\\\\SRV\\other");
        EXPECT_EQ(d->SelectedDir->text(), "\\\\SRV\\other");

        // Typed text is returned as typed, existing or not.
        QTest::keyClicks(d->SelectedDir, "\\new folder");
        QTest::mouseClick(d->OK[0], Qt::LeftButton);
        return d->result();
    });
    SelDir dialog;
    EXPECT_EQ(ShowModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(CancelFlag, VbFalse);
    EXPECT_EQ(SelDirPath, "\\\\SRV\\other\\new folder");
    EXPECT_EQ(SelDirSubDir, "");
}

// The sample folder is shown under the program folder's Windows name, not
// under the names of the folders the program really sits in.
TEST_F(SelDirTest, OpensBelowTheProgramFolderByItsWindowsName) {
    QDir().mkpath(Root() + "/checkout/bin/Sample/morvitdom");
    SetProgramFolder(Root() + "/checkout/bin");
    SelDirPath = ProgramFolder() + "\\sample";
    SelDirSubDir = "";
    AnswerSelDir([](SelDir* d) {
        EXPECT_EQ(d->Dir1Path(), "C:\\Program Files\\Oltrane\\Sample");
        EXPECT_EQ(ChildNames(d), QStringList({"morvitdom"}));
        QTest::mouseClick(d->OK[0], Qt::LeftButton);
        return d->result();
    });
    SelDir dialog;
    EXPECT_EQ(ShowModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(SelDirPath, "C:\\Program Files\\Oltrane\\Sample");
}

TEST_F(SelDirTest, TheHiddenRowGoesToTheDirectoryList) {
    SelDirPath = "C:\\Data";
    SelDirTitle = "t";
    SelDirSubDir = "sub";
    SelDir with;
    SelDirSubDir = "";
    SelDir without;
    for (SelDir* d : {&with, &without}) {
        d->resize(500, 600);
        d->show();
        QApplication::processEvents();
    }
    EXPECT_EQ(with.size(), without.size());
    EXPECT_GT(without.Dir1->height(), with.Dir1->height() + with.SelSub->height());
    EXPECT_GT(without.SelectedDir->y(), with.SelectedDir->y());
    // The buttons stay at the bottom.
    EXPECT_EQ(without.OK[0]->y(), with.OK[0]->y());
    EXPECT_EQ(without.OK[1]->y(), with.OK[1]->y());
}

TEST_F(SelDirTest, ServerOnlyPathsAndCancelling) {
    SelDirPath = "\\\\srv";
    SelDirSubDir = "";
    SelDirTitle = "Pick";
    testworld::Ui().AnswerModal(
        [](QDialog* dialog) {
            auto* d = qobject_cast<SelDir*>(dialog);
            EXPECT_TRUE(d);
            if (!d) return 0;
            EXPECT_TRUE(d->UNCOpt->isChecked());
            EXPECT_EQ(d->UNCText->text(), "\\\\srv");
            // No share: the list stays where it started, on drive C:.
            EXPECT_EQ(d->Dir1Path(), "C:\\");
            // Back to drive mode: the drive list returns and opens its drive.
            d->DriveOpt->click();
            EXPECT_FALSE(d->Drive1->isHidden());
            EXPECT_TRUE(d->UNCText->isHidden());
            d->SelectedDir->setText("C:\\Data");
            d->close();  // the close box
            return d->result();
        },
        "SelDir");
    SelDir dialog;
    EXPECT_EQ(ShowModal(&dialog), QDialog::Rejected);
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(SelDirPath, "\\\\srv");  // untouched

    SelDirPath = "C:\\Data";
    testworld::Ui().AnswerModal(
        [](QDialog* dialog) {
            auto* d = static_cast<SelDir*>(dialog);
            d->OK[1]->click();
            return d->result();
        },
        "SelDir");
    SelDir again;
    EXPECT_EQ(ShowModal(&again), QDialog::Rejected);
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(SelDirPath, "C:\\Data");
}

TEST(SelDir, ComesBackAtItsStoredSizeAndPlace) {
    MakeFoldersSelDirTest();
    SelDirPath = "C:\\Data";
    SelDirSubDir.clear();
    SelDirTitle = "Pick";
    QRect stored;
    QSize designed;
    {
        SelDir d;
        designed = d.size();
        d.resize(d.width() + 40, d.height() + 30);
        d.move(60, 50);
        stored = QRect(d.pos(), d.size());
        d.OK_Click(1);
    }
    SelDir again;
    EXPECT_EQ(again.size(), stored.size());
    EXPECT_EQ(again.pos(), stored.topLeft());
    // The smallest size stays the designed one, not the size it reopened at.
    EXPECT_EQ(again.minimumSize(), designed);
    again.resize(designed);
    EXPECT_EQ(again.size(), designed);
}

// As the program starts on a fresh world: this computer has no folder there
// until the start gives it drive C:, the Linux root. The chooser lists that
// drive and its folders, and a folder remembered as a Linux path (typed
// earlier) opens on C:.
TEST(SelDir, ARealStartBrowsesThisComputersFiles) {
    QDir(World() + "/machines/TESTPC").removeRecursively();
    ASSERT_TRUE(ProvideThisComputersDrive());
    QDir().mkpath(Root() + "/Archives/One");
    QDir().mkpath(Root() + "/Archives/Two");
    const QString archives = QFileInfo(Root() + "/Archives").canonicalFilePath();
    const QString archivesOnC = "C:" + QString(archives).replace('/', '\\');
    struct Case {
        QString start, open;
        QStringList children;
    };
    for (const Case& c : {Case{"C:\\", "C:\\", {}}, Case{archives, archivesOnC, {"One", "Two"}},
                          Case{archivesOnC, archivesOnC, {"One", "Two"}}}) {
        SCOPED_TRACE(c.start.toStdString());
        SelDirPath = c.start;
        SelDirSubDir.clear();
        SelDir d;
        d.show();
        ASSERT_EQ(d.Drive1->count(), 1);
        EXPECT_EQ(d.Drive1Drive(), "C:");
        EXPECT_EQ(d.Dir1Path(), c.open);
        EXPECT_EQ(d.SelectedDir->text(), c.open);
        if (c.children.isEmpty()) {
            const QStringList rootFolders = ChildNames(&d);
            for (const char* f : {"usr", "tmp"})
                EXPECT_TRUE(rootFolders.contains(f)) << rootFolders.join(' ').toStdString();
        } else {
            EXPECT_EQ(ChildNames(&d), c.children);
            ClickSelDirTest(&d, Child(&d, "Two"));
            EXPECT_EQ(d.SelectedDir->text(), archivesOnC + "\\Two");
            EXPECT_EQ(QFileInfo(ToLinuxPath(d.SelectedDir->text())).canonicalFilePath(), archives + "/Two");
        }
        d.OK_Click(1);
    }
}

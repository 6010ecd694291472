// The registry browser on hives in regedit's export format: the walk to the
// seeded key, the value display and what OK hands over, keys without values,
// lazy expansion, both roots, an .acl denial, another machine's registry
// with its logged-on user, and what the action editor takes from a browse.
#include "TestWorld.h"

#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Registry.h"
#include "policyeditor/GetMachName.h"
#include "policyeditor/RegistryBrowse.h"
#include "policyeditor/ZRegEdit.h"
#include "policyeditor/Zregsearch.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/ValuePanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {
using testworld::World;
using testworld::WriteFile;

QString HexBytes(const QByteArray& bytes) {
    QStringList parts;
    for (char c : bytes) parts << QStringLiteral("%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    return parts.join(',');
}
// Gives the string's UTF-16 code units as raw bytes, two for each unit, so "b" becomes 62 00 on a
// little-endian machine. No terminator is added; a caller that builds a registry string must
// append the zero bytes itself.
QByteArray Wide(const QString& s) {
    QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b;
}

// Every value type, the largest DWORD and QWORD, a QWORD of 1,000,000, a|b,
// REG_NONE, REG_EXPAND_SZ, a default value and one over 2,000 bytes.
QByteArray Hive(const QString& root) {
    // 2,100 bytes put this value over the 2,000 mark, and each byte is shown as "5A ", which makes
    // the expected display easy to build.
    QByteArray big(2100, '\x5A');
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    text += "[" + root + "\\SOFTWARE]\r\n\r\n";
    text += "[" + root + "\\SOFTWARE\\Contoso]\r\n";
    // The @ entry is the key's default value. Its name is empty, which is why the tests look it up
    // as "".
    text += "@=\"the default\"\r\n";
    text += "\"Text\"=\"plain\"\r\n";
    // REG_EXPAND_SZ has no quoted form in an export, so its UTF-16 bytes are written out, with two
    // zero bytes added as the terminator.
    text += "\"Expand\"=hex(2):" + HexBytes(Wide(QStringLiteral("%SystemRoot%\\x")) + QByteArray(2, '\0')) + "\r\n";
    text += "\"MaxDword\"=dword:ffffffff\r\n";
    text += "\"Ten\"=dword:0000000a\r\n";
    text += "\"MaxQword\"=hex(b):ff,ff,ff,ff,ff,ff,ff,ff\r\n";
    // The bytes run from lowest to highest: 40 42 0f 00 is 0x000F4240, which is 1,000,000.
    text += "\"Million\"=hex(b):40,42,0f,00,00,00,00,00\r\n";
    // The strings are "a" and "b", each ended by a two-byte zero, and one more zero ends the list.
    // The last four bytes are therefore b's terminator and the list's.
    text += "\"Multi\"=hex(7):" +
            HexBytes(Wide(QStringLiteral("a")) + QByteArray(2, '\0') + Wide("b") + QByteArray(4, '\0')) + "\r\n";
    text += "\"None\"=hex(0):01,02\r\n";
    text += "\"Big\"=hex:" + HexBytes(big) + "\r\n";
    // This key has a subkey but no values, so it can be walked to and opened while its value list
    // stays empty.
    text += "\r\n[" + root + "\\SOFTWARE\\Contoso\\Empty]\r\n\r\n";
    text += "[" + root + "\\SOFTWARE\\Contoso\\Empty\\Deeper]\r\n\r\n";
    text += "[" + root + "\\SOFTWARE\\Secret]\r\n\"Hidden\"=\"x\"\r\n\r\n";
    return text.toUtf8();
}

// Base for the browser and the action editor tests. Both roots of TESTPC hold the same keys and
// values, so a test that has to tell the roots apart must look at RegBrowseRoot or at the root's
// caption, not at the rows.
class BrowserTest : public ::testing::Test {
protected:
    // The hives are written before a test builds its browser, because the constructor already
    // walks to the seeded key and lists its values.
    void SetUp() override {
        InstallProgramWiring();
        WriteFile(World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg", Hive("HKEY_LOCAL_MACHINE"));
        WriteFile(World() + "/machines/TESTPC/registry/HKEY_CURRENT_USER.reg", Hive("HKEY_CURRENT_USER"));
    }
    // Joins the three columns of each row with "|" in display order. The data is cut to 60
    // characters, so the large binary value compares as twenty "5A " groups.
    static QStringList Values(const Zregsearch& b) {
        QStringList rows;
        for (int r = 0; r < b.ListView1->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = b.ListView1->topLevelItem(r);
            rows << i->text(0) + "|" + i->text(1) + "|" + i->text(2).left(60);
        }
        return rows;
    }
};

TEST_F(BrowserTest, OpensAtTheSeededKeyAndValueWithEveryTypeShown) {
    // The seeds differ in case and in leading and trailing backslashes. All must end at the same
    // key, shown in the hive's own spelling and without outer backslashes.
    for (const char* seed : {"SOFTWARE\\Contoso", "\\software\\CONTOSO\\", "Software\\Contoso\\"}) {
        RegBrowseKey = seed;
        // The lower-case name must still find "Million", so value names are matched without regard
        // to case.
        RegBrowseValueName = "million";
        Zregsearch b;
        EXPECT_EQ(b.windowTitle(), "Registry Browser");
        EXPECT_EQ(b.Keyshown->text(), "SOFTWARE\\Contoso") << seed;
        // Stops the test here if no value was selected, since the next line dereferences the item.
        ASSERT_TRUE(b.SelectedValueItem) << seed;
        EXPECT_EQ(b.SelectedValueItem->text(0), "Million");
        EXPECT_EQ(b.tree->currentItem()->text(0), "Contoso");
    }
    RegBrowseKey = "SOFTWARE\\Contoso";
    RegBrowseValueName = "not there";
    Zregsearch b;
    EXPECT_EQ(b.SelectedValueItem->text(0), "");  // the first by name: the default value
    // Rows are sorted by name, with the empty name first. A DWORD is padded to 8 hex digits and a
    // QWORD to 16, followed by the decimal number. In the multi string each zero shows as "|",
    // giving "a|b||". REG_NONE shows its type number and its two bytes as characters.
    EXPECT_EQ(Values(b),
              QStringList({"|String|the default", "Big|Binary|" + QString("5A ").repeated(20),
                           "Expand|Expandable String|%SystemRoot%\\x", "MaxDword|Numeric|0xFFFFFFFF (4294967295)",
                           "MaxQword|Qword|0xFFFFFFFFFFFFFFFF (18446744073709551615)",
                           "Million|Qword|0x00000000000F4240 (1000000)", "Multi|Multi String|a|b||",
                           "None|Unsupported 0|" + QString(QChar(1)) + QChar(2), "Ten|Numeric|0x0000000A (10)",
                           "Text|String|plain"}));
    // The 2,100 bytes are there whole.
    EXPECT_EQ(b.ListView1->topLevelItem(1)->text(2).size(), 2100 * 3);
}

TEST_F(BrowserTest, OkHandsOverNameKindAndDataAndCancelNothing) {
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    // The expected type and data for each value. With both flags on, a QWORD comes back as 4 and a
    // multi string as 5, each of its zeros turned into a line break. REG_NONE and binary both come
    // back as 3 with no data, so their contents never reach the caller.
    const struct {
        const char* name;
        qint32 type;
        QString data;
    } cases[] = {
        {"", 0, "the default"},
        {"Expand", RegBrowseExpandable, "%SystemRoot%\\x"},
        {"MaxDword", 1, "4294967295"},
        {"MaxQword", 4, "18446744073709551615"},
        {"Multi", 5, "a\r\nb\r\n\r\n"},
        {"None", 3, ""},
        {"Big", 3, ""},
    };
    // Each case opens a new browser, because the seed globals are read on opening and overwritten
    // by OK. The same globals carry the request in and the answer out.
    for (const auto& c : cases) {
        RegBrowseKey = "SOFTWARE\\Contoso";
        RegBrowseValueName = c.name;
        Zregsearch b;
        b.CloseIt->click();
        EXPECT_EQ(CancelFlag, 0);
        EXPECT_EQ(RegBrowseKey, "SOFTWARE\\Contoso");
        EXPECT_EQ(RegBrowseValueName, c.name);
        EXPECT_EQ(RegBrowseType, c.type) << c.name;
        EXPECT_EQ(RegBrowseData, c.data) << c.name;
    }
    RegBrowseValueName = "Text";
    {
        Zregsearch b;
        b.CancelIt->click();
    }
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(RegBrowseValueName, "Text");
    // The 3 is left over from "Big", the last case of the loop. Had Cancel handed over the
    // selected string "Text", the type would now be 0.
    EXPECT_EQ(RegBrowseType, 3);
    // A key without values: its path, no name, no data, and no value chosen.
    RegBrowseKey = "Software\\Contoso\\Empty";
    Zregsearch b;
    EXPECT_TRUE(b.ListView1->topLevelItemCount() == 0);
    b.CloseIt->click();
    // The seed said "Software"; what comes back is the hive's spelling.
    EXPECT_EQ(RegBrowseKey, "SOFTWARE\\Contoso\\Empty");
    EXPECT_EQ(RegBrowseValueName, "");
    EXPECT_EQ(RegBrowseData, "");
    // A code of its own lets the caller tell a key without values from a string value that is
    // empty.
    EXPECT_EQ(RegBrowseType, RegBrowseNoValue);
}

TEST_F(BrowserTest, AMissingComponentStopsTheWalkAndAnEmptySeedOpensTheRootOnly) {
    RegBrowseKey = "SOFTWARE\\Nowhere\\Deeper";
    {
        Zregsearch b;
        // The walk reaches SOFTWARE, fails on "Nowhere" and never tries "Deeper". The last key
        // found is current in the tree, but it does not count as chosen: no path is shown and no
        // values are listed.
        EXPECT_EQ(b.tree->currentItem()->text(0), "SOFTWARE");
        EXPECT_EQ(b.Keyshown->text(), "");
        EXPECT_EQ(b.ListView1->topLevelItemCount(), 0);
    }
    RegBrowseKey.clear();
    Zregsearch b;
    QTreeWidgetItem* root = b.tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Machine");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* software = root->child(0);
    // Not loaded yet: one placeholder. Expanding twice loads once.
    ASSERT_EQ(software->childCount(), 1);
    // The placeholder has no text; it only gives the node something to expand.
    EXPECT_EQ(software->child(0)->text(0), "");
    b.tree_Expand(software);
    b.tree_Expand(software);
    // Contoso and Secret. A placeholder left in place would make three children, and a second load
    // would make four.
    ASSERT_EQ(software->childCount(), 2);
    EXPECT_EQ(software->child(0)->text(0), "Contoso");
    // The path stored on a node begins with a backslash, whereas Keyshown and RegBrowseKey leave
    // it out.
    EXPECT_EQ(software->child(0)->data(0, Qt::UserRole + 1).toString(), "\\SOFTWARE\\Contoso");
    // A key reached by the arrow keys lists its values as a click does.
    b.tree->setCurrentItem(software->child(0));
    EXPECT_EQ(b.Keyshown->text(), "SOFTWARE\\Contoso");
    EXPECT_EQ(b.ListView1->topLevelItemCount(), 10);
    // Index 9 is the last of the ten rows; "Text" sorts after "Ten".
    b.ListView1->setCurrentItem(b.ListView1->topLevelItem(9));
    EXPECT_EQ(b.SelectedValueItem->text(0), "Text");
    b.CloseIt->click();
    EXPECT_EQ(RegBrowseKey, "SOFTWARE\\Contoso");
    EXPECT_EQ(RegBrowseValueName, "Text");
}

TEST_F(BrowserTest, UserClassOpensTheUserRootAndBothRootsListEachFromItsOwn) {
    // Class 1 opens the user root, class 0 the machine root.
    SelectedClass = 1;
    RegBrowseKey = "SOFTWARE\\Contoso";
    {
        Zregsearch b;
        EXPECT_EQ(b.tree->topLevelItem(0)->text(0), "User");
        EXPECT_EQ(RegBrowseRoot, HKEY_CURRENT_USER);
        EXPECT_EQ(b.ListView1->topLevelItemCount(), 10);
    }
    SelectedClass = 0;
    // With this flag both roots are shown whatever the class, the machine at index 0 and the user
    // at index 1.
    RegBrowseAllRoots = true;
    Zregsearch b;
    ASSERT_EQ(b.tree->topLevelItemCount(), 2);
    EXPECT_FALSE(b.tree->topLevelItem(0)->isExpanded());
    // Expanding a node moves RegBrowseRoot to that node's root. The steps alternate between the
    // roots, so each later check needs a real switch to pass.
    b.tree_Expand(b.tree->topLevelItem(1));
    EXPECT_EQ(RegBrowseRoot, HKEY_CURRENT_USER);
    b.tree_Expand(b.tree->topLevelItem(0));
    EXPECT_EQ(RegBrowseRoot, HKEY_LOCAL_MACHINE);
    // A click switches the root as expanding does. The user root was expanded above, so its first
    // child is a loaded key.
    b.tree_NodeClick(b.tree->topLevelItem(1)->child(0));
    EXPECT_EQ(RegBrowseRoot, HKEY_CURRENT_USER);
}

TEST_F(BrowserTest, AKeyTheAclDeniesListsNothing) {
    WriteFile(World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.acl",
              "deny HKEY_LOCAL_MACHINE\\SOFTWARE\\Secret\r\n");
    testworld::Ui().SetLenientMsgBoxes(true);
    RegBrowseKey = "SOFTWARE\\Secret";
    Zregsearch b;
    // The hive gives this key one value, "Hidden", so an empty list comes from the denial and not
    // from an empty key.
    EXPECT_EQ(b.ListView1->topLevelItemCount(), 0);
}

TEST_F(BrowserTest, AnotherMachineIsReachedWithItsLoggedOnUserAndLeftAgain) {
    auto& ui = testworld::Ui();
    testworld::AddMachine("SECOND");
    WriteFile(World() + "/hosts", "SECOND 127.0.0.1\r\n");
    QString machine = Hive("HKEY_LOCAL_MACHINE");
    // The Winlogon values name the logged-on user, here the system account, whose SID is S-1-5-18.
    // The OnlySecond key exists on this machine alone and shows later whose registry the tree is
    // listing.
    machine = QString::fromUtf8(Hive("HKEY_LOCAL_MACHINE")) +
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n"
              "\"DefaultUsername\"=\"system\"\r\n\"DefaultDomainName\"=\"NT AUTHORITY\"\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OnlySecond]\r\n\r\n";
    WriteFile(World() + "/machines/SECOND/registry/HKEY_LOCAL_MACHINE.reg", machine.toUtf8());
    // The _Classes key begins with the same SID and stands first, so the lookup must not settle
    // for it. UserOfSecond sits only under the plain SID.
    WriteFile(World() + "/machines/SECOND/registry/HKEY_USERS.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\S-1-5-18_Classes\\X]\r\n\r\n"
              "[HKEY_USERS\\S-1-5-18\\SOFTWARE\\UserOfSecond]\r\n\"Mark\"=\"here\"\r\n\r\n");
    RegBrowseKey = "SOFTWARE";
    Zregsearch b;
    InitBrowseConnection();
    // Unreachable: nothing changes.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<GetMachName*>(d);
            // Command3 leads back to this machine, so it is hidden as long as no other one is
            // connected.
            EXPECT_TRUE(m->Command3->isHidden());
            // Command1 is pressed twice, first with an empty box and then with an unknown name.
            // Each press brings one message and leaves the dialog open, until Command2 gives up.
            m->Command1->click();
            m->Text1->setText("NOWHERE");
            m->Command1->click();
            m->Command2->click();
            return 0;
        },
        "GetMachName");
    // The answers are queued before the click, because the click does not return until the dialog
    // and its messages are done.
    ui.AnswerMsgBox(vbOK, "You must anter a machine name").AnswerMsgBox(vbOK, "Unable to locate machine 'NOWHERE'");
    b.SetMachine->click();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(RegMachineName, "");
    EXPECT_EQ(RegMachineRoot, HKEY_LOCAL_MACHINE);
    // SECOND: its registry, and the User branch from the logged-on user's hive.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<GetMachName*>(d);
            m->Text1->setText("SECOND");
            // Return in the name box connects just as Command1 does.
            QTest::keyClick(m->Text1, Qt::Key_Return);
            return 1;
        },
        "GetMachName");
    b.SetMachine->click();
    EXPECT_EQ(b.windowTitle(), "Registry Browser(Connected to Machine SECOND)");
    EXPECT_EQ(RegMachineName, "SECOND");
    // Connecting leaves the user root at 0. It is looked up only when CheckUserHandle is called
    // below.
    EXPECT_EQ(RegUserRoot, 0u);
    QStringList keys;
    // The SOFTWARE node has to be expanded first, as its children are not loaded until then.
    b.tree_Expand(b.tree->topLevelItem(0)->child(0));
    for (int i = 0; i < b.tree->topLevelItem(0)->child(0)->childCount(); ++i)
        keys << b.tree->topLevelItem(0)->child(0)->child(i)->text(0);
    EXPECT_TRUE(keys.contains("OnlySecond")) << keys.join(",").toStdString();
    CheckUserHandle();
    ASSERT_NE(RegUserRoot, 0u);
    // HKEY_CURRENT_USER would mean the fallback to this machine's user, so a handle of its own is
    // required here.
    ASSERT_NE(RegUserRoot, HKEY_CURRENT_USER);
    HKEY key = 0;
    // This key exists only in SECOND's user hive, so opening it proves that the right hive was
    // found.
    EXPECT_EQ(RegOpenKeyEx(RegUserRoot, "SOFTWARE\\UserOfSecond", KEY_READ, &key), 0);
    RegCloseKey(key);
    // Back to this machine.
    ui.AnswerModal(
        [](QDialog* d) {
            auto* m = qobject_cast<GetMachName*>(d);
            EXPECT_FALSE(m->Command3->isHidden());
            EXPECT_EQ(m->Text1->text(), "SECOND");
            m->Command3->click();
            return 1;
        },
        "GetMachName");
    b.SetMachine->click();
    EXPECT_EQ(b.windowTitle(), "Registry Browser");
    EXPECT_EQ(RegMachineName, "");
    // Returning sets the user root at once; unlike after connecting, no lookup is left to do.
    EXPECT_EQ(RegUserRoot, HKEY_CURRENT_USER);
}

TEST_F(BrowserTest, AMachineWithoutItsUserFallsBackToThisMachinesCurrentUser) {
    testworld::AddMachine("THIRD");
    WriteFile(World() + "/hosts", "THIRD 127.0.0.1\r\n");
    // This hive has no Winlogon key, so no user name can be read, even though HKEY_USERS does hold
    // a SID.
    WriteFile(World() + "/machines/THIRD/registry/HKEY_LOCAL_MACHINE.reg", Hive("HKEY_LOCAL_MACHINE"));
    WriteFile(World() + "/machines/THIRD/registry/HKEY_USERS.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\S-1-5-18]\r\n\r\n");
    InitBrowseConnection();
    // An empty string means the connection succeeded; the missing user comes to light only in
    // CheckUserHandle.
    ASSERT_EQ(ConnectBrowseMachine("THIRD"), "");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate a logged on User on 'THIRD'");
    CheckUserHandle();
    EXPECT_EQ(RegUserRoot, HKEY_CURRENT_USER);
}

// ---- The action editor's value panel and its browse ----

class RegEditTest : public BrowserTest {
protected:
    // The editor works on the row and list named by globals, so these are set before a test builds
    // a ZRegEdit. The columns are key, value name, On kind, On data, Off kind and Off data.
    void SetUp() override {
        BrowserTest::SetUp();
        list = std::make_unique<QTreeWidget>();
        list->setColumnCount(6);
        row =
            new QTreeWidgetItem(list.get(), QStringList{"Software\\Policies\\A", "V", "Numeric", "1", "Numeric", "0"});
        RegEditItem = row;
        RegEditList = list.get();
        RegEditCaller = nullptr;
    }
    // The list owns the row, so the plain pointer below stays valid as long as the list lives.
    std::unique_ptr<QTreeWidget> list;
    QTreeWidgetItem* row = nullptr;
};

TEST_F(RegEditTest, HexBoxesAndDecimalBoxesHoldTheSameNumber) {
    auto& ui = testworld::Ui();
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    ZRegEdit e;
    ValuePanel& on = *e.Panel[0];
    // Box 0 holds the upper four hex digits of the DWORD and box 1 the lower four. Boxes 2 to 5
    // belong to the QWORD.
    EXPECT_EQ(on.HexBox[0]->text() + on.HexBox[1]->text(), "00000001");
    QTest::keyClicks(on.NumericValue, "x");  // a letter beeps and is dropped
    EXPECT_EQ(on.NumericValue->text(), "1");
    on.NumericValue->setText("4294967295");
    EXPECT_EQ(on.HexBox[0]->text() + on.HexBox[1]->text(), "FFFFFFFF");
    // The message comes up inside setText, so its answer must be queued first. 4294967296 is one
    // more than a DWORD can hold, and the hex boxes go to zero.
    ui.AnswerMsgBox(vbOK, "Overflow Detected. Value exceeds the allowed value for a DWORD");
    on.NumericValue->setText("4294967296");
    EXPECT_EQ(on.HexBox[0]->text() + on.HexBox[1]->text(), "00000000");
    // Emptied: 0 at once. Pasted text keeps its digits only.
    on.NumericValue->clear();
    EXPECT_EQ(on.NumericValue->text(), "0");
    on.NumericValue->setText("12a3");
    EXPECT_EQ(on.NumericValue->text(), "123");
    // Hex ticked: typing 00ff over box 1 gives 255.
    on.NumericValue->setText("0");
    on.HexDisp->setChecked(true);
    EXPECT_TRUE(on.NumericValue->isHidden());
    EXPECT_FALSE(on.HexBox[1]->isHidden());
    on.HexBox[1]->setFocus();
    // One digit is selected at a time; typing replaces it and moves on to the next. Four keys from
    // the first digit thus overwrite the whole box, in upper case.
    on.HexBox[1]->setSelection(0, 1);
    QTest::keyClicks(on.HexBox[1], "00ff");
    EXPECT_EQ(on.HexBox[1]->text(), "00FF");
    EXPECT_EQ(on.NumericValue->text(), "255");
    // Backspace and Delete remove no digit; Home selects the first, Right stops at the last.
    QTest::keyClick(on.HexBox[1], Qt::Key_Backspace);
    QTest::keyClick(on.HexBox[1], Qt::Key_Delete);
    EXPECT_EQ(on.HexBox[1]->text(), "00FF");
    QTest::keyClick(on.HexBox[1], Qt::Key_Home);
    EXPECT_EQ(on.HexBox[1]->selectionStart(), 0);
    // Five presses are more than the three moves available from digit 0 to digit 3.
    for (int i = 0; i < 5; ++i) QTest::keyClick(on.HexBox[1], Qt::Key_Right);
    EXPECT_EQ(on.HexBox[1]->selectionStart(), 3);
    // From each digit, as a click leaves it selected, Left and Right move one
    // digit and stop at the ends.
    for (int digit = 0; digit < 4; ++digit) {
        for (const auto& [key, to] :
             {std::pair{Qt::Key_Left, std::max(digit - 1, 0)}, std::pair{Qt::Key_Right, std::min(digit + 1, 3)}}) {
            on.HexBox[1]->setSelection(digit, 1);
            QTest::keyClick(on.HexBox[1], key);
            EXPECT_EQ(on.HexBox[1]->selectionStart(), to)
                << (key == Qt::Key_Left ? "Left" : "Right") << " from " << digit;
            // Exactly one digit must remain selected after a move, or the next key typed would not
            // replace a single digit.
            EXPECT_EQ(on.HexBox[1]->selectedText().size(), 1);
        }
    }
    EXPECT_EQ(on.HexBox[1]->text(), "00FF");
    on.HexDisp->setChecked(false);
    EXPECT_FALSE(on.NumericValue->isHidden());
    // QWORD: FFFF in the four boxes gives the largest QWORD exactly.
    on.QWORDOpt->setChecked(true);
    on.QwordHexDisp->setChecked(true);
    for (int k = 2; k <= 5; ++k) {
        on.HexBox[size_t(k)]->setSelection(0, 1);
        QTest::keyClicks(on.HexBox[size_t(k)], "FFFF");
    }
    EXPECT_EQ(on.QwordValue->text(), "18446744073709551615");
    on.QwordHexDisp->setChecked(false);
    // An emptied QWORD box stays empty and is stored as 0.
    on.QwordValue->clear();
    EXPECT_EQ(on.QwordValue->text(), "");
    // Clearing the decimal box does not touch the hex boxes. The row still gets 0 below, so what
    // is stored follows the decimal box.
    EXPECT_EQ(on.HexBox[5]->text(), "FFFF");
    // The Off side gets 5 so that it differs from the On side's 0; equal numbers on the first row
    // bring a message instead of closing the editor.
    e.Panel[1]->QWORDOpt->setChecked(true);
    e.Panel[1]->QwordValue->setText("5");
    e.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(row->text(2), "QWORD");
    EXPECT_EQ(row->text(3), "0");
    // Delete hides every box; String shows its old text again.
}

TEST_F(RegEditTest, KindsOfferedAndRowsLaidOutByTheFlags) {
    for (bool both : {true, false}) {
        QwordMultiLineSupport = both;
        ADMXEditing = both;
        // A static flag, set before the editor is built because it decides whether the Undefined
        // choice is offered.
        ZRegEdit::ShowUndefined = false;
        ZRegEdit e;
        ValuePanel& on = *e.Panel[0];
        EXPECT_EQ(on.QWORDOpt->isHidden(), !both);
        EXPECT_EQ(on.MultiLineopt->isHidden(), !both);
        EXPECT_TRUE(on.UndefinedOpt->isHidden());
        // Integer division gives 17 or 26 pixels a row. With both flags on, Numeric stands two
        // rows below String, 34 pixels; otherwise it is the next row, 26 pixels. The check allows
        // one pixel for rounding.
        const int pitch = (both ? 260 : 400) / 15;
        EXPECT_NEAR(on.NumericOpt->y() - on.StringOpt->y(), both ? 2 * pitch : pitch, 1);
        on.DeleteOpt->setChecked(true);
        for (QWidget* w :
             std::initializer_list<QWidget*>{on.StringValue, on.NumericValue, on.QwordValue, on.MultiLineValue})
            EXPECT_TRUE(w->isHidden());
        on.StringOpt->setChecked(true);
        EXPECT_FALSE(on.StringValue->isHidden());
    }
}

TEST_F(RegEditTest, ABrowseFillsTheOnPanelAndAKeyWithoutValuesOnlyTheKey) {
    auto& ui = testworld::Ui();
    // On becomes 7 and Off 3 before the editor loads the row, so the later checks can tell a
    // browsed value from a kept one.
    row->setText(3, "7");
    row->setText(5, "3");
    // Queues a handler that selects the value with this name and presses OK when the browser
    // opens. If no row matches, as in a key without values, OK is pressed on whatever the browser
    // opened with.
    auto browse = [&](const char* name) {
        ui.AnswerModal(
            [name](QDialog* d) {
                auto* b = qobject_cast<Zregsearch*>(d);
                for (int r = 0; r < b->ListView1->topLevelItemCount(); ++r)
                    if (b->ListView1->topLevelItem(r)->text(0) == name)
                        b->ListView1->setCurrentItem(b->ListView1->topLevelItem(r));
                b->CloseIt->click();
                return 1;
            },
            "Zregsearch");
    };
    {
        ZRegEdit e;
        e.RegKey->setText("SOFTWARE\\Contoso");
        e.RegKeyValueName->setText("Ten");
        // Hex display is turned on so that the check below can show the browse turning it off
        // again.
        e.Panel[0]->HexDisp->setChecked(true);
        browse("Ten");
        e.Command1->click();
        EXPECT_EQ(e.RegKeyValueName->text(), "Ten");
        EXPECT_TRUE(e.Panel[0]->NumericOpt->isChecked());
        EXPECT_TRUE(e.Panel[1]->NumericOpt->isChecked());
        EXPECT_FALSE(e.Panel[0]->HexDisp->isChecked());
        EXPECT_EQ(e.Panel[0]->NumericValue->text(), "10");
        // The browse puts its number into the On panel only; Off keeps the 3 from the row.
        EXPECT_EQ(e.Panel[1]->NumericValue->text(), "3");
        // An expandable string is taken as a String, with the message.
        browse("Expand");
        ui.AnswerMsgBox(vbOK, "Unsupported Key type. Defaulting to String");
        e.Command1->click();
        EXPECT_TRUE(e.Panel[0]->StringOpt->isChecked());
        EXPECT_EQ(e.Panel[0]->StringValue->text(), "%SystemRoot%\\x");
        // A key without values: key and value name only; the values stay.
        e.RegKey->setText("SOFTWARE\\Contoso\\Empty");
        browse("");
        e.Command1->click();
        EXPECT_EQ(e.RegKey->text(), "SOFTWARE\\Contoso\\Empty");
        EXPECT_EQ(e.RegKeyValueName->text(), "");
        EXPECT_EQ(e.Panel[0]->StringValue->text(), "%SystemRoot%\\x");
        // Closed by its close box after the browse: a Cancel, the row unchanged.
        e.reject();
    }
    // OK in the browser had set CancelFlag to 0, so closing the editor has to set it again. The
    // row is written only by the editor's own OK, and none of the three browses reached it.
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(row->text(0), "Software\\Policies\\A");
    EXPECT_EQ(row->text(3), "7");
    // A leading backslash is refused, one message per backslash.
    ZRegEdit e;
    // Two leading backslashes bring two messages, and both are removed from the box.
    ui.AnswerMsgBox(vbOK, "Registry key cannot start with '\\':").AnswerMsgBox(vbOK, "Registry key cannot start with");
    e.RegKey->setText("\\\\Software");
    EXPECT_EQ(e.RegKey->text(), "Software");
    EXPECT_TRUE(ui.AllAnswered());
    // The first row's On and Off are compared as numbers.
    e.Panel[0]->NumericValue->setText("01");
    e.Panel[1]->NumericValue->setText("1");
    ui.AnswerMsgBox(vbOK, "The On and Off Action for the first entry");
    e.OkCmd->click();
    EXPECT_TRUE(ui.AllAnswered());
    e.Panel[1]->NumericValue->setText("2");
    e.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    // The comparison treats "01" as 1, but the row gets the text as it was typed.
    EXPECT_EQ(row->text(3), "01");
}

}  // namespace

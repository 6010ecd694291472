// The extra registry key dialog over a multi-key editor: what it opens with,
// its refusals (an empty key, a key and value name another row has), what
// Save writes into the editor's lists, Cancel and the close box on a new
// key, and its Help without a topic.
#include "DropListTestSupport.h"

#include "parteditors/ZDropEditReg.h"
#include "parteditors/ZEditDropListMulti.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using namespace admtest;
using namespace droptest;

// Opens ZDropEditReg over a live ZEditDropListMulti and checks what passes between the two. The
// fixture builds a part with two registry keys, the editor loads it, and a click on a key row (or
// the Add button) settles which row the dialog edits. On a successful OK the dialog writes
// straight into the editor's lists and caption and sets the global CancelFlag to 0. A refusal or a
// cancel leaves the flag at VbTrue, so the tests set it beforehand to the value they do not
// expect.
class DropEditRegTest : public AdmTest {
protected:
    // The base SetUp runs first so that nothing it sets up replaces the values given here.
    void SetUp() override {
        AdmTest::SetUp();
        DefaultRegKey = QStringLiteral("Software\\Policies\\Morvit");
        // Two key rows, Soft\A|V and Soft\B|W, and one entry holding the string "a" for the first
        // key and "b" for the second.
        MakePart({"A", "B"}, {{"Soft\\A", "V"}, {"Soft\\B", "W"}}, {{{TypeString, "a"}, {TypeString, "b"}}});
        CancelFlag = VbTrue;
    }
};

// A key row is identified by its key and value name together, compared without regard to case or
// surrounding blanks.
TEST_F(DropEditRegTest, SaveChecksTheOtherRowsAndWritesTheEditedOne) {
    struct Case {
        const char* what;
        int row;  // 0-based key row edited
        QString key, valueName;
        QString message;  // empty: saved
    };
    // The first case edits row 1 into row 0's pair, Soft\A and V, and is refused. The second
    // shares only the key, so it is saved. The third passes only if the edited row is left out of
    // the comparison.
    const std::vector<Case> cases = {
        {"another row's pair in other case and blanks", 1, " soft\\a ", "v", "already in use."},
        {"the same key with another value name", 1, "Soft\\A", "Other", ""},
        {"its own row unchanged", 0, "Soft\\A", "V", ""},
        {"empty key", 0, "", "V", "You must define a registry key"},
        {"key of blanks", 0, "  ", "V", "You must define a registry key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZEditDropListMulti m(nullptr);
        // The click has to come before the dialog is built, because the dialog opens on the
        // editor's selected key row.
        m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(c.row));
        ZDropEditReg r(m, nullptr);
        EXPECT_EQ(r.windowTitle(), "Edit Registry Key");
        EXPECT_EQ(r.RegKey->text(), m.ListView1[1]->topLevelItem(c.row)->text(0));
        r.RegKey->setText(c.key);
        r.RegKeyValueName->setText(c.valueName);
        // The answer must be waiting before OK is clicked, since the message box is modal.
        if (!c.message.isEmpty()) testworld::Ui().AnswerMsgBox(vbOK, c.message);
        // An earlier saved case leaves the flag at 0, which would hide a missing assignment here.
        CancelFlag = VbTrue;
        r.OkCmd->click();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        const QTreeWidgetItem* row = m.ListView1[1]->topLevelItem(c.row);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(CancelFlag, VbTrue);
            // None of the refused texts equals the key the row started with, so a difference shows
            // that nothing was written.
            EXPECT_NE(row->text(0), c.key);
            continue;
        }
        EXPECT_EQ(CancelFlag, 0);
        // Stored as typed, shown in the key's row of the other list and the caption.
        EXPECT_EQ(row->text(0), c.key);
        EXPECT_EQ(row->text(1), c.valueName);
        // The other list has one row per key in the same order, so the same index finds the edited
        // key.
        EXPECT_EQ(m.ListView2[0]->topLevelItem(c.row)->text(0), c.key);
        EXPECT_EQ(m.Frame2->title(), "Entries for Registry key '" + c.key + "\\" + c.valueName + "'");
    }
}

// A QLineEdit stops at 32767 characters unless told otherwise, so a 40005-character key would be
// cut on opening and then saved short.
TEST_F(DropEditRegTest, AKeyAndValueNameOfAnyLengthOpenAndSaveWhole) {
    // Longer than a line edit holds by default.
    const QString key = QStringLiteral("Soft\\") + QString(40000, QLatin1Char('k'));
    const QString valueName = QString(40000, QLatin1Char('v'));
    ZEditDropListMulti m(nullptr);
    QTreeWidgetItem* row = m.ListView1[1]->topLevelItem(0);
    // The long texts go straight into the list row, so the dialog has to read them from there.
    row->setText(0, key);
    row->setText(1, valueName);
    m.ListView1_ItemClick(1, row);
    ZDropEditReg r(m, nullptr);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not 40000 characters.
    EXPECT_TRUE(r.RegKey->text() == key) << r.RegKey->text().size();
    EXPECT_TRUE(r.RegKeyValueName->text() == valueName) << r.RegKeyValueName->text().size();
    CancelFlag = VbTrue;
    r.OkCmd->click();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(m.ListView1[1]->topLevelItem(0)->text(0) == key);
    EXPECT_TRUE(m.ListView1[1]->topLevelItem(0)->text(1) == valueName);
}

// Both endings run on the same editor, so a row left behind by the first would still show up in
// the second.
TEST_F(DropEditRegTest, ANewKeyStartsFromTheDefaultKeyAndCancelOrTheCloseBoxRemovesIt) {
    auto& ui = testworld::Ui();
    ZEditDropListMulti m(nullptr);
    for (bool closeBox : {false, true}) {
        // The lambda runs while the click on RegKeysAdd further down is still waiting for the
        // dialog.
        ui.AnswerModal(
            [closeBox](QDialog* d) {
                auto* r = qobject_cast<ZDropEditReg*>(d);
                EXPECT_NE(r, nullptr);
                if (!r) return 0;
                EXPECT_EQ(r->RegKey->text(), "Software\\Policies\\Morvit");
                EXPECT_TRUE(r->RegKeyValueName->text().isEmpty());
                r->RegKey->setText("Typed");
                if (closeBox) {
                    r->show();
                    // As after a browse that returned a key.
                    CancelFlag = 0;
                    // With the flag just cleared, the VbTrue seen after the click can only come
                    // from closing.
                    r->close();
                } else {
                    r->Cancel->click();
                }
                return 0;
            },
            "ZDropEditReg");
        m.RegKeysAdd->click();
        EXPECT_EQ(CancelFlag, VbTrue) << closeBox;
        EXPECT_EQ(Rows(m.ListView1[1]), QStringList({"Soft\\A|V", "Soft\\B|W"}));
        // The same size is expected after both endings, so a cancelled key does not make the value
        // store grow.
        EXPECT_EQ(m.MultiKeyValues.size(), 11u);
    }
    // Adding the current key's pair is refused; the first saved key becomes the default key.
    DefaultRegKey.clear();
    // The first OK is refused and leaves the dialog open, so the same dialog can be corrected to X
    // and saved by the second.
    ui.AnswerModal(
        [&ui](QDialog* d) {
            auto* r = qobject_cast<ZDropEditReg*>(d);
            if (!r) return 0;
            r->RegKey->setText("Soft\\A");
            r->RegKeyValueName->setText("V");
            ui.AnswerMsgBox(vbOK, "Entries must be unique.");
            r->OkCmd->click();
            r->RegKeyValueName->setText("X");
            r->OkCmd->click();
            return 1;
        },
        "ZDropEditReg");
    m.RegKeysAdd->click();
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_EQ(Rows(m.ListView1[1]).last(), "Soft\\A|X");
    // The default key was empty, so the saved row's key fills it.
    EXPECT_EQ(DefaultRegKey, "Soft\\A");
}

TEST_F(DropEditRegTest, HelpHasNoTopic) {
    ZEditDropListMulti m(nullptr);
    m.ListView1_ItemClick(1, m.ListView1[1]->topLevelItem(0));
    ZDropEditReg r(m, nullptr);
    testworld::Ui().AnswerMsgBox(vbOK, "No Help is available for this screen");
    r.Helper->click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}
}  // namespace

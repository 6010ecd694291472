// The list box part editor: the prefix controls and Explicit Value, what
// they store, Browse replacing only the key.
#include "PartEditorTestSupport.h"

#include "parteditors/ZEditList.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using namespace parttest;

// Drives the list box editor through shared state. A test fills a part in WorkListBoxParts, points
// EditPartIndex at it, constructs the editor, works its widgets and clicks OK, then reads the part
// back. Nothing is added to PartEditorTest, so the starting state comes from there.
class ListTest : public PartEditorTest {};

TEST_F(ListTest, ThePrefixIsStoredOnlyWhenUsedAndNotHiddenByExplicitValue) {
    struct Case {
        bool usePrefix;
        QString prefix;
        bool explicitValue;
        QString stored;
        bool reopenTicked;
    };
    const Case cases[] = {
        {true, QStringLiteral("Item"), false, QStringLiteral("Item"), true},
        {true, QString(), false, QString(), false},
        {false, QStringLiteral("Item"), false, QString(), false},
        {true, QStringLiteral("Item"), true, QString(), false},
    };
    WorkListBoxParts.resize(2);
    for (const Case& c : cases) {
        // A fresh part for each case, so a prefix or an Explicit Value stored by the case before
        // can't leak into this one.
        WorkListBoxParts[1] = ListBoxPart{};
        WorkListBoxParts[1].Key = QStringLiteral("K");
        EditPartIndex = 1;
        {
            ZEditList editor(nullptr);
            // isHidden() rather than isVisible(): the editor is never shown here, so isVisible()
            // would be false for its children whatever their own state.
            EXPECT_TRUE(editor.ListBoxValueName->isHidden());
            EXPECT_TRUE(editor.ListBoxLabel3->isHidden());
            editor.UsePrefix->setChecked(c.usePrefix);
            EXPECT_EQ(editor.ListBoxValueName->isHidden(), !c.usePrefix);
            editor.ListBoxValueName->setText(c.prefix);
            // Ticked last, so in the fourth case "Item" is already in the box when Explicit Value
            // hides it, and OK still has to store an empty prefix.
            editor.ExplicitValue->setChecked(c.explicitValue);
            editor.OkCmd->click();
        }
        EXPECT_EQ(WorkListBoxParts[1].ValuePrefix, c.stored);
        EXPECT_EQ(WorkListBoxParts[1].ExplicitValue, c.explicitValue);
        ZEditList reopened(nullptr);
        // The second case was ticked when saved but had no text, so it reopens unticked.
        EXPECT_EQ(reopened.UsePrefix->isChecked(), c.reopenTicked);
        EXPECT_EQ(reopened.ListBoxValueName->text(), c.stored);
    }
}

TEST_F(ListTest, ExplicitValueHidesThePrefixControlsAndUntickingBringsThemBack) {
    WorkListBoxParts.resize(2);
    WorkListBoxParts[1].Key = QStringLiteral("K");
    WorkListBoxParts[1].ValuePrefix = QStringLiteral("P");
    WorkListBoxParts[1].ExplicitValue = true;
    WorkListBoxParts[1].Additive = true;
    EditPartIndex = 1;
    ZEditList editor(nullptr);
    EXPECT_TRUE(editor.UsePrefix->isHidden());
    EXPECT_TRUE(editor.ListBoxValueName->isHidden());
    EXPECT_TRUE(editor.ListBoxAdditive->isChecked());
    // The part was loaded with the prefix "P", so Use Prefix is ticked and the box and its label
    // return along with the check box.
    editor.ExplicitValue->setChecked(false);
    EXPECT_FALSE(editor.UsePrefix->isHidden());
    EXPECT_FALSE(editor.ListBoxValueName->isHidden());
    EXPECT_FALSE(editor.ListBoxLabel3->isHidden());
    // The prefix box depends on both ticks: with Use Prefix off, going through Explicit Value and
    // back returns only the check box.
    editor.UsePrefix->setChecked(false);
    editor.ExplicitValue->setChecked(true);
    editor.ExplicitValue->setChecked(false);
    EXPECT_FALSE(editor.UsePrefix->isHidden());
    EXPECT_TRUE(editor.ListBoxValueName->isHidden());
    // Saved unchanged while hidden by Explicit Value, the prefix goes.
    editor.ExplicitValue->setChecked(true);
    // A hidden check box can still be ticked from code, so OK meets both ticks at once and
    // Explicit Value wins.
    editor.UsePrefix->setChecked(true);
    editor.OkCmd->click();
    EXPECT_EQ(WorkListBoxParts[1].ValuePrefix, QString());
    EXPECT_TRUE(WorkListBoxParts[1].Additive);
}

TEST_F(ListTest, AnEmptyPrefixReadFromAFileKeepsItsMeaningUnlessChanged) {
    WorkListBoxParts.resize(2);
    WorkListBoxParts[1].Key = QStringLiteral("K");
    // Set while ValuePrefix is empty: a prefix that is there but empty, which differs from none.
    // OK without a change must keep the flag, and ticking Explicit Value must drop it.
    WorkListBoxParts[1].ValuePrefixSet = true;
    EditPartIndex = 1;
    {
        ZEditList editor(nullptr);
        editor.OkCmd->click();
    }
    EXPECT_TRUE(WorkListBoxParts[1].ValuePrefixSet);
    ZEditList editor(nullptr);
    editor.ExplicitValue->setChecked(true);
    editor.OkCmd->click();
    EXPECT_FALSE(WorkListBoxParts[1].ValuePrefixSet);
}

TEST_F(ListTest, BrowseReplacesOnlyTheKey) {
    // The value name "Value" and the data "d" are offered as well, so the test would notice if
    // either one replaced "Pre".
    BrowseAnswers(QStringLiteral("Software\\Chosen"), QStringLiteral("Value"), TypeString, QStringLiteral("d"));
    ZEditList editor(nullptr);
    editor.UsePrefix->setChecked(true);
    editor.ListBoxValueName->setText(QStringLiteral("Pre"));
    editor.Command1->click();
    EXPECT_EQ(seededKey, DefaultRegKey);
    EXPECT_EQ(editor.RegKey->text(), QStringLiteral("Software\\Chosen"));
    EXPECT_EQ(editor.ListBoxValueName->text(), QStringLiteral("Pre"));
    editor.OkCmd->click();
    EXPECT_EQ(WorkListBoxParts[0].Key, QStringLiteral("Software\\Chosen"));
    EXPECT_EQ(WorkListBoxParts[0].ValuePrefix, QStringLiteral("Pre"));
}
}  // namespace

/*
 * Edits one entry of LogRules, chosen by the shared CurrentRule, and saves the whole list after a
 * change. RunRuleEditor is the way in: it checks the index, presets CancelFlag to cancelled and
 * runs the dialog modally. Form_Load copies the rule into the boxes, and nothing flows back until
 * OK or "Save as new" passes the Level check in ReadLevel. Saving and deleting clear CancelFlag,
 * which is how the caller learns the outcome. Deleting shifts the later indexes, so the open rule
 * windows are reloaded before control returns to them.
 */
#include "logviewer/EnvEditScan.h"

#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "logviewer/EnvAllScans.h"
#include "logviewer/EnvAllTree.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogRules.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

EnvEditScan::EnvEditScan(EnvLogFrm* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName(QStringLiteral("EnvEditScan"));
    setWindowTitle(QStringLiteral("Edit Filter record"));
    // Sized so that the boxes keep their indexes 6 and 7; the elements below 6 stay null and must
    // not be used.
    Text1.assign(8, nullptr);
    auto box = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    Text1[7] = box(QStringLiteral("Text1_7"));
    Text1[6] = box(QStringLiteral("Text1_6"));
    ParentText = box(QStringLiteral("ParentText"));
    Sourcetext = box(QStringLiteral("Sourcetext"));
    Sourcetext->setReadOnly(true);
    Prefixtext = box(QStringLiteral("Prefixtext"));
    Suffixtext = box(QStringLiteral("Suffixtext"));
    ContainsText = box(QStringLiteral("ContainsText"));
    ProgramText = box(QStringLiteral("ProgramText"));
    ParentTextLis = new QListWidget(this);
    ParentTextLis->setObjectName(QStringLiteral("ParentTextLis"));

    auto* grid = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {{"Level", Text1[7]},           {"Parent Text", ParentText},
                                                       {"Display Message", Text1[6]}, {"Original Message", Sourcetext},
                                                       {"Prefix", Prefixtext},        {"Suffix", Suffixtext},
                                                       {"Contains", ContainsText},    {"Program", ProgramText}};
    int r = 0;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    // After the loop r is the number of rows, so the list of possible parents spans the full
    // height beside the boxes.
    grid->addWidget(ParentTextLis, 0, 2, r, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);

    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // A dialog would otherwise let Enter in a text box press one of its buttons, which here
        // could save or delete a rule.
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("OK"));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("Cancel"));
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("Help"));
    SaveNew = button(QStringLiteral("SaveNew"), QStringLiteral("Save as new"));
    Del = button(QStringLiteral("Del"), QStringLiteral("Delete"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, SaveNew, Del, Command3}) buttons->addWidget(b);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(Text1[7], &QLineEdit::textChanged, this, [this] { Text1_Change(7); });
    connect(ParentTextLis, &QListWidget::itemClicked, this, &EnvEditScan::ParentTextLis_Click);
    connect(Command1, &QPushButton::clicked, this, &EnvEditScan::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvEditScan::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &EnvEditScan::Command3_Click);
    connect(SaveNew, &QPushButton::clicked, this, &EnvEditScan::SaveNew_Click);
    connect(Del, &QPushButton::clicked, this, &EnvEditScan::Del_Click);
    resize(760, 330);
    Form_Load();
}

void EnvEditScan::Form_Load() {
    // With no valid rule the boxes stay empty.
    if (CurrentRule < 1 || size_t(CurrentRule) >= LogRules.size()) return;
    const LogRule& rule = LogRules[size_t(CurrentRule)];
    Text1[6]->setText(rule.Display);
    Text1[7]->setText(QString::number(rule.Level));
    Text1_Change(7);
    ParentText->setText(rule.ParentText);
    Prefixtext->setText(rule.ScanPre);
    Suffixtext->setText(rule.ScanSuf);
    ContainsText->setText(rule.Contains);
    ProgramText->setText(rule.Program);
    // Keeps the display text as it was on opening, for comparison while the editable box changes.
    Sourcetext->setText(Text1[6]->text());
    Del->setEnabled(!EditingNewRule);
    SaveNew->setEnabled(!EditingNewRule);
}

// Offers the display texts of the rules one level up as parents: a Level of 3 lists the rules of
// level 2. It runs on each change of the Level box, so unfinished input is taken leniently and
// brings no message.
void EnvEditScan::Text1_Change(int index) {
    if (index != 7) return;
    ParentTextLis->clear();
    const int above = int(std::nearbyint(LeadingNumber(Text1[7]->text()) - 1));
    for (size_t i = 1; i < LogRules.size(); ++i)
        if (LogRules[i].Level == above) ParentTextLis->addItem(LogRules[i].Display);
}

void EnvEditScan::ParentTextLis_Click() {
    // Copies the full display text into the box. It may be shortened by hand, since the rule tree
    // accepts a parent whose text merely contains it.
    if (QListWidgetItem* item = ParentTextLis->currentItem()) ParentText->setText(item->text());
}

bool EnvEditScan::ReadLevel(int& level) {
    bool ok = false;
    // Stricter than Text1_Change: blanks around the number are accepted, but an empty box, "2.5"
    // or "3a" is refused. The range matters because the rule tree keeps one slot for each level.
    level = Text1[7]->text().trimmed().toInt(&ok);
    if (ok && level >= 0 && level <= MaxRuleLevel) return true;
    MsgBox(QStringLiteral("The Level '") + Text1[7]->text() + QStringLiteral("' is not a whole number from 0 to ") +
               QString::number(MaxRuleLevel) + u'.',
           vbOKOnly);
    Text1[7]->setFocus();
    return false;
}

bool EnvEditScan::StoreBoxes() {
    int level = 0;
    // The level is checked before the first field is written, so a refusal leaves the rule wholly
    // unchanged.
    if (!ReadLevel(level)) return false;
    // Relies on CurrentRule being in range, which RunRuleEditor checks before the dialog opens.
    LogRule& rule = LogRules[size_t(CurrentRule)];
    rule.ScanPre = Prefixtext->text();
    rule.ScanSuf = Suffixtext->text();
    rule.Contains = ContainsText->text();
    rule.Display = Text1[6]->text();
    rule.Level = level;
    rule.ParentText = ParentText->text();
    rule.Program = ProgramText->text();
    return true;
}

void EnvEditScan::Command1_Click() {
    // On a refused Level the dialog stays open with the boxes as typed, and nothing is saved.
    if (!StoreBoxes()) return;
    SaveIt();
    // A changed level, parent or display text can move a node, so the tree is built anew rather
    // than patched.
    if (EditFromRuleWindow && OpenRuleTree) OpenRuleTree->LoadTreeview();
    accept();
}

void EnvEditScan::SaveNew_Click() {
    // Checked before the new rule exists, so a refused Level leaves none behind.
    int level = 0;
    if (!ReadLevel(level)) return;
    CancelFlag = VbFalse;
    LogRules.push_back(LogRule());
    // Points CurrentRule at the appended rule, so that Command1_Click writes the boxes there and
    // the rule first opened keeps its values. With 6 entries before, the new one is number 6.
    CurrentRule = int(LogRules.size()) - 1;
    Command1_Click();
}

void EnvEditScan::Del_Click() {
    if (CurrentRule < 1 || size_t(CurrentRule) >= LogRules.size()) return;
    CancelFlag = VbFalse;
    // Each later rule moves down by one: after deleting 3, the former 4 is 3.
    LogRules.erase(LogRules.begin() + CurrentRule);
    SaveIt();
    // Runs after the erase, so the table is built from the shortened list.
    BuildHashTable();
    // The rule windows' rows and nodes name rules by index: they follow the shift.
    if (OpenRuleList) OpenRuleList->LoadListview();
    if (OpenRuleTree) OpenRuleTree->LoadTreeview();
    // CurrentRule now names the rule that followed the deleted one. If the last was deleted it
    // steps back by one, and if no rule is left it becomes 0, which means none.
    if (CurrentRule >= int(LogRules.size())) CurrentRule = int(LogRules.size()) - 1;
    accept();
    // The dialog is already closed on screen when the viewer reloads, but the object still exists,
    // as RunRuleEditor holds it until ShowModal returns.
    if (owner_) owner_->ReloadAfterRuleChange();
}

// CancelFlag is left as RunRuleEditor set it, so the caller sees a cancel.
void EnvEditScan::Command2_Click() { reject(); }

void EnvEditScan::Command3_Click() { ShowHelp(HelpContextID, false); }

void EnvEditScan::SaveIt() {
    CancelFlag = VbFalse;
    SaveLogRules();
}

// Returns true after a deletion as well as after a save; false means cancelled, closed or no valid
// rule.
bool RunRuleEditor(EnvLogFrm* owner, QWidget* parent) {
    if (CurrentRule < 1 || size_t(CurrentRule) >= LogRules.size()) return false;
    // Must come before the dialog runs: Cancel and the close box don't touch the flag, so a value
    // left by earlier work would be taken for a save.
    CancelFlag = VbTrue;
    // The constructor already reads CurrentRule and EditingNewRule through Form_Load, so callers
    // set both before this point.
    EnvEditScan editor(owner, parent);
    ShowModal(&editor);
    return CancelFlag == VbFalse;
}

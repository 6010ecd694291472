#include "parteditors/ZEditList.h"

#include "foundation/WindowsMngmt.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZEditList::ZEditList(QWidget* host)
    : PartEditorFrame(host, QStringLiteral("ZEditList"), QStringLiteral("ListBox Properties"), HelpContext) {
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Title:"), TwipsRect(120, 150, 1950, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(2100, 120, 5160, 315));
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Key:"), TwipsRect(120, 570, 1950, 255));
    RegKey = AddBox(this, QStringLiteral("RegKey"), TwipsRect(2100, 540, 3960, 315));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Browse"), TwipsRect(6180, 510, 1080, 375));
    UsePrefix =
        AddTick(this, QStringLiteral("UsePrefix"), QStringLiteral("Use Prefix"), TwipsRect(2100, 990, 1800, 255));
    ListBoxLabel3 = AddLabel(this, QStringLiteral("ListBoxLabel3"), QStringLiteral("Value Name Prefix:"),
                             TwipsRect(120, 1410, 1950, 255));
    ListBoxValueName = AddBox(this, QStringLiteral("ListBoxValueName"), TwipsRect(2100, 1380, 5160, 315));
    ExplicitValue = AddTick(this, QStringLiteral("ExplicitValue"), QStringLiteral("Explicit Value"),
                            TwipsRect(2100, 1830, 1800, 255));
    ListBoxAdditive =
        AddTick(this, QStringLiteral("ListBoxAdditive"), QStringLiteral("Additive"), TwipsRect(3900, 1830, 1500, 255));
    ListBoxNosort =
        AddTick(this, QStringLiteral("ListBoxNosort"), QStringLiteral("No Sort"), TwipsRect(5520, 1830, 1500, 255));
    AddClientTextRow(this, QStringLiteral("ListBoxLabel8"), TwipsRect(120, 2280, 1950, 255),
                     QStringLiteral("Clientext"), TwipsRect(2100, 2250, 5160, 315), TwipsRect(2100, 2610, 5160, 255),
                     ListBoxLabel8, Clientext, ClienttextExplain);
    MakeEndButtons(this, 1500, 3000, OkCmd, Cancel, Helper);
    resize(TwipsRect(0, 0, 7440, 3540).size());
    setFixedSize(size());
    ListBoxLabel3->hide();
    ListBoxValueName->hide();

    connect(UsePrefix, &QCheckBox::toggled, this, &ZEditList::UsePrefix_Click);
    connect(ExplicitValue, &QCheckBox::toggled, this, &ZEditList::ExplicitValue_Click);
    connect(Command1, &QPushButton::clicked, this, &ZEditList::Command1_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ZEditList::OkCmd_Click);
    WatchKeyBox(RegKey);

    // Load.
    SetUpClientExt(Clientext, ListBoxLabel8, ClienttextExplain);
    const size_t i = size_t(EditPartIndex);
    if (EditPartIndex != 0 && i < WorkListBoxParts.size()) {
        const ListBoxPart& r = WorkListBoxParts[i];
        Title->setText(r.Text);
        RegKey->setText(r.Key);
        if (!r.ValuePrefix.isEmpty()) {
            UsePrefix->setChecked(true);
            ListBoxValueName->setText(r.ValuePrefix);
        }
        loadedEmptyPrefixSet_ = r.ValuePrefixSet && r.ValuePrefix.isEmpty();
        Clientext->setEditText(r.ClientExt);
        ListBoxAdditive->setChecked(r.Additive);
        ListBoxNosort->setChecked(r.NoSort);
        ExplicitValue->setChecked(r.ExplicitValue);
        ExplicitValue_Click();
    }
    PrefillKey(RegKey);
    PlaceBesideHost();
}

void ZEditList::UsePrefix_Click() {
    // Explicit Value hides the prefix whatever Use Prefix says.
    const bool show = UsePrefix->isChecked() && !ExplicitValue->isChecked();
    ListBoxLabel3->setVisible(show);
    ListBoxValueName->setVisible(show);
}

void ZEditList::ExplicitValue_Click() {
    UsePrefix->setVisible(!ExplicitValue->isChecked());
    UsePrefix_Click();
}

void ZEditList::Command1_Click() { BrowseForKey(RegKey, nullptr); }

void ZEditList::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    if (i >= WorkListBoxParts.size()) return;
    if (!RefuseEmptyKey(RegKey)) return;
    TakeDefaultKey(RegKey->text());
    EditPartTitle = Title->text();
    ListBoxPart& r = WorkListBoxParts[i];
    r.Text = Title->text();
    r.Key = RegKey->text();
    const bool prefixUsed = UsePrefix->isChecked() && !ExplicitValue->isChecked();
    r.ValuePrefix = prefixUsed ? ListBoxValueName->text() : QString();
    // An empty prefix read from a file keeps its meaning unless a prefix is typed.
    r.ValuePrefixSet = !r.ValuePrefix.isEmpty() || (loadedEmptyPrefixSet_ && !ExplicitValue->isChecked());
    r.ClientExt = Clientext->currentText();
    r.Additive = ListBoxAdditive->isChecked();
    r.NoSort = ListBoxNosort->isChecked();
    r.ExplicitValue = ExplicitValue->isChecked();
    FinishOk();
}

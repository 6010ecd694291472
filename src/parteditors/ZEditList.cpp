/*
 * Builds the list box part's dialog, fills it from WorkListBoxParts at EditPartIndex and writes it
 * back to the same record on OK. Explicit Value hides Use Prefix, and the two ticks together
 * decide whether the prefix box shows and whether its text is stored. The slots are connected
 * before the load, so ticks set from the record also settle what is visible.
 */
#include "parteditors/ZEditList.h"

#include "foundation/WindowsMngmt.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZEditList::ZEditList(QWidget* host)
    : KeyedPartEditor(host, QStringLiteral("ZEditList"), QStringLiteral("ListBox Properties"), HelpContext, false) {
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
    FinishLayout(2250, QStringLiteral("ListBoxLabel8"), ListBoxLabel8);
    ListBoxLabel3->hide();
    ListBoxValueName->hide();

    connect(UsePrefix, &QCheckBox::toggled, this, &ZEditList::UsePrefix_Click);
    connect(ExplicitValue, &QCheckBox::toggled, this, &ZEditList::ExplicitValue_Click);

    // Load.
    const size_t i = size_t(EditPartIndex);
    if (EditPartIndex != 0 && i < WorkListBoxParts.size()) {
        const ListBoxPart& r = WorkListBoxParts[i];
        Title->setText(r.Text);
        RegKey->setText(r.Key);
        if (!r.ValuePrefix.isEmpty()) {
            UsePrefix->setChecked(true);
            ListBoxValueName->setText(r.ValuePrefix);
        }
        // An empty prefix leaves Use Prefix unticked, so this flag is the dialog's only trace that
        // the record had one set; OK needs it to write ValuePrefixSet back.
        loadedEmptyPrefixSet_ = r.ValuePrefixSet && r.ValuePrefix.isEmpty();
        Clientext->setEditText(r.ClientExt);
        ListBoxAdditive->setChecked(r.Additive);
        ListBoxNosort->setChecked(r.NoSort);
        ExplicitValue->setChecked(r.ExplicitValue);
        // toggled fires only on a change, so a record without the flag would not run the slot; the
        // direct call settles the visibility in both cases.
        ExplicitValue_Click();
    }
    PrefillKey(RegKey);
    PlaceBesideHost();
}

// Changes visibility only: a typed prefix stays in the hidden box and returns with it.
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

// A list box part has no value name box to fill, hence the null.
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
    // Text left in a hidden box must not be saved: with the prefix Item typed and Explicit Value
    // ticked afterwards, ValuePrefix is stored empty and ValuePrefixSet false.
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

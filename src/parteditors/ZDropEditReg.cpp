/*
 * Edits one key row of the owner's list in place. The constructor copies the row into two boxes;
 * Save compares the pair with the other rows and then writes it back, together with the owner's
 * texts that repeat it. The dialog reads the owner's row and lists again at Save, so both must
 * outlive it.
 */
#include "parteditors/ZDropEditReg.h"

#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "parteditors/ZEditDropListMulti.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/EditRoutines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

ZDropEditReg::ZDropEditReg(ZEditDropListMulti& owner, QWidget* beside, QWidget* parent)
    : PartEditorFrame(beside, QStringLiteral("ZDropEditReg"), QStringLiteral("Edit Registry Key"), HelpContext, parent),
      owner_(owner) {
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Registry Key:"), TwipsRect(120, 150, 2100, 255));
    RegKey = AddBox(this, QStringLiteral("RegKey"), TwipsRect(2280, 120, 5000, 315));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Browse"), TwipsRect(7380, 90, 1100, 375));
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Value Name:"),
                      TwipsRect(120, 570, 2100, 255));
    RegKeyValueName = AddBox(this, QStringLiteral("RegKeyValueName"), TwipsRect(2280, 540, 5000, 315));
    OkCmd = MakeCommandButton(this, QStringLiteral("OkCmd"), QStringLiteral("Save "), TwipsRect(2940, 1020, 1320, 495));
    Cancel =
        MakeCommandButton(this, QStringLiteral("Cancel"), QStringLiteral("Cancel"), TwipsRect(4440, 1020, 1320, 495));
    Helper =
        MakeCommandButton(this, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(5940, 1020, 1320, 495));
    resize(TwipsRect(0, 0, 8600, 1680).size());

    connect(Command1, &QPushButton::clicked, this, &ZDropEditReg::Command1_Click);
    WatchKeyBox(RegKey);
    connect(OkCmd, &QPushButton::clicked, this, &ZDropEditReg::OkCmd_Click);
    connect(Cancel, &QPushButton::clicked, this, &ZDropEditReg::Cancel_Click);
    connect(Helper, &QPushButton::clicked, this, &ZDropEditReg::Helper_Click);

    PlaceBesideHost();
    if (const QTreeWidgetItem* row = owner_.MultiListItem[1]) {
        RegKey->setText(row->text(0));
        RegKeyValueName->setText(row->text(1));
    }
    // Applies to a row whose key is empty as well as to no row at all.
    if (RegKey->text().isEmpty()) RegKey->setText(DefaultRegKey);
}

// A chosen key and value name replace the boxes' texts.
void ZDropEditReg::Command1_Click() { BrowseForKey(RegKey, RegKeyValueName); }

void ZDropEditReg::OkCmd_Click() {
    // The key is stored as typed: trimming serves only the checks, so outer blanks reach the row.
    const QString key = RegKey->text();
    // A key of blanks is no key either.
    if (key.trimmed().isEmpty()) {
        Refuse(QStringLiteral("You must define a registry key"), RegKey);
        return;
    }
    QTreeWidgetItem* edited = owner_.MultiListItem[1];
    QTreeWidget* keys = owner_.ListView1[1];
    for (int i = 0; i < keys->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = keys->topLevelItem(i);
        // Without this a row saved unchanged would be refused as its own duplicate.
        if (row == edited) continue;
        // Both halves must match, ignoring case and outer blanks: "Software\App" with "Mode"
        // clashes with "software\app " and "MODE", while the same key with "Level" passes.
        if (row->text(0).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0 &&
            row->text(1).trimmed().compare(RegKeyValueName->text().trimmed(), Qt::CaseInsensitive) == 0) {
            Refuse(QStringLiteral("This combination of Registry key & Registry Value Name is already in use.") + Cr +
                       Cr + QStringLiteral("Entries must be unique."),
                   RegKey);
            return;
        }
    }
    // The refusals are all behind; from here on the owner is changed.
    TakeDefaultKey(key);
    if (edited) {
        edited->setText(0, key);
        edited->setText(1, RegKeyValueName->text());
    }
    // MultiListIndex counts from 1 and the tree's rows from 0, so index 3 reaches row 2. An index
    // outside the list gives a null row, which the inner test skips.
    if (owner_.ListView1[0]->topLevelItemCount() > 0)
        if (QTreeWidgetItem* row = owner_.ListView2[0]->topLevelItem(owner_.MultiListIndex[1] - 1))
            row->setText(0, key);
    // Rebuilt from the saved pair, so the frame never shows the name the row had before.
    owner_.Frame2->setTitle(QStringLiteral("Entries for Registry key '") + key + QLatin1Char('\\') +
                            RegKeyValueName->text() + QLatin1Char('\''));
    FinishOk();
}

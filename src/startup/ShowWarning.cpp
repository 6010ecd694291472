/*
 * Builds a modal warning box whose three texts, registry value name and help topic the caller
 * fills in after construction. OK stores the tick, if there is one, and closes the box; Help
 * leaves it open.
 */
#include "startup/ShowWarning.h"

#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ShowWarning::ShowWarning(QWidget* parent)
    : QDialog(parent),
      Warning1(new QLabel(this)),
      Warning2(new QLabel(this)),
      Warning3(new QLabel(this)),
      Check1(new QCheckBox(QStringLiteral("Don't tell me again"), this)),
      Command1(new QPushButton(QStringLiteral("OK"), this)),
      Helper(new QPushButton(QStringLiteral("Help"), this)) {
    setObjectName(QStringLiteral("ShowWarning"));
    setWindowTitle(QStringLiteral("Warning..."));
    for (QLabel* l : {Warning1, Warning2, Warning3}) l->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Check1);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Helper);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Warning1);
    layout->addWidget(Warning2);
    layout->addWidget(Warning3);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Enter presses OK, so a ticked box is stored then too.
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &ShowWarning::Command1_Click);
    connect(Helper, &QPushButton::clicked, this, &ShowWarning::Helper_Click);
}

void ShowWarning::Command1_Click() {
    // isHidden() tests the box's own hide flag, so a tick in a check box that the caller has
    // hidden is not stored.
    if (!Check1->isHidden() && Check1->isChecked())
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), RegKey, QStringLiteral("No"), MayExist);
    // Runs with or without the tick; the registry write is not a condition for closing.
    accept();
}

void ShowWarning::Helper_Click() { ShowHelp(locHelpContextID != 0 ? locHelpContextID : 1000, false); }

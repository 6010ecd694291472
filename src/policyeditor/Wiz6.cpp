/*
 * Edits a copy of the policy's explain text and puts it back into the hidden Edit Policy window
 * when the step is saved or closed from the title bar. Form_Load takes the copy, WriteBack returns
 * it, and closing_ records that the way of closing has been settled, so that closeEvent writes the
 * text at most once and not after a Cancel.
 */
#include "policyeditor/Wiz6.h"

#include "foundation/WindowsMngmt.h"
#include "policyeditor/ZFullEdit.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

Wiz6::Wiz6(QWidget* parent, const QString& policyLine)
    : WizStep(parent, QStringLiteral("Wiz6"), QStringLiteral("ADM Template Wizard - 6 of 6 - Explanation Editor"),
              HelpContext, 8520, 5520) {
    WizAdvice->setGeometry(TwipsRect(960, 120, 7440, 480));
    Label1 = MakeWrappedLabel(this, "Label1", QString(), TwipsRect(960, 660, 7440, 285));
    ExplainEditFull = new QPlainTextEdit(this);
    ExplainEditFull->setObjectName(QStringLiteral("ExplainEditFull"));
    ExplainEditFull->setGeometry(TwipsRect(120, 1020, 8280, 3480));
    PreviousBut = Button(QStringLiteral("PreviousBut"), QStringLiteral("Save"), 2640, 4680, 1440);
    canBut = Button(QStringLiteral("canBut"), QStringLiteral("Cancel"), 4200, 4680, 1440);
    Helper = Button(QStringLiteral("Helper"), QStringLiteral("Help"), 5760, 4680, 1440);
    PreviousBut->setEnabled(false);
    connect(PreviousBut, &QPushButton::clicked, this, &Wiz6::PreviousBut_Click);
    connect(canBut, &QPushButton::clicked, this, &Wiz6::canBut_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz6::Helper_Click);
    Form_Load(policyLine);
}

void Wiz6::Form_Load(const QString& policyLine) {
    PreviousBut->setEnabled(true);
    Label1->setText(policyLine);
    SetAdvice({QStringLiteral("You can add or modify the text that will appear in the Explanation tab of the MMC")});
    KeepFormOnScreen(this);
    // Asked through ExplainText and not read from the window's box, because that box stays empty
    // until its tab has been seen and the text is held apart until then.
    if (const ZFullEdit* editor = WizardPolicyEditor) ExplainEditFull->setPlainText(editor->ExplainText());
}

void Wiz6::WriteBack() {
    // Setting the text raises textChanged in the hidden window, which makes the box the source
    // that its save reads.
    if (ZFullEdit* editor = WizardPolicyEditor) editor->ExplainEditFull->setPlainText(ExplainEditFull->toPlainText());
}

void Wiz6::PreviousBut_Click() {
    WriteBack();
    // Set before accept so that a close event arriving during the close does not write the text a
    // second time.
    closing_ = true;
    accept();
}

void Wiz6::canBut_Click() {
    // Must come before the close, or closeEvent would take it for the title bar and save the text
    // being dropped.
    closing_ = true;
    QDialog::reject();
}

void Wiz6::reject() {
    // Escape is the Cancel button; the title bar comes through closeEvent first.
    closing_ = true;
    QDialog::reject();
}

void Wiz6::closeEvent(QCloseEvent* event) {
    // Still false here means that no button and no Escape started the close, so it is the title
    // bar. The base class then calls reject, which finds the text already written.
    if (!closing_) {
        WriteBack();
        closing_ = true;
    }
    WizStep::closeEvent(event);
}

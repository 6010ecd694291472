/*
 * Asks the user whether to start the task wizard and turns the answer into run state. "Yes" only
 * raises ShowWizardAtStart, which the start-up form looks at after the edition's window has been
 * opened; the last button writes a registry value instead. Both "No" buttons reject the dialog, so
 * its result tells "Yes" from the rest but not the two refusals apart.
 */
#include "startup/WizardRequest.h"

#include "foundation/Regedit.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "startup/CentreOnScreen.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

WizardRequest::WizardRequest(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Welcome"), this)),
      Label2(new QLabel(QStringLiteral("I am here to assist you in learning the features of Varnek"), this)),
      Picture1(new QLabel(this)),
      Command1(new QPushButton(QStringLiteral("Yes... Please Help Me!"), this)),
      Command2(new QPushButton(QStringLiteral("No... I should be OK"), this)),
      Command3(new QPushButton(QStringLiteral("No... and don't ask me again"), this)) {
    setObjectName(QStringLiteral("WizardRequest"));
    setWindowTitle(QStringLiteral("Wizard Welcome"));
    QFont big = Label1->font();
    // Scales the style's own font size, so a 10 point default gives a 16 point heading.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Label1->setFont(big);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    auto* top = new QHBoxLayout;
    top->addWidget(Picture1, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    for (QPushButton* b : {Command1, Command2, Command3}) layout->addWidget(b);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &WizardRequest::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &WizardRequest::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &WizardRequest::Command3_Click);
}

void WizardRequest::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Comes after the base class, which may place the dialog over its parent and would undo the
    // centring.
    CentreOnScreen(this);
}

void WizardRequest::Command1_Click() {
    // The wizard is not opened here; base::Form_Load shows it and clears the flag.
    ShowWizardAtStart = true;
    accept();
}

// Stores nothing, so this answer holds for the present run only.
void WizardRequest::Command2_Click() { reject(); }

void WizardRequest::Command3_Click() {
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), WizardValue, QStringLiteral("No"), MayExist);
    reject();
}

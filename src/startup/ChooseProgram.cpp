/*
 * Asks for the edition when start-up could not tell it, and hands the answer back as command text.
 * The constructor builds the radio buttons, OK turns the checked one into MyCommand and accepts,
 * and Terminate ends the program. The position of a radio button is the link between the two
 * halves: it is also the index into the table of words and commands.
 */
#include "startup/ChooseProgram.h"

#include "platform/EndProgram.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ChooseProgram::ChooseProgram(QWidget* parent)
    : QDialog(parent),
      Command1(new QPushButton(QStringLiteral("OK"), this)),
      Command2(new QPushButton(QStringLiteral("Terminate"), this)) {
    setObjectName(QStringLiteral("ChooseProgram"));
    setWindowTitle(QStringLiteral("Select Mode of Operation"));
    auto* layout = new QVBoxLayout(this);
    for (const QString& line :
         {QStringLiteral("This program can run in one of 3 modes."),
          QStringLiteral("These modes are normally defined by a parameter added to the shortcut."),
          QStringLiteral("A valid parameter was not present."),
          QStringLiteral("Please select which mode you wish to run in.")}) {
        Label1.push_back(new QLabel(line, this));
        layout->addWidget(Label1.back());
    }
    layout->addSpacing(8);
    for (const QString& caption : {QStringLiteral("Varnek"), QStringLiteral("Quintal"), QStringLiteral("Solvane")}) {
        // The shared parent makes Qt treat these buttons as one exclusive group, so checking one
        // clears the others.
        Option1.push_back(new QRadioButton(caption, this));
        layout->addWidget(Option1.back());
    }
    Option1[0]->setChecked(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &ChooseProgram::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ChooseProgram::Command2_Click);
}

void ChooseProgram::Command1_Click() {
    // Must stay in the order of Option1: index 2, for example, shows "Solvane" in the message but
    // stores "SOLVANE AUTO".
    static const struct {
        const char16_t* word;
        const char16_t* command;
    } kChoices[] = {{u"Varnek", u"VARNEK"}, {u"Quintal", u"QUINTAL"}, {u"Solvane", u"SOLVANE AUTO"}};
    size_t chosen = 0;
    for (size_t i = 0; i < Option1.size(); ++i)
        if (Option1[i]->isChecked()) chosen = i;
    const QString word = QString::fromUtf16(kChoices[chosen].word);
    MsgBox(QStringLiteral("To automatically launch ") + word + QStringLiteral(", add the parameter '") + word +
               QStringLiteral("' to the shortcut "),
           vbOKOnly);
    // Set before accept(), so the choice is in place when the modal call returns.
    MyCommand = QString::fromUtf16(kChoices[chosen].command);
    accept();
}

void ChooseProgram::Command2_Click() { EndProgram(0); }

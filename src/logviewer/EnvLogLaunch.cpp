/*
 * Builds the start window, runs it modally and turns the button pressed into what the program does
 * next. View Logs and End finish the program themselves through EndProgram, while a Try It Out
 * button stores its number in ChosenEdition and accepts the dialog. ShowLogViewerLaunch reads that
 * number once the modal run is over, and the window's unload step passes the template editor
 * choice on through QuintalMode.
 */
#include "logviewer/EnvLogLaunch.h"

#include "foundation/HelpTopics.h"
#include "foundation/WindowsMngmt.h"
#include "logviewer/EnvLogFrm.h"
#include "platform/EndProgram.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EnvLogLaunch::EnvLogLaunch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EnvLogLaunch"));
    setWindowTitle(QStringLiteral("Solvane"));
    Command1 = new QPushButton(QStringLiteral("View Logs"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("End"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Frame1 = new QGroupBox(QStringLiteral("Other Products"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const QString names[2] = {QStringLiteral("Quintal "), QStringLiteral("Varnek ")};
    const QString texts[2] = {QStringLiteral("A screen based editor for rapidly building robust ADM Templates."),
                              QStringLiteral("Total  reporting on Group Policies. ")};
    auto* grid = new QGridLayout(Frame1);
    for (int i = 0; i < 2; ++i) {
        ProductName[size_t(i)] = new QLabel(names[i], Frame1);
        QFont bold = ProductName[size_t(i)]->font();
        bold.setBold(true);
        ProductName[size_t(i)]->setFont(bold);
        ProductText[size_t(i)] = new QLabel(texts[i], Frame1);
        ProductText[size_t(i)]->setWordWrap(true);
        ProductText[size_t(i)]->setMinimumWidth(300);
        Command3[size_t(i)] = new QPushButton(QStringLiteral("Try It Out"), Frame1);
        SetControlArrayMember(Command3[size_t(i)], QStringLiteral("Command3"), short(i));
        grid->addWidget(ProductName[size_t(i)], i, 0);
        grid->addWidget(ProductText[size_t(i)], i, 1);
        grid->addWidget(Command3[size_t(i)], i, 2);
        // The row number is captured by value because the loop variable is gone by the time of a
        // click.
        connect(Command3[size_t(i)], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(buttons);
    outer->addWidget(Frame1);
    connect(Command1, &QPushButton::clicked, this, &EnvLogLaunch::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvLogLaunch::Command2_Click);
    Form_Load();
}

void EnvLogLaunch::Form_Load() { HelpOwnerForm = this; }

void EnvLogLaunch::Command1_Click() {
    // Set before the viewer opens, so the flag already holds while the viewer loads.
    SolvaneAutoMode = true;
    ShowLogViewerWindow(true);
    EndProgram(0);
}

void EnvLogLaunch::Command2_Click() { EndProgram(0); }

void EnvLogLaunch::Command3_Click(int index) {
    // The rows count from 0 but 0 means nothing chosen, so row 0 gives 1 and row 1 gives 2.
    ChosenEdition = index + 1;
    accept();
}

// QDialog brings accept, reject and the close button through here. The unload step runs first, so
// QuintalMode is set before the modal run returns, and unloaded_ keeps it from running twice.
void EnvLogLaunch::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void EnvLogLaunch::Form_Unload() {
    unloaded_ = true;
    if (ChosenEdition == 1) QuintalMode = true;
}

void ShowLogViewerLaunch() {
    EnvLogLaunch launch;
    ShowModal(&launch);
    // Closed without Try It Out: the program ends, once the window is gone.
    if (launch.ChosenEdition == 0) EndProgram(0);
}

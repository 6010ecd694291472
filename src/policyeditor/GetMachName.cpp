/*
 * Asks for the name of a machine and connects the registry browser to it, or back to this machine.
 * The constructor lays out a window of fixed size and fills in RegMachineName; the button handlers
 * then connect, reconnect or reject. Accepting also clears CancelFlag, which no code here sets, so
 * a caller that reads it must set it before showing the window.
 */
#include "policyeditor/GetMachName.h"

#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "policyeditor/RegistryBrowse.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

GetMachName::GetMachName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GetMachName"));
    setWindowTitle(QStringLiteral("Connect to Remote Registry"));
    Label1 = new QLabel(QStringLiteral("Enter Machine Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(240, 240, 3000, 255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(240, 540, 5640, 315));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("OK"), TwipsRect(240, 1080, 1215, 435));
    Command2 =
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral("Cancel"), TwipsRect(1560, 1080, 1215, 435));
    Command3 = MakeCommandButton(this, QStringLiteral("Command3"), QStringLiteral("Reconect to this machine"),
                                 TwipsRect(2880, 1080, 3000, 435));
    setFixedSize(TwipsRect(0, 0, 6120, 1740).size());
    connect(Command1, &QPushButton::clicked, this, &GetMachName::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &GetMachName::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &GetMachName::Command3_Click);
    // Enter in the name acts as OK.
    connect(Text1, &QLineEdit::returnPressed, this, &GetMachName::Command1_Click);
    Text1->setText(RegMachineName);
    // An empty RegMachineName means there is no other machine to come back from, so the button is
    // hidden.
    Command3->setVisible(!RegMachineName.isEmpty());
}

void GetMachName::Command1_Click() {
    const QString name = Text1->text().trimmed();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("You must anter a machine name"), vbOKOnly);
        return;
    }
    QString failure;
    {
        // The inner block ends the wait cursor before a failure message can open.
        const ScopedWaitCursor busy;
        failure = ConnectBrowseMachine(name);
    }
    // An empty text means connected; after a failure the window stays open for another name.
    if (!failure.isEmpty()) {
        MsgBox(failure, vbOKOnly);
        return;
    }
    CancelFlag = 0;
    accept();
}

void GetMachName::Command2_Click() { reject(); }

void GetMachName::Command3_Click() {
    ReconnectThisMachine();
    CancelFlag = 0;
    accept();
}

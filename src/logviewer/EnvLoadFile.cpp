/*
 * Asks which log the viewer should load and leaves the answer in EnvLogFrmPublic. The constructor
 * builds and connects the widgets, then runs Form_Load, which turns the stored choice back into a
 * checked radio button. Command1_Click goes the other way: it checks the choice, stores it and
 * accepts. MachineName, ByFile and Filename keep their old values until the choice passes its
 * check, while CancelFlag and LoadMRU are set before it.
 */
#include "logviewer/EnvLoadFile.h"

#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PingModule.h"
#include "logviewer/LogLocation.h"
#include "platform/Env.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

EnvLoadFile::EnvLoadFile(QWidget* parent)
    : QDialog(parent),
      MachineTxt(new QLineEdit(this)),
      Text1(new QLineEdit(this)),
      Command3(new QPushButton(QStringLiteral("Browse"), this)),
      LoadMostRecent(new QCheckBox(QStringLiteral("Only load most recent 100Kb or each file "), this)),
      Command1(new QPushButton(QStringLiteral("Load"), this)),
      Command2(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("EnvLoadFile"));
    setWindowTitle(QStringLiteral("Select Log Location"));
    // The order of the captions fixes the indexes 0, 1 and 2 that Form_Load, Option1_Click and
    // Command1_Click rely on. The buttons share the dialog as parent, so Qt keeps at most one of
    // them checked.
    for (const char* caption : {"This Machine", "Other Machine", "Via File"})
        Option1.push_back(new QRadioButton(QString::fromLatin1(caption), this));
    // Enter acts as Load only in the machine box (below), not as a default button.
    for (QPushButton* b : {Command1, Command2, Command3}) b->setAutoDefault(false);
    auto* grid = new QGridLayout;
    grid->addWidget(Option1[0], 0, 0);
    grid->addWidget(Option1[1], 1, 0);
    grid->addWidget(MachineTxt, 1, 1, 1, 2);
    grid->addWidget(Option1[2], 2, 0);
    grid->addWidget(Text1, 2, 1);
    grid->addWidget(Command3, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(LoadMostRecent);
    layout->addLayout(buttons);
    resize(480, 170);
    for (int i = 0; i < 3; ++i)
        connect(Option1[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Changing the choice toggles two buttons, the one released and the one checked; only
            // the second decides which fields show.
            if (on) Option1_Click(i);
        });
    connect(MachineTxt, &QLineEdit::returnPressed, this, &EnvLoadFile::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &EnvLoadFile::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvLoadFile::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &EnvLoadFile::Command3_Click);
    // Comes last because it fills the widgets and checks a button, which needs the connections
    // above.
    Form_Load();
}

void EnvLoadFile::Form_Load() {
    Text1->setText(EnvLogFrmPublic::Filename);
    MachineTxt->setText(Environ(QStringLiteral("COMPUTERNAME")));
    // ByFile is tested before MachineName, so it wins if both are set. With neither, option stays
    // 0 and the hidden machine box holds COMPUTERNAME, ready if the user turns to Other Machine.
    int option = 0;
    if (EnvLogFrmPublic::ByFile) {
        option = 2;
    } else if (!EnvLogFrmPublic::MachineName.isEmpty()) {
        option = 1;
        MachineTxt->setText(EnvLogFrmPublic::MachineName);
    }
    Option1[size_t(option)]->setChecked(true);
    // setChecked emits toggled only when the state changes; this direct call sets the visible
    // fields even if the button was already checked.
    Option1_Click(option);
}

void EnvLoadFile::Option1_Click(int index) {
    MachineTxt->setVisible(index == 1);
    Text1->setVisible(index == 2);
    Command3->setVisible(index == 2);
}

void EnvLoadFile::Command1_Click() {
    CancelFlag = VbFalse;
    EnvLogFrmPublic::LoadMRU = LoadMostRecent->isChecked();
    if (Option1[0]->isChecked()) {
        // An empty name with ByFile off stands for this machine; Form_Load maps that pair back to
        // option 0.
        EnvLogFrmPublic::MachineName.clear();
        EnvLogFrmPublic::ByFile = false;
    } else if (Option1[1]->isChecked()) {
        const QString name = MachineTxt->text();
        QString result;
        QString address;
        // The name is stored only after the ping succeeds. On failure the dialog stays open with
        // the typed name still in its box.
        if (!PingHost(name, result, MinimumPingTimeout, address, false)) {
            MsgBox(QStringLiteral("Cannot locate '") + name + QStringLiteral("'"), vbOKOnly);
            return;
        }
        EnvLogFrmPublic::MachineName = name;
        EnvLogFrmPublic::ByFile = false;
    } else {
        // An empty path names no file: reading it would fail inside the
        // reader with a message that says nothing to the user.
        if (Text1->text().trimmed().isEmpty()) {
            MsgBox(QStringLiteral("No log file was given: type its path or choose it with Browse."), vbOKOnly);
            Text1->setFocus();
            return;
        }
        EnvLogFrmPublic::ByFile = true;
        EnvLogFrmPublic::MachineName.clear();
        EnvLogFrmPublic::Filename = Text1->text();
    }
    accept();
}

void EnvLoadFile::Command2_Click() { reject(); }

void EnvLoadFile::reject() {
    // Cancel, Esc and the close box alike: no load follows.
    CancelFlag = VbTrue;
    QDialog::reject();
}

void EnvLoadFile::Command3_Click() {
    FileDialogRequest request;
    request.title = QStringLiteral("Select Log File");
    request.filter = QStringLiteral("Log Files (.LOG)|*.Log|Backup Log Files (.BAK)|*.BAK|All Files|*.*");
    request.fileName = Text1->text();
    const QString chosen = CurrentUi().GetOpenFileName(request);
    // An empty result keeps the path that was in the box.
    if (!chosen.isEmpty()) Text1->setText(chosen);
}

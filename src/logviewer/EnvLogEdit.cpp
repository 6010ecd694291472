/*
 * Edits one row of the log options tree through copies held in the dialog's fields. Form_Load
 * fills the fields from the row's cells at construction, and Command1_Click writes them back once
 * ParseTraceSize accepts the size, so Cancel or a refused size leaves the row as it was. The row
 * is borrowed and must outlive any click on OK. A null row is allowed: the fields start empty and
 * nothing is written.
 */
#include "logviewer/EnvLogEdit.h"

#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLogOptions.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// Blank text succeeds as 0, and kb is also 0 on failure, so callers must go by the return value.
// Fractions are dropped: "12.7" gives 12.
bool ParseTraceSize(const QString& text, quint32& kb) {
    const QString t = text.trimmed();
    kb = 0;
    if (t.isEmpty()) return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0) return false;
    const double whole = std::floor(v);
    // Tested after flooring, so 4294967295.5 passes as 4294967295 while 4294967296 fails. It must
    // precede the cast, because converting an out-of-range double to quint32 is undefined.
    if (whole > 4294967295.0) return false;
    kb = quint32(whole);
    return true;
}

EnvLogEdit::EnvLogEdit(QTreeWidgetItem* selectedItem, QWidget* parent) : QDialog(parent), item_(selectedItem) {
    setObjectName(QStringLiteral("EnvLogEdit"));
    setWindowTitle(QStringLiteral("Edit Log Setting"));
    PreferenceName = new QLabel(this);
    PreferenceName->setObjectName(QStringLiteral("PreferenceName"));
    LogOption = new QCheckBox(QStringLiteral("Logging Activated"), this);
    LogOption->setObjectName(QStringLiteral("LogOption"));
    auto* grid = new QGridLayout;
    const char* labels[2] = {"Computer Log File", "User Log File"};
    // One index serves the label, the field, its Browse button and the grid row: 0 is the
    // computer's log, 1 the user's.
    for (int e = 0; e < 2; ++e) {
        LogFile[size_t(e)] = new QLineEdit(this);
        SetControlArrayMember(LogFile[size_t(e)], QStringLiteral("LogFile"), short(e));
        Command3[size_t(e)] = new QPushButton(QStringLiteral("Browse"), this);
        SetControlArrayMember(Command3[size_t(e)], QStringLiteral("Command3"), short(e));
        // QDialog gives Enter to its first auto-default button. Browse is created before OK, so
        // without this Enter would open the file dialog.
        Command3[size_t(e)]->setAutoDefault(false);
        grid->addWidget(new QLabel(QString::fromLatin1(labels[e]), this), e, 0);
        grid->addWidget(LogFile[size_t(e)], e, 1);
        grid->addWidget(Command3[size_t(e)], e, 2);
        connect(Command3[size_t(e)], &QPushButton::clicked, this, [this, e] { Command3_Click(e); });
    }
    LogSize = new QLineEdit(this);
    LogSize->setObjectName(QStringLiteral("LogSize"));
    grid->addWidget(new QLabel(QStringLiteral("Max Log Size (KB)"), this), 2, 0);
    grid->addWidget(LogSize, 2, 1);
    grid->setColumnStretch(1, 1);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(PreferenceName);
    outer->addWidget(LogOption);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &EnvLogEdit::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvLogEdit::Command2_Click);
    resize(620, 200);
    Form_Load();
}

void EnvLogEdit::Form_Load() {
    if (!item_) return;
    PreferenceName->setText(item_->text(EnvLogOptions::PreferenceCol));
    // Only the exact text "Yes" ticks the box, so Command1_Click must write the same word back.
    LogOption->setChecked(item_->text(EnvLogOptions::TracingCol) == QLatin1String("Yes"));
    LogFile[0]->setText(item_->text(EnvLogOptions::MachineLogCol));
    LogFile[1]->setText(item_->text(EnvLogOptions::UserLogCol));
    LogSize->setText(item_->text(EnvLogOptions::MaxSizeCol));
}

void EnvLogEdit::Command1_Click() {
    quint32 kb = 0;
    // Checked before anything is written, so a refused size cannot leave the row half updated.
    if (!ParseTraceSize(LogSize->text(), kb)) {
        MsgBox(QStringLiteral("The Max Log Size '") + LogSize->text() +
                   QStringLiteral("' is not a number of KB from 0 to 4,294,967,295."),
               vbOKOnly);
        LogSize->setFocus();
        return;
    }
    CancelFlag = VbFalse;
    if (item_) {
        item_->setText(EnvLogOptions::TracingCol,
                       LogOption->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
        item_->setText(EnvLogOptions::MachineLogCol, LogFile[0]->text());
        item_->setText(EnvLogOptions::UserLogCol, LogFile[1]->text());
        // Zero is written as an empty cell, so a blank field, "0" and "0.5" all end up the same.
        item_->setText(EnvLogOptions::MaxSizeCol, kb == 0 ? QString() : QString::number(kb));
    }
    accept();
}

void EnvLogEdit::Command2_Click() { reject(); }

void EnvLogEdit::Command3_Click(int index) {
    FileDialogRequest request;
    request.title = QStringLiteral("Log File");
    request.fileName = LogFile[size_t(index)]->text();
    request.mustExist = false;
    const QString chosen = CurrentUi().GetOpenFileName(request);
    if (!chosen.isEmpty()) LogFile[size_t(index)]->setText(chosen);
}

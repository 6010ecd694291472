#include "policyeditor/Wiz1GetADM.h"

#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "policyeditor/Wiz1.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Wiz1GetADM::Wiz1GetADM(Wiz1& step, QWidget* beside) : QDialog(beside), step_(step) {
    setObjectName(QStringLiteral("Wiz1GetADM"));
    setWindowTitle(QStringLiteral("Select ADM Template"));
    resize(TwipsRect(0, 0, 5400, 4080).size());
    PolName = MakeWrappedLabel(this, "PolName", QString(), TwipsRect(120, 120, 5160, 540));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(120, 720, 5160, 2520));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(840, 3360, 3720, 480));
    CloseIt = MakeCommandButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("OK"), TwipsRect(0, 60, 1140, 375));
    CAnnit =
        MakeCommandButton(Frame1, QStringLiteral("CAnnit"), QStringLiteral("Cancel"), TwipsRect(1260, 60, 1140, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(2520, 60, 1140, 375));
    CloseIt->setDefault(true);
    connect(CloseIt, &QPushButton::clicked, this, &Wiz1GetADM::CloseIt_Click);
    connect(CAnnit, &QPushButton::clicked, this, &Wiz1GetADM::CAnnit_Click);
    connect(Helper, &QPushButton::clicked, this, &Wiz1GetADM::Helper_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &Wiz1GetADM::List1_DblClick);
    Form_Load(beside);
}

void Wiz1GetADM::Form_Load(QWidget* beside) {
    layout_ = {LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0),
               LayoutEntry(QStringLiteral("PolName"), 0, 0, 0, 100, 0),
               LayoutEntry(QStringLiteral("List1"), 0, 0, 0, 100, 100)};
    CaptureFormLayout(this, layout_);
    if (beside) move(beside->pos() + QPoint(300 / TwipsPerPixel, 300 / TwipsPerPixel));
    KeepFormOnScreen(this);
    PolName->setText(QStringLiteral("ADM Files present in the Policy '") + step_.WizPolName + QStringLiteral("'"));
    for (QString f = MyDir1(step_.WizDirName + QStringLiteral("\\*.adm")); !f.isEmpty(); f = MyDir1(QString()))
        List1->addItem(f);
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    else
        CloseIt->setEnabled(false);
}

void Wiz1GetADM::CloseIt_Click() {
    if (QListWidgetItem* item = List1->currentItem()) step_.WizFileName = item->text();
    accept();
}

void Wiz1GetADM::CAnnit_Click() { reject(); }

void Wiz1GetADM::Helper_Click() { ShowHelp(HelpContext, false); }

void Wiz1GetADM::List1_DblClick() { CloseIt_Click(); }

void Wiz1GetADM::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!layout_.empty()) ResizeFormControls(this, layout_);
}

bool Wiz1GetADM::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ShowHelp(HelpContext, true);
    return QDialog::event(e);
}

void Wiz1GetADM::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

/*
 * Lists the .adm files of one policy folder and hands the picked name back to step 1. The
 * constructor already fills the list, so the step's WizPolName and WizDirName must be set before
 * this window is created.
 */
#include "policyeditor/Wiz1GetADM.h"

#include "foundation/MyFileHandlerOK.h"
#include "policyeditor/Wiz1.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

Wiz1GetADM::Wiz1GetADM(Wiz1& step, QWidget* beside)
    : WizChooser(beside, QStringLiteral("Wiz1GetADM"), QStringLiteral("Select ADM Template"), HelpContext,
                 QSize(5400, 4080)),
      step_(step) {
    PolName = MakeWrappedLabel(this, "PolName", QString(), TwipsRect(120, 120, 5160, 540));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(120, 720, 5160, 2520));
    AddButtons(TwipsRect(840, 3360, 3720, 480));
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
    // The call with a pattern starts the search and each call with an empty string fetches the
    // next match; an empty result ends the loop.
    for (QString f = MyDir1(step_.WizDirName + QStringLiteral("\\*.adm")); !f.isEmpty(); f = MyDir1(QString()))
        List1->addItem(f);
    // The first file is preselected so that it can be confirmed at once. With no files there is
    // nothing to confirm.
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    else
        CloseIt->setEnabled(false);
}

void Wiz1GetADM::CloseIt_Click() {
    // Without a current row WizFileName keeps its value, and step 1 takes an empty one as no
    // choice.
    if (QListWidgetItem* item = List1->currentItem()) step_.WizFileName = item->text();
    accept();
}

void Wiz1GetADM::List1_DblClick() { CloseIt_Click(); }

/*
 * Edits one row of the mask list in ExcludeList, which owns the list and says what to do: Addone
 * asks for a new row, otherwise MaskEditItem names the row to change. Form_Load copies that row
 * into the controls, and OK or Delete writes straight to the editor's list. CancelFlag reports the
 * outcome, 0 after OK or Delete and VbTrue otherwise.
 */
#include "scanning/EditItem.h"

#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "scanning/ExcludeList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

EditItem::EditItem(ExcludeList* editor) : QDialog(editor), editor_(editor) {
    setObjectName(QStringLiteral("EditItem"));
    setWindowTitle(QStringLiteral("Include/Exclude Mask"));
    Label1 = new QLabel(QStringLiteral("Mask"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    InCludeOpt = new QRadioButton(QStringLiteral("Include"), this);
    InCludeOpt->setObjectName(QStringLiteral("InCludeOpt"));
    ExCludeOpt = new QRadioButton(QStringLiteral("Exclude"), this);
    ExCludeOpt->setObjectName(QStringLiteral("ExCludeOpt"));
    // The starting choice for a new mask; Form_Load replaces it when an existing row is edited.
    InCludeOpt->setChecked(true);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    CanCmd = new QPushButton(QStringLiteral("Cancel"), this);
    CanCmd->setObjectName(QStringLiteral("CanCmd"));
    DelCmd = new QPushButton(QStringLiteral("Delete"), this);
    DelCmd->setObjectName(QStringLiteral("DelCmd"));
    Helper = new QPushButton(QStringLiteral("Help"), this);
    Helper->setObjectName(QStringLiteral("Helper"));
    OK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    auto* options = new QHBoxLayout;
    options->addWidget(InCludeOpt);
    options->addWidget(ExCludeOpt);
    options->addStretch();
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {OK, CanCmd, DelCmd, Helper}) buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(360, 140);

    connect(OK, &QPushButton::clicked, this, &EditItem::OK_Click);
    connect(CanCmd, &QPushButton::clicked, this, &EditItem::CanCmd_Click);
    connect(DelCmd, &QPushButton::clicked, this, &EditItem::DelCmd_Click);
    connect(Helper, &QPushButton::clicked, this, &EditItem::Helper_Click);
    Form_Load();
}

void EditItem::Form_Load() {
    loaded_ = true;
    QTreeWidgetItem* held = editor_->MaskEditItem;
    if (!editor_->Addone && held) {
        Text1->setText(held->text(0));
        (held->text(1) == QLatin1String("Include") ? InCludeOpt : ExCludeOpt)->setChecked(true);
    }
    // A row that is still to be added cannot be deleted.
    if (editor_->Addone) DelCmd->setEnabled(false);
    // Counts as cancelled from the start, until OK or Delete says otherwise.
    CancelFlag = VbTrue;
}

void EditItem::OK_Click() {
    // Masks are stored trimmed and in capitals: " ws-01 " becomes "WS-01".
    Text1->setText(Text1->text().trimmed().toUpper());
    QTreeWidget* masks = editor_->ListView1;
    // A new row is also made when no row is held, so the lines below can rely on MaskEditItem. The
    // tree owns the item once it is added.
    if (editor_->Addone || !editor_->MaskEditItem) {
        editor_->MaskEditItem = new QTreeWidgetItem;
        masks->addTopLevelItem(editor_->MaskEditItem);
    }
    editor_->MaskEditItem->setText(0, Text1->text());
    editor_->MaskEditItem->setText(1, InCludeOpt->isChecked() ? QStringLiteral("Include") : QStringLiteral("Exclude"));
    masks->setCurrentItem(editor_->MaskEditItem);
    editor_->SetMaskButtons();
    CancelFlag = 0;
    QDialog::accept();
}

void EditItem::DelCmd_Click() {
    CancelFlag = 0;
    if (QTreeWidgetItem* held = editor_->MaskEditItem) {
        QTreeWidget* masks = editor_->ListView1;
        // The position has to be read before the row is taken out, since MaskRowRemoved needs it
        // afterwards.
        const int row = masks->indexOfTopLevelItem(held);
        // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
        delete masks->takeTopLevelItem(row);
        editor_->MaskRowRemoved(row);
    }
    QDialog::accept();
}

void EditItem::CanCmd_Click() { reject(); }

// Qt also sends Escape and the close box through here, so they count as cancelling like the
// button.
void EditItem::reject() {
    CancelFlag = VbTrue;
    QDialog::reject();
}

void EditItem::Helper_Click() { ShowHelp(HelpContext, false); }

void EditItem::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

bool EditItem::event(QEvent* event) {
    // Help follows this dialog whenever it becomes the active window; the event still goes on to
    // QDialog.
    if (event->type() == QEvent::WindowActivate) ShowHelp(HelpContext, true);
    return QDialog::event(event);
}

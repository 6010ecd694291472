#include "policyeditor/ZCancelFlagDialog.h"

#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"

ZCancelFlagDialog::ZCancelFlagDialog(QWidget* parent, bool keepPlace) : QDialog(parent), keepPlace_(keepPlace) {}

void ZCancelFlagDialog::reject() {
    if (closing_) {
        QDialog::reject();
        return;
    }
    CancelRequested();
}

void ZCancelFlagDialog::CloseCancelled() {
    CancelFlag = VbTrue;
    closing_ = true;
    QDialog::reject();
}

void ZCancelFlagDialog::CloseAccepted() {
    closing_ = true;
    accept();
}

void ZCancelFlagDialog::done(int result) {
    if (keepPlace_) SaveFormPosition(this, QString());
    QDialog::done(result);
}

/*
 * Saves the window's place on closing if asked to, then finishes through QDialog's own done.
 */
#include "policyeditor/ZCancelFlagDialog.h"

#include "foundation/WindowsMngmt.h"

ZCancelFlagDialog::ZCancelFlagDialog(QWidget* parent, bool keepPlace)
    : CancelFlagClose<QDialog>(parent), keepPlace_(keepPlace) {}

void ZCancelFlagDialog::done(int result) {
    if (keepPlace_) SaveFormPosition(this, QString());
    QDialog::done(result);
}

#pragma once
// A modal window that answers its opener through CancelFlag: its Cancel,
// the close box and Escape all close it with CancelFlag True, whatever a
// nested dialog left there; its own OK closes it as the OK left the flag.
// The window's place is kept when it closes, where it asks for that.
#include "foundation/FormEvents.h"

#include <QDialog>

class ZCancelFlagDialog : public CancelFlagClose<QDialog> {
    Q_OBJECT
public:
    explicit ZCancelFlagDialog(QWidget* parent = nullptr, bool keepPlace = true);

    void done(int result) override;

private:
    bool keepPlace_ = true;
};

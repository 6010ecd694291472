#pragma once
// A modal window that answers its opener through CancelFlag: its Cancel,
// the close box and Escape all close it with CancelFlag True, whatever a
// nested dialog left there; its own OK closes it as the OK left the flag.
// The window's place is kept when it closes, where it asks for that.
#include <QDialog>

class ZCancelFlagDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZCancelFlagDialog(QWidget* parent = nullptr, bool keepPlace = true);

    // Escape and the close box: the window's Cancel, unless it is closing.
    void reject() override;
    void done(int result) override;

protected:
    // CancelFlag True; the window closes.
    void CloseCancelled();
    // The window closes after its OK.
    void CloseAccepted();
    // The window's Cancel, which Escape and the close box run.
    virtual void CancelRequested() { CloseCancelled(); }

private:
    bool closing_ = false;
    bool keepPlace_ = true;
};

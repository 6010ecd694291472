/*
 * Gives a list chooser its common frame: the three buttons, help by topic, resizing and a
 * remembered window place. A derived class calls AddButtons once it knows where the row goes and
 * supplies CloseIt_Click; Cancel and Help are handled here.
 */
#include "policyeditor/WizChooser.h"

#include "foundation/HelpTopics.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>

WizChooser::WizChooser(QWidget* parent, const QString& objectName, const QString& caption, int helpContext,
                       const QSize& size)
    : QDialog(parent), helpContext_(helpContext) {
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(TwipsRect(0, 0, size.width(), size.height()).size());
}

// Has to run before Frame1 or its buttons are used, as the constructor does not set those
// pointers.
void WizChooser::AddButtons(const QRect& frameAt) {
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(frameAt);
    CloseIt = MakeCommandButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("OK"), TwipsRect(0, 60, 1140, 375));
    CAnnit =
        MakeCommandButton(Frame1, QStringLiteral("CAnnit"), QStringLiteral("Cancel"), TwipsRect(1260, 60, 1140, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(2520, 60, 1140, 375));
    CloseIt->setDefault(true);
    connect(CloseIt, &QPushButton::clicked, this, &WizChooser::CloseIt_Click);
    connect(CAnnit, &QPushButton::clicked, this, &WizChooser::CAnnit_Click);
    connect(Helper, &QPushButton::clicked, this, &WizChooser::Helper_Click);
}

void WizChooser::CAnnit_Click() { reject(); }

void WizChooser::Helper_Click() { ShowHelp(helpContext_, false); }

void WizChooser::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The resize in the constructor comes before there is a layout to apply, so an empty one is
    // passed over.
    if (!layout_.empty()) ResizeFormControls(this, layout_);
}

bool WizChooser::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ShowHelp(helpContext_, true);
    return QDialog::event(e);
}

void WizChooser::done(int result) {
    // Accept and reject both end in done, so the place is saved however the dialog is closed
    // through them.
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
